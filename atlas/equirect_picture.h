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

// The code pictureCoordinates runs: "AVX2" where the processor has it, unless the environment
// sets POLYORB_NO_AVX2 (to anything but "" or "0"), which turns it off so that the SSE2 code
// of processors without AVX2 runs on this one too; else "SSE2", or "portable" where neither is
// built. The environment is read once, at the first call of either.
const char* pictureCoordinatesPath();

// std::floor for the picture's coordinates (far inside the range of int64_t), without the call
// to the library that the baseline instruction set needs for it.
inline double floorOf(double value) {
    const double truncated = static_cast<double>(static_cast<int64_t>(value));
    return truncated > value ? truncated - 1.0 : truncated;
}

}  // namespace polyorb
