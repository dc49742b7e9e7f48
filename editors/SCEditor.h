// CSCEditor: the simple colour editor of the colour page. The user picks a colour of the
// graphic's scheme in the list and gives it a new colour with one click in a grid of 216
// palette colours (arranged by one of four palette models) or in a bar of six greys; tooltips
// name the colour under the pointer. "&Advanced" switches the page to the HSV editor.
#pragma once

#include "editors/BaseColourDialog.h"
#include "framework/win/ComboBox.h"
#include "panels/GreySwatchBar.h"

// The palette grid: 36 columns of 6 square cells, colour 0 at the bottom left. The palette
// model is read from the owner dialog's model combo box on every paint.
class CColourSwatchList : public CSwatchWnd {
public:
    CColourSwatchList();

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void SetOwnerWindow(CWnd* owner) { m_owner = owner; }

    // The colour index under a client point, -1 outside every cell.
    int HitTest(int x, int y) const override;
    // The colour of index n by the current palette model.
    COLORREF GetColour(int n) const override;
    int GetPaletteModel() const;
    // The rectangle of keyboard cell k (row from the top k / 36); empty outside the grid.
    RECT GetCellRect(int k) const;
    // Bit 1 right, 2 left, 4 down, 8 up.
    void MoveCursor(int directions);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int m_cellWidth;
    int m_cellHeight;
    int m_spacing;
    int m_left;
    int m_top;
    CWnd* m_owner;
};

class CSCEditor : public CBaseColourDialog {
    DECLARE_DYNAMIC(CSCEditor)
public:
    explicit CSCEditor(CColourEditorOwner* owner);

    BOOL OnInitDialog() override;
    int OnActivatePanel() override;
    int OnDeactivatePanel() override;
    void SetInitialFocus() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    INT_PTR OnToolHitTest(CPoint point, struct tagTOOLINFOA* info) const override;

    CColourSwatchList& GetGrid() { return m_grid; }
    CGreySwatchBar& GetGreys() { return m_greys; }
    const CString& GetTipText() const { return m_tipText; }

    afx_msg void OnAdvanced();
    afx_msg void OnPalModelChange();

protected:
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnSchemeSelChange();
    afx_msg void OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // One Tab (or Shift+Tab) step into, through or out of the grid and the greys; false when
    // the step is the dialog's own.
    bool StepSwatchFocus(bool backwards);

    CColourSwatchList m_grid;
    CGreySwatchBar m_greys;
    CString m_percentFormat;
    CString m_hexFormat;
    CString m_rgbFormat;
    mutable CString m_tipText;
};
