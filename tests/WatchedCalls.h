// The file layer's system calls watched for the tests: a CallFaults sees every call of the layer's
// table (util/FilePlatformCalls.h) and makes any of them fail as on a full or broken disk.
#pragma once

#include "framework/core/CString.h"
#include "util/FileFaults.h"

namespace FileSystem {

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
