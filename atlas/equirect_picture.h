// An equirectangular picture of a sphere, and where a direction falls in it.
//
// Longitude atan2(y, x) (+X is longitude 0, +Y is 90 degrees east), latitude asin(z) (+Z is the
// north pole). The picture's column is (longitude + 180) / 360 * width and its row
// (90 - latitude) / 180 * height, north at the top, in continuous pixel coordinates: pixel (i, j)
// covers columns i to i + 1 and rows j to j + 1, its centre at (i + 0.5, j + 0.5).
//
// Everything here runs once per sample, many millions of times an atlas: it is inline so that the
// resampler's loop holds it whole, with the channel count known to the compiler, but for
// pictureCoordinates, which takes a whole batch of samples a call.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lanes.h"

namespace polyorb {

constexpr double pi = 3.14159265358979323846;

// A view of decoded pixels: channels bytes per pixel (1 to 4), rows packed, top row first.
struct EquirectPicture {
    int width = 0;
    int height = 0;
    int channels = 0;
    const uint8_t* pixels = nullptr;
};

// A point of the picture as fractions of its width and height: column / width and row / height.
struct PicturePoint {
    double across;
    double down;
};

// The picture points of count directions of any length other than zero, given by their x, y and
// z: across[k] and down[k], the longitude and latitude fractions. The arc functions are SLEEF's,
// within 3.5 ulp of the exact values, four or two directions to a call.
void pictureCoordinates(size_t count, const double* x, const double* y, const double* z,
                        double* across, double* down);

// std::floor for the picture's coordinates (far inside the range of int64_t), without the call
// to the library that the baseline instruction set needs for it.
inline double floorOf(double value) {
    const double truncated = static_cast<double>(static_cast<int64_t>(value));
    return truncated > value ? truncated - 1.0 : truncated;
}

// The four pixel centres nearest to a point of a width x height grid, and the point's place between
// them: columns wrap around (longitude), rows are clamped at the top and bottom (the poles).
struct BilinearTaps {
    int x0;
    int x1;
    int y0;
    int y1;
    float across;  // from column x0 towards x1
    float down;    // from row y0 towards y1
};

inline BilinearTaps bilinearTaps(int width, int height, PicturePoint point) {
    const double x = point.across * width - 0.5;
    const double y = point.down * height - 0.5;
    const double left = floorOf(x);
    const double top = floorOf(y);
    BilinearTaps taps{};
    taps.across = static_cast<float>(x - left);
    taps.down = static_cast<float>(y - top);
    // A point of the picture lies at most half a pixel outside it: one wrap, no division.
    int column = static_cast<int>(left);
    if (column < 0 || column >= width) {
        column =
            column < 0 && column >= -width ? column + width : ((column % width) + width) % width;
    }
    taps.x0 = column;
    taps.x1 = taps.x0 + 1 == width ? 0 : taps.x0 + 1;
    taps.y0 = std::clamp(static_cast<int>(top), 0, height - 1);
    taps.y1 = std::clamp(static_cast<int>(top) + 1, 0, height - 1);
    return taps;
}

// The blend of the four values at the taps: topLeft at (x0, y0), topRight at (x1, y0), and so on.
inline Lanes blendTaps(const BilinearTaps& taps, Lanes topLeft, Lanes topRight, Lanes bottomLeft,
                       Lanes bottomRight) {
    const Lanes topRow = topLeft + (topRight - topLeft) * taps.across;
    const Lanes bottomRow = bottomLeft + (bottomRight - bottomLeft) * taps.across;
    return topRow + (bottomRow - topRow) * taps.down;
}

// Bilinear between the four nearest pixel centres of a picture of Channels channels: values from
// 0 to 255 in the first Channels lanes (what the other lanes hold is of no use).
template <int Channels>
inline Lanes sampleBilinear(const EquirectPicture& picture, PicturePoint point) {
    const BilinearTaps taps = bilinearTaps(picture.width, picture.height, point);
    const size_t stride = static_cast<size_t>(picture.width) * Channels;
    const uint8_t* upper = picture.pixels + static_cast<size_t>(taps.y0) * stride;
    const uint8_t* lower = picture.pixels + static_cast<size_t>(taps.y1) * stride;
    const size_t a = static_cast<size_t>(taps.x0) * Channels;
    const size_t b = static_cast<size_t>(taps.x1) * Channels;
    if constexpr (Channels == 3) {
        // Side by side, the two pixels of a row are six bytes: one read each row, where the two
        // bytes past them are still in the picture.
        const uint8_t* end = picture.pixels + stride * static_cast<size_t>(picture.height);
        if (b == a + 3 && lower + a + 8 <= end) {
            Lanes topLeft, topRight, bottomLeft, bottomRight;
            pixelPairLanes(upper + a, topLeft, topRight);
            pixelPairLanes(lower + a, bottomLeft, bottomRight);
            return blendTaps(taps, topLeft, topRight, bottomLeft, bottomRight);
        }
    }
    return blendTaps(taps, pixelLanes<Channels>(upper + a), pixelLanes<Channels>(upper + b),
                     pixelLanes<Channels>(lower + a), pixelLanes<Channels>(lower + b));
}

}  // namespace polyorb
