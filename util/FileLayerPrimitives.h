// The file layer's second level: the primitives, each acting on the entry it reached from its
// base by open folder handles, and what they read of a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/CString.h"
#include "util/FileLayerWatched.h"
#include "util/FilePlatform.h"

namespace FileSystem {

// path split below base: the names below it (the entry's own last), and base as path spells
// it where that differs from base in case (else empty). False when path does not lie below
// base, or names ".", ".." or an empty name on the way. (Whether a spelling that differs in case
// names base, only the file system can say: the platform asks it.)
bool PartsBelow(const char* base, const char* path, CString& spelled, std::vector<CString>& parts);

// The platform's side of RemoveFileItself and RecycleFileItself: a file, or a link itself; a
// folder, a missing entry and a link the platform shows as a plain file (left) are not removed.
// recycle: through the recycle bin where there is one (no base).
Removal RemoveFileItselfHere(const char* path, const char* base, bool recycle);
// Whether a stamp's write time is so near the clock's now (or past it) that a write in the same
// tick of the file system's clock (2 s on some) could leave the stamp as it was: such a stamp
// cannot tell the file's versions apart, its bytes must.
bool StampTooRecent(const FileStamp& stamp);
// A file this process wrote through stream has just been given stamp: where the system stamps
// that volume's files by its own clock, no write after it is stamped earlier, which tells a
// tick of that volume's clock passed since any earlier stamp (StampTooRecent).
void NoteOwnWrite(std::FILE* stream, const FileStamp& stamp);
// MoveEntry of an entry that goes only while it is still the one same takes it for: same is
// given the entry's stamp (nothing known for a link or a folder) and a reader of its bytes.
// Windows holds the entry against other programs' writes, renames and deletes from the look to
// the rename; the host looks at it under its new name right after the rename and moves it back
// when same refuses it. changed: same refused it; the entry is then under from again (false), or
// still under to (true) where another entry took from meanwhile. bytesLikely: the caller
// expects to read the bytes (the stamp alone cannot decide): the host then opens the entry once,
// takes its stamp from the open file and reads through it.
using EntryJudge = std::function<bool(const FileStamp& stamp, const std::function<bool(std::string& bytes)>& read)>;
bool MoveEntryIfSameHere(const char* from, const char* to, const char* base, const EntryJudge& same, bool& changed,
                         bool bytesLikely = false);
#ifdef _WIN32
// The plain file at path opened in the folder reached from base (without one, the path's own
// folder), as itself, with the system's own disposition (FILE_CREATE, FILE_OPEN, FILE_OPEN_IF);
// the handle is the caller's to close. A link at the name, one the platform shows as a plain file
// and a folder are refused (INVALID_HANDLE_VALUE; a link with ERROR_CANT_RESOLVE_FILENAME and
// errno ELOOP); a failed open leaves the system's error.
HANDLE OpenPlainFileHere(const char* path, const char* base, DWORD access, DWORD share, DWORD disposition);
// errno for a system error code of a failed call (otherwise: for a code with none of its own).
int ErrnoOf(DWORD error, int otherwise);
// A stream of mode on an entry opened through the table: the handle is the stream's from then on
// (closed with it, or at once when no stream can be made: null, errno kept).
std::FILE* StreamOn(HANDLE h, const std::string& mode);
#endif

// The platform's side of the held journals (util/FileLayerDisk.h): a new plain file made at path
// in the folder reached from base, never through an entry of that name (0 when it cannot be);
// its hold against other programs (Windows holds it by its share mode from the start, the host
// locks it: false when the lock cannot be had); bytes appended at its end; its close, which ends
// the hold.
std::intptr_t NewHeldFile(const CString& path, const char* base);
bool LockHeldFile(std::intptr_t held);
bool AppendToHeldFile(std::intptr_t held, const char* bytes, std::size_t length);
void CloseHeldFile(std::intptr_t held);

// The platform's side of FolderHold: the folder opened as the primitives reach it from base
// (without one, the folder itself, a link at it followed), kept as a handle for the held
// folders' table; 0 when it cannot be reached. CloseHeldFolderHere closes it.
std::intptr_t OpenHeldFolderHere(const char* folder, const char* base);
void CloseHeldFolderHere(std::intptr_t handle);
// The held folder that a primitive given base starts from for parts (PartsBelow): the deepest
// held folder among base and the folders of parts above the entry's own name, held from that
// base; depth is how many of parts it stands for. False when none is held.
bool FindHeldFolder(const char* base, const std::vector<CString>& parts, std::intptr_t& handle, std::size_t& depth);
// The short way to the same answer for an entry right in base (path is base as spelled, one
// separator and a name of its own): the held folder of base itself, and where path's name
// begins. False for any other path, or when base is not held: PartsBelow and FindHeldFolder
// then decide.
bool HeldBaseOf(const char* base, const char* path, std::intptr_t& handle, const char*& name);
// The held folder at folder's path (any base), for its flush; false when none is held.
bool FindHeldFolderAt(const CString& folder, std::intptr_t& handle);
#ifndef _WIN32
// The open descriptor of a held folder or file (still the holder's: not to be closed).
int HeldDescriptor(std::intptr_t handle);
// A stream of mode on a descriptor opened through the table (closed when none can be made: null).
std::FILE* StreamOn(int fd, const char* mode);
// A file of the program's own opened by its path with flags, never through a link (O_NOFOLLOW),
// and kept only where the open file is a plain one (else -1, errno EISDIR).
int OpenOwnFile(const char* path, int flags);
#endif

bool Exists(const CString& path);

// The identity of the folder path leads to (a user's link or junction followed): its volume, its
// file id and what tells it from a folder made again under the same id (its birth or creation
// time), so that no other folder, on any volume, ever shares it; a rename keeps it. Empty when it
// cannot be read. (util/FolderIdentity.cpp says what each platform gives.)
std::string FolderIdentity(const CString& folder);
// Whether an identity carries what tells its folder from one made again where it was, or from a
// folder of a second volume mounted where another was (a birth or creation time the system keeps
// as the folder's own). Without it two such folders can read alike: such an identity shows only
// that a folder of that volume and file id stands there, and a repair asks that folder's files
// too whether it is the one its journal was written in (util/RepairPlan.cpp).
bool IdentityProven(const std::string& identity);

}  // namespace FileSystem
