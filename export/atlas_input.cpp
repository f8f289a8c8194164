#include "atlas_input.h"

#include <utility>

#include "draw_atlas.h"
#include "file_kind.h"
#include "load_picture.h"
#include "picture_atlas.h"
#include "polyorb/atlas_layout.h"
#include "polyorb/bmp_image.h"

namespace polyorb {

namespace {

// The atlas at its default size, a pixel an atlas unit.
constexpr int atlasWidth = AtlasLayout::unitsAcross;
constexpr int atlasHeight = AtlasLayout::unitsDown;

bool bmpAtlas(const std::string& path, AtlasPixels& pixels, std::string& error) {
    BmpImage image;
    if (!image.read(path)) {
        error = image.errorText;
        return false;
    }
    pixels.width = image.width;
    pixels.height = image.height;
    ShownPixels shown;
    if (!takeShownPixels(image, true, shown, error)) {
        return false;
    }
    pixels.channels = shown.channels;
    pixels.bytes = std::move(shown.bytes);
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
