// The base icosahedron, the face normal and the flat mesh at levels 0 to 2.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "mesh_test_support.h"
#include "polyorb/polyorb.h"
#include "polyorb_test_peer.h"

namespace {

using meshtest::atlasS;
using meshtest::atlasT;
using meshtest::positionAt;
using meshtest::texCoordAt;
using meshtest::Vec2;
using meshtest::Vec3;

// Reads corner i from the packed x, y, z list, so i = 11 takes floats 33 to 35. The checked at()
// throws for a corner number of 12 or more instead of reading past the 36 floats.
Vec3 baseVertex(const std::vector<float>& base, uint32_t i) {
    return {base.at(3 * i), base.at(3 * i + 1), base.at(3 * i + 2)};
}

// Radius-1 positions, rounded to 7 decimals.
const Vec3 unitIcosahedron[12] = {
    {0.0f, 0.0f, 1.0f},
    {-0.5257311f, -0.7236068f, 0.4472136f},
    {0.5257311f, -0.7236068f, 0.4472136f},
    {0.8506508f, 0.2763932f, 0.4472136f},
    {0.0f, 0.8944272f, 0.4472136f},
    {-0.8506508f, 0.2763932f, 0.4472136f},
    {0.0f, -0.8944272f, -0.4472136f},
    {0.8506508f, -0.2763932f, -0.4472136f},
    {0.5257311f, 0.7236068f, -0.4472136f},
    {-0.5257311f, 0.7236068f, -0.4472136f},
    {-0.8506508f, -0.2763932f, -0.4472136f},
    {0.0f, 0.0f, -1.0f},
};

// The poles are compared exactly, because code elsewhere may rely on x and y being true zeros
// there. The other corners get a tolerance, since the table holds rounded decimals.
TEST(Icosahedron, VerticesSitAtTheirLongitudesWithExactPoles) {
    const std::vector<float> base = PolyorbTestPeer::icosahedronVertices();
    // 12 corners of 3 floats. This has to be fatal, as the reads below depend on the size.
    ASSERT_EQ(base.size(), 36u);
    EXPECT_EQ(baseVertex(base, 0), (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(baseVertex(base, 11), (Vec3{0.0f, 0.0f, -1.0f}));
    for (uint32_t i = 0; i < 12; ++i) {
        const Vec3 p = baseVertex(base, i);
        EXPECT_NEAR(meshtest::length(p), 1.0f, 1e-6f) << "vertex " << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p[k], unitIcosahedron[i][k], 1e-6f) << "vertex " << i;
        }
    }
}

class IcosahedronAtRadius : public ::testing::TestWithParam<float> {};

// Each corner of the level-1 mesh is a unit corner times the radius, rounded once: the poles
// exactly (0, 0, +-radius).
TEST_P(IcosahedronAtRadius, IsTheUnitOneScaled) {
    // The parameter is the radius. The expected corners come from the unit list and are multiplied
    // here.
    const float radius = GetParam();
    const Polyorb mesh(radius, 1, false);
    const std::vector<float> base = PolyorbTestPeer::icosahedronVertices();
    // Numbers of the base corners met so far. Without this set, a mesh that put all its vertices
    // on one corner would still pass the search below.
    std::set<uint32_t> cornersSeen;
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        const Vec3 p = positionAt(mesh, v);
        uint32_t i = 0;
        // A linear search with exact float comparison: a vertex that was rounded twice, or
        // normalised again after scaling, may differ in the last bit and match nothing. In that
        // case i stops at 12, which the assertion below reports.
        while (i < 12 && p != Vec3{base[3 * i] * radius, base[3 * i + 1] * radius,
                                   base[3 * i + 2] * radius}) {
            ++i;
        }
        ASSERT_LT(i, 12u) << "vertex " << v << " is no corner times " << radius;
        cornersSeen.insert(i);
    }
    EXPECT_EQ(cornersSeen.size(), 12u);
}

// The square of 1e-22 is about 1e-44, below float's smallest normal value of about 1.2e-38, so
// lengths taken from scaled coordinates would lose their precision there.
INSTANTIATE_TEST_SUITE_P(Radii, IcosahedronAtRadius, ::testing::Values(1.0f, 3.5f, 1e-22f, 1e6f));

// One row of the table: three points in winding order and the normal they should give. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct FaceNormalCase {
    const char* name;
    Vec3 p1, p2, p3;
    Vec3 expected;
};

// The cut-off applies to the cross product itself (twice the area), not to the triangle's size.
const FaceNormalCase faceNormalCases[] = {
    {"ThreeEqualPoints", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
    {"ThreePointsOnALine", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {0, 0, 0}},
    {"TwiceTheAreaBelowTheCutOff", {0, 0, 0}, {5e-4f, 0, 0}, {0, 5e-4f, 0}, {0, 0, 0}},
    {"TwiceTheAreaAboveTheCutOff", {0, 0, 0}, {2e-3f, 0, 0}, {0, 2e-3f, 0}, {0, 0, 1}},
    {"CounterClockwiseInTheXyPlane", {0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 1}},
    {"ClockwiseInTheXyPlane", {0, 0, 0}, {0, 3, 0}, {4, 0, 0}, {0, 0, -1}},
    {"TiltedTriangle", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.57735026f, 0.57735026f, 0.57735026f}},
};

class FaceNormal : public ::testing::TestWithParam<FaceNormalCase> {};

// The two cut-off rows bracket the limit: legs of 5e-4 give a cross product of length 2.5e-7 and
// expect zero, while legs of 2e-3 give 4e-6 and expect a unit vector. The two rows in the xy plane
// swap p2 and p3, which must flip the sign.
TEST_P(FaceNormal, IsTheUnitCrossProductOrZero) {
    const FaceNormalCase& c = GetParam();
    const Vec3 n = PolyorbTestPeer::faceNormal(c.p1, c.p2, c.p3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(n[k], c.expected[k], 1e-6f) << "component " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceNormal, ::testing::ValuesIn(faceNormalCases),
                         meshtest::caseName<FaceNormalCase>);

// The 20 atlas triangles of the level-0 flat mesh: base corners and (s x 2048, t x 1024).
struct FlatFace {
    // Numbers for baseVertex, counter-clockwise seen from outside.
    uint32_t corners[3];
    // atlas[k] is where corners[k] lies, in atlas units that atlasS and atlasT turn into
    // fractions.
    float atlas[3][2];
};

// Rows come in groups of four, and each group lies 372 units further right than the one before:
// the north pole is at s = 186, 558, 930, 1302 and 1674. Corner 1 shows up at both s = 0 and s =
// 1860, where the net is cut open. The row order is also the expected triangle order.
const FlatFace flatFaces[20] = {
    {{0, 1, 2}, {{186, 0}, {0, 322}, {372, 322}}},
    {{1, 6, 2}, {{0, 322}, {186, 644}, {372, 322}}},
    {{2, 6, 7}, {{372, 322}, {186, 644}, {558, 644}}},
    {{6, 11, 7}, {{186, 644}, {372, 966}, {558, 644}}},
    {{0, 2, 3}, {{558, 0}, {372, 322}, {744, 322}}},
    {{2, 7, 3}, {{372, 322}, {558, 644}, {744, 322}}},
    {{3, 7, 8}, {{744, 322}, {558, 644}, {930, 644}}},
    {{7, 11, 8}, {{558, 644}, {744, 966}, {930, 644}}},
    {{0, 3, 4}, {{930, 0}, {744, 322}, {1116, 322}}},
    {{3, 8, 4}, {{744, 322}, {930, 644}, {1116, 322}}},
    {{4, 8, 9}, {{1116, 322}, {930, 644}, {1302, 644}}},
    {{8, 11, 9}, {{930, 644}, {1116, 966}, {1302, 644}}},
    {{0, 4, 5}, {{1302, 0}, {1116, 322}, {1488, 322}}},
    {{4, 9, 5}, {{1116, 322}, {1302, 644}, {1488, 322}}},
    {{5, 9, 10}, {{1488, 322}, {1302, 644}, {1674, 644}}},
    {{9, 11, 10}, {{1302, 644}, {1488, 966}, {1674, 644}}},
    {{0, 5, 1}, {{1674, 0}, {1488, 322}, {1860, 322}}},
    {{5, 10, 1}, {{1488, 322}, {1674, 644}, {1860, 322}}},
    {{1, 10, 6}, {{1860, 322}, {1674, 644}, {2046, 644}}},
    {{10, 11, 6}, {{1674, 644}, {1860, 966}, {2046, 644}}},
};

TEST(FlatLevelZero, EachTriangleHasItsIcosahedronCornersAndAtlasCorners) {
    const Polyorb mesh(1.0f, 0, false);
    const std::vector<float> base = PolyorbTestPeer::icosahedronVertices();
    ASSERT_EQ(mesh.vertexCount(), 60u);
    for (uint32_t f = 0; f < 20; ++f) {
        for (uint32_t k = 0; k < 3; ++k) {
            // Going through triangleIndices checks the corners as they are drawn, including the
            // order within the triangle.
            const uint32_t v = mesh.triangleIndices[3 * f + k];
            EXPECT_EQ(positionAt(mesh, v), baseVertex(base, flatFaces[f].corners[k]))
                << "triangle " << f << " corner " << k;
            // Exact comparison works because whole units are divided by powers of two: 372 / 2048
            // is 0.181640625 without rounding.
            EXPECT_EQ(texCoordAt(mesh, v),
                      (Vec2{atlasS(flatFaces[f].atlas[k][0]), atlasT(flatFaces[f].atlas[k][1])}))
                << "triangle " << f << " corner " << k;
        }
    }
}

TEST(FlatLevelZero, WireSegmentsCoverEachIcosahedronEdgeOnce) {
    const Polyorb mesh(1.0f, 0, false);
    const std::vector<float> base = PolyorbTestPeer::icosahedronVertices();
    // Neighbours are 1.05 apart at radius 1, the next pairs 1.70.
    std::set<std::pair<uint32_t, uint32_t>> edges;
    // Derives the edges from distances alone, independently of the mesh's indices. Of the 66
    // pairs, the 30 closer than 1.2 are edges.
    for (uint32_t a = 0; a < 12; ++a) {
        for (uint32_t b = a + 1; b < 12; ++b) {
            if (meshtest::distance(baseVertex(base, a), baseVertex(base, b)) < 1.2f) {
                edges.insert({a, b});
            }
        }
    }
    ASSERT_EQ(edges.size(), 30u);

    // Maps a mesh vertex back to its base corner, because a flat mesh has several vertices at one
    // corner. The exact match relies on the radius being 1.
    auto baseOf = [&](uint32_t v) {
        for (uint32_t i = 0; i < 12; ++i) {
            if (positionAt(mesh, v) == baseVertex(base, i)) {
                return i;
            }
        }
        // An ASSERT cannot be used in a lambda that returns a value. The result 12 is no corner
        // number, so the final set comparison fails as well.
        ADD_FAILURE() << "vertex " << v << " is no icosahedron vertex";
        return 12u;
    };
    // 30 segments of two indices, which also keeps the loop below in bounds.
    ASSERT_EQ(mesh.wireIndices.size(), 60u);
    std::set<std::pair<uint32_t, uint32_t>> drawn;
    for (size_t w = 0; w < 60; w += 2) {
        const uint32_t a = baseOf(mesh.wireIndices[w]), b = baseOf(mesh.wireIndices[w + 1]);
        // Sorting the pair makes a-b and b-a the same edge, and insert reports false in second
        // when it was already there.
        EXPECT_TRUE(drawn.insert({std::min(a, b), std::max(a, b)}).second)
            << "edge " << a << "-" << b << " drawn twice";
    }
    EXPECT_EQ(drawn, edges);
}

TEST(FlatLevelZero, LevelsBelowTwoBuildTheLevelOneMesh) {
    for (bool smooth : {false, true}) {
        const Polyorb levelOne(1.0f, 1, smooth);
        // Zero and negative levels must fall back to one triangle per face.
        for (int level : {0, -1, -20}) {
            SCOPED_TRACE(::testing::Message() << "level " << level << " smooth " << smooth);
            Polyorb mesh(1.0f, level, smooth);
            mesh.subdivision = 1;  // the only field allowed to differ
            meshtest::expectSameMesh(mesh, levelOne);
            // expectSameMesh does not look at the map, so it is compared separately.
            EXPECT_EQ(mesh.sharedByTexCoord, levelOne.sharedByTexCoord);
        }
    }
}

// Level 2 cuts level-0 triangle 0 = (north pole, 1, 2) at the projected midpoints of its sides.
TEST(FlatLevelTwo, FirstFourTrianglesSplitTriangleZeroAtItsSideMidpoints) {
    const Polyorb mesh(1.0f, 2, false);
    const std::vector<float> base = PolyorbTestPeer::icosahedronVertices();
    auto midpoint = [&](uint32_t a, uint32_t b) {
        return meshtest::projectedMidpoint(baseVertex(base, a), baseVertex(base, b));
    };
    struct Point {
        Vec3 position;
        Vec2 atlas;
    };
    // These names index points and fill the expected table, so their order must match the
    // initialisers below.
    enum { P, Q, R, PQ, PR, QR };
    // Positions are midpoints pushed out onto the sphere, while atlas points are plain averages:
    // between (186, 0) and (0, 322) lies (93, 161).
    const Point points[6] = {
        {baseVertex(base, 0), {186, 0}},   {baseVertex(base, 1), {0, 322}},
        {baseVertex(base, 2), {372, 322}}, {midpoint(0, 1), {93, 161}},
        {midpoint(0, 2), {279, 161}},      {midpoint(1, 2), {186, 322}},
    };
    // One row per triangle in build order, each counter-clockwise. Row 2, made only of midpoints,
    // is the up triangle in the middle.
    const int expected[4][3] = {{P, PQ, PR}, {PQ, Q, QR}, {PQ, QR, PR}, {PR, QR, R}};

    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "triangle " << i << " corner " << k);
            const uint32_t v = mesh.triangleIndices[3 * i + k];
            const Point& want = points[expected[i][k]];
            // Positions get a tolerance because the helper may round differently from the build;
            // the atlas points must match exactly.
            EXPECT_LT(meshtest::distance(positionAt(mesh, v), want.position), 1e-6f);
            EXPECT_EQ(texCoordAt(mesh, v), (Vec2{atlasS(want.atlas[0]), atlasT(want.atlas[1])}));
        }
    }
    // Down triangles draw their first two edges, the up triangle its two edges from A.
    const std::vector<uint32_t> firstWires(mesh.wireIndices.begin(), mesh.wireIndices.begin() + 16);
    // Triangle 2 has vertices 6, 7, 8 = PQ, QR, PR and draws 6-7 and 6-8. Its remaining side QR-PR
    // is drawn by triangle 3 as 9-10.
    EXPECT_EQ(firstWires,
              (std::vector<uint32_t>{0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 6, 8, 9, 10, 10, 11}));
}

}  // namespace
