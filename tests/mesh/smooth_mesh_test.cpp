// The smooth mesh: shared vertices, the texture-coordinate map and the atlas points.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "mesh_test_support.h"
#include "polyorb/polyorb.h"

namespace {

using meshtest::atlasS;
using meshtest::atlasT;
using meshtest::positionAt;
using meshtest::projectedMidpoint;
using meshtest::texCoordAt;
using meshtest::Vec2;
using meshtest::Vec3;

bool inMap(const Polyorb& mesh, uint32_t vertex) {
    for (const auto& entry : mesh.sharedByTexCoord) {
        if (entry.second == vertex) {
            return true;
        }
    }
    return false;
}

TEST(SmoothLevelZero, MapHoldsTheEightInnerRingVertices) {
    const Polyorb mesh(1.0f, 1, true);
    const std::map<Polyorb::TexCoordKey, uint32_t> expected = {
        {{atlasS(372), atlasT(322)}, 14},  {{atlasS(744), atlasT(322)}, 15},
        {{atlasS(1116), atlasT(322)}, 16}, {{atlasS(1488), atlasT(322)}, 17},
        {{atlasS(558), atlasT(644)}, 18},  {{atlasS(930), atlasT(644)}, 19},
        {{atlasS(1302), atlasT(644)}, 20}, {{atlasS(1674), atlasT(644)}, 21},
    };
    EXPECT_EQ(meshtest::orderedMap(mesh), expected);
}

// Level 2, face (0, 10, 14): two new vertices on the cuts beside the north pole, one on the
// shared edge (10, 14) that the face below looks up later.
TEST(SmoothLevelTwo, FirstFaceCreatesThreeVerticesAtItsSideMidpoints) {
    const Polyorb mesh(1.0f, 2, true);
    struct NewVertex {
        uint32_t number;
        float atlas[2];
        uint32_t between[2];  // level-0 vertices whose midpoint it is
        bool entersMap;
    };
    const NewVertex created[3] = {
        {22, {93, 161}, {0, 10}, false},
        {23, {279, 161}, {0, 14}, false},
        {24, {186, 322}, {10, 14}, true},
    };
    for (const NewVertex& v : created) {
        SCOPED_TRACE(::testing::Message() << "vertex " << v.number);
        EXPECT_EQ(texCoordAt(mesh, v.number), (Vec2{atlasS(v.atlas[0]), atlasT(v.atlas[1])}));
        const Vec3 expected =
            projectedMidpoint(positionAt(mesh, v.between[0]), positionAt(mesh, v.between[1]));
        EXPECT_LT(meshtest::distance(positionAt(mesh, v.number), expected), 1e-6f);
        EXPECT_EQ(inMap(mesh, v.number), v.entersMap);
    }
    const auto found = mesh.sharedByTexCoord.find({atlasS(186), atlasT(322)});
    ASSERT_NE(found, mesh.sharedByTexCoord.end());
    EXPECT_EQ(found->second, 24u);

    const std::vector<uint32_t> firstTriangles(mesh.triangleIndices.begin(),
                                               mesh.triangleIndices.begin() + 12);
    EXPECT_EQ(firstTriangles,
              (std::vector<uint32_t>{0, 22, 23, 22, 10, 24, 24, 23, 22, 23, 24, 14}));
    const std::vector<uint32_t> firstWires(mesh.wireIndices.begin(), mesh.wireIndices.begin() + 16);
    EXPECT_EQ(firstWires, (std::vector<uint32_t>{0, 22, 22, 23, 22, 10, 10, 24, 22, 24, 22, 23, 23,
                                                 24, 24, 14}));
}

TEST(SmoothLevelTwo, FaceBelowFindsTheSharedMidpointInsteadOfCreatingOne) {
    const Polyorb mesh(1.0f, 2, true);
    // Faces 0 to 4 create vertices 22 to 36. Level-0 face 5, (10, 12, 14), then creates 37 on
    // the left border and 38 inside, and takes 24 for the midpoint of 10-14.
    const size_t face = 5, perFace = 4;
    const std::vector<uint32_t> faceTriangles(
        mesh.triangleIndices.begin() + 3 * perFace * face,
        mesh.triangleIndices.begin() + 3 * perFace * (face + 1));
    EXPECT_EQ(faceTriangles,
              (std::vector<uint32_t>{10, 37, 24, 37, 12, 38, 38, 24, 37, 24, 38, 14}));
    EXPECT_EQ(texCoordAt(mesh, 37), (Vec2{atlasS(93), atlasT(483)}));
    EXPECT_EQ(texCoordAt(mesh, 38), (Vec2{atlasS(279), atlasT(483)}));

    uint32_t standingThere = 0;
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        if (texCoordAt(mesh, v) == Vec2{atlasS(186), atlasT(322)}) {
            ++standingThere;
        }
    }
    EXPECT_EQ(standingThere, 1u);
}

// Groups vertices by their atlas grid point at a level: s in steps of 186/level atlas units,
// t in steps of 322/level.
std::map<std::pair<long, long>, std::vector<uint32_t>> verticesByAtlasPoint(const Polyorb& mesh,
                                                                            int level) {
    std::map<std::pair<long, long>, std::vector<uint32_t>> points;
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        const Vec2 st = texCoordAt(mesh, v);
        const double s = st[0] * 2048.0 * level / 186.0, t = st[1] * 1024.0 * level / 322.0;
        EXPECT_NEAR(s, std::round(s), 1e-3) << "vertex " << v << " is off the atlas grid";
        EXPECT_NEAR(t, std::round(t), 1e-3) << "vertex " << v << " is off the atlas grid";
        points[{std::lround(s), std::lround(t)}].push_back(v);
    }
    return points;
}

// At level 3 four points a third of the way down an F3/F2 edge are computed by the two faces
// with t one bit apart, so each gets two vertices.
TEST(SmoothLevelThree, FourAtlasPointsHaveTwoVerticesOneBitApartInT) {
    const Polyorb mesh(1.0f, 3, true);
    const auto points = verticesByAtlasPoint(mesh, 3);
    EXPECT_EQ(points.size(), 124u);

    // (434, 806, 1178, 1550) x 3 / 186 and (1288 / 3) x 3 / 322.
    const std::map<std::pair<long, long>, int> expectedDoubled = {
        {{7, 4}, 2}, {{13, 4}, 2}, {{19, 4}, 2}, {{25, 4}, 2}};
    std::map<std::pair<long, long>, int> doubled;
    for (const auto& [point, vertices] : points) {
        if (vertices.size() > 1) {
            doubled[point] = static_cast<int>(vertices.size());
        }
    }
    ASSERT_EQ(doubled, expectedDoubled);

    for (const auto& entry : expectedDoubled) {
        const std::vector<uint32_t>& pair = points.at(entry.first);
        const Vec2 a = texCoordAt(mesh, pair[0]), b = texCoordAt(mesh, pair[1]);
        SCOPED_TRACE(::testing::Message() << "vertices " << pair[0] << ", " << pair[1]);
        EXPECT_FLOAT_EQ(a[0] * 2048.0f, 186.0f / 3.0f * static_cast<float>(entry.first.first));
        EXPECT_FLOAT_EQ(a[1] * 1024.0f, 1288.0f / 3.0f);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_NE(a[1], b[1]);
        EXPECT_EQ(std::nextafter(a[1], b[1]), b[1]);
        EXPECT_LT(meshtest::distance(positionAt(mesh, pair[0]), positionAt(mesh, pair[1])), 1e-6f);
    }
}

class SmoothAtlasPoints : public ::testing::TestWithParam<int> {};

// (10n + 1)(n + 1) distinct points; where one point has more than one vertex, the copies differ
// by rounding alone, and the flat mesh of the same level puts the same position there.
TEST_P(SmoothAtlasPoints, EachAtlasPointHasOnePosition) {
    const int level = GetParam();
    const Polyorb smooth(1.0f, level, true);
    const Polyorb flat(1.0f, level, false);
    const auto points = verticesByAtlasPoint(smooth, level);
    EXPECT_EQ(points.size(), static_cast<size_t>((10 * level + 1) * (level + 1)));

    for (const auto& [point, vertices] : points) {
        for (uint32_t v : vertices) {
            EXPECT_LT(meshtest::distance(positionAt(smooth, v), positionAt(smooth, vertices[0])),
                      1e-6f);
        }
    }
    for (const auto& [point, vertices] : verticesByAtlasPoint(flat, level)) {
        const auto there = points.find(point);
        ASSERT_NE(there, points.end()) << "flat atlas point without a smooth vertex";
        for (uint32_t v : vertices) {
            EXPECT_LT(meshtest::distance(positionAt(flat, v), positionAt(smooth, there->second[0])),
                      1e-6f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SmoothAtlasPoints, ::testing::Values(2, 3, 4, 6, 7, 11, 16, 20));

// The flat build neither reads nor clears the map; the next smooth build replaces it.
TEST(SmoothMap, SurvivesFlatBuildsUntilTheNextSmoothBuild) {
    Polyorb mesh(1.0f, 2, true);
    const auto levelTwoMap = mesh.sharedByTexCoord;
    ASSERT_EQ(levelTwoMap.size(), 27u);

    mesh.setSmooth(false);
    EXPECT_EQ(mesh.sharedByTexCoord, levelTwoMap);
    mesh.setSubdivision(5);
    EXPECT_EQ(mesh.sharedByTexCoord, levelTwoMap);

    mesh.setSmooth(true);
    EXPECT_EQ(mesh.sharedByTexCoord, Polyorb(1.0f, 5, true).sharedByTexCoord);
    mesh.setSubdivision(1);
    EXPECT_EQ(mesh.sharedByTexCoord.size(), 8u);
}

}  // namespace
