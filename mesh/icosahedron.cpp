// The base icosahedron and the atlas net read from its flat level-0 mesh.
#include <cmath>
#include <cstddef>

#include "polyorb/icosahedron_net.h"
#include "polyorb/polyorb.h"

// The base icosahedron.
std::vector<float> Polyorb::icosahedronVertices() {
    const float pi = std::acos(-1.0f);
    const float h = pi / 180.0f * 72.0f;
    const float v = std::atan(0.5f);
    const float z = std::sin(v);
    const float rho = std::cos(v);
    // Running sums, not i * h: the ring longitudes round as they accumulate.
    float upperLongitude = -pi / 2.0f - h / 2.0f;
    float lowerLongitude = -pi / 2.0f;

    std::vector<float> vertices(12 * 3);
    vertices[2] = 1.0f;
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
    vertices[11 * 3 + 2] = -1.0f;
    return vertices;
}

// The atlas net, copied once from the flat level-0 mesh: triangle f owns vertices 3f to 3f + 2.
namespace polyorb {

namespace {

std::array<NetFace, netFaceCount> readNet() {
    const Polyorb mesh(1.0f, 1, false);
    std::array<NetFace, netFaceCount> net{};
    for (size_t f = 0; f < net.size(); ++f) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t vertex = mesh.triangleIndices[3 * f + k];
            for (size_t i = 0; i < 3; ++i) {
                net[f].corners[k][i] = mesh.positions[3 * vertex + i];
            }
            net[f].texCoords[k] = {mesh.texCoords[2 * vertex], mesh.texCoords[2 * vertex + 1]};
        }
    }
    return net;
}

}  // namespace

const std::array<NetFace, netFaceCount>& atlasNet() {
    static const std::array<NetFace, netFaceCount> net = readNet();
    return net;
}

}  // namespace polyorb
