// CFolderSelectionDlg: the export-folder page's panel. The user browses to the folder that
// exports go to, may name a new folder in it, and picks the project the work belongs to. Save
// makes the folder and the project current and tells the pages ("FolderSelected-" + folder).
#pragma once

#include "framework/win/ComboBox.h"
#include "framework/win/Edit.h"
#include "gallery/GalleryScroll.h"
#include "gallery/PathCombo.h"
#include "panels/OptionsDlg.h"

class CWinManagerBase;

class CFolderSelectionDlg : public COptionsDlg {
    DECLARE_DYNAMIC(CFolderSelectionDlg)
public:
    explicit CFolderSelectionDlg(CWinManagerBase* owner);
    ~CFolderSelectionDlg() override;

    BOOL CreatePanel(UINT templateId, CWnd* parent, const CString& initialFolder);
    void NavigateTo(const CString& path);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void GoUpFolder() override;
    void GoHomeFolder() override;
    int OnActivatePanel() override;

    // The folder a path opens in: a file's folder, or a folder's parent (with a backslash).
    static CString StartFolderOf(const CString& path);
    // The folder Up leads to from a folder: its parent; from a machine the network, from the
    // network the drives.
    static CString UpFolderOf(const CString& folder);

    CGalleryScroll* GetGallery() const { return m_gallery; }

    afx_msg void OnSave();
    afx_msg void OnCancel() override;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPathSelChange();
    afx_msg void OnUp() { GoUpFolder(); }
    afx_msg void OnHome() { GoHomeFolder(); }
    afx_msg LRESULT OnGalleryNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Close();

    CWinManagerBase* m_owner;
    CGalleryScroll* m_gallery;
    CPathCombo m_pathCombo;
    CEdit m_newFolder;
    CComboBox m_project;
    bool m_pathComboPlaced;
};
