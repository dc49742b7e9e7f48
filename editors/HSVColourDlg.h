// CHSVColourDlg: the advanced colour editor of the colour page. The selected scheme colour is
// edited in the HSV model: a saturation/value field for the current hue and a hue strip, both
// dragged with the mouse, and numeric edits for hue, saturation and value or for red, green and
// blue (0-255, percent, or one "#RRGGBB" text). Every change shows at once in the panes, the
// edits and the patch; the graphic takes it after a short delay while dragging, or when an
// edit is confirmed. "&Simple" switches back to the scheme editor.
#pragma once

#include "editors/BaseColourDialog.h"
#include "editors/ColourMath.h"
#include "panels/NotifyEdit.h"

#include <vector>

// A pane painted from a pixel picture of its client size.
class CHSVPane : public CStatic {
public:
    BOOL CreateOver(CWnd* placeholder, UINT id) { return CreateChildOver(*this, placeholder, id); }
    void RedrawNow() { RedrawWindowNow(*this); }

protected:
    virtual void PaintPicture(std::vector<std::uint32_t>& pixels, int width, int height) = 0;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// The saturation/value field; hue in tenths of a degree, saturation and value in thousandths.
class CHSVColourField : public CHSVPane {
public:
    int m_hue = 0;
    int m_saturation = 0;
    int m_value = 0;

protected:
    void PaintPicture(std::vector<std::uint32_t>& pixels, int width, int height) override;
};

class CHSVHueStrip : public CHSVPane {
public:
    int m_hue = 0;

protected:
    void PaintPicture(std::vector<std::uint32_t>& pixels, int width, int height) override;
};

class CHSVColourDlg : public CBaseColourDialog, public CNotifyEditOwner {
    DECLARE_DYNAMIC(CHSVColourDlg)
public:
    enum Model { kModelHSV = 0, kModelRGB = 1 };
    enum Unit { kUnit0to255 = 0, kUnitPercent = 1, kUnitHex = 2 };

    explicit CHSVColourDlg(CColourEditorOwner* owner);
    ~CHSVColourDlg() override;

    BOOL OnInitDialog() override;
    int OnActivatePanel() override;
    int OnDeactivatePanel() override;
    void ApplyPendingEdit() override;
    void SetInitialFocus() override;
    void ShowColour(COLORREF colour) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnNotifyEditLostFocus(CWnd* edit) override;

    void ApplyEditedColour();
    void UpdatePanes();
    void RefreshEdits();

    const CHSVColour& GetHSV() const { return m_colour; }
    int GetModel() const { return m_model; }
    int GetUnit() const { return m_unit; }
    bool IsEdited() const { return m_spareValue1 != 0; }
    int GetTrackingPane() const { return m_tracking; }
    CHSVColourField& GetField() { return m_field; }
    CHSVHueStrip& GetStrip() { return m_strip; }

    afx_msg void OnSimple();
    afx_msg void OnModelHSV();
    afx_msg void OnModelRGB();
    afx_msg void OnUnit0to255();
    afx_msg void OnUnitPercent();
    afx_msg void OnUnitHex();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnSchemeSelChange();
    afx_msg void OnHueChange();
    afx_msg void OnSaturationOrValueChange();
    afx_msg void OnRedChange();
    afx_msg void OnGreenChange();
    afx_msg void OnBlueChange();
    afx_msg void OnHexChange();
    afx_msg void OnHexKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    void SetFromColour(COLORREF colour);
    void ShowModeControls();
    void SetModel(int model);
    void SetUnit(int unit);
    void OnChannelChange(int channel, UINT id);
    // The typed number held to 0..maximum; one held is said at its edit.
    double ReadTyped(CWnd* edit, const char* name, double maximum, bool integerFormat);
    // The pane that was changed: mark the edit when the colour moved.
    void AfterEdit(const CHSVColour& before);
    void ConfirmEdits();
    void ScheduleApply();
    void TrackPoint(CPoint point);
    void StopApplyTimer();

    CNotifyEdit m_valueEdit;
    CNotifyEdit m_saturationEdit;
    CNotifyEdit m_hueEdit;
    CNotifyEdit m_blueEdit;
    CNotifyEdit m_greenEdit;
    CNotifyEdit m_redEdit;
    CHSVColour m_colour;
    CHSVColourField m_field;
    CHSVHueStrip m_strip;
    BYTE m_editsReady;
    int m_model;
    int m_unit;
    int m_tracking;
    UINT_PTR m_applyTimer;
};
