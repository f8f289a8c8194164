/*
 * Turns key presses into changes of the viewer's shared state. Subdivision and smoothing are
 * passed straight on to the sphere mesh, while a mode change also sets OpenGL's polygon mode,
 * depth test and culling, which stay in force for later frames.
 */
#include <GL/gl.h>

#include <cstdlib>

#include "app_state.h"
#include "callbacks.h"
#include "globe_layers.h"

namespace {

void applyRenderMode(int mode) {
    // The mode is the index here, so it must stay within 0 to 2; the modulo in onKeyboard keeps it
    // there.
    static const GLenum polygonModes[3] = {GL_FILL, GL_LINE, GL_POINT};
    glPolygonMode(GL_FRONT_AND_BACK, polygonModes[mode]);
    if (mode == 0) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    } else {
        // Without depth test and culling, the far side shows through the lines or points.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
}

}  // namespace

void onKeyboard(unsigned char key, int /*x*/, int /*y*/) {
    switch (key) {
        case 27:
            std::exit(0);
        case ' ':
            requestedSubdivision = requestedSubdivision + 1;
            if (requestedSubdivision > 20) {
                requestedSubdivision = 1;
            }
            sphere.setSubdivision(requestedSubdivision);
            break;
        case 'D':
        case 'd':
            renderMode = (renderMode + 1) % 3;
            applyRenderMode(renderMode);
            break;
        case 'G':
        case 'g':
            toggleGraticule();
            break;
        case 'S':
        case 's':
            requestedSmooth = !requestedSmooth;
            sphere.setSmooth(requestedSmooth);
            break;
        default:
            break;
    }
}
