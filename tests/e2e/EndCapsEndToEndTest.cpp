// A bar's end caps beside its buttons at every height the user types on the size page, after a
// larger text made the buttons taller than the caps' own pages: the saved caps are as high as the
// saved buttons.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/SizeTextResource.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveFlow.h"

#include <cstdlib>
#include <string>

using namespace e2e;

TEST(EndCapsEndToEnd, SavedCapsAreAsHighAsTheButtonsAtEveryTypedHeight)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite bar("e2e-endcaps-root");
    ASSERT_EQ("", bar.Open());
    ProgramProcess& program = bar.Program();
    HWND window = bar.Window();
    SetCursorPos(0, 0);
    // A larger text first: the buttons grow taller than the caps' own pages.
    PressKey(window, VK_F4);
    HWND text = WaitForPanel(program, window, IDC_TEXT_POINT_SIZE, IDC_TEXT_FONT_LIST);
    ASSERT_TRUE(text) << "no text page";
    HWND points = GetDlgItem(text, IDC_TEXT_POINT_SIZE);
    Ask(points, EM_SETSEL, 0, -1);
    Ask(points, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("19"));
    PressKey(points, VK_RETURN);
    Settle(program.Handle(), window);
    for (int height : {44, 30, 57, 45, 43}) {
        SCOPED_TRACE("height " + std::to_string(height));
        PressKey(window, VK_F7);
        HWND size = WaitForPanel(program, window, IDC_SIZE_HEIGHT, IDC_SIZE_FULL);
        ASSERT_TRUE(size) << "no size page";
        HWND edit = GetDlgItem(size, IDC_SIZE_HEIGHT);
        Ask(edit, EM_SETSEL, 0, -1);
        Ask(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(std::to_string(height).c_str()));
        PressKey(edit, VK_RETURN);
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] {
            return std::abs(std::atoi(ItemText(size, IDC_SIZE_HEIGHT).c_str()) - height) <= 1;
        })) << "height shown: " << ItemText(size, IDC_SIZE_HEIGHT);
        Settle(program.Handle(), window);

        const std::string name = "caps" + std::to_string(height);
        bool asked = false;
        SaveBarIntoSite(program, window, name, &asked);
        if (HasFatalFailure())
            return;
        const Size button = GifSize(bar.Site() + name + "_b1.gif");
        const Size left = GifSize(bar.Site() + name + "_left.gif");
        const Size right = GifSize(bar.Site() + name + "_right.gif");
        ASSERT_GT(button.height, 0) << "no " << name << "_b1.gif";
        ASSERT_GT(left.height, 0) << "no " << name << "_left.gif";
        EXPECT_EQ(left.height, button.height);
        EXPECT_EQ(right.height, button.height);
        EXPECT_LE(std::abs(button.height - height), 1) << "the buttons are " << button.height << " high";
    }
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
