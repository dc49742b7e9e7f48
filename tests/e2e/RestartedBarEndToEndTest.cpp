// A new user's bar, with the program under Wine and the keyboard as a user's: the text moved on
// the text page's advanced view, a height typed on the size page and a colour typed as hex on
// the advanced colour editor, the program closed at once (the colour neither confirmed nor left)
// and started again, and the bar saved into a page. The saved buttons show the text where it was
// put (against a save of the same bar without the move, the ink lies 3 px to the right), at the
// typed height, in the typed colour.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/ColourEditorsResource.h"
#include "editors/SizeTextResource.h"
#include "tests/e2e/ColourEditor.h"
#include "tests/e2e/KeyInput.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/e2e/SavedImages.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2e;

namespace restarted {

int Number(HWND panel, int id) { return std::atoi(ItemText(panel, id).c_str()); }

// The edit focused, its text selected and the text typed over it key by key; neither confirmed
// nor left.
void TypeKeys(ProgramProcess& program, HWND window, HWND edit, const std::string& text)
{
    const DWORD thread = GetWindowThreadProcessId(edit, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    SetFocus(edit);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    // The keys go where the focus is once the program has taken it.
    WaitUntil(program.Handle(), window, [&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && info.hwndFocus == edit;
    }, 20);
    Ask(edit, EM_SETSEL, 0, -1);
    std::vector<WORD> keys;
    for (char c : text)
        keys.push_back(static_cast<WORD>(std::toupper(static_cast<unsigned char>(c))));
    PressKeys(program.Handle(), window, keys);
}

// F4 and the text page's advanced view; null when it does not show.
HWND ShowTextPosition(ProgramProcess& program, HWND window)
{
    PressKeys(program.Handle(), window, {VK_F4});
    HWND text = WaitForPanel(program, window, IDC_TEXT_ADVANCED, IDC_TEXT_FONT_LIST);
    HWND advanced = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, IDC_TEXT_NUDGE_X); }, window);
    if (!advanced && text) {
        Click(text, IDC_TEXT_ADVANCED);
        WaitUntil(program.Handle(), window, [&] {
            advanced = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, IDC_TEXT_NUDGE_X); }, window);
            return advanced != nullptr;
        });
    }
    return advanced;
}

// Pixels of a strong red (the colour typed).
int CountRed(const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (std::uint32_t pixel : pixels)
        count += ((pixel >> 16) & 0xFF) > 160 && ((pixel >> 8) & 0xFF) < 80 && (pixel & 0xFF) < 80 ? 1 : 0;
    return count;
}

// The horizontal shift (within +-6 px) that lays the inner part of one image (its edges, where the
// frame is, left out) best over the other's, and how many pixels still differ there at that shift
// and at none.
struct Shift {
    int by = 0;
    int differentAtBest = -1;
    int differentAtNone = -1;
};

Shift InkShift(const std::vector<std::uint32_t>& from, const std::vector<std::uint32_t>& to, int width, int height)
{
    const int margin = 8;
    const auto different = [&](int dx) {
        std::vector<std::uint32_t> a, b;
        for (int y = margin; y < height - margin; ++y)
            for (int x = margin; x < width - margin; ++x) {
                a.push_back(from[static_cast<std::size_t>(y * width + x)]);
                b.push_back(to[static_cast<std::size_t>(y * width + x + dx)]);
            }
        return VisiblyDifferentPixels(a, b);
    };
    Shift shift;
    for (int dx = -6; dx <= 6; ++dx) {
        const int count = different(dx);
        if (shift.differentAtBest < 0 || count < shift.differentAtBest) {
            shift.by = dx;
            shift.differentAtBest = count;
        }
    }
    shift.differentAtNone = different(0);
    return shift;
}

}  // namespace restarted

using namespace restarted;

TEST(RestartedBarEndToEnd, TextPositionHeightAndColourTypedBeforeClosingReachTheSavedButtons)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite session("e2e-restarted-root");
    ASSERT_EQ("", session.Open());
    const std::string& site = session.Site();
    ProgramProcess& program = session.Program();
    HWND window = session.Window();

    // The height: half as high again as the bar starts.
    PressKeys(program.Handle(), window, {VK_F7});
    HWND size = WaitForPanel(program, window, IDC_SIZE_HEIGHT, IDC_SIZE_FULL);
    ASSERT_TRUE(size) << "F7 showed no size page";
    const int height = restarted::Number(size, IDC_SIZE_HEIGHT) * 3 / 2;
    ASSERT_GT(height, 6);
    TypeKeys(program, window, GetDlgItem(size, IDC_SIZE_HEIGHT), std::to_string(height));
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return restarted::Number(size, IDC_SIZE_HEIGHT) == height; }, 20));

    // The text 3 px to the right.
    HWND position = ShowTextPosition(program, window);
    ASSERT_TRUE(position) << "no text position page";
    TypeKeys(program, window, GetDlgItem(position, IDC_TEXT_NUDGE_X), "3");
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return restarted::Number(position, IDC_TEXT_NUDGE_X) == 3; }, 20));

    // The button colour (the states share it) typed as hex on the advanced editor.
    PressKeys(program.Handle(), window, {VK_F5});
    HWND editor = nullptr;
    ShowHexColourEditor(program, window, &editor);
    if (HasFatalFailure())
        return;
    HWND list = GetDlgItem(editor, IDC_HSV_SCHEME_LIST);
    LRESULT button = LB_ERR;
    std::string listed;
    const std::vector<std::string> named = ListLines(list);
    for (LRESULT i = 0; i < static_cast<LRESULT>(named.size()) && button == LB_ERR; ++i) {
        listed += named[i] + " | ";
        if (named[i].rfind("Button", 0) == 0)
            button = i;
    }
    ASSERT_NE(LB_ERR, button) << "no button colour listed: " << listed;
    Ask(list, LB_SETCURSEL, button);
    Ask(editor, WM_COMMAND, MAKEWPARAM(IDC_HSV_SCHEME_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    TypeKeys(program, window, GetDlgItem(editor, IDC_HSV_HEX), "FF0000");
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return _stricmp(ItemText(editor, IDC_HSV_HEX).c_str(), "FF0000") == 0; }, 20))
        << "the hex entry shows " << ItemText(editor, IDC_HSV_HEX);

    // Closed at once, and started again.
    std::unique_ptr<ProgramProcess> second;
    HWND window2 = nullptr;
    ASSERT_EQ("", CloseAndStartAgain(program, window, session.Root(), &second, &window2));
    ProgramProcess& again = *second;

    bool asked = false;
    SaveBarIntoSite(again, window2, "Moved", &asked);
    if (HasFatalFailure())
        return;
    // The same bar with its text where the template puts it.
    position = ShowTextPosition(again, window2);
    ASSERT_TRUE(position) << "no text position page at the second start";
    EXPECT_EQ(3, restarted::Number(position, IDC_TEXT_NUDGE_X)) << "the text position after the restart";
    TypeKeys(again, window2, GetDlgItem(position, IDC_TEXT_NUDGE_X), "0");
    ASSERT_TRUE(WaitUntil(again.Handle(), window2, [&] { return restarted::Number(position, IDC_TEXT_NUDGE_X) == 0; }, 20));
    SaveBarIntoSite(again, window2, "Plain", &asked);
    if (HasFatalFailure())
        return;

    const Size moved = GifSize(site + "moved_b1.gif"), plain = GifSize(site + "plain_b1.gif");
    ASSERT_GT(moved.height, 0);
    EXPECT_LE(std::abs(moved.height - height), 1) << "the saved buttons are " << moved.height << " high, typed " << height;
    ASSERT_EQ(moved.width, plain.width);
    ASSERT_EQ(moved.height, plain.height);
    const std::vector<std::uint32_t> movedPixels = GifPixels(site + "moved_b1.gif");
    const std::vector<std::uint32_t> plainPixels = GifPixels(site + "plain_b1.gif");
    ASSERT_EQ(movedPixels.size(), plainPixels.size());
    EXPECT_GT(CountRed(movedPixels), static_cast<int>(movedPixels.size()) / 4) << "the typed colour is not the buttons'";
    const Shift shift = InkShift(plainPixels, movedPixels, moved.width, moved.height);
    EXPECT_GT(shift.differentAtNone, 0) << "the text did not move";
    EXPECT_EQ(3, shift.by) << "pixels still different: " << shift.differentAtBest << " (unmoved: " << shift.differentAtNone << ")";

    DWORD exitCode = 1;
    EXPECT_TRUE(again.CloseAndWait(window2, &exitCode)) << "the program did not exit";
}
