// The platform's file calls on the host (POSIX): the tests of the portable core run the same
// code there, every backslash of a path read as a "/".
#ifndef _WIN32

#include "util/FilePlatform.h"

#include "util/FileSystemInternal.h"
#include "util/ReplacementJournal.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/FilePlatformCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

std::string Native(const char* path) {
    std::string p(path ? path : "");
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

namespace {
CString FromNative(const std::string& p) {
    CString s(p.c_str());
    s.Replace('/', '\\');
    return s;
}

// The platform's calls, as the table holds them (util/FilePlatformCalls.h).
int OpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SyncRangeCall(int fd) {
#ifdef __linux__
    return sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    return 0;
#endif
}
int RenameNoReplaceCall(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}
int MkdirCall(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int LstatCall(const char* path, struct stat* status) { return ::lstat(path, status); }
int StatCall(const char* path, struct stat* status) { return ::stat(path, status); }

const SystemCalls kPlatformCalls = {OpenCall, ::close, ::write, ::fsync, SyncRangeCall, ::rename, RenameNoReplaceCall,
                                    ::unlink, ::rmdir, MkdirCall, ::flock, LstatCall, StatCall, ::opendir};
SystemCalls g_calls = kPlatformCalls;

// The table's entries while a test watches the calls (util/FileFaults.h): each asks the faults
// first and reports what the system did. The files the layer opened are known by their
// descriptors, so that a write, flush or lock names its file.
std::mutex g_openedMutex;
std::map<int, CString> g_opened;

CString OpenedPath(int fd) {
    std::lock_guard<std::mutex> lock(g_openedMutex);
    const auto found = g_opened.find(fd);
    return found == g_opened.end() ? CString() : found->second;
}

bool Refused(SystemCall call, const CString& path, const CString& to = CString()) {
    bool diskFull = false;
    if (!CallFails(call, path, to, diskFull))
        return false;
    errno = diskFull ? ENOSPC : EIO;
    return true;
}

// The call's answer, reported as done when it is one (0, or a count for write).
template <class Result>
Result Reported(Result result, SystemCall call, const CString& path, const CString& to = CString()) {
    if (result >= 0) {
        const int error = errno;
        CallDone(call, path, to);
        errno = error;
    }
    return result;
}

int WatchedOpen(const char* p, int flags, mode_t mode) {
    const CString path = FromNative(p);
    const SystemCall call = (flags & O_CREAT) ? SystemCall::kCreate : SystemCall::kOpen;
    if (Refused(call, path))
        return -1;
    const int fd = kPlatformCalls.open(p, flags, mode);
    if (fd >= 0) {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        g_opened[fd] = path;
    }
    return Reported(fd, call, path);
}
int WatchedClose(int fd) {
    {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        g_opened.erase(fd);
    }
    return kPlatformCalls.close(fd);
}
ssize_t WatchedWrite(int fd, const void* bytes, size_t length) {
    const CString path = OpenedPath(fd);
    return Refused(SystemCall::kWrite, path) ? -1 : Reported(kPlatformCalls.write(fd, bytes, length), SystemCall::kWrite, path);
}
int WatchedFsync(int fd) {
    const CString path = OpenedPath(fd);
    return Refused(SystemCall::kFlush, path) ? -1 : Reported(kPlatformCalls.fsync(fd), SystemCall::kFlush, path);
}
int WatchedRename(const char* from, const char* to) {
    const CString source = FromNative(from), target = FromNative(to);
    return Refused(SystemCall::kMove, source, target)
               ? -1
               : Reported(kPlatformCalls.rename(from, to), SystemCall::kMove, source, target);
}
int WatchedRenameNoReplace(const char* from, const char* to) {
    const CString source = FromNative(from), target = FromNative(to);
    return Refused(SystemCall::kMove, source, target)
               ? -1
               : Reported(kPlatformCalls.renameNoReplace(from, to), SystemCall::kMove, source, target);
}
int WatchedUnlink(const char* p) {
    const CString path = FromNative(p);
    return Refused(SystemCall::kRemove, path) ? -1 : Reported(kPlatformCalls.unlink(p), SystemCall::kRemove, path);
}
int WatchedRmdir(const char* p) {
    const CString path = FromNative(p);
    return Refused(SystemCall::kRemoveFolder, path) ? -1
                                                      : Reported(kPlatformCalls.rmdir(p), SystemCall::kRemoveFolder, path);
}
int WatchedMkdir(const char* p, mode_t mode) {
    const CString path = FromNative(p);
    return Refused(SystemCall::kMakeFolder, path) ? -1
                                                    : Reported(kPlatformCalls.mkdir(p, mode), SystemCall::kMakeFolder, path);
}
int WatchedFlock(int fd, int operation) {
    const CString path = OpenedPath(fd);
    if ((operation & LOCK_EX) && Refused(SystemCall::kLock, path)) {
        errno = EWOULDBLOCK;  // as when another program holds it
        return -1;
    }
    return Reported(kPlatformCalls.flock(fd, operation), SystemCall::kLock, path);
}
int WatchedLstat(const char* p, struct stat* status) {
    const CString path = FromNative(p);
    return Refused(SystemCall::kStatus, path) ? -1 : kPlatformCalls.lstat(p, status);
}
int WatchedStat(const char* p, struct stat* status) {
    const CString path = FromNative(p);
    return Refused(SystemCall::kStatus, path) ? -1 : kPlatformCalls.stat(p, status);
}
DIR* WatchedOpendir(const char* p) {
    const CString path = FromNative(p);
    return Refused(SystemCall::kList, path) ? nullptr : kPlatformCalls.opendir(p);
}

const SystemCalls kWatchedCalls = {WatchedOpen,  WatchedClose, WatchedWrite,  WatchedFsync, SyncRangeCall,
                                   WatchedRename, WatchedRenameNoReplace, WatchedUnlink, WatchedRmdir, WatchedMkdir,
                                   WatchedFlock, WatchedLstat, WatchedStat,   WatchedOpendir};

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

bool HiddenName(const char* name) {
    return name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

void FillStatus(const struct stat& st, const char* name, Status& status) {
    status.folder = S_ISDIR(st.st_mode);
    status.readOnly = (st.st_mode & S_IWUSR) == 0;
    status.hidden = HiddenName(name);
    status.modified = st.st_mtime;
    status.size = st.st_size;
}

struct HostFind {
    DIR* dir;
    std::string folder;
    std::string pattern;
    Finder::Detail detail;
};
}  // namespace

SystemCalls& Calls() { return g_calls; }
const SystemCalls& PlatformCalls() { return kPlatformCalls; }
void WatchCalls(bool on) { g_calls = on ? kWatchedCalls : kPlatformCalls; }

// The entry's status, its target's where the entry is a link. A link that leads nowhere has a
// status of its own only when the listing asks (a folder holding one can then be emptied).
static bool StatEntry(const std::string& path, const char* name, Status& status, bool dangling) {
    struct stat st;
    if (Calls().lstat(path.c_str(), &st) != 0)
        return false;
    const bool link = S_ISLNK(st.st_mode);
    if (link) {
        struct stat target;
        if (Calls().stat(path.c_str(), &target) == 0)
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

// (mkdir and rmdir never follow a link of the last component: a link there is an entry that
// exists, and not a folder to remove.)
bool CreateFolderHere(const char* path) { return Calls().mkdir(Native(path).c_str(), 0777) == 0; }
bool RemoveFolderHere(const char* path) { return Calls().rmdir(Native(path).c_str()) == 0; }
// unlink removes a link itself, leading anywhere or nowhere.
bool RemoveEntryHere(const char* path) { return Calls().unlink(Native(path).c_str()) == 0; }
// lstat marks every link here.
bool LeadsElsewhere(const char*) { return false; }
bool RemoveLink(const char* path) {
    struct stat st;
    const std::string p = Native(path);
    return Calls().lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && Calls().unlink(p.c_str()) == 0;
}

// rename moves a link itself, and replaces a link at the new name, never what it leads to.
bool MoveEntryHere(const char* from, const char* to) {
    const std::string source = Native(from), target = Native(to);
    // MoveFile never replaces an existing entry: the system refuses it in the same step, so no
    // entry made in between is lost either. A file system without the flag takes the two steps.
    if (Calls().renameNoReplace(source.c_str(), target.c_str()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st;
    if (Calls().lstat(target.c_str(), &st) == 0)
        return false;
    return Calls().rename(source.c_str(), target.c_str()) == 0;
}

bool ReplaceEntryHere(const char* source, const char* target) {
    struct stat st;
    if (Calls().lstat(Native(target).c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        return false;  // as MoveFileEx keeps a read-only file
    return Calls().rename(Native(source).c_str(), Native(target).c_str()) == 0;
}

bool ClearAttributes(const char* path) {
    struct stat st;
    std::string p = Native(path);
    if (Calls().lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;  // (a link's own mode is not its target's to change)
    return chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool RecyclePlainFile(const char* path) { return RemoveEntryHere(path); }

bool FlushFolderToDisk(const CString& folder) {
    // A new name, a rename or a removal in a folder lasts a power cut once the folder itself
    // reached the disk.
    const int fd = Calls().open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool flushed = Calls().fsync(fd) == 0;
    const int error = errno;
    Calls().close(fd);
    errno = error;
    return flushed;
}

bool FlushOpenFile(std::FILE* file) { return Calls().fsync(fileno(file)) == 0; }

bool FlushClosedFile(const CString& path) {
    // O_NOFOLLOW: only the program's own temporary, never a link put in its place.
    const int fd = Calls().open(Native(path).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0)
        return false;
    const bool flushed = Calls().fsync(fd) == 0;
    const int error = errno;
    const bool closed = Calls().close(fd) == 0;
    if (!flushed)
        errno = error;
    return flushed && closed;
}

void StartFlush(std::FILE* file) { Calls().syncFileRange(fileno(file)); }

// A batch's journal is held under an exclusive lock for as long as its commit (or a repair of
// it) runs; the lock ends with the process however that ends.
// It is made new under a working name of its own (never through an entry of that name, a link
// among them), locked before its first byte, written whole, and only then given its name: a
// repair never finds a journal half-made (which it would take for one that moved nothing), and
// one killed before the rename leaves a temporary the clear-up takes. (Its bytes and its name
// reach the disk with the commit's files, before anything moves.)
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text) {
    const CString making = NextSiblingName(path, ".~tmp");
    const std::string p = Native(making);
    const int fd = Calls().open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return 0;
    bool written = Calls().flock(fd, LOCK_EX | LOCK_NB) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = Calls().write(fd, text.data() + done, text.size() - done);
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    if (!written || !MoveEntryHere(making, path)) {
        const int error = errno;  // the caller reads why (a full disk) from it
        Calls().unlink(p.c_str());
        Calls().close(fd);
        Untrack(making);
        errno = error;
        return 0;
    }
    Untrack(making);
    return fd + 1;
}

bool SyncHeldJournal(std::intptr_t held) { return Calls().fsync(static_cast<int>(held - 1)) == 0; }

bool AppendToHeldJournal(std::intptr_t held, const char* text) {
    const int fd = static_cast<int>(held - 1);
    const std::size_t length = std::strlen(text);
    return lseek(fd, 0, SEEK_END) >= 0 && Calls().write(fd, text, length) == static_cast<ssize_t>(length);
}

void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove) {
    // (Removed while still locked: no other program takes it for a crashed commit's meanwhile.)
    if (remove)
        RemoveEntryHere(path);
    Calls().close(static_cast<int>(held - 1));
}

std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live) {
    live = false;
    // O_NOFOLLOW: a link of a journal's name is not a journal.
    const int fd = Calls().open(Native(path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0)
        return 0;
    if (Calls().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        live = errno == EWOULDBLOCK;
        Calls().close(fd);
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

namespace {
// When the process started, in seconds since the epoch (from /proc); false when unknown.
bool ProcessStart(unsigned long process, long long& start) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%lu/stat", process);
    std::FILE* stat = std::fopen(name, "r");
    if (!stat)
        return false;
    char line[1024] = "";
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The fields after the name in parentheses (which may hold blanks): the start is the 20th.
    const char* at = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long ticks = 0;
    for (int field = 0; at && field < 20; ++field)
        at = std::strchr(at + 1, ' ');
    if (!at || std::sscanf(at + 1, "%llu", &ticks) != 1)
        return false;
    long long boot = -1;
    if (std::FILE* system = std::fopen("/proc/stat", "r")) {
        while (std::fgets(line, sizeof line, system))
            if (std::sscanf(line, "btime %lld", &boot) == 1)
                break;
        std::fclose(system);
    }
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (boot < 0 || perSecond <= 0)
        return false;
    start = boot + static_cast<long long>(ticks / static_cast<unsigned long long>(perSecond));
    return true;
}
}  // namespace

bool WriterRuns(const CString& path, unsigned long process) {
    if (!ProcessRuns(process))
        return false;
    long long start = 0;
    struct stat st;
    // (Whole seconds: a start in the second of the last write still counts as the writer's.)
    return !ProcessStart(process, start) || stat(Native(path).c_str(), &st) != 0 ||
           start <= static_cast<long long>(st.st_mtime);
}

namespace {
// A stream on a file opened through the table.
std::FILE* StreamOn(int fd, const char* mode) {
    if (fd < 0)
        return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    if (!stream) {
        const int error = errno;
        Calls().close(fd);
        errno = error;
    }
    return stream;
}
}  // namespace

std::FILE* OpenStreamHere(const char* path, const char* mode) {
    const std::string m = mode ? mode : "";
    if (m.find_first_of("wa+") == std::string::npos)
        return std::fopen(Native(path).c_str(), mode);  // (reading follows a link)
    // Written: never through a link of the file's own name (O_NOFOLLOW).
    int flags = O_CLOEXEC | O_NOFOLLOW;
    flags |= m.find('+') != std::string::npos ? O_RDWR : O_WRONLY;
    if (m[0] == 'w')
        flags |= O_CREAT | O_TRUNC;
    else if (m[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    return StreamOn(Calls().open(Native(path).c_str(), flags, 0666), mode);
}

std::FILE* CreateNewStreamHere(const char* path) {
    // O_EXCL never follows a link either.
    return StreamOn(Calls().open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), "wb");
}

bool OpenStreamSize(std::FILE* stream, std::int64_t& size) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0)
        return false;
    size = static_cast<std::int64_t>(st.st_size);
    return true;
}

bool CreateEmptyFileHere(const char* path) {
    const int fd = Calls().open(Native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    Calls().close(fd);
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

bool Finder::First(const char* pattern, CString& name, Status& status, Detail detail) {
    Close();
    std::string p = Native(pattern);
    size_t slash = p.find_last_of('/');
    auto* find = new HostFind;
    find->detail = detail;
    find->folder = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    if (find->folder.empty())
        find->folder = "/";
    find->pattern = slash == std::string::npos ? p : p.substr(slash + 1);
    find->dir = Calls().opendir(find->folder.c_str());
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
        // The entry's kind as the listing gives it, where that is all the caller asks (a link,
        // or a kind the file system does not give, is looked at as always).
        if (find->detail == Detail::kKind && (entry->d_type == DT_REG || entry->d_type == DT_DIR)) {
            status = Status();
            status.folder = entry->d_type == DT_DIR;
            status.hidden = HiddenName(entry->d_name);
            name = entry->d_name;
            return true;
        }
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


namespace {
// Asked for every working file's name (three times a file of a save): kept, and forgotten in a
// child process, which has an id of its own.
std::atomic<unsigned long> g_processId{0};
void ForgetProcessId() { g_processId.store(0, std::memory_order_relaxed); }
}  // namespace

unsigned long CurrentProcessId() {
    unsigned long id = g_processId.load(std::memory_order_relaxed);
    if (id == 0) {
        static const bool watched = pthread_atfork(nullptr, nullptr, ForgetProcessId) == 0;
        (void)watched;
        id = static_cast<unsigned long>(getpid());
        g_processId.store(id, std::memory_order_relaxed);
    }
    return id;
}

CString NativePath(const CString& path) { return CString(Native(path).c_str()); }

}  // namespace FileSystem

#endif  // !_WIN32
