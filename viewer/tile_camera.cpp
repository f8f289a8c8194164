/*
 * Computes the eye's altitude, clipping planes and rotation for a globe of radius 1. Zooming
 * multiplies the altitude and then clamps it, so steps shrink near the ground, and the planes and
 * the drag step are derived from that altitude on demand.
 */
#include "tile_camera.h"

#include <algorithm>
#include <cmath>

namespace polyorb {

namespace {

constexpr double pi = 3.14159265358979323846;
// About seven notches halve the altitude; a hundred go from the whole globe to the ground.
constexpr double wheelFactor = 0.9;
constexpr double dragFactorPerPixel = 0.99;

double clampAltitude(double altitude) {
    return std::min(std::max(altitude, TileCamera::lowestAltitude), TileCamera::highestAltitude);
}

Rotation multiply(const Rotation& a, const Rotation& b) {
    Rotation c{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
    }
    return c;
}

Rotation aboutX(double degrees) {
    const double c = std::cos(degrees * pi / 180);
    const double s = std::sin(degrees * pi / 180);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}

Rotation aboutY(double degrees) {
    const double c = std::cos(degrees * pi / 180);
    const double s = std::sin(degrees * pi / 180);
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}

}  // namespace

void TileCamera::wheel(bool in) {
    altitude = clampAltitude(in ? altitude * wheelFactor : altitude / wheelFactor);
}

void TileCamera::rightDrag(double dy) {
    // The power makes a drag independent of how it is split into events: 69 pixels down about
    // halve the altitude, and 69 up double it.
    altitude = clampAltitude(altitude * std::pow(dragFactorPerPixel, dy));
}

double TileCamera::degreesPerPixel(int windowHeight) const {
    // At altitude 2 in a window 600 pixels high, focalPixels is about 724, giving 0.16 degrees per
    // pixel; at altitude 30 the result would be 2.4, so the cap of 1 applies.
    const double groundPerPixel = altitude / focalPixels(windowHeight);
    return std::min(1.0, groundPerPixel * 180 / pi);
}

double TileCamera::nearPlane() const {
    return altitude * 0.5;
}

double TileCamera::farPlane() const {
    const double distance = 1 + altitude;
    // The root is the length of the tangent from the eye to the horizon, about 2.83 at altitude 2;
    // the margins raise it to 2.88.
    return std::sqrt(distance * distance - 1) * 1.01 + altitude * 0.01;
}

double TileCamera::focalPixels(int windowHeight) {
    return std::max(windowHeight, 1) * 0.5 / std::tan(fieldOfViewDegrees * pi / 360);
}

Rotation viewRotation(double yawDegrees, double pitchDegrees) {
    // The rightmost factor acts first: the pole is turned up, then yaw, then pitch.
    return multiply(multiply(aboutX(pitchDegrees), aboutY(yawDegrees)), aboutX(-90));
}

Vec3 rotate(const Rotation& r, const Vec3& v) {
    return {r[0] * v[0] + r[1] * v[1] + r[2] * v[2], r[3] * v[0] + r[4] * v[1] + r[5] * v[2],
            r[6] * v[0] + r[7] * v[1] + r[8] * v[2]};
}

Vec3 eyePosition(const Rotation& r, double distance) {
    // The transpose undoes the rotation: the eye sits on the view's +z axis.
    return {r[6] * distance, r[7] * distance, r[8] * distance};
}

}  // namespace polyorb
