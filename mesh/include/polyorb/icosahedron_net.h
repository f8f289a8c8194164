// The unfolded icosahedron that the texture atlas holds: the 20 faces of the level-0 mesh, each
// with its three corners on the unit sphere and the texture coordinates the mesh gives them.
//
// Face f = 4 * column + kind, five columns from left to right; the kinds from top to bottom are
// apex up at the north pole, inverted and upright in the middle row, apex down at the south pole.
// Corners are in the mesh's own order, counter-clockwise seen from outside the sphere. The north
// pole is +Z, +X is longitude 0 and +Y longitude 90 degrees east.
//
// The table is read off the flat level-0 mesh itself, so whatever is drawn or resampled into the
// atlas through it lands exactly where the mesh samples it. The cuts of the net, where one edge of
// the sphere appears twice in the atlas, are Polyorb::seamSegments.
#pragma once

#include <array>

namespace polyorb {

constexpr int netFaceCount = 20;

struct NetFace {
    std::array<std::array<float, 3>, 3> corners;    // on the unit sphere
    std::array<std::array<float, 2>, 3> texCoords;  // (s, t) fractions of the atlas, t = 0 on top
};

// Built on first use; safe to call from several threads.
const std::array<NetFace, netFaceCount>& atlasNet();

}  // namespace polyorb
