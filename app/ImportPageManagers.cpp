/*
 * Two prompt pages whose panel is a dialog, one for loading a file and one for choosing a folder.
 * Both Create methods build the base page first, then make the dialog under the given parent, hide
 * it and hand it over with SetPanel. The dialog getters recover it from m_panel by a checked cast,
 * so they answer null while the panel is no such dialog.
 */
#include "app/ImportPageManagers.h"

#include "app/AppServices.h"
#include "app/FolderSelectionDlg.h"
#include "app/ImportPagesResource.h"
#include "app/LoadDlg.h"
#include "app/StartPageManager.h"

#include <new>

namespace {

const CPageTraits kImportPage = {3, 115, "SysResources\\prompts\\import.web", false, false, false};

}  // namespace

CImportPageManager::CImportPageManager() : CPromptPageManager(kImportPage) {}

int CImportPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    // Success here does not mean that a dialog exists, so users of GetLoadDialog must expect null.
    if (!parent || !parent->GetSafeHwnd())
        return 1;  // a page without windows
    CLoadDlg* dialog = new (std::nothrow) CLoadDlg(this);
    if (!dialog || !dialog->CreatePanel(IDD_IMPORT_DIALOG, parent, GetRootPath())) {
        // CreatePanel can fail with the window already made, so the window goes before its object.
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        delete dialog;
        return 0;
    }
    dialog->ShowWindow(SW_HIDE);
    SetPanel(dialog);
    return 1;
}

bool CImportPageManager::IsPhotosMode() const
{
    // The flag is read from the owner at each call; an owner that is no start page means false.
    const CStartPageManager* start = dynamic_cast<const CStartPageManager*>(m_owner);
    return start && start->m_importPhotos;
}

CLoadDlg* CImportPageManager::GetLoadDialog() const
{
    return dynamic_cast<CLoadDlg*>(m_panel);
}

CExportFolderPageManager::CExportFolderPageManager() : CPromptPageManager(*TraitsFor(6)) {}

int CExportFolderPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!parent || !parent->GetSafeHwnd())
        return 1;
    CFolderSelectionDlg* dialog = new (std::nothrow) CFolderSelectionDlg(this);
    if (!dialog || !dialog->CreatePanel(IDD_FOLDER_SELECTION, parent, CString())) {
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        delete dialog;
        return 0;
    }
    dialog->ShowWindow(SW_HIDE);
    SetPanel(dialog);
    return 1;
}

void CExportFolderPageManager::SetFolder(const CString& path)
{
    // Without a dialog the path is dropped, not kept for later.
    if (CFolderSelectionDlg* dialog = GetFolderDialog())
        dialog->AssignCurrentFolder(path);
}

void CExportFolderPageManager::FocusPanel()
{
    if (m_panel && m_panel->GetSafeHwnd())
        m_panel->SetFocus();
    Activate(1);
}

CFolderSelectionDlg* CExportFolderPageManager::GetFolderDialog() const
{
    return dynamic_cast<CFolderSelectionDlg*>(m_panel);
}
