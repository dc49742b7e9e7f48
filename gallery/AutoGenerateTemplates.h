// CAutoGenerateTemplates: makes the style files and thumbnails of the template library, and
// keeps the folders' type files in order.
//
// The library is delivered as engine templates (".kiq"; ".q3d" for 3D headings). Before a
// gallery can show a template it needs a style file (".qtw") made from the template's defaults
// and a thumbnail beside it (".qgt", GIF data; ".jpg" for a photo template). A run walks a
// folder tree and, for every template whose style file is missing or older than the template,
// loads it through the operations manager, writes the style file and the thumbnail, and at the
// end of a folder composes one preview per navigation bar from the bar's state thumbnails.
//
// A run may be cut off anywhere (the program killed, the machine switched off); the next run
// finishes the library: a template counts as done only once its thumbnail, the last file its
// generation writes, exists and is not older than its style file, and a bar's preview is made
// whenever a state thumbnail or an unmarked state entry shows that it is missing.
//
// Type file "QTWTypes.twt" (one per folder; read through CTextFile::ReadEntry):
//   "#1"                      version line: every entry line is followed by a size line
//   "<flags>$<name>.qtw"      entry; "$preview" may follow the name
//   "\xB6<w << 16 | h>\xB6"   size line of the thumbnail
//   "*" before an entry       removed entry
// "Tw.uni" in the root folder collects "1 <path>" lines of every file the generator wrote.
//
// A run is synchronous, on the user-interface thread; the object lives for one run.
#pragma once

#include <map>
#include <set>

#include "framework/core/CObject.h"
#include "framework/core/CString.h"

class COperationsManager;
class COptions;
class CWnd;

class CAutoGenerateTemplates : public CObject {
  DECLARE_DYNAMIC(CAutoGenerateTemplates)
 public:
  static constexpr int kPhotoThumbnailSide = 80;       // photos record 80 x 80
  static constexpr int kStateVariantReadLimit = 30000;  // bytes of a type file RemoveStateVariants edits
  static constexpr int kNavBarItemFlag = 225;           // bar item flags of a generated navigation bar
  static constexpr int kVNavBarItemFlag = 1249;
  static constexpr int kVerticalPreviewFlag = 1024;

  CAutoGenerateTemplates();
  ~CAutoGenerateTemplates() override;

  // Generates one folder (given with its trailing backslash) and, recursively, its
  // sub-folders (folder links are not followed). True when the run completed: not cancelled,
  // not ended by a close, every template that could be opened written and every bar preview
  // made. Nothing, and false, without an operations manager or a record, or while this program
  // already writes the library. The run holds the library's turn (CLibraryTurn), waiting for
  // another program's run in the same root to end first. The record is as it was before the run
  // when the run ends, whatever way it ends. The folder is the run's base: every file
  // the run writes, replaces or removes is reached below it by open folders, never through a
  // link, so a folder of the tree swapped for a link in mid-run is never gone through (the
  // write fails and the run is not complete).
  bool GenerateFolder(const CString& folder, COperationsManager* manager, COptions* record, CWnd* progress,
                      int passThrough);
  // Composes the navigation-bar previews of one folder from the state thumbnails (the folder
  // their base).
  void GenerateNavBarPreviews(const CString& folder);
  // Whether a template file of the folder (with its trailing backslash) needs no generating.
  static bool IsTemplateDone(const CString& folder, const CString& name);

  // Test seam: the next runs stop, as a killed program would, once this many changes were made
  // to the library's files (a negative count lifts the limit); and the changes counted since.
  // With asClose, a close of the program is asked for at that point instead.
  static void StopAfterStepsForTesting(long steps, bool asClose = false);
  static long StepsTakenForTesting();
  // Empties the thread's keyboard queue; clears the flag when Escape was among the keys.
  static void IsCancelRequested(bool& proceed);
  // Whether the program was asked to close (a close or quit waits in the thread's queue): a run
  // then ends at once, and the close is taken after it.
  static bool IsCloseAsked();
  // Keeps the main window painted during long work.
  static void PumpPaintMessages();

  // Type files.
  // The type-file check of the whole library: cleans every folder's file, re-measures the
  // thumbnails and writes "CheckTWTFiles" = 0 in the start-up key. Refused (false, the request
  // stays, nothing written or said) while a run of the library is under way, in this program or
  // another of its root (CLibraryTurn). Every rewrite goes through
  // the replacing writer, reached below the templates folder (as a run's below its folder);
  // when one fails the request stays for the next start and the answer is false.
  bool CheckTypeFiles();
  // The check, when a gallery asked for it ("CheckTWTFiles" nonzero in the start-up key); true
  // when it ran.
  bool CheckTypeFilesIfAsked();
  // Drops malformed lines and entries whose style file is missing, reading to the end of the
  // file; recurses. False when a file could not be rewritten (it is then as it was). Given a
  // base, the files are rewritten as reached below it.
  static bool UpgradeTypeFile(const CString& folder, const char* base = nullptr);
  // Re-measures every entry's thumbnail and rewrites the file in the current form, reading to
  // the end of the file; recurses. An entry whose thumbnail cannot be read keeps its size; only
  // one whose style file is gone is dropped. False when a file could not be rewritten.
  static bool CheckTypeFile(const CString& folder, bool skipThisFolder, const char* base = nullptr);
  // Deletes the state thumbnails of a navigation bar (base path = folder + title cut after
  // "navbar") and marks their type-file entries removed; false when the list could not be
  // rewritten. Given a base folder, the files are reached below it (see GenerateFolder).
  static bool RemoveStateVariants(const CString& basePath, const char* base = nullptr);
  // Sets the record's GraphicType from the folder's type file (11 when not listed); sets
  // *preview to 1 when the entry is a preview entry. A damaged list is set aside below base
  // when one is given.
  static void ReadTypeFromTypeFile(const CString& fileName, const CString& folder, COptions* record,
                                   int* preview, const char* base = nullptr);
  // Appends "1 <thumbnail>" and "1 <style file>" to the root folder's "Tw.uni".
  static void AppendUniLines(const CString& thumbnailPath, const CString& stylePath);

  // GraphicType of the graphic-type bits of a flag word.
  static int GraphicTypeFromFlags(unsigned long flags);

  CString GetFolder() const { return m_folder; }

 private:
  enum TemplateResult { kTemplateWritten, kTemplateNotOpened, kTemplateFailed };
  bool WalkFolder(const CString& folder, COperationsManager* manager, COptions* record, CWnd* progress);
  TemplateResult GenerateTemplate(const CString& folder, const CString& name, COperationsManager* manager,
                                  COptions* record, CWnd* progress);
  bool CompleteNavBarPreviews(const CString& folder, const std::map<CString, CString>& templates,
                              std::set<CString>& generated, COperationsManager* manager, COptions* record,
                              CWnd* progress);
  static void PrepareNavBarPreviewRecord(COptions& record);
  static bool ComposeNavBarPreview(const CString& folder, const CString& title, COptions& record, const char* base);
  const char* Base() const { return m_base.IsEmpty() ? nullptr : m_base.GetString(); }

  CString m_folder;  // the folder entered last
  CString m_base;    // the run's folder, below which it acts
  bool m_closing = false;  // the program was asked to close: the run ends
};
