// The program's part of tools/save-kill-trial, which kills the program during a save into the
// project and looks at what the next start makes of it. Not a test of its own: each step runs
// only when the trial names its folders (BW_TRIAL_ROOT, the program root to make or reuse;
// BW_TRIAL_CONTROL, where the steps and the trial hand each other marker files).
//   SaveThenResave: a new bar saved as "MyBar" into the site and the project ("saved1"), then
//     two buttons renamed and the last one deleted, the save page made ready ("ready2") and,
//     once the trial has made "go", the bar saved over the first ("saved2"); the trial kills
//     the program somewhere in that save. With BW_TRIAL_FIRST_SAVE set, the save watched is the
//     first one: "ready2" and "go" come before it, "saved2" after it, and the program is closed
//     then.
//   SaveGraphicThenResave: the same for a single graphic: the library's first button opened
//     and saved as "MyButton", then its second button opened and saved over it under that name
//     (style file, thumbnail and the project's type-file entry replaced together).
//   With BW_TRIAL_LINKED_SITE set, either save waits once the program root is made ("rooted")
//     until the trial has put a link in the site's place ("linked"): the user's site is then
//     reached through a link to a real folder elsewhere.
//   A message box shown during the watched save (the second, of a bar or a graphic) stays on
//     screen ("message2.txt", "shown2") until the trial has made "shot2"; "ended2.txt" holds
//     what the save came to ("" when saved) and "closed" how the program ended when closed.
//   LibraryCopy: a first start as after installing (the library's style files made), then a
//     start with the product disc in its drive (the trial makes the drive) and the offer to
//     copy its templates set: once the offer shows ("ready2") and the trial has made "go", it is
//     taken (OK); "saved2" once the main window shows after the copy. "flag" holds the offer's
//     registry value as the program left it (1: offered again at the next start).
//   Restart: the program started again in the same root (or in BW_TRIAL_ROOT's copy, as the
//     trial gives it); every message box it shows is held on screen in turn until the trial
//     has looked at it ("box-K.txt", "shown-K", then "shot-K"); "boxes" ends it with their
//     count, "message.txt" with their texts. With BW_TRIAL_LIBRARY_COPY set, the copy's offer is
//     set as "flag" says, and when it shows it is declined ("offer.txt" holds its text) before
//     the boxes are looked at. With BW_TRIAL_REGENERATE set, once the boxes are closed the
//     library's generation is run as the user asks for it ("listing", then the trial's "listed"):
//     both its questions answered with their first button (generate; the type files updated
//     after it), every box it shows kept ("regenerate.txt") and closed, "regenerated" at its end.
//     With BW_TRIAL_SAVE_AGAIN set, once the boxes are closed ("listing", then the trial's
//     "listed") the watched save is made again in the restarted program: "again.txt" holds what
//     it came to ("" when saved), "again-boxes.txt" the boxes it showed.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "app/StartupServicesResource.h"
#include "tests/e2e/NavBarGrid.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/Patience.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bound on a watched save's end, in seconds (times the patience): the trial's own wait for
// its point. Slowed step by step on a busy machine a bar's save takes minutes; a shorter bound
// here would end the program itself, at whatever step the save had reached, before the trial's
// kill at the step it asked for.
constexpr DWORD kWatchedSaveSeconds = 1200;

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

// The style files of a library folder, in the order the folder lists them.
std::vector<std::string> StyleFiles(const std::string& folder)
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.qtw").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do
        files.push_back(folder + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

// The style file opened in the running program, as one double-clicked elsewhere arrives.
void OpenStyleFile(HWND window, const std::string& style)
{
    COPYDATASTRUCT data = {0, static_cast<DWORD>(style.size() + 1), const_cast<char*>(style.c_str())};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000 * bwtest::Patience(),
                        &result);
}

// The first message box the watched save shows, held on screen until the trial has looked at
// it ("message2.txt", "shown2", then "shot2"), before the save's questions dismiss it.
std::function<void(HWND, const std::string&)> HoldSaveBox(const std::string& control)
{
    const auto held = std::make_shared<bool>(false);
    return [control, held](HWND box, const std::string& text) {
        if (*held)
            return;
        *held = true;
        e2e::AwaitInputTaken(box);  // painted before the trial's screenshot
        Mark(control, "message2.txt", text);
        Mark(control, "shown2");
        AwaitMark(control, "shot2");
    };
}

// The watched save's end ("ended2.txt"), then the program closed as a user closes it ("closed":
// whether it ended by itself, and its exit code).
void EndWatchedSave(e2e::ProgramProcess& program, HWND window, const std::string& control, const std::string& ended)
{
    Mark(control, "ended2.txt", ended);
    Mark(control, "saved2");
    DWORD exitCode = 1;
    const bool closed = program.CloseAndWait(window, &exitCode);
    Mark(control, "closed", (closed ? "ended, exit code " : "did not end (terminated), exit code ") + std::to_string(exitCode));
    EXPECT_TRUE(closed);
}

// The graphic open saved as name through the output page; beforeSave, when given, runs once
// the save page is ready, just before its Save is clicked. An earlier graphic of that name is
// overwritten when the program asks. "" when saved; else what went wrong.
// With holdBoxes (the control folder), a message box of the save stays until the trial's "shot2".
std::string SaveGraphic(e2e::ProgramProcess& program, HWND window, const std::string& name,
                        const std::function<void()>& beforeSave = nullptr, const std::string& holdBoxes = std::string())
{
    e2e::OutputPage output(program, window);
    const std::string estimate = output.Show();
    if (e2e::EstimatePixels(estimate).width == 0)
        return estimate;
    HWND panel = e2e::FindWindowOf(program.Id(), [](HWND w) {
        return e2e::HasVisibleItem(w, IDC_OUTPUT_SAVE) && e2e::HasVisibleItem(w, IDC_OUTPUT_PREVIEW);
    }, window);
    if (!panel)
        return "no output page";
    e2e::Click(panel, IDC_OUTPUT_SAVE);
    HWND save = nullptr;
    if (!e2e::WaitUntil(program.Handle(), window, [&] {
            save = e2e::FindWindowOf(program.Id(), [](HWND w) {
                return e2e::HasVisibleItem(w, IDC_SAVE_NAME) && e2e::HasVisibleItem(w, IDC_SAVE_SAVE) &&
                       !GetDlgItem(w, IDC_SAVE_PAGE_LIST);
            }, window);
            return save != nullptr;
        }))
        return "Save Graphic showed no save page";
    // The page fills in the graphic's own name as it comes up: the name is set again until the
    // page has taken its input and still shows it (else the save would be a first save under
    // the button's own name).
    for (int tries = 0; tries < 20 && e2e::ItemText(save, IDC_SAVE_NAME) != name; ++tries) {
        e2e::Ask(GetDlgItem(save, IDC_SAVE_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        e2e::AwaitInputTaken(save);
        e2e::AwaitInputTaken(window);
    }
    if (e2e::ItemText(save, IDC_SAVE_NAME) != name)
        return "the save page kept the name " + e2e::ItemText(save, IDC_SAVE_NAME);
    if (beforeSave)
        beforeSave();
    if (e2e::ItemText(save, IDC_SAVE_NAME) != name)
        return "the save page changed the name to " + e2e::ItemText(save, IDC_SAVE_NAME);
    e2e::Click(save, IDC_SAVE_SAVE);
    e2e::SaveQuestions questions(program, e2e::SaveQuestions::kOverwrite | e2e::SaveQuestions::kNotice);
    if (!holdBoxes.empty())
        questions.OnBox(HoldSaveBox(holdBoxes));
    return e2e::AwaitSaveEnd(questions, program.Handle(), window, kWatchedSaveSeconds);
}

// The bar open changed as the watched re-save changes it: two texts, one button fewer.
void ChangeBar(e2e::ProgramProcess& program, HWND window)
{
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
}

// With BW_TRIAL_LINKED_SITE, the trial puts a link in the site's place before the program starts.
void AwaitLinkedSite(const std::string& control)
{
    if (Env("BW_TRIAL_LINKED_SITE").empty())
        return;
    Mark(control, "rooted");
    ASSERT_TRUE(AwaitMark(control, "linked"));
}

// The offer to copy the disc's templates, when the program shows it.
HWND FindCopyOffer(DWORD processId)
{
    return e2e::FindWindowOf(processId, [](HWND w) { return GetDlgItem(w, IDC_COPY_TEMPLATES_TEXT) != nullptr; });
}

// The value the start reads to offer the disc's templates; 0 when unset.
DWORD CopyOfferFlag()
{
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quor\\Barwright 1\\Startup", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        if (RegQueryValueExA(key, "CopyTemplatesFromCD", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
            value = 0;
        RegCloseKey(key);
    }
    return value;
}

}  // namespace

TEST(SaveKillTrial, SaveThenResave)
{
    const std::string root = Env("BW_TRIAL_ROOT"), control = Env("BW_TRIAL_CONTROL");
    if (root.empty() || control.empty())
        GTEST_SKIP() << "run by tools/save-kill-trial";
    e2e::NewBarInSite session(root);
    AwaitLinkedSite(control);
    if (HasFatalFailure())
        return;
    ASSERT_EQ("", session.Open());
    e2e::ProgramProcess& program = session.Program();
    HWND window = session.Window();
    Mark(control, "pid", std::to_string(program.Id()));

    // The watched save: "ready2" once its page is ready, started once the trial has made "go"
    // (the trial starts watching, and slowing, the save only then).
    bool go = false;
    const std::function<void()> awaitGo = [&] {
        Mark(control, "ready2");
        go = AwaitMark(control, "go");
    };
    std::string ended;
    bool asked = false;
    if (!Env("BW_TRIAL_FIRST_SAVE").empty()) {
        e2e::SaveBarIntoSite(program, window, "MyBar", &asked, nullptr, awaitGo, HoldSaveBox(control), &ended,
                             kWatchedSaveSeconds);
        ASSERT_TRUE(go);
        EndWatchedSave(program, window, control, ended);
        return;
    }
    e2e::SaveBarIntoSite(program, window, "MyBar", &asked);
    if (HasFatalFailure())
        return;
    Mark(control, "saved1");

    ChangeBar(program, window);
    if (HasFatalFailure())
        return;

    e2e::SaveBarIntoSite(program, window, "MyBar", &asked, nullptr, awaitGo, HoldSaveBox(control), &ended,
                         kWatchedSaveSeconds);
    ASSERT_TRUE(go);
    EndWatchedSave(program, window, control, ended);
}

TEST(SaveKillTrial, SaveGraphicThenResave)
{
    const std::string root = Env("BW_TRIAL_ROOT"), control = Env("BW_TRIAL_CONTROL");
    if (root.empty() || control.empty())
        GTEST_SKIP() << "run by tools/save-kill-trial";
    // The first start, with a new bar open: the library's style files are made by then.
    e2e::NewBarInSite session(root);
    AwaitLinkedSite(control);
    if (HasFatalFailure())
        return;
    ASSERT_EQ("", session.Open());
    e2e::ProgramProcess& program = session.Program();
    HWND window = session.Window();
    Mark(control, "pid", std::to_string(program.Id()));
    const std::vector<std::string> buttons = StyleFiles(session.Root() + "TWTemplates\\Buttons\\");
    ASSERT_GE(buttons.size(), 2u) << "the library has fewer than two buttons";

    OpenStyleFile(window, buttons[0]);
    ASSERT_EQ("", SaveGraphic(program, window, "MyButton"));
    ASSERT_TRUE(e2e::Exists(session.Root() + "TWTemplates\\Default (Project)\\MyButton.qtw"))
        << "the first save is not in the project as MyButton";
    Mark(control, "saved1");

    // Another button, saved over the first under its name.
    OpenStyleFile(window, buttons[1]);
    bool go = false;
    ASSERT_EQ("", SaveGraphic(program, window, "MyButton", [&] {
        Mark(control, "ready2");
        go = AwaitMark(control, "go");
    }, control));
    ASSERT_TRUE(go);
    EndWatchedSave(program, window, control, "");
}

TEST(SaveKillTrial, LibraryCopy)
{
    const std::string root = Env("BW_TRIAL_ROOT"), control = Env("BW_TRIAL_CONTROL");
    if (root.empty() || control.empty())
        GTEST_SKIP() << "run by tools/save-kill-trial";
    const e2e::SiteProgramRoot own(root);
    ASSERT_EQ("", own.Ready());
    {
        e2e::ProgramProcess first(own.Root());
        ASSERT_TRUE(first.Started());
        HWND window = first.WaitForMainWindow();
        ASSERT_TRUE(window) << "no main window at the first start";
        DWORD exitCode = 1;
        ASSERT_TRUE(first.CloseAndWait(window, &exitCode)) << "the first start did not end";
    }
    Mark(control, "saved1");

    static constexpr DWORD kOne = 1;
    DWORD flag = 1;
    {
        const e2e::RegistryValue offered("Startup", "CopyTemplatesFromCD", REG_DWORD, &kOne, sizeof kOne);
        ASSERT_TRUE(offered.IsSet());
        e2e::ProgramProcess program(own.Root());
        ASSERT_TRUE(program.Started());
        Mark(control, "pid", std::to_string(program.Id()));
        HWND offer = nullptr;
        ASSERT_TRUE(bwtest::WaitUntil([&] { return (offer = FindCopyOffer(program.Id())) != nullptr; }, 120000, nullptr, 50))
            << "the start offered no copy of the disc's templates";
        e2e::AwaitInputTaken(offer);
        Mark(control, "ready2");
        ASSERT_TRUE(AwaitMark(control, "go"));
        e2e::Click(offer, IDOK);
        // The copy runs before the main window shows; slowed, it takes minutes. A kill ends it.
        HWND window = nullptr;
        for (int round = 0; round < 20 && !window && WaitForSingleObject(program.Handle(), 0) != WAIT_OBJECT_0; ++round)
            window = program.WaitForMainWindow();
        flag = CopyOfferFlag();
        Mark(control, "flag", std::to_string(flag));
        if (window) {
            EndWatchedSave(program, window, control, "");
            flag = CopyOfferFlag();
            Mark(control, "flag", std::to_string(flag));
        }
    }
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
    // (As the watched start left it: a copy cut short is offered again.)
    const bool library = !Env("BW_TRIAL_LIBRARY_COPY").empty();
    const DWORD flag = library && e2e::ReadText(control + "\\flag") == "1" ? 1 : 0;
    e2e::RegistryValue offered("Startup", "CopyTemplatesFromCD", REG_DWORD, &flag, sizeof flag);
    e2e::ProgramProcess program(root);
    ASSERT_TRUE(program.Started());
    Mark(control, "pid", std::to_string(program.Id()));
    HWND window = nullptr;
    if (library) {
        HWND offer = nullptr;
        const auto isMain = [](HWND w) {
            return (GetWindowLongA(w, GWL_STYLE) & WS_THICKFRAME) != 0 && e2e::Title(w).rfind(e2e::kTitle, 0) == 0;
        };
        bwtest::WaitUntil([&] {
            offer = FindCopyOffer(program.Id());
            return offer || e2e::FindWindowOf(program.Id(), isMain);
        }, 120000, nullptr, 50);
        if (offer) {
            e2e::AwaitInputTaken(offer);
            Mark(control, "offer.txt", e2e::ItemText(offer, IDC_COPY_TEMPLATES_TEXT));
            e2e::Click(offer, IDCANCEL);
        }
    }
    window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    // The repairs made at the start are told once the main window is up: message boxes, one
    // after the other, or none once the window has taken a few rounds of input. Each box is
    // looked at in turn: its text goes to "box-K.txt", "shown-K" says it is on screen, and it
    // stays there until the trial has made "shot-K"; then it is closed, and the next one, if
    // any comes within the bound, is the next K. "boxes" holds their count at the end, and
    // "message.txt" every text, "----" between them.
    // (A box counts once it shows its text: it is found while it is still being laid out.)
    const auto findBox = [&](int seconds) {
        HWND found = nullptr;
        e2e::WaitUntil(program.Handle(), window, [&] {
            found = e2e::FindWindowOf(program.Id(), [](HWND w) {
                return IsWindowVisible(w) && GetDlgItem(w, IDC_MSGBOX_TEXT) && !e2e::ItemText(w, IDC_MSGBOX_TEXT).empty();
            });
            return found != nullptr;
        }, seconds);
        return found;
    };
    std::string all;
    int count = 0;
    for (HWND box = findBox(15); box; box = findBox(5)) {
        ++count;
        e2e::AwaitInputTaken(box);  // painted before the trial's screenshot
        const std::string text = e2e::ItemText(box, IDC_MSGBOX_TEXT);
        all += (count > 1 ? "\n----\n" : "") + text;
        RECT boxRect = {}, textRect = {};
        GetWindowRect(box, &boxRect);
        GetWindowRect(GetDlgItem(box, IDC_MSGBOX_TEXT), &textRect);
        char where[160];
        wsprintfA(where, "box %ld,%ld-%ld,%ld text %ld,%ld-%ld,%ld\n", boxRect.left, boxRect.top, boxRect.right,
                  boxRect.bottom, textRect.left, textRect.top, textRect.right, textRect.bottom);
        const std::string k = std::to_string(count);
        if (count == 1)
            Mark(control, "box.txt", where);
        Mark(control, ("box-" + k + ".txt").c_str(), text);
        Mark(control, ("shown-" + k).c_str());
        ASSERT_TRUE(AwaitMark(control, ("shot-" + k).c_str()));
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        e2e::WaitUntil(program.Handle(), window, [&] { return !IsWindow(box); }, 20);
    }
    Mark(control, "message.txt", all);
    if (!Env("BW_TRIAL_SAVE_AGAIN").empty()) {
        // The watched save made again, as a user makes it once the boxes are read: a new bar
        // (changed as the re-save changed it, unless the first save was watched) saved as
        // "MyBar" into the site's news.html and the project. What it came to goes to
        // "again.txt" ("" when saved), every box it showed to "again-boxes.txt".
        Mark(control, "listing");
        ASSERT_TRUE(AwaitMark(control, "listed"));
        ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));
        if (Env("BW_TRIAL_FIRST_SAVE").empty()) {
            ChangeBar(program, window);
            if (HasFatalFailure())
                return;
        }
        std::string said, ended;
        bool asked = false;
        e2e::SaveBarIntoSite(program, window, "MyBar", &asked, nullptr, nullptr,
                             [&](HWND, const std::string& text) { said += text + "\n----\n"; }, &ended);
        Mark(control, "again-boxes.txt", said);
        Mark(control, "again.txt", ended);
    }
    if (!Env("BW_TRIAL_REGENERATE").empty()) {
        Mark(control, "listing");
        ASSERT_TRUE(AwaitMark(control, "listed"));
        static constexpr WPARAM kRegenerate = 48;  // the system command sent from outside
        PostMessageA(window, WM_SYSCOMMAND, kRegenerate, 0);
        const auto findQuestion = [&] {
            return e2e::FindWindowOf(program.Id(), [](HWND w) {
                return GetDlgItem(w, IDC_MSGBOX_BUTTON1) && !e2e::ItemText(w, IDC_MSGBOX_TEXT).empty();
            });
        };
        std::string said;
        int questions = 0;
        // The two questions, then any box of the run, until the program's title is back and it
        // answers again.
        const bool ended = bwtest::WaitUntil([&] {
            if (HWND box = findQuestion()) {
                e2e::AwaitInputTaken(box);
                said += e2e::ItemText(box, IDC_MSGBOX_TEXT) + "\n----\n";
                if (questions < 2)
                    e2e::Click(box, IDC_MSGBOX_BUTTON1);
                else
                    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                ++questions;
                bwtest::WaitUntil([&] { return !IsWindow(box); }, 20000, nullptr, 50);
                return false;
            }
            DWORD_PTR result = 0;
            return questions >= 2 && e2e::Title(window).rfind(e2e::kTitle, 0) == 0 &&
                   SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0 && !findQuestion();
        }, 1200000, nullptr, 200);
        Mark(control, "regenerate.txt", said);
        Mark(control, "regenerated", ended ? "ended" : "NOT ENDED within the bound");
    }
    Mark(control, "boxes", std::to_string(count));
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode));
}
