// The flat mesh: the 20 atlas triangles with vertices of their own, then their n x n grids.
#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "polyorb/polyorb.h"
#include "polyorb_inline.h"

// The flat mesh: 20 atlas triangles, each with three vertices of its own.
void Polyorb::buildFlat() {
    const std::vector<float> base = icosahedronVertices();
    const RetiredArrays previous = clearArrays();  // freed when the build returns

    const float s = atlasHalfWidth;
    for (uint32_t c = 0; c < 5; ++c) {
        const float a = static_cast<float>(2 * c);
        const uint32_t u = 1 + c;
        const uint32_t un = 1 + (c + 1) % 5;
        const uint32_t l = 6 + c;
        const uint32_t ln = 6 + (c + 1) % 5;
        const float tex[6][2] = {{(a + 1) * s, atlasRows[0]}, {a * s, atlasRows[1]},
                                 {(a + 2) * s, atlasRows[1]}, {(a + 1) * s, atlasRows[2]},
                                 {(a + 3) * s, atlasRows[2]}, {(a + 2) * s, atlasRows[3]}};
        // F1 apex up, F2 inverted, F3 upright, F4 apex down: corners, then their atlas points.
        const uint32_t faces[4][6] = {
            {0, u, un, 0, 1, 2}, {u, l, un, 1, 3, 2}, {un, l, ln, 2, 3, 4}, {l, 11, ln, 3, 5, 4}};
        for (const uint32_t* face : faces) {
            const float* p[3] = {&base[face[0] * 3], &base[face[1] * 3], &base[face[2] * 3]};
            const Vec3 normal = faceNormal(p[0], p[1], p[2]);
            const uint32_t v = vertexCount();
            for (const float* corner : p) {
                appendFloats(positions, corner, 3);
            }
            for (int k = 0; k < 3; ++k) {
                appendFloats(normals, normal.data(), 3);
            }
            for (int k = 3; k < 6; ++k) {
                appendFloats(texCoords, tex[face[k]], 2);
            }
            appendTriangle(v, v + 1, v + 2);
        }
        // The six icosahedron edges this column owns, taken from F1, F2 and F4.
        const uint32_t b = 12 * c;
        appendWire(b, b + 1);
        appendWire(b + 3, b + 4);
        appendWire(b + 3, b + 5);
        appendWire(b + 4, b + 5);
        appendWire(b + 9, b + 10);
        appendWire(b + 9, b + 11);
    }

    // From level 2 on, the subdivision writes the drawing array along with the others.
    if (subdivision > 1) {
        subdivideFlat();
    } else {
        rebuildInterleaved();
    }
}

// Flat subdivision: each level-0 triangle becomes an n x n grid of triangles with own vertices,
// laid down in the per-vertex arrays and in the drawing array at once.
void Polyorb::subdivideFlat() {
    const int n = subdivision;
    if (n <= 1) {
        return;
    }
    const size_t gridPoints = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 2) / 2;
    std::vector<float> gridPositions(gridPoints * 3);
    std::vector<float> gridTexCoords(gridPoints * 2);

    const std::vector<float> basePositions = positions;
    const std::vector<float> baseTexCoords = texCoords;
    const std::vector<uint32_t> baseTriangles = triangleIndices;
    positions.clear();
    normals.clear();
    texCoords.clear();
    triangleIndices.clear();
    wireIndices.clear();
    // n * n triangles for each level-0 triangle, each with three vertices and two segments: every
    // array grows once, to its final size, and takes a whole row of triangles at a time from
    // buffers made for the longest row.
    const size_t triangles = baseTriangles.size() / 3 * static_cast<size_t>(n) * n;
    positions.reserve(triangles * 9);
    normals.reserve(triangles * 9);
    texCoords.reserve(triangles * 6);
    triangleIndices.reserve(triangles * 3);
    wireIndices.reserve(triangles * 4);
    const size_t longestRow = 2 * static_cast<size_t>(n) - 1;
    std::vector<float> rowPositions(longestRow * 9), rowNormals(longestRow * 9);
    std::vector<float> rowTexCoords(longestRow * 6);
    std::vector<uint32_t> rowIndices(longestRow * 3), rowWires(longestRow * 4);
    // The drawing array is laid down here too, from the rows while they are at hand, instead of
    // being read back from the three arrays afterwards. No room is reserved for it: it grows by
    // appending, a row at a time.
    std::vector<float>().swap(interleaved);
    std::vector<float> rowInterleaved(longestRow * 3 * 8);
    auto appendRow = [](auto& array, const auto& row, const auto* end) {
        array.insert(array.end(), row.data(), end);
    };

    // Grid point (j, k) sits at j(j + 1)/2 + k; row j runs from side P-Q to side P-R.
    auto pointAt = [](int j, int k) { return static_cast<size_t>(j * (j + 1) / 2 + k); };
    uint32_t v = 0;

    for (size_t f = 0; f < baseTriangles.size(); f += 3) {
        const float* p = &basePositions[baseTriangles[f] * 3];
        const float* q = &basePositions[baseTriangles[f + 1] * 3];
        const float* r = &basePositions[baseTriangles[f + 2] * 3];
        const float* tp = &baseTexCoords[baseTriangles[f] * 2];
        const float* tq = &baseTexCoords[baseTriangles[f + 1] * 2];
        const float* tr = &baseTexCoords[baseTriangles[f + 2] * 2];

        float* gridPosition = gridPositions.data();
        float* gridTexCoord = gridTexCoords.data();
        auto put = [&](const float* position, const float* texCoord) {
            std::copy(position, position + 3, gridPosition);
            std::copy(texCoord, texCoord + 2, gridTexCoord);
            gridPosition += 3;
            gridTexCoord += 2;
        };
        put(p, tp);
        for (int j = 1; j <= n; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(n);
            const Vec3 left = sphereLerp(p, q, t);
            const Vec3 right = sphereLerp(p, r, t);
            const Vec2 texLeft = texCoordLerp(tp, tq, t);
            const Vec2 texRight = texCoordLerp(tp, tr, t);
            put(left.data(), texLeft.data());
            for (int k = 1; k < j; ++k) {
                const float u = static_cast<float>(k) / static_cast<float>(j);
                const Vec3 point = sphereLerp(left.data(), right.data(), u);
                const Vec2 tex = texCoordLerp(texLeft.data(), texRight.data(), u);
                put(point.data(), tex.data());
            }
            put(right.data(), texRight.data());
        }

        // Each triangle whole: its three corners, its normal three times, its atlas points.
        for (int j = 1; j <= n; ++j) {
            float* outPosition = rowPositions.data();
            float* outNormal = rowNormals.data();
            float* outTexCoord = rowTexCoords.data();
            uint32_t* outIndex = rowIndices.data();
            uint32_t* outWire = rowWires.data();
            float* outInterleaved = rowInterleaved.data();
            // Down triangles draw A-B and B-C, up triangles A-C and A-D.
            auto emit = [&](size_t a, size_t b, size_t c, bool down) {
                const Vec3 normal =
                    faceNormal(&gridPositions[a * 3], &gridPositions[b * 3], &gridPositions[c * 3]);
                for (size_t corner : {a, b, c}) {
                    const float* position = &gridPositions[corner * 3];
                    const float* texCoord = &gridTexCoords[corner * 2];
                    outPosition = std::copy_n(position, 3, outPosition);
                    outNormal = std::copy_n(normal.data(), 3, outNormal);
                    outTexCoord = std::copy_n(texCoord, 2, outTexCoord);
                    outInterleaved = std::copy_n(position, 3, outInterleaved);
                    outInterleaved = std::copy_n(normal.data(), 3, outInterleaved);
                    outInterleaved = std::copy_n(texCoord, 2, outInterleaved);
                }
                outIndex[0] = v;
                outIndex[1] = v + 1;
                outIndex[2] = v + 2;
                outIndex += 3;
                outWire[0] = v;
                outWire[1] = v + 1;
                outWire[2] = down ? v + 1 : v;
                outWire[3] = v + 2;
                outWire += 4;
                v += 3;
            };
            // Row j holds j down and j - 1 up triangles, in turn from side P-Q to side P-R.
            for (int k = 0; k < j; ++k) {
                const size_t a = pointAt(j - 1, k), b = pointAt(j, k), c = pointAt(j, k + 1);
                emit(a, b, c, true);
                if (k < j - 1) {
                    emit(a, c, pointAt(j - 1, k + 1), false);
                }
            }
            appendRow(positions, rowPositions, outPosition);
            appendRow(normals, rowNormals, outNormal);
            appendRow(texCoords, rowTexCoords, outTexCoord);
            appendRow(triangleIndices, rowIndices, outIndex);
            appendRow(wireIndices, rowWires, outWire);
            appendRow(interleaved, rowInterleaved, outInterleaved);
        }
    }
}
