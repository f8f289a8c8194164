#include <cstddef>

#include "polyorb/polyorb.h"

void Polyorb::rebuildInterleaved() {
    std::vector<float>().swap(interleaved);
    for (size_t v = 0; 3 * v < positions.size(); ++v) {
        const float vertex[8] = {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2],
                                 normals[3 * v],   normals[3 * v + 1],   normals[3 * v + 2],
                                 texCoords[2 * v], texCoords[2 * v + 1]};
        interleaved.insert(interleaved.end(), vertex, vertex + 8);
    }
}
