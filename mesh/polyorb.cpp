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
