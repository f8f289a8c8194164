// make_atlas --from as a user runs it: pictures in the formats people have, what it says about
// odd ones, and where the picture lands in the atlas file it writes.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "atlas_test_support.h"
#include "resample_test_support.h"

using namespace atlastest;
using resampletest::Vec3;

namespace {

const double pi = std::acos(-1.0);

// Every pixel the colour of its direction: each channel one coordinate, -1 to 1 as 0 to 255.
std::vector<uint8_t> directionPicture(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int row = 0; row < height; ++row) {
        const double lat = pi / 2 - (row + 0.5) / height * pi;
        for (int column = 0; column < width; ++column) {
            const double lon = (column + 0.5) / width * 2 * pi - pi;
            const double d[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                 std::sin(lat)};
            for (size_t c = 0; c < 3; ++c) {
                rgb[(static_cast<size_t>(row) * static_cast<size_t>(width) +
                     static_cast<size_t>(column)) *
                        3 +
                    c] = static_cast<uint8_t>(std::lround(127.5 * (1.0 + d[c])));
            }
        }
    }
    return rgb;
}

enum class Format { png, jpeg, bmp };

bool writePicture(const std::string& path, Format format, int width, int height) {
    const std::vector<uint8_t> rgb = directionPicture(width, height);
    switch (format) {
        case Format::png:
            return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
        case Format::jpeg:
            return stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), 95) != 0;
        case Format::bmp:
            return stbi_write_bmp(path.c_str(), width, height, 3, rgb.data()) != 0;
    }
    return false;
}

struct FromCase {
    const char* name;
    Format format;
    int width;
    int height;
    bool warns;  // not twice as wide as high
};

// The case's name in test listings, not its bytes.
void PrintTo(const FromCase& c, std::ostream* out) {
    *out << c.name;
}

class MakeAtlasFrom : public testing::TestWithParam<FromCase> {};

// Three points of every face, decoded from the colour back to a direction: within the 8-bit
// colour's own precision (and JPEG's loss) of the sphere point the mesh puts there.
TEST_P(MakeAtlasFrom, PutsThePictureWhereTheMeshLooksForIt) {
    const FromCase& c = GetParam();
    const std::string source = scratchPath(std::string("from_") + c.name);
    const std::string out = scratchPath(std::string("from_") + c.name + ".bmp");
    ASSERT_TRUE(writePicture(source, c.format, c.width, c.height));
    const RunResult run = runMakeAtlas({"--from", source, "--size", "1024x512", out});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
    if (c.warns) {
        EXPECT_EQ(run.standardError, "make_atlas: warning: " + source + " is " +
                                         std::to_string(c.width) + "x" + std::to_string(c.height) +
                                         ", not twice as wide as high; used as it is\n");
    } else {
        EXPECT_EQ(run.standardError, "");
    }
    const Picture atlas = decodeWithStb(out);
    ASSERT_EQ(atlas.width, 1024);
    ASSERT_EQ(atlas.height, 512);

    double worst = 0;
    for (const resampletest::MeshFace& face : resampletest::meshFaces(1024, 512)) {
        for (int k = 0; k < 3; ++k) {
            const std::array<double, 3> w = {k == 0 ? 0.6 : 0.2, k == 1 ? 0.6 : 0.2,
                                             k == 2 ? 0.6 : 0.2};
            const double x =
                w[0] * face.atlas[0][0] + w[1] * face.atlas[1][0] + w[2] * face.atlas[2][0];
            const double y =
                w[0] * face.atlas[0][1] + w[1] * face.atlas[1][1] + w[2] * face.atlas[2][1];
            const polyorb::Rgb colour = atlas.at(x, y);
            Vec3 decoded = {colour.r / 127.5 - 1.0, colour.g / 127.5 - 1.0, colour.b / 127.5 - 1.0};
            const double length = std::sqrt(decoded[0] * decoded[0] + decoded[1] * decoded[1] +
                                            decoded[2] * decoded[2]);
            decoded = {decoded[0] / length, decoded[1] / length, decoded[2] / length};
            worst = std::max(
                worst, resampletest::angleDegrees(decoded, resampletest::spherePoint(face, w)));
        }
    }
    // One step of 8 bits is 1/127.5 of the radius: about 0.45 degrees, plus JPEG's rounding.
    EXPECT_LT(worst, 1.5) << c.name;
    std::remove(source.c_str());
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Pictures, MakeAtlasFrom,
                         testing::Values(FromCase{"png", Format::png, 720, 360, false},
                                         FromCase{"jpeg", Format::jpeg, 720, 360, false},
                                         FromCase{"bmp", Format::bmp, 720, 360, false},
                                         FromCase{"squarePng", Format::png, 400, 400, true},
                                         FromCase{"tallJpeg", Format::jpeg, 300, 500, true}),
                         [](const testing::TestParamInfo<FromCase>& param) {
                             return std::string(param.param.name);
                         });

// A picture that cannot be decoded is named on standard error and no atlas is written.
TEST(MakeAtlasFromRefusal, UnreadablePictureFailsWithItsName) {
    const std::string missing = scratchPath("no_such_picture.png");
    const std::string text = scratchPath("not_a_picture.png");
    {
        FILE* file = std::fopen(text.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("just text\n", file);
        std::fclose(file);
    }
    const std::string out = scratchPath("refused_from.bmp");
    for (const std::string& source : {missing, text}) {
        const RunResult run = runMakeAtlas({"--from", source, out});
        EXPECT_EQ(run.exitStatus, 1) << source;
        EXPECT_EQ(run.standardError.rfind("make_atlas: cannot read " + source + ": ", 0), 0u)
            << run.standardError;
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_FALSE(fileExists(out)) << source;
    }
    std::remove(text.c_str());
    // A newline in the name is shown escaped: the refusal stays one line.
    const RunResult run = runMakeAtlas({"--from", scratchPath("two\nlines.png"), out});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "make_atlas: cannot read " + scratchPath("two") +
                                     "\\nlines.png: No such file or directory\n");
}

}  // namespace
