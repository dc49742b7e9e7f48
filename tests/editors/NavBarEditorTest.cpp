// The navigation bar editor under Xvfb: the grid's cells, editors and add rows, deletion with
// its refusals, drag and drop with the real pointer, link browsing through the chooser seam, and
// the property pages, each checked against the bar model the panel edits.
#include "editors/NavBarDialog.h"
#include "editors/NavBarEditorResource.h"
#include "editors/TreeListItemData.h"
#include "framework/win/TextInputGuard.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarButton.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "tests/panels/FakePanelServices.h"
#include "tests/PointerInput.h"
#include "tests/panels/PanelTestHost.h"
#include "util/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// Messages taken as the program's loop takes them: each window from the target up may
// pre-translate a message before it is dispatched.
void Pump(int rounds = 3)
{
    for (int round = 0; round < rounds; ++round) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            bool taken = false;
            for (HWND at = msg.hwnd; at && !taken; at = ::GetParent(at)) {
                CWnd* window = CWnd::FromHandlePermanent(at);
                if (window && window->PreTranslateMessage(&msg))
                    taken = true;
                if (!(::GetWindowLongA(at, GWL_STYLE) & WS_CHILD))
                    break;
            }
            if (!taken) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        ::Sleep(15);
    }
}

// The pointer moved to a client point of window as the hardware would (buttons go down or up
// there).
void Pointer(HWND window, POINT point, DWORD buttons = 0)
{
    test_support::SendPointer(window, point.x, point.y, buttons);
    Pump(2);
}

void ClickAt(HWND window, POINT point)
{
    Pointer(window, point);
    Pointer(window, point, MOUSEEVENTF_LEFTDOWN);
    Pointer(window, point, MOUSEEVENTF_LEFTUP);
}

void Key(HWND window, UINT key, bool system = false)
{
    ::PostMessageA(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | (system ? 1u << 29 : 0));
    Pump();
}

std::vector<CString> ButtonTexts(const CNavBar& bar)
{
    std::vector<CString> texts;
    for (int i = 0; i < bar.GetButtonCount(); ++i)
        texts.push_back(bar.GetButtonText(i));
    return texts;
}

class NavBarEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_testHost = CreatePanelTestHost(900, 520); }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(g_testHost);
        g_testHost = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(1, bar.CreateDefaultButtons());
        nav.navBarMode = true;
        ASSERT_TRUE(dialog.Create(IDD_NAVBAR_EDITOR, CWnd::FromHandle(g_testHost)));
        dialog.SetWindowPos((HWND)nullptr, 0, 0, 860, 420, SWP_NOZORDER | SWP_SHOWWINDOW);
        ASSERT_EQ(1, dialog.OnActivatePanel());
        ::SetForegroundWindow(g_testHost);
        Pump();
    }
    void TearDown() override
    {
        CTreeListCtrl::SetLinkChooser(nullptr);
        dialog.DestroyWindow();
        Pump(1);
    }

    CTreeListCtrl& Tree() { return dialog.GetGrid().GetTree(); }
    // Top-level rows, and the children of a row, in order.
    std::vector<HTREEITEM> Rows(HTREEITEM parent = nullptr)
    {
        std::vector<HTREEITEM> rows;
        for (HTREEITEM at = parent ? Tree().GetChildItem(parent) : Tree().GetRootItem(); at; at = Tree().GetNextSiblingItem(at))
            rows.push_back(at);
        return rows;
    }
    CTreeListItemData& Record(HTREEITEM row) { return *Tree().GetRowData(row); }
    // The middle of a row's cell in the tree's client coordinates.
    POINT CellPoint(HTREEITEM row, int column)
    {
        RECT label;
        Tree().GetItemRect(row, &label, TRUE);
        int left = 0;
        for (int c = 0; c < column; ++c)
            left += Tree().GetColumnWidth(c);
        const int x = column == 0 ? label.left + 12 : left + Tree().GetColumnWidth(column) / 2;
        return POINT{x + Tree().m_horizontalOffset, (label.top + label.bottom) / 2};
    }
    // Two clicks on a cell: the first selects the row, the second opens the cell's editor.
    void OpenCell(HTREEITEM row, int column)
    {
        ClickAt(Tree(), CellPoint(row, column));
        // The user's pace: the second click comes later than a double click's would.
        ::Sleep(::GetDoubleClickTime() + 100);
        ClickAt(Tree(), CellPoint(row, column));
    }
    HWND Editor()
    {
        if (CWnd* edit = Tree().GetTextEditor())
            return edit->GetSafeHwnd();
        if (CWnd* list = Tree().GetListEditor())
            return list->GetSafeHwnd();
        return nullptr;
    }
    // Types into the open editor and ends it with Enter or Escape.
    void TypeAndEnd(const char* text, UINT key = VK_RETURN)
    {
        HWND editor = Editor();
        ASSERT_TRUE(editor) << "no cell editor open";
        ::SetWindowTextA(editor, text);
        HWND target = editor;
        if (HWND field = ::GetWindow(editor, GW_CHILD))
            target = field;  // the list editor's own edit field
        ::PostMessageA(target, WM_KEYDOWN, key, 1);
        Pump();
    }

    static HWND g_testHost;
    CFakeNavBarServices nav;
    CFakePanelServices panel;
    CNavBar& bar = nav.bar;
    CNavBarDialog dialog;
};

HWND NavBarEditor::g_testHost = nullptr;

TEST_F(NavBarEditor, GridShowsTheBarWithItsAddRows)
{
    const std::vector<HTREEITEM> rows = Rows();
    ASSERT_EQ(5u, rows.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kTreeListButtonRow, Record(rows[i]).m_kind);
        EXPECT_EQ(bar.GetButton(i), Record(rows[i]).m_item);
        EXPECT_EQ(bar.GetButtonText(i), Record(rows[i]).GetColumnText(0));
        EXPECT_EQ(bar.GetButtonURL(i, false), Record(rows[i]).GetColumnText(1));
        const std::vector<HTREEITEM> children = Rows(rows[i]);
        ASSERT_EQ(1u, children.size());
        EXPECT_EQ(kTreeListAddMenuRow, Record(children[0]).m_kind);
    }
    EXPECT_EQ(kTreeListAddButtonRow, Record(rows[4]).m_kind);
    EXPECT_EQ(CString("(Double-Click To Add Button)"), Record(rows[4]).GetLabel());
    EXPECT_EQ(kAddRowColour, Record(rows[4]).GetColour(0));
    EXPECT_EQ(rows[0], Tree().GetSelectedItem());
}

// An add row has only a label: where the label column is too narrow for it (a nested row's
// indent), the label runs on across the empty link cell instead of ending in "...".
TEST_F(NavBarEditor, AnAddRowsLabelRunsOnAcrossItsEmptyCells)
{
    const int narrow = 90;
    ASSERT_TRUE(Tree().m_header.SetColumnWidth(0, narrow));
    Tree().Invalidate();
    Tree().UpdateWindow();
    Pump();
    const std::vector<HTREEITEM> rows = Rows();
    ASSERT_EQ(5u, rows.size());
    RECT row;
    ASSERT_TRUE(Tree().GetItemRect(rows[4], &row, TRUE));
    RECT client;
    Tree().GetClientRect(&client);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
    HDC dc = ::GetDC(Tree().GetSafeHwnd());
    HDC memory = ::CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    const DWORD background = ::GetSysColor(COLOR_WINDOW);
    const DWORD paper = (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
    int inked = 0;
    const int from = narrow - Tree().m_horizontalOffset + 2, to = from + Tree().GetColumnWidth(1) - 8;
    for (int y = row.top + 1; y < row.bottom - 2 && y < client.bottom; ++y)
        for (int x = from; x < to && x < client.right; ++x)
            inked += (pixels[y * client.right + x] & 0xFFFFFF) != paper;
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(Tree().GetSafeHwnd(), dc);
    EXPECT_GT(inked, 20) << "the add row's label stops at its first column";
}

// The grid shows whole rows below its header at every height the page gives the panel (the
// window at its default size and maximized among them), none cut at its bottom edge.
TEST_F(NavBarEditor, GridShowsWholeRowsAtEveryPanelHeight)
{
    const int row = static_cast<int>(Tree().SendMessage(TVM_GETITEMHEIGHT));
    ASSERT_GT(row, 0);
    for (int height : {300, 301, 337, 350, 420, 455}) {
        dialog.SetWindowPos((HWND)nullptr, 0, 0, 860, height, SWP_NOZORDER | SWP_NOMOVE);
        Pump();
        RECT client;
        Tree().GetClientRect(&client);
        EXPECT_GE(client.bottom, row) << height;
        EXPECT_EQ(0, client.bottom % row) << "panel " << height << " high: grid " << client.bottom << ", rows " << row;
    }
}

TEST_F(NavBarEditor, CellEditsCommitOrCancelIntoTheBar)
{
    std::vector<HTREEITEM> rows = Rows();
    // The first row is selected and clicked already: one click edits it.
    ClickAt(Tree(), CellPoint(rows[0], 0));
    ASSERT_TRUE(Tree().GetTextEditor()) << "a click on the selected row opens its editor";
    TypeAndEnd("Welcome");
    EXPECT_EQ(CString("Welcome"), bar.GetButtonText(0));
    EXPECT_EQ(CString("Welcome"), Record(rows[0]).GetLabel());
    EXPECT_FALSE(Editor());

    OpenCell(rows[1], 0);
    TypeAndEnd("Never mind", VK_ESCAPE);
    EXPECT_EQ(CString("Links"), bar.GetButtonText(1));
    EXPECT_EQ(CString("Links"), Record(rows[1]).GetLabel());

    // The target list: "(none)" preselected; "_blank" stored; "(none)" stores no target.
    OpenCell(rows[1], 2);
    ASSERT_TRUE(Tree().GetListEditor());
    CString first;
    Tree().GetListEditor()->GetLBText(0, first);
    EXPECT_EQ(CString("(none)"), first);
    TypeAndEnd("_blank");
    EXPECT_EQ(CString("_blank"), bar.GetButton(1)->GetTarget());
    OpenCell(rows[1], 2);
    TypeAndEnd("(none)");
    EXPECT_EQ(CString(""), bar.GetButton(1)->GetTarget());

    // Links are kept as typed (blanks around them trimmed); the page writer escapes them.
    OpenCell(rows[2], 1);
    TypeAndEnd("  javascript:alert(\"<hi>\")  ");
    EXPECT_EQ(CString("javascript:alert(\"<hi>\")"), bar.GetButton(2)->GetURL());
    OpenCell(rows[2], 1);
    TypeAndEnd("(Default URL)");
    EXPECT_EQ(CString("(Default URL)"), bar.GetButton(2)->GetURL());
    EXPECT_EQ(bar.GetButtonURL(2, true), Record(rows[2]).GetColumnText(1));

    // Alt text; a menu item has none to edit.
    OpenCell(rows[3], 3);
    TypeAndEnd("Go home");
    EXPECT_EQ(CString("Go home"), bar.GetButton(3)->GetAltText(false));
    // A cell longer than the limit is cut to it.
    OpenCell(rows[3], 0);
    ASSERT_TRUE(Editor());
    ::SendMessageA(Editor(), EM_LIMITTEXT, 0, 0);
    TypeAndEnd(std::string(400, 'h').c_str());
    EXPECT_EQ(kMaxCellText, bar.GetButtonText(3).GetLength());
}

// The grid is usable without the pointer: Enter and F2 open the selected row's cell (F2 is
// not handed on to the main window, where it is a page key), Enter commits, Escape cancels.
TEST_F(NavBarEditor, KeysOpenCommitAndCancelCells)
{
    std::vector<HTREEITEM> rows = Rows();
    const struct {
        UINT open;
        const char* typed;
        UINT end;
        const char* stored;
    } cases[] = {
        {VK_F2, "About us", VK_RETURN, "About us"},
        {VK_RETURN, "Never mind", VK_ESCAPE, "About us"},
        {VK_F2, "Never mind", VK_ESCAPE, "About us"},
        {VK_RETURN, "Contact", VK_RETURN, "Contact"},
    };
    Tree().SelectItem(rows[1]);
    Tree().SetFocus();
    for (const auto& c : cases) {
        Key(Tree(), c.open);
        ASSERT_TRUE(Tree().GetTextEditor()) << "key " << c.open << " opens no cell";
        EXPECT_EQ(rows[1], Tree().GetEditedRow());
        TypeAndEnd(c.typed, c.end);
        EXPECT_FALSE(Editor());
        EXPECT_EQ(CString(c.stored), bar.GetButtonText(1)) << c.typed;
        EXPECT_EQ(CString(c.stored), Record(rows[1]).GetLabel()) << c.typed;
        EXPECT_EQ(Tree().GetSafeHwnd(), ::GetFocus()) << "the grid keeps the focus after the cell";
    }
    EXPECT_TRUE(panel.mainKeys.empty()) << "a grid key reached the main window";
}

// The pixels of a window's client area as the screen shows them.
std::vector<COLORREF> ClientPixels(HWND window)
{
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump(1);
    RECT client = {};
    ::GetClientRect(window, &client);
    std::vector<COLORREF> pixels;
    HDC dc = ::GetDC(window);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            pixels.push_back(::GetPixel(dc, x, y));
    ::ReleaseDC(window, dc);
    return pixels;
}

// The cell editor shows a whole line of its font: one too low for it loses the line's top
// row under its border, and "Über uns" reads "Uber uns" while the bar holds it right.
TEST_F(NavBarEditor, CellEditorShowsTheTextWhole)
{
    std::vector<HTREEITEM> rows = Rows();
    const CString umlaut = "\xDC" "ber uns";
    bar.SetButtonText(0, umlaut);
    Tree().SetCellText(rows[0], 0, umlaut);
    for (HTREEITEM row : {rows[0], rows[3]}) {
        Tree().SelectItem(row);
        Key(Tree(), VK_RETURN);
        HWND editor = Editor();
        ASSERT_TRUE(editor);
        CString shown;
        ::GetWindowTextA(editor, shown.GetBuffer(64), 64);
        shown.ReleaseBuffer();
        EXPECT_EQ(Record(row).GetLabel(), shown);
        // Drawn without selection, the dots make the difference between the two words.
        ::SendMessageA(editor, EM_SETSEL, 0, 0);
        ::SetWindowTextA(editor, umlaut);
        const std::vector<COLORREF> withDots = ClientPixels(editor);
        ::SetWindowTextA(editor, "Uber uns");
        const std::vector<COLORREF> without = ClientPixels(editor);
        ASSERT_FALSE(withDots.empty());
        EXPECT_NE(withDots, without) << "the editor draws \"\xDC\" as \"U\"";
        RECT inTree = {};
        ::GetWindowRect(editor, &inTree);
        ::MapWindowPoints(nullptr, Tree(), reinterpret_cast<POINT*>(&inTree), 2);
        RECT treeClient = {};
        Tree().GetClientRect(&treeClient);
        EXPECT_GE(inTree.top, treeClient.top);
        EXPECT_LE(inTree.bottom, treeClient.bottom);
        TypeAndEnd("", VK_ESCAPE);
    }
    EXPECT_EQ(umlaut, bar.GetButtonText(0));
}

TEST_F(NavBarEditor, TabCommitsTheCellAndMovesToTheNext)
{
    std::vector<HTREEITEM> rows = Rows();
    ClickAt(Tree(), CellPoint(rows[0], 0));
    ASSERT_TRUE(Tree().GetTextEditor());
    // Each Tab keeps what was typed and opens the next cell of the row, then the next row's
    // first; the focus is in the new editor, so the next typing lands there.
    struct Step {
        const char* typed;
        HTREEITEM row;
        int column;
    } steps[] = {{"Welcome", rows[0], 1}, {"index.html", rows[0], 2}, {"_blank", rows[0], 3}, {"Home", rows[1], 0}};
    for (const Step& step : steps) {
        TypeAndEnd(step.typed, VK_TAB);
        ASSERT_TRUE(Editor()) << step.typed;
        EXPECT_EQ(step.row, Tree().GetEditedRow()) << step.typed;
        EXPECT_EQ(step.row, Tree().GetSelectedItem()) << step.typed;
        const int column = Tree().GetTextEditor() ? Tree().GetTextEditor()->m_column : Tree().GetListEditor()->m_column;
        EXPECT_EQ(step.column, column) << step.typed;
        HWND focus = ::GetFocus();
        EXPECT_TRUE(focus == Editor() || ::GetParent(focus) == Editor()) << step.typed;
    }
    EXPECT_EQ(CString("Welcome"), bar.GetButtonText(0));
    EXPECT_EQ(CString("index.html"), bar.GetButton(0)->GetURL());
    EXPECT_EQ(CString("_blank"), bar.GetButton(0)->GetTarget());
    EXPECT_EQ(CString("Home"), bar.GetButton(0)->GetAltText(false));

    // Shift+Tab commits and goes back to the previous row's last cell.
    BYTE keys[256] = {}, held[256] = {};
    ASSERT_TRUE(::GetKeyboardState(keys));
    std::copy(keys, keys + 256, held);
    held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    ASSERT_TRUE(::SetKeyboardState(held));
    TypeAndEnd("Links page", VK_TAB);
    ::SetKeyboardState(keys);
    EXPECT_EQ(CString("Links page"), bar.GetButtonText(1));
    ASSERT_TRUE(Tree().GetTextEditor());
    EXPECT_EQ(rows[0], Tree().GetEditedRow());
    EXPECT_EQ(3, Tree().GetTextEditor()->m_column);

    // Escape still drops the open cell, and the grid keeps the focus.
    TypeAndEnd("Never mind", VK_ESCAPE);
    EXPECT_FALSE(Editor());
    EXPECT_EQ(CString("Home"), bar.GetButton(0)->GetAltText(false));
    EXPECT_EQ(Tree().GetSafeHwnd(), ::GetFocus());
}

TEST_F(NavBarEditor, AddRowsBecomeButtonsAndMenuItems)
{
    std::vector<HTREEITEM> rows = Rows();
    // The add-button row: typed into, it becomes a button with its own add rows.
    OpenCell(rows[4], 0);
    ASSERT_TRUE(Tree().GetTextEditor());
    CString shown;
    Tree().GetTextEditor()->GetWindowText(shown);
    EXPECT_EQ(CString("Button Text"), shown);
    TypeAndEnd("Contact");
    ASSERT_EQ(5, bar.GetButtonCount());
    EXPECT_EQ(CString("Contact"), bar.GetButtonText(4));
    rows = Rows();
    ASSERT_EQ(6u, rows.size());
    EXPECT_EQ(kTreeListButtonRow, Record(rows[4]).m_kind);
    EXPECT_EQ(bar.GetButton(4), Record(rows[4]).m_item);
    EXPECT_EQ(kTreeListAddButtonRow, Record(rows[5]).m_kind);
    ASSERT_EQ(1u, Rows(rows[4]).size());

    // Escape in an add row leaves it as it was.
    OpenCell(rows[5], 0);
    TypeAndEnd("Nothing", VK_ESCAPE);
    EXPECT_EQ(5, bar.GetButtonCount());
    EXPECT_EQ(kTreeListAddButtonRow, Record(Rows()[5]).m_kind);
    // Add rows take no link.
    OpenCell(rows[5], 1);
    EXPECT_FALSE(Editor());

    // A menu under the first button, then one level deeper.
    Tree().Expand(rows[0], TVE_EXPAND);
    Pump();
    OpenCell(Rows(rows[0])[0], 0);
    TypeAndEnd("Team");
    ASSERT_EQ(1, bar.GetButton(0)->GetChildCount());
    EXPECT_EQ(CString("Team"), bar.GetButton(0)->GetChild(0)->GetText());
    EXPECT_EQ(0, bar.IsStateEnabled(3)) << "menus and the Selected state exclude each other";
    HTREEITEM team = Rows(rows[0])[0];
    EXPECT_EQ(kTreeListMenuRow, Record(team).m_kind);
    EXPECT_EQ(CString("Unused"), Record(team).GetColumnText(3));
    Tree().Expand(team, TVE_EXPAND);
    Pump();
    OpenCell(Rows(team)[0], 0);
    TypeAndEnd("People");
    ASSERT_EQ(1, bar.GetButton(0)->GetChild(0)->GetChildCount());
    EXPECT_EQ(CString("People"), bar.GetButton(0)->GetChild(0)->GetChild(0)->GetText());
    // A menu item has no alt text to edit.
    OpenCell(team, 3);
    EXPECT_FALSE(Editor());

    // Add and Add Separator next to the menu item: a separator opens no editor.
    Tree().SelectItem(team);
    dialog.OnAddSeparator();
    EXPECT_FALSE(Editor());
    ASSERT_EQ(2, bar.GetButton(0)->GetChildCount());
    EXPECT_TRUE(bar.GetButton(0)->GetChild(1)->IsSeparator());
    // A separator between buttons is refused.
    Tree().SelectItem(rows[1]);
    dialog.OnAddSeparator();
    EXPECT_EQ(5, bar.GetButtonCount());
    ASSERT_FALSE(panel.boxes.empty());
    EXPECT_EQ(IDS_NO_BUTTON_SEPARATORS, panel.boxes.back());
    // Add with a button selected puts the new button right after it.
    dialog.OnAddItem();
    ASSERT_TRUE(Tree().GetTextEditor());
    TypeAndEnd("After Links");
    EXPECT_EQ((std::vector<CString>{"Your Button Text", "Links", "After Links", "Downloads", "Home", "Contact"}),
              ButtonTexts(bar));
    // Add with an add row selected puts the new row before it: the add rows stay last.
    rows = Rows();
    ASSERT_EQ(kTreeListAddButtonRow, Record(rows.back()).m_kind);
    Tree().SelectItem(rows.back());
    dialog.OnAddItem();
    ASSERT_TRUE(Tree().GetTextEditor());
    TypeAndEnd("Last");
    EXPECT_EQ(CString("Last"), bar.GetButtonText(bar.GetButtonCount() - 1));
    rows = Rows();
    EXPECT_EQ(kTreeListAddButtonRow, Record(rows.back()).m_kind);
    HTREEITEM addMenu = Rows(rows[0]).back();
    ASSERT_EQ(kTreeListAddMenuRow, Record(addMenu).m_kind);
    Tree().SelectItem(addMenu);
    dialog.OnAddItem();
    ASSERT_TRUE(Tree().GetTextEditor());
    TypeAndEnd("Alumni");
    ASSERT_EQ(3, bar.GetButton(0)->GetChildCount());
    EXPECT_EQ(CString("Alumni"), bar.GetButton(0)->GetChild(2)->GetText());
    EXPECT_EQ(kTreeListAddMenuRow, Record(Rows(Rows()[0]).back()).m_kind);
}

TEST_F(NavBarEditor, DeletionKeepsGridAndBarInStep)
{
    std::vector<HTREEITEM> rows = Rows();
    // The add rows cannot be deleted.
    Tree().SelectItem(rows[4]);
    Tree().SetFocus();
    Key(Tree(), VK_DELETE);
    EXPECT_EQ(IDS_CANNOT_DELETE_ADD, panel.boxes.back());
    Tree().SelectItem(rows[1]);
    panel.questionAnswer = IDS_NAVBAR_CANCEL;
    Key(Tree(), VK_DELETE);
    EXPECT_EQ(IDS_DELETE_ITEM, panel.boxes.back());
    EXPECT_EQ(4, bar.GetButtonCount());

    panel.questionAnswer = IDS_NAVBAR_DELETE_LABEL;
    Key(Tree(), VK_DELETE);
    EXPECT_EQ((std::vector<CString>{"Your Button Text", "Downloads", "Home"}), ButtonTexts(bar));
    // The Delete button on a row whose editor is open: the editor goes with the row.
    rows = Rows();
    OpenCell(rows[1], 0);
    ASSERT_TRUE(Editor());
    ::SetWindowTextA(Editor(), "Typed before deleting");
    dialog.OnDeleteItem();
    Pump();
    EXPECT_FALSE(Editor());
    EXPECT_EQ((std::vector<CString>{"Your Button Text", "Home"}), ButtonTexts(bar));
    rows = Rows();
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(bar.GetButton(1), Record(rows[1]).m_item);

    Tree().SelectItem(rows[1]);
    dialog.OnDeleteItem();
    ASSERT_EQ(1, bar.GetButtonCount());
    // The only button stays, by key and by button.
    Tree().SelectItem(Rows()[0]);
    Tree().SetFocus();
    Key(Tree(), VK_DELETE);
    EXPECT_EQ(IDS_ONE_BUTTON_LEFT, panel.boxes.back());
    dialog.OnDeleteItem();
    EXPECT_EQ(IDS_ONE_BUTTON_LEFT, panel.boxes.back());
    EXPECT_EQ(1, bar.GetButtonCount());
    EXPECT_EQ(2u, Rows().size());
}

TEST_F(NavBarEditor, DragReordersButtonsAndNestsMenuItems)
{
    // Two menu items under the first button, made through the model and shown again.
    bar.GetButton(0)->AppendChild(nullptr)->SetText("One");
    bar.GetButton(0)->AppendChild(nullptr)->SetText("Two");
    ASSERT_EQ(1, dialog.OnActivatePanel());
    Pump();
    std::vector<HTREEITEM> rows = Rows();
    const auto drag = [&](HTREEITEM from, POINT to) {
        const POINT start = CellPoint(from, 1);
        Pointer(Tree(), start);
        Pointer(Tree(), start, MOUSEEVENTF_LEFTDOWN);
        // The user's pace: the button is held past the drag-start delay before the pointer moves
        // (the tree's timer is due then, and the pump takes it).
        ::Sleep(2 * kTreeListDragDelay);
        Pump();
        for (int step = 1; step <= 4; ++step)
            Pointer(Tree(), POINT{start.x + (to.x - start.x) * step / 4, start.y + (to.y - start.y) * step / 4});
        Pointer(Tree(), to, MOUSEEVENTF_LEFTUP);
        Pump();
    };
    const auto upperHalf = [&](HTREEITEM row) {
        RECT label;
        Tree().GetItemRect(row, &label, TRUE);
        return POINT{Tree().GetColumnWidth(0) + 10, label.top + 2};
    };
    const auto middle = [&](HTREEITEM row) {
        RECT label;
        Tree().GetItemRect(row, &label, TRUE);
        return POINT{Tree().GetColumnWidth(0) + 10, (label.top + label.bottom) / 2};
    };

    // The last button onto the upper half of the second: it goes before it, its menus stay.
    drag(rows[3], upperHalf(rows[1]));
    EXPECT_EQ((std::vector<CString>{"Your Button Text", "Home", "Links", "Downloads"}), ButtonTexts(bar));
    // A button onto a menu item moves nothing.
    rows = Rows();
    std::vector<HTREEITEM> menus = Rows(rows[0]);
    ASSERT_EQ(3u, menus.size());
    drag(rows[2], middle(menus[0]));
    EXPECT_EQ((std::vector<CString>{"Your Button Text", "Home", "Links", "Downloads"}), ButtonTexts(bar));
    // A menu item onto the middle of another becomes its first child.
    rows = Rows();
    menus = Rows(rows[0]);
    drag(menus[1], middle(menus[0]));
    ASSERT_EQ(1, bar.GetButton(0)->GetChildCount());
    ASSERT_EQ(1, bar.GetButton(0)->GetChild(0)->GetChildCount());
    EXPECT_EQ(CString("Two"), bar.GetButton(0)->GetChild(0)->GetChild(0)->GetText());
    // A menu item onto a button row becomes that button's first menu item.
    rows = Rows();
    menus = Rows(rows[0]);
    drag(menus[0], middle(rows[2]));
    EXPECT_EQ(0, bar.GetButton(0)->GetChildCount());
    ASSERT_EQ(1, bar.GetButton(2)->GetChildCount());
    EXPECT_EQ(CString("One"), bar.GetButton(2)->GetChild(0)->GetText());
    EXPECT_EQ(1, bar.GetButton(2)->GetChild(0)->GetChildCount()) << "a moved item keeps its own menu";
    // Every row still points at the bar item in its place.
    rows = Rows();
    for (int i = 0; i < bar.GetButtonCount(); ++i)
        EXPECT_EQ(bar.GetButton(i), Record(rows[i]).m_item);
}

TEST_F(NavBarEditor, LinkBrowsedThroughTheChooser)
{
    CString startedIn;
    bool answer = false;
    CTreeListCtrl::SetLinkChooser([&](CWnd*, const CString& start, CString& chosen) {
        startedIn = start;
        chosen = "C:\\Site\\about.html";
        return answer;
    });
    const std::vector<HTREEITEM> rows = Rows();
    const auto browse = [&]() {
        OpenCell(rows[1], 1);
        CTreeListCombo* list = Tree().GetListEditor();
        ASSERT_TRUE(list);
        const int last = list->GetCount() - 1;
        CString entry;
        list->GetLBText(last, entry);
        ASSERT_EQ(CString("(Browse To File)"), entry);
        list->SetCurSel(last);
        ::SendMessageA(dialog.GetGrid().GetTree(), WM_COMMAND, MAKEWPARAM(IDC_TREELIST_COMBO, CBN_SELCHANGE),
                       (LPARAM)list->GetSafeHwnd());
        Pump();
    };
    // Cancelled: the link stays.
    const CString link = bar.GetButton(1)->GetURL();
    browse();
    EXPECT_EQ(link, bar.GetButton(1)->GetURL());
    EXPECT_FALSE(Editor());
    answer = true;
    browse();
    EXPECT_EQ(CString("C:\\Site\\about.html"), bar.GetButton(1)->GetURL());
    EXPECT_EQ(CString("C:\\Site\\about.html"), Record(rows[1]).GetColumnText(1));
    EXPECT_EQ(nav.GetExportFolder(), startedIn);
}

TEST_F(NavBarEditor, PropertyPagesChangeTheBar)
{
    CNavBarButtonTab* tab = dialog.GetTabControl();
    ASSERT_TRUE(tab);
    CButtonPropertiesPage* buttons = tab->GetButtonPage();
    CMenuPropertiesPage* menus = tab->GetMenuPage();
    ASSERT_TRUE(buttons && menus);
    // The menu notices stay away: both are ticked off.
    HKEY key = OpenOptionsKey();
    ASSERT_TRUE(key);
    const DWORD before = GetRegDWORD(key, "ShowIEMenuWarning");
    SetRegDWORD(key, "ShowIEMenuWarning", 3);

    const auto select = [](CWnd* page, int id, int index) {
        ::SendDlgItemMessageA(page->GetSafeHwnd(), id, CB_SETCURSEL, index, 0);
        ::SendMessageA(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                       (LPARAM)::GetDlgItem(page->GetSafeHwnd(), id));
    };
    const auto type = [](CWnd* page, int id, const char* text) { ::SetDlgItemTextA(page->GetSafeHwnd(), id, text); };

    type(buttons, IDC_BUTTON_SPACING, "12");
    EXPECT_EQ(12, bar.GetButtonSpacing());
    type(buttons, IDC_BUTTON_SPACING, "70");  // out of range: nothing
    EXPECT_EQ(12, bar.GetButtonSpacing());
    bar.SetVertical(true);
    bar.SetSizingMode(1);
    ASSERT_EQ(1, dialog.OnActivatePanel());
    select(buttons, IDC_BUTTON_JUSTIFY, 2);
    EXPECT_EQ(2, bar.GetJustification());

    // The states: Mouse Off cannot be unchecked; Over can be switched off and on.
    bar.SetStateEnabled(0, 1);
    bar.SetStateEnabled(1, 1);
    ASSERT_EQ(1, dialog.OnActivatePanel());
    buttons->m_states.SetCurSel(0);
    ::SendMessageA(buttons->m_states.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_FALSE(panel.boxes.empty());
    EXPECT_EQ(IDS_ALWAYS_EXPORT_OFF, panel.boxes.back());
    EXPECT_EQ(1, buttons->IsStateChecked(0));
    EXPECT_EQ(1, bar.IsStateEnabled(0));
    const int over = bar.IsStateEnabled(1);
    buttons->m_states.SetCurSel(1);
    ::SendMessageA(buttons->m_states.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(0, over ? bar.IsStateEnabled(1) : 1);
    EXPECT_EQ(1, bar.GetCurrentState());

    // The menu page: every control to its setting.
    menus->SetBarOrientation(1);
    select(menus, IDC_MENU_FONT, 3);
    EXPECT_EQ(3, bar.GetMenuFontIndex());
    type(menus, IDC_MENU_SIZE, "14");
    EXPECT_EQ(14, bar.GetMenuFontSize());
    ::SendDlgItemMessageA(menus->GetSafeHwnd(), IDC_MENU_BOLD, BM_CLICK, 0, 0);
    EXPECT_TRUE(bar.IsMenuBold());
    ::SendDlgItemMessageA(menus->GetSafeHwnd(), IDC_MENU_ITALIC, BM_CLICK, 0, 0);
    EXPECT_TRUE(bar.IsMenuItalic());
    select(menus, IDC_MENU_DIRECTION, 1);
    EXPECT_EQ(2, bar.GetMenuDirection());
    select(menus, IDC_MENU_ANIMATION, 2);
    EXPECT_EQ(150, bar.GetMenuAnimation());
    select(menus, IDC_MENU_ANIMATION, 0);
    EXPECT_EQ(0, bar.GetMenuAnimation());
    type(menus, IDC_MENU_SPACING, "70");
    const int spacing = bar.GetMenuItemSpacing();
    type(menus, IDC_MENU_SPACING, "40");
    EXPECT_EQ(40, bar.GetMenuItemSpacing());
    EXPECT_NE(70, spacing);
    type(menus, IDC_MENU_BORDER, "3");
    EXPECT_EQ(3, bar.GetMenuBorderWidth());
    type(menus, IDC_MENU_TRANSPARENCY, "25");
    EXPECT_EQ(25, bar.GetMenuTransparency());

    // The page setters hold their ranges.
    menus->SetFontSize(60);
    EXPECT_EQ(48, menus->m_fontSize);
    menus->SetTransparency(150);
    EXPECT_EQ(0, menus->m_transparency);
    menus->SetBarOrientation(0);
    EXPECT_FALSE(menus->SetDirection(2));
    EXPECT_EQ("NavBarButtonTab.cpp:805", panel.internalErrors.back());

    SetRegDWORD(key, "ShowIEMenuWarning", before);
    CloseRegKey(key);
}

// A number typed past its range, or text that is no number, settles when the user leaves the
// edit: the edit then shows the number the bar uses, whichever page and field.
TEST_F(NavBarEditor, NumberEditsShowTheNumberTheBarUses)
{
    CNavBarButtonTab* tab = dialog.GetTabControl();
    ASSERT_TRUE(tab);
    HKEY key = OpenOptionsKey();
    ASSERT_TRUE(key);
    const DWORD before = GetRegDWORD(key, "ShowIEMenuWarning");
    SetRegDWORD(key, "ShowIEMenuWarning", 3);
    CWnd* buttons = tab->GetButtonPage();
    CWnd* menus = tab->GetMenuPage();
    const auto text = [](CWnd* page, int id) {
        char buffer[32] = {};
        ::GetDlgItemTextA(page->GetSafeHwnd(), id, buffer, sizeof buffer);
        return std::string(buffer);
    };
    struct Case {
        CWnd* page;
        int edit;
        const char* typed;  // one key at a time
        bool enter;         // Enter, else the edit loses the focus
        const char* shown;
        std::function<int()> used;
    } cases[] = {
        {buttons, IDC_BUTTON_SPACING, "99999", false, "50", [&] { return bar.GetButtonSpacing(); }},
        {buttons, IDC_BUTTON_SPACING, "7", true, "7", [&] { return bar.GetButtonSpacing(); }},
        {buttons, IDC_BUTTON_SPACING, "", false, "7", [&] { return bar.GetButtonSpacing(); }},
        {menus, IDC_MENU_SPACING, "70", true, "50", [&] { return bar.GetMenuItemSpacing(); }},
        {menus, IDC_MENU_SIZE, "2", false, "4", [&] { return bar.GetMenuFontSize(); }},
        {menus, IDC_MENU_BORDER, "99", false, "5", [&] { return bar.GetMenuBorderWidth(); }},
    };
    for (const Case& c : cases) {
        HWND edit = ::GetDlgItem(c.page->GetSafeHwnd(), c.edit);
        ASSERT_TRUE(edit);
        std::string typed;
        ::SetWindowTextA(edit, "");
        for (const char* p = c.typed; *p; ++p) {
            typed += *p;
            ::SetWindowTextA(edit, typed.c_str());
        }
        if (c.enter) {
            MSG msg = {edit, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
            c.page->PreTranslateMessage(&msg);
        } else {
            ::SendMessageA(c.page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(c.edit, EN_KILLFOCUS), (LPARAM)edit);
        }
        EXPECT_EQ(c.shown, text(c.page, c.edit)) << c.edit << " " << c.typed;
        EXPECT_EQ(std::atoi(c.shown), c.used()) << c.edit << " " << c.typed;
    }
    SetRegDWORD(key, "ShowIEMenuWarning", before);
    CloseRegKey(key);
}

// A cell typed and not yet left, and a number typed past its range and not yet left, are the
// bar's as soon as anything reads or keeps the graphic: the program asks the panel
// (ApplyPendingEdit) on closing, Home, the F-keys, a save and a revert, and the page's manager
// asks it when the page is left (the panel hidden first). The number is held to its range and
// its edit shows the number used; the render the cell's change waited for is done.
TEST_F(NavBarEditor, TypedValuesAreTheBarsWhenTheGraphicIsRead)
{
    CNavBarButtonTab* tab = dialog.GetTabControl();
    ASSERT_TRUE(tab);
    HKEY key = OpenOptionsKey();
    ASSERT_TRUE(key);
    const DWORD before = GetRegDWORD(key, "ShowIEMenuWarning");
    SetRegDWORD(key, "ShowIEMenuWarning", 3);
    enum Path { kAsked, kPageLeft };
    struct Case {
        int tab;   // 0 the button page, 1 the menu page; -1 the grid
        int edit;  // the number's edit
        const char* typed;
        const char* shown;
        std::function<int()> used;
    } cases[] = {
        {-1, 0, "Typed here", "", nullptr},
        {0, IDC_BUTTON_SPACING, "99999", "50", [&] { return bar.GetButtonSpacing(); }},
        {1, IDC_MENU_SPACING, "70", "50", [&] { return bar.GetMenuItemSpacing(); }},
        {1, IDC_MENU_SIZE, "2", "4", [&] { return bar.GetMenuFontSize(); }},
        {1, IDC_MENU_BORDER, "99", "5", [&] { return bar.GetMenuBorderWidth(); }},
        {1, IDC_MENU_TRANSPARENCY, "150", "100", [&] { return bar.GetMenuTransparency(); }},
    };
    for (Path path : {kAsked, kPageLeft}) {
        for (const Case& c : cases) {
            const std::string what = std::string(path == kAsked ? "asked, " : "page left, ") + std::to_string(c.edit) +
                                     " " + c.typed;
            dialog.ShowWindow(SW_SHOW);
            ASSERT_EQ(1, dialog.OnActivatePanel());
            Pump();
            HWND edit = nullptr;
            if (c.tab < 0) {
                const std::vector<HTREEITEM> rows = Rows();
                Tree().SelectItem(rows[1]);
                Tree().SetFocus();
                Key(Tree(), VK_F2);
                edit = Editor();
                ASSERT_TRUE(edit) << what;
                ::SetWindowTextA(edit, c.typed);
            } else {
                tab->SelectTab(c.tab);
                CWnd* page = tab->GetPage(c.tab + 1);
                edit = ::GetDlgItem(page->GetSafeHwnd(), c.edit);
                ASSERT_TRUE(edit) << what;
                ::SetFocus(edit);
                ::SetWindowTextA(edit, c.typed);
                EXPECT_NE(std::atoi(c.shown), c.used()) << what << ": applied before it was asked";
            }
            if (path == kAsked) {
                dialog.ApplyPendingEdit();
            } else {
                dialog.ShowWindow(SW_HIDE);
                dialog.OnDeactivatePanel();
            }
            if (c.tab < 0) {
                EXPECT_EQ(CString(c.typed), bar.GetButtonText(1)) << what;
                EXPECT_FALSE(Editor()) << what;
                EXPECT_EQ(0u, dialog.GetRenderTimer()) << what << ": the bar's render still waits";
            } else {
                EXPECT_EQ(std::atoi(c.shown), c.used()) << what;
                EXPECT_EQ(c.shown, WindowText(edit)) << what;
            }
            bar.SetButtonText(1, "Links");
            bar.SetButtonSpacing(0);
            bar.SetMenuItemSpacing(0);
            bar.SetMenuFontSize(10);
            bar.SetMenuBorderWidth(0);
            bar.SetMenuTransparency(0);
        }
    }
    SetRegDWORD(key, "ShowIEMenuWarning", before);
    CloseRegKey(key);
}

// A number typed past its range is held to it and said at its edit, in the same words whichever
// way it is taken: Enter, leaving the edit, the program asking (closing, Home, the F-keys, a
// save) or the page being left. A number inside the range says nothing.
TEST_F(NavBarEditor, ANumberHeldToItsRangeIsSaidOnEveryPath)
{
    CNavBarButtonTab* tab = dialog.GetTabControl();
    ASSERT_TRUE(tab);
    HKEY key = OpenOptionsKey();
    ASSERT_TRUE(key);
    const DWORD before = GetRegDWORD(key, "ShowIEMenuWarning");
    SetRegDWORD(key, "ShowIEMenuWarning", 3);
    enum Path { kEnter, kFocusLeaves, kAsked, kPageLeft };
    struct Case {
        int tab;  // 0 the button page, 1 the menu page
        int edit;
        const char* typed;
        const char* note;
        std::function<int()> used;
    } cases[] = {
        {0, IDC_BUTTON_SPACING, "99999", "Button spacing must be between 0 and 50; 50 is used.",
         [&] { return bar.GetButtonSpacing(); }},
        {0, IDC_BUTTON_SPACING, "7", "", [&] { return bar.GetButtonSpacing(); }},
        {1, IDC_MENU_SPACING, "70", "Menu spacing must be between 0 and 50; 50 is used.",
         [&] { return bar.GetMenuItemSpacing(); }},
        {1, IDC_MENU_SIZE, "2", "Menu font size must be between 4 and 48; 4 is used.",
         [&] { return bar.GetMenuFontSize(); }},
        {1, IDC_MENU_BORDER, "99", "Menu border must be between 0 and 5; 5 is used.",
         [&] { return bar.GetMenuBorderWidth(); }},
        {1, IDC_MENU_TRANSPARENCY, "150", "Menu transparency must be between 0 and 100; 100 is used.",
         [&] { return bar.GetMenuTransparency(); }},
    };
    const char* const paths[] = {"Enter, ", "focus leaves, ", "asked, ", "page left, "};
    for (Path path : {kEnter, kFocusLeaves, kAsked, kPageLeft}) {
        for (const Case& c : cases) {
            const std::string what = paths[path] + std::to_string(c.edit) + " " + c.typed;
            dialog.ShowWindow(SW_SHOW);
            ASSERT_EQ(1, dialog.OnActivatePanel());
            Pump();
            tab->SelectTab(c.tab);
            CWnd* page = tab->GetPage(c.tab + 1);
            HWND edit = ::GetDlgItem(page->GetSafeHwnd(), c.edit);
            ASSERT_TRUE(edit) << what;
            ::SetFocus(edit);
            HideFieldNote();
            ::SetWindowTextA(edit, c.typed);
            EXPECT_EQ("", FieldNoteText(GetFieldNote())) << what << ": said before it was taken";
            switch (path) {
            case kEnter: {
                MSG msg = {edit, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
                page->PreTranslateMessage(&msg);
                break;
            }
            case kFocusLeaves:
                ::SendMessageA(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(c.edit, EN_KILLFOCUS), (LPARAM)edit);
                break;
            case kAsked: dialog.ApplyPendingEdit(); break;
            case kPageLeft:
                dialog.ShowWindow(SW_HIDE);
                dialog.OnDeactivatePanel();
                break;
            }
            EXPECT_EQ(c.note, FieldNoteText(GetFieldNote())) << what;
            // The number said is the one the edit shows and the bar uses.
            const std::string shown = WindowText(edit);
            EXPECT_EQ(std::atoi(shown.c_str()), c.used()) << what;
            if (*c.note) {
                EXPECT_NE(std::string::npos, std::string(c.note).find("; " + shown + " is used")) << what;
            }
            // Taken once, it is said once.
            HideFieldNote();
            dialog.ApplyPendingEdit();
            EXPECT_EQ("", FieldNoteText(GetFieldNote())) << what;
            bar.SetButtonSpacing(0);
            bar.SetMenuItemSpacing(0);
            bar.SetMenuFontSize(10);
            bar.SetMenuBorderWidth(0);
            bar.SetMenuTransparency(0);
        }
    }
    HideFieldNote();
    SetRegDWORD(key, "ShowIEMenuWarning", before);
    CloseRegKey(key);
}

TEST_F(NavBarEditor, MenusDisableTheSelectedState)
{
    CNavBarButtonTab* tab = dialog.GetTabControl();
    CButtonPropertiesPage* buttons = tab->GetButtonPage();
    bar.SetVertical(false);
    bar.GetButton(1)->AppendChild(nullptr)->SetText("Only");
    ASSERT_EQ(1, dialog.OnActivatePanel());
    EXPECT_EQ(0, bar.IsStateEnabled(3));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(tab->GetMenuPage()->GetSafeHwnd(), IDC_MENU_FONT)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(tab->GetMenuPage()->GetSafeHwnd(), IDC_MENU_DIRECTION)));
    buttons->m_states.SetCurSel(2);
    ::SendMessageA(buttons->m_states.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_FALSE(panel.boxes.empty());
    EXPECT_EQ(IDS_REMOVE_MENUS_FIRST, panel.boxes.back());
    EXPECT_EQ(0, bar.IsStateEnabled(3));
    EXPECT_EQ(0, buttons->IsStateChecked(3));
}

// Checking Selected gives it the colours of the other states by name, as the user sees them:
// the state shown is the graphic's, and a colour chosen there reaches Selected before any
// switch of states; Selected, shown once checked, keeps them when the user moves on.
TEST_F(NavBarEditor, CheckingSelectedTakesTheColoursShown)
{
    CButtonPropertiesPage* buttons = dialog.GetTabControl()->GetButtonPage();
    bar.SetVertical(false);
    bar.SetStateEnabled(0, 1);
    bar.SetStateEnabled(3, 0);
    nav.graphic.CopyTo(*bar.GetStateRecord(0), 0, kChangeAll);
    nav.MakeTemplateRecord(*bar.GetStateRecord(3), 0x999999);
    ASSERT_EQ(1, dialog.OnActivatePanel());
    ASSERT_EQ(0, bar.GetCurrentState());
    // A colour of the Off state, chosen where a bar of one template keeps it: in the graphic.
    nav.graphic.SetColourValue(0x00AA00, 1);

    buttons->m_states.SetCurSel(2);
    ::SendMessageA(buttons->m_states.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(1, bar.IsStateEnabled(3));
    EXPECT_EQ(0x00AA00u, bar.GetStateRecord(3)->GetColourValue(1));
    bar.SetCurrentState(3, 1, 1);
    bar.SetCurrentState(0, 1, 1);
    EXPECT_EQ(0x00AA00u, bar.GetStateRecord(3)->GetColourValue(1));
    EXPECT_EQ(0x00AA00u, nav.graphic.GetColourValue(1));
}

}  // namespace
