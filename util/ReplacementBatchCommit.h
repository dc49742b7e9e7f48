// The commit of one save's files (a ReplacementBatch, or the batches of a JointCommit across
// folders), as one run of four phases, each in a source of its own:
//
//   plan  (ReplacementBatchPlan.cpp)   the folders held, what an interrupted commit left there
//                                      put right, the names the old files step aside to and the
//                                      journals that will say so;
//   check (ReplacementBatchCheck.cpp)  each file's size and sum recorded, the start-up note and
//                                      the journals written, every new file and journal on the
//                                      disk: up to here the commit is refused with nothing moved;
//   act   (ReplacementBatchAct.cpp)    the old files aside (each only while it is as the save
//                                      read or looked at it: another program's change stops the
//                                      commit), the new ones in place, the renames on the disk,
//                                      the mark, the old files and the journals gone;
//   tell  (ReplacementBatchTell.cpp)   the files placed, or the failure reported with every old
//                                      file back (or, at a crash the faults stage, every file
//                                      and journal left for the repair).
//
// Every move and removal of the commit acts below the part's folder as it was held when the
// plan began (FolderHold): a folder on the way renamed or swapped for a link meanwhile is never
// gone through.
//
// What must reach the disk, and when (each rule in one place):
//   1. The start-up note, before the first journal is made (WriteCommitNote flushes it and its
//      folder).
//   2. Every new file, every journal, and the folder of each journal (its new name), before any
//      file moves (FlushEverything).
//   3. The renames, before the mark (FlushRenames: each folder that took a new name, flushed
//      through the folder held; on Windows the folder's flush writes out the file system's log,
//      where the renames wait).
//   4. The mark (MarkCommitted). What follows it (the old files and journals gone) may be lost
//      to a power cut: the repair finishes a marked commit again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "util/FileLayerCommits.h"
#include "util/FilePlatform.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacementJournal.h"

namespace FileSystem {

// Runs the commit of parts: false with failure set (every old file back, the temporaries
// removed), or true with each part's targets the files it put in place. The faults may end it
// after any step as a crash would (false, failure not set, every file and journal left as it
// is).
bool CommitParts(std::vector<CommitPart>& parts, WriteFailureReport& failure);

// Removes the temporaries of parts (none of them put in place).
void DiscardParts(std::vector<CommitPart>& parts);

// Takes the sums of the bytes the writers kept for the commit (CommitPart::heldBytes, let go of
// then) and records each of those temporaries, with its size and sum, in the working note that
// names it, beside the records waiting there: one write a note. A batch does so as it hands its
// files over, before its commit makes a journal or moves a file: a program ended from there on
// leaves every temporary recorded for the next start to take only while it is what was written.
void RecordTemporaries(std::vector<CommitPart>& parts);

// What the commits of this process put in place, by target: the placed file's stamp and the
// size and sum the commit recorded of its bytes. The next commit over the same target takes the
// old file's size and sum from here instead of reading it, where the target's stamp still
// matches (no write since, by anyone); else it reads the file. The kPlacedKept targets placed
// or taken most recently are known; one used longer ago is read again.
constexpr std::size_t kPlacedKept = 512;
bool PlacedBefore(const CString& target, const FileStamp& stamp, FileCheck& check);
void NotePlaced(const CString& target, const FileStamp& stamp, const FileCheck& check);

// Lets go of a temporary's open stream without flushing it (the file is discarded, or a crash
// leaves it as it is); and of every one of a part's.
inline void CloseStream(std::FILE*& stream) {
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
}
inline void CloseStreams(CommitPart& part) {
    for (std::FILE*& stream : part.streams)
        CloseStream(stream);
    part.streams.clear();
}

namespace commit {

// A journal a commit holds while it runs.
struct HeldJournal {
    CString path;
    std::intptr_t handle = 0;
    CString base;  // the held folder it is made, named and removed below
    CString making;  // the working name it is written under before it takes its own
};

// What the commit does with one part's files: the names its old files step aside to, and the
// journal that says so, in the folder above the files it moves.
struct Plan {
    std::vector<CString> asides;
    std::vector<JournalEntry> entries;
    std::vector<std::size_t> indices;  // each entry's file among the part's
    CString folder;
    HeldJournal journal;
    std::vector<bool> movedAside, placed;
    // Each old file's stamp as it stepped aside (nothing known for a link): its removal after
    // the mark compares it.
    std::vector<FileStamp> asideStamps;
    // The folder above all of the part's files, held from the plan on: every move and removal
    // of the part is confined to it (Base: null where the files share none).
    CString base;
    const char* Base() const { return base.IsEmpty() ? nullptr : base.GetString(); }
    // The journal's entry of file i of the part; null where it has none.
    const JournalEntry* EntryOf(std::size_t i) const {
        const auto at = std::find(indices.begin(), indices.end(), i);
        return at == indices.end() ? nullptr : &entries[at - indices.begin()];
    }
};

class CommitRun {
public:
    CommitRun(std::vector<CommitPart>& parts, WriteFailureReport& failure)
        : m_parts(parts), m_failure(failure), m_plans(parts.size()) {}

    bool Run() {
        const FolderHold::Use use(m_hold);  // (the commit's helper threads use it too)
        if (!PlanCommit() || !CheckCommit() || !ActCommit())
            return false;
        TellCommitted();
        return true;
    }
    // Whether the commit left files or journals for the repair (a crash, an undo that could not
    // finish, a temporary that would not go): its working notes then stay for the next start.
    bool LeftForRepair() const { return m_leftForRepair; }

private:
    // ---- plan (ReplacementBatchPlan.cpp) ----
    bool PlanCommit();
    void HoldFolders();
    void RepairFoldersFirst();
    void RepairOnce(const CString& folder);
    void LookAgainWhereRepaired(const std::vector<RepairedName>& changed);
    bool CheckHeldBack();
    bool PlanJournals();

    // ---- check (ReplacementBatchCheck.cpp) ----
    bool CheckCommit();
    bool RecordFiles();
    bool WriteJournals();
    bool FlushEverything();
    static std::string NewNonce();

    // ---- act (ReplacementBatchAct.cpp) ----
    bool ActCommit();
    bool SetOldFilesAside();
    bool PutNewFilesInPlace();
    bool FlushRenames();
    bool MarkCommitted();
    bool RemoveOldFiles(bool ofFirst);
    bool OldFileAsSetAside(std::size_t p, std::size_t i) const;
    bool ReleasePartJournals();

    // ---- tell (ReplacementBatchTell.cpp) ----
    void TellCommitted();
    bool Fail(const CString& target, WriteFailure kind);
    bool UndoAndFail(const CString& target, WriteFailure kind) {
        Undo();
        return Fail(target, kind);
    }
    bool Crashed();
    void Undo();
    void End(bool remove);

    std::vector<CommitPart>& m_parts;
    WriteFailureReport& m_failure;
    std::vector<Plan> m_plans;
    FolderHold m_hold;                    // every part's folders, from the plan on
    std::vector<CString> m_repaired;      // the folders put right before the commit
    HeldNames m_heldNames;                // the names their journals hold back (each folder read once)
    std::vector<std::size_t> m_journaled;  // the plans with a journal, in order
    std::vector<CString> m_asidesLeft;      // old files changed since they stepped aside: kept
    std::vector<HeldJournal> m_held;
    CString m_note;
    std::string m_mark;  // the line that marks the first journal once every new file is in place
    int m_step = 0;
    bool m_leftForRepair = false;  // (see LeftForRepair)
};

}  // namespace commit
}  // namespace FileSystem
