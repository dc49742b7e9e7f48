/*
 * Connects a run over project members to the running program. The three-argument function at the
 * end first lands pending panel edits, then builds a host on the stack and hands it to the run,
 * which calls back for the record, the wait cursor, the question per member and the writing of
 * files. The host keeps only the owner window and looks the program's services up afresh in each
 * call, so a service that is not there is skipped or answered as a failure.
 */
#include "app/shell/ProjectApplyHost.h"

#include <memory>

#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/dialogs/SaveProjectMemberDlg.h"
#include "app/services/UIServices.h"
#include "app/shell/MainWinManager.h"
#include "app/shell/TopLevelManager.h"
#include "app/shell/WidgetsDlg.h"
#include "bitmap/BitmapExporter.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/RenderRequest.h"
#include "navbar/NavBar.h"
#include "output/SaveResource.h"
#include "util/FileUtils.h"
#include "navbar/NavBarServices.h"

COptions* CAppProjectApplyHost::GetCurrentRecord()
{
    return GetOptions();
}

void CAppProjectApplyHost::BeginWait()
{
    if (CWidgetsDlg* dialog = GetMainDialog())
        if (CUIServices* services = dialog->GetUIServices())
            services->BeginWaitCursor();
}

void CAppProjectApplyHost::EndWait()
{
    if (CWidgetsDlg* dialog = GetMainDialog())
        if (CUIServices* services = dialog->GetUIServices())
            services->ReleaseCaptureCursor(0);
}

// Listeners are told before the render is asked for; with no operations manager the render still
// goes ahead.
void CAppProjectApplyHost::RecordChanged(COptions& record)
{
    if (COperationsManager* operations = GetOperationsManager())
        operations->NotifyChanged(&record, 0, kChangeAll);
    RenderWithFlags(1, 1);
}

// An answer other than the three named ones, including a dialog that could not open (-1), counts
// as cancel, so a member is not saved by accident.
int CAppProjectApplyHost::AskSaveMember(CString& fileName, CString& folder)
{
    CSaveProjectMemberDlg dialog(fileName, folder, m_owner);
    const INT_PTR answer = dialog.DoModal();
    switch (answer) {
    case IDOK:
        return kMemberSave;
    case CSaveProjectMemberDlg::kSaveAll:
        return kMemberSaveAll;
    case CSaveProjectMemberDlg::kDontSave:
        return kMemberDontSave;
    default:
        return kMemberCancel;
    }
}

bool CAppProjectApplyHost::IsNavBarMode()
{
    COperationsManager* operations = GetOperationsManager();
    return operations && operations->IsNavBarMode();
}

// Save reports success with a nonzero value, the opposite of ExportToFile below, where 0 means
// success.
bool CAppProjectApplyHost::SaveNavBar(const CString& stylePath, const CTime& time)
{
    CNavBar* bar = GetNavBarServices().GetNavBar();
    return bar && bar->Save(stylePath, &time, true, false) != 0;
}

bool CAppProjectApplyHost::ExportImage(COptions&, const CString& path, bool preview)
{
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, preview ? 1 : 0));
    if (!exporter)
        return false;
    // The image writer replaces the old image only once the new one is complete.
    return exporter->ExportToFile(path, 0) == 0;
}

void CAppProjectApplyHost::ReportFailure(const CString& path)
{
    ReportWarning(IDS_SAVE_STYLE_NOT_SAVED, static_cast<const char*>(path));
}

// A missing link in this chain of managers skips only the landing of pending edits; the run still
// takes place.
void ApplyChangesToProjectGraphics(const std::vector<CString>& members, int mode, CWnd* owner)
{
    // The edit carried over is the one the user made last, even one still waiting on a panel's
    // timer: it lands now, before the run copies the record, not on a member later.
    if (CWidgetsDlg* dialog = GetMainDialog())
        if (CTopLevelManager* top = dynamic_cast<CTopLevelManager*>(dialog->GetTopLevelManager()))
            if (CMainWinManager* main = top->GetBuiltMainManager())
                main->ApplyPendingEdits();
    CAppProjectApplyHost host(owner);
    ApplyChangesToProjectGraphics(host, members, mode);
}
