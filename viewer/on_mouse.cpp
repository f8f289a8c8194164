#include <GL/freeglut.h>

#include "app_state.h"
#include "callbacks.h"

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
}

// Left drags orbit one degree per pixel; right drags move 0.2 units per pixel. Both steps share
// lastMouseY, so with both buttons held the distance does not change.
void onMouseMotion(int x, int y) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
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
