// Row converters and colour stages. A converter lets the fill write 32-bit pixels into the
// row buffer and then stores them in the target's format, ordered-dithered against the dither
// origin; the stages rewrite 32-bit pixels in place after the link they follow.
#include <cstring>

#include "raster/TessroDrawInternal.h"

namespace {

// Bayer 4 x 4 thresholds: pixel (x, y) uses row (y + oy) mod 4, column (x - ox) mod 4.
const int kBayer[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
// Thresholds 0 to 3 for the 16-bit formats, indexed by row and column parity; PhaseTables compares
// them with the quarter-step remainder of a field.
const int kBayer2[2][2] = {{0, 3}, {2, 1}};

const DWORD kIndexGrey128 = 7;
const DWORD kIndexGrey192 = 8;
const DWORD kIndexWhite = 15;

// Masking with 3 keeps both indices in 0 to 3 even for negative sums, since -1 & 3 is 3. The y
// origin is added but the x origin subtracted, and SixteenBit follows the same signs.
int Threshold(const TessroContext* context, std::int32_t x, std::int32_t y) {
    return kBayer[(y + context->ditherOriginY) & 3][(x - context->ditherOriginX) & 3];
}

// Blue is the lowest byte, then green, then red; the top byte plays no part in the conversions.
DWORD Blue(DWORD pixel) { return pixel & 0xFF; }
DWORD Green(DWORD pixel) { return (pixel >> 8) & 0xFF; }
DWORD Red(DWORD pixel) { return (pixel >> 16) & 0xFF; }

// Scales the grey sum to a level and sets the bit only when the level exceeds b. A 32-bit sum
// gives levels 0 to 16: 0 stays clear even at threshold 0, and 16 is set even at threshold 15.
// Shifting right by 8 first leaves room for the factor 17.
DWORD OneBit(const TessroContext* context, DWORD pixel, int b) {
    const DWORD level = (17 * (TessroGreySum(context, Red(pixel), Green(pixel), Blue(pixel)) >> 8)) >> 24;
    return static_cast<int>(level) > b ? 1 : 0;
}

// Builds a palette index whose bits 1, 2 and 4 stand for red, green and blue and 8 for the bright
// half. Pure greys take a separate path through black, the two grey entries and white.
DWORD FourBit(DWORD pixel, int b) {
    const int r = static_cast<int>(Red(pixel)), g = static_cast<int>(Green(pixel)),
              bl = static_cast<int>(Blue(pixel));
    // Runs from 4 at b = 0 to 124 at b = 15, so a channel of 0 never reaches it and one of 124 or
    // more always does.
    const int limit = 8 * b + 4;
    if (r == g && g == bl) {
        if (r < 128) return r < limit ? 0 : kIndexGrey128;
        // The bright greys have two dithered steps, 64 apart. With r = 200 and b = 5, u is 72: not
        // below 22 but below 86, so the result is kIndexGrey192; with b = 0 the second bound is 66
        // and the result is white.
        const int u = r - 128;
        if (u < 4 * b + 2) return kIndexGrey128;
        return u < 4 * b + 66 ? kIndexGrey192 : kIndexWhite;
    }
    // Ties for the largest channel go to blue if it takes part, otherwise to green; red wins only
    // when strictly largest.
    int dominant;  // 0 red, 1 green, 2 blue
    if (r > g && r > bl) {
        dominant = 0;
    } else if ((r > g && bl >= r) || (g >= r && bl >= g)) {
        dominant = 2;
    } else {
        dominant = 1;
    }
    const int channels[3] = {r, g, bl};
    const int m = channels[dominant];
    // Dark colours test each channel on its own: (100, 50, 20) at b = 5 has limit 44 and gives 1 |
    // 2 = 3.
    if (m < 128) {
        return (r >= limit ? 1u : 0u) | (g >= limit ? 2u : 0u) | (bl >= limit ? 4u : 0u);
    }
    // In the bright half the dominant bit is always set, and its excess over 128 decides the
    // bright bit. The other channels are reduced by that excess before they meet the same limit.
    const int excess = m - 128;
    DWORD index = (excess >= limit ? 8u : 0u) | (1u << dominant);
    for (int c = 0; c < 3; ++c) {
        if (c != dominant && TessroReduceByExcess(channels[c], excess) >= limit) index |= 1u << c;
    }
    return index;
}

// Cube level of a channel value by Bayer value: min(5, (v + 51 - h) / 51) with
// h = ceil(51 (b + 0.5) / 16), tabulated once.
struct CubeLevels {
    BYTE level[16][256];
    CubeLevels() {
        for (int b = 0; b < 16; ++b) {
            // Adding 31 before dividing by 32 rounds up; h runs from 2 to 50. Exact multiples of
            // 51 therefore give the same level at every threshold, while v = 100 gives 2 at b = 0
            // and 1 at b = 15.
            const int h = (51 * (2 * b + 1) + 31) / 32;
            for (int v = 0; v < 256; ++v) {
                const int l = (v + 51 - h) / 51;
                level[b][v] = static_cast<BYTE>(l > 5 ? 5 : l);
            }
        }
    }
};

// The table is built on the first call and only read afterwards.
const CubeLevels& Levels() {
    static const CubeLevels levels;
    return levels;
}

DWORD CubeLevel(DWORD v, int b) { return Levels().level[b][v]; }

// Methods above 2 look the colour up in the inverse table and ignore b, so they do not dither.
// Method 2 sends pure greys to the ramp; everything else goes through the 6 x 6 x 6 cube.
DWORD EightBitPalette(const TessroContext* context, DWORD pixel, int b) {
    const DWORD r = Red(pixel), g = Green(pixel), bl = Blue(pixel);
    const BYTE method = context->colourMatching;
    if (method > 2) return TessroInverseIndex(context, TessroInverseCell(r, g, bl));
    if (method == 2 && r == g && g == bl) {
        // The dither term falls from 16 at b = 0 to 0 at b = 15, so the ramp is read at indices 0
        // to 526.
        return context->greyRamp[2 * r + (17 * (31 - 2 * b)) / 32];
    }
    // Red varies fastest, and levels 0 to 5 give indices 0 to 215.
    return context->cubeMap[CubeLevel(r, b) + 6 * CubeLevel(g, b) + 36 * CubeLevel(bl, b)];
}

// 16-bit phase tables: per layout, phase (row * 2 + column) and channel, the field value
// already shifted into place.
DWORD Level16(DWORD v, int bits) {
    switch (bits) {
        case 5: return v * 124 / 253;
        case 6: return v * 252 / 254;
        default: return (v * 60 + 5) / 251;
    }
}

struct PhaseTables {
    WORD red[4][4][256];
    WORD green[4][4][256];
    WORD blue[4][4][256];
    PhaseTables() {
        for (int layout = 0; layout < 4; ++layout) {
            const TessroLayout16& l = kTessroLayouts16[layout];
            for (int phase = 0; phase < 4; ++phase) {
                const DWORD m = static_cast<DWORD>(kBayer2[phase >> 1][phase & 1]);
                const auto field = [m](DWORD v, int bits) {
                    const DWORD k = Level16(v, bits);
                    // The remainder rounds up where it exceeds the threshold. For v = 100 in 5
                    // bits, k is 49, giving 13 at m = 0 and 12 elsewhere. The top level has
                    // remainder 0, so the field cannot overflow into its neighbour.
                    return k / 4 + ((k % 4) > m ? 1 : 0);
                };
                for (DWORD v = 0; v < 256; ++v) {
                    red[layout][phase][v] = static_cast<WORD>(field(v, l.redBits) << l.redShift);
                    green[layout][phase][v] = static_cast<WORD>(field(v, l.greenBits) << l.greenShift);
                    // Blue needs no shift because it occupies the lowest bits in every layout.
                    blue[layout][phase][v] = static_cast<WORD>(field(v, l.blueBits));
                }
            }
        }
    }
};

const PhaseTables& Phases() {
    static const PhaseTables tables;
    return tables;
}

DWORD SixteenBit(const TessroContext* context, DWORD layout, DWORD pixel, std::int32_t x, std::int32_t y) {
    // The bit order must match the way PhaseTables splits the phase: row parity in bit 1, column
    // parity in bit 0.
    const int phase = (((y + context->ditherOriginY) & 1) << 1) | ((x - context->ditherOriginX) & 1);
    const PhaseTables& t = Phases();
    return static_cast<DWORD>(t.red[layout][phase][Red(pixel)] | t.green[layout][phase][Green(pixel)] |
                              t.blue[layout][phase][Blue(pixel)]);
}

// The fill receives the buffer's start with unchanged x0 and x1, so converters read buffer[x] by
// the target's own x, and the buffer must reach up to x1.
void FillRowBuffer(TessroContext* context, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    TessroDrawState& draw = context->draw;
    draw.rowBufferFill(context, reinterpret_cast<BYTE*>(draw.rowBuffer), y, x0, x1);
}

void Convert1(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    FillRowBuffer(context, y, x0, x1);
    const DWORD* buffer = context->draw.rowBuffer;
    for (std::int32_t x = x0; x < x1; ++x) {
        // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1. The byte's other
        // pixels are kept, so spans may start or end inside a byte.
        const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
        BYTE& target = row[x >> 3];
        target = OneBit(context, buffer[x], Threshold(context, x, y)) ? (target | bit) : (target & ~bit);
    }
}

void Convert4(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    FillRowBuffer(context, y, x0, x1);
    const DWORD* buffer = context->draw.rowBuffer;
    for (std::int32_t x = x0; x < x1; ++x) {
        const DWORD index = FourBit(buffer[x], Threshold(context, x, y));
        BYTE& target = row[x >> 1];
        // Even x is the high half of the byte and odd x the low half; the neighbour's half is
        // preserved. FourBit returns at most 15, so the index needs no mask.
        target = (x & 1) ? static_cast<BYTE>((target & 0xF0) | index)
                         : static_cast<BYTE>((target & 0x0F) | (index << 4));
    }
}

void Convert8Palette(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    FillRowBuffer(context, y, x0, x1);
    const DWORD* buffer = context->draw.rowBuffer;
    for (std::int32_t x = x0; x < x1; ++x) {
        row[x] = static_cast<BYTE>(EightBitPalette(context, buffer[x], Threshold(context, x, y)));
    }
}

void Convert8Grey(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    FillRowBuffer(context, y, x0, x1);
    const DWORD* buffer = context->draw.rowBuffer;
    for (std::int32_t x = x0; x < x1; ++x) {
        const DWORD p = buffer[x];
        // Grey targets store the full 8-bit value without dithering.
        row[x] = static_cast<BYTE>(TessroGrey(context, Red(p), Green(p), Blue(p)));
    }
}

// One converter per 16-bit layout, so that the loop does not test the layout.
template <DWORD Layout>
void Convert16(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    FillRowBuffer(context, y, x0, x1);
    const DWORD* buffer = context->draw.rowBuffer;
    for (std::int32_t x = x0; x < x1; ++x) {
        const WORD v = static_cast<WORD>(SixteenBit(context, Layout, buffer[x], x, y));
        std::memcpy(row + 2 * x, &v, sizeof(v));
    }
}

template <int Plate>
void SeparationStage(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    // The preceding link must run first, because the loop rewrites the pixels it leaves in row.
    // The row must hold 32-bit pixels, so this stage belongs before any conversion to a narrower
    // format.
    context->draw.stageANext(context, row, y, x0, x1);
    for (std::int32_t x = x0; x < x1; ++x) {
        DWORD p;
        std::memcpy(&p, row + 4 * x, sizeof(p));
        p = TessroSeparatePixel(context, p, Plate);
        std::memcpy(row + 4 * x, &p, sizeof(p));
    }
}

void ColourMapStage(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    // Uses its own next pointer, separate from the one of SeparationStage, so both stages can sit
    // in one chain.
    context->draw.stageBNext(context, row, y, x0, x1);
    for (std::int32_t x = x0; x < x1; ++x) {
        DWORD p;
        std::memcpy(&p, row + 4 * x, sizeof(p));
        p = TessroMapPixelColour(context, p);
        std::memcpy(row + 4 * x, &p, sizeof(p));
    }
}

}  // namespace

// Converts one pixel with the same helpers and dither position as the row converters, so both
// agree. The result is the bare value, not shifted into its place in a packed byte; other formats
// return the pixel unchanged.
DWORD TessroConvertPixel(const TessroContext* context, DWORD pixel, std::int32_t x, std::int32_t y) {
    switch (context->targetFormat) {
        case kTessroFormat1: return OneBit(context, pixel, Threshold(context, x, y));
        case kTessroFormat4: return FourBit(pixel, Threshold(context, x, y));
        case kTessroFormat8Palette: return EightBitPalette(context, pixel, Threshold(context, x, y));
        case kTessroFormat8Grey: return TessroGrey(context, Red(pixel), Green(pixel), Blue(pixel));
        case kTessroFormat16: return SixteenBit(context, context->targetMode & 3, pixel, x, y);
        default: return pixel;
    }
}

TessroSpanFunc TessroRowConverter(DWORD format, DWORD layout) {
    switch (format) {
        case kTessroFormat1: return Convert1;
        case kTessroFormat4: return Convert4;
        case kTessroFormat8Palette: return Convert8Palette;
        case kTessroFormat8Grey: return Convert8Grey;
        case kTessroFormat16:
            switch (layout) {
                case 0: return Convert16<0>;
                case 1: return Convert16<1>;
                case 3: return Convert16<3>;
                default: return Convert16<2>;
            }
        // Null means that no converter exists for the format, as for the 32-bit ones.
        default: return nullptr;
    }
}

TessroSpanFunc TessroSeparationStage(BYTE selector) {
    // Only the low two bits choose the plate, so a selector of 6 picks plate 2.
    switch (selector & 3) {
        case 0: return SeparationStage<0>;
        case 1: return SeparationStage<1>;
        case 2: return SeparationStage<2>;
        default: return SeparationStage<3>;
    }
}

TessroSpanFunc TessroColourMapStage() { return ColourMapStage; }
