// What GLUT_BITMAP_8_BY_13 draws for a text, rendered by this test process itself in a window of
// its own, to compare the viewer's pixels with.
#pragma once

#include <string>
#include <vector>

#include "screenshot_picture.h"

namespace gui {

struct TextPixel {
    int dx;  // right of the raster position
    int dy;  // above the raster position
};

struct TextMask {
    std::vector<TextPixel> lit;
    int left = 0;  // bounds of lit, inclusive
    int right = -1;
    int bottom = 0;
    int top = -1;
};

// Renders text white on black from raster position (0, 0). Needs the test's X server (DISPLAY)
// and initialises GLUT in this process on first use.
TextMask referenceText(const std::string& text);

struct TextComparison {
    int expectedLit = 0;      // pixels the text lights inside the window
    int missing = 0;          // expected white, found otherwise
    int extra = 0;            // white where the text has no pixel, inside its box
    int firstLitColumn = -1;  // leftmost white column of the picture inside the box
};

// Compares the text, drawn from raster position (x, y) in window coordinates (origin at the
// bottom left, y up, as OpenGL counts), with the picture's exactly white pixels inside the
// text's box. Parts of the box outside the window are left out.
TextComparison compareText(const polyorb::Picture& picture, const TextMask& mask, int x, int y);

}  // namespace gui
