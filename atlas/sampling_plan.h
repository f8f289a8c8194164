// How each texel is sampled. A texel's footprint in the picture is measured from the derivatives
// of its centre's longitude and latitude along the atlas's two axes. From it come the level of the
// picture's pyramid to read (block means for a footprint of many pixels both ways, then column
// means for one much wider than high, near the poles) and an n x n grid of samples across the
// texel no more than a pixel of that level apart, so that every pixel under the texel weighs in
// and none is skipped; and the sphere points of those samples.
#pragma once

#include <array>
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

// The sphere points, not normalised, of the n x n samples of texel (x, y) of face, row by row,
// into xs, ys and zs. The sphere point of a sample is (origin + sx alongX) + sy alongY, summed as
// FaceMap says; the first sum is made once per column of samples and the second product once per
// row of them.
void texelSamplePoints(const FaceMap& face, int x, int y, int n, const SampleOffsets& offsets,
                       double* xs, double* ys, double* zs);

}  // namespace polyorb
