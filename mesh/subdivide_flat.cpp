// Flat subdivision: each level-0 triangle becomes an n x n grid of triangles with own vertices.
#include <cmath>
#include <cstddef>

#include "polyorb/polyorb.h"

// Interpolates along the straight chord from a to b, then pushes the point out to the sphere.
// Equal steps of t are therefore equal on the chord, not in angle. The chord must not pass through
// the centre at t, as the halfway point of two opposite points does, because the length divided by
// would be zero.
Polyorb::Vec3 Polyorb::sphereLerp(const float* a, const float* b, float t) const {
    Vec3 p = {(b[0] - a[0]) * t + a[0], (b[1] - a[1]) * t + a[1], (b[2] - a[2]) * t + a[2]};
    const float scale = radius / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    p[0] *= scale;
    p[1] *= scale;
    p[2] *= scale;
    return p;
}

// Texture coordinates stay on the straight line between a and b; there is no projection as for
// positions.
Polyorb::Vec2 Polyorb::texCoordLerp(const float* a, const float* b, float t) {
    return {(b[0] - a[0]) * t + a[0], (b[1] - a[1]) * t + a[1]};
}

// Rebuilds the mesh arrays from the level-0 triangles. With n of 1 or less they stay as they are.
void Polyorb::subdivideFlat() {
    const int n = subdivision;
    if (n <= 1) {
        return;
    }
    // Rows of 1, 2, ... n + 1 points: n = 4 gives 5 * 6 / 2 = 15.
    const size_t gridPoints = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 2) / 2;
    std::vector<float> gridPositions;
    std::vector<float> gridTexCoords;
    gridPositions.reserve(gridPoints * 3);
    gridTexCoords.reserve(gridPoints * 2);

    // Copies, because the members are emptied below and refilled while the level-0 data is still
    // being read.
    const std::vector<float> basePositions = positions;
    const std::vector<float> baseTexCoords = texCoords;
    const std::vector<uint32_t> baseTriangles = triangleIndices;
    positions.clear();
    normals.clear();
    texCoords.clear();
    triangleIndices.clear();
    wireIndices.clear();

    // Grid point (j, k) sits at j(j + 1)/2 + k; row j runs from side P-Q to side P-R.
    auto pointAt = [&](int j, int k) { return static_cast<size_t>(j * (j + 1) / 2 + k); };
    // Runs on across all faces, so it always equals the number of vertices already written.
    uint32_t v = 0;
    // Writes one triangle with three vertices of its own, all carrying the face normal; sharing
    // them would leave no room for a different normal on the neighbour.
    auto emit = [&](size_t a, size_t b, size_t c, bool down) {
        const float* pa = &gridPositions[a * 3];
        const float* pb = &gridPositions[b * 3];
        const float* pc = &gridPositions[c * 3];
        const Vec3 normal = faceNormal(pa, pb, pc);
        appendFloats(positions, pa, 3);
        appendFloats(positions, pb, 3);
        appendFloats(positions, pc, 3);
        for (int i = 0; i < 3; ++i) {
            appendFloats(normals, normal.data(), 3);
        }
        appendFloats(texCoords, &gridTexCoords[a * 2], 2);
        appendFloats(texCoords, &gridTexCoords[b * 2], 2);
        appendFloats(texCoords, &gridTexCoords[c * 2], 2);
        appendTriangle(v, v + 1, v + 2);
        // Down triangles draw A-B and B-C, up triangles A-C and A-D.
        if (down) {
            appendWire(v, v + 1);
            appendWire(v + 1, v + 2);
        } else {
            appendWire(v, v + 1);
            appendWire(v, v + 2);
        }
        v += 3;
    };

    for (size_t f = 0; f < baseTriangles.size(); f += 3) {
        const float* p = &basePositions[baseTriangles[f] * 3];
        const float* q = &basePositions[baseTriangles[f + 1] * 3];
        const float* r = &basePositions[baseTriangles[f + 2] * 3];
        const float* tp = &baseTexCoords[baseTriangles[f] * 2];
        const float* tq = &baseTexCoords[baseTriangles[f + 1] * 2];
        const float* tr = &baseTexCoords[baseTriangles[f + 2] * 2];

        // Clearing keeps the capacity, so the one reservation serves every face.
        gridPositions.clear();
        gridTexCoords.clear();
        appendFloats(gridPositions, p, 3);
        appendFloats(gridTexCoords, tp, 2);
        for (int j = 1; j <= n; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(n);
            const Vec3 left = sphereLerp(p, q, t);
            const Vec3 right = sphereLerp(p, r, t);
            const Vec2 texLeft = texCoordLerp(tp, tq, t);
            const Vec2 texRight = texCoordLerp(tp, tr, t);
            appendFloats(gridPositions, left.data(), 3);
            appendFloats(gridTexCoords, texLeft.data(), 2);
            // The row's two ends are appended outside this loop, giving row j its j + 1 points.
            // For j = 3, u is 1/3 and 2/3; for j = 1 the loop does not run.
            for (int k = 1; k < j; ++k) {
                const float u = static_cast<float>(k) / static_cast<float>(j);
                const Vec3 point = sphereLerp(left.data(), right.data(), u);
                const Vec2 tex = texCoordLerp(texLeft.data(), texRight.data(), u);
                appendFloats(gridPositions, point.data(), 3);
                appendFloats(gridTexCoords, tex.data(), 2);
            }
            appendFloats(gridPositions, right.data(), 3);
            appendFloats(gridTexCoords, texRight.data(), 2);
        }

        for (int j = 1; j <= n; ++j) {
            for (int k = 0; k < j; ++k) {
                // For j = 2, k = 0 the points are a = 1, b = 3, c = 4, and the up triangle is 1,
                // 4, 2. Both orders turn the same way as P, Q, R, which keeps the normals on one
                // side.
                const size_t a = pointAt(j - 1, k);
                const size_t b = pointAt(j, k);
                const size_t c = pointAt(j, k + 1);
                emit(a, b, c, true);
                // The last down triangle of a row has no up neighbour. Row j thus gives 2j - 1
                // triangles, n * n in total: 1 + 3 + 5 = 9 for n = 3.
                if (k < j - 1) {
                    emit(a, c, pointAt(j - 1, k + 1), false);
                }
            }
        }
    }
}
