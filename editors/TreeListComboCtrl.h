// CTreeListComboCtrl: the frame of the navigation bar grid. It takes the place of a static
// placeholder on a dialog and holds the column header, the tree-list rows and a horizontal
// scroll bar; it owns the grid's geometry, makes typed rows (buttons, menu items and the "add"
// rows) and carries out the editor panel's row commands. The tree's notifications pass through
// it to the panel unchanged.
#pragma once

#include "editors/TreeListCtrl.h"
#include "framework/win/ScrollBar.h"

class CTreeListComboCtrl : public CWnd {
public:
    CTreeListComboCtrl();

    // Subclasses the placeholder with the id on the dialog; false when that fails or the
    // dialog has no font.
    bool Create(UINT placeholderId, CWnd* parent);
    bool Initialize();

    int InsertColumn(int index, const CString& title, int alignment, int width);
    // A row of a kind under parent after a row (TVI_FIRST / TVI_LAST allowed); null when the
    // tree refused it. Rows other than add rows never go after their parent's add row.
    HTREEITEM InsertRow(int kind, HTREEITEM parent, HTREEITEM after, const CString& text, COLORREF colour);
    CTreeListItemData* GetRowData(HTREEITEM row) const;
    // A new row next to the selected one (a separator menu item when asked); the row it was
    // inserted after comes back in reference (null for the first place).
    HTREEITEM AddNewRow(HTREEITEM& reference, bool separator);
    // Asks and deletes the selected row; its record is copied out. False when refused.
    bool DeleteSelectedRow(CTreeListItemData& deleted);
    CTreeListItemData* FindButtonRow(const CNavBarItem* item) const;
    HTREEITEM FindButtonRowHandle(const CNavBarItem* item) const;
    void SelectFirstVisible();
    void Reset();
    void CommitEdit();
    void AutoFitColumn(int column);
    void SetScrollPosition(int position);
    void RecalcLayout();
    bool IsHScrollVisible() const;
    bool HasVScrollRange() const;
    static int RoundUpMultiple(int value, int step);

    CTreeListCtrl& GetTree() { return m_tree; }
    CScrollBar& GetScrollBar() { return m_scrollBar; }
    int GetHeaderHeight() const { return m_headerHeight; }
    // Places the header at x = offset, as wide as the columns need.
    void PlaceHeader(int offset);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg LRESULT OnMoveMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void PlaceChildren(bool rescale);
    int ScrollBarHeight() const;

    CTreeListCtrl m_tree;
    CScrollBar m_scrollBar;
    UINT m_treeId;
    int m_headerHeight;
};
