/*
 * Asks the user whether a save may replace existing files, and returns the choice as a number.
 * Three modal dialogs share the helpers at the top: AnswerButton turns a button click into an
 * answer and ends the dialog, and FocusCancel makes Cancel the default. Callers with one file go
 * through AskOverwrite, which picks the dialog and hands a changed path back. For several files
 * the caller gets the question from OverwriteListMessage and passes it to COverwriteListDlg, which
 * fills its list through ListExistingFiles. Both functions look at the disk when called, so files
 * that do not exist then are left out.
 */
#include "output/OverwriteDlg.h"

#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "navbar/NavBarHTML.h"
#include "output/SaveNames.h"
#include "output/SaveResource.h"
#include "output/SaveServices.h"

#include <richedit.h>

namespace {

// The application shows its help page for the context.
void ShowHelp(HWND, int context) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(context), HELP_CONTEXT);
}

// The buttons every overwrite question has; true when the command was one of them.
bool AnswerButton(CDialog& dialog, WPARAM wParam, int& result, int helpContext) {
  // Other notifications go back to the caller, which passes them to the base class.
  if (HIWORD(wParam) != BN_CLICKED) return false;
  switch (LOWORD(wParam)) {
    case IDC_OVERWRITE_OVERWRITE:
      result = kOverwriteReplace;
      dialog.EndDialog(IDOK);
      return true;
    case IDC_OVERWRITE_CANCEL:
    case IDCANCEL:
      result = kOverwriteCancel;
      dialog.EndDialog(IDCANCEL);
      return true;
    case IDC_OVERWRITE_HELP:
      // Help leaves the result alone and the dialog open, so the question still waits for its
      // answer.
      ShowHelp(dialog.GetSafeHwnd(), helpContext);
      return true;
    default:
      return false;
  }
}

void FocusCancel(CDialog& dialog) {
  if (CWnd* cancel = dialog.GetDlgItem(IDC_OVERWRITE_CANCEL)) {
    // Enter then means Cancel until the user moves to another button, so a stray key press
    // replaces nothing.
    dialog.SendMessage(DM_SETDEFID, IDC_OVERWRITE_CANCEL);
    cancel->SetFocus();
  }
}

CString FormatQuestion(UINT id, const char* fallback, const CString& path) {
  CString text;
  // The loaded text is the format and needs exactly one %s. A percent sign in the path is copied
  // as it stands, because the path is an argument.
  text.Format(LoadAppString(id, fallback), static_cast<const char*>(path));
  return text;
}

}  // namespace

COverwriteDlg::COverwriteDlg(const CString& path, int helpContext, bool allowSaveAs, const CString& extra)
    : CDialog(IDD_OVERWRITE, nullptr),
      m_path(path),
      m_proposedPath(GetSaveServices().MakeNumberedName(path, extra)),
      m_allowSaveAs(allowSaveAs ? 1 : 0),
      m_helpContext(helpContext) {}

BOOL COverwriteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CWnd* text = GetDlgItem(IDC_OVERWRITE_TEXT);
  CWnd* saveAs = GetDlgItem(IDC_OVERWRITE_SAVE_AS);
  if (!text || !saveAs) return FALSE;
  text->SetWindowText(m_allowSaveAs
                          ? FormatQuestion(IDS_OVERWRITE_OR_RENAME,
                                           "File %s already exists.\nOverwrite or create unique file name?", m_path)
                          : FormatQuestion(IDS_OVERWRITE_QUESTION, "File %s already exists.\nOverwrite?", m_path));
  saveAs->SetWindowText(LoadAppString(IDS_OVERWRITE_SAVE_AS, "Save &as") + " '" + MakeOverwriteTitle(m_proposedPath) +
                        "'");
  // Without a proposed name there is nothing to save under, so the button is disabled; OnCommand
  // checks the same two conditions again.
  saveAs->EnableWindow(m_allowSaveAs && !m_proposedPath.IsEmpty());
  FocusCancel(*this);
  // FALSE keeps the focus FocusCancel has set; TRUE would let Windows move it to the first
  // control.
  return FALSE;
}

void COverwriteDlg::OnCancel() {
  m_result = kOverwriteCancel;
  EndDialog(IDCANCEL);
}

BOOL COverwriteDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_OVERWRITE_SAVE_AS) {
    if (!m_allowSaveAs || m_proposedPath.IsEmpty()) return TRUE;
    // The new name travels back in m_path, which AskOverwrite copies to its caller after the
    // dialog ends.
    m_path = m_proposedPath;
    m_result = kOverwriteSaveAs;
    EndDialog(IDOK);
    return TRUE;
  }
  if (AnswerButton(*this, wParam, m_result, m_helpContext)) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

COverwriteConfirmDlg::COverwriteConfirmDlg(const CString& path, int helpContext, CWnd* parent)
    : CDialog(IDD_OVERWRITE_CONFIRM, parent), m_path(path), m_helpContext(helpContext) {}

BOOL COverwriteConfirmDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_OVERWRITE_TEXT, FormatQuestion(IDS_OVERWRITE_QUESTION, "File %s already exists.\nOverwrite?", m_path));
  FocusCancel(*this);
  return FALSE;
}

void COverwriteConfirmDlg::OnCancel() {
  m_result = kOverwriteCancel;
  EndDialog(IDCANCEL);
}

BOOL COverwriteConfirmDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (AnswerButton(*this, wParam, m_result, m_helpContext)) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

// m_paths is a reference, so the caller's vector must outlive the dialog. The removed list is
// copied, since its default argument is a temporary that is gone after construction.
COverwriteListDlg::COverwriteListDlg(const CString& message, const std::vector<CString>& paths, int helpContext,
                                     const std::vector<CString>& removed)
    : CDialog(IDD_OVERWRITE_LIST, nullptr), m_helpContext(helpContext), m_paths(paths), m_removed(removed),
      m_message(message) {
  // The control's window class must be registered before DoModal creates the dialog from its
  // template.
  LoadRichEditControl();
}

BOOL COverwriteListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* list = GetDlgItem(IDC_OVERWRITE_LIST_FILES)) {
    // A zero wParam tells the control to use the colour given in lParam, so the list blends in
    // with the dialog's face.
    list->SendMessage(EM_SETBKGNDCOLOR, 0, ::GetSysColor(COLOR_BTNFACE));
    list->SetWindowText(ListExistingFiles(m_paths, m_removed));
  }
  SetDlgItemText(IDC_OVERWRITE_LIST_TEXT, m_message);
  FocusCancel(*this);
  return FALSE;
}

void COverwriteListDlg::OnCancel() {
  m_result = kOverwriteCancel;
  EndDialog(IDCANCEL);
}

BOOL COverwriteListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (AnswerButton(*this, wParam, m_result, m_helpContext)) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

void LoadRichEditControl() {
  // The static runs the load on the first call alone and keeps the handle for the rest of the run;
  // a failed load is not tried again.
  static HMODULE library = ::LoadLibraryA("riched20.dll");
  (void)library;
}

namespace {
bool IsListed(const std::vector<CString>& list, const CString& path) {
  // Case is ignored but the spelling must otherwise match: a path with forward slashes does not
  // equal one with backslashes.
  for (const CString& listed : list)
    if (listed.CompareNoCase(path) == 0) return true;
  return false;
}
}  // namespace

CString ListExistingFiles(const std::vector<CString>& paths, const std::vector<CString>& removed) {
  CString text;
  const CString mark = LoadAppString(IDS_OVERWRITE_REMOVED_MARK, "(removed)");
  std::vector<CString> existing;
  for (const CString& path : paths)
    if (CFileUtils::FileExists(path)) existing.push_back(path);
  // Files of the same name in different folders show as much of their folders as tells them apart.
  const std::vector<CString> names = DistinguishingNames(existing);
  // names runs parallel to existing, one entry for each in the same order. With names a.gif and
  // b.gif, the second removed, the text is "a.gif", then "b.gif  (removed)", each ended by a line
  // break.
  for (std::size_t i = 0; i < existing.size(); ++i) {
    text += names[i];
    if (IsListed(removed, existing[i])) text += "  " + mark;
    text += "\r\n";
  }
  return text;
}

CString OverwriteListMessage(const std::vector<CString>& paths, const std::vector<CString>& removed) {
  bool pages = false, removes = false;
  for (const CString& path : paths) {
    if (!CFileUtils::FileExists(path)) continue;
    // Removal is tested first, so a page that will be deleted does not count as updated. One
    // removed page alone gives removes without pages, and the text then speaks of deleting and
    // overwriting.
    if (IsListed(removed, path)) removes = true;
    else if (IsWebPageName(path)) pages = true;
  }
  if (removes)
    return pages ? LoadAppString(IDS_SAVE_PAGES_UPDATED_REMOVED,
                                 "The HTML files will be updated, the files marked (removed) will be deleted, and all "
                                 "other files will be overwritten.")
                 : LoadAppString(IDS_SAVE_OVERWRITE_REMOVED,
                                 "The files marked (removed) will be deleted, and all other files will be overwritten.");
  return pages ? LoadAppString(IDS_SAVE_PAGES_UPDATED,
                               "The HTML files will be updated and all other files will be overwritten.")
               : LoadAppString(IDS_SAVE_OVERWRITE_THEM, "Would you like to overwrite them?");
}

int AskOverwrite(CString& path, int helpContext, bool allowSaveAs, const CString& extra) {
  if (allowSaveAs) {
    COverwriteDlg dialog(path, helpContext, true, extra);
    // The return value is not needed: m_result starts as cancel, so a dialog that fails to open
    // also answers cancel and path stays unchanged.
    dialog.DoModal();
    if (dialog.m_result == kOverwriteSaveAs) path = dialog.m_path;
    return dialog.m_result;
  }
  COverwriteConfirmDlg dialog(path, helpContext, nullptr);
  dialog.DoModal();
  return dialog.m_result;
}
