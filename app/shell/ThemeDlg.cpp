/*
 * Runs a two-pane page: the user browses project folders on one side and gathers graphics on the
 * other, then copies the edit of the first gathered graphic to the rest. Clicks and menu choices
 * in both galleries come back through OnGalleryNotify; drops and the project popup add graphics by
 * their own handlers. m_selection holds the chosen paths in order, and the selected gallery is its
 * picture, so whatever changes one must change the other. The first path is the one loaded into
 * the options by MakeCurrent. Handlers that change the selection finish with UpdateApplyButton.
 */
#include "app/shell/ThemeDlg.h"

#include <shellapi.h>

#include "app/services/AppServices.h"
#include "app/DesignPagesResource.h"
#include "app/services/Errors.h"
#include "gallery/GalleryResource.h"
#include "app/services/ExportPaths.h"
#include "app/shell/ProjectApplyHost.h"
#include "app/services/ProjectsFolder.h"
#include "app/Resource.h"
#include "app/shell/WinManagerBase.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/RenderRequest.h"
#include "editors/PropertiesMenu.h"
#include "gallery/ProjectFolders.h"
#include "output/SaveResource.h"
#include "panels/DontShowAgainDlg.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/Registry.h"

IMPLEMENT_DYNAMIC(CThemeDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CThemeDlg, COptionsDlg)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DROPFILES()
    ON_MESSAGE(WM_GALLERY_NOTIFY, OnGalleryNotify)
    ON_BN_CLICKED(IDC_THEME_APPLY, OnApplyChanges)
    ON_BN_CLICKED(IDC_THEME_SELECTION, OnSelectionButton)
    ON_BN_CLICKED(IDC_THEME_UP, OnUp)
    ON_BN_CLICKED(IDC_THEME_HOME, OnHome)
    ON_BN_CLICKED(IDC_THEME_NEW_PROJECT, OnNewProject)
    ON_COMMAND_RANGE(ID_THEME_CLEAR_ALL, ID_THEME_LAST_PROJECT, OnProjectMenuCommand)
END_MESSAGE_MAP()

namespace {

// These ids are given to the galleries' menus in OnCreate and come back as the action in
// OnGalleryNotify, so they must differ from each other and from GALLERY_ACTION_CLICK.
constexpr int kUnselect = 64;
constexpr int kDeleteProject = 65;
constexpr int kCreateStyle = 66;
constexpr int kRenameProject = 67;
constexpr int kProjectsGalleryFlags = 0x182;
constexpr int kSelectedGalleryFlags = 0x600;

// Moves a dialog item and keeps its height; a negative width keeps its present width too. An id
// with no item is ignored.
void MoveItem(CWnd* dialog, int id, int x, int y, int width = -1)
{
    CWnd* item = dialog->GetDlgItem(id);
    if (!item)
        return;
    RECT rect;
    item->GetWindowRect(&rect);
    const int w = width >= 0 ? width : rect.right - rect.left;
    item->SetWindowPos((HWND)nullptr, x, y, std::max(w, 0), rect.bottom - rect.top, SWP_NOZORDER);
}

int ItemWidth(CWnd* dialog, int id)
{
    CWnd* item = dialog->GetDlgItem(id);
    RECT rect = {0, 0, 0, 0};
    if (item)
        item->GetWindowRect(&rect);
    return rect.right - rect.left;
}

// Falls back to the templates folder when there is no application host or it has no projects
// folder.
CString ProjectsFolderPath()
{
    CAppServicesHost* app = GetAppServicesHost();
    CProjectsFolder* projects = app ? app->GetProjectsFolder() : nullptr;
    return projects ? projects->GetPath() : GetTemplatesFolder(true, true, false);
}

bool UsesFallbackProjects()
{
    CAppServicesHost* app = GetAppServicesHost();
    CProjectsFolder* projects = app ? app->GetProjectsFolder() : nullptr;
    return projects && projects->IsUsingFallback();
}

}  // namespace

CThemeDlg::CThemeDlg() : COptionsDlg(IDD_THEME_DIALOG, nullptr) {}

CThemeDlg::~CThemeDlg()
{
    m_projectMenu.DestroyMenu();
}

// Returning -1 makes the window's creation fail, so the page never exists with only one of its
// galleries.
int CThemeDlg::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // Only a placeholder size: Layout gives the galleries their real places.
    RECT empty = {0, 0, 10, 10};
    if (!m_projectsGallery.Create(empty, this, IDC_THEME_PROJECTS_GALLERY, kProjectsGalleryFlags) ||
        !m_selectedGallery.Create(empty, this, IDC_THEME_SELECTED_GALLERY, kSelectedGalleryFlags))
        return -1;
    m_projectsGallery.SetOwnerFilled(false);
    m_selectedGallery.SetOwnerFilled(false);
    m_projectsGallery.AddProjectMenuEntry(kDeleteProject, LoadAppString(32925, "&Delete Project"));
    m_projectsGallery.AddProjectMenuEntry(kRenameProject, LoadAppString(32926, "&Rename Project"));
    m_projectsGallery.AddMenuEntry(kCreateStyle, LoadAppString(32923, "C&reate Style"));
    m_selectedGallery.AddFolderMenuEntry(kUnselect, LoadAppString(32927, "&Unselect"));
    m_selectedGallery.SetBackgroundMenu([this](CPoint point) { TrackProjectMenu(point); });
    m_projectMenu.CreatePopupMenu();
    // Fills the menu now so that GetProjectMenu has entries before the first popup;
    // TrackProjectMenu rebuilds it each time it is shown.
    BuildProjectMenu();
    ::DragAcceptFiles(m_hWnd, TRUE);
    // The root is the upper limit for browsing: GoUpFolder stops there, and labels show paths
    // relative to it.
    m_root = GetTemplatesFolder(false, true, false);
    AssignCurrentFolder(m_root);
    return 0;
}

BOOL CThemeDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    ::CheckDlgButton(m_hWnd, IDC_THEME_MATCH, BST_CHECKED);
    SetButtonIcon(this, IDC_THEME_HOME, IDI_SAVE_HOME);
    SetButtonIcon(this, IDC_THEME_UP, IDI_SAVE_UP);
    SetButtonIcon(this, IDC_THEME_NEW_PROJECT, IDI_SAVE_NEW_FOLDER);
    Layout();
    return TRUE;
}

int CThemeDlg::OnActivatePanel()
{
    COptionsDlg::OnActivatePanel();
    SetItemText(IDC_THEME_PROJECT_LABEL, "Current Projects");
    // Keeps the folder the user was in when the page is shown again, and starts at the root only
    // when none is set.
    if (m_currentFolder.IsEmpty())
        AssignCurrentFolder(m_root);
    m_projectsGallery.SetFolder(m_currentFolder, 0);
    m_projectsGallery.ShowWindow(SW_SHOW);
    m_selectedGallery.ShowWindow(SW_SHOW);
    m_selectedGallery.Refresh();
    UpdateApplyButton();
    return 1;
}

// The button depends on both the selection and the file now loaded, so this must run after either
// changes.
void CThemeDlg::UpdateApplyButton()
{
    COptions* options = GetOptions();
    EnableItem(IDC_THEME_APPLY, options && m_selection.CanApply(options->GetQTWFile()));
}

void CThemeDlg::AddToSelectedGallery(const CString& path, bool refresh)
{
    CGalleryShortcut shortcut;
    shortcut.m_target = path;
    shortcut.m_label = CFileUtils::GetFileName(path);
    const CString base = CFileUtils::RemoveExtension(path);
    // The first existing picture wins, in the order listed: for a.qtw with both a.jpg and a.qgt
    // beside it, a.jpg is used. With none, m_iconFile stays empty.
    for (const char* extension : {".gif", ".jpg", ".qgt"})
        if (shortcut.m_iconFile.IsEmpty() && CFileUtils::FileExists(base + extension))
            shortcut.m_iconFile = base + extension;
    m_selectedGallery.AddShortcut(shortcut, refresh);
}

// Needed when the order changes, since shortcuts are otherwise only appended. Drawing waits for
// the single refresh at the end.
void CThemeDlg::RebuildSelectedGallery()
{
    m_selectedGallery.ClearShortcuts(false);
    for (const CString& path : m_selection.GetPaths())
        AddToSelectedGallery(path, false);
    m_selectedGallery.Refresh();
}

// Puts the graphic first in the selection, because Apply takes its edit from the first one, then
// loads it and redraws. Without options the order still changes but nothing is loaded.
void CThemeDlg::MakeCurrent(const CString& path)
{
    if (m_selection.MoveToFront(path))
        RebuildSelectedGallery();
    COptions* options = GetOptions();
    if (!options)
        return;
    options->LoadStyleFile(path, kChangeAll, -1, kLoadTemplateStyle);
    // Records the file just loaded; UpdateApplyButton and ApplyChanges later compare the selection
    // with this name.
    options->SetQTWFile(path);
    if (COperationsManager* operations = GetOperationsManager())
        operations->NotifyChanged(options, 0, kChangeAll);
    RenderWithFlags(1, 1);
    UpdatePageButtons();
    ShowProjectHint();
}

// Shows the hint until the user turns it off. If the key cannot be opened, the value counts as 0
// and the hint appears.
void CThemeDlg::ShowProjectHint()
{
    HKEY key = OpenOptionsKey();
    const DWORD shown = key ? GetRegDWORD(key, "ProjHint") : 0;
    if (shown == 1) {
        CloseRegKey(key);
        return;
    }
    CDontShowAgainDlg hint(1, this);
    // The choice is stored only when the user confirms with OK; closing the hint another way
    // brings it back next time.
    if (hint.DoModal() == IDOK && hint.GetDontShowAgain() && key)
        SetRegDWORD(key, "ProjHint", 1);
    if (key)
        CloseRegKey(key);
}

void CThemeDlg::SelectGraphic(const CString& pathIn)
{
    CString path = pathIn;
    NormalizeSeparators(path);
    CWaitCursorGuard wait;
    // The first graphic selected is also loaded for editing. Later ones only join the selection,
    // and a path that Add refuses gets no second shortcut.
    if (m_selection.IsEmpty()) {
        m_selection.Add(path);
        MakeCurrent(path);
        AddToSelectedGallery(path, true);
    } else if (m_selection.Add(path)) {
        AddToSelectedGallery(path, true);
    }
}

// Below the root, the label drops the root and the separator: with root C:\T and folder C:\T\Cars,
// Mid(5) leaves "Project: Cars". A folder elsewhere is shown in full.
void CThemeDlg::ShowFolderLabel()
{
    const CString folder = m_projectsGallery.GetFolder();
    if (folder.CompareNoCase(m_root) == 0)
        SetItemText(IDC_THEME_PROJECT_LABEL, "Current Projects");
    else if (folder.GetLength() > m_root.GetLength() && folder.Left(m_root.GetLength()).CompareNoCase(m_root) == 0)
        SetItemText(IDC_THEME_PROJECT_LABEL, "Project: " + folder.Mid(m_root.GetLength() + 1));
    else
        SetItemText(IDC_THEME_PROJECT_LABEL, folder);
}

// Takes ownership of the item in wParam and deletes it at the end, so a branch must not return
// early or keep the pointer.
LRESULT CThemeDlg::OnGalleryNotify(WPARAM wParam, LPARAM lParam)
{
    CGalleryItem* item = reinterpret_cast<CGalleryItem*>(wParam);
    const int action = static_cast<int>(lParam);
    if (!item)
        return 1;
    if (item->m_sender == &m_projectsGallery) {
        if (action == kDeleteProject) {
            if (InformError(32889, IDS_LABEL_YES, IDS_LABEL_NO) == IDS_LABEL_YES) {
                DeleteProject(item->m_folder);
                m_projectsGallery.Refresh();
            }
        } else if (action == kRenameProject) {
            // Renaming needs the item the gallery is showing, so it is looked up by folder instead
            // of using the notification's item, which is deleted below.
            for (CGalleryItem* shown : m_projectsGallery.GetItems())
                if (shown->m_folder == item->m_folder && (shown->m_kind & GALLERY_KIND_FOLDER)) {
                    m_projectsGallery.StartRename(shown);
                    break;
                }
        } else if ((item->m_kind & (GALLERY_KIND_SHORTCUT | GALLERY_KIND_FOLDER)) && action == GALLERY_ACTION_CLICK) {
            CWaitCursorGuard wait;
            m_projectsGallery.SetFolder(item->m_folder, 0);
            // Reads the folder back from the gallery, so m_currentFolder matches what is really
            // shown.
            AssignCurrentFolder(m_projectsGallery.GetFolder());
            ShowFolderLabel();
        } else if (item->m_kind == GALLERY_KIND_TEMPLATE) {
            CString path = item->m_folder + "\\" + item->m_fileName;
            NormalizeSeparators(path);
            if (action == GALLERY_ACTION_CLICK) {
                SelectGraphic(path);
            } else if (action == kCreateStyle) {
                if (CPropertiesMenu* menu = GetPropertiesMenu())
                    menu->SetStyleFile(path);
            }
        }
    } else if (item->m_sender == &m_selectedGallery && (item->m_kind & GALLERY_KIND_SHORTCUT)) {
        if (action == kUnselect) {
            CWaitCursorGuard wait;
            bool firstChanged = false;
            // For a shortcut, m_folder holds the graphic's full path. If the removed graphic was
            // the first, the new first one is loaded to keep the selection and the editor in step.
            if (m_selection.Remove(item->m_folder, firstChanged)) {
                m_selectedGallery.RemoveShortcut(item->m_folder, true);
                if (firstChanged)
                    MakeCurrent(m_selection.GetFirst());
            }
        } else if (action == GALLERY_ACTION_CLICK) {
            MakeCurrent(item->m_folder);
        }
    }
    delete item;
    UpdateApplyButton();
    return 1;
}

void CThemeDlg::BuildProjectMenu()
{
    // Deleting position 0 moves the remaining entries down, so the loop empties the menu.
    while (m_projectMenu.GetMenuItemCount() > 0)
        ::DeleteMenu(m_projectMenu.m_hMenu, 0, MF_BYPOSITION);
    std::vector<CString> names;
    CProjectFolderLister(ProjectsFolderPath(), UsesFallbackProjects()).ListProjects(names);
    if (names.size() > kMaxProjectMenuEntries)
        names.resize(kMaxProjectMenuEntries);
    // Stored after the cut, so an entry's id gives its index: the third entry has
    // ID_THEME_FIRST_PROJECT + 2 and finds name 2.
    m_projectMenuNames = names;
    for (std::size_t i = 0; i < names.size(); ++i)
        m_projectMenu.AppendMenu(MF_STRING, ID_THEME_FIRST_PROJECT + i, "Add Project: " + names[i]);
    m_projectMenu.AppendMenu(MF_STRING, ID_THEME_CLEAR_ALL, "Clear All");
}

void CThemeDlg::TrackProjectMenu(CPoint screen)
{
    BuildProjectMenu();
    if (m_projectMenu.GetMenuItemCount() == 0)
        return;
    m_projectMenu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CThemeDlg::OnSelectionButton()
{
    CWnd* button = GetDlgItem(IDC_THEME_SELECTION);
    if (!button)
        return;
    RECT rect;
    button->GetWindowRect(&rect);
    // The popup opens at the button's top right corner; GetWindowRect already gives the screen
    // coordinates it needs.
    TrackProjectMenu(CPoint(rect.right, rect.top));
}

void CThemeDlg::OnProjectMenuCommand(UINT id)
{
    if (id == ID_THEME_CLEAR_ALL) {
        // Empties only the list; the graphic being edited stays loaded.
        m_selection.Clear();
        m_selectedGallery.ClearShortcuts(false);
    } else if (id >= ID_THEME_FIRST_PROJECT && id - ID_THEME_FIRST_PROJECT < m_projectMenuNames.size()) {
        // Must be read before AddAll: only a selection that was empty gets a new current graphic,
        // so adding a project does not replace the one being edited.
        const bool wasEmpty = m_selection.IsEmpty();
        std::vector<CString> files;
        ListProjectGraphics(ProjectsFolderPath(), m_projectMenuNames[id - ID_THEME_FIRST_PROJECT], files);
        // AddAll returns just the paths it added, so graphics already selected are not shown
        // twice.
        for (const CString& added : m_selection.AddAll(files))
            AddToSelectedGallery(added, false);
        if (wasEmpty && !m_selection.IsEmpty())
            MakeCurrent(m_selection.GetFirst());
    }
    m_selectedGallery.Refresh();
    UpdateApplyButton();
}

void CThemeDlg::ApplyChanges(bool matching)
{
    COptions* options = GetOptions();
    // Checked again here because this method can be called without going through the button.
    if (!options || !m_selection.CanApply(options->GetQTWFile()))
        return;
    ApplyChangesToProjectGraphics(m_selection.GetPaths(), matching ? 1 : 0, this);
    m_projectsGallery.Refresh();
    m_selectedGallery.Refresh();
}

void CThemeDlg::OnApplyChanges()
{
    ApplyChanges(::IsDlgButtonChecked(m_hWnd, IDC_THEME_MATCH) == BST_CHECKED);
}

void CThemeDlg::OnDropFiles(HDROP drop)
{
    const bool wasEmpty = m_selection.IsEmpty();
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    bool added = false;
    for (UINT i = 0; i < count; ++i) {
        char name[MAX_PATH] = {};
        if (!::DragQueryFileA(drop, i, name, MAX_PATH))
            continue;
        CString path = name;
        // Accepts the extension in any case, such as A.QTW. A bare ".qtw" has length 4 and is
        // skipped.
        if (path.GetLength() <= 4 || path.Right(4).CompareNoCase(".qtw") != 0)
            continue;
        NormalizeSeparators(path);
        if (m_selection.Add(path)) {
            AddToSelectedGallery(path, false);
            added = true;
        }
    }
    ::DragFinish(drop);
    if (added)
        m_selectedGallery.Refresh();
    if (wasEmpty && !m_selection.IsEmpty())
        MakeCurrent(m_selection.GetFirst());
    UpdateApplyButton();
}

void CThemeDlg::GoUpFolder()
{
    // Does not climb above the root; at the root the folder stays and the label becomes empty.
    if (m_currentFolder.GetLength() > m_root.GetLength())
        m_projectsGallery.SetFolder(CFileUtils::GetParentFolder(m_currentFolder), 0);
    AssignCurrentFolder(m_projectsGallery.GetFolder());
    SetItemText(IDC_THEME_PROJECT_LABEL, m_currentFolder.GetLength() > m_root.GetLength()
                                             ? m_currentFolder.Mid(m_root.GetLength() + 1)
                                             : CString());
    m_projectsGallery.SetFocus();
}

void CThemeDlg::OnUp()
{
    GoUpFolder();
}

void CThemeDlg::OnHome()
{
    if (m_currentFolder.CompareNoCase(m_root) != 0)
        m_projectsGallery.SetFolder(m_root, 0);
    AssignCurrentFolder(m_projectsGallery.GetFolder());
    SetItemText(IDC_THEME_PROJECT_LABEL, CString());
    m_projectsGallery.SetFocus();
}

void CThemeDlg::OnNewProject()
{
    // New projects are made only while the gallery shows the root.
    if (m_projectsGallery.GetFolder().CompareNoCase(m_root) != 0)
        return;
    const CString name = LoadAppString(33113, "(New Project Folder)") + " " + LoadAppString(33110, "(Project)");
    CString projects = ProjectsFolderPath();
    // Avoids a doubled separator when the name is joined on.
    CFileUtils::RemoveTrailingBackslash(projects);
    const CString folder = CreateNumberedFolder(projects + "\\" + name);
    CFileUtils::CreateFolder(folder + "\\Dummyfile.txt", TRUE);
    // Success is judged by the folder being there, not by what CreateFolder returned.
    if (CFileUtils::FolderExists(folder)) {
        m_projectsGallery.Refresh();
        m_projectsGallery.SelectByName(folder);
        CAppServicesHost* app = GetAppServicesHost();
        if (app)
            app->SetCurrentProject(CFileUtils::GetFileName(folder));
    } else {
        ReportError(IDS_SAVE_FOLDER_FAILED, static_cast<const char*>(folder));
    }
}

void CThemeDlg::DeleteProject(const CString& folderIn)
{
    CString folder = folderIn;
    CFileUtils::RemoveTrailingBackslash(folder);
    const CString name = CFileUtils::GetFileName(folder);
    // The folder the user picked, from the folder the gallery listed it from: with the per-user
    // projects folder in use the gallery lists the templates folder's projects and the per-user
    // ones, and a same-named folder in the other one is another project, never touched here.
    std::vector<CString> listed{m_projectsGallery.GetFolder()};
    if (UsesFallbackProjects())
        listed.push_back(ProjectsFolderPath());
    // The message names what stayed and gives the system's reason.
    TreeDeleteFailure failure;
    if (!DeletePickedProject(listed, folder, &failure))
        InformWarningWithPath(IDS_GALLERY_TREE_NOT_DELETED, DescribeTreeDeleteFailure(failure));
    CAppServicesHost* app = GetAppServicesHost();
    if (app && app->GetCurrentProject().CompareNoCase(name) == 0)
        app->SetCurrentProject(LoadAppString(33114, "Default"));
    // Lists the current folder again and resets the label and the Apply button.
    OnActivatePanel();
}

void CThemeDlg::OnSize(UINT, int, int)
{
    Default();
    Layout();
}

void CThemeDlg::Layout()
{
    // A size message can arrive before OnCreate has made both galleries.
    if (!m_projectsGallery.GetSafeHwnd() || !m_selectedGallery.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The left pane takes seven twelfths: a width of 1200 gives 700, and the right pane starts at
    // 702 and is 495 wide.
    const int left = width * 7 / 12;
    const int galleryHeight = std::max(0, height - 54);
    m_projectsGallery.SetWindowPos((HWND)nullptr, 0, 52, left, galleryHeight, SWP_NOZORDER);
    const int selectedWidth = std::max(0, width - left - 5);
    m_selectedGallery.SetWindowPos((HWND)nullptr, left + 2, 52, selectedWidth, galleryHeight, SWP_NOZORDER);
    // The selected graphics are shrunk to the pane's width: a new width fits them anew.
    if (selectedWidth != m_selectedWidth) {
        m_selectedWidth = selectedWidth;
        if (!m_selection.GetPaths().empty())
            m_selectedGallery.Refresh();
    }
    MoveItem(this, IDC_THEME_PROJECTS_FRAME, 1, 33, left - 1);
    MoveItem(this, IDC_THEME_PROJECT_LABEL, 1, 35, left - 20);
    MoveItem(this, IDC_THEME_SELECTED_FRAME, left + 3, 33, width - left - 10);
    MoveItem(this, IDC_THEME_SELECTED_LABEL, left + 14, 35);
    // Aligned by its right edge: at width 1200, a button 100 wide starts at 1092 and ends 8 pixels
    // from the border.
    MoveItem(this, IDC_THEME_APPLY, width - 8 - ItemWidth(this, IDC_THEME_APPLY), 5);
    MoveItem(this, IDC_THEME_SELECTION, left - 2 - ItemWidth(this, IDC_THEME_SELECTION), 5);
    MoveItem(this, IDC_THEME_MATCH, left + 2, 8);
}
