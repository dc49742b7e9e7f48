// The projects page in the real main dialog: three graphics of a project are selected, the first
// one's colour is changed and "&Apply Changes" carries it over, with every answer of the
// per-member question ("Save Project Member") and the files each answer leaves on disk.
#include "app/services/AppServices.h"
#include "app/DesignPagesResource.h"
#include "app/shell/MainWinManager.h"
#include "app/shell/ProjectApplyHost.h"
#include "app/shell/ThemeDlg.h"
#include "app/shell/ThemesPageManager.h"
#include "app/shell/WinManagerBase.h"
#include "app/startup/widgets.h"
#include "document/Options.h"
#include "tests/WriterLeftovers.h"
#include "tests/app/MainDialogFixture.h"
#include "util/FileUtils.h"
#include "util/Registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Presses the queued buttons of the per-member question, one per question; a question beyond
// the queue is cancelled and counted. While a question waits the program runs whatever it had
// pending (on a slow machine, a step that applies a value it read earlier lands there): with
// `stale` set, each question first puts that earlier colour into the record, as such a step does.
struct MemberQuestions {
    std::deque<int> buttons;
    int asked = 0;
    COptions* record = nullptr;
    COLORREF stale = CLR_INVALID;
};
MemberQuestions g_questions;

void CALLBACK AnswerQuestion(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = ::FindWindowA(nullptr, "Save Project Member");
    if (!box || !::IsWindowVisible(box) || ::GetPropA(box, "answered"))
        return;
    ::SetPropA(box, "answered", box);
    if (g_questions.record && g_questions.stale != CLR_INVALID)
        g_questions.record->SetColourPropertyValue(1, g_questions.stale);
    ++g_questions.asked;
    int button = IDCANCEL;
    if (!g_questions.buttons.empty()) {
        button = g_questions.buttons.front();
        g_questions.buttons.pop_front();
    }
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)::GetDlgItem(box, button));
}

class ProjectsPage : public MainDialogFixture {
protected:
    ProjectsPage() : MainDialogFixture({{BW_SERVER_PATH, BW_ENGINE_PATH, BW_IMPORTER_PATH}, BW_ROOT_PATH, 800, 600, false})
    {
    }

    void BeforeCreate() override
    {
        char temp[MAX_PATH] = "";
        ::GetTempPathA(MAX_PATH, temp);
        m_folder = std::string(temp) + "bw-themes (Project)\\";
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
        // The one-time hint about the projects page is a modal box of its own.
        if (HKEY key = OpenOptionsKey()) {
            SetRegDWORD(key, "ProjHint", 1);
            CloseRegKey(key);
        }
    }

    void AfterDestroy() override
    {
        CFileUtils::DeleteFolderFiles(m_folder.c_str(), TRUE);
        ::RemoveDirectoryA(m_folder.c_str());
    }

    std::string Path(const char* name, const char* extension) const { return m_folder + name + extension; }

    // Saves the current graphic as one member of the project: style file, image and thumbnail.
    void SaveMember(const char* name)
    {
        COptions* record = GetOptions();
        CAppProjectApplyHost host(dlg);
        record->SetExportType(0);  // GIF, which the image's name says
        record->SetExportPathNameExt(Path(name, ".gif").c_str());
        record->SetQTWFile(Path(name, ".qtw").c_str());
        ASSERT_TRUE(record->SaveStyleFile(Path(name, ".qtw").c_str(), false, false)) << name;
        ASSERT_TRUE(host.ExportImage(*record, Path(name, ".gif").c_str(), false)) << name;
        ASSERT_TRUE(host.ExportImage(*record, Path(name, ".qgt").c_str(), true)) << name;
    }

    static COLORREF SavedColour(const std::string& style, int index)
    {
        COptions saved;
        if (!saved.LoadStyleFile(style.c_str(), kChangeAll, -1, kLoadTemplateStyle))
            return CLR_INVALID;
        return saved.GetColourValue(index);
    }

    std::string m_folder;
};

TEST_F(ProjectsPage, ApplyChangesReSavesTheMembersTheQuestionAllows)
{
    const char* names[] = {"Home", "News", "Links"};
    constexpr COLORREF kChanged = RGB(200, 30, 40);
    struct Case {
        std::vector<int> buttons;
        bool resaved[3];
        int asked;
        bool staleWhileAsked;  // an earlier colour lands in the record while each question waits
    } cases[] = {
        {{IDOK, IDC_MEMBER_DONT_SAVE, IDOK}, {true, false, true}, 3, false},
        // Cancel stops the run: what was saved stays saved, the rest is untouched.
        {{IDOK, IDCANCEL}, {true, false, false}, 2, false},
        // Save All answers for the members after it.
        {{IDC_MEMBER_SAVE_ALL}, {true, true, true}, 1, false},
        // Whatever the program ran while the question waited, each file is of the merged edit.
        {{IDOK, IDC_MEMBER_DONT_SAVE, IDOK}, {true, false, true}, 3, true},
        {{IDC_MEMBER_SAVE_ALL}, {true, true, true}, 1, true},
    };
    top->HandleCommand("type-projects");
    CMainWinManager* main = top->GetMainManager();
    ASSERT_TRUE(main->IsActive());
    COptions* record = GetOptions();
    ASSERT_TRUE(record);
    ASSERT_GE(record->GetColourCount(), 2u);
    const COLORREF original = record->GetColourValue(1);
    ASSERT_NE(original, kChanged);

    for (const Case& c : cases) {
        const std::string trace =
            "answers " + std::to_string(c.buttons.size()) + (c.staleWhileAsked ? ", earlier colour while asked" : "");
        record->SetColourPropertyValue(1, original);
        std::string style[3], image[3], thumbnail[3];
        for (int i = 0; i < 3; ++i) {
            SaveMember(names[i]);
            ASSERT_FALSE(HasFatalFailure());
            style[i] = ReadBytes(Path(names[i], ".qtw"));
            image[i] = ReadBytes(Path(names[i], ".gif"));
            thumbnail[i] = ReadBytes(Path(names[i], ".qgt"));
        }

        top->HandleCommand("type-themesets");
        ASSERT_EQ(CWinManagerBase::CurrentManager()->GetType(), 5);
        CThemeDlg* themes = main->GetThemesPage()->GetThemeDialog();
        ASSERT_TRUE(themes);
        themes->OnProjectMenuCommand(ID_THEME_CLEAR_ALL);
        for (const char* name : names)
            themes->SelectGraphic(Path(name, ".qtw").c_str());
        ASSERT_EQ(themes->GetSelection().GetPaths().size(), 3u);
        // The first selected graphic is the one being edited.
        ASSERT_EQ(std::string(record->GetQTWFile()), Path(names[0], ".qtw"));
        record->SetColourPropertyValue(1, kChanged);

        g_questions = {std::deque<int>(c.buttons.begin(), c.buttons.end()), 0, record,
                       c.staleWhileAsked ? original : CLR_INVALID};
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, AnswerQuestion);
        themes->ApplyChanges(true);
        ::KillTimer(nullptr, timer);
        EXPECT_EQ(g_questions.asked, c.asked) << trace;

        for (int i = 0; i < 3; ++i) {
            const std::string what = trace + " " + names[i];
            const std::string gif = ReadBytes(Path(names[i], ".gif"));
            if (c.resaved[i]) {
                EXPECT_EQ(SavedColour(Path(names[i], ".qtw"), 1), kChanged) << what;
                EXPECT_EQ(gif.compare(0, 4, "GIF8"), 0) << what;
                EXPECT_NE(gif, image[i]) << what;
                EXPECT_FALSE(ReadBytes(Path(names[i], ".qgt")).empty()) << what;
                EXPECT_NE(ReadBytes(Path(names[i], ".qgt")), thumbnail[i]) << what;
            } else {
                EXPECT_EQ(ReadBytes(Path(names[i], ".qtw")), style[i]) << what;
                EXPECT_EQ(gif, image[i]) << what;
                EXPECT_EQ(ReadBytes(Path(names[i], ".qgt")), thumbnail[i]) << what;
            }
            // Nothing is left half-written beside the member.
            EXPECT_EQ("", test_support::WriterLeftoversOf(Path(names[i], ".gif").c_str())) << what;
        }
        top->HandleCommand("type-projects");
    }
}

// A selected graphic wider than the "Selected graphics" pane (a bar, a banner) is shown whole,
// shrunk to the pane's width, at the page's first size and after the page is resized.
TEST_F(ProjectsPage, SelectedGraphicsFitTheirPane)
{
    top->HandleCommand("type-projects");
    CMainWinManager* main = top->GetMainManager();
    ASSERT_TRUE(main->IsActive());
    SaveMember("Home");
    ASSERT_FALSE(HasFatalFailure());
    // A banner's exported picture, 900 by 40 pixels: the pane shows the picture beside a style.
    ASSERT_TRUE(::CopyFileA(Path("Home", ".qtw").c_str(), Path("Banner", ".qtw").c_str(), FALSE));
    {
        const int width = 900, height = 40, row = width * 3;
        BITMAPFILEHEADER file = {0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + row * height), 0, 0,
                                 DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
        BITMAPINFOHEADER info = {sizeof info, width, height, 1, 24, BI_RGB};
        std::ofstream out(Path("Banner", ".gif"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info), sizeof info);
        const std::string pixels(static_cast<size_t>(row) * height, '\x60');
        out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    }
    top->HandleCommand("type-themesets");
    CThemeDlg* themes = main->GetThemesPage()->GetThemeDialog();
    ASSERT_TRUE(themes);
    themes->OnProjectMenuCommand(ID_THEME_CLEAR_ALL);
    themes->SelectGraphic(Path("Home", ".qtw").c_str());
    themes->SelectGraphic(Path("Banner", ".qtw").c_str());
    CSelectedGraphicsGallery& pane = themes->GetSelectedGallery();

    auto expectFitted = [&](const char* when) {
        RECT client;
        pane.GetClientRect(&client);
        ASSERT_EQ(pane.GetItems().size(), 2u) << when;
        for (const CGalleryItem* item : pane.GetItems()) {
            EXPECT_GE(item->m_rect.left, 0) << when << ": " << item->m_label.GetString();
            EXPECT_LE(item->m_rect.right, client.right) << when << ": " << item->m_label.GetString() << " is cut";
            if (item->m_label.Left(6) == "Banner") {  // shrunk to the pane, not to a stamp
                EXPECT_GT(item->m_rect.Width(), client.right / 2) << when;
            }
        }
    };
    expectFitted("first size");
    RECT rect;
    themes->GetWindowRect(&rect);
    themes->SetWindowPos((HWND)nullptr, 0, 0, (int)(rect.right - rect.left) * 3 / 4, (int)(rect.bottom - rect.top), SWP_NOMOVE | SWP_NOZORDER);
    expectFitted("narrower");
    themes->OnProjectMenuCommand(ID_THEME_CLEAR_ALL);
}

}  // namespace
