/*
 * Hands out timer ids window by window and switches the mouse capture together with the cursor. An
 * id from AllocTimer stays taken until FreeTimer gets it back with the same window, or the window
 * is gone. Capture, release and wait share a few flags: a wait is a capture marked afterwards, and
 * a release reads that mark to decide whether to leave it standing.
 */
#include "app/services/UIServices.h"

#include "app/services/Errors.h"

IMPLEMENT_DYNAMIC(CUIServices, CObject)

namespace {
const UINT kLastTimerId = 255;
}

CUIServices::CUIServices()
    : m_waitRequested(0), m_captured(0), m_previousCursor(nullptr), m_cursorId(0),
      m_waitCursor(::LoadCursorA(nullptr, IDC_WAIT)), m_arrowCursor(::LoadCursorA(nullptr, IDC_ARROW)),
      m_appStartingCursor(::LoadCursorA(nullptr, IDC_APPSTARTING)), m_holdCapture(0)
{
}

CUIServices::~CUIServices() = default;

UINT CUIServices::AllocTimer(CWnd* window, UINT elapse)
{
    return AllocTimer(window ? window->GetSafeHwnd() : nullptr, elapse);
}

UINT CUIServices::AllocTimer(HWND window, UINT elapse)
{
    // Forget the timers of windows that are gone: their handles may be reused.
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (!::IsWindow(it->first))
            it = m_timers.erase(it);
        else
            ++it;
    }
    // Creates an empty set for a window not seen before, which is why a failed call erases it
    // again below.
    std::set<UINT>& held = m_timers[window];
    for (int pass = 0; pass < 2; ++pass) {
        for (UINT id = 1; id <= kLastTimerId; ++id) {
            if (held.count(id))
                continue;
            // A refused id is not recorded and the next one is tried; the second pass offers the
            // free ids once more before giving up. With 1 and 3 held, the first id tried is 2.
            if (::SetTimer(window, id, elapse, nullptr)) {
                held.insert(id);
                return id;
            }
        }
    }
    if (held.empty())
        m_timers.erase(window);
    BW_INTERNAL_ERROR("UIServices.cpp");
    return 0;
}

void CUIServices::FreeTimer(CWnd* window, UINT id)
{
    FreeTimer(window ? window->GetSafeHwnd() : nullptr, id);
}

void CUIServices::FreeTimer(HWND window, UINT id)
{
    if (!id)
        return;
    ::KillTimer(window, id);
    auto it = m_timers.find(window);
    if (it != m_timers.end()) {
        it->second.erase(id);
        if (it->second.empty())
            m_timers.erase(it);
    }
}

HCURSOR CUIServices::SetCaptureCursor(int cursorId, CWnd* window)
{
    HCURSOR previous = ::GetCursor();
    // Under a hold, the running capture keeps its window, cursor and flags; the first capture
    // still goes through.
    if (m_holdCapture && m_captured)
        return previous;
    m_waitRequested = 0;
    m_captured = 1;
    m_cursorId = cursorId;
    m_previousCursor = previous;
    CWnd* main = AfxGetMainWnd();
    HWND target = window ? window->GetSafeHwnd() : main ? main->GetSafeHwnd() : nullptr;
    if (target)
        ::SetCapture(target);
    HCURSOR cursor;
    if (cursorId == 1)
        cursor = m_waitCursor;
    else if (cursorId == 2)
        cursor = m_appStartingCursor;
    else
        cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(cursorId));
    // A cursor the program does not carry would leave no pointer at all: show the arrow.
    if (!cursor)
        cursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    ::SetCursor(cursor);
    return previous;
}

BOOL CUIServices::ReleaseCaptureCursor(int keepWait)
{
    // Nothing changes here while a wait is marked, so the wait ends only by a call with keepWait 0
    // or by a new capture, which clears the mark.
    if (keepWait && m_waitRequested)
        return 0;
    m_captured = 0;
    m_cursorId = 0;
    ::SetCursor(m_arrowCursor);
    const BOOL released = ::ReleaseCapture();
    m_waitRequested = 0;
    return released;
}

void CUIServices::BeginWaitCursor(CWnd* window)
{
    if (m_holdCapture)
        return;
    SetCaptureCursor(1, window);
    // Has to follow the capture, because SetCaptureCursor resets this flag.
    m_waitRequested = 1;
}
