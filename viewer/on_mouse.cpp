#include <GL/freeglut.h>

#include "app_state.h"
#include "callbacks.h"
#include "tiled_globe.h"

void onMouseButton(int button, int state, int x, int y) {
    // Every press records the pointer, so a drag starts where the button went down.
    lastMouseX = static_cast<float>(x);
    lastMouseY = static_cast<float>(y);
    bool* flag = button == GLUT_LEFT_BUTTON    ? &leftButtonDown
                 : button == GLUT_RIGHT_BUTTON ? &rightButtonDown
                                               : nullptr;
    if (flag != nullptr && (state == GLUT_DOWN || state == GLUT_UP)) {
        *flag = state == GLUT_DOWN;
    }
    // The wheel's notches come as buttons 3 (away from the user: in) and 4; only the tiles mode
    // zooms with them.
    if (tiledGlobe != nullptr && state == GLUT_DOWN && (button == 3 || button == 4)) {
        tiledGlobe->camera.wheel(button == 3);
    }
}

namespace {

// The tiles mode: the ground under the pointer follows it, and right drags zoom in steps of the
// altitude, so the same drag means the same at every height.
void moveTileCamera(float fx, float fy) {
    polyorb::TileCamera& camera = tiledGlobe->camera;
    if (leftButtonDown) {
        const float step = static_cast<float>(camera.degreesPerPixel(windowHeight));
        orbitYaw = orbitYaw + (fx - lastMouseX) * step;
        lastMouseX = fx;
        orbitPitch = orbitPitch + (fy - lastMouseY) * step;
        lastMouseY = fy;
    }
    if (rightButtonDown) {
        camera.rightDrag(fy - lastMouseY);
        lastMouseY = fy;
    }
}

}  // namespace

// Left drags orbit one degree per pixel; right drags move 0.2 units per pixel. Both steps share
// lastMouseY, so with both buttons held the distance does not change.
void onMouseMotion(int x, int y) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (tiledGlobe != nullptr) {
        moveTileCamera(fx, fy);
        return;
    }
    if (leftButtonDown) {
        orbitYaw = orbitYaw + (fx - lastMouseX);
        lastMouseX = fx;
        orbitPitch = orbitPitch + (fy - lastMouseY);
        lastMouseY = fy;
    }
    if (rightButtonDown) {
        viewDistance = viewDistance - (fy - lastMouseY) * 0.2f;
        lastMouseY = fy;
    }
}
