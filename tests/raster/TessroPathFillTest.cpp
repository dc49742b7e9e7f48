// Path fills: rules, rounding of span ends, path errors, antialiased coverage, the
// edge-by-edge interface, and far-away geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/TessroPathFill.h"
#include "tests/raster/TessroPathSupport.h"

int CountingAllocator::allocations = 0;
int CountingAllocator::releases = 0;
bool CountingAllocator::failNext = false;

namespace {

TEST_F(PathTest, TriangleFillsTheSamePixelsUnderBothRules) {
    PathBuilder p = Path();
    p.Move(2, 2).Line(12, 2).Line(2, 12).Close();
    ASSERT_EQ(0, Fill(p, TESSRO_RULE_EVEN_ODD));
    const std::string evenOdd = Drawn();
    Clear();
    ASSERT_EQ(0, Fill(p, TESSRO_RULE_NONZERO));
    EXPECT_EQ(evenOdd, Drawn());
    // Row 2 (centre 2.5) runs from 2 to 11.5, the right end rounding to 12 (exclusive) once
    // the centre 11.5 lies on the edge.
    EXPECT_EQ(0xFFFFFFu, target.Pixel(2, 2) & 0xFFFFFF);
    EXPECT_EQ(0u, target.Pixel(12, 2));
    EXPECT_EQ(0u, target.Pixel(2, 12));
}

TEST_F(PathTest, NestedSquaresFollowTheRuleAndTheDirection) {
    struct Case {
        bool innerClockwise;
        DWORD rule;
        bool innerFilled;
    } cases[] = {
        {true, TESSRO_RULE_EVEN_ODD, false},
        {true, TESSRO_RULE_NONZERO, true},
        {false, TESSRO_RULE_EVEN_ODD, false},
        {false, TESSRO_RULE_NONZERO, false},
    };
    for (const Case& c : cases) {
        Clear();
        PathBuilder p = Path();
        p.Rect(1, 1, 15, 15).Rect(5, 5, 11, 11, c.innerClockwise);
        ASSERT_EQ(0, Fill(p, c.rule));
        EXPECT_NE(0u, target.Pixel(2, 2));
        EXPECT_EQ(c.innerFilled, target.Pixel(8, 8) != 0) << c.innerClockwise << " rule " << c.rule;
    }
}

TEST_F(PathTest, SpanEndsRoundToPixelCentres) {
    struct Case {
        double left, right;
        int first, end;  // columns first..end-1 filled
    } cases[] = {{3.4, 6.4, 3, 6}, {3.4, 6.5, 3, 7}, {3.5, 6.0, 4, 6}, {0.2, 0.4, 0, 0}};
    for (const Case& c : cases) {
        Clear();
        PathBuilder p = Path();
        p.Rect(c.left, 4, c.right, 5);
        ASSERT_EQ(0, Fill(p, TESSRO_RULE_EVEN_ODD));
        for (int x = 0; x < kSize; ++x) {
            EXPECT_EQ(x >= c.first && x < c.end, target.Pixel(x, 4) != 0)
                << c.left << ".." << c.right << " column " << x;
        }
    }
}

TEST_F(PathTest, OpenSubpathsCloseThemselves) {
    PathBuilder open = Path(), closed = Path();
    open.Move(2, 2).Line(10, 2).Line(10, 10).Line(2, 10);
    closed.Rect(2, 2, 10, 10);
    ASSERT_EQ(0, Fill(open, TESSRO_RULE_NONZERO));
    const std::string a = Drawn();
    Clear();
    ASSERT_EQ(0, Fill(closed, TESSRO_RULE_NONZERO));
    EXPECT_EQ(a, Drawn());
    EXPECT_NE(0u, target.Pixel(5, 5));
}

TEST_F(PathTest, PathErrorsAreReportedWithTheirCodes) {
    PathBuilder square = Path();
    square.Rect(2, 2, 6, 6);
    std::vector<unsigned char> lineFirst = square.verbs;
    lineFirst[0] = TESSRO_VERB_LINE;
    std::vector<unsigned char> shortCurve = square.verbs;
    shortCurve[2] = TESSRO_VERB_CURVE;  // a curve on the second-to-last point
    struct Case {
        const unsigned char* verbs;
        std::int32_t count;
        DWORD rule;
        int code;
    } cases[] = {
        {lineFirst.data(), square.count(), 0, TESSRO_ERROR_BAD_PATH},
        {shortCurve.data(), 4, 0, TESSRO_ERROR_BAD_PATH},
        {square.verbs.data(), 0, 0, TESSRO_ERROR_BAD_PATH},
        {square.verbs.data(), -3, 0, TESSRO_ERROR_BAD_PATH},
        {square.verbs.data(), square.count(), 2, TESSRO_ERROR_UNIMPLEMENTED},
        {square.verbs.data(), square.count(), 4, TESSRO_ERROR_BAD_PARAMETERS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(-1, TessroFillPath(ctx, square.points.data(), c.verbs, c.count, c.rule));
        EXPECT_EQ(c.code, LastError());
    }
    EXPECT_EQ(std::string(kSize * (kSize + 1), '.').size(), Drawn().size());
    EXPECT_EQ(std::string::npos, Drawn().find('#'));
}

TEST_F(PathTest, ASingleSegmentDrawsNothingAndFailsNothing) {
    PathBuilder p = Path();
    p.Move(2, 2).Line(10, 10);
    ctx->closeSubpaths = 0;
    // Auto-close makes two edges of the same line: nothing inside.
    EXPECT_EQ(0, Fill(p, TESSRO_RULE_NONZERO));
    EXPECT_EQ(std::string::npos, Drawn().find('#'));
}

TEST_F(PathTest, AntialiasedEdgesReceiveTheCoveredFraction) {
    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
    ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
    PathBuilder p = Path();
    p.Rect(2, 2, 6.5, 6);
    ASSERT_EQ(0, Fill(p, TESSRO_RULE_NONZERO));
    EXPECT_EQ(0x00FFFFFFu, target.Pixel(3, 3));  // covered: the flat colour itself
    // Half of column 6: 9 of 17 columns per sub-row are sampled inside -> 135 of 255.
    const DWORD half = target.Pixel(6, 3) & 0xFF;
    EXPECT_EQ(TessroProduct(135, 255), static_cast<int>(half));
    EXPECT_EQ(0u, target.Pixel(7, 3));
    EXPECT_EQ(0u, target.Pixel(3, 6));
}

TEST_F(DrawTest, AntialiasedFillsMixOnEveryDepthThatHasAWriter) {
    struct Case {
        WORD bits;
        DWORD mode, compression;
    } cases[] = {{4, 0, 0}, {8, 0, 0}, {8, 1, 0}, {16, 0, 0}, {16, 3, 0}, {32, 0, 0}, {32, 0, 0x80000001u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, mode " << c.mode);
        Target aliased(8, 8, c.bits, c.compression), smooth(8, 8, c.bits, c.compression);
        PathBuilder p(8);
        p.Rect(2, 2, 6.5, 6);
        Attach(aliased, c.mode);
        if (c.bits == 8 && c.mode == 0) {
            ASSERT_EQ(0, TessroSetPalette(ctx, TessroSelectPalette(ctx, 0)));
        }
        ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
        ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), 0));
        Attach(smooth, c.mode);
        ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
        ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
        ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), 0));
        // Covered pixels are the flat colour itself, the half-covered column lies between.
        EXPECT_EQ(aliased.Pixel(3, 3), smooth.Pixel(3, 3));
        EXPECT_NE(0u, smooth.Pixel(6, 3));
        EXPECT_NE(aliased.Pixel(3, 3), smooth.Pixel(6, 3));
        EXPECT_EQ(0u, smooth.Pixel(7, 3));
        EXPECT_EQ(0u, smooth.Pixel(3, 6));
    }
    // One and two bits have no coverage writer.
    Target two(8, 8, 2);
    Attach(two);
    ctx->fillStyle = kTessroFillFlat;
    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
    PathBuilder p(8);
    p.Rect(2, 2, 6.5, 6);
    EXPECT_EQ(-1, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), 0));
    EXPECT_EQ(TESSRO_ERROR_INVALID_BITMAP_DEPTH, LastError());
}

TEST_F(PathTest, AddEdgeSeesTheMatrixOfANewTarget) {
    // The floating copy of the matrix must follow the matrix that attaching a target sets, not
    // the one of the last explicit matrix.
    TessroMatrix shifted{0x4000, 0, 0, -0x4000, 0, std::int64_t(1000) << 30};
    ASSERT_EQ(0, TessroSetMatrix(ctx, &shifted));
    Attach(target);
    ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
    ASSERT_EQ(0, TessroBeginEdges(ctx, TESSRO_RULE_EVEN_ODD, 0));
    const double y0 = (kSize - 2) * 65536.0, y1 = (kSize - 6) * 65536.0;
    const double left[4] = {2 * 65536.0, y0, 2 * 65536.0, y1};
    const double right[4] = {6 * 65536.0, y0, 6 * 65536.0, y1};
    ASSERT_EQ(0, TessroAddEdge(ctx, left, 0));
    ASSERT_EQ(0, TessroAddEdge(ctx, right, 1));
    ASSERT_EQ(0, TessroFillEdges(ctx));
    EXPECT_NE(0u, target.Pixel(3, 3));
    EXPECT_EQ(0u, target.Pixel(7, 3));
}

TEST_F(PathTest, EdgeBoundsOnlyGrowTheChangedArea) {
    ASSERT_EQ(0, TessroBeginEdges(ctx, TESSRO_RULE_EVEN_ODD, 1));
    const double line[4] = {2.5 * 65536, (kSize - 3.25) * 65536, 7.25 * 65536, (kSize - 9.5) * 65536};
    ASSERT_EQ(0, TessroAddEdge(ctx, line, 0));
    ASSERT_EQ(0, TessroFillEdges(ctx));
    EXPECT_EQ((std::vector<DWORD>{2, 3, 8, 10}), Changed());
    EXPECT_EQ(std::string::npos, Drawn().find('#'));
    const double nan[4] = {std::nan(""), 0, 0, 0};
    ASSERT_EQ(0, TessroBeginEdges(ctx, TESSRO_RULE_EVEN_ODD, 0));
    EXPECT_EQ(-1, TessroAddEdge(ctx, nan, 0));
    EXPECT_EQ(TESSRO_ERROR_BAD_PARAMETERS, LastError());
}

TEST_F(DrawTest, CoverageCountsSaturateInsteadOfCarrying) {
    Target grey(8, 2, 8);
    Attach(grey, 1);
    ASSERT_EQ(0, TessroSetColour(ctx, 0));
    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
    // Eleven passes over pixels 1..2 of row 0 (25 each) would pass 255 and, with carries,
    // leak into pixels 0 and 3.
    for (int pass = 0; pass < 11; ++pass) {
        ASSERT_EQ(0, TessroBeginEdges(ctx, TESSRO_RULE_EVEN_ODD, 0));
        const double left[4] = {1 * 65536.0, 2 * 65536.0, 1 * 65536.0, 1 * 65536.0};
        const double right[4] = {3 * 65536.0, 2 * 65536.0, 3 * 65536.0, 1 * 65536.0};
        ASSERT_EQ(0, TessroAddEdge(ctx, left, 0));
        ASSERT_EQ(0, TessroAddEdge(ctx, right, 0));
        ASSERT_EQ(0, TessroFillEdges(ctx));
        if (pass == 0) {
            EXPECT_EQ(25u, grey.Pixel(1, 0));
        }
    }
    EXPECT_EQ(0u, grey.Pixel(0, 0));
    EXPECT_EQ(255u, grey.Pixel(1, 0));
    EXPECT_EQ(255u, grey.Pixel(2, 0));
    EXPECT_EQ(0u, grey.Pixel(3, 0));
    EXPECT_EQ(0u, grey.Pixel(1, 1));
}

TEST_F(DrawTest, FullWidthAntialiasedFillStaysInsideTheCoverageBuffer) {
    // The widest target: the clear of a full-width row reaches one word past the last pixel.
    Target wide(16384, 2, 32);
    Attach(wide);
    ASSERT_EQ(0, TessroSetColour(ctx, 0x00FF00));
    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
    PathBuilder p(2);
    p.Rect(-10, 0, 16400, 2);
    ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), 0));
    EXPECT_EQ(0x0000FF00u, wide.Pixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(0x0000FF00u, wide.Pixel(16383, 1) & 0xFFFFFF);
}

TEST_F(PathTest, FarAwayPointsAreCutWithoutOverflow) {
    // A triangle whose far corners lie near the ends of the 32-bit device range still fills
    // the target's rows correctly (its edges cross the target as straight lines).
    TessroMatrix identity{0x10000, 0, 0, 0x10000, 0, 0};
    ASSERT_EQ(0, TessroSetMatrix(ctx, &identity));
    const std::int32_t distant = 0x7FFF0000;
    const TessroPoint points[3] = {{-distant, 8 * 16384}, {distant, 8 * 16384 - 1}, {distant, 9 * 16384}};
    const unsigned char verbs[3] = {TESSRO_VERB_MOVE_TO, TESSRO_VERB_LINE, TESSRO_VERB_LINE | TESSRO_VERB_CLOSE};
    ASSERT_EQ(0, TessroFillPath(ctx, points, verbs, 3, TESSRO_RULE_NONZERO));
    for (int x = 0; x < kSize; ++x) EXPECT_NE(0u, target.Pixel(x, 8)) << x;
    EXPECT_EQ(0u, target.Pixel(0, 7));
    EXPECT_EQ(0u, target.Pixel(0, 9));
}

// A fill of one closed subpath of four axis-parallel sides is filled as a box, without its
// edges. It must give what the edges give: the same pixels and changed area as the fill with
// the boxes turned off, under both rules, on the plain and the transparency 32-bit formats over
// a patterned target and on 8-bit grey (the coverage itself), and whatever the clip.
TEST_F(DrawTest, BoxFillsMatchTheirEdges) {
    const int kWidth = 40, kHeight = 30;
    const std::int32_t kWhole[4] = {0, 0, kWidth, kHeight};
    struct Case {
        const char* name;
        void (*build)(PathBuilder&);
        std::int32_t clip[4];
    } cases[] = {
        {"unaligned", [](PathBuilder& p) { p.Rect(4.3, 3.6, 30.3, 25.6); }, {}},
        {"on pixel edges", [](PathBuilder& p) { p.Rect(4, 3, 30, 25); }, {}},
        {"counter-clockwise", [](PathBuilder& p) { p.Rect(6.1, 2.2, 33.7, 27.9, false); }, {}},
        {"starting at another corner",
         [](PathBuilder& p) { p.Move(33.6, 24.1).Line(2.2, 24.1).Line(2.2, 5.4).Line(33.6, 5.4).Close(); }, {}},
        {"a fifth point back at the first",
         [](PathBuilder& p) { p.Move(5.5, 4.2).Line(31.3, 4.2).Line(31.3, 22.8).Line(5.5, 22.8).Line(5.5, 4.2); }, {}},
        {"left open", [](PathBuilder& p) { p.Move(7.7, 6.1).Line(28.2, 6.1).Line(28.2, 19.9).Line(7.7, 19.9); }, {}},
        {"tiny: within a pixel", [](PathBuilder& p) { p.Rect(10.2, 10.2, 10.9, 10.9); }, {}},
        {"tiny: a pixel", [](PathBuilder& p) { p.Rect(10, 10, 11, 11); }, {}},
        {"on pixel edges, rows of long runs", [](PathBuilder& p) { p.Rect(2, 3, 38, 25); }, {}},
        {"on pixel edges, clipped on pixel edges", [](PathBuilder& p) { p.Rect(2, 3, 38, 25); }, {5, 4, 30, 24}},
        {"on pixel edges, beyond the target", [](PathBuilder& p) { p.Rect(-5, -3, 45, 33); }, {}},
        {"top and bottom a hair off pixel edges", [](PathBuilder& p) { p.Rect(2, 2.9999, 38, 25.0001); }, {}},
        {"top and bottom a hair inside pixel edges", [](PathBuilder& p) { p.Rect(2, 3.0001, 38, 24.9999); }, {}},
        {"sides a hair off pixel edges", [](PathBuilder& p) { p.Rect(1.9999, 3, 38.0001, 25); }, {}},
        {"thinner than a sub-row", [](PathBuilder& p) { p.Rect(3.3, 12.02, 30.6, 12.1); }, {}},
        {"clipped through the top", [](PathBuilder& p) { p.Rect(4.5, 3.5, 30.5, 25.5); }, {6, 7, 29, 22}},
        {"clipped through the sides", [](PathBuilder& p) { p.Rect(4.4, 3.3, 30.6, 25.7); }, {5, 4, 30, 25}},
        {"above the clip", [](PathBuilder& p) { p.Rect(4.4, 3.3, 30.6, 8.7); }, {0, 12, kWidth, kHeight}},
        {"beyond the target", [](PathBuilder& p) { p.Rect(-5.5, -3.5, 45.5, 33.5); }, {}},
        {"far beyond the target", [](PathBuilder& p) { p.Rect(-40000.3, -2.5, 50000.7, 80000.2); }, {}},
        {"no height", [](PathBuilder& p) { p.Rect(4.2, 8, 30.2, 8); }, {}},
        {"no width", [](PathBuilder& p) { p.Rect(12.5, 3.2, 12.5, 26.1); }, {}},
    };
    for (const Case& c : cases) {
        const bool whole = c.clip[2] == 0;
        for (DWORD rule : {TESSRO_RULE_NONZERO, TESSRO_RULE_EVEN_ODD}) {
            for (const auto& format : {std::make_pair(32, 0u), std::make_pair(32, 0x80000001u), std::make_pair(8, 0u)}) {
                SCOPED_TRACE(testing::Message() << c.name << ", rule " << rule << ", " << format.first
                                                << " bits, compression " << format.second);
                PathBuilder p(kHeight);
                c.build(p);
                Target boxes(kWidth, kHeight, static_cast<WORD>(format.first), format.second);
                Target edges(kWidth, kHeight, static_cast<WORD>(format.first), format.second);
                for (Target* t : {&boxes, &edges}) {
                    for (size_t i = 0; i < t->bytes().size(); ++i) {
                        t->bytes()[i] = format.first == 8 ? 0 : static_cast<BYTE>(i * 29 + 7);
                    }
                }
                auto fill = [&](Target& t) {
                    Attach(t, format.first == 8 ? 1 : 0);
                    ASSERT_EQ(0, TessroClearChangedBounds(ctx));
                    ASSERT_EQ(0, TessroSetColour(ctx, format.first == 8 ? 0xFFFFFF : 0x3060C0));
                    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
                    ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, whole ? kWhole : c.clip));
                    ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), rule));
                };
                fill(boxes);
                const std::vector<DWORD> changedByBoxes = Changed();
                TessroSetOutlineBoxesForTesting(false);
                fill(edges);
                TessroSetOutlineBoxesForTesting(true);
                EXPECT_EQ(Changed(), changedByBoxes);
                EXPECT_EQ(edges.bytes(), boxes.bytes());
            }
        }
    }
}

// Boxes on pixel edges between other fills (whose coverage the buffer still holds around them),
// in colours that change from fill to fill, some with a fourth byte: the pixels are what the
// edges give.
TEST_F(DrawTest, BoxFillsMatchTheirEdgesBetweenOtherFills) {
    const int kWidth = 40, kHeight = 30;
    void (*const builds[])(PathBuilder&) = {
        [](PathBuilder& p) { p.Rect(4.3, 3.6, 30.3, 25.6); },
        [](PathBuilder& p) { p.Rect(10, 8, 20, 14); },
        [](PathBuilder& p) { p.Move(6.7, 5.2).Line(35.4, 9.9).Line(30.1, 20.9).Line(3.3, 17.2).Close(); },
        [](PathBuilder& p) { p.Rect(1, 2, 39, 28); },
        [](PathBuilder& p) { p.Rect(12.2, 6.1, 33.8, 24.4); },
    };
    for (const auto& format : {std::make_pair(32, 0u), std::make_pair(32, 0x80000001u), std::make_pair(8, 0u)}) {
        SCOPED_TRACE(testing::Message() << format.first << " bits, compression " << format.second);
        Target boxes(kWidth, kHeight, static_cast<WORD>(format.first), format.second);
        Target edges(kWidth, kHeight, static_cast<WORD>(format.first), format.second);
        auto fill = [&](Target& t) {
            for (size_t i = 0; i < t.bytes().size(); ++i) t.bytes()[i] = format.first == 8 ? 0 : static_cast<BYTE>(i * 29 + 7);
            Attach(t, format.first == 8 ? 1 : 0);
            ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
            DWORD colour = 0x3060C0;
            for (auto build : builds) {
                PathBuilder p(kHeight);
                build(p);
                ASSERT_EQ(0, TessroSetColour(ctx, format.first == 8 ? 0xFFFFFF : colour));
                ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), TESSRO_RULE_NONZERO));
                colour = colour * 7 + 0x102030;
            }
        };
        fill(boxes);
        TessroSetOutlineBoxesForTesting(false);
        fill(edges);
        TessroSetOutlineBoxesForTesting(true);
        EXPECT_EQ(edges.bytes(), boxes.bytes());
    }
}

// The same on the other depths and through a prepared fill: a box goes through the same coverage
// writers as its edges.
TEST_F(DrawTest, BoxFillsMatchTheirEdgesOnEveryDepthAndStyle) {
    const int kWidth = 40, kHeight = 30;
    struct Setup {
        const char* name;
        WORD bits;
        DWORD mode;
        bool graduated;
    } setups[] = {{"4 bits", 4, 0, false}, {"8-bit palette", 8, 0, false}, {"16 bits", 16, 2, false},
                  {"32 bits, graduated", 32, 0, true}, {"8-bit palette, graduated", 8, 0, true}};
    const std::int32_t clips[][4] = {{0, 0, kWidth, kHeight}, {5, 4, 30, 25}};
    for (const Setup& setup : setups) {
        for (const auto& clip : clips) {
            SCOPED_TRACE(testing::Message() << setup.name << ", clip " << clip[0] << "," << clip[1]);
            PathBuilder p(kHeight);
            p.Rect(4.4, 3.3, 30.6, 25.7);
            Target boxes(kWidth, kHeight, setup.bits), edges(kWidth, kHeight, setup.bits);
            for (Target* t : {&boxes, &edges}) {
                for (size_t i = 0; i < t->bytes().size(); ++i) t->bytes()[i] = static_cast<BYTE>(i * 29 + 7);
            }
            auto fill = [&](Target& t) {
                if (setup.bits == 8) TessroSelectPalette(ctx, 0);
                Attach(t, setup.mode);
                EXPECT_EQ(0, TessroClearChangedBounds(ctx));
                EXPECT_EQ(0, TessroSetAntialias(ctx, 1));
                EXPECT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
                if (setup.graduated) {
                    const TessroPoint p0 = Device(0, kHeight), p1 = Device(kWidth, kHeight), p2 = Device(0, 0);
                    EXPECT_EQ(0, TessroSetGraduatedColours(ctx, 1, 0x2080FF, 0xFFFFFF, 0, 0, &p0, &p1, &p2));
                } else {
                    EXPECT_EQ(0, TessroSetColour(ctx, 0x3060C0));
                }
                return TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), TESSRO_RULE_NONZERO);
            };
            const int byBoxes = fill(boxes);
            const std::vector<DWORD> changedByBoxes = Changed();
            TessroSetOutlineBoxesForTesting(false);
            const int byEdges = fill(edges);
            TessroSetOutlineBoxesForTesting(true);
            EXPECT_EQ(0, byEdges);
            EXPECT_EQ(byEdges, byBoxes);
            EXPECT_EQ(Changed(), changedByBoxes);
            EXPECT_EQ(edges.bytes(), boxes.bytes());
        }
    }
}


}  // namespace

// Every pixel of a 32-bit target as the pixel-by-pixel mix of a flat fill leaves it, given the
// coverage the same fill left on an 8-bit grey target (white over black leaves c).
void ExpectMixedByCoverage(const Target& grey, const std::vector<BYTE>& background, const Target& colour, DWORD fill,
                           bool alpha) {
    const int width = grey.header()->biWidth, height = grey.header()->biHeight;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cover = static_cast<int>(grey.Pixel(x, y));
            DWORD before;
            std::memcpy(&before, background.data() + static_cast<size_t>(y) * colour.stride() + 4 * x, 4);
            DWORD expected = before;
            if (cover == 255) {
                expected = alpha ? fill & 0x00FFFFFFu : fill;
            } else if (cover > 0) {
                expected = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int t = static_cast<int>((before >> shift) & 0xFF), f = static_cast<int>((fill >> shift) & 0xFF);
                    expected |= static_cast<DWORD>(t - TessroProduct(cover, t - f)) << shift;
                }
                const int top = static_cast<int>(before >> 24);
                expected |= static_cast<DWORD>(alpha ? top - TessroProduct(cover, top) : static_cast<int>(fill >> 24)) << 24;
            }
            ASSERT_EQ(expected, colour.Pixel(x, y)) << "pixel " << x << ", " << y << " coverage " << cover;
        }
    }
}

// Whole words and runs of full coverage are stored as spans, without mixing. Whatever their
// alignment and wherever a clip cuts them, every pixel must hold what the pixel-by-pixel mix
// of its coverage gives: the coverage is read from an 8-bit grey target (white over black
// leaves c), the 32-bit target starts with a pattern so that every mix shows. Partly covered
// words are mixed four pixels at once, a flat colour's end words whole even past the run: on
// targets whose width is no multiple of four, the last word of a row must stay inside it.
TEST_F(DrawTest, FullCoverageRunsMatchThePixelByPixelMix) {
    const int kHeight = 6;
    struct Case {
        double x0, x1;
        std::int32_t clipLeft, clipRight;
        int width = 40;
    } cases[] = {{0, 40, 0, 40},  {1, 39, 0, 40},   {2.5, 37.25, 0, 40}, {3, 33, 0, 40},   {0.3, 40, 0, 40},
                 {0, 40, 1, 39},  {0, 40, 3, 37},   {4, 36, 5, 31},      {1.7, 9, 0, 40},  {5, 6, 0, 40},
                 {4, 8, 0, 40},   {-3, 50, 2, 38},  {8, 24, 8, 24},      {7.9, 24.1, 0, 40}, {0, 16.5, 4, 13},
                 {30.5, 38, 0, 38, 38}, {33.2, 37.6, 0, 37, 37}, {21.5, 45, 0, 39, 39}, {5.3, 6.6, 0, 7, 7}};
    const DWORD compressions[] = {0, 0x80000001u};  // the plain and the transparency format
    for (const DWORD compression : compressions) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1 << " clip " << c.clipLeft << ".." << c.clipRight << " width " << c.width
                                            << " compression " << compression);
            PathBuilder p(kHeight);
            p.Rect(c.x0, 0.6, c.x1, 5.3);
            const std::int32_t clip[4] = {c.clipLeft, 0, c.clipRight, kHeight};
            const int kWidth = c.width;
            Target grey(kWidth, kHeight, 8), colour(kWidth, kHeight, 32, compression);
            Attach(grey, 1);
            ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
            ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
            ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
            ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), TESSRO_RULE_NONZERO));
            for (size_t i = 0; i < colour.bytes().size(); ++i) colour.bytes()[i] = static_cast<BYTE>(i * 37 + 11);
            const std::vector<BYTE> background = colour.bytes();
            Attach(colour);
            ASSERT_EQ(0, TessroSetColour(ctx, 0x2080FF));
            ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
            ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
            ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), TESSRO_RULE_NONZERO));
            ExpectMixedByCoverage(grey, background, colour, ctx->pattern[0], compression != 0);
        }
    }
}

// Slanted edges: the five sub-rows of a row are stepped together, a span's part shared by all
// five is added once, and on a flat 32-bit fill its whole words are stored as runs instead of
// passing through the coverage buffer. Every 32-bit pixel must still hold the mix of the
// coverage the grey target receives, with and without a clip cutting the shapes.
TEST_F(DrawTest, SlantedFillsMatchThePixelByPixelMix) {
    const int kWidth = 67, kHeight = 45;
    struct Shape {
        const char* name;
        void (*build)(PathBuilder&);
        DWORD rule;
    } shapes[] = {
        {"rotated rectangle",
         [](PathBuilder& p) { p.Move(20.3, 1.2).Line(63.7, 14.9).Line(50.1, 43.6).Line(6.6, 29.8).Close(); }, TESSRO_RULE_NONZERO},
        {"steep triangle", [](PathBuilder& p) { p.Move(30.5, 0.4).Line(35.2, 44.1).Line(3.3, 40.7).Close(); }, TESSRO_RULE_NONZERO},
        {"shallow sliver", [](PathBuilder& p) { p.Move(0.5, 10.2).Line(66.2, 20.9).Line(66.2, 22.1).Line(0.5, 11.0).Close(); },
         TESSRO_RULE_NONZERO},
        {"circle",
         [](PathBuilder& p) {
             const double cx = 33.4, cy = 22.6, r = 20.2, k = 0.5523 * r;
             p.Move(cx + r, cy).Curve(cx + r, cy + k, cx + k, cy + r, cx, cy + r).Curve(cx - k, cy + r, cx - r, cy + k, cx - r, cy)
                 .Curve(cx - r, cy - k, cx - k, cy - r, cx, cy - r).Curve(cx + k, cy - r, cx + r, cy - k, cx + r, cy).Close();
         },
         TESSRO_RULE_NONZERO},
        {"crossing squares, even-odd",
         [](PathBuilder& p) {
             p.Move(5.2, 5.1).Line(45.7, 9.3).Line(41.5, 40.2).Line(1.3, 36.0).Close();
             p.Move(22.8, 2.6).Line(64.9, 7.7).Line(59.4, 43.3).Line(17.7, 38.1).Close();
         },
         TESSRO_RULE_EVEN_ODD},
        {"crossing squares, nonzero",
         [](PathBuilder& p) {
             p.Move(5.2, 5.1).Line(45.7, 9.3).Line(41.5, 40.2).Line(1.3, 36.0).Close();
             p.Move(22.8, 2.6).Line(64.9, 7.7).Line(59.4, 43.3).Line(17.7, 38.1).Close();
         },
         TESSRO_RULE_NONZERO},
        // Through every row past the target's right side, whose last word of four pixels the
        // target holds only in part.
        {"leaning past the right side",
         [](PathBuilder& p) { p.Move(15.2, -1.0).Line(75.0, -1.0).Line(80.0, 46.0).Line(22.3, 46.0).Close(); },
         TESSRO_RULE_NONZERO},
        // Slanted left sides, the right ones upright on the first pixel of a word of four: a
        // narrow span and a wide one.
        {"upright on a word's start",
         [](PathBuilder& p) {
             p.Move(5.2, 2.0).Line(8.0, 2.0).Line(8.0, 40.0).Line(6.1, 40.0).Close();
             p.Move(14.3, 2.0).Line(36.0, 2.0).Line(36.0, 40.0).Line(15.9, 40.0).Close();
         },
         TESSRO_RULE_NONZERO},
        // A thin, nearly level band bent at points inside its rows: each sub-row's piece lies
        // pixels past the one above, so that the pieces of a row share no part.
        {"thin level band, bent",
         [](PathBuilder& p) {
             for (int k = 0; k <= 8; ++k) {
                 const double x = 0.5 + 8.1 * k, y = 12.5 + 0.4 * k + 0.25 * (k % 2);
                 if (k == 0) {
                     p.Move(x, y);
                 } else {
                     p.Line(x, y);
                 }
             }
             for (int k = 8; k >= 0; --k) p.Line(0.5 + 8.1 * k, 12.85 + 0.4 * k + 0.25 * (k % 2));
             p.Close();
         },
         TESSRO_RULE_NONZERO},
        // Several spans a row, a few pixels apart, their sides slanting both ways.
        {"zigzag comb",
         [](PathBuilder& p) {
             for (int k = 0; k < 6; ++k) {
                 const double x = 2.3 + 10.7 * k;
                 p.Move(x, 0.7).Line(x + 5.1, 0.7).Line(x + 2.6 + (k % 2 ? 4.4 : -2.2), 44.2).Line(x - 2.9 + (k % 2 ? 4.4 : -2.2), 44.2).Close();
             }
         },
         TESSRO_RULE_NONZERO},
    };
    const std::int32_t clips[][4] = {{0, 0, kWidth, kHeight}, {3, 2, 58, 41}, {17, 0, 18, kHeight}, {0, 15, kWidth, 16},
                                     {4, 0, 64, kHeight}};
    for (const Shape& shape : shapes) {
        for (const auto& clip : clips) {
            for (const DWORD compression : {0u, 0x80000001u}) {
                SCOPED_TRACE(testing::Message() << shape.name << ", clip " << clip[0] << ".." << clip[2] << " x " << clip[1] << ".."
                                                << clip[3] << ", compression " << compression);
                PathBuilder p(kHeight);
                shape.build(p);
                Target grey(kWidth, kHeight, 8), colour(kWidth, kHeight, 32, compression);
                Attach(grey, 1);
                ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
                ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
                ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
                ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), shape.rule));
                for (size_t i = 0; i < colour.bytes().size(); ++i) colour.bytes()[i] = static_cast<BYTE>(i * 41 + 3);
                const std::vector<BYTE> background = colour.bytes();
                Attach(colour);
                ASSERT_EQ(0, TessroSetColour(ctx, 0x40A0E0));
                ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
                ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
                ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), shape.rule));
                ExpectMixedByCoverage(grey, background, colour, ctx->pattern[0], compression != 0);
                EXPECT_NE(std::vector<BYTE>(grey.bytes().size(), 0), grey.bytes());
            }
        }
    }
}

// Random polygons (a few to many vertices, sides of every slope, so that edges begin and end
// inside rows and spans narrow, widen and part), under both rules, on targets whose width is and
// is not a multiple of four, whole and clipped: every 32-bit pixel holds the mix of the coverage
// the grey target receives.
TEST_F(DrawTest, RandomPolygonsMatchThePixelByPixelMix) {
    unsigned seed = 2024;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    for (int set = 0; set < 80; ++set) {
        const int width = 24 + next(44), height = 12 + next(30);
        PathBuilder p(height);
        const int subpaths = 1 + next(3);
        for (int k = 0; k < subpaths; ++k) {
            const int vertices = 3 + next(9);
            for (int v = 0; v < vertices; ++v) {
                const double x = -4 + next((width + 8) * 16) / 16.0, y = -2 + next((height + 4) * 16) / 16.0;
                if (v == 0) {
                    p.Move(x, y);
                } else {
                    p.Line(x, y);
                }
            }
            p.Close();
        }
        const DWORD rule = next(2) ? TESSRO_RULE_NONZERO : TESSRO_RULE_EVEN_ODD;
        std::int32_t clip[4] = {0, 0, width, height};
        if (next(2)) {
            clip[0] = next(width / 3), clip[1] = next(height / 3);
            clip[2] = width - next(width / 3), clip[3] = height - next(height / 3);
        }
        const DWORD compression = next(2) ? 0x80000001u : 0u;
        SCOPED_TRACE(testing::Message() << "set " << set << ", " << width << " x " << height << ", rule " << rule << ", clip "
                                        << clip[0] << ".." << clip[2] << " x " << clip[1] << ".." << clip[3]);
        Target grey(width, height, 8), colour(width, height, 32, compression);
        Attach(grey, 1);
        ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
        ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
        ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
        ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), rule));
        for (size_t i = 0; i < colour.bytes().size(); ++i) colour.bytes()[i] = static_cast<BYTE>(i * 53 + 17);
        const std::vector<BYTE> background = colour.bytes();
        Attach(colour);
        ASSERT_EQ(0, TessroSetColour(ctx, 0x40A0E0));
        ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
        ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
        ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), rule));
        ExpectMixedByCoverage(grey, background, colour, ctx->pattern[0], compression != 0);
    }
}

// Rows with many spans: a comb of teeth a pixel apart, drawn as one path (more spans than a
// row keeps for comparing with the next, so the row is accumulated as it comes) and tooth by
// tooth (few spans, rows compared and repeated), gives the same coverage, since no pixel
// belongs to two teeth.
TEST_F(DrawTest, BusyRowsCoverAsTheirSpansOneByOne) {
    for (int teeth : {12, 13, 20, 80}) {
        SCOPED_TRACE(testing::Message() << teeth << " teeth");
        const int width = 3 * teeth + 4, height = 9;
        Target whole(width, height, 8), single(width, height, 8);
        auto tooth = [&](PathBuilder& p, int k) {
            const double left = 3 * k + 0.3 + 0.05 * (k % 3);
            p.Move(left, 0.5).Line(left + 1.6, 0.5).Line(left + 1.6 + 0.1 * (k % 2), 7.7).Line(left, 7.7).Close();
        };
        Attach(whole, 1);
        ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
        ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
        PathBuilder all(height);
        for (int k = 0; k < teeth; ++k) tooth(all, k);
        ASSERT_EQ(0, TessroFillPath(ctx, all.points.data(), all.verbs.data(), all.count(), TESSRO_RULE_NONZERO));
        Attach(single, 1);
        ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
        ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
        for (int k = 0; k < teeth; ++k) {
            PathBuilder one(height);
            tooth(one, k);
            ASSERT_EQ(0, TessroFillPath(ctx, one.points.data(), one.verbs.data(), one.count(), TESSRO_RULE_NONZERO));
        }
        EXPECT_EQ(single.bytes(), whole.bytes());
        EXPECT_NE(std::vector<BYTE>(whole.bytes().size(), 0), whole.bytes());
    }
}

// Rows between vertical edges repeat the row above without stepping the edges. A fill whose
// clip is one row at a time never repeats a row, so the shape drawn whole and drawn row by row
// must agree pixel for pixel: on 8-bit grey (the coverage itself) and on a patterned 32-bit
// target (the full runs stored straight, the edge pixels mixed). The shapes end, begin and
// join vertical edges inside rows and on row boundaries.
TEST_F(DrawTest, RowsBetweenVerticalEdgesMatchRowByRowFills) {
    const int kWidth = 36, kHeight = 24;
    struct Shape {
        const char* name;
        void (*build)(PathBuilder&);
    } shapes[] = {
        {"unaligned rectangle", [](PathBuilder& p) { p.Rect(2.3, 1.6, 30.7, 21.2); }},
        {"aligned rectangle", [](PathBuilder& p) { p.Rect(4, 2, 32, 20); }},
        {"steps ending inside rows",
         [](PathBuilder& p) {
             p.Move(1.5, 1.3).Line(12.25, 1.3).Line(12.25, 7.7).Line(22.6, 7.7).Line(22.6, 14.1).Line(33.9, 14.1)
                 .Line(33.9, 22.9).Line(1.5, 22.9).Close();
         }},
        {"a second square beginning below the first",
         [](PathBuilder& p) { p.Rect(1, 1.5, 10.5, 12.2).Rect(14.2, 6.8, 30, 19.4); }},
        {"slanted top over vertical sides",
         [](PathBuilder& p) { p.Move(3, 6.5).Line(17.5, 1.2).Line(31.4, 6.5).Line(31.4, 20.6).Line(3, 20.6).Close(); }},
        {"a hole under both rules",
         [](PathBuilder& p) { p.Rect(2, 2, 34, 22).Rect(9.5, 7.25, 26.75, 16.5, false); }},
        {"a hole of the same direction", [](PathBuilder& p) { p.Rect(2, 2, 34, 22).Rect(9.5, 7.25, 26.75, 16.5); }},
    };
    for (const Shape& shape : shapes) {
        for (DWORD rule : {TESSRO_RULE_NONZERO, TESSRO_RULE_EVEN_ODD}) {
            for (int bits : {8, 32}) {
                SCOPED_TRACE(testing::Message() << shape.name << ", rule " << rule << ", " << bits << " bits");
                PathBuilder p(kHeight);
                shape.build(p);
                Target whole(kWidth, kHeight, bits), rows(kWidth, kHeight, bits);
                for (Target* t : {&whole, &rows}) {
                    for (size_t i = 0; i < t->bytes().size(); ++i) t->bytes()[i] = bits == 8 ? 0 : static_cast<BYTE>(i * 29 + 7);
                }
                auto fill = [&](Target& t, int top, int bottom) {
                    Attach(t, bits == 8 ? 1 : 0);
                    ASSERT_EQ(0, TessroSetColour(ctx, bits == 8 ? 0xFFFFFF : 0x3060C0));
                    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
                    const std::int32_t clip[4] = {0, top, kWidth, bottom};
                    ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
                    ASSERT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), rule));
                };
                fill(whole, 0, kHeight);
                for (int y = 0; y < kHeight; ++y) fill(rows, y, y + 1);
                EXPECT_EQ(rows.bytes(), whole.bytes());
            }
        }
    }
}
