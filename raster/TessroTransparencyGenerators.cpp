// Linear and square transparency generators (indices 0..11 and 24..35: mapping + 3 x long +
// 6 x repeat from the family's first index, mapping 0 three-point, 1 perspective, 2 row-affine).
// Positions are 32.32 values whose high half indexes the caller's transparency table, as in the
// colour spans of the same graduations.
#include "raster/TessroTransparencyGenerators.h"

#include "raster/TessroBitmapSpans.h"
#include "raster/TessroGraduationSpans.h"

#include <cmath>

namespace {

const std::int32_t kLinearGenerators = 12;
// Bits of transparencyType: bit 31 makes the generator OR its byte into the pixel instead of
// storing it, and bit 30 keeps the generator from running the colour span even when one was
// passed.
const DWORD kMaskedPixels = 1u << 31;
const DWORD kOwnTransparency = 1u << 30;

// ---- Drivers: the transparency's own work, then the colour fill's ----

void BeginThreePoint(TessroContext* context) {
    // The transparency geometry is prepared separately from the colour fill's, then control passes
    // to the saved driver. That call has no null test, so the slot must have held a driver when
    // the generator was set up.
    TessroStartThreePointV(context->draw, context->draw.transparency);
    context->draw.savedBegin(context);
}

void RowEndThreePoint(TessroContext* context) {
    TessroNextRowThreePointV(context->draw.transparency);
    context->draw.savedRowEnd(context);
}

void RowStartRowAffine(TessroContext* context) {
    TessroStartRowAffineV(context->draw, context->draw.transparency);
    context->draw.savedRowStart(context);
}

void BeginPerspective(TessroContext* context) {
    TessroStartPerspectiveV(context->draw, context->draw.transparency);
    context->draw.savedBegin(context);
}

void RowEndPerspective(TessroContext* context) {
    TessroNextRowPerspectiveV(context->draw.transparency);
    context->draw.savedRowEnd(context);
}

// ---- Generators ----

template <bool Full, bool Or, bool Long, bool Repeat>
void Stepping(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    TessroDrawState& draw = context->draw;
    // The colour span has to run first, because the OR-ing variant combines with the byte that
    // span leaves at offset 3 of each pixel.
    if (Full) draw.sourceSpan(context, row, y, x0, x1);
    const TessroFillGeometry& g = draw.transparency;
    const BYTE* table = draw.transparencyTable;
    // The distance from the row's base column in 1/1024 pixel, the unit the gradient is multiplied
    // by: three columns to the right gives 3072. Widening before the multiplication keeps it from
    // overflowing 32 bits.
    const double offset = static_cast<double>(static_cast<std::int64_t>(x0 - g.rowBaseColumn) * 1024);
    // Each span derives its start from the row's base position, not from where an earlier span
    // stopped, so a row may be cut into several spans. Only the pixels within a span are reached
    // by adding rowStepV.
    std::int64_t p = TessroAdd64(g.rowV, TessroNearest64(offset * g.rowGradientV));
    for (std::int32_t x = x0; x < x1; ++x) {
        TessroPutTransparency<Or>(row, x, table[TessroTableIndex<Long, Repeat>(TessroHigh32(p))]);
        p = TessroAdd64(p, g.rowStepV);
    }
}

// The perspective form of the linear ramp. The denominator grows by exactly one per column, so the
// position vX + runV / d needs a fresh division at each pixel and cannot be stepped like the one
// in Stepping.
template <bool Full, bool Or, bool Long, bool Repeat>
void Division(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    TessroDrawState& draw = context->draw;
    if (Full) draw.sourceSpan(context, row, y, x0, x1);
    const TessroFillGeometry& g = draw.transparency;
    const BYTE* table = draw.transparencyTable;
    double d = g.runDen + x0;
    for (std::int32_t x = x0; x < x1; ++x) {
        TessroPutTransparency<Or>(row, x, table[TessroTableIndex<Long, Repeat>(TessroNearest32(g.vX + g.runV / d))]);
        d += 1.0;
    }
}

template <bool Full, bool Or, bool Long, bool Repeat>
TessroSpanFunc Pick(bool division) {
    return division ? Division<Full, Or, Long, Repeat> : Stepping<Full, Or, Long, Repeat>;
}

// Turns the run-time length and repeat flags into template arguments, so the pixel loops carry no
// tests for them.
template <bool Full, bool Or>
TessroSpanFunc Pick(bool division, bool isLong, bool repeat) {
    if (isLong) return repeat ? Pick<Full, Or, true, true>(division) : Pick<Full, Or, true, false>(division);
    return repeat ? Pick<Full, Or, false, true>(division) : Pick<Full, Or, false, false>(division);
}

// ---- Square generators ----

void BeginSquareThreePoint(TessroContext* context) {
    TessroStartThreePointUV(context->draw, context->draw.transparency);
    context->draw.savedBegin(context);
}

void RowEndSquareThreePoint(TessroContext* context) {
    TessroNextRowThreePointUV(context->draw.transparency);
    context->draw.savedRowEnd(context);
}

void RowStartSquareRowAffine(TessroContext* context) {
    TessroFillGeometry& g = context->draw.transparency;
    TessroStartRowAffineUV(context->draw, g);
    // SquareStepping subtracts rowOriginX from the pixel centre. Zero makes the row-affine mapping
    // measure from column 0, and it is set on every row after the start values are computed.
    g.rowOriginX = 0;
    context->draw.savedRowStart(context);
}

void BeginSquarePerspective(TessroContext* context) {
    TessroStartPerspectiveUV(context->draw, context->draw.transparency);
    context->draw.savedBegin(context);
}

void RowEndSquarePerspective(TessroContext* context) {
    TessroNextRowPerspectiveUV(context->draw.transparency);
    context->draw.savedRowEnd(context);
}

// The magnitude of one 32.32 axis coordinate as the square spans see it: a negative value is
// reflected by its ones' complement; a repeating ramp is mirrored with period 2L.
template <bool Repeat, std::int32_t L>
inline std::int32_t SquareAxis(std::int64_t c) {
    if (Repeat) {
        const std::int64_t period = static_cast<std::int64_t>(2 * L) << 32;
        // The remainder takes the sign of c, so a negative one is moved up by a period into 0..2L.
        // The upper half is then mirrored by a complement: with L = 256, position 300.0 becomes
        // -212.0 and its complement lies just under 212, giving entry 211. Position 256.0 gives
        // 255, so the end entry is repeated at the turn.
        std::int64_t m = c % period;
        if (m < 0) m += period;
        if (m >= static_cast<std::int64_t>(L) << 32) m = ~(m - period);
        return TessroHigh32(m);
    }
    // The shift yields all ones for a negative c and zero otherwise, so the XOR complements only
    // negatives: -1.5 reads entry 1, as 1.5 does. Unlike negation, this cannot overflow at the
    // smallest 64-bit value.
    return TessroHigh32(c ^ (c >> 63));
}

template <bool Full, bool Or, bool Long, bool Repeat>
void SquareStepping(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    TessroDrawState& draw = context->draw;
    if (Full) draw.sourceSpan(context, row, y, x0, x1);
    const TessroFillGeometry& g = draw.transparency;
    const BYTE* table = draw.transparencyTable;
    const std::int32_t length = Long ? 2048 : 256;
    // The centre of pixel x0 in 1/1024 pixel, relative to the row's origin: column 10 with origin
    // 0 gives 10 x 1024 + 512 = 10752.
    const double dx = static_cast<double>(static_cast<std::int64_t>(x0) * 1024 + 512 - g.rowOriginX);
    std::int64_t u = TessroAdd64(TessroNearest64(dx * g.rowGradientU), g.rowU);
    std::int64_t v = TessroAdd64(TessroNearest64(dx * g.rowGradientV), g.rowV);
    for (std::int32_t x = x0; x < x1; ++x) {
        const std::int32_t iu = SquareAxis<Repeat, Long ? 2048 : 256>(u);
        const std::int32_t iv = SquareAxis<Repeat, Long ? 2048 : 256>(v);
        // Taking the larger of the two axis distances gives square contours. Both are non-negative
        // after SquareAxis, so only the upper end needs limiting to the table's last entry.
        const std::int32_t m = iu > iv ? iu : iv;
        TessroPutTransparency<Or>(row, x, table[m < length ? m : length - 1]);
        u = TessroAdd64(u, g.rowStepU);
        v = TessroAdd64(v, g.rowStepV);
    }
}

// Perspective: nearest coordinates limited before conversion; NaN takes the last entry.
inline bool NearestLimited(double c, std::int32_t* out) {
    // Only NaN differs from itself. The output is then left unset, so a caller may read it only
    // after a true result.
    if (!(c == c)) return false;
    // Two to the 30th keeps the conversion within 32 bits and leaves room for FoldIndex to add L
    // or negate without overflow.
    const double limit = 1073741824.0;
    *out = static_cast<std::int32_t>(std::nearbyint(c > limit ? limit : c < -limit ? -limit : c));
    return true;
}

template <bool Repeat, std::int32_t L>
inline std::int32_t FoldIndex(std::int32_t i) {
    // Wraps i into -L..L-1, which works for negative i too but needs L to be a power of two. The
    // next line then reflects the negative half: with L = 256, 300 becomes (556 & 511) - 256 =
    // -212 and then 211, the entry SquareAxis finds for the same position.
    if (Repeat) i = ((i + L) & (2 * L - 1)) - L;
    return i < 0 ? -i - 1 : i;
}

// The perspective counterpart of SquareStepping: it takes u and v from the row iterator, which
// must be advanced exactly once per pixel, and folds rounded integers instead of 32.32 values.
template <bool Full, bool Or, bool Long, bool Repeat>
void SquareDivision(TessroContext* context, BYTE* row, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    TessroDrawState& draw = context->draw;
    if (Full) draw.sourceSpan(context, row, y, x0, x1);
    const TessroFillGeometry& g = draw.transparency;
    const BYTE* table = draw.transparencyTable;
    const std::int32_t length = Long ? 2048 : 256;
    TessroPerspectiveRow points(g, x0);
    for (std::int32_t x = x0; x < x1; ++x) {
        double u, v;
        points.Next(u, v);
        // Starts at the last entry, which therefore stands for NaN coordinates and for positions
        // beyond the table. iu and iv are read only when both conversions succeeded.
        std::int32_t iu, iv, index = length - 1;
        if (NearestLimited(u, &iu) && NearestLimited(std::fabs(v), &iv)) {
            iu = FoldIndex<Repeat, Long ? 2048 : 256>(iu);
            iv = FoldIndex<Repeat, Long ? 2048 : 256>(iv);
            const std::int32_t larger = iu > iv ? iu : iv;
            if (larger < length) index = larger;
        }
        TessroPutTransparency<Or>(row, x, table[index]);
    }
}

template <bool Full, bool Or, bool Long, bool Repeat>
TessroSpanFunc PickSquare(bool division) {
    return division ? SquareDivision<Full, Or, Long, Repeat> : SquareStepping<Full, Or, Long, Repeat>;
}

template <bool Full, bool Or>
TessroSpanFunc PickSquare(bool division, bool isLong, bool repeat) {
    if (isLong) {
        return repeat ? PickSquare<Full, Or, true, true>(division) : PickSquare<Full, Or, true, false>(division);
    }
    return repeat ? PickSquare<Full, Or, false, true>(division) : PickSquare<Full, Or, false, false>(division);
}

// First indices of the families. Radial takes 12..23 and square 24..35 in the linear layout, the
// conical generator is the single index 36, and the three-value and four-value fields follow with
// three mappings each.
const std::int32_t kSquareFirst = 24;
const std::int32_t kRadialFirst = 12;
const std::int32_t kConicalGenerator = 36;
const std::int32_t kFourValueFirst = 40;

}  // namespace

namespace {

// Transparency drivers by mapping (0 three-point, 1 perspective, 2 row-affine): the linear
// ones step v, the u/v ones both coordinates. A null slot keeps the colour fill's driver.
const TessroRowDriver kLinearTransparencyDrivers[3] = {
    {BeginThreePoint, nullptr, RowEndThreePoint},
    {BeginPerspective, nullptr, RowEndPerspective},
    {nullptr, RowStartRowAffine, nullptr},
};
const TessroRowDriver kUVTransparencyDrivers[3] = {
    {BeginSquareThreePoint, nullptr, RowEndSquareThreePoint},
    {BeginSquarePerspective, nullptr, RowEndSquarePerspective},
    {nullptr, RowStartSquareRowAffine, nullptr},
};

// Overwrites only the slots the mapping needs. The current drivers must already be saved: a
// wrapper stored as its own saved driver would call itself without end.
void Install(TessroDrawState& draw, const TessroRowDriver& drivers) {
    if (drivers.begin != nullptr) draw.begin = drivers.begin;
    if (drivers.rowStart != nullptr) draw.rowStart = drivers.rowStart;
    if (drivers.rowEnd != nullptr) draw.rowEnd = drivers.rowEnd;
}

}  // namespace

// mapping indexes the table unchecked, so it must be 0, 1 or 2, and the saved driver slots must be
// filled before the installed drivers run.
void TessroInstallUVTransparencyDrivers(TessroContext* context, int mapping) {
    Install(context->draw, kUVTransparencyDrivers[mapping]);
}

bool TessroHasTransparencyGenerator(const TessroContext* context) {
    // transparencySource counts from one. Zero becomes -1, which fails both range tests below and
    // so means no generator.
    const std::int32_t index = context->draw.transparencySource - 1;
    // Graduations read the caller's table; the masks carry their own source.
    const bool graduation = index >= 0 && index < kSquareFirst + kLinearGenerators;
    if (graduation) return context->draw.transparencyTable != nullptr;
    return index >= kConicalGenerator && index <= static_cast<std::int32_t>(kTessroMaskFiltered);
}

// Saves the colour fill's drivers and span, then decodes the source index into a family, installs
// that family's drivers and returns the matching span. The order of the range tests matters, since
// each relies on the earlier ones having returned.
TessroSpanFunc TessroSetUpTransparencyGenerator(TessroContext* context, TessroSpanFunc colour) {
    TessroDrawState& draw = context->draw;
    if (!TessroHasTransparencyGenerator(context)) TessroFail(TESSRO_ERROR_UNIMPLEMENTED);
    const DWORD word = context->transparencyType;
    const bool full = colour != nullptr && (word & kOwnTransparency) == 0;
    const bool orIng = (word & kMaskedPixels) != 0;
    // Saved before any branch installs its own drivers. Running this set-up again without first
    // restoring the colour drivers would save a wrapper as its own successor.
    draw.savedBegin = draw.begin;
    draw.savedRowStart = draw.rowStart;
    draw.savedRowEnd = draw.rowEnd;
    draw.sourceSpan = colour;
    const std::int32_t source = draw.transparencySource - 1;
    // Tested ahead of the mask range below, which has no upper bound.
    if (source == static_cast<std::int32_t>(kTessroMaskFiltered)) return TessroSetUpFilteredBitmapMask(context, full, orIng);
    if (source >= static_cast<std::int32_t>(kTessroMaskThreePoint)) {
        return TessroSetUpBitmapMask(context, static_cast<DWORD>(source), full, orIng);
    }
    if (source == kConicalGenerator) return TessroSetUpConicalTransparency(context, full, orIng);
    if (source > kConicalGenerator) {
        // Three-value fields 37..39, four-value fields 40..42: three-point, perspective,
        // row-affine.
        const std::int32_t mapping = (source - kConicalGenerator - 1) % 3;
        TessroInstallUVTransparencyDrivers(context, mapping);
        const DWORD kind = draw.transparencyKind;
        if (source < kFourValueFirst) return TessroThreeValueTransparency(kind, mapping == 1, full, orIng);
        return TessroFourValueTransparency(kind, mapping == 1, full, orIng);
    }
    if (source >= kRadialFirst && source < kSquareFirst) {
        // Same layout as the linear family. Source 19 gives n = 7: mapping 1 (perspective), 7 / 3
        // = 2 is even so the table is short, and n >= 6 makes it repeat.
        const std::int32_t n = source - kRadialFirst;
        const bool isLong = (n / 3) % 2 == 1, repeat = n >= 6;
        if (n % 3 == 1) return TessroSetUpPerspectiveRadialTransparency(context, isLong, repeat, full, orIng);
        return TessroSetUpRadialTransparency(context, n % 3 == 2, isLong, repeat, full, orIng);
    }
    const bool square = source >= kSquareFirst;
    // Only the linear and square families remain here. Source 34 is square with index 10: mapping
    // 1, 10 / 3 = 3 is odd so the table is long, and it repeats.
    const std::int32_t index = source - (square ? kSquareFirst : 0);
    const int mapping = index % 3;
    const bool isLong = (index / 3) % 2 == 1, repeat = index >= 6;
    Install(draw, square ? kUVTransparencyDrivers[mapping] : kLinearTransparencyDrivers[mapping]);
    // Only the perspective mapping divides at each pixel; three-point and row-affine share the
    // stepping loops and differ just in their drivers.
    const bool division = mapping == 1;
    if (square) {
        if (full) return orIng ? PickSquare<true, true>(division, isLong, repeat) : PickSquare<true, false>(division, isLong, repeat);
        return orIng ? PickSquare<false, true>(division, isLong, repeat) : PickSquare<false, false>(division, isLong, repeat);
    }
    if (full) return orIng ? Pick<true, true>(division, isLong, repeat) : Pick<true, false>(division, isLong, repeat);
    return orIng ? Pick<false, true>(division, isLong, repeat) : Pick<false, false>(division, isLong, repeat);
}
