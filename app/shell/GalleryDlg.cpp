/*
 * Runs a folder gallery in which the user browses templates and projects and clicks a template to
 * apply it. Folder changes from Up, Home, the view list or a click go through NavigateTo, which
 * sets the current folder, the label, the filter and the Up button. The current, home and previous
 * folders are shared state: comparing them decides which buttons work and when an empty path means
 * the desktop folder. The gallery reports clicks and popup choices to OnGalleryNotify, which must
 * delete the item it receives.
 */
#include "app/shell/GalleryDlg.h"

#include "app/services/AppServices.h"
#include "app/shell/ApplyTemplateFile.h"
#include "app/DesignPagesResource.h"
#include "app/services/Errors.h"
#include "gallery/GalleryResource.h"
#include "app/shell/MainWinManager.h"
#include "app/services/ProjectsFolder.h"
#include "app/shell/SheetsManager.h"
#include "document/Options.h"
#include "editors/PropertiesMenu.h"
#include "framework/win/DataExchange.h"
#include "gallery/ProjectFolders.h"
#include "output/SaveResource.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"

IMPLEMENT_DYNAMIC(CGalleryDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CGalleryDlg, COptionsDlg)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_GALLERY_TEMPLATES, OnTemplates)
    ON_BN_CLICKED(IDC_GALLERY_UP, OnUp)
    ON_BN_CLICKED(IDC_GALLERY_HOME, OnHome)
    ON_CONTROL(CBN_SELCHANGE, IDC_GALLERY_VIEW, OnViewSelChange)
    ON_MESSAGE(WM_GALLERY_NOTIFY, OnGalleryNotify)
END_MESSAGE_MAP()

namespace {

constexpr int kViewThemeSets = 1;
constexpr int kViewProjects = 2;
constexpr int kViewAll = 7;

// Positions follow the order in which OnInitDialog adds the strings: 0 is theme sets, 1 projects.
// Position 2 and no selection (-1) both give kViewAll.
int ViewModeOfSelection(int selection)
{
    return selection == 0 ? kViewThemeSets : selection == 1 ? kViewProjects : kViewAll;
}

int SelectionOfViewMode(int mode)
{
    return mode == kViewThemeSets ? 0 : mode == kViewProjects ? 1 : 2;
}

CString TemplatesFolderWithRoot()
{
    return GetTemplatesFolder(false, true, false);
}

}  // namespace

CGalleryDlg::CGalleryDlg(CSheetsManager* sheets)
    : CSheetsFolderPanel(IDD_GALLERY_DIALOG, nullptr), m_sheets(sheets), m_viewMode(kViewAll)
{
}

CGalleryDlg::~CGalleryDlg() = default;

void CGalleryDlg::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_GALLERY_VIEW, m_view);
}

int CGalleryDlg::OnCreate(LPCREATESTRUCT)
{
    // The dialog's own creation runs first; the gallery is made as its child only if that
    // succeeds.
    if (Default() == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    // The library's templates are what the page is for, and the popup entries added below
    // must be reachable: without these flags the folders showed empty and no popup opened.
    if (!m_gallery.Create(client, this, IDC_GALLERY_WINDOW, GALLERY_VIEW_TEMPLATES | GALLERY_VIEW_ITEM_MENU))
        return -1;
    m_gallery.AddMenuEntry(GALLERY_ACTION_CREATE_STYLE, LoadAppString(32923, "C&reate Style"));
    m_gallery.AddMenuEntry(GALLERY_ACTION_TEMPLATE_DEFAULTS, LoadAppString(32924, "&Template Defaults"));
    // The gallery's own "&Delete" would do nothing here (this gallery deletes no files in place
    // and the page has no delete of its own): it is not offered. The other entries keep their ids.
    ::DeleteMenu(m_gallery.GetItemMenu().GetSafeHmenu(), kGalleryFirstCommand, MF_BYCOMMAND);
    m_gallery.AddProjectMenuEntry(GALLERY_ACTION_DELETE_PROJECT, LoadAppString(32925, "&Delete Project"));
    m_gallery.SetOwnerFilled(false);
    return 0;
}

BOOL CGalleryDlg::PreTranslateMessage(MSG* msg)
{
    // Done before the base call, which may consume the message.
    ForgetHoverOnLeave(m_gallery, *msg);
    return CSheetsFolderPanel::PreTranslateMessage(msg);
}

BOOL CGalleryDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    SetButtonIcon(this, IDC_GALLERY_HOME, IDI_SAVE_HOME);
    SetButtonIcon(this, IDC_GALLERY_UP, IDI_SAVE_UP);
    // Filled only when empty, so entries are not doubled. The order must match
    // ViewModeOfSelection.
    if (m_view.GetSafeHwnd() && m_view.SendMessage(CB_GETCOUNT) == 0) {
        m_view.AddString("Theme Sets");
        m_view.AddString("Projects");
        m_view.AddString("All");
    }
    m_homeFolder = TemplatesFolderWithRoot();
    SetViewMode(kViewAll);
    Layout();
    return TRUE;
}

void CGalleryDlg::SetViewMode(int mode)
{
    // A value other than 1 or 2 becomes 7, so m_viewMode holds one of the three known modes.
    // Setting the list's selection from code sends no CBN_SELCHANGE, so OnViewSelChange does not
    // run from here.
    m_viewMode = mode == kViewThemeSets || mode == kViewProjects ? mode : kViewAll;
    m_gallery.SetFolderFilter(m_viewMode);
    if (m_view.GetSafeHwnd())
        m_view.SetCurSel(SelectionOfViewMode(m_viewMode));
}

void CGalleryDlg::ApplyLocation()
{
    if (!m_sheets)
        return;
    const CSheetsLocation location = m_sheets->GetGalleryLocation();
    m_gallery.SetRememberedSelection(location.folder, location.fileName);
}

void CGalleryDlg::UpdateButtons()
{
    // Home is off while the home folder is shown, whatever the letter case. In the All view the
    // user can climb up to the desktop folder; in the other two views the home folder is the top.
    EnableItem(IDC_GALLERY_HOME, m_currentFolder.CompareNoCase(m_homeFolder) != 0);
    if (m_viewMode == kViewAll)
        EnableItem(IDC_GALLERY_UP, m_currentFolder != m_desktopFolder);
    else
        EnableItem(IDC_GALLERY_UP, m_currentFolder.CompareNoCase(m_homeFolder) != 0);
}

int CGalleryDlg::OnActivatePanel()
{
    COptionsDlg::OnActivatePanel();
    // Read again on each activation, so that a templates folder changed since OnInitDialog is used
    // in the comparisons that follow.
    m_homeFolder = TemplatesFolderWithRoot();
    SetViewMode(kViewProjects);
    SetPreviousFolder(m_currentFolder);
    m_currentFolder = m_homeFolder;
    NavigateTo(m_currentFolder);
    if (m_gallery.GetSafeHwnd())
        m_gallery.SetFocus();
    Layout();
    Invalidate();
    ApplyLocation();
    if (m_gallery.GetSafeHwnd()) {
        const CSheetsLocation location = m_sheets ? m_sheets->GetGalleryLocation() : CSheetsLocation();
        // The selection comes after NavigateTo, because the item has to be in the loaded folder to
        // be found. With no remembered folder only the scrolling below is done.
        if (!location.folder.IsEmpty())
            m_gallery.SelectByPath(location.folder + "\\" + location.fileName, true, true);
        m_gallery.EnsureSelectionVisible();
    }
    UpdateButtons();
    return 1;
}

int CGalleryDlg::NavigateTo(const CString& pathIn)
{
    // A lone backslash counts as an empty path.
    CString path = pathIn == "\\" ? CString() : pathIn;
    m_currentFolder = path;
    CWaitCursorGuard wait;
    // An empty path becomes the desktop folder only when the previous folder was empty too: the
    // first such call keeps the empty path, and a second one in a row goes to the desktop.
    if (PreviousFolder() == m_currentFolder && m_currentFolder.IsEmpty())
        m_currentFolder = m_desktopFolder;
    SetFolderLabel(CFileUtils::MakeDisplayPath(m_currentFolder));
    if (m_gallery.GetSafeHwnd())
        m_gallery.ShowWindow(SW_SHOW);
    if (m_view.GetSafeHwnd())
        m_view.SetCurSel(SelectionOfViewMode(m_viewMode));
    // The filter and the remembered selection are handed over before SetFolder, so that they are
    // in place when the folder loads.
    m_gallery.SetFolderFilter(m_viewMode);
    ApplyLocation();
    const int result = m_gallery.SetFolder(m_currentFolder, 0);
    // Stored last: set before the test above, it would make every empty path look like a repeat
    // and lead to the desktop.
    SetPreviousFolder(m_currentFolder);
    // Only Up is settled here; Home keeps its state until UpdateButtons, GoHomeFolder or a click
    // on a folder sets it.
    EnableItem(IDC_GALLERY_UP, m_viewMode == kViewAll ? m_currentFolder != m_desktopFolder
                                                      : m_currentFolder.CompareNoCase(m_homeFolder) != 0);
    return result;
}

void CGalleryDlg::Renavigate()
{
    NavigateTo(m_currentFolder);
}

int CGalleryDlg::AddCdFolderNames(const std::vector<CString>* names)
{
    return m_gallery.AddCdFolderNames(names);
}

void CGalleryDlg::OnUp()
{
    GoUpFolder();
}

void CGalleryDlg::OnHome()
{
    GoHomeFolder();
}

void CGalleryDlg::GoUpFolder()
{
    // Kept so that the folder just left can be selected once its parent is home.
    const CString old = m_currentFolder;
    CString folder = m_gallery.GetFolder();
    const int slash = folder.ReverseFind('\\');
    // Drops the last part of the path: C:\Work\Cards gives C:\Work, while C: has no backslash and
    // gives an empty path.
    folder = slash >= 0 ? folder.Left(slash) : CString();
    if (m_viewMode == kViewProjects) {
        // Up from the per-user projects folder leads back to the templates.
        CAppServicesHost* app = GetAppServicesHost();
        CProjectsFolder* projects = app ? app->GetProjectsFolder() : nullptr;
        if (projects && projects->IsUsingFallback()) {
            // The parent, not the folder being left, is tested. With the projects in D:\Mine,
            // going up from D:\Mine\Party gives D:\Mine, which matches, so the user lands in the
            // templates folder at once. Lower case and stripped backslashes keep spelling
            // differences from spoiling the match.
            CString inside = folder, root = projects->GetPath();
            CFileUtils::RemoveTrailingBackslash(inside);
            CFileUtils::RemoveTrailingBackslash(root);
            inside.MakeLower();
            root.MakeLower();
            if (!root.IsEmpty() && inside.Find(root) == 0)
                folder = TemplatesFolderWithRoot();
        }
    }
    // Up from a machine such as \\PC cuts the path to a single backslash, which is widened to the
    // network root. Up from the network root itself leaves the single backslash, and NavigateTo
    // turns that into an empty path.
    if (folder == "\\" && old != "\\\\")
        folder = "\\\\";
    // NavigateTo applies the same rule, but the local copy needs it too for the comparisons with
    // home below.
    if (PreviousFolder() == folder && folder.IsEmpty())
        folder = m_desktopFolder;
    // The scroll position is to be kept on a return home, so this must precede the reload in
    // NavigateTo.
    if (folder.CompareNoCase(m_homeFolder) == 0 && !old.IsEmpty())
        m_gallery.SetKeepScroll(true);
    NavigateTo(folder);
    if (folder.CompareNoCase(m_homeFolder) == 0)
        m_gallery.SelectByPath(old, true, true);
    UpdateButtons();
    SetPreviousFolder(folder);
    if (m_gallery.GetSafeHwnd())
        m_gallery.SetFocus();
}

void CGalleryDlg::GoHomeFolder()
{
    if (!GetOptions())
        return;
    NavigateTo(m_homeFolder);
    EnableItem(IDC_GALLERY_HOME, FALSE);
    // In the All view Up stays as NavigateTo set it, since folders above home can still be
    // reached.
    if (m_viewMode != kViewAll)
        EnableItem(IDC_GALLERY_UP, FALSE);
    SetPreviousFolder(m_homeFolder);
    m_currentFolder = m_homeFolder;
    if (m_gallery.GetSafeHwnd())
        m_gallery.SetFocus();
}

void CGalleryDlg::OnViewSelChange()
{
    // The mode changes first, because NavigateTo takes both the filter and the rule for Up from
    // m_viewMode. A new view starts at the home folder.
    SetViewMode(ViewModeOfSelection(m_view.GetCurSel()));
    SetPreviousFolder(m_currentFolder);
    m_currentFolder = m_homeFolder;
    ApplyLocation();
    NavigateTo(m_homeFolder);
}

void CGalleryDlg::OnTemplates()
{
    if (!GetOptions() || !m_sheets)
        return;
    // Saves the selection where ApplyLocation and OnActivatePanel read it back. With nothing
    // selected the earlier location stays.
    if (CGalleryItem* selected = m_gallery.GetSelectedItem()) {
        CSheetsLocation location{selected->m_folder, selected->m_fileName};
        m_sheets->SetGalleryLocation(&location);
    }
    m_sheets->SetMode(1, m_viewMode);
    m_sheets->ActivateGallery(true);
    if (CMainWinManager* main = dynamic_cast<CMainWinManager*>(m_sheets->GetOwner()))
        main->GoHome();
}

void CGalleryDlg::DeleteProject(const CString& folder)
{
    CString path = folder;
    CFileUtils::RemoveTrailingBackslash(path);
    // The project is its folder in the projects folder, which is the per-user folder when the
    // templates folder cannot be written; for a folder inside a project, the project around it.
    CAppServicesHost* app = GetAppServicesHost();
    CProjectsFolder* projects = app ? app->GetProjectsFolder() : nullptr;
    const CString projectsFolder = projects ? projects->GetPath() : GetTemplatesFolder(true, true, false);
    const CString project = ProjectFolderOf(path, projectsFolder, projects && projects->IsUsingFallback());
    // Outside a project the question names the given folder itself.
    const CString name = CFileUtils::GetFileName(project.IsEmpty() ? path : project);
    // The box answers with the position of the button pressed.
    const int answer = InformMessageWithPath(32862, name, 32863, 32864, 32916, 0, 1, 3);
    // Answer 1 deletes the whole project and needs one to have been found; answer 2 deletes only
    // the given folder. Other answers delete nothing.
    if ((answer != 1 || project.IsEmpty()) && answer != 2)
        return;
    // The message names what stayed and gives the system's reason.
    TreeDeleteFailure failure;
    const int deleted = DeleteFolderTree(answer == 1 ? project : path, &failure);
    if (!deleted)
        InformWarningWithPath(IDS_GALLERY_TREE_NOT_DELETED, DescribeTreeDeleteFailure(failure));
    // Work saved from now on goes to the default project while its own is gone.
    if (answer == 1 && app && !CFileUtils::FolderExists(project)) {
        // Reached only when the project's folder is really gone, so a deletion that left it
        // standing keeps the current project. The name is compared with and without the suffix: a
        // current project "Party" matches a folder "Party" as well as "Party (Project)".
        const CString current = app->GetCurrentProject();
        if (current.CompareNoCase(name) == 0 || (current + " " + LoadAppString(33110, "(Project)")).CompareNoCase(name) == 0)
            app->SetCurrentProject(LoadAppString(33114, "Default"));
    }
    // The folder shown may have gone with the project.
    if (!m_gallery.GetFolder().IsEmpty() && !CFileUtils::FolderExists(m_gallery.GetFolder()))
        NavigateTo(m_homeFolder);
    else
        m_gallery.Refresh();
}

LRESULT CGalleryDlg::OnGalleryNotify(WPARAM wParam, LPARAM lParam)
{
    // The item belongs to this handler and is deleted at the end, so a branch below must neither
    // return early nor keep the pointer.
    CGalleryItem* item = reinterpret_cast<CGalleryItem*>(wParam);
    const int action = static_cast<int>(lParam);
    if (!item)
        return 1;
    // Tested before the item's kind, so the command works on whichever item it was chosen for. The
    // item outlives the call, which reads its folder by reference.
    if (action == GALLERY_ACTION_DELETE_PROJECT) {
        DeleteProject(item->m_folder);
    } else if (item->m_kind == GALLERY_KIND_TEMPLATE) {
        const CString path = item->m_folder + "\\" + item->m_fileName;
        if (action == GALLERY_ACTION_CLICK) {
            {
                CWaitCursorGuard wait;
                // The second argument is true when the list stands on Projects; the template
                // defaults command below passes true in every view.
                ApplyTemplateFile(path, m_view.GetSafeHwnd() && m_view.GetCurSel() == 1);
                if (m_sheets)
                    m_sheets->Relayout();
            }
            // The applied template becomes the remembered location, which the next activation
            // selects.
            if (m_sheets) {
                CSheetsLocation location{item->m_folder, item->m_fileName};
                m_sheets->SetGalleryLocation(&location);
            }
        } else if (action == GALLERY_ACTION_TEMPLATE_DEFAULTS) {
            CWaitCursorGuard wait;
            ApplyTemplateFile(path, true);
        } else if (action == GALLERY_ACTION_CREATE_STYLE) {
            if (CPropertiesMenu* menu = GetPropertiesMenu())
                menu->SetStyleFile(path);
        }
    } else if (item->m_kind & (GALLERY_KIND_SHORTCUT | GALLERY_KIND_FOLDER)) {
        // The folder found here is opened as the network root. The test for an empty result keeps
        // an item with an empty folder from being taken for the network.
        const CString network = GetSpecialFolder(2);
        NavigateTo(!network.IsEmpty() && item->m_folder == network ? CString("\\\\") : item->m_folder);
        EnableItem(IDC_GALLERY_HOME, item->m_folder.CompareNoCase(m_homeFolder) != 0);
        EnableItem(IDC_GALLERY_UP, item->m_folder != m_desktopFolder);
        SetPreviousFolder(item->m_folder);
    }
    delete item;
    if (m_gallery.GetSafeHwnd())
        m_gallery.SetFocus();
    return 1;
}

void CGalleryDlg::OnSize(UINT, int, int)
{
    Default();
    Layout();
    // Comes after Layout, which has just given the gallery window its new size.
    m_gallery.Relayout();
}

void CGalleryDlg::Layout()
{
    CWnd* label = GetDlgItem(IDC_GALLERY_FOLDER);
    CWnd* up = GetDlgItem(IDC_GALLERY_UP);
    CWnd* templates = GetDlgItem(IDC_GALLERY_TEMPLATES);
    // A size message can arrive while the dialog is still being created, before its controls
    // exist; OnInitDialog calls Layout again once they do.
    if (!label || !up || !m_view.GetSafeHwnd() || !templates)
        return;
    RECT client, templatesRect, upRect;
    GetClientRect(&client);
    templates->GetWindowRect(&templatesRect);
    up->GetWindowRect(&upRect);
    // Only the widths are taken from these rectangles, so it does not matter that they are in
    // screen coordinates.
    const int templatesWidth = templatesRect.right - templatesRect.left;
    const int upWidth = upRect.right - upRect.left;
    templates->SetWindowPos((HWND)nullptr, 2, 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    up->SetWindowPos((HWND)nullptr, templatesWidth + 7, 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    // With a Templates button 80 wide and an Up button 24 wide, Up runs from 87 to 111 and the
    // label starts at 116, five pixels on. The label ends two pixels before the right edge, and
    // its width stops at zero in a narrow window.
    const int labelLeft = templatesWidth + upWidth + 12;
    label->SetWindowPos((HWND)nullptr, labelLeft, 2, std::max(0, static_cast<int>(client.right) - 2 - labelLeft), 21,
                        SWP_NOZORDER);
    // The label ends at 23 (top 2, height 21), so the gallery starts two pixels below it and takes
    // the rest of the height.
    if (m_gallery.GetSafeHwnd())
        m_gallery.SetWindowPos((HWND)nullptr, client.left, 25, client.right - client.left, std::max(0, static_cast<int>(client.bottom) - 25),
                               SWP_NOZORDER);
}
