#include "atlas_source.h"

#include <filesystem>
#include <new>

#include "load_picture.h"
#include "load_texture.h"
#include "picture_atlas.h"

namespace polyorb {

namespace {

constexpr char atlasName[] = "icosahedron_template3b.bmp";

bool isThere(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool isPngOrJpeg(const std::string& path) {
    const PictureFormat format = pictureFormatOfFile(path);
    return format == PictureFormat::png || format == PictureFormat::jpeg;
}

}  // namespace

AtlasSource chooseAtlasSource(const ViewerOptions& options, const std::string& executablePath) {
    if (!options.from.empty()) {
        return {options.from, true};
    }
    if (!options.atlas.empty()) {
        return {options.atlas, false};
    }
    if (isThere(atlasName) || executablePath.empty()) {
        return {atlasName, false};
    }
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    const std::string beside = (folder / atlasName).string();
    if (isThere(beside)) {
        return {beside, false};
    }
    // The prefix's bin and share/polyorb, as the install lays them out relative to each other.
    return {(folder / POLYORB_DATA_FROM_BIN / atlasName).lexically_normal().string(), false};
}

unsigned int loadAtlasTexture(const AtlasSource& source, std::string& failure,
                              std::string& warning) {
    warning.clear();
    if (!source.resample && !isPngOrJpeg(source.path)) {
        return loadTexture(&failure, source.path);
    }
    // A picture too large for memory is no texture like any other failed load.
    try {
        AtlasPixels pixels;
        if (!readAtlasPicture(source.path, source.resample, pixels, failure, warning)) {
            return 0;
        }
        return loadRgbTexture(pixels.width, pixels.height, pixels.bytes.data());
    } catch (const std::bad_alloc&) {
        failure = "not enough memory for the picture";
        return 0;
    }
}

}  // namespace polyorb
