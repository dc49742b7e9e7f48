// The folder gallery as a window under Wine, over folder trees made for each test: what a scan
// lists and in which order, selection, keys, renaming, deleting a template (with its type-file
// entry), the popups, thumbnails filling in over idle passes and a second visit that decodes
// nothing; and the folder path combo over fake drives and network places.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bitmap/Bitmap32.h"
#include "tests/FileSeams.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryScroll.h"
#include "gallery/GalleryServices.h"
#include "gallery/PathCombo.h"
#include "gallery/ThemeGalleries.h"
#include "panels/PanelMessage.h"
#include "tests/gallery/PictureFiles.h"
#include "tests/imgrex/DecoderImporter.h"
#include "tests/util/TestSupport.h"
#include "util/OnIdleManager.h"
#include "util/FilePlatform.h"
#include "util/FileSystem.h"

namespace {

constexpr std::uint32_t kWhitePixel = 0x00FFFFFF;
constexpr std::uint32_t kGreyPixel = 0x00C0C0C0;

class FakeGalleryServices : public CGalleryServices {
public:
    FakeGalleryServices() { SetGalleryServices(this); }
    ~FakeGalleryServices() override { SetGalleryServices(nullptr); }

    COnIdleManager* GetIdleManager() override { return &idle; }
    void ReportMessage(int, UINT id, const CString& first, const CString&, const CString&) override
    {
        messages.push_back(id);
        firstArguments.push_back(std::string(first));
    }
    bool AskMessage(UINT id, UINT, UINT) override
    {
        messages.push_back(id);
        return answer;
    }
    bool ConfirmDelete(CWnd*, int kind) override
    {
        confirmations.push_back(kind);
        return answer;
    }
    int SendManagerMessage(CPanelMessage* message) override
    {
        if (message->GetKind() == 19)
            deleted.push_back(static_cast<CGalleryItemDeletedMessage*>(message)->m_item->m_fileName);
        return 1;
    }
    CString GetCurrentProject() override { return project; }
    void SetCurrentProject(const CString& name) override { project = name; }
    bool IsControlHeld() override { return controlHeld; }

    COnIdleManager idle;
    std::vector<UINT> messages;
    std::vector<std::string> firstArguments;
    std::vector<int> confirmations;
    std::vector<CString> deleted;
    CString project;
    bool answer = true;
    bool controlHeld = false;
};

class FakePlaces : public CFolderPlaces {
public:
    FakePlaces() { SetFolderPlaces(this); }
    ~FakePlaces() override { SetFolderPlaces(nullptr); }
    std::vector<Drive> GetDrives() override
    {
        return {{"E:\\", DRIVE_REMOVABLE, ""}, {"C:\\", DRIVE_FIXED, "SYSTEM DISK"}, {"R:\\", DRIVE_RAMDISK, ""}};
    }
    std::vector<Connection> GetMappedDrives() override { return {{"Z:", "\\\\SERVER\\public"}}; }
    std::vector<CString> GetNetworkMachines() override { return {"\\\\alpha", "\\\\BETA"}; }
    std::vector<CString> GetShares(const CString& machine) override { return {machine + "\\docs", machine + "\\music"}; }
    bool GetDesktop(CString& path, CString& name) override
    {
        path = "C:\\Users\\me\\Desktop";
        name = "Desktop";
        return true;
    }
    bool GetDocuments(CString& path, CString& name) override
    {
        path = "C:\\Users\\me\\Documents";
        name = "Documents";
        return true;
    }
    bool GetComputerName(CString& name) override
    {
        name = "My Computer";
        return true;
    }
    bool GetNetworkName(CString& name) override
    {
        name = "Network";
        return true;
    }
};

// A window with the location line of a host dialog; notifications wait in the queue.
class HostWindow {
public:
    HostWindow()
    {
        m_window = ::CreateWindowExA(0, "STATIC", "gallery test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 560, 420,
                                     nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 380, 400, 20, m_window,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGalleryLocationControlId)), nullptr, nullptr);
        m_wnd.Attach(m_window);
    }
    ~HostWindow()
    {
        Take();
        m_wnd.Detach();
        ::DestroyWindow(m_window);
    }
    CWnd* Wnd() { return &m_wnd; }
    struct Notice {
        int action;
        CString folder, file;
        bool fromGallery;
    };
    // The notifications posted so far; the copies are deleted as a receiver would.
    std::vector<Notice> Take(const CGalleryScroll* gallery = nullptr)
    {
        std::vector<Notice> notices;
        MSG msg;
        while (::PeekMessageA(&msg, m_window, WM_GALLERY_NOTIFY, WM_GALLERY_NOTIFY, PM_REMOVE)) {
            CGalleryItem* copy = reinterpret_cast<CGalleryItem*>(msg.wParam);
            notices.push_back({static_cast<int>(msg.lParam), copy->m_folder, copy->m_fileName,
                               copy->m_sender == gallery && !copy->m_thumbnail});
            delete copy;
        }
        return notices;
    }
    CString Location()
    {
        char text[300] = {};
        ::GetDlgItemTextA(m_window, kGalleryLocationControlId, text, sizeof text);
        return text;
    }

private:
    HWND m_window;
    CWnd m_wnd;
};

void WriteBytes(const CString& path, const std::string& bytes)
{
    std::FILE* file = FileSystem::OpenStream(path, "wb");
    ASSERT_TRUE(file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A noisy picture stored without compression: larger than the smallest source the thumbnail
// cache keeps.
void WriteNoisePng(const CString& path, int width, int height, unsigned seed)
{
    WriteBytes(path, picture_files::NoisePng(width, height, seed));
}

void WriteGif(const CString& path, int width, int height)
{
    WriteBytes(path, picture_files::PlainGif(width, height, 0x33, 0x66, 0x99));
}

class GalleryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("BW_SOURCE");
        utilities.root = CString(source ? source : ".") + "\\resources\\root\\";
        utilities.templates = folder / "TWTemplates\\";
        FileSystem::CreateFolder(folder / "TWTemplates");
        previousImporter = SetImageImporterCreator(&DecoderImporter::Create);
    }
    void TearDown() override
    {
        SetImageImporterCreator(previousImporter);
        delete gallery;
        gallery = nullptr;
    }
    // A gallery over the host's client area, scanning folders.
    CGalleryScroll* MakeGallery(DWORD flags, CGalleryScroll* made = nullptr)
    {
        gallery = made ? made : new CGalleryScroll;
        RECT rect = {0, 0, 540, 360};
        EXPECT_TRUE(gallery->Create(rect, host.Wnd(), 12740, flags));
        gallery->SetOwnerFilled(false);
        gallery->ShowWindow(SW_SHOW);
        return gallery;
    }
    CGalleryItem* Find(const char* label) const
    {
        for (CGalleryItem* item : gallery->GetItems())
            if (item->m_label == label || item->m_fileName == label)
                return item;
        return nullptr;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CGalleryItem* item : gallery->GetItems())
            names.push_back((item->m_fileName.IsEmpty() ? item->m_label : item->m_fileName).GetString());
        return names;
    }
    void Key(UINT key)
    {
        MSG msg = {gallery->GetSafeHwnd(), WM_KEYDOWN, key, 0};
        gallery->PreTranslateMessage(&msg);
    }
    void Click(const CGalleryItem* item, UINT message = WM_LBUTTONUP)
    {
        const CPoint centre = item->m_rect.CenterPoint();
        const LPARAM at = MAKELPARAM(centre.x, centre.y - gallery->GetScrollPosition());
        if (message == WM_LBUTTONUP)
            gallery->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        gallery->SendMessage(message, 0, at);
    }
    // Idle passes until the gallery wants no more; the number of passes.
    int RunIdle()
    {
        int passes = 0;
        while (services.idle.OnIdle(0) && passes < 1000)
            ++passes;
        return passes;
    }
    static const char* StyleText(int graphicType)
    {
        static std::string text;
        text = "Barwright\nGraphicType : " + std::to_string(graphicType) + "\n";
        return text.c_str();
    }

    ScratchFolder folder;
    FakeServices utilities;
    FakeGalleryServices services;
    FakePlaces places;
    HostWindow host;
    CGalleryScroll* gallery = nullptr;
    ImageImporterCreator previousImporter = nullptr;
};

TEST_F(GalleryWindow, ScanListsWhatTheViewShowsInSortOrder)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    for (const char* sub : {"Beta", "alpha", "Shop (Project)", "Themes"})
        FileSystem::CreateFolder(site + "\\" + sub);
    folder.Write("site\\Themes\\QTWTypes.twt", "#1\r\n");
    folder.Write("site\\a.qtw", StyleText(0));
    WriteGif(site + "\\a.gif", 120, 40);
    folder.Write("site\\B.qtw", StyleText(0));
    WriteGif(site + "\\B.qgt", 60, 30);
    folder.Write("site\\photo.qtw", StyleText(5));
    WriteGif(site + "\\photo.qjt", 10, 10);
    folder.Write("site\\preview.qtw", "Preview\n");
    WriteGif(site + "\\preview.qgt", 30, 30);
    folder.Write("site\\junk.qtw", "not a style\n");
    WriteGif(site + "\\junk.qgt", 30, 30);
    folder.Write("site\\nothumb.qtw", StyleText(0));
    WriteGif(site + "\\picture.gif", 200, 100);
    folder.Write("site\\page.html", "<html></html>");

    MakeGallery(GALLERY_VIEW_TEMPLATES | GALLERY_VIEW_FILE_NAMES);
    ASSERT_TRUE(gallery->SetFolder(site + "\\"));
    EXPECT_STREQ(site.GetString(), gallery->GetFolder().GetString());
    // Project folders, template folders, other folders, templates, then preview descriptions;
    // a style file without a preview picture gives nothing, one that cannot be read is listed,
    // marked as damaged.
    EXPECT_EQ((std::vector<std::string>{"Shop (Project)", "Themes", "alpha", "Beta", "a.qtw", "B.qtw", "junk.qtw",
                                        "photo.qtw", "preview.qtw"}),
              Names());
    EXPECT_TRUE(Find("junk.qtw")->m_damaged);
    EXPECT_STREQ("junk.qtw (damaged)", Find("junk.qtw")->m_label.GetString());
    EXPECT_FALSE(Find("B.qtw")->m_damaged);
    EXPECT_EQ(GALLERY_SUBKIND_PROJECT_FOLDER, Find("Shop (Project)")->m_subKind);
    EXPECT_EQ(GALLERY_SUBKIND_TEMPLATE_FOLDER, Find("Themes")->m_subKind);
    EXPECT_EQ(GALLERY_SUBKIND_PREVIEW_ENTRY, Find("preview.qtw")->m_subKind);
    // The thumbnail file of a template is its ".gif" first; a photo's is 80 x 80.
    EXPECT_STREQ((site + "\\a.gif").GetString(), Find("a.qtw")->m_pendingPath.GetString());
    EXPECT_EQ(120, Find("a.qtw")->m_thumbnail->Width());
    EXPECT_EQ(80, Find("photo.qtw")->m_thumbnail->Width());
    EXPECT_EQ(80, Find("photo.qtw")->m_thumbnail->Height());

    // Folder filter 2 in the templates folder: project folders only, and ".gif" previews do
    // not count.
    gallery->SetFolderFilter(2);
    gallery->Refresh();
    EXPECT_EQ((std::vector<std::string>{"Shop (Project)", "Themes", "alpha", "Beta", "B.qtw", "junk.qtw", "photo.qtw",
                                        "preview.qtw"}),
              Names());

    // Pictures and pages: a large picture's placeholder fits the 65-pixel square.
    gallery->SetFolderFilter(7);
    ASSERT_TRUE(gallery->SetFolder(site, GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES));
    EXPECT_EQ((std::vector<std::string>{"Shop (Project)", "Themes", "alpha", "Beta", "a.gif", "picture.gif", "page.html"}),
              Names());
    EXPECT_EQ(GALLERY_SUBKIND_HTML_PAGE, Find("page.html")->m_subKind);
    EXPECT_EQ(65, Find("picture.gif")->m_thumbnail->Width());
    EXPECT_EQ(32, Find("picture.gif")->m_thumbnail->Height());

    // A missing folder climbs to the nearest one that exists.
    ASSERT_TRUE(gallery->SetFolder(site + "\\gone\\deeper"));
    EXPECT_STREQ(site.GetString(), gallery->GetFolder().GetString());
}

// Showing a folder changes nothing in it: a save a crash cut short there, its journal, its files
// set aside and its staged ones, and what other crashed writes left, all stay as they are (the
// start and the next save into the folder put it right).
bool StopAfterTwoSteps(int step) { return step == 2; }

TEST_F(GalleryWindow, ShowingAFolderChangesNothingInIt)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    folder.Write("site\\a.gif", "old a");
    folder.Write("site\\b.gif", "old b");
    folder.Write("site\\keep.txt.~old1-1", "kept");
    folder.Write("site\\draft.html.~tmp2-7", "draft");
    folder.Write("site\\lonely.txt.~oldfffffff0-2", "lonely");
    FileSystem::SetCommitStopForTesting(StopAfterTwoSteps);
    {
        FileSystem::ReplacementBatch batch;
        FileSystem::WriteWholeFile(site + "\\a.gif", "new a", 5);
        FileSystem::WriteWholeFile(site + "\\b.gif", "new b", 5);
        EXPECT_FALSE(batch.Commit());
    }
    FileSystem::SetCommitStopForTesting(nullptr);
    const std::map<std::string, std::string> before = FolderSnapshot(site);
    ASSERT_GT(before.size(), 6u);  // the journal, two set aside, two staged among them
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES);
    ASSERT_TRUE(gallery->SetFolder(site));
    gallery->Refresh();
    EXPECT_EQ(FolderSnapshot(site), before);
}

// A project graphic whose style file cannot be read stays in the project, marked and named: a
// bar with one byte of its first line changed is listed as before, labelled as damaged; its
// states (no thumbnails) are part of it, as before.
TEST_F(GalleryWindow, AProjectGraphicWhoseStyleFileIsDamagedStaysListedMarkedAndNamed)
{
    const CString project = folder / "TWTemplates\\Default (Project)";
    FileSystem::CreateFolder(project);
    folder.Write("TWTemplates\\Default (Project)\\mybar_off.qtw", "Trimvork\r\nGraphicType : 7\r\n");
    WriteGif(project + "\\mybar_off.qgt", 120, 30);
    folder.Write("TWTemplates\\Default (Project)\\mybar_over.qtw", "Trimwork\r\nGraphicType : 7\r\n");
    folder.Write("TWTemplates\\Default (Project)\\logo.qtw", StyleText(10));
    WriteGif(project + "\\logo.qgt", 40, 40);

    MakeGallery(GALLERY_VIEW_TEMPLATES, new CThemeProjectsGallery);
    ASSERT_TRUE(gallery->SetFolder(project));
    EXPECT_EQ((std::vector<std::string>{"logo.qtw", "mybar_off.qtw"}), Names());
    const CGalleryItem* bar = Find("mybar_off.qtw");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->m_damaged);
    EXPECT_STREQ("mybar_off.qtw (damaged)", bar->m_label.GetString());
    EXPECT_GT(bar->m_rect.Height(), 30);  // room for the label below the picture
    EXPECT_FALSE(Find("logo.qtw")->m_damaged);
}

// The stock icons of folders and pages are pictures with a clear colour: on the screen their
// clear pixels show the gallery's white, the others their own colour.
TEST_F(GalleryWindow, StockIconsShowTheBackgroundThroughTheirClearPixels)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    FileSystem::CreateFolder(site + "\\sub");
    folder.Write("site\\page.html", "<html></html>");
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES);
    gallery->SetFolderFilter(7);
    ASSERT_TRUE(gallery->SetFolder(site, GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES));
    gallery->Invalidate(FALSE);
    gallery->UpdateWindow();
    HDC dc = ::GetDC(gallery->GetSafeHwnd());
    ASSERT_TRUE(dc);
    for (const char* name : {"sub", "page.html"}) {
        const CGalleryItem* item = Find(name);
        ASSERT_TRUE(item && item->m_thumbnail && item->m_thumbnail->Pixels()) << name;
        const Bitmap32& icon = *item->m_thumbnail;
        const int left = item->m_rect.left + item->m_thumbnailX;
        const int top = item->m_rect.top + item->m_thumbnailY - gallery->GetScrollPosition();
        int clear = 0, opaque = 0, wrong = 0;
        CString firstWrong;
        for (int y = 0; y < icon.Height(); ++y)
            for (int x = 0; x < icon.Width(); ++x) {
                // Memory rows are bottom-up.
                const std::uint32_t pixel = icon.Pixels()[(icon.Height() - 1 - y) * icon.Width() + x];
                const std::uint32_t transparency = pixel >> 24;
                if (transparency != 0 && transparency != 0xFF)
                    continue;
                const COLORREF expected = transparency ? RGB(255, 255, 255)
                                                       : RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
                (transparency ? clear : opaque) += 1;
                const COLORREF shown = ::GetPixel(dc, left + x, top + y);
                if (shown != expected && wrong++ == 0)
                    firstWrong.Format("(%d, %d) shows %06lX, not %06lX", x, y, static_cast<unsigned long>(shown),
                                      static_cast<unsigned long>(expected));
            }
        EXPECT_GT(clear, 0) << name << ": the icon lost its clear colour";
        EXPECT_GT(opaque, 0) << name;
        EXPECT_EQ(0, wrong) << name << ": " << firstWrong.GetString();
    }
    ::ReleaseDC(gallery->GetSafeHwnd(), dc);
}

TEST_F(GalleryWindow, DrivesAndNetworkViewsComeFromThePlaces)
{
    MakeGallery(GALLERY_VIEW_TEMPLATES);
    ASSERT_TRUE(gallery->SetFolder(""));
    // The network entry sorts before the drives; the RAM disk is not listed.
    EXPECT_EQ((std::vector<std::string>{"Network", "System disk (C:)", " (E:)", "Public on 'Server' (Z:)"}), Names());
    EXPECT_EQ(GALLERY_KIND_SHORTCUT, gallery->GetItems()[0]->m_kind);
    EXPECT_STREQ("\\\\", gallery->GetItems()[0]->m_folder.GetString());
    EXPECT_FALSE(gallery->GetItems()[1]->m_ownsThumbnail);
    ASSERT_TRUE(gallery->SetFolder("\\\\"));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), Names());
    EXPECT_EQ(GALLERY_KIND_NETWORK_MACHINE, gallery->GetItems()[0]->m_kind);
    ASSERT_TRUE(gallery->SetFolder("\\\\alpha"));
    EXPECT_EQ((std::vector<std::string>{"docs", "music"}), Names());
    EXPECT_STREQ("\\\\alpha\\docs", gallery->GetItems()[0]->m_folder.GetString());
}

TEST_F(GalleryWindow, ClicksKeysAndNotifications)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    FileSystem::CreateFolder(site + "\\sub");
    for (int i = 0; i < 30; ++i) {
        CString name;
        name.Format("\\p%02d.gif", i);
        WriteGif(site + name, 60, 60);
    }
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES);
    ASSERT_TRUE(gallery->SetFolder(site));
    ASSERT_EQ(31u, gallery->GetItems().size());
    host.Take();

    // A click on a picture selects it and tells the host; a double click tells it too.
    CGalleryItem* third = Find("p02.gif");
    Click(third);
    EXPECT_EQ(third, gallery->GetSelectedItem());
    EXPECT_EQ(third, gallery->GetFocusItem());
    std::vector<HostWindow::Notice> notices = host.Take(gallery);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(GALLERY_ACTION_CLICK, notices[0].action);
    EXPECT_STREQ("p02.gif", notices[0].file.GetString());
    EXPECT_TRUE(notices[0].fromGallery);
    Click(Find("p03.gif"), WM_LBUTTONDBLCLK);
    notices = host.Take(gallery);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(GALLERY_ACTION_DBLCLK, notices[0].action);

    // A folder click is only told; the host navigates.
    Click(Find("sub"));
    notices = host.Take(gallery);
    ASSERT_EQ(1u, notices.size());
    EXPECT_STREQ((site + "\\sub").GetString(), notices[0].folder.GetString());
    EXPECT_STREQ(site.GetString(), gallery->GetFolder().GetString());

    // Arrows move the focus along the row and down the column.
    gallery->SetFocusItem(Find("p00.gif"), true);
    const CGalleryItem* start = gallery->GetFocusItem();
    Key(VK_RIGHT);
    const CGalleryItem* right = gallery->GetFocusItem();
    EXPECT_EQ(start->m_row, right->m_row);
    EXPECT_GT(right->m_rect.left, start->m_rect.left);
    Key(VK_DOWN);
    EXPECT_EQ(right->m_row + 1, gallery->GetFocusItem()->m_row);
    Key(VK_UP);
    EXPECT_EQ(right, gallery->GetFocusItem());
    // Space on the focus item selects it and tells the host.
    Key(VK_SPACE);
    EXPECT_EQ(right, gallery->GetSelectedItem());
    notices = host.Take(gallery);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(GALLERY_ACTION_CLICK, notices[0].action);

    // The content is taller than the window: Page Down scrolls, unless Control is held.
    ASSERT_GT(gallery->GetContentHeight(), 360);
    Key(VK_NEXT);
    const int scrolled = gallery->GetScrollPosition();
    EXPECT_GT(scrolled, 0);
    services.controlHeld = true;
    Key(VK_PRIOR);
    EXPECT_EQ(scrolled, gallery->GetScrollPosition());
    services.controlHeld = false;
    MSG wheel = {gallery->GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0};
    gallery->PreTranslateMessage(&wheel);
    EXPECT_EQ(std::max(0, scrolled - 75), gallery->GetScrollPosition());

    // Enter on a folder tells the host and opens it.
    gallery->SetFocusItem(Find("sub"), true);
    Key(VK_RETURN);
    EXPECT_STREQ((site + "\\sub").GetString(), gallery->GetFolder().GetString());
    EXPECT_TRUE(gallery->GetItems().empty());
    notices = host.Take(gallery);
    ASSERT_EQ(1u, notices.size());
}

// What the window shows of the client area, read back through a common device context (the
// gallery's own one carries its scroll origin).
std::vector<COLORREF> ShownPixels(CWnd* window)
{
    RECT client;
    window->GetClientRect(&client);
    std::vector<COLORREF> pixels;
    HDC dc = ::GetDCEx(window->GetSafeHwnd(), nullptr, DCX_CACHE);
    if (!dc)
        return pixels;
    for (int y = 0; y < client.bottom; y += 3)
        for (int x = 0; x < client.right; x += 3)
            pixels.push_back(::GetPixel(dc, x, y));
    ::ReleaseDC(window->GetSafeHwnd(), dc);
    return pixels;
}

// Rows of pictures in colours of their own, scrolled by the arrows, the pages and the wheel:
// after every step the window shows what a full repaint at that position draws (no row shown
// twice, no item shown where the hit test finds another), and the scroll bar agrees.
TEST_F(GalleryWindow, ScrolledPictureMatchesAFreshPaint)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    for (int i = 0; i < 96; ++i) {
        CString name;
        name.Format("\\p%02d.gif", i);
        WriteBytes(site + name, picture_files::PlainGif(60, 60, static_cast<std::uint8_t>(i * 2), static_cast<std::uint8_t>(250 - i * 2),
                                                        static_cast<std::uint8_t>((i * 37) & 0xFF)));
    }
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES);
    ASSERT_TRUE(gallery->SetFolder(site));
    RunIdle();
    gallery->UpdateWindow();
    ASSERT_GT(gallery->GetContentHeight(), 3 * 360);

    struct Step {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Step steps[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN}, {"line down", WM_VSCROLL, SB_LINEDOWN},
        {"page down", WM_VSCROLL, SB_PAGEDOWN}, {"wheel down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))},
        {"wheel down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))},
        {"line up", WM_VSCROLL, SB_LINEUP}, {"wheel up", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA)},
        {"page up", WM_VSCROLL, SB_PAGEUP},
    };
    int previous = gallery->GetScrollPosition();
    for (const Step& step : steps) {
        if (step.message == WM_MOUSEWHEEL) {
            MSG wheel = {gallery->GetSafeHwnd(), WM_MOUSEWHEEL, step.wParam, 0};
            gallery->PreTranslateMessage(&wheel);
        } else {
            gallery->SendMessage(step.message, step.wParam, 0);
        }
        EXPECT_NE(previous, gallery->GetScrollPosition()) << step.name;
        previous = gallery->GetScrollPosition();
        // Painting of frames and thumbnails that arrive later leaves the picture alone too.
        gallery->UpdateWindow();
        const std::vector<COLORREF> scrolled = ShownPixels(gallery);
        gallery->Invalidate(FALSE);
        gallery->UpdateWindow();
        const std::vector<COLORREF> fresh = ShownPixels(gallery);
        ASSERT_FALSE(fresh.empty());
        const auto differs = std::mismatch(scrolled.begin(), scrolled.end(), fresh.begin());
        EXPECT_TRUE(differs.first == scrolled.end())
            << step.name << " to " << gallery->GetScrollPosition() << ": the window differs from a fresh paint at sample "
            << (differs.first - scrolled.begin());
        // Where the window shows an item, the scroll bar and the hit test agree with it.
        EXPECT_EQ(gallery->GetScrollPosition(), ::GetScrollPos(gallery->GetSafeHwnd(), SB_VERT)) << step.name;
    }
}

TEST_F(GalleryWindow, RenamingFilesAndProjectFolders)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    FileSystem::CreateFolder(site + "\\Shop (Project)");
    WriteGif(site + "\\old.gif", 20, 20);
    services.project = "Shop";
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES | GALLERY_VIEW_EDIT_IN_PLACE);
    ASSERT_TRUE(gallery->SetFolder(site));

    // Escape leaves the name as it was.
    ASSERT_TRUE(gallery->StartRename(Find("old.gif")));
    ASSERT_TRUE(gallery->GetRenameEdit());
    gallery->GetRenameEdit()->SetWindowText("other");
    Key(VK_ESCAPE);
    gallery->EndRename(false);
    EXPECT_TRUE(CFileUtils::FileExists(site + "\\old.gif"));

    // Typed and committed: a name without extension keeps the old one.
    ASSERT_TRUE(gallery->StartRename(Find("old.gif")));
    gallery->GetRenameEdit()->SetWindowText("new");
    Key('N');
    gallery->EndRename(true);
    EXPECT_FALSE(gallery->GetRenameEdit());
    EXPECT_TRUE(CFileUtils::FileExists(site + "\\new.gif"));
    EXPECT_STREQ("new.gif", Find("new.gif")->m_label.GetString());

    // A project folder keeps its mark; the current project follows it.
    ASSERT_TRUE(gallery->StartRename(Find("Shop (Project)")));
    gallery->GetRenameEdit()->SetWindowText("Store");
    gallery->EndRename(true);
    EXPECT_TRUE(CFileUtils::FolderExists(site + "\\Store (Project)"));
    EXPECT_STREQ("Store", services.project.GetString());

    // A name that would reach another folder, or that file names cannot hold, renames nothing
    // and says why; the item keeps its name.
    const struct {
        const char* item;
        const char* typed;
    } refused[] = {{"new.gif", "..\\new.gif"}, {"new.gif", "sub\\new"}, {"new.gif", "C:new.gif"},
                   {"new.gif", "bad:name?.gif"}, {"Store (Project)", "..\\Store"}, {"Store (Project)", ".."}};
    for (const auto& r : refused) {
        services.messages.clear();
        ASSERT_TRUE(gallery->StartRename(Find(r.item))) << r.typed;
        gallery->GetRenameEdit()->SetWindowText(r.typed);
        gallery->EndRename(true);
        EXPECT_EQ(std::vector<UINT>{32981}, services.messages) << r.typed;
        EXPECT_TRUE(Find(r.item)) << r.typed;
    }
    EXPECT_TRUE(CFileUtils::FileExists(site + "\\new.gif"));
    EXPECT_FALSE(CFileUtils::FileExists(folder / "new.gif"));
    EXPECT_TRUE(CFileUtils::FolderExists(site + "\\Store (Project)"));
    EXPECT_FALSE(CFileUtils::FolderExists(folder / "Store (Project)"));
}

TEST_F(GalleryWindow, DeletingATemplateTakesItsTypeFileEntry)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    for (const char* name : {"a", "banana", "kept"}) {
        folder.Write(("site\\" + std::string(name) + ".qtw").c_str(), StyleText(0));
        WriteGif(site + "\\" + name + ".qgt", 30, 30);
    }
    folder.Write("site\\kept.kiq", "template");
    // The user's own pictures of the same name are not the template's.
    folder.Write("site\\a.jpg", "the user's photo");
    WriteGif(site + "\\a.gif", 12, 12);  // a picture: the gallery shows it as the template's preview
    const std::string picture = folder.Read("site\\a.gif");
    folder.Write("site\\QTWTypes.twt", "#1\r\n16777216$A.qtw\r\n\xB6" "1966110\xB6\r\n16777216$Banana.qtw\r\n\xB6" "1966110\xB6\r\n");
    MakeGallery(GALLERY_VIEW_TEMPLATES | GALLERY_VIEW_FILE_NAMES | GALLERY_VIEW_EDIT_IN_PLACE | GALLERY_VIEW_ITEM_MENU);
    ASSERT_TRUE(gallery->SetFolder(site));
    host.Take();

    gallery->SetMenuTarget(Find("a.qtw"));
    gallery->OnMenuCommand(kGalleryFirstCommand);  // "&Delete"
    EXPECT_EQ(std::vector<int>{0}, services.confirmations);
    EXPECT_FALSE(CFileUtils::FileExists(site + "\\a.qtw"));
    EXPECT_FALSE(CFileUtils::FileExists(site + "\\a.qgt"));
    EXPECT_EQ("the user's photo", folder.Read("site\\a.jpg"));
    EXPECT_EQ(picture, folder.Read("site\\a.gif"));
    // Only the entry of that exact name goes, with its size line; the rest stays as written.
    EXPECT_EQ("#1\r\n16777216$Banana.qtw\r\n\xB6" "1966110\xB6\r\n", folder.Read("site\\QTWTypes.twt"));
    EXPECT_EQ(std::vector<CString>{"a.qtw"}, services.deleted);
    std::vector<HostWindow::Notice> notices = host.Take(gallery);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(GALLERY_ACTION_DELETE, notices[0].action);
    EXPECT_EQ((std::vector<std::string>{"banana.qtw", "kept.qtw"}), Names());

    // A list that cannot be rewritten (read-only here) is reported, and nothing is deleted: the
    // folder and its list still agree.
    ASSERT_TRUE(::SetFileAttributesA(site + "\\QTWTypes.twt", FILE_ATTRIBUTE_READONLY));
    services.messages.clear();
    gallery->SetMenuTarget(Find("banana.qtw"));
    gallery->OnMenuCommand(kGalleryFirstCommand);
    EXPECT_EQ(std::vector<UINT>{32891}, services.messages);
    EXPECT_TRUE(CFileUtils::FileExists(site + "\\banana.qtw"));
    EXPECT_TRUE(CFileUtils::FileExists(site + "\\banana.qgt"));
    EXPECT_EQ("#1\r\n16777216$Banana.qtw\r\n\xB6" "1966110\xB6\r\n", folder.Read("site\\QTWTypes.twt"));
    ::SetFileAttributesA(site + "\\QTWTypes.twt", FILE_ATTRIBUTE_NORMAL);
    services.messages.clear();

    // A file of the template that cannot be deleted (held open elsewhere) is said, naming it.
    folder.Write("site\\gone.qtw", StyleText(0));
    WriteGif(site + "\\gone.qgt", 30, 30);
    gallery->Refresh();
    HANDLE held = ::CreateFileA(site + "\\gone.qgt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    gallery->SetMenuTarget(Find("gone.qtw"));
    gallery->OnMenuCommand(kGalleryFirstCommand);
    ::CloseHandle(held);
    EXPECT_EQ(std::vector<UINT>{32901}, services.messages);
    EXPECT_EQ(std::string(site + "\\gone"), services.firstArguments.empty() ? "" : services.firstArguments.back());
    EXPECT_FALSE(CFileUtils::FileExists(site + "\\gone.qtw"));
    services.messages.clear();

    // A template of the program's own cannot be deleted; a refused warning deletes nothing.
    gallery->SetMenuTarget(Find("kept.qtw"));
    gallery->OnMenuCommand(kGalleryFirstCommand);
    EXPECT_EQ(std::vector<UINT>{32890}, services.messages);
    services.answer = false;
    gallery->SetMenuTarget(Find("banana.qtw"));
    gallery->OnMenuCommand(kGalleryFirstCommand);
    EXPECT_TRUE(CFileUtils::FileExists(site + "\\kept.qtw"));
    EXPECT_TRUE(CFileUtils::FileExists(site + "\\banana.qtw"));
}

TEST_F(GalleryWindow, DeletingAFileAsksFirstAndClosesTheGap)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    for (const char* name : {"first", "second", "third"})
        WriteGif(site + "\\" + name + ".gif", 30, 30);
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES | GALLERY_VIEW_EDIT_IN_PLACE | GALLERY_VIEW_ITEM_MENU);
    ASSERT_TRUE(gallery->SetFolder(site));
    host.Take();
    const CRect secondPlace = Find("second.gif")->m_rect;
    const CRect oldThirdPlace = Find("third.gif")->m_rect;
    ASSERT_EQ(secondPlace.top, oldThirdPlace.top);  // one row
    // The pointer rests on the item when its popup opens: the location line names it.
    const CPoint centre = secondPlace.CenterPoint();
    gallery->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y - gallery->GetScrollPosition()));
    ASSERT_NE(-1, host.Location().Find("second"));

    struct Case {
        bool answer;
        bool gone;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        services.answer = c.answer;
        services.confirmations.clear();
        gallery->SetMenuTarget(Find("second.gif"));
        gallery->OnMenuCommand(kGalleryFirstCommand);  // "&Delete"
        EXPECT_EQ(std::vector<int>{0}, services.confirmations) << c.answer;
        EXPECT_EQ(c.gone, !CFileUtils::FileExists(site + "\\second.gif")) << c.answer;
        EXPECT_EQ(c.gone ? 1u : 0u, host.Take(gallery).size()) << c.answer;
    }
    // No hole: the next item takes the deleted one's place, and nothing names the gone file.
    EXPECT_EQ((std::vector<std::string>{"first.gif", "third.gif"}), Names());
    const CRect thirdPlace = Find("third.gif")->m_rect;
    EXPECT_LT(thirdPlace.left, oldThirdPlace.left);
    EXPECT_LT(thirdPlace.left, secondPlace.right);
    EXPECT_EQ(secondPlace.top, thirdPlace.top);
    EXPECT_EQ(-1, host.Location().Find("second"));
    EXPECT_EQ(-1, gallery->GetLocationText().Find("second"));
}

TEST_F(GalleryWindow, LocationLineJoinsADriveRootAndItsItemWithOneSeparator)
{
    // A drive's root is the one folder whose path ends in its separator.
    const CString picture = "C:\\bwlocation.gif";
    WriteGif(picture, 30, 30);
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES);
    ASSERT_TRUE(gallery->SetFolder("C:\\"));
    CGalleryItem* item = Find("bwlocation.gif");
    ASSERT_TRUE(item);
    gallery->ScrollTo(std::max(0, static_cast<int>(item->m_rect.top) - 10));
    const CPoint centre = item->m_rect.CenterPoint();
    gallery->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y - gallery->GetScrollPosition()));
    const CString location = host.Location();
    ::DeleteFileA(picture);
    EXPECT_NE(-1, location.Find("bwlocation")) << location.GetString();
    EXPECT_EQ(-1, location.Find("\\\\")) << location.GetString();

    // A folder there opens by its own path: the save dialog shows it and saves into it so.
    ::CreateDirectoryA("C:\\bwrootfolder", nullptr);
    ASSERT_TRUE(gallery->SetFolder("C:\\"));
    const CGalleryItem* folder = Find("bwrootfolder");
    const CString folderPath = folder ? folder->m_folder : CString();
    ::RemoveDirectoryA("C:\\bwrootfolder");
    EXPECT_STREQ("C:\\bwrootfolder", folderPath.GetString());
}

TEST_F(GalleryWindow, MenuEntriesAndFolderCommands)
{
    const CString site = folder / "site";
    FileSystem::CreateFolder(site);
    FileSystem::CreateFolder(site + "\\doomed");
    FileSystem::CreateFolder(site + "\\doomed\\inner");
    folder.Write("site\\doomed\\inner\\file.txt", "x");
    // Codes 1, 2 and 5 to 63 are the gallery's own; 4 is for items only.
    CGalleryScroll entries;
    const struct {
        int code;
        BOOL item, folder;
    } cases[] = {{1, FALSE, FALSE}, {2, FALSE, FALSE}, {5, FALSE, FALSE}, {63, FALSE, FALSE},
                 {4, TRUE, FALSE},  {64, TRUE, TRUE},  {1028, TRUE, TRUE}, {-1, TRUE, TRUE}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.item, entries.AddMenuEntry(c.code, "x")) << c.code;
        EXPECT_EQ(c.folder, entries.AddFolderMenuEntry(c.code, "x")) << c.code;
    }
    EXPECT_EQ(4, entries.GetItemMenu().GetMenuItemCount());
    EXPECT_EQ(1027u, entries.GetFolderMenu().GetMenuItemID(1));

    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES | GALLERY_VIEW_FOLDER_COMMANDS | GALLERY_VIEW_FOLDER_MENU);
    EXPECT_EQ(2, gallery->GetItemMenu().GetMenuItemCount());  // Delete, Rename File
    // In the drives view there is nothing to delete or rename, and no new folder.
    ASSERT_TRUE(gallery->SetFolder(""));
    EXPECT_FALSE(gallery->HasFolderMenuEntry(1028));
    EXPECT_FALSE(gallery->HasFolderMenuEntry(1030));
    EXPECT_EQ(static_cast<UINT>(-1), gallery->GetBackgroundMenu().GetMenuState(1029, MF_BYCOMMAND));
    ASSERT_TRUE(gallery->SetFolder(site));
    EXPECT_TRUE(gallery->HasFolderMenuEntry(1028));
    EXPECT_NE(static_cast<UINT>(-1), gallery->GetBackgroundMenu().GetMenuState(1029, MF_BYCOMMAND));

    // New Folder makes "NewFolder" and starts renaming it; Delete Folder takes the tree.
    gallery->SetMenuTarget(nullptr);
    gallery->OnMenuCommand(1029);
    EXPECT_TRUE(CFileUtils::FolderExists(site + "\\NewFolder"));
    ASSERT_TRUE(gallery->GetRenameEdit());
    gallery->EndRename(false);
    ASSERT_TRUE(Find("doomed"));
    gallery->SetMenuTarget(Find("doomed"));
    gallery->OnMenuCommand(1028);
    EXPECT_EQ(std::vector<UINT>{32900}, services.messages);
    EXPECT_FALSE(CFileUtils::FolderExists(site + "\\doomed"));
    EXPECT_FALSE(Find("doomed"));

    // Command ids follow positions: without Open, Delete Folder has the second id.
    ASSERT_TRUE(gallery->RemoveFolderMenuEntry(1027));
    char text[64] = {};
    ::GetMenuStringA(gallery->GetFolderMenu(), 1027, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("&Delete Folder", text);
}

TEST_F(GalleryWindow, ThumbnailsFillInAtIdleTimeAndComeBackFromTheCache)
{
    ASSERT_TRUE(OpenGalleryBitmapCache());
    const CString site = folder / "pictures";
    FileSystem::CreateFolder(site);
    for (unsigned i = 0; i < 6; ++i) {
        CString name;
        name.Format("\\noise%u.png", i);
        WriteNoisePng(site + name, 180, 150, i + 1);
    }
    // A picture whose header reads but whose data does not.
    WriteBytes(site + "\\broken.png", picture_files::PngHeaderOnly(40, 30));
    MakeGallery(GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES);

    // Suspended, nothing loads.
    gallery->SuspendThumbnailLoading();
    ASSERT_TRUE(gallery->SetFolder(site));
    ASSERT_EQ(7u, gallery->GetItems().size());
    EXPECT_EQ(0, RunIdle());
    gallery->ResumeThumbnailLoading();

    // A visit shows white placeholders at once; idle passes fill them in.
    for (const CGalleryItem* item : gallery->GetItems()) {
        EXPECT_TRUE(item->HasPendingThumbnail());
        EXPECT_EQ(kWhitePixel, item->m_thumbnail->Pixels()[0]);
    }
    const long before = GalleryThumbnailDecodeCount();
    EXPECT_GE(RunIdle(), 1);
    EXPECT_EQ(before + 7, GalleryThumbnailDecodeCount());
    for (const CGalleryItem* item : gallery->GetItems()) {
        EXPECT_FALSE(item->HasPendingThumbnail());
        ASSERT_TRUE(item->m_thumbnail);
        EXPECT_EQ(item->m_fileName == "broken.png" ? 40 : 65, item->m_thumbnail->Width());
    }
    // The picture that cannot be read is grey with the broken mark in its corner.
    const Bitmap32* broken = Find("broken.png")->m_thumbnail;
    ASSERT_TRUE(broken);
    EXPECT_EQ(kGreyPixel, broken->Pixels()[0]);
    EXPECT_NE(kWhitePixel, Find("noise0.png")->m_thumbnail->Pixels()[100]);

    // The second visit takes every large picture from the cache: nothing is decoded but the
    // broken one, which is too small to be kept.
    const std::uint32_t pixel = Find("noise3.png")->m_thumbnail->Pixels()[500];
    ASSERT_TRUE(gallery->SetFolder(site));
    RunIdle();
    EXPECT_EQ(before + 8, GalleryThumbnailDecodeCount());
    EXPECT_EQ(pixel, Find("noise3.png")->m_thumbnail->Pixels()[500]);
}

TEST(PathCombo, EntriesForPaths)
{
    FakePlaces places;
    CPathComboEntryList list;
    struct Row {
        std::string text;
        int indent;
    };
    auto rows = [&list]() {
        std::vector<std::string> result;
        for (const CPathComboEntry& entry : list)
            result.push_back(entry.m_text.GetString() + std::string(entry.m_selected ? "*" : "") + "/" +
                             std::to_string(entry.m_item.iIndent));
        return result;
    };
    // Two folders deep on C: go under the drive; the drives are in letter order, then the
    // mapped drive and the network.
    CPathCombo::BuildEntriesForPath(list, "C:\\web\\\\site\\");
    EXPECT_EQ((std::vector<std::string>{"Desktop/0", "Documents/1", "My Computer/1", "System disk (C:)/2", "web/3",
                                        "site*/4", " (E:)/2", "Public on 'Server' (Z:)/2", "Network/1"}),
              rows());
    EXPECT_STREQ("C:\\web\\site", list[5].m_path.GetString());
    // A machine path not listed gets a machine entry after the network.
    CPathCombo::BuildEntriesForPath(list, "\\\\server\\share\\folder");
    EXPECT_EQ((std::vector<std::string>{"Desktop/0", "Documents/1", "My Computer/1", "System disk (C:)/2", " (E:)/2",
                                        "Public on 'Server' (Z:)/2", "Network/1", "Server/2", "share/3", "folder*/4"}),
              rows());
    EXPECT_STREQ("\\\\server\\share\\folder", list.back().m_path.GetString());
    // Empty or a single backslash: My Computer, whose path is empty.
    for (const char* path : {"", "\\"}) {
        CPathComboEntry selected;
        CPathCombo::BuildEntriesForPath(list, path);
        for (const CPathComboEntry& entry : list)
            if (entry.m_selected)
                selected = entry;
        EXPECT_STREQ("My Computer", selected.m_matchName.GetString());
        EXPECT_TRUE(selected.m_path.IsEmpty());
    }
    // A drive that is not listed: the folders follow the last entry, none above selected.
    CPathCombo::BuildEntriesForPath(list, "Q:\\x");
    EXPECT_EQ("x*/2", rows().back());
}

TEST(PathCombo, WindowSelectsAndAnswersThePath)
{
    FakePlaces places;
    HostWindow host;
    CPathCombo combo;
    ASSERT_TRUE(combo.Create(host.Wnd(), 1623, 180, 200));
    combo.SetPath("C:\\web\\site");
    EXPECT_EQ(9, combo.GetCombo().GetCount());
    CString path;
    combo.GetSelectedPath(path);
    EXPECT_STREQ("C:\\web\\site", path.GetString());
    combo.GetCombo().SetCurSel(2);
    combo.GetSelectedPath(path);
    EXPECT_TRUE(path.IsEmpty());
    combo.GetCombo().SetCurSel(1);
    combo.GetSelectedPath(path);
    EXPECT_STREQ("C:\\Users\\me\\Documents", path.GetString());
}

}  // namespace
