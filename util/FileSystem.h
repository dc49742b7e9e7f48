// The few file-system calls the utilities make, on the platform's own functions.
//
// Paths are Windows paths. On Windows they go to the ANSI functions unchanged; the host build
// (tests of the portable core) reads every backslash as a "/" so that the same code and tests
// run on a POSIX file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"

namespace FileSystem {

struct Status {
    bool folder = false;
    bool readOnly = false;
    bool hidden = false;   // hidden or system: the listings skip these
    // A link (reparse point: junction or symbolic link) rather than the entry it leads to; the
    // other fields describe the target where it can be reached.
    bool link = false;
    std::time_t modified = 0;
    std::int64_t size = 0;
};

// The entry's status; false when it does not exist or cannot be read.
bool GetStatus(const char* path, Status& status);
bool SetModifiedTime(const char* path, std::time_t time);
bool CreateFolder(const char* path);
bool RemoveFolder(const char* path);
bool RemoveFile(const char* path);
// Removes a link itself (a folder link too), never what it leads to.
bool RemoveLink(const char* path);
// True when path, listed as a plain file or folder, resolves to somewhere else: a link that the
// platform does not mark as one. Wine shows a Unix link to a file so, and its delete removes
// the file the link leads to, not the link. Such an entry can only be left where it is.
bool LeadsElsewhere(const char* path);
bool MoveEntry(const char* from, const char* to);
bool ClearAttributes(const char* path);
// Deletes a file through the shell with undo allowed (Windows); a plain delete elsewhere. A
// link goes as a link; one that the platform shows as a plain file is left (false).
bool DeleteToRecycleBin(const char* path);

// What a delete of one file did. A delete never reaches the entry a link leads to: a link
// goes as a link, and one that cannot (LeadsElsewhere) stays where it is.
enum class Removal {
    kRemoved,    // the file (or the link itself) is gone
    kLeftLink,   // a link to a file elsewhere, left in place: the user must hear of it
    kFailed,     // missing, a folder, read-only, in use
};
Removal RemoveFileItself(const char* path);
// The same through the recycle bin (undo allowed) where there is one; a link goes at once.
Removal RecycleFileItself(const char* path);
// fopen on the platform's form of the path.
std::FILE* OpenStream(const char* path, const char* mode);
// The platform's form of a program path, for the classes that open paths as given (backslashes
// become slashes on the host build; unchanged on Windows).
CString NativePath(const CString& path);
// Creates the file for writing, unshared, replacing any file of that name; closes it at once.
bool CreateEmptyFile(const char* path);
// The drive type of a drive root ("C:\"): 2 removable, 5 CD, other values as the platform's.
unsigned DriveKind(const char* root);
CString GetSystemTempPath();
// This process's id: names of shared temporary files carry it, so two running programs never
// use (or clear away) each other's.
unsigned long CurrentProcessId();
// path with this process's id before its extension ("a\\swatch.jpg" gives "a\\swatch-1f4.jpg"):
// the name of a working file of the program that every running program needs a copy of.
CString InstanceFileName(const CString& path);
// The running program's full file name; empty on failure.
CString ProgramFileName();
// The per-user local application data folder (created when missing), without backslash.
CString GetLocalAppDataFolder();

// Replaces target by source (both in one folder) in one step; a read-only target is kept and
// the call fails, as it does on Windows.
bool ReplaceEntry(const char* source, const char* target);

// What went wrong with a write of a file, so that a message can say it.
enum class WriteFailure {
    kNone,
    kCannotCreate,   // the folder refused the new file (missing, no access)
    kDiskFull,       // the disk (or the user's quota) has no room left
    kWriteError,     // any other failed write
    kReadOnly,       // the file to be replaced is read-only
    kCannotReplace,  // the new file is complete but could not take the old one's place
};

struct WriteFailureReport {
    CString path;  // the file that was to be written
    WriteFailure kind = WriteFailure::kNone;
};

// The message (a string id with one "%s" for the path) that says what happened to a failed
// write of path: the last failure's own message when it was a write of that file, else
// fallback.
unsigned FailedWriteMessage(const CString& path, unsigned fallback);
constexpr unsigned kMsgDiskFull = 33310;       // "There is no room left on the disk for %s ..."
constexpr unsigned kMsgReadOnlyKept = 33311;   // "%s is read only and was not replaced."
constexpr unsigned kMsgNotWritten = 33312;     // "%s could not be written."
constexpr unsigned kMsgNotReplaced = 33313;    // "%s could not take the place of the file ..."

// The last failed write of this thread through the writers below; a success leaves it as it
// was, so a caller clears it before a save whose failure it wants to report.
const WriteFailureReport& LastWriteFailure();
void ClearLastWriteFailure();

// A whole file written through a temporary file beside its target that replaces the target
// only once every byte is written, flushed to the disk and the file closed: a full disk or any
// failed write keeps the previous file with all its bytes and leaves no temporary behind. The
// temporary's name is unique to the writer ("<target>.~tmp<process>-<count>"), so that two
// writers (in one program or two) never write into one file. A read-only target is never
// replaced.
//
// While a ReplacementBatch is open on the thread, Commit leaves the complete temporary (closed,
// not yet flushed) for the batch, which flushes all of its files to the disk together and then
// puts them in place together (or none).
class ReplacingWriter {
public:
    explicit ReplacingWriter(const char* target);
    ~ReplacingWriter();  // discards what Commit did not put in place
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    // False once any write failed (or the temporary could not be created); later writes do
    // nothing.
    bool Write(const void* bytes, std::size_t length);
    bool Write(const CString& text) { return Write(text.GetString(), static_cast<std::size_t>(text.GetLength())); }
    bool Good() const { return m_file != nullptr && m_good; }
    // The open temporary, for writers that write (and seek) through a stream of their own;
    // null when it could not be made. They report a failed stream call with StreamFailed.
    std::FILE* Stream() const { return m_file; }
    void StreamFailed();
    // Closes the temporary and puts it in the target's place; false, with the target as it
    // was, when anything failed.
    bool Commit();
    WriteFailure Failure() const { return m_failure; }
    const CString& Target() const { return m_target; }

private:
    bool Finish();
    void Fail(WriteFailure kind);
    void Discard();
    CString m_target;
    CString m_temporary;
    std::FILE* m_file = nullptr;
    bool m_good = true;
    long long m_written = 0;  // bytes that went through Write (the rest through Stream)
    WriteFailure m_failure = WriteFailure::kNone;
};

// The same for bytes held in memory.
bool WriteWholeFile(const char* target, const void* bytes, std::size_t length);
// Reads a whole file's bytes into bytes (replacing what it held); false when the file cannot be
// opened or read.
bool ReadWholeFile(const char* path, std::string& bytes);
// A copy of source written over target through the replacing writer; false, with target as it
// was, when source cannot be read or anything fails.
bool CopyWholeFile(const char* source, const char* target);

// The files of one batch on their way into place; a joint commit puts several in place at once.
struct CommitPart {
    std::vector<CString> temporaries;  // empty for a file the batch removes
    std::vector<CString> targets;
    std::vector<CString> leftInPlace;
};

class JointCommit;

// A save of several files that must not leave a mix of old and new ones (a navigation bar's
// states, caps and thumbnail). While it is open, every replacing write of the thread leaves
// its complete temporary here; Commit then flushes every temporary to the disk (together, on a
// few threads), moves the old files aside, puts every new one in place and deletes the old
// ones, under a journal that lets a crash at any point be put right (see RecoverFolder). Any
// failure, before or during the swap, puts the old files back and removes the new ones:
// afterwards either all files are new or all are as they were.
// Destroyed without Commit, it discards the temporaries.
class ReplacementBatch {
public:
    ReplacementBatch();
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    // A complete file made elsewhere on the target's disk (a copy staged in a folder of its
    // own) that Commit puts in place like the batch's own temporaries; a failed Commit or a
    // batch destroyed without one removes it.
    void AddComplete(const CString& file, const CString& target) { Add(file, target); }
    // A file the batch removes (an old file the new ones no longer have): at the commit it
    // steps aside with the replaced files and goes with them once every new file is in place;
    // a failure puts it back. A file that is not there is nothing to remove.
    void AddRemoval(const CString& target);

    // False when any write of the batch failed or a file could not be put in place; the
    // report names the file and what went wrong.
    bool Commit();
    const WriteFailureReport& Failure() const { return m_failure; }
    // The files the batch put in place (after a successful Commit); not those it removed.
    const std::vector<CString>& Targets() const { return m_targets; }
    // Files to be removed that are links to files elsewhere which the platform cannot remove
    // as links (after Commit): they were left in place, and the user must hear of them.
    const std::vector<CString>& LeftInPlace() const { return m_leftInPlace; }
    // Where the new bytes of target are now: target itself once in place, its temporary while
    // a joint commit has yet to put it there (a file's time set on it goes along).
    CString NewFile(const CString& target) const;

private:
    friend class ReplacingWriter;
    void Add(const CString& temporary, const CString& target);
    void Failed(const CString& target, WriteFailure kind);
    void Discard();
    ReplacementBatch* m_outer = nullptr;
    JointCommit* m_joint = nullptr;  // open on the thread when the batch was made
    std::vector<std::pair<CString, CString>> m_pending;  // target, temporary: handed to m_joint
    std::vector<CString> m_temporaries;  // empty for a file the batch removes
    std::vector<CString> m_targets;
    std::vector<CString> m_leftInPlace;
    WriteFailureReport m_failure;
    bool m_open = true;
};

// One commit for every batch of a save that spans folders (a bar's export folder and its
// project folder), so that a crash at any moment leaves all of them old or all new. While it
// is open on the thread, the Commit of a batch made after it checks the batch and hands its
// files over (true: they wait for this commit, see NewFile); Commit then puts every batch's
// files in place together, with a journal in each batch's folder that names the others, the
// first one deciding. Destroyed without Commit, or when a batch failed, nothing changes.
class JointCommit {
public:
    JointCommit();
    ~JointCommit();
    JointCommit(const JointCommit&) = delete;
    JointCommit& operator=(const JointCommit&) = delete;

    bool Commit();
    const WriteFailureReport& Failure() const { return m_failure; }
    // The files put in place (after a successful Commit).
    const std::vector<CString>& Targets() const { return m_targets; }

private:
    friend class ReplacementBatch;
    JointCommit* m_outer = nullptr;
    std::vector<CommitPart> m_parts;
    std::vector<CString> m_targets;
    WriteFailureReport m_failure;
    bool m_open = true;
};

// A batch's commit writes a journal beside its files before any of them moves (what replaces
// what, "<name>.~jnl<process>-<count>"), and removes it last. A journal found afterwards in a
// folder is an interrupted commit: RecoverFolder finishes it when every new file was in place
// and puts the old files back otherwise, so that the files are all new or all old. It also
// clears what crashed writes left there (".~tmp", ".~old" names of this program only), but
// never the files or journals of a program still running.
struct Repair {
    bool finished = false;        // all new files kept; else the old ones are back
    std::vector<CString> files;   // the files of the batch
};
// Repairs every interrupted commit in the folder (not below it), with the journals of the
// same commit in other folders; answers what it repaired. It moves and removes only files
// below the journals' folders that no link leads to on the way, and leaves a journal that a
// running program holds, and the clear-up of a folder where one is, alone.
std::vector<Repair> RecoverFolder(const CString& folder);
// The files of a repair for a message: each folder once and its files' names, whole names
// only, in at most room characters ("and 3 more" for those that did not fit).
CString RepairFileList(const Repair& repair, std::size_t room);
// Whether a file or folder this program named for a process (a ".~tmp", ".~old" or ".~copy"
// name with its id) may still be in use: that process runs, or it is this one and the name
// was handed out and not yet let go.
bool SiblingInUse(const CString& path, unsigned long process);
// Where a commit notes the folder of its journal for as long as it runs (a folder of the
// program's own), so that the next start finds an interrupted commit wherever it was; empty
// (the default) notes nothing.
void SetCommitNotesFolder(const CString& folder);
// At the start, before any save: repairs the folders that the notes of commits that did not
// end name (a running program's are left), and removes those notes, except where a repair
// could not be made (the next start tries again).
std::vector<Repair> RecoverNotedFolders();
// Called (on the repairing thread) with each repair that RecoverFolder makes, also when a
// batch's commit repairs its folders first; the program shows the user which files.
void SetRepairNotifier(void (*notify)(const Repair& repair));

// Test seam: the batch commit calls stop(step) after each of its steps (0: the journals are on
// the disk; then each file set aside, each new file in place, the mark, each old file
// removed). When it answers true the commit ends there as a crash would, leaving every file
// (and the journals) as it is. Null lifts it.
void SetCommitStopForTesting(bool (*stop)(int step));
// Test seam: a repair calls step(n) before it puts the n-th file of a journal right.
void SetRepairStepForTesting(void (*step)(int step));
// Test seam: every flush of a file (or journal) to the disk once it succeeded, every old file
// set aside and every rename of a new file into its place, in order, as "flush <path>",
// "aside <from> <to>" and "place <from> <to>", and "thread" for each helper thread that takes
// part in a commit's work; null lifts it.
void SetDiskLogForTesting(std::vector<CString>* log);

// Test seam: from now on the replacing writes fail once this many bytes in all have gone
// through them, as on a full disk; a negative limit (the default) lifts it.
void SetWriteLimitForTesting(long long bytes);
// Test seam: the replacing writes of this target fail as a full disk would after the given
// number of its bytes (the rename fails instead when failAtRename is set, the flush to the
// disk as a full disk would when failAtFlush is); an empty target lifts it.
void SetFailingTargetForTesting(const char* target, long long bytes = 0, bool failAtRename = false,
                                bool failAtFlush = false);

// A name for a new file beside path that no other writer uses: path + marker + this process's
// id + a count. The temporary files of the replacing writes are named so.
CString UniqueSiblingName(const CString& path, const char* marker);

// One open listing of a folder by wildcard pattern ("folder\*.*", "folder\name.*").
class Finder {
public:
    Finder() = default;
    ~Finder() { Close(); }
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    // Starts the listing and answers its first entry; false when nothing matches.
    bool First(const char* pattern, CString& name, Status& status);
    bool Next(CString& name, Status& status);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

private:
    void* m_handle = nullptr;
};

}  // namespace FileSystem
