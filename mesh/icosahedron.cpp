// The base icosahedron and the two normals: of a face, and of a point on the sphere.
#include <cmath>

#include "polyorb/polyorb.h"

std::vector<float> Polyorb::icosahedronVertices() const {
    const float pi = std::acos(-1.0f);
    const float h = pi / 180.0f * 72.0f;
    const float v = std::atan(0.5f);
    const float z = radius * std::sin(v);
    const float rho = radius * std::cos(v);
    // Running sums, not i * h: the ring longitudes round as they accumulate.
    float upperLongitude = -pi / 2.0f - h / 2.0f;
    float lowerLongitude = -pi / 2.0f;

    std::vector<float> vertices(12 * 3);
    vertices[2] = radius;
    for (int i = 1; i <= 5; ++i) {
        float* upper = &vertices[i * 3];
        float* lower = &vertices[(i + 5) * 3];
        upper[0] = rho * std::cos(upperLongitude);
        upper[1] = rho * std::sin(upperLongitude);
        upper[2] = z;
        lower[0] = rho * std::cos(lowerLongitude);
        lower[1] = rho * std::sin(lowerLongitude);
        lower[2] = -z;
        upperLongitude = upperLongitude + h;
        lowerLongitude = lowerLongitude + h;
    }
    vertices[11 * 3 + 2] = -radius;
    return vertices;
}

Polyorb::Vec3 Polyorb::faceNormal(const float* p1, const float* p2, const float* p3) {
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

Polyorb::Vec3 Polyorb::unitNormal(const float* p) {
    const float r = 1.0f / std::sqrt(p[1] * p[1] + p[0] * p[0] + p[2] * p[2]);
    return {p[0] * r, p[1] * r, p[2] * r};
}
