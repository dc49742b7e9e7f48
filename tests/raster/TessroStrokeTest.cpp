// Path geometry and the stroker: bounds, snapping, outlines, caps, joins, dashes, hairlines,
// and argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "raster/TessroPathFill.h"
#include "tests/raster/TessroPathSupport.h"

namespace {

class StrokeTest : public PathTest {
protected:
    std::vector<std::int32_t> StrokeBounds(const PathBuilder& p, std::int32_t width, int cap,
                                           int join, int close = 0,
                                           const TessroDashPattern* dash = nullptr) {
        std::int32_t r[4] = {0, 0, 0, 0};
        EXPECT_EQ(0, TessroGetStrokePathBounds(ctx, p.points.data(), p.verbs.data(), p.count(), r,
                                               close, width, cap, join, dash));
        return {r[0], r[1], r[2], r[3]};
    }
};

// ---- Settings and bounds ----

TEST_F(StrokeTest, FlatnessIsEightTimesTheArgumentAndAtLeastSixteen) {
    const std::pair<std::int32_t, DWORD> cases[] = {{1, 16}, {-5, 16}, {0x4000, 0x20000}, {3, 24}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, TessroSetFlatness(ctx, c.first));
        EXPECT_EQ(c.second, ctx->flatness) << c.first;
    }
}

TEST_F(StrokeTest, PathBoundsWithAndWithoutFlattening) {
    const TessroPoint points[4] = {{0, 0}, {0, 100 << 16}, {100 << 16, 100 << 16}, {100 << 16, 0}};
    const unsigned char verbs[4] = {TESSRO_VERB_MOVE_TO, TESSRO_VERB_CURVE, TESSRO_VERB_CURVE, TESSRO_VERB_CURVE};
    std::int32_t r[4];
    // Flag 0 reads no verbs.
    ASSERT_EQ(0, TessroGetPathBounds(ctx, points, nullptr, 4, r, 0));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 100 << 16, 100 << 16}), std::vector<std::int32_t>(r, r + 4));
    ASSERT_EQ(0, TessroGetPathBounds(ctx, points, verbs, 4, r, 1));
    // The curve peaks at three quarters of its control height.
    EXPECT_NEAR(75 << 16, r[3], 1 << 10);
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(-1, TessroGetPathBounds(ctx, points, verbs, 3, r, 1));
    EXPECT_EQ(TESSRO_ERROR_BAD_PATH, LastError());
    EXPECT_EQ(-1, TessroGetPathBounds(ctx, points, nullptr, 4, r, 1));
    EXPECT_EQ(TESSRO_ERROR_BAD_PARAMETERS, LastError());
    ASSERT_EQ(0, TessroGetPathBounds(ctx, points, verbs, 0, r, 1));
    EXPECT_EQ(0x7FFFFFFF, r[0]);
    EXPECT_EQ(-1, TessroGetPointsBounds(points, -1, r));
    ASSERT_EQ(0, TessroGetPointsBounds(points, 2, r));
    EXPECT_EQ(100 << 16, r[3]);
}

TEST_F(StrokeTest, TransformPointsUsesTheGivenMatrixInPlace) {
    TessroPoint points[2] = {{1 << 16, 2 << 16}, {-(3 << 16), 0}};
    const TessroMatrix m{0, 0x20000, 0x10000, 0, std::int64_t(5) << 32, 0};  // x' = y + 5, y' = 2x
    ASSERT_EQ(0, TessroTransformPoints(ctx, points, points, 2, &m));
    EXPECT_EQ(7 << 16, points[0].x);
    EXPECT_EQ(2 << 16, points[0].y);
    EXPECT_EQ(5 << 16, points[1].x);
    EXPECT_EQ(-(6 << 16), points[1].y);
    EXPECT_EQ(-1, TessroTransformPoints(ctx, points, points, 0, &m));
    EXPECT_EQ(TESSRO_ERROR_BAD_PARAMETERS, LastError());
}

TEST_F(StrokeTest, SnappingMovesAxisParallelSidesToCentresOrEdges) {
    struct Case {
        double width;
        double x;  // of a vertical line
        double snapped;
    } cases[] = {{1.0, 10.3, 10.5}, {2.0, 10.3, 10.0}, {3.0, 10.7, 10.5}, {1.0, 10.0, 10.5}};
    for (const Case& c : cases) {
        PathBuilder p = Path();
        p.Move(c.x, 2).Line(c.x, 9);
        ASSERT_EQ(0, TessroSnapPath(ctx, p.points.data(), p.verbs.data(), p.count(), 0,
                                    static_cast<std::int32_t>(c.width * kPixel)));
        EXPECT_EQ(User(c.snapped, 0).x, p.points[0].x) << c.width << " " << c.x;
        EXPECT_EQ(p.points[0].x, p.points[1].x);
    }
    // A closed rectangle: all four sides, the closing one included.
    PathBuilder r = Path();
    r.Rect(2.2, 3.3, 8.8, 9.6);
    ASSERT_EQ(0, TessroSnapPath(ctx, r.points.data(), r.verbs.data(), r.count(), 0, kPixel));
    PathBuilder expected = Path();
    expected.Rect(2.5, 3.5, 8.5, 9.5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected.points[i].x, r.points[i].x) << i;
        EXPECT_EQ(expected.points[i].y, r.points[i].y) << i;
    }
}

// ---- Pen geometry ----

TEST_F(StrokeTest, CapsExtendAHorizontalSegmentAsTheyShould) {
    struct Case {
        int cap;
        std::vector<std::int32_t> box;  // pixels: left, bottom, right, top in user units
    } cases[] = {
        {TESSRO_CAP_BUTT, {10, 9, 20, 11}},
        {TESSRO_CAP_SQUARE, {9, 9, 21, 11}},
        {TESSRO_CAP_ROUND, {9, 9, 21, 11}},
    };
    for (const Case& c : cases) {
        PathBuilder p(0);
        p.Move(10, -10).Line(20, -10);  // user y = 10
        const std::vector<std::int32_t> r = StrokeBounds(p, 2 * kPixel, c.cap, TESSRO_JOIN_MITRE);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(c.box[k] * kPixel, r[k], 2) << "cap " << c.cap << " " << k;
    }
}

TEST_F(StrokeTest, MitreLimitTurnsSharpCornersIntoBevels) {
    // A right angle (ratio 1.41) keeps its mitre; a turn of 170 degrees (ratio 11.5) does not.
    PathBuilder right(0), sharp(0);
    right.Move(0, 0).Line(10, 0).Line(10, -10);
    const double rad = 10.0 * 3.14159265358979 / 180.0;
    sharp.Move(0, 0).Line(10, 0).Line(10 - 10 * std::cos(rad), 10 * std::sin(rad));
    const std::vector<std::int32_t> r = StrokeBounds(right, 2 * kPixel, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE);
    EXPECT_NEAR(11 * kPixel, r[2], 2);   // mitre corner at (11, -1)
    EXPECT_NEAR(-1 * kPixel, r[1], 2);
    const std::vector<std::int32_t> s = StrokeBounds(sharp, 2 * kPixel, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE);
    EXPECT_LT(s[2], static_cast<std::int32_t>(11.1 * kPixel));  // no spike of ~11.5 px
    ASSERT_EQ(0, TessroSetMitreLimit(ctx, 12 << 16));
    const std::vector<std::int32_t> t = StrokeBounds(sharp, 2 * kPixel, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE);
    EXPECT_GT(t[2], 20 * kPixel);  // now the spike is allowed
}

TEST_F(StrokeTest, WideStrokesFillTheirPen) {
    // Width 2 px, butt caps, along row 8 from x = 4 to 12: rows 7 and 8, columns 4..11.
    PathBuilder p = Path();
    p.Move(4, 8).Line(12, 8);
    ASSERT_EQ(0, Stroke(p, 2 * kPixel));
    EXPECT_EQ(
        "................\n"
        "................\n"
        "................\n"
        "................\n"
        "................\n"
        "................\n"
        "................\n"
        "....########....\n"
        "....########....\n"
        "................\n"
        "................\n"
        "................\n"
        "................\n"
        "................\n"
        "................\n"
        "................\n",
        Drawn());
    // A closed square outline painted with a mitre: a 2-pixel frame with full corners.
    Clear();
    PathBuilder q = Path();
    q.Rect(4, 4, 12, 12);
    ASSERT_EQ(0, Stroke(q, 2 * kPixel, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE));
    EXPECT_EQ(
        "................\n"
        "................\n"
        "................\n"
        "...##########...\n"
        "...##########...\n"
        "...##......##...\n"
        "...##......##...\n"
        "...##......##...\n"
        "...##......##...\n"
        "...##......##...\n"
        "...##......##...\n"
        "...##########...\n"
        "...##########...\n"
        "................\n"
        "................\n"
        "................\n",
        Drawn());
}

// Every pen on paths that test its outline: sharp turns onto segments shorter than the corner's
// reach, runs of short segments, a closed polygon smaller than the pen, a crossing star, a path
// that turns straight back. Whatever the join and cap, a pixel well inside one segment's own
// rectangle is fully covered (no winding cancels out); with round or bevel joins and round or
// butt caps, which stay within the half-width of the path, a pixel well beyond it is untouched
// (no spike).
TEST_F(StrokeTest, StrokesCoverTheirPenWithoutHolesOrSpikes) {
    const int kBig = 64;
    Target big(kBig, kBig, 32);
    Attach(big);
    ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
    typedef std::vector<std::pair<double, double>> Points;
    Points polygon, zigzag;
    for (int i = 0; i < 12; ++i) {
        polygon.push_back({32 + 3 * std::cos(i * 3.14159265 / 6), 32 + 3 * std::sin(i * 3.14159265 / 6)});
    }
    for (int i = 0; i < 24; ++i) zigzag.push_back({8 + 2 * i, 30 + ((i % 2) ? 1.5 : -1.5)});
    Points star;
    for (int i = 0; i < 5; ++i) {
        const double angle = -3.14159265 / 2 + i * 4 * 3.14159265 / 5;
        star.push_back({32 + 22 * std::cos(angle), 32 + 22 * std::sin(angle)});
    }
    const struct Shape {
        const char* name;
        Points points;
        bool closed;
        double width;
    } shapes[] = {
        {"sharp turn onto a short segment", {{6, 20}, {56, 24}, {10, 30}, {11.5, 31}}, false, 6},
        {"zigzag of short segments", zigzag, false, 5},
        {"closed polygon smaller than the pen", polygon, true, 10},
        {"closed crossing star", star, true, 4},
        {"straight back", {{10, 30}, {52, 30}, {12, 33}}, false, 4},
    };
    for (const Shape& shape : shapes) {
        for (int join = 0; join <= 2; ++join) {
            for (int cap = 0; cap <= 2; ++cap) {
                std::fill(big.bytes().begin(), big.bytes().end(), 0);
                PathBuilder p(kBig);
                p.Move(shape.points[0].first, shape.points[0].second);
                for (size_t i = 1; i < shape.points.size(); ++i) p.Line(shape.points[i].first, shape.points[i].second);
                ASSERT_EQ(0, TessroStrokePath(ctx, p.points.data(), p.verbs.data(), p.count(), shape.closed,
                                              static_cast<std::int32_t>(shape.width * kPixel), cap, join, nullptr))
                    << shape.name << " " << LastError();
                const bool bounded = join != TESSRO_JOIN_MITRE && cap != TESSRO_CAP_SQUARE;
                const double r = shape.width / 2;
                const size_t n = shape.points.size();
                int holes = 0, spikes = 0;
                for (int y = 0; y < kBig; ++y) {
                    for (int x = 0; x < kBig; ++x) {
                        const double px = x + 0.5, py = y + 0.5;
                        double distance = 1e9;
                        bool deepInside = false;
                        for (size_t i = 0; i + 1 < n + (shape.closed ? 1 : 0); ++i) {
                            const double ax = shape.points[i].first, ay = shape.points[i].second;
                            const double bx = shape.points[(i + 1) % n].first, by = shape.points[(i + 1) % n].second;
                            const double length = std::hypot(bx - ax, by - ay);
                            const double along = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / length;
                            const double across = std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / length;
                            const double t = std::min(std::max(along, 0.0), length);
                            distance = std::min(distance, std::hypot(px - ax - t * (bx - ax) / length,
                                                                     py - ay - t * (by - ay) / length));
                            deepInside = deepInside || (along >= 1 && along <= length - 1 && across <= r - 1);
                        }
                        const DWORD coverage = (big.Pixel(x, y) >> 8) & 0xFF;
                        holes += deepInside && coverage != 255;
                        spikes += bounded && distance >= r + 1 && coverage != 0;
                    }
                }
                EXPECT_EQ(0, holes) << shape.name << ", join " << join << ", cap " << cap;
                EXPECT_EQ(0, spikes) << shape.name << ", join " << join << ", cap " << cap;
            }
        }
    }
}

// Strokes of axis-parallel paths are filled as boxes, and between the rows where their sides
// begin and end a row repeats the one above and is written from a plan of its full runs and
// partly covered words. Each must give what the edges give row by row: drawn as boxes, drawn
// from the edges (the boxes turned off) and drawn as boxes one clip row at a time (never
// repeating a row), the pixels must be the same, on the plain and the transparency 32-bit
// formats over a patterned target and on 8-bit grey (the coverage itself).
TEST_F(StrokeTest, BoxStrokesMatchTheirEdgesRowByRow) {
    const int kWidth = 40, kHeight = 30;
    struct Case {
        const char* name;
        void (*build)(PathBuilder&);
        double width;
        int cap, join;
        std::int32_t clip[4];
    } cases[] = {
        {"1 px on pixel centres", [](PathBuilder& p) { p.Rect(4.5, 3.5, 30.5, 25.5); }, 1, 0, 0, {0, 0, kWidth, kHeight}},
        {"1 px on pixel edges", [](PathBuilder& p) { p.Rect(4, 3, 30, 25); }, 1, 0, 0, {0, 0, kWidth, kHeight}},
        {"1 px unaligned", [](PathBuilder& p) { p.Rect(4.3, 3.6, 30.3, 25.6); }, 1, 0, 0, {0, 0, kWidth, kHeight}},
        {"3 px at quarter offsets", [](PathBuilder& p) { p.Rect(5.25, 4.75, 29.5, 24.25); }, 3, 0, 0, {0, 0, kWidth, kHeight}},
        {"counter-clockwise, 2 px", [](PathBuilder& p) { p.Rect(6.1, 2.2, 33.7, 27.9, false); }, 2, 0, 0, {0, 0, kWidth, kHeight}},
        {"tiny: no inside", [](PathBuilder& p) { p.Rect(10.2, 10.2, 10.9, 11.1); }, 1, 0, 0, {0, 0, kWidth, kHeight}},
        {"tiny: a pixel", [](PathBuilder& p) { p.Rect(10, 10, 11, 11); }, 0.5, 0, 0, {0, 0, kWidth, kHeight}},
        {"clipped through the top side", [](PathBuilder& p) { p.Rect(4.5, 3.5, 30.5, 25.5); }, 1.5, 0, 0, {6, 2, 29, 22}},
        {"clipped through the sides", [](PathBuilder& p) { p.Rect(4.4, 3.3, 30.6, 25.7); }, 2, 0, 0, {5, 4, 30, 25}},
        {"beyond the target", [](PathBuilder& p) { p.Rect(-5.5, -3.5, 45.5, 33.5); }, 12, 0, 0, {0, 0, kWidth, kHeight}},
        {"no height", [](PathBuilder& p) { p.Rect(4.2, 8, 30.2, 8); }, 2, 0, 0, {0, 0, kWidth, kHeight}},
        {"no width", [](PathBuilder& p) { p.Rect(12.5, 3.2, 12.5, 26.1); }, 1, 0, 0, {0, 0, kWidth, kHeight}},
        {"open steps, square caps",
         [](PathBuilder& p) { p.Move(2.3, 4.5).Line(12.5, 4.5).Line(12.5, 14.2).Line(27.6, 14.2).Line(27.6, 26.5); }, 1, 2, 0,
         {0, 0, kWidth, kHeight}},
        {"a line across, butt caps", [](PathBuilder& p) { p.Move(3.3, 12.4).Line(35.6, 12.4); }, 3, 0, 0, {0, 0, kWidth, kHeight}},
        {"a line down, square caps", [](PathBuilder& p) { p.Move(17.5, 26.2).Line(17.5, 2.9); }, 2, 2, 0, {0, 0, kWidth, kHeight}},
        {"bevelled frame", [](PathBuilder& p) { p.Rect(4.5, 3.5, 30.5, 25.5); }, 3, 0, 2, {0, 0, kWidth, kHeight}},
        {"two frames side by side",
         [](PathBuilder& p) { p.Rect(2.5, 2.5, 17.5, 27.5).Rect(20.3, 5.2, 37.7, 22.8); }, 1, 0, 0, {0, 0, kWidth, kHeight}},
    };
    for (const Case& c : cases) {
        for (const auto& format : {std::make_pair(32, 0u), std::make_pair(32, 0x80000001u), std::make_pair(8, 0u)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << format.first << " bits, compression " << format.second);
            PathBuilder p(kHeight);
            c.build(p);
            Target whole(kWidth, kHeight, static_cast<WORD>(format.first), format.second);
            Target rows(kWidth, kHeight, static_cast<WORD>(format.first), format.second);
            Target edges(kWidth, kHeight, static_cast<WORD>(format.first), format.second);
            for (Target* t : {&whole, &rows, &edges}) {
                for (size_t i = 0; i < t->bytes().size(); ++i) t->bytes()[i] = format.first == 8 ? 0 : static_cast<BYTE>(i * 29 + 7);
            }
            const std::vector<BYTE> background = whole.bytes();
            auto stroke = [&](Target& t, std::int32_t top, std::int32_t bottom) {
                Attach(t, format.first == 8 ? 1 : 0);
                ASSERT_EQ(0, TessroClearChangedBounds(ctx));
                ASSERT_EQ(0, TessroSetColour(ctx, format.first == 8 ? 0xFFFFFF : 0x3060C0));
                ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
                const std::int32_t clip[4] = {c.clip[0], std::max(top, c.clip[1]), c.clip[2], std::min(bottom, c.clip[3])};
                if (clip[1] >= clip[3]) return;
                ASSERT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
                ASSERT_EQ(0, TessroStrokePath(ctx, p.points.data(), p.verbs.data(), p.count(), 0,
                                              static_cast<std::int32_t>(c.width * kPixel), c.cap, c.join, nullptr));
            };
            stroke(whole, 0, kHeight);
            const std::vector<DWORD> changedByBoxes = Changed();
            for (int y = 0; y < kHeight; ++y) stroke(rows, y, y + 1);
            TessroSetOutlineBoxesForTesting(false);
            stroke(edges, 0, kHeight);
            TessroSetOutlineBoxesForTesting(true);
            EXPECT_EQ(Changed(), changedByBoxes);
            EXPECT_EQ(edges.bytes(), whole.bytes());
            EXPECT_EQ(rows.bytes(), whole.bytes());
            EXPECT_NE(background, whole.bytes());
        }
    }
}

TEST_F(StrokeTest, OverlappingPiecesNeverCancel) {
    // A path that doubles back over itself: under the nonzero rule every piece adds.
    PathBuilder p = Path();
    p.Move(2, 8).Line(12, 8).Line(4, 8.5).Line(14, 9);
    ASSERT_EQ(0, Stroke(p, 3 * kPixel, TESSRO_CAP_BUTT, TESSRO_JOIN_ROUND));
    for (int x = 4; x < 12; ++x) EXPECT_NE(0u, target.Pixel(x, 8)) << x;
}

TEST_F(StrokeTest, DotsAndHairlines) {
    // A single point with round caps is a dot as wide as the pen; with butt caps nothing.
    PathBuilder dot = Path();
    dot.Move(8, 8);
    ASSERT_EQ(0, Stroke(dot, 4 * kPixel, TESSRO_CAP_BUTT));
    EXPECT_EQ(std::string::npos, Drawn().find('#'));
    ASSERT_EQ(0, Stroke(dot, 4 * kPixel, TESSRO_CAP_ROUND));
    EXPECT_NE(0u, target.Pixel(8, 8));
    EXPECT_NE(0u, target.Pixel(6, 7));
    EXPECT_EQ(0u, target.Pixel(5, 8));
    // A zero width paints one-pixel runs even with antialiasing on; the run includes column 7.
    Clear();
    ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
    ASSERT_EQ(0, TessroClearChangedBounds(ctx));
    PathBuilder line = Path();
    line.Move(2, 5.5).Line(7, 5.5);
    ASSERT_EQ(0, Stroke(line, 0));
    for (int x = 0; x < kSize; ++x) EXPECT_EQ(x >= 2 && x <= 7, target.Pixel(x, 5) == 0x00FFFFFFu) << x;
    EXPECT_EQ(std::string::npos, Drawn().substr(0, 5 * (kSize + 1)).find('#'));
    EXPECT_EQ((std::vector<DWORD>{2, 5, 8, 6}), Changed());
}

TEST_F(StrokeTest, ClosingFlagAddsOnlyTheClosingSegments) {
    PathBuilder p = Path();
    p.Move(3, 3).Line(12, 3).Line(12, 12);
    ASSERT_EQ(0, Stroke(p, 0, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE, 0));
    const std::string open = Drawn();
    Clear();
    ASSERT_EQ(0, Stroke(p, 0, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE, 1));
    const std::string closed = Drawn();
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i] == '#') {
            EXPECT_EQ('#', closed[i]) << i;
        }
    }
    EXPECT_NE(open, closed);
    EXPECT_EQ('#', closed[7 * (kSize + 1) + 7]);  // on the diagonal back to the start
}

TEST_F(StrokeTest, DashesSplitSegmentsAndFitWhenAsked) {
    TessroDashPattern dash{2, 0, {4 * kPixel, 2 * kPixel}};
    PathBuilder p = Path();
    p.Move(0, 3).Line(12, 3);
    ASSERT_EQ(0, Stroke(p, 0, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE, 0, &dash));
    // Hairline pieces [0, 4] and [6, 10], each including the pixel of its end; the piece that
    // starts at 12 has no length left on this segment.
    EXPECT_EQ("#####.#####.....", Drawn().substr(3 * (kSize + 1), kSize));
    // Fitted on a 13-pixel segment: k = 2, the pattern stretched by 13/12.
    std::vector<TessroPoint> points(64);
    std::vector<unsigned char> verbs(64);
    ASSERT_EQ(0, TessroSetDashFitting(ctx, 1));
    PathBuilder q(0);
    q.Move(0, 0).Line(13, 0);
    const int written = TessroStrokePathToPath(ctx, q.points.data(), q.verbs.data(), q.count(),
                                               points.data(), verbs.data(), 64, 0, 0, 0, 0, &dash);
    ASSERT_EQ(4, written);  // two hairline pieces: move and line each
    const double unit = 13.0 / 12.0;
    EXPECT_NEAR(0, points[0].x, 2);
    EXPECT_NEAR(4 * unit * kPixel, points[1].x, 2);
    EXPECT_NEAR(6 * unit * kPixel, points[2].x, 2);
    EXPECT_NEAR(10 * unit * kPixel, points[3].x, 2);
    EXPECT_EQ(TESSRO_VERB_MOVE_TO, verbs[2]);
}

TEST_F(StrokeTest, OutlinesAreClosedPathsThatFillLikeTheStroke) {
    PathBuilder p = Path();
    p.Move(3, 4).Line(12, 4).Line(12, 12);
    std::vector<TessroPoint> points(256);
    std::vector<unsigned char> verbs(256);
    const int n = TessroStrokePathToPath(ctx, p.points.data(), p.verbs.data(), p.count(), points.data(),
                                         verbs.data(), 256, 0, 2 * kPixel, TESSRO_CAP_ROUND,
                                         TESSRO_JOIN_ROUND, nullptr);
    ASSERT_GT(n, 0);
    EXPECT_EQ(TESSRO_VERB_MOVE_TO, verbs[0]);
    EXPECT_EQ(TESSRO_VERB_CLOSE, verbs[n - 1] & TESSRO_VERB_CLOSE);
    ASSERT_EQ(0, TessroFillPath(ctx, points.data(), verbs.data(), n, TESSRO_RULE_NONZERO));
    const std::string filled = Drawn();
    Clear();
    ASSERT_EQ(0, Stroke(p, 2 * kPixel, TESSRO_CAP_ROUND, TESSRO_JOIN_ROUND));
    EXPECT_EQ(filled, Drawn());
    // Too small an output buffer.
    EXPECT_EQ(-1, TessroStrokePathToPath(ctx, p.points.data(), p.verbs.data(), p.count(), points.data(),
                                         verbs.data(), 5, 0, 2 * kPixel, TESSRO_CAP_ROUND,
                                         TESSRO_JOIN_ROUND, nullptr));
    EXPECT_EQ(TESSRO_ERROR_BUFFER_FULL, LastError());
}

TEST_F(StrokeTest, BadPensAndPatternsAreRefusedBeforeThePathIsRead) {
    PathBuilder p = Path();
    p.Move(3, 4).Line(12, 4);
    TessroDashPattern nine{9, 0, {1, 1, 1, 1, 1, 1, 1, 1}};
    TessroDashPattern negative{2, 0, {4 * kPixel, -1}};
    TessroDashPattern zero{2, 0, {0, 0}};
    struct Case {
        std::int32_t width;
        int cap, join;
        const TessroDashPattern* dash;
        int code;
    } cases[] = {
        {kPixel, 3, 0, nullptr, TESSRO_ERROR_BAD_PARAMETERS},
        {kPixel, 0, 3, nullptr, TESSRO_ERROR_BAD_PARAMETERS},
        {kPixel, 0x80, 0, nullptr, TESSRO_ERROR_BAD_PARAMETERS},  // a "negative" byte
        {kPixel, -1, 0, nullptr, TESSRO_ERROR_BAD_PARAMETERS},
        {-kPixel, 0, 0, nullptr, TESSRO_ERROR_BAD_PARAMETERS},
        {kPixel, 0, 0, &nine, TESSRO_ERROR_BAD_PARAMETERS},
        {kPixel, 0, 0, &negative, TESSRO_ERROR_BAD_PARAMETERS},
        {kPixel, 0, 0, &zero, TESSRO_ERROR_BAD_PARAMETERS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(-1, Stroke(p, c.width, c.cap, c.join, 0, c.dash));
        EXPECT_EQ(c.code, LastError());
        std::int32_t r[4];
        EXPECT_EQ(-1, TessroGetStrokePathBounds(ctx, p.points.data(), p.verbs.data(), p.count(), r, 0,
                                                c.width, c.cap, c.join, c.dash));
    }
    EXPECT_EQ(std::string::npos, Drawn().find('#'));
    const unsigned char lineFirst[2] = {TESSRO_VERB_LINE, TESSRO_VERB_LINE};
    EXPECT_EQ(-1, TessroStrokePath(ctx, p.points.data(), lineFirst, 2, 0, kPixel, 0, 0, nullptr));
    EXPECT_EQ(TESSRO_ERROR_BAD_PATH, LastError());
}

TEST_F(StrokeTest, DashPatternsFarBelowAPixelAreRefusedNotWalked) {
    TessroDashPattern tiny{2, 0, {1, 1}};  // 1/65536 px on, 1/65536 px off
    PathBuilder p = Path();
    p.Move(0, 3).Line(16, 3).Line(16, 16);
    EXPECT_EQ(-1, Stroke(p, kPixel, TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE, 0, &tiny));
    EXPECT_EQ(TESSRO_ERROR_OUT_OF_MEMORY, LastError());
    EXPECT_EQ(CountingAllocator::allocations, CountingAllocator::releases);
}

TEST_F(StrokeTest, SnappedStrokesUseAndReleaseTheTemporaryBuffer) {
    ASSERT_EQ(0, TessroSetStrokeSnapping(ctx, 1));
    PathBuilder p = Path();
    p.Move(4.3, 2).Line(4.3, 12);
    ASSERT_EQ(0, Stroke(p, kPixel));
    for (int y = 2; y < 12; ++y) EXPECT_NE(0u, target.Pixel(4, y)) << y;
    EXPECT_EQ(0u, target.Pixel(3, 6));
    EXPECT_EQ(0u, target.Pixel(5, 6));
    EXPECT_EQ(nullptr, ctx->temporaryBuffer);
    EXPECT_EQ(CountingAllocator::allocations, CountingAllocator::releases);
}

}  // namespace

// A closed axis-parallel rectangle without dashes is outlined straight from its corners rather
// than through the path walk. Its outlines, bounds and pixels must be those of the walk, which
// the same rectangle with its first point given twice takes (the repeat is dropped by the walk,
// so it strokes the same rectangle): every form of a closed rectangle, both directions, pens
// wider than the rectangle, joins and mitre limits that do not keep a right-angled mitre,
// snapping, dashes, open ones, degenerate ones, and matrices that scale, turn and shear.
TEST_F(StrokeTest, RectanglesFromTheirCornersMatchThePathWalk) {
    const int kWidth = 40, kHeight = 30;
    enum Form { kFlag, kFifthPoint, kCloseAll, kOpen };
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        bool clockwise;
        Form form;
        double width;
        int join;
        std::int32_t mitreLimit;  // 16.16
        int matrix;               // 0 default, 1 scaled, 2 turned a quarter, 3 sheared
        bool snap, dash;
    } cases[] = {
        {"1 px on pixel centres", 4.5, 3.5, 30.5, 25.5, true, kFlag, 1, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"counter-clockwise, unaligned", 6.1, 2.2, 33.7, 27.9, false, kFlag, 2, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"closed by a fifth point", 5.3, 4.7, 29.2, 21.6, true, kFifthPoint, 3, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"fifth point, counter-clockwise", 5.3, 4.7, 29.2, 21.6, false, kFifthPoint, 1.5, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"closed by the close-all flag", 7.25, 6.75, 22.5, 20.25, true, kCloseAll, 2.5, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"open", 7.25, 6.75, 22.5, 20.25, true, kOpen, 2.5, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"pen wider than the rectangle", 18.2, 12.4, 21.6, 14.1, true, kFlag, 6, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"pen as wide as a side", 10.5, 10.5, 14.5, 20.5, false, kFlag, 4, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"tiny", 10.2, 10.2, 10.9, 11.1, true, kFlag, 1, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"no height", 4.2, 8, 30.2, 8, true, kFlag, 2, TESSRO_JOIN_MITRE, 10 << 16, 0, false, false},
        {"mitre limit just above the square root of 2", 4.5, 3.5, 30.5, 25.5, true, kFlag, 3, TESSRO_JOIN_MITRE, 92682, 0, false, false},
        {"mitre limit below the square root of 2", 4.5, 3.5, 30.5, 25.5, true, kFlag, 3, TESSRO_JOIN_MITRE, 92681, 0, false, false},
        {"round joins", 4.5, 3.5, 30.5, 25.5, true, kFlag, 3, TESSRO_JOIN_ROUND, 10 << 16, 0, false, false},
        {"bevel joins", 4.5, 3.5, 30.5, 25.5, false, kFlag, 3, TESSRO_JOIN_BEVEL, 10 << 16, 0, false, false},
        {"snapped", 4.3, 3.6, 30.3, 25.6, true, kFlag, 1, TESSRO_JOIN_MITRE, 10 << 16, 0, true, false},
        {"dashed", 4.5, 3.5, 30.5, 25.5, true, kFlag, 2, TESSRO_JOIN_MITRE, 10 << 16, 0, false, true},
        {"scaled", 2.5, 2.5, 20.5, 15.5, true, kFlag, 1, TESSRO_JOIN_MITRE, 10 << 16, 1, false, false},
        {"turned a quarter", 2.5, 2.5, 20.5, 15.5, false, kFifthPoint, 2, TESSRO_JOIN_MITRE, 10 << 16, 2, false, false},
        {"sheared", 2.5, 2.5, 20.5, 15.5, true, kFlag, 2, TESSRO_JOIN_MITRE, 10 << 16, 3, false, false},
    };
    const TessroDashPattern dash{2, 0, {5 * kPixel, 2 * kPixel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathBuilder rectangle(kHeight), doubled(kHeight);
        for (PathBuilder* p : {&rectangle, &doubled}) {
            p->Move(c.x0, c.y0);
            if (p == &doubled) p->Line(c.x0, c.y0);
            if (c.clockwise) {
                p->Line(c.x1, c.y0).Line(c.x1, c.y1).Line(c.x0, c.y1);
            } else {
                p->Line(c.x0, c.y1).Line(c.x1, c.y1).Line(c.x1, c.y0);
            }
            if (c.form == kFifthPoint) p->Line(c.x0, c.y0);
            if (c.form == kFlag || c.form == kFifthPoint) p->Close();
        }
        const int closeAll = c.form == kCloseAll ? 1 : 0;
        const std::int32_t width = static_cast<std::int32_t>(c.width * kPixel);
        const TessroDashPattern* pattern = c.dash ? &dash : nullptr;
        Target drawn[2] = {Target(kWidth, kHeight, 32), Target(kWidth, kHeight, 32)};
        std::vector<TessroPoint> outline[2];
        std::vector<unsigned char> verbs[2];
        std::vector<std::int32_t> bounds[2];
        for (int k = 0; k < 2; ++k) {
            const PathBuilder& p = k == 0 ? rectangle : doubled;
            Attach(drawn[k]);
            ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
            ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
            ASSERT_EQ(0, TessroSetMitreLimit(ctx, c.mitreLimit));
            ASSERT_EQ(0, TessroSetStrokeSnapping(ctx, c.snap ? 1 : 0));
            TessroMatrix m = ctx->matrix;
            if (c.matrix == 1) {
                m.a = m.a / 2 * 3, m.d = m.d / 4 * 5;
            } else if (c.matrix == 2) {
                m = TessroMatrix{0, m.a, m.d, 0, m.e, m.f};
            } else if (c.matrix == 3) {
                m.c = m.a / 4;
            }
            ASSERT_EQ(0, TessroSetMatrix(ctx, &m));
            ASSERT_EQ(0, TessroStrokePath(ctx, p.points.data(), p.verbs.data(), p.count(), closeAll, width,
                                          TESSRO_CAP_BUTT, c.join, pattern));
            outline[k].resize(256);
            verbs[k].resize(256);
            const int n = TessroStrokePathToPath(ctx, p.points.data(), p.verbs.data(), p.count(), outline[k].data(),
                                                 verbs[k].data(), 256, closeAll, width, TESSRO_CAP_BUTT, c.join, pattern);
            ASSERT_GE(n, 0);
            outline[k].resize(static_cast<size_t>(n));
            verbs[k].resize(static_cast<size_t>(n));
            bounds[k] = StrokeBounds(p, width, TESSRO_CAP_BUTT, c.join, closeAll, pattern);
        }
        EXPECT_EQ(drawn[1].bytes(), drawn[0].bytes());
        ASSERT_EQ(outline[1].size(), outline[0].size());
        for (size_t i = 0; i < outline[0].size(); ++i) {
            EXPECT_EQ(outline[1][i].x, outline[0][i].x) << i;
            EXPECT_EQ(outline[1][i].y, outline[0][i].y) << i;
        }
        EXPECT_EQ(verbs[1], verbs[0]);
        EXPECT_EQ(bounds[1], bounds[0]);
        if (c.matrix == 0 && c.y0 != c.y1) {
            EXPECT_NE(std::vector<BYTE>(drawn[0].bytes().size(), 0), drawn[0].bytes());
        }
    }
}

// A box stroke clears only the coverage words under its outer box before its first band, not
// the clip's whole width: whatever an earlier operation left in the coverage there must not add
// to its pixels. Each box is drawn once after fills that leave coverage under it (drawn on
// another target) and once on a fresh context, and the two must match.
TEST_F(StrokeTest, BoxStrokesIgnoreCoverageEarlierFillsLeft) {
    const int kWidth = 40, kHeight = 30;
    struct Box {
        double x0, y0, x1, y1, width;
    } boxes[] = {{4.5, 3.5, 30.5, 25.5, 1}, {6.3, 4.7, 28.3, 24.7, 1}, {2.25, 1.75, 37.5, 27.25, 3}, {10, 10, 11, 11, 0.5}};
    // Leaves: an unaligned rectangle's last row, partly covered, across the whole width; a
    // slanted polygon's.
    PathBuilder rectangle(kHeight), polygon(kHeight);
    rectangle.Rect(0.3, 2.3, 39.7, 26.6);
    polygon.Move(0.2, 3.1).Line(39.8, 5.3).Line(36.4, 28.7).Line(1.3, 27.9).Close();
    for (const Box& b : boxes) {
        for (const PathBuilder* leaving : {&rectangle, &polygon}) {
            SCOPED_TRACE(testing::Message() << b.x0 << " " << b.y0 << " " << b.width << (leaving == &rectangle ? ", after a rectangle" : ", after a polygon"));
            PathBuilder box(kHeight);
            box.Rect(b.x0, b.y0, b.x1, b.y1);
            Target scratch(kWidth, kHeight, 32), after(kWidth, kHeight, 32), fresh(kWidth, kHeight, 32);
            Attach(scratch);
            ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
            ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
            ASSERT_EQ(0, TessroFillPath(ctx, leaving->points.data(), leaving->verbs.data(), leaving->count(), TESSRO_RULE_NONZERO));
            auto stroke = [&](Target& t) {
                Attach(t);
                ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
                ASSERT_EQ(0, TessroSetAntialias(ctx, 1));
                ASSERT_EQ(0, TessroStrokePath(ctx, box.points.data(), box.verbs.data(), box.count(), 0,
                                              static_cast<std::int32_t>(b.width * kPixel), TESSRO_CAP_BUTT, TESSRO_JOIN_MITRE, nullptr));
            };
            stroke(after);
            SetUp();  // a fresh context: its coverage all clear
            stroke(fresh);
            EXPECT_EQ(fresh.bytes(), after.bytes());
            EXPECT_NE(std::vector<BYTE>(fresh.bytes().size(), 0), fresh.bytes());
        }
    }
}
