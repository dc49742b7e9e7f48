// The colour page with the program under Wine: a new bar is saved into a site, one of its Over
// colours (the button colour, when the states share it) is typed as hex on the advanced editor,
// and the bar is saved again. The Over images of the second save show the new colour; a colour of
// the Over state alone leaves the Off images as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/ColourEditorsResource.h"
#include "tests/e2e/ColourEditor.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/e2e/SavedImages.h"

#include <string>
#include <vector>

using namespace e2e;

namespace {

// Pixels that read as the given primary (shift 16 red, 8 green, 0 blue): the Over state shades
// the colour it is given.
int CountPrimary(const std::vector<std::uint32_t>& pixels, int shift)
{
    int count = 0;
    for (std::uint32_t pixel : pixels) {
        bool match = (pixel >> 24) != 0;
        for (int channel : {16, 8, 0}) {
            const int value = (pixel >> channel) & 0xFF;
            match = match && (channel == shift ? value > 160 : value < 80);
        }
        count += match ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(ColourEndToEnd, OverColourReachesTheOverImages)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite session("e2e-colour-root");
    ASSERT_EQ("", session.Open());
    const std::string& site = session.Site();
    ProgramProcess& program = session.Program();
    HWND window = session.Window();

    bool asked = false;
    SaveBarIntoSite(program, window, "Before", &asked);
    if (HasFatalFailure())
        return;

    // F5, then the advanced editor (the page shows the editor used last); an Over colour of the
    // bar chosen in its list.
    PressKey(window, VK_F5);
    HWND editor = nullptr;
    ShowHexColourEditor(program, window, &editor);
    if (HasFatalFailure())
        return;
    // A colour of the Over state only when the bar has one; else the button colour, which the
    // bar's states share.
    HWND list = GetDlgItem(editor, IDC_HSV_SCHEME_LIST);
    LRESULT over = LB_ERR, button = LB_ERR;
    std::string listed;
    const std::vector<std::string> named = ListLines(list);
    for (LRESULT i = 0; i < static_cast<LRESULT>(named.size()); ++i) {
        const std::string& line = named[i];
        listed += line + " | ";
        if (over == LB_ERR && line.find("(Over)") != std::string::npos)
            over = i;
        if (button == LB_ERR && line.rfind("Button", 0) == 0)
            button = i;
    }
    const bool overOnly = over != LB_ERR;
    if (!overOnly)
        over = button;
    ASSERT_NE(LB_ERR, over) << "neither an Over colour nor the button colour listed: " << listed;
    Ask(list, LB_SETCURSEL, over);
    Ask(editor, WM_COMMAND, MAKEWPARAM(IDC_HSV_SCHEME_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));

    // Pure red typed as hex (blue when the Over image is red already: the program keeps the
    // bar it worked on last), confirmed as leaving the field does.
    const std::vector<std::uint32_t> overBefore = GifPixels(site + "before_b1_over.gif");
    ASSERT_FALSE(overBefore.empty());
    const bool redAlready = CountPrimary(overBefore, 16) > static_cast<int>(overBefore.size()) / 4;
    const int shift = redAlready ? 0 : 16;
    HWND hex = GetDlgItem(editor, IDC_HSV_HEX);
    Ask(hex, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(redAlready ? "0000FF" : "FF0000"));
    Ask(editor, WM_COMMAND, MAKEWPARAM(IDC_HSV_HEX, EN_KILLFOCUS), reinterpret_cast<LPARAM>(hex));

    SaveBarIntoSite(program, window, "After", &asked);
    if (HasFatalFailure())
        return;

    const std::vector<std::uint32_t> offBefore = GifPixels(site + "before_b1.gif");
    const std::vector<std::uint32_t> offAfter = GifPixels(site + "after_b1.gif");
    const std::vector<std::uint32_t> overAfter = GifPixels(site + "after_b1_over.gif");
    ASSERT_FALSE(offBefore.empty());
    ASSERT_EQ(overBefore.size(), overAfter.size());
    if (overOnly) {
        EXPECT_EQ(offBefore, offAfter) << "the Off image changed with an Over colour";
    }
    const int before = CountPrimary(overBefore, shift), after = CountPrimary(overAfter, shift);
    EXPECT_GT(after, before + static_cast<int>(overAfter.size()) / 50)
        << "pixels of the typed colour in the Over image: " << before << " -> " << after << " of " << overAfter.size();

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
