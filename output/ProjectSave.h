// Saving the current graphic into a project: the order in which one save writes its files and
// values, shared by the save dialog of a single graphic and that of a navigation bar.
//
//   1 the exported image (or the bar's script, images and pages)    destination folder
//   2 the record's ExportPathNameExt (and its registry value)
//   3 the style file (a bar: its state files and thumbnail)         project folder
//   4 the thumbnail (".qgt"; a picture: a full JPEG ".jpg")         project folder
//   5 the type-file entry and the galleries' "insertnewitem#..."    project folder
//   6 a picture's texture copy, after the user agreed               templates\Backgrounds
// then, in FinishSave, the registry value "ExportDir". The files of steps 1, 3, 4 and 5 go in place
// in one commit, so that a failure or a crash at any moment leaves the destination folder and the
// project with the earlier graphic or the new one whole; the galleries hear of it after.
//
// The steps that need the windows (questions, the exporters that render, the editor's result
// file) are the caller's, through CProjectSaveSteps; everything else is here and portable.
#pragma once

#include <vector>

#include "framework/core/CString.h"
#include "framework/core/CTime.h"
#include "navbar/NavBarHTML.h"

class CNavBar;
class COptions;

// Where and how this save writes.
struct ProjectSaveContext {
  CString name;             // the graphic's name; comes back as the name actually used
  CString currentFolder;    // the destination folder
  CString extension;        // the image extension without dot ("html" for a bar)
  CString projectsFolder;   // the folder of the project folders
  CString project;          // the current project's name
  CString templatesFolder;  // the template library (for the Backgrounds folder)
  bool navBar = false;
  bool photoHandler = false;  // the photo handler is current: only the image is written
  // Started by an HTML editor: style editing keeps the command line's style file, image
  // editing writes only the named image.
  bool styleEditing = false;
  bool imageEditing = false;
  CString editorStyleFolder;
  CString editorStyleBaseName;
  CString editorImagePath;
};

// What one save wrote, for the caller's closing steps and for tests.
struct ProjectSaveOutcome {
  CString imagePath;
  CString stylePath;
  CString projectFolder;
  CString texturePath;
  bool overwrite = false;
  // The graphic went into the current project (style file, thumbnail, type-file entry); a
  // photo's save writes its image alone, an HTML editor's style edit keeps the editor's file.
  bool addedToProject = false;
};

class CProjectSaveSteps {
 public:
  virtual ~CProjectSaveSteps() = default;

  virtual bool DestinationExists(const CString& imagePath) = 0;
  // 0 cancel, 1 overwrite, 2 save under the proposed name (imagePath replaced by it). The
  // proposed name is free for the project's style file (companion) as well, so that the site
  // and the project get the same name.
  virtual int AskOverwrite(CString& imagePath, const CString& companion) = 0;
  // The image of a single-state graphic, or a bar's files; reuse: the size estimate's
  // temporary export may be copied instead of rendering again. False when they could not be
  // written, with failure saying which file and what happened to it: the save tells that in its
  // one message, with the files it kept (an export that told the user itself leaves it empty).
  virtual bool WriteExportFile(const CString& imagePath, bool reuse, const CTime* fileTime,
                               SaveFileFailure& failure) = 0;
  // The files WriteExportFile writes or removes (a bar's: its pages, script and images, the
  // files beside its pages and those of the save it replaces); the image alone by default.
  virtual std::vector<CString> ExportFiles(const CString& imagePath) { return {imagePath}; }
  // All states of the graphic as one animated GIF. False when it could not be written, with
  // failure saying what happened to it, as WriteExportFile's.
  virtual bool WriteAnimatedExport(const CString& imagePath, SaveFileFailure& failure) = 0;
  // The thumbnail through an exporter of the record's settings (thumbnail flag: thumbnail size).
  virtual bool WriteThumbnail(const CString& path, bool thumbnail) = 0;
  virtual bool ReadImageSize(const CString& path, int& width, int& height);
  virtual void ShowName(const CString& name) {}
  // False when an editor waits for the result and it could not be written (already told).
  virtual bool WriteEditorResult(const CString& imagePath, const CString& stylePath) { return true; }
  virtual void SendCommand(const CString& command) {}
  virtual bool AskTextureCopy() { return false; }
  virtual bool CopyAsTexture(const CString& target) { return false; }
  virtual void ReportError(unsigned messageId, const CString& argument) {}
  // A save that failed with nothing of it replaced, in one message: what happened to path
  // (messageId, one "%s" for it) and the files of the save that were there before it, each as
  // it was (kept; the files it would have made are not). notBack: each file that is not as it
  // was (another program took its name while the save undid itself), and where its version from
  // before the save is kept. Without a list of its own, the first part alone.
  virtual void ReportSaveFailed(unsigned messageId, const CString& path, const std::vector<CString>& kept,
                                const std::vector<std::pair<CString, CString>>& notBack) {
    ReportError(messageId, path);
  }
  virtual void MarkSaved() {}
};

// The files a failed save kept as they were, for its message: every folder once, whole, each on
// a line with as many of its files' names as fit in room characters (whole names, "and 3 more"
// for the rest), so that a bar of many buttons never makes a box taller than the screen.
CString KeptFilesList(const std::vector<CString>& kept, std::size_t room);

// All states of the current graphic as one animated GIF at path, as every save and preview
// writes it. False when it could not be written, with failure saying what happened to the file
// (and, where its folder refused it, why), for the caller's one message.
bool WriteAnimatedGifFile(const CString& path, SaveFileFailure& failure);

// "Your edits could not be saved in %s.": the style or state files were not written; the
// save stops so that nothing closes as if the work were kept.
constexpr unsigned kMsgStyleFileNotSaved = 33291;
// "The list of the project's graphics, %s, could not be read ...": the type file could not be
// opened to add the graphic (nothing was written to it); the save stops with nothing in place.
constexpr unsigned kMsgTypeListNotRead = 33316;

// Runs the save; false at the first failure (the destination's and the project's files are all as
// they were, and the user is told which of them).
bool SaveToProject(COptions& record, CNavBar* bar, ProjectSaveContext& context, CProjectSaveSteps& steps,
                   ProjectSaveOutcome* outcome = nullptr);

// The type-file entry of a saved graphic (thumbnailBase: the style path without extension)
// and the galleries' command; false when the type file could not be written.
bool AddToTypeFile(COptions& record, bool navBar, const CString& thumbnailBase, CProjectSaveSteps& steps);

// The registry value "ExportDir" (Options key): the folder of the saved image.
bool StoreExportFolder(const CString& imagePath);

// The folders a save writes into besides the projects (the image's folder, a bar's site and
// image folders) are noted in the registry (Options key, "SaveFolders") before the save writes
// anything, and forgotten once it has written them whole. A save that failed or was cut short
// leaves them noted: the next start clears what its writes left there (a full disk can leave a
// temporary file behind), though the export folder it remembers is another one.
void NoteSaveFolders(const std::vector<CString>& folders);
void ForgetSaveFolders(const std::vector<CString>& folders);
// The noted folders; the note is forgotten.
std::vector<CString> TakeNotedSaveFolders();
