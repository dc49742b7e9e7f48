// The program's first starts as a new user has them: the start page's Templates card opens the
// library's templates at once (the keys then choose one), and the first start leaves the
// library's type files checked, so that the next start has nothing to check; a check that
// does run leaves the window's title as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveFlow.h"

#include <cctype>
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
