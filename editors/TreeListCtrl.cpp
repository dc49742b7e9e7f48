/*
 * Turns a native tree control into an editable grid: the native control keeps the rows and their
 * nesting, while the cell texts and colours live in a heap record that each row carries as its
 * item data. Mouse and key handlers open an in-place editor through BeginEdit; EndEdit writes the
 * text back to the record and tells the parent window by WM_NOTIFY. A drag runs from BeginDrag
 * through GetDropPosition to Drop, which copies the subtree and deletes the old one, so row
 * handles change with a move. Records must be released before their native items go. Painting, hit
 * tests and editors share one horizontal offset.
 */
#include "editors/TreeListCtrl.h"

#include "editors/NavBarEditorResource.h"
#include "editors/TreeListComboCtrl.h"
#include "framework/win/FileDialog.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarItem.h"
#include "navbar/NavBarServices.h"
#include "panels/PanelServices.h"
#include "util/AppUtilServices.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

const COLORREF kGridLineColour = 0xE7E7E7;

// One chooser serves every grid. The function-local static is built on first use, so
// SetLinkChooser does not depend on the order in which globals are constructed.
CTreeListCtrl::LinkChooser& LinkChooserHook()
{
    static CTreeListCtrl::LinkChooser chooser;
    return chooser;
}

// A null record counts as the menu family. EndEdit compares typed text with this label, so that
// the placeholder's own wording is never stored as a name.
CString AddTextOf(const CTreeListItemData* record)
{
    const bool buttonFamily = record && (record->m_kind == kTreeListButtonRow || record->m_kind == kTreeListAddButtonRow);
    return buttonFamily ? LoadAppString(IDS_ADD_BUTTON_ROW, "(Double-Click To Add Button)")
                        : LoadAppString(IDS_ADD_MENU_ROW, "(Double-Click To Add Menu)");
}

// The file dialog that picks a link: its OK button reads "Use As URL".
class CLinkFileDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;

protected:
    void OnInitDone(HWND dialog) override
    {
        const CString label = LoadAppString(IDS_USE_AS_URL, "Use As URL");
        ::SendMessageA(dialog, CDM_SETCONTROLTEXT, IDOK, (LPARAM)(LPCSTR)label);
    }
};

bool RunLinkDialog(CWnd* owner, const CString& startFolder, CString& chosen)
{
    CLinkFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                           "HTML Files|*.htm;*.html|All files|*.*||", owner);
    // The dialog structure keeps bare pointers, so this string and the start folder must both
    // outlive DoModal; a temporary in the assignment below would leave a dangling title.
    const CString title = LoadAppString(IDS_BROWSE_LINK_TITLE, "Choose the html file to use as the URL");
    dialog.m_ofn.lpstrTitle = title;
    // Null leaves the choice of the first folder to the system.
    dialog.m_ofn.lpstrInitialDir = startFolder.IsEmpty() ? nullptr : static_cast<LPCSTR>(startFolder);
    if (dialog.DoModal() != IDOK)
        return false;
    // Written after OK alone: on Cancel the caller's string stays as it was.
    chosen = dialog.GetPathName();
    return !chosen.IsEmpty();
}

// Ends an edit as if Enter had been pressed. The key is posted, not sent, so it arrives through
// the message loop after the focus change is over, where the editor's PreTranslateMessage commits
// it. Ending the edit directly would delete the editor inside its own handler. A message still
// queued when the window is destroyed goes with it.
void PostEnter(CWnd* window)
{
    if (window && window->GetSafeHwnd())
        window->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
}

}  // namespace

// ---- Header ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTreeListHeader, CHeaderCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

bool CTreeListHeader::SetColumnWidth(int column, int width)
{
    // Callers may pass raw widths: anything below the minimum is raised to it, while an index the
    // header does not have is refused.
    if (column < 0 || column >= GetItemCount())
        return false;
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    item.cxy = width < kTreeListMinColumnWidth ? kTreeListMinColumnWidth : width;
    return SetItem(column, &item) != FALSE;
}

// Returns whether a column had to be widened, so that a caller can tell if the widths it knew
// still hold.
bool CTreeListHeader::EnforceMinWidths()
{
    bool changed = false;
    for (int c = 0; c < GetItemCount(); ++c) {
        HDITEMA item = {};
        item.mask = HDI_WIDTH;
        GetItem(c, &item);
        if (item.cxy < kTreeListMinColumnWidth) {
            SetColumnWidth(c, kTreeListMinColumnWidth);
            changed = true;
        }
    }
    if (changed)
        Invalidate();
    return changed;
}

// Scales the columns in proportion to their present widths. With widths 100, 200 and 100 and 800
// pixels to fill, the sum is 400 and the columns become 200, 400 and 200. Division rounds down, so
// a few pixels may stay unused: three columns of 100 fitted to 200 get 66 each, 198 in all.
void CTreeListHeader::FitColumnsToWidth()
{
    CWnd* parent = GetParent();
    const int count = GetItemCount();
    if (!parent || count <= 0)
        return;
    RECT client;
    parent->GetClientRect(&client);
    // The columns fill the width left beside the tree's vertical scroll bar.
    const int width = client.right - ::GetSystemMetrics(SM_CXVSCROLL);
    int sum = 0;
    for (int c = 0; c < count; ++c)
        sum += m_frame ? m_frame->GetTree().GetColumnWidth(c) : 0;
    // Without a frame the sum is 0 and the function ends here; the loop below relies on that when
    // it uses m_frame untested.
    if (sum <= 0 || width <= 0 || sum == width)
        return;
    // Redrawing is off while the widths change one by one, and the Invalidate at the end makes up
    // for the paints held back.
    SendMessage(WM_SETREDRAW, FALSE);
    for (int c = 0; c < count && c < kTreeListColumns; ++c) {
        // Each width is read before it is replaced, so the sum taken above stays the right divisor
        // throughout. The product is formed in 64 bits so that it cannot overflow an int.
        const int fitted = static_cast<int>(static_cast<long long>(width) * m_frame->GetTree().GetColumnWidth(c) / sum);
        SetColumnWidth(c, fitted);
        // The fitted width becomes the one a double-click returns to, and the cleared flag makes
        // the next double-click auto-fit again.
        m_columns[c].m_fitted = 0;
        m_columns[c].m_rememberedWidth = fitted;
    }
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate();
}

// An open editor was placed from the column widths of the moment, so it is committed before the
// native header can start to drag a divider.
void CTreeListHeader::OnLButtonDown(UINT, CPoint)
{
    if (m_frame)
        m_frame->CommitEdit();
    Default();
}

// Switches a column between its auto-fitted width and the remembered one. The column is the first
// whose right edge lies at or beyond the pointer: with widths 120 and 80, x = 120 means column 0,
// x = 121 column 1, and x = 250 no column, which ends the call.
void CTreeListHeader::OnLButtonDblClk(UINT, CPoint point)
{
    if (!m_frame)
        return;
    m_frame->CommitEdit();
    CTreeListCtrl& tree = m_frame->GetTree();
    const int count = GetItemCount();
    int right = 0, column = -1;
    for (int c = 0; c < count && c < kTreeListColumns; ++c) {
        right += tree.GetColumnWidth(c);
        if (right >= point.x) {
            column = c;
            break;
        }
    }
    if (column < 0)
        return;
    if (!m_columns[column].m_fitted) {
        m_columns[column].m_fitted = 1;
        m_frame->AutoFitColumn(column);
    } else {
        m_columns[column].m_fitted = 0;
        SetColumnWidth(column, m_columns[column].m_rememberedWidth);
    }
    // The cached total must follow the new width before the repaint, which draws the rows and
    // their lines up to it.
    tree.RecalcTotalWidth();
    m_frame->RecalcLayout();
    tree.Invalidate();
}

// ---- In-place editors ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTreeListEdit, CEdit)
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

// Enter commits an editor, Escape drops it, Tab and Shift+Tab commit it and go on to the next
// or the previous cell, as the cells of a table do; the dialog never sees the Tab, or it would
// move the focus out of the grid with the editor still open. Ending the edit deletes the
// editor: nothing of it is touched afterwards. F2, the key that opened the cell, keeps it open:
// it must not go on to the main window, where it is a page key.
BOOL EndEditOnKey(CTreeListCtrl* tree, const MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    if (msg->wParam == VK_F2)
        return TRUE;
    if (msg->wParam == VK_TAB) {
        // The high bit of the key state says that Shift is down, which turns Tab into a step
        // backwards.
        tree->EditNextCell((::GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return TRUE;
    }
    if (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE)
        return FALSE;
    // The focus goes back to the grid in both cases; Enter commits the text and Escape drops it.
    tree->EndEdit(true, msg->wParam == VK_RETURN);
    return TRUE;
}

}  // namespace

// The second press of a double-click is looked for first, since it lands on the editor that the
// first click has just opened and would otherwise clear the selection of its text. The key check
// comes last because it may delete this object.
BOOL CTreeListEdit::PreTranslateMessage(MSG* msg)
{
    return m_tree->TakeSecondClick(msg) || EndEditOnKey(m_tree, msg);
}

// Losing the focus commits the cell just as Enter does. The native control handles the loss first,
// and the edit ends later, when the posted key arrives.
void CTreeListEdit::OnKillFocus(CWnd*)
{
    Default();
    PostEnter(this);
}

// A combo box reports these events to its parent window; the reflecting entries bring them back to
// the combo itself.
BEGIN_MESSAGE_MAP(CTreeListCombo, CComboBox)
    ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnKillFocus)
    ON_CONTROL_REFLECT(CBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

BOOL CTreeListCombo::PreTranslateMessage(MSG* msg)
{
    return m_tree->TakeSecondClick(msg) || EndEditOnKey(m_tree, msg);
}

// Reads the edit part and not the list selection, since the user may type a value that is not in
// the list.
CString CTreeListCombo::GetEditText() const
{
    CString text;
    GetWindowText(text);
    return text;
}

// The file dialog takes the focus away while a link is being chosen; the flag keeps that loss from
// committing the cell with the dialog still up.
void CTreeListCombo::OnKillFocus()
{
    if (!m_browsing)
        PostEnter(this);
}

void CTreeListCombo::OnSelChange()
{
    // The choice is read from the list because the edit part does not show the new entry yet when
    // this notification arrives.
    CString choice;
    GetLBText(GetCurSel(), choice);
    if (choice != LoadAppString(IDS_BROWSE_TO_FILE, "(Browse To File)"))
        return;
    m_browsing = 1;
    m_tree->BrowseForLink();
    m_browsing = 0;
    PostEnter(this);
}

// ---- The grid --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTreeListCtrl, CTreeCtrl)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_WM_VSCROLL()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTreeListCtrl::CTreeListCtrl()
    : m_editColumn(0), m_previousEditColumn(0), m_parentFrame(nullptr), m_frame(nullptr), m_horizontalOffset(0),
      m_textEditor(nullptr), m_listEditor(nullptr), m_columnCount(0), m_totalWidth(0), m_rowsCreated(0),
      m_lastClickedRow(nullptr), m_previousClickedRow(nullptr), m_editedRow(nullptr), m_pressed(0),
      m_insertMark(), m_previousInsertMark(), m_dropInto(0), m_draggedRow(nullptr), m_dropTarget(nullptr),
      m_previousDropHighlight(nullptr), m_pressedRow(nullptr), m_dragging(0), m_dragTimerFired(0), m_dragTimer(0),
      m_openingClickTime(0), m_openingClickPoint()
{
}

// EndEdit clears both pointers when it deletes an editor, so this frees what an edit left open,
// and deleting null does nothing.
CTreeListCtrl::~CTreeListCtrl()
{
    delete m_textEditor;
    delete m_listEditor;
}

// The chooser replaces the file dialog for all grids; an empty one brings the dialog back, as
// BrowseForLink tests it before each use.
void CTreeListCtrl::SetLinkChooser(LinkChooser chooser)
{
    LinkChooserHook() = std::move(chooser);
}

int CTreeListCtrl::OnCreate(LPCREATESTRUCT cs)
{
    const int result = (int)Default();
    m_parentFrame = CWnd::FromHandle(cs->hwndParent);
    return result;
}

// Columns.

int CTreeListCtrl::InsertColumn(int index, const CString& title, int alignment, int width)
{
    // Alignment 1 is right, 2 is centred and anything else is left, the same codes that
    // GetColumnAlignment returns and DrawCellText takes. A negative width becomes 100, while 0 is
    // kept.
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
    item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(title));
    item.fmt = HDF_STRING | (alignment == 1 ? HDF_RIGHT : alignment == 2 ? HDF_CENTER : HDF_LEFT);
    item.cxy = width < 0 ? 100 : width;
    const int inserted = m_header.InsertItem(index, &item);
    if (inserted < 0)
        return inserted;
    m_columnCount = m_header.GetItemCount();
    // Gives the header's double-click a width to return to. The array is of fixed size, so columns
    // beyond it get no entry.
    if (inserted < kTreeListColumns)
        m_header.m_columns[inserted].m_rememberedWidth = item.cxy;
    RecalcTotalWidth();
    Invalidate();
    return inserted;
}

// A missing header or column counts as width 0, so callers can add up widths without checking
// first.
int CTreeListCtrl::GetColumnWidth(int column) const
{
    if (!m_header.GetSafeHwnd() || column < 0 || column >= m_header.GetItemCount())
        return 0;
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    m_header.GetItem(column, &item);
    return item.cxy;
}

int CTreeListCtrl::GetColumnAlignment(int column) const
{
    if (!m_header.GetSafeHwnd() || column < 0 || column >= m_header.GetItemCount())
        return 0;
    HDITEMA item = {};
    item.mask = HDI_FORMAT;
    m_header.GetItem(column, &item);
    switch (item.fmt & HDF_JUSTIFYMASK) {
    case HDF_RIGHT:
        return 1;
    case HDF_CENTER:
        return 2;
    default:
        return 0;
    }
}

// The total and the count are cached for painting and hit tests, so this must run after any change
// to the header's columns or widths.
void CTreeListCtrl::RecalcTotalWidth()
{
    m_columnCount = m_header.GetSafeHwnd() ? m_header.GetItemCount() : 0;
    m_totalWidth = 0;
    for (int c = 0; c < m_columnCount; ++c)
        m_totalWidth += GetColumnWidth(c);
}

// Rows.

HTREEITEM CTreeListCtrl::InsertRow(const CString& label, int image, int selectedImage, HTREEITEM parent,
                                   HTREEITEM after)
{
    // The record is made before the native item, which carries its address as item data; from then
    // on the row owns it, and ReleaseRecords frees it. Cells are painted from the record.
    CTreeListItemData* record = new (std::nothrow) CTreeListItemData;
    if (!record)
        return nullptr;
    record->SetColumnText(0, label);
    CTreeListItemData* parentRecord = parent && parent != TVI_ROOT ? GetRowData(parent) : nullptr;
    if (parentRecord) {
        parentRecord->m_hasChildren = 1;
        record->m_parent = parentRecord;
    }
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after ? after : TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>("");
    insert.item.lParam = reinterpret_cast<LPARAM>(record);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    HTREEITEM row = (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)&insert);
    if (!row) {
        // The tree took no item, so nothing else refers to the record and it is freed here.
        delete record;
        return nullptr;
    }
    ++m_rowsCreated;
    if (m_frame)
        m_frame->RecalcLayout();
    return row;
}

// Null comes back for a null row, for the root marker, without a window, and for a row whose data
// has been released. Other methods lean on this and test the record instead of the handle.
CTreeListItemData* CTreeListCtrl::GetRowData(HTREEITEM row) const
{
    if (!row || row == TVI_ROOT || !m_hWnd)
        return nullptr;
    return reinterpret_cast<CTreeListItemData*>(GetItemData(row));
}

// False means either that the row has no record or that the record did not take the text; in both
// cases nothing is repainted.
bool CTreeListCtrl::SetCellText(HTREEITEM row, int column, const CString& text)
{
    CTreeListItemData* record = GetRowData(row);
    if (!record || !record->SetColumnText(column, text))
        return false;
    Invalidate(FALSE);
    return true;
}

bool CTreeListCtrl::SetRowColour(HTREEITEM row, COLORREF colour)
{
    CTreeListItemData* record = GetRowData(row);
    if (!record)
        return false;
    record->SetColour(colour, -1);
    Invalidate(FALSE);
    return true;
}

// Climbs from the row towards the top, and the root itself counts as inside. Drop uses this to
// keep a row from being moved below itself, DeleteRow to find out whether an edit or a drag is
// touched.
bool CTreeListCtrl::IsInSubtree(HTREEITEM row, HTREEITEM root) const
{
    for (HTREEITEM at = row; at; at = GetParentItem(at))
        if (at == root)
            return true;
    return false;
}

// Frees the records of a row and of everything below it but leaves the native items, which the
// caller must delete next. The data is set to 0 so that GetRowData gives null, not a dangling
// pointer, if the row is asked for in between.
void CTreeListCtrl::ReleaseRecords(HTREEITEM row)
{
    for (HTREEITEM child = GetChildItem(row); child; child = GetNextSiblingItem(child))
        ReleaseRecords(child);
    delete GetRowData(row);
    SetItemData(row, 0);
}

bool CTreeListCtrl::DeleteRow(HTREEITEM row)
{
    if (!row || !m_hWnd)
        return false;
    // An editor open on this row or below it would commit into a row that no longer exists.
    if (IsEditing() && m_editedRow && IsInSubtree(m_editedRow, row))
        EndEdit(false, false);
    // A drag of a row that is about to go ends here. MoveSubtree passes this way too when Drop
    // moves a row, so the drag members are already cleared when it returns to Drop.
    if (m_dragging && m_draggedRow && IsInSubtree(m_draggedRow, row)) {
        m_dragging = 0;
        m_draggedRow = m_dropTarget = nullptr;
        ::ReleaseCapture();
    }
    // The parent is asked for now because the row's handle means nothing after DeleteItem.
    HTREEITEM parent = GetParentItem(row);
    ReleaseRecords(row);
    DeleteItem(row);
    if (CTreeListItemData* parentRecord = GetRowData(parent))
        parentRecord->m_hasChildren = GetChildItem(parent) != nullptr;
    // These may name the deleted row, and a later row could be given the same handle, which would
    // make a first click on it look like a second one.
    m_lastClickedRow = m_previousClickedRow = m_pressedRow = nullptr;
    return true;
}

void CTreeListCtrl::DeleteAllRows()
{
    if (!m_hWnd)
        return;
    // Edits end uncommitted before the records go, since EndEdit still reads the edited row.
    EndEdit(false, false);
    SendMessage(WM_SETREDRAW, FALSE);
    // The records are reached through the native items, so this walk has to come before
    // DeleteAllItems.
    for (HTREEITEM row = GetRootItem(); row; row = GetNextSiblingItem(row))
        ReleaseRecords(row);
    DeleteAllItems();
    SendMessage(WM_SETREDRAW, TRUE);
    m_lastClickedRow = m_previousClickedRow = m_editedRow = m_pressedRow = nullptr;
    m_draggedRow = m_dropTarget = nullptr;
    Invalidate();
    if (m_frame)
        m_frame->RecalcLayout();
}

// Opening or closing a row changes how many lines there are, so the frame lays itself out again.
// MoveSubtree calls the base version directly, as it asks for the layout itself afterwards.
void CTreeListCtrl::Expand(HTREEITEM row, UINT code)
{
    CTreeCtrl::Expand(row, code);
    if (m_frame)
        m_frame->RecalcLayout();
}

// Copies a single row without its children. The new record is a full copy of the source's, so it
// refers to the same bar item.
HTREEITEM CTreeListCtrl::CopyRow(HTREEITEM row, HTREEITEM parent, HTREEITEM after)
{
    CTreeListItemData* source = GetRowData(row);
    if (!source)
        return nullptr;
    CTreeListItemData* record = new (std::nothrow) CTreeListItemData(*source);
    if (!record)
        return nullptr;
    // The images are kept by the native item and not in the record, so they are asked for
    // separately.
    TVITEMA info = {};
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.hItem = row;
    SendMessage(TVM_GETITEMA, 0, (LPARAM)&info);
    // An add row goes to the end of its new parent; other rows are kept in front of the add row
    // that stands there.
    after = source->IsAddRow() ? TVI_LAST : PlaceBeforeAddRow(parent, after);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>("");
    insert.item.lParam = reinterpret_cast<LPARAM>(record);
    insert.item.iImage = info.iImage;
    insert.item.iSelectedImage = info.iSelectedImage;
    HTREEITEM copy = (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)&insert);
    if (!copy) {
        delete record;
        return nullptr;
    }
    CTreeListItemData* parentRecord = GetRowData(parent);
    // The copied record still points to the old parent's record and must be given the new one,
    // which is null for a top-level row.
    record->m_parent = parentRecord;
    if (parentRecord)
        parentRecord->m_hasChildren = 1;
    ++m_rowsCreated;
    return copy;
}

// The native tree cannot move an item, so the row is copied, its children are moved under the copy
// one by one, and the old row is deleted. The new parent must not lie inside the moved row. The
// old handle is dead afterwards; callers go on with the returned one.
HTREEITEM CTreeListCtrl::MoveSubtree(HTREEITEM row, HTREEITEM newParent, HTREEITEM after)
{
    // The children are listed first because each recursive call deletes the child it has moved,
    // which would cut a walk along the siblings short.
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = GetChildItem(row); child; child = GetNextSiblingItem(child))
        children.push_back(child);
    const bool expanded = (SendMessage(TVM_GETITEMSTATE, (WPARAM)row, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    HTREEITEM copy = CopyRow(row, newParent, after);
    if (!copy)
        return nullptr;
    for (HTREEITEM child : children)
        MoveSubtree(child, copy, TVI_LAST);
    DeleteRow(row);
    // Done last, because the native tree does not expand an item that has no children yet.
    if (expanded)
        CTreeCtrl::Expand(copy, TVE_EXPAND);
    if (m_frame)
        m_frame->RecalcLayout();
    return copy;
}

// Puts back the add rows that a move may have left missing: a button or menu row without children
// gets an "add menu" row, and a top-level button row with nothing after it gets the "add button"
// row. When that row is present it stands last, so no button row is without a next sibling.
void CTreeListCtrl::EnsureAddRows(HTREEITEM row)
{
    CTreeListItemData* record = GetRowData(row);
    if (!record || !m_frame)
        return;
    const bool realRow = record->m_kind == kTreeListButtonRow || record->m_kind == kTreeListMenuRow;
    if (realRow && !GetChildItem(row))
        m_frame->InsertRow(kTreeListAddMenuRow, row, TVI_LAST, CString(), 0);
    if (record->m_kind == kTreeListButtonRow && !GetParentItem(row) && !GetNextSiblingItem(row))
        m_frame->InsertRow(kTreeListAddButtonRow, nullptr, TVI_LAST, CString(), 0);
}

// Turns the row into a real one in place, so its handle stays good and EditNextCell can go on to
// its next cell. A fresh add row of the former kind then goes to the end under the same parent,
// and the new row gets an "add menu" row of its own below it.
void CTreeListCtrl::ConvertAddRow(HTREEITEM row)
{
    CTreeListItemData* record = GetRowData(row);
    if (!record || !record->IsAddRow() || !m_frame)
        return;
    // The kind is overwritten below but is still needed for the add row that takes this one's
    // place.
    const int formerKind = record->m_kind;
    record->SetColour(0, -1);
    TVITEMA info = {};
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.hItem = row;
    if (formerKind == kTreeListAddMenuRow) {
        record->m_kind = kTreeListMenuRow;
        record->SetColumnText(3, LoadAppString(IDS_MENU_UNUSED, "Unused"));
        record->SetColour(kUnusedCellColour, 3);
        info.iImage = info.iSelectedImage = 2;
    } else {
        record->m_kind = kTreeListButtonRow;
        info.iImage = info.iSelectedImage = 1;
    }
    SendMessage(TVM_SETITEMA, 0, (LPARAM)&info);
    m_frame->InsertRow(formerKind, GetParentItem(row), TVI_LAST, CString(), 0);
    if (!GetChildItem(row))
        m_frame->InsertRow(kTreeListAddMenuRow, row, TVI_LAST, CString(), 0);
    Invalidate(FALSE);
}

// Changes just a null or TVI_LAST position; any other is returned as given. With children A, B and
// an add row the answer is B; with the add row alone it is TVI_FIRST; without an add row at the
// end it is TVI_LAST.
HTREEITEM CTreeListCtrl::PlaceBeforeAddRow(HTREEITEM parent, HTREEITEM after) const
{
    if (after && after != TVI_LAST)
        return after;
    HTREEITEM last = nullptr;
    for (HTREEITEM child = parent ? GetChildItem(parent) : GetRootItem(); child; child = GetNextSiblingItem(child))
        last = child;
    const CTreeListItemData* lastRecord = GetRowData(last);
    if (!lastRecord || !lastRecord->IsAddRow())
        return TVI_LAST;
    HTREEITEM before = GetPrevSiblingItem(last);
    return before ? before : TVI_FIRST;
}

// Counts the earlier siblings of the same kind, so rows of other kinds do not shift the position.
// In A, B, add row, where A and B are button rows, B has index 1. A row without a record gives -1.
int CTreeListCtrl::GetSiblingIndex(HTREEITEM row) const
{
    const CTreeListItemData* record = GetRowData(row);
    if (!record)
        return -1;
    HTREEITEM parent = GetParentItem(row);
    int index = 0;
    for (HTREEITEM at = parent ? GetChildItem(parent) : GetRootItem(); at; at = GetNextSiblingItem(at)) {
        if (at == row)
            return index;
        const CTreeListItemData* other = GetRowData(at);
        if (other && other->m_kind == record->m_kind)
            ++index;
    }
    return -1;
}

// Buttons stand at the top level, so no deeper rows are searched, and the add row is not counted.
int CTreeListCtrl::CountButtonRows() const
{
    int count = 0;
    for (HTREEITEM at = GetRootItem(); at; at = GetNextSiblingItem(at)) {
        const CTreeListItemData* record = GetRowData(at);
        if (record && record->m_kind == kTreeListButtonRow)
            ++count;
    }
    return count;
}

// Editing.

void CTreeListCtrl::SetEditColumn(int column)
{
    m_previousEditColumn = m_editColumn;
    m_editColumn = column;
}

// Also makes the column found the edit column, which BeginEdit then uses. With widths 100 and 80
// and an offset of -30, x = 90 is content position 120 and gives column 1. Both edges are
// excluded, so position 100 gives column 0, as does a point right of the last column.
int CTreeListCtrl::ColumnFromPoint(int x)
{
    const int content = x - m_horizontalOffset;
    int left = 0, found = 0;
    for (int c = 0; c < m_columnCount; ++c) {
        const int right = left + GetColumnWidth(c);
        if (content > left && content < right) {
            found = c;
            break;
        }
        left = right;
    }
    SetEditColumn(found);
    return found;
}

// A row may be lower than a line of the window's font, and an edit control that is too low for
// its line cuts the line's top off: the dots of an "Ü" vanish and the cell reads "Uber". The
// editor grows to a whole line and its border, centred on the row and kept inside the window.
void CTreeListCtrl::FitEditorHeight(HFONT font, RECT& cell)
{
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics = {};
    const BOOL measured = ::GetTextMetricsA(dc, &metrics);
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    if (!measured)
        return;
    // With a line of 16 pixels and a border of 1 the editor needs 16 + 2 + 2 = 20. A cell from 100
    // to 116 then becomes 98 to 118; in a window that ends at 110 it is pushed up to 90 to 110.
    const int needed = metrics.tmHeight + 2 * ::GetSystemMetrics(SM_CYBORDER) + 2;
    const int height = cell.bottom - cell.top;
    if (height >= needed)
        return;
    RECT client;
    GetClientRect(&client);
    cell.top -= (needed - height) / 2;
    if (cell.top + needed > client.bottom)
        cell.top = client.bottom - needed;
    // Tested last, so the top edge wins when the window is lower than the editor.
    if (cell.top < 0)
        cell.top = 0;
    cell.bottom = cell.top + needed;
}

// Opens an editor over the cell in the current edit column, of the selected row when row is null.
// It may return without opening one, so callers ask IsEditing afterwards.
void CTreeListCtrl::BeginEdit(HTREEITEM row)
{
    // Cleared for every edit; OnLButtonUp sets it again after a click, so an editor opened by a
    // key does not take the next click for half of a double-click.
    m_openingClickTime = 0;
    if (m_dragging)
        return;
    if (IsEditing())
        EndEdit(false, true);
    if (!row)
        row = GetSelectedItem();
    // Fetched after the previous edit has ended, because the receiver of that edit's notice may
    // have changed the rows.
    CTreeListItemData* record = GetRowData(row);
    if (!record || !CanEditCell(row, m_editColumn))
        return;
    m_editedRow = row;

    // An add row offers a suggested name instead of its own label. EndEdit takes that name even
    // when the user leaves it as it is.
    CString initial = record->GetColumnText(m_editColumn);
    if (record->m_kind == kTreeListAddButtonRow)
        initial = LoadAppString(IDS_NEW_BUTTON_TEXT, "Button Text");
    else if (record->m_kind == kTreeListAddMenuRow)
        initial = LoadAppString(IDS_NEW_MENU_TEXT, "Menu Text");

    // The rectangle covers the label part alone, so a column 0 editor starts after the indent and
    // the image. Other columns start at their own left edge: with widths 150 and 100, column 1
    // runs from 150 to 250, and an offset of -40 puts it at 110 to 210 in the window.
    RECT cell;
    GetItemRect(row, &cell, TRUE);
    int left = 0;
    for (int c = 0; c < m_editColumn; ++c)
        left += GetColumnWidth(c);
    const int right = left + GetColumnWidth(m_editColumn);
    if (m_editColumn != 0)
        cell.left = left;
    cell.right = right;
    // In a deeply nested row the label may begin beyond the end of column 0; the editor still gets
    // a usable width.
    if (cell.right <= cell.left)
        cell.right = cell.left + kTreeListMinColumnWidth;
    ::OffsetRect(&cell, m_horizontalOffset, 0);
    RECT client;
    GetClientRect(&client);
    // Finds how far to scroll to show the cell. In a window 300 wide, a cell from 250 to 400 hangs
    // over by 100 and moves to 150 to 300. A cell from 40 to 400 moves by just 40, since its start
    // must not leave the window on the left.
    int shift = 0;
    if (cell.left < 0)
        shift = -cell.left;
    else if (cell.right > client.right)
        shift = -std::min<int>(cell.right - client.right, cell.left);
    if (shift && m_frame) {
        // Scroll positions count upwards as the offset goes down: an offset of -40 and a shift of
        // -100 ask for position 140. The cell is moved by the same shift to stay over its column.
        m_frame->SetScrollPosition(-(m_horizontalOffset + shift));
        ::OffsetRect(&cell, shift, 0);
        Invalidate(FALSE);
    }

    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    // The link and target columns offer a list but also take typed text; the others get a plain
    // edit box.
    if (m_editColumn == 1 || m_editColumn == 2) {
        CTreeListCombo* list = new (std::nothrow) CTreeListCombo(this, row, m_editColumn);
        if (!list)
            return;
        // The height given to a combo box includes its dropped list, hence the extra 100. The
        // window is created hidden and shown once it is filled.
        if (!list->CreateEx(0, "COMBOBOX", "",
                            WS_CHILD | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS,
                            cell.left - 1, cell.top - 1, cell.right - cell.left, cell.bottom - cell.top + 100, m_hWnd,
                            (HMENU)(UINT_PTR)IDC_TREELIST_COMBO)) {
            delete list;
            m_editedRow = nullptr;
            return;
        }
        list->SendMessage(WM_SETFONT, (WPARAM)font, FALSE);
        list->SendMessage(CB_LIMITTEXT, kMaxCellText);
        if (m_editColumn == 2) {
            // The five target ids must be consecutive and in the order of the fallback texts, as
            // the id's distance from the first one is the index.
            for (UINT id = IDS_TARGET_NONE; id <= IDS_TARGET_BLANK; ++id) {
                static const char* const fallback[] = {"(none)", "_self", "_parent", "_top", "_blank"};
                list->AddString(LoadAppString(id, fallback[id - IDS_TARGET_NONE]));
            }
        } else {
            // The bar supplies the link choices for this row's item; without a bar, browsing for a
            // file is the one entry.
            std::vector<CString> choices;
            if (CNavBar* bar = GetNavBarServices().GetNavBar())
                bar->GetURLChoices(record->m_item, choices);
            else
                choices.push_back(LoadAppString(IDS_BROWSE_TO_FILE, "(Browse To File)"));
            for (const CString& choice : choices)
                list->AddString(choice);
        }
        // Selecting an entry also writes it into the edit part, so the cell's own text must be set
        // after it.
        list->SetCurSel(0);
        list->SetWindowText(initial);
        m_listEditor = list;
        list->ShowWindow(SW_SHOW);
        list->SetFocus();
        list->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    } else {
        CTreeListEdit* edit = new (std::nothrow) CTreeListEdit(this, row, m_editColumn);
        if (!edit)
            return;
        FitEditorHeight(font, cell);
        if (!edit->CreateEx(0, "EDIT", "", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, cell.left, cell.top,
                            cell.right - cell.left, cell.bottom - cell.top, m_hWnd,
                            (HMENU)(UINT_PTR)IDC_TREELIST_EDIT)) {
            delete edit;
            m_editedRow = nullptr;
            return;
        }
        edit->SendMessage(WM_SETFONT, (WPARAM)font, FALSE);
        edit->LimitText(kMaxCellText);
        edit->SetWindowText(initial);
        m_textEditor = edit;
        edit->ShowWindow(SW_SHOW);
        edit->SetFocus();
        edit->SetSel(0, -1);
    }
}

// Closes the open editor, storing its text when commit is set. It does nothing when no editor is
// open, so callers need not check first.
void CTreeListCtrl::EndEdit(bool focus, bool commit)
{
    CTreeListEdit* text = m_textEditor;
    CTreeListCombo* list = m_listEditor;
    // Cleared before anything else: destroying an editor and notifying the parent can lead back
    // here, and the nested call must find nothing left to end.
    m_textEditor = nullptr;
    m_listEditor = nullptr;
    if (!text && !list)
        return;
    HTREEITEM row = m_editedRow;
    CTreeListItemData* record = GetRowData(row);
    int column = m_editColumn;
    bool replaced = false;
    if (text) {
        // The editor knows the column it was opened for; m_editColumn may have been set to another
        // one since.
        column = text->m_column;
        if (commit && record) {
            CString value;
            text->GetWindowText(value);
            // An unchanged cell changes nothing in the bar; an add row takes any text but its own.
            const bool changed = record->IsAddRow() || value != record->GetColumnText(column);
            // Leaving or retyping the "add" label, in whatever case, does not fill the row.
            if (changed && value.CompareNoCase(AddTextOf(record)) != 0)
                replaced = record->SetColumnText(column, value);
        }
        text->DestroyWindow();
        delete text;
    }
    if (list) {
        column = list->m_column;
        if (commit && record) {
            CString value = list->GetEditText();
            // The check also trims the text in place, so the trimmed form is what gets compared
            // and stored.
            if (ValidateCellText(value, column) && value != record->GetColumnText(column))
                replaced = record->SetColumnText(column, value);
        }
        list->DestroyWindow();
        delete list;
    }
    if (replaced) {
        // NotifyParent reports m_editColumn, so it must name the cell just stored.
        m_editColumn = column;
        NotifyParent(kTreeListCellEdited, row);
        record = GetRowData(row);  // the receiver may have changed the grid
        if (record && record->IsAddRow()) {
            // A filled add row is announced twice: first as an edited cell, then as filled, with
            // its column 3 text already in place. It is converted after both, so the receiver
            // still finds the add kind on the record.
            record->SetColumnText(3, record->m_kind == kTreeListAddButtonRow ? LoadAppString(IDS_BUTTON_NAME, "(Button Name)")
                                                                             : LoadAppString(IDS_MENU_UNUSED, "Unused"));
            NotifyParent(kTreeListAddRowFilled, row);
            ConvertAddRow(row);
        }
        Invalidate(FALSE);
    }
    m_editedRow = nullptr;
    if (focus && m_hWnd)
        SetFocus();
}

// In an add row just the label can be edited, and a menu row's column 3 is fixed.
bool CTreeListCtrl::CanEditCell(HTREEITEM row, int column) const
{
    const CTreeListItemData* record = GetRowData(row);
    if (!record || column < 0 || column >= kTreeListColumns)
        return false;
    if (record->IsAddRow() && column > 0)
        return false;
    return !(record->m_kind == kTreeListMenuRow && column == 3);
}

void CTreeListCtrl::EditNextCell(bool backwards)
{
    HTREEITEM row = m_editedRow;
    // Read before EndEdit, which deletes the editor that holds it.
    int column = m_textEditor ? m_textEditor->m_column : m_listEditor ? m_listEditor->m_column : m_editColumn;
    // A filled add row stays where it is as the new button or item; its next cell is the
    // new one's link.
    EndEdit(false, true);
    const int columns = std::min(m_columnCount > 0 ? m_columnCount : kTreeListColumns, (int)kTreeListColumns);
    // Steps cell by cell and wraps at the row's end, passing over cells that CanEditCell refuses.
    // In a grid of four columns, Tab from column 2 of a menu row skips column 3 and opens column 0
    // of the next row. Rows below a collapsed one are left out. Past the first or last row the
    // loop ends and the grid takes the focus.
    while (row && GetRowData(row)) {
        column += backwards ? -1 : 1;
        if (column < 0 || column >= columns) {
            row = GetNextItem(row, backwards ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE);
            column = backwards ? columns - 1 : 0;
            if (!row)
                break;
        }
        if (CanEditCell(row, column)) {
            if (GetSelectedItem() != row)
                SelectItem(row);
            SetEditColumn(column);
            BeginEdit(row);
            if (IsEditing())
                return;
        }
    }
    if (m_hWnd)
        SetFocus();
}

// Cleans the text in place and tells whether it may be stored. For a target, quotes are removed
// and "(none)" becomes an empty text; for a link, the "(Browse To File)" entry is an action and no
// value, so it is refused. Columns without a list are refused as well.
bool CTreeListCtrl::ValidateCellText(CString& text, int column)
{
    text.TrimLeft();
    text.TrimRight();
    if (column == 1) {
        // The link is kept as the user typed it; whoever writes it into a page escapes it there.
        if (text == LoadAppString(IDS_BROWSE_TO_FILE, "(Browse To File)"))
            return false;
        if (text.GetLength() > kMaxCellText)
            text = text.Left(kMaxCellText);
        return true;
    }
    if (column == 2) {
        text.Remove('"');
        if (text == LoadAppString(IDS_TARGET_NONE, "(none)"))
            text.Empty();
        return true;
    }
    return false;
}

// Returns true when a new link was chosen. The item gets it at once; the row's record follows when
// the edit is committed with the text put into the list here.
bool CTreeListCtrl::BrowseForLink()
{
    CTreeListCombo* list = m_listEditor;
    if (!list)
        return false;
    CTreeListItemData* record = GetRowData(list->m_row);
    const CString start = GetNavBarServices().GetExportFolder();
    CString chosen;
    const LinkChooser& hook = LinkChooserHook();
    const bool ok = hook ? hook(this, start, chosen) : RunLinkDialog(this, start, chosen);
    // The dialog runs its own message loop, in which the edit may end. Just the pointer is
    // compared, because the object behind it may be gone.
    if (m_listEditor != list)
        return false;  // the editor went while the dialog was up
    // Selects the matching entry when there is one and then sets the text, so a link that is not
    // in the list is shown too.
    const auto showText = [list](const CString& text) {
        const int index = list->FindStringExact(-1, text);
        if (index >= 0)
            list->SetCurSel(index);
        list->SetWindowText(text);
    };
    // After a cancelled choice the stored link replaces the "(Browse To File)" text that the
    // selection left in the cell.
    if (!ok || chosen.IsEmpty()) {
        showText(record ? record->GetColumnText(1) : CString());
        return false;
    }
    CNavBarItem* item = record ? record->m_item : nullptr;
    if (item && chosen.CompareNoCase(item->GetURL()) == 0) {
        showText(chosen);
        return false;
    }
    // Inserted at the top, so that index 0 selected next is the new entry.
    list->SendMessage(CB_INSERTSTRING, 0, (LPARAM)(LPCSTR)chosen);
    list->SetCurSel(0);
    list->SetWindowText(chosen);
    if (item)
        item->SetURL(chosen, true);
    return true;
}

// The notice is sent, not posted, so it can live on the stack, and the receiver has finished,
// perhaps after changing the grid, when this returns. A move has its own code and carries the
// row's new place among its kind; other actions carry -1.
void CTreeListCtrl::NotifyParent(int action, HTREEITEM row)
{
    NMTREELIST notice = {};
    notice.hdr.hwndFrom = m_hWnd;
    notice.hdr.idFrom = 0;
    notice.hdr.code = action == kTreeListRowMoved ? kTreeListMovedCode : kTreeListNotifyCode;
    notice.row = row;
    notice.parentRow = GetParentItem(row);
    notice.action = action;
    notice.column = m_editColumn;
    notice.position = action == kTreeListRowMoved ? GetSiblingIndex(row) : -1;
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageA(parent, WM_NOTIFY, (WPARAM)GetDlgCtrlID(), (LPARAM)&notice);
}

void CTreeListCtrl::UpdateScrollBars()
{
    if (m_frame)
        m_frame->RecalcLayout();
}

// Moves the view by one row per call without changing the selection, and does nothing at either
// end.
void CTreeListCtrl::AutoScroll(bool down)
{
    HTREEITEM first = GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
    if (!first)
        return;
    HTREEITEM next = GetNextItem(first, down ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE);
    if (next) {
        SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, (LPARAM)next);
        Invalidate(FALSE);
    }
}

// Painting.

BOOL CTreeListCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the paint fills the whole client area
}

// Ampersands are drawn as they are, with no underlining, and text that does not fit ends in an
// ellipsis.
void CTreeListCtrl::DrawCellText(HDC dc, const CString& text, RECT cell, int alignment)
{
    if (text.IsEmpty() || cell.right - cell.left < 2)
        return;
    cell.right -= 2;
    const int length = text.GetLength() > kMaxCellText ? kMaxCellText : text.GetLength();
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    format |= alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : DT_LEFT;
    ::DrawTextA(dc, text, length, &cell, format);
}

// Draws into a memory bitmap and copies it to the window in one step, which avoids flicker. The
// native tree paints first, then the grid goes over it with texts, highlight and lines from the
// records. The origin returns to 0 before the copy, or the picture would be shifted twice.
void CTreeListCtrl::OnPaint()
{
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    // An empty window still gets a bitmap of one pixel by one.
    const int width = client.right > 0 ? client.right : 1, height = client.bottom > 0 ? client.bottom : 1;
    HDC memory = ::CreateCompatibleDC(paint);
    HBITMAP bitmap = ::CreateCompatibleBitmap(paint, width, height);
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    ::FillRect(memory, &client, ::GetSysColorBrush(COLOR_WINDOW));
    // Everything scrolls with the header: the origin moves by the horizontal offset.
    ::SetViewportOrgEx(memory, m_horizontalOffset, 0, nullptr);
    // Calls the native window procedure directly, with the memory DC as the paint target; sending
    // the message to the window would come back into this handler.
    if (m_superProc)
        ::CallWindowProcA(m_superProc, m_hWnd, WM_PAINT, (WPARAM)memory, 0);

    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    HGDIOBJ oldFont = font ? ::SelectObject(memory, font) : nullptr;
    HPEN pen = ::CreatePen(PS_SOLID, 1, kGridLineColour);
    HGDIOBJ oldPen = ::SelectObject(memory, pen);
    ::SetBkMode(memory, TRANSPARENT);

    // The mark is kept in content coordinates, which the shifted origin turns into window ones.
    if (m_dragging && !m_dropInto && !::IsRectEmpty(&m_insertMark))
        ::FillRect(memory, &m_insertMark, ::GetSysColorBrush(COLOR_HIGHLIGHT));

    const bool focused = ::GetFocus() == m_hWnd;
    const int column0Right = GetColumnWidth(0);
    for (HTREEITEM row = GetNextItem(nullptr, TVGN_FIRSTVISIBLE); row; row = GetNextItem(row, TVGN_NEXTVISIBLE)) {
        RECT label;
        if (!GetItemRect(row, &label, TRUE))
            break;
        // The next "visible" row is any row not hidden by a collapsed parent, even below the
        // window, so the walk has to be stopped here.
        if (label.top >= client.bottom)
            break;
        const CTreeListItemData* record = GetRowData(row);
        if (!record)
            continue;
        RECT line = label;
        // A deeply nested label may start beyond column 0; the line then begins at that column's
        // edge, so the highlight still covers the other cells.
        if (m_columnCount >= 2 && line.left > column0Right)
            line.left = column0Right;
        line.right = m_totalWidth - 1;
        const UINT state = (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)row, TVIS_SELECTED | TVIS_DROPHILITED);
        const bool highlighted = (state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
        // A drop target looks like a selected row. The highlight's text colour must hold for the
        // whole row, so the cells' own colours and the grid lines are left out.
        if (highlighted) {
            ::FillRect(memory, &line, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            ::SetTextColor(memory, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        if (record->IsAddRow()) {
            // An add row has no link, target or alt text: its label runs on across those cells,
            // which a nested row's would otherwise end in ("(Double-Click To Add ...").
            if (!highlighted)
                ::SetTextColor(memory, record->GetColour(0));
            DrawCellText(memory, record->GetColumnText(0), RECT{line.left + 2, line.top, line.right, line.bottom}, 0);
            if (!highlighted) {
                ::MoveToEx(memory, 0, line.bottom - 1, nullptr);
                ::LineTo(memory, m_totalWidth - 1, line.bottom - 1);
            } else if (focused) {
                ::DrawFocusRect(memory, &line);
            }
            continue;
        }
        int left = 0;
        for (int c = 0; c < m_columnCount || (c == 0 && m_columnCount == 0); ++c) {
            const int columnWidth = m_columnCount ? GetColumnWidth(c) : m_totalWidth;
            const int right = left + columnWidth;
            RECT cell = {c == 0 ? line.left + 2 : left, line.top, right, line.bottom};
            if (!highlighted)
                ::SetTextColor(memory, record->GetColour(c));
            DrawCellText(memory, record->GetColumnText(c), cell, GetColumnAlignment(c));
            if (!highlighted) {
                ::MoveToEx(memory, right - 2, line.top, nullptr);
                ::LineTo(memory, right - 2, line.bottom);
            }
            left = right;
        }
        if (!highlighted) {
            ::MoveToEx(memory, 0, line.bottom - 1, nullptr);
            ::LineTo(memory, m_totalWidth - 1, line.bottom - 1);
        } else if (focused) {
            ::DrawFocusRect(memory, &line);
        }
    }

    ::SelectObject(memory, oldPen);
    ::DeleteObject(pen);
    if (oldFont)
        ::SelectObject(memory, oldFont);
    ::SetViewportOrgEx(memory, 0, 0, nullptr);
    ::BitBlt(paint, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

// Mouse.

namespace {

// The row under a client point and where on it: the native tree knows only its own
// coordinates, so the horizontal offset comes off first, and a point right of its window
// still names the row of its line.
HTREEITEM RowAt(const CTreeListCtrl& tree, CPoint point, int offset, UINT* where)
{
    RECT client;
    tree.GetClientRect(&client);
    POINT content = {point.x - offset, point.y};
    UINT flags = 0;
    HTREEITEM row = nullptr;
    // With an offset of -60 in a window 300 wide, a click at x = 280 is content position 340,
    // outside what the native tree can test. The line is then looked up at x = 0 and reported as
    // right of the item.
    if (content.x >= 0 && content.x < client.right) {
        row = tree.HitTest(content, &flags);
    } else {
        row = tree.HitTest(POINT{0, point.y}, &flags);
        if (row)
            flags = TVHT_ONITEMRIGHT;
    }
    if (where)
        *where = row ? flags : 0;
    return row;
}

}  // namespace

// Selects, toggles and sets the focus itself instead of passing the press on, since the native
// handler would take the point without the horizontal offset.
void CTreeListCtrl::OnLButtonDown(UINT, CPoint point)
{
    RECT client;
    GetClientRect(&client);
    if (!::PtInRect(&client, point))
        return;
    m_pressed = 1;
    UINT where = 0;
    HTREEITEM row = RowAt(*this, point, m_horizontalOffset, &where);
    // Kept for BeginDrag, as the pointer may be over another row by the time a drag may start.
    m_pressedRow = row;
    if (row && (where & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT | TVHT_ONITEMBUTTON))) {
        SelectItem(row);
        const bool inColumn0 = m_columnCount == 0 || point.x - m_horizontalOffset < GetColumnWidth(0);
        if ((where & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMBUTTON)) && inColumn0)
            Expand(row, TVE_TOGGLE);
    }
    SetFocus();
    if (!m_dragging)
        UpdateScrollBars();
    m_dragTimerFired = 0;
    // A drag can start once this timer has fired, so a quick click with a slight movement stays a
    // click.
    m_dragTimer = SetTimer(kTreeListDragTimer, kTreeListDragDelay);
    Invalidate(FALSE);
}

void CTreeListCtrl::OnTimer(UINT_PTR id)
{
    if (id != kTreeListDragTimer) {
        Default();
        return;
    }
    m_dragTimerFired = 1;
    // The timer is used once per press, so it is stopped at its first tick.
    KillTimer(kTreeListDragTimer);
    m_dragTimer = 0;
}

// A row is selected by the first click and opened by the next one on it. The first click on A
// leaves A as the last clicked row; the second finds A as the previous one and edits the cell
// under the pointer. A click on B in between starts over.
void CTreeListCtrl::OnLButtonUp(UINT, CPoint point)
{
    Default();
    if (m_dragging) {
        Drop(point);
        return;
    }
    UINT where = 0;
    HTREEITEM row = RowAt(*this, point, m_horizontalOffset, &where);
    m_previousClickedRow = m_lastClickedRow;
    m_lastClickedRow = row;
    m_pressed = 0;
    m_dragTimerFired = 0;
    if (m_dragTimer) {
        KillTimer(kTreeListDragTimer);
        m_dragTimer = 0;
    }
    if (row && row == m_previousClickedRow) {
        const int column = ColumnFromPoint(point.x);
        // In column 0 a click on the image or the expand button does not open the label.
        if (column > 0 || (where & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT))) {
            BeginEdit(row);
            if (IsEditing()) {
                const DWORD at = ::GetMessagePos();
                m_openingClickTime = static_cast<DWORD>(::GetMessageTime());
                // Remembers the click in screen coordinates for TakeSecondClick. The halves are
                // signed, so that a monitor left of or above the main one works: 0xFFF6 is -10,
                // not 65526.
                m_openingClickPoint = POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
            }
            return;
        }
    }
    if (CWnd* frame = m_parentFrame) {
        if (HWND panel = ::GetParent(frame->GetSafeHwnd()))
            ::SendMessageA(panel, WM_LBUTTONUP, 0, 0);
    }
    SetFocus();
}

bool CTreeListCtrl::TakeSecondClick(const MSG* msg)
{
    if (msg->message != WM_LBUTTONDOWN && msg->message != WM_LBUTTONDBLCLK)
        return false;
    // Taken and cleared at once, so at most one click is held back per opened editor. The unsigned
    // difference tested below also holds when the tick count wraps: opened at 0xFFFFFFF0 and
    // clicked at 0x10 gives 32 milliseconds.
    const DWORD opened = m_openingClickTime;
    m_openingClickTime = 0;
    // The system's own rule for a double-click: soon enough, and near enough the first click.
    if (!opened || msg->time - opened > ::GetDoubleClickTime() ||
        std::abs(msg->pt.x - m_openingClickPoint.x) > ::GetSystemMetrics(SM_CXDOUBLECLK) / 2 ||
        std::abs(msg->pt.y - m_openingClickPoint.y) > ::GetSystemMetrics(SM_CYDOUBLECLK) / 2)
        return false;
    // The click is swallowed, and the whole text is selected again, so typing replaces it just as
    // after a single click.
    if (m_textEditor) {
        m_textEditor->SetFocus();
        m_textEditor->SetSel(0, -1);
    } else if (m_listEditor) {
        m_listEditor->SetFocus();
        m_listEditor->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    } else {
        return false;
    }
    return true;
}

void CTreeListCtrl::OnLButtonDblClk(UINT, CPoint)
{
    SetFocus();
    Default();
}

void CTreeListCtrl::BeginDrag(CPoint point)
{
    // The open edit is committed first, while the rows are still in place.
    if (IsEditing())
        EndEdit(false, true);
    // The row pressed is the one dragged, however far the pointer went before the delay passed.
    HTREEITEM row = m_pressedRow ? m_pressedRow : RowAt(*this, point, m_horizontalOffset, nullptr);
    const CTreeListItemData* record = GetRowData(row);
    if (!record || record->IsAddRow())
        return;
    m_draggedRow = row;
    m_dropTarget = nullptr;
    // With the mouse captured, moves outside the window still arrive, which AutoScroll needs, and
    // so does the release of the button.
    SetCapture();
    m_dragging = 1;
}

// Marks are kept in content coordinates, so a copy is shifted to window coordinates before it is
// invalidated.
void CTreeListCtrl::RepaintMark(const RECT& mark)
{
    if (::IsRectEmpty(&mark))
        return;
    RECT shown = mark;
    ::OffsetRect(&shown, m_horizontalOffset, 0);
    ::InvalidateRect(m_hWnd, &shown, FALSE);
}

// Says what a drop on the target would do: 0 nothing, 1 refused, 2 before it, 3 after it, 4 into
// it as first child. It also sets the insert mark and m_dropInto to match, which OnMouseMove and
// OnPaint read.
int CTreeListCtrl::GetDropPosition(HTREEITEM target, CPoint point, bool setCursor)
{
    m_previousInsertMark = m_insertMark;
    ::SetRectEmpty(&m_insertMark);
    m_dropInto = 0;
    const CTreeListItemData* dragged = GetRowData(m_draggedRow);
    const CTreeListItemData* over = GetRowData(target);
    int position = 0;
    if (!dragged || !over || target == m_draggedRow) {
        if (setCursor)
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    } else if (over->IsAddRow() || (dragged->m_kind == kTreeListButtonRow && over->m_kind != kTreeListButtonRow)) {
        position = 1;
        if (setCursor)
            ::SetCursor(::LoadCursor(nullptr, IDC_NO));
    } else {
        RECT r;
        GetItemRect(target, &r, TRUE);
        r.right = m_totalWidth - 3;
        const int y = point.y;
        bool upper = false, lower = false;
        if (dragged->m_kind == kTreeListButtonRow) {
            // A button goes before or after another button, split at the middle: over a row from
            // 100 to 120, y = 105 gives 2 and y = 112 gives 3.
            const int middle = (r.top + r.bottom) / 2;
            upper = y >= r.top && y < middle;
            lower = y >= middle && y < r.bottom;
        } else if (over->m_kind == kTreeListMenuRow) {
            // Four pixels at each edge of a menu row mean before or after, and the rest means into
            // it: over a row from 100 to 120, y = 102 gives 2, y = 117 gives 3 and y = 110 gives
            // 4. An item over a button row goes into it.
            upper = y >= r.top && y < r.top + 4;
            lower = y >= r.bottom - 4 && y < r.bottom;
        }
        if (upper) {
            position = 2;
            m_insertMark = RECT{r.left, r.top - 2, r.right, r.top + 2};
        } else if (lower) {
            position = 3;
            m_insertMark = RECT{r.left, r.bottom - 2, r.right, r.bottom + 2};
        } else {
            position = 4;
            m_dropInto = 1;
        }
        if (setCursor)
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
    // Old and new mark are repainted when they differ, so moving within the same zone does not
    // redraw anything.
    if (!::EqualRect(&m_insertMark, &m_previousInsertMark)) {
        RepaintMark(m_previousInsertMark);
        RepaintMark(m_insertMark);
    }
    return position;
}

void CTreeListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_dragging) {
        if (flags & MK_LBUTTON) {
            const CTreeListItemData* record = GetRowData(RowAt(*this, point, m_horizontalOffset, nullptr));
            // Moving over an add row with the button down gives up the press, so no drag starts
            // from it.
            if (record && record->IsAddRow())
                m_pressed = 0;
            else if (m_pressed && m_dragTimerFired)
                BeginDrag(point);
        }
        Default();
        return;
    }
    RECT client;
    GetClientRect(&client);
    const bool inside = ::PtInRect(&client, point) != FALSE;
    HTREEITEM row = inside ? RowAt(*this, point, m_horizontalOffset, nullptr) : nullptr;
    if (row) {
        const int position = GetDropPosition(row, point, true);
        HTREEITEM highlight = m_dropInto ? row : nullptr;
        if (highlight != m_previousDropHighlight) {
            SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, (LPARAM)highlight);
            m_previousDropHighlight = highlight;
            Invalidate(FALSE);
        }
        // For a refused place the dragged row stands in as its own target, which Drop ignores.
        m_dropTarget = position == 1 ? m_draggedRow : row;
        return;
    }
    if (inside) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    // Outside the window there is no target, so letting go there moves nothing. Moves above or
    // below it scroll the rows by one each.
    m_previousInsertMark = m_insertMark;
    ::SetRectEmpty(&m_insertMark);
    RepaintMark(m_previousInsertMark);
    m_dropTarget = nullptr;
    if (m_frame && m_frame->HasVScrollRange() && (point.y < client.top || point.y >= client.bottom))
        AutoScroll(point.y >= client.bottom);
}

void CTreeListCtrl::Drop(CPoint point)
{
    ::ReleaseCapture();
    SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    m_previousDropHighlight = nullptr;
    // Local copies are needed: while the subtree is moved, DeleteRow clears the drag members.
    HTREEITEM dragged = m_draggedRow;
    HTREEITEM target = m_dropTarget;
    const CTreeListItemData* record = GetRowData(dragged);
    HTREEITEM moved = nullptr;
    // Asked for before the move, which ends the life of the dragged handle.
    HTREEITEM oldParent = GetParentItem(dragged);
    if (!target)
        Invalidate();
    // A row cannot be dropped on itself or on a row below it, since the copy would then sit inside
    // the subtree being deleted.
    if (record && !record->IsAddRow() && target && target != dragged && !IsInSubtree(target, dragged)) {
        const int position = GetDropPosition(target, point, false);
        HTREEITEM targetParent = GetParentItem(target);
        if (position == 2) {
            // The tree can insert after a row but not before one, so the previous sibling is used.
            // Dragging C onto the upper edge of B in A, B, C puts it after A and gives A, C, B.
            HTREEITEM previous = GetPrevSiblingItem(target);
            moved = MoveSubtree(dragged, targetParent, previous ? previous : TVI_FIRST);
        } else if (position == 3) {
            moved = MoveSubtree(dragged, targetParent, target);
        } else if (position == 4) {
            moved = MoveSubtree(dragged, target, TVI_FIRST);
            if (moved)
                CTreeCtrl::Expand(target, TVE_EXPAND);
        }
    }
    m_dragging = 0;
    m_draggedRow = nullptr;
    if (moved) {
        // Sent after the old row is gone, so the position reported is the final one, and with the
        // new handle.
        NotifyParent(kTreeListRowMoved, moved);
        if (oldParent)
            EnsureAddRows(oldParent);
        SelectItem(moved);
    }
    // The next click on the moved row counts as a first one and selects it without opening an
    // editor.
    m_lastClickedRow = nullptr;
    if (m_dragTimer) {
        KillTimer(kTreeListDragTimer);
        m_dragTimer = 0;
    }
    m_pressed = 0;
    m_dragTimerFired = 0;
    m_dropTarget = nullptr;
    m_previousInsertMark = m_insertMark;
    ::SetRectEmpty(&m_insertMark);
    m_dropInto = 0;
    Invalidate(FALSE);
}

// Keys.

void CTreeListCtrl::DeleteSelectedWithWarnings()
{
    // Add rows cannot be deleted, nor can the last button, judged by the rows here and by the
    // bar's own count.
    HTREEITEM row = GetSelectedItem();
    CTreeListItemData* record = GetRowData(row);
    if (!record)
        return;
    CPanelServices& services = GetPanelServices();
    if (record->IsAddRow()) {
        services.ShowWarning(IDS_CANNOT_DELETE_ADD);
    } else if (record->m_kind == kTreeListButtonRow &&
               (CountButtonRows() < 2 ||
                (GetNavBarServices().GetNavBar() && GetNavBarServices().GetNavBar()->GetButtonCount() < 2))) {
        services.ShowWarning(IDS_ONE_BUTTON_LEFT);
    } else if (services.AskQuestion(IDS_DELETE_ITEM, IDS_NAVBAR_DELETE_LABEL, IDS_NAVBAR_CANCEL) == IDS_NAVBAR_DELETE_LABEL) {
        // Sent before the deletion, while the receiver can still read the row's record.
        NotifyParent(kTreeListRowDeleting, row);
        DeleteRow(row);
        if (m_frame)
            m_frame->RecalcLayout();
    }
    SetFocus();
}

BOOL CTreeListCtrl::PreTranslateMessage(MSG* msg)
{
    // Messages for an open editor have its window as their target and are handled by the editor's
    // own PreTranslateMessage.
    if (msg->hwnd != m_hWnd)
        return FALSE;
    // The editor was placed for the rows as they stood, so the edit is committed and this wheel
    // step is used up without scrolling.
    if (msg->message == WM_MOUSEWHEEL && IsEditing()) {
        EndEdit(true, true);
        return TRUE;
    }
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && IsEditing()) {
        CWnd* editor = m_textEditor ? static_cast<CWnd*>(m_textEditor) : static_cast<CWnd*>(m_listEditor);
        // An editor that is not visible is dropped without committing, so the key acts on the grid
        // alone.
        if (!editor->IsWindowVisible())
            EndEdit(false, false);
    }
    if (msg->message == WM_KEYDOWN) {
        // Enter and F2 open the selected row's first cell, as in any grid; F2 must not go on
        // to the main window, where it is a page key.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_F2) {
            SetEditColumn(0);
            BeginEdit(nullptr);
            return TRUE;
        }
        if (msg->wParam == VK_DELETE) {
            DeleteSelectedWithWarnings();
            return TRUE;
        }
    }
    if (msg->message == WM_SYSKEYDOWN && !IsEditing()) {
        // Alt+U opens the link cell, Alt+T the target cell and Alt+L column 3 of the selected row.
        const int column = msg->wParam == 'U' ? 1 : msg->wParam == 'T' ? 2 : msg->wParam == 'L' ? 3 : 0;
        if (column) {
            SetEditColumn(column);
            BeginEdit(nullptr);
            return TRUE;
        }
    }
    return FALSE;
}

void CTreeListCtrl::OnKeyDown(UINT, UINT, UINT)
{
    // The native tree acts on the key first, since it may open or close a row and so change the
    // layout worked out next.
    Default();
    UpdateScrollBars();
    SetFocus();
}

void CTreeListCtrl::OnVScroll(UINT, UINT, CWnd*)
{
    // Committed before the rows scroll away from under the editor.
    if (IsEditing())
        EndEdit(true, true);
    Default();
}

void CTreeListCtrl::OnDestroy()
{
    // The records must go while the native items still exist, as they are found through them; an
    // open edit is dropped without being stored.
    EndEdit(false, false);
    for (HTREEITEM row = GetRootItem(); row; row = GetNextSiblingItem(row))
        ReleaseRecords(row);
    Default();
}
