// CNamedTurn: a system-wide named mutex held for the life of the object, so that programs
// started together do one thing one at a time: the others wait for the holder to finish (or
// to end: a program killed while it holds the turn gives it up, and the next waiter takes it
// over). Taken and given up on the same thread. Where no mutex can be made at all the work
// goes on without a turn, as it would alone.
#pragma once

#include <windows.h>

class CNamedTurn {
public:
    explicit CNamedTurn(const char* name) : m_mutex(::CreateMutexA(nullptr, FALSE, name))
    {
        if (!m_mutex)
            return;
        const DWORD result = ::WaitForSingleObject(m_mutex, INFINITE);
        m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    ~CNamedTurn()
    {
        if (m_held)
            ::ReleaseMutex(m_mutex);
        if (m_mutex)
            ::CloseHandle(m_mutex);
    }
    CNamedTurn(const CNamedTurn&) = delete;
    CNamedTurn& operator=(const CNamedTurn&) = delete;

private:
    HANDLE m_mutex;
    bool m_held = false;
};

// The turn of the outside components' check and repair: the system folder's copies and their
// registration are the machine's, shared by every program of it.
constexpr char kComponentsTurn[] = "BarwrightOutsideComponentsTurn";
// The turn of the Startup key's "Running" count: each change reads and writes it whole.
constexpr char kRunningCountTurn[] = "BarwrightRunningCountTurn";
