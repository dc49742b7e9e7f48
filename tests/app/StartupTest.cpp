// Start-up and shut-down of the program under Wine, driven from outside: the Startup registry
// values before and after, the temporary folders of a first and a second instance, and the
// messages for a root without resources and for missing outside components.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "tests/StartProcess.h"
#include "tests/e2e/ProgramProcess.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char kStartup[] = "Software\\Quor\\Barwright 1\\Startup";
const char kOptions[] = "Software\\Quor\\Barwright 1\\Options";

std::string Dist()
{
    const char* dist = std::getenv("BW_DIST");
    return dist ? dist : "";
}

std::string TempRoot(const std::string& name)
{
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "bw_e2e";
    ::CreateDirectoryA(dir.c_str(), nullptr);
    dir += "\\" + name;
    ::CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::string& path, const char* text)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, text, (DWORD)strlen(text), &written, nullptr);
    ::CloseHandle(file);
}

// A program root: the program, optionally its resources and its "dlls" folder.
std::string MakeRoot(const std::string& name, bool resources, bool dlls)
{
    const std::string root = TempRoot(name);
    ::CopyFileA((Dist() + "\\Barwright.exe").c_str(), (root + "\\Barwright.exe").c_str(), FALSE);
    ::CopyFileA((Dist() + "\\Tessro3D.dll").c_str(), (root + "\\Tessro3D.dll").c_str(), FALSE);
    if (resources) {
        ::CreateDirectoryA((root + "\\SysResources").c_str(), nullptr);
        ::CreateDirectoryA((root + "\\SysResources\\Graphics").c_str(), nullptr);
        WriteFile(root + "\\SysResources\\Graphics\\graphictypes.web", "<svg/>");
        // The pages' own documents: a start without them names them.
        for (const char* folder : {"prompts", "buttons"}) {
            const std::string from = Dist() + "\\SysResources\\" + folder + "\\", to = root + "\\SysResources\\" + folder + "\\";
            ::CreateDirectoryA(to.c_str(), nullptr);
            WIN32_FIND_DATAA found;
            HANDLE search = ::FindFirstFileA((from + "*.web").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do
                ::CopyFileA((from + found.cFileName).c_str(), (to + found.cFileName).c_str(), FALSE);
            while (::FindNextFileA(search, &found));
            ::FindClose(search);
        }
        // The operations manager opens the default template when the main dialog is made.
        ::CopyFileA((Dist() + "\\SysResources\\Graphics\\Default.kiq").c_str(),
                    (root + "\\SysResources\\Graphics\\Default.kiq").c_str(), FALSE);
        // An installed library: without one the design page asks for the template disc.
        ::CreateDirectoryA((root + "\\TWTemplates").c_str(), nullptr);
        ::CreateDirectoryA((root + "\\TWTemplates\\Buttons").c_str(), nullptr);
        WriteFile(root + "\\TWTemplates\\Buttons\\QTWTypes.twt", "#1\r\n");
    }
    if (dlls) {
        ::CreateDirectoryA((root + "\\dlls").c_str(), nullptr);
        for (const char* file : {"stylekit.dll", "styleops.dll", "quordocg.dll", "qfontman.dll", "Imgrexsrv.dll"})
            ::CopyFileA((Dist() + "\\dlls\\" + file).c_str(), (root + "\\dlls\\" + file).c_str(), FALSE);
    }
    return root;
}

struct Program {
    PROCESS_INFORMATION process = {};
    explicit Program(const std::string& root, const std::string& arguments = "")
    {
        std::string command = "\"" + root + "\\Barwright.exe\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        EXPECT_TRUE(bwtest::StartProcess(nullptr, &command[0], 0, root.c_str(), &startup, &process));
    }
    ~Program()
    {
        if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
            ::TerminateProcess(process.hProcess, 1);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    // The first visible top-level window of the process that passes the test; null when the
    // process ends first or makes no progress for half a minute (times the patience;
    // tests/Patience.h), handling this thread's messages meanwhile.
    HWND WaitForWindow(const std::function<bool(HWND)>& test)
    {
        HWND found = nullptr;
        std::string why;
        const bool held = bwtest::WaitFollowingProgress(
            [&] {
                if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
                    return true;
                found = e2e::FindWindowOf(process.dwProcessId, test);
                return found != nullptr;
            },
            {{process.hProcess}, nullptr}, 30000, [] { Pump(); }, 50, &why);
        if (!held)
            ADD_FAILURE() << "no such window of the program: " << why;
        return found;
    }
    HWND WaitForMainWindow()
    {
        return WaitForWindow([](HWND hWnd) {
            char title[128];
            ::GetWindowTextA(hWnd, title, sizeof title);
            // The sizable one: the progress window shown while the library is made has the
            // same title, and so has the message box.
            const bool sizable = (::GetWindowLongA(hWnd, GWL_STYLE) & WS_THICKFRAME) != 0;
            return std::string(title) == "Quor Bar Wright" && sizable && !::GetDlgItem(hWnd, 10002);
        });
    }
    HWND WaitForMessageBox()
    {
        return WaitForWindow([](HWND hWnd) { return ::GetDlgItem(hWnd, 10002) != nullptr; });
    }
    // This thread's messages (the program may talk to a window of ours).
    static void Pump()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    }
    // Waits for the process to end, handling this thread's messages meanwhile; true when it
    // ended, false once it made no progress for half a minute (times the patience).
    bool Wait()
    {
        std::string why;
        const bool ended = bwtest::WaitFollowingProgress(
            [&] { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, {{process.hProcess}, nullptr},
            30000, [] { Pump(); }, 50, &why);
        if (!ended)
            ADD_FAILURE() << "the program did not end: " << why;
        return ended;
    }
    DWORD WaitForExit()
    {
        EXPECT_TRUE(Wait());
        DWORD code = 1;
        ::GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
};

std::string Text(HWND hWnd, int id = 0)
{
    char text[512] = {};
    if (id)
        ::GetDlgItemTextA(hWnd, id, text, sizeof text);
    else
        ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

bool ReadDword(const char* key, const char* name, DWORD& value)
{
    DWORD size = sizeof value;
    return ::RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

std::string ReadString(const char* key, const char* name)
{
    HKEY handle;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "<missing>";
    char buffer[512] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    const LONG status = ::RegQueryValueExA(handle, name, nullptr, &type, (BYTE*)buffer, &size);
    ::RegCloseKey(handle);
    return status == ERROR_SUCCESS ? std::string(buffer, strnlen(buffer, size)) : "<missing>";
}

void SetDword(const char* key, const char* name, DWORD value)
{
    HKEY handle;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    ::RegSetValueExA(handle, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    ::RegCloseKey(handle);
}

void SetString(const char* key, const char* name, const std::string& value)
{
    HKEY handle;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    ::RegSetValueExA(handle, name, 0, REG_SZ, (const BYTE*)value.data(), (DWORD)value.size());
    ::RegCloseKey(handle);
}

void DeleteValue(const char* key, const char* name)
{
    HKEY handle;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &handle) == ERROR_SUCCESS) {
        ::RegDeleteValueA(handle, name);
        ::RegCloseKey(handle);
    }
}

std::string ReadClassesString(const char* key)
{
    char buffer[MAX_PATH + 1] = {};
    LONG size = MAX_PATH;
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, key, buffer, &size) != ERROR_SUCCESS)
        return "";
    return buffer;
}

void SetClassesString(const char* key, const std::string& value)
{
    ::RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value.c_str(), (DWORD)value.size());
}

std::string TempFolder()
{
    char appData[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    return std::string(appData) + "\\Quor\\Barwright\\Temp";
}

// The names of the folders directly in folder.
std::set<std::string> FoldersIn(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            names.insert(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return names;
}

void MakeFolders(const std::string& path)
{
    for (size_t at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
        ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos)
            break;
    }
}

}  // namespace

TEST(Startup, RootWithoutResourcesStopsWithMessage10070)
{
    ASSERT_FALSE(Dist().empty());
    SetDword(kStartup, "Running", 5);
    const std::string root = MakeRoot("noresources", false, false);
    const std::string log = root + "\\start.log";
    ::DeleteFileA(log.c_str());
    const e2e::EnvironmentValue startLog("BW_START_LOG", log);
    Program program(root);
    HWND box = program.WaitForMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(Text(box), "Error from Quor Bar Wright");
    EXPECT_EQ(Text(box, 10002), "Failed to find the resources for the application. Closing down the application");
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(10003, BN_CLICKED), (LPARAM)::GetDlgItem(box, 10003));
    EXPECT_EQ(program.WaitForExit(), 101u);  // the start's own code, never 0
    DWORD running = 0;
    EXPECT_TRUE(ReadDword(kStartup, "Running", running));
    EXPECT_EQ(running, 5u);  // an early end leaves the count alone
    // Whoever started the program can read why it ended.
    EXPECT_EQ(e2e::ReadText(log), "start ended early: the program root's resources were not found (101)\r\n");
}

// The first component neither registered nor in the system folder, and its copy in the
// program's "dlls" missing or damaged: the start names that copy, the one the user can put
// right, with the system's reason in its own words, the file it speaks of filled in.
TEST(Startup, MissingComponentsStopWithMessage32909)
{
    const struct {
        const char* name;
        bool dlls;
        const char* reason;  // what follows the file's name; null: whatever the system says
    } cases[] = {
        {"nodlls", false, nullptr},
        {"damageddll", true, "Bad EXE format for stylekit.dll)"},
    };
    char system[MAX_PATH];
    ::GetSystemDirectoryA(system, MAX_PATH);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{31A6E652-EBA2-11D0-8C33-00A024729DDE}\\InprocServer32");
        ::DeleteFileA((std::string(system) + "\\stylekit.dll").c_str());
        SetDword(kStartup, "Running", 5);

        const std::string root = MakeRoot(c.name, true, c.dlls);
        const std::string source = root + "\\dlls\\stylekit.dll";
        if (c.dlls)
            WriteFile(source, "MZ, and then nothing a loader could use");
        const std::string log = root + "\\start.log";
        ::DeleteFileA(log.c_str());
        const e2e::EnvironmentValue startLog("BW_START_LOG", log);
        Program program(root);
        HWND box = program.WaitForMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(Text(box), "Warning from Quor Bar Wright");
        // The file is named in the box (its path as the user can copy it) and in the start log.
        const std::string text = Text(box, 10002);
        EXPECT_EQ(text.rfind("Failed to register the DLLs required by the program!\n" + source, 0), 0u) << text;
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(program.WaitForExit(), 104u);  // the start's own code, never 0
        DWORD running = 0;
        ReadDword(kStartup, "Running", running);
        EXPECT_EQ(running, 5u);
        const std::string logged = e2e::ReadText(log);
        const std::string named = "start ended early: an outside component could not be checked or registered: " + source;
        EXPECT_EQ(logged.rfind(named, 0), 0u) << logged;
        if (c.reason) {
            EXPECT_EQ(logged.rfind(named + " (" + c.reason, 0), 0u) << logged;
        }
        EXPECT_EQ(logged.find('%'), std::string::npos) << logged;
        EXPECT_EQ(logged.substr(logged.size() - std::min<size_t>(logged.size(), 7)), "(104)\r\n") << logged;
        ::DeleteFileA((std::string(system) + "\\stylekit.dll").c_str());  // a damaged copy goes too
    }
}

// The pages' own documents missing: the start names them, in a box and in the start log. A few
// missing leave a few pages blank and the start goes on; more end it with its own code.
TEST(Startup, MissingPageFilesAreNamedAndTooManyEndTheStart)
{
    if (!Exists(Dist() + "\\dlls\\stylekit.dll"))
        GTEST_SKIP() << "the outside components are not built";
    const struct {
        const char* name;
        std::vector<std::string> removed;  // under SysResources
        bool all;                          // every page document removed
        bool goesOn;
    } cases[] = {
        // (Pages the start does not show: the start's own would be blank.)
        {"pages-three", {"prompts\\save.web", "prompts\\export.web", "prompts\\saveok.web"}, false, true},
        {"pages-eight",
         {"prompts\\save.web", "prompts\\start.web", "prompts\\font.web", "prompts\\size.web", "buttons\\start.web",
          "buttons\\design.web", "buttons\\appback.web", "buttons\\butblank.web"},
         false, false},
        {"pages-all", {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = MakeRoot(c.name, true, true);
        std::vector<std::string> removed = c.removed;
        if (c.all)
            for (const char* folder : {"prompts\\", "buttons\\"}) {
                WIN32_FIND_DATAA found;
                HANDLE search = ::FindFirstFileA((root + "\\SysResources\\" + folder + "*.web").c_str(), &found);
                if (search == INVALID_HANDLE_VALUE)
                    continue;
                do
                    removed.push_back(std::string(folder) + found.cFileName);
                while (::FindNextFileA(search, &found));
                ::FindClose(search);
            }
        ASSERT_GE(removed.size(), 3u);
        for (const std::string& file : removed)
            ASSERT_TRUE(::DeleteFileA((root + "\\SysResources\\" + file).c_str())) << file;
        const std::string log = root + "\\start.log";
        ::DeleteFileA(log.c_str());
        const e2e::EnvironmentValue startLog("BW_START_LOG", log);
        Program program(root);
        HWND box = program.WaitForMessageBox();
        ASSERT_TRUE(box) << "no word of the missing files";
        const std::string text = Text(box, 10002);
        EXPECT_EQ(text.rfind("Couldn't load some initialization files - please re-install\n", 0), 0u) << text;
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        std::string logged;
        if (c.goesOn) {
            HWND main = program.WaitForMainWindow();
            ASSERT_TRUE(main) << "the start did not go on";
            logged = e2e::ReadText(log);
            EXPECT_EQ(logged.rfind("page files missing, the start goes on without them: ", 0), 0u) << logged;
            ::PostMessageA(main, WM_CLOSE, 0, 0);
            EXPECT_EQ(program.WaitForExit(), 0u);
        } else {
            EXPECT_EQ(program.WaitForExit(), 113u);  // the start's own code, never 0
            logged = e2e::ReadText(log);
            EXPECT_EQ(logged.rfind("start ended early: too many of the pages' files are missing: ", 0), 0u) << logged;
        }
        for (const std::string& file : removed) {
            if (text.size() < 500) {  // the box's text as read here holds 511 characters
                EXPECT_NE(text.find("SysResources\\" + file), std::string::npos) << file << " in " << text;
            }
            EXPECT_NE(logged.find("SysResources\\" + file), std::string::npos) << file << " in " << logged;
        }
    }
}

TEST(Startup, TwoInstancesCountThemselvesAndKeepOrDropTheirTempFolders)
{
    if (!Exists(Dist() + "\\dlls\\stylekit.dll"))
        GTEST_SKIP() << "the outside components are not built";
    const std::string root = MakeRoot("full", true, true);
    DeleteValue(kStartup, "Running");
    DeleteValue(kStartup, "Proj");
    DeleteValue(kStartup, "FourteenDayUpdate");
    SetDword(kStartup, "Generate", 1);
    SetString(kOptions, "ExportDir", "a:\\floppy");

    Program first(root);
    HWND firstWindow = first.WaitForMainWindow();
    ASSERT_TRUE(firstWindow) << "the main window did not appear";
    DWORD running = 0;
    EXPECT_TRUE(ReadDword(kStartup, "Running", running));
    EXPECT_EQ(running, 1u);
    EXPECT_EQ(ReadString(kStartup, "rootpath"), root + "\\");
    DWORD generate = 1;
    EXPECT_TRUE(ReadDword(kStartup, "Generate", generate));
    EXPECT_EQ(generate, 0u);  // reset once the generation run is through
    DWORD stamp = 0;
    EXPECT_TRUE(ReadDword(kStartup, "FourteenDayUpdate", stamp));  // the first check falls due
    EXPECT_GE(stamp, 1u);

    // A further instance's temporary folder is named by its run, never by a process id: a folder
    // of that form (another program's, or one left by an earlier version) keeps what it holds.
    const std::string shared = TempFolder();
    MakeFolders(shared);
    const std::set<std::string> before = FoldersIn(shared);

    Program second(root);
    HWND secondWindow = second.WaitForMainWindow();
    ASSERT_TRUE(secondWindow);
    ReadDword(kStartup, "Running", running);
    EXPECT_EQ(running, 2u);

    const std::string byProcessId = shared + "\\" + std::to_string(second.process.dwProcessId);
    MakeFolders(byProcessId);
    WriteFile(shared + "\\keep.txt", "first");
    WriteFile(byProcessId + "\\~ast3.qtw", "not the program's");

    ::PostMessageA(secondWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.WaitForExit(), 0u);
    EXPECT_TRUE(Exists(byProcessId + "\\~ast3.qtw"));
    // The second instance's own folder, if it made one, is gone with it.
    std::set<std::string> foldersLeft = FoldersIn(shared);
    foldersLeft.erase(byProcessId.substr(shared.size() + 1));
    EXPECT_EQ(foldersLeft, before);
    ::DeleteFileA((byProcessId + "\\~ast3.qtw").c_str());
    ::RemoveDirectoryA(byProcessId.c_str());
    ReadDword(kStartup, "Running", running);
    EXPECT_EQ(running, 1u);

    ::PostMessageA(firstWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
    EXPECT_TRUE(Exists(shared + "\\keep.txt"));
    ReadDword(kStartup, "Running", running);
    EXPECT_EQ(running, 0u);
    EXPECT_EQ(ReadString(kOptions, "ExportDir"), "");  // a floppy folder is not remembered
    DWORD left = 0;
    EXPECT_TRUE(ReadDword("Software\\Quor\\Barwright 1\\MainWindowPlacement", "Left", left));
    ::DeleteFileA((shared + "\\keep.txt").c_str());
}

// A first start cut off while it makes the library (the program killed): the request stays, and
// the next start makes the rest of the library before the main window shows.
TEST(Startup, AGenerationCutOffIsFinishedAtTheNextStart)
{
    if (!Exists(Dist() + "\\dlls\\stylekit.dll"))
        GTEST_SKIP() << "the outside components are not built";
    const std::string root = MakeRoot("generate", true, true);
    const std::string buttons = root + "\\TWTemplates\\Buttons\\";
    const int kTemplates = 24;
    for (int i = 0; i < kTemplates; ++i) {
        const std::string title = buttons + "b" + std::to_string(i);
        ::CopyFileA((Dist() + "\\SysResources\\Graphics\\Default.kiq").c_str(), (title + ".kiq").c_str(), FALSE);
        ::DeleteFileA((title + ".qtw").c_str());  // made by an earlier run in this root
        ::DeleteFileA((title + ".qgt").c_str());
    }
    auto made = [&] {
        int count = 0;
        for (int i = 0; i < kTemplates; ++i)
            count += Exists(buttons + "b" + std::to_string(i) + ".qtw");
        return count;
    };
    SetDword(kStartup, "Generate", 1);
    {
        Program first(root);
        // The progress window (its caption follows the generator's steps).
        HWND progress = first.WaitForWindow([](HWND hWnd) {
            return ::FindWindowExA(hWnd, nullptr, "Static", "Generating files please wait...") != nullptr;
        });
        ASSERT_TRUE(progress) << "no progress window";
        ::TerminateProcess(first.process.hProcess, 1);
        ::WaitForSingleObject(first.process.hProcess, bwtest::Bound(10000));
    }
    ASSERT_LT(made(), kTemplates) << "the run ended before it could be cut off";
    DWORD generate = 0;
    EXPECT_TRUE(ReadDword(kStartup, "Generate", generate));
    EXPECT_EQ(generate, 1u);

    Program second(root);
    HWND window = second.WaitForMainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(made(), kTemplates);
    EXPECT_TRUE(ReadDword(kStartup, "Generate", generate));
    EXPECT_EQ(generate, 0u);
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.WaitForExit(), 0u);
}

namespace {
// Every entry below a folder by its path below it ("sub\\name", a folder with a backslash after
// its name), with each file's bytes.
std::map<std::string, std::string> Tree(const std::string& top, const std::string& below = "")
{
    std::map<std::string, std::string> entries;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((top + (below.empty() ? "" : "\\" + below) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string entry = below.empty() ? name : below + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[entry + "\\"] = "";
            for (const auto& inner : Tree(top, entry))
                entries.insert(inner);
        } else {
            HANDLE file = ::CreateFileA((top + "\\" + entry).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
            std::string bytes;
            char buffer[4096];
            DWORD got = 0;
            while (file != INVALID_HANDLE_VALUE && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
                bytes.append(buffer, got);
            if (file != INVALID_HANDLE_VALUE)
                ::CloseHandle(file);
            entries[entry] = bytes;
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return entries;
}
}  // namespace

// A start that makes the library and checks its type files, as after a look in the projects
// gallery: the library's folders get their files, and nothing of the user's changes, in a project
// (a template newer than the user's style file, a list with an entry of a file that is gone) or
// anywhere below the root under a name like a working file of a save or of a library copy (of
// another program's id).
TEST(Startup, AStartThatMakesAndChecksTheLibraryLeavesTheUsersFilesAlone)
{
    if (!Exists(Dist() + "\\dlls\\stylekit.dll"))
        GTEST_SKIP() << "the outside components are not built";
    const std::string root = MakeRoot("userfiles", true, true);
    const std::string templates = root + "\\TWTemplates";
    const std::string project = templates + "\\Shop (Project)";
    for (const std::string& folder : {project, templates + "\\Klass (Theme)"})
        ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string kiq = Dist() + "\\SysResources\\Graphics\\Default.kiq";
    ::CopyFileA(kiq.c_str(), (templates + "\\Buttons\\b.kiq").c_str(), FALSE);
    ::DeleteFileA((templates + "\\Buttons\\b.qtw").c_str());  // made by an earlier run in this root
    ::DeleteFileA((templates + "\\Buttons\\b.qgt").c_str());
    WriteFile(project + "\\home.qtw", "Barwright\r\nmine\r\n");
    WriteFile(project + "\\home.qgt", "my thumbnail");
    ::CopyFileA(kiq.c_str(), (project + "\\home.kiq").c_str(), FALSE);
    // The style file and its thumbnail older than the template beside them.
    FILETIME old;
    SYSTEMTIME at = {2020, 1, 0, 2, 0, 0, 0, 0};
    ::SystemTimeToFileTime(&at, &old);
    for (const char* name : {"\\home.qtw", "\\home.qgt"}) {
        HANDLE file = ::CreateFileA((project + name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ::SetFileTime(file, nullptr, nullptr, &old);
        ::CloseHandle(file);
    }
    WriteFile(project + "\\QTWTypes.twt", "2$home.qtw\r\n2$gone.qtw\r\n");
    WriteFile(project + "\\qtwtypesOLD.twt", "2$home.qtw\r\n");
    // Named like the working files and folders of a save and of a library copy.
    for (const std::string& form : {std::string(".~copy7ffffff0-1"), std::string(".~old7ffffff0-3"),
                                    std::string(".~tmp7ffffff0-4"), std::string(".~probe7ffffff0-1")}) {
        for (const std::string& folder : {root + "\\TWTemplates" + form, templates + "\\Klass (Theme)" + form,
                                          templates + "\\Highlight (Theme)" + form, project + "\\kept" + form}) {
            ::CreateDirectoryA(folder.c_str(), nullptr);
            WriteFile(folder + "\\inside.txt", ("mine " + form).c_str());
        }
        for (const std::string& folder : {templates, templates + "\\Buttons", templates + "\\Klass (Theme)", project})
            WriteFile(folder + "\\page.html" + form, ("mine " + form).c_str());
    }
    const auto users = [&]() {
        std::map<std::string, std::string> kept;
        for (const auto& entry : Tree(root))
            if (entry.first.find(".~") != std::string::npos || entry.first.find("Shop (Project)") != std::string::npos)
                kept.insert(entry);
        return kept;
    };
    const std::map<std::string, std::string> before = users();
    ASSERT_GT(before.size(), 30u);
    SetDword(kStartup, "Generate", 1);
    SetDword(kStartup, "CheckTWTFiles", 1);

    Program program(root);
    // No box: nothing of the user's is the start's to tell of.
    HWND window = program.WaitForWindow([](HWND hWnd) {
        char title[128];
        ::GetWindowTextA(hWnd, title, sizeof title);
        return ::GetDlgItem(hWnd, 10002) != nullptr ||
               (std::string(title) == "Quor Bar Wright" && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_THICKFRAME) != 0);
    });
    ASSERT_TRUE(window);
    ASSERT_FALSE(::GetDlgItem(window, 10002)) << Text(window, 10002);
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
    DWORD asked = 1;
    EXPECT_TRUE(ReadDword(kStartup, "CheckTWTFiles", asked));
    EXPECT_EQ(asked, 0u);
    EXPECT_TRUE(Exists(templates + "\\Buttons\\b.qtw"));
    const std::map<std::string, std::string> after = users();
    EXPECT_EQ(after, before);
    for (const auto& entry : before) {
        const auto found = after.find(entry.first);
        if (found == after.end())
            ADD_FAILURE() << entry.first << " is gone";
        else if (found->second != entry.second)
            ADD_FAILURE() << entry.first << " changed";
    }
    for (const auto& entry : after)
        if (!before.count(entry.first))
            ADD_FAILURE() << entry.first << " is new";
}

// The document renderer registered with a good version but unable to make its objects: the
// program says so once, and the Running count goes back to where it was.
TEST(Startup, AnUnusableRendererStopsWithOneMessage)
{
    if (!Exists(Dist() + "\\dlls\\stylekit.dll"))
        GTEST_SKIP() << "the outside components are not built";
    const std::string root = MakeRoot("full", true, true);
    {
        // A normal start first, so that every component is in the system folder and registered.
        Program program(root);
        HWND main = program.WaitForMainWindow();
        ASSERT_TRUE(main);
        ::PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_EQ(program.WaitForExit(), 0u);
    }
    // Both renderer classes lead to a library whose version passes the check but which has no
    // class objects.
    const char* keys[] = {"CLSID\\{336BD230-BDA6-11D1-B444-00A024ED787A}\\InprocServer32",
                          "CLSID\\{3F753426-49E1-11D0-895D-0020AFE14B0F}\\InprocServer32"};
    std::string saved[2];
    for (int i = 0; i < 2; ++i) {
        saved[i] = ReadClassesString(keys[i]);
        ASSERT_FALSE(saved[i].empty()) << keys[i];
        SetClassesString(keys[i], root + "\\Tessro3D.dll");
    }
    SetDword(kStartup, "Running", 5);
    {
        Program program(root);
        HWND box = program.WaitForMessageBox();
        EXPECT_TRUE(box);
        if (box) {
            // The library that failed is named.
            const std::string text = Text(box, 10002);
            EXPECT_EQ(text.rfind("Failed to register the DLLs required by the program!\n", 0), 0u) << text;
            EXPECT_NE(text.find("Tessro3D.dll"), std::string::npos) << text;
            ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        }
        // No second box: the program ends.
        EXPECT_EQ(program.WaitForExit(), 107u);  // the start's own code, never 0
    }
    for (int i = 0; i < 2; ++i)
        SetClassesString(keys[i], saved[i]);
    DWORD running = 0;
    ReadDword(kStartup, "Running", running);
    EXPECT_EQ(running, 5u);
}

TEST(Startup, HostedByAnEditorTheMainDialogHasAnInvisibleOwnerAndNoTaskbarButton)
{
    if (!Exists(Dist() + "\\dlls\\stylekit.dll"))
        GTEST_SKIP() << "the outside components are not built";
    HWND editor = ::CreateWindowExA(0, "STATIC", "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                    nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(editor);
    const std::string root = MakeRoot("full", true, true);
    Program program(root, "/hWnd:" + std::to_string((UINT_PTR)editor));
    HWND main = program.WaitForMainWindow();
    ASSERT_TRUE(main);
    HWND owner = ::GetWindow(main, GW_OWNER);
    ASSERT_TRUE(owner);
    EXPECT_FALSE(::IsWindowVisible(owner));
    EXPECT_EQ(::GetWindow(owner, GW_OWNER), editor);
    EXPECT_EQ(::GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(::GetWindowLongA(main, GWL_STYLE) & WS_MINIMIZEBOX, 0);
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
    ::DestroyWindow(editor);
}
