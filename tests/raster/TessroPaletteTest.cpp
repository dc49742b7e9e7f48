#include <cstdint>
#include <set>

#include "tests/raster/TessroTestSupport.h"

namespace {

DWORD Rgb(const PALETTEENTRY& e) { return (e.peRed << 16) | (e.peGreen << 8) | e.peBlue; }

std::vector<PALETTEENTRY> Entries(const LOGPALETTE* p) {
    return std::vector<PALETTEENTRY>(p->palPalEntry, p->palPalEntry + p->palNumEntries);
}

TEST_F(TessroTest, TheBuiltInPaletteHoldsTheSystemColoursTheCubeAndTheGreys) {
    const LOGPALETTE* p = TessroSelectPalette(ctx, 3);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, ctx->paletteMode);  // modes above 2 select the given palette
    EXPECT_EQ(0x300, p->palVersion);
    ASSERT_EQ(256, p->palNumEntries);
    const struct {
        int index;
        DWORD rgb;
    } spots[] = {{0, 0x000000}, {7, 0xC0C0C0}, {8, 0xC0DCC0}, {9, 0xA6CAF0}, {100, 0x3300CC},
                 {246, 0xFFFBF0}, {247, 0xA0A0A4}, {248, 0x808080}, {255, 0xFFFFFF}};
    for (const auto& s : spots) EXPECT_EQ(s.rgb, Rgb(p->palPalEntry[s.index])) << s.index;
    std::set<DWORD> colours;
    for (const PALETTEENTRY& e : Entries(p)) {
        EXPECT_EQ(0, e.peFlags);
        colours.insert(Rgb(e));
    }
    for (int i = 0; i < kTessroCubeAndGreyEntries; ++i) {
        const DWORD c = TessroCubeGreyColour(i);
        EXPECT_EQ(1u, colours.count((TessroRed(c) << 16) | (TessroGreen(c) << 8) | TessroBlue(c))) << i;
    }
    EXPECT_EQ(0x090909u, TessroCubeGreyColour(217));
    EXPECT_EQ(0xFFFFFFu, TessroCubeGreyColour(246));
}

TEST_F(TessroTest, SelectingAPaletteForgetsTheFlatColourButNotTheFillStyle) {
    SetTarget(kTessroFormat32);
    ASSERT_EQ(0, TessroSetColour(ctx, 0x123456));
    TessroSelectPalette(ctx, 0);
    EXPECT_EQ(0u, ctx->rememberedColour);
    EXPECT_EQ(0u, ctx->pattern[0]);
    EXPECT_EQ(kTessroFillFlat, ctx->fillStyle);
    // Colour 0 now equals the remembered colour: the all-zero pattern stays.
    ASSERT_EQ(0, TessroSetColour(ctx, 0));
    EXPECT_EQ(0u, ctx->pattern[0]);
}

TEST_F(TessroTest, GivenPaletteModeMatchesEntriesDirectlySkippingFlaggedOnesAndPreferringHighIndices) {
    Palette palette({Entry(0, 0, 0), Entry(255, 255, 255), Entry(250, 0, 0, 0x80), Entry(200, 0, 0),
                     Entry(0, 0, 0)});
    ASSERT_EQ(0, TessroSetPalette(ctx, palette));
    for (int j = 0; j < 5; ++j) EXPECT_EQ(j, ctx->cubeMap[j]);
    EXPECT_EQ(200u, ctx->componentRed[3]);
    EXPECT_EQ(255u, ctx->componentBlue[1]);
    const struct {
        DWORD r, g, b;
        int index;
    } cases[] = {
        {0, 0, 0, 4},        // black twice: the higher index
        {255, 0, 0, 3},      // the flagged pure red is never chosen
        {255, 255, 255, 1},  //
        {90, 90, 90, 4},     // nearer black than white
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.index, TessroInverseIndex(ctx, TessroInverseCell(c.r, c.g, c.b))) << c.r << "," << c.g;
    }
    for (DWORD cell = 0; cell < kTessroInverseTableCells; ++cell) ASSERT_NE(2, TessroInverseIndex(ctx, cell));
}

TEST_F(TessroTest, CubeModesMapTheBuiltInColoursAndSearchCubeOrCubeAndGreys) {
    const LOGPALETTE* builtIn = TessroSelectPalette(ctx, 0);
    ASSERT_EQ(0, TessroSetPalette(ctx, builtIn));
    // Every built-in cube and grey colour is in the palette, so each maps to its own colour.
    for (int i = 0; i < kTessroCubeAndGreyEntries; ++i) {
        const DWORD c = TessroCubeGreyColour(i);
        const PALETTEENTRY& e = builtIn->palPalEntry[ctx->cubeMap[i]];
        ASSERT_EQ((TessroRed(c) << 16) | (TessroGreen(c) << 8) | TessroBlue(c), Rgb(e)) << i;
    }
    // Palette-to-cube keeps the last built-in entry mapped to each palette entry: black is both
    // cube entry 0 and grey 0 (216).
    EXPECT_EQ(1, ctx->paletteToCube[ctx->cubeMap[1]]);
    EXPECT_EQ(216, ctx->paletteToCube[ctx->cubeMap[0]]);
    // Grey ramp: 17 copies of each grey's index.
    EXPECT_EQ(ctx->cubeMap[216 + 1], ctx->greyRamp[17]);
    EXPECT_EQ(ctx->cubeMap[216 + 30], ctx->greyRamp[526]);
    // The colour (8, 8, 8) (cell 1, 1, 1) is nearest grey 9 among cube and greys, black in the cube.
    const DWORD cell = TessroInverseCell(8, 8, 8);
    EXPECT_EQ(0x090909u, Rgb(builtIn->palPalEntry[TessroInverseIndex(ctx, cell)]));
    TessroSelectPalette(ctx, 2);
    ASSERT_EQ(0, TessroSetPalette(ctx, builtIn));
    EXPECT_EQ(0x000000u, Rgb(builtIn->palPalEntry[TessroInverseIndex(ctx, cell)]));
    // Grey dither rows of grey 0 (row 0: ramp offsets 16, 3, 13, 0 = black) and grey 255.
    EXPECT_EQ(ctx->cubeMap[216] * 0x01010101u, ctx->greyDitherRows[0][0]);
    EXPECT_EQ(ctx->cubeMap[246] * 0x01010101u, ctx->greyDitherRows[3][255]);
}

TEST_F(TessroTest, GreyDitherRowsStepThroughTheRampByTheirOffsets) {
    // A palette of the 31 built-in greys makes ramp index = grey number.
    std::vector<PALETTEENTRY> greys;
    for (int k = 0; k < 31; ++k) {
        const BYTE v = static_cast<BYTE>((17 * k + 1) / 2);
        greys.push_back(Entry(v, v, v));
    }
    Palette palette(greys);
    TessroSelectPalette(ctx, 0);
    ASSERT_EQ(0, TessroSetPalette(ctx, palette));
    // Grey level 8 reads ramp positions 16 + offset: row 0 (16, 3, 13, 0) gives greys 1, 1, 1, 0
    // (first column in the lowest byte); row 1 (7, 12, 4, 9) grey 1 everywhere.
    EXPECT_EQ(0x00010101u, ctx->greyDitherRows[0][8]);
    EXPECT_EQ(0x01010101u, ctx->greyDitherRows[1][8]);
    // Grey level 9 reads 18 + offset: row 0 gives greys 2, 1, 1, 1.
    EXPECT_EQ(0x01010102u, ctx->greyDitherRows[0][9]);
}

TEST_F(TessroTest, TheInverseTableIsRebuiltOnlyWhenThePaletteOrModeChanges) {
    Palette palette({Entry(0, 0, 0), Entry(255, 255, 255)});
    ASSERT_EQ(0, TessroSetPalette(ctx, palette));
    ASSERT_EQ(0, TessroInverseIndex(ctx, 5));  // filled by its first read
    ctx->inverseTable[5] = 77;
    ctx->cubeMap[1] = 9;
    ASSERT_EQ(0, TessroSetPalette(ctx, palette));
    EXPECT_EQ(77, TessroInverseIndex(ctx, 5));  // kept
    EXPECT_EQ(1, ctx->cubeMap[1]);              // rebuilt
    palette.Get()->palPalEntry[1].peGreen = 254;
    ASSERT_EQ(0, TessroSetPalette(ctx, palette));
    EXPECT_EQ(0, TessroInverseIndex(ctx, 5));
}

// The inverse-colour table as a search of every candidate for every cell gives it: the nearest
// by squared distance, of equal distances the highest index, flagged entries never.
std::vector<BYTE> BruteForceInverseTable(const std::vector<PALETTEENTRY>& entries, BYTE mode, const BYTE* cubeMap) {
    std::vector<PALETTEENTRY> cube;
    for (int i = 0; i < (mode == 2 ? kTessroCubeEntries : kTessroCubeAndGreyEntries); ++i) {
        const DWORD c = TessroCubeGreyColour(i);
        cube.push_back(Entry(BYTE(TessroRed(c)), BYTE(TessroGreen(c)), BYTE(TessroBlue(c))));
    }
    const std::vector<PALETTEENTRY>& candidates = mode == 1 ? entries : cube;
    std::vector<BYTE> table(kTessroInverseTableCells);
    for (int cell = 0; cell < kTessroInverseTableCells; ++cell) {
        auto level = [cell](int shift) { const int k = (cell >> shift) & 31; return (k << 3) | (k >> 2); };
        const int r = level(0), g = level(5), b = level(10);
        int best = -1, bestDistance = 1 << 30;
        for (int i = 0; i < int(candidates.size()); ++i) {
            const PALETTEENTRY& e = candidates[i];
            if (e.peFlags & 0x80) continue;
            const int d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - g) * (e.peGreen - g) + (e.peBlue - b) * (e.peBlue - b);
            if (d <= bestDistance) best = i, bestDistance = d;
        }
        table[cell] = mode == 1 ? BYTE(best) : cubeMap[best];
    }
    return table;
}

struct MatchCase {
    const char* name;
    std::vector<PALETTEENTRY> entries;
};

std::vector<MatchCase> MatchCases() {
    std::vector<MatchCase> cases;
    std::uint32_t seed = 2463534242u;
    auto next = [&seed] { seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5; return seed; };
    MatchCase random{"random, 256 entries", {}};
    for (int i = 0; i < 256; ++i) random.entries.push_back(Entry(BYTE(next()), BYTE(next()), BYTE(next())));
    cases.push_back(random);
    // Entries midway between cell colours on every axis (cell levels 0, 8, 16, ...: 4, 12, ...),
    // each twice, a few flagged: most cells lie equally near several.
    MatchCase ties{"ties and duplicates", {}};
    for (int i = 0; i < 120; ++i) {
        const BYTE r = BYTE(4 + 8 * (next() % 31)), g = BYTE(4 + 8 * (next() % 31)), b = BYTE(4 + 8 * (next() % 31));
        ties.entries.push_back(Entry(r, g, b));
        ties.entries.push_back(Entry(r, g, b, i % 7 == 0 ? 0x80 : 0));
    }
    cases.push_back(ties);
    // Pairs equally far from a cell colour on one axis (red or green) and alike on the others,
    // one low in the palette and one high: the cells of that level tie between them.
    MatchCase pairs{"pairs equally far from cell colours", std::vector<PALETTEENTRY>(128)};
    for (int i = 0; i < 64; ++i) {
        const int k = 1 + int(next() % 30), level = (k << 3) | (k >> 2), d = 1 + int(next() % 6);
        const BYTE u = BYTE(next()), v = BYTE(next());
        const bool red = i % 2 == 0;
        pairs.entries[i] = red ? Entry(BYTE(level - d), u, v) : Entry(u, BYTE(level - d), v);
        pairs.entries[127 - i] = red ? Entry(BYTE(level + d), u, v) : Entry(u, BYTE(level + d), v);
    }
    cases.push_back(pairs);
    cases.push_back({"one entry", {Entry(200, 40, 90)}});
    MatchCase full{"256 entries, 8 x 8 x 4 levels", {}};
    for (int i = 0; i < 256; ++i)
        full.entries.push_back(Entry(BYTE((i & 7) * 36), BYTE(((i >> 3) & 7) * 36), BYTE((i >> 6) * 85)));
    cases.push_back(full);
    MatchCase greys{"256 greys", {}};
    for (int i = 0; i < 256; ++i) greys.entries.push_back(Entry(BYTE(i), BYTE(i), BYTE(i)));
    cases.push_back(greys);
    // One axis never varies, another hardly: the search must not lean on either.
    MatchCase flat{"reds only, green fixed", {}};
    for (int i = 0; i < 64; ++i) flat.entries.push_back(Entry(BYTE(4 * i), 128, BYTE(i % 3)));
    cases.push_back(flat);
    return cases;
}

TEST_F(TessroTest, TheInverseTableGivesEveryCellTheEntryAFullSearchGives) {
    // One context through every palette and mode in turn, so that a cell kept from the palette
    // before shows too.
    for (BYTE mode : {1, 0, 2}) {
        for (const MatchCase& c : MatchCases()) {
            Palette palette(c.entries);
            TessroSelectPalette(ctx, mode);
            ASSERT_EQ(0, TessroSetPalette(ctx, palette)) << c.name;
            const std::vector<BYTE> expected = BruteForceInverseTable(c.entries, mode, ctx->cubeMap);
            // Read from the top down, so that no cell is found by a walk in the order it is stored.
            for (int cell = kTessroInverseTableCells - 1; cell >= 0; --cell) {
                ASSERT_EQ(expected[cell], TessroInverseIndex(ctx, DWORD(cell))) << c.name << ", mode " << int(mode)
                                                                                 << ", cell " << cell;
            }
            // The whole table at once, as the 3D library builds it.
            if (mode == 1) {
                std::vector<BYTE> table(kTessroInverseTableCells);
                palette_match::Tables tables{};
                tables.inverse = table.data();
                int lastFound = 0;
                palette_match::BuildInverseTable(c.entries.data(), int(c.entries.size()), true, 0, lastFound, tables);
                EXPECT_TRUE(table == expected) << c.name;
            }
        }
    }
}

TEST_F(TessroTest, PalettesWithNothingToMatchAreRefused) {
    std::vector<PALETTEENTRY> many(257, Entry(1, 1, 1));
    Palette tooMany(many);
    Palette empty({});
    Palette allFlagged({Entry(1, 2, 3, 0x80), Entry(4, 5, 6, 0xFF)});
    const LOGPALETTE* cases[] = {tooMany, empty, allFlagged, nullptr};
    for (const LOGPALETTE* p : cases) {
        EXPECT_EQ(-1, TessroSetPalette(ctx, p));
        EXPECT_EQ(TESSRO_ERROR_BAD_PARAMETERS, LastError());
        EXPECT_EQ(0, ctx->palette.palNumEntries);
    }
}

TEST_F(TessroTest, ComparingPalettesReadsOnlyTheCallersEntries) {
    std::vector<PALETTEENTRY> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(Entry(BYTE(i), BYTE(2 * i), BYTE(3 * i)));
    Palette mine(sixteen);
    ASSERT_EQ(0, TessroSetPalette(ctx, mine));
    Palette same(sixteen);  // exactly 16 entries: a read past them shows under the sanitizer
    EXPECT_EQ(1, TessroComparePalette(ctx, same, 1));
    EXPECT_EQ(0, TessroComparePalette(ctx, same, 2));
    same.Get()->palPalEntry[15].peBlue = 0;
    EXPECT_EQ(0, TessroComparePalette(ctx, same, 1));
    EXPECT_EQ(-1, TessroComparePalette(ctx, nullptr, 1));
    EXPECT_EQ(TESSRO_ERROR_BAD_PARAMETERS, LastError());
}

TEST_F(TessroTest, MatchingMethodAndDitherOriginAreStoredAsGiven) {
    EXPECT_EQ(0, TessroSetColourMatching(ctx, 0x1234));
    EXPECT_EQ(0x34, ctx->colourMatching);
    EXPECT_EQ(0, TessroSetDitherOrigin(ctx, -5, 9));
    EXPECT_EQ(-5, ctx->ditherOriginX);
    EXPECT_EQ(9, ctx->ditherOriginY);
}

}  // namespace
