// The platform's file calls on the host (POSIX): the tests of the portable core run the same
// code there, every backslash of a path read as a "/".
#ifndef _WIN32

#include "util/FilePlatform.h"

#include "util/FileLayerDisk.h"
#include "util/ReplacementJournal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "util/FilePlatformCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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
// The platform's calls, as the table holds them (util/FilePlatformCalls.h).
int OpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SyncRangeCall(int fd) { return sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }
int OpenAtCall(int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); }
int RenameAtNoReplaceCall(int fromFolder, const char* from, int toFolder, const char* to) {
    return renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}
int FchmodCall(int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0)
        return 0;
    if (errno != EBADF)
        return -1;
    // A descriptor opened only as a place (O_PATH) is changed through its name in /proc, which
    // leads to the very entry it holds, never through a link.
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    return ::chmod(name, mode);
}

int BirthTimeCall(int fd, struct timespec* born) {
    struct statx extra;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extra) == 0 && (extra.stx_mask & STATX_BTIME)) {
        born->tv_sec = extra.stx_btime.tv_sec;
        born->tv_nsec = extra.stx_btime.tv_nsec;
        return 0;
    }
    return -1;
}

const SystemCalls kPlatformCalls = {OpenCall,   ::close,      ::write,    ::fsync,    SyncRangeCall, ::flock,
                                    ::opendir,  OpenAtCall,   ::unlinkat, ::renameat, RenameAtNoReplaceCall,
                                    ::mkdirat,  ::fstatat,   ::fstat,     FchmodCall, ::utimensat, BirthTimeCall};
SystemCalls g_calls = kPlatformCalls;

// Wildcard match ignoring ASCII case: "*" any run, "?" one character; the pattern is its first
// length characters. (In one pass, going back only to the last "*": a listing matches every
// entry of a folder against it.)
bool Matches(const char* pattern, std::size_t length, const char* name) {
    std::size_t p = 0;
    const char* n = name;
    std::size_t starAt = 0;
    const char* starName = nullptr;  // where the last "*" began to match, none yet
    while (*n) {
        if (p < length && pattern[p] == '*') {
            starAt = ++p;
            starName = n;
            continue;
        }
        if (p < length && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(*n))) {
            ++p;
            ++n;
            continue;
        }
        if (!starName)
            return false;
        // The last "*" takes one character more, and the rest is tried from there.
        p = starAt;
        n = ++starName;
    }
    while (p < length && pattern[p] == '*')
        ++p;
    return p == length;
}

// Windows wildcards: "x.*" also matches a name without any extension, so "*.*" lists all.
bool MatchesWindowsPattern(const std::string& pattern, const char* name) {
    if (Matches(pattern.data(), pattern.size(), name))
        return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return Matches(pattern.data(), pattern.size() - 2, name);
    return false;
}

bool HiddenName(const char* name) {
    return name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.volume = static_cast<std::uint64_t>(st.st_dev);
    stamp.file = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

void FillStatus(const struct stat& st, const char* name, Status& status) {
    status.folder = S_ISDIR(st.st_mode);
    status.readOnly = (st.st_mode & S_IWUSR) == 0;
    status.hidden = HiddenName(name);
    status.modified = st.st_mtime;
    status.size = st.st_size;
    status.stamp = FileStamp();
    if (S_ISREG(st.st_mode))
        status.stamp = StampOf(st);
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

// Closes fd, leaving errno as the call before it left it.
static void CloseKeepingError(int fd) {
    const int error = errno;
    Calls().close(fd);
    errno = error;
}

// The bytes of the open plain file fd into bytes, from its start to its end, expected to hold
// size of them (one more is asked: a read of a plain file that fills less has met its end, and
// one that grew since is read on). False on a failed read, bytes then empty.
static bool ReadWhole(int fd, std::string& bytes, std::size_t size) {
    bytes.resize(size + 1);
    std::size_t done = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            done += static_cast<std::size_t>(n);
        if (n < 0 || done < bytes.size()) {
            bytes.resize(n < 0 ? 0 : done);
            return n >= 0;
        }
        bytes.resize(bytes.size() * 2);
    }
}

// The entry's status, its target's where the entry is a link. A link that leads nowhere has a
// status of its own only when the listing asks (a folder holding one can then be emptied).
static bool StatEntry(const std::string& path, const char* name, Status& status, bool dangling) {
    struct stat st;
    if (Calls().statAt(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool link = S_ISLNK(st.st_mode);
    if (link) {
        struct stat target;
        if (Calls().statAt(AT_FDCWD, path.c_str(), &target, 0) == 0)
            st = target;
        else if (!dangling)
            return false;
    }
    FillStatus(st, name, status);
    status.link = link;
    if (link)
        status.stamp = FileStamp();  // (what it leads to is not its own)
    return true;
}

bool GetStatus(const char* path, Status& status) {
    if (!path || !*path)
        return false;
    std::string p = Native(path);
    size_t slash = p.find_last_of('/');
    return StatEntry(p, slash == std::string::npos ? p.c_str() : p.c_str() + slash + 1, status, false);
}

int HeldDescriptor(std::intptr_t handle) { return static_cast<int>(handle - 1); }

namespace {
// An entry opened only as a place to act on or in: no right to read it is needed.
const int kPlaceOpen = O_PATH | O_CLOEXEC;
// A folder opened only to act in it, to pass through it.
const int kFolderOpen = kPlaceOpen | O_DIRECTORY;

// A folder's path as it is opened: without a trailing "/" (but the root).
std::string FolderPath(const char* folder) {
    std::string path = Native(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An entry reached for a primitive: the folder it is in, as the walk down from the base opened
// it (without a base: none, the path as given), and its name there. Every act on the entry
// goes through the folder reached, so what was checked on the way is what is acted on.
class Reached {
public:
    Reached() = default;
    ~Reached() {
        if (m_owned >= 0)
            CloseKeepingError(m_owned);
    }
    Reached(const Reached&) = delete;
    Reached& operator=(const Reached&) = delete;

    // Opens base (a link there, or above it, is the caller's choice and followed), then each
    // folder below it from the one above, never through a link (O_NOFOLLOW); false with errno
    // ELOOP where a link or a file stands on the way or path does not lie below base.
    bool Reach(const char* path, const char* base) {
        if (!base) {
            m_name = Native(path);
            return !m_name.empty();
        }
        // (The commit's moves and removals, an entry right in a folder it holds: no walk.)
        std::intptr_t in = 0;
        const char* own = nullptr;
        if (HeldBaseOf(base, path, in, own)) {
            m_folder = HeldDescriptor(in);
            m_name = own;
            return true;
        }
        CString spelled;
        std::vector<CString> parts;
        if (!PartsBelow(base, path, spelled, parts)) {
            errno = ELOOP;
            return false;
        }
        // A folder held since the work began is where the walk starts: not looked up again.
        std::intptr_t held = 0;
        std::size_t depth = 0;
        int folder = -1;
        if (spelled.IsEmpty() && FindHeldFolder(base, parts, held, depth)) {
            folder = HeldDescriptor(held);
        } else {
            m_owned = Calls().open(FolderPath(base).c_str(), kFolderOpen, 0);
            if (m_owned < 0)
                return false;
            if (!spelled.IsEmpty() && !SameEntry(Native(spelled))) {
                errno = ELOOP;  // another entry of that name in another case: not the base
                return false;
            }
            folder = m_owned;
        }
        for (std::size_t i = depth; i + 1 < parts.size(); ++i) {
            const int next = Calls().openAt(folder, Native(parts[i]).c_str(), kFolderOpen | O_NOFOLLOW, 0);
            if (next < 0) {
                if (errno == ELOOP || errno == ENOTDIR)
                    errno = ELOOP;
                return false;
            }
            if (m_owned >= 0)
                Calls().close(m_owned);
            m_owned = folder = next;
        }
        m_folder = folder;
        m_name = Native(parts.back());
        return true;
    }

    int Folder() const { return m_folder; }
    const char* Name() const { return m_name.c_str(); }

private:
    // Whether path names the folder opened as the base (the file system decides whether a
    // name in another case is the same).
    bool SameEntry(const std::string& path) const {
        struct stat named, opened;
        return Calls().statAt(AT_FDCWD, path.c_str(), &named, 0) == 0 && Calls().fstat(m_owned, &opened) == 0 &&
               named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    }

    int m_owned = -1;             // the folder opened by this walk (closed with it)
    int m_folder = AT_FDCWD;      // the entry's folder: m_owned, a held folder, or none
    std::string m_name;
};
}  // namespace

std::intptr_t OpenHeldFolderHere(const char* folder, const char* base) {
    int fd = -1;
    if (!base) {
        fd = Calls().open(FolderPath(folder).c_str(), kFolderOpen, 0);
    } else {
        Reached at;
        if (at.Reach(folder, base))
            fd = Calls().openAt(at.Folder(), at.Name(), kFolderOpen | O_NOFOLLOW, 0);
        if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
            errno = ELOOP;
    }
    return fd < 0 ? 0 : fd + 1;  // (the held folders' table: 0 is none)
}

void CloseHeldFolderHere(std::intptr_t handle) { Calls().close(HeldDescriptor(handle)); }

bool NoLinkBelow(const char* base, const char* path) {
    Reached reached;
    // (A folder that is not there holds nothing to reach.)
    return reached.Reach(path, base) || errno == ENOENT;
}

bool SetModifiedTime(const char* path, std::time_t time, const char* base) {
    const struct timespec times[2] = {{time, 0}, {time, 0}};
    Reached at;
    // A link's own time, never its target's.
    return at.Reach(path, base) && Calls().utimensAt(at.Folder(), at.Name(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// (mkdir and rmdir never follow a link of the last component: a link there is an entry that
// exists, and not a folder to remove.)
bool CreateFolder(const char* path, const char* base) {
    Reached at;
    return at.Reach(path, base) && Calls().mkdirAt(at.Folder(), at.Name(), 0777) == 0;
}
bool RemoveFolder(const char* path, const char* base) {
    Reached at;
    return at.Reach(path, base) && Calls().unlinkAt(at.Folder(), at.Name(), AT_REMOVEDIR) == 0;
}
// Here the one call gives every verdict without a look first: unlink removes a link itself
// (leading anywhere or nowhere), refuses a folder and a missing entry, and no link shows as a
// plain file. (The old files of every commit go this way.) There is no recycle bin to go through.
Removal RemoveFileItselfHere(const char* path, const char* base, bool) {
    Reached at;
    return at.Reach(path, base) && Calls().unlinkAt(at.Folder(), at.Name(), 0) == 0 ? Removal::kRemoved
                                                                                     : Removal::kFailed;
}
// lstat marks every link here (unless the faults have a link to a file shown as Windows shows one).
bool LeadsElsewhere(const char* path) {
    if (!Faults().LinksToFilesShownAsFiles())
        return false;
    const std::string native = Native(path);
    struct stat st;
    return ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(native.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}
bool RemoveLink(const char* path) {
    struct stat st;
    Reached at;
    return at.Reach(path, nullptr) && Calls().statAt(at.Folder(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode) && Calls().unlinkAt(at.Folder(), at.Name(), 0) == 0;
}

// rename moves a link itself, and replaces a link at the new name, never what it leads to.
bool MoveEntry(const char* from, const char* to, const char* base) {
    Reached source, target;
    if (!source.Reach(from, base) || !target.Reach(to, base))
        return false;
    // MoveFile never replaces an existing entry: the system refuses it in the same step, so no
    // entry made in between is lost either. A file system without the flag takes the two steps.
    if (Calls().renameAtNoReplace(source.Folder(), source.Name(), target.Folder(), target.Name()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st;
    if (Calls().statAt(target.Folder(), target.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return Calls().renameAt(source.Folder(), source.Name(), target.Folder(), target.Name()) == 0;
}

namespace {
// What this process's own writes tell of a volume's clock: the latest stamp a file it wrote there
// was given, and whether the system stamps that volume's files by its own real-time clock as they
// are written (a local file system's; never a server's or a user-space driver's), so that any
// write after that one, whoever makes it, is stamped no earlier.
struct OwnWrite {
    std::uint64_t volume;
    bool systemClock;
    std::int64_t latest;
};
struct OwnWrites {
    std::mutex lock;
    std::vector<OwnWrite> volumes;
};
OwnWrites& TheOwnWrites() {
    static OwnWrites& writes = *new OwnWrites;  // (never destroyed: a file may be written while statics go)
    return writes;
}
// Beyond so many volumes, a volume's own writes are not kept: its stamps are judged by the clock alone.
constexpr std::size_t kVolumesKept = 64;

bool StampedBySystemClock(const struct statfs& fs) {
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // F2FS
        return true;
    default:
        return false;
    }
}

std::int64_t Nanoseconds(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }
}  // namespace

void NoteOwnWrite(std::FILE* stream, const FileStamp& stamp) {
    if (!stamp.Known())
        return;
    OwnWrites& writes = TheOwnWrites();
    const std::lock_guard<std::mutex> guard(writes.lock);
    for (OwnWrite& volume : writes.volumes) {
        if (volume.volume == stamp.volume) {
            volume.latest = std::max(volume.latest, stamp.written);
            return;
        }
    }
    struct statfs fs;
    if (writes.volumes.size() >= kVolumesKept || fstatfs(fileno(stream), &fs) != 0)
        return;
    try {
        writes.volumes.push_back({stamp.volume, StampedBySystemClock(fs), stamp.written});
    } catch (...) {
        // (No room: the volume's stamps are judged by the clock alone.)
    }
}

bool StampTooRecent(const FileStamp& stamp) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return true;
    if (stamp.written <= Nanoseconds(now) - 3000000000LL)
        return false;
    if (Faults().StampsByClockAlone())
        return true;
    // Nearer than that, it still tells where this process wrote a file of the same volume since,
    // stamped later than it, and the system's clock has not gone back before that write: the
    // system stamps every write after it no earlier (a tick of its clock at a time, or finer
    // where a stamp was asked for since, never going back), so none as this stamp.
    OwnWrites& writes = TheOwnWrites();
    const std::lock_guard<std::mutex> guard(writes.lock);
    for (const OwnWrite& volume : writes.volumes)
        if (volume.volume == stamp.volume)
            return !(volume.systemClock && volume.latest > stamp.written && volume.latest <= Nanoseconds(now));
    return true;
}

// The host cannot hold a file against other programs' writes: the entry is judged as late as
// can be, under its new name right after the rename (a write through a handle opened earlier
// reaches it there, and a rename over the old name no longer does), and goes back when it
// changed.
bool MoveEntryIfSameHere(const char* from, const char* to, const char* base, const EntryJudge& same, bool& changed,
                         bool bytesLikely) {
    changed = false;
    if (!MoveEntry(from, to, base))
        return false;
    Reached at;
    struct stat st;
    FileStamp stamp;
    const bool reached = at.Reach(to, base);
    // Where its bytes are likely to decide, the file is opened first and its stamp taken from
    // that descriptor, which the read then goes through: one look at it, and the bytes read are
    // of the very file looked at. Else (or where it cannot be opened: a link, a file it may not
    // read) its stamp is looked at by name, and a read opens it only if asked.
    int held = -1;
    if (reached && bytesLikely) {
        held = Calls().openAt(at.Folder(), at.Name(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
        if (held >= 0 && (Calls().fstat(held, &st) != 0 || !S_ISREG(st.st_mode))) {
            Calls().close(held);
            held = -1;
        }
        if (held >= 0)
            stamp = StampOf(st);
    }
    if (held < 0 && reached && Calls().statAt(at.Folder(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
        stamp = StampOf(st);
    // The bytes of the very file just looked at, read in the folder already reached: a link or
    // another entry put at the name since is refused, and one read past the size it had stops
    // at its end (no stream: no more calls than the bytes need).
    const auto read = [&](std::string& bytes) {
        bytes.clear();
        if (!reached || !stamp.Known())
            return false;
        const int fd = held >= 0 ? held
                                 : Calls().openAt(at.Folder(), at.Name(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
        if (fd < 0)
            return false;
        struct stat opened = st;
        const bool whole = (held >= 0 || (Calls().fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                                          static_cast<std::uint64_t>(opened.st_dev) == stamp.volume &&
                                          static_cast<std::uint64_t>(opened.st_ino) == stamp.file)) &&
                           ReadWhole(fd, bytes, static_cast<std::size_t>(opened.st_size));
        if (fd != held)
            CloseKeepingError(fd);
        return whole;
    };
    const bool kept = same(stamp, read);
    if (held >= 0)
        CloseKeepingError(held);
    if (kept)
        return true;
    changed = true;
    // (Where another entry took the old name meanwhile, this one stays under the new name.)
    const bool back = MoveEntry(to, from, base);
    errno = ESTALE;
    return !back;
}

bool ReplaceEntry(const char* source, const char* target, const char* base) {
    Reached from, to;
    if (!from.Reach(source, base) || !to.Reach(target, base))
        return false;
    struct stat st;
    if (Calls().statAt(to.Folder(), to.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) &&
        !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;  // as MoveFileEx keeps a read-only file
    }
    return Calls().renameAt(from.Folder(), from.Name(), to.Folder(), to.Name()) == 0;
}

bool ClearAttributes(const char* path, const char* base) {
    Reached at;
    if (!at.Reach(path, base))
        return false;
    // The entry itself, opened as a place only, never through a link (a link's own mode is not
    // its target's to change): its mode changed on what was opened.
    const int fd = Calls().openAt(at.Folder(), at.Name(), kPlaceOpen | O_NOFOLLOW, 0);
    if (fd < 0)
        return false;
    struct stat st;
    bool changed = Calls().fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode);
    if (changed)
        changed = Calls().fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0;
    CloseKeepingError(fd);
    return changed;
}

bool FlushFolderToDisk(const CString& folder) {
    // A new name, a rename or a removal in a folder lasts a power cut once the folder itself
    // reached the disk: the held folder, where the work holds it (the one its renames went to).
    std::intptr_t held = 0;
    const int fd = FindHeldFolderAt(folder, held)
                       ? Calls().openAt(HeldDescriptor(held), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)
                       : Calls().open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool flushed = Calls().fsync(fd) == 0;
    CloseKeepingError(fd);
    return flushed;
}

bool FlushOpenFile(std::FILE* file) { return Calls().fsync(fileno(file)) == 0; }

void StartFlush(std::FILE* file) { Calls().syncFileRange(fileno(file)); }

// A journal is held under an exclusive lock (taken before its first byte), which ends with the
// process however that ends.
std::intptr_t NewHeldFile(const CString& path, const char* base) {
    Reached at;
    const int fd = at.Reach(path, base) ? Calls().openAt(at.Folder(), at.Name(),
                                                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666)
                                        : -1;
    return fd < 0 ? 0 : fd + 1;
}

bool LockHeldFile(std::intptr_t held) { return Calls().flock(HeldDescriptor(held), LOCK_EX | LOCK_NB) == 0; }

bool AppendToHeldFile(std::intptr_t held, const char* bytes, std::size_t length) {
    const int fd = HeldDescriptor(held);
    if (lseek(fd, 0, SEEK_END) < 0)
        return false;
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = Calls().write(fd, bytes + done, length - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FlushHeldJournal(std::intptr_t held) { return Calls().fsync(HeldDescriptor(held)) == 0; }

void CloseHeldFile(std::intptr_t held) { Calls().close(HeldDescriptor(held)); }

std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live) {
    live = false;
    // A link of a journal's name is not a journal, nor is anything but a plain file.
    const int fd = OpenOwnFile(path, O_RDWR);
    if (fd < 0)
        return 0;
    struct stat st;
    if (Calls().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        live = errno == EWOULDBLOCK;
        Calls().close(fd);
        return 0;
    }
    bytes.clear();
    if (fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<unsigned long long>(st.st_size) <= kMaxJournalBytes)
        ReadWhole(fd, bytes, static_cast<std::size_t>(st.st_size));
    return fd + 1;
}

int OpenOwnFile(const char* path, int flags) {
    const int fd = Calls().open(Native(path).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        Calls().close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

std::FILE* StreamOn(int fd, const char* mode) {
    if (fd < 0)
        return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    if (!stream)
        CloseKeepingError(fd);
    return stream;
}

std::FILE* OpenStream(const char* path, const char* mode, const char* base) {
    const std::string m = mode ? mode : "";
    Reached at;
    if (m.find_first_of("wa+") == std::string::npos)  // (reading follows a link, and goes anywhere)
        return at.Reach(path, nullptr) ? StreamOn(Calls().openAt(at.Folder(), at.Name(), O_RDONLY | O_CLOEXEC, 0), mode)
                                       : nullptr;
    // Written: never through a link of the file's own name (O_NOFOLLOW).
    int flags = O_CLOEXEC | O_NOFOLLOW;
    flags |= m.find('+') != std::string::npos ? O_RDWR : O_WRONLY;
    if (m[0] == 'w')
        flags |= O_CREAT | O_TRUNC;
    else if (m[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    if (!at.Reach(path, base))
        return nullptr;
    return StreamOn(Calls().openAt(at.Folder(), at.Name(), flags, 0666), mode);
}

std::FILE* OpenFileItself(const char* path, const char* base) {
    Reached at;
    if (!at.Reach(path, base))
        return nullptr;
    // O_NOFOLLOW: a link of the file's own name is refused (ELOOP). O_NONBLOCK: a pipe of that
    // name holds neither the open nor, refused below, the read up.
    const int fd = Calls().openAt(at.Folder(), at.Name(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    struct stat st;
    bool plain = Calls().fstat(fd, &st) == 0;
    if (plain && !S_ISREG(st.st_mode)) {
        plain = false;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    const int flags = plain ? fcntl(fd, F_GETFL) : -1;
    if (!plain || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        CloseKeepingError(fd);
        return nullptr;
    }
    return StreamOn(fd, "rb");
}

std::FILE* CreateNewStream(const char* path, const char* base) {
    // O_EXCL never follows a link either.
    Reached at;
    if (!at.Reach(path, base))
        return nullptr;
    return StreamOn(Calls().openAt(at.Folder(), at.Name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666),
                    "wb");
}

bool OpenStreamStamp(std::FILE* stream, FileStamp& stamp) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0)
        return false;
    stamp = StampOf(st);
    return true;
}

unsigned DriveKind(const char*) { return 0; }

CString GetSystemTempPath() {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = (tmp && *tmp) ? tmp : "/tmp";
    if (p.back() != '/')
        p.push_back('/');
    return Backslashed(p.c_str());
}

// The user's folder for the data of programs: $XDG_DATA_HOME (a whole path; a relative one is
// no such folder and passed over), else ~/.local/share. Made where it is missing, with every
// folder above it that is missing too (a fresh account has no ~/.local): the walk goes down from
// the root one folder at a time, each opened from the one above; one that is missing is made
// there (readable by the user alone, as these folders are) and entered without following a link
// of its name, so a link put in its place meanwhile leads nowhere. The folders that are there
// already are the user's choice and followed, links among them. Empty where it cannot be made.
CString GetLocalAppDataFolder() {
    std::string p;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        p = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        p = std::string(home) + "/.local/share";
    else
        return CString();
    int folder = Calls().open(p[0] == '/' ? "/" : ".", kFolderOpen, 0);
    for (std::size_t at = 0; folder >= 0 && at < p.size();) {
        const std::size_t end = std::min(p.find('/', at), p.size());
        const std::string name = p.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".")
            continue;
        int next = Calls().openAt(folder, name.c_str(), kFolderOpen, 0);
        if (next < 0 && errno == ENOENT && (Calls().mkdirAt(folder, name.c_str(), 0700) == 0 || errno == EEXIST))
            next = Calls().openAt(folder, name.c_str(), kFolderOpen | O_NOFOLLOW, 0);
        CloseKeepingError(folder);
        folder = next;
    }
    if (folder < 0)
        return CString();
    Calls().close(folder);
    return Backslashed(p.c_str());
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
        } else if (!StatEntry(find->folder + "/" + entry->d_name, entry->d_name, status, true)) {
            continue;
        }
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
std::atomic<unsigned long> g_processId{0};  // 0: not asked yet in this process
}  // namespace

// Asked of the system once, and once more in a child made by fork, which clears the answer it
// inherits before it runs (a child made round the C library's fork, which no program of ours
// makes, would keep its parent's).
unsigned long CurrentProcessId() {
    static const bool clearedByFork = pthread_atfork(nullptr, nullptr, [] { g_processId = 0; }) == 0;
    unsigned long id = g_processId.load();
    if (id == 0 || !clearedByFork) {
        id = static_cast<unsigned long>(getpid());
        g_processId = id;
    }
    return id;
}

CString NativePath(const CString& path) { return CString(Native(path).c_str()); }

}  // namespace FileSystem

#endif  // !_WIN32
