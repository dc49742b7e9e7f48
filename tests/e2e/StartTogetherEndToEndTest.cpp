// Programs started together in an installation whose outside components are not in place yet,
// as on a fresh machine: the first start's copy and registration is made by one program at a
// time, so every program comes up without a box, and the Running count, changed by each at its
// start and its end, is back at 0 once they have all closed together.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "tests/e2e/ProgramSession.h"

#include <memory>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// The outside components the program copies into the system folder and registers at its start.
struct Component {
    const char* file;
    const char* key;  // under HKEY_CLASSES_ROOT
};
const Component kComponents[] = {
    {"stylekit.dll", "CLSID\\{31A6E652-EBA2-11D0-8C33-00A024729DDE}\\InprocServer32"},
    {"styleops.dll", "CLSID\\{1E2A6000-F6B0-11d0-8C45-00A024729DDE}\\InprocServer32"},
    {"quordocg.dll", "CLSID\\{336BD230-BDA6-11d1-B444-00A024ED787A}\\InprocServer32"},
    {"qfontman.dll", "CLSID\\{27260715-95FF-11D0-89BD-0020AFE14B0F}\\InprocServer32"},
    {"Imgrexsrv.dll", "CLSID\\{1E18CBAE-9735-11D5-8FA3-004005712A88}\\InprocServer32"},
};

// The components as a fresh machine has them: no copy in the system folder, none registered.
// Answers what failed, or "".
std::string ForgetComponents()
{
    char system[MAX_PATH] = "";
    if (!GetSystemDirectoryA(system, sizeof system))
        return "no system folder";
    for (const Component& component : kComponents) {
        const std::string copy = std::string(system) + "\\" + component.file;
        if (!DeleteFileA(copy.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return "deleting " + copy + ": error " + std::to_string(GetLastError());
        const LONG removed = RegDeleteKeyA(HKEY_CLASSES_ROOT, component.key);
        if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
            return std::string("removing ") + component.key + ": error " + std::to_string(removed);
    }
    return "";
}

DWORD RunningCount()
{
    HKEY key = nullptr;
    DWORD value = 0xFFFFFFFF, size = sizeof value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quor\\Barwright 1\\Startup", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        RegQueryValueExA(key, "Running", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
    }
    return value;
}

// The text of a message box the process shows, "" when it shows none.
std::string BoxText(DWORD processId)
{
    const HWND box = FindWindowOf(processId, [](HWND window) { return GetDlgItem(window, IDC_MSGBOX_TEXT) != nullptr; });
    char text[1024] = "";
    if (box)
        GetDlgItemTextA(box, IDC_MSGBOX_TEXT, text, sizeof text - 1);
    return box ? std::string(text) : std::string();
}

}  // namespace

TEST(StartTogether, ProgramsStartedAtOnceInAFreshInstallationAllComeUpAndCountThemselvesOut)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-start-together-root");
    ASSERT_EQ("", own.Ready());
    // The library is not made at these starts: the components and the count are the point.
    const DWORD zero = 0;
    const RegistryValue noLibrary("Startup", "Generate", REG_DWORD, &zero, sizeof zero);
    const RegistryValue noneRunning("Startup", "Running", REG_DWORD, &zero, sizeof zero);
    ASSERT_TRUE(noLibrary.IsSet() && noneRunning.IsSet());
    ASSERT_EQ("", ForgetComponents());

    // Six: enough that their starts meet in the components' repair and their ends in the count.
    constexpr int kPrograms = 6;
    std::vector<std::unique_ptr<ProgramProcess>> programs;
    for (int i = 0; i < kPrograms; ++i)
        programs.push_back(std::make_unique<ProgramProcess>(own.Root()));
    bwtest::Watched watched;
    for (const auto& program : programs) {
        ASSERT_TRUE(program->Started());
        watched.processes.push_back(program->Handle());
    }

    // Each comes up with its main window, none with a box, none ends.
    HWND windows[kPrograms] = {};
    std::string failure, why;
    const auto isMain = [](HWND window) {
        return (GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) != 0 &&
               Title(window).compare(0, std::strlen(kTitle), kTitle) == 0;
    };
    const bool up = bwtest::WaitFollowingProgress(
        [&] {
            int shown = 0;
            for (int i = 0; i < kPrograms && failure.empty(); ++i) {
                const std::string box = BoxText(programs[i]->Id());
                DWORD code = 0;
                if (!box.empty())
                    failure = "program " + std::to_string(i + 1) + " shows the box \"" + box + "\"";
                else if (GetExitCodeProcess(programs[i]->Handle(), &code) && code != STILL_ACTIVE)
                    failure = "program " + std::to_string(i + 1) + " ended with exit code " + std::to_string(code);
                else if (!windows[i])
                    windows[i] = FindWindowOf(programs[i]->Id(), isMain);
                shown += windows[i] != nullptr;
            }
            return !failure.empty() || shown == kPrograms;
        },
        watched, 60000, nullptr, 50, &why);
    ASSERT_EQ("", failure);
    ASSERT_TRUE(up) << "not every program showed its main window: " << why;
    EXPECT_EQ(static_cast<DWORD>(kPrograms), RunningCount());

    // Closed together: each counts itself out.
    for (HWND window : windows)
        PostMessageA(window, WM_CLOSE, 0, 0);
    for (int i = 0; i < kPrograms; ++i) {
        DWORD exitCode = 1;
        EXPECT_TRUE(programs[i]->CloseAndWait(nullptr, &exitCode)) << "program " << i + 1 << " did not end";
        EXPECT_EQ(0u, exitCode) << "program " << i + 1;
    }
    EXPECT_EQ(0u, RunningCount());
}
