// How each texel is sampled. A texel's footprint in the picture is measured from the derivatives
// of its centre's longitude and latitude along the atlas's two axes. From it come the level of the
// picture's pyramid to read (block means for a footprint of many pixels both ways, then column
// means for one much wider than high, near the poles) and an n x n grid of samples across the
// texel, close enough that no pixel under it is skipped; and the sphere points of those samples.
// What runs once a texel is inline, for the resampler's loop to hold whole.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "face_cells.h"
#include "picture_pyramid.h"

namespace polyorb {

constexpr int maxSamplesPerSide = 16;

// The levels of the pyramid to read (block level, then longitude level within it) and the
// samples per side for one texel.
struct Sampling {
    int block;
    int level;
    int perSide;
};

// The picture's pixels a radian of longitude and of latitude.
struct PixelsPerRadian {
    double across;
    double down;
};

// Up to spanRun texels of one row, each with its face's mapping, and how far one texel step moves
// their picture points, in radians of longitude (across) and latitude (down): the derivatives at
// the unit direction u of the texel centre's sphere point q, summed over the two steps. Held as
// arrays, so that the compiler computes several texels at once with the same operations.
constexpr int spanRun = 64;

struct SpanRun {
    std::array<std::array<double, spanRun>, 3> origin, alongX, alongY;
    std::array<double, spanRun> x;
    // The texel centres' sphere points, and the spans.
    std::array<std::array<double, spanRun>, 3> centre;
    std::array<double, spanRun> across, down;

    void put(int k, const FaceMap& face, double cx) {
        const size_t i = static_cast<size_t>(k);
        for (size_t c = 0; c < 3; ++c) {
            origin[c][i] = face.origin[c];
            alongX[c][i] = face.alongX[c];
            alongY[c][i] = face.alongY[c];
        }
        x[i] = cx;
    }

    // The spans of the first count texels, all at row centre cy.
    void measure(int count, double cy);

    // Texel k's sampling.
    Sampling samplingOf(int k, const PixelsPerRadian& scale, const PicturePyramid& pyramid) const;
};

// The places of an n x n grid of samples across a texel, (i + 0.5) / n, and the weight of each
// sample in the texel's mean, for every n.
class SampleOffsets {
  public:
    SampleOffsets();
    const double* of(int n) const { return offsets_[static_cast<size_t>(n)].data(); }
    float weight(int n) const { return weights_[static_cast<size_t>(n)]; }

  private:
    std::array<std::array<double, maxSamplesPerSide>, maxSamplesPerSide + 1> offsets_{};
    std::array<float, maxSamplesPerSide + 1> weights_{};
};

// A texel whose narrower span covers fewer picture pixels than this is sampled as the picture
// is: the picture is about as fine as the atlas there, and most texels are such.
inline constexpr double manyPixels = 2.0;
// The block level is the coarsest that leaves the texel's narrower span this many of its pixels:
// its pixels then stay small beside the texel, so the blur they add stays small too.
inline constexpr double blockSpan = 4.0;
// Samples a pixel of the picture itself (block level 0), each way.
inline constexpr double samplesPerPixel = 2.0;

inline Sampling SpanRun::samplingOf(int k, const PixelsPerRadian& scale,
                                    const PicturePyramid& pyramid) const {
    double pixelsAcross = across[static_cast<size_t>(k)] * scale.across;
    double pixelsDown = down[static_cast<size_t>(k)] * scale.down;
    if (std::min(pixelsAcross, pixelsDown) < manyPixels) {
        // Column means take up the span across that exceeds the span down, one level short of
        // matching: each level's box widens the filter across a little. Samples two pixels
        // apart, each spread over two pixels, then leave none unread.
        const int levels = pyramid.longitudeLevels(0);
        int level = 0;
        while (level + 1 < levels && pixelsAcross > 4.0 * std::max(pixelsDown, 1.0)) {
            pixelsAcross /= 2.0;
            ++level;
        }
        const double span = std::max(pixelsAcross, pixelsDown);
        return {0, level, std::min(static_cast<int>(std::ceil(span / 2.0)), maxSamplesPerSide)};
    }
    // Many pixels both ways: block means, so that few samples a side suffice, then column means
    // for the span across that exceeds twice the span down.
    int block = 0;
    while (block + 1 < pyramid.levelCount() &&
           std::min(pixelsAcross, pixelsDown) >= 2.0 * blockSpan) {
        pixelsAcross /= 2.0;
        pixelsDown /= 2.0;
        ++block;
    }
    const int levels = pyramid.longitudeLevels(block);
    int level = 0;
    while (level + 1 < levels && pixelsAcross > 2.0 * pixelsDown) {
        pixelsAcross /= 2.0;
        ++level;
    }
    // Samples half a pixel of the picture apart: one-pixel stripes beat with samples two pixels
    // apart, and across a texel of a few pixels still with samples 0.8 apart. The block means
    // hold no such pattern: a pixel apart suffices there.
    const double span = std::max(pixelsAcross, pixelsDown);
    const double perPixel = block == 0 ? samplesPerPixel : 1.0;
    return {block, level, std::min(static_cast<int>(perPixel * span + 0.25), maxSamplesPerSide)};
}

// The sphere points, not normalised, of the n x n samples of texel (x, y) of face, row by row,
// into xs, ys and zs. The sphere point of a sample is (origin + sx alongX) + sy alongY, summed as
// FaceMap says; the first sum is made once per column of samples and the second product once per
// row of them.
inline void texelSamplePoints(const FaceMap& face, int x, int y, int n,
                              const SampleOffsets& offsets, double* xs, double* ys, double* zs) {
    const double* offset = offsets.of(n);
    // Held component by component: each is stored and read back as one double.
    std::array<std::array<double, maxSamplesPerSide>, 3> acrossTerms;
    for (int i = 0; i < n; ++i) {
        const double sx = x + offset[i];
        for (size_t c = 0; c < 3; ++c) {
            acrossTerms[c][static_cast<size_t>(i)] = face.origin[c] + sx * face.alongX[c];
        }
    }
    size_t next = 0;
    for (int j = 0; j < n; ++j) {
        const double sy = y + offset[j];
        const std::array<double, 3> downTerm = {sy * face.alongY[0], sy * face.alongY[1],
                                                sy * face.alongY[2]};
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            xs[next] = acrossTerms[0][i] + downTerm[0];
            ys[next] = acrossTerms[1][i] + downTerm[1];
            zs[next] = acrossTerms[2][i] + downTerm[2];
            ++next;
        }
    }
}

}  // namespace polyorb
