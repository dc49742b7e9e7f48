// The import dialog and the folder selection dialog on temporary folders: the gallery filled by
// file type, pictures chosen with the mouse and imported (a photo, a navigation bar's state image
// that brings back the whole bar), and the folder selection's new-folder and save paths.
#include "app/shell/FolderSelectionDlg.h"
#include "app/ImportPagesResource.h"
#include "app/shell/LoadDlg.h"
#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "gallery/StyleFileFinder.h"
#include "tests/app/MessageBoxCloser.h"
#include "tests/app/OpenFileFixtures.h"
#include "tests/gallery/PictureFiles.h"
#include "tests/imgrex/DecoderImporter.h"
#include "tests/imgrex/ImageFixtures.h"
#include "tests/panels/FakePanelServices.h"
#include "util/FileUtils.h"
#include "util/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The gallery lists only pictures whose header it can read.
std::string Png() { return picture_files::NoisePng(8, 8, 1); }
std::string Gif() { return picture_files::PlainGif(8, 8, 200, 10, 10); }
std::string Bmp()
{
    fixtures::BmpSpec spec;
    spec.width = spec.height = 8;
    spec.values.assign(64, 0x336699);
    const std::vector<std::uint8_t> bytes = fixtures::MakeBmp(spec);
    return std::string(bytes.begin(), bytes.end());
}
std::string Jpeg()
{
    const std::vector<std::uint8_t> bytes = fixtures::MakeJpegSolid(8, 8, 0x336699);
    return std::string(bytes.begin(), bytes.end());
}

class ParentWindow : public CWnd {
public:
    ParentWindow()
    {
        Attach(::CreateWindowExA(0, "STATIC", "import test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 560,
                                 nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr));
    }
    ~ParentWindow() override
    {
        if (HWND window = Detach())
            ::DestroyWindow(window);
    }
};

std::string TempPath(const char* name)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    return std::string(temp) + name;
}

// Removes a folder with everything in it (the fixture folder clears two levels only).
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(path.c_str());
            }
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryA(folder.c_str());
}

void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Panel services that also answer the path questions, recording their texts.
class CQuestionServices : public CFakePanelServices {
public:
    UINT AskQuestionWithPath(UINT messageId, const CString& path, UINT button1, UINT) override
    {
        asked.push_back({messageId, std::string(path)});
        return pathAnswer ? pathAnswer : button1;
    }
    struct Asked {
        UINT id;
        std::string path;
    };
    std::vector<Asked> asked;
    UINT pathAnswer = 0;
};

// The recording host with the galleries' real style file finder.
class CFindingHost : public CRecordingHost {
public:
    CString FindStyleFileFor(const CString& path) override { return ::FindStyleFileFor(path); }
    // As the photo handler checks a picture: it must decode.
    bool PrepareDocument(const CString& path) override
    {
        Bitmap32 picture;
        const bool readable = LoadImage32(&picture, path) >= 0 && picture.Pixels();
        if (!readable)
            m_log.push_back("unreadable " + std::string(path));
        return readable;
    }
};

std::vector<std::string> FileNames(const CGalleryScroll& gallery)
{
    std::vector<std::string> names;
    for (const CGalleryItem* item : gallery.GetItems())
        if (item->m_kind == GALLERY_KIND_FILE)
            names.push_back(std::string(item->m_fileName));
    std::sort(names.begin(), names.end());
    return names;
}

const CGalleryItem* ItemNamed(const CGalleryScroll& gallery, const char* name)
{
    for (const CGalleryItem* item : gallery.GetItems())
        if (item->m_fileName.CompareNoCase(name) == 0 || CFileUtils::GetFileName(item->m_folder).CompareNoCase(name) == 0)
            return item;
    return nullptr;
}

// A real click (or double click) on an item of the gallery; the notification is then handled.
void ClickItem(CGalleryScroll& gallery, const char* name, bool twice)
{
    const CGalleryItem* item = ItemNamed(gallery, name);
    ASSERT_NE(item, nullptr) << name;
    const int x = (item->m_rect.left + item->m_rect.right) / 2;
    const int y = (item->m_rect.top + item->m_rect.bottom) / 2 - gallery.GetScrollPosition();
    const LPARAM at = MAKELPARAM(x, y);
    gallery.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    gallery.SendMessage(WM_LBUTTONUP, 0, at);
    if (twice)
        gallery.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    Pump();
}

CString ReadImportDirectory()
{
    HKEY key = OpenOptionsKey();
    char buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    const BOOL read = key && GetRegString(key, "ImportDirectory", buffer, &size);
    if (key)
        CloseRegKey(key);
    return read ? CString(buffer) : CString();
}

class ImportDialog : public ::testing::Test {
protected:
    ImportDialog() : m_dir((RemoveTree(TempPath("bwimportpage")), "bwimportpage"))
    {
        m_host.m_tempFolder = m_dir.Path("temp\\").c_str();
        m_host.m_record.SetGraphicType(0);
        m_services.rootPath = m_dir.Path().c_str();
        m_previousImporter = SetImageImporterCreator(&DecoderImporter::Create);
    }
    ~ImportDialog() override
    {
        SetImageImporterCreator(m_previousImporter);
        RemoveTree(m_dir.Path("pics"));
        RemoveTree(m_dir.Path("site"));
        RemoveTree(m_dir.Path("other"));
    }
    void Open(const std::string& folder)
    {
        ASSERT_TRUE(m_dialog.CreatePanel(IDD_IMPORT_DIALOG, &m_parent, CString()));
        m_dialog.SetOpenHost(&m_host);
        m_dialog.SetWindowPos((HWND)nullptr, 0, 0, 700, 480, SWP_NOZORDER | SWP_SHOWWINDOW);
        m_dialog.AssignCurrentFolder(folder.c_str());
        ASSERT_NE(m_dialog.OnActivatePanel(), 0);
        Pump();
    }
    FixtureFolder m_dir;
    CQuestionServices m_services;
    CFindingHost m_host;
    ParentWindow m_parent;
    CLoadDlg m_dialog{nullptr};
    ImageImporterCreator m_previousImporter = nullptr;
};

TEST_F(ImportDialog, FileTypesFilterTheGallery)
{
    m_dir.Write("pics\\a.png", Png());
    m_dir.Write("pics\\b.gif", Gif());
    m_dir.Write("pics\\c.jpg", Jpeg());
    m_dir.Write("pics\\g.bmp", Bmp());
    for (const char* name : {"d.txt", "e.qtw", "f.html"})
        m_dir.Write(std::string("pics\\") + name, "x");
    Open(m_dir.Path("pics"));
    CHtmlPageGallery& gallery = *m_dialog.GetGallery();

    const struct {
        int type;
        std::vector<std::string> listed;
    } cases[] = {
        {CLoadDlg::kAllFormats, {"a.png", "b.gif", "c.jpg", "g.bmp"}},
        {CLoadDlg::kGif, {"b.gif"}},
        {CLoadDlg::kJpeg, {"c.jpg"}},
        {CLoadDlg::kPng, {"a.png"}},
    };
    CComboBox* types = static_cast<CComboBox*>(m_dialog.GetDlgItem(IDC_IMPORT_TYPE));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->SendMessage(CB_GETCOUNT), 4);
    for (const auto& c : cases) {
        types->SetCurSel(c.type);
        m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPORT_TYPE, CBN_SELCHANGE), (LPARAM)types->GetSafeHwnd());
        Pump();
        EXPECT_EQ(FileNames(gallery), c.listed) << "type " << c.type;
        // Each picture shows its name below it.
        for (const CGalleryItem* item : gallery.GetItems()) {
            if (item->m_kind != GALLERY_KIND_FILE)
                continue;
            EXPECT_EQ(std::string(item->m_label), std::string(item->m_fileName));
            EXPECT_GT(item->m_labelY, 0) << item->m_fileName;
            EXPECT_GT(item->m_rect.bottom - item->m_rect.top, item->m_labelY) << item->m_fileName;
        }
    }
    // The choice stays when the page is shown again.
    m_dialog.OnDeactivatePanel();
    m_dialog.OnActivatePanel();
    EXPECT_EQ(m_dialog.GetFileType(), CLoadDlg::kPng);
    EXPECT_EQ(FileNames(gallery), std::vector<std::string>{"a.png"});
}

TEST_F(ImportDialog, ClickNamesDoubleClickImportsAPhoto)
{
    const std::string photo = m_dir.Write("pics\\Holiday.png", Png());
    ::CreateDirectoryA(m_dir.Path("pics").c_str(), nullptr);
    m_dir.Write("pics\\inner\\Other.gif", Gif());
    Open(m_dir.Path("pics"));
    CHtmlPageGallery& gallery = *m_dialog.GetGallery();

    ClickItem(gallery, "Holiday.png", false);
    EXPECT_EQ(std::string(m_dialog.GetFileName()), "Holiday.png");
    CString shown;
    m_dialog.GetDlgItem(IDC_IMPORT_NAME)->GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "Holiday.png");
    EXPECT_TRUE(m_host.m_log.empty());  // a single click only names the picture

    ClickItem(gallery, "Holiday.png", true);
    EXPECT_EQ(m_host.m_log, (Log{"open " + photo + " 11", "type"}));
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 12);
    EXPECT_EQ(std::string(ReadImportDirectory()), m_dir.Path("pics"));
    EXPECT_FALSE(m_dialog.IsWindowVisible());

    // A folder opens on a click, and forgets the name chosen before.
    m_host.m_log.clear();
    m_dialog.ShowWindow(SW_SHOW);
    ClickItem(gallery, "inner", false);
    EXPECT_EQ(std::string(m_dialog.GetCurrentFolder()), m_dir.Path("pics\\inner"));
    EXPECT_EQ(FileNames(gallery), std::vector<std::string>{"Other.gif"});
    EXPECT_TRUE(m_dialog.GetFileName().IsEmpty());
    m_dialog.GoUpFolder();
    EXPECT_EQ(std::string(m_dialog.GetCurrentFolder()), m_dir.Path("pics"));
}

TEST_F(ImportDialog, AnExportedBarImageBringsBackEveryState)
{
    // The bar's eight state files in a project folder below the image's folder, a stale
    // working file of another bar, and the exported button image.
    const char* const suffixes[] = {"_off", "_over", "_on", "_clicked", "_top", "_bottom", "_left", "_right"};
    ::CreateDirectoryA(m_dir.Path("site").c_str(), nullptr);
    for (const char* suffix : suffixes)
        m_dir.Write(std::string("site\\Shop (Project)\\Menu") + suffix + ".qtw", StyleText(7, "Menu") + suffix);
    m_dir.Write("temp\\~ast7_over.qtw", "another bar");
    m_dir.Write("site\\Menu_b2_over.gif", Gif());
    Open(m_dir.Path("site"));

    ClickItem(*m_dialog.GetGallery(), "Menu_b2_over.gif", false);
    m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPORT_OK, BN_CLICKED), 0);
    Pump();

    for (const char* suffix : suffixes)
        EXPECT_EQ(m_dir.Read(std::string("temp\\~ast7") + suffix + ".qtw"), StyleText(7, "Menu") + suffix) << suffix;
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 7);
    EXPECT_EQ(m_host.m_log, (Log{"type"}));
}

TEST_F(ImportDialog, MissingFilesAndWebPages)
{
    Open(m_dir.Path());
    m_dialog.GetDlgItem(IDC_IMPORT_NAME)->SetWindowText("gone.png");
    {
        CMessageBoxCloser closer(1);
        m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPORT_OK, BN_CLICKED), 0);
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("File not found."), std::string::npos);
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("gone.png"), std::string::npos);
    }
    EXPECT_TRUE(m_host.m_log.empty());

    // The extension alone says what opens in the browser.
    const struct {
        const char* name;
        bool page;
    } cases[] = {{"index.html", true}, {"INDEX.HTM", true}, {"menu.htm.png", false}, {"html.gif", false},
                 {"page.shtml", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CLoadDlg::IsWebPage(c.name), c.page) << c.name;
}

// A folder typed as the name opens it, as a file dialog does: a full path, one below the page's
// folder, "..". Nothing is imported and no message comes; the name is cleared for the next.
TEST_F(ImportDialog, ATypedFolderOpensThatFolder)
{
    m_dir.Write("pics\\Sea.png", Png());
    m_dir.Write("pics\\inner\\Other.gif", Gif());
    const struct {
        std::string typed, from, opened;
    } cases[] = {
        {m_dir.Path("pics\\inner"), m_dir.Path(), m_dir.Path("pics\\inner")},
        {m_dir.Path("pics\\inner") + "\\", m_dir.Path(), m_dir.Path("pics\\inner")},
        {"inner", m_dir.Path("pics"), m_dir.Path("pics\\inner")},
        {"..", m_dir.Path("pics\\inner"), m_dir.Path("pics")},
    };
    bool opened = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        if (!opened)
            Open(c.from);
        else
            m_dialog.NavigateTo(c.from.c_str(), true);
        opened = true;
        m_dialog.ShowWindow(SW_SHOW);
        CMessageBoxCloser closer(1);
        m_dialog.GetDlgItem(IDC_IMPORT_NAME)->SetWindowText(c.typed.c_str());
        m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPORT_OK, BN_CLICKED), 0);
        Pump();
        EXPECT_TRUE(CMessageBoxCloser::Texts().empty());
        EXPECT_EQ(std::string(m_dialog.GetCurrentFolder()), c.opened);
        EXPECT_TRUE(m_dialog.IsWindowVisible());
        EXPECT_TRUE(m_dialog.GetFileName().IsEmpty());
        CString shown;
        m_dialog.GetDlgItem(IDC_IMPORT_NAME)->GetWindowText(shown);
        EXPECT_TRUE(shown.IsEmpty());
        EXPECT_TRUE(m_host.m_log.empty());
    }
    EXPECT_EQ(FileNames(*m_dialog.GetGallery()), std::vector<std::string>{"Sea.png"});
}

TEST(ImportStartFolder, RememberedThenDocumentsThenExport)
{
    EXPECT_STREQ(CLoadDlg::ChooseStartFolder("D:\\Pics\\", "C:\\Docs", "C:\\Root\\"), "D:\\Pics");
    EXPECT_STREQ(CLoadDlg::ChooseStartFolder("", "C:\\Docs", "C:\\Root\\"), "C:\\Docs");
    EXPECT_STREQ(CLoadDlg::ChooseStartFolder("", "", "C:\\Root\\"), "C:\\Root\\Export");
}

class FolderSelection : public ::testing::Test {
protected:
    FolderSelection() : m_dir((RemoveTree(TempPath("bwfolderselect")), "bwfolderselect"))
    {
        m_services.projects = {"Shop (Project)"};
        m_services.currentProject = "Shop";
        ::CreateDirectoryA(m_dir.Path("exports").c_str(), nullptr);
        EXPECT_TRUE(m_dialog.CreatePanel(IDD_FOLDER_SELECTION, &m_parent, CString()));
        m_dialog.SetWindowPos((HWND)nullptr, 0, 0, 700, 420, SWP_NOZORDER | SWP_SHOWWINDOW);
        // The page is handed a file: the dialog opens in its folder.
        m_dialog.AssignCurrentFolder(m_dir.Path("exports\\Logo.gif").c_str());
        EXPECT_NE(m_dialog.OnActivatePanel(), 0);
        Pump();
    }
    void Save(const char* newFolder, const char* project)
    {
        m_dialog.GetDlgItem(IDC_FOLDER_NEW)->SetWindowText(newFolder);
        m_dialog.GetDlgItem(IDC_FOLDER_PROJECT)->SetWindowText(project);
        m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPORT_OK, BN_CLICKED), 0);
    }
    ~FolderSelection() override { RemoveTree(m_dir.Path("exports")); }
    int ClosedMessages() const
    {
        return (int)std::count_if(m_services.messages.begin(), m_services.messages.end(),
                                  [](const CFakePanelServices::Sent& sent) { return sent.kind == 15; });
    }
    FixtureFolder m_dir;
    CQuestionServices m_services;
    ParentWindow m_parent;
    CFolderSelectionDlg m_dialog{nullptr};
};

TEST_F(FolderSelection, SaveSendsTheFolderAndMakesTheProjectCurrent)
{
    CString project;
    m_dialog.GetDlgItem(IDC_FOLDER_PROJECT)->GetWindowText(project);
    EXPECT_EQ(std::string(project), "Shop");

    // Empty fields: the folder shown, the default project.
    Save("", "");
    EXPECT_EQ(m_services.commands, std::vector<std::string>{"FolderSelected-" + m_dir.Path("exports")});
    EXPECT_EQ(std::string(m_services.currentProject), "Default");
    EXPECT_EQ(ClosedMessages(), 1);
    EXPECT_FALSE(m_dialog.IsWindowVisible());

    // A new folder is made; the project chosen is current.
    m_services.commands.clear();
    Save("New Folder", "Shop (Project)");
    EXPECT_EQ(m_services.commands, std::vector<std::string>{"FolderSelected-" + m_dir.Path("exports\\New Folder")});
    EXPECT_TRUE(CFileUtils::FolderExists(m_dir.Path("exports\\New Folder").c_str()));
    EXPECT_EQ(std::string(m_services.currentProject), "Shop");
    EXPECT_TRUE(m_services.asked.empty());
}

// A folder name the save dialog refuses is refused here with its message: nothing is made or
// sent, and the page stays.
TEST_F(FolderSelection, NamesTheSaveDialogRefusesAreRefused)
{
    struct Case {
        const char* name;
        UINT message;
    } cases[] = {
        {"..\\..\\escape", 33292}, {"bad?<name>", 33282}, {"C:elsewhere", 33292}, {"a/b", 33282},
    };
    for (const Case& c : cases) {
        m_services.boxes.clear();
        m_services.commands.clear();
        Save(c.name, "");
        EXPECT_EQ(m_services.boxes, std::vector<UINT>{c.message}) << c.name;
        EXPECT_TRUE(m_services.commands.empty()) << c.name;
    }
    EXPECT_EQ(ClosedMessages(), 0);
    for (const char* made : {"escape", "badname", "....escape", "elsewhere", "ab"})
        EXPECT_FALSE(CFileUtils::FolderExists(m_dir.Path((std::string("exports\\") + made).c_str()).c_str())) << made;
    EXPECT_FALSE(CFileUtils::FolderExists(m_dir.Path("escape").c_str()));
}

TEST_F(FolderSelection, ExistingAndImpossibleNewFolders)
{
    ::CreateDirectoryA(m_dir.Path("exports\\Old").c_str(), nullptr);

    // "Don't overwrite" keeps the page as it was.
    m_services.pathAnswer = 10036;
    Save("Old", "");
    ASSERT_EQ(m_services.asked.size(), 1u);
    EXPECT_EQ(m_services.asked[0].id, 32870u);
    EXPECT_EQ(m_services.asked[0].path, "Old");
    EXPECT_TRUE(m_services.commands.empty());
    EXPECT_EQ(ClosedMessages(), 0);

    m_services.pathAnswer = 10035;
    Save("Old", "");
    EXPECT_EQ(m_services.commands, std::vector<std::string>{"FolderSelected-" + m_dir.Path("exports\\Old")});

    // A folder that cannot be made (its parent is a file) is reported and nothing is sent.
    m_services.commands.clear();
    m_services.asked.clear();
    m_services.pathAnswer = 0;
    m_dir.Write("blocker", "a file");
    m_dialog.AssignCurrentFolder(m_dir.Path("blocker").c_str());
    Save("Inside", "");
    ASSERT_EQ(m_services.asked.size(), 1u);
    EXPECT_EQ(m_services.asked[0].id, 32982u);
    EXPECT_EQ(m_services.asked[0].path, m_dir.Path("blocker\\Inside"));
    EXPECT_TRUE(m_services.commands.empty());
    EXPECT_EQ(ClosedMessages(), 1);  // only the earlier save closed the page
}

TEST(FolderSelectionPaths, StartAndUpFolders)
{
    // A file opens in its folder, a folder in its parent.
    EXPECT_STREQ(CFolderSelectionDlg::StartFolderOf("C:\\Work\\Logo.gif"), "C:\\Work\\");
    EXPECT_STREQ(CFolderSelectionDlg::StartFolderOf("C:\\Work\\"), "C:\\");
    // Up: the parent; from a machine the network, from the network the drives.
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"C:\\Work\\Sub", "C:\\Work"}, {"\\\\server", "\\\\"}, {"\\\\", "\\"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CFolderSelectionDlg::UpFolderOf(c.from), c.to) << c.from;
}

}  // namespace

// A full path typed as the name is that file, Enter in the name imports, and a picture that
// cannot be read keeps the page open with the graphic as it was.
TEST_F(ImportDialog, TypedFullPathsEnterAndBrokenPictures)
{
    const std::string photo = m_dir.Write("pics\\Sea.png", Png());
    const std::string broken = m_dir.Write("pics\\Broken.png", Png().substr(0, 40));
    ::CreateDirectoryA(m_dir.Path("other").c_str(), nullptr);
    Open(m_dir.Path("other"));
    CWnd* name = m_dialog.GetDlgItem(IDC_IMPORT_NAME);
    ASSERT_NE(name, nullptr);

    name->SetWindowText(broken.c_str());
    m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPORT_OK, BN_CLICKED), 0);
    Pump();
    EXPECT_EQ(m_host.m_log, (Log{"unreadable " + broken}));
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 0);
    EXPECT_TRUE(m_dialog.IsWindowVisible());
    EXPECT_EQ(std::string(m_dialog.GetCurrentFolder()), m_dir.Path("other"));

    m_host.m_log.clear();
    name->SetWindowText(photo.c_str());
    name->SetFocus();
    // Enter as the keyboard gives it: through the message loop's translation.
    MSG enter = {name->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1};
    EXPECT_TRUE(m_dialog.PreTranslateMessage(&enter));
    Pump();
    EXPECT_EQ(m_host.m_log, (Log{"open " + photo + " 11", "type"}));
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 12);
    EXPECT_FALSE(m_dialog.IsWindowVisible());
    EXPECT_EQ(std::string(m_dialog.GetFileName()), "Sea.png");
    // The picture's folder is the one remembered.
    EXPECT_EQ(std::string(m_dialog.GetCurrentFolder()), m_dir.Path("pics"));
    EXPECT_EQ(std::string(ReadImportDirectory()), m_dir.Path("pics"));
}

// Escape in an open drop-down list (the folder path or the file types) closes the list and
// leaves the page as it is; only a second Escape, with no list open, leaves the page.
TEST_F(ImportDialog, EscapeClosesAnOpenListBeforeThePage)
{
    Open(m_dir.Path());
    HWND pathCombo = ::FindWindowExA(m_dialog.GetDlgItem(IDC_IMPORT_PATH_COMBO)->GetSafeHwnd(), nullptr, "ComboBox", nullptr);
    HWND typeCombo = m_dialog.GetDlgItem(IDC_IMPORT_TYPE)->GetSafeHwnd();
    for (HWND combo : {pathCombo, typeCombo}) {
        ASSERT_TRUE(combo);
        ::SetFocus(combo);
        ::SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
        Pump();
        ASSERT_TRUE(::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        MSG escape = {::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
        EXPECT_TRUE(m_dialog.PreTranslateMessage(&escape));
        Pump();
        EXPECT_FALSE(::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_TRUE(m_dialog.IsWindowVisible()) << "Escape in the list closed the page";
        EXPECT_TRUE(m_services.messages.empty());
    }
    MSG escape = {typeCombo, WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
    EXPECT_TRUE(m_dialog.PreTranslateMessage(&escape));
    EXPECT_FALSE(m_dialog.IsWindowVisible());
    EXPECT_EQ(m_services.messages.size(), 1u);
}
