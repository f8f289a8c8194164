// BI_RLE8 streams: the five codes, streams that overrun a row or the picture or end early.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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
    1, 15,                  // run of 1: the first row is full
    0, 0,                   // end of line at the row's end: on to the second row, not the third
    0, 3,  21, 22, 23, 16,  // absolute run of 3 and its pad byte (16 would be a run of 16)
    0, 0,                   // end of line mid-row: the rest of the row stays 0
    0, 2,  1,  0,           // delta: one pixel to the right
    2, 31,                  // run of 2
    0, 1,                   // end of picture
    3, 99};                 // after the end: never decoded

INSTANTIATE_TEST_SUITE_P(
    Streams, Rle8,
    ::testing::Values(
        Rle8Case{"everyCodeTopDown",
                 5,
                 -3,
                 everyCode,
                 {11, 12, 13, 14, 15, 21, 22, 23, 0, 0, 0, 31, 31, 0, 0}},
        // A positive height codes the bottom row first; the decoded rows are flipped.
        Rle8Case{"everyCodeBottomUp",
                 5,
                 3,
                 everyCode,
                 {0, 31, 31, 0, 0, 21, 22, 23, 0, 0, 11, 12, 13, 14, 15}},
        // Both runs are cut at their row's end, the second one at the picture's end too.
        Rle8Case{"runPastThePicture", 2, -2, {255, 7, 0, 0, 3, 8, 0, 1}, {7, 7, 8, 8}},
        Rle8Case{"absoluteRunPastThePicture", 3, -1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, {1, 2, 3}},
        // Without an end-of-picture code the stream ends with the file; the rest stays 0.
        Rle8Case{"noEndOfPicture", 3, -2, {2, 4}, {4, 4, 0, 0, 0, 0}},
        Rle8Case{"endsInsideAbsoluteRun", 4, -1, {0, 6, 1, 2}, {1, 2, 0, 0}},
        Rle8Case{"endsInsideAbsolutePad", 3, -1, {0, 3, 1, 2, 3}, {1, 2, 3}},
        Rle8Case{"endsInsideDelta", 3, -1, {1, 5, 0, 2, 3}, {5, 0, 0}},
        Rle8Case{"endsInsidePair", 3, -1, {2, 6, 3}, {6, 6, 0}},
        Rle8Case{"emptyStream", 2, -2, {}, {0, 0, 0, 0}},
        // End of line on a short row: its last pixel stays 0, the next code starts the next row.
        Rle8Case{"endOfLineOnShortRow", 2, -2, {1, 1, 0, 0, 1, 2, 0, 1}, {1, 0, 2, 0}},
        // Writes stop at the picture; a later end of picture is still honoured.
        Rle8Case{"fullPictureThenMore", 2, -1, {2, 1, 0, 3, 5, 6, 7, 0, 0, 1}, {1, 1}}),
    caseName<Rle8Case>);

// End of line goes to the start of the next stored row; delta moves right and on by whole stored
// rows (up the picture when rows are stored from the bottom); a run is cut at its row's end and
// the codes after it on a full row write nothing until the position moves to another row.
INSTANTIATE_TEST_SUITE_P(
    Moves, Rle8,
    ::testing::Values(
        Rle8Case{"endOfLineMidRow",
                 4,
                 -3,
                 {2, 5, 0, 0, 1, 6, 0, 0, 4, 7, 0, 1},
                 {5, 5, 0, 0, 6, 0, 0, 0, 7, 7, 7, 7}},
        Rle8Case{"endOfLineMidRowBottomUp",
                 4,
                 3,
                 {2, 5, 0, 0, 1, 6, 0, 0, 4, 7, 0, 1},
                 {7, 7, 7, 7, 6, 0, 0, 0, 5, 5, 0, 0}},
        // At the start of a row it leaves the whole row at 0.
        Rle8Case{"endOfLineOnEmptyRow", 2, -3, {0, 0, 2, 3, 0, 1}, {0, 0, 3, 3, 0, 0}},
        // On the last row it ends the picture: nothing after it is written anywhere.
        Rle8Case{"endOfLineOnLastRow", 2, -1, {1, 3, 0, 0, 2, 4, 0, 1}, {3, 0}},
        Rle8Case{
            "delta", 4, -3, {1, 5, 0, 2, 2, 1, 1, 6, 0, 1}, {5, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0}},
        Rle8Case{"deltaBottomUp",
                 4,
                 3,
                 {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
                 {0, 0, 0, 0, 0, 0, 0, 6, 5, 0, 0, 0}},
        Rle8Case{"deltaRowsOnly", 3, -3, {0, 2, 0, 2, 2, 8, 0, 1}, {0, 0, 0, 0, 0, 0, 8, 8, 0}},
        // Moving right stops at the row's end, so the run of 6 is dropped, not carried over.
        Rle8Case{"deltaPastRowEnd",
                 3,
                 -2,
                 {1, 5, 0, 2, 9, 0, 1, 6, 0, 0, 1, 7, 0, 1},
                 {5, 0, 0, 7, 0, 0}},
        Rle8Case{"deltaPastThePicture", 2, -2, {1, 5, 0, 2, 0, 5, 1, 6, 0, 1}, {5, 0, 0, 0}},
        Rle8Case{"deltaPastThePictureBottomUp", 2, 2, {1, 5, 0, 2, 1, 2, 2, 6, 0, 1}, {0, 0, 5, 0}},
        Rle8Case{"runPastRowEnd", 3, -2, {5, 7, 1, 9, 0, 0, 2, 4, 0, 1}, {7, 7, 7, 4, 4, 0}},
        Rle8Case{"runPastRowEndBottomUp", 3, 2, {5, 7, 1, 9, 0, 0, 2, 4, 0, 1}, {4, 4, 0, 7, 7, 7}},
        // Its pad byte (9) is still skipped.
        Rle8Case{"absoluteRunPastRowEnd",
                 3,
                 -2,
                 {0, 5, 1, 2, 3, 4, 5, 9, 0, 0, 1, 6, 0, 1},
                 {1, 2, 3, 6, 0, 0}},
        // A width of 1, as ImageMagick codes it: each row a run of 4 and an end of line.
        Rle8Case{
            "paddedRowsOfOnePixel", 1, 3, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0, 1}, {3, 2, 1}}),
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
    ASSERT_TRUE(
        decodeExact(image, encodeBmp(header, {0, 3, 1, 2, 3, 0, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1})))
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

namespace {

// A stream of several hundred kilobytes, read in pieces: absolute runs of every length from 3 to
// 255 (odd ones with their pad byte), encoded runs, deltas, ends of line at and before a row's
// end, runs cut at a row's end and rows skipped, so that codes of every kind and length fall
// across the edges between pieces. Read from disk and from memory.
TEST(Rle8LongStream, DecodesTheSamePictureFromDiskAndFromMemory) {
    constexpr size_t width = 997;
    constexpr size_t rows = 600;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> coded(width * rows);  // the stored rows as the stream draws them
    size_t length = 3;
    for (size_t row = 0; row < rows; ++row) {
        if (row % 7 == 6) {
            stream.insert(stream.end(), {0, 2, 0, 1});  // to the next row: this one stays 0
            continue;
        }
        // Every fifth row ends early; the others end with runs cut at the row's end.
        const size_t stop = row % 5 == 2 ? width / 2 : width;
        size_t column = 0;
        while (column < stop) {
            stream.insert(stream.end(), {0, static_cast<uint8_t>(length)});
            for (size_t i = 0; i < length; ++i) {
                const auto value = static_cast<uint8_t>((row * 7 + column + i) % 251);
                stream.push_back(value);
                if (column + i < width) {
                    coded[row * width + column + i] = value;
                }
            }
            if (length % 2 == 1) {
                stream.push_back(0xEE);  // pad
            }
            column = std::min(column + length, width);
            const size_t run = length % 200 + 1;
            stream.insert(stream.end(), {static_cast<uint8_t>(run), static_cast<uint8_t>(length)});
            std::fill_n(coded.begin() + row * width + column, std::min(run, width - column),
                        static_cast<uint8_t>(length));
            column = std::min(column + run, width);
            stream.insert(stream.end(), {0, 2, 5, 0});  // 5 pixels left at 0
            column = std::min(column + 5, width);
            length = length == 255 ? 3 : length + 1;
        }
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    ASSERT_GT(stream.size(), 300000u);

    BmpHeader header;
    header.width = static_cast<int32_t>(width);
    header.height = static_cast<int32_t>(rows);
    header.bitCount = 8;
    header.compression = 1;
    const std::vector<uint8_t> file = encodeBmp(header, stream);
    // Stored bottom row first: the picture is the coded rows in reverse order.
    std::vector<uint8_t> picture(coded.size());
    for (size_t row = 0; row < rows; ++row) {
        std::copy_n(coded.begin() + row * width, width, picture.begin() + (rows - 1 - row) * width);
    }

    BmpImage fromMemory;
    ASSERT_TRUE(decodeExact(fromMemory, file)) << fromMemory.errorText;
    EXPECT_EQ(fromMemory.pixels, picture);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("rle8_long_" + std::to_string(::getpid()) + ".bmp"))
                                 .string();
    ASSERT_TRUE(polyorb::writeFile(path, file));
    BmpImage fromDisk;
    EXPECT_TRUE(fromDisk.read(path)) << fromDisk.errorText;
    std::filesystem::remove(path);
    EXPECT_EQ(fromDisk.pixels, picture);
    EXPECT_EQ(fromDisk.pixelsRgb, picture);
}

}  // namespace

namespace {

struct OtherDepthCase {
    const char* name;
    int16_t bitCount;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> picture;  // top row first
};

void PrintTo(const OtherDepthCase& c, std::ostream* out) {
    *out << c.name;
}

class Rle8OtherDepth : public ::testing::TestWithParam<OtherDepthCase> {};

// The compression does not fix the depth. At 24 bits the rows are 3 bytes a pixel, bottom row
// first, and a row ends after 3 * width bytes; at 12 bits the packed size (height * 12 * width /
// 8) is not a whole number of rows of width * 12 / 8 bytes, so the stream fills it in order as
// one row and rows of width * (12 / 8) bytes flip.
TEST_P(Rle8OtherDepth, FlipsRowsOfTheDepthsBytes) {
    const OtherDepthCase& c = GetParam();
    BmpHeader header;
    header.width = c.width;
    header.height = c.height;
    header.bitCount = c.bitCount;
    header.compression = 1;
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, encodeBmp(header, c.stream))) << image.errorText;
    EXPECT_EQ(image.pixels, c.picture);
}

// Runs of one byte each: a to c, end of line, d to f; the same without the end of line.
const std::vector<uint8_t> twoRows = {1, 'a', 1, 'b', 1, 'c', 0, 0, 1, 'd', 1, 'e', 1, 'f', 0, 1};
const std::vector<uint8_t> oneRow = {1, 'a', 1, 'b', 1, 'c', 1, 'd', 1, 'e', 1, 'f', 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Depths, Rle8OtherDepth,
    ::testing::Values(
        OtherDepthCase{"bgr24", 24, 1, 2, twoRows, {'d', 'e', 'f', 'a', 'b', 'c'}},
        OtherDepthCase{"bgr24TopDown", 24, 1, -2, twoRows, {'a', 'b', 'c', 'd', 'e', 'f'}},
        // Without the end of line the run of d is cut at the first row's end, and so are e, f.
        OtherDepthCase{"bgr24OneRowCoded", 24, 1, -2, oneRow, {'a', 'b', 'c', 0, 0, 0}},
        OtherDepthCase{"twelveBits", 12, 1, 3, oneRow, {'c', 'b', 'a', 'd'}},
        OtherDepthCase{"twelveBitsWide",
                       12,
                       3,
                       3,
                       oneRow,
                       {0, 0, 0, 'd', 'e', 'f', 'a', 'b', 'c', 0, 0, 0, 0}}),
    caseName<OtherDepthCase>);

}  // namespace
