// The text panels as real windows over a fake application: the typing delay and what it
// applies, hiding with a typed change, a delay that cannot be had, point sizes that scale the
// graphic or keep a text block's height, font choices, story selection, the advanced panel's
// letter spacing, and the navigation bar's button list in place of the text edit.
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "editors/FontList.h"
#include "editors/SizeTextResource.h"
#include "editors/TextDlg.h"
#include "navbar/NavBar.h"
#include "tests/panels/FakePanelServices.h"
#include "tests/panels/PanelTestHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

class RecordingHost : public CTextPanelHost {
public:
    int ShowAdvanced() override { return ++advanced; }
    int ShowSimple() override { return ++simple; }
    int advanced = 0, simple = 0;
};

class TextPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_hostWindow = CreatePanelTestHost(640, 420);
        BuildFontList(GetApplicationFontList());
    }
    static void TearDownTestSuite() { ::DestroyWindow(s_hostWindow); }

    void SetUp() override
    {
        ASSERT_TRUE(s_hostWindow);
        m_host.Attach(s_hostWindow);
        m_record.SetGraphicType(kGraphicHeading);
        m_record.SetCapabilityFlag(kCapabilityText, 1);
        m_record.SetStoryText("Our Story", 0);
        m_record.SetFont("Alpha Sans", 0);
        m_record.SetFontSize(20, 0);
        m_services.options = &m_record;
        m_services.operationsManager = &m_operations;
        m_services.timerService = true;
        m_services.mainWindow = &m_host;
    }
    void TearDown() override
    {
        m_panel.reset();
        m_host.Detach();
    }
    void Show(bool advanced = false)
    {
        m_panel.reset(advanced ? new CTextDlgAdvanced(&m_pageHost) : new CTextDlg(&m_pageHost));
        ASSERT_TRUE(m_panel->Create(advanced ? IDD_TEXT_ADVANCED : IDD_TEXT_PANEL, &m_host));
        m_panel->ShowWindow(SW_SHOW);
        ASSERT_EQ(1, m_panel->OnActivatePanel());
        m_panel->SetInitialFocus();
    }
    HWND Item(int id) { return ::GetDlgItem(m_panel->GetSafeHwnd(), id); }
    std::string Text(int id) { return WindowText(Item(id)); }
    // As typed over the whole text: a multi-line edit reports no change for WM_SETTEXT.
    void Type(int id, const char* text)
    {
        ::SendMessageA(Item(id), EM_SETSEL, 0, -1);
        ::SendMessageA(Item(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    }
    void FireTimer() { m_panel->SendMessage(WM_TIMER, static_cast<WPARAM>(m_panel->GetTextTimer()), 0); }
    bool Visible(int id) { return ::IsWindowVisible(Item(id)) != FALSE; }
    bool Enabled(int id) { return ::IsWindowEnabled(Item(id)) != FALSE; }
    RECT RectOf(int id)
    {
        RECT rect;
        ::GetWindowRect(Item(id), &rect);
        return rect;
    }

    static HWND s_hostWindow;
    CFakePanelServices m_services;
    COptions m_record;
    COperationsManager m_operations{nullptr};
    RecordingHost m_pageHost;
    CWnd m_host;
    std::unique_ptr<CTextDlg> m_panel;
};

HWND TextPanelTest::s_hostWindow = nullptr;

TEST_F(TextPanelTest, TypedTextWaitsASecondAndTypingAgainRestartsTheWait)
{
    Show();
    // One story: the selector is hidden and the text edit takes its place.
    EXPECT_FALSE(Visible(IDC_TEXT_SELECTOR));
    EXPECT_TRUE(Visible(IDC_TEXT_EDIT));
    EXPECT_FALSE(Visible(IDC_TEXT_BUTTON_LIST));
    EXPECT_EQ("Our Story", Text(IDC_TEXT_EDIT));
    EXPECT_EQ(::GetFocus(), Item(IDC_TEXT_EDIT));

    Type(IDC_TEXT_EDIT, "Our Team");
    ASSERT_EQ(1u, m_services.timerPeriods.size());
    EXPECT_EQ(1000u, m_services.timerPeriods[0]);
    EXPECT_EQ("Our Story", std::string(m_record.GetStoryText(0)));
    Type(IDC_TEXT_EDIT, "Our Teams");
    EXPECT_EQ(2u, m_services.timerPeriods.size());
    EXPECT_EQ(1u, m_services.freedTimers.size());
    EXPECT_EQ("Our Story", std::string(m_record.GetStoryText(0)));

    FireTimer();
    EXPECT_EQ("Our Teams", std::string(m_record.GetStoryText(0)));
    EXPECT_EQ(0, m_panel->GetTextTimer());
    EXPECT_EQ(0, m_record.GetRenderQuality());
}

TEST_F(TextPanelTest, LeavingThePageAppliesATypedText)
{
    Show();
    Type(IDC_TEXT_EDIT, "Contact");
    m_panel->ShowWindow(SW_HIDE);
    m_panel->OnDeactivatePanel();
    EXPECT_EQ("Contact", std::string(m_record.GetStoryText(0)));
}

TEST_F(TextPanelTest, WithoutATimerTheTypedTextIsAppliedAtOnce)
{
    m_services.nextTimer = 0;
    Show();
    Type(IDC_TEXT_EDIT, "News");
    EXPECT_EQ("News", std::string(m_record.GetStoryText(0)));
    EXPECT_EQ(0, m_panel->GetTextTimer());
    // Nothing is left waiting for a timer that never comes.
    m_panel->OnDeactivatePanel();
    EXPECT_EQ("News", std::string(m_record.GetStoryText(0)));
}

TEST_F(TextPanelTest, APointSizeScalesASingleTextOrKeepsAPositionedBlock)
{
    Show();
    Type(IDC_TEXT_POINT_SIZE, "30");
    FireTimer();
    // One unpositioned story: the graphic scales by 1.5 instead.
    EXPECT_DOUBLE_EQ(1.5, m_record.GetScale());
    EXPECT_NEAR(30.0, m_record.GetFontSize(0), 1e-9);

    // A positioned block that gains a second line halves its size.
    m_record.SetScale(1.0);
    m_record.SetHasPositionFlag(1);
    m_record.SetTextPosition(3, 0);
    m_record.SetTextPosRange(1, 0);
    m_record.SetFontSize(20, 0);
    m_panel->OnActivatePanel();
    Type(IDC_TEXT_EDIT, "Our\r\nStory");
    FireTimer();
    EXPECT_NEAR(10.0, m_record.GetFontSize(0), 1e-9);
    EXPECT_DOUBLE_EQ(1.0, m_record.GetScale());
}

// A number edit narrower than its value scrolls its first digits out of sight: a size of 16.82
// read as 6.82, and the user typing a "larger" 8 got smaller text. Every number edit of both
// panels shows its widest value whole, beside its up-down control.
TEST_F(TextPanelTest, NumberEditsShowTheirWidestValueWhole)
{
    struct Case {
        bool advanced;
        int id;
        const char* widest;
    } cases[] = {
        {false, IDC_TEXT_POINT_SIZE, "199.99"}, {true, IDC_TEXT_POINT_SIZE, "199.99"},
        {true, IDC_TEXT_NUDGE_X, "-999.99"},    {true, IDC_TEXT_NUDGE_Y, "-999.99"},
        {true, IDC_TEXT_ASPECT, "199"},         {true, IDC_TEXT_LETTER_SPACE, "-250"},
        {true, IDC_TEXT_LETTER_SPACE, "1000"},
    };
    for (const Case& c : cases) {
        Show(c.advanced);
        HWND edit = Item(c.id);
        ASSERT_TRUE(edit) << c.id;
        ::SetWindowTextA(edit, c.widest);
        ::SendMessageA(edit, EM_SETSEL, 0x7FFF, 0x7FFF);  // the caret at the end, as a value is shown
        RECT shown = {};
        ::SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
        HDC dc = ::GetDC(edit);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(edit, WM_GETFONT, 0, 0)));
        SIZE extent = {};
        ::GetTextExtentPoint32A(dc, c.widest, static_cast<int>(std::strlen(c.widest)), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(edit, dc);
        EXPECT_LE(extent.cx, shown.right - shown.left) << c.widest << " in " << c.id << (c.advanced ? " (advanced)" : "");
        const LRESULT first = ::SendMessageA(edit, EM_POSFROMCHAR, 0, 0);
        EXPECT_GE(static_cast<short>(LOWORD(first)), shown.left) << c.widest << " scrolled in " << c.id;
    }

    // A bar's labels drawn at 16.82 points read 16.82.
    m_record.SetFontSize(16.82, 0);
    Show();
    EXPECT_EQ("16.82", Text(IDC_TEXT_POINT_SIZE));
    const LRESULT first = ::SendMessageA(Item(IDC_TEXT_POINT_SIZE), EM_POSFROMCHAR, 0, 0);
    RECT shown = {};
    ::SendMessageA(Item(IDC_TEXT_POINT_SIZE), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_GE(static_cast<short>(LOWORD(first)), shown.left);
}

TEST_F(TextPanelTest, FontChoicesApplyAtOnceUnlessTheyChangeNothing)
{
    Show();
    m_panel->OnFontChosen("Alpha Sans", nullptr);
    EXPECT_TRUE(m_services.timerPeriods.empty());
    EXPECT_EQ(0u, m_panel->GetChangeFlags());
    m_record.SetModified(false);
    m_panel->OnFontChosen("Beta Serif", nullptr);
    EXPECT_EQ("Beta Serif", std::string(m_record.GetFont(0)));
    EXPECT_TRUE(m_record.IsModified());
    EXPECT_EQ(0u, m_panel->GetChangeFlags());  // applied and cleared
    EXPECT_TRUE(m_services.timerPeriods.empty());
}

TEST_F(TextPanelTest, SeveralStoriesAreChosenInTheSelector)
{
    m_record.SetStoryCount(2);
    m_record.SetStoryText("Title\r\nsecond line", 0);
    m_record.SetStoryText("Subtitle", 1);
    Show();
    EXPECT_TRUE(Visible(IDC_TEXT_SELECTOR));
    HWND selector = Item(IDC_TEXT_SELECTOR);
    ASSERT_EQ(2, static_cast<int>(::SendMessageA(selector, LB_GETCOUNT, 0, 0)));
    char line[64] = "";
    ::SendMessageA(selector, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_STREQ("Title", line);
    ::SendMessageA(selector, LB_SETCURSEL, 1, 0);
    m_panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEXT_SELECTOR, LBN_SELCHANGE), reinterpret_cast<LPARAM>(selector));
    EXPECT_EQ("Subtitle", Text(IDC_TEXT_EDIT));
    EXPECT_EQ(1, m_record.GetCurrentStory());
    EXPECT_TRUE(m_services.timerPeriods.empty());  // showing a story is no edit
}

TEST_F(TextPanelTest, AnUnavailableLetterSpacingIsDisabledAndKept)
{
    m_record.SetLetterSpace(INT_MIN, 0);
    Show(true);
    EXPECT_FALSE(Enabled(IDC_TEXT_LETTER_SPACE));
    EXPECT_FALSE(Enabled(IDC_TEXT_LETTER_SPIN));
    EXPECT_TRUE(Enabled(IDC_TEXT_ASPECT));
    Type(IDC_TEXT_LETTER_SPACE, "40");
    Type(IDC_TEXT_ASPECT, "80");
    FireTimer();
    EXPECT_EQ(INT_MIN, m_record.GetLetterSpace(0));
    EXPECT_EQ(80u, m_record.GetTextAspectRatio(0));

    m_panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEXT_SIMPLE, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDC_TEXT_SIMPLE)));
    EXPECT_EQ(1, m_pageHost.simple);
    EXPECT_FALSE(m_panel->IsReady());
}

TEST_F(TextPanelTest, ANavigationBarIsEditedThroughItsButtonList)
{
    CNavBar bar;
    ASSERT_TRUE(bar.InsertButton(0, "Home"));
    ASSERT_TRUE(bar.InsertButton(1, "About"));
    m_services.navBar = &bar;
    m_services.navBarMode = true;
    Show();
    EXPECT_TRUE(Visible(IDC_TEXT_BUTTON_LIST));
    EXPECT_TRUE(Visible(IDC_TEXT_BUTTON_EDIT));
    EXPECT_FALSE(Visible(IDC_TEXT_EDIT));
    EXPECT_EQ(::GetFocus(), Item(IDC_TEXT_BUTTON_EDIT));
    CButtonListBox& list = m_panel->GetButtonList();
    ASSERT_TRUE(list.IsValid());
    ASSERT_EQ(3, list.GetCount());
    CString last;
    list.GetText(2, last);
    EXPECT_EQ("(New Button Text Here)", std::string(last));
    EXPECT_EQ(0, list.GetCurSel());
    EXPECT_EQ("Home", Text(IDC_TEXT_BUTTON_EDIT));

    // Renaming waits for the typing delay; the bar has the text at once.
    Type(IDC_TEXT_BUTTON_EDIT, "Start");
    EXPECT_EQ("Start", std::string(bar.GetButtonText(0)));
    EXPECT_EQ(1u, m_services.timerPeriods.size());

    // Typing on the trailing entry makes a button, applied at once.
    list.Select(2);
    Type(IDC_TEXT_BUTTON_EDIT, "N");
    ASSERT_EQ(3, bar.GetButtonCount());
    EXPECT_EQ("N", std::string(bar.GetButtonText(2)));
    EXPECT_EQ(2, list.GetCurSel());
    EXPECT_EQ(4, list.GetCount());

    // Emptying a button and pressing Enter deletes it (no menus: no question).
    list.Select(1);
    Type(IDC_TEXT_BUTTON_EDIT, "");
    ::SendMessageA(Item(IDC_TEXT_BUTTON_EDIT), WM_KEYUP, VK_RETURN, 0xC0000001);
    ASSERT_EQ(2, bar.GetButtonCount());
    EXPECT_EQ("Start", std::string(bar.GetButtonText(0)));
    EXPECT_EQ("N", std::string(bar.GetButtonText(1)));
    EXPECT_TRUE(m_services.boxes.empty());

    // With two buttons left one can go, the last one never.
    list.Select(1);
    Type(IDC_TEXT_BUTTON_EDIT, "");
    EXPECT_TRUE(list.DeleteSelected());
    list.Select(0);
    Type(IDC_TEXT_BUTTON_EDIT, "");
    EXPECT_FALSE(list.DeleteSelected());
    EXPECT_EQ(1, bar.GetButtonCount());
}

}  // namespace

// A button's text past what the engine draws made the button show the template's own text, without
// a word: the edit takes no more than the engine draws, and says so when a paste is cut.
TEST_F(TextPanelTest, AButtonTextLongerThanTheEngineTakesIsCutAndTheUserTold)
{
    CNavBar bar;
    ASSERT_TRUE(bar.InsertButton(0, "Home"));
    m_services.navBar = &bar;
    m_services.navBarMode = true;
    Show();
    Type(IDC_TEXT_BUTTON_EDIT, std::string(10000, 'x').c_str());
    EXPECT_EQ(4000, bar.GetButtonText(0).GetLength());
    EXPECT_EQ(std::string::npos, std::string(bar.GetButtonText(0)).find_first_not_of('x'));
    ASSERT_EQ(1u, m_services.boxes.size());
    EXPECT_EQ(static_cast<UINT>(IDS_TEXT_TOO_LONG), m_services.boxes[0]);

    m_services.boxes.clear();
    Type(IDC_TEXT_BUTTON_EDIT, "Short again");
    EXPECT_EQ("Short again", std::string(bar.GetButtonText(0)));
    EXPECT_TRUE(m_services.boxes.empty());
}

TEST_F(TextPanelTest, ATextLongerThanTheEngineTakesIsCutAndTheUserTold)
{
    Show();
    const std::string pasted(10000, 'x');
    Type(IDC_TEXT_EDIT, pasted.c_str());
    FireTimer();
    const std::string kept(4000, 'x');
    EXPECT_EQ(kept, std::string(m_record.GetStoryText(0)));
    EXPECT_EQ(static_cast<int>(kept.size()), ::GetWindowTextLengthA(Item(IDC_TEXT_EDIT)));
    ASSERT_EQ(1u, m_services.boxes.size());
    EXPECT_EQ(static_cast<UINT>(IDS_TEXT_TOO_LONG), m_services.boxes[0]);

    // A text that fits is taken as it is, without a word.
    m_services.boxes.clear();
    Type(IDC_TEXT_EDIT, "Short again");
    FireTimer();
    EXPECT_EQ("Short again", std::string(m_record.GetStoryText(0)));
    EXPECT_TRUE(m_services.boxes.empty());
}

// Every list of the page shows whole rows, none cut in half at its bottom edge.
TEST_F(TextPanelTest, TheListsShowWholeRows)
{
    Show();
    for (int id : {IDC_TEXT_SELECTOR, IDC_TEXT_BUTTON_LIST, IDC_TEXT_FONT_LIST}) {
        const int row = static_cast<int>(::SendMessageA(Item(id), LB_GETITEMHEIGHT, 0, 0));
        RECT client;
        ::GetClientRect(Item(id), &client);
        ASSERT_GT(row, 0) << id;
        EXPECT_GE(client.bottom, row) << id;
        EXPECT_EQ(0, client.bottom % row) << "list " << id << " is " << client.bottom << " high, rows " << row;
    }
}
