// Radial graduation spans: the entry of a pixel follows its distance from the centre in the
// elliptical metric of the two axis vectors. Along a row r^2 is a quadratic in x, so the
// clamped spans step it as 64-bit integers (one table lookup per pixel, no square root), and
// the repeating spans step it in floating point and take one square root per pixel.
#include <cmath>

#include "raster/TessroPixelWriters.h"
#include "raster/TessroGraduationSpans.h"
#include "raster/TessroTransparencyGenerators.h"

using namespace tessro_pixels;

namespace {

// Turns a pixel's squared distance from the centre into a table index, for the colours and, with a
// second set of geometry and row state, for the transparencies. A begin driver picks the start
// routine, a row start derives the row's values, and a span then calls row.start at its first
// stepped pixel and goes on by second differences. Driver and span must be of the same family,
// since clamped spans read value and difference, repeating ones valueF and differenceF.
const double kTwo14 = 16384.0;
const double kTwo24 = 16777216.0;
const double kTwo32 = 4294967296.0;
const double kTwo48 = 281474976710656.0;
const double kTwo49 = 562949953421312.0;
const std::int32_t kInsideRim = 65536;  // high half of r^2 * 2^48 below the rim

// ---- Square-root tables ----
struct RootTables {
    // Indexed by the high half of r^2 * 2^48, which is r^2 * 65536, so the root is 256 r, an index
    // into 256 entries. At half the radius i is 16384 and the root 128.
    BYTE coarse[65536];  // floor(sqrt(i))
    // The same index for 2048 entries: 8 sqrt(i + 1/2), taken at the middle of the step that i
    // stands for. It is 5 for i = 0, 1024 for i = 16384 and 2047 for i = 65535, so it stays inside
    // the table.
    WORD fine[65536];    // floor(sqrt(64 i + 32)): 0..2047
    RootTables() {
        for (std::uint32_t i = 0; i < 65536; ++i) {
            // The floating-point root is a first guess; the two loops settle it to the exact
            // floor, r^2 <= i < (r + 1)^2.
            std::uint32_t r = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(i)));
            while (r * r > i) --r;
            while ((r + 1) * (r + 1) <= i) ++r;
            coarse[i] = static_cast<BYTE>(r);
            const std::uint64_t v = 64ull * i + 32;
            std::uint64_t f = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
            while (f * f > v) --f;
            while ((f + 1) * (f + 1) <= v) ++f;
            fine[i] = static_cast<WORD>(f);
        }
    }
};

const RootTables& Roots() {
    static const RootTables tables;
    return tables;
}

// ---- Span starts: r^2 and its differences at the span's first pixel ----

// The span's first pixel less the centre line, in pixels.
double OffsetFromCentre(const TessroRadialRow& row, std::int32_t x) {
    // The centre line is 32.32 fixed point, so x is brought to that scale first. Unsigned
    // arithmetic lets a negative x be shifted and the difference wrap. With the centre line at
    // 10.5 and x = 12 the gap is -1.5 and the result 1.5.
    const std::int64_t gap = static_cast<std::int64_t>(static_cast<std::uint64_t>(row.centreLine) -
                                                       (static_cast<std::uint64_t>(static_cast<std::int64_t>(x)) << 32));
    return -static_cast<double>(gap) / kTwo32;
}

void StartClampedThreePoint(const TessroRadialGeometry& g, const TessroFillGeometry&, TessroRadialRow& row,
                            std::int32_t x, std::int32_t) {
    const double dx = OffsetFromCentre(row, x);
    const double a = g.s / (g.d * g.d);
    // r^2 grows by a (2 dx + 1) to the next pixel: 2 dx a in the scale 2^48 is dx a 2^49, and the
    // remaining a is half the second difference.
    row.difference = TessroAdd64(TessroAdd64(TessroNearest64(dx * kTwo49 * a), g.secondDifference >> 1), 1);
    row.value = TessroAdd64(TessroNearest64(dx * dx * kTwo48 * a), row.distance);
}

void StartRepeatingThreePoint(const TessroRadialGeometry& g, const TessroFillGeometry&, TessroRadialRow& row,
                              std::int32_t x, std::int32_t) {
    const double dx = OffsetFromCentre(row, x);
    // The value is in squared table entries. With a curvature of 2 and dx = 3 the part along the
    // row is 9, the difference 7 and the next value 16.
    row.valueF = 0.5 * g.curvature * dx * dx + row.distanceSquare;
    row.differenceF = g.curvature * (dx + 0.5);
    row.secondF = g.curvature;
}

// Only the numerator of r^2: w has no x term, so it is constant along a row and the division is
// left to inverseW2.
double RowAffineSquare(const TessroFillGeometry& f, std::int32_t x, std::int32_t y) {
    const double u = f.uX * x + f.uY * y + f.u0, v = f.vX * x + f.vY * y + f.v0;
    return u * u + v * v;
}

void StartClampedRowAffine(const TessroRadialGeometry&, const TessroFillGeometry& f, TessroRadialRow& row,
                           std::int32_t x, std::int32_t y) {
    // The numerator is a quadratic with leading term sx x^2 and linear term 2 dot x, so its step
    // from x to x + 1 is 2 sx x + (2 dot + sx). The row start has put the bracket, divided by w^2
    // and scaled, into base.
    row.difference = TessroNearest64(static_cast<double>(x) * static_cast<double>(row.secondDifference) + row.base);
    row.value = TessroNearest64(RowAffineSquare(f, x, y) * row.inverseW2);
}

void StartRepeatingRowAffine(const TessroRadialGeometry&, const TessroFillGeometry& f, TessroRadialRow& row,
                             std::int32_t x, std::int32_t y) {
    // Comes first because differenceF is built from it. For this family inverseW2 is the plain 1 /
    // w^2, without the factor 2^32 of the clamped rows.
    row.secondF = 2.0 * row.sx * row.inverseW2;
    row.valueF = RowAffineSquare(f, x, y) * row.inverseW2;
    row.differenceF = x * row.secondF + row.base;
}

// ---- The colour set or the transparency set ----
// Colour drivers end with the standard row stepping; transparency drivers continue into the
// colour fill's driver of the same role.
template <bool T> TessroRadialGeometry& Geometry(TessroDrawState& d) { return T ? d.transparencyRadial : d.radial; }
template <bool T> TessroFillGeometry& Fill(TessroDrawState& d) { return T ? d.transparency : d.colour; }
// Two row states, because both fills can be radial in one draw: with a single one, the chained
// colour driver would overwrite what the transparency driver has just worked out.
template <bool T> TessroRadialRow& Row(TessroDrawState& d) { return T ? d.transparencyRadialRow : d.radialRow; }
template <bool T> void ContinueBegin(TessroContext* c) {
    if (T) c->draw.savedBegin(c); else TessroDefaultBegin(c);
}
template <bool T> void ContinueRowStart(TessroContext* c) {
    if (T) c->draw.savedRowStart(c);
}
template <bool T> void ContinueRowEnd(TessroContext* c) {
    if (T) c->draw.savedRowEnd(c); else TessroDefaultRowEnd(c);
}

// ---- Row drivers, three-point ----

// Centre line at the first row's centre: centre x + dy k, with dy in 1/1024 px and the
// product kept exact (the low half of k multiplied apart so that nothing overflows).
template <bool T>
void BeginCentreLine(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    const TessroRadialGeometry& g = Geometry<T>(draw);
    const std::int64_t dy = static_cast<std::int64_t>(draw.bounds[1]) * 1024 + g.halfPixel - g.centreY;
    // dy k / 1024 = dy kHigh 2^22 + floor(dy kLow / 1024), with kLow split in 16-bit halves so
    // that no partial product overflows; the whole sum wraps like the 32.32 value it is.
    const std::uint64_t k = static_cast<std::uint64_t>(g.slope);
    // The shift rounds down, so the low half stays non-negative for a negative slope: -0.5 splits
    // into kHigh = -1, kMid = 0x8000 and kLow = 0.
    const std::int64_t kHigh = g.slope >> 32;
    const std::int64_t kMid = static_cast<std::int64_t>((k >> 16) & 0xFFFF);
    const std::int64_t kLow = static_cast<std::int64_t>(k & 0xFFFF);
    const std::uint64_t high = static_cast<std::uint64_t>(dy) * static_cast<std::uint64_t>(kHigh) << 22;
    // kMid weighs 2^16, less the 2^10 of dy's scale, hence the shift by 6. A slope of 0.5 and dy =
    // 2048, two pixels, give 2048 * 32768 * 64 = 2^32, which is one pixel.
    const std::uint64_t mid = static_cast<std::uint64_t>(dy * kMid) << 6;
    const std::uint64_t low = static_cast<std::uint64_t>((dy * kLow) >> 10);
    const std::uint64_t centre = static_cast<std::uint64_t>(static_cast<std::int64_t>(g.centreX)) << 22;
    Row<T>(draw).centreLine = static_cast<std::int64_t>(high + mid + low + centre);
    Row<T>(draw).secondDifference = g.secondDifference;
    ContinueBegin<T>(context);
}

template <bool T>
void BeginClampedThreePoint(TessroContext* context) {
    Row<T>(context->draw).start = StartClampedThreePoint;
    BeginCentreLine<T>(context);
}

template <bool T>
void BeginRepeatingThreePoint(TessroContext* context) {
    Row<T>(context->draw).start = StartRepeatingThreePoint;
    BeginCentreLine<T>(context);
}

// The row's top edge against the centre: the smallest distance, and the half chord inside the
// rim.
template <bool T>
void RowStartClampedThreePointBody(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    const TessroRadialGeometry& g = Geometry<T>(draw);
    TessroRadialRow& row = Row<T>(draw);
    const double dy = static_cast<double>(static_cast<std::int64_t>(draw.row) * 1024 - g.centreY);
    // Scaled so that the rim lies at 2^24 and its square at 2^48, the scale of row.value.
    const double q = std::fabs(dy) * g.rowDistanceFactor;
    // Written as a negation so that a NaN counts as outside. Such a row keeps the old distance and
    // halfWidth, so the flag must be tested before either is used or row.start is called.
    if (!(q < kTwo24)) {
        row.outside = 1;
        return;
    }
    row.outside = 0;
    const double q2 = q * q;
    row.distance = TessroNearest64(q2);
    // The chord follows from Pythagoras: at q = 0.6 * 2^24 the root is 0.8 of its value at q = 0.
    // widthFactor brings it to 32.32 pixels, the format of centreLine.
    row.halfWidth = TessroNearest64(std::sqrt((kTwo48 - q2) * g.widthFactor));
}

template <bool T>
void RowStartRepeatingThreePointBody(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    const TessroRadialGeometry& g = Geometry<T>(draw);
    const double dy = static_cast<double>(static_cast<std::int64_t>(draw.row) * 1024 - g.centreY);
    // Here the factor multiplies the square, whereas the clamped row start applies it before
    // squaring, so the two families need differently scaled factors.
    Row<T>(draw).distanceSquare = dy * dy * g.rowDistanceFactor;
    Row<T>(draw).outside = 0;
}

template <bool T>
void RowEndThreePoint(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    // The centre line is carried from row to row and not derived from the row number, so this has
    // to run once for each row, outside ones included.
    Row<T>(draw).centreLine = TessroAdd64(Row<T>(draw).centreLine, Geometry<T>(draw).slope);
    ContinueRowEnd<T>(context);
}

// ---- Row drivers, four-point row-affine ----

template <bool T>
void BeginRowAffine(TessroContext* context, TessroRadialStart start) {
    TessroDrawState& draw = context->draw;
    const TessroFillGeometry& f = Fill<T>(draw);
    TessroRadialRow& row = Row<T>(draw);
    // sx is the squared length of the x step (uX, vX). The dot and cross pairs are linear in y, so
    // a row start evaluates each with one multiplication and one addition.
    row.sx = f.uX * f.uX + f.vX * f.vX;
    row.dotY = f.uX * f.uY + f.vX * f.vY;
    row.dot0 = f.uX * f.u0 + f.vX * f.v0;
    row.crossY = f.uX * f.vY - f.vX * f.uY;
    row.cross0 = f.uX * f.v0 - f.vX * f.u0;
    row.start = start;
    ContinueBegin<T>(context);
}

template <bool T>
void BeginClampedRowAffine(TessroContext* context) { BeginRowAffine<T>(context, StartClampedRowAffine); }
template <bool T>
void BeginRepeatingRowAffine(TessroContext* context) { BeginRowAffine<T>(context, StartRepeatingRowAffine); }

template <bool T>
void RowStartClampedRowAffineBody(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    const TessroFillGeometry& f = Fill<T>(draw);
    TessroRadialRow& row = Row<T>(draw);
    const double y = draw.row;
    const double w = f.denY * y + f.den0;
    const double w2 = w * w;
    // The rim is where (u^2 + v^2) / w^2 = 65536, a radius of 256. Completing the square leaves
    // cross^2 / sx as the smallest numerator of the row, so there is a chord just when cross^2 <=
    // 65536 w^2 sx.
    const double t1 = w2 * row.sx * 65536.0;
    const double cross = row.crossY * y + row.cross0;
    const double t2 = cross * cross;
    // A row with no chord (or with a vanishing denominator or direction) is all rim.
    if (!(t2 <= t1) || !(row.sx > 0) || !(w2 > 0)) {
        row.outside = 1;
        return;
    }
    row.outside = 0;
    const double dot = row.dotY * y + row.dot0;
    row.halfWidth = TessroNearest64(std::sqrt(t1 - t2) / row.sx * kTwo32);
    row.centreLine = TessroNearest64(-dot / row.sx * kTwo32);
    // The factor 2^32 lifts the rim's 65536 to 2^48, so that the spans can use the same kInsideRim
    // test for both mappings.
    row.inverseW2 = kTwo32 / w2;
    row.secondDifference = TessroNearest64(2.0 * row.sx * row.inverseW2);
    row.base = (2.0 * dot + row.sx) * row.inverseW2;
}

template <bool T>
void RowStartRepeatingRowAffineBody(TessroContext* context) {
    TessroDrawState& draw = context->draw;
    const TessroFillGeometry& f = Fill<T>(draw);
    TessroRadialRow& row = Row<T>(draw);
    const double y = draw.row;
    const double w = f.denY * y + f.den0;
    row.outside = 0;
    row.inverseW2 = 1.0 / (w * w);
    row.base = (2.0 * (row.dotY * y + row.dot0) + row.sx) * row.inverseW2;
}

// A row start: the row's own values, then the rest of the chain.
template <bool T, void (*Body)(TessroContext*)>
void RowStartThenContinue(TessroContext* context) {
    // An outside row returns early from Body, not from here, so the colour fill's row start still
    // runs.
    Body(context);
    ContinueRowStart<T>(context);
}

template <bool T>
constexpr TessroRowFunc RowStartClampedThreePoint = RowStartThenContinue<T, RowStartClampedThreePointBody<T>>;
template <bool T>
constexpr TessroRowFunc RowStartRepeatingThreePoint = RowStartThenContinue<T, RowStartRepeatingThreePointBody<T>>;
template <bool T>
constexpr TessroRowFunc RowStartClampedRowAffine = RowStartThenContinue<T, RowStartClampedRowAffineBody<T>>;
template <bool T>
constexpr TessroRowFunc RowStartRepeatingRowAffine = RowStartThenContinue<T, RowStartRepeatingRowAffineBody<T>>;

// ---- Spans ----

template <class Writer, bool Long>
struct Clamped {
    static void Span(TessroContext* context, BYTE* target, std::int32_t y, std::int32_t x0, std::int32_t x1) {
        TessroDrawState& draw = context->draw;
        TessroRadialRow& row = draw.radialRow;
        const DWORD length = Long ? 2048 : 256;
        const DWORD* entries = RowEntries<Writer>(context, y, length);
        const DWORD last = entries[length - 1];
        // Lays the last entry over the whole span, so it has to come before x0 and x1 are narrowed
        // to the chord; the loop then overwrites only pixels inside the rim.
        PutRun<Writer>(target, x0, x1, last);
        if (row.outside) return;
        // Only the chord can hold entries below the last one.
        const std::int32_t chordLeft = TessroHigh32(TessroAdd64(row.centreLine, -row.halfWidth));
        // High halves round down: a centre of 10.25 and a half width of 3.5 give 6.75 and 13.75,
        // hence pixels 6 to 13. The test in the loop still decides for each pixel.
        const std::int32_t chordRight = TessroHigh32(TessroAdd64(row.centreLine, row.halfWidth));
        if (chordLeft > x0) x0 = chordLeft;
        if (chordRight < INT32_MAX && chordRight + 1 < x1) x1 = chordRight + 1;
        if (x0 >= x1) return;
        row.start(draw.radial, draw.colour, row, x0, y);
        const RootTables& roots = Roots();
        std::int64_t value = row.value, difference = row.difference;
        const std::int64_t second = row.secondDifference;
        for (std::int32_t x = x0; x < x1; ++x) {
            // Read as unsigned, a negative high half becomes huge and fails the test below, which
            // keeps h within the 65536 entries of the root tables.
            const std::uint32_t h = static_cast<std::uint32_t>(TessroHigh32(value));
            if (h < static_cast<std::uint32_t>(kInsideRim)) {
                Writer::Put(target, x, entries[Long ? roots.fine[h] : roots.coarse[h]]);
            }
            value = TessroAdd64(value, difference);
            difference = TessroAdd64(difference, second);
        }
    }
};

template <class Writer, bool Long>
struct Repeating {
    static void Span(TessroContext* context, BYTE* target, std::int32_t y, std::int32_t x0, std::int32_t x1) {
        TessroDrawState& draw = context->draw;
        TessroRadialRow& row = draw.radialRow;
        const DWORD length = Long ? 2048 : 256;
        const DWORD* entries = RowEntries<Writer>(context, y, length);
        if (x0 >= x1) return;
        row.start(draw.radial, draw.colour, row, x0, y);
        double value = row.valueF, difference = row.differenceF;
        const double second = row.secondF;
        for (std::int32_t x = x0; x < x1; ++x) {
            // Rounding error may leave a value just below zero at the centre.
            const double root = value > 0 ? std::sqrt(value) : 0.0;
            // Both lengths are powers of two, so the mask does the repeating: a root of 259.6
            // gives 260, and in a short table that is entry 4.
            const std::int64_t index = TessroNearest64(root);
            Writer::Put(target, x, entries[static_cast<std::uint64_t>(index) & (length - 1)]);
            value += difference;
            difference += second;
        }
    }
};

template <class W> using ClampedShort = Clamped<W, false>;
template <class W> using ClampedLong = Clamped<W, true>;
template <class W> using RepeatingShort = Repeating<W, false>;
template <class W> using RepeatingLong = Repeating<W, true>;

// ---- Transparency generators: the same distances on the transparency set ----


template <bool Full, bool Or, bool Long, bool Repeat>
void Generator(TessroContext* context, BYTE* target, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    TessroDrawState& draw = context->draw;
    // The colour span has to run before the transparencies are put into the same pixels.
    if (Full) draw.sourceSpan(context, target, y, x0, x1);
    TessroRadialRow& row = draw.transparencyRadialRow;
    const BYTE* table = draw.transparencyTable;
    const std::uint32_t length = Long ? 2048 : 256;
    if (x0 >= x1) return;
    if (Repeat) {
        row.start(draw.transparencyRadial, draw.transparency, row, x0, y);
        double value = row.valueF, difference = row.differenceF;
        for (std::int32_t x = x0; x < x1; ++x) {
            const double root = value > 0 ? std::sqrt(value) : 0.0;
            TessroPutTransparency<Or>(target, x, table[static_cast<std::uint64_t>(TessroNearest64(root)) & (length - 1)]);
            value += difference;
            difference += row.secondF;
        }
        return;
    }
    const BYTE last = table[length - 1];
    // The part from a up to b is stepped and the rest takes the last entry; a = b = x1 leaves
    // everything to the first loop. Each pixel is put once, with nothing laid down beforehand. For
    // 0..20 and a chord of pixels 6 to 13, a is 6 and b is 14.
    std::int32_t a = x1, b = x1;
    if (!row.outside) {
        const std::int32_t chordLeft = TessroHigh32(TessroAdd64(row.centreLine, -row.halfWidth));
        const std::int32_t chordRight = TessroHigh32(TessroAdd64(row.centreLine, row.halfWidth));
        a = chordLeft > x0 ? chordLeft : x0;
        b = chordRight < INT32_MAX && chordRight + 1 < x1 ? chordRight + 1 : x1;
        if (a > b) a = b = x1;
    }
    for (std::int32_t x = x0; x < a; ++x) TessroPutTransparency<Or>(target, x, last);
    if (a < b) {
        row.start(draw.transparencyRadial, draw.transparency, row, a, y);
        const RootTables& roots = Roots();
        std::int64_t value = row.value, difference = row.difference;
        for (std::int32_t x = a; x < b; ++x) {
            const std::uint32_t h = static_cast<std::uint32_t>(TessroHigh32(value));
            // The rounded chord can include pixels on or beyond the rim; they need the last entry
            // here, as no earlier run gave it to them.
            const BYTE t = h < static_cast<std::uint32_t>(kInsideRim) ? table[Long ? roots.fine[h] : roots.coarse[h]] : last;
            TessroPutTransparency<Or>(target, x, t);
            value = TessroAdd64(value, difference);
            difference = TessroAdd64(difference, row.secondDifference);
        }
    }
    for (std::int32_t x = b > a ? b : a; x < x1; ++x) TessroPutTransparency<Or>(target, x, last);
}

template <bool Full, bool Or>
TessroSpanFunc PickGenerator(bool isLong, bool repeat) {
    if (isLong) return repeat ? Generator<Full, Or, true, true> : Generator<Full, Or, true, false>;
    return repeat ? Generator<Full, Or, false, true> : Generator<Full, Or, false, false>;
}

}  // namespace

// Installs the drivers and returns the span for the caller to use. Before the drivers run,
// savedBegin, savedRowStart and, for three-point, savedRowEnd must hold the colour fill's
// routines; full also needs sourceSpan.
TessroSpanFunc TessroSetUpRadialTransparency(TessroContext* context, bool rowAffine, bool isLong, bool repeat,
                                             bool full, bool orIng) {
    TessroDrawState& draw = context->draw;
    if (rowAffine) {
        draw.begin = repeat ? BeginRepeatingRowAffine<true> : BeginClampedRowAffine<true>;
        draw.rowStart = repeat ? RowStartRepeatingRowAffine<true> : RowStartClampedRowAffine<true>;
    } else {
        draw.begin = repeat ? BeginRepeatingThreePoint<true> : BeginClampedThreePoint<true>;
        draw.rowStart = repeat ? RowStartRepeatingThreePoint<true> : RowStartClampedThreePoint<true>;
        // Only three-point carries its centre line over rows. The row-affine row start derives it
        // afresh, so that mapping leaves rowEnd as it was.
        draw.rowEnd = RowEndThreePoint<true>;
    }
    if (full) return orIng ? PickGenerator<true, true>(isLong, repeat) : PickGenerator<true, false>(isLong, repeat);
    return orIng ? PickGenerator<false, true>(isLong, repeat) : PickGenerator<false, false>(isLong, repeat);
}

// The tables are built at the first call and last to the end of the program, so the pointer may be
// kept.
const BYTE* TessroCoarseRoots() { return Roots().coarse; }
const WORD* TessroFineRoots() { return Roots().fine; }

// Drivers by mapping (three-point, row-affine) and family (clamped, repeating).
const TessroRowDriver kTessroRadialDrivers[2][2] = {
    {{BeginClampedThreePoint<false>, RowStartClampedThreePoint<false>, RowEndThreePoint<false>},
     {BeginRepeatingThreePoint<false>, RowStartRepeatingThreePoint<false>, RowEndThreePoint<false>}},
    {{BeginClampedRowAffine<false>, RowStartClampedRowAffine<false>, TessroDefaultRowEnd},
     {BeginRepeatingRowAffine<false>, RowStartRepeatingRowAffine<false>, TessroDefaultRowEnd}},
};

// isLong must agree with the colour table's length: long spans reach entry 2047, in dithered
// formats within each of the four dither rows.
TessroFillIndexEntry TessroRadialFillEntry(bool isLong, bool repeat, DWORD format) {
    return GraduationFillEntry<ClampedShort, ClampedLong, RepeatingShort, RepeatingLong>(isLong, repeat, format);
}
