// Saving a navigation bar with the program under Wine, as a user does: from a program root of
// its own, the start page's "Navigation bar" card starts a bar from the library, F12 shows the
// output page, its Save Graphic button the save page; there the existing news.html of a fixture
// site is double-clicked into the pages that receive the bar, the bar is named "Main" and saved
// into the project and the pages. The saved site is left in "saved-e2e-site" of the test's
// folder for the browser test.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "tests/e2e/SaveFlow.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using e2e::Dist;
using e2e::FindWindowOf;
using e2e::kTitle;
using e2e::Title;
using e2e::Ask;
using e2e::Click;
using e2e::CopyFolder;
using e2e::Exists;
using e2e::HasVisibleItem;
using e2e::ItemText;
using e2e::PressKey;
using e2e::ReachesMainWindow;
using e2e::ReadText;
using e2e::WaitUntil;

namespace fs = std::filesystem;

TEST(SaveEndToEnd, NavigationBarIntoProjectAndPage)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    // A new navigation bar from the start page's card: the title names the new bar.
    e2e::NewBarInSite session("e2e-program-root");
    ASSERT_EQ("", session.Open());
    const std::string& root = session.Root();
    const std::string& site = session.Site();
    e2e::ProgramProcess& program = session.Program();
    HWND window = session.Window();

    // Pictures named as a bar of this name names its images (a Clicked image, a ninth button, top
    // and bottom caps) that no save of the bar wrote: the save leaves them to their owner.
    const char* const earlier[] = {"main_b1_clk.gif", "main_b9.gif", "main_top.gif", "main_bottom.gif"};
    for (const char* stale : earlier)
        std::ofstream(site + stale, std::ios::binary) << "GIF89a earlier";
    std::ofstream(site + "mainly.gif", std::ios::binary) << "GIF89a another picture";

    bool asked = false;
    std::string listed;
    e2e::SaveBarIntoSite(program, window, "Main", &asked, &listed);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(asked) << "no question before news.html was updated";
    // The question names what the save replaces; the look-alikes are neither named nor removed.
    for (const char* stale : earlier) {
        EXPECT_EQ(std::string::npos, listed.find(stale)) << stale << " in: " << listed;
        EXPECT_TRUE(Exists(site + stale)) << stale;
    }
    EXPECT_EQ(std::string::npos, listed.find("mainly.gif")) << listed;
    EXPECT_TRUE(Exists(site + "mainly.gif"));

    // The site: the script, the buttons' images, the page with the script and still its text.
    for (const char* name : {"main.js", "main_b1.gif", "main_b2_over.gif", "Main.html"})
        EXPECT_TRUE(Exists(site + name)) << name;
    const std::string page = ReadText(site + "news.html");
    EXPECT_NE(std::string::npos, page.find("main.js")) << page;
    EXPECT_NE(std::string::npos, page.find("<p>News of the day</p>")) << page;
    // The project: the bar's style file and its entry in the project's list.
    const std::string projectFolder = root + "TWTemplates\\Default (Project)\\";
    EXPECT_TRUE(Exists(projectFolder + "Main_off.qtw"));
    const std::string types = ReadText(projectFolder + "QTWTypes.twt");
    const size_t entry = types.find("$main_off.qtw");
    ASSERT_NE(std::string::npos, entry) << types;
    const size_t lineStart = types.rfind('\n', entry) + 1;
    EXPECT_EQ(0x100000, std::stoi(types.substr(lineStart)) & 0x100000) << types;

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
    EXPECT_EQ(0u, exitCode);

    EXPECT_EQ("", CopyFolder(root + "Site", "saved-e2e-site")) << "copying the saved site";
}
