// Coverage accumulation, clearing and the per-format coverage writers.
#include "raster/TessroCoverage.h"
#include "raster/TessroMaskSpans.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/TessroBlendSpans.h"
#include "raster/TessroDrawInternal.h"
#include "raster/TessroMixLanes.h"

#if defined(__GNUC__)
#define TESSRO_INLINE inline __attribute__((always_inline))
#else
#define TESSRO_INLINE inline
#endif

namespace {

const std::int32_t kEmptyLow = 0x7FFFFFFF;
const std::int32_t kEmptyHigh = static_cast<std::int32_t>(0x80000000u);
const int kWordShift = 16;                 // a coverage word spans 4 px = 65536 device units
const std::int32_t kWordMask = 0xFFFF;
const int kUnitShift = 14;
// Sample columns per pixel and the coverage one column adds per sub-row.
const int kFiveColumns = 5, kFiveColumnUnit = 1;
const int kSeventeenColumns = 17, kSeventeenColumnUnit = 3;

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Lane k of the word holds the overlap of [s0, s1) with [columns k, columns (k + 1)),
// times the lane unit.
constexpr DWORD Lanes(std::int32_t s0, std::int32_t s1, std::int32_t columns, std::int32_t unit) {
    DWORD word = 0;
    for (int k = 0; k < 4; ++k) {
        const std::int32_t lo = std::max(s0, columns * k);
        const std::int32_t hi = std::min(s1, columns * (k + 1));
        if (hi > lo) word |= static_cast<DWORD>((hi - lo) * unit) << (8 * k);
    }
    return word;
}

// The accumulators' edge words: left[s] covers [s, the word's end), right[s] covers [0, s).
// Built at compile time, so that reaching them costs no guard of a first use.
template <int Columns, int Unit>
struct EdgeWords {
    DWORD left[4 * Columns + 1] = {}, right[4 * Columns + 1] = {};
    constexpr EdgeWords() {
        for (int s = 0; s <= 4 * Columns; ++s) {
            left[s] = Lanes(s, 4 * Columns, Columns, Unit);
            right[s] = Lanes(0, s, Columns, Unit);
        }
    }
};

template <int Columns, int Unit>
const EdgeWords<Columns, Unit>& EdgeWordsOf() {
    static constexpr EdgeWords<Columns, Unit> words{};
    return words;
}

// Sets n words to one value with 16-byte stores. The value passes through an empty asm so that
// the compiler keeps the stores instead of making the loop a call to the library's memset:
// rows are a few dozen to a few hundred bytes, where the call costs more than the stores.
void SetWords(DWORD* p, std::int32_t n, DWORD value) {
#if defined(__SSE2__)
    __m128i quad = _mm_set1_epi32(static_cast<int>(value));
    for (; n >= 4; n -= 4, p += 4) {
#if defined(__GNUC__)
        __asm__("" : "+x"(quad));
#endif
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), quad);
    }
    if (n > 0) p[--n] = value;
    if (n > 0) p[--n] = value;
    if (n > 0) p[--n] = value;
#else
    for (; n > 0; --n) *p++ = value;
#endif
}

// The sample column of a device x within its word.
template <int Columns>
std::int32_t Column(std::int32_t a) {
    return ((a & kWordMask) * Columns + (1 << (kUnitShift - 1))) >> kUnitShift;
}

// Adds [a, b) to the words without growing the dirtied range.
template <int Columns, int Unit>
void AddLanes(const EdgeWords<Columns, Unit>& edges, DWORD* words, std::int32_t a, std::int32_t b) {
    const std::int32_t i0 = a >> kWordShift, i1 = b >> kWordShift;
    const std::int32_t s0 = Column<Columns>(a);
    const std::int32_t s1 = Column<Columns>(b);
    if (i0 == i1) {
        // The span within one word: [s0, s1) is what the left word of s0 and the right word of
        // s1 share; s0 <= s1 keeps every lane of the difference non-negative.
        const DWORD lanes = s1 > s0 ? edges.left[s0] - edges.left[s1] : 0;
        words[i0] = TessroSaturatingAdd(words[i0], lanes);
        return;
    }
    words[i0] = TessroSaturatingAdd(words[i0], edges.left[s0]);
    // The words in between gain a whole pixel's worth per lane, four words at a time where
    // packed saturating additions exist. Five sub-rows' worth of seventeen columns fills a lane
    // whatever it held: those words are simply set.
    std::int32_t i = i0 + 1;
    const unsigned full = static_cast<unsigned>(Columns * Unit);
    if (full == 255) {
        SetWords(words + i, i1 - i, 0xFFFFFFFFu);
    } else {
        const DWORD fullWord = full * 0x01010101u;
#if defined(__SSE2__)
        const __m128i add = _mm_set1_epi32(static_cast<int>(fullWord));
        for (; i + 4 <= i1; i += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(words + i);
            _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), add));
        }
#endif
        for (; i < i1; ++i) words[i] = TessroSaturatingAdd(words[i], fullWord);
    }
    words[i1] = TessroSaturatingAdd(words[i1], edges.right[s1]);
}

template <int Columns, int Unit>
void Accumulate(TessroContext* context, std::int32_t a, std::int32_t b) {
    TessroPathArea& path = context->path;
    if (a < path.dirtyStart) path.dirtyStart = a;
    if (b > path.dirtyEnd) path.dirtyEnd = b;
    AddLanes(EdgeWordsOf<Columns, Unit>(), path.coverage, a, b);
}

// The pieces of a side that lies within one word (a steep edge), summed into that word at once:
// sub-row s adds table[its end] - table[mark] (on the left the ends are the sub-rows' starts and
// the mark is where all five have begun; on the right the ends are their stops and the mark
// where the first has stopped). No lane of the sum exceeds a full pixel, so plain additions are
// exact.
template <int Columns>
void AddSteepSide(const DWORD* table, const std::int32_t* ends, std::int32_t mark, DWORD* words) {
    DWORD sum = 0;
    for (int s = 0; s < kTessroSubRows; ++s) sum += table[Column<Columns>(ends[s])];
    sum -= kTessroSubRows * table[Column<Columns>(mark)];
    DWORD& word = words[mark >> kWordShift];
    word = TessroSaturatingAdd(word, sum);
}

// A thin steep span: every start in one word, every stop in it or the next. Sub-row s adds
// left[its start] to the first word and right[its stop] to the second, or their difference where
// both are one word; summed over the five the lanes stay at most a full pixel, so the sums are
// plain additions and each word is added to once. False (nothing added) for any other span.
// left / lo are the lowest and highest start, hi / right the lowest and highest stop.
template <int Columns, int Unit>
TESSRO_INLINE bool AddThinSpan(const EdgeWords<Columns, Unit>& edges, DWORD* words, const std::int32_t* from,
                               const std::int32_t* to, std::int32_t left, std::int32_t lo, std::int32_t hi,
                               std::int32_t right) {
    const std::int32_t first = left >> kWordShift, last = right >> kWordShift;
    if (first != (lo >> kWordShift) || (hi >> kWordShift) != last || last > first + 1) return false;
    DWORD starts = 0, stops = 0;
    for (int s = 0; s < kTessroSubRows; ++s) {
        starts += edges.left[Column<Columns>(from[s])];
        stops += edges.right[Column<Columns>(to[s])];
    }
    if (last == first) {
        // right[t] = full - left[t] on every lane: the sum of the five differences is starts +
        // stops - 5 full (the lanes carry in between, but the result's lanes lie in 0..255).
        const DWORD full = static_cast<DWORD>(Columns * Unit) * 0x01010101u;
        words[first] = TessroSaturatingAdd(words[first], starts + stops - kTessroSubRows * full);
    } else {
        words[first] = TessroSaturatingAdd(words[first], starts);
        words[last] = TessroSaturatingAdd(words[last], stops);
    }
    return true;
}

// One span's five sub-row pieces: what all five share added once at five times the lane
// values, the rest piece by piece. With 'run', the whole words of the shared part are left
// untouched and handed back as pixels [run[0], run[1]) instead (an empty run when none).
template <int Columns, int Unit>
void AccumulateSubRowSpans(TessroContext* context, const std::int32_t* from, const std::int32_t* to,
                           std::int32_t* run) {
    TessroPathArea& path = context->path;
    // Pairwise rather than as a loop: the five were just stored one by one, and a loop becomes
    // vector loads that wait for those stores.
    static_assert(kTessroSubRows == 5, "five sub-rows");
    const std::int32_t lo = std::max(std::max(std::max(from[0], from[1]), std::max(from[2], from[3])), from[4]);
    const std::int32_t left = std::min(std::min(std::min(from[0], from[1]), std::min(from[2], from[3])), from[4]);
    const std::int32_t hi = std::min(std::min(std::min(to[0], to[1]), std::min(to[2], to[3])), to[4]);
    const std::int32_t right = std::max(std::max(std::max(to[0], to[1]), std::max(to[2], to[3])), to[4]);
    if (left < path.dirtyStart) path.dirtyStart = left;
    if (right > path.dirtyEnd) path.dirtyEnd = right;
    const EdgeWords<Columns, Unit>& edges = EdgeWordsOf<Columns, Unit>();
    DWORD* words = path.coverage;
    if (run != nullptr) run[0] = run[1] = 0;
    if (AddThinSpan(edges, words, from, to, left, lo, hi, right)) return;
    if (lo >= hi) {
        for (int s = 0; s < kTessroSubRows; ++s) AddLanes(edges, words, from[s], to[s]);
        return;
    }
    const EdgeWords<Columns, Unit * kTessroSubRows>& shared = EdgeWordsOf<Columns, Unit * kTessroSubRows>();
    const std::int32_t i0 = lo >> kWordShift, i1 = hi >> kWordShift;
    if (run != nullptr && i1 > i0 + 1) {
        // Full words: what a later addition would leave as it is, so only the ends are added.
        words[i0] = TessroSaturatingAdd(words[i0], shared.left[Column<Columns>(lo)]);
        words[i1] = TessroSaturatingAdd(words[i1], shared.right[Column<Columns>(hi)]);
        run[0] = 4 * (i0 + 1);
        run[1] = 4 * i1;
    } else {
        AddLanes(shared, words, lo, hi);
    }
    if ((left >> kWordShift) == (lo >> kWordShift)) {
        AddSteepSide<Columns>(edges.left, from, lo, words);
    } else {
        for (int s = 0; s < kTessroSubRows; ++s) {
            if (from[s] < lo) AddLanes(edges, words, from[s], lo);
        }
    }
    if ((right >> kWordShift) == (hi >> kWordShift)) {
        AddSteepSide<Columns>(edges.right, to, hi, words);
    } else {
        for (int s = 0; s < kTessroSubRows; ++s) {
            if (hi < to[s]) AddLanes(edges, words, hi, to[s]);
        }
    }
}

// The spans of a row whose edges lie inside the clip on all five sub-rows (see
// TessroAccumulateRowPairs). The edges' x move linearly through the row, so a span's first and
// last sub-rows bound its starts and stops, and a span not empty on either is empty on none.
template <int Columns, int Unit>
std::int32_t AccumulateRowPairs(TessroContext* context, const std::int32_t* xs, const std::int32_t* pairs,
                                std::int32_t pairCount, std::int32_t* runs) {
    TessroPathArea& path = context->path;
    const EdgeWords<Columns, Unit>& edges = EdgeWordsOf<Columns, Unit>();
    DWORD* words = path.coverage;
    const int last = kTessroSubRows - 1;
    std::int32_t runCount = 0;
    for (std::int32_t p = 0; p < pairCount; p += 2) {
        const std::int32_t* from = xs + kTessroSubRows * pairs[p];
        const std::int32_t* to = xs + kTessroSubRows * pairs[p + 1];
        if (from[0] < to[0] && from[last] < to[last]) {
            const std::int32_t left = std::min(from[0], from[last]), lo = std::max(from[0], from[last]);
            const std::int32_t hi = std::min(to[0], to[last]), right = std::max(to[0], to[last]);
            if (AddThinSpan(edges, words, from, to, left, lo, hi, right)) {
                if (left < path.dirtyStart) path.dirtyStart = left;
                if (right > path.dirtyEnd) path.dirtyEnd = right;
                continue;
            }
            std::int32_t* run = runs != nullptr ? runs + 2 * runCount : nullptr;
            AccumulateSubRowSpans<Columns, Unit>(context, from, to, run);
            if (run != nullptr && run[0] < run[1]) ++runCount;
            continue;
        }
        for (int s = 0; s < kTessroSubRows; ++s) {
            if (from[s] < to[s]) Accumulate<Columns, Unit>(context, from[s], to[s]);
        }
    }
    return runCount;
}

const BYTE* CoverageBytes(const TessroContext* context) {
    return reinterpret_cast<const BYTE*>(context->path.coverage);
}

DWORD Load32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

// target - T(c, target - fill) per 8-bit channel.
DWORD MixChannel(DWORD target, DWORD fill, int c) {
    return static_cast<DWORD>(static_cast<int>(target) -
                              TessroProduct(c, static_cast<int>(target) - static_cast<int>(fill)));
}
DWORD MixColour(DWORD target, DWORD fill, int c) {
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= MixChannel((target >> shift) & 0xFF, (fill >> shift) & 0xFF, c) << shift;
    }
    return out;
}

#if defined(__SSE2__)
// Four pixels of a partly covered word at once, each as the pixel-by-pixel writer leaves it:
// uncovered ones unchanged; colour channels mixed; the fourth byte the fill's where covered
// (kAlpha false), or mixed towards zero and the fill's own where fully covered (kAlpha true).
// Inlined into the writer's word loop, so that its constants are made once per row.
template <bool kAlpha>
TESSRO_INLINE void MixWord32(BYTE* p, __m128i fills, DWORD coverageWord) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i c = _mm_cvtsi32_si128(static_cast<int>(coverageWord));
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);  // each pixel's coverage in its four bytes
    const __m128i toward = kAlpha ? _mm_andnot_si128(top, fills) : fills;
    // target - T(c, target - fill) is target + T(c, fill - target): the table's products are
    // odd in their second factor, so the lane mix of the two with weight c gives it.
    const __m128i full = _mm_set1_epi16(255);
    const __m128i cLow = _mm_unpacklo_epi8(c, zero), cHigh = _mm_unpackhi_epi8(c, zero);
    const __m128i low = TessroMixLanes(_mm_unpacklo_epi8(target, zero), _mm_unpacklo_epi8(toward, zero),
                                       _mm_sub_epi16(full, cLow), cLow);
    const __m128i high = TessroMixLanes(_mm_unpackhi_epi8(target, zero), _mm_unpackhi_epi8(toward, zero),
                                        _mm_sub_epi16(full, cHigh), cHigh);
    __m128i mixed = _mm_packus_epi16(low, high);
    __m128i keep, kept;
    if (kAlpha) {
        keep = _mm_cmpeq_epi32(c, _mm_set1_epi32(-1));
        kept = fills;
    } else {
        mixed = _mm_or_si128(_mm_andnot_si128(top, mixed), _mm_and_si128(top, fills));
        keep = _mm_cmpeq_epi32(c, zero);
        kept = target;
    }
    mixed = _mm_or_si128(_mm_and_si128(keep, kept), _mm_andnot_si128(keep, mixed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), mixed);
}

// A word of four pixels written from its coverage: left alone when empty, the flat colour
// stored whole when full, else mixed.
template <bool kAlpha>
TESSRO_INLINE void PutWord32(BYTE* p, __m128i fills, DWORD word) {
    if (word == 0)
        return;
    if (word == 0xFFFFFFFFu)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), fills);
    else
        MixWord32<kAlpha>(p, fills, word);
}
#endif

// One pixel on 32 bits partly covered (0 < c < 255) by fill: the writers' mix of a single pixel.
template <bool kAlpha>
TESSRO_INLINE void MixPixel32(BYTE* p, DWORD fill, int c) {
    const DWORD target = Load32(p);
    DWORD top;
    if (kAlpha) {
        const int t3 = static_cast<int>(target >> 24);
        top = static_cast<DWORD>(t3 - TessroProduct(c, t3));
    } else {
        top = fill >> 24;
    }
    Store32(p, MixColour(target, fill, c) | (top << 24));
}

// ---- 32-bit writers ----
template <bool kAlpha, bool kFlat>
void Write32(TessroContext* context, BYTE* row, std::int32_t, std::int32_t x0, std::int32_t x1) {
    const BYTE* coverage = CoverageBytes(context);
    const DWORD flatPixel = context->pattern[0];
    const DWORD fullPixel = kAlpha && kFlat ? (flatPixel & 0x00FFFFFFu) : flatPixel;
    const DWORD* fills = context->draw.rowBuffer;
    const DWORD* words = context->path.coverage;
    const DWORD kFullWord = 0xFFFFFFFFu;
#if defined(__SSE2__)
    // A flat colour's words that reach past the run are mixed whole too where the target holds
    // them: the coverage there is zero (nothing was added outside the run, and zero leaves a
    // pixel as it is), so the pixels beyond the run are stored back unchanged.
    const std::int32_t wordLimit = kFlat ? std::min(context->targetWidth, (x1 + 3) & ~3) : x1;
    if (kFlat && (x0 & 3) != 0 && (x0 & ~3) + 4 <= wordLimit) {
        const std::int32_t first = x0 & ~3;
        if (words[first >> 2] != 0) MixWord32<kAlpha>(row + 4 * first, _mm_set1_epi32(static_cast<int>(fullPixel)), words[first >> 2]);
        x0 = first + 4;
    }
#else
    const std::int32_t wordLimit = x1;
#endif
    for (std::int32_t x = x0; x < x1; ++x) {
        // Whole words of four pixels: skipped when empty; a run of full words is stored as one
        // span, without mixing.
        if ((x & 3) == 0 && x + 4 <= wordLimit) {
            const DWORD word = words[x >> 2];
            if (word == 0) {
                // Gaps between spans (a stroke's two sides, a polygon's parts) are skipped four
                // words a compare.
                std::int32_t end = x + 4;
#if defined(__SSE2__)
                const __m128i none = _mm_setzero_si128();
                while (end + 16 <= wordLimit &&
                       _mm_movemask_epi8(_mm_cmpeq_epi32(
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + (end >> 2))), none)) == 0xFFFF) {
                    end += 16;
                }
#endif
                while (end + 4 <= wordLimit && words[end >> 2] == 0) end += 4;
                x = end - 1;
                continue;
            }
            if (word == kFullWord && x + 4 <= x1) {
                std::int32_t end = x + 4;
#if defined(__SSE2__)
                // Four words a compare through the inside of a wide run.
                const __m128i full = _mm_set1_epi32(-1);
                while (end + 16 <= x1 &&
                       _mm_movemask_epi8(_mm_cmpeq_epi32(
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + (end >> 2))), full)) == 0xFFFF) {
                    end += 16;
                }
#endif
                while (end + 4 <= x1 && words[end >> 2] == kFullWord) end += 4;
                if (kFlat) {
                    TessroFillPixels32(row + 4 * x, fullPixel, end - x);
                } else {
                    std::memcpy(row + 4 * x, fills + x, 4 * static_cast<size_t>(end - x));
                }
                x = end - 1;
                continue;
            }
#if defined(__SSE2__)
            const __m128i wordFills =
                kFlat ? _mm_set1_epi32(static_cast<int>(fullPixel))
                      : _mm_loadu_si128(reinterpret_cast<const __m128i*>(fills + x));
            MixWord32<kAlpha>(row + 4 * x, wordFills, word);
            x += 3;
            continue;
#endif
        }
        const int c = coverage[x];
        if (c == 0) continue;
        BYTE* p = row + 4 * x;
        const DWORD fill = kFlat ? flatPixel : fills[x];
        if (c >= kTessroSeventeenColumnFull) {
            Store32(p, kAlpha && kFlat ? fullPixel : fill);
            continue;
        }
        MixPixel32<kAlpha>(p, fill, c);
    }
}

// ---- 8-bit grey ----
void WriteGrey(TessroContext* context, BYTE* row, std::int32_t, std::int32_t x0, std::int32_t x1) {
    const BYTE* coverage = CoverageBytes(context);
    const BYTE* fills = reinterpret_cast<const BYTE*>(context->draw.rowBuffer);
    for (std::int32_t x = x0; x < x1; ++x) {
        const int c = coverage[x];
        if (c == 0) continue;
        row[x] = c >= kTessroSeventeenColumnFull ? fills[x]
                                                 : static_cast<BYTE>(MixChannel(row[x], fills[x], c));
    }
}

// ---- 8-bit palette: both indices to their palette colours, mixed in 25ths, back through the
// inverse-colour table ----
DWORD PaletteColour(const TessroContext* context, BYTE index) {
    if (index >= context->palette.palNumEntries) return 0;
    const PALETTEENTRY& e = context->palette.palPalEntry[index];
    return static_cast<DWORD>(e.peRed) | (static_cast<DWORD>(e.peGreen) << 8) |
           (static_cast<DWORD>(e.peBlue) << 16);
}

template <bool kFlat>
void WritePalette(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0,
                  std::int32_t x1) {
    const BYTE* coverage = CoverageBytes(context);
    const BYTE* fills = reinterpret_cast<const BYTE*>(context->draw.rowBuffer);
    const DWORD patternWord = context->pattern[y & 3];
    for (std::int32_t x = x0; x < x1; ++x) {
        const int c = coverage[x];
        if (c == 0) continue;
        const BYTE fill = kFlat ? static_cast<BYTE>(patternWord >> (8 * (x & 3))) : fills[x];
        if (c >= kTessroFiveColumnFull) {
            row[x] = fill;
            continue;
        }
        const DWORD f = PaletteColour(context, fill), t = PaletteColour(context, row[x]);
        DWORD mixed[3];
        for (int k = 0; k < 3; ++k) {
            const DWORD fc = (f >> (8 * k)) & 0xFF, tc = (t >> (8 * k)) & 0xFF;
            mixed[k] = (c * fc + (kTessroFiveColumnFull - c) * tc + 12) / kTessroFiveColumnFull;
        }
        row[x] = TessroInverseIndex(context, TessroInverseCell(mixed[0], mixed[1], mixed[2]));
    }
}

// ---- 4-bit: nearest of the sixteen standard colours to the mix ----
struct NearestTable {
    BYTE entries[kTessroFiveColumnFull + 1][16][16];
    NearestTable() {
        for (int c = 0; c <= kTessroFiveColumnFull; ++c) {
            for (int f = 0; f < 16; ++f) {
                for (int t = 0; t < 16; ++t) {
                    double mix[3];
                    for (int k = 0; k < 3; ++k) {
                        const double fc = (kTessroSixteenColours[f] >> (8 * k)) & 0xFF;
                        const double tc = (kTessroSixteenColours[t] >> (8 * k)) & 0xFF;
                        mix[k] = (c * fc + (kTessroFiveColumnFull - c) * tc) / kTessroFiveColumnFull;
                    }
                    int best = 0;
                    double bestDistance = 1e30;
                    for (int i = 0; i < 16; ++i) {
                        double d = 0;
                        for (int k = 0; k < 3; ++k) {
                            const double v = ((kTessroSixteenColours[i] >> (8 * k)) & 0xFF) - mix[k];
                            d += v * v;
                        }
                        if (d < bestDistance) bestDistance = d, best = i;
                    }
                    entries[c][f][t] = static_cast<BYTE>(best);
                }
            }
        }
    }
};

const NearestTable& Nearest() {
    static const NearestTable table;
    return table;
}

void WriteNibbles(TessroContext* context, BYTE* row, std::int32_t, std::int32_t x0,
                  std::int32_t x1) {
    const BYTE* coverage = CoverageBytes(context);
    const BYTE* fills = reinterpret_cast<const BYTE*>(context->draw.rowBuffer);
    const NearestTable& nearest = Nearest();
    for (std::int32_t x = x0; x < x1; ++x) {
        const int c = std::min<int>(coverage[x], kTessroFiveColumnFull);
        if (c == 0) continue;
        const int shift = (x & 1) ? 0 : 4;
        const int f = (fills[x >> 1] >> shift) & 0xF;
        const int t = (row[x >> 1] >> shift) & 0xF;
        const int v = nearest.entries[c][f][t];
        row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0xF << shift)) | (v << shift));
    }
}

// ---- 16-bit: per field of the layout, red highest ----
void WriteSixteen(TessroContext* context, BYTE* row, std::int32_t, std::int32_t x0,
                  std::int32_t x1) {
    static const int kFieldBits[4][3] = {{5, 6, 5}, {6, 5, 5}, {5, 5, 5}, {6, 6, 4}};
    const int* bits = kFieldBits[context->targetMode & 3];
    const BYTE* coverage = CoverageBytes(context);
    const BYTE* fills = reinterpret_cast<const BYTE*>(context->draw.rowBuffer);
    for (std::int32_t x = x0; x < x1; ++x) {
        const int c = coverage[x];
        if (c == 0) continue;
        WORD fill, target;
        std::memcpy(&fill, fills + 2 * x, 2);
        std::memcpy(&target, row + 2 * x, 2);
        WORD out = fill;
        if (c < kTessroSeventeenColumnFull) {
            out = 0;
            int shift = 0;
            for (int k = 2; k >= 0; --k) {  // blue lowest
                const int mask = (1 << bits[k]) - 1;
                const int t = (target >> shift) & mask, f = (fill >> shift) & mask;
                out = static_cast<WORD>(out | ((t - TessroProduct(c, t - f)) << shift));
                shift += bits[k];
            }
        }
        std::memcpy(row + 2 * x, &out, 2);
    }
}

}  // namespace

void TessroAccumulateFive(TessroContext* context, std::int32_t a, std::int32_t b) {
    Accumulate<kFiveColumns, kFiveColumnUnit>(context, a, b);
}

void TessroAccumulateSeventeen(TessroContext* context, std::int32_t a, std::int32_t b) {
    Accumulate<kSeventeenColumns, kSeventeenColumnUnit>(context, a, b);
}

void TessroAccumulateSpans(TessroContext* context, const std::int32_t* spans, std::int32_t count) {
    const TessroCoverageAddFunc accumulate = context->path.accumulate;
    if (accumulate == TessroAccumulateSeventeen) {
        for (std::int32_t i = 0; i < count; ++i) {
            Accumulate<kSeventeenColumns, kSeventeenColumnUnit>(context, spans[2 * i], spans[2 * i + 1]);
        }
    } else if (accumulate == TessroAccumulateFive) {
        for (std::int32_t i = 0; i < count; ++i) {
            Accumulate<kFiveColumns, kFiveColumnUnit>(context, spans[2 * i], spans[2 * i + 1]);
        }
    } else {
        for (std::int32_t i = 0; i < count; ++i) accumulate(context, spans[2 * i], spans[2 * i + 1]);
    }
}

void TessroAccumulateAllSubRows(TessroContext* context, std::int32_t a, std::int32_t b) {
    // Five times a sub-row's lane values: 25 or 255 for a covered pixel, still one byte a lane.
    if (context->path.accumulate == TessroAccumulateFive) {
        Accumulate<kFiveColumns, kFiveColumnUnit * kTessroSubRows>(context, a, b);
    } else {
        Accumulate<kSeventeenColumns, kSeventeenColumnUnit * kTessroSubRows>(context, a, b);
    }
}

void TessroAccumulateSubRowSpans(TessroContext* context, const std::int32_t* from, const std::int32_t* to,
                                 std::int32_t* run) {
    const TessroCoverageAddFunc accumulate = context->path.accumulate;
    if (accumulate == TessroAccumulateSeventeen) {
        AccumulateSubRowSpans<kSeventeenColumns, kSeventeenColumnUnit>(context, from, to, run);
    } else if (accumulate == TessroAccumulateFive) {
        AccumulateSubRowSpans<kFiveColumns, kFiveColumnUnit>(context, from, to, run);
    } else {
        if (run != nullptr) run[0] = run[1] = 0;
        for (int s = 0; s < kTessroSubRows; ++s) accumulate(context, from[s], to[s]);
    }
}

std::int32_t TessroAccumulateRowPairs(TessroContext* context, const std::int32_t* xs, const std::int32_t* pairs,
                                      std::int32_t pairCount, std::int32_t* runs) {
    if (pairCount <= 0) return 0;
    // The pairs are in x order on every sub-row: the first span's start and the last one's stop
    // bound them all.
    const std::int32_t* clip = context->draw.clipDevice;
    const int last = kTessroSubRows - 1;
    const std::int32_t* first = xs + kTessroSubRows * pairs[0];
    const std::int32_t* end = xs + kTessroSubRows * pairs[pairCount - 1];
    if (std::min(first[0], first[last]) < clip[0] || std::max(end[0], end[last]) >= clip[2]) return -1;
    const TessroCoverageAddFunc accumulate = context->path.accumulate;
    if (accumulate == TessroAccumulateSeventeen) {
        return AccumulateRowPairs<kSeventeenColumns, kSeventeenColumnUnit>(context, xs, pairs, pairCount, runs);
    }
    if (accumulate == TessroAccumulateFive) {
        return AccumulateRowPairs<kFiveColumns, kFiveColumnUnit>(context, xs, pairs, pairCount, runs);
    }
    return -1;
}

namespace {
// The device pixels the dirtied coverage reaches, within the clip: [first, end).
std::int32_t FirstDirtyPixel(const TessroContext* context) {
    return std::max(context->path.dirtyStart >> kUnitShift, context->draw.clip[0]);
}
std::int32_t DirtyPixelsEnd(const TessroContext* context) {
    const std::int64_t end = (static_cast<std::int64_t>(context->path.dirtyEnd) + (1 << kUnitShift) - 1) >> kUnitShift;
    return std::min(static_cast<std::int32_t>(end), context->draw.clip[2]);
}

// The coverage words the dirtied range touches, first and last, within the buffer.
std::int32_t FirstDirtyWord(const TessroPathArea& path) {
    return Clamp(path.dirtyStart >> kWordShift, 0, kTessroCoverageWords - 1);
}
std::int32_t LastDirtyWord(const TessroPathArea& path) {
    return Clamp(path.dirtyEnd >> kWordShift, 0, kTessroCoverageWords - 1);
}

// A flat colour written on 32 bits, the one writer whose fully covered words can be stored as
// whole pixels.
bool WritesFlat32(const TessroPathArea& path) {
    return path.writeCoverage == Write32<false, true> || path.writeCoverage == Write32<true, true>;
}

// The pixel a fully covered word stores: the flat colour, its fourth byte clear where the
// writer keeps transparency there.
DWORD FullyCoveredPixel(const TessroContext* context) {
    const DWORD flatPixel = context->pattern[0];
    return context->path.writeCoverage == Write32<true, true> ? (flatPixel & 0x00FFFFFFu) : flatPixel;
}
}  // namespace

bool TessroCoverageTakesRuns(const TessroContext* context) {
    return context->draw.span == TessroNoSpan && WritesFlat32(context->path);
}

namespace {
// ---- Rows of spans written straight from their edges ----
//
// A sub-row's piece [a, b) of a span adds L(a) - L(b) to the coverage words, where L(x) is what
// [x, the row's end) adds: the left edge word of x's column on x's word, a sub-row's full word
// (51 a lane) on every word after it, nothing before. (Lane by lane L(a) is at least L(b), so
// the difference borrows nothing.) On the words up to the last start's word, where no stop lies
// before the span's last start, that is L(a) alone; on the words from the first stop's word,
// where every start lies before, it is the full word less L(b), which is R(b), what [the row's
// start, b) adds: the right edge word of b's column on b's word, full words before it, nothing
// after. The words between a span's two sides are covered whole by all five. No lane of a row
// exceeds five sub-rows' worth, so the sums are plain additions.
const std::int32_t kMaxSideWords = 16;
const DWORD kSubRowFullWord = static_cast<DWORD>(kSeventeenColumns * kSeventeenColumnUnit) * 0x01010101u;

// One span of the row, its sub-rows' starts and stops cut to the clip: its left side on words
// [leftFirst, leftLast], its right side on [rightFirst, rightLast], every word between them full
// (a word of each side holds a start or a stop of every sub-row, or lies between them).
struct SpanSides {
    const std::int32_t* from;  // the row's own, or the cut ones below
    const std::int32_t* to;
    std::int32_t cutFrom[kTessroSubRows];
    std::int32_t cutTo[kTessroSubRows];
    std::int32_t leftFirst, leftLast, rightFirst, rightLast;
};

// A side's words [first, first + count), each summed from the five sub-rows' ends (their word
// w[s] and edge word t[s]: a left side's t[s] is the left edge word of its start, a right side's
// the right edge word of its stop) and written as the flat writer writes it: empty words left,
// full ones stored as the colour, the others mixed four pixels at once. The sums are made in
// registers: a word a sub-row lies wholly inside of (after its start on the left, before its
// stop on the right) gains a sub-row's full word.
template <bool kAlpha, bool kLeft>
TESSRO_INLINE void WriteSide(BYTE* row, const std::int32_t* ends, const DWORD* table, std::int32_t first,
                             std::int32_t count, DWORD fullPixel) {
#if defined(__SSE2__)
    std::int32_t w[kTessroSubRows];
    DWORD t[kTessroSubRows];
    for (int s = 0; s < kTessroSubRows; ++s) {
        w[s] = (ends[s] >> kWordShift) - first;
        t[s] = table[Column<kSeventeenColumns>(ends[s])];
    }
    const __m128i fills = _mm_set1_epi32(static_cast<int>(fullPixel));
    for (std::int32_t k = 0; k < count; ++k) {
        DWORD word = 0;
        if (count == 1) {
            // A steep side: all five ends in its one word.
            word = t[0] + t[1] + t[2] + t[3] + t[4];
        } else {
            for (int s = 0; s < kTessroSubRows; ++s) {
                const bool inside = kLeft ? w[s] < k : w[s] > k;
                word += w[s] == k ? t[s] : inside ? kSubRowFullWord : 0;
            }
        }
        PutWord32<kAlpha>(row + 16 * static_cast<std::ptrdiff_t>(first + k), fills, word);
    }
#else
    (void)row, (void)ends, (void)table, (void)first, (void)count, (void)fullPixel;
#endif
}

// A span whose two sides share a word (a narrow one): its words [first, first + count) summed
// from both ends of every sub-row's piece, L(from[s]) - L(to[s]), and written as WriteSide
// writes them.
template <bool kAlpha>
TESSRO_INLINE void WriteNarrowSpan(BYTE* row, const std::int32_t* from, const std::int32_t* to, const DWORD* table,
                                   std::int32_t first, std::int32_t count, DWORD fullPixel) {
#if defined(__SSE2__)
    std::int32_t wa[kTessroSubRows], wb[kTessroSubRows];
    DWORD ta[kTessroSubRows], tb[kTessroSubRows];
    for (int s = 0; s < kTessroSubRows; ++s) {
        wa[s] = (from[s] >> kWordShift) - first;
        ta[s] = table[Column<kSeventeenColumns>(from[s])];
        wb[s] = (to[s] >> kWordShift) - first;
        tb[s] = table[Column<kSeventeenColumns>(to[s])];
    }
    const __m128i fills = _mm_set1_epi32(static_cast<int>(fullPixel));
    for (std::int32_t k = 0; k < count; ++k) {
        DWORD word = 0;
        if (count == 1) {
            // Every start and stop in the one word.
            word = (ta[0] + ta[1] + ta[2] + ta[3] + ta[4]) - (tb[0] + tb[1] + tb[2] + tb[3] + tb[4]);
        } else {
            for (int s = 0; s < kTessroSubRows; ++s) {
                word += wa[s] == k ? ta[s] : wa[s] < k ? kSubRowFullWord : 0;
                word -= wb[s] == k ? tb[s] : wb[s] < k ? kSubRowFullWord : 0;
            }
        }
        PutWord32<kAlpha>(row + 16 * static_cast<std::ptrdiff_t>(first + k), fills, word);
    }
#else
    (void)row, (void)from, (void)to, (void)table, (void)first, (void)count, (void)fullPixel;
#endif
}

template <bool kAlpha>
void WriteSpanSides(TessroContext* context, const SpanSides* spans, std::int32_t count) {
    const EdgeWords<kSeventeenColumns, kSeventeenColumnUnit>& edges = EdgeWordsOf<kSeventeenColumns, kSeventeenColumnUnit>();
    const DWORD flatPixel = context->pattern[0];
    const DWORD fullPixel = kAlpha ? (flatPixel & 0x00FFFFFFu) : flatPixel;
    BYTE* const row = context->draw.rowAddress;
    for (std::int32_t i = 0; i < count; ++i) {
        const SpanSides& span = spans[i];
        if (span.rightFirst == span.leftLast) {
            WriteNarrowSpan<kAlpha>(row, span.from, span.to, edges.left, span.leftFirst,
                                    std::max(span.rightLast, span.leftLast) - span.leftFirst + 1, fullPixel);
            continue;
        }
        WriteSide<kAlpha, true>(row, span.from, edges.left, span.leftFirst, span.leftLast - span.leftFirst + 1, fullPixel);
        const std::int32_t r0 = 4 * (span.leftLast + 1), r1 = 4 * span.rightFirst;
        if (r1 > r0) {
            BYTE* const p = row + 4 * static_cast<std::ptrdiff_t>(r0);
            if (r1 - r0 >= kTessroLongRun) {
                TessroLongRunFill32()(p, 0, 1, fullPixel, r1 - r0);
            } else {
                TessroFillPixels32(p, fullPixel, r1 - r0);
            }
        }
        WriteSide<kAlpha, false>(row, span.to, edges.right, span.rightFirst, span.rightLast - span.rightFirst + 1, fullPixel);
    }
}
}  // namespace

bool TessroCoverageWritesRowPairs(const TessroContext* context) {
#if defined(__SSE2__)
    const TessroDrawState& draw = context->draw;
    return context->path.accumulate == TessroAccumulateSeventeen && TessroCoverageTakesRuns(context) &&
           draw.rowStart == TessroNoRow && draw.rowEnd == TessroDefaultRowEnd;
#else
    (void)context;
    return false;
#endif
}

namespace {
const std::int32_t kMaxRowSpans = 8;

// A row's spans planned one by one, in x order, and written when all are taken.
struct RowSpanPlan {
    SpanSides spans[kMaxRowSpans];
    std::int32_t count = 0;
    std::int32_t reached = -1;  // the last word the spans before reach
    std::int32_t wordsInside;   // the words the target holds whole (past them the writer mixes pixel by pixel)

    explicit RowSpanPlan(const TessroContext* context) : wordsInside(context->targetWidth >> 2) {}

    // A span whose sub-row pieces [from[s], to[s]) lie in the clip, none empty: 'left' / 'lo' the
    // lowest and highest start, 'hi' / 'right' the lowest and highest stop, lo < hi. False when the
    // row cannot be written so: too many spans, a side of more than a few words, a word shared
    // with the span before, or a word the target holds only in part.
    bool Add(const std::int32_t* from, const std::int32_t* to, std::int32_t left, std::int32_t lo, std::int32_t hi,
             std::int32_t right) {
        if (count == kMaxRowSpans) return false;
        SpanSides& span = spans[count];
        span.from = from;
        span.to = to;
        span.leftFirst = left >> kWordShift;
        span.leftLast = lo >> kWordShift;
        span.rightFirst = hi >> kWordShift;
        span.rightLast = right >> kWordShift;
        if (span.leftFirst <= reached || span.rightLast >= wordsInside || span.leftLast - span.leftFirst >= kMaxSideWords ||
            span.rightLast - span.rightFirst >= kMaxSideWords) {
            return false;
        }
        reached = span.rightLast;
        ++count;
        return true;
    }

    void Write(TessroContext* context) const {
        if (context->path.writeCoverage == Write32<true, true>) {
            WriteSpanSides<true>(context, spans, count);
        } else {
            WriteSpanSides<false>(context, spans, count);
        }
        TessroDrawState& draw = context->draw;
        draw.rowAddress += context->rowStep;
        ++draw.row;
    }
};
}  // namespace

bool TessroWriteRowPairs(TessroContext* context, const std::int32_t* xs, const std::int32_t* pairs, std::int32_t pairCount) {
    if (pairCount <= 0) return false;
    const std::int32_t* clip = context->draw.clipDevice;
    const int last = kTessroSubRows - 1;
    RowSpanPlan plan(context);
    for (std::int32_t p = 0; p < pairCount; p += 2) {
        const std::int32_t* from = xs + kTessroSubRows * pairs[p];
        const std::int32_t* to = xs + kTessroSubRows * pairs[p + 1];
        // Each sub-row's span cut to the clip as the sub-row loop cuts it: the spans of a sub-row
        // lie in x order, so one reaching the right edge leaves nothing of those after it. Cut
        // or not, the edges move linearly through the row: the first and last sub-rows bound them.
        const std::int32_t lo = std::max(std::max(from[0], from[last]), clip[0]);
        const std::int32_t hi = std::min(std::min(to[0], to[last]), clip[2]);
        if (lo >= hi) return false;  // a span empty on some sub-row, or cut away
        std::int32_t left = std::min(from[0], from[last]), right = std::max(to[0], to[last]);
        if (plan.count == kMaxRowSpans) return false;
        if (left < clip[0] || right > clip[2]) {
            SpanSides& cut = plan.spans[plan.count];
            for (int s = 0; s < kTessroSubRows; ++s) {
                cut.cutFrom[s] = std::max(from[s], clip[0]);
                cut.cutTo[s] = std::min(to[s], clip[2]);
            }
            from = cut.cutFrom;
            to = cut.cutTo;
            left = std::max(left, clip[0]);
            right = std::min(right, clip[2]);
        }
        if (!plan.Add(from, to, left, lo, hi, right)) return false;
    }
    plan.Write(context);
    return true;
}

bool TessroWriteSubRowSpans(TessroContext* context, const std::int32_t* spans, std::int32_t perSubRow) {
    if (perSubRow <= 0 || perSubRow > kMaxRowSpans) return false;
    RowSpanPlan plan(context);
    for (std::int32_t j = 0; j < perSubRow; ++j) {
        SpanSides& span = plan.spans[plan.count];
        std::int32_t left = INT32_MAX, lo = INT32_MIN, hi = INT32_MAX, right = INT32_MIN;
        for (int s = 0; s < kTessroSubRows; ++s) {
            const std::int32_t a = spans[2 * (perSubRow * s + j)], b = spans[2 * (perSubRow * s + j) + 1];
            span.cutFrom[s] = a;
            span.cutTo[s] = b;
            left = std::min(left, a), lo = std::max(lo, a);
            hi = std::min(hi, b), right = std::max(right, b);
        }
        // The j-th spans of the sub-rows must share a part, so that the words between their
        // sides are covered on all five.
        if (lo >= hi || !plan.Add(span.cutFrom, span.cutTo, left, lo, hi, right)) return false;
    }
    plan.Write(context);
    return true;
}

namespace {
// Pixels [x, end) of the row: the runs from 'next' on that start before 'end' stored as the full
// colour, the rest through the writer. The runs start and end on whole words, so the writer's
// words never reach into one.
TESSRO_INLINE void WriteAroundRuns(TessroContext* context, std::int32_t x, std::int32_t end, const std::int32_t* runs,
                     std::int32_t count, std::int32_t& next, DWORD fullPixel) {
    TessroDrawState& draw = context->draw;
    const TessroCoverageWriteFunc write = context->path.writeCoverage;
    for (; next < count && runs[2 * next] < end; ++next) {
        const std::int32_t r0 = std::max(runs[2 * next], x), r1 = std::min(runs[2 * next + 1], end);
        if (r0 >= r1) continue;
        if (x < r0) write(context, draw.rowAddress, draw.row, x, r0);
        BYTE* const p = draw.rowAddress + 4 * static_cast<std::ptrdiff_t>(r0);
        if (r1 - r0 >= kTessroLongRun) {
            TessroLongRunFill32()(p, 0, 1, fullPixel, r1 - r0);
        } else {
            TessroFillPixels32(p, fullPixel, r1 - r0);
        }
        x = r1;
    }
    if (x < end) write(context, draw.rowAddress, draw.row, x, end);
}

// Zeroes the buffer's words [first, last] around the runs from 'next' on, which it never held.
TESSRO_INLINE void ClearAroundRuns(TessroPathArea& path, std::int32_t first, std::int32_t last, const std::int32_t* runs,
                     std::int32_t count, std::int32_t& next) {
    for (; next < count && first <= last && (runs[2 * next] >> 2) <= last; ++next) {
        const std::int32_t runFirst = runs[2 * next] >> 2, runEnd = runs[2 * next + 1] >> 2;
        if (runFirst > first) SetWords(path.coverage + first, std::min(runFirst, last + 1) - first, 0);
        first = std::max(first, runEnd);
    }
    if (first <= last) SetWords(path.coverage + first, last - first + 1, 0);
}
}  // namespace

void TessroWriteCoverageRuns(TessroContext* context, const std::int32_t* runs, std::int32_t count,
                             const TessroCoverageExtents* extents) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    // Parts apart from each other, or the dirtied range whole.
    const bool parts = extents != nullptr && extents->count > 1;
    draw.rowStart(context);
    if (path.dirtyStart < path.dirtyEnd) {
        const std::int32_t x0 = FirstDirtyPixel(context), x1 = DirtyPixelsEnd(context);
        const DWORD fullPixel = FullyCoveredPixel(context);
        std::int32_t next = 0;
        if (!parts) {
            WriteAroundRuns(context, x0, x1, runs, count, next, fullPixel);
        } else {
            // A run lies inside its span, so inside one part.
            for (std::int32_t k = 0; k < extents->count; ++k) {
                WriteAroundRuns(context, std::max(extents->x[2 * k], x0), std::min(extents->x[2 * k + 1], x1), runs,
                                count, next, fullPixel);
            }
        }
    }
    draw.rowEnd(context);
    // The buffer is cleared now, around the runs it never held, rather than whole by the next
    // row's clear (which then finds nothing dirtied).
    if (path.dirtyStart <= path.dirtyEnd) {
        const std::int32_t first = FirstDirtyWord(path), last = LastDirtyWord(path);
        std::int32_t next = 0;
        if (!parts) {
            ClearAroundRuns(path, first, last, runs, count, next);
        } else {
            for (std::int32_t k = 0; k < extents->count; ++k) {
                ClearAroundRuns(path, std::max(extents->x[2 * k] >> 2, first),
                                std::min((extents->x[2 * k + 1] - 1) >> 2, last), runs, count, next);
            }
        }
    }
    path.dirtyStart = kEmptyLow;
    path.dirtyEnd = kEmptyHigh;
}

void TessroStartCoverage(TessroContext* context) {
    TessroPathArea& path = context->path;
    path.dirtyStart = context->draw.clipDevice[0];
    path.dirtyEnd = context->draw.clipDevice[2];
}

void TessroClearCoverage(TessroContext* context) {
    TessroPathArea& path = context->path;
    if (path.dirtyStart <= path.dirtyEnd) {
        const std::int32_t first = FirstDirtyWord(path), last = LastDirtyWord(path);
        SetWords(path.coverage + first, last - first + 1, 0);
    }
    path.dirtyStart = kEmptyLow;
    path.dirtyEnd = kEmptyHigh;
}

void TessroWriteCoverageRow(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    draw.rowStart(context);
    if (path.dirtyStart < path.dirtyEnd) {
        const std::int32_t x0 = FirstDirtyPixel(context), x1 = DirtyPixelsEnd(context);
        if (x0 < x1) {
            draw.span(context, reinterpret_cast<BYTE*>(draw.rowBuffer), draw.row, x0, x1);
            path.writeCoverage(context, draw.rowAddress, draw.row, x0, x1);
        }
    }
    draw.rowEnd(context);
}

namespace {
// A repeated row of a flat colour on 32 bits, planned once: the runs of full coverage (at any
// alignment: a thin stroke's side is a pixel or two wide), stored as the colour, and the words
// that hold partly covered pixels, mixed four pixels at once as the writer mixes them (a pixel
// of no coverage is left as it is, one of full coverage gets the colour); a word reaching past
// the target's last pixel is mixed pixel by pixel. What lies around them is left. Each row then
// stores and mixes those, without scanning the coverage again.
struct RowPlan {
    static const int kCapacity = 64;
    enum Kind : BYTE { kFull, kWords, kPixels };
    struct Piece {
        std::int32_t x0, x1;  // pixels; for kWords whole words
        Kind kind;
    };
    Piece pieces[kCapacity];
    int count = 0;

    // False when the row has more pieces than the plan holds.
    bool Make(const TessroContext* context, std::int32_t x0, std::int32_t x1) {
        const DWORD* words = context->path.coverage;
        const BYTE* coverage = reinterpret_cast<const BYTE*>(words);
        auto partial = [&](std::int32_t x) { return coverage[x] != 0 && coverage[x] < kTessroSeventeenColumnFull; };
        // A word with a partly covered pixel that lies wholly inside the target.
        auto mixed = [&](std::int32_t x) {
#if defined(__SSE2__)
            const std::int32_t first = x & ~3;
            if (first + 4 > context->targetWidth) return false;
            const DWORD word = words[x >> 2];
            return word != 0 && word != 0xFFFFFFFFu &&
                   (partial(first) || partial(first + 1) || partial(first + 2) || partial(first + 3));
#else
            (void)x;
            return false;
#endif
        };
        auto add = [&](std::int32_t from, std::int32_t to, Kind kind) {
            if (count == kCapacity) return false;
            pieces[count++] = Piece{from, to, kind};
            return true;
        };
        std::int32_t x = x0;
        while (x < x1) {
            if ((x & 3) == 0 && x + 4 <= x1 && words[x >> 2] == 0) {
                x += 4;
                continue;
            }
            if (coverage[x] == 0) {
                ++x;
                continue;
            }
            if (mixed(x)) {
                std::int32_t end = (x & ~3) + 4;
                while (end < x1 && mixed(end)) end += 4;
                if (!add(x & ~3, end, kWords)) return false;
                x = end;
                continue;
            }
            std::int32_t end = x + 1;
            if (coverage[x] >= kTessroSeventeenColumnFull) {
                // Whole words of full pixels at a time (no such word is mixed), then pixel by pixel.
                while (end < x1) {
                    if ((end & 3) == 0 && end + 4 <= x1 && words[end >> 2] == 0xFFFFFFFFu) {
                        end += 4;
                    } else if (coverage[end] >= kTessroSeventeenColumnFull && !((end & 3) == 0 && mixed(end))) {
                        ++end;
                    } else {
                        break;
                    }
                }
                if (!add(x, end, kFull)) return false;
            } else {
                while (end < x1 && partial(end) && !((end & 3) == 0 && mixed(end))) ++end;
                if (!add(x, end, kPixels)) return false;
            }
            x = end;
        }
        return true;
    }

    template <bool kAlpha>
    void Write(TessroContext* context, std::int32_t rows) const {
        TessroDrawState& draw = context->draw;
        const BYTE* coverage = CoverageBytes(context);
        const DWORD* words = context->path.coverage;
        const DWORD flatPixel = context->pattern[0];
        const DWORD fullPixel = kAlpha ? (flatPixel & 0x00FFFFFFu) : flatPixel;
#if defined(__SSE2__)
        const __m128i fills = _mm_set1_epi32(static_cast<int>(fullPixel));
#else
        (void)words;
#endif
        const std::ptrdiff_t step = context->rowStep;
        const TessroPixelFill32 longRun = TessroLongRunFill32();
        // Piece by piece down the rows (the pieces share no pixel): a side of a thin stroke is a
        // column of a pixel or a word.
        for (int i = 0; i < count; ++i) {
            const Piece& piece = pieces[i];
            BYTE* p = draw.rowAddress + 4 * static_cast<std::ptrdiff_t>(piece.x0);
            const std::int32_t n = piece.x1 - piece.x0;
            switch (piece.kind) {
                case kFull:
                    if (n == 1) {
                        for (std::int32_t k = 0; k < rows; ++k, p += step) Store32(p, fullPixel);
                    } else if (n >= kTessroLongRun) {
                        longRun(p, step, rows, fullPixel, n);
                    } else {
                        for (std::int32_t k = 0; k < rows; ++k, p += step) TessroFillPixels32(p, fullPixel, n);
                    }
                    break;
                case kWords:
#if defined(__SSE2__)
                    for (std::int32_t k = 0; k < rows; ++k, p += step) {
                        for (std::int32_t j = 0; j < n; j += 4) MixWord32<kAlpha>(p + 4 * j, fills, words[(piece.x0 + j) >> 2]);
                    }
#endif
                    break;
                case kPixels:
                    for (std::int32_t k = 0; k < rows; ++k, p += step) {
                        for (std::int32_t j = 0; j < n; ++j) MixPixel32<kAlpha>(p + 4 * j, flatPixel, coverage[piece.x0 + j]);
                    }
                    break;
            }
        }
        draw.rowAddress += static_cast<std::ptrdiff_t>(rows) * step;
        draw.row += rows;
    }
};
}  // namespace

void TessroWriteRepeatedRows(TessroContext* context, std::int32_t count) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    // A flat colour on 32 bits with the plain row driver (nothing done at a row's start, its end
    // moving to the next row) is written from a plan; anything else row by row.
    if (count > 0 && WritesFlat32(path) && draw.span == TessroNoSpan && draw.rowStart == TessroNoRow &&
        draw.rowEnd == TessroDefaultRowEnd) {
        if (!(path.dirtyStart < path.dirtyEnd)) {
            draw.rowAddress += static_cast<std::ptrdiff_t>(count) * context->rowStep;
            draw.row += count;
            return;
        }
        RowPlan plan;
        if (plan.Make(context, FirstDirtyPixel(context), DirtyPixelsEnd(context))) {
            if (path.writeCoverage == Write32<true, true>) {
                plan.Write<true>(context, count);
            } else {
                plan.Write<false>(context, count);
            }
            return;
        }
    }
    for (std::int32_t k = 0; k < count && !path.stop; ++k) TessroWriteCoverageRow(context);
}

bool TessroWriteCoveredBox(TessroContext* context, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    TessroDrawState& draw = context->draw;
    if (!WritesFlat32(context->path) || draw.span != TessroNoSpan || draw.rowStart != TessroNoRow ||
        draw.rowEnd != TessroDefaultRowEnd) {
        return false;
    }
    const std::int32_t bottom = draw.bounds[3];
    const std::int32_t left = std::max(x0, draw.clip[0]), right = std::min(x1, draw.clip[2]);
    const std::int32_t top = std::max(y0, draw.row), end = std::min(y1, bottom);
    const std::ptrdiff_t step = context->rowStep;
    if (left < right && top < end) {
        const DWORD pixel = FullyCoveredPixel(context);
        BYTE* p = context->rowZero + static_cast<std::ptrdiff_t>(top) * step + 4 * static_cast<std::ptrdiff_t>(left);
        const std::int32_t n = right - left, rows = end - top;
        if (n >= kTessroLongRun) {
            TessroLongRunFill32()(p, step, rows, pixel, n);
        } else {
            for (std::int32_t k = 0; k < rows; ++k, p += step) TessroFillPixels32(p, pixel, n);
        }
    }
    if (draw.row < bottom) {
        draw.rowAddress += static_cast<std::ptrdiff_t>(bottom - draw.row) * step;
        draw.row = bottom;
    }
    return true;
}

void TessroSelectCoverageRoutines(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    const DWORD style = context->fillStyle, format = context->targetFormat;
    if (style == kTessroFillNone || style > kTessroFillHitTest) {
        TessroFail(TESSRO_ERROR_UNDEFINED_FILL_STYLE);
    }
    if (style == kTessroFillXor || (style >= 24 && style <= kTessroFillStatistics)) {
        TessroFail(TESSRO_ERROR_INVALID_SCANLINE_ROUTINE);
    }
    if (style >= 4 && style <= 23) {
        if (!TessroIs32BitFormat(format)) TessroFail(TESSRO_ERROR_MUST_BE_32BPP);
    }
    if (format == kTessroFormat1 || format == kTessroFormat2) {
        TessroFail(TESSRO_ERROR_INVALID_BITMAP_DEPTH);
    }
    if (context->rowZero == nullptr) TessroFail(TESSRO_ERROR_NO_BITMAP);
    path.accumulate = format <= kTessroFormat8Palette ? TessroAccumulateFive
                                                      : TessroAccumulateSeventeen;
    draw.begin = TessroDefaultBegin;
    draw.rowStart = TessroNoRow;
    draw.span = TessroNoSpan;
    draw.rowEnd = TessroDefaultRowEnd;
    draw.finish = TessroNoRow;
    if (style >= 4 && style <= 23) {
        path.writeCoverage = TessroFlatBlendWriter(context);
        return;
    }
    if (style == kTessroFillFlat) {
        switch (format) {
            case kTessroFormat32: path.writeCoverage = Write32<false, true>; return;
            case kTessroFormat32Alpha: path.writeCoverage = Write32<true, true>; return;
            case kTessroFormat8Palette: path.writeCoverage = WritePalette<true>; return;
            case kTessroFormat4: path.writeCoverage = WriteNibbles; break;
            case kTessroFormat8Grey: path.writeCoverage = WriteGrey; break;
            default: path.writeCoverage = WriteSixteen; break;
        }
        // The flat span fills the row buffer in the target's own format.
        draw.span = TessroFlatSpan(format);
        if (draw.span == nullptr) TessroFail(TESSRO_ERROR_INVALID_BITMAP_DEPTH);
        return;
    }
    // Prepared fills: the fill's own span, chosen as for whole pixels (and without a region's
    // row clipping: the coverage loop applies a sampled region itself). The region and the mode
    // come back even when the choice fails, so a failed fill leaves the clip as it was.
    struct Restore {
        TessroContext* context;
        const TessroClipRegion* region;
        ~Restore() {
            context->coverageMode = 1;
            context->draw.clipRegion = region;
        }
    };
    {
        const Restore restore{context, draw.clipRegion};
        draw.clipRegion = nullptr;
        context->coverageMode = 0;
        TessroPrepareSpanRoutines(context);
    }
    if (!TessroIs32BitFormat(format)) {
        // The converter behind the fill leaves the target's own format in the row buffer.
        switch (format) {
            case kTessroFormat8Palette: path.writeCoverage = WritePalette<false>; return;
            case kTessroFormat4: path.writeCoverage = WriteNibbles; return;
            case kTessroFormat8Grey: path.writeCoverage = WriteGrey; return;
            default: path.writeCoverage = WriteSixteen; return;
        }
    }
    // On 32-bit targets the span writes 32-bit pixels into the row buffer.
    path.accumulate = TessroAccumulateSeventeen;
    path.writeCoverage = format == kTessroFormat32 ? Write32<false, false> : Write32<true, false>;
    if ((context->transparencyType & 0xC00000FFu) != 0) path.writeCoverage = TessroPreparedTransparencyWriter(context);
}

void TessroAddCoverageCount(BYTE* row, std::int32_t a, std::int32_t b) {
    const std::int64_t s0 = (static_cast<std::int64_t>(a) * 5 + (1 << (kUnitShift - 1))) >> kUnitShift;
    const std::int64_t s1 = (static_cast<std::int64_t>(b) * 5 + (1 << (kUnitShift - 1))) >> kUnitShift;
    for (std::int64_t p = s0 / 5; p * 5 < s1; ++p) {
        const std::int64_t lo = std::max(s0, p * 5), hi = std::min(s1, p * 5 + 5);
        if (hi <= lo) continue;
        const int sum = row[p] + static_cast<int>(hi - lo);
        row[p] = static_cast<BYTE>(sum > 255 ? 255 : sum);
    }
}
