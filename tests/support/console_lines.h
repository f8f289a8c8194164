// What the viewer prints on its standard output at start.
#pragma once

#include <string>
#include <vector>

namespace gui {

// The statistics block of the start mesh, level 3 and flat.
inline const std::vector<std::string> startupStatistics = {
    "===== Polyorb =====",   "        Radius: 1",   "   Subdivision: 3",
    "    Smoothness: false", "Triangle Count: 180", "   Index Count: 540",
    "  Vertex Count: 540",   "  Normal Count: 540", "TexCoord Count: 540",
};

// Checks "window size: WxH", the outer size, which is never smaller than the drawing area.
void expectOuterSizeLine(const std::string& line, int width, int height);

}  // namespace gui
