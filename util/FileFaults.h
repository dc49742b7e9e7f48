// Where tests make the disk misbehave: a CallFaults sees every system call of the file layer
// and makes any of them fail as on a full or broken disk; a FileFaults stops a commit between
// two steps as a crash would, or fills the disk under a writer's stream. Without them, every
// answer is that of a sound disk and nothing is watched.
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
    // "thread" for each helper thread that takes part in a commit's work (reported from the
    // commit's thread). What reaches the disk is seen at the system calls (CallFaults).
    virtual void Done(const char* what, const CString& path, const CString& to);
};

// The system calls of the file layer, in words both platforms share (util/FilePlatformCalls.h
// holds the platform's own table).
enum class SystemCall {
    kCreate,        // a file made (exclusive or replacing one)
    kOpen,          // an existing file opened
    kWrite,         // bytes written through a handle of the layer's own (a journal)
    kFlush,         // a file's (or a folder's) data to the disk
    kMove,          // a rename
    kRemove,        // a file (or a link) deleted
    kRemoveFolder,
    kMakeFolder,
    kLock,          // a journal locked for its commit or repair
    kStatus,        // an entry's status asked
    kList,          // a folder's listing opened
    kAttributes,    // an entry's attributes or times changed
};

// Watches the layer's system calls, and makes any of them fail: set, every call of the table
// asks Fails first (with the path in the program's form, backslashed; to is a move's new
// name) and reaches the system only when it answers false; Done follows each call the system
// said was done. A write, a flush or a lock on a handle names the file it was opened for.
// Asked from the commits' helper threads too, several at once.
class CallFaults {
public:
    virtual ~CallFaults() = default;
    // diskFull: the call fails as on a full disk (else as on a failing one).
    virtual bool Fails(SystemCall call, const CString& path, const CString& to, bool& diskFull);
    virtual void Done(SystemCall call, const CString& path, const CString& to);
};

// Makes faults the one the system calls ask from now on (null: none); the caller keeps it
// alive until it is lifted. (The calls are watched by the test seams, tests/WatchedCalls.cpp.)
void SetCallFaults(CallFaults* faults);

// Makes faults the FileFaults the layer asks, and calls a CallFaults of its own beside the one
// SetCallFaults sets (null: none); the test seams arm theirs so, once, for the process.
void SetLayerFaults(FileFaults* faults, CallFaults* calls);

}  // namespace FileSystem
