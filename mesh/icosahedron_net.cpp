// The atlas net, copied once from the flat level-0 mesh: triangle f owns vertices 3f to 3f + 2.
#include "polyorb/icosahedron_net.h"

#include <cstddef>

#include "polyorb/polyorb.h"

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
