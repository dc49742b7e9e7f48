// CAutoGenerateTemplates: style files and thumbnails of the template library.
#include "gallery/AutoGenerateTemplates.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "util/AppUtilServices.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/ImageImport.h"
#include "document/OperationsManager.h"
#include "document/OperationsServices.h"
#include "document/Options.h"
#include "document/OptionsExportRecord.h"
#include "document/OptionsServices.h"
#include "framework/win/WinApp.h"
#include "framework/win/Wnd.h"
#include "gallery/AutoGenerateResource.h"
#include "gallery/LibraryTurn.h"

IMPLEMENT_DYNAMIC(CAutoGenerateTemplates, CObject)

namespace {

const char kScanningFolder[] = "Scanning folder %s";
const char kProcessingFile[] = "Processing file %s";
const char kNavBarSampleItems[] =
    "Your Button Text | | (Button Name) | | Home | | (Button Name) | | Downloads | | (Button Name) | | Links | | "
    "(Button Name) | ";


CString Lowered(CString text) {
  text.MakeLower();
  return text;
}

// Whether text contains what after its first character.
bool ContainsAfterFirst(const CString& text, const char* what) { return text.Find(what) > 0; }

void ShowProgress(CWnd* progress, UINT id, const char* fallback, const CString& argument) {
  if (!progress || !progress->m_hWnd) return;
  CString caption;
  caption.Format(LoadAppString(id, fallback), static_cast<const char*>(argument));
  progress->SetWindowText(caption);
}

// The export settings a thumbnail run changes and puts back.
struct CExportSettings {
  explicit CExportSettings(const COptions& r)
      : type(r.GetExportType()), quality(r.GetExportQuality()), dither(r.GetExportDither()),
        palette(r.GetExportPalette()), gifPaletteSize(r.GetGIFPaletteSize()), bpp(r.GetExportBpp()),
        jpegQuality(r.GetJPEGQuality()), transThreshold(r.GetTransThreshold()),
        interlaced(r.GetPixelWidth(false) < 8 || r.GetPixelHeight(false) < 8 ? 0 : r.GetInterlaced()) {}
  void Restore(COptions& r) const {
    r.SetExportType(type);
    r.SetExportQuality(quality);
    r.SetExportDither(dither);
    r.SetExportPalette(palette);
    r.SetGIFPaletteSize(gifPaletteSize);
    r.SetExportBpp(bpp);
    r.SetJPEGQuality(jpegQuality);
    r.SetTransThreshold(transThreshold);
    r.SetInterlaced(interlaced);
  }
  int type, quality, dither, palette;
  unsigned gifPaletteSize, bpp, jpegQuality;
  BYTE transThreshold;
  int interlaced;
};

// Writes the current graphic to path through an exporter for the record's export type; false
// when there is no writer for the type or the file could not be written.
bool ExportThumbnail(COptions& record, const CString& path, int preview, const char* base) {
  // The dither carries its weights on from one conversion to the next: each picture of the
  // library starts from a fresh conversion, so that it is the same bytes whatever the program
  // converted before it (a run taken up by a later start, a preview painted in between).
  const OwnConversionScope sameBytes;
  COptionsExportRecord exportRecord(record);
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&exportRecord, preview));
  if (!exporter) return false;
  exporter->SetBase(base);
  return exporter->ExportToFile(path, 0) == 0;
}

CString RelativeToRoot(const CString& path) {
  const CString root = AppUtilServices().GetRootPath();
  if (!root.IsEmpty() && path.GetLength() >= root.GetLength() &&
      path.Left(root.GetLength()).CompareNoCase(root) == 0)
    return path.Mid(root.GetLength());
  return path;
}

}  // namespace

CAutoGenerateTemplates::CAutoGenerateTemplates() = default;
CAutoGenerateTemplates::~CAutoGenerateTemplates() = default;

void CAutoGenerateTemplates::IsCancelRequested(bool& proceed) {
  MSG message;
  while (::PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    if (message.wParam == VK_ESCAPE) proceed = false;
    // Alt+F4 closes the program: asked for after the run, which ends at once (IsCloseAsked).
    if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4) {
      CWnd* main = AfxGetMainWnd();
      if (main && main->m_hWnd) ::PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
    }
  }
}

bool CAutoGenerateTemplates::IsCloseAsked() {
  // Left in the queue: the program closes once the run has ended and put back what it changed.
  MSG message;
  return ::PeekMessageA(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) ||
         ::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) ||
         (::PeekMessageA(&message, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE) &&
          (message.wParam & 0xFFF0) == SC_CLOSE);
}

void CAutoGenerateTemplates::PumpPaintMessages() {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->m_hWnd) return;
  const HWND window = main->m_hWnd;
  MSG message;
  bool found = false;
  if (::PeekMessageA(&message, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE)) {
    ::BringWindowToTop(window);
    // A click on the close box is a close, taken after the run (which it ends).
    if (message.wParam == HTCLOSE) ::PostMessageA(window, WM_CLOSE, 0, 0);
    found = true;
  } else if (::PeekMessageA(&message, window, WM_PAINT, WM_PAINT, PM_REMOVE) ||
             ::PeekMessageA(&message, window, WM_PALETTECHANGED, WM_PALETTECHANGED, PM_REMOVE)) {
    found = true;
  }
  // The window and everything in it paint again now; the other messages wait for the run.
  if (found) ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

namespace {

// Interruption seam: the run stops as a killed program would, after a given number of changes
// to the library's files.
long g_stepsLeft = -1;
long g_stepsTaken = 0;
bool g_stopped = false;

// Counts one change to the library's files; true when the run is to stop here.
bool g_closeAtStop = false;

bool StepDone() {
  ++g_stepsTaken;
  if (g_stepsLeft > 0 && --g_stepsLeft == 0) {
    // A close asked for at that moment instead: the run goes on until it sees it.
    if (g_closeAtStop)
      ::PostThreadMessageA(::GetCurrentThreadId(), WM_CLOSE, 0, 0);
    else
      g_stopped = true;
  }
  return g_stopped;
}

// The state files of a bar that its composed preview replaces (their thumbnails are removed
// and their type-file entries marked), as the type-file maintenance names them.
const char* const kBarVariantSuffixes[] = {"_over", "_on", "_clicked", "#2", "#3", "_right", "_left", "_bottom", "_top"};

bool Modified(const CString& path, std::time_t& time) {
  FileSystem::Status status;
  if (!FileSystem::GetStatus(path, status) || status.folder) return false;
  time = status.modified;
  return true;
}

// The file exists and was written no earlier than the given time.
bool ExistsSince(const CString& path, std::time_t since) {
  std::time_t time = 0;
  return Modified(path, time) && time >= since;
}

// The bar's base title ("tabs_hnavbar") of a lower-case title, empty when it names no bar part.
CString BarBase(const CString& title) {
  const int at = title.Find("navbar");
  return at > 0 ? title.Left(at + 6) : CString();
}

bool IsBarVariant(const CString& title) {
  const CString base = BarBase(title);
  if (base.IsEmpty()) return false;
  const CString rest = title.Mid(base.GetLength());
  for (const char* suffix : kBarVariantSuffixes)
    if (rest == suffix) return true;
  return false;
}

// The thumbnail a bar's preview is composed into and read from first: "#1", else "_off".
CString BarPreviewPath(const CString& folder, const CString& base) {
  const CString first = folder + base + "#1.qgt";
  return CFileUtils::FileExists(first) ? first : folder + base + "_off.qgt";
}

// The lower-case lines of the part of a folder's type file that the state-variant marking
// edits (whole lines up to its read limit).
std::vector<std::string> TypeFileHead(const CString& folder) {
  std::vector<std::string> lines;
  std::FILE* file = FileSystem::OpenStream(folder + "QTWTypes.twt", "rb");
  if (!file) return lines;
  std::string text(static_cast<std::size_t>(CAutoGenerateTemplates::kStateVariantReadLimit), '\0');
  text.resize(std::fread(&text[0], 1, text.size(), file));
  std::fclose(file);
  const std::size_t lastLineFeed = text.rfind('\n');
  text.resize(lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    for (char& c : line)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Whether an entry that is not marked removed names the text (after the line's start).
bool ListsUnmarked(const std::vector<std::string>& lines, const CString& text) {
  for (const std::string& line : lines)
    if (!line.empty() && line[0] != '*' && line.find(text.GetString()) != std::string::npos &&
        line.find(text.GetString()) > 0)
      return true;
  return false;
}

}  // namespace

void CAutoGenerateTemplates::StopAfterStepsForTesting(long steps, bool asClose) {
  g_closeAtStop = asClose;
  g_stepsLeft = steps;
  g_stepsTaken = 0;
  g_stopped = false;
}

long CAutoGenerateTemplates::StepsTakenForTesting() { return g_stepsTaken; }

bool CAutoGenerateTemplates::IsTemplateDone(const CString& folder, const CString& name) {
  const CString title = Lowered(CFileUtils::RemoveExtension(name));
  const CString stylePath = folder + title + ".qtw";
  // A template that cannot be read is never generated; one newer than its style file is.
  if (CFileUtils::IsFileNewer(folder + name, stylePath)) return false;
  std::time_t styleTime = 0;
  if (!Modified(stylePath, styleTime)) return true;
  // The thumbnail is the last file a template's generation writes: only with it is the
  // template done. (A run removes the old one before it writes the style file.)
  if (ExistsSince(folder + title + ".qgt", styleTime) || ExistsSince(folder + title + ".jpg", styleTime)) return true;
  // A bar's state whose thumbnail went into the bar's composed preview.
  if (!IsBarVariant(title)) return false;
  const CString base = BarBase(title);
  return !ListsUnmarked(TypeFileHead(folder), title) && ExistsSince(BarPreviewPath(folder, base), styleTime);
}

bool CAutoGenerateTemplates::GenerateFolder(const CString& folderIn, COperationsManager* manager, COptions* record,
                                            CWnd* progress, int) {
  if (!manager || !record) return false;
  // One run of the library at a time in this program (a run is not started from inside another,
  // nor beside the type-file check); and one program at a time in its root: another program's
  // run is waited for, and this one then finds its work done.
  if (CLibraryTurn::WritingNow()) return false;
  m_base = CFileUtils::WithBackslash(folderIn);
  const CLibraryTurn turn(m_base);
  if (!turn.Held()) return false;
  m_closing = IsCloseAsked();
  // The run loads every template into the record: the user's graphic (the working copy a start
  // resumed, or the one on screen) is put back afterwards, however the run ends, so that what
  // the program keeps at its close is never a template the run happened to reach last.
  const COptions before = *record;
  const int navBarMode = manager->IsNavBarMode();
  const bool complete = !m_closing && WalkFolder(m_base, manager, record, progress);
  // The engine holds the template the run loaded last: it takes the user's template again
  // (opening resets the record, which then gets back all of the user's values).
  const CString root = AppUtilServices().GetRootPath();
  if (!before.GetKiqFileName().IsEmpty() && CFileUtils::FileExists(root + before.GetKiqFileName()))
    manager->OpenDocument(root + before.GetKiqFileName(), 1, 1);
  *record = before;
  record->SetModified();
  manager->SetNavBarMode(navBarMode);
  manager->NotifyChanged(record, 0, static_cast<DWORD>(-1));
  return complete && !m_closing;
}

bool CAutoGenerateTemplates::WalkFolder(const CString& folderIn, COperationsManager* manager, COptions* record,
                                        CWnd* progress) {
  const CString folder = CFileUtils::WithBackslash(folderIn);
  const CString root = AppUtilServices().GetRootPath();
  record->SetUserText(false);
  m_folder = folder;

  if (!record->GetKiqFileName().IsEmpty() && CFileUtils::FileExists(root + record->GetKiqFileName())) {
    // What the user put into the previous graphic does not belong to the templates.
    record->SetUserBitmap(0, 0, nullptr);
    record->SetCurrentTextureString(CString());
    record->SetBackgroundColour(0xFFFFFF);
    record->SetColourPanelPref(0, 0);
    record->SetColourPanelPref(1, 1);
    record->SetShadowDlgPref(1);
    record->SetModified();
  }
  ShowProgress(progress, IDS_AUTOGEN_SCANNING_FOLDER, kScanningFolder, folder);

  // The run is complete when every template of the tree is done and every bar has its
  // preview; only then may a start-up stop asking for it.
  bool complete = true;
  bool proceed = true;
  std::map<CString, CString> templates;  // lower-case title -> the template's file name
  std::set<CString> generated;           // lower-case titles generated by this run
  CFileFinder finder;
  finder.Start(folder + "*.*");
  CString name;
  BOOL isFolder = FALSE, isLink = FALSE;
  while (proceed && !g_stopped && !m_closing && finder.Next(name, isFolder, isLink)) {
    IsCancelRequested(proceed);
    // A close ends the whole run, not just this folder's scan; the next start takes it up.
    if (IsCloseAsked()) {
      m_closing = true;
      break;
    }
    if (name.IsEmpty() || name[0] == '.') continue;
    if (isFolder) {
      // A folder link is not followed: the library is what lies below its folder, and a link
      // back up the tree would never end. A project folder is the user's, not the library's:
      // nothing in it is generated.
      if (!isLink && !CFileUtils::IsProjectFolder(name))
        complete = WalkFolder(folder + name + "\\", manager, record, progress) && complete;
      continue;
    }
    const CString extension = CFileUtils::GetExtension(name);
    if (extension != "q3d" && extension != "kiq") continue;
    const CString title = Lowered(CFileUtils::RemoveExtension(name));
    templates[title] = name;
    if (IsTemplateDone(folder, name)) continue;
    const TemplateResult result = GenerateTemplate(folder, name, manager, record, progress);
    if (result == kTemplateWritten) generated.insert(title);
    if (result == kTemplateFailed) complete = false;
  }
  finder.Close();
  if (!proceed || g_stopped || m_closing) return false;
  m_folder = folder;
  return CompleteNavBarPreviews(folder, templates, generated, manager, record, progress) && complete;
}

bool CAutoGenerateTemplates::CompleteNavBarPreviews(const CString& folder, const std::map<CString, CString>& templates,
                                                    std::set<CString>& generated, COperationsManager* manager,
                                                    COptions* record, CWnd* progress) {
  // The bars of the folder: a "navbar#1" or "navbar_off" style file each.
  std::vector<CString> bars;
  CFileFinder finder;
  finder.Start(folder + "*.qtw");
  CString name;
  BOOL isFolder = FALSE;
  while (finder.Next(name, isFolder)) {
    const CString title = Lowered(CFileUtils::RemoveExtension(name));
    if (!isFolder && CFileUtils::GetExtension(name) == "qtw" &&
        (ContainsAfterFirst(title, "navbar#1") || ContainsAfterFirst(title, "navbar_off")))
      bars.push_back(title);
  }
  finder.Close();
  if (bars.empty()) return true;

  // A bar's preview is due when its first part was made now, when a state thumbnail is still
  // there or when a state's entry is not marked yet: a run cut off anywhere between the parts
  // and the marking leaves one of these.
  const std::vector<std::string> head = TypeFileHead(folder);
  std::vector<CString> due;
  for (const CString& title : bars) {
    const CString base = BarBase(title);
    bool needed = generated.count(title) != 0;
    for (const char* suffix : kBarVariantSuffixes)
      needed = needed || CFileUtils::FileExists(folder + base + suffix + ".qgt") || ListsUnmarked(head, base + suffix);
    if (needed) due.push_back(title);
  }
  if (due.empty()) return true;

  // Every part the preview is composed of must be a state's own thumbnail: a part whose
  // thumbnail is gone is made again, and so is the first part unless this run made it (its
  // file may hold an earlier composed preview).
  bool complete = true;
  for (const CString& title : due) {
    const CString base = BarBase(title);
    const bool vertical = ContainsAfterFirst(title, "vnavbar");
    const char* const parts[] = {"#1", "_off", "#2", "_over", "#3", "_on", vertical ? "_top" : "_left",
                                 vertical ? "_bottom" : "_right"};
    for (const char* part : parts) {
      const CString partTitle = base + part;
      const auto found = templates.find(partTitle);
      if (found == templates.end()) continue;
      const bool first = partTitle == title;
      if (CFileUtils::FileExists(folder + partTitle + ".qgt") && (!first || generated.count(partTitle))) continue;
      const TemplateResult result = GenerateTemplate(folder, found->second, manager, record, progress);
      if (g_stopped) return false;
      if (result == kTemplateWritten) generated.insert(partTitle);
      if (result == kTemplateFailed) complete = false;
    }
  }
  PrepareNavBarPreviewRecord(*record);
  for (const CString& title : due) {
    if (!ComposeNavBarPreview(folder, title, *record, Base())) complete = false;
    if (g_stopped) return false;
  }
  return complete;
}

CAutoGenerateTemplates::TemplateResult CAutoGenerateTemplates::GenerateTemplate(const CString& folder,
                                                                                const CString& name,
                                                                                COperationsManager* manager,
                                                                                COptions* record, CWnd* progress) {
  const CString extension = CFileUtils::GetExtension(name);
  const CString templatePath = folder + name;
  const CString title = Lowered(CFileUtils::RemoveExtension(name));
  const CString stylePath = folder + title + ".qtw";

  // Each template starts from a new record: what the template leaves unset is the default,
  // never what the template generated before it left (which depends on the order of the walk
  // and on where an interrupted run was taken up).
  record->ResetToDefaults();
  int preview = 0;
  if (extension == "q3d") {
    record->SetGraphicType(kGraphic3DHeading);
  } else {
    ReadTypeFromTypeFile(name, folder, record, &preview, Base());
  }
  // Opening the template resets the record: the type the folder's type file gives stays.
  const int listedType = record->GetGraphicType();
  ShowProgress(progress, IDS_AUTOGEN_PROCESSING_FILE, kProcessingFile, name);
  if (!manager->OpenDocument(templatePath, 1, 1)) return kTemplateNotOpened;
  record->SetGraphicType(listedType);
  PumpPaintMessages();
  if (progress && progress->m_hWnd) progress->UpdateWindow();

  record->SetKiqFileName(RelativeToRoot(templatePath));
  record->SetExportPathNameExt(CString());
  record->SetCurrentTextureIndex(0);
  record->SetHTML(CString());

  const int type = record->GetGraphicType();
  const CExportSettings remembered(*record);
  const CString exportPath = record->GetExportPathNameExt();
  // The style file keeps the thumbnail's export settings at scale 1 (the blur follows the
  // scale, so it is divided by the old one).
  record->SetExportType(type == kGraphicPicture ? kExportJpeg : kExportGif);
  record->SetScale(1.0);
  record->SetInterlaced(0);
  record->SetExportQuality(1);
  record->SetExportDither(2);
  record->SetExportPalette(1);
  record->SetGIFPaletteSize(16);
  record->SetExportBpp(4);
  record->SetJPEGQuality(75);
  record->SetTransparent(1);
  record->SetTransThreshold(254);
  record->SetTemplateFlag(1);
  record->SetExportPathNameExt(CString());
  const int states = record->GetStateCount();
  if (states > 1) {
    record->SetExportDither(0);
    record->SelectState(1);
  }

  record->SetInteractiveRender(0);
  const int navBarModeBefore = manager->IsNavBarMode();
  manager->SetNavBarMode(type == kGraphicNavBar ? 1 : 0);
  const auto finish = [&](TemplateResult result) {
    manager->SetNavBarMode(navBarModeBefore);
    record->SetInteractiveRender(1);
    record->SetModified();
    return result;
  };

  if (type == kGraphicNavBar) {
    const CString relative = Lowered(record->GetKiqFileName());
    const int lastSlash = relative.ReverseFind('\\');
    const int navbar = relative.Mid(lastSlash + 1).Find("navbar");
    if (navbar >= 0) {
      CString barName = name.Left(navbar + 6);
      barName.TrimLeft();
      CString html;
      html.Format("%s | %d | ", static_cast<const char*>(barName),
                  ContainsAfterFirst(relative, "vnavbar") ? kVNavBarItemFlag : kNavBarItemFlag);
      record->SetHTML(html + LoadAppString(IDS_AUTOGEN_NAVBAR_SAMPLE_ITEMS, kNavBarSampleItems));
    }
  }

  // Fonts the machine does not have are replaced before the style file records them.
  bool replaced = false;
  for (unsigned story = 0; story < record->GetStoryCount(); ++story) {
    CString face = record->GetFont(static_cast<int>(story));
    if (GetOptionsServices().SubstituteFont(face)) {
      record->SetFont(face, static_cast<int>(story));
      replaced = true;
    }
  }
  if (replaced || record->ApplyFontStyles()) {
    manager->NotifyFontChanged(record, 0, 1, 0);
    manager->NotifySizeChanged(record, 0);
  }

  // The thumbnail is written last and marks the template done: the old one goes before the
  // style file changes, so that a run cut off in between is taken up again by the next.
  const CString thumbnail = folder + title + (type == kGraphicPicture ? ".jpg" : ".qgt");
  if (CFileUtils::FileExists(thumbnail)) {
    FileSystem::RemoveFileItself(thumbnail, Base());
    if (StepDone()) return finish(kTemplateFailed);
  }
  // A template whose style file or thumbnail could not be written is not generated: its style
  // file goes, so that the next run tries again instead of taking it as up to date.
  bool written = record->SaveStyleFile(stylePath, false, true, Base());
  if (written && StepDone()) return finish(kTemplateFailed);
  if (states > 1) record->SelectState(states / 2);
  record->SetExportPathNameExt(exportPath);
  remembered.Restore(*record);
  record->SetTransparent(0);

  if (written) {
    AppendUniLines(thumbnail, stylePath);
    if (StepDone()) return finish(kTemplateFailed);
  }
  if (type == kGraphicPicture) {
    record->SetExportType(kExportJpeg);
    written = written && ExportThumbnail(*record, thumbnail, 0, Base());
  } else {
    record->SetExportType(kExportGif);
    if (written && ContainsAfterFirst(title, "logo")) {
      written = ExportThumbnail(*record, folder + (preview ? "previewfolder.qgt" : "folder.qgt"), 1, Base());
      if (written && StepDone()) return finish(kTemplateFailed);
    }
    written = written && ExportThumbnail(*record, thumbnail, 1, Base());
  }
  if (written && StepDone()) return finish(kTemplateFailed);
  if (!written) {
    FileSystem::RemoveFileItself(stylePath, Base());
    GetOptionsServices().SetInternalError(__LINE__, __FILE__);
  }
  return finish(written ? kTemplateWritten : kTemplateFailed);
}

void CAutoGenerateTemplates::PrepareNavBarPreviewRecord(COptions& record) {
  record.SetScale(1.0);
  record.SetExportType(kExportGif);
  record.SetExportQuality(1);
  record.SetExportDither(2);
  record.SetExportPalette(1);
  record.SetExportBpp(8);
  record.SetGIFPaletteSize(256);
  record.SetTransparent(0);
  record.SetInterlaced(0);
  record.SetTransThreshold(254);
  record.SetTemplateFlag(1);
  record.SetModified();
}

bool CAutoGenerateTemplates::ComposeNavBarPreview(const CString& folder, const CString& title, COptions& record,
                                                  const char* base) {
  const int orientation = ContainsAfterFirst(title, "vnavbar") ? kVerticalPreviewFlag : 0;
  const CString cut = title.Left(title.Find("navbar") + 6);
  CString itemText;
  itemText.Format("%s | %d |", static_cast<const char*>(cut), orientation);
  std::unique_ptr<Bitmap32> bar(::ComposeNavBarPreview(folder, itemText));
  if (!bar || !bar->Pixels()) return false;
  COptionsExportRecord exportRecord(record);
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&exportRecord, 1));
  if (!exporter) return false;
  exporter->SetBase(base);
  const CString path = folder + title + ".qgt";
  exporter->Export(&exportRecord, path, bar->Width(), bar->Height(), 1, bar->Pixels());
  if (exporter->WritePixels(bar->Pixels()) != 0) return false;
  if (StepDone()) return false;
  const bool marked = RemoveStateVariants(folder + cut, base);
  if (StepDone()) return false;
  return marked;
}

void CAutoGenerateTemplates::GenerateNavBarPreviews(const CString& folderIn) {
  COptions* record = GetOperationsServices().GetOptions();
  if (folderIn.IsEmpty() || folderIn[0] == '.' || !record) return;
  const CString folder = CFileUtils::WithBackslash(folderIn);
  PrepareNavBarPreviewRecord(*record);
  CFileFinder finder;
  finder.Start(folder + "*.*");
  CString name;
  BOOL isFolder = FALSE;
  while (finder.Next(name, isFolder)) {
    if (isFolder || CFileUtils::GetExtension(name) != "qtw") continue;
    const CString title = Lowered(CFileUtils::RemoveExtension(name));
    if (!ContainsAfterFirst(title, "navbar#1") && !ContainsAfterFirst(title, "navbar_off")) continue;
    ComposeNavBarPreview(folder, title, *record, folder);
  }
  finder.Close();
}
