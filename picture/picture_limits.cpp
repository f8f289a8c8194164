/*
 * Turns a header's declared size into a decision and then a buffer. The size check must pass
 * before the allocation, whose only own guard is catching bad_alloc; choosing a JPEG's reduction
 * is plain arithmetic on the sides.
 */
#include "picture_limits.h"

#include <new>

namespace polyorb {

bool checkDeclaredSize(int64_t width, int64_t height, int64_t mostPixels, std::string& error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0) {
        error = "declares " + size + " pixels, an empty picture";
        return false;
    }
    // Both sides are below 2^32, so the product cannot overflow.
    const int64_t pixels = width * height;
    if (pixels > maxPicturePixels) {
        error = "declares " + size + " pixels, more than the " + std::to_string(maxPicturePixels) +
                " a picture may have";
        return false;
    }
    // decodePng passes 0 here when the filtered rows cannot fit in the file, so any size fails.
    if (pixels > mostPixels) {
        error = "declares " + size + " pixels, more than its bytes can hold (at most " +
                std::to_string(mostPixels) + ")";
        return false;
    }
    return true;
}

bool allocatePicture(int width, int height, LoadedPicture& picture, std::string& error) {
    try {
        picture.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    } catch (const std::bad_alloc&) {
        error = memoryShortReason(
            "the picture's " + std::to_string(width) + "x" + std::to_string(height) + " pixels",
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3);
        return false;
    }
    // Set only once the buffer exists, so a failed allocation leaves the old width and height.
    picture.width = width;
    picture.height = height;
    return true;
}

int pictureReduction(int width, int height, int neededWidth, int neededHeight) {
    // Tried from 8 down, so the first fit is the largest: 4096x2048 needing 1000x500 fails at 8
    // (512 wide) and returns 4 (1024x512).
    for (int reduction = 8; reduction > 1; reduction /= 2) {
        if (width % reduction == 0 && height % reduction == 0 && width / reduction >= neededWidth &&
            height / reduction >= neededHeight) {
            return reduction;
        }
    }
    return 1;
}

}  // namespace polyorb
