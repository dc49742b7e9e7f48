// CGreySwatchBar: a bar of six grey swatches from black to white beside a colour editor's
// palette. A click on a swatch gives its grey to the parent; the keyboard cursor is drawn as a
// frame around one swatch.
#pragma once

#include "panels/SwatchWnd.h"

class CGreySwatchBar : public CSwatchWnd {
public:
    enum { kSwatchCount = 6, kSwatchStep = 12 };

    CGreySwatchBar();

    // A visible child at (x, y), 6 x 12 + 5 wide and 17 high.
    BOOL Create(int x, int y, CWnd* parent, UINT id);

    int HitTest(int x, int y) const override;
    COLORREF GetColour(int index) const override;
    // Bit 1 right, bit 2 left.
    void MoveCursor(int directions);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int m_count;
    COLORREF m_colours[kSwatchCount];
    RECT m_swatches[kSwatchCount];
};
