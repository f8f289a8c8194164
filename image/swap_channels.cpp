#include <utility>

#include "bmp_internal.h"

void swapFirstAndThird(uint8_t* data, size_t size, size_t bytesPerPixel) {
    for (size_t offset = 0; offset + bytesPerPixel <= size; offset += bytesPerPixel) {
        std::swap(data[offset], data[offset + 2]);
    }
}
