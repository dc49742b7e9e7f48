#include "app/shell/OutputPageManager.h"

#include "app/services/AppServices.h"
#include "app/windows/CompactRendererInt.h"
#include "document/RenderRequest.h"
#include "panels/PanelServices.h"
#include "output/OutputDlg.h"
#include "output/OutputResource.h"
#include "output/SaveAsDlg.h"

COutputPageManager::COutputPageManager() : CPromptPageManager(*TraitsFor(12)) {}

int COutputPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    SetPanel(CreateSavePanel<COutputDlg>(IDD_OUTPUT_PANEL, parent));
    return 1;
}

COutputDlg* COutputPageManager::GetOutputPanel() const { return dynamic_cast<COutputDlg*>(GetPanel()); }

void COutputPageManager::MakeCurrent()
{
    if (COutputDlg* panel = GetOutputPanel()) {
        panel->ShowProjectControls(GetPanelServices().IsPhotoHandlerActive() ? FALSE : TRUE);
        RecordPanelSize();
        // Back from a save page the graphic has not changed, so its export stands. This page
        // is made current again when it activates; that second call comes from no save page,
        // and the export on disk may be another graphic's.
        CWinManagerBase* leaving = CurrentManager();
        if (leaving && leaving != this && leaving->NeedsLeaveNotify())
            panel->SetReuseTempExport();
    }
    CPromptPageManager::MakeCurrent();
}

const char* COutputPageManager::SavedPromptDocument(int saved)
{
    // Only a save that added the graphic to the project says so.
    return saved == CSaveOwner::kSavedIntoProject ? "SysResources\\prompts\\saveok.web"
                                                   : "SysResources\\prompts\\savedisk.web";
}

void COutputPageManager::ShowSavedPrompt(int saved)
{
    CompactRendererInt* prompt = GetPrompt();
    if (!prompt)
        return;
    const CString document = saved != CSaveOwner::kNotSaved ? CString(SavedPromptDocument(saved))
                                                             : CString(m_traits.promptDocument);
    if (prompt->m_documentPath.CompareNoCase(GetRootPath() + document) == 0 && prompt->m_documentLoaded)
        return;
    // A prompt paints the picture it rendered last, whatever document it holds now.
    prompt->FreeBuffer();
    prompt->LoadWebFile(GetRootPath() + document);
    if (prompt->GetSafeHwnd())
        prompt->Invalidate(FALSE);
}

void COutputPageManager::Deactivate()
{
    // The saved prompt lasts one visit.
    ShowSavedPrompt(CSaveOwner::kNotSaved);
    CPromptPageManager::Deactivate();
}

void COutputPageManager::RenderWindow(CWnd* window)
{
    // The page shows what will be saved: the export, not a fresh render of the template.
    if (!window)
        return;
    if (COutputDlg* panel = GetOutputPanel())
        if (!panel->GetLastTempExport().IsEmpty())
            ShowPreviewImage(panel->GetLastTempExport(), 1);
}
