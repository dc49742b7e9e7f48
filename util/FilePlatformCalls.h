// The system calls of the file layer, one replaceable entry per call: every create, open,
// write, flush, rename, delete, folder made or removed, lock, status query and listing the
// layer makes goes through this table, so that a test sees each call the disk gets (and can
// make any of them fail) at the point where the system itself would answer. Only the layer's
// sources and the tests include this header.
#pragma once

#include <cstdint>

#include "framework/core/CString.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace FileSystem {

struct SystemCalls {
#ifdef _WIN32
    // (The journals' lock is the share mode CreateFileA opens them with.)
    HANDLE(WINAPI* createFile)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    BOOL(WINAPI* closeHandle)(HANDLE);
    BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    BOOL(WINAPI* flushFileBuffers)(HANDLE);
    BOOL(WINAPI* getFileAttributesEx)(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
    HANDLE(WINAPI* findFirstFile)(LPCSTR, LPWIN32_FIND_DATAA);
    // An entry opened by its name in an open folder (folder null: name is a whole path), as the
    // system's own create call takes it (disposition and options as NtCreateFile's); the
    // handle, or INVALID_HANDLE_VALUE with the last error set. The primitives walk down from a
    // base and open each entry once with it.
    HANDLE (*openAt)(HANDLE folder, LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD options);
    // What the primitives ask and change through the one handle they opened and checked the
    // entry on (the information classes of NtQueryInformationFile and NtSetInformationFile:
    // its kind; its delete, rename, times, attributes and length), reported under the name it
    // was opened by.
    BOOL (*queryHandle)(HANDLE handle, int infoClass, void* info, DWORD size);
    BOOL (*setHandle)(HANDLE handle, int infoClass, void* info, DWORD size);
    // The shell's delete with undo (the recycle bin); true when it was done.
    BOOL (*shellDelete)(LPCSTR path);
    // A control code asked of an open entry, as DeviceIoControl takes it (a folder's object id).
    BOOL (*controlHandle)(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize);
#else
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*write)(int fd, const void* bytes, size_t length);
    int (*fsync)(int fd);
    // Starts a file's data on its way to the disk without waiting (Linux; elsewhere nothing).
    int (*syncFileRange)(int fd);
    int (*flock)(int fd, int operation);
    DIR* (*opendir)(const char* path);
    // The calls relative to an open folder (AT_FDCWD: the path as given), by which the
    // primitives act on the entry they checked: each watched call still names the entry by its
    // whole path (the folder's as it was opened, and the name).
    int (*openAt)(int folder, const char* name, int flags, mode_t mode);
    int (*unlinkAt)(int folder, const char* name, int flags);
    int (*renameAt)(int fromFolder, const char* from, int toFolder, const char* to);
    // renameAt that never replaces an entry; -1 with EINVAL or ENOSYS where the file system
    // cannot say so in the same step.
    int (*renameAtNoReplace)(int fromFolder, const char* from, int toFolder, const char* to);
    int (*mkdirAt)(int folder, const char* name, mode_t mode);
    int (*statAt)(int folder, const char* name, struct stat* status, int flags);
    int (*fstat)(int fd, struct stat* status);
    // The mode of the open file (also of one opened only as a place, O_PATH).
    int (*fchmod)(int fd, mode_t mode);
    int (*utimensAt)(int folder, const char* name, const struct timespec times[2], int flags);
    // The birth time of the open entry: 0 with the time where the file system keeps one, else -1.
    int (*birthTime)(int fd, struct timespec* born);
#endif
};

// The table the layer calls through. A test replaces entries and puts them back from
// PlatformCalls() (SetCallFaults in tests/WatchedCalls.h does so for the usual faults).
SystemCalls& Calls();
// The platform's own calls.
const SystemCalls& PlatformCalls();

}  // namespace FileSystem
