// Window managers: the page layout rules, the button bar's panes and definitions, and the real
// main dialog moved through its start and editing pages by keys, clicks and page commands.
#include "app/services/AppServices.h"
#include "app/shell/BackgroundManager.h"
#include "app/windows/ButtonWindow.h"
#include "app/shell/ColourManager.h"
#include "app/shell/ApplyTemplateFile.h"
#include "app/shell/SavePage.h"
#include "app/windows/CompactRendererInt.h"
#include "app/shell/HomePageManager.h"
#include "app/shell/NavBarsPageManager.h"
#include "app/shell/SheetsManager.h"
#include "app/shell/SheetsPanels.h"
#include "app/shell/ThemeDlg.h"
#include "app/shell/ThemesPageManager.h"
#include "app/DesignPagesResource.h"
#include "app/services/ExportPaths.h"
#include "app/services/Errors.h"
#include "app/shell/MainWinManager.h"
#include "app/shell/PageButtonDefs.h"
#include "panels/PanelMessage.h"
#include "panels/PanelsResource.h"
#include "panels/WarningDlg.h"
#include "app/Resource.h"
#include "app/shell/StartPageManager.h"
#include "app/shell/TopLevelManager.h"
#include "app/shell/VyButtonWindow.h"
#include "app/shell/WidgetsDlg.h"
#include "app/shell/WinManagerBase.h"
#include "app/startup/widgets.h"
#include "util/FileUtils.h"
#include "util/OnIdleManager.h"
#include "util/Registry.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "editors/FontList.h"
#include "editors/SizeTextResource.h"
#include "editors/TextDlg.h"
#include "output/OutputResource.h"
#include "gallery/StaticGallery.h"
#include "app/shell/OpenFiles.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/gallery/PictureFiles.h"
#include "tests/bitmap/FileDropTarget.h"
#include "tests/managers/ProjectFolderRedirect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ManagerLayout, PromptPanelAndViewAreas)
{
    struct Case {
        int width, height;
        bool haveView;
        RECT prompt, panel, view;
    } cases[] = {
        // Below 600 pixels everything scales with the height.
        {800, 500, true, {120, 0, 800, 50}, {120, 200, 800, 500}, {120, 50, 800, 200}},
        // From 600 on the prompt stops growing and the panel gains three quarters of a pixel.
        {800, 600, true, {120, 0, 800, 60}, {120, 240, 800, 600}, {120, 60, 800, 240}},
        {800, 1000, true, {120, 0, 800, 60}, {120, 540, 800, 1000}, {120, 60, 800, 540}},
        // Without a view the panel starts right under the prompt.
        {800, 500, false, {120, 0, 800, 50}, {120, 50, 800, 500}, {120, 50, 800, 200}},
    };
    for (const Case& c : cases) {
        RECT client = {0, 0, c.width, c.height}, prompt, panel, view;
        CWinManagerBase::ComputeRects(client, 0.15, 0.1, 0.4, c.haveView, &prompt, &panel, &view);
        EXPECT_TRUE(EqualRect(&prompt, &c.prompt)) << c.height;
        EXPECT_TRUE(EqualRect(&panel, &c.panel)) << c.height << " view " << c.haveView << " top " << panel.top;
        EXPECT_TRUE(EqualRect(&view, &c.view)) << c.height;
    }
    // Without the prompt asked for, the panel spans from the client's left edge.
    RECT client = {0, 0, 800, 500}, panel;
    CWinManagerBase::ComputeRects(client, 0.15, 0.1, 0.4, true, nullptr, &panel, nullptr);
    EXPECT_EQ(panel.left, 0);
}

// A panel that keeps its own height sits that height plus 20 pixels above the bottom; the view
// above it grows or shrinks to meet it; a panel taller than the room stops under the prompt.
TEST(ManagerLayout, APanelKeepingItsOwnHeight)
{
    struct Case {
        int height, panelHeight;
        LONG panelTop, viewBottom;
    } cases[] = {
        {500, 230, 250, 250},  // shorter than the proportional area (top 200): the view grows
        {500, 330, 150, 150},  // taller: the view shrinks
        {500, 480, 50, 50},    // taller than the room: stops under the prompt
        {500, 0, 200, 200},    // no height known: the proportional area
    };
    for (const Case& c : cases) {
        RECT client = {0, 0, 800, c.height}, prompt, panel, view;
        CWinManagerBase::ComputeRects(client, 0.15, 0.1, 0.4, true, &prompt, &panel, &view);
        CWinManagerBase::KeepPanelHeight(client, c.panelHeight, &prompt, &panel, &view);
        EXPECT_EQ(panel.top, c.panelTop) << c.panelHeight;
        EXPECT_EQ(panel.bottom, 500) << c.panelHeight;
        EXPECT_EQ(view.bottom, c.viewBottom) << c.panelHeight;
        EXPECT_EQ(view.top, prompt.bottom) << c.panelHeight;
    }
}

TEST(ManagerCommands, LeadingAndTrailingWords)
{
    struct Case {
        const char* command;
        const char* word;
        bool starts, ends;
    } cases[] = {
        {"type-navbars", "type", true, false},  {"type-navbars", "navbars", false, true},
        {"Type-navbars", "type", false, false}, {"type", "type", true, true},
        {"ty", "type", false, false},           {"", "type", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandStartsWith(c.command, c.word), c.starts) << c.command;
        EXPECT_EQ(CommandEndsWith(c.command, c.word), c.ends) << c.command;
    }
}

TEST(PageManagers, TexturePageHandsPlainKeysToItsPanel)
{
    struct Case {
        int key, modifier;
        bool passed;
    } cases[] = {
        {VK_LEFT, 0x4b, true}, {'A', 0x1e, true}, {VK_F1, 0, true},
        // Control and Alt combinations come back from the panel to the pages: handing them on
        // again would never end.
        {'C', VK_CONTROL, false}, {'Z', VK_CONTROL, false}, {'S', VK_MENU, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBackgroundManager::PassesKeyToPanel(CKeyMessage(c.key, c.modifier)), c.passed) << c.key;
    // A well-formed key-down: one repeat, the key's scan code in bits 16 to 23, nothing else.
    for (int key : {(int)VK_LEFT, (int)'A', (int)VK_RETURN}) {
        const LPARAM param = CBackgroundManager::KeyDownParam(key);
        EXPECT_EQ(param & 0xffff, 1) << key;
        EXPECT_EQ((param >> 16) & 0xff, (LPARAM)::MapVirtualKeyA(key, 0)) << key;
        EXPECT_EQ(param & 0xff000000, 0) << key;
    }
}

TEST(PageManagers, SearchListFolderOfTheRecacheCommand)
{
    struct Case {
        const char* command;
        const char* folder;
    } cases[] = {
        {"recachesearchgallerylists#C:\\Templates\\Buttons#", "C:\\Templates\\Buttons"},
        {"recachesearchgallerylists#Folder#", "Folder"},
        {"recachesearchgallerylists", ""},
        {"recachesearchgallerylists#Folder", ""},
        {"recachesearchgallerylists##", ""},
        {"recachesearchgallerylists#", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string((const char*)CSheetsManager::RecacheFolder(c.command)), c.folder) << c.command;
}

TEST(ButtonBar, PaneHeightsGiveTheRemainderToOnePane)
{
    const bool noBlank[11] = {};
    bool blankAtFour[11] = {};
    blankAtFour[4] = blankAtFour[5] = true;
    struct Case {
        int height;
        const bool* blank;
        int tallPane, tall, others;
    } cases[] = {
        {100, noBlank, 10, 10, 9},      // no blank pane: the eleventh takes the remainder
        {100, blankAtFour, 4, 10, 9},   // the first blank pane takes it
        {110, blankAtFour, 4, 10, 10},  // nothing left over
        {5, noBlank, 10, 5, 0},
    };
    for (const Case& c : cases) {
        int heights[11];
        VyButtonWindow::PaneHeights(c.height, c.blank, heights);
        int total = 0;
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(heights[i], i == c.tallPane ? c.tall : c.others) << c.height << " pane " << i;
            total += heights[i];
        }
        EXPECT_EQ(total, c.height);
    }
}

TEST(ButtonBar, PageButtonDefinitions)
{
    struct Case {
        int pageId;
        const char* face;
        int shortcut;
    } cases[] = {
        {1, "start.web", VK_F2},  {8, "size.web", VK_F7},      {9, "navbars.web", VK_F8},
        {14, "save.web", VK_F12}, {16, "Import.web", VK_F11},   {18, "Tutorial.web", VK_F5},
        {19, "exit.web", 0},      {21, "New.web", VK_F3},
    };
    for (const Case& c : cases) {
        CButtonDef definition;
        ASSERT_TRUE(MakePageButtonDef(c.pageId, &definition)) << c.pageId;
        EXPECT_EQ(definition.m_pageId, c.pageId);
        EXPECT_STREQ(definition.m_faceFile, c.face);
        EXPECT_EQ(definition.m_shortcut, c.shortcut);
    }
    for (int missing : {0, 22, -1})
        EXPECT_FALSE(MakePageButtonDef(missing, nullptr)) << missing;
}

TEST(ExportPaths, NumberedNamesOnAFixtureFolder)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "bwnumbered\\";
    struct Case {
        std::vector<const char*> existing;
        const char* path;
        const char* companion;
        const char* expected;
    } cases[] = {
        {{}, "Graphic.gif", "", "Graphic.gif"},
        {{"Graphic.gif"}, "Graphic.gif", "", "Graphic2.gif"},
        {{"Graphic.gif", "Graphic2.gif"}, "Graphic.gif", "", "Graphic3.gif"},
        {{"Graphic.gif", "Graphic2.gif"}, "Graphic2.gif", "", "Graphic3.gif"},  // the series goes on
        {{"Logo2.gif"}, "Logo2.gif", "", "Logo2_2.gif"},                        // digits of the name
        {{"Button_4.gif", "Button_5.gif"}, "Button_5.gif", "", "Button_2.gif"},
        {{"Photo.JPG"}, "Photo.JPG", "", "Photo2.jpg"},
        {{"Page.gif", "Page2.htm"}, "Page.gif", "Page.htm", "Page3.gif"},       // the companion stays free
        // ... under the name the series gives, not its own name numbered
        {{"Page.gif", "Page2.gif", "Page3.htm"}, "Page2.gif", "Page2.htm", "Page4.gif"},
        {{"Page.gif", "Page2.gif", "Page23.htm"}, "Page2.gif", "Page2.htm", "Page3.gif"},
    };
    for (const Case& c : cases) {
        ::CreateDirectoryA(folder.c_str(), nullptr);
        for (const char* name : c.existing) {
            HANDLE file = ::CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ::CloseHandle(file);
        }
        const CString companion = *c.companion ? CString((folder + c.companion).c_str()) : CString();
        const CString answer = MakeNumberedName((folder + c.path).c_str(), companion);
        EXPECT_EQ(std::string((const char*)answer), folder + c.expected) << c.path;
        for (const char* name : c.existing)
            ::DeleteFileA((folder + name).c_str());
        ::RemoveDirectoryA(folder.c_str());
    }
}

// The program's root (its SysResources), the document renderer registered, and the real main
// dialog with its managers.
class MainDialogPages : public MainDialogFixture {
protected:
    MainDialogPages()
        : MainDialogFixture({{BW_SERVER_PATH, BW_ENGINE_PATH, BW_IMPORTER_PATH}, BW_ROOT_PATH, 800, 600, false})
    {
    }

    void SetUp() override
    {
        MainDialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(top->GetStartPage() && top->GetMainManager());
        s_sent = &sent;
        s_dialog = dlg;
        CWinManagerBase::SetCommandSink(&Record);
    }

    void TearDown() override
    {
        CWinManagerBase::SetCommandSink(nullptr);
        MainDialogFixture::TearDown();
    }

    // Commands sent by the pages are recorded, then delivered as the application would.
    static void Record(const CString& command)
    {
        s_sent->push_back((const char*)command);
        s_dialog->SendCommand(command);
    }

    int Key(int vk, int modifier = 0)
    {
        CKeyMessage key(vk, modifier);
        return top->HandleMessage(&key);
    }

    int CurrentType() const
    {
        CWinManagerBase* current = CWinManagerBase::CurrentManager();
        return current ? current->GetType() : -1;
    }

    std::string Title() const
    {
        char text[128] = "";
        ::GetWindowTextA(dlg->m_hWnd, text, sizeof text);
        return text;
    }

    std::vector<std::string> sent;
    static std::vector<std::string>* s_sent;
    static CWidgetsDlg* s_dialog;
};

std::vector<std::string>* MainDialogPages::s_sent = nullptr;
CWidgetsDlg* MainDialogPages::s_dialog = nullptr;

// What a window shows, read back from its device context.
std::vector<std::uint32_t> WindowPicture(HWND window)
{
    RECT client;
    ::GetClientRect(window, &client);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(client.right) * client.bottom);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
    HDC dc = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * sizeof(std::uint32_t));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, dc);
    return pixels;
}

// The main dialog as the program starts it: the first window shows the start page alone, and
// the editing pages and the import page are made at the first idle moment or first use.
class MainDialogStart : public MainDialogFixture {
protected:
    MainDialogStart()
        : MainDialogFixture({{BW_SERVER_PATH, BW_ENGINE_PATH, BW_IMPORTER_PATH}, BW_ROOT_PATH, 800, 600, false})
    {
    }
};

TEST_F(MainDialogStart, EditingPagesAreBuiltAtTheFirstIdleMoment)
{
    CStartPageManager* start = top->GetStartPage();
    ASSERT_TRUE(start);
    EXPECT_FALSE(top->GetBuiltMainManager());
    EXPECT_FALSE(start->GetImportPage());
    EXPECT_FALSE(start->GetBuiltAboutPane());
    EXPECT_FALSE(CWinManagerBase::GetBackgroundWindow());  // the start page shows none of it
    // Focus and size changes concern the shown page only.
    top->HandleCommand("set focus");
    CSizeMessage size;
    top->HandleMessage(&size);
    EXPECT_FALSE(top->GetBuiltMainManager());
    EXPECT_FALSE(start->GetBuiltAboutPane());
    // The start bar is whole without the pages that wait.
    VyButtonWindow* bar = start->GetButtonBar();
    ASSERT_TRUE(bar);
    for (int i = 0; i < VyButtonWindow::kPaneCount; ++i)
        EXPECT_TRUE(bar->GetPane(i) && bar->GetPane(i)->GetSafeHwnd()) << "pane " << i;

    ASSERT_TRUE(app.GetIdleManager());
    app.GetIdleManager()->OnIdle(0);
    CMainWinManager* main = top->GetBuiltMainManager();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->GetDesignPage());
    EXPECT_TRUE(main->GetNavBarsPage());
    EXPECT_FALSE(main->IsActive());
    EXPECT_TRUE(start->IsActive());
    EXPECT_TRUE(start->GetBuiltAboutPane());
    EXPECT_TRUE(CWinManagerBase::GetBackgroundWindow());  // ready for the editing pages
    // Built once: later idle time leaves the pages as they are.
    app.GetIdleManager()->OnIdle(1);
    EXPECT_EQ(top->GetBuiltMainManager(), main);
}

// The start page's cards light up under the pointer before their highlights are drawn at the
// first idle moment, and look the same after: the drawing leaves the page's picture as it was.
TEST_F(MainDialogStart, CardsLookTheSameBeforeAndAfterTheirHighlightsAreDrawn)
{
    CHomePageManager* home = top->GetStartPage() ? top->GetStartPage()->GetHomePage() : nullptr;
    CStaticGallery* gallery = home ? home->GetGallery() : nullptr;
    ASSERT_TRUE(gallery && gallery->IsCreated());
    dlg->ShowWindow(SW_SHOW);
    auto shown = [&] {
        gallery->Invalidate();
        gallery->UpdateWindow();
        return WindowPicture(gallery->GetSafeHwnd());
    };
    RECT rect;
    gallery->GetWindowRect(&rect);
    const double scale = std::min((rect.right - rect.left) / 800.0, (rect.bottom - rect.top) / 240.0);
    // The second card's centre (the cards are 158 units apart from x 84 on).
    const POINT card = {(rect.left + rect.right) / 2 + (int)((84 + 158 - 400) * scale), (rect.top + rect.bottom) / 2};
    auto hover = [&](POINT at) {
        gallery->m_hoverAllowed = 1;  // the pause between two highlights has passed
        CMouseMoveMessage move(at.x, at.y);
        top->HandleMessage(&move);
        return shown();
    };
    const POINT away = {rect.right + 50, rect.bottom + 50};

    // Pictures compared whole (a failure names the step, not the pixels).
    const std::vector<std::uint32_t> plain = shown();
    const std::vector<std::uint32_t> lit = hover(card);
    EXPECT_TRUE(lit != plain) << "the card does not light up before the first idle moment";
    EXPECT_TRUE(hover(away) == plain) << "the highlight stays after the pointer left";

    ASSERT_TRUE(app.GetIdleManager());
    app.GetIdleManager()->OnIdle(0);
    EXPECT_TRUE(shown() == plain) << "the page looks different after its highlights were drawn";
    EXPECT_TRUE(hover(card) == lit) << "the card lights up differently";
    EXPECT_TRUE(hover(away) == plain) << "the highlight stays after the pointer left";
}

TEST_F(MainDialogStart, ABarShownWithOtherPagesKeepsEveryPaneWhole)
{
    VyButtonWindow* bar = top->GetStartPage()->GetButtonBar();
    ASSERT_TRUE(bar && bar->GetSafeHwnd());
    // Fewer blanks, more, and fewer again: blanks move between panes, are made and are freed.
    const int twoButtons[VyButtonWindow::kPaneCount] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 19};
    const int fiveButtons[VyButtonWindow::kPaneCount] = {1, 21, 15, 18, 0, 0, 0, 0, 0, 0, 19};
    const int blankFirst[VyButtonWindow::kPaneCount] = {0, 0, 21, 0, 15, 0, 18, 0, 1, 19, 0};
    for (const int* ids : {fiveButtons, twoButtons, blankFirst, fiveButtons}) {
        bar->ShowPages(ids, 0);
        for (int i = 0; i < VyButtonWindow::kPaneCount; ++i) {
            CButtonWindow* pane = bar->GetPane(i);
            ASSERT_TRUE(pane && pane->GetSafeHwnd()) << "pane " << i;
            EXPECT_EQ(pane->m_definition.m_pageId, ids[i]) << "pane " << i;
            EXPECT_TRUE(pane->IsWindowVisible()) << "pane " << i;
        }
    }
}

TEST_F(MainDialogStart, FirstUseBeforeIdleTimeBuildsThePagesAtOnce)
{
    CStartPageManager* start = top->GetStartPage();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->HandleCommand("goto-import"), 1);
    ASSERT_TRUE(start->GetImportPage());
    EXPECT_TRUE(start->GetImportPage()->IsActive());

    ASSERT_FALSE(top->GetBuiltMainManager());
    top->HandleCommand("type-navbars");
    CMainWinManager* main = top->GetBuiltMainManager();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->IsActive());
    EXPECT_TRUE(main->GetDesignPage());
    ASSERT_TRUE(GetOperationsManager());
    EXPECT_TRUE(GetOperationsManager()->IsNavBarMode());
}

TEST_F(MainDialogPages, FunctionKeysMoveThroughThePages)
{
    CStartPageManager* start = top->GetStartPage();
    CMainWinManager* main = top->GetMainManager();
    ASSERT_TRUE(start->IsActive());
    EXPECT_EQ(CurrentType(), 2);  // the home page
    EXPECT_EQ(start->GetButtonBar()->GetSelectedPage(), 1);
    EXPECT_EQ(Title(), "Quor Bar Wright");

    // F4 on the start page is the Load button: it starts the projects on the design page. (F8,
    // the navigation bars, asks first what kind of bar to make of a project's graphic: the walk
    // in bar mode is NewNavigationBarStaysInNavigationBarMode.)
    EXPECT_EQ(Key(VK_F4), 1);
    EXPECT_EQ(sent, std::vector<std::string>{"type-projects"});
    ASSERT_TRUE(main->IsActive());
    EXPECT_FALSE(start->IsActive());
    EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 2);
    EXPECT_EQ(CurrentType(), 4);

    struct Step {
        int vk, modifier;
        int page;  // the bar's selected page afterwards
        int type;  // the current manager's window type afterwards
    } steps[] = {
        {VK_F5, 0, 4, 9},       // colour
        {VK_F6, 0, 5, 8},       // texture
        {VK_F7, 0, 8, 10},      // size
        {VK_F4, 0, 3, 7},       // text
        {'S', VK_CONTROL, 14, 12},  // Ctrl+S is F12: the simple save page
        {VK_F12, 0, 14, 12},    // selecting the selected button changes nothing
        {VK_F3, 0, 2, 4},       // design
        {VK_F9, 0, 2, 4},       // no button has F9 on this bar
    };
    for (const Step& s : steps) {
        EXPECT_EQ(Key(s.vk, s.modifier), 1) << s.vk;
        EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), s.page) << s.vk;
        EXPECT_EQ(CurrentType(), s.type) << s.vk;
        EXPECT_TRUE(main->GetCurrentPage() && main->GetCurrentPage()->IsActive()) << s.vk;
    }

    // A disabled button cannot be selected by its shortcut.
    CPageStateMessage disable(0, 4);
    top->HandleMessage(&disable);
    Key(VK_F5);
    EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 2);
    CPageStateMessage enable(1, 4);
    top->HandleMessage(&enable);
    Key(VK_F5);
    EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 4);

    // F2 is Home: back to the start page.
    sent.clear();
    Key(VK_F2);
    EXPECT_EQ(sent, std::vector<std::string>{"goto-init"});
    EXPECT_TRUE(start->IsActive());
    EXPECT_FALSE(main->IsActive());
    EXPECT_EQ(CurrentType(), 2);
}

// The Save button (F12) opens the save page the user chose last for the graphic: the advanced
// one after Advanced, the simple one again after its Simple button.
TEST_F(MainDialogPages, TheSaveButtonOpensTheSavePageChosenLast)
{
    CMainWinManager* main = top->GetMainManager();
    top->HandleCommand("type-projects");
    ASSERT_TRUE(main->IsActive());
    Key(VK_F12);
    ASSERT_EQ(CurrentType(), 12);
    top->HandleCommand("AdvSave");
    ASSERT_EQ(CurrentType(), 15);
    Key(VK_F3);
    ASSERT_EQ(CurrentType(), 4);
    Key(VK_F12);
    EXPECT_EQ(CurrentType(), 15);

    CWinManagerBase* advanced = main->GetPage(15, false);
    ASSERT_TRUE(advanced && advanced->GetPanel());
    advanced->GetPanel()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPORT_SIMPLE, BN_CLICKED), 0);
    EXPECT_EQ(CurrentType(), 12);
    Key(VK_F3);
    Key(VK_F12);
    EXPECT_EQ(CurrentType(), 12);
}

// The output page's words follow the visit of the save page just left: "Saved" only when that
// visit wrote the graphic, whatever an earlier visit of either save page did, and "added to the
// project" only when the save put it there (a photo's save writes its image alone).
TEST_F(MainDialogPages, TheOutputPageSaysSavedOnlyAfterTheVisitThatWrote)
{
    CMainWinManager* main = top->GetMainManager();
    const auto prompt = [&]() -> std::string {
        CWinManagerBase* output = main->GetPage(12, false);
        if (!output || !output->GetPrompt())
            return "(no output page)";
        const std::string path = (const char*)output->GetPrompt()->m_documentPath;
        return path.substr(path.find_last_of("\\/") + 1);
    };
    const int project = CSaveOwner::kSavedIntoProject, disk = CSaveOwner::kSavedToDisk, none = CSaveOwner::kNotSaved;
    const struct {
        const char* graphic;  // the page command that starts it
        int writes;           // what the visit of the save page's save did
        const char* words;    // the output page's prompt afterwards
    } visits[] = {
        {"type-projects", project, "saveok.web"},
        {"type-projects", none, "save.web"},
        {"type-projects", project, "saveok.web"},
        {"type-projects", disk, "savedisk.web"},  // written, not added to a project
        {"type-projects", project, "saveok.web"},
        {"type-navbars", none, "save.web"},  // a bar's save cancelled after a graphic's save
        {"type-navbars", project, "saveok.web"},  // a bar's save says so too
        {"type-navbars", none, "save.web"},   // and its next visit without a save does not
        {"type-projects", disk, "savedisk.web"},
        {"type-projects", none, "save.web"},
    };
    for (const auto& visit : visits) {
        SCOPED_TRACE(std::string(visit.graphic) + (visit.writes ? " saved" : " cancelled"));
        top->HandleCommand("goto-init");
        top->HandleCommand(visit.graphic);
        ASSERT_TRUE(main->IsActive());
        Key(VK_F12);
        ASSERT_EQ(CurrentType(), 12);
        CSaveFileMessage request("C:\\Site\\Graphic1.gif");
        top->HandleMessage(&request);
        CSavePage* page = dynamic_cast<CSavePage*>(CWinManagerBase::CurrentManager());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GetType(), std::string(visit.graphic) == "type-navbars" ? 14 : 13);
        if (visit.writes)
            page->SetSaved(visit.writes);  // as a save that wrote its files marks it
        CSaveClosedMessage closed;
        top->HandleMessage(&closed);
        ASSERT_EQ(CurrentType(), 12);
        EXPECT_EQ(prompt(), visit.words);
    }
}

// The title names the graphic the preview shows: a photo with the zoom it is shown at, and the
// project once a heading's template has replaced the photo.
TEST_F(MainDialogPages, TheTitleFollowsTheGraphicShown)
{
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    const std::string photo = std::string(temp) + "bw-title-photo.png";
    const std::string heading = std::string(temp) + "bw-title-heading.qtw";
    {
        const std::string bytes = picture_files::NoisePng(2400, 1800, 5);  // larger than the preview
        FILE* file = fopen(photo.c_str(), "wb");
        ASSERT_TRUE(file);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        file = fopen(heading.c_str(), "wb");
        ASSERT_TRUE(file);
        fputs("Trimwork\r\nVersion : 2\r\nKiqFileName : TWTemplates\\Headings\\Soft Shadow_heading.kiq\r\n"
              "Template : 1\r\nGraphicType : 2\r\n", file);
        fclose(file);
    }
    CMainWinManager* main = top->GetMainManager();
    top->HandleCommand("type-projects");
    ASSERT_TRUE(main->IsActive());
    const std::string projectTitle = Title();
    ASSERT_NE(projectTitle.find("(Project)"), std::string::npos) << projectTitle;

    std::unique_ptr<COpenFileHost> host = MakeMainDialogOpenHost();
    ASSERT_TRUE(host);
    ASSERT_EQ(ImportPicture(*host, photo.c_str(), true), 1);
    EXPECT_NE(Title().find("Photo at"), std::string::npos) << Title();
    EXPECT_EQ(Title().find("100%"), std::string::npos) << Title();

    ApplyTemplateFile(heading.c_str(), false);
    ASSERT_EQ(GetOptions()->GetGraphicType(), 2);
    EXPECT_EQ(Title(), projectTitle);
    ::DeleteFileA(photo.c_str());
    ::DeleteFileA(heading.c_str());
}

namespace {

// Answers the photo warning (the first window of this thread showing its text) with a button,
// recording that it came up.
struct PhotoWarningAnswer {
    explicit PhotoWarningAnswer(int button)
    {
        Button() = button;
        Seen() = 0;
        m_timer = ::SetTimer(nullptr, 0, 30, Tick);
    }
    ~PhotoWarningAnswer() { ::KillTimer(nullptr, m_timer); }
    static int& Button()
    {
        static int button = IDNO;
        return button;
    }
    static int& Seen()
    {
        static int seen = 0;
        return seen;
    }
    static BOOL CALLBACK Find(HWND window, LPARAM found)
    {
        if (::IsWindowVisible(window) && ::GetDlgItem(window, IDC_WARNING_TEXT)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND box = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&box));
        if (!box || ::GetPropA(box, "answered"))
            return;
        ::SetPropA(box, "answered", box);
        ++Seen();
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(Button(), BN_CLICKED), (LPARAM)::GetDlgItem(box, Button()));
    }
    UINT_PTR m_timer;
};

}  // namespace

// Home while a photo with unsaved edits is on the editing pages: the warning comes first, No
// keeps the photo and its page, Yes goes home; a warning the user silenced answers Yes.
TEST_F(MainDialogPages, LeavingAnEditedPhotoForHomeAsksFirst)
{
    CStartPageManager* start = top->GetStartPage();
    CMainWinManager* main = top->GetMainManager();
    HKEY key = OpenOptionsKey();
    ASSERT_TRUE(key);
    const DWORD saved = GetRegDWORD(key, CWarningDlg::kPhotoLossValue);
    const struct {
        DWORD show;
        int answer;
        int seen;
        bool home;
    } cases[] = {{1, IDNO, 1, false}, {1, IDYES, 1, true}, {0, IDNO, 0, true}};
    for (const auto& c : cases) {
        SetRegValue(key, CWarningDlg::kPhotoLossValue, REG_DWORD, reinterpret_cast<const BYTE*>(&c.show), sizeof c.show);
        Key(VK_F4);  // the editing pages
        ASSERT_TRUE(main->IsActive());
        Key(VK_F5);  // the colour page
        ASSERT_EQ(main->GetButtonBar()->GetSelectedPage(), 4);
        GetOptions()->SetGraphicType(kGraphicEmpty);  // a photo being edited, changed
        ASSERT_TRUE(GetOptions()->IsModified());
        {
            PhotoWarningAnswer answer(c.answer);
            Key(VK_F2);
            EXPECT_EQ(c.seen, PhotoWarningAnswer::Seen()) << c.show << " " << c.answer;
        }
        EXPECT_EQ(c.home, start->IsActive()) << c.show << " " << c.answer;
        if (!c.home) {
            EXPECT_TRUE(main->IsActive());
            EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 4);
            EXPECT_EQ(CurrentType(), 9);
            top->HandleCommand("goto-init");
        }
        ASSERT_TRUE(start->IsActive());
    }
    SetRegValue(key, CWarningDlg::kPhotoLossValue, REG_DWORD, reinterpret_cast<const BYTE*>(&saved), sizeof saved);
    CloseRegKey(key);
}

TEST_F(MainDialogPages, ClicksOnTheBarAndStartPageKeys)
{
    CStartPageManager* start = top->GetStartPage();
    CMainWinManager* main = top->GetMainManager();
    VyButtonWindow* bar = start->GetButtonBar();
    ASSERT_TRUE(bar->GetSafeHwnd());

    // Keys the start page swallows. F5 would open the tutorial's help: only its button is asked.
    for (int vk : {VK_TAB, VK_RETURN, VK_SPACE})
        EXPECT_EQ(Key(vk), 1) << vk;
    EXPECT_EQ(bar->GetSelectedPage(), 1);
    EXPECT_EQ(bar->PageForKey(VK_F5), 18);
    EXPECT_EQ(bar->PageForKey(VK_F4), 15);
    EXPECT_TRUE(sent.empty());

    // A click on the New button (second pane) starts a navigation bar.
    RECT pane;
    bar->GetPane(1)->GetWindowRect(&pane);
    EXPECT_EQ(bar->PageAt((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2), 21);
    CLButtonDownMessage click((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
    top->HandleMessage(&click);
    EXPECT_EQ(sent, std::vector<std::string>{"type-navbars"});
    ASSERT_TRUE(main->IsActive());

    // A click on the bar of the editing pages: the fourth pane is the colour page.
    main->GetButtonBar()->GetPane(3)->GetWindowRect(&pane);
    CLButtonDownMessage colour((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
    EXPECT_EQ(top->HandleMessage(&colour), 1);
    EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 4);
    EXPECT_EQ(CurrentType(), 9);

    // Page commands: "goto-designs" on the editing pages, "goto-init" back home.
    EXPECT_EQ(top->HandleCommand("GOTO-DESIGNS"), 1);
    EXPECT_EQ(CurrentType(), 4);
    EXPECT_EQ(top->HandleCommand("goto-init"), 1);
    EXPECT_TRUE(start->IsActive());
    EXPECT_FALSE(main->IsActive());
    // A command for no page is answered 0.
    EXPECT_EQ(top->HandleCommand("nothing-here"), 0);
}

TEST_F(MainDialogPages, NewNavigationBarStaysInNavigationBarMode)
{
    CMainWinManager* main = top->GetMainManager();
    Key('N');  // the start page's key for a new navigation bar
    ASSERT_TRUE(main->IsActive());
    COperationsManager* operations = GetOperationsManager();
    ASSERT_TRUE(operations);
    EXPECT_TRUE(operations->IsNavBarMode());
    EXPECT_EQ(GetOptions()->GetGraphicType(), 7);

    // The navigation-bar page keeps the mode when a page is shown and when it is revived (out
    // of the mode, its editor would offer to make a bar of the graphic instead).
    Key(VK_F8);
    EXPECT_EQ(CurrentType(), 11);
    EXPECT_EQ(main->HandleCommand("revive"), 1);
    EXPECT_TRUE(operations->IsNavBarMode());
}

// A text or a text size typed on the font page is applied when the typing pauses. Whatever the
// user does before that pause, in a single graphic or a bar, the graphic kept for a revert,
// written or shown next has the edit, and a revert never gets the edit back afterwards.
TEST_F(MainDialogPages, AnEditWaitingOnItsTimerIsInEveryKeptGraphic)
{
    CMainWinManager* main = top->GetMainManager();
    struct Graphic {
        const char* what;
        std::function<void()> start;
        int edit;
        const char* typed[2];  // the one that differs from the graphic's is typed
        std::string (*read)(COptions*);
    } graphics[] = {
        {"graphic", [this] { top->HandleCommand("type-projects"); }, IDC_TEXT_EDIT, {"Spring Sale", "Summer Sale"},
         [](COptions* record) { return std::string((const char*)record->GetStoryText(0)); }},
        {"bar", [this] { Key('N'); }, IDC_TEXT_POINT_SIZE, {"31", "33"},
         [](COptions* record) { return std::to_string(static_cast<int>(record->GetFontSize(0) + 0.5)); }},
    };
    struct Path {
        const char* what;
        std::function<void()> leave;
        bool revertAfter;  // "revive" then: the graphic kept at the last page switch comes back
        bool kept;         // the edit is in the graphic in the end
    } paths[] = {
        {"design page", [this] { Key(VK_F3); }, true, true},
        {"texture page", [this] { Key(VK_F6); }, true, true},
        {"size page", [this] { Key(VK_F7); }, true, true},
        {"save page", [this] { Key(VK_F12); }, true, true},
        {"save message",
         [this] {
             CSaveFileMessage save("C:\\Site\\Graphic1.gif");
             top->HandleMessage(&save);
         },
         false, true},
        {"themes page", [main] { main->ShowThemesPage(); }, false, true},
        {"home", [this] { Key(VK_F2); }, false, true},
        // Undo on the page itself: the edit is applied, then undone with the rest.
        {"undo", [this] { Key('Z', VK_CONTROL); }, false, false},
    };
    for (const Graphic& g : graphics) {
        for (const Path& p : paths) {
            const std::string what = std::string(g.what) + ", " + p.what;
            g.start();
            ASSERT_TRUE(main->IsActive()) << what;
            Key(VK_F4);
            ASSERT_EQ(CurrentType(), 7) << what;
            CTextDlg* panel = dynamic_cast<CTextDlg*>(main->GetCurrentPage()->GetPanel());
            ASSERT_TRUE(panel && panel->GetSafeHwnd()) << what;
            // The start resumes the working copy the last path kept.
            const std::string before = g.read(GetOptions());
            const char* typed = before == g.typed[0] ? g.typed[1] : g.typed[0];
            const HWND edit = ::GetDlgItem(panel->GetSafeHwnd(), g.edit);
            ::SendMessageA(edit, EM_SETSEL, 0, -1);
            ::SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed));
            ASSERT_GT(panel->GetTextTimer(), 0) << what;
            ASSERT_EQ(g.read(GetOptions()), before) << what;

            p.leave();
            if (p.revertAfter) {
                EXPECT_EQ(top->HandleCommand("revive"), 1) << what;
            }
            EXPECT_EQ(panel->GetTextTimer(), 0) << what;
            // The timer's tick, were it still waiting.
            if (panel->GetTextTimer() > 0)
                panel->SendMessage(WM_TIMER, static_cast<WPARAM>(panel->GetTextTimer()), 0);
            EXPECT_EQ(g.read(GetOptions()), p.kept ? std::string(typed) : before) << what;
            if (main->IsActive())
                Key(VK_F2);
        }
    }
}

// A photo opened while a bar is being edited, from the import page or from outside while the
// editing pages are up: the Nav Bars page does not apply to it. Its button is disabled, the
// page is left for the design page, and the bar editor does not open on a bar that is no longer
// the graphic (were its button enabled by mistake, its panel refuses and the page stays).
TEST_F(MainDialogPages, APhotoOpenedBesideABarTakesNoBarEdits)
{
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    const std::string photo = std::string(temp) + "bw-photo-beside-bar.png";
    {
        const std::string bytes = picture_files::NoisePng(16, 12, 3);
        FILE* file = fopen(photo.c_str(), "wb");
        ASSERT_TRUE(file);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    CMainWinManager* main = top->GetMainManager();
    COperationsManager* operations = GetOperationsManager();
    ASSERT_TRUE(operations);
    for (bool throughImportPage : {true, false}) {
        SCOPED_TRACE(throughImportPage ? "import page" : "opened from outside");
        Key('N');  // a new navigation bar, edited on its page
        ASSERT_TRUE(main->IsActive());
        Key(VK_F8);
        ASSERT_EQ(CurrentType(), 11);
        ASSERT_TRUE(operations->IsNavBarMode());
        if (throughImportPage)
            top->HandleCommand("goto-photoimport");
        std::unique_ptr<COpenFileHost> host = MakeMainDialogOpenHost();
        ASSERT_TRUE(host);
        ASSERT_EQ(ImportPicture(*host, photo.c_str(), true), 1);
        ASSERT_TRUE(main->IsActive());
        EXPECT_FALSE(operations->IsNavBarMode());
        EXPECT_TRUE(main->GetButtonBar()->IsPageDisabled(9));
        EXPECT_EQ(CurrentType(), 4);
        Key(VK_F8);
        EXPECT_EQ(CurrentType(), 4);

        CPageStateMessage enable(1, 9);
        top->HandleMessage(&enable);
        Key(VK_F8);
        EXPECT_NE(CurrentType(), 11);
        EXPECT_FALSE(operations->IsNavBarMode());
        Key(VK_F2);  // home, for the next round
        ASSERT_FALSE(main->IsActive());
    }
    ::DeleteFileA(photo.c_str());
}

TEST_F(MainDialogPages, ColourPageEditorsAndTexturePage)
{
    CMainWinManager* main = top->GetMainManager();
    top->HandleCommand("type-projects");
    ASSERT_TRUE(main->IsActive());
    EXPECT_EQ(top->HandleCommand("AColour"), 1);
    EXPECT_EQ(CurrentType(), 9);
    ASSERT_TRUE(CColourManager::GetColourPage());
    EXPECT_FALSE(CColourManager::GetColourPage()->IsSimpleEditorShown());
    EXPECT_EQ(top->HandleCommand("SColour"), 1);
    EXPECT_TRUE(CColourManager::GetColourPage()->IsSimpleEditorShown());
    EXPECT_EQ(CColourManager::GetColourPage()->m_secondHelpContext, 120);

    // The texture page: keys reach it as any page; its prompt keeps its renderer when hidden.
    Key(VK_F6);
    ASSERT_EQ(CurrentType(), 8);
    EXPECT_EQ(main->GetCurrentPage()->m_releaseRendererOnHide, 0);
    Key(VK_LEFT, 0x4b);
    Key('C', VK_CONTROL);
    EXPECT_EQ(CurrentType(), 8);

    // The design page follows the kind of work and keeps the search folder it was given.
    CSheetsManager* design = main->GetDesignPage();
    ASSERT_TRUE(design);
    EXPECT_EQ(design->GetMode(), 0);
    top->HandleCommand("recachesearchgallerylists#Z:\\Templates#");
    EXPECT_EQ(std::string((const char*)design->GetSearchRootFolder()), "Z:\\Templates");
}

// A text message (kind 6) reaches the font page among the pages: its text, at most 64
// characters, becomes the first story's; the same text again changes nothing.
TEST_F(MainDialogPages, TextMessageBecomesTheFirstStorysText)
{
    top->HandleCommand("type-projects");
    Key(VK_F4);
    ASSERT_EQ(CurrentType(), 7);
    COptions* record = GetOptions();
    ASSERT_TRUE(record);
    const std::string text = "Welcome to the spring sale of the garden centre, every day of May and June";
    ASSERT_GT(text.size(), 64u);
    CTextMessage message(text.c_str());
    top->HandleMessage(&message);
    EXPECT_EQ(std::string((const char*)record->GetStoryText(0)), text.substr(0, 64));
    EXPECT_TRUE(record->IsModified());
    record->SetModified(false);
    CTextMessage again(text.substr(0, 64).c_str());
    top->HandleMessage(&again);
    EXPECT_FALSE(record->IsModified());
}

TEST_F(MainDialogPages, PageCommandFamilies)
{
    CStartPageManager* start = top->GetStartPage();
    CMainWinManager* main = top->GetMainManager();
    top->HandleCommand("type-explore");
    ASSERT_TRUE(main->IsActive());
    struct Step {
        const char* command;
        int answer;
        bool mainActive;
        int type;  // the current manager's window type afterwards
    } steps[] = {
        {"AdvSave", 1, true, 15},  {"SimSave", 1, true, 12},      {"AColour", 1, true, 9},
        {"SColour", 1, true, 9},   {"revive", 1, true, 9},        {"revive 4", 1, true, 9},
        {"goto-designs", 1, true, 9}, {"fontchanged", 0, true, 9}, {"browse l", 0, true, 9},
        {"goto-import", 1, false, 3}, {"goto-init", 1, false, 2},  {"type", 1, true, 4},
        {"goto-photoimport", 1, false, 3},
    };
    // Commands do not move the bar: "goto-designs" finds design selected and shows nothing new.
    for (const Step& s : steps) {
        EXPECT_EQ(top->HandleCommand(s.command), s.answer) << s.command;
        EXPECT_EQ(main->IsActive() != 0, s.mainActive) << s.command;
        EXPECT_EQ(start->IsActive() != 0, !s.mainActive) << s.command;
        EXPECT_EQ(CurrentType(), s.type) << s.command;
    }

    // "added BG" drops the texture page unless it is shown.
    top->HandleCommand("type");
    Key(VK_F6);
    ASSERT_TRUE(main->GetPage(8, false));
    top->HandleCommand("added BG");
    EXPECT_TRUE(main->GetPage(8, false));
    Key(VK_F3);
    top->HandleCommand("added BG");
    EXPECT_FALSE(main->GetPage(8, false));

    // The installed fonts are listed with the managers and listed again when they change.
    CFontList& fonts = GetApplicationFontList();
    EXPECT_GT(fonts.GetCount(), 0);
    fonts.RemoveAllFonts();
    EXPECT_EQ(top->HandleCommand("fontchanged"), 0);
    EXPECT_GT(fonts.GetCount(), 0);
}

TEST_F(MainDialogPages, UndoAllEditsReadsTheStyleFileAgain)
{
    top->HandleCommand("type-projects");
    ASSERT_TRUE(top->GetMainManager()->IsActive());
    COptions* record = GetOptions();
    ASSERT_TRUE(record);
    struct Case {
        const char* style;     // under the root folder; the record's style file
        const char* expected;  // the template name afterwards
    } cases[] = {
        {"SysResources\\Graphics\\NoMatch.qtw", "Default.kiq"},  // read again
        {"SysResources\\Graphics\\Missing.qtw", "Edited.kiq"},   // nothing to read: kept
    };
    for (const Case& c : cases) {
        record->SetQTWFile(GetRootPath() + c.style);
        record->SetStyleFolder("");
        record->SetKiqFileName("Edited.kiq");
        CUndoAllEditsMessage undo;
        top->HandleMessage(&undo);
        EXPECT_EQ(std::string((const char*)record->GetKiqFileName()), c.expected) << c.style;
    }
}

TEST_F(MainDialogPages, HomePageGalleryStartsTheClickedKindOfWork)
{
    CHomePageManager* home = dynamic_cast<CHomePageManager*>(CWinManagerBase::CurrentManager());
    ASSERT_TRUE(home);
    CStaticGallery* gallery = home->GetGallery();
    ASSERT_TRUE(gallery && gallery->IsCreated());
    EXPECT_TRUE(gallery->IsWindowVisible());

    // The graphic types page is 800 by 240 units, fitted into the gallery and centred; its first
    // card (x 10 to 190) starts a navigation bar.
    RECT rect;
    gallery->GetWindowRect(&rect);
    const double scale = std::min((rect.right - rect.left) / 800.0, (rect.bottom - rect.top) / 240.0);
    const int x = (rect.left + rect.right) / 2 + (int)((100 - 400) * scale);
    const int y = (rect.top + rect.bottom) / 2;
    CLButtonDownMessage click(x, y);
    EXPECT_EQ(top->HandleMessage(&click), 1);
    EXPECT_EQ(sent, std::vector<std::string>{"type-navbars"});
    EXPECT_TRUE(top->GetMainManager()->IsActive());
    EXPECT_FALSE(gallery->IsWindowVisible());
}

// Every card of the home page answers the pointer: the card under it is drawn lit, and leaving
// the gallery shows the page as it was.
TEST_F(MainDialogPages, HomePageCardsLightUpUnderThePointer)
{
    CHomePageManager* home = dynamic_cast<CHomePageManager*>(CWinManagerBase::CurrentManager());
    ASSERT_TRUE(home);
    CStaticGallery* gallery = home->GetGallery();
    ASSERT_TRUE(gallery && gallery->IsCreated() && gallery->GetView());
    auto picture = [&] { return WindowPicture(gallery->GetSafeHwnd()); };
    dlg->UpdateWindow();
    gallery->UpdateWindow();
    const std::vector<std::uint32_t> plain = picture();

    RECT rect;
    gallery->GetWindowRect(&rect);
    const double scale = std::min((rect.right - rect.left) / 800.0, (rect.bottom - rect.top) / 240.0);
    const int y = (rect.top + rect.bottom) / 2;
    std::vector<std::uint32_t> previous;
    // The cards' centres, 158 units apart from x 84 on.
    for (int card = 0; card < 5; ++card) {
        gallery->m_hoverAllowed = 1;  // the pause between two highlights has passed
        const int x = (rect.left + rect.right) / 2 + (int)((84 + 158 * card - 400) * scale);
        CMouseMoveMessage move(x, y);
        top->HandleMessage(&move);
        const std::vector<std::uint32_t> lit = picture();
        EXPECT_NE(lit, plain) << "card " << card << " does not light up";
        EXPECT_NE(lit, previous) << "card " << card << " shows the last card's highlight";
        previous = lit;
    }
    CMouseMoveMessage away(rect.right + 50, rect.bottom + 50);
    top->HandleMessage(&away);
    EXPECT_EQ(picture(), plain);
}

// The home page by the keys alone: Tab reaches its cards before the side bar's buttons, the
// arrows move between them, the card the keys are on is lit as under the pointer, and Enter on
// it does what its click does. F11 opens the import page from the start page (whose bar has
// no Import button) and from the editing pages.
TEST_F(MainDialogPages, HomePageCardsAndImportByTheKeys)
{
    CStartPageManager* start = top->GetStartPage();
    CHomePageManager* home = start->GetHomePage();
    CStaticGallery* gallery = home ? home->GetGallery() : nullptr;
    ASSERT_TRUE(gallery && gallery->IsCreated());
    dlg->ShowWindow(SW_SHOW);
    dlg->UpdateWindow();
    ::SetFocus(dlg->m_hWnd);
    std::vector<std::string> names;
    for (const CStaticGallery::Card& card : gallery->FindCards())
        names.push_back((const char*)card.name);
    ASSERT_EQ(names, (std::vector<std::string>{"type-navbars", "type-projects", "type-explore", "type-themesets",
                                               "goto-import"}));

    // A key as the message loop hands it to the main dialog, which holds the focus on this page.
    const auto press = [&](WPARAM vk) {
        MSG msg = {dlg->m_hWnd, WM_KEYDOWN, vk, 1};
        EXPECT_TRUE(dlg->PreTranslateMessage(&msg)) << "key " << vk;
    };
    const int first = CWidgetsDlg::kFirstCardStop;
    const struct {
        WPARAM key;
        int stop;         // the stop the keys are on afterwards
        const char* lit;  // the card lit, "" for none
    } steps[] = {
        {VK_TAB, first, "type-navbars"},      {VK_RIGHT, first + 1, "type-projects"},
        {VK_RIGHT, first + 2, "type-explore"}, {VK_LEFT, first + 1, "type-projects"},
        {VK_TAB, first + 2, "type-explore"},  {VK_TAB, first + 3, "type-themesets"},
        {VK_TAB, first + 4, "goto-import"},   {VK_RIGHT, first + 4, "goto-import"},  // the row ends
        {VK_TAB, 1, ""},                      // then the side bar's first button, Home
        {VK_LEFT, first + 4, "goto-import"},  // the arrows go back to the cards
        {VK_UP, first + 3, "type-themesets"}, {VK_DOWN, first + 4, "goto-import"},
        {VK_LEFT, first + 3, "type-themesets"}, {VK_LEFT, first + 2, "type-explore"},
        {VK_LEFT, first + 1, "type-projects"},
    };
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(dlg->GetKeyStop(), step.stop) << "key " << step.key << " towards " << step.lit;
        EXPECT_EQ(std::string((const char*)gallery->GetHoveredName()), step.lit) << "key " << step.key;
    }
    EXPECT_TRUE(sent.empty());
    press(VK_RETURN);
    EXPECT_EQ(sent, std::vector<std::string>{"type-projects"});
    EXPECT_TRUE(top->GetMainManager()->IsActive());

    // F11, Import's key, from the editing pages and from the start page; Home leaves the import
    // page again, by its key and by its button (selected all along: the import page has none).
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "editing pages" : "start page");
        press(VK_F11);
        ASSERT_TRUE(start->GetImportPage());
        EXPECT_TRUE(start->IsActive());
        EXPECT_TRUE(start->GetImportPage()->IsActive());
        if (round == 0) {
            press(VK_F2);
        } else {
            RECT pane;
            start->GetButtonBar()->GetPane(0)->GetWindowRect(&pane);
            CLButtonDownMessage click((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
            top->HandleMessage(&click);
        }
        ASSERT_FALSE(start->GetImportPage()->IsActive());
        EXPECT_TRUE(home->IsActive());
    }
}

TEST_F(MainDialogPages, PressOnThePreviewDragsTheGraphicOutAsAFile)
{
    top->HandleCommand("type-projects");
    CMainWinManager* main = top->GetMainManager();
    ASSERT_TRUE(main->IsActive());
    CWnd* view = main->GetViewWindow();
    ASSERT_TRUE(view);
    RECT preview;
    view->GetWindowRect(&preview);
    const POINT centre = {(preview.left + preview.right) / 2, (preview.top + preview.bottom) / 2};
    // The preview lets the pointer through to the main dialog, which hands presses to the managers.
    EXPECT_EQ(::WindowFromPoint(centre), dlg->m_hWnd);

    // A press released inside the main window is no drag: the release is taken, nothing written.
    ::PostMessageA(dlg->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    CLButtonDownMessage press(centre.x, centre.y);
    EXPECT_EQ(top->HandleMessage(&press), 1);
    MSG left;
    EXPECT_FALSE(::PeekMessageA(&left, dlg->m_hWnd, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));
    EXPECT_EQ(::GetCapture(), nullptr);

    // Leaving the main window with the button up drops where the pointer rests: on a window that
    // takes files, which receives the graphic written at the next free export name.
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "bw-dragout\\";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    if (HKEY key = OpenOptionsKey()) {
        SetRegValue(key, "ExportDir", REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                    static_cast<DWORD>(folder.size()));
        CloseRegKey(key);
    }
    const std::string expected = (const char*)GetNextExportPath();
    ASSERT_EQ(expected.compare(0, folder.size(), folder), 0) << expected;
    const HRESULT ole = ::OleInitialize(nullptr);
    ASSERT_TRUE(SUCCEEDED(ole));
    const std::string project = folder + "Project";
    {
        CProjectFolderRedirect redirect(project.c_str());
        FileDropTarget target;
        ASSERT_TRUE(target.Open(900, 100, 300, 300));
        ::SetCursorPos(1000, 200);
        ::PostMessageA(dlg->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1000, 200));
        EXPECT_EQ(top->HandleMessage(&press), 1);
        EXPECT_EQ(target.dropped, expected);
        EXPECT_NE(::GetFileAttributesA(expected.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(std::string((const char*)GetOptions()->GetExportPathNameExt()), expected);
        // After the drop the graphic's style and thumbnail are kept in the project.
        const std::string style = project + "\\Button.qtw", thumbnail = project + "\\Button.qgt";
        EXPECT_NE(::GetFileAttributesA(style.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(::GetFileAttributesA(thumbnail.c_str()), INVALID_FILE_ATTRIBUTES);

        // A graphic of several states leaves as an animated GIF, named so whatever the export type.
        COptions* record = GetOptions();
        record->SetExportType(1);
        record->SetStateCount(2);
        ::PostMessageA(dlg->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1000, 200));
        EXPECT_EQ(top->HandleMessage(&press), 1);
        const std::string animated = target.dropped;
        EXPECT_EQ(animated.substr(animated.size() - 4), ".gif") << animated;
        char signature[7] = "";
        if (FILE* file = fopen(animated.c_str(), "rb")) {
            fread(signature, 1, 6, file);
            fclose(file);
        }
        EXPECT_STREQ(signature, "GIF89a") << animated;
        ::DeleteFileA(animated.c_str());
    }
    ::DeleteFileA(expected.c_str());
    CFileUtils::DeleteFolderFiles((project + "\\").c_str(), TRUE);
    ::RemoveDirectoryA(folder.c_str());
    ::OleUninitialize();
}

}  // namespace

TEST_F(MainDialogPages, GoHomeReturnsToTheDesignPage)
{
    CMainWinManager* main = top->GetMainManager();
    top->HandleCommand("type-projects");
    ASSERT_TRUE(main->IsActive());
    Key(VK_F5);
    ASSERT_EQ(CurrentType(), 9);
    main->GoHome();
    EXPECT_EQ(CurrentType(), 4);
    EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 2);
    // Already there: it stays.
    main->GoHome();
    EXPECT_EQ(CurrentType(), 4);
}

TEST_F(MainDialogPages, ThemesCardOpensTheProjectsPage)
{
    // The projects page has no bar button: the start page's "Themes" card leads to it, from
    // the start page and while a graphic is open, and no button stays selected over it.
    CMainWinManager* main = top->GetMainManager();
    for (const char* before : {"goto-init", "type-projects"}) {
        top->HandleCommand(before);
        EXPECT_EQ(top->HandleCommand("type-themesets"), 1) << before;
        ASSERT_TRUE(main->IsActive()) << before;
        ASSERT_EQ(CurrentType(), 5) << before;
        CThemesPageManager* themes = main->GetThemesPage();
        ASSERT_TRUE(themes && themes->GetThemeDialog()) << before;
        EXPECT_TRUE(themes->GetThemeDialog()->IsWindowVisible()) << before;
        EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 0) << before;
        // Every page button leads away from it, the design button too.
        Key(VK_F3);
        EXPECT_EQ(CurrentType(), 4) << before;
        EXPECT_EQ(main->GetButtonBar()->GetSelectedPage(), 2) << before;
        EXPECT_FALSE(themes->GetThemeDialog()->IsWindowVisible()) << before;
    }
    // Other cards still open the design page.
    top->HandleCommand("goto-init");
    top->HandleCommand("type-explore");
    EXPECT_EQ(CurrentType(), 4);
}

TEST_F(MainDialogPages, DesignPageSwitchesBetweenItsFolderAndSearchGalleries)
{
    CMainWinManager* main = top->GetMainManager();
    top->HandleCommand("type-projects");
    CSheetsManager* design = main->GetDesignPage();
    ASSERT_TRUE(design && design->GetFolderPanel() && design->GetSearchPanel());
    ASSERT_EQ(CurrentType(), 4);
    EXPECT_EQ(design->GetPanel(), design->GetFolderPanel());
    EXPECT_TRUE(design->GetFolderPanel()->IsWindowVisible());

    // "&Templates..." shows the search gallery on the same page; "&Projects..." goes back.
    design->GetFolderPanel()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GALLERY_TEMPLATES, BN_CLICKED), 0);
    EXPECT_EQ(design->GetMode(), 1);
    EXPECT_EQ(CurrentType(), 4);
    EXPECT_TRUE(design->GetSearchPanel()->IsWindowVisible());
    EXPECT_FALSE(design->GetFolderPanel()->IsWindowVisible());
    design->GetSearchPanel()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEARCH_PROJECTS, BN_CLICKED), 0);
    EXPECT_EQ(design->GetMode(), 0);
    EXPECT_TRUE(design->GetFolderPanel()->IsWindowVisible());
    EXPECT_FALSE(design->GetSearchPanel()->IsWindowVisible());

    // The projects page is made on request with its project dialog.
    CThemesPageManager* themes = main->GetThemesPage(true);
    ASSERT_TRUE(themes);
    EXPECT_EQ(themes->GetType(), 5);
    EXPECT_TRUE(themes->GetThemeDialog());
}
