/*
 * Shows a small modal box with the current graphic's name, its place among the templates and its
 * size in pixels. ShowGraphicInfo gathers the facts from the record or the navigation bar,
 * Describe turns them into the texts kept in the dialog, and OnInitDialog copies those into the
 * controls. Describe must therefore run before DoModal.
 */
#include "app/dialogs/GraphicInfoDlg.h"

#include "app/services/AppServices.h"
#include "app/Resource.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "document/OperationsManager.h"
#include "document/OperationsServices.h"
#include "document/Options.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"

namespace {

// The part of path after folder when path lies within it (letter case aside); -1 otherwise.
int FindIn(const CString& path, const CString& folder)
{
    if (folder.IsEmpty())
        return -1;
    CString lowerPath = path, lowerFolder = folder;
    lowerPath.MakeLower();
    lowerFolder.MakeLower();
    // The number returned is where folder starts in path, so Describe adds the folder's length to
    // get past it.
    return lowerPath.Find(lowerFolder);
}

CString Folder(const CString& path)
{
    const int slash = path.ReverseFind('\\');
    // The closing backslash is kept, so that a folder written with one can still be found in the
    // result. A bare file name gives an empty string.
    return slash < 0 ? CString() : path.Left(slash + 1);
}

// The text before a folder tag ("Shop " of "Shop (Project)").
CString BeforeTag(const CString& location, const CString& tag)
{
    CString lowerLocation = location, lowerTag = tag;
    lowerLocation.MakeLower();
    lowerTag.MakeLower();
    const int at = lowerLocation.Find(lowerTag);
    // The search runs on lower-case copies but the cut is made in the original, which keeps its
    // capitals. Without the tag the whole location comes back.
    return at < 0 ? location : location.Left(at);
}

}  // namespace

CGraphicInfoDlg::CGraphicInfoDlg(CWnd* parent) : CDialog(IDD_GRAPHIC_INFO, parent) {}

void CGraphicInfoDlg::Describe(const CString& styleFile, const CString& templateFile, const CString& templatesFolder,
                               int width, int height)
{
    m_file = styleFile;
    m_location = Folder(styleFile);
    int at = FindIn(m_location, templatesFolder);
    // The style file is described only if it lies in the templates folder; otherwise the template
    // file takes its place. With the folder "C:\T\" and a file in "C:\T\Shop (Project)\", the
    // match is at 0, the length is 5, and "Shop (Project)\" remains.
    if (!styleFile.IsEmpty() && at >= 0) {
        m_location = m_location.Mid(at + templatesFolder.GetLength());
    } else {
        m_file = templateFile;
        m_location = Folder(templateFile);
        at = FindIn(m_location, templatesFolder);
        // A template from elsewhere keeps its full folder path as the location.
        if (at >= 0)
            m_location = m_location.Mid(at + templatesFolder.GetLength());
    }
    m_file = CFileUtils::RemoveExtension(CFileUtils::GetFileName(m_file));
    // Done after the folder is cut off and before the tests below, which look at the bare folder
    // name.
    CFileUtils::RemoveTrailingBackslash(m_location);

    if (CFileUtils::IsProjectFolder(m_location)) {
        m_label = LoadAppString(IDS_INFO_PROJECT, "Project:");
        m_location = BeforeTag(m_location, LoadAppString(IDS_UTIL_PROJECT_TAG, "(Project)"));
    } else if (CFileUtils::IsThemeFolder(m_location)) {
        m_label = LoadAppString(IDS_INFO_THEME, "Theme:");
        m_location = BeforeTag(m_location, LoadAppString(IDS_UTIL_THEME_TAG, "(Theme)"));
    } else {
        m_label = LoadAppString(IDS_INFO_LOCATION, "Location:");
    }
    m_dimensions.Format(LoadAppString(IDS_INFO_DIMENSIONS, "%d x %d pixels"), width, height);
}

BOOL CGraphicInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_INFO_FILE, m_file);
    SetDlgItemText(IDC_INFO_LOCATION, m_location);
    SetDlgItemText(IDC_INFO_DIMENSIONS, m_dimensions);
    SetDlgItemText(IDC_INFO_LABEL, m_label);
    return TRUE;
}

void ShowGraphicInfo(COptions* record, CWnd* parent)
{
    if (!record)
        return;
    CGraphicInfoDlg dialog(parent);
    CString templateFile = record->GetKiqPath();
    // A record without a full path still gives the file's name, though possibly no folder.
    if (templateFile.IsEmpty())
        templateFile = record->GetKiqFileName();
    int width = record->GetOutputWidth(), height = record->GetOutputHeight();
    // A bar's record is the button being edited: the graphic is the whole bar.
    COperationsManager* manager = GetOperationsServices().GetOperationsManager();
    // The condition before the question mark is the whole test for a manager in bar mode. If it
    // fails, or there is no bar, the record's own size stands.
    if (CNavBar* bar = manager && manager->IsNavBarMode() ? GetNavBarServices().GetNavBar() : nullptr) {
        width = bar->GetBarWidth();
        height = bar->GetBarHeight();
    }
    dialog.Describe(record->GetQTWFile(), templateFile, GetTemplatesFolder(true, true, false), width, height);
    dialog.DoModal();
}
