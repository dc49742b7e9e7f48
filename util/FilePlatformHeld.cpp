// Files of the program's own opened for writing by the layer's rules: a cache held unshared and
// written in place, and a log appended to. Neither is ever opened through a link: a link at the
// name is removed itself or refused, and the open itself does not follow one.
#include "util/FilePlatform.h"

#include <cerrno>
#include <cstring>

#include "util/FileLayerPrimitives.h"

#include <fcntl.h>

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
    errno = ELOOP;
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

#endif

}  // namespace

std::FILE* OpenHeldFile(const char* path, bool create) {
    if (create && !ClearNameForHeldFile(path))
        return nullptr;
#ifdef _WIN32
    const HANDLE h = OpenEntryItself(path, GENERIC_READ | GENERIC_WRITE, 0, create ? FILE_CREATE : FILE_OPEN);
    return h == INVALID_HANDLE_VALUE ? nullptr : StreamOn(h, "r+b");
#else
    return StreamOn(OpenOwnFile(path, O_RDWR | (create ? O_CREAT | O_EXCL : 0)), "r+b");
#endif
}

bool AppendToLog(const char* path, const char* text, std::size_t length) {
#ifdef _WIN32
    const HANDLE h = OpenEntryItself(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN_IF);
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
