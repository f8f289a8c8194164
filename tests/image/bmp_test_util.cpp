/*
 * Builds BMP files from a computed pixel pattern and checks what a reader makes of them. One
 * formula gives the byte for a row, column and channel; it is laid out either tightly packed from
 * row 0, or as a file stores it, padded and perhaps bottom-up, so the two can be compared. Header
 * fields of a finished file can then be patched in place. Pillow, run as a separate process,
 * serves as an independent judge of the colours.
 */
#include "bmp_test_util.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#if !defined(SYSTEM_PYTHON) || !defined(PILLOW_PIXELS_SCRIPT)
#error "SYSTEM_PYTHON and PILLOW_PIXELS_SCRIPT must name python3 and tests/atlas/pillow_pixels.py"
#endif

using polyorb::BmpHeader;
using polyorb::encodeBmp;

// The copy sits in a heap block of exactly the file's size, so a read past the last byte leaves
// the allocation and AddressSanitizer can report it. A vector may have spare capacity behind its
// end.
bool decodeExact(BmpImage& image, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    return image.decode(block.get(), bytes.size());
}

void expectEmpty(const BmpImage& image, const std::string& errorText) {
    EXPECT_EQ(image.errorText, errorText);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.bitCount, 0);
    EXPECT_EQ(image.dataSize, 0);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_TRUE(image.pixelsRgb.empty());
    EXPECT_TRUE(image.colourTable.empty());
}

// Low byte first, as BMP stores numbers: 0x1234 becomes 34 12. An offset outside the file throws
// from at() instead of writing past the end.
void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    put16(bytes, offset, static_cast<uint16_t>(value));
    put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

uint8_t patternByte(size_t row, size_t column, size_t k) {
    // 251 is prime and padByte (238) is skipped, so no pattern byte looks like a pad byte.
    const size_t value = (row * 67 + column * 13 + k * 5 + 1) % 251;
    // Row 3, column 2, k 2 gives 201 + 26 + 10 + 1 = 238, which moves up to 239. Results run from
    // 0 to 251 without 238.
    return static_cast<uint8_t>(value >= padByte ? value + 1 : value);
}

std::vector<uint8_t> packedPattern(size_t width, size_t rows, size_t bytesPerPixel) {
    std::vector<uint8_t> packed;
    for (size_t row = 0; row < rows; ++row) {
        for (size_t column = 0; column < width; ++column) {
            for (size_t k = 0; k < bytesPerPixel; ++k) {
                packed.push_back(patternByte(row, column, k));
            }
        }
    }
    return packed;
}

std::vector<uint8_t> storedPattern(size_t width, size_t rows, size_t bytesPerPixel, bool bottomUp,
                                   bool lastPad) {
    const size_t rowBytes = width * bytesPerPixel;
    // Three pixels of 3 bytes make 9 bytes, so 3 pad bytes follow. The outer remainder turns 4
    // into 0 for a row that already fills whole words.
    const size_t pad = (4 - rowBytes % 4) % 4;
    std::vector<uint8_t> stored;
    for (size_t i = 0; i < rows; ++i) {
        // The pattern belongs to the row of the picture, not to its place in the file: bottom-up,
        // the first row written is the last one of the picture.
        const size_t row = bottomUp ? rows - 1 - i : i;
        for (size_t column = 0; column < width; ++column) {
            for (size_t k = 0; k < bytesPerPixel; ++k) {
                stored.push_back(patternByte(row, column, k));
            }
        }
        // Without lastPad only the final row loses its padding, so the data ends right after its
        // last pixel.
        if (lastPad || i + 1 < rows) {
            stored.insert(stored.end(), pad, padByte);
        }
    }
    return stored;
}

// A positive height means bottom-up in a BMP header, a negative one top-down. The bit count must
// be a whole number of bytes.
std::vector<uint8_t> storedPattern(const BmpHeader& header) {
    return storedPattern(static_cast<size_t>(header.width),
                         static_cast<size_t>(std::abs(header.height)),
                         static_cast<size_t>(header.bitCount / 8), header.height > 0);
}

std::vector<uint8_t> patternFile(int16_t bitCount, int32_t width, int32_t height) {
    BmpHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = bitCount;
    // All 70 header bytes the reader looks at, so that a test can turn the file into a
    // bit-field one by changing the compression and the mask words in place.
    header.infoSize = 56;
    return encodeBmp(header, storedPattern(header));
}

::testing::AssertionResult pillowReadsColours(const std::string& path,
                                              const std::vector<uint8_t>& rgb, int32_t width,
                                              int32_t height) {
    // The process id keeps tests that run side by side from sharing these files.
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("pillow_" + std::to_string(::getpid())))
            .string();
    const std::string pixelsPath = scratch + ".rgb";
    const std::string errorPath = scratch + ".txt";
    {
        // The stream lives in its own block so that it is closed, and the pixels are on disk,
        // before the script reads them.
        std::ofstream pixels(pixelsPath, std::ios::binary);
        pixels.write(reinterpret_cast<const char*>(rgb.data()),
                     static_cast<std::streamsize>(rgb.size()));
        if (!pixels.good()) {
            return ::testing::AssertionFailure() << "cannot write " << pixelsPath;
        }
    }
    // The quotes keep paths with blanks in one piece, and the script's error output goes to a file
    // so that a failure can quote it.
    const std::string command = std::string("'") + SYSTEM_PYTHON + "' '" + PILLOW_PIXELS_SCRIPT +
                                "' '" + path + "' '" + pixelsPath + "' " + std::to_string(width) +
                                "x" + std::to_string(height) + " P 2>'" + errorPath + "'";
    const int status = std::system(command.c_str());
    std::ifstream errorFile(errorPath);
    const std::string error(std::istreambuf_iterator<char>(errorFile), {});
    std::remove(pixelsPath.c_str());
    std::remove(errorPath.c_str());
    if (status == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "Pillow (python3-pil, tools/install-deps.sh test installs it) on " << path << ": "
           << error;
}
