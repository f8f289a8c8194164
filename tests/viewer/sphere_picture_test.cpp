// The sphere on screen: where the projection puts it, what each render mode shows, and how
// keys and drags change it. The viewer runs without its atlas, so the sphere is plain grey.
#include <chrono>
#include <thread>
#include <vector>

#include "picture_measure.h"
#include "viewer_fixture.h"

using polyorb::Picture;

namespace {

using gui::countInCentralCircle;
using gui::isBlack;
using gui::isWireGrey;
using gui::measureDisc;
using gui::projectedRadius;

// The mesh's corners lie on the sphere and its flat faces inside it, so its outline may fall
// short of the sphere's by a few percent at the coarse start level, never beyond it.
void expectDiscReach(const Picture& picture, double expected, double shortBy) {
    const gui::DiscReach reach = measureDisc(picture);
    std::vector<double> reaches = {reach.left, reach.right, reach.up};
    // Downward the key hints, 26 pixels high, join a disc that reaches them.
    if (expected < picture.height / 2.0 - 28) {
        reaches.push_back(reach.down);
    }
    for (const double r : reaches) {
        EXPECT_LE(r, expected + 1.5) << "expected about " << expected;
        EXPECT_GE(r, expected - shortBy) << "expected about " << expected;
    }
}

using SpherePicture = ViewerTest;

TEST_F(SpherePicture, LitDiscOfTheProjectedSizeInTheMiddleOfABlackWindow) {
    ASSERT_EQ(current.width, 500);
    ASSERT_EQ(current.height, 500);
    EXPECT_FALSE(isBlack(current.at(250, 250)));
    for (const auto& [x, y] : {std::pair{0, 0}, {499, 0}, {0, 499}, {499, 499}}) {
        EXPECT_TRUE(isBlack(current.at(x, y))) << x << ", " << y;
    }
    const double expected = projectedRadius(3.0, 500);  // about 213
    expectDiscReach(current, expected, 0.03 * expected);
    // Filled: no background shows anywhere inside the outline.
    EXPECT_EQ(countInCentralCircle(current, 0.95 * expected, isBlack).matching, 0);
}

TEST_F(SpherePicture, FineMeshReachesTheSphereOutline) {
    for (int level = 4; level <= 20; ++level) {
        pictureAfterKey("space");
    }
    expectDiscReach(current, projectedRadius(3.0, 500), 1.5);
}

TEST_F(SpherePicture, DCyclesFilledOutlinesAndPoints) {
    const Picture filled = current;
    const double inner = 0.9 * projectedRadius(3.0, 500);

    const Picture outlines = pictureAfterKey("d");
    const gui::CircleCount background = countInCentralCircle(outlines, inner, isBlack);
    const gui::CircleCount wire = countInCentralCircle(outlines, inner, isWireGrey);
    EXPECT_GT(background.matching, background.total / 2) << "background between the lines";
    EXPECT_GT(wire.matching, background.total / 50) << "grey lines over the sphere";

    const Picture points = pictureAfterKey("d");
    const gui::CircleCount dark = countInCentralCircle(points, inner, isBlack);
    EXPECT_GT(dark.matching, dark.total * 98 / 100) << "mostly black";
    EXPECT_LT(dark.matching, dark.total) << "with dots";
    EXPECT_EQ(countInCentralCircle(points, inner, isWireGrey).matching, 0) << "and no grey lines";

    ASSERT_TRUE(viewer().pressKey("d"));
    EXPECT_TRUE(viewer().waitForPicture(current, [&](const Picture& p) { return p == filled; }))
        << "the third press does not bring back the filled picture";
}

TEST_F(SpherePicture, OutlinesShowTheFarSideInEveryLaterFrame) {
    const double radius = projectedRadius(3.0, 500);
    const int nearLines = countInCentralCircle(current, radius, isWireGrey).matching;
    const Picture outlines = pictureAfterKey("d");
    const int allLines = countInCentralCircle(outlines, radius, isWireGrey).matching;
    // The far half's lines cross the near half's, so they add a good part of the count.
    EXPECT_GT(allLines, nearLines * 3 / 2) << "near side alone: " << nearLines;
    // Frames keep coming every 33 ms; the state of the mode must hold in each of them.
    for (int frame = 0; frame < 10; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(viewer().capture(current));
        ASSERT_EQ(gui::countDifferentPixels(current, outlines), 0) << "sample " << frame;
    }
}

TEST_F(SpherePicture, FilledModeDrawsTheNearLinesWhole) {
    const double radius = projectedRadius(3.0, 500);
    const Picture filled = current;
    const Picture outlines = pictureAfterKey("d");
    int nearLines = 0;
    int alsoInOutlines = 0;
    int allLines = 0;
    for (std::size_t i = 0; i < filled.pixels.size(); ++i) {
        nearLines += isWireGrey(filled.pixels[i]) ? 1 : 0;
        alsoInOutlines += isWireGrey(filled.pixels[i]) && isWireGrey(outlines.pixels[i]) ? 1 : 0;
        allLines += isWireGrey(outlines.pixels[i]) ? 1 : 0;
    }
    ASSERT_GT(allLines, 0);
    EXPECT_EQ(countInCentralCircle(filled, radius + 2, isWireGrey).matching, nearLines);
    // The filled sphere hides the far half, whose lines are the other half of all of them. If
    // the surface hid parts of the near lines too, far fewer would be left.
    EXPECT_GT(nearLines, allLines * 2 / 5) << "of " << allLines;
    EXPECT_GE(alsoInOutlines, nearLines * 19 / 20) << "the near lines lie where the lines are";
}

TEST_F(SpherePicture, SmoothShadingTogglesWithS) {
    const Picture flat = current;
    const Picture smooth = pictureAfterKey("s");
    expectDiscReach(smooth, projectedRadius(3.0, 500), 0.03 * projectedRadius(3.0, 500));
    ASSERT_TRUE(viewer().pressKey("S"));
    EXPECT_TRUE(viewer().waitForPicture(current, [&](const Picture& p) { return p == flat; }))
        << "a second press (upper case) does not bring back the flat sphere";
}

TEST_F(SpherePicture, TwentySpacePressesComeBackToTheStartLevel) {
    const Picture start = current;
    for (int press = 1; press < 20; ++press) {
        EXPECT_NE(pictureAfterKey("space"), start) << "press " << press;
    }
    ASSERT_TRUE(viewer().pressKey("space"));
    EXPECT_TRUE(viewer().waitForPicture(current, [&](const Picture& p) { return p == start; }));
}

TEST_F(SpherePicture, OtherKeysChangeNothing) {
    const Picture start = current;
    for (const char* key : {"a", "x", "Return", "Up", "F1", "z"}) {
        ASSERT_TRUE(viewer().pressKey(key));
    }
    // A key that does act, pressed last, shows when the ones before it have been handled.
    const Picture outlines = pictureAfterKey("d");
    ASSERT_TRUE(viewer().pressKey("d"));
    ASSERT_TRUE(viewer().pressKey("d"));
    EXPECT_TRUE(viewer().waitForPicture(current, [&](const Picture& p) { return p == start; }));
    EXPECT_NE(outlines, start);
}

TEST_F(SpherePicture, LeftDragTurnsTheSphereInPlace) {
    const Picture start = current;
    ASSERT_TRUE(viewer().drag(1, 250, 250, 262, 256));
    ASSERT_TRUE(viewer().waitForChange(start, current));
    expectDiscReach(current, projectedRadius(3.0, 500), 0.03 * projectedRadius(3.0, 500));
    // A drag counts from where its button went down: the way back, started elsewhere,
    // restores the start exactly.
    ASSERT_TRUE(viewer().drag(1, 100, 400, 88, 394));
    EXPECT_TRUE(viewer().waitForPicture(current, [&](const Picture& p) { return p == start; }));
}

TEST_F(SpherePicture, RightDragMovesTheSphereNearerAndFarther) {
    const Picture start = current;
    // Up by 5 pixels: 1 unit farther.
    ASSERT_TRUE(viewer().drag(3, 250, 250, 250, 245));
    ASSERT_TRUE(viewer().waitForChange(start, current));
    expectDiscReach(current, projectedRadius(4.0, 500), 0.03 * projectedRadius(4.0, 500));
    // Down by 6 pixels: 1.2 units nearer, at 2.8.
    const Picture far = current;
    ASSERT_TRUE(viewer().drag(3, 250, 250, 250, 256));
    ASSERT_TRUE(viewer().waitForChange(far, current));
    expectDiscReach(current, projectedRadius(2.8, 500), 0.03 * projectedRadius(2.8, 500));
}

TEST_F(SpherePicture, MiddleDragChangesNothing) {
    const Picture start = current;
    ASSERT_TRUE(viewer().drag(2, 250, 250, 300, 320));
    // The left drag that follows turns the sphere by its own length only.
    ASSERT_TRUE(viewer().drag(1, 250, 250, 262, 256));
    ASSERT_TRUE(viewer().waitForChange(start, current));
    ASSERT_TRUE(viewer().drag(1, 100, 400, 88, 394));
    EXPECT_TRUE(viewer().waitForPicture(current, [&](const Picture& p) { return p == start; }));
}

TEST_F(SpherePicture, ResizeKeepsTheSphereCentredAndRound) {
    ASSERT_TRUE(viewer().resize(800, 600));
    ASSERT_TRUE(waitForFrameOfSize(800, 600));
    // The field of view is vertical: the outline scales with the height only.
    expectDiscReach(current, projectedRadius(3.0, 600), 0.03 * projectedRadius(3.0, 600));
}

}  // namespace
