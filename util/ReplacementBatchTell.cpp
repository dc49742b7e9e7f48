// The commit's last phase, tell (util/ReplacementBatchCommit.h), and what this process's
// commits placed, for the next one.
#include "util/ReplacementBatchCommit.h"

#include "util/RepairSteps.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace FileSystem {

namespace {

// The files this process's commits placed (PlacedBefore), by target as the file system
// compares names, the most recently placed or taken first. Bounded: past kPlacedKept the entry
// used longest ago goes (its node reused for the new one), so a long session under ever new
// names holds no more than that, and a file saved again and again stays known.
struct Placed {
    std::string key;
    FileStamp stamp;
    FileCheck check;
};
std::mutex g_placedMutex;
std::list<Placed> g_placedOrder;
std::unordered_map<std::string, std::list<Placed>::iterator> g_placed;

std::string PlacedKey(const CString& target) {
    // (Made in one copy: each file of a commit is looked up here three times a save.)
    std::string key(target.GetString(), static_cast<std::size_t>(target.GetLength()));
    for (char& c : key) {
        if (c == '/')
            c = '\\';
#ifdef _WIN32
        else
            c = LowerAscii(c);
#endif
    }
    return key;
}

// Closes a part's streams and removes its temporaries (below base, where held): answers whether
// every one went. The part has no files left.
bool RemoveTemporaries(CommitPart& part, const char* base = nullptr) {
    bool settled = true;
    CloseStreams(part);
    for (const CString& temporary : part.temporaries)
        if (!temporary.IsEmpty() && RemoveFileItself(temporary, base) != Removal::kRemoved)
            settled = false;
    part.temporaries.clear();
    part.written.clear();
    part.targets.clear();
    return settled;
}

}  // namespace

bool PlacedBefore(const CString& target, const FileStamp& stamp, FileCheck& check) {
    if (!stamp.Known())
        return false;
    std::lock_guard<std::mutex> lock(g_placedMutex);
    const auto found = g_placed.find(PlacedKey(target));
    if (found == g_placed.end())
        return false;
    const Placed& placed = *found->second;
    if (!(placed.stamp == stamp) || placed.check.size != stamp.size)
        return false;
    check = placed.check;
    g_placedOrder.splice(g_placedOrder.begin(), g_placedOrder, found->second);
    return true;
}

void NotePlaced(const CString& target, const FileStamp& stamp, const FileCheck& check) {
    std::string key = PlacedKey(target);
    std::lock_guard<std::mutex> lock(g_placedMutex);
    const auto found = g_placed.find(key);
    if (!stamp.Known() || !check.Known() || check.size != stamp.size) {
        if (found != g_placed.end()) {
            g_placedOrder.erase(found->second);
            g_placed.erase(found);
        }
        return;
    }
    if (found != g_placed.end()) {
        found->second->stamp = stamp;
        found->second->check = check;
        g_placedOrder.splice(g_placedOrder.begin(), g_placedOrder, found->second);
        return;
    }
    if (g_placed.empty())
        g_placed.reserve(kPlacedKept);
    if (g_placed.size() >= kPlacedKept) {
        const auto oldest = std::prev(g_placedOrder.end());
        g_placed.erase(oldest->key);
        g_placedOrder.splice(g_placedOrder.begin(), g_placedOrder, oldest);
    } else {
        g_placedOrder.emplace_front();
    }
    Placed& placed = g_placedOrder.front();
    placed.key.swap(key);
    placed.stamp = stamp;
    placed.check = check;
    g_placed.emplace(placed.key, g_placedOrder.begin());
}

void DiscardParts(std::vector<CommitPart>& parts) {
    bool settled = true;
    for (CommitPart& part : parts)
        settled = RemoveTemporaries(part) && settled;
    LetGoOfWorkingNotes(parts, settled);
}

void LetGoOfWorkingNotes(std::vector<CommitPart>& parts, bool settled) {
    for (CommitPart& part : parts) {
        for (const CString& note : part.notes)
            LetGoOfWorkingNote(note, settled);
        part.notes.clear();
    }
}

bool CommitParts(std::vector<CommitPart>& parts, WriteFailureReport& failure) {
    commit::CommitRun run(parts, failure);
    const bool committed = run.Run();
    // The working notes go last, as the commit's own note does after its journals: once the
    // commit has ended with every new file in place or removed (and its note gone). A commit that
    // left its files for the repair (a crash, an undo that could not finish) keeps them: the next
    // start clears what the repair leaves of its temporaries.
    LetGoOfWorkingNotes(parts, !run.LeftForRepair());
    return committed;
}

namespace commit {

// Each part's targets become the files it put in place (not those it removed), and what each
// now holds is noted for the next commit over it.
void CommitRun::TellCommitted() {
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        CommitPart& part = m_parts[p];
        const Plan& plan = m_plans[p];
        std::vector<CString> placedTargets;
        for (std::size_t i = 0; i < part.targets.size(); ++i) {
            if (!plan.placed[i])
                continue;
            placedTargets.push_back(part.targets[i]);
            const JournalEntry* entry = plan.EntryOf(i);
            NotePlaced(part.targets[i], part.writtenStamps[i], entry ? entry->fresh : FileCheck());
            NoteRunFileWritten(part.targets[i], part.writtenStamps[i]);
        }
        part.targets.swap(placedTargets);
        part.temporaries.clear();
    }
    // An old file another program wrote, or put in its place, after it stepped aside is not the
    // save's to remove: it stays under its working name, and the user hears where it is.
    std::vector<Repair> told;
    ReportLeft(m_asidesLeft, kLeftChanged, told);
}

// The commit fails: the first failure is the one reported, the journals and the note go where
// nothing moved (an undo let go of them already), and what is left of the new files goes (below
// each part's held folder).
bool CommitRun::Fail(const CString& target, WriteFailure kind) {
    if (m_failure.kind == WriteFailure::kNone) {
        m_failure.path = target;
        m_failure.kind = kind;
    }
    End(true);
    Remember(m_failure.path, m_failure.kind, m_failure.notBack);
    for (std::size_t p = 0; p < m_parts.size(); ++p)
        if (!RemoveTemporaries(m_parts[p], m_plans[p].Base()))
            m_leftForRepair = true;  // (its working note stays for the next start)
    return false;
}

// Asks the faults after each step whether the commit ends there as a crash would: then every
// file and journal stays as it is for the repair, and only this process lets go.
bool CommitRun::Crashed() {
    if (!Faults().CrashAfter(m_step++))
        return false;
    End(false);
    for (CommitPart& part : m_parts) {
        CloseStreams(part);
        part.temporaries.clear();
    }
    return true;
}

// Every old file back in its place, every new one gone. The journals stay when the old files
// could not all come back: the next save into the folder (or the next start) tries again. An
// old file whose name another program took meanwhile stays aside: the failure names where its
// bytes are, and the save's message tells it; it stays there until the user removes it (a later
// start never puts it back, not even at a name the user emptied). Where nothing else failed, the
// journals go: nothing waits for a repair. Where the journal recorded them, a new file goes and
// an old one comes back only while it holds the bytes recorded: one another program wrote since
// stays as that program left it (a new file so kept holds its old file's name, which the failure
// then names with where the old bytes are).
void CommitRun::Undo() {
    bool whole = true;
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        const Plan& plan = m_plans[p];
        for (std::size_t i = 0; i < m_parts[p].targets.size(); ++i) {
            const JournalEntry* recorded = plan.EntryOf(i);
            if (plan.placed[i] &&
                (!recorded || !recorded->fresh.Known() || Answers(m_parts[p].targets[i], recorded->fresh, plan.base)) &&
                RemoveFileItself(m_parts[p].targets[i], plan.Base()) != Removal::kRemoved)
                whole = false;
            if (plan.movedAside[i] && recorded && recorded->old.Known() && !Answers(plan.asides[i], recorded->old, plan.base)) {
                m_failure.notBack.emplace_back(m_parts[p].targets[i], plan.asides[i]);
                continue;
            }
            if (plan.movedAside[i] && !MoveEntry(plan.asides[i], m_parts[p].targets[i], plan.Base())) {
                Status status;
                if (!GetStatus(m_parts[p].targets[i], status))
                    whole = false;  // (its name free: a repair puts it back)
                m_failure.notBack.emplace_back(m_parts[p].targets[i], plan.asides[i]);
            }
        }
    }
    std::vector<CString> journals;
    if (!whole && !m_failure.notBack.empty())
        for (const HeldJournal& journal : m_held)
            journals.push_back(journal.path);
    End(whole);
    if (!journals.empty())
        NoteToldLeft(journals);
}

// (The first journal goes last; one left because an old file would not come back stays.)
void CommitRun::End(bool remove) {
    if (!remove)
        m_leftForRepair = true;
    for (std::size_t k = m_held.size(); k-- > 0;)
        ReleaseHeldJournal(m_held[k].handle, m_held[k].path, remove, m_held[k].base);
    m_held.clear();
    LetGoOfWorkingNote(m_note, remove);
    m_note.Empty();
}

}  // namespace commit
}  // namespace FileSystem
