// The colour page's two editors as real windows driven by the real mouse and keyboard
// (SendInput): the scheme list built from a graphic, colours picked in the palette grid, the
// greys and the HSV panes, typed values and hexadecimal text, the palette model kept in the
// registry, and a colour copied from another style through the properties menu.
#include "document/ColourProperty.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/OptionsServices.h"
#include "editors/ColourEditorsResource.h"
#include "editors/ColourMath.h"
#include "editors/HSVColourDlg.h"
#include "editors/MenuServices.h"
#include "editors/SCEditor.h"
#include "framework/win/TextInputGuard.h"
#include "tests/panels/FakePanelServices.h"
#include "tests/panels/PanelTestHost.h"
#include "tests/Patience.h"
#include "tests/PointerInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The message loop of the program: each message first offered to the windows from its target
// up to the top-level window (so that a panel sees its keys), then dispatched.
void PumpFor(int milliseconds, const std::function<bool()>& done = nullptr)
{
    const DWORD end = ::GetTickCount() + (DWORD)milliseconds;
    while (::GetTickCount() < end) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            bool taken = false;
            for (HWND window = msg.hwnd; window && !taken; window = ::GetParent(window)) {
                CWnd* object = CWnd::FromHandlePermanent(window);
                if (object && object->GetToolTipWindow())
                    object->FilterToolTipMessage(&msg);
                taken = object && object->PreTranslateMessage(&msg);
                if (!(::GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
                    break;
            }
            if (!taken) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        if (done && done())
            return;
        ::Sleep(5);
    }
}

// Pumps until done holds or five seconds (times the patience) pass.
bool PumpUntil(const std::function<bool()>& done)
{
    PumpFor(static_cast<int>(bwtest::Bound(5000)), done);
    return done();
}

void MouseAt(HWND window, int x, int y, DWORD buttons = 0)
{
    test_support::SendPointer(window, x, y, buttons);
    PumpFor(60);
}

void ClickAt(HWND window, int x, int y)
{
    MouseAt(window, x, y);
    MouseAt(window, x, y, MOUSEEVENTF_LEFTDOWN);
    MouseAt(window, x, y, MOUSEEVENTF_LEFTUP);
}

void PressKey(WORD key)
{
    INPUT input[2] = {};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = key;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, input, sizeof input[0]);
    PumpFor(60);
}

void PressKeyWithShift(WORD key)
{
    INPUT input[4] = {};
    for (INPUT& one : input)
        one.type = INPUT_KEYBOARD;
    input[0].ki.wVk = VK_SHIFT;
    input[1].ki.wVk = key;
    input[2].ki.wVk = key;
    input[2].ki.dwFlags = KEYEVENTF_KEYUP;
    input[3].ki.wVk = VK_SHIFT;
    input[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(4, input, sizeof input[0]);
    PumpFor(60);
}

void TypeText(const char* text)
{
    for (; *text; ++text) {
        const SHORT scan = ::VkKeyScanA(*text);
        const bool shift = (scan >> 8) & 1;
        if (shift) {
            INPUT down = {};
            down.type = INPUT_KEYBOARD;
            down.ki.wVk = VK_SHIFT;
            ::SendInput(1, &down, sizeof down);
        }
        PressKey((WORD)(scan & 0xFF));
        if (shift) {
            INPUT up = {};
            up.type = INPUT_KEYBOARD;
            up.ki.wVk = VK_SHIFT;
            up.ki.dwFlags = KEYEVENTF_KEYUP;
            ::SendInput(1, &up, sizeof up);
            PumpFor(20);
        }
    }
}

std::vector<std::string> ListLines(HWND list)
{
    std::vector<std::string> lines;
    const int count = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char text[200] = "";
        ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        lines.push_back(text);
    }
    return lines;
}

std::string Text(HWND window)
{
    return WindowText(window);
}

class CFakeMenuServices : public CMenuServices {
public:
    CFakeMenuServices() { SetMenuServices(this); }
    ~CFakeMenuServices() override { SetMenuServices(nullptr); }
    CString GetPropertiesStyleFile() override { return styleFile; }
    CString styleFile;
};

class ColourEditors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_hostWindow = CreatePanelTestHost(720, 420); }
    static void TearDownTestSuite() { ::DestroyWindow(s_hostWindow); }

    void SetUp() override
    {
        ASSERT_TRUE(s_hostWindow);
        m_host.Attach(s_hostWindow);
        ::SetForegroundWindow(s_hostWindow);
        m_services.mainWindow = &m_host;
        m_services.options = &m_record;
        m_services.operationsManager = &m_manager;
        m_record.SetColourCount(4, true);
        m_record.SetColourProperty(0, RGB(255, 255, 255), "Background", "Background", -1, 1, "BackColour");
        m_record.SetColourKind(0, kColourKindBackground);
        m_record.SetColourProperty(1, RGB(10, 20, 30), "Face", "Button face", 1, 1, "FaceColour");
        m_record.SetColourProperty(2, RGB(40, 50, 60), "Text", "Text colour", 2, 1, "TextColour");
        m_record.SetColourProperty(3, RGB(70, 80, 90), "Hidden", "Hidden colour", 3, 0, "HiddenColour");
        m_record.SetShadowOn(1);
        m_record.SetShadowColour(RGB(1, 2, 3));
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_services.internalErrors.empty()) << m_services.internalErrors.front();
        m_host.Detach();
    }

    template <class Editor>
    std::unique_ptr<Editor> Make(UINT templateId)
    {
        std::unique_ptr<Editor> editor(new Editor(&m_owner));
        if (!editor->Create(templateId, &m_host))
            return nullptr;
        editor->SetWindowPos((HWND)nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        editor->OnActivatePanel();
        editor->ShowWindow(SW_SHOW);
        editor->SetInitialFocus();
        PumpFor(100);
        return editor;
    }

    static HWND s_hostWindow;
    CFakePanelServices m_services;
    CFakeMenuServices m_menus;
    COptions m_record;
    COperationsManager m_manager{nullptr};
    CColourEditorOwner m_owner;
    CWnd m_host;
};

HWND ColourEditors::s_hostWindow = nullptr;

TEST_F(ColourEditors, SchemeListsTheGraphicsColoursAndKeepsTheSelection)
{
    auto editor = Make<CSCEditor>(IDD_SCEDITOR);
    ASSERT_TRUE(editor);
    HWND list = ::GetDlgItem(editor->GetSafeHwnd(), IDC_SC_SCHEME_LIST);
    const bool shadow = m_record.IsShadowShown();
    std::vector<std::string> expected = {"Page background", "Button face", "Text colour"};
    if (shadow)
        expected.push_back("Shadow");
    EXPECT_EQ(expected, ListLines(list));
    // A graphic seen for the first time: the line after the page background.
    EXPECT_EQ(1, (int)::SendMessageA(list, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(RGB(10, 20, 30), editor->GetPatch().GetColour());

    // The selection survives leaving the page and the other editor on the same graphic...
    ::SendMessageA(list, LB_SETCURSEL, 2, 0);
    editor->OnDeactivatePanel();
    EXPECT_EQ("TextColour", std::string((const char*)m_owner.m_lastKey));
    auto advanced = Make<CHSVColourDlg>(IDD_HSVCOLOUR);
    ASSERT_TRUE(advanced);
    EXPECT_EQ(2, (int)::SendDlgItemMessageA(advanced->GetSafeHwnd(), IDC_HSV_SCHEME_LIST, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(RGB(40, 50, 60), advanced->GetPatch().GetColour());
    advanced->OnDeactivatePanel();
    advanced->DestroyWindow();
    // ...and is dropped for another graphic.
    m_owner.m_lastDocument = "C:\\other.qtw";
    editor->OnActivatePanel();
    EXPECT_EQ(1, (int)::SendMessageA(list, LB_GETCURSEL, 0, 0));

    // A picture lists no page background; a graphic without colours says so.
    m_record.SetGraphicType(kGraphicPicture);
    editor->OnActivatePanel();
    EXPECT_EQ("Button face", ListLines(list).at(0));
    m_record.SetGraphicType(kGraphicButton);
    m_record.SetColourCount(0, true);
    m_record.SetShadowOn(0);
    EXPECT_EQ(0, editor->OnActivatePanel());
    EXPECT_EQ(std::vector<std::string>{"  (no colours)"}, ListLines(list));
    EXPECT_FALSE(::IsWindowEnabled(list));
    editor->DestroyWindow();
}

// The scheme list of either editor shows whole rows, none cut in half at its bottom edge.
TEST_F(ColourEditors, SchemeListsShowWholeRows)
{
    auto simple = Make<CSCEditor>(IDD_SCEDITOR);
    auto advanced = Make<CHSVColourDlg>(IDD_HSVCOLOUR);
    ASSERT_TRUE(simple && advanced);
    for (HWND list : {::GetDlgItem(simple->GetSafeHwnd(), IDC_SC_SCHEME_LIST),
                      ::GetDlgItem(advanced->GetSafeHwnd(), IDC_HSV_SCHEME_LIST)}) {
        const int row = static_cast<int>(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        RECT client;
        ::GetClientRect(list, &client);
        ASSERT_GT(row, 0);
        EXPECT_GE(client.bottom, row);
        EXPECT_EQ(0, client.bottom % row) << "list " << ::GetDlgCtrlID(list) << " is " << client.bottom << " high, rows " << row;
    }
    advanced->DestroyWindow();
    simple->DestroyWindow();
}

TEST_F(ColourEditors, GridAndGreysRecolourByMouseAndKeyboard)
{
    auto editor = Make<CSCEditor>(IDD_SCEDITOR);
    ASSERT_TRUE(editor);
    HWND panel = editor->GetSafeHwnd();
    HWND combo = ::GetDlgItem(panel, IDC_SC_PALETTE_MODEL);
    ::SendMessageA(combo, CB_SETCURSEL, 1, 0);  // colour cube 1
    ::SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SC_PALETTE_MODEL, CBN_SELCHANGE), (LPARAM)combo);

    // A click on the bottom-left cell: colour 0 of cube 1 is red.
    HWND grid = editor->GetGrid().GetSafeHwnd();
    RECT cell = editor->GetGrid().GetCellRect(180);
    ClickAt(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return m_record.GetColourValue(1) == RGB(255, 0, 0); }))
        << std::hex << m_record.GetColourValue(1);
    EXPECT_EQ(RGB(255, 0, 0), editor->GetPatch().GetColour());
    EXPECT_EQ(1u, m_record.GetCurrentColourIndex());

    // The tooltip names the colour under the pointer in the user's notation.
    m_record.SetColourPanelPref(3, 2);
    cell = editor->GetGrid().GetCellRect(35);  // top right: colour 215, cyan in cube 1
    MouseAt(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    EXPECT_EQ("#00FFFF", std::string((const char*)editor->GetTipText()));

    // Keyboard: Tab from the list shows the grid's cursor at the top-left cell; two steps right
    // and one down, then Enter.
    ::SetFocus(::GetDlgItem(panel, IDC_SC_SCHEME_LIST));
    PressKey(VK_TAB);
    ASSERT_EQ(0, editor->GetGrid().GetCursor());
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    PressKey(VK_DOWN);
    PressKey(VK_UP);
    PressKey(VK_UP);  // already on the top row: stays
    PressKey(VK_DOWN);
    EXPECT_EQ(38, editor->GetGrid().GetCursor());
    PressKey(VK_RETURN);
    const COLORREF keyed = ColourPalette::GetColour(1, ColourPalette::CellToColour(38));
    EXPECT_EQ(keyed, m_record.GetColourValue(1));

    // Tab again: the greys' cursor; two to the right and Space picks 0x666666.
    PressKey(VK_TAB);
    EXPECT_EQ(-1, editor->GetGrid().GetCursor());
    ASSERT_EQ(0, editor->GetGreys().GetCursor());
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    PressKey(VK_SPACE);
    EXPECT_EQ(RGB(0x66, 0x66, 0x66), m_record.GetColourValue(1));

    // Shift+Tab walks back the same way: the grid's cursor, then the list (which hides both).
    PressKeyWithShift(VK_TAB);
    EXPECT_EQ(-1, editor->GetGreys().GetCursor());
    EXPECT_EQ(0, editor->GetGrid().GetCursor());
    EXPECT_EQ(grid, ::GetFocus());
    PressKeyWithShift(VK_TAB);
    EXPECT_EQ(-1, editor->GetGrid().GetCursor());
    EXPECT_EQ(::GetDlgItem(panel, IDC_SC_SCHEME_LIST), ::GetFocus());
    // From the greys Tab goes on to the model combo, and Shift+Tab from there back into the greys.
    PressKey(VK_TAB);
    PressKey(VK_TAB);
    PressKey(VK_TAB);
    EXPECT_EQ(-1, editor->GetGreys().GetCursor());
    EXPECT_EQ(combo, ::GetFocus());
    PressKeyWithShift(VK_TAB);
    EXPECT_EQ(0, editor->GetGreys().GetCursor());
    EXPECT_EQ(editor->GetGreys().GetSafeHwnd(), ::GetFocus());

    // A grey clicked with the mouse on the page background.
    ::SendDlgItemMessageA(panel, IDC_SC_SCHEME_LIST, LB_SETCURSEL, 0, 0);
    ::SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_SC_SCHEME_LIST, LBN_SELCHANGE),
                   (LPARAM)::GetDlgItem(panel, IDC_SC_SCHEME_LIST));
    ClickAt(editor->GetGreys().GetSafeHwnd(), 12 * 4 + 6, 6);
    EXPECT_TRUE(PumpUntil([&] { return m_record.GetColourValue(0) == RGB(0xCC, 0xCC, 0xCC); }));
    EXPECT_EQ(RGB(0x66, 0x66, 0x66), m_record.GetColourValue(1));

    // "&Advanced" asks for the HSV editor and remembers the choice.
    ::SendMessageA(panel, WM_COMMAND, IDC_SC_ADVANCED, 0);
    ASSERT_FALSE(m_services.commands.empty());
    EXPECT_EQ("AColour", m_services.commands.back());
    EXPECT_EQ(2, m_record.GetColourPanelPref(1));
    editor->DestroyWindow();
}

TEST_F(ColourEditors, PaletteModelIsKeptAndABadStoredModelFallsBack)
{
    COptionsServices& preferences = GetOptionsServices();
    ASSERT_TRUE(preferences.WritePreference("PalModel", 9));
    {
        auto editor = Make<CSCEditor>(IDD_SCEDITOR);
        ASSERT_TRUE(editor);
        HWND combo = ::GetDlgItem(editor->GetSafeHwnd(), IDC_SC_PALETTE_MODEL);
        EXPECT_EQ(4, (int)::SendMessageA(combo, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(0, (int)::SendMessageA(combo, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(ColourPalette::GetColour(0, 0), editor->GetGrid().GetColour(0));
        ::SendMessageA(combo, CB_SETCURSEL, 2, 0);
        ::SendMessageA(editor->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SC_PALETTE_MODEL, CBN_SELCHANGE), (LPARAM)combo);
        editor->DestroyWindow();
    }
    DWORD stored = 0;
    ASSERT_TRUE(preferences.ReadPreference("PalModel", stored));
    EXPECT_EQ(2u, stored);
    auto again = Make<CSCEditor>(IDD_SCEDITOR);
    ASSERT_TRUE(again);
    EXPECT_EQ(2, (int)::SendDlgItemMessageA(again->GetSafeHwnd(), IDC_SC_PALETTE_MODEL, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(RGB(0, 0, 255), again->GetGrid().GetColour(0));
    again->DestroyWindow();
}

TEST_F(ColourEditors, HSVPanesFollowTheMouseAndEditsTakeTypedValues)
{
    m_record.SetColourPanelPref(2, 0);
    auto editor = Make<CHSVColourDlg>(IDD_HSVCOLOUR);
    ASSERT_TRUE(editor);
    HWND panel = editor->GetSafeHwnd();
    HWND strip = ::GetDlgItem(panel, IDC_HSV_STRIP_PLACE);
    HWND field = ::GetDlgItem(panel, IDC_HSV_FIELD_PLACE);
    RECT stripRect, fieldRect;
    ::GetClientRect(strip, &stripRect);
    ::GetClientRect(field, &fieldRect);

    // The field dragged to its top-left corner: full saturation and value.
    MouseAt(field, fieldRect.right / 2, fieldRect.bottom / 2);
    MouseAt(field, fieldRect.right / 2, fieldRect.bottom / 2, MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(IDC_HSV_FIELD_PLACE, editor->GetTrackingPane());
    MouseAt(field, -30, -30);
    MouseAt(field, -30, -30, MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(0, editor->GetTrackingPane());
    EXPECT_DOUBLE_EQ(1.0, editor->GetHSV().saturation);
    EXPECT_DOUBLE_EQ(1.0, editor->GetHSV().value);
    EXPECT_EQ("100", Text(::GetDlgItem(panel, IDC_HSV_SATURATION)));

    // The hue strip dragged past its right end: hue 360, which is red again.
    MouseAt(strip, 2, stripRect.bottom / 2);
    MouseAt(strip, 2, stripRect.bottom / 2, MOUSEEVENTF_LEFTDOWN);
    MouseAt(strip, stripRect.right + 40, stripRect.bottom / 2);
    MouseAt(strip, stripRect.right + 40, stripRect.bottom / 2, MOUSEEVENTF_LEFTUP);
    EXPECT_DOUBLE_EQ(360.0, editor->GetHSV().hue);
    EXPECT_EQ("360", Text(::GetDlgItem(panel, IDC_HSV_HUE)));
    // The drag reaches the graphic when the apply timer fires.
    EXPECT_TRUE(PumpUntil([&] { return m_record.GetColourValue(1) == RGB(255, 0, 0); }))
        << std::hex << m_record.GetColourValue(1);
    EXPECT_EQ(RGB(255, 0, 0), editor->GetPatch().GetColour());

    // A hue typed beyond the circle shows the limit; Enter applies green.
    HWND hue = ::GetDlgItem(panel, IDC_HSV_HUE);
    ::SetFocus(hue);
    ::SendMessageA(hue, EM_SETSEL, 0, -1);
    TypeText("400");
    EXPECT_EQ("360.0", Text(hue));
    ::SendMessageA(hue, EM_SETSEL, 0, -1);
    TypeText("120");
    EXPECT_TRUE(editor->IsEdited());
    PressKey(VK_RETURN);
    EXPECT_FALSE(editor->IsEdited());
    EXPECT_EQ(RGB(0, 255, 0), m_record.GetColourValue(1));

    // RGB with hexadecimal entry: a good text applies, a bad one leaves the colour.
    ::SendMessageA(panel, WM_COMMAND, IDC_HSV_MODEL_RGB, 0);
    ::SendMessageA(panel, WM_COMMAND, IDC_HSV_UNIT_HEX, 0);
    EXPECT_EQ(1, m_record.GetColourPanelPref(2));
    EXPECT_EQ(2, m_record.GetColourPanelPref(3));
    HWND hex = ::GetDlgItem(panel, IDC_HSV_HEX);
    ASSERT_TRUE(::IsWindowVisible(hex));
    EXPECT_FALSE(::IsWindowVisible(hue));
    EXPECT_EQ("#00FF00", Text(hex));
    ::SetFocus(hex);
    ::SendMessageA(hex, EM_SETSEL, 0, -1);
    TypeText("#ff8000");
    PressKey(VK_RETURN);
    EXPECT_EQ(RGB(255, 128, 0), m_record.GetColourValue(1));
    ::SendMessageA(hex, EM_SETSEL, 0, -1);
    TypeText("ff80");
    PressKey(VK_RETURN);
    EXPECT_EQ(RGB(255, 128, 0), m_record.GetColourValue(1));
    EXPECT_EQ("#FF8000", Text(hex));

    // 0-255 channels: a red above 255 is written back as 255.
    ::SendMessageA(panel, WM_COMMAND, IDC_HSV_UNIT_0_255, 0);
    HWND red = ::GetDlgItem(panel, IDC_HSV_RED);
    ::SetFocus(red);
    ::SendMessageA(red, EM_SETSEL, 0, -1);
    TypeText("300");
    EXPECT_EQ("255", Text(red));
    ::SetFocus(::GetDlgItem(panel, IDC_HSV_BLUE));  // leaving the edit applies it
    PumpFor(100);
    ::SendMessageA(panel, WM_COMMAND, IDC_HSV_SIMPLE, 0);
    EXPECT_EQ("SColour", m_services.commands.back());
    EXPECT_EQ(1, m_record.GetColourPanelPref(1));
    editor->DestroyWindow();
}

// A value typed into the advanced editor and neither confirmed nor left is the graphic's as soon
// as anything reads or keeps the graphic: the program asks the panel (ApplyPendingEdit) on
// closing, Home, the F-keys, a save and a revert, and the colour page's manager asks it when the
// page is left (the panel hidden first). A value out of range shows the limit as it is typed; a
// hexadecimal text that is no colour gives way to the colour in use.
TEST_F(ColourEditors, ATypedColourIsAppliedWhenTheGraphicIsRead)
{
    enum Path { kAsked, kPageLeft };
    struct Case {
        int model, unit;  // the editor's model and unit (CHSVColourDlg)
        int edit;
        const char* typed;
        COLORREF colour;    // entry 1's colour afterwards (RGB(10, 20, 30) before; its value
                            // shows as 12 %, which a typed saturation keeps)
        const char* shown;  // the edit's text afterwards
    } cases[] = {
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnit0to255, IDC_HSV_RED, "200", RGB(200, 20, 30), "200"},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnit0to255, IDC_HSV_GREEN, "300", RGB(10, 255, 30), "255"},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnit0to255, IDC_HSV_BLUE, "0", RGB(10, 20, 0), "0"},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnitPercent, IDC_HSV_RED, "100", RGB(255, 20, 30), "100"},
        {CHSVColourDlg::kModelHSV, CHSVColourDlg::kUnit0to255, IDC_HSV_SATURATION, "0", RGB(31, 31, 31), "0"},
        {CHSVColourDlg::kModelHSV, CHSVColourDlg::kUnit0to255, IDC_HSV_VALUE, "0", RGB(0, 0, 0), "0"},
        {CHSVColourDlg::kModelHSV, CHSVColourDlg::kUnit0to255, IDC_HSV_HUE, "30", RGB(30, 20, 10), "30"},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnitHex, IDC_HSV_HEX, "#ff8000", RGB(255, 128, 0), "#FF8000"},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnitHex, IDC_HSV_HEX, "ff80", RGB(10, 20, 30), "#0A141E"},
    };
    for (Path path : {kAsked, kPageLeft}) {
        for (const Case& c : cases) {
            const std::string what = std::string(path == kAsked ? "asked, " : "page left, ") + std::to_string(c.edit) +
                                     " " + c.typed;
            m_record.SetColourProperty(1, RGB(10, 20, 30), "Face", "Button face", 1, 1, "FaceColour");
            m_record.SetColourPanelPref(2, c.model);
            m_record.SetColourPanelPref(3, c.unit);
            auto editor = Make<CHSVColourDlg>(IDD_HSVCOLOUR);
            ASSERT_TRUE(editor);
            HWND edit = ::GetDlgItem(editor->GetSafeHwnd(), c.edit);
            ASSERT_TRUE(::IsWindowVisible(edit)) << what;
            ::SetFocus(edit);
            ::SendMessageA(edit, EM_SETSEL, 0, -1);
            TypeText(c.typed);
            EXPECT_TRUE(editor->IsEdited()) << what;
            EXPECT_EQ(RGB(10, 20, 30), m_record.GetColourValue(1)) << what << ": applied before it was asked";
            if (path == kAsked) {
                editor->ApplyPendingEdit();
            } else {
                editor->ShowWindow(SW_HIDE);
                editor->OnDeactivatePanel();
            }
            EXPECT_EQ(c.colour, m_record.GetColourValue(1)) << what << std::hex << ": " << m_record.GetColourValue(1);
            EXPECT_EQ(c.shown, Text(edit)) << what;
            EXPECT_FALSE(editor->IsEdited()) << what;
            editor->DestroyWindow();
        }
    }
}

// A number typed past its range gives way to the limit as it is typed and says so at its edit; a
// hexadecimal text that is no colour gives way to the colour in use when it is taken, and says
// so. Whichever way the value is then taken (Enter, the focus moving on, the program asking,
// the page being left), the graphic gets the value the words give. A value in range says
// nothing.
TEST_F(ColourEditors, AValueHeldToItsRangeIsSaidOnEveryPath)
{
    enum Path { kEnter, kFocusLeaves, kAsked, kPageLeft };
    struct Case {
        int model, unit;
        int edit;
        const char* typed;
        bool asTyped;  // said as it is typed, else when it is taken
        const char* note;
        COLORREF colour;  // entry 1's colour afterwards (RGB(10, 20, 30) before)
    } cases[] = {
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnit0to255, IDC_HSV_GREEN, "300", true,
         "Green must be between 0 and 255; 255 is used.", RGB(10, 255, 30)},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnitPercent, IDC_HSV_RED, "150", true,
         "Red must be between 0 and 100; 100 is used.", RGB(255, 20, 30)},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnit0to255, IDC_HSV_BLUE, "200", true, "", RGB(10, 20, 200)},
        {CHSVColourDlg::kModelHSV, CHSVColourDlg::kUnit0to255, IDC_HSV_VALUE, "101", true,
         "Value must be between 0 and 100; 100 is used.", RGB(84, 170, 255)},
        {CHSVColourDlg::kModelHSV, CHSVColourDlg::kUnit0to255, IDC_HSV_HUE, "400", true,
         "Hue must be between 0 and 360; 360 is used.", RGB(30, 10, 10)},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnitHex, IDC_HSV_HEX, "ff80", false,
         "A colour is six hexadecimal digits, as #FF8000; #0A141E is used.", RGB(10, 20, 30)},
        {CHSVColourDlg::kModelRGB, CHSVColourDlg::kUnitHex, IDC_HSV_HEX, "#ff8000", false, "", RGB(255, 128, 0)},
    };
    const char* const paths[] = {"Enter, ", "focus leaves, ", "asked, ", "page left, "};
    for (Path path : {kEnter, kFocusLeaves, kAsked, kPageLeft}) {
        for (const Case& c : cases) {
            const std::string what = paths[path] + std::to_string(c.edit) + " " + c.typed;
            m_record.SetColourProperty(1, RGB(10, 20, 30), "Face", "Button face", 1, 1, "FaceColour");
            m_record.SetColourPanelPref(2, c.model);
            m_record.SetColourPanelPref(3, c.unit);
            auto editor = Make<CHSVColourDlg>(IDD_HSVCOLOUR);
            ASSERT_TRUE(editor);
            HWND edit = ::GetDlgItem(editor->GetSafeHwnd(), c.edit);
            ASSERT_TRUE(::IsWindowVisible(edit)) << what;
            ::SetFocus(edit);
            ::SendMessageA(edit, EM_SETSEL, 0, -1);
            HideFieldNote();
            TypeText(c.typed);
            EXPECT_EQ(c.asTyped ? c.note : "", FieldNoteText(GetFieldNote())) << what << ": as typed";
            switch (path) {
            case kEnter: PressKey(VK_RETURN); break;
            case kFocusLeaves:
                ::SetFocus(::GetDlgItem(editor->GetSafeHwnd(), IDC_HSV_SCHEME_LIST));
                PumpFor(100);
                break;
            case kAsked: editor->ApplyPendingEdit(); break;
            case kPageLeft:
                editor->ShowWindow(SW_HIDE);
                editor->OnDeactivatePanel();
                break;
            }
            EXPECT_EQ(c.note, FieldNoteText(GetFieldNote())) << what;
            EXPECT_EQ(c.colour, m_record.GetColourValue(1)) << what << std::hex << ": " << m_record.GetColourValue(1);
            // The value the words give is the one the edit shows.
            const std::string note = c.note;
            if (c.edit == IDC_HSV_HEX && !note.empty()) {
                EXPECT_NE(std::string::npos, note.find("; " + Text(edit) + " is used")) << what;
            } else if (!note.empty()) {
                EXPECT_DOUBLE_EQ(std::atof(note.c_str() + note.find("; ") + 2), std::atof(Text(edit).c_str())) << what;
            }
            editor->DestroyWindow();
        }
    }
    HideFieldNote();
}

// Style files are read only while an operations manager exists.
class CStyleReadingServices : public COptionsServices {
public:
    CStyleReadingServices() { SetOptionsServices(this); }
    ~CStyleReadingServices() override { SetOptionsServices(nullptr); }
    bool HasOperationsManager() override { return true; }
};

TEST_F(ColourEditors, PropertiesMenuCopiesAColourFromAnotherStyle)
{
    CStyleReadingServices reading;
    char folder[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "bw-colour-style.qtw";
    COptions style(m_record);
    style.SetKiqFileName("Buttons\\Plain.kiq");  // a record without a template writes no file
    style.SetColourPropertyValue(2, RGB(0, 255, 0));
    ASSERT_TRUE(style.SaveStyleFile(path.c_str(), false, true));
    m_menus.styleFile = path.c_str();
    auto editor = Make<CSCEditor>(IDD_SCEDITOR);
    ASSERT_TRUE(editor);
    // Command 2805 stands for the style's third colour: it goes into the selected line.
    ::SendMessageA(editor->GetSafeHwnd(), WM_COMMAND, 2803 + 2, 0);
    EXPECT_EQ(RGB(0, 255, 0), m_record.GetColourValue(1));
    EXPECT_EQ(RGB(0, 255, 0), editor->GetPatch().GetColour());
    EXPECT_EQ(RGB(40, 50, 60), m_record.GetColourValue(2));
    editor->DestroyWindow();
    std::remove(path.c_str());
}

}  // namespace
