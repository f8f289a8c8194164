// addSharedVertex: one vertex per atlas point off the cuts of the net, a new one on them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh_test_support.h"
#include "polyorb/polyorb.h"
#include "polyorb_test_peer.h"

namespace {

using meshtest::atlasS;
using meshtest::atlasT;
using meshtest::normalAt;
using meshtest::positionAt;
using meshtest::texCoordAt;
using meshtest::Vec2;
using meshtest::Vec3;
using meshtest::vertexInMap;

const Vec3 firstPosition = {0.25f, 0.5f, 0.75f}, firstNormal = {0.0f, 1.0f, 0.0f};
const Vec3 secondPosition = {-0.5f, 0.125f, 2.0f}, secondNormal = {1.0f, 0.0f, 0.0f};

struct TexCoordCase {
    const char* name;
    Vec2 texCoord;  // stored fractions
};

// The level-1 smooth mesh: 22 vertices, 8 map entries.
class SharedVertex : public ::testing::TestWithParam<TexCoordCase> {
  protected:
    SharedVertex() : mesh(1.0f, 1, true) {}

    uint32_t add(const Vec3& position, const Vec3& normal, const Vec2& texCoord) {
        return PolyorbTestPeer::addSharedVertex(mesh, position, normal, texCoord);
    }

    Polyorb mesh;
};

// Midpoint of the cut from (186, 0) to (372, 322), moved off it in s.
Vec2 besideACut(float offset) {
    return {atlasS(279) + offset, atlasT(161)};
}

class OffTheCuts : public SharedVertex {};

TEST_P(OffTheCuts, SameTexCoordTwiceGivesOneVertexWithTheFirstAttributes) {
    const Vec2 texCoord = GetParam().texCoord;
    const uint32_t first = add(firstPosition, firstNormal, texCoord);
    const uint32_t second = add(secondPosition, secondNormal, texCoord);

    EXPECT_EQ(first, 22u);
    EXPECT_EQ(second, 22u);
    EXPECT_EQ(mesh.vertexCount(), 23u);
    EXPECT_EQ(mesh.normalCount(), 23u);
    EXPECT_EQ(mesh.texCoordCount(), 23u);
    EXPECT_EQ(positionAt(mesh, 22), firstPosition);
    EXPECT_EQ(normalAt(mesh, 22), firstNormal);
    EXPECT_EQ(texCoordAt(mesh, 22), texCoord);
    EXPECT_EQ(mesh.sharedByTexCoord.size(), 9u);
    EXPECT_EQ(vertexInMap(mesh, texCoord), 22u);
}

const TexCoordCase offTheCuts[] = {
    {"InsideAMiddleRowTriangle", {atlasS(1024), atlasT(512)}},
    // On the lines of the cuts (186, 0)-(372, 322) and (558, 644)-(744, 966), past their ends.
    {"OnTheLineOfACutPastItsEnd", {atlasS(465), atlasT(483)}},
    {"JustOutsideTheCutTolerance", besideACut(0.001f)},
};

INSTANTIATE_TEST_SUITE_P(Cases, OffTheCuts, ::testing::ValuesIn(offTheCuts),
                         meshtest::caseName<TexCoordCase>);

class OnACut : public SharedVertex {};

TEST_P(OnACut, SameTexCoordTwiceGivesTwoVerticesOutsideTheMap) {
    const Vec2 texCoord = GetParam().texCoord;
    const auto mapBefore = mesh.sharedByTexCoord;
    const uint32_t first = add(firstPosition, firstNormal, texCoord);
    const uint32_t second = add(secondPosition, secondNormal, texCoord);

    EXPECT_EQ(first, 22u);
    EXPECT_EQ(second, 23u);
    EXPECT_EQ(mesh.vertexCount(), 24u);
    EXPECT_EQ(mesh.normalCount(), 24u);
    EXPECT_EQ(mesh.texCoordCount(), 24u);
    EXPECT_EQ(positionAt(mesh, 22), firstPosition);
    EXPECT_EQ(normalAt(mesh, 22), firstNormal);
    EXPECT_EQ(positionAt(mesh, 23), secondPosition);
    EXPECT_EQ(normalAt(mesh, 23), secondNormal);
    EXPECT_EQ(texCoordAt(mesh, 22), texCoord);
    EXPECT_EQ(texCoordAt(mesh, 23), texCoord);
    EXPECT_EQ(mesh.sharedByTexCoord, mapBefore);
}

const TexCoordCase onACut[] = {
    {"MidpointOfACut", besideACut(0.0f)},
    {"WithinTheCutTolerance", besideACut(0.0001f)},
    // End point of both cuts from the first north-pole apex.
    {"EndPointOfTwoCuts", {0.0908203125f, 0.0f}},
    {"RightEndOfTheBand", {atlasS(2046), atlasT(644)}},
    {"SouthPoleApex", {atlasS(1116), atlasT(966)}},
    {"CornerInsideTheLeftBorder", {atlasS(186), atlasT(644)}},
    {"CornerInsideTheRightBorder", {atlasS(1860), atlasT(322)}},
    // The cuts end at the inner ring corners, so a lookup of one never reaches the map, where
    // the level-0 build put it.
    {"UpperRingCornerInTheMap", {atlasS(744), atlasT(322)}},
    {"LowerRingCornerInTheMap", {atlasS(930), atlasT(644)}},
};

INSTANTIATE_TEST_SUITE_P(Cases, OnACut, ::testing::ValuesIn(onACut),
                         meshtest::caseName<TexCoordCase>);

// At level 2 the midpoint of the upper ring edge (10, 14) is vertex 24, found through the map.
TEST(SharedVertexAtLevelTwo, MapEntryIsFoundWithoutAppending) {
    Polyorb mesh(1.0f, 2, true);
    const Polyorb built = mesh;
    const Vec2 midpoint = {atlasS(186), atlasT(322)};
    EXPECT_EQ(PolyorbTestPeer::addSharedVertex(mesh, firstPosition, firstNormal, midpoint), 24u);
    EXPECT_EQ(mesh.positions, built.positions);
    EXPECT_EQ(mesh.normals, built.normals);
    EXPECT_EQ(mesh.texCoords, built.texCoords);
    EXPECT_EQ(mesh.sharedByTexCoord, built.sharedByTexCoord);
}

struct NeighbourCase {
    const char* name;
    Vec2 texCoord;
    Vec2 neighbour;  // one bit away in s or t
};

const float up = std::numeric_limits<float>::infinity();

const NeighbourCase neighbours[] = {
    {"NextSUp", {atlasS(1024), atlasT(512)}, {std::nextafter(atlasS(1024), up), atlasT(512)}},
    {"NextSDown", {atlasS(1024), atlasT(512)}, {std::nextafter(atlasS(1024), 0.0f), atlasT(512)}},
    {"NextTUp", {atlasS(1024), atlasT(512)}, {atlasS(1024), std::nextafter(atlasT(512), up)}},
    {"NextTDown", {atlasS(1024), atlasT(512)}, {atlasS(1024), std::nextafter(atlasT(512), 0.0f)}},
    {"NextToAnEntryOfTheMap",
     {atlasS(186), atlasT(322)},
     {atlasS(186), std::nextafter(atlasT(322), up)}},
};

class LastBit : public ::testing::TestWithParam<NeighbourCase> {};

// On the level-2 smooth mesh, whose map holds (186, 322).
TEST_P(LastBit, KeysOneBitApartGiveTwoVertices) {
    const NeighbourCase& c = GetParam();
    Polyorb mesh(1.0f, 2, true);
    const uint32_t a =
        PolyorbTestPeer::addSharedVertex(mesh, firstPosition, firstNormal, c.texCoord);
    const uint32_t b =
        PolyorbTestPeer::addSharedVertex(mesh, secondPosition, secondNormal, c.neighbour);
    ASSERT_NE(c.texCoord, c.neighbour);
    EXPECT_NE(a, b);
    EXPECT_EQ(b, mesh.vertexCount() - 1);
    EXPECT_EQ(texCoordAt(mesh, b), c.neighbour);
    EXPECT_EQ(vertexInMap(mesh, c.texCoord), a);
    EXPECT_EQ(vertexInMap(mesh, c.neighbour), b);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastBit, ::testing::ValuesIn(neighbours),
                         meshtest::caseName<NeighbourCase>);

// The smooth build sends the inner points of a face straight to the map, without the test for
// the cuts. At every level up to the one where the tolerance would reach them, the whole test
// agrees: a new vertex stays out of the map exactly when its coordinate lies on a cut, which
// happens once for each of the n - 1 inner points of the 22 face sides on a cut.
class MapAgreesWithTheCutTest : public ::testing::TestWithParam<int> {};

TEST_P(MapAgreesWithTheCutTest, NewVertexIsInTheMapExactlyWhenOffEveryCut) {
    const int level = GetParam();
    const Polyorb mesh(1.0f, level, true);
    uint32_t onCuts = 0;
    uint32_t disagreeing = 0;
    for (uint32_t v = 22; v < mesh.vertexCount(); ++v) {
        const Vec2 texCoord = texCoordAt(mesh, v);
        const bool cut = PolyorbTestPeer::onSeam(texCoord);
        onCuts += cut ? 1 : 0;
        if ((vertexInMap(mesh, texCoord) == v) == cut && disagreeing++ == 0) {
            ADD_FAILURE() << "vertex " << v << " at (" << texCoord[0] << ", " << texCoord[1]
                          << ") is " << (cut ? "on a cut and in" : "off the cuts and not in")
                          << " the map";
        }
    }
    EXPECT_EQ(disagreeing, 0u);
    EXPECT_EQ(onCuts, 22u * static_cast<uint32_t>(level - 1));
    EXPECT_EQ(mesh.sharedByTexCoord.size(), 8 + mesh.vertexCount() - 22 - onCuts);
}

INSTANTIATE_TEST_SUITE_P(Levels, MapAgreesWithTheCutTest,
                         ::testing::Values(2, 3, 20, 64, 200, 500));

}  // namespace
