// 8-bit files as an ordinary tool writes them: ImageMagick draws each picture at run time with a
// colour table of its own choosing; through that table the reader's index bytes must give the
// colours ImageMagick itself decodes from the same file, and for run-length files of many widths
// the colours Pillow decodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bmp_test_util.h"
#include "scratch_directory.h"

#ifndef IMAGEMAGICK_CONVERT
#error "IMAGEMAGICK_CONVERT must name ImageMagick's convert, or be empty"
#endif

namespace {

// drawn.bmp through the reader, which must take it as an 8-bit picture; compression gets the
// header's compression field.
void readDrawnEightBit(BmpImage& image, uint8_t& compression) {
    ASSERT_TRUE(image.read("drawn.bmp")) << image.errorText;
    ASSERT_EQ(image.bitCount, 8) << "ImageMagick wrote no 8-bit file";
    std::ifstream drawn("drawn.bmp", std::ios::binary);
    const std::vector<uint8_t> file(std::istreambuf_iterator<char>(drawn), {});
    ASSERT_GE(file.size(), 34u);
    compression = file[30];
}

struct DrawnCase {
    const char* name;
    const char* drawing;  // convert's arguments before the output file
    uint32_t compression;
};

void PrintTo(const DrawnCase& c, std::ostream* out) {
    *out << c.name;
}

class ImageMagickPalette : public InScratchDirectory,
                           public ::testing::WithParamInterface<DrawnCase> {};

TEST_P(ImageMagickPalette, IndicesThroughTheTableGiveThePicturesColours) {
    const DrawnCase& c = GetParam();
    ASSERT_STRNE(IMAGEMAGICK_CONVERT, "")
        << "ImageMagick's convert not found: tools/install-deps.sh test installs it";
    const std::string convert = std::string("'") + IMAGEMAGICK_CONVERT + "' ";
    const std::string draw = convert + c.drawing + " -type Palette BMP3:drawn.bmp";
    ASSERT_EQ(std::system(draw.c_str()), 0) << draw;
    // ImageMagick's own decode: red, green, blue bytes, top row first.
    const std::string decode = convert + "drawn.bmp -depth 8 rgb:drawn.rgb";
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    std::ifstream raw("drawn.rgb", std::ios::binary);
    const std::vector<uint8_t> expected(std::istreambuf_iterator<char>(raw), {});

    BmpImage image;
    uint8_t compression = 0;
    ASSERT_NO_FATAL_FAILURE(readDrawnEightBit(image, compression));
    EXPECT_EQ(compression, c.compression);
    EXPECT_FALSE(image.colourTable.empty());
    EXPECT_FALSE(polyorb::indicesAreGreyLevels(image));
    EXPECT_EQ(polyorb::expandColourTable(image), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, ImageMagickPalette,
    ::testing::Values(
        // More than 16 colours, or ImageMagick writes 4 bits a pixel; 61 index bytes a row: every
        // row padded.
        DrawnCase{"gradient61x37", "-size 61x37 gradient:red-blue -colors 64 -compress None", 0},
        DrawnCase{"plasma40x24", "-seed 7 -size 40x24 plasma:fractal -colors 200 -compress None",
                  0},
        // ImageMagick's own choice for palette files: run-length coded, every row padded to 4
        // pixels and ended by end of line. The pad pixels of a width that is not a multiple of 4
        // go in runs past the row's end.
        DrawnCase{"rle8", "-size 52x30 gradient:yellow-navy -colors 32", 1},
        DrawnCase{"rle8Padded", "-size 50x30 gradient:yellow-navy -colors 32", 1}),
    caseName<DrawnCase>);

class ImageMagickRle8 : public InScratchDirectory, public ::testing::WithParamInterface<int> {};

// Widths on both sides of multiples of 4, so that rows take every number of pad pixels, coded on
// their own or in one run with the row's last pixels.
TEST_P(ImageMagickRle8, ColoursAreThoseOfPillowsDecode) {
    ASSERT_STRNE(IMAGEMAGICK_CONVERT, "")
        << "ImageMagick's convert not found: tools/install-deps.sh test installs it";
    const std::string draw = std::string("'") + IMAGEMAGICK_CONVERT + "' -seed 7 -size " +
                             std::to_string(GetParam()) +
                             "x40 plasma:fractal -colors 64 -type Palette -compress RLE "
                             "BMP3:drawn.bmp";
    ASSERT_EQ(std::system(draw.c_str()), 0) << draw;
    BmpImage image;
    uint8_t compression = 0;
    ASSERT_NO_FATAL_FAILURE(readDrawnEightBit(image, compression));
    ASSERT_EQ(compression, 1u) << "ImageMagick wrote no run-length file";
    EXPECT_EQ(image.width, GetParam());
    EXPECT_TRUE(pillowReadsColours("drawn.bmp", polyorb::expandColourTable(image), image.width,
                                   image.height));
}

INSTANTIATE_TEST_SUITE_P(Widths, ImageMagickRle8,
                         ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 49, 50, 51, 52, 53),
                         [](const ::testing::TestParamInfo<int>& width) {
                             return "width" + std::to_string(width.param);
                         });

}  // namespace
