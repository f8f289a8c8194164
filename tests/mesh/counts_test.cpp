// Array sizes after a build, for every level the keyboard reaches and for levels below 1.
#include <gtest/gtest.h>

#include <string>

#include "polyorb/polyorb.h"

namespace {

// The sizes expected from one build. With n the level, or 1 for levels below 2, triangles is 20 *
// n * n and indices is three times that: level 3 gives 180 and 540.
struct CountCase {
    int level;
    bool smooth;
    uint32_t triangles;
    uint32_t indices;
    // Two per segment. From level 2 on there are two segments per triangle, so 80 triangles give
    // 320; at level 1 each of the 30 icosahedron edges counts once, which gives 60.
    size_t wireIndices;
    uint32_t vertices;
    // Eight floats per vertex, for position, normal and texture coordinate: 60 vertices give 480.
    size_t interleavedFloats;
    // Smooth: every vertex except the 14 level-0 ones on the cuts of the net and the 22(n - 1)
    // created on a cut. Flat: a mesh never built smooth has an empty map.
    size_t mapEntries;
};

// Counting the points of the unfolded net cannot replace the smooth vertex counts. The net has 22
// corners, 41 edges and 20 faces, so level 2 gives 22 + 41 = 63, as below, but level 3 gives 22 +
// 82 + 20 = 124 where the table has 128.
const CountCase countCases[] = {
    {-1, false, 20, 60, 60, 60, 480, 0},
    {0, false, 20, 60, 60, 60, 480, 0},
    {1, false, 20, 60, 60, 60, 480, 0},
    {2, false, 80, 240, 320, 240, 1920, 0},
    {3, false, 180, 540, 720, 540, 4320, 0},
    {4, false, 320, 960, 1280, 960, 7680, 0},
    {5, false, 500, 1500, 2000, 1500, 12000, 0},
    {6, false, 720, 2160, 2880, 2160, 17280, 0},
    {7, false, 980, 2940, 3920, 2940, 23520, 0},
    {8, false, 1280, 3840, 5120, 3840, 30720, 0},
    {9, false, 1620, 4860, 6480, 4860, 38880, 0},
    {10, false, 2000, 6000, 8000, 6000, 48000, 0},
    {11, false, 2420, 7260, 9680, 7260, 58080, 0},
    {12, false, 2880, 8640, 11520, 8640, 69120, 0},
    {13, false, 3380, 10140, 13520, 10140, 81120, 0},
    {14, false, 3920, 11760, 15680, 11760, 94080, 0},
    {15, false, 4500, 13500, 18000, 13500, 108000, 0},
    {16, false, 5120, 15360, 20480, 15360, 122880, 0},
    {17, false, 5780, 17340, 23120, 17340, 138720, 0},
    {18, false, 6480, 19440, 25920, 19440, 155520, 0},
    {19, false, 7220, 21660, 28880, 21660, 173280, 0},
    {20, false, 8000, 24000, 32000, 24000, 192000, 0},
    {-1, true, 20, 60, 60, 22, 176, 8},
    {0, true, 20, 60, 60, 22, 176, 8},
    {1, true, 20, 60, 60, 22, 176, 8},
    {2, true, 80, 240, 320, 63, 504, 27},
    {3, true, 180, 540, 720, 128, 1024, 70},
    {4, true, 320, 960, 1280, 205, 1640, 125},
    {5, true, 500, 1500, 2000, 306, 2448, 204},
    {6, true, 720, 2160, 2880, 435, 3480, 311},
    {7, true, 980, 2940, 3920, 582, 4656, 436},
    {8, true, 1280, 3840, 5120, 729, 5832, 561},
    {9, true, 1620, 4860, 6480, 932, 7456, 742},
    {10, true, 2000, 6000, 8000, 1112, 8896, 900},
    {11, true, 2420, 7260, 9680, 1356, 10848, 1122},
    {12, true, 2880, 8640, 11520, 1593, 12744, 1337},
    {13, true, 3380, 10140, 13520, 1860, 14880, 1582},
    {14, true, 3920, 11760, 15680, 2138, 17104, 1838},
    {15, true, 4500, 13500, 18000, 2433, 19464, 2111},
    {16, true, 5120, 15360, 20480, 2737, 21896, 2393},
    {17, true, 5780, 17340, 23120, 3116, 24928, 2750},
    {18, true, 6480, 19440, 25920, 3478, 27824, 3090},
    {19, true, 7220, 21660, 28880, 3851, 30808, 3441},
    {20, true, 8000, 24000, 32000, 4223, 33784, 3791},
};

class MeshCounts : public ::testing::TestWithParam<CountCase> {};

// Accessors and array sizes are held against the same row, so an accessor that disagrees with its
// array fails too. The radius stays at 1 because no expected size depends on it.
TEST_P(MeshCounts, ArraysHoldTheExpectedNumberOfEntries) {
    const CountCase& c = GetParam();
    const Polyorb mesh(1.0f, c.level, c.smooth);

    EXPECT_EQ(mesh.triangleCount(), c.triangles);
    EXPECT_EQ(mesh.indexCount(), c.indices);
    EXPECT_EQ(mesh.triangleIndices.size(), c.indices);
    EXPECT_EQ(mesh.wireIndices.size(), c.wireIndices);
    EXPECT_EQ(mesh.vertexCount(), c.vertices);
    EXPECT_EQ(mesh.normalCount(), c.vertices);
    EXPECT_EQ(mesh.texCoordCount(), c.vertices);
    EXPECT_EQ(mesh.positions.size(), 3 * size_t{c.vertices});
    EXPECT_EQ(mesh.normals.size(), 3 * size_t{c.vertices});
    EXPECT_EQ(mesh.texCoords.size(), 2 * size_t{c.vertices});
    EXPECT_EQ(mesh.interleaved.size(), c.interleavedFloats);
    EXPECT_EQ(mesh.sharedByTexCoord.size(), c.mapEntries);
}

// GoogleTest accepts only letters, digits and underscores in these names, so the minus sign is
// spelled out: smooth level -1 becomes SmoothLevelMinus1. The style prefix keeps the two rows of
// one level distinct.
std::string countCaseName(const ::testing::TestParamInfo<CountCase>& info) {
    const int level = info.param.level;
    return std::string(info.param.smooth ? "Smooth" : "Flat") + "Level" +
           (level < 0 ? "Minus" + std::to_string(-level) : std::to_string(level));
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, MeshCounts, ::testing::ValuesIn(countCases), countCaseName);

}  // namespace
