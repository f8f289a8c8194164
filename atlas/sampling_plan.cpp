// Each texel's footprint, and the samples that cover it; see sampling_plan.h.
#include "sampling_plan.h"

#include <algorithm>
#include <cmath>

namespace polyorb {

// Works on entries 0 to count - 1, which put must have filled first; count may not exceed spanRun.
// samplingOf later scales the spans left here from radians to pixels.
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
        // At a pole u0 and u1 vanish; the floor keeps rho at 1e-9 or more, so the divisions below
        // stay finite.
        const double rho2 = sum < 1e-18 ? 1e-18 : sum;
        const double rho = std::sqrt(rho2);
        // Each step's derivative of u, then its longitude and latitude parts.
        auto spans = [&](double s0, double s1, double s2, double& stepAcross, double& stepDown) {
            // The part of the step along u only changes the length of q, not its direction, so it
            // is taken out. For u = (0.6, 0, 0.8), length 1 and step (0, 0.01, 0), stepAcross is
            // 0.6 * 0.01 / 0.36, about 0.0167, and stepDown 0.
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
        // Absolute parts add up to the full extent of the texel's slanted footprint: parts 3 and 1
        // give span 4, wide 3, narrow 1.
        const double spanAcross = acrossX + acrossY;
        const double spanDown = downX + downY;
        across[i] = spanAcross;
        down[i] = spanDown;
        wideAcross[i] = std::max(acrossX, acrossY);
        narrowAcross[i] = std::min(acrossX, acrossY);
        wideDown[i] = std::max(downX, downY);
        narrowDown[i] = std::min(downX, downY);
    }
}

// Row n holds n cell centres and its weight is 1 / n², so a full grid's weights sum to 1: n = 2
// gives 0.25 and 0.75, weight 0.25. Row 0 stays zero.
SampleOffsets::SampleOffsets() {
    for (int n = 1; n <= maxSamplesPerSide; ++n) {
        for (int i = 0; i < n; ++i) {
            offsets_[static_cast<size_t>(n)][static_cast<size_t>(i)] = (i + 0.5) / n;
        }
        weights_[static_cast<size_t>(n)] = 1.0f / static_cast<float>(n * n);
    }
}

}  // namespace polyorb
