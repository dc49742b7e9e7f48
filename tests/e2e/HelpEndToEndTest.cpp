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
    ClassesValue page(".html", "BarwrightTestNoProgram");
    ClassesValue browser("http\\shell\\open\\command", "cmd.exe /c echo %1>> \"" + log + "\"");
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
