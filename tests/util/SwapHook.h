// A test's hook on every call of the file layer's table: each call counted, and before the one
// numbered swapAt the test's swap runs (an entry swapped for a link between a primitive's look and
// its act, at each of its calls in turn).
#pragma once

#include <functional>
#include <type_traits>

#include "util/FilePlatformCalls.h"

namespace {

// Every call of the file layer's table, counted; before the one numbered swapAt, swap runs.
struct SwapHook {
    static inline FileSystem::SystemCalls next;
    static inline int calls = 0;
    static inline int swapAt = 0;
    static inline std::function<void()> swap;
    // Whether the layer has looked at an open entry by its whole name since the hook began: the
    // look before a rename under Wine (Windows).
    [[maybe_unused]] static inline bool lookedByName = false;
    // The number of the last call that was such a look (0: none yet).
    [[maybe_unused]] static inline int lookedByNameAt = 0;
    // Whether the calls since the last such look have only acted on the handles opened (a
    // rename, a delete, a query, a close): the stretch in which Wine goes by the names it
    // resolved when the handles were opened.
    [[maybe_unused]] static inline bool byName = false;
    static void Before() {
        if (++calls == swapAt && swap)
            swap();
    }
};

template <class Function>
struct Hooked;
// Whether two entries of the table are the same one.
template <auto A, auto B>
constexpr bool SameEntry() {
    if constexpr (std::is_same_v<decltype(A), decltype(B)>)
        return A == B;
    else
        return false;
}

// Whether a call of the entry ends the stretch after a look by name (see SwapHook::byName).
template <auto Entry>
constexpr bool EndsByName() {
#ifdef _WIN32
    return !SameEntry<Entry, &FileSystem::SystemCalls::setHandle>() &&
           !SameEntry<Entry, &FileSystem::SystemCalls::closeHandle>() &&
           !SameEntry<Entry, &FileSystem::SystemCalls::queryHandle>();
#else
    return true;
#endif
}

template <class Result, class... Arguments>
struct Hooked<Result (*)(Arguments...)> {
    template <auto Entry>
    static Result Call(Arguments... arguments) {
        SwapHook::Before();
        if (EndsByName<Entry>())
            SwapHook::byName = false;
        return (SwapHook::next.*Entry)(arguments...);
    }
};
#if defined(_WIN32) && !defined(_WIN64)
// (The Win32 calls of the 32-bit table are called as the system calls them.)
template <class Result, class... Arguments>
struct Hooked<Result(WINAPI*)(Arguments...)> {
    template <auto Entry>
    static Result WINAPI Call(Arguments... arguments) {
        SwapHook::Before();
        if (EndsByName<Entry>())
            SwapHook::byName = false;
        return (SwapHook::next.*Entry)(arguments...);
    }
};
#endif
#define BW_HOOK(entry) \
    calls.entry = Hooked<decltype(calls.entry)>::Call<&FileSystem::SystemCalls::entry>

// Hooks every entry of the table for as long as it lives.
class HookedCalls {
public:
    HookedCalls() {
        SwapHook::next = FileSystem::Calls();
        SwapHook::calls = 0;
        FileSystem::SystemCalls& calls = FileSystem::Calls();
#ifdef _WIN32
        BW_HOOK(createFile); BW_HOOK(closeHandle); BW_HOOK(writeFile); BW_HOOK(flushFileBuffers);
        BW_HOOK(getFileAttributesEx); BW_HOOK(findFirstFile);
        BW_HOOK(queryHandle); BW_HOOK(setHandle); BW_HOOK(shellDelete); BW_HOOK(controlHandle);
        SwapHook::lookedByName = false;
        SwapHook::lookedByNameAt = 0;
        SwapHook::byName = false;
        calls.openAt = [](HANDLE folder, LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD options) {
            SwapHook::Before();
            SwapHook::byName = false;
            if (!folder && access == FILE_READ_ATTRIBUTES && options == 0x00200000) {
                SwapHook::lookedByName = true;
                SwapHook::lookedByNameAt = SwapHook::calls;
                SwapHook::byName = true;
            }
            return SwapHook::next.openAt(folder, name, access, share, disposition, options);
        };
#else
        BW_HOOK(open); BW_HOOK(close); BW_HOOK(write); BW_HOOK(fsync); BW_HOOK(syncFileRange); BW_HOOK(flock);
        BW_HOOK(opendir); BW_HOOK(openAt); BW_HOOK(unlinkAt); BW_HOOK(renameAt); BW_HOOK(renameAtNoReplace);
        BW_HOOK(mkdirAt); BW_HOOK(statAt); BW_HOOK(fstat); BW_HOOK(fchmod); BW_HOOK(utimensAt);
#endif
    }
    ~HookedCalls() {
        FileSystem::Calls() = SwapHook::next;
        SwapHook::swap = nullptr;
        SwapHook::swapAt = 0;
    }
};
#undef BW_HOOK

}  // namespace
