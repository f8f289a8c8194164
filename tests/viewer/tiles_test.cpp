// The tiles mode on a private Xvfb, driven by real wheel notches and drags: the deepest texels
// on screen, tile edges against one big texture, frames while tiles load slowly, the lowest
// altitude, and a long orbit within the texture budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "failure_picture.h"
#include "picture_measure.h"
#include "png_encoder.h"
#include "scratch_folder.h"
#include "tile_camera.h"
#include "tile_pyramid.h"
#include "tile_pyramids.h"
#include "viewer_app.h"
#include "x_server.h"

using polyorb::Picture;
using polyorb::Rgb;
using tiletest::parseStats;
using tiletest::TileStats;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int checkerDeepest = 2;
constexpr int smoothDeepest = 3;

// One lattice sample in two at the deepest level dark, the other light; every coarser level the
// mean of the two, as the [1 2 1] filter makes it.
Rgb checkerTexel(int level, int, int i, int j, const std::array<double, 3>&) {
    const uint8_t grey = level < checkerDeepest ? 130 : ((i + j) % 2 == 0 ? 30 : 230);
    return {grey, grey, grey};
}

Rgb smoothTexel(int, int, int, int, const std::array<double, 3>& direction) {
    return tiletest::smoothColour(direction);
}

std::string pyramid(const std::string& name) {
    return polyorbtest::processScratch().file(name);
}

long residentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The picture's pixels away from the overlay's text, which changes with the counts.
bool underText(int x, int y, int height) {
    return (y < 110 && x < 260) || y >= height - 30;
}

class TilesView : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(
            tiletest::writePyramid(pyramid("checker.orbtiles"), checkerDeepest, checkerTexel));
        ASSERT_TRUE(tiletest::writePyramid(pyramid("smooth.orbtiles"), smoothDeepest, smoothTexel));
    }

    void SetUp() override {
        server_ = gui::sharedXServer(false);
        ASSERT_NE(server_, nullptr);
        viewer_ = std::make_unique<gui::ViewerApp>(*server_);
    }

    void TearDown() override {
        gui::keepPictureOnFailure(viewer_->lastPicture(), FAILURE_PICTURE_DIR);
    }

    // The viewer on a pyramid, with the stats hook and any other environment.
    bool start(const std::string& file, const std::vector<std::string>& arguments = {},
               const std::vector<std::string>& environment = {}) {
        std::vector<std::string> command = {"env", "POLYORB_TILE_STATS=1"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.insert(command.end(), {BUILT_POLYORB_PATH, "--tiles", file});
        command.insert(command.end(), arguments.begin(), arguments.end());
        return viewer_->start(command, "", BUILT_POLYORB_PATH);
    }

    std::vector<TileStats> stats() {
        viewer_->process().readAvailable();
        return parseStats(viewer_->process().errorOutput());
    }

    // Waits for a stats line after the ones seen so far that satisfies condition; the frames
    // it counts come after every input sent before the call.
    bool waitForStats(const std::function<bool(const TileStats&)>& condition, TileStats& found) {
        const std::size_t seen = stats().size();
        return gui::waitUntil(
                   [&] {
                       const std::vector<TileStats> all = stats();
                       // Two lines on, the frames are past whatever was queued when the wait began.
                       for (std::size_t i = seen + 2; i < all.size(); ++i) {
                           if (condition(all[i])) {
                               found = all[i];
                               return true;
                           }
                       }
                       return !viewer_->process().running();
                   },
                   std::chrono::milliseconds(60000)) &&
               viewer_->process().running();
    }

    // Every tile in view loaded for the view as it is now.
    bool waitForSettled(TileStats& settled) {
        return waitForStats([](const TileStats& s) { return s.missing == 0; }, settled);
    }

    gui::XServer* server_ = nullptr;
    std::unique_ptr<gui::ViewerApp> viewer_;
};

// How strongly the checker shows in the middle of the window: the mean distance from the mid
// grey, 0 where a coarser level (its mean) is drawn.
double checkerContrast(const Picture& p) {
    double distance = 0;
    for (int y = p.height / 2 - 50; y < p.height / 2 + 50; ++y) {
        for (int x = p.width / 2 - 50; x < p.width / 2 + 50; ++x) {
            distance += std::abs(p.at(x, y).g - 130);
        }
    }
    return distance / 10000;
}

// The largest spacing of the deepest level's samples about the sphere point under the middle of
// the start view, (0, -1, 0): found on a coarse search of every diamond.
double deepestSpacingAtStartCentre(int deepest) {
    const polyorb::Vec3 centre = {0, -1, 0};
    double best = -2;
    int bestDiamond = 0;
    double bestU = 0;
    double bestV = 0;
    for (int d = 0; d < 10; ++d) {
        for (int j = 0; j <= 200; ++j) {
            for (int i = 0; i <= 200; ++i) {
                const polyorb::Vec3 p = polyorb::directionOf(d, i / 200.0, j / 200.0);
                const double along = p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2];
                if (along > best) {
                    best = along;
                    bestDiamond = d;
                    bestU = i / 200.0;
                    bestV = j / 200.0;
                }
            }
        }
    }
    const double step = 1.0 / (240 << deepest);
    const polyorb::Vec3 p = polyorb::directionOf(bestDiamond, bestU, bestV);
    const polyorb::Vec3 pu = polyorb::directionOf(bestDiamond, bestU + step, bestV);
    const polyorb::Vec3 pv = polyorb::directionOf(bestDiamond, bestU, bestV + step);
    const auto distance = [](const polyorb::Vec3& a, const polyorb::Vec3& b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    };
    return std::max(distance(p, pu), distance(p, pv));
}

TEST_F(TilesView, FileThatIsNoPyramidIsRefusedInOneLineBeforeAnyWindow) {
    const std::string file = pyramid("words.orbtiles");
    std::ofstream(file) << "not a database\n";
    for (const std::string& path : {file, pyramid("absent.orbtiles")}) {
        gui::ChildProcess process;
        ASSERT_TRUE(process.start({BUILT_POLYORB_PATH, "--tiles", path}, "", true));
        ASSERT_TRUE(process.waitForExit());
        EXPECT_TRUE(process.exitedNormally() && process.exitCode() == 1) << process.describeEnd();
        // Nothing on standard output: the statistics come only with a window.
        EXPECT_EQ(process.output(), "");
        const std::string& error = process.errorOutput();
        EXPECT_EQ(error.rfind("polyorb: cannot read " + path + ": ", 0), 0u) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    }
}

TEST_F(TilesView, DeepestTexelsAreDrawnOnceTheyReachAboutAPixel) {
    ASSERT_TRUE(start(pyramid("checker.orbtiles")));
    const double spacing = deepestSpacingAtStartCentre(checkerDeepest);
    Picture frame;
    TileStats settled;
    // Coarser levels are the checker's mean, plain grey: the pattern shows only from the deepest
    // level, and it must show as soon as its texels cover a little more than a pixel.
    for (int notch = 1; notch <= 40; ++notch) {
        ASSERT_TRUE(viewer_->wheel(250, 250, true, 1));
        ASSERT_TRUE(waitForSettled(settled));
        ASSERT_TRUE(viewer_->capture(frame));
        // Straight down, a texel spans its spacing over the altitude times the focal length.
        const double texelPixels =
            spacing / settled.altitude * polyorb::TileCamera::focalPixels(frame.height);
        if (texelPixels >= 1.2) {
            EXPECT_LE(texelPixels, 1.5);
            EXPECT_EQ(settled.level, checkerDeepest);
            EXPECT_GT(checkerContrast(frame), 15) << "texels of " << texelPixels << " pixels";
            return;
        }
    }
    ADD_FAILURE() << "40 notches never brought the deepest texels to a pixel";
}

// Where the start view's tile edges fall on screen: diamond edges and diagonals, and the level 1
// tiles' edges, projected as the viewer's camera does.
std::vector<std::pair<int, int>> tileEdgePixels(int width, int height) {
    const polyorb::Rotation r = polyorb::viewRotation(0, 0);
    const double focal = polyorb::TileCamera::focalPixels(height);
    std::vector<std::pair<int, int>> pixels;
    for (int d = 0; d < 10; ++d) {
        for (int t = 0; t <= 400; ++t) {
            const double a = t / 400.0;
            const double lines[7][2] = {{a, 0},   {0, a}, {a, 1 - a}, {a, 0.5},
                                        {0.5, a}, {1, a}, {a, 1}};
            for (const auto& uv : lines) {
                const polyorb::Vec3 p = polyorb::directionOf(d, uv[0], uv[1]);
                const polyorb::Vec3 e = polyorb::rotate(r, p);
                const double z = e[2] - 3;
                // In front, well inside the disc: the outline differs in the mesh's view.
                if (e[2] < 0.6) {
                    continue;
                }
                pixels.push_back({static_cast<int>(std::lround(width / 2.0 + focal * e[0] / -z)),
                                  static_cast<int>(std::lround(height / 2.0 - focal * e[1] / -z))});
            }
        }
    }
    return pixels;
}

TEST_F(TilesView, TileEdgesMatchTheSameViewFromOneTexture) {
    // The same colours as one equirectangular picture, shown by the mesh viewer through its
    // 2048 x 1024 atlas on the finest smooth mesh; its wireframe's pixels are left out.
    const int width = 4096;
    const int height = 2048;
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const double lat = pi / 2 - (y + 0.5) * pi / height;
        for (int x = 0; x < width; ++x) {
            const double lon = -pi + (x + 0.5) * 2 * pi / width;
            const Rgb c = tiletest::smoothColour(
                {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)});
            uint8_t* o = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
    }
    const std::string picture = pyramid("smooth.png");
    {
        const std::vector<uint8_t> png = polyorb::encodePng(width, height, 3, rgb);
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    Picture reference;
    {
        gui::ViewerApp mesh(*server_);
        ASSERT_TRUE(mesh.start({BUILT_POLYORB_PATH, "--from", picture, "--level", "20", "--smooth"},
                               "", BUILT_POLYORB_PATH));
        ASSERT_TRUE(mesh.capture(reference));
    }
    ASSERT_TRUE(start(pyramid("smooth.orbtiles"), {"--smooth"}));
    TileStats settled;
    ASSERT_TRUE(waitForSettled(settled));
    Picture tiled;
    ASSERT_TRUE(viewer_->capture(tiled));
    ASSERT_EQ(tiled.width, reference.width);

    const auto difference = [&](int x, int y) {
        const Rgb& a = tiled.at(x, y);
        const Rgb& b = reference.at(x, y);
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    };
    // Everywhere inside the disc the two views agree closely...
    const double radius = 0.9 * gui::projectedRadius(3.0, tiled.height);
    double sum = 0;
    int count = 0;
    int far = 0;
    for (int y = 0; y < tiled.height; ++y) {
        for (int x = 0; x < tiled.width; ++x) {
            const double dx = x - tiled.width / 2.0;
            const double dy = y - tiled.height / 2.0;
            if (dx * dx + dy * dy > radius * radius || underText(x, y, tiled.height) ||
                gui::isWireGrey(reference.at(x, y))) {
                continue;
            }
            const int d = difference(x, y);
            sum += d;
            far += d > 16;
            ++count;
        }
    }
    EXPECT_LT(sum / count, 3.0);
    EXPECT_LT(far, count / 200) << far << " of " << count << " pixels differ by more than 16";
    // ...and along the tiles' edges as closely as anywhere: a seam is a line of differences.
    double edgeSum = 0;
    int edgeCount = 0;
    for (const auto& [x, y] : tileEdgePixels(tiled.width, tiled.height)) {
        if (!underText(x, y, tiled.height) && !gui::isWireGrey(reference.at(x, y))) {
            edgeSum += difference(x, y);
            ++edgeCount;
        }
    }
    ASSERT_GT(edgeCount, 1000);
    EXPECT_LT(edgeSum / edgeCount, sum / count + 0.5);
    gui::keepPictureOnFailure(reference, FAILURE_PICTURE_DIR, "one-texture");
}

TEST_F(TilesView, FramesWhileTilesLoadSlowlyShowNoBackgroundAndNoStrangeTile) {
    ASSERT_TRUE(start(pyramid("smooth.orbtiles"), {}, {"POLYORB_TILE_READ_DELAY_MS=80"}));
    ASSERT_TRUE(viewer_->wheel(250, 250, true, 20));
    const double altitude = 2 * std::pow(0.9, 20);
    // Frames from the first one at the new altitude until every tile is there.
    TileStats atAltitude;
    ASSERT_TRUE(waitForStats(
        [&](const TileStats& s) { return std::abs(s.altitude - altitude) < 1e-4 * altitude; },
        atAltitude));
    std::vector<Picture> loading;
    const bool loaded = gui::waitUntil(
        [&] {
            Picture frame;
            if (!viewer_->capture(frame)) {
                return true;
            }
            loading.push_back(frame);
            const std::vector<TileStats> all = stats();
            return all.back().missing == 0 && all.back().frame > atAltitude.frame;
        },
        std::chrono::milliseconds(60000), std::chrono::milliseconds(1));
    ASSERT_TRUE(loaded && viewer_->process().running()) << "the tiles never all came";
    TileStats settled;
    ASSERT_TRUE(waitForSettled(settled));
    Picture final;
    ASSERT_TRUE(viewer_->capture(final));
    ASSERT_GT(loading.size(), 3u);
    EXPECT_NE(loading.front(), final) << "no frame was seen while tiles were loading";
    for (std::size_t n = 0; n < loading.size(); ++n) {
        const Picture& frame = loading[n];
        int background = 0;
        double worstBlock = 0;
        // The ground fills the window; in 20 x 20 blocks a stand-in ancestor is a blurred copy
        // of the final tile, never another part of the globe.
        for (int by = 0; by + 20 <= frame.height; by += 20) {
            for (int bx = 0; bx + 20 <= frame.width; bx += 20) {
                double block = 0;
                int pixels = 0;
                for (int y = by; y < by + 20; ++y) {
                    for (int x = bx; x < bx + 20; ++x) {
                        if (underText(x, y, frame.height)) {
                            continue;
                        }
                        background += gui::isBlack(frame.at(x, y));
                        const Rgb& a = frame.at(x, y);
                        const Rgb& b = final.at(x, y);
                        block += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                        ++pixels;
                    }
                }
                if (pixels > 0) {
                    worstBlock = std::max(worstBlock, block / pixels / 3);
                }
            }
        }
        EXPECT_EQ(background, 0) << "frame " << n;
        EXPECT_LT(worstBlock, 12) << "frame " << n;
    }
}

TEST_F(TilesView, HundredNotchesInStopAboveTheGround) {
    ASSERT_TRUE(start(pyramid("smooth.orbtiles")));
    Picture frame;
    TileStats settled;
    for (int batch = 0; batch < 5; ++batch) {
        ASSERT_TRUE(viewer_->wheel(250, 250, true, 20));
        ASSERT_TRUE(waitForSettled(settled));
        ASSERT_TRUE(viewer_->capture(frame));
        int background = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                background += !underText(x, y, frame.height) && gui::isBlack(frame.at(x, y)) &&
                              (batch > 0 || std::hypot(x - 250, y - 250) < 200);
            }
        }
        EXPECT_EQ(background, 0) << "after " << (batch + 1) * 20 << " notches";
    }
    EXPECT_DOUBLE_EQ(settled.altitude, polyorb::TileCamera::lowestAltitude);
    EXPECT_EQ(settled.level, smoothDeepest);
    // Further notches change nothing: the lowest altitude holds.
    ASSERT_TRUE(viewer_->wheel(250, 250, true, 10));
    ASSERT_TRUE(waitForSettled(settled));
    EXPECT_DOUBLE_EQ(settled.altitude, polyorb::TileCamera::lowestAltitude);
    Picture after;
    ASSERT_TRUE(viewer_->capture(after));
    EXPECT_EQ(gui::countDifferentPixels(frame, after), 0);
}

TEST_F(TilesView, LongOrbitCloseInKeepsTexturesInBudgetAndMemoryFlat) {
    ASSERT_TRUE(start(pyramid("smooth.orbtiles"), {"--texture-memory", "16"}));
    ASSERT_TRUE(viewer_->wheel(250, 250, true, 30));
    TileStats settled;
    ASSERT_TRUE(waitForSettled(settled));
    const int pid = viewer_->process().pid();
    long early = -1;
    long late = -1;
    int mostResident = 0;
    int budget = 0;
    // Drags across the window until a few thousand frames have passed.
    for (int round = 0; viewer_->process().running(); ++round) {
        const std::vector<TileStats> all = stats();
        const unsigned long long frameNow = all.empty() ? 0 : all.back().frame;
        for (const TileStats& s : all) {
            mostResident = std::max(mostResident, s.resident);
            budget = s.budget;
        }
        if (early < 0 && frameNow >= 600) {
            early = residentKiB(pid);
        }
        if (frameNow >= 2400) {
            late = residentKiB(pid);
            break;
        }
        // Always the same way, so the ground keeps coming: east along the rows, one drag in four
        // down a column.
        std::vector<std::pair<int, int>> path;
        for (int i = 0; i <= 20; ++i) {
            const int along = 50 + i * 20;
            path.push_back(round % 4 != 3 ? std::pair{along, 150 + round % 3 * 100}
                                          : std::pair{150 + round % 3 * 100, along});
        }
        ASSERT_TRUE(viewer_->drag(1, path));
    }
    ASSERT_GT(budget, 0);
    EXPECT_LE(mostResident, budget);
    EXPECT_EQ(mostResident, budget) << "the orbit never filled the budget, so nothing was dropped";
    ASSERT_GT(early, 0);
    ASSERT_GT(late, 0);
    EXPECT_LT(late - early, 12 * 1024)
        << "resident memory grew from " << early << " KiB to " << late << " KiB";
}

}  // namespace
