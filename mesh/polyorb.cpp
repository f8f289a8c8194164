// Construction, the setters and the helpers every builder shares.
#include "polyorb/polyorb.h"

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

void Polyorb::appendTriangle(uint32_t a, uint32_t b, uint32_t c) {
    triangleIndices.push_back(a);
    triangleIndices.push_back(b);
    triangleIndices.push_back(c);
}

void Polyorb::appendWire(uint32_t a, uint32_t b) {
    wireIndices.push_back(a);
    wireIndices.push_back(b);
}

void Polyorb::appendVertex(const float* position, const float* normal, const float* texCoord) {
    appendFloats(positions, position, 3);
    appendFloats(normals, normal, 3);
    appendFloats(texCoords, texCoord, 2);
}

// Swapping with empty vectors gives the storage back, so a smaller mesh holds less memory.
void Polyorb::clearArrays() {
    std::vector<float>().swap(positions);
    std::vector<float>().swap(normals);
    std::vector<float>().swap(texCoords);
    std::vector<uint32_t>().swap(triangleIndices);
    std::vector<uint32_t>().swap(wireIndices);
}
