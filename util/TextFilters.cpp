/*
 * Makes strings fit for use as file paths, URLs and script identifiers, and converts numbers
 * between a decimal point and the user's separator. The cleaning and number functions edit the
 * caller's string in place, while UnescapeHtml returns a changed copy. The one changeable state is
 * the separator, read at program start and shared by both number conversions.
 */
#include "util/TextFilters.h"

#include "util/AppUtilServices.h"

#include <cstring>

namespace {

// The menu runtime script; no generated identifier may name one of its objects.
const char kMenuRuntimeScript[] = "quormenu.js";
// The longest path MakeSafeFileName keeps.
const int kMaxSafePath = 260;
// Those of the string table's set of invalid file characters, and the two that separate a path.
const char kInvalidNameChars[] = "\\/:*?\"<>|";

CString InvalidUrlChars() { return LoadAppString(IDS_UTIL_INVALID_URL_CHARS, "*\"<>|"); }

CString ReadDecimalSeparator() {
#ifdef _WIN32
    char buffer[16] = {};
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof(buffer));
    // The count includes the closing zero, so 1 is an empty separator and 0 a failed call; both
    // fall back to the point.
    if (n > 1)
        return CString(buffer);
#endif
    return CString(".");
}

CString& DecimalSeparator() {
    static CString separator = ReadDecimalSeparator();
    return separator;
}

void ReplaceFirst(CString& text, const CString& from, const CString& to) {
    if (from.IsEmpty())
        return;
    int pos = text.Find(from);
    if (pos < 0)
        return;
    text.Delete(pos, from.GetLength());
    text.Insert(pos, to);
}

// Made when the program starts, as the numeric controls expect it ready.
const bool g_separatorRead = (DecimalSeparator(), true);

}  // namespace

CString UnescapeHtml(const CString& text) {
    CString result = text;
    result.Replace("&gt;", ">");
    result.Replace("&lt;", "<");
    result.Replace("&#39;", "'");
    result.Replace("&#34;", "\"");
    // Decoded after the other entities, so that "&amp;lt;" ends as "&lt;" and is not decoded a
    // second time to "<".
    result.Replace("&amp;", "&");
    result.Replace("%27", "'");
    result.Replace("%22", "\"");
    result.Replace("%20", " ");
    return result;
}

CString InvalidFileChars() { return LoadAppString(IDS_UTIL_INVALID_FILE_CHARS, "/*?\"<>|"); }

void ReplaceChars(CString& text, const char* set) {
    if (!set)
        return;
    const CString chars(set);
    for (int i = 0; i < text.GetLength(); ++i)
        if (chars.Find(text[i]) >= 0)
            text.SetAt(i, '_');
}

void MakeSafeFileName(CString& path) {
    if (path.GetLength() > kMaxSafePath)
        path = path.Left(kMaxSafePath);
    // Must come before the replacement: a '/' in the invalid set would otherwise turn each folder
    // separator into '_'.
    path.Replace('/', '\\');
    CString invalid = InvalidFileChars();
    invalid.Remove('?');
    ReplaceChars(path, invalid);
}

void MakeSafeUrl(CString& url) {
    url.Replace('\\', '/');
    ReplaceChars(url, InvalidUrlChars());
}

BOOL HasInvalidFileChars(const CString& name) { return name.FindOneOf(InvalidFileChars()) >= 0; }

// strchr also finds the closing zero of the set, hence the separate test for '\0'.
bool IsInvalidNameChar(char c) { return c != '\0' && std::strchr(kInvalidNameChars, c) != nullptr; }

BOOL HasInvalidNameChars(const char* name) {
    for (; name && *name; ++name)
        if (IsInvalidNameChar(*name))
            return TRUE;
    return FALSE;
}

void MakeScriptIdentifier(CString& name) {
    if (name.IsEmpty()) {
        name = LoadAppString(IDS_UTIL_DEFAULT_NAME, "Graphic");
        return;
    }
    // The added 'X' passes through the loop below as well: "3D Bar" becomes "x3d_bar".
    if (name[0] >= '0' && name[0] <= '9')
        name.Insert(0, 'X');
    for (int i = 0; i < name.GetLength(); ++i) {
        signed char c = static_cast<signed char>(name[i]);
        char mapped;
        // Bytes from 0x80 up are negative here and become a letter: 0xE9 is -23, which gives 'a' +
        // 23 = 'x'.
        if (c <= 0)
            mapped = static_cast<char>('a' + (-static_cast<int>(c)) % 26);
        else if (c >= 'A' && c <= 'Z')
            mapped = static_cast<char>(c + 32);
        else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '$')
            mapped = static_cast<char>(c);
        else
            mapped = '_';
        name.SetAt(i, mapped);
    }
    // Matches any ending of the script's base name, so "menu" becomes "menu_" just as "quormenu"
    // becomes "quormenu_".
    if (CString(kMenuRuntimeScript).Find(name + ".js") >= 0)
        name += '_';
}

const CString& GetUserDecimalSeparator() { return DecimalSeparator(); }

void SetUserDecimalSeparator(const CString& separator) { DecimalSeparator() = separator; }

void ToLocaleDecimal(CString& number) { ReplaceFirst(number, ".", DecimalSeparator()); }

// Only the first separator is changed: with a comma, "1,5" becomes "1.5".
void FromLocaleDecimal(CString& number) { ReplaceFirst(number, DecimalSeparator(), "."); }
