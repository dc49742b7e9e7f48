// The shared panel controls and the warning dialogs as real windows, driven with messages.
#include "panels/AngleDial.h"
#include "panels/DeleteWarningDlg.h"
#include "panels/DigitsEdit.h"
#include "panels/DontShowAgainDlg.h"
#include "panels/FilterEdit.h"
#include "panels/GreySwatchBar.h"
#include "panels/NotifyEdit.h"
#include "panels/NumberEdit.h"
#include "panels/PanelsResource.h"
#include "panels/SquareRootSlider.h"
#include "panels/StaticLink.h"
#include "panels/WarningDlg.h"
#include "tests/panels/FakePanelServices.h"
#include "tests/panels/PanelTestHost.h"
#include "util/Registry.h"
#include "util/TextFilters.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A parent that records what its children tell it.
class CRecordingParent : public CWnd, public CNotifyEditOwner, public CSwatchColourOwner {
public:
    // Notes the notification code of WM_COMMAND and the request code of WM_HSCROLL, not which
    // control sent them, then lets the base class carry on. Tests clear the lists before a step
    // they want to look at alone.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(HIWORD(wParam));
        if (message == WM_HSCROLL)
            scrolls.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void OnNotifyEditLostFocus(CWnd* edit) override { lostFocus.push_back(edit); }
    void ApplyColour(COLORREF colour, int final) override { colours.push_back({colour, final}); }

    std::vector<int> commands;
    std::vector<int> scrolls;
    std::vector<CWnd*> lostFocus;
    std::vector<std::pair<COLORREF, int>> colours;
};

class CDigitsOnlyEdit : public CFilterEdit {
public:
    bool IsCharAllowed(UINT c) override { return c >= '0' && c <= '9'; }
    // SpanIncluding gives the leading run of digits, so the comparison holds only when nothing
    // else follows: '12a' yields '12' and is refused. An empty text passes.
    bool IsTextAllowed(const CString& text) override { return text.SpanIncluding("0123456789") == text; }
};

// Replaces the step that opens the target, so no browser starts. The result is chosen by the test:
// below, 42 counts as opened and 2 as failed.
class CFakeLink : public CStaticLink {
public:
    explicit CFakeLink(INT_PTR result) : m_result(result) {}
    std::vector<std::string> opened;

protected:
    INT_PTR OpenTarget(const CString& target) override
    {
        opened.push_back(std::string(target));
        return m_result;
    }

private:
    INT_PTR m_result;
};

class PanelControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_hostWindow = CreatePanelTestHost(500, 300); }
    static void TearDownTestSuite() { ::DestroyWindow(s_hostWindow); }

    void SetUp() override
    {
        // Runs before each test in the same process, so the helper has to answer true for a class
        // that is already registered.
        ASSERT_TRUE(RegisterPlainWindowClass("BwRecordingParent"));
        ASSERT_TRUE(m_parent.CreateEx(0, "BwRecordingParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 260, s_hostWindow,
                                      nullptr));
    }
    void TearDown() override
    {
        // Destroying the parent takes its child windows along, which is why tests release their
        // subclassed controls first. The decimal separator is put back because some tests switch
        // it to a comma while '1.5' and '255.0' are expected elsewhere.
        m_parent.DestroyWindow();
        SetUserDecimalSeparator(".");
    }

    HWND Child(const char* className, DWORD style, int x, int y, int width, int height, int id)
    {
        return ::CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                 m_parent.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 ::GetModuleHandleA(nullptr), nullptr);
    }

    static HWND s_hostWindow;
    CFakePanelServices m_services;
    CRecordingParent m_parent;
};

HWND PanelControls::s_hostWindow = nullptr;

TEST_F(PanelControls, NumberEditShowsTrimmedLocalNumbersAndDrivesItsSpin)
{
    CNumberEdit edit(2, -5.0, 50.0);
    ASSERT_TRUE(edit.SubclassWindow(Child("EDIT", ES_AUTOHSCROLL, 5, 5, 80, 20, 100)));
    HWND spin = Child(UPDOWN_CLASSA, 0, 90, 5, 16, 20, 101);
    edit.SetSpin(&m_parent, 101);
    edit.AttachSpin();
    EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit.GetSafeHwnd());

    edit.SetValue(1.5);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "1.5");
    edit.SetValue(2.0);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "2");
    EXPECT_EQ(static_cast<short>(LOWORD(::SendMessageA(spin, UDM_GETPOS, 0, 0))), 2);
    // The comparison works at the edit's two decimals: against 2, 2.004 rounds to 2.00 and counts
    // as equal, while 2.006 rounds to 2.01.
    EXPECT_FALSE(edit.IsDifferent(2.004));
    EXPECT_TRUE(edit.IsDifferent(2.006));
    edit.SetClampedValue(80.0);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "50");

    SetUserDecimalSeparator(",");
    edit.SetValue(1.5);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "1,5");
    // Reading has to use the same separator as writing. The text '-9,25' below is likewise taken
    // as -9.25 and then raised to the lower limit -5.
    EXPECT_DOUBLE_EQ(edit.GetValue(), 1.5);
    ::SetWindowTextA(edit.GetSafeHwnd(), "-9,25");
    EXPECT_DOUBLE_EQ(edit.GetClampedValue(), -5.0);

    edit.EnableWithSpin(FALSE);
    EXPECT_FALSE(::IsWindowEnabled(edit.GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowEnabled(spin));
    edit.UnsubclassWindow();
}

TEST_F(PanelControls, RealNumbersInAnyEditAreClampedAndRewritten)
{
    CWnd edit;
    ASSERT_TRUE(edit.Attach(Child("EDIT", ES_AUTOHSCROLL, 5, 5, 80, 20, 100)));
    ::SetWindowTextA(edit.GetSafeHwnd(), "300");
    // A value out of range is clamped and the text rewritten; the last argument picks whole
    // numbers ('255') or one decimal ('255.0').
    EXPECT_DOUBLE_EQ(CDigitsEdit::GetClampedDouble(&edit, 0, 255, true), 255.0);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "255");
    DWORD start = 0, end = 0;
    ::SendMessageA(edit.GetSafeHwnd(), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u);
    ::SetWindowTextA(edit.GetSafeHwnd(), "300");
    CDigitsEdit::GetClampedDouble(&edit, 0, 255, false);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "255.0");
    ::SetWindowTextA(edit.GetSafeHwnd(), "12");
    EXPECT_DOUBLE_EQ(CDigitsEdit::GetClampedDouble(&edit, 0, 255, true), 12.0);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "12");  // inside the limits: untouched

    SetUserDecimalSeparator(",");
    // Here true means one decimal, the reverse of GetClampedDouble, where true gives whole
    // numbers. 2.26 becomes '2,3' and reads back as 2.3, so the digits that were rounded away are
    // lost.
    CDigitsEdit::SetDouble(&edit, 2.26, true);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "2,3");
    EXPECT_DOUBLE_EQ(CDigitsEdit::GetDouble(&edit), 2.3);
    CDigitsEdit::SetDouble(&edit, 7.6, false);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "8");
    edit.Detach();
}

TEST_F(PanelControls, FilterEditRefusesCharactersAndPastes)
{
    CDigitsOnlyEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(Child("EDIT", ES_AUTOHSCROLL, 5, 5, 80, 20, 100)));
    for (char c : std::string("1a2-3"))
        edit.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "123");

    edit.SetSel(1, 2);
    // Inserted text is judged as a whole: one bad character refuses the digit next to it as well,
    // and the selection stays. The selected '2' is then replaced by '45', giving '1453' with the
    // caret behind the new text at 3.
    edit.InsertFiltered("x9");
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "123");
    edit.InsertFiltered("45");
    EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "1453");
    DWORD start = 0, end = 0;
    edit.SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 3u);

    // A paste goes through the same filter.
    if (::OpenClipboard(edit.GetSafeHwnd())) {
        ::EmptyClipboard();
        // Four bytes hold '7z7' and its terminator. The clipboard wants a movable block and owns
        // it once SetClipboardData succeeds, so the test does not free it.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 4);
        std::memcpy(::GlobalLock(block), "7z7", 4);
        ::GlobalUnlock(block);
        ::SetClipboardData(CF_TEXT, block);
        ::CloseClipboard();
        // The paste is refused whole; a filter that merely dropped the 'z' would have let '77'
        // through.
        edit.SendMessage(WM_PASTE);
        EXPECT_EQ(WindowText(edit.GetSafeHwnd()), "1453");
    }
    edit.UnsubclassWindow();
}

TEST_F(PanelControls, NotifyEditTellsItsParentWhenItLosesTheFocus)
{
    CNotifyEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(Child("EDIT", ES_AUTOHSCROLL, 5, 5, 80, 20, 100)));
    HWND other = Child("EDIT", ES_AUTOHSCROLL, 5, 40, 80, 20, 102);
    ::SetForegroundWindow(s_hostWindow);
    ::SetFocus(edit.GetSafeHwnd());
    ::SetFocus(other);
    ASSERT_EQ(m_parent.lostFocus.size(), 1u);
    EXPECT_EQ(m_parent.lostFocus[0], &edit);
    edit.UnsubclassWindow();
}

TEST_F(PanelControls, SquareRootSliderMapsValuesAndStepsByWheelAndKeys)
{
    CSquareRootSlider slider;
    ASSERT_TRUE(slider.SubclassWindow(Child(TRACKBAR_CLASSA, 0, 5, 5, 300, 30, 100)));
    slider.SetValueRange(2, 1500, TRUE);
    // Positions are 1000 times the square root of the value, rounded: 2 gives 1414, 1500 gives
    // 38730 and 100 gives 10000. Turning a position back into a value needs rounding too, as 1.414
    // squared is 1.9994.
    EXPECT_EQ(slider.GetRangeMin(), 1414);
    EXPECT_EQ(slider.GetRangeMax(), 38730);
    EXPECT_EQ(slider.GetMinValue(), 2);
    EXPECT_EQ(slider.GetMaxValue(), 1500);
    slider.SetValue(100);
    EXPECT_EQ(slider.GetPos(), 10000);
    EXPECT_EQ(slider.GetValue(), 100);

    slider.SetLineSize(100);
    // One wheel notch is 120, so 240 moves two lines of 100 positions, from 10000 to 10200, and
    // -120 moves one line back. The WORD cast keeps the sign bits in the upper half.
    slider.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    EXPECT_EQ(slider.GetPos(), 10200);
    slider.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(slider.GetPos(), 10100);
    slider.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(slider.GetPos(), 10200);
    slider.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(slider.GetPos(), 10100);
    // The parent hears one scroll code per wheel message or key press: the double notch moved two
    // lines but appears once.
    EXPECT_EQ(m_parent.scrolls, (std::vector<int>{SB_LINERIGHT, SB_LINELEFT, SB_LINERIGHT, SB_LINELEFT}));

    slider.SetValue(1500);
    m_parent.scrolls.clear();
    slider.SendMessage(WM_KEYDOWN, VK_UP, 1);  // at the maximum: the trackbar's own handling
    EXPECT_LE(slider.GetPos(), 38730);
    EXPECT_TRUE(m_parent.scrolls.empty() || m_parent.scrolls[0] != SB_LINERIGHT);

    slider.SetValueRange(0, 100, FALSE);
    slider.SetTicsEvery(25);
    // The ticks follow the values, not equal distances: 25, 50 and 75 belong at positions 5000,
    // 7071 and 8660. A spacing of 0 leaves the two end ticks.
    EXPECT_EQ(slider.SendMessage(TBM_GETNUMTICS), 2 + 3);  // the ends and 25, 50, 75
    slider.SetTicsEvery(0);
    EXPECT_EQ(slider.SendMessage(TBM_GETNUMTICS), 2);
    slider.UnsubclassWindow();
}

TEST_F(PanelControls, AngleDialTurnsByMouseAndKeysAndTellsItsParent)
{
    CAngleDial dial;
    ASSERT_TRUE(dial.Create(RECT{10, 10, 70, 70}, &m_parent, 200));
    dial.SetDegrees(-90, 7);
    EXPECT_EQ(dial.GetDegrees(), -90);
    EXPECT_EQ(dial.GetArgument(), 7);
    EXPECT_EQ(m_parent.commands, std::vector<int>{CAngleDial::kChanged});

    dial.SetDegrees(0, 0);
    MSG key = {dial.GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 1, 0, {0, 0}};
    // Sixteen steps make 180 degrees, so a step is 11.25. The next one reaches 191.25, which wraps
    // to -168.75 and is reported as -169; stepping back gives 180, not -180, so half a turn has a
    // single form.
    for (int step = 0; step < 16; ++step)
        EXPECT_TRUE(dial.PreTranslateMessage(&key));
    EXPECT_EQ(dial.GetDegrees(), 180);
    EXPECT_TRUE(dial.PreTranslateMessage(&key));
    EXPECT_EQ(dial.GetDegrees(), -169);
    m_parent.commands.clear();
    key.wParam = VK_LEFT;
    dial.PreTranslateMessage(&key);
    EXPECT_EQ(dial.GetDegrees(), 180);
    EXPECT_EQ(m_parent.commands, (std::vector<int>{CAngleDial::kKeyStep, CAngleDial::kChanged}));
    key.wParam = VK_RETURN;
    m_parent.commands.clear();
    dial.PreTranslateMessage(&key);
    EXPECT_EQ(m_parent.commands, std::vector<int>{CAngleDial::kReleased});

    // Straight above the centre (30, 30) is 0 degrees, to the right 90.
    dial.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
    EXPECT_EQ(dial.GetDegrees(), 0);
    // The button press starts a drag, and moves count until the release, which ends the mouse
    // capture and reports kReleased without a further kChanged.
    dial.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(55, 30));
    EXPECT_EQ(dial.GetDegrees(), 90);
    m_parent.commands.clear();
    dial.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(55, 30));
    EXPECT_EQ(m_parent.commands, std::vector<int>{CAngleDial::kReleased});
    EXPECT_NE(::GetCapture(), dial.GetSafeHwnd());
    dial.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 55));  // not dragging: no change
    EXPECT_EQ(dial.GetDegrees(), 90);

    dial.SetMirror(TRUE, FALSE);
    // Mirrored left to right, the point that gave 90 now gives -90.
    dial.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(55, 30));
    EXPECT_EQ(dial.GetDegrees(), -90);
    dial.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(55, 30));

    m_parent.commands.clear();
    dial.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(m_parent.commands, std::vector<int>{CAngleDial::kLostFocus});
    dial.EnableWindow(FALSE);
    dial.UpdateWindow();  // paints disabled without trouble
    dial.DestroyWindow();
}

TEST_F(PanelControls, GreySwatchBarHitsSwatchesAndMovesItsCursor)
{
    CGreySwatchBar bar;
    ASSERT_TRUE(bar.Create(10, 100, &m_parent, 300));
    RECT window;
    bar.GetWindowRect(&window);
    EXPECT_EQ(window.right - window.left, 77);
    EXPECT_EQ(window.bottom - window.top, 17);

    EXPECT_EQ(bar.HitTest(1, 1), 0);
    EXPECT_EQ(bar.HitTest(12, 5), -1);  // the gap between the first two
    EXPECT_EQ(bar.HitTest(13, 5), 1);
    EXPECT_EQ(bar.HitTest(70, 11), 5);
    EXPECT_EQ(bar.HitTest(70, 12), -1);
    EXPECT_EQ(bar.GetColour(2), 0x666666u);

    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(12, 5));
    EXPECT_TRUE(m_parent.colours.empty());
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
    ASSERT_EQ(m_parent.colours.size(), 1u);
    EXPECT_EQ(m_parent.colours[0], std::make_pair(COLORREF(0x666666), 1));

    EXPECT_EQ(bar.GetCursor(), -1);
    // SetCursorShown answers the state before the call, and until the cursor is first shown
    // GetCursor gives -1.
    EXPECT_EQ(bar.SetCursorShown(1), 0);
    // The argument is a direction, not a distance: 1 moves towards the last swatch and 2 towards
    // the first. Eight calls are more than six swatches need, so the cursor has to stop at 5 and
    // at 0 rather than wrap.
    for (int i = 0; i < 8; ++i)
        bar.MoveCursor(1);
    EXPECT_EQ(bar.GetCursor(), 5);
    bar.UpdateWindow();
    for (int i = 0; i < 8; ++i)
        bar.MoveCursor(2);
    EXPECT_EQ(bar.GetCursor(), 0);
    // Moved off the first swatch so that the reset by hiding can be seen.
    bar.MoveCursor(1);
    EXPECT_EQ(bar.SetCursorShown(0), 1);
    EXPECT_EQ(bar.SetCursorShown(1), 0);
    EXPECT_EQ(bar.GetCursor(), 0);  // hiding put it back on the first swatch
    bar.DestroyWindow();
}

TEST_F(PanelControls, StaticLinkOpensItsTargetAndColoursItself)
{
    {
        CFakeLink link(42);
        ASSERT_TRUE(link.SubclassWindow(Child("STATIC", SS_LEFT, 5, 5, 120, 16, 400)));
        link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);  // no target, no text: nothing
        EXPECT_TRUE(link.opened.empty());
        // A plain static answers HTTRANSPARENT here and would pass the mouse on to its parent; the
        // link needs HTCLIENT to receive clicks.
        EXPECT_EQ(link.SendMessage(WM_NCHITTEST, 0, 0), HTCLIENT);

        ::SetWindowTextA(link.GetSafeHwnd(), "http://example.invalid/");
        HDC dc = ::GetDC(link.GetSafeHwnd());
        // The parent gets the colour request and its base WindowProc must hand it back to the
        // link, which sets the text colour in the device context and returns a hollow brush so
        // that the background shows through.
        const LRESULT brush = m_parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)link.GetSafeHwnd());
        EXPECT_EQ(brush, (LRESULT)::GetStockObject(HOLLOW_BRUSH));
        EXPECT_EQ(::GetTextColor(dc), CStaticLink::kUnvisited);
        // With no target set, the window text is opened. The result 42 turns the link to the
        // visited colour, which the next colour request picks up.
        link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        EXPECT_EQ(link.opened, std::vector<std::string>{"http://example.invalid/"});
        EXPECT_EQ(link.GetTextColour(), CStaticLink::kVisited);
        m_parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)link.GetSafeHwnd());
        EXPECT_EQ(::GetTextColor(dc), CStaticLink::kVisited);
        ::ReleaseDC(link.GetSafeHwnd(), dc);
        EXPECT_TRUE(link.SendMessage(WM_SETCURSOR, (WPARAM)link.GetSafeHwnd(), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        link.DestroyWindow();
    }
    {
        CFakeLink failing(2);
        ASSERT_TRUE(failing.SubclassWindow(Child("STATIC", SS_LEFT, 5, 5, 120, 16, 401)));
        ::SetWindowTextA(failing.GetSafeHwnd(), "missing.file");
        failing.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        EXPECT_EQ(failing.GetTextColour(), CStaticLink::kUnvisited);
        // An icon static keeps the platform's colours.
        failing.ModifyStyle(0xFF, SS_ICON);
        HDC dc = ::GetDC(failing.GetSafeHwnd());
        EXPECT_NE(m_parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)failing.GetSafeHwnd()),
                  (LRESULT)::GetStockObject(HOLLOW_BRUSH));
        ::ReleaseDC(failing.GetSafeHwnd(), dc);
        failing.DestroyWindow();
    }
}

// Runs a modal dialog; once it is up, 'act' gets its window, and the dialog's result comes back.
std::function<void(HWND)>* g_pendingAction = nullptr;

// Timer callback that waits for the dialog. It returns until the thread's active window is visible
// and holds one of the two controls that mark the dialogs under test, so the host window is not
// mistaken for one; a dialog without either would keep the modal loop waiting.
void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND active = ::GetActiveWindow();
    // The modal loop shows the dialog once its queue is empty: wait until it is on screen.
    if (!g_pendingAction || !active || !::IsWindowVisible(active))
        return;
    if (!::GetDlgItem(active, IDC_DONT_SHOW_AGAIN) && !::GetDlgItem(active, IDC_DELETE_WARNING_DELETE))
        return;
    std::function<void(HWND)>* run = g_pendingAction;
    // Cleared before the call, because the timer goes on ticking and a message handled inside the
    // action could otherwise run it a second time.
    g_pendingAction = nullptr;
    (*run)(active);
}

// DoModal blocks until the dialog ends, so the action has to be left for the timer, whose messages
// the modal loop dispatches. The pointer refers to the local parameter, valid until this function
// returns.
INT_PTR RunModal(CDialog& dialog, std::function<void(HWND)> act)
{
    g_pendingAction = &act;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, ActOnDialog);
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, timer);
    // Also needed when the dialog came back without showing: the action has not run then, and the
    // pointer would outlive it.
    g_pendingAction = nullptr;
    return result;
}

// Posts instead of sending, so the callback finishes before the dialog handles the click. Posted
// clicks keep their order: Help is handled before Delete in the test below.
void Click(HWND dialog, int id)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id));
}

// Reads the control's own style bit; IsWindowVisible would also depend on its parents.
bool Shown(HWND dialog, int id) { return (::GetWindowLongA(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

TEST_F(PanelControls, DeleteWarningShowsItsKindAndReportsTheAnswer)
{
    for (int kind : {CDeleteWarningDlg::kEditFile, CDeleteWarningDlg::kProjectFolder}) {
        CDeleteWarningDlg dialog(kind);
        bool editShown = false, projectShown = false, cancelFocused = false;
        RunModal(dialog, [&](HWND box) {
            editShown = Shown(box, IDC_DELETE_WARNING_EDIT_FILE);
            projectShown = Shown(box, IDC_DELETE_WARNING_PROJECT);
            cancelFocused = ::GetFocus() == ::GetDlgItem(box, IDC_DELETE_WARNING_CANCEL);
            Click(box, IDC_DELETE_WARNING_HELP);  // help leaves the dialog open
            Click(box, IDC_DELETE_WARNING_DELETE);
        });
        EXPECT_EQ(editShown, kind == CDeleteWarningDlg::kEditFile);
        EXPECT_EQ(projectShown, kind != CDeleteWarningDlg::kEditFile);
        EXPECT_TRUE(cancelFocused);
        EXPECT_FALSE(dialog.IsCancelled());
    }
    // One help request per kind, 205 for the edit file and 206 for the project folder.
    EXPECT_EQ(m_services.helpContexts, (std::vector<UINT>{205, 206}));

    CDeleteWarningDlg escaped(CDeleteWarningDlg::kEditFile);
    RunModal(escaped, [](HWND box) { ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_TRUE(escaped.IsCancelled());
    CDeleteWarningDlg cancelled(CDeleteWarningDlg::kEditFile);
    RunModal(cancelled, [&](HWND box) {
        MSG f1 = {::GetFocus(), WM_KEYDOWN, VK_F1, 1, 0, {0, 0}};
        EXPECT_TRUE(cancelled.PreTranslateMessage(&f1));
        Click(box, IDC_DELETE_WARNING_CANCEL);
    });
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_EQ(m_services.helpContexts.size(), 3u);
}

TEST_F(PanelControls, DontShowAgainNotesByKind)
{
    // Copies of what the dialog showed, since its controls no longer exist once RunModal returns.
    struct Seen {
        std::string caption, first, second;
        bool secondShown = false;
    };
    auto run = [](int kind, bool tick, int* answer) {
        CDontShowAgainDlg dialog(kind);
        Seen seen;
        RunModal(dialog, [&](HWND box) {
            seen.caption = WindowText(box);
            seen.first = WindowText(::GetDlgItem(box, IDC_DONT_SHOW_FIRST_LINE));
            seen.second = WindowText(::GetDlgItem(box, IDC_DONT_SHOW_SECOND_LINE));
            seen.secondShown = Shown(box, IDC_DONT_SHOW_SECOND_LINE);
            // Sent, not posted: the box is ticked before the posted OK is handled.
            if (tick)
                ::SendMessageA(::GetDlgItem(box, IDC_DONT_SHOW_AGAIN), BM_CLICK, 0, 0);
            Click(box, IDOK);
        });
        *answer = dialog.GetDontShowAgain();
        return seen;
    };
    int answer = -1;
    Seen three = run(3, true, &answer);
    EXPECT_EQ(three.caption, "NavBar Menu Special Feature");
    // What the preview leaves out, and that the page shows it: no browser is named, as the
    // page needs none in particular.
    EXPECT_EQ(three.first, "The menus in the preview here do not show this feature;");
    EXPECT_EQ(three.second, "the menus on the page show it in every browser.");
    EXPECT_TRUE(three.secondShown);
    EXPECT_EQ(answer, 1);

    Seen zero = run(0, false, &answer);
    EXPECT_EQ(zero.caption, "Message from Quor Bar Wright");
    EXPECT_EQ(zero.first.find("Quor Bar Wright has automatically saved"), 0u);
    EXPECT_NE(zero.first.find("next time you start Quor Bar Wright."), std::string::npos);
    EXPECT_FALSE(zero.secondShown);
    EXPECT_EQ(answer, 0);

    // A kind without a text of its own still opens, with the usual caption, an empty first line
    // and no second line.
    Seen seven = run(7, false, &answer);
    EXPECT_EQ(seven.caption, "Message from Quor Bar Wright");
    EXPECT_EQ(seven.first, "");
    EXPECT_FALSE(seven.secondShown);
}

TEST_F(PanelControls, PhotoWarningIsSilencedByTheRegistry)
{
    HKEY key = OpenOptionsKey();
    ASSERT_TRUE(key);
    // The test changes a real registry value, so the old one is kept and written back at the end.
    // The EXPECT checks in between let the test go on, so the last lines are reached after a
    // mismatch too.
    const DWORD saved = GetRegDWORD(key, CWarningDlg::kPhotoLossValue);
    auto setValue = [&](DWORD value) {
        SetRegValue(key, CWarningDlg::kPhotoLossValue, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    };

    setValue(0);
    CWarningDlg silenced;
    bool shown = false;
    // With 0 stored, DoModal answers IDYES without opening a window. The action would click No, so
    // a dialog that did appear would change both the result and the flag.
    EXPECT_EQ(RunModal(silenced, [&](HWND box) { shown = true; Click(box, IDNO); }), IDYES);
    EXPECT_FALSE(shown);

    setValue(1);
    CWarningDlg warning;
    std::string text;
    EXPECT_EQ(RunModal(warning,
                       [&](HWND box) {
                           text = WindowText(::GetDlgItem(box, IDC_WARNING_TEXT));
                           ::SendMessageA(::GetDlgItem(box, IDC_DONT_SHOW_AGAIN), BM_CLICK, 0, 0);
                           Click(box, IDNO);
                       }),
              IDNO);
    EXPECT_EQ(text.find("Accessing either the start or the import page"), 0u);
    // The tick is written even though the answer was No.
    EXPECT_EQ(GetRegDWORD(key, CWarningDlg::kPhotoLossValue), 0u);

    // A warning with its own text has no value to silence it.
    CWarningDlg own("Really?");
    // The value is 0 from the step before, which would silence the photo warning; one with its own
    // text opens anyway.
    EXPECT_EQ(RunModal(own,
                       [&](HWND box) {
                           text = WindowText(::GetDlgItem(box, IDC_WARNING_TEXT));
                           Click(box, IDYES);
                       }),
              IDYES);
    EXPECT_EQ(text, "Really?");

    setValue(saved);
    CloseRegKey(key);
}

TEST(PanelResources, CursorsAndIconsAreThere)
{
    HINSTANCE module = ::GetModuleHandleA(nullptr);
    // The resources are looked up in the running program itself, so they have to be linked into
    // the test program; a failure prints the id.
    for (int id : {IDC_PICKER_CURSOR, IDC_HOTSPOT_CURSOR, IDC_ROLLOVER_CURSOR})
        EXPECT_TRUE(::LoadCursorA(module, MAKEINTRESOURCEA(id))) << id;
    for (int id : {IDI_ITALIC_BUTTON, IDI_BOLD_BUTTON, IDI_BROWSE_BUTTON, IDI_PREVIOUS_ARROW, IDI_NEXT_ARROW})
        EXPECT_TRUE(::LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0)) << id;
}

}  // namespace
