// The overlay's lines as the viewer should draw them, for reading them off a window picture.
#pragma once

#include <string>
#include <vector>

namespace gui {

struct OverlayLine {
    std::string text;
    int y;  // raster row of the line, counted up from the window's bottom edge
};

// The six lines at the top for the mesh of a level and style and the two hints at the bottom,
// in a window of the given height.
std::vector<OverlayLine> overlayFor(int level, bool smooth, int windowHeight);

}  // namespace gui
