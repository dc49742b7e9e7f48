// The colour editors' arithmetic: HSV and RGB both ways, the packed field colours, the hexadecimal
// text, the palette models and the grid, and the mouse positions in the HSV panes.
#include "editors/ColourMath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// RGBToHSV changes the hue of an object that already has one, so each case sets a previous hue
// first. For a grey, where no hue can be worked out, resetHue decides between 0 and the hue from
// before. The orange case shows the scale: red is the maximum and blue the minimum, so the hue is
// (128 - 0) / 255 * 60, about 30.1 degrees.
TEST(ColourMath, RGBToHSVTable)
{
    struct Case {
        int r, g, b;
        bool resetHue;
        double previousHue;
        double hue, saturation, value;
    } cases[] = {
        {255, 255, 255, false, 77.0, 77.0, 0.0, 1.0},  // a grey keeps its hue
        {255, 255, 255, true, 77.0, 0.0, 0.0, 1.0},
        {0, 0, 0, false, 200.0, 200.0, 0.0, 0.0},
        {0, 0, 0, true, 200.0, 0.0, 0.0, 0.0},
        {255, 0, 0, true, 50.0, 0.0, 1.0, 1.0},
        {0, 255, 0, true, 0.0, 120.0, 1.0, 1.0},
        {0, 0, 255, true, 0.0, 240.0, 1.0, 1.0},
        {255, 0, 255, true, 0.0, 300.0, 1.0, 1.0},     // red the maximum, negative then +360
        {255, 128, 0, true, 0.0, 128.0 / 255.0 * 60.0, 1.0, 1.0},
        {128, 64, 64, true, 0.0, 0.0, 0.5, 128.0 / 255.0},
        {400, -20, 0, true, 0.0, 0.0, 1.0, 1.0},       // channels clamped
    };
    // Saturation is the channel spread over the maximum, and value is the maximum over 255:
    // 128,64,64 gives (128 - 64) / 128 = 0.5 and 128 / 255. The input 400,-20,0 has to be clamped
    // to 255,0,0 before this, or both results would leave the range 0 to 1.
    for (const Case& c : cases) {
        CHSVColour colour;
        colour.hue = c.previousHue;
        colour.RGBToHSV(c.r, c.g, c.b, c.resetHue);
        const std::string where = std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
        EXPECT_NEAR(c.hue, colour.hue, 1e-9) << where;
        EXPECT_NEAR(c.saturation, colour.saturation, 1e-9) << where;
        EXPECT_NEAR(c.value, colour.value, 1e-9) << where;
    }
}

// A hue outside 0 to 360 is brought in by whole turns: 400 becomes 40, and -750 becomes -750 + 3 *
// 360 = 330. Exactly 360 stays 360 and is not folded to 0, so the far end of a hue control keeps
// its own position. Saturation and value are clamped to 0 to 1.
TEST(ColourMath, HSVSetClampsAndWrapsTheHue)
{
    struct Case {
        double h, s, v;
        bool force;
        double hue, saturation, value;
    } cases[] = {
        {120, 1, 1, false, 120, 1, 1},
        {400, 2, -1, true, 40, 1, 0},        // forced: the hue changes at value 0
        {400, 0.5, 0, false, 10, 0.5, 0},    // value 0 keeps the hue (10 before)
        {360, 0.5, 0.5, false, 360, 0.5, 0.5},
        {-30, 0.5, 0.5, false, 330, 0.5, 0.5},
        {-750, 0.5, 0.5, false, 330, 0.5, 0.5},
        {1e300, 0.5, 0.5, false, 0, 0.5, 0.5},  // absurd hues do not loop
    };
    for (const Case& c : cases) {
        CHSVColour colour;
        // The hue of 10 set here differs from the 40 that 400 wraps to, so the case with value 0
        // and no force can tell a kept hue from a newly stored one.
        colour.hue = 10;
        colour.HSVSet(c.h, c.s, c.v, c.force);
        EXPECT_NEAR(c.hue, colour.hue, 1e-9) << c.h;
        EXPECT_NEAR(c.saturation, colour.saturation, 1e-9) << c.h;
        EXPECT_NEAR(c.value, colour.value, 1e-9) << c.h;
    }
}

// Channels are rounded, not cut off: value 0.5 is 127.5 and comes out as 128. Hues 0 and 360 both
// have to give red, since HSVSet can leave either in the object.
TEST(ColourMath, HSVToColourTable)
{
    struct Case {
        double h, s, v;
        COLORREF colour;
    } cases[] = {
        {120, 1, 1, RGB(0, 255, 0)},   {0, 1, 1, RGB(255, 0, 0)},   {360, 1, 1, RGB(255, 0, 0)},
        {240, 1, 1, RGB(0, 0, 255)},   {60, 1, 1, RGB(255, 255, 0)}, {300, 1, 0.5, RGB(128, 0, 128)},
        {30, 0, 0.5, RGB(128, 128, 128)}, {200, 1, 0, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        CHSVColour colour;
        colour.HSVSet(c.h, c.s, c.v, true);
        EXPECT_EQ(c.colour, colour.HSVToColour()) << c.h << " " << c.s << " " << c.v;
    }
}

TEST(ColourMath, EveryRGBColourSurvivesTheRoundTrip)
{
    // The steps keep the run short at 52 * 86 * 37 = 165464 colours, and still reach 255 in red
    // and green because 5 and 3 divide it. Blue ends at 252.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                CHSVColour colour;
                colour.RGBToHSV(r, g, b, true);
                // The comparison is exact, so the doubles between the two conversions must not
                // move a channel by even one level. The assertion is a fatal one, which stops at
                // the first bad colour instead of reporting thousands.
                ASSERT_EQ(RGB(r, g, b), colour.HSVToColour()) << r << "," << g << "," << b;
            }
}

// Packed colours carry the hue in tenths of a degree and saturation and value in thousandths, so
// 1800 is 180 degrees and 1000 is full strength.
TEST(ColourMath, PackedFieldColours)
{
    EXPECT_EQ(RGB(255, 0, 0), HSVPackedToRGB(PackHSV(0, 1000, 1000)));
    EXPECT_EQ(RGB(255, 255, 255), HSVPackedToRGB(PackHSV(0, 0, 1000)));
    EXPECT_EQ(RGB(0, 0, 0), HSVPackedToRGB(PackHSV(1800, 1000, 0)));
    // Integer arithmetic keeps close to the floating-point colours across the circle.
    for (int hue = 0; hue < 3600; hue += 37)
        for (int s = 0; s <= 1000; s += 125)
            for (int v = 0; v <= 1000; v += 125) {
                CHSVColour exact;
                // Dividing by 10 and 1000 turns the packed units into the degrees and fractions
                // HSVSet takes. The hue is forced so that the rows with v = 0 do not fall back on
                // an earlier hue.
                exact.HSVSet(hue / 10.0, s / 1000.0, v / 1000.0, true);
                const COLORREF packed = HSVPackedToRGB(PackHSV(hue, s, v));
                // Each channel may differ by up to 3 levels out of 255, which leaves room for the
                // integer version's rounding.
                ASSERT_NEAR(GetRValue(exact.HSVToColour()), GetRValue(packed), 3) << hue << " " << s << " " << v;
                ASSERT_NEAR(GetGValue(exact.HSVToColour()), GetGValue(packed), 3) << hue << " " << s << " " << v;
                ASSERT_NEAR(GetBValue(exact.HSVToColour()), GetBValue(packed), 3) << hue << " " << s << " " << v;
            }
}

// A colour is exactly six hexadecimal digits with at most one # before them, in either case, and
// spaces are skipped even between digits. Thus "# ff 80 00" is accepted while "#ff80 0" has only
// five digits. The "#-f8000" case rules out a number parser that would take a sign as part of a
// pair.
TEST(ColourMath, HexTextTable)
{
    struct Case {
        const char* text;
        bool parses;
        int r, g, b;
    } cases[] = {
        {"#ff8000", true, 255, 128, 0},
        {"  #FF8000  ", true, 255, 128, 0},
        {"ff8000", true, 255, 128, 0},
        {"# ff 80 00", true, 255, 128, 0},
        {"ff80", false, 0, 0, 0},
        {"#ff80", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"#ff8000x", false, 0, 0, 0},
        {"#ff80 0", false, 0, 0, 0},
        {"##ff8000", false, 0, 0, 0},
        {"#gg8000", false, 0, 0, 0},
        {"#ff800000", false, 0, 0, 0},
        {"#-f8000", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // These three values differ from each other and from 0, so a failed parse that writes even
        // one channel before giving up is noticed below.
        int r = 1, g = 2, b = 3;
        EXPECT_EQ(c.parses, ParseHexColour(c.text, &r, &g, &b)) << "\"" << c.text << "\"";
        if (c.parses) {
            EXPECT_EQ(c.r, r) << c.text;
            EXPECT_EQ(c.g, g) << c.text;
            EXPECT_EQ(c.b, b) << c.text;
        } else {
            EXPECT_EQ(1, r) << "bad hex changed the colour: " << c.text;
            EXPECT_EQ(2, g) << c.text;
            EXPECT_EQ(3, b) << c.text;
        }
    }
    int r = 0, g = 0, b = 0;
    EXPECT_FALSE(ParseHexColour(nullptr, &r, &g, &b));
}

TEST(ColourMath, PaletteModels)
{
    using namespace ColourPalette;
    // Model 1 runs from red at index 0 to its complement, cyan, at index 215.
    EXPECT_EQ(RGB(255, 0, 0), GetColour(1, 0));
    EXPECT_EQ(RGB(0, 255, 255), GetColour(1, 215));
    // In model 0 the channels of these samples move round by one place every 72 colours, a third
    // of the 216: 99,33,66 becomes 66,99,33 and then 33,66,99.
    EXPECT_EQ(RGB(0x99, 0x33, 0x66), GetColour(0, 0));
    EXPECT_EQ(RGB(0x66, 0x99, 0x33), GetColour(0, 72));
    EXPECT_EQ(RGB(0x33, 0x66, 0x99), GetColour(0, 144));
    EXPECT_EQ(RGB(0, 0, 255), GetColour(2, 0));
    EXPECT_EQ(RGB(0, 255, 0), GetColour(3, 0));
    // An out-of-range stored model is the spectrum, not a read past the table.
    for (long model : {-1L, 4L, 99L, 0x7FFFFFFFL})
        EXPECT_EQ(GetColour(0, 100), GetColour(static_cast<int>(model), 100)) << model;
    EXPECT_EQ(0, NormaliseModel(4));
    EXPECT_EQ(3, NormaliseModel(3));
    EXPECT_EQ(0, NormaliseModel(-2));
    // An index outside 0 to 215 gives 0, which is also the value of black, so a caller cannot tell
    // the two apart by the result.
    EXPECT_EQ(0u, GetColour(1, 216));
    EXPECT_EQ(0u, GetColour(1, -1));
    // The cubes hold every web-safe colour once.
    for (int model = 1; model < kModelCount; ++model) {
        bool seen[216] = {};
        for (int n = 0; n < kColourCount; ++n) {
            const COLORREF c = GetColour(model, n);
            // Web-safe channels are multiples of 51, so dividing by 51 gives a digit from 0 to 5,
            // and the three digits form a base-6 number from 0 to 215. Red, 255,0,0, is 5 * 36 =
            // 180.
            const int index = GetRValue(c) / 51 * 36 + GetGValue(c) / 51 * 6 + GetBValue(c) / 51;
            EXPECT_FALSE(seen[index]) << model << " " << n;
            seen[index] = true;
        }
    }
}

TEST(ColourMath, GridLayoutHitsAndKeyboardCells)
{
    using namespace ColourPalette;
    // Much wider than high: square cells sized by the height, centred horizontally.
    const Layout wide = ComputeLayout(600, 53);
    // Six rows with five one-pixel gaps must fit the height: (53 - 5) / 6 = 8. The 36 columns then
    // take 36 * 8 + 35 = 323 pixels, leaving 138 on the left.
    EXPECT_EQ(8, wide.cell);
    EXPECT_EQ((600 - 36 * 8 - 35) / 2, wide.left);
    EXPECT_EQ(0, wide.top);
    // Bottom-left is colour 0, top-right 215.
    EXPECT_EQ(0, HitTest(wide, 53, wide.left + 1, 53 - 2));
    // Columns are 9 pixels apart, a cell and its gap, so this point is one pixel inside the last
    // column.
    EXPECT_EQ(215, HitTest(wide, 53, wide.left + 35 * 9 + 1, 1));
    EXPECT_EQ(-1, HitTest(wide, 53, wide.left - 1, 10));
    EXPECT_EQ(-1, HitTest(wide, 53, 599, 10));
    // Every cell's own rectangle hits the cell.
    for (int n = 0; n < kColourCount; ++n) {
        // The centre is tested because it lies clear of the gaps, whichever way the edges are
        // counted.
        const RECT r = ColourRect(wide, 53, n);
        EXPECT_EQ(n, HitTest(wide, 53, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // Too small for a cell: nothing to hit.
    EXPECT_EQ(-1, HitTest(ComputeLayout(10, 3), 3, 1, 1));
    // Keyboard cells count rows from the top: top-left is colour 5, top-right 215,
    // bottom-left 0, bottom-right 210.
    EXPECT_EQ(5, CellToColour(0));
    // Cells count along rows of 36 from the top, while colours count up columns of 6 from the
    // bottom, so the colour is column * 6 + 5 - row. Cell 35 is row 0, column 35: 210 + 5 = 215.
    EXPECT_EQ(215, CellToColour(35));
    EXPECT_EQ(0, CellToColour(180));
    EXPECT_EQ(210, CellToColour(215));
    EXPECT_EQ(-1, CellToColour(216));
    EXPECT_EQ(-1, CellToColour(-1));
}

// Offsets are clamped to the pane and scaled by extent - 1, so the last pixel reaches the full
// range: 150 of 301 gives 150 * 3600 / 300 = 1800. Levels run the other way, from 1000 down to 0.
// With an extent of 1 that divisor would be 0, so such panes, and empty or negative ones, answer
// hue 0 and level 1000.
TEST(ColourMath, PaneOffsetsClampAndGuardSinglePixelPanes)
{
    struct Case {
        int offset, extent, hue, level;
    } cases[] = {
        {0, 300, 0, 1000},   {299, 300, 3600, 0},  {-50, 300, 0, 1000}, {900, 300, 3600, 0},
        {150, 301, 1800, 500}, {1, 2, 3600, 0},    {0, 1, 0, 1000},     {5, 1, 0, 1000},
        {0, 0, 0, 1000},     {3, -4, 0, 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hue, HSVPane::HueFromOffset(c.offset, c.extent)) << c.offset << "/" << c.extent;
        EXPECT_EQ(c.level, HSVPane::LevelFromOffset(c.offset, c.extent)) << c.offset << "/" << c.extent;
    }
}

// The second argument picks the format: 1 gives percentages, 2 hexadecimal with red first, and 0
// plain numbers. An unknown value such as 7 falls back to plain numbers.
TEST(ColourMath, TooltipTexts)
{
    char text[40];
    FormatColourTip(RGB(255, 255, 255), 1, text, sizeof text);
    EXPECT_STREQ("RGB(100%,100%,100%)", text);
    FormatColourTip(RGB(255, 128, 0), 0, text, sizeof text);
    EXPECT_STREQ("RGB(255,128,0)", text);
    FormatColourTip(RGB(255, 128, 0), 2, text, sizeof text);
    EXPECT_STREQ("#FF8000", text);
    FormatColourTip(RGB(1, 2, 3), 7, text, sizeof text);
    EXPECT_STREQ("RGB(1,2,3)", text);
}

}  // namespace

namespace {

TEST(ColourMath, PanePicturesShowTheFieldAndTheHueCircle)
{
    const int w = 40, h = 20;
    // The buffer starts in a colour the field should not contain, so a pixel left unpainted at the
    // tested places shows up.
    std::vector<std::uint32_t> field(static_cast<size_t>(w) * h, 0x123456);
    HSVPane::PaintField(field.data(), w, h, 1200);  // green
    EXPECT_EQ(0x00FF00u, field[0]);                 // full saturation and value at the top left
    EXPECT_EQ(0xFFFFFFu, field[w - 1]);             // no saturation at the right: white
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(0u, field[static_cast<size_t>(h - 1) * w + x]) << x;  // value 0 along the bottom

    std::vector<std::uint32_t> strip(static_cast<size_t>(w) * 3, 0);
    HSVPane::PaintHueStrip(strip.data(), w, 3);
    // Both ends are red because the strip covers the whole circle, from hue 0 to hue 3600.
    EXPECT_EQ(0xFF0000u, strip[0]);
    EXPECT_EQ(0xFF0000u, strip[w - 1]);
    const std::uint32_t middle = strip[w / 2];
    EXPECT_LT(middle >> 16, 0x20u) << std::hex << middle;  // cyan half way round
    EXPECT_EQ(strip[w / 2], strip[static_cast<size_t>(2) * w + w / 2]);

    // The marker: black centre lines with white edges, clipped at the picture's edges.
    std::vector<std::uint32_t> canvas(static_cast<size_t>(w) * h, 0x808080);
    HSVPane::DrawMarker(canvas.data(), w, h, 0, 0);
    EXPECT_EQ(0xFFFFFFu, canvas[7]);             // row 0, column 7
    EXPECT_EQ(0x000000u, canvas[1 * w + 8]);     // row 1, column 8
    EXPECT_EQ(0x808080u, canvas[5 * w + 8]);     // the empty middle rows
    // These corners put part of the marker off the canvas on every side. Without clipping, the
    // drawing would write before the buffer's start or past its 800 pixels.
    HSVPane::DrawMarker(canvas.data(), w, h, -8, -8);
    HSVPane::DrawMarker(canvas.data(), w, h, w - 4, h - 4);
    // Full saturation and value sit at the field's top-left pixel, and the corner lies 8 pixels up
    // and left of that point so that the marker is centred on it. Negative corners are therefore
    // normal input for DrawMarker.
    const POINT corner = HSVPane::FieldMarkerCorner(w, h, 1000, 1000);
    EXPECT_EQ(-8, corner.x);
    EXPECT_EQ(-8, corner.y);
    const POINT end = HSVPane::StripMarkerCorner(w, 16, 3600);
    EXPECT_EQ(w - 8, end.x);
    EXPECT_EQ(0, end.y);
}

}  // namespace
