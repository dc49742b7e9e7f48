/*
 * Converts between numbers and the short texts the edits show, without keeping any state.
 * Formatting builds a printf format, prints with it and trims the result; reading takes the
 * leading number back.
 */
#include "panels/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int ClampDecimals(int decimals) { return decimals < 0 ? 0 : decimals > 9 ? 9 : decimals; }

}  // namespace

void TrimTrailingZeros(CString& text)
{
    // Without a point the zeros belong to the integer, so "120" must leave here untouched.
    if (text.Find('.') < 0)
        return;
    int length = text.GetLength();
    while (length > 0 && text[length - 1] == '0')
        --length;
    if (length > 0 && text[length - 1] == '.')
        --length;
    text = text.Left(length);
}

CString BuildNumberFormat(int decimals)
{
    CString format;
    format.Format("%%.%df", ClampDecimals(decimals));
    return format;
}

// Two decimals give 0.5 * 0.01 = 0.005.
double NumberEpsilon(int decimals) { return 0.5 * std::pow(10.0, -ClampDecimals(decimals)); }

CString FormatTrimmed(double value, const char* format)
{
    char buffer[400];  // "%.9f" of the largest double stays far below this
    std::snprintf(buffer, sizeof buffer, format, value);
    CString text(buffer);
    TrimTrailingZeros(text);
    return text;
}

double ReadLeadingDouble(const char* text)
{
    if (!text)
        return 0.0;
    const double value = std::strtod(text, nullptr);
    // A text that overflows, such as "1e999", or that spells inf or nan also gives 0, so callers
    // get a finite number.
    return std::isfinite(value) ? value : 0.0;
}

double ClampDouble(double value, double minimum, double maximum)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

CString RangeNote(const char* name, double minimum, double maximum, double used)
{
    CString label(name ? name : "");
    // The "&" marks the label's access key and is not shown text: "&Width" becomes "Width".
    label.Remove('&');
    CString words;
    words.Format("%s must be between %s and %s; %s is used.", static_cast<const char*>(label),
                 static_cast<const char*>(FormatTrimmed(minimum, "%.1f")),
                 static_cast<const char*>(FormatTrimmed(maximum, "%.1f")),
                 static_cast<const char*>(FormatTrimmed(used, "%.1f")));
    return words;
}
