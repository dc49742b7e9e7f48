// CSwatchWnd: the base of the colour editors' swatch windows (the palette grid, the bar of
// greys). A click on a swatch gives its colour to the parent; the keyboard cursor is drawn as a
// frame around one swatch, and the window gets a light edge while the cursor shows.
#pragma once

#include "framework/win/Wnd.h"

// Implemented by the colour editor that hosts the swatches.
class CSwatchColourOwner {
public:
    virtual ~CSwatchColourOwner() = default;
    virtual void ApplyColour(COLORREF colour, int final) = 0;
};

class CSwatchWnd : public CWnd {
public:
    enum { kCursorResource = 195 };

    // The swatch under a client point; -1 for none.
    virtual int HitTest(int x, int y) const = 0;
    virtual COLORREF GetColour(int index) const = 0;
    // Returns the previous flag; hiding the cursor puts it back on the first swatch.
    int SetCursorShown(int shown);
    // The cursor's swatch, -1 while it is hidden.
    int GetCursor() const { return m_cursorShown ? m_cursor : -1; }

protected:
    CSwatchWnd() = default;

    // A visible child with a sunken edge, of a class registered once under className with the
    // swatch pointer (the arrow where the program has none) and the given background brush.
    BOOL CreateSwatches(const char* className, HBRUSH background, const RECT& rect, CWnd* parent, UINT id);
    static void Fill(HDC dc, const RECT& rect, COLORREF colour);
    // The cursor over a painted client area: the light edge, and the ring around the cursor's
    // swatch (none where the swatch is empty).
    void PaintCursor(HDC dc, const RECT& client, const RECT& swatch) const;

    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_cursor = 0;
    int m_cursorShown = 0;
};
