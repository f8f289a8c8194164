// The statistics block, byte for byte, and the flush after it.
#include <gtest/gtest.h>

#include <string>

#include "cout_capture.h"
#include "mesh_test_support.h"
#include "polyorb/polyorb.h"

namespace {

using polyorbtest::CoutCapture;

// Builds one sphere per table row and compares what printStats writes with the row's literal text,
// then checks that no output is left unflushed.
struct StatsCase {
    const char* name;
    float radius;
    int level;
    bool smooth;
    const char* text;
};

// Flat rows have 20 x level x level triangles with three vertices each: level 3 gives 180 and 540.
// Smooth level 4 shares vertices, (10 x 4 + 1)(4 + 1) = 205. Level -1 is printed as given but has
// the counts of level 1. Radii show six significant digits, the stream default.
const StatsCase statsCases[] = {
    {"StartUpSphere", 1.0f, 3, false,
     "===== Polyorb =====\n"
     "        Radius: 1\n"
     "   Subdivision: 3\n"
     "    Smoothness: false\n"
     "Triangle Count: 180\n"
     "   Index Count: 540\n"
     "  Vertex Count: 540\n"
     "  Normal Count: 540\n"
     "TexCoord Count: 540\n"},
    {"SmoothLevelFour", 2.5f, 4, true,
     "===== Polyorb =====\n"
     "        Radius: 2.5\n"
     "   Subdivision: 4\n"
     "    Smoothness: true\n"
     "Triangle Count: 320\n"
     "   Index Count: 960\n"
     "  Vertex Count: 205\n"
     "  Normal Count: 205\n"
     "TexCoord Count: 205\n"},
    {"SmoothBelowLevelOne", 0.1f, -1, true,
     "===== Polyorb =====\n"
     "        Radius: 0.1\n"
     "   Subdivision: -1\n"
     "    Smoothness: true\n"
     "Triangle Count: 20\n"
     "   Index Count: 60\n"
     "  Vertex Count: 22\n"
     "  Normal Count: 22\n"
     "TexCoord Count: 22\n"},
    {"FlatLevelTwentyOddRadius", 1.23456789f, 20, false,
     "===== Polyorb =====\n"
     "        Radius: 1.23457\n"
     "   Subdivision: 20\n"
     "    Smoothness: false\n"
     "Triangle Count: 8000\n"
     "   Index Count: 24000\n"
     "  Vertex Count: 24000\n"
     "  Normal Count: 24000\n"
     "TexCoord Count: 24000\n"},
};

class PrintStats : public ::testing::TestWithParam<StatsCase> {};

TEST_P(PrintStats, WritesTheNineLinesAndFlushesAfterTheLast) {
    const StatsCase& c = GetParam();
    const Polyorb mesh(c.radius, c.level, c.smooth);
    CoutCapture capture;
    mesh.printStats();
    EXPECT_EQ(capture.text(), c.text);
    EXPECT_GE(capture.flushes(), 1);
    // Equal lengths mean the last flush came after the final character; a flush followed by more
    // text would fail here.
    EXPECT_EQ(capture.flushedLength(), capture.text().size());
}

// Row names become test names, so each must be unique and purely alphanumeric or underscore.
INSTANTIATE_TEST_SUITE_P(Cases, PrintStats, ::testing::ValuesIn(statsCases),
                         meshtest::caseName<StatsCase>);

}  // namespace
