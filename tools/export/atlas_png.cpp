/*
 * Makes PNG bytes from either the drawn template or a BMP file. bmpAtlasPng reads the file, checks
 * its depth and size, brings the pixels to one or three channels and encodes them. An empty vector
 * stands for failure throughout.
 */
#include "atlas_png.h"

#include <cstddef>

#include "draw_atlas.h"
#include "png_encoder.h"
#include "polyorb/bmp_image.h"

namespace polyorb {

namespace {

constexpr int templateWidth = 2048;
constexpr int templateHeight = 1024;

// Passes encodePng's result through and turns its empty answer into a message; error is untouched
// on success.
std::vector<std::uint8_t> pngOrError(std::vector<std::uint8_t> png, std::string& error) {
    if (png.empty()) {
        error = "The picture is too large to encode.";
    }
    return png;
}

}  // namespace

std::vector<std::uint8_t> templateAtlasPng() {
    return encodePng(templateWidth, templateHeight, 3, drawAtlas(templateWidth, templateHeight));
}

std::vector<std::uint8_t> bmpAtlasPng(const std::string& path, std::string& error) {
    BmpImage image;
    if (!image.read(path)) {
        error = image.errorText;
        return {};
    }
    const std::size_t pixelCount =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const int bytesPerPixel = image.bitCount / 8;
    // The size test keeps the copy loop below inside pixelsRgb. The depth test has to stand beside
    // it: for 1 or 4 bits bytesPerPixel is 0, and no size would be too small.
    if ((image.bitCount != 8 && image.bitCount != 24 && image.bitCount != 32) ||
        image.pixelsRgb.size() < pixelCount * static_cast<std::size_t>(bytesPerPixel)) {
        error = "Unsupported bits per pixel for an atlas.";
        return {};
    }
    // Indices through a colour table that is not the grey ramp show its colours, as in the viewer.
    if (image.bitCount == 8 && !indicesAreGreyLevels(image)) {
        return pngOrError(encodePng(image.width, image.height, 3, expandColourTable(image)), error);
    }
    const int channels = bytesPerPixel == 1 ? 1 : 3;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(pixelCount * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < pixelCount; ++i) {
        // Steps by the source's pixel size but copies only channels bytes. In a 32-bit picture
        // pixel 2 starts at byte 8; bytes 8 to 10 are copied and byte 11 is dropped.
        const std::uint8_t* pixel = &image.pixelsRgb[i * static_cast<std::size_t>(bytesPerPixel)];
        pixels.insert(pixels.end(), pixel, pixel + channels);
    }
    return pngOrError(encodePng(image.width, image.height, channels, pixels), error);
}

}  // namespace polyorb
