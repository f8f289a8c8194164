/*
 * Copies a viewable window from the X server into a Picture, scaling each colour field to 8 bits
 * by its mask. X errors are swallowed during the capture, and a failure shows as a null image.
 */
#include "screenshot_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace polyorb {

namespace {

// Turns one colour field of a pixel into 8 bits, whatever the field's width and place.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    int bits = 0;
    while (((mask >> (shift + bits)) & 1UL) != 0) {
        ++bits;
    }
    // For mask 0xF800 shift is 11, bits is 5 and maximum is 31, so a field of 16 becomes (4080 +
    // 15) / 31 = 132. Adding half of maximum rounds to nearest.
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = (1UL << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
}

// X errors (a window destroyed under us) must not end the process.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

bool captureWindow(Display* display, Window window, Picture& picture) {
    // Flushes earlier requests first, so that their errors still reach the previous handler.
    XSync(display, False);
    auto* previous = XSetErrorHandler(ignoreError);
    XWindowAttributes attributes;
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
        image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(attributes.width),
                          static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
    }
    // Errors arrive asynchronously; this waits for those of the requests above while ignoreError
    // is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr) {
        return false;
    }
    // Where the image carries no mask, the one of the window's visual is used.
    const unsigned long red = image->red_mask ? image->red_mask : attributes.visual->red_mask;
    const unsigned long green =
        image->green_mask ? image->green_mask : attributes.visual->green_mask;
    const unsigned long blue = image->blue_mask ? image->blue_mask : attributes.visual->blue_mask;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, Rgb{});
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                Rgb{channel(pixel, red), channel(pixel, green), channel(pixel, blue)};
        }
    }
    XDestroyImage(image);
    return true;
}

}  // namespace polyorb
