// The net table the atlas tools read: the same corners and texture points as both mesh styles.
#include "polyorb/icosahedron_net.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "mesh_test_support.h"

using namespace meshtest;

namespace {

// The smooth level-0 mesh keeps one vertex per atlas point: its own record of the net.
std::map<std::pair<float, float>, Vec3> smoothCornersByTexCoord() {
    const Polyorb smooth(1.0f, 1, true);
    std::map<std::pair<float, float>, Vec3> corners;
    for (uint32_t v = 0; v < smooth.vertexCount(); ++v) {
        const Vec2 tex = texCoordAt(smooth, v);
        corners[{tex[0], tex[1]}] = positionAt(smooth, v);
    }
    return corners;
}

TEST(IcosahedronNet, EveryCornerIsWhereTheSmoothMeshPutsItsAtlasPoint) {
    const auto corners = smoothCornersByTexCoord();
    ASSERT_EQ(corners.size(), 22u);
    for (int f = 0; f < polyorb::netFaceCount; ++f) {
        const polyorb::NetFace& face = polyorb::atlasNet()[f];
        for (int k = 0; k < 3; ++k) {
            const auto found = corners.find({face.texCoords[k][0], face.texCoords[k][1]});
            ASSERT_NE(found, corners.end()) << "face " << f << " corner " << k;
            EXPECT_LT(distance(found->second, face.corners[k]), 1e-6f)
                << "face " << f << " corner " << k;
        }
    }
}

TEST(IcosahedronNet, FacesWindOutwardAndFillTheirColumn) {
    for (int f = 0; f < polyorb::netFaceCount; ++f) {
        const polyorb::NetFace& face = polyorb::atlasNet()[f];
        const Vec3 normal =
            cross(minus(face.corners[1], face.corners[0]), minus(face.corners[2], face.corners[0]));
        EXPECT_GT(dot(normal, face.corners[0]), 0.0f) << "face " << f;
        // Column c spans s = 2c to 2c + 3 half-widths; kind k spans one atlas row.
        const float left = atlasS(372.0f * static_cast<float>(f / 4));
        const float top = Polyorb::atlasRows[f % 4 == 0 ? 0 : f % 4 == 3 ? 2 : 1];
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(face.texCoords[k][0], left) << "face " << f;
            EXPECT_LE(face.texCoords[k][0], left + atlasS(558.0f)) << "face " << f;
            EXPECT_GE(face.texCoords[k][1], top) << "face " << f;
            EXPECT_LE(face.texCoords[k][1], top + Polyorb::atlasRowHeight) << "face " << f;
        }
    }
}

}  // namespace
