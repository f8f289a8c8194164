/*
 * Supplies the expected side of the atlas mapping check: triangles taken from a level-0 Polyorb,
 * and the geometry to compare directions. meshFaces stores sphere corners and texel corners in the
 * same order, so weights solved in the atlas plane apply unchanged on the sphere. distanceToFace
 * uses those weights to tell inside from outside, and spherePoint turns them into a unit direction
 * that angleDegrees can compare.
 */
#include "resample_test_support.h"

#include <algorithm>
#include <cmath>

#include "polyorb/polyorb.h"

namespace resampletest {

std::vector<MeshFace> meshFaces(int width, int height) {
    const Polyorb mesh(1.0f, 1, false);
    std::vector<MeshFace> faces(20);
    for (size_t f = 0; f < faces.size(); ++f) {
        for (size_t k = 0; k < 3; ++k) {
            // Each face owns three consecutive vertices: face 2, corner 1 is vertex 7, with
            // positions 21 to 23 and texCoords 14 and 15.
            const size_t v = 3 * f + k;
            faces[f].corners[k] = {mesh.positions[3 * v], mesh.positions[3 * v + 1],
                                   mesh.positions[3 * v + 2]};
            faces[f].atlas[k] = {mesh.texCoords[2 * v] * static_cast<double>(width),
                                 mesh.texCoords[2 * v + 1] * static_cast<double>(height)};
        }
    }
    return faces;
}

std::array<double, 3> weights(const MeshFace& face, double x, double y) {
    const auto& a = face.atlas;
    // Twice the signed area; its sign cancels in both quotients, so either winding works, but a
    // triangle without area divides by zero.
    const double det =
        (a[1][0] - a[0][0]) * (a[2][1] - a[0][1]) - (a[2][0] - a[0][0]) * (a[1][1] - a[0][1]);
    const double w1 =
        ((x - a[0][0]) * (a[2][1] - a[0][1]) - (a[2][0] - a[0][0]) * (y - a[0][1])) / det;
    const double w2 =
        ((a[1][0] - a[0][0]) * (y - a[0][1]) - (x - a[0][0]) * (a[1][1] - a[0][1])) / det;
    return {1.0 - w1 - w2, w1, w2};
}

Vec3 spherePoint(const MeshFace& face, const std::array<double, 3>& w) {
    Vec3 p{};
    for (size_t k = 0; k < 3; ++k) {
        for (size_t i = 0; i < 3; ++i) {
            p[i] += w[k] * face.corners[k][i];
        }
    }
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return {p[0] / length, p[1] / length, p[2] / length};
}

namespace {

double segmentDistance(const std::array<double, 2>& a, const std::array<double, 2>& b, double x,
                       double y) {
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    // Clamping keeps the nearest point on the segment: from (0, 0) to (10, 0), point (13, 4) gives
    // t = 1.3, cut to 1, and distance 5.
    const double t =
        std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - a[0] - t * dx, y - a[1] - t * dy);
}

}  // namespace

double distanceToFace(const MeshFace& face, double x, double y) {
    const std::array<double, 3> w = weights(face, x, y);
    if (w[0] >= 0.0 && w[1] >= 0.0 && w[2] >= 0.0) {
        return 0.0;
    }
    return std::min({segmentDistance(face.atlas[0], face.atlas[1], x, y),
                     segmentDistance(face.atlas[1], face.atlas[2], x, y),
                     segmentDistance(face.atlas[2], face.atlas[0], x, y)});
}

double angleDegrees(const Vec3& a, const Vec3& b) {
    // atan2 of the cross and dot products stays accurate for tiny angles.
    const Vec3 c = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                    a[0] * b[1] - a[1] * b[0]};
    const double sine = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::atan2(sine, cosine) * 180.0 / std::acos(-1.0);
}

double latitudeDegrees(const Vec3& direction) {
    // Rounding can push a unit vector's z just past 1, where asin returns NaN.
    return std::asin(std::clamp(direction[2], -1.0, 1.0)) * 180.0 / std::acos(-1.0);
}

}  // namespace resampletest
