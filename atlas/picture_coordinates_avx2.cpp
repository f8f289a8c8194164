// pictureCoordinates four directions at a time, for processors with AVX2. This file alone is built
// for AVX2, and calls nothing inline that other files share, so no AVX2 code can reach a processor
// without it.
#include <immintrin.h>
#include <sleef.h>

#include "equirect_picture.h"

namespace polyorb {

size_t pictureCoordinatesAvx2(size_t count, const double* x, const double* y, const double* z,
                              double* across, double* down) {
    size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d vx = _mm256_loadu_pd(x + k);
        const __m256d vy = _mm256_loadu_pd(y + k);
        const __m256d vz = _mm256_loadu_pd(z + k);
        const __m256d longitude = Sleef_atan2d4_u35avx2(vy, vx);
        const __m256d length = _mm256_sqrt_pd(_mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_mul_pd(vy, vy)), _mm256_mul_pd(vz, vz)));
        const __m256d sine = _mm256_max_pd(
            _mm256_min_pd(_mm256_div_pd(vz, length), _mm256_set1_pd(1.0)), _mm256_set1_pd(-1.0));
        const __m256d latitude = Sleef_asind4_u35avx2(sine);
        _mm256_storeu_pd(across + k, _mm256_div_pd(_mm256_add_pd(longitude, _mm256_set1_pd(pi)),
                                                   _mm256_set1_pd(2.0 * pi)));
        _mm256_storeu_pd(down + k, _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(pi / 2.0), latitude),
                                                 _mm256_set1_pd(pi)));
    }
    return k;
}

}  // namespace polyorb
