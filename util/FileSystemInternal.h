// What the sources of the file layer share among themselves and show no caller: the held
// journals and process checks of each platform, the live working names, the flushes to the
// disk, the path helpers and the fault points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/CString.h"
#include "util/FileFaults.h"
#include "util/FilePlatform.h"
#include "util/FolderRepair.h"
#include "util/ReplacingWriter.h"

namespace FileSystem {

class ReplacementBatch;

// The faults asked at the fault points: those set, or one that answers as a sound disk does.
FileFaults& Faults();

#ifndef _WIN32
// The host's form of a program path: every backslash a "/".
std::string Native(const char* path);
#endif

// path split below base: the names below it (the entry's own last), and base as path spells
// it where that differs from base in case (else empty). False when path does not lie below
// base, or names ".", ".." or an empty name on the way. (Whether a spelling that differs in case
// names base, only the file system can say: the platform asks it.)
bool PartsBelow(const char* base, const char* path, CString& spelled, std::vector<CString>& parts);

// The platform's calls under the primitives of util/FilePlatform.h. Given a base, each opens
// base once and walks down to the entry's folder by open folders, never through a link, and
// acts on the entry by its name in the folder it reached, so that no link swapped in between
// is followed; without one, the path as given. None follows a link of the last component.
bool CreateFolderHere(const char* path, const char* base = nullptr);
bool RemoveFolderHere(const char* path, const char* base = nullptr);
bool RemoveEntryHere(const char* path, const char* base = nullptr);
// A file, or a link itself; a folder, a missing entry and a link the platform shows as a plain
// file (left) are not removed. recycle: through the recycle bin where there is one (no base).
Removal RemoveFileItselfHere(const char* path, const char* base, bool recycle);
bool MoveEntryHere(const char* from, const char* to, const char* base = nullptr);
bool ReplaceEntryHere(const char* source, const char* target, const char* base = nullptr);
std::FILE* OpenStreamHere(const char* path, const char* mode, const char* base = nullptr);
std::FILE* CreateNewStreamHere(const char* path, const char* base = nullptr);
bool CreateEmptyFileHere(const char* path);

// The flushes of the platform: an open stream's file, a closed file opened again for it, a
// folder (its new names, renames and removals; Windows writes renames through instead and has
// nothing to flush: true). StartFlush starts a file's data on its way without waiting.
bool FlushOpenFile(std::FILE* file);
bool FlushClosedFile(const CString& path);
bool FlushFolderToDisk(const CString& folder);
void StartFlush(std::FILE* file);

// The system calls watched (util/FileFaults.h) or not: the table's entries are switched.
void WatchCalls(bool on);
// What the watched calls ask and report.
bool CallFails(SystemCall call, const CString& path, const CString& to, bool& diskFull);
void CallDone(SystemCall call, const CString& path, const CString& to);

// A batch's journal is held for as long as its commit (or a repair of it) runs, so that no
// other program takes it meanwhile; the hold ends with the process however that ends. The
// handle is 0 when the journal could not be made or held.
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text);
bool SyncHeldJournal(std::intptr_t held);
// Appends the commit's mark to the held journal (its end, where its writing stopped).
bool AppendToHeldJournal(std::intptr_t held, const char* text);
void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove);
// Holds a journal that nothing else holds and reads it; 0 (live set) when a running commit or
// repair holds it.
std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live);
bool ProcessRuns(unsigned long process);
// Whether a process of that id runs that may have written path: one that started after the
// file was last written has only taken the id of the writer, which has ended.
bool WriterRuns(const CString& path, unsigned long process);

// The names of this process's temporaries and set-aside files that are still in use, so that
// a clear-up of a folder never takes one (a process of the same id that ended earlier left
// the others). UniqueSiblingName tracks the names it hands out.
void Untrack(const CString& path);
// A file of a crashed write of this program's that nothing uses: its process has ended (or
// is this one, which does not use it).
bool IsStale(const CString& path, unsigned long process);
// The same for a file the process wrote itself (a temporary, a note), not one it only renamed:
// a process that took the id since does not keep it.
bool IsStaleWrite(const CString& path, unsigned long process);

// Flushes to the disk (each seen at its system call).
bool FlushToDisk(std::FILE* file);
bool FlushFileToDisk(const CString& path);
bool FlushHeldJournal(std::intptr_t held);
// What a failed write means, read right after the failing call.
WriteFailure ClassifyWriteError(const CString& path);
// Why the target cannot be replaced (a read-only file, a folder), or kNone; one look at it,
// which also says whether anything is there (present, when given).
WriteFailure TargetRefusal(const char* target, bool* present = nullptr);
// Notes a failure as the thread's last (LastWriteFailure).
void Remember(const CString& path, WriteFailure kind);
// The batch open on this thread, which the replacing writes hand their files to.
ReplacementBatch*& OpenBatch();

// each(i) for every i below count, on up to eight threads (the calling one among them, and
// helpers kept from one commit to the next that serve one commit at a time).
void RunTogether(std::size_t count, const std::function<void(std::size_t)>& each);

// One file named in the program's form or the platform's (the image writers take the latter).
bool SamePath(CString a, CString b);
bool Exists(const CString& path);
CString Backslashed(const CString& path);
CString FolderOf(const CString& path);
CString NameOf(const CString& path);

// The start-up note of a running commit whose journal lies in journalFolder, of that identity
// (FolderIdentity), in note; false when notes are kept and this one could not be written.
bool WriteCommitNote(const CString& journalFolder, const std::string& identity, CString& note);
// Tells the program of a repair (SetRepairNotifier).
void TellOfRepair(const Repair& repair);
// RecoverFolder; false when a journal there is left for later (a running program's, or one
// that could not be repaired). moved, when given, is set when a file may have moved (a journal
// was there, or a file set aside came back).
bool RecoverFolderWhole(const CString& folder, std::vector<Repair>& repairs, bool* moved = nullptr);

}  // namespace FileSystem

namespace FileSystem {

// The identity of the folder path leads to (a user's link or junction followed): the device and
// file id that no other folder shares while it exists; empty when it cannot be read.
std::string FolderIdentity(const CString& folder);

// The size and the sum (ContentSum) of a plain file's bytes, read without following a link;
// false when it is not one or cannot be read whole.
struct FileCheck;
bool CheckFile(const CString& path, FileCheck& check);

// Where what a repair left as it found it is kept for the user to read again (the default: a
// text file in the notes folder); an entry recorded there is not told again.
CString LeftAsFoundNote();
// Tells of a repair and keeps it in repairs, leaving out what was left as found and told before.
void ReportRepair(Repair repair, std::vector<Repair>& repairs);

}  // namespace FileSystem
