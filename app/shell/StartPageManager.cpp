/*
 * Runs the start pages behind one button bar. Clicks, function keys and commands become page ids,
 * and SelectPane either switches to the page or carries out the action the id stands for. Create
 * makes the bar and the home page at once, while the about pane may be put off and the import page
 * waits for its first use. The bar and pages are owned here, and messages are passed on to the
 * pages that exist. Mouse presses and moves count only between Activate and Deactivate, which set
 * and clear m_active.
 */
#include "app/shell/StartPageManager.h"

#include "app/shell/AboutDlg.h"
#include "app/services/AppServices.h"
#include "app/shell/HomePageManager.h"
#include "panels/PanelMessage.h"
#include "app/shell/ImportPageManagers.h"
#include "app/shell/PageButtonDefs.h"
#include "app/dialogs/SplashDlg.h"
#include "app/services/UIServices.h"
#include "app/shell/VyButtonWindow.h"
#include "app/shell/WidgetsDlg.h"

#include <new>

// Position counts here: the zeros fill six slots so that 19 comes last of the eleven.
// kStartButtons holds the same five ids without gaps.
const int CStartPageManager::kStartPanes[11] = {1, 21, 15, 18, 0, 0, 0, 0, 0, 0, 19};

namespace {

const int kStartButtons[] = {1, 15, 18, 19, 21};
const int kTutorialHelp = 900;

}  // namespace

CStartPageManager::CStartPageManager()
    : m_importPhotos(0), m_buttonBar(nullptr), m_homePage(nullptr), m_aboutPane(nullptr), m_importPage(nullptr), m_importTried(false), m_aboutWaiting(false)
{
    m_backgroundAllowed = 0;  // the start page shows its bar and its panes, never the background
}

CStartPageManager::~CStartPageManager()
{
    // Cleared only while it still names this bar, so a bar that another page has made current is
    // left alone.
    if (CurrentButtonBar() == m_buttonBar)
        SetCurrentButtonBar(nullptr);
    delete m_buttonBar;
    delete m_homePage;
    delete m_aboutPane;
    delete m_importPage;
}

int CStartPageManager::Create(CWnd* parent, CWinManagerBase* owner, CSplashDlg* progress)
{
    if (!CWinManagerBase::Create(parent, owner, 0, 0, 0))
        return 0;
    m_buttonBar = new (std::nothrow) VyButtonWindow;
    if (!m_buttonBar)
        return 0;
    m_buttonBar->CreatePageDescriptors(kStartButtons, (int)(sizeof kStartButtons / sizeof kStartButtons[0]));
    CSplashDlg::Step(progress);
    if (!m_aboutWaiting)
        BuildAboutPane();
    CSplashDlg::Step(progress);
    m_homePage = new (std::nothrow) CHomePageManager;
    // Has to come before the home page's Create. One flag puts off both the about pane and the
    // highlights.
    if (m_homePage && m_aboutWaiting)
        m_homePage->WaitWithHighlights();
    if (!m_homePage || !m_homePage->Create(parent, this, 0, "SysResources\\prompts\\start.web",
                                           "SysResources\\Graphics\\graphictypes.web", 0.15, 0.2, 0.2)) {
        // Only the home page is undone; the bar and any about pane stay with this object until its
        // destructor.
        delete m_homePage;
        m_homePage = nullptr;
        return 0;
    }
    CSplashDlg::Step(progress);
    if (parent && parent->GetSafeHwnd()) {
        RECT client;
        parent->GetClientRect(&client);
        // The bar takes the same 0.15 share of the width that the pages are given as their left
        // edge. The fraction is cut: a client 1010 wide gives 151.
        RECT bar = {client.left, client.top, client.left + (int)((client.right - client.left) * 0.15), client.bottom};
        // A bar whose buttons cannot be shown (their faces are missing) has recorded why; the
        // pages stay usable through their keys and commands.
        m_buttonBar->Create(parent, bar, 0xffff, SS_BLACKFRAME);
    }
    CSplashDlg::Step(progress);
    return 1;
}

void CStartPageManager::MakeAboutPane()
{
    if (!m_aboutWaiting)
        return;
    // Cleared before the attempt, so the pane is tried once; if that fails, GetAboutPane answers
    // null from then on.
    m_aboutWaiting = false;
    BuildAboutPane();
}

void CStartPageManager::BuildAboutPane()
{
    CAboutPaneManager* about = new (std::nothrow) CAboutPaneManager;
    // The pane is optional: on failure m_aboutPane stays null, and its users test for that.
    if (about && about->Create(m_parent, this, 0.15, 0.1, 0.4))
        m_aboutPane = about;
    else
        delete about;
}

CWinManagerBase* CStartPageManager::MakeImportPage()
{
    if (m_importPage || m_importTried)
        return m_importPage;
    // Marks the attempt, not its success, so a failed import page is not built again on every
    // request.
    m_importTried = true;
    CImportPageManager* import = new (std::nothrow) CImportPageManager;
    if (import && import->Create(m_parent, this, 0.15, 0.1, 0.4))
        m_importPage = import;
    else
        delete import;
    return m_importPage;
}

void CStartPageManager::PlaceBar()
{
    if (!m_buttonBar || !m_buttonBar->GetSafeHwnd() || !m_parent || !m_parent->GetSafeHwnd())
        return;
    RECT client;
    m_parent->GetClientRect(&client);
    const int width = (int)(0.15 * client.right);
    // The flags follow m_active, so a resize while other pages are in front does not bring this
    // bar up.
    m_buttonBar->SetWindowPos((HWND)nullptr, client.left, 0, width, client.bottom,
                              SWP_NOZORDER | (m_active ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (m_active)
        ::RedrawWindow(m_buttonBar->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CStartPageManager::Activate(int pageId)
{
    // Set before the early return, so the page counts as active even without a parent or a bar.
    m_active = 1;
    if (!m_parent || !m_buttonBar)
        return;
    CWidgetsDlg* dialog = GetMainDialog();
    if (dialog && dialog->GetUIServices())
        dialog->GetUIServices()->ReleaseCaptureCursor(0);
    SetCurrentButtonBar(m_buttonBar);
    m_backgroundAllowed = 0;
    m_buttonBar->ShowPages(kStartPanes, 0);
    if (m_buttonBar->GetSafeHwnd()) {
        m_buttonBar->ShowWindow(SW_SHOW);
        m_buttonBar->Invalidate();
        m_buttonBar->UpdateWindow();
    }
    m_buttonBar->ActivatePage(pageId);
    // Every id but 16 leads to the home page. Unlike SelectPane, this sends no command for 15 or
    // 21 and leaves the other pages as they are.
    if (pageId == 16) {
        if (MakeImportPage())
            m_importPage->Activate(1);
    } else if (m_homePage) {
        m_homePage->ActivatePage();
    }
    if (dialog && dialog->GetSafeHwnd()) {
        dialog->SetFocus();
        dialog->UpdateTitle();
    }
}

void CStartPageManager::Deactivate()
{
    if (!m_active)
        return;
    m_active = 0;
    if (m_buttonBar && m_buttonBar->GetSafeHwnd())
        m_buttonBar->ShowWindow(SW_HIDE);
    // All the pages are told, whichever was showing, so none stays active behind the hidden bar.
    if (m_aboutPane)
        m_aboutPane->Deactivate();
    if (m_importPage)
        m_importPage->Deactivate();
    if (m_homePage)
        m_homePage->Deactivate();
}

void CStartPageManager::SelectPane(int pageId)
{
    CWidgetsDlg* dialog = GetMainDialog();
    switch (pageId) {
    case 16:
        if (m_homePage)
            m_homePage->Deactivate();
        if (m_aboutPane)
            m_aboutPane->Deactivate();
        if (MakeImportPage()) {
            m_importPage->RenderWindows(0, 1, 1, 1, 1);
            m_importPage->Activate(1);
        }
        return;
    // 18 and 19 are actions, not pages: they return before any page is deactivated, so the current
    // one stays up.
    case 18:
        if (CWinApp* app = AfxGetApp())
            app->WinHelp(kTutorialHelp, HELP_CONTEXT);
        return;
    case 19:
        // Posted, not sent, so the click or key being handled here finishes before the dialog
        // starts to close.
        if (dialog && dialog->GetSafeHwnd())
            dialog->PostMessage(WM_CLOSE);
        return;
    default:
        break;
    }
    // Ids 1, 15 and 21 all show the home page, so the other two pages step back first.
    if (m_aboutPane)
        m_aboutPane->Deactivate();
    if (m_importPage)
        m_importPage->Deactivate();
    if (m_homePage)
        m_homePage->ActivatePage();
    if (dialog && dialog->GetSafeHwnd()) {
        // Drops the repaint pending for the dialog's whole client area; what the page switch has
        // to show must be drawn without it.
        dialog->ValidateRect(nullptr);
        dialog->SetFocus();
    }
    // Sent last, when the home page is already active and the focus is set.
    if (pageId == 15)
        SendAppCommand("type-projects");
    else if (pageId == 21)
        SendAppCommand("type-navbars");
}

CWinManagerBase* CStartPageManager::FirstActiveChild() const
{
    CWinManagerBase* children[] = {m_homePage, m_aboutPane, m_importPage};
    for (CWinManagerBase* child : children)
        if (child && child->IsActive())
            return child;
    return nullptr;
}

int CStartPageManager::HandleCommand(const CString& command)
{
    if (m_buttonBar && CommandStartsWith(command, "goto-import") && m_buttonBar->GetSelectedPage() != 16) {
        CString tail = command.Right(7);
        // "goto-import-photos" ends in the seven characters "-photos" and sets the flag; plain
        // "goto-import" ends in "-import" and clears it. This is settled before SelectPane shows
        // the page.
        m_importPhotos = command.GetLength() >= 7 && tail.CompareNoCase("-photos") == 0;
        m_buttonBar->ActivatePage(16);
        SelectPane(16);
        return 1;
    }
    // The base sees the command before "goto-init" is acted on, and its answer is not used; only
    // the import switch above answers 1.
    CWinManagerBase::HandleCommand(command);
    if (CommandStartsWith(command, "goto-init"))
        Activate(1);
    return 0;
}

int CStartPageManager::HandleMessage(CPanelMessage* message)
{
    if (!message)
        return 0;
    int x = 0, y = 0;
    message->GetParams(&x, &y);
    switch (message->GetKind()) {
    // This is message kind 16, not page id 16. It goes back to page 1 first, so the press below is
    // judged with the import page already left.
    case 16:
        if (m_buttonBar && m_active) {
            m_buttonBar->ActivatePage(1);
            SelectPane(1);
        }
        // The click that ended the import is still a click.
        [[fallthrough]];
    case 1: {
        if (!m_buttonBar || !m_active)
            return 0;
        const int before = m_buttonBar->GetSelectedPage();
        // The import page has no button on this bar (Home stays selected under it): a press on
        // the selected button leaves it too.
        const bool leavesImport = m_importPage && m_importPage->IsActive() && m_buttonBar->PageAt(x, y) == before;
        const int now = m_buttonBar->Press(x, y);
        // The bar's selection is put back, but now keeps 18, so SelectPane below still opens the
        // help.
        if (now == 18)
            m_buttonBar->ReselectPrevious();  // the tutorial opens help; the page stays
        if (now != before || leavesImport) {
            // Photos are asked for only by command, so reaching the import page from the bar
            // clears the flag.
            if (now == 16)
                m_importPhotos = 0;
            SelectPane(now);
        }
        // Looked up after any switch, so a page that the press has just opened receives the same
        // press.
        CWinManagerBase* child = FirstActiveChild();
        return child ? child->HandleMessage(message) : 1;
    }
    case 3:
        if (!m_active)
            return 0;
        if (m_aboutPane && m_aboutPane->IsActive())
            m_aboutPane->HandleMessage(message);
        if (m_importPage && m_importPage->IsActive())
            m_importPage->HandleMessage(message);
        if (m_buttonBar)
            m_buttonBar->TrackHover(x, y);
        if (m_homePage)
            m_homePage->HandleMessage(message);
        return 1;
    case 4: {
        if (m_buttonBar)
            m_buttonBar->ShowAllPanes();
        CWinManagerBase* children[] = {m_homePage, m_aboutPane, m_importPage};
        for (CWinManagerBase* child : children)
            if (child && child->IsActive())
                child->HandleMessage(message);
        return 1;
    }
    case 5:
        // The bar is placed first, then the pages are told whether they are active or not, so one
        // shown later has also heard of the new size.
        if (m_buttonBar && m_homePage && (m_aboutPane || m_aboutWaiting)) {
            PlaceBar();
            m_homePage->HandleMessage(message);
            if (m_aboutPane)  // a waiting pane is laid out for the window's size when made
                m_aboutPane->HandleMessage(message);
            if (m_importPage)
                m_importPage->HandleMessage(message);
        }
        return CWinManagerBase::HandleMessage(message);
    case 7: {
        const CKeyMessage* key = static_cast<const CKeyMessage*>(message);
        // Swallowed here, so none of the pages sees these three keys.
        if (key->m_key == VK_TAB || key->m_key == VK_RETURN || key->m_key == VK_SPACE)
            return 1;
        // The command does not use the key up: it still goes on to the pages and the base below.
        if (key->m_key == 'N')
            SendAppCommand("type-navbars");
        else if (key->m_key >= VK_F2 && key->m_key <= VK_F12 && m_buttonBar) {
            int id = m_buttonBar->PageForKey(key->m_key);
            // Import has no button on this bar but keeps its key: the page of the Import card.
            CButtonDef import;
            if (!id && MakePageButtonDef(16, &import) && key->m_key == import.m_shortcut)
                id = 16;
            const bool onImport = m_importPage && m_importPage->IsActive();
            // The selected page's own key normally does nothing. With import open over a selected
            // page 1, the second test lets the key for page 1 through, so it leads back.
            if (id && (id != m_buttonBar->GetSelectedPage() || (onImport && id != 16))) {
                // Help leaves the bar's selection alone; the mouse path gets the same result by
                // undoing it with ReselectPrevious.
                if (id != 18)
                    m_buttonBar->ActivatePage(id);
                if (id == 16)
                    m_importPhotos = 0;
                SelectPane(id);
                return 1;
            }
        }
        // Keys not used above go to both pages without asking whether they are active, and the
        // base gives the answer.
        if (m_importPage)
            m_importPage->HandleMessage(message);
        if (m_homePage)
            m_homePage->HandleMessage(message);
        return CWinManagerBase::HandleMessage(message);
    }
    default:
        return CWinManagerBase::HandleMessage(message);
    }
}
