#include "editors/TextureFill.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace TextureFill {

const char kFlat[] = "Flat";
const char kBitmap[] = "Bitmap";
const char kContoneBitmap[] = "ContoneBitmap";
const char kCloudsBitmap[] = "CloudsBMP";
const char kCloudsContone[] = "CloudsCONBMP";

CString FormatFillMatrix(double scale, double angle, const CString& fractalLine)
{
    CString text;
    text.Format(" Matrix A %lf B %lf C 0.0 D %lf E 0 F 0", scale, angle, scale);
    return text + fractalLine;
}

namespace {

// The next token of text at *at, tokens separated by any of the delimiter characters (the
// way the matrix text has always been split); empty at the end.
std::string NextToken(const char* text, std::size_t* at, const char* delimiters)
{
    std::size_t i = *at;
    while (text[i] && std::strchr(delimiters, text[i]))
        ++i;
    const std::size_t begin = i;
    while (text[i] && !std::strchr(delimiters, text[i]))
        ++i;
    *at = i;
    return std::string(text + begin, i - begin);
}

// A whole token read as a finite number; false for anything else.
bool ReadNumber(const std::string& token, double* value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

}  // namespace

void ReadFillMatrix(const char* text, double* scale, double* angle)
{
    *scale = 1.0;
    *angle = 0.0;
    if (!text || !*text)
        return;
    std::size_t at = 0;
    double value = 0;
    // A matrix that cannot be read shows the largest scale, as it always has; a scale of 0 or
    // less is no picture size at all and reads the same way.
    *scale = ReadNumber(NextToken(text, &at, " MatrixA"), &value) && value > 0 && value <= kMaxScale ? value : kMaxScale;
    if (!ReadNumber(NextToken(text, &at, " B"), &value))
        return;
    if (value > 360)
        value *= 1.0 / 360;
    // Still beyond a turn (a huge stored value): only the angle within one turn matters, and the
    // dial takes whole degrees in an int.
    if (value > 360 || value < -360)
        value = std::fmod(value, 360.0);
    *angle = value;
}

double ScaleOfSliderPosition(int position)
{
    const double step = position * 0.2;
    return step * step * 0.01;
}

int SliderPositionOfScale(double scale)
{
    if (!(scale > 0))
        return kMinSliderPosition;
    if (scale > kMaxScale)
        scale = kMaxScale;
    const int position = static_cast<int>(std::sqrt(scale * 100)) * 5;
    return position < kMinSliderPosition ? kMinSliderPosition : position > kMaxSliderPosition ? kMaxSliderPosition : position;
}

int FractalNumberOf(const char* file)
{
    const char* mark = file ? std::strstr(file, kFractalMark) : nullptr;
    if (!mark)
        return 0;
    const char* digits = mark + sizeof kFractalMark - 1;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(digits, &end, 10);
    // Line 1 is read for a number below 2; a number beyond any file is simply a missing line.
    if (end == digits || value < 1)
        return 1;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool IsFractalFile(const char* file)
{
    return file && std::strstr(file, kFractalMark);
}

namespace {

// Reads FractalValues.fws lines from any source of characters: getChar answers the next
// character or EOF.
template <class GetChar>
CString NthLine(int n, GetChar getChar)
{
    if (n < 1)
        n = 1;
    std::string line;
    for (int i = 1; i <= n; ++i) {
        int c = getChar();
        while (c != EOF && std::isspace(static_cast<unsigned char>(c)))
            c = getChar();
        if (c == EOF)
            return CString();
        line.clear();
        // The text ends a line at its terminating zero, as a C string would.
        bool ended = false;
        while (c != EOF && c != '\n') {
            if (c == '\0')
                ended = true;
            if (!ended && line.size() < static_cast<std::size_t>(kMaxFractalLine))
                line += static_cast<char>(c);
            c = getChar();
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return CString(line.c_str());
}

}  // namespace

CString FractalLineOfText(const char* data, std::size_t size, int n)
{
    std::size_t at = 0;
    return NthLine(n, [&]() { return at < size ? static_cast<unsigned char>(data[at++]) : EOF; });
}

CString ReadFractalLine(const CString& path, int n)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return CString();
    const CString line = NthLine(n, [file]() { return std::fgetc(file); });
    std::fclose(file);
    return line;
}

namespace {

// A colour written as a decimal integer: digits only, at most 0xFFFFFF.
bool ReadColour(const std::string& token, COLORREF* colour)
{
    if (token.empty() || token.size() > 8)
        return false;
    unsigned long value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > 0xFFFFFF)
        return false;
    *colour = static_cast<COLORREF>(value);
    return true;
}

}  // namespace

bool FractalColours(const char* line, COLORREF* colourA, COLORREF* colourB)
{
    if (!line)
        return false;
    const char* k = std::strchr(line, 'K');
    const char* from = k ? k : line;
    std::size_t at = 0;
    COLORREF a = 0, b = 0;
    if (!ReadColour(NextToken(from, &at, " KL"), &a) || !ReadColour(NextToken(from, &at, " KL"), &b))
        return false;
    *colourA = a;
    *colourB = b;
    return true;
}

FillChoice ChooseFill(const CString& given, bool background, bool contone, bool duotone)
{
    const CString file = given == "\\" ? CString() : given;
    FillChoice choice;
    choice.fractal = 0;
    choice.fractalNumber = 0;
    if (IsFractalFile(file) && !background && contone) {
        choice.fractal = 1;
        choice.fractalNumber = FractalNumberOf(file);
        choice.fillType = duotone ? kCloudsContone : kCloudsBitmap;
        choice.radio = duotone ? 2 : 1;
    } else if (!file.IsEmpty()) {
        choice.fillType = duotone ? kContoneBitmap : kBitmap;
        choice.radio = duotone ? 2 : 1;
    } else {
        choice.fillType = kFlat;
        choice.radio = 0;
    }
    return choice;
}

std::uint32_t PlainFacePixel(COLORREF colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

CString ParentFolder(const CString& given)
{
    CString folder = given;
    const bool networkRoot = folder == "\\\\";
    if (folder.GetLength() > 3 && folder.Right(1) == "\\")
        folder = folder.Left(folder.GetLength() - 1);
    if (folder.GetLength() >= 2 && folder.GetLength() <= 3 && folder[1] == ':')
        return CString();  // a drive's root: up to the drives
    const int slash = folder.ReverseFind('\\');
    folder = slash >= 0 ? folder.Left(slash) : CString();
    if (folder == "\\")
        return networkRoot ? CString() : CString("\\\\");
    if (folder.GetLength() == 2 && folder[1] == ':')
        folder += "\\";
    return folder;
}

bool IsTexturePicture(const char* file)
{
    if (!file)
        return false;
    const char* dot = std::strrchr(file, '.');
    if (!dot || std::strpbrk(dot, "\\/"))
        return false;
    CString extension(dot + 1);
    extension.MakeLower();
    return extension == "gif" || extension == "jpg" || extension == "png";
}

}  // namespace TextureFill
