/*
 * Gives each face a colour from its number alone: the column picks the hue, the place within the
 * column picks saturation and value, and an HSV conversion turns these into bytes.
 */
#include "atlas_palette.h"

#include <cmath>

namespace polyorb {

namespace {

struct Shade {
    double saturation;
    double value;
};

constexpr Shade shades[4] = {{0.30, 1.00}, {0.50, 0.95}, {0.70, 0.90}, {0.90, 0.85}};

uint8_t channel(double fraction) {
    return static_cast<uint8_t>(std::lround(fraction * 255.0));
}

// Hue in degrees, saturation and value from 0 to 1.
Rgb fromHsv(double hue, double saturation, double value) {
    const double sector = hue / 60.0;
    // The whole part picks the sixth of the colour circle, the remainder the place within it. Face
    // 7 has hue 72, so sector 1.2, index 1 and rise 0.2; with saturation 0.90 and value 0.85 that
    // gives (178, 217, 22).
    const int index = static_cast<int>(sector);
    const double rise = sector - index;
    const double low = value * (1.0 - saturation);
    const double falling = value * (1.0 - saturation * rise);
    const double rising = value * (1.0 - saturation * (1.0 - rise));
    switch (index) {
        case 0:
            return {channel(value), channel(rising), channel(low)};
        case 1:
            return {channel(falling), channel(value), channel(low)};
        case 2:
            return {channel(low), channel(value), channel(rising)};
        case 3:
            return {channel(low), channel(falling), channel(value)};
        case 4:
            return {channel(rising), channel(low), channel(value)};
        default:
            return {channel(value), channel(low), channel(falling)};
    }
}

}  // namespace

Rgb faceColour(int face) {
    const Shade& shade = shades[face % 4];
    return fromHsv(72.0 * (face / 4), shade.saturation, shade.value);
}

}  // namespace polyorb
