/*
 * Runs the navigation-bar page and keeps one snapshot of the shared bar together with its mode
 * flag. KeepNavBar fills the snapshot and RestoreNavBar writes it back, so a restore before any
 * keep only sets the mode to 0.
 */
#include "app/shell/NavBarsPageManager.h"

#include "framework/win/Afxwin.h"

#include "app/services/AppServices.h"
#include "document/OperationsManager.h"
#include "editors/NavBarDialog.h"
#include "editors/NavBarEditorResource.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"

#include <new>

CNavBarsPageManager::CNavBarsPageManager()
    : CPromptPageManager(*TraitsFor(11)), m_navBarPanel(nullptr), m_keptNavBar(nullptr), m_keptNavBarMode(0)
{
}

CNavBarsPageManager::~CNavBarsPageManager()
{
    delete m_keptNavBar;
}

int CNavBarsPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    m_navBarPanel = CreateSavePanel<CNavBarDialog>(IDD_NAVBAR_EDITOR, parent);
    if (!m_navBarPanel)
        return 0;
    m_panel = m_navBarPanel;
    RecordPanelSize();
    return 1;
}

void CNavBarsPageManager::KeepNavBar()
{
    // Allocated once and overwritten by later calls; if the allocation fails, the mode is still
    // kept, without a bar.
    if (!m_keptNavBar)
        m_keptNavBar = new (std::nothrow) CNavBar;
    COperationsManager* operations = GetOperationsManager();
    if (!operations)
        return;
    m_keptNavBarMode = operations->IsNavBarMode();
    // Outside bar mode an older copy stays in memory, but the kept mode of 0 stops a restore from
    // using it.
    if (m_keptNavBarMode && m_keptNavBar)
        m_keptNavBar->CopyFrom(GetNavBarServices().GetNavBar());
}

void CNavBarsPageManager::RestoreNavBar()
{
    COperationsManager* operations = GetOperationsManager();
    CNavBar* bar = GetNavBarServices().GetNavBar();
    if (!operations || !bar)
        return;
    operations->SetNavBarMode(m_keptNavBarMode);
    if (m_keptNavBarMode && m_keptNavBar)
        bar->CopyFrom(m_keptNavBar);
}
