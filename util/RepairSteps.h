// The repair of one interrupted commit (a journal found in a folder, with the journals of the
// same commit in its other folders), in phases, each in a source of its own (JournalRepair::Run
// takes them in order):
//
//   plan  (RepairPlan.cpp)    1. the journal held and read, and the commit's others where it
//                                wrote them (or where they lie now that its folder moved);
//                             2. each is this installation's (else at most its folder goes
//                                wholly back, PlanWhollyOld) and this commit's: written in this
//                                folder under this name, its files below it, no link on the
//                                way, each folder held from here on;
//                             3. the way: forward when the first journal's mark, or files that
//                                tell, say the commit was past it; else back; and its steps;
//   check (RepairCheck.cpp)   4. every file a step takes answers what the commit recorded, and
//                                the name it goes to is free: else nothing moves;
//   act   (RepairAct.cpp)     5. the steps, below the held folders;
//                             6. each folder flushed after its steps;
//                             7. the journals removed, the commit's first one last (while it is
//                                there, the others' fate is its);
//   tell  (RepairTell.cpp)    8. each folder read back (ReadBack), and the box from that alone.
//
// Where a folder of the commit keeps no time of its own (IdentityProven), each folder goes by its
// own journal: a repair moves files in its own folder alone (and clears what the commit staged for
// a part whose journal is not there, while the part's files stand as the staging left them), and
// keeps the first journal while another folder's waits for its mark, its last line saying which
// way its folder went (JournalKeptWay). A folder whose first journal is not where the commit wrote
// it, and whose own files do not show the commit past its mark, moves nothing: it is left as
// found, told.
//
// Renames and removals are on the disk (6) before the journal that speaks for them goes (7), so
// a power cut leaves either the journal or the folder put right.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"
#include "util/FilePlatform.h"
#include "util/FolderRepair.h"
#include "util/ReplacementJournal.h"

namespace FileSystem {

struct RepairedName;  // (util/FileLayerCommits.h)

// ---- check (RepairCheck.cpp) ----
// Whether the file at path is the one the commit recorded (its size and sum), read below its
// held folder, or below base.
bool Answers(const CString& path, const FileCheck& recorded, const CString& base = CString());
// Whether path is a link itself, or one the platform shows as a plain entry.
bool IsLinkEntry(const CString& path);
// Whether paths hold path, in any spelling of it; and path added to them unless they do.
bool Among(const std::vector<CString>& paths, const CString& path);
void AddOnce(std::vector<CString>& paths, const CString& path);

// One step of a repair: a file removed, or moved back into its place (what the commit recorded
// of the file it takes).
struct RepairStep {
    CString path;
    CString to;  // empty: removed
    FileCheck recorded;
};

// Whether every file a step takes answers to what the commit recorded, and the name it goes to is
// free (or freed by an earlier step).
bool CheckSteps(const std::vector<RepairStep>& steps);
// Whether an entry's files tell that its new file took its place (placed) or did not (kept
// old): neither for an entry whose new and old bytes are the same, or whose file changed since.
enum class Told { kNothing, kNew, kOld };
Told WhatTheFilesTell(const JournalEntry& entry);

// ---- plan (RepairPlan.cpp) ----
// The steps that put the files of an interrupted commit right: finished keeps every new file
// (the old ones set aside go), else every old one comes back and the new ones go.
void PlanEntries(const std::vector<JournalEntry>& entries, bool finished, std::vector<RepairStep>& steps);
// (A journal in a folder that is not the one it was written in, or one this installation cannot
// vouch for.) The steps that leave its folder wholly as it was before the commit: each new file
// in place back at its working name (kept, never removed), each old one set aside back at its
// own. True only where every file the journal names stands as a commit before its mark leaves it.
bool PlanWhollyOld(const Journal& journal, std::vector<RepairStep>& steps);
// (A journal this installation cannot vouch for, read from path.) Whether its commit may have
// passed its mark: its own mark, a record lost, or, for a part of a commit across folders, its
// first journal (which carries the mark) not found where the commit wrote it, another commit's,
// or marked. Past its mark a commit is never undone, in part or whole.
bool CommitPassedItsMark(const CString& path, const Journal& journal);
// Reads the journal at path as it is, never through a link in its place; nothing of it moves.
// False when it cannot be read or is not a whole journal of this installation (unsignedToo: or
// does not read as a journal at all, ReadJournalUnsigned).
bool ReadJournalAt(const CString& folder, const CString& path, Journal& journal, bool unsignedToo = false);
// Whether path holds a journal of the commit of nonce.
bool JournalOfCommitAt(const CString& path, const std::string& nonce);

// ---- act (RepairAct.cpp) ----
// Takes the steps below folder, then flushes each folder they touched; false when one was not
// taken or flushed. step counts them (the faults' seam); moved receives where each file moved
// back went (only those it did); changed, each name a step taken changed (RepairedName).
bool TakeSteps(const std::vector<RepairStep>& steps, const CString& folder, int& step,
               std::vector<CString>* moved = nullptr, std::vector<RepairedName>* changed = nullptr);

// ---- tell (RepairTell.cpp) ----
// Reads what folder holds of a commit's entries: which version each file is (by its size and
// sum), and where the bytes of the other version still are; in the words of what the commit was.
FolderRead ReadBack(const CString& folder, const std::vector<JournalEntry>& entries,
                    const std::string& what = std::string());
// Reports paths (where there are any) as left as found for why (LeftWhy bits), into repairs.
void ReportLeft(const std::vector<CString>& paths, unsigned why, std::vector<Repair>& repairs);
// Whether path was told of before as left as found (kept in the note, LeftAsFoundNote): what was
// told so stays as it was told, and is not told again.
bool ToldLeft(const CString& path);
// While one lives (the outermost), repairs reported are kept untold; at its end those of one
// commit put right folder by folder are told as one, the rest each as it was.
class TellTogether {
public:
    explicit TellTogether(std::vector<Repair>& repairs);
    ~TellTogether();
    TellTogether(const TellTogether&) = delete;
    TellTogether& operator=(const TellTogether&) = delete;

private:
    std::vector<Repair>& m_repairs;
    std::size_t m_first;
};

// ---- the folders (FolderRepair.cpp) ----
// The journals in folder (not below it), each with whether it is a link (never read through);
// stale: only those that no running program's commit holds.
std::vector<std::pair<CString, bool>> JournalsIn(const CString& folder, bool stale);
// (The folder a start-up note of this installation names, its writer ended.) Repairs its
// journals; then, unless one there or above names one of them, clears the working files the note
// names (ClearNotedNames). False when a journal there is left for a later try, or names them.
bool RecoverNotedFolder(const CString& folder, const std::vector<std::pair<CString, FileCheck>>& names,
                        std::vector<Repair>& repairs, std::time_t notedUntil = 0);
// (A noted folder whose identity is not the one its note recorded.) Names in left, acting on
// nothing, the journals there written in the noted folder (of that identity) and theirs in
// other folders (NameOtherPartsLeft); nothing found: the folder itself.
void NameCommitsLeftIn(const CString& folder, const std::string& identity, Repair& left);
// (A journal read from a copy standing where the commit wrote it.) The commit's journals in its
// other folders: each is left as found too when visited (it finds this copy where its part was).
void NameOtherPartsLeft(const Journal& own, const CString& path, std::vector<CString>& left);

namespace repair {

enum class Outcome {
    kRepaired,  // the files are whole again, the journals gone
    kBusy,      // a running program holds it (or another journal of its commit)
    kKept,      // not repaired (a link on its way, journals that do not agree, a file that
                // would not move): left for a later try, its files untouched by the clear-up
    kLeft,      // as kKept, nothing of it moved, and the user must hear of it (Repair::left)
    kBlocked,   // as kLeft, and a later start tries again (a file in the way may go meanwhile)
};

struct ReadJournal {
    CString path;
    std::intptr_t held = 0;
    Journal journal;
    bool unread = false;  // held, but not a journal this installation wrote whole: it stays
    bool lineEnded = false;  // its last line is whole (a line appended to it starts a line of its own)
    Journal unverified;   // (unread) what it says all the same, for a put-back only
};

// Repairs the interrupted commit of one journal, with every other journal of the same commit
// (a save across folders): they are held and read together and put right as one, old or new.
class JournalRepair {
public:
    // changed, when given, receives each name the repair's steps change (TakeSteps).
    JournalRepair(const CString& folder, const CString& path, std::vector<RepairedName>* changed = nullptr)
        : m_changed(changed), m_folder(folder), m_path(path) {}

    // The steps above, in order; others receives the folders of the commit's other journals
    // (each once), once it is repaired.
    Outcome Run(Repair& repair, std::vector<CString>& others);
    // Every journal this repair tried to hold.
    const std::vector<CString>& Touched() const { return m_touched; }
    // The repair only carried on what an earlier one told of (ReportRepair).
    bool Quiet() const { return m_quiet; }
    // (Repaired.) A step was taken.
    bool ChangedHere() const { return m_changedHere; }
    // (Repaired, each folder by its own journal.) This journal, the commit's first, stays while
    // another folder's journal of the commit is there: that folder's repair reads its mark.
    bool KeptForParts() const { return m_keptForParts; }

private:
    // ---- plan (RepairPlan.cpp) ----
    // 1.
    bool Hold(const CString& journalPath, const CString& journalFolder, Outcome& failure);
    bool HoldOtherParts(Repair& repair, Outcome& failure);
    // 2.
    bool ThisCommits(Repair& repair, Outcome& outcome);
    static bool FilesStandAsItLeftThem(const Journal& journal, bool stagedOnly = false);
    static bool FilesStandAsKept(const Journal& journal);
    static bool StandsForItsFolder(const Journal& journal);
    bool NamesStayBelowTheirFolders() const;
    bool HoldFolders(FolderHold& hold) const;
    // 3.
    bool FirstMarked() const;
    bool FirstUnmarked() const;
    bool PastTheMark() const;
    bool FirstFolderPastItsParts() const;
    bool PartPutBack() const;
    std::vector<JournalEntry> PartEntries(const std::pair<std::size_t, CString>& gone) const;
    bool PlanSteps(Repair& repair, Outcome& outcome);
    std::vector<std::pair<CString, std::vector<RepairStep>>> PlanStagedInPartsGone(std::vector<CString>& left) const;
    // ---- check (RepairCheck.cpp) ----
    bool CheckPlan();
    bool FilesAgree(bool finished) const;
    // ---- act (RepairAct.cpp) ----
    bool Act();
    bool PutBack(const Journal& journal, bool newInPlaceGoes);
    Outcome PutBackOnly(Repair& repair);
    Outcome PutBackUnverified(Repair& repair);
    Outcome Keep(Outcome outcome);
    void RecordKeptWay();
    void Release(bool removeAll, bool keepFirst);
    bool OthersRead() const;
    // ---- tell (RepairTell.cpp) ----
    bool Tell(Repair& repair, std::vector<CString>& others);
    Outcome Leave(Repair& repair, const std::vector<CString>& paths, unsigned why);
    Outcome Refused(Repair& repair, Outcome outcome);
    void ReadEveryFolder(Repair& repair) const;
    std::vector<CString> AllRead() const;

    std::vector<CString> m_touched;
    bool m_quiet = false;
    std::vector<RepairedName>* m_changed;
    bool m_changedHere = false;
    bool m_keptForParts = false;
    CString m_folder;
    CString m_path;
    CString m_first;       // where the commit's first journal is now; empty when it was not found
    bool m_moved = false;  // this journal's folder is not where the commit wrote it
    // A folder of the commit (this one or another) keeps no time that tells it from one made again
    // or a second volume's: each folder goes by its own journal, and this repair moves files in
    // this journal's folder alone (the others' journals are read, never acted on).
    bool m_alone = false;
    std::vector<ReadJournal> m_read;
    std::vector<CString> m_unreached;  // other journals of the commit found nowhere
    // Folders of the commit whose journal is not there: the part, its folder now.
    std::vector<std::pair<std::size_t, CString>> m_partGone;
    // The plan: its way, each journal's steps, and what was staged in folders whose journal is gone.
    bool m_finished = false;
    std::vector<std::vector<RepairStep>> m_steps;
    std::vector<std::pair<CString, std::vector<RepairStep>>> m_staged;
    bool m_partsReleased = false;  // (the first folder's old files gone: no part waits for it)
    // Why plan or check refused the commit (LeftWhy bits; 0: not refused, or told already): nothing
    // of it moves, and tell leaves its journals as found with what each folder holds.
    unsigned m_refused = 0;
};

}  // namespace repair
}  // namespace FileSystem
