// Starting the assembled program under Wine as a user would, finding its main dialog among the
// windows it shows (the splash and message boxes come and go beside it) and closing it again.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "tests/StartProcess.h"
#include "tests/Patience.h"
#include "tests/PointerInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

inline const char kTitle[] = "Quor Bar Wright";

inline std::string Dist()
{
    const char* dist = std::getenv("BW_DIST");
    return dist ? dist : "";
}

// How many times the usual bounds on waiting the run allows (tests/Patience.h).
inline DWORD Patience() { return bwtest::Patience(); }

inline std::string Title(HWND window)
{
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Waits until the program has taken the posted input (its title is the expected one when one is
// given) and is idle again: a few round trips of a sent message, each after the program went
// idle, as a sent message overtakes posted ones, so one round trip alone does not show that the
// input was handled. It gives up (saying so) once the program made no progress for a minute
// (times the patience; tests/Patience.h): the test's own checks then tell what is missing.
inline void Settle(HANDLE process, HWND window, const std::string& title = std::string())
{
    int round = 0;
    std::string why;
    const bool settled = bwtest::WaitFollowingProgress(
        [&] {
            if (!IsWindow(window))
                return true;  // (nothing left to settle)
            DWORD_PTR result = 0;
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 20000 * Patience(), &result);
            WaitForInputIdle(process, 5000 * Patience());
            return ++round > 3 && (title.empty() || Title(window).rfind(title, 0) == 0);
        },
        {{process}, nullptr}, 60000, nullptr, 100, &why);
    if (!settled)
        std::fprintf(stderr, "the program did not settle%s%s: %s\n", title.empty() ? "" : " to the title ",
                     title.c_str(), why.c_str());
}

// A message sent to a window of another process and answered: true, with the answer. A busy
// machine can keep a window from its queue for seconds, and the window system then takes it for
// hung and refuses the message (SMTO_ABORTIFHUNG) without sending it: it is sent again for as long
// as the window's process makes progress (tests/Patience.h). False when the window is gone, its
// process made no progress for the bound, or it took the message and gave no answer within the
// bound (it is not sent twice).
inline bool SendAndAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* answer,
                          unsigned long milliseconds = 10000)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
    bool answered = false, given = false;
    bwtest::Watched watched;
    if (process)
        watched.processes.push_back(process);
    bwtest::WaitFollowingProgress(
        [&] {
            if (!IsWindow(window))
                return true;
            const DWORD sent = GetTickCount();
            DWORD_PTR result = 0;
            SetLastError(ERROR_SUCCESS);
            if (SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, bwtest::Bound(milliseconds),
                                    &result)) {
                *answer = result;
                answered = true;
                return true;
            }
            // Refused as hung, the message was never sent; sent, it had its whole bound.
            given = GetTickCount() - sent >= bwtest::Bound(milliseconds);
            return given;
        },
        watched, milliseconds, nullptr, 50);
    if (process)
        CloseHandle(process);
    return answered;
}

namespace detail {

struct WindowSearch {
    DWORD processId;
    const std::function<bool(HWND)>* test;
    HWND found;
};

inline BOOL CALLBACK MatchWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window) && (*search->test)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace detail

// The first visible window of the process that passes the test: a top-level one, or one inside
// parent (at any depth) when a parent is given.
inline HWND FindWindowOf(DWORD processId, const std::function<bool(HWND)>& test, HWND parent = nullptr)
{
    detail::WindowSearch search = {processId, &test, nullptr};
    if (parent)
        EnumChildWindows(parent, detail::MatchWindow, reinterpret_cast<LPARAM>(&search));
    else
        EnumWindows(detail::MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

using test_support::PointerInput;

inline void MoveTo(HWND window, int x, int y, DWORD buttons = 0) { test_support::SendPointer(window, x, y, buttons); }

// A double click on a client point of window: the presses go in as one batch, so that however
// busy the machine is, they are as close in time as a user's.
inline void DoubleClickAt(HWND window, int x, int y)
{
    INPUT inputs[4];
    const DWORD buttons[4] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 4; ++i)
        inputs[i] = PointerInput(window, x, y, buttons[i]);
    SendInput(4, inputs, sizeof inputs[0]);
}

// Pixels (0x00RRGGBB, rows top to bottom) of a rectangle of window's client area, copied out of
// the window itself: another process's windows answer no single pixels, and its child windows
// no pixels at all. A null window stands for the screen.
inline std::vector<DWORD> CopyPixels(HWND window, int x, int y, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
        GdiFlush();
        pixels.assign(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + width * height);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return pixels;
}

// Pixels of a window's whole client area as the screen shows them: for a child window of
// another process, which answers no pixels of its own.
inline std::vector<DWORD> ScreenPixels(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return CopyPixels(nullptr, origin.x, origin.y, client.right, client.bottom);
}

// The start page's "Navigation bar" card, in the main window's client area.
inline const POINT kNavigationBarCard = {202, 343};

// The card clicked: it starts a new bar on the editing pages.
inline void ClickNavigationBarCard(HWND window)
{
    const POINT card = kNavigationBarCard;
    MoveTo(window, card.x, card.y);
    MoveTo(window, card.x, card.y, MOUSEEVENTF_LEFTDOWN);
    MoveTo(window, card.x, card.y, MOUSEEVENTF_LEFTUP);
}

// The default value of a key under HKEY_CLASSES_ROOT, set for the test and put back afterwards.
class ClassesValue {
public:
    ClassesValue(const std::string& key, const std::string& value) : key_(key)
    {
        HKEY handle = nullptr;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                            &handle, nullptr) != ERROR_SUCCESS)
            return;
        char old[1024] = {};
        DWORD size = sizeof old - 1, type = 0;
        had_ = RegQueryValueExA(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
        old_ = old;
        set_ = RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(handle);
    }
    ~ClassesValue()
    {
        HKEY handle = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key_.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
            return;
        if (had_)
            RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()),
                           static_cast<DWORD>(old_.size() + 1));
        else
            RegDeleteValueA(handle, nullptr);
        RegCloseKey(handle);
    }
    ClassesValue(const ClassesValue&) = delete;
    ClassesValue& operator=(const ClassesValue&) = delete;
    bool IsSet() const { return set_; }

private:
    std::string key_, old_;
    bool had_ = false, set_ = false;
};

// A value of HKCU "Software\Quor\Barwright 1\<key>" set for the test and put back afterwards
// (the Wine prefix is shared with the other tests).
class RegistryValue {
public:
    RegistryValue(const char* key, const char* name, DWORD type, const void* data, DWORD size) : name_(name)
    {
        const std::string path = std::string("Software\\Quor\\Barwright 1\\") + key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                            &key_, nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD oldSize = 0;
        if (RegQueryValueExA(key_, name, nullptr, &oldType_, nullptr, &oldSize) == ERROR_SUCCESS) {
            old_.resize(oldSize);
            had_ = RegQueryValueExA(key_, name, nullptr, &oldType_, old_.data(), &oldSize) == ERROR_SUCCESS;
        }
        set_ = RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    }
    ~RegistryValue()
    {
        if (!key_)
            return;
        if (had_)
            RegSetValueExA(key_, name_.c_str(), 0, oldType_, old_.data(), static_cast<DWORD>(old_.size()));
        else
            RegDeleteValueA(key_, name_.c_str());
        RegCloseKey(key_);
    }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;
    bool IsSet() const { return set_; }

private:
    std::string name_;
    HKEY key_ = nullptr;
    DWORD oldType_ = 0;
    std::vector<BYTE> old_;
    bool had_ = false;
    bool set_ = false;
};

// A variable of this process's environment, which the programs it starts inherit, set for the
// test and put back afterwards.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const std::string& value) : name_(name)
    {
        char old[1024] = "";
        const DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
        had_ = length > 0 && length < sizeof old;
        old_ = old;
        set_ = SetEnvironmentVariableA(name, value.c_str()) != FALSE;
    }
    ~EnvironmentValue() { SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr); }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;
    bool IsSet() const { return set_; }

private:
    std::string name_, old_;
    bool had_ = false, set_ = false;
};

// A file's whole text; "" when it cannot be read.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder copied file by file into a new target (folders whose names differ only in case
// meet in one folder here). Answers what failed, or "" on success.
inline std::string CopyFolder(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::error_code error;
    std::filesystem::remove_all(target, error);
    if (error || !std::filesystem::create_directories(target, error))
        return "making " + target.string() + ": " + error.message();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source, error)) {
        const std::filesystem::path to = target / std::filesystem::relative(entry.path(), source);
        if (entry.is_directory())
            std::filesystem::create_directories(to, error);
        else
            std::filesystem::copy_file(entry.path(), to, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return to.string() + ": " + error.message();
    }
    return error ? source.string() + ": " + error.message() : "";
}

// The program roots copied since the running test began (see tests/e2e/SweepRoots.cpp).
inline std::vector<std::filesystem::path>& CopiedRoots()
{
    static std::vector<std::filesystem::path> roots;
    return roots;
}

// A copy of the build's program root in the given folder, so that nothing a test's program writes
// (generated style files, checked type files, caches) lands in the build. Answers what failed, or
// "" when the copy is ready. The end-to-end test programs remove it once the test passes.
inline std::string CopyProgramRoot(const std::string& folder)
{
    CopiedRoots().push_back(std::filesystem::absolute(folder));
    return CopyFolder(Dist(), folder);
}

class ProgramProcess {
public:
    // The program of a program root (a copy of the build's: see CopyProgramRoot); with
    // onlineCheckAtStart, the automatic online check falls due as on a first start. It starts
    // without the working copies an earlier program kept, unless resumeWork is set (a start
    // after the test's own program closed, which the user's work must survive). arguments follow
    // the program's path on its command line.
    explicit ProgramProcess(const std::string& folder, bool onlineCheckAtStart = false, bool resumeWork = false,
                            const std::string& arguments = "")
        : versionCheck_("Startup", "FourteenDayUpdate", REG_DWORD, onlineCheckAtStart ? &kLongAgo : &kNever,
                        sizeof kNever),
          specialsCheck_("Startup", "SpecialUpdate", REG_DWORD, &kNever, sizeof kNever)
    {
        if (!resumeWork)
            ForgetWorkingCopies();
        char full[MAX_PATH] = "";
        GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
        const std::string root = full;
        std::string command = "\"" + root + "\\Barwright.exe\"";
        if (!arguments.empty())
            command += " " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // Where the program notes why its start ended early, if it does.
        startLog_ = root + "\\start.log";
        DeleteFileA(startLog_.c_str());
        const EnvironmentValue startLog("BW_START_LOG", startLog_);
        started_ = bwtest::StartProcess(nullptr, &command[0], 0, root.c_str(), &startup, &process_) != FALSE;
    }
    // The program as another process started it (an HTML editor's integration module), found
    // by its process id: waited on and closed as one the test started.
    struct Attach {};
    ProgramProcess(Attach, DWORD processId)
        : versionCheck_("Startup", "FourteenDayUpdate", REG_DWORD, &kNever, sizeof kNever),
          specialsCheck_("Startup", "SpecialUpdate", REG_DWORD, &kNever, sizeof kNever)
    {
        process_.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
        process_.dwProcessId = processId;
        started_ = process_.hProcess != nullptr;
    }
    ~ProgramProcess()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 1);
        if (process_.hThread)
            CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return started_; }
    HANDLE Handle() const { return process_.hProcess; }
    DWORD Id() const { return process_.dwProcessId; }

    // The main dialog once it shows, or null when the program ends first or makes no progress
    // for about a minute (times the patience; tests/Patience.h).
    HWND WaitForMainWindow()
    {
        // The main dialog, not a message box of the same title nor the splash: the sizable one.
        const auto isMain = [](HWND window) {
            return (GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) != 0 &&
                   Title(window).compare(0, std::strlen(kTitle), kTitle) == 0;
        };
        HWND found = nullptr;
        bool ended = false;
        const DWORD start = GetTickCount();
        std::string why;
        const bool settled = bwtest::WaitFollowingProgress(
            [&] {
                if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) {
                    ended = true;
                    return true;
                }
                found = FindWindowOf(process_.dwProcessId, isMain);
                return found != nullptr;
            },
            {{process_.hProcess}, nullptr}, 60000, nullptr, 50, &why);
        if (ended) {
            // Said here, as every caller only says that no window came.
            DWORD code = 0;
            GetExitCodeProcess(process_.hProcess, &code);
            const std::string note = startLog_.empty() ? "" : ReadText(startLog_);
            std::fprintf(stderr, "the program ended before its main window showed, after %lu ms, exit code 0x%08lx%s%s\n",
                         static_cast<unsigned long>(GetTickCount() - start), static_cast<unsigned long>(code),
                         note.empty() ? " (it noted no reason: a crash, or killed)" : "; ", note.c_str());
        } else if (!settled) {
            std::fprintf(stderr, "no main window: %s\n", why.c_str());
        }
        return found;
    }

    // Closes the main window (when there is one) and waits, while it makes progress, for the
    // program to end; answers
    // whether it ended by itself, with its exit code.
    bool CloseAndWait(HWND window, DWORD* exitCode)
    {
        if (window)
            PostMessageA(window, WM_CLOSE, 0, 0);
        const bool ended = bwtest::WaitFollowingProgress(
            [&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }, {{process_.hProcess}, nullptr},
            30000, nullptr, 50);
        if (!ended)
            TerminateProcess(process_.hProcess, 1);
        *exitCode = 1;
        GetExitCodeProcess(process_.hProcess, exitCode);
        return ended;
    }

    // The program resumes the last graphic of each type from the working copies in its temporary
    // folder, which the tests' shared Wine prefix would carry from one test to the next: each
    // test starts as after a fresh install.
    static void ForgetWorkingCopies()
    {
        const std::string temp = WorkingCopiesFolder();
        if (temp.empty())
            return;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((temp + "~ast*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do
            DeleteFileA((temp + found.cFileName).c_str());
        while (FindNextFileA(search, &found));
        FindClose(search);
    }

    // The program's temporary folder, where it keeps the working copy of each graphic type
    // ("~ast*"), with its backslash; "" when there is none.
    static std::string WorkingCopiesFolder()
    {
        char appData[MAX_PATH] = "";
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)))
            return "";
        return std::string(appData) + "\\Quor\\Barwright\\Temp\\";
    }

private:
    // No automatic online check at start unless a test asks for one: it reaches for the network.
    static constexpr DWORD kNever = 0;
    static constexpr DWORD kLongAgo = 1;  // a check last made in 1970
    RegistryValue versionCheck_, specialsCheck_;
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
    std::string startLog_;  // where the program notes why its start ended early
};

}  // namespace e2e
