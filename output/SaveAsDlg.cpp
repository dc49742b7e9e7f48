#include "output/SaveAsDlg.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "panels/PanelMessage.h"
#include "util/AppUtilServices.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/SaveGif.h"
#include "document/Options.h"
#include "panels/PanelServices.h"
#include "navbar/EditorResult.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"
#include "output/OutputBaseDlg.h"
#include "output/OverwriteDlg.h"
#include "output/SaveInfoDlg.h"
#include "output/SaveNames.h"
#include "output/SaveResource.h"
#include "output/SaveServices.h"

IMPLEMENT_DYNAMIC(CSaveAsDlg, COptionsDlg)

namespace {

constexpr int kSaveHelpContext = 203;
constexpr StyleChangeMask kExportSettingsGroup = 0x1000;
constexpr UINT kRunHtmlCommand = 1028;

CString WithoutTrailingBackslashes(CString folder) {
  while (folder.GetLength() > 3 && folder.Right(1) == "\\") folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

// The wait cursor of the main dialog while it lives.
class WaitCursor {
 public:
  WaitCursor() { GetPanelServices().BeginWaitCursor(); }
  ~WaitCursor() { GetPanelServices().EndWaitCursor(); }
};

// The current project; "Default" while none is named, so that nothing lands in a folder
// without a name.
CString CurrentProject() {
  const CString project = GetPanelServices().GetCurrentProject();
  return project.IsEmpty() ? LoadAppString(33114, "Default") : project;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The folder's contents

IMPLEMENT_DYNAMIC(CSaveAsGallery, CGalleryScroll)

CString CSaveAsGallery::LocationName(const CGalleryItem* item, bool& alone) const {
  alone = false;
  return item->m_fileName.IsEmpty() ? item->m_label : item->m_fileName;
}

void CSaveAsGallery::OnContextMenu(CWnd* window, CPoint point) {
  // "Run HTML" is for pages only.
  CGalleryItem* hit = nullptr;
  if (!GetItems().empty()) {
    POINT client = point;
    ScreenToClient(&client);
    client.y += GetScrollPosition();
    for (CGalleryItem* item : GetItems())
      if (item->m_rect.PtInRect(client)) hit = item;
  }
  const bool page = hit && hit->m_subKind == GALLERY_SUBKIND_HTML_PAGE;
  GetItemMenu().EnableMenuItem(kRunHtmlCommand, MF_BYCOMMAND | (page ? MF_ENABLED : MF_GRAYED));
  CGalleryScroll::OnContextMenu(window, point);
}

void CSaveAsGallery::OnMenuCommand(UINT id) {
  CGalleryItem* target = GetMenuTarget();
  if (id == kRunHtmlCommand && target && IsHtmlItem(target)) {
    WaitCursor wait;
    GetSaveServices().OpenWithShell(target->GetPath());
  }
  CGalleryScroll::OnMenuCommand(id);
}

// ---------------------------------------------------------------------------------------------
// The dialog

BEGIN_MESSAGE_MAP(CSaveAsDlg, COptionsDlg)
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_SAVE_SAVE, OnSave)
  ON_BN_CLICKED(IDC_SAVE_BACK, OnCancel)
  ON_BN_CLICKED(IDC_SAVE_HOME, GoHomeFolder)
  ON_BN_CLICKED(IDC_SAVE_UP, GoUpFolder)
  ON_BN_CLICKED(IDC_SAVE_NEW_FOLDER, OnNewFolder)
  ON_CONTROL(CBN_SELCHANGE, IDC_SAVE_PATH_COMBO, OnPathSelected)
  ON_MESSAGE(WM_GALLERY_NOTIFY, OnGalleryMessage)
END_MESSAGE_MAP()

CSaveAsDlg::CSaveAsDlg(CSaveOwner* owner) : COptionsDlg(IDD_SAVE_AS, nullptr), m_owner(owner) {}

CSaveAsDlg::~CSaveAsDlg() {
  if (m_gallery) {
    if (m_gallery->GetSafeHwnd()) m_gallery->DestroyWindow();
    delete m_gallery;
  }
  delete m_pathCombo;
}

CSaveAsGallery* CSaveAsDlg::CreateGallery() { return new CSaveAsGallery; }

BOOL CSaveAsDlg::Create(UINT templateId, const CString& initialPath, CWnd* parent) {
  LoadRichEditControl();
  if (!CDialog::Create(templateId, parent)) return FALSE;
  m_name = CFileUtils::RemoveExtension(CFileUtils::GetFileName(initialPath));
  m_extension = CFileUtils::GetExtension(initialPath);
  m_currentFolder = WithoutTrailingBackslashes(CFileUtils::GetFolder(initialPath));
  m_homeFolder = m_currentFolder;
  m_gallery = CreateGallery();
  RECT rect = {0, 0, 100, 100};
  // Sub-folders, pictures and pages, labelled with their file names, deleted and renamed in
  // place; pages have "Run HTML".
  m_gallery->Create(rect, this, IDC_SAVE_GALLERY,
                    GALLERY_VIEW_GRAPHICS | GALLERY_VIEW_FILE_NAMES | GALLERY_VIEW_ITEM_MENU | GALLERY_VIEW_EDIT_IN_PLACE);
  m_gallery->SetOwnerFilled(false);
  m_gallery->AddMenuEntry(GALLERY_ACTION_RUN_HTML, LoadAppString(IDS_SAVE_RUN_HTML, "Run HTML"));
  // The drop-down takes the place of the folder text, after the "Save in:" label in the tab
  // order.
  m_pathCombo = new CPathCombo;
  if (m_pathCombo->Create(this, IDC_SAVE_PATH_COMBO, 180, 200)) {
    m_pathCombo->PositionOverControl(IDC_SAVE_FOLDER, nullptr, TRUE);
    if (CWnd* label = GetDlgItem(IDC_SAVE_IN_LABEL)) m_pathCombo->PlaceAfter(label);
    m_pathCombo->SetPath(m_currentFolder);
  }
  Relayout();
  return TRUE;
}

BOOL CSaveAsDlg::OnInitDialog() {
  COptionsDlg::OnInitDialog();
  // The browse buttons show their icons; a button whose icon cannot be loaded keeps its text.
  const struct {
    int button, icon;
  } icons[] = {{IDC_SAVE_UP, IDI_SAVE_UP}, {IDC_SAVE_HOME, IDI_SAVE_HOME}, {IDC_SAVE_NEW_FOLDER, IDI_SAVE_NEW_FOLDER}};
  for (const auto& entry : icons) {
    CWnd* button = GetDlgItem(entry.button);
    HANDLE icon = ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(entry.icon), IMAGE_ICON, 16, 16, 0);
    if (!button || !icon) continue;
    const HWND window = button->GetSafeHwnd();
    ::SetWindowLongA(window, GWL_STYLE, ::GetWindowLongA(window, GWL_STYLE) | BS_ICON);
    button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  }
  return TRUE;
}

void CSaveAsDlg::SetFileName(const CString& path) {
  m_name = CFileUtils::RemoveExtension(CFileUtils::GetFileName(path));
  m_extension = CFileUtils::GetExtension(path);
  m_currentFolder = WithoutTrailingBackslashes(CFileUtils::GetFolder(path));
  ShowFolder(m_currentFolder);
  if (m_pathCombo) m_pathCombo->SetPath(m_currentFolder);
  SetDlgItemText(IDC_SAVE_NAME, m_name);
  SetDlgItemText(IDC_SAVE_TYPE, "." + m_extension);
}

BOOL CSaveAsDlg::GetGalleryRect(const RECT& client, RECT& rect) {
  rect = {client.left + 10, client.top + kGalleryTop, client.right - 10, client.bottom - 40};
  return TRUE;
}

bool CSaveAsDlg::DestinationExists(const CString& path) { return CFileUtils::FileExists(path) != FALSE; }

int CSaveAsDlg::AskOverwrite(CString& path, const CString& companion) {
  return ::AskOverwrite(path, kSaveHelpContext, true, companion);
}

CString CSaveAsDlg::EditorBarImagePath() {
  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  COptions* record = GetPanelServices().GetOptions();
  CNavBar* bar = GetBar();
  if (!bar || !record || !line.present || !line.editorWindow || !::IsWindow(line.editorWindow)) return CString();
  CString folder = m_currentFolder;
  if (!bar->GetImageFolder().IsEmpty() && CFileUtils::FolderExists(bar->GetImageFolder()))
    folder = bar->GetImageFolder();
  return CFileUtils::WithBackslash(folder) + NameToSave() + "." +
         CFileUtils::ExtensionForGraphicType(record->GetExportType());
}

// The name a save takes: the command line's in style editing, the picture's own in image
// editing, else the name field as it reads now (not as it read when the page was shown).
CString CSaveAsDlg::NameToSave() {
  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  if (line.IsStyleEditing()) return !line.fileBaseName.IsEmpty() ? line.fileBaseName : line.styleBaseName;
  if (line.IsImageEditing() || !GetSafeHwnd()) return m_name;
  return GetItemText(IDC_SAVE_NAME);
}

bool CSaveAsDlg::WriteExportFile(const CString& path, bool reuse, const CTime*, SaveFileFailure& failure) {
  return GetSaveServices().SaveGraphicAs(path, reuse, &failure);
}

bool CSaveAsDlg::WriteAnimatedExport(const CString& path, SaveFileFailure& failure) {
  return WriteAnimatedGifFile(path, failure);
}

bool CSaveAsDlg::WriteThumbnail(const CString& path, bool thumbnail) {
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, thumbnail ? 1 : 0));
  // Without a rendered picture there is no thumbnail to make, and the export itself has
  // already answered for the graphic; a thumbnail that was made must be written.
  if (!exporter) return true;
  return exporter->ExportToFile(path, 0) == 0;
}

void CSaveAsDlg::ShowName(const CString& name) { SetDlgItemText(IDC_SAVE_NAME, name); }

void CSaveAsDlg::SendCommand(const CString& command) {
  if (GetPanelServices().HasTopLevelManager()) GetPanelServices().HandleManagerCommand(command);
}

bool CSaveAsDlg::AskTextureCopy() {
  return GetPanelServices().ShowMessageBox(this, IDS_SAVE_TEXTURE_QUESTION, IDS_SAVE_TEXTURE_CAPTION,
                                           MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CSaveAsDlg::CopyAsTexture(const CString& target) { return GetSaveServices().SaveGraphicAs(target, true); }

void CSaveAsDlg::ReportError(unsigned messageId, const CString& argument) {
  GetSaveServices().ReportMessage(1, messageId, argument);
}

void CSaveAsDlg::ReportSaveFailed(unsigned messageId, const CString& path, const std::vector<CString>& kept,
                                  const std::vector<std::pair<CString, CString>>& notBack) {
  // One box: what happened to the file, where the earlier version of each file that could not
  // be put back is, then every file of the save that is as it was, none of them replaced.
  CString format, reason, list;
  if (!format.LoadString(messageId)) format = "%s";
  reason.Format(format, path.GetString());
  CString where;
  if (!where.LoadString(IDS_SAVE_EARLIER_VERSION_IN)) where = "%s: %s";
  for (const auto& each : notBack) {
    CString line;
    line.Format(where, each.first.GetString(), each.second.GetString());
    reason += "\n" + line;
  }
  // (Each folder once, with as many names as keep the box within the screen.)
  constexpr std::size_t kListRoom = 480;
  list = KeptFilesList(kept, kListRoom);
  GetSaveServices().ReportTwoArgumentMessage(1, kept.empty() ? IDS_SAVE_NOTHING_AS_BEFORE : IDS_SAVE_NOTHING_REPLACED,
                                             reason, list);
}

void CSaveAsDlg::MarkSaved() {
  if (m_owner) m_owner->SetSaved(m_lastSave.addedToProject ? CSaveOwner::kSavedIntoProject : CSaveOwner::kSavedToDisk);
}

bool CSaveAsDlg::IsNavBarMode() const { return GetPanelServices().IsNavBarMode(); }

CNavBar* CSaveAsDlg::GetBar() const { return IsNavBarMode() ? GetNavBarServices().GetNavBar() : nullptr; }

BOOL CSaveAsDlg::PreTranslateMessage(MSG* msg) {
  // Enter saves, except in the open folder drop-down, where it chooses the folder, and on a
  // focused button. The extended combo's list belongs to the plain combo inside it.
  const HWND inner = m_pathCombo && m_pathCombo->GetCombo().GetSafeHwnd() ? m_pathCombo->GetCombo().GetComboBoxCtrl() : nullptr;
  const bool choosingFolder = inner && (::SendMessageA(inner, CB_GETDROPPEDSTATE, 0, 0) ||
                                        m_pathCombo->GetCombo().SendMessage(CB_GETDROPPEDSTATE));
  // The drop-down decides on Enter and Escape itself, wherever the key was aimed (the dialog
  // would otherwise press its default button, Save).
  if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) && choosingFolder) {
    ::SendMessageA(inner, WM_KEYDOWN, msg->wParam, msg->lParam);
    return TRUE;
  }
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && !choosingFolder) {
    if (!PressFocusedButton(m_hWnd, msg->hwnd))
      OnSave();
    return TRUE;
  }
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && !choosingFolder) {
    OnCancel();
    return TRUE;
  }
  return COptionsDlg::PreTranslateMessage(msg);
}

void CSaveAsDlg::OnCancel() {
  ShowWindow(SW_HIDE);
  CSaveClosedMessage message;
  GetPanelServices().HandleManagerMessage(&message);
}

void CSaveAsDlg::ShowFolder(const CString& folder) {
  SetFolderLabel(folder);
  // The page's own line (the static shortens a long path itself) names where the save goes.
  SetDlgItemText(IDC_SAVE_FOLDER, " " + folder);
}

void CSaveAsDlg::SetCurrentFolder(const CString& folder) {
  COptionsDlg::SetCurrentFolder(folder);
  if (!GetSafeHwnd()) return;
  ShowFolder(folder);
  if (m_pathCombo) m_pathCombo->SetPath(folder);
  // Painted now: a listing that takes its time, or the gallery's notice of the folder still
  // waiting in the queue, would otherwise leave the previous folder's name over the new files.
  if (CWnd* line = GetDlgItem(IDC_SAVE_FOLDER)) line->UpdateWindow();
  if (m_pathCombo && m_pathCombo->GetCombo().GetSafeHwnd())
    ::RedrawWindow(m_pathCombo->GetCombo().GetSafeHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool CSaveAsDlg::OpenFolder(const CString& folder) {
  const CString target = WithoutTrailingBackslashes(folder);
  const CString previous = m_currentFolder;
  if (m_gallery && !m_gallery->SetFolder(target)) return false;
  if (m_gallery && !m_gallery->GetFolder().IsEmpty() && m_gallery->GetFolder().CompareNoCase(target) != 0)
    return false;  // the folder is gone: the gallery went up to one that exists
  m_previousFolder = previous;
  // The gallery has named the folder it lists (SetCurrentFolder); without one, it is named here.
  if (!m_gallery) SetCurrentFolder(target);
  EnableItem(IDC_SAVE_HOME, m_currentFolder.CompareNoCase(m_homeFolder) != 0);
  // A drive's root has no folder above it.
  EnableItem(IDC_SAVE_UP, CFileUtils::WithBackslash(m_currentFolder).CompareNoCase(CFileUtils::GetDriveRoot(m_currentFolder)) != 0);
  return true;
}

void CSaveAsDlg::OnPathSelected() {
  CString chosen;
  if (m_pathCombo) m_pathCombo->GetSelectedPath(chosen);
  // A folder that cannot be read (a drive without a disc) sends the dialog home. The empty
  // path is My Computer and "\\\\" the network: both are galleries of their own.
  if (!OpenFolder(chosen)) OpenFolder(m_homeFolder);
}

void CSaveAsDlg::GoUpFolder() {
  CString folder = WithoutTrailingBackslashes(m_currentFolder);
  const int at = folder.ReverseFind('\\');
  if (at < 0) return;
  folder = folder.Left(at);
  if (folder == "\\" && m_currentFolder != "\\\\") folder += "\\";
  if (folder.GetLength() == 2 && folder[1] == ':') folder += "\\";  // a drive's root
  OpenFolder(folder);
  if (m_gallery) m_gallery->SetFocus();
}

void CSaveAsDlg::GoHomeFolder() {
  OpenFolder(m_homeFolder);
  if (m_gallery) m_gallery->SetFocus();
}

void CSaveAsDlg::OnNewFolder() {
  const CString folder = MakeFreeFolderName(WithoutTrailingBackslashes(m_currentFolder), "NewFolder");
  CFileUtils::CreateFolder(JoinPath(folder, "Dummyfile.txt"), FALSE);
  if (!CFileUtils::FolderExists(folder)) {
    GetSaveServices().ReportMessage(1, IDS_SAVE_FOLDER_FAILED, folder);
    return;
  }
  if (m_gallery) {
    m_gallery->Refresh();
    m_gallery->SelectByName(folder);
  }
}

LRESULT CSaveAsDlg::OnGalleryMessage(WPARAM wParam, LPARAM lParam) {
  CGalleryItem* item = reinterpret_cast<CGalleryItem*>(wParam);
  if (item) OnGalleryNotify(*item, static_cast<int>(lParam));
  delete item;
  return 1;
}

void CSaveAsDlg::OnGalleryNotify(const CGalleryItem& item, int action) {
  if (item.m_kind & kGalleryKindOpensLocation) {
    if (action == GALLERY_ACTION_CLICK) {
      const CString folder = item.m_folder;
      OpenFolder(folder);
    }
    return;
  }
  if (item.m_kind == GALLERY_KIND_FILE && action == GALLERY_ACTION_CLICK) {
    TakeNameFromItem(item);
  } else if (action == GALLERY_ACTION_DBLCLK) {
    TakeNameFromItem(item);
    OnSave();
  }
}

void CSaveAsDlg::TakeNameFromItem(const CGalleryItem& item) {
  SetDlgItemText(IDC_SAVE_NAME, CFileUtils::RemoveExtension(item.m_fileName));
}

void CSaveAsDlg::FocusName() {
  SetDlgItemText(IDC_SAVE_NAME, m_name);
  FocusAndSelect(IDC_SAVE_NAME);
}

int CSaveAsDlg::GetInitialFocusId() { return IDC_SAVE_NAME; }

int CSaveAsDlg::OnActivatePanel() {
  m_activated = 1;
  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  if (line.present && line.hostedByEditor) {
    if (line.IsStyleEditing() || line.IsImageEditing()) {
      OnSave();
      return 0;
    }
    SetDlgItemText(IDC_SAVE_SAVE, LoadAppString(32989, "&Save && Exit"));
    if (!line.fileFolder.IsEmpty())
      m_currentFolder = WithoutTrailingBackslashes(line.fileFolder);
    else if (!line.docPath.IsEmpty())
      m_currentFolder = WithoutTrailingBackslashes(line.docPath);
  }
  {
    WaitCursor wait;
    if (m_gallery) {
      m_gallery->SetFolder(m_currentFolder);
      m_gallery->ShowWindow(SW_SHOW);
    }
  }
  ShowFolder(m_currentFolder);
  if (m_pathCombo) m_pathCombo->SetPath(m_currentFolder);
  FocusName();
  const bool navBar = IsNavBarMode();
  if (line.IsEditorStart()) {
    SetDlgItemText(IDC_SAVE_TYPE, navBar ? CString() : "." + m_extension);
  } else {
    if (navBar) m_extension = "html";
    SetDlgItemText(IDC_SAVE_TYPE, "." + m_extension);
  }
  EnableItem(IDC_SAVE_HOME, m_currentFolder.CompareNoCase(m_homeFolder) != 0);
  return COptionsDlg::OnActivatePanel();
}

int CSaveAsDlg::OnDeactivatePanel() {
  m_name = GetItemText(IDC_SAVE_NAME);
  if (COptions* record = GetPanelServices().GetOptions()) record->SetExportPathName(m_name);
  return COptionsDlg::OnDeactivatePanel();
}

bool CSaveAsDlg::CheckName() {
  m_name = NameToSave();
  const SaveNameProblem problem = CheckSaveName(m_name);
  if (problem != SaveNameProblem::kNone) {
    GetPanelServices().ShowWarning(SaveNameMessage(problem));
    FocusAndSelect(IDC_SAVE_NAME);
    return false;
  }
  if (COptions* record = GetPanelServices().GetOptions()) record->SetExportPathName(m_name);
  return true;
}

bool CSaveAsDlg::CheckDestination() {
  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  if (line.IsEditorStart() && line.editorWindow && ::IsWindow(line.editorWindow)) {
    if (line.IsStyleEditing()) {
      CNavBar* bar = GetBar();
      m_currentFolder = bar && !bar->GetImageFolder().IsEmpty() ? bar->GetImageFolder() : line.fileFolder;
    }
  } else if (CFileUtils::IsNetworkMachinePath(m_currentFolder)) {
    GetPanelServices().ShowWarning(IDS_SAVE_NETWORK_MACHINE);
    return false;
  }
  // No folder at all (an edited style that never recorded where its image went, or My
  // Computer chosen) is a destination that cannot take the files either: the user hears of
  // it, rather than see the save end without a word.
  if (m_currentFolder.IsEmpty()) {
    GetSaveServices().ReportMessage(1, IDS_SAVE_NOT_WRITABLE, CString());
    return false;
  }
  if (!CFileUtils::IsFolderWritable(m_currentFolder)) {
    // The folder and the system's reason (a missing drive, no access, a full disk...).
    const CString reason = CFileUtils::SystemErrorReason(::GetLastError(), m_currentFolder);
    GetSaveServices().ReportMessage(1, IDS_SAVE_FOLDER_NOT_WRITABLE,
                                    reason.IsEmpty() ? m_currentFolder : m_currentFolder + " (" + reason + ")");
    return false;
  }
  return true;
}

ProjectSaveContext CSaveAsDlg::MakeSaveContext() {
  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  ProjectSaveContext context;
  context.name = m_name;
  context.currentFolder = m_currentFolder;
  context.extension = m_extension;
  // Without a projects folder the projects live in the program's root, as new projects do.
  context.projectsFolder = GetPanelServices().GetProjectsFolder();
  if (context.projectsFolder.IsEmpty()) context.projectsFolder = CFileUtils::WithBackslash(GetPanelServices().GetRootPath());
  context.project = CurrentProject();
  context.templatesFolder = CFileUtils::WithBackslash(GetPanelServices().GetTemplatesFolderPath());
  context.navBar = IsNavBarMode();
  context.photoHandler = GetPanelServices().IsPhotoHandlerActive();
  context.styleEditing = line.IsStyleEditing();
  context.imageEditing = line.IsImageEditing() && !context.styleEditing;
  context.editorStyleFolder = line.styleFolder;
  context.editorStyleBaseName = line.styleBaseName;
  context.editorImagePath = line.file;
  return context;
}

bool CSaveAsDlg::CheckNameFits() {
  const ProjectSaveContext context = MakeSaveContext();
  if (context.imageEditing) return true;  // the editor's own image, named by the editor
  std::vector<CString> folders{context.currentFolder};
  CNavBar* bar = GetBar();
  if (bar && !bar->GetImageFolder().IsEmpty()) folders.push_back(bar->GetImageFolder());
  folders.push_back(context.styleEditing ? context.editorStyleFolder
                                         : CFileUtils::GetFolder(MakeProjectStyleBase(context.projectsFolder, context.project,
                                                                                      context.name, false)));
  const CString tooLong = FolderTooLongForName(
      folders, context.name, LongestSaveSuffix(context.navBar, bar ? bar->GetButtonCount() : 0, context.extension));
  if (tooLong.IsEmpty()) return true;
  GetSaveServices().ReportMessage(1, IDS_SAVE_NAME_TOO_LONG, tooLong);
  FocusAndSelect(IDC_SAVE_NAME);
  return false;
}

bool CSaveAsDlg::SaveToProject() {
  COptions* record = GetPanelServices().GetOptions();
  if (!record) return false;
  ProjectSaveContext context = MakeSaveContext();
  m_lastSave = ProjectSaveOutcome();
  const bool saved = ::SaveToProject(*record, GetBar(), context, *this, &m_lastSave);
  m_name = context.name;
  return saved;
}

bool CSaveAsDlg::FinishSave() {
  const CString imagePath = CFileUtils::MakePath(m_currentFolder, m_name, m_extension);
  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  if (!line.IsEditorStart()) SelectSavedFile(imagePath);
  if (!GetPanelServices().IsPhotoHandlerActive()) {
    const CString projectFolderName = MakeProjectFolderName(CurrentProject());
    if (!line.IsEditorStart() && CSaveInfoDlg::ShouldShow()) ShowSaveInfo(projectFolderName, imagePath);
  }
  StoreExportFolder(imagePath);
  return true;
}

int CSaveAsDlg::SelectSavedFile(const CString& imagePath) {
  if (m_gallery) {
    m_gallery->Refresh();
    m_gallery->SelectByPath(imagePath, true, true);
  }
  return 1;
}

int CSaveAsDlg::ShowSaveInfo(const CString& projectFolderName, const CString& imagePath) {
  CSaveInfoDlg dialog(this);
  dialog.SetProjectFolder(projectFolderName);
  dialog.SetExportPath(imagePath);
  dialog.DoModal();
  return 1;
}

bool CSaveAsDlg::WriteEditorResult(const CString& imagePath, const CString& stylePath) {
  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  EditorResultRequest request;
  request.hostedByEditor = line.hostedByEditor;
  request.resultPath = line.resultPath;
  request.imagePath = imagePath;
  request.stylePath = stylePath;
  request.docFolder = line.docPath;
  request.editorKind = line.editorKind;
  request.tickCount = GetSaveServices().GetTickCount();
  request.hasEditorWindow = line.editorWindow != nullptr;
  request.commandLineFile = line.file;
  request.graphicTypeSwitch = line.graphicType;
  request.navBar = GetBar();
  if (::WriteEditorResult(request) != EditorResultOutcome::kFailed) return true;
  ReportError(kMsgStyleFileNotSaved, request.resultPath);
  return false;
}

void CSaveAsDlg::OnSave() {
  COptions* record = GetPanelServices().GetOptions();
  if (!record) return;
  // Every state of a bar is exported with the settings the user sees.
  if (CNavBar* bar = GetNavBarServices().GetNavBar())
    for (int state = 0; state < 4; ++state)
      if (COptions* stateRecord = bar->GetStateRecord(state)) record->CopyTo(*stateRecord, 0, kExportSettingsGroup);

  if (!m_activated || !CheckName() || !CheckDestination() || !CheckNameFits()) return;
  bool saved;
  {
    WaitCursor wait;
    saved = SaveToProject();
  }
  if (!saved) return;
  FinishSave();

  const SaveCommandLine line = GetSaveServices().GetCommandLine();
  if (!line.present || !line.editorWindow || !::IsWindow(line.editorWindow)) return;
  const CString extension = "." + CFileUtils::ExtensionForGraphicType(record->GetExportType());
  CString folder = m_currentFolder;
  CNavBar* bar = GetBar();
  if (bar && !bar->GetImageFolder().IsEmpty() && CFileUtils::FolderExists(bar->GetImageFolder()))
    folder = bar->GetImageFolder();
  const CString imagePath = CFileUtils::WithBackslash(folder) + m_name + extension;
  // The editor that started the program reads the result when it closes: without it the
  // program stays open, the user told, rather than hand back an old or empty result.
  // A bar's work is its state files, which the bar writes from its own state records, so the
  // current record never learns their path: the snippet names the bar's "_off" file, the one
  // its type-file entry names and the one an Edit opens the whole bar from.
  const CString stylePath = bar && !m_lastSave.stylePath.IsEmpty() ? m_lastSave.stylePath : record->GetStylePath();
  if (!WriteEditorResult(imagePath, stylePath)) return;
  CString estimate;
  if (bar && GetTempExportPath(estimate, nullptr)) {
    // The bar's preview image, written by the output panel beside its size estimate, is what
    // the editor shows; without one the editor shows the first button's image. The overwrite
    // list named this file (EditorBarImagePath) before the save began.
    const CString preview = CFileUtils::GetFolder(estimate) + "TempNavBar" + extension;
    if (CFileUtils::FileExists(preview)) {
      FileSystem::ClearLastWriteFailure();
      if (!FileSystem::CopyWholeFile(preview, imagePath))
        ReportError(FileSystem::FailedWriteMessage(imagePath, FileSystem::kMsgNotWritten), imagePath);
    }
  }
  if (CWnd* main = GetPanelServices().GetMainWindow()) main->PostMessage(WM_CLOSE);
}

RECT CSaveAsDlg::ItemRect(int id) const {
  RECT rect = {0, 0, 0, 0};
  if (CWnd* item = GetDlgItem(id)) {
    item->GetWindowRect(&rect);
    ScreenToClient(&rect);
  }
  return rect;
}

void CSaveAsDlg::MoveItem(int id, int left, int top, int width, int height) {
  if (CWnd* item = GetDlgItem(id)) item->MoveWindow(left, top, std::max(0, width), std::max(0, height));
}

void CSaveAsDlg::OnSize(UINT, int, int) {
  Default();
  Relayout();
}

void CSaveAsDlg::Relayout() {
  if (!GetSafeHwnd()) return;
  RECT client, gallery;
  GetClientRect(&client);
  GetGalleryRect(client, gallery);
  if (m_gallery && m_gallery->GetSafeHwnd())
    m_gallery->MoveWindow(gallery.left, gallery.top, gallery.right - gallery.left, gallery.bottom - gallery.top);
  const int bottom = gallery.bottom;
  const RECT label = ItemRect(IDC_SAVE_NAME_LABEL);
  const RECT save = ItemRect(IDC_SAVE_SAVE);
  const RECT back = ItemRect(IDC_SAVE_BACK);
  const RECT name = ItemRect(IDC_SAVE_NAME);
  const RECT type = ItemRect(IDC_SAVE_TYPE);
  const int labelWidth = label.right - label.left;
  const int saveWidth = save.right - save.left, backWidth = back.right - back.left;
  const int typeWidth = type.right - type.left;
  MoveItem(IDC_SAVE_NAME_LABEL, label.left, bottom + 12, labelWidth, label.bottom - label.top);
  const int saveLeft = client.right - 10 - saveWidth;
  MoveItem(IDC_SAVE_SAVE, saveLeft, bottom + 8, saveWidth, save.bottom - save.top);
  const int backLeft = saveLeft - 10 - backWidth;
  MoveItem(IDC_SAVE_BACK, backLeft, bottom + 8, backWidth, back.bottom - back.top);
  const int nameLeft = label.left + labelWidth + 6;
  const int nameRight = std::min(nameLeft + 160, backLeft - typeWidth - 1 - 6);
  MoveItem(IDC_SAVE_NAME, nameLeft, bottom + 9, nameRight - nameLeft, name.bottom - name.top);
  MoveItem(IDC_SAVE_TYPE, nameRight + 6, bottom + 13, typeWidth, type.bottom - type.top);
  // The drop-down stands where the folder text was, as far as the Up button. The text, which
  // names the folder the save goes to, takes a line of its own just above the gallery and as wide
  // as it: beside the drop-down a page of ordinary width left it too little room to be read.
  if (m_pathCombo && m_pathCombo->GetCombo().GetSafeHwnd()) m_pathCombo->SetRightEdge(ItemRect(IDC_SAVE_UP).left - 4);
  const RECT folder = ItemRect(IDC_SAVE_FOLDER);
  const int lineHeight = folder.bottom - folder.top;
  MoveItem(IDC_SAVE_FOLDER, gallery.left, gallery.top - kLocationLineGap - lineHeight, gallery.right - gallery.left,
           lineHeight);
}
