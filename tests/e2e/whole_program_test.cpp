// The whole program in one run, as a user meets it: started by the README's run command (which
// builds it first) or from the current build, then every level and back, shading toggled on the
// way, the three render modes, an orbit, a zoom through the near plane to behind the eye and far
// out again, two resizes and ESC. Along the way the overlay and the pixels are read; at the end
// the exit status and both console streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console_lines.h"
#include "failure_picture.h"
#include "gl_driver.h"
#include "picture_measure.h"
#include "screen_checks.h"
#include "text_reference.h"
#include "viewer_app.h"

using polyorb::Picture;
using polyorb::Rgb;

namespace {

// Pixels of the rectangle [left, right) x [top, bottom) for which test holds.
int countIn(const Picture& picture, int left, int top, int right, int bottom,
            bool (*test)(const Rgb&)) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += test(picture.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The level-3 mesh lies inside the sphere, so its outline may fall a few percent short.
void expectRadius(const Picture& picture, double expected, const char* when) {
    const gui::DiscReach e = sphereExtent(picture);
    for (const double reach : {e.left, e.right, e.up, e.down}) {
        EXPECT_LE(reach, expected + 1.5) << when << ": expected a radius of about " << expected;
        EXPECT_GE(reach, 0.96 * expected - 1.0)
            << when << ": expected a radius of about " << expected;
    }
}

// How the viewer was started: the run script writes its install and build progress to
// standard error before the viewer starts.
enum class Launch { runScript, direct };

class Scenario {
  public:
    Scenario(gui::ViewerApp& viewer, Launch launch) : viewer_(viewer), launch_(launch) {}

    void run() {
        for (void (Scenario::*phase)() :
             {&Scenario::startUp, &Scenario::levelsAndShading, &Scenario::renderModes,
              &Scenario::orbit, &Scenario::zoom, &Scenario::resizes, &Scenario::quit}) {
            (this->*phase)();
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }

  private:
    bool waitForOverlay(int width, int height) {
        const std::vector<gui::OverlayLine> lines = gui::overlayFor(level_, smooth_, height);
        return viewer_.waitForPicture(current_, [&](const Picture& p) {
            return p.width == width && p.height == height && overlay_.showsAll(p, lines);
        });
    }

    bool waitForStart() {
        return viewer_.waitForPicture(current_, [this](const Picture& p) { return p == start_; });
    }

    void pressAndWaitForChange(const std::string& key) {
        const Picture before = current_;
        ASSERT_TRUE(viewer_.pressKey(key));
        ASSERT_TRUE(viewer_.waitForChange(before, current_)) << key << " changed nothing";
    }

    void rightDragAndWaitForChange(int fromY, int toY) {
        const Picture before = current_;
        ASSERT_TRUE(viewer_.drag(3, 250, fromY, 250, toY));
        ASSERT_TRUE(viewer_.waitForChange(before, current_))
            << "the right drag from " << fromY << " to " << toY << " changed nothing";
    }

    void startUp() {
        ASSERT_TRUE(viewer_.waitForOutputLines(11)) << viewer_.process().output();
        const std::vector<std::string> lines = viewer_.outputLines();
        for (std::size_t i = 0; i < gui::startupStatistics.size(); ++i) {
            EXPECT_EQ(lines[i], gui::startupStatistics[i]) << "line " << i + 1;
        }
        EXPECT_EQ(lines[9], "window resized: 500 x 500");
        gui::expectOuterSizeLine(lines[10], 500, 500);
        ASSERT_TRUE(waitForOverlay(500, 500)) << "the start-up overlay";
        start_ = current_;
        // Beside its atlas the sphere is coloured, not the grey of an untextured one.
        const Rgb& centre = start_.at(250, 250);
        EXPECT_FALSE(centre.r == centre.g && centre.g == centre.b) << "no texture in front";
    }

    // SPACE twenty times round all levels, S (or s) at four of them.
    void levelsAndShading() {
        for (int press = 1; press <= 20; ++press) {
            level_ = level_ == 20 ? 1 : level_ + 1;
            ASSERT_TRUE(viewer_.pressKey("space"));
            ASSERT_TRUE(waitForOverlay(500, 500)) << "SPACE to level " << level_;
            if (level_ == 5 || level_ == 12 || level_ == 20 || level_ == 2) {
                smooth_ = !smooth_;
                ASSERT_TRUE(viewer_.pressKey(level_ == 12 ? "S" : "s"));
                ASSERT_TRUE(waitForOverlay(500, 500))
                    << "S at level " << level_ << " to " << (smooth_ ? "smooth" : "flat");
            }
        }
        EXPECT_TRUE(waitForStart()) << "back at flat level 3, the picture is not the first one";
    }

    void renderModes() {
        const double inner = 0.9 * gui::projectedRadius(3.0, 500);
        pressAndWaitForChange("d");
        const gui::CircleCount background =
            gui::countInCentralCircle(current_, inner, gui::isBlack);
        EXPECT_GT(background.matching, background.total / 2) << "outlines: black between lines";
        EXPECT_GT(gui::countInCentralCircle(current_, inner, gui::isWireGrey).matching,
                  background.total / 50)
            << "outlines: grey wireframe";

        pressAndWaitForChange("D");
        const gui::CircleCount dark = gui::countInCentralCircle(current_, inner, gui::isBlack);
        EXPECT_GT(dark.matching, dark.total * 95 / 100) << "points: mostly black";
        EXPECT_LT(dark.matching, dark.total) << "points: some drawn";
        EXPECT_EQ(gui::countInCentralCircle(current_, inner, gui::isWireGrey).matching, 0)
            << "points: no wireframe";

        ASSERT_TRUE(viewer_.pressKey("d"));
        EXPECT_TRUE(waitForStart()) << "the third D does not bring back the filled sphere";
    }

    void orbit() {
        ASSERT_TRUE(viewer_.drag(1, 250, 250, 290, 270));
        ASSERT_TRUE(viewer_.waitForChange(start_, current_)) << "the left drag turned nothing";
        expectRadius(current_, gui::projectedRadius(3.0, 500), "turned");
        // The way back, started elsewhere: a drag counts from where its button went down.
        ASSERT_TRUE(viewer_.drag(1, 100, 400, 60, 380));
        EXPECT_TRUE(waitForStart()) << "the opposite drag does not turn the sphere back";
        // Out of the window with the button held and back to where it went down: the window
        // keeps the motion outside, so the sphere turns away and back again.
        ASSERT_TRUE(viewer_.drag(1, {{250, 250}, {650, 300}, {720, 600}, {250, 250}}));
        EXPECT_TRUE(waitForStart()) << "a drag across the window's border leaves it turned";
    }

    // 0.2 units per pixel: 3 -> 2.2 -> 1.6 -> -1.4 -> 13 -> 3.
    void zoom() {
        rightDragAndWaitForChange(250, 254);
        const gui::DiscReach near = sphereExtent(current_);
        for (const double reach : {near.left, near.right, near.up, near.down}) {
            EXPECT_GE(reach, 245) << "at 2.2 the sphere reaches every edge of the window";
        }
        EXPECT_EQ(countIn(current_, 490, 0, 500, 10, isSpherePixel), 0)
            << "at 2.2 the corners stay outside the sphere";
        EXPECT_EQ(countIn(current_, 490, 490, 500, 500, isSpherePixel), 0)
            << "at 2.2 the corners stay outside the sphere";

        // At 1.6 the near plane (1 unit from the eye) cuts off the cap facing the eye, and the
        // hole it leaves spans the window. Through it the inside shows only back faces, which
        // are culled, and the wireframe of the far half, which is not.
        rightDragAndWaitForChange(250, 253);
        EXPECT_EQ(countSpherePixels(current_), countIn(current_, 0, 0, 500, 500, gui::isWireGrey))
            << "at 1.6 the cut sphere shows a surface";
        for (const auto& [left, top] : {std::pair{0, 90}, {250, 90}, {0, 250}, {250, 250}}) {
            EXPECT_GT(countIn(current_, left, top, left + 250, top + 160, gui::isWireGrey), 0)
                << "at 1.6 no wireframe in the quarter at " << left << ", " << top;
        }
        // Points, without culling: the corners of the far half, and no wireframe.
        ASSERT_TRUE(viewer_.pressKey("d"));
        ASSERT_TRUE(viewer_.pressKey("d"));
        EXPECT_TRUE(viewer_.waitForPicture(current_, [](const Picture& p) {
            return countIn(p, 0, 0, p.width, p.height, gui::isWireGrey) == 0 &&
                   countSpherePixels(p) > 0;
        })) << "at 1.6 the points of the far half do not show";

        // At -1.4 the whole sphere lies behind the eye.
        rightDragAndWaitForChange(250, 265);
        EXPECT_EQ(countSpherePixels(current_), 0) << "behind the eye nothing shows";
        // Back to filled; nothing to see yet, so the next drag shows the change.
        ASSERT_TRUE(viewer_.pressKey("d"));

        rightDragAndWaitForChange(400, 328);
        const double far = gui::projectedRadius(13.0, 500);
        expectRadius(current_, far, "far away");
        const gui::CircleCount filled =
            gui::countInCentralCircle(current_, 0.8 * far, isSpherePixel);
        EXPECT_GT(filled.matching, filled.total * 9 / 10) << "far away the sphere is filled";

        rightDragAndWaitForChange(250, 300);
        expectRadius(current_, gui::projectedRadius(3.0, 500), "back at 3");
    }

    void resizes() {
        ASSERT_TRUE(viewer_.resize(800, 600));
        ASSERT_TRUE(viewer_.waitForOutputLines(13));
        std::vector<std::string> lines = viewer_.outputLines();
        EXPECT_EQ(lines[11], "window resized: 800 x 600");
        gui::expectOuterSizeLine(lines[12], 800, 600);
        ASSERT_TRUE(waitForOverlay(800, 600)) << "the overlay in the 800 x 600 window";
        expectRadius(current_, gui::projectedRadius(3.0, 600), "in the 800 x 600 window");

        ASSERT_TRUE(viewer_.resize(500, 500));
        ASSERT_TRUE(viewer_.waitForOutputLines(15));
        lines = viewer_.outputLines();
        EXPECT_EQ(lines[13], "window resized: 500 x 500");
        gui::expectOuterSizeLine(lines[14], 500, 500);
        ASSERT_TRUE(waitForOverlay(500, 500)) << "the overlay back in the 500 x 500 window";
    }

    void quit() {
        ASSERT_TRUE(viewer_.pressKey("Escape"));
        ASSERT_TRUE(viewer_.process().waitForExit()) << "the viewer still runs after ESC";
        EXPECT_TRUE(viewer_.process().exitedNormally() && viewer_.process().exitCode() == 0)
            << viewer_.process().describeEnd();

        const std::string& output = viewer_.process().output();
        const std::vector<std::string> lines = viewer_.outputLines();
        EXPECT_EQ(lines.size(), 15u) << output;
        ASSERT_FALSE(output.empty());
        EXPECT_EQ(output.back(), '\n') << "a line without its end";
        std::string expected;
        for (const std::string& line : gui::startupStatistics) {
            expected += line + "\n";
        }
        for (std::size_t i = 0; i < 3 && 10 + 2 * i < lines.size(); ++i) {
            const char* area[] = {"window resized: 500 x 500", "window resized: 800 x 600",
                                  "window resized: 500 x 500"};
            expected += std::string(area[i]) + "\n" + lines[10 + 2 * i] + "\n";
        }
        EXPECT_EQ(output, expected);

        const std::string& errors = viewer_.process().errorOutput();
        for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer"}) {
            EXPECT_EQ(errors.find(report), std::string::npos) << "sanitizer report:\n" << errors;
        }
        EXPECT_EQ(viewerErrors(errors), "");
    }

    // What the viewer itself wrote to standard error: after the run script's build progress,
    // which must be there, CMake's own lines ending with the viewer's target.
    std::string viewerErrors(const std::string& errors) const {
        if (launch_ == Launch::direct) {
            return errors;
        }
        EXPECT_NE(errors.find("-- Build files have been written to: "), std::string::npos)
            << "no configure progress on standard error:\n"
            << errors;
        const std::string built = "Built target polyorb\n";
        const std::size_t end = errors.rfind(built);
        if (end == std::string::npos) {
            ADD_FAILURE() << "no build progress on standard error:\n" << errors;
            return errors;
        }
        return errors.substr(end + built.size());
    }

    gui::ViewerApp& viewer_;
    Launch launch_;
    OverlayReader overlay_;
    Picture start_;
    Picture current_;
    int level_ = 3;
    bool smooth_ = false;
};

class WholeProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = gui::sharedXServer(false);
        ASSERT_NE(server_, nullptr) << "no X server for this test";
        // The overlay is read against text this process draws itself: with OpenGL, so the
        // driver is loaded from here on.
        gui::referenceText("Radius: 1.000");
        driverLibraries_ = keepGlDriverLoaded();
        viewer_ = std::make_unique<gui::ViewerApp>(*server_);
    }

    void TearDown() override {
        if (viewer_ == nullptr) {
            return;
        }
        gui::keepPictureOnFailure(viewer_->lastPicture(), FAILURE_PICTURE_DIR);
        viewer_->process().stop();
    }

    gui::ViewerApp& viewer() { return *viewer_; }
    const std::string& driverLibraries() const { return driverLibraries_; }

  private:
    std::string driverLibraries_;
    gui::XServer* server_ = nullptr;
    std::unique_ptr<gui::ViewerApp> viewer_;
};

TEST_F(WholeProgram, FromTheRunScript) {
    // The script configures and builds the viewer in a folder of this test's own first: on a
    // fresh folder and a slow machine that takes minutes.
    ASSERT_TRUE(viewer().start({"env", "POLYORB_BUILD_DIR=" RUN_BUILD_DIR, "tools/run.sh"},
                               PROJECT_ROOT, "./polyorb", std::chrono::minutes(30)));
    Scenario(viewer(), Launch::runScript).run();
    // The other two programs are built beside it, for the README's next commands.
    for (const char* program : {"/make_atlas/make_atlas", "/export/polyorb-export"}) {
        EXPECT_EQ(::access((std::string(RUN_BUILD_DIR) + program).c_str(), X_OK), 0) << program;
    }
}

TEST_F(WholeProgram, CurrentBuild) {
    std::vector<std::string> command = {"./polyorb"};
    if (builtWithAddressSanitizer()) {
        // The sanitized viewer, with the driver kept loaded so that its leaks, and only its,
        // are suppressed; a preloaded library comes after a dynamic sanitizer runtime.
        const std::string runtime = addressSanitizerRuntime();
        command = {"env", "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0",
                   "LD_PRELOAD=" + runtime + (runtime.empty() ? "" : " ") + driverLibraries(),
                   "./polyorb"};
    }
    ASSERT_TRUE(viewer().start(command, BUILD_VIEWER_DIR, "./polyorb"));
    Scenario(viewer(), Launch::direct).run();
}

}  // namespace
