/*
 * Path helpers take strings apart and join them purely as text, cutting at the last backslash and
 * the last dot, while the file operations pass their work to FileSystem and turn its answers into
 * BOOLs, strings or a number. AppUtilServices supplies what depends on the running program: the
 * root path, the templates folder, display names and the question put to the user when a drive
 * does not answer. CFileFinder turns a First/Next search into one pull loop: Start, Next until it
 * returns false, then Close. DeleteFolderFiles and the recursive file search are built on that
 * loop.
 */
#include "util/FileUtils.h"

#include <cstdint>
#include <cstring>

#include "util/AppUtilServices.h"
#include "util/TextFilters.h"

#ifdef _WIN32
#include <windows.h>
#endif

IMPLEMENT_DYNAMIC(CFileUtils, CObject)
IMPLEMENT_DYNAMIC(CFileFinder, CObject)

namespace {

// Shell special folders whose display names the program shows for "\\" and "".
const int kCsidlDrives = 0x0011;
const int kCsidlNetwork = 0x0012;

// The unique-name search gives up after this many numbered candidates instead of spinning.
const int kMaxUniqueNumber = 1000000;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An empty prefix matches every text, so callers that cut the prefix off afterwards test it for
// emptiness where that matters.
bool StartsWithNoCase(const CString& text, const CString& prefix) {
    return text.GetLength() >= prefix.GetLength() &&
           text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

CString Lowered(const CString& text) {
    CString copy = text;
    copy.MakeLower();
    return copy;
}

// path without its trailing backslashes.
CString Trimmed(const CString& path) {
    // A drive root loses its backslash as well: "C:\" becomes "C:", and a path of backslashes
    // alone becomes empty.
    CString copy = path;
    copy.TrimRight('\\');
    return copy;
}

// The last "." of the path's last component, or -1. A dot in a folder name is no extension.
int ExtensionDot(const CString& path) {
    int dot = path.ReverseFind('.');
    // In "a.b\c" the dot is at 1 and the backslash at 3, so the dot belongs to the folder and the
    // file has no extension.
    if (dot <= 0 || dot < path.ReverseFind('\\'))
        return -1;
    return dot;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The position of the first ".." that is a whole path component, or -1.
int FindDotDotComponent(const CString& path) {
    // Names such as "a..b" contain the two dots without being a parent step, so both neighbours of
    // a hit must be separators or the ends of the text.
    for (int pos = path.Find(".."); pos >= 0; pos = path.Find("..", pos + 1)) {
        bool startsComponent = pos == 0 || IsSeparator(path[pos - 1]);
        bool endsComponent = pos + 2 == path.GetLength() || IsSeparator(path[pos + 2]);
        if (startsComponent && endsComponent)
            return pos;
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Path text

CString CFileUtils::GetExtension(const CString& path) {
    // A name without a dot and a name ending in one both give empty text, so the result does not
    // tell them apart.
    int dot = ExtensionDot(path);
    if (dot < 0)
        return CString();
    return Lowered(path.Mid(dot + 1));
}

CString CFileUtils::RemoveExtension(const CString& path) {
    int dot = ExtensionDot(path);
    return dot < 0 ? path : path.Left(dot);
}

CString CFileUtils::GetFileName(const CString& path) {
    // Without a backslash ReverseFind gives -1, and the + 1 turns that into 0, so a bare name
    // comes back whole. A path ending in a backslash gives empty text.
    return path.Mid(path.ReverseFind('\\') + 1);
}

CString CFileUtils::GetFolder(const CString& path) {
    // (The parent is shorter than path wherever there is one.)
    const CString parent = GetParentFolder(path);
    // GetParentFolder hands back its argument where it finds no parent, and that equality is the
    // signal here: "C:\a\b" gives "C:\a\", while "C:\" stays "C:\". A trailing backslash is not
    // counted, so "C:\a\b\" also gives "C:\a\".
    return parent == path ? path : parent + "\\";
}

CString CFileUtils::GetParentFolder(const CString& path) {
    const CString trimmed = Trimmed(path);
    int backslash = trimmed.ReverseFind('\\');
    if (backslash <= 0)
        return path;
    return trimmed.Left(backslash);
}

void CFileUtils::AddBackslash(CString& path) {
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
}

CString CFileUtils::WithBackslash(const CString& path) {
    CString copy = path;
    // Empty text stays empty, unlike in AddBackslash: a lone backslash would turn a name joined to
    // it from a relative path into one at the root of the drive.
    if (!copy.IsEmpty())
        AddBackslash(copy);
    return copy;
}

void CFileUtils::RemoveTrailingBackslash(CString& path) { path.TrimRight('\\'); }

CString CFileUtils::MakePath(const CString& folder, const CString& name, const CString& extension) {
    // The dot is put in here, so extension is passed without one. An empty folder gives just the
    // name and its extension.
    return WithBackslash(folder) + name + "." + extension;
}

CString CFileUtils::RemoveTrailingDigits(const CString& name) {
    CString copy = name;
    copy.TrimRight("0123456789");
    return copy;
}

BOOL CFileUtils::IsSameBaseName(const CString& path1, const CString& path2) {
    CString base1 = RemoveTrailingDigits(RemoveExtension(GetFileName(path1)));
    CString base2 = RemoveTrailingDigits(RemoveExtension(GetFileName(path2)));
    // "bar1.gif" and "BAR12.jpg" both come down to "bar" and match. "1.gif" and "2.gif" come down
    // to nothing, and two empty bases do not count as the same.
    return !base1.IsEmpty() && !base2.IsEmpty() && base1.CompareNoCase(base2) == 0;
}

BOOL CFileUtils::IsAbsolutePath(const CString& path) {
    if (path.GetLength() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':')
        return TRUE;
    // A single leading backslash is enough, so "\x" counts as absolute although it names no drive.
    return !path.IsEmpty() && path[0] == '\\';
}

BOOL CFileUtils::IsUNCPath(const CString& path) {
    return path.GetLength() >= 2 && path[0] == '\\' && path[1] == '\\';
}

BOOL CFileUtils::IsNetworkMachinePath(const CString& path) {
    // "\\server" passes; "\\server\share" and "\\server\" do not, as a further backslash follows
    // the first two.
    return IsUNCPath(path) && path.Find('\\', 2) < 0;
}

CString CFileUtils::GetDriveRoot(const CString& path) {
    if (path.GetLength() >= 2 && path[1] == ':')
        return path.Left(2) + "\\";
    return CString();
}

BOOL CFileUtils::IsSameDrive(const CString& path1, const CString& path2) {
    CString root = GetDriveRoot(path1);
    // A UNC path has no drive root here, so two UNC paths do not count as being on the same drive,
    // even when they are equal.
    return !root.IsEmpty() && root.CompareNoCase(GetDriveRoot(path2)) == 0;
}

CString CFileUtils::AddDriveLetter(const CString& path, char drive) {
    if (path.Find(':') >= 0)
        return path;
    CString result;
    result.Format("%c:%s", drive, static_cast<LPCTSTR>(path));
    return result;
}

CString CFileUtils::MakeAbsolutePath(const CString& path) {
    if (path.IsEmpty() || IsAbsolutePath(path))
        return path;
    // The two are joined without a separator, so the root path has to end in a backslash of its
    // own.
    return AppUtilServices().GetRootPath() + path;
}

// Gives path as seen from the folder base, empty text when no relative path leads there, and path
// unchanged when base is empty. From "C:\site\pages" to "C:\site\img\a.gif" the shared part ends
// at the backslash at 7; one folder of base is left, which gives "..\img\a.gif".
CString CFileUtils::MakeRelativePath(const CString& path, const CString& base) {
    if (base.IsEmpty())
        return path;
    CString folder = WithBackslash(base);
    if (path.IsEmpty() || LowerAscii(path[0]) != LowerAscii(folder[0]))
        return CString();  // another drive

    // A relative path cannot climb from one server or share to another, and the test of the first
    // character sees only the backslash that UNC paths have in common. Server and share therefore
    // have to match as whole names before the prefixes are compared.
    if (IsUNCPath(path) && IsUNCPath(folder) && path.GetLength() > 2 && folder.GetLength() > 2) {
        // Server, then share: \\server\share\...
        int pathEnd = 2, folderEnd = 2;
        // The first pass compares the server names, the second the shares. When either path ends
        // within a name there is nothing further to compare.
        for (int part = 0; part < 2; ++part) {
            int pathNext = path.Find('\\', pathEnd);
            int folderNext = folder.Find('\\', folderEnd);
            CString pathName = pathNext < 0 ? path.Mid(pathEnd) : path.Mid(pathEnd, pathNext - pathEnd);
            CString folderName =
                folderNext < 0 ? folder.Mid(folderEnd) : folder.Mid(folderEnd, folderNext - folderEnd);
            if (pathName.CompareNoCase(folderName) != 0)
                return CString();
            if (pathNext < 0 || folderNext < 0)
                break;
            pathEnd = pathNext + 1;
            folderEnd = folderNext + 1;
        }
    }

    // The shared part has to end at a backslash, not at the last equal character: "C:\site\page1"
    // and "C:\site\page2" share the letters "page", but only the folder "C:\site\".
    int common = 0;
    int lastBackslash = -1;
    while (common < path.GetLength() && common < folder.GetLength() &&
           LowerAscii(path[common]) == LowerAscii(folder[common])) {
        if (path[common] == '\\')
            lastBackslash = common;
        ++common;
    }

    CString result;
    // Each backslash left in folder closes one folder of base that has to be climbed out of, which
    // is why folder was given its trailing backslash first.
    for (int i = lastBackslash + 1; i < folder.GetLength(); ++i)
        if (folder[i] == '\\')
            result += "..\\";
    return result + path.Mid(lastBackslash + 1);
}

// Takes out one "name\.." pair per round until none is left or the first ".." has nothing to
// cancel. In "a\b\..\c" the dots are at 4 and the separator before "b" at 1, so five characters go
// from 1 on and "a\c" remains. Each round shortens the text, so the loop ends.
CString CFileUtils::CollapseDotDot(const CString& path) {
    CString result = path;
    for (;;) {
        int dots = FindDotDotComponent(result);
        // ".." must follow a component of its own, which must itself follow a separator.
        if (dots < 3)
            return result;
        int componentEnd = dots - 1;  // the separator before ".."
        int separator = componentEnd - 1;
        while (separator >= 0 && !IsSeparator(result[separator]))
            --separator;
        // Stops at a component with no separator before it, such as the drive in "C:\..\x", and at
        // an empty one between two separators.
        if (separator < 0 || separator + 1 == componentEnd)
            return result;
        result.Delete(separator, dots + 2 - separator);
    }
}

CString CFileUtils::MakeDisplayPath(const CString& path) {
    CAppUtilServices& services = AppUtilServices();
    CString result = path;
    if (result == "\\\\")
        result = services.GetSpecialFolderDisplayName(kCsidlNetwork);
    else if (result.IsEmpty())
        result = services.GetSpecialFolderDisplayName(kCsidlDrives);
    else if (IsNetworkMachinePath(result))
        result = result.Mid(2);

    CString root = services.GetRootPath();
    // Inside the root the display drops the root and then the templates folder. With root
    // "C:\App\" and templates "C:\App\Templates", the path "C:\App\Templates\Blue\a.gif" shows as
    // "Blue\a.gif". The templates path is cut by the same root first, so that both are compared
    // from the same starting point.
    if (!root.IsEmpty() && StartsWithNoCase(result, root)) {
        result = result.Mid(root.GetLength());
        CString templates = Trimmed(services.GetTemplatesFolder());
        if (StartsWithNoCase(templates, root))
            templates = templates.Mid(root.GetLength());
        int n = templates.GetLength();
        // Only a whole folder name: "TWTemplatesOld\x" stays as it is.
        if (n > 0 && result.GetLength() > n && StartsWithNoCase(result, templates) &&
            result[n] == '\\')
            result = result.Mid(n + 1);
    }
    return result;
}

BOOL CFileUtils::MakeValidFileName(CString* name, BOOL keepSpaces, BOOL keepDots) {
    if (!name)
        return FALSE;
    // The separator flag keeps runs of white space down to one character, and none at the start.
    bool separatorAllowed = true;
    CString result;
    // A dropped character does not set separatorAllowed again, so white space on both sides of it
    // still counts as one run: "a , b" without dots but with spaces gives "a b". A tab becomes a
    // space when spaces are kept; a line break becomes "_" either way.
    for (int i = 0; i < name->GetLength(); ++i) {
        const char c = (*name)[i];
        if (c == '\t' || c == ' ' || c == '\r' || c == '\n') {
            if (separatorAllowed)
                result += (keepSpaces && (c == '\t' || c == ' ')) ? ' ' : '_';
            separatorAllowed = false;
        } else if (!IsInvalidNameChar(c) && (keepDots || (c != '.' && c != ','))) {
            result += c;
            separatorAllowed = true;
        }
    }
    // Trimming comes before the test for emptiness, so a name of kept spaces alone also ends up
    // with the fallback name.
    result.Trim();
    if (result.IsEmpty())
        result = "Graphic";
    *name = result;
    return TRUE;
}

BOOL CFileUtils::IsPlaceholderName(const CString& name) {
    // An empty name passes too, as there is no character to refuse it.
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] != '-' && name[i] != '_')
            return FALSE;
    return TRUE;
}

CString CFileUtils::ExtensionForGraphicType(int exportType) {
    return exportType == 1 ? "jpg" : exportType == 4 ? "png" : "gif";
}

BOOL CFileUtils::IsProjectFolder(const CString& path) {
    // The tag is looked for in the whole path, so whatever lies inside a tagged folder counts as
    // well, not just the folder itself.
    return Lowered(path).Find(Lowered(LoadAppString(IDS_UTIL_PROJECT_TAG, "(Project)"))) >= 0;
}

BOOL CFileUtils::IsThemeFolder(const CString& path) {
    return Lowered(path).Find(Lowered(LoadAppString(IDS_UTIL_THEME_TAG, "(Theme)"))) >= 0;
}

// ---------------------------------------------------------------------------------------------
// URLs

namespace {

bool IsLabelChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-';
}

// "www.example.com", "a.b.c/page": at least three dot-separated labels, then the end, "/", ":"
// or a backslash.
bool IsHostLike(const CString& text) {
    int n = text.GetLength();
    int i = 0;
    while (i < n && IsLabelChar(text[i]))
        ++i;
    if (i == 0 || i == n)
        return false;
    int dots = 0;
    while (i < n && text[i] == '.') {
        int start = ++i;
        while (i < n && IsLabelChar(text[i]))
            ++i;
        if (i == start)
            return false;
        ++dots;
    }
    if (dots < 2)
        return false;
    return i == n || text[i] == '/' || text[i] == ':' || text[i] == '\\';
}

}  // namespace

BOOL CFileUtils::IsURL(const CString& text, BOOL* hasScheme) {
    static const char* const kSchemes[] = {"http", "https", "ftp",   "mailto", "rtsp",
                                           "ldap", "sip",   "pop",   "nfs",    "imap",
                                           "vemmi", "nntp", "news",  "gopher"};
    if (hasScheme)
        *hasScheme = FALSE;
    int colon = text.Find(':');
    if (colon >= 2) {
        CString scheme = text.Left(colon);
        for (const char* known : kSchemes) {
            if (scheme.CompareNoCase(known) == 0) {
                if (hasScheme)
                    *hasScheme = TRUE;
                return TRUE;
            }
        }
    }
    return IsHostLike(text);
}

CString CFileUtils::URLToPath(const CString& text) {
    if (text.IsEmpty())
        return text;
    CString path = text;
    path.Replace('/', '\\');
    path.Replace('|', ':');
    if (!path.IsEmpty() && path[path.GetLength() - 1] == '\\')
        path.Delete(path.GetLength() - 1);
    if (path.Left(5) == "file:") {
        path = path.Mid(5);
        if (path.Left(3) == "\\\\\\")
            path = path.Mid(3);
    }
    path.Replace("%20", " ");
    return path;
}

// ---------------------------------------------------------------------------------------------
// File system

namespace {
// Whether path is there and its status says so.
template <class Says>
BOOL StatusSays(const CString& path, Says says) {
    FileSystem::Status status;
    return FileSystem::GetStatus(path, status) && says(status);
}

bool CanOpenForReading(const CString& path) {
    std::FILE* f = FileSystem::OpenStream(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}
}  // namespace

// A missing path fails all three tests, so FALSE from FileExists does not mean a folder is there,
// nor FALSE from IsReadOnly that the file can be written.
BOOL CFileUtils::FileExists(const CString& path) { return StatusSays(path, [](auto& s) { return !s.folder; }); }
BOOL CFileUtils::FolderExists(const CString& path) { return StatusSays(path, [](auto& s) { return s.folder; }); }
BOOL CFileUtils::IsReadOnly(const CString& path) { return StatusSays(path, [](auto& s) { return s.readOnly; }); }

// Files are opened first, so one that exists but cannot be read counts as absent. An absent path1
// is not newer than anything, an absent path2 is older than any readable path1, and equal times
// give FALSE.
BOOL CFileUtils::IsFileNewer(const CString& path1, const CString& path2) {
    if (!CanOpenForReading(path1))
        return FALSE;
    if (!CanOpenForReading(path2))
        return TRUE;
    FileSystem::Status status1, status2;
    if (!FileSystem::GetStatus(path1, status1))
        return FALSE;
    if (!FileSystem::GetStatus(path2, status2))
        return TRUE;
    return status1.modified > status2.modified;
}

BOOL CFileUtils::GetModifiedTime(const CString& path, CTime& time) {
    FileSystem::Status status;
    if (!FileSystem::GetStatus(path, status))
        return FALSE;
    // time is set only on success; after FALSE it still holds what the caller put there.
    time = CTime(status.modified);
    return TRUE;
}

BOOL CFileUtils::SetModifiedTime(const CString& path, const CTime& time) {
    FileSystem::Status status;
    return FileSystem::GetStatus(path, status) && FileSystem::SetModifiedTime(path, time.GetTime());
}

BOOL CFileUtils::SameModifiedTime(const CString& path1, const CString& path2) {
    CTime time1, time2;
    // Two missing files do not count as having the same time, because both times have to be
    // obtained first.
    return GetModifiedTime(path1, time1) && GetModifiedTime(path2, time2) && time1 == time2;
}

// Adds up a few sampled bytes, so different files can share a signature. The sum starts at 1,
// which keeps an empty file (1) apart from a failure (0).
DWORD CFileUtils::QuickFileSignature(const CString& path) {
    FileSystem::Status status;
    std::FILE* f = FileSystem::OpenStream(path, "rb");
    if (!f)
        return 0;
    if (!FileSystem::GetStatus(path, status)) {
        std::fclose(f);
        return 0;
    }
    // Fifteen bytes at offsets L/16, L/8, L/4 ... sampled cheaply; once an offset passes the
    // end, the last byte read counts again. An empty file reads nothing and counts 0.
    const std::int64_t length = status.size;
    // For 1600 bytes the offsets are 100, 200, 400 and 800; the next, 1600, is past the end, so
    // the byte at 800 is added twelve times in all. Below 16 bytes the offset is 0 and doubling
    // leaves it there, so the first byte counts fifteen times.
    std::int64_t offset = (length - length % 16) / 16;
    DWORD sum = 1;
    unsigned lastByte = 0;
    for (int i = 0; i < 15; ++i) {
        if (offset < length) {
            // fseek takes a long, which has 32 bits on Windows. A larger offset is not sought, and
            // the byte read before it counts again.
            if (offset <= 0x7FFFFFFF && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0) {
                int c = std::fgetc(f);
                if (c != EOF)
                    lastByte = static_cast<unsigned>(c);
            }
            offset *= 2;
        }
        sum += lastByte;
    }
    std::fclose(f);
    return sum;
}

// Makes the folder that holds path, not path itself: for "C:\a\b\c.gif" it sees to "C:\a\b". The
// recursion climbs until a folder exists and creates the missing ones on the way back, outermost
// first.
BOOL CFileUtils::CreateFolder(const CString& path, BOOL createParents) {
    const CString trimmed = Trimmed(path);
    CString folder = GetFolder(trimmed);
    if (FolderExists(folder))
        return TRUE;
    // When GetFolder returns its own argument there is no parent left to climb to, and this ends
    // the recursion. Without createParents the call only tells whether the folder is there.
    if (folder == trimmed || !createParents)
        return FALSE;
    if (!CreateFolder(folder, TRUE))
        return FALSE;
    FileSystem::CreateFolder(Trimmed(folder));
    // Report what is there, not what was attempted: a failed creation is a failure.
    return FolderExists(folder);
}

// Deletes the files directly in folder. Sub-folders are passed over without making the result
// false, and hidden files stay, as CFileFinder does not list them.
BOOL CFileUtils::DeleteFolderFiles(const CString& folder, BOOL removeFolder) {
    const CString self = Trimmed(folder);
    FileSystem::Status status;
    if (FileSystem::GetStatus(self, status) && (status.link || FileSystem::LeadsElsewhere(self))) {
        // A link to a folder elsewhere: what it leads to is not this folder's to empty. The link
        // itself goes when the folder was to go.
        return removeFolder && FileSystem::RemoveLink(self);
    }
    // Every removal goes through the folder that holds this one, which is opened as itself: the
    // folder swapped for a link meanwhile is never gone through.
    const CString base = GetParentFolder(self);
    CFileFinder finder;
    finder.Start(WithBackslash(folder) + "*.*");
    CString name;
    BOOL isFolder = FALSE;
    BOOL ok = TRUE;
    // One file that cannot be removed does not stop the loop; the rest still go and the failure is
    // kept in ok.
    while (finder.Next(name, isFolder)) {
        // (A link goes as a link; one that cannot stays, and the delete reports failure.)
        if (!isFolder && FileSystem::RemoveFileItself(WithBackslash(self) + name, base) != FileSystem::Removal::kRemoved)
            ok = FALSE;
    }
    // The search is shut before the folder is removed, since Windows does not let a folder go
    // while a search handle on it is open.
    finder.Close();
    if (removeFolder && !FileSystem::RemoveFolder(self, base))
        ok = FALSE;
    return ok;
}

namespace {

// Searches depth first: a sub-folder is entered as soon as it is listed, so the first match in
// listing order wins, not the one nearest the top. extension and namePart must already be in lower
// case, as only name is lowered here.
CString FindFileIn(const CString& folder, const CString& name, const CString& extension,
                   const CString& namePart) {
    // Every entry is listed so that the search descends into all sub-folders; the tests below
    // pick the files.
    CFileFinder finder;
    finder.Start(folder + "\\*");
    CString entry;
    BOOL isFolder = FALSE, isLink = FALSE;
    while (finder.Next(entry, isFolder, isLink)) {
        if (isFolder) {
            // A folder link is not followed: one leading back up the tree would never end.
            if (entry.IsEmpty() || entry[0] == '.' || isLink)
                continue;
            CString found = FindFileIn(folder + "\\" + entry, name, extension, namePart);
            if (!found.IsEmpty())
                return found;
            continue;
        }
        int dot = entry.ReverseFind('.');
        CString entryExtension = dot < 0 ? CString() : Lowered(entry.Mid(dot + 1));
        CString entryBase = Lowered(dot < 0 ? entry : entry.Left(dot));
        if (extension != "*" && entryExtension != extension)
            continue;
        // A given namePart replaces the test of name altogether: with "nav" the file "topnav1.gif"
        // matches whatever name says.
        if (!namePart.IsEmpty()) {
            if (entryBase.Find(namePart) < 0)
                continue;
        } else if (name != "*" && entryBase != Lowered(name)) {
            continue;
        }
        return folder + "\\" + entry;
    }
    return CString();
}

}  // namespace

CString CFileUtils::FindFileRecursive(const CString& folder, const CString& name,
                                      const CString& extension, const CString& namePart) {
    // The folder keeps its case: names compare without case, but the file system may not.
    CString ext = Lowered(extension);
    // Extensions of entries are compared without their dot, so ".GIF" and "gif" have to come to
    // the same text.
    ext.TrimLeft('.');
    return FindFileIn(Trimmed(folder), name, ext, Lowered(namePart));
}

BOOL CFileUtils::RenameFile(const CString& path, const CString& newName) {
    const CString source = Trimmed(path);
    // newName is a bare name put behind the folder of source, so the entry stays in its folder. A
    // source without a backslash gives an empty folder part.
    return FileSystem::MoveEntry(source, source.Left(source.ReverseFind('\\') + 1) + Trimmed(newName));
}

BOOL CFileUtils::ClearAttributes(const CString& path) { return !path.IsEmpty() && FileSystem::ClearAttributes(path); }

BOOL CFileUtils::DeleteToRecycleBin(const CString& path) {
    return !path.IsEmpty() && FileSystem::RecycleFileItself(path) == FileSystem::Removal::kRemoved;
}

// Returns path itself when it is free, otherwise the first free numbered name, or empty text on
// failure. Nothing is created, so a name is not reserved: two calls without a file written in
// between can give the same one.
CString CFileUtils::MakeUniqueFileName(const CString& path) {
    if (!FileExists(path))
        return path;
    CAppUtilServices& services = AppUtilServices();
    if (!services.HasOperationsManager()) {
        services.SetInternalError(1058, "FileUtils.cpp");
        return CString();
    }
    int backslash = path.ReverseFind('\\');
    CString folder = path.Left(backslash + 1);
    CString fileName = path.Mid(backslash + 1);
    int dot = fileName.ReverseFind('.');
    CString name = dot < 0 ? fileName : fileName.Left(dot);
    CString extension = dot < 0 ? CString() : fileName.Mid(dot);

    // A navigation bar's state files keep their "_off" behind the number: bar_off.gif gives
    // bar1_off.gif, so its sister state files still pair with it.
    if (services.IsNavBarMode() && name.GetLength() > 4 && name.Right(4) == "_off") {
        name = name.Left(name.GetLength() - 4);
        extension = "_off" + extension;
    }
    // An existing number is replaced, not extended: a taken "bar7.gif" tries "bar1.gif" first and
    // not "bar71.gif", and the lowest free number is used.
    name = RemoveTrailingDigits(name);
    for (int n = 1; n <= kMaxUniqueNumber; ++n) {
        CString candidate;
        candidate.Format("%s%s%d%s", static_cast<LPCTSTR>(folder), static_cast<LPCTSTR>(name), n,
                         static_cast<LPCTSTR>(extension));
        if (!FileExists(candidate))
            return candidate;
    }
    return CString();
}

// Returns only when the drive answers or the user gives up, so the call can wait on a question.
// For "C:\a\b" the root "C:\" is probed and "C:" is shown; a path without a colon is probed whole.
BOOL CFileUtils::EnsureDriveReady(const CString& path) {
    int colon = path.Find(':');
    CString drive = colon < 0 ? path : path.Left(colon + 1);
    // A drive is probed at its root: "C:" alone names the current folder of the drive.
    CString probe = colon < 0 ? drive : drive + "\\";
    for (;;) {
        FileSystem::Status status;
        if (FileSystem::GetStatus(probe, status))
            return TRUE;
        const unsigned kind = FileSystem::DriveKind(probe);  // 2 removable, 5 CD
        const UINT message = kind == 2 ? IDS_UTIL_INSERT_DISK : kind == 5 ? IDS_UTIL_INSERT_CD : IDS_UTIL_DRIVE_ERROR;
        int choice = AppUtilServices().InformWarningWithPath(message, drive, IDS_UTIL_RETRY,
                                                             IDS_UTIL_CANCEL, 0, 0, 1, 2);
        // Only the answer 1 goes round again; every other one ends the wait with FALSE.
        if (choice != 1)
            return FALSE;
    }
}

BOOL CFileUtils::IsFolderWritable(const CString& folder) {
    // The drive comes first, so the user may be asked for a disk before the write test, which is
    // skipped if the drive stays unready.
    return EnsureDriveReady(folder) && FileSystem::FolderTakesNewFile(folder);
}

CString CFileUtils::SystemErrorText(unsigned long error, const CString& subject) {
    CString text;
    if (error == 0)
        return text;
#ifdef _WIN32
    // The inserts are left as they are and the subject put in here: FormatMessage would read
    // any further insert's argument from a list the caller never gave.
    char buffer[512] = {};
    // A message that does not fit the buffer makes the call fail, and the text then stays empty.
    if (::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error), 0,
                         buffer, sizeof buffer, nullptr))
        text = buffer;
#else
    text = std::strerror(static_cast<int>(error));
#endif
    if (!subject.IsEmpty())
        text.Replace("%1", subject);
    // Windows ends its messages with a line break, which would otherwise show up in the middle of
    // the caller's text.
    text.TrimRight();
    return text;
}

CString CFileUtils::SystemErrorReason(unsigned long error, const CString& subject) {
    CString reason = SystemErrorText(error, subject);
    // Full stops and spaces are taken off in any mixture, so a stop hidden behind a space goes
    // too.
    while (!reason.IsEmpty() && (reason.Right(1) == "." || reason.Right(1) == " "))
        reason = reason.Left(reason.GetLength() - 1);
    return reason;
}

CString CFileUtils::GetSystemTempPath() { return FileSystem::GetSystemTempPath(); }

CString CFileUtils::GetUserDataFolder() {
    CString base = FileSystem::GetLocalAppDataFolder();
    if (base.IsEmpty())
        return CString();
    CString folder = Trimmed(base) + "\\Barwright";
    // The folder is made when it is first asked for. The result has no trailing backslash and is
    // empty when the folder can be neither found nor created.
    if (!FolderExists(folder) && !FileSystem::CreateFolder(folder))
        return CString();
    return folder;
}

namespace {
BOOL SpecialFolderName(int folder, CString* name) {
    if (name)
        *name = AppUtilServices().GetSpecialFolderDisplayName(folder);
    // A null name and an empty display name both give FALSE.
    return name && !name->IsEmpty();
}
}  // namespace

BOOL CFileUtils::GetNetworkFolderName(CString* name) { return SpecialFolderName(kCsidlNetwork, name); }

BOOL CFileUtils::GetComputerFolderName(CString* name) { return SpecialFolderName(kCsidlDrives, name); }

// ---------------------------------------------------------------------------------------------
// CFileFinder

CFileFinder::CFileFinder() : m_started(FALSE) {}

// Leaving a loop early, as the recursive search does on a match, still closes the search through
// this.
CFileFinder::~CFileFinder() { Close(); }

// Only stores the pattern; nothing is opened until the first Next. An earlier search is closed
// first, so one finder can be used again.
void CFileFinder::Start(const CString& pattern) {
    Close();
    m_pattern = pattern;
}

BOOL CFileFinder::Next(CString& name, BOOL& isFolder) {
    BOOL isLink = FALSE;
    return Next(name, isFolder, isLink);
}

BOOL CFileFinder::Next(CString& name, BOOL& isFolder, BOOL& isLink) {
    for (;;) {
        CString entry;
        FileSystem::Status status;
        // m_started chooses between opening the search and going on with it. It stays set after
        // the end, so a further Next does not begin the list again; Start or Close clears it.
        const bool found = m_started ? m_search.Next(entry, status) : m_search.First(m_pattern, entry, status);
        m_started = TRUE;
        if (!found) {
            m_search.Close();
            name.Empty();
            isFolder = FALSE;
            isLink = FALSE;
            return FALSE;
        }
        // Skipped entries stay inside the loop, so a false result means the end of the list and
        // not an entry left out.
        if (status.hidden || entry == "." || entry == "..")
            continue;
        name = entry;
        isFolder = status.folder ? TRUE : FALSE;
        isLink = status.link ? TRUE : FALSE;
        return TRUE;
    }
}

void CFileFinder::Close() {
    m_search.Close();
    m_started = FALSE;
}
