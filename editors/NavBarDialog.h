// CNavBarDialog: the docked panel in which the user edits the structure and the settings of the
// navigation bar: its buttons and their drop-down menus (text, link, target frame and alt text
// of every item) in a tree-shaped grid, and the button and menu settings on two property tabs.
// Every change goes into the bar at once; changes that alter the bar's image start a deferred
// re-render whose pause follows how long the last render took (at most two seconds), so a burst
// of edits renders once.
#pragma once

#include "editors/NavBarButtonTab.h"
#include "editors/TreeListComboCtrl.h"
#include "panels/OptionsDlg.h"

class CNavBar;
class CNavBarItem;

class CNavBarDialog : public COptionsDlg {
public:
    explicit CNavBarDialog(CWnd* parent = nullptr);
    ~CNavBarDialog() override;

    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DoDataExchange(CDataExchange* dx) override;
    int OnActivatePanel() override;
    int OnDeactivatePanel() override;
    // A cell being edited in the grid and a number typed on either tab go into the bar as
    // leaving them would put them there (a number out of range held to it, the edit showing the
    // value used), and a render still waiting on the timer is done now.
    void ApplyPendingEdit() override;
    // The page is for the bar's buttons: the keyboard starts in their grid.
    void SetInitialFocus() override;

    // Applies one page value to the bar (setting codes of NavBarButtonTab.h); 1 when handled.
    int OnSettingChanged(int code);
    void OnAddItem();
    void OnAddSeparator();
    void OnDeleteItem();
    void RenderNow(bool waitCursor);
    // 0 the transparency notice, 1 the animation notice.
    void ShowMenuFeatureNotice(int which);

    CNavBarButtonTab* GetTabControl() const { return m_tab; }
    CTreeListComboCtrl& GetGrid() { return m_grid; }
    int GetLastRenderDuration() const { return m_lastRenderDuration; }
    UINT_PTR GetRenderTimer() const { return m_renderTimer; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CNavBar* Bar();
    void LoadPages();
    void RefreshEnables();
    void FillTree();
    void FillMenuRows(CNavBarItem* item, HTREEITEM row);
    void RefreshButtonLinks();
    void StartRenderTimer();
    void StopRenderTimer();
    void RemoveMenuItem(CNavBarItem* item);
    void OnGridNotify(const struct NMTREELIST& notice);

    UINT_PTR m_renderTimer;
    int m_lastRenderDuration;
    int m_rememberedTab;
    CNavBar* m_bar;
    CNavBarButtonTab* m_tab;
    CTreeListComboCtrl m_grid;
    int m_loading;
    int m_separatorRequest;
    // Set while ApplyPendingEdit runs: the settings go into the bar even with the panel hidden
    // (the page being left), and no notice interrupts the path that asked.
    int m_applyingPending = 0;
};
