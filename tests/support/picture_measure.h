// Measurements on window pictures: what the sphere covers, what changed between two frames, and
// the size the projection gives it.
#pragma once

#include <functional>

#include "screenshot_picture.h"

namespace gui {

inline bool isBlack(const polyorb::Rgb& p) {
    return p.r == 0 && p.g == 0 && p.b == 0;
}
inline bool isWhite(const polyorb::Rgb& p) {
    return p.r == 255 && p.g == 255 && p.b == 255;
}
// The colour of the wireframe.
inline bool isWireGrey(const polyorb::Rgb& p) {
    return p.r == 76 && p.g == 76 && p.b == 76;
}

int countDifferentPixels(const polyorb::Picture& a, const polyorb::Picture& b);

// Pixels inside the circle of radius around the window's centre for which test holds.
struct CircleCount {
    int matching = 0;
    int total = 0;
};
CircleCount countInCentralCircle(const polyorb::Picture& picture, double radius,
                                 const std::function<bool(const polyorb::Rgb&)>& test);

// How far the drawn disc reaches from the window's centre, in pixels, along the centre row and
// column: up to the first black pixel, so the disc must be drawn without holes there.
struct DiscReach {
    double left = 0;
    double right = 0;
    double up = 0;
    double down = 0;
};
DiscReach measureDisc(const polyorb::Picture& picture);

// The outline radius, in pixels, of the sphere of radius 1 seen from distance units away under
// a 45 degree vertical field of view: the cone tangent to it has half-angle asin(1 / distance).
double projectedRadius(double distance, int windowHeight);

}  // namespace gui
