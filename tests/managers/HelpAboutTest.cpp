// Context help tips and the about boxes: the help table, the tip window's wrapping and hiding,
// the about box run from the system menu and the start pages' about pane.
#include "app/shell/AboutDlg.h"
#include "app/dialogs/GraphicInfoDlg.h"
#include "app/windows/HelpTipWnd.h"
#include "app/Resource.h"
#include "app/shell/StartPageManager.h"
#include "app/shell/TopLevelManager.h"
#include "app/shell/WidgetsDlg.h"
#include "tests/app/MainDialogFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks plain lookups against tables of expected answers, then drives real windows. The about box
// and the context menu hold up the SendMessage that opens them, so whatever ends them is set up
// beforehand: a thread timer that reads and closes the box, or posted keys that pick the menu
// item. The timer callback has no object to report to and passes its findings through a static
// string, which the test clears first and compares afterwards.
TEST(ContextHelp, ControlsMapToTheirHelpTexts)
{
    // Ids without an entry, 0 and -1 among them, must give 0, the answer that means no help text.
    // The last test relies on this for control 1000.
    const struct {
        int control;
        UINT help;
    } cases[] = {{1692, 50006}, {1792, 50152}, {1455, 50002}, {1728, 50141}, {1996, 50184}, {32941, 50046},
                 {1000, 0}, {0, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetHelpContext(c.control), c.help) << c.control;
    // The texts of the program's panels are in its string table.
    for (int control : {1455, 1728, 1837, 1996, 1023, 1029, 1383, 1811}) {
        CString text;
        EXPECT_TRUE(text.LoadString(GetHelpContext(control)) && !text.IsEmpty()) << control;
    }
}

// Works on a real window and measures it on screen, so the wrapping is judged by the rectangle the
// tip takes for a short and a longer text.
TEST(ContextHelp, TipWrapsLongTextsDownwardsAndHidesWhenLeft)
{
    CHelpTipWnd tip;
    ASSERT_TRUE(tip.Create());
    EXPECT_FALSE(tip.IsWindowVisible());

    CString line;
    line.LoadString(50002);
    tip.ShowTip(line, 100, 120);
    EXPECT_TRUE(tip.IsWindowVisible());
    RECT one;
    tip.GetWindowRect(&one);
    // The tip opens 13 pixels right of and below the point it is given: 100 + 13 = 113 and 120 +
    // 13 = 133.
    EXPECT_EQ(one.left, 113);
    EXPECT_EQ(one.top, 133);
    EXPECT_LE(one.right - one.left, 285 + 4);

    // Three copies of the line cannot fit the height of one. With the top unchanged, the added
    // height must extend downwards.
    const CString longer = line + " " + line + " " + line;
    tip.ShowTip(longer, 100, 120);
    RECT three;
    tip.GetWindowRect(&three);
    EXPECT_EQ(three.top, one.top);
    EXPECT_GT(three.bottom - three.top, one.bottom - one.top);
    EXPECT_EQ(std::string(tip.GetText()), std::string(longer));

    tip.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(tip.IsWindowVisible());
}

TEST(AboutPane, LinkAreasOfThePicture)
{
    // The left and top edges tried belong to an area, while its right edge does not: x 209 still
    // hits link 1 and 210 hits nothing, as with 379 and 380 for link 2.
    const struct {
        int x, y, link;
    } cases[] = {{30, 20, 1}, {209, 89, 1}, {210, 50, 0}, {225, 15, 2}, {379, 89, 2}, {380, 50, 0}, {100, 95, 0},
                 {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CAboutLinksDlg::HitTestLink(c.x, c.y), c.link) << c.x << "," << c.y;
}

TEST(GraphicInfo, WhereTheGraphicComesFrom)
{
    const CString templates = "C:\\Bar\\TWTemplates\\";
    // The library folder is matched whatever its case and cut from the location. A folder ending
    // in "(Project)" or "(Theme)" chooses the label and loses that suffix but keeps the space
    // before it, hence "Shop ". A template outside the library shows its full folder.
    const struct {
        const char* style;
        const char* kiq;
        const char* label;
        const char* file;
        const char* location;
    } cases[] = {
        {"C:\\Bar\\TWTemplates\\Buttons\\Oval\\Blue.qtw", "", "Location:", "Blue", "Buttons\\Oval"},
        {"C:\\Bar\\twtemplates\\Shop (Project)\\Cart2.qtw", "", "Project:", "Cart2", "Shop "},
        {"C:\\Bar\\TWTemplates\\Autumn (Theme)\\Leaf.qtw", "", "Theme:", "Leaf", "Autumn "},
        // A style file outside the library: the template the graphic was made from.
        {"D:\\Work\\Mine.qtw", "C:\\Bar\\TWTemplates\\Headings\\Bold.kiq", "Location:", "Bold", "Headings"},
        {"", "E:\\Elsewhere\\Plain.kiq", "Location:", "Plain", "E:\\Elsewhere"},
    };
    for (const auto& c : cases) {
        CGraphicInfoDlg info;
        info.Describe(c.style, c.kiq, templates, 120, 32);
        EXPECT_EQ(std::string(info.m_label), c.label) << c.style;
        EXPECT_EQ(std::string(info.m_file), c.file) << c.style;
        EXPECT_EQ(std::string(info.m_location), c.location) << c.style;
        EXPECT_EQ(std::string(info.m_dimensions), "120 x 32 pixels");
    }
}

class AboutBoxes : public MainDialogFixture {
protected:
    AboutBoxes() : MainDialogFixture({{BW_SERVER_PATH, BW_ENGINE_PATH, BW_IMPORTER_PATH}, BW_ROOT_PATH, 800, 600, false})
    {
    }

    // Returning FALSE stops the enumeration at the first match. With no match the caller's handle
    // stays null.
    static BOOL CALLBACK FindAbout(HWND window, LPARAM found)
    {
        if (::IsWindowVisible(window) && ::GetDlgItem(window, IDC_ABOUT_PROGRAM)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    // Closes the about box once it is up, after reading its fields.
    static void CALLBACK CloseAbout(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND box = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindAbout, reinterpret_cast<LPARAM>(&box));
        // The timer may tick again before the posted IDOK is handled. The property marks the box
        // as done, so its fields are not appended twice.
        if (!box || ::GetPropA(box, "closing"))
            return;
        ::SetPropA(box, "closing", box);
        char text[128] = "";
        for (int id : {IDC_ABOUT_PROGRAM, IDC_ABOUT_VERSION, IDC_ABOUT_BUILD}) {
            ::GetDlgItemTextA(box, id, text, sizeof text);
            s_fields += std::string(text) + "|";
        }
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    static std::string s_fields;
};

std::string AboutBoxes::s_fields;

TEST_F(AboutBoxes, SystemMenuAboutBoxAndTheStartPagesPane)
{
    s_fields.clear();
    // A timer without a window gets its own id, and KillTimer needs that returned value. It must
    // be running before the next line, which returns only once the box is closed.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, CloseAbout);
    dlg->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(s_fields, "Quor Bar Wright|1.1 (1.2246) Jan 19 2004|32-bit Retail|");

    auto* pane = dynamic_cast<CAboutPaneManager*>(top->GetStartPage()->GetAboutPane());
    // The cast gives null for a pane of another class, so the checks run in this order before the
    // pane is used.
    ASSERT_TRUE(pane && pane->GetDialog() && pane->GetDialog()->GetSafeHwnd());
    EXPECT_EQ(pane->GetType(), 1);
    EXPECT_FALSE(pane->GetDialog()->IsWindowVisible());
    RECT rect;
    pane->GetDialog()->GetClientRect(&rect);
    EXPECT_EQ(rect.right, 410);
    EXPECT_EQ(rect.bottom, 143);
    EXPECT_FALSE(pane->GetDialog()->GetVersionLine().IsEmpty());
}

TEST_F(AboutBoxes, WhatsThisShowsTheControlsHelpText)
{
    // A control of the main window with a help text, over everything else.
    HWND control = ::CreateWindowExA(0, "BUTTON", "Home", WS_CHILD | WS_VISIBLE, 300, 200, 60, 24, dlg->m_hWnd,
                                     (HMENU)1455, nullptr, nullptr);
    ASSERT_TRUE(control);
    ::SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    dlg->UpdateWindow();
    // Ten pixels inside the button placed at 300, 200. WM_CONTEXTMENU carries screen coordinates,
    // hence the conversion.
    POINT at = {310, 210};
    ::ClientToScreen(dlg->m_hWnd, &at);
    ::SetCursorPos(at.x, at.y);

    // The menu's own loop reads the keys: the first item, then Enter.
    ::PostMessageA(control, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageA(control, WM_KEYDOWN, VK_RETURN, 0);
    dlg->SendMessage(WM_CONTEXTMENU, (WPARAM)control, MAKELPARAM(at.x, at.y));
    // The tip is found by its window class, and the handle is kept to check the same window again
    // after it is hidden.
    HWND tip = ::FindWindowA("HelpTipWndClass", nullptr);
    ASSERT_TRUE(tip);
    EXPECT_TRUE(::IsWindowVisible(tip));
    ::ShowWindow(tip, SW_HIDE);

    // A control without a help text offers no menu: nothing waits for a choice.
    ::SetWindowLongPtrA(control, GWLP_ID, 1000);
    // No keys are queued this time, so a menu opened by mistake would keep this call from
    // returning.
    dlg->SendMessage(WM_CONTEXTMENU, (WPARAM)control, MAKELPARAM(at.x, at.y));
    EXPECT_FALSE(::IsWindowVisible(tip));
    ::DestroyWindow(control);
}

}  // namespace
