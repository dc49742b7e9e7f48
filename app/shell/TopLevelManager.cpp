#include "app/shell/TopLevelManager.h"

#include "app/Resource.h"
#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/shell/HomePageManager.h"
#include "app/shell/MainWinManager.h"
#include "panels/PanelMessage.h"
#include "app/shell/StartPageManager.h"
#include "app/services/UIServices.h"
#include "app/dialogs/SplashDlg.h"
#include "app/shell/WidgetsDlg.h"
#include "framework/win/Afxwin.h"
#include "util/OnIdleManager.h"

#include <commctrl.h>

#include <new>

void RegisterCommonControls()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
}

// Builds the waiting pages (the editing pages and the start page's about pane) at the first idle
// moment, once the first window is drawn, unless a first use built them before, then draws the
// home page's card highlights: a click that needs the pages before then does not wait for them.
// Owned by the top-level manager; the idle manager deletes a consumer still registered when it
// goes first, which the owner is told of.
class CTopLevelManager::IdleBuild : public COnIdleConsumer {
public:
    explicit IdleBuild(const CTopLevelManager& owner) : m_owner(owner) {}
    ~IdleBuild() override { m_owner.m_idleBuild = nullptr; }
    int OnIdle(long) override
    {
        m_owner.BuildMainManager();
        if (CHomePageManager* home = m_owner.m_startPage ? m_owner.m_startPage->GetHomePage() : nullptr)
            home->CacheHighlights();
        if (COnIdleManager* manager = GetManager())
            manager->Unregister(this);  // once: later idle time leaves the pages as they are
        return 0;
    }

private:
    const CTopLevelManager& m_owner;
};

CTopLevelManager::CTopLevelManager()
    : m_startPage(nullptr), m_mainManager(nullptr), m_mainWaiting(false), m_idleBuild(nullptr), m_lastKind(-1)
{
    m_backgroundAllowed = 0;
}

CTopLevelManager::~CTopLevelManager()
{
    delete m_idleBuild;  // leaves the idle manager if still registered
    delete m_startPage;
    delete m_mainManager;
}

void CTopLevelManager::AttachChildren(CStartPageManager* startPage, CMainWinManager* mainManager)
{
    delete m_startPage;
    delete m_mainManager;
    m_startPage = startPage;
    m_mainManager = mainManager;
    m_mainWaiting = false;
}

CMainWinManager* CTopLevelManager::GetMainManager() const
{
    BuildMainManager();
    return m_mainManager;
}

bool CTopLevelManager::BuildMainManager() const
{
    if (!m_mainWaiting)
        return m_mainManager != nullptr;
    m_mainWaiting = false;
    if (m_startPage)
        m_startPage->MakeAboutPane();
    // Their pages are made of common controls, registered at the first idle moment: a build
    // before it (a start that opens a file) registers them first.
    RegisterCommonControls();
    // The splash window has gone by now: the build reports no steps.
    if (!m_mainManager->Create(m_parent, const_cast<CTopLevelManager*>(this), nullptr)) {
        delete m_mainManager;
        m_mainManager = nullptr;
        // As a start that could not build them would have said; the start page stays usable.
        InformError(g_ErrorSlotFree ? IDS_NO_MAIN_DIALOG : 0);
        return false;
    }
    return true;
}

int CTopLevelManager::Create(CWnd* parent, CWinManagerBase* owner, CSplashDlg* progress)
{
    if (!CWinManagerBase::Create(parent, owner, 0, 0, 0))
        return 0;
    // Without a message loop to give idle time (no application, or no window to build in) the
    // pages that wait for the first idle moment are built at once.
    CAppServicesHost* app = GetAppServicesHost();
    COnIdleManager* idle = app && parent && parent->GetSafeHwnd() ? app->GetIdleManager() : nullptr;
    m_startPage = new (std::nothrow) CStartPageManager;
    if (m_startPage && idle)
        m_startPage->WaitWithAboutPane();
    if (!m_startPage || !m_startPage->Create(parent, this, progress)) {
        delete m_startPage;
        m_startPage = nullptr;
        return 0;
    }
    m_mainManager = new (std::nothrow) CMainWinManager;
    if (!m_mainManager) {
        delete m_startPage;
        m_startPage = nullptr;
        return 0;
    }
    m_idleBuild = idle ? new (std::nothrow) IdleBuild(*this) : nullptr;
    if (m_idleBuild && idle->Register(m_idleBuild)) {
        m_mainWaiting = true;
        // The splash window's progress moves as far as when the pages were built here.
        for (int step = 0; step < 3; ++step)
            CSplashDlg::Step(progress);
        return 1;
    }
    delete m_idleBuild;
    m_idleBuild = nullptr;
    m_startPage->MakeAboutPane();
    RegisterCommonControls();
    if (!m_mainManager->Create(parent, this, progress)) {
        delete m_startPage;
        delete m_mainManager;
        m_startPage = nullptr;
        m_mainManager = nullptr;
        return 0;
    }
    return 1;
}

void CTopLevelManager::ActivateChild(int main)
{
    if (m_active)
        return;
    m_active = 1;
    if (main && GetMainManager())
        m_mainManager->Activate(1);
    else if (!main && m_startPage)
        m_startPage->Activate(1);
    RefreshCurrent(1, 1, 1, 1, 1);
}

bool CTopLevelManager::IsMainManagerActive() const
{
    return !m_mainWaiting && m_mainManager && m_mainManager->IsActive();
}

int CTopLevelManager::HandleMessage(CPanelMessage* message)
{
    if (!message)
        return 0;
    const int kind = message->GetKind();
    m_lastKind = kind;
    switch (kind) {
    case 1: case 2: case 3: case 4: case 7: case 8: case 9:
        if (m_startPage && m_startPage->IsActive())
            return m_startPage->HandleMessage(message);
        if (IsMainManagerActive())
            return m_mainManager->HandleMessage(message);
        break;
    default:
        break;
    }
    if (m_startPage)
        m_startPage->HandleMessage(message);
    // Waiting editing pages are laid out for the window's size when they are built; every
    // other message may be meant for them.
    if (m_mainWaiting && kind == 5)
        return 1;
    if (GetMainManager())
        m_mainManager->HandleMessage(message);
    return 1;
}

int CTopLevelManager::HandleCommand(const CString& command)
{
    m_lastCommand = command;
    // Only a shown page takes the focus: editing pages still waiting to be built have no part in
    // it, and it need not build them.
    if (m_startPage && m_mainWaiting && CommandStartsWith(command, "set focus"))
        return m_parent && m_parent->GetSafeHwnd() ? m_startPage->HandleCommand(command) : 0;
    if (!m_startPage || !GetMainManager())
        return 1;
    // The main dialog is the window the pages were made in.
    if (!m_parent || !m_parent->GetSafeHwnd())
        return 0;
    CWidgetsDlg* dialog = dynamic_cast<CWidgetsDlg*>(m_parent);
    if (m_startPage->IsActive() && CommandStartsWith(command, "type")) {
        if (CUIServices* services = dialog ? dialog->GetUIServices() : nullptr)
            services->m_holdCapture = 0;
        m_startPage->Deactivate();
        m_mainManager->SelectButton(1);
        m_mainManager->HandleCommand(command);
        m_mainManager->Activate(1);
        if (dialog)
            dialog->UpdateTitle();
        return 1;
    }
    if (m_mainManager->IsActive() && command.CompareNoCase("goto-designs") == 0) {
        m_mainManager->SelectPage(2);
        return 1;
    }
    if (command == "goto-init") {
        m_mainManager->Deactivate();
        m_startPage->Activate(1);
        g_MessageShown = 0;
        return 1;
    }
    if (CommandStartsWith(command, "goto-import")) {
        m_mainManager->Deactivate();
        m_startPage->Activate(1);
        m_startPage->HandleCommand(command);
        return 1;
    }
    if (CommandStartsWith(command, "goto-photoimport")) {
        m_mainManager->Deactivate();
        m_startPage->Activate(16);
        return 1;
    }
    if (CommandStartsWith(command, "droppedphoto")) {
        if (!m_mainManager->IsActive()) {
            m_startPage->Deactivate();
            m_mainManager->Activate(1);
        }
        m_mainManager->SelectButton(10);
        m_mainManager->ShowSelectedPage();
    }
    return m_startPage->HandleCommand(command) | m_mainManager->HandleCommand(command);
}

void CTopLevelManager::UpdateTooltipRect()
{
    if (!m_mainWaiting && m_mainManager)
        m_mainManager->UpdateTooltipRect();
}

void CTopLevelManager::Refresh(int, int, int background, int)
{
    // The pages paint themselves; with no page up, the client area is left plain.
    if (!background || !m_parent || !m_parent->GetSafeHwnd() || CurrentManager())
        return;
    CClientDC dc(m_parent);
    RECT client;
    m_parent->GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
}
