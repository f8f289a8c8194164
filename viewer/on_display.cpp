#include <GL/freeglut.h>

#include "app_state.h"
#include "callbacks.h"
#include "globe_layers.h"
#include "overlay.h"
#include "tiled_globe.h"

namespace {

void drawWireframe() {
    static const GLfloat wireColour[] = {0.3f, 0.3f, 0.3f, 1.0f};
    glColor4fv(wireColour);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, sphere.positions.data());
    glDrawElements(GL_LINES, static_cast<GLsizei>(sphere.wireIndices.size()), GL_UNSIGNED_INT,
                   sphere.wireIndices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
}

void setMaterial() {
    static const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    static const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    static const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 128);
}

// The pyramid's globe: no wireframe in the filled mode, since at close range the mesh's lines
// would hide the ground; S chooses faceted or smooth lighting of the patches.
void drawTiledGlobe() {
    setMaterial();
    glShadeModel(requestedSmooth ? GL_SMOOTH : GL_FLAT);
    tiledGlobe->draw(orbitYaw, orbitPitch, windowWidth, windowHeight);
    glShadeModel(GL_SMOOTH);
    drawInfoOverlay();
    glutSwapBuffers();
}

}  // namespace

void onDisplay() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (tiledGlobe != nullptr) {
        drawTiledGlobe();
        return;
    }
    // onReshape leaves the identity here and every frame pops what it pushed.
    glPushMatrix();
    glTranslatef(0, 0, -viewDistance);
    glRotatef(orbitPitch, 1, 0, 0);
    glRotatef(orbitYaw, 0, 1, 0);
    glRotatef(-90, 1, 0, 0);  // the mesh's pole (+Z) points up on screen
    setMaterial();
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (renderMode == 2) {
        sphere.draw();
    } else {
        // The offset pushes the surface back so the wireframe on its edges passes GL_LEQUAL.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        sphere.draw();
        glDisable(GL_POLYGON_OFFSET_FILL);
        drawWireframe();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    drawGlobeLayers();
    drawInfoOverlay();
    glPopMatrix();
    glutSwapBuffers();
}
