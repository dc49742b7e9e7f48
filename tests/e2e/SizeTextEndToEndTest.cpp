// The size and text pages with the program under Wine, as a user works them: a new bar is made
// half as wide again on the size page; a heading of the library gets a longer text on the text
// page and then another font. The output page's estimate and the saved pictures must show each
// change. Sizes typed in either edit keep the limits, and heights and point sizes typed in either
// order agree with each other and with the text drawn.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/SizeTextResource.h"
#include "tests/bitmap/GifDecoder.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveFlow.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// As typed over the whole text (a multi-line edit reports no change for WM_SETTEXT).
void TypeOver(HWND panel, int id, const std::string& text)
{
    HWND edit = GetDlgItem(panel, id);
    Ask(edit, EM_SETSEL, 0, -1);
    Ask(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

TEST(SizeTextEndToEnd, SizeTextAndFontChangesReachTheExportedPictures)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-sizetext-root");
    ASSERT_EQ("", own.Ready());
    const std::string root = own.Root();
    const std::string site = own.Site();

    ProgramProcess program(root);
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));
    OutputPage output(program, window);

    // The bar, half as wide again: typed on the size page, committed with Enter.
    const Size barBefore = EstimatePixels(output.Show());
    ASSERT_GT(barBefore.width, 0);
    PressKey(window, VK_F7);
    HWND size = WaitForPanel(program, window, IDC_SIZE_WIDTH, IDC_SIZE_FULL);
    ASSERT_TRUE(size) << "no size page";
    const int shown = std::atoi(ItemText(size, IDC_SIZE_WIDTH).c_str());
    ASSERT_GT(shown, 0);
    const int wanted = shown * 3 / 2;
    TypeOver(size, IDC_SIZE_WIDTH, std::to_string(wanted));
    PressKey(GetDlgItem(size, IDC_SIZE_WIDTH), VK_RETURN);
    // The full-quality render after the pause shows the bar's new width in the width edit.
    EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] {
        const int now = std::atoi(ItemText(size, IDC_SIZE_WIDTH).c_str());
        return std::abs(now - wanted) <= wanted / 25 + 2;
    })) << "width shown: " << ItemText(size, IDC_SIZE_WIDTH) << ", wanted " << wanted;
    const Size barAfter = EstimatePixels(output.Show());
    const double ratio = static_cast<double>(barAfter.width) / barBefore.width;
    EXPECT_NEAR(1.5, ratio, 0.1) << barBefore.width << " -> " << barAfter.width;

    // A heading of the library, opened into the running program.
    const std::string style = FirstStyleFile(root + "TWTemplates\\Headings\\");
    ASSERT_FALSE(style.empty());
    COPYDATASTRUCT data = {0, static_cast<DWORD>(style.size() + 1), const_cast<char*>(style.c_str())};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000 * Patience(), &result);
    output.Show();
    ASSERT_EQ("", output.Save("HeadingBefore"));
    const Size headingBefore = GifSize(site + "HeadingBefore.gif");
    ASSERT_GT(headingBefore.width, 0);

    // A longer text: the heading sizes to its text.
    PressKey(window, VK_F4);
    HWND text = WaitForPanel(program, window, IDC_TEXT_EDIT, IDC_TEXT_FONT_LIST);
    ASSERT_TRUE(text) << "no text page";
    TypeOver(text, IDC_TEXT_EDIT, "Our Story Continues Here");
    output.Show();
    ASSERT_EQ("", output.Save("HeadingText"));
    const Size headingText = GifSize(site + "HeadingText.gif");
    EXPECT_GT(headingText.width, headingBefore.width + 40);

    // Another font of the list: applied at once, the picture changes.
    PressKey(window, VK_F4);
    text = WaitForPanel(program, window, IDC_TEXT_EDIT, IDC_TEXT_FONT_LIST);
    ASSERT_TRUE(text);
    EXPECT_EQ("Our Story Continues Here", ItemText(text, IDC_TEXT_EDIT));
    HWND fonts = GetDlgItem(text, IDC_TEXT_FONT_LIST);
    const LRESULT count = Ask(fonts, LB_GETCOUNT);
    ASSERT_GT(count, 1);
    const LRESULT current = Ask(fonts, LB_GETCURSEL);
    const LRESULT other = current < 0 ? 0 : (current + count / 2) % count;
    Ask(fonts, LB_SETCURSEL, static_cast<WPARAM>(other));
    Ask(text, WM_COMMAND, MAKEWPARAM(IDC_TEXT_FONT_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(fonts));
    output.Show();
    ASSERT_EQ("", output.Save("HeadingFont"));
    EXPECT_NE(ReadText(site + "HeadingText.gif"), ReadText(site + "HeadingFont.gif"));

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

// Sizes typed into either edit of a single graphic, in turn: both sides stay within the limits
// whichever side was typed, the same number typed in either side gives the same size, and text
// that is no size leaves the graphic as it was.
TEST(SizeTextEndToEnd, TypedSizesInEachOrderKeepTheLimits)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", CopyProgramRoot("e2e-sizes-root"));
    ProgramProcess program("e2e-sizes-root");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    Settle(program.Handle(), window);
    PressKey(window, VK_F4);  // the start page's Load: a single graphic on the design page
    Settle(program.Handle(), window, std::string(kTitle) + " - ");
    PressKey(window, VK_F7);
    HWND size = WaitForPanel(program, window, IDC_SIZE_WIDTH, IDC_SIZE_FULL);
    ASSERT_TRUE(size) << "no size page";
    const auto shown = [&] { return ItemText(size, IDC_SIZE_WIDTH) + " x " + ItemText(size, IDC_SIZE_HEIGHT); };
    // Every text typed below is one the program replaces on Enter (with the size within the
    // limits, or the size as it was): the edit showing another text is the Enter taken.
    const auto type = [&](int id, const char* text) {
        TypeOver(size, id, text);
        PressKey(GetDlgItem(size, id), VK_RETURN);
        WaitUntil(program.Handle(), window, [&] { return ItemText(size, id) != text; });
        Settle(program.Handle(), window);
    };
    struct Step {
        int edit;
        const char* text;
        bool isSize;
    } steps[] = {
        {IDC_SIZE_WIDTH, "99999", true}, {IDC_SIZE_HEIGHT, "abc", false}, {IDC_SIZE_HEIGHT, "99999", true},
        {IDC_SIZE_WIDTH, "0", false},    {IDC_SIZE_HEIGHT, "-5", false},  {IDC_SIZE_WIDTH, "", false},
    };
    std::string largest;
    for (const Step& step : steps) {
        const std::string before = shown();
        type(step.edit, step.text);
        const std::string after = shown();
        const int width = std::atoi(ItemText(size, IDC_SIZE_WIDTH).c_str());
        const int height = std::atoi(ItemText(size, IDC_SIZE_HEIGHT).c_str());
        EXPECT_TRUE(width >= 2 && width <= 1500 && height >= 2 && height <= 1500) << step.text << ": " << after;
        if (!step.isSize) {
            EXPECT_EQ(before, after) << step.text;
        } else if (largest.empty()) {
            largest = after;
        } else {
            EXPECT_EQ(largest, after) << step.text << " in the other edit";
        }
    }
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

namespace {

// Whether an edit shows its whole text: neither its first nor its last character is scrolled out
// of sight (a narrow edit with its caret at the end shows "6.82" of "16.82").
bool ShowsWholeText(HWND edit)
{
    const LRESULT length = Ask(edit, WM_GETTEXTLENGTH);
    RECT client = {};
    if (length <= 0 || !GetClientRect(edit, &client))
        return false;
    const LRESULT first = Ask(edit, EM_POSFROMCHAR, 0);
    const LRESULT last = Ask(edit, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1));
    return static_cast<short>(LOWORD(first)) >= 0 && static_cast<short>(LOWORD(last)) < client.right;
}

// The height of a picture's text: the rows from the first to the last in which more pixels stand
// out from the row's own commonest colour than a fifth of the busiest row's count (so that a
// frame's or a separator's few pixels do not count).
int InkHeight(const std::string& gifPath)
{
    DecodedGif gif;
    if (!DecodeGif(ReadFileBytes(gifPath), gif).empty())
        return 0;
    const std::vector<std::vector<std::uint32_t>> frames = ComposeGifFrames(gif);
    if (frames.empty())
        return 0;
    const std::vector<std::uint32_t>& pixels = frames.front();
    const auto luminance = [](std::uint32_t p) {
        return ((p >> 16 & 0xFF) * 3 + (p >> 8 & 0xFF) * 6 + (p & 0xFF)) / 10;
    };
    std::vector<int> counts(static_cast<size_t>(gif.height), 0);
    for (int y = 0; y < gif.height; ++y) {
        std::map<std::uint32_t, int> seen;
        const std::uint32_t* row = pixels.data() + static_cast<size_t>(y) * gif.width;
        for (int x = 0; x < gif.width; ++x)
            ++seen[row[x]];
        std::uint32_t common = row[0];
        int most = 0;
        for (const auto& entry : seen)
            if (entry.second > most) {
                most = entry.second;
                common = entry.first;
            }
        for (int x = 0; x < gif.width; ++x)
            if (std::abs(static_cast<int>(luminance(row[x])) - static_cast<int>(luminance(common))) > 64)
                ++counts[static_cast<size_t>(y)];
    }
    const int busiest = *std::max_element(counts.begin(), counts.end());
    int top = -1, bottom = -1;
    for (int y = 0; y < gif.height; ++y)
        if (busiest > 0 && counts[static_cast<size_t>(y)] * 5 > busiest) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
}

}  // namespace

// The text page's point size is the size the labels are drawn at, whichever of the size and the
// text page the user types in first: for a new bar and for a heading, a height typed scales the
// size shown by the same ratio, a size typed is the one shown afterwards, and the field shows
// its whole number. The heading's saved pictures show text drawn in proportion to the field.
TEST(SizeTextEndToEnd, TypedTextSizesAndGraphicSizesAgreeInEitherOrder)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-pointsize-root");
    ASSERT_EQ("", own.Ready());
    WriteNewsPage(own.Site());  // the page a saved bar goes into
    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));
    OutputPage output(program, window);

    const auto textPage = [&] {
        PressKey(window, VK_F4);
        return WaitForPanel(program, window, IDC_TEXT_POINT_SIZE, IDC_TEXT_FONT_LIST);
    };
    const auto sizePage = [&] {
        PressKey(window, VK_F7);
        return WaitForPanel(program, window, IDC_SIZE_WIDTH, IDC_SIZE_FULL);
    };
    // The point size as the text page shows it; 0 when it is not shown whole.
    const auto points = [&](const char* when) {
        HWND text = textPage();
        if (!text) {
            ADD_FAILURE() << "no text page " << when;
            return 0.0;
        }
        HWND edit = GetDlgItem(text, IDC_TEXT_POINT_SIZE);
        const std::string shown = ItemText(text, IDC_TEXT_POINT_SIZE);
        EXPECT_TRUE(ShowsWholeText(edit)) << "\"" << shown << "\" is not shown whole " << when;
        return ShowsWholeText(edit) ? std::atof(shown.c_str()) : 0.0;
    };
    const auto typePoints = [&](double value) {
        HWND text = textPage();
        ASSERT_TRUE(text);
        char typed[32];
        std::snprintf(typed, sizeof typed, "%.2f", value);
        TypeOver(text, IDC_TEXT_POINT_SIZE, typed);
    };
    // A height typed and committed; answers the height the size page shows afterwards.
    const auto typeHeight = [&](int wanted) {
        HWND size = sizePage();
        if (!size) {
            ADD_FAILURE() << "no size page";
            return 0;
        }
        TypeOver(size, IDC_SIZE_HEIGHT, std::to_string(wanted));
        PressKey(GetDlgItem(size, IDC_SIZE_HEIGHT), VK_RETURN);
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] {
            return std::abs(std::atoi(ItemText(size, IDC_SIZE_HEIGHT).c_str()) - wanted) <= wanted / 25 + 1;
        })) << "height shown: " << ItemText(size, IDC_SIZE_HEIGHT) << ", wanted " << wanted;
        Settle(program.Handle(), window);
        return std::atoi(ItemText(size, IDC_SIZE_HEIGHT).c_str());
    };
    const auto height = [&] {
        HWND size = sizePage();
        return size ? std::atoi(ItemText(size, IDC_SIZE_HEIGHT).c_str()) : 0;
    };
    // Text drawn per point, from a saved picture: a single graphic's, or a bar's first button.
    const auto inkPerPoint = [&](bool bar, const std::string& name, double shownPoints) {
        std::string picture = own.Site() + name + ".gif";
        if (bar) {
            bool asked = false;
            SaveBarIntoSite(program, window, name, &asked);
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            picture = own.Site() + lower + "_b1.gif";
        } else {
            output.Show();
            EXPECT_EQ("", output.Save(name));
        }
        const int ink = InkHeight(picture);
        EXPECT_GT(ink, 0) << picture;
        return shownPoints > 0 ? ink / shownPoints : 0.0;
    };

    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar ? "a new bar" : "a heading");
        if (!bar) {
            const std::string style = FirstStyleFile(own.Root() + "TWTemplates\\Headings\\");
            ASSERT_FALSE(style.empty());
            COPYDATASTRUCT data = {0, static_cast<DWORD>(style.size() + 1), const_cast<char*>(style.c_str())};
            DWORD_PTR result = 0;
            SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000 * Patience(), &result);
            Settle(program.Handle(), window);
        }
        // The height first, then the text size.
        const double start = points("at the start");
        ASSERT_GT(start, 0);
        const std::string kind = bar ? "Bar" : "Heading";
        const double startInk = inkPerPoint(bar, kind + "Points0", start);
        const int h0 = height();
        ASSERT_GT(h0, 0);
        const int h1 = typeHeight(h0 * 3 / 2);
        const double scaled = points("after the height");
        EXPECT_NEAR(start * h1 / h0, scaled, start * 0.06) << h0 << " -> " << h1;
        EXPECT_NEAR(startInk, inkPerPoint(bar, kind + "Points1", scaled), startInk * 0.15);

        typePoints(start);
        const int h2 = height();  // leaving the text page applies the typed size
        EXPECT_NEAR(start, points("after the typed size"), 0.011);
        EXPECT_LE(h2, h1);  // a bar's buttons keep their least height
        EXPECT_NEAR(startInk, inkPerPoint(bar, kind + "Points2", start), startInk * 0.15);

        // The text size first, then the height.
        const int h3 = typeHeight(h1);
        EXPECT_NEAR(start * h3 / h2, points("after the height again"), start * 0.06) << h2 << " -> " << h3;
    }

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

// A bar's font and text size, chosen on the text page, are the bar's when the user comes back
// from Home, with the pointer never over the preview on the way.
TEST(SizeTextEndToEnd, ABarsFontAndTextSizeSurviveHomeAndBack)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-home-and-back-root");
    ASSERT_EQ("", own.Ready());
    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));
    SetCursorPos(0, 0);
    const auto textPage = [&] {
        PressKey(window, VK_F4);
        return WaitForPanel(program, window, IDC_TEXT_POINT_SIZE, IDC_TEXT_FONT_LIST);
    };
    // The font list draws its own entries: the entry chosen, by its place in the list.
    const auto chosenFont = [&](HWND text) { return Ask(GetDlgItem(text, IDC_TEXT_FONT_LIST), LB_GETCURSEL); };

    HWND text = textPage();
    ASSERT_TRUE(text) << "no text page";
    const LRESULT templateFont = chosenFont(text);
    HWND fonts = GetDlgItem(text, IDC_TEXT_FONT_LIST);
    const LRESULT count = Ask(fonts, LB_GETCOUNT);
    ASSERT_GT(count, 1);
    const LRESULT other = (std::max<LRESULT>(Ask(fonts, LB_GETCURSEL), 0) + count / 2) % count;
    Ask(fonts, LB_SETCURSEL, static_cast<WPARAM>(other));
    Ask(text, WM_COMMAND, MAKEWPARAM(IDC_TEXT_FONT_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(fonts));
    const LRESULT font = chosenFont(text);
    ASSERT_NE(templateFont, font);
    const std::string templatePoints = ItemText(text, IDC_TEXT_POINT_SIZE);
    const std::string points = std::atoi(templatePoints.c_str()) == 21 ? "23" : "21";
    TypeOver(text, IDC_TEXT_POINT_SIZE, points);
    PressKey(GetDlgItem(text, IDC_TEXT_POINT_SIZE), VK_RETURN);
    Settle(program.Handle(), window);

    // Home (F2), then the bar again from the start page.
    PressKey(window, VK_F2);
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return !IsWindowVisible(text); })) << "F2 did not go Home";
    ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));
    SetCursorPos(0, 0);
    text = textPage();
    ASSERT_TRUE(text) << "no text page after Home";
    EXPECT_EQ(font, chosenFont(text)) << "the template's was " << templateFont;
    EXPECT_EQ(points, ItemText(text, IDC_TEXT_POINT_SIZE)) << "the template's was " << templatePoints;

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
