#include "output/ProjectTypeFile.h"

#include <cstdio>

#include "util/FilePlatform.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"
#include "document/DocumentFiles.h"
#include "gallery/GalleryTypeFile.h"
#include "output/SaveNames.h"

namespace {

// The byte that brackets the size line.
constexpr char kSizeMark = static_cast<char>(0xB6);

// A graphic type's own gallery bit, as the gallery's lists give it; a type without one gets the
// mixed set. Type 7, a bar's type, lists as a button when the save is not in bar mode.
CString Lower(CString text) {
  text.MakeLower();
  return text;
}

// Appends the two lines of a new entry, each ended by carriage return and line feed. The file
// is replaced by a complete copy with the entry added: a full disk keeps the previous list. A
// missing file is made with its version line and the entry in one write.
bool AppendEntry(const CString& path, bool exists, const CString& savedName, std::int32_t flags, std::int32_t size) {
  std::FILE* in = exists ? FileSystem::OpenStream(path, "rb") : nullptr;
  if (exists && !in) return false;
  FileSystem::ReplacingWriter out(path);
  char last = '\n';
  bool read = true;
  if (in) {
    char block[4096];
    std::size_t count;
    while (out.Good() && (count = std::fread(block, 1, sizeof block, in)) > 0) {
      out.Write(block, count);
      last = block[count - 1];
    }
    read = !std::ferror(in);
    std::fclose(in);
  } else {
    out.Write("#1\n", 3);
  }
  CString lines;
  // A last line without its line end would take the new entry into it.
  if (last != '\n') lines = "\r\n";
  lines.AppendFormat("%d$%s.qtw\r\n%c%d%c\r\n", static_cast<int>(flags), static_cast<const char*>(savedName),
                     kSizeMark, static_cast<int>(size), kSizeMark);
  return read && out.Write(lines) && out.Commit();
}

// Reads the entries from the current position to the first one whose name (lower case)
// matches; false at the end of the file.
template <typename Match>
bool FindEntry(CTextFile& file, Match match, DWORD& flags, int& value) {
  for (;;) {
    CString name;
    flags = 0;
    value = 0;
    const CString record = file.ReadEntry(&name, &flags, &value);
    if (record.IsEmpty()) return false;
    if (record[0] != '#' && record[0] != '&' && match(Lower(name))) return true;
  }
}

}  // namespace

std::int32_t LookupTemplateFlags(const CString& templatePath) {
  const CString templateName = CFileUtils::RemoveExtension(Lower(CFileUtils::GetFileName(templatePath)));
  const CString typeFile = JoinPath(CFileUtils::GetParentFolder(templatePath), kTypeFileName);
  if (templateName.IsEmpty() || !CFileUtils::FileExists(typeFile)) return -1;
  CTextFile file;
  if (!file.Open(DocumentFiles::NativePath(typeFile), CFile::modeRead | CFile::shareDenyNone | CFile::typeText)) return -1;
  DWORD flags = 0;
  int value = 0;
  const bool found = FindEntry(file, [&](const CString& name) { return name.Find(templateName) == 0; }, flags, value);
  file.Close();
  return found ? static_cast<std::int32_t>(flags) : -1;
}

std::int32_t ComputeTypeFlags(const TypeFlagsSource& source) {
  // The same rule the galleries use when they list a folder anew, so a graphic saved here and one
  // found again after its list was lost carry the same flags.
  return static_cast<std::int32_t>(ComposeTypeFileFlags(source.graphicType, source.navBar, source.textureCount,
                                                         source.firstStoryLineCount));
}

std::int32_t MakeSavedEntryFlags(std::int32_t flags, bool navBar, int graphicType) {
  std::uint32_t bits = (static_cast<std::uint32_t>(flags) & 0xFFFFFFu) | 0x2000000u;
  if (navBar)
    bits = (bits & 0xFF5FFF80u) | 0x100000u;
  else if (graphicType == 7)
    bits = (bits & 0xFF4FFF81u) | 1u;
  return static_cast<std::int32_t>(bits);
}

std::int32_t PackThumbnailSize(int width, int height) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(width) << 16) | (static_cast<std::uint32_t>(height) & 0xFFFFu));
}

TypeFileUpdate UpdateProjectTypeFile(const CString& projectFolder, const CString& savedName, std::int32_t flags,
                                     std::int32_t size) {
  const CString path = JoinPath(projectFolder, kTypeFileName);
  // A damaged list is kept aside and the project listed again first: an entry added to it would
  // stay among bytes that no reader takes, and the project's graphics with it.
  if (!SetDamagedTypeFileAside(projectFolder, savedName + ".qtw")) return TypeFileUpdate::kFailed;
  if (!CFileUtils::FileExists(path))
    return AppendEntry(path, false, savedName, flags, size) ? TypeFileUpdate::kAppended : TypeFileUpdate::kFailed;

  CTextFile file;
  // Read here; a changed list replaces the file whole (ReplaceListEntry, AppendEntry).
  if (!file.Open(DocumentFiles::NativePath(path), CFile::modeRead | CFile::shareDenyWrite | CFile::typeText))
    return TypeFileUpdate::kFailed;
  CString wanted = savedName + ".qtw";
  wanted.MakeLower();
  DWORD entryFlags = 0;
  int foundSize = 0;
  const bool found = FindEntry(file, [&](const CString& name) { return name == wanted; }, entryFlags, foundSize);
  if (found) {
    if (foundSize == size) {
      file.Close();
      return TypeFileUpdate::kUnchanged;
    }
    const BOOL replaced = ReplaceListEntry(&file, savedName, size);
    file.Close();
    return replaced ? TypeFileUpdate::kSizeReplaced : TypeFileUpdate::kFailed;
  }
  file.Close();
  return AppendEntry(path, true, savedName, flags, size) ? TypeFileUpdate::kAppended : TypeFileUpdate::kFailed;
}

TypeFileUpdate StageProjectTypeFile(const CString& projectFolder, const CString& savedName, std::int32_t flags,
                                    std::int32_t size) {
  // A damaged list is set aside and the project listed again now, on its own: the new entry is
  // staged over that list, not over bytes no reader takes.
  if (!SetDamagedTypeFileAside(projectFolder, savedName + ".qtw")) return TypeFileUpdate::kFailed;
  FileSystem::ReplacementBatch batch;
  const TypeFileUpdate update = UpdateProjectTypeFile(projectFolder, savedName, flags, size);
  if (update == TypeFileUpdate::kFailed || !batch.Commit()) return TypeFileUpdate::kFailed;
  return update;
}

CString MakeInsertNewItemCommand(const CString& savedName, const CString& projectFolder, std::int32_t flags,
                                 std::int32_t size) {
  CString command;
  command.Format("insertnewitem#%s.qtw;%s;%d;%d", static_cast<const char*>(savedName),
                 static_cast<const char*>(projectFolder), static_cast<int>(flags), static_cast<int>(size));
  return command;
}
