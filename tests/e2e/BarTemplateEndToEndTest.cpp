// Another look for a finished bar: a new bar's buttons are given texts and links in the grid,
// then the design page's gallery of bar templates is pointed at and another template clicked,
// as a user does it. The bar takes the template's look and keeps its buttons' texts and links:
// the grid shows them again, and the saved bar is of the new template with the texts and links.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/NavBarGrid.h"
#include "tests/e2e/SaveFlow.h"

#include <string>

using e2e::Dist;
using e2e::FindWindowOf;
using e2e::GridChild;
using e2e::GridDriver;
using e2e::HasVisibleItem;
using e2e::kGalleryWindow;
using e2e::kSearchNext;
using e2e::kSearchProjects;
using e2e::ReadText;
using e2e::WaitUntil;

namespace {

struct ButtonTexts {
    const char* text;
    const char* link;
};
constexpr ButtonTexts kButtons[] = {{"Our Story", "story.html"}, {"Find Us", "find.html?from=bar&x=1"}};

}  // namespace

TEST(BarTemplateEndToEnd, AnotherTemplateKeepsTheButtonsTextsAndLinks)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    e2e::NewBarInSite session("e2e-bartemplate-root");
    ASSERT_EQ("", session.Open());
    const std::string& root = session.Root();
    const std::string& site = session.Site();
    e2e::ProgramProcess& program = session.Program();
    const HANDLE process = program.Handle();
    HWND window = session.Window();

    HWND tree = e2e::ShowNavBarGrid(program, window);
    ASSERT_TRUE(tree) << "F8 showed no grid of the bar";
    {
        GridDriver grid(program, window, tree);
        for (int row = 0; row < 2; ++row) {
            EXPECT_TRUE(grid.Edit(GridChild(tree, nullptr, row), 0, kButtons[row].text)) << row;
            EXPECT_TRUE(grid.Edit(GridChild(tree, nullptr, row), 1, kButtons[row].link)) << row;
        }
        ASSERT_FALSE(HasFailure()) << "the grid did not take the edits";
    }

    // F3: the design page, which for a bar shows the library's bar templates.
    e2e::PressKey(window, VK_F3);
    HWND search = nullptr;
    ASSERT_TRUE(WaitUntil(process, window, [&] {
        search = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, kSearchNext) && HasVisibleItem(w, kSearchProjects); }, window);
        return search != nullptr;
    })) << "F3 showed no gallery of templates";
    HWND gallery = GetDlgItem(search, kGalleryWindow);
    ASSERT_TRUE(gallery);
    POINT glass = {};
    ASSERT_TRUE(WaitUntil(process, window, [&] { return e2e::FindGalleryItem(process, window, search, gallery, "Glass", &glass); }, 120))
        << "no Glass template under the pointer; location line: \"" << e2e::ItemText(search, e2e::kGalleryLocationLine) << "\"";
    e2e::MoveTo(gallery, glass.x, glass.y, MOUSEEVENTF_LEFTDOWN);
    e2e::MoveTo(gallery, glass.x, glass.y, MOUSEEVENTF_LEFTUP);
    e2e::Settle(process, window);

    // The grid again: the same texts and links.
    tree = e2e::ShowNavBarGrid(program, window);
    ASSERT_TRUE(tree) << "F8 showed no grid of the bar after the template was applied";
    {
        GridDriver grid(program, window, tree);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(kButtons[row].text, grid.Read(GridChild(tree, nullptr, row), 0)) << row;
            EXPECT_EQ(kButtons[row].link, grid.Read(GridChild(tree, nullptr, row), 1)) << row;
        }
    }

    bool asked = false;
    e2e::SaveBarIntoSite(program, window, "Main", &asked);
    if (HasFatalFailure())
        return;
    const std::string style = ReadText(root + "TWTemplates\\Default (Project)\\Main_off.qtw");
    EXPECT_NE(std::string::npos, style.find("Glass_hnavbar_off")) << "the saved bar is not of the template clicked";
    const std::string written = ReadText(site + "main.js") + ReadText(site + "news.html");
    for (const ButtonTexts& button : kButtons) {
        EXPECT_NE(std::string::npos, written.find(button.text)) << button.text << " not written";
        EXPECT_NE(std::string::npos, written.find(button.link)) << button.link << " not written";
    }

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
    EXPECT_EQ(0u, exitCode);
}
