// --from with a picture too large for one atlas, on a private Xvfb: the viewer builds the
// picture's pyramid in the cache folder XDG_CACHE_HOME names, shows it as --tiles does, reuses it
// on the next start, and never replaces a file there that is not its pyramid; a picture one atlas
// keeps still goes through the atlas; a GeoTIFF goes through its pyramid whatever its size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "failure_picture.h"
#include "overlay_lines.h"
#include "picture_measure.h"
#include "png_encoder.h"
#include "pyramid_cache.h"
#include "scratch_folder.h"
#include "spawned_process.h"
#include "text_reference.h"
#include "tile_pyramid.h"
#include "tile_pyramids.h"
#include "viewer_app.h"
#include "x_server.h"

using polyorb::Picture;
using polyorb::Rgb;
using tiletest::TileStats;

namespace {

namespace fs = std::filesystem;

constexpr int largeWidth = 8200;
constexpr int largeHeight = 4100;

// Six bands of 60 degrees of longitude, three of latitude (north of 30, between, south of -30),
// each its own colour; shift changes every band's colour, for a picture changed in place.
std::vector<uint8_t> bandPixels(int width, int height, int shift) {
    static const Rgb palette[6] = {{220, 60, 60},  {60, 200, 60},  {60, 80, 220},
                                   {220, 200, 60}, {60, 200, 200}, {200, 60, 200}};
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const double latitude = 90 - (y + 0.5) * 180.0 / height;
        const int latitudeBand = latitude > 30 ? 0 : latitude < -30 ? 2 : 1;
        for (int x = 0; x < width; ++x) {
            const Rgb& c = palette[(x * 6 / width + 2 * latitudeBand + shift) % 6];
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return rgb;
}

bool writeBandPicture(const std::string& path, int width, int height, int shift) {
    const std::vector<uint8_t> png =
        polyorb::encodePng(width, height, 3, bandPixels(width, height, shift));
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return !png.empty() && file.good();
}

std::string scratch(const std::string& name) {
    return polyorbtest::processScratch().file(name);
}

std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string buildLine(const std::string& picture, const std::string& file) {
    return "polyorb: building the tile pyramid of " + picture + " (" + std::to_string(largeWidth) +
           "x" + std::to_string(largeHeight) + ", more than one 8192x4096 atlas keeps) into " +
           file + "\n";
}

// The mean difference of a 16 x 16 patch of a about (x, y) from b's about (bx, by), the largest
// channel's, leaving out the mesh's grey wire that the atlas frame draws over its picture.
double patchDifference(const Picture& a, int x, int y, const Picture& b, int bx, int by) {
    double sum = 0;
    int count = 0;
    for (int dy = -8; dy < 8; ++dy) {
        for (int dx = -8; dx < 8; ++dx) {
            const Rgb& p = a.at(x + dx, y + dy);
            const Rgb& q = b.at(bx + dx, by + dy);
            if (!gui::isWireGrey(p) && !gui::isWireGrey(q)) {
                sum += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
                ++count;
            }
        }
    }
    EXPECT_GT(count, 64) << "the wire covers the patch";
    return sum / std::max(count, 1);
}

class FromLargePicture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(writeBandPicture(scratch("large.png"), largeWidth, largeHeight, 0));
    }

    void SetUp() override {
        server_ = gui::sharedXServer(false);
        ASSERT_NE(server_, nullptr);
    }

    // The viewer with --from picture --smooth, its cache in cacheHome, the stats hook on.
    bool start(gui::ViewerApp& viewer, const std::string& picture, const std::string& cacheHome) {
        return viewer.start({"env", "POLYORB_TILE_STATS=1", "XDG_CACHE_HOME=" + cacheHome,
                             BUILT_POLYORB_PATH, "--from", picture, "--smooth"},
                            "", BUILT_POLYORB_PATH);
    }

    // The frame once every tile in view has come, and the stats line that said so.
    bool settledFrame(gui::ViewerApp& viewer, Picture& frame, TileStats& settled) {
        const bool came = gui::waitUntil(
            [&] {
                viewer.process().readAvailable();
                const std::vector<TileStats> all =
                    tiletest::parseStats(viewer.process().errorOutput());
                if (all.size() < 3 || all.back().missing != 0) {
                    return !viewer.process().running();
                }
                settled = all.back();
                return true;
            },
            std::chrono::milliseconds(60000));
        return came && viewer.process().running() && viewer.capture(frame);
    }

    // What the atlas shows of the same bands, from a picture half as large each way (one atlas
    // keeps it): the mesh at level 20, smooth, as the tiles are lit. Its cache folder stays empty.
    const Picture& atlasReference(int shift) {
        static std::map<int, Picture> made;
        if (made.count(shift) == 0) {
            const std::string picture = scratch("half" + std::to_string(shift) + ".png");
            const std::string cacheHome = scratch("half-cache" + std::to_string(shift));
            EXPECT_TRUE(writeBandPicture(picture, largeWidth / 2, largeHeight / 2, shift));
            gui::ViewerApp mesh(*server_);
            EXPECT_TRUE(
                mesh.start({"env", "POLYORB_TILE_STATS=1", "XDG_CACHE_HOME=" + cacheHome,
                            BUILT_POLYORB_PATH, "--from", picture, "--level", "20", "--smooth"},
                           "", BUILT_POLYORB_PATH));
            EXPECT_TRUE(mesh.capture(made[shift]));
            EXPECT_EQ(mesh.process().errorOutput(), "");
            // Mesa keeps its shader cache there too; the viewer's own folder is not made.
            EXPECT_FALSE(fs::exists(cacheHome + "/polyorb"))
                << "the atlas path made a cache folder";
        }
        return made[shift];
    }

    // The frame shows the bands as the atlas (atlasReference, taken before the viewer under test
    // started: windows are told by their title) does: at the middle (longitude -90, the
    // equator's band) and up north (the band past 30 degrees), whose colours differ.
    static void expectBands(const Picture& frame, const Picture& reference) {
        ASSERT_EQ(frame.width, reference.width);
        const int x = frame.width / 2;
        const int middle = frame.height / 2;
        const int north = middle - static_cast<int>(0.75 * gui::projectedRadius(3.0, frame.height));
        for (const int y : {middle, north}) {
            EXPECT_LT(patchDifference(frame, x, y, reference, x, y), 8) << "row " << y;
        }
        EXPECT_GT(patchDifference(reference, x, middle, reference, x, north), 60);
        if (::testing::Test::HasFailure()) {
            gui::keepPictureOnFailure(reference, FAILURE_PICTURE_DIR, "atlas");
        }
    }

    // The overlay's two tile lines, as --tiles draws them, for the settled counts.
    void expectTileLines(gui::ViewerApp& viewer, const TileStats& settled, int deepest) {
        Picture frame;
        const std::vector<gui::OverlayLine> lines = {
            {"Tile level: " + std::to_string(settled.level) + " of " + std::to_string(deepest), 0},
            {"Tiles resident: " + std::to_string(settled.resident) + " of " +
                 std::to_string(settled.budget),
             0}};
        const bool shown = viewer.waitForPicture(frame, [&](const Picture& p) {
            for (size_t i = 0; i < lines.size(); ++i) {
                const gui::TextComparison seen = gui::compareText(
                    p, gui::referenceText(lines[i].text), 1, p.height - 91 - 13 * int(i));
                if (seen.expectedLit == 0 || seen.missing != 0 || seen.extra != 0) {
                    return false;
                }
            }
            return true;
        });
        EXPECT_TRUE(shown) << lines[0].text << " / " << lines[1].text;
    }

    gui::XServer* server_ = nullptr;
};

TEST_F(FromLargePicture, BuildsItsPyramidInTheCacheShowsItAndReusesItNextTime) {
    const std::string picture = scratch("large.png");
    const std::string cacheHome = scratch("cache-reuse");
    const std::string folder = cacheHome + "/polyorb";
    std::string file;
    std::vector<uint8_t> built;
    struct stat first {};
    const Picture& reference = atlasReference(0);
    {
        gui::ViewerApp viewer(*server_);
        ASSERT_TRUE(start(viewer, picture, cacheHome));
        Picture frame;
        TileStats settled;
        ASSERT_TRUE(settledFrame(viewer, frame, settled));
        // One file in a private folder, named by the one line that said it was being built.
        const std::vector<std::string> names = filesIn(folder);
        ASSERT_EQ(names.size(), 1u);
        file = folder + "/" + names[0];
        const std::string& error = viewer.process().errorOutput();
        EXPECT_EQ(error.rfind(buildLine(picture, file), 0), 0u) << error;
        struct stat folderStatus {};
        ASSERT_EQ(::stat(folder.c_str(), &folderStatus), 0);
        EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
        // A whole pyramid of the picture, shown as --tiles shows one.
        polyorb::TilePyramidFile pyramid;
        std::string failure;
        ASSERT_TRUE(pyramid.open(file, failure)) << failure;
        EXPECT_EQ(pyramid.info().source, "large.png");
        EXPECT_EQ(pyramid.info().sourceWidth, largeWidth);
        EXPECT_EQ(pyramid.info().maxZoom, polyorb::deepestLevelFor(largeWidth));
        expectTileLines(viewer, settled, pyramid.info().maxZoom);
        expectBands(frame, reference);
        gui::keepPictureOnFailure(frame, FAILURE_PICTURE_DIR, "built");
        built = bytesOf(file);
        ASSERT_EQ(::stat(file.c_str(), &first), 0);
    }
    gui::ViewerApp again(*server_);
    ASSERT_TRUE(start(again, picture, cacheHome));
    Picture frame;
    TileStats settled;
    ASSERT_TRUE(settledFrame(again, frame, settled));
    EXPECT_EQ(again.process().errorOutput().find("building"), std::string::npos)
        << again.process().errorOutput();
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{fs::path(file).filename().string()});
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(bytesOf(file), built);
    expectBands(frame, reference);
    gui::keepPictureOnFailure(frame, FAILURE_PICTURE_DIR, "reused");
}

// The picture's time moved on (as a copy over it would), seconds later than it was.
bool touchLater(const std::string& path, int seconds) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    const timespec times[2] = {status.st_atim, {status.st_mtim.tv_sec + seconds, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

TEST_F(FromLargePicture, PictureChangedInPlaceGetsAPyramidOfItsOwn) {
    const std::string picture = scratch("changing.png");
    const std::string cacheHome = scratch("cache-changed");
    const std::string folder = cacheHome + "/polyorb";
    ASSERT_TRUE(writeBandPicture(picture, largeWidth, largeHeight, 0));
    const Picture& reference = atlasReference(3);
    std::vector<std::string> seen;
    std::vector<std::vector<uint8_t>> kept;
    // Built; then the same bytes at a later time; then other colours of the same size.
    for (int step = 0; step < 3; ++step) {
        if (step == 1) {
            ASSERT_TRUE(touchLater(picture, 5));
        } else if (step == 2) {
            ASSERT_TRUE(writeBandPicture(picture, largeWidth, largeHeight, 3));
            ASSERT_TRUE(touchLater(picture, 10));
        }
        gui::ViewerApp viewer(*server_);
        ASSERT_TRUE(start(viewer, picture, cacheHome));
        const std::vector<std::string> names = filesIn(folder);
        ASSERT_EQ(names.size(), seen.size() + 1) << "step " << step;
        std::string added;
        for (const std::string& name : names) {
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                added = name;
            }
        }
        EXPECT_EQ(viewer.process().errorOutput().rfind(buildLine(picture, folder + "/" + added), 0),
                  0u)
            << viewer.process().errorOutput();
        // The earlier pyramids stay as they were: none is replaced, none removed.
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(bytesOf(folder + "/" + seen[i]), kept[i]);
        }
        seen.push_back(added);
        kept.push_back(bytesOf(folder + "/" + added));
        if (step == 2) {
            Picture frame;
            TileStats settled;
            ASSERT_TRUE(settledFrame(viewer, frame, settled));
            expectBands(frame, reference);
            gui::keepPictureOnFailure(frame, FAILURE_PICTURE_DIR, "changed");
        }
    }
}

// What may already lie at the pyramid's name in the cache, none of it the viewer's pyramid of
// this picture.
struct Stranger {
    const char* name;
    bool (*write)(const std::string& path, const std::string& name);
};

bool writeWords(const std::string& path, const std::string&) {
    std::ofstream(path) << "notes of mine\n";
    return fs::file_size(path) > 0;
}

// A real pyramid, named for this cache file and made by the viewer, but of another picture.
bool writeOtherPyramid(const std::string& path, const std::string& name) {
    const std::string other = scratch("other.png");
    polyorb::PyramidOptions options;
    options.generator = "polyorb test";
    std::string error;
    return writeBandPicture(other, 1024, 512, 3) &&
           polyorb::makePyramidFile(other, path, name, options, error);
}

class StrangerInTheCache : public FromLargePicture,
                           public ::testing::WithParamInterface<Stranger> {};

TEST_P(StrangerInTheCache, IsLeftAsItIsAndThePyramidTakesTheNextName) {
    const Stranger& stranger = GetParam();
    const std::string picture = scratch("large.png");
    const std::string cacheHome = scratch(std::string("cache-") + stranger.name);
    const std::string folder = cacheHome + "/polyorb";
    ASSERT_TRUE(fs::create_directories(folder));
    const std::string name = polyorb::pyramidCacheName(picture, 0);
    ASSERT_FALSE(name.empty());
    const std::string planted = folder + "/" + name;
    ASSERT_TRUE(stranger.write(planted, name));
    const std::vector<uint8_t> plantedBytes = bytesOf(planted);
    const std::string next = folder + "/" + polyorb::pyramidCacheName(picture, 1);
    const Picture& reference = atlasReference(0);
    for (int run = 0; run < 2; ++run) {
        gui::ViewerApp viewer(*server_);
        ASSERT_TRUE(start(viewer, picture, cacheHome));
        Picture frame;
        TileStats settled;
        ASSERT_TRUE(settledFrame(viewer, frame, settled));
        const std::string& error = viewer.process().errorOutput();
        // Built under the next name the first time, reused from there the second.
        if (run == 0) {
            EXPECT_EQ(error.rfind(buildLine(picture, next), 0), 0u) << error;
        } else {
            EXPECT_EQ(error.find("building"), std::string::npos) << error;
        }
        EXPECT_EQ(bytesOf(planted), plantedBytes);
        EXPECT_EQ(filesIn(folder).size(), 2u);
        expectBands(frame, reference);
        gui::keepPictureOnFailure(frame, FAILURE_PICTURE_DIR, stranger.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StrangerInTheCache,
                         ::testing::Values(Stranger{"words", writeWords},
                                           Stranger{"otherPicturesPyramid", writeOtherPyramid}),
                         [](const ::testing::TestParamInfo<Stranger>& param) {
                             return std::string(param.param.name);
                         });

// Without an absolute XDG_CACHE_HOME the cache is HOME's .cache/polyorb.
TEST_F(FromLargePicture, CacheFallsBackToHomeWithoutAnAbsoluteCacheHome) {
    const std::string picture = scratch("large.png");
    for (const std::string& cacheHome : {std::string("unset"), std::string("rel")}) {
        const std::string home = scratch("home-" + cacheHome);
        ASSERT_TRUE(fs::create_directories(home));
        // env takes -u before its assignments.
        std::vector<std::string> command = {"env"};
        if (cacheHome == "unset") {
            command.insert(command.end(), {"-u", "XDG_CACHE_HOME"});
        }
        command.push_back("HOME=" + home);
        if (cacheHome == "rel") {
            command.push_back("XDG_CACHE_HOME=rel");
        }
        command.insert(command.end(), {BUILT_POLYORB_PATH, "--from", picture});
        gui::ViewerApp viewer(*server_);
        ASSERT_TRUE(viewer.start(command, home, BUILT_POLYORB_PATH));
        const std::vector<std::string> names = filesIn(home + "/.cache/polyorb");
        ASSERT_EQ(names.size(), 1u) << cacheHome;
        EXPECT_EQ(viewer.process().errorOutput().rfind(
                      buildLine(picture, home + "/.cache/polyorb/" + names[0]), 0),
                  0u)
            << viewer.process().errorOutput();
        EXPECT_FALSE(fs::exists(home + "/rel/polyorb")) << cacheHome;
    }
}

TEST_F(FromLargePicture, EveryNameTakenIsRefusedInOneLineBeforeAnyWindow) {
    const std::string picture = scratch("large.png");
    const std::string folder = scratch("cache-full") + "/polyorb";
    ASSERT_TRUE(fs::create_directories(folder));
    for (int attempt = 0; attempt < polyorb::pyramidCacheAttempts; ++attempt) {
        std::ofstream(folder + "/" + polyorb::pyramidCacheName(picture, attempt)) << attempt;
    }
    gui::ChildProcess process;
    ASSERT_TRUE(process.start(
        {"env", "XDG_CACHE_HOME=" + scratch("cache-full"), BUILT_POLYORB_PATH, "--from", picture},
        "", true));
    ASSERT_TRUE(process.waitForExit());
    EXPECT_TRUE(process.exitedNormally() && process.exitCode() == 1) << process.describeEnd();
    EXPECT_EQ(process.output(), "");
    const std::string& error = process.errorOutput();
    EXPECT_EQ(error.rfind("polyorb: cannot show " + picture + " through a pyramid: the 10 names " +
                              folder + " has for it (",
                          0),
              0u)
        << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    for (int attempt = 0; attempt < polyorb::pyramidCacheAttempts; ++attempt) {
        std::ifstream file(folder + "/" + polyorb::pyramidCacheName(picture, attempt));
        int held = -1;
        file >> held;
        EXPECT_EQ(held, attempt);
    }
    EXPECT_EQ(filesIn(folder).size(), static_cast<size_t>(polyorb::pyramidCacheAttempts));
}

TEST_F(FromLargePicture, PictureAsLargeAsTheLargestAtlasStillGoesThroughTheAtlas) {
    const std::string picture = scratch("largest-atlas.png");
    const std::string cacheHome = scratch("cache-atlas");
    ASSERT_TRUE(writeBandPicture(picture, 8192, 4096, 0));
    const Picture& reference = atlasReference(0);
    gui::ViewerApp viewer(*server_);
    ASSERT_TRUE(viewer.start({"env", "POLYORB_TILE_STATS=1", "XDG_CACHE_HOME=" + cacheHome,
                              BUILT_POLYORB_PATH, "--from", picture, "--level", "20", "--smooth"},
                             "", BUILT_POLYORB_PATH));
    Picture frame;
    ASSERT_TRUE(viewer.capture(frame));
    // The mesh's statistics and no tile at all: the frame of the atlas, not of a pyramid.
    ASSERT_TRUE(viewer.waitForOutputLines(1));
    viewer.process().readAvailable();
    EXPECT_EQ(viewer.process().errorOutput(), "");
    EXPECT_FALSE(fs::exists(cacheHome + "/polyorb"));
    expectBands(frame, reference);
}

#ifdef GDAL_MODULE_PATH
// A GeoTIFF, of which no atlas is made, goes through its pyramid even where one atlas would keep
// it: the viewer reads its size through GDAL's reader module, says why in its one line, and shows
// the bands the atlas shows of the same picture.
TEST_F(FromLargePicture, GeoTiffGoesThroughItsPyramidWhateverItsSize) {
    const std::string png = scratch("half-tiff.png");
    const std::string picture = scratch("half.tif");
    const std::string cacheHome = scratch("cache-tiff");
    ASSERT_TRUE(writeBandPicture(png, largeWidth / 2, largeHeight / 2, 0));
    ASSERT_EQ(
        polyorbtest::runShell("gdal_translate -q -of GTiff " + png + " " + picture).exitStatus, 0);
    const Picture& reference = atlasReference(0);
    gui::ViewerApp viewer(*server_);
    ASSERT_TRUE(start(viewer, picture, cacheHome));
    Picture frame;
    TileStats settled;
    ASSERT_TRUE(settledFrame(viewer, frame, settled));
    const std::vector<std::string> names = filesIn(cacheHome + "/polyorb");
    ASSERT_EQ(names.size(), 1u);
    const std::string& error = viewer.process().errorOutput();
    EXPECT_EQ(
        error.rfind("polyorb: building the tile pyramid of " + picture + " (" +
                        std::to_string(largeWidth / 2) + "x" + std::to_string(largeHeight / 2) +
                        ", a GeoTIFF or GDAL mosaic, which only a pyramid shows) into " +
                        cacheHome + "/polyorb/" + names[0] + "\n",
                    0),
        0u)
        << error;
    polyorb::TilePyramidFile pyramid;
    std::string failure;
    ASSERT_TRUE(pyramid.open(cacheHome + "/polyorb/" + names[0], failure)) << failure;
    EXPECT_EQ(pyramid.info().sourceWidth, largeWidth / 2);
    expectBands(frame, reference);
    gui::keepPictureOnFailure(frame, FAILURE_PICTURE_DIR, "geotiff");
}

// A mosaic GDAL cannot read is one line naming it, before any window and before the cache.
TEST_F(FromLargePicture, BrokenMosaicIsRefusedInOneLineBeforeAnyWindow) {
    const std::string picture = scratch("broken.vrt");
    std::ofstream(picture) << "<VRTDataset>";
    gui::ChildProcess process;
    ASSERT_TRUE(process.start(
        {"env", "XDG_CACHE_HOME=" + scratch("cache-broken"), BUILT_POLYORB_PATH, "--from", picture},
        "", true));
    ASSERT_TRUE(process.waitForExit());
    EXPECT_TRUE(process.exitedNormally() && process.exitCode() == 1) << process.describeEnd();
    EXPECT_EQ(process.errorOutput(),
              "polyorb: cannot read " + picture + ": not a picture GDAL can read\n");
    EXPECT_FALSE(fs::exists(scratch("cache-broken")));
}
#endif

}  // namespace
