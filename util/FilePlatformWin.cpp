// The platform's file calls on Windows: the ANSI functions, with paths as given.
#ifdef _WIN32

#include "util/FilePlatform.h"

#include "util/FilePlatformCalls.h"
#include "util/FileSystemInternal.h"
#include "util/ReplacementJournal.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

namespace FileSystem {

namespace {
const SystemCalls kPlatformCalls = {::CreateFileA,  ::CloseHandle,      ::WriteFile,       ::FlushFileBuffers,
                                    ::MoveFileExA,  ::DeleteFileA,      ::RemoveDirectoryA, ::CreateDirectoryA,
                                    ::GetFileAttributesExA, ::FindFirstFileA};
SystemCalls g_calls = kPlatformCalls;

// The table's entries while a test watches the calls (util/FileFaults.h): each asks the faults
// first and reports what the system did. The files the layer opened are known by their
// handles, so that a write or a flush names its file.
std::mutex g_openedMutex;
std::map<HANDLE, CString> g_opened;

CString OpenedPath(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_openedMutex);
    const auto found = g_opened.find(h);
    return found == g_opened.end() ? CString() : found->second;
}

bool Refused(SystemCall call, const CString& path, const CString& to = CString()) {
    bool diskFull = false;
    if (!CallFails(call, path, to, diskFull))
        return false;
    SetLastError(diskFull ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    return true;
}

BOOL Reported(BOOL result, SystemCall call, const CString& path, const CString& to = CString()) {
    if (result) {
        const DWORD error = GetLastError();
        CallDone(call, path, to);
        SetLastError(error);
    }
    return result;
}

HANDLE WINAPI WatchedCreateFile(LPCSTR p, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                DWORD flags, HANDLE model) {
    const CString path(p);
    const SystemCall call = disposition == OPEN_EXISTING ? SystemCall::kOpen : SystemCall::kCreate;
    if (Refused(call, path))
        return INVALID_HANDLE_VALUE;
    const HANDLE h = kPlatformCalls.createFile(p, access, share, security, disposition, flags, model);
    if (h != INVALID_HANDLE_VALUE) {
        {
            std::lock_guard<std::mutex> lock(g_openedMutex);
            g_opened[h] = path;
        }
        Reported(TRUE, call, path);
    }
    return h;
}
BOOL WINAPI WatchedCloseHandle(HANDLE h) {
    {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        g_opened.erase(h);
    }
    return kPlatformCalls.closeHandle(h);
}
BOOL WINAPI WatchedWriteFile(HANDLE h, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped) {
    const CString path = OpenedPath(h);
    return !Refused(SystemCall::kWrite, path) &&
           Reported(kPlatformCalls.writeFile(h, bytes, length, written, overlapped), SystemCall::kWrite, path);
}
BOOL WINAPI WatchedFlushFileBuffers(HANDLE h) {
    const CString path = OpenedPath(h);
    return !Refused(SystemCall::kFlush, path) && Reported(kPlatformCalls.flushFileBuffers(h), SystemCall::kFlush, path);
}
BOOL WINAPI WatchedMoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) {
    const CString source(from), target(to);
    return !Refused(SystemCall::kMove, source, target) &&
           Reported(kPlatformCalls.moveFileEx(from, to, flags), SystemCall::kMove, source, target);
}
BOOL WINAPI WatchedDeleteFile(LPCSTR p) {
    const CString path(p);
    return !Refused(SystemCall::kRemove, path) && Reported(kPlatformCalls.deleteFile(p), SystemCall::kRemove, path);
}
BOOL WINAPI WatchedRemoveDirectory(LPCSTR p) {
    const CString path(p);
    return !Refused(SystemCall::kRemoveFolder, path) &&
           Reported(kPlatformCalls.removeDirectory(p), SystemCall::kRemoveFolder, path);
}
BOOL WINAPI WatchedCreateDirectory(LPCSTR p, LPSECURITY_ATTRIBUTES security) {
    const CString path(p);
    return !Refused(SystemCall::kMakeFolder, path) &&
           Reported(kPlatformCalls.createDirectory(p, security), SystemCall::kMakeFolder, path);
}
BOOL WINAPI WatchedGetFileAttributesEx(LPCSTR p, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    return !Refused(SystemCall::kStatus, CString(p)) && kPlatformCalls.getFileAttributesEx(p, level, data);
}
HANDLE WINAPI WatchedFindFirstFile(LPCSTR p, LPWIN32_FIND_DATAA data) {
    return Refused(SystemCall::kList, CString(p)) ? INVALID_HANDLE_VALUE : kPlatformCalls.findFirstFile(p, data);
}

const SystemCalls kWatchedCalls = {WatchedCreateFile,  WatchedCloseHandle,     WatchedWriteFile,
                                   WatchedFlushFileBuffers, WatchedMoveFileEx, WatchedDeleteFile,
                                   WatchedRemoveDirectory, WatchedCreateDirectory, WatchedGetFileAttributesEx,
                                   WatchedFindFirstFile};
}  // namespace

SystemCalls& Calls() { return g_calls; }
const SystemCalls& PlatformCalls() { return kPlatformCalls; }
void WatchCalls(bool on) { g_calls = on ? kWatchedCalls : kPlatformCalls; }

namespace {
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
const std::int64_t kFileTimeEpochOffset = 116444736000000000LL;

std::time_t FromFileTime(const FILETIME& ft) {
    std::int64_t t = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::time_t>((t - kFileTimeEpochOffset) / 10000000LL);
}

FILETIME ToFileTime(std::time_t time) {
    std::int64_t t = static_cast<std::int64_t>(time) * 10000000LL + kFileTimeEpochOffset;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

// A reparse point that stands for another entry (junction, symbolic link) rather than one that
// only stores its data elsewhere (a cloud placeholder folder holds the user's files itself).
// Wine shows a Unix link to a folder as a reparse point without a tag.
bool IsLink(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || (tag & 0x20000000) != 0);
}

void FillStatus(DWORD attributes, const FILETIME& modified, DWORD sizeHigh, DWORD sizeLow,
                Status& status, DWORD tag = 0) {
    status.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    status.link = IsLink(attributes, tag);
    status.modified = FromFileTime(modified);
    status.size = (static_cast<std::int64_t>(sizeHigh) << 32) | sizeLow;
}
}  // namespace

bool GetStatus(const char* path, Status& status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !*path || !Calls().getFileAttributesEx(path, GetFileExInfoStandard, &data))
        return false;
    DWORD tag = 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The kind of reparse point comes with the listing of the entry itself. Wine leaves the
        // tag field as it found it, so it starts as zero: stack garbage there read as a tag of
        // a data-only reparse point, and a delete then walked into the folder a link led to.
        WIN32_FIND_DATAA found{};
        HANDLE h = Calls().findFirstFile(path, &found);
        if (h != INVALID_HANDLE_VALUE) {
            tag = found.dwReserved0;
            FindClose(h);
        }
    }
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
               data.nFileSizeLow, status, tag);
    return true;
}

bool SetModifiedTime(const char* path, std::time_t time) {
    HANDLE h = Calls().createFile(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME ft = ToFileTime(time);
    BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    Calls().closeHandle(h);
    return ok != FALSE;
}

bool CreateFolderHere(const char* path) { return Calls().createDirectory(path, nullptr) != FALSE; }
// (RemoveDirectory removes a folder link itself, not the folder it leads to.)
bool RemoveFolderHere(const char* path) { return Calls().removeDirectory(path) != FALSE; }
// Only for a plain file: Wine's DeleteFile removes what a Unix link shown as a file leads to.
bool RemoveEntryHere(const char* path) { return Calls().deleteFile(path) != FALSE; }
bool RemoveLink(const char* path) {
    // A folder link goes as a folder does; the folder it leads to is not touched.
    Status status;
    if (!GetStatus(path, status) || !status.link)
        return false;
    return status.folder ? Calls().removeDirectory(path) != FALSE : Calls().deleteFile(path) != FALSE;
}
namespace {
// Where an entry really is, links followed ("\\?\Z:\tmp\a.txt"); empty when it cannot be
// opened or the system cannot say.
CString FinalPath(const CString& path) {
    using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const FinalPathFunction finalPath = reinterpret_cast<FinalPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!finalPath)
        return CString();
    HANDLE h = Calls().createFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return CString();
    std::vector<char> buffer(MAX_PATH + 1);
    DWORD length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    Calls().closeHandle(h);
    if (length == 0 || length >= buffer.size())
        return CString();
    return CString(buffer.data(), static_cast<int>(length));
}
}  // namespace

bool LeadsElsewhere(const char* path) {
    // The file's own place against its folder's: both resolved alike, so a linked folder above
    // (Wine's Documents is one) moves both and only a link of the file itself tells them apart.
    CString entry(path);
    entry.Replace('/', '\\');
    const int slash = entry.ReverseFind('\\');
    if (slash <= 0 || slash + 1 >= entry.GetLength())
        return false;
    const CString file = FinalPath(entry);
    const CString folder = FinalPath(slash == 2 && entry[1] == ':' ? entry.Left(3) : entry.Left(slash));
    if (file.IsEmpty() || folder.IsEmpty())
        return false;
    CString expected = folder;
    if (expected[expected.GetLength() - 1] != '\\')
        expected += '\\';
    expected += entry.Mid(slash + 1);
    return file.CompareNoCase(expected) != 0;
}

// Written through: the rename is on the disk when the call returns (the host flushes the
// folder instead).
bool MoveEntryHere(const char* from, const char* to) {
    return Calls().moveFileEx(from, to, MOVEFILE_WRITE_THROUGH) != FALSE;
}
bool ReplaceEntryHere(const char* source, const char* target) {
    // A read-only file is kept: Windows' MoveFileEx refuses to replace one, Wine's does not.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (Calls().getFileAttributesEx(target, GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return Calls().moveFileEx(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

// Windows writes each rename through (MoveEntryHere): a folder has nothing of its own to flush.
bool FlushFolderToDisk(const CString&) { return true; }

bool FlushOpenFile(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && Calls().flushFileBuffers(handle) != FALSE;
}

bool FlushClosedFile(const CString& path) {
    const HANDLE handle = Calls().createFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = Calls().flushFileBuffers(handle) != FALSE;
    const DWORD error = GetLastError();
    const bool closed = Calls().closeHandle(handle) != FALSE;
    if (!flushed)
        SetLastError(error);
    return flushed && closed;
}

void StartFlush(std::FILE*) {}

bool ClearAttributes(const char* path) {
    return SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

namespace {
bool ShellDelete(const char* path) {
    // The shell takes a list of names ended by an empty one.
    std::string from(path);
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Every caller has asked the user already: the shell must not ask a second time.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    int result = SHFileOperationA(&op);
    if (result != 0 || op.fAnyOperationsAborted)
        return false;
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}
}  // namespace

bool RecyclePlainFile(const char* path) { return ShellDelete(path); }

// A batch's journal is held open, its writing unshared, for as long as its commit (or a
// repair of it) runs: another program cannot open it for writing meanwhile, and the hold ends
// with the process however that ends.
// (Made new under a working name of its own, never through an entry of that name; locked from
// its first moment by its share mode; written whole, and only then given its name, so that no
// repair finds it half-made. Its share mode lets it be renamed and removed while held. Its bytes
// reach the disk with the commit's files, before anything moves.)
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text) {
    const CString making = NextSiblingName(path, ".~tmp");
    HANDLE h = Calls().createFile(making, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    if (!Calls().writeFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !Calls().moveFileEx(making, path, MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();  // the caller reads why (a full disk) from it
        Calls().closeHandle(h);
        Calls().deleteFile(making);
        Untrack(making);
        SetLastError(error);
        return 0;
    }
    Untrack(making);
    return reinterpret_cast<std::intptr_t>(h);
}

bool SyncHeldJournal(std::intptr_t held) { return Calls().flushFileBuffers(reinterpret_cast<HANDLE>(held)) != FALSE; }

bool AppendToHeldJournal(std::intptr_t held, const char* text) {
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    return SetFilePointer(reinterpret_cast<HANDLE>(held), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           Calls().writeFile(reinterpret_cast<HANDLE>(held), text, length, &written, nullptr) && written == length;
}

void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove) {
    // Removed while still held: no other program takes it for a crashed commit's meanwhile (the
    // name goes once the handle closes). Held, it is this program's own file: the delete looks
    // at the entry first all the same.
    if (remove)
        RemoveFile(path);
    Calls().closeHandle(reinterpret_cast<HANDLE>(held));
}

std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live) {
    live = false;
    // A link of a journal's name is not a journal: neither a reparse point nor a Unix link Wine
    // shows as a plain file is opened.
    Status status;
    if (!GetStatus(path, status) || status.link || status.folder || LeadsElsewhere(path))
        return 0;
    HANDLE h = Calls().createFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        live = GetLastError() == ERROR_SHARING_VIOLATION;
        return 0;
    }
    LARGE_INTEGER size;
    bytes.clear();
    if (GetFileSizeEx(h, &size) && size.QuadPart >= 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= kMaxJournalBytes) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!bytes.empty() && (!ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                               read != bytes.size()))
            bytes.clear();
    }
    return reinterpret_cast<std::intptr_t>(h);
}

bool ProcessRuns(unsigned long process) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (!h)
        return GetLastError() != ERROR_INVALID_PARAMETER;  // refused: it runs
    const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return runs;
}

bool WriterRuns(const CString& path, unsigned long process) {
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (!h)
        return ProcessRuns(process);  // not to be asked its times: only whether it runs
    bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    FILETIME created, exited, kernel, user;
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (runs && GetProcessTimes(h, &created, &exited, &kernel, &user) &&
        GetFileAttributesExA(path, GetFileExInfoStandard, &file) && CompareFileTime(&created, &file.ftLastWriteTime) > 0)
        runs = false;
    CloseHandle(h);
    return runs;
}

std::FILE* OpenStreamHere(const char* path, const char* mode) { return std::fopen(path, mode); }

std::FILE* CreateNewStreamHere(const char* path) {
    // CREATE_NEW never opens an entry that is there, a link among them.
    const HANDLE h = Calls().createFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
                                                                               : EACCES;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!stream) {
        const int error = errno;
        if (fd < 0)
            Calls().closeHandle(h);
        else
            _close(fd);
        Calls().deleteFile(path);
        errno = error;
    }
    return stream;
}

bool OpenStreamSize(std::FILE* stream, std::int64_t& size) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER bytes;
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &bytes))
        return false;
    size = static_cast<std::int64_t>(bytes.QuadPart);
    return true;
}

bool CreateEmptyFileHere(const char* path) {
    HANDLE h = Calls().createFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    Calls().closeHandle(h);
    return true;
}

unsigned DriveKind(const char* root) { return ::GetDriveTypeA(root); }

CString GetSystemTempPath() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    if (n == 0 || n >= sizeof(buffer))
        return CString();
    return CString(buffer, static_cast<int>(n));
}

CString ProgramFileName() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    if (n == 0 || n >= sizeof(buffer))
        return CString();
    return CString(buffer, static_cast<int>(n));
}

CString GetLocalAppDataFolder() {
    char buffer[MAX_PATH + 1];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0,
                                buffer)))
        return CString();
    return CString(buffer);
}

// (The listing gives every entry's whole status at no cost of its own: the detail changes nothing.)
bool Finder::First(const char* pattern, CString& name, Status& status, Detail) {
    Close();
    WIN32_FIND_DATAA data{};  // zeroed: see GetStatus on the reparse tag
    HANDLE h = Calls().findFirstFile(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    m_handle = h;
    name = data.cFileName;
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow,
               status, data.dwReserved0);
    return true;
}

bool Finder::Next(CString& name, Status& status) {
    if (!m_handle)
        return false;
    WIN32_FIND_DATAA data{};  // zeroed: see GetStatus on the reparse tag
    if (!FindNextFileA(static_cast<HANDLE>(m_handle), &data))
        return false;
    name = data.cFileName;
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow,
               status, data.dwReserved0);
    return true;
}

void Finder::Close() {
    if (m_handle) {
        FindClose(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

CString NativePath(const CString& path) { return path; }

bool CopyFollowingLinks(const char* source, const char* target) { return CopyFileA(source, target, FALSE) != FALSE; }

}  // namespace FileSystem

#endif  // _WIN32
