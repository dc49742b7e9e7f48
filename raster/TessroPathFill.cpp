// Path fill: the walk from points and verbs to edges, the aliased and coverage row loops, and
// the edge-by-edge interface.
#include "raster/TessroPathFill.h"

#include <algorithm>
#include <cmath>

#include "raster/TessroCoverage.h"
#include "raster/TessroDrawInternal.h"
#include "raster/TessroEdgeTable.h"
#include "raster/TessroFlatten.h"
#include "raster/TessroPathApi.h"
#include "raster/TessroRegion.h"

namespace {

const DWORD kLastRule = 3;
const DWORD kUnimplementedRuleBit = 2;
const BYTE kAutoCloseDuringFill = 0xFF;

bool IsMoveVerb(unsigned char verb) {
    return (verb & TESSRO_VERB_MOVE_TO) == TESSRO_VERB_MOVE_TO;
}

void LineToDevice(TessroContext* context, std::int32_t x, std::int32_t y) {
    TessroPathArea& path = context->path;
    TessroAddSegment(context, path.currentX, path.currentY, x, y);
    path.currentX = x;
    path.currentY = y;
}

// The curve walker's callback: map the flat piece's end point and add the edge to it.
void LineToUser(TessroContext* context, std::int32_t x, std::int32_t y) {
    const TessroDevicePoint p = TessroMapPoint(context, x, y);
    LineToDevice(context, p.x, p.y);
}

void CloseSubpath(TessroContext* context) {
    LineToDevice(context, context->path.subpathX, context->path.subpathY);
}

// Calls emit(first, second) with the places in the list of the two edges that bound each span
// of the active short edges under the fill rule, in x order; emit answers false to end the row.
// A lone edge left at the end yields nothing.
template <class Emit>
void FormSpanEdges(TessroShortEdge** list, DWORD rule, Emit emit) {
    TessroShortEdge** const start = list;
    while (list[0] != nullptr && list[1] != nullptr) {
        const std::ptrdiff_t first = list - start;
        std::ptrdiff_t second = first + 1;
        list += 2;
        if (rule & 1) {
            int winding = TessroEdgeDirection(start[first]) + TessroEdgeDirection(start[second]);
            while (winding != 0 && list[0] != nullptr && list[1] != nullptr) {
                winding += TessroEdgeDirection(list[0]) + TessroEdgeDirection(list[1]);
                second = list + 1 - start;
                list += 2;
            }
        }
        if (!emit(first, second)) return;
    }
}

// The spans themselves: emit(from, to) in device units.
template <class Emit>
void FormSpans(TessroShortEdge** list, DWORD rule, Emit emit) {
    FormSpanEdges(list, rule, [&](std::ptrdiff_t first, std::ptrdiff_t second) {
        return emit(list[first]->x, list[second]->x);
    });
}

// One span of a sub-row cut to the clip: a span at or beyond the right edge ends the sub-row,
// one reaching it is cut there and ends it, starts are raised to the left. False: the sub-row
// has ended.
template <class Add>
bool ClipSpan(const std::int32_t* clip, std::int32_t from, std::int32_t to, Add& add) {
    if (from >= clip[2]) return false;
    if (from < clip[0]) from = clip[0];
    const bool last = to >= clip[2];
    if (last) to = clip[2];
    if (from < to) add(from, to);
    return !last;
}

// Spans of one sub-row in device units cut to the clip.
template <class Add>
void ClipDeviceSpans(const TessroContext* context, TessroShortEdge** list, DWORD rule, Add add) {
    const std::int32_t* clip = context->draw.clipDevice;
    FormSpans(list, rule, [&](std::int32_t from, std::int32_t to) { return ClipSpan(clip, from, to, add); });
}

// Aliased spans of a pixel row in whole pixels, as the aliased loop paints them.
template <class Add>
void PixelSpans(const TessroContext* context, TessroShortEdge** list, DWORD rule, Add add) {
    const std::int32_t* clip = context->draw.clip;
    FormSpans(list, rule, [&](std::int32_t fromX, std::int32_t toX) {
        std::int32_t from = TessroRoundToPixel(fromX);
        const std::int32_t to = TessroRoundToPixel(toX);
        if (from >= clip[2]) return false;
        if (from < clip[0]) from = clip[0];
        if (to >= clip[2]) {
            add(from, clip[2]);
            return false;
        }
        if (from < to) add(from, to);
        return true;
    });
}

// Hairline spans of a pixel row: every active hairline on its own paints round(left) up to
// round(min(right, max x)), cut to the clip.
template <class Add>
void HairlineSpans(const TessroContext* context, TessroHairlineEdge** list, Add add) {
    const std::int32_t* clip = context->draw.clip;
    for (; *list != nullptr; ++list) {
        const TessroHairlineEdge* e = *list;
        std::int32_t from = std::max(TessroRoundToPixel(e->left), clip[0]);
        if (from >= clip[2]) return;
        const std::int32_t to = TessroRoundToPixel(std::min(e->right, e->maxX));
        if (to >= clip[2]) {
            add(from, clip[2]);
            return;
        }
        if (from < to) add(from, to);
    }
}

// The whole-pixel spans of one row of the stored edges, short or hairline.
template <class Add>
void RowSpans(TessroContext* context, std::int32_t row, bool hairline, Add add) {
    if (hairline) {
        HairlineSpans(context, TessroStepHairlineEdges(context, row), add);
    } else {
        PixelSpans(context, TessroStepShortEdges(context, row), context->fillRule, add);
    }
}

bool ClipBounds(TessroContext* context, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom) {
    const std::int32_t* clip = context->draw.clip;
    left = std::max(left, clip[0]);
    top = std::max(top, clip[1]);
    right = std::min(right, clip[2]);
    bottom = std::min(bottom, clip[3]);
    if (left >= right || top >= bottom) return false;
    std::int32_t* bounds = context->draw.bounds;
    bounds[0] = left, bounds[1] = top, bounds[2] = right, bounds[3] = bottom;
    return true;
}

void FillAliased(TessroContext* context, bool hairline) {
    const std::int32_t* b = context->path.bounds;
    // Hairlines include the pixel that holds their extreme point.
    const bool inside =
        hairline ? ClipBounds(context, TessroFloorToPixel(b[0]), TessroFloorToPixel(b[1]),
                              TessroFloorToPixel(b[2]) + 1, TessroFloorToPixel(b[3]) + 1)
                 : ClipBounds(context, TessroRoundToPixel(b[0]), TessroRoundToPixel(b[1]),
                              TessroRoundToPixel(b[2]), TessroRoundToPixel(b[3]));
    if (!inside) return;
    TessroDrawState& draw = context->draw;
    if (hairline || !TessroIsMeasuringStyle(context)) {
        TessroGrowChanged(context, draw.bounds[0], draw.bounds[1], draw.bounds[2], draw.bounds[3]);
    }
    TessroSortEdges(context);
    TessroPreparePathRoutines(context);
    TessroPathArea& path = context->path;
    draw.begin(context);
    const std::int32_t bottom = draw.bounds[3];
    for (std::int32_t row = draw.bounds[1]; row < bottom && !path.stop; ++row) {
        draw.rowStart(context);
        RowSpans(context, row, hairline, [&](std::int32_t from, std::int32_t to) {
            if (!path.stop) draw.span(context, draw.rowAddress, draw.row, from, to);
        });
        draw.rowEnd(context);
    }
    if (!path.stop) draw.finish(context);
}

// The sub-row spans of one pixel row, kept to see whether the next row repeats them.
struct SubRowSpans {
    static const int kCapacity = 64;  // a busier row is accumulated as it comes, not compared
    std::int32_t spans[2 * kCapacity];
    std::int32_t ends[kTessroSubRows];  // span count after each sub-row
    int count = 0;
    bool complete = false;
    // Every sub-row has the spans of the first.
    bool SubRowsAlike() const {
        if (!complete) return false;
        const int per = ends[0];
        for (int s = 1; s < kTessroSubRows; ++s) {
            if (ends[s] != per * (s + 1) ||
                !std::equal(spans, spans + 2 * per, spans + 2 * per * s)) {
                return false;
            }
        }
        return true;
    }
    // Every sub-row has as many spans as the first.
    bool EvenSubRows() const {
        if (!complete) return false;
        for (int s = 1; s < kTessroSubRows; ++s) {
            if (ends[s] != ends[0] * (s + 1)) return false;
        }
        return true;
    }
    bool SameAs(const SubRowSpans& other) const {
        return complete && other.complete && count == other.count &&
               std::equal(ends, ends + kTessroSubRows, other.ends) &&
               std::equal(spans, spans + 2 * count, other.spans);
    }
};

// A row whose five sub-rows have the same number of spans, the j-th of each overlapping the
// j-th of the others: what the j-th spans share is covered on every sub-row and is added once,
// five times over; each sub-row adds only its pieces outside it. The spans of a sub-row never
// overlap, so no lane saturates and the sum is that of the spans one by one. False (nothing
// added) when the row has no such shared part worth it.
bool AddCommonInteriors(TessroContext* context, const SubRowSpans& rows) {
    const int kMaxSpans = 8;
    const std::int32_t kMinInterior = 8 << kTessroUnitShift;
    const int n = rows.ends[0];
    if (!rows.complete || n == 0 || n > kMaxSpans) return false;
    for (int s = 1; s < kTessroSubRows; ++s) {
        if (rows.ends[s] != n * (s + 1)) return false;
    }
    std::int32_t lo[kMaxSpans], hi[kMaxSpans];
    bool any = false;
    for (int j = 0; j < n; ++j) {
        lo[j] = rows.spans[2 * j];
        hi[j] = rows.spans[2 * j + 1];
        for (int s = 1; s < kTessroSubRows; ++s) {
            lo[j] = std::max(lo[j], rows.spans[2 * (n * s + j)]);
            hi[j] = std::min(hi[j], rows.spans[2 * (n * s + j) + 1]);
        }
        if (static_cast<std::int64_t>(hi[j]) - lo[j] < kMinInterior) {
            lo[j] = hi[j] = 0;  // none
        } else {
            any = true;
        }
    }
    if (!any) return false;
    // At most two pieces per span and sub-row, added in one call.
    std::int32_t pieces[2 * 2 * kMaxSpans * kTessroSubRows];
    std::int32_t count = 0;
    auto piece = [&](std::int32_t from, std::int32_t to) {
        pieces[2 * count] = from;
        pieces[2 * count + 1] = to;
        ++count;
    };
    for (int s = 0; s < kTessroSubRows; ++s) {
        for (int j = 0; j < n; ++j) {
            const std::int32_t from = rows.spans[2 * (n * s + j)], to = rows.spans[2 * (n * s + j) + 1];
            if (lo[j] == hi[j]) {
                piece(from, to);
                continue;
            }
            if (from < lo[j]) piece(from, lo[j]);
            if (hi[j] < to) piece(hi[j], to);
        }
    }
    TessroAccumulateSpans(context, pieces, count);
    for (int j = 0; j < n; ++j) {
        if (lo[j] != hi[j]) TessroAccumulateAllSubRows(context, lo[j], hi[j]);
    }
    return true;
}

// The spans of a row whose edges were stepped through its sub-rows together: pairs[2i] and
// pairs[2i + 1] are the places of the i-th span's edges, xs their x on every sub-row. Each sub-row
// is cut to the clip as on its own; a span present on all five is added in one call. With
// 'runs', the fully covered whole words of such spans are given there instead (answers their
// count).
std::int32_t AddSpansOfSubRows(TessroContext* context, const std::int32_t* xs, const std::int32_t* pairs,
                               std::int32_t pairCount, std::int32_t* runs) {
    // Nothing to cut (the usual case): the coverage adds the row's spans in one call.
    const std::int32_t added = TessroAccumulateRowPairs(context, xs, pairs, pairCount, runs);
    if (added >= 0) return added;
    const std::int32_t* clip = context->draw.clipDevice;
    const TessroCoverageAddFunc accumulate = context->path.accumulate;
    const unsigned kAll = (1u << kTessroSubRows) - 1;
    unsigned ended = 0;
    std::int32_t runCount = 0;
    for (std::int32_t p = 0; p < pairCount && ended != kAll; p += 2) {
        const std::int32_t* first = xs + kTessroSubRows * pairs[p];
        const std::int32_t* second = xs + kTessroSubRows * pairs[p + 1];
        std::int32_t from[kTessroSubRows], to[kTessroSubRows];
        unsigned present = 0;
        for (int s = 0; s < kTessroSubRows; ++s) {
            if (ended & (1u << s)) continue;
            auto put = [&](std::int32_t a, std::int32_t b) {
                from[s] = a;
                to[s] = b;
                present |= 1u << s;
            };
            if (!ClipSpan(clip, first[s], second[s], put)) ended |= 1u << s;
        }
        if (present == kAll) {
            std::int32_t* run = runs != nullptr ? runs + 2 * runCount : nullptr;
            TessroAccumulateSubRowSpans(context, from, to, run);
            if (run != nullptr && run[0] < run[1]) ++runCount;
            continue;
        }
        for (int s = 0; s < kTessroSubRows; ++s) {
            if (present & (1u << s)) accumulate(context, from[s], to[s]);
        }
    }
    return runCount;
}

// For a row stepped through its sub-rows together: whether two neighbouring spans lie at least
// a gap of the extents apart (a stroke's two sides), and then the parts of the row its spans
// reach, in 'parts'. An edge's x moves linearly through the row, so its first and last sub-rows
// bound it; the spans keep their order on every sub-row.
bool SpansApart(const std::int32_t* xs, const std::int32_t* pairs, std::int32_t pairCount,
                TessroCoverageExtents& parts) {
    const std::int64_t gap = static_cast<std::int64_t>(TessroCoverageExtents::kGap) << kTessroUnitShift;
    auto low = [&](std::int32_t edge) {
        const std::int32_t* x = xs + kTessroSubRows * edge;
        return std::min(x[0], x[kTessroSubRows - 1]);
    };
    auto high = [&](std::int32_t edge) {
        const std::int32_t* x = xs + kTessroSubRows * edge;
        return std::max(x[0], x[kTessroSubRows - 1]);
    };
    std::int32_t start = low(pairs[0]);
    for (std::int32_t p = 0; p + 2 < pairCount; p += 2) {
        const std::int32_t end = high(pairs[p + 1]), next = low(pairs[p + 2]);
        if (static_cast<std::int64_t>(next) - end >= gap) {
            parts.Add(start, end);
            start = next;
        }
    }
    if (parts.count == 0) return false;
    parts.Add(start, high(pairs[pairCount - 1]));
    return true;
}

// Antialiased rows without a region, into the coverage buffer. A row whose sub-row spans are
// all those of the row before has the same coverage, still in the buffer (writers only read
// it): it is written again without clearing and accumulating. Otherwise the buffer is cleared
// and the spans are added; no lane can saturate (the spans of a sub-row never overlap), so the
// order of the additions does not change the sum. Where the edges allow, the five sub-rows of a
// row are stepped together.
void FillRepeatingCoverageRows(TessroContext* context, DWORD rule) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    const std::int32_t* clip = draw.clipDevice;
    SubRowSpans rows[2];
    int current = 0;
    // The edges of a row stepped through its five sub-rows at once, and the pairs of them that
    // bound its spans (the same on every sub-row, since the order does not change).
    const std::int32_t kTogether = 64;
    std::int32_t xs[kTessroSubRows * kTogether];
    std::int32_t pairs[kTogether];
    // Fully covered whole words handed to the writer as runs rather than set in the buffer.
    std::int32_t runs[kTogether];
    const bool takesRuns = TessroCoverageTakesRuns(context);
    const bool writesPairs = TessroCoverageWritesRowPairs(context);
    const std::int32_t bottom = draw.bounds[3];
    for (std::int32_t row = draw.bounds[1]; row < bottom && !path.stop; ++row) {
        SubRowSpans& now = rows[current];
        const SubRowSpans& before = rows[current ^ 1];
        now.count = 0;
        now.complete = true;
        auto add = [&](std::int32_t from, std::int32_t to) {
            if (now.complete && now.count == SubRowSpans::kCapacity) {
                TessroClearCoverage(context);
                TessroAccumulateSpans(context, now.spans, now.count);
                now.complete = false;
            }
            if (!now.complete) {
                path.accumulate(context, from, to);
                return;
            }
            now.spans[2 * now.count] = from;
            now.spans[2 * now.count + 1] = to;
            ++now.count;
        };
        std::int32_t together = 0;
        TessroShortEdge** list =
            TessroStepShortEdgesFive(context, row * kTessroSubRows, xs, kTogether, &together);
        // Whether a span may move within the row: then the row repeats neither the one before
        // nor itself, and neither is tested.
        bool moving = false;
        if (together >= 0) {
            std::int32_t pairCount = 0;
            FormSpanEdges(list, rule, [&](std::ptrdiff_t first, std::ptrdiff_t second) {
                pairs[pairCount++] = static_cast<std::int32_t>(first);
                pairs[pairCount++] = static_cast<std::int32_t>(second);
                return true;
            });
            for (std::int32_t k = 0; k < together && !moving; ++k) moving = list[k]->slope != 0;
            if (moving) {
                // Span by span over the five sub-rows; the row is not kept, so the next one is
                // not compared with it.
                if (writesPairs && TessroWriteRowPairs(context, xs, pairs, pairCount)) {
                    now.complete = false;
                    current ^= 1;
                    continue;
                }
                TessroClearCoverage(context);
                if (takesRuns) {
                    TessroCoverageExtents extents;
                    const bool apart = pairCount > 2 && SpansApart(xs, pairs, pairCount, extents);
                    const std::int32_t runCount = AddSpansOfSubRows(context, xs, pairs, pairCount, runs);
                    TessroWriteCoverageRuns(context, runs, runCount, apart ? &extents : nullptr);
                } else {
                    AddSpansOfSubRows(context, xs, pairs, pairCount, nullptr);
                    TessroWriteCoverageRow(context);
                }
                now.complete = false;
                current ^= 1;
                continue;
            }
            for (int s = 0; s < kTessroSubRows; ++s) {
                for (std::int32_t p = 0; p < pairCount; p += 2) {
                    if (!ClipSpan(clip, xs[kTessroSubRows * pairs[p] + s], xs[kTessroSubRows * pairs[p + 1] + s], add)) {
                        break;
                    }
                }
                now.ends[s] = now.count;
            }
        } else {
            for (int s = 0; s < kTessroSubRows; ++s) {
                if (s > 0) list = TessroStepShortEdges(context, row * kTessroSubRows + s);
                for (TessroShortEdge** e = list; *e != nullptr && !moving; ++e) moving = (*e)->slope != 0;
                ClipDeviceSpans(context, list, rule, add);
                now.ends[s] = now.count;
            }
        }
        if (writesPairs && moving && now.EvenSubRows() && TessroWriteSubRowSpans(context, now.spans, now.ends[0])) {
            // Written without the buffer: the next row is not compared with it.
            now.complete = false;
            current ^= 1;
            continue;
        }
        if (now.complete && (moving || !now.SameAs(before))) {
            TessroClearCoverage(context);
            if (!AddCommonInteriors(context, now)) TessroAccumulateSpans(context, now.spans, now.count);
        }
        TessroWriteCoverageRow(context);
        current ^= 1;
        // A row whose sub-rows are all alike, between vertical edges that neither end nor
        // begin below it: the rows that follow have its coverage again and are written without
        // stepping the edges through their sub-rows.
        if (moving || !now.SubRowsAlike()) continue;
        const std::int32_t steady =
            TessroSteadyRows(context, row * kTessroSubRows + kTessroSubRows - 1) / kTessroSubRows;
        const std::int32_t repeats = std::min(steady, bottom - 1 - row);
        if (repeats > 0 && !path.stop) {
            TessroWriteRepeatedRows(context, repeats);
            row += repeats;
        }
    }
}

// The sub-row an edge from device y first covers (as the edge table counts them in coverage
// mode: y scaled by 5/4, a sub-row covered when its centre lies within the edge's span); an
// edge from y0 down to y1 covers [SubRowOf(y0), SubRowOf(y1)).
std::int64_t SubRowOf(std::int64_t y) {
    y += y >> 2;
    return (y >> kTessroSubRowShift) + ((y & ((std::int64_t(1) << kTessroSubRowShift) - 1)) >= kTessroSubRowHalf ? 1 : 0);
}

// An axis-parallel rectangle of device units, and the way its outline winds (+1 or -1).
struct OutlineBox {
    std::int32_t x0, y0, x1, y1;
    int winding;
};

// The outline as a box when its points (repeats left out) are the four corners of one, each
// side along an axis and of some length, all within the edge band.
bool AsBox(const TessroDevicePoint* p, int n, OutlineBox& box) {
    TessroDevicePoint corners[4];
    int m = 0;
    auto same = [](TessroDevicePoint a, TessroDevicePoint b) { return a.x == b.x && a.y == b.y; };
    if (n == 5 && same(p[4], p[0]) && !same(p[0], p[1]) && !same(p[1], p[2]) && !same(p[2], p[3]) &&
        !same(p[3], p[0])) {
        // The usual form (a stroked rectangle's): four corners and the first again.
        std::copy(p, p + 4, corners);
        m = 4;
        n = 0;
    }
    for (int i = 0; i < n; ++i) {
        if (m > 0 && p[i].x == corners[m - 1].x && p[i].y == corners[m - 1].y) continue;
        // The outline may end where it began (its closing segment then has no length).
        if (i == n - 1 && m == 4 && p[i].x == corners[0].x && p[i].y == corners[0].y) break;
        if (m == 4) return false;
        corners[m++] = p[i];
    }
    if (m != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const TessroDevicePoint a = corners[i], b = corners[(i + 1) & 3];
        if (a.x != b.x && a.y != b.y) return false;
        if (a.x < -kTessroEdgeBand || a.x > kTessroEdgeBand) return false;
    }
    // Sides alternate between the axes: the first two corners share x or y, the next pair the
    // other.
    const bool firstVertical = corners[0].x == corners[1].x;
    if (firstVertical != (corners[2].x == corners[3].x) || firstVertical == (corners[1].x == corners[2].x)) return false;
    box.x0 = std::min(corners[0].x, corners[2].x);
    box.x1 = std::max(corners[0].x, corners[2].x);
    box.y0 = std::min(corners[0].y, corners[2].y);
    box.y1 = std::max(corners[0].y, corners[2].y);
    if (box.x0 == box.x1 || box.y0 == box.y1) return false;
    // The turn at the second corner gives the direction round the box.
    const std::int64_t ax = static_cast<std::int64_t>(corners[1].x) - corners[0].x, ay = static_cast<std::int64_t>(corners[1].y) - corners[0].y;
    const std::int64_t bx = static_cast<std::int64_t>(corners[2].x) - corners[1].x, by = static_cast<std::int64_t>(corners[2].y) - corners[1].y;
    const std::int64_t turn = ax * by - ay * bx;
    box.winding = turn > 0 ? 1 : -1;
    return true;
}

// Boxes of a stroke's kept outlines, filled as the coverage loop fills their edges: between the
// sub-rows where their sides begin and end every row is the same, so it is made once and
// repeated. The preamble (bounds, changed area, routines) is the coverage fill's.
bool FillOutlineBoxes(TessroContext* context, const TessroStrokeOutlines& outlines) {
    if (!outlines.kept || outlines.open || outlines.count == 0) return false;
    OutlineBox outer, inner;
    if (!AsBox(outlines.points[0], outlines.counts[0], outer)) return false;
    const bool hasInner = outlines.count == 2;
    if (hasInner) {
        if (!AsBox(outlines.points[1], outlines.counts[1], inner)) return false;
        if (inner.x0 < outer.x0 || inner.x1 > outer.x1 || inner.y0 < outer.y0 || inner.y1 > outer.y1) {
            std::swap(inner, outer);
        }
        if (inner.x0 < outer.x0 || inner.x1 > outer.x1 || inner.y0 < outer.y0 || inner.y1 > outer.y1 ||
            inner.winding == outer.winding) {
            return false;
        }
    }
    // What the edge table would hold: the bounds of the segments it takes (those not wholly
    // above or below the clip) and whether any side covers a sub-row.
    TessroPathArea& path = context->path;
    TessroDrawState& draw = context->draw;
    const std::int32_t* clip = draw.clipDevice;
    std::int32_t bounds[4] = {kTessroEmptyLow, kTessroEmptyLow, kTessroEmptyHigh, kTessroEmptyHigh};
    bool stored = false;
    const bool withinRows = outer.y0 >= clip[1] && outer.y1 < clip[3];
    if (withinRows) {
        // Every segment within the clip's rows: the bounds are the outer box, and a side of
        // the inner box covers a sub-row only where the outer box's sides, around it, do too.
        bounds[0] = outer.x0, bounds[1] = outer.y0, bounds[2] = outer.x1, bounds[3] = outer.y1;
        const std::int64_t last = SubRowOf(outer.y1) - 1;
        stored = last >= 0 && SubRowOf(outer.y0) <= last;
    }
    for (int k = 0; k < outlines.count && !withinRows; ++k) {
        const TessroDevicePoint* p = outlines.points[k];
        const int n = outlines.counts[k];
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 == n ? 0 : i + 1;
            const std::int32_t ax = p[i].x, ay = p[i].y, bx = p[j].x, by = p[j].y;
            if (ax == bx && ay == by) continue;
            if ((ay < clip[1] && by < clip[1]) || (ay >= clip[3] && by >= clip[3])) continue;
            const std::int32_t top = std::min(ay, by), bottom = std::max(ay, by);
            bounds[0] = std::min(bounds[0], std::min(ax, bx));
            bounds[2] = std::max(bounds[2], std::max(ax, bx));
            bounds[1] = std::min(bounds[1], top);
            bounds[3] = std::max(bounds[3], bottom);
            if (ax == bx && !stored) {
                const std::int64_t first = SubRowOf(top), last = SubRowOf(bottom) - 1;
                stored = last >= 0 && first <= last;
            }
        }
    }
    if (!stored) return true;
    std::copy(bounds, bounds + 4, path.bounds);
    if (!ClipBounds(context, TessroFloorToPixel(bounds[0]), TessroFloorToPixel(bounds[1]),
                    TessroCeilToPixel(bounds[2]), TessroCeilToPixel(bounds[3]))) {
        return true;
    }
    TessroGrowChanged(context, draw.bounds[0], draw.bounds[1], draw.bounds[2], draw.bounds[3]);
    context->coverageMode = 1;
    TessroPreparePathRoutines(context);
    // The coverage may hold what an earlier operation left anywhere in the clip's width. Only
    // the words under the outer box are added to, read and cleared here (the spans lie within
    // it), so only they are cleared before the first band, not the clip's whole width.
    path.dirtyStart = std::max(outer.x0, clip[0]);
    path.dirtyEnd = std::min(outer.x1, clip[2]);
    draw.begin(context);
    // The sub-rows where a box's sides begin and end.
    const std::int64_t outerFrom = SubRowOf(outer.y0), outerTo = SubRowOf(outer.y1);
    const std::int64_t innerFrom = hasInner ? SubRowOf(inner.y0) : 0, innerTo = hasInner ? SubRowOf(inner.y1) : 0;
    // Without an inner box its two are the outer's again, which changes nothing below.
    const std::int64_t changes[4] = {outerFrom, outerTo, hasInner ? innerFrom : outerFrom, hasInner ? innerTo : outerTo};
    const std::int32_t bottom = draw.bounds[3];
    // A lone box whose sides, cut to the clip, lie on pixel boundaries and whose top and bottom
    // begin and end whole rows covers whole pixels: the writer may store them without the
    // buffer.
    if (!hasInner) {
        const std::int32_t left = std::max(outer.x0, clip[0]), right = std::min(outer.x1, clip[2]);
        if (left < right && ((left | right) & (kTessroUnitOne - 1)) == 0 && outerFrom % kTessroSubRows == 0 &&
            outerTo % kTessroSubRows == 0 &&
            TessroWriteCoveredBox(context, left >> kTessroUnitShift, right >> kTessroUnitShift,
                                  static_cast<std::int32_t>(outerFrom / kTessroSubRows),
                                  static_cast<std::int32_t>(outerTo / kTessroSubRows))) {
            if (!path.stop) draw.finish(context);
            return true;
        }
    }
    // The spans of a sub-row: the outer box less the inner one, in x order, cut to the clip.
    // (Cut as ClipSpan cuts a sub-row's spans, written out here: the generic one was not inlined
    // and its calls cost as much as the cutting.)
    auto subRowSpans = [&](bool inOuter, bool inInner, std::int32_t* spans, std::int32_t& count) {
        std::int32_t from[2], to[2];
        int n = 0;
        if (inOuter && inInner) {
            from[0] = outer.x0, to[0] = inner.x0, from[1] = inner.x1, to[1] = outer.x1, n = 2;
        } else if (inOuter) {
            from[0] = outer.x0, to[0] = outer.x1, n = 1;
        } else if (inInner) {
            from[0] = inner.x0, to[0] = inner.x1, n = 1;
        }
        for (int i = 0; i < n; ++i) {
            // A span at or beyond the clip's right edge ends the sub-row, one reaching it is cut
            // there and ends it; starts are raised to the left edge.
            if (from[i] >= clip[2]) return;
            const std::int32_t a = std::max(from[i], clip[0]), b = std::min(to[i], clip[2]);
            if (a < b) {
                spans[2 * count] = a;
                spans[2 * count + 1] = b;
                ++count;
            }
            if (to[i] >= clip[2]) return;
        }
    };
    for (std::int32_t row = draw.bounds[1]; row < bottom && !path.stop;) {
        const std::int64_t top = static_cast<std::int64_t>(row) * kTessroSubRows, end = top + kTessroSubRows;
        // Whether every sub-row of the row is alike (no side begins or ends inside it), and the
        // first sub-row below its top where one does.
        bool alike = true;
        std::int64_t next = INT64_MAX;
        for (const std::int64_t change : changes) {
            if (change <= top) continue;
            if (change < end) alike = false;
            next = std::min(next, change);
        }
        TessroClearCoverage(context);
        std::int32_t spans[2 * 2 * kTessroSubRows];
        std::int32_t count = 0;
        if (alike) {
            // Each span once, at five times a sub-row's worth.
            subRowSpans(top >= outerFrom && top < outerTo, hasInner && top >= innerFrom && top < innerTo, spans, count);
            for (std::int32_t i = 0; i < count; ++i) TessroAccumulateAllSubRows(context, spans[2 * i], spans[2 * i + 1]);
        } else {
            for (std::int64_t k = top; k < end; ++k) {
                subRowSpans(k >= outerFrom && k < outerTo, hasInner && k >= innerFrom && k < innerTo, spans, count);
            }
            TessroAccumulateSpans(context, spans, count);
        }
        // The rows below that no side begins or ends in have this row's coverage: those above
        // the row holding that sub-row.
        std::int64_t last = bottom - 1;
        if (next != INT64_MAX) last = std::min<std::int64_t>(last, next / kTessroSubRows - 1);
        const std::int32_t rows = 1 + static_cast<std::int32_t>(std::max<std::int64_t>(0, last - row));
        if (rows == 1) {
            TessroWriteCoverageRow(context);
        } else {
            TessroWriteRepeatedRows(context, rows);
        }
        row += rows;
    }
    if (!path.stop) draw.finish(context);
    return true;
}

// Antialiased, or aliased through a sampled region: five sub-rows per pixel row.
void FillCoverage(TessroContext* context, bool hairline) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    const TessroClipRegion* region = draw.clipRegion;
    const bool sampled = context->coverageMode != 0;
    if (sampled && region != nullptr && region->kind == 0) {
        TessroFail(TESSRO_ERROR_INCOMPATIBLE_REGION);
    }
    const std::int32_t* b = path.bounds;
    if (!ClipBounds(context, TessroFloorToPixel(b[0]), TessroFloorToPixel(b[1]),
                    TessroCeilToPixel(b[2]), TessroCeilToPixel(b[3]))) {
        return;
    }
    if (hairline || !TessroIsMeasuringStyle(context)) {
        TessroGrowChanged(context, draw.bounds[0], draw.bounds[1], draw.bounds[2], draw.bounds[3]);
    }
    TessroSortEdges(context);
    context->coverageMode = 1;
    TessroPreparePathRoutines(context);
    if (region != nullptr) TessroBeginRegionSubRows(context, draw.bounds[1]);
    const DWORD rule = context->fillRule;
    TessroStartCoverage(context);
    draw.begin(context);
    if (sampled && region == nullptr && path.subRowEnd == nullptr &&
        (path.accumulate == TessroAccumulateFive || path.accumulate == TessroAccumulateSeventeen)) {
        FillRepeatingCoverageRows(context, rule);
        if (!path.stop) draw.finish(context);
        return;
    }
    std::int32_t* rowSpans = path.rowAliasedSpans;
    std::int32_t rowSpanCount = 0;
    const std::int32_t bottom = draw.bounds[3];
    for (std::int32_t row = draw.bounds[1]; row < bottom && !path.stop; ++row) {
        TessroClearCoverage(context);
        if (!sampled) {
            // Aliased spans of the whole row, sampled by the region's five sub-rows below.
            rowSpanCount = 0;
            RowSpans(context, row, hairline, [&](std::int32_t from, std::int32_t to) {
                           if (rowSpanCount == kTessroMaxRowSpans) return;
                           rowSpans[2 * rowSpanCount] = from << kTessroUnitShift;
                           rowSpans[2 * rowSpanCount + 1] = to << kTessroUnitShift;
                           ++rowSpanCount;
                       });
        }
        for (int s = 0; s < kTessroSubRows && !path.stop; ++s) {
            std::int32_t regionCount = 0;
            const std::int32_t* regionSpans =
                region != nullptr ? TessroReadRegionSubRow(context, &regionCount) : nullptr;
            auto add = [&](std::int32_t from, std::int32_t to) {
                if (path.stop) return;
                if (region != nullptr) {
                    TessroAccumulateInside(context, from, to, regionSpans, regionCount);
                } else {
                    path.accumulate(context, from, to);
                }
            };
            if (sampled) {
                ClipDeviceSpans(context, TessroStepShortEdges(context, row * kTessroSubRows + s),
                                rule, add);
            } else {
                for (std::int32_t i = 0; i < rowSpanCount; ++i) add(rowSpans[2 * i], rowSpans[2 * i + 1]);
            }
            if (path.subRowEnd != nullptr && !path.stop) path.subRowEnd(context);
        }
        if (!path.stop) TessroWriteCoverageRow(context);
    }
    if (!path.stop) draw.finish(context);
}

// Coverage counts of the edge-by-edge interface, added straight into an 8-bit target.
void FillCoverageCount(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    const std::int32_t* b = context->path.bounds;
    if (!ClipBounds(context, TessroFloorToPixel(b[0]), TessroFloorToPixel(b[1]),
                    TessroCeilToPixel(b[2]), TessroCeilToPixel(b[3]))) {
        return;
    }
    TessroGrowChanged(context, draw.bounds[0], draw.bounds[1], draw.bounds[2], draw.bounds[3]);
    // One byte per pixel: only the 8-bit targets can hold the counts.
    if (context->targetFormat != kTessroFormat8Palette &&
        context->targetFormat != kTessroFormat8Grey) {
        TessroFail(TESSRO_ERROR_INVALID_BITMAP_DEPTH);
    }
    if (context->rowZero == nullptr) TessroFail(TESSRO_ERROR_NO_BITMAP);
    TessroSortEdges(context);
    const DWORD rule = context->fillRule;
    for (std::int32_t row = draw.bounds[1]; row < draw.bounds[3]; ++row) {
        BYTE* address = context->rowZero + static_cast<std::ptrdiff_t>(row) * context->rowStep;
        for (int s = 0; s < kTessroSubRows; ++s) {
            ClipDeviceSpans(context, TessroStepShortEdges(context, row * kTessroSubRows + s), rule,
                            [&](std::int32_t from, std::int32_t to) {
                                TessroAddCoverageCount(address, from, to);
                            });
        }
    }
}

void StartFill(TessroContext* context, DWORD rule) {
    if (rule > kLastRule) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
    context->fillRule = static_cast<BYTE>(rule);
    context->closeSubpaths = kAutoCloseDuringFill;
    context->path.shortRecords = 1;
    context->coverageMode = context->antialias;
    context->path.stop = 0;
}

// Rounds a device coordinate given as a double, ties to even; NaN fails, beyond the 32-bit
// range saturates.
std::int32_t DeviceFromDouble(double v) {
    if (std::isnan(v)) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(std::nearbyint(v));
}

}  // namespace

bool TessroIsMeasuringStyle(const TessroContext* context) {
    return context->fillStyle == kTessroFillStatistics || context->fillStyle == kTessroFillHitTest;
}

void TessroGrowChanged(TessroContext* context, std::int32_t left, std::int32_t top,
                       std::int32_t right, std::int32_t bottom) {
    std::int32_t* changed = context->draw.changed;
    if (left < changed[0]) changed[0] = left;
    if (top < changed[1]) changed[1] = top;
    if (right > changed[2]) changed[2] = right;
    if (bottom > changed[3]) changed[3] = bottom;
}

void TessroPreparePathRoutines(TessroContext* context) {
    context->path.subRowEnd = nullptr;
    context->path.stop = 0;
    TessroPrepareSpanRoutines(context);
}

void TessroRunSampledRows(TessroContext* context, std::int32_t x0, std::int32_t x1) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    TessroBeginRegionSubRows(context, draw.bounds[1]);
    TessroStartCoverage(context);
    draw.begin(context);
    const std::int32_t a = x0 << kTessroUnitShift, b = x1 << kTessroUnitShift;
    for (std::int32_t row = draw.bounds[1]; row < draw.bounds[3] && !path.stop; ++row) {
        TessroClearCoverage(context);
        for (int s = 0; s < kTessroSubRows && !path.stop; ++s) {
            std::int32_t count = 0;
            const std::int32_t* spans = TessroReadRegionSubRow(context, &count);
            TessroAccumulateInside(context, a, b, spans, count);
            if (path.subRowEnd != nullptr && !path.stop) path.subRowEnd(context);
        }
        if (!path.stop) TessroWriteCoverageRow(context);
    }
    if (!path.stop) draw.finish(context);
    path.stop = 0;
}

void TessroWalkPathEdges(TessroContext* context, const TessroPoint* points,
                         const unsigned char* verbs, std::int32_t count) {
    if (count <= 0 || points == nullptr || verbs == nullptr) TessroFail(TESSRO_ERROR_BAD_PATH);
    TessroEmptyEdges(context);
    if (!IsMoveVerb(verbs[0])) TessroFail(TESSRO_ERROR_BAD_PATH);
    TessroPathArea& path = context->path;
    const bool autoClose = context->closeSubpaths != 0;
    TessroDevicePoint start = TessroMapPoint(context, points[0].x, points[0].y);
    path.currentX = path.subpathX = start.x;
    path.currentY = path.subpathY = start.y;
    std::int32_t i = 1;
    while (i < count) {
        const unsigned char verb = verbs[i];
        unsigned char closing;
        if ((verb & TESSRO_VERB_LINE) == 0) {
            if (count - i < 3) TessroFail(TESSRO_ERROR_BAD_PATH);
            TessroWalkCurve(context, LineToUser, context->flatness, points[i - 1], points[i],
                            points[i + 1], points[i + 2]);
            closing = verbs[i + 2] & TESSRO_VERB_CLOSE;
            i += 3;
        } else if (IsMoveVerb(verb)) {
            if (autoClose) CloseSubpath(context);
            start = TessroMapPoint(context, points[i].x, points[i].y);
            path.currentX = path.subpathX = start.x;
            path.currentY = path.subpathY = start.y;
            ++i;
            continue;
        } else {
            LineToUser(context, points[i].x, points[i].y);
            closing = verb & TESSRO_VERB_CLOSE;
            ++i;
        }
        if (closing) CloseSubpath(context);
    }
    if (autoClose) CloseSubpath(context);
}

namespace {
bool outlineBoxes = true;
}  // namespace

void TessroSetOutlineBoxesForTesting(bool enabled) { outlineBoxes = enabled; }
bool TessroOutlineBoxesEnabled() { return outlineBoxes; }

void TessroStoreOutlines(TessroContext* context, const TessroStrokeOutlines& outlines) {
    for (int k = 0; k < outlines.count; ++k) {
        const TessroDevicePoint* p = outlines.points[k];
        const int n = outlines.counts[k];
        for (int i = 1; i < n; ++i) TessroAddSegment(context, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
        const bool closed = k + 1 < outlines.count || !outlines.open;
        if (closed && n > 0) TessroAddSegment(context, p[n - 1].x, p[n - 1].y, p[0].x, p[0].y);
    }
}

bool TessroFillOutlineBoxes(TessroContext* context, const TessroStrokeOutlines& outlines) {
    return FillOutlineBoxes(context, outlines);
}

void TessroFillStoredEdges(TessroContext* context) {
    const TessroClipRegion* region = context->draw.clipRegion;
    if (!context->coverageMode && (region == nullptr || region->kind == 0)) {
        FillAliased(context, false);
    } else {
        FillCoverage(context, false);
    }
}

void TessroFillStoredHairlines(TessroContext* context) {
    const TessroClipRegion* region = context->draw.clipRegion;
    context->coverageMode = 0;
    if (region == nullptr || region->kind == 0) {
        FillAliased(context, true);
    } else {
        FillCoverage(context, true);
    }
}

namespace {
// An antialiased fill of one closed subpath of four straight sides (a fifth point back at the
// first allowed), without a clip region or a measuring style, whose corners make an
// axis-parallel box: filled as the stroke fills its boxes, which gives what its edges give
// (the same rows repeated from a plan) without storing, sorting and stepping them. Either rule
// fills a lone box alike. False, touching nothing, when the path is not such a box.
bool FillBoxPath(TessroContext* context, const TessroPoint* points, const unsigned char* verbs,
                 std::int32_t count, DWORD rule) {
    if (!TessroOutlineBoxesEnabled() || rule > 1 || !context->coverageMode || context->draw.clipRegion != nullptr ||
        context->targetFormat == kTessroFormat1 || points == nullptr || verbs == nullptr || (count != 4 && count != 5)) {
        return false;
    }
    const DWORD style = context->fillStyle;
    if (style == kTessroFillStatistics || style == kTessroFillHitTest || style == kTessroFillRegionRecording) {
        return false;
    }
    if (verbs[0] != TESSRO_VERB_MOVE_TO) return false;
    for (std::int32_t i = 1; i < count; ++i) {
        if (verbs[i] != TESSRO_VERB_LINE && !(i == count - 1 && verbs[i] == (TESSRO_VERB_LINE | TESSRO_VERB_CLOSE))) {
            return false;
        }
    }
    TessroStrokeOutlines outlines;
    for (std::int32_t i = 0; i < count; ++i) outlines.points[0][i] = TessroMapPoint(context, points[i].x, points[i].y);
    outlines.counts[0] = count;
    outlines.count = 1;
    TessroEmptyEdges(context);
    if (!TessroFillOutlineBoxes(context, outlines)) return false;
    // Where the walk leaves the path: back at the subpath's start.
    TessroPathArea& path = context->path;
    path.currentX = path.subpathX = outlines.points[0][0].x;
    path.currentY = path.subpathY = outlines.points[0][0].y;
    return true;
}
}  // namespace

int TessroFillPath(TessroContext* context, const TessroPoint* points, const unsigned char* verbs,
                   std::int32_t count, DWORD rule) {
    return TessroEntry(context, [&] {
        StartFill(context, rule);
        if (FillBoxPath(context, points, verbs, count, rule)) {
            TessroEmptyEdges(context);
            context->path.stop = 0;
            return 0;
        }
        TessroWalkPathEdges(context, points, verbs, count);
        if (rule & kUnimplementedRuleBit) TessroFail(TESSRO_ERROR_UNIMPLEMENTED);
        if (TessroBuildEdgeIndex(context) >= 2) TessroFillStoredEdges(context);
        TessroEmptyEdges(context);
        context->path.stop = 0;
        return 0;
    });
}

int TessroBeginEdges(TessroContext* context, DWORD rule, int boundsOnly) {
    return TessroEntry(context, [&] {
        StartFill(context, rule);
        context->path.boundsOnly = boundsOnly != 0;
        if (!boundsOnly) TessroEmptyEdges(context);
        return 0;
    });
}

int TessroAddEdge(TessroContext* context, const double line[4], int reverse) {
    return TessroEntry(context, [&] {
        if (line == nullptr) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        // The floating form of the current integer matrix, taken afresh on every call so that
        // a matrix reset by attaching a target is seen too.
        const TessroMatrix& m = context->matrix;
        const double scale = 1.0 / 65536.0;
        const double a = m.a * scale, b = m.b * scale, c = m.c * scale, d = m.d * scale;
        const double e = static_cast<double>(m.e) * scale, f = static_cast<double>(m.f) * scale;
        std::int32_t x[2], y[2];
        for (int k = 0; k < 2; ++k) {
            const double ux = line[2 * k], uy = line[2 * k + 1];
            x[k] = DeviceFromDouble(a * ux + c * uy + e);
            y[k] = DeviceFromDouble(b * ux + d * uy + f);
        }
        TessroPathArea& path = context->path;
        if (path.boundsOnly) {
            TessroGrowChanged(context, TessroFloorToPixel(std::min(x[0], x[1])),
                              TessroFloorToPixel(std::min(y[0], y[1])),
                              TessroCeilToPixel(std::max(x[0], x[1])),
                              TessroCeilToPixel(std::max(y[0], y[1])));
            return 0;
        }
        if (!TessroEdgeTableUsable(context)) TessroEmptyEdges(context);
        if (reverse) {
            TessroAddSegment(context, x[1], y[1], x[0], y[0]);
        } else {
            TessroAddSegment(context, x[0], y[0], x[1], y[1]);
        }
        return 0;
    });
}

int TessroFillEdges(TessroContext* context) {
    return TessroEntry(context, [&] {
        TessroPathArea& path = context->path;
        if (path.boundsOnly) return 0;
        if (!TessroEdgeTableUsable(context)) TessroEmptyEdges(context);
        if (TessroBuildEdgeIndex(context) == 0) return 0;
        path.stop = 0;
        if (context->coverageMode) {
            FillCoverageCount(context);
        } else {
            TessroFillStoredEdges(context);
        }
        TessroEmptyEdges(context);
        path.stop = 0;
        return 0;
    });
}
