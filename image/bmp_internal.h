// Steps of BmpImage::decode, each in its own file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace polyorb {

// Moves rows 1 .. rows - 1, stored rowBytes + pad apart, to rowBytes apart; the moves overlap.
void compactRows(uint8_t* data, size_t rowBytes, size_t pad, size_t rows);

// Decodes a BI_RLE8 stream into out, writing at most outSize bytes and reading at most
// streamSize; leaves the bytes it does not write as they were.
void decodeRle8(const uint8_t* stream, size_t streamSize, uint8_t* out, size_t outSize);

// Exchanges the first and third byte of every pixel of bytesPerPixel (3 or 4) bytes.
void swapFirstAndThird(uint8_t* data, size_t size, size_t bytesPerPixel);

}  // namespace polyorb
