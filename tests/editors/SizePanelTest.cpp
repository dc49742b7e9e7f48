// The template size panel as a real window over a fake application: the sizes it shows, typed
// sizes held until Enter, the slider, the draft and full-quality passes of the apply timer (and
// a timer that cannot be had), hiding with a change pending, measured graphics, the width control
// and a navigation bar. The option record is checked after each step.
#include "document/OperationsHandler.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "editors/SizeRules.h"
#include "editors/SizeTextResource.h"
#include "editors/TemplateSizeDlg.h"
#include "framework/win/TextInputGuard.h"
#include "navbar/NavBar.h"
#include "panels/SquareRootSlider.h"
#include "tests/panels/FakePanelServices.h"
#include "tests/panels/PanelTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>

namespace {

// The renderer as the panel meets it: a draft render (an edit in progress) keeps the bar as it
// was, a full one lays it out again at the record's scale. Three buttons of 120 x 34 pixels and
// two gaps of 8 at scale 1, each laid out to whole pixels: the bar's size is not quite the scale
// times its size (3000 pixels wide asked, 1496 kept).
class BarLayout : public COperationsHandler {
public:
    explicit BarLayout(CNavBar& bar) : m_bar(bar) {}
    BOOL Activate(CWnd*, const RECT&) override { return TRUE; }
    BOOL LoadFile(const CString&, int, int) override { return TRUE; }
    BOOL OnSizeChanged(COptions* record, int) override
    {
        if (record && record->GetRenderQuality() != 4) {
            const double scale = record->GetScale();
            m_bar.SetBarSize(3 * static_cast<int>(120 * scale) + 2 * static_cast<int>(8 * scale),
                             static_cast<int>(34 * scale));
        }
        return TRUE;
    }
    BOOL OnTextChanged(COptions*, int, int) override { return TRUE; }
    BOOL OnFontChanged(COptions*, int, DWORD, int) override { return TRUE; }
    BOOL OnColourChanged(COptions*, int, DWORD) override { return TRUE; }
    BOOL OnShadowChanged(COptions*, int) override { return TRUE; }
    BOOL OnTextureChanged(COptions*, int, int) override { return TRUE; }
    BOOL OnExportSettingsChanged(COptions*, int) override { return TRUE; }
    BOOL OnConstraintChanged(COptions*, int) override { return TRUE; }
    BOOL OnBevelChanged(COptions*, int) override { return TRUE; }
    int SelectState(int) override { return 0; }
    BOOL RenderDesign(int, int, DWORD*, int, HDC, int) override { return TRUE; }
    BOOL GetDesignBounds(RECT*, HDC) override { return FALSE; }
    void ReservedHook(int) override {}
    BOOL GetFileExtensions(std::vector<CString>* extensions) override
    {
        extensions->push_back("bar");
        return TRUE;
    }
    CTemplateWnd* CreateWindow(CWnd*, const RECT&) override { return nullptr; }

private:
    CNavBar& m_bar;
};

class SizePanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_hostWindow = CreatePanelTestHost(640, 400); }
    static void TearDownTestSuite() { ::DestroyWindow(s_hostWindow); }

    void SetUp() override
    {
        ASSERT_TRUE(s_hostWindow);
        m_host.Attach(s_hostWindow);
        // A 200 x 50 button with 10 pixels of shadow allowance each way.
        m_record.SetGraphicType(kGraphicButton);
        m_record.SetBaseSize(200, 50, 1.0);
        m_record.SetPageSize(200, 50);
        m_record.SetShadowAllowance(10, 10);
        m_record.SetStoryText("Home", 0);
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
    // Makes and shows the panel for the record as it is now.
    void Show()
    {
        m_panel.reset(new CTemplateSizeDlg(nullptr));
        ASSERT_TRUE(m_panel->Create(IDD_TEMPLATE_SIZE, &m_host));
        ASSERT_EQ(1, m_panel->OnActivatePanel());
        m_panel->ShowWindow(SW_SHOW);
    }
    HWND Item(int id) { return ::GetDlgItem(m_panel->GetSafeHwnd(), id); }
    std::string Text(int id) { return WindowText(Item(id)); }
    void Type(int id, const char* text)
    {
        ::SetFocus(Item(id));
        ::SendMessageA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    void PressEnter()
    {
        MSG msg = {Item(IDC_SIZE_WIDTH), WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
        m_panel->PreTranslateMessage(&msg);
    }
    void Scroll(CSquareRootSlider* slider, int value)
    {
        slider->SetValue(value);
        m_panel->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
    }
    bool Enabled(int id) { return ::IsWindowEnabled(Item(id)) != FALSE; }
    int ComboCount() { return static_cast<int>(::SendMessageA(Item(IDC_SIZE_WIDTH_MODE), CB_GETCOUNT, 0, 0)); }
    double WholeWidth() { return m_record.GetWidthWithShadow(m_record.GetScale()); }

    static HWND s_hostWindow;
    CFakePanelServices m_services;
    COptions m_record;
    COperationsManager m_operations{nullptr};
    CWnd m_host;
    std::unique_ptr<CTemplateSizeDlg> m_panel;
};

HWND SizePanelTest::s_hostWindow = nullptr;

TEST_F(SizePanelTest, ShowsTheGraphicWithItsShadowAndNoWidthControl)
{
    Show();
    EXPECT_EQ("210", Text(IDC_SIZE_WIDTH));
    EXPECT_EQ("60", Text(IDC_SIZE_HEIGHT));
    EXPECT_EQ(200, m_panel->GetSizeSlider()->GetValue());
    EXPECT_TRUE(Enabled(IDC_SIZE_SLIDER));
    EXPECT_EQ(::GetFocus(), Item(IDC_SIZE_WIDTH));
    // No width-controlled object: the whole width control is off and its combo empty.
    for (int id : {IDC_SIZE_MANUAL_WIDTH, IDC_SIZE_WIDTH_GROUP, IDC_SIZE_MANUAL_LABEL, IDC_SIZE_WIDTH_MODE,
                   IDC_SIZE_WIDTH_SLIDER})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(0, ComboCount());
    EXPECT_EQ("&Manual width", Text(IDC_SIZE_MANUAL_LABEL));
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_SIZE_TEXT_WIDTH_CHECK)));
}

TEST_F(SizePanelTest, TypedSizeWaitsForEnterThenRendersDraftThenFull)
{
    Show();
    Type(IDC_SIZE_WIDTH, "5000");
    // Computed for the largest width; the typed text stays and nothing is applied yet.
    EXPECT_EQ("5000", Text(IDC_SIZE_WIDTH));
    EXPECT_TRUE(m_panel->HasPendingEdit());
    EXPECT_DOUBLE_EQ(1.0, m_record.GetScale());
    EXPECT_NEAR(1500, m_panel->GetPendingScale() * 210, SizeRules::kScaleTolerance);
    EXPECT_EQ(std::to_string(m_panel->GetScaledHeightWithShadow()), Text(IDC_SIZE_HEIGHT));

    m_record.SetModified(false);
    PressEnter();
    EXPECT_FALSE(m_panel->HasPendingEdit());
    EXPECT_NEAR(1500, WholeWidth(), SizeRules::kScaleTolerance);
    EXPECT_EQ("1500", Text(IDC_SIZE_WIDTH));
    EXPECT_TRUE(m_record.IsModified());
    // The timer runs: a draft render, marked as an edit in progress.
    EXPECT_EQ(7, m_panel->GetApplyTimer());
    EXPECT_EQ(4, m_record.GetRenderQuality());
    EXPECT_EQ(1, m_record.GetEditInProgress());

    m_panel->SendMessage(WM_TIMER, 7, 0);
    EXPECT_EQ(-1, m_panel->GetApplyTimer());
    EXPECT_EQ(0, m_record.GetRenderQuality());
    EXPECT_EQ(0, m_record.GetEditInProgress());
    ASSERT_FALSE(m_services.freedTimers.empty());
    EXPECT_EQ(7u, m_services.freedTimers.back());
}

TEST_F(SizePanelTest, TypedSizesKeepEveryLimitWhicheverSideIsTyped)
{
    // The 210 x 60 button (4:1 without its shadow) with sizes typed into either edit: both sides
    // stay within 2..1500 whichever side was typed, and text that is no size changes nothing.
    struct Case {
        int edit;
        const char* text;
        const char* width;
        const char* height;
    } cases[] = {
        {IDC_SIZE_WIDTH, "99999", "1500", "429"},  {IDC_SIZE_HEIGHT, "99999", "1500", "429"},
        {IDC_SIZE_WIDTH, "1500", "1500", "429"},   {IDC_SIZE_HEIGHT, "429", "1500", "429"},
        {IDC_SIZE_WIDTH, "2", "7", "2"},           {IDC_SIZE_HEIGHT, "2", "7", "2"},
        {IDC_SIZE_WIDTH, "420", "420", "120"},     {IDC_SIZE_HEIGHT, "120", "420", "120"},
        {IDC_SIZE_WIDTH, "abc", "210", "60"},      {IDC_SIZE_HEIGHT, "abc", "210", "60"},
        {IDC_SIZE_WIDTH, "0", "210", "60"},        {IDC_SIZE_HEIGHT, "-5", "210", "60"},
        {IDC_SIZE_WIDTH, "", "210", "60"},         {IDC_SIZE_HEIGHT, "12px", "210", "60"},
    };
    for (const Case& c : cases) {
        m_record.SetBaseSize(200, 50, 1.0);
        Show();
        Type(c.edit, c.text);
        PressEnter();
        const std::string what = std::string(c.edit == IDC_SIZE_WIDTH ? "width " : "height ") + c.text;
        EXPECT_FALSE(m_panel->HasPendingEdit()) << what;
        EXPECT_EQ(c.width, Text(IDC_SIZE_WIDTH)) << what;
        EXPECT_EQ(c.height, Text(IDC_SIZE_HEIGHT)) << what;
        // The numbers shown are the graphic's.
        EXPECT_NEAR(std::stoi(c.width), WholeWidth(), 1.0) << what;
        EXPECT_NEAR(std::stoi(c.height), m_record.GetHeightWithShadow(m_record.GetScale()), 1.0) << what;
    }
}

// A size typed and neither confirmed nor left is the graphic's as soon as anything reads or keeps
// the graphic: the program asks the panel (ApplyPendingEdit) on closing, Home, the F-keys, a save
// and a revert while the panel shows, and the page's manager asks it when the page is left (the
// panel hidden first). Either way the record holds the size rendered in full quality, a value
// out of range is held to the limits and the edits say so, and nothing stays pending.
TEST_F(SizePanelTest, ATypedSizeIsAppliedWhenTheGraphicIsRead)
{
    enum Path { kAsked, kPageLeft };
    struct Case {
        int edit;
        const char* text;
        const char* width;   // the whole width the graphic then has, as the width edit shows it
        const char* height;  // the same for the height
        const char* manual;  // the manual width shown (and, at scale 1, the record's); "" for none
    } cases[] = {
        {IDC_SIZE_WIDTH, "420", "420", "120", ""},
        {IDC_SIZE_HEIGHT, "120", "420", "120", ""},
        {IDC_SIZE_WIDTH, "99999", "1500", "429", ""},
        {IDC_SIZE_HEIGHT, "1", "7", "2", ""},
        {IDC_SIZE_WIDTH, "abc", "210", "60", ""},
        {IDC_SIZE_MANUAL_WIDTH, "150", "210", "60", "150"},
        {IDC_SIZE_MANUAL_WIDTH, "0", "210", "60", "1"},
        {IDC_SIZE_MANUAL_WIDTH, "99999", "210", "60", "1500"},
    };
    for (Path path : {kAsked, kPageLeft}) {
        for (const Case& c : cases) {
            const bool manual = c.edit == IDC_SIZE_MANUAL_WIDTH;
            const std::string what = std::string(path == kAsked ? "asked, " : "page left, ") +
                                     (manual ? "manual width " : c.edit == IDC_SIZE_WIDTH ? "width " : "height ") + c.text;
            m_record.SetBaseSize(200, 50, 1.0);
            m_record.SetHaveGotConstrainedObject(manual ? 1 : 0);
            m_record.SetConstrainedWidth(manual ? 100 : 0, -1);
            Show();
            Type(c.edit, c.text);
            EXPECT_TRUE(m_panel->HasPendingEdit()) << what;
            if (path == kAsked) {
                m_panel->ApplyPendingEdit();
            } else {
                m_panel->ShowWindow(SW_HIDE);
                m_panel->OnDeactivatePanel();
            }
            EXPECT_FALSE(m_panel->HasPendingEdit()) << what;
            EXPECT_EQ(-1, m_panel->GetApplyTimer()) << what;
            EXPECT_EQ(0, m_record.GetRenderQuality()) << what;
            EXPECT_EQ(0, m_record.GetEditInProgress()) << what;
            EXPECT_NEAR(std::stoi(c.width), WholeWidth(), 1.0) << what;
            EXPECT_NEAR(std::stoi(c.height), m_record.GetHeightWithShadow(m_record.GetScale()), 1.0) << what;
            EXPECT_EQ(c.width, Text(IDC_SIZE_WIDTH)) << what;
            EXPECT_EQ(c.height, Text(IDC_SIZE_HEIGHT)) << what;
            if (manual) {
                EXPECT_EQ(c.manual, Text(IDC_SIZE_MANUAL_WIDTH)) << what;
                EXPECT_DOUBLE_EQ(std::stod(c.manual), m_record.GetConstrainedWidth(-1)) << what;
            }
            // Asked again, nothing is left to apply: the graphic is not rendered once more.
            m_record.SetModified(false);
            m_panel->ApplyPendingEdit();
            EXPECT_FALSE(m_record.IsModified()) << what;
        }
    }
}

// A typed number the limits change is said at its edit, in the same words whichever way it is
// taken: Enter, the focus moving on, the program asking (closing, Home, the F-keys, a save) or
// the page being left. The words name the edit typed in and the numbers the edits show once the
// size is taken: a size whose other side would leave its limits gives the typed side's range
// that keeps it inside them, and what the other side became; a number inside the limits says
// nothing. The size kept is the one the words give.
TEST_F(SizePanelTest, ANumberHeldToItsLimitsIsSaidOnEveryPath)
{
    enum Path { kEnter, kFocusLeaves, kAsked, kPageLeft };
    struct Case {
        int edit;
        const char* text;
        const char* note;
    } cases[] = {
        {IDC_SIZE_WIDTH, "99999", "Width must be between 2 and 1500; 1500 is used."},
        {IDC_SIZE_HEIGHT, "1", "Height must be between 2 and 1500; 2 is used."},
        {IDC_SIZE_HEIGHT, "1000",
         "Height must be between 2 and 429 to keep the width between 2 and 1500; 429 is used. The width becomes 1500."},
        {IDC_SIZE_HEIGHT, "5000",
         "Height must be between 2 and 429 to keep the width between 2 and 1500; 429 is used. The width becomes 1500."},
        {IDC_SIZE_WIDTH, "3",
         "Width must be between 7 and 1500 to keep the height between 2 and 1500; 7 is used. The height becomes 2."},
        {IDC_SIZE_WIDTH, "420", ""},
        {IDC_SIZE_HEIGHT, "abc", ""},
        {IDC_SIZE_MANUAL_WIDTH, "99999", "Manual width must be between 1 and 1500; 1500 is used."},
        {IDC_SIZE_MANUAL_WIDTH, "0", "Manual width must be between 1 and 1500; 1 is used."},
        {IDC_SIZE_MANUAL_WIDTH, "150", ""},
    };
    for (Path path : {kEnter, kFocusLeaves, kAsked, kPageLeft}) {
        for (const Case& c : cases) {
            const bool manual = c.edit == IDC_SIZE_MANUAL_WIDTH;
            const char* const paths[] = {"Enter, ", "focus leaves, ", "asked, ", "page left, "};
            const std::string what = std::string(paths[path]) + std::to_string(c.edit) + " " + c.text;
            m_record.SetBaseSize(200, 50, 1.0);
            m_record.SetHaveGotConstrainedObject(manual ? 1 : 0);
            m_record.SetConstrainedWidth(manual ? 100 : 0, -1);
            Show();
            HideFieldNote();
            Type(c.edit, c.text);
            EXPECT_EQ("", FieldNoteText(GetFieldNote())) << what << ": said before it was taken";
            switch (path) {
            case kEnter: PressEnter(); break;
            case kFocusLeaves: ::SetFocus(Item(IDC_SIZE_SLIDER)); break;
            case kAsked: m_panel->ApplyPendingEdit(); break;
            case kPageLeft:
                m_panel->ShowWindow(SW_HIDE);
                m_panel->OnDeactivatePanel();
                break;
            }
            EXPECT_FALSE(m_panel->HasPendingEdit()) << what;
            const std::string note = FieldNoteText(GetFieldNote());
            EXPECT_EQ(c.note, note) << what;
            if (*c.note) {
                ASSERT_TRUE(GetTextInputNoteWindow()) << what;
                EXPECT_TRUE(::IsWindowVisible(GetTextInputNoteWindow())) << what;
            }
            // The number the words give is the one the edit shows and the graphic has.
            if (!note.empty()) {
                const size_t semicolon = note.find("; ");
                const int used = std::atoi(note.c_str() + semicolon + 2);
                const int shown = std::atoi(Text(manual              ? IDC_SIZE_MANUAL_WIDTH
                                                 : note[0] == 'W'    ? IDC_SIZE_WIDTH
                                                                     : IDC_SIZE_HEIGHT).c_str());
                EXPECT_EQ(used, shown) << what;
                // The other side, where the words name it, as its edit shows it.
                const size_t becomes = note.find("becomes ");
                if (becomes != std::string::npos) {
                    const int other = std::atoi(Text(note[0] == 'W' ? IDC_SIZE_HEIGHT : IDC_SIZE_WIDTH).c_str());
                    EXPECT_EQ(std::atoi(note.c_str() + becomes + 8), other) << what;
                }
                if (manual)
                    EXPECT_DOUBLE_EQ(used, m_record.GetConstrainedWidth(-1)) << what;
                else if (note[0] == 'W')
                    EXPECT_NEAR(used, WholeWidth(), 1.0) << what;
                else
                    EXPECT_NEAR(used, m_record.GetHeightWithShadow(m_record.GetScale()), 1.0) << what;
            }
            // Taken once, it is said once: asked again, nothing more is said.
            HideFieldNote();
            m_panel->ApplyPendingEdit();
            EXPECT_EQ("", FieldNoteText(GetFieldNote())) << what;
        }
    }
    HideFieldNote();
}

// The manual width typed and left with Tab (the focus moving on) is applied as Enter applies it.
TEST_F(SizePanelTest, LeavingTheManualWidthAppliesIt)
{
    m_record.SetHaveGotConstrainedObject(1);
    m_record.SetConstrainedWidth(100, -1);
    Show();
    Type(IDC_SIZE_MANUAL_WIDTH, "160");
    EXPECT_DOUBLE_EQ(100.0, m_record.GetConstrainedWidth(-1));
    ::SetFocus(Item(IDC_SIZE_WIDTH));
    EXPECT_FALSE(m_panel->HasPendingEdit());
    EXPECT_DOUBLE_EQ(160.0, m_record.GetConstrainedWidth(-1));
    EXPECT_EQ("160", Text(IDC_SIZE_MANUAL_WIDTH));
}

TEST_F(SizePanelTest, WithoutAFreeTimerTheChangeIsRenderedInFullAtOnce)
{
    m_services.nextTimer = 0;
    Show();
    Type(IDC_SIZE_WIDTH, "420");
    PressEnter();
    EXPECT_NEAR(420, WholeWidth(), SizeRules::kScaleTolerance);
    EXPECT_EQ(-1, m_panel->GetApplyTimer());
    EXPECT_EQ(0, m_record.GetRenderQuality());
    EXPECT_EQ(0, m_record.GetEditInProgress());
    EXPECT_TRUE(m_services.internalErrors.empty());
}

TEST_F(SizePanelTest, HidingWithATimerPendingRendersInFullQuality)
{
    Show();
    Scroll(m_panel->GetSizeSlider(), 400);
    EXPECT_DOUBLE_EQ(2.0, m_record.GetScale());
    EXPECT_EQ("420", Text(IDC_SIZE_WIDTH));
    EXPECT_EQ("120", Text(IDC_SIZE_HEIGHT));
    EXPECT_EQ(4, m_record.GetRenderQuality());
    m_panel->ShowWindow(SW_HIDE);
    m_panel->OnDeactivatePanel();
    EXPECT_EQ(-1, m_panel->GetApplyTimer());
    EXPECT_EQ(0, m_record.GetRenderQuality());
    EXPECT_EQ(0, m_record.GetEditInProgress());
}

TEST_F(SizePanelTest, AGraphicWithoutSizeNeverHangsNorDividesByZero)
{
    // Base size 0, current size 0: typing, Enter and the slider keep every value a number.
    m_record.SetBaseSize(0, 0, 1.0);
    m_record.SetShadowAllowance(0, 0);
    Show();
    Type(IDC_SIZE_WIDTH, "300");
    PressEnter();
    Scroll(m_panel->GetSizeSlider(), 100);
    EXPECT_TRUE(std::isfinite(m_record.GetScale()));
    EXPECT_GT(m_record.GetScale(), 0);
    EXPECT_TRUE(std::isfinite(m_panel->GetWidth()));
    EXPECT_TRUE(std::isfinite(m_panel->GetHeight()));
}

TEST_F(SizePanelTest, AMeasuredGraphicWithoutTextCannotBeSized)
{
    m_record.SetGraphicType(kGraphic3DHeading);
    m_record.SetMeasuredSize(120, 40);
    m_record.SetStoryText("", 0);
    Show();
    for (int id : {IDC_SIZE_WIDTH, IDC_SIZE_HEIGHT})
        EXPECT_TRUE(::GetWindowLongA(Item(id), GWL_STYLE) & ES_READONLY) << id;
    for (int id : {IDC_SIZE_SLIDER, IDC_SIZE_GROUP, IDC_SIZE_WIDTH_LABEL, IDC_SIZE_HEIGHT_UNIT, IDC_SIZE_FULL})
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(SizePanelTest, TheWidthControlKeepsAManualWidth)
{
    m_record.SetHaveGotConstrainedObject(1);
    m_record.SetConstrainedWidth(120, -1);
    Show();
    EXPECT_TRUE(m_panel->IsManualWidth());
    EXPECT_EQ("120", Text(IDC_SIZE_MANUAL_WIDTH));
    EXPECT_TRUE(Enabled(IDC_SIZE_MANUAL_WIDTH));
    // A button: its own text or a manual width, not the bar's longest-text row.
    ASSERT_EQ(2, ComboCount());
    EXPECT_EQ(2, static_cast<int>(::SendMessageA(Item(IDC_SIZE_WIDTH_MODE), CB_GETITEMDATA,
                                                 ::SendMessageA(Item(IDC_SIZE_WIDTH_MODE), CB_GETCURSEL, 0, 0), 0)));

    // 0 typed is 1 pixel; Enter writes it to the record.
    Type(IDC_SIZE_MANUAL_WIDTH, "0");
    PressEnter();
    EXPECT_DOUBLE_EQ(1.0, m_record.GetConstrainedWidth(-1));

    // The size slider that would take the manual width past 1500 pixels lowers it to 1500.
    Type(IDC_SIZE_MANUAL_WIDTH, "1000");
    PressEnter();
    Scroll(m_panel->GetSizeSlider(), 400);
    EXPECT_DOUBLE_EQ(2.0, m_record.GetScale());
    EXPECT_DOUBLE_EQ(750.0, m_panel->GetConstrainedWidth());
    EXPECT_DOUBLE_EQ(750.0, m_record.GetConstrainedWidth(-1));

    // 100%: scale 1, the graphic as wide as its manual width.
    ::SendMessageA(m_panel->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SIZE_FULL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDC_SIZE_FULL)));
    EXPECT_DOUBLE_EQ(1.0, m_record.GetScale());
    EXPECT_DOUBLE_EQ(750.0, m_panel->GetWidth());
    EXPECT_EQ(0, m_record.GetRenderQuality());

    // Choosing the template's own width clears the manual width in the record.
    HWND combo = Item(IDC_SIZE_WIDTH_MODE);
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    ::SendMessageA(m_panel->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SIZE_WIDTH_MODE, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(combo));
    EXPECT_FALSE(m_panel->IsManualWidth());
    EXPECT_DOUBLE_EQ(0.0, m_record.GetConstrainedWidth(-1));
}

// The words said when a typed size is held to its limits give the size kept, on every kind of
// graphic: a bar's size follows from laying it out at the new scale, which a draft render does
// not do. The numbers said equal what the edits show and what the graphic keeps once every
// render has run, inside the range said.
TEST_F(SizePanelTest, TheWordsOfAHeldSizeGiveTheSizeKeptOnEveryGraphic)
{
    enum Graphic { kBar, kButton, kHeading };
    struct Case {
        Graphic graphic;
        int edit;
        const char* text;
    } cases[] = {
        {kBar, IDC_SIZE_WIDTH, "3000"},     {kBar, IDC_SIZE_HEIGHT, "5000"},     {kBar, IDC_SIZE_WIDTH, "1"},
        {kBar, IDC_SIZE_HEIGHT, "1"},       {kButton, IDC_SIZE_WIDTH, "3000"},   {kButton, IDC_SIZE_HEIGHT, "5000"},
        {kButton, IDC_SIZE_WIDTH, "1"},     {kButton, IDC_SIZE_HEIGHT, "1"},     {kHeading, IDC_SIZE_WIDTH, "3000"},
        {kHeading, IDC_SIZE_HEIGHT, "5000"}, {kHeading, IDC_SIZE_WIDTH, "1"},    {kHeading, IDC_SIZE_HEIGHT, "1"},
    };
    const char* const names[] = {"bar", "button", "heading"};
    const std::regex words("(Width|Height) must be between (\\d+) and (\\d+)"
                           "(?: to keep the (?:width|height) between \\d+ and \\d+)?; (\\d+) is used\\."
                           "(?: The (?:width|height) becomes (\\d+)\\.)?");
    for (const Case& c : cases) {
        const bool width = c.edit == IDC_SIZE_WIDTH;
        const std::string what = std::string(names[c.graphic]) + (width ? " width " : " height ") + c.text;
        CNavBar bar;
        COperationsManager operations(nullptr);
        operations.AddHandler(new BarLayout(bar));
        ASSERT_TRUE(operations.OpenDocument("bar.bar", 0, 0));
        m_services.operationsManager = &operations;
        m_services.navBar = c.graphic == kBar ? &bar : nullptr;
        m_services.navBarMode = c.graphic == kBar;
        m_record.SetGraphicType(c.graphic == kBar ? kGraphicNavBar : c.graphic == kButton ? kGraphicButton : kGraphicHeading);
        m_record.SetBaseSize(c.graphic == kHeading ? 300 : 200, c.graphic == kHeading ? 40 : 50, 1.0);
        m_record.SetShadowAllowance(c.graphic == kHeading ? 0 : 10, c.graphic == kHeading ? 0 : 10);
        m_record.SetScale(1.0);
        bar.SetBarSize(376, 34);
        Show();
        HideFieldNote();
        Type(c.edit, c.text);
        PressEnter();
        const std::string note = FieldNoteText(GetFieldNote());
        // Every render has run: what the graphic keeps.
        m_panel->ApplyPendingEdit();
        const int keptWidth = c.graphic == kBar ? bar.GetBarWidth() : static_cast<int>(std::lround(WholeWidth()));
        const int keptHeight = c.graphic == kBar ? bar.GetBarHeight()
                                                 : static_cast<int>(std::lround(m_record.GetHeightWithShadow(m_record.GetScale())));
        std::smatch said;
        ASSERT_TRUE(std::regex_match(note, said, words)) << what << ": " << note;
        EXPECT_EQ(said[1], width ? "Width" : "Height") << what;
        const int low = std::stoi(said[2]), high = std::stoi(said[3]), used = std::stoi(said[4]);
        EXPECT_EQ(used, width ? keptWidth : keptHeight) << what << ": " << note;
        EXPECT_LE(low, used) << what << ": " << note;
        EXPECT_LE(used, high) << what << ": " << note;
        EXPECT_EQ(std::to_string(used), Text(c.edit)) << what;
        if (said[5].matched) {
            EXPECT_EQ(std::stoi(said[5]), width ? keptHeight : keptWidth) << what << ": " << note;
            EXPECT_EQ(said[5].str(), Text(width ? IDC_SIZE_HEIGHT : IDC_SIZE_WIDTH)) << what;
        }
        m_panel.reset();
        m_services.operationsManager = &m_operations;
    }
    HideFieldNote();
}

TEST_F(SizePanelTest, ANavigationBarScalesItsButtonGapAndShowsItsOwnSize)
{
    CNavBar bar;
    bar.SetBarSize(300, 40);
    bar.SetButtonSpacing(3);
    m_services.navBar = &bar;
    m_services.navBarMode = true;
    m_record.SetGraphicType(kGraphicNavBar);
    m_record.SetHaveGotConstrainedObject(1);
    Show();
    EXPECT_EQ("&Button width", Text(IDC_SIZE_MANUAL_LABEL));
    EXPECT_EQ("300", Text(IDC_SIZE_WIDTH));
    EXPECT_EQ("40", Text(IDC_SIZE_HEIGHT));
    EXPECT_EQ(3, ComboCount());

    Type(IDC_SIZE_WIDTH, "450");
    PressEnter();
    EXPECT_DOUBLE_EQ(1.5, m_record.GetScale());
    EXPECT_EQ(4, bar.GetButtonSpacing());
    EXPECT_DOUBLE_EQ(4.5, m_panel->GetButtonSpacing());

    // A bar that was never laid out keeps its scale.
    bar.SetBarSize(0, 0);
    Type(IDC_SIZE_WIDTH, "600");
    PressEnter();
    EXPECT_DOUBLE_EQ(1.5, m_record.GetScale());
}

}  // namespace
