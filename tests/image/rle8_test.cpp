// BI_RLE8 streams: the five codes, streams that overrun the picture or end early.
#include <gtest/gtest.h>

#include <string>

#include "bmp_test_util.h"
#include "polyorb/bmp_writer.h"

using polyorb::BmpHeader;
using polyorb::encodeBmp;

namespace {

struct Rle8Case {
    const char* name;
    int32_t width;
    int32_t height;  // negative: rows coded top row first
    std::vector<uint8_t> stream;
    std::vector<uint8_t> picture;  // packed, top row first
};

void PrintTo(const Rle8Case& c, std::ostream* out) {
    *out << c.name;
}

class Rle8 : public ::testing::TestWithParam<Rle8Case> {};

TEST_P(Rle8, DecodesWithinThePictureAndTheStream) {
    const Rle8Case& c = GetParam();
    BmpHeader header;
    header.width = c.width;
    header.height = c.height;
    header.bitCount = 8;
    header.compression = 1;
    header.colourTable = {0, 0, 0, 0, 255, 255, 255, 0};  // skipped through the data offset
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, encodeBmp(header, c.stream))) << image.errorText;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, std::abs(c.height));
    EXPECT_EQ(image.dataSize, static_cast<int32_t>(c.picture.size()));
    EXPECT_EQ(image.pixels, c.picture);
    EXPECT_EQ(image.pixelsRgb, c.picture);
}

// The codes: n v (run), 0 0 (end of line), 0 1 (end of picture), 0 2 dx dy (delta), 0 n ...
// (absolute run, padded to an even length).
const std::vector<uint8_t> everyCode = {
    0, 4,  11, 12, 13, 14,  // absolute run of 4: no pad
    1, 15,                  // run of 1
    0, 0,                   // end of line: the position does not move
    0, 2,  9,  9,           // delta: both offsets consumed, nothing written
    0, 3,  21, 22, 23, 16,  // absolute run of 3 and its pad byte (16 would be a run of 16)
    2, 24,                  // run of 2
    0, 0,                   // end of line
    2, 31,                  // the last row, coded only in part
    0, 1,                   // end of picture
    3, 99};                 // after the end: never decoded

INSTANTIATE_TEST_SUITE_P(
    Streams, Rle8,
    ::testing::Values(
        Rle8Case{"everyCodeTopDown",
                 5,
                 -3,
                 everyCode,
                 {11, 12, 13, 14, 15, 21, 22, 23, 24, 24, 31, 31, 0, 0, 0}},
        // A positive height codes the bottom row first; the decoded rows are flipped.
        Rle8Case{"everyCodeBottomUp",
                 5,
                 3,
                 everyCode,
                 {31, 31, 0, 0, 0, 21, 22, 23, 24, 24, 11, 12, 13, 14, 15}},
        Rle8Case{"runPastThePicture", 2, -2, {255, 7, 3, 8, 0, 1}, {7, 7, 7, 7}},
        Rle8Case{"absoluteRunPastThePicture", 3, -1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, {1, 2, 3}},
        // Without an end-of-picture code the stream ends with the file; the rest stays 0.
        Rle8Case{"noEndOfPicture", 3, -2, {2, 4}, {4, 4, 0, 0, 0, 0}},
        Rle8Case{"endsInsideAbsoluteRun", 4, -1, {0, 6, 1, 2}, {1, 2, 0, 0}},
        Rle8Case{"endsInsideAbsolutePad", 3, -1, {0, 3, 1, 2, 3}, {1, 2, 3}},
        Rle8Case{"endsInsideDelta", 3, -1, {1, 5, 0, 2, 3}, {5, 0, 0}},
        Rle8Case{"endsInsidePair", 3, -1, {2, 6, 3}, {6, 6, 0}},
        Rle8Case{"emptyStream", 2, -2, {}, {0, 0, 0, 0}},
        // End of line on a short row moves nothing: the next row's pixels follow at once.
        Rle8Case{"endOfLineOnShortRow", 2, -2, {1, 1, 0, 0, 1, 2, 0, 1}, {1, 2, 0, 0}},
        // Writes stop at the picture; a later end of picture is still honoured.
        Rle8Case{"fullPictureThenMore", 2, -1, {2, 1, 0, 3, 5, 6, 7, 0, 0, 1}, {1, 1}}),
    caseName<Rle8Case>);

// The bit count is not matched against the compression: 24-bit rows decoded from an RLE8
// stream are swapped like any 24-bit picture.
TEST(Rle8, AtTwentyFourBitsSwapsChannels) {
    BmpHeader header;
    header.width = 1;
    header.height = 2;
    header.bitCount = 24;
    header.compression = 1;
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, encodeBmp(header, {0, 6, 1, 2, 3, 4, 5, 6, 0, 1})))
        << image.errorText;
    EXPECT_EQ(image.dataSize, 6);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(image.pixelsRgb, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
}

// The stream is never refused for its content, only the header's checks apply.
TEST(Rle8, OffsetBeyondTheStreamIsStillRefused) {
    BmpHeader header;
    header.width = 2;
    header.height = 2;
    header.bitCount = 8;
    header.compression = 1;
    std::vector<uint8_t> file = encodeBmp(header, {4, 1});
    put32(file, 10, static_cast<uint32_t>(file.size() + 1));
    BmpImage image;
    EXPECT_FALSE(decodeExact(image, file));
    EXPECT_EQ(image.errorText, "Data offset is beyond the end of the file.");
}

}  // namespace
