// The unfolded icosahedron as the atlas picture lays it out, in pixels of that picture: the
// mesh's net (icosahedron_net.h) scaled to the picture, (0, 0) its top-left corner.
//
// Five columns of four faces. Face f = 4 * column + kind, the kinds from top to bottom: apex up
// at the north pole, inverted in the middle row, upright in the middle row, apex down at the
// south pole. In atlas units, 2048 across and 1024 down whatever the picture's size, each face is
// 2 x 186 units wide and the rows lie at 0, 322, 644 and 966, so the band ends at 2046 across and
// 966 down.
#pragma once

#include <algorithm>
#include <array>

namespace polyorb {

struct PixelPoint {
    double x;
    double y;
};

using FaceCorners = std::array<PixelPoint, 3>;

constexpr int atlasFaceCount = 20;

// The three corners of every face, in the mesh's corner order, for a width x height picture.
std::array<FaceCorners, atlasFaceCount> netFaces(int width, int height);

// Where the face's number goes: the mean of its corners.
PixelPoint faceCentre(const FaceCorners& face);

// The squared distance from (x, y) to the segment from a to b: of the drawing's outlines and
// bleed, and of the resampling's nearest face.
inline double segmentDistance2(const PixelPoint& a, const PixelPoint& b, double x, double y) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double along =
        std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = x - (a.x + along * dx);
    const double ey = y - (a.y + along * dy);
    return ex * ex + ey * ey;
}

}  // namespace polyorb
