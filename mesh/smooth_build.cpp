// The smooth mesh: the 20 faces on shared vertices, found by their atlas point, then their grids.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "polyorb/polyorb.h"
#include "polyorb/tex_coord_map.h"
#include "polyorb_inline.h"

using polyorb::AtlasLayout;

// Open addressing with linear probing over a power-of-two table kept at most half full.
namespace polyorb {

namespace {

uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Adding +0 turns -0 into +0 and changes no other value, NaN included.
uint64_t hashOf(const TexCoordMap::key_type& key) {
    const uint64_t bits =
        (uint64_t{floatBits(key.first + 0.0f)} << 32) | floatBits(key.second + 0.0f);
    // The finaliser of MurmurHash3: every bit of s and t reaches the low bits that pick the slot.
    // A single multiply leaves the atlas grid's regular bit patterns in long runs of full slots.
    uint64_t mixed = bits ^ (bits >> 33);
    mixed *= 0xff51afd7ed558ccdu;
    mixed ^= mixed >> 33;
    mixed *= 0xc4ceb9fe1a85ec53u;
    return mixed ^ (mixed >> 33);
}

bool sameKey(const TexCoordMap::key_type& a, const TexCoordMap::key_type& b) {
    return a.first == b.first && a.second == b.second;
}

}  // namespace

void TexCoordMap::clear() {
    entries.clear();
    slots.clear();
}

void TexCoordMap::reserve(size_t count) {
    entries.reserve(count);
    size_t slotCount = 16;
    while (slotCount < 2 * count) {
        slotCount *= 2;
    }
    if (slotCount > slots.size()) {
        growTo(slotCount);
    }
}

size_t TexCoordMap::slotOf(const key_type& key) const {
    const size_t mask = slots.size() - 1;
    size_t slot = static_cast<size_t>(hashOf(key)) & mask;
    while (slots[slot] != 0 && !sameKey(entries[slots[slot] - 1].first, key)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

TexCoordMap::const_iterator TexCoordMap::find(const key_type& key) const {
    if (slots.empty()) {
        return end();
    }
    const uint32_t number = slots[slotOf(key)];
    return number == 0 ? end() : entries.begin() + (number - 1);
}

std::pair<TexCoordMap::const_iterator, bool> TexCoordMap::insert(const key_type& key,
                                                                 uint32_t value) {
    if (2 * (entries.size() + 1) > slots.size()) {
        growTo(std::max<size_t>(16, 2 * slots.size()));
    }
    const size_t slot = slotOf(key);
    if (slots[slot] != 0) {
        return {entries.begin() + (slots[slot] - 1), false};
    }
    entries.emplace_back(key, value);
    slots[slot] = static_cast<uint32_t>(entries.size());
    return {entries.end() - 1, true};
}

void TexCoordMap::growTo(size_t slotCount) {
    slots.assign(slotCount, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        slots[slotOf(entries[i].first)] = static_cast<uint32_t>(i + 1);
    }
}

bool TexCoordMap::operator==(const TexCoordMap& other) const {
    if (size() != other.size()) {
        return false;
    }
    for (const value_type& entry : entries) {
        const const_iterator there = other.find(entry.first);
        if (there == other.end() || there->second != entry.second) {
            return false;
        }
    }
    return true;
}

}  // namespace polyorb

// The smooth level-0 mesh: the 20 faces on 22 vertices, split only along the cuts of the net.
namespace {

struct SmoothCorner {
    uint32_t base;  // icosahedron vertex
    int across;     // half face widths from the left edge
    int row;        // atlas row
    bool shared;    // entered in sharedByTexCoord
};

// Poles appear once per column; base vertices 1 and 6 on both borders of the net.
const SmoothCorner smoothCorners[22] = {
    {0, 1, 0, false},  {0, 3, 0, false},  {0, 5, 0, false},  {0, 7, 0, false},  {0, 9, 0, false},
    {11, 2, 3, false}, {11, 4, 3, false}, {11, 6, 3, false}, {11, 8, 3, false}, {11, 10, 3, false},
    {1, 0, 1, false},  {1, 10, 1, false}, {6, 1, 2, false},  {6, 11, 2, false}, {2, 2, 1, true},
    {3, 4, 1, true},   {4, 6, 1, true},   {5, 8, 1, true},   {7, 3, 2, true},   {8, 5, 2, true},
    {9, 7, 2, true},   {10, 9, 2, true},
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
        const float tex[2] = {AtlasLayout::s(corner.across), AtlasLayout::t(corner.row)};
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

// Finding or creating a smooth vertex by its atlas point. The cuts, as half widths across and rows.
#define SEAM(acrossA, rowA, acrossB, rowB) \
    { AtlasLayout::s(acrossA), AtlasLayout::t(rowA), AtlasLayout::s(acrossB), AtlasLayout::t(rowB) }
const float Polyorb::seamSegments[20][4] = {
    SEAM(1, 0, 0, 1), SEAM(1, 0, 2, 1), SEAM(3, 0, 2, 1), SEAM(3, 0, 4, 1),  SEAM(5, 0, 4, 1),
    SEAM(5, 0, 6, 1), SEAM(7, 0, 6, 1), SEAM(7, 0, 8, 1), SEAM(9, 0, 8, 1),  SEAM(9, 0, 11, 2),
    SEAM(0, 1, 2, 3), SEAM(3, 2, 2, 3), SEAM(3, 2, 4, 3), SEAM(5, 2, 4, 3),  SEAM(5, 2, 6, 3),
    SEAM(7, 2, 6, 3), SEAM(7, 2, 8, 3), SEAM(9, 2, 8, 3), SEAM(9, 2, 10, 3), SEAM(11, 2, 10, 3),
};
#undef SEAM

// The bounding box first: four exact comparisons reject almost every row, and the result is the
// same whichever half of the test runs first.
bool Polyorb::onSeam(float s, float t) {
    for (const float* seam : seamSegments) {
        const float sA = seam[0], tA = seam[1], sB = seam[2], tB = seam[3];
        const bool outside =
            (s > sA && s > sB) || (s < sA && s < sB) || (t > tA && t > tB) || (t < tA && t < tB);
        if (outside) {
            continue;
        }
        // Twice the signed area of (A, B, point): the segment's length times the point's distance.
        const float c = (sB - sA) * (t - tA) - (tB - tA) * (s - sA);
        if (!(c > seamTolerance || c < -seamTolerance)) {
            return true;
        }
    }
    return false;
}

uint32_t Polyorb::addSharedVertex(const float* position, const float* normal,
                                  const float* texCoord) {
    if (onSeam(texCoord[0], texCoord[1])) {
        appendVertex(position, normal, texCoord);
        return texCoordCount() - 1;
    }
    return addMappedVertex(position, normal, texCoord);
}

// NaN never occurs here: every coordinate interpolates finite atlas corners. Through
// addSharedVertex a NaN would count as on a cut (all of onSeam's comparisons fail for it) and stay
// out of the map; coming here directly it would equal no key, and so get a new vertex and an
// entry that no search finds.
uint32_t Polyorb::addMappedVertex(const float* position, const float* normal,
                                  const float* texCoord) {
    const auto [place, added] =
        sharedByTexCoord.insert(TexCoordKey(texCoord[0], texCoord[1]), texCoordCount());
    if (added) {
        appendVertex(position, normal, texCoord);
    }
    return place->second;
}

// Smooth subdivision: every grid point is found or created through the map of atlas points; the
// points on a face's sides are first tested against the cuts of the net.
void Polyorb::subdivideSmooth() {
    const int n = subdivision;
    if (n <= 1) {
        return;
    }
    const std::vector<float> basePositions = positions;
    const std::vector<float> baseTexCoords = texCoords;
    const std::vector<uint32_t> baseTriangles = triangleIndices;
    triangleIndices.clear();
    wireIndices.clear();
    const size_t triangles = baseTriangles.size() / 3 * static_cast<size_t>(n) * n;
    triangleIndices.reserve(3 * triangles);
    wireIndices.reserve(4 * triangles);
    // The inner points of rows 1 to n - 1 have all three grid coordinates k, j - k and n - j at
    // least 1, so each lies inside its face's atlas triangle, at least 1/n of the way from every
    // side. Measured along s, that is at least 2 atlasHalfWidth / n from any point outside the
    // face, and so from every cut. onSeam accepts a point only within its t-range and within
    // seamTolerance / |tB - tA| <= 0.0001 / (322 / 1024) = 3.2e-4 along s of a cut, so up to
    // level 500 (2 x 0.0908 / 500 = 3.6e-4; rounding moves a point by about 1e-7) no inner point
    // can pass it, and they go straight to the map. Above that the tolerance reaches them.
    const bool innerPointsClearOfCuts = n <= 500;

    std::vector<uint32_t> previousRow;
    std::vector<uint32_t> currentRow;
    previousRow.reserve(static_cast<size_t>(n) + 1);
    currentRow.reserve(static_cast<size_t>(n) + 1);

    for (size_t f = 0; f < baseTriangles.size(); f += 3) {
        const uint32_t pIndex = baseTriangles[f];
        const uint32_t qIndex = baseTriangles[f + 1];
        const uint32_t rIndex = baseTriangles[f + 2];
        const float* p = &basePositions[pIndex * 3];
        const float* tp = &baseTexCoords[pIndex * 2];
        const float* tq = &baseTexCoords[qIndex * 2];
        const float* tr = &baseTexCoords[rIndex * 2];

        previousRow.clear();
        previousRow.push_back(pIndex);
        for (int j = 1; j <= n; ++j) {
            Vec3 left, right;
            Vec2 texLeft, texRight;
            uint32_t first, last;
            if (j < n) {
                const float t = static_cast<float>(j) / static_cast<float>(n);
                left = sphereLerp(p, &basePositions[qIndex * 3], t);
                right = sphereLerp(p, &basePositions[rIndex * 3], t);
                texLeft = texCoordLerp(tp, tq, t);
                texRight = texCoordLerp(tp, tr, t);
                const Vec3 leftNormal = unitNormal(left.data());
                const Vec3 rightNormal = unitNormal(right.data());
                first = addSharedVertex(left.data(), leftNormal.data(), texLeft.data());
                last = addSharedVertex(right.data(), rightNormal.data(), texRight.data());
            } else {
                // The last row ends on the level-0 corners themselves.
                const float* q = &basePositions[qIndex * 3];
                const float* r = &basePositions[rIndex * 3];
                left = {q[0], q[1], q[2]};
                right = {r[0], r[1], r[2]};
                texLeft = {tq[0], tq[1]};
                texRight = {tr[0], tr[1]};
                first = qIndex;
                last = rIndex;
            }

            currentRow.clear();
            currentRow.push_back(first);
            for (int k = 1; k < j; ++k) {
                const float u = static_cast<float>(k) / static_cast<float>(j);
                const Vec3 point = sphereLerp(left.data(), right.data(), u);
                const Vec2 tex = texCoordLerp(texLeft.data(), texRight.data(), u);
                const Vec3 normal = unitNormal(point.data());
                const bool inner = j < n && innerPointsClearOfCuts;
                currentRow.push_back(
                    inner ? addMappedVertex(point.data(), normal.data(), tex.data())
                          : addSharedVertex(point.data(), normal.data(), tex.data()));
            }
            currentRow.push_back(last);

            for (int k = 0; k < j; ++k) {
                const uint32_t a = previousRow[k];
                const uint32_t b = currentRow[k];
                const uint32_t c = currentRow[k + 1];
                appendTriangle(a, b, c);
                appendWire(a, b);
                appendWire(b, c);
                if (k < j - 1) {
                    const uint32_t d = previousRow[k + 1];
                    appendTriangle(c, d, a);
                    appendWire(a, c);
                    appendWire(a, d);
                }
            }
            previousRow.swap(currentRow);
        }
    }
}
