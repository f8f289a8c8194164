// Whole-row steps of the decoding: compaction past the pads, the vertical flip, the channel
// swap, and the colours of 8-bit indices.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "bmp_internal.h"
#include "polyorb/bmp_image.h"

namespace polyorb {

void compactRows(uint8_t* data, size_t rowBytes, size_t pad, size_t rows) {
    // Each row moves down by i * pad bytes; while that is less than a row, source and target
    // overlap, hence memmove. Increasing order never overwrites a row not yet moved.
    for (size_t i = 1; i < rows; ++i) {
        std::memmove(data + i * rowBytes, data + i * (rowBytes + pad), rowBytes);
    }
}

}  // namespace polyorb

namespace {

// Rows of a length known when compiling: each swap is a few register moves.
template <size_t rowBytes>
void swapShortRows(uint8_t* data, size_t rows) {
    uint8_t* upper = data;
    uint8_t* lower = data + (rows - 1) * rowBytes;
    for (size_t r = 0; r < rows / 2; ++r, upper += rowBytes, lower -= rowBytes) {
        uint8_t kept[rowBytes];
        std::memcpy(kept, upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, kept, rowBytes);
    }
}

template <size_t... lengths>
bool swapIfShort(uint8_t* data, size_t rowBytes, size_t rows, std::index_sequence<lengths...>) {
    return ((rowBytes == lengths + 2 && (swapShortRows<lengths + 2>(data, rows), true)) || ...);
}

}  // namespace

void flipRows(uint8_t* data, int32_t width, int32_t height, int32_t bytesPerPixel) {
    if (data == nullptr || width <= 0 || height <= 1 || bytesPerPixel <= 0) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    const size_t rows = static_cast<size_t>(height);
    // One-byte rows: the flip is a plain reverse of the bytes.
    if (rowBytes == 1) {
        std::reverse(data, data + rows);
        return;
    }
    // Rows of 2 to 16 bytes, with a length fixed at compile time.
    if (swapIfShort(data, rowBytes, rows, std::make_index_sequence<15>())) {
        return;
    }
    // Longer rows are exchanged in place, in pieces the compiler vectorises.
    for (size_t r = 0; r < rows / 2; ++r) {
        uint8_t* upper = data + r * rowBytes;
        std::swap_ranges(upper, upper + rowBytes, data + (rows - 1 - r) * rowBytes);
    }
}

namespace polyorb {

namespace {

// Two 3-byte pixels at a time through one 8-byte word: bytes 0 and 2 trade places, so do 3 and
// 5; bytes 1, 4, 6 and 7 stay (6 and 7 belong to the next pair and are written again with it).
void copySwapping3(const uint8_t* from, uint8_t* to, size_t size) {
    size_t offset = 0;
    for (; offset + 8 <= size; offset += 6) {
        uint64_t word;
        std::memcpy(&word, from + offset, 8);
        word = (word & 0xFFFF00FF0000FF00u) | ((word >> 16) & 0x00000000FF0000FFu) |
               ((word << 16) & 0x0000FF0000FF0000u);
        std::memcpy(to + offset, &word, 8);
    }
    for (; offset + 3 <= size; offset += 3) {
        to[offset] = from[offset + 2];
        to[offset + 1] = from[offset + 1];
        to[offset + 2] = from[offset];
    }
    std::memcpy(to + offset, from + offset, size - offset);
}

void copySwapping4(const uint8_t* from, uint8_t* to, size_t size) {
    size_t offset = 0;
    for (; offset + 4 <= size; offset += 4) {
        uint32_t word;
        std::memcpy(&word, from + offset, 4);
        word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
        std::memcpy(to + offset, &word, 4);
    }
    std::memcpy(to + offset, from + offset, size - offset);
}

}  // namespace

void copySwappingFirstAndThird(const uint8_t* from, uint8_t* to, size_t size,
                               size_t bytesPerPixel) {
    if (bytesPerPixel == 3) {
        copySwapping3(from, to, size);
    } else if (bytesPerPixel == 4) {
        copySwapping4(from, to, size);
    }
}

}  // namespace polyorb

namespace polyorb {

bool indicesAreGreyLevels(const BmpImage& image) {
    const std::vector<uint8_t>& table = image.colourTable;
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

bool takeShownPixels(BmpImage& image, bool opaque, ShownPixels& shown, std::string& error) {
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    shown = ShownPixels();
    const int32_t bitCount = image.bitCount;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32) {
        error = "unsupported bits per pixel: " + std::to_string(bitCount);
        image.clear();
        return false;
    }
    bool taken = true;
    try {
        if (bitCount == 8 && !indicesAreGreyLevels(image)) {
            shown = {3, expandColourTable(image)};
        } else if (bitCount == 32 && opaque) {
            // In place: each pixel moves to a place at or before its own.
            for (size_t i = 0; i < pixels; ++i) {
                std::memmove(&image.pixelsRgb[i * 3], &image.pixelsRgb[i * 4], 3);
            }
            image.pixelsRgb.resize(pixels * 3);
            shown = {3, std::move(image.pixelsRgb)};
        } else {
            image.pixelsRgb.resize(pixels * static_cast<size_t>(bitCount / 8));
            shown = {bitCount / 8, std::move(image.pixelsRgb)};
        }
    } catch (const std::bad_alloc&) {
        shown = ShownPixels();
        error = "Not enough memory for the image.";
        taken = false;
    }
    image.clear();
    return taken;
}

}  // namespace polyorb
