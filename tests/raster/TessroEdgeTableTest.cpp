// The edge table, the curve walker and the coverage accumulators, driven directly.
#include <gtest/gtest.h>

#include <cmath>

#include "raster/TessroCoverage.h"
#include "raster/TessroEdgeTable.h"
#include "raster/TessroFlatten.h"
#include "tests/raster/TessroPathSupport.h"

namespace {

// Device coordinates carry fourteen fraction bits (2^14 = 16384), two fewer than the 16.16 user
// coordinates that User() makes, so segments given in kOne must not be mixed with values in
// 65536ths.
const std::int32_t kOne = 16384;  // one pixel in device units

// Holds a 64 x 64 target so that the clip rows and the row buffers are set up before segments are
// fed straight into ctx->path, bypassing the path entries.
class EdgeTableTest : public DrawTest {
protected:
    // The base set-up comes first because Attach hands ctx to TessroSetBitmap. An ASSERT that
    // fails inside Attach returns from Attach alone, but googletest then skips the test body.
    void SetUp() override {
        DrawTest::SetUp();
        Attach(target_);
    }
    // Rows covered by one short edge from y0 to y1 (pixels), or none.
    std::vector<std::int32_t> Rows(double y0, double y1, bool coverage) {
        // Mode and record kind are set before the segment goes in. With coverage on, rows count in
        // fifths of a pixel, so 0 to 1 gives 0 to 4; with it off they count whole pixels.
        ctx->coverageMode = coverage;
        ctx->path.shortRecords = 1;
        // Without emptying the table, the edge of the previous case would still be counted and a
        // segment that covers no row would look as if it did.
        TessroEmptyEdges(ctx);
        TessroAddSegment(ctx, 0, static_cast<std::int32_t>(y0 * kOne), kOne,
                         static_cast<std::int32_t>(y1 * kOne));
        // A segment that passes no row centre leaves no record, so the pointer table must not be
        // read for it.
        if (ctx->path.edgeCount == 0) return {};
        TessroBuildEdgeIndex(ctx);
        // The first record stands at index 1 of the pointer table once the index is built. The two
        // rows returned are both inclusive.
        const TessroShortEdge* e = static_cast<TessroShortEdge*>(ctx->path.pointerTable[1]);
        return {e->first, TessroEdgeLast(e)};
    }
    Target target_{64, 64, 32};
};

// A centre exactly on an end counts at the bottom end and not at the top: 2.5 to 4.5 touches the
// centres of rows 2, 3 and 4 and yields 3 to 4. Edges that meet end to end therefore share no row.
TEST_F(EdgeTableTest, EdgesCoverTheRowsWhoseCentresTheySpan) {
    struct Case {
        double y0, y1;
        bool coverage;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {2.5, 4.5, false, {3, 4}},
        {4.5, 2.5, false, {3, 4}},  // either direction
        {2.6, 2.9, false, {}},
        {3.0, 3.0, false, {}},      // horizontal: no short record
        {0.0, 1.0, true, {0, 4}},   // sub-rows sampled at 0.1 .. 0.9
        {0.0, 0.5, true, {0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rows, Rows(c.y0, c.y1, c.coverage)) << c.y0 << ".." << c.y1;
    }
}

TEST_F(EdgeTableTest, SegmentsOutsideTheClipRowsAreCulledWithoutGrowingBounds) {
    const std::int32_t rect[4] = {0, 10, 64, 20};
    ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, rect));
    ctx->path.shortRecords = 1;
    TessroEmptyEdges(ctx);
    // The first segment ends at 9, above the clip's first row 10. The second starts at 20, the
    // clip's exclusive end, so the first centre it could cover is 20.5, already outside.
    TessroAddSegment(ctx, 0, 2 * kOne, kOne, 9 * kOne);
    TessroAddSegment(ctx, 0, 20 * kOne, kOne, 30 * kOne);
    EXPECT_EQ(0, ctx->path.edgeCount);
    // 0x7FFFFFFF is what an emptied table keeps here; a segment that counted would have lowered it
    // to one of its x ends.
    EXPECT_EQ(0x7FFFFFFF, ctx->path.bounds[0]);
}

TEST_F(EdgeTableTest, ActiveEdgesStepAndCatchUpFromBelowTheirFirstRow) {
    ctx->path.shortRecords = 1;
    TessroEmptyEdges(ctx);
    // x goes from 0 to 10 px over rows 0..10: one pixel per row.
    TessroAddSegment(ctx, 0, 0, 10 * kOne, 10 * kOne);
    TessroAddSegment(ctx, 20 * kOne, 10 * kOne, 20 * kOne, 0);
    ASSERT_EQ(2, TessroBuildEdgeIndex(ctx));
    TessroSortEdges(ctx);
    // The first request is for row 4, so the slanted edge has to make up four rows at once: 0.5 at
    // the centre of row 0 plus four slopes of one pixel gives 4.5. The list comes back ordered by
    // x and ends in a null pointer.
    TessroShortEdge** list = TessroStepShortEdges(ctx, 4);  // starts below row 0
    ASSERT_NE(nullptr, list[0]);
    EXPECT_EQ(4 * kOne + kOne / 2, list[0]->x);
    EXPECT_EQ(20 * kOne, list[1]->x);
    EXPECT_EQ(nullptr, list[2]);
    // The sign tells which way the segment was given: the vertical one runs from y 10 up to 0 and
    // has +1, the slanted one runs down and has -1. A nonzero fill depends on this difference.
    EXPECT_EQ(+1, TessroEdgeDirection(list[1]));
    EXPECT_EQ(-1, TessroEdgeDirection(list[0]));
    list = TessroStepShortEdges(ctx, 5);
    EXPECT_EQ(5 * kOne + kOne / 2, list[0]->x);
    list = TessroStepShortEdges(ctx, 10);
    EXPECT_EQ(nullptr, list[0]);  // both retired after row 9
}

// A row's five sub-rows stepped at once must leave what five single steps leave: the same
// edges in the same order at the same x on every sub-row, and the records where the fifth step
// leaves them. Random sets of crossing, vertical, short and long segments; one table is stepped
// five sub-rows at a time (sub-row by sub-row where that is refused), a twin one by one.
TEST_F(EdgeTableTest, FiveSubRowsSteppedAtOnceMatchFiveSingleSteps) {
    // The twin is a second context laid out in raw bytes that the vector owns, so it must not be
    // used after twinStorage goes. It gets the same bitmap as ctx, and with it the same clip rows.
    std::vector<BYTE> twinStorage(TessroGetContextSize(), 0);
    TessroContext* twin = reinterpret_cast<TessroContext*>(twinStorage.data());
    ASSERT_EQ(0, TessroInitContext(twin, nullptr));
    ASSERT_EQ(0, TessroSetMemoryHandlers(twin, CountingAllocator::Alloc, CountingAllocator::Free));
    ASSERT_EQ(0, TessroSetBitmap(twin, target_.header(), target_.bits(), 0));
    unsigned seed = 12345;
    // The low eight bits are dropped because the low bits of a generator modulo a power of two
    // repeat after very few draws.
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int32_t>((seed >> 8) % static_cast<unsigned>(range));
    };
    int together = 0, apart = 0;
    for (int set = 0; set < 300; ++set) {
        for (TessroContext* c : {ctx, twin}) {
            c->coverageMode = 1;
            c->path.shortRecords = 1;
            TessroEmptyEdges(c);
        }
        // Two to eight segments, which stays below the sixteen edges that xs has room for.
        const int segments = 2 + next(7);
        const unsigned savedSeed = seed;
        for (TessroContext* c : {ctx, twin}) {
            // Rewinding the seed gives the twin the same segments as ctx. After the second round
            // the seed has moved on, so the next set differs.
            seed = savedSeed;
            for (int i = 0; i < segments; ++i) {
                // Each declarator is evaluated completely before the next, so the draws keep their
                // order. Tall segments run from the first pixel row into the twelfth and keep the
                // edge set steady; the others begin and end in between.
                const bool tall = next(3) != 0, vertical = next(4) == 0;
                const std::int32_t x0 = next(40 * kOne), y0 = tall ? next(kOne) : next(12 * kOne);
                const std::int32_t x1 = vertical ? x0 : next(40 * kOne), y1 = tall ? 11 * kOne + next(kOne) : next(12 * kOne);
                TessroAddSegment(c, x0, y0, x1, y1);
            }
        }
        const std::int32_t count = TessroBuildEdgeIndex(ctx);
        ASSERT_EQ(count, TessroBuildEdgeIndex(twin));
        if (count == 0) continue;
        TessroSortEdges(ctx);
        TessroSortEdges(twin);
        // The records live in two separate tables, so they are compared field by field and not by
        // address.
        auto same = [](const TessroShortEdge* a, const TessroShortEdge* b) {
            return a->x == b->x && a->slope == b->slope && a->first == b->first &&
                   a->lastAndDirection == b->lastAndDirection;
        };
        // Segments end above y = 12, so the thirteenth pixel row, sub-rows 60 to 64, also
        // exercises an empty list.
        for (std::int32_t row = 0; row < 13 * kTessroSubRows; row += kTessroSubRows) {
            SCOPED_TRACE(testing::Message() << "set " << set << ", sub-row " << row);
            // xs holds five x values per edge, edge k on sub-row s at 5 * k + s. A negative n
            // means that the five-step was refused.
            std::int32_t xs[kTessroSubRows * 16], n = 0;
            TessroShortEdge** list = TessroStepShortEdgesFive(ctx, row, xs, 16, &n);
            for (int s = 0; s < kTessroSubRows; ++s) {
                TessroShortEdge** expected = TessroStepShortEdges(twin, row + s);
                // A refused call has still stepped ctx to the first sub-row, so single steps go on
                // from the second; the list for s = 0 is the one it returned.
                if (n < 0 && s > 0) list = TessroStepShortEdges(ctx, row + s);
                std::int32_t k = 0;
                for (; expected[k] != nullptr; ++k) {
                    // After a joint step the records already stand at the fifth sub-row. Their x
                    // is therefore not comparable yet, and the intermediate positions are read
                    // from xs instead.
                    if (n >= 0) {
                        ASSERT_LT(k, n);
                        ASSERT_EQ(expected[k]->x, xs[kTessroSubRows * k + s]) << "edge " << k;
                        ASSERT_EQ(expected[k]->first, list[k]->first);
                        ASSERT_EQ(expected[k]->lastAndDirection, list[k]->lastAndDirection);
                    } else {
                        ASSERT_NE(nullptr, list[k]);
                        ASSERT_TRUE(same(expected[k], list[k])) << "edge " << k;
                    }
                }
                if (n >= 0) {
                    ASSERT_EQ(n, k);
                } else {
                    ASSERT_EQ(nullptr, list[k]);
                }
                // On the fifth sub-row both ways must have left the records alike, x included,
                // since the next pass continues from them.
                if (s == kTessroSubRows - 1) {
                    for (std::int32_t j = 0; j < k; ++j) ASSERT_TRUE(same(expected[j], list[j])) << "edge " << j;
                }
            }
            (n >= 0 ? together : apart) += 1;
        }
    }
    // Both ways were taken, often.
    EXPECT_GT(together, 500);
    // At most 300 * 13 = 3900 passes are made. The two counts keep the test from passing when one
    // of the branches hardly ran.
    EXPECT_GT(apart, 500);
    // Emptying hands edge blocks back to the handlers, so it has to happen while twinStorage still
    // exists.
    TessroEmptyEdges(twin);
}

TEST_F(EdgeTableTest, NearlyHorizontalEdgesJumpTheirWholeRun) {
    ctx->path.shortRecords = 1;
    TessroEmptyEdges(ctx);
    // The segment is two units high around the centre of row 3. Its slope per row would be 655360
    // / 2 * 16384 = 5368709120, beyond 32 bits, so the record keeps the whole run of 655360
    // instead.
    TessroAddSegment(ctx, 0, 3 * kOne + kOne / 2 - 1, 40 * kOne, 3 * kOne + kOne / 2 + 1);
    ASSERT_EQ(1, TessroBuildEdgeIndex(ctx));
    const TessroShortEdge* e = static_cast<TessroShortEdge*>(ctx->path.pointerTable[1]);
    EXPECT_EQ(40 * kOne, e->slope);
}

TEST_F(EdgeTableTest, HairlineRecordsSpanTheirRowAndAHalfPixelEitherSide) {
    ctx->path.shortRecords = 0;
    TessroEmptyEdges(ctx);
    // A horizontal segment gives no short record but does give a hairline one. From 2 to 7 pixels
    // it is widened to 1.5 and 7.5.
    TessroAddSegment(ctx, 2 * kOne, 5 * kOne + 100, 7 * kOne, 5 * kOne + 100);
    ASSERT_EQ(1, TessroBuildEdgeIndex(ctx));
    TessroSortEdges(ctx);
    TessroHairlineEdge** list = TessroStepHairlineEdges(ctx, 5);
    ASSERT_NE(nullptr, list[0]);
    EXPECT_EQ(2 * kOne - kOne / 2, list[0]->left);
    EXPECT_EQ(7 * kOne + kOne / 2, list[0]->right);
}

TEST_F(EdgeTableTest, ASecondBlockNeedsMemoryHandlers) {
    ctx->path.shortRecords = 1;
    TessroEmptyEdges(ctx);
    // 2048 records fit before the handlers are called; the next one takes exactly one block.
    const int perBlock = 32768 / 16;
    for (int i = 0; i < perBlock; ++i) TessroAddSegment(ctx, 0, 0, i, 60 * kOne);
    EXPECT_EQ(0, CountingAllocator::allocations);
    TessroAddSegment(ctx, 0, 0, 5000, 60 * kOne);
    EXPECT_EQ(1, CountingAllocator::allocations);
    ASSERT_EQ(perBlock + 1, TessroBuildEdgeIndex(ctx));
    TessroSortEdges(ctx);
    // Every segment runs from row 0 to row 59, so all 2049 must be active on row 1, whichever
    // block holds them.
    EXPECT_EQ(perBlock + 1, [&] {
        int n = 0;
        for (TessroShortEdge** l = TessroStepShortEdges(ctx, 1); *l != nullptr; ++l) ++n;
        return n;
    }());
    TessroEmptyEdges(ctx);
    EXPECT_EQ(CountingAllocator::allocations, CountingAllocator::releases);

    // After TessroReleaseMemory the context has no handlers left, and a fill of this size must
    // fail with the error that says so.
    ASSERT_EQ(0, TessroReleaseMemory(ctx));
    PathBuilder p(64);
    p.Move(0, 0);
    for (int i = 0; i <= perBlock; ++i) p.Line(i % 2 ? 30 : 0, i % 2 ? 60 : 0);
    ASSERT_EQ(0, TessroSetColour(ctx, 0xFF));
    EXPECT_EQ(-1, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), 0));
    EXPECT_EQ(TESSRO_ERROR_UNDEFINED_MEMORY_HANDLERS, LastError());
}

TEST_F(EdgeTableTest, EdgesAddedAfterReleaseOrCopyNeverReachForeignStorage) {
    // Edges fed one by one into a second block, then the blocks released under them.
    ASSERT_EQ(0, TessroBeginEdges(ctx, TESSRO_RULE_EVEN_ODD, 0));
    const double line[4] = {0, 0, 65536.0, 60 * 65536.0};
    // 2100 edges exceed the 2048 that fit without an allocation, so a second block is in use when
    // the buffers are freed.
    for (int i = 0; i < 2100; ++i) ASSERT_EQ(0, TessroAddEdge(ctx, line, 0));
    ASSERT_EQ(0, TessroFreeBuffers(ctx));
    ASSERT_EQ(0, TessroAddEdge(ctx, line, 0));
    EXPECT_EQ(1, ctx->path.edgeCount);
    // A byte copy starts its own table rather than writing into the source's blocks.
    for (int i = 0; i < 2100; ++i) ASSERT_EQ(0, TessroAddEdge(ctx, line, 0));
    std::vector<BYTE> copyStorage(TessroGetContextSize());
    TessroContext* copy = reinterpret_cast<TessroContext*>(copyStorage.data());
    ASSERT_EQ(0, TessroCopyContext(ctx, copy));
    ASSERT_EQ(0, TessroAddEdge(copy, line, 0));
    EXPECT_EQ(1, copy->path.edgeCount);
    EXPECT_EQ(2101, ctx->path.edgeCount);
    // Copy and source are released one after the other: a block freed twice or not at all would
    // make the two counters differ.
    ASSERT_EQ(0, TessroReleaseMemory(copy));
    ASSERT_EQ(0, TessroFreeBuffers(ctx));
    EXPECT_EQ(CountingAllocator::allocations, CountingAllocator::releases);
}

// ---- Curve walker ----
std::vector<TessroPoint> g_walked;
// The walker's callback has no argument for user data, so the points go to a global that must be
// cleared before each walk. The curve's start is not reported: a straight curve yields one point,
// its end.
void Collect(TessroContext*, std::int32_t x, std::int32_t y) { g_walked.push_back({x, y}); }

TEST_F(EdgeTableTest, CurveWalkerSplitsUntilFlatAndEndsOnTheEndPoint) {
    // The quarter circle has to stay the last case, because the order check after the loop reads
    // what the final walk left in g_walked.
    struct Case {
        TessroPoint p[4];
        DWORD flatness;
        std::size_t minimum, maximum;
    } cases[] = {
        {{{0, 0}, {100 << 16, 0}, {200 << 16, 0}, {300 << 16, 0}}, 16, 1, 1},  // a line
        {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 16, 1, 1},                          // a point
        // A quarter circle of radius 100 px at the finest flatness: many pieces.
        {{{100 << 16, 0}, {100 << 16, 55 << 16}, {55 << 16, 100 << 16}, {0, 100 << 16}}, 16, 256, 100000},
    };
    for (const Case& c : cases) {
        g_walked.clear();
        TessroWalkCurve(ctx, Collect, c.flatness, c.p[0], c.p[1], c.p[2], c.p[3]);
        EXPECT_GE(g_walked.size(), c.minimum);
        EXPECT_LE(g_walked.size(), c.maximum);
        EXPECT_EQ(c.p[3].x, g_walked.back().x);
        EXPECT_EQ(c.p[3].y, g_walked.back().y);
    }
    // Pieces arrive in curve order: x never increases along this quarter circle.
    for (std::size_t i = 1; i < g_walked.size(); ++i) EXPECT_LE(g_walked[i].x, g_walked[i - 1].x);
}

TEST_F(EdgeTableTest, TooSmallAStackAllowanceFailsOnlyCurvedCurves) {
    ASSERT_EQ(0, TessroSetStackLimit(ctx, 64));
    PathBuilder curved(64), straight(64);
    curved.Move(0, 0).Curve(0, 30, 30, 30, 30, 0).Close();
    // The control points lie on the chord from (0, 0) to (30, 30), so this curve is flat without a
    // split and gets by with 64 bytes of allowance.
    straight.Move(0, 0).Curve(10, 10, 20, 20, 30, 30).Line(30, 0).Close();
    ASSERT_EQ(0, TessroSetColour(ctx, 0xFF));
    EXPECT_EQ(-1, TessroFillPath(ctx, curved.points.data(), curved.verbs.data(), curved.count(), 0));
    EXPECT_EQ(TESSRO_ERROR_STACK_OVERFLOW, LastError());
    EXPECT_EQ(0, TessroFillPath(ctx, straight.points.data(), straight.verbs.data(), straight.count(), 0));
}

// ---- Coverage accumulators ----
std::vector<int> CoverageOf(TessroContext* ctx, int pixels) {
    // Coverage is stored in words of four pixels, one byte a pixel in memory order, so index n is
    // pixel n.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(ctx->path.coverage);
    return std::vector<int>(bytes, bytes + pixels);
}

TEST_F(EdgeTableTest, AccumulatorsAddRoundedColumnsPerSubRow) {
    // Ends round to the nearest column, halves upward. With seventeen columns a full pixel adds 51
    // per sub-row, three a column; half a pixel is 8.5 columns, rounds to 9 and adds 27.
    struct Case {
        bool five;
        double a, b;
        std::vector<int> expected;
    } cases[] = {
        {true, 1.0, 3.0, {0, 5, 5, 0, 0, 0}},
        {true, 0.5, 0.7, {1, 0, 0, 0, 0, 0}},  // ends round to 3/5 and 4/5
        {true, 3.5, 5.0, {0, 0, 0, 2, 5, 0}},  // across a word boundary
        {false, 1.0, 2.5, {0, 51, 27, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TessroClearCoverage(ctx);
        // Marking all 64 pixels dirty makes the second clear wipe the whole row. It must also
        // leave the dirty span empty, or the span would not come out as exactly a to b below.
        ctx->path.dirtyStart = 0, ctx->path.dirtyEnd = 64 * kOne;
        TessroClearCoverage(ctx);
        // Rounding matters at 0.7: 11468.8 cut to 11468 would come to just under 3.5 fifths and
        // round to 3, where 11469 rounds to 4.
        const std::int32_t a = static_cast<std::int32_t>(std::lround(c.a * kOne));
        const std::int32_t b = static_cast<std::int32_t>(std::lround(c.b * kOne));
        if (c.five) {
            TessroAccumulateFive(ctx, a, b);
        } else {
            TessroAccumulateSeventeen(ctx, a, b);
        }
        EXPECT_EQ(c.expected, CoverageOf(ctx, 6)) << c.a << ".." << c.b;
        EXPECT_EQ(a, ctx->path.dirtyStart);
        EXPECT_EQ(b, ctx->path.dirtyEnd);
    }
}

// Four bytes are added in one word. 0xF0 + 0x20 makes 0x110 and must stay 0xFF without touching
// its neighbour, while 0x80 + 0x7F reaches 0xFF exactly and needs no clamping.
TEST(CoverageLanes, SaturatingAdditionNeverCarriesIntoTheNextByte) {
    struct Case {
        DWORD a, b, sum;
    } cases[] = {
        {0x01020304u, 0x10203040u, 0x11223344u},
        {0x00FF00F0u, 0x00010020u, 0x00FF00FFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0x80808080u, 0x7F7F7F80u, 0xFFFFFFFFu},
        {0x33333333u, 0x33333333u, 0x66666666u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.sum, TessroSaturatingAdd(c.a, c.b)) << std::hex << c.a;
}

}  // namespace
