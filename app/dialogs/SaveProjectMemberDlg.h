// CSaveProjectMemberDlg: asks where one member of a project is saved again when a change is
// applied to the project's graphics. The caller's file name and folder are shown for editing and
// written back on "&Save" and "Save &All".
#pragma once

#include "framework/win/Afxwin.h"

class CSaveProjectMemberDlg : public CDialog {
public:
    // Results besides IDOK and IDCANCEL.
    enum { kDontSave = 10, kSaveAll = 11 };

    CSaveProjectMemberDlg(CString& fileName, CString& folder, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    afx_msg void OnSaveAll();
    afx_msg void OnDontSave();
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void ReadBack();

    CString& m_fileName;
    CString& m_folder;
};
