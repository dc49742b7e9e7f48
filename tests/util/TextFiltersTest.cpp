/*
 * Checks the string helpers that split and join fields, decode HTML escapes, clean up names for
 * files, URLs and scripts, and swap decimal separators. Most run a table of inputs against
 * expected outputs; the cleaning functions change their CString in place, so each case works on a
 * fresh copy. The tokenizer and joiner are also run as a pair, and so are the two decimal
 * conversions, to show that one undoes the other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/TextFilters.h"
#include "util/Tokenizer.h"
#include "tests/util/TestSupport.h"

namespace {

// Split must come before GetToken: it fills the tokenizer and returns how many tokens there are to
// fetch.
std::vector<std::string> Tokens(const char* text) {
    CTokenizer tokenizer(text);
    int count = tokenizer.Split();
    std::vector<std::string> tokens;
    for (int i = 0; i < count; ++i)
        tokens.push_back(S(tokenizer.GetToken(i)));
    return tokens;
}

TEST(Tokenizer, SplitsOnTheFieldSeparator) {
    using V = std::vector<std::string>;
    // There is one token more than there are separators, so an empty text still gives one empty
    // token and a lone separator gives two.
    EXPECT_EQ(Tokens(""), V({""}));
    EXPECT_EQ(Tokens("plain"), V({"plain"}));
    EXPECT_EQ(Tokens("a\xB6"), V({"a", ""}));
    EXPECT_EQ(Tokens("\xB6"), V({"", ""}));
    EXPECT_EQ(Tokens("a\xB6\xB6" "b"), V({"a", "", "b"}));

    CTokenizer twice("x\xB6y");
    EXPECT_EQ(twice.Split(), 2);
    // A second Split does not clear the first result: the tokens are now x, y, x, y, and index 3
    // is the second "y". Indexes outside 0 to 3 give an empty string.
    EXPECT_EQ(twice.Split(), 4);  // appends again
    EXPECT_EQ(S(twice.GetToken(3)), "y");
    EXPECT_EQ(S(twice.GetToken(4)), "");
    EXPECT_EQ(S(twice.GetToken(-1)), "");
}

TEST(Tokenizer, JoinerRoundTrips) {
    EXPECT_EQ(S(CJoiner(kFieldSeparator).Join(nullptr)), "");
    CStringArray strings;
    EXPECT_EQ(S(CJoiner(kFieldSeparator).Join(&strings)), "");
    strings.Add("one");
    EXPECT_EQ(S(CJoiner(kFieldSeparator).Join(&strings)), "one");
    // Empty fields must survive the round trip: two separators alone split into three empty
    // tokens, which join back with two separators between them.
    for (const char* text : {"a\xB6" "b", "\xB6\xB6", "x\xB6\xB6y\xB6"}) {
        CTokenizer tokenizer(text);
        int count = tokenizer.Split();
        CStringArray parts;
        for (int i = 0; i < count; ++i)
            parts.Add(tokenizer.GetToken(i));
        EXPECT_EQ(S(CJoiner(kFieldSeparator).Join(&parts)), text);
    }
    // The array still holds "one" from above; a single element gets no separator.
    EXPECT_EQ(S(CJoiner(',').Join(&strings)), "one");
    strings.Add("two");
    EXPECT_EQ(S(CJoiner(',').Join(&strings)), "one,two");
}

TEST(TextFilters, UnescapeHtml) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a &lt;b&gt; &#39;c&#34;", "a <b> 'c\""},
        {"&amp;gt;", "&gt;"},  // doubly escaped comes out singly escaped
        {"My%20Page%27s%22", "My Page's\""},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(UnescapeHtml(c.text)), c.expected) << c.text;
}

TEST(TextFilters, NamesForFilesUrlsAndScripts) {
    struct Case {
        const char* input;
        const char* expected;
    };
    for (const auto& c : std::initializer_list<Case>{{"C:/site/a?b*c|d<e>\"f.gif", "C:\\site\\a?b_c_d_e__f.gif"},
                                                     {"C:\\ok.gif", "C:\\ok.gif"}}) {
        CString text = c.input;
        MakeSafeFileName(text);
        EXPECT_EQ(S(text), c.expected);
    }
    // Cut to the first 260 characters, no fewer.
    for (int length : {259, 260, 261, 300}) {
        CString path(std::string(length, 'x').c_str());
        MakeSafeFileName(path);
        EXPECT_EQ(path.GetLength(), length > 260 ? 260 : length) << length;
    }

    CString url = "img\\a*b<c>.gif?x=\"1\"|";
    MakeSafeUrl(url);
    EXPECT_EQ(S(url), "img/a_b_c_.gif?x=_1__");

    // Each character on its own: what a file name and a URL make of it, and whether a name
    // holding it is refused.
    struct Char {
        // Each character is set between "a" and "b", so it is tested away from the ends of the
        // name.
        char c;
        char inFileName, inUrl;
        bool invalidInName;
    } chars[] = {
        {'/', '\\', '/', true}, {'\\', '\\', '/', false}, {'*', '_', '_', true},  {'?', '?', '?', true},
        {'"', '_', '_', true},    {'<', '_', '_', true},        {'>', '_', '_', true},  {'|', '_', '_', true},
        {':', ':', ':', false},   {' ', ' ', ' ', false},       {'a', 'a', 'a', false}, {'#', '#', '#', false},
    };
    for (const Char& c : chars) {
        const CString name = CString("a") + c.c + "b";
        CString file = name, link = name;
        MakeSafeFileName(file);
        MakeSafeUrl(link);
        EXPECT_EQ(S(file), std::string("a") + c.inFileName + "b") << c.c;
        EXPECT_EQ(S(link), std::string("a") + c.inUrl + "b") << c.c;
        // Being refused and being replaced are separate rules. '?' is kept by both rewriting
        // functions yet refused here, and '/' is refused while '\\' is accepted, so a path with a
        // drive and folders passes.
        EXPECT_EQ(HasInvalidFileChars(name) != FALSE, c.invalidInName) << c.c;
    }
    EXPECT_FALSE(HasInvalidFileChars(""));

    // Letters become lower case, a leading digit gets an "x" in front, '$' stays, and other
    // characters turn into '_', or into 'x' for the byte \xE9. "Menu" and "u" gain a trailing
    // underscore, but "cafx" does not, so this is not done to every single word. An empty name
    // becomes "Graphic", capital included.
    for (const auto& c : std::initializer_list<Case>{{"3D button", "x3d_button"},
                                                     {"Menu", "menu_"},
                                                     {"u", "u_"},
                                                     {"", "Graphic"},
                                                     {"My$Bar-2", "my$bar_2"},
                                                     {"caf\xE9", "cafx"}}) {
        CString name = c.input;
        MakeScriptIdentifier(name);
        EXPECT_EQ(S(name), c.expected) << c.input;
    }

    EXPECT_FALSE(HasInvalidFileChars("C:\\a b.gif"));

    CString replaced = "a-b+c";
    ReplaceChars(replaced, "-+");
    EXPECT_EQ(S(replaced), "a_b_c");
    // A null set of characters leaves the text as it is.
    ReplaceChars(replaced, nullptr);
    EXPECT_EQ(S(replaced), "a_b_c");
}

TEST(TextFilters, LocaleDecimalSeparator) {
    // The separator outlives this test, so it is saved here and put back at the end; the EXPECT
    // checks between do not leave the function when they fail.
    const CString saved = GetUserDecimalSeparator();
    SetUserDecimalSeparator(",");
    struct Case {
        const char* point;
        const char* local;
    } cases[] = {{"1.5", "1,5"}, {"12", "12"}, {"1.2.3", "1,2.3"}};
    // Only the first separator is converted each way: "1.2.3" becomes "1,2.3", and turning its one
    // comma back restores the original.
    for (const auto& c : cases) {
        CString text = c.point;
        ToLocaleDecimal(text);
        EXPECT_EQ(S(text), c.local);
        FromLocaleDecimal(text);
        EXPECT_EQ(S(text), c.point);
    }
    SetUserDecimalSeparator(" dec ");  // separators may be longer than one character
    CString text = "0.25";
    ToLocaleDecimal(text);
    EXPECT_EQ(S(text), "0 dec 25");
    // The whole separator, blanks included, must be replaced by the point, or spaces would remain
    // in the number.
    FromLocaleDecimal(text);
    EXPECT_EQ(S(text), "0.25");
    SetUserDecimalSeparator(saved);
}

}  // namespace
