// The few file-system calls the utilities make, on the platform's own functions, and the
// names this program gives the working files it makes beside a user's files.
//
// Paths are Windows paths. On Windows they go to the ANSI functions unchanged; the host build
// (tests of the portable core) reads every backslash as a "/" so that the same code and tests
// run on a POSIX file system.
#pragma once

#include <cstdint>
#include <functional>
#include <cstdio>
#include <ctime>
#include <vector>

#include "framework/core/CString.h"

namespace FileSystem {

// What tells one version of a file from another without reading it: the entry's id where the
// look gives it (0 where it does not: Windows' looks by name), its size and the time of its last
// write as finely as the file system keeps it. A file written again (by this program or
// another) has a stamp of its own; a rename keeps it.
struct FileStamp {
    std::uint64_t volume = 0, file = 0;
    std::int64_t size = -1;  // -1: nothing known
    std::int64_t written = 0;
    bool Known() const { return size >= 0; }
    bool operator==(const FileStamp& other) const {
        return size == other.size && written == other.written && volume == other.volume && file == other.file;
    }
};

struct Status {
    bool folder = false;
    bool readOnly = false;
    bool hidden = false;   // hidden or system: the listings skip these
    // A link (reparse point: junction or symbolic link) rather than the entry it leads to; the
    // other fields describe the target where it can be reached.
    bool link = false;
    std::time_t modified = 0;
    std::int64_t size = 0;
    FileStamp stamp;  // (of a plain file)
};

// The entry's status; false when it does not exist or cannot be read.
bool GetStatus(const char* path, Status& status);
// The primitives that change an entry never follow a link at the path's last component: a delete
// removes the link itself, a move moves it, a write refuses it, a time or attribute change refuses
// it or changes the link's own (a link the platform shows as a plain file, as Wine shows a Unix
// link to a file, is refused by all). Given a base folder, they also refuse (errno ELOOP) a path
// not below base or reached through a link below it; base and what is above it are the caller's
// choice (a user's linked Documents folder, say). The check and the act are one: base is opened
// once, each folder below it from the one above, never through a link, and the entry is acted on
// in the folder so reached, so a folder swapped for a link meanwhile is never followed. Below
// base, names compare as the file system compares them (exactly, where it tells case apart).
bool SetModifiedTime(const char* path, std::time_t time, const char* base = nullptr);
// True when path lies below base and no folder between them is a link (a junction, a symbolic
// link, or one the platform shows as a plain folder); a folder on the way that is not there
// holds nothing to reach. path's own last component is not looked at.
bool NoLinkBelow(const char* base, const char* path);
bool CreateFolder(const char* path, const char* base = nullptr);
bool RemoveFolder(const char* path, const char* base = nullptr);
// A file, or a link itself (RemoveFileItself says which it was).
bool RemoveFile(const char* path, const char* base = nullptr);
// Removes a link itself (a folder link too), never what it leads to.
bool RemoveLink(const char* path);
// True when path, listed as a plain file or folder, resolves to somewhere else: a link that the
// platform does not mark as one. Wine shows a Unix link to a file so, and its delete removes
// the file the link leads to, not the link. Such an entry can only be left where it is.
bool LeadsElsewhere(const char* path);
// Renames from to to, never over an entry that is there; a link moves as itself. The new name
// lasts a power cut once the folder is flushed (FlushFolderToDisk, util/FileLayerDisk.h).
bool MoveEntry(const char* from, const char* to, const char* base = nullptr);
// Makes the entry writable (and, on Windows, neither hidden nor system); a link is refused.
bool ClearAttributes(const char* path, const char* base = nullptr);

// What a delete of one file did. A delete never reaches the entry a link leads to: a link
// goes as a link, and one that cannot (LeadsElsewhere) stays where it is.
enum class Removal {
    kRemoved,    // the file (or the link itself) is gone
    kLeftLink,   // a link to a file elsewhere, left in place: the user must hear of it
    kFailed,     // missing, a folder, read-only, in use, or reached through a link below base
};
Removal RemoveFileItself(const char* path, const char* base = nullptr);
// The same through the recycle bin (the shell's delete, undo allowed) where there is one (a plain
// delete elsewhere); a link goes at once.
Removal RecycleFileItself(const char* path);
// fopen on the platform's form of the path; a mode that writes ("w", "a", "+") never opens a
// link (null).
std::FILE* OpenStream(const char* path, const char* mode, const char* base = nullptr);
// A plain file opened to read ("rb") as itself, for bytes taken as the entry's own (a sum that
// decides what is done to it, a note of the program's): never through a link at the last
// component, one shown as a plain file among them (null, errno ELOOP), nor anything but a plain
// file (null). The kind is asked of the open file, so no link swapped in after a look is read
// through. Given a base, confined below it as the primitives are.
std::FILE* OpenFileItself(const char* path, const char* base = nullptr);
// A new file opened for writing ("wb"); null, with errno EEXIST, when an entry of that name is
// already there (a link among them).
std::FILE* CreateNewStream(const char* path, const char* base = nullptr);
// The stamp the file system gives the open file of stream (its buffer not counted in its size);
// false when it cannot say.
bool OpenStreamStamp(std::FILE* stream, FileStamp& stamp);
// The platform's form of a program path, for the classes that open paths as given (backslashes
// become slashes on the host build; unchanged on Windows).
CString NativePath(const CString& path);
// Whether folder takes a new file now: an empty file of a name of its own (a probe, a working
// file noted first) is made there and removed again. False, with the system's error of the
// failed create left for the caller (errno; GetLastError on Windows), when it does not.
bool FolderTakesNewFile(const CString& folder);
// The drive type of a drive root ("C:\"): 2 removable, 5 CD, other values as the platform's.
unsigned DriveKind(const char* root);
CString GetSystemTempPath();
// This process's id (what a child made by fork tells itself from its parent by).
unsigned long CurrentProcessId();
// The name of a per-run file of the program's beside path, that every running program needs a
// copy of ("a\\swatch.jpg" gives "a\\swatch.~run<identifier>.jpg", RunId): a working file of this
// run, noted (NoteWorkingFile, util/FileLayerCommits.h) so that the start after a crash removes
// it, and removed by RemoveInstanceFile when the run ends.
CString InstanceFileName(const CString& path);
bool RemoveInstanceFile(const CString& path);
// The per-user local application data folder (created when missing), without backslash.
CString GetLocalAppDataFolder();

// Copies source over target with the platform's own copy, which writes into whatever a link at
// target leads to: only for a file whose place is the system's (the outside components in the
// system folder); every other copy goes through CopyWholeFile (util/ReplacingWriter.h), which
// replaces a link itself. The system's error code stays for the caller. Windows only.
bool CopyFollowingLinks(const char* source, const char* target);

// Replaces target by source (both in one folder) in one step: target is whole, old or new,
// whatever happens to the machine; the new name lasts a power cut once the folder is flushed
// (FlushFolderToDisk). A read-only target is kept and the call fails, as on Windows. A link at
// target is replaced itself; one the platform shows as a plain file is kept (false).
bool ReplaceEntry(const char* source, const char* target, const char* base = nullptr);

// ---- The names of working files ----
// Every working file this program makes beside a user's file (a temporary, a file set aside, a
// probe, a journal, a copy's staging and asides) and every note carries an identifier of its own:
// 80 random bits as 16 characters of [0-9a-v] (NewWorkingId), so no other run, installation or
// user can have made that name; only a journal or note this installation signed, naming it
// exactly, lets it be removed or renamed (ClearWorkingEntry, util/FileLayerCommits.h).
constexpr int kWorkingIdLength = 16;
std::string NewWorkingId();
// 32 bits from that source, which the process opens once (for any thread).
std::uint32_t SystemRandom();
// The identifier of this run (made once): what names its per-run files (InstanceFileName).
const std::string& RunId();
// A scratch folder of this run's own below parent: parent + "\\" + RunId() + "\\" (ends with a
// backslash; made by the first write into it). No other run, nor anything of the user's, has that
// name, so nothing of theirs is ever in it or cleared with it.
CString RunFolder(const CString& parent);
// Removes from a run folder the files this run wrote there (NoteRunFileWritten) that are still as
// written, each as itself; then, with removeFolder, the folder once empty. Anything else stays.
// False when a file of the run's, or the folder that was to go, could not be removed.
bool ClearRunFolder(const CString& folder, bool removeFolder);
// The run folders below parent of the runs that are gone (their marks no longer held: a run that
// ended without clearing its folder, or was killed), other than this run's: each is cleared of
// the files its run wrote there that are still as written, then removed once empty. before, when
// given, is asked first with the folder (with its closing backslash), while no other run can clear
// it; false leaves that folder as it is. A folder without a mark (a run that has written nothing
// there yet, one no run of this program made) stays.
void ClearGoneRunFolders(const CString& parent, const std::function<bool(const CString& folder)>& before = {});
// Told by the writers of this layer of each file they put in place (its stamp as written): one
// that lies in a run folder is noted for ClearRunFolder.
void NoteRunFileWritten(const CString& target, const FileStamp& stamp);
// A name for a new file beside path that no other writer uses: path + marker + a new identifier
// (no entry of that name there, looked for). The temporaries of the replacing writes, the files a
// commit sets aside and its journals are named so.
CString UniqueSiblingName(const CString& path, const char* marker);
// The same, not looked for on the disk: for a file made only if it is not there yet
// (CreateNewStream), which is the look itself.
CString NextSiblingName(const CString& path, const char* marker);
// Whether name is base + marker + an identifier; id and the length of base receive it.
bool ParseWorkingName(const CString& name, const char* marker, std::string& id, int& baseLength);
// Whether name carries an identifier after a working marker (".~" and lower-case letters), at
// its end or before its extension: a name only this program makes.
bool CarriesWorkingId(const CString& name);

// One open listing of a folder by wildcard pattern ("folder\*.*", "folder\name.*").
class Finder {
public:
    Finder() = default;
    ~Finder() { Close(); }
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    // What the listing says of each entry: its whole status, or only whether it is a folder, a
    // link or hidden (the other fields left at their defaults), which the host's listing can
    // say without a status query for each entry.
    enum class Detail { kFull, kKind };
    // Starts the listing and answers its first entry; false when nothing matches.
    bool First(const char* pattern, CString& name, Status& status, Detail detail = Detail::kFull);
    bool Next(CString& name, Status& status);
    void Close();

private:
    void* m_handle = nullptr;
};

// ---- Folders held while a piece of work runs ----
// The folders a commit acts in, resolved when it begins and held open until it ends: on a thread
// that uses the hold (FolderHold::Use), a primitive given a base whose path runs through a held
// folder starts from it instead of looking the path up again, so a folder on the way renamed or
// swapped for a link meanwhile is never gone through. A held folder's flush (FlushFolderToDisk)
// flushes the held folder too. A path spelling a held folder in another case is not taken for it.
class FolderHold {
public:
    FolderHold() = default;
    ~FolderHold();  // (no thread may use it any more)
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    // Holds folder as base's primitives reach it (base itself, a link there or above it
    // followed once now; each folder below base never through a link), or without base the
    // folder itself, a link at it followed once now. False when it cannot be reached.
    bool Hold(const CString& folder, const CString& base = CString());

    // The hold used by the calling thread while the object lives (the one before it again after).
    class Use {
    public:
        explicit Use(const FolderHold& hold);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        const FolderHold* m_previous;
    };

    struct Held {
        CString base;                // the base it was reached from (itself, without one)
        std::vector<CString> parts;  // the names from base down to it
        std::intptr_t handle = 0;
    };
    const std::vector<Held>& Folders() const { return m_held; }

private:
    std::vector<Held> m_held;
};

// ---- Files of the program's own held open, and the program's own logs ----
// A file of the program's own that it writes in place while it holds it (a cache), opened "r+b"
// and unshared where the platform can say so (Windows), so no other program (a second running
// copy among them) opens it meanwhile. create: made anew and empty, an entry of that name (a link
// among them) first removed itself; else the file must be there. Never opens a link: null, errno
// ELOOP, for one that cannot be removed as a link or is found at the open; EACCES when another
// program holds the file.
std::FILE* OpenHeldFile(const char* path, bool create);
// Appends text to a log of the program's own, made when missing; never through a link, and
// shared with other writers of the log (each append one write). False when it could not.
bool AppendToLog(const char* path, const char* text, std::size_t length);

}  // namespace FileSystem
