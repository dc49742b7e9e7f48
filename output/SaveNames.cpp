/*
 * Turns a save name, a project name and the folders around them into the paths and labels a save
 * needs, and checks them by value. Project paths build on each other: the style base joins the
 * projects folder, the project's folder name and the save name, each step through JoinPath. The
 * length check takes the suffix length worked out by LongestSaveSuffix, so both must agree on
 * which files a save adds. No state is kept between calls; a problem comes back as a code, a
 * folder or an empty string for the caller to act on.
 */
#include "output/SaveNames.h"

#include "util/FileUtils.h"
#include "util/TextFilters.h"

namespace {

constexpr const char kProjectSuffix[] = "(Project)";

}  // namespace

// Trimming serves the blank test alone; the other tests see the name as typed, outer spaces
// included.
SaveNameProblem CheckSaveName(const CString& name) {
  CString trimmed = name;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return SaveNameProblem::kEmpty;
  if (HasInvalidFileChars(name)) return SaveNameProblem::kForbiddenCharacter;
  // A backslash, a drive colon or a parent reference would put the image and the style file
  // somewhere other than the folders the user chose.
  if (name.Find('\\') >= 0 || name.Find(':') >= 0 || name.Find("..") >= 0) return SaveNameProblem::kLeavesFolder;
  return SaveNameProblem::kNone;
}

unsigned SaveNameMessage(SaveNameProblem problem) {
  switch (problem) {
    case SaveNameProblem::kEmpty:
      return kMsgSaveNameEmpty;
    case SaveNameProblem::kForbiddenCharacter:
      return kMsgForbiddenFileCharacters;
    case SaveNameProblem::kLeavesFolder:
      return kMsgSaveNameLeavesFolder;
    case SaveNameProblem::kNone:
      break;
  }
  return 0;
}

// Drops the suffix and the one character before it: "Garden (Project)" finds it at 7 and keeps the
// first 6, "Garden". A name that starts with the suffix is kept whole.
CString CutProjectName(const CString& project) {
  const int at = project.Find(kProjectSuffix);
  return at > 0 ? project.Left(at - 1) : project;
}

// Cutting first keeps the suffix from doubling: "Garden" and "Garden (Project)" both give "Garden
// (Project)".
CString MakeProjectFolderName(const CString& project) {
  return CutProjectName(project) + " " + kProjectSuffix;
}

CString MakeProjectStyleBase(const CString& projectsFolder, const CString& project, const CString& name,
                             bool navBar) {
  CString base = JoinPath(JoinPath(projectsFolder, MakeProjectFolderName(project)), name);
  if (navBar) base += "_off";
  return base;
}

CString JoinPath(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  return CFileUtils::WithBackslash(folder) + name;
}

bool IsPathInsideFolder(const CString& path, const CString& folder) {
  if (folder.IsEmpty() || path.IsEmpty()) return false;
  CString inner = CFileUtils::CollapseDotDot(path);
  // The closing backslash keeps "C:\Site2\a.gif" from counting as inside "C:\Site". The folder
  // itself is not inside either, since the path must be longer.
  CString outer = CFileUtils::WithBackslash(CFileUtils::CollapseDotDot(folder));
  if (inner.Find("..") >= 0) return false;  // a parent reference that could not be resolved
  return inner.GetLength() > outer.GetLength() && inner.Left(outer.GetLength()).CompareNoCase(outer) == 0;
}

int LongestSaveSuffix(bool navBar, int buttonCount, const CString& extension) {
  const int image = 1 + (extension.GetLength() > 3 ? extension.GetLength() : 3);  // ".qtw" at least
  if (!navBar) return image;
  int digits = 1;
  // One more digit per power of ten: 12 buttons give 2 digits, so the button suffix is 2 + 2 + 5 +
  // 5 = 14.
  for (int count = buttonCount; count >= 10; count /= 10) ++digits;
  // "_b" + the button's number + "_over" (the longest state suffix) + ".html" (the longest
  // extension: the own page); "_clicked.qtw" for the state files.
  const int button = 2 + digits + 5 + 5;
  const int stateFile = 12;
  return button > stateFile ? button : stateFile;
}

// Returns the first folder where the name does not fit; an empty result means that all fit. Empty
// folders are skipped.
CString FolderTooLongForName(const std::vector<CString>& folders, const CString& name, int longestSuffix) {
  for (const CString& folder : folders)
    if (!folder.IsEmpty() && JoinPath(folder, name).GetLength() + longestSuffix > kLongestSavedPath) return folder;
  return CString();
}

CString CutPageAnchor(const CString& pagePath) {
  int end = pagePath.GetLength();
  // Stops at the last dot, so "my#1.html" stays whole while "page.html#a#b" is cut at the leftmost
  // "#" after it, giving "page.html".
  for (int i = pagePath.GetLength() - 1; i >= 0 && pagePath[i] != '.'; --i)
    if (pagePath[i] == '#') end = i;
  return pagePath.Left(end);
}

// Lists the folders from the root down, parents first: "C:\Sites\Garden\" gives "C:\", "C:\Sites"
// and "C:\Sites\Garden". A path with neither drive nor server comes back as a single entry.
std::vector<CString> MakeFolderChain(const CString& folder) {
  std::vector<CString> chain;
  CString path = folder;
  while (path.GetLength() > 3 && path.Right(1) == "\\") path = path.Left(path.GetLength() - 1);
  if (path.IsEmpty()) return chain;
  int start;  // where the first folder below the root begins
  if (path.GetLength() >= 2 && path[1] == ':') {
    chain.push_back(path.Left(2) + "\\");
    start = path.GetLength() > 3 ? 3 : path.GetLength();
  } else if (path.Left(2) == "\\\\") {
    // \\server\share is the root of a network path.
    const int server = path.Find('\\', 2);
    const int share = server > 2 ? path.Find('\\', server + 1) : -1;
    if (server < 0) {
      chain.push_back(path);
      return chain;
    }
    chain.push_back(share < 0 ? path : path.Left(share));
    start = share < 0 ? path.GetLength() : share + 1;
  } else {
    chain.push_back(path);
    return chain;
  }
  for (int at = start; at < path.GetLength();) {
    int next = path.Find('\\', at);
    if (next < 0) next = path.GetLength();
    // Doubled backslashes leave an empty part, which adds no entry.
    if (next > at) chain.push_back(path.Left(next));
    at = next + 1;
  }
  return chain;
}

CString MakeOverwriteTitle(const CString& proposedPath) {
  const CString title = CFileUtils::RemoveExtension(CFileUtils::GetFileName(proposedPath));
  // The result has at most 12 characters: "navigation-main" becomes "...tion-main".
  return title.GetLength() > 12 ? "..." + title.Right(9) : title;
}

namespace {
// Where the last `count` parts of path (split at "\" or "/") begin; 0 when it has no more.
int TailStart(const CString& path, int count) {
  int at = path.GetLength();
  for (int parts = 0; parts < count; ++parts) {
    int separator = at - 1;
    while (separator >= 0 && path[separator] != '\\' && path[separator] != '/') --separator;
    if (separator < 0) return 0;
    at = separator;
  }
  return at + 1;
}
}  // namespace

// Lengthens each name by one parent folder until no other path ends the same way, ignoring case:
// "C:\a\x.gif" and "C:\b\x.gif" give "a\x.gif" and "b\x.gif".
std::vector<CString> DistinguishingNames(const std::vector<CString>& paths) {
  std::vector<CString> names;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    CString name;
    for (int parts = 1;; ++parts) {
      const int start = TailStart(paths[i], parts);
      name = paths[i].Mid(start);
      bool shared = false;
      for (std::size_t j = 0; j < paths.size() && !shared; ++j)
        shared = j != i && paths[j].Mid(TailStart(paths[j], parts)).CompareNoCase(name) == 0;
      // Identical paths stay shared at every length; reaching the whole path (start 0) is what
      // ends the loop for them.
      if (!shared || start == 0) break;
    }
    names.push_back(name);
  }
  return names;
}
