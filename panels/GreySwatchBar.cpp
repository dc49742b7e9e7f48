/*
 * Lays out six fixed greys once in the constructor; hit testing and painting then read the same
 * rectangles, so they agree. The inherited m_cursor picks the framed swatch and must stay a valid
 * index.
 */
#include "panels/GreySwatchBar.h"

#include "panels/OffscreenPaint.h"

BEGIN_MESSAGE_MAP(CGreySwatchBar, CSwatchWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CGreySwatchBar::CGreySwatchBar() : m_count(kSwatchCount)
{
    static const COLORREF greys[kSwatchCount] = {0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF};
    for (int i = 0; i < kSwatchCount; ++i) {
        m_colours[i] = greys[i];
        // Swatch 0 covers x 1 to 11 and swatch 1 starts at 13, so one white column separates them,
        // and a click there hits nothing.
        const int left = kSwatchStep * i + 1;
        m_swatches[i] = RECT{left, 1, left + 11, 12};
    }
}

BOOL CGreySwatchBar::Create(int x, int y, CWnd* parent, UINT id)
{
    const RECT rect = {x, y, x + kSwatchCount * kSwatchStep + 5, y + 17};
    return CreateSwatches("BwGreySwatchBar", (HBRUSH)::GetStockObject(BLACK_BRUSH), rect, parent, id);
}

int CGreySwatchBar::HitTest(int x, int y) const
{
    int hit = -1;
    const POINT point = {x, y};
    for (int i = 0; i < m_count; ++i)
        if (::PtInRect(&m_swatches[i], point))
            hit = i;
    return hit;
}

COLORREF CGreySwatchBar::GetColour(int index) const
{
    // An index outside the bar gives black, the same as swatch 0.
    return index >= 0 && index < m_count ? m_colours[index] : 0;
}

void CGreySwatchBar::MoveCursor(int directions)
{
    if ((directions & 1) && m_cursor < m_count - 1)
        ++m_cursor;
    if ((directions & 2) && m_cursor > 0)
        --m_cursor;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CGreySwatchBar::OnPaint()
{
    COffscreenPaint paint(m_hWnd);
    HDC dc = paint.GetDC();
    const RECT& client = paint.GetClient();

    Fill(dc, client, RGB(255, 255, 255));
    for (int i = 0; i < m_count; ++i)
        Fill(dc, m_swatches[i], m_colours[i]);
    // Drawn last so that the swatches do not cover the frame.
    PaintCursor(dc, client, m_swatches[m_cursor]);
}
