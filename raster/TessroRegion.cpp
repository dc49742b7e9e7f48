// Clip regions (whole-pixel and sampled), region recording and hit testing.
#include "raster/TessroRegion.h"

#include <algorithm>
#include <cstring>

#include "raster/TessroCoverage.h"
#include "raster/TessroDrawInternal.h"
#include "raster/TessroPathApi.h"

namespace {

// Clips drawing to a region record, writes such records and answers hit tests, by exchanging the
// routines that a scan calls. A kind 0 record has a table with one half-word per row that leads to
// span lists; a kind 1 record is a stream of literal, empty and delta records for sub-rows. Writer
// and reader keep the same held list, so the rules for changing it must match on both sides.
// Reading goes forward only: OpenRegion sets the end for the checks, then rows or sub-rows are
// taken in order.
const BYTE kPendingNone = 0, kPendingDelta = 1, kPendingEmpty = 2;
// A kind 0 word holds x0 in bits 0 to 14 and x1 in bits 16 to 31; bit 15 belongs to neither.
const DWORD kMaxKind0X = 0x7FFF;

const BYTE* RegionBytes(const TessroClipRegion* region) {
    return reinterpret_cast<const BYTE*>(region);
}

DWORD RegionSize(const TessroClipRegion* region) { return region->size; }

// Reads a Value at p, which must lie wholly inside the open region.
template <class Value>
Value ReadAt(TessroContext* context, const BYTE* p) {
    // Needs regionEnd from OpenRegion and relies on TessroFail not returning. The copy below works
    // at any alignment.
    if (p < RegionBytes(context->draw.clipRegion) || p + sizeof(Value) > context->path.regionEnd) {
        TessroFail(TESSRO_ERROR_INCOMPATIBLE_REGION);
    }
    Value v;
    std::memcpy(&v, p, sizeof(Value));
    return v;
}

DWORD ReadWord(TessroContext* context, const BYTE* p) { return ReadAt<DWORD>(context, p); }
WORD ReadHalf(TessroContext* context, const BYTE* p) { return ReadAt<WORD>(context, p); }

void OpenRegion(TessroContext* context) {
    const TessroClipRegion* region = context->draw.clipRegion;
    const DWORD size = RegionSize(region);
    // The size comes from the record itself. RecordHeader writes 0 there, so a record whose
    // recording never finished is refused here.
    if (size < kTessroRegionHeaderBytes) TessroFail(TESSRO_ERROR_INCOMPATIBLE_REGION);
    context->path.regionEnd = RegionBytes(region) + size;
}

// ---- Kind 0: whole-pixel spans ----
void Kind0Begin(TessroContext* context) {
    const TessroClipRegion* region = context->draw.clipRegion;
    OpenRegion(context);
    // The record's top may lie anywhere (INT_MIN included): the row is taken in 64 bits, and a
    // row beyond the record puts the cursor at its end, where the first read fails.
    const std::int64_t row = std::int64_t(context->draw.bounds[1]) - region->top;
    // Counts the half-words that fit behind the header, not the rows, which is enough to limit the
    // cursor. A draw starting at 12 in a record with top 10 begins two half-words into the table.
    const std::int64_t rows = (std::int64_t(RegionSize(region)) - kTessroRegionHeaderBytes) / 2;
    context->path.regionCursor = RegionBytes(region) + kTessroRegionHeaderBytes + 2 * std::clamp<std::int64_t>(row, 0, rows);
    context->path.rowSpans = nullptr;
    context->path.savedBegin(context);
}

void Kind0RowStart(TessroContext* context) {
    TessroPathArea& path = context->path;
    // Distances count half-words from the table word itself: a 5 read at offset 30 leads to a list
    // at offset 40, and 0 marks a row without spans. The cursor moves one word per call, so this
    // must run once for each row.
    const WORD distance = ReadHalf(context, path.regionCursor);
    path.rowSpans = distance == 0 ? nullptr : path.regionCursor + 2 * distance;
    path.regionCursor += 2;
    path.savedRowStart(context);
}

// Passes on the parts of the span that lie in the row's list. rowSpans is kept between calls, so
// the spans of a row must come from left to right. With the list 2..5, 8..12 a span 0..10 yields
// 2..5 and 8..10.
void Kind0Span(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    TessroPathArea& path = context->path;
    while (path.rowSpans != nullptr) {
        const DWORD word = ReadWord(context, path.rowSpans);
        const std::int32_t r0 = static_cast<std::int32_t>(word & kMaxKind0X);
        const std::int32_t r1 = static_cast<std::int32_t>(word >> 16);
        const std::int32_t from = std::max(x0, r0);
        // The region span may reach beyond x1 and serve the next call too, so the cursor stays on
        // it.
        if (x1 <= r1) {
            if (from < x1) path.savedSpan(context, row, y, from, x1);
            return;
        }
        if (from < r1) path.savedSpan(context, row, y, from, r1);
        if (word & kTessroRegionLast) {
            path.rowSpans = nullptr;
            return;
        }
        path.rowSpans += 4;
    }
}

// ---- Hit test ----
void MeasureBegin(TessroContext* context) { context->draw.row = context->draw.bounds[1]; }
void MeasureRowEnd(TessroContext* context) { ++context->draw.row; }
void NoWrite(TessroContext*, BYTE*, std::int32_t, std::int32_t, std::int32_t) {}

void HitAccumulate(TessroContext* context, std::int32_t a, std::int32_t b) {
    // One non-empty piece settles the answer, so stop is raised together with the result.
    if (a < b) {
        context->hitTestResult = 1;
        context->path.stop = 1;
    }
}

// ---- Recording ----
void Full() { TessroFail(TESSRO_ERROR_BUFFER_FULL); }

void Put(TessroContext* context, DWORD offset, const void* data, DWORD bytes) {
    TessroPathArea& path = context->path;
    // Two comparisons instead of offset + bytes, a sum that could wrap round and pass.
    if (offset > path.recordCapacity || bytes > path.recordCapacity - offset) Full();
    std::memcpy(path.recordBuffer + offset, data, bytes);
}

void PutWord(TessroContext* context, DWORD offset, DWORD value) { Put(context, offset, &value, 4); }

void Append(TessroContext* context, DWORD value) {
    PutWord(context, context->path.recordUsed, value);
    context->path.recordUsed += 4;
}

// The previous record stands for one more sub-row: its repeat count goes up by one.
void RepeatPreviousRecord(TessroContext* context) {
    const TessroPathArea& path = context->path;
    DWORD marker;
    std::memcpy(&marker, path.recordBuffer + path.recordPreviousRecord, 4);
    // Only delta and empty records have a marker with a count in its low bits, so the previous
    // record must be one of them. At the highest count, one more would carry into the flags.
    if ((marker & kTessroRegionCountMask) == kTessroRegionCountMask) Full();
    PutWord(context, static_cast<DWORD>(path.recordPreviousRecord), marker + 1);
}

void RecordHeader(TessroContext* context, DWORD kind) {
    TessroPathArea& path = context->path;
    if (path.recordBuffer == nullptr || path.recordCapacity < kTessroRegionHeaderBytes) Full();
    const std::int32_t* b = context->draw.bounds;
    PutWord(context, 0, kind);
    for (int k = 0; k < 4; ++k) PutWord(context, 4 + 4 * k, static_cast<DWORD>(b[k]));
    PutWord(context, 20, 0);
    path.recordUsed = kTessroRegionHeaderBytes;
}

void RecordFinish(TessroContext* context) {
    PutWord(context, 20, context->path.recordUsed);
}

void RecordBegin(TessroContext* context) {
    TessroPathArea& path = context->path;
    RecordHeader(context, 0);
    const DWORD rows = static_cast<DWORD>(context->draw.bounds[3] - context->draw.bounds[1]);
    path.recordRowTable = static_cast<std::int32_t>(path.recordUsed);
    // The table is rounded up to a whole dword: after an aligned header, 5 rows need 10 bytes and
    // occupy 12. The zeroes written below already mean empty rows.
    const DWORD tableEnd = (path.recordUsed + 2 * rows + 3) & ~3u;
    if (tableEnd > path.recordCapacity) Full();
    std::memset(path.recordBuffer + path.recordUsed, 0, tableEnd - path.recordUsed);
    path.recordUsed = tableEnd;
    path.recordRow = 0;
    path.recordPreviousList = -1;
    path.recordPreviousCount = 0;
    MeasureBegin(context);
}

void RecordRowStart(TessroContext* context) {
    context->path.recordRowList = static_cast<std::int32_t>(context->path.recordUsed);
    context->path.recordRowSpanCount = 0;
}

void RecordSpan(TessroContext* context, BYTE*, std::int32_t, std::int32_t x0, std::int32_t x1) {
    // The packing needs x0 in 0..0x7FFF and x1 in 0..0xFFFF; the span 3..10 becomes 0x000A0003.
    Append(context, static_cast<DWORD>(x0) | (static_cast<DWORD>(x1) << 16));
    ++context->path.recordRowSpanCount;
}

void RecordRowEnd(TessroContext* context) {
    TessroPathArea& path = context->path;
    const DWORD tableWord = static_cast<DWORD>(path.recordRowTable) + 2 * path.recordRow;
    WORD distance = 0;
    if (path.recordRowSpanCount > 0) {
        const DWORD lastOffset = path.recordUsed - 4;
        DWORD last;
        std::memcpy(&last, path.recordBuffer + lastOffset, 4);
        // The flag goes in before the comparison, because the previous list already carries its
        // own.
        PutWord(context, lastOffset, last | kTessroRegionLast);
        DWORD list = static_cast<DWORD>(path.recordRowList);
        const DWORD bytes = 4 * static_cast<DWORD>(path.recordRowSpanCount);
        // recordPreviousList survives empty rows, so a row can share the last list across a gap.
        if (path.recordPreviousList >= 0 && path.recordPreviousCount == path.recordRowSpanCount &&
            std::memcmp(path.recordBuffer + path.recordPreviousList, path.recordBuffer + list,
                        bytes) == 0) {
            path.recordUsed = list;  // share the previous row's list
            list = static_cast<DWORD>(path.recordPreviousList);
        }
        // A shared list comes nearer with each row: from the table word at 30 a list at 40 is 5
        // half-words away, from the next word at 32 it is 4.
        const DWORD words = (list - tableWord) / 2;
        if (words > 0xFFFF) Full();  // beyond what a table word can point to
        distance = static_cast<WORD>(words);
        path.recordPreviousList = static_cast<std::int32_t>(list);
        path.recordPreviousCount = path.recordRowSpanCount;
    }
    Put(context, tableWord, &distance, 2);
    ++path.recordRow;
    MeasureRowEnd(context);
}

// Kind 1: spans of a sub-row collected, then emitted as an empty, literal or delta record.
void CollectSpan(TessroContext* context, std::int32_t a, std::int32_t b) {
    TessroPathArea& path = context->path;
    std::int32_t& count = path.recordSpanCount[path.recordParity];
    if (count == kTessroMaxRegionSpans) Full();
    path.recordSpans[path.recordParity][2 * count] = a;
    path.recordSpans[path.recordParity][2 * count + 1] = b;
    ++count;
}

// The sub-rows 100..200, 98..203, 96..206 and 94..209 become a literal record and one delta record
// of -2 and +3 with a repeat count of 2. Two span buffers take turns, one collecting while the
// other is held.
void RecordSubRowEnd(TessroContext* context) {
    TessroPathArea& path = context->path;
    const int now = path.recordParity;
    const std::int32_t count = path.recordSpanCount[now];
    const std::int32_t* spans = path.recordSpans[now];
    // The list a reader holds: the last sub-row that had spans.
    const int held = 1 - now;
    const std::int32_t heldCount = path.recordSpanCount[held];
    if (count == 0) {
        if (path.recordPreviousKind == kPendingEmpty && path.recordPreviousRecord >= 0) {
            RepeatPreviousRecord(context);
        } else {
            path.recordPreviousRecord = static_cast<std::int32_t>(path.recordUsed);
            path.recordPreviousKind = kPendingEmpty;
            Append(context, kTessroRegionEnd | kTessroRegionEmpty);
        }
        return;  // the held list stays as it is
    }
    // Deltas need equal counts. At the start both are 0, so the first sub-row with spans comes
    // here and the reader has a list before its first delta.
    if (count != heldCount) {
        path.recordPreviousRecord = static_cast<std::int32_t>(path.recordUsed);
        path.recordPreviousKind = kPendingNone;
        for (std::int32_t i = 0; i < count; ++i) {
            Append(context, static_cast<DWORD>(spans[2 * i]));
            Append(context, static_cast<DWORD>(spans[2 * i + 1]) |
                                (i + 1 == count ? kTessroRegionEnd : 0));
        }
    } else {
        std::int32_t* deltas = path.recordPreviousDeltas;
        const std::int32_t* before = path.recordSpans[held];
        bool same = path.recordPreviousKind == kPendingDelta;
        for (std::int32_t i = 0; i < 2 * count; ++i) {
            // Unsigned subtraction may wrap; the reader's unsigned addition undoes it exactly.
            const std::int32_t d = static_cast<std::int32_t>(static_cast<DWORD>(spans[i]) -
                                                             static_cast<DWORD>(before[i]));
            if (same && deltas[i] != d) same = false;
            deltas[count * 2 + i] = d;  // staged after the held differences
        }
        if (same) {
            RepeatPreviousRecord(context);
        } else {
            path.recordPreviousRecord = static_cast<std::int32_t>(path.recordUsed);
            path.recordPreviousKind = kPendingDelta;
            Append(context, kTessroRegionEnd);
            for (std::int32_t i = 0; i < 2 * count; ++i) {
                deltas[i] = deltas[count * 2 + i];
                Append(context, static_cast<DWORD>(deltas[i]));
            }
        }
    }
    // This sub-row's spans become the held list; the next sub-row collects in the other buffer.
    path.recordParity = held;
    path.recordSpanCount[held] = 0;
}

void RecordSubRowBegin(TessroContext* context) {
    TessroPathArea& path = context->path;
    RecordHeader(context, 1);
    path.recordParity = 0;
    path.recordSpanCount[0] = path.recordSpanCount[1] = 0;
    path.recordPreviousRecord = -1;
    path.recordPreviousKind = kPendingNone;
    MeasureBegin(context);
}

void RecordSubRowFinish(TessroContext* context) { RecordFinish(context); }

}  // namespace

void TessroHitSpan(TessroContext* context, BYTE*, std::int32_t, std::int32_t x0, std::int32_t x1) {
    if (x0 < x1) {
        context->hitTestResult = 1;
        context->path.stop = 1;
    }
}

void TessroWrapRegionRows(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    // Must run after the final routines are chosen, and once per set-up: a second call would save
    // the wrappers themselves, and each would then call itself without end. rowEnd needs no
    // wrapper, since the row start moves the cursor.
    path.savedBegin = draw.begin;
    path.savedRowStart = draw.rowStart;
    path.savedSpan = draw.span;
    draw.begin = Kind0Begin;
    draw.rowStart = Kind0RowStart;
    draw.span = Kind0Span;
}

void TessroBeginRegionSubRows(TessroContext* context, std::int32_t top) {
    const TessroClipRegion* region = context->draw.clipRegion;
    TessroPathArea& path = context->path;
    OpenRegion(context);
    path.regionCursor = RegionBytes(region) + kTessroRegionHeaderBytes;
    // -1 means that no list has been read yet; a delta record met in this state is refused.
    path.subRowSpanCount = -1;
    path.pendingRepeat = 0;
    path.pendingKind = kPendingNone;
    path.lastDelta = nullptr;
    // The sub-rows above top are stepped over. A record whose top lies far above the target
    // (INT_MIN) covers billions of sub-rows with a few repeat markers: a repeat is taken as a
    // whole, a delta applied n times being one addition of n times the delta.
    std::int32_t count;
    for (std::int64_t skip = (std::int64_t(top) - region->top) * kTessroSubRows; skip > 0;) {
        if (path.pendingRepeat > 0) {
            // With 1000 repeats of a delta of -2 pending and 300 sub-rows to skip, the edge moves
            // by -600 and 700 repeats remain. Modulo 2^32 the product equals the repeated
            // additions.
            const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(skip, path.pendingRepeat));
            if (path.pendingKind == kPendingDelta) {
                const BYTE* p = path.lastDelta;
                for (std::int32_t i = 0; i < 2 * path.subRowSpanCount; ++i, p += 4) {
                    path.subRowSpans[i] = static_cast<std::int32_t>(static_cast<DWORD>(path.subRowSpans[i]) +
                                                                    ReadWord(context, p) * static_cast<DWORD>(n));
                }
            }
            path.pendingRepeat -= n;
            skip -= n;
            continue;
        }
        TessroReadRegionSubRow(context, &count);
        --skip;
    }
}

// Returns the path's own list, which later calls change in place, so use it before the next call.
// After an empty sub-row it still holds the old spans, and only count tells that there are none.
const std::int32_t* TessroReadRegionSubRow(TessroContext* context, std::int32_t* count) {
    TessroPathArea& path = context->path;
    std::int32_t* list = path.subRowSpans;
    // Returns the position behind the last difference, which becomes the cursor when a record is
    // first read; repeats go over the same bytes again from lastDelta.
    auto applyDelta = [&](const BYTE* p) {
        for (std::int32_t i = 0; i < 2 * path.subRowSpanCount; ++i, p += 4) {
            list[i] = static_cast<std::int32_t>(static_cast<DWORD>(list[i]) + ReadWord(context, p));
        }
        return p;
    };
    if (path.pendingRepeat > 0) {
        --path.pendingRepeat;
        if (path.pendingKind == kPendingDelta) {
            applyDelta(path.lastDelta);
            *count = path.subRowSpanCount;
        } else {
            *count = 0;
        }
        return list;
    }
    const DWORD word = ReadWord(context, path.regionCursor);
    if (word & kTessroRegionEnd) {
        path.regionCursor += 4;
        // The sub-row being returned is not part of this number: a count of 2 covers three
        // sub-rows.
        path.pendingRepeat = static_cast<std::int32_t>(word & kTessroRegionCountMask);
        if (word & kTessroRegionEmpty) {
            path.pendingKind = kPendingEmpty;
            *count = 0;
            return list;
        }
        // A delta needs a list to change.
        if (path.subRowSpanCount < 0) TessroFail(TESSRO_ERROR_INCOMPATIBLE_REGION);
        path.pendingKind = kPendingDelta;
        path.lastDelta = path.regionCursor;
        path.regionCursor = applyDelta(path.regionCursor);
        *count = path.subRowSpanCount;
        return list;
    }
    // Literal record.
    path.pendingKind = kPendingNone;
    std::int32_t n = 0;
    for (;;) {
        if (n == kTessroMaxRegionSpans) TessroFail(TESSRO_ERROR_INCOMPATIBLE_REGION);
        const DWORD x0 = ReadWord(context, path.regionCursor);
        const DWORD x1 = ReadWord(context, path.regionCursor + 4);
        path.regionCursor += 8;
        // For x1, bit 30 is copied to bit 31: -5 with the end bit is 0xFFFFFFFB, the mask leaves
        // 0x7FFFFFFB, and the copy restores 0xFFFFFFFB.
        list[2 * n] = static_cast<std::int32_t>(x0);
        // The end bit is not part of x1: the remaining 31 bits are its value, sign included.
        list[2 * n + 1] = static_cast<std::int32_t>((x1 & ~kTessroRegionEnd) |
                                                    ((x1 & 0x40000000u) << 1));
        ++n;
        if (x1 & kTessroRegionEnd) break;
    }
    // Kept through empty records, so that a later delta still knows how many edges to move.
    path.subRowSpanCount = n;
    *count = n;
    return list;
}

void TessroAccumulateInside(TessroContext* context, std::int32_t a, std::int32_t b,
                            const std::int32_t* spans, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t r0 = spans[2 * i], r1 = spans[2 * i + 1];
        // Relies on spans sorted by their left edge, so that nothing further on can begin below b.
        // For a = 10 and b = 50 the list 0..20, 40..60 gives 10..20 and 40..50.
        if (r0 >= b) break;
        const std::int32_t lo = std::max(a, r0), hi = std::min(b, r1);
        if (lo < hi) context->path.accumulate(context, lo, hi);
    }
}

// Sets neutral routines first, so each mode names only what it needs. Coverage work arrives
// through accumulate and subRowEnd, whole-pixel work through draw.span, and a fill style other
// than the hit test records. TessroWrapRegionRows saves what is in place, so it belongs after this
// call.
void TessroSelectMeasuringRoutines(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    TessroPathArea& path = context->path;
    const bool coverage = context->coverageMode != 0;
    draw.begin = MeasureBegin;
    draw.rowStart = TessroNoRow;
    draw.span = TessroNoSpan;
    draw.rowEnd = MeasureRowEnd;
    draw.finish = TessroNoRow;
    path.writeCoverage = NoWrite;
    path.subRowEnd = nullptr;
    if (context->fillStyle == kTessroFillHitTest) {
        if (coverage) {
            path.accumulate = HitAccumulate;
        } else {
            draw.span = TessroHitSpan;
        }
    } else if (coverage) {
        draw.begin = RecordSubRowBegin;
        draw.finish = RecordSubRowFinish;
        path.accumulate = CollectSpan;
        path.subRowEnd = RecordSubRowEnd;
    } else {
        draw.begin = RecordBegin;
        draw.rowStart = RecordRowStart;
        draw.span = RecordSpan;
        draw.rowEnd = RecordRowEnd;
        draw.finish = RecordFinish;
    }
}

// Keeps the caller's pointer, not a copy, so the buffer must outlive the recording. A size too
// small for the header is refused only when recording begins.
int TessroSetRegionBuffer(TessroContext* context, void* buffer, DWORD byteSize) {
    return TessroEntry(context, [&] {
        if (buffer == nullptr) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        context->path.recordBuffer = static_cast<BYTE*>(buffer);
        context->path.recordCapacity = byteSize;
        context->path.recordUsed = 0;
        context->fillStyle = TESSRO_FILL_RECORD_REGION;
        return 0;
    });
}

// Zero from TessroSetRegionBuffer until a recording begins; after a finished one it equals the
// size in the record's header.
int TessroGetRecordedRegionSize(TessroContext* context) {
    return TessroEntry(context, [&] { return static_cast<int>(context->path.recordUsed); });
}
