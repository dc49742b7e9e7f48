// Files replaced together. A batch's files (or the batches of a save across folders, in one
// joint commit) are all flushed to the disk, the old ones step aside, every new one is put in
// place and the old ones go, under a journal in each folder that a repair reads after a crash
// (util/FolderRepair.cpp). Any failure puts every old file back.
#include "util/ReplacementBatch.h"

#include "util/FilePlatform.h"
#include "util/FileLayerCommits.h"
#include "util/ReplacementJournal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace FileSystem {

namespace {
thread_local JointCommit* g_openJoint = nullptr;

// The open temporaries a batch holds at most: each is a handle (and on the host a descriptor of
// a limited table) until the commit; the files beyond are closed by their writers and opened
// again for the flush.
constexpr std::size_t kMaxHeldStreams = 64;

// Lets go of a temporary's open stream without flushing it (the file is discarded, or a crash
// leaves it as it is).
void CloseStream(std::FILE*& stream) {
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
}

// A journal a commit holds while it runs.
struct HeldJournal {
    CString path;
    std::intptr_t handle = 0;
};

// Flushes every temporaries[i] (written for targets[i]; empty for a file the batch removes) to
// the disk, and the held journals with them: one piece of work per file, so that the threads
// are as many as the files need. Answers the index of the first file whose flush failed, with
// what went wrong, or temporaries.size() when all (the journals too) reached the disk;
// journalFailed says that only a journal's flush failed.
// A temporary still open (streams[i] set) is flushed through its own handle and closed.
std::size_t FlushAllToDisk(const std::vector<CString>& temporaries, const std::vector<CString>& targets,
                           const std::vector<std::FILE**>& streams, const std::vector<HeldJournal>& journals,
                           WriteFailure& kind, bool& journalFailed) {
    const std::size_t count = temporaries.size();
    std::vector<std::size_t> files;
    for (std::size_t i = 0; i < count; ++i)
        if (!temporaries[i].IsEmpty())
            files.push_back(i);
    // All the data first, then each file's flush: the flushes then find their data written
    // and the blocks their records share already clean, where one flush after another would
    // each wait for its own data and write those blocks again. (The files the batch could not
    // hold open started theirs when their writers closed them.)
    for (std::size_t i : files)
        if (*streams[i])
            StartFlush(*streams[i]);
    std::vector<WriteFailure> failures(count, WriteFailure::kNone);
    std::atomic<bool> journalsFlushed{true};
    RunTogether(files.size() + journals.size(), [&](std::size_t work) {
        if (work >= files.size()) {
            const HeldJournal& journal = journals[work - files.size()];
            if (!FlushHeldJournal(journal.handle))
                journalsFlushed = false;
            return;
        }
        const std::size_t i = files[work];
        errno = 0;
        std::FILE*& stream = *streams[i];
        if (!stream) {
            if (!FlushFileToDisk(temporaries[i]))
                failures[i] = ClassifyWriteError(targets[i]);  // errno is this thread's own
            return;
        }
        bool flushed = FlushOpenFile(stream);
        if (!flushed)
            failures[i] = ClassifyWriteError(targets[i]);
        errno = 0;
        flushed = std::fclose(stream) == 0 && flushed;
        stream = nullptr;
        if (!flushed && failures[i] == WriteFailure::kNone)
            failures[i] = ClassifyWriteError(targets[i]);
    });
    for (std::size_t i = 0; i < count; ++i) {
        if (failures[i] != WriteFailure::kNone) {
            kind = failures[i];
            return i;
        }
    }
    journalFailed = !journalsFlushed;
    return count;
}

// The deepest folder that holds every one of paths; empty when they share none (two drives).
CString CommonFolder(const std::vector<CString>& paths) {
    CString common;
    bool first = true;
    for (CString path : paths) {
        if (path.IsEmpty())
            continue;
        path.Replace('/', '\\');
        const int slash = path.ReverseFind('\\');
        if (slash <= 0)
            return CString();
        CString folder = path.Left(slash);
        if (first) {
            common = folder;
            first = false;
            continue;
        }
        // Shorten common to a folder that also holds path.
        while (!common.IsEmpty()) {
            const CString prefix = common + "\\";
            if (folder.CompareNoCase(common) == 0 ||
                (folder.GetLength() > prefix.GetLength() && folder.Left(prefix.GetLength()).CompareNoCase(prefix) == 0))
                break;
            const int up = common.ReverseFind('\\');
            common = up > 0 ? common.Left(up) : CString();
        }
        if (common.IsEmpty())
            return CString();
    }
    return common;
}

// Removes the temporaries of parts (none of them put in place).
void DiscardParts(std::vector<CommitPart>& parts) {
    for (CommitPart& part : parts) {
        for (std::FILE*& stream : part.streams)
            CloseStream(stream);
        part.streams.clear();
        for (const CString& temporary : part.temporaries) {
            if (!temporary.IsEmpty()) {
                RemoveFileItself(temporary);
                Untrack(temporary);
            }
        }
        part.temporaries.clear();
        part.written.clear();
        part.targets.clear();
    }
}

// Puts the files of every part in place in one commit (see ReplacementBatch): a journal for
// each part's folder, all of them written and on the disk before any file moves, the first
// one marked once every new file is in place and removed last.
//
// What must reach the disk, and when (each rule in one place):
//   1. The start-up note, before the first journal is made (WriteCommitNote flushes it and its
//      folder).
//   2. Every new file, every journal, and the folder of each journal (its new name), before
//      any file moves (FlushEverything).
//   3. The renames, before the mark (FlushRenames: the folders of the targets on the host;
//      Windows writes each rename through, MoveEntry).
//   4. The mark (MarkCommitted). What follows it (the old files and journals gone) may be
//      lost to a power cut: the repair finishes a marked commit again. Any failure puts every old
// file back. Run answers false with failure set (the temporaries removed), or true with each
// part's targets the files it put in place. The faults may end it after any step as a crash
// would (false, failure not set, every file and journal left as it is).
class CommitRun {
public:
    CommitRun(std::vector<CommitPart>& parts, WriteFailureReport& failure)
        : m_parts(parts), m_failure(failure), m_plans(parts.size()) {}

    bool Run() {
        RepairFoldersFirst();
        if (!PlanJournals() || !WriteJournals() || !FlushEverything())
            return false;
        // A crash from here on is put right from the journals.
        if (Crashed() || !SetOldFilesAside() || !PutNewFilesInPlace() || !FlushRenames() || !MarkCommitted() ||
            !RemoveOldFiles(false))
            return false;
        // The other folders are done with before an old file of the first one goes: while the
        // first folder's old files are all there, it can follow a part that a repair put back.
        // (A part's journal that would not go keeps the first one, marked, for the repair.)
        const bool partsGone = ReleasePartJournals();
        if (partsGone && !RemoveOldFiles(true))
            return false;
        End(partsGone);
        KeepPlacedTargets();
        return true;
    }

private:
    // What the commit does with one part's files: the names its old files step aside to, and
    // the journal that says so.
    struct Plan {
        std::vector<CString> asides;
        std::vector<JournalEntry> entries;
        std::vector<std::size_t> indices;  // each entry's file among the part's
        CString folder;
        HeldJournal journal;
        std::vector<bool> movedAside, placed;
    };

    // An interrupted commit or a crashed write in these folders is put right before this one
    // starts.
    void RepairFoldersFirst() {
        for (const CommitPart& part : m_parts)
            for (const CString& target : part.targets)
                RepairOnce(FolderOf(target));
    }

    void RepairOnce(const CString& folder) {
        if (folder.IsEmpty() || std::any_of(m_repaired.begin(), m_repaired.end(),
                                            [&](const CString& f) { return f.CompareNoCase(folder) == 0; }))
            return;
        m_repaired.push_back(folder);
        std::vector<Repair> repairs;
        RecoverFolderWhole(folder, repairs, &m_repairMoved);
    }

    // The names the old files step aside to, and the journals that say so, before anything
    // moves: one per part, in the folder above all of its files.
    bool PlanJournals() {
        for (std::size_t p = 0; p < m_parts.size(); ++p) {
            const CommitPart& part = m_parts[p];
            Plan& plan = m_plans[p];
            const std::size_t count = part.targets.size();
            plan.asides.resize(count);
            plan.movedAside.assign(count, false);
            plan.placed.assign(count, false);
            std::vector<CString> paths;
            for (std::size_t i = 0; i < count; ++i) {
                const bool left = std::any_of(part.leftInPlace.begin(), part.leftInPlace.end(),
                                              [&](const CString& l) { return l.CompareNoCase(part.targets[i]) == 0; });
                // What the batch saw just before holds unless a repair may have moved files since.
                Status status;
                const bool present = part.present.size() == count && !m_repairMoved
                                         ? part.present[i]
                                         : GetStatus(part.targets[i], status);
                // (A name of this process's own, not looked for: the repair just cleared every
                // one nothing uses, and the rename aside never replaces an entry, so that one
                // there after all fails the commit with every file as it was.)
                if (!left && present)
                    plan.asides[i] = NextSiblingName(part.targets[i], ".~old");
                if (part.temporaries[i].IsEmpty() && plan.asides[i].IsEmpty())
                    continue;  // nothing to remove
                plan.entries.push_back({part.targets[i], part.temporaries[i], plan.asides[i], {}, {}});
                plan.indices.push_back(i);
                paths.push_back(part.targets[i]);
                paths.push_back(part.temporaries[i]);
            }
            if (plan.entries.empty())
                continue;
            plan.folder = CommonFolder(paths);
            if (plan.folder.IsEmpty()) {
                // No folder holds them all (two drives): without a journal a crash could not be
                // put right, so the commit does not start.
                ForgetAsides();
                return Fail(plan.entries.front().target, WriteFailure::kCannotCreate);
            }
            RepairOnce(plan.folder);  // (a batch staged elsewhere keeps its journal above its files)
            plan.journal.path = UniqueSiblingName(plan.folder + "\\" + NameOf(plan.entries.front().target), ".~jnl");
            m_journalPaths.push_back(plan.journal.path);
            m_journaled.push_back(p);
        }
        if (m_journalPaths.size() == 1)
            m_journalPaths.clear();  // one folder: its journal alone
        return true;
    }

    // What each journal records of the files it moves: the size and sum of every new file and
    // of every old file that steps aside, so that a repair takes no file but these.
    void RecordFiles() {
        std::vector<std::pair<std::size_t, std::size_t>> work;  // (plan, entry)
        for (const std::size_t p : m_journaled) {
            for (std::size_t e = 0; e < m_plans[p].entries.size(); ++e) {
                work.emplace_back(p, e);
                const std::size_t i = m_plans[p].indices[e];
                // (A temporary still open has its last bytes in its stream's buffer.)
                if (i < m_parts[p].streams.size() && m_parts[p].streams[i])
                    std::fflush(m_parts[p].streams[i]);
            }
        }
        // (On this thread: the files are in the system's cache, just written or about to be
        // replaced, and helper threads serve the flush that follows.)
        // A new file whose writer summed its bytes as it wrote them is not read again.
        for (std::size_t k = 0; k < work.size(); ++k) {
            JournalEntry& entry = m_plans[work[k].first].entries[work[k].second];
            const std::vector<FileCheck>& written = m_parts[work[k].first].written;
            const std::size_t i = m_plans[work[k].first].indices[work[k].second];
            if (!entry.temporary.IsEmpty()) {
                if (i < written.size() && written[i].Known())
                    entry.fresh = written[i];
                else if (!CheckFile(entry.temporary, entry.fresh))
                    entry.fresh = FileCheck();
            }
            if (!entry.aside.IsEmpty() && !CheckEntry(entry.target, entry.old))
                entry.old = FileCheck();
        }
    }

    // A nonce no other commit's journals share: a record of another journal, or one left in a
    // journal's place by an earlier one, never checks out as this commit's.
    static std::string NewNonce() {
        static std::atomic<unsigned long long> count{0};
        std::random_device device;
        unsigned long long seed[5] = {
            (static_cast<unsigned long long>(device()) << 32) ^ device(),
            static_cast<unsigned long long>(std::chrono::high_resolution_clock::now().time_since_epoch().count()),
            static_cast<unsigned long long>(CurrentProcessId()),
            ++count,
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&count)),
        };
        char text[17];
        std::snprintf(text, sizeof text, "%016llx",
                      static_cast<unsigned long long>(ContentSum(seed, sizeof seed)));
        return text;
    }

    // The start-up note of the commit, then the journals, the first one first: it is removed
    // last, and while it is there the others go its way. (The note comes first, so that a
    // program ended while it makes the journals leaves one that leads the next start to them;
    // a commit whose note cannot be written does not start.) Each journal is made whole under
    // a name of its own and only then given its name (CreateHeldJournal).
    bool WriteJournals() {
        if (m_journaled.empty())
            return true;
        std::vector<std::string> identities;
        for (const std::size_t p : m_journaled)
            identities.push_back(FolderIdentity(m_plans[p].folder));
        errno = 0;
        if (!WriteCommitNote(FolderOf(m_plans[m_journaled.front()].journal.path), identities.front(), m_note)) {
            const WriteFailure why = ClassifyWriteError(LeftAsFoundNote());
            End(true);
            return Fail(FolderOf(LeftAsFoundNote()), why == WriteFailure::kNone ? WriteFailure::kCannotCreate : why);
        }
        RecordFiles();
        JournalFrame frame;
        frame.nonce = NewNonce();
        frame.parts = m_journalPaths;
        if (!frame.parts.empty())
            frame.partIdentities = identities;
        for (std::size_t k = 0; k < m_journaled.size(); ++k) {
            Plan& plan = m_plans[m_journaled[k]];
            frame.self = plan.journal.path;
            frame.identity = identities[k];
            // The first journal records the other parts' files too: should a part's journal be
            // gone when the first one is repaired, its files tell whether it was put back.
            frame.partFiles.clear();
            if (k == 0 && !frame.parts.empty())
                for (std::size_t j = 1; j < m_journaled.size(); ++j)
                    for (const JournalEntry& entry : m_plans[m_journaled[j]].entries)
                        frame.partFiles.push_back({j, entry});
            std::string text;
            errno = 0;
            if (FormatJournal(plan.folder, frame, plan.entries, text))
                plan.journal.handle = CreateHeldJournal(plan.journal.path, text);
            if (!plan.journal.handle) {
                // A commit that cannot write its journal is refused: nothing has moved. Why is
                // read from the failed call's own error, before the clean-up makes calls of its
                // own.
                const WriteFailure why = ClassifyWriteError(plan.journal.path);
                End(true);
                return Fail(plan.journal.path, why);
            }
            if (k == 0)
                m_mark = JournalMark(frame.nonce, JournalRecords(plan.entries, frame));
            m_held.push_back(plan.journal);
        }
        return true;
    }

    // Every new file (and every journal) is on the disk before any old one leaves its place.
    bool FlushEverything() {
        std::vector<CString> temporaries, targets;
        std::vector<std::FILE**> streams;
        std::FILE* closed = nullptr;  // (stays null: the files without a stream)
        for (CommitPart& part : m_parts) {
            temporaries.insert(temporaries.end(), part.temporaries.begin(), part.temporaries.end());
            targets.insert(targets.end(), part.targets.begin(), part.targets.end());
            for (std::size_t i = 0; i < part.temporaries.size(); ++i)
                streams.push_back(i < part.streams.size() ? &part.streams[i] : &closed);
        }
        WriteFailure flushFailure = WriteFailure::kNone;
        bool journalFailed = false;
        const std::size_t unflushed =
            FlushAllToDisk(temporaries, targets, streams, m_held, flushFailure, journalFailed);
        if (unflushed == temporaries.size() && !journalFailed) {
            std::vector<CString> folders;
            for (const HeldJournal& journal : m_held)
                folders.push_back(FolderOf(journal.path));
            if (FlushFolders(folders))
                return true;
            journalFailed = true;
        }
        const CString firstJournal = m_held.empty() ? CString() : m_held.front().path;
        End(true);
        return unflushed < temporaries.size() ? Fail(targets[unflushed], flushFailure)
                                              : Fail(firstJournal, WriteFailure::kWriteError);
    }

    // The old files step aside under names of their own; nothing is lost until every new file
    // is in place.
    bool SetOldFilesAside() {
        for (std::size_t p = 0; p < m_parts.size(); ++p) {
            for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i) {
                if (m_plans[p].asides[i].IsEmpty())
                    continue;
                const CString& target = m_parts[p].targets[i];
                if (!MoveEntry(target, m_plans[p].asides[i])) {
                    Undo();
                    return Fail(target, WriteFailure::kCannotReplace);
                }
                m_plans[p].movedAside[i] = true;
                if (Crashed())
                    return false;
            }
        }
        return true;
    }

    bool PutNewFilesInPlace() {
        for (std::size_t p = 0; p < m_parts.size(); ++p) {
            CommitPart& part = m_parts[p];
            for (std::size_t i = 0; i < part.targets.size(); ++i) {
                if (part.temporaries[i].IsEmpty())
                    continue;  // removed: its aside goes with the old files
                if (!MoveEntry(part.temporaries[i], part.targets[i])) {
                    Undo();
                    return Fail(part.targets[i], WriteFailure::kCannotReplace);
                }
                m_plans[p].placed[i] = true;
                Untrack(part.temporaries[i]);
                part.temporaries[i].Empty();
                if (Crashed())
                    return false;
            }
        }
        return true;
    }

    // Every rename reaches the disk before the mark says the commit is done: a power cut must
    // not leave a marked commit whose files are back where they were.
    bool FlushRenames() {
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

    // Each folder once.
    static bool FlushFolders(std::vector<CString> folders) {
        std::sort(folders.begin(), folders.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
        folders.erase(std::unique(folders.begin(), folders.end(),
                                  [](const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }),
                      folders.end());
        for (const CString& folder : folders)
            if (!folder.IsEmpty() && !FlushFolderToDisk(folder))
                return false;
        return true;
    }

    // Every new file is in place: the first journal's mark says so, and from now on a crash
    // finishes the commit whatever the folders hold.
    bool MarkCommitted() {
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

    // (Removing a file can wait for the disk too: it gives the old file's room back. Threads
    // only for the files there are; one at a time when the faults would end the commit between
    // two removals.)
    // The old files of the first journal's folder (ofFirst), or of every other one. The first
    // folder's go last, after the other journals: a part whose first journal is out of reach
    // after a crash is put back unless an old file of its own is gone already, and the first
    // folder must then still hold every old file of its own to come back with it.
    bool RemoveOldFiles(bool ofFirst) {
        const std::size_t first = m_journaled.empty() ? m_parts.size() : m_journaled.front();
        std::vector<CString> old;
        for (std::size_t p = 0; p < m_parts.size(); ++p)
            for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i)
                if (m_plans[p].movedAside[i] && (p == first) == ofFirst)
                    old.push_back(m_plans[p].asides[i]);
        if (Faults().OneStepAtATime()) {
            for (const CString& aside : old) {
                RemoveFileItself(aside);
                if (Crashed())
                    return false;
            }
            return true;
        }
        RunTogether(old.size(), [&](std::size_t k) { RemoveFileItself(old[k]); });
        return true;
    }

    // Removes every journal but the first (the last made first); answers whether they are gone.
    bool ReleasePartJournals() {
        bool gone = true;
        while (m_held.size() > 1) {
            const HeldJournal journal = m_held.back();
            m_held.pop_back();
            ReleaseHeldJournal(journal.handle, journal.path, true);
            Status status;
            gone = gone && !GetStatus(journal.path, status);
        }
        return gone;
    }

    // Each part's targets become the files it put in place (not those it removed).
    void KeepPlacedTargets() {
        for (std::size_t p = 0; p < m_parts.size(); ++p) {
            std::vector<CString> placedTargets;
            for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i)
                if (m_plans[p].placed[i])
                    placedTargets.push_back(m_parts[p].targets[i]);
            m_parts[p].targets.swap(placedTargets);
            m_parts[p].temporaries.clear();
        }
    }

    // The commit fails: the first failure is the one reported, and what is left of the new
    // files goes.
    bool Fail(const CString& target, WriteFailure kind) {
        if (m_failure.kind == WriteFailure::kNone) {
            m_failure.path = target;
            m_failure.kind = kind;
        }
        Remember(m_failure.path, m_failure.kind);
        DiscardParts(m_parts);
        return false;
    }

    // Asks the faults after each step whether the commit ends there as a crash would: then
    // every file and journal stays as it is for the repair, and only this process lets go.
    bool Crashed() {
        if (!Faults().CrashAfter(m_step++))
            return false;
        for (const HeldJournal& journal : m_held)
            ReleaseHeldJournal(journal.handle, journal.path, false);
        m_held.clear();
        for (CommitPart& part : m_parts) {
            for (std::FILE*& stream : part.streams)
                CloseStream(stream);
            part.streams.clear();
            for (const CString& temporary : part.temporaries)
                Untrack(temporary);
            part.temporaries.clear();
        }
        ForgetAsides();
        return true;
    }

    // Every old file back in its place, every new one gone. The journals stay when the old
    // files could not all come back: the next save into the folder tries again.
    void Undo() {
        bool whole = true;
        for (std::size_t p = 0; p < m_parts.size(); ++p) {
            for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i) {
                if (m_plans[p].placed[i] && RemoveFileItself(m_parts[p].targets[i]) != Removal::kRemoved)
                    whole = false;
                if (m_plans[p].movedAside[i] && !MoveEntry(m_plans[p].asides[i], m_parts[p].targets[i]))
                    whole = false;
            }
        }
        End(whole);
    }

    void End(bool remove) {
        ReleaseJournals(remove);
        if (remove && !m_note.IsEmpty())
            RemoveFileItself(m_note);
        ForgetAsides();
    }

    // (The first goes last; one left because an old file would not come back stays.)
    void ReleaseJournals(bool remove) {
        for (std::size_t k = m_held.size(); k-- > 0;)
            ReleaseHeldJournal(m_held[k].handle, m_held[k].path, remove);
        m_held.clear();
    }

    void ForgetAsides() {
        for (const Plan& plan : m_plans) {
            for (const CString& aside : plan.asides)
                Untrack(aside);
            Untrack(plan.journal.path);
        }
    }

    std::vector<CommitPart>& m_parts;
    WriteFailureReport& m_failure;
    std::vector<Plan> m_plans;
    std::vector<CString> m_repaired;      // the folders put right before the commit
    bool m_repairMoved = false;            // a repair of theirs may have moved files
    std::vector<CString> m_journalPaths;  // named in each journal when there are several
    std::vector<std::size_t> m_journaled;  // the plans with a journal, in order
    std::vector<HeldJournal> m_held;
    CString m_note;
    std::string m_mark;  // the line that marks the first journal once every new file is in place
    int m_step = 0;
};

bool CommitParts(std::vector<CommitPart>& parts, WriteFailureReport& failure) {
    return CommitRun(parts, failure).Run();
}
}  // namespace

ReplacementBatch::ReplacementBatch() : m_outer(OpenBatch()), m_joint(g_openJoint) { OpenBatch() = this; }

ReplacementBatch::~ReplacementBatch()
{
    if (m_open)
        Discard();
}

void ReplacementBatch::Discard()
{
    for (std::FILE*& stream : m_streams)
        CloseStream(stream);
    m_streams.clear();
    m_seen.clear();
    m_written.clear();
    m_heldStreams = 0;
    for (const CString& temporary : m_temporaries) {
        if (!temporary.IsEmpty()) {
            RemoveFileItself(temporary);
            Untrack(temporary);
        }
    }
    m_temporaries.clear();
    m_targets.clear();
    if (m_open) {
        OpenBatch() = m_outer;
        m_open = false;
    }
}

void ReplacementBatch::Add(const CString& temporary, const CString& target, std::FILE* stream, int seen,
                           const FileCheck& written)
{
    if (stream)
        ++m_heldStreams;
    // A file written twice in one batch: the later bytes win.
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (m_targets[i].CompareNoCase(target) == 0) {
            if (m_streams[i]) {
                CloseStream(m_streams[i]);
                --m_heldStreams;
            }
            if (!m_temporaries[i].IsEmpty()) {
                RemoveFileItself(m_temporaries[i]);
                Untrack(m_temporaries[i]);
            }
            m_temporaries[i] = temporary;
            m_streams[i] = stream;
            m_seen[i] = static_cast<signed char>(seen);
            m_written[i] = written;
            return;
        }
    }
    m_temporaries.push_back(temporary);
    m_streams.push_back(stream);
    m_seen.push_back(static_cast<signed char>(seen));
    m_written.push_back(written);
    m_targets.push_back(target);
}

bool ReplacementBatch::HoldsStreams() const
{
    return m_open && m_heldStreams < kMaxHeldStreams && !(m_joint && m_joint == g_openJoint);
}

void ReplacementBatch::AddRemoval(const CString& target)
{
    if (m_open)
        Add(CString(), target);
}

void ReplacementBatch::Failed(const CString& target, WriteFailure kind)
{
    if (m_failure.kind != WriteFailure::kNone)
        return;
    m_failure.path = target;
    m_failure.kind = kind;
}

CString ReplacementBatch::NewFile(const CString& target) const
{
    for (const auto& pending : m_pending)
        if (SamePath(pending.first, target))
            return pending.second;
    return target;
}

bool ReplacementBatch::Commit()
{
    if (!m_open)
        return false;
    OpenBatch() = m_outer;
    m_open = false;
    m_leftInPlace.clear();
    if (m_failure.kind != WriteFailure::kNone)
        return FailCommit(m_failure.path, m_failure.kind);
    if (!CheckTargets())
        return false;
    std::vector<CommitPart> parts(1);
    parts[0].streams.swap(m_streams);
    m_heldStreams = 0;
    parts[0].temporaries.swap(m_temporaries);
    parts[0].written.swap(m_written);
    parts[0].targets = m_targets;
    parts[0].leftInPlace = m_leftInPlace;
    if (m_joint && m_joint == g_openJoint) {
        // (The joint commit comes later: it looks at the targets itself.)
        HandToJoint(std::move(parts[0]));
        return true;
    }
    parts[0].present.swap(m_present);
    if (!CommitParts(parts, m_failure)) {
        m_targets.clear();
        return false;
    }
    m_targets.swap(parts[0].targets);
    return true;
}

bool ReplacementBatch::FailCommit(const CString& target, WriteFailure kind)
{
    Failed(target, kind);
    Remember(m_failure.path, m_failure.kind);
    m_open = true;  // so that Discard removes the temporaries
    Discard();
    return false;
}

bool ReplacementBatch::CheckTargets()
{
    m_present.assign(m_targets.size(), false);
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const CString& target = m_targets[i];
        // A file written in this batch was looked at by its writer, which found nothing that
        // refuses it (else it failed): one look a file. Should the target have come or gone
        // since, the commit's rename that never replaces an entry fails, and every old file
        // is put back.
        bool present = m_seen[i] > 0;
        if (m_seen[i] < 0) {
            const WriteFailure refusal = TargetRefusal(target, &present);
            if (refusal != WriteFailure::kNone)
                return FailCommit(target, refusal);
        }
        m_present[i] = present;
        // A link that the platform shows as a plain file cannot step aside or go without taking
        // the file it leads to along: a new file is not put there, and a file to remove stays.
        if (LeadsElsewhere(target) && Exists(target)) {
            if (!m_temporaries[i].IsEmpty())
                return FailCommit(target, WriteFailure::kCannotReplace);
            m_leftInPlace.push_back(target);
        }
    }
    return true;
}

void ReplacementBatch::HandToJoint(CommitPart&& part)
{
    // Part of a save across folders: its files go in place with the others' at the joint
    // commit. Until then its new bytes are in its temporaries, closed (their flush opens them
    // again), so that the save may set their times meanwhile.
    for (std::FILE*& stream : part.streams)
        CloseStream(stream);
    part.streams.clear();
    m_targets.clear();
    for (std::size_t i = 0; i < part.targets.size(); ++i) {
        if (!part.temporaries[i].IsEmpty()) {
            m_pending.emplace_back(part.targets[i], part.temporaries[i]);
            m_targets.push_back(part.targets[i]);
        }
    }
    m_joint->m_parts.push_back(std::move(part));
}

JointCommit::JointCommit() : m_outer(g_openJoint) { g_openJoint = this; }

JointCommit::~JointCommit()
{
    if (m_open)
        g_openJoint = m_outer;
    DiscardParts(m_parts);
}

CString JointCommit::NewFile(const CString& target) const
{
    for (const CommitPart& part : m_parts)
        for (std::size_t i = 0; i < part.targets.size(); ++i)
            if (!part.temporaries[i].IsEmpty() && SamePath(part.targets[i], target))
                return part.temporaries[i];
    return target;
}

bool JointCommit::Commit()
{
    if (!m_open)
        return false;
    g_openJoint = m_outer;
    m_open = false;
    const bool committed = CommitParts(m_parts, m_failure);
    m_targets.clear();
    for (const CommitPart& part : m_parts)
        m_targets.insert(m_targets.end(), part.targets.begin(), part.targets.end());
    m_parts.clear();
    return committed;
}

bool JointCommitOpen()
{
    return g_openJoint != nullptr;
}

}  // namespace FileSystem
