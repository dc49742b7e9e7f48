#include "gallery/GalleryTypeFile.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "gallery/GalleryResource.h"
#include "util/AppUtilServices.h"
#include "util/FilePlatform.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"

namespace {

constexpr char kTypeFile[] = "QTWTypes.twt";
constexpr char kDamagedName[] = "QTWTypes-damaged";
constexpr char kTypeFileExtension[] = ".twt";
constexpr int kMaxDamagedCopies = 100;
constexpr char kSizeMark = '\xB6';
constexpr char kLineEnd[] = "\r\n";

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The file an entry line names: the text between the first "$" and the next one (a second "$"
// starts the "$preview" suffix). Empty for lines that are not entries.
std::string EntryName(const std::string& line)
{
    std::string body = line;
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
        body.pop_back();
    if (body.empty() || body[0] == '#' || body[0] == '&' || body[0] == kSizeMark)
        return std::string();
    const std::size_t dollar = body.find('$');
    if (dollar == std::string::npos)
        return std::string();
    const std::size_t end = body.find('$', dollar + 1);
    return body.substr(dollar + 1, end == std::string::npos ? std::string::npos : end - dollar - 1);
}

// Why the last write of path failed, in words that follow "could not be written: ".
CString WriteFailureReason(const CString& path)
{
    const FileSystem::WriteFailureReport& failure = FileSystem::LastWriteFailure();
    if (failure.path.IsEmpty() || failure.path.CompareNoCase(path) != 0)
        return "the write failed";
    switch (failure.kind) {
    case FileSystem::WriteFailure::kDiskFull: return "there is no room left on the disk";
    case FileSystem::WriteFailure::kCannotCreate: return "the folder refused a new file";
    case FileSystem::WriteFailure::kReadOnly: return "a file of that name is read only";
    case FileSystem::WriteFailure::kCannotReplace: return "the new file could not be put in its place";
    default: return "the write failed";
    }
}

}  // namespace

namespace {

// Rewrites the folder's type file with the entry of fileName taken out (newName empty) or
// renamed; see RemoveTypeFileEntry.
TypeFileRemoval RewriteTypeFileEntry(const CString& folder, const CString& fileName, const std::string& newName)
{
    const CString path = CFileUtils::WithBackslash(folder) + kTypeFile;
    if (!CFileUtils::FileExists(path))
        return TypeFileRemoval::kNoTypeFile;
    std::string text;
    if (!FileSystem::ReadWholeFile(path, text))
        return TypeFileRemoval::kFailed;

    const std::string target = Lower(fileName.GetString());
    std::string kept;
    kept.reserve(text.size() + newName.size());
    bool changed = false;
    bool dropSizeLine = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        start = end;
        if (dropSizeLine && !line.empty() && line[0] == kSizeMark) {
            dropSizeLine = false;
            continue;
        }
        dropSizeLine = false;
        const std::string name = EntryName(line);
        if (!target.empty() && Lower(name) == target) {
            changed = true;
            if (newName.empty()) {
                dropSizeLine = true;
                continue;
            }
            // Only the name changes: the flags, a "$preview" and the line end stay as they were.
            const std::size_t at = line.find('$') + 1;
            kept += line.substr(0, at) + newName + line.substr(at + name.size());
            continue;
        }
        kept += line;
    }
    if (!changed)
        return TypeFileRemoval::kNotListed;
    // Through a complete new copy that replaces the list only once it is whole: any failure
    // keeps the list as it was.
    return FileSystem::WriteWholeFile(path, kept.data(), kept.size()) ? TypeFileRemoval::kRemoved
                                                                     : TypeFileRemoval::kFailed;
}

}  // namespace

TypeFileRemoval RemoveTypeFileEntry(const CString& folder, const CString& fileName)
{
    return RewriteTypeFileEntry(folder, fileName, std::string());
}

TypeFileRemoval RenameTypeFileEntry(const CString& folder, const CString& fileName, const CString& newName)
{
    if (newName.IsEmpty())
        return TypeFileRemoval::kFailed;
    return RewriteTypeFileEntry(folder, fileName, newName.GetString());
}

namespace {

bool IsEntryLine(const std::string& line)
{
    std::size_t at = line[0] == '*' ? 1 : 0;
    const std::size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        ++at;
    return at > digits && at < line.size() && line[at] == '$' && Lower(line).find(".qtw", at) != std::string::npos;
}

}  // namespace

bool IsTypeFileDamaged(const CString& folder)
{
    const CString path = CFileUtils::WithBackslash(folder) + kTypeFile;
    if (!CFileUtils::FileExists(path))
        return false;
    std::string text;
    if (!FileSystem::ReadWholeFile(path, text))
        return false;  // not read now (held open elsewhere): nothing is known about it
    bool anyText = false;
    bool anyLine = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\t')
                return true;
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        anyText = true;
        if (line[0] == '#' || line[0] == '&' || IsEntryLine(line))
            anyLine = true;
    }
    return anyText && !anyLine;
}

unsigned long TypeFileFlagsOfGraphicType(int graphicType)
{
    switch (graphicType) {
    case 0: return 0x1;
    case 1: return 0x2;
    case 2: return 0x4;
    case 3: return 0x8;
    case 4: return 0x10;
    case 5: return 0x20;
    case 6: return 0x40;
    case 7: return 0x100000;
    case 10: return 0x800000;
    default: return 0;
    }
}

DamagedTypeFileAside KeepDamagedTypeFileAside(const CString& folderIn)
{
    const CString folder = CFileUtils::WithBackslash(folderIn);
    const CString path = folder + kTypeFile;
    DamagedTypeFileAside result;
    CString aside;
    for (int n = 1; n <= kMaxDamagedCopies && aside.IsEmpty(); ++n) {
        CString name = folder + kDamagedName;
        if (n > 1) {
            CString number;
            number.Format("%d", n);
            name += number;
        }
        name += kTypeFileExtension;
        if (!CFileUtils::FileExists(name))
            aside = name;
    }
    if (aside.IsEmpty() || !FileSystem::MoveEntry(path, aside))
        return result;
    result.aside = aside;

    // The folder's style files, as a folder scan finds them, make the new list. Without any
    // (a library not generated yet) the list holds only its version line: the folder stays a
    // template folder, and no list is ever left empty.
    std::string lines;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(folder + "*.qtw", name, status); more; more = finder.Next(name, status)) {
        if (status.folder || status.link || CFileUtils::GetExtension(name) != "qtw")
            continue;
        CTextFile style;
        if (!style.Open(FileSystem::NativePath(folder + name), 0))
            continue;
        const unsigned long flags = TypeFileFlagsOfGraphicType(style.ReadGraphicType());
        style.Close();
        if (!flags)
            continue;
        lines += std::to_string(flags) + "$" + name.GetString() + kLineEnd;
    }
    finder.Close();
    if (lines.empty())
        lines = std::string("#1") + kLineEnd;
    FileSystem::ClearLastWriteFailure();
    result.rebuilt = FileSystem::WriteWholeFile(path, lines.data(), lines.size());
    return result;
}

bool SetDamagedTypeFileAside(const CString& folder)
{
    if (!IsTypeFileDamaged(folder))
        return true;
    const DamagedTypeFileAside kept = KeepDamagedTypeFileAside(folder);
    if (kept.rebuilt) {
        AppUtilServices().InformWarningWithPath(IDS_GALLERY_TYPE_FILE_KEPT_ASIDE, kept.aside, 0, 0, 0, 0, 1, 1);
        return true;
    }
    if (!kept.aside.IsEmpty()) {
        // Set aside, but the folder is left without a list: its templates are not found until a
        // type-file check writes one.
        const CString path = CFileUtils::WithBackslash(folder) + kTypeFile;
        AppUtilServices().InformWarningWithPath(IDS_GALLERY_TYPE_FILE_NOT_REBUILT,
                                                "It is kept as " + kept.aside + ". " + path +
                                                    " could not be written: " + WriteFailureReason(path) + ".",
                                                0, 0, 0, 0, 1, 1);
        return true;
    }
    // Left where it is, it is found again by every later read: said the first time only.
    static std::mutex toldLock;
    static std::set<std::string> told;
    const CString path = CFileUtils::WithBackslash(folder) + kTypeFile;
    bool first;
    {
        const std::lock_guard<std::mutex> hold(toldLock);
        first = told.insert(Lower(static_cast<const char*>(path))).second;
    }
    if (first)
        AppUtilServices().InformWarningWithPath(IDS_GALLERY_TYPE_FILE_UNREADABLE, path, 0, 0, 0, 0, 1, 1);
    return false;
}
