// The faults the file layer asks: by default those of a sound disk, else those a test sets.
#include "util/FileFaults.h"

#include "util/FileLayerWatched.h"

#include <atomic>

namespace FileSystem {

long long FileFaults::WriteRoom(const CString&, long long, long long length) { return length; }
bool FileFaults::CrashAfter(int) { return false; }
bool FileFaults::OneStepAtATime() { return false; }
void FileFaults::BeforeRepairStep(int) {}
void FileFaults::Done(const char*, const CString&, const CString&) {}

bool CallFaults::Fails(SystemCall, const CString&, const CString&, bool&) { return false; }
void CallFaults::Done(SystemCall, const CString&, const CString&) {}

namespace {
std::atomic<FileFaults*> g_faults{nullptr};
std::atomic<CallFaults*> g_callFaults{nullptr};  // a test's own
std::atomic<CallFaults*> g_seamCalls{nullptr};   // the seams' (SetLayerFaults)
}  // namespace

FileFaults& Faults() {
    // (Never destroyed: a file written while the program's statics go must still find it.)
    static FileFaults* const soundDisk = new FileFaults;
    FileFaults* faults = g_faults.load();
    return faults ? *faults : *soundDisk;
}

void SetCallFaults(CallFaults* faults) {
    g_callFaults = faults;
    WatchCalls(faults != nullptr || g_seamCalls.load() != nullptr);
}

bool CallFails(SystemCall call, const CString& path, const CString& to, bool& diskFull) {
    diskFull = false;
    for (CallFaults* faults : {g_seamCalls.load(), g_callFaults.load()})
        if (faults && faults->Fails(call, path, to, diskFull))
            return true;
    return false;
}

void CallDone(SystemCall call, const CString& path, const CString& to) {
    for (CallFaults* faults : {g_seamCalls.load(), g_callFaults.load()})
        if (faults)
            faults->Done(call, path, to);
}

void SetLayerFaults(FileFaults* faults, CallFaults* calls) {
    g_faults = faults;
    g_seamCalls = calls;
    WatchCalls(calls != nullptr || g_callFaults.load() != nullptr);
}

}  // namespace FileSystem
