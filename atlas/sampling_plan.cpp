// Each texel's footprint, and the samples that cover it; see sampling_plan.h.
#include "sampling_plan.h"

#include <algorithm>
#include <cmath>

namespace polyorb {

namespace {

// A texel whose narrower span covers fewer picture pixels than this is sampled as the picture
// is: the picture is about as fine as the atlas there, and most texels are such.
constexpr double manyPixels = 2.0;
// The block level is the coarsest that leaves the texel's narrower span this many of its pixels:
// its pixels then stay small beside the texel, so the blur they add stays small too.
constexpr double blockSpan = 4.0;
// Samples a pixel of the level, each way.
constexpr double samplesPerPixel = 1.25;

}  // namespace

void SpanRun::measure(int count, double cy) {
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        // The centre's sphere point, summed as FaceMap says.
        const double q0 = origin[0][i] + x[i] * alongX[0][i] + cy * alongY[0][i];
        const double q1 = origin[1][i] + x[i] * alongX[1][i] + cy * alongY[1][i];
        const double q2 = origin[2][i] + x[i] * alongX[2][i] + cy * alongY[2][i];
        centre[0][i] = q0;
        centre[1][i] = q1;
        centre[2][i] = q2;
        const double length = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2);
        const double u0 = q0 / length;
        const double u1 = q1 / length;
        const double u2 = q2 / length;
        const double sum = u0 * u0 + u1 * u1;
        const double rho2 = sum < 1e-18 ? 1e-18 : sum;
        const double rho = std::sqrt(rho2);
        // Each step's derivative of u, then its longitude and latitude parts.
        auto spans = [&](double s0, double s1, double s2, double& stepAcross, double& stepDown) {
            const double radial = u0 * s0 + u1 * s1 + u2 * s2;
            const double du0 = (s0 - u0 * radial) / length;
            const double du1 = (s1 - u1 * radial) / length;
            const double du2 = (s2 - u2 * radial) / length;
            stepAcross = std::fabs(u0 * du1 - u1 * du0) / rho2;
            stepDown = std::fabs(du2) / rho;
        };
        double acrossX, downX, acrossY, downY;
        spans(alongX[0][i], alongX[1][i], alongX[2][i], acrossX, downX);
        spans(alongY[0][i], alongY[1][i], alongY[2][i], acrossY, downY);
        const double spanAcross = acrossX + acrossY;
        const double spanDown = downX + downY;
        across[i] = spanAcross;
        down[i] = spanDown;
    }
}

Sampling SpanRun::samplingOf(int k, const PixelsPerRadian& scale,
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
    // Samples closer than a pixel of the picture: two apart, a pattern of one-pixel stripes
    // would beat with them. The block means hold no such pattern: a pixel apart suffices there.
    const double span = std::max(pixelsAcross, pixelsDown);
    const double perPixel = block == 0 ? samplesPerPixel : 1.0;
    return {block, level, std::min(static_cast<int>(perPixel * span + 0.25), maxSamplesPerSide)};
}

SampleOffsets::SampleOffsets() {
    for (int n = 1; n <= maxSamplesPerSide; ++n) {
        for (int i = 0; i < n; ++i) {
            offsets_[static_cast<size_t>(n)][static_cast<size_t>(i)] = (i + 0.5) / n;
        }
        weights_[static_cast<size_t>(n)] = 1.0f / static_cast<float>(n * n);
    }
}

void texelSamplePoints(const FaceMap& face, int x, int y, int n, const SampleOffsets& offsets,
                       double* xs, double* ys, double* zs) {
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
