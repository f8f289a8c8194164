// The setters: when they rebuild, and that a rebuild always gives the freshly built mesh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mesh_test_support.h"
#include "polyorb/polyorb.h"

namespace {

struct LevelStyle {
    int level;
    bool smooth;
};

std::string levelStyleName(const ::testing::TestParamInfo<LevelStyle>& info) {
    return std::string(info.param.smooth ? "Smooth" : "Flat") + "Level" +
           std::to_string(info.param.level);
}

const LevelStyle levelStyles[] = {{1, false}, {3, false}, {20, false},
                                  {1, true},  {3, true},  {7, true}};

// Where each array's elements live and how much room it has.
struct Storage {
    const void* data;
    size_t capacity;
    bool operator==(const Storage& other) const {
        return data == other.data && capacity == other.capacity;
    }
};

template <typename T>
Storage storageOf(const std::vector<T>& array) {
    return {array.data(), array.capacity()};
}

std::vector<Storage> storageOf(const Polyorb& mesh) {
    return {storageOf(mesh.positions),   storageOf(mesh.normals),
            storageOf(mesh.texCoords),   storageOf(mesh.triangleIndices),
            storageOf(mesh.wireIndices), storageOf(mesh.interleaved)};
}

class SetSmoothToTheCurrentStyle : public ::testing::TestWithParam<LevelStyle> {};

TEST_P(SetSmoothToTheCurrentStyle, LeavesEveryArrayAndItsStorageUntouched) {
    Polyorb mesh(1.0f, GetParam().level, GetParam().smooth);
    const Polyorb built = mesh;
    // Room no build would leave and a map entry no build would make: a rebuild shows at once.
    mesh.positions.reserve(mesh.positions.capacity() + 7);
    mesh.normals.reserve(mesh.normals.capacity() + 7);
    mesh.texCoords.reserve(mesh.texCoords.capacity() + 7);
    mesh.triangleIndices.reserve(mesh.triangleIndices.capacity() + 7);
    mesh.wireIndices.reserve(mesh.wireIndices.capacity() + 7);
    mesh.interleaved.reserve(mesh.interleaved.capacity() + 7);
    mesh.sharedByTexCoord.insert({2.0f, 2.0f}, 12345);
    const std::vector<Storage> before = storageOf(mesh);
    const auto mapBefore = mesh.sharedByTexCoord;

    mesh.setSmooth(GetParam().smooth);

    EXPECT_EQ(storageOf(mesh), before);
    EXPECT_EQ(mesh.sharedByTexCoord, mapBefore);
    meshtest::expectSameMesh(mesh, built);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetSmoothToTheCurrentStyle, ::testing::ValuesIn(levelStyles),
                         levelStyleName);

class SetSubdivisionToTheCurrentLevel : public ::testing::TestWithParam<LevelStyle> {};

TEST_P(SetSubdivisionToTheCurrentLevel, RebuildsTheSameMesh) {
    const LevelStyle& c = GetParam();
    const Polyorb fresh(1.0f, c.level, c.smooth);
    Polyorb mesh(1.0f, c.level, c.smooth);
    // Spoil every array; only a real rebuild brings them back.
    mesh.positions[0] += 1.0f;
    mesh.normals.back() = 0.0f;
    mesh.texCoords[1] = 0.5f;
    std::swap(mesh.triangleIndices[0], mesh.triangleIndices[1]);
    mesh.wireIndices.pop_back();
    mesh.interleaved.clear();
    mesh.sharedByTexCoord.insert({2.0f, 2.0f}, 12345);

    mesh.setSubdivision(c.level);

    meshtest::expectSameMesh(mesh, fresh);
    if (c.smooth) {
        EXPECT_EQ(mesh.sharedByTexCoord, fresh.sharedByTexCoord);
    } else {
        EXPECT_EQ(mesh.sharedByTexCoord.count({2.0f, 2.0f}), 1u) << "a flat build keeps the map";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetSubdivisionToTheCurrentLevel, ::testing::ValuesIn(levelStyles),
                         levelStyleName);

// The keyboard's path: one sphere stepped through every level in both styles, each step
// compared with a sphere built from scratch, so nothing of an earlier build may linger.
TEST(SetterSequence, EveryStepMatchesAFreshBuild) {
    Polyorb mesh(1.0f, 3, false);
    auto expectFresh = [&](const char* step) {
        SCOPED_TRACE(::testing::Message() << step << " to level " << mesh.subdivision
                                          << (mesh.smooth ? " smooth" : " flat"));
        const Polyorb fresh(1.0f, mesh.subdivision, mesh.smooth);
        meshtest::expectSameMesh(mesh, fresh);
        if (mesh.smooth) {
            EXPECT_EQ(mesh.sharedByTexCoord, fresh.sharedByTexCoord);
        }
    };
    for (int level = 4; level <= 20; ++level) {
        mesh.setSubdivision(level);
        expectFresh("level up");
    }
    mesh.setSmooth(true);
    expectFresh("style switch");
    for (int level = 1; level <= 20; ++level) {
        mesh.setSubdivision(level);
        expectFresh("level up");
        if (level % 3 == 0) {
            mesh.setSmooth(false);
            expectFresh("style switch");
            mesh.setSmooth(true);
            expectFresh("style switch");
        }
    }
    mesh.setSubdivision(1);
    expectFresh("wrap around");
    mesh.setSmooth(false);
    expectFresh("style switch");
}

// draw reads 8 floats of interleaved for every index: whatever the public calls, in any order,
// no index may reach past it, and the wireframe reads positions by the same numbers.
TEST(PublicCalls, NeverLeaveAnIndexPastTheDrawnVertices) {
    Polyorb mesh(1.0f, 3, false);
    auto expectDrawable = [&](const char* call) {
        SCOPED_TRACE(::testing::Message() << call << ": level " << mesh.subdivision
                                          << (mesh.smooth ? " smooth" : " flat"));
        ASSERT_EQ(mesh.interleaved.size(), 8 * size_t{mesh.vertexCount()});
        ASSERT_EQ(mesh.normalCount(), mesh.vertexCount());
        ASSERT_EQ(mesh.texCoordCount(), mesh.vertexCount());
        ASSERT_FALSE(mesh.triangleIndices.empty());
        for (uint32_t index : mesh.triangleIndices) {
            ASSERT_LT(index, mesh.vertexCount());
        }
        for (uint32_t index : mesh.wireIndices) {
            ASSERT_LT(index, mesh.vertexCount());
        }
    };
    expectDrawable("construction");
    const int levels[] = {3, 4, 1, 0, -2, 2, 37, 20, 3};
    for (int level : levels) {
        mesh.setSubdivision(level);
        expectDrawable("setSubdivision");
        mesh.setSmooth(!mesh.smooth);
        expectDrawable("setSmooth to the other style");
        mesh.setSmooth(mesh.smooth);
        expectDrawable("setSmooth to the same style");
    }
}

}  // namespace
