#include <algorithm>
#include <cstring>
#include <utility>

#include "polyorb/bmp_image.h"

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
