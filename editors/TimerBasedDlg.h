// CTimerBasedDlg: a docked editor panel that applies every change twice: at once in draft
// render quality while a one-shot apply timer runs, and again in full quality when the timer
// fires without a newer change. The timer's period is the time the latest render took, so a
// fast machine sees the full-quality result sooner.
//
// Protocol of a timed edit: StartApplyTimer, then ApplyChanges(0, true), which renders in draft
// quality; when the user pauses for the length of the latest render the timer's pass renders in
// full quality under the wait cursor. ApplyChanges(1, ...) renders in full quality at once.
// Hiding the panel applies a pending change in full quality.
#pragma once

#include "panels/OptionsDlg.h"

class COptions;
class COperationsManager;

class CTimerBasedDlg : public COptionsDlg {
    DECLARE_DYNAMIC(CTimerBasedDlg)
public:
    CTimerBasedDlg(UINT templateId, CWnd* parent);
    ~CTimerBasedDlg() override;

    void ApplyPendingEdit() override;

    // The apply sequence: BeforeApply, UpdateConstraint, RenderGraphic, AfterApply; answers 1.
    virtual int ApplyChanges(int force, bool showWaitCursor);
    virtual bool BeforeApply() { return true; }
    // 1 when the renderer must lay the page out again (the graphic does not fit the limits).
    virtual int FitsGraphic();
    // Sets the render quality (full when idle or forced, else draft) and the render flag word.
    virtual bool UpdateConstraint(int force);
    virtual bool IsTimerIdle() { return m_applyTimer <= -1; }
    virtual bool RenderGraphic();
    virtual bool AfterApply() { return true; }
    virtual double GetMinWidth() { return 2.0; }
    virtual double GetMaxWidth() { return 1500.0; }
    virtual double GetMinHeight() { return 2.0; }
    virtual double GetMaxHeight() { return 1500.0; }
    virtual double GetCurrentMinWidth() { return GetMinWidth(); }
    virtual double GetCurrentMaxWidth() { return GetMaxWidth(); }
    virtual double GetCurrentMinHeight() { return GetMinHeight(); }
    virtual double GetCurrentMaxHeight() { return GetMaxHeight(); }

    // A timer that cannot be had leaves the panel idle: the change it would have waited for is
    // rendered at once in full quality instead of staying a draft.
    void StartApplyTimer();
    void StopApplyTimer();
    void BeginWaitCursor();
    void EndWaitCursor();
    int GetApplyTimer() const { return m_applyTimer; }

protected:
    static COptions* CurrentRecord();
    static COperationsManager* Operations();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    int m_applyTimer;
    HCURSOR m_savedCursor;
};
