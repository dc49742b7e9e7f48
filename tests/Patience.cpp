// The judge of a wait that follows progress, and on Windows the looks it judges: the processor
// time and the windows of the watched processes.
#include "tests/Patience.h"

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#endif

namespace bwtest {

ProgressJudge::Verdict ProgressJudge::Look(const ProgressSample& sample)
{
    if (!started_) {
        started_ = true;
        firstAt_ = changedAt_ = sample.atMs;
        lastState_ = sample.state;
    } else if (sample.state != lastState_) {
        lastState_ = sample.state;
        changedAt_ = sample.atMs;
    }
    window_.push_back(sample);
    // Keep the looks of the last bound and the latest one before it.
    while (window_.size() > 1 && window_[1].atMs + boundMs_ <= sample.atMs)
        window_.pop_front();
    const ProgressSample& since = window_.front();
    const unsigned long long used = sample.cpuMs >= since.cpuMs ? sample.cpuMs - since.cpuMs : 0;
    const unsigned long long span = sample.atMs - since.atMs;
    char figures[200];
    std::snprintf(figures, sizeof figures,
                  "%llu ms of processor time in the last %llu ms, state last changed %llu ms ago, %llu ms in all",
                  used, span, sample.atMs - changedAt_, sample.atMs - firstAt_);
    if (span >= boundMs_ && changedAt_ <= since.atMs && used * kIdleShare < boundMs_) {
        why_ = std::string("no progress over the bound of ") + std::to_string(boundMs_) + " ms (less than 1/" +
               std::to_string(kIdleShare) + " of it in processor time, as an idle program uses): " + figures;
        return Stalled;
    }
    if (sample.atMs - firstAt_ >= capMs_) {
        why_ = std::string("still working, but past the cap of ") + std::to_string(capMs_) + " ms: " + figures;
        return Capped;
    }
    why_ = figures;
    return Waiting;
}

#ifdef _WIN32
namespace {

using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

// The processor time of every process, by id, with the id of the process that started it.
struct ProcessTime {
    DWORD parent;
    unsigned long long ms;
    long long created;  // when it started (100 ns units), 0 when not told
};

std::map<DWORD, ProcessTime> AllProcessTimes()
{
    std::map<DWORD, ProcessTime> times;
    static const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return times;
    std::vector<unsigned char> buffer(1 << 18);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(5 /* SystemProcessInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0)
            break;
        if (attempt == 7)
            return times;
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 65536));
    }
    size_t offset = 0;
    for (;;) {
        const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
        unsigned long long units = static_cast<unsigned long long>(entry->UserTime.QuadPart) +
                                   static_cast<unsigned long long>(entry->KernelTime.QuadPart);
        // The threads' own times, where the process's are not given.
        const auto* threads =
            reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(buffer.data() + offset + sizeof(SYSTEM_PROCESS_INFORMATION));
        unsigned long long threadUnits = 0;
        if (offset + sizeof(SYSTEM_PROCESS_INFORMATION) + entry->NumberOfThreads * sizeof(SYSTEM_THREAD_INFORMATION) <=
            buffer.size()) {
            for (ULONG i = 0; i < entry->NumberOfThreads; ++i)
                threadUnits += static_cast<unsigned long long>(threads[i].Reserved1[0].QuadPart) +
                               static_cast<unsigned long long>(threads[i].Reserved1[1].QuadPart);
        }
        const DWORD id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId));
        const DWORD parent = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->InheritedFromUniqueProcessId));
        times[id] = {parent, std::max(units, threadUnits) / 10000, entry->CreateTime.QuadPart};
        if (!entry->NextEntryOffset || offset + entry->NextEntryOffset >= buffer.size())
            break;
        offset += entry->NextEntryOffset;
    }
    return times;
}

// The ids of the processes and of every process they started (and those started by these).
// A process names the id of the one that started it even after that one ended, and ids are given
// again: a process that started before the one now holding its parent's id is no child of it
// (under Wine the test's own process, its starter long gone, would count as a child of the
// program the test started). The waiting process is never a child either.
std::set<DWORD> Family(const std::vector<void*>& processes, const std::map<DWORD, ProcessTime>& times)
{
    std::set<DWORD> family;
    for (void* process : processes)
        if (const DWORD id = GetProcessId(static_cast<HANDLE>(process)))
            family.insert(id);
    const DWORD self = GetCurrentProcessId();
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& entry : times) {
            const auto parent = times.find(entry.second.parent);
            // (A parent no longer listed is a watched process that ended: the test's handle keeps
            // its id from being given again.)
            if (entry.first == self || !family.count(entry.second.parent) ||
                (parent != times.end() && entry.second.created < parent->second.created))
                continue;
            if (family.insert(entry.first).second)
                grew = true;
        }
    }
    return family;
}

// The processor time the processes used, in milliseconds, one process's alone.
unsigned long long OwnMilliseconds(HANDLE process, const std::map<DWORD, ProcessTime>& times)
{
    // Another process's times come from the list of all processes alone: Wine answers
    // GetProcessTimes of another process with the asking process's own times, so the test's own
    // work (its looks at the program, among them) would pass for the program's.
    const DWORD id = GetProcessId(process);
    if (id != GetCurrentProcessId()) {
        const auto listed = times.find(id);
        return listed == times.end() ? 0 : listed->second.ms;
    }
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return 0;
    return ((static_cast<unsigned long long>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
            (static_cast<unsigned long long>(user.dwHighDateTime) << 32 | user.dwLowDateTime)) /
           10000;
}

unsigned long long ThreadMilliseconds(HANDLE thread)
{
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(thread, &created, &ended, &kernel, &user))
        return 0;
    return ((static_cast<unsigned long long>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
            (static_cast<unsigned long long>(user.dwHighDateTime) << 32 | user.dwLowDateTime)) /
           10000;
}

struct WindowList {
    std::set<DWORD> ids;
    std::string text;
};

BOOL CALLBACK AddWindow(HWND window, LPARAM param)
{
    auto* list = reinterpret_cast<WindowList*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (!list->ids.count(owner) || !IsWindowVisible(window))
        return TRUE;
    char title[128] = "";
    GetWindowTextA(window, title, sizeof title);
    RECT box = {};
    GetWindowRect(window, &box);
    char line[256];
    std::snprintf(line, sizeof line, "%p %ld,%ld,%ld,%ld %s\n", static_cast<void*>(window), box.left, box.top,
                  box.right, box.bottom, title);
    list->text += line;
    return TRUE;
}

// The whole screen as the display shows it, saved as a 24-bit BMP file in the folder
// BW_TEST_SCREENSHOTS names (the working folder when unset), named by the test program, its shard
// and a count, so that the next run of the program writes over them. Answers the file's path, or
// "" when none could be saved. A process keeps a few: the first waits given up tell what went
// wrong.
std::string SaveScreenshot()
{
    static int saved = 0;
    if (saved >= 4)
        return "";
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    if (width <= 0 || height <= 0)
        return "";
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom row first, as a BMP file holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    info.bmiHeader.biSizeImage = stride * static_cast<DWORD>(height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY) != FALSE;
        GdiFlush();
        SelectObject(memory, old);
    }
    std::string path;
    if (copied) {
        char folder[MAX_PATH] = "", program[MAX_PATH] = "";
        const DWORD length = GetEnvironmentVariableA("BW_TEST_SCREENSHOTS", folder, sizeof folder);
        if (length == 0 || length >= sizeof folder)
            GetCurrentDirectoryA(sizeof folder, folder);
        CreateDirectoryA(folder, nullptr);
        GetModuleFileNameA(nullptr, program, sizeof program);
        std::string name = program;
        name = name.substr(name.find_last_of("\\/") + 1);
        name = name.substr(0, name.rfind('.'));
        char shard[16] = "";
        if (GetEnvironmentVariableA("BW_TEST_SHARD", shard, sizeof shard) >= sizeof shard)
            shard[0] = 0;
        char rest[64];
        std::snprintf(rest, sizeof rest, "%s%s-wait-%d.bmp", shard[0] ? "." : "", shard, saved + 1);
        path = std::string(folder) + "\\" + name + rest;
        BITMAPFILEHEADER header = {};
        header.bfType = 0x4D42;  // "BM"
        header.bfOffBits = sizeof header + sizeof info.bmiHeader;
        header.bfSize = header.bfOffBits + info.bmiHeader.biSizeImage;
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(&header, sizeof header, 1, file) == 1 &&
                             std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
                             std::fwrite(bits, info.bmiHeader.biSizeImage, 1, file) == 1;
        const bool closed = file && std::fclose(file) == 0;
        if (!written || !closed) {
            DeleteFileA(path.c_str());
            path.clear();
        }
        if (!path.empty())
            ++saved;
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return path;
}

}  // namespace

unsigned long long ProcessorMilliseconds(const std::vector<void*>& processes)
{
    const auto times = AllProcessTimes();
    unsigned long long ms = 0;
    for (void* process : processes)
        ms += OwnMilliseconds(static_cast<HANDLE>(process), times);
    std::set<DWORD> own;
    for (void* process : processes)
        own.insert(GetProcessId(static_cast<HANDLE>(process)));
    for (DWORD id : Family(processes, times))
        if (!own.count(id))
            ms += times.at(id).ms;
    return ms;
}

std::string WindowsState(const std::vector<void*>& processes)
{
    WindowList list;
    for (void* process : processes)
        list.ids.insert(GetProcessId(static_cast<HANDLE>(process)));
    list.ids = Family(processes, AllProcessTimes());
    for (void* process : processes)
        list.ids.insert(GetProcessId(static_cast<HANDLE>(process)));
    EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&list));
    return list.text;
}

bool WaitFollowingProgress(const std::function<bool()>& condition, const Watched& watched, unsigned long milliseconds,
                           const std::function<void()>& between, unsigned stepMilliseconds, std::string* why,
                           unsigned capFactor)
{
    ProgressJudge judge(Bound(milliseconds), capFactor);
    const auto start = std::chrono::steady_clock::now();
    // Each process's time is kept once seen, so that one that ended (a helper the program
    // started, say) takes nothing away from the sum.
    std::map<DWORD, unsigned long long> seen;
    auto nextLook = start;
    for (;;) {
        if (between)
            between();
        if (condition())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextLook) {
            // A look costs a walk of every process and window: a few a second are enough.
            nextLook = now + std::chrono::milliseconds(250);
            const auto times = AllProcessTimes();
            for (void* process : watched.processes)
                if (const DWORD id = GetProcessId(static_cast<HANDLE>(process))) {
                    unsigned long long ms = OwnMilliseconds(static_cast<HANDLE>(process), times);
                    // A wait on the test's own process (on its other threads) counts none of its
                    // own looks: the waiting thread's time is no progress of what it waits for.
                    if (id == GetCurrentProcessId()) {
                        const unsigned long long mine = ThreadMilliseconds(GetCurrentThread());
                        ms = ms > mine ? ms - mine : 0;
                    }
                    seen[id] = std::max(seen[id], ms);
                }
            for (DWORD id : Family(watched.processes, times))
                if (times.count(id))
                    seen[id] = std::max(seen[id], times.at(id).ms);
            ProgressSample sample;
            sample.atMs = static_cast<unsigned long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
            for (const auto& entry : seen)
                sample.cpuMs += entry.second;
            sample.state = WindowsState(watched.processes);
            if (watched.state)
                sample.state += watched.state();
            if (judge.Look(sample) != ProgressJudge::Waiting) {
                // What the processes showed when the wait gave up: their windows, and the screen.
                std::string said = judge.Why();
                said += sample.state.empty() ? "; they showed no window" : "; they showed:\n" + sample.state;
                const std::string screenshot = watched.screenshot ? SaveScreenshot() : std::string();
                if (!screenshot.empty())
                    said += (said.back() == '\n' ? "" : "\n") + std::string("the screen then: ") + screenshot;
                std::fprintf(stderr, "a wait on another process gave up: %s\n", said.c_str());
                if (why)
                    *why = said;
                return false;
            }
        }
        Sleep(stepMilliseconds);
    }
}
#endif

}  // namespace bwtest
