// Graduated and colour-field fill styles: argument checks, the anchor mapping scaled by the
// fill's extents, and the routine indices the span selection reads. A degenerate three-point
// placement falls back to a flat colour.
#include <cstring>
#include <initializer_list>

#include "raster/TessroDrawInternal.h"

namespace {

// Checks the arguments of each setter, derives mappings and lookup values from the anchor points,
// and records in the context which routine is to draw the fill. The colour setters first clear
// fillStyle and set kTessroFillPrepared last, so a failed check leaves no half-set fill selected.
// The transparency setters fill a parallel set of fields in draw and finish with
// transparencySource, where 0 means a uniform amount and other values are a generator number plus
// one. Both families share the conical and radial geometry helpers, which write to a destination
// the caller passes. Fill indices and generator numbers lie in fixed blocks, so this arithmetic
// must agree with the tables they index.
const DWORD kShortTable = 256;
const DWORD kLongTable = 2048;
// Word 0 of a colour table is its entry count and word 2 the flat colour for a degenerate
// placement; the entries start 12 bytes in.
const int kTableHeaderWords = 3;
const DWORD kLastTransparencyType = 36;
const DWORD kLastKind = 3;
const DWORD kKindMask = 0x7F;
// Shares the kind byte of colour graduations: 0x81 is a repeating radial one. Colour fields
// compare the whole byte with kLastKind, so the bit is rejected there.
const DWORD kRepeatBit = 0x80;
const DWORD kConical = 2;
const DWORD kRadial = 1;
const DWORD kSquare = 3;
const double kFieldExtent = 256.0;
const double kPi = 3.14159265358979323846;
// With 2^24 units to the half turn, a quarter turn is 2^23 and a plain right shift turns an angle
// into a table index.
const DWORD kHalfTurn = 1u << 24;  // pi
const DWORD kFullTurn = 1u << 25;

struct Style {
    DWORD kind;
    DWORD type;
    DWORD amount;
    DWORD options;
};

// From the low byte up: 0x04400281 gives kind 0x81, type 2, amount 0x40 and options 4.
Style SplitStyle(DWORD style) {
    return {style & 0xFF, (style >> 8) & 0xFF, (style >> 16) & 0xFF, style >> 24};
}

void StoreTransparency(TessroContext* context, const Style& s) {
    // Checked before either field is written, so a bad type leaves the previous transparency type
    // and amount in place.
    if (s.type > kLastTransparencyType) TessroFail(TESSRO_ERROR_BAD_TRANSPARENCY_STYLE);
    context->transparencyType = s.type;
    context->draw.transparencyAmount = s.amount;
}

// Callers dereference the points straight after this check, so it has to come before any mapping
// or setup and relies on TessroFail not returning.
void RequirePoints(std::initializer_list<const TessroPoint*> points) {
    for (const TessroPoint* p : points) {
        if (p == nullptr) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
    }
}

// The fallback of a degenerate placement, as a nested entry: its result is the setter's.
int FlatFallback(TessroContext* context, DWORD colour, const Style& s) {
    // Repacks type and amount one byte lower than in the graduation style, since there is no kind
    // byte here: type 1 with amount 0x80 becomes 0x8001.
    return TessroSetTransparentColour(context, colour, s.type | (s.amount << 8));
}

// Graduation table checks shared by the colour setters; answers the entry count.
DWORD CheckTable(TessroContext* context, const void* table, const Style& s, bool* repeat) {
    // Cleared before the first check, so that a failure further down leaves no fill selected
    // instead of an old one with partly replaced parameters.
    context->fillStyle = kTessroFillNone;
    const DWORD* words = static_cast<const DWORD*>(table);
    // The count in the table's own first word decides between short and long; the style has no say
    // in it. Lengths other than 256 and 2048 are refused because the shifts and index blocks below
    // exist for these two.
    if (words == nullptr || (words[0] != kShortTable && words[0] != kLongTable)) {
        TessroFail(TESSRO_ERROR_BAD_GRADUATION_TABLE);
    }
    StoreTransparency(context, s);
    TessroDrawState& draw = context->draw;
    // Graduations go straight to their consumer: no separation preview, no colour map.
    draw.separationOn = 0;
    draw.colourMapOn = 0;
    draw.longTable = words[0] != kShortTable ? 1 : 0;
    // Points into the caller's table rather than copying it, so the table has to outlive the use
    // of the fill.
    draw.tableEntries = words + kTableHeaderWords;
    *repeat = (s.kind & kRepeatBit) != 0;
    draw.repeat = *repeat ? 1 : 0;
    // The repeat bit is masked off first: 0x83 passes as kind 3 with repeat, while 0x04 and 0x84
    // both fail.
    if ((s.kind & kKindMask) > kLastKind) TessroFail(TESSRO_ERROR_BAD_GRADUATION_STYLE);
    draw.graduationKind = static_cast<BYTE>(s.kind & kKindMask);
    return words[0];
}

// Conical graduations: the centre in whole pixels, the start angle, and the quadrant tables
// that turn a tangent ratio into an entry index without a per-pixel arctangent.
// Centre (whole pixels), start angle, and store(quadrant, slot, entry index) for every slot of
// the four quadrant tables.
template <class Store>
void BuildConical(TessroContext* context, const TessroPoint& p0, const TessroPoint& p1, bool isLong,
                  std::int32_t* centreX, std::int32_t* centreY, std::int32_t* startAngle, Store store) {
    // Fine device coordinates carry 10 fractional bits: adding 512 and shifting by 10 rounds the
    // centre to the nearest whole pixel, while the angle is taken from the unrounded points.
    const TessroDevicePoint centre = TessroMapPointFine(context, p0.x, p0.y);
    const TessroDevicePoint towards = TessroMapPointFine(context, p1.x, p1.y);
    *centreX = (centre.x + 512) >> 10;
    *centreY = (centre.y + 512) >> 10;
    const double angle = std::atan2(static_cast<double>(towards.y) - centre.y,
                                    static_cast<double>(towards.x) - centre.x);
    // atan2 answers -pi to pi, so start lies between -2^24 and 2^24; negative values are left to
    // the wrap in fold.
    const std::int32_t start = TessroNearest32(angle * kHalfTurn / kPi);
    *startAngle = start;
    // Half a turn covers the whole table: 2^24 >> 16 is 256 entries and 2^24 >> 13 is 2048.
    const int shift = isLong ? 13 : 16;
    const auto fold = [shift](std::int64_t t) {
        // A full turn divides 2^32, so the unsigned cast and mask wrap negative angles correctly.
        // The second half turn is then mirrored, making the index climb and come back down without
        // a jump: t = -1 wraps to 2^25 - 1 and folds to 0, and t = 2^24 folds to 2^24 - 1, the
        // last entry. The result therefore never reaches the table length.
        DWORD v = static_cast<DWORD>(t) & (kFullTurn - 1);
        if (v >= kHalfTurn) v = (kFullTurn - 1) - v;
        return v >> shift;
    };
    // Quadrant offsets: below, right, above, left; right runs the other way round.
    const std::int64_t offsets[4] = {3 * (kHalfTurn / 2), 0, kHalfTurn / 2, kHalfTurn};
    const int signs[4] = {1, -1, 1, 1};
    const int zero = kTessroAngleTableEntries / 2;  // index of entry 0
    // Each pass fills the slots for the tangent ratios (i + 0.5) / 1024 and its negative, sampled
    // at the middle of the step. The extra pass at i = 1024 gives a ratio of exactly 1 its own
    // slot. In all 2050 slots are written around zero, so kTessroAngleTableEntries must not be
    // smaller.
    for (int i = 0; i <= 1024; ++i) {
        const std::int64_t a = TessroNearest64(std::atan((i + 0.5) / 1024.0) * kHalfTurn / kPi);
        for (int q = 0; q < 4; ++q) {
            // With start 0 and a short table, i = 0 gives a = 2608, and the upper slots of
            // quadrants 0 to 3 receive entries 127, 0, 128 and 255.
            const std::int64_t base = static_cast<std::int64_t>(start) + offsets[q];
            store(q, zero + i, fold(base + signs[q] * a));
            store(q, zero - 1 - i, fold(base - signs[q] * a));
        }
    }
}

void SetConical(TessroContext* context, const TessroPoint& p0, const TessroPoint& p1) {
    TessroDrawState& draw = context->draw;
    TessroConicalGeometry& c = draw.conical;
    BuildConical(context, p0, p1, draw.longTable != 0, &c.centreX, &c.centreY, &c.startAngle,
                 [&c](int q, int slot, DWORD index) { c.angles[q][slot] = index; });
    // Conical fills occupy one block of indices, 192 plus the format, for both table lengths and
    // with or without repeat: the length is already folded into the angle tables.
    draw.fillIndex = context->targetFormat + 192;
    draw.rowDriver = 15;
    context->fillStyle = kTessroFillPrepared;
}

// Radial graduations: the elliptical metric of the two axis vectors (already checked not to
// be degenerate by the three-point setup).
void SetRadial(TessroContext* context, const TessroPoint& p0, const TessroPoint& p1,
               const TessroPoint& p2, bool repeat, bool isLong, TessroRadialGeometry& r) {
    // With the axis vectors A and B, a pixel at (x, y) from the centre has the squared distance (s
    // / d^2) * (x - k*y)^2 + y^2 / s, where k = (ax*ay + bx*by) / s. The fields below are the
    // scaled parts of this form, so a row needs one offset, one constant and a quadratic in x. For
    // A = (10, 0) and B = (0, 5), s is 25, d is 50, k is 0 and d^2 / s is 100, the square of the
    // half width.
    const TessroDevicePoint centre = TessroMapPointFine(context, p0.x, p0.y);
    r.centreX = centre.x;
    r.centreY = centre.y;
    r.halfPixel = 512;
    // The axis vectors from the user differences taken wide: far anchors differ by more than
    // 32 bits can hold.
    const TessroMatrix& m = context->matrix;
    const long double scale = 1.0L / 1073741824.0L;
    const long double dx1 = static_cast<long double>(p1.x) - p0.x, dy1 = static_cast<long double>(p1.y) - p0.y;
    const long double dx2 = static_cast<long double>(p2.x) - p0.x, dy2 = static_cast<long double>(p2.y) - p0.y;
    const long double ax = (m.a * dx1 + m.c * dy1) * scale, ay = (m.b * dx1 + m.d * dy1) * scale;
    const long double bx = (m.a * dx2 + m.c * dy2) * scale, by = (m.b * dx2 + m.d * dy2) * scale;
    // s is zero only when ay and by both are, and that makes d zero too, so a nonzero d is enough
    // for both divisors below.
    const long double s = ay * ay + by * by, d = ax * by - ay * bx;
    r.ax = static_cast<double>(ax), r.ay = static_cast<double>(ay);
    r.bx = static_cast<double>(bx), r.by = static_cast<double>(by);
    r.s = static_cast<double>(s);
    r.d = static_cast<double>(d);
    // The sideways shift of the row's nearest point per row, with 32 fractional bits; it is 0 when
    // the ellipse is not skewed against the rows.
    r.slope = TessroNearest64(static_cast<double>((ax * ay + bx * by) / s * 4294967296.0L));
    // A long table has 8 times the entries of a short one, and the repeating form works on squared
    // distances, hence 8 * 8 = 64.
    const long double longScale = isLong ? 64.0L : 1.0L;
    r.widthFactor = static_cast<double>(d * d * 65536.0L / s);
    if (repeat) {
        r.rowDistanceFactor = static_cast<double>(longScale / (16.0L * s));
        r.curvature = static_cast<double>(131072.0L * s / (d * d) * longScale + 1.0L / 4294967296.0L);
    } else {
        // Without repeat the row term is proportional to 1 / sqrt(s), a plain distance; the
        // repeating branch keeps 1 / s, a squared one. The two sets of factors are not
        // interchangeable, so the routine chosen must match the repeat flag.
        r.rowDistanceFactor = static_cast<double>(16384.0L / std::sqrt(s));
        r.curvature = static_cast<double>(131072.0L * s / (d * d));
    }
    // 2^49 is 2^17 * 2^32: the factor of the plain curvature again, held as an integer with 32
    // fractional bits.
    r.secondDifference = TessroAdd64(TessroNearest64(static_cast<double>(562949953421312.0L * s / (d * d))), 1);
}

// Colour-field options of style byte 3: separation plate and switch, colour map selector.
void StoreFieldOptions(TessroContext* context, DWORD options) {
    TessroDrawState& draw = context->draw;
    draw.separationSelector = static_cast<BYTE>(options & 3);
    draw.separationOn = (options & 4) ? 1 : 0;
    // A map is switched on only if the context has one; asking for it without one is not an error.
    const bool map = (options & 0x18) != 0 && context->colourMap != nullptr;
    draw.colourMapOn = map ? 1 : 0;
    // Bit 3 wins when bits 3 and 4 are both set. Options 0x0E give separation selector 2,
    // separation on and, if there is a map, map selector 0.
    draw.colourMapSelector = (options & 8) ? 0 : 1;
}

// Colour-field counterpart of CheckTable: it likewise clears fillStyle before checking, but takes
// separation and colour map from the style's top byte instead of turning them off.
Style CheckField(TessroContext* context, DWORD style) {
    context->fillStyle = kTessroFillNone;
    const Style s = SplitStyle(style);
    if (s.kind > kLastKind) TessroFail(TESSRO_ERROR_BAD_GRADUATION_STYLE);
    StoreTransparency(context, s);
    StoreFieldOptions(context, s.options);
    context->draw.fieldKind = static_cast<BYTE>(s.kind);
    return s;
}

void StoreColours(TessroContext* context, std::initializer_list<DWORD> colours) {
    int i = 0;
    // Three-colour fields write three slots and leave the fourth as it was, so their routines must
    // not depend on it.
    for (DWORD c : colours) context->draw.fieldColours[i++] = c;
}

// What both graduation setters start with: the style split and its table checked. A conical
// graduation needs only the first two points and is then set (true).
struct Graduation {
    // The style keeps the raw kind byte with its repeat bit; kind below is the masked one to
    // compare with the kind constants.
    Style style;
    bool repeat = false;
    DWORD length;
    DWORD kind;
};
// The table is checked before the points, so a call with both wrong reports the table. True means
// the fill is complete and the caller must return without touching the remaining points, which may
// be null for a conical graduation.
bool StartGraduation(TessroContext* context, DWORD style, const void* table, const TessroPoint* p0,
                     const TessroPoint* p1, Graduation& g) {
    g.style = SplitStyle(style);
    g.length = CheckTable(context, table, g.style, &g.repeat);
    g.kind = g.style.kind & kKindMask;
    RequirePoints({p0, p1});
    if (g.kind != kConical) return false;
    SetConical(context, *p0, *p1);
    return true;
}

// A colour field between three points, or the flat first colour where they span no plane;
// indices(kind, draw) chooses its fill and row driver.
template <typename Indices>
int SetThreePointField(TessroContext* context, DWORD style, std::initializer_list<DWORD> colours,
                       const TessroPoint* p0, const TessroPoint* p1, const TessroPoint* p2, Indices&& indices) {
    return TessroEntry(context, [&] {
        const Style s = CheckField(context, style);
        RequirePoints({p0, p1, p2});
        TessroDrawState& draw = context->draw;
        // The setup has to run before the indices are chosen and also decides whether the
        // placement is usable. On the flat path no field colours are stored, and fillStyle is left
        // to the nested setter.
        if (!TessroThreePointSetup(context, &draw.colour, *p0, *p1, *p2, kFieldExtent, kFieldExtent)) {
            return FlatFallback(context, *colours.begin(), s);
        }
        StoreColours(context, colours);
        indices(s.kind, draw);
        context->fillStyle = kTessroFillPrepared;
        return 0;
    });
}

// The same between four points in perspective; indices(kind, perspective, draw).
template <typename Indices>
int SetFourPointField(TessroContext* context, DWORD style, std::initializer_list<DWORD> colours,
                      const TessroPoint* p0, const TessroPoint* p1, const TessroPoint* p2, const TessroPoint* p3,
                      Indices&& indices) {
    return TessroEntry(context, [&] {
        const Style s = CheckField(context, style);
        RequirePoints({p0, p1, p2, p3});
        TessroDrawState& draw = context->draw;
        // No flat fallback here: unlike the three-point case, no result of the setup is examined.
        TessroFourPointSetup(context, &draw.colour, *p0, *p1, *p2, *p3, kFieldExtent, kFieldExtent);
        StoreColours(context, colours);
        // rowAffine is written by the setup just above, so it can't be read earlier. The index
        // arithmetic needs it to be 0 or 1.
        indices(s.kind, 1 - draw.colour.rowAffine, draw);
        context->fillStyle = kTessroFillPrepared;
        return 0;
    });
}

}  // namespace

int TessroSetGraduation(TessroContext* context, DWORD style, const void* table,
                        const TessroPoint* p0, const TessroPoint* p1, const TessroPoint* p2) {
    return TessroEntry(context, [&] {
        Graduation g;
        if (StartGraduation(context, style, table, p0, p1, g)) return 0;
        TessroDrawState& draw = context->draw;
        // Checked only now because a conical graduation has already returned and does not need p2.
        RequirePoints({p2});
        const double extent = static_cast<double>(g.length);
        const DWORD format = context->targetFormat;
        const DWORD isLong = draw.longTable, isRepeat = g.repeat ? 1 : 0;
        // The extent is the table length, so the mapping counts in entries: 256 or 2048 along each
        // axis. Radial fills run this too, as its result guards the divisions in SetRadial.
        if (!TessroThreePointSetup(context, &draw.colour, *p0, *p1, *p2, extent, extent)) {
            return FlatFallback(context, static_cast<const DWORD*>(table)[2], g.style);
        }
        if (g.kind == kRadial) {
            SetRadial(context, *p0, *p1, *p2, g.repeat, draw.longTable != 0, draw.radial);
            // Fill indices come in steps of 8 with the target format as the offset: 0 to 95
            // linear, 96 to 191 radial, 192 conical, from 200 square. Within a kind a long table
            // adds 24 and repeat 48, so a long repeating radial fill is format + 168 with row
            // driver 12. A format of 8 or more would run into the next block.
            draw.fillIndex = format + (isRepeat ? 144 : 96) + 24 * isLong;
            draw.rowDriver = (isRepeat ? 9 : 3) + 3 * isLong;
        } else if (g.kind == kSquare) {
            draw.fillIndex = format + 200 + 24 * isLong + 48 * isRepeat;
            draw.rowDriver = 16;
        } else {
            draw.fillIndex = format + 24 * isLong + 48 * isRepeat;
            draw.rowDriver = 0;
        }
        context->fillStyle = kTessroFillPrepared;
        return 0;
    });
}

int TessroSetPerspectiveGraduation(TessroContext* context, DWORD style, const void* table,
                                   const TessroPoint* p0, const TessroPoint* p1,
                                   const TessroPoint* p2, const TessroPoint* p3) {
    return TessroEntry(context, [&] {
        Graduation g;
        if (StartGraduation(context, style, table, p0, p1, g)) return 0;
        TessroDrawState& draw = context->draw;
        RequirePoints({p2, p3});
        const DWORD format = context->targetFormat;
        const DWORD isLong = draw.longTable, isRepeat = g.repeat ? 1 : 0;
        double extent = static_cast<double>(g.length);
        // A radial fill in perspective maps to 2048 steps only when the table is both long and
        // repeating; a long table without repeat still uses 256.
        if (g.kind == kRadial) extent = (isLong && isRepeat) ? kLongTable : kShortTable;
        TessroFourPointSetup(context, &draw.colour, *p0, *p1, *p2, *p3, extent, extent);
        const DWORD a = draw.colour.rowAffine, perspective = 1 - a;
        if (g.kind == kRadial) {
            // The three-point setter takes the first block of 8 in each group of 24, a row-affine
            // mapping the second (104) and true perspective the third (112).
            draw.fillIndex = format + 104 + 8 * perspective + 24 * isLong + 48 * isRepeat;
            // Row drivers follow in threes: three-point 3, row-affine 4, perspective 5, then 3
            // more for a long table and 6 more for repeat. A long repeating perspective fill gets
            // 14, just below the conical driver 15.
            draw.rowDriver = 5 - a + 3 * isLong + 6 * isRepeat;
        } else if (g.kind == kSquare) {
            draw.fillIndex = format + 208 + 8 * perspective + 24 * isLong + 48 * isRepeat;
            draw.rowDriver = 18 - a;
        } else {
            draw.fillIndex = format + 8 + 8 * perspective + 24 * isLong + 48 * isRepeat;
            draw.rowDriver = 2 - a;
        }
        context->fillStyle = kTessroFillPrepared;
        return 0;
    });
}

int TessroGetGraduationTableSize(TessroContext* context) {
    if (!TessroIsValid(context)) return -1;
    // The 12 header bytes plus 256 entries: 4 bytes each on a 32-bit format (0x40C), 16 on the
    // others (0x100C). An invalid context answers -1.
    return TessroIs32BitFormat(context->targetFormat) ? 0x40C : 0x100C;
}

int TessroGetLongGraduationTableSize(TessroContext* context) {
    if (!TessroIsValid(context)) return -1;
    // The same header and entry widths with 2048 entries: 12 + 8192 is 0x200C and 12 + 32768 is
    // 0x800C.
    return TessroIs32BitFormat(context->targetFormat) ? 0x200C : 0x800C;
}

int TessroGetGraduationTableLength() { return 256; }
int TessroGetLongGraduationTableLength() { return 2048; }
int TessroGetTransparencyTableLength() { return 256; }
// Transparency tables have no header and one byte per entry, so size and length agree whatever the
// target format.
int TessroGetTransparencyTableSize() { return 256; }
int TessroGetLongTransparencyTableLength() { return 2048; }
int TessroGetLongTransparencyTableSize() { return 2048; }

int TessroSetThreeColourFill(TessroContext* context, DWORD style, DWORD colour0, DWORD colour1,
                             DWORD colour2, const TessroPoint* p0, const TessroPoint* p1,
                             const TessroPoint* p2) {
    return SetThreePointField(context, style, {colour0, colour1, colour2}, p0, p1, p2,
                              [](DWORD kind, TessroDrawState& draw) {
                                  // Kinds 2 and 3 share index 688; the exact kind is still in
                                  // draw.fieldKind. Unlike graduations, these indices do not
                                  // include the target format.
                                  draw.fillIndex = 686 + (kind < 2 ? kind : 2);
                                  draw.rowDriver = 24;
                              });
}

int TessroSetPerspectiveThreeColourFill(TessroContext* context, DWORD style, DWORD colour0,
                                        DWORD colour1, DWORD colour2, const TessroPoint* p0,
                                        const TessroPoint* p1, const TessroPoint* p2,
                                        const TessroPoint* p3) {
    return SetFourPointField(context, style, {colour0, colour1, colour2}, p0, p1, p2, p3,
                             [](DWORD kind, DWORD perspective, TessroDrawState& draw) {
                                 // Row-affine mappings use 689 to 691 and perspective ones 692 to
                                 // 694, with row drivers 25 and 26.
                                 draw.fillIndex = 689 + (kind < 2 ? kind : 2) + 3 * perspective;
                                 draw.rowDriver = 25 + perspective;
                             });
}

int TessroSetGraduatedColours(TessroContext* context, DWORD style, DWORD colour0, DWORD colour1,
                              DWORD colour2, DWORD colour3, const TessroPoint* p0,
                              const TessroPoint* p1, const TessroPoint* p2) {
    return SetThreePointField(context, style, {colour0, colour1, colour2, colour3}, p0, p1, p2,
                              [](DWORD kind, TessroDrawState& draw) {
                                  // Four colours have two routines rather than three: kinds 0 and
                                  // 1 share one, 2 and 3 the other.
                                  draw.fillIndex = kind < 2 ? 695 : 696;
                                  draw.rowDriver = 27;
                              });
}

int TessroSetPerspectiveGraduatedColours(TessroContext* context, DWORD style, DWORD colour0,
                                         DWORD colour1, DWORD colour2, DWORD colour3,
                                         const TessroPoint* p0, const TessroPoint* p1,
                                         const TessroPoint* p2, const TessroPoint* p3) {
    return SetFourPointField(context, style, {colour0, colour1, colour2, colour3}, p0, p1, p2, p3,
                             [](DWORD kind, DWORD perspective, TessroDrawState& draw) {
                                 // Row-affine gives 697 or 698, perspective 699 or 700.
                                 draw.fillIndex = (kind < 2 ? 697 : 698) + 2 * perspective;
                                 draw.rowDriver = 28 + perspective;
                             });
}

// ---- Transparency graduations and fields: the transparency set only; the colour fill style
// stays as it is. The generators that read these fields come with the blend modes. ----

namespace {

// Style of the transparency-graduation setters: byte 0 kind, byte 1 long table, byte 2 repeat.
struct TransparencyStyle {
    DWORD kind;
    // Any nonzero byte counts as set, so 0x00010103 is a long, repeating square graduation. Repeat
    // has its own byte here and is not a bit of the kind.
    bool isLong;
    bool repeat;
    DWORD length;
};

// The length comes from the style alone, as the table carries no count: the caller must supply
// 2048 bytes when the long byte is set and 256 otherwise. Nothing in the draw state has changed
// yet when a check fails.
TransparencyStyle CheckTransparencyGraduation(DWORD style, const BYTE* table) {
    const TransparencyStyle s = {style & 0xFF, ((style >> 8) & 0xFF) != 0, ((style >> 16) & 0xFF) != 0,
                                 ((style >> 8) & 0xFF) != 0 ? kLongTable : kShortTable};
    if (s.kind > kLastKind) TessroFail(TESSRO_ERROR_BAD_GRADUATION_STYLE);
    if (table == nullptr) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
    return s;
}

void SetUniformTransparency(TessroDrawState& draw, BYTE amount) {
    draw.transparencyAmount = amount;
    // Source 0 selects the uniform amount. The table, kind and geometry of an earlier graduation
    // stay in place but are no longer selected.
    draw.transparencySource = 0;
}

void SetConicalTransparency(TessroContext* context, const TransparencyStyle& s, const BYTE* table,
                            const TessroPoint& p0, const TessroPoint& p1) {
    TessroDrawState& draw = context->draw;
    // The quadrant tables hold transparency values: the entry index looked up in the table.
    BuildConical(context, p0, p1, s.isLong, &draw.transparencyCentreX, &draw.transparencyCentreY,
                 &draw.transparencyStartAngle, [&](int q, int slot, DWORD index) {
                     // Values are read out of the table now, so later changes to its contents do
                     // not reach the quadrant tables. The mask leaves the index as it is, because
                     // fold yields at most 255 or 2047.
                     draw.transparencyAngles[q][slot] = table[index & (s.length - 1)];
                 });
    draw.transparencyTable = table;
    draw.transparencyKind = static_cast<BYTE>(s.kind);
    draw.transparencyLong = s.isLong ? 1 : 0;
    draw.transparencyRepeat = s.repeat ? 1 : 0;
    // Stored plus one like the other generators, so that generator 0 stays distinct from the
    // uniform source 0.
    draw.transparencySource = 36 + 1;  // the conical generator
}

void StoreTransparencyTable(TessroDrawState& draw, const TransparencyStyle& s, const BYTE* table) {
    // The pointer is kept, not the bytes, so the table must remain valid as long as this
    // transparency is in use.
    draw.transparencyTable = table;
    draw.transparencyKind = static_cast<BYTE>(s.kind);
    draw.transparencyLong = s.isLong ? 1 : 0;
    draw.transparencyRepeat = s.repeat ? 1 : 0;
}

// Only the low byte counts: 0x102 is accepted as kind 2, while 0x04 fails.
BYTE CheckValueKind(DWORD kind) {
    if ((kind & 0xFF) > kLastKind) TessroFail(TESSRO_ERROR_BAD_GRADUATION_STYLE);
    return static_cast<BYTE>(kind & 0xFF);
}

// What the transparency graduation setters share: the style and the first two points are
// checked, and a conical graduation, which needs no more points, is set whole; the other kinds
// go to setRest with the checked style.
template <class SetRest>
int SetTransparencyGraduation(TessroContext* context, DWORD style, const BYTE* table, const TessroPoint* p0,
                              const TessroPoint* p1, const SetRest& setRest) {
    return TessroEntry(context, [&] {
        const TransparencyStyle s = CheckTransparencyGraduation(style, table);
        RequirePoints({p0, p1});
        // Kind and table are already checked, but p2 and p3 are not; setRest has to check them
        // before it dereferences them.
        if (s.kind == kConical) {
            SetConicalTransparency(context, s, table, *p0, *p1);
        } else {
            setRest(s, context->draw);
        }
        return 0;
    });
}

// The four values of a transparency field (their low bytes; the three-value fields have 0
// last) and its blend kind.
struct ValueField {
    DWORD values[4];
};

void StoreValueField(TessroDrawState& draw, BYTE kind, const ValueField& field) {
    // Each value is cut to its low byte, not clamped: 0x1FF becomes 0xFF and 0x100 becomes 0.
    const BYTE values[4] = {static_cast<BYTE>(field.values[0]), static_cast<BYTE>(field.values[1]),
                            static_cast<BYTE>(field.values[2]), static_cast<BYTE>(field.values[3])};
    std::memcpy(draw.transparencyValues, values, sizeof(values));
    // The same field holds the kind of a transparency graduation; transparencySource tells which
    // of the two is in force.
    draw.transparencyKind = kind;
}

// A value field over three points, drawn by the generator given; points in a line leave the
// first value uniform.
int SetThreePointValueField(TessroContext* context, DWORD kind, const ValueField& field, const TessroPoint* p0,
                            const TessroPoint* p1, const TessroPoint* p2, std::int32_t generator) {
    return TessroEntry(context, [&] {
        const BYTE k = CheckValueKind(kind);
        RequirePoints({p0, p1, p2});
        TessroDrawState& draw = context->draw;
        // The mapping goes to draw.transparency, separate from draw.colour, so a colour fill set
        // earlier keeps its own placement.
        if (!TessroThreePointSetup(context, &draw.transparency, *p0, *p1, *p2, kFieldExtent, kFieldExtent)) {
            SetUniformTransparency(draw, static_cast<BYTE>(field.values[0]));
            return 0;
        }
        StoreValueField(draw, k, field);
        draw.transparencySource = generator + 1;
        return 0;
    });
}

// A value field over four points in perspective: the generator given, or the next one for a
// row-affine mapping.
int SetFourPointValueField(TessroContext* context, DWORD kind, const ValueField& field, const TessroPoint* p0,
                           const TessroPoint* p1, const TessroPoint* p2, const TessroPoint* p3,
                           std::int32_t generator) {
    return TessroEntry(context, [&] {
        const BYTE k = CheckValueKind(kind);
        RequirePoints({p0, p1, p2, p3});
        TessroDrawState& draw = context->draw;
        TessroFourPointSetup(context, &draw.transparency, *p0, *p1, *p2, *p3, kFieldExtent, kFieldExtent);
        StoreValueField(draw, k, field);
        // With generator 38, a perspective mapping stores 39 and a row-affine one 40. The order is
        // the reverse of the colour row drivers, where row-affine comes first.
        draw.transparencySource = static_cast<std::int32_t>(generator + draw.transparency.rowAffine) + 1;
        return 0;
    });
}

}  // namespace

int TessroSetTransparencyGraduation(TessroContext* context, DWORD style, const BYTE* table,
                                    const TessroPoint* p0, const TessroPoint* p1, const TessroPoint* p2) {
    return SetTransparencyGraduation(context, style, table, p0, p1, [&](const TransparencyStyle& s,
                                                                        TessroDrawState& draw) {
        RequirePoints({p2});
        const double extent = static_cast<double>(s.length);
        if (!TessroThreePointSetup(context, &draw.transparency, *p0, *p1, *p2, extent, extent)) {
            // Points in a line leave the table's last entry as the uniform amount, whereas a
            // colour graduation falls back to word 2 of its header.
            SetUniformTransparency(draw, table[s.length - 1]);
            return;
        }
        StoreTransparencyTable(draw, s, table);
        const DWORD isLong = s.isLong ? 1 : 0, repeat = s.repeat ? 1 : 0;
        DWORD generator;
        if (s.kind == kRadial) {
            // The transparency's own table length: the colour fill's flag stays as it was.
            SetRadial(context, *p0, *p1, *p2, s.repeat, s.isLong, draw.transparencyRadial);
            // Generators lie in groups of 12 per kind: 0 linear, 12 radial, 24 square, with 3 more
            // for a long table and 6 for repeat. The three-point form takes the first number of
            // each three, so a long repeating radial one is 21, stored as 22.
            generator = (repeat ? 18 : 12) + 3 * isLong;
        } else if (s.kind == kSquare) {
            generator = 24 + 3 * isLong + 6 * repeat;
        } else {
            generator = 3 * isLong + 6 * repeat;
        }
        draw.transparencySource = static_cast<std::int32_t>(generator) + 1;
    });
}

int TessroSetPerspectiveTransparencyGraduation(TessroContext* context, DWORD style, const BYTE* table,
                                               const TessroPoint* p0, const TessroPoint* p1,
                                               const TessroPoint* p2, const TessroPoint* p3) {
    return SetTransparencyGraduation(context, style, table, p0, p1, [&](const TransparencyStyle& s,
                                                                        TessroDrawState& draw) {
        RequirePoints({p2, p3});
        double extent = static_cast<double>(s.length);
        // The same rule as for perspective colour graduations: 2048 steps only for a long
        // repeating table.
        if (s.kind == kRadial) extent = (s.isLong && s.repeat) ? kLongTable : kShortTable;
        TessroFourPointSetup(context, &draw.transparency, *p0, *p1, *p2, *p3, extent, extent);
        StoreTransparencyTable(draw, s, table);
        const DWORD a = draw.transparency.rowAffine, isLong = s.isLong ? 1 : 0, repeat = s.repeat ? 1 : 0;
        const DWORD group = s.kind == kRadial ? 12 : s.kind == kSquare ? 24 : 0;
        // Within each three, perspective is the second number and row-affine the third. A short,
        // non-repeating square graduation in perspective is generator 25, stored as 26.
        draw.transparencySource = static_cast<std::int32_t>(group + 1 + a + 3 * isLong + 6 * repeat) + 1;
    });
}

int TessroSetThreeValueTransparency(TessroContext* context, DWORD kind, DWORD value0, DWORD value1,
                                    DWORD value2, const TessroPoint* p0, const TessroPoint* p1,
                                    const TessroPoint* p2) {
    // Value fields follow the conical generator 36: 37 here, 38 and 39 for three values over four
    // points, 40 for four values, and 41 and 42 for those over four points.
    return SetThreePointValueField(context, kind, {value0, value1, value2, 0}, p0, p1, p2, 37);
}

int TessroSetPerspectiveThreeValueTransparency(TessroContext* context, DWORD kind, DWORD value0,
                                               DWORD value1, DWORD value2, const TessroPoint* p0,
                                               const TessroPoint* p1, const TessroPoint* p2,
                                               const TessroPoint* p3) {
    return SetFourPointValueField(context, kind, {value0, value1, value2, 0}, p0, p1, p2, p3, 38);
}

int TessroSetFourValueTransparency(TessroContext* context, DWORD kind, DWORD value0, DWORD value1,
                                   DWORD value2, DWORD value3, const TessroPoint* p0,
                                   const TessroPoint* p1, const TessroPoint* p2) {
    return SetThreePointValueField(context, kind, {value0, value1, value2, value3}, p0, p1, p2, 40);
}

int TessroSetPerspectiveFourValueTransparency(TessroContext* context, DWORD kind, DWORD value0,
                                              DWORD value1, DWORD value2, DWORD value3,
                                              const TessroPoint* p0, const TessroPoint* p1,
                                              const TessroPoint* p2, const TessroPoint* p3) {
    return SetFourPointValueField(context, kind, {value0, value1, value2, value3}, p0, p1, p2, p3, 41);
}
