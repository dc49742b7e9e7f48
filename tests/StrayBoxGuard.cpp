// Linked into every Windows test program that opens windows: a message box of the program's that
// no test answers would wait for a click until the run's time bound ends the whole program, and
// say nothing of why. A box the tests answer goes within a few dozen milliseconds
// (tests/app/MessageBoxCloser.h); one that stands for a minute (times the run's patience) is a
// stray. The guard prints its text and the case that was running, and ends the program with a
// failure at once.
#include "app/Resource.h"
#include "tests/Patience.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>

namespace {

constexpr unsigned long kStrayAfter = 60000;
// How often the guard looks at the process's windows: its sampling period, not a wait for an
// outcome (the only bound it judges by is kStrayAfter, stretched by the run's patience).
constexpr DWORD kLookEvery = 500;

struct Look {
    std::map<HWND, DWORD>* firstSeen;
    std::map<HWND, DWORD> seenNow;
    HWND stray = nullptr;
};

BOOL CALLBACK LookAt(HWND window, LPARAM argument)
{
    Look& look = *reinterpret_cast<Look*>(argument);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window) || !::GetDlgItem(window, IDC_MSGBOX_TEXT))
        return TRUE;
    const DWORD now = ::GetTickCount();
    const auto found = look.firstSeen->find(window);
    const DWORD since = found == look.firstSeen->end() ? now : found->second;
    look.seenNow[window] = since;
    if (now - since > bwtest::Bound(kStrayAfter)) {
        look.stray = window;
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI Watch(void*)
{
    std::map<HWND, DWORD> firstSeen;
    for (;;) {
        ::Sleep(kLookEvery);
        Look look{&firstSeen, {}, nullptr};
        ::EnumWindows(LookAt, reinterpret_cast<LPARAM>(&look));
        if (!look.stray) {
            firstSeen.swap(look.seenNow);
            continue;
        }
        char text[2048] = {};
        ::GetDlgItemTextA(look.stray, IDC_MSGBOX_TEXT, text, sizeof text - 1);
        const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "\nA message box no test answered stood for %lu s, in %s.%s: \"%s\"\nThe test program ends here.\n",
                     bwtest::Bound(kStrayAfter) / 1000, running ? running->test_suite_name() : "(no case)",
                     running ? running->name() : "", text);
        std::fflush(stdout);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 3);
    }
}

const bool g_watching = [] {
    if (HANDLE thread = ::CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr))
        ::CloseHandle(thread);
    return true;
}();

}  // namespace
