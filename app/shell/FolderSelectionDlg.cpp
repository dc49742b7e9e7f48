/*
 * Lets the user pick or name an output folder and a project, and reports the choice as a
 * "FolderSelected-" command. CreatePanel builds the window with its gallery and path box,
 * OnActivatePanel fills it at each showing, and OnSize lays it out. The path box and the gallery
 * both lead to NavigateTo. OnSave checks and makes the folder before it passes on anything; saving
 * and cancelling both end in Close, which hides the panel and tells the managers.
 */
#include "app/shell/FolderSelectionDlg.h"

#include "app/services/AppServices.h"
#include "app/ImportPagesResource.h"
#include "framework/win/DataExchange.h"
#include "output/OutputPresets.h"
#include "output/OutputResource.h"
#include "output/SaveNames.h"
#include "output/SaveResource.h"
#include "panels/PanelMessage.h"
#include "panels/PanelServices.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"

#include <algorithm>
#include <memory>
#include <new>

IMPLEMENT_DYNAMIC(CFolderSelectionDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CFolderSelectionDlg, COptionsDlg)
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_IMPORT_OK, OnSave)
    ON_BN_CLICKED(IDC_IMPORT_CANCEL, OnCancel)
    ON_CONTROL(CBN_SELCHANGE, IDC_IMPORT_PATH_COMBO, OnPathSelChange)
    ON_BN_CLICKED(IDC_IMPORT_UP, OnUp)
    ON_BN_CLICKED(IDC_IMPORT_HOME, OnHome)
    ON_MESSAGE(WM_GALLERY_NOTIFY, OnGalleryNotify)
END_MESSAGE_MAP()

namespace {

const UINT kGalleryCursor = 136;
const UINT kOverwriteButton = 10035;
const UINT kDontOverwriteButton = 10036;

// Makes a folder with every missing parent; true when it exists afterwards.
bool EnsureFolder(const CString& folder)
{
    // An empty name is refused first: the path built below would otherwise be "\nullfile", in the
    // root of the current drive.
    if (folder.IsEmpty())
        return false;
    return CFileUtils::FolderExists(folder) || CFileUtils::CreateFolder(folder + "\\nullfile", TRUE);
}

}  // namespace

CFolderSelectionDlg::CFolderSelectionDlg(CWinManagerBase* owner)
    : COptionsDlg(IDD_FOLDER_SELECTION, nullptr), m_owner(owner), m_gallery(nullptr), m_pathComboPlaced(false)
{
}

CFolderSelectionDlg::~CFolderSelectionDlg()
{
    // The window goes before the object that handles its messages is deleted.
    if (m_gallery && m_gallery->GetSafeHwnd())
        m_gallery->DestroyWindow();
    delete m_gallery;
}

CString CFolderSelectionDlg::StartFolderOf(const CString& path)
{
    // The trailing backslash goes first, so that a path gives the same folder with or without it.
    CString folder = path;
    CFileUtils::RemoveTrailingBackslash(folder);
    return CFileUtils::GetFolder(folder);
}

// Cuts at the last backslash: "C:\A\B" gives "C:\A", "C:\A" gives "C:", and "C:" gives an empty
// string. For "\\server" the cut leaves one backslash, which is made two again to name the network
// root; from that root itself the answer stays a single backslash.
CString CFolderSelectionDlg::UpFolderOf(const CString& folder)
{
    const int slash = folder.ReverseFind('\\');
    CString up = slash >= 0 ? folder.Left(slash) : CString();
    if (up == "\\" && folder != "\\\\")
        up = "\\\\";
    return up;
}

// The dialog window must exist first, as the gallery and the path box become its children. If the
// gallery cannot be made its pointer returns to null, which the other methods test for.
BOOL CFolderSelectionDlg::CreatePanel(UINT templateId, CWnd* parent, const CString& initialFolder)
{
    if (!Create(templateId, parent))
        return FALSE;
    AssignCurrentFolder(initialFolder);
    m_gallery = new (std::nothrow) CGalleryScroll;
    // Only a starting size; OnSize gives the gallery its real place.
    RECT start = {0, 0, 100, 100};
    if (!m_gallery || !m_gallery->Create(start, this, IDC_FOLDER_GALLERY, 0)) {
        delete m_gallery;
        m_gallery = nullptr;
        return FALSE;
    }
    // The cursor is set on the window class, so it holds for each window of the gallery's class,
    // not for this one alone.
    if (HCURSOR cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kGalleryCursor)))
        ::SetClassLongPtrA(m_gallery->GetSafeHwnd(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    return m_pathCombo.Create(this, IDC_IMPORT_PATH_COMBO, 180, 200);
}

// Until this has run, m_newFolder and m_project have no window, which is why the other methods
// test their handles.
void CFolderSelectionDlg::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_FOLDER_NEW, m_newFolder);
    DDX_Control(dx, IDC_FOLDER_PROJECT, m_project);
}

BOOL CFolderSelectionDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    SetButtonIcon(this, IDC_IMPORT_UP, IDI_SAVE_UP);
    SetButtonIcon(this, IDC_IMPORT_HOME, IDI_SAVE_HOME);
    return TRUE;
}

// Path box, gallery and label are set together so that all three show the same folder.
void CFolderSelectionDlg::NavigateTo(const CString& path)
{
    m_pathCombo.SetPath(path);
    if (m_gallery) {
        m_gallery->SetOwnerFilled(false);
        m_gallery->SetFolder(path, 0);
    }
    SetFolderLabel(path);
}

int CFolderSelectionDlg::OnActivatePanel()
{
    CPanelServices& services = GetPanelServices();
    services.BeginWaitCursor();
    NavigateTo(StartFolderOf(m_currentFolder));
    if (m_gallery)
        m_gallery->ShowWindow(SW_SHOW);
    if (m_project.GetSafeHwnd()) {
        // Emptied first, or each showing of the panel would add the project names again.
        m_project.ResetContent();
        m_project.SetWindowText(services.GetCurrentProject());
        std::vector<CString> folders;
        services.ListProjects(folders);
        const CString tag = LoadAppString(IDS_OUTPUT_PROJECT_TAG, "(Project)");
        for (const CString& name : MakeProjectList(folders, tag, LoadAppString(IDS_OUTPUT_DEFAULT_PROJECT, "Default")))
            m_project.AddString(name);
    }
    if (m_newFolder.GetSafeHwnd()) {
        m_newFolder.SetWindowText("");
        // Selects the whole text (0 to -1), so typing replaces it.
        m_newFolder.SendMessage(EM_SETSEL, 0, -1);
        m_newFolder.SetFocus();
    }
    services.EndWaitCursor();
    return COptionsDlg::OnActivatePanel();
}

// At the top of a path UpFolderOf gives an empty string, which is taken over here like any other
// folder.
void CFolderSelectionDlg::GoUpFolder()
{
    const CString up = UpFolderOf(m_currentFolder);
    if (m_gallery)
        m_gallery->SetFolder(up, 0);
    m_currentFolder = up;
    SetFolderLabel(up);
    m_pathCombo.SetPath(up);
    if (m_gallery)
        m_gallery->SetFocus();
}

void CFolderSelectionDlg::GoHomeFolder()
{
    if (m_gallery)
        m_gallery->SetFolder(m_homeFolder, 0);
    m_currentFolder = m_homeFolder;
    SetFolderLabel(m_homeFolder);
    m_pathCombo.SetPath(m_homeFolder);
    if (m_gallery)
        m_gallery->SetFocus();
}

void CFolderSelectionDlg::OnPathSelChange()
{
    CString path;
    m_pathCombo.GetSelectedPath(path);
    NavigateTo(path);
}

// The sender hands over a heap item through wParam: it is deleted here on every return, also for
// actions that are ignored, so the sender must not use it afterwards. Only a click on a shortcut
// or a folder navigates.
LRESULT CFolderSelectionDlg::OnGalleryNotify(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<CGalleryItem> item(reinterpret_cast<CGalleryItem*>(wParam));
    if (item && static_cast<int>(lParam) == GALLERY_ACTION_CLICK &&
        (item->m_kind & (GALLERY_KIND_SHORTCUT | GALLERY_KIND_FOLDER)))
        NavigateTo(item->m_folder);
    return 1;
}

// With "C:\Web" current and "Summer" typed, the folder becomes "C:\Web\Summer" and the command
// "FolderSelected-C:\Web\Summer". Each early return leaves the panel open and m_currentFolder as
// it was.
void CFolderSelectionDlg::OnSave()
{
    CPanelServices& services = GetPanelServices();
    CString typed;
    if (m_newFolder.GetSafeHwnd())
        m_newFolder.GetWindowText(typed);
    CString folder = m_currentFolder;
    // Removed so that joining the typed name does not double the backslash.
    CFileUtils::RemoveTrailingBackslash(folder);
    typed.Trim();
    // A name of blanks only counts as none after the trim: the current folder itself is then
    // taken, without the question about an existing folder.
    if (!typed.IsEmpty()) {
        // A name the save dialog refuses is refused here in the same words: rewritten in
        // silence it would make a folder the user never named, or one outside this folder.
        const SaveNameProblem problem = CheckSaveName(typed);
        if (problem != SaveNameProblem::kNone) {
            services.ShowWarning(SaveNameMessage(problem));
            m_newFolder.SetFocus();
            m_newFolder.SendMessage(EM_SETSEL, 0, -1);
            return;
        }
        const CString path = folder + "\\" + typed;
        // The question comes up only for a folder that exists; any answer but the overwrite button
        // returns to the panel.
        if (CFileUtils::FolderExists(path) &&
            services.AskQuestionWithPath(IDS_FOLDER_EXISTS, typed, kOverwriteButton, kDontOverwriteButton) !=
                kOverwriteButton)
            return;
        folder = path;
    }
    // The pages are only ever told of a folder that exists: one that cannot be made is
    // reported, and the page stays for another choice.
    if (!EnsureFolder(folder)) {
        services.AskQuestionWithPath(IDS_SAVE_FOLDER_FAILED, folder, 0, 0);
        return;
    }
    m_currentFolder = folder;

    CString project;
    if (m_project.GetSafeHwnd())
        m_project.GetWindowText(project);
    // The tag has to be the text OnActivatePanel gave to the project list, since the choice may be
    // one of that list's entries.
    project = ProjectNameFromChoice(project, LoadAppString(IDS_OUTPUT_PROJECT_TAG, "(Project)"));
    if (project.IsEmpty())
        project = LoadAppString(IDS_OUTPUT_DEFAULT_PROJECT, "Default");
    CFileUtils::MakeValidFileName(&project, TRUE, TRUE);
    // The project is set before the command goes out, so whoever acts on the command finds the new
    // project in place.
    services.SetCurrentProject(project);

    services.SendCommand("FolderSelected-" + m_currentFolder);
    Close();
}

void CFolderSelectionDlg::Close()
{
    // Hidden, not destroyed: the same panel can be activated again.
    ShowWindow(SW_HIDE);
    CPanelClosedMessage message(0, 0);
    GetPanelServices().SendMessageToManagers(&message, 0);
}

// No command is sent and the services keep their current project; the managers only learn that the
// panel closed.
void CFolderSelectionDlg::OnCancel()
{
    Close();
}

BOOL CFolderSelectionDlg::PreTranslateMessage(MSG* msg)
{
    // Escape is taken before the dialog's own key handling, and TRUE stops the message from going
    // further.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    return COptionsDlg::PreTranslateMessage(msg);
}

// Keeps the lower rows and buttons at fixed distances from the bottom and right edges while the
// gallery takes the rest. At 500 by 400 the gallery is 480 by 284 and ends at y 324, the edit box
// starts at 334 and its label at 337.
void CFolderSelectionDlg::OnSize(UINT, int cx, int cy)
{
    Default();
    CWnd* newLabel = GetDlgItem(IDC_FOLDER_NEW_LABEL);
    CWnd* projectLabel = GetDlgItem(IDC_FOLDER_PROJECT_LABEL);
    CWnd* folderLabel = GetDlgItem(IDC_IMPORT_FOLDER);
    CWnd* save = GetDlgItem(IDC_IMPORT_OK);
    CWnd* cancel = GetDlgItem(IDC_IMPORT_CANCEL);
    // A size message can arrive while the dialog is still being created, before its controls are
    // attached; nothing is moved then.
    if (!newLabel || !projectLabel || !folderLabel || !save || !cancel || !m_newFolder.GetSafeHwnd() ||
        !m_project.GetSafeHwnd())
        return;
    const int flags = SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE;
    if (m_gallery && m_gallery->GetSafeHwnd()) {
        // In a very small window the differences turn negative, so they are held at 0.
        m_gallery->SetWindowPos((HWND)nullptr, 10, 40, std::max(0, cx - 20), std::max(0, cy - 76 - 40),
                                SWP_NOZORDER | SWP_NOACTIVATE);
        m_gallery->Relayout();
    }
    const RECT label = ChildRectIn(newLabel, this);
    newLabel->SetWindowPos((HWND)nullptr, 10, cy - 63, 0, 0, flags);
    // A label 80 wide puts both input fields at x = 10 + 80 + 20 = 110.
    const int editLeft = 10 + (label.right - label.left) + 20;
    m_newFolder.SetWindowPos((HWND)nullptr, editLeft, cy - 66, 0, 0, flags);
    // Read after the move, because the project row hangs from the edit box's new bottom edge.
    const RECT edit = ChildRectIn(&m_newFolder, this);
    projectLabel->SetWindowPos((HWND)nullptr, 10, edit.bottom + 13, 0, 0, flags);
    m_project.SetWindowPos((HWND)nullptr, editLeft, edit.bottom + 10, 0, 0, flags);
    RECT combo = {};
    // The path box is placed once, over the folder label; a failed try is repeated at the next
    // size. Only on that one occasion does the label move right to clear the box, and later sizes
    // find it already shifted.
    const bool placedNow = !m_pathComboPlaced && m_pathCombo.PositionOverControl(IDC_IMPORT_FOLDER, &combo, TRUE);
    if (placedNow)
        m_pathComboPlaced = true;
    RECT folder = ChildRectIn(folderLabel, this);
    if (placedNow)
        folder.left = combo.right + 4;
    folderLabel->SetWindowPos((HWND)nullptr, folder.left, folder.top, std::max(0, cx - 10 - (int)folder.left), 22,
                              SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT saveRect = ChildRectIn(save, this);
    const RECT cancelRect = ChildRectIn(cancel, this);
    // With buttons 23 high and cy = 400, Save starts at 400 - 20 - 46 = 334 and Cancel at 367,
    // which leaves 10 pixels between them and 10 below.
    save->SetWindowPos((HWND)nullptr, cx - 10 - (saveRect.right - saveRect.left),
                       cy - 20 - 2 * (saveRect.bottom - saveRect.top), 0, 0, flags);
    cancel->SetWindowPos((HWND)nullptr, cx - 10 - (cancelRect.right - cancelRect.left),
                         cy - 10 - (cancelRect.bottom - cancelRect.top), 0, 0, flags);
}
