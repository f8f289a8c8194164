// The drawing array: position, normal and texture coordinate of each vertex side by side.
#include <algorithm>
#include <cstddef>

#include "polyorb/polyorb.h"

void Polyorb::rebuildInterleaved() {
    std::vector<float>().swap(interleaved);
    // No room is reserved: the array grows by appending, a block of whole vertices at a time.
    constexpr size_t blockVertices = 256;
    float block[blockVertices * 8];
    const size_t vertices = positions.size() / 3;
    for (size_t first = 0; first < vertices; first += blockVertices) {
        const size_t count = std::min(blockVertices, vertices - first);
        float* out = block;
        for (size_t v = first; v < first + count; ++v) {
            out = std::copy(&positions[3 * v], &positions[3 * v] + 3, out);
            out = std::copy(&normals[3 * v], &normals[3 * v] + 3, out);
            out = std::copy(&texCoords[2 * v], &texCoords[2 * v] + 2, out);
        }
        interleaved.insert(interleaved.end(), block, out);
    }
}
