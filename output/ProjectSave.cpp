#include "output/ProjectSave.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "util/FilePlatform.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/Registry.h"
#include "bitmap/ImageImport.h"
#include "document/Options.h"
#include "navbar/NavBar.h"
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

bool StoreExportFolder(const CString& imagePath) {
  const CString folder = CFileUtils::GetFolder(imagePath);
  HKEY key = OpenOptionsKey();
  if (!key) return false;
  const BOOL stored = SetRegValue(key, "ExportDir", REG_SZ, reinterpret_cast<const BYTE*>(folder.GetString()),
                                  static_cast<DWORD>(folder.GetLength()));
  CloseRegKey(key);
  return stored != FALSE;
}

bool SaveToProject(COptions& record, CNavBar* bar, ProjectSaveContext& context, CProjectSaveSteps& steps,
                   ProjectSaveOutcome* outcome) {
  ProjectSaveOutcome local;
  ProjectSaveOutcome& done = outcome ? *outcome : local;
  // A failed write below is reported with what happened to that file (a full disk, a
  // read-only file...), never with what an earlier save left behind.
  FileSystem::ClearLastWriteFailure();
  const bool navBar = context.navBar && bar;
  const bool editorEdit = context.styleEditing || context.imageEditing;
  CTime fileTime = CTime::GetCurrentTime();

  // Where the style file goes and where the image goes.
  CString styleBase = editorEdit ? JoinPath(context.editorStyleFolder, context.editorStyleBaseName)
                                 : MakeProjectStyleBase(context.projectsFolder, context.project, context.name, false);
  if (navBar) styleBase += "_off";
  CString imagePath = context.imageEditing ? context.editorImagePath
                                           : JoinPath(context.currentFolder, context.name + "." + context.extension);

  // The style file a save over the earlier one replaces: the record's own when it is a saved
  // graphic of this project.
  const CString projectName = CutProjectName(context.project);
  const CString replacedStyle =
      Contains(record.GetStylePath(), "Saved Graphic") && Contains(record.GetStylePath(), projectName)
          ? record.GetStylePath()
          : styleBase + ".qtw";
  // A bar's save removes what the save it replaces recorded and this bar no longer has; the
  // question lists those files too. Known for this save only.
  struct ReplacedSaveScope {
    CNavBar* bar;
    ~ReplacedSaveScope() {
      if (bar) bar->SetReplacedSave(CString());
    }
  } replacedScope{navBar ? bar : nullptr};
  if (navBar) bar->SetReplacedSave(replacedStyle);

  bool overwrite = editorEdit;
  if (!editorEdit && steps.DestinationExists(imagePath)) {
    const int answer = steps.AskOverwrite(imagePath);
    if (answer == 0) return false;
    overwrite = answer == 1;
  }
  if (navBar && !overwrite) bar->SetReplacedSave(CString());
  done.overwrite = overwrite;
  context.name = CFileUtils::RemoveExtension(CFileUtils::GetFileName(imagePath));
  steps.ShowName(context.name);
  done.imagePath = imagePath;

  if (context.imageEditing) {
    if (!steps.WriteExportFile(imagePath, true, nullptr)) return false;
    return steps.WriteEditorResult(imagePath, CString());
  }

  // A bar's files in its export folder and in its project folder go in place in one commit:
  // a crash or a failure at any moment leaves both folders with the same bar, old or new.
  std::unique_ptr<FileSystem::JointCommit> joint(navBar && !context.photoHandler ? new FileSystem::JointCommit : nullptr);
  const bool written = record.GetStateCount() == 1 || navBar
                           ? steps.WriteExportFile(imagePath, true, &fileTime)
                           : steps.WriteAnimatedExport(imagePath);
  if (!written) return false;
  record.SetExportPathNameExt(imagePath);

  if (!context.photoHandler) {
    if (navBar) {
      for (int state = 0; state < 4; ++state)
        if (COptions* stateRecord = bar->GetStateRecord(state)) stateRecord->SetExportPathNameExt(imagePath);
    } else {
      CFileUtils::GetModifiedTime(imagePath, fileTime);
      record.SetExportCheckSum(CFileUtils::QuickFileSignature(imagePath));
    }

    const CString stylePath = overwrite ? replacedStyle : CFileUtils::MakeUniqueFileName(styleBase + ".qtw");
    done.stylePath = stylePath;
    done.projectFolder = CFileUtils::GetParentFolder(stylePath);

    record.SetTemplateFlag(0);
    record.SetQTWFile(stylePath);
    bool styleWritten;
    CString failedFile = stylePath;
    if (navBar) {
      // The bar's state files and its thumbnail: the message names the first that failed.
      CString failed;
      styleWritten = bar->Save(stylePath, &fileTime, true, true, &failed) != 0;
      if (!failed.IsEmpty()) failedFile = failed;
    } else {
      styleWritten = record.SaveStyleFile(stylePath, false, false);
      if (styleWritten) CFileUtils::SetModifiedTime(stylePath, fileTime);
    }
    record.SetTemplateFlag(1);
    if (!styleWritten) {
      // The work itself is not kept (nor, for a bar, its export): say so and stop here, so
      // that an editor's save does not close the program as if everything were saved.
      steps.ReportError(FileSystem::FailedWriteMessage(failedFile, kMsgStyleFileNotSaved), failedFile);
      return false;
    }
    // Without its thumbnail or its type-file entry the graphic is missing from the project's
    // gallery: the save is not done, and the user hears which file could not be written.
    const CString thumbnailBase = CFileUtils::RemoveExtension(stylePath);
    if (joint) {
      // A bar's entry in the project's list goes in with its files: sized from the thumbnail the
      // save staged, it is part of the same commit, and the galleries hear of it once that is done.
      const TypeFileEntry entry =
          MakeTypeFileEntry(record, navBar, thumbnailBase, joint->NewFile(thumbnailBase + ".qgt"), steps);
      if (StageProjectTypeFile(entry.projectFolder, entry.savedName, entry.flags, entry.size) ==
          TypeFileUpdate::kFailed) {
        const CString typeFile = JoinPath(entry.projectFolder, kTypeFileName);
        steps.ReportError(FileSystem::FailedWriteMessage(typeFile, kMsgStyleFileNotSaved), typeFile);
        return false;
      }
      if (!joint->Commit()) {
        const CString failed = joint->Failure().path.IsEmpty() ? stylePath : joint->Failure().path;
        steps.ReportError(FileSystem::FailedWriteMessage(failed, kMsgStyleFileNotSaved), failed);
        return false;
      }
      SendInsertCommand(entry, steps);
    }
    CString thumbnailPath;
    bool thumbnailWritten = true;
    if (record.GetGraphicType() == kGraphicPicture) {
      const int exportType = record.GetExportType();
      record.SetExportType(kExportJpeg);
      thumbnailPath = thumbnailBase + ".jpg";
      thumbnailWritten = steps.WriteThumbnail(thumbnailPath, false);
      record.SetExportType(exportType);
    } else if (!navBar) {
      thumbnailPath = thumbnailBase + ".qgt";
      thumbnailWritten = steps.WriteThumbnail(thumbnailPath, true);
    }
    if (!thumbnailWritten) {
      steps.ReportError(FileSystem::FailedWriteMessage(thumbnailPath, kMsgStyleFileNotSaved), thumbnailPath);
      return false;
    }
    if (!thumbnailPath.IsEmpty()) CFileUtils::SetModifiedTime(thumbnailPath, fileTime);
    if (!joint && !AddToTypeFile(record, navBar, thumbnailBase, steps)) {
      steps.ReportError(kMsgStyleFileNotSaved, JoinPath(CFileUtils::GetParentFolder(thumbnailBase), kTypeFileName));
      return false;
    }

    const CString backgrounds = context.templatesFolder + kBackgroundsFolder;
    if (record.GetGraphicType() == kGraphicPicture &&
        CFileUtils::WithBackslash(context.currentFolder).CompareNoCase(CFileUtils::WithBackslash(backgrounds)) != 0 &&
        steps.AskTextureCopy()) {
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
  }
  steps.MarkSaved();
  return true;
}
