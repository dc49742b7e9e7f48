// The size and text pages with the program under Wine, as a user works them: a new bar is made
// half as wide again on the size page; a heading of the library gets a longer text on the text
// page and then another font. The output page's estimate and the saved pictures must show each
// change.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/SizeTextResource.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/ProgramSession.h"

#include <cstdlib>
#include <string>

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
    SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000, &result);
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
    const auto type = [&](int id, const char* text) {
        TypeOver(size, id, text);
        PressKey(GetDlgItem(size, id), VK_RETURN);
        Settle(program.Handle(), window);
        Sleep(300);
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
