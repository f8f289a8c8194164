// Refusals: each with its text, and the checks in their order when a file fails several.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bmp_test_util.h"

namespace {

const char* const magic = "Magic ID is invalid.";
const char* const format = "Unsupported format.";
const char* const compression = "Unsupported compression mode.";
const char* const bitfields = "Unsupported BI_BITFILEDS mode.";
const char* const dimensions = "Invalid image dimensions.";
const char* const tooLarge = "Image is too large.";
const char* const offset = "Data offset is beyond the end of the file.";
const char* const shortData = "Pixel data is shorter than the image.";

// Header offsets of the fields the cases change.
constexpr size_t dataOffsetAt = 10;
constexpr size_t widthAt = 18;
constexpr size_t heightAt = 22;
constexpr size_t bitCountAt = 28;
constexpr size_t compressionAt = 30;
constexpr size_t masksAt = 54;

// A valid 2 by 2 file at 24 bits with the 56-byte header: 70 header bytes, 16 pixel bytes.
std::vector<uint8_t> validFile() {
    return patternFile(24, 2, 2);
}

struct RefusalCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* errorText;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ReportsTheFirstFailedCheckAndLeavesTheImageEmpty) {
    std::vector<uint8_t> file = validFile();
    GetParam().change(file);
    BmpImage image;
    EXPECT_FALSE(decodeExact(image, file));
    expectEmpty(image, GetParam().errorText);
}

auto truncate(size_t size) {
    return [size](std::vector<uint8_t>& f) { f.resize(size); };
}

RefusalCase field16(const char* name, size_t at, uint16_t value, const char* text) {
    return {name, [at, value](std::vector<uint8_t>& f) { put16(f, at, value); }, text};
}

RefusalCase field32(const char* name, size_t at, uint32_t value, const char* text) {
    return {name, [at, value](std::vector<uint8_t>& f) { put32(f, at, value); }, text};
}

// A bit-field file with the given mask words.
auto bitfieldMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return [=](std::vector<uint8_t>& f) {
        put32(f, compressionAt, 3);
        put32(f, masksAt, red);
        put32(f, masksAt + 4, green);
        put32(f, masksAt + 8, blue);
        put32(f, masksAt + 12, alpha);
    };
}

// A header claiming a picture of width by height pixels at bitCount bits.
auto claimedSize(uint32_t width, uint32_t height, uint16_t bitCount) {
    return [=](std::vector<uint8_t>& f) {
        put32(f, widthAt, width);
        put32(f, heightAt, height);
        put16(f, bitCountAt, bitCount);
    };
}

INSTANTIATE_TEST_SUITE_P(Magic, Refusal,
                         ::testing::Values(RefusalCase{"emptyFile", truncate(0), magic},
                                           RefusalCase{"onlyB", truncate(1), magic},
                                           field16("secondByteWrong", 0, 0x4E42, magic),
                                           field16("firstByteWrong", 0, 0x4D43, magic),
                                           field16("bytesSwapped", 0, 0x424D, magic),
                                           RefusalCase{"magicBeforeDepthAndCompression",
                                                       [](std::vector<uint8_t>& f) {
                                                           f[1] = 'A';
                                                           put16(f, bitCountAt, 4);
                                                           put32(f, compressionAt, 7);
                                                       },
                                                       magic}),
                         caseName<RefusalCase>);

INSTANTIATE_TEST_SUITE_P(
    Depth, Refusal,
    ::testing::Values(
        // Header bytes past the end read as 0: just "BM" is a file of 0 bits per pixel.
        RefusalCase{"onlyMagic", truncate(2), format},
        RefusalCase{"endsBeforeBitCount", truncate(28), format},
        field16("oneBit", bitCountAt, 1, format), field16("sevenBits", bitCountAt, 7, format),
        field16("negativeAsSigned", bitCountAt, 0x8018, format),
        // BI_RLE4 at 4 bits fails on its depth before its compression is looked at.
        RefusalCase{"rle4AtFourBits",
                    [](std::vector<uint8_t>& f) {
                        put16(f, bitCountAt, 4);
                        put32(f, compressionAt, 2);
                    },
                    format},
        RefusalCase{"depthBeforeMasks",
                    [](std::vector<uint8_t>& f) {
                        bitfieldMasks(0x1FF, 0, 0, 0)(f);
                        put16(f, bitCountAt, 4);
                    },
                    format}),
    caseName<RefusalCase>);

INSTANTIATE_TEST_SUITE_P(
    Compression, Refusal,
    ::testing::Values(field32("rle4AtEightBits", compressionAt, 2, compression),
                      field32("jpeg", compressionAt, 4, compression),
                      field32("png", compressionAt, 5, compression),
                      field32("alphaBitfields", compressionAt, 6, compression),
                      // All four bytes count: a set high byte is not compression 0 or 1.
                      field32("highByteSet", compressionAt, 0x01000000, compression),
                      field32("secondByteSet", compressionAt, 0x0101, compression),
                      // Present low byte 2, the rest of the header missing.
                      RefusalCase{"endsInsideCompression",
                                  [](std::vector<uint8_t>& f) {
                                      put32(f, compressionAt, 2);
                                      f.resize(compressionAt + 1);
                                  },
                                  compression},
                      // Masks are looked at only for compression 3.
                      RefusalCase{"masksIgnoredOutsideBitfields",
                                  [](std::vector<uint8_t>& f) {
                                      bitfieldMasks(0xFFFFFFFF, 0, 0, 0)(f);
                                      put32(f, compressionAt, 2);
                                  },
                                  compression}),
    caseName<RefusalCase>);

INSTANTIATE_TEST_SUITE_P(
    Bitfields, Refusal,
    ::testing::Values(RefusalCase{"redNineBits", bitfieldMasks(0x1FF, 0, 0, 0), bitfields},
                      RefusalCase{"greenNineBits", bitfieldMasks(0, 0x1FF00, 0, 0), bitfields},
                      RefusalCase{"blueNineBitsScattered", bitfieldMasks(0, 0, 0x80C0E013, 0x1F),
                                  bitfields},
                      RefusalCase{"alphaNineBits", bitfieldMasks(0, 0, 0, 0xFF800000), bitfields},
                      RefusalCase{"sixteenBits", bitfieldMasks(0x00FFFF00, 0, 0, 0), bitfields},
                      RefusalCase{"masksBeforeDimensions",
                                  [](std::vector<uint8_t>& f) {
                                      bitfieldMasks(0, 0xFFFFFFFF, 0, 0)(f);
                                      put32(f, widthAt, 0);
                                  },
                                  bitfields}),
    caseName<RefusalCase>);

INSTANTIATE_TEST_SUITE_P(
    Dimensions, Refusal,
    ::testing::Values(field32("zeroWidth", widthAt, 0, dimensions),
                      field32("negativeWidth", widthAt, 0xFFFFFFFF, dimensions),
                      field32("mostNegativeWidth", widthAt, 0x80000000, dimensions),
                      field32("zeroHeight", heightAt, 0, dimensions),
                      RefusalCase{"compressionBeforeDimensions",
                                  [](std::vector<uint8_t>& f) {
                                      put32(f, widthAt, 0);
                                      put32(f, compressionAt, 9);
                                  },
                                  compression},
                      // 2^28 pixels of 8 bits are 2^31 bits: one too many.
                      RefusalCase{"productJustTooLarge", claimedSize(1u << 28, 1, 8), tooLarge},
                      // One pixel fewer fits, and fails only for want of pixel data.
                      RefusalCase{"productJustFits", claimedSize((1u << 28) - 1, 1, 8), shortData},
                      // 65536 * 65536 * 8 wraps to 0 in 32 bits.
                      RefusalCase{"productWrapsToZero", claimedSize(65536, 65536, 8), tooLarge},
                      // The magnitude of the most negative height does not fit 32 bits.
                      field32("mostNegativeHeight", heightAt, 0x80000000, tooLarge),
                      RefusalCase{"rowBitsOverflow", claimedSize(70000, 1, 32767), tooLarge},
                      RefusalCase{"sizeBeforeOffset",
                                  [](std::vector<uint8_t>& f) {
                                      put32(f, widthAt, 1u << 30);
                                      put32(f, dataOffsetAt, 0xFFFFFFFF);
                                  },
                                  tooLarge}),
    caseName<RefusalCase>);

INSTANTIATE_TEST_SUITE_P(
    Offsets, Refusal,
    ::testing::Values(
        field32("oneBeyondTheEnd", dataOffsetAt, 87, offset),
        field32("largestOffset", dataOffsetAt, 0xFFFFFFFF, offset),
        field32("negativeAsSigned", dataOffsetAt, 0x80000000, offset),
        // The header is complete up to the bit count; its data offset of 70 lies beyond 30 bytes.
        RefusalCase{"fileEndsInsideHeader", truncate(30), offset},
        // An offset at the very end is inside the file but leaves no pixel bytes.
        field32("atTheEnd", dataOffsetAt, 86, shortData),
        RefusalCase{"rowMissing", truncate(78), shortData}),
    caseName<RefusalCase>);

// A file whose header ends before its masks has mask words of 0, which pass.
TEST(ShortHeader, MissingMaskWordsReadAsZero) {
    std::vector<uint8_t> file = validFile();
    bitfieldMasks(0xFF, 0xFF00, 0xFF0000, 0xFFFFFFFF)(file);
    BmpImage image;
    EXPECT_FALSE(decodeExact(image, file));
    EXPECT_EQ(image.errorText, bitfields);
    file.resize(66);  // the alpha word is gone: the next check refuses
    EXPECT_FALSE(decodeExact(image, file));
    EXPECT_EQ(image.errorText, offset);
}

TEST(BmpImage, NullDataIsAnEmptyFile) {
    BmpImage image;
    EXPECT_FALSE(image.decode(nullptr, 0));
    EXPECT_EQ(image.errorText, magic);
}

// Every decode starts afresh: a failure after a success leaves nothing of the first picture.
TEST(BmpImage, SecondDecodeReplacesTheFirst) {
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, validFile()));
    std::vector<uint8_t> bad = validFile();
    put32(bad, widthAt, 0);
    EXPECT_FALSE(decodeExact(image, bad));
    expectEmpty(image, dimensions);
    ASSERT_TRUE(decodeExact(image, validFile()));
    EXPECT_EQ(image.errorText, "No error.");
    EXPECT_EQ(image.dataSize, 12);
}

}  // namespace
