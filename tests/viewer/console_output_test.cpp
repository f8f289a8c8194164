// What the viewer writes to its standard output, and how it ends.
#include <string>
#include <vector>

#include "console_lines.h"
#include "viewer_fixture.h"

namespace {

using ConsoleOutput = ViewerTest;

// Reading only after the process has ended makes the count final: nine statistics lines and two
// for the first reshape. The size is asserted before any line is indexed.
TEST_F(ConsoleOutput, StatisticsBlockThenFirstReshapeAndNothingElse) {
    ASSERT_TRUE(viewer().waitForOutputLines(11));
    ASSERT_TRUE(viewer().pressKey("Escape"));
    ASSERT_TRUE(viewer().process().waitForExit());
    const std::vector<std::string> lines = viewer().outputLines();
    ASSERT_EQ(lines.size(), 11u) << viewer().process().output();
    for (std::size_t i = 0; i < gui::startupStatistics.size(); ++i) {
        EXPECT_EQ(lines[i], gui::startupStatistics[i]) << "line " << i + 1;
    }
    EXPECT_EQ(lines[9], "window resized: 500 x 500");
    gui::expectOuterSizeLine(lines[10], 500, 500);
    // Nothing after the last line end either.
    EXPECT_EQ(viewer().process().output().back(), '\n');
}

// The start-up lines must be in before the resize, so that the two new ones are the twelfth and
// thirteenth, at indices 11 and 12.
TEST_F(ConsoleOutput, ResizePrintsDrawingAreaThenOuterSize) {
    ASSERT_TRUE(viewer().waitForOutputLines(11));
    ASSERT_TRUE(viewer().resize(800, 600));
    ASSERT_TRUE(viewer().waitForOutputLines(13));
    const std::vector<std::string> lines = viewer().outputLines();
    EXPECT_EQ(lines[11], "window resized: 800 x 600");
    gui::expectOuterSizeLine(lines[12], 800, 600);
}

TEST_F(ConsoleOutput, EscapeEndsTheProcessWithStatusZero) {
    ASSERT_TRUE(viewer().pressKey("Escape"));
    ASSERT_TRUE(viewer().process().waitForExit()) << "the viewer still runs after ESC";
    // An exit code means something only for a process that ended by itself and not by a signal, so
    // this is asserted first.
    ASSERT_TRUE(viewer().process().exitedNormally()) << viewer().process().describeEnd();
    EXPECT_EQ(viewer().process().exitCode(), 0);
}

// Covers three keys that act, one that does nothing ("x") and a left drag. The lines are counted
// after the exit, so output that came late would be included, and the total must still be the 11
// from the start.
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
