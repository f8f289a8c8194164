// Longitude and latitude fractions of many directions at once, two to a vector.
#include <emmintrin.h>
#include <sleef.h>

#include "equirect_picture.h"

namespace polyorb {

namespace {

// Directions k and k + 1 from the arrays.
void pairAt(const double* x, const double* y, const double* z, double* across, double* down) {
    const __m128d vx = _mm_loadu_pd(x);
    const __m128d vy = _mm_loadu_pd(y);
    const __m128d vz = _mm_loadu_pd(z);
    const __m128d longitude = Sleef_atan2d2_u35(vy, vx);
    const __m128d length = _mm_sqrt_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, vx), _mm_mul_pd(vy, vy)), _mm_mul_pd(vz, vz)));
    const __m128d sine =
        _mm_max_pd(_mm_min_pd(_mm_div_pd(vz, length), _mm_set1_pd(1.0)), _mm_set1_pd(-1.0));
    const __m128d latitude = Sleef_asind2_u35(sine);
    _mm_storeu_pd(across, _mm_div_pd(_mm_add_pd(longitude, _mm_set1_pd(pi)), _mm_set1_pd(2.0 * pi)));
    _mm_storeu_pd(down, _mm_div_pd(_mm_sub_pd(_mm_set1_pd(pi / 2.0), latitude), _mm_set1_pd(pi)));
}

}  // namespace

void pictureCoordinates(size_t count, const double* x, const double* y, const double* z,
                        double* across, double* down) {
    size_t k = 0;
    for (; k + 2 <= count; k += 2) {
        pairAt(x + k, y + k, z + k, across + k, down + k);
    }
    if (k < count) {
        // The last direction alone, paired with itself.
        const double lx[2] = {x[k], x[k]};
        const double ly[2] = {y[k], y[k]};
        const double lz[2] = {z[k], z[k]};
        double la[2];
        double ld[2];
        pairAt(lx, ly, lz, la, ld);
        across[k] = la[0];
        down[k] = ld[0];
    }
}

}  // namespace polyorb
