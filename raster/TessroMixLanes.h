// Byte mixes a + P(f, b - a) of the product table in 16-bit lanes, for the fills that blend
// several pixels or channels at once. For bytes a, b and a weight f of 0..255 the table's value
// equals ((255 - f) a + f b + 127) / 255 in whole numbers whatever the sign of b - a (the table
// rounds |f (b - a)| to nearest, and 255 a + f (b - a) + 127 never ends in a half), the sum fits
// 16 bits, and below 65535 t / 255 is (t + (t >> 8) + 1) >> 8: two products and no sign.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>

// restF holds 255 - f in every lane where f holds f.
inline __attribute__((always_inline)) __m128i TessroMixLanes(__m128i a, __m128i b, __m128i restF, __m128i f) {
    const __m128i t =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, restF), _mm_mullo_epi16(b, f)), _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(1)), 8);
}

// The same with one weight for all lanes.
inline __attribute__((always_inline)) __m128i TessroMixLanes(__m128i a, __m128i b, int f) {
    return TessroMixLanes(a, b, _mm_set1_epi16(static_cast<short>(255 - f)), _mm_set1_epi16(static_cast<short>(f)));
}
#endif
