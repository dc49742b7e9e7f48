// The platform's file calls on the host (POSIX): the tests of the portable core run the same
// code there, every backslash of a path read as a "/".
#ifndef _WIN32

#include "util/FilePlatform.h"

#include "util/FileSystemInternal.h"
#include "util/ReplacementJournal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    const std::string source = Native(from), target = Native(to);
#ifdef RENAME_NOREPLACE
    // MoveFile never replaces an existing entry: the system refuses it in the same step, so no
    // entry made in between is lost either. A file system without the flag takes the two steps.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    struct stat st;
    if (stat(target.c_str(), &st) == 0)
        return false;
    return rename(source.c_str(), target.c_str()) == 0;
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

bool RecyclePlainFile(const char* path) { return RemoveFile(path); }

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
    if (done != text.size() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;  // the caller reads why (a full disk) from it
        unlink(p.c_str());
        close(fd);
        errno = error;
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

std::FILE* OpenStream(const char* path, const char* mode) {
    return std::fopen(Native(path).c_str(), mode);
}

std::FILE* CreateNewStream(const char* path) {
    // ("x": the C library's exclusive create, O_EXCL, which never follows a link either.)
    return std::fopen(Native(path).c_str(), "wbx");
}

bool OpenStreamSize(std::FILE* stream, std::int64_t& size) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0)
        return false;
    size = static_cast<std::int64_t>(st.st_size);
    return true;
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

bool CopyFollowingLinks(const char* source, const char* target) {
    std::FILE* in = OpenStream(source, "rb");
    if (!in)
        return false;
    std::FILE* out = OpenStream(target, "wb");
    bool good = out != nullptr;
    char block[16384];
    std::size_t count;
    while (good && (count = std::fread(block, 1, sizeof block, in)) > 0)
        good = std::fwrite(block, 1, count, out) == count;
    good = good && !std::ferror(in);
    std::fclose(in);
    if (out && std::fclose(out) != 0)
        good = false;
    return good;
}

}  // namespace FileSystem

#endif  // !_WIN32
