/*
 * Loads a picture file and resamples it to an atlas; a failed load ends the call, while an
 * unexpected shape, such as 1000x600, only sets warning.
 */
#include "picture_atlas.h"

#include "load_picture.h"
#include "resample_atlas.h"

namespace polyorb {

bool atlasFromPictureFile(const std::string& path, int width, int height, std::vector<uint8_t>& rgb,
                          std::string& error, std::string& warning) {
    LoadedPicture picture;
    if (!loadPicture(path, picture, error)) {
        return false;
    }
    warning.clear();
    if (picture.width != 2 * picture.height) {
        warning = std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                  ", not twice as wide as high; used as it is";
    }
    // The view borrows picture's bytes, so picture must live until the resampling is done.
    const EquirectPicture view = {picture.width, picture.height, 3, picture.rgb.data()};
    rgb = resampleAtlasBytes(view, width, height);
    return true;
}

}  // namespace polyorb
