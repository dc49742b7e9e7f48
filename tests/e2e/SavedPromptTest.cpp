// The output page's heading after a visit of the save page, with the program under Wine: "Saved"
// once that visit wrote the graphic (a new name or an overwrite, a single graphic or a bar, left
// by Alt+B or by the mouse), and "Save your graphic" after a visit left without saving. The
// heading is read from the screen, as the user reads it: "Saved" is a third as wide as "Save your
// graphic", in the prompt's brightest colour along its top.
#include <windows.h>

#include <gtest/gtest.h>

#include "output/SaveResource.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/e2e/SaveQuestions.h"

#include <string>

using namespace e2e;

namespace {

constexpr int kSaveGraphic = 1029;  // the output panel's Save Graphic button
constexpr int kBrowserPreview = 1383;

// The prompt over the current page: the wide, low renderer window of the main window.
HWND FindPrompt(ProgramProcess& program, HWND window)
{
    return FindWindowOf(program.Id(), [](HWND w) {
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        RECT r = {};
        GetClientRect(w, &r);
        return std::string(name) == "BarwrightRenderer" && r.bottom > 0 && r.right > 6 * r.bottom;
    }, window);
}

// How far right the heading's letters reach in the prompt (pixels from its left edge): the
// rightmost pixel of the top half of the prompt in the heading's near-white; 0 when none shows.
int HeadingReach(HWND prompt)
{
    RECT r = {};
    GetClientRect(prompt, &r);
    const std::vector<DWORD> pixels = ScreenPixels(prompt);
    if (pixels.size() != static_cast<size_t>(r.right) * r.bottom)
        return 0;
    int reach = 0;
    for (int y = 0; y < r.bottom * 45 / 100; ++y)
        for (int x = 0; x < r.right; ++x) {
            const DWORD p = pixels[static_cast<size_t>(y) * r.right + x];
            if (((p >> 16) & 0xFF) >= 0xF0 && ((p >> 8) & 0xFF) >= 0xF0 && (p & 0xFF) >= 0xF0 && x > reach)
                reach = x;
        }
    return reach;
}

// The output page once it shows (its panel), or null.
HWND WaitForOutputPage(ProgramProcess& program, HWND window)
{
    return WaitForPanel(program, window, kSaveGraphic, kBrowserPreview);
}

// The save page of the current graphic once it shows after Save Graphic, or null.
HWND OpenSavePage(ProgramProcess& program, HWND window, HWND output)
{
    const auto saveEnabled = [&] { return IsWindowEnabled(GetDlgItem(output, kSaveGraphic)) != FALSE; };
    if (!WaitUntil(program.Handle(), window, saveEnabled))
        return nullptr;
    Click(output, kSaveGraphic);
    return WaitForPanel(program, window, IDC_SAVE_NAME, IDC_SAVE_SAVE);
}

// Save on the save page under the name; the overwrite question answered when it comes. Answers
// what went wrong, or "".
std::string SaveAs(ProgramProcess& program, HWND window, HWND save, const std::string& name)
{
    Ask(GetDlgItem(save, IDC_SAVE_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    Click(save, IDC_SAVE_SAVE);
    SaveQuestions questions(program, SaveQuestions::kOverwrite | SaveQuestions::kNotice);
    return AwaitSaveEnd(questions, program.Handle(), window, 180);
}

enum class Leave { kAltB, kMouse, kEscape };

void LeaveSavePage(HWND save, Leave how)
{
    switch (how) {
    case Leave::kAltB:
        PostMessageA(GetDlgItem(save, IDC_SAVE_NAME), WM_SYSKEYDOWN, 'B', 1 | (1u << 29));
        PostMessageA(GetDlgItem(save, IDC_SAVE_NAME), WM_SYSKEYUP, 'B', 0xC0000001 | (1u << 29));
        break;
    case Leave::kMouse:
        Click(save, IDC_SAVE_BACK);
        break;
    case Leave::kEscape:
        PressKey(GetDlgItem(save, IDC_SAVE_NAME), VK_ESCAPE);
        break;
    }
}

struct Visit {
    const char* what;
    const char* name;  // saved under this name; null: left without saving
    Leave leave;
    bool saved;  // the heading says "Saved" afterwards
};

// Each visit of the save page from the output page, then the heading the output page shows.
// reference: the reach of "Save your graphic", read before any save.
void VisitSavePage(ProgramProcess& program, HWND window, const Visit& visit, int reference,
                   const std::function<std::string(HWND)>& save)
{
    SCOPED_TRACE(visit.what);
    HWND output = WaitForOutputPage(program, window);
    ASSERT_TRUE(output) << "no output page";
    HWND page = OpenSavePage(program, window, output);
    ASSERT_TRUE(page) << "Save Graphic showed no save page";
    if (visit.name) {
        ASSERT_EQ("", save(page));
    }
    LeaveSavePage(page, visit.leave);
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return !IsWindowVisible(page) && WaitForOutputPage(program, window); }))
        << "the save page was not left";
    HWND prompt = FindPrompt(program, window);
    ASSERT_TRUE(prompt) << "no prompt over the output page";
    // The heading is there once the page has drawn; the one it should be, within the bound.
    int reach = 0;
    const bool reads = WaitUntil(program.Handle(), window, [&] {
        reach = HeadingReach(prompt);
        return visit.saved ? reach > 0 && reach * 10 < reference * 7 : reach == reference;
    }, 20);
    EXPECT_TRUE(reads) << (visit.saved ? "not \"Saved\"" : "not \"Save your graphic\"") << ": the heading reaches "
                       << reach << " px, \"Save your graphic\" " << reference << " px";
}

// The reach of the output page's heading on its first visit ("Save your graphic").
int FirstHeadingReach(ProgramProcess& program, HWND window)
{
    OutputPage output(program, window);
    output.Show();
    HWND prompt = FindPrompt(program, window);
    int reach = 0;
    if (prompt)
        WaitUntil(program.Handle(), window, [&] { return (reach = HeadingReach(prompt)) > 0; }, 20);
    return reach;
}

}  // namespace

TEST(SavedPrompt, ASingleGraphicSaysSavedAfterEachSaveAndNotAfterALeaveWithout)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-saved-graphic-root");
    ASSERT_EQ("", own.Ready());
    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    // A button of the library, opened as a style file double-clicked elsewhere arrives.
    const std::string style = FirstStyleFile(own.Root() + "TWTemplates\\Buttons\\");
    ASSERT_FALSE(style.empty());
    COPYDATASTRUCT data = {0, static_cast<DWORD>(style.size() + 1), const_cast<char*>(style.c_str())};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000 * Patience(), &result);

    const int reference = FirstHeadingReach(program, window);
    ASSERT_GT(reference, 0) << "no heading on the output page";
    const Visit visits[] = {
        {"left by Esc before any save", nullptr, Leave::kEscape, false},
        {"saved under a new name, left by Alt+B", "SavedOnce", Leave::kAltB, true},
        {"saved over that file, left by the mouse", "SavedOnce", Leave::kMouse, true},
        {"left by the mouse without saving, after saves", nullptr, Leave::kMouse, false},
        {"saved under another new name, left by the mouse", "SavedTwice", Leave::kMouse, true},
        {"left by Esc without saving, after saves", nullptr, Leave::kEscape, false},
    };
    for (const Visit& visit : visits)
        VisitSavePage(program, window, visit, reference,
                      [&](HWND page) { return SaveAs(program, window, page, visit.name); });
    EXPECT_TRUE(Exists(own.Site() + "SavedOnce.gif"));
    EXPECT_TRUE(Exists(own.Site() + "SavedTwice.gif"));

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

TEST(SavedPrompt, ABarSaysSavedAfterItsSaveAndNotAfterALeaveWithout)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite session("e2e-saved-bar-root");
    ASSERT_EQ("", session.Open());
    ProgramProcess& program = session.Program();
    HWND window = session.Window();
    const int reference = FirstHeadingReach(program, window);
    ASSERT_GT(reference, 0) << "no heading on the output page";
    const Visit visits[] = {
        {"a bar's save page left by Esc", nullptr, Leave::kEscape, false},
        {"a bar saved into the site, left by the mouse", "Main", Leave::kMouse, true},
        {"a bar saved over itself, left by Alt+B", "Main", Leave::kAltB, true},
        {"a bar's save page left by the mouse without saving", nullptr, Leave::kMouse, false},
    };
    for (const Visit& visit : visits)
        VisitSavePage(program, window, visit, reference,
                      [&](HWND page) { return SaveAs(program, window, page, visit.name); });
    EXPECT_TRUE(Exists(session.Site() + "main.js"));

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
