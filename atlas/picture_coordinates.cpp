// Longitude and latitude fractions of many directions at once: four to a vector where the
// processor has AVX2 (and POLYORB_NO_AVX2 does not turn it off), else two (SSE2, on every
// x86-64), else one at a time (the portable code).
// SLEEF's arc functions are within 3.5 ulp; where they differ from the C library's the atlas's
// bytes stay the same.
#include <sleef.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "equirect_picture.h"

namespace polyorb {

#if defined(POLYORB_AVX2)
// In picture_coordinates_avx2.cpp: the first directions in fours, returning how many it did.
size_t pictureCoordinatesAvx2(size_t count, const double* x, const double* y, const double* z,
                              double* across, double* down);
#endif

namespace {

enum class Path { avx2, sse2, portable };

Path chosenPath() {
#if defined(POLYORB_AVX2)
    const char* off = std::getenv("POLYORB_NO_AVX2");
    const bool switchedOff = off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0;
    if (!switchedOff && __builtin_cpu_supports("avx2")) {
        return Path::avx2;
    }
#endif
#if defined(POLYORB_SSE2)
    return Path::sse2;
#else
    return Path::portable;
#endif
}

Path activePath() {
    static const Path path = chosenPath();
    return path;
}

#if defined(POLYORB_SSE2)
// Directions k and k + 1 from the arrays. SLEEF's SSE2 functions by name: its plain names pick
// SSE4 or AVX2 code where the processor has it, and this is the code a processor with SSE2 alone
// runs, on every processor the same.
void pairAt(const double* x, const double* y, const double* z, double* across, double* down) {
    const __m128d vx = _mm_loadu_pd(x);
    const __m128d vy = _mm_loadu_pd(y);
    const __m128d vz = _mm_loadu_pd(z);
    const __m128d longitude = Sleef_atan2d2_u35sse2(vy, vx);
    const __m128d length = _mm_sqrt_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, vx), _mm_mul_pd(vy, vy)), _mm_mul_pd(vz, vz)));
    const __m128d sine =
        _mm_max_pd(_mm_min_pd(_mm_div_pd(vz, length), _mm_set1_pd(1.0)), _mm_set1_pd(-1.0));
    const __m128d latitude = Sleef_asind2_u35sse2(sine);
    _mm_storeu_pd(across,
                  _mm_div_pd(_mm_add_pd(longitude, _mm_set1_pd(pi)), _mm_set1_pd(2.0 * pi)));
    _mm_storeu_pd(down, _mm_div_pd(_mm_sub_pd(_mm_set1_pd(pi / 2.0), latitude), _mm_set1_pd(pi)));
}
#endif

}  // namespace

void pictureCoordinates(size_t count, const double* x, const double* y, const double* z,
                        double* across, double* down) {
    size_t k = 0;
#if defined(POLYORB_AVX2)
    if (activePath() == Path::avx2) {
        k = pictureCoordinatesAvx2(count, x, y, z, across, down);
    }
#endif
#if defined(POLYORB_SSE2)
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
#else
    for (; k < count; ++k) {
        const double length = std::sqrt(x[k] * x[k] + y[k] * y[k] + z[k] * z[k]);
        const double sine = std::fmin(std::fmax(z[k] / length, -1.0), 1.0);
        across[k] = (Sleef_atan2_u35(y[k], x[k]) + pi) / (2.0 * pi);
        down[k] = (pi / 2.0 - Sleef_asin_u35(sine)) / pi;
    }
#endif
}

const char* pictureCoordinatesPath() {
    static const char* const names[] = {"AVX2", "SSE2", "portable"};
    return names[static_cast<int>(activePath())];
}

}  // namespace polyorb
