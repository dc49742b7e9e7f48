/*
 * Lets the user browse folders as thumbnails and turns the chosen file into an import. Navigation,
 * gallery clicks, typed text and the system's dialog all meet in m_currentFolder and m_fileName;
 * OnImport joins the two and decides whether to open a folder, report a missing file, hand a web
 * page to the shell or import a picture. CreatePanel comes first, since it makes the gallery and
 * the path combo, and OnActivatePanel then fills the controls from the members. A successful
 * import stores its folder in the registry, where the next dialog made finds it.
 */
#include "app/shell/LoadDlg.h"

#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/shell/FolderSelectionDlg.h"
#include "app/shell/ImportPageManagers.h"
#include "app/ImportPagesResource.h"
#include "app/shell/OpenFiles.h"
#include "app/shell/WidgetsDlg.h"
#include "framework/win/DataExchange.h"
#include "framework/win/FileDialog.h"
#include "output/SaveResource.h"
#include "panels/PanelMessage.h"
#include "panels/PanelServices.h"
#include "panels/PanelsResource.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/Registry.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CLoadDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CLoadDlg, COptionsDlg)
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_IMPORT_OK, OnImport)
    ON_BN_CLICKED(IDC_IMPORT_CANCEL, OnCancel)
    ON_CONTROL(EN_CHANGE, IDC_IMPORT_NAME, OnFileNameChange)
    ON_CONTROL(CBN_SELCHANGE, IDC_IMPORT_TYPE, OnFileTypeSelChange)
    ON_CONTROL(CBN_SELCHANGE, IDC_IMPORT_PATH_COMBO, OnPathSelChange)
    ON_BN_CLICKED(IDC_IMPORT_UP, OnUp)
    ON_BN_CLICKED(IDC_IMPORT_HOME, OnHome)
    ON_BN_CLICKED(IDC_IMPORT_BROWSE, OnBrowse)
    ON_MESSAGE(WM_GALLERY_NOTIFY, OnGalleryNotify)
END_MESSAGE_MAP()

namespace {

const char kImportDirectoryValue[] = "ImportDirectory";
const int kDocumentsKind = 3;
const UINT kGalleryCursor = 136;

CString ReadImportDirectory()
{
    HKEY key = OpenOptionsKey();
    if (!key)
        return CString();
    // The buffer is one byte longer than the size passed and starts zeroed, so the text ends in a
    // zero even if the stored value has none.
    char buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    const BOOL read = GetRegString(key, kImportDirectoryValue, buffer, &size);
    CloseRegKey(key);
    // A missing key and a missing value both give an empty string, which ChooseStartFolder takes
    // as nothing remembered.
    return read ? CString(buffer) : CString();
}

void WriteImportDirectory(const CString& folder)
{
    HKEY key = OpenOptionsKey();
    if (!key)
        return;
    SetRegValue(key, kImportDirectoryValue, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(folder)),
                static_cast<DWORD>(folder.GetLength()));
    CloseRegKey(key);
}

void MoveTo(CWnd* window, int left, int top)
{
    window->SetWindowPos((HWND)nullptr, left, top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The system's open dialog of the import: centred over the main window, its OK button "Import".
class CImportFileDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;

protected:
    void OnInitDone(HWND dialog) override
    {
        if (CWnd* main = GetMainDialog(); main && main->GetSafeHwnd()) {
            RECT mainRect, own;
            main->GetWindowRect(&mainRect);
            ::GetWindowRect(dialog, &own);
            // Centres by the midpoints: a main window from 100 to 900 and a dialog 400 wide give
            // (1000 - 400) / 2 = 300, so the dialog spans 300 to 700. Without a main window it
            // stays where the system put it.
            const int width = own.right - own.left, height = own.bottom - own.top;
            ::SetWindowPos(dialog, nullptr, (mainRect.left + mainRect.right - width) / 2,
                           (mainRect.top + mainRect.bottom - height) / 2, 0, 0,
                           SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        // The message used here to set the button text works only for Explorer-style dialogs,
        // which is why OnBrowse passes OFN_EXPLORER.
        const CString label = LoadAppString(IDS_IMPORT_OK_BUTTON, "Import");
        ::SendMessageA(dialog, CDM_SETCONTROLTEXT, IDOK, (LPARAM)(LPCSTR)label);
    }
};

}  // namespace

CLoadDlg::CLoadDlg(CWinManagerBase* owner)
    : COptionsDlg(IDD_IMPORT_DIALOG, nullptr), m_owner(owner), m_gallery(nullptr), m_fileType(kAllFormats),
      m_openHost(nullptr), m_pathComboPlaced(false)
{
}

CLoadDlg::~CLoadDlg()
{
    // The gallery belongs to this dialog, and its window goes before its object. m_owner and
    // m_openHost are borrowed and are not deleted.
    if (m_gallery && m_gallery->GetSafeHwnd())
        m_gallery->DestroyWindow();
    delete m_gallery;
}

std::vector<CString> CLoadDlg::ExtensionsForType(int fileType)
{
    switch (fileType) {
    // Every picture the photo handler opens; BMP has no entry of its own in the type list.
    case kAllFormats: return {"png", "jpg", "jpeg", "gif", "bmp"};
    case kGif: return {"gif"};
    case kJpeg: return {"jpg", "jpeg"};
    case kPng: return {"png"};
    // Also the answer for -1, which a combo box returns when nothing is selected: the gallery then
    // gets no extension at all.
    default: return {};
    }
}

CString CLoadDlg::ChooseStartFolder(const CString& remembered, const CString& documents, const CString& root)
{
    CString folder = remembered;
    if (folder.IsEmpty())
        folder = documents;
    // No separator is added, so root must end in a backslash: "C:\App\" gives "C:\App\Export".
    if (folder.IsEmpty())
        folder = root + LoadAppString(33130, "Export");
    CFileUtils::RemoveTrailingBackslash(folder);
    return folder;
}

bool CLoadDlg::IsWebPage(const CString& fileName)
{
    // Only the extension says what a file is: "my.html.backup.png" is a picture.
    const CString extension = CFileUtils::GetExtension(fileName);
    return extension == "htm" || extension == "html";
}

CString CLoadDlg::ImportPath(const CString& folder, const CString& fileName)
{
    if (CFileUtils::IsAbsolutePath(fileName))
        return fileName;
    // "C:\Pics" and "a.png" give "C:\Pics\a.png", while "D:\b.png" is returned unchanged. An empty
    // name gives "C:\Pics\", which names the folder itself, so callers must test for an empty name
    // separately.
    return folder + "\\" + fileName;
}

BOOL CLoadDlg::CreatePanel(UINT templateId, CWnd* parent, const CString& initialPath)
{
    if (!Create(templateId, parent))
        return FALSE;
    // Has to follow Create: OnInitDialog runs inside it and empties the file name.
    m_fileName = CFileUtils::RemoveExtension(CFileUtils::GetFileName(initialPath));
    m_gallery = new (std::nothrow) CHtmlPageGallery;
    RECT start = {0, 0, 100, 100};
    // Each picture and page is shown with its name: the name is what the user types or picks.
    if (!m_gallery || !m_gallery->Create(start, this, IDC_IMPORT_GALLERY, GALLERY_VIEW_FILE_NAMES)) {
        // The pointer is cleared as well, or the destructor would delete the gallery a second
        // time.
        delete m_gallery;
        m_gallery = nullptr;
        return FALSE;
    }
    // This changes the window class, not one window: every window of the gallery's class in this
    // process gets the cursor. If it cannot be loaded, the class keeps the one it has.
    if (HCURSOR cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kGalleryCursor)))
        ::SetClassLongPtrA(m_gallery->GetSafeHwnd(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    // On failure the gallery stays in m_gallery, and the destructor frees it.
    if (!m_pathCombo.Create(this, IDC_IMPORT_PATH_COMBO, 180, 200)) {
        GetPanelServices().InternalError(__LINE__, "LoadDlg.cpp");
        return FALSE;
    }
    m_gallery->SetOwnerFilled(false);
    return TRUE;
}

void CLoadDlg::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_IMPORT_NAME, m_nameEdit);
    DDX_Control(dx, IDC_IMPORT_TYPE, m_typeCombo);
}

BOOL CLoadDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    SetButtonIcon(this, IDC_IMPORT_HOME, IDI_SAVE_HOME);
    SetButtonIcon(this, IDC_IMPORT_UP, IDI_SAVE_UP);
    SetButtonIcon(this, IDC_IMPORT_BROWSE, IDI_BROWSE_BUTTON);
    // The position in the list is used directly as the file type, so the entries must keep the
    // order of kAllFormats, kGif, kJpeg and kPng. The count test keeps a list that already has
    // entries from getting them twice.
    if (m_typeCombo.GetSafeHwnd() && m_typeCombo.SendMessage(CB_GETCOUNT) == 0)
        for (const char* entry : {"All Formats", "*.gif", "*.jpg", "*.png "})
            m_typeCombo.AddString(entry);
    CPanelServices& services = GetPanelServices();
    const CString start = ChooseStartFolder(ReadImportDirectory(), services.GetSpecialFolder(kDocumentsKind),
                                            services.GetRootPath());
    // Both start at the same folder. Browsing moves the current one, and the Home button leads
    // back to the other.
    m_currentFolder = start;
    m_homeFolder = start;
    m_fileName.Empty();
    return TRUE;
}

void CLoadDlg::FillExtensions()
{
    if (!m_gallery)
        return;
    m_gallery->ClearFileExtensions(false);
    const std::vector<CString> extensions = ExtensionsForType(m_fileType);
    // The second argument is true for the last extension only: kJpeg passes "jpg" with false, then
    // "jpeg" with true.
    for (std::size_t i = 0; i < extensions.size(); ++i)
        m_gallery->AddFileExtension(extensions[i], i + 1 == extensions.size());
}

void CLoadDlg::UpdateFolderButtons()
{
    // Home is off while its folder is already open, whatever the case of the letters; Up is off at
    // the desktop folder, the top of the tree.
    EnableItem(IDC_IMPORT_HOME, m_currentFolder.CompareNoCase(m_homeFolder) != 0);
    EnableItem(IDC_IMPORT_UP, m_currentFolder != m_desktopFolder);
}

int CLoadDlg::GetInitialFocusId()
{
    return IDC_IMPORT_NAME;
}

int CLoadDlg::OnActivatePanel()
{
    CPanelServices& services = GetPanelServices();
    services.BeginWaitCursor();
    if (m_typeCombo.GetSafeHwnd())
        m_typeCombo.SetCurSel(m_fileType);
    // The extensions are set before the folder, so the first listing already uses the chosen file
    // type.
    FillExtensions();
    if (m_gallery) {
        m_gallery->SetFolder(m_currentFolder, 0);
        m_gallery->ShowWindow(SW_SHOW);
    }
    SetFolderLabel(m_currentFolder);
    m_pathCombo.SetPath(m_currentFolder);
    if (m_nameEdit.GetSafeHwnd()) {
        m_nameEdit.SetWindowText(m_fileName);
        m_nameEdit.SetFocus();
        // Selects the whole name, so that typing replaces it.
        m_nameEdit.SendMessage(EM_SETSEL, 0, -1);
        m_nameEdit.SendMessage(EM_SCROLLCARET);
    }
    services.EndWaitCursor();
    EnableItem(IDC_IMPORT_HOME, m_currentFolder.CompareNoCase(m_homeFolder) != 0);
    // Undoes the suspension made by OnDeactivatePanel, and does so only once the folder and the
    // controls are set.
    if (m_gallery)
        m_gallery->ResumeThumbnailLoading();
    return COptionsDlg::OnActivatePanel();
}

int CLoadDlg::OnDeactivatePanel()
{
    if (m_gallery)
        m_gallery->SuspendThumbnailLoading();
    return COptionsDlg::OnDeactivatePanel();
}

void CLoadDlg::NavigateTo(const CString& pathIn, bool updatePathCombo)
{
    if (!m_gallery)
        return;
    // A copy, because pathIn may refer to a member such as m_currentFolder, which changes while
    // the gallery opens the folder.
    CString path = pathIn;
    // An empty path leads to the desktop folder only if the previous folder is empty too, as it is
    // after a visit to "\", which the last step stores as empty.
    if (PreviousFolder() == path && path.IsEmpty())
        path = m_desktopFolder;
    if (updatePathCombo)
        m_pathCombo.SetPath(path);
    // The gallery reports the folder it opened back as the current folder.
    if (!m_gallery->SetFolder(path, 0)) {
        // A folder that cannot be opened leads home, and the path combo follows even if the caller
        // asked to leave it alone.
        m_pathCombo.SetPath(m_homeFolder);
        m_gallery->SetFolder(m_homeFolder, 0);
    }
    // From here on the current folder counts, not path: after the fallback above the two differ.
    UpdateFolderButtons();
    SetFolderLabel(m_currentFolder);
    SetPreviousFolder(m_currentFolder == "\\" ? CString() : m_currentFolder);
}

void CLoadDlg::GoUpFolder()
{
    NavigateTo(CFolderSelectionDlg::UpFolderOf(m_currentFolder), true);
    if (m_gallery)
        m_gallery->SetFocus();
}

void CLoadDlg::GoHomeFolder()
{
    NavigateTo(m_homeFolder, true);
    if (m_gallery)
        m_gallery->SetFocus();
}

void CLoadDlg::OnPathSelChange()
{
    CString path;
    m_pathCombo.GetSelectedPath(path);
    NavigateTo(path, true);
}

void CLoadDlg::OnFileTypeSelChange()
{
    if (!m_typeCombo.GetSafeHwnd() || !m_gallery)
        return;
    // The folder stays as it is; only the filter on its files changes.
    m_fileType = m_typeCombo.GetCurSel();
    FillExtensions();
}

void CLoadDlg::OnFileNameChange()
{
    if (m_nameEdit.GetSafeHwnd())
        m_nameEdit.GetWindowText(m_fileName);
}

LRESULT CLoadDlg::OnGalleryNotify(WPARAM wParam, LPARAM lParam)
{
    // The sender gives the item away: it is freed here on every way out, so nothing may keep a
    // pointer to it.
    std::unique_ptr<CGalleryItem> item(reinterpret_cast<CGalleryItem*>(wParam));
    const int action = static_cast<int>(lParam);
    if (!item)
        return 1;
    if (item->m_kind & (GALLERY_KIND_SHORTCUT | GALLERY_KIND_FOLDER)) {
        // Folders and shortcuts open on a single click; any other action on them is ignored.
        if (action == GALLERY_ACTION_CLICK) {
            NavigateTo(item->m_folder, true);
            m_fileName.Empty();
        }
    } else if (item->m_kind == GALLERY_KIND_FILE) {
        if (action == GALLERY_ACTION_CLICK) {
            m_fileName = item->m_fileName;
            if (m_nameEdit.GetSafeHwnd())
                m_nameEdit.SetWindowText(m_fileName);
        } else if (action == GALLERY_ACTION_DBLCLK && !m_fileName.IsEmpty()) {
            // This imports m_fileName, not the name in the item: it counts on the first click of
            // the double click having put it there.
            OnImport();
        }
    }
    return 1;
}

void CLoadDlg::OnBrowse()
{
    CImportFileDialog dialog(TRUE, nullptr, nullptr,
                             OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                             "All Images|*.jpg;*.jpeg;*.gif;*.png;*.bmp|*.gif|*.gif|*.jpg; *.jpeg|*.jpg;*.jpeg|*.png|*.png||",
                             this);
    // The dialog structure holds bare pointers, so title and m_currentFolder must stay alive and
    // unchanged until DoModal returns.
    const CString title = LoadAppString(IDS_IMPORT_TITLE, "Import");
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_ofn.lpstrInitialDir = m_currentFolder.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_currentFolder);
    dialog.m_ofn.nFilterIndex = 1;
    if (dialog.DoModal() != IDOK)
        return;
    const CString chosen = dialog.GetPathName();
    if (chosen.IsEmpty())
        return;
    // The choice is split so that OnImport can join it again: "D:\Pics\a.png" becomes "D:\Pics"
    // and "a.png".
    CString folder = CFileUtils::GetFolder(chosen);
    CFileUtils::RemoveTrailingBackslash(folder);
    m_currentFolder = folder;
    m_fileName = CFileUtils::GetFileName(chosen);
    OnImport();
}

bool CLoadDlg::IsPhotosMode() const
{
    // False unless the owner is an import page, so a dialog used elsewhere imports without photo
    // mode.
    const CImportPageManager* page = dynamic_cast<const CImportPageManager*>(m_owner);
    return page && page->IsPhotosMode();
}

void CLoadDlg::OnImport()
{
    // The order of the tests below matters: folders come before files, because a folder name would
    // otherwise be reported as a missing file.
    const CString path = ImportPath(m_currentFolder, m_fileName);
    // A folder typed as the name (full, below this one, or "..") is the keyboard's way there:
    // the page opens it, as a file dialog does.
    if (!m_fileName.IsEmpty() && CFileUtils::FolderExists(path)) {
        // Resolves relative parts: "C:\Pics\Old\.." becomes "C:\Pics". When the buffer is too
        // small the call returns the size it needs, so a length outside the buffer, like a 0 for
        // failure, keeps the path as typed.
        char full[MAX_PATH + 1] = {};
        const DWORD length = ::GetFullPathNameA(path, sizeof full, full, nullptr);
        CString folder = length > 0 && length < sizeof full ? CString(full) : path;
        // A drive root such as "C:\" is three characters long and keeps its backslash; "C:" alone
        // would mean the current folder of that drive.
        if (folder.GetLength() > 3)
            CFileUtils::RemoveTrailingBackslash(folder);
        NavigateTo(folder, true);
        m_fileName.Empty();
        if (m_nameEdit.GetSafeHwnd())
            m_nameEdit.SetWindowText("");
        return;
    }
    if (m_fileName.IsEmpty() || !CFileUtils::FileExists(path)) {
        ReportError(IDS_IMPORT_FILE_NOT_FOUND, static_cast<LPCSTR>(path));
        return;
    }
    if (IsWebPage(m_fileName)) {
        // The panel stays open, and the folder is not remembered as an import folder.
        OpenWithShell(path);
        return;
    }
    // Owns a host made for this one import and keeps it alive until the method returns. A host
    // given through SetOpenHost is used without being owned.
    std::unique_ptr<COpenFileHost> ownHost;
    COpenFileHost* host = m_openHost;
    if (!host) {
        ownHost = MakeMainDialogOpenHost();
        host = ownHost.get();
    }
    // A picture that cannot be read has been reported and changed nothing: the page stays
    // for another choice.
    if (host && !ImportPicture(*host, path, IsPhotosMode()))
        return;
    if (CFileUtils::IsAbsolutePath(m_fileName)) {
        // A full path moves the page to the picture's folder, as a file chosen with Browse does.
        CString folder = CFileUtils::GetFolder(path);
        CFileUtils::RemoveTrailingBackslash(folder);
        m_currentFolder = folder;
        // With "D:\Art\b.png" typed, the folder is now "D:\Art" and the name "b.png". This has to
        // come before the registry write, which would otherwise store the folder browsed before.
        m_fileName = CFileUtils::GetFileName(path);
    }
    ShowWindow(SW_HIDE);
    CPanelServices& services = GetPanelServices();
    services.BeginWaitCursor();
    WriteImportDirectory(m_currentFolder);
    services.EndWaitCursor();
}

void CLoadDlg::OnCancel()
{
    // Unlike an import, this stores no folder; the managers are told by a message once the panel
    // is hidden.
    ShowWindow(SW_HIDE);
    CImportCancelMessage message(0, 0);
    GetPanelServices().SendMessageToManagers(&message, 0);
}

namespace {

// The combo box whose list is open and which holds the key's window (the combo itself or its
// edit field), or null.
HWND DroppedComboOf(HWND window)
{
    // Looks at the window itself, its parent and its grandparent, which reaches the combo box from
    // its edit field without climbing to unrelated windows.
    for (int depth = 0; window && depth < 3; ++depth, window = ::GetParent(window)) {
        char name[32] = "";
        ::GetClassNameA(window, name, sizeof name);
        if (lstrcmpiA(name, "ComboBox") == 0 && ::SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0))
            return window;
    }
    return nullptr;
}

}  // namespace

BOOL CLoadDlg::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        // Escape in an open list closes the list only, as in every dialog.
        if (HWND combo = DroppedComboOf(msg->hwnd)) {
            ::SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
            return TRUE;
        }
        // With no list open, Escape cancels the page from whichever of its controls has the
        // keyboard.
        OnCancel();
        return TRUE;
    }
    // Enter in the file name imports, as the page's default button would in a dialog; panels
    // otherwise never act on Enter.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_nameEdit.GetSafeHwnd() &&
        msg->hwnd == m_nameEdit.GetSafeHwnd()) {
        OnImport();
        return TRUE;
    }
    return COptionsDlg::PreTranslateMessage(msg);
}

void CLoadDlg::OnSize(UINT, int, int)
{
    Default();
    CWnd* browse = GetDlgItem(IDC_IMPORT_BROWSE);
    CWnd* home = GetDlgItem(IDC_IMPORT_HOME);
    CWnd* up = GetDlgItem(IDC_IMPORT_UP);
    CWnd* from = GetDlgItem(IDC_IMPORT_FROM_LABEL);
    CWnd* label = GetDlgItem(IDC_IMPORT_FOLDER);
    CWnd* cancel = GetDlgItem(IDC_IMPORT_CANCEL);
    CWnd* import = GetDlgItem(IDC_IMPORT_OK);
    CWnd* typeLabel = GetDlgItem(IDC_IMPORT_TYPE_LABEL);
    CWnd* nameLabel = GetDlgItem(IDC_IMPORT_NAME_LABEL);
    CWnd* combo = m_pathCombo.GetCombo().GetSafeHwnd() ? &m_pathCombo.GetCombo() : nullptr;
    // Size messages arrive while the dialog is still being made, before the gallery and path combo
    // exist. The layout waits until every control is there.
    if (!browse || !home || !up || !from || !label || !cancel || !import || !typeLabel || !nameLabel || !combo ||
        !m_nameEdit.GetSafeHwnd() || !m_typeCombo.GetSafeHwnd() || !m_gallery || !m_gallery->GetSafeHwnd())
        return;
    RECT r;
    GetClientRect(&r);
    auto width = [this](CWnd* w) { const RECT rc = ChildRectIn(w, this); return (int)(rc.right - rc.left); };
    auto height = [this](CWnd* w) { const RECT rc = ChildRectIn(w, this); return (int)(rc.bottom - rc.top); };

    // The top row is laid out from the right edge inwards: at a client width of 600 with buttons
    // 30 wide, Browse starts at 562, Home at 532 and Up at 502.
    const int browseLeft = r.right - 8 - width(browse);
    MoveTo(browse, browseLeft, 8);
    const int homeLeft = browseLeft - width(home);
    MoveTo(home, homeLeft, 8);
    const int upLeft = homeLeft - width(up);
    MoveTo(up, upLeft, 8);
    MoveTo(from, 8, 12);
    // The path combo takes its place once; later layouts leave it where it is.
    if (!m_pathComboPlaced) {
        const RECT fromRect = ChildRectIn(from, this);
        // Placing the combo behind the label in the window order also puts it there in the tab
        // order. For a combo box with a drop-down list, the height of 200 includes the open list.
        combo->SetWindowPos(from, fromRect.right + 13, 8, 200, 200, SWP_NOACTIVATE);
        m_pathComboPlaced = true;
    }
    const RECT comboRect = ChildRectIn(combo, this);
    // The label fills the gap between combo and Up button: a combo ending at 250 and Up at 502
    // leave 502 - 16 - 250 - 5 = 231. In a narrow panel the width stops at 0 instead of going
    // negative.
    label->SetWindowPos((HWND)nullptr, comboRect.right + 5, 8, std::max(0, upLeft - 16 - (int)comboRect.right - 5), 23,
                        SWP_NOZORDER | SWP_NOACTIVATE);

    // The lower rows are stacked from the bottom up: with a client height of 400 and buttons 24
    // high, Cancel is at 368 and Import at 340.
    const int cancelTop = r.bottom - 8 - height(cancel);
    MoveTo(cancel, r.right - 8 - width(cancel), cancelTop);
    const int importTop = cancelTop - 4 - height(import);
    MoveTo(import, r.right - 8 - width(import), importTop);
    const int typeLabelTop = r.bottom - 12 - height(typeLabel);
    // Both captions end at x = 70 whatever their width, which leaves 4 pixels before the fields at
    // 74.
    MoveTo(typeLabel, 70 - width(typeLabel), typeLabelTop);
    MoveTo(nameLabel, 70 - width(nameLabel), typeLabelTop - 15 - height(nameLabel));
    const int comboTop = r.bottom - 8 - height(&m_typeCombo);
    MoveTo(&m_typeCombo, 74, comboTop);
    m_nameEdit.SetWindowPos((HWND)nullptr, 74, comboTop - 7 - 20, 160, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    // The gallery takes the space between the top row and the Import button: with Import at 340 it
    // is 340 - 6 - 37 = 297 high. This must follow the button layout, which gives importTop, and
    // Relayout then arranges the contents for the new size.
    m_gallery->SetWindowPos(browse, r.left + 6, 37, std::max(0, (int)r.right - 6 - (int)r.left - 6),
                            std::max(0, importTop - 6 - 37), SWP_NOACTIVATE);
    m_gallery->Relayout();
}
