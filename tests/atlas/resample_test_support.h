// What the resampler tests share: the mesh's own net, read here from its level-0 flat mesh rather
// than through the table the resampler uses, and the sphere point of an atlas point.
#pragma once

#include <array>
#include <vector>

namespace resampletest {

using Vec3 = std::array<double, 3>;

struct MeshFace {
    std::array<Vec3, 3> corners;                 // on the unit sphere
    std::array<std::array<double, 2>, 3> atlas;  // in texels of the atlas under test
};

// The 20 faces of the flat level-0 mesh in texels of a width x height atlas.
std::vector<MeshFace> meshFaces(int width, int height);

// Barycentric weights of atlas point (x, y) in the face, negative outside it.
std::array<double, 3> weights(const MeshFace& face, double x, double y);

// normalize(w0 V0 + w1 V1 + w2 V2).
Vec3 spherePoint(const MeshFace& face, const std::array<double, 3>& w);

// Distance in texels from the point to the face; 0 inside.
double distanceToFace(const MeshFace& face, double x, double y);

double angleDegrees(const Vec3& a, const Vec3& b);
double latitudeDegrees(const Vec3& direction);

}  // namespace resampletest
