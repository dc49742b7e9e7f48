// Files replaced together: a batch of one folder's files, and a joint commit of the batches of
// one save across folders, each all new or all as it was, under journals that a repair reads
// after a crash (util/FolderRepair.h).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"
#include "util/FilePlatform.h"
#include "util/ReplacementJournal.h"
#include "util/ReplacingWriter.h"

namespace FileSystem {

// The files of one batch on their way into place; a joint commit puts several in place at once.
// Each vector holds one element a target (as the batch made it), but where it says otherwise.
struct CommitPart {
    std::vector<CString> temporaries;  // empty for a file the batch removes
    // The temporaries still open as their writers left them (null: closed), flushed and closed by
    // the commit through that handle. Empty when none is.
    std::vector<std::FILE*> streams;
    // What each temporary's writer knew of its bytes (their size and sum, for the journal), or
    // nothing known (the commit reads the file).
    std::vector<FileCheck> written;
    // The bytes of each temporary whose writer kept them for the sum (written[i] has their size;
    // the sum is taken as the batch hands its files over); empty where none were, or for all.
    std::vector<std::string> heldBytes;
    std::vector<CString> targets;
    std::vector<CString> leftInPlace;
    // Whether each target was there when its batch looked at it just before the commit; empty
    // when the commit must look itself.
    std::vector<bool> present;
    // The stamps of each target as its writer's look found it, and of each temporary once its
    // writer had written it whole (FileStamp); nothing known where none was taken.
    std::vector<FileStamp> targetStamps;
    std::vector<FileStamp> writtenStamps;
    // What the save knew of each target before the commit, which the commit replaces only while
    // it still holds: whether a file was there (1, or 0 none; with targetStamps, its stamp then),
    // and where the save read its bytes (a page it put a snippet into), their size and sum
    // (nothing known where it read none, or the file changed while it read).
    std::vector<signed char> there;
    std::vector<FileCheck> read;
    // Each target whose stamp was too recent to decide when the save looked (StampTooRecent):
    // its bytes decide, where they are known.
    std::vector<bool> undecided;
    // The working notes of the folders the part's writers made temporaries in: removed, after the
    // commit's own note, once every temporary is in place or removed; else kept for the next start.
    std::vector<CString> notes;
    bool scratch = false;  // the program's own scratch files (BatchFiles::kScratch): no journal
    std::string what;      // what the commit is, for its journals (JournalFrame::what): empty, a save
};

// Before a replacing writer makes its temporary: names it in the working note of its folder, the
// batch's open on the thread (made once a batch and folder) or else the process's
// (NoteLoneWorkingFile). False when it could not be noted: the write goes on without, as the note
// only clears a cut-short save's temporaries, never the user's files (the commit writes a note of
// its own, and does not start without it).
bool NoteWorkingFile(const CString& temporary);
// Once its writer has written the temporary whole, with written the size and sum of the bytes it
// was given: recorded in the note that names it (RecordWorkingName), so that the next start
// removes it only while it still holds them. Nothing without a batch or a sum.
void RecordWorkingFile(const CString& temporary, const FileCheck& written);

// Lets go of the working notes of parts whose temporaries are all in place or removed
// (settled), removing them; else leaves them for the next start.
void LetGoOfWorkingNotes(std::vector<CommitPart>& parts, bool settled);

// Whose files a batch replaces: the user's, or the program's own scratch files (views of a
// graphic, such as the output page's size estimate, in its own temporary folders) that nothing
// the user made depends on: those commit all or none too but keep no journal (a crash may leave a
// mix, which the next view replaces), so need no installation key.
enum class BatchFiles { kUsers, kScratch };

class JointCommit;

// A save of several files that must not leave a mix of old and new ones (a navigation bar's
// states, caps and thumbnail). While it is open, every replacing write of the thread leaves its
// complete temporary here; Commit flushes them all (together, on a few threads), moves the old
// files aside, puts every new one in place and deletes the old ones, under a journal that lets a
// crash at any point be put right (RecoverFolder). Any failure puts the old files back and
// removes the new ones. Destroyed without Commit, it discards the temporaries.
class ReplacementBatch {
public:
    explicit ReplacementBatch(BatchFiles files = BatchFiles::kUsers);
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    // A complete file made elsewhere on the target's disk (a copy staged in a folder of its
    // own) that Commit puts in place like the batch's own temporaries; a failed Commit or a
    // batch destroyed without one removes it.
    void AddComplete(const CString& file, const CString& target) { AddLooked(file, target); }
    // A file the batch removes (an old file the new ones no longer have): at the commit it
    // steps aside with the replaced files and goes with them once every new file is in place;
    // a failure puts it back. A file that is not there is nothing to remove.
    void AddRemoval(const CString& target) { AddLooked(CString(), target); }
    // What the batch's commit is, where it is not a save of the user's (kCommitOfLibraryCopy):
    // its journals record it, and a repair after a crash tells the user so.
    void RecordAs(const char* what) { m_part.what = what ? what : ""; }

    // False when any write failed or a file could not be put in place (Failure says which, why).
    bool Commit();
    const WriteFailureReport& Failure() const { return m_failure; }
    // The files the batch put in place (after a successful Commit); not those it removed.
    const std::vector<CString>& Targets() const { return m_part.targets; }
    // Files to be removed that are links to files elsewhere which the platform cannot remove
    // as links (after Commit): they were left in place, and the user must hear of them.
    const std::vector<CString>& LeftInPlace() const { return m_leftInPlace; }
    // Where the new bytes of target are now: target itself once in place, its temporary while
    // a joint commit has yet to put it there (a file's time set on it goes along).
    CString NewFile(const CString& target) const;
    // What a whole read of path found while the batch was open (ReadWholeFile): the file's stamp
    // when it was opened, and the size and sum of the bytes read (nothing known when the file
    // changed under the read). A file the batch then replaces is replaced only while it holds
    // those bytes still.
    void NoteRead(const CString& path, const FileStamp& stamp, const FileCheck& bytes);

private:
    friend class ReplacingWriter;
    friend bool NoteWorkingFile(const CString& temporary);
    friend void RecordWorkingFile(const CString& temporary, const FileCheck& written);
    // stream: the temporary still open, now the batch's (null: closed). seen: what the look at
    // the target found (1 a file there, 0 none), which spares the commit a second look. written:
    // the size and sum of the temporary's bytes when its writer knew them. targetStamp,
    // writtenStamp: the target's stamp at the writer's look, and the complete temporary's. held:
    // the temporary's bytes, kept for the commit to sum (written then has only their size).
    void Add(const CString& temporary, const CString& target, std::FILE* stream, int seen,
             const FileCheck& written = FileCheck(), const FileStamp& targetStamp = FileStamp(),
             const FileStamp& writtenStamp = FileStamp(), std::string&& held = std::string());
    // Add, with the batch's own look at the target now (AddComplete, AddRemoval): a target that
    // refuses to be replaced fails the batch.
    void AddLooked(const CString& file, const CString& target);
    // A look at target found a file of that stamp: where the stamp is too recent to tell a
    // later write from none, the file's bytes now are read for the commit to compare (as a
    // read of the save's own, NoteRead); where it is as this process's last commit placed it,
    // what that commit recorded of them is taken instead of a read.
    void NoteLook(const CString& target, const FileStamp& stamp);
    // Whether the batch may keep more bytes for its commit's sums (a bound on the memory kept).
    bool MayHold(std::size_t bytes) const;
    // The buffer a writer gave the stream it hands over (Add): kept until the batch ends, after
    // every stream it holds is closed, so that the stream never points into freed memory.
    void KeepStreamBuffer(std::unique_ptr<char[]> buffer) { m_streamBuffers.push_back(std::move(buffer)); }
    // Whether a writer may hand its temporary over open: a batch flushes its own files through
    // the handles that wrote them, up to a bound on the handles held; files that wait for a
    // joint commit are closed (its other batches' callers may set their times meanwhile).
    bool HoldsStreams() const;
    void Failed(const CString& target, WriteFailure kind);
    void Discard();
    // The steps of Commit: a failure reported and the temporaries removed (false); every
    // target checked before anything moves (false once one failed).
    bool FailCommit(const CString& target, WriteFailure kind);
    bool CheckTargets();
    ReplacementBatch* m_outer = nullptr;
    JointCommit* m_joint = nullptr;  // open on the thread when the batch was made
    std::vector<std::pair<CString, CString>> m_pending;  // target, temporary: handed to m_joint
    // The files so far, as the commit takes them (present and leftInPlace set as it begins;
    // notes, the working note of each of m_workingFolders).
    CommitPart m_part;
    std::vector<std::unique_ptr<char[]>> m_streamBuffers;  // (see KeepStreamBuffer)
    std::size_t m_heldStreams = 0;
    std::size_t m_heldByteCount = 0;
    struct Read {
        CString path;
        FileStamp stamp;
        FileCheck bytes;
        bool undecided;  // the stamp too recent to decide when it was read
    };
    std::vector<Read> m_reads;  // (see NoteRead)
    std::vector<CString> m_leftInPlace;
    // The folders the batch's writers made temporaries in (their notes in m_part.notes, empty
    // where none could be written; see NoteWorkingFile), until the files go to a commit.
    std::vector<CString> m_workingFolders;
    WriteFailureReport m_failure;
    bool m_open = true;
};

// One commit for every batch of a save across folders (a bar's export and project folders), so
// a crash at any moment leaves all old or all new. While it is open on the thread, a batch made
// after it hands its files over at its Commit (true: they wait, see NewFile); Commit puts every
// batch's files in place together, with a journal in each folder naming the others, the first
// deciding. Destroyed without Commit, or when a batch failed, nothing changes.
class JointCommit {
public:
    JointCommit();
    ~JointCommit();
    JointCommit(const JointCommit&) = delete;
    JointCommit& operator=(const JointCommit&) = delete;

    bool Commit();
    const WriteFailureReport& Failure() const { return m_failure; }
    // Where the new bytes of target are before Commit: the temporary a batch handed over for
    // it, or target itself when no batch writes it.
    CString NewFile(const CString& target) const;

private:
    friend class ReplacementBatch;
    JointCommit* m_outer = nullptr;
    std::vector<CommitPart> m_parts;
    WriteFailureReport m_failure;
    bool m_open = true;
};

// Whether a JointCommit is open on the thread: a batch made now goes in place with it.
bool JointCommitOpen();

}  // namespace FileSystem
