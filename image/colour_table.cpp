/*
 * Interprets the colour table of 8-bit pictures: whether it merely repeats the grey levels, and
 * which colours its indices stand for.
 */
#include <algorithm>

#include "polyorb/bmp_image.h"

namespace polyorb {

bool indicesAreGreyLevels(const BmpImage& image) {
    const std::vector<uint8_t>& table = image.colourTable;
    // An empty table skips the loop and counts as grey.
    for (size_t i = 0; i < table.size() / 3; ++i) {
        if (table[3 * i] != i || table[3 * i + 1] != i || table[3 * i + 2] != i) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> expandColourTable(const BmpImage& image) {
    // A full table of 256 entries, black past the file's, so every index has a colour.
    uint8_t colours[256 * 3] = {};
    std::copy_n(image.colourTable.begin(), std::min<size_t>(image.colourTable.size(), 256 * 3),
                colours);
    // One index byte per pixel, so dataSize is also the pixel count; index 2 reads colours[6] to
    // colours[8].
    const size_t count = static_cast<size_t>(image.dataSize);
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* colour = colours + 3 * image.pixelsRgb[i];
        rgb[3 * i] = colour[0];
        rgb[3 * i + 1] = colour[1];
        rgb[3 * i + 2] = colour[2];
    }
    return rgb;
}

}  // namespace polyorb
