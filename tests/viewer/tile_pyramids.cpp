/*
 * Builds tile pyramids from a colour function and reads back the viewer's stats lines. The writer
 * goes through the levels from coarsest to deepest, asks the callback for each texel's colour, and
 * stores each tile as a PNG. Any failure ends the build with false, and the error text stays
 * inside. A smooth colour function is supplied for use as such a callback's source, and the parser
 * turns captured error output into records in the order printed.
 */
#include "tile_pyramids.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "png_encoder.h"
#include "tile_pyramid.h"

namespace tiletest {

bool writePyramid(const std::string& path, int deepestLevel, const TexelColour& colour) {
    // The result is ignored because having no earlier file at this path is fine.
    std::remove(path.c_str());
    polyorb::PyramidInfo info;
    info.name = "test";
    info.format = "png";
    info.maxZoom = deepestLevel;
    // Multiplication binds before the shift, so deepestLevel 3 gives 1200 << 3 = 9600 wide and
    // 4800 high.
    info.sourceWidth = 240 * 5 << deepestLevel;
    info.sourceHeight = info.sourceWidth / 2;
    info.source = "test";
    info.generator = "tiles_test";
    polyorb::TilePyramidWriter writer;
    std::string error;
    if (!writer.create(path, info, error)) {
        return false;
    }
    // One buffer serves all tiles, since the texel loops overwrite every byte before it is
    // encoded.
    std::vector<uint8_t> rgb(polyorb::tileSize * polyorb::tileSize * 3);
    for (int level = 0; level <= deepestLevel; ++level) {
        const int n = 1 << level;
        // A double, so that i / steps below keeps its fraction.
        const double steps = static_cast<double>(polyorb::latticeSteps(level));
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const polyorb::TileId tile{level, d, x, y};
                    for (int l = 0; l < polyorb::tileSize; ++l) {
                        for (int k = 0; k < polyorb::tileSize; ++k) {
                            const polyorb::LatticePoint p = polyorb::texelPoint(tile, k, l);
                            const polyorb::Rgb c =
                                colour(level, d, static_cast<int>(p.i), static_cast<int>(p.j),
                                       polyorb::directionOf(d, static_cast<double>(p.i) / steps,
                                                            static_cast<double>(p.j) / steps));
                            uint8_t* texel =
                                &rgb[(static_cast<std::size_t>(l) * polyorb::tileSize + k) * 3];
                            texel[0] = c.r;
                            texel[1] = c.g;
                            texel[2] = c.b;
                        }
                    }
                    if (!writer.addTile(
                            tile, polyorb::encodePng(polyorb::tileSize, polyorb::tileSize, 3, rgb),
                            error)) {
                        return false;
                    }
                }
            }
        }
    }
    return writer.finish(error);
}

polyorb::Rgb smoothColour(const std::array<double, 3>& d) {
    // Sines and cosines keep t within -1 to 1, so channels run from 50 to 230: no overflow, never
    // black.
    const auto band = [](double t) { return static_cast<uint8_t>(std::lround(140 + 90 * t)); };
    return {band(std::sin(60 * d[0] + 2 * d[2])), band(std::sin(52 * d[1] - 3 * d[0])),
            band(std::cos(56 * d[2] + d[1]))};
}

std::vector<TileStats> parseStats(const std::string& errorOutput) {
    std::vector<TileStats> all;
    std::istringstream lines(errorOutput);
    std::string line;
    while (std::getline(lines, line)) {
        TileStats s;
        // Only a line that yields all six values counts; other messages are skipped.
        if (std::sscanf(line.c_str(),
                        "polyorb: tiles at frame %llu: %d resident of %d, level %d, %lu missing, "
                        "altitude %lf",
                        &s.frame, &s.resident, &s.budget, &s.level, &s.missing, &s.altitude) == 6) {
            all.push_back(s);
        }
    }
    return all;
}

}  // namespace tiletest
