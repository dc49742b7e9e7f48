// CTreeListCtrl: the grid of the navigation bar editor. A tree view whose rows the program
// paints as table rows of four cells under a column header, with in-place cell editors,
// click-to-edit, row drag and drop with insert marks, and "add" rows that become new buttons or
// menu items when the user types into them.
//
// The grid never changes the bar: it keeps the texts in its row records and reports every
// committed edit, deletion, move and addition to its parent as a tree-list notification
// (NMTREELIST), sent synchronously, so the receiver has changed the bar before the grid goes on.
// It lives inside the frame CTreeListComboCtrl, which owns the horizontal scroll bar and makes
// the rows of each kind; the grid calls back into the frame for both.
#pragma once

#include "editors/TreeListItemData.h"
#include "framework/win/Afxwin.h"
#include "framework/win/ComboBox.h"
#include "framework/win/Edit.h"
#include "framework/win/HeaderCtrl.h"
#include "framework/win/TreeCtrl.h"

#include <functional>

class CTreeListComboCtrl;
class CTreeListCtrl;

// Notification codes and actions.
constexpr UINT kTreeListNotifyCode = 0x100;
constexpr UINT kTreeListMovedCode = 0x202;
enum {
    kTreeListCellEdited = 1,
    kTreeListRowDeleting = 2,
    kTreeListRowMoved = 3,
    kTreeListAddRowFilled = 4,
};

struct NMTREELIST {
    NMHDR hdr;
    HTREEITEM row;
    HTREEITEM parentRow;
    int action;
    int column;
    int position;  // moves: the row's index among the rows of its kind under its parent; else -1
};

// The drag-start delay.
constexpr UINT_PTR kTreeListDragTimer = 1000;
constexpr UINT kTreeListDragDelay = 70;
constexpr int kTreeListMinColumnWidth = 20;

class CTreeListColumn {
public:
    virtual ~CTreeListColumn() = default;
    int m_fitted = 0;
    int m_rememberedWidth = kTreeListMinColumnWidth;
};

class CTreeListHeader : public CHeaderCtrl {
public:
    CTreeListHeader() : m_frame(nullptr) {}

    // Widths below the minimum become the minimum; false for a column outside the header.
    bool SetColumnWidth(int column, int width);
    // True when a column was widened to the minimum (then repainted).
    bool EnforceMinWidths();
    // Rescales every column so that they and a vertical scroll bar fill the parent's width.
    void FitColumnsToWidth();

    CTreeListColumn m_columns[kTreeListColumns];
    CTreeListComboCtrl* m_frame;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// The in-place text editor of columns 0 and 3.
class CTreeListEdit : public CEdit {
public:
    CTreeListEdit(CTreeListCtrl* tree, HTREEITEM row, int column) : m_tree(tree), m_row(row), m_column(column) {}
    BOOL PreTranslateMessage(MSG* msg) override;

    CTreeListCtrl* m_tree;
    HTREEITEM m_row;
    int m_column;

protected:
    afx_msg void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()
};

// The in-place list editor of columns 1 and 2.
class CTreeListCombo : public CComboBox {
public:
    CTreeListCombo(CTreeListCtrl* tree, HTREEITEM row, int column)
        : m_tree(tree), m_row(row), m_column(column), m_browsing(0)
    {
    }
    BOOL PreTranslateMessage(MSG* msg) override;
    CString GetEditText() const;

    CTreeListCtrl* m_tree;
    HTREEITEM m_row;
    int m_column;
    int m_browsing;

protected:
    afx_msg void OnKillFocus();
    afx_msg void OnSelChange();
    DECLARE_MESSAGE_MAP()
};

class CTreeListCtrl : public CTreeCtrl {
public:
    CTreeListCtrl();
    ~CTreeListCtrl() override;

    // Chooses the file a link points to, in place of the file-open dialog (tests): answers
    // whether a file was chosen.
    using LinkChooser = std::function<bool(CWnd* owner, const CString& startFolder, CString& chosen)>;
    static void SetLinkChooser(LinkChooser chooser);

    // Columns.
    int InsertColumn(int index, const CString& title, int alignment, int width);
    int GetColumnWidth(int column) const;
    int GetColumnAlignment(int column) const;
    void RecalcTotalWidth();
    int GetColumnCount() const { return m_columnCount; }
    int GetTotalWidth() const { return m_totalWidth; }

    // Rows.
    HTREEITEM InsertRow(const CString& label, int image, int selectedImage, HTREEITEM parent, HTREEITEM after);
    CTreeListItemData* GetRowData(HTREEITEM row) const;
    bool SetCellText(HTREEITEM row, int column, const CString& text);
    bool SetRowColour(HTREEITEM row, COLORREF colour);
    bool DeleteRow(HTREEITEM row);
    void DeleteAllRows();
    void Expand(HTREEITEM row, UINT code);
    HTREEITEM MoveSubtree(HTREEITEM row, HTREEITEM newParent, HTREEITEM after);
    HTREEITEM CopyRow(HTREEITEM row, HTREEITEM parent, HTREEITEM after);
    void EnsureAddRows(HTREEITEM row);
    void ConvertAddRow(HTREEITEM row);
    int GetSiblingIndex(HTREEITEM row) const;
    // Where a row other than an add row goes when asked for after (TVI_LAST or null: the end):
    // the add row stays the last row under its parent.
    HTREEITEM PlaceBeforeAddRow(HTREEITEM parent, HTREEITEM after) const;

    // Editing.
    void SetEditColumn(int column);
    int ColumnFromPoint(int x);
    void BeginEdit(HTREEITEM row);
    void EndEdit(bool focus, bool commit);
    // Tab in a cell editor: commits it and opens the next cell that can be edited (the
    // previous one backwards), row after row; past the last the grid keeps the focus.
    void EditNextCell(bool backwards);
    // Whether the cell of the row has an editor: an add row only takes its text, a menu
    // item has no alt text.
    bool CanEditCell(HTREEITEM row, int column) const;
    static bool ValidateCellText(CString& text, int column);
    bool BrowseForLink();
    bool IsEditing() const { return m_textEditor || m_listEditor; }
    HTREEITEM GetEditedRow() const { return m_editedRow; }
    CTreeListEdit* GetTextEditor() const { return m_textEditor; }
    CTreeListCombo* GetListEditor() const { return m_listEditor; }

    void NotifyParent(int action, HTREEITEM row);
    // The frame's horizontal scroll bar follows the tree's own vertical one.
    void UpdateScrollBars();
    void AutoScroll(bool down);
    // 0 nothing, 1 refused, 2 before, 3 after, 4 into.
    int GetDropPosition(HTREEITEM target, CPoint point, bool setCursor);
    bool IsDragging() const { return m_dragging != 0; }

    void SetLastClickedRow(HTREEITEM row) { m_lastClickedRow = row; }
    // A press in an open cell editor that is the second click of a double-click whose first
    // click opened the cell: it selects the editor's whole text (true) rather than putting the
    // caret inside it, as a cell opened by the double-click itself shows its text.
    bool TakeSecondClick(const MSG* msg);
    BOOL PreTranslateMessage(MSG* msg) override;

    int m_editColumn;
    int m_previousEditColumn;
    CWnd* m_parentFrame;
    CTreeListComboCtrl* m_frame;
    CTreeListHeader m_header;
    CFont m_font;
    int m_horizontalOffset;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FitEditorHeight(HFONT font, RECT& cell);
    void DrawCellText(HDC dc, const CString& text, RECT cell, int alignment);
    void BeginDrag(CPoint point);
    void Drop(CPoint point);
    void ReleaseRecords(HTREEITEM row);
    bool IsInSubtree(HTREEITEM row, HTREEITEM root) const;
    void RepaintMark(const RECT& mark);
    void DeleteSelectedWithWarnings();
    int CountButtonRows() const;

    CTreeListEdit* m_textEditor;
    CTreeListCombo* m_listEditor;
    int m_columnCount;
    int m_totalWidth;
    int m_rowsCreated;
    HTREEITEM m_lastClickedRow;
    HTREEITEM m_previousClickedRow;
    HTREEITEM m_editedRow;
    int m_pressed;
    RECT m_insertMark;
    RECT m_previousInsertMark;
    int m_dropInto;
    HTREEITEM m_draggedRow;
    HTREEITEM m_dropTarget;
    HTREEITEM m_previousDropHighlight;
    HTREEITEM m_pressedRow;
    int m_dragging;
    int m_dragTimerFired;
    UINT_PTR m_dragTimer;
    // The click that opened the current cell editor: its time and screen point (time 0: the
    // editor was opened otherwise, or a press has been seen since).
    DWORD m_openingClickTime;
    POINT m_openingClickPoint;
};
