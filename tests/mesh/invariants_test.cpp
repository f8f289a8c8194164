// Properties every built mesh has, whatever its level, style and radius.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "mesh_test_support.h"
#include "polyorb/polyorb.h"

namespace {

using meshtest::cross;
using meshtest::dot;
using meshtest::length;
using meshtest::minus;
using meshtest::normalAt;
using meshtest::positionAt;
using meshtest::texCoordAt;
using meshtest::Vec2;
using meshtest::Vec3;

// Float rounding stays a few times below these.
constexpr float unitTolerance = 1e-6f;
// The tests multiply this by the radius before use, so at radius 6 points closer than 6e-5 are
// welded.
constexpr float weldTolerance = 1e-5f;  // relative to the radius; grid points are >= 0.04 apart

using MeshParam = std::tuple<int, bool, float>;  // level, smooth, radius

// Builds names such as SmoothLevel3Radius0_25. GoogleTest accepts only letters, digits and
// underscores in them, and they must differ within one suite.
std::string meshParamName(const ::testing::TestParamInfo<MeshParam>& info) {
    std::string radius = std::to_string(std::get<2>(info.param));
    radius.erase(radius.find_last_not_of('0') + 1);  // 0.250000 -> 0.25, 6.000000 -> 6.
    if (radius.back() == '.') {
        radius.pop_back();
    }
    // The decimal point is not allowed in a test name.
    std::replace(radius.begin(), radius.end(), '.', '_');
    return std::string(std::get<1>(info.param) ? "Smooth" : "Flat") + "Level" +
           std::to_string(std::get<0>(info.param)) + "Radius" + radius;
}

const auto levels = ::testing::Values(1, 2, 3, 5, 8, 13, 20);
const auto radii = ::testing::Values(1.0f, 0.25f, 6.0f);

// Builds one mesh for each combination of level, style and radius. The tests read it through the
// const members, so none of them can change it.
class MeshInvariants : public ::testing::TestWithParam<MeshParam> {
  protected:
    // Members are initialised in the order they are declared, not in the order of this list. The
    // mesh is built from radius and level, so both must stay declared before it.
    MeshInvariants()
        : level(std::get<0>(GetParam())),
          radius(std::get<2>(GetParam())),
          mesh(radius, level, std::get<1>(GetParam())) {}

    // Position of corner k (0 to 2) of a triangle, looked up through the index list, so it works
    // for flat and smooth meshes alike.
    Vec3 corner(size_t triangle, int k) const {
        return positionAt(mesh, mesh.triangleIndices[3 * triangle + k]);
    }

    const int level;
    const float radius;
    const Polyorb mesh;
};

TEST_P(MeshInvariants, TrianglesAreWoundCounterClockwiseFromOutside) {
    for (size_t i = 0; i < mesh.triangleCount(); ++i) {
        const Vec3 a = corner(i, 0), b = corner(i, 1), c = corner(i, 2);
        const Vec3 outward = cross(minus(b, a), minus(c, a));
        // The sum of the corners is three times the centroid. Only the sign of the dot product
        // matters, so there is no division.
        const Vec3 centroidDirection = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
        // The strict comparison also rejects a triangle without area, whose cross product is zero.
        ASSERT_GT(dot(outward, centroidDirection), 0.0f) << "triangle " << i;
    }
}

TEST_P(MeshInvariants, PositionsLieOnTheSphereAndNormalsHaveUnitLength) {
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        // The position tolerance grows with the radius; the normal's does not, since its length
        // should be 1 at any radius.
        ASSERT_NEAR(length(positionAt(mesh, v)), radius, radius * unitTolerance) << "vertex " << v;
        ASSERT_NEAR(length(normalAt(mesh, v)), 1.0f, unitTolerance) << "vertex " << v;
    }
}

TEST_P(MeshInvariants, InterleavedHoldsPositionNormalAndTexCoordOfEveryVertex) {
    // The stride is in bytes: 8 floats of 4 bytes.
    ASSERT_EQ(mesh.interleavedStride, 32);
    // Fatal, because the loop below reads through a raw pointer that has no bounds check.
    ASSERT_EQ(mesh.interleaved.size(), 8 * size_t{mesh.vertexCount()});
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        const float* packed = &mesh.interleaved[8 * v];
        const Vec3 p = positionAt(mesh, v), n = normalAt(mesh, v);
        const Vec2 t = texCoordAt(mesh, v);
        const float expected[8] = {p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1]};
        for (int k = 0; k < 8; ++k) {
            // Exact equality, because the packed floats should be copies and not recomputed
            // values.
            ASSERT_EQ(packed[k], expected[k]) << "vertex " << v << " float " << k;
        }
    }
}

TEST_P(MeshInvariants, EveryIndexNamesAnExistingVertex) {
    ASSERT_EQ(mesh.triangleIndices.size() % 3, 0u);
    ASSERT_EQ(mesh.wireIndices.size() % 2, 0u);
    for (uint32_t index : mesh.triangleIndices) {
        ASSERT_LT(index, mesh.vertexCount());
    }
    for (uint32_t index : mesh.wireIndices) {
        ASSERT_LT(index, mesh.vertexCount());
    }
}

// Welded by position, the mesh is a closed surface: every edge borders exactly two triangles,
// which run along it in opposite directions. Cracks, overlaps and stray vertices break this.
TEST_P(MeshInvariants, WeldedTrianglesCloseTheSphere) {
    // Flat triangles have their own vertices, and smooth meshes keep several at the poles and
    // along the cut in the atlas. Welding gives such copies one number, so that neighbouring
    // triangles share edges here.
    const std::vector<uint32_t> point = meshtest::weldPositions(mesh, radius * weldTolerance);
    std::map<std::pair<uint32_t, uint32_t>, int> directedEdges;
    for (size_t i = 0; i < mesh.triangleCount(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = point[mesh.triangleIndices[3 * i + k]];
            const uint32_t to = point[mesh.triangleIndices[3 * i + (k + 1) % 3]];
            // Also guards the weld itself: a tolerance too large for the level would merge corners
            // of one triangle.
            ASSERT_NE(from, to) << "triangle " << i << " has two corners at one point";
            ++directedEdges[{from, to}];
        }
    }
    for (const auto& [edge, uses] : directedEdges) {
        // Two triangles running along an edge in the same direction would mean an overlap or a
        // flipped winding.
        ASSERT_EQ(uses, 1) << "edge used twice in one direction";
        ASSERT_EQ(directedEdges.count({edge.second, edge.first}), 1u) << "edge with one side";
    }
    // Euler: V - E + F = 2 for the welded sphere.
    const std::set<uint32_t> points(point.begin(), point.end());
    // The map holds each edge once per direction, hence the halving. At level 1 this gives 12 - 60
    // / 2 + 20 = 2.
    const long euler = static_cast<long>(points.size()) -
                       static_cast<long>(directedEdges.size() / 2) +
                       static_cast<long>(mesh.triangleCount());
    EXPECT_EQ(euler, 2);
}

// The overlay draws from wireIndices alone, so every triangle edge must be among its segments,
// between the same two points; and no segment may cut across a triangle.
TEST_P(MeshInvariants, WireSegmentsDrawEveryTriangleEdgeAndNothingElse) {
    const std::vector<uint32_t> point = meshtest::weldPositions(mesh, radius * weldTolerance);
    auto unordered = [](uint32_t a, uint32_t b) {
        return std::make_pair(std::min(a, b), std::max(a, b));
    };

    // Two views of the edges are needed. This set uses vertex numbers and shows that a segment
    // joins two corners of one triangle; drawnPoints uses welded numbers, because a side may be
    // drawn only by the neighbour, with that triangle's own vertices.
    std::set<std::pair<uint32_t, uint32_t>> triangleEdgesByNumber;
    for (size_t i = 0; i < mesh.triangleCount(); ++i) {
        for (int k = 0; k < 3; ++k) {
            triangleEdgesByNumber.insert(unordered(mesh.triangleIndices[3 * i + k],
                                                   mesh.triangleIndices[3 * i + (k + 1) % 3]));
        }
    }
    std::set<std::pair<uint32_t, uint32_t>> drawnPoints;
    for (size_t w = 0; w < mesh.wireIndices.size(); w += 2) {
        const uint32_t a = mesh.wireIndices[w], b = mesh.wireIndices[w + 1];
        ASSERT_EQ(triangleEdgesByNumber.count(unordered(a, b)), 1u)
            << "segment " << w / 2 << " (" << a << ", " << b << ") is no triangle edge";
        drawnPoints.insert(unordered(point[a], point[b]));
    }
    for (size_t i = 0; i < mesh.triangleCount(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = mesh.triangleIndices[3 * i + k];
            const uint32_t b = mesh.triangleIndices[3 * i + (k + 1) % 3];
            // A flat triangle does not draw all three of its sides itself, so comparing vertex
            // numbers here would report sides that the neighbour draws.
            ASSERT_EQ(drawnPoints.count(unordered(point[a], point[b])), 1u)
                << "edge " << k << " of triangle " << i << " is not drawn";
        }
    }
}

// Triangles come face by face, level * level per face (one below level 2), and take their
// texture coordinates from inside the atlas triangle of that face.
TEST_P(MeshInvariants, TexCoordsStayInsideTheAtlasTriangleOfTheirFace) {
    // A level-1 mesh of the same style has one triangle per face, so its triangle f supplies the
    // atlas corners of face f.
    const Polyorb faces(radius, 1, mesh.smooth);
    // The cast comes first so that the product is computed as size_t. Level 20 gives 400 triangles
    // per face and 8000 in total.
    const size_t perFace = static_cast<size_t>(std::max(level, 1)) * std::max(level, 1);
    ASSERT_EQ(mesh.triangleCount(), 20 * perFace);
    for (size_t i = 0; i < mesh.triangleCount(); ++i) {
        // Integer division: at level 3, triangles 9 to 17 belong to face 1.
        const size_t face = i / perFace;
        Vec2 atlas[3];
        for (int k = 0; k < 3; ++k) {
            atlas[k] = texCoordAt(faces, faces.triangleIndices[3 * face + k]);
        }
        // Twice the signed area of the atlas triangle. Face 0, with corners (186, 0), (0, 322) and
        // (372, 322) in atlas units, gives -119784; dividing by a value with the same sign as the
        // edge functions makes the test independent of the atlas orientation.
        const float area = (atlas[1][0] - atlas[0][0]) * (atlas[2][1] - atlas[0][1]) -
                           (atlas[2][0] - atlas[0][0]) * (atlas[1][1] - atlas[0][1]);
        for (int k = 0; k < 3; ++k) {
            const Vec2 st = texCoordAt(mesh, mesh.triangleIndices[3 * i + k]);
            // Each edge function, over the face's area, is a barycentric coordinate.
            for (int e = 0; e < 3; ++e) {
                const Vec2& from = atlas[e];
                const Vec2& to = atlas[(e + 1) % 3];
                const float side =
                    (to[0] - from[0]) * (st[1] - from[1]) - (to[1] - from[1]) * (st[0] - from[0]);
                // The quotient is 0 on the edge and 1 at the opposite corner. Points on the border
                // may come out slightly negative through rounding, hence the small allowance.
                ASSERT_GE(side / area, -1e-5f) << "triangle " << i << " corner " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothStyles, MeshInvariants,
                         ::testing::Combine(levels, ::testing::Bool(), radii), meshParamName);

// At every radius the mesh is the unit one with each position times the radius, rounded once,
// and the unit one's normals, texture coordinates and indices: also at radii whose coordinates'
// squares fall below float's normal range (1e-22) or far above 1 (1e6), each point on the sphere
// to 1e-6 of the radius.
class ScaledMesh : public ::testing::TestWithParam<MeshParam> {};

// Compares against a unit mesh built with the same level and style. Equality is exact except for
// the distance from the centre, which is checked on its own.
TEST_P(ScaledMesh, IsTheUnitMeshTimesTheRadius) {
    const auto [level, smooth, radius] = GetParam();
    const Polyorb mesh(radius, level, smooth);
    const Polyorb unit(1.0f, level, smooth);
    ASSERT_EQ(mesh.positions.size(), unit.positions.size());
    for (size_t i = 0; i < unit.positions.size(); ++i) {
        // One float multiplication, the same as the build is expected to do, so even the last bit
        // has to agree.
        ASSERT_EQ(mesh.positions[i], unit.positions[i] * radius) << "coordinate " << i;
    }
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        // Summed in double, where the square of 1e-22 is still a normal number; in float it would
        // lose nearly all its digits.
        double squares = 0.0;
        for (int k = 0; k < 3; ++k) {
            squares += double{mesh.positions[3 * v + k]} * mesh.positions[3 * v + k];
        }
        ASSERT_NEAR(std::sqrt(squares) / radius, 1.0, 1e-6) << "vertex " << v;
    }
    // Normals, texture coordinates and indices must not depend on the radius at all.
    EXPECT_EQ(mesh.normals, unit.normals);
    EXPECT_EQ(mesh.texCoords, unit.texCoords);
    EXPECT_EQ(mesh.triangleIndices, unit.triangleIndices);
    EXPECT_EQ(mesh.wireIndices, unit.wireIndices);
    ASSERT_EQ(mesh.interleaved.size(), unit.interleaved.size());
    for (size_t i = 0; i < unit.interleaved.size(); ++i) {
        // Floats 0 to 2 of each group of 8 are the position, and only those scale.
        const float expected = i % 8 < 3 ? unit.interleaved[i] * radius : unit.interleaved[i];
        ASSERT_EQ(mesh.interleaved[i], expected) << "float " << i;
    }
}

// 1e-22 -> "1em22", 0.25 -> "0_25".
std::string scaledMeshName(const ::testing::TestParamInfo<MeshParam>& info) {
    char radius[32];
    // std::to_string writes six decimals, which turns 1e-22 into 0.000000, so the radius is
    // formatted again with %g.
    std::snprintf(radius, sizeof radius, "%g", static_cast<double>(std::get<2>(info.param)));
    std::string name = meshParamName(info);
    // Keeps the style and level from meshParamName up to and including the 6 letters of Radius,
    // then appends the new text.
    name = name.substr(0, name.find("Radius") + 6) + radius;
    // Only the radius can contain these characters here. 1e6 is printed as 1e+06 and ends up as
    // 1ep06.
    std::replace(name.begin(), name.end(), '-', 'm');
    std::replace(name.begin(), name.end(), '.', '_');
    std::replace(name.begin(), name.end(), '+', 'p');
    return name;
}

// Level 1 has only the base corners, level 2 adds the first midpoints, and level 20 has the
// smallest triangles of the levels tested.
INSTANTIATE_TEST_SUITE_P(Radii, ScaledMesh,
                         ::testing::Combine(::testing::Values(1, 2, 20), ::testing::Bool(),
                                            ::testing::Values(1e-22f, 0.25f, 3.5f, 1e6f)),
                         scaledMeshName);

// Flat meshes: every triangle owns its three vertices and carries its face normal.
class FlatMeshInvariants : public MeshInvariants {};

TEST_P(FlatMeshInvariants, TrianglesOwnTheirVerticesInOrder) {
    // As many vertices as indices; together with the loop, this means that no vertex is shared or
    // left over.
    ASSERT_EQ(mesh.vertexCount(), mesh.indexCount());
    for (uint32_t i = 0; i < mesh.indexCount(); ++i) {
        ASSERT_EQ(mesh.triangleIndices[i], i);
    }
}

TEST_P(FlatMeshInvariants, TheThreeVerticesOfATriangleCarryItsFaceNormal) {
    for (uint32_t i = 0; i < mesh.triangleCount(); ++i) {
        const Vec3 n = normalAt(mesh, 3 * i);
        // Exact, since the three vertices should hold copies of one computed normal.
        ASSERT_EQ(normalAt(mesh, 3 * i + 1), n) << "triangle " << i;
        ASSERT_EQ(normalAt(mesh, 3 * i + 2), n) << "triangle " << i;
        const Vec3 a = positionAt(mesh, 3 * i), b = positionAt(mesh, 3 * i + 1),
                   c = positionAt(mesh, 3 * i + 2);
        const Vec3 face = cross(minus(b, a), minus(c, a));
        // The cross product is not a unit vector, so dividing by its length leaves the cosine of
        // the angle between the two, which is 1 when they agree.
        ASSERT_NEAR(dot(n, face) / length(face), 1.0f, 1e-5f) << "triangle " << i;
    }
}

// The derived fixture runs only the tests written for it; those of MeshInvariants are a suite of
// their own and are not repeated here.
INSTANTIATE_TEST_SUITE_P(Flat, FlatMeshInvariants,
                         ::testing::Combine(levels, ::testing::Values(false), radii),
                         meshParamName);

// Smooth meshes: normals point away from the centre and vertices are shared through the map.
class SmoothMeshInvariants : public MeshInvariants {};

TEST_P(SmoothMeshInvariants, NormalsArePositionsOverTheRadius) {
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        const Vec3 p = positionAt(mesh, v), n = normalAt(mesh, v);
        for (int k = 0; k < 3; ++k) {
            // On a sphere around the origin, the outward normal is the position divided by the
            // radius.
            ASSERT_NEAR(n[k], p[k] / radius, unitTolerance) << "vertex " << v;
        }
    }
}

TEST_P(SmoothMeshInvariants, LevelZeroVerticesComeFirstUnchanged) {
    const Polyorb base(radius, 1, true);
    // Five vertices at each pole, plus the ten other corners, two of which appear twice because
    // the atlas is cut there: 5 + 5 + 12 = 22.
    ASSERT_EQ(base.vertexCount(), 22u);
    ASSERT_GE(mesh.vertexCount(), 22u);
    for (uint32_t v = 0; v < 22; ++v) {
        // Exact comparison by number: subdividing may only append vertices, never move or renumber
        // the first 22.
        EXPECT_EQ(positionAt(mesh, v), positionAt(base, v)) << "vertex " << v;
        EXPECT_EQ(normalAt(mesh, v), normalAt(base, v)) << "vertex " << v;
        EXPECT_EQ(texCoordAt(mesh, v), texCoordAt(base, v)) << "vertex " << v;
    }
}

TEST_P(SmoothMeshInvariants, EachPoleKeepsItsFiveVertices) {
    // The poles are found by position and not by number, so an extra vertex added there by
    // subdivision would be noticed.
    const Vec3 north = {0.0f, 0.0f, radius}, south = {0.0f, 0.0f, -radius};
    std::vector<uint32_t> atNorth, atSouth;
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        if (meshtest::distance(positionAt(mesh, v), north) < radius * weldTolerance) {
            atNorth.push_back(v);
        }
        if (meshtest::distance(positionAt(mesh, v), south) < radius * weldTolerance) {
            atSouth.push_back(v);
        }
    }
    // Vertices are visited in ascending order, so the lists can be compared directly. The five
    // copies have different texture coordinates, one for each column of the atlas.
    EXPECT_EQ(atNorth, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(atSouth, (std::vector<uint32_t>{5, 6, 7, 8, 9}));
}

TEST_P(SmoothMeshInvariants, MapEntriesNameTheVertexAtTheirTexCoord) {
    for (const auto& [key, vertex] : mesh.sharedByTexCoord) {
        // Must be fatal, because the next line reads the vertex's texture coordinates.
        ASSERT_LT(vertex, mesh.vertexCount());
        // Checks the direction from entry to vertex only; a vertex without an entry does not fail
        // here.
        EXPECT_EQ(texCoordAt(mesh, vertex), (Vec2{key.first, key.second})) << "vertex " << vertex;
    }
}

INSTANTIATE_TEST_SUITE_P(Smooth, SmoothMeshInvariants,
                         ::testing::Combine(levels, ::testing::Values(true), radii), meshParamName);

}  // namespace
