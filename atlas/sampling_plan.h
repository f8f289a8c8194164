// How each texel is sampled. A texel's footprint in the picture is measured from the derivatives
// of its centre's longitude and latitude along the atlas's two axes. From it come the level of the
// picture's pyramid to read (block means for a footprint of many pixels both ways, then column
// means for one much wider than high, near the poles) and an n x n grid of samples across the
// texel, each the mean over its own share of the footprint (box_read.h), as few as cover it; and
// the sphere points of those samples. Most texels take one sample. What runs once a texel is
// inline, for the resampler's loop to hold whole.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "box_read.h"
#include "face_cells.h"
#include "picture_pyramid.h"

namespace polyorb {

constexpr int maxSamplesPerSide = 16;

// The levels of the pyramid to read (block level, then longitude level within it), the samples
// per side and each sample's footprint for one texel.
struct Sampling {
    int block;
    int level;
    int perSide;
    // Each sample's footprint, in the level's pixels.
    SampleBox box;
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
    // The parts of across and down from the steps along the atlas's two axes, wide then narrow.
    std::array<double, spanRun> wideAcross, narrowAcross, wideDown, narrowDown;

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

// The block level is the coarsest that leaves the texel's narrower span this many of its pixels:
// its pixels then stay small beside the texel, so the blur they add stays small too.
inline constexpr double blockSpan = 4.0;
inline Sampling SpanRun::samplingOf(int k, const PixelsPerRadian& scale,
                                    const PicturePyramid& pyramid) const {
    const size_t i = static_cast<size_t>(k);
    double pixelsAcross = across[i] * scale.across;
    double pixelsDown = down[i] * scale.down;
    // The footprint of the whole texel, then of each of its n x n samples.
    SampleBox box = {{wideAcross[i] * scale.across, narrowAcross[i] * scale.across},
                     {wideDown[i] * scale.down, narrowDown[i] * scale.down}};
    // Many pixels both ways: block means, so that few samples suffice.
    int block = 0;
    while (block + 1 < pyramid.levelCount() &&
           std::min(pixelsAcross, pixelsDown) >= 2.0 * blockSpan) {
        pixelsAcross /= 2.0;
        pixelsDown /= 2.0;
        box = {{box.across.wide / 2.0, box.across.narrow / 2.0},
               {box.down.wide / 2.0, box.down.narrow / 2.0}};
        ++block;
    }
    // Near the poles, column means take up the span across beyond what one read takes, or beyond
    // that many times the span down.
    const int levels = pyramid.longitudeLevels(block);
    int level = 0;
    while (level + 1 < levels && pixelsAcross > widestFootprint * std::max(pixelsDown, 1.0)) {
        pixelsAcross /= 2.0;
        box.across = {box.across.wide / 2.0, box.across.narrow / 2.0};
        ++level;
    }
    // Samples whose footprints, each an nth of the texel's each way, one read covers.
    const double span = std::max(pixelsAcross, pixelsDown);
    const int n = std::min(static_cast<int>(std::ceil(span / widestFootprint)), maxSamplesPerSide);
    if (n > 1) {
        box = {{box.across.wide / n, box.across.narrow / n},
               {box.down.wide / n, box.down.narrow / n}};
    }
    return {block, level, n, box};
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
