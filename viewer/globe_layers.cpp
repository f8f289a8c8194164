/*
 * Draws a GeoJSON layer and a graticule over the sphere from vertex arrays in client memory.
 * loadGlobeLayers flattens the file's lines into index pairs and copies its points side by side,
 * so that drawGlobeLayers needs few draw calls. Names take a second path: labelsInView projects
 * them while the mesh's matrices are in force, and drawLabels writes them under pixel matrices of
 * its own.
 */
#include "globe_layers.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <vector>

#include "app_state.h"
#include "geo_layers.h"
#include "overlay.h"

namespace {

using polyorb::SphereLine;
using polyorb::SpherePoint;

// Lines as the ends of their segments over one array of points: one draw call for all of them,
// however many short lines a file holds.
struct Segments {
    std::vector<SpherePoint> points;
    std::vector<GLuint> ends;

    // Indices start at first, so no segment joins two lines: a line of three points and then one
    // of two give 0-1, 1-2 and 3-4. A line of one point adds no segment.
    explicit Segments(const std::vector<SphereLine>& from = {}) {
        for (const SphereLine& line : from) {
            const auto first = static_cast<GLuint>(points.size());
            points.insert(points.end(), line.begin(), line.end());
            for (GLuint i = first; i + 1 < points.size(); ++i) {
                ends.insert(ends.end(), {i, i + 1});
            }
        }
    }
};

polyorb::GeoLayer layer;         // its points, for the labels
Segments lines;                  // its lines
std::vector<SpherePoint> marks;  // its points, side by side for one draw call
bool layerGiven = false;
bool graticuleShown = false;

struct GraticuleSegments {
    Segments lines;
    Segments marked;
};

// Made on the first call, so a run that never shows the graticule does not build it.
const GraticuleSegments& graticule() {
    static const GraticuleSegments made = [] {
        const polyorb::Graticule graticule = polyorb::makeGraticule();
        return GraticuleSegments{Segments(graticule.lines), Segments(graticule.marked)};
    }();
    return made;
}

// The page's colours (export/page/layers.js): opaque, so that lines and marks are known pixels.
const GLubyte lineColour[] = {255, 255, 0};
const GLubyte markColour[] = {255, 0, 255};
const GLubyte graticuleColour[] = {89, 140, 255};
const GLubyte markedColour[] = {191, 230, 255};

void drawLines(const Segments& segments, const GLubyte colour[3]) {
    // Tests ends, not points: lines of a single point leave points without segments. It also keeps
    // points[0] off an empty vector.
    if (segments.ends.empty()) {
        return;
    }
    glColor3ubv(colour);
    glVertexPointer(3, GL_FLOAT, sizeof(SpherePoint), &segments.points[0].x);
    glDrawElements(GL_LINES, static_cast<GLsizei>(segments.ends.size()), GL_UNSIGNED_INT,
                   segments.ends.data());
}

// name points into layer.points, so a label is valid until the layer is read again.
struct ShownLabel {
    const std::string* name;
    int x;
    int y;
};

// The names of the points on the side that faces the eye, in window pixels beside their marks.
std::vector<ShownLabel> labelsInView() {
    GLdouble modelView[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // OpenGL matrices are stored by column, so the terms of one row lie four apart.
    const auto eyeOf = [&](const SpherePoint& p, int row) {
        return modelView[row] * p.x + modelView[4 + row] * p.y + modelView[8 + row] * p.z +
               modelView[12 + row];
    };
    std::vector<ShownLabel> shown;
    // Counts named points in file order, facing or not, so turning the sphere does not change
    // which names are eligible.
    std::size_t named = 0;
    for (const polyorb::GeoPlace& place : layer.points) {
        if (place.name.empty() || ++named > polyorb::geoMaxLabels) {
            continue;
        }
        // Facing: the surface's outward direction points towards the eye at the origin.
        double facing = 0;
        // Minus the dot product of the outward direction and the point, both in eye space. With
        // the centre at z = -3 and radius 1, the near point at -2 gives 2, the far one at -4 gives
        // -4, and one at the side (1, 0, -3) gives -1: it is already past the horizon.
        for (int row = 0; row < 3; ++row) {
            const double at = eyeOf(place.at, row);
            facing -= (at - eyeOf({0, 0, 0}, row)) * at;
        }
        GLdouble x = 0;
        GLdouble y = 0;
        GLdouble z = 0;
        if (facing > 0 &&
            gluProject(place.at.x, place.at.y, place.at.z, modelView, projection, viewport, &x, &y,
                       &z) == GL_TRUE &&
            z > 0 && z < 1) {
            // gluProject counts y upwards, so the text starts 5 pixels right of the mark and 4
            // below it.
            shown.push_back({&place.name, static_cast<int>(x) + 5, static_cast<int>(y) - 4});
        }
    }
    return shown;
}

void drawLabels(const std::vector<ShownLabel>& labels) {
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit per pixel from the bottom left, as gluProject gives them. A side of 0 would make
    // glOrtho fail, hence the 1.
    glOrtho(0, std::max(windowWidth, 1), 0, std::max(windowHeight, 1), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (const ShownLabel& label : labels) {
        drawTextLine(label.name->c_str(), label.x, label.y, white, GLUT_BITMAP_8_BY_13);
    }
    // Above the overlay's two key hints.
    drawTextLine("Press G key to toggle the graticule", 1, 27, white, GLUT_BITMAP_8_BY_13);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The matrix mode is not among the attributes drawGlobeLayers saves, so it is set back here.
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

bool loadGlobeLayers(const std::string& path, std::string& error) {
    if (!polyorb::readGeoJson(path, layer, error)) {
        return false;
    }
    lines = Segments(layer.lines);
    // Segments holds its own copy of the points; layer stays for the names.
    layer.lines = {};
    marks.clear();
    for (const polyorb::GeoPlace& place : layer.points) {
        marks.push_back(place.at);
    }
    layerGiven = true;
    return true;
}

void toggleGraticule() {
    graticuleShown = !graticuleShown;
}

void drawGlobeLayers() {
    if (!layerGiven && !graticuleShown) {
        return;
    }
    // Covers the switches, colour, line width and point size changed below. The vertex array
    // switch is client state, which this does not save, so it is turned off by hand.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    const double lift = polyorb::layerLift * sphere.radius;
    glScaled(lift, lift, lift);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (graticuleShown) {
        drawLines(graticule().lines, graticuleColour);
        glLineWidth(2);
        drawLines(graticule().marked, markedColour);
        // Otherwise the file's lines would take the width of the marked ones.
        glLineWidth(1);
    }
    drawLines(lines, lineColour);
    if (!marks.empty()) {
        glColor3ubv(markColour);
        glPointSize(5);
        glVertexPointer(3, GL_FLOAT, sizeof(SpherePoint), &marks[0].x);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(marks.size()));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    // Has to come before glPopMatrix: the labels are projected with the same scaled matrix as
    // their marks.
    const std::vector<ShownLabel> labels = layerGiven ? labelsInView() : std::vector<ShownLabel>();
    glPopMatrix();
    if (layerGiven) {
        drawLabels(labels);
    }
    glPopAttrib();
}
