// Flat colours: the four-row pattern each colour setter prepares for the target format, the
// ordered-dither thresholds, alignment to the dither origin, and the other flat setters.
#include <cstring>

#include "raster/TessroInternal.h"

namespace {

// Threshold ranks by pattern cell: a cell is on at level k when k > M[row][column].
const int kM1[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
// These are the ranks of kM1 with the columns moved by two: row 0 of kM1 is 0, 12, 3, 15 and here
// it is 3, 15, 0, 12.
const int kM4[4][4] = {{3, 15, 0, 12}, {11, 7, 8, 4}, {1, 13, 2, 14}, {9, 5, 10, 6}};
// Ranks for the quarter remainders of the 16-bit dither. A remainder is at most 3, so the cell of
// rank 3 stays at the lower level.
const int kM2[2][2] = {{0, 3}, {2, 1}};

// Cube-dither threshold 2 + round(3.2 x rank), by rank.
const int kCubeThresholds[16] = {2, 5, 8, 12, 15, 18, 21, 24, 28, 31, 34, 37, 40, 44, 47, 50};

// Indices of the standard sixteen colours.
const DWORD kIndexGrey128 = 7;
const DWORD kIndexGrey192 = 8;
const DWORD kIndexWhite = 15;
// Added to a colour index 1..6 it gives the full-strength form in kTessroSixteenColours, such as 1
// (0x000080) to 9 (0x0000FF). Alone it is the index of the lighter grey.
const DWORD kBrightBit = 8;

// Multiplying an index below 256 by this repeats it in the four bytes of a word: 0x2A becomes
// 0x2A2A2A2A.
const DWORD kSolidBytes = 0x01010101u;
const DWORD kSolidNibbles = 0x11111111u;

// Layout codes above 3 fall back to entry 2, so the table is not read past index 3.
const TessroLayout16& LayoutOf(DWORD layout) { return kTessroLayouts16[layout > 3 ? 2 : layout]; }

// Nothing is masked here, so the three levels must already fit their fields; a larger one would
// spill into its neighbour. Blue sits in the lowest bits and needs no shift.
DWORD Pack16(const TessroLayout16& layout, DWORD r, DWORD g, DWORD b) {
    return (r << layout.redShift) | (g << layout.greenShift) | b;
}

// Level of the 4-bit flat-colour dither, 0..48.
int Q(int v) { return v <= 128 ? (v + 4) / 8 : 16 + (v - 126) / 4; }

// The pixel of the 4-bit pattern cell whose threshold rank is m.
DWORD FourBitCell(int r, int g, int b, int m) {
    // Greys climb through indices 0, 7, 8 and 15 in three stretches of sixteen levels. For 160, Q
    // gives 16 + 34 / 4 = 24, so the eight cells with ranks 0..7 show the 192 grey and the other
    // eight the 128 grey, which averages to 160.
    if (r == g && g == b) {
        const int level = Q(r);
        if (level <= 16) return level > m ? kIndexGrey128 : 0;
        if (level <= 32) return level - 16 > m ? kIndexGrey192 : kIndexGrey128;
        return level - 32 > m ? kIndexWhite : kIndexGrey192;
    }
    // Up to 128 the half-strength colours are enough, and the channels are dithered separately
    // against the same rank. Above 128 the bright bit is needed, and it applies to the pixel as a
    // whole, not to one channel.
    const int top = r > g ? (r > b ? r : b) : (g > b ? g : b);
    if (top <= 128) {
        return (Q(r) > m ? 1u : 0u) | (Q(g) > m ? 2u : 0u) | (Q(b) > m ? 4u : 0u);
    }
    // The excess is 1..127, so its level is at most (127 + 4) / 8 = 16. A top channel of 192 has
    // excess 64 and level 8, which makes half of the cells bright; 255 makes them all bright.
    const int excess = top - 128;
    DWORD pixel = Q(excess) > m ? kBrightBit : 0;
    // The top channel is on in every cell, while the other two are dithered after reduction by the
    // excess. In a tie red is taken before green, and green before blue.
    if (r == top) {
        pixel |= 1 | (Q(TessroReduceByExcess(g, excess)) > m ? 2u : 0u) |
                 (Q(TessroReduceByExcess(b, excess)) > m ? 4u : 0u);
    } else if (g == top) {
        pixel |= 2 | (Q(TessroReduceByExcess(r, excess)) > m ? 1u : 0u) |
                 (Q(TessroReduceByExcess(b, excess)) > m ? 4u : 0u);
    } else {
        pixel |= 4 | (Q(TessroReduceByExcess(r, excess)) > m ? 1u : 0u) |
                 (Q(TessroReduceByExcess(g, excess)) > m ? 2u : 0u);
    }
    return pixel;
}

// The solid 4-bit index of the undithered match.
DWORD FourBitSolid(int r, int g, int b) {
    const auto bit = [](int v) { return v >= 64 ? 1u : 0u; };
    // With all three channels at 128 or more the hue is dropped and the sum picks a grey. 480 is
    // three times 160, midway between the greys 128 and 192; 672 is three times 224, next to the
    // midpoint of 192 and 255.
    if (r >= 128 && g >= 128 && b >= 128) {
        const int sum = r + g + b;
        return sum < 480 ? kIndexGrey128 : sum < 672 ? kIndexGrey192 : kIndexWhite;
    }
    if (r == g && g == b) return r < 64 ? 0 : kIndexGrey128;
    int dominant;
    // The channels are not all equal here. A tie for the top goes to green over red, and to blue
    // over either.
    if (r > g && r > b) {
        dominant = 0;
    } else if (g >= r && g > b) {
        dominant = 1;
    } else {
        dominant = 2;
    }
    const int channels[3] = {r, g, b};
    const int top = channels[dominant];
    if (top < 128) return bit(r) | (bit(g) << 1) | (bit(b) << 2);
    // The excess is 0..127, so the bright bit is set from a top channel of 192 upwards. The
    // dominant bit is set regardless, which keeps a colour just above 128 from turning black.
    const int excess = top - 128;
    DWORD pixel = (1u << dominant) | (bit(excess) ? kBrightBit : 0);
    for (int c = 0; c < 3; ++c) {
        if (c != dominant) pixel |= bit(TessroReduceByExcess(channels[c], excess)) << c;
    }
    return pixel;
}

// Pixel packers: computed cells (4 x 4) to the four stored row words, aligned to the dither
// origin: target pixel (x, y) shows cell (row (y + y0) mod 4, column (x - x0) mod 4).
typedef DWORD (*CellFunction)(const TessroContext* context, DWORD colour, int row, int column);

void Pack1(TessroContext* context, const int cells[4][4]) {
    for (int j = 0; j < 4; ++j) {
        const int row = (j + context->ditherOriginY) & 3;
        DWORD word = 0;
        for (int x = 0; x < 32; ++x) {
            // The mask yields 0..3 for pixels left of the origin too: x = 0 with an origin of 1
            // gives -1 & 3 = 3. The 32 pixels of the word hold eight repeats of the four columns.
            const int column = (x - context->ditherOriginX) & 3;
            // Leftmost pixel in the top bit of the first byte.
            if (cells[row][column]) word |= 1u << ((x / 8) * 8 + 7 - (x % 8));
        }
        context->pattern[j] = word;
    }
}

// A word holds eight pixels, two repeats of the cell row. Cells must be 0..15, since a larger
// value would run into the neighbouring pixel's half byte.
void Pack4(TessroContext* context, const int cells[4][4]) {
    for (int j = 0; j < 4; ++j) {
        const int row = (j + context->ditherOriginY) & 3;
        DWORD word = 0;
        for (int x = 0; x < 8; ++x) {
            const int column = (x - context->ditherOriginX) & 3;
            // Leftmost pixel in the high half of the first byte.
            word |= static_cast<DWORD>(cells[row][column]) << ((x / 2) * 8 + ((x & 1) ? 0 : 4));
        }
        context->pattern[j] = word;
    }
}

// A word holds exactly one repeat of the cell row, with pixel x in byte x counted from the low
// end. Cells must be 0..255.
void Pack8(TessroContext* context, const int cells[4][4]) {
    for (int j = 0; j < 4; ++j) {
        const int row = (j + context->ditherOriginY) & 3;
        DWORD word = 0;
        for (int x = 0; x < 4; ++x) {
            const int column = (x - context->ditherOriginX) & 3;
            word |= static_cast<DWORD>(cells[row][column]) << (8 * x);
        }
        context->pattern[j] = word;
    }
}

void SetSolid(TessroContext* context, DWORD word) {
    for (DWORD& row : context->pattern) row = word;
}

void BuildFormat1(TessroContext* context, DWORD r, DWORD g, DWORD b) {
    // Shifting the sum down by 8 first leaves room for the factor 17 in 32 bits. The level runs
    // 0..16: a sum of 0x80000000 gives 8, so half of the cells are on, and a full sum gives 16,
    // above the highest rank.
    const DWORD level = (17 * (TessroGreySum(context, r, g, b) >> 8)) >> 24;
    int cells[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            cells[row][column] = static_cast<int>(level) > kM1[row][column] ? 1 : 0;
    Pack1(context, cells);
}

void BuildFormat4(TessroContext* context, DWORD r, DWORD g, DWORD b) {
    int cells[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            cells[row][column] = static_cast<int>(FourBitCell(r, g, b, kM4[row][column]));
    Pack4(context, cells);
}

// Counts the steps of 51 that v has passed, giving 0..5. The thresholds lie in 2..50, so an exact
// multiple of 51 gets the same level in each cell and shows no dither. A value of 128 gives 3 at
// threshold 24 (24, 75 and 126 are passed) but 2 at threshold 28.
DWORD CubeLevel(DWORD v, int threshold) {
    DWORD level = 0;
    for (int j = 0; j < 5; ++j) {
        if (static_cast<int>(v) >= 51 * j + threshold) ++level;
    }
    return level;
}

void BuildFormat8Palette(TessroContext* context, DWORD r, DWORD g, DWORD b) {
    const BYTE method = context->colourMatching;
    // From method 4 on, the colour is one palette index from the inverse lookup, repeated over the
    // pattern without dither.
    if (method >= 4) {
        SetSolid(context, TessroInverseIndex(context, TessroInverseCell(r, g, b)) * kSolidBytes);
        return;
    }
    int cells[4][4];
    // Under methods 2 and 3 equal channels bypass the colour cube: the prepared row word for this
    // grey holds the four column indices, column 0 in its low byte. Other methods send greys
    // through the cube like any colour.
    if ((method == 2 || method == 3) && r == g && g == b) {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                cells[row][column] =
                    static_cast<int>((context->greyDitherRows[row][r] >> (8 * column)) & 0xFF);
    } else {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const int t = kCubeThresholds[kM1[row][column]];
                // Red varies fastest in the cube, then green, then blue, so the index runs 0..215.
                // cubeMap turns it into the palette index stored in the cell.
                const DWORD cube = CubeLevel(r, t) + 6 * CubeLevel(g, t) + 36 * CubeLevel(b, t);
                cells[row][column] = context->cubeMap[cube];
            }
        }
    }
    Pack8(context, cells);
}

// Returns the level in quarter steps, at most four times the largest field value: 255 gives 124,
// 252 or 60 for 5, 6 or 4 bits. The top value thus has remainder 0, and the dither's extra step
// cannot overflow the field.
DWORD Level16(DWORD v, int bits) {
    switch (bits) {
        case 5: return v * 124 / 253;
        case 6: return v * 252 / 254;
        default: return (v * 60 + 5) / 251;
    }
}

void BuildFormat16(TessroContext* context, DWORD r, DWORD g, DWORD b) {
    const TessroLayout16& layout = LayoutOf(context->targetMode);
    const DWORD kr = Level16(r, layout.redBits), kg = Level16(g, layout.greenBits),
                kb = Level16(b, layout.blueBits);
    DWORD cells[2][2];
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const DWORD m = kM2[row][column];
            // The quotient is the base level and the remainder the number of the four cells raised
            // by one. For 128 in 5 bits the level is 62, that is 15 remainder 2, so the cells of
            // ranks 0 and 1 get 16 and the others 15.
            cells[row][column] = Pack16(layout, kr / 4 + ((kr % 4) > m ? 1 : 0),
                                        kg / 4 + ((kg % 4) > m ? 1 : 0),
                                        kb / 4 + ((kb % 4) > m ? 1 : 0));
        }
    }
    // The cells repeat every two rows, so the four stored rows hold them twice. A word is two
    // pixels, the left one in the low half; the second column is always the other one of the pair.
    for (int j = 0; j < 4; ++j) {
        const int row = (j + context->ditherOriginY) & 1;
        const int first = (0 - context->ditherOriginX) & 1;
        context->pattern[j] = cells[row][first] | (cells[row][first ^ 1] << 16);
    }
}

// The pattern of colour for the target format; 2-bit targets have none.
void BuildPattern(TessroContext* context, DWORD colour) {
    const DWORD r = TessroRed(colour), g = TessroGreen(colour), b = TessroBlue(colour);
    switch (context->targetFormat) {
        case kTessroFormat1: BuildFormat1(context, r, g, b); break;
        case kTessroFormat4: BuildFormat4(context, r, g, b); break;
        case kTessroFormat8Palette: BuildFormat8Palette(context, r, g, b); break;
        case kTessroFormat8Grey: SetSolid(context, TessroGrey(context, r, g, b) * kSolidBytes); break;
        case kTessroFormat16: BuildFormat16(context, r, g, b); break;
        case kTessroFormat32:
        case kTessroFormat32Alpha: SetSolid(context, TessroColourToPixel(colour)); break;
        default: TessroFail(TESSRO_ERROR_INVALID_BITMAP_DEPTH);
    }
}

bool Is32Bit(const TessroContext* context) {
    return context->targetFormat == kTessroFormat32 || context->targetFormat == kTessroFormat32Alpha;
}

// Rounds to the nearest field value, unlike Level16, which keeps a remainder for dithering. 128 in
// 5 bits is (128 * 31 + 127) / 255 = 16.
DWORD Round16(DWORD v, int bits) { return (v * ((1u << bits) - 1) + 127) / 255; }

// Refills the low bits from the high ones, so that zero stays 0 and a full field returns to 255:
// 31 * 8 + 31 / 4 = 248 + 7. A 5-bit 16 becomes 132.
DWORD Widen16(DWORD n, int bits) {
    switch (bits) {
        case 5: return n * 8 + n / 4;
        case 6: return n * 4 + n / 16;
        default: return n * 17;
    }
}

// Gives the 32-bit pixel a colour would have after undithered matching at a lower depth. Depths
// other than 1, 4, 8 and 16 pass the colour through unreduced.
DWORD UnditheredPixel32(const TessroContext* context, DWORD colour, DWORD depth, DWORD layoutCode) {
    const DWORD r = TessroRed(colour), g = TessroGreen(colour), b = TessroBlue(colour);
    switch (depth) {
        case 1: return TessroGreySum(context, r, g, b) >= 0x80000000u ? 0x00FFFFFFu : 0;
        case 4: {
            const DWORD c = kTessroSixteenColours[FourBitSolid(r, g, b)];
            return TessroColourToPixel(c);
        }
        case 8: {
            const PALETTEENTRY& e =
                context->palette.palPalEntry[TessroInverseIndex(context, TessroInverseCell(r, g, b))];
            // The palette entry is packed directly in pixel order, red in bits 16..23 and blue
            // lowest, and its flags go into the fourth byte.
            return (static_cast<DWORD>(e.peRed) << 16) | (static_cast<DWORD>(e.peGreen) << 8) |
                   e.peBlue | (static_cast<DWORD>(e.peFlags) << 24);
        }
        case 16: {
            // The layout is the one the caller asked to imitate, not the target's own mode.
            const TessroLayout16& layout = LayoutOf(layoutCode);
            const DWORD wr = Widen16(Round16(r, layout.redBits), layout.redBits);
            const DWORD wg = Widen16(Round16(g, layout.greenBits), layout.greenBits);
            const DWORD wb = Widen16(Round16(b, layout.blueBits), layout.blueBits);
            return wb | (wg << 8) | (wr << 16);
        }
        default: return TessroColourToPixel(colour);
    }
}

// Fill-style code and whether the amount replaces the colour's top byte, by transparency type.
struct TransparencyStyle {
    BYTE fillStyle;
    bool amountOnTop;
};
// Indexed by the low byte of the style. For codes 4..23 the blend spans take (code - 4) / 2 + 1 as
// the mode, and an odd code as transparency from a source, so codes here must keep that order.
// Type 14 gives code 10 with the amount on top, hence mode 4.
const TransparencyStyle kTransparencyStyles[37] = {
    {2, false},  {4, false},  {6, false},  {8, false},  {4, true},   {6, true},   {8, true},
    {5, false},  {7, false},  {9, false},  {26, true},  {27, true},  {28, false}, {10, false},
    {10, true},  {11, false}, {12, false}, {12, true},  {13, false}, {14, false}, {14, true},
    {15, false}, {16, false}, {16, true},  {17, false}, {18, false}, {18, true},  {19, false},
    {20, false}, {20, true},  {21, false}, {22, false}, {22, true},  {23, false}, {24, false},
    {24, true},  {25, false},
};

}  // namespace

// Stored in the byte order of a colour, red lowest, so entries pass through TessroColourToPixel
// before use as 32-bit pixels. Index bits 1, 2 and 4 stand for red, green and blue, as the 4-bit
// matching builds them.
const DWORD kTessroSixteenColours[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

void TessroSetColourInternal(TessroContext* context, DWORD colour) {
    if (colour != context->rememberedColour) {
        // A 2-bit target fails before anything is remembered, so a retry after a target change
        // still builds.
        if (context->targetFormat == kTessroFormat2) TessroFail(TESSRO_ERROR_INVALID_BITMAP_DEPTH);
        context->rememberedColour = colour;
        BuildPattern(context, colour);
    }
    // Set even when the colour is unchanged, because another setter may have left a transparent or
    // xor style behind.
    context->fillStyle = kTessroFillFlat;
}

int TessroSetColour(TessroContext* context, DWORD colour) {
    return TessroEntry(context, [&] {
        TessroSetColourInternal(context, colour);
        return 0;
    });
}

// Fills the pattern with one matched value, so the dither origin has no effect. depth and layout
// matter on 32-bit targets alone; a 16-bit target uses its own mode's layout.
int TessroSetUnditheredColour(TessroContext* context, DWORD colour, DWORD depth, DWORD layout) {
    return TessroEntry(context, [&] {
        const DWORD r = TessroRed(colour), g = TessroGreen(colour), b = TessroBlue(colour);
        DWORD word = 0;
        switch (context->targetFormat) {
            case kTessroFormat1:
                word = TessroGreySum(context, r, g, b) >= 0x80000000u ? 0xFFFFFFFFu : 0;
                break;
            case kTessroFormat4: word = FourBitSolid(r, g, b) * kSolidNibbles; break;
            case kTessroFormat8Palette:
                word = TessroInverseIndex(context, TessroInverseCell(r, g, b)) * kSolidBytes;
                break;
            case kTessroFormat8Grey: word = TessroGrey(context, r, g, b) * kSolidBytes; break;
            case kTessroFormat16: {
                const TessroLayout16& l = LayoutOf(context->targetMode);
                const DWORD pixel = Pack16(l, Round16(r, l.redBits), Round16(g, l.greenBits),
                                           Round16(b, l.blueBits));
                word = pixel | (pixel << 16);
                break;
            }
            case kTessroFormat32:
            case kTessroFormat32Alpha: word = UnditheredPixel32(context, colour, depth, layout); break;
            default: TessroFail(TESSRO_ERROR_INVALID_BITMAP_DEPTH);
        }
        SetSolid(context, word);
        // The pattern is no longer the dithered one of a colour. Replacing the remembered colour
        // makes a later TessroSetColour build its pattern again instead of keeping this one.
        context->rememberedColour = TESSRO_MAGIC;
        context->fillStyle = kTessroFillFlat;
        return 0;
    });
}

// The word goes into the four pattern rows as it is, with no look at the target format. The caller
// must pack it for the target, repeating the pixel where a word holds several.
int TessroSetRawColour(TessroContext* context, DWORD word) {
    return TessroEntry(context, [&] {
        SetSolid(context, word);
        context->rememberedColour = TESSRO_MAGIC;
        context->fillStyle = kTessroFillFlat;
        return 0;
    });
}

int TessroSetTransparentColour(TessroContext* context, DWORD colour, DWORD style) {
    return TessroEntry(context, [&] {
        // Other formats have no transparency here: the style is ignored, even an invalid one, and
        // the colour is set as an opaque flat one.
        if (!Is32Bit(context)) {
            TessroSetColourInternal(context, colour);
            return 0;
        }
        const DWORD type = style & 0xFF;
        // The check stands before the table access and before any change to the context, so a
        // rejected type leaves the previous colour and style in place.
        if (type >= sizeof(kTransparencyStyles) / sizeof(kTransparencyStyles[0])) {
            TessroFail(TESSRO_ERROR_BAD_TRANSPARENCY_STYLE);
        }
        const TransparencyStyle& entry = kTransparencyStyles[type];
        context->transparencyType = type;
        DWORD remembered = colour;
        // Bits 8..15 of the style are the amount and move to the top byte: style 0x8004 is type 4
        // with amount 0x80, and puts 0x80000000 over the colour's low three bytes.
        if (entry.amountOnTop) remembered = (colour & 0x00FFFFFFu) | ((style & 0xFF00u) << 16);
        context->rememberedColour = remembered;
        SetSolid(context, TessroColourToPixel(remembered));
        context->fillStyle = entry.fillStyle;
        return 0;
    });
}

int TessroSetXorColour(TessroContext* context, DWORD word) {
    return TessroEntry(context, [&] {
        context->rememberedColour = word;
        context->fillStyle = kTessroFillXor;
        return 0;
    });
}

// Keeps the pointer and makes no copy, so the caller's table must outlive its use by the context.
int TessroSetCombinationTable(TessroContext* context, const BYTE* table) {
    return TessroEntry(context, [&] {
        context->combinationTable = table;
        return 0;
    });
}

// Expands the four stored rows into a block of eight by eight pixels, or 32 pixels wide for the
// 1-bit format. The result points into the context, so the next successful call overwrites it; it
// is null without a valid context and target, or when the format has no pattern.
const DWORD* TessroGetExpandedPattern(TessroContext* context) {
    if (!TessroIsValid(context) || !context->hasTarget) return nullptr;
    const int result = TessroEntry(context, [&] {
        int wordsPerRow = 1;
        switch (context->targetFormat) {
            case kTessroFormat1:
            case kTessroFormat4: wordsPerRow = 1; break;
            case kTessroFormat8Palette:
            case kTessroFormat8Grey: wordsPerRow = 2; break;
            case kTessroFormat16: wordsPerRow = 4; break;
            case kTessroFormat32:
            case kTessroFormat32Alpha: wordsPerRow = 8; break;
            default: TessroFail(TESSRO_ERROR_INVALID_BITMAP_DEPTH);
        }
        // On 32-bit targets the fourth byte is cleared, so the caller sees colour without
        // transparency. Narrower formats need the whole word, since its top bits are pixels.
        const DWORD mask = wordsPerRow == 8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        for (int row = 0; row < 8; ++row) {
            for (int w = 0; w < wordsPerRow; ++w) {
                // Row & 3 shows the four rows twice, and repeating the row's word across is enough
                // because the horizontal period, four pixels at most, fits in a word or is a
                // single value.
                context->expandedPattern[row * wordsPerRow + w] = context->pattern[row & 3] & mask;
            }
        }
        return 0;
    });
    return result == 0 ? context->expandedPattern : nullptr;
}
