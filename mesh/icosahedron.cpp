// The base icosahedron.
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
