#include "raster/TessroDrawInternal.h"
#include "tests/raster/TessroDrawSupport.h"
#include <algorithm>
#include <cstdlib>

namespace {

// The device pixels of an 8-bit target that hold a non-zero value, as (left, top, right, bottom).
std::vector<int> InkBounds(const Target& t, int width, int height) {
    int l = width, tp = height, r = 0, b = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (t.Pixel(x, y) != 0) {
                l = std::min(l, x), tp = std::min(tp, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
            }
    return {l, tp, r, b};
}

class FillTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        Attach(target_, 1);  // grey levels: a flat colour is one byte value
        ASSERT_EQ(0, TessroSetColour(ctx, 0xFFFFFF));
    }
    Target target_{100, 100, 8};
};

TEST_F(FillTest, RectangleCornersRoundToPixelEdgesInEitherOrder) {
    const TessroPoint rect[2] = {User(10.5, 20.25), User(30.5, 40.75)};
    ASSERT_EQ(0, TessroFillRectangle(ctx, rect));
    EXPECT_EQ(std::vector<int>({11, 59, 31, 80}), InkBounds(target_, 100, 100));
    EXPECT_EQ(std::vector<DWORD>({11, 59, 31, 80}), Changed());
    for (int y = 59; y < 80; ++y)
        for (int x = 11; x < 31; ++x) ASSERT_EQ(255u, target_.Pixel(x, y));

    std::vector<BYTE> first = target_.bytes();
    std::fill(target_.bytes().begin(), target_.bytes().end(), 0);
    const TessroPoint swapped[2] = {User(30.5, 20.25), User(10.5, 40.75)};
    ASSERT_EQ(0, TessroFillRectangle(ctx, swapped));
    EXPECT_EQ(first, target_.bytes());
}

TEST_F(FillTest, EmptyAndClippedOperationsGrowTheChangedAreaOnlyByWhatIsDrawn) {
    const TessroPoint thin[2] = {Device(5.1, 5), Device(5.4, 9)};
    ASSERT_EQ(0, TessroFillRectangle(ctx, thin));
    EXPECT_EQ(kEmptyChange, Changed());
    EXPECT_EQ(0, TessroFillRectangle(ctx, nullptr));
    EXPECT_EQ(0, TessroFillPoint(ctx, nullptr));

    ASSERT_EQ(0, FillDevice(-20, 90, 10, 130));
    EXPECT_EQ(std::vector<DWORD>({0, 90, 10, 100}), Changed());
    EXPECT_EQ(std::vector<int>({0, 90, 10, 100}), InkBounds(target_, 100, 100));

    const TessroPoint inside = Device(5.99, 50.5), outside = Device(-0.01, 50.5);
    ASSERT_EQ(0, TessroFillPoint(ctx, &inside));
    EXPECT_EQ(255u, target_.Pixel(5, 50));
    EXPECT_EQ(0u, target_.Pixel(6, 50));
    EXPECT_EQ(std::vector<DWORD>({0, 50, 10, 100}), Changed());
    ASSERT_EQ(0, TessroFillPoint(ctx, &outside));
    EXPECT_EQ(std::vector<DWORD>({0, 50, 10, 100}), Changed());

    // Measuring styles leave the changed area alone, whatever they measure.
    ASSERT_EQ(0, TessroClearChangedBounds(ctx));
    for (DWORD style : {kTessroFillStatistics, kTessroFillHitTest}) {
        ctx->fillStyle = style;
        FillDevice(0, 0, 10, 10);
        EXPECT_EQ(kEmptyChange, Changed());
    }
}

// Flat points take a path of their own: each must draw and record what a one-pixel rectangle
// draws through the row loop, on every target that path serves (8-bit palette and grey with
// random pattern words, so that a wrong row or byte of the pattern shows, 32 bits with and
// without the fourth byte) and on two that it leaves to the general path; points outside the
// target included.
TEST_F(DrawTest, PointsDrawWhatOnePixelRectanglesDraw) {
    const struct {
        WORD bits;
        DWORD mode, compression;
    } targets[] = {{8, 0, 0}, {8, 1, 0}, {32, 0, 0}, {32, 0, TESSRO_BI_TRANSPARENCY}, {16, 0, 0}, {4, 0, 0}};
    for (const auto& k : targets) {
        SCOPED_TRACE(testing::Message() << k.bits << " bits, mode " << k.mode << ", compression " << k.compression);
        Target points(37, 23, k.bits, k.compression), rectangles(37, 23, k.bits, k.compression);
        std::uint32_t seed = 11;
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int round = 0; round < 3; ++round) {
            DWORD pattern[4];
            for (DWORD& w : pattern) w = next();
            for (int i = 0; i < 60; ++i) {
                const double x = static_cast<int>(next() % 45) - 4, y = static_cast<int>(next() % 31) - 4;
                Attach(points, k.mode);
                ASSERT_EQ(0, TessroSetColour(ctx, 0x80C040 + round));
                std::memcpy(ctx->pattern, pattern, sizeof pattern);
                ASSERT_EQ(0, TessroClearChangedBounds(ctx));
                const TessroPoint p = Device(x + 0.5, y + 0.25);
                ASSERT_EQ(0, TessroFillPoint(ctx, &p)) << TessroGetLastError(ctx) << " at " << x << "," << y;
                const std::vector<DWORD> pointChange = Changed();
                Attach(rectangles, k.mode);
                ASSERT_EQ(0, TessroSetColour(ctx, 0x80C040 + round));
                std::memcpy(ctx->pattern, pattern, sizeof pattern);
                ASSERT_EQ(0, TessroClearChangedBounds(ctx));
                ASSERT_EQ(0, FillDevice(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + 1,
                                        static_cast<int>(y) + 1));
                ASSERT_EQ(Changed(), pointChange) << x << "," << y;
                ASSERT_EQ(rectangles.bytes(), points.bytes()) << x << "," << y;
            }
        }
    }
}

TEST_F(DrawTest, CombinationsWithoutARoutineFailBeforeAnyPixelIsWritten) {
    struct Case {
        const char* name;
        WORD bits;
        DWORD style;
        bool nullBits;
        DWORD regionKind;  // 0 none, 2 sub-rows (read no further than its kind by the checks)
        TessroError code;
    };
    const Case cases[] = {
        {"no style", 8, kTessroFillNone, false, 0, TESSRO_ERROR_UNDEFINED_FILL_STYLE},
        {"no bits", 8, kTessroFillFlat, true, 0, TESSRO_ERROR_NO_BITMAP},
        {"xor on 2 bits", 2, kTessroFillXor, false, 0, TESSRO_ERROR_INVALID_BITMAP_DEPTH},
        {"xor with coverage", 8, kTessroFillXor, false, 2, TESSRO_ERROR_INVALID_SCANLINE_ROUTINE},
        {"transparent on 8 bits", 8, 4, false, 0, TESSRO_ERROR_MUST_BE_32BPP},
        {"shading style", 32, 24, false, 0, TESSRO_ERROR_INVALID_SCANLINE_ROUTINE},
        {"undefined style", 32, 40, false, 0, TESSRO_ERROR_UNDEFINED_FILL_STYLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(8, 8, c.bits);
        std::fill(t.bytes().begin(), t.bytes().end(), 0x5A);
        const std::vector<BYTE> before = t.bytes();
        height_ = 8;
        ASSERT_EQ(0, TessroSetBitmap(ctx, t.header(), c.nullBits ? nullptr : t.bits(), 0));
        ctx->fillStyle = c.style;
        const TessroClipRegion region = {c.regionKind - 1, 0, 0, 8, 8};
        if (c.regionKind != 0) {
            ASSERT_EQ(0, TessroSetClipRegion(ctx, &region));
        }
        EXPECT_EQ(-1, FillDevice(0, 0, 8, 8));
        EXPECT_EQ(c.code, LastError());
        EXPECT_EQ(before, t.bytes());
        // The changed area has grown all the same.
        EXPECT_EQ(std::vector<DWORD>({0, 0, 8, 8}), Changed());
    }
    EXPECT_EQ(-1, TessroFillRectangle(nullptr, nullptr));
}

// A target whose rows end on a word boundary, filled to the end of its last row: even a
// read-modify-write that changes nothing must not touch the word after the bitmap (the exact
// size makes AddressSanitizer see it).
TEST_F(DrawTest, SpansEndingOnAWordBoundaryStopThere) {
    for (WORD bits : {1, 2, 4, 8, 16}) {
        SCOPED_TRACE(bits);
        const LONG width = 64 / bits;
        Target t(width, 2, bits);
        ASSERT_EQ(8u * 2, t.bytes().size());
        Attach(t);
        ASSERT_EQ(0, TessroSetRawColour(ctx, 0xFFFFFFFFu));
        ASSERT_EQ(0, FillDevice(width / 2, 0, width, 2));
        if (bits != 2) {  // no XOR on 2 bits
            ASSERT_EQ(0, TessroSetXorColour(ctx, 0xFFFFFFFFu));
            ASSERT_EQ(0, FillDevice(width / 2 + 1, 1, width, 2));
        }
        EXPECT_EQ(std::vector<BYTE>({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
                  std::vector<BYTE>(t.bytes().begin(), t.bytes().begin() + 8));
    }
}

TEST_F(DrawTest, FlatSpansMergeOnlyTheirOwnPixels) {
    Target t(64, 8, 1);
    Attach(t);
    ASSERT_EQ(0, TessroSetRawColour(ctx, 0xFFFFFFFF));
    ASSERT_EQ(0, FillDevice(3, 0, 10, 1));
    EXPECT_EQ(0x1F, t.bytes()[0]);
    EXPECT_EQ(0xC0, t.bytes()[1]);
    EXPECT_EQ(0, t.bytes()[2]);
    // From a word boundary: the whole word.
    ASSERT_EQ(0, FillDevice(32, 1, 64, 2));
    EXPECT_EQ(std::vector<BYTE>({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
              std::vector<BYTE>(t.bytes().begin() + 8, t.bytes().begin() + 16));
}

TEST_F(DrawTest, FlatPatternsRepeatEveryFourRows) {
    Target t(16, 8, 4);
    Attach(t);
    ASSERT_EQ(0, TessroSetColour(ctx, 0x3366CC));
    ASSERT_EQ(0, FillDevice(1, 0, 15, 8));
    bool rowsDiffer = false;
    for (int x = 1; x < 15; ++x) {
        EXPECT_EQ(t.Pixel(x, 0), t.Pixel(x, 4));
        rowsDiffer |= t.Pixel(x, 0) != t.Pixel(x, 1);
    }
    EXPECT_TRUE(rowsDiffer);
    EXPECT_EQ(0u, t.Pixel(0, 0));
    EXPECT_EQ(0u, t.Pixel(15, 0));

    // 8 bits: rows of one index are stored as runs, dithered rows word by word; either way a
    // pixel holds the pattern byte of its row and column, from any start column.
    for (DWORD colour : {0x000000u, 0xFFFFFFu, 0x3366CCu, 0x7F4010u}) {
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        Target bytes(32, 8, 8);
        Attach(bytes);
        ASSERT_EQ(0, TessroSetColour(ctx, colour));
        ASSERT_EQ(0, FillDevice(3, 1, 29, 7));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 3 && x < 29 && y >= 1 && y < 7;
                const DWORD expected = inside ? (ctx->pattern[y & 3] >> (8 * (x & 3))) & 0xFF : 0;
                ASSERT_EQ(expected, bytes.Pixel(x, y)) << x << ", " << y;
            }
        }
    }

    Target wide(4, 4, 32);
    Attach(wide);
    ASSERT_EQ(0, TessroSetColour(ctx, 0x3366CC));
    ASSERT_EQ(0, FillDevice(0, 0, 4, 4));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(0xCC6633u, wide.Pixel(3, y));
}

TEST_F(DrawTest, XorTwiceRestoresTheTarget) {
    for (WORD bits : {1, 4, 8, 16, 32}) {
        SCOPED_TRACE(bits);
        Target t(40, 3, bits);
        for (size_t i = 0; i < t.bytes().size(); ++i) t.bytes()[i] = static_cast<BYTE>(i * 37);
        const std::vector<BYTE> before = t.bytes();
        Attach(t);
        ASSERT_EQ(0, TessroSetXorColour(ctx, 0xFFFFFFFF));
        const TessroPoint pixel = Device(7.5, 1.5);
        ASSERT_EQ(0, TessroFillPoint(ctx, &pixel));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x) {
                const DWORD mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
                Target original = t;
                original.bytes() = before;
                const DWORD expected = (x == 7 && y == 1) ? original.Pixel(x, y) ^ mask : original.Pixel(x, y);
                ASSERT_EQ(expected, t.Pixel(x, y)) << x << "," << y;
            }
        ASSERT_EQ(0, TessroFillPoint(ctx, &pixel));
        ASSERT_EQ(0, FillDevice(3, 0, 37, 3));
        ASSERT_EQ(0, FillDevice(3, 0, 37, 3));
        EXPECT_EQ(before, t.bytes());
    }
}

// Each routine for long runs this processor can run stores what the pixel-by-pixel fill
// stores, and nothing around it: at every pixel's start within a 64-byte line and a few starts
// between pixels, for lengths about the stores' widths, over one row and several, with a step
// that keeps the rows' alignment, one that does not, and rows end to end in memory either way up.
TEST(LongRunFill, StoresExactlyThePixelsOfThePlainFill) {
    ASSERT_NE(nullptr, TessroLongRunFill32());
    TessroPixelFill32 fills[kTessroLongRunFillKinds];
    const int kinds = TessroLongRunFills32(fills);
    ASSERT_GE(kinds, 1);
    EXPECT_EQ(TessroLongRunFill32(), fills[0]);
    const DWORD value = 0x89ABCDEFu;
    const std::ptrdiff_t kWidest = 1044;
    // Each buffer from a 64-byte aligned base of its own (the two need not be aligned alike), so
    // that the offset sets the alignment; the same bytes from each base on, and the bytes before
    // the bases left alone.
    std::vector<BYTE> ours(128 + 4 * kWidest), plain(ours.size());
    auto base = [](std::vector<BYTE>& v) {
        return v.data() + ((64 - (reinterpret_cast<std::uintptr_t>(v.data()) & 63)) & 63);
    };
    const std::size_t length = ours.size() - 64;
    std::vector<int> offsets = {1, 2, 3, 6, 61};
    for (int offset = 0; offset <= 64; offset += 4) offsets.push_back(offset);
    for (int kind = 0; kind < kinds; ++kind) {
        for (int offset : offsets) {
            for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 47, 48, 63, 64, 65, 95, 127, 128, 129, 200, 260, 261}) {
                for (int rows : {1, 3}) {
                    for (std::ptrdiff_t step : {std::ptrdiff_t(1040), kWidest, std::ptrdiff_t(4 * n), std::ptrdiff_t(-4 * n),
                                                -kWidest}) {
                        if (4 * n > std::abs(step) && rows > 1) continue;
                        for (std::vector<BYTE>* v : {&ours, &plain}) {
                            std::fill(v->begin(), v->end(), BYTE(0x5A));
                            for (std::size_t i = 0; i < length; ++i) base(*v)[i] = static_cast<BYTE>(i * 13 + 5);
                        }
                        // Upward rows start from the last row's place.
                        const std::ptrdiff_t first = offset + (step < 0 ? -step * (rows - 1) : 0);
                        fills[kind](base(ours) + first, step, rows, value, n);
                        for (int k = 0; k < rows; ++k) TessroFillPixels32(base(plain) + first + k * step, value, n);
                        ASSERT_TRUE(std::equal(base(plain), base(plain) + length, base(ours)) &&
                                    std::all_of(ours.data(), base(ours), [](BYTE b) { return b == 0x5A; }))
                            << "routine " << kind << ", offset " << offset << ", " << n << " pixels, " << rows
                            << " rows, step " << step;
                    }
                }
            }
        }
    }
}

}  // namespace
