// A value typed on the size page and neither confirmed nor left, with the program under Wine and
// the keyboard as a user's (SendInput): every path that reads or keeps the graphic takes it
// first. F12 makes the estimate of the typed size; a save writes it; Ctrl+Z puts the size the page
// began with back and the typed one does not come back afterwards; Home in the Over state keeps
// it for the bar's next start; closing the program keeps it for the next start of the program.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/NavBarEditorResource.h"
#include "editors/SizeTextResource.h"
#include "tests/e2e/KeyInput.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/SaveFlow.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace e2e;

namespace {

int Number(HWND panel, int id) { return std::atoi(ItemText(panel, id).c_str()); }

// A typed size may land a pixel or two away (the scale is found for the whole bar).
bool Near(int shown, int wanted) { return std::abs(shown - wanted) <= wanted / 25 + 2; }

class SizeSession {
public:
    SizeSession(ProgramProcess& program, HWND window) : program_(program), window_(window) {}

    // F7: the size page; null when it does not show.
    HWND ShowSizePage()
    {
        PressKeys(program_.Handle(), window_, {VK_F7});
        return WaitForPanel(program_, window_, IDC_SIZE_HEIGHT, IDC_SIZE_FULL);
    }

    // The height edit focused and its text selected, the number typed over it key by key; it is
    // neither confirmed nor left. False when the edit does not show the number typed.
    bool TypeHeight(HWND size, int height)
    {
        HWND edit = GetDlgItem(size, IDC_SIZE_HEIGHT);
        const DWORD thread = GetWindowThreadProcessId(edit, nullptr);
        AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
        SetFocus(edit);
        AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
        Ask(edit, EM_SETSEL, 0, -1);
        std::vector<WORD> digits;
        for (char c : std::to_string(height))
            digits.push_back(static_cast<WORD>(c));
        PressKeys(program_.Handle(), window_, digits);
        return WaitUntil(program_.Handle(), window_, [&] { return Number(size, IDC_SIZE_HEIGHT) == height; }, 20);
    }

    // The output page's estimate once it shows one (the page shown by a key already pressed).
    Size Estimate()
    {
        HWND output = WaitForPanel(program_, window_, IDC_OUTPUT_SAVE, IDC_OUTPUT_PREVIEW);
        if (!output)
            return Size();
        Size size;
        WaitUntil(program_.Handle(), window_, [&] {
            size = EstimatePixels(ItemText(output, IDC_OUTPUT_SIZE));
            return size.height > 0;
        });
        return size;
    }

private:
    ProgramProcess& program_;
    HWND window_;
};

}  // namespace

TEST(PendingEditEndToEnd, ATypedHeightIsKeptByEveryPathThatReadsTheGraphic)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite session("e2e-pending-root");
    ASSERT_EQ("", session.Open());
    ProgramProcess& program = session.Program();
    HWND window = session.Window();
    const HANDLE process = program.Handle();
    SizeSession keys(program, window);
    OutputPage output(program, window);

    // The bar as it starts: its height, its estimate and a save of it.
    const Size first = EstimatePixels(output.Show());
    ASSERT_GT(first.height, 0) << "no estimate";
    HWND size = keys.ShowSizePage();
    ASSERT_TRUE(size) << "F7 showed no size page";
    const int startHeight = Number(size, IDC_SIZE_HEIGHT);
    ASSERT_GT(startHeight, 4);
    bool asked = false;
    SaveBarIntoSite(program, window, "Before", &asked);
    if (HasFatalFailure())
        return;
    const Size savedFirst = GifSize(session.Site() + "before_b1.gif");
    ASSERT_GT(savedFirst.height, 0);

    // The estimate is the size a save writes, at the height typed: each path below is checked
    // against the bar's first estimate and save scaled by the height it should have.
    const auto scaled = [&](int base, int height) { return base * height / startHeight; };
    const auto estimateNear = [&](const Size& shown, int height) {
        return shown.height > 0 && Near(shown.height, scaled(first.height, height));
    };

    // F12 right after typing: the estimate is made of the height typed.
    size = keys.ShowSizePage();
    ASSERT_TRUE(size);
    const int f12Height = startHeight * 3 / 2;
    ASSERT_TRUE(keys.TypeHeight(size, f12Height));
    PressKeys(process, window, {VK_F12});
    const Size f12 = keys.Estimate();
    EXPECT_TRUE(estimateNear(f12, f12Height))
        << "F12: estimate " << f12.height << " high, wanted about " << scaled(first.height, f12Height);

    // Ctrl+Z: the page's size at its start again, and the height typed does not land afterwards
    // (when the page is left).
    size = keys.ShowSizePage();
    ASSERT_TRUE(size);
    const int kept = Number(size, IDC_SIZE_HEIGHT);
    EXPECT_TRUE(Near(kept, f12Height)) << "the size page shows " << kept << " after F12 with " << f12Height;
    ASSERT_TRUE(keys.TypeHeight(size, startHeight * 2));
    PressKeys(process, window, {'Z'}, VK_CONTROL);
    EXPECT_TRUE(WaitUntil(process, window, [&] { return Number(size, IDC_SIZE_HEIGHT) == kept; }, 20))
        << "Ctrl+Z: the size page shows " << Number(size, IDC_SIZE_HEIGHT) << ", it began with " << kept;
    PressKeys(process, window, {VK_F12});
    const Size revived = keys.Estimate();
    EXPECT_TRUE(estimateNear(revived, kept))
        << "Ctrl+Z, then F12: estimate " << revived.height << " high, wanted about " << scaled(first.height, kept);

    // A save right after typing (F12, Save Graphic): the saved buttons have the height typed.
    size = keys.ShowSizePage();
    ASSERT_TRUE(size);
    const int saveHeight = startHeight * 2;
    ASSERT_TRUE(keys.TypeHeight(size, saveHeight));
    SaveBarIntoSite(program, window, "Typed", &asked);
    if (HasFatalFailure())
        return;
    const Size saved = GifSize(session.Site() + "typed_b1.gif");
    EXPECT_TRUE(Near(saved.height, scaled(savedFirst.height, saveHeight)))
        << "saved " << saved.height << " high, wanted about " << scaled(savedFirst.height, saveHeight);

    // The Over state shown (the bars page's state list), a height typed, Home: the bar's next
    // start has that height.
    PressKeys(process, window, {VK_F8});
    HWND states = nullptr;
    ASSERT_TRUE(WaitUntil(process, window, [&] {
        states = FindWindowOf(program.Id(), [](HWND w) { return GetDlgCtrlID(w) == IDC_BUTTON_STATES && IsWindowVisible(w); }, window);
        return states != nullptr;
    })) << "F8 showed no state list";
    Ask(states, LB_SETCURSEL, 1);
    Ask(GetParent(states), WM_COMMAND, MAKEWPARAM(IDC_BUTTON_STATES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(states));
    size = keys.ShowSizePage();
    ASSERT_TRUE(size);
    const int homeHeight = startHeight * 3 / 2;
    ASSERT_TRUE(keys.TypeHeight(size, homeHeight));
    PressKeys(process, window, {VK_F2});
    ASSERT_TRUE(WaitUntil(process, window, [&] { return !IsWindowVisible(size); })) << "F2 did not go Home";
    ASSERT_EQ("", OpenNewNavigationBar(process, window));
    size = keys.ShowSizePage();
    ASSERT_TRUE(size) << "no size page after Home";
    EXPECT_TRUE(Near(Number(size, IDC_SIZE_HEIGHT), homeHeight))
        << "after Home in the Over state: " << Number(size, IDC_SIZE_HEIGHT) << ", typed " << homeHeight;

    // Closed right after typing: the next start of the program resumes the bar at that height
    // (one no path above left it at).
    const int closeHeight = startHeight * 5 / 4;
    ASSERT_TRUE(keys.TypeHeight(size, closeHeight));
    std::unique_ptr<ProgramProcess> second;
    HWND window2 = nullptr;
    ASSERT_EQ("", CloseAndStartAgain(program, window, session.Root(), &second, &window2));
    ProgramProcess& again = *second;
    SizeSession keys2(again, window2);
    size = keys2.ShowSizePage();
    ASSERT_TRUE(size) << "no size page at the second start";
    EXPECT_TRUE(Near(Number(size, IDC_SIZE_HEIGHT), closeHeight))
        << "after closing: " << Number(size, IDC_SIZE_HEIGHT) << ", typed " << closeHeight;
    DWORD exitCode = 1;
    EXPECT_TRUE(again.CloseAndWait(window2, &exitCode)) << "the program did not exit";
}
