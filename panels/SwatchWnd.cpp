/*
 * Supplies what swatch windows share: window creation, filling, the keyboard cursor's drawing and
 * the click. Derived classes say where the swatches lie and what colours they have through HitTest
 * and GetColour. A released left button goes through these two to the parent's ApplyColour, while
 * the cursor state affects painting only.
 */
#include "panels/SwatchWnd.h"

namespace {

// A frame of the given width along the inside of the rectangle, as four filled bands.
void Frame(HDC dc, const RECT& r, int width, COLORREF colour)
{
    // The bands overlap at the corners, which is harmless with one solid colour.
    const RECT bands[] = {{r.left, r.top, r.right, r.top + width},
                          {r.left, r.bottom - width, r.right, r.bottom},
                          {r.left, r.top, r.left + width, r.bottom},
                          {r.right - width, r.top, r.right, r.bottom}};
    HBRUSH brush = ::CreateSolidBrush(colour);
    for (const RECT& band : bands)
        ::FillRect(dc, &band, brush);
    ::DeleteObject(brush);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSwatchWnd, CWnd)
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CSwatchWnd::CreateSwatches(const char* className, HBRUSH background, const RECT& rect, CWnd* parent, UINT id)
{
    if (!parent)
        return FALSE;
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.hCursor = ::LoadCursorA(windowClass.hInstance, MAKEINTRESOURCEA(kCursorResource));
    if (!windowClass.hCursor)
        windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    // A class that already exists is accepted as it is, so a later window under the same name gets
    // the first registration's brush and cursor, not its own background argument.
    if (!::RegisterClassA(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return FALSE;
    return CreateEx(WS_EX_CLIENTEDGE, className, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent->GetSafeHwnd(), (HMENU)(UINT_PTR)id);
}

void CSwatchWnd::Fill(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

int CSwatchWnd::SetCursorShown(int shown)
{
    const int previous = m_cursorShown;
    m_cursorShown = shown;
    if (!shown)
        m_cursor = 0;
    // Only a real change repaints, and without erasing the background first.
    if (previous != shown && m_hWnd)
        Invalidate(FALSE);
    return previous;
}

void CSwatchWnd::PaintCursor(HDC dc, const RECT& client, const RECT& swatch) const
{
    if (!m_cursorShown)
        return;
    Frame(dc, client, 1, RGB(200, 200, 200));
    if (swatch.right <= swatch.left)
        return;
    // For a swatch from 10 to 20 the black ring covers 9 to 11 and 19 to 21, and the white line
    // inside it 11 to 12 and 18 to 19.
    RECT around = swatch;
    ::InflateRect(&around, 1, 1);
    Frame(dc, around, 2, RGB(0, 0, 0));
    ::InflateRect(&around, -2, -2);
    Frame(dc, around, 1, RGB(255, 255, 255));
}

void CSwatchWnd::OnLButtonUp(UINT, CPoint point)
{
    const int hit = HitTest(point.x, point.y);
    // A parent that is not a CSwatchColourOwner makes the cast null, and the click then has no
    // effect on a colour.
    if (hit >= 0)
        if (CSwatchColourOwner* owner = dynamic_cast<CSwatchColourOwner*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
            owner->ApplyColour(GetColour(hit), 1);
    Default();
}
