/*
 * Builds an editable grid from three child windows, a column header, a tree and a horizontal
 * scroll bar, inside a dialog's placeholder control. The horizontal offset kept in the tree is
 * zero or negative and has to agree with the bar's position and the header's place; RecalcLayout
 * and SetScrollPosition bring the three in line. Create comes first, since it makes the child
 * windows that the rows and columns need. Rows enter through InsertRow, also when AddNewRow picks
 * the place from the selection. Header notifications are handled here, and those of other children
 * go on to the parent window.
 */
#include "editors/TreeListComboCtrl.h"

#include "editors/NavBarEditorResource.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"
#include "panels/PanelServices.h"
#include "util/AppUtilServices.h"

#include <commctrl.h>

#include <vector>

namespace {

// Cuts a text into cells with the separator of a fresh row record, so texts split here follow the
// same rule as the rows. Three separators give four cells, empty ones included; an empty text
// gives one cell.
std::vector<CString> SplitCells(const CString& text)
{
    CTreeListItemData cells;
    cells.m_text = text;
    std::vector<CString> parts;
    const char separator = cells.m_separator;
    int count = 1;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == separator)
            ++count;
    for (int c = 0; c < count; ++c)
        parts.push_back(cells.GetColumnText(c));
    return parts;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTreeListComboCtrl, CWnd)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_ENABLE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_MOVE, OnMoveMessage)
END_MESSAGE_MAP()

CTreeListComboCtrl::CTreeListComboCtrl() : m_treeId(IDC_TREELIST_TREE), m_headerHeight(0)
{
}

bool CTreeListComboCtrl::Create(UINT placeholderId, CWnd* parent)
{
    if (!parent || !SubclassDlgItem(placeholderId, parent))
        return false;
    // No WS_CLIPCHILDREN here: the panel around the grid clips no children, so its background
    // erase paints over the header and the rows as well; only when a repaint that reaches this
    // frame reaches them too do they come back (after a maximize or a restore, say).
    // The dialog manager looks for tab stops inside a control parent only: so Tab reaches the
    // rows.
    ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    return Initialize();
}

int CTreeListComboCtrl::ScrollBarHeight() const
{
    return ::GetSystemMetrics(SM_CYHSCROLL);
}

// Builds the children in a fixed order: the font first, because its letter height sets the header
// height, then the header, whose height is the top of the tree, and the scroll bar last. Any
// failure answers false and leaves what was already made in place.
bool CTreeListComboCtrl::Initialize()
{
    CWnd* parent = GetParent();
    HFONT parentFont = parent ? (HFONT)parent->SendMessage(WM_GETFONT) : nullptr;
    if (!parentFont)
        return false;
    // The tree gets its own font object made from the parent's description, so it does not depend
    // on the parent's handle staying alive.
    LOGFONTA logFont = {};
    if (!::GetObjectA(parentFont, sizeof logFont, &logFont) || !m_tree.m_font.CreateFontIndirect(&logFont))
        return false;
    RECT client;
    GetClientRect(&client);
    const int width = client.right, height = client.bottom;

    if (!m_tree.m_header.CreateEx(0, WC_HEADERA, "", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, width, 20, m_hWnd,
                                  (HMENU)(UINT_PTR)IDC_TREELIST_HEADER))
        return false;
    m_tree.m_header.m_frame = this;
    m_tree.m_header.SendMessage(WM_SETFONT, (WPARAM)(HFONT)m_tree.m_font, FALSE);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_tree.m_font);
    SIZE letter = {};
    ::GetTextExtentPoint32A(dc, "A", 1, &letter);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // Two pixels of room above and below a letter on average: a letter 13 high gives a header of
    // 17. The header was created hidden with a height of 20 and is shown only now, at its real
    // size.
    m_headerHeight = letter.cy + 4;
    m_tree.m_header.SetWindowPos((HWND)nullptr, 0, 0, width, m_headerHeight, SWP_NOZORDER | SWP_SHOWWINDOW);

    const int barHeight = ScrollBarHeight();
    // Set before the window exists, so that it already holds during the messages sent while the
    // tree is created.
    m_tree.m_frame = this;
    if (!m_tree.CreateEx(0, WC_TREEVIEWA, "",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | TVS_HASBUTTONS | TVS_HASLINES |
                             TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS,
                         0, m_headerHeight, width, height - m_headerHeight, m_hWnd, (HMENU)(UINT_PTR)m_treeId))
        return false;
    m_tree.SendMessage(WM_SETFONT, (WPARAM)(HFONT)m_tree.m_font, FALSE);
    // Starts hidden and disabled; RecalcLayout shows it once the columns are wider than the tree.
    if (!m_scrollBar.CreateEx(0, "SCROLLBAR", "", WS_CHILD | SBS_HORZ | WS_DISABLED, 0, height - barHeight,
                              width - ::GetSystemMetrics(SM_CXVSCROLL), barHeight, m_hWnd,
                              (HMENU)(UINT_PTR)IDC_TREELIST_SCROLL))
        return false;
    SCROLLINFO info = {};
    info.fMask = SIF_PAGE | SIF_RANGE;
    info.nPage = static_cast<UINT>(width);
    m_scrollBar.SetScrollInfo(&info, FALSE);
    RecalcLayout();
    return true;
}

int CTreeListComboCtrl::InsertColumn(int index, const CString& title, int alignment, int width)
{
    const int inserted = m_tree.InsertColumn(index, title, alignment, width);
    RecalcLayout();
    return inserted;
}

// Adds a row of the given kind and answers its handle, or null for an unknown kind or a row
// without a record. An empty text leaves the standard label of the kind. A colour of 0 means none
// was asked for, so black cannot be requested this way.
HTREEITEM CTreeListComboCtrl::InsertRow(int kind, HTREEITEM parent, HTREEITEM after, const CString& text,
                                       COLORREF colour)
{
    if (!m_tree.GetSafeHwnd())
        return nullptr;
    CString label;
    int image = 1;
    switch (kind) {
    case kTreeListButtonRow:
        label = LoadAppString(IDS_NEW_BUTTON_TEXT, "Button Text");
        break;
    case kTreeListAddButtonRow:
        label = LoadAppString(IDS_ADD_BUTTON_ROW, "(Double-Click To Add Button)");
        image = 3;
        break;
    case kTreeListMenuRow:
        label = LoadAppString(IDS_NEW_MENU_TEXT, "Menu Text");
        image = 2;
        break;
    case kTreeListAddMenuRow:
        label = LoadAppString(IDS_ADD_MENU_ROW, "(Double-Click To Add Menu)");
        image = 3;
        break;
    default:
        return nullptr;
    }
    const bool addRow = kind == kTreeListAddButtonRow || kind == kTreeListAddMenuRow;
    // An "add" row ignores the caller's place and colour: it goes last among its siblings in its
    // own colour. Other rows have their place adjusted so that they stay before it.
    if (addRow) {
        after = TVI_LAST;
        colour = kAddRowColour;
    } else {
        after = m_tree.PlaceBeforeAddRow(parent, after);
    }
    HTREEITEM row = m_tree.InsertRow(label, image, image, parent, after);
    CTreeListItemData* record = m_tree.GetRowData(row);
    if (!record)
        return nullptr;
    record->m_kind = kind;
    if (colour)
        record->SetColour(colour, -1);
    if (!text.IsEmpty()) {
        const std::vector<CString> parts = SplitCells(text);
        // The first three cells are overwritten even when the text has fewer, so a text of one
        // cell, such as a separator line, blanks the second and third.
        for (int c = 0; c < 3; ++c)
            record->SetColumnText(c, c < static_cast<int>(parts.size()) ? parts[static_cast<size_t>(c)] : CString());
        // The fourth cell depends on the kind. A button row takes it from the text and falls back
        // on the standard name only when the text has fewer than four cells; a present but empty
        // cell stays empty. A menu row shows "Unused" whatever the text holds there.
        if (kind == kTreeListButtonRow)
            record->SetColumnText(3, parts.size() >= 4 ? parts[3] : LoadAppString(IDS_BUTTON_NAME, "(Button Name)"));
        else if (kind == kTreeListMenuRow) {
            record->SetColumnText(3, LoadAppString(IDS_MENU_UNUSED, "Unused"));
            record->SetColour(kUnusedCellColour, 3);
        }
    }
    m_tree.EnsureAddRows(row);
    return row;
}

CTreeListItemData* CTreeListComboCtrl::GetRowData(HTREEITEM row) const
{
    return row ? m_tree.GetRowData(row) : nullptr;
}

// Adds a button or menu row beside the selected one, by the kind of that row, then selects it and
// opens its first cell for editing. The reference receives the row that the new one was placed
// after, or null when it was placed first. It is also null when the selection has no usable record
// or a button separator is refused.
HTREEITEM CTreeListComboCtrl::AddNewRow(HTREEITEM& reference, bool separator)
{
    reference = nullptr;
    HTREEITEM selected = m_tree.GetSelectedItem();
    const CTreeListItemData* record = m_tree.GetRowData(selected);
    if (!record)
        return nullptr;
    int kind = 0;
    if (record->m_kind == kTreeListButtonRow || record->m_kind == kTreeListAddButtonRow)
        kind = kTreeListButtonRow;
    else if (record->m_kind == kTreeListMenuRow || record->m_kind == kTreeListAddMenuRow)
        kind = kTreeListMenuRow;
    else
        return nullptr;
    // A new row follows the selected one; an "add" row stays last, so the new row goes before it.
    HTREEITEM after = selected;
    if (record->IsAddRow()) {
        HTREEITEM previous = m_tree.GetPrevSiblingItem(selected);
        // When the "add" row is the only one at its level there is no row to follow, so the new
        // row goes first.
        after = previous ? previous : TVI_FIRST;
    }
    HTREEITEM row = nullptr;
    if (kind == kTreeListButtonRow) {
        if (separator) {
            GetPanelServices().ShowWarning(IDS_NO_BUTTON_SEPARATORS);
            return nullptr;
        }
        row = InsertRow(kTreeListButtonRow, nullptr, after,
                        LoadAppString(IDS_NEW_BUTTON_ROW, "Button Text\xB6(Default URL)\xB6\xB6(Button Name)"), 0);
    } else {
        // The new menu row becomes a sibling of the selected one, under the same parent; a button
        // row is always inserted at the top level.
        row = InsertRow(kTreeListMenuRow, m_tree.GetParentItem(selected), after,
                        separator ? LoadAppString(IDS_SEPARATOR_TEXT, "----------")
                                  : LoadAppString(IDS_NEW_MENU_ROW, "Menu Text\xB6\xB6\xB6Unused"),
                        0);
    }
    // TVI_FIRST is a marker and not a row handle, so it must not reach the caller as one.
    reference = after == TVI_FIRST ? nullptr : after;
    if (row) {
        // The column is chosen before the edit begins, so that typing starts in the first cell. A
        // separator has no text to type and is only selected.
        m_tree.SetEditColumn(0);
        m_tree.SelectItem(row);
        if (!separator)
            m_tree.BeginEdit(row);
    }
    return row;
}

// Deletes the selected row after a question and copies its record to the caller. The copy is
// filled only when the answer is true; "add" rows and the last button are refused with a warning.
bool CTreeListComboCtrl::DeleteSelectedRow(CTreeListItemData& deleted)
{
    HTREEITEM selected = m_tree.GetSelectedItem();
    const CTreeListItemData* record = m_tree.GetRowData(selected);
    if (!record)
        return false;
    CPanelServices& services = GetPanelServices();
    if (record->IsAddRow()) {
        services.ShowWarning(IDS_CANNOT_DELETE_ADD);
        return false;
    }
    if (record->m_kind == kTreeListButtonRow) {
        int rows = 0;
        // Button rows are top-level rows, so walking the root's siblings finds them all. The "add"
        // row among them is not counted.
        for (HTREEITEM at = m_tree.GetRootItem(); at; at = m_tree.GetNextSiblingItem(at)) {
            const CTreeListItemData* other = m_tree.GetRowData(at);
            rows += other && other->m_kind == kTreeListButtonRow;
        }
        CNavBar* bar = GetNavBarServices().GetNavBar();
        // Either count is enough to refuse: the rows of the grid or the buttons of the navigation
        // bar, when there is one.
        if (rows <= 1 || (bar && bar->GetButtonCount() <= 1)) {
            services.ShowWarning(IDS_ONE_BUTTON_LEFT);
            return false;
        }
    }
    if (services.AskQuestion(IDS_DELETE_ITEM, IDS_NAVBAR_DELETE_LABEL, IDS_NAVBAR_CANCEL) != IDS_NAVBAR_DELETE_LABEL)
        return false;
    // The record belongs to the row and must be copied before DeleteRow.
    deleted = *record;
    // The selection moves to the previous sibling, else to the parent. Both are looked up while
    // the row still exists, because its handle is of no use afterwards.
    HTREEITEM next = m_tree.GetPrevSiblingItem(selected);
    if (!next)
        next = m_tree.GetParentItem(selected);
    m_tree.DeleteRow(selected);
    // Reached when the first top-level row was deleted. The root is read after the deletion, since
    // before it the root was that very row.
    if (!next)
        next = m_tree.GetRootItem();
    if (next)
        m_tree.SelectItem(next);
    RecalcLayout();
    return true;
}

// Searches the top level only, so a menu row is never found. A null item is reported as an
// internal error and answered with null, which also keeps it from matching rows that have no item.
HTREEITEM CTreeListComboCtrl::FindButtonRowHandle(const CNavBarItem* item) const
{
    if (!item) {
        GetPanelServices().InternalError(741, "TreeListComboCtrl.cpp");
        return nullptr;
    }
    for (HTREEITEM row = m_tree.GetRootItem(); row; row = m_tree.GetNextSiblingItem(row)) {
        const CTreeListItemData* record = m_tree.GetRowData(row);
        if (record && record->m_item == item)
            return row;
    }
    return nullptr;
}

CTreeListItemData* CTreeListComboCtrl::FindButtonRow(const CNavBarItem* item) const
{
    return m_tree.GetRowData(FindButtonRowHandle(item));
}

// Falls back on the root when the tree reports no visible row, and does nothing in an empty tree.
// The last clicked row is set too, so that it agrees with the new selection.
void CTreeListComboCtrl::SelectFirstVisible()
{
    HTREEITEM first = m_tree.GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
    if (!first)
        first = m_tree.GetRootItem();
    if (!first)
        return;
    m_tree.SelectItem(first);
    m_tree.SetLastClickedRow(first);
}

void CTreeListComboCtrl::Reset()
{
    // The edit ends before the rows go, so no cell editor is left on a deleted row. CommitEdit
    // passes true for both flags instead.
    m_tree.EndEdit(false, false);
    m_tree.DeleteAllRows();
}

void CTreeListComboCtrl::CommitEdit()
{
    m_tree.EndEdit(true, true);
}

// Sets a column to its widest cell plus 10 pixels. The column title is not measured, so a column
// of empty cells can end up narrower than its title.
void CTreeListComboCtrl::AutoFitColumn(int column)
{
    if (!m_tree.GetSafeHwnd())
        return;
    HDC screen = ::GetDC(m_hWnd);
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(m_hWnd, screen);
    HGDIOBJ old = ::SelectObject(memory, (HFONT)m_tree.SendMessage(WM_GETFONT));
    int widest = 0;
    RECT client;
    m_tree.GetClientRect(&client);
    // Follows the rows as displayed, so rows under a collapsed parent do not count.
    for (HTREEITEM row = m_tree.GetRootItem(); row; row = m_tree.GetNextItem(row, TVGN_NEXTVISIBLE)) {
        const CTreeListItemData* record = m_tree.GetRowData(row);
        if (!record)
            continue;
        const CString text = record->GetColumnText(column);
        // Only the first kMaxCellText characters are measured, which bounds the width that one
        // long cell can ask for.
        SIZE size = {};
        ::GetTextExtentPoint32A(memory, text, text.GetLength() > kMaxCellText ? kMaxCellText : text.GetLength(), &size);
        int width = size.cx;
        // The first column also holds the indent, lines and image, so the left edge of the label
        // is added. A label starting at 38 with a text 90 wide needs 128, and the column becomes
        // 138.
        if (column == 0) {
            RECT label;
            if (m_tree.GetItemRect(row, &label, TRUE))
                width += label.left;
        }
        if (width > widest)
            widest = width;
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    m_tree.m_header.SetColumnWidth(column, widest + 10);
    m_tree.RecalcTotalWidth();
}

// Answers the next multiple above a value of zero or more, even when the value is a multiple
// already: with step 6, both 12 and 13 give 18, and 0 gives 6. A step of 0 counts as 1 to avoid
// dividing by zero.
int CTreeListComboCtrl::RoundUpMultiple(int value, int step)
{
    if (step == 0)
        step = 1;
    return (value / step + 1) * step;
}

void CTreeListComboCtrl::PlaceHeader(int offset)
{
    if (!m_tree.m_header.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    // The header is made wider than the columns so that it still covers the frame when shifted
    // left. With columns of 500 in a frame of 400 it is 800 wide; at offset -100 it reaches 700,
    // well past the right edge.
    const int width = RoundUpMultiple(m_tree.GetTotalWidth(), client.right > 0 ? client.right : 1);
    m_tree.m_header.SetWindowPos((HWND)nullptr, offset, 0, width, m_headerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Judged by the range and not by the window: RecalcLayout sets the maximum to the total width when
// it shows the bar and to 0 when it hides it. The answer therefore holds while the panel itself is
// hidden.
bool CTreeListComboCtrl::IsHScrollVisible() const
{
    if (!m_scrollBar.GetSafeHwnd())
        return false;
    int minimum = 0, maximum = 0;
    m_scrollBar.GetScrollRange(&minimum, &maximum);
    return maximum != 0;
}

bool CTreeListComboCtrl::HasVScrollRange() const
{
    // Windows sets WS_VSCROLL on the tree only while its vertical bar is shown, so the style tells
    // whether room must be left for that bar.
    return m_tree.GetSafeHwnd() && (m_tree.GetStyle() & WS_VSCROLL) != 0;
}

// Moves the children to the frame's present size without deciding anew whether the scroll bar is
// needed; that is RecalcLayout's part. With rescale the columns are also fitted to the new width.
void CTreeListComboCtrl::PlaceChildren(bool rescale)
{
    if (!m_tree.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    if (rescale) {
        // The header takes the frame's width before its columns are fitted to the width.
        m_tree.m_header.SetWindowPos((HWND)nullptr, 0, 0, client.right, m_headerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        m_tree.m_header.FitColumnsToWidth();
        m_tree.RecalcTotalWidth();
    }
    const int barHeight = ScrollBarHeight();
    const bool bar = m_scrollBar.IsWindowVisible() != FALSE;
    m_scrollBar.SetWindowPos((HWND)nullptr, 0, client.bottom - barHeight,
                             client.right - (HasVScrollRange() ? ::GetSystemMetrics(SM_CXVSCROLL) : 0), barHeight,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    m_tree.SetWindowPos((HWND)nullptr, 0, m_headerHeight, client.right,
                        client.bottom - m_headerHeight - (bar ? barHeight : 0), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Decides whether the horizontal bar is needed and brings the bar, the tree offset and the header
// in line. To be called after a change of the column widths or the rows, as the latter can make
// the tree's vertical bar come or go and so change its client width.
void CTreeListComboCtrl::RecalcLayout()
{
    if (!m_tree.GetSafeHwnd() || !m_scrollBar.GetSafeHwnd())
        return;
    RECT client, treeClient;
    GetClientRect(&client);
    const int total = m_tree.GetTotalWidth();
    const int barHeight = ScrollBarHeight();
    // The tree's client width as it would be without the horizontal scroll bar.
    m_tree.SetWindowPos((HWND)nullptr, 0, m_headerHeight, client.right, client.bottom - m_headerHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    m_tree.GetClientRect(&treeClient);
    if (treeClient.right < total) {
        // The tree gives up the height of the bar and is measured again, because a shorter tree
        // may gain a vertical bar and lose client width.
        m_tree.SetWindowPos((HWND)nullptr, 0, m_headerHeight, client.right, client.bottom - m_headerHeight - barHeight,
                            SWP_NOZORDER | SWP_NOACTIVATE);
        m_tree.GetClientRect(&treeClient);
        m_scrollBar.SetWindowPos((HWND)nullptr, 0, client.bottom - barHeight,
                                 client.right - (HasVScrollRange() ? ::GetSystemMetrics(SM_CXVSCROLL) : 0), barHeight,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_scrollBar.EnableWindow(TRUE);
        SCROLLINFO info = {};
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = total;
        info.nPage = static_cast<UINT>(treeClient.right);
        // The range includes both ends, hence the 1: a total of 500 with a client width of 400
        // gives 101, the highest position the bar takes for that range and page.
        const int limit = total - treeClient.right + 1;
        int position = -m_tree.m_horizontalOffset;
        if (position > limit)
            position = limit;
        if (position < 0)
            position = 0;
        info.nPos = position;
        m_scrollBar.SetScrollInfo(&info, TRUE);
        // Repaints only when the offset really changed, as this runs after every inserted column.
        if (m_tree.m_horizontalOffset != -position) {
            m_tree.m_horizontalOffset = -position;
            m_tree.Invalidate(FALSE);
        }
        PlaceHeader(m_tree.m_horizontalOffset);
    } else {
        m_scrollBar.EnableWindow(FALSE);
        m_scrollBar.ShowWindow(SW_HIDE);
        // The zeroed range is what makes IsHScrollVisible answer false from here on.
        SCROLLINFO info = {};
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        m_scrollBar.SetScrollInfo(&info, FALSE);
        if (m_tree.m_horizontalOffset != 0) {
            m_tree.m_horizontalOffset = 0;
            m_tree.Invalidate(FALSE);
        }
        PlaceHeader(0);
    }
}

// Moves the view to a position kept between 0 and the bar's limit. The upper bound is applied
// first, so that a limit below zero still ends at 0.
void CTreeListComboCtrl::SetScrollPosition(int position)
{
    if (!m_tree.GetSafeHwnd())
        return;
    SCROLLINFO info = {};
    m_scrollBar.GetScrollInfo(&info, SIF_ALL);
    const int limit = info.nMax - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0);
    if (position > limit)
        position = limit;
    if (position < 0)
        position = 0;
    const int old = -m_tree.m_horizontalOffset;
    m_scrollBar.SetScrollPos(position, TRUE);
    m_tree.m_horizontalOffset = -position;
    // Going from 30 to 90 shifts the rows by -60, to the left, and repaints only the uncovered
    // strip. Child windows of the tree, such as an open editor, move with them.
    if (old != position)
        ::ScrollWindowEx(m_tree.GetSafeHwnd(), old - position, 0, nullptr, nullptr, nullptr, nullptr,
                         SW_INVALIDATE | SW_SCROLLCHILDREN);
    // The header is a window beside the tree, so the scroll above does not move it.
    PlaceHeader(m_tree.m_horizontalOffset);
}

void CTreeListComboCtrl::OnHScroll(UINT code, UINT thumb, CWnd* scrollBar)
{
    if (!scrollBar || scrollBar->GetSafeHwnd() != m_scrollBar.GetSafeHwnd()) {
        Default();
        return;
    }
    // An open cell edit is ended before the cells move away under it.
    m_tree.EndEdit(true, true);
    SCROLLINFO info = {};
    m_scrollBar.GetScrollInfo(&info, SIF_ALL);
    RECT treeClient;
    m_tree.GetClientRect(&treeClient);
    // One more than the furthest useful position: a range of 500 and a page of 400 give 101, while
    // the last column is fully in view at 100. That is why the code below stops at limit - 1.
    const int limit = info.nMax - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0);
    int position = info.nPos;
    switch (code) {
    case SB_LINELEFT:
        position -= 6;
        break;
    case SB_LINERIGHT:
        position += 6;
        break;
    case SB_PAGELEFT:
        position -= treeClient.right;
        break;
    case SB_PAGERIGHT:
        position += treeClient.right;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Dragging moves in steps of 6, like the arrows: a thumb at 13 gives 18. Zero is taken
        // apart because RoundUpMultiple would turn it into 6 and the left end could not be
        // reached.
        position = thumb == 0 ? 0 : RoundUpMultiple(static_cast<int>(thumb), 6);
        break;
    case SB_LEFT:
        position = 0;
        break;
    case SB_RIGHT:
        position = limit - 1;
        break;
    default:
        return;
    }
    if (position > limit - 1)
        position = limit - 1;
    if (position < 0)
        position = 0;
    SetScrollPosition(position);
}

void CTreeListComboCtrl::OnSize(UINT, int, int)
{
    Default();
    PlaceChildren(true);
    m_tree.UpdateScrollBars();
}

LRESULT CTreeListComboCtrl::OnMoveMessage(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    // A move changes no size, so the columns keep their widths.
    PlaceChildren(false);
    return result;
}

void CTreeListComboCtrl::OnLButtonDblClk(UINT, CPoint)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
    Default();
}

// Disabling a parent window does not disable its children, so each is switched here. The bar is
// enabled only when it has a range, to keep the state RecalcLayout gave it.
void CTreeListComboCtrl::OnEnable(BOOL enable)
{
    if (m_tree.m_header.GetSafeHwnd())
        m_tree.m_header.EnableWindow(enable);
    if (m_tree.GetSafeHwnd())
        m_tree.EnableWindow(enable);
    if (m_scrollBar.GetSafeHwnd())
        m_scrollBar.EnableWindow(enable && IsHScrollVisible());
    Invalidate();
}

void CTreeListComboCtrl::OnSetFocus(CWnd*)
{
    if (m_tree.GetSafeHwnd())
        m_tree.SetFocus();
}

// Answers header notifications itself and passes the rest to the parent window. The end of a
// column drag is handled completely here; other header messages go to the base class and do not
// reach the panel.
BOOL CTreeListComboCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    *result = 0;
    if (header && header->hwndFrom == m_tree.m_header.GetSafeHwnd() && m_tree.m_header.GetSafeHwnd()) {
        if (header->code == HDN_ENDTRACKA || header->code == HDN_ENDTRACKW) {
            // The ANSI structure serves for both codes, because only the column index, the mask
            // and the width are read, and these lie at the same place in the wide one.
            const NMHEADERA* track = reinterpret_cast<const NMHEADERA*>(lParam);
            m_tree.m_header.EnforceMinWidths();
            const int column = track->iItem;
            int width = m_tree.GetColumnWidth(column);
            if (track->pitem && (track->pitem->mask & HDI_WIDTH))
                width = track->pitem->cxy < kTreeListMinColumnWidth ? kTreeListMinColumnWidth : track->pitem->cxy;
            // A fitted column does not remember the dragged width; the others do.
            if (column >= 0 && column < kTreeListColumns && !m_tree.m_header.m_columns[column].m_fitted)
                m_tree.m_header.m_columns[column].m_rememberedWidth = width;
            SCROLLINFO info = {};
            m_scrollBar.GetScrollInfo(&info, SIF_ALL);
            const int limit = info.nMax - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0);
            // Noted before the widths change, since RecalcLayout rewrites the range and the
            // position.
            const bool atLimit = IsHScrollVisible() && info.nPos >= limit - 1;
            const int oldTotal = m_tree.GetTotalWidth();
            m_tree.m_header.SetColumnWidth(column, width);
            m_tree.RecalcTotalWidth();
            RecalcLayout();
            RECT treeClient;
            m_tree.GetClientRect(&treeClient);
            const int total = m_tree.GetTotalWidth();
            // A view that stood at the right end stays there when the columns shrink. With the
            // total going from 600 to 500 and a client width of 400, the offset becomes -100 and
            // the bar stands at 100.
            if (total < oldTotal && atLimit && total > treeClient.right) {
                m_tree.m_horizontalOffset = treeClient.right - total;
                m_scrollBar.SetScrollPos(total - treeClient.right, TRUE);
                PlaceHeader(m_tree.m_horizontalOffset);
            }
            m_tree.Invalidate(FALSE);
            return TRUE;
        }
        // Widths also change without a drag, for instance through SetColumnWidth, so the total is
        // refreshed here as well.
        if (header->code == HDN_ITEMCHANGEDA || header->code == HDN_ITEMCHANGEDW) {
            m_tree.RecalcTotalWidth();
            m_tree.Invalidate(FALSE);
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }
    if (CWnd* parent = GetParent())
        *result = ::SendMessageA(parent->GetSafeHwnd(), WM_NOTIFY, wParam, lParam);
    // The tree's own notifications ask nothing of the panel: their answers stay the defaults.
    if (header && header->code != kTreeListNotifyCode && header->code != kTreeListMovedCode)
        *result = 0;
    return TRUE;
}
