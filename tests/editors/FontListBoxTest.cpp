// The text panels' font list box in a window of its own: finding and selecting faces, the
// type-ahead, the owner told of each choice, the rows' order and their drawing.
#include "editors/FontListBox.h"
#include "tests/panels/FakePanelServices.h"
#include "tests/panels/PanelTestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

ENUMLOGFONTA* MakeFont(const char* face, const char* fullName, BYTE charSet = ANSI_CHARSET)
{
    ENUMLOGFONTA* font = new ENUMLOGFONTA;
    std::memset(font, 0, sizeof *font);
    font->elfLogFont.lfHeight = 21;
    font->elfLogFont.lfCharSet = charSet;
    std::snprintf(font->elfLogFont.lfFaceName, LF_FACESIZE, "%s", face);
    std::snprintf(reinterpret_cast<char*>(font->elfFullName), LF_FULLFACESIZE, "%s", fullName);
    return font;
}

class RecordingOwner : public CFontListOwner {
public:
    void OnFontChosen(const CString& fullName, const ENUMLOGFONTA* font) override
    {
        chosen.push_back(static_cast<const char*>(fullName));
        EXPECT_EQ(GetFullName(*font), fullName);
    }
    std::vector<std::string> chosen;
};

class FontListBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_hostWindow = CreatePanelTestHost(640, 300); }
    static void TearDownTestSuite() { ::DestroyWindow(s_hostWindow); }

    void SetUp() override
    {
        ASSERT_TRUE(s_hostWindow);
        ASSERT_TRUE(m_host.SubclassWindow(s_hostWindow));
        HWND list = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                                      0, 0, 600, 200, s_hostWindow, reinterpret_cast<HMENU>(1080),
                                      ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(list);
        ASSERT_TRUE(m_box.SubclassWindow(list));
        m_box.SetOwner(&m_owner);
        for (const char* name : {"Alpha Sans", "Beta Serif", "Beta Serif Bold", "Delta Mono", "Kappa"})
            m_fonts.Add(MakeFont(name, name));
        m_box.Fill(m_fonts);
    }
    void TearDown() override
    {
        m_box.DestroyWindow();
        m_host.UnsubclassWindow();
    }

    static HWND s_hostWindow;
    CFakePanelServices m_services;
    CWnd m_host;
    CFontListBox m_box;
    CFontList m_fonts;
    RecordingOwner m_owner;
};

HWND FontListBoxTest::s_hostWindow = nullptr;

TEST_F(FontListBoxTest, FindsAndSelectsFaces)
{
    ASSERT_EQ(m_box.GetCount(), 5);
    struct Case {
        const char* face;
        int row;
    } cases[] = {
        {"beta serif", 1}, {"Beta Serif Bold", 2}, {"Delta Condensed", 3}, {"My Kappa", 4},
        {"delta", -1},  // the first word is looked for as written
        {"Omega", -1},  {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_box.FindFace(c.face), c.row) << c.face;
        m_box.SetCurSel(0);
        m_box.SelectFace(c.face);
        EXPECT_EQ(m_box.GetCurSel(), c.row) << c.face;
    }
    EXPECT_TRUE(m_owner.chosen.empty());

    // Filled again, the rows are the new list's.
    CFontList other;
    other.Add(MakeFont("Zeta", "Zeta"));
    m_box.Fill(other);
    EXPECT_EQ(m_box.GetCount(), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(m_box.GetRowName(0))), "Zeta");
    m_box.ResetContent();
}

// The list box is made before this object subclasses it (as a dialog makes its controls), so the
// row height its parent was asked for is not the one the rows are drawn at. The control itself,
// painted with a row selected, shows that row's band at the drawn height, not cut by the next.
TEST_F(FontListBoxTest, TheSelectedRowIsPaintedWhole)
{
    m_box.SetEnabled(true);
    m_box.SetCurSel(1);
    RECT rows[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(LB_ERR, m_box.SendMessage(LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rows[i])));
    EXPECT_EQ(21, rows[1].bottom - rows[1].top);
    EXPECT_EQ(rows[1].bottom, rows[2].top);

    RECT client = {};
    ::GetClientRect(m_box.GetSafeHwnd(), &client);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    ::PatBlt(dc, 0, 0, client.right, client.bottom, WHITENESS);
    m_box.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF highlight = ::GetNearestColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
    // A column right of every name: the highlight's band down it is the selected row as painted.
    const int x = client.right - 3;
    int top = -1, bottom = -1;
    for (int y = 0; y < client.bottom; ++y)
        if (::GetPixel(dc, x, y) == highlight) {
            if (top < 0)
                top = y;
            bottom = y + 1;
        }
    EXPECT_EQ(21, bottom - top) << "the selected row painted from " << top << " to " << bottom;
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    m_box.SetCurSel(-1);
}

TEST_F(FontListBoxTest, TypeAheadAndSelectionTellTheOwner)
{
    struct Case {
        UINT key;
        int row;
    } cases[] = {{'B', 1}, {'C', 3}, {'M', 4}, {'0', 0}, {'K', 4}, {'A', 0}};
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        m_box.SendMessage(WM_KEYDOWN, c.key, 1);
        EXPECT_EQ(m_box.GetCurSel(), c.row) << static_cast<char>(c.key);
        expected.push_back(static_cast<const char*>(m_box.GetRowName(c.row)));
    }
    EXPECT_EQ(m_owner.chosen, expected);

    // The list box's own key handling moves the selection; its notification comes back to it.
    m_owner.chosen.clear();
    m_box.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(m_box.GetCurSel(), 1);
    EXPECT_EQ(m_owner.chosen, std::vector<std::string>{"Beta Serif"});

    // Other keys choose nothing of their own, and an empty list ignores letters.
    m_owner.chosen.clear();
    m_box.SendMessage(WM_KEYDOWN, VK_F2, 1);
    m_box.ResetContent();
    m_box.SendMessage(WM_KEYDOWN, 'B', 1);
    EXPECT_TRUE(m_owner.chosen.empty());

    // The pointer over the list drops the pages' hover state.
    m_services.messages.clear();
    m_box.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    ASSERT_EQ(m_services.messages.size(), 1u);
    EXPECT_EQ(m_services.messages[0].kind, 3);
}

TEST_F(FontListBoxTest, RowsCompareByFaceThenLength)
{
    struct Case {
        const char* firstFace;
        const char* firstName;
        const char* secondFace;
        const char* secondName;
        int answer;
    } cases[] = {
        {"Arial", "Arial", "Times", "Times", -1},
        {"Times", "Times", "arial", "arial", 1},
        {"Arial", "Arial Bold", "Arial", "Arial", 1},
        {"Arial", "Arial", "Arial", "Arial Bold Italic", -1},
        {"Arial", "Arial", "arial", "Arial Bold", 0},  // faces differing in case only
    };
    for (const Case& c : cases) {
        CFontList list;
        list.Add(MakeFont(c.firstFace, c.firstName));
        list.Add(MakeFont(c.secondFace, c.secondName));
        CFontListItem first{list.GetFont(0), 0, 0}, second{list.GetFont(1), 0, 0};
        COMPAREITEMSTRUCT compare = {};
        compare.itemData1 = reinterpret_cast<ULONG_PTR>(&first);
        compare.itemData2 = reinterpret_cast<ULONG_PTR>(&second);
        EXPECT_EQ(m_box.CompareItem(&compare), c.answer) << c.firstName << " / " << c.secondName;
    }
}

TEST_F(FontListBoxTest, RowsFillTheirBackgroundInTheStateColours)
{
    CFontList installed;
    BuildFontList(installed, true);
    ASSERT_GT(installed.GetCount(), 0);
    CFontList list;
    list.Add(MakeFont(installed.GetFont(0)->elfLogFont.lfFaceName, "Sample", ANSI_CHARSET));
    list.Add(MakeFont(installed.GetFont(0)->elfLogFont.lfFaceName, "Sample Symbols", SYMBOL_CHARSET));
    CFontListItem rows[] = {{list.GetFont(0), 0, 0}, {list.GetFont(1), 0, 0}};

    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 600, 21);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);

    struct Case {
        bool enabled;
        bool selected;
        int row;
        int colour;  // system colour of the background
    } cases[] = {
        {true, false, 0, COLOR_WINDOW},  {true, true, 0, COLOR_HIGHLIGHT},  {true, true, 1, COLOR_HIGHLIGHT},
        {false, false, 1, COLOR_INACTIVECAPTIONTEXT}, {false, true, 0, COLOR_INACTIVECAPTIONTEXT},
    };
    for (const Case& c : cases) {
        m_box.SetEnabled(c.enabled);
        EXPECT_EQ(::IsWindowEnabled(m_box.GetSafeHwnd()) != 0, c.enabled);
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_LISTBOX;
        draw.itemID = static_cast<UINT>(c.row);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = c.selected ? ODS_SELECTED : 0;
        draw.hDC = dc;
        draw.rcItem = RECT{0, 0, 600, 21};
        draw.itemData = reinterpret_cast<ULONG_PTR>(&rows[c.row]);
        m_box.DrawItem(&draw);
        const COLORREF expected = ::GetNearestColor(dc, ::GetSysColor(c.colour));
        EXPECT_EQ(::GetPixel(dc, 599, 0), expected) << c.row << c.selected << c.enabled;
        EXPECT_EQ(::GetPixel(dc, 2, 20), expected) << c.row << c.selected << c.enabled;
        EXPECT_EQ(rows[c.row].probed, 1u);
    }

    // An empty list draws only its focus rectangle.
    ::PatBlt(dc, 0, 0, 600, 21, WHITENESS);
    DRAWITEMSTRUCT focus = {};
    focus.CtlType = ODT_LISTBOX;
    focus.itemID = static_cast<UINT>(-1);
    focus.itemAction = ODA_FOCUS | ODA_DRAWENTIRE;
    focus.hDC = dc;
    focus.rcItem = RECT{0, 0, 600, 21};
    m_box.DrawItem(&focus);
    EXPECT_EQ(::GetPixel(dc, 300, 10), RGB(255, 255, 255));
    int marked = 0;
    for (int x = 0; x < 600; ++x)
        marked += ::GetPixel(dc, x, 0) != RGB(255, 255, 255);
    EXPECT_GT(marked, 100);

    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

// A font listed at a size taller and wider than the row (a raster size, a width of its own) is
// drawn at the row's height: nothing of the selected row lands on its neighbours, and its name
// ends well inside the row rather than being cut at the edge.
TEST_F(FontListBoxTest, ATallFontsRowStaysInsideItsRowAndShowsTheWholeName)
{
    CFontList installed;
    BuildFontList(installed, true);
    ASSERT_GT(installed.GetCount(), 0);
    CFontList list;
    ENUMLOGFONTA* tall = MakeFont(installed.GetFont(0)->elfLogFont.lfFaceName, "Tall Face Name");
    tall->elfLogFont.lfHeight = 64;
    tall->elfLogFont.lfWidth = 40;
    list.Add(tall);
    CFontListItem row = {list.GetFont(0), 0, 0};

    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 600, 63);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    ::PatBlt(dc, 0, 0, 600, 63, WHITENESS);

    m_box.SetEnabled(true);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_LISTBOX;
    draw.itemID = 0;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = ODS_SELECTED;
    draw.hDC = dc;
    draw.rcItem = RECT{0, 21, 600, 42};
    draw.itemData = reinterpret_cast<ULONG_PTR>(&row);
    m_box.DrawItem(&draw);

    int outside = 0;
    for (int y : {0, 20, 42, 50, 62})
        for (int x = 0; x < 600; ++x)
            outside += ::GetPixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_EQ(0, outside) << "the row drew over its neighbours";
    const COLORREF back = ::GetNearestColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
    int ink = 0, inkOnTheRight = 0;
    for (int y = 21; y < 42; ++y)
        for (int x = 0; x < 600; ++x)
            if (::GetPixel(dc, x, y) != back)
                ++(x >= 400 ? inkOnTheRight : ink);
    EXPECT_GT(ink, 20) << "no name drawn";
    EXPECT_EQ(0, inkOnTheRight) << "the name runs to the row's end";

    // In a row narrower than the name at the row's height, the name is drawn smaller and whole:
    // the row's last columns stay clear.
    ::PatBlt(dc, 0, 0, 600, 63, WHITENESS);
    draw.rcItem = RECT{0, 21, 90, 42};
    m_box.DrawItem(&draw);
    int inkAtTheEnd = 0;
    ink = 0;
    for (int y = 21; y < 42; ++y)
        for (int x = 0; x < 90; ++x)
            if (::GetPixel(dc, x, y) != back)
                ++(x >= 87 ? inkAtTheEnd : ink);
    EXPECT_GT(ink, 20) << "no name drawn in the narrow row";
    EXPECT_EQ(0, inkAtTheEnd) << "the name is cut at the narrow row's end";

    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

// Every installed font's name shows whole in rows as narrow as the text page gives the list: a
// name drawn smaller to fit must fit at the size it is drawn at (glyph advances are whole pixels,
// so a font made smaller in proportion to the overflow can still run past the row's end).
TEST_F(FontListBoxTest, EveryInstalledFontsNameFitsANarrowRow)
{
    CFontList installed;
    BuildFontList(installed, true);
    ASSERT_GT(installed.GetCount(), 0);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 240, 21);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    m_box.SetEnabled(true);
    const COLORREF back = ::GetNearestColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
    for (int width : {160, 240}) {
        for (int i = 0; i < installed.GetCount(); ++i) {
            CFontListItem row = {installed.GetFont(i), 0, 0};
            DRAWITEMSTRUCT draw = {};
            draw.CtlType = ODT_LISTBOX;
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = ODS_SELECTED;
            draw.hDC = dc;
            draw.rcItem = RECT{0, 0, width, 21};
            draw.itemData = reinterpret_cast<ULONG_PTR>(&row);
            ::PatBlt(dc, 0, 0, 240, 21, WHITENESS);
            m_box.DrawItem(&draw);
            int inkAtTheEnd = 0;
            for (int y = 0; y < 21; ++y)
                for (int x = width - 2; x < width; ++x)
                    inkAtTheEnd += ::GetPixel(dc, x, y) != back;
            EXPECT_EQ(0, inkAtTheEnd) << "the name of " << installed.GetFont(i)->elfFullName << " is cut at "
                                      << width << " pixels";
        }
    }
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

}  // namespace

// A name is drawn in its own font only with that font's glyphs: the program's accented letters
// through Unicode, and no row of boxes for a font that lacks the letters.
TEST(FontListBoxNames, NamesAreDrawnWithTheirLettersOrNotInTheirFont)
{
    const struct {
        const char* ansi;
        std::wstring wide;
    } texts[] = {{"Arial", L"Arial"}, {"Caf\xE9 Sans", L"Caf\u00E9 Sans"}, {"", L""}};
    if (::GetACP() == 1252) {
        for (const auto& t : texts)
            EXPECT_EQ(t.wide, CFontListBox::WideText(t.ansi)) << t.ansi;
    }

    HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    HFONT font = ::CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0, 0, "Tahoma");
    HGDIOBJ old = ::SelectObject(dc, font);
    EXPECT_TRUE(CFontListBox::DrawsText(dc, L"Tahoma"));
    EXPECT_TRUE(CFontListBox::DrawsText(dc, L"Caf\u00E9"));
    EXPECT_TRUE(CFontListBox::DrawsText(dc, L""));
    // A private-use letter no font of the test's system has.
    EXPECT_FALSE(CFontListBox::DrawsText(dc, L"A\xE7FF"));
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::DeleteDC(dc);
}
