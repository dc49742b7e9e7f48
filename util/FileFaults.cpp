// The faults the file layer asks: by default those of a sound disk, else those a test sets.
#include "util/FileFaults.h"

#include "util/FileLayerWatched.h"

#include <atomic>

namespace FileSystem {

long long FileFaults::WriteRoom(const CString&, long long, long long length) { return length; }
bool FileFaults::CrashAfter(int) { return false; }
bool FileFaults::OneStepAtATime() { return false; }
void FileFaults::BeforeRepairStep(int) {}
bool FileFaults::StampsByClockAlone() { return false; }
bool FileFaults::LinksToFilesShownAsFiles() { return false; }
void FileFaults::Done(const char*, const CString&, const CString&) {}

namespace {
std::atomic<FileFaults*> g_faults{nullptr};
}  // namespace

FileFaults& Faults() {
    // (Never destroyed: a file written while the program's statics go must still find it.)
    static FileFaults* const soundDisk = new FileFaults;
    FileFaults* faults = g_faults.load();
    return faults ? *faults : *soundDisk;
}

void SetFileFaults(FileFaults* faults) { g_faults = faults; }

}  // namespace FileSystem
