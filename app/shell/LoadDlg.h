// CLoadDlg: the import page's panel. The user browses any folder as thumbnails of its pictures
// (optionally one file type only) or opens the system's file dialog, and imports the chosen
// picture: a picture this program exported re-opens as the design that made it, any other as a
// photo. The folder imported from last is the next session's start folder ("ImportDirectory").
#pragma once

#include "framework/win/ComboBox.h"
#include "framework/win/Edit.h"
#include "gallery/GalleryScroll.h"
#include "gallery/PathCombo.h"
#include "panels/OptionsDlg.h"

class COpenFileHost;
class CWinManagerBase;

class CLoadDlg : public COptionsDlg {
    DECLARE_DYNAMIC(CLoadDlg)
public:
    // File-type choices of the "Files of type" list.
    enum { kAllFormats = 0, kGif = 1, kJpeg = 2, kPng = 3 };

    explicit CLoadDlg(CWinManagerBase* owner);
    ~CLoadDlg() override;

    BOOL CreatePanel(UINT templateId, CWnd* parent, const CString& initialPath);
    void NavigateTo(const CString& path, bool updatePathCombo);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void GoUpFolder() override;
    void GoHomeFolder() override;
    // The page opens with the keyboard in the file name, where a name typed and Enter import.
    int GetInitialFocusId() override;
    int OnActivatePanel() override;
    int OnDeactivatePanel() override;

    // The extensions the gallery lists for a file-type choice.
    static std::vector<CString> ExtensionsForType(int fileType);
    // The folder the page starts in: the remembered one, else documents, else root + "Export".
    static CString ChooseStartFolder(const CString& remembered, const CString& documents, const CString& root);
    // Whether a chosen file is a web page (opened in the browser instead of imported).
    static bool IsWebPage(const CString& fileName);
    // The file the import page means: a full path typed as the file name is taken as it stands,
    // any other name is in the current folder.
    static CString ImportPath(const CString& folder, const CString& fileName);

    // The opening steps run against this host instead of the main dialog's (not owned).
    void SetOpenHost(COpenFileHost* host) { m_openHost = host; }
    CHtmlPageGallery* GetGallery() const { return m_gallery; }
    const CString& GetFileName() const { return m_fileName; }
    int GetFileType() const { return m_fileType; }

    afx_msg void OnImport();
    afx_msg void OnCancel() override;
    afx_msg void OnBrowse();
    afx_msg void OnFileTypeSelChange();

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnFileNameChange();
    afx_msg void OnPathSelChange();
    afx_msg void OnUp() { GoUpFolder(); }
    afx_msg void OnHome() { GoHomeFolder(); }
    afx_msg LRESULT OnGalleryNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void FillExtensions();
    void UpdateFolderButtons();
    bool IsPhotosMode() const;
    CString PreviousFolder() const { return m_sparePath; }
    void SetPreviousFolder(const CString& folder) { m_sparePath = folder; }

    CWinManagerBase* m_owner;
    CHtmlPageGallery* m_gallery;
    CPathCombo m_pathCombo;
    CEdit m_nameEdit;
    CComboBox m_typeCombo;
    CString m_fileName;
    int m_fileType;
    COpenFileHost* m_openHost;
    bool m_pathComboPlaced;
};
