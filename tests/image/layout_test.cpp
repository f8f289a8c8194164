// Uncompressed and bit-field files: row compaction, the vertical flip and the channel swap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "bmp_test_util.h"
#include "polyorb/bmp_writer.h"

using polyorb::BmpHeader;
using polyorb::encodeBmp;

namespace {

// The test picture as pixelsRgb must hold it: first and third byte exchanged at 3 and 4 bytes.
std::vector<uint8_t> rgbPattern(size_t width, size_t rows, size_t bytesPerPixel) {
    std::vector<uint8_t> packed;
    for (size_t row = 0; row < rows; ++row) {
        for (size_t column = 0; column < width; ++column) {
            for (size_t k = 0; k < bytesPerPixel; ++k) {
                const bool swap = bytesPerPixel >= 3 && (k == 0 || k == 2);
                packed.push_back(patternByte(row, column, swap ? 2 - k : k));
            }
        }
    }
    return packed;
}

std::vector<uint8_t> head(const std::vector<uint8_t>& bytes, int32_t size) {
    return std::vector<uint8_t>(
        bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), static_cast<size_t>(size)));
}

void expectPattern(const BmpImage& image, int32_t width, int32_t rows, int32_t bitCount) {
    const size_t bytesPerPixel = static_cast<size_t>(bitCount / 8);
    EXPECT_EQ(image.errorText, "No error.");
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, rows);
    EXPECT_EQ(image.bitCount, bitCount);
    EXPECT_EQ(image.dataSize, width * rows * bitCount / 8);
    ASSERT_GE(image.pixels.size(), static_cast<size_t>(image.dataSize));
    EXPECT_EQ(head(image.pixels, image.dataSize),
              packedPattern(static_cast<size_t>(width), static_cast<size_t>(rows), bytesPerPixel));
    EXPECT_EQ(image.pixelsRgb,
              rgbPattern(static_cast<size_t>(width), static_cast<size_t>(rows), bytesPerPixel));
}

using LayoutCase = std::tuple<int16_t, int32_t, int32_t>;  // bitCount, width, file height

class UncompressedLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(UncompressedLayout, GivesPackedRowsTopRowFirst) {
    const auto [bitCount, width, height] = GetParam();
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, patternFile(bitCount, width, height))) << image.errorText;
    expectPattern(image, width, std::abs(height), bitCount);
}

std::string layoutName(const ::testing::TestParamInfo<LayoutCase>& info) {
    const auto [bitCount, width, height] = info.param;
    return "bits" + std::to_string(bitCount) + "_width" + std::to_string(width) +
           (height > 0 ? "_bottomUp" : "_topDown") + std::to_string(std::abs(height));
}

// Widths 1 to 5 give every pad length at 8 and 24 bits; heights 1 and odd keep a middle row.
INSTANTIATE_TEST_SUITE_P(EveryPadAndOrder, UncompressedLayout,
                         ::testing::Combine(::testing::Values<int16_t>(8, 16, 24, 32),
                                            ::testing::Range(1, 6),
                                            ::testing::Values(1, 2, 3, 5, -1, -2, -3, -5)),
                         layoutName);

struct BitfieldCase {
    const char* name;
    int16_t bitCount;
    int32_t width;
    int32_t height;
    uint32_t masks[4];
};

void PrintTo(const BitfieldCase& c, std::ostream* out) {
    *out << c.name;
}

class BitfieldLayout : public ::testing::TestWithParam<BitfieldCase> {};

// The masks are only checked: the bytes come out as stored, swapped at 24 and 32 bits only.
TEST_P(BitfieldLayout, KeepsStoredBytesAndPacksRows) {
    const BitfieldCase& c = GetParam();
    BmpHeader header;
    header.width = c.width;
    header.height = c.height;
    header.bitCount = c.bitCount;
    header.compression = 3;
    std::copy(std::begin(c.masks), std::end(c.masks), header.masks);
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, encodeBmp(header, storedPattern(header)))) << image.errorText;
    expectPattern(image, c.width, std::abs(c.height), c.bitCount);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, BitfieldLayout,
    ::testing::Values(
        // Red 16..23, green 8..15, blue 0..7, alpha 24..31: red, green, blue, alpha in pixelsRgb.
        BitfieldCase{"argb32", 32, 3, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        BitfieldCase{"rgb565", 16, 3, 3, {0xF800, 0x07E0, 0x001F, 0}},
        BitfieldCase{"rgb555TopDown", 16, 5, -2, {0x7C00, 0x03E0, 0x001F, 0}},
        // Eight bits set, not contiguous: the limit is a count of bits.
        BitfieldCase{"eightScatteredBits", 32, 2, 2, {0x55550000, 0xAAAA, 0x0F0F0000, 0xF0F0}},
        BitfieldCase{"bgr24", 24, 3, 2, {0xFF, 0xFF00, 0xFF0000, 0}}),
    caseName<BitfieldCase>);

struct ShortDataCase {
    const char* name;
    int16_t bitCount;
    uint32_t compression;
    int32_t width;
    int32_t height;
    size_t missing;  // bytes taken off the end of the fully padded rows
    bool accepted;
};

void PrintTo(const ShortDataCase& c, std::ostream* out) {
    *out << c.name;
}

class ShortPixelData : public ::testing::TestWithParam<ShortDataCase> {};

// Only the last stored row may lack its pad; any further missing byte refuses the file.
TEST_P(ShortPixelData, ToleratesOnlyTheLastPad) {
    const ShortDataCase& c = GetParam();
    BmpHeader header;
    header.width = c.width;
    header.height = c.height;
    header.bitCount = c.bitCount;
    header.compression = c.compression;
    if (c.compression == 3) {
        header.masks[0] = 0xFF0000;
    }
    std::vector<uint8_t> stored = storedPattern(header);
    ASSERT_LE(c.missing, stored.size());
    stored.resize(stored.size() - c.missing);
    BmpImage image;
    if (c.accepted) {
        ASSERT_TRUE(decodeExact(image, encodeBmp(header, stored))) << image.errorText;
        expectPattern(image, c.width, std::abs(c.height), c.bitCount);
    } else {
        EXPECT_FALSE(decodeExact(image, encodeBmp(header, stored)));
        expectEmpty(image, "Pixel data is shorter than the image.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShortPixelData,
    ::testing::Values(ShortDataCase{"pad1LastPadMissing", 24, 0, 1, 3, 1, true},
                      ShortDataCase{"pad1OneMore", 24, 0, 1, 3, 2, false},
                      ShortDataCase{"pad2LastPadMissing", 24, 0, 2, 3, 2, true},
                      ShortDataCase{"pad2OneMore", 24, 0, 2, 3, 3, false},
                      ShortDataCase{"pad3LastPadMissing", 24, 0, 3, -3, 3, true},
                      ShortDataCase{"pad3OneMore", 24, 0, 3, -3, 4, false},
                      ShortDataCase{"pad0OneByte", 24, 0, 4, 3, 1, false},
                      ShortDataCase{"pad3PartOfLastPad", 8, 0, 5, 2, 2, true},
                      ShortDataCase{"noPadOneByte", 32, 0, 2, 2, 1, false},
                      ShortDataCase{"wholeRowMissing", 16, 0, 2, 3, 4, false},
                      ShortDataCase{"everythingMissing", 8, 0, 3, 1, 4, false},
                      ShortDataCase{"bitfieldLastPadMissing", 16, 3, 3, 2, 2, true},
                      ShortDataCase{"bitfieldOneMore", 16, 3, 3, 2, 3, false}),
    caseName<ShortDataCase>);

// At 9 bits per pixel the packed size (height * 9 * width / 8) exceeds the rows' own bytes;
// the file must hold that much too, or the copy into pixelsRgb would read past the data.
TEST(OddBitCount, NeedsThePackedSizeInFull) {
    BmpHeader header;
    header.width = 4;  // rowBytes 36 / 8 = 4, no pad; packed size 2 * 36 / 8 = 9
    header.height = -2;
    header.bitCount = 9;
    const std::vector<uint8_t> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    BmpImage image;
    EXPECT_FALSE(decodeExact(image, encodeBmp(header, {1, 2, 3, 4, 5, 6, 7, 8})));
    EXPECT_EQ(image.errorText, "Pixel data is shorter than the image.");
    ASSERT_TRUE(decodeExact(image, encodeBmp(header, nine))) << image.errorText;
    EXPECT_EQ(image.dataSize, 9);
    EXPECT_EQ(image.pixelsRgb, nine);
}

// A 1 by 1 picture at 24 bits with the plain 40-byte info header is 58 bytes, shorter than the
// 70 header bytes: the missing mask words read as 0 and the file loads.
TEST(ShortFile, CompleteOneByOnePictureLoads) {
    BmpHeader header;
    header.width = 1;
    header.height = 1;
    header.infoSize = 40;
    const std::vector<uint8_t> file = encodeBmp(header, {10, 20, 30, padByte});
    ASSERT_EQ(file.size(), 58u);
    for (const size_t size : {58, 57}) {  // with and without the final pad byte
        BmpImage image;
        ASSERT_TRUE(decodeExact(image, head(file, static_cast<int32_t>(size)))) << image.errorText;
        EXPECT_EQ(image.dataSize, 3);
        EXPECT_EQ(head(image.pixels, 3), (std::vector<uint8_t>{10, 20, 30}));
        EXPECT_EQ(image.pixelsRgb, (std::vector<uint8_t>{30, 20, 10}));
    }
}

// Without the 56-byte header the word at offset 66 is whatever follows the three masks: here
// the first pixel, whose bit count decides the bit-field check.
TEST(ShortHeader, AlphaMaskWordComesFromWhatFollowsTheMasks) {
    BmpHeader header;
    header.width = 1;
    header.height = 1;
    header.bitCount = 32;
    header.compression = 3;
    header.infoSize = 40;
    for (const uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
        for (int shift = 0; shift < 32; shift += 8) {
            header.colourTable.push_back(static_cast<uint8_t>(mask >> shift));
        }
    }
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, encodeBmp(header, {0x81, 0x42, 0x24, 0x18})))
        << image.errorText;  // 8 bits set
    EXPECT_EQ(image.pixelsRgb, (std::vector<uint8_t>{0x24, 0x42, 0x81, 0x18}));
    EXPECT_FALSE(decodeExact(image, encodeBmp(header, {0xFF, 0x01, 0x00, 0x00})));  // 9 bits set
    EXPECT_EQ(image.errorText, "Unsupported BI_BITFILEDS mode.");
}

}  // namespace
