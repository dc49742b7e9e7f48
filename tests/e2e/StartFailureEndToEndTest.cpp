// A start of the program that ends before its window (its document renderer registered but not
// able to make its objects), with the program under Wine: it says why in a box, ends with the
// start's own code, never 0, and notes the reason in the start log. Up to there, its main window
// made with the start page, it has not loaded the common controls' library, which only the pages
// after the first window use. A save cut short before it is
// repaired by that start all the same, and the repair is told at the next start that shows its
// window, and only there. (A start whose windows cannot be made at all, with no display to show
// them on, is tried by tests/e2e/start-without-display, outside Wine's session.)
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "tests/StartProcess.h"
#include "tests/e2e/ProgramSession.h"

#include <string>

using namespace e2e;

namespace {

// A save of news.html cut short by a crash of a program long gone: the old page set aside, the
// new one complete beside it, the journal naming both; nothing in news.html's own place. Left by
// e2e_cut_short_save, beside this program: a process of this installation's that has ended when
// the program starts (a journal made by hand, or one of a process still running, is left as found).
constexpr char kOldPage[] = "old news\r\n";

bool LeaveInterruptedSave(const std::string& site)
{
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    std::string helper(self, length);
    helper = helper.substr(0, helper.find_last_of('\\') + 1) + "e2e_cut_short_save.exe";
    // (Without its closing backslash, which would escape the closing quote.)
    std::string folder = site;
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    std::string command = "\"" + helper + "\" \"" + folder + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!bwtest::StartProcess(helper.c_str(), &command[0], 0, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    DWORD code = 1;
    std::string why;
    const bool ended = bwtest::WaitFollowingProgress(
                           [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; },
                           {{process.hProcess}, nullptr}, 120000, nullptr, 50, &why) &&
                       GetExitCodeProcess(process.hProcess, &code);
    if (!ended) {
        std::fprintf(stderr, "the cut-short save did not end: %s\n", why.c_str());
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    return ended && code == 0;
}

// The names in the folder that only an unfinished save leaves ("~old", "~tmp", "~jnl").
std::string Leftovers(const std::string& folder)
{
    std::string names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.~*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names += std::string(found.cFileName) + " ";
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Whether the process has loaded the library of that name (any case, no folder).
bool HasLoaded(DWORD process, const std::string& name)
{
    const HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    EXPECT_NE(INVALID_HANDLE_VALUE, modules) << "the process's libraries could not be listed";
    if (modules == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(modules, &module); more && !found; more = Module32Next(modules, &module))
        found = lstrcmpiA(module.szModule, name.c_str()) == 0;
    CloseHandle(modules);
    return found;
}

// The message box of the process showing, its text in it (a box just made, in a slow process,
// may not hold it yet), or null once the program ends or makes no progress for the bound.
HWND WaitForMessageBox(ProgramProcess& program)
{
    HWND box = nullptr;
    bwtest::WaitFollowingProgress(
        [&] {
            box = FindWindowOf(program.Id(), [](HWND w) {
                return GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr && !ItemText(w, IDC_MSGBOX_TEXT).empty();
            });
            return box || WaitForSingleObject(program.Handle(), 0) == WAIT_OBJECT_0;
        },
        {{program.Handle()}, nullptr}, 60000, nullptr, 50);
    return box;
}

}  // namespace

TEST(StartFailure, AStartEndedEarlySaysWhyAndItsRepairIsToldAtTheNextStartOnce)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-start-failure-root");
    ASSERT_EQ("", own.Ready());
    const std::string site = own.Site();
    // A first start registers the outside components (and makes the library).
    ASSERT_EQ("", StartOnceAndClose(own.Root()));
    ASSERT_TRUE(LeaveInterruptedSave(site));

    // Both document renderer classes lead to a library that passes the version check but makes
    // no objects: the start ends once the main dialog is made, after the repairs.
    {
        const ClassesValue renderer("CLSID\\{336BD230-BDA6-11D1-B444-00A024ED787A}\\InprocServer32",
                                    own.Root() + "Tessro3D.dll");
        const ClassesValue document("CLSID\\{3F753426-49E1-11D0-895D-0020AFE14B0F}\\InprocServer32",
                                    own.Root() + "Tessro3D.dll");
        ASSERT_TRUE(renderer.IsSet() && document.IsSet());
        const std::string log = own.Root() + "start.log";
        ProgramProcess program(own.Root());
        ASSERT_TRUE(program.Started());
        HWND box = WaitForMessageBox(program);
        ASSERT_TRUE(box) << "the start ended without a word";
        // Its main window and start page were made (the renderer's failure is found after them),
        // with no common control: their library waits for the first idle moment, which this start
        // never reaches. The program's own image library, loaded from the start, says that the
        // list is read.
        EXPECT_TRUE(HasLoaded(program.Id(), "Tessro3D.dll"));
        EXPECT_FALSE(HasLoaded(program.Id(), "comctl32.dll"));
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        DWORD code = STILL_ACTIVE;
        ASSERT_TRUE(program.CloseAndWait(nullptr, &code)) << "the program did not end";
        EXPECT_EQ(107u, code) << "the start's own code";
        // The library that cannot make the renderer is named.
        const std::string logged = ReadText(log);
        EXPECT_EQ("start ended early: the document renderer cannot be made: " + own.Root() + "Tessro3D.dll (107)\r\n",
                  logged);
    }
    // That start repaired the save it found cut short: the old page is back, nothing left over.
    EXPECT_EQ(kOldPage, ReadText(site + "news.html"));
    EXPECT_EQ("", Leftovers(site));

    // The next start that shows its window tells that repair.
    {
        ProgramProcess program(own.Root());
        ASSERT_TRUE(program.Started());
        HWND window = program.WaitForMainWindow();
        ASSERT_TRUE(window) << "no main window";
        HWND box = WaitForMessageBox(program);
        ASSERT_TRUE(box) << "the repair was not told";
        EXPECT_NE(std::string::npos, ItemText(box, IDC_MSGBOX_TEXT).find("news.html")) << ItemText(box, IDC_MSGBOX_TEXT);
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return !IsWindow(box) || !IsWindowVisible(box); }));
        DWORD exitCode = 1;
        EXPECT_TRUE(program.CloseAndWait(window, &exitCode));
        EXPECT_EQ(0u, exitCode);
    }
    // And only there: the start after it has nothing to tell. (A box is shown before the program
    // first waits for input, so once it is idle, one would be up.)
    {
        ProgramProcess program(own.Root());
        ASSERT_TRUE(program.Started());
        HWND window = program.WaitForMainWindow();
        ASSERT_TRUE(window) << "no main window";
        Settle(program.Handle(), window);
        HWND box = FindWindowOf(program.Id(), [](HWND w) { return GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr; });
        EXPECT_FALSE(box) << "told again: " << (box ? ItemText(box, IDC_MSGBOX_TEXT) : "");
        DWORD exitCode = 1;
        EXPECT_TRUE(program.CloseAndWait(window, &exitCode));
    }
}

// The repairs a start made are its own to tell: a second program started from another root while
// the first shows its box of them shows none of it; once the first is gone with its box still up
// (killed), the next start, from either root, tells them, and only that one.
TEST(StartFailure, ARepairIsToldByTheStartThatMadeItAndByNoOtherWhileItRuns)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-told-once-root");
    ASSERT_EQ("", own.Ready());
    const std::string site = own.Site();
    ASSERT_EQ("", StartOnceAndClose(own.Root()));
    ASSERT_EQ("", CopyProgramRoot("e2e-told-once-other"));
    char full[MAX_PATH] = "";
    GetFullPathNameA("e2e-told-once-other", sizeof full, full, nullptr);
    const std::string other = std::string(full) + "\\";
    ASSERT_EQ("", StartOnceAndClose(other));
    ASSERT_TRUE(LeaveInterruptedSave(site));

    const auto boxOf = [](ProgramProcess& program) {
        return FindWindowOf(program.Id(), [](HWND w) { return GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr; });
    };
    // Each start after the first: its main window, and the box it shows once idle (null: none).
    const auto nextStart = [&](const std::string& root, std::string* told) {
        ProgramProcess program(root);
        ASSERT_TRUE(program.Started());
        HWND window = program.WaitForMainWindow();
        ASSERT_TRUE(window) << "no main window";
        Settle(program.Handle(), window);
        HWND box = boxOf(program);
        *told = box ? ItemText(box, IDC_MSGBOX_TEXT) : "";
        if (box) {
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return !IsWindow(box) || !IsWindowVisible(box); }));
        }
        DWORD exitCode = 1;
        EXPECT_TRUE(program.CloseAndWait(window, &exitCode));
    };

    {
        ProgramProcess first(own.Root());
        ASSERT_TRUE(first.Started());
        HWND box = WaitForMessageBox(first);
        ASSERT_TRUE(box) << "the repair was not told";
        EXPECT_NE(std::string::npos, ItemText(box, IDC_MSGBOX_TEXT).find("news.html")) << ItemText(box, IDC_MSGBOX_TEXT);
        std::string told;
        nextStart(other, &told);
        EXPECT_EQ("", told) << "a second program told the first's repair";
        ASSERT_TRUE(IsWindow(box)) << "the first's box went";
        TerminateProcess(first.Handle(), 1);
        DWORD code = 0;
        first.CloseAndWait(nullptr, &code);
    }
    EXPECT_EQ(kOldPage, ReadText(site + "news.html"));
    std::string told;
    nextStart(other, &told);
    EXPECT_NE(std::string::npos, told.find("news.html")) << "the killed start's repair was not told: " << told;
    nextStart(own.Root(), &told);
    EXPECT_EQ("", told) << "told again";
}
