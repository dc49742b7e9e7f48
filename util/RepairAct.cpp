// The repair's acts (RepairSteps.h), the put-backs of a journal that is not this installation's
// or was written in another folder, and the journals let go, the first of a commit last.
#include "util/RepairSteps.h"

#include "util/FileLayerCommits.h"

#include <algorithm>
#include <string>

namespace FileSystem {

bool TakeSteps(const std::vector<RepairStep>& steps, const CString& folder, int& step, std::vector<CString>* moved,
               std::vector<RepairedName>* changed) {
    bool ok = true;
    for (const RepairStep& each : steps) {
        Faults().BeforeRepairStep(step++);
        // (The stamp of what the step takes, as it stands before: only asked for changed.)
        Status was;
        if (changed && !GetStatus(each.path, was))
            was = Status();
        if (!ClearWorkingEntry(each.path, each.recorded, each.to, folder)) {
            ok = false;
            continue;
        }
        if (changed) {
            changed->push_back({each.path, true, was.stamp, each.recorded});
            if (!each.to.IsEmpty())
                changed->push_back({each.to, false, FileStamp(), FileCheck()});
        }
        if (moved && !each.to.IsEmpty())
            moved->push_back(each.to);
    }
    // The renames and removals on the disk before the journal that speaks for them goes: else a
    // power cut could leave the folder half put right with nothing to say so.
    std::vector<CString> folders;
    for (const RepairStep& each : steps)
        for (const CString& path : {each.path, each.to})
            if (!path.IsEmpty())
                AddOnce(folders, FolderOf(path));
    for (const CString& each : folders)
        ok = FlushFolderToDisk(each) && ok;
    return ok;
}

namespace repair {

bool JournalRepair::Act() {
    bool ok = true;
    int step = 0;
    // (Each folder by its own journal: this one's alone.)
    for (std::size_t k = 0; k < (m_alone ? 1 : m_read.size()); ++k)
        ok = TakeSteps(m_steps[k], FolderOf(m_read[k].path), step, nullptr, m_changed) && ok;
    for (const auto& part : m_staged)
        ok = TakeSteps(part.second, part.first, step, nullptr, m_changed) && ok;
    return ok;
}

// (A journal in another folder than its own, or not this installation's.) Its folder wholly as
// it was before the commit where its files prove it can be (PlanWhollyOld); else nothing moves.
// Unless newInPlaceGoes (a journal of this folder), only while no new file of the commit is in
// place: a copy's journal never moves the files a user may have carried on with. Not where it was
// told of as left as found already: it stays as that said. Answers whether an old file was put
// back under its own name.
bool JournalRepair::PutBack(const Journal& journal, bool newInPlaceGoes) {
    if (journal.entries.empty() || ToldLeft(m_path))
        return false;
    FolderHold hold;
    hold.Hold(m_folder);
    const FolderHold::Use use(hold);
    const auto aTarget = [&journal](const CString& path) {
        return std::any_of(journal.entries.begin(), journal.entries.end(),
                           [&](const JournalEntry& entry) { return SamePath(entry.target, path); });
    };
    std::vector<RepairStep> steps;
    if (!PlanWhollyOld(journal, steps) || !CheckSteps(steps) ||
        (!newInPlaceGoes && std::any_of(steps.begin(), steps.end(), [&](const RepairStep& each) { return aTarget(each.path); })))
        return false;
    std::vector<CString> moved;
    int step = 0;
    TakeSteps(steps, m_folder, step, &moved, m_changed);
    return std::any_of(moved.begin(), moved.end(), aTarget);
}

// (The journal's folder is not the one it was written in.) Its folder put back where it can
// (PutBack); the journal stays, named with those of its commit a copy's would meet.
Outcome JournalRepair::PutBackOnly(Repair& repair) {
    const Journal& own = m_read.front().journal;
    repair.acted = PutBack(own, false);
    repair.read.push_back(ReadBack(m_folder, own.entries, own.what));
    repair.left.push_back(m_path);
    repair.why |= kLeftElsewhere;
    NameOtherPartsLeft(own, m_path, repair.left);
    return Keep(Outcome::kLeft);
}

// (A journal this installation cannot vouch for.) Its folder wholly back where it can, never once
// the commit may have passed its mark. A file of which nothing reads as a record (a user's named
// like one) is left, told with every other such file in one line.
Outcome JournalRepair::PutBackUnverified(Repair& repair) {
    const Journal& said = m_read.front().unverified;
    if (said.entries.empty()) {
        repair.recordsOnly = true;
        repair.commit = "records not ours";
        return Leave(repair, {m_path}, kLeftNotOurs);
    }
    repair.commit = "unverified " + said.nonce;
    if (!ToldLeft(m_path)) {
        if (!CommitPassedItsMark(m_path, said))
            PutBack(said, true);
        // What the folder holds of the commit: this journal's files, and those it records of
        // another journal of the commit written in this folder too (gone already, or read by its
        // own repair: the box tells the folder's every file of the commit).
        std::vector<JournalEntry> entries = said.entries;
        const CString prefix = Backslashed(m_folder) + "\\";
        const auto below = [&prefix](const CString& path) {
            const CString full = Backslashed(path);
            return full.GetLength() > prefix.GetLength() && full.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
        };
        if (SamePath(FolderOf(Backslashed(said.self)), m_folder))
            for (const PartFile& file : said.partFiles)
                if (file.part < said.parts.size() && SamePath(FolderOf(Backslashed(said.parts[file.part])), m_folder) &&
                    below(file.entry.target) && (file.entry.temporary.IsEmpty() || below(file.entry.temporary)) &&
                    (file.entry.aside.IsEmpty() || below(file.entry.aside)))
                    entries.push_back(file.entry);
        repair.read.push_back(ReadBack(m_folder, entries, said.what));
    }
    return Leave(repair, {m_path}, kLeftNotOurs);
}

// Left for a later try, or as found: the journals stay.
Outcome JournalRepair::Keep(Outcome outcome) {
    Release(false, false);
    return outcome;
}

// (The first journal, kept for the commit's other folders.) Its last line says which way its own
// folder went, so that their repairs, which may find its files as no step of the commit leaves
// them, read them by it. Without it (not written, or lost to a power cut) those folders are left
// as found, told.
void JournalRepair::RecordKeptWay() {
    const ReadJournal& own = m_read.front();
    if (!own.held || own.unread || own.journal.kept != KeptWay::kNone)
        return;
    const std::string line = JournalKeptWay(own.journal, m_finished);
    if (!line.empty() && AppendToHeldJournal(own.held, ((own.lineEnded ? "" : "\n") + line).c_str()))
        FlushHeldJournal(own.held);
}

// The first journal of a commit goes last: while it is there, the others' fate is its. A
// commit keeps it (keepFirst) while a folder of it is out of reach, so that folder, found later,
// goes the same way. Each folder by its own journal (m_alone): only this
// one goes, and not while it is the first and another folder's journal waits for its mark.
void JournalRepair::Release(bool removeAll, bool keepFirst) {
    const bool firstWaits = m_alone && SamePath(m_path, m_first) && OthersRead();
    for (int pass = 0; pass < 2; ++pass)
        for (const ReadJournal& journal : m_read) {
            const bool remove = removeAll && (!m_alone || (SamePath(journal.path, m_path) && !firstWaits));
            if (journal.held && (pass == 1) == SamePath(journal.path, m_first))
                ReleaseHeldJournal(journal.held, journal.path, remove && !journal.unread && !(keepFirst && pass == 1),
                                   FolderOf(journal.path));  // (below its held folder, never by its path again)
        }
    m_read.clear();
}

// Another journal of the commit was read whole besides this one.
bool JournalRepair::OthersRead() const {
    return std::any_of(m_read.begin(), m_read.end(), [&](const ReadJournal& journal) {
        return !journal.unread && !SamePath(journal.path, m_path);
    });
}

}  // namespace repair
}  // namespace FileSystem
