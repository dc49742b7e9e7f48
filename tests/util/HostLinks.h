// Under Wine a Windows program cannot make a Unix link (Wine's call for one does nothing and says
// it did), nor move a folder it holds open the way another Unix program would: the run of a test
// that needs either starts a host process beside it (tools/with-link-helper) and names its
// request folder in BW_LINK_HELPER. These ask it, and wait for its answer within a bound the
// run's patience stretches. The calls here go straight to the system, never through the file
// layer's table, so that a test watching or hooking the layer's calls does not see them.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <cstdlib>
#include <cstdio>
#include <string>

#include "framework/core/CString.h"
#include "tests/Patience.h"

namespace hostlinks {

inline CString RequestFolder() {
    const char* folder = std::getenv("BW_LINK_HELPER");
    return folder ? CString(folder) : CString();
}

// Whether this run has the host process.
inline bool Available() { return !RequestFolder().IsEmpty(); }

// The Unix path Wine maps a Windows path to (the last part need not be there); empty when it
// cannot say.
inline std::string UnixPath(const CString& path) {
    using UnixNameFunction = char*(CDECL*)(LPCWSTR);
    static const UnixNameFunction unixName = reinterpret_cast<UnixNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return std::string();
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0)
        return std::string();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length);
    char* name = unixName(wide.c_str());
    if (!name)
        return std::string();
    std::string unix(name);
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
}

// What the host process last answered (for a test's message).
inline std::string& LastAnswer() {
    static std::string answer;
    return answer;
}

// Hands the tasks (lines of tab-separated fields, as tools/with-link-helper reads them) to the
// host process and waits until it has done them; true when every one was done.
inline bool Ask(const std::string& tasks) {
    static int counter = 0;
    CString base;
    base.Format("%s\\%lu-%d", RequestFolder().GetString(), GetCurrentProcessId(), ++counter);
    const CString making = base + ".making", request = base + ".req", done = base + ".done";
    // Why the request was not made, for a test's message.
    const auto unasked = [&](const char* step) {
        char text[64];
        std::snprintf(text, sizeof text, "not asked: %s failed, error %lu", step, GetLastError());
        LastAnswer() = text;
        return false;
    };
    HANDLE h = CreateFileA(making, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return unasked("making the request");
    DWORD written = 0;
    const bool wrote = WriteFile(h, tasks.data(), static_cast<DWORD>(tasks.size()), &written, nullptr) &&
                       written == tasks.size();
    CloseHandle(h);
    if (!wrote)
        return unasked("writing the request");
    // (Wine, loaded, has been seen to refuse the rename once as out of memory: tried again.)
    bool handed = false;
    bwtest::WaitUntil([&] {
        handed = MoveFileExA(making, request, 0) != 0;
        return handed || (GetLastError() != ERROR_NOT_ENOUGH_MEMORY && GetLastError() != ERROR_OUTOFMEMORY);
    }, 5000, nullptr, 100);
    if (!handed)
        return unasked("handing the request over");
    LastAnswer() = "no answer";
    if (!bwtest::WaitUntil([&] { return GetFileAttributesA(done) != INVALID_FILE_ATTRIBUTES; }, 10000, nullptr, 2))
        return false;
    char answer[256] = {};
    DWORD read = 0;
    h = CreateFileA(done, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ReadFile(h, answer, sizeof answer - 1, &read, nullptr);
        CloseHandle(h);
    }
    DeleteFileA(done);
    LastAnswer().assign(answer, read);
    return LastAnswer().compare(0, 2, "ok") == 0;
}

inline std::string Task(const char* kind, const CString& from, const CString& to) {
    const std::string a = UnixPath(from), b = UnixPath(to);
    return a.empty() || b.empty() ? std::string("unknown\n") : std::string(kind) + "\t" + a + "\t" + b + "\n";
}

// A Unix link at leading to target.
inline std::string LinkTask(const CString& target, const CString& at) { return Task("link", target, at); }
// from renamed to to, by the host, whatever this process holds open.
inline std::string MoveTask(const CString& from, const CString& to) { return Task("move", from, to); }

// Every Unix link below folder removed as a link (Wine cannot remove one as itself).
inline bool RemoveLinksBelow(const CString& folder) {
    const std::string path = UnixPath(folder);
    return !path.empty() && Ask("unlink\t" + path + "\n");
}

inline bool Link(const CString& target, const CString& at) { return Ask(LinkTask(target, at)); }
inline bool Move(const CString& from, const CString& to) { return Ask(MoveTask(from, to)); }

}  // namespace hostlinks

#endif  // _WIN32
