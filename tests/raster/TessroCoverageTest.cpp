// Thin steep spans: where a row's edges neither start nor end within it and keep their order,
// its five sub-rows are stepped in one pass, and a span whose starts lie in one coverage word
// and whose stops in it or the next is summed into those words at once. A sampled clip region
// that holds the whole clip rectangle sends a fill through the general loop instead (sub-row by
// sub-row, span by span), so the two must leave the same pixels: on 8-bit grey (white over
// black leaves the coverage itself) and on a patterned 32-bit target (the flat colour's writer).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/TessroRegion.h"
#include "tests/raster/TessroPathSupport.h"

namespace {

// A sampled region record over [left, right) x [top, bottom) whose every sub-row holds that
// whole width: one literal sub-row, then a zero delta repeated over the rest.
std::vector<BYTE> WholeRegion(const std::int32_t clip[4]) {
    std::vector<DWORD> words = {1u,
                                static_cast<DWORD>(clip[0]),
                                static_cast<DWORD>(clip[1]),
                                static_cast<DWORD>(clip[2]),
                                static_cast<DWORD>(clip[3]),
                                0u,
                                static_cast<DWORD>(clip[0]) << kTessroUnitShift,
                                (static_cast<DWORD>(clip[2]) << kTessroUnitShift) | kTessroRegionEnd,
                                kTessroRegionEnd | static_cast<DWORD>((clip[3] - clip[1]) * kTessroSubRows),
                                0u,
                                0u};
    words[5] = static_cast<DWORD>(words.size() * 4);
    std::vector<BYTE> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// A band of the given width (measured along x) down a polyline of steep pieces: the points
// left to right along the top, back along the shifted copy.
void Band(PathBuilder& p, const std::vector<std::pair<double, double>>& line, double width) {
    p.Move(line[0].first, line[0].second);
    for (size_t i = 1; i < line.size(); ++i) p.Line(line[i].first, line[i].second);
    for (size_t i = line.size(); i-- > 0;) p.Line(line[i].first + width, line[i].second);
    p.Close();
}

// The targets: 8-bit grey and 32 bits (seventeen columns a pixel), the 8-bit palette and 4 bits
// (five columns).
struct Depth {
    WORD bits;
    DWORD mode;
    const char* name;
} const kDepths[] = {{8, 1, "8-bit grey"}, {32, 0, "32 bits"}, {8, 0, "8-bit palette"}, {4, 0, "4 bits"}};

class SteepCoverageTest : public DrawTest {
protected:
    // The path filled in white (grey: the coverage itself) or a colour over a pattern (the
    // others), directly or through the whole region; answers the target's bytes.
    std::vector<BYTE> Fill(const Depth& depth, int width, int height, const PathBuilder& p, DWORD rule,
                           const std::int32_t clip[4], bool throughRegion) {
        Target t(width, height, depth.bits);
        const bool grey = depth.mode == 1;
        for (size_t i = 0; i < t.bytes().size(); ++i) t.bytes()[i] = grey ? 0 : static_cast<BYTE>(i * 29 + 7);
        if (depth.bits == 8 && !grey) {
            // Palette indices: the pattern stays within the palette's entries.
            for (BYTE& b : t.bytes()) b = static_cast<BYTE>(b % 200);
        }
        const std::vector<BYTE> region = WholeRegion(clip);
        Attach(t, depth.mode);
        if (depth.bits == 8 && !grey) {
            EXPECT_EQ(0, TessroSetPalette(ctx, TessroSelectPalette(ctx, 0)));
        }
        EXPECT_EQ(0, TessroSetColour(ctx, grey ? 0xFFFFFF : 0x3060C0));
        EXPECT_EQ(0, TessroSetAntialias(ctx, 1));
        EXPECT_EQ(0, TessroSetDeviceClipRectangle(ctx, clip));
        if (throughRegion) {
            EXPECT_EQ(0, TessroSetClipRegion(ctx, reinterpret_cast<const TessroClipRegion*>(region.data())));
        }
        EXPECT_EQ(0, TessroFillPath(ctx, p.points.data(), p.verbs.data(), p.count(), rule));
        EXPECT_EQ(0, TessroSetClipRegion(ctx, nullptr));
        return t.bytes();
    }
};

TEST_F(SteepCoverageTest, ThinSteepSpansCoverAsTheSubRowLoop) {
    const int kWidth = 70, kHeight = 48;
    struct Shape {
        const char* name;
        void (*build)(PathBuilder&);
    } shapes[] = {
        {"leaning right, rows whole",
         [](PathBuilder& p) { Band(p, {{10.3, 0.0}, {16.1, 48.0}}, 3.0); }},
        {"leaning left, ends inside rows",
         [](PathBuilder& p) { Band(p, {{40.7, 2.3}, {33.2, 45.55}}, 2.6); }},
        {"across word boundaries (x near multiples of four)",
         [](PathBuilder& p) { Band(p, {{3.9, 1.1}, {8.05, 44.9}}, 1.2); }},
        {"narrower than a pixel",
         [](PathBuilder& p) { Band(p, {{22.45, 0.6}, {25.8, 47.3}}, 0.35); }},
        {"wider than a word",
         [](PathBuilder& p) { Band(p, {{50.2, 3.4}, {45.1, 44.0}}, 6.7); }},
        {"zigzag",
         [](PathBuilder& p) {
             Band(p, {{2.5, 0.5}, {8.5, 24.0}, {14.5, 0.5}, {20.5, 24.0}, {26.5, 47.5}, {32.5, 24.0}, {38.5, 47.5}}, 3.0);
         }},
        {"zigzag of sharp teeth",
         [](PathBuilder& p) { Band(p, {{40.2, 1.0}, {44.9, 46.6}, {49.6, 1.0}, {54.3, 46.6}, {59.0, 1.0}}, 1.9); }},
        {"bands that cross",
         [](PathBuilder& p) {
             Band(p, {{12.2, 0.9}, {30.6, 47.1}}, 2.2);
             Band(p, {{31.4, 0.4}, {11.9, 46.3}}, 2.8);
         }},
        {"a band inside another, against it",
         [](PathBuilder& p) {
             Band(p, {{20.1, 0.2}, {27.9, 47.8}}, 9.0);
             p.Move(23.0, 4.4).Line(26.9, 43.2).Line(29.7, 43.2).Line(25.8, 4.4).Close();
         }},
        {"a wedge closing to a point",
         [](PathBuilder& p) { p.Move(30.0, 0.7).Line(35.6, 0.7).Line(33.1, 46.2).Close(); }},
    };
    const std::int32_t clips[][4] = {{0, 0, kWidth, kHeight}, {11, 3, 43, 40}, {24, 0, 25, kHeight}};
    int compared = 0;
    for (const Shape& shape : shapes) {
        for (DWORD rule : {TESSRO_RULE_NONZERO, TESSRO_RULE_EVEN_ODD}) {
            for (const auto& clip : clips) {
                for (const Depth& depth : kDepths) {
                    SCOPED_TRACE(testing::Message() << shape.name << ", rule " << rule << ", clip " << clip[0] << ".."
                                                    << clip[2] << " x " << clip[1] << ".." << clip[3] << ", " << depth.name);
                    PathBuilder p(kHeight);
                    shape.build(p);
                    const std::vector<BYTE> direct = Fill(depth, kWidth, kHeight, p, rule, clip, false);
                    ASSERT_EQ(Fill(depth, kWidth, kHeight, p, rule, clip, true), direct);
                    // Each shape lies within the whole target, not always within the smaller clips.
                    if (depth.mode == 1 && &clip == &clips[0]) {
                        EXPECT_NE(std::vector<BYTE>(direct.size(), 0), direct);
                    }
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(static_cast<int>(sizeof(shapes) / sizeof(shapes[0])) * 2 * 3 * 4, compared);
}

// Many thin steep bands at random places, slopes, widths and heights, both ways up, under both
// rules and on both writers.
TEST_F(SteepCoverageTest, RandomThinSteepBandsCoverAsTheSubRowLoop) {
    const int kWidth = 61, kHeight = 37;
    unsigned seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    const std::int32_t clip[4] = {0, 0, kWidth, kHeight};
    for (int set = 0; set < 120; ++set) {
        PathBuilder p(kHeight);
        const int bands = 1 + next(4);
        for (int b = 0; b < bands; ++b) {
            const double top = next(200) / 20.0, bottom = kHeight - next(200) / 20.0;
            const double x0 = 2 + next(1100) / 20.0, lean = (next(2) ? 1 : -1) * next(160) / 20.0;
            const double width = 0.1 + next(100) / 20.0;
            if (next(2)) {
                Band(p, {{x0, top}, {x0 + lean, bottom}}, width);
            } else {
                Band(p, {{x0 + lean, bottom}, {x0, top}}, width);  // the other way round
            }
        }
        const DWORD rule = next(2) ? TESSRO_RULE_NONZERO : TESSRO_RULE_EVEN_ODD;
        for (const Depth& depth : kDepths) {
            SCOPED_TRACE(testing::Message() << "set " << set << ", " << depth.name);
            ASSERT_EQ(Fill(depth, kWidth, kHeight, p, rule, clip, true), Fill(depth, kWidth, kHeight, p, rule, clip, false));
        }
    }
}

}  // namespace
