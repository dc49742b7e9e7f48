// The window system the program's windows are made on. Under Wine every process of a session
// shares one desktop, run by the desktop's own process (explorer), which Wine starts for the
// session's first window. A process that asks for the desktop while that process is still coming
// up waits about ten seconds for it; after that the process gets no display driver for the rest
// of its life, and every window it tries to make fails. So the start waits, before it asks for
// anything of the window system, until the desktop's process has its display driver (or has
// said why it has none), and says so while it waits. On Windows, and where the desktop is up
// already, nothing is waited for.
#pragma once

#include <windows.h>

// Under Wine: when the desktop's process is still starting (or not started yet: it is started
// here, as the first window would), waits for it, at most `limitMs` milliseconds, writing
// "waiting for the window system ..." to the start log and the standard error every 5 s.
// Answers whether the desktop is known to be up (always true outside Wine). Asks nothing of the
// window system itself.
bool WaitForWindowSystem(DWORD limitMs = 180000);

// Whether the program runs under Wine.
bool RunningUnderWine();

// Makes one of the start's windows through `create` (which answers the window or null). A stale
// error code is cleared first, so that a failure names its own cause. Where the window is not
// made, it is tried again after the window system has been waited for (bounded as above), and a
// start that still cannot make it says so, in words, on the standard error and in the start log
// (`what` names the window, "the splash window").
template <typename Create>
HWND MakeStartWindow(const char* what, Create create);

// The line MakeStartWindow writes for a window that could not be made, with the system's error.
void NoteStartWindowFailed(const char* what, DWORD error);

template <typename Create>
HWND MakeStartWindow(const char* what, Create create)
{
    ::SetLastError(ERROR_SUCCESS);
    HWND window = create();
    if (window)
        return window;
    DWORD error = ::GetLastError();
    if (RunningUnderWine() && WaitForWindowSystem()) {
        ::SetLastError(ERROR_SUCCESS);
        window = create();
        if (window)
            return window;
        error = ::GetLastError();
    }
    NoteStartWindowFailed(what, error);
    return nullptr;
}
