// CTextureDlg: the texture page's panel. For the texture slot chosen in its list the user picks
// the fill from the texture gallery beside the controls: the plain colour, a picture, a picture
// recoloured with the slot's two colours (duotone) or a numbered fractal cloud fill; for
// templates that allow it, the scale (slider) and angle (dial) of the picture. Every choice is
// written into the current graphic's texture and rendered at once; slider and dial moves are
// rendered after a pause as long as the latest full render. Picture files dropped onto the panel
// are copied into the gallery's folder and applied.
#pragma once

#include "framework/win/Button.h"
#include "framework/win/SliderCtrl.h"
#include "panels/OptionsDlg.h"

#include <memory>
#include <vector>

class CAngleDial;
class CGalleryItem;
class COperationsManager;
class COptions;
class CPathCombo;
class CTextureGalleryScroll;

class CTextureDlg : public COptionsDlg {
    DECLARE_DYNAMIC(CTextureDlg)
public:
    explicit CTextureDlg(CWnd* parent = nullptr);
    ~CTextureDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void GoUpFolder() override;
    void GoHomeFolder() override;
    int OnActivatePanel() override;
    void ApplyToStyle() override { OnTextureSelChange(); }
    BOOL HitTestHotSpot(int x, int y) override;

    // The fill a texture file gives the current slot ("\" or empty: the plain colour), written
    // into the graphic and rendered.
    void SelectFillType(const CString& file);
    // The current slot's matrix text from the scale and angle, with its fractal line appended
    // for a fractal fill on a slot other than the first.
    void WriteFillMatrix();
    // Line n of the fractal values file; sets the slot's colours from it (or, in duotone mode,
    // shows the slot's own colours). Empty when the file cannot be read.
    CString LoadFractalValues(int n);

    // The slot chosen in the list: the controls and the gallery follow its fill.
    void OnTextureSelChange();
    void RefreshGallery();
    // The texture list filled from the graphic; answers the current slot's file name.
    CString FillTextureList();
    // The dropped files (the first counts) offered as a texture.
    void AddDroppedFile(const CString& path);

    CTextureGalleryScroll* GetGallery() const { return m_gallery; }
    double GetScale() const { return m_scale; }
    double GetAngle() const { return m_angle; }
    int GetFractalNumber() const { return m_fractalNumber; }
    bool IsFractalFill() const { return m_fractalFill != 0; }
    bool IsScaleAngleEnabled() const { return m_scaleAngleEnabled != 0; }
    int GetDelayKind() const { return m_delayKind; }
    UINT_PTR GetDelayTimer() const { return m_delayTimer; }
    void ApplyPendingEdit() override;
    CAngleDial* GetDial() const { return m_dial; }
    const std::vector<CString>& GetFractalLines() const { return m_fractalLines; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* bar);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDropFiles(HDROP drop);
    afx_msg LRESULT OnGalleryNotify(WPARAM item, LPARAM action);
    afx_msg void OnTextureListChange() { OnTextureSelChange(); }
    afx_msg void OnPlain();
    afx_msg void OnBitmap();
    afx_msg void OnDuotone();
    afx_msg void OnUp() { GoUpFolder(); }
    afx_msg void OnHome() { GoHomeFolder(); }
    afx_msg void OnPathSelected();
    afx_msg void OnDialChanged();
    afx_msg void OnDialReleased();
    afx_msg void OnDialLostFocus();
    afx_msg void OnDialKeyStep();
    afx_msg void OnTexturePropertyCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void Layout();
    // Where the gallery goes: right of the controls, below the folder line.
    RECT GalleryArea();
    void UpdateScaleAngleControls();
    void EnableScaleAngle(bool enable);
    void CheckFillButton(int radio);
    void InitTextureColours();
    void SelectGalleryFile(const CString& path);
    void ApplyFractalFill();
    void SetFillTypeAndApply(const char* fillType);
    void ApplyTexture(bool withWait);
    void ClearBackgroundImage();
    void StartDelayTimer(int kind);
    void StopDelayTimer();
    void ApplyDelayedChange();
    void ShowScaleAngleControls(bool show);
    // The texture the list has selected (the first where none is) becomes the current one, in
    // the record too; answers the record, null without a record or a list.
    COptions* TakeListSelection();
    // The current slot's fill, name and whether it is the background layer.
    bool CurrentTextureValid(COptions** record, COperationsManager** manager);
    CString CurrentFillType();
    CString CurrentFileName();
    bool IsBackgroundTexture(int index);
    bool IsDuotoneMode() const;
    // Renders the graphic after a texture change: the background slot (0) asks for its own
    // render word, and an empty background picture drops the user bitmap.
    void RenderTextureChange(int texture, bool emptyFile);
    // The file chosen from the gallery, made relative to the program root when below it.
    CString RelativeToRoot(const CString& path);

    CButton m_upButton;
    CButton m_homeButton;
    CSliderCtrl m_scaleSlider;
    std::vector<CString> m_fractalLines;
    int m_fractalNumber;
    int m_fractalFill;
    int m_scaleAngleEnabled;
    CTextureGalleryScroll* m_gallery;
    double m_scale;
    double m_angle;
    unsigned m_currentTexture;
    int m_delayKind;
    UINT_PTR m_delayTimer;
    int m_delayDone;
    std::unique_ptr<CPathCombo> m_pathCombo;
    CAngleDial* m_dial;
    CString m_previousFolder;
    HICON m_upIcon;
    HICON m_homeIcon;
};
