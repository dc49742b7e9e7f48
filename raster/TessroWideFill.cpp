// Long runs of one 32-bit pixel, on one row or on the same columns of several, stored with the
// widest stores the processor has. The routine is chosen once, on first use, from what the
// processor and the system support; a caller takes it once per operation and calls it for runs
// long enough that a call costs less than the stores it saves.
//
// Rows that lie end to end in memory (a run as wide as the row step, either way up) are one run.
// The time of a long run is that of getting its cache lines into the first-level cache: what
// helps is fewer stores a line (each waits in the store queue until its line arrives, so fewer
// stores let more lines be fetched at once), no store that spans two lines, and an order of
// lines the processor can fetch ahead for.
#include "raster/TessroDrawInternal.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include "raster/ProcessorCaches.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <vector>
#define TESSRO_WIDE_STORES 1
#endif

namespace {

void FillNarrow(BYTE* p, std::ptrdiff_t step, std::int32_t rows, DWORD v, std::int32_t n) {
    for (std::int32_t k = 0; k < rows; ++k, p += step) TessroFillPixels32(p, v, n);
}

// Rows end to end in memory taken as one run: the address of the lowest pixel and the run's
// pixels, with one row left; otherwise what was given.
inline void JoinAdjacentRows(BYTE*& p, std::ptrdiff_t step, std::int32_t& rows, std::ptrdiff_t& n) {
    if (rows > 1 && (step == 4 * n || step == -4 * n)) {
        if (step < 0) p += static_cast<std::ptrdiff_t>(rows - 1) * step;
        n *= rows;
        rows = 1;
    }
}

#if defined(TESSRO_WIDE_STORES)
// Thirty-two bytes a store: on each row the first and the last unaligned (overlapping the
// middle, which stores the same pixels), the middle aligned. The rows start on 4-byte
// boundaries, so the aligned stores begin a whole number of pixels in. No value of the function
// lives on the stack.
__attribute__((target("avx2"))) void FillWide(BYTE* p, std::ptrdiff_t step, std::int32_t rows, DWORD v,
                                               std::int32_t count) {
    if (count < 8 || ((reinterpret_cast<std::uintptr_t>(p) | static_cast<std::uintptr_t>(step)) & 3) != 0) {
        FillNarrow(p, step, rows, v, count);
        return;
    }
    std::ptrdiff_t n = count;
    JoinAdjacentRows(p, step, rows, n);
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(v));
    for (std::int32_t k = 0; k < rows; ++k, p += step) {
        BYTE* const end = p + 4 * n;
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

// A cache line a store: on each row the pixels up to the first 64-byte boundary and those after
// the last one stored under a mask (the pixels outside the run are neither written nor read, and
// a masked-off pixel cannot fault), every line between by one aligned store. No store spans two
// lines or stores a pixel twice. No value of the function lives on the stack.
//
// With columns, the rows of a block up to half the second-level cache take their whole lines a
// column at a time (the same line of every row, then the next): each store lies a row step beyond
// the one before, a stride some processors fetch ahead for from the first rows on, where row by
// row the lines of each row are found anew. For blocks of 64-256 KB that order was found 10-15 %
// faster on one processor and as much slower on others, so whether it pays is measured once, on
// the processor at hand (ColumnsPay).
std::ptrdiff_t ColumnOrderBytes() {
    static const std::ptrdiff_t bytes = [] {
        const std::size_t cache = ProcessorSecondLevelCacheBytes();
        return cache ? static_cast<std::ptrdiff_t>(std::min<std::size_t>(cache, std::size_t(1) << 30) / 2)
                     : std::ptrdiff_t(512 * 1024);
    }();
    return bytes;
}

template <bool kColumns>
__attribute__((target("avx512f"))) void FillWider(BYTE* p, std::ptrdiff_t step, std::int32_t rows, DWORD v,
                                                  std::int32_t count) {
    if (count < 16 || ((reinterpret_cast<std::uintptr_t>(p) | static_cast<std::uintptr_t>(step)) & 3) != 0) {
        FillNarrow(p, step, rows, v, count);
        return;
    }
    std::ptrdiff_t n = count;
    JoinAdjacentRows(p, step, rows, n);
    const __m512i sixteen = _mm512_set1_epi32(static_cast<int>(v));
    const std::ptrdiff_t bytes = 4 * n;
    // The whole lines every row holds from its first line boundary on (a row starts at most 60
    // bytes before it), stored by columns; each row's others below.
    std::ptrdiff_t common = 0;
    if (kColumns && rows > 1 && bytes <= ColumnOrderBytes() / rows) {
        common = (bytes - 60) / 64;
        for (std::ptrdiff_t j = 0; j < common; ++j) {
            BYTE* r = p;
            for (std::int32_t k = 0; k < rows; ++k, r += step) {
                BYTE* const line = reinterpret_cast<BYTE*>((reinterpret_cast<std::uintptr_t>(r) + 63) & ~std::uintptr_t(63));
                _mm512_store_si512(line + 64 * j, sixteen);
            }
        }
    }
    for (std::int32_t k = 0; k < rows; ++k, p += step) {
        DWORD* q = reinterpret_cast<DWORD*>(p);
        DWORD* const end = q + n;
        // Fewer than sixteen pixels to the boundary, and the run has at least sixteen.
        const unsigned head = static_cast<unsigned>((0u - reinterpret_cast<std::uintptr_t>(q)) & 63) >> 2;
        _mm512_mask_storeu_epi32(q, static_cast<__mmask16>((1u << head) - 1), sixteen);
        q += head + 16 * common;
        for (; end - q >= 32; q += 32) {
            _mm512_store_si512(q, sixteen);
            _mm512_store_si512(q + 16, sixteen);
        }
        if (end - q >= 16) {
            _mm512_store_si512(q, sixteen);
            q += 16;
        }
        _mm512_mask_storeu_epi32(q, static_cast<__mmask16>((1u << (end - q)) - 1), sixteen);
    }
}

// Whether the column order is faster here than the rows' (by 3 % or more): both fill the same
// blocks of a scratch target, of 128 and 256 rows of as many pixels (the sizes where the order
// decides most, 64 and 256 KB), in turns, the fastest of nine tries of each kept. Measured once,
// in well under a millisecond; the pixels are the same either way.
bool ColumnsPay() {
    static const bool pay = [] {
        constexpr std::ptrdiff_t kStep = 4 * 560;
        std::vector<BYTE> scratch(static_cast<std::size_t>(kStep) * 256 + 64);
        BYTE* const base = scratch.data() + ((64 - (reinterpret_cast<std::uintptr_t>(scratch.data()) & 63)) & 63);
        const TessroPixelFill32 orders[2] = {FillWider<false>, FillWider<true>};
        std::chrono::steady_clock::duration fastest[2] = {std::chrono::hours(1), std::chrono::hours(1)};
        for (int trial = 0; trial < 9; ++trial) {
            for (int turn = 0; turn < 2; ++turn) {
                const int order = turn ^ (trial & 1);
                const auto start = std::chrono::steady_clock::now();
                for (std::int32_t side : {128, 256}) orders[order](base, kStep, side, 0xFF000000u + DWORD(trial), side);
                fastest[order] = std::min(fastest[order], std::chrono::steady_clock::now() - start);
            }
        }
        return fastest[1] * 100 <= fastest[0] * 97;
    }();
    return pay;
}
#endif

// The routines this processor and system can run, the preferred first.
int Usable(TessroPixelFill32* out) {
    int count = 0;
#if defined(TESSRO_WIDE_STORES)
    __builtin_cpu_init();
    // The checks include the system's: the registers are saved and restored across switches.
    if (__builtin_cpu_supports("avx512f")) {
        const bool columns = ColumnsPay();
        out[count++] = columns ? FillWider<true> : FillWider<false>;
        out[count++] = columns ? FillWider<false> : FillWider<true>;
    }
    if (__builtin_cpu_supports("avx2")) out[count++] = FillWide;
#endif
    out[count++] = FillNarrow;
    return count;
}

}  // namespace

TessroPixelFill32 TessroLongRunFill32() {
    static const TessroPixelFill32 chosen = [] {
        TessroPixelFill32 all[kTessroLongRunFillKinds];
        Usable(all);
        return all[0];
    }();
    return chosen;
}

int TessroLongRunFills32(TessroPixelFill32 out[kTessroLongRunFillKinds]) { return Usable(out); }
