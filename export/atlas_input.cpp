#include "atlas_input.h"

#include <cstddef>

#include "draw_atlas.h"
#include "file_kind.h"
#include "load_picture.h"
#include "picture_atlas.h"
#include "polyorb/bmp_image.h"

namespace polyorb {

namespace {

constexpr int atlasWidth = 2048;
constexpr int atlasHeight = 1024;

bool bmpAtlas(const std::string& path, AtlasPixels& pixels, std::string& error) {
    BmpImage image;
    if (!image.read(path)) {
        error = image.errorText;
        return false;
    }
    const std::size_t pixelCount =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const int bytesPerPixel = image.bitCount / 8;
    if ((image.bitCount != 8 && image.bitCount != 24 && image.bitCount != 32) ||
        image.pixelsRgb.size() < pixelCount * static_cast<std::size_t>(bytesPerPixel)) {
        error = "Unsupported bits per pixel for an atlas.";
        return false;
    }
    pixels.width = image.width;
    pixels.height = image.height;
    // Indices through a colour table that is not the grey ramp show its colours, as in the viewer.
    if (image.bitCount == 8 && !indicesAreGreyLevels(image)) {
        pixels.channels = 3;
        pixels.bytes = expandColourTable(image);
        return true;
    }
    pixels.channels = bytesPerPixel == 1 ? 1 : 3;
    if (bytesPerPixel == pixels.channels) {
        pixels.bytes = std::move(image.pixelsRgb);
        pixels.bytes.resize(pixelCount * static_cast<std::size_t>(pixels.channels));
        return true;
    }
    pixels.bytes.reserve(pixelCount * 3);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* pixel = &image.pixelsRgb[i * 4];
        pixels.bytes.insert(pixels.bytes.end(), pixel, pixel + 3);
    }
    return true;
}

bool pictureAtlas(const std::string& path, AtlasPixels& pixels, std::string& error) {
    LoadedPicture picture;
    if (!loadPicture(path, picture, error)) {
        return false;
    }
    pixels = {picture.width, picture.height, 3, std::move(picture.rgb)};
    return true;
}

}  // namespace

bool atlasPixelsFor(const ExportOptions& options, AtlasPixels& pixels, std::string& error,
                    std::string& warning) {
    warning.clear();
    if (!options.fromPath.empty()) {
        pixels = {atlasWidth, atlasHeight, 3, {}};
        return atlasFromPictureFile(options.fromPath, atlasWidth, atlasHeight, pixels.bytes, error,
                                    warning);
    }
    if (options.atlasPath.empty()) {
        pixels = {atlasWidth, atlasHeight, 3, drawAtlas(atlasWidth, atlasHeight)};
        return true;
    }
    // PNG and JPEG by their signature; anything else is the viewer's BMP with its own refusals.
    const FileKind kind = fileKindOf(options.atlasPath);
    if (kind == FileKind::png || kind == FileKind::jpeg) {
        return pictureAtlas(options.atlasPath, pixels, error);
    }
    return bmpAtlas(options.atlasPath, pixels, error);
}

}  // namespace polyorb
