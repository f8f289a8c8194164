#include <utility>

#include "bmp_internal.h"

namespace polyorb {

namespace {

// A constant step lets the compiler unroll the loop.
template <size_t step>
void swapEvery(uint8_t* data, size_t size) {
    for (size_t offset = 0; offset + step <= size; offset += step) {
        std::swap(data[offset], data[offset + 2]);
    }
}

}  // namespace

void swapFirstAndThird(uint8_t* data, size_t size, size_t bytesPerPixel) {
    if (bytesPerPixel == 3) {
        swapEvery<3>(data, size);
    } else if (bytesPerPixel == 4) {
        swapEvery<4>(data, size);
    }
}

}  // namespace polyorb
