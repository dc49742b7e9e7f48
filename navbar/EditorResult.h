// The result file an HTML editor reads after it started the program to make or change a
// graphic: three lines, key="value" with a line feed each, naming the saved graphic, the HTML
// that previews it and the HTML to put into the page.
#pragma once

#include <cstdint>

#include "framework/core/CString.h"

class CNavBar;

// What the save dialog knows when it finishes a save for the editor.
struct EditorResultRequest {
  bool hostedByEditor = false;
  CString resultPath;       // the command line's "result" switch
  CString imagePath;        // the exported image
  CString stylePath;        // the graphic's style file; may be empty
  CString docFolder;        // the command line's document folder; empty when none
  int editorKind = 0;       // 1 adds a cache-defeating suffix to the preview URL
  std::uint32_t tickCount = 0;
  // Image-editing mode: the editor's window was named and the command line names a file of
  // graphic type switch 12, which then is the image.
  bool hasEditorWindow = false;
  CString commandLineFile;
  int graphicTypeSwitch = 0;
  // The bar in navigation bar mode, else null.
  CNavBar* navBar = nullptr;
  // The folder the editor's module makes its result files in: the system's temporary folder
  // (that one when empty).
  CString temporaryFolder;
};

// "folder name\file name" of a style path (a lone backslash for an empty one).
CString MakeSnippetID(const CString& stylePath);
// The image as the document folder's page reaches it, as a URL: relative (with slashes), else a
// file URL ("file:///C:/My%20Site/nav.gif", percent-encoded where needed).
CString MakeEditorImageURL(const CString& imagePath, const CString& docFolder);
// The three lines.
CString BuildEditorResultText(const CString& snippetID, const CString& previewHTML, const CString& liveHTML);
enum class EditorResultOutcome {
  kNotAsked,  // no editor waits for a result (or nothing to name): nothing written
  kWritten,
  kFailed,    // the editor waits for it, but the file could not be written; it is kept as it was
  // The command line names a file that is not an editor's result file (see
  // IsEditorResultFile): nothing written, and nothing to tell.
  kNotAResultFile,
};
// Whether path is a file the editor's module made for a result: a plain file (not a link) right
// in the temporary folder, empty as the module makes it or holding a result written there
// earlier (a save that writes twice). Any other file a command line names is left as it is.
bool IsEditorResultFile(const CString& path, const CString& temporaryFolder);
// Writes the result when everything it needs is there and the result path names the module's
// result file (IsEditorResultFile); it never creates the file, and the file ends after the three
// lines. The caller tells the user of a failure: the editor would otherwise read an old or empty
// result.
EditorResultOutcome WriteEditorResult(const EditorResultRequest& request);
