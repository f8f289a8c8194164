// What the viewer writes to its standard output, and how it ends.
#include <regex>
#include <string>
#include <vector>

#include "viewer_fixture.h"

namespace {

using ConsoleOutput = ViewerTest;

const std::vector<std::string> startupBlock = {
    "===== Polyorb =====",   "        Radius: 1",   "   Subdivision: 3",
    "    Smoothness: false", "Triangle Count: 180", "   Index Count: 540",
    "  Vertex Count: 540",   "  Normal Count: 540", "TexCoord Count: 540",
};

// "window size: WxH", the outer size, which is never smaller than the drawing area.
void expectOuterSizeLine(const std::string& line, int width, int height) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex("window size: ([0-9]+)x([0-9]+)")))
        << line;
    EXPECT_GE(std::stoi(match[1]), width) << line;
    EXPECT_GE(std::stoi(match[2]), height) << line;
}

TEST_F(ConsoleOutput, StatisticsBlockThenFirstReshapeAndNothingElse) {
    ASSERT_TRUE(viewer().waitForOutputLines(11));
    ASSERT_TRUE(viewer().pressKey("Escape"));
    ASSERT_TRUE(viewer().process().waitForExit());
    const std::vector<std::string> lines = viewer().outputLines();
    ASSERT_EQ(lines.size(), 11u) << viewer().process().output();
    for (std::size_t i = 0; i < startupBlock.size(); ++i) {
        EXPECT_EQ(lines[i], startupBlock[i]) << "line " << i + 1;
    }
    EXPECT_EQ(lines[9], "window resized: 500 x 500");
    expectOuterSizeLine(lines[10], 500, 500);
    // Nothing after the last line end either.
    EXPECT_EQ(viewer().process().output().back(), '\n');
}

TEST_F(ConsoleOutput, ResizePrintsDrawingAreaThenOuterSize) {
    ASSERT_TRUE(viewer().waitForOutputLines(11));
    ASSERT_TRUE(viewer().resize(800, 600));
    ASSERT_TRUE(viewer().waitForOutputLines(13));
    const std::vector<std::string> lines = viewer().outputLines();
    EXPECT_EQ(lines[11], "window resized: 800 x 600");
    expectOuterSizeLine(lines[12], 800, 600);
}

TEST_F(ConsoleOutput, EscapeEndsTheProcessWithStatusZero) {
    ASSERT_TRUE(viewer().pressKey("Escape"));
    ASSERT_TRUE(viewer().process().waitForExit()) << "the viewer still runs after ESC";
    ASSERT_TRUE(viewer().process().exitedNormally()) << viewer().process().describeEnd();
    EXPECT_EQ(viewer().process().exitCode(), 0);
}

TEST_F(ConsoleOutput, KeysAndDragsPrintNothing) {
    ASSERT_TRUE(viewer().waitForOutputLines(11));
    for (const char* key : {"space", "s", "d", "x"}) {
        ASSERT_TRUE(viewer().pressKey(key));
    }
    ASSERT_TRUE(viewer().drag(1, 250, 250, 270, 260));
    ASSERT_TRUE(viewer().pressKey("Escape"));
    ASSERT_TRUE(viewer().process().waitForExit());
    EXPECT_EQ(viewer().outputLines().size(), 11u) << viewer().process().output();
}

}  // namespace
