#include <cstring>
#include <vector>

#include "bmp_image.h"

void flipRows(uint8_t* data, int32_t width, int32_t height, int32_t bytesPerPixel) {
    if (data == nullptr || width <= 0 || height <= 1 || bytesPerPixel <= 0) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    std::vector<uint8_t> temporary(rowBytes);
    for (int32_t r = 0; r < height / 2; ++r) {
        uint8_t* upper = data + static_cast<size_t>(r) * rowBytes;
        uint8_t* lower = data + static_cast<size_t>(height - 1 - r) * rowBytes;
        std::memcpy(temporary.data(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, temporary.data(), rowBytes);
    }
}
