#include "gallery/GalleryTypeFile.h"

#include <cstdio>
#include <string>

#include "util/FileSystem.h"
#include "util/FileUtils.h"

namespace {

constexpr char kTypeFile[] = "QTWTypes.twt";
constexpr char kSizeMark = '\xB6';

bool ReadWhole(const CString& path, std::string& text)
{
    std::FILE* file = FileSystem::OpenStream(path, "rb");
    if (!file)
        return false;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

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
    if (!ReadWhole(path, text))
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
