// CGalleryDlg: the design page's folder gallery: template and project folders, a folder label,
// Up, and "&Templates..." that switches the page to the search gallery. A click on a template
// applies it to the graphic being edited; the item popup offers "C&reate Style" and "&Template
// Defaults", project folders "&Delete Project".
#pragma once

#include "app/shell/SheetsPanels.h"
#include "framework/win/ComboBox.h"
#include "gallery/ProjectsGallery.h"

class CGalleryDlg : public CSheetsFolderPanel {
    DECLARE_DYNAMIC(CGalleryDlg)
public:
    explicit CGalleryDlg(CSheetsManager* sheets);
    ~CGalleryDlg() override;

    int NavigateTo(const CString& path) override;
    void Renavigate() override;
    int AddCdFolderNames(const std::vector<CString>* names) override;
    void SetViewMode(int mode) override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void GoUpFolder() override;
    void GoHomeFolder() override;
    int OnActivatePanel() override;

    // Deletes a project: the whole project, or only the folder given.
    void DeleteProject(const CString& folder);

    CProjectsGallery& GetGallery() { return m_gallery; }
    int GetViewMode() const { return m_viewMode; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTemplates();
    afx_msg void OnUp();
    afx_msg void OnHome();
    afx_msg void OnViewSelChange();
    afx_msg LRESULT OnGalleryNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Layout();
    void UpdateButtons();
    void ApplyLocation();
    CString PreviousFolder() const { return m_sparePath; }
    void SetPreviousFolder(const CString& folder) { m_sparePath = folder; }

    CSheetsManager* m_sheets;
    CProjectsGallery m_gallery;
    CComboBox m_view;
    int m_viewMode;
};
