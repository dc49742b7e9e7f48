// CSearchGalleryDlg: the design page's search gallery: every graphic the library's type files
// list (and the template CD's), filtered by kind and shown page by page. A click applies the
// entry to the graphic being edited; "&Projects..." goes back to the folder gallery.
#pragma once

#include "app/shell/SheetsPanels.h"
#include "framework/win/ComboBox.h"
#include "gallery/ProjectsGallery.h"

class CSearchGalleryDlg : public CSheetsSearchPanel {
    DECLARE_DYNAMIC(CSearchGalleryDlg)
public:
    explicit CSearchGalleryDlg(CSheetsManager* sheets);
    ~CSearchGalleryDlg() override;

    void ShowStateVariants() override;
    void SetFileTypeFilter(int type) override;
    int RefreshPages(bool reload) override;
    void InsertItem(const CString& text) override;
    void SetRootFolder() override;
    void ReloadTypeFiles() override;
    void RemoveDeletedItem(const CString& folder, const CString& fileName) override;
    int GetCdFolderPaths(std::vector<CString>* paths) override;
    CString GetFirstTemplate(unsigned mask) override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    int OnActivatePanel() override;

    CProjectsGallery& GetGallery() { return m_gallery; }
    int GetPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    // Shows a page typed by the user (1-based, limited to the pages there are).
    void GoToPage(const CString& typed);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnProjects();
    afx_msg void OnPreviousPage();
    afx_msg void OnNextPage();
    afx_msg void OnFileTypeSelChange();
    afx_msg LRESULT OnGalleryNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::uint32_t SearchMask() const;
    void ResetGroupWords();
    void Layout();
    void ShowPageNumbers();
    // False when the template CD is needed and the user did not give it: the list is then
    // filtered again without the CD's entries.
    bool CheckTemplateCd();
    void ApplyLocation();
    // Empties the search list and fills it from the type files of the library (and the CD's).
    void LoadSearchList();

    CSheetsManager* m_sheets;
    CProjectsGallery m_gallery;
    CComboBox m_fileType;
    int m_page = 0;
    int m_pageCount = 0;
    std::uint32_t m_groups[7] = {};
    bool m_layoutReady = false;
};
