// Writes BMP files: the atlas tool's encoding and the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

struct BmpHeader {
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom row first; negative: top row first
    int16_t bitCount = 24;
    uint32_t compression = 0;          // 0 BI_RGB, 1 BI_RLE8, 3 BI_BITFIELDS
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha; written at offsets 54..66
    std::vector<uint8_t> colourTable;  // 4 bytes per entry (blue, green, red, 0)
    // 40 (BITMAPINFOHEADER) or 56 (the same with the four masks); 0 picks 56 for BI_BITFIELDS or
    // when a mask is set and 40 otherwise, since many readers refuse the longer header.
    uint32_t infoSize = 0;
};

// A whole file: the 14-byte file header, the info header, the colour table, then storedPixels
// exactly as given (rows, pad bytes or an RLE8 stream).
std::vector<uint8_t> encodeBmp(const BmpHeader& header, const std::vector<uint8_t>& storedPixels);

// A 24-bit file, rows stored bottom row first with their pad bytes, from red-first pixel rows
// given top row first and packed.
std::vector<uint8_t> encodeBmp24(int32_t width, int32_t height, const std::vector<uint8_t>& rgb);

// Writes bytes to path, replacing the file. On failure, when failure is given, it receives the
// step that failed and the system's reason, e.g. "cannot open out.bmp: No such file or directory".
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes,
               std::string* failure = nullptr);

}  // namespace polyorb
