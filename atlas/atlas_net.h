// The unfolded icosahedron as the atlas picture lays it out, in pixels of that picture: the
// mesh's net (icosahedron_net.h) scaled to the picture, (0, 0) its top-left corner.
//
// Five columns of four faces. Face f = 4 * column + kind, the kinds from top to bottom: apex up
// at the north pole, inverted in the middle row, upright in the middle row, apex down at the
// south pole. In atlas units, 2048 across and 1024 down whatever the picture's size, each face is
// 2 x 186 units wide and the rows lie at 0, 322, 644 and 966, so the band ends at 2046 across and
// 966 down.
#pragma once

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

}  // namespace polyorb
