// Files of the program's own opened for writing by the layer's rules: a cache held unshared and
// written in place, and a log appended to. Neither is ever opened through a link: a link at the
// name is removed itself or refused, and the open itself does not follow one.
#include "util/FilePlatform.h"

#include <cerrno>
#include <cstring>

#include "util/FileLayerPrimitives.h"

#include <fcntl.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace FileSystem {

namespace {

// An entry of the name that a made-anew file replaces: a file or a link goes itself. False for
// a folder, or a link that can only stay (errno ELOOP); anything else that stays makes the
// exclusive create after it fail.
bool ClearNameForHeldFile(const char* path) {
    Status status;
    if (GetStatus(path, status) && status.folder && !status.link)
        return false;
    if (RemoveFileItself(path) != Removal::kLeftLink)
        return true;
#ifdef ELOOP
    errno = ELOOP;
#endif
    return false;
}

#ifdef _WIN32
// The entry opened as itself in its folder (a reparse point is not followed): its kind is asked
// of the handle the writes go through, so no link can come between the look and the writes.
HANDLE OpenEntryItself(const char* path, DWORD access, DWORD share, DWORD disposition) {
    const HANDLE h = OpenPlainFileHere(path, nullptr, access, share, disposition);
    if (h == INVALID_HANDLE_VALUE)
        errno = ErrnoOf(GetLastError(), EIO);  // (EACCES: another program holds it)
    return h;
}

#else
// A file of the program's own opened by its path with flags, never through a link (O_NOFOLLOW),
// and kept only where the open file is a plain one (else -1, errno EISDIR).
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
#endif

}  // namespace

std::FILE* OpenHeldFile(const char* path, bool create) {
    if (create && !ClearNameForHeldFile(path))
        return nullptr;
#ifdef _WIN32
    const HANDLE h = OpenEntryItself(path, GENERIC_READ | GENERIC_WRITE, 0, create ? CREATE_NEW : OPEN_EXISTING);
    return h == INVALID_HANDLE_VALUE ? nullptr : StreamOn(h, "r+b");
#else
    return StreamOn(OpenOwnFile(path, O_RDWR | (create ? O_CREAT | O_EXCL : 0)), "r+b");
#endif
}

bool AppendToLog(const char* path, const char* text, std::size_t length) {
#ifdef _WIN32
    const HANDLE h = OpenEntryItself(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = length <= 0xFFFFFFFFu &&
                    Calls().writeFile(h, text, static_cast<DWORD>(length), &written, nullptr) && written == length;
    Calls().closeHandle(h);
    return ok;
#else
    const int fd = OpenOwnFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return false;
    const bool ok = Calls().write(fd, text, length) == static_cast<ssize_t>(length);
    Calls().close(fd);
    return ok;
#endif
}

}  // namespace FileSystem
