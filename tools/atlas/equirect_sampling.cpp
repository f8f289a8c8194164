// Reading an equirectangular picture at a direction: longitude and latitude, then bilinear.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "equirect_picture.h"

namespace polyorb {

namespace {

constexpr double pi = 3.14159265358979323846;

}  // namespace

// Longitude runs from -pi to pi, so across runs from 0 to 1, and down runs from 0 at the north
// pole to 1 at the south. The direction +X gives (0.5, 0.5). At a pole atan2(0, 0) is 0, so the
// point is the middle of the edge row.
PicturePoint pictureCoordinates(const std::array<double, 3>& direction) {
    const double longitude = std::atan2(direction[1], direction[0]);
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                    direction[2] * direction[2]);
    // Rounding can push the quotient just past 1 or -1, where asin would give NaN; the clamp
    // prevents that.
    const double latitude = std::asin(std::clamp(direction[2] / length, -1.0, 1.0));
    return {(longitude + pi) / (2.0 * pi), (pi / 2.0 - latitude) / pi};
}

namespace {

template <typename Value>
void bilinear(const Value* values, int width, int height, int channels, PicturePoint point,
              float* out) {
    // Taking off 0.5 makes whole numbers fall on pixel centres, so the fractions below are weights
    // between neighbouring centres.
    const double x = point.across * width - 0.5;
    const double y = point.down * height - 0.5;
    // floor, not a cast, because x can be as low as -0.5: a cast would give column 0 and a
    // negative weight, floor gives -1 and 0.5.
    const double left = std::floor(x);
    const double top = std::floor(y);
    const float across = static_cast<float>(x - left);
    const float down = static_cast<float>(y - top);
    // The remainder of a negative int is negative in C++, hence the added width. With width 4 and
    // across 0, left is -1, x0 is 3 and x1 is 0, so the last and first columns are averaged across
    // the seam.
    const int x0 = ((static_cast<int>(left) % width) + width) % width;
    const int x1 = x0 + 1 == width ? 0 : x0 + 1;
    // Above the first or below the last row of centres both rows clamp to the same one, and the
    // result no longer depends on down.
    const int y0 = std::clamp(static_cast<int>(top), 0, height - 1);
    const int y1 = std::clamp(static_cast<int>(top) + 1, 0, height - 1);
    // Offsets are computed in size_t so that a large picture does not overflow int.
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const Value* upper = values + static_cast<size_t>(y0) * stride;
    const Value* lower = values + static_cast<size_t>(y1) * stride;
    const size_t a = static_cast<size_t>(x0) * static_cast<size_t>(channels);
    const size_t b = static_cast<size_t>(x1) * static_cast<size_t>(channels);
    for (int c = 0; c < channels; ++c) {
        const float top0 = upper[a + c];
        const float top1 = upper[b + c];
        const float bottom0 = lower[a + c];
        const float bottom1 = lower[b + c];
        const float topRow = top0 + (top1 - top0) * across;
        const float bottomRow = bottom0 + (bottom1 - bottom0) * across;
        out[c] = topRow + (bottomRow - topRow) * down;
    }
}

}  // namespace

void sampleBilinear(const EquirectPicture& picture, PicturePoint point, float* out) {
    bilinear(picture.pixels, picture.width, picture.height, picture.channels, point, out);
}

void sampleBilinear(const float* values, int width, int height, int channels, PicturePoint point,
                    float* out) {
    bilinear(values, width, height, channels, point, out);
}

}  // namespace polyorb
