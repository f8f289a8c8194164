// loadTexture against recorded OpenGL calls: format table, texture state, call order, unpack
// alignment, and no OpenGL call at all when there is nothing to load.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "address_limit.h"
#include "bmp_test_util.h"
#include "load_texture.h"
#include "polyorb/bmp_writer.h"
#include "recorded_gl.h"
#include "scratch_directory.h"

using polyorb::writeFile;

namespace {

// The atlas file name is looked up in the working directory, a fresh one for each test.
class LoadTexture : public InScratchDirectory {
  protected:
    void SetUp() override {
        resetRecordedGl();
        InScratchDirectory::SetUp();
    }

    static void writeAtlas(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(writeFile("icosahedron_template3b.bmp", bytes));
    }
};

struct FormatCase {
    const char* name;
    int16_t bitCount;
    int32_t width;
    int32_t height;
    GLenum format;
    long long components;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadTextureFormat : public LoadTexture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LoadTextureFormat, SetsStateThenLoadsPackedRowsTwice) {
    const FormatCase& c = GetParam();
    writeAtlas(patternFile(c.bitCount, c.width, c.height));
    std::string failure = "untouched";
    EXPECT_EQ(loadTexture(&failure), recordedTextureName);
    EXPECT_EQ(failure, "untouched");

    // The picture top row first, red first: what the reader hands over as pixelsRgb.
    BmpImage image;
    ASSERT_TRUE(image.read("icosahedron_template3b.bmp"));
    const std::vector<GlCall> expected = {
        {"glGenTextures", {1}, {}, 0},
        {"glBindTexture", {GL_TEXTURE_2D, recordedTextureName}, {}, 0},
        {"glTexEnvf", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE}, {}, 0},
        {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}, {}, 0},
        {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}, {}, 0},
        {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}, {}, 0},
        {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}, {}, 0},
        {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}, {}, 0},
        {"glTexImage2D",
         {GL_TEXTURE_2D, 0, c.format, c.width, std::abs(c.height), 0, c.format, GL_UNSIGNED_BYTE},
         image.pixelsRgb,
         1},
        {"gluBuild2DMipmaps",
         {GL_TEXTURE_2D, c.components, c.width, std::abs(c.height), c.format, GL_UNSIGNED_BYTE},
         image.pixelsRgb,
         1},
        {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 4}, {}, 0},
    };
    ASSERT_EQ(recordedGlCalls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].function);
        EXPECT_EQ(recordedGlCalls[i].function, expected[i].function);
        EXPECT_EQ(recordedGlCalls[i].arguments, expected[i].arguments);
        if (!expected[i].pixels.empty()) {
            EXPECT_EQ(recordedGlCalls[i].pixels, expected[i].pixels);
            EXPECT_EQ(recordedGlCalls[i].unpackAlignment, 1);
        }
    }
}

// Row lengths of 3, 9 and 8 bytes: only the last is a multiple of 4.
INSTANTIATE_TEST_SUITE_P(Depths, LoadTextureFormat,
                         ::testing::Values(FormatCase{"grey8", 8, 3, 2, GL_LUMINANCE, 1},
                                           FormatCase{"rgb24BottomUp", 24, 3, 3, GL_RGB, 3},
                                           FormatCase{"rgb24TopDown", 24, 3, -3, GL_RGB, 3},
                                           FormatCase{"rgba32", 32, 2, 2, GL_RGBA, 4}),
                         caseName<FormatCase>);

// The same picture stored either way up reaches OpenGL as the same bytes, top row first.
TEST_F(LoadTexture, TopRowFirstWhateverTheStoredOrder) {
    std::vector<uint8_t> loaded[2];
    for (int i = 0; i < 2; ++i) {
        resetRecordedGl();
        writeAtlas(patternFile(24, 2, i == 0 ? 3 : -3));
        ASSERT_EQ(loadTexture(), recordedTextureName);
        ASSERT_EQ(recordedGlCalls.size(), 11u);
        loaded[i] = recordedGlCalls[8].pixels;
    }
    EXPECT_EQ(loaded[0], loaded[1]);
    // Top-left pixel: red, green, blue of the pattern's first pixel.
    ASSERT_GE(loaded[0].size(), 3u);
    EXPECT_EQ(loaded[0][0], patternByte(0, 0, 2));
    EXPECT_EQ(loaded[0][1], patternByte(0, 0, 1));
    EXPECT_EQ(loaded[0][2], patternByte(0, 0, 0));
}

struct PaletteCase {
    const char* name;
    std::vector<uint8_t> storedTable;  // blue, green, red, 0 an entry
    GLenum format;                     // GL_LUMINANCE: the index bytes; GL_RGB: their colours
};

void PrintTo(const PaletteCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadTexturePalette : public LoadTexture, public ::testing::WithParamInterface<PaletteCase> {};

// An 8-bit atlas loads its indices as grey levels only when its table is the grey ramp; any
// other table gives each pixel its entry's colour, an index past the table black.
TEST_P(LoadTexturePalette, LoadsGreyLevelsOrTheTablesColours) {
    const PaletteCase& c = GetParam();
    polyorb::BmpHeader header;
    header.width = 3;
    header.height = -2;  // top row first: the indices below in order
    header.bitCount = 8;
    header.colourTable = c.storedTable;
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 2, 1};
    writeAtlas(polyorb::encodeBmp(header, {0, 1, 2, padByte, 3, 2, 1, padByte}));
    ASSERT_EQ(loadTexture(), recordedTextureName);
    ASSERT_EQ(recordedGlCalls.size(), 11u);

    std::vector<uint8_t> expected;
    const size_t entries = c.storedTable.size() / 4;
    for (uint8_t index : indices) {
        if (c.format == GL_LUMINANCE) {
            expected.push_back(index);
            continue;
        }
        for (size_t k = 0; k < 3; ++k) {
            expected.push_back(index < entries ? c.storedTable[4 * index + 2 - k] : 0);
        }
    }
    const long long components = c.format == GL_LUMINANCE ? 1 : 3;
    const GlCall& image = recordedGlCalls[8];
    EXPECT_EQ(image.function, "glTexImage2D");
    EXPECT_EQ(image.arguments, (std::vector<long long>{GL_TEXTURE_2D, 0, c.format, 3, 2, 0,
                                                       c.format, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(image.pixels, expected);
    const GlCall& mipmaps = recordedGlCalls[9];
    EXPECT_EQ(mipmaps.function, "gluBuild2DMipmaps");
    EXPECT_EQ(mipmaps.arguments, (std::vector<long long>{GL_TEXTURE_2D, components, 3, 2, c.format,
                                                         GL_UNSIGNED_BYTE}));
    EXPECT_EQ(mipmaps.pixels, expected);
}

std::vector<uint8_t> storedGreyRamp() {
    std::vector<uint8_t> table;
    for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<uint8_t>(i);
        table.insert(table.end(), {grey, grey, grey, 0});
    }
    return table;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LoadTexturePalette,
    ::testing::Values(PaletteCase{"greyRamp", storedGreyRamp(), GL_LUMINANCE},
                      // Index 3 lies past the table's three entries.
                      PaletteCase{
                          "threeColours", {200, 10, 20, 0, 30, 220, 40, 0, 50, 60, 250, 0}, GL_RGB},
                      PaletteCase{"greyRampButOne",
                                  [] {
                                      std::vector<uint8_t> table = storedGreyRamp();
                                      table[4 * 2 + 1] = 99;  // entry 2's green
                                      return table;
                                  }(),
                                  GL_RGB}),
    caseName<PaletteCase>);

// Expanding an 8-bit atlas to its colours takes three bytes a pixel beside the reader's two
// buffers. Where that does not fit, there is no texture, not an end of the viewer. A few bytes
// of RLE8 declare 256 MiB of indices into a table of black entries.
TEST_F(LoadTexture, ColoursThatDoNotFitGiveNoTexture) {
#ifdef POLYORB_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than the limit";
#endif
    polyorb::BmpHeader header;
    header.width = 65536;
    header.height = 4095;
    header.bitCount = 8;
    header.compression = 1;
    header.colourTable.assign(256 * 4, 0);
    writeAtlas(polyorb::encodeBmp(header, {0, 1}));
    const std::optional<std::string> report = runUnderAddressLimit(rlim_t{1} << 30, [] {
        // The picture itself fits: only its colours do not.
        BmpImage image;
        const bool read = image.read("icosahedron_template3b.bmp");
        image.clear();
        std::string failure;
        const unsigned int name = loadTexture(&failure);
        return std::string(read ? "read, " : "no read, ") + std::to_string(name) + ", " +
               std::to_string(recordedGlCalls.size()) + " calls, " + failure;
    });
    ASSERT_TRUE(report) << "loading the texture ended the process";
    EXPECT_EQ(*report, "read, 0, 0 calls, Not enough memory for the image.");
}

struct ScaleCase {
    const char* name;
    int width;
    int height;
    int largest;  // GL_MAX_TEXTURE_SIZE
    int newWidth;
    int newHeight;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadTextureScaled : public LoadTexture, public ::testing::WithParamInterface<ScaleCase> {};

// The mean of the picture over [x0, x1) x [y0, y1) of its pixels, each pixel a constant square.
double areaMean(const std::vector<uint8_t>& rgb, int width, int channel, double x0, double x1,
                double y0, double y1) {
    double sum = 0;
    for (int y = static_cast<int>(y0); y < y1; ++y) {
        for (int x = static_cast<int>(x0); x < x1; ++x) {
            const double part = (std::min<double>(x1, x + 1) - std::max<double>(x0, x)) *
                                (std::min<double>(y1, y + 1) - std::max<double>(y0, y));
            sum += part * rgb[3 * (static_cast<size_t>(y) * width + x) + channel];
        }
    }
    return sum / ((x1 - x0) * (y1 - y0));
}

// A picture wider or higher than the GPU takes reaches OpenGL scaled to fit, its aspect kept,
// each texel the mean of the pixels under it; the note says so. One that fits is left as it is.
TEST_P(LoadTextureScaled, FitsTheLargestTextureWithEachTexelTheMeanUnderIt) {
    const ScaleCase& c = GetParam();
    writeAtlas(patternFile(24, c.width, c.height));
    BmpImage image;
    ASSERT_TRUE(image.read("icosahedron_template3b.bmp"));
    recordedMaxTextureSize = c.largest;
    std::string scaled = "untouched";
    ASSERT_EQ(loadTexture(nullptr, "icosahedron_template3b.bmp", &scaled), recordedTextureName);
    ASSERT_EQ(recordedGlCalls.size(), 11u);
    const GlCall& loaded = recordedGlCalls[8];
    ASSERT_EQ(loaded.function, "glTexImage2D");
    EXPECT_EQ(loaded.arguments, (std::vector<long long>{GL_TEXTURE_2D, 0, GL_RGB, c.newWidth,
                                                        c.newHeight, 0, GL_RGB, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(recordedGlCalls[9].pixels, loaded.pixels);
    if (c.newWidth == c.width && c.newHeight == c.height) {
        EXPECT_EQ(scaled, "");
        EXPECT_EQ(loaded.pixels, image.pixelsRgb);
        return;
    }
    EXPECT_EQ(scaled, std::to_string(c.width) + "x" + std::to_string(c.height) +
                          ", more than the largest texture this GPU takes (" +
                          std::to_string(c.largest) + " a side); shown at " +
                          std::to_string(c.newWidth) + "x" + std::to_string(c.newHeight));
    ASSERT_EQ(loaded.pixels.size(), static_cast<size_t>(c.newWidth) * c.newHeight * 3);
    const double across = static_cast<double>(c.width) / c.newWidth;
    const double down = static_cast<double>(c.height) / c.newHeight;
    for (int y = 0; y < c.newHeight; ++y) {
        for (int x = 0; x < c.newWidth; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const double mean = areaMean(image.pixelsRgb, c.width, channel, x * across,
                                             (x + 1) * across, y * down, (y + 1) * down);
                EXPECT_NEAR(loaded.pixels[3 * (static_cast<size_t>(y) * c.newWidth + x) + channel],
                            mean, 0.51)
                    << x << "," << y << " channel " << channel;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LoadTextureScaled,
    ::testing::Values(ScaleCase{"fits", 7, 3, 7, 7, 3}, ScaleCase{"halfEachWay", 8, 4, 4, 4, 2},
                      // One pixel too wide, as 16385 x 2 is on Mesa: the height stays.
                      ScaleCase{"onePixelTooWide", 9, 2, 8, 8, 2},
                      ScaleCase{"tooHigh", 3, 10, 4, 1, 4}, ScaleCase{"thirds", 9, 6, 4, 4, 3}),
    caseName<ScaleCase>);

struct NoTextureCase {
    const char* name;
    std::vector<uint8_t> file;  // empty: no atlas at all
    const char* failure;
};

void PrintTo(const NoTextureCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadTextureRefusal : public LoadTexture,
                           public ::testing::WithParamInterface<NoTextureCase> {};

TEST_P(LoadTextureRefusal, ReturnsZeroWithoutCallingOpenGl) {
    const NoTextureCase& c = GetParam();
    if (!c.file.empty()) {
        writeAtlas(c.file);
    }
    std::string failure;
    EXPECT_EQ(loadTexture(&failure), 0u);
    EXPECT_EQ(failure, c.failure);
    EXPECT_TRUE(recordedGlCalls.empty());
    EXPECT_EQ(loadTexture(), 0u);  // the reason is optional
    EXPECT_TRUE(recordedGlCalls.empty());
}

std::vector<uint8_t> badMagic() {
    std::vector<uint8_t> file = patternFile(24, 2, 2);
    file[0] = 'X';
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoadTextureRefusal,
    ::testing::Values(
        NoTextureCase{"missingAtlas", {}, "Failed to open a BMP file to read."},
        NoTextureCase{"refusedAtlas", badMagic(), "Magic ID is invalid."},
        NoTextureCase{"sixteenBits", patternFile(16, 2, 2), "unsupported bits per pixel: 16"},
        NoTextureCase{"sixtyFourBits", patternFile(64, 1, 1), "unsupported bits per pixel: 64"}),
    caseName<NoTextureCase>);

}  // namespace
