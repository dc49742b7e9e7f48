// The portable rules of the texture panel: the fill matrix text a texture slot carries, the
// fractal values file ("SysResources\FractalValues.fws") that gives each numbered cloud fill its
// parameters and colours, the slider's scale, and which fill a chosen picture file gives.
//
// FractalValues.fws: a text file; line n (1-based, counting only lines that are not empty, each
// line starting at its first character that is not whitespace) holds the parameters of fractal
// fill n, which the template engine reads. After the line's first "K" stand the fill's two
// colours as decimal COLORREF values, separated by blanks or the letters K and L; a line
// without "K" is read from its start. A line is at most kMaxFractalLine characters; the rest of a
// longer line is dropped.
#pragma once

#include "framework/core/CString.h"
#include "framework/core/WinTypes.h"

#include <cstdint>

namespace TextureFill {

const double kMaxScale = 4.0;       // the slider's right end
const int kMinSliderPosition = 1;
const int kMaxSliderPosition = 100;
const int kMaxFractalLine = 254;    // characters of one FractalValues.fws line
const char kFractalMark[] = "#Fractal#";

// The fill type texts of a texture slot.
extern const char kFlat[];           // "Flat": the plain colour
extern const char kBitmap[];         // "Bitmap": a picture
extern const char kContoneBitmap[];  // "ContoneBitmap": a picture recoloured with two colours
extern const char kCloudsBitmap[];   // "CloudsBMP": a fractal cloud fill
extern const char kCloudsContone[];  // "CloudsCONBMP": a fractal cloud fill in the duotone colours

// " Matrix A <scale> B <angle> C 0.0 D <scale> E 0 F 0", followed by a fractal line unchanged.
CString FormatFillMatrix(double scale, double angle, const CString& fractalLine = CString());

// Scale and angle of a matrix text. The scale is the number after "Matrix A", the angle the one
// after "B". A scale that cannot be read, is not positive or is above kMaxScale becomes
// kMaxScale; an angle above 360 is taken as 1/360 of its value and then folded into -360..360;
// an angle that cannot be read is 0. An empty text is the plain picture: scale 1, angle 0.
void ReadFillMatrix(const char* text, double* scale, double* angle);

// The slider's scale: position 50 gives 1.0, 100 gives 4.0 ((position x 0.2) squared x 0.01).
double ScaleOfSliderPosition(int position);
// The position showing a scale: the integer part of sqrt(scale x 100), times 5, kept within
// the slider's range.
int SliderPositionOfScale(double scale);

// The fractal fill number of a texture file: the integer after "#Fractal#" up to the next ".";
// 0 when the name holds no such mark.
int FractalNumberOf(const char* file);
bool IsFractalFile(const char* file);

// Line n of a FractalValues.fws text (n below 2 reads the first line); empty when the text has
// fewer lines. readFile: the same from a file; empty when it cannot be opened.
CString FractalLineOfText(const char* data, std::size_t size, int n);
CString ReadFractalLine(const CString& path, int n);
// The two colours of a fractal line. False, leaving both untouched, unless two decimal numbers
// that are colours (0 to 0xFFFFFF) follow the line's first "K".
bool FractalColours(const char* line, COLORREF* colourA, COLORREF* colourB);

// What choosing a texture file gives a slot (the panel's fill-type decision).
struct FillChoice {
    CString fillType;
    int radio;         // 0 "&Plain", 1 "&Bitmap", 2 "&Duotone"
    int fractal;       // a fractal cloud fill
    int fractalNumber; // its number when fractal
};
// file: as the gallery gives it ("\" for the Plain entry); background: the slot is the
// "Background" layer; contone: the template can recolour pictures; duotone: the gallery shows
// pictures recoloured.
FillChoice ChooseFill(const CString& file, bool background, bool contone, bool duotone);

// The Plain thumbnail's face for a plain colour (COLORREF 0x00BBGGRR): an opaque bitmap pixel
// (0x00RRGGBB). Every colour keeps its value, white included.
std::uint32_t PlainFacePixel(COLORREF colour);

// The folder above one, as the Up button goes: a drive's root goes to the drives (empty text), a
// network machine ("\\name") to the network root ("\\"), the network root to the drives.
CString ParentFolder(const CString& folder);

// "gif", "jpg" or "png", in any letter case: the pictures the texture gallery lists and the
// panel accepts as dropped files.
bool IsTexturePicture(const char* file);

}  // namespace TextureFill
