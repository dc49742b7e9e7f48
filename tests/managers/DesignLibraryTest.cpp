// The design page's galleries in the real main dialog over a library as an installation makes
// it: a copy of the program root whose style files and thumbnails the template generator has
// written. A click on a template of the folder gallery applies it to the graphic; the search
// gallery pages through the library's entries of the graphic's kind; the project popup of a
// project folder deletes the project.
#include "app/services/AppServices.h"
#include "app/DesignPagesResource.h"
#include "app/shell/GalleryDlg.h"
#include "app/shell/MainWinManager.h"
#include "app/services/ProjectsFolder.h"
#include "app/shell/SearchGalleryDlg.h"
#include "app/shell/SheetsManager.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "gallery/AutoGenerateTemplates.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/app/MessageBoxCloser.h"
#include "tests/Patience.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DesignLibrary : public MainDialogFixture {
protected:
    DesignLibrary() : MainDialogFixture({{BW_SERVER_PATH, BW_ENGINE_PATH, BW_IMPORTER_PATH}, BW_ROOT_PATH, 800, 600, false}) {}

    void BeforeCreate() override
    {
        // One copy of the root per run: the generator writes into it, and so do the tests.
        static const std::string copied = CopyProgramRoot(BW_ROOT_PATH, "design-library-root");
        root = copied;
        ASSERT_TRUE(fs::exists(root + "TWTemplates\\Buttons\\QTWTypes.twt"));
        app.m_rootPath = root.c_str();
        app.m_projectsFolder = new CProjectsFolder(CString(root.c_str()) + "TWTemplates\\");
        app.m_currentProject = "Default";
    }

    void SetUp() override
    {
        MainDialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!fs::exists(Templates() + "Buttons\\Ocean_button.qtw")) {
            CAutoGenerateTemplates generator;
            generator.GenerateFolder(Templates().c_str(), dlg->GetOperationsManager(), dlg->m_options, nullptr, 1);
            ReloadDesignLibrary(top);
        }
        ASSERT_TRUE(fs::exists(Templates() + "Buttons\\Ocean_button.qtw"));
        ASSERT_TRUE(fs::exists(Templates() + "Buttons\\Ocean_button.qgt"));
        main = top->GetMainManager();
        ASSERT_TRUE(main);
    }

    void AfterDestroy() override
    {
        delete app.m_projectsFolder;
        app.m_projectsFolder = nullptr;
    }

    std::string Templates() const { return root + "TWTemplates\\"; }

    CSheetsManager* Design() { return main->GetDesignPage(); }

    // Dispatches this thread's messages until the condition holds or ten seconds (times the
    // patience) pass.
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        return bwtest::WaitUntil(condition, 10000, [] {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        });
    }

    static CGalleryItem* FindItem(CProjectsGallery& gallery, const char* fileName)
    {
        for (CGalleryItem* item : gallery.GetItems())
            if (item->m_fileName.CompareNoCase(fileName) == 0 || item->m_label.CompareNoCase(fileName) == 0)
                return item;
        return nullptr;
    }

    static std::vector<std::string> Names(CProjectsGallery& gallery)
    {
        std::vector<std::string> names;
        for (const CGalleryItem* item : gallery.GetItems())
            names.push_back((item->m_fileName.IsEmpty() ? item->m_label : item->m_fileName).GetString());
        return names;
    }

    // A press and release of the left button over the item, where it stands in the window.
    static void Click(CProjectsGallery& gallery, const CGalleryItem* item)
    {
        const CPoint centre = item->m_rect.CenterPoint();
        const LPARAM at = MAKELPARAM(centre.x, centre.y - gallery.GetScrollPosition());
        gallery.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        gallery.SendMessage(WM_LBUTTONUP, 0, at);
    }

    std::string root;
    CMainWinManager* main = nullptr;
};

TEST_F(DesignLibrary, AClickOnATemplateMakesItTheGraphicsStyle)
{
    top->HandleCommand("type-projects");
    CSheetsManager* design = Design();
    ASSERT_TRUE(design);
    auto* folder = dynamic_cast<CGalleryDlg*>(design->GetFolderPanel());
    ASSERT_TRUE(folder && folder->IsWindowVisible());
    CProjectsGallery& gallery = folder->GetGallery();

    // The view "All", then the library's Buttons folder opened by a click.
    CComboBox* view = static_cast<CComboBox*>(folder->GetDlgItem(IDC_GALLERY_VIEW));
    ASSERT_TRUE(view);
    view->SetCurSel(2);
    folder->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GALLERY_VIEW, CBN_SELCHANGE), (LPARAM)view->GetSafeHwnd());
    const std::string buttons = Templates() + "Buttons";
    CGalleryItem* buttonsFolder = FindItem(gallery, "Buttons");
    ASSERT_TRUE(buttonsFolder) << gallery.GetFolder().GetString() << ": " << ::testing::PrintToString(Names(gallery));
    Click(gallery, buttonsFolder);
    ASSERT_TRUE(PumpUntil([&] { return gallery.GetFolder().CompareNoCase(buttons.c_str()) == 0; }))
        << gallery.GetFolder().GetString();
    for (const char* name : {"Ocean_button.qtw", "Flat Crimson_button.qtw"}) {
        CGalleryItem* item = FindItem(gallery, name);
        ASSERT_TRUE(item) << name << " not shown in " << buttons << ": " << ::testing::PrintToString(Names(gallery));
        Click(gallery, item);
        const std::string path = buttons + "\\" + name;
        COptions* record = GetOptions();
        ASSERT_TRUE(PumpUntil([&] { return record->GetQTWFile().CompareNoCase(path.c_str()) == 0; }))
            << name << ": the record's style file is " << record->GetQTWFile().GetString();
        COptions style;
        ASSERT_TRUE(style.LoadStyleFile(path.c_str(), kChangeAll, -1, kLoadTemplateStyle)) << name;
        EXPECT_EQ(std::string(record->GetKiqFileName()), std::string(style.GetKiqFileName())) << name;
        EXPECT_EQ(record->GetGraphicType(), style.GetGraphicType()) << name;
        ASSERT_EQ(record->GetColourCount(), style.GetColourCount()) << name;
        for (unsigned i = 0; i < style.GetColourCount(); ++i)
            EXPECT_EQ(record->GetColourValue(i), style.GetColourValue(i)) << name << " colour " << i;
        // The page remembers where the user stands.
        const CSheetsLocation location = design->GetGalleryLocation();
        EXPECT_EQ(location.fileName.CompareNoCase(name), 0) << location.fileName.GetString();
        if (HasFailure())
            return;
    }

    // A click on a template of the graphic's own type keeps the graphic's scale; the item
    // popup's "&Template Defaults" takes the template's own.
    COptions* record = GetOptions();
    record->SetScale(1.7);
    CGalleryItem* blue = FindItem(gallery, "Glossy Blue_button.qtw");
    ASSERT_TRUE(blue);
    Click(gallery, blue);
    const std::string bluePath = buttons + "\\Glossy Blue_button.qtw";
    ASSERT_TRUE(PumpUntil([&] { return record->GetQTWFile().CompareNoCase(bluePath.c_str()) == 0; }));
    EXPECT_DOUBLE_EQ(record->GetScale(), 1.7);

    CGalleryItem* green = FindItem(gallery, "Glossy Green_button.qtw");
    ASSERT_TRUE(green);
    CPoint at = green->m_rect.CenterPoint();
    at.y -= gallery.GetScrollPosition();
    gallery.ClientToScreen(&at);
    // The popup offers what this page does with a template, and nothing that does nothing.
    HMENU menu = gallery.GetItemMenu().GetSafeHmenu();
    std::vector<std::string> entries;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        ::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        entries.push_back(text);
    }
    ASSERT_EQ(entries, (std::vector<std::string>{"C&reate Style", "&Template Defaults"}));
    const int entry = 1;
    // The menu's own loop reads the keys: down to the entry, then Enter.
    for (int i = 0; i <= entry; ++i)
        ::PostMessageA(gallery.GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageA(gallery.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    gallery.SendMessage(WM_CONTEXTMENU, (WPARAM)gallery.GetSafeHwnd(), MAKELPARAM(at.x, at.y));
    const std::string greenPath = buttons + "\\Glossy Green_button.qtw";
    ASSERT_TRUE(PumpUntil([&] { return record->GetQTWFile().CompareNoCase(greenPath.c_str()) == 0; }))
        << "the popup applied nothing; the record's style file is " << record->GetQTWFile().GetString();
    COptions style;
    ASSERT_TRUE(style.LoadStyleFile(greenPath.c_str(), kChangeAll, -1, kLoadTemplateStyle));
    EXPECT_DOUBLE_EQ(record->GetScale(), style.GetScale());
}

TEST_F(DesignLibrary, SearchResultsPageThroughTheKindsOfTheGraphic)
{
    struct Case {
        const char* command;
        bool navBarsOnly;
    } cases[] = {{"type-projects", false}, {"type-navbars", true}, {"type-explore", false}};
    for (const Case& c : cases) {
        // After a bar was open its working copy is the newest: browsing the library starts from
        // a single graphic all the same, not from the bar.
        if (std::string(c.command) == "type-explore") {
            const std::string temp = std::string(app.GetTempFolderPath());
            fs::create_directories(temp);
            std::error_code error;
            fs::copy_file(Templates() + "NavBars\\Clean Tabs_hnavbar_off.qtw", temp + "~ast7_off.qtw",
                          fs::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << error.message();
        }
        top->HandleCommand("goto-init");
        top->HandleCommand(c.command);
        CSheetsManager* design = Design();
        ASSERT_TRUE(design) << c.command;
        if (design->GetMode() != 0) {
            design->SetMode(0, 2);
            design->ActivateGallery(true);
        }
        // "&Templates...": the search gallery on the same page.
        design->GetFolderPanel()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GALLERY_TEMPLATES, BN_CLICKED), 0);
        auto* search = dynamic_cast<CSearchGalleryDlg*>(design->GetSearchPanel());
        ASSERT_TRUE(search && search->IsWindowVisible()) << c.command;
        CProjectsGallery& gallery = search->GetGallery();
        const auto& matches = gallery.GetSearchList().GetMatches();
        ASSERT_FALSE(matches.empty()) << c.command;
        // A bar is offered bar templates only; another graphic every kind.
        std::size_t bars = 0;
        for (const CSearchEntry* entry : matches)
            bars += entry->name.Find("navbar") >= 0 ? 1 : 0;
        EXPECT_GT(bars, 0u) << c.command;
        EXPECT_EQ(bars == matches.size(), c.navBarsOnly) << c.command << ": " << bars << " of " << matches.size();
        // Every entry's file exists in the generated library.
        for (const CSearchEntry* entry : matches)
            EXPECT_TRUE(fs::exists(std::string(entry->GetPath()))) << entry->GetPath().GetString();

        // Page by page, the pages together show every match once, in order.
        search->GoToPage("1");
        const int pages = search->GetPageCount();
        ASSERT_GE(pages, 1) << c.command;
        std::vector<std::string> seen;
        for (int page = 1; page <= pages; ++page) {
            EXPECT_EQ(search->GetPage(), page) << c.command;
            EXPECT_EQ(search->GetItemText(IDC_SEARCH_PAGE), CString(std::to_string(page).c_str())) << c.command;
            EXPECT_EQ(::IsWindowEnabled(search->GetDlgItem(IDC_SEARCH_PREVIOUS)->GetSafeHwnd()) != FALSE, page > 1) << c.command;
            EXPECT_EQ(::IsWindowEnabled(search->GetDlgItem(IDC_SEARCH_NEXT)->GetSafeHwnd()) != FALSE, page < pages) << c.command;
            const std::vector<std::string> shown = Names(gallery);
            EXPECT_FALSE(shown.empty()) << c.command << " page " << page;
            seen.insert(seen.end(), shown.begin(), shown.end());
            if (page < pages)
                search->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEARCH_NEXT, BN_CLICKED), 0);
        }
        std::vector<std::string> expected;
        for (const CSearchEntry* entry : matches)
            expected.push_back(entry->name.GetString());
        EXPECT_EQ(seen, expected) << c.command;

        // Past the last page nothing moves; back to the first by Previous.
        const std::vector<std::string> last = Names(gallery);
        search->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEARCH_NEXT, BN_CLICKED), 0);
        EXPECT_EQ(search->GetPage(), pages) << c.command;
        EXPECT_EQ(Names(gallery), last) << c.command;
        for (int page = pages; page > 1; --page)
            search->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEARCH_PREVIOUS, BN_CLICKED), 0);
        EXPECT_EQ(search->GetPage(), 1) << c.command;
        EXPECT_EQ(Names(gallery).front(), expected.front()) << c.command;
        search->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEARCH_PREVIOUS, BN_CLICKED), 0);
        EXPECT_EQ(search->GetPage(), 1) << c.command;
        // A typed page beyond the last shows the last.
        search->GoToPage("999");
        EXPECT_EQ(search->GetPage(), pages) << c.command;
        EXPECT_EQ(Names(gallery), last) << c.command;
        if (HasFailure())
            return;
    }
}

TEST_F(DesignLibrary, TheNameLineNamesOnlyTheTemplateUnderThePointer)
{
    // The program's own pump: a message reaches the windows' PreTranslateMessage first.
    auto pumpUntil = [](const std::function<bool()>& condition) {
        return bwtest::WaitUntil(condition, 10000, [] {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                if (!AfxGetApp()->PreTranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
        });
    };
    auto openSearch = [&](const char* command) -> CSearchGalleryDlg* {
        top->HandleCommand("goto-init");
        top->HandleCommand(command);
        CSheetsManager* design = Design();
        if (!design)
            return nullptr;
        if (design->GetMode() != 0) {
            design->SetMode(0, 2);
            design->ActivateGallery(true);
        }
        design->GetFolderPanel()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GALLERY_TEMPLATES, BN_CLICKED), 0);
        return dynamic_cast<CSearchGalleryDlg*>(design->GetSearchPanel());
    };
    auto nameLine = [](CSearchGalleryDlg* search) { return std::string(search->GetItemText(IDC_SEARCH_FOLDER)); };

    CSearchGalleryDlg* search = openSearch("type-navbars");
    ASSERT_TRUE(search && search->IsWindowVisible());
    CProjectsGallery& gallery = search->GetGallery();
    ASSERT_FALSE(gallery.GetItems().empty());
    const CGalleryItem* item = gallery.GetItems().front();
    const std::string name = CString(item->m_fileName).Left(item->m_fileName.Find('_')).GetString();
    ASSERT_FALSE(name.empty()) << item->m_fileName.GetString();

    // The pointer rests on the first bar template: the line names it.
    const CPoint centre = item->m_rect.CenterPoint();
    POINT at = {centre.x, centre.y - gallery.GetScrollPosition()};
    gallery.ClientToScreen(&at);
    ::SetCursorPos(at.x, at.y);
    ::PostMessageA(gallery.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y - gallery.GetScrollPosition()));
    ASSERT_TRUE(pumpUntil([&] { return nameLine(search).find(name) != std::string::npos; })) << nameLine(search);

    // It leaves the gallery: the name goes with it.
    RECT main;
    dlg->GetWindowRect(&main);
    ::SetCursorPos(main.right + 20, main.bottom + 20);
    EXPECT_TRUE(pumpUntil([&] { return nameLine(search).find(name) == std::string::npos; }))
        << "still named after the pointer left: " << nameLine(search);

    // Named again, then another kind of graphic is opened: its page does not name the bar's
    // template, wherever the pointer is.
    ::SetCursorPos(at.x + 1, at.y);  // a move to another point: the gallery passes over repeats
    ::PostMessageA(gallery.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(centre.x + 1, centre.y - gallery.GetScrollPosition()));
    ASSERT_TRUE(pumpUntil([&] { return nameLine(search).find(name) != std::string::npos; })) << nameLine(search);
    search = openSearch("type-explore");
    ASSERT_TRUE(search && search->IsWindowVisible());
    EXPECT_EQ(nameLine(search).find(name), std::string::npos) << nameLine(search);
}

TEST_F(DesignLibrary, TheProjectPopupDeletesTheProject)
{
    // A project of the user's in the projects folder, with one saved graphic.
    const std::string project = Templates() + "Trip (Project)";
    fs::create_directories(project);
    for (const char* extension : {".qtw", ".qgt"})
        fs::copy_file(Templates() + "Buttons\\Ocean_button" + extension, project + "\\Home" + extension,
                      fs::copy_options::overwrite_existing);
    top->HandleCommand("type-projects");
    auto* folder = dynamic_cast<CGalleryDlg*>(Design()->GetFolderPanel());
    ASSERT_TRUE(folder && folder->IsWindowVisible());
    CProjectsGallery& gallery = folder->GetGallery();
    folder->NavigateTo(Templates().substr(0, Templates().size() - 1).c_str());
    CGalleryItem* item = nullptr;
    for (CGalleryItem* each : gallery.GetItems())
        if (CString(each->m_folder).Right(14).CompareNoCase("Trip (Project)") == 0)
            item = each;
    ASSERT_TRUE(item) << "the project's folder is not shown";

    // Right click on it: the popup's first entry, "&Delete Project", and the question's first
    // answer, "Delete &Project".
    CPoint at = item->m_rect.CenterPoint();
    at.y -= gallery.GetScrollPosition();
    gallery.ClientToScreen(&at);
    ASSERT_GE(gallery.GetProjectMenuEntries().size(), 1u);
    EXPECT_EQ(std::string(gallery.GetProjectMenuEntries().front()->m_text), "&Delete Project");
    CMessageBoxCloser closer(1);
    ::PostMessageA(gallery.GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageA(gallery.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    gallery.SendMessage(WM_CONTEXTMENU, (WPARAM)gallery.GetSafeHwnd(), MAKELPARAM(at.x, at.y));
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(project); })) << "the project's folder stayed";
    ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
    EXPECT_NE(CMessageBoxCloser::Texts().front().find("Trip"), std::string::npos) << CMessageBoxCloser::Texts().front();
    // The gallery shows the folder without it.
    for (const CGalleryItem* each : gallery.GetItems())
        EXPECT_EQ(CString(each->m_folder).Find("Trip (Project)"), -1) << each->m_folder.GetString();
    EXPECT_EQ(std::string(gallery.GetFolder()) + "\\", Templates());
}

}  // namespace
