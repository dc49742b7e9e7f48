// CAutoGenerateTemplates: the type-file maintenance (check, upgrade, removed state variants,
// graphic type of a template, the generator's list).
#include "gallery/AutoGenerateTemplates.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "util/AppUtilServices.h"
#include "util/FilePlatform.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"
#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "document/Options.h"
#include "gallery/GalleryResource.h"
#include "gallery/GalleryTypeFile.h"

#ifdef _WIN32
#include <windows.h>

#include "util/Registry.h"
#include "framework/win/WinApp.h"
#include "framework/win/Wnd.h"
#include "gallery/LibraryTurn.h"
#endif

namespace {

const char kTypeFileName[] = "qtwtypes.twt";
const char kTypeFileBackup[] = "qtwtypesOLD.twt";
const char kUniFileName[] = "Tw.uni";
const char kSizeMark = '\xB6';
const char kLineEnd[] = "\r\n";
constexpr unsigned long kGraphicTypeMask = 0xB0007Ful;
constexpr int kGraphicTypeUnknown = 11;
// The suffixes of a navigation bar's state and side thumbnails, in the order they are tried.
// The library names its clicked state "_clicked": its thumbnail goes with the others.
const char* const kStateVariantSuffixes[] = {"_over", "_on",    "_clicked", "#2",
                                             "#3",    "_right", "_left",    "_bottom", "_top"};

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Every sub-folder of a folder (with trailing backslash) that belongs to the library, in the file
// system's order. A link to a folder is not one: the maintenance stays inside the library, and a
// link back up the tree would never end. Nor is a project folder: its files and its list are the
// user's, kept by the saves into it.
std::vector<CString> SubFolders(const CString& folder) {
  std::vector<CString> folders;
  FileSystem::Finder finder;
  CString name;
  FileSystem::Status status;
  for (bool more = finder.First(folder + "*.*", name, status); more; more = finder.Next(name, status))
    if (status.folder && !status.link && !status.hidden && name[0] != '.' && !CFileUtils::IsProjectFolder(name))
      folders.push_back(folder + name + "\\");
  finder.Close();
  return folders;
}

bool WriteWhole(const CString& path, const std::string& text, const char* base = nullptr) {
  return FileSystem::WriteWholeFile(path, text.data(), text.size(), base);
}

// Says, naming the file, that a file of the library could not be written (message: what
// happened to it, taken right after the failure).
void ReportNotWritten(const CString& path, unsigned message = 0) {
  if (!message) message = FileSystem::FailedWriteMessage(path, FileSystem::kMsgNotWritten);
  AppUtilServices().InformWarningWithPath(message, path, 0, 0, 0, 0, 1, 1);
}

// The first list of a check that could not be written, with its message, said once the check
// is over.
CString g_failedList;
unsigned g_failedListMessage = 0;

void NoteFailedList(const CString& path) {
  if (!g_failedList.IsEmpty()) return;
  g_failedList = path;
  g_failedListMessage = FileSystem::FailedWriteMessage(path, FileSystem::kMsgNotWritten);
}

// Keeps the old text as the backup and puts the new one in place, each through a complete new
// copy reached below base: on any failure the list is whole, old or new, and the answer is false.
// (Not one commit of both: a commit acts by the paths it is given, and the library's folders are
// reached from base alone, never through a link put in their place meanwhile.)
bool ReplaceTypeFile(const CString& folder, const CString& path, const std::string& text, const char* base) {
  std::string old;
  bool written = FileSystem::ReadWholeFile(path, old);
  // A list that a cut-short commit names is refused below, and the backup keeps the list before
  // it: the version at the list's name is one the user was told of, not the check's to keep.
  if (written && !FileSystem::HeldBack(path) && !WriteWhole(folder + kTypeFileBackup, old, base)) {
    NoteFailedList(folder + kTypeFileBackup);
    return false;
  }
  written = written && WriteWhole(path, text, base);
  if (!written) NoteFailedList(path);
  return written;
}

// The lines of a text without their line ends; the last line need not have one.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    while (!line.empty() && line.front() == '\r') line.erase(0, 1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// How often CTextFile::ReadEntry is called to reach the end of the file: each call takes at
// least one line, and an empty line answers the same as the end.
int EntryReadsToTheEnd(const CString& path) {
  std::string text;
  if (!FileSystem::ReadWholeFile(path, text)) return 0;
  return static_cast<int>(SplitLines(text).size());
}

void SetMainWindowTitle(const CString& text) {
#ifdef _WIN32
  if (CWnd* main = AfxGetMainWnd())
    if (main->m_hWnd) ::SetWindowTextA(main->m_hWnd, text);
#endif
}

// The main window's title names the folder being checked while the check runs, and is the
// window's own again afterwards, whatever way the check ends.
class CheckTitle {
 public:
  CheckTitle() {
#ifdef _WIN32
    if (CWnd* main = AfxGetMainWnd())
      if (main->m_hWnd) {
        char text[512] = "";
        ::GetWindowTextA(main->m_hWnd, text, sizeof text);
        m_title = text;
        m_kept = true;
      }
#endif
  }
  ~CheckTitle() {
    if (m_kept) SetMainWindowTitle(m_title);
  }
  CheckTitle(const CheckTitle&) = delete;
  CheckTitle& operator=(const CheckTitle&) = delete;

 private:
  CString m_title;
  bool m_kept = false;
};

}  // namespace

int CAutoGenerateTemplates::GraphicTypeFromFlags(unsigned long flags) {
  switch (flags & kGraphicTypeMask) {
    case 0x1: return 0;
    case 0x2: return 1;
    case 0x4: return 2;
    case 0x8: return 3;
    case 0x10: return 4;
    case 0x20: return 5;
    case 0x40: return 6;
    case 0x100000:
    case 0x200000: return 7;
    case 0x800000: return 10;
    default: return kGraphicTypeUnknown;
  }
}

bool CAutoGenerateTemplates::CheckTypeFiles() {
  const CString templates = CFileUtils::WithBackslash(AppUtilServices().GetTemplatesFolder());
  if (templates == "\\") return true;
  // Not while the library is being generated (here or by another program of this root): the
  // check would drop the entries of templates not made yet, and its rewrites would meet the
  // run's. The request stays for a later start.
#ifdef _WIN32
  if (CLibraryTurn::WritingNow()) return false;
  const CLibraryTurn turn(templates, CLibraryTurn::TryOnly());
  if (!turn.Held()) return false;
#endif
  const CheckTitle title;
  bool written = true;
  g_failedList.Empty();
  FileSystem::ClearLastWriteFailure();
  for (const CString& folder : SubFolders(templates)) written = UpgradeTypeFile(folder, templates) && written;
  written = CheckTypeFile(templates, true, templates) && written;
  // A list that could not be written is said, and checked again at the next start.
  if (!written) {
    if (!g_failedList.IsEmpty()) ReportNotWritten(g_failedList, g_failedListMessage);
    return false;
  }
#ifdef _WIN32
  if (HKEY startup = OpenStartupKey(nullptr)) {
    SetRegDWORD(startup, "CheckTWTFiles", 0);
    CloseRegKey(startup);
  }
#endif
  return true;
}

bool CAutoGenerateTemplates::CheckTypeFilesIfAsked() {
#ifdef _WIN32
  DWORD asked = 0;
  if (HKEY startup = OpenStartupKey(nullptr)) {
    asked = GetRegDWORD(startup, "CheckTWTFiles");
    CloseRegKey(startup);
  }
  if (asked) {
    CheckTypeFiles();
    return true;
  }
#endif
  return false;
}

bool CAutoGenerateTemplates::UpgradeTypeFile(const CString& folderIn, const char* base) {
  const CString folder = CFileUtils::WithBackslash(folderIn);
  const CString path = folder + kTypeFileName;
  std::string text;
  bool written = true;
  if (SetDamagedTypeFileAside(folder, CString(), base) && CFileUtils::FileExists(path) &&
      FileSystem::ReadWholeFile(path, text)) {
    bool faulty = false;
    std::string survivors;
    std::vector<std::string> lines = SplitLines(text);
    // Empty lines end nothing: every entry up to the end of the file is read.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    std::size_t at = 0;
    const bool versioned = !lines.empty() && lines[0][0] == '#';
    if (versioned) ++at;
    bool expectSize = false;
    for (; at < lines.size(); ++at) {
      const std::string line = LowerAscii(lines[at]);
      if (expectSize) {
        // "\xB6<number>\xB6": the mark first, its only other occurrence last.
        const std::size_t second = line.size() > 1 ? line.find(kSizeMark, 1) : std::string::npos;
        if (line[0] != kSizeMark || second != line.size() - 1) faulty = true;
        expectSize = false;
        continue;
      }
      const std::size_t dollar = line.find('$');
      const std::size_t qtw = line.find(".qtw");
      if (dollar == std::string::npos || qtw == std::string::npos || qtw == 0) {
        faulty = true;
      } else {
        std::string name = line.substr(dollar + 1);
        const std::size_t next = name.find('$');
        if (next != std::string::npos) name.resize(next);
        // Only an entry whose style file is gone is dropped.
        if (!name.empty() && CFileUtils::FileExists(folder + name.c_str())) {
          survivors += line;
          survivors += kLineEnd;
        } else {
          faulty = true;
        }
      }
      if (versioned) expectSize = true;
    }
    // Without version and size lines the check that follows measures every entry again. A list
    // left without entries keeps its version line: an empty file is a damaged one.
    if (faulty && survivors.empty()) survivors = std::string("#1") + kLineEnd;
    if (faulty) written = ReplaceTypeFile(folder, path, survivors, base);
  }
  for (const CString& sub : SubFolders(folder)) written = UpgradeTypeFile(sub, base) && written;
  return written;
}

bool CAutoGenerateTemplates::CheckTypeFile(const CString& folderIn, bool skipThisFolder, const char* base) {
  const CString folder = CFileUtils::WithBackslash(folderIn);
  CString title;
  title.Format("Checking TWT file for %s", static_cast<const char*>(folder));
  SetMainWindowTitle(title);
  const CString path = folder + kTypeFileName;
  CTextFile file;
  bool written = true;
  const int reads = skipThisFolder || !SetDamagedTypeFileAside(folder, CString(), base) || !CFileUtils::FileExists(path)
                        ? 0
                        : EntryReadsToTheEnd(path);
  if (reads > 0 && file.Open(FileSystem::NativePath(path), CFile::modeRead | CFile::typeText)) {
    bool changed = false;
    std::string lines = "#1";
    lines += kLineEnd;
    // To the end of the file: empty lines in between end nothing.
    for (int read = 0; read < reads; ++read) {
      CString name;
      DWORD flags = 0;
      int size = 0;
      const CString entry = file.ReadEntry(&name, &flags, &size);
      if (entry.IsEmpty() || flags == 0) continue;  // empty, version, group and removed lines
      CString base = name;
      const int dollar = base.Find('$');
      const CString styleName = dollar >= 0 ? base.Left(dollar) : base;
      const int dot = base.ReverseFind('.');
      if (dot >= 0) base = base.Left(dot);
      CString thumbnail = folder + base + ".qgt";
      bool photo = false;
      if (!CFileUtils::FileExists(thumbnail)) {
        thumbnail = folder + base + ".jpg";
        photo = true;
      }
      int packed = 0;
      Bitmap32 bitmap;
      if (LoadImage32(&bitmap, thumbnail) >= 0 && bitmap.Width() > 0 && bitmap.Height() > 0) {
        packed = photo ? (kPhotoThumbnailSide << 16 | kPhotoThumbnailSide) : (bitmap.Width() << 16 | bitmap.Height());
      } else if (!CFileUtils::FileExists(folder + styleName)) {
        changed = true;  // the graphic itself is gone
        continue;
      } else {
        // A thumbnail that cannot be read now (locked, being written) keeps its entry and its
        // size; an entry without one gets the size of an unreadable thumbnail.
        packed = size != 0 ? size : (kPhotoThumbnailSide << 16 | kPhotoThumbnailSide);
      }
      if (packed != size) changed = true;
      CString sizeLine;
      sizeLine.Format("%c%d%c", kSizeMark, packed, kSizeMark);
      lines += static_cast<const char*>(entry);
      lines += kLineEnd;
      lines += static_cast<const char*>(sizeLine);
      lines += kLineEnd;
    }
    file.Close();
    if (changed) written = ReplaceTypeFile(folder, path, lines, base);
  }
  for (const CString& sub : SubFolders(folder)) written = CheckTypeFile(sub, false, base) && written;
  return written;
}

bool CAutoGenerateTemplates::RemoveStateVariants(const CString& basePath, const char* base) {
  // A state's thumbnail left behind is listed as a graphic of its own: said, naming it.
  for (const char* suffix : kStateVariantSuffixes) {
    const CString thumbnail = basePath + suffix + ".qgt";
    if (CFileUtils::FileExists(thumbnail) && FileSystem::RemoveFileItself(thumbnail, base) != FileSystem::Removal::kRemoved && CFileUtils::FileExists(thumbnail)) {
      AppUtilServices().InformWarningWithPath(IDS_GALLERY_FILE_NOT_DELETED, thumbnail, 0, 0, 0, 0, 1, 1);
      return false;
    }
  }
  const CString folder = CFileUtils::GetFolder(basePath);
  const std::string title = LowerAscii(static_cast<const char*>(CFileUtils::GetFileName(basePath)));
  const CString path = folder + kTypeFileName;
  std::string text;
  if (!SetDamagedTypeFileAside(folder, CString(), base)) return true;
  if (!CFileUtils::FileExists(path)) return true;
  if (!FileSystem::ReadWholeFile(path, text)) return false;
  // Only the first lines (up to the read limit, whole lines) are marked; the rest of the file
  // is kept as it was, so that a long file loses nothing.
  std::size_t head = std::min<std::size_t>(text.size(), kStateVariantReadLimit);
  const std::size_t lastLineFeed = text.rfind('\n', head == 0 ? 0 : head - 1);
  head = lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1;
  std::string marked;
  bool changed = false;
  std::size_t start = 0;
  while (start < head) {
    std::size_t end = text.find("\r\n", start);
    end = end == std::string::npos || end + 2 > head ? head : end + 2;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '*') {
      // The titles are lower-cased, the library's entries keep their letter case.
      const std::string lowered = LowerAscii(line);
      for (const char* suffix : kStateVariantSuffixes) {
        const std::size_t at = lowered.find(title + suffix);
        if (at != std::string::npos && at > 0) {
          line.insert(0, 1, '*');
          changed = true;
          break;
        }
      }
    }
    marked += line;
    start = end;
  }
  if (!changed) return true;
  marked.append(text, head, std::string::npos);
  FileSystem::ClearLastWriteFailure();
  if (WriteWhole(path, marked, base)) return true;
  ReportNotWritten(path);
  return false;
}

void CAutoGenerateTemplates::ReadTypeFromTypeFile(const CString& fileName, const CString& folder,
                                                  COptions* record, int* preview, const char* base) {
  if (!record) return;
  record->SetGraphicType(kGraphicTypeUnknown);
  const CString path = CFileUtils::WithBackslash(folder) + kTypeFileName;
  if (!SetDamagedTypeFileAside(folder, CString(), base) || !CFileUtils::FileExists(path)) return;
  CTextFile file;
  const int reads = EntryReadsToTheEnd(path);
  if (!file.Open(path, CFile::modeRead | CFile::typeText)) return;
  const CString key = fileName.GetLength() > 4 ? fileName.Left(fileName.GetLength() - 4) : CString();
  for (int read = 0; read < reads; ++read) {
    CString name;
    DWORD flags = 0;
    if (file.ReadEntry(&name, &flags, nullptr).IsEmpty()) continue;
    if (flags == 0 || name.IsEmpty()) continue;
    name.MakeLower();
    bool isPreview = false;
    const int mark = name.Find("$preview");
    if (mark >= 0) {
      name = name.Left(mark);
      isPreview = true;
    }
    const int dot = name.ReverseFind('.');
    if (dot >= 0) name = name.Left(dot);
    if (name.CompareNoCase(key) != 0) continue;
    // Only the template's own entry says whether it is a preview entry.
    if (isPreview && preview) *preview = 1;
    record->SetGraphicType(GraphicTypeFromFlags(flags));
    break;
  }
  file.Close();
}

void CAutoGenerateTemplates::AppendUniLines(const CString& thumbnailPath, const CString& stylePath) {
  const CString root = AppUtilServices().GetRootPath();
  const CString path = root + kUniFileName;
  std::FILE* file = FileSystem::OpenStream(path, "ab");
  bool written = file != nullptr;
  if (file) {
    written = std::fprintf(file, "1 %s\r\n1 %s\r\n", static_cast<const char*>(thumbnailPath),
                           static_cast<const char*>(stylePath)) > 0;
    written = std::fclose(file) == 0 && written;
  }
  // The list of the files the library made: one that cannot be added to is said once, not for
  // every template of the run.
  static std::set<std::string> told;
  if (!written && told.insert(LowerAscii(static_cast<const char*>(path))).second) ReportNotWritten(path);
}
