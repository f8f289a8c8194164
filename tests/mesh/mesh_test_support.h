// Small helpers shared by the mesh tests: per-vertex reads, atlas units and position welding.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "polyorb/atlas_layout.h"
#include "polyorb/polyorb.h"

namespace meshtest {

using Vec3 = Polyorb::Vec3;
using Vec2 = Polyorb::Vec2;

Vec3 positionAt(const Polyorb& mesh, uint32_t vertex);
Vec3 normalAt(const Polyorb& mesh, uint32_t vertex);
Vec2 texCoordAt(const Polyorb& mesh, uint32_t vertex);

// Atlas units (s x 2048, t x 1024) to the stored fractions; exact for the atlas corners.
inline float atlasS(float units) {
    return units / static_cast<float>(polyorb::AtlasLayout::unitsAcross);
}
inline float atlasT(float units) {
    return units / static_cast<float>(polyorb::AtlasLayout::unitsDown);
}

// The vertex sharedByTexCoord names for texCoord, if any.
std::optional<uint32_t> vertexInMap(const Polyorb& mesh, const Vec2& texCoord);
// sharedByTexCoord ordered by key, to compare with a table and print.
std::map<Polyorb::TexCoordKey, uint32_t> orderedMap(const Polyorb& mesh);

float length(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
float dot(const Vec3& a, const Vec3& b);
Vec3 minus(const Vec3& a, const Vec3& b);
// The midpoint of a and b pushed out onto the unit sphere.
Vec3 projectedMidpoint(const Vec3& a, const Vec3& b);

// Gives every vertex the number of its point: vertices closer than tolerance share a number, so
// copies of one point that differ only by rounding count as one.
std::vector<uint32_t> weldPositions(const Polyorb& mesh, float tolerance);

// Parameters and every array, element by element; the map is left to the caller, since a
// flat build keeps whatever the last smooth build left in it.
void expectSameMesh(const Polyorb& actual, const Polyorb& expected);

// Test name for a table row with a `name` field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    return row.param.name;
}

}  // namespace meshtest
