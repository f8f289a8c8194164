// The viewer's atlas from pictures in the formats people have: --atlas with a PNG or a JPEG, and
// --from with an equirectangular picture resampled at start-up as make_atlas --from resamples it.
// Each run is compared on screen with the run of a BMP that holds the same pixels; a picture
// that cannot be used gives the plain grey sphere and one line naming the file and the reason.
// Last, the viewer started in a folder without an atlas finds the one beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "atlas_files.h"
#include "failure_picture.h"
#include "viewer_run.h"

using polyorb::Picture;

namespace {

const char earthPicture[] = "/usr/share/xplanet/images/earth.jpg";

bool makeAtlasFrom(const std::string& picture, const std::string& atlas) {
    const std::string command =
        std::string("'") + MAKE_ATLAS_PATH + "' --from '" + picture + "' '" + atlas + "'";
    return std::system(command.c_str()) == 0;
}

// Pixels whose channels differ by more than a rounding step from the reference.
int differingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
        return a.width * a.height + 1;
    }
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const polyorb::Rgb p = a.at(x, y), q = b.at(x, y);
            count += std::abs(p.r - q.r) > 6 || std::abs(p.g - q.g) > 6 || std::abs(p.b - q.b) > 6;
        }
    }
    return count;
}

struct PictureCase {
    const char* name;
    // Puts the user's picture and a BMP of the same pixels into folder; returns the viewer's
    // arguments for the picture and for the BMP.
    bool (*make)(const std::string& folder, std::vector<std::string>& pictureArguments,
                 std::vector<std::string>& bmpArguments);
    int differingAllowed;  // 0: the very same frame
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

// The built atlas as a PNG, named .bmp: the first bytes decide, not the name.
bool pngAtlas(const std::string& folder, std::vector<std::string>& picture,
              std::vector<std::string>& bmp) {
    picture = {"--atlas", "painted.bmp"};
    bmp = {"--atlas", "atlas.bmp"};
    return copyBuiltAtlas(folder + "/atlas.bmp") &&
           convertWithImageMagick(folder + "/atlas.bmp", "PNG24:" + folder + "/painted.bmp");
}

// ImageMagick decodes the JPEG with libjpeg as well, so the two differ at most by rounding.
bool jpegAtlas(const std::string& folder, std::vector<std::string>& picture,
               std::vector<std::string>& bmp) {
    picture = {"--atlas", earthPicture, "--smooth"};
    bmp = {"--atlas", "earth.bmp", "--smooth"};
    return convertWithImageMagick(earthPicture, "BMP3:" + folder + "/earth.bmp");
}

bool fromJpeg(const std::string& folder, std::vector<std::string>& picture,
              std::vector<std::string>& bmp) {
    picture = {"--from", earthPicture, "--smooth", "--level", "8"};
    bmp = {"--atlas", "earth_atlas.bmp", "--smooth", "--level", "8"};
    return makeAtlasFrom(earthPicture, folder + "/earth_atlas.bmp");
}

// A relative path from the viewer's folder, a PNG picture that is not twice as wide as high.
bool fromPng(const std::string& folder, std::vector<std::string>& picture,
             std::vector<std::string>& bmp) {
    picture = {"--from", "square.png"};
    bmp = {"--atlas", "square_atlas.bmp"};
    return drawAtlasWithTool(folder + "/square.bmp", 300, 300) &&
           convertWithImageMagick(folder + "/square.bmp", folder + "/square.png") &&
           makeAtlasFrom(folder + "/square.png", folder + "/square_atlas.bmp");
}

class PictureAtlas : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureAtlas, ShowsWhatTheSamePixelsInABmpShow) {
    const PictureCase& c = GetParam();
    TempFolder folder;
    std::vector<std::string> pictureArguments;
    std::vector<std::string> bmpArguments;
    ASSERT_TRUE(c.make(folder.path(), pictureArguments, bmpArguments));
    const ViewerRun reference = runViewer(folder.path(), 0, 0, {}, 0, bmpArguments);
    ASSERT_TRUE(reference.started);
    ASSERT_EQ(reference.errorOutput, "");
    const ViewerRun run = runViewer(folder.path(), 0, 0, {}, 0, pictureArguments);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exitedWithZero) << run.end;
    EXPECT_EQ(run.output, reference.output);
    if (std::string(c.name) == "fromPng") {
        EXPECT_EQ(run.errorOutput,
                  "polyorb: warning: square.png is 300x300, not twice as wide as high; used as it "
                  "is\n");
    } else {
        EXPECT_EQ(run.errorOutput, "");
    }
    EXPECT_LE(differingPixels(run.picture, reference.picture), c.differingAllowed);
    // Not the grey of an untextured sphere (the wireframe's grey lines cross it here and there):
    // the reference itself shows the picture.
    int coloured = 0;
    for (int y = 200; y < 300; ++y) {
        for (int x = 200; x < 300; ++x) {
            const polyorb::Rgb p = run.picture.at(x, y);
            coloured += !(p.r == p.g && p.g == p.b);
        }
    }
    EXPECT_GT(coloured, 5000) << "grey around the centre";
    gui::keepPictureOnFailure(run.picture, FAILURE_PICTURE_DIR, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureAtlas,
    testing::Values(PictureCase{"pngAtlas", pngAtlas, 0}, PictureCase{"jpegAtlas", jpegAtlas, 500},
                    PictureCase{"fromJpeg", fromJpeg, 0}, PictureCase{"fromPng", fromPng, 0}),
    [](const testing::TestParamInfo<PictureCase>& c) { return std::string(c.param.name); });

struct UnusablePictureCase {
    const char* name;
    const char* option;
    const char* file;     // in the viewer's folder
    const char* content;  // nullptr: no such file
};

void PrintTo(const UnusablePictureCase& c, std::ostream* out) {
    *out << c.name;
}

class UnusablePicture : public testing::TestWithParam<UnusablePictureCase> {};

TEST_P(UnusablePicture, GreySphereAndOneLineNamingTheFile) {
    const UnusablePictureCase& c = GetParam();
    TempFolder empty;
    const ViewerRun untextured = runViewer(empty.path());
    ASSERT_TRUE(untextured.started);

    TempFolder folder;
    if (c.content != nullptr) {
        ASSERT_TRUE(writeText(folder.path() + "/" + c.file, c.content));
    }
    const ViewerRun run = runViewer(folder.path(), 0, 0, {}, 0, {c.option, c.file});
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exitedWithZero) << run.end;
    const std::string start = std::string("polyorb: no texture from ") + c.file + ": ";
    EXPECT_EQ(run.errorOutput.rfind(start, 0), 0u) << run.errorOutput;
    EXPECT_GT(run.errorOutput.size(), start.size() + 1) << "no reason given";
    EXPECT_EQ(std::count(run.errorOutput.begin(), run.errorOutput.end(), '\n'), 1)
        << run.errorOutput;
    EXPECT_EQ(run.output, untextured.output);
    EXPECT_TRUE(run.picture == untextured.picture) << "not the plain grey sphere";
    gui::keepPictureOnFailure(run.picture, FAILURE_PICTURE_DIR, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusablePicture,
    testing::Values(UnusablePictureCase{"fromMissing", "--from", "missing.jpg", nullptr},
                    UnusablePictureCase{"fromText", "--from", "notes.txt", "not a picture\n"},
                    UnusablePictureCase{"atlasPngCut", "--atlas", "cut.png", "\x89PNG\r\n\x1a\n\n"},
                    UnusablePictureCase{"atlasJpegCut", "--atlas", "cut.jpg", "\xff\xd8\xff\xe0"}),
    [](const testing::TestParamInfo<UnusablePictureCase>& c) { return std::string(c.param.name); });

// The built viewer, started in a folder without an atlas, takes the one the build drew beside it:
// the same frame as the viewer alone with that atlas in its folder.
TEST(AtlasBesideTheViewer, IsFoundFromAnotherFolder) {
    TempFolder withAtlas;
    ASSERT_TRUE(copyBuiltAtlas(withAtlas.atlasPath()));
    const ViewerRun reference = runViewer(withAtlas.path());
    ASSERT_TRUE(reference.started);
    TempFolder empty;
    const ViewerRun run = runViewer(empty.path(), 0, 0, {}, 0, {}, BUILT_POLYORB_PATH);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_EQ(run.output, reference.output);
    EXPECT_TRUE(run.picture == reference.picture) << "not the textured sphere";
    gui::keepPictureOnFailure(run.picture, FAILURE_PICTURE_DIR, "beside");
}

}  // namespace
