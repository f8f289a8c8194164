// An atlas the viewer cannot use: it still runs, draws the sphere grey and lit exactly as with
// no atlas at all, says why in one line on standard error and prints on standard output what it
// prints with a good atlas.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "atlas_files.h"
#include "failure_picture.h"
#include "polyorb/bmp_writer.h"
#include "run_length_bomb.h"
#include "viewer_run.h"

using polyorb::Rgb;

namespace {

constexpr char atlasName[] = "icosahedron_template3b.bmp";

struct UnusableCase {
    const char* name;
    std::function<bool(const std::string& path)> make;
    const char* reason;        // the reader's text, as the viewer passes it on
    long addressLimitKiB = 0;  // the viewer runs under this limit when not 0
    // Nothing is in the folder, so the viewer looks beside itself and in its share/polyorb
    // (empty for the viewer the tests run) and names every place it looked.
    bool lookedFurther = false;
};

void PrintTo(const UnusableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnusableAtlas : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableAtlas, GreyLitSphereOneLineOnStandardErrorSameStandardOutput) {
    const UnusableCase& c = GetParam();
    TempFolder good;
    ASSERT_TRUE(copyBuiltAtlas(good.atlasPath()));
    const ViewerRun textured = runViewer(good.path());
    ASSERT_TRUE(textured.started);
    EXPECT_EQ(textured.errorOutput, "");

    TempFolder empty;
    const ViewerRun untextured = runViewer(empty.path());
    ASSERT_TRUE(untextured.started);
    const Rgb& grey = untextured.picture.at(250, 250);
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << "not grey without an atlas";
    EXPECT_GT(grey.r, 60) << "the sphere is not lit";
    EXPECT_NE(untextured.picture.at(250, 250), textured.picture.at(250, 250))
        << "the good atlas does not show";

    TempFolder folder;
    ASSERT_TRUE(c.make(folder.atlasPath()));
    const ViewerRun run = runViewer(folder.path(), 0, 0, {}, c.addressLimitKiB);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exitedWithZero) << run.end;
    const std::filesystem::path bin = std::filesystem::path(POLYORB_PATH).parent_path();
    EXPECT_EQ(run.errorOutput,
              c.lookedFurther
                  ? std::string("polyorb: no texture: ") + atlasName +
                        " is in none of the working folder, " + bin.string() + " and " +
                        (bin.parent_path() / "share/polyorb").string() +
                        " (--atlas FILE gives another)\n"
                  : std::string("polyorb: no texture from ") + atlasName + ": " + c.reason + "\n");
    EXPECT_EQ(run.output, textured.output);
    EXPECT_TRUE(run.picture == untextured.picture) << "not the plain grey sphere";
    gui::keepPictureOnFailure(run.picture, FAILURE_PICTURE_DIR, "unusable");
    gui::keepPictureOnFailure(untextured.picture, FAILURE_PICTURE_DIR, "untextured");
}

bool nothing(const std::string&) {
    return true;
}

constexpr std::uintmax_t eightGibibytes = std::uintmax_t{8} << 30;
constexpr long threeGibibytesInKiB = 3L << 20;

bool resizeFile(const std::string& path, std::uintmax_t size) {
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
}

// The good atlas followed by 8 GiB of zeros, under the same limit: only the picture's bytes are
// read, so the sphere shows the atlas as with the file alone.
TEST(LargeAtlas, ReadsOnlyThePictureUnderAnAddressLimit) {
    TempFolder good;
    ASSERT_TRUE(copyBuiltAtlas(good.atlasPath()));
    const ViewerRun textured = runViewer(good.path());
    ASSERT_TRUE(textured.started);

    TempFolder large;
    ASSERT_TRUE(copyBuiltAtlas(large.atlasPath()));
    ASSERT_TRUE(resizeFile(large.atlasPath(), eightGibibytes));
    const ViewerRun run = runViewer(large.path(), 0, 0, {}, threeGibibytesInKiB);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exitedWithZero) << run.end;
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_EQ(run.output, textured.output);
    EXPECT_TRUE(run.picture == textured.picture) << "not the textured sphere";
    gui::keepPictureOnFailure(run.picture, FAILURE_PICTURE_DIR, "large");
}

// A bomb given with --atlas meets the limits every user's picture meets, before the reader
// allocates for it: the sphere is grey, the line names the file and the reason. In the working
// folder, as the template, the same file is the reader's to read as it always has.
TEST(GivenAtlas, RunLengthBombIsRefusedBeforeItsPixels) {
    TempFolder empty;
    const ViewerRun untextured = runViewer(empty.path());
    ASSERT_TRUE(untextured.started);

    TempFolder folder;
    const std::string bomb = folder.file("bomb.bmp");
    ASSERT_TRUE(polyorb::writeFile(bomb, polyorbtest::runLengthBomb(12000)));
    const ViewerRun run = runViewer(folder.path(), 0, 0, {}, 0, {"--atlas", bomb});
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exitedWithZero) << run.end;
    EXPECT_EQ(run.errorOutput, "polyorb: no texture from " + bomb +
                                   ": declares 12000x12000 pixels, more than its bytes can hold "
                                   "(at most 265984)\n");
    EXPECT_TRUE(run.picture == untextured.picture) << "not the plain grey sphere";
    gui::keepPictureOnFailure(run.picture, FAILURE_PICTURE_DIR, "bomb");
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableAtlas,
    ::testing::Values(
        UnusableCase{"missing", nothing, "", 0, true},
        UnusableCase{
            "folderInItsPlace",
            [](const std::string& path) { return std::filesystem::create_directory(path); },
            "Failed to open a BMP file to read."},
        // Nobody writes to it: opening it to read would wait for good.
        UnusableCase{"namedPipeInItsPlace",
                     [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
                     "Failed to open a BMP file to read."},
        // Sparse, far larger than the 3 GiB of address space the viewer may use.
        UnusableCase{"eightGibibytesOfZeros",
                     [](const std::string& path) {
                         return writeText(path, "") && resizeFile(path, eightGibibytes);
                     },
                     "Magic ID is invalid.", threeGibibytesInKiB},
        UnusableCase{"empty", [](const std::string& path) { return writeText(path, ""); },
                     "Magic ID is invalid."},
        UnusableCase{"text",
                     [](const std::string& path) { return writeText(path, "not a picture\n"); },
                     "Magic ID is invalid."},
        // Cut inside the info header: the pixel data would start past the end.
        UnusableCase{"first40Bytes",
                     [](const std::string& path) { return copyBuiltAtlasCut(path, 40); },
                     "Data offset is beyond the end of the file."},
        UnusableCase{"headerOnly",
                     [](const std::string& path) { return copyBuiltAtlasCut(path, 54); },
                     "Pixel data is shorter than the image."},
        UnusableCase{"cutInsideThePixels",
                     [](const std::string& path) { return copyBuiltAtlasCut(path, 100000); },
                     "Pixel data is shorter than the image."},
        UnusableCase{"sixteenBits", writeSixteenBitPicture, "unsupported bits per pixel: 16"}),
    [](const ::testing::TestParamInfo<UnusableCase>& entry) {
        return std::string(entry.param.name);
    });

}  // namespace
