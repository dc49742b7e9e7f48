// Help as a user asks for it: F1 on the start page, the design page and the text page opens that
// page's help. The Wine prefix, like many systems, has no program for local pages but a browser for
// web addresses; the test's "browser" writes down each address it is handed.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "tests/e2e/ProgramSession.h"

#include <string>
#include <vector>

using e2e::Dist;
using e2e::Settle;
using e2e::Title;
using e2e::kTitle;

namespace {

// A key as the user presses it: to the window of the program that has the focus.
void PressKeyInFocus(HWND window, int key)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND target = window;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus)
        target = info.hwndFocus;
    e2e::PressKey(target, key);
}

}  // namespace

TEST(Help, F1OpensThePagesHelpThroughTheWebBrowser)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", e2e::CopyProgramRoot("root-help"));
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    const std::string log = std::string(temp) + "bw-help-addresses.txt";
    DeleteFileA(log.c_str());
    // Local pages have no program; web addresses go to the "browser".
    e2e::ClassesValue page(".html", "BarwrightTestNoProgram");
    e2e::ClassesValue browser("http\\shell\\open\\command", "cmd.exe /c echo %1>> \"" + log + "\"");
    ASSERT_TRUE(page.IsSet() && browser.IsSet());

    e2e::ProgramProcess program("root-help");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        Settle(program.Handle(), window);
        struct Stop {
            int key;         // the key that leads to the page, 0 for the start page
            const char* page;
        } stops[] = {{0, "/Help/index.html"}, {VK_F4, "/Help/design.html"}, {VK_F4, "/Help/text.html"}};
        std::size_t seen = 0;
        for (const Stop& stop : stops) {
            if (stop.key) {
                e2e::PressKey(window, stop.key);
                Settle(program.Handle(), window, std::string(kTitle) + " - ");
            }
            PressKeyInFocus(window, VK_F1);
            std::string addresses;
            e2e::WaitUntil(program.Handle(), window, [&] {
                addresses = e2e::ReadText(log);
                return addresses.find(stop.page, seen) != std::string::npos;
            }, 20);
            const std::size_t at = addresses.find(stop.page, seen);
            EXPECT_NE(std::string::npos, at) << stop.page << " in \"" << addresses << "\" (" << Title(window) << ")";
            if (at != std::string::npos)
                seen = at + 1;
            EXPECT_EQ(0u, addresses.rfind("file:", 0)) << addresses;
            // No box: neither the system's nor the program's.
            HWND box = e2e::FindWindowOf(program.Id(), [&](HWND w) {
                char cls[16] = "";
                GetClassNameA(w, cls, sizeof cls);
                return w != window && IsWindowVisible(w) && std::string(cls) == "#32770";
            });
            EXPECT_EQ(nullptr, box) << stop.page << ": " << Title(box);
            if (box)
                PostMessageA(box, WM_CLOSE, 0, 0);
        }
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}
