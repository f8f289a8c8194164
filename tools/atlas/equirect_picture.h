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

// A view of decoded pixels: channels bytes per pixel, rows packed, top row first.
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

// Bilinear between the four nearest pixel centres: columns wrap around (longitude), rows are
// clamped at the top and bottom (the poles). Writes picture.channels values from 0 to 255.
void sampleBilinear(const EquirectPicture& picture, PicturePoint point, float* out);
// The same on a picture of float values.
void sampleBilinear(const float* values, int width, int height, int channels, PicturePoint point,
                    float* out);

}  // namespace polyorb
