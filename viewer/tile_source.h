// The viewer's side of the tiles library: the pyramid's file opened once, a reader for each
// loading thread, and the sphere point of a diamond point.
#pragma once

#include <string>

#include "tile_camera.h"
#include "tile_loader.h"

namespace polyorb {

struct TileSourceInfo {
    int deepestLevel = 0;
};

// Checks that path is a pyramid the viewer can show; false with the one-line reason.
bool openTileSource(const std::string& path, TileSourceInfo& info, std::string& failure);

// A reader of path's tiles for one thread. With POLYORB_TILE_READ_DELAY_MS set (read once, a
// test hook) every read takes that many milliseconds longer, as from a slow disk.
TileReadFunction makeTileReader(const std::string& path);

// Diamond d's point (u, v) on the unit sphere.
Vec3 tileSurfacePoint(int diamond, double u, double v);

}  // namespace polyorb
