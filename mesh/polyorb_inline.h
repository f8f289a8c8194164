// Polyorb's small helpers, defined inline so that the builders' inner loops, which call them for
// every point and triangle, can interleave them. Each float operation is rounded on its own.
#pragma once

#include <cmath>

#include "polyorb/polyorb.h"

inline Polyorb::Vec3 Polyorb::sphereLerp(const float* a, const float* b, float t) {
    Vec3 p = {(b[0] - a[0]) * t + a[0], (b[1] - a[1]) * t + a[1], (b[2] - a[2]) * t + a[2]};
    const float scale = 1.0f / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    p[0] *= scale;
    p[1] *= scale;
    p[2] *= scale;
    return p;
}

inline Polyorb::Vec2 Polyorb::texCoordLerp(const float* a, const float* b, float t) {
    return {(b[0] - a[0]) * t + a[0], (b[1] - a[1]) * t + a[1]};
}

inline Polyorb::Vec3 Polyorb::faceNormal(const float* p1, const float* p2, const float* p3) {
    const float e1[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float e2[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    const Vec3 c = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                    e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(length > 1e-6f)) {
        return {0.0f, 0.0f, 0.0f};
    }
    const float inverse = 1.0f / length;
    return {c[0] * inverse, c[1] * inverse, c[2] * inverse};
}

inline Polyorb::Vec3 Polyorb::unitNormal(const float* p) {
    const float r = 1.0f / std::sqrt(p[1] * p[1] + p[0] * p[0] + p[2] * p[2]);
    return {p[0] * r, p[1] * r, p[2] * r};
}

inline void Polyorb::appendTriangle(uint32_t a, uint32_t b, uint32_t c) {
    triangleIndices.push_back(a);
    triangleIndices.push_back(b);
    triangleIndices.push_back(c);
}

inline void Polyorb::appendWire(uint32_t a, uint32_t b) {
    wireIndices.push_back(a);
    wireIndices.push_back(b);
}

// Element by element: a build reserves room first, so no append of its own reallocates.
inline void Polyorb::appendVertex(const float* position, const float* normal,
                                  const float* texCoord) {
    for (int i = 0; i < 3; ++i) {
        positions.push_back(position[i]);
    }
    for (int i = 0; i < 3; ++i) {
        normals.push_back(normal[i]);
    }
    texCoords.push_back(texCoord[0]);
    texCoords.push_back(texCoord[1]);
}
