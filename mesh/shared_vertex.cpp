// Finding or creating a smooth vertex by its atlas point.
#include "polyorb/polyorb.h"
#include "polyorb_inline.h"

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

// The bounding box first: four exact comparisons reject almost every row, and the result is the
// same whichever half of the test runs first.
bool Polyorb::onSeam(float s, float t) {
    for (const float* seam : seamSegments) {
        const float sA = seam[0], tA = seam[1], sB = seam[2], tB = seam[3];
        const bool outside =
            (s > sA && s > sB) || (s < sA && s < sB) || (t > tA && t > tB) || (t < tA && t < tB);
        if (outside) {
            continue;
        }
        // Twice the signed area of (A, B, point): the segment's length times the point's distance.
        const float c = (sB - sA) * (t - tA) - (tB - tA) * (s - sA);
        if (!(c > seamTolerance || c < -seamTolerance)) {
            return true;
        }
    }
    return false;
}

uint32_t Polyorb::addSharedVertex(const float* position, const float* normal,
                                  const float* texCoord) {
    if (onSeam(texCoord[0], texCoord[1])) {
        appendVertex(position, normal, texCoord);
        return texCoordCount() - 1;
    }
    return addMappedVertex(position, normal, texCoord);
}

// NaN never occurs here: every coordinate interpolates finite atlas corners. Through
// addSharedVertex a NaN would count as on a cut (all of onSeam's comparisons fail for it) and stay
// out of the map; coming here directly it would equal no key, and so get a new vertex and an
// entry that no search finds.
uint32_t Polyorb::addMappedVertex(const float* position, const float* normal,
                                  const float* texCoord) {
    const auto [place, added] =
        sharedByTexCoord.insert(TexCoordKey(texCoord[0], texCoord[1]), texCoordCount());
    if (added) {
        appendVertex(position, normal, texCoord);
    }
    return place->second;
}
