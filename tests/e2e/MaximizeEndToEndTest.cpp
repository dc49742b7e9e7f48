// The main window maximized and restored again, as a user does with the title bar's buttons:
// every editing page then looks as it did before, with no other page's windows showing through,
// its corner tiles in place and its prompt drawn at its own size rather than stretched.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/ProgramSession.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

using e2e::Dist;
using e2e::kTitle;
using e2e::Settle;

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
};

Shot ClientShot(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    Shot shot;
    shot.width = client.right;
    shot.height = client.bottom;
    shot.pixels = e2e::CopyPixels(window, 0, 0, shot.width, shot.height);
    return shot;
}

// The share of pixels that differ clearly (by more than a rounding step in some channel).
double ChangedShare(const Shot& a, const Shot& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            if (std::abs(d) > 24) {
                ++changed;
                break;
            }
        }
    return static_cast<double>(changed) / a.pixels.size();
}

// A sized window renders its pictures once the border has rested (a one-second timer).
void LetSizeRest(HANDLE process, HWND window)
{
    Settle(process, window);
    Sleep(2500);
    Settle(process, window);
}

void SystemCommand(HANDLE process, HWND window, WPARAM command)
{
    PostMessageA(window, WM_SYSCOMMAND, command, 0);
    LetSizeRest(process, window);
}

struct Page {
    int key;
    const char* name;
};

const Page kPages[] = {{VK_F4, "text"}, {VK_F5, "colour"}, {VK_F6, "texture"}, {VK_F7, "size"}, {VK_F8, "nav bars"}};

Shot Visit(HANDLE process, HWND window, const Page& page)
{
    e2e::PressKey(window, page.key);
    Settle(process, window, std::string(kTitle) + " - ");
    Sleep(500);
    Settle(process, window);
    return ClientShot(window);
}

}  // namespace

TEST(Maximize, PagesLookTheSameAfterMaximizeAndRestore)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", e2e::CopyProgramRoot("root-maximize"));
    e2e::ProgramProcess program("root-maximize");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));
        LetSizeRest(program.Handle(), window);
        std::vector<Shot> before;
        for (const Page& page : kPages)
            before.push_back(Visit(program.Handle(), window, page));

        // Maximized on the colour page (the home page's cards once showed through its panel),
        // then back to the window's own size.
        Visit(program.Handle(), window, kPages[1]);
        SystemCommand(program.Handle(), window, SC_MAXIMIZE);
        EXPECT_TRUE(IsZoomed(window)) << "not maximized";
        SystemCommand(program.Handle(), window, SC_RESTORE);
        EXPECT_FALSE(IsZoomed(window)) << "not restored";

        for (size_t i = 0; i < std::size(kPages); ++i) {
            const Shot after = Visit(program.Handle(), window, kPages[i]);
            EXPECT_LT(ChangedShare(before[i], after), 0.005)
                << "the " << kPages[i].name << " page differs after maximize and restore";
        }
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}

// Maximized and restored again on the navigation bars page, without showing another page or
// waiting for the border to rest: the page looks as it did at once, its grid of buttons and
// menus painted (header and rows) and its prompt drawn at its own size, not a stretched copy.
TEST(Maximize, TheNavBarsPageIsWholeRightAfterMaximizeAndRestore)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", e2e::CopyProgramRoot("root-maximize-bars"));
    e2e::ProgramProcess program("root-maximize-bars");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));
        LetSizeRest(program.Handle(), window);
        const Shot before = Visit(program.Handle(), window, kPages[4]);

        PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ASSERT_TRUE(e2e::WaitUntil(program.Handle(), window, [&] { return IsZoomed(window) != FALSE; }))
            << "not maximized";
        Settle(program.Handle(), window);
        PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        ASSERT_TRUE(e2e::WaitUntil(program.Handle(), window, [&] { return !IsZoomed(window); })) << "not restored";
        Settle(program.Handle(), window);
        EXPECT_LT(ChangedShare(before, ClientShot(window)), 0.005)
            << "the nav bars page differs right after maximize and restore";
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}
