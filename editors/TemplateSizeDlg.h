// CTemplateSizeDlg: the size panel of the size page (dialog 1889): the CSizeDlg controls and
// the width control of templates whose design holds a width-controlled object (a text box, or
// the buttons of a navigation bar, whose width the user fixes while the rest of the graphic
// scales): a manual width edit and slider, a width-mode combo, "&100%" and a check box. In
// navigation-bar mode it edits the bar: its width field is the bar's, the width mode is the
// bar's button sizing and the gap between buttons scales with the graphic.
#pragma once

#include "editors/SizeDlg.h"
#include "framework/win/ComboBox.h"

class CTemplateSizeDlg : public CSizeDlg {
    DECLARE_DYNAMIC(CTemplateSizeDlg)
public:
    explicit CTemplateSizeDlg(CObject* pageManager);
    ~CTemplateSizeDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    bool BeforeApply() override;
    int FitsGraphic() override;
    bool UpdateConstraint(int force) override;
    bool IsTimerIdle() override;
    bool AfterApply() override;
    void SetWidth(double width) override;
    int UpdateControlStates() override;
    int ApplySize(int flags) override;
    void InitControls() override;
    void SetupSlider() override;
    int GetGraphicWidth() override;
    int GetGraphicHeight() override;
    bool ReadSizeFromStyle() override;
    virtual void SetupWidthSlider();

    double GetConstrainedPixels() const;
    void SetWidthLabel();
    void FillWidthModeCombo(BOOL enable);
    void SyncWidthModeCombo();

    double GetConstrainedWidth() const { return m_constrainedWidth; }
    bool IsManualWidth() const { return m_manualWidth != 0; }
    bool IsConstraintChanged() const { return m_constraintChanged != 0; }
    double GetButtonSpacing() const { return m_buttonSpacing; }
    CSquareRootSlider* GetWidthSlider() const { return m_widthSlider; }

protected:
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
    afx_msg void OnTextWidthCheck();
    afx_msg void OnUpdateManualWidth();
    afx_msg void OnKillFocusManualWidth();
    afx_msg void OnWidthModeChange();
    afx_msg void OnFullSize();
    DECLARE_MESSAGE_MAP()

    CWnd m_fullSizeButton;
    CComboBox m_widthModeCombo;
    CWnd m_unitLabel;
    CWnd m_widthLabel;
    CWnd m_widthGroup;
    CWnd m_textWidthCheck;
    CWnd m_manualWidthEdit;
    double m_constrainedWidth;
    double m_lastSetConstrainedWidth;
    CSquareRootSlider* m_widthSlider;
    int m_manualWidth;
    int m_constraintChanged;
    double m_buttonSpacing;
};
