// The commit's third phase, act: the old files step aside, the new ones take their places, the
// renames reach the disk, the first journal is marked, and the old files and the journals go
// (util/ReplacementBatchCommit.h). Every move and removal acts below the part's held folder.
#include "util/ReplacementBatchCommit.h"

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
    const FileStamp* seen = i < part.targetStamps.size() && part.targetStamps[i].Known() ? &part.targetStamps[i] : nullptr;
    const FileCheck* bytes = i < part.read.size() && part.read[i].size >= 0 ? &part.read[i] : nullptr;
    const bool undecided = i < part.undecided.size() && part.undecided[i];
    return AsLooked(seen, bytes, undecided, stamp, read);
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
                    return AsTheSaveSawIt(part, i, stamp, read);
                },
                changed);
            if (!moved || changed) {
                const WriteFailure why = changed ? WriteFailure::kChangedElsewhere : MoveFailure();
                plan.movedAside[i] = moved;  // (one that could not go back is put back with the rest)
                Undo();
                return Fail(target, why);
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
            if (!MoveEntry(part.temporaries[i], part.targets[i], plan.Base())) {
                const WriteFailure why = MoveFailure();
                Undo();
                return Fail(part.targets[i], why);
            }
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
            folders.push_back(FolderOf(target));
    if (FlushFolders(folders))
        return true;
    const WriteFailure kind = ClassifyWriteError(folders.front());
    Undo();
    return Fail(folders.front(), kind);
}

// Every new file is in place: the first journal's mark says so, and from now on a crash finishes
// the commit whatever the folders hold.
bool CommitRun::MarkCommitted() {
    if (m_held.empty())
        return true;
    const HeldJournal first = m_held.front();
    if (!AppendToHeldJournal(first.handle, m_mark.c_str()) || !FlushHeldJournal(first.handle)) {
        const WriteFailure kind = ClassifyWriteError(first.path);
        Undo();
        return Fail(first.path, kind);
    }
    return !Crashed();
}

// The old files of the first journal's folder (ofFirst), or of every other one. The first
// folder's go last, after the other journals: a part whose first journal is out of reach after a
// crash is put back unless an old file of its own is gone already, and the first folder must then
// still hold every old file of its own to come back with it. (One at a time when the faults would
// end the commit between two removals.)
bool CommitRun::RemoveOldFiles(bool ofFirst) {
    const std::size_t first = m_journaled.empty() ? m_parts.size() : m_journaled.front();
    std::vector<std::pair<CString, const char*>> old;  // an aside, the base it is removed below
    for (std::size_t p = 0; p < m_parts.size(); ++p)
        for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i)
            if (m_plans[p].movedAside[i] && (p == first) == ofFirst)
                old.emplace_back(m_plans[p].asides[i], m_plans[p].Base());
    const bool stepwise = Faults().OneStepAtATime();
    if (stepwise || old.size() <= kRemovalsOnOneThread) {
        for (const auto& aside : old) {
            RemoveFileItself(aside.first, aside.second);
            if (stepwise && Crashed())
                return false;
        }
        return true;
    }
    RunTogether(old.size(), [&](std::size_t k) {
        const FolderHold::Use use(m_hold);
        RemoveFileItself(old[k].first, old[k].second);
    });
    return true;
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
