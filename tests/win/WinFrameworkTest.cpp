// The Win32 layer: message maps and their inheritance, control-notification reflection, the
// PreTranslateMessage walk, the idle loop, dialog data exchange and the registry profile.
#include "framework/win/Afxwin.h"
#include "tests/win/WinTestResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Registers the window class on the first call and returns its name on each, so it can stand
// directly in a CreateEx call. The class procedure is DefWindowProcA, so whatever the tests see
// handled comes from the message maps.
const char* TestClass()
{
    static const char kName[] = "BwTestWindow";
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = kName;
        ::RegisterClassA(&wc);
        registered = true;
    }
    return kName;
}

// Shared by the window classes below, which append in call order. Tests clear it after creating
// their windows, because creation can log sizes of its own.
std::vector<std::string> g_log;

class CBaseWnd : public CWnd {
public:
    afx_msg void OnSize(UINT, int cx, int cy) { g_log.push_back("base size " + std::to_string(cx)); }
    // Returning w + 1 shows that both the parameter and the result make the trip: 41 sent gives 42
    // back.
    afx_msg LRESULT OnPing(WPARAM w, LPARAM) { g_log.push_back("base ping"); return (LRESULT)w + 1; }
    afx_msg void OnRange(UINT id) { g_log.push_back("range " + std::to_string(id)); }
    afx_msg void OnChildClicked() { g_log.push_back("parent saw click"); }
    // Answers 5 where the reflecting child answers 9, so the result of WM_NOTIFY tells who handled
    // it.
    afx_msg void OnChildNotify(NMHDR* header, LRESULT* result)
    {
        g_log.push_back("parent saw notify " + std::to_string(header->idFrom));
        *result = 5;
    }
    DECLARE_MESSAGE_MAP()
};

// Both child ids, 300 and 301, have entries here. When the parent stays silent for 300, it is
// because the child took the notification first, not for want of an entry.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_SIZE()
    ON_MESSAGE(WM_USER + 1, OnPing)
    ON_COMMAND_RANGE(200, 210, OnRange)
    ON_BN_CLICKED(300, OnChildClicked)
    ON_BN_CLICKED(301, OnChildClicked)
    ON_NOTIFY(NM_CLICK, 300, OnChildNotify)
    ON_NOTIFY(NM_CLICK, 301, OnChildNotify)
END_MESSAGE_MAP()

// Overrides one handler; the others come from the base map.
class CDerivedWnd : public CBaseWnd {
public:
    // OnSize is not virtual; this version wins because the derived map is searched before the base
    // map.
    afx_msg void OnSize(UINT, int cx, int) { g_log.push_back("derived size " + std::to_string(cx)); }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        g_log.push_back("parent pretranslate");
        return msg->wParam == 'P';
    }
    DECLARE_MESSAGE_MAP()
};

// Naming CBaseWnd as the base links the maps, and messages without an entry here go on to its map.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

// A child that handles its own clicks.
class CReflectingButton : public CWnd {
public:
    afx_msg void OnClicked() { g_log.push_back("child took click"); }
    afx_msg void OnNotifyClick(NMHDR*, LRESULT* result)
    {
        g_log.push_back("child took notify");
        *result = 9;
    }
    // Takes the key 'C' and lets others pass on to the parent, which takes 'P'. Returning TRUE
    // ends the walk.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        g_log.push_back("child pretranslate");
        return msg->wParam == 'C';
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
    ON_NOTIFY_REFLECT(NM_CLICK, OnNotifyClick)
END_MESSAGE_MAP()

struct Windows {
    // Declared first and so destroyed last, after the two child objects.
    CDerivedWnd parent;
    CReflectingButton reflecting;
    CWnd plain;
    Windows()
    {
        parent.CreateEx(0, TestClass(), "parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr);
        // The menu argument is the control id of a child window; 300 and 301 match the parent's
        // entries.
        reflecting.CreateEx(0, TestClass(), "child", WS_CHILD, 0, 0, 20, 20, parent.m_hWnd, (HMENU)300);
        plain.CreateEx(0, TestClass(), "plain", WS_CHILD, 0, 0, 20, 20, parent.m_hWnd, (HMENU)301);
    }
};

}  // namespace

TEST(MessageMap, DerivedHandlersOverrideAndBaseEntriesStillApply)
{
    Windows w;
    ASSERT_TRUE(w.parent.m_hWnd);
    // The handle must lead back to this very object, not to a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandlePermanent(w.parent.m_hWnd), &w.parent);
    g_log.clear();
    w.parent.SendMessage(WM_SIZE, 0, MAKELPARAM(77, 5));
    EXPECT_EQ(w.parent.SendMessage(WM_USER + 1, 41), 42);
    // A zero lParam and a zero high word mark a menu command. 205 lies within 200 to 210; 211 does
    // not and leaves no trace in the log.
    w.parent.SendMessage(WM_COMMAND, MAKEWPARAM(205, 0), 0);  // a menu command in the range
    w.parent.SendMessage(WM_COMMAND, MAKEWPARAM(211, 0), 0);  // outside it: nobody
    EXPECT_EQ(g_log, (std::vector<std::string>{"derived size 77", "base ping", "range 205"}));
}

TEST(MessageMap, ControlNotificationsReflectToTheControlFirst)
{
    Windows w;
    g_log.clear();
    // Both clicks go to the parent, as Windows would send them. The first is handed back to the
    // button with a reflecting entry; the second child has none, so the parent's own handler runs.
    w.parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), (LPARAM)w.reflecting.m_hWnd);
    w.parent.SendMessage(WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), (LPARAM)w.plain.m_hWnd);
    NMHDR fromReflecting = {w.reflecting.m_hWnd, 300, (UINT)NM_CLICK};
    NMHDR fromPlain = {w.plain.m_hWnd, 301, (UINT)NM_CLICK};
    EXPECT_EQ(w.parent.SendMessage(WM_NOTIFY, 300, (LPARAM)&fromReflecting), 9);
    EXPECT_EQ(w.parent.SendMessage(WM_NOTIFY, 301, (LPARAM)&fromPlain), 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child took click", "parent saw click", "child took notify",
                                               "parent saw notify 301"}));
}

TEST(MessageMap, DestroyedWindowLeavesTheHandleMap)
{
    // Kept outside the block so that the handle can still be looked up once the object is gone; a
    // stale entry would then point to a dead object.
    HWND hWnd;
    {
        CBaseWnd wnd;
        wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        hWnd = wnd.m_hWnd;
        ASSERT_EQ(CWnd::FromHandlePermanent(hWnd), &wnd);
        wnd.DestroyWindow();
        EXPECT_EQ(wnd.m_hWnd, nullptr);
    }
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

namespace {
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Barwright Test") {}
    std::vector<LONG> idleCounts;
    LONG stopAt = 3;
    // Asks for more idle time until the count reaches stopAt, then posts the quit message whose
    // code 7 becomes the result of Run.
    BOOL OnIdle(LONG count) override
    {
        idleCounts.push_back(count);
        CWinApp::OnIdle(count);
        if (count == stopAt) {
            ::PostQuitMessage(7);
            return FALSE;
        }
        return TRUE;
    }
};
}  // namespace

TEST(WinApp, PreTranslateWalksFromTheTargetUpItsParents)
{
    CTestApp app;
    Windows w;
    // The key decides who takes the message: 'C' stops at the child, 'P' at the parent, and 'X'
    // passes both and is left for dispatch.
    struct Case {
        WPARAM key;
        std::vector<std::string> expected;
        bool dispatched;
    } cases[] = {
        {'C', {"child pretranslate"}, false},
        {'P', {"child pretranslate", "parent pretranslate"}, false},
        {'X', {"child pretranslate", "parent pretranslate"}, true},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // Handed straight to PreTranslateMessage, so no focus, queue or real key press is
        // involved.
        MSG msg = {w.reflecting.m_hWnd, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
        const BOOL taken = app.PreTranslateMessage(&msg);
        EXPECT_EQ(g_log, c.expected) << (char)c.key;
        EXPECT_EQ(!taken, c.dispatched) << (char)c.key;
    }
}

// A held key's repeats act where the key went down: once the press moved the focus, a repeat
// reaching the window that has it now is dropped; repeats where it went down, modifiers and
// repeats of presses made before the program had the keyboard pass.
TEST(WinApp, KeyRepeatsStayWithTheWindowTheKeyWentDownIn)
{
    // No windows stand behind these handles; the steps just need two that differ.
    HWND button = reinterpret_cast<HWND>(0x100), page = reinterpret_cast<HWND>(0x200);
    // Bit 30 of a key message's lParam says the key was already down, which is what tells a repeat
    // from a press. The low word is the repeat count, 1 in both.
    const LPARAM press = 1, repeat = 1 | (1L << 30);
    // The steps build on each other. Enter goes down on the button, so its repeat on the page is
    // dropped; after a fresh press on the page, the same repeat passes.
    const struct {
        UINT message;
        WPARAM key;
        LPARAM lParam;
        HWND window;
        bool dropped;
    } steps[] = {
        {WM_KEYDOWN, VK_RETURN, repeat, page, false},   // a press not seen here
        {WM_KEYDOWN, VK_RETURN, press, button, false},  // Enter goes down on the button
        {WM_KEYDOWN, VK_RETURN, repeat, button, false}, // repeats there
        {WM_KEYDOWN, VK_RETURN, repeat, page, true},    // the page it opened: no press of its own
        {WM_CHAR, '\r', repeat, page, false},           // characters are the keydown's business
        {WM_KEYUP, VK_RETURN, repeat, page, false},
        {WM_KEYDOWN, VK_RETURN, press, page, false},    // pressed again there: a press
        {WM_KEYDOWN, VK_RETURN, repeat, page, false},
        {WM_KEYDOWN, VK_SHIFT, press, button, false},
        {WM_KEYDOWN, VK_SHIFT, repeat, page, false},    // a modifier acts with other keys only
        {WM_SYSKEYDOWN, VK_F10, press, button, false},
        {WM_SYSKEYDOWN, VK_F10, repeat, page, true},
        {WM_KEYDOWN, VK_TAB, press, button, false},
        {WM_KEYDOWN, VK_TAB, repeat, page, false},      // a held Tab goes on moving the focus
        {WM_KEYDOWN, VK_RIGHT, press, button, false},
        {WM_KEYDOWN, VK_RIGHT, repeat, page, false},    // and so does a held arrow
    };
    // One filter for all steps, since it has to remember where each key went down; a new one per
    // step would have seen no press.
    CKeyRepeatFilter filter;
    int step = 0;
    for (const auto& s : steps) {
        MSG msg = {s.window, s.message, s.key, s.lParam};
        EXPECT_EQ(filter.IsStrayRepeat(msg), s.dropped) << "step " << step;
        ++step;
    }
}

TEST(WinApp, RunRepeatsOnIdleWhileItAsksForMoreThenEndsOnQuit)
{
    CTestApp app;
    MSG drain;
    // Empties the queue first, so that a message left by an earlier test can neither disturb the
    // idle counts nor end the loop early.
    while (::PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(app.Run(), 7);
    // The count goes up by one per idle call. The call with 3 is the last: it returns FALSE, and
    // the quit message is waiting.
    EXPECT_EQ(app.idleCounts, (std::vector<LONG>{0, 1, 2, 3}));
}

TEST(WinApp, ProfileRoundTripsAndReadsStringsStoredWithoutTerminator)
{
    CTestApp app;
    app.SetRegistryKey("QuorTest");
    EXPECT_EQ(app.GetProfileInt("Section", "Missing", 17), 17u);
    // The registry holds an unsigned 32-bit number and GetProfileInt returns one, so -5 comes back
    // whole only after the cast to int.
    EXPECT_TRUE(app.WriteProfileInt("Section", "Number", -5));
    EXPECT_EQ((int)app.GetProfileInt("Section", "Number", 0), -5);
    EXPECT_TRUE(app.WriteProfileString("Section", "Text", "hello"));
    EXPECT_STREQ(app.GetProfileString("Section", "Text"), "hello");

    // The caller owns this key and closes it. It is opened to store three bytes without a
    // terminator, which WriteProfileString cannot be asked to do.
    HKEY key = app.GetSectionKey("Section");
    ASSERT_TRUE(key);
    ::RegSetValueExA(key, "Bare", 0, REG_SZ, (const BYTE*)"abcdef", 3);  // "abc", no NUL
    ::RegCloseKey(key);
    // The reader has to go by the stored size, as no NUL marks the end. The keys are then deleted
    // from the innermost outwards, because RegDeleteKey refuses one that still has subkeys.
    EXPECT_STREQ(app.GetProfileString("Section", "Bare"), "abc");
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QuorTest\\Barwright Test\\Section");
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QuorTest\\Barwright Test");
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QuorTest");
}

namespace {
class CExchangeDlg : public CDialog {
public:
    CExchangeDlg() : CDialog(IDD_EXCHANGE) {}
    CString m_name = "start";
    int m_count = 3;
    int m_flag = 1;
    CString typedCount;  // what the "user" types into the count box
    CString shownName;
    // Holds the result of UpdateData in OnTry; FALSE means a control's text was refused.
    BOOL firstOkAccepted = TRUE;

    // One list for both directions: filling the controls when the dialog opens, and reading them
    // back on UpdateData(TRUE).
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, IDC_NAME, m_name);
        DDX_Text(dx, IDC_COUNT, m_count);
        DDX_Check(dx, IDC_FLAG, m_flag);
    }
    BOOL OnInitDialog() override
    {
        // The base call runs the exchange that fills the controls, so it comes before shownName is
        // read and before the "typed" values overwrite them.
        CDialog::OnInitDialog();
        GetDlgItem(IDC_NAME)->GetWindowText(shownName);
        SetDlgItemText(IDC_NAME, "typed");
        SetDlgItemText(IDC_COUNT, typedCount);
        ::SendMessageA(::GetDlgItem(m_hWnd, IDC_FLAG), BM_SETCHECK, BST_UNCHECKED, 0);
        // Posted, so that OnTry runs from the modal loop once the dialog has finished opening.
        PostMessage(WM_USER + 5);
        return TRUE;
    }
    afx_msg LRESULT OnTry(WPARAM, LPARAM)
    {
        firstOkAccepted = UpdateData(TRUE);
        if (firstOkAccepted)
            EndDialog(IDOK);
        else
            EndDialog(IDCANCEL);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CExchangeDlg, CDialog)
    ON_MESSAGE(WM_USER + 5, OnTry)
END_MESSAGE_MAP()
}  // namespace

TEST(Dialog, DataExchangeFillsControlsAndValidatesOnTheWayBack)
{
    // "12" is a number and closes with IDOK. "12x" and the empty text are not, so UpdateData
    // fails, the dialog ends with IDCANCEL and m_count keeps its starting 3.
    struct Case {
        const char* typed;
        INT_PTR result;
        int count;
    } cases[] = {{"12", IDOK, 12}, {"12x", IDCANCEL, 3}, {"", IDCANCEL, 3}};
    for (const Case& c : cases) {
        CExchangeDlg dlg;
        dlg.typedCount = c.typed;
        EXPECT_EQ(dlg.DoModal(), c.result) << c.typed;
        EXPECT_STREQ(dlg.shownName, "start");
        EXPECT_EQ(dlg.m_count, c.count) << c.typed;
        // The object outlives its window; after DoModal it must no longer hold the handle.
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        if (c.result == IDOK) {
            EXPECT_STREQ(dlg.m_name, "typed");
            EXPECT_EQ(dlg.m_flag, 0);
        }
    }
}

namespace {
// Ctrl+A typed into an edit field of a modal dialog, with the keyboard state of a held Ctrl.
class CSelectAllDlg : public CDialog {
public:
    CSelectAllDlg() : CDialog(IDD_EXCHANGE) {}
    DWORD selection = 0;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The caret is put after the first letter with nothing selected, so a selection of the
        // whole text can come from Ctrl+A alone. The keys are posted, to pass through the modal
        // loop and its PreTranslateMessage step.
        HWND name = ::GetDlgItem(m_hWnd, IDC_NAME);
        ::SetWindowTextA(name, "typed");
        ::SetFocus(name);
        ::SendMessageA(name, EM_SETSEL, 1, 1);
        ::PostMessageA(name, WM_KEYDOWN, 'A', 1);
        ::PostMessageA(name, WM_KEYUP, 'A', 0xC0000001);
        // Queued behind the two key messages, so the selection is read after they have been
        // handled.
        PostMessage(WM_USER + 6);
        // FALSE tells the dialog manager to leave the focus where this code put it; TRUE would
        // move it to the default control.
        return FALSE;
    }
    afx_msg LRESULT OnDone(WPARAM, LPARAM)
    {
        // EM_GETSEL packs the start into the low word and the end into the high word; for "typed"
        // that should be 0 and 5.
        selection = (DWORD)::SendMessageA(::GetDlgItem(m_hWnd, IDC_NAME), EM_GETSEL, 0, 0);
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelectAllDlg, CDialog)
    ON_MESSAGE(WM_USER + 6, OnDone)
END_MESSAGE_MAP()
}  // namespace

TEST(Dialog, ControlASelectsAllInAnEditFieldOfAModalDialog)
{
    BYTE keys[256] = {}, held[256] = {};
    ASSERT_TRUE(::GetKeyboardState(keys));
    std::copy(keys, keys + 256, held);
    // The high bit, 0x80, marks a key as down. A posted WM_KEYDOWN for 'A' does not say that Ctrl
    // is held; that is read from this thread's key state.
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    ASSERT_TRUE(::SetKeyboardState(held));
    CSelectAllDlg dlg;
    // The result is kept and the old key state put back before it is checked: a failing ASSERT
    // leaves the test at once, and Ctrl would stay down for the tests after it.
    const INT_PTR result = dlg.DoModal();
    ::SetKeyboardState(keys);
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(LOWORD(dlg.selection), 0) << "selection start";
    EXPECT_EQ(HIWORD(dlg.selection), 5) << "selection end";
}

namespace {
// Notes where the dialog stood once it was on screen; optionally places itself first.
class CPlacedDlg : public CDialog {
public:
    CPlacedDlg(CWnd* parent, bool placeItself) : CDialog(IDD_EXCHANGE, parent), m_placeItself(placeItself) {}
    RECT shown = {};
    HWND owner = nullptr;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // 17, 23 is far from the owner's centre, so centring the dialog afterwards would show.
        if (m_placeItself)
            SetWindowPos((HWND)nullptr, 17, 23, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The position is measured in OnShown, after OnInitDialog has returned and the dialog has
        // been opened, not here where it may still move.
        PostMessage(WM_USER + 7);
        return TRUE;
    }
    afx_msg LRESULT OnShown(WPARAM, LPARAM)
    {
        GetWindowRect(&shown);
        owner = ::GetWindow(m_hWnd, GW_OWNER);
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool m_placeItself;
};

BEGIN_MESSAGE_MAP(CPlacedDlg, CDialog)
    ON_MESSAGE(WM_USER + 7, OnShown)
END_MESSAGE_MAP()
}  // namespace

TEST(Dialog, OpensCentredOverItsOwnerUnlessItPlacedItself)
{
    HWND window = ::CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 500, 400,
                                    nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ::SetActiveWindow(window);
    // Attached to a window made by hand, so it is detached at the end before that window is
    // destroyed.
    CWnd ownerObject;
    ownerObject.Attach(window);
    RECT ownerRect;
    ::GetWindowRect(window, &ownerRect);
    // With the owner at 300, 200 and 500 by 400 in size, the centre is 550, 400. It is taken from
    // the real rectangle in case Windows placed the window elsewhere.
    const LONG centreX = (ownerRect.left + ownerRect.right) / 2, centreY = (ownerRect.top + ownerRect.bottom) / 2;
    struct Case {
        const char* name;
        // This case depends on the SetActiveWindow call above: with no parent given, the owner
        // found must still be that window.
        bool parentGiven;  // else the active window becomes the owner
        bool placeItself;
    } cases[] = {{"parent given", true, false}, {"no parent", false, false}, {"placed itself", true, true}};
    for (const Case& c : cases) {
        CPlacedDlg dlg(c.parentGiven ? &ownerObject : nullptr, c.placeItself);
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.name;
        EXPECT_EQ(dlg.owner, window) << c.name;
        if (c.placeItself) {
            EXPECT_EQ(dlg.shown.left, 17) << c.name;
            EXPECT_EQ(dlg.shown.top, 23) << c.name;
        } else {
            // One pixel of slack, because halving an odd width or height rounds: edges at 449 and
            // 650 give 549, not 550.
            EXPECT_LE(std::abs((dlg.shown.left + dlg.shown.right) / 2 - centreX), 1) << c.name;
            EXPECT_LE(std::abs((dlg.shown.top + dlg.shown.bottom) / 2 - centreY), 1) << c.name;
        }
    }
    ownerObject.Detach();
    ::DestroyWindow(window);
}
