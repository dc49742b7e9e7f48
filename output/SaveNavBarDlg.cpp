/*
 * Runs the save page of a navigation bar: from the bar, the current folder and the page list it
 * works out which files a save touches, shows them, asks about overwriting and hands the writing
 * to SaveNavBarFiles. The file list, the existence check and the overwrite question share
 * CollectOutputFiles, so they agree on the files. The checks of the pages live in m_model; the
 * list control is refilled from there, and m_filling keeps that refilling from being read back as
 * user input. Changes therefore go to the bar or the model first, and the lists are refreshed
 * afterwards. The gallery passes chosen pages in through OnGalleryNotify.
 */
#include "output/SaveNavBarDlg.h"

#include <algorithm>

#include <commctrl.h>
#include <shlobj.h>
#include <richedit.h>

#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "panels/PanelServices.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarItem.h"
#include "navbar/NavBarServices.h"
#include "output/OverwriteDlg.h"
#include "output/SaveNames.h"
#include "output/SaveResource.h"
#include "output/SaveServices.h"

IMPLEMENT_DYNAMIC(CSaveNavBarDlg, CSaveAsDlg)
IMPLEMENT_DYNAMIC(CSaveNavBarGallery, CSaveAsGallery)

namespace {

// The action the gallery's "Put the Bar into This Page" posts; codes from 64 are the dialogs'.
constexpr int kAddPageAction = 1031;

bool IsAddPageEntry(const CMenuItem* entry) { return entry->m_code == kAddPageAction; }

constexpr int kNavBarSaveHelpContext = 207;
constexpr COLORREF kExistingFileColour = RGB(255, 0, 0);

// The text of a tree item.
CString TreeItemText(HWND tree, HTREEITEM item) {
  // Starts empty so that an item whose text cannot be read matches no folder name.
  char text[MAX_PATH] = "";
  TVITEMA data = {};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof text;
  ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return text;
}

// Opens the folder browser's tree at folder, a folder below the tree's root (the drive), by the
// folders' names: where the system's own selection by path finds no item for it (as it finds
// none on some systems for a drive it names in a form of its own), the tree's items still carry
// the folders' names. Nothing is selected unless the whole path is found.
void SelectFolderByNames(HWND browser, const CString& folder) {
  // FindWindowExA looks only at direct children of the browser; a tree nested deeper gives null,
  // and the selection is left alone.
  HWND tree = ::FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
  const CString root = CFileUtils::GetDriveRoot(folder);
  if (!tree || root.IsEmpty() || folder.GetLength() <= root.GetLength()) return;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  CString rest = folder.Mid(root.GetLength());
  // Goes down one folder name per round: "Sites\Menus" takes "Sites" and leaves "Menus", then
  // takes "Menus" and leaves nothing. The item reached last is the one selected.
  while (item && !rest.IsEmpty()) {
    const int slash = rest.Find('\\');
    const CString name = slash < 0 ? rest : rest.Left(slash);
    rest = slash < 0 ? CString() : rest.Mid(slash + 1);
    // Skips the empty name that a leading or doubled backslash gives, staying on the same item.
    if (name.IsEmpty()) continue;
    ::SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    // Asked for only after the expand message, since a folder tree may add a branch's children
    // only when it is opened.
    HTREEITEM child = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    while (child && TreeItemText(tree, child).CompareNoCase(name) != 0)
      child = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
    // A null child, when no name matched, ends the loop and leaves nothing to select.
    item = child;
  }
  if (!item) return;
  ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  ::SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
}

// The browser opens at the folder being saved to (data).
int CALLBACK SelectStartFolder(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  // Here data points to the start folder's characters, so the string must live until the browser
  // closes. A zero answer starts the search by names.
  if (!::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data))
    SelectFolderByNames(window, reinterpret_cast<const char*>(data));
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The folder's contents

BOOL CSaveNavBarGallery::PreTranslateMessage(MSG* msg) {
  // While an item is being renamed, Enter, Space and the menu keys belong to the edit field.
  if (msg && !GetRenameEdit()) {
    const UINT key = static_cast<UINT>(msg->wParam);
    CGalleryItem* focus = GetFocusItem();
    if (msg->message == WM_KEYDOWN && (key == VK_RETURN || key == VK_SPACE) && focus && IsHtmlItem(focus)) {
      // Posting the double-click action sends the key down the mouse's path, so both end in
      // AddUserPage.
      SetSelectedItem(focus);
      PostNotify(focus, GALLERY_ACTION_DBLCLK);
      return TRUE;
    }
    // The menu by keyboard: the context-menu key, or Shift+F10 (a system key).
    const bool shifted = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if ((msg->message == WM_KEYDOWN && key == VK_APPS) ||
        ((msg->message == WM_SYSKEYDOWN || msg->message == WM_KEYDOWN) && key == VK_F10 && shifted)) {
      // The point (-1, -1) is what OnContextMenu takes as a request from the keyboard.
      OnContextMenu(this, CPoint(-1, -1));
      return TRUE;
    }
  }
  return CSaveAsGallery::PreTranslateMessage(msg);
}

void CSaveNavBarGallery::OnContextMenu(CWnd* window, CPoint point) {
  const std::vector<CMenuItem*>& entries = GetItemMenuEntries();
  // Looks for the entry first, so that opening the menu again does not add it twice.
  if (std::none_of(entries.begin(), entries.end(), IsAddPageEntry))
    AddMenuEntry(kAddPageAction, LoadAppString(IDS_SAVE_ADD_PAGE, "Put the &Bar into This Page"));
  // From the keyboard the menu belongs to the focused item and opens over it.
  if (point.x == -1 && point.y == -1) {
    CGalleryItem* focus = GetFocusItem();
    if (!focus) return;
    EnsureFocusVisible(true);
    // Item rectangles count from the top of the scrolled contents: top 300 and bottom 400 at
    // scroll position 250 give y = 100 in the window. The position is read after
    // EnsureFocusVisible, which may scroll.
    POINT centre = {(focus->m_rect.left + focus->m_rect.right) / 2,
                    (focus->m_rect.top + focus->m_rect.bottom) / 2 - GetScrollPosition()};
    ClientToScreen(&centre);
    point = CPoint(centre.x, centre.y);
  }
  CGalleryItem* hit = ItemAtScreen(point);
  const bool page = hit && IsHtmlItem(hit);
  // Command ids follow the order of the entries, the third having kGalleryFirstCommand + 2, so id
  // must advance for the entries that are not touched too.
  UINT id = kGalleryFirstCommand;
  for (const CMenuItem* entry : GetItemMenuEntries()) {
    if (IsAddPageEntry(entry)) GetItemMenu().EnableMenuItem(id, MF_BYCOMMAND | (page ? MF_ENABLED : MF_GRAYED));
    ++id;
  }
  CSaveAsGallery::OnContextMenu(window, point);
}

void CSaveNavBarGallery::OnMenuCommand(UINT id) {
  // The base class carries out the command first, so that the lists are rebuilt from the folder as
  // the command left it.
  CSaveAsGallery::OnMenuCommand(id);
  if (CSaveNavBarDlg* dialog = dynamic_cast<CSaveNavBarDlg*>(GetParent())) dialog->RefreshLists();
}

// ---------------------------------------------------------------------------------------------
// The dialog

BEGIN_MESSAGE_MAP(CSaveNavBarDlg, CSaveAsDlg)
  ON_BN_CLICKED(IDC_SAVE_GRAPHIC_FOLDER, OnSetGraphicFolder)
  ON_BN_CLICKED(IDC_SAVE_SHOW_FILES, OnShowFileList)
  ON_BN_CLICKED(IDC_SAVE_SHOW_PAGES, OnShowPageList)
  ON_EN_CHANGE(IDC_SAVE_NAME, OnNameChanged)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SAVE_PAGE_LIST, OnPageListChanged)
  ON_NOTIFY(LVN_KEYDOWN, IDC_SAVE_PAGE_LIST, OnPageListKey)
END_MESSAGE_MAP()

CSaveNavBarDlg::CSaveNavBarDlg(CSaveOwner* owner) : CSaveAsDlg(owner) { m_templateId = IDD_SAVE_NAVBAR; }

CString CSaveNavBarDlg::GetFileName() {
  CNavBar* bar = GetNavBarServices().GetNavBar();
  return bar ? bar->GetName() : CString();
}

// Prepares the controls, the page entries and the name before the base class activates the page.
// It runs on every visit, so each step must bear repeating.
int CSaveNavBarDlg::OnActivatePanel() {
  OnShowFileList();
  if (CWnd* list = GetDlgItem(IDC_SAVE_PAGE_LIST)) {
    list->SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // A width of 0 means that the column does not exist yet; later visits find it and insert no
    // second one.
    if (list->SendMessage(LVM_GETCOLUMNWIDTH, 0) == 0) {
      LVCOLUMNA column = {};
      column.mask = LVCF_WIDTH;
      RECT rect;
      list->GetClientRect(&rect);
      column.cx = rect.right - rect.left;
      list->SendMessage(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    }
  }
  CNavBar* bar = GetNavBarServices().GetNavBar();
  // While the entries are current they are not built again, which leaves their checks as they are.
  if (bar && !IsPageListCurrent()) {
    m_model.BuildPageList(*bar, m_currentFolder, GetSaveServices().GetCommandLine().IsEditorStart());
    FillPageListBox();
  }
  if (bar) bar->ResetStateComparisons();
  // The name field names the bar, and the bar keeps its name between visits: the path the page
  // was made with (a button's text, say) would rename the bar, and its own page with it, on
  // every visit.
  if (bar) m_name = bar->GetName();
  const int result = CSaveAsDlg::OnActivatePanel();
  // Comes after the base class, so that the files shown match the name and folder it leaves in
  // place.
  RefreshOutputList();
  return result;
}

void CSaveNavBarDlg::SetCurrentFolder(const CString& folder) {
  // The images must stay on the drive of the pages, so a change of drive clears their folder. The
  // comparison needs the old m_currentFolder and so comes before the base class call.
  if (!CFileUtils::IsSameDrive(folder, m_currentFolder)) SetImageFolder(CString());
  CSaveAsDlg::SetCurrentFolder(folder);
  RefreshLists();
}

BOOL CSaveNavBarDlg::GetGalleryRect(const RECT& client, RECT& rect) {
  // The 144 on the left leaves room for the side panel. A client area of 600 by 400 gives a
  // gallery from 144 to 590 that ends at 360, and Relayout aligns the panel with that bottom edge.
  rect = {client.left + 144, client.top + kGalleryTop, client.right - 10, client.bottom - 40};
  return TRUE;
}

std::vector<CString> CSaveNavBarDlg::CollectOutputFiles(std::vector<CString>* removed) {
  // Cleared before the bar is looked up, so a caller gets no stale names even when there is no
  // bar.
  if (removed) removed->clear();
  CNavBar* bar = GetNavBarServices().GetNavBar();
  if (!bar) return std::vector<CString>();
  std::vector<CString> files = m_model.CollectOutputFiles(*bar, m_currentFolder, removed);
  const CString editorImage = EditorBarImagePath();
  if (!editorImage.IsEmpty()) files.push_back(editorImage);
  return files;
}

// The path passed in is not used: a bar is many files, and a single existing one is enough to call
// for the overwrite question.
bool CSaveNavBarDlg::DestinationExists(const CString&) {
  for (const CString& file : CollectOutputFiles())
    if (CFileUtils::FileExists(file)) return true;
  return false;
}

int CSaveNavBarDlg::AskOverwrite(CString&, const CString&) {
  std::vector<CString> removed;
  // One call fills both lists, so the message and the dialog speak of the same files.
  const std::vector<CString> files = CollectOutputFiles(&removed);
  const CString text = OverwriteListMessage(files, removed);
  COverwriteListDlg dialog(text, files, kNavBarSaveHelpContext, removed);
  dialog.DoModal();
  return dialog.m_result;
}

bool CSaveNavBarDlg::WriteExportFile(const CString& pagePath, bool, const CTime* fileTime, SaveFileFailure& failure) {
  CNavBar* bar = GetNavBarServices().GetNavBar();
  if (!bar) return false;
  // For a start from the HTML editor no pages are passed on, whatever is checked in the list.
  const std::vector<CString> pages =
      GetSaveServices().GetCommandLine().IsEditorStart() ? std::vector<CString>() : m_model.CheckedPages();
  return SaveNavBarFiles(*bar, pagePath, fileTime, pages, &failure) > 0;
}

// Places the side panel from the bottom up: group, buttons, note, then the two lists. Each step
// reads rectangles the earlier ones have set, so the order matters.
void CSaveNavBarDlg::Relayout() {
  CSaveAsDlg::Relayout();
  CWnd* group = GetDlgItem(IDC_SAVE_SIDE_GROUP);
  if (!GetSafeHwnd() || !group) return;
  RECT client, gallery;
  GetClientRect(&client);
  GetGalleryRect(client, gallery);
  const auto place = [this](int id, int left, int top, int right, int bottom) {
    MoveItem(id, left, top, right - left, bottom - top);
  };
  const RECT groupRect = ItemRect(IDC_SAVE_SIDE_GROUP);
  place(IDC_SAVE_SIDE_GROUP, groupRect.left, groupRect.top, groupRect.right, gallery.bottom);
  const RECT pagesButton = ItemRect(IDC_SAVE_SHOW_PAGES);
  // One shift moves the three buttons as a block and keeps their spacing. With the gallery ending
  // at 360 and the pages button at 330 it is 26; once placed, the next run gives 0.
  const int offset = gallery.bottom - 4 - pagesButton.bottom;
  for (int id : {IDC_SAVE_SHOW_PAGES, IDC_SAVE_SHOW_FILES, IDC_SAVE_GRAPHIC_FOLDER}) {
    const RECT rect = ItemRect(id);
    place(id, rect.left, rect.top + offset, rect.right, rect.bottom + offset);
  }
  const RECT folderButton = ItemRect(IDC_SAVE_GRAPHIC_FOLDER);
  const RECT note = ItemRect(IDC_SAVE_FOLDER_NOTE);
  const int noteHeight = note.bottom - note.top;
  place(IDC_SAVE_FOLDER_NOTE, note.left, folderButton.top - 2 - noteHeight, note.right, folderButton.top - 2);
  const RECT pagesLabel = ItemRect(IDC_SAVE_PAGES_LABEL);
  const RECT pageList = ItemRect(IDC_SAVE_PAGE_LIST);
  // The list fills the space from its label to the button, which must already be in its new place.
  place(IDC_SAVE_PAGE_LIST, pageList.left, pagesLabel.bottom + 2, pageList.right, ItemRect(IDC_SAVE_SHOW_PAGES).top - 2);
  const RECT filesLabel = ItemRect(IDC_SAVE_FILES_LABEL);
  const RECT fileList = ItemRect(IDC_SAVE_FILE_LIST);
  place(IDC_SAVE_FILE_LIST, fileList.left, filesLabel.bottom + 2, fileList.right,
        ItemRect(IDC_SAVE_FOLDER_NOTE).top - 2);
}

void CSaveNavBarDlg::RefreshOutputList() {
  CWnd* list = GetDlgItem(IDC_SAVE_FILE_LIST);
  if (!list) return;
  struct Span {
    int start, end;
    COLORREF colour;
  };
  // The colours can be applied only once the whole text is in the control, so each name's range is
  // noted while the text is built.
  std::vector<Span> spans;
  CString text;
  for (const CString& file : CollectOutputFiles()) {
    CString shown = CFileUtils::MakeRelativePath(file, CFileUtils::WithBackslash(m_currentFolder));
    if (shown.IsEmpty()) shown = file;
    // The end is exclusive and the line break lies outside: "a.js" and "b.gif" get 0 to 4 and 5 to
    // 10.
    spans.push_back({text.GetLength(), text.GetLength() + shown.GetLength(),
                     CFileUtils::FileExists(file) ? kExistingFileColour : RGB(0, 0, 0)});
    text += shown + "\n";
  }
  list->SetWindowText(text);
  for (const Span& span : spans) {
    // SCF_SELECTION colours what is selected, so each name is selected in turn; the empty
    // selection after the loop takes the highlight away.
    CHARRANGE range = {span.start, span.end};
    list->SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = span.colour;
    list->SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  }
  CHARRANGE none = {0, 0};
  list->SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
  // The names do not wrap (a name broken in the middle reads as two files), so the list may
  // scroll sideways; it opens on their beginnings.
  list->SendMessage(WM_HSCROLL, SB_LEFT);
  list->SendMessage(WM_VSCROLL, SB_TOP);
}

void CSaveNavBarDlg::FillPageListBox() {
  CWnd* list = GetDlgItem(IDC_SAVE_PAGE_LIST);
  if (!list) return;
  // Read before the rows are deleted, since the selection goes with them.
  const int selected = static_cast<int>(list->SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // Inserting a row and setting its check both send change notices. Without the flag
  // OnPageListChanged would read a new row as unchecked and clear the entry's check before it is
  // shown.
  m_filling = true;
  list->SendMessage(LVM_DELETEALLITEMS);
  int row = 0;
  std::vector<NavBarPageEntry>& entries = m_model.Entries();
  // Pages of the same name in different folders show as much of their folders as tells them apart.
  std::vector<CString> listed;
  for (const NavBarPageEntry& entry : entries)
    if (entry.flags[kPageUnique]) listed.push_back(entry.path);
  const std::vector<CString> names = DistinguishingNames(listed);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].flags[kPageUnique]) continue;
    // The names were made from the unique entries in this same order, so the row number is also
    // the index here.
    const CString& name = names[static_cast<std::size_t>(row)];
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<char*>(static_cast<const char*>(name));
    // Rows and entries differ once an entry is left out: if entry 1 of three is not unique, row 1
    // carries index 2. The handlers find the entry through this number, not through the row.
    item.lParam = static_cast<LPARAM>(i);
    const int at = static_cast<int>(list->SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMA state = {};
    state.stateMask = LVIS_STATEIMAGEMASK;
    // State image 2 is the ticked box and 1 the empty one.
    state.state = INDEXTOSTATEIMAGEMASK(entries[i].flags[kPageChecked] ? 2 : 1);
    list->SendMessage(LVM_SETITEMSTATE, at, reinterpret_cast<LPARAM>(&state));
    ++row;
  }
  if (selected >= 0 && row > 0) {
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    // After a removal the old row may be gone: with row 4 selected before and three rows left, row
    // 2 is taken.
    list->SendMessage(LVM_SETITEMSTATE, std::min(selected, row - 1), reinterpret_cast<LPARAM>(&state));
  }
  // The names are what tells pages apart: each shows whole, the list scrolling sideways when
  // one is longer than the list is wide.
  RECT client = {};
  list->GetClientRect(&client);
  list->SendMessage(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
  const int wanted = static_cast<int>(list->SendMessage(LVM_GETCOLUMNWIDTH, 0));
  // A column narrower than the list is widened to fill it.
  if (wanted < client.right - client.left)
    list->SendMessage(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(client.right - client.left, 0));
  m_filling = false;
}

void CSaveNavBarDlg::RefreshLists() {
  CNavBar* bar = GetNavBarServices().GetNavBar();
  if (!bar) return;
  // The model comes first because both lists are drawn from it, the file list through
  // CollectOutputFiles.
  m_model.RefreshPageList(*bar, m_currentFolder, GetSaveServices().GetCommandLine().IsEditorStart());
  FillPageListBox();
  RefreshOutputList();
}

// The bar keeps the folder; an empty one stands for the folder being saved to, as
// OnSetGraphicFolder treats it.
void CSaveNavBarDlg::SetImageFolder(const CString& folder) {
  if (CNavBar* bar = GetNavBarServices().GetNavBar()) bar->SetImageFolder(folder);
  RefreshOutputList();
}

bool CSaveNavBarDlg::AddUserPage(const CString& path) {
  // When the model does not take the page, nothing has changed and the lists stay as they are.
  if (!m_model.AddUserPage(path)) return false;
  FillPageListBox();
  RefreshOutputList();
  return true;
}

void CSaveNavBarDlg::OnGalleryNotify(const CGalleryItem& item, int action) {
  // A page double-clicked in the folder (or chosen there by keyboard or from its menu)
  // receives the bar too.
  if ((action == GALLERY_ACTION_DBLCLK || action == kAddPageAction) && IsHtmlItem(&item)) {
    AddUserPage(JoinPath(item.m_folder, item.m_fileName));
    return;
  }
  CSaveAsDlg::OnGalleryNotify(item, action);
}

void CSaveNavBarDlg::OnNameChanged() {
  CNavBar* bar = GetNavBarServices().GetNavBar();
  if (!bar) return;
  // Each edit goes straight to the bar, so the lists follow the name while it is typed.
  bar->SetName(GetItemText(IDC_SAVE_NAME));
  RefreshLists();
}

void CSaveNavBarDlg::OnPageListChanged(NMHDR* header, LRESULT*) {
  const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if (m_filling || !(change->uChanged & LVIF_STATE)) return;
  CWnd* list = GetDlgItem(IDC_SAVE_PAGE_LIST);
  std::vector<NavBarPageEntry>& entries = m_model.Entries();
  const int count = list ? static_cast<int>(list->SendMessage(LVM_GETITEMCOUNT)) : 0;
  // Copies the checks of all rows into the model, not just the changed one, so the entries match
  // the control before the file list is rebuilt.
  for (int row = 0; row < count; ++row) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    list->SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    const UINT state = static_cast<UINT>(list->SendMessage(LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    // The state image index sits from bit 12 up: a ticked row reads 0x2000, which shifts to 2. An
    // index outside the entries is passed over.
    if (item.lParam >= 0 && item.lParam < static_cast<LPARAM>(entries.size()))
      entries[item.lParam].flags[kPageChecked] = (state >> 12) == 2 ? 1 : 0;
  }
  RefreshOutputList();
}

void CSaveNavBarDlg::OnPageListKey(NMHDR* header, LRESULT*) {
  const NMLVKEYDOWN* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
  if (key->wVKey != VK_DELETE) return;
  CWnd* list = GetDlgItem(IDC_SAVE_PAGE_LIST);
  const int row = list ? static_cast<int>(list->SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
  if (row < 0) return;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  list->SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // The model decides whether the entry may go; on false the row stays. Refilling also renews the
  // indices stored in the rows, which shift when an entry is removed.
  if (m_model.RemoveUserPage(static_cast<int>(item.lParam))) {
    FillPageListBox();
    RefreshOutputList();
  }
}

void CSaveNavBarDlg::OnShowFileList() {
  // The focus stays with the keyboard user: a control about to be hidden hands it to the
  // button that brings the pages back.
  const HWND focus = ::GetFocus();
  // Found out before anything is hidden, while the focus is still where the user left it.
  bool focusHidden = false;
  for (int id : {IDC_SAVE_PAGE_LIST, IDC_SAVE_SHOW_FILES})
    if (CWnd* item = GetDlgItem(id)) focusHidden = focusHidden || (focus && focus == item->GetSafeHwnd());
  for (int id : {IDC_SAVE_FILES_LABEL, IDC_SAVE_FILE_LIST, IDC_SAVE_SHOW_PAGES, IDC_SAVE_GRAPHIC_FOLDER, IDC_SAVE_FOLDER_NOTE})
    ShowItem(id);
  for (int id : {IDC_SAVE_PAGES_LABEL, IDC_SAVE_PAGE_LIST, IDC_SAVE_SHOW_FILES}) HideItem(id);
  // The button was shown above, since a hidden window should not be given the focus.
  if (focusHidden)
    if (CWnd* button = GetDlgItem(IDC_SAVE_SHOW_PAGES)) button->SetFocus();
}

void CSaveNavBarDlg::OnShowPageList() {
  for (int id : {IDC_SAVE_FILES_LABEL, IDC_SAVE_FILE_LIST, IDC_SAVE_SHOW_PAGES, IDC_SAVE_GRAPHIC_FOLDER, IDC_SAVE_FOLDER_NOTE})
    HideItem(id);
  for (int id : {IDC_SAVE_PAGES_LABEL, IDC_SAVE_PAGE_LIST, IDC_SAVE_SHOW_FILES}) ShowItem(id);
  // The list the user asked for takes the keys at once (Space checks, Delete removes a page
  // added here), on a row that is there to act on.
  CWnd* list = GetDlgItem(IDC_SAVE_PAGE_LIST);
  if (!list) return;
  // Without a focused row the first one is selected and focused; a row that already has the focus
  // is kept.
  if (list->SendMessage(LVM_GETITEMCOUNT) > 0 &&
      list->SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) < 0) {
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    list->SendMessage(LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  }
  list->SetFocus();
}

void CSaveNavBarDlg::OnSetGraphicFolder() {
  const CString root = CFileUtils::GetDriveRoot(m_currentFolder);
  // A folder without a drive root gets the message and no browser.
  if (root.IsEmpty()) {
    GetPanelServices().ShowMessageBox(this, IDS_SAVE_LOCAL_DISK_ONLY, 0, MB_OK | MB_ICONSTOP);
    return;
  }
  CNavBar* bar = GetNavBarServices().GetNavBar();
  // This copy must outlive the SHBrowseForFolderA call, because info.lParam points at its
  // characters.
  const CString start = bar && !bar->GetImageFolder().IsEmpty() ? bar->GetImageFolder() : m_currentFolder;

  // Stays null if the drive cannot be parsed; the browser then starts from the desktop.
  LPITEMIDLIST rootList = nullptr;
  IShellFolder* desktop = nullptr;
  if (SUCCEEDED(::SHGetDesktopFolder(&desktop)) && desktop) {
    WCHAR wide[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, root, -1, wide, MAX_PATH);
    desktop->ParseDisplayName(GetSafeHwnd(), nullptr, wide, nullptr, &rootList, nullptr);
    desktop->Release();
  }
  const CString title = LoadAppString(IDS_SAVE_CHOOSE_GRAPHIC_FOLDER, "Choose where to save your graphics.");
  char display[MAX_PATH] = {};
  BROWSEINFOA info = {};
  info.hwndOwner = GetSafeHwnd();
  info.pidlRoot = rootList;
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = BIF_DONTGOBELOWDOMAIN;
  info.lpfn = SelectStartFolder;
  info.lParam = reinterpret_cast<LPARAM>(static_cast<const char*>(start));
  LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
  if (chosen) {
    char path[MAX_PATH] = {};
    if (::SHGetPathFromIDListA(chosen, path))
      SetImageFolder(CString(path).CompareNoCase(m_currentFolder) == 0 ? CString() : CString(path));
    ::CoTaskMemFree(chosen);
  }
  // Both item lists were allocated by the shell and are freed here with the COM allocator.
  if (rootList) ::CoTaskMemFree(rootList);
}
