// An equirectangular picture of a sphere, and where a direction falls in it.
//
// Longitude atan2(y, x) (+X is longitude 0, +Y is 90 degrees east), latitude asin(z) (+Z is the
// north pole). The picture's column is (longitude + 180) / 360 * width and its row
// (90 - latitude) / 180 * height, north at the top, in continuous pixel coordinates: pixel (i, j)
// covers columns i to i + 1 and rows j to j + 1, its centre at (i + 0.5, j + 0.5).
#pragma once

#include <array>
#include <cstdint>

namespace polyorb {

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

// The picture point of a direction of any length other than zero.
PicturePoint pictureCoordinates(const std::array<double, 3>& direction);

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
BilinearTaps bilinearTaps(int width, int height, PicturePoint point);

// The blend of the four values at the taps: topLeft at (x0, y0), topRight at (x1, y0), and so on.
inline float blendTaps(const BilinearTaps& taps, float topLeft, float topRight, float bottomLeft,
                       float bottomRight) {
    const float topRow = topLeft + (topRight - topLeft) * taps.across;
    const float bottomRow = bottomLeft + (bottomRight - bottomLeft) * taps.across;
    return topRow + (bottomRow - topRow) * taps.down;
}

// Bilinear between the four nearest pixel centres. Writes picture.channels values from 0 to 255.
void sampleBilinear(const EquirectPicture& picture, PicturePoint point, float* out);

}  // namespace polyorb
