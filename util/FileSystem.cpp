#include "util/FileSystem.h"

#include "util/ReplacementJournal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#endif

namespace FileSystem {

#ifdef _WIN32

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
    if (!path || !*path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    DWORD tag = 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The kind of reparse point comes with the listing of the entry itself. Wine leaves the
        // tag field as it found it, so it starts as zero: stack garbage there read as a tag of
        // a data-only reparse point, and a delete then walked into the folder a link led to.
        WIN32_FIND_DATAA found{};
        HANDLE h = FindFirstFileA(path, &found);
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
    HANDLE h = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME ft = ToFileTime(time);
    BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return ok != FALSE;
}

bool CreateFolder(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }
bool RemoveFolder(const char* path) { return RemoveDirectoryA(path) != FALSE; }
bool RemoveFile(const char* path) { return DeleteFileA(path) != FALSE; }
bool RemoveLink(const char* path) {
    // A folder link goes as a folder does; the folder it leads to is not touched.
    Status status;
    if (!GetStatus(path, status) || !status.link)
        return false;
    return status.folder ? RemoveDirectoryA(path) != FALSE : DeleteFileA(path) != FALSE;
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
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return CString();
    std::vector<char> buffer(MAX_PATH + 1);
    DWORD length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    CloseHandle(h);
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

bool MoveEntry(const char* from, const char* to) { return MoveFileA(from, to) != FALSE; }
bool ReplaceEntry(const char* source, const char* target) {
    // A read-only file is kept: Windows' MoveFileEx refuses to replace one, Wine's does not.
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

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

// A batch's journal is held open, its writing unshared, for as long as its commit (or a
// repair of it) runs: another program cannot open it for writing meanwhile, and the hold ends
// with the process however that ends.
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
        CloseHandle(h);
        DeleteFileA(path);
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(h);
}

bool SyncHeldJournal(std::intptr_t held) { return FlushFileBuffers(reinterpret_cast<HANDLE>(held)) != FALSE; }

// Appends the commit's mark to the held journal (its end, where its writing stopped).
bool AppendToHeldJournal(std::intptr_t held, const char* text) {
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    return SetFilePointer(reinterpret_cast<HANDLE>(held), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           WriteFile(reinterpret_cast<HANDLE>(held), text, length, &written, nullptr) && written == length;
}

void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove) {
    CloseHandle(reinterpret_cast<HANDLE>(held));
    if (remove)
        DeleteFileA(path);
}

// Holds a journal that nothing else holds and reads it; 0 (live set) when a running commit or
// repair holds it.
std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live) {
    live = false;
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
}  // namespace

static bool RecyclePlainFile(const char* path) { return ShellDelete(path); }

std::FILE* OpenStream(const char* path, const char* mode) { return std::fopen(path, mode); }

bool CreateEmptyFile(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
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

bool Finder::First(const char* pattern, CString& name, Status& status) {
    Close();
    WIN32_FIND_DATAA data{};  // zeroed: see GetStatus on the reparse tag
    HANDLE h = FindFirstFileA(pattern, &data);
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

#else  // POSIX: the host build

namespace {
std::string Native(const char* path) {
    std::string p(path ? path : "");
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

CString FromNative(const std::string& p) {
    CString s(p.c_str());
    s.Replace('/', '\\');
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Wildcard match ignoring ASCII case: "*" any run, "?" one character.
bool Matches(const char* pattern, const char* name) {
    if (!*pattern)
        return !*name;
    if (*pattern == '*')
        return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
    if (!*name)
        return false;
    if (*pattern != '?' && Lower(*pattern) != Lower(*name))
        return false;
    return Matches(pattern + 1, name + 1);
}

// Windows wildcards: "x.*" also matches a name without any extension, so "*.*" lists all.
bool MatchesWindowsPattern(const std::string& pattern, const char* name) {
    if (Matches(pattern.c_str(), name))
        return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return Matches(pattern.substr(0, pattern.size() - 2).c_str(), name);
    return false;
}

void FillStatus(const struct stat& st, const char* name, Status& status) {
    status.folder = S_ISDIR(st.st_mode);
    status.readOnly = (st.st_mode & S_IWUSR) == 0;
    status.hidden = name && name[0] == '.' && std::strcmp(name, ".") != 0 &&
                    std::strcmp(name, "..") != 0;
    status.modified = st.st_mtime;
    status.size = st.st_size;
}

struct HostFind {
    DIR* dir;
    std::string folder;
    std::string pattern;
};
}  // namespace

// The entry's status, its target's where the entry is a link. A link that leads nowhere has a
// status of its own only when the listing asks (a folder holding one can then be emptied).
static bool StatEntry(const std::string& path, const char* name, Status& status, bool dangling) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    const bool link = S_ISLNK(st.st_mode);
    if (link) {
        struct stat target;
        if (stat(path.c_str(), &target) == 0)
            st = target;
        else if (!dangling)
            return false;
    }
    FillStatus(st, name, status);
    status.link = link;
    return true;
}

bool GetStatus(const char* path, Status& status) {
    if (!path || !*path)
        return false;
    std::string p = Native(path);
    size_t slash = p.find_last_of('/');
    return StatEntry(p, slash == std::string::npos ? p.c_str() : p.c_str() + slash + 1, status, false);
}

bool SetModifiedTime(const char* path, std::time_t time) {
    struct timespec times[2];
    times[0].tv_sec = time;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return utimensat(AT_FDCWD, Native(path).c_str(), times, 0) == 0;
}

bool CreateFolder(const char* path) { return mkdir(Native(path).c_str(), 0777) == 0; }
bool RemoveFolder(const char* path) { return rmdir(Native(path).c_str()) == 0; }
bool RemoveFile(const char* path) { return unlink(Native(path).c_str()) == 0; }
// lstat marks every link here.
bool LeadsElsewhere(const char*) { return false; }
bool RemoveLink(const char* path) {
    struct stat st;
    const std::string p = Native(path);
    return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && unlink(p.c_str()) == 0;
}

bool MoveEntry(const char* from, const char* to) {
    struct stat st;
    if (stat(Native(to).c_str(), &st) == 0)  // MoveFile never replaces an existing entry
        return false;
    return rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

bool ReplaceEntry(const char* source, const char* target) {
    struct stat st;
    if (stat(Native(target).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR))
        return false;  // as MoveFileEx keeps a read-only file
    return rename(Native(source).c_str(), Native(target).c_str()) == 0;
}

bool ClearAttributes(const char* path) {
    struct stat st;
    std::string p = Native(path);
    if (stat(p.c_str(), &st) != 0)
        return false;
    return chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

static bool RecyclePlainFile(const char* path) { return RemoveFile(path); }

namespace {
// A batch's journal is held under an exclusive lock for as long as its commit (or a repair of
// it) runs; the lock ends with the process however that ends.
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text) {
    const std::string p = Native(path);
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || done != text.size()) {
        unlink(p.c_str());
        close(fd);
        return 0;
    }
    return fd + 1;
}

bool SyncHeldJournal(std::intptr_t held) { return fsync(static_cast<int>(held - 1)) == 0; }

bool AppendToHeldJournal(std::intptr_t held, const char* text) {
    const int fd = static_cast<int>(held - 1);
    const std::size_t length = std::strlen(text);
    return lseek(fd, 0, SEEK_END) >= 0 && write(fd, text, length) == static_cast<ssize_t>(length);
}

void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove) {
    if (remove)
        unlink(Native(path).c_str());
    close(static_cast<int>(held - 1));
}

std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live) {
    live = false;
    const int fd = open(Native(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        live = errno == EWOULDBLOCK;
        close(fd);
        return 0;
    }
    bytes.clear();
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<unsigned long long>(st.st_size) <= kMaxJournalBytes) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = read(fd, &bytes[done], bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    return fd + 1;
}

bool ProcessRuns(unsigned long process) {
    return kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}
}  // namespace

std::FILE* OpenStream(const char* path, const char* mode) {
    return std::fopen(Native(path).c_str(), mode);
}

bool CreateEmptyFile(const char* path) {
    int fd = open(Native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

unsigned DriveKind(const char*) { return 0; }

CString GetSystemTempPath() {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = (tmp && *tmp) ? tmp : "/tmp";
    if (p.back() != '/')
        p.push_back('/');
    return FromNative(p);
}

CString ProgramFileName() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return CString();
    return FromNative(std::string(buffer, static_cast<size_t>(n)));
}

CString GetLocalAppDataFolder() {
    std::string p;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        p = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        p = std::string(home) + "/.local/share";
    else
        return CString();
    struct stat st;
    if (stat(p.c_str(), &st) != 0 && mkdir(p.c_str(), 0777) != 0)
        return CString();
    return FromNative(p);
}

bool Finder::First(const char* pattern, CString& name, Status& status) {
    Close();
    std::string p = Native(pattern);
    size_t slash = p.find_last_of('/');
    auto* find = new HostFind;
    find->folder = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    if (find->folder.empty())
        find->folder = "/";
    find->pattern = slash == std::string::npos ? p : p.substr(slash + 1);
    find->dir = opendir(find->folder.c_str());
    if (!find->dir) {
        delete find;
        return false;
    }
    m_handle = find;
    if (Next(name, status))
        return true;
    Close();
    return false;
}

bool Finder::Next(CString& name, Status& status) {
    auto* find = static_cast<HostFind*>(m_handle);
    if (!find)
        return false;
    while (struct dirent* entry = readdir(find->dir)) {
        if (!MatchesWindowsPattern(find->pattern, entry->d_name))
            continue;
        std::string full = find->folder + "/" + entry->d_name;
        if (!StatEntry(full, entry->d_name, status, true))
            continue;
        name = entry->d_name;
        return true;
    }
    return false;
}

void Finder::Close() {
    if (auto* find = static_cast<HostFind*>(m_handle)) {
        closedir(find->dir);
        delete find;
        m_handle = nullptr;
    }
}

#endif

namespace {
long long g_writeLimit = -1;
CString g_failingTarget;
long long g_failingTargetBytes = 0;
bool g_failingTargetAtRename = false;
bool g_failingTargetAtFlush = false;
thread_local WriteFailureReport g_lastFailure;
thread_local ReplacementBatch* g_openBatch = nullptr;
bool (*g_commitStop)(int step) = nullptr;
void (*g_repairNotifier)(const Repair& repair) = nullptr;
std::vector<CString>* g_diskLog = nullptr;
std::mutex g_diskLogMutex;

void LogDisk(const char* what, const CString& path, const CString& to = CString()) {
    if (!g_diskLog)
        return;
    std::lock_guard<std::mutex> lock(g_diskLogMutex);
    g_diskLog->push_back(CString(what) + (path.IsEmpty() ? CString() : " " + path) +
                         (to.IsEmpty() ? CString() : " " + to));
}

// The names of this process's temporaries and set-aside files that are still in use, so that
// a clear-up of a folder never takes one (a process of the same id that ended earlier left
// the others).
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

void Untrack(const CString& path) {
    if (path.IsEmpty())
        return;
    std::lock_guard<std::mutex> lock(g_liveNamesMutex);
    g_liveNames.erase(NameKey(path));
}

bool IsTracked(const CString& path) {
    std::lock_guard<std::mutex> lock(g_liveNamesMutex);
    return g_liveNames.count(NameKey(path)) != 0;
}

// Below this much free room a failed write is taken for a full disk: the platform does not
// always say so itself (a short write reports no error code on some file systems).
constexpr std::int64_t kNearlyFullBytes = 64 * 1024;

// The data of the stream reach the disk, not only the system's cache: a rename that follows
// must never put an empty or partial file in the old one's place after a power cut.
// The disk log (a test seam) records a flush only once the system said it was done, so that a
// flush taken away or skipped shows there.
bool Flushed(bool done, const CString& path) {
    if (done)
        LogDisk("flush", path);
    return done;
}

bool FlushToDisk(std::FILE* file, const CString& path) {
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return Flushed(handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != FALSE, path);
#else
    return Flushed(fsync(fileno(file)) == 0, path);
#endif
}

// The held journal of a commit on the disk.
bool FlushHeldJournal(std::intptr_t held, const CString& path) { return Flushed(SyncHeldJournal(held), path); }

// The same for a closed file, opened again for the purpose: the system keeps a file's unwritten
// data with the file, not with the handle that wrote it.
bool FlushFileToDisk(const CString& path) {
#ifdef _WIN32
    const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(handle) != FALSE;
    const DWORD error = GetLastError();
    const bool closed = CloseHandle(handle) != FALSE;
    if (!flushed)
        SetLastError(error);
    return Flushed(flushed && closed, path);
#else
    const int fd = open(Native(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = fsync(fd) == 0;
    const int error = errno;
    const bool closed = close(fd) == 0;
    if (!flushed)
        errno = error;
    return Flushed(flushed && closed, path);
#endif
}

bool ErrorSaysDiskFull() {
    if (errno == ENOSPC)
        return true;
#ifdef _WIN32
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
#else
    return errno == EDQUOT;
#endif
}

// Free bytes on the volume holding path; -1 when unknown.
std::int64_t FreeBytesBeside(const CString& path) {
    CString folder = path;
    folder.Replace('/', '\\');
    const int slash = folder.ReverseFind('\\');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(".\\");
#ifdef _WIN32
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr))
        return -1;
    return static_cast<std::int64_t>(available.QuadPart);
#else
    struct statvfs st;
    if (statvfs(Native(folder).c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
#endif
}

// What a failed write means, read right after the failing call.
WriteFailure ClassifyWriteError(const CString& path) {
    if (ErrorSaysDiskFull())
        return WriteFailure::kDiskFull;
    const std::int64_t free = FreeBytesBeside(path);
    return free >= 0 && free < kNearlyFullBytes ? WriteFailure::kDiskFull : WriteFailure::kWriteError;
}

// One file named in the program's form or the platform's (the image writers take the latter).
bool SamePath(CString a, CString b) {
    a.Replace('/', '\\');
    b.Replace('/', '\\');
    return a.CompareNoCase(b) == 0;
}

bool IsFailingTarget(const CString& target) {
    return !g_failingTarget.IsEmpty() && SamePath(g_failingTarget, target);
}

bool TargetIsReadOnly(const char* target) {
    Status status;
    return GetStatus(target, status) && !status.folder && status.readOnly;
}

// Why the target cannot be replaced (a read-only file, a folder), or kNone; one look at it.
WriteFailure TargetRefusal(const char* target) {
    Status status;
    if (!GetStatus(target, status))
        return WriteFailure::kNone;
    if (status.folder)
        return WriteFailure::kCannotReplace;
    return status.readOnly ? WriteFailure::kReadOnly : WriteFailure::kNone;
}

void Remember(const CString& path, WriteFailure kind) {
    g_lastFailure.path = path;
    g_lastFailure.kind = kind;
}

// A batch's files are flushed (and its old files removed) together: each call mostly waits for
// the disk, and waits that overlap cost about one (several flushes in flight share the device's
// cache flush or the journal's commit, where one after the other pays for one each). A few
// threads are enough; more cost more to start than they save.
constexpr std::size_t kDiskThreads = 4;

// The helper threads of the commits, started once and kept: starting a thread costs more
// than many of the flushes it waits for (under Wine most of all), and a commit used to start
// up to six. One commit uses them at a time; another one meanwhile works on its own thread.
// Never destroyed: the helpers wait on it until the process ends.
struct DiskHelpers {
    std::mutex inUse;  // held by the commit whose work the helpers do
    std::mutex lock;   // guards what follows
    std::condition_variable wake, done;
    const std::function<void()>* work = nullptr;
    unsigned long round = 0;  // counts the works handed out
    std::size_t wanted = 0;   // helpers the current work still waits for to join
    std::size_t busy = 0;     // helpers of the current work not yet through
    std::size_t started = 0;
    unsigned long process = 0;  // whose threads they are
};

DiskHelpers& Helpers() {
    static std::atomic<DiskHelpers*> current{nullptr};
    const unsigned long process = CurrentProcessId();
    DiskHelpers* helpers = current.load();
    // A child process made by fork has none of its parent's threads: it starts its own.
    while (!helpers || helpers->process != process) {
        DiskHelpers* made = new DiskHelpers;
        made->process = process;
        if (current.compare_exchange_strong(helpers, made))
            return *made;
        delete made;  // another thread's came first: helpers holds it now
    }
    return *helpers;
}

void HelperLoop(DiskHelpers& helpers) {
    unsigned long seen = 0;
    std::unique_lock<std::mutex> guard(helpers.lock);
    for (;;) {
        helpers.wake.wait(guard, [&] { return helpers.round != seen && helpers.wanted > 0; });
        seen = helpers.round;
        --helpers.wanted;
        const std::function<void()>& work = *helpers.work;
        guard.unlock();
        work();
        guard.lock();
        if (--helpers.busy == 0)
            helpers.done.notify_all();
    }
}

// each(i) for every i below count, on up to kDiskThreads threads (the calling one among them).
template <typename Each>
void RunTogether(std::size_t count, const Each& each) {
    std::atomic<std::size_t> next{0};
    const std::function<void()> work = [&]() {
        for (std::size_t i; (i = next.fetch_add(1)) < count;)
            each(i);
    };
    DiskHelpers& helpers = Helpers();
    std::unique_lock<std::mutex> use(helpers.inUse, std::defer_lock);
    std::size_t wanted = std::min(count, kDiskThreads);
    wanted = wanted > 1 && use.try_lock() ? wanted - 1 : 0;
    if (wanted > 0) {
        std::lock_guard<std::mutex> guard(helpers.lock);
        for (; helpers.started < wanted; ++helpers.started) {
            try {
                std::thread(HelperLoop, std::ref(helpers)).detach();
            } catch (const std::system_error&) {
                break;  // fewer helpers: the work is the same, only less of it overlaps
            }
        }
        wanted = std::min(wanted, helpers.started);
        for (std::size_t t = 0; t < wanted; ++t)
            LogDisk("thread", CString());
        helpers.work = &work;
        helpers.wanted = helpers.busy = wanted;
        ++helpers.round;
    }
    if (wanted > 0)
        helpers.wake.notify_all();
    work();
    if (wanted > 0) {
        std::unique_lock<std::mutex> guard(helpers.lock);
        helpers.done.wait(guard, [&] { return helpers.busy == 0; });
        helpers.work = nullptr;
    }
}

// A journal a commit holds while it runs.
struct HeldJournal {
    CString path;
    std::intptr_t handle = 0;
};

// Flushes every temporaries[i] (written for targets[i]; empty for a file the batch removes) to
// the disk, and the held journals with them: one piece of work per file, so that the threads
// are as many as the files need. Answers the index of the first file whose flush failed, with
// what went wrong, or temporaries.size() when all (the journals too) reached the disk;
// journalFailed says that only a journal's flush failed.
std::size_t FlushAllToDisk(const std::vector<CString>& temporaries, const std::vector<CString>& targets,
                           const std::vector<HeldJournal>& journals, WriteFailure& kind, bool& journalFailed) {
    const std::size_t count = temporaries.size();
    std::vector<std::size_t> files;
    for (std::size_t i = 0; i < count; ++i)
        if (!temporaries[i].IsEmpty())
            files.push_back(i);
    std::vector<WriteFailure> failures(count, WriteFailure::kNone);
    std::atomic<bool> journalsFlushed{true};
    RunTogether(files.size() + journals.size(), [&](std::size_t work) {
        if (work >= files.size()) {
            const HeldJournal& journal = journals[work - files.size()];
            if (!FlushHeldJournal(journal.handle, journal.path))
                journalsFlushed = false;
            return;
        }
        const std::size_t i = files[work];
        errno = 0;
        if (IsFailingTarget(targets[i]) && g_failingTargetAtFlush)
            failures[i] = WriteFailure::kDiskFull;  // the seam's disk that fills at the flush
        else if (!FlushFileToDisk(temporaries[i]))
            failures[i] = ClassifyWriteError(targets[i]);  // errno is this thread's own
    });
    for (std::size_t i = 0; i < count; ++i) {
        if (failures[i] != WriteFailure::kNone) {
            kind = failures[i];
            return i;
        }
    }
    journalFailed = !journalsFlushed;
    return count;
}

bool Exists(const CString& path) {
    Status status;
    return GetStatus(path, status);
}

// The deepest folder that holds every one of paths; empty when they share none (two drives).
CString CommonFolder(const std::vector<CString>& paths) {
    CString common;
    bool first = true;
    for (CString path : paths) {
        if (path.IsEmpty())
            continue;
        path.Replace('/', '\\');
        const int slash = path.ReverseFind('\\');
        if (slash <= 0)
            return CString();
        CString folder = path.Left(slash);
        if (first) {
            common = folder;
            first = false;
            continue;
        }
        // Shorten common to a folder that also holds path.
        while (!common.IsEmpty()) {
            const CString prefix = common + "\\";
            if (folder.CompareNoCase(common) == 0 ||
                (folder.GetLength() > prefix.GetLength() && folder.Left(prefix.GetLength()).CompareNoCase(prefix) == 0))
                break;
            const int up = common.ReverseFind('\\');
            common = up > 0 ? common.Left(up) : CString();
        }
        if (common.IsEmpty())
            return CString();
    }
    return common;
}

CString FolderOf(const CString& path) {
    CString p = path;
    p.Replace('/', '\\');
    const int slash = p.ReverseFind('\\');
    return slash > 0 ? p.Left(slash) : CString();
}

CString NameOf(const CString& path) {
    CString p = path;
    p.Replace('/', '\\');
    return p.Mid(p.ReverseFind('\\') + 1);
}

CString Backslashed(const CString& path) {
    CString p = path;
    p.Replace('/', '\\');
    return p;
}

void (*g_repairStep)(int step) = nullptr;

// True when no folder between folder and path is a link (a junction, a symbolic link, or one
// the platform shows as a plain folder): a repair that moves or removes path then stays in
// folder, wherever a link below it leads. A folder that is not there holds nothing to move.
bool NoLinkBelow(const CString& folder, const CString& path) {
    const CString full = Backslashed(path);
    const CString prefix = Backslashed(folder) + "\\";
    if (full.GetLength() <= prefix.GetLength() || full.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return false;
    CString at = prefix.Left(prefix.GetLength() - 1);
    CString rest = full.Mid(prefix.GetLength());
    for (int slash; (slash = rest.Find('\\')) >= 0; rest = rest.Mid(slash + 1)) {
        at += "\\" + rest.Left(slash);
        Status status;
        if (!GetStatus(at, status))
            return true;
        if (status.link || !status.folder || LeadsElsewhere(at))
            return false;
    }
    return true;
}

bool EntryDone(const JournalEntry& entry) {
    return entry.temporary.IsEmpty() ? !Exists(entry.target) : !Exists(entry.temporary) && Exists(entry.target);
}

// Puts the files of an interrupted commit right: finished keeps every new file (the old ones
// set aside go), else every old one comes back and the new ones go. Removals never follow a
// link. False when a file could not be moved: the journal stays for a later try.
bool RepairEntries(const std::vector<JournalEntry>& entries, bool finished, int& step) {
    bool ok = true;
    for (const JournalEntry& entry : entries) {
        if (g_repairStep)
            g_repairStep(step++);
        const bool asideThere = !entry.aside.IsEmpty() && Exists(entry.aside);
        if (finished) {
            // Every new file was put in place. One gone since leaves its old file in its place,
            // never nothing.
            if (!entry.temporary.IsEmpty() && Exists(entry.temporary) &&
                RemoveFileItself(entry.temporary) != Removal::kRemoved)
                ok = false;
            if (asideThere) {
                if (entry.temporary.IsEmpty() || Exists(entry.target)) {
                    if (RemoveFileItself(entry.aside) != Removal::kRemoved)
                        ok = false;
                } else if (!MoveEntry(entry.aside, entry.target)) {
                    ok = false;
                }
            }
            continue;
        }
        if (!entry.temporary.IsEmpty() && Exists(entry.temporary)) {
            // Never put in place: the new file goes, and the old one comes back below if it
            // had stepped aside.
            if (RemoveFileItself(entry.temporary) != Removal::kRemoved)
                ok = false;
        } else if (!entry.temporary.IsEmpty() && Exists(entry.target) && (asideThere || entry.aside.IsEmpty())) {
            // The new file took the place of the old one (or of none): it goes.
            if (RemoveFileItself(entry.target) != Removal::kRemoved)
                ok = false;
        }
        if (asideThere && !Exists(entry.target) && !MoveEntry(entry.aside, entry.target))
            ok = false;
        if (asideThere && Exists(entry.aside))
            ok = false;
    }
    return ok;
}

enum class JournalOutcome {
    kRepaired,  // the files are whole again, the journals gone
    kNothing,   // cut short or damaged: nothing had moved yet; it is gone
    kBusy,      // a running program holds it (or another journal of its commit)
    kKept,      // not repaired (a link on its way, journals that do not agree, a file that
                // would not move): left for a later try, its files untouched by the clear-up
};

struct ReadJournal {
    CString path;
    std::intptr_t held = 0;
    Journal journal;
};

// Repairs the interrupted commit of one journal, with every other journal of the same commit
// (a save across folders): they are read together and put right as one, old or new.
JournalOutcome RepairJournal(const CString& folder, const CString& path, Repair& repair,
                             std::vector<JournalEntry>& kept) {
    std::vector<ReadJournal> read;
    // The first journal of a commit goes last: while it is there, the others' fate is its.
    CString first;
    const auto release = [&](bool remove) {
        for (int pass = 0; pass < 2; ++pass)
            for (const ReadJournal& journal : read)
                if ((pass == 1) == SamePath(journal.path, first))
                    ReleaseHeldJournal(journal.held, journal.path, remove);
    };
    const auto keep = [&](JournalOutcome outcome) {
        for (const ReadJournal& journal : read)
            kept.insert(kept.end(), journal.journal.entries.begin(), journal.journal.entries.end());
        release(false);
        return outcome;
    };
    const auto hold = [&](const CString& journalPath, const CString& journalFolder, JournalOutcome& failure) {
        std::string bytes;
        bool live = false;
        ReadJournal journal;
        journal.path = journalPath;
        journal.held = HoldJournal(journalPath, bytes, live);
        if (!journal.held) {
            failure = live ? JournalOutcome::kBusy : JournalOutcome::kKept;
            return false;
        }
        const bool parsed = ParseJournal(journalFolder, bytes.data(), bytes.size(), journal.journal);
        read.push_back(journal);
        failure = parsed ? JournalOutcome::kRepaired : JournalOutcome::kKept;
        return parsed;
    };
    JournalOutcome failure;
    if (!hold(path, folder, failure)) {
        if (failure == JournalOutcome::kBusy)
            return failure;
        // Cut short or damaged: its commit had not moved anything yet.
        release(true);
        return JournalOutcome::kNothing;
    }
    const std::vector<CString> parts = read.front().journal.parts;
    first = parts.empty() ? path : Backslashed(parts.front());
    if (!parts.empty()) {
        if (std::none_of(parts.begin(), parts.end(), [&](const CString& part) { return SamePath(part, path); }))
            return keep(JournalOutcome::kKept);
        for (const CString& part : parts) {
            if (SamePath(part, path))
                continue;
            Status status;
            if (!GetStatus(part, status))
                continue;  // done with already (the first goes last)
            if (status.folder || status.link || LeadsElsewhere(part))
                return keep(JournalOutcome::kKept);
            if (!hold(Backslashed(part), FolderOf(part), failure))
                return keep(failure);
            // A journal counts only when it names the same commit's journals, in one order.
            const std::vector<CString>& its = read.back().journal.parts;
            if (its.size() != parts.size() ||
                !std::equal(its.begin(), its.end(), parts.begin(), [](const CString& a, const CString& b) {
                    return SamePath(a, b);
                }))
                return keep(JournalOutcome::kKept);
        }
    }
    // Every file it names lies in its journal's folder, no link on the way.
    for (const ReadJournal& journal : read) {
        const CString journalFolder = FolderOf(journal.path);
        for (const JournalEntry& entry : journal.journal.entries)
            for (const CString* name : {&entry.target, &entry.temporary, &entry.aside})
                if (!name->IsEmpty() && !NoLinkBelow(journalFolder, *name))
                    return keep(JournalOutcome::kKept);
    }
    // The commit's mark decides; without it, a commit whose every new file was in place is
    // finished, any other is undone.
    bool finished = false;
    for (const ReadJournal& journal : read)
        if (SamePath(journal.path, first) && journal.journal.committed)
            finished = true;
    if (!finished) {
        finished = true;
        for (const ReadJournal& journal : read)
            for (const JournalEntry& entry : journal.journal.entries)
                finished = finished && EntryDone(entry);
    }
    bool ok = true;
    int step = 0;
    for (const ReadJournal& journal : read)
        ok = RepairEntries(journal.journal.entries, finished, step) && ok;
    repair.finished = finished;
    for (const ReadJournal& journal : read)
        for (const JournalEntry& entry : journal.journal.entries)
            repair.files.push_back(entry.target);
    if (!ok)
        return keep(JournalOutcome::kKept);
    release(true);
    return JournalOutcome::kRepaired;
}

// A file of a crashed write of this program's that nothing uses: its process has ended (or
// is this one, which does not use it).
bool IsStale(const CString& path, unsigned long process) {
    if (process == CurrentProcessId())
        return !IsTracked(path);
    return !ProcessRuns(process);
}

bool Referenced(const std::vector<JournalEntry>& kept, const CString& path) {
    for (const JournalEntry& entry : kept)
        if (entry.temporary.CompareNoCase(path) == 0 || entry.aside.CompareNoCase(path) == 0)
            return true;
    return false;
}

// RecoverFolder; false when a journal there is left for later (a running program's, or one
// that could not be repaired).
bool RecoverFolderWhole(const CString& folderIn, std::vector<Repair>& repairs) {
    CString folder = Backslashed(folderIn);
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    if (folder.IsEmpty())
        return true;
    // Only plain files: a link or a folder of such a name is not one this program made.
    const auto list = [&folder](const char* pattern) {
        std::vector<CString> names;
        Finder finder;
        CString name;
        Status status;
        for (bool more = finder.First(folder + "\\" + pattern, name, status); more; more = finder.Next(name, status))
            if (!status.folder && !status.link)
                names.push_back(name);
        return names;
    };
    std::vector<JournalEntry> kept;
    bool whole = true, busy = false;
    for (const CString& name : list("*.~jnl*")) {
        unsigned long process = 0;
        int base = 0;
        if (!ParseSiblingName(name, ".~jnl", process, base))
            continue;
        Repair repair;
        switch (RepairJournal(folder, folder + "\\" + name, repair, kept)) {
        case JournalOutcome::kRepaired:
            if (g_repairNotifier)
                g_repairNotifier(repair);
            repairs.push_back(repair);
            break;
        case JournalOutcome::kBusy:
            busy = true;
            whole = false;
            break;
        case JournalOutcome::kKept:
            whole = false;
            break;
        case JournalOutcome::kNothing:
            break;
        }
    }
    // A repair or commit another program runs here works with files whose own program may
    // have ended: their clear-up waits for a later look.
    if (busy)
        return whole;
    // What crashed writes left: a temporary never put in place goes; a file set aside goes when
    // its new file is in place and comes back when its place is empty.
    for (const CString& name : list("*.~*")) {
        const CString path = folder + "\\" + name;
        unsigned long process = 0;
        int base = 0;
        if (Referenced(kept, path))
            continue;
        if (ParseSiblingName(name, ".~tmp", process, base)) {
            if (IsStale(path, process))
                RemoveFileItself(path);
        } else if (ParseSiblingName(name, ".~old", process, base)) {
            if (!IsStale(path, process))
                continue;
            const CString target = folder + "\\" + name.Left(base);
            if (Exists(target))
                RemoveFileItself(path);
            else
                MoveEntry(path, target);
        }
    }
    return whole;
}
}  // namespace

bool SiblingInUse(const CString& path, unsigned long process) { return !IsStale(path, process); }

std::vector<Repair> RecoverFolder(const CString& folder) {
    std::vector<Repair> repairs;
    RecoverFolderWhole(folder, repairs);
    return repairs;
}

namespace {
CString g_notesFolder;
std::atomic<unsigned long> g_noteCount{0};

// Notes the folder of a journal while its commit runs; answers the note's path (empty: none).
CString WriteCommitNote(const CString& journalFolder) {
    if (g_notesFolder.IsEmpty())
        return CString();
    CString note;
    note.Format("%s\\%lx-%lu.txt", g_notesFolder.GetString(), CurrentProcessId(), ++g_noteCount);
    std::FILE* file = OpenStream(note, "wb");
    if (!file)
        return CString();
    const bool written = std::fwrite(journalFolder.GetString(), 1, static_cast<std::size_t>(journalFolder.GetLength()),
                                     file) == static_cast<std::size_t>(journalFolder.GetLength());
    if (std::fclose(file) != 0 || !written) {
        RemoveFileItself(note);
        return CString();
    }
    return note;
}
}  // namespace

void SetCommitNotesFolder(const CString& folder) {
    g_notesFolder = folder;
    while (g_notesFolder.GetLength() > 1 && g_notesFolder[g_notesFolder.GetLength() - 1] == '\\')
        g_notesFolder = g_notesFolder.Left(g_notesFolder.GetLength() - 1);
}

std::vector<Repair> RecoverNotedFolders() {
    std::vector<Repair> repairs;
    if (g_notesFolder.IsEmpty())
        return repairs;
    std::vector<CString> notes;
    {
        Finder finder;
        CString name;
        Status status;
        for (bool more = finder.First(g_notesFolder + "\\*.txt", name, status); more; more = finder.Next(name, status))
            if (!status.folder && !status.link)
                notes.push_back(name);
    }
    for (const CString& name : notes) {
        unsigned long process = 0;
        const int dash = name.Find('-');
        if (dash <= 0 || dash > 8 || std::sscanf(name.Left(dash).GetString(), "%lx", &process) != 1)
            continue;
        // (Before any save of this one, a note of this process's id is an earlier program's.)
        if (process != CurrentProcessId() && ProcessRuns(process))
            continue;
        const CString note = g_notesFolder + "\\" + name;
        std::string folder;
        if (std::FILE* file = OpenStream(note, "rb")) {
            char buffer[1024];
            folder.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        const bool plain = !folder.empty() && folder.size() < 1024 &&
                           std::none_of(folder.begin(), folder.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        // A folder whose repair did not end keeps its note: the next start tries again.
        if (plain && !RecoverFolderWhole(CString(folder.c_str()), repairs))
            continue;
        RemoveFileItself(note);
    }
    return repairs;
}

CString RepairFileList(const Repair& repair, std::size_t room) {
    // The folders in the order their files come, each once, then its files' names; whole names
    // only, and a count of those that did not fit.
    std::vector<CString> folders;
    for (const CString& file : repair.files) {
        const CString folder = FolderOf(file);
        if (std::none_of(folders.begin(), folders.end(), [&](const CString& f) { return f.CompareNoCase(folder) == 0; }))
            folders.push_back(folder);
    }
    CString text;
    std::size_t left = repair.files.size();
    const auto more = [](std::size_t count) {
        CString tail;
        tail.Format(" and %u more", static_cast<unsigned>(count));
        return tail;
    };
    bool full = false;
    for (const CString& folder : folders) {
        CString part = (text.IsEmpty() ? CString() : CString("\n")) + folder + ":";
        bool first = true;
        for (const CString& file : repair.files) {
            if (full || FolderOf(file).CompareNoCase(folder) != 0)
                continue;
            const CString name = (first ? CString(" ") : CString(", ")) + NameOf(file);
            const std::size_t need = static_cast<std::size_t>(text.GetLength() + part.GetLength() + name.GetLength());
            // (room for the count of the rest, should a later name not fit)
            if (need + (left > 1 ? static_cast<std::size_t>(more(left - 1).GetLength()) : 0) > room) {
                full = true;
                break;
            }
            part += name;
            first = false;
            --left;
        }
        if (first)
            break;  // not even the folder's first name fitted
        text += part;
        if (full)
            break;
    }
    if (left > 0)
        text += more(left);
    return text;
}

void SetRepairNotifier(void (*notify)(const Repair& repair)) { g_repairNotifier = notify; }
void SetCommitStopForTesting(bool (*stop)(int step)) { g_commitStop = stop; }
void SetRepairStepForTesting(void (*step)(int step)) { g_repairStep = step; }
void SetDiskLogForTesting(std::vector<CString>* log) {
    std::lock_guard<std::mutex> lock(g_diskLogMutex);
    g_diskLog = log;
}

// The link verdict of both deletes; a plain file goes by removePlain.
static Removal RemoveItself(const char* path, bool (*removePlain)(const char*)) {
    Status status;
    const bool known = GetStatus(path, status);
    if (!known || status.link)  // (a link that leads nowhere has no status of its own)
        return RemoveLink(path) ? Removal::kRemoved : Removal::kFailed;
    if (status.folder)
        return Removal::kFailed;
    if (LeadsElsewhere(path))
        return Removal::kLeftLink;
    return removePlain(path) ? Removal::kRemoved : Removal::kFailed;
}

Removal RemoveFileItself(const char* path) { return RemoveItself(path, RemoveFile); }

Removal RecycleFileItself(const char* path) { return RemoveItself(path, RecyclePlainFile); }

bool DeleteToRecycleBin(const char* path) { return RecycleFileItself(path) == Removal::kRemoved; }

unsigned long CurrentProcessId() {
#ifdef _WIN32
    return static_cast<unsigned long>(GetCurrentProcessId());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

CString InstanceFileName(const CString& path) {
    const int dot = path.ReverseFind('.');
    const int slash = path.ReverseFind('\\');
    const int at = dot > slash ? dot : path.GetLength();
    CString id;
    id.Format("-%lx", CurrentProcessId());
    return path.Left(at) + id + path.Mid(at);
}

const WriteFailureReport& LastWriteFailure() { return g_lastFailure; }
void ClearLastWriteFailure() { g_lastFailure = WriteFailureReport(); }

unsigned FailedWriteMessage(const CString& path, unsigned fallback) {
    if (g_lastFailure.path.IsEmpty() || !SamePath(g_lastFailure.path, path))
        return fallback;
    switch (g_lastFailure.kind) {
    case WriteFailure::kDiskFull: return kMsgDiskFull;
    case WriteFailure::kReadOnly: return kMsgReadOnlyKept;
    case WriteFailure::kCannotReplace: return kMsgNotReplaced;
    case WriteFailure::kCannotCreate:
    case WriteFailure::kWriteError: return kMsgNotWritten;
    default: return fallback;
    }
}

bool CopyWholeFile(const char* source, const char* target) {
    std::FILE* in = OpenStream(source, "rb");
    if (!in)
        return false;
    ReplacingWriter out(target);
    char block[16384];
    std::size_t count;
    while (out.Good() && (count = std::fread(block, 1, sizeof block, in)) > 0)
        out.Write(block, count);
    const bool read = !std::ferror(in);
    std::fclose(in);
    return read && out.Commit();
}

void SetWriteLimitForTesting(long long bytes) { g_writeLimit = bytes; }

void SetFailingTargetForTesting(const char* target, long long bytes, bool failAtRename, bool failAtFlush) {
    g_failingTarget = target ? target : "";
    g_failingTargetBytes = bytes;
    g_failingTargetAtRename = failAtRename;
    g_failingTargetAtFlush = failAtFlush;
}

CString UniqueSiblingName(const CString& path, const char* marker) {
    static unsigned long counter = 0;
    for (;;) {
        CString name;
        name.Format("%s%s%lx-%lu", path.GetString(), marker, CurrentProcessId(), ++counter);
        Status status;
        if (!GetStatus(name, status)) {
            // In use from now until its file is gone: a clear-up of the folder leaves it.
            Track(name);
            return name;
        }
    }
}

ReplacingWriter::ReplacingWriter(const char* target)
    : m_target(target), m_temporary(UniqueSiblingName(m_target, ".~tmp"))
{
    // A read-only file is the user's statement that it stays as it is.
    const WriteFailure refusal = TargetRefusal(m_target);
    if (refusal != WriteFailure::kNone) {
        Fail(refusal);
        return;
    }
    errno = 0;
    m_file = OpenStream(m_temporary, "wb");
    if (!m_file)
        Fail(ErrorSaysDiskFull() ? WriteFailure::kDiskFull : WriteFailure::kCannotCreate);
}

ReplacingWriter::~ReplacingWriter() { Discard(); }

void ReplacingWriter::Fail(WriteFailure kind)
{
    m_good = false;
    if (m_failure != WriteFailure::kNone)
        return;
    m_failure = kind;
    Remember(m_target, kind);
    if (g_openBatch)
        g_openBatch->Failed(m_target, kind);
}

void ReplacingWriter::Discard()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    RemoveFile(m_temporary);
    Untrack(m_temporary);
}

void ReplacingWriter::StreamFailed()
{
    if (m_file && m_failure == WriteFailure::kNone)
        Fail(ClassifyWriteError(m_target));
}

bool ReplacingWriter::Write(const void* bytes, std::size_t length)
{
    if (!Good())
        return false;
    if (length == 0)
        return true;
    long long allowed = static_cast<long long>(length);
    if (g_writeLimit >= 0) {
        allowed = std::min(g_writeLimit, allowed);
        g_writeLimit -= allowed;
    }
    if (IsFailingTarget(m_target) && !g_failingTargetAtRename && !g_failingTargetAtFlush)
        allowed = std::max(0LL, std::min(allowed, g_failingTargetBytes - m_written));
    errno = 0;
    const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(allowed), m_file);
    m_written += static_cast<long long>(written);
    if (written != static_cast<std::size_t>(allowed))
        Fail(ClassifyWriteError(m_target));
    else if (allowed != static_cast<long long>(length))
        Fail(WriteFailure::kDiskFull);  // the test seam's full disk
    return m_good;
}

// Closes the complete temporary, its bytes on the disk; false (the temporary removed) when
// any write failed.
bool ReplacingWriter::Finish()
{
    if (!m_file)
        return false;
    long long size = -1;
    if (m_good) {
        // A failed flush must be caught here: the C library drops the bytes it could not write,
        // so a second flush (or the close) would report success for a short or empty file. The
        // stream's error flag keeps a failure that a writer through Stream() did not see.
        errno = 0;
        if (std::fflush(m_file) != 0 || std::ferror(m_file)) {
            Fail(ClassifyWriteError(m_target));
        } else if (std::fseek(m_file, 0, SEEK_END) == 0) {
            // (A writer may have sought back to patch a header: the size is at the end.)
            size = static_cast<long long>(std::ftell(m_file));
        }
    }
    if (m_good) {
        // Bytes written through the stream pass the test seams here.
        const long long direct = size > m_written ? size - m_written : 0;
        if (g_writeLimit >= 0 && direct > 0) {
            if (direct > g_writeLimit) {
                g_writeLimit = 0;
                Fail(WriteFailure::kDiskFull);
            } else {
                g_writeLimit -= direct;
            }
        }
        if (m_good && IsFailingTarget(m_target) && !g_failingTargetAtRename && !g_failingTargetAtFlush &&
            size > g_failingTargetBytes)
            Fail(WriteFailure::kDiskFull);
        // A batch flushes its files together at its commit.
        errno = 0;
        if (m_good && !g_openBatch) {
            if (IsFailingTarget(m_target) && g_failingTargetAtFlush)
                Fail(WriteFailure::kDiskFull);
            else if (!FlushToDisk(m_file, m_temporary))
                Fail(ClassifyWriteError(m_target));  // a full disk may show only here
        }
#ifdef __linux__
        // Its data start on their way to the disk now, without waiting, so that the commit's
        // flush finds less to wait for. Only a head start: the commit's flush is what counts.
        else if (m_good)
            sync_file_range(fileno(m_file), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    errno = 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!closed && m_good)
        Fail(ClassifyWriteError(m_target));
    // The last word is the file system's: the temporary holds every byte, or it is not used.
    Status status;
    if (m_good && size >= 0 && (!GetStatus(m_temporary, status) || status.size != size))
        Fail(ClassifyWriteError(m_target));
    if (!m_good) {
        RemoveFile(m_temporary);
        Untrack(m_temporary);
        return false;
    }
    return true;
}

bool ReplacingWriter::Commit()
{
    if (!Finish())
        return false;
    if (g_openBatch) {
        g_openBatch->Add(m_temporary, m_target);
        return true;
    }
    const bool seamFails = IsFailingTarget(m_target) && g_failingTargetAtRename;
    // A link the platform shows as a plain file is left as it is: the file it leads to is not
    // this folder's to replace.
    const bool leadsElsewhere = !seamFails && LeadsElsewhere(m_target);
    LogDisk("place", m_temporary, m_target);
    if (seamFails || leadsElsewhere || !ReplaceEntry(m_temporary, m_target)) {
        RemoveFile(m_temporary);
        Untrack(m_temporary);
        Fail(TargetIsReadOnly(m_target) ? WriteFailure::kReadOnly : WriteFailure::kCannotReplace);
        return false;
    }
    Untrack(m_temporary);
    return true;
}

bool ReadWholeFile(const char* path, std::string& bytes)
{
    bytes.clear();
    std::FILE* in = OpenStream(path, "rb");
    if (!in)
        return false;
    char block[4096];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof block, in)) > 0)
        bytes.append(block, count);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

bool WriteWholeFile(const char* target, const void* bytes, std::size_t length)
{
    ReplacingWriter writer(target);
    return writer.Write(bytes, length) && writer.Commit();
}

namespace {
thread_local JointCommit* g_openJoint = nullptr;

// Removes the temporaries of parts (none of them put in place).
void DiscardParts(std::vector<CommitPart>& parts) {
    for (CommitPart& part : parts) {
        for (const CString& temporary : part.temporaries) {
            if (!temporary.IsEmpty()) {
                RemoveFileItself(temporary);
                Untrack(temporary);
            }
        }
        part.temporaries.clear();
        part.targets.clear();
    }
}

// Puts the files of every part in place in one commit (see ReplacementBatch): a journal for
// each part's folder, all of them written and on the disk before any file moves, the first
// one marked once every new file is in place and removed last. Any failure puts every old
// file back. Answers false with failure set (the temporaries removed), or true with each
// part's targets the files it put in place.
bool CommitParts(std::vector<CommitPart>& parts, WriteFailureReport& failure) {
    const auto fail = [&](const CString& target, WriteFailure kind) {
        if (failure.kind == WriteFailure::kNone) {
            failure.path = target;
            failure.kind = kind;
        }
        Remember(failure.path, failure.kind);
        DiscardParts(parts);
        return false;
    };
    // An interrupted commit or a crashed write in these folders is put right before this one
    // starts.
    std::vector<CString> folders;
    const auto repairOnce = [&folders](const CString& folder) {
        if (folder.IsEmpty() ||
            std::any_of(folders.begin(), folders.end(), [&](const CString& f) { return f.CompareNoCase(folder) == 0; }))
            return;
        folders.push_back(folder);
        RecoverFolder(folder);
    };
    for (const CommitPart& part : parts)
        for (const CString& target : part.targets)
            repairOnce(FolderOf(target));

    // The names the old files step aside to, and the journals that say so, before anything
    // moves: one per part, in the folder above all of its files.
    struct Plan {
        std::vector<CString> asides;
        std::vector<JournalEntry> entries;
        CString folder;
        HeldJournal journal;
        std::vector<bool> movedAside, placed;
    };
    std::vector<Plan> plans(parts.size());
    std::vector<CString> journalPaths;
    std::vector<std::size_t> journaled;  // the plans with a journal, in order
    const auto forgetAsides = [&]() {
        for (const Plan& plan : plans) {
            for (const CString& aside : plan.asides)
                Untrack(aside);
            Untrack(plan.journal.path);
        }
    };
    for (std::size_t p = 0; p < parts.size(); ++p) {
        CommitPart& part = parts[p];
        Plan& plan = plans[p];
        const std::size_t count = part.targets.size();
        plan.asides.resize(count);
        plan.movedAside.assign(count, false);
        plan.placed.assign(count, false);
        std::vector<CString> paths;
        for (std::size_t i = 0; i < count; ++i) {
            const bool left = std::any_of(part.leftInPlace.begin(), part.leftInPlace.end(),
                                          [&](const CString& l) { return l.CompareNoCase(part.targets[i]) == 0; });
            Status status;
            if (!left && GetStatus(part.targets[i], status))
                plan.asides[i] = UniqueSiblingName(part.targets[i], ".~old");
            if (part.temporaries[i].IsEmpty() && plan.asides[i].IsEmpty())
                continue;  // nothing to remove
            plan.entries.push_back({part.targets[i], part.temporaries[i], plan.asides[i]});
            paths.push_back(part.targets[i]);
            paths.push_back(part.temporaries[i]);
        }
        if (plan.entries.empty())
            continue;
        plan.folder = CommonFolder(paths);
        if (plan.folder.IsEmpty()) {
            // No folder holds them all (two drives): without a journal a crash could not be
            // put right, so the commit does not start.
            forgetAsides();
            return fail(plan.entries.front().target, WriteFailure::kCannotCreate);
        }
        repairOnce(plan.folder);  // (a batch staged elsewhere keeps its journal above its files)
        plan.journal.path = UniqueSiblingName(plan.folder + "\\" + NameOf(plan.entries.front().target), ".~jnl");
        journalPaths.push_back(plan.journal.path);
        journaled.push_back(p);
    }
    if (journalPaths.size() == 1)
        journalPaths.clear();  // one folder: its journal alone
    // The journals, the first one first: it is removed last, and while it is there the
    // others go its way.
    std::vector<HeldJournal> held;
    // (The first goes last; one left because an old file would not come back stays.)
    const auto release = [&](bool remove) {
        for (std::size_t k = held.size(); k-- > 0;)
            ReleaseHeldJournal(held[k].handle, held[k].path, remove);
        held.clear();
    };
    for (const std::size_t p : journaled) {
        Plan& plan = plans[p];
        std::string text;
        if (FormatJournal(plan.folder, plan.entries, journalPaths, text))
            plan.journal.handle = CreateHeldJournal(plan.journal.path, text);
        if (!plan.journal.handle) {
            // A commit that cannot write its journal is refused: nothing has moved.
            release(true);
            forgetAsides();
            errno = 0;
            return fail(plan.journal.path, ClassifyWriteError(plan.journal.path));
        }
        held.push_back(plan.journal);
    }
    const CString note = held.empty() ? CString() : WriteCommitNote(FolderOf(held.front().path));
    const auto end = [&](bool remove) {
        release(remove);
        if (remove && !note.IsEmpty())
            RemoveFileItself(note);
        forgetAsides();
    };
    // A crash from here on is put right from the journals; the seam stops the commit as one.
    int step = 0;
    const auto stopped = [&]() {
        if (!g_commitStop || !g_commitStop(step++))
            return false;
        for (const HeldJournal& journal : held)
            ReleaseHeldJournal(journal.handle, journal.path, false);
        held.clear();
        for (CommitPart& part : parts) {
            for (const CString& temporary : part.temporaries)
                Untrack(temporary);
            part.temporaries.clear();
        }
        forgetAsides();
        return true;
    };

    // Every new file (and every journal) is on the disk before any old one leaves its place.
    std::vector<CString> temporaries, targets;
    for (const CommitPart& part : parts) {
        temporaries.insert(temporaries.end(), part.temporaries.begin(), part.temporaries.end());
        targets.insert(targets.end(), part.targets.begin(), part.targets.end());
    }
    WriteFailure flushFailure = WriteFailure::kNone;
    bool journalFailed = false;
    const std::size_t unflushed = FlushAllToDisk(temporaries, targets, held, flushFailure, journalFailed);
    if (unflushed < temporaries.size() || journalFailed) {
        const CString firstJournal = held.empty() ? CString() : held.front().path;
        end(true);
        return unflushed < temporaries.size() ? fail(targets[unflushed], flushFailure)
                                              : fail(firstJournal, WriteFailure::kWriteError);
    }
    if (stopped())
        return false;

    // The old files step aside under names of their own; nothing is lost until every new
    // file is in place.
    const auto undo = [&]() {
        bool whole = true;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            for (std::size_t i = 0; i < parts[p].targets.size(); ++i) {
                if (plans[p].placed[i] && RemoveFileItself(parts[p].targets[i]) != Removal::kRemoved)
                    whole = false;
                if (plans[p].movedAside[i] && !MoveEntry(plans[p].asides[i], parts[p].targets[i]))
                    whole = false;
            }
        }
        // The journals stay when the old files could not all come back: the next save into
        // the folder tries again.
        end(whole);
    };
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::size_t i = 0; i < parts[p].targets.size(); ++i) {
            if (plans[p].asides[i].IsEmpty())
                continue;
            LogDisk("aside", parts[p].targets[i], plans[p].asides[i]);
            if (!MoveEntry(parts[p].targets[i], plans[p].asides[i])) {
                undo();
                return fail(parts[p].targets[i], WriteFailure::kCannotReplace);
            }
            plans[p].movedAside[i] = true;
            if (stopped())
                return false;
        }
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
        CommitPart& part = parts[p];
        for (std::size_t i = 0; i < part.targets.size(); ++i) {
            if (part.temporaries[i].IsEmpty())
                continue;  // removed: its aside goes with the old files
            const bool seamFails = IsFailingTarget(part.targets[i]) && g_failingTargetAtRename;
            LogDisk("place", part.temporaries[i], part.targets[i]);
            if (seamFails || !MoveEntry(part.temporaries[i], part.targets[i])) {
                undo();
                return fail(part.targets[i], WriteFailure::kCannotReplace);
            }
            plans[p].placed[i] = true;
            Untrack(part.temporaries[i]);
            part.temporaries[i].Empty();
            if (stopped())
                return false;
        }
    }
    // Every new file is in place: the first journal's mark says so, and from now on a crash
    // finishes the commit whatever the folders hold.
    if (!held.empty()) {
        const HeldJournal first = held.front();
        if (!AppendToHeldJournal(first.handle, kJournalCommittedLine) || !FlushHeldJournal(first.handle, first.path)) {
            const WriteFailure kind = ClassifyWriteError(first.path);
            undo();
            return fail(first.path, kind);
        }
        if (stopped())
            return false;
    }
    // (Removing a file can wait for the disk too: it gives the old file's room back. Threads
    // only for the files there are; one at a time under the seam, which stops after each.)
    std::vector<CString> old;
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (std::size_t i = 0; i < parts[p].targets.size(); ++i)
            if (plans[p].movedAside[i])
                old.push_back(plans[p].asides[i]);
    if (g_commitStop) {
        for (const CString& aside : old) {
            RemoveFileItself(aside);
            if (stopped())
                return false;
        }
    } else {
        RunTogether(old.size(), [&](std::size_t k) { RemoveFileItself(old[k]); });
    }
    end(true);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::vector<CString> placedTargets;
        for (std::size_t i = 0; i < parts[p].targets.size(); ++i)
            if (plans[p].placed[i])
                placedTargets.push_back(parts[p].targets[i]);
        parts[p].targets.swap(placedTargets);
        parts[p].temporaries.clear();
    }
    return true;
}
}  // namespace

ReplacementBatch::ReplacementBatch() : m_outer(g_openBatch), m_joint(g_openJoint) { g_openBatch = this; }

ReplacementBatch::~ReplacementBatch()
{
    if (m_open)
        Discard();
}

void ReplacementBatch::Discard()
{
    for (const CString& temporary : m_temporaries) {
        if (!temporary.IsEmpty()) {
            RemoveFileItself(temporary);
            Untrack(temporary);
        }
    }
    m_temporaries.clear();
    m_targets.clear();
    if (m_open) {
        g_openBatch = m_outer;
        m_open = false;
    }
}

void ReplacementBatch::Add(const CString& temporary, const CString& target)
{
    // A file written twice in one batch: the later bytes win.
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (m_targets[i].CompareNoCase(target) == 0) {
            if (!m_temporaries[i].IsEmpty()) {
                RemoveFileItself(m_temporaries[i]);
                Untrack(m_temporaries[i]);
            }
            m_temporaries[i] = temporary;
            return;
        }
    }
    m_temporaries.push_back(temporary);
    m_targets.push_back(target);
}

void ReplacementBatch::AddRemoval(const CString& target)
{
    if (m_open)
        Add(CString(), target);
}

void ReplacementBatch::Failed(const CString& target, WriteFailure kind)
{
    if (m_failure.kind != WriteFailure::kNone)
        return;
    m_failure.path = target;
    m_failure.kind = kind;
}

CString ReplacementBatch::NewFile(const CString& target) const
{
    for (const auto& pending : m_pending)
        if (SamePath(pending.first, target))
            return pending.second;
    return target;
}

bool ReplacementBatch::Commit()
{
    if (!m_open)
        return false;
    g_openBatch = m_outer;
    m_open = false;
    m_leftInPlace.clear();
    const auto fail = [this](const CString& target, WriteFailure kind) {
        Failed(target, kind);
        Remember(m_failure.path, m_failure.kind);
        m_open = true;  // so that Discard removes the temporaries
        Discard();
        return false;
    };
    if (m_failure.kind != WriteFailure::kNone)
        return fail(m_failure.path, m_failure.kind);
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const CString& target = m_targets[i];
        const WriteFailure refusal = TargetRefusal(target);
        if (refusal != WriteFailure::kNone)
            return fail(target, refusal);
        // A link that the platform shows as a plain file cannot step aside or go without taking
        // the file it leads to along: a new file is not put there, and a file to remove stays.
        if (LeadsElsewhere(target) && Exists(target)) {
            if (!m_temporaries[i].IsEmpty())
                return fail(target, WriteFailure::kCannotReplace);
            m_leftInPlace.push_back(target);
        }
    }
    std::vector<CommitPart> parts(1);
    parts[0].temporaries.swap(m_temporaries);
    parts[0].targets = m_targets;
    parts[0].leftInPlace = m_leftInPlace;
    if (m_joint && m_joint == g_openJoint) {
        // Part of a save across folders: its files go in place with the others' at the joint
        // commit. Until then its new bytes are in its temporaries.
        m_targets.clear();
        for (std::size_t i = 0; i < parts[0].targets.size(); ++i) {
            if (!parts[0].temporaries[i].IsEmpty()) {
                m_pending.emplace_back(parts[0].targets[i], parts[0].temporaries[i]);
                m_targets.push_back(parts[0].targets[i]);
            }
        }
        m_joint->m_parts.push_back(std::move(parts[0]));
        return true;
    }
    if (!CommitParts(parts, m_failure)) {
        m_targets.clear();
        return false;
    }
    m_targets.swap(parts[0].targets);
    return true;
}

JointCommit::JointCommit() : m_outer(g_openJoint) { g_openJoint = this; }

JointCommit::~JointCommit()
{
    if (m_open)
        g_openJoint = m_outer;
    DiscardParts(m_parts);
}

bool JointCommit::Commit()
{
    if (!m_open)
        return false;
    g_openJoint = m_outer;
    m_open = false;
    const bool committed = CommitParts(m_parts, m_failure);
    m_targets.clear();
    for (const CommitPart& part : m_parts)
        m_targets.insert(m_targets.end(), part.targets.begin(), part.targets.end());
    m_parts.clear();
    return committed;
}

CString NativePath(const CString& path) {
#ifdef _WIN32
    return path;
#else
    return CString(Native(path).c_str());
#endif
}

}  // namespace FileSystem
