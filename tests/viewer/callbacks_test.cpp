// The GLUT callbacks called directly, in a GLUT window of this test process on its own X server:
// what each event does to the viewer's globals, the mesh and the OpenGL state.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <regex>
#include <string>

#include "app_state.h"
#include "callbacks.h"
#include "cout_capture.h"
#include "fixed_gl_state.h"
#include "glut_window.h"
#include "overlay.h"

using polyorb::setFixedGlState;

namespace {

// One window for the whole process: GLUT can be initialised only once.
class GlutWindow : public ::testing::Environment {
  public:
    // Runs inside RUN_ALL_TESTS before the first test. The window has to be open first, because
    // setFixedGlState needs a current OpenGL context to act on.
    void SetUp() override {
        ASSERT_TRUE(gui::openHiddenGlutWindow(
            "viewer callbacks", GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL, 500, 500));
        setFixedGlState();
    }
};

// The initialiser runs before main, so the environment is registered by the time RUN_ALL_TESTS
// looks for it. GoogleTest takes ownership of the object; nothing here may delete it.
const auto* const glutWindow = ::testing::AddGlobalTestEnvironment(new GlutWindow);

using Matrix = std::array<GLfloat, 16>;

// Takes the name of the query (GL_MODELVIEW_MATRIX), not of the matrix mode (GL_MODELVIEW). OpenGL
// hands the values back column by column, so index 14 is the third row of the fourth column.
Matrix currentMatrix(GLenum which) {
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// OpenGL answers this query with two values, front faces then back faces, so the buffer must hold
// both.
std::array<GLint, 2> polygonMode() {
    std::array<GLint, 2> mode{};
    glGetIntegerv(GL_POLYGON_MODE, mode.data());
    return mode;
}

std::array<GLfloat, 4> currentColour() {
    std::array<GLfloat, 4> colour{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    return colour;
}

// Only for names that yield a single value: a query such as GL_VIEWPORT writes four integers and
// would run past the variable.
GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool enabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

// Every test starts from the state of a freshly started viewer after its first reshape.
class Callbacks : public ::testing::Test {
  protected:
    // The viewer's globals, the mesh and the GL context outlive each test, so whatever an earlier
    // test changed is put back here. Level 3 flat is the start the counts in the tests rely on.
    void SetUp() override {
        requestedSubdivision = 3;
        requestedSmooth = false;
        sphere.setSmooth(false);
        sphere.setSubdivision(3);
        const polyorbtest::CoutCapture quiet;  // the start-up resize lines are not the test's
        initAppState();
        onReshape(500, 500);
        // Presses of 'd' in an earlier test may have left line or point mode with depth test and
        // culling off.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // Each call takes one recorded error, so the loop drains them until none is left. TearDown
        // then reports only errors raised by the test itself.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// ---- keyboard

using Keyboard = Callbacks;

// The fixture starts at level 3, so the first press gives 4 and the seventeenth gives 20. The
// eighteenth must wrap to 1, not to 0 or 21.
TEST_F(Keyboard, SpaceStepsTheLevelToTwentyThenBackToOne) {
    for (int level = 4; level <= 20; ++level) {
        onKeyboard(' ', 0, 0);
        EXPECT_EQ(requestedSubdivision, level);
        EXPECT_EQ(sphere.subdivision, level);
    }
    // Each of the 20 faces is split into level squared triangles: 20 * 20 * 20 = 8000 at level 20,
    // and 20 * 1 = 20 at level 1.
    EXPECT_EQ(sphere.triangleCount(), 8000u);
    onKeyboard(' ', 0, 0);
    EXPECT_EQ(requestedSubdivision, 1);
    EXPECT_EQ(sphere.subdivision, 1);
    EXPECT_EQ(sphere.triangleCount(), 20u);
    EXPECT_FALSE(sphere.smooth);
}

TEST_F(Keyboard, SpaceKeepsTheSmoothStyle) {
    onKeyboard('s', 0, 0);
    onKeyboard(' ', 0, 0);
    EXPECT_TRUE(sphere.smooth);
    EXPECT_EQ(sphere.subdivision, 4);
    // Shared vertices are what tells a smooth mesh apart: several indices name the same vertex, so
    // there are fewer vertices than indices.
    EXPECT_LT(sphere.vertexCount(), sphere.indexCount());
}

struct KeyPair {
    unsigned char first;
    unsigned char second;
};

class SmoothKey : public Callbacks, public ::testing::WithParamInterface<KeyPair> {};

TEST_P(SmoothKey, TwoPressesRebuildSmoothThenFlatAgain) {
    onKeyboard(GetParam().first, 0, 0);
    EXPECT_TRUE(requestedSmooth);
    EXPECT_TRUE(sphere.smooth);
    // Smooth triangles share their vertices, flat ones own three each.
    EXPECT_LT(sphere.vertexCount(), 540u);
    // 20 * 3 * 3 = 180 triangles in both styles. The flat mesh needs 180 * 3 = 540 vertices, which
    // is the bound the smooth count must stay under and the exact count after the second press.
    EXPECT_EQ(sphere.triangleCount(), 180u);
    onKeyboard(GetParam().second, 0, 0);
    EXPECT_FALSE(requestedSmooth);
    EXPECT_FALSE(sphere.smooth);
    EXPECT_EQ(sphere.vertexCount(), 540u);
    EXPECT_EQ(sphere.subdivision, 3);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique in
// the suite. The pair s, S becomes "s_then_S".
std::string keyPairName(const ::testing::TestParamInfo<KeyPair>& info) {
    return std::string(1, static_cast<char>(info.param.first)) + "_then_" +
           std::string(1, static_cast<char>(info.param.second));
}

INSTANTIATE_TEST_SUITE_P(BothCases, SmoothKey,
                         ::testing::Values(KeyPair{'s', 's'}, KeyPair{'S', 'S'}, KeyPair{'s', 'S'}),
                         keyPairName);

struct ModeState {
    int mode;
    GLint polygonMode;
    bool depthAndCulling;
};

// The states after the first, second and third press. The fixture leaves mode 0, so the list
// starts with 1 and closes the cycle with 0.
const ModeState modeCycle[] = {{1, GL_LINE, false}, {2, GL_POINT, false}, {0, GL_FILL, true}};

class RenderModeKey : public Callbacks, public ::testing::WithParamInterface<unsigned char> {};

// One test walks the whole cycle, since each press builds on the mode the previous one left.
TEST_P(RenderModeKey, CyclesThreeModesWithTheirPolygonModeDepthAndCulling) {
    for (const ModeState& expected : modeCycle) {
        onKeyboard(GetParam(), 0, 0);
        EXPECT_EQ(renderMode, expected.mode);
        EXPECT_EQ(polygonMode(), (std::array<GLint, 2>{expected.polygonMode, expected.polygonMode}))
            << "mode " << expected.mode;
        EXPECT_EQ(enabled(GL_DEPTH_TEST), expected.depthAndCulling) << "mode " << expected.mode;
        EXPECT_EQ(enabled(GL_CULL_FACE), expected.depthAndCulling) << "mode " << expected.mode;
    }
}

// Uses the number because many of the ignored keys are control characters, which may not appear in
// a test name. 'd' becomes "code100".
std::string keyName(const ::testing::TestParamInfo<unsigned char>& info) {
    return "code" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(BothCases, RenderModeKey, ::testing::Values('d', 'D'), keyName);

// What a key press could change, gathered from the globals, the mesh and OpenGL so that two
// moments can be compared at once. A new field has to be added in take() and in operator== as
// well, or it is not compared.
struct ViewerSnapshot {
    int renderMode;
    int requestedSubdivision;
    bool requestedSmooth;
    int subdivision;
    bool smooth;
    unsigned vertexCount;
    float orbitYaw;
    float orbitPitch;
    float viewDistance;
    std::array<GLint, 2> polygonMode;
    bool depthTest;
    bool culling;

    // The leading :: is needed because the members hide the globals of the same name. The values
    // are matched to the members by position, so their order must follow the declarations above.
    static ViewerSnapshot take() {
        return {::renderMode,       ::requestedSubdivision, ::requestedSmooth,
                sphere.subdivision, sphere.smooth,          sphere.vertexCount(),
                ::orbitYaw,         ::orbitPitch,           ::viewDistance,
                ::polygonMode(),    enabled(GL_DEPTH_TEST), enabled(GL_CULL_FACE)};
    }
    // The floats are compared exactly on purpose: an ignored key should not write them at all, so
    // no rounding can come in.
    bool operator==(const ViewerSnapshot& o) const {
        return renderMode == o.renderMode && requestedSubdivision == o.requestedSubdivision &&
               requestedSmooth == o.requestedSmooth && subdivision == o.subdivision &&
               smooth == o.smooth && vertexCount == o.vertexCount && orbitYaw == o.orbitYaw &&
               orbitPitch == o.orbitPitch && viewDistance == o.viewDistance &&
               polygonMode == o.polygonMode && depthTest == o.depthTest && culling == o.culling;
    }
};

class IgnoredKey : public Callbacks, public ::testing::WithParamInterface<unsigned char> {};

TEST_P(IgnoredKey, ChangesNothing) {
    // Start from a mode other than the first, so a key that reset the mode would show.
    onKeyboard('d', 0, 0);
    // Taken after the 'd' press, so the reference is mode 1 with line polygons and with depth test
    // and culling off.
    const ViewerSnapshot before = ViewerSnapshot::take();
    onKeyboard(GetParam(), 17, 23);
    EXPECT_TRUE(ViewerSnapshot::take() == before) << "key code " << int{GetParam()};
}

// 26 and 28 are the neighbours of ESC, which is 27 and is left out because it ends the process.
// The codes with 128 added would act like 'd', 's' and space in a handler that dropped the top
// bit.
INSTANTIATE_TEST_SUITE_P(Keys, IgnoredKey,
                         ::testing::Values('a', 'x', 'e', 'q', 'c', '1', '\r', '\t', '\b', 0, 127,
                                           26, 28, 'd' + 128, 's' + 128, ' ' + 128),
                         keyName);

// EXPECT_EXIT runs the call in a child process, so this one survives. In the style main sets, the
// child starts the program anew and goes through the window and fixture set-up before it reaches
// the key.
TEST_F(Keyboard, EscapeExitsWithStatusZero) {
    EXPECT_EXIT(onKeyboard(27, 0, 0), ::testing::ExitedWithCode(0), "");
}

// ---- mouse

using Mouse = Callbacks;

// Each motion is measured from the previous one, not from the press. The second step is 104 - 110
// = -6 and 95 - 105 = -10, which takes yaw from 10 to 4 and pitch from 5 to -5.
TEST_F(Mouse, LeftDragTurnsOneDegreePerPixel) {
    onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    EXPECT_TRUE(leftButtonDown);
    onMouseMotion(110, 105);
    EXPECT_FLOAT_EQ(orbitYaw, 10.0f);
    EXPECT_FLOAT_EQ(orbitPitch, 5.0f);
    EXPECT_FLOAT_EQ(viewDistance, 3.0f);
    onMouseMotion(104, 95);
    EXPECT_FLOAT_EQ(orbitYaw, 4.0f);
    EXPECT_FLOAT_EQ(orbitPitch, -5.0f);
    onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 104, 95);
    EXPECT_FALSE(leftButtonDown);
    // With the button still counted as down, these 196 pixels to the right would take yaw to 200.
    onMouseMotion(300, 300);
    EXPECT_FLOAT_EQ(orbitYaw, 4.0f);
    EXPECT_FLOAT_EQ(orbitPitch, -5.0f);
}

// Starting from 3, 10 pixels down give 3 - 10 * 0.2 = 1, and 15 more give 1 - 3 = -2. The distance
// passes through zero and is not clamped. A fifth has no exact binary form, hence the tolerance.
TEST_F(Mouse, RightDragMovesAFifthOfAUnitPerPixelWithoutStop) {
    onMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 100, 100);
    onMouseMotion(100, 110);
    EXPECT_NEAR(viewDistance, 1.0f, 1e-6f);
    onMouseMotion(100, 125);
    EXPECT_NEAR(viewDistance, -2.0f, 1e-6f);
    onMouseMotion(130, 120);  // sideways and up: farther by one unit, no turn
    EXPECT_NEAR(viewDistance, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(orbitYaw, 0.0f);
    EXPECT_FLOAT_EQ(orbitPitch, 0.0f);
}

// If the right button also took effect, the 20 pixels down would bring the distance from 3 to -1.
TEST_F(Mouse, BothButtonsTurnButDoNotMove) {
    onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    onMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 100, 100);
    onMouseMotion(110, 120);
    EXPECT_FLOAT_EQ(orbitYaw, 10.0f);
    EXPECT_FLOAT_EQ(orbitPitch, 20.0f);
    EXPECT_FLOAT_EQ(viewDistance, 3.0f);
}

// The pointer jumps between the two drags. Measured from the old position (110, 100), the last
// motion would add 195 degrees of yaw; measured from the new press it adds 5, giving 10 + 5 = 15.
TEST_F(Mouse, EveryPressStartsTheDragWhereItIs) {
    onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    onMouseMotion(110, 100);
    onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 110, 100);
    onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 400);
    EXPECT_FLOAT_EQ(lastMouseX, 300.0f);
    EXPECT_FLOAT_EQ(lastMouseY, 400.0f);
    onMouseMotion(305, 400);
    EXPECT_FLOAT_EQ(orbitYaw, 15.0f);
    EXPECT_FLOAT_EQ(orbitPitch, 0.0f);
}

TEST_F(Mouse, MiddleButtonOnlyRecordsThePosition) {
    onMouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 40, 60);
    EXPECT_FLOAT_EQ(lastMouseX, 40.0f);
    EXPECT_FLOAT_EQ(lastMouseY, 60.0f);
    EXPECT_FALSE(leftButtonDown);
    EXPECT_FALSE(rightButtonDown);
    // A drag with no left or right button records nothing either.
    onMouseMotion(80, 90);
    EXPECT_FLOAT_EQ(lastMouseX, 40.0f);
    EXPECT_FLOAT_EQ(lastMouseY, 60.0f);
    EXPECT_FLOAT_EQ(orbitYaw, 0.0f);
    EXPECT_FLOAT_EQ(orbitPitch, 0.0f);
    EXPECT_FLOAT_EQ(viewDistance, 3.0f);
    // A release stores its position just as a press does.
    onMouseButton(GLUT_MIDDLE_BUTTON, GLUT_UP, 70, 20);
    EXPECT_FLOAT_EQ(lastMouseX, 70.0f);
    EXPECT_FLOAT_EQ(lastMouseY, 20.0f);
}

// Releases record the position too, so both are sent at (100, 100). The motion to 103 is then
// still 3 pixels from the recorded point.
TEST_F(Mouse, ReleaseOfTheOtherButtonKeepsTheDragGoing) {
    onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    onMouseButton(GLUT_RIGHT_BUTTON, GLUT_UP, 100, 100);
    onMouseButton(GLUT_MIDDLE_BUTTON, GLUT_UP, 100, 100);
    EXPECT_TRUE(leftButtonDown);
    EXPECT_FALSE(rightButtonDown);
    onMouseMotion(103, 100);
    EXPECT_FLOAT_EQ(orbitYaw, 3.0f);
}

// ---- reshape

using Reshape = Callbacks;

TEST_F(Reshape, ViewportAndPerspectiveFollowTheWindow) {
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);  // the display relies on finding the identity after a reshape
    std::string printed;
    {
        // The text has to be fetched inside the block, because the capture object is gone at its
        // end.
        const polyorbtest::CoutCapture capture;
        onReshape(800, 600);
        printed = capture.text();
    }
    EXPECT_EQ(windowWidth, 800);
    EXPECT_EQ(windowHeight, 600);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 800, 600}));
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), identity);

    // 45 degrees of vertical view, near plane 1, far plane 1000.
    const double f = 1.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0);
    const double aspect = static_cast<double>(800.0f / 600.0f);
    // With column order, p[0] and p[5] scale x and y, and p[10] and p[14] map depth: (1000 + 1) /
    // (1 - 1000) and 2 * 1000 * 1 / (1 - 1000). Here f is about 2.414, so p[5] is 2.414 and p[0]
    // is 2.414 / 1.333, about 1.811.
    const Matrix p = currentMatrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(p[0], f / aspect, 1e-5);
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[10], -1001.0 / 999.0, 1e-5);
    EXPECT_NEAR(p[11], -1.0, 1e-6);
    EXPECT_NEAR(p[14], -2000.0 / 999.0, 1e-5);
    EXPECT_NEAR(p[5] / p[0], 800.0 / 600.0, 1e-5);

    // The direct call does not resize the real window, so the numbers of the second line are left
    // open. regex_match must cover the whole text, so an extra line would fail.
    EXPECT_TRUE(std::regex_match(
        printed, std::regex("window resized: 800 x 600\nwindow size: [0-9]+x[0-9]+\n")))
        << printed;
}

// Width divided by a height of 0 would put infinities or NaNs into the matrix. The printed line
// and windowHeight must still show the real 0, not a substitute used for the division.
TEST_F(Reshape, ZeroHeightStillGivesAFiniteProjection) {
    {
        const polyorbtest::CoutCapture capture;
        onReshape(800, 0);
        EXPECT_EQ(capture.text().rfind("window resized: 800 x 0\n", 0), 0u);
    }
    EXPECT_EQ(windowHeight, 0);
    for (const GLfloat value : currentMatrix(GL_PROJECTION_MATRIX)) {
        EXPECT_TRUE(std::isfinite(value));
    }
    // The frame, overlay included, draws into the empty window without an OpenGL error.
    while (glGetError() != GL_NO_ERROR) {
    }
    // glOrtho reports GL_INVALID_VALUE when bottom equals top, so a zero height that reached such
    // a call would show up here.
    onDisplay();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- what a frame leaves behind

class FrameState : public Callbacks, public ::testing::WithParamInterface<int> {};

TEST_P(FrameState, OverlayLeavesTheStateOfTheRenderMode) {
    const int mode = GetParam();
    // The fixture leaves mode 0, so as many presses as the mode number lead to that mode.
    for (int press = 0; press < mode; ++press) {
        onKeyboard('d', 0, 0);
    }
    const Matrix projection = currentMatrix(GL_PROJECTION_MATRIX);
    glColor4f(0.1f, 0.2f, 0.9f, 0.5f);
    // The wire pass sets its grey before the overlay; without it the colour stays.
    const std::array<GLfloat, 4> colourBeforeOverlay =
        mode == 2 ? std::array<GLfloat, 4>{0.1f, 0.2f, 0.9f, 0.5f}
                  : std::array<GLfloat, 4>{0.3f, 0.3f, 0.3f, 1.0f};
    // Several frames in a row: what one frame leaves is what the next one starts from.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        onDisplay();
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
        // 1 is the depth of an untouched matrix stack, and 0 that of the attribute stack. A push
        // without its pop would add one per frame, which the repeated frames bring out.
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1);
        EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(integer(GL_ATTRIB_STACK_DEPTH), 0);
        EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), identity);
        EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(enabled(GL_DEPTH_TEST), mode == 0);
        EXPECT_EQ(enabled(GL_CULL_FACE), mode == 0);
        EXPECT_TRUE(enabled(GL_LIGHTING));
        EXPECT_TRUE(enabled(GL_TEXTURE_2D));
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
        EXPECT_EQ(currentColour(), colourBeforeOverlay);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

std::string modeName(const ::testing::TestParamInfo<int>& info) {
    return "mode" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(RenderModes, FrameState, ::testing::Values(0, 1, 2), modeName);

struct Enables {
    bool depthTest;
    bool texturing;
    bool lighting;
};

class Overlay : public Callbacks, public ::testing::WithParamInterface<Enables> {};

// Calls the overlay by itself, under a camera matrix and switches that a frame need not produce,
// so anything it restores to a fixed value instead of the found one is noticed.
TEST_P(Overlay, LeavesMatricesColourAndEnablesAsItFoundThem) {
    const Enables e = GetParam();
    glMatrixMode(GL_MODELVIEW);
    // Makes the depth 2, the value expected after the overlay. It also keeps the camera off the
    // base matrix, which the other tests expect to be the identity.
    glPushMatrix();
    glTranslatef(0, 0, -3);
    glRotatef(30, 1, 0, 0);
    const Matrix camera = currentMatrix(GL_MODELVIEW_MATRIX);
    const Matrix projection = currentMatrix(GL_PROJECTION_MATRIX);
    e.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    e.texturing ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    e.lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    // Four different values, each a sum of powers of two and so exact in binary, which lets the
    // colour be compared without a tolerance.
    glColor4f(0.25f, 0.5f, 0.75f, 0.125f);

    drawInfoOverlay();

    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 2);
    EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), camera);
    EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(enabled(GL_DEPTH_TEST), e.depthTest);
    EXPECT_EQ(enabled(GL_TEXTURE_2D), e.texturing);
    EXPECT_EQ(enabled(GL_LIGHTING), e.lighting);
    EXPECT_EQ(currentColour(), (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 0.125f}));
    // The stack belongs to the window that the tests share, so a matrix left on it would upset the
    // depths checked in later tests. The checks above are EXPECTs, which do not return early, so
    // this line is reached even when one fails.
    glPopMatrix();
}

std::string enablesName(const ::testing::TestParamInfo<Enables>& info) {
    const Enables& e = info.param;
    return std::string(e.depthTest ? "depth" : "noDepth") +
           (e.texturing ? "_texture" : "_noTexture") + (e.lighting ? "_light" : "_noLight");
}

// Six of the eight combinations; the two with lighting off and just one of the other switches on
// are not run.
INSTANTIATE_TEST_SUITE_P(EnableCombinations, Overlay,
                         ::testing::Values(Enables{true, true, true}, Enables{false, true, true},
                                           Enables{true, false, true}, Enables{false, false, true},
                                           Enables{true, true, false},
                                           Enables{false, false, false}),
                         enablesName);

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A fresh process for ESC's exit: a forked copy of one with a GL context may not exit
    // cleanly.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The window environment registered above is set up in here, ahead of the tests.
    return RUN_ALL_TESTS();
}
