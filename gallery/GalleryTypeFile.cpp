#include "gallery/GalleryTypeFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bitmap/ImageImport.h"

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
// The copy the type-file check keeps of the list it rewrote last.
constexpr char kCheckBackupName[] = "qtwtypesOLD.twt";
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
    case FileSystem::WriteFailure::kChangedElsewhere: return "another program changed it since it was read";
    case FileSystem::WriteFailure::kHeldBack: return "a save cut short names it and was left as found for you to settle";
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
    // (Looked at before it is read: the list is replaced only while it holds what was read.)
    const FileSystem::FileLook look = FileSystem::LookAtFile(path);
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
    // The last entry taken out leaves the version line: an empty list is a damaged one.
    if (kept.find_first_not_of("\r\n") == std::string::npos)
        kept = std::string("#1") + kLineEnd;
    // Through a complete new copy that replaces the list only once it is whole: any failure
    // keeps the list as it was.
    return FileSystem::WriteWholeFile(path, kept.data(), kept.size(), look) ? TypeFileRemoval::kRemoved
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

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a line is whole as the writers end it: a version or group line, an entry line whose
// name runs to its ".qtw" (or "$preview"), or a size line closed by its mark. Only the last
// line of a file cut short can fail this.
bool IsWholeLine(const std::string& line)
{
    if (line.empty())
        return true;
    if (line[0] == '#' || line[0] == '&')
        return line.size() > 1;
    if (line[0] == kSizeMark)
        return line.size() > 2 && line.back() == kSizeMark;
    const std::string lower = Lower(line);
    return IsEntryLine(line) && (EndsWith(lower, ".qtw") || EndsWith(lower, ".qtw$preview"));
}

constexpr const char* kListedThumbnailExtensions[] = {".qgt", ".jpg"};
// The suffixes of a bar's states and end caps: their thumbnails are taken away once the bar's
// picture is made, and their entries are marked removed.
constexpr const char* kBarStateSuffixes[] = {"_over", "_on", "_clicked", "#2", "#3", "_right", "_left", "_bottom", "_top"};

bool HasThumbnail(const CString& folder, const CString& styleName)
{
    const CString base = folder + CFileUtils::RemoveExtension(styleName);
    for (const char* extension : kListedThumbnailExtensions)
        if (CFileUtils::FileExists(base + extension))
            return true;
    return false;
}

// How long after its files were written a graphic may still wait for its entry. Every writer
// writes a graphic's files first and its entry right after them (one commit), so a graphic
// newer than its list may be one whose entry is still to come: only for moments, and this
// leaves room for a slow machine. Past it the list lost the graphic, whatever the list's own
// time says (a list restored from a copy keeps the time it had).
constexpr std::time_t kEntryDueWithin = 10 * 60;

// Whether a graphic's entry may still be on its way: its files (its style file and its
// thumbnail) were last written since the list was, and only just now. A time ahead of the
// clock by more than that is no save under way either.
bool EntryMayBeComing(const CString& folder, const CString& styleName, std::time_t listWritten, std::time_t now)
{
    const CString base = folder + CFileUtils::RemoveExtension(styleName);
    FileSystem::Status status;
    if (!FileSystem::GetStatus(folder + styleName, status))
        return false;
    std::time_t newest = status.modified;
    for (const char* extension : kListedThumbnailExtensions)
        if (FileSystem::GetStatus(base + extension, status) && status.modified > newest)
            newest = status.modified;
    return newest >= listWritten && newest > now - kEntryDueWithin && newest < now + kEntryDueWithin;
}

// A list's lines as the galleries split them, at each line feed; a carriage return before it
// stays with its line (DropLineEnd).
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void DropLineEnd(std::string& line)
{
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// The folder's style files, as a folder scan finds them.
std::vector<CString> StyleFiles(const CString& folder)
{
    std::vector<CString> names;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(folder + "*.qtw", name, status); more; more = finder.Next(name, status))
        if (!status.folder && !status.link && CFileUtils::GetExtension(name) == "qtw")
            names.push_back(name);
    finder.Close();
    return names;
}

}  // namespace

TypeFileDamage FindTypeFileDamage(const CString& folderIn, const CString& entryToCome)
{
    const CString folder = CFileUtils::WithBackslash(folderIn);
    const CString path = folder + kTypeFile;
    if (!CFileUtils::FileExists(path))
        return TypeFileDamage::kNone;
    std::string text;
    if (!FileSystem::ReadWholeFile(path, text))
        return TypeFileDamage::kNone;  // not read now (held open elsewhere): nothing is known about it
    bool anyText = false;
    bool anyLine = false;
    bool ended = false;  // a blank line ends the list for the galleries
    std::set<std::string> listed;
    std::string last;
    for (std::string line : LinesOf(text)) {
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\t')
                return TypeFileDamage::kUnreadable;
        DropLineEnd(line);
        last = line;
        if (line.empty()) {
            ended = true;
            continue;
        }
        anyText = true;
        if (line[0] == '#' || line[0] == '&' || IsEntryLine(line))
            anyLine = true;
        if (!ended && IsEntryLine(line))
            listed.insert(Lower(EntryName(line[0] == '*' ? line.substr(1) : line)));
    }
    if (!anyText)
        return TypeFileDamage::kEmpty;
    if (!anyLine)
        return TypeFileDamage::kUnreadable;
    // Every writer ends its last line: a last line without its end that is not whole is where
    // the file was cut.
    if (text.back() != '\n' && !IsWholeLine(last))
        return TypeFileDamage::kCutShort;
    // A graphic of the folder (a style file with its thumbnail) that the galleries would not
    // find in the list, and whose entry is not on its way: the list lost it.
    FileSystem::Status list;
    if (!FileSystem::GetStatus(path, list))
        return TypeFileDamage::kNone;
    const std::string coming = Lower(static_cast<const char*>(entryToCome));
    const std::time_t now = std::time(nullptr);
    for (const CString& name : StyleFiles(folder))
        if (!listed.count(Lower(static_cast<const char*>(name))) && Lower(static_cast<const char*>(name)) != coming &&
            HasThumbnail(folder, name) &&
            !EntryMayBeComing(folder, name, list.modified, now))
            return TypeFileDamage::kTemplatesMissing;
    return TypeFileDamage::kNone;
}

bool IsTypeFileDamaged(const CString& folder)
{
    return FindTypeFileDamage(folder) != TypeFileDamage::kNone;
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

namespace {

constexpr std::uint32_t kThemeSetLocation = 0x1000000;
constexpr std::uint32_t kProjectLocation = 0x2000000;
constexpr int kNavBarType = 7;
constexpr std::int32_t kPhotoThumbnailSize = (80 << 16) | 80;

bool InProjectFolder(const CString& folder)
{
    return Lower(static_cast<const char*>(folder)).find("(project)") != std::string::npos;
}

// The flags the template's own entry has in its folder's list (the first entry whose name begins
// with the template's name), as a save into a project starts from; 0 when there is none.
std::uint32_t ListedTemplateFlags(const COptions::StyleOutline& style)
{
    const CString root = CFileUtils::WithBackslash(AppUtilServices().GetRootPath());
    const CString fileName = style.kiqFileName;
    std::vector<CString> candidates;
    if (!fileName.IsEmpty()) {
        if (fileName.Find(':') >= 0 || fileName.Left(1) == "\\")
            candidates.push_back(fileName);
        else if (root != "\\")
            candidates.push_back(root + fileName);
        if (!style.kiqPath.IsEmpty())
            candidates.push_back(CFileUtils::WithBackslash(style.kiqPath) + CFileUtils::GetFileName(fileName));
    }
    if (!style.kiqPath.IsEmpty())
        candidates.push_back(style.kiqPath);
    for (const CString& candidate : candidates) {
        if (!CFileUtils::FileExists(candidate))
            continue;
        const std::string title = Lower(static_cast<const char*>(CFileUtils::RemoveExtension(CFileUtils::GetFileName(candidate))));
        CTextFile list;
        if (title.empty() || !list.Open(FileSystem::NativePath(CFileUtils::GetFolder(candidate) + kTypeFile), 0))
            return 0;
        std::uint32_t found = 0;
        for (;;) {
            CString name;
            DWORD flags = 0;
            int size = 0;
            if (list.ReadEntry(&name, &flags, &size).IsEmpty())
                break;
            if (flags && Lower(static_cast<const char*>(name)).compare(0, title.size(), title) == 0) {
                found = static_cast<std::uint32_t>(flags);
                break;
            }
        }
        list.Close();
        return found;
    }
    return 0;
}

// Packed as the type-file check measures it: a photo's thumbnail counts as 80 x 80, and so does
// one that cannot be read. Taken from the picture's header: a folder of many graphics is listed
// without decoding one.
std::int32_t MeasureThumbnail(const CString& base)
{
    RECT box = {0, 0, 0, 0};
    if (!CFileUtils::FileExists(base + ".qgt") || !GetImageSizeFromHeader(base + ".qgt", &box) || box.right <= 0 ||
        box.bottom <= 0 || box.right > 0xFFFF || box.bottom > 0xFFFF)
        return kPhotoThumbnailSize;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(box.right) << 16) | static_cast<std::uint32_t>(box.bottom));
}

bool IsBarPart(const CString& styleName)
{
    const std::string title = Lower(static_cast<const char*>(CFileUtils::RemoveExtension(styleName)));
    for (const char* suffix : kBarStateSuffixes)
        if (EndsWith(title, suffix))
            return true;
    return false;
}

}  // namespace

std::uint32_t ComposeTypeFileFlags(int graphicType, bool navBar, unsigned textureCount, int firstStoryLineCount)
{
    std::uint32_t flags;
    if (navBar)
        flags = 0x100000;
    else if (graphicType == kNavBarType)
        flags = 0x1;  // a bar's type saved as a single graphic lists as a button
    else
        flags = TypeFileFlagsOfGraphicType(graphicType) ? static_cast<std::uint32_t>(TypeFileFlagsOfGraphicType(graphicType))
                                                        : 0xB0007Fu;
    flags |= textureCount > 1 ? 0x8000u : 0x4000u;
    if (firstStoryLineCount == 0)
        flags |= 0x80u;
    else if (firstStoryLineCount > 1)
        flags |= 0x400u;
    else
        flags |= 0x400780u;
    return flags | 0xF3800u;
}

std::uint32_t TypeFileFlagsOfStyle(const CString& folder, const COptions::StyleOutline& style)
{
    const std::uint32_t composed =
        ComposeTypeFileFlags(style.graphicType, style.navBar, style.textureCount, style.firstStoryLineCount);
    if (!InProjectFolder(folder))
        return (composed & 0xFFFFFFu) | kThemeSetLocation;
    // A graphic saved into a project carries its template's flags when its template's list
    // names it, with the project's location and the bar's type as it was saved.
    const std::uint32_t listed = ListedTemplateFlags(style);
    std::uint32_t bits = ((listed ? listed : composed) & 0xFFFFFFu) | kProjectLocation;
    if (style.navBar)
        bits = (bits & 0xFF5FFF80u) | 0x100000u;
    else if (style.graphicType == kNavBarType)
        bits = (bits & 0xFF4FFF81u) | 0x1u;
    return bits;
}

namespace {

// The flags of every whole entry line of a list's text (a removed entry, a line cut short or one
// without a graphic type gives none), by lower-case file name; the first line of a name counts.
void CollectListedFlags(const std::string& text, std::map<std::string, std::uint32_t>& flags)
{
    for (std::string line : LinesOf(text)) {
        DropLineEnd(line);
        if (line.empty() || line[0] == '*' || !IsWholeLine(line) || !IsEntryLine(line))
            continue;
        const std::size_t dollar = line.find('$');
        if (dollar > 10)
            continue;
        const unsigned long long value = std::stoull(line.substr(0, dollar));
        if (value == 0 || value > 0xFFFFFFFFull || !(value & 0xB0007Full))
            continue;
        flags.emplace(Lower(EntryName(line)), static_cast<std::uint32_t>(value));
    }
}

}  // namespace

std::string ListFolderAnew(const CString& folderIn, const std::string& previousList)
{
    const CString folder = CFileUtils::WithBackslash(folderIn);
    // What a list said of a graphic is the truest word on it (a library's list says more than
    // its style files: which of its textures count): the whole entries of the damaged list,
    // then those of the backup the last check kept. Only a graphic no list names is classified
    // from its style file.
    std::map<std::string, std::uint32_t> listed;
    CollectListedFlags(previousList, listed);
    std::string backup;
    if (FileSystem::ReadWholeFile(folder + kCheckBackupName, backup))
        CollectListedFlags(backup, listed);
    const std::uint32_t location = InProjectFolder(folder) ? kProjectLocation : kThemeSetLocation;
    // Without any style file (a library not generated yet) the list holds only its version
    // line: the folder stays a template folder, and no list is ever left empty.
    std::string lines = std::string("#1") + kLineEnd;
    for (const CString& name : StyleFiles(folder)) {
        const COptions::StyleOutline style = COptions::ReadStyleOutline(folder + name);
        const auto said = listed.find(Lower(static_cast<const char*>(name)));
        const std::uint32_t flags = said != listed.end() ? (said->second & 0xFFFFFFu) | location
                                                         : TypeFileFlagsOfStyle(folder, style);
        std::string entry = std::to_string(flags) + "$" + static_cast<const char*>(name);
        if (style.kind == COptions::StyleOutline::Kind::kPreview)
            entry += "$preview";
        const CString base = folder + CFileUtils::RemoveExtension(name);
        // A bar's state or end cap shows as part of its bar, not on its own: once the bar's
        // picture is made it has no thumbnail, and no entry a reader takes.
        if (!HasThumbnail(folder, name) && IsBarPart(name))
            continue;
        const std::int32_t size = MeasureThumbnail(base);
        lines += entry + kLineEnd;
        lines += kSizeMark + std::to_string(size) + kSizeMark + kLineEnd;
    }
    return lines;
}

std::vector<FolderGraphic> ListFolderGraphics(const CString& folderIn)
{
    const CString folder = CFileUtils::WithBackslash(folderIn);
    std::string previous;
    FileSystem::ReadWholeFile(folder + kTypeFile, previous);
    std::vector<FolderGraphic> graphics;
    std::string entry;
    for (std::string line : LinesOf(ListFolderAnew(folder, previous))) {
        DropLineEnd(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != kSizeMark) {
            entry = line;
            continue;
        }
        if (entry.empty())
            continue;
        FolderGraphic graphic;
        graphic.entry = entry;
        graphic.packedSize = static_cast<std::int32_t>(std::strtol(line.c_str() + 1, nullptr, 10));
        graphics.push_back(graphic);
        entry.clear();
    }
    return graphics;
}

DamagedTypeFileAside KeepDamagedTypeFileAside(const CString& folderIn, const char* base)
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
    // (A list that a commit cut short names stays at its name, as that commit's repair left it.)
    if (aside.IsEmpty() || FileSystem::HeldBack(path) || !FileSystem::MoveEntry(path, aside, base))
        return result;
    result.aside = aside;
    std::string previous;
    FileSystem::ReadWholeFile(aside, previous);
    const std::string lines = ListFolderAnew(folder, previous);
    FileSystem::ClearLastWriteFailure();
    result.rebuilt = FileSystem::WriteWholeFile(path, lines.data(), lines.size(), base);
    return result;
}

bool SetDamagedTypeFileAside(const CString& folder, const CString& entryToCome, const char* base)
{
    const TypeFileDamage damage = FindTypeFileDamage(folder, entryToCome);
    if (damage == TypeFileDamage::kNone)
        return true;
    const DamagedTypeFileAside kept = KeepDamagedTypeFileAside(folder, base);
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
    // Left where it is, it is found again by every later read: said the first time only. A list
    // that is only short of some entries is still read as it stands.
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
    return damage != TypeFileDamage::kUnreadable;
}
