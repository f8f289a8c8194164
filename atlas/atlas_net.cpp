/*
 * Turns the mesh's texture coordinates, fractions of the picture's width and height, into pixel
 * corners, and averages a face's corners for its label position; at width 2048 a coordinate of
 * 0.25 becomes x = 512.
 */
#include "atlas_net.h"

#include <cstddef>

#include "polyorb/icosahedron_net.h"

namespace polyorb {

std::array<FaceCorners, atlasFaceCount> netFaces(int width, int height) {
    const auto& net = atlasNet();
    std::array<FaceCorners, atlasFaceCount> faces;
    for (size_t f = 0; f < faces.size(); ++f) {
        for (size_t k = 0; k < 3; ++k) {
            faces[f][k] = {net[f].texCoords[k][0] * static_cast<double>(width),
                           net[f].texCoords[k][1] * static_cast<double>(height)};
        }
    }
    return faces;
}

PixelPoint faceCentre(const FaceCorners& face) {
    return {(face[0].x + face[1].x + face[2].x) / 3.0, (face[0].y + face[1].y + face[2].y) / 3.0};
}

}  // namespace polyorb
