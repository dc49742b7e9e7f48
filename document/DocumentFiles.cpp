#include "document/DocumentFiles.h"

#include "util/FilePlatform.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "framework/core/WinTypes.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace DocumentFiles {

CString NativePath(const CString& path) { return FileSystem::NativePath(path); }

namespace {

// The native form ends where the system would end the path, at a NUL a style-file value may
// hold: its own length counts, not the program path's.
fs::path ToFsPath(const CString& path) {
  const CString native = NativePath(path);
  return fs::path(std::string(static_cast<LPCTSTR>(native), native.GetLength()));
}

bool EndsWithNoCase(const CString& text, const CString& suffix) {
  if (suffix.GetLength() > text.GetLength()) return false;
  return text.Right(suffix.GetLength()).CompareNoCase(suffix) == 0;
}

}  // namespace

bool FileExists(const CString& path) {
  if (path.IsEmpty()) return false;
  std::error_code error;
  return fs::is_regular_file(ToFsPath(path), error);
}

bool FolderExists(const CString& path) {
  if (path.IsEmpty()) return false;
  std::error_code error;
  return fs::is_directory(ToFsPath(path), error);
}

CString GetFolder(const CString& path) {
  CString trimmed = path;
  trimmed.TrimRight('\\');
  int slash = trimmed.ReverseFind('\\');
  return slash >= 0 ? trimmed.Left(slash + 1) : path;
}

CString GetFileName(const CString& path) {
  int slash = path.ReverseFind('\\');
  return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString GetFileTitle(const CString& path) {
  CString name = GetFileName(path);
  int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Left(dot) : name;
}

bool CreateFolderOf(const CString& path) {
  CString folder = path;
  folder.TrimRight('\\');
  int slash = folder.ReverseFind('\\');
  if (slash < 0) return true;  // a bare file name lives in the current folder
  folder = folder.Left(slash);
  if (folder.IsEmpty() || FolderExists(folder)) return true;
  std::error_code error;
  fs::create_directories(ToFsPath(folder), error);
  return FolderExists(folder);
}

bool IsReadOnly(const CString& path) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
  struct stat status;
  if (stat(NativePath(path), &status) != 0) return false;
  return (status.st_mode & S_IWUSR) == 0;
#endif
}

bool ClearAttributes(const CString& path) {
#ifdef _WIN32
  return SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != 0;
#else
  struct stat status;
  if (stat(NativePath(path), &status) != 0) return false;
  return chmod(NativePath(path), status.st_mode | S_IWUSR) == 0;
#endif
}

void RemoveFile(const CString& path) { FileSystem::RemoveFileItself(path); }

CString MakeAbsolutePath(const CString& path, const CString& root) {
  const bool absolute = (path.GetLength() >= 2 && path[1] == ':') || path.Find('\\') == 0;
  if (absolute) return path;
  CString base = root;
  if (!base.IsEmpty() && base[base.GetLength() - 1] != '\\') base += '\\';
  return base + path;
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
