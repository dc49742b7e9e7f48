// Four-colour field spans: bilinear blend of four corner colours over a 256 x 256 cell, clamped
// or mirrored beyond it, through the three-point, row-affine or perspective mapping. Every
// routine writes 32-bit pixels (blue, green, red, 0); a converter follows on other targets.
#include <cstring>
#include <type_traits>

#include "raster/TessroDrawInternal.h"
#include "raster/TessroGraduationSpans.h"
#include "raster/TessroMixLanes.h"
#include "raster/TessroTransparencyGenerators.h"

namespace {

const double kNegligible = 1e-8;

bool g_fieldLanes = true;

// Perspective: the per-row numerators and denominator live in the per-row fields.
void BeginPerspective(TessroContext* context) {
    TessroStartPerspectiveUV(context->draw, context->draw.colour);
    TessroDefaultBegin(context);
}

void RowEndPerspective(TessroContext* context) {
    TessroNextRowPerspectiveUV(context->draw.colour);
    TessroDefaultRowEnd(context);
}

// ---- The blend ----

template <bool Mirror>
std::int32_t Fold(std::int32_t c) {
    if (Mirror) {
        const std::int32_t m = c & 511;
        return m >= 256 ? 511 - m : m;
    }
    return c < 0 ? 0 : c > 255 ? 255 : c;
}

int Channel(DWORD colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Per fill: the edge colours of every column and the product rows, so that a pixel costs
// three edge reads and three products.
void PrepareField(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    const DWORD* c = draw.fieldColours;
    // Colours are 0x00BBGGRR; pixel byte k is blue, green, red.
    static const int kSource[3] = {16, 8, 0};
    for (int k = 0; k < 3; ++k) {
        const int s = kSource[k];
        const int a0 = Channel(c[0], s), a1 = Channel(c[1], s), a2 = Channel(c[2], s), a3 = Channel(c[3], s);
        for (int x = 0; x < 256; ++x) {
            draw.fieldTop[k][x] = static_cast<std::int16_t>(a0 + TessroProduct(x, a1 - a0));
            draw.fieldBottom[k][x] = static_cast<std::int16_t>(a3 + TessroProduct(x, a2 - a3));
        }
    }
    for (int y = 0; y < 256; ++y) draw.productRows[y] = TessroProductRow(y) + 255;
}

DWORD Blend(const TessroDrawState& draw, std::int32_t x, std::int32_t y) {
    const std::int16_t* product = draw.productRows[y];
    DWORD pixel = 0;
    for (int k = 0; k < 3; ++k) {
        const int top = draw.fieldTop[k][x];
        const int value = top - product[top - draw.fieldBottom[k][x]];
        pixel |= static_cast<DWORD>(value) << (8 * k);
    }
    return pixel;
}

#ifdef __SSE2__
// Eight pixels at a time: the edges computed from the corners in lanes instead of read column
// by column, with the same results as the tables.
class FieldLanes {
public:
    // The corners as the prepared edges hold them: column 0 and column 255 of each edge.
    explicit FieldLanes(const TessroDrawState& draw) {
        for (int k = 0; k < 3; ++k) {
            c0_[k] = _mm_set1_epi16(draw.fieldTop[k][0]);
            c1_[k] = _mm_set1_epi16(draw.fieldTop[k][255]);
            c3_[k] = _mm_set1_epi16(draw.fieldBottom[k][0]);
            c2_[k] = _mm_set1_epi16(draw.fieldBottom[k][255]);
        }
    }
    // Folded columns and rows of eight pixels (0..255 each) to eight pixels at out.
    void Put(BYTE* out, __m128i u, __m128i v) const {
        const __m128i all = _mm_set1_epi16(255);
        const __m128i restU = _mm_sub_epi16(all, u), restV = _mm_sub_epi16(all, v);
        __m128i channel[3];
        for (int k = 0; k < 3; ++k) {
            const __m128i top = TessroMixLanes(c0_[k], c1_[k], restU, u);
            const __m128i bottom = TessroMixLanes(c3_[k], c2_[k], restU, u);
            channel[k] = TessroMixLanes(top, bottom, restV, v);
        }
        // Blue and green share a 16-bit lane, red fills the upper one with a zero byte above.
        const __m128i low = _mm_or_si128(channel[0], _mm_slli_epi16(channel[1], 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, channel[2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(low, channel[2]));
    }

private:
    __m128i c0_[3], c1_[3], c2_[3], c3_[3];
};
#endif

// The colour field writes whole pixels from the prepared edges; a transparency field blends
// its four values directly and writes the fourth byte of the row-buffer word.
struct ColourSide {
    static const TessroFillGeometry& Geometry(const TessroDrawState& d) { return d.colour; }
    static void Put(const TessroDrawState& draw, BYTE* row, std::int32_t x, std::int32_t u, std::int32_t v) {
        const DWORD pixel = Blend(draw, u, v);
        std::memcpy(row + 4 * x, &pixel, sizeof(pixel));
    }
};
template <bool Or>
struct TransparencySide {
    static const TessroFillGeometry& Geometry(const TessroDrawState& d) { return d.transparency; }
    static void Put(const TessroDrawState& draw, BYTE* row, std::int32_t x, std::int32_t u, std::int32_t v) {
        const BYTE* t = draw.transparencyValues;
        const int top = t[0] + TessroProduct(u, t[1] - t[0]);
        const int bottom = t[3] + TessroProduct(u, t[2] - t[3]);
        TessroPutTransparency<Or>(row, x, static_cast<BYTE>(top - TessroProduct(v, top - bottom)));
    }
};

// Puts the pixels [x, x1) of a span, 'next' giving each pixel's folded texel coordinates in
// turn: a colour span eight pixels at a time through the lanes where they are on, the rest one by
// one.
template <class Side, class Next>
void PutSpan(const TessroDrawState& draw, BYTE* row, std::int32_t x, std::int32_t x1, Next next) {
#ifdef __SSE2__
    if (std::is_same<Side, ColourSide>::value && g_fieldLanes && x1 - x >= 8) {
        const FieldLanes lanes(draw);
        alignas(16) std::int16_t us[8], vs[8];
        for (; x + 8 <= x1; x += 8) {
            for (int i = 0; i < 8; ++i) {
                std::int32_t fu, fv;
                next(fu, fv);
                us[i] = static_cast<std::int16_t>(fu);
                vs[i] = static_cast<std::int16_t>(fv);
            }
            lanes.Put(row + 4 * static_cast<std::ptrdiff_t>(x), _mm_load_si128(reinterpret_cast<const __m128i*>(us)),
                      _mm_load_si128(reinterpret_cast<const __m128i*>(vs)));
        }
    }
#endif
    for (; x < x1; ++x) {
        std::int32_t fu, fv;
        next(fu, fv);
        Side::Put(draw, row, x, fu, fv);
    }
}

template <bool Mirror, class Side = ColourSide>
void SteppingSpan(TessroContext* context, BYTE* row, std::int32_t, std::int32_t x0, std::int32_t x1) {
    const TessroDrawState& draw = context->draw;
    const TessroFillGeometry& g = Side::Geometry(draw);
    const double dx = static_cast<double>(static_cast<std::int64_t>(x0) * 1024 + g.halfPixel - g.rowOriginX);
    std::int64_t u = TessroAdd64(TessroNearest64(dx * g.rowGradientU), g.rowU);
    std::int64_t v = TessroAdd64(TessroNearest64(dx * g.rowGradientV), g.rowV);
    PutSpan<Side>(draw, row, x0, x1, [&](std::int32_t& fu, std::int32_t& fv) {
        fu = Fold<Mirror>(TessroHigh32(u));
        fv = Fold<Mirror>(TessroHigh32(v));
        u = TessroAdd64(u, g.rowStepU);
        v = TessroAdd64(v, g.rowStepV);
    });
}

template <bool Mirror, class Side = ColourSide>
void DivisionSpan(TessroContext* context, BYTE* row, std::int32_t, std::int32_t x0, std::int32_t x1) {
    const TessroDrawState& draw = context->draw;
    const TessroFillGeometry& g = Side::Geometry(draw);
    double w = g.runDen + x0;
    const bool alongU = std::fabs(g.runU) > kNegligible;
    const double k = alongU ? g.runV / g.runU : 0.0;
    const double m = alongU ? g.vX - g.uX * k : 0.0;
    PutSpan<Side>(draw, row, x0, x1, [&](std::int32_t& fu, std::int32_t& fv) {
        double u, v;
        if (alongU) {
            u = g.runU / w + g.uX;
            v = u * k + m;
        } else {
            u = g.uX;
            v = g.runV / w + g.vX;
        }
        fu = Fold<Mirror>(TessroNearest32(u));
        fv = Fold<Mirror>(TessroNearest32(v));
        w += 1.0;
    });
}

template <bool Mirror, bool Or, bool Full>
TessroSpanFunc TransparencyLoop(bool division) {
    return division ? TessroGenerator<DivisionSpan<Mirror, TransparencySide<Or>>, Full>
                    : TessroGenerator<SteppingSpan<Mirror, TransparencySide<Or>>, Full>;
}

template <bool Or, bool Full>
struct TransparencyLoops {
    static TessroSpanFunc Get(bool mirror, bool division) {
        return mirror ? TransparencyLoop<true, Or, Full>(division) : TransparencyLoop<false, Or, Full>(division);
    }
};

}  // namespace

void TessroSetFieldLanes(bool on) { g_fieldLanes = on; }

TessroSpanFunc TessroFourValueTransparency(DWORD kind, bool perspective, bool full, bool orIng) {
    return TessroPickGenerator<TransparencyLoops>(full, orIng, kind >= 2, perspective);
}

// ---- Row drivers shared by the fills mapped through three or four points ----

void TessroBeginThreePointUV(TessroContext* context) {
    TessroStartThreePointUV(context->draw, context->draw.colour);
    TessroDefaultBegin(context);
}

void TessroRowEndThreePointUV(TessroContext* context) {
    TessroNextRowThreePointUV(context->draw.colour);
    TessroDefaultRowEnd(context);
}

// Row-affine: the forms measure from column 0.
void TessroBeginRowAffineUV(TessroContext* context) {
    context->draw.colour.rowOriginX = 0;
    TessroDefaultBegin(context);
}

void TessroRowStartRowAffineUV(TessroContext* context) {
    TessroStartRowAffineUV(context->draw, context->draw.colour);
}

const TessroRowDriver kTessroThreePointDriver = {TessroBeginThreePointUV, TessroNoRow, TessroRowEndThreePointUV};
const TessroRowDriver kTessroRowAffineDriver = {TessroBeginRowAffineUV, TessroRowStartRowAffineUV,
                                                TessroDefaultRowEnd};
const TessroRowDriver kTessroPerspectiveDriver = {BeginPerspective, TessroNoRow, RowEndPerspective};

TessroFillIndexEntry TessroFourColourFillEntry(DWORD index) {
    // 695/696 three-point, 697/698 row-affine, 699/700 perspective; odd clamps, even mirrors.
    const bool mirror = (index & 1) == 0;
    const bool division = index >= 699;
    TessroSpanFunc span;
    if (division) {
        span = mirror ? DivisionSpan<true> : DivisionSpan<false>;
    } else {
        span = mirror ? SteppingSpan<true> : SteppingSpan<false>;
    }
    return {span, PrepareField, kTessroFillToRowBuffer, TESSRO_ERROR_NONE};
}
