// Measurements on window pictures: what the sphere covers, what changed between two frames.
#pragma once

#include <functional>

#include "screenshot_picture.h"

namespace gui {

inline bool isBlack(const Rgb& p) {
    return p.r == 0 && p.g == 0 && p.b == 0;
}
inline bool isWhite(const Rgb& p) {
    return p.r == 255 && p.g == 255 && p.b == 255;
}

int countDifferentPixels(const Picture& a, const Picture& b);

// Pixels inside the circle of radius around the window's centre for which test holds.
struct CircleCount {
    int matching = 0;
    int total = 0;
};
CircleCount countInCentralCircle(const Picture& picture, double radius,
                                 const std::function<bool(const Rgb&)>& test);

// How far the drawn disc reaches from the window's centre, in pixels, along the centre row and
// column: up to the first black pixel, so the disc must be drawn without holes there.
struct DiscReach {
    double left = 0;
    double right = 0;
    double up = 0;
    double down = 0;
};
DiscReach measureDisc(const Picture& picture);

}  // namespace gui
