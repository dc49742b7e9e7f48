// Building a bar entirely through the program's windows, with the program under Wine as its own
// process: a new bar from the library, the navigation bars page's grid renames two buttons, sets
// their links and adds a two-level menu under the first, and the save page writes the bar into a
// page of a site. The site is left in "saved-navedit-site" for the browser test
// (tests/output/navbar-editor-site.test.js).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/e2e/NavBarGrid.h"
#include "tests/e2e/SaveFlow.h"

#include <fstream>
#include <string>

using e2e::Ask;
using e2e::Dist;
using e2e::GridChild;
using e2e::GridDriver;
using e2e::ReadText;

TEST(NavBarEditorEndToEnd, TextsLinksAndMenusReachTheSavedSite)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    e2e::NewBarInSite session("e2e-navedit-root");
    ASSERT_EQ("", session.Open());
    const std::string& root = session.Root();
    const std::string& site = session.Site();
    e2e::ProgramProcess& program = session.Program();
    HWND window = session.Window();

    // F8: the navigation bars page with its grid.
    HWND tree = e2e::ShowNavBarGrid(program, window);
    ASSERT_TRUE(tree) << "F8 showed no grid of the bar";

    GridDriver grid(program, window, tree);
    EXPECT_TRUE(grid.Edit(GridChild(tree, nullptr, 0), 0, "Welcome to our whole site"));
    EXPECT_TRUE(grid.Edit(GridChild(tree, nullptr, 1), 0, "Reach us"));
    EXPECT_TRUE(grid.Edit(GridChild(tree, nullptr, 0), 1, "about.html"));
    EXPECT_TRUE(grid.Edit(GridChild(tree, nullptr, 1), 1, "contact.html?from=bar&x=1"));
    // A menu under the first button: two items, the first with an item of its own.
    HTREEITEM first = GridChild(tree, nullptr, 0);
    Ask(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
    EXPECT_TRUE(grid.Edit(GridChild(tree, first, 0), 0, "Products"));
    EXPECT_TRUE(grid.Edit(GridChild(tree, first, 1), 0, "Services"));
    HTREEITEM products = GridChild(tree, first, 0);
    Ask(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(products));
    EXPECT_TRUE(grid.Edit(GridChild(tree, products, 0), 0, "Widgets"));
    ASSERT_FALSE(HasFailure()) << "the grid did not take the edits";

    bool asked = false;
    e2e::SaveBarIntoSite(program, window, "Main", &asked);
    if (HasFatalFailure())
        return;

    const std::string script = ReadText(site + "main.js");
    for (const char* text : {"Products", "Services", "Widgets"})
        EXPECT_NE(std::string::npos, script.find(text)) << text << " not in main.js";
    const std::string page = ReadText(site + "news.html");
    EXPECT_NE(std::string::npos, (page + script).find("about.html")) << "the first button's link is written nowhere";

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
    EXPECT_EQ(0u, exitCode);
    EXPECT_EQ("", e2e::CopyFolder(root + "Site", "saved-navedit-site"));
}
