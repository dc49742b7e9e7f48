// What the file layer builds over either platform's calls: deletes that never reach what a
// link leads to, the names of the working files this program makes beside a user's files and
// which of them are still in use, and the path helpers the layer's sources share.
#include "util/FilePlatform.h"

#include "util/FileSystemInternal.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace FileSystem {

bool NoLinkBelow(const char* base, const char* path) {
    if (!base || !path)
        return false;
    CString full = Backslashed(path), prefix = Backslashed(base);
    while (prefix.GetLength() > 1 && prefix[prefix.GetLength() - 1] == '\\')
        prefix = prefix.Left(prefix.GetLength() - 1);
    prefix += "\\";
    if (full.GetLength() <= prefix.GetLength() || full.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return false;
    CString at = prefix.Left(prefix.GetLength() - 1);
    CString rest = full.Mid(prefix.GetLength());
    for (int slash; (slash = rest.Find('\\')) >= 0; rest = rest.Mid(slash + 1)) {
        const CString part = rest.Left(slash);
        if (part.IsEmpty() || part == "." || part == "..")
            return false;
        at += "\\" + part;
        Status status;
        if (!GetStatus(at, status))
            return true;  // (a folder that is not there holds nothing to reach)
        if (status.link || !status.folder || LeadsElsewhere(at))
            return false;
    }
    return rest != "." && rest != "..";
}

namespace {
// Whether a call confined to base may act on path (no base: only its last component counts,
// which each primitive never follows). A refusal says so as a link loop does.
bool Confined(const char* base, const char* path) {
    if (!base || NoLinkBelow(base, path))
        return true;
#ifdef ELOOP
    errno = ELOOP;
#endif
    return false;
}

// Whether the entry is a link the platform shows as the file it leads to (Wine's view of a
// Unix link to a file): such an entry can only be left where it is.
bool HiddenLink(const char* path) {
#ifdef _WIN32
    return LeadsElsewhere(path);
#else
    (void)path;
    return false;
#endif
}

// Whether path is a link a write would go through: on the host the open itself refuses one
// (O_NOFOLLOW); on Windows a reparse point, or a link Wine shows as a plain file.
bool LinkItself(const char* path) {
#ifdef _WIN32
    Status status;
    return GetStatus(path, status) && (status.link || LeadsElsewhere(path));
#else
    (void)path;
    return false;
#endif
}

// The link verdict of both deletes; a plain file goes by removePlain.
Removal RemoveItself(const char* path, const char* base, bool (*removePlain)(const char*)) {
    if (!Confined(base, path))
        return Removal::kFailed;
#ifndef _WIN32
    // Here the one call gives every verdict without a look first: it removes a link itself
    // (leading anywhere or nowhere), refuses a folder and a missing entry, and no link shows as
    // a plain file. (The old files of every commit go this way.)
    return removePlain(path) ? Removal::kRemoved : Removal::kFailed;
#else
    Status status;
    const bool known = GetStatus(path, status);
    if (!known || status.link)  // (a link that leads nowhere has no status of its own)
        return RemoveLink(path) ? Removal::kRemoved : Removal::kFailed;
    if (status.folder)
        return Removal::kFailed;
    if (HiddenLink(path))
        return Removal::kLeftLink;
    return removePlain(path) ? Removal::kRemoved : Removal::kFailed;
#endif
}
}  // namespace

Removal RemoveFileItself(const char* path, const char* base) { return RemoveItself(path, base, RemoveEntryHere); }

Removal RecycleFileItself(const char* path) { return RemoveItself(path, nullptr, RecyclePlainFile); }

bool DeleteToRecycleBin(const char* path) { return RecycleFileItself(path) == Removal::kRemoved; }

bool RemoveFile(const char* path, const char* base) { return RemoveFileItself(path, base) == Removal::kRemoved; }

bool MoveEntry(const char* from, const char* to, const char* base) {
    if (!Confined(base, from) || !Confined(base, to) || HiddenLink(from))
        return false;
    return MoveEntryHere(from, to);
}

bool ReplaceEntry(const char* source, const char* target) {
    // A link the platform shows as a plain file is left as it is: the file it leads to is not
    // this folder's to replace.
    if (HiddenLink(source) || HiddenLink(target))
        return false;
    return ReplaceEntryHere(source, target);
}

bool CreateFolder(const char* path, const char* base) { return Confined(base, path) && CreateFolderHere(path); }

bool RemoveFolder(const char* path, const char* base) { return Confined(base, path) && RemoveFolderHere(path); }

std::FILE* OpenStream(const char* path, const char* mode, const char* base) {
    const bool writes = mode && std::strpbrk(mode, "wa+");
    if (writes && (!Confined(base, path) || LinkItself(path)))
        return nullptr;
    return OpenStreamHere(path, mode);
}

std::FILE* CreateNewStream(const char* path, const char* base) {
    return Confined(base, path) ? CreateNewStreamHere(path) : nullptr;
}

bool CreateEmptyFile(const char* path) { return !LinkItself(path) && CreateEmptyFileHere(path); }

CString InstanceFileName(const CString& path) {
    const int dot = path.ReverseFind('.');
    const int slash = path.ReverseFind('\\');
    const int at = dot > slash ? dot : path.GetLength();
    CString id;
    id.Format("-%lx", CurrentProcessId());
    return path.Left(at) + id + path.Mid(at);
}

namespace {
std::mutex g_liveNamesMutex;
std::set<std::string> g_liveNames;

std::string NameKey(const CString& path) {
    CString key = path;
    key.Replace('/', '\\');
    key.MakeLower();
    return std::string(key.GetString());
}

void Track(const CString& path) {
    std::lock_guard<std::mutex> lock(g_liveNamesMutex);
    g_liveNames.insert(NameKey(path));
}

bool IsTracked(const CString& path) {
    std::lock_guard<std::mutex> lock(g_liveNamesMutex);
    return g_liveNames.count(NameKey(path)) != 0;
}
}  // namespace

void Untrack(const CString& path) {
    if (path.IsEmpty())
        return;
    std::lock_guard<std::mutex> lock(g_liveNamesMutex);
    g_liveNames.erase(NameKey(path));
}

namespace {
CString SiblingName(const CString& path, const char* marker) {
    // (Writers on several threads take names at once: each count is handed out once.)
    static std::atomic<unsigned long> counter{0};
    CString name;
    name.Format("%s%s%lx-%lu", path.GetString(), marker, CurrentProcessId(), ++counter);
    return name;
}
}  // namespace

CString UniqueSiblingName(const CString& path, const char* marker) {
    for (;;) {
        const CString name = SiblingName(path, marker);
        Status status;
        if (!GetStatus(name, status)) {
            // In use from now until its file is gone: a clear-up of the folder leaves it.
            Track(name);
            return name;
        }
    }
}

CString NextSiblingName(const CString& path, const char* marker) {
    const CString name = SiblingName(path, marker);
    Track(name);
    return name;
}

bool IsStale(const CString& path, unsigned long process) {
    if (process == CurrentProcessId())
        return !IsTracked(path);
    return !ProcessRuns(process);
}

bool IsStaleWrite(const CString& path, unsigned long process) {
    if (process == CurrentProcessId())
        return !IsTracked(path);
    return !WriterRuns(path, process);
}

bool SiblingInUse(const CString& path, unsigned long process) { return !IsStale(path, process); }

bool SamePath(CString a, CString b) {
    a.Replace('/', '\\');
    b.Replace('/', '\\');
    return a.CompareNoCase(b) == 0;
}

bool Exists(const CString& path) {
    Status status;
    return GetStatus(path, status);
}

CString Backslashed(const CString& path) {
    CString p = path;
    p.Replace('/', '\\');
    return p;
}

CString FolderOf(const CString& path) {
    const CString p = Backslashed(path);
    const int slash = p.ReverseFind('\\');
    return slash > 0 ? p.Left(slash) : CString();
}

CString NameOf(const CString& path) {
    const CString p = Backslashed(path);
    return p.Mid(p.ReverseFind('\\') + 1);
}

}  // namespace FileSystem
