// A window's picture as 8-bit RGB, read from the X server.
#pragma once

#include <cstdint>
#include <vector>

#include "rgb.h"

// Xlib's display type, declared here so that test code can use pictures without Xlib's macros.
struct _XDisplay;

namespace polyorb {

// Rows top first, as the window system stores them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    bool operator!=(const Picture& other) const { return !(*this == other); }
};

// Reads the whole window. The server may store 24-bit pixels in 24 or 32 bits, so every pixel
// goes through XGetPixel and the image's colour masks. Returns false when the window is gone or
// not viewable.
bool captureWindow(_XDisplay* display, unsigned long window, Picture& picture);

}  // namespace polyorb
