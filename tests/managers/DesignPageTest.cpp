// The design page's window manager with stand-in panels, and the question asked before each
// project member is saved again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DesignPagesResource.h"
#include "app/dialogs/SaveProjectMemberDlg.h"
#include "app/shell/SheetsManager.h"
#include "app/shell/SheetsPanels.h"
#include "gallery/GalleryItem.h"
#include "panels/PanelMessage.h"

namespace {

// Runs a CSheetsManager against fake folder and search panels that write their calls as short
// strings into a PanelLog. Both fakes of a page share one log, so a single comparison checks which
// panel was called, with what arguments and in what order across the two. The save question is
// tested differently: the real modal dialog opens, and a timer callback answers it with the button
// and name left in g_answer.
struct PanelLog {
    std::vector<std::string> calls;
};

class FakeFolderPanel : public CSheetsFolderPanel {
public:
    explicit FakeFolderPanel(PanelLog& log) : CSheetsFolderPanel(IDD_GALLERY_DIALOG, nullptr), m_log(log) {}
    int NavigateTo(const CString& path) override
    {
        m_log.calls.push_back("navigate " + std::string(path));
        return 1;
    }
    void Renavigate() override { m_log.calls.push_back("renavigate"); }
    // Answers 0 without logging, so a call to it would not show up in the compared lists.
    int AddCdFolderNames(const std::vector<CString>*) override { return 0; }
    void SetViewMode(int mode) override { m_log.calls.push_back("view " + std::to_string(mode)); }

private:
    // Held by reference, so the log must outlive the panel. The tests declare the log before the
    // page, which destroys it after the page.
    PanelLog& m_log;
};

class FakeSearchPanel : public CSheetsSearchPanel {
public:
    explicit FakeSearchPanel(PanelLog& log) : CSheetsSearchPanel(IDD_SEARCH_GALLERY, nullptr), m_log(log) {}
    void ShowStateVariants() override { m_log.calls.push_back("variants"); }
    void SetFileTypeFilter(int type) override { m_log.calls.push_back("filter " + std::to_string(type)); }
    int RefreshPages(bool reload) override
    {
        m_log.calls.push_back(reload ? "refresh reload" : "refresh");
        return 1;
    }
    void InsertItem(const CString& text) override { m_log.calls.push_back("insert " + std::string(text)); }
    void SetRootFolder() override { m_log.calls.push_back("root"); }
    void ReloadTypeFiles() override { m_log.calls.push_back("reload"); }
    void RemoveDeletedItem(const CString& folder, const CString& name) override
    {
        m_log.calls.push_back("remove " + std::string(folder) + "|" + std::string(name));
    }
    int GetCdFolderPaths(std::vector<CString>*) override { return 0; }
    // Compares the whole mask rather than testing a bit: 0x2 gives the path, while 0x3 would give
    // an empty string.
    CString GetFirstTemplate(unsigned mask) override { return mask == 0x2 ? "C:\\T\\Bullets\\Dot.qtw" : ""; }

private:
    PanelLog& m_log;
};

TEST(DesignPage, CommandsReachTheGalleriesOfTheMode)
{
    struct Case {
        int mode;
        const char* command;
        // Expected calls in order; an empty list means the command must reach neither panel.
        std::vector<std::string> calls;
    } cases[] = {
        {0, "insertnewitem#Home.qtw;C:\\T\\A;B (Project);33605504;0",
         {"insert Home.qtw;C:\\T\\A;B (Project);33605504;0", "renavigate"}},
        {0, "refreshgalleries", {"renavigate"}},
        {0, "recachesearchgallerylists", {"root"}},
        // In search mode the list shows every kind again from its first page.
        {1, "recachesearchgallerylists#C:\\T#", {"root", "filter 7", "refresh reload"}},
        {1, "somethingelse", {}},
    };
    for (const Case& c : cases) {
        PanelLog log;
        CSheetsManager page;
        page.AdoptPanels(new FakeFolderPanel(log), new FakeSearchPanel(log));
        page.SetMode(c.mode, c.mode == 1 ? 7 : 2);
        // SetMode makes logged calls of its own, such as "view 2" in mode 0; dropping them leaves
        // just what the command caused.
        log.calls.clear();
        page.HandleCommand(c.command);
        EXPECT_EQ(log.calls, c.calls) << c.command;
    }
}

TEST(DesignPage, ModesSwitchPanelsAndTheSearchGalleryAnswersForTemplates)
{
    PanelLog log;
    CSheetsManager page;
    page.AdoptPanels(new FakeFolderPanel(log), new FakeSearchPanel(log));
    EXPECT_TRUE(page.SetMode(1, 2));
    EXPECT_EQ(page.GetPanel(), page.GetSearchPanel());
    EXPECT_EQ(page.GetSearchType(), 2);
    // The folder gallery navigates only while it is the page's panel.
    page.SelectGalleryItem("C:\\T");
    // The log was not cleared after SetMode(1, 2), so this also shows that entering search mode
    // makes no logged call.
    EXPECT_TRUE(log.calls.empty());
    // In mode 0 the second argument is passed on as the view mode, hence "view 1" below; in mode 1
    // it was the search type.
    EXPECT_TRUE(page.SetMode(0, 1));
    EXPECT_EQ(page.GetPanel(), page.GetFolderPanel());
    page.SelectGalleryItem("C:\\T");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"view 1", "navigate C:\\T"}));
    // The page is in folder mode here, yet the search panel still answers.
    EXPECT_EQ(std::string(page.GetFirstTemplate(0x2)), "C:\\T\\Bullets\\Dot.qtw");

    CSheetsManager bare;  // no galleries: nothing to ask
    EXPECT_TRUE(bare.GetFirstTemplate(0x2).IsEmpty());
    EXPECT_FALSE(bare.SetMode(1, 7));
}

// Presses a button of the "Save Project Member" question once it is up, after typing a name.
struct MemberAnswer {
    int button;
    const char* typedName;
};
// A timer callback has no parameter for user data, so the answer reaches it through this global,
// set before the timer starts.
MemberAnswer g_answer;

// Called from the dialog's own message loop while DoModal blocks the test. A tick that comes
// before the box is visible leaves the timer running, so the next one tries again; once it is
// found, the timer is killed so that the answer is given once. The click is posted, not sent, so
// this callback returns before the button is handled.
void CALLBACK AnswerMember(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = ::FindWindowA(nullptr, "Save Project Member");
    if (!box || !::IsWindowVisible(box))
        return;
    ::KillTimer(nullptr, timer);
    if (g_answer.typedName)
        ::SetDlgItemTextA(box, IDC_MEMBER_FILE_NAME, g_answer.typedName);
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(g_answer.button, BN_CLICKED), (LPARAM)::GetDlgItem(box, g_answer.button));
}

TEST(DesignPage, SaveProjectMemberAnswersAndTexts)
{
    struct Case {
        int button;
        INT_PTR result;
        const char* name;    // the caller's file name afterwards
        const char* folder;  // and folder
    } cases[] = {
        {IDOK, IDOK, "start.gif", "C:\\Out\\"},
        {IDC_MEMBER_SAVE_ALL, CSaveProjectMemberDlg::kSaveAll, "start.gif", "C:\\Out\\"},
        {IDC_MEMBER_DONT_SAVE, CSaveProjectMemberDlg::kDontSave, "home.gif", "C:\\Out\\\\"},
        {IDCANCEL, IDCANCEL, "home.gif", "C:\\Out\\\\"},
    };
    for (const Case& c : cases) {
        // The folder ends in two backslashes. The saving answers hand it back with one, as
        // C:\Out\, and take the typed name; the other two must leave both strings untouched.
        CString name = "home.gif", folder = "C:\\Out\\\\";
        g_answer = {c.button, "start.gif"};
        // Without a window the system picks the timer's id, so the returned value is the one to
        // kill.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, AnswerMember);
        CSaveProjectMemberDlg dialog(name, folder, nullptr);
        // Nothing else closes the box, so without the timer this would wait for a user. The timer
        // is killed again afterwards in case the dialog returned without being answered.
        EXPECT_EQ(dialog.DoModal(), c.result) << c.button;
        ::KillTimer(nullptr, timer);
        EXPECT_EQ(std::string(name), c.name) << c.button;
        EXPECT_EQ(std::string(folder), c.folder) << c.button;
    }
}

}  // namespace

namespace {

TEST(DesignPage, ADeletedTemplateLeavesTheSearchList)
{
    PanelLog log;
    CSheetsManager page;
    page.AdoptPanels(new FakeFolderPanel(log), new FakeSearchPanel(log));
    CGalleryItem item;
    item.m_folder = "C:\\T\\Buttons";
    item.m_fileName = "Blue.qtw";
    // The message is given the address of a local item, which stays alive through HandleMessage.
    CGalleryItemDeletedMessage message(&item);
    page.HandleMessage(&message);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"remove C:\\T\\Buttons|Blue.qtw"}));
}

}  // namespace

namespace {

// After the library's style files are made the search gallery reads the type files again: the
// entries it dropped while their files did not exist yet come back.
TEST(DesignPage, ALibraryReloadReachesTheSearchGallery)
{
    PanelLog log;
    CSheetsManager page;
    page.AdoptPanels(new FakeFolderPanel(log), new FakeSearchPanel(log));
    page.ReloadLibrary();
    // One entry in the shared log: the folder panel is not navigated again.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"reload"}));
    CSheetsManager bare;  // no galleries: nothing to reload
    bare.ReloadLibrary();
}

}  // namespace
