// Reading an equirectangular picture at a direction: longitude and latitude, then bilinear.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "equirect_picture.h"

namespace polyorb {

namespace {

constexpr double pi = 3.14159265358979323846;

// std::floor for the picture's coordinates (far inside the range of int64_t), without the call
// to the library that the baseline instruction set needs for it.
double floorOf(double value) {
    const double truncated = static_cast<double>(static_cast<int64_t>(value));
    return truncated > value ? truncated - 1.0 : truncated;
}

}  // namespace

PicturePoint pictureCoordinates(const std::array<double, 3>& direction) {
    const double longitude = std::atan2(direction[1], direction[0]);
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                    direction[2] * direction[2]);
    const double latitude = std::asin(std::clamp(direction[2] / length, -1.0, 1.0));
    return {(longitude + pi) / (2.0 * pi), (pi / 2.0 - latitude) / pi};
}

BilinearTaps bilinearTaps(int width, int height, PicturePoint point) {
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

void sampleBilinear(const EquirectPicture& picture, PicturePoint point, float* out) {
    const BilinearTaps taps = bilinearTaps(picture.width, picture.height, point);
    const size_t channels = static_cast<size_t>(picture.channels);
    const size_t stride = static_cast<size_t>(picture.width) * channels;
    const uint8_t* upper = picture.pixels + static_cast<size_t>(taps.y0) * stride;
    const uint8_t* lower = picture.pixels + static_cast<size_t>(taps.y1) * stride;
    const size_t a = static_cast<size_t>(taps.x0) * channels;
    const size_t b = static_cast<size_t>(taps.x1) * channels;
    for (size_t c = 0; c < channels; ++c) {
        out[c] = blendTaps(taps, upper[a + c], upper[b + c], lower[a + c], lower[b + c]);
    }
}

}  // namespace polyorb
