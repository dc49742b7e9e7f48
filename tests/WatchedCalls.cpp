// The file layer's system calls watched for the tests (tests/WatchedCalls.h): while a CallFaults
// is set, every entry of the layer's table (util/FilePlatformCalls.h) asks the faults first and
// reports what the system did.
#include "tests/WatchedCalls.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "util/FileLayerWatched.h"

#ifdef _WIN32
#include <winternl.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#endif

namespace FileSystem {

bool CallFaults::Fails(SystemCall, const CString&, const CString&, bool&) { return false; }
void CallFaults::Done(SystemCall, const CString&, const CString&) {}

namespace {
std::atomic<CallFaults*> g_callFaults{nullptr};  // a test's own
std::atomic<CallFaults*> g_seamCalls{nullptr};   // the seams' (SetLayerFaults)

// What the watched calls ask and report.
bool CallFails(SystemCall call, const CString& path, const CString& to, bool& diskFull) {
    diskFull = false;
    for (CallFaults* faults : {g_seamCalls.load(), g_callFaults.load()})
        if (faults && faults->Fails(call, path, to, diskFull))
            return true;
    return false;
}

void CallDone(SystemCall call, const CString& path, const CString& to) {
    for (CallFaults* faults : {g_seamCalls.load(), g_callFaults.load()})
        if (faults)
            faults->Done(call, path, to);
}

// One shape for every entry of the table.
// How a call of the platform's says it failed: on Windows FALSE or INVALID_HANDLE_VALUE, on the
// host -1 (a count, a descriptor or 0 else) or a null listing.
template <class Result>
struct CallAnswer {
#ifdef _WIN32
    static Result Failed() { return FALSE; }
    static bool Done(Result result) { return result != FALSE; }
#else
    static Result Failed() { return -1; }
    static bool Done(Result result) { return result >= 0; }
#endif
};
#ifdef _WIN32
template <>
struct CallAnswer<HANDLE> {
    static HANDLE Failed() { return INVALID_HANDLE_VALUE; }
    static bool Done(HANDLE handle) { return handle != INVALID_HANDLE_VALUE; }
};
#else
template <class Listing>
struct CallAnswer<Listing*> {
    static Listing* Failed() { return nullptr; }
    static bool Done(Listing* listing) { return listing != nullptr; }
};
#endif

// Whether the faults refuse the call (its paths in the program's form): the system error is
// then that of a full disk or of a failing one.
inline bool Refused(SystemCall call, const CString& path, const CString& to = CString()) {
    bool diskFull = false;
    if (!CallFails(call, path, to, diskFull))
        return false;
#ifdef _WIN32
    SetSystemError(diskFull ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
#else
    SetSystemError(diskFull ? ENOSPC : EIO);
#endif
    return true;
}

// The system's answer to a call, reported to the faults as done where it is one (the system
// error left as the call left it).
template <class Result>
Result Reported(Result result, SystemCall call, const CString& path, const CString& to = CString()) {
    if (CallAnswer<Result>::Done(result)) {
        const SystemError error = LastSystemError();
        CallDone(call, path, to);
        SetSystemError(error);
    }
    return result;
}

// A watched call (a create, an open, a write, a flush, a move, a delete, a change): refused at
// its fault point, or made by system() and reported where the system did it. to: a move's new
// name.
template <class System>
auto Watched(SystemCall call, const CString& path, const CString& to, System system) -> decltype(system()) {
    return Refused(call, path, to) ? CallAnswer<decltype(system())>::Failed() : Reported(system(), call, path, to);
}
template <class System>
auto Watched(SystemCall call, const CString& path, System system) -> decltype(system()) {
    return Watched(call, path, CString(), system);
}
// A watched look (a status, a listing): refused at its fault point, or made; nothing to report.
template <class System>
auto Looked(SystemCall call, const CString& path, System system) -> decltype(system()) {
    return Refused(call, path) ? CallAnswer<decltype(system())>::Failed() : system();
}

// The entries the watched calls opened, known by their handles (descriptors on the host), so
// that a write, a flush or a lock names its entry and a delete through a handle says whether it
// removes a folder.
template <class Handle>
class OpenedEntries {
public:
    // h (where the open succeeded), known from now on as the entry of path.
    Handle Opened(Handle h, const CString& path, bool folder = false) {
        if (CallAnswer<Handle>::Done(h)) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_entries[h] = {path, folder};
        }
        return h;
    }
    void Closed(Handle h) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.erase(h);
    }
    CString PathOf(Handle h) { return Find(h).first; }
    bool IsFolder(Handle h) { return Find(h).second; }

private:
    std::pair<CString, bool> Find(Handle h) {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_entries.find(h);
        return found == m_entries.end() ? std::pair<CString, bool>() : found->second;
    }
    std::mutex m_lock;
    std::map<Handle, std::pair<CString, bool>> m_entries;
};

const SystemCalls& kPlatformCalls = PlatformCalls();

#ifdef _WIN32
OpenedEntries<HANDLE> g_opened;

HANDLE WINAPI WatchedCreateFile(LPCSTR p, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                DWORD flags, HANDLE model) {
    const CString path(p);
    return Watched(disposition == OPEN_EXISTING ? SystemCall::kOpen : SystemCall::kCreate, path, [&] {
        return g_opened.Opened(kPlatformCalls.createFile(p, access, share, security, disposition, flags, model), path);
    });
}
BOOL WINAPI WatchedCloseHandle(HANDLE h) {
    g_opened.Closed(h);
    return kPlatformCalls.closeHandle(h);
}
BOOL WINAPI WatchedWriteFile(HANDLE h, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped) {
    return Watched(SystemCall::kWrite, g_opened.PathOf(h),
                   [&] { return kPlatformCalls.writeFile(h, bytes, length, written, overlapped); });
}
BOOL WINAPI WatchedFlushFileBuffers(HANDLE h) {
    return Watched(SystemCall::kFlush, g_opened.PathOf(h), [&] { return kPlatformCalls.flushFileBuffers(h); });
}
BOOL WINAPI WatchedGetFileAttributesEx(LPCSTR p, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    return Looked(SystemCall::kStatus, CString(p), [&] { return kPlatformCalls.getFileAttributesEx(p, level, data); });
}
HANDLE WINAPI WatchedFindFirstFile(LPCSTR p, LPWIN32_FIND_DATAA data) {
    return Looked(SystemCall::kList, CString(p), [&] { return kPlatformCalls.findFirstFile(p, data); });
}


CString AtPath(HANDLE folder, LPCSTR name) {
    if (!folder)
        return CString(name);
    // (In the form the caller gave the path: a name without a folder stays one.)
    CString path = g_opened.PathOf(folder);
    while (!path.IsEmpty() && path[path.GetLength() - 1] == '\\')
        path = path.Left(path.GetLength() - 1);
    return path.IsEmpty() || path == "." ? CString(name) : path + "\\" + name;
}

HANDLE WatchedOpenAt(HANDLE folder, LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD options) {
    const CString path = AtPath(folder, name);
    // A folder opened on the way down is a look at it, as a status query is.
    const bool isFolder = (options & FILE_DIRECTORY_FILE) != 0;
    const bool look = disposition == FILE_OPEN && (isFolder || access == FILE_READ_ATTRIBUTES);
    const SystemCall call = look                            ? SystemCall::kStatus
                            : disposition == FILE_OPEN ? SystemCall::kOpen
                            : isFolder                      ? SystemCall::kMakeFolder
                                                            : SystemCall::kCreate;
    const auto opening = [&] {
        const HANDLE h = kPlatformCalls.openAt(folder, name, access, share, disposition, options);
        return g_opened.Opened(h, path, isFolder);
    };
    return look ? Looked(call, path, opening) : Watched(call, path, opening);
}
BOOL WatchedQueryHandle(HANDLE h, int infoClass, void* info, DWORD size) {
    return Looked(SystemCall::kStatus, g_opened.PathOf(h), [&] { return kPlatformCalls.queryHandle(h, infoClass, info, size); });
}
BOOL WatchedSetHandle(HANDLE h, int infoClass, void* info, DWORD size) {
    const CString path = g_opened.PathOf(h);
    CString to;
    SystemCall call = SystemCall::kAttributes;
    if (infoClass == FileDispositionInformation) {
        call = g_opened.IsFolder(h) ? SystemCall::kRemoveFolder : SystemCall::kRemove;
    } else if (infoClass == FileRenameInformation) {
        const auto* rename = static_cast<const FILE_RENAME_INFORMATION*>(info);
        const std::wstring name(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
        std::string narrow(name.size() * 2 + 1, '\0');
        const int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), &narrow[0],
                                          static_cast<int>(narrow.size()), nullptr, nullptr);
        narrow.resize(n > 0 ? static_cast<std::size_t>(n) : 0u);
        to = AtPath(rename->RootDirectory, narrow.c_str());
        call = SystemCall::kMove;
    } else if (infoClass == FileEndOfFileInformation) {
        call = SystemCall::kWrite;
    }
    return Watched(call, path, to, [&] { return kPlatformCalls.setHandle(h, infoClass, info, size); });
}
BOOL WatchedShellDelete(LPCSTR p) {
    return Watched(SystemCall::kRemove, CString(p), [&] { return kPlatformCalls.shellDelete(p); });
}

BOOL WatchedControlHandle(HANDLE h, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
    return Looked(SystemCall::kStatus, g_opened.PathOf(h),
                  [&] { return kPlatformCalls.controlHandle(h, code, in, inSize, out, outSize); });
}

const SystemCalls kWatchedCalls = {WatchedCreateFile,      WatchedCloseHandle,    WatchedWriteFile,
                                   WatchedFlushFileBuffers, WatchedGetFileAttributesEx, WatchedFindFirstFile, WatchedOpenAt,
                                   WatchedQueryHandle,     WatchedSetHandle,      WatchedShellDelete,
                                   WatchedControlHandle};
#else
OpenedEntries<int> g_opened;

int WatchedOpen(const char* p, int flags, mode_t mode) {
    const CString path = Backslashed(p);
    return Watched((flags & O_CREAT) ? SystemCall::kCreate : SystemCall::kOpen, path,
                   [&] { return g_opened.Opened(kPlatformCalls.open(p, flags, mode), path); });
}
int WatchedClose(int fd) {
    g_opened.Closed(fd);
    return kPlatformCalls.close(fd);
}
ssize_t WatchedWrite(int fd, const void* bytes, size_t length) {
    return Watched(SystemCall::kWrite, g_opened.PathOf(fd), [&] { return kPlatformCalls.write(fd, bytes, length); });
}
int WatchedFsync(int fd) { return Watched(SystemCall::kFlush, g_opened.PathOf(fd), [&] { return kPlatformCalls.fsync(fd); }); }
int WatchedFlock(int fd, int operation) {
    const CString path = g_opened.PathOf(fd);
    if ((operation & LOCK_EX) && Refused(SystemCall::kLock, path)) {
        errno = EWOULDBLOCK;  // as when another program holds it
        return -1;
    }
    return Reported(kPlatformCalls.flock(fd, operation), SystemCall::kLock, path);
}
DIR* WatchedOpendir(const char* p) {
    return Looked(SystemCall::kList, Backslashed(p), [&] { return kPlatformCalls.opendir(p); });
}

// The whole path of name in an open folder, as the folder was opened.
CString AtPath(int folder, const char* name) {
    if (folder == AT_FDCWD)
        return Backslashed(name);
    if (std::strcmp(name, ".") == 0)
        return g_opened.PathOf(folder);
    return g_opened.PathOf(folder) + "\\" + Backslashed(name);
}

int WatchedOpenAt(int folder, const char* name, int flags, mode_t mode) {
    const CString path = AtPath(folder, name);
    // A folder opened on the way down is a look at it, as a status query is.
    const bool look = (flags & O_DIRECTORY) != 0 && !(flags & O_CREAT);
    const SystemCall call = look ? SystemCall::kStatus : (flags & O_CREAT) ? SystemCall::kCreate : SystemCall::kOpen;
    const auto opening = [&] { return g_opened.Opened(kPlatformCalls.openAt(folder, name, flags, mode), path); };
    return look ? Looked(call, path, opening) : Watched(call, path, opening);
}
int WatchedUnlinkAt(int folder, const char* name, int flags) {
    return Watched((flags & AT_REMOVEDIR) ? SystemCall::kRemoveFolder : SystemCall::kRemove, AtPath(folder, name),
                   [&] { return kPlatformCalls.unlinkAt(folder, name, flags); });
}
int WatchedRenameAt(int fromFolder, const char* from, int toFolder, const char* to) {
    return Watched(SystemCall::kMove, AtPath(fromFolder, from), AtPath(toFolder, to),
                   [&] { return kPlatformCalls.renameAt(fromFolder, from, toFolder, to); });
}
int WatchedRenameAtNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    return Watched(SystemCall::kMove, AtPath(fromFolder, from), AtPath(toFolder, to),
                   [&] { return kPlatformCalls.renameAtNoReplace(fromFolder, from, toFolder, to); });
}
int WatchedMkdirAt(int folder, const char* name, mode_t mode) {
    return Watched(SystemCall::kMakeFolder, AtPath(folder, name), [&] { return kPlatformCalls.mkdirAt(folder, name, mode); });
}
int WatchedStatAt(int folder, const char* name, struct stat* status, int flags) {
    return Looked(SystemCall::kStatus, AtPath(folder, name), [&] { return kPlatformCalls.statAt(folder, name, status, flags); });
}
int WatchedFstat(int fd, struct stat* status) {
    return Looked(SystemCall::kStatus, g_opened.PathOf(fd), [&] { return kPlatformCalls.fstat(fd, status); });
}
int WatchedFchmod(int fd, mode_t mode) {
    return Watched(SystemCall::kAttributes, g_opened.PathOf(fd), [&] { return kPlatformCalls.fchmod(fd, mode); });
}
int WatchedUtimensAt(int folder, const char* name, const struct timespec times[2], int flags) {
    return Watched(SystemCall::kAttributes, AtPath(folder, name),
                   [&] { return kPlatformCalls.utimensAt(folder, name, times, flags); });
}

const SystemCalls kWatchedCalls = {WatchedOpen,      WatchedClose,    WatchedWrite,          WatchedFsync,
                                   kPlatformCalls.syncFileRange,    WatchedFlock,    WatchedOpendir,        WatchedOpenAt,
                                   WatchedUnlinkAt,  WatchedRenameAt, WatchedRenameAtNoReplace, WatchedMkdirAt,
                                   WatchedStatAt,    WatchedFstat,    WatchedFchmod,         WatchedUtimensAt,
                                   kPlatformCalls.birthTime};
#endif

// The table's entries switched: watched or not.
void WatchCalls() {
    Calls() = g_callFaults.load() || g_seamCalls.load() ? kWatchedCalls : PlatformCalls();
}
}  // namespace

void SetCallFaults(CallFaults* faults) {
    g_callFaults = faults;
    WatchCalls();
}

void SetLayerFaults(FileFaults* faults, CallFaults* calls) {
    SetFileFaults(faults);
    g_seamCalls = calls;
    WatchCalls();
}

}  // namespace FileSystem
