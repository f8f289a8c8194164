/*
 * Lets the mesh tests read a built Polyorb as points instead of flat float arrays, and compare
 * whole meshes. Accessors turn a vertex number into a small vector, and the vector functions build
 * on one another, from dot through length to distance. Welding uses both to find vertices that
 * share a place. Nothing here changes the mesh or keeps state between calls.
 */
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace meshtest {

// The checked access throws for a vertex number past the end, which ends the test instead of
// reading stray memory.
Vec3 positionAt(const Polyorb& mesh, uint32_t vertex) {
    const float* p = &mesh.positions.at(3 * vertex);
    return {p[0], p[1], p[2]};
}

Vec3 normalAt(const Polyorb& mesh, uint32_t vertex) {
    const float* n = &mesh.normals.at(3 * vertex);
    return {n[0], n[1], n[2]};
}

Vec2 texCoordAt(const Polyorb& mesh, uint32_t vertex) {
    const float* t = &mesh.texCoords.at(2 * vertex);
    return {t[0], t[1]};
}

// The lookup needs exactly the stored floats; a nearly equal coordinate gives nullopt.
std::optional<uint32_t> vertexInMap(const Polyorb& mesh, const Vec2& texCoord) {
    const auto found = mesh.sharedByTexCoord.find({texCoord[0], texCoord[1]});
    if (found == mesh.sharedByTexCoord.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The std::map copy iterates by ascending key, whatever order the source has.
std::map<Polyorb::TexCoordKey, uint32_t> orderedMap(const Polyorb& mesh) {
    return {mesh.sharedByTexCoord.begin(), mesh.sharedByTexCoord.end()};
}

float dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float length(const Vec3& v) {
    return std::sqrt(dot(v, v));
}

Vec3 minus(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

float distance(const Vec3& a, const Vec3& b) {
    return length(minus(a, b));
}

// The result has length 1 whatever the length of the inputs. They must not be opposite points,
// whose sum has no direction.
Vec3 projectedMidpoint(const Vec3& a, const Vec3& b) {
    const Vec3 sum = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    const float scale = 1.0f / length(sum);
    return {sum[0] * scale, sum[1] * scale, sum[2] * scale};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Gives each vertex the number of a representative at the same place. Sorting by x keeps the
// search short: going back from a vertex, it ends at the first one further than tolerance away in
// x.
std::vector<uint32_t> weldPositions(const Polyorb& mesh, float tolerance) {
    const uint32_t count = mesh.vertexCount();
    std::vector<uint32_t> byX(count);
    std::iota(byX.begin(), byX.end(), 0u);
    std::sort(byX.begin(), byX.end(), [&](uint32_t a, uint32_t b) {
        return mesh.positions[3 * a] < mesh.positions[3 * b];
    });
    std::vector<uint32_t> point(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = byX[i];
        point[v] = v;
        const Vec3 p = positionAt(mesh, v);
        // Earlier vertices within tolerance in x are the only candidates.
        for (size_t j = i; j-- > 0;) {
            const uint32_t w = byX[j];
            if (p[0] - mesh.positions[3 * w] > tolerance) {
                break;
            }
            if (distance(p, positionAt(mesh, w)) <= tolerance) {
                // Takes over the representative of w, not w itself, so all copies of a point end
                // up with one number.
                point[v] = point[w];
                break;
            }
        }
    }
    return point;
}

// Compares floats exactly, and with EXPECT so that one run reports every array that differs.
void expectSameMesh(const Polyorb& actual, const Polyorb& expected) {
    EXPECT_EQ(actual.radius, expected.radius);
    EXPECT_EQ(actual.subdivision, expected.subdivision);
    EXPECT_EQ(actual.smooth, expected.smooth);
    EXPECT_EQ(actual.positions, expected.positions);
    EXPECT_EQ(actual.normals, expected.normals);
    EXPECT_EQ(actual.texCoords, expected.texCoords);
    EXPECT_EQ(actual.triangleIndices, expected.triangleIndices);
    EXPECT_EQ(actual.wireIndices, expected.wireIndices);
    EXPECT_EQ(actual.interleaved, expected.interleaved);
    EXPECT_EQ(actual.interleavedStride, 32);
}

}  // namespace meshtest
