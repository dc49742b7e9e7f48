#include "document/DocumentFiles.h"

#include "util/FilePlatform.h"

#include <vector>

#include "util/FileUtils.h"

namespace DocumentFiles {

// What the style file and the option record need of paths and files, on the one set of file
// operations (CFileUtils over the file layer); only the search below is this module's own.
CString NativePath(const CString& path) { return FileSystem::NativePath(path); }

namespace {

bool EndsWithNoCase(const CString& text, const CString& suffix) {
  if (suffix.GetLength() > text.GetLength()) return false;
  return text.Right(suffix.GetLength()).CompareNoCase(suffix) == 0;
}

}  // namespace

bool FileExists(const CString& path) { return CFileUtils::FileExists(path) != FALSE; }

bool FolderExists(const CString& path) { return CFileUtils::FolderExists(path) != FALSE; }

CString GetFolder(const CString& path) { return CFileUtils::GetFolder(path); }

CString GetFileName(const CString& path) { return CFileUtils::GetFileName(path); }

CString GetFileTitle(const CString& path) {
  CString name = GetFileName(path);
  int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Left(dot) : name;
}

bool CreateFolderOf(const CString& path) {
  // A bare file name lives in the current folder.
  CString trimmed = path;
  CFileUtils::RemoveTrailingBackslash(trimmed);
  return trimmed.ReverseFind('\\') < 0 || CFileUtils::CreateFolder(path, TRUE) != FALSE;
}

bool IsReadOnly(const CString& path) { return CFileUtils::IsReadOnly(path) != FALSE; }

bool ClearAttributes(const CString& path) { return CFileUtils::ClearAttributes(path) != FALSE; }

void RemoveFile(const CString& path) { FileSystem::RemoveFileItself(path); }

CString MakeAbsolutePath(const CString& path, const CString& root) {
  const bool absolute = (path.GetLength() >= 2 && path[1] == ':') || path.Find('\\') == 0;
  return absolute ? path : CFileUtils::WithBackslash(root) + path;
}

namespace {

// The search below one folder: its files, then each sub-folder's in turn. A folder link is
// not walked: what it leads to is not the folder's, and one leading back up would never end.
CString FindFileBelow(const CString& folder, const CString& name, const CString& extension, const CString& suffix,
                      int depth) {
  FileSystem::Finder finder;
  CString file;
  FileSystem::Status status;
  std::vector<CString> folders;
  for (bool more = finder.First(folder + "\\*", file, status); more; more = finder.Next(file, status)) {
    if (file == "." || file == "..") continue;
    const CString path = folder + "\\" + file;
    if (status.link || FileSystem::LeadsElsewhere(path)) continue;
    if (status.folder) {
      folders.push_back(path);
      continue;
    }
    const int dot = file.ReverseFind('.');
    const CString title = dot >= 0 ? file.Left(dot) : file;
    const CString fileExtension = dot >= 0 ? file.Mid(dot + 1) : CString();
    if (name != "*" && file.CompareNoCase(name) != 0) continue;
    if (!extension.IsEmpty() && fileExtension.CompareNoCase(extension) != 0) continue;
    if (!EndsWithNoCase(title, suffix)) continue;
    return path;
  }
  finder.Close();
  if (depth >= 64) return CString();
  for (const CString& below : folders) {
    const CString found = FindFileBelow(below, name, extension, suffix, depth + 1);
    if (!found.IsEmpty()) return found;
  }
  return CString();
}

}  // namespace

CString FindFileRecursive(const CString& folder, const CString& name, const CString& extension,
                          const CString& suffix) {
  if (!FolderExists(folder)) return CString();
  CString root = folder;
  while (root.GetLength() > 1 && (root[root.GetLength() - 1] == '\\' || root[root.GetLength() - 1] == '/'))
    root = root.Left(root.GetLength() - 1);
  return FindFileBelow(root, name, extension, suffix, 0);
}

}  // namespace DocumentFiles
