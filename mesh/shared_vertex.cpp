// Finding or creating a smooth vertex by its atlas point.
#include "polyorb/polyorb.h"

// In atlas units: s x 2048, t x 1024.
#define SEAM(sa, ta, sb, tb) \
    { sa / 2048.0f, ta / 1024.0f, sb / 2048.0f, tb / 1024.0f }
const float Polyorb::seamSegments[20][4] = {
    SEAM(186, 0, 0, 322),       SEAM(186, 0, 372, 322),     SEAM(558, 0, 372, 322),
    SEAM(558, 0, 744, 322),     SEAM(930, 0, 744, 322),     SEAM(930, 0, 1116, 322),
    SEAM(1302, 0, 1116, 322),   SEAM(1302, 0, 1488, 322),   SEAM(1674, 0, 1488, 322),
    SEAM(1674, 0, 2046, 644),   SEAM(0, 322, 372, 966),     SEAM(558, 644, 372, 966),
    SEAM(558, 644, 744, 966),   SEAM(930, 644, 744, 966),   SEAM(930, 644, 1116, 966),
    SEAM(1302, 644, 1116, 966), SEAM(1302, 644, 1488, 966), SEAM(1674, 644, 1488, 966),
    SEAM(1674, 644, 1860, 966), SEAM(2046, 644, 1860, 966),
};
#undef SEAM

namespace {

bool onSeam(float s, float t, const float* seam) {
    const float sA = seam[0], tA = seam[1], sB = seam[2], tB = seam[3];
    // Twice the signed area of (A, B, point): the segment's length times the point's distance.
    const float c = (sB - sA) * (t - tA) - (tB - tA) * (s - sA);
    if (c > Polyorb::seamTolerance || c < -Polyorb::seamTolerance) {
        return false;
    }
    const bool outside =
        (s > sA && s > sB) || (s < sA && s < sB) || (t > tA && t > tB) || (t < tA && t < tB);
    return !outside;
}

}  // namespace

uint32_t Polyorb::addSharedVertex(const float* position, const float* normal,
                                  const float* texCoord) {
    const float s = texCoord[0];
    const float t = texCoord[1];
    for (const float* seam : seamSegments) {
        if (onSeam(s, t, seam)) {
            appendVertex(position, normal, texCoord);
            return texCoordCount() - 1;
        }
    }
    const TexCoordKey key(s, t);
    const auto place = sharedByTexCoord.lower_bound(key);
    if (place != sharedByTexCoord.end() && !(key < place->first)) {
        return place->second;
    }
    appendVertex(position, normal, texCoord);
    const uint32_t number = texCoordCount() - 1;
    sharedByTexCoord.emplace_hint(place, key, number);
    return number;
}
