// Pictures in the forms older painters and printers write, taken as --from pictures: BMPs of 1, 2
// and 4 bits through their colour table and of 16 bits through their bit fields, each decoded as
// Pillow decodes it; CMYK JPEGs, plain and Adobe's inverted ones, in their true colours. And a
// picture that comes through a pipe, read as the same file would be, limits included.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "atlas_test_support.h"
#include "load_picture.h"
#include "polyorb/bmp_writer.h"
#include "run_length_bomb.h"

using namespace atlastest;

namespace {

constexpr int pictureWidth = 67;  // odd: rows end inside a byte and need pad bytes
constexpr int pictureHeight = 33;

struct DepthCase {
    const char* name;
    int bits;
    uint32_t compression;
    std::vector<uint32_t> masks;  // red, green, blue of a BI_BITFIELDS file
    bool topDown;
    int tolerance;  // Pillow widens 5 and 6 bits by repeating them, the decoder rounds
    // Pillow reads no 2-bit file and no 4-4-4 bit fields: then the pattern's own colours count.
    bool pillowReads = true;
};

void PrintTo(const DepthCase& c, std::ostream* out) {
    *out << c.name;
}

// Rows of the picture as stored: bottom row first unless top-down, each padded to 4 bytes. At 16
// bits each pixel a little-endian word of varied bits, below 8 bits an index packed from the
// high bits down.
std::vector<uint8_t> storedRows(const DepthCase& c) {
    const size_t stride = (static_cast<size_t>(pictureWidth) * c.bits + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * pictureHeight, 0);
    for (int y = 0; y < pictureHeight; ++y) {
        const size_t row = static_cast<size_t>(c.topDown ? y : pictureHeight - 1 - y) * stride;
        for (int x = 0; x < pictureWidth; ++x) {
            if (c.bits == 16) {
                const uint32_t word = static_cast<uint32_t>(x * 977 + y * 131) & 0xffffu;
                rows[row + 2 * x] = static_cast<uint8_t>(word);
                rows[row + 2 * x + 1] = static_cast<uint8_t>(word >> 8);
                continue;
            }
            const unsigned index = static_cast<unsigned>(x + 3 * y) % (1u << c.bits);
            const int bit = x * c.bits;
            rows[row + bit / 8] |= static_cast<uint8_t>(index << (8 - c.bits - bit % 8));
        }
    }
    return rows;
}

// Distinct colours, none grey, so that a wrong index or channel order shows.
polyorb::Rgb tableColour(unsigned index) {
    return {static_cast<uint8_t>(index * 53 % 256), static_cast<uint8_t>(200 - index * 11),
            static_cast<uint8_t>(20 + index * 13)};
}

// What the pattern means, for the files Pillow does not read: each index's table colour, or
// 4-bit fields widened to 8 bits (v * 17, exact).
Picture patternPicture(const DepthCase& c) {
    Picture picture{pictureWidth, pictureHeight, {}};
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            const uint32_t word = static_cast<uint32_t>(x * 977 + y * 131) & 0xffffu;
            const polyorb::Rgb colour =
                c.bits == 16 ? polyorb::Rgb{static_cast<uint8_t>((word >> 8 & 15) * 17),
                                            static_cast<uint8_t>((word >> 4 & 15) * 17),
                                            static_cast<uint8_t>((word & 15) * 17)}
                             : tableColour(static_cast<unsigned>(x + 3 * y) % (1u << c.bits));
            picture.rgb.insert(picture.rgb.end(), {colour.r, colour.g, colour.b});
        }
    }
    return picture;
}

// A 56-byte info header grown to the 108 bytes of Windows' version 4, zeros after the masks: the
// form GIMP and ImageMagick write bit fields in, and one Pillow reads.
std::vector<uint8_t> asVersion4(std::vector<uint8_t> file) {
    const auto put32 = [&file](size_t offset, uint32_t value) {
        for (size_t k = 0; k < 4; ++k) {
            file[offset + k] = static_cast<uint8_t>(value >> (8 * k));
        }
    };
    file.insert(file.begin() + 14 + 56, 108 - 56, 0);
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, static_cast<uint32_t>(file[10] | file[11] << 8) + 108 - 56);
    put32(14, 108);
    return file;
}

std::string writeDepthCase(const DepthCase& c) {
    polyorb::BmpHeader header;
    header.width = pictureWidth;
    header.height = c.topDown ? -pictureHeight : pictureHeight;
    header.bitCount = static_cast<int16_t>(c.bits);
    header.compression = c.compression;
    for (size_t i = 0; i < c.masks.size(); ++i) {
        header.masks[i] = c.masks[i];
    }
    if (c.bits < 8) {
        // Distinct colours, none grey, so that a wrong index or channel order shows.
        for (unsigned i = 0; i < (1u << c.bits); ++i) {
            header.colourTable.insert(
                header.colourTable.end(),
                {static_cast<uint8_t>(20 + i * 13), static_cast<uint8_t>(200 - i * 11),
                 static_cast<uint8_t>(i * 53 % 256), 0});
        }
    }
    const std::string path = scratchPath(std::string("depth_") + c.name + ".bmp");
    const std::vector<uint8_t> file = polyorb::encodeBmp(header, storedRows(c));
    EXPECT_TRUE(polyorb::writeFile(path, c.masks.empty() ? file : asVersion4(file)));
    return path;
}

// The decoded picture of Pillow's size, no channel further from Pillow's than tolerance.
void expectLikePillow(const polyorb::LoadedPicture& picture, const Picture& pillow, int tolerance) {
    ASSERT_EQ(picture.width, pillow.width);
    ASSERT_EQ(picture.height, pillow.height);
    ASSERT_EQ(picture.rgb.size(), pillow.rgb.size());
    int worst = 0;
    for (size_t i = 0; i < pillow.rgb.size(); ++i) {
        worst = std::max(worst, std::abs(picture.rgb[i] - pillow.rgb[i]));
    }
    EXPECT_LE(worst, tolerance);
}

// Two of the suite's files, which must load to the same picture.
void expectSamePicture(const char* file, const char* reference) {
    polyorb::LoadedPicture loaded;
    polyorb::LoadedPicture plain;
    std::string error;
    ASSERT_TRUE(polyorb::loadPicture(std::string(BMPSUITE_DIR "/g/") + file, loaded, error))
        << error;
    ASSERT_TRUE(polyorb::loadPicture(std::string(BMPSUITE_DIR "/g/") + reference, plain, error))
        << error;
    EXPECT_EQ(loaded.width, plain.width);
    EXPECT_EQ(loaded.height, plain.height);
    EXPECT_TRUE(loaded.rgb == plain.rgb);
}

class BmpDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(BmpDepth, DecodesAsPillowDoesAndMakesAnAtlas) {
    const DepthCase& c = GetParam();
    const std::string path = writeDepthCase(c);
    polyorb::LoadedPicture picture;
    std::string error;
    ASSERT_TRUE(polyorb::loadPicture(path, picture, error)) << error;
    const Picture pillow = c.pillowReads ? decodeWithPillow(path) : patternPicture(c);
    ASSERT_EQ(pillow.width, pictureWidth) << "Pillow cannot read the test's file";
    ASSERT_NO_FATAL_FAILURE(expectLikePillow(picture, pillow, c.tolerance));

    const std::string out = scratchPath(std::string("depth_") + c.name + "_atlas.bmp");
    const RunResult run = runMakeAtlas({"--from", path, "--size", "64x32", out});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(decodeWithStb(out).width, 64);
    std::remove(out.c_str());
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Depths, BmpDepth,
    testing::Values(DepthCase{"oneBit", 1, 0, {}, false, 0},
                    DepthCase{"twoBits", 2, 0, {}, false, 0, false},
                    DepthCase{"fourBits", 4, 0, {}, false, 0},
                    DepthCase{"fourBitsTopDown", 4, 0, {}, true, 0},
                    DepthCase{"sixteenBits555", 16, 0, {}, false, 1},
                    DepthCase{"sixteenBits565", 16, 3, {0xf800, 0x07e0, 0x001f}, false, 1},
                    DepthCase{"sixteenBits444", 16, 3, {0x0f00, 0x00f0, 0x000f}, true, 0, false}),
    [](const testing::TestParamInfo<DepthCase>& param) { return std::string(param.param.name); });

// The BMP Suite's good files, each a picture a --from may be: decoded as Pillow decodes them,
// at every depth (16-bit channels within a level: Pillow widens them by repeating bits).
class BmpSuiteGood : public testing::TestWithParam<const char*> {};

TEST_P(BmpSuiteGood, DecodesAsPillowDoes) {
    const std::string path = std::string(BMPSUITE_DIR "/g/") + GetParam();
    polyorb::LoadedPicture picture;
    std::string error;
    ASSERT_TRUE(polyorb::loadPicture(path, picture, error)) << error;
    const Picture pillow = decodeWithPillow(path);
    ASSERT_GT(pillow.width, 0);
    expectLikePillow(picture, pillow, std::string(GetParam()).rfind("rgb16", 0) == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuiteGood,
                         testing::Values("pal1.bmp", "pal1bg.bmp", "pal1wb.bmp", "pal4.bmp",
                                         "pal4gs.bmp", "pal8.bmp", "pal8-0.bmp", "pal8gs.bmp",
                                         "pal8rle.bmp", "pal8topdown.bmp", "pal8v4.bmp",
                                         "pal8v5.bmp", "pal8w124.bmp", "rgb16.bmp", "rgb16-565.bmp",
                                         "rgb16-565pal.bmp", "rgb16bfdef.bmp", "rgb24.bmp",
                                         "rgb24pal.bmp", "rgb32.bmp", "rgb32bfdef.bmp"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Bit fields in unusual places, which Pillow does not read: the same picture as the suite's
// 24-bit file.
TEST(BmpSuiteBitFields, UnusualThirtyTwoBitMasksGiveThePicture) {
    expectSamePicture("rgb32bf.bmp", "rgb24.bmp");
}

// CMYK JPEG: four bands of known inks, each 16 pixels wide so that no 8 x 8 block or subsampled
// block mixes two. In Adobe's files (its marker written) the stored inks are inverted.
enum class InkFile { plain, adobe, adobeYcck };

struct InkCase {
    const char* name;
    InkFile file;
};

void PrintTo(const InkCase& c, std::ostream* out) {
    *out << c.name;
}

struct Band {
    uint8_t inks[4];  // cyan, magenta, yellow, black: 255 is full ink
    polyorb::Rgb colour;
};

const Band bands[] = {
    {{0, 0, 0, 0}, {255, 255, 255}},    // no ink: white
    {{255, 0, 0, 0}, {0, 255, 255}},    // cyan
    {{0, 128, 0, 0}, {255, 127, 255}},  // half magenta
    {{0, 0, 255, 64}, {191, 191, 0}},   // yellow over a quarter black
};

std::string writeInkJpeg(const InkCase& c) {
    const int width = 64;
    const int height = 16;
    std::vector<uint8_t> inks(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < 4; ++k) {
                const uint8_t ink = bands[x / 16].inks[k];
                inks[(static_cast<size_t>(y) * width + x) * 4 + k] =
                    c.file == InkFile::plain ? ink : static_cast<uint8_t>(255 - ink);
            }
        }
    }
    const std::string path = scratchPath(std::string("ink_") + c.name + ".jpg");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, c.file == InkFile::adobeYcck ? JCS_YCCK : JCS_CMYK);
    info.write_Adobe_marker = c.file == InkFile::plain ? FALSE : TRUE;
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &inks[static_cast<size_t>(info.next_scanline) * width * 4];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return path;
}

class InkJpeg : public testing::TestWithParam<InkCase> {};

TEST_P(InkJpeg, ShowsItsInksAsTheirColours) {
    const std::string path = writeInkJpeg(GetParam());
    polyorb::LoadedPicture picture;
    std::string error;
    ASSERT_TRUE(polyorb::loadPicture(path, picture, error)) << error;
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 16);
    for (int band = 0; band < 4; ++band) {
        const uint8_t* pixel = &picture.rgb[(8 * 64 + band * 16 + 8) * 3];
        const polyorb::Rgb& colour = bands[band].colour;
        EXPECT_NEAR(pixel[0], colour.r, 3) << "band " << band;
        EXPECT_NEAR(pixel[1], colour.g, 3) << "band " << band;
        EXPECT_NEAR(pixel[2], colour.b, 3) << "band " << band;
    }
    const std::string out = scratchPath(std::string("ink_") + GetParam().name + "_atlas.bmp");
    const RunResult run = runMakeAtlas({"--from", path, "--size", "64x32", out});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    std::remove(out.c_str());
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, InkJpeg,
                         testing::Values(InkCase{"plain", InkFile::plain},
                                         InkCase{"adobe", InkFile::adobe},
                                         InkCase{"adobeYcck", InkFile::adobeYcck}),
                         [](const testing::TestParamInfo<InkCase>& param) {
                             return std::string(param.param.name);
                         });

// The suite's run-length 4-bit file holds the picture of its uncompressed one (Pillow 9.4 reads
// every other pixel of it black, so the suite's own pair is the reference).
TEST(BmpSuiteRunLength, FourBitsGiveThePictureOfTheUncompressedFile) {
    expectSamePicture("pal4rle.bmp", "pal4.bmp");
}

// Run-length coding below 4 bits is no format: refused, naming why.
TEST(BmpDepthRefusal, RunLengthBelowFourBitsIsNamed) {
    polyorb::BmpHeader header;
    header.width = 4;
    header.height = 2;
    header.bitCount = 1;
    header.compression = 2;
    header.colourTable.assign(2 * 4, 0);
    const std::string path = scratchPath("rle1.bmp");
    ASSERT_TRUE(polyorb::writeFile(path, polyorb::encodeBmp(header, {4, 0x12, 0, 1})));
    polyorb::LoadedPicture picture;
    std::string error;
    EXPECT_FALSE(polyorb::loadPicture(path, picture, error));
    EXPECT_EQ(error, "1-bit BMP with compression 2 is not supported");
    std::remove(path.c_str());
}

// make_atlas from the picture given as a file, as /dev/stdin and as <(cat file): the same atlas.
// A bomb through the pipe is refused with the reason the file gets, an empty pipe as empty.
TEST(PictureThroughAPipe, GivesTheAtlasTheFileGives) {
    const std::string picture = scratchPath("piped.png");
    std::vector<uint8_t> rgb(128 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * 7 % 251);
    }
    ASSERT_NE(stbi_write_png(picture.c_str(), 128, 64, 3, rgb.data(), 128 * 3), 0);
    const std::string fromFile = scratchPath("piped_file.bmp");
    ASSERT_EQ(runMakeAtlas({"--from", picture, "--size", "64x32", fromFile}).exitStatus, 0);
    const std::vector<uint8_t> expected = readBytes(fromFile);
    for (const char* form : {"--from /dev/stdin \"$3\" < \"$2\"", "--from <(cat \"$2\") \"$3\"",
                             "--from /dev/stdin \"$3\" < /dev/null"}) {
        const std::string out = scratchPath("piped_out.bmp");
        const std::string script = std::string("exec \"$1\" --size 64x32 ") + form;
        const RunResult run =
            runCommand({"/bin/bash", "-c", script, "bash", MAKE_ATLAS_PATH, picture, out});
        if (std::string(form).find("/dev/null") != std::string::npos) {
            // Nothing came through: one line, no atlas.
            EXPECT_EQ(run.exitStatus, 1) << form;
            EXPECT_EQ(run.standardError, "make_atlas: cannot read /dev/stdin: an empty file\n");
            EXPECT_FALSE(fileExists(out));
            continue;
        }
        EXPECT_EQ(run.exitStatus, 0) << form << ": " << run.standardError;
        EXPECT_TRUE(readBytes(out) == expected) << form;
        std::remove(out.c_str());
    }
    // A run-length BMP of 1 kB declaring 12000 x 12000 pixels, through the pipe as from the file.
    const std::string bomb = scratchPath("piped_bomb.bmp");
    ASSERT_TRUE(polyorb::writeFile(bomb, polyorbtest::runLengthBomb(12000)));
    const RunResult fromBombFile = runMakeAtlas({"--from", bomb, fromFile});
    const RunResult throughPipe =
        runCommand({"/bin/bash", "-c", "exec \"$1\" --from /dev/stdin \"$3\" < \"$2\"", "bash",
                    MAKE_ATLAS_PATH, bomb, fromFile});
    EXPECT_EQ(fromBombFile.exitStatus, 1);
    EXPECT_NE(fromBombFile.standardError.find(": declares 12000x12000 pixels, more than its bytes "
                                              "can hold"),
              std::string::npos)
        << fromBombFile.standardError;
    EXPECT_EQ(throughPipe.exitStatus, 1);
    const std::string reason =
        fromBombFile.standardError.substr(fromBombFile.standardError.find(": declares"));
    EXPECT_EQ(throughPipe.standardError, "make_atlas: cannot read /dev/stdin" + reason);
    std::remove(bomb.c_str());
    std::remove(fromFile.c_str());
    std::remove(picture.c_str());
}

}  // namespace
