// The commit's third phase, act (util/ReplacementBatchCommit.h).
#include "util/ReplacementBatchCommit.h"

#include "util/RepairSteps.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

namespace FileSystem {
namespace commit {

namespace {

// (Removing a file can wait for the disk too: it gives the old file's room back. Up to this many
// the calling thread removes them alone: waking helpers costs more than it saves.)
constexpr std::size_t kRemovalsOnOneThread = 16;

// Whether the old file at a part's target, as the platform shows it while it steps aside, is
// still the one the save began from: its stamp as the save's look or read found it decides, and
// where it differs, or was too recent to decide, the bytes the save read of it (a page the save
// read, a file written just before) decide.
bool AsTheSaveSawIt(const CommitPart& part, std::size_t i, const FileStamp& stamp,
                    const std::function<bool(std::string&)>& read) {
    const FileStamp* seen = part.targetStamps[i].Known() ? &part.targetStamps[i] : nullptr;
    const FileCheck* bytes = part.read[i].size >= 0 ? &part.read[i] : nullptr;
    return AsLooked(seen, bytes, part.undecided[i], stamp, read);
}

// Whether AsTheSaveSawIt will read the old file's bytes even where its stamp is as the save saw
// it: its stamp was too recent to decide, and the save knows its bytes.
bool BytesDecide(const CommitPart& part, std::size_t i) {
    return part.undecided[i] && part.read[i].size >= 0;
}

// Why a move of the commit failed: an entry that came into the new name, or left the old one,
// since the save looked is another program's doing; anything else is the disk's or the rights'.
WriteFailure MoveFailure() {
#ifdef _WIN32
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS || error == ERROR_FILE_NOT_FOUND)
        return WriteFailure::kChangedElsewhere;
#endif
    return errno == EEXIST || errno == ENOENT ? WriteFailure::kChangedElsewhere : WriteFailure::kCannotReplace;
}

}  // namespace

bool CommitRun::ActCommit() {
    // A crash from here on is put right from the journals.
    if (Crashed() || !SetOldFilesAside() || !PutNewFilesInPlace() || !FlushRenames() || !MarkCommitted() ||
        !RemoveOldFiles(false))
        return false;
    // The other folders are done with before an old file of the first one goes: while the first
    // folder's old files are all there, it can follow a part that a repair put back. (A part's
    // journal that would not go keeps the first one, marked, for the repair.)
    const bool partsGone = ReleasePartJournals();
    if (partsGone && !RemoveOldFiles(true))
        return false;
    End(partsGone);
    return true;
}

// The old files step aside under names of their own; nothing is lost until every new file is in
// place.
bool CommitRun::SetOldFilesAside() {
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        Plan& plan = m_plans[p];
        for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i) {
            if (plan.asides[i].IsEmpty())
                continue;
            const CString& target = m_parts[p].targets[i];
            const CommitPart& part = m_parts[p];
            // Checked as it steps aside: a file another program wrote since the save read or
            // looked at it is not replaced (a page's new copy was made from its old bytes).
            bool changed = false;
            errno = 0;
            const bool moved = MoveEntryIfSameHere(
                target, plan.asides[i], plan.Base(),
                [&](const FileStamp& stamp, const std::function<bool(std::string&)>& read) {
                    if (!AsTheSaveSawIt(part, i, stamp, read))
                        return false;
                    plan.asideStamps[i] = stamp;  // (what its removal after the mark compares)
                    return true;
                },
                changed, BytesDecide(part, i));
            if (!moved || changed) {
                plan.movedAside[i] = moved;  // (one that could not go back is put back with the rest)
                return UndoAndFail(target, changed ? WriteFailure::kChangedElsewhere : MoveFailure());
            }
            plan.movedAside[i] = true;
            if (Crashed())
                return false;
        }
    }
    return true;
}

bool CommitRun::PutNewFilesInPlace() {
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        CommitPart& part = m_parts[p];
        Plan& plan = m_plans[p];
        for (std::size_t i = 0; i < part.targets.size(); ++i) {
            if (part.temporaries[i].IsEmpty())
                continue;  // removed: its aside goes with the old files
            errno = 0;
            if (!MoveEntry(part.temporaries[i], part.targets[i], plan.Base()))
                return UndoAndFail(part.targets[i], MoveFailure());
            plan.placed[i] = true;
            part.temporaries[i].Empty();
            if (Crashed())
                return false;
        }
    }
    return true;
}

// Every rename reaches the disk before the mark says the commit is done: a power cut must not
// leave a marked commit whose files are back where they were.
bool CommitRun::FlushRenames() {
    std::vector<CString> folders;
    for (const CommitPart& part : m_parts)
        for (const CString& target : part.targets)
            AddOnce(folders, FolderOf(target));
    for (const CString& folder : folders)
        if (!folder.IsEmpty() && !FlushFolderToDisk(folder))
            return UndoAndFail(folders.front(), ClassifyWriteError(folders.front()));
    return true;
}

// Every new file is in place: the first journal's mark says so, and from now on a crash finishes
// the commit whatever the folders hold.
bool CommitRun::MarkCommitted() {
    if (m_held.empty())
        return true;
    const HeldJournal first = m_held.front();
    if (!AppendToHeldJournal(first.handle, m_mark.c_str()) || !FlushHeldJournal(first.handle))
        return UndoAndFail(first.path, ClassifyWriteError(first.path));
    return !Crashed();
}

// The old files of the first journal's folder (ofFirst), or of every other one. The first
// folder's go last, after the other journals: a part whose first journal is out of reach after a
// crash is put back unless an old file of its own is gone already, and the first folder must then
// still hold every old file of its own to come back with it. (One at a time when the faults would
// end the commit between two removals.) An old file goes only while it is as it stepped aside
// (OldFileAsSetAside); one changed since stays where it is, and is told (TellCommitted).
bool CommitRun::RemoveOldFiles(bool ofFirst) {
    const std::size_t first = m_journaled.empty() ? m_parts.size() : m_journaled.front();
    std::vector<std::pair<std::size_t, std::size_t>> old;  // (part, file) of each aside
    for (std::size_t p = 0; p < m_parts.size(); ++p)
        for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i)
            if (m_plans[p].movedAside[i] && (p == first) == ofFirst)
                old.emplace_back(p, i);
    std::vector<char> kept(old.size(), 0);
    const auto remove = [&](std::size_t k) {
        const Plan& plan = m_plans[old[k].first];
        if (OldFileAsSetAside(old[k].first, old[k].second))
            RemoveFileItself(plan.asides[old[k].second], plan.Base());
        else
            kept[k] = 1;
    };
    const bool stepwise = Faults().OneStepAtATime();
    if (stepwise || old.size() <= kRemovalsOnOneThread) {
        for (std::size_t k = 0; k < old.size(); ++k) {
            remove(k);
            if (stepwise && Crashed())
                return false;
        }
    } else {
        RunTogether(old.size(), [&](std::size_t k) {
            const FolderHold::Use use(m_hold);
            remove(k);
        });
    }
    for (std::size_t k = 0; k < old.size(); ++k)
        if (kept[k])
            m_asidesLeft.push_back(m_plans[old[k].first].asides[old[k].second]);
    return true;
}

// Whether the old file set aside as file i of part p is still as it stepped aside, so that it
// may go: its stamp then against its stamp now, one look and no read (a write since shows in its
// write time or size, a file put in its place in its id or size; a write that keeps the size
// within the same tick of the file system's clock as the look does not, as it would not to the
// save's own look); a link set aside as itself while it is still a link, as its journal recorded
// it. The program's own scratch files (no journal, in its own folders) go as they are.
bool CommitRun::OldFileAsSetAside(std::size_t p, std::size_t i) const {
    if (m_parts[p].scratch)
        return true;
    const Plan& plan = m_plans[p];
    const CString& aside = plan.asides[i];
    if (i < plan.asideStamps.size() && plan.asideStamps[i].Known()) {
        Status status;
        return GetStatus(aside, status) && !status.link && !status.folder && status.stamp == plan.asideStamps[i];
    }
    const JournalEntry* entry = plan.EntryOf(i);
    return entry && Answers(aside, entry->old, plan.base);
}

// Removes every journal but the first (the last made first); answers whether they are gone.
bool CommitRun::ReleasePartJournals() {
    bool gone = true;
    while (m_held.size() > 1) {
        const HeldJournal journal = m_held.back();
        m_held.pop_back();
        ReleaseHeldJournal(journal.handle, journal.path, true, journal.base);
        Status status;
        gone = gone && !GetStatus(journal.path, status);
    }
    return gone;
}

}  // namespace commit
}  // namespace FileSystem
