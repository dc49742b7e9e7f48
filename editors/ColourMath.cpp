/*
 * Converts colours between RGB, HSV, hexadecimal text and tip text, and supplies the geometry and
 * pixels of a palette grid and of the HSV panes. CHSVColour works in doubles, with hue in degrees
 * and saturation and value from 0 to 1, while the panes use integers, hue in tenths of a degree
 * and levels from 0 to 1000, packed into one word for fast painting. Pane offsets become hues and
 * levels, PackHSV and HSVPackedToRGB turn those into colours, and the marker functions map a
 * colour back to a position. The functions keep no state between calls apart from the fields of a
 * CHSVColour.
 */
#include "editors/ColourMath.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// Takes a 64-bit value so that a large intermediate result is limited before it is narrowed to
// int.
int ClampInt(long long x, int low, int high)
{
    return x < low ? low : (x > high ? high : static_cast<int>(x));
}

// Channel rounding of the editors: add a half and truncate (channels are never negative).
int Round(double x)
{
    return static_cast<int>(x + 0.5);
}

// Accepts upper-case letters only, so the caller converts the character first; -1 marks anything
// else.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first 72 colours of the spectrum model as 0xRRGGBB; the next 72 and the last 72 are the
// same colours with their channels rotated.
const unsigned kSpectrum[72] = {
    0x993366, 0xCC6699, 0xFF66CC, 0xFF33CC, 0xFF00CC, 0xFF6699, 0x990066, 0xCC6666, 0xCC3399,
    0xCC0099, 0xFF0099, 0xFF3399, 0x990033, 0xCC0033, 0xCC3366, 0xCC0066, 0xFF3366, 0xFF0066,
    0x990000, 0xCC0000, 0xCC3300, 0xFF0033, 0xFF3300, 0xFF0000, 0x660033, 0x993300, 0xCC3333,
    0xCC6600, 0xFF3333, 0xFF6600, 0x333300, 0x993333, 0x996600, 0xCC6633, 0xFF6633, 0xFF6666,
    0x330000, 0x666600, 0x996633, 0xCC9900, 0xFF9933, 0xFF9900, 0x660000, 0x666633, 0x996666,
    0xFF9999, 0xCC9933, 0xFF9966, 0x663333, 0x999966, 0xCC9999, 0xFF99CC, 0xCC9966, 0xFFCC00,
    0x663300, 0xCCCC00, 0xCCCC99, 0xFFCCCC, 0xFFCC33, 0xFFCC33, 0x999933, 0xCCCC33, 0xFFCC99,
    0xFFFFCC, 0xFFCC66, 0xFFFF33, 0x999900, 0xCCCC66, 0xFFFF66, 0xFFFF99, 0xFFFF33, 0xFFFF00,
};
static_assert(sizeof kSpectrum / sizeof kSpectrum[0] * 3 == ColourPalette::kColourCount,
              "three rotations of the spectrum fill the grid");

}  // namespace

// ---- HSV ------------------------------------------------------------------------------------

void CHSVColour::RGBToHSV(double red, double green, double blue, bool resetHue)
{
    const double r = Clamp01(red / 255.0);
    const double g = Clamp01(green / 255.0);
    const double b = Clamp01(blue / 255.0);
    double max = r > g ? r : g;
    if (b > max)
        max = b;
    double min = r < g ? r : g;
    if (b < min)
        min = b;
    value = max;
    if (max == 0.0) {
        saturation = 0.0;
        if (resetHue)
            hue = 0.0;
        return;
    }
    const double d = max - min;
    if (d != 0.0) {
        double h;
        // The largest channel picks a 120-degree region and the difference of the other two gives
        // the place in it. RGB(255,128,0) gives 0.502 * 60, about 30 degrees; RGB(255,0,128) gives
        // about -30, which is wrapped to 330.
        if (max == r)
            h = (g - b) / d;
        else if (max == g)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        h *= 60.0;
        if (h < 0.0)
            h += 360.0;
        hue = h;
    } else if (resetHue) {
        hue = 0.0;
    }
    saturation = d / max;
}

void CHSVColour::HSVSet(double h, double s, double v, bool forceHue)
{
    saturation = Clamp01(s);
    value = Clamp01(v);
    // With a value of zero the hue has no visible effect, so the previous one stays unless
    // forceHue is set; saturation and value are already stored by then.
    if (value == 0.0 && !forceHue)
        return;
    // A bounded number of steps: a huge or non-finite hue must not spin here.
    if (!(h >= -3600.0 && h <= 3600.0))
        h = 0.0;
    while (h < 0.0)
        h += 360.0;
    // Exactly 360 is kept, so the end of a hue scale stays distinct from its start; SectorChannel
    // treats it as 0.
    while (h > 360.0)
        h -= 360.0;
    hue = h;
}

namespace {

// The six-sector formula: the channel's factor for each sector, from (v, q, p, t).
double SectorChannel(const CHSVColour& c, const int pick[6])
{
    if (c.saturation == 0.0)
        return c.value * 255.0;
    // Hue 90 with full saturation and value gives h = 1.5, so sector 1 and f = 0.5. Red picks q =
    // 0.5, green v = 1 and blue p = 0, which HSVToColour rounds to RGB(128,255,0).
    const double h = (c.hue >= 360.0 ? 0.0 : c.hue) / 60.0;
    const int sector = static_cast<int>(h);
    if (sector < 0 || sector > 5)
        return 0.0;
    const double f = h - sector;
    const double v = c.value, s = c.saturation;
    const double values[4] = {v, v * (1.0 - s * f), v * (1.0 - s), v * (1.0 - s * (1.0 - f))};  // v q p t
    return values[pick[sector]] * 255.0;
}

// Indices into the values array of SectorChannel, so their order must match it. In each sector one
// channel is at its highest (V), one at its lowest (P), and the third falls (Q) or rises (T) with
// the hue.
enum { V = 0, Q = 1, P = 2, T = 3 };
const int kRedPick[6] = {V, Q, P, P, T, V};
const int kGreenPick[6] = {T, V, V, Q, P, P};
const int kBluePick[6] = {P, P, T, V, V, Q};

}  // namespace

double CHSVColour::HSVToRed() const { return SectorChannel(*this, kRedPick); }
double CHSVColour::HSVToGreen() const { return SectorChannel(*this, kGreenPick); }
double CHSVColour::HSVToBlue() const { return SectorChannel(*this, kBluePick); }

COLORREF CHSVColour::HSVToColour() const
{
    return RGB(Round(HSVToRed()), Round(HSVToGreen()), Round(HSVToBlue()));
}

// Hue takes bits 0 to 11, saturation 12 to 21 and value 22 to 31. The clamping keeps each number
// inside its field, as 3599 is below 4096 and 1000 below 1024. A hue of 3600 becomes 3599, not 0.
unsigned PackHSV(int hueTenths, int saturation, int value)
{
    return (static_cast<unsigned>(ClampInt(hueTenths, 0, 3599)) & 0xFFF) |
           (static_cast<unsigned>(ClampInt(saturation, 0, 1000)) << 12) |
           (static_cast<unsigned>(ClampInt(value, 0, 1000)) << 22);
}

// The six-sector formula in 16-bit fixed point, where 65535 stands for 1; the products of two such
// numbers still fit in 32 unsigned bits. A packed hue above 3600 falls outside the six sectors and
// gives black.
COLORREF HSVPackedToRGB(unsigned packed)
{
    const unsigned hue = packed & 0xFFF;
    const unsigned saturation = (packed >> 12) & 0x3FF;
    const unsigned level = (packed >> 22) & 0x3FF;
    const unsigned S = saturation * 65535u / 1000u;
    const unsigned V = level * 65535u / 1000u;
    // 393215 is 6 * 65536 - 1, so the quotient by 65536 is the sector and the remainder the
    // fraction within it. Hue 900 gives T = 98303, sector 1 and F = 32767.
    const unsigned T = hue * 393215u / 3600u;
    const unsigned sector = T / 65536u;
    const unsigned F = T % 65536u;
    const unsigned p = ((65535u - S) * V) >> 24;
    // The complement shifted right by 16 equals 65535 minus the high half of F * S, that is 1 - f
    // * s. For hue 900 at full saturation and value it is 32769, and q becomes 128, as in the
    // floating-point route.
    const unsigned q = (((~(F * S)) >> 16) * V) >> 24;
    const unsigned t = (((~((65535u - F) * S)) >> 16) * V) >> 24;
    const unsigned v = V >> 8;
    switch (sector) {
    case 0: return RGB(v, t, p);
    case 1: return RGB(q, v, p);
    case 2: return RGB(p, v, t);
    case 3: return RGB(p, q, v);
    case 4: return RGB(t, p, v);
    case 5: return RGB(v, p, q);
    default: return 0;
    }
}

// Reads three pairs of hex digits with an optional leading '#' and optional spaces before each
// pair: "#FF 80 00" gives 255, 128, 0. The outputs are written only on success, so a failed parse
// leaves the caller's values alone.
bool ParseHexColour(const char* text, int* red, int* green, int* blue)
{
    if (!text)
        return false;
    const char* start = text;
    while (*start == ' ' || *start == '\t')
        ++start;
    const char* end = start + std::strlen(start);
    while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    // A quick rejection only: "#12345" has six characters and passes, then fails below for want of
    // a second digit in the last pair.
    if (end - start < 6)
        return false;
    const char* at = start;
    if (*at == '#')
        ++at;
    int channels[3];
    for (int& channel : channels) {
        while (at < end && *at == ' ')
            ++at;
        if (end - at < 2)
            return false;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char may hold.
        const int high = HexDigit(static_cast<char>(std::toupper(static_cast<unsigned char>(at[0]))));
        const int low = HexDigit(static_cast<char>(std::toupper(static_cast<unsigned char>(at[1]))));
        if (high < 0 || low < 0)
            return false;
        channel = high * 16 + low;
        at += 2;
    }
    for (; at < end; ++at)
        if (*at != ' ')
            return false;
    *red = channels[0];
    *green = channels[1];
    *blue = channels[2];
    return true;
}

// ---- The palette grid -----------------------------------------------------------------------

namespace ColourPalette {

int NormaliseModel(long model)
{
    return model >= 0 && model < kModelCount ? static_cast<int>(model) : 0;
}

// Models 1 to 3 are a cube of six levels per channel, 51 apart. For n = 100, q = 102, j = 204 and
// k = 51, so model 1 gives RGB(51,102,204). Model 0 reads the table. An index out of range gives
// 0, which is also plain black.
COLORREF GetColour(int model, int n)
{
    if (n < 0 || n >= kColourCount)
        return 0;
    const int q = n / 36 * 51;
    const int j = (n % 36) / 6 * 51;
    const int k = (5 - (n % 36) % 6) * 51;
    switch (NormaliseModel(model)) {
    case 1: return RGB(k, q, j);
    case 2: return RGB(q, j, k);
    case 3: return RGB(j, k, q);
    default: break;
    }
    const unsigned entry = kSpectrum[n % 72];
    const int rr = (entry >> 16) & 0xFF, gg = (entry >> 8) & 0xFF, bb = entry & 0xFF;
    // Entry 0, 0x993366, appears unchanged at n = 0, as 0x669933 at n = 72 and as 0x336699 at n =
    // 144.
    if (n < 72)
        return RGB(rr, gg, bb);
    if (n < 144)
        return RGB(bb, rr, gg);
    return RGB(gg, bb, rr);
}

int CellToColour(int k)
{
    if (k < 0 || k >= kColourCount)
        return -1;
    // Cells are numbered along the rows from the top left, colours up the columns from the bottom
    // left. Cell 0 is therefore colour kRows - 1, the top of the first column.
    const int n = (k % kColumns) * kRows + kRows - 1 - k / kColumns;
    return n >= 0 && n < kColourCount ? n : -1;
}

Layout ComputeLayout(int width, int height)
{
    Layout layout;
    // One pixel separates neighbouring cells, so the gaps are taken off before dividing. The
    // smaller of the two results keeps the cells square, and the remainder is split to centre the
    // grid.
    const int byWidth = (width - (kColumns - 1)) / kColumns;
    const int byHeight = (height - (kRows - 1)) / kRows;
    layout.cell = byWidth < byHeight ? byWidth : byHeight;
    if (layout.cell < 0)
        layout.cell = 0;
    layout.left = (width - kColumns * layout.cell - (kColumns - 1)) / 2;
    layout.top = (height - kRows * layout.cell - (kRows - 1)) / 2;
    return layout;
}

// Inverts the bottom-up numbering within a column. An invalid index or an empty layout gives an
// empty rectangle at the origin.
RECT ColourRect(const Layout& layout, int, int n)
{
    RECT rect = {0, 0, 0, 0};
    if (n < 0 || n >= kColourCount || layout.cell <= 0)
        return rect;
    const int column = n / kRows;
    const int rowFromTop = kRows - 1 - n % kRows;
    rect.left = layout.left + column * (layout.cell + 1);
    rect.top = layout.top + rowFromTop * (layout.cell + 1);
    rect.right = rect.left + layout.cell;
    rect.bottom = rect.top + layout.cell;
    return rect;
}

int HitTest(const Layout& layout, int height, int x, int y)
{
    if (layout.cell <= 0)
        return -1;
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            const int n = column * kRows + row;
            const RECT r = ColourRect(layout, height, n);
            // The right and bottom edges count as hits, which gives the gap pixel to the cell on
            // its left or above. A cell of 10 at x = 0 takes 0 to 10 and its neighbour starts at
            // 11, so no point belongs to two cells.
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
                return n;
        }
    return -1;
}

}  // namespace ColourPalette

// ---- The HSV panes --------------------------------------------------------------------------

namespace HSVPane {

int HueFromOffset(int offset, int extent)
{
    if (extent <= 1)
        return 0;
    // Dividing by extent - 1 lets the last pixel reach the full 3600: with an extent of 361,
    // offset 180 gives 1800 and offset 360 gives 3600. Offsets beyond either end, as in a drag
    // that leaves the pane, are clamped.
    const long long h = (static_cast<long long>(offset) * 3600 + extent / 2) / (extent - 1);
    return ClampInt(h, 0, 3600);
}

int LevelFromOffset(int offset, int extent)
{
    if (extent <= 1)
        return 1000;
    // Runs from 1000 at the first pixel to 0 at the last: with an extent of 101, offset 25 gives
    // 750.
    const long long level = 1000 - (static_cast<long long>(offset) * 1000 + extent / 2) / (extent - 1);
    return ClampInt(level, 0, 1000);
}

namespace {

// COLORREF keeps red in its lowest byte while these pixels keep blue there, so the channels are
// swapped.
std::uint32_t Pixel(COLORREF colour)
{
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (static_cast<std::uint32_t>(GetGValue(colour)) << 8) |
           GetBValue(colour);
}

// The marker, row 0 at the top: 1 white, 2 black, '.' untouched.
const char* const kMarker[17] = {
    ".......111.......", ".11....121....11.", ".121...121...121.", "..121..121..121..", "...11..111..11...",
    ".................", ".................", "11111.......11111", "12221.......12221", "11111.......11111",
    ".................", ".................", "...11..111..11...", "..121..121..121..", ".121...121...121.",
    ".11....121....11.", ".......111.......",
};

}  // namespace

// Saturation falls from left to right and value from top to bottom, with the first row of the
// buffer as the top. The buffer must hold width * height pixels.
void PaintField(std::uint32_t* pixels, int width, int height, int hueTenths)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        const int value = LevelFromOffset(y, height);
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                Pixel(HSVPackedToRGB(PackHSV(hueTenths, LevelFromOffset(x, width), value)));
    }
}

void PaintHueStrip(std::uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    for (int x = 0; x < width; ++x) {
        const int hue = HueFromOffset(x, width);
        // A hue of 3600 is turned into 0 so that both ends of the strip are the same pure red;
        // PackHSV would clamp it to 3599.
        const std::uint32_t colour = Pixel(HSVPackedToRGB(PackHSV(hue >= 3600 ? 0 : hue, 1000, 1000)));
        for (int y = 0; y < height; ++y)
            pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
}

void DrawMarker(std::uint32_t* pixels, int width, int height, int left, int top)
{
    if (!pixels)
        return;
    // Black first, then white over it.
    for (const char ink : {'2', '1'})
        for (int row = 0; row < 17; ++row)
            for (int column = 0; column < 17; ++column) {
                const int x = left + column, y = top + row;
                // The marker is centred on the colour's place, so near an edge part of it lies
                // outside and is clipped pixel by pixel.
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                if (kMarker[row][column] == ink)
                    pixels[static_cast<std::size_t>(y) * width + x] = ink == '1' ? 0xFFFFFFu : 0u;
            }
}

POINT FieldMarkerCorner(int width, int height, int saturation, int value)
{
    // The marker's centre at the colour's place: saturation falls to the right, value downward.
    POINT corner;
    // Adding 500 rounds the division, and 8 is half of the 17-pixel marker. With a width of 200
    // and saturation 750 the centre is at 50 and the left edge at 42; at full saturation the edge
    // is at -8.
    corner.x = width - (width * saturation + 500) / 1000 - 8;
    corner.y = height - (height * value + 500) / 1000 - 8;
    return corner;
}

POINT StripMarkerCorner(int width, int height, int hueTenths)
{
    POINT corner;
    // For a width of 360, hue 900 puts the centre at 90 and the left edge at 82.
    corner.x = (width * hueTenths + 1800) / 3600 - 8;
    corner.y = (height - 16) / 2;
    return corner;
}

}  // namespace HSVPane

void FormatColourTip(COLORREF colour, int inputType, char* text, int size)
{
    if (!text || size <= 0)
        return;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Percentages are truncated, so 254 shows as 99% and only 255 as 100%. RGB(255,128,0) reads
    // "RGB(100%,50%,0%)" here and "#FF8000" for type 2. A text too long for the buffer is cut but
    // still terminated.
    if (inputType == 1)
        std::snprintf(text, static_cast<size_t>(size), "RGB(%d%%,%d%%,%d%%)", r * 100 / 255, g * 100 / 255, b * 100 / 255);
    else if (inputType == 2)
        std::snprintf(text, static_cast<size_t>(size), "#%02X%02X%02X", r, g, b);
    else
        std::snprintf(text, static_cast<size_t>(size), "RGB(%d,%d,%d)", r, g, b);
}
