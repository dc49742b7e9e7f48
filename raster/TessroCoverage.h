// Antialiasing coverage: a byte per pixel of the row, filled sub-row by sub-row by an
// accumulator and mixed into the target by a writer once per pixel row.
//
// Row protocol (the path loops):
//   TessroStartCoverage before the first row (the first clear then empties the clip width);
//   per pixel row: TessroClearCoverage; per sub-row span [a, b) in device units, already cut to
//   the clip: context->path.accumulate(context, a, b); then TessroWriteCoverageRow.
//
// The 5-column accumulator (4- and 8-bit palette targets) adds 0..5 per pixel and sub-row,
// 25 for a covered pixel; the 17-column one (grey, 16- and 32-bit targets) adds multiples of 3
// up to 51, 255 for a covered pixel. Lanes saturate at 255 and never carry into a neighbour.
#pragma once

#include <algorithm>

#include "raster/TessroInternal.h"

const int kTessroFiveColumnFull = 25;
const int kTessroSeventeenColumnFull = 255;

void TessroAccumulateFive(TessroContext* context, std::int32_t a, std::int32_t b);
void TessroAccumulateSeventeen(TessroContext* context, std::int32_t a, std::int32_t b);

// The spans [spans[2i], spans[2i + 1]) for i below count added in turn through the path's
// accumulator, called directly rather than through its pointer where it is one of the two above.
void TessroAccumulateSpans(TessroContext* context, const std::int32_t* spans, std::int32_t count);

// [a, b) added as on all five sub-rows of the row at once (the five- and seventeen-column
// accumulators only): the same lanes as five additions, when no lane saturates.
void TessroAccumulateAllSubRows(TessroContext* context, std::int32_t a, std::int32_t b);

// One span seen on the five sub-rows of a row: [from[s], to[s]) on sub-row s, none empty, none
// overlapping another span of its sub-row. The same lanes as the five additions; with 'run'
// (only where TessroCoverageTakesRuns), the whole words that all five cover are left out of the
// buffer and given as pixels [run[0], run[1]) (empty: run[0] == run[1]).
void TessroAccumulateSubRowSpans(TessroContext* context, const std::int32_t* from, const std::int32_t* to,
                                 std::int32_t* run);
// The spans of a row whose edges were stepped through its five sub-rows together: xs[5k + s] is
// the x of the k-th edge on sub-row s (in x order on every sub-row, each moving linearly), and
// the i-th span lies between edges pairs[2i] and pairs[2i + 1] (pairCount entries, ascending).
// When every span lies inside the clip on every sub-row (nothing to cut) and the accumulator is
// one of the two above: each span is added as TessroAccumulateSubRowSpans adds it (a span empty
// on some sub-row piece by piece), the runs given in 'runs' (when not null), and the answer is
// their count. Otherwise nothing is added and the answer is -1.
std::int32_t TessroAccumulateRowPairs(TessroContext* context, const std::int32_t* xs, const std::int32_t* pairs,
                                      std::int32_t pairCount, std::int32_t* runs);
// Whether the writer stores full coverage as one colour (a flat colour on 32 bits), so that
// whole words of it may be given as runs.
bool TessroCoverageTakesRuns(const TessroContext* context);
// The parts of a row that hold coverage, in pixels [x[2i], x[2i + 1]), ascending and disjoint:
// the words between them are left empty, and a writer need not scan them (the inside of a
// stroke). Spans are added in ascending order of their starts; one that starts within kGap
// pixels of the last part's end joins it (passing over a shorter gap costs the writer less
// than a call of its own).
struct TessroCoverageExtents {
    static const int kCapacity = 64;
    static const std::int32_t kGap = 256;
    std::int32_t x[2 * kCapacity];
    std::int32_t count = 0;
    // [a, b) in device units.
    void Add(std::int32_t a, std::int32_t b) {
        const std::int32_t from = a >> kTessroUnitShift;
        const std::int32_t to = static_cast<std::int32_t>((static_cast<std::int64_t>(b) + kTessroUnitMask) >> kTessroUnitShift);
        if (count > 0 && (from - x[2 * count - 1] < kGap || count == kCapacity)) {
            x[2 * count - 2] = std::min(x[2 * count - 2], from);
            x[2 * count - 1] = std::max(x[2 * count - 1], to);
            return;
        }
        x[2 * count] = from;
        x[2 * count + 1] = to;
        ++count;
    }
};

// Whether a row of spans stepped together may be written by TessroWriteRowPairs: a flat colour
// on 32 bits through the plain row driver (nothing done at a row's start, its end moving to the
// next row). Asked once per operation.
bool TessroCoverageWritesRowPairs(const TessroContext* context);
// The spans of a row as TessroAccumulateRowPairs takes them, written to the row without the
// coverage buffer (which it neither reads nor clears): each span's two sides summed in words of
// their own and mixed, the whole words between them stored as the colour, and the row driver
// moved to the next row (a narrow span, whose two sides share a word, summed from both ends of
// its pieces; a span the clip reaches cut as the sub-row loop cuts it). The pixels are those of
// accumulating the spans and writing the row. False, touching nothing, for a row it does not
// take: a span empty on some sub-row or cut away, more than eight spans, a side of more than a
// few words, a word shared with the span before, or a word the target holds only in part.
bool TessroWriteRowPairs(TessroContext* context, const std::int32_t* xs, const std::int32_t* pairs, std::int32_t pairCount);
// The same for a row stepped sub-row by sub-row (an edge begins or ends in it): every sub-row
// has 'perSubRow' spans, already cut to the clip and none empty, the j-th of sub-row s at
// spans[2 (perSubRow s + j)] and the next; the j-th of all five must share a part. False,
// touching nothing, for a row it does not take.
bool TessroWriteSubRowSpans(TessroContext* context, const std::int32_t* spans, std::int32_t perSubRow);

// TessroWriteCoverageRow for a row whose fully covered runs [runs[2i], runs[2i + 1]) (pixels,
// whole words, ascending, disjoint) were left out of the buffer: they are stored as the full
// colour, the rest written from the buffer. With 'extents' (which must hold every covered pixel
// of the row and every run), only those parts are written and cleared. Leaves the buffer cleared.
void TessroWriteCoverageRuns(TessroContext* context, const std::int32_t* runs, std::int32_t count,
                             const TessroCoverageExtents* extents = nullptr);

// The dirtied range := the clip width, so that the first clear empties the buffer.
void TessroStartCoverage(TessroContext* context);
// Zeroes the words of the dirtied range and empties the range.
void TessroClearCoverage(TessroContext* context);
// Row start; the fill's span into the row buffer and the writer over floor(start)..ceil(end)
// when the range is not empty; row end.
void TessroWriteCoverageRow(TessroContext* context);
// TessroWriteCoverageRow 'count' times on the rows that follow, with the coverage unchanged (the
// hit test's stop ends it): a flat colour on 32 bits stores the full runs found once.
void TessroWriteRepeatedRows(TessroContext* context, std::int32_t count);
// The pixels [x0, x1) of the rows [y0, y1), wholly covered, within the clip's columns, written
// from the row driver's current row down to its bottom without the buffer (the buffer is not
// touched): stored as the full colour where a flat colour on 32 bits is written with the plain
// row driver, the rows outside [y0, y1) left; the driver is left at its bottom. False, touching
// nothing, for any other fill.
bool TessroWriteCoveredBox(TessroContext* context, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);

// Chooses accumulator, writer and the fill's span for a coverage-mode operation of the current
// fill style on the current target (styles 2 and 3; the measuring styles are chosen by the
// region code). Fails with the selection codes before any pixel is written.
void TessroSelectCoverageRoutines(TessroContext* context);

// Byte-lane saturating addition of two words of four coverage bytes.
inline DWORD TessroSaturatingAdd(DWORD a, DWORD b) {
    const DWORD low = (a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu);
    const DWORD sum = low ^ ((a ^ b) & 0x80808080u);
    const DWORD overflow = ((a & b) | ((a | b) & ~sum)) & 0x80808080u;
    return sum | ((overflow >> 7) * 0xFFu);
}

// Adds [a, b) (device units) to 8-bit target bytes as coverage counts: 5 per covered pixel and
// sub-row, fifths at the ends; saturating at 255.
void TessroAddCoverageCount(BYTE* row, std::int32_t a, std::int32_t b);
