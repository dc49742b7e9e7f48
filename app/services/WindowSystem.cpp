#include "app/services/WindowSystem.h"

#include <tlhelp32.h>

#include <cstdio>
#include <string>

#include "app/services/StartLog.h"

namespace {

const char kVideoKey[] = "System\\CurrentControlSet\\Control\\Video";

// Whether a desktop process of this session has loaded its display driver, or has noted why it
// could not: Wine's desktop process writes the driver's name (or the error) under a key of its
// own below the video key before it makes the desktop window. The key lasts as long as the
// session does.
bool DesktopDriverNoted()
{
    HKEY video = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVideoKey, 0, KEY_READ, &video) != ERROR_SUCCESS)
        return false;
    bool noted = false;
    char name[128];
    for (DWORD index = 0; !noted; ++index) {
        DWORD length = sizeof name;
        if (::RegEnumKeyExA(video, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::string device = std::string(name) + "\\0000";
        HKEY key = nullptr;
        if (::RegOpenKeyExA(video, device.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        noted = ::RegQueryValueExA(key, "GraphicsDriver", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS ||
                ::RegQueryValueExA(key, "DriverError", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        ::RegCloseKey(key);
    }
    ::RegCloseKey(video);
    return noted;
}

// A handle (for waiting) to the session's desktop process, or null when none runs.
HANDLE OpenDesktopProcess()
{
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    HANDLE found = nullptr;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot, &entry); more && !found; more = ::Process32Next(snapshot, &entry)) {
        if (::lstrcmpiA(entry.szExeFile, "explorer.exe") == 0)
            found = ::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
    return found;
}

// Starts the desktop's process as Wine does for a session's first window; null when it cannot.
HANDLE StartDesktopProcess()
{
    char folder[MAX_PATH] = "";
    const UINT length = ::GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return nullptr;
    std::string command = std::string("\"") + folder + "\\explorer.exe\" /desktop";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return nullptr;
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

}  // namespace

bool RunningUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

bool WaitForWindowSystem(DWORD limitMs)
{
    if (!RunningUnderWine() || DesktopDriverNoted())
        return true;
    // Started here when none runs: the first window would start it, but give it only ten seconds.
    HANDLE desktop = OpenDesktopProcess();
    if (!desktop)
        desktop = StartDesktopProcess();
    if (!desktop)
        return DesktopDriverNoted();

    const DWORD begun = ::GetTickCount();
    DWORD nextNote = 5000;
    bool ready = false;
    for (;;) {
        if (DesktopDriverNoted()) {
            ready = true;
            break;
        }
        // A desktop process that ended left a desktop (its own, or another's that came first).
        if (::WaitForSingleObject(desktop, 200) == WAIT_OBJECT_0) {
            ::CloseHandle(desktop);
            desktop = OpenDesktopProcess();
            if (!desktop) {
                ready = DesktopDriverNoted();
                break;
            }
        }
        const DWORD waited = ::GetTickCount() - begun;
        if (waited >= limitMs)
            break;
        if (waited >= nextNote) {
            char line[120];
            std::snprintf(line, sizeof line, "waiting for the window system (Wine's desktop) to start: %lu s",
                          static_cast<unsigned long>(waited / 1000));
            WriteStartLogLine(line);
            nextNote += 5000;
        }
    }
    if (desktop)
        ::CloseHandle(desktop);
    if (ready) {
        const DWORD waited = ::GetTickCount() - begun;
        if (waited >= 5000) {
            char line[120];
            std::snprintf(line, sizeof line, "the window system started after %lu s; the start goes on",
                          static_cast<unsigned long>(waited / 1000));
            WriteStartLogLine(line);
        }
    } else {
        char line[160];
        std::snprintf(line, sizeof line,
                      "the window system (Wine's desktop) did not start within %lu s; the start goes on",
                      static_cast<unsigned long>(limitMs / 1000));
        WriteStartLogLine(line);
    }
    return ready;
}

void NoteStartWindowFailed(const char* what, DWORD error)
{
    std::string line = std::string(what) + " could not be made (system error " + std::to_string(error) + ")";
    if (RunningUnderWine())
        line += ": Wine gave this program no display to show it on (its desktop process came up too late, "
                "or the display cannot be reached); a new start may succeed";
    WriteStartLogLine(line.c_str());
}
