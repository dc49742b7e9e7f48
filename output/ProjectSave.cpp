#include "output/ProjectSave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "util/FilePlatform.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/Registry.h"
#include "bitmap/ImageImport.h"
#include "bitmap/SaveGif.h"
#include "document/Options.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarHTML.h"
#include "output/ProjectTypeFile.h"
#include "output/SaveNames.h"

namespace {

constexpr int kExportJpeg = 1;
constexpr const char kBackgroundsFolder[] = "Backgrounds";

bool Contains(const CString& text, const CString& part) { return !part.IsEmpty() && text.Find(part) >= 0; }

}  // namespace

bool CProjectSaveSteps::ReadImageSize(const CString& path, int& width, int& height) {
  // Thumbnails are GIF data: the screen size in the header answers without the importer.
  if (std::FILE* file = FileSystem::OpenStream(path, "rb")) {
    unsigned char header[10] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (read && std::memcmp(header, "GIF8", 4) == 0) {
      width = header[6] | header[7] << 8;
      height = header[8] | header[9] << 8;
      return width > 0 && height > 0;
    }
  }
  RECT rect = {0, 0, 0, 0};
  if (!GetImageSize(path, &rect)) return false;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  return width > 0 && height > 0;
}

namespace {

// A saved graphic's entry in its project's type file.
struct TypeFileEntry {
  CString savedName;  // lower case, without extension
  CString projectFolder;
  std::int32_t flags = 0;
  std::int32_t size = kDefaultThumbnailSize;
};

// The entry of the graphic saved at thumbnailBase (its style path without extension), its size
// read from thumbnail: the thumbnail's file, or where a commit still to come holds its new bytes.
TypeFileEntry MakeTypeFileEntry(COptions& record, bool navBar, const CString& thumbnailBase, const CString& thumbnail,
                                CProjectSaveSteps& steps) {
  TypeFileEntry entry;
  entry.savedName = CFileUtils::GetFileName(thumbnailBase);
  entry.savedName.MakeLower();
  entry.projectFolder = CFileUtils::GetParentFolder(thumbnailBase);

  std::int32_t flags = LookupTemplateFlags(record.GetKiqPath());
  if (flags == -1) {
    TypeFlagsSource source;
    source.templatePath = record.GetKiqPath();
    source.graphicType = record.GetGraphicType();
    source.navBar = navBar;
    source.textureCount = record.GetNumberOfTextures();
    source.firstStoryLineCount = record.GetStoryCount() > 0 ? record.GetTemplateLineCount(0) : 0;
    flags = ComputeTypeFlags(source);
  }
  entry.flags = MakeSavedEntryFlags(flags, navBar, record.GetGraphicType());

  int width = 0, height = 0;
  if (steps.ReadImageSize(thumbnail, width, height)) entry.size = PackThumbnailSize(width, height);
  return entry;
}

void SendInsertCommand(const TypeFileEntry& entry, CProjectSaveSteps& steps) {
  steps.SendCommand(MakeInsertNewItemCommand(entry.savedName, entry.projectFolder, entry.flags, entry.size));
}

}  // namespace

bool AddToTypeFile(COptions& record, bool navBar, const CString& thumbnailBase, CProjectSaveSteps& steps) {
  if (thumbnailBase.IsEmpty()) return false;
  const TypeFileEntry entry = MakeTypeFileEntry(record, navBar, thumbnailBase, thumbnailBase + ".qgt", steps);
  if (UpdateProjectTypeFile(entry.projectFolder, entry.savedName, entry.flags, entry.size) == TypeFileUpdate::kFailed)
    return false;
  SendInsertCommand(entry, steps);
  return true;
}

bool WriteAnimatedGifFile(const CString& path, SaveFileFailure& failure) {
  FileSystem::ClearLastWriteFailure();
  if (SaveAnimatedGif(path, true) != 0) return true;
  const FailedWriteText text = DescribeFailedWrite(path);
  failure.message = text.message;
  failure.path = text.argument;
  return false;
}

bool StoreExportFolder(const CString& imagePath) {
  const CString folder = CFileUtils::GetFolder(imagePath);
  HKEY key = OpenOptionsKey();
  if (!key) return false;
  const BOOL stored = SetRegValue(key, "ExportDir", REG_SZ, reinterpret_cast<const BYTE*>(folder.GetString()),
                                  static_cast<DWORD>(folder.GetLength()));
  CloseRegKey(key);
  return stored != FALSE;
}

namespace {

constexpr char kSaveFoldersValue[] = "SaveFolders";
constexpr char kSaveFolderSeparator = '|';  // no folder name holds one
constexpr DWORD kSaveFoldersRoom = 4 * 1024;

bool WriteSaveFolders(const CString& text) {
  HKEY key = OpenOptionsKey();
  if (!key) return false;
  const BOOL stored = SetRegValue(key, kSaveFoldersValue, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                                  static_cast<DWORD>(text.GetLength()));
  CloseRegKey(key);
  return stored != FALSE;
}

}  // namespace

namespace {

// A folder as the note keeps it: without the backslash a caller may end it with.
CString NotedForm(CString folder) {
  while (folder.GetLength() > 3 && folder[folder.GetLength() - 1] == '\\') folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

bool Noted(const std::vector<CString>& noted, const CString& folder) {
  for (const CString& other : noted)
    if (NotedForm(other).CompareNoCase(NotedForm(folder)) == 0) return true;
  return false;
}

void WriteNoted(const std::vector<CString>& noted) {
  CString text;
  for (const CString& folder : noted) {
    if (static_cast<DWORD>(text.GetLength() + folder.GetLength() + 2) > kSaveFoldersRoom) break;
    if (!text.IsEmpty()) text += kSaveFolderSeparator;
    text += folder;
  }
  WriteSaveFolders(text);
}

}  // namespace

void NoteSaveFolders(const std::vector<CString>& folders) {
  // Added to what an earlier failed save noted: the next start has not cleared that yet.
  std::vector<CString> noted = TakeNotedSaveFolders();
  for (const CString& folder : folders)
    if (!folder.IsEmpty() && !Noted(noted, folder)) noted.push_back(NotedForm(folder));
  WriteNoted(noted);
}

void ForgetSaveFolders(const std::vector<CString>& folders) {
  // (A save that wrote a folder whole cleared it first: what an earlier failed save of this run
  // left there is gone too. Other folders stay noted.)
  std::vector<CString> kept;
  for (const CString& folder : TakeNotedSaveFolders())
    if (!Noted(folders, folder)) kept.push_back(folder);
  WriteNoted(kept);
}

std::vector<CString> TakeNotedSaveFolders() {
  std::vector<CString> folders;
  HKEY key = OpenOptionsKey();
  if (!key) return folders;
  std::vector<char> buffer(kSaveFoldersRoom + 1, '\0');
  DWORD size = kSaveFoldersRoom;
  const bool read = GetRegString(key, kSaveFoldersValue, buffer.data(), &size) != FALSE;
  CloseRegKey(key);
  if (!read) return folders;
  const CString text(buffer.data());
  int start = 0;
  while (start < text.GetLength()) {
    int end = text.Find(kSaveFolderSeparator, start);
    if (end < 0) end = text.GetLength();
    if (end > start) folders.push_back(text.Mid(start, end - start));
    start = end + 1;
  }
  if (!folders.empty()) WriteSaveFolders(CString());
  return folders;
}

namespace {

// Where one save writes: the style file's base name, the image, and the style file a save over
// the earlier one replaces (the record's own when it is a saved graphic of this project).
struct SaveTargets {
  CString styleBase;
  CString imagePath;
  CString replacedStyle;
};

SaveTargets FindTargets(const COptions& record, bool navBar, const ProjectSaveContext& context) {
  SaveTargets targets;
  const bool editorEdit = context.styleEditing || context.imageEditing;
  targets.styleBase = editorEdit ? JoinPath(context.editorStyleFolder, context.editorStyleBaseName)
                                 : MakeProjectStyleBase(context.projectsFolder, context.project, context.name, false);
  if (navBar) targets.styleBase += "_off";
  targets.imagePath = context.imageEditing ? context.editorImagePath
                                           : JoinPath(context.currentFolder, context.name + "." + context.extension);
  const CString projectName = CutProjectName(context.project);
  targets.replacedStyle =
      Contains(record.GetStylePath(), "Saved Graphic") && Contains(record.GetStylePath(), projectName)
          ? record.GetStylePath()
          : targets.styleBase + ".qtw";
  return targets;
}

// Whether the save replaces the earlier graphic: an editor's always does; otherwise the user is
// asked when the image is there. The name proposed instead is free in the site and in the
// project: given it, the style file takes it too, so that both hold the graphic under one name.
// False when the user cancels.
bool DecideOverwrite(const ProjectSaveContext& context, SaveTargets& targets, CProjectSaveSteps& steps,
                     bool& overwrite) {
  overwrite = context.styleEditing || context.imageEditing;
  if (overwrite || !steps.DestinationExists(targets.imagePath)) return true;
  const CString asked = targets.imagePath;
  const int answer = steps.AskOverwrite(targets.imagePath, targets.styleBase + ".qtw");
  if (answer == 0) return false;
  overwrite = answer == 1;
  if (!overwrite && targets.imagePath.CompareNoCase(asked) != 0)
    targets.styleBase = CFileUtils::GetFolder(targets.styleBase) +
                        CFileUtils::RemoveExtension(CFileUtils::GetFileName(targets.imagePath));
  return true;
}

// One file named in either slash, in any case.
bool SameFile(CString a, CString b) {
  a.Replace('/', '\\');
  b.Replace('/', '\\');
  return a.CompareNoCase(b) == 0;
}

// The files of the save that are there before it writes anything: those it would replace or
// remove. Every file of the save goes in place in one commit, so after a failure each of them
// is as it was (and none of the others was made), and the message names them.
class KeptFiles {
 public:
  void Add(const CString& path) {
    if (path.IsEmpty() || !CFileUtils::FileExists(path)) return;
    for (const CString& listed : m_files)
      if (SameFile(listed, path)) return;
    m_files.push_back(path);
  }
  const std::vector<CString>& Files() const { return m_files; }

 private:
  std::vector<CString> m_files;
};

// The state files a bar's save at stylePath (its "_off" state file) writes or removes, and its
// thumbnail: every state and end cap file at that base, whichever this bar has.
void AddBarStyleFiles(const CNavBar& bar, const CString& stylePath, KeptFiles& kept) {
  const CString off = "_off";
  CString base = CFileUtils::RemoveExtension(stylePath);
  if (base.GetLength() > off.GetLength() && base.Right(off.GetLength()) == off)
    base = base.Left(base.GetLength() - off.GetLength());
  for (const char* suffix : {"_off", "_over", "_clicked", "_on", "_left", "_right", "_top", "_bottom"})
    kept.Add(base + suffix + ".qtw");
  kept.Add(base + "_off.qgt");
  for (const CString& stale : bar.StaleStyleFiles(stylePath, true)) kept.Add(stale);
}

// A failed save's one message: what happened to path (message, one "%s" for it), and, where
// the save would have replaced files, every one of them as it was.
// A file the commit could not put back (its name taken by another program meanwhile) is not
// as it was: the message says where its earlier version is instead. (file: the failed file,
// where path is a longer argument of the message.)
void ReportFailure(unsigned message, const CString& path, const KeptFiles& kept, CProjectSaveSteps& steps,
                   const CString& file = CString()) {
  const FileSystem::WriteFailureReport& last = FileSystem::LastWriteFailure();
  std::vector<std::pair<CString, CString>> notBack;
  if (!last.path.IsEmpty() && SameFile(last.path, file.IsEmpty() ? path : file)) notBack = last.notBack;
  // (A file another program changed is theirs now, not as it was before the save.)
  const CString changed = message == FileSystem::kMsgChangedElsewhere ? (file.IsEmpty() ? path : file) : CString();
  std::vector<CString> asBefore;
  for (const CString& file : kept.Files()) {
    bool back = changed.IsEmpty() || !SameFile(changed, file);
    for (const auto& each : notBack) back = back && !SameFile(each.first, file);
    if (back) asBefore.push_back(file);
  }
  if (asBefore.empty() && notBack.empty())
    steps.ReportError(message, path);
  else
    steps.ReportSaveFailed(message, path, asBefore, notBack);
}

void ReportFailedFile(const CString& path, const KeptFiles& kept, CProjectSaveSteps& steps) {
  const unsigned message = FileSystem::FailedWriteMessage(path, kMsgStyleFileNotSaved);
  // A file that could not be made (the installation's key the commit signs with among them)
  // says why, where its folder tells.
  const CString argument = message == FileSystem::kMsgNotWritten ? DescribeFailedWrite(path).argument : path;
  ReportFailure(message, argument, kept, steps, path);
}

// The exported image (a bar: its script, images and pages), and the record's note of it. With a
// joint commit open (joint), a single graphic's image is staged in a batch of its own that hands
// it over: it reaches the site with the project's files or not at all, and its time and
// signature are read from where its new bytes wait.
bool WriteExport(COptions& record, CNavBar* bar, const CString& imagePath, CTime& fileTime,
                 const FileSystem::JointCommit* joint, const KeptFiles& kept, CProjectSaveSteps& steps) {
  std::unique_ptr<FileSystem::ReplacementBatch> batch(joint && !bar ? new FileSystem::ReplacementBatch : nullptr);
  SaveFileFailure failure;
  const bool written = record.GetStateCount() == 1 || bar ? steps.WriteExportFile(imagePath, true, &fileTime, failure)
                                                          : steps.WriteAnimatedExport(imagePath, failure);
  if (!written) {
    // A file of the export that failed (a bar's page, its script) is told as any other file of
    // the save: with what the save kept.
    if (failure.Failed()) ReportFailure(failure.message, failure.path, kept, steps);
    return false;
  }
  if (batch && !batch->Commit()) {
    ReportFailedFile(batch->Failure().path.IsEmpty() ? imagePath : batch->Failure().path, kept, steps);
    return false;
  }
  record.SetExportPathNameExt(imagePath);
  if (!joint) return true;
  if (bar) {
    for (int state = 0; state < 4; ++state)
      if (COptions* stateRecord = bar->GetStateRecord(state)) stateRecord->SetExportPathNameExt(imagePath);
  } else {
    const CString newImage = joint->NewFile(imagePath);
    CFileUtils::GetModifiedTime(newImage, fileTime);
    record.SetExportCheckSum(CFileUtils::QuickFileSignature(newImage));
  }
  return true;
}

// The style file (a bar: its state files and thumbnail), handed to the joint commit open on the
// thread. False, with the user told which file failed, when it could not be written: the work
// itself is not kept, so that an editor's save does not close the program as if it were.
bool WriteStyleFiles(COptions& record, CNavBar* bar, const CString& stylePath, const CTime& fileTime,
                     const FileSystem::JointCommit& joint, const KeptFiles& kept, CProjectSaveSteps& steps) {
  record.SetTemplateFlag(0);
  record.SetQTWFile(stylePath);
  bool written;
  CString failedFile = stylePath;
  if (bar) {
    // The bar's state files and its thumbnail (their batch goes to the joint commit).
    CString failed;
    written = bar->Save(stylePath, &fileTime, true, true, &failed) != 0;
    if (!failed.IsEmpty()) failedFile = failed;
  } else {
    FileSystem::ReplacementBatch batch;
    written = record.SaveStyleFile(stylePath, false, false) && batch.Commit();
    if (!written && !batch.Failure().path.IsEmpty()) failedFile = batch.Failure().path;
    if (written) CFileUtils::SetModifiedTime(joint.NewFile(stylePath), fileTime);
  }
  record.SetTemplateFlag(1);
  if (!written) ReportFailedFile(failedFile, kept, steps);
  return written;
}

// A single graphic's thumbnail beside its style file (a picture's a full JPEG), handed to the
// joint commit; a bar's came with its state files. Without it the graphic is missing from the
// project's gallery: false, with the user told, when it could not be written.
bool WriteThumbnail(COptions& record, bool navBar, const CString& thumbnailBase, const CTime& fileTime,
                    const FileSystem::JointCommit& joint, const KeptFiles& kept, CProjectSaveSteps& steps) {
  CString path;
  bool thumbnail = true;
  if (record.GetGraphicType() == kGraphicPicture) {
    path = thumbnailBase + ".jpg";
    thumbnail = false;
  } else if (!navBar) {
    path = thumbnailBase + ".qgt";
  } else {
    return true;
  }
  FileSystem::ReplacementBatch batch;
  const int exportType = record.GetExportType();
  if (!thumbnail) record.SetExportType(kExportJpeg);
  const bool written = steps.WriteThumbnail(path, thumbnail) && batch.Commit();
  record.SetExportType(exportType);
  if (!written) {
    ReportFailedFile(batch.Failure().path.IsEmpty() ? path : batch.Failure().path, kept, steps);
    return false;
  }
  CFileUtils::SetModifiedTime(joint.NewFile(path), fileTime);
  return true;
}

// The graphic's entry in the project's type file, staged with the save's other files: sized from
// the thumbnail the save staged, it goes in place with them or not at all.
bool StageTypeFileEntry(const TypeFileEntry& entry, const KeptFiles& kept, CProjectSaveSteps& steps) {
  if (StageProjectTypeFile(entry.projectFolder, entry.savedName, entry.flags, entry.size) != TypeFileUpdate::kFailed)
    return true;
  // A write of the list that failed says what happened to it; else the list could not be read.
  const CString path = JoinPath(entry.projectFolder, kTypeFileName);
  ReportFailure(FileSystem::FailedWriteMessage(path, kMsgTypeListNotRead), path, kept, steps);
  return false;
}

// Everything the save staged put in place at once: a crash or a failure at any moment leaves
// every folder of the save with the earlier graphic or the new one, never a mix.
bool CommitSave(FileSystem::JointCommit& joint, const CString& stylePath, const KeptFiles& kept,
                CProjectSaveSteps& steps) {
  if (joint.Commit()) return true;
  ReportFailedFile(joint.Failure().path.IsEmpty() ? stylePath : joint.Failure().path, kept, steps);
  return false;
}

// A picture saved from outside the Backgrounds folder may be copied there as a texture, under a
// free name, once the user agrees.
void OfferTextureCopy(const COptions& record, const ProjectSaveContext& context, CProjectSaveSteps& steps,
                      ProjectSaveOutcome& done) {
  const CString backgrounds = context.templatesFolder + kBackgroundsFolder;
  if (record.GetGraphicType() != kGraphicPicture ||
      CFileUtils::WithBackslash(context.currentFolder).CompareNoCase(CFileUtils::WithBackslash(backgrounds)) == 0 ||
      !steps.AskTextureCopy())
    return;
  CString target = JoinPath(backgrounds, context.name + "." + context.extension);
  CFileUtils::CreateFolder(target, TRUE);
  for (int counter = 1; CFileUtils::FileExists(target); ++counter) {
    CString numbered;
    numbered.Format("%s%d.%s", static_cast<const char*>(context.name), counter,
                    static_cast<const char*>(context.extension));
    target = JoinPath(backgrounds, numbered);
  }
  if (steps.CopyAsTexture(target)) done.texturePath = target;
}

// A bar's save removes what the save it replaces recorded and this bar no longer has (the
// question lists those files too); known for this save only.
class ReplacedSaveScope {
 public:
  ReplacedSaveScope(CNavBar* bar, const CString& replacedStyle) : m_bar(bar) {
    if (m_bar) m_bar->SetReplacedSave(replacedStyle);
  }
  ~ReplacedSaveScope() { Forget(); }
  ReplacedSaveScope(const ReplacedSaveScope&) = delete;
  ReplacedSaveScope& operator=(const ReplacedSaveScope&) = delete;
  void Forget() {
    if (m_bar) m_bar->SetReplacedSave(CString());
  }

 private:
  CNavBar* m_bar;
};

}  // namespace

bool SaveToProject(COptions& record, CNavBar* bar, ProjectSaveContext& context, CProjectSaveSteps& steps,
                   ProjectSaveOutcome* outcome) {
  ProjectSaveOutcome local;
  ProjectSaveOutcome& done = outcome ? *outcome : local;
  // A failed write below is reported with what happened to that file (a full disk, a
  // read-only file...), never with what an earlier save left behind.
  FileSystem::ClearLastWriteFailure();
  CNavBar* const saveBar = context.navBar ? bar : nullptr;
  SaveTargets targets = FindTargets(record, saveBar != nullptr, context);
  ReplacedSaveScope replacedScope(saveBar, targets.replacedStyle);

  bool overwrite = false;
  if (!DecideOverwrite(context, targets, steps, overwrite)) return false;
  if (!overwrite) replacedScope.Forget();
  done.overwrite = overwrite;
  context.name = CFileUtils::RemoveExtension(CFileUtils::GetFileName(targets.imagePath));
  steps.ShowName(context.name);
  done.imagePath = targets.imagePath;

  if (context.imageEditing) {
    SaveFileFailure failure;
    if (!steps.WriteExportFile(targets.imagePath, true, nullptr, failure)) {
      if (failure.Failed()) steps.ReportError(failure.message, failure.path);
      return false;
    }
    return steps.WriteEditorResult(targets.imagePath, CString());
  }

  // Noted until the save has written them whole: a failed save's leftovers there are cleared
  // at the next start (the project folders are looked at then anyway). A bar's pages may lie
  // in folders of their own.
  const std::vector<CString> exportFiles = steps.ExportFiles(targets.imagePath);
  std::vector<CString> outsideFolders{CFileUtils::GetFolder(targets.imagePath)};
  if (saveBar && !saveBar->GetImageFolder().IsEmpty()) outsideFolders.push_back(saveBar->GetImageFolder());
  if (saveBar)
    for (const CString& file : exportFiles)
      if (IsWebPageName(file)) outsideFolders.push_back(CFileUtils::GetFolder(file));
  NoteSaveFolders(outsideFolders);

  const bool keepsProjectFiles = !context.photoHandler;
  CTime fileTime = CTime::GetCurrentTime();
  // The files of the save go in place in one commit: its export (a single graphic's image, a
  // bar's script, images and pages) with its style files, thumbnail and type-file entry, so that
  // the site and the project folder hold the same graphic, old or new.
  std::unique_ptr<FileSystem::JointCommit> joint(keepsProjectFiles ? new FileSystem::JointCommit : nullptr);
  const CString stylePath = !keepsProjectFiles ? CString()
                            : overwrite        ? targets.replacedStyle
                                               : CFileUtils::MakeUniqueFileName(targets.styleBase + ".qtw");
  const CString thumbnailBase = CFileUtils::RemoveExtension(stylePath);
  // What a failure names as kept: the files of the save there now, before it writes any.
  KeptFiles kept;
  if (keepsProjectFiles) {
    for (const CString& file : exportFiles) kept.Add(file);
    if (saveBar) {
      AddBarStyleFiles(*saveBar, stylePath, kept);
    } else {
      kept.Add(stylePath);
      kept.Add(thumbnailBase + (record.GetGraphicType() == kGraphicPicture ? ".jpg" : ".qgt"));
    }
    kept.Add(JoinPath(CFileUtils::GetParentFolder(stylePath), kTypeFileName));
  }
  if (!WriteExport(record, saveBar, targets.imagePath, fileTime, joint.get(), kept, steps)) return false;
  if (keepsProjectFiles) {
    done.stylePath = stylePath;
    done.projectFolder = CFileUtils::GetParentFolder(stylePath);
    if (!WriteStyleFiles(record, saveBar, stylePath, fileTime, *joint, kept, steps) ||
        !WriteThumbnail(record, saveBar != nullptr, thumbnailBase, fileTime, *joint, kept, steps))
      return false;
    const TypeFileEntry entry =
        MakeTypeFileEntry(record, saveBar != nullptr, thumbnailBase, joint->NewFile(thumbnailBase + ".qgt"), steps);
    if (!StageTypeFileEntry(entry, kept, steps) || !CommitSave(*joint, stylePath, kept, steps)) return false;
    // The galleries hear of the graphic once it is there.
    SendInsertCommand(entry, steps);
    OfferTextureCopy(record, context, steps, done);
    done.addedToProject = !context.styleEditing;
  }
  ForgetSaveFolders(outsideFolders);
  steps.MarkSaved();
  return true;
}

CString KeptFilesList(const std::vector<CString>& kept, std::size_t room) {
  // Each folder once, in the order first named, with the names of its files.
  std::vector<std::pair<CString, std::vector<CString>>> folders;
  for (CString file : kept) {
    file.Replace('/', '\\');
    const int slash = file.ReverseFind('\\');
    const CString folder = slash < 0 ? CString() : file.Left(slash);
    auto its = std::find_if(folders.begin(), folders.end(),
                            [&](const auto& each) { return each.first.CompareNoCase(folder) == 0; });
    if (its == folders.end()) its = folders.insert(folders.end(), {folder, {}});
    its->second.push_back(file.Mid(slash + 1));
  }
  // As many names a folder as keep the list within room (never fewer than one), then how many more.
  for (std::size_t most = kept.size();; --most) {
    CString list;
    for (const auto& folder : folders) {
      list += (list.IsEmpty() ? CString() : CString("\n")) + folder.first + ":";
      const std::size_t shown = std::min(folder.second.size(), std::max<std::size_t>(most, 1));
      for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? CString(" ") : CString(", ")) + folder.second[i];
      if (folder.second.size() > shown) {
        CString more;
        more.Format(" and %u more", static_cast<unsigned>(folder.second.size() - shown));
        list += more;
      }
    }
    if (most <= 1 || static_cast<std::size_t>(list.GetLength()) <= room) return list;
  }
}
