// The text panels of the font page: the simple panel CTextDlg (dialog 135) and the advanced
// panel CTextDlgAdvanced (dialog 212). Both edit the stories of the current graphic (their
// texts, fonts and point sizes); the advanced one adds each story's position nudge, aspect and
// letter spacing. Typed changes are collected for a second and then applied together; list and
// menu choices apply at once. In navigation-bar mode the story selector and text edit give way
// to the bar's button list.
#pragma once

#include "editors/ButtonListBox.h"
#include "editors/FontListBox.h"
#include "panels/NumberEdit.h"
#include "panels/OptionsDlg.h"

class COptions;

// The page that shows the text panels: switches between the simple and the advanced one.
class CTextPanelHost {
public:
    virtual ~CTextPanelHost() = default;
    virtual int ShowAdvanced() = 0;
    virtual int ShowSimple() = 0;
};

class CTextDlg : public COptionsDlg, public CFontListOwner, public CButtonListOwner {
    DECLARE_DYNAMIC(CTextDlg)
public:
    // Change flags: the change mask of a font notification.
    enum {
        kChangeFontName = 0x2,
        kChangeSize = 0x4,
        kChangeAspect = 0x8,
        kChangePosition = 0x40,
        kChangeLetterSpace = 0x80,
        kChangeLineSpace = 0x100,
    };

    explicit CTextDlg(CTextPanelHost* host);
    ~CTextDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    int OnActivatePanel() override;
    void ApplyPendingEdit() override;
    int GetInitialFocusId() override;

    void OnFontChosen(const CString& fullName, const ENUMLOGFONTA* font) override;
    virtual void SetFontName(const CString& name);
    virtual void RefreshFontList();
    virtual void CreateFontControls();
    virtual void OnInitExtra() {}
    virtual void SetupSpin(int spinId, int buddyId, int lowest, int highest, bool accelerate);
    virtual void MeasureLayout();
    virtual void FillTextSelector(COptions* record);
    virtual void SelectStory(int index);
    virtual int GetSelectedStory();
    virtual void UpdateEnables(COptions* record);
    virtual void LayoutTextEdit(bool several);
    virtual void ShowStory(COptions* record, int story);
    virtual void ReadControls(COptions* record, int story);
    virtual void ShowStoryControls(COptions* record, int story);
    virtual void ReadStoryControls(COptions* record, int story);

    int OnButtonMoved(int from, int to) override;
    void OnButtonTextChanged(int index) override;
    void OnButtonAdded(int index) override;
    void OnButtonDeleted(int index) override;

    // The apply: reads the controls first when readControls is set (the typing delay ended),
    // announces the collected changes and renders the preview once.
    void Apply(bool readControls);
    // The typing delay. A delay that cannot be had applies what was typed at once instead of
    // holding it where nothing would apply it.
    void StartTextTimer();
    void StopTextTimer();

    int GetTextTimer() const { return m_textTimer; }
    DWORD GetChangeFlags() const { return m_changeFlags; }
    bool IsReady() const { return m_ready != 0; }
    CButtonListBox& GetButtonList() { return m_buttonList; }
    CFontListBox& GetFontList() { return m_fontList; }

protected:
    static COptions* CurrentRecord();
    void SetSizeControls(double points);
    void ShowButtonList(bool show);

    afx_msg void OnSelectStory();
    afx_msg void OnUpdateText();
    afx_msg void OnUpdatePointSize();
    afx_msg void OnButtonTextTooLong();
    afx_msg void OnAdvanced();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSizeSpinDelta(NMHDR* header, LRESULT* result);
    afx_msg void OnPropertyCommand(UINT id);
    DECLARE_MESSAGE_MAP()

    CButtonListEdit m_buttonEdit;
    CButtonListBox m_buttonList;
    int m_textTimer;
    CTextPanelHost* m_host;
    DWORD m_changeFlags;
    int m_textChanged;
    int m_ready;
    CNumberEdit m_pointSize;
    CFontListBox m_fontList;
    RECT m_selectorRect;
    RECT m_selectorLabelRect;
    RECT m_textRect;
    RECT m_textLabelRect;
};

class CTextDlgAdvanced : public CTextDlg {
    DECLARE_DYNAMIC(CTextDlgAdvanced)
public:
    explicit CTextDlgAdvanced(CTextPanelHost* host);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void UpdateEnables(COptions* record) override;
    void ShowStoryControls(COptions* record, int story) override;
    void ReadStoryControls(COptions* record, int story) override;

    virtual void SetTextPosition(int value);
    virtual void OnNumberChange(UINT id);
    virtual void ReadNudgeEdit(int editId, int spinId, CNumberEdit& edit, double current, COptions* record);
    virtual void ReadSpinEdit(int editId, int spinId, COptions* record);
    virtual void StoreSpinValue(int editId, int value, COptions* record);

protected:
    afx_msg void OnSimple();
    afx_msg void OnUpdateNudgeX() { OnNumberChange(1354); }
    afx_msg void OnUpdateNudgeY() { OnNumberChange(1355); }
    afx_msg void OnUpdateAspect() { OnNumberChange(1484); }
    afx_msg void OnUpdateLetterSpace() { OnNumberChange(1485); }
    DECLARE_MESSAGE_MAP()

    CNumberEdit m_nudgeX;
    CNumberEdit m_nudgeY;
};
