// The arithmetic of the two colour editors, portable so that the host build tests it: the HSV
// colour and its conversions to and from RGB, the packed integer HSV the saturation/value field
// paints with, the "#RRGGBB" text, the 216 colours of the palette grid in its four models, the
// grid's layout and hit test, and the mouse positions in the HSV panes.
#pragma once

#include "framework/core/WinTypes.h"

#include <cstdint>

// A colour in the HSV model: hue in degrees 0..360, saturation and value 0..1.
struct CHSVColour {
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;

    // From channels 0..255 (each clamped to 0..1 after the division). A grey keeps the hue it
    // had unless resetHue is set, so that dragging the value down to black and back up does
    // not lose the hue.
    void RGBToHSV(double red, double green, double blue, bool resetHue);
    // Saturation and value clamped to 0..1; the hue brought into 0..360 (360 stays 360). At
    // value 0 the hue stays as it was unless forceHue is set.
    void HSVSet(double h, double s, double v, bool forceHue);

    // A channel as a double 0..255.
    double HSVToRed() const;
    double HSVToGreen() const;
    double HSVToBlue() const;
    // Each channel rounded half up.
    COLORREF HSVToColour() const;
};

// The packed HSV of the field's painting: hue in bits 0..11 (tenths of a degree), saturation in
// bits 12..21 and value in bits 22..31 (thousandths); integer arithmetic throughout.
unsigned PackHSV(int hueTenths, int saturation, int value);
COLORREF HSVPackedToRGB(unsigned packed);

// "#RRGGBB" (or "RRGGBB"): trimmed, one leading '#' dropped, then three pairs of hexadecimal
// digits, each pair after optional blanks, and nothing but blanks after them. False leaves
// red, green and blue as they were.
bool ParseHexColour(const char* text, int* red, int* green, int* blue);

// The palette grid: 216 colours (n = column x 6 + row, rows counted from the bottom) in one of
// four models: 0 the colour spectrum, 1..3 the three colour cubes.
namespace ColourPalette {

constexpr int kColourCount = 216;
constexpr int kColumns = 36;
constexpr int kRows = 6;
constexpr int kModelCount = 4;

// A stored model number within the models, else the spectrum (0): a value from the registry
// may be anything.
int NormaliseModel(long model);
COLORREF GetColour(int model, int n);
// The colour at keyboard cell k (row from the top k / 36, column k mod 36); -1 outside the grid.
int CellToColour(int k);

// Square cells centred in a client area W x H, one pixel apart.
struct Layout {
    int cell = 0;
    int left = 0;
    int top = 0;
};
Layout ComputeLayout(int width, int height);
// The cell rectangle (edges: right and bottom exclusive) of colour n.
RECT ColourRect(const Layout& layout, int height, int n);
// The colour whose cell holds a client point, edges included; -1 for none.
int HitTest(const Layout& layout, int height, int x, int y);

}  // namespace ColourPalette

// Mouse positions in the HSV panes: offset is the pointer's distance from the pane's left (or
// top) edge in pixels, extent the pane's width (or height). A pane one pixel wide or high (or
// less) has a single position: it reads as the start.
namespace HSVPane {

// Hue in tenths of a degree, 0..3600, red at the left.
int HueFromOffset(int offset, int extent);
// Saturation or value in thousandths, 0..1000, full at the left or top.
int LevelFromOffset(int offset, int extent);

// The panes' pictures, 32-bit pixels 0x00RRGGBB with rows from the top.
// The saturation/value field of a hue: full saturation at the left edge, none at the right,
// full value at the top, black at the bottom.
void PaintField(std::uint32_t* pixels, int width, int height, int hueTenths);
// The hue circle from red at the left to red at the right.
void PaintHueStrip(std::uint32_t* pixels, int width, int height);
// The 17 x 17 cross-hair marker (black lines with white edges) with its top-left corner at
// (left, top), clipped to the picture.
void DrawMarker(std::uint32_t* pixels, int width, int height, int left, int top);
// Where the markers sit (top-left corners, rows from the top).
POINT FieldMarkerCorner(int width, int height, int saturation, int value);
POINT StripMarkerCorner(int width, int height, int hueTenths);

}  // namespace HSVPane

// The tooltip text of a colour by the user's input type: 0 "RGB(r,g,b)", 1 percentages,
// 2 "#RRGGBB"; any other type as 0. text holds at least 32 characters.
void FormatColourTip(COLORREF colour, int inputType, char* text, int size);
