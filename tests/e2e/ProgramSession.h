// What the end-to-end tests share once the program runs: a program root and registry values of
// their own, waiting on the program, asking its windows, and input posted as a user's.
#pragma once

#include <windows.h>

#include "tests/e2e/ProgramProcess.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Every working copy the program keeps (the graphic of each type as the Home page leaves it),
// one after the other, in lower case (the library's file names are written so).
inline std::string ReadWorkingCopies()
{
    const std::string folder = ProgramProcess::WorkingCopiesFolder();
    std::string text;
    WIN32_FIND_DATAA found;
    HANDLE search = folder.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA((folder + "~ast*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return text;
    do
        text += ReadText(folder + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline bool HasVisibleItem(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item && IsWindowVisible(item);
}

// A message to a window of the program, answered while the program makes progress; -1 when it
// is not (SendAndAnswer).
inline LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    return SendAndAnswer(window, message, wParam, lParam, &result) ? static_cast<LRESULT>(result) : -1;
}

inline std::string ItemText(HWND dialog, int id)
{
    char text[4096] = "";
    Ask(GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Whether a click on the point of the main window's client area reaches the main window (no
// splash nor message box over it).
inline bool ReachesMainWindow(HWND window, POINT point)
{
    ClientToScreen(window, &point);
    HWND at = WindowFromPoint(point);
    return at && (at == window || IsChild(window, at));
}

// Returns once the program has dispatched the input given to it before (posted, or through
// SendInput). A sent message overtakes queued input: the first round trip ends when the program is
// back at its queue with the input still ahead, the second once it has taken that input.
inline void AwaitInputTaken(HWND window)
{
    for (int trip = 0; trip < 2; ++trip)
        Ask(window, WM_NULL);
}

// Polls until the condition holds, as long as the program makes progress (tests/Patience.h:
// the bound counts from its last sign of it); each round lets the program take what was posted to
// it first. False when the program stalls for the bound or ends.
inline bool WaitUntil(HANDLE process, HWND window, const std::function<bool()>& condition, DWORD seconds = 60)
{
    bool ended = false;
    const bool held = bwtest::WaitFollowingProgress(
        [&] {
            Ask(window, WM_NULL);
            if (condition())
                return true;
            ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
            return ended;
        },
        {{process}, nullptr}, seconds * 1000, nullptr, 100);
    return held && !ended;
}

// A panel of the main window with both items shown, or null when none shows within the bound.
inline HWND WaitForPanel(ProgramProcess& program, HWND window, int first, int second)
{
    HWND panel = nullptr;
    WaitUntil(program.Handle(), window, [&] {
        panel = FindWindowOf(program.Id(), [&](HWND w) { return HasVisibleItem(w, first) && HasVisibleItem(w, second); },
                             window);
        return panel != nullptr;
    });
    return panel;
}

// The start page's "Navigation bar" card clicked once the start page can be reached: a new bar
// on the editing pages (the title then names the project). Answers what failed, or "".
inline std::string OpenNewNavigationBar(HANDLE process, HWND window)
{
    if (!WaitUntil(process, window, [&] { return ReachesMainWindow(window, kNavigationBarCard); }))
        return "the start page's card stays covered";
    ClickNavigationBarCard(window);
    if (!WaitUntil(process, window, [&] { return Title(window).rfind(std::string(kTitle) + " - ", 0) == 0; }))
        return "no new bar after the card's click; title \"" + Title(window) + "\"";
    return "";
}

// The program started in root until its main window shows, then closed: a first start, which
// registers the outside components and makes the library. Answers what failed, or "".
inline std::string StartOnceAndClose(const std::string& root)
{
    ProgramProcess program(root);
    if (!program.Started())
        return "the program did not start";
    HWND window = program.WaitForMainWindow();
    if (!window)
        return "no main window";
    DWORD exitCode = 1;
    return program.CloseAndWait(window, &exitCode) ? "" : "the program did not exit";
}

// The program closed as the user closes it, then started again in the same root resuming its
// work, and a new bar opened there: again and window2 hold the second program and its window.
// Answers what failed, or "".
inline std::string CloseAndStartAgain(ProgramProcess& program, HWND window, const std::string& root,
                                      std::unique_ptr<ProgramProcess>* again, HWND* window2)
{
    DWORD exitCode = 1;
    if (!program.CloseAndWait(window, &exitCode))
        return "the program did not exit";
    again->reset(new ProgramProcess(root, false, true));
    if (!(*again)->Started())
        return "the program did not start again";
    *window2 = (*again)->WaitForMainWindow();
    if (!*window2)
        return "no main window at the second start";
    return OpenNewNavigationBar((*again)->Handle(), *window2);
}

inline void PressKey(HWND window, int key)
{
    PostMessageA(window, WM_KEYDOWN, key, 1 | (MapVirtualKeyA(key, 0) << 16));
    PostMessageA(window, WM_KEYUP, key, 0xC0000001 | (MapVirtualKeyA(key, 0) << 16));
}

inline void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// A program root of its own (a copy of the build's, so that nothing the program writes lands
// there) with an empty "Site" folder, and the registry of a first start that saves into it: the
// first start makes the library's style files (as after installing), the save page opens in the
// site, the save information notice shows after a save. Ready() says whether all that is set.
class SiteProgramRoot {
public:
    explicit SiteProgramRoot(const std::string& folder)
        : copyError_(CopyProgramRoot(folder)), root_(FullFolder(folder)), site_(root_ + "Site\\"),
          siteMade_(CreateDirectoryA(site_.c_str(), nullptr) != FALSE),
          generate_("Startup", "Generate", REG_DWORD, &kOne, sizeof kOne),
          project_("Startup", "Proj", REG_SZ, kProject, sizeof kProject),
          exportDir_("Options", "ExportDir", REG_SZ, site_.c_str(), static_cast<DWORD>(site_.size() + 1)),
          saveInfo_("Options", "SaveInfoDialog", REG_DWORD, &kZero, sizeof kZero)
    {
    }
    // "" when the root, the site and the registry are ready; else what failed.
    std::string Ready() const
    {
        if (!copyError_.empty())
            return "copying the program root: " + copyError_;
        if (!siteMade_)
            return "making " + site_;
        if (!generate_.IsSet() || !project_.IsSet() || !exportDir_.IsSet() || !saveInfo_.IsSet())
            return "setting the registry";
        return "";
    }
    const std::string& Root() const { return root_; }  // with its backslash
    const std::string& Site() const { return site_; }  // with its backslash

private:
    static std::string FullFolder(const std::string& folder)
    {
        char full[MAX_PATH] = "";
        GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
        return std::string(full) + "\\";
    }
    static constexpr DWORD kOne = 1, kZero = 0;
    static constexpr char kProject[] = "Default";
    std::string copyError_, root_, site_;
    bool siteMade_;
    RegistryValue generate_, project_, exportDir_, saveInfo_;
};

}  // namespace e2e
