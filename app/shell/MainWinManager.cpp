#include "app/shell/MainWinManager.h"

#include "app/services/AppServices.h"
#include "app/shell/BackgroundManager.h"
#include "app/shell/ColourManager.h"
#include "app/windows/CompactRendererInt.h"
#include "app/services/Errors.h"
#include "app/shell/FontPageManager.h"
#include "app/shell/NavBarsPageManager.h"
#include "panels/OptionsDlg.h"
#include "panels/PanelMessage.h"
#include "panels/WarningDlg.h"
#include "app/shell/OutputPageManager.h"
#include "app/shell/PageButtonDefs.h"
#include "app/shell/PromptPageManager.h"
#include "app/shell/ImportPageManagers.h"
#include "app/shell/SavePage.h"
#include "app/shell/SavePromptManager.h"
#include "app/shell/SheetsManager.h"
#include "app/shell/SizePageManager.h"
#include "app/shell/ThemesPageManager.h"
#include "app/dialogs/SplashDlg.h"
#include "app/services/UIServices.h"
#include "app/shell/VyButtonWindow.h"
#include "app/shell/WidgetsDlg.h"
#include "util/FileUtils.h"
#include "util/Registry.h"
#include "app/services/ExportPaths.h"
#include "app/services/TempFolder.h"
#include "document/OperationsManager.h"
#include "editors/FontList.h"
#include "document/Options.h"
#include "document/RenderRequest.h"
#include "document/TemplateWnd.h"
#include "gallery/AutoGenerateTemplates.h"
#include "navbar/NavBar.h"
#include "output/OutputDlg.h"
#include "output/OutputResource.h"
#include "navbar/NavBarServices.h"

#include <commctrl.h>
#include <new>

const int CMainWinManager::kMainPanes[11] = {1, 2, 3, 4, 5, 8, 9, 0, 0, 0, 14};
const int CMainWinManager::kCommandOrder[11] = {4, 10, 7, 12, 13, 14, 6, 9, 8, 15, 11};
const int CMainWinManager::kMessageOrder[11] = {10, 7, 12, 9, 8, 15, 4, 13, 14, 6, 11};

namespace {

const int kMainButtons[] = {1, 9, 14, 2, 3, 4, 5, 8, 16};
const unsigned kSearchMasks[13] = {0x1,      0x2,       0x4,       0x8,       0x10, 0x20, 0x40,
                                   0x100000, 0x1,       0x1,       0x800000,  0x4000000, 0x8000000};

// The temporary folder with its closing backslash.
CString TempFolder()
{
    CAppServicesHost* app = GetAppServicesHost();
    CString folder = app ? app->GetTempFolderPath() : CString();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += "\\";
    return folder;
}

// The pointer at a screen point over the editing pages, for the bar's preview (flags 1 for a
// left-button press, 0 for a move); outside the preview it clears the bar's hover.
void FeedNavBarPreview(int screenX, int screenY, int flags)
{
    CTemplateWnd* window = GetPreviewWindow();
    if (!window)
        return;
    const POINT screen = {screenX, screenY};
    OnNavBarPreviewMouse(window->DesignPointFromScreen(screen), screen, flags);
}

// The keyboard focus is an edit with text selected in it: Ctrl+C copies that text, and the edit
// (a cell of the bar's grid among them) stays as it is.
bool FocusHoldsSelectedText()
{
    HWND focus = ::GetFocus();
    if (!focus)
        return false;
    char name[16] = "";
    ::GetClassNameA(focus, name, sizeof name);
    if (_stricmp(name, "Edit") != 0)
        return false;
    DWORD start = 0, end = 0;
    ::SendMessageA(focus, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    return start != end;
}

}  // namespace

unsigned CMainWinManager::SearchMaskFor(int graphicType)
{
    return graphicType >= 0 && graphicType <= 12 ? kSearchMasks[graphicType] : 0;
}

CMainWinManager::CMainWinManager() : m_buttonBar(nullptr), m_currentPage(nullptr), m_pages{}, m_tooltip(nullptr)
{
    m_backgroundAllowed = 0;
}

CMainWinManager::~CMainWinManager()
{
    if (CurrentButtonBar() == m_buttonBar)
        SetCurrentButtonBar(nullptr);
    if (CurrentManager() == m_currentPage)
        SetCurrentManager(nullptr);
    delete m_buttonBar;
    for (CWinManagerBase*& page : m_pages) {
        if (CurrentManager() == page)
            SetCurrentManager(nullptr);
        delete page;
        page = nullptr;
    }
    if (m_tooltip)
        ::DestroyWindow(m_tooltip);
}

void CMainWinManager::AttachButtonBar(VyButtonWindow* bar)
{
    delete m_buttonBar;
    m_buttonBar = bar;
}

int CMainWinManager::Create(CWnd* parent, CWinManagerBase* owner, CSplashDlg* progress)
{
    if (!CWinManagerBase::Create(parent, owner, 0, 0, 0)) {
        BW_INTERNAL_ERROR_MSG("MainWinManager.cpp", "Failed to initialize the Base Windows Manager!");
        return 0;
    }
    CSplashDlg::Step(progress);
    // A gallery found a type file without thumbnail sizes last time: the library's type files
    // are checked before any page reads them. Not while a generation of the library is due at
    // this start, though: the check drops every entry whose style file or thumbnail is missing,
    // and before the generation that is all of them. The generation runs the check afterwards.
    DWORD generate = 0;
    if (HKEY startup = OpenStartupKey(nullptr)) {
        generate = GetRegDWORD(startup, "Generate");
        CloseRegKey(startup);
    }
    if (!generate) {
        CAutoGenerateTemplates generator;
        generator.CheckTypeFilesIfAsked();
    }
    m_buttonBar = new (std::nothrow) VyButtonWindow;
    if (!m_buttonBar) {
        BW_INTERNAL_ERROR_MSG("MainWinManager.cpp", "Failed to create a new Button Window!");
        return 0;
    }
    m_buttonBar->CreatePageDescriptors(kMainButtons, (int)(sizeof kMainButtons / sizeof kMainButtons[0]));
    CSplashDlg::Step(progress);
    if (parent && parent->GetSafeHwnd()) {
        RECT client;
        parent->GetClientRect(&client);
        RECT bar = {client.left, client.top, client.left + (int)((client.right - client.left) * 0.15), client.bottom};
        // A bar whose buttons cannot be shown (their faces are missing) has recorded why; the
        // pages stay usable through their keys and commands.
        m_buttonBar->Create(parent, bar, 0xffff, SS_BLACKFRAME);
    }
    CSplashDlg::Step(progress);
    CGalleryLocation design;
    if (!GetPage(4, true, &design))
        return 0;
    GetPage(11, true);
    m_backgroundAllowed = 0;

    if (parent && parent->GetSafeHwnd()) {
        m_tooltip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent->GetSafeHwnd(), nullptr,
                                      ::GetModuleHandleA(nullptr), nullptr);
        if (m_tooltip) {
            ::SetWindowPos(m_tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // The size of the record is set explicitly: the smallest one every comctl32 version
            // accepts, so that the tool is added whatever the headers' default size is.
            TOOLINFOA tool = {};
            tool.cbSize = TTTOOLINFOA_V1_SIZE;
            tool.uFlags = TTF_SUBCLASS | TTF_CENTERTIP;
            tool.hwnd = parent->GetSafeHwnd();
            tool.hinst = ::GetModuleHandleA(nullptr);
            tool.lpszText = const_cast<char*>("");
            ::SendMessageA(m_tooltip, TTM_ADDTOOLA, 0, (LPARAM)&tool);
            ::SendMessageA(m_tooltip, TTM_SETMAXTIPWIDTH, 0, 1000);
            ::SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
        }
    }
    return 1;
}

int CMainWinManager::CreateManager(int type, const CGalleryLocation* location)
{
    if (type < 4 || type > 15)
        return 0;
    const bool needsLocation = type == 4 || type == 6 || type == 13 || type == 14;
    if (needsLocation && !location)
        return 0;
    const CPageTraits* traits = CPromptPageManager::TraitsFor(type);
    if (!traits)
        return 0;
    CWinManagerBase* page = nullptr;
    int created = 0;
    switch (type) {
    case 4:
        if (CSheetsManager* sheets = new (std::nothrow) CSheetsManager) {
            page = sheets;
            created = sheets->Create(m_parent, this, 0.15, 0.1, 0.4, location->first);
        }
        break;
    case 13:
    case 14:
        // The save pages make their dialog with the proposed path.
        page = CreateSavePage(type, location->text, m_parent, this);
        if (!page)
            return 0;
        created = 1;
        break;
    case 15:
        if (CSavePromptManager* save = new (std::nothrow) CSavePromptManager) {
            page = save;
            created = save->Create(m_parent, this, 0.15, 0.1, 0.4, 11);
        }
        break;
    default:
        if (type == 8)
            page = new (std::nothrow) CBackgroundManager;
        else if (type == 9)
            page = new (std::nothrow) CColourManager;
        else if (type == 11)
            page = new (std::nothrow) CNavBarsPageManager;
        else if (type == 12)
            page = new (std::nothrow) COutputPageManager;
        else if (type == 10)
            page = new (std::nothrow) CTemplateSizePageManager;
        else if (type == 7)
            page = new (std::nothrow) CFontPageManager;
        else if (type == 5)
            page = new (std::nothrow) CThemesPageManager;
        else if (type == 6)
            page = new (std::nothrow) CExportFolderPageManager;
        else
            page = new (std::nothrow) CPromptPageManager(*traits);
        if (page)
            created = page->Create(m_parent, this, 0.15, 0.1, 0.4);
        if (created && type == 6)
            static_cast<CExportFolderPageManager*>(page)->SetFolder(location->text);
        break;
    }
    if (!page) {
        BW_INTERNAL_ERROR("MainWinManager.cpp");
        return 0;
    }
    if (!created) {
        delete page;
        return 0;
    }
    m_pages[type] = page;
    return created;
}

CWinManagerBase* CMainWinManager::GetPage(int type, bool create, const CGalleryLocation* location)
{
    if (type < 0 || type >= kPageSlots)
        return nullptr;
    if (create && !m_pages[type])
        CreateManager(type, location);
    return m_pages[type];
}

void CMainWinManager::SetPage(int type, CWinManagerBase* page)
{
    if (type < 0 || type >= kPageSlots)
        return;
    if (m_pages[type] && m_pages[type] != page) {
        if (m_currentPage == m_pages[type])
            m_currentPage = nullptr;
        delete m_pages[type];
    }
    m_pages[type] = page;
}

bool CMainWinManager::NeedsLeaveNotify()
{
    for (int type = 12; type <= 15; ++type)
        if (m_currentPage && m_currentPage == m_pages[type])
            return true;
    return false;
}

void CMainWinManager::PlaceBar()
{
    if (!m_buttonBar || !m_buttonBar->GetSafeHwnd() || !m_parent || !m_parent->GetSafeHwnd())
        return;
    RECT client;
    m_parent->GetClientRect(&client);
    m_buttonBar->SetWindowPos((HWND)nullptr, client.left, 0, (int)(0.15 * client.right), client.bottom,
                              SWP_NOZORDER | (m_active ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (m_active)
        ::RedrawWindow(m_buttonBar->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CMainWinManager::Activate(int page)
{
    if (m_active || !m_parent)
        return;
    m_active = 1;
    if (!m_buttonBar)
        return;
    if (m_buttonBar->GetSafeHwnd())
        m_buttonBar->ShowWindow(SW_HIDE);
    if (GetOptions()) {
        m_buttonBar->ShowPages(kMainPanes, 1);
        page = 2;  // an open graphic always starts on the design page
    }
    m_buttonBar->ActivatePage(page);
    if (m_buttonBar->GetSafeHwnd()) {
        m_buttonBar->ShowWindow(SW_SHOW);
        ::RedrawWindow(m_buttonBar->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    ShowSelectedPage();
    SetCurrentButtonBar(m_buttonBar);
    if (m_currentPage)
        m_currentPage->Activate(1);
    UpdateTooltipRect();
    if (m_themesRequested && GetOptions()) {
        m_themesRequested = false;
        ShowThemesPage();
    }
}

void CMainWinManager::Deactivate()
{
    m_active = 0;
    if (m_buttonBar && m_buttonBar->GetSafeHwnd())
        m_buttonBar->ShowWindow(SW_HIDE);
    if (m_currentPage)
        m_currentPage->Deactivate();
    if (CWnd* view = GetViewWindow())
        view->ShowWindow(SW_HIDE);
}

void CMainWinManager::SelectButton(int pageId)
{
    if (m_buttonBar)
        m_buttonBar->ActivatePage(pageId);
}

void CMainWinManager::ApplyPendingEdits()
{
    for (CWinManagerBase* page : m_pages)
        if (page)
            page->ApplyPendingEdit();
}

CWinManagerBase* CMainWinManager::EnterPage(int type, const CGalleryLocation* location)
{
    ApplyPendingEdits();
    CWinManagerBase* previous = m_currentPage;
    CWinManagerBase* page = GetPage(type, true, location);
    if (!page)
        return nullptr;  // the page could not be made: the selection shows nothing new
    if (previous && previous != page)
        previous->Deactivate();
    m_currentPage = page;
    page->MakeCurrent();
    return page;
}

void CMainWinManager::ShowPageOf(int type, const CGalleryLocation* location)
{
    if (CWinManagerBase* page = EnterPage(type, location))
        page->Activate(1);
    ValidateMainDialog();
}

void CMainWinManager::ShowExportFolderPage()
{
    ApplyPendingEdits();
    // The page opens where exports go now.
    CGalleryLocation location;
    location.text = GetExportFolderPath();
    CExportFolderPageManager* page = dynamic_cast<CExportFolderPageManager*>(GetPage(6, true, &location));
    if (!page)
        return;
    page->SetFolder(location.text);
    if (m_currentPage && m_currentPage != page)
        m_currentPage->Deactivate();
    m_currentPage = page;
    page->FocusPanel();
    ValidateMainDialog();
}

void CMainWinManager::ShowColourPage(bool simple)
{
    if (CColourManager* colour = dynamic_cast<CColourManager*>(EnterPage(9, nullptr)))
        colour->SelectEditor(simple);
    ValidateMainDialog();
}

void CMainWinManager::ValidateMainDialog()
{
    if (CWidgetsDlg* dialog = GetMainDialog())
        if (dialog->GetSafeHwnd())
            dialog->ValidateRect(nullptr);
}

CSheetsManager* CMainWinManager::GetDesignPage() const
{
    return dynamic_cast<CSheetsManager*>(m_pages[4]);
}

CThemesPageManager* CMainWinManager::GetThemesPage(bool create)
{
    return dynamic_cast<CThemesPageManager*>(GetPage(5, create));
}

void CMainWinManager::ShowThemesPage()
{
    if (!m_buttonBar || !GetThemesPage(true))
        return;
    m_buttonBar->ClearSelection();
    m_buttonBar->RepaintAll();
    ShowPageOf(5, nullptr);
    ValidateMainDialog();
}

CNavBarsPageManager* CMainWinManager::GetNavBarsPage() const
{
    return dynamic_cast<CNavBarsPageManager*>(m_pages[11]);
}

int CMainWinManager::ShowSelectedPage()
{
    if (!m_buttonBar)
        return 0;
    // Before the graphic is kept for a revert or written for the next start.
    ApplyPendingEdits();
    const int id = m_buttonBar->GetSelectedPage();
    COptions* options = GetOptions();
    // The home and import pages drop a photo's unsaved edits: the user is asked first.
    if ((id == 1 || id == 16) && !CWarningDlg::ConfirmLeavingPhoto(options, GetMainDialog())) {
        m_buttonBar->ReselectPrevious();
        m_buttonBar->RepaintAll();
        return 0;
    }
    if (id == 14)
        if (CSavePromptManager* advanced = dynamic_cast<CSavePromptManager*>(m_pages[15]))
            advanced->ResetPanel();
    if (options && GetBackupOptions()) {
        options->CopyTo(*GetBackupOptions(), 0, kChangeAll);
        if (CNavBarsPageManager* navBars = GetNavBarsPage())
            navBars->KeepNavBar();
    }
    if (id == 1) {
        if (m_tooltip)
            ::SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
        Deactivate();
        if (CSheetsManager* design = GetDesignPage())
            design->SetGalleryLocation(nullptr);
        if (options)
            options->SetModified(false);
        m_currentPage = nullptr;
        if (CWidgetsDlg* dialog = GetMainDialog())
            if (dialog->GetSafeHwnd())
                dialog->ValidateRect(nullptr);
        SendAppCommand("goto-init");
        // Keep the work, so that the next start of a graphic of this type resumes it.
        COperationsManager* operations = GetOperationsManager();
        if (options && !TempFolder().IsEmpty()) {
            if (operations && operations->IsNavBarMode()) {
                if (CNavBar* bar = GetNavBarServices().GetNavBar())
                    bar->Save(TempFolder() + "~ast7_off.qtw", nullptr, false, false);
            } else {
                options->SaveStyleFile(
                    TempFolder() + GetTempStyleFileName(options->GetGraphicType(), true), true);
            }
        }
        return 1;
    }
    if (m_tooltip)
        ::SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
    switch (id) {
    case 2: {
        CGalleryLocation location;
        location.first = options ? options->GetGraphicType() != 9 : 1;
        // The graphic may have changed since the buttons were last set (a photo opened from the
        // import page has no text, shadow or bar): the pages that apply are set again.
        if (CWinManagerBase* design = EnterPage(4, &location)) {
            COptionsDlg::UpdatePageButtons();
            design->Activate(1);
        }
        ValidateMainDialog();
        break;
    }
    case 8:
    case 12:
        if (!options) {
            BW_INTERNAL_ERROR("MainWinManager.cpp");
            return 0;
        }
        if (CSizePageManager* size = dynamic_cast<CSizePageManager*>(EnterPage(10, nullptr)))
            size->ShowPanel();
        ValidateMainDialog();
        break;
    case 3:
        ShowPageOf(7, nullptr);
        break;
    case 14: {
        // The page the user chose last for this graphic; a graphic of several states has only
        // the advanced one.
        const bool advanced = options && (options->GetExportPanelFlag() || options->GetStateCount() > 1);
        ShowPageOf(advanced ? 15 : 12, nullptr);
        break;
    }
    case 4:
        // The editor the user chose last: ColourModel 1 is the simple one.
        if (!m_currentPage || m_currentPage != m_pages[9])
            ShowColourPage(!options || options->GetColourPanelPref(1) == 1);
        break;
    case 5:
        if (CBackgroundManager* texture = dynamic_cast<CBackgroundManager*>(EnterPage(8, nullptr)))
            texture->ActivateWithLayers();
        ValidateMainDialog();
        break;
    case 9:
        ShowPageOf(11, nullptr);
        break;
    case 16:
        SendAppCommand("goto-photoimport");
        break;
    default:
        break;
    }
    return 1;
}

void CMainWinManager::GoHome()
{
    if (!m_buttonBar)
        return;
    if (m_buttonBar->GetSelectedPage() != 2 || m_currentPage != m_pages[4]) {
        m_buttonBar->ResetHover();
        m_buttonBar->ActivatePage(2);
        m_buttonBar->RepaintAll();
        ShowSelectedPage();
    }
    ValidateMainDialog();
}

int CMainWinManager::SelectPage(int pageId)
{
    if (!m_buttonBar || pageId == 0 || pageId == m_buttonBar->GetSelectedPage() || m_buttonBar->IsPageDisabled(pageId))
        return 0;
    m_buttonBar->ResetHover();
    m_buttonBar->ActivatePage(pageId);
    m_buttonBar->RepaintAll();
    return ShowSelectedPage();
}

void CMainWinManager::UpdateTooltipRect()
{
    CWnd* view = GetViewWindow();
    if (!m_tooltip || !view || !m_parent || !m_parent->GetSafeHwnd())
        return;
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.hwnd = m_parent->GetSafeHwnd();
    tool.hinst = ::GetModuleHandleA(nullptr);
    view->GetWindowRect(&tool.rect);
    m_parent->ScreenToClient(&tool.rect);
    m_tooltipText.Empty();
    tool.lpszText = const_cast<char*>((const char*)m_tooltipText);
    ::SendMessageA(m_tooltip, TTM_NEWTOOLRECTA, 0, (LPARAM)&tool);
    ::SendMessageA(m_tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&tool);
}

int CMainWinManager::ForwardMessage(CPanelMessage* message)
{
    for (int type : kMessageOrder)
        if (m_pages[type])
            m_pages[type]->HandleMessage(message);
    return 0;
}

bool CMainWinManager::ReadsGraphic(const CPanelMessage& message)
{
    switch (message.GetKind()) {
    case 1: {
        // A press on the preview starts a drag of the graphic out of the program.
        int x = 0, y = 0;
        message.GetParams(&x, &y);
        CWnd* view = m_currentPage ? m_currentPage->GetViewWindow() : nullptr;
        if (!view || !view->GetSafeHwnd() || !view->IsWindowVisible())
            return false;
        RECT area;
        view->GetWindowRect(&area);
        const POINT point = {x, y};
        return ::PtInRect(&area, point) != 0;
    }
    case 7: {
        const CKeyMessage& key = static_cast<const CKeyMessage&>(message);
        return !(key.m_modifier == VK_CONTROL && key.m_key == 'C' && FocusHoldsSelectedText());
    }
    case 2:   // the preview's menu: copy, save into a project, information
    case 8:   // copy the picture
    case 9:   // copy the file name
    case 10:  // the graphic's information
    case 11:  // undo every edit
    case 13:  // save
        return true;
    default:
        return false;
    }
}

int CMainWinManager::HandleMessage(CPanelMessage* message)
{
    if (!message)
        return 0;
    // What reads, copies, keeps or leaves the graphic takes the value still being typed first.
    if (ReadsGraphic(*message))
        ApplyPendingEdits();
    int x = 0, y = 0;
    message->GetParams(&x, &y);
    switch (message->GetKind()) {
    case 1:
        if (!m_buttonBar || !m_active)
            break;
        FeedNavBarPreview(x, y, 1);
        if (!SelectPage(m_buttonBar->PageAt(x, y)) && m_currentPage)
            m_currentPage->HandleMessage(message);
        return 1;
    case 3:
        if (!m_buttonBar || !m_active)
            break;
        FeedNavBarPreview(x, y, 0);
        m_buttonBar->TrackHover(x, y);
        if (m_currentPage)
            m_currentPage->HandleMessage(message);
        return 1;
    case 4:
        if (!m_active)
            break;
        if (m_buttonBar)
            m_buttonBar->RepaintAll();
        if (!m_currentPage)
            return ForwardMessage(message);
        m_currentPage->HandleMessage(message);
        return 1;
    case 5:
        if (m_buttonBar)
            PlaceBar();
        // The themes page takes no forwarded messages, but its windows follow the window's size
        // like every page's: else, on show while the window is maximized, they stay where they
        // were and the rest of the page is never painted.
        if (m_pages[5])
            m_pages[5]->HandleMessage(message);
        return ForwardMessage(message);
    case 7: {
        if (!m_active)
            break;
        if (CWidgetsDlg* dialog = GetMainDialog())
            if (dialog->GetUIServices())
                dialog->GetUIServices()->ReleaseCaptureCursor(0);
        // The keys that reach here copy, revert, preview or leave the graphic: what is pending
        // was applied above.
        const CKeyMessage* key = static_cast<const CKeyMessage*>(message);
        int vk = key->m_key;
        if (key->m_modifier == VK_MENU && (vk == 'M' || vk == 'S')) {
            if (COptions* options = GetOptions())
                options->SetModified(true);
            return HandleCommand(vk == 'M' ? "browse le" : "browse l");
        }
        if (key->m_modifier == VK_CONTROL && vk == 'Z')
            return HandleCommand("revive");
        if (key->m_modifier == VK_CONTROL && vk == 'S')
            vk = VK_F12;
        if (vk == VK_F1 && key->m_modifier == 0) {
            int answer = 1;
            if (!m_suppressNextHelp && m_currentPage)
                answer = m_currentPage->HandleMessage(message);
            m_suppressNextHelp = 0;
            return answer;
        }
        if (vk >= VK_F2 && vk <= VK_F12) {
            if (m_buttonBar) {
                const int id = m_buttonBar->PageForKey(vk);
                CButtonDef import;
                if (id && !m_buttonBar->IsPageDisabled(id)) {
                    SelectPage(id);
                } else if (!id && MakePageButtonDef(16, &import) && vk == import.m_shortcut &&
                           !m_buttonBar->IsPageDisabled(1)) {
                    // Import's key where the bar shows no Import button: the import page, as
                    // the button leads there (a photo's unsaved edits are asked about first).
                    // Not where Home is barred (a picture edited for an HTML editor).
                    if (CWarningDlg::ConfirmLeavingPhoto(GetOptions(), GetMainDialog()))
                        SendAppCommand("goto-photoimport");
                }
            }
            return 1;
        }
        break;
    }
    case 13: {
        // Save: the bar's save page in navigation-bar mode, else the graphic's, proposing the
        // sender's path (what is pending was applied above).
        const CSaveFileMessage* save = static_cast<const CSaveFileMessage*>(message);
        COperationsManager* operations = GetOperationsManager();
        const int type = operations && operations->IsNavBarMode() ? 14 : 13;
        CGalleryLocation location;
        location.text = save->m_file;
        CSavePage* page = dynamic_cast<CSavePage*>(GetPage(type, true, &location));
        if (!page)
            return 1;
        page->SetFileName(save->m_file);
        if (m_currentPage && m_currentPage != page)
            m_currentPage->Deactivate();
        m_currentPage = page;
        page->MakeCurrent();
        page->Show();
        if (CWidgetsDlg* dialog = GetMainDialog())
            if (dialog->GetSafeHwnd())
                dialog->ValidateRect(nullptr);
        return 1;
    }
    case 14:
    case 15: {  // a save page or the export-folder page closed: back to the output page
        if (!m_buttonBar || !m_active)
            break;
        CWinManagerBase* simple = m_pages[12];
        CWinManagerBase* advanced = m_pages[15];
        COptions* options = GetOptions();
        const bool toAdvanced = advanced && ((options && options->GetExportPanelFlag()) || !simple);
        CWinManagerBase* next = toAdvanced ? advanced : simple;
        // Back on the output page after a save that wrote the graphic (a single graphic or a
        // bar), in the visit of the save page being left: the saved prompt, which says what the
        // save did; after any other visit, the usual one. The flags are used up here, so that
        // no later visit (of either save page) reads a save that is over.
        CSavePage* leaving = dynamic_cast<CSavePage*>(m_currentPage);
        const int savedNow = message->GetKind() == 14 && leaving &&
                                     (leaving == m_pages[13] || leaving == m_pages[14])
                                 ? leaving->IsSaved()
                                 : CSaveOwner::kNotSaved;
        for (int type : {13, 14})
            if (CSavePage* page = dynamic_cast<CSavePage*>(m_pages[type]))
                page->SetSaved(0);
        if (COutputPageManager* output = dynamic_cast<COutputPageManager*>(simple); output && next == simple)
            output->ShowSavedPrompt(savedNow);
        if (next) {
            if (m_currentPage && m_currentPage != next)
                m_currentPage->Deactivate();
            m_currentPage = next;
            next->MakeCurrent();
            next->Activate(1);
        }
        if (CWidgetsDlg* dialog = GetMainDialog())
            if (dialog->GetSafeHwnd())
                dialog->ValidateRect(nullptr);
        return 1;
    }
    case 22: {
        if (m_buttonBar && m_active) {
            const CPageStateMessage* state = static_cast<const CPageStateMessage*>(message);
            if (state->m_enable)
                m_buttonBar->EnablePage(state->m_page);
            else
                m_buttonBar->DisablePage(state->m_page);
        }
        break;
    }
    case 23:
        if (m_buttonBar)
            m_buttonBar->ReselectPrevious();
        return ShowSelectedPage();
    default:
        break;
    }
    return ForwardMessage(message);
}

void CMainWinManager::Revive(const CString& command)
{
    int groups = -1;
    sscanf(command, "revive %d", &groups);
    COptions* options = GetOptions();
    COptions* backup = GetBackupOptions();
    if (!options || !backup)
        return;
    // An edit still waiting would otherwise land on the graphic after it was reverted.
    ApplyPendingEdits();
    CWaitCursorGuard wait;
    if (m_currentPage && m_currentPage == m_pages[15]) {
        backup->CopyTo(*options, 0, (StyleChangeMask)groups);
    } else {
        if (CNavBarsPageManager* navBars = GetNavBarsPage())
            navBars->RestoreNavBar();
        backup->CopyTo(*options, 3, (StyleChangeMask)groups);
    }
    // The page shows the graphic as it is again.
    if (m_currentPage)
        if (COptionsDlg* panel = dynamic_cast<COptionsDlg*>(m_currentPage->GetPanel()))
            if (panel->GetSafeHwnd())
                panel->OnActivatePanel();
    COptionsDlg::UpdatePageButtons();
}

void CMainWinManager::StartGraphic(const CString& command)
{
    COptions* options = GetOptions();
    COperationsManager* operations = GetOperationsManager();
    CWaitCursorGuard wait;
    operations->SetNavBarMode(0);
    CSheetsManager* design = GetDesignPage();
    if (design)
        design->SetMode(1, CommandEndsWith(command, "projects") ? 2 : 7);
    const bool navBars = CommandEndsWith(command, "navbars");
    m_themesRequested = CommandEndsWith(command, "themesets");
    if (navBars) {
        options->SetGraphicType(7);
        operations->SetNavBarMode(1);
    } else if (CommandEndsWith(command, "themesets") || CommandEndsWith(command, "projects") ||
               CommandEndsWith(command, "explore")) {
        options->SetGraphicType(9);
        // Browsing the library shows the library's templates, as the design page does for a new
        // graphic: the folder gallery opens on the projects, which a fresh install has none of.
        const bool browsing = CommandEndsWith(command, "explore");
        if (design && !browsing)
            design->SetMode(0, CommandEndsWith(command, "themesets") ? 1 : 2);
        // Resume the newest working copy of any graphic type; browsing the library resumes a
        // single graphic, never a bar: the library offers a bar only bar templates, and the
        // navigation-bar card is the way back to the bar.
        CString chosen;
        for (int type = 0; type <= 12; ++type) {
            if (browsing && type == 7)
                continue;
            const CString path = TempFolder() + GetTempStyleFileName(type, true);
            if (CFileUtils::FileExists(path) && (chosen.IsEmpty() || CFileUtils::IsFileNewer(path, chosen))) {
                chosen = path;
                options->SetGraphicType(type);
            }
        }
    }
    const int type = options->GetGraphicType();
    if (type == 12)
        return;
    LoadWorkingCopy(type);
    // The library may hold no navigation-bar style: the fallback graphic read above then left
    // the bar mode off. A new navigation bar stays a navigation bar: the manager's bar, with
    // its default buttons, has that graphic in every state and its Off and Over states on, as a
    // bar made of a single graphic has: a bar without a state has no image to estimate or save.
    if (navBars && !operations->IsNavBarMode()) {
        if (CNavBar* bar = GetNavBarServices().GetNavBar()) {
            for (int state = 0; state < CNavBarItem::kStateCount; ++state)
                if (COptions* record = bar->GetStateRecord(state))
                    options->CopyTo(*record, 0, kChangeAll);
            for (int i = 0; i < bar->GetButtonCount(); ++i)
                bar->GetButton(i)->DropImages();
            bar->SetStateEnabled(0, 1);
            bar->SetStateEnabled(1, 1);
        }
        options->SetGraphicType(7);
        operations->SetNavBarMode(1);
    }
}

void CMainWinManager::LoadWorkingCopy(int type)
{
    COptions* options = GetOptions();
    COperationsManager* operations = GetOperationsManager();
    const CString workingCopy = TempFolder() + GetTempStyleFileName(type, true);
    options->ClearBrowseDirectories();
    if (CFileUtils::FileExists(workingCopy) && options->LoadStyleFile(workingCopy, kChangeAll, -1, kLoadUserWork)) {
        operations->NotifyChanged(options, 1, kChangeAll);
        options->SetModified(false);
        return;
    }
    CSheetsManager* design = GetDesignPage();
    CString replacement = design ? design->GetFirstTemplate(SearchMaskFor(type)) : CString();
    if (replacement.IsEmpty())
        replacement = options->FindReplacementTemplate();
    // The library lists a bar's caps and states beside its first state, and a cap or a later
    // state loaded alone is no bar: a new bar starts from the first state of its template.
    if (type == 7) {
        const CString base = StripNavBarSuffix(replacement);
        if (!base.IsEmpty() && CFileUtils::FileExists(base + "_off.qtw"))
            replacement = base + "_off.qtw";
    }
    if (CFileUtils::FileExists(replacement) && options->LoadStyleFile(replacement, kChangeAll, -1, kLoadTemplateStyle)) {
        operations->NotifyChanged(options, 1, kChangeAll);
        options->SetQTWFile(replacement);
        options->SetModified(false);
        return;
    }
    options->LoadStyleFile(GetRootPath() + "SysResources\\Graphics\\NoMatch.qtw", kChangeAll, -1,
                           kLoadTemplateStyle);
    options->SetGraphicType(type);
    operations->NotifyChanged(options, 1, kChangeAll);
}

int CMainWinManager::HandleCommand(const CString& command)
{
    if (!GetOptions() || !GetOperationsManager())
        return 0;
    if (command.CompareNoCase("recachesearchgallerylists") == 0 && m_pages[4])
        return m_pages[4]->HandleCommand(command);
    if (command == "fontchanged") {
        BuildFontList(GetApplicationFontList());
        if (CFontPageManager* font = dynamic_cast<CFontPageManager*>(m_pages[7]))
            font->RefreshFontLists();
    }
    if (command == "added BG" && m_pages[8] && m_pages[8] != m_currentPage) {
        delete m_pages[8];
        m_pages[8] = nullptr;
    }
    const bool advancedSave = CommandStartsWith(command, "AdvSave");
    if (advancedSave || CommandStartsWith(command, "SimSave")) {
        ShowPageOf(advancedSave ? 15 : 12, nullptr);
        return 1;
    }
    if (CommandStartsWith(command, "SColour") || CommandStartsWith(command, "AColour")) {
        ShowColourPage(CommandStartsWith(command, "SColour"));
        return 1;
    }
    if (command == "goto-exportfolder") {
        ShowExportFolderPage();
        return 1;
    }
    if (CommandStartsWith(command, "FolderSelected-")) {
        if (GetAppServicesHost())
            SetExportDir(command.Mid(15));
        return 1;
    }
    if (CommandStartsWith(command, "revive")) {
        Revive(command);
        return 1;
    }
    if (m_active)
        for (int type : kCommandOrder)
            if (m_pages[type])
                m_pages[type]->HandleCommand(command);
    if (!CommandStartsWith(command, "type"))
        return 0;
    // The graphic is replaced: an edit still waiting belongs to the one shown until now.
    ApplyPendingEdits();
    StartGraphic(command);
    if (m_active && m_themesRequested) {
        m_themesRequested = false;
        ShowThemesPage();
    }
    if (m_active && m_buttonBar) {
        // A graphic opened while the pages are up (a photo dropped in or opened from outside)
        // takes other pages than the one before: a page that no longer applies would show and
        // edit what is no longer there, so the design page takes its place.
        COptionsDlg::UpdatePageButtons();
        const int selected = m_buttonBar->GetSelectedPage();
        if (selected != 0 && m_buttonBar->IsPageDisabled(selected))
            GoHome();
    }
    return 1;
}
