// Where tests make the disk misbehave: a FileFaults stops a commit between two steps as a crash
// would, or fills the disk under a writer's stream (the tests watch every system call of the file
// layer besides, tests/WatchedCalls.h). Without one, every answer is that of a sound disk.
#pragma once

#include <cstddef>

#include "framework/core/CString.h"

namespace FileSystem {

class FileFaults {
public:
    virtual ~FileFaults() = default;

    // How many of the next length bytes of a replacing write of target the disk takes, its
    // writer having written written of them so far; fewer than length is a full disk. (The
    // writers' streams buffer their bytes in the C library, out of reach of the call table.)
    virtual long long WriteRoom(const CString& target, long long written, long long length);
    // Called by a batch commit after each of its steps (0: the journals are on the disk; then
    // each file set aside, each new file in place, the mark, each old file removed); true ends
    // the commit there as a crash would, leaving every file (and the journals) as it is.
    virtual bool CrashAfter(int step);
    // Whether the commit takes the steps that may run together (the removal of the old files)
    // one at a time, so that CrashAfter can end it between any two of them.
    virtual bool OneStepAtATime();
    // Called by a repair before it puts the step-th file of a journal right.
    virtual void BeforeRepairStep(int step);
    // Whether the disk's stamps are judged by the clock alone, as on a disk that stamps more
    // coarsely than this process's own writes there can show: none of them then tells that a
    // tick passed since a stamp of the last seconds (the bytes decide, StampTooRecent).
    virtual bool StampsByClockAlone();
    // Whether the host shows a link to a file as a plain file that leads elsewhere
    // (LeadsElsewhere), as Windows shows a link of a Unix file system: the ways such a link is
    // judged then run on the host too.
    virtual bool LinksToFilesShownAsFiles();
    // "thread" for each helper thread that takes part in a commit's work (reported from the
    // commit's thread). What reaches the disk is seen at the system calls (CallFaults).
    virtual void Done(const char* what, const CString& path, const CString& to);
};

}  // namespace FileSystem
