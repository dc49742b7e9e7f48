/*
 * Carries an edit through to the renderer in two steps that share one field, m_applyTimer, where
 * -1 means idle. A pass made while the timer runs is a draft; the timer event and a pending edit
 * both stop the timer first, so their pass finds the panel idle and renders in full quality.
 * UpdateConstraint and RenderGraphic each fetch the record and the operations manager anew and do
 * nothing when either is missing.
 */
#include "editors/TimerBasedDlg.h"

#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/RenderTimings.h"
#include "editors/SizeRules.h"
#include "panels/PanelServices.h"

IMPLEMENT_DYNAMIC(CTimerBasedDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CTimerBasedDlg, COptionsDlg)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CTimerBasedDlg::CTimerBasedDlg(UINT templateId, CWnd* parent)
    : COptionsDlg(templateId, parent), m_applyTimer(-1), m_savedCursor(nullptr)
{
}

CTimerBasedDlg::~CTimerBasedDlg() = default;

COptions* CTimerBasedDlg::CurrentRecord() { return GetPanelServices().GetOptions(); }

COperationsManager* CTimerBasedDlg::Operations() { return GetPanelServices().GetOperationsManager(); }

// A draft pass keeps the normal cursor, since the timer is running then. EndWaitCursor tests the
// same field, so the timer must not start or stop between the two calls.
void CTimerBasedDlg::BeginWaitCursor()
{
    if (m_applyTimer >= 0)
        return;
    m_savedCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

void CTimerBasedDlg::EndWaitCursor()
{
    if (m_applyTimer >= 0)
        return;
    ::SetCursor(m_savedCursor);
}

int CTimerBasedDlg::ApplyChanges(int force, bool showWaitCursor)
{
    if (showWaitCursor)
        BeginWaitCursor();
    // The quality and the request word must be set before RenderGraphic asks for the render. The
    // results of the steps are not checked.
    BeforeApply();
    UpdateConstraint(force);
    RenderGraphic();
    AfterApply();
    if (showWaitCursor)
        EndWaitCursor();
    return 1;
}

int CTimerBasedDlg::FitsGraphic()
{
    COptions* record = CurrentRecord();
    if (!record)
        return 1;
    return SizeRules::FitsGraphic(record->GetGraphicType(), GetCurrentMaxWidth(), GetCurrentMaxHeight(),
                                  record->GetPixelWidth(false), record->GetPixelHeight(false));
}

bool CTimerBasedDlg::UpdateConstraint(int force)
{
    COptions* record = CurrentRecord();
    COperationsManager* operations = Operations();
    if (!record || !operations)
        return false;
    // Quality 0 is the full render and 4 the draft; force wins over a running timer.
    if (IsTimerIdle() || force) {
        record->SetRenderQuality(0);
        record->SetEditInProgress(0);
    } else {
        record->SetRenderQuality(4);
        record->SetEditInProgress(1);
    }
    record->SetModified(true);
    operations->SetKeptRenderRequest(static_cast<DWORD>(FitsGraphic()));
    return true;
}

bool CTimerBasedDlg::RenderGraphic()
{
    COptions* record = CurrentRecord();
    COperationsManager* operations = Operations();
    if (!record || !operations)
        return false;
    operations->NotifySizeChanged(record, 1);
    return true;
}

void CTimerBasedDlg::StartApplyTimer()
{
    // A newer change drops the running timer, so the wait starts over.
    if (m_applyTimer >= 0)
        StopApplyTimer();
    CPanelServices& services = GetPanelServices();
    if (!services.HasTimerService())
        return;
    const UINT id = services.AllocTimer(this, LastRenderTime);
    // No free timer: the panel stays idle (-1) rather than keeping an id that never fires and
    // would hold every later render in draft quality.
    m_applyTimer = id > 0 ? static_cast<int>(id) : -1;
}

void CTimerBasedDlg::StopApplyTimer()
{
    if (m_applyTimer <= 0)
        return;
    CPanelServices& services = GetPanelServices();
    if (services.HasTimerService())
        services.FreeTimer(this, static_cast<UINT>(m_applyTimer));
    // The id is forgotten even without a timer service, so the panel ends up idle either way.
    m_applyTimer = -1;
}

void CTimerBasedDlg::OnTimer(UINT_PTR id)
{
    if (m_applyTimer > 0 && id == static_cast<UINT_PTR>(m_applyTimer)) {
        // Stopping first makes the timer one-shot and the panel idle; otherwise UpdateConstraint
        // would choose the draft again.
        StopApplyTimer();
        ApplyChanges(0, true);
        return;
    }
    Default();
}

void CTimerBasedDlg::ApplyPendingEdit()
{
    if (m_applyTimer > -1) {
        StopApplyTimer();
        ApplyChanges(0, true);
    }
}
