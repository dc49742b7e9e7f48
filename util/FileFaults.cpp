// The faults the file layer asks at its fault points: by default those of a sound disk, and
// the layer's own set that the test seams arm.
#include "util/FileFaults.h"

#include "util/FileSystemInternal.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace FileSystem {

long long FileFaults::WriteRoom(const CString&, long long, long long length) { return length; }
bool FileFaults::FlushFails(const CString&) { return false; }
bool FileFaults::PlaceFails(const CString&) { return false; }
bool FileFaults::CrashAfter(int) { return false; }
bool FileFaults::OneStepAtATime() { return false; }
void FileFaults::BeforeRepairStep(int) {}
void FileFaults::Done(const char*, const CString&, const CString&) {}

namespace {
std::atomic<FileFaults*> g_faults{nullptr};

// The faults the seams arm: a full disk after some bytes of all writes or of one target, a
// flush or a rename of that target refused, a commit stopped, a repair paused, a log of what
// reached the disk.
class SeamFaults : public FileFaults {
public:
    long long WriteRoom(const CString& target, long long written, long long length) override {
        long long allowed = length;
        if (m_writeLimit >= 0) {
            allowed = std::min(m_writeLimit, allowed);
            m_writeLimit -= allowed;
        }
        if (FailsInWrite(target))
            allowed = std::max(0LL, std::min(allowed, m_failingBytes - written));
        return allowed;
    }
    bool FlushFails(const CString& target) override { return IsFailing(target) && m_failAtFlush; }
    bool PlaceFails(const CString& target) override { return IsFailing(target) && m_failAtRename; }
    bool CrashAfter(int step) override { return m_commitStop && m_commitStop(step); }
    bool OneStepAtATime() override { return m_commitStop != nullptr; }
    void BeforeRepairStep(int step) override {
        if (m_repairStep)
            m_repairStep(step);
    }
    void Done(const char* what, const CString& path, const CString& to) override {
        std::lock_guard<std::mutex> lock(m_logMutex);
        if (!m_log)
            return;
        m_log->push_back(CString(what) + (path.IsEmpty() ? CString() : " " + path) +
                         (to.IsEmpty() ? CString() : " " + to));
    }

    void SetWriteLimit(long long bytes) { m_writeLimit = bytes; }
    void SetFailingTarget(const char* target, long long bytes, bool atRename, bool atFlush) {
        m_failingTarget = target ? target : "";
        m_failingBytes = bytes;
        m_failAtRename = atRename;
        m_failAtFlush = atFlush;
    }
    void SetCommitStop(bool (*stop)(int)) { m_commitStop = stop; }
    void SetRepairStep(void (*step)(int)) { m_repairStep = step; }
    void SetLog(std::vector<CString>* log) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log = log;
    }

private:
    bool IsFailing(const CString& target) const {
        return !m_failingTarget.IsEmpty() && SamePath(m_failingTarget, target);
    }
    // The target's writes themselves fail (not its flush or its rename).
    bool FailsInWrite(const CString& target) const {
        return IsFailing(target) && !m_failAtRename && !m_failAtFlush;
    }

    long long m_writeLimit = -1;
    CString m_failingTarget;
    long long m_failingBytes = 0;
    bool m_failAtRename = false;
    bool m_failAtFlush = false;
    bool (*m_commitStop)(int step) = nullptr;
    void (*m_repairStep)(int step) = nullptr;
    std::vector<CString>* m_log = nullptr;
    std::mutex m_logMutex;
};

// (Never destroyed: a file written while the program's statics go must still find it.)
SeamFaults& Seams() {
    static SeamFaults* const seams = new SeamFaults;
    g_faults = seams;
    return *seams;
}
}  // namespace

FileFaults& Faults() {
    static FileFaults* const soundDisk = new FileFaults;  // (never destroyed, as above)
    FileFaults* faults = g_faults.load();
    return faults ? *faults : *soundDisk;
}

void SetFileFaults(FileFaults* faults) { g_faults = faults; }

void SetCommitStopForTesting(bool (*stop)(int step)) { Seams().SetCommitStop(stop); }
void SetRepairStepForTesting(void (*step)(int step)) { Seams().SetRepairStep(step); }
void SetDiskLogForTesting(std::vector<CString>* log) { Seams().SetLog(log); }
void SetWriteLimitForTesting(long long bytes) { Seams().SetWriteLimit(bytes); }
void SetFailingTargetForTesting(const char* target, long long bytes, bool failAtRename, bool failAtFlush) {
    Seams().SetFailingTarget(target, bytes, failAtRename, failAtFlush);
}

}  // namespace FileSystem
