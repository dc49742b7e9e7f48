// The test seams of the file layer (tests/FileSeams.h).
#include "tests/FileSeams.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "util/FileLayerWatched.h"
#include "util/ReplacementJournal.h"

namespace FileSystem {

namespace {
// Whether name is a file this program names for a process: base + marker + id + count.
bool IsSibling(const CString& path, const char* marker) {
    unsigned long process = 0;
    int base = 0;
    return ParseSiblingName(NameOf(path), marker, process, base);
}

// The faults the seams arm: a full disk after some bytes of all writes or of one target, a
// flush or a rename of that target refused at its system call, a commit stopped, a repair
// paused, a log of what reached the disk.
class SeamFaults : public FileFaults, public CallFaults {
public:
    long long WriteRoom(const CString& target, long long written, long long length) override {
        long long allowed = length;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_writeLimit >= 0) {
            allowed = std::min(m_writeLimit, allowed);
            m_writeLimit -= allowed;
        }
        if (FailsInWrite(target))
            allowed = std::max(0LL, std::min(allowed, m_failingBytes - written));
        return allowed;
    }
    bool CrashAfter(int step) override { return m_commitStop && m_commitStop(step); }
    bool OneStepAtATime() override { return m_commitStop != nullptr; }
    void BeforeRepairStep(int step) override {
        if (m_repairStep)
            m_repairStep(step);
    }
    void Done(const char* what, const CString& path, const CString& to) override { Log(what, path, to); }
    bool StampsByClockAlone() override { return m_clockAlone; }
    bool LinksToFilesShownAsFiles() override { return m_linksShownAsFiles; }

    // The failing target's new file: its flush fails as a full disk would (its temporary's), its
    // rename into the target's place as a refused one.
    bool Fails(SystemCall call, const CString& path, const CString& to, bool& diskFull) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failingTarget.IsEmpty())
            return false;
        if (call == SystemCall::kFlush && m_failAtFlush && IsNewFileOf(path)) {
            diskFull = true;
            return true;
        }
        // (A new file: the target's temporary, or a complete file staged in a folder of its own.)
        return call == SystemCall::kMove && m_failAtRename && IsNewFile(path) && SamePath(to, m_failingTarget);
    }
    void Done(SystemCall call, const CString& path, const CString& to) override {
        switch (call) {
        case SystemCall::kFlush: Log("flush", path, CString()); break;
        case SystemCall::kRemove: Log("remove", path, CString()); break;
        case SystemCall::kMove:
            Log(IsSibling(to, ".~old")   ? "aside"
                : IsSibling(to, ".~jnl") ? "journal"
                : IsNewFile(path)        ? "place"
                                         : "move",
                path, to);
            break;
        default: break;
        }
    }

    void SetWriteLimit(long long bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writeLimit = bytes;
    }
    void SetFailingTarget(const char* target, long long bytes, bool atRename, bool atFlush) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failingTarget = target ? target : "";
        m_failingBytes = bytes;
        m_failAtRename = atRename;
        m_failAtFlush = atFlush;
    }
    void SetClockAlone(bool alone) { m_clockAlone = alone; }
    void SetLinksShownAsFiles(bool shown) { m_linksShownAsFiles = shown; }
    void SetCommitStop(bool (*stop)(int)) { m_commitStop = stop; }
    void SetRepairStep(void (*step)(int)) { m_repairStep = step; }
    void SetLog(std::vector<CString>* log) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log = log;
    }

private:
    void Log(const char* what, const CString& path, const CString& to) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        if (!m_log)
            return;
        m_log->push_back(CString(what) + (path.IsEmpty() ? CString() : " " + path) +
                         (to.IsEmpty() ? CString() : " " + to));
    }
    // A new file of a replacing write: its temporary beside its target, or a complete file
    // staged in a folder of the program's (a ".~" name above it).
    static bool IsNewFile(const CString& path) {
        return IsSibling(path, ".~tmp") || FolderOf(path).Find(".~") >= 0;
    }
    bool IsNewFileOf(const CString& path) const {
        const CString prefix = Backslashed(m_failingTarget) + ".~tmp";
        const CString p = Backslashed(path);
        return p.GetLength() > prefix.GetLength() && p.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
    }
    // The target's writes themselves fail (not its flush or its rename).
    bool FailsInWrite(const CString& target) const {
        return !m_failingTarget.IsEmpty() && SamePath(m_failingTarget, target) && !m_failAtRename && !m_failAtFlush;
    }

    std::mutex m_mutex;  // guards the faults: the flushes ask from the helper threads
    long long m_writeLimit = -1;
    CString m_failingTarget;
    long long m_failingBytes = 0;
    bool m_failAtRename = false;
    bool m_failAtFlush = false;
    std::atomic<bool> m_clockAlone{false};
    std::atomic<bool> m_linksShownAsFiles{false};
    bool (*m_commitStop)(int step) = nullptr;
    void (*m_repairStep)(int step) = nullptr;
    std::vector<CString>* m_log = nullptr;
    std::mutex m_logMutex;
};

// (Never destroyed: a file written while the program's statics go must still find it.)
SeamFaults& Seams() {
    static SeamFaults* const seams = [] {
        SeamFaults* made = new SeamFaults;
        SetLayerFaults(made, made);
        return made;
    }();
    return *seams;
}
}  // namespace

void SetCommitStopForTesting(bool (*stop)(int step)) { Seams().SetCommitStop(stop); }
void SetRepairStepForTesting(void (*step)(int step)) { Seams().SetRepairStep(step); }
void SetDiskLogForTesting(std::vector<CString>* log) { Seams().SetLog(log); }
void SetWriteLimitForTesting(long long bytes) { Seams().SetWriteLimit(bytes); }
void SetStampsByClockAloneForTesting(bool alone) { Seams().SetClockAlone(alone); }
void SetLinksShownAsFilesForTesting(bool shown) { Seams().SetLinksShownAsFiles(shown); }
void SetFailingTargetForTesting(const char* target, long long bytes, bool failAtRename, bool failAtFlush) {
    Seams().SetFailingTarget(target, bytes, failAtRename, failAtFlush);
}

}  // namespace FileSystem
