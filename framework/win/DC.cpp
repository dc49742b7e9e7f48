/*
 * Ties device contexts to CDC objects and settles who gives each one back. A CDC deletes the
 * handle it holds unless FromHandle marked it temporary. The window contexts were borrowed from
 * the system, so their destructors detach the handle before the base destructor runs.
 */
#include "framework/win/DC.h"

#include "framework/win/Wnd.h"

#include "framework/win/TemporaryWrappers.h"

CDC::~CDC()
{
    if (m_hDC && !m_temporary)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc)
{
    return TemporaryWrapperOf(hdc, &CDC::m_hDC, [](CDC& dc) { dc.m_temporary = TRUE; });
}

void CDC::DeleteTempHandle(HDC hdc)
{
    auto& temps = TemporaryWrappers<CDC, HDC>();
    auto it = temps.find(hdc);
    if (it == temps.end())
        return;
    CDC* temp = it->second;
    // Leaves the map before the wrapper is deleted, so no lookup can meet a dead object.
    temps.erase(it);
    DeleteTemporaryWrapper(temp, &CDC::m_hDC);
}

void CDC::DeleteTempMap()
{
    DeleteTemporaryWrappers(&CDC::m_hDC);
}

BOOL CDC::Attach(HDC hdc)
{
    // Refusing null makes a failed CreateCompatibleDC come out as FALSE; refusing a second handle
    // keeps the first from being lost.
    if (m_hDC || !hdc)
        return FALSE;
    m_hDC = hdc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    m_hDC = nullptr;
    return hdc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC || m_temporary)
        return FALSE;
    return ::DeleteDC(Detach());
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous = {0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous.x, previous.y);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour)
{
    // An opaque text call with no text paints the rectangle in the background colour, so no brush
    // is needed.
    const COLORREF old = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

CSize CDC::GetTextExtent(LPCSTR text, int length) const
{
    SIZE size = {0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, length, &size);
    return CSize(size.cx, size.cy);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->GetSafeHwnd())
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // EndPaint releases this context; left attached, it would also reach DeleteDC in the base
    // destructor.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr)
{
    // With a null window this is the context of the whole screen.
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    HDC hdc = Detach();
    if (hdc)
        ::ReleaseDC(m_hWnd, hdc);
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr)
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    HDC hdc = Detach();
    if (hdc)
        ::ReleaseDC(m_hWnd, hdc);
}
