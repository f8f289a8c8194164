// The smooth level-0 mesh: the 20 faces on 22 vertices, split only along the cuts of the net.
#include <cstddef>

#include "polyorb/polyorb.h"
#include "polyorb_inline.h"

namespace {

struct SmoothCorner {
    uint32_t base;  // icosahedron vertex
    float s;        // atlas units: s x 2048
    float t;        // atlas units: t x 1024
    bool shared;    // entered in sharedByTexCoord
};

// Poles appear once per column; base vertices 1 and 6 on both borders of the net.
const SmoothCorner smoothCorners[22] = {
    {0, 186, 0, false},     {0, 558, 0, false},     {0, 930, 0, false},    {0, 1302, 0, false},
    {0, 1674, 0, false},    {11, 372, 966, false},  {11, 744, 966, false}, {11, 1116, 966, false},
    {11, 1488, 966, false}, {11, 1860, 966, false}, {1, 0, 322, false},    {1, 1860, 322, false},
    {6, 186, 644, false},   {6, 2046, 644, false},  {2, 372, 322, true},   {3, 744, 322, true},
    {4, 1116, 322, true},   {5, 1488, 322, true},   {7, 558, 644, true},   {8, 930, 644, true},
    {9, 1302, 644, true},   {10, 1674, 644, true},
};

// The first corner of each face is where its subdivision grid starts.
const uint32_t smoothFaces[20][3] = {
    {0, 10, 14},  {1, 14, 15},  {2, 15, 16},  {3, 16, 17},  {4, 17, 11},
    {10, 12, 14}, {12, 18, 14}, {14, 18, 15}, {18, 19, 15}, {15, 19, 16},
    {19, 20, 16}, {16, 20, 17}, {20, 21, 17}, {17, 21, 11}, {21, 13, 11},
    {5, 18, 12},  {6, 19, 18},  {7, 20, 19},  {8, 21, 20},  {9, 13, 21},
};

const uint32_t smoothWires[30][2] = {
    {0, 10},  {1, 14},  {2, 15},  {3, 16},  {4, 17},  {10, 14}, {14, 15}, {15, 16},
    {16, 17}, {17, 11}, {10, 12}, {12, 14}, {14, 18}, {18, 15}, {15, 19}, {19, 16},
    {16, 20}, {20, 17}, {17, 21}, {21, 11}, {12, 18}, {18, 19}, {19, 20}, {20, 21},
    {21, 13}, {5, 12},  {6, 18},  {7, 19},  {8, 20},  {9, 21},
};

}  // namespace

void Polyorb::buildSmooth() {
    const std::vector<float> base = icosahedronVertices();
    const RetiredArrays previous = clearArrays();  // freed when the build returns
    sharedByTexCoord.clear();
    // Room for every vertex at once: the (10n + 1)(n + 1) atlas points, and a second vertex for
    // each inner point of the 19 atlas edges that two faces share, where rounding may split it.
    const size_t n = static_cast<size_t>(subdivision > 1 ? subdivision : 1);
    const size_t mostVertices = (10 * n + 1) * (n + 1) + 19 * (n - 1);
    positions.reserve(3 * mostVertices);
    normals.reserve(3 * mostVertices);
    texCoords.reserve(2 * mostVertices);
    sharedByTexCoord.reserve(mostVertices);

    for (uint32_t i = 0; i < 22; ++i) {
        const SmoothCorner& corner = smoothCorners[i];
        const float* p = &base[corner.base * 3];
        Vec3 normal;
        if (i < 5) {
            normal = {0.0f, 0.0f, 1.0f};
        } else if (i < 10) {
            normal = {0.0f, 0.0f, -1.0f};
        } else {
            normal = unitNormal(p);
        }
        const float tex[2] = {corner.s / 2048.0f, corner.t / 1024.0f};
        appendVertex(p, normal.data(), tex);
        if (corner.shared) {
            sharedByTexCoord.insert(TexCoordKey(tex[0], tex[1]), i);
        }
    }
    for (const uint32_t* face : smoothFaces) {
        appendTriangle(face[0], face[1], face[2]);
    }
    for (const uint32_t* wire : smoothWires) {
        appendWire(wire[0], wire[1]);
    }

    subdivideSmooth();
    rebuildInterleaved();
}
