// The file layer's fourth level: what the replacing writes share with the commits over them:
// the flushes each seen at its call, what a failed write means, and the batch open on the thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"
#include "util/FileLayerDisk.h"
#include "util/ReplacingWriter.h"
#include "util/ReplacementJournal.h"

namespace FileSystem {

class ReplacementBatch;

// An open stream's data flushed to the disk (FlushOpenFile, util/FileLayerDisk.h, after its buffer).
bool FlushToDisk(std::FILE* file);
// What a failed write means, read right after the failing call.
WriteFailure ClassifyWriteError(const CString& path);
// Why the target cannot be replaced (a read-only file, a folder), or kNone; one look at it,
// which also says whether anything is there (present) and, of a plain file, its stamp. A target
// that a commit cut short names is refused (kHeldBack).
WriteFailure TargetRefusal(const char* target, bool* present, FileStamp* stamp);
// Whether a journal in the target's folder or a folder above it, one this installation wrote where
// it lies, names the target (a commit whose repair left it as found for the user to settle, or
// one still running): the version at its name is one the user was told of, and nothing replaces
// or removes it while that journal is there. (With the start-up notes' look for a journal above a
// folder, CommitNotes.cpp.) seen, where given, keeps each folder's names as read, so that a batch
// reads each folder once.
using HeldNames = std::vector<std::pair<CString, std::vector<CString>>>;
bool NamedByJournal(const char* target, HeldNames* seen = nullptr);
// ReadWholeFile, and (given stamp and check) the stamp of the open file and, where nothing
// wrote it while it was read, the size and sum of the bytes read (else nothing known).
bool ReadStamped(const char* path, std::string& bytes, FileStamp* stamp, FileCheck* check);
// The look at a target that a save replaces later, a batch's or a writer's alone (one piece of
// code for both): from what a look at it found (present, and its stamp), and, where that stamp is
// too recent to tell a later write from none, the bytes it holds now (where it is as this
// process's last commit placed it, what that commit recorded of them, not read again).
FileLook LookFrom(const char* target, bool present, const FileStamp& stamp);
// The bytes part of it: false where the stamp decides alone (unknown, old enough, or the file
// cannot be read now); else true, with the stamp of the file read (at) and the size and sum of its bytes (nothing known
// when it changed while it was read).
bool RecentBytes(const char* target, const FileStamp& stamp, FileStamp& at, FileCheck& bytes);
// Whether a target that now has stamp is still the one a look found: the look's stamp (seen)
// decides, and where it differs or was too recent (undecided), the bytes the look took (read
// reads them now). Nothing known of it (a link): nothing to compare.
bool AsLooked(const FileStamp* seen, const FileCheck* bytes, bool undecided, const FileStamp& stamp,
              const std::function<bool(std::string&)>& read);
// The look kept for path (KeptLook): false when it is not kept. RenewKeptLook takes it again
// once a write of the program's own replaced the file.
bool KeptLookOf(const CString& path, FileLook& look);
void RenewKeptLook(const CString& path);
// Notes a failure as the thread's last (LastWriteFailure).
// (notBack: the files a commit's undo could not put back, and where their earlier versions are.)
void Remember(const CString& path, WriteFailure kind, const std::vector<std::pair<CString, CString>>& notBack = {});
// The batch open on this thread, which the replacing writes hand their files to.
ReplacementBatch*& OpenBatch();

}  // namespace FileSystem
