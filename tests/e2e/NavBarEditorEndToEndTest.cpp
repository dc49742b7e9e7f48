// Building a bar entirely through the program's windows, with the program under Wine as its own
// process: a new bar from the library, the navigation bars page's grid renames two buttons, sets
// their links and adds a two-level menu under the first, and the save page writes the bar into a
// page of a site. The site is left in "saved-navedit-site" for the browser test
// (tests/output/navbar-editor-site.test.js).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/e2e/SaveFlow.h"

#include <fstream>
#include <string>

using e2e::Ask;
using e2e::Dist;
using e2e::FindWindowOf;
using e2e::kTitle;
using e2e::PressKey;
using e2e::ReadText;
using e2e::Title;
using e2e::WaitUntil;

namespace {

const int kGridTree = 1882;
const int kTextEditor = 1885;
const int kListEditor = 1884;

HTREEITEM Next(HWND tree, HTREEITEM row, UINT code)
{
    return reinterpret_cast<HTREEITEM>(Ask(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(row)));
}

HTREEITEM Child(HWND tree, HTREEITEM row, int index)
{
    HTREEITEM at = Next(tree, row, row ? TVGN_CHILD : TVGN_ROOT);
    for (int i = 0; i < index && at; ++i)
        at = Next(tree, at, TVGN_NEXT);
    return at;
}

class GridDriver {
public:
    GridDriver(e2e::ProgramProcess& program, HWND window, HWND tree) : program_(program), window_(window), tree_(tree) {}

    // Opens the cell editor of a row's column (0 text by Enter, 1 link by Alt+U), types the text
    // and commits it with Enter; false when no editor showed or it stayed open.
    bool Edit(HTREEITEM row, int column, const char* text)
    {
        Ask(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(row));
        SetFocusInProgram();
        if (column == 0)
            PostMessageA(tree_, WM_KEYDOWN, VK_RETURN, 1);
        else
            PostMessageA(tree_, WM_SYSKEYDOWN, 'U', 1 | (1u << 29));
        const int id = column == 0 ? kTextEditor : kListEditor;
        HWND editor = nullptr;
        if (!WaitUntil(program_.Handle(), window_, [&] { return (editor = GetDlgItem(tree_, id)) != nullptr; }, 20))
            return false;
        Ask(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        PostMessageA(editor, WM_KEYDOWN, VK_RETURN, 1);
        return WaitUntil(program_.Handle(), window_, [&] { return GetDlgItem(tree_, id) == nullptr; }, 20);
    }

private:
    void SetFocusInProgram()
    {
        // The grid's keys reach it only while it has the focus in the program's own thread.
        const DWORD thread = GetWindowThreadProcessId(tree_, nullptr);
        AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
        SetFocus(tree_);
        AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    }

    e2e::ProgramProcess& program_;
    HWND window_;
    HWND tree_;
};

}  // namespace

TEST(NavBarEditorEndToEnd, TextsLinksAndMenusReachTheSavedSite)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const e2e::SiteProgramRoot own("e2e-navedit-root");
    ASSERT_EQ("", own.Ready());
    const std::string root = own.Root();
    const std::string site = own.Site();
    e2e::WriteNewsPage(site);

    e2e::ProgramProcess program(root);
    ASSERT_TRUE(program.Started());
    const HANDLE process = program.Handle();
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_EQ("", e2e::OpenNewNavigationBar(process, window));

    // F8: the navigation bars page with its grid.
    PressKey(window, VK_F8);
    HWND tree = nullptr;
    ASSERT_TRUE(WaitUntil(process, window, [&] {
        tree = FindWindowOf(program.Id(), [](HWND w) { return GetDlgCtrlID(w) == kGridTree; }, window);
        return tree && Ask(tree, TVM_GETCOUNT) >= 5;
    })) << "F8 showed no grid of the bar";

    GridDriver grid(program, window, tree);
    EXPECT_TRUE(grid.Edit(Child(tree, nullptr, 0), 0, "Welcome to our whole site"));
    EXPECT_TRUE(grid.Edit(Child(tree, nullptr, 1), 0, "Reach us"));
    EXPECT_TRUE(grid.Edit(Child(tree, nullptr, 0), 1, "about.html"));
    EXPECT_TRUE(grid.Edit(Child(tree, nullptr, 1), 1, "contact.html?from=bar&x=1"));
    // A menu under the first button: two items, the first with an item of its own.
    HTREEITEM first = Child(tree, nullptr, 0);
    Ask(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
    EXPECT_TRUE(grid.Edit(Child(tree, first, 0), 0, "Products"));
    EXPECT_TRUE(grid.Edit(Child(tree, first, 1), 0, "Services"));
    HTREEITEM products = Child(tree, first, 0);
    Ask(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(products));
    EXPECT_TRUE(grid.Edit(Child(tree, products, 0), 0, "Widgets"));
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
