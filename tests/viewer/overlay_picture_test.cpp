// The overlay text on screen, compared pixel for pixel with what GLUT's 8 by 13 font draws
// for the expected text at the expected place.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "overlay_lines.h"
#include "picture_measure.h"
#include "text_reference.h"
#include "viewer_fixture.h"

using polyorb::Picture;

namespace {

using gui::overlayFor;
using gui::OverlayLine;

// Each line must light exactly the font's pixels, white, starting one pixel from the left.
void expectLines(const Picture& picture, const std::vector<OverlayLine>& lines) {
    for (const OverlayLine& line : lines) {
        const gui::TextMask mask = gui::referenceText(line.text);
        const gui::TextComparison seen = gui::compareText(picture, mask, 1, line.y);
        ASSERT_GT(seen.expectedLit, 0) << line.text;
        EXPECT_EQ(seen.missing, 0) << "\"" << line.text << "\" at row " << line.y;
        EXPECT_EQ(seen.extra, 0) << "\"" << line.text << "\" at row " << line.y;
        // The glyph's own bearing comes on top of the line's start at x = 1.
        EXPECT_EQ(seen.firstLitColumn, 1 + mask.left) << line.text;
    }
}

using OverlayPicture = ViewerTest;

TEST_F(OverlayPicture, EightLinesInTheFontAtTheirPlaces) {
    expectLines(current, overlayFor(3, false, 500));
}

TEST_F(OverlayPicture, BlockStartsOnePixelFromTheLeftEdge) {
    // The font's glyphs start a little right of the raster position, each by its own bearing
    // (measured on the reference); the leftmost of the eight first glyphs marks the block's edge.
    int edge = current.width;
    for (const OverlayLine& line : overlayFor(3, false, 500)) {
        edge = std::min(edge, 1 + gui::referenceText(line.text).left);
    }
    ASSERT_GE(edge, 1);
    int firstWhite = current.width;
    for (int y = 0; y < current.height; ++y) {
        for (int x = 0; x < firstWhite; ++x) {
            if (gui::isWhite(current.at(x, y))) {
                firstWhite = x;
            }
        }
    }
    EXPECT_EQ(firstWhite, edge);
}

TEST_F(OverlayPicture, WhiteOverTheSphereInEveryRenderMode) {
    // 5 pixels down with the right button: 1 unit nearer, so the sphere fills nearly all the
    // window; any nearer and the near plane cuts it open.
    ASSERT_TRUE(viewer().drag(3, 250, 250, 250, 255));
    const Picture start = current;
    ASSERT_TRUE(viewer().waitForChange(start, current));
    ASSERT_FALSE(gui::isBlack(current.at(5, 60))) << "the sphere lies under the top block";
    ASSERT_FALSE(gui::isBlack(current.at(40, 490))) << "and under the hints";
    const std::vector<OverlayLine> lines = overlayFor(3, false, 500);
    expectLines(current, lines);
    for (int mode = 1; mode <= 2; ++mode) {
        pictureAfterKey("d");
        SCOPED_TRACE("render mode " + std::to_string(mode));
        expectLines(current, lines);
    }
}

TEST_F(OverlayPicture, SmoothLineAndCountsFollowS) {
    pictureAfterKey("s");
    expectLines(current, overlayFor(3, true, 500));
}

TEST_F(OverlayPicture, LevelLineAndCountsFollowSpace) {
    pictureAfterKey("space");
    expectLines(current, overlayFor(4, false, 500));
    pictureAfterKey("s");
    pictureAfterKey("space");
    expectLines(current, overlayFor(5, true, 500));
}

TEST_F(OverlayPicture, TopBlockFollowsTheTopEdgeAndHintsStayAtTheBottom) {
    ASSERT_TRUE(viewer().resize(800, 600));
    ASSERT_TRUE(waitForFrameOfSize(800, 600));
    expectLines(current, overlayFor(3, false, 600));
}

// Every pixel the given lines light, as picture coordinates.
std::set<std::pair<int, int>> litByLines(const std::vector<OverlayLine>& lines, int height) {
    std::set<std::pair<int, int>> lit;
    for (const OverlayLine& line : lines) {
        for (const gui::TextPixel& p : gui::referenceText(line.text).lit) {
            lit.insert({1 + p.dx, height - 1 - (line.y + p.dy)});
        }
    }
    return lit;
}

TEST_F(OverlayPicture, ShortWindowLeavesOutLinesThatStartBelowIt) {
    constexpr int height = 70;  // the sixth line would start at row -8
    ASSERT_TRUE(viewer().resize(500, height));
    ASSERT_TRUE(waitForFrameOfSize(500, height));
    std::vector<OverlayLine> lines = overlayFor(3, false, height);
    ASSERT_LT(lines[5].y, 0);
    const OverlayLine outside = lines[5];
    lines.erase(lines.begin() + 5);
    // Left of the small sphere only the text is white; the lines overlap, so compare the union.
    const std::set<std::pair<int, int>> expected = litByLines(lines, height);
    const std::set<std::pair<int, int>> withOutside = litByLines({outside}, height);
    int outsideInWindow = 0;
    for (const auto& pixel : withOutside) {
        outsideInWindow += pixel.second < height && !expected.count(pixel) ? 1 : 0;
    }
    ASSERT_GT(outsideInWindow, 0) << "the sixth line, if drawn, would show";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 200; ++x) {
            EXPECT_EQ(gui::isWhite(current.at(x, y)), expected.count({x, y}) == 1)
                << x << ", " << y;
        }
    }
    // The viewer goes on: back at full height the whole overlay is there again.
    ASSERT_TRUE(viewer().resize(500, 500));
    ASSERT_TRUE(waitForFrameOfSize(500, 500));
    expectLines(current, overlayFor(3, false, 500));
    EXPECT_TRUE(viewer().process().running());
}

}  // namespace
