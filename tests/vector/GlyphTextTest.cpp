// The text the glyph source outlines on Windows: UTF-8 from documents, and the program's own
// text, a character at a time in its code page, drawn with the glyphs of that code page.
#ifdef _WIN32

#include "components/vector/GdiGlyphSource.h"
#include "components/vector/VectorGeometry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using vector::GdiGlyphSource;

TEST(GlyphText, ProgramTextIsReadInItsCodePageAndDocumentTextAsUtf8)
{
    const struct {
        const char* text;
        unsigned codePage;
        std::wstring expected;
    } cases[] = {
        {"\xE9", 1252, L"\u00E9"},                 // Latin-1: e acute
        {"\xFC", 1252, L"\u00FC"},                 // u diaeresis
        {"\x80", 1252, L"\u20AC"},                 // the euro sign of 1252
        {"\xE9", 1251, L"\u0439"},                 // Cyrillic short i
        {"\xC6", 1251, L"\u0416"},                 // Cyrillic Zhe
        {"\xE9", 1253, L"\u03B9"},                 // Greek iota
        {"caf\xC3\xA9", 1252, L"caf\u00E9"},       // a document's UTF-8
        {"\xE2\x82\xAC", 1251, L"\u20AC"},         // three-byte UTF-8
        {"\xF0\x9F\x98\x80", 1252, L"\xD83D\xDE00"},  // four bytes: a surrogate pair
        {"\xC3", 1252, L"\u00C3"},                 // a lead byte alone is the program's
        {"\xC0\xAF", 1252, L"\u00C0\u00AF"},       // an overlong form too
        {"A\xE9z", 1253, L"A\u03B9z"},
        {"", 1252, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GdiGlyphSource::DecodeText(c.text, c.codePage), c.expected) << c.text << " in " << c.codePage;
}

namespace {

// The outline of text as commands and points, to compare two outlines.
std::string OutlineOf(const std::string& text, double* advance)
{
    vector::GlyphSource::Font font;
    font.family = "Arial";
    font.size = 40;
    vector::VectorPath path;
    *advance = 0;
    if (!GdiGlyphSource::Instance().Outline(text, font, path, advance))
        return std::string();
    std::string out;
    for (const vector::PointF& p : path.Points())
        out += std::to_string(static_cast<int>(p.x * 8)) + "," + std::to_string(static_cast<int>(p.y * 8)) + " ";
    return out;
}

}  // namespace

TEST(GlyphText, AnAccentedLetterOfTheProgramIsDrawnAsThatLetter)
{
    // The program's text in the code page it runs in: e acute as that code page writes it.
    char ansiLetter[4] = {};
    BOOL lossy = FALSE;
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, L"\u00E9", 1, ansiLetter, sizeof ansiLetter, nullptr, &lossy);
    if (bytes != 1 || lossy)
        GTEST_SKIP() << "the code page " << ::GetACP() << " has no e acute of one byte";
    double ansi = 0, utf8 = 0, plain = 0, box = 0;
    const std::string fromProgram = OutlineOf(std::string(1, ansiLetter[0]), &ansi);
    const std::string fromDocument = OutlineOf("\xC3\xA9", &utf8);
    const std::string withoutAccent = OutlineOf("e", &plain);
    const std::string missing = OutlineOf("\xEF\xBF\xBD", &box);
    ASSERT_FALSE(fromProgram.empty());
    EXPECT_EQ(fromProgram, fromDocument);
    EXPECT_NE(fromProgram, withoutAccent);
    EXPECT_NE(fromProgram, missing);
    EXPECT_EQ(ansi, utf8);
}

#endif  // _WIN32
