/*
 * Lets the user edit one project member's file name and folder, working on the caller's own two
 * strings through references. Opening copies them into the controls, the two save buttons copy the
 * controls back before the dialog ends, and the choice reaches the caller as the dialog's result.
 * Both strings must therefore outlive the dialog.
 */
#include "app/dialogs/SaveProjectMemberDlg.h"

#include "app/DesignPagesResource.h"
#include "util/FileUtils.h"

BEGIN_MESSAGE_MAP(CSaveProjectMemberDlg, CDialog)
    ON_BN_CLICKED(IDC_MEMBER_SAVE_ALL, OnSaveAll)
    ON_BN_CLICKED(IDC_MEMBER_DONT_SAVE, OnDontSave)
    ON_BN_CLICKED(IDC_MEMBER_HELP, OnHelp)
END_MESSAGE_MAP()

CSaveProjectMemberDlg::CSaveProjectMemberDlg(CString& fileName, CString& folder, CWnd* parent)
    : CDialog(IDD_SAVE_PROJECT_MEMBER, parent), m_fileName(fileName), m_folder(folder)
{
}

BOOL CSaveProjectMemberDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_MEMBER_FILE_NAME, m_fileName);
    // The backslash is adjusted on a copy, so the caller's folder stays as it was unless a save
    // button is used.
    CString folder = m_folder;
    CFileUtils::RemoveTrailingBackslash(folder);
    CFileUtils::AddBackslash(folder);
    SetDlgItemText(IDC_MEMBER_FOLDER, folder);
    return TRUE;
}

void CSaveProjectMemberDlg::ReadBack()
{
    // A control that is not there leaves the caller's string unchanged.
    if (CWnd* name = GetDlgItem(IDC_MEMBER_FILE_NAME))
        name->GetWindowText(m_fileName);
    if (CWnd* folder = GetDlgItem(IDC_MEMBER_FOLDER))
        folder->GetWindowText(m_folder);
}

void CSaveProjectMemberDlg::OnOK()
{
    ReadBack();
    EndDialog(IDOK);
}

void CSaveProjectMemberDlg::OnSaveAll()
{
    ReadBack();
    EndDialog(kSaveAll);
}

void CSaveProjectMemberDlg::OnDontSave()
{
    EndDialog(kDontSave);
}

void CSaveProjectMemberDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(HELP_CONTEXT_SAVE_PROJECT_MEMBER, HELP_CONTEXT);
}
