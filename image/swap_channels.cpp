#include <cstring>

#include "bmp_internal.h"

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
