// Both coverage fillers against shapes whose exact coverage is known, and against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "components/vector/CoverageFiller.h"
#include "components/vector/TessroCoverageFiller.h"

using vector::CoverageFiller;
using vector::FillRule;
using vector::Polygon;

namespace {

// Width and height of the target in pixels, and also the dimensions of the buffer that receives
// the coverage.
const int kSize = 24;

// Collects the coverage handed over row by row. Pixels that no row reports stay at zero, so a
// filler may skip empty rows.
struct Grid : vector::CoverageSink {
    float cells[kSize][kSize] = {};
    int rows = 0;
    void Row(int y, int x0, int x1, const float* coverage) override
    {
        // A failed assertion returns from Row, so bad coordinates are reported without being
        // written to cells. x1 may equal kSize because it is one past the last pixel.
        ASSERT_GE(y, 0);
        ASSERT_LT(y, kSize);
        ASSERT_GE(x0, 0);
        ASSERT_LE(x1, kSize);
        ++rows;
        // The coverage values start at x0, not at column 0, hence the shifted index.
        for (int x = x0; x < x1; ++x)
            cells[y][x] = coverage[x - x0];
    }
    // Full pixels count 1 and partly covered ones their fraction, so the sum is the covered area
    // in square pixels.
    double Total() const
    {
        double sum = 0;
        for (auto& row : cells)
            for (float c : row)
                sum += c;
        return sum;
    }
};

// Clockwise as seen with y pointing down. The other order traces the same corners with the
// opposite winding, which cancels an enclosing clockwise shape under the nonzero rule.
Polygon Rect(double x0, double y0, double x1, double y1, bool clockwise = true)
{
    Polygon p;
    p.closed = true;
    if (clockwise)
        p.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    else
        p.points = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return p;
}

class FillerTest : public testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<CoverageFiller> Make()
    {
        // Any name other than "tessro" yields the scanline filler, so a new filler needs its own
        // branch here as well as an entry in the instantiation below.
        if (std::string(GetParam()) == "tessro") {
            auto filler = std::make_unique<vector::TessroCoverageFiller>();
            EXPECT_TRUE(filler->IsReady());
            return filler;
        }
        return std::make_unique<vector::ScanlineFiller>();
    }
};

TEST_P(FillerTest, CoverageOfKnownShapes)
{
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        FillRule rule;
        double area;        // expected total coverage
        int x, y;           // a probe pixel
        double probe;       // its expected coverage
    };
    const double pi = 3.14159265358979;
    Polygon circle;
    circle.closed = true;
    // A 64-sided polygon of radius 8. Its expected area is that of 64 triangles, 64 * 0.5 * 8 * 8
    // * sin(2 pi / 64), about 200.7, slightly less than the true circle's 201.1.
    for (int i = 0; i < 64; ++i)
        circle.points.push_back({12 + 8 * std::cos(2 * pi * i / 64), 12 + 8 * std::sin(2 * pi * i / 64)});
    // Areas follow from the corners: the half pixel edge gives 7.5 * 4 = 30, the ring 18 * 18 - 10
    // * 10 = 224, and the clipped strip keeps only 4 columns of 24 rows.
    const Case cases[] = {
        {"aligned square", {Rect(2, 3, 10, 7)}, FillRule::kNonZero, 32, 5, 5, 1},
        {"half pixel edge", {Rect(2.5, 3, 10, 7)}, FillRule::kNonZero, 30, 2, 5, 0.5},
        {"ring even-odd", {Rect(2, 2, 20, 20), Rect(6, 6, 16, 16)}, FillRule::kEvenOdd, 224, 10, 10, 0},
        {"ring nonzero same winding", {Rect(2, 2, 20, 20), Rect(6, 6, 16, 16)}, FillRule::kNonZero, 324, 10, 10, 1},
        {"ring nonzero opposite winding", {Rect(2, 2, 20, 20), Rect(6, 6, 16, 16, false)}, FillRule::kNonZero, 224, 10, 10, 0},
        {"circle", {circle}, FillRule::kNonZero, 64 * 0.5 * 64 * std::sin(2 * pi / 64) * 1.0, 12, 12, 1},
        {"clipped at the edges", {Rect(-5, -5, 4, 30)}, FillRule::kNonZero, 4 * 24, 0, 23, 1},
        {"outside", {Rect(30, 30, 40, 40)}, FillRule::kNonZero, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        // A new filler for each case keeps the cases independent. The extra 0.5 in the area
        // tolerance gives the empty result, whose percentage would be zero, some room too.
        Make()->Fill(c.polygons, c.rule, kSize, kSize, grid);
        // Area within a few percent: the fillers sample edges differently.
        EXPECT_NEAR(grid.Total(), c.area, 0.03 * c.area + 0.5);
        EXPECT_NEAR(grid.cells[c.y][c.x], c.probe, 0.08);
    }
}

INSTANTIATE_TEST_SUITE_P(Fillers, FillerTest, testing::Values("scanline", "tessro"));

TEST(CoverageFillers, AgreePixelByPixelOnACurvedShape)
{
    Polygon star;
    star.closed = true;
    const double pi = 3.14159265358979;
    // Ten corners 36 degrees apart alternate between radius 11 and 4.5. The first tip is at (12,
    // 1), and the whole star stays inside the 24 pixel target.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 4.5 : 11;
        star.points.push_back({12 + r * std::sin(pi * i / 5), 12 - r * std::cos(pi * i / 5)});
    }
    Grid a, b;
    vector::ScanlineFiller scanline;
    vector::TessroCoverageFiller tessro;
    scanline.Fill({star}, FillRule::kNonZero, kSize, kSize, a);
    tessro.Fill({star}, FillRule::kNonZero, kSize, kSize, b);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            EXPECT_NEAR(a.cells[y][x], b.cells[y][x], 0.15) << x << "," << y;
}

// One filler draws many shapes with one mask, clearing only what each drew: every shape must
// hand on exactly the rows a fresh filler hands on (nothing left over from a larger, shifted
// or clipped shape before it), for random polygons under both rules, within and across the
// target's edges.
TEST(CoverageFillers, AReusedFillerHandsOnWhatAFreshOneDoes)
{
    // Records each call with its position and extent, so the comparison also catches rows that
    // arrive in another order or with extra zero pixels at the ends.
    struct Rows : vector::CoverageSink {
        std::vector<std::vector<float>> rows;
        void Row(int y, int x0, int x1, const float* coverage) override
        {
            std::vector<float> row = {float(y), float(x0), float(x1)};
            row.insert(row.end(), coverage, coverage + (x1 - x0));
            rows.push_back(row);
        }
    };
    // A fixed seed gives the same shapes on every run, so a failing shape number can be
    // reproduced.
    std::uint32_t seed = 3;
    const auto next = [&seed](double range) {
        // Unsigned arithmetic wraps at 32 bits by definition. The upper 24 bits divided by 2^24
        // give a fraction from 0 up to but excluding 1, which is scaled to the range.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24) * range;
    };
    vector::TessroCoverageFiller reused;
    for (int shape = 0; shape < 60; ++shape) {
        std::vector<Polygon> polygons(1 + shape % 3);
        // Every fourth shape may be up to 61 across and the three after it at most 13, so small
        // shapes follow large ones on the same mask. Centres run from -10 to 50 across a target 40
        // wide, which brings in clipping.
        const double cx = next(60) - 10, cy = next(50) - 10, size = 1 + next(shape % 4 == 0 ? 60 : 12);
        for (Polygon& p : polygons) {
            p.closed = true;
            // Three to eight corners, since next(6) stays below 6.
            const int corners = 3 + static_cast<int>(next(6));
            for (int i = 0; i < corners; ++i)
                p.points.push_back({cx + next(size) - size / 2, cy + next(size) - size / 2});
        }
        const FillRule rule = shape % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;
        Rows fromReused, fromFresh;
        reused.Fill(polygons, rule, 40, 30, fromReused);
        vector::TessroCoverageFiller fresh;
        fresh.Fill(polygons, rule, 40, 30, fromFresh);
        // Exact equality is intended: both fillers run the same code on the same input, so any
        // difference comes from state kept between shapes.
        ASSERT_EQ(fromFresh.rows, fromReused.rows) << "shape " << shape;
    }
}

}  // namespace
