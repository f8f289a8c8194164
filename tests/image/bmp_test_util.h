// Helpers shared by the BMP reader's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "polyorb/bmp_image.h"
#include "polyorb/bmp_writer.h"

// Decodes from a heap block of exactly bytes.size() bytes, so that the sanitizer build catches a
// read one byte past the end.
bool decodeExact(BmpImage& image, const std::vector<uint8_t>& bytes);

// The numbers 0, both buffers and the colour table empty and errorText as given: a new object, or
// one after a refusal.
void expectEmpty(const BmpImage& image, const std::string& errorText);

// Writes a little-endian field into a file built in the test.
void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

// Byte k of the pixel at (row, column) of a test picture, rows counted from the top. Distinct
// enough that a moved, dropped or swapped byte shows.
uint8_t patternByte(size_t row, size_t column, size_t k);

// The value written into every pad byte: never part of a decoded picture.
constexpr uint8_t padByte = 0xEE;

// The test picture packed top row first, bytesPerPixel bytes per pixel (file order).
std::vector<uint8_t> packedPattern(size_t width, size_t rows, size_t bytesPerPixel);

// The same picture as stored in a file: each row followed by its pad bytes (padByte), bottom row
// first when bottomUp; the last stored row's pad is left out when lastPad is false.
std::vector<uint8_t> storedPattern(size_t width, size_t rows, size_t bytesPerPixel, bool bottomUp,
                                   bool lastPad = true);

// The stored pattern for a header: bitCount / 8 bytes a pixel, bottom row first for a positive
// height.
std::vector<uint8_t> storedPattern(const polyorb::BmpHeader& header);

// An uncompressed file of the test picture with the 56-byte info header (70 header bytes); a
// negative height stores it top row first.
std::vector<uint8_t> patternFile(int16_t bitCount, int32_t width, int32_t height);

// Whether Pillow, a reader of another project, reads the 8-bit palette file at path as width by
// height pixels of the colours rgb (red first, rows packed, top row first); otherwise what it
// reads instead, or why it cannot run.
::testing::AssertionResult pillowReadsColours(const std::string& path,
                                              const std::vector<uint8_t>& rgb, int32_t width,
                                              int32_t height);

// Names parameterised cases after their table entry's name field.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& entry) {
    return entry.param.name;
}
