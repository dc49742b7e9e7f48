// The program's first starts as a new user has them: the start page's Templates card opens the
// library's templates at once (the keys then choose one), and the first start leaves the
// library's type files checked, so that the next start has nothing to check; a check that
// does run leaves the window's title as it was. A first start closed while it makes the library
// leaves the user's graphic, and the next start finishes the library; a start looks at a
// project without writing there.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/SizeTextResource.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/gallery/PictureFiles.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// The start page's "Templates" card, in the main window's client area: the third card of the
// row that the "Navigation bar" card begins.
constexpr POINT kTemplatesCard = {468, 343};

void PressKeyAsUser(HANDLE process, HWND window, WORD key)
{
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = key;
        inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0));
        inputs[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, inputs, sizeof inputs[0]);
    Settle(process, window);
}

HWND FocusInProgram(HWND window)
{
    GUITHREADINFO info = {sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

DWORD CheckAsked()
{
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quor\\Barwright 1\\Startup", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        if (RegQueryValueExA(key, "CheckTWTFiles", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
            value = 0;
        RegCloseKey(key);
    }
    return value;
}

}  // namespace

TEST(LibraryStart, TheTemplatesCardBrowsesTheLibraryAndTheKeysChooseATemplate)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-library-root");
    ASSERT_EQ("", own.Ready());
    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    const HANDLE process = program.Handle();
    ASSERT_TRUE(WaitUntil(process, window, [&] { return ReachesMainWindow(window, kTemplatesCard); }));
    SetForegroundWindow(window);
    MoveTo(window, kTemplatesCard.x, kTemplatesCard.y);
    MoveTo(window, kTemplatesCard.x, kTemplatesCard.y, MOUSEEVENTF_LEFTDOWN);
    MoveTo(window, kTemplatesCard.x, kTemplatesCard.y, MOUSEEVENTF_LEFTUP);

    HWND search = WaitForSearchGallery(program, window);
    ASSERT_TRUE(search) << "the Templates card showed no gallery of the library's templates";
    EXPECT_NE("0", ItemText(search, 1721)) << "the gallery has no page of templates";
    HWND gallery = GetDlgItem(search, kGalleryWindow);
    ASSERT_TRUE(WaitUntil(process, window, [&] { return FocusInProgram(window) == gallery; }))
        << "the gallery has no focus; control " << GetDlgCtrlID(FocusInProgram(window)) << " has";

    // The pointer leaves the gallery, so that the location line follows the keys alone.
    MoveTo(window, 5, 5);
    const std::vector<DWORD> before = ScreenPixels(gallery);
    PressKeyAsUser(process, window, VK_RIGHT);
    PressKeyAsUser(process, window, VK_RIGHT);
    EXPECT_NE(before, ScreenPixels(gallery)) << "the focus moved unseen";
    // The line names the template after a blank; the working copy names it in lower case.
    std::string chosen = ItemText(search, kGalleryLocationLine);
    chosen.erase(0, chosen.find_first_not_of(' '));
    ASSERT_FALSE(chosen.empty()) << "the location line names no template after the arrows";
    for (char& c : chosen)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    PressKeyAsUser(process, window, VK_RETURN);
    // Home keeps the graphic as its working copy: the graphic is of the template chosen.
    PressKeyAsUser(process, window, VK_F2);
    EXPECT_TRUE(WaitUntil(process, window, [&] { return ReadWorkingCopies().find(chosen) != std::string::npos; }))
        << "Enter did not apply " << chosen;

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

TEST(LibraryStart, TheFirstStartChecksTheTypeFilesAndACheckLeavesTheTitleAlone)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const DWORD zero = 0, one = 1;
    const RegistryValue notAsked("Startup", "CheckTWTFiles", REG_DWORD, &zero, sizeof zero);
    ASSERT_TRUE(notAsked.IsSet());
    const SiteProgramRoot own("e2e-typecheck-root");
    ASSERT_EQ("", own.Ready());
    {
        ProgramProcess program(own.Root());
        ASSERT_TRUE(program.Started());
        HWND window = program.WaitForMainWindow();
        ASSERT_TRUE(window) << "no main window";
        DWORD exitCode = 1;
        EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
    }
    EXPECT_EQ(0u, CheckAsked()) << "the first start left the type-file check for the next";
    const std::string bars = ReadText(own.Root() + "TWTemplates\\NavBars\\QTWTypes.twt");
    EXPECT_EQ(0u, bars.rfind("#1", 0)) << "the bars' type file was not checked: " << bars.substr(0, 80);

    // A start that does check (a gallery asked for it) shows the program's own title after it.
    const RegistryValue asked("Startup", "CheckTWTFiles", REG_DWORD, &one, sizeof one);
    ASSERT_TRUE(asked.IsSet());
    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    EXPECT_TRUE(window) << "no main window under the program's title";
    if (window) {
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [] { return CheckAsked() == 0; })) << "the check asked for did not run";
        EXPECT_EQ(0u, Title(window).rfind(kTitle, 0)) << "the title after the check: " << Title(window);
    }
    DWORD exitCode = 1;
    program.CloseAndWait(window, &exitCode);
}

namespace {

// The program's main dialog, whatever its title (while the library is made it says so instead
// of the program's name): the sizable window of the process.
struct DialogSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchMainDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && (GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) != 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND MainDialogOf(DWORD processId)
{
    DialogSearch search = {processId, nullptr};
    EnumWindows(MatchMainDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every file below a folder with its bytes, by its path there (lower case).
std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = std::filesystem::relative(entry.path(), folder).string();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        files[name] = ReadText(entry.path().string());
    }
    return files;
}

// The library's thumbnails: a run of the library writes one for each template it makes.
size_t ThumbnailsMade(const std::string& root)
{
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "TWTemplates", error)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        count += extension == ".qgt";
    }
    return count;
}

DWORD GenerateAsked()
{
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quor\\Barwright 1\\Startup", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        if (RegQueryValueExA(key, "Generate", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
            value = 0;
        RegCloseKey(key);
    }
    return value;
}

// A file written with its time set an hour back: saved long before the program looks at it.
bool WriteSavedLongAgo(const std::string& path, const std::string& bytes)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        if (!out)
            return false;
    }
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time;
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 3600ull * 10000000ull;
    FILETIME before = {time.LowPart, time.HighPart};
    const bool set = SetFileTime(file, nullptr, nullptr, &before) != FALSE;
    CloseHandle(file);
    return set;
}

}  // namespace

// A first start closed while it makes the library, at five points of the run (read from the
// thumbnails on the disk), each time started again: the graphic the program kept is the user's,
// not a template the run reached last (the Navigation bar card then opens a bar with its text
// page, not an end cap), and the start after the last close makes the library whole, as one
// start alone makes it.
TEST(LibraryStart, AFirstStartClosedWhileItMakesTheLibraryIsFinishedByTheNext)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    std::map<std::string, std::string> whole;
    std::string wholeRoot;
    {
        const SiteProgramRoot reference("e2e-library-whole-root");
        ASSERT_EQ("", reference.Ready());
        wholeRoot = reference.Root();
        ASSERT_EQ("", StartOnceAndClose(reference.Root()));
        ASSERT_EQ(0u, GenerateAsked()) << "one start alone did not make the library";
        whole = FilesBelow(reference.Root() + "TWTemplates");
    }
    const SiteProgramRoot own("e2e-library-closed-root");
    ASSERT_EQ("", own.Ready());
    size_t thumbnails = 0;
    for (const auto& file : whole)
        thumbnails += file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, ".qgt") == 0;
    ASSERT_GT(thumbnails, 20u);
    ASSERT_EQ(0u, ThumbnailsMade(own.Root()));

    for (int point = 0; point < 5; ++point) {
        // Over the first three quarters of the run, so that each close comes while it runs.
        const size_t closeAt = 1 + point * (thumbnails * 3 / 4) / 4;
        SCOPED_TRACE("closed after " + std::to_string(closeAt) + " thumbnails");
        ProgramProcess program(own.Root(), false, point > 0);
        ASSERT_TRUE(program.Started());
        HWND dialog = nullptr;
        bool ended = false;
        while (!ended && (!dialog || ThumbnailsMade(own.Root()) < closeAt)) {
            ended = WaitForSingleObject(program.Handle(), 50) == WAIT_OBJECT_0;
            if (!dialog)
                dialog = MainDialogOf(program.Id());
        }
        ASSERT_FALSE(ended) << "the program ended by itself";
        const size_t made = ThumbnailsMade(own.Root());
        DWORD exitCode = 1;
        ASSERT_TRUE(program.CloseAndWait(dialog, &exitCode)) << "the program did not end after the close";
        EXPECT_EQ(0u, exitCode);
        EXPECT_EQ(1u, GenerateAsked()) << "the run was through before the close, at " << made << " thumbnails";
    }

    ProgramProcess program(own.Root(), false, true);
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    EXPECT_EQ(0u, GenerateAsked()) << "the last start did not finish the library";
    ASSERT_EQ("", OpenNewNavigationBar(program.Handle(), window));
    PressKey(window, VK_F4);
    HWND text = WaitForPanel(program, window, IDC_TEXT_POINT_SIZE, IDC_TEXT_FONT_LIST);
    EXPECT_TRUE(text) << "no text page for the new bar: a graphic without text (an end cap) opened";
    if (text) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(text, IDC_TEXT_FONT_LIST))) << "the new bar's text cannot be set";
    }
    const std::string kept = ReadWorkingCopies();
    EXPECT_EQ(std::string::npos, kept.find("_right.kiq")) << "an end cap was kept as the user's graphic";
    EXPECT_EQ(std::string::npos, kept.find("_left.kiq")) << "an end cap was kept as the user's graphic";
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";

    // The same files as one start makes: every list and style file alike (a style file names its
    // template by its path, in its own root), every thumbnail byte for byte (a thumbnail is the
    // same bytes whatever the program drew or converted before it).
    const std::map<std::string, std::string> finished = FilesBelow(own.Root() + "TWTemplates");
    EXPECT_EQ(whole.size(), finished.size());
    std::vector<std::string> differing;
    for (const auto& file : whole) {
        const auto found = finished.find(file.first);
        if (found == finished.end()) {
            ADD_FAILURE() << file.first << " missing";
            continue;
        }
        std::string expected = file.second;
        if (!EndsWith(file.first, ".qgt")) {
            for (size_t at = expected.find(wholeRoot); at != std::string::npos; at = expected.find(wholeRoot, at + 1))
                expected.replace(at, wholeRoot.size(), own.Root());
        }
        if (found->second != expected)
            differing.push_back(file.first);
    }
    std::string named;
    for (const std::string& name : differing)
        named += "\n  " + name;
    EXPECT_TRUE(differing.empty()) << differing.size() << " files differ from one start's:" << named;
    for (const auto& file : finished)
        EXPECT_TRUE(whole.count(file.first)) << file.first << " left over";
}

namespace {

// The progress box the first start shows while it makes the library: the visible window the main
// dialog owns.
HWND ProgressBoxOf(DWORD processId, HWND dialog)
{
    return dialog ? FindWindowOf(processId, [&](HWND window) { return GetWindow(window, GW_OWNER) == dialog; })
                  : nullptr;
}

}  // namespace

// A first start closed while it makes the library as the window manager closes a window (its
// close box, Alt+F4): Wine posts the window the system command Close. Of the progress box, and
// of the main dialog that waits hidden behind it: the program ends, and the next start finishes
// the library.
TEST(LibraryStart, AFirstStartClosedByTheWindowManagerEndsAndTheNextFinishesTheLibrary)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-library-window-closed-root");
    ASSERT_EQ("", own.Ready());
    struct Case {
        const char* window;
        HWND (*find)(DWORD processId, HWND dialog);
    };
    const Case cases[] = {
        {"the progress box", ProgressBoxOf},
        {"the hidden main dialog", [](DWORD, HWND dialog) { return dialog; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("closing ") + c.window);
        ProgramProcess program(own.Root(), false, true);
        ASSERT_TRUE(program.Started());
        const size_t before = ThumbnailsMade(own.Root());
        HWND dialog = nullptr, target = nullptr;
        const bool running = bwtest::WaitFollowingProgress(
            [&] {
                if (WaitForSingleObject(program.Handle(), 0) == WAIT_OBJECT_0)
                    return true;
                dialog = MainDialogOf(program.Id());
                target = c.find(program.Id(), dialog);
                return target && ProgressBoxOf(program.Id(), dialog) && ThumbnailsMade(own.Root()) > before;
            },
            {{program.Handle()}, nullptr}, 60000, nullptr, 20);
        ASSERT_TRUE(running && target) << "the library run did not start";
        ASSERT_NE(WAIT_OBJECT_0, WaitForSingleObject(program.Handle(), 0)) << "the program ended by itself";
        // As the window manager's request reaches a window that takes input.
        ASSERT_TRUE(IsWindowEnabled(target));
        PostMessageA(target, WM_SYSCOMMAND, SC_CLOSE, 0);
        DWORD exitCode = 1;
        ASSERT_TRUE(program.CloseAndWait(nullptr, &exitCode)) << "the program did not end after the close";
        EXPECT_EQ(0u, exitCode);
        EXPECT_EQ(1u, GenerateAsked()) << "the run was through before the close";
    }

    ProgramProcess program(own.Root(), false, true);
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    EXPECT_EQ(0u, GenerateAsked()) << "the last start did not finish the library";
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

// A start of the program (its search gallery reads every project's list, and the Templates card
// shows it) with a project whose list lacks a graphic of the folder: the project's files stay
// byte for byte as they were, and no file is added there.
TEST(LibraryStart, AStartChangesNothingInAProjectWhoseListIsIncomplete)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-incomplete-project-root");
    ASSERT_EQ("", own.Ready());
    // The library is not made at this start: the look at the project is the point.
    const DWORD zero = 0;
    const RegistryValue noLibrary("Startup", "Generate", REG_DWORD, &zero, sizeof zero);
    ASSERT_TRUE(noLibrary.IsSet());
    const std::string project = own.Root() + "TWTemplates\\Default (Project)\\";
    ASSERT_TRUE(CreateDirectoryA(project.c_str(), nullptr));
    // Two buttons saved into the project; its list names only the first (a list written before
    // the second was saved, the second save's list then lost).
    const std::string button = "Trimwork\r\nGraphicType : 0\r\nNumberOfStories : 1\r\nText : Go\r\nNumberOfTextures : 1\r\n";
    const unsigned long projectButton = 0x2000000 | 0xF3800 | 0x400780 | 0x4000 | 0x1;
    const std::string list = "#1\r\n" + std::to_string(projectButton) + "$Home.qtw\r\n\xB6" "3932200\xB6\r\n";
    for (const char* name : {"Home", "Go"}) {
        ASSERT_TRUE(WriteSavedLongAgo(project + name + ".qtw", button));
        ASSERT_TRUE(WriteSavedLongAgo(project + name + ".qgt", picture_files::PlainGif(60, 40, 1, 2, 3))) << name;
    }
    ASSERT_TRUE(WriteSavedLongAgo(project + "QTWTypes.twt", list));
    const std::map<std::string, std::string> before = FilesBelow(project);

    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return ReachesMainWindow(window, kTemplatesCard); }));
    SetForegroundWindow(window);
    MoveTo(window, kTemplatesCard.x, kTemplatesCard.y);
    MoveTo(window, kTemplatesCard.x, kTemplatesCard.y, MOUSEEVENTF_LEFTDOWN);
    MoveTo(window, kTemplatesCard.x, kTemplatesCard.y, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(WaitForSearchGallery(program, window)) << "the Templates card showed no gallery";
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";

    const std::map<std::string, std::string> after = FilesBelow(project);
    for (const auto& file : before) {
        const auto found = after.find(file.first);
        EXPECT_TRUE(found != after.end() && found->second == file.second) << file.first << " changed or gone";
    }
    for (const auto& file : after)
        EXPECT_TRUE(before.count(file.first)) << file.first << " added to the project";
}
