// The viewer's atlas from pictures in the formats people have: --atlas with a PNG or a JPEG, and
// --from with an equirectangular picture resampled at start-up as make_atlas --from resamples it.
// Each run is compared on screen with the run of a BMP that holds the same pixels; a picture
// that cannot be used gives the plain grey sphere and one line naming the file and the reason.
// Last, the viewer started in a folder without an atlas finds the one beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "atlas_files.h"
#include "child_process.h"
#include "failure_picture.h"
#include "polyorb/bmp_writer.h"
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

struct ReasonCase {
    const char* name;
    bool (*make)(const std::string& path);
};

void PrintTo(const ReasonCase& c, std::ostream* out) {
    *out << c.name;
}

class SameReason : public testing::TestWithParam<ReasonCase> {};

// A file the viewer cannot use as --atlas or --from is named with the reason make_atlas --from
// gives for it, and the sphere is the plain grey one.
TEST_P(SameReason, AsMakeAtlasFromGives) {
    const ReasonCase& c = GetParam();
    TempFolder empty;
    const ViewerRun untextured = runViewer(empty.path());
    ASSERT_TRUE(untextured.started);
    TempFolder folder;
    const std::string path = folder.file("in.bmp");
    ASSERT_TRUE(c.make(path));
    gui::ChildProcess made;
    ASSERT_TRUE(made.start({MAKE_ATLAS_PATH, "--from", path, folder.file("out.bmp")}, "", true));
    ASSERT_TRUE(made.waitForExit());
    const std::string start = "make_atlas: cannot read " + path + ": ";
    ASSERT_EQ(made.errorOutput().rfind(start, 0), 0u) << made.errorOutput();
    const std::string reason = made.errorOutput().substr(start.size());
    for (const char* option : {"--atlas", "--from"}) {
        SCOPED_TRACE(option);
        const ViewerRun run = runViewer(folder.path(), 0, 0, {}, 0, {option, path});
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.errorOutput, "polyorb: no texture from " + path + ": " + reason);
        EXPECT_TRUE(run.picture == untextured.picture) << "not the plain grey sphere";
    }
}

// 8 bits a pixel, 64 x 32, run-length coded: each row one run, the stream cut after 10 rows.
bool cutRunLength(const std::string& path) {
    polyorb::BmpHeader header;
    header.width = 64;
    header.height = 32;
    header.bitCount = 8;
    header.compression = 1;
    std::vector<uint8_t> stream;
    for (int row = 0; row < 10; ++row) {
        stream.insert(stream.end(), {64, static_cast<uint8_t>(row * 20), 0, 0});
    }
    return polyorb::writeFile(path, polyorb::encodeBmp(header, stream));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SameReason,
    testing::Values(
        ReasonCase{"text", [](const std::string& path) { return writeText(path, "a note\n"); }},
        ReasonCase{"randomBytes",
                   [](const std::string& path) {
                       return writeText(
                           path, std::string("\x17\x93\xfe\x01", 4) + std::string(600, '\xa5'));
                   }},
        ReasonCase{"folder",
                   [](const std::string& path) { return std::filesystem::create_directory(path); }},
        ReasonCase{"empty", [](const std::string& path) { return writeText(path, ""); }},
        ReasonCase{"cutRunLength", cutRunLength}),
    [](const testing::TestParamInfo<ReasonCase>& c) { return std::string(c.param.name); });

// A two-row picture, red rising and blue falling from left to right, green at half, as a 24-bit
// BMP of width x 2.
bool writeGradient(const std::string& path, int width) {
    polyorb::BmpHeader header;
    header.width = width;
    header.height = 2;
    std::vector<uint8_t> stored;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < width; ++x) {
            const auto red = static_cast<uint8_t>(255 * x / (width - 1));
            stored.insert(stored.end(), {static_cast<uint8_t>(255 - red), 128, red});
        }
        stored.resize((stored.size() + 3) / 4 * 4, 0);
    }
    return polyorb::writeFile(path, polyorb::encodeBmp(header, stored));
}

// Mesa takes textures of at most 16384 a side. A picture one pixel wider is scaled down to fit,
// with one line saying so, and shows what the same gradient shows at a size that fits, as given
// and as the viewer's own atlas.
TEST(WiderThanTheGpu, IsScaledDownAndShown) {
    TempFolder folder;
    ASSERT_TRUE(writeGradient(folder.file("fits.bmp"), 8192));
    ASSERT_TRUE(writeGradient(folder.file("wide.bmp"), 16385));
    const ViewerRun reference = runViewer(folder.path(), 0, 0, {}, 0, {"--atlas", "fits.bmp"});
    ASSERT_TRUE(reference.started);
    ASSERT_EQ(reference.errorOutput, "");
    int coloured = 0;
    for (int y = 200; y < 300; ++y) {
        for (int x = 200; x < 300; ++x) {
            const polyorb::Rgb p = reference.picture.at(x, y);
            coloured += p.r + p.b > 60 && !(p.r == p.g && p.g == p.b);
        }
    }
    ASSERT_GT(coloured, 5000) << "the gradient does not show";
    const std::string note =
        " is 16385x2, more than the largest texture this GPU takes (16384 a side); shown at "
        "16384x2\n";
    const ViewerRun given = runViewer(folder.path(), 0, 0, {}, 0, {"--atlas", "wide.bmp"});
    ASSERT_TRUE(given.started);
    EXPECT_TRUE(given.exitedWithZero) << given.end;
    EXPECT_EQ(given.errorOutput, "polyorb: warning: wide.bmp" + note);
    EXPECT_EQ(given.output, reference.output);
    EXPECT_LE(differingPixels(given.picture, reference.picture), 50);
    gui::keepPictureOnFailure(given.picture, FAILURE_PICTURE_DIR, "widerThanTheGpu");

    TempFolder own;
    ASSERT_TRUE(writeGradient(own.atlasPath(), 16385));
    const ViewerRun ownAtlas = runViewer(own.path());
    ASSERT_TRUE(ownAtlas.started);
    EXPECT_EQ(ownAtlas.errorOutput, "polyorb: warning: icosahedron_template3b.bmp" + note);
    EXPECT_LE(differingPixels(ownAtlas.picture, reference.picture), 50);
    gui::keepPictureOnFailure(ownAtlas.picture, FAILURE_PICTURE_DIR, "templateWiderThanTheGpu");
}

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
