// The mesh object: construction, the setters, the helpers every builder shares, the drawing
// array and the statistics block.
#include <algorithm>
#include <cstddef>
#include <iomanip>
#include <iostream>

#include "polyorb/polyorb.h"

// Construction, the setters and the helpers every builder shares.
Polyorb::Polyorb(float radiusValue, int level, bool smoothValue)
    : radius(radiusValue), subdivision(level), smooth(smoothValue), interleavedStride(32) {
    rebuild();
}

void Polyorb::rebuild() {
    if (smooth) {
        buildSmooth();
    } else {
        buildFlat();
    }
    if (radius != 1.0f) {
        scaleToRadius();
    }
}

void Polyorb::scaleToRadius() {
    for (float& value : positions) {
        value *= radius;
    }
    for (size_t v = 0; v < interleaved.size(); v += 8) {
        for (size_t k = 0; k < 3; ++k) {
            interleaved[v + k] *= radius;
        }
    }
}

void Polyorb::setSubdivision(int level) {
    subdivision = level;
    rebuild();
}

void Polyorb::setSmooth(bool value) {
    if (value == smooth) {
        return;
    }
    smooth = value;
    rebuild();
}

void Polyorb::appendFloats(std::vector<float>& array, const float* source, int count) {
    array.insert(array.end(), source, source + count);
}

// Moving out leaves every array empty with no storage, so a smaller mesh holds less memory. The
// old blocks are freed only once the new ones exist: the allocator then hands the same blocks
// back and forth between builds instead of returning them to the system and faulting fresh pages
// in on the next build.
Polyorb::RetiredArrays Polyorb::clearArrays() {
    RetiredArrays retired;
    retired.positions.swap(positions);
    retired.normals.swap(normals);
    retired.texCoords.swap(texCoords);
    retired.interleaved.swap(interleaved);
    retired.triangleIndices.swap(triangleIndices);
    retired.wireIndices.swap(wireIndices);
    return retired;
}

// The drawing array: position, normal and texture coordinate of each vertex side by side.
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

void Polyorb::printStats() const {
    // Each label right-aligned on the colon, as wide as the longest.
    const auto line = [](const char* label) -> std::ostream& {
        return std::cout << std::setw(14) << label << ": ";
    };
    std::cout << "===== Polyorb =====\n";
    line(Labels::radius) << radius << '\n';
    line(Labels::subdivision) << subdivision << '\n';
    line("Smoothness") << (smooth ? "true" : "false") << '\n';
    line(Labels::triangles) << triangleCount() << '\n';
    line(Labels::indices) << indexCount() << '\n';
    line(Labels::vertices) << vertexCount() << '\n';
    line(Labels::normals) << normalCount() << '\n';
    line(Labels::texCoords) << texCoordCount() << '\n' << std::flush;
}
