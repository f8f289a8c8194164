// The forms PNG and JPEG files come in, written by Pillow and decoded by loadPicture: each must
// give exactly the red, green and blue bytes Pillow gives, transparency dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "atlas_test_support.h"
#include "load_picture.h"

using namespace atlastest;

namespace {

// Two parameterized suites hold the picture loader to Pillow's own decoding of the same file. In
// both, a Python child process first creates the picture, another decodes it and dumps raw RGB
// bytes to a second scratch file, and the loader's buffer must equal that dump byte for byte. The
// first suite varies the file's form at full size, the second the size asked for. Processes and
// loader share nothing but the scratch files, so each step is asserted before the next reads its
// output.
class PictureForm : public testing::TestWithParam<const char*> {};

TEST_P(PictureForm, DecodesAsPillowDoes) {
    const std::string form = GetParam();
    const std::string path = scratchPath("form_" + form);
    const std::string rgbPath = scratchPath("form_" + form + ".rgb");
    const RunResult written = runCommand({SYSTEM_PYTHON, PILLOW_WRITE_SCRIPT, form, path});
    ASSERT_EQ(written.exitStatus, 0) << written.standardError;
    const RunResult read = runCommand({SYSTEM_PYTHON, PILLOW_RGB_SCRIPT, path, rgbPath});
    ASSERT_EQ(read.exitStatus, 0) << read.standardError;
    EXPECT_EQ(read.standardOutput, "67x33\n");

    polyorb::LoadedPicture picture;
    std::string error;
    ASSERT_TRUE(polyorb::loadPicture(path, picture, error)) << error;
    EXPECT_EQ(picture.width, 67);
    EXPECT_EQ(picture.height, 33);
    EXPECT_EQ(picture.reduction, 1);
    // The header tells the same size before a pixel is decoded.
    int64_t width = 0;
    int64_t height = 0;
    EXPECT_TRUE(polyorb::readDeclaredSize(path, width, height)) << form;
    EXPECT_EQ(width, 67);
    EXPECT_EQ(height, 33);
    const std::vector<uint8_t> pillow = readBytes(rgbPath);
    ASSERT_EQ(picture.rgb.size(), pillow.size());
    size_t differing = 0;
    for (size_t i = 0; i < pillow.size(); ++i) {
        differing += picture.rgb[i] != pillow[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << form;
    std::remove(path.c_str());
    std::remove(rgbPath.c_str());
}

// Each string is both the argument given to the writing script and the test's name, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, PictureForm,
                         testing::Values("rgb_png", "palette_png", "palette_trns_png", "grey_png",
                                         "grey1_png", "grey_alpha_png", "rgba_png", "rgb16_png",
                                         "rgb_jpeg", "grey_jpeg", "progressive_jpeg", "jpeg444"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

// Every BMP of the suite that decodes declares in its header the size it decodes to (OS/2 and
// Windows headers, rows bottom up and top down).
TEST(DeclaredSize, BmpSuiteHeadersGiveTheDecodedSize) {
    int checked = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(BMPSUITE_DIR) + "/g")) {
        polyorb::LoadedPicture picture;
        std::string error;
        if (!polyorb::loadPicture(entry.path().string(), picture, error)) {
            continue;
        }
        int64_t width = 0;
        int64_t height = 0;
        ASSERT_TRUE(polyorb::readDeclaredSize(entry.path().string(), width, height))
            << entry.path();
        EXPECT_EQ(width, picture.width) << entry.path();
        EXPECT_EQ(height, picture.height) << entry.path();
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// A JPEG whose frame header comes after 128 KiB of other segments, and files whose header stops
// short or is no picture's: the first is read past the segments, the others declare nothing.
TEST(DeclaredSize, JpegFrameAfterLongSegmentsAndCutHeaders) {
    const std::string path = scratchPath("declared.jpg");
    const RunResult written = runCommand({SYSTEM_PYTHON, PILLOW_WRITE_SCRIPT, "rgb_jpeg", path});
    ASSERT_EQ(written.exitStatus, 0) << written.standardError;
    std::vector<uint8_t> bytes = readBytes(path);
    std::vector<uint8_t> padding;
    for (int segment = 0; segment < 2; ++segment) {
        const std::vector<uint8_t> head = {0xff, 0xef, 0xff, 0xff};
        padding.insert(padding.end(), head.begin(), head.end());
        padding.insert(padding.end(), 0xffff - 2, 0x55);
    }
    bytes.insert(bytes.begin() + 2, padding.begin(), padding.end());
    const auto write = [&](const std::vector<uint8_t>& content) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
        std::fclose(file);
    };
    write(bytes);
    int64_t width = 0;
    int64_t height = 0;
    EXPECT_TRUE(polyorb::readDeclaredSize(path, width, height));
    EXPECT_EQ(width, 67);
    EXPECT_EQ(height, 33);
    // Cut before the frame header, a PNG cut inside its IHDR, words: no size.
    write(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 70000));
    EXPECT_FALSE(polyorb::readDeclaredSize(path, width, height));
    const uint8_t png[20] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0,
                             0,    13,  'I', 'H', 'D',  'R',  0,    0,    0x20, 0};
    write(std::vector<uint8_t>(png, png + sizeof png));
    EXPECT_FALSE(polyorb::readDeclaredSize(path, width, height));
    write({'n', 'o', 't', 'e', 's', '\n'});
    EXPECT_FALSE(polyorb::readDeclaredSize(path, width, height));
    EXPECT_FALSE(polyorb::readDeclaredSize(scratchPath("absent.png"), width, height));
    std::remove(path.c_str());
}

// A JPEG decoded at reduced scale: the largest of 1/2, 1/4 and 1/8 that divides both sides and
// keeps the pixels asked for, and the same pixels libjpeg gives at that scale.
struct ReductionCase {
    int width;
    int height;
    // Lower bounds on the decoded size, each side checked by itself.
    int neededWidth;
    int neededHeight;
    int reduction;
};

class JpegReduction : public testing::TestWithParam<ReductionCase> {};

TEST_P(JpegReduction, PicksTheLargestThatKeepsWhatIsNeeded) {
    const ReductionCase& c = GetParam();
    const std::string path = scratchPath("reduced.jpg");
    const RunResult made =
        runCommand({SYSTEM_PYTHON, "-c",
                    "import sys; from PIL import Image; "
                    "Image.effect_noise((int(sys.argv[2]), int(sys.argv[3])), 40).convert(\"RGB\")"
                    ".save(sys.argv[1], quality=85)",
                    path, std::to_string(c.width), std::to_string(c.height)});
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    polyorb::LoadedPicture picture;
    std::string error;
    ASSERT_TRUE(polyorb::loadPictureReduced(path, c.neededWidth, c.neededHeight, picture, error))
        << error;
    EXPECT_EQ(picture.reduction, c.reduction);
    // Multiplying back also shows that the division was exact: 402 rows cut by 4 to 100 would give
    // 400 and fail.
    EXPECT_EQ(picture.width * c.reduction, c.width);
    EXPECT_EQ(picture.height * c.reduction, c.height);
    // Pillow's draft mode asks libjpeg for the same DCT scaling.
    const std::string rgbPath = scratchPath("reduced.rgb");
    // The draft call has to precede convert, which loads the pixels at whatever scale is set by
    // then.
    const RunResult pillow = runCommand(
        {SYSTEM_PYTHON, "-c",
         "import sys; from PIL import Image; p = Image.open(sys.argv[1]); "
         "p.draft(\"RGB\", (p.width // int(sys.argv[3]), p.height // int(sys.argv[3]))); "
         "open(sys.argv[2], \"wb\").write(p.convert(\"RGB\").tobytes()); print(p.size)",
         path, rgbPath, std::to_string(c.reduction)});
    ASSERT_EQ(pillow.exitStatus, 0) << pillow.standardError;
    EXPECT_TRUE(readBytes(rgbPath) == picture.rgb) << pillow.standardOutput;
    std::remove(path.c_str());
    std::remove(rgbPath.c_str());
}

// At 800 x 400, 1/8 gives 100 x 50, so needing 101 columns or 51 rows falls back to 1/4. For 804 x
// 402, 4 divides the width but not the height, leaving 1/2; the odd 801 allows no reduction.
INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegReduction,
    testing::Values(ReductionCase{800, 400, 100, 50, 8}, ReductionCase{800, 400, 101, 50, 4},
                    ReductionCase{800, 400, 100, 51, 4}, ReductionCase{800, 400, 400, 200, 2},
                    ReductionCase{800, 400, 401, 10, 1}, ReductionCase{804, 402, 10, 10, 2},
                    ReductionCase{801, 400, 10, 10, 1}));

}  // namespace
