// Smooth subdivision: every grid point is found or created through the map of atlas points; the
// points on a face's sides are first tested against the cuts of the net.
#include <cstddef>

#include "polyorb/polyorb.h"
#include "polyorb_inline.h"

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
