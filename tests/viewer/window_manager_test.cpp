// The viewer inside a window manager's frame (openbox): the outer size it reports and the close
// that the window manager asks for.
#include <regex>
#include <string>

#include "viewer_fixture.h"

namespace {

class FramedWindow : public ViewerTest {
  protected:
    FramedWindow() : ViewerTest(true) {}
};

// The frame adds a border and a title bar, so both outer numbers exceed the drawing area's.
void expectFramedSize(const std::string& line, int width, int height) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex("window size: ([0-9]+)x([0-9]+)")))
        << line;
    EXPECT_GT(std::stoi(match[1]), width) << line;
    EXPECT_GT(std::stoi(match[2]), height) << line;
}

TEST_F(FramedWindow, OuterSizeIncludesTheFrame) {
    ASSERT_TRUE(viewer().waitForOutputLines(11));
    const auto lines = viewer().outputLines();
    EXPECT_EQ(lines[9], "window resized: 500 x 500");
    expectFramedSize(lines[10], 500, 500);
}

TEST_F(FramedWindow, ResizeReportsDrawingAreaAndFramedSize) {
    ASSERT_TRUE(viewer().waitForOutputLines(11));
    ASSERT_TRUE(viewer().resize(800, 600));
    ASSERT_TRUE(viewer().waitForOutputLines(13));
    const auto lines = viewer().outputLines();
    EXPECT_EQ(lines[11], "window resized: 800 x 600");
    expectFramedSize(lines[12], 800, 600);
}

TEST_F(FramedWindow, CloseThroughTheWindowManagerEndsWithStatusZero) {
    ASSERT_TRUE(viewer().closeThroughWindowManager());
    ASSERT_TRUE(viewer().process().waitForExit()) << "the viewer still runs after the close";
    ASSERT_TRUE(viewer().process().exitedNormally()) << viewer().process().describeEnd();
    EXPECT_EQ(viewer().process().exitCode(), 0);
}

TEST_F(FramedWindow, KeysReachTheFramedWindow) {
    ASSERT_TRUE(viewer().pressKey("Escape"));
    ASSERT_TRUE(viewer().process().waitForExit());
    ASSERT_TRUE(viewer().process().exitedNormally()) << viewer().process().describeEnd();
    EXPECT_EQ(viewer().process().exitCode(), 0);
}

}  // namespace
