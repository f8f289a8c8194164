// The picture decoded no larger than the atlas needs, then resampled; memory running out at any
// step is a refusal with its reason.
#include "picture_atlas.h"

#include <new>
#include <utility>

#include "load_picture.h"
#include "polyorb/atlas_layout.h"
#include "resample_atlas.h"

namespace polyorb {

bool atlasFromPictureFile(const std::string& path, int width, int height, std::vector<uint8_t>& rgb,
                          std::string& error, std::string& warning) {
    return atlasFromPictureFile(path, width, height, rgb, error, warning, 0);
}

bool atlasFromPictureFile(const std::string& path, int width, int height, std::vector<uint8_t>& rgb,
                          std::string& error, std::string& warning, unsigned threads) {
    warning.clear();
    try {
        // Decoded no smaller than the atlas each way, as gdalwarp picks a JPEG's reduced scale for
        // an output of that size: the resampler's samples then stay a pixel or more apart.
        LoadedPicture picture;
        if (!loadPictureReduced(path, width, height, picture, error)) {
            return false;
        }
        const int fileWidth = picture.width * picture.reduction;
        const int fileHeight = picture.height * picture.reduction;
        if (fileWidth != 2 * fileHeight) {
            warning = std::to_string(fileWidth) + "x" + std::to_string(fileHeight) +
                      ", not twice as wide as high; used as it is";
        }
        const EquirectPicture view = {picture.width, picture.height, 3, picture.rgb.data()};
        return resampleAtlasInto(view, width, height, threads, rgb, error);
    } catch (const std::bad_alloc&) {
        error = memoryShortReason("resampling it into a " + std::to_string(width) + "x" +
                                  std::to_string(height) + " atlas");
        return false;
    }
}

bool readAtlasPicture(const std::string& path, bool resample, AtlasPixels& pixels,
                      std::string& error, std::string& warning) {
    warning.clear();
    if (resample) {
        pixels = {AtlasLayout::unitsAcross, AtlasLayout::unitsDown, 3, {}};
        return atlasFromPictureFile(path, pixels.width, pixels.height, pixels.bytes, error,
                                    warning);
    }
    LoadedPicture picture;
    if (!loadAtlasPicture(path, picture, error)) {
        return false;
    }
    pixels = {picture.width, picture.height, picture.channels, std::move(picture.rgb)};
    return true;
}

}  // namespace polyorb
