// CTreeListItemData: the record behind one row of the navigation bar editor's grid. The row's
// cells live in one text, joined by the bar's separator byte; the grid paints them from here,
// since its tree rows carry no label of their own. Portable.
#pragma once

#include "framework/core/CString.h"
#include "framework/core/WinTypes.h"

class CNavBarItem;

// Row kinds.
enum {
    kTreeListButtonRow = 1,
    kTreeListAddButtonRow = 2,
    kTreeListMenuRow = 3,
    kTreeListAddMenuRow = 4,
};

// The grid's four columns: text, link, target frame, alt text.
constexpr int kTreeListColumns = 4;
// The longest text a cell keeps; longer texts are cut.
constexpr int kMaxCellText = 259;
// The colour of the add rows' text, and of a menu item's unused alt text.
constexpr COLORREF kAddRowColour = 0xAA0000;
constexpr COLORREF kUnusedCellColour = 0xAAAAAA;

class CTreeListItemData {
public:
    CTreeListItemData();

    // The c-th cell; "" for a negative column or one beyond the cells present.
    CString GetColumnText(int column) const;
    // Columns 0..3 only: the text becomes exactly four cells with cell c replaced (cut to
    // kMaxCellText characters); false for any other column.
    bool SetColumnText(int column, const CString& text);
    CString GetLabel() const { return GetColumnText(0); }
    // Column -1 sets all four.
    void SetColour(COLORREF colour, int column);
    // 0 for a column outside 0..3.
    COLORREF GetColour(int column) const;

    bool IsAddRow() const { return m_kind == kTreeListAddButtonRow || m_kind == kTreeListAddMenuRow; }

    CString m_text;
    char m_separator;
    COLORREF m_colours[kTreeListColumns];
    int m_kind;
    int m_hasChildren;
    CTreeListItemData* m_parent;
    CNavBarItem* m_item;
};
