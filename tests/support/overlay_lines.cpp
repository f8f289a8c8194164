/*
 * Takes the expected counts from a mesh built here with the same level and style, so no count is
 * hard-coded.
 */
#include "overlay_lines.h"

#include "polyorb/polyorb.h"

namespace gui {

std::vector<OverlayLine> overlayFor(int level, bool smooth, int windowHeight) {
    const Polyorb mesh(1.0f, level, smooth);
    // Top lines sit 13 rows apart: height 600 gives 587 down to 522. The hints' rows ignore the
    // height.
    return {
        {"Subdivision: " + std::to_string(level), windowHeight - 13},
        {"Radius: 1.000", windowHeight - 26},
        {std::string("Smooth: ") + (smooth ? "true" : "false"), windowHeight - 39},
        {"Triangle Count: " + std::to_string(mesh.triangleCount()), windowHeight - 52},
        {"Vertex Count: " + std::to_string(mesh.vertexCount()), windowHeight - 65},
        {"Index Count: " + std::to_string(mesh.indexCount()), windowHeight - 78},
        {"SPACE: level  S: smooth  D: mode  ESC: quit", 14},
        {"Left drag: orbit  Right drag: zoom", 1},
    };
}

}  // namespace gui
