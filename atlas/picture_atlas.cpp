// The picture decoded no larger than the atlas needs, then resampled; memory running out at any
// step is a refusal with its reason.
#include "picture_atlas.h"

#include <new>

#include "load_picture.h"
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
        const PictureSize need = finestPictureSize(width, height, threads);
        LoadedPicture picture;
        if (!loadPictureReduced(path, need.width, need.height, picture, error)) {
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
        error = "not enough memory to resample it into a " + std::to_string(width) + "x" +
                std::to_string(height) + " atlas";
        return false;
    }
}

}  // namespace polyorb
