// The forms PNG and JPEG files come in, written by Pillow and decoded by loadPicture: each must
// give exactly the red, green and blue bytes Pillow gives, transparency dropped.
#include <gtest/gtest.h>

#include <cstdio>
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
    // Loading without a needed size keeps full resolution, even for the JPEG forms.
    EXPECT_EQ(picture.reduction, 1);
    const std::vector<uint8_t> pillow = readBytes(rgbPath);
    // The loop below indexes both buffers by one counter, so unequal sizes must stop the test
    // here; 67 x 33 pixels make 6633 bytes.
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
