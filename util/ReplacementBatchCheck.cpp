// The commit's second phase, check (util/ReplacementBatchCommit.h).
#include "util/ReplacementBatchCommit.h"

#include "util/InstallationKey.h"
#include "util/RepairSteps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace FileSystem {
namespace commit {

namespace {

// Flushes the temporaries of parts to the disk, and the held journals and the folders that hold
// their names with them: one piece of work per file, journal and folder, so that the threads are
// as many as the files need and every wait for the disk overlaps the others (a folder's flush
// waits as long as a file's). A temporary still open is flushed through its own handle and
// closed. The folders are flushed through hold, where it holds them. False when a flush failed:
// failed then names the target of the first file whose flush failed, with what went wrong, or
// stays empty where only a journal's or a folder's did.
bool FlushAllToDisk(std::vector<CommitPart>& parts, const std::vector<HeldJournal>& journals,
                    const std::vector<CString>& folders, const FolderHold& hold, CString& failed, WriteFailure& kind) {
    struct File {
        CommitPart* part;
        std::size_t i;
        WriteFailure failure;
    };
    std::vector<File> files;
    for (CommitPart& part : parts) {
        part.streams.resize(part.temporaries.size());  // (null: a file without a stream)
        for (std::size_t i = 0; i < part.temporaries.size(); ++i)
            if (!part.temporaries[i].IsEmpty())
                files.push_back({&part, i, WriteFailure::kNone});
    }
    // All the data first, then each file's flush: the flushes then find their data written and
    // the blocks their records share already clean, where one flush after another would each
    // wait for its own data and write those blocks again. (The files the batch could not hold
    // open started theirs when their writers closed them.)
    for (const File& file : files)
        if (file.part->streams[file.i])
            StartFlush(file.part->streams[file.i]);
    std::atomic<bool> journalsFlushed{true};
    RunTogether(files.size() + journals.size() + folders.size(), [&](std::size_t work) {
        if (work >= files.size() + journals.size()) {
            const FolderHold::Use use(hold);
            if (!FlushFolderToDisk(folders[work - files.size() - journals.size()]))
                journalsFlushed = false;
            return;
        }
        if (work >= files.size()) {
            const HeldJournal& journal = journals[work - files.size()];
            if (!FlushHeldJournal(journal.handle))
                journalsFlushed = false;
            return;
        }
        File& file = files[work];
        const CString& target = file.part->targets[file.i];
        errno = 0;
        std::FILE*& stream = file.part->streams[file.i];
        if (!stream) {
            if (!FlushFileToDisk(file.part->temporaries[file.i]))
                file.failure = ClassifyWriteError(target);  // errno is this thread's own
            return;
        }
        bool flushed = FlushOpenFile(stream);
        if (!flushed)
            file.failure = ClassifyWriteError(target);
        errno = 0;
        flushed = std::fclose(stream) == 0 && flushed;
        stream = nullptr;
        if (!flushed && file.failure == WriteFailure::kNone)
            file.failure = ClassifyWriteError(target);
    });
    for (const File& file : files) {
        if (file.failure != WriteFailure::kNone) {
            failed = file.part->targets[file.i];
            kind = file.failure;
            return false;
        }
    }
    return journalsFlushed;
}

// The sums of the bytes that writers kept for the commit (CommitPart::heldBytes), four files
// side by side: a file's sum (ContentSum) is a chain of steps, one a byte, each waiting on the
// one before; four chains at once take about the time of one.
void SumHeldBytes(std::vector<CommitPart>& parts) {
    constexpr std::uint64_t kStep = 1099511628211ull;  // (ContentSum's own)
    std::vector<std::pair<const std::string*, FileCheck*>> held;
    for (CommitPart& part : parts)
        for (std::size_t i = 0; i < part.heldBytes.size(); ++i)
            if (!part.heldBytes[i].empty())
                held.emplace_back(&part.heldBytes[i], &part.written[i]);
    for (std::size_t k = 0; k < held.size(); k += 4) {
        const std::size_t n = std::min<std::size_t>(4, held.size() - k);
        std::uint64_t sums[4] = {kContentSumStart, kContentSumStart, kContentSumStart, kContentSumStart};
        const unsigned char* bytes[4] = {};
        std::size_t common = n == 4 ? held[k].first->size() : 0;
        for (std::size_t j = 0; j < n; ++j) {
            bytes[j] = reinterpret_cast<const unsigned char*>(held[k + j].first->data());
            common = std::min(common, held[k + j].first->size());
        }
        for (std::size_t i = 0; i < common; ++i) {
            sums[0] = (sums[0] ^ bytes[0][i]) * kStep;
            sums[1] = (sums[1] ^ bytes[1][i]) * kStep;
            sums[2] = (sums[2] ^ bytes[2][i]) * kStep;
            sums[3] = (sums[3] ^ bytes[3][i]) * kStep;
        }
        for (std::size_t j = 0; j < n; ++j)
            held[k + j].second->sum = ContentSum(bytes[j] + common, held[k + j].first->size() - common, sums[j]);
    }
}

}  // namespace

bool CommitRun::CheckCommit() { return WriteJournals() && FlushEverything(); }

// What each journal records of the files it moves: the size and sum of every new file and of
// every old file that steps aside, so that a repair takes no file but these. (On this thread:
// the files are in the system's cache, just written or about to be replaced, and helper threads
// serve the flush that follows.)
bool CommitRun::RecordFiles() {
    // (The sums of the bytes kept for the commit were taken as its batch handed them over:
    // RecordTemporaries.)
    for (const std::size_t p : m_journaled) {
        CommitPart& part = m_parts[p];
        Plan& plan = m_plans[p];
        for (std::size_t e = 0; e < plan.entries.size(); ++e) {
            JournalEntry& entry = plan.entries[e];
            const std::size_t i = plan.indices[e];
            if (!entry.temporary.IsEmpty()) {
                // A new file whose writer summed its bytes as it wrote them is not read again.
                if (part.written[i].Known()) {
                    entry.fresh = part.written[i];
                } else {
                    // (A temporary still open has its last bytes in its stream's buffer.)
                    if (i < part.streams.size() && part.streams[i])
                        std::fflush(part.streams[i]);
                    if (!CheckFile(entry.temporary, entry.fresh))
                        entry.fresh = FileCheck();
                }
            }
            if (entry.aside.IsEmpty())
                continue;
            // An old file this process put in place, not written since by anyone (its stamp as
            // its writer's look found it is the one it was placed with), is what was recorded of
            // it then; one the save or its look read whole is what that read found (it steps
            // aside only while it still is: ActCommit); any other is read.
            if (PlacedBefore(entry.target, part.targetStamps[i], entry.old))
                continue;
            if (part.read[i].size >= 0) {
                entry.old = part.read[i];
                continue;
            }
            if (!CheckEntry(entry.target, entry.old)) {
                entry.old = FileCheck();
                // (Gone since the save looked: another program's doing.)
                Status status;
                if (!GetStatus(entry.target, status))
                    return Fail(entry.target, WriteFailure::kChangedElsewhere);
            }
        }
    }
    return true;
}

// A nonce no other commit's journals share: a record of another journal, or one left in a
// journal's place by an earlier one, never checks out as this commit's.
std::string CommitRun::NewNonce() {
    static std::atomic<unsigned long long> count{0};
    unsigned long long seed[4] = {
        (static_cast<unsigned long long>(SystemRandom()) << 32) ^ SystemRandom(),
        static_cast<unsigned long long>(std::chrono::high_resolution_clock::now().time_since_epoch().count()),
        ++count,
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&count)),
    };
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(ContentSum(seed, sizeof seed)));
    return text;
}

// The start-up note of the commit, then the journals, the first one first: it is removed last,
// and while it is there the others go its way. (The note comes first, so that a program ended
// while it makes the journals leaves one that leads the next start to them; a commit whose note
// cannot be written does not start.) Each journal is made whole under a name of its own and only
// then given its name (CreateHeldJournal).
bool CommitRun::WriteJournals() {
    if (m_journaled.empty())
        return true;
    // No key to sign the journals with (it cannot be read, nor made where it is missing): the
    // commit does not begin, and the failure names the key itself, and whether something else
    // holds its place (a key is never made over it).
    if (!InstallationSigner().Ready()) {
        const CString key = InstallationKeyPath();
        Status status;
        const bool taken = !key.IsEmpty() && GetStatus(key, status);
        return Fail(key.IsEmpty() ? m_plans[m_journaled.front()].journal.path : key,
                    taken ? WriteFailure::kCannotReplace : WriteFailure::kCannotCreate);
    }
    std::vector<std::string> identities;
    for (const std::size_t p : m_journaled)
        identities.push_back(FolderIdentity(m_plans[p].folder));
    errno = 0;
    // Each journal is made under a working name first (CreateHeldJournal): those in the first
    // journal's folder are named in the note, which clears them should the commit end there.
    const CString noted = FolderOf(m_plans[m_journaled.front()].journal.path);
    std::vector<CString> making;
    for (const std::size_t p : m_journaled) {
        HeldJournal& journal = m_plans[p].journal;
        journal.making = NextSiblingName(journal.path, ".~tmp");
        if (SamePath(FolderOf(journal.path), noted))
            making.push_back(journal.making);
    }
    if (!WriteCommitNote(noted, identities.front(), making, m_note)) {
        const WriteFailure why = ClassifyWriteError(LeftAsFoundNote());
        return Fail(FolderOf(LeftAsFoundNote()), why == WriteFailure::kNone ? WriteFailure::kCannotCreate : why);
    }
    if (!RecordFiles())
        return false;
    JournalFrame frame;
    frame.nonce = NewNonce();
    if (m_journaled.size() > 1) {  // (one folder: its journal alone, naming no parts)
        for (const std::size_t p : m_journaled)
            frame.parts.push_back(m_plans[p].journal.path);
        frame.partIdentities = identities;
    }
    // What the commit is, as the first of its parts that names one records it (none: a save).
    for (const std::size_t p : m_journaled)
        if (frame.what.empty())
            frame.what = m_parts[p].what;
    for (std::size_t k = 0; k < m_journaled.size(); ++k) {
        Plan& plan = m_plans[m_journaled[k]];
        frame.self = plan.journal.path;
        frame.identity = identities[k];
        // The first journal records the other parts' files too: should a part's journal be gone
        // when the first one is repaired, its files tell whether it was put back.
        frame.partFiles.clear();
        if (k == 0 && !frame.parts.empty())
            for (std::size_t j = 1; j < m_journaled.size(); ++j)
                for (const JournalEntry& entry : m_plans[m_journaled[j]].entries)
                    frame.partFiles.push_back({j, entry});
        std::string text;
        errno = 0;
        plan.journal.base = plan.base;
        if (FormatJournal(plan.folder, frame, plan.entries, text))
            plan.journal.handle = CreateHeldJournal(plan.journal.path, text, plan.base, plan.journal.making);
        if (!plan.journal.handle) {
            // A commit that cannot write its journal is refused: nothing has moved. Why is read
            // from the failed call's own error, before the clean-up makes calls of its own.
            return Fail(plan.journal.path, ClassifyWriteError(plan.journal.path));
        }
        if (k == 0)
            m_mark = JournalMark(frame.nonce, JournalRecords(plan.entries, frame));
        m_held.push_back(plan.journal);
    }
    return true;
}

// Every new file (and every journal) is on the disk before any old one leaves its place.
bool CommitRun::FlushEverything() {
    // (Each journal's folder, for its name: flushed beside the files, once each.)
    std::vector<CString> folders;
    for (const HeldJournal& journal : m_held)
        if (!FolderOf(journal.path).IsEmpty())
            AddOnce(folders, FolderOf(journal.path));
    CString failed;
    WriteFailure kind = WriteFailure::kNone;
    if (FlushAllToDisk(m_parts, m_held, folders, m_hold, failed, kind))
        return true;
    return failed.IsEmpty() ? Fail(m_held.front().path, WriteFailure::kWriteError) : Fail(failed, kind);
}

}  // namespace commit

void RecordTemporaries(std::vector<CommitPart>& parts) {
    commit::SumHeldBytes(parts);
    std::vector<std::pair<CString, FileCheck>> written;
    for (CommitPart& part : parts) {
        // (Those whose writers summed them are recorded already, or wait in their notes.)
        written.clear();
        for (std::size_t i = 0; i < part.heldBytes.size(); ++i)
            if (!part.heldBytes[i].empty())
                written.emplace_back(part.temporaries[i], part.written[i]);
        part.heldBytes.clear();
        for (const CString& note : part.notes)
            WriteWorkingRecords(note, written);
    }
}

}  // namespace FileSystem
