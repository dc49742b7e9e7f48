/*
 * Prepares the text a waiting HTML editor reads back after a save and writes it over the file that
 * editor named. WriteEditorResult drives it: it first decides whether a result is wanted and
 * whether the path is acceptable, then picks the image, turns it into a URL and wraps that in
 * HTML, and last joins the pieces with BuildEditorResultText. IsResultText recognises that same
 * layout, so a second save may replace the first one's result. No state is kept between calls.
 */
#include "navbar/EditorResult.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "util/FilePlatform.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFilters.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarHTML.h"
#include "navbar/WebText.h"

namespace {

// The graphic type switch of a plain image opened for editing.
constexpr int kImageEditingType = 12;

CString AfterLastBackslash(const CString& text) {
  const int at = text.ReverseFind('\\');
  return at < 0 ? text : text.Mid(at + 1);
}

// A result file holds its three lines and nothing else: far less than this.
constexpr std::int64_t kLargestResult = 1 << 20;

bool StartsWith(const std::string& text, const char* start) { return text.compare(0, std::strlen(start), start) == 0; }

// Whether text is what BuildEditorResultText writes: the three keys in order, each at a line's
// start, and a closing quote and line feed at the end.
bool IsResultText(const std::string& text) {
  if (!StartsWith(text, "SnippetID=\"") || text.size() < 2 || text.compare(text.size() - 2, 2, "\"\n") != 0)
    return false;
  // The patterns start with the closing quote and line feed of the value before, so a key inside a
  // line does not count. Searching for the second from the first's position keeps the order.
  const std::size_t preview = text.find("\"\nPreviewHTML=\"");
  return preview != std::string::npos && text.find("\"\nLiveHTML=\"", preview) != std::string::npos;
}

}  // namespace

bool IsEditorResultFile(const CString& path, const CString& temporaryFolder) {
  if (temporaryFolder.IsEmpty() || path.IsEmpty()) return false;
  CString folder = CFileUtils::GetFolder(path);
  folder.Replace('/', '\\');
  CString temporary = CFileUtils::WithBackslash(temporaryFolder);
  temporary.Replace('/', '\\');
  if (folder.CompareNoCase(temporary) != 0) return false;
  FileSystem::Status status;
  if (!FileSystem::GetStatus(path, status) || status.folder || status.link || status.size > kLargestResult ||
      FileSystem::LeadsElsewhere(path))
    return false;
  if (status.size == 0) return true;
  std::string text;
  return FileSystem::ReadWholeFile(path, text) && IsResultText(text);
}

// The folder part is cut down to its last name: C:\Styles\Blue\nav.sty gives Blue\nav.sty, and a
// bare nav.sty gives \nav.sty.
CString MakeSnippetID(const CString& stylePath) {
  const int at = stylePath.ReverseFind('\\');
  const CString folder = at < 0 ? CString() : stylePath.Left(at);
  return AfterLastBackslash(folder) + "\\" + AfterLastBackslash(stylePath);
}

CString MakeEditorImageURL(const CString& imagePath, const CString& docFolder) {
  if (docFolder.IsEmpty()) return PathToURL(imagePath);
  const CString relative = CFileUtils::MakeRelativePath(imagePath, CFileUtils::WithBackslash(docFolder));
  return PathToURL(relative.IsEmpty() ? imagePath : relative);
}

// Values go in unescaped, quotes of the HTML included. Keys and separators must match
// IsResultText, or the next save over this file would be refused.
CString BuildEditorResultText(const CString& snippetID, const CString& previewHTML, const CString& liveHTML) {
  return "SnippetID=\"" + snippetID + "\"\nPreviewHTML=\"" + previewHTML + "\"\nLiveHTML=\"" + liveHTML + "\"\n";
}

EditorResultOutcome WriteEditorResult(const EditorResultRequest& request) {
  if (!request.hostedByEditor || request.resultPath.IsEmpty() || request.imagePath.IsEmpty() ||
      !CFileUtils::FileExists(request.resultPath))
    return EditorResultOutcome::kNotAsked;
  if (!IsEditorResultFile(request.resultPath, request.temporaryFolder.IsEmpty() ? CFileUtils::GetSystemTempPath()
                                                                                : request.temporaryFolder))
    return EditorResultOutcome::kNotAResultFile;
  CString imagePath = request.imagePath;
  // A command line that names an existing folder leaves the exported image in place.
  if (request.hasEditorWindow && !request.commandLineFile.IsEmpty() &&
      !CFileUtils::FolderExists(request.commandLineFile) && request.graphicTypeSwitch == kImageEditingType)
    imagePath = request.commandLineFile;

  const CString imageURL = MakeEditorImageURL(imagePath, request.docFolder);
  CString suffix;
  // Eight hex digits: a tick count of 255 gives ?000000FF. The suffix goes into the live HTML too.
  if (request.editorKind == 1) suffix.Format("?%08X", static_cast<unsigned>(request.tickCount));
  const CString preview =
      "<img src=\"" + imageURL + suffix + "\" editor=\"barwright\" border=\"0\">";
  CString live = preview;
  if (request.navBar) {
    // The script is named after the image: its folder, its name without extension as
    // MakeScriptIdentifier leaves it, and .js.
    CString base = CFileUtils::RemoveExtension(CFileUtils::GetFileName(imagePath));
    MakeScriptIdentifier(base);
    const CString script = CFileUtils::GetFolder(imagePath) + base + ".js";
    const CString folder = request.docFolder.IsEmpty() ? CString() : CFileUtils::WithBackslash(request.docFolder);
    live = request.navBar->HasMenus() ? MakeMenuScriptTag(script, folder, imageURL + suffix)
                                      : MakeNavBarScriptTag(script, folder, imageURL + suffix);
  }
  const CString text = BuildEditorResultText(MakeSnippetID(request.stylePath), preview, live);

  // Through a temporary beside it: a failed write leaves the editor's file as it was.
  return FileSystem::WriteWholeFile(request.resultPath, text.GetString(), static_cast<std::size_t>(text.GetLength()))
             ? EditorResultOutcome::kWritten
             : EditorResultOutcome::kFailed;
}
