// The program's part of tools/save-kill-trial, which kills the program during a bar's save and
// looks at what the next start makes of it. Not a test of its own: each step runs only when the
// trial names its folders (BW_TRIAL_ROOT, the program root to make or reuse; BW_TRIAL_CONTROL,
// where the steps and the trial hand each other marker files).
//   SaveThenResave: a new bar saved as "MyBar" into the site and the project ("saved1"), then
//     two buttons renamed and the last one deleted, the save page made ready ("ready2") and,
//     once the trial has made "go", the bar saved over the first ("saved2"); the trial kills
//     the program somewhere in that save.
//   Restart: the program started again in the same root; the message it shows, if any, goes to
//     "message.txt" and "shown", and stays on screen until the trial has made "shot".
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/e2e/NavBarGrid.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/Patience.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Mark(const std::string& control, const char* name, const std::string& text = std::string())
{
    std::ofstream(control + "\\" + name, std::ios::binary) << text;
}

// Waits, within a bound, for the trial to make the marker file.
bool AwaitMark(const std::string& control, const char* name)
{
    const std::string mark = control + "\\" + name;
    return bwtest::WaitUntil([&] { return e2e::Exists(mark); }, 600000, nullptr, 50);
}

}  // namespace

TEST(SaveKillTrial, SaveThenResave)
{
    const std::string root = Env("BW_TRIAL_ROOT"), control = Env("BW_TRIAL_CONTROL");
    if (root.empty() || control.empty())
        GTEST_SKIP() << "run by tools/save-kill-trial";
    e2e::NewBarInSite session(root);
    ASSERT_EQ("", session.Open());
    e2e::ProgramProcess& program = session.Program();
    HWND window = session.Window();
    Mark(control, "pid", std::to_string(program.Id()));

    bool asked = false;
    e2e::SaveBarIntoSite(program, window, "MyBar", &asked);
    if (HasFatalFailure())
        return;
    Mark(control, "saved1");

    // The bar changed: two texts, one button fewer.
    HWND tree = e2e::ShowNavBarGrid(program, window);
    ASSERT_TRUE(tree) << "F8 showed no grid of the bar";
    e2e::GridDriver grid(program, window, tree);
    ASSERT_TRUE(grid.Edit(e2e::GridChild(tree, nullptr, 0), 0, "Start here"));
    ASSERT_TRUE(grid.Edit(e2e::GridChild(tree, nullptr, 1), 0, "Write to us"));
    int rows = 0;
    while (e2e::GridChild(tree, nullptr, rows))
        ++rows;
    ASSERT_GE(rows, 3) << "two buttons and the add row at least";
    HTREEITEM last = e2e::GridChild(tree, nullptr, rows - 2);  // the add row stays last
    e2e::Ask(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(last));
    const DWORD thread = GetWindowThreadProcessId(tree, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    SetFocus(tree);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    PostMessageA(tree, WM_KEYDOWN, VK_DELETE, 1);
    HWND question = nullptr;
    ASSERT_TRUE(e2e::WaitUntil(program.Handle(), window, [&] {
        question = e2e::FindWindowOf(program.Id(), [](HWND w) { return GetDlgItem(w, IDC_MSGBOX_BUTTON1) != nullptr; });
        return question != nullptr;
    })) << "no question before the button was deleted";
    e2e::Click(question, IDC_MSGBOX_BUTTON1);
    ASSERT_TRUE(e2e::WaitUntil(program.Handle(), window, [&] { return !e2e::GridChild(tree, nullptr, rows - 1); }))
        << "the button was not deleted";

    // The trial starts watching (and slowing) the save only now: the page is ready, the save
    // not started.
    bool go = false;
    e2e::SaveBarIntoSite(program, window, "MyBar", &asked, nullptr, [&] {
        Mark(control, "ready2");
        go = AwaitMark(control, "go");
    });
    ASSERT_TRUE(go);
    if (HasFatalFailure())
        return;
    Mark(control, "saved2");
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode));
}

TEST(SaveKillTrial, Restart)
{
    const std::string root = Env("BW_TRIAL_ROOT"), control = Env("BW_TRIAL_CONTROL");
    if (root.empty() || control.empty())
        GTEST_SKIP() << "run by tools/save-kill-trial";
    // The registry of the first run (which put it back as it ended): the same site and project.
    const std::string site = root + "\\Site\\";
    static constexpr char kProject[] = "Default";
    static constexpr DWORD kZero = 0;
    e2e::RegistryValue project("Startup", "Proj", REG_SZ, kProject, sizeof kProject);
    e2e::RegistryValue exportDir("Options", "ExportDir", REG_SZ, site.c_str(), static_cast<DWORD>(site.size() + 1));
    e2e::RegistryValue saveInfo("Options", "SaveInfoDialog", REG_DWORD, &kZero, sizeof kZero);
    e2e::ProgramProcess program(root);
    ASSERT_TRUE(program.Started());
    Mark(control, "pid", std::to_string(program.Id()));
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    // The repairs made at the start are told once the main window is up: a message box, or
    // none once the window has taken a few rounds of input.
    // (A box counts once it shows its text: it is found while it is still being laid out.)
    HWND box = nullptr;
    e2e::WaitUntil(program.Handle(), window, [&] {
        box = e2e::FindWindowOf(program.Id(), [](HWND w) {
            return IsWindowVisible(w) && GetDlgItem(w, IDC_MSGBOX_TEXT) && !e2e::ItemText(w, IDC_MSGBOX_TEXT).empty();
        });
        return box != nullptr;
    }, 15);
    if (box)
        e2e::AwaitInputTaken(box);  // painted before the trial's screenshot
    std::string text = box ? e2e::ItemText(box, IDC_MSGBOX_TEXT) : std::string();
    if (box) {
        RECT boxRect = {}, textRect = {};
        GetWindowRect(box, &boxRect);
        GetWindowRect(GetDlgItem(box, IDC_MSGBOX_TEXT), &textRect);
        char where[160];
        wsprintfA(where, "box %ld,%ld-%ld,%ld text %ld,%ld-%ld,%ld\n", boxRect.left, boxRect.top, boxRect.right,
                  boxRect.bottom, textRect.left, textRect.top, textRect.right, textRect.bottom);
        Mark(control, "box.txt", where);
    }
    Mark(control, "message.txt", text);
    Mark(control, "shown");
    ASSERT_TRUE(AwaitMark(control, "shot"));
    while (box) {
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        e2e::WaitUntil(program.Handle(), window, [&] { return !IsWindow(box); }, 20);
        // A second repair's message may follow.
        box = e2e::FindWindowOf(program.Id(), [](HWND w) { return GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr; });
        if (box) {
            text = e2e::ItemText(box, IDC_MSGBOX_TEXT);
            std::ofstream(control + "\\message.txt", std::ios::binary | std::ios::app) << "\n----\n" << text;
        }
    }
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode));
}
