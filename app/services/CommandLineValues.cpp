/*
 * Turns the text of the background and thumbnail switches into a colour and a set of optional
 * fields. Both parsers work on their argument alone and keep no state; malformed thumbnail parts
 * simply stay unset.
 */
#include "app/services/CommandLineValues.h"

#include "app/services/ColourNames.h"
#include "util/TextFilters.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The text of one "key<d>text<d>" part of the thumbnail switch; false when the key is
// missing, ends the value, or its closing delimiter is missing.
bool ThumbnailPart(const CString& value, const CString& lower, const char* key, CString& text)
{
    // The key is sought in the lower-case copy but the text is cut from value, keeping its case;
    // both must have equal length. In "title=|Sea|" the delimiters are at 6 and 10, giving three
    // characters from 7.
    const int at = lower.Find(key);
    if (at < 0)
        return false;
    const int delimiterAt = at + (int)std::strlen(key);
    if (delimiterAt >= value.GetLength())
        return false;
    const char delimiter = value[delimiterAt];
    const int close = value.Find(delimiter, delimiterAt + 1);
    if (close < 0)
        return false;
    text = value.Mid(delimiterAt + 1, close - delimiterAt - 1);
    return true;
}

bool IsHexColour(const CString& text)
{
    if (text.GetLength() != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit((unsigned char)text[i]))
            return false;
    return true;
}

}  // namespace

namespace CommandLineValues {

bool ParseBackground(const CString& value, COLORREF& colour)
{
    CString digits = value;
    // A '#' anywhere marks the value as digits, bypassing the name lookup.
    if (digits.Find('#') >= 0)
        digits.Remove('#');
    else if (digits.CompareNoCase("nocolor") == 0)
        return false;
    else if (!IsHexColour(digits))
        digits = LookupColourName(digits);  // a colour name; bare hex digits stand as they are
    // "#FF8000" gives red 255, green 128, blue 0, stored with red lowest as 0x0080FF.
    const unsigned long rgb = std::strtoul(digits, nullptr, 16);
    const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    colour = red + green * 256 + blue * 65536;
    return true;
}

Thumbnail ParseThumbnail(const CString& value)
{
    Thumbnail thumbnail;
    CString lower = value;
    lower.MakeLower();
    CString text;
    if ((thumbnail.hasTitle = ThumbnailPart(value, lower, "title=", text)))
        thumbnail.title = UnescapeHtml(text);
    // Text that is no number gives width 0 with hasWidth still true.
    if ((thumbnail.hasWidth = ThumbnailPart(value, lower, "width=", text)))
        thumbnail.width = std::atoi(text);
    if ((thumbnail.hasHeight = ThumbnailPart(value, lower, "height=", text)))
        thumbnail.height = std::atoi(text);
    return thumbnail;
}

}  // namespace CommandLineValues
