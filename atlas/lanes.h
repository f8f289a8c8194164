// Four float lanes, one picture channel each, and the few reads of bytes into them that have
// SSE2 code: everything vector-specific in the resampling's reads is here, each beside the
// portable code that gives the same values. POLYORB_PORTABLE (the CMake option of that name)
// builds the portable code alone.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(POLYORB_PORTABLE)
#define POLYORB_SSE2 1
#include <emmintrin.h>
#endif

namespace polyorb {

// GCC and Clang vectors: each lane takes the same operations as a lone float would.
using Lanes = float __attribute__((vector_size(16)));

// Four whole numbers in the same lanes.
using WholeLanes = int32_t __attribute__((vector_size(16)));

// The Channels bytes of one pixel in the first lanes, the others zero. The bytes go through a
// register, never through memory, which would stall the load of the lanes behind the stores.
template <int Channels>
inline WholeLanes pixelValues(const uint8_t* pixel) {
    uint32_t bits = 0;
    for (int c = 0; c < Channels; ++c) {
        bits |= uint32_t{pixel[c]} << (8 * c);
    }
#if defined(POLYORB_SSE2)
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), zero);
    return reinterpret_cast<WholeLanes>(_mm_unpacklo_epi16(words, zero));
#else
    WholeLanes values = {};
    for (int c = 0; c < Channels; ++c) {
        values[c] = static_cast<int32_t>((bits >> (8 * c)) & 0xff);
    }
    return values;
#endif
}

template <int Channels>
inline Lanes pixelLanes(const uint8_t* pixel) {
    return __builtin_convertvector(pixelValues<Channels>(pixel), Lanes);
}

// Two side-by-side 3-byte pixels at left, into first and second. The vector code reads the 8
// bytes from left, so two bytes past the pair must still be readable.
inline void pixelPairLanes(const uint8_t* left, Lanes& first, Lanes& second) {
#if defined(POLYORB_SSE2)
    const __m128i zero = _mm_setzero_si128();
    const __m128i words =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left)), zero);
    first = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
    second = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(words, 6), zero));
#else
    first = pixelLanes<3>(left);
    second = pixelLanes<3>(left + 3);
#endif
}

// Lane by lane, a < b ? a : b and a > b ? a : b, as the SSE2 instructions take them.
inline Lanes minLanes(Lanes a, Lanes b) {
#if defined(POLYORB_SSE2)
    return _mm_min_ps(a, b);
#else
    Lanes out;
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] < b[i] ? a[i] : b[i];
    }
    return out;
#endif
}

inline Lanes maxLanes(Lanes a, Lanes b) {
#if defined(POLYORB_SSE2)
    return _mm_max_ps(a, b);
#else
    Lanes out;
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] > b[i] ? a[i] : b[i];
    }
    return out;
#endif
}

}  // namespace polyorb
