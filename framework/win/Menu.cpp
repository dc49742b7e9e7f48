/*
 * Keeps menu handle ownership in step: Attach fills an empty object, Detach empties it, and
 * DestroyMenu frees the handle unless FromHandle marked the wrapper temporary.
 */
#include "framework/win/Menu.h"

#include "framework/win/Wnd.h"

#include "framework/win/TemporaryWrappers.h"

CMenu* CMenu::FromHandle(HMENU menu)
{
    return TemporaryWrapperOf(menu, &CMenu::m_hMenu, [](CMenu& temp) { temp.m_temporary = TRUE; });
}

void CMenu::DeleteTempMap()
{
    DeleteTemporaryWrappers(&CMenu::m_hMenu);
}

BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu || !menu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu || m_temporary)
        return FALSE;
    // Detach runs first, so the destructor's later call finds null and does nothing.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, const RECT* rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->m_hWnd : nullptr, rect);
}
