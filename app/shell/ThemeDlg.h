// CThemeDlg: the projects page's dialog. Left, the project folders and their graphics; right,
// the graphics selected to change together. The first selected graphic is the one being edited;
// "&Apply Changes" carries its edit over to the whole selection.
#pragma once

#include "framework/win/Menu.h"
#include "gallery/ProjectSelection.h"
#include "gallery/ThemeGalleries.h"
#include "panels/OptionsDlg.h"

class CThemeDlg : public COptionsDlg {
    DECLARE_DYNAMIC(CThemeDlg)
public:
    CThemeDlg();
    ~CThemeDlg() override;

    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    void GoUpFolder() override;
    int OnActivatePanel() override;

    const CProjectSelection& GetSelection() const { return m_selection; }
    CThemeProjectsGallery& GetProjectsGallery() { return m_projectsGallery; }
    CSelectedGraphicsGallery& GetSelectedGallery() { return m_selectedGallery; }
    CMenu& GetProjectMenu() { return m_projectMenu; }

    // Carries the edit over to the selection (the first selected graphic must be the one being
    // edited); matching keeps what each graphic changed for itself.
    void ApplyChanges(bool matching);
    // Selects a graphic as a click does.
    void SelectGraphic(const CString& path);
    // The project popup's commands: "Clear All" (1324) and "Add Project: " entries.
    void OnProjectMenuCommand(UINT id);
    void BuildProjectMenu();
    void DeleteProject(const CString& folder);
    void MakeCurrent(const CString& path);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDropFiles(HDROP drop);
    afx_msg LRESULT OnGalleryNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnApplyChanges();
    afx_msg void OnSelectionButton();
    afx_msg void OnUp();
    afx_msg void OnHome();
    afx_msg void OnNewProject();
    DECLARE_MESSAGE_MAP()

private:
    void AddToSelectedGallery(const CString& path, bool refresh);
    void RebuildSelectedGallery();
    void UpdateApplyButton();
    void TrackProjectMenu(CPoint screen);
    void ShowProjectHint();
    void ShowFolderLabel();
    void Layout();

    CThemeProjectsGallery m_projectsGallery;
    CSelectedGraphicsGallery m_selectedGallery;
    int m_selectedWidth = -1;  // the pane's width its graphics were last fitted to
    CProjectSelection m_selection;
    CMenu m_projectMenu;
    std::vector<CString> m_projectMenuNames;
    CString m_root;
};
