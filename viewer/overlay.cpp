/*
 * Draws bitmap text over the finished scene. drawInfoOverlay swaps both matrices for a projection
 * of one unit per window pixel, gathers the mesh's figures into strings and hands them line by
 * line to drawTextLine, which switches off the state that would tint or hide the glyphs and puts
 * it back. The figures are read afresh from the shared sphere and, in the tiles mode, from
 * tiledGlobe on every call.
 */
#include "overlay.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>

#include "app_state.h"
#include "tiled_globe.h"

void drawTextLine(const char* text, int x, int y, const float colour[4], void* font) {
    // These two groups cover the current colour, the raster position and the lighting state. The
    // texturing and depth-test enables belong to neither, so they are saved by hand below.
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    const bool texturing = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    // The raster position takes its colour from the current colour, so the colour comes first.
    glColor4fv(colour);
    glRasterPos2i(x, y);
    for (const char* c = text; *c != '\0'; ++c) {
        // Each call moves the raster position on by the glyph's width, so one glRasterPos2i serves
        // the whole string. The cast keeps bytes above 127 from turning into negative character
        // codes.
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    }
    // Only what was on before: the render modes turn the depth test off.
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    }
    if (texturing) {
        glEnable(GL_TEXTURE_2D);
    }
    glEnable(GL_LIGHTING);
    glPopAttrib();
}

namespace {

using Labels = Polyorb::Labels;

std::string labelled(const char* label, const std::string& value) {
    return std::string(label) + ": " + value;
}

}  // namespace

void drawInfoOverlay() {
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // GL_MODELVIEW must be current here: this push saves the scene's view, and the push after the
    // switch saves the projection.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // A window shrunk to nothing would make an empty, invalid box.
    glOrtho(0, std::max(windowWidth, 1), 0, std::max(windowHeight, 1), -1, 1);

    std::ostringstream radiusText;
    radiusText << std::fixed << std::setprecision(3) << sphere.radius;
    const std::string lines[8] = {
        labelled(Labels::subdivision, std::to_string(sphere.subdivision)),
        labelled(Labels::radius, radiusText.str()),
        labelled("Smooth", sphere.smooth ? "true" : "false"),
        labelled(Labels::triangles, std::to_string(sphere.triangleCount())),
        labelled(Labels::vertices, std::to_string(sphere.vertexCount())),
        labelled(Labels::indices, std::to_string(sphere.indexCount())),
        "SPACE: level  S: smooth  D: mode  ESC: quit",
        "Left drag: orbit  Right drag: zoom",
    };
    // The top block hangs from the top edge at a 13-pixel pitch; the hints sit on the bottom.
    const int y[8] = {windowHeight - 13,
                      windowHeight - 26,
                      windowHeight - 39,
                      windowHeight - 52,
                      windowHeight - 65,
                      windowHeight - 78,
                      14,
                      1};
    // In a window 600 pixels high the top block's baselines run from 587 down to 522, and the two
    // tile lines below follow at 509 and 496.
    for (int i = 0; i < 8; ++i) {
        drawTextLine(lines[i].c_str(), 1, y[i], white, GLUT_BITMAP_8_BY_13);
    }
    if (tiledGlobe != nullptr) {
        const polyorb::TileFrameCounts& counts = tiledGlobe->counts();
        const std::string tileLines[2] = {
            labelled("Tile level", std::to_string(counts.deepestLevel) + " of " +
                                       std::to_string(tiledGlobe->deepestLevel())),
            labelled("Tiles resident",
                     std::to_string(counts.resident) + " of " + std::to_string(counts.budget)),
        };
        drawTextLine(tileLines[0].c_str(), 1, windowHeight - 91, white, GLUT_BITMAP_8_BY_13);
        drawTextLine(tileLines[1].c_str(), 1, windowHeight - 104, white, GLUT_BITMAP_8_BY_13);
    }

    // The projection stack is still current, so it is popped first; only after the switch back
    // does the second pop restore the modelview matrix.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
