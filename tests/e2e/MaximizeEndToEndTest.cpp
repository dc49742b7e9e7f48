// The main window maximized and restored again, as a user does with the title bar's buttons:
// every editing page then looks as it did before, with no other page's windows showing through,
// its corner tiles in place and its prompt drawn at its own size rather than stretched.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/DesignPagesResource.h"
#include "editors/NavBarEditorResource.h"
#include "editors/TextureResource.h"
#include "tests/e2e/ProgramSession.h"

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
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

// The client area once its picture has stopped changing: the same (but for a caret's blink) from
// one look to the next, each taken once the program has dealt with what was posted to it before
// (settled: idle again as well), or as it is when the bound passes.
Shot StillShot(HANDLE process, HWND window, bool settled = true)
{
    const auto takeUp = [&] {
        if (settled)
            Settle(process, window);
        else
            e2e::AwaitInputTaken(window);
    };
    takeUp();
    Shot last = ClientShot(window);
    e2e::WaitUntil(process, window, [&] {
        takeUp();
        Shot now = ClientShot(window);
        const bool still = ChangedShare(last, now) < 0.001;
        last = std::move(now);
        return still;
    });
    return last;
}

struct Rest {
    HWND window;
    UINT_PTR timer;
};

BOOL CALLBACK CollectRest(HWND window, LPARAM param)
{
    if (HANDLE timer = GetPropA(window, "BwRestTimer"))
        reinterpret_cast<std::vector<Rest>*>(param)->push_back({window, reinterpret_cast<UINT_PTR>(timer)});
    return TRUE;
}

BOOL CALLBACK CollectRestsOfProcess(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<std::pair<DWORD, std::vector<Rest>*>*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->first) {
        CollectRest(window, reinterpret_cast<LPARAM>(search->second));
        EnumChildWindows(window, CollectRest, reinterpret_cast<LPARAM>(search->second));
    }
    return TRUE;
}

// The pictures of the main window's program that wait for the border's rest: each window that
// says, in its property BwRestTimer, which of its timers ends the rest.
std::vector<Rest> PendingRests(HWND main)
{
    std::vector<Rest> rests;
    std::pair<DWORD, std::vector<Rest>*> search(0, &rests);
    GetWindowThreadProcessId(main, &search.first);
    EnumWindows(CollectRestsOfProcess, reinterpret_cast<LPARAM>(&search));
    return rests;
}

// A sized window renders its pictures again once the border has rested: the pictures are due
// until then, each window that waits for the rest saying so. The border rests until none is due
// (waitOnly) or, where the test has made the rest long enough to look at what shows before it
// ends (BW_SIZE_REST_MS), its end comes at once, as its timer would bring it; then the pictures
// are waited for. Answers the client area then, and in rests whether any picture was due.
Shot LetSizeRest(HANDLE process, HWND window, bool waitOnly = true, bool* rests = nullptr)
{
    Settle(process, window);
    bool anyDue = false;
    const bool rested = e2e::WaitUntil(process, window, [&] {
        const std::vector<Rest> due = PendingRests(window);
        anyDue = anyDue || !due.empty();
        if (!waitOnly)
            for (const Rest& rest : due)
                PostMessageA(rest.window, WM_TIMER, rest.timer, 0);
        return due.empty();
    });
    EXPECT_TRUE(rested) << "the pictures stay due after the border's rest";
    if (rests)
        *rests = anyDue;
    return StillShot(process, window);
}

// The border's rest the tests that judge a window right after its restore give the program
// (BW_SIZE_REST_MS): what the restore alone draws shows that long, time enough to look at it
// once its painting has ended. Nothing waits for it: the tests end the rest where they need it.
unsigned long JudgedRest() { return bwtest::Bound(10000); }

// Maximizes the window (maximize()) and restores it, and answers the share of its pixels that
// differ from before once the restore's painting has ended, before the border's rest (restMs)
// ends: the window as the restore alone drew it. A machine too busy to end that painting within
// the rest gets the maximize and the restore again, up to four times; -1 when none came in time.
double ChangedRightAfterRestore(HANDLE process, HWND window, const Shot& before, unsigned long restMs,
                                const std::function<void()>& maximize)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        maximize();
        const DWORD start = GetTickCount();
        PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        if (!e2e::WaitUntil(process, window, [&] { return !IsZoomed(window); })) {
            ADD_FAILURE() << "not restored";
            return -1;
        }
        const Shot after = StillShot(process, window, false);
        if (GetTickCount() - start < restMs)
            return ChangedShare(before, after);
    }
    return -1;
}

void SystemCommand(HANDLE process, HWND window, WPARAM command)
{
    PostMessageA(window, WM_SYSCOMMAND, command, 0);
    LetSizeRest(process, window);
}

// Maximized until the border rests, then back to the window's own size until it rests again.
void MaximizeAndRestore(HANDLE process, HWND window)
{
    SystemCommand(process, window, SC_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(window)) << "not maximized";
    SystemCommand(process, window, SC_RESTORE);
    EXPECT_FALSE(IsZoomed(window)) << "not restored";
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
    return StillShot(process, window);
}

// The start page's "Themes" card, in the main window's client area (the window at its first
// size), in the row of the "Navigation bar" card.
const POINT kThemesCard = {588, 343};

// The themes page, from the start page's card.
void ShowThemesPage(HANDLE process, HWND window)
{
    e2e::PressKey(window, VK_F2);  // the start page
    e2e::WaitUntil(process, window, [&] { return e2e::ReachesMainWindow(window, kThemesCard); });
    Settle(process, window);
    e2e::MoveTo(window, kThemesCard.x, kThemesCard.y);
    e2e::MoveTo(window, kThemesCard.x, kThemesCard.y, MOUSEEVENTF_LEFTDOWN);
    e2e::MoveTo(window, kThemesCard.x, kThemesCard.y, MOUSEEVENTF_LEFTUP);
}

// Where the panel's centre lies across the main window's client area, as a share of its width.
double PanelCentre(HWND window, HWND panel)
{
    RECT client, rect;
    GetClientRect(window, &client);
    GetWindowRect(panel, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return client.right > 0 ? (rect.left + rect.right) / 2.0 / client.right : 0.0;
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
        MaximizeAndRestore(program.Handle(), window);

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

// Maximized and restored on the start page, with the pointer off the window so that no card lights
// up: once the border has rested, the cards are drawn at their own size again (they once stayed
// the maximized picture squashed until the pointer passed over them).
TEST(Maximize, TheStartPagesCardsAreDrawnAtTheirOwnSizeAfterMaximizeAndRestore)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", e2e::CopyProgramRoot("root-maximize-start"));
    e2e::ProgramProcess program("root-maximize-start");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        HANDLE process = program.Handle();
        e2e::MoveTo(window, -40, -40);  // above the window's top left corner
        const Shot before = LetSizeRest(process, window);
        MaximizeAndRestore(process, window);
        EXPECT_LT(ChangedShare(before, StillShot(process, window)), 0.005)
            << "the start page differs after maximize and restore";
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}

// Maximized and restored again on the navigation bars page, without showing another page or
// waiting for the border to rest: once the restore has painted, before the border rests, the page
// looks as it did, its grid of buttons and menus painted (header and rows) and its prompt drawn
// at its own size, not a stretched copy.
TEST(Maximize, TheNavBarsPageIsWholeRightAfterMaximizeAndRestore)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", e2e::CopyProgramRoot("root-maximize-bars"));
    const unsigned long rest = JudgedRest();
    const e2e::EnvironmentValue restSetting("BW_SIZE_REST_MS", std::to_string(rest));
    ASSERT_TRUE(restSetting.IsSet());
    e2e::ProgramProcess program("root-maximize-bars");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        HANDLE process = program.Handle();
        ASSERT_EQ("", e2e::OpenNewNavigationBar(process, window));
        LetSizeRest(process, window, false);
        const Shot before = Visit(process, window, kPages[4]);

        const double changed = ChangedRightAfterRestore(process, window, before, rest, [&] {
            PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            EXPECT_TRUE(e2e::WaitUntil(process, window, [&] { return IsZoomed(window) != FALSE; })) << "not maximized";
            Settle(process, window);
        });
        EXPECT_GE(changed, 0) << "the restore's painting outlasted the border's rest (" << rest << " ms) every time";
        EXPECT_LT(changed, 0.005) << "the nav bars page differs right after maximize and restore";
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}

// Maximized until the border rests and restored again on one page, without showing another page
// in between. Maximized, the page's panel stays centred in the wider page (the themes page once
// kept its windows where they were and left the rest of the window unpainted). Restored, once the
// restore has painted and before the border rests, the page looks as it did before: its prompt
// drawn at its own size, not the maximized picture squashed, and the texture panel's group frames
// painted.
TEST(Maximize, EachPageFollowsTheMaximizeAndIsWholeRightAfterTheRestore)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", e2e::CopyProgramRoot("root-maximize-whole"));
    const unsigned long rest = JudgedRest();
    const e2e::EnvironmentValue restSetting("BW_SIZE_REST_MS", std::to_string(rest));
    ASSERT_TRUE(restSetting.IsSet());
    e2e::ProgramProcess program("root-maximize-whole");
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        HANDLE process = program.Handle();
        ASSERT_EQ("", e2e::OpenNewNavigationBar(process, window));
        struct Case {
            const char* name;
            std::function<void()> show;
            int panelItems[2];  // two items that only the page's panel has
        };
        const Case cases[] = {
            {"nav bars", [&] { Visit(process, window, kPages[4]); }, {IDC_NAVBAR_GRID, IDC_NAVBAR_ADD}},
            {"texture", [&] { Visit(process, window, kPages[2]); }, {IDC_TEXTURE_LIST, IDC_TEXTURE_TYPE_GROUP}},
            {"themes", [&] { ShowThemesPage(process, window); }, {IDC_THEME_APPLY, IDC_THEME_SELECTION}},
        };
        for (const Case& page : cases) {
            SCOPED_TRACE(page.name);
            page.show();
            HWND panel = e2e::WaitForPanel(program, window, page.panelItems[0], page.panelItems[1]);
            ASSERT_TRUE(panel) << "the page's panel does not show";
            const Shot before = LetSizeRest(process, window, false);
            const double centre = PanelCentre(window, panel);

            // Maximized until the border has rested, so that the pictures are made at that size.
            const double changed = ChangedRightAfterRestore(process, window, before, rest, [&] {
                PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                EXPECT_TRUE(e2e::WaitUntil(process, window, [&] { return IsZoomed(window) != FALSE; }))
                    << "not maximized";
                bool rests = false;
                LetSizeRest(process, window, false, &rests);
                EXPECT_TRUE(rests) << "no picture waited for the border's rest after the maximize";
                EXPECT_NEAR(centre, PanelCentre(window, panel), 0.01) << "the panel stays where it was";
            });
            EXPECT_GE(changed, 0) << "the restore's painting outlasted the border's rest (" << rest << " ms) every time";
            EXPECT_LT(changed, 0.005) << "the page differs right after the restore";
        }
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}
