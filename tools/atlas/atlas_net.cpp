/*
 * Computes where the corners of the unfolded icosahedron's faces lie in an atlas of any size. The
 * net is five slanted columns of four triangles, laid out on a grid of half face widths and four
 * rows measured for 2048x1024, and at() scales each grid point to the size asked for.
 */
#include "atlas_net.h"

namespace {

constexpr double halfFaceWidth = 186.0;
constexpr double rows[4] = {0.0, 322.0, 644.0, 966.0};

}  // namespace

std::array<FaceCorners, atlasFaceCount> netFaces(int width, int height) {
    const double xScale = width / 2048.0;
    const double yScale = height / 1024.0;
    auto at = [&](int halfWidths, int row) {
        return PixelPoint{halfWidths * halfFaceWidth * xScale, rows[row] * yScale};
    };
    std::array<FaceCorners, atlasFaceCount> faces;
    for (int column = 0; column < 5; ++column) {
        // Columns start two half widths apart, so one column's right-hand points are the next
        // one's left-hand points. The last column starts at 8 and reaches 8 + 3 = 11 half widths,
        // 2046 of 2048 pixels.
        const int a = 2 * column;
        // The six net points of one column: north apex, two upper-ring, two lower-ring, south apex.
        const PixelPoint north = at(a + 1, 0);
        const PixelPoint upperLeft = at(a, 1);
        const PixelPoint upperRight = at(a + 2, 1);
        const PixelPoint lowerLeft = at(a + 1, 2);
        const PixelPoint lowerRight = at(a + 3, 2);
        const PixelPoint south = at(a + 2, 3);
        // All four faces list their corners the same way round, counter-clockwise as seen in the
        // picture.
        faces[4 * column] = {north, upperLeft, upperRight};
        faces[4 * column + 1] = {upperLeft, lowerLeft, upperRight};
        faces[4 * column + 2] = {upperRight, lowerLeft, lowerRight};
        faces[4 * column + 3] = {lowerLeft, south, lowerRight};
    }
    return faces;
}

PixelPoint faceCentre(const FaceCorners& face) {
    return {(face[0].x + face[1].x + face[2].x) / 3.0, (face[0].y + face[1].y + face[2].y) / 3.0};
}
