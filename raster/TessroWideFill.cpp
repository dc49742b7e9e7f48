// Long runs of one 32-bit pixel, on one row or on the same columns of several, stored with the
// widest stores the processor has. The routine is chosen once, on first use, from what the
// processor and the system support; a caller takes it once per operation and calls it for runs
// long enough that a call costs less than the stores it saves.
#include "raster/TessroDrawInternal.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TESSRO_WIDE_STORES 1
#endif

namespace {

void FillNarrow(BYTE* p, std::ptrdiff_t step, std::int32_t rows, DWORD v, std::int32_t n) {
    for (std::int32_t k = 0; k < rows; ++k, p += step) TessroFillPixels32(p, v, n);
}

#if defined(TESSRO_WIDE_STORES)
// Thirty-two bytes a store: on each row the first and the last unaligned (overlapping the
// middle, which stores the same pixels), the middle aligned. The rows start on 4-byte
// boundaries, so the aligned stores begin a whole number of pixels in. No value of the function
// lives on the stack.
__attribute__((target("avx2"))) void FillWide(BYTE* p, std::ptrdiff_t step, std::int32_t rows, DWORD v,
                                               std::int32_t n) {
    if (n < 8 || ((reinterpret_cast<std::uintptr_t>(p) | static_cast<std::uintptr_t>(step)) & 3) != 0) {
        FillNarrow(p, step, rows, v, n);
        return;
    }
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(v));
    for (std::int32_t k = 0; k < rows; ++k, p += step) {
        BYTE* const end = p + 4 * static_cast<std::ptrdiff_t>(n);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), eight);
        BYTE* a = p + (32 - (reinterpret_cast<std::uintptr_t>(p) & 31));
        for (; end - a >= 128; a += 128) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(a), eight);
            _mm256_store_si256(reinterpret_cast<__m256i*>(a + 32), eight);
            _mm256_store_si256(reinterpret_cast<__m256i*>(a + 64), eight);
            _mm256_store_si256(reinterpret_cast<__m256i*>(a + 96), eight);
        }
        for (; end - a >= 32; a += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(a), eight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), eight);
    }
}
#endif

TessroPixelFill32 Choose() {
#if defined(TESSRO_WIDE_STORES)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return FillWide;
#endif
    return FillNarrow;
}

}  // namespace

TessroPixelFill32 TessroLongRunFill32() {
    static const TessroPixelFill32 chosen = Choose();
    return chosen;
}
