// Starting a program from a test: CreateProcessA with the same arguments, tried again when the
// system cut the start short before the program ran. Wine answers such a start (now and then, on
// a loaded machine) as an internal error; nothing of the program ran, so it is started again.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace bwtest {

inline BOOL StartProcess(const char* program, char* command, DWORD flags, const char* folder, STARTUPINFOA* startup,
                         PROCESS_INFORMATION* started)
{
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(program, command, nullptr, nullptr, FALSE, flags, nullptr, folder, startup, started))
            return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3)
            return FALSE;
    }
}

}  // namespace bwtest

#endif  // _WIN32
