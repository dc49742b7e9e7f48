// CSizeDlg: the size panel over the timed apply of CTimerBasedDlg: a width edit, a height edit
// and a size slider that keep the graphic's aspect ratio, within 2 and 1500 pixels. Widths and
// heights are kept without the shadow allowance; the edits show them with it. A typed size is
// held in the controls (the pending edit) until Enter, focus loss or ApplyPendingEdit (every path
// that reads or keeps the graphic) commits it; the slider applies as it moves. Its one concrete form is the template size panel (CTemplateSizeDlg),
// which supplies the operations left pure here.
#pragma once

#include "editors/TimerBasedDlg.h"

class CSquareRootSlider;

class CSizeDlg : public CTimerBasedDlg {
    DECLARE_DYNAMIC(CSizeDlg)
public:
    // ApplySize flags.
    enum {
        kWidthEdit = 1,
        kHeightEdit = 2,
        kManualWidth = 4,
        kSizeSlider = 8,
        kWidthSlider = 16,
        kWidthMode = 32,
        kAllControls = 127,
    };

    // The page manager that made the panel; the window is created later, in the main dialog.
    CSizeDlg(UINT templateId, CObject* pageManager);
    ~CSizeDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    int OnActivatePanel() override;
    // A size typed and not yet committed is committed as focus loss would (held to the limits,
    // the edits showing what is used), then rendered in full quality with the timed change.
    void ApplyPendingEdit() override;
    int GetInitialFocusId() override;
    void ApplyToStyle() override;
    int GetPixelsItem(int id) override;
    int SetPixelsItem(int id, int value) override;
    bool BeforeApply() override;
    bool AfterApply() override { return true; }

    virtual void SetWidth(double width) = 0;
    virtual int UpdateControlStates();
    virtual int ApplySize(int flags);
    virtual void InitControls() { SetupSlider(); }
    virtual void SetupSlider() = 0;
    virtual int GetGraphicWidth() = 0;
    virtual int GetGraphicHeight() = 0;
    virtual bool ReadSizeFromStyle();

    // Sets the updating flag around ApplySize(flags) and shows the controls at once.
    int UpdateControls(int flags);
    // The width (height) without shadow allowance whose whole graphic is the given pixels;
    // sets the pending scale.
    double ScaleForWidth(double pixels);
    double ScaleForHeight(double pixels);
    void UpdateAspectRatio();
    void SetSliderRange(double minimum, double maximum);
    void ResetToFullSize();
    int GetScaledWidthWithShadow();
    int GetScaledHeightWithShadow();

    double GetAspectRatio() const { return m_aspectRatio; }
    double GetAppliedScale() const { return m_appliedScale; }
    double GetPendingScale() const { return m_pendingScale; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    double GetMinimumScale() const { return m_minimumScale; }
    bool IsMeasured() const { return m_measured != 0; }
    bool HasPendingEdit() const { return m_pendingEdit != 0; }
    CSquareRootSlider* GetSizeSlider() const { return m_sizeSlider; }

protected:
    static bool IsNavBarMode();
    // The scale that makes the size with shadow, extentAt(scale), reach pixels (or the bar's
    // rendered size in navigation-bar mode); answers the size without shadow at that scale.
    double ScaleForExtent(double pixels, bool widths);
    void OnTypedSize(bool width);
    // The whole width or height (shadow allowance included; the bar's in navigation-bar mode)
    // that the pending scale gives.
    double PendingExtent(bool widths);

    afx_msg void OnUpdateWidthEdit();
    afx_msg void OnUpdateHeightEdit();
    afx_msg void OnKillFocusSizeEdit();
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPropertyCommand(UINT id);
    DECLARE_MESSAGE_MAP()

    CWnd m_sizeGroup;
    CWnd m_widthEdit;
    CWnd m_heightEdit;
    CObject* m_pageManager;
    double m_aspectRatio;
    double m_appliedScale;
    double m_pendingScale;
    double m_width;
    double m_height;
    int m_roundedHeight;
    int m_roundedWidth;
    int m_updating;
    CSquareRootSlider* m_sizeSlider;
    int m_measured;
    double m_minimumScale;
    int m_pendingEdit;
    // The edit holds text that is no size: committing it puts the graphic's size back.
    int m_typedNoSize = 0;
    // A typed number the limits changed, said at the edit typed in when it is committed: that
    // edit (0 for none), its name and the range its number may take (its own limits, narrowed
    // to those that keep the other side inside its limits), and the other side's edit, name and
    // limits where those narrowed it (0 for none).
    struct HeldValue {
        int edit = 0;
        const char* name = "";
        double minimum = 0.0, maximum = 0.0;
        int otherEdit = 0;
        const char* otherName = "";
        double otherMinimum = 0.0, otherMaximum = 0.0;
        bool atOtherBound = false;  // the number kept is the one the other side's limit gives
        bool atMaximum = false;     // that limit its maximum
        int used = 0;  // the number as it was taken (said where the edit shows none)
    } m_held;
    // Says what m_held holds, with the numbers the edits show once the size is applied, and
    // forgets it.
    void SayHeldValue();
};
