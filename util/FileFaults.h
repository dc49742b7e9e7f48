// The points where the file layer asks whether the disk misbehaves: tests set a FileFaults to
// make a write, a flush or a rename fail as on a full or broken disk, to stop a commit between
// two steps as a crash would, or to watch what reached the disk. Without one, every answer is
// that of a sound disk and nothing is watched.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/core/CString.h"

namespace FileSystem {

class FileFaults {
public:
    virtual ~FileFaults() = default;

    // How many of the next length bytes of a replacing write of target the disk takes, its
    // writer having written written of them so far; fewer than length is a full disk.
    virtual long long WriteRoom(const CString& target, long long written, long long length);
    // Whether the flush of target's new file to the disk fails as on a full disk.
    virtual bool FlushFails(const CString& target);
    // Whether the rename of target's new file into target's place fails.
    virtual bool PlaceFails(const CString& target);
    // Called by a batch commit after each of its steps (0: the journals are on the disk; then
    // each file set aside, each new file in place, the mark, each old file removed); true ends
    // the commit there as a crash would, leaving every file (and the journals) as it is.
    virtual bool CrashAfter(int step);
    // Whether the commit takes the steps that may run together (the removal of the old files)
    // one at a time, so that CrashAfter can end it between any two of them.
    virtual bool OneStepAtATime();
    // Called by a repair before it puts the step-th file of a journal right.
    virtual void BeforeRepairStep(int step);
    // What reached the disk, in order: "flush" (once the system said the flush was done),
    // "aside" (an old file set aside), "place" (a new file renamed into its place) with the
    // paths, and "thread" for each helper thread that takes part in a commit's work. The
    // flushes and "thread" are reported from the commit's helper threads, several at once.
    virtual void Done(const char* what, const CString& path, const CString& to);
};

// Makes faults the one the file layer asks from now on (null: none, a sound disk). The caller
// keeps it alive until it is lifted.
void SetFileFaults(FileFaults* faults);

// The test seams over a FileFaults of the layer's own (each one setting makes it the one asked).
//
// The batch commit calls stop(step) after each of its steps (see FileFaults::CrashAfter).
// Null lifts it.
void SetCommitStopForTesting(bool (*stop)(int step));
// A repair calls step(n) before it puts the n-th file of a journal right.
void SetRepairStepForTesting(void (*step)(int step));
// Every flush of a file (or journal) to the disk once it succeeded, every old file set aside
// and every rename of a new file into its place, in order, as "flush <path>", "aside <from>
// <to>" and "place <from> <to>", and "thread" for each helper thread that takes part in a
// commit's work; null lifts it.
void SetDiskLogForTesting(std::vector<CString>* log);
// From now on the replacing writes fail once this many bytes in all have gone through them, as
// on a full disk; a negative limit (the default) lifts it.
void SetWriteLimitForTesting(long long bytes);
// The replacing writes of this target fail as a full disk would after the given number of its
// bytes (the rename fails instead when failAtRename is set, the flush to the disk as a full
// disk would when failAtFlush is); an empty target lifts it.
void SetFailingTargetForTesting(const char* target, long long bytes = 0, bool failAtRename = false,
                                bool failAtFlush = false);

}  // namespace FileSystem
