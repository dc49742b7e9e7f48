// The file layer's lowest level: the system calls of the table (util/FilePlatformCalls.h) as
// the layer makes them, watched at the fault points, and the forms of the paths they name.
#pragma once

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "framework/core/CString.h"
#include "util/FileFaults.h"
#include "util/FilePlatformCalls.h"

namespace FileSystem {

// The faults asked at the fault points: those set, or one that answers as a sound disk does.
FileFaults& Faults();

// The system calls watched (util/FileFaults.h) or not: the table's entries are switched.
void WatchCalls(bool on);
// What the watched calls ask and report.
bool CallFails(SystemCall call, const CString& path, const CString& to, bool& diskFull);
void CallDone(SystemCall call, const CString& path, const CString& to);

// ---- The watched calls: one shape for every entry of the table ----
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

// The calling thread's system error, as the platform keeps it.
#ifdef _WIN32
using SystemError = DWORD;
inline SystemError LastSystemError() { return GetLastError(); }
inline void SetSystemError(SystemError error) { SetLastError(error); }
#else
using SystemError = int;
inline SystemError LastSystemError() { return errno; }
inline void SetSystemError(SystemError error) { errno = error; }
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

#ifndef _WIN32
// The host's form of a program path: every backslash a "/".
std::string Native(const char* path);
#endif

// One file named in the program's form or the platform's (the image writers take the latter).
bool SamePath(const CString& a, const CString& b);
CString Backslashed(const CString& path);
CString FolderOf(const CString& path);
CString NameOf(const CString& path);

}  // namespace FileSystem
