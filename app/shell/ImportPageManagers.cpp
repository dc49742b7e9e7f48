/*
 * Builds two pages that each join a prompt to a browsing dialog inside the main one. The base
 * class's Create comes first, then CreatePagePanel makes the dialog hidden and SetPanel hands it
 * over; later calls get it back from m_panel by a cast. A parent without a window gives a page
 * without a panel, so the dialog getters can return null.
 */
#include "app/shell/ImportPageManagers.h"

#include "app/services/AppServices.h"
#include "app/shell/FolderSelectionDlg.h"
#include "app/ImportPagesResource.h"
#include "app/shell/LoadDlg.h"
#include "app/shell/StartPageManager.h"

#include <new>

namespace {

const CPageTraits kImportPage = {3, 115, "SysResources\\prompts\\import.web", false, false, false};

// A page's browsing panel made hidden in the main dialog; null when it cannot be made.
template <class Dialog>
Dialog* CreatePagePanel(CWinManagerBase* owner, UINT templateId, CWnd* parent, const CString& initialPath)
{
    Dialog* dialog = new (std::nothrow) Dialog(owner);
    if (!dialog || !dialog->CreatePanel(templateId, parent, initialPath)) {
        // CreatePanel can fail after the dialog's window exists, for instance when a child control
        // cannot be made, so the window is destroyed before the object.
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        delete dialog;
        return nullptr;
    }
    dialog->ShowWindow(SW_HIDE);
    return dialog;
}

}  // namespace

CImportPageManager::CImportPageManager() : CPromptPageManager(kImportPage) {}

int CImportPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!parent || !parent->GetSafeHwnd())
        return 1;  // a page without windows
    CLoadDlg* dialog = CreatePagePanel<CLoadDlg>(this, IDD_IMPORT_DIALOG, parent, GetRootPath());
    if (!dialog)
        return 0;
    SetPanel(dialog);
    return 1;
}

bool CImportPageManager::IsPhotosMode() const
{
    // The import dialog asks this page, and the page asks its owner. An owner that is not a start
    // page means no photo mode.
    const CStartPageManager* start = dynamic_cast<const CStartPageManager*>(m_owner);
    return start && start->m_importPhotos;
}

CLoadDlg* CImportPageManager::GetLoadDialog() const
{
    return dynamic_cast<CLoadDlg*>(m_panel);
}

// The result of TraitsFor is dereferenced untested, so there must be an entry for type 6.
CExportFolderPageManager::CExportFolderPageManager() : CPromptPageManager(*TraitsFor(6)) {}

int CExportFolderPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!parent || !parent->GetSafeHwnd())
        return 1;
    // The dialog starts with an empty path; SetFolder supplies the folder afterwards.
    CFolderSelectionDlg* dialog = CreatePagePanel<CFolderSelectionDlg>(this, IDD_FOLDER_SELECTION, parent, CString());
    if (!dialog)
        return 0;
    SetPanel(dialog);
    return 1;
}

void CExportFolderPageManager::SetFolder(const CString& path)
{
    // Without a panel the path is dropped, not kept for later.
    if (CFolderSelectionDlg* dialog = GetFolderDialog())
        dialog->AssignCurrentFolder(path);
}

void CExportFolderPageManager::FocusPanel()
{
    if (m_panel && m_panel->GetSafeHwnd())
        m_panel->SetFocus();
    // The page is activated even when there is no panel to take the focus.
    Activate(1);
}

CFolderSelectionDlg* CExportFolderPageManager::GetFolderDialog() const
{
    return dynamic_cast<CFolderSelectionDlg*>(m_panel);
}
