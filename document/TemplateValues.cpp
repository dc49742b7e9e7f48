/*
 * Converts between the engine's pixel and text forms and the program's own values. The functions
 * share no state and can be called in any order. Plain numbers out of range are clamped, while
 * colours and constraints that do not parse are refused with false. Tag helpers find which text
 * object a slot addresses and strip the parts that are not wanted.
 */
#include "document/TemplateValues.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace TemplateValues {

namespace {
constexpr int kEngineUnitsPerPixel = 750;
const char kBitmapMarker[] = "@#BMP!";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matters where long is 32 bits: a larger parsed value would otherwise be cut to its low bits by
// the cast.
long ClampedLong(long long value) {
  if (value > LONG_MAX) return LONG_MAX;
  if (value < LONG_MIN) return LONG_MIN;
  return static_cast<long>(value);
}
}  // namespace

// The top byte is transparency, and the colour channels come in multiplied by opacity; this
// divides them out and keeps the top byte. With a top byte of 128 the opacity is 127, so a channel
// of 64 becomes 64 * 255 / 127 = 128.
void ConvertEnginePixels(std::uint32_t* pixels, std::size_t count) {
  if (!pixels) return;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t pixel = pixels[i];
    const std::uint32_t opacity = 255 - (pixel >> 24);
    // Opacity 0 would divide by zero, and at 255 the division changes nothing.
    if (opacity == 0 || opacity == 255) continue;
    std::uint32_t result = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      std::uint32_t c = ((pixel >> shift) & 0xFF) * 255 / opacity;
      // A channel larger than its opacity would exceed 255 and spill into the next channel.
      if (c > 255) c = 255;
      result |= c << shift;
    }
    pixels[i] = result;
  }
}

// Reads "pos:3 nudge 10,-5 posrange all" as position 3, nudge 10 and -5, range flag 0. Outputs
// whose keyword or value is absent are left as they were, so the caller must set defaults; null
// outputs are skipped. Keywords are case-sensitive.
void ParseTextPosition(const CString& value, int* position, int* rangeFlag, int* nudgeX,
                       int* nudgeY) {
  std::string text(static_cast<LPCTSTR>(value));
  if (text.size() > static_cast<std::size_t>(kMaxPositionTextLength))
    text.resize(kMaxPositionTextLength);
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(" ,\t\n:", start);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > start) tokens.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  auto number = [](const std::string& token) {
    return static_cast<int>(ClampedLong(std::strtoll(token.c_str(), nullptr, 10)));
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token == "nudge") {
      if (i + 1 < tokens.size() && nudgeX) *nudgeX = number(tokens[i + 1]);
      if (i + 2 < tokens.size() && nudgeY) *nudgeY = number(tokens[i + 2]);
      // Steps over both values so that they are not examined as keywords.
      i += 2;
    } else if (token == "pos") {
      if (i + 1 < tokens.size() && position) *position = number(tokens[i + 1]);
      ++i;
    } else if (token == "posrange") {
      if (i + 1 < tokens.size() && rangeFlag)
        *rangeFlag = CString(tokens[i + 1].c_str()).CompareNoCase("all") == 0 ? 0 : 1;
      ++i;
    }
  }
}

// Here n counts from 0 while tags count from 1. With a single text object every tag belongs to it.
bool BelongsToTextObject(const CString& tag, int n, int textObjectCount) {
  if (textObjectCount <= 1) return true;
  CString mark;
  mark.Format("#%d", n + 1);
  for (int at = tag.Find(mark); at >= 0; at = tag.Find(mark, at + 1)) {
    const int after = at + mark.GetLength();
    // A digit after the mark means a longer number: "#1" must not match inside "#12", so the
    // search goes on.
    if (after >= tag.GetLength() || !IsDigit(tag[after])) return true;
  }
  return false;
}

CString LeadingTagWord(const CString& tag) {
  int end = 0;
  while (end < tag.GetLength()) {
    const char c = tag[end];
    if (c == ' ' || c == '#' || IsDigit(c)) break;
    ++end;
  }
  return tag.Left(end);
}

CString FormatColour(COLORREF colour) {
  CString text;
  text.Format("%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return text;
}

// Takes the first six characters as hex digits, red first, and ignores the rest: "ff8000" gives
// 255, 128, 0. On failure the colour is left at 0.
bool ParseColour(const CString& text, COLORREF& colour) {
  colour = 0;
  if (text.GetLength() < 6) return false;
  unsigned parts[3];
  for (int i = 0; i < 3; ++i) {
    unsigned value = 0;
    for (int j = 0; j < 2; ++j) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i * 2 + j])));
      int digit;
      if (IsDigit(c)) digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    parts[i] = value;
  }
  colour = RGB(parts[0], parts[1], parts[2]);
  return true;
}

CString StripColourSuffix(const CString& question) {
  for (const char* suffix : {"Colour", "Color"}) {
    const int length = static_cast<int>(std::strlen(suffix));
    if (question.GetLength() >= length && question.Right(length) == suffix)
      return question.Left(question.GetLength() - length);
  }
  return question;
}

// A sign before the digit is not seen, and 0 also means that no digit was found.
int NumberFromFirstDigit(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (IsDigit(text[i]))
      return static_cast<int>(ClampedLong(std::strtoll(static_cast<LPCTSTR>(text) + i, nullptr, 10)));
  return 0;
}

long DecimalValue(const CString& text) {
  return ClampedLong(std::strtoll(static_cast<LPCTSTR>(text), nullptr, 10));
}

CString FormatConstraint(const CString& value, double constrainedHeight) {
  // The height is the record's: held where its engine units still fit the engine's number.
  constexpr double kLimit = INT_MAX / kEngineUnitsPerPixel;
  double height = constrainedHeight;
  // Written as a negated test so that NaN enters too and becomes 0; casting NaN to int would be
  // undefined.
  if (!(height >= -kLimit)) height = height != height ? 0 : -kLimit;
  if (height > kLimit) height = kLimit;
  CString text;
  // The fraction is dropped before scaling, so 12.9 gives 12 * 750 = 9000.
  text.Format("%s NoTranslate Height:%d", static_cast<LPCTSTR>(value),
              static_cast<int>(height) * kEngineUnitsPerPixel);
  return text;
}

bool ParseConstraint(const CString& value, double& width, double& height) {
  // "<width> Height:<height>": each a number the engine holds in 32 bits, else no constraint.
  const auto number = [](const char*& at, long long& result) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older ERANGE would refuse a good
    // number.
    errno = 0;
    result = std::strtoll(at, &end, 10);
    if (end == at || errno == ERANGE || result > INT_MAX || result < -static_cast<long long>(INT_MAX))
      return false;
    at = end;
    return true;
  };
  const char* at = static_cast<LPCTSTR>(value);
  long long w = 0, h = 0;
  if (!number(at, w)) return false;
  while (std::isspace(static_cast<unsigned char>(*at))) ++at;
  if (std::strncmp(at, "Height:", 7) != 0) return false;
  at += 7;
  if (!number(at, h)) return false;
  // Both outputs are written only after both numbers parsed: "7500 Height:3000" gives 10 and 4.
  width = static_cast<double>(w) / kEngineUnitsPerPixel;
  height = static_cast<double>(h) / kEngineUnitsPerPixel;
  return true;
}

CString CutBitmapMarker(const CString& tag) {
  const int at = tag.Find(kBitmapMarker);
  if (at < 0) return tag;
  // The character before the marker goes with it, if there is one: "Photo;@#BMP!7" becomes
  // "Photo7".
  const int from = at > 0 ? at - 1 : 0;
  CString cut = tag;
  cut.Delete(from, at + static_cast<int>(sizeof(kBitmapMarker) - 1) - from);
  return cut;
}

}  // namespace TemplateValues
