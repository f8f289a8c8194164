// Small tile pyramids for the viewer's tiles mode, each texel's colour chosen by the test: a
// one-texel pattern at the deepest level, or a smooth picture whose every level agrees; and the
// viewer's stats lines read back.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "rgb.h"

namespace tiletest {

// Texel colour from its level, diamond, lattice sample (i, j) and the sample's sphere direction.
using TexelColour = std::function<polyorb::Rgb(int level, int diamond, int i, int j,
                                               const std::array<double, 3>& direction)>;

// Writes a pyramid of levels 0 to deepestLevel into path as PNG tiles; false when it cannot.
bool writePyramid(const std::string& path, int deepestLevel, const TexelColour& colour);

// A colour that changes smoothly over the sphere, never black, a few bands across a diamond so
// that a texel out of place shows.
polyorb::Rgb smoothColour(const std::array<double, 3>& direction);

// The viewer's POLYORB_TILE_STATS line, every ten frames.
struct TileStats {
    unsigned long long frame = 0;
    int resident = 0;
    int budget = 0;
    int level = 0;
    unsigned long missing = 0;
    double altitude = 0;
};

// Every stats line in a viewer's standard error, in order.
std::vector<TileStats> parseStats(const std::string& errorOutput);

}  // namespace tiletest
