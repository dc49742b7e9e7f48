// CNavBarButtonTab: the property tabs of the navigation bar editor. "Button Properties" (which
// states are exported and which one is edited, spacing, justification) and "Menu Properties"
// (the drop-down menus' font, size, style, direction, animation, spacing, border and
// transparency). The pages keep a copy of the values they show: the panel fills them through
// their setters, which report nothing, and every change the user makes reaches the panel as a
// numbered setting code (CNavBarDialog::OnSettingChanged), which applies it to the bar.
#pragma once

#include "framework/win/Afxwin.h"
#include "framework/win/CheckListBox.h"
#include "framework/win/ComboBox.h"
#include "framework/win/Dialog.h"
#include "framework/win/Edit.h"
#include "framework/win/SpinButtonCtrl.h"
#include "framework/win/TabCtrl.h"

class CNavBarButtonTab;
class CNavBarDialog;

// Setting codes the pages report.
enum {
    kSettingState = 1,
    kSettingStateCheck = 2,
    kSettingJustification = 3,
    kSettingButtonSpacing = 4,
    kSettingMenuFont = 5,
    kSettingFontSize = 6,
    kSettingBold = 7,
    kSettingItalic = 8,
    kSettingDirection = 9,
    kSettingAnimation = 10,
    kSettingTransparency = 11,
    kSettingItemSpacing = 12,
    kSettingBorder = 13,
};

class CNavBarPropertyPage : public CDialog {
public:
    CNavBarPropertyPage(UINT templateId, CNavBarButtonTab* tab);

    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    // Places the page inside the tab control of that size.
    void PlaceInTab(int cx, int cy);

    // The page operations; a page that does not show a value ignores its call (0).
    virtual int IsStateChecked(int state) { return 0; }
    virtual int GetCurrentState() { return 0; }
    virtual bool SetStateChecked(int state, int flag) { return false; }
    virtual bool SelectState(int state) { return false; }
    virtual bool SetJustification(int value) { return false; }
    virtual bool SetSpacing(int pixels) { return false; }
    virtual bool SetMenuFont(int index) { return false; }
    virtual bool SetFontSize(int points) { return false; }
    virtual bool SetDirection(int direction) { return false; }
    virtual bool SetAnimation(int choice) { return false; }
    virtual bool SetItemSpacing(int pixels) { return false; }
    virtual bool SetBold(int flag) { return false; }
    virtual bool SetItalic(int flag) { return false; }
    virtual bool SetTransparency(int percent) { return false; }
    virtual bool SetBorder(int pixels) { return false; }

    CNavBarButtonTab* m_tab;
    int m_buttonSpacing;
    int m_fontSize;
    int m_animation;
    int m_itemSpacing;
    int m_bold;
    int m_italic;
    int m_transparency;
    int m_borderWidth;
    int m_vertical;
    int m_stateChecks[3];
    int m_currentState;
    int m_justification;
    int m_direction;
    int m_fontFamily;

protected:
    void Notify(int code);
    // The number in an edit when it lies in its up-down's range; false otherwise.
    bool ReadNumber(int editId, int spinId, int& value);
    void SetNumber(int editId, int spinId, int value);
    // Settles the text of a number's edit once the user leaves it (or presses Enter in it): a
    // number outside the up-down's range is held to the range and used, text that is no number
    // gives way to the value in use, so the edit shows what the bar uses. True when that
    // reported a change.
    bool CommitNumber(int editId);
    // The same for every number edit of the page.
    afx_msg void OnNumberKillFocus();

public:
    // Every number edit of the page settled as leaving it settles it (CommitNumber).
    void CommitNumbers();
};

class CButtonPropertiesPage : public CNavBarPropertyPage {
public:
    explicit CButtonPropertiesPage(CNavBarButtonTab* tab);

    BOOL OnInitDialog() override;
    int IsStateChecked(int state) override;
    int GetCurrentState() override;
    bool SetStateChecked(int state, int flag) override;
    bool SelectState(int state) override;
    bool SetJustification(int value) override;
    bool SetSpacing(int pixels) override;

    CCheckListBox m_states;
    CComboBox m_justify;
    CSpinButtonCtrl m_spacingSpin;

protected:
    afx_msg void OnStateSelChange();
    afx_msg void OnStateCheckChange();
    afx_msg void OnJustifyChange();
    afx_msg void OnSpacingChange();
    DECLARE_MESSAGE_MAP()
};

class CMenuPropertiesPage : public CNavBarPropertyPage {
public:
    explicit CMenuPropertiesPage(CNavBarButtonTab* tab);

    BOOL OnInitDialog() override;
    void SetBarOrientation(int vertical);
    bool SetMenuFont(int index) override;
    bool SetFontSize(int points) override;
    bool SetDirection(int direction) override;
    bool SetAnimation(int choice) override;
    bool SetItemSpacing(int pixels) override;
    bool SetBold(int flag) override;
    bool SetItalic(int flag) override;
    bool SetTransparency(int percent) override;
    bool SetBorder(int pixels) override;

    CComboBox m_font;
    CComboBox m_directionList;
    CComboBox m_animationList;

protected:
    afx_msg void OnFontChange();
    afx_msg void OnSizeChange();
    afx_msg void OnBoldClicked();
    afx_msg void OnItalicClicked();
    afx_msg void OnDirectionChange();
    afx_msg void OnAnimationChange();
    afx_msg void OnSpacingChange();
    afx_msg void OnBorderChange();
    afx_msg void OnTransparencyChange();
    DECLARE_MESSAGE_MAP()
};

class CNavBarButtonTab : public CTabCtrl {
public:
    explicit CNavBarButtonTab(CNavBarDialog* owner);
    ~CNavBarButtonTab() override;

    bool SelectTab(int index);
    // 1 the button page, 2 the menu page, else null.
    CNavBarPropertyPage* GetPage(int which) const;
    CButtonPropertiesPage* GetButtonPage() const { return m_buttonPage; }
    CMenuPropertiesPage* GetMenuPage() const { return m_menuPage; }
    int GetCurrentTab() const { return m_currentTab; }
    void NotifyOwner(int code);
    bool EnableControls(unsigned mask);
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSelChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    int m_currentTab;
    CNavBarPropertyPage* m_currentPage;
    CButtonPropertiesPage* m_buttonPage;
    CMenuPropertiesPage* m_menuPage;
    CNavBarDialog* m_owner;
    CFont* m_font;
};
