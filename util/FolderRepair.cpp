// Putting a folder right after a crash: each journal found there is an interrupted commit,
// finished when every new file was in place and undone otherwise (with the journals of the
// same commit in other folders, as one); then what crashed writes left is cleared. A repair
// never goes through a link, and leaves a running program's journal and files alone.
#include "util/FolderRepair.h"

#include "util/FilePlatform.h"
#include "util/FileLayerCommits.h"
#include "util/RepairSteps.h"
#include "util/ReplacementJournal.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace FileSystem {

namespace {

// The longest full path the system takes in every call the layer makes (Windows' limit).
constexpr int kLongestPath = 260;

// Whether path is a link itself, or one the platform shows as a plain entry.
bool IsLink(const CString& path) {
    Status status;
    return GetStatus(path, status) ? status.link || LeadsElsewhere(path) : false;
}

enum class JournalOutcome {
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
    Journal unverified;   // (unread) what it says all the same, for a put-back only
};

// The folder a path names now that the folder the journal was written in moved: the path's
// part below the folder the two have in common stays, the part above is where the journal is now.
CString MovedPath(const CString& recordedSelf, const CString& currentSelf, const CString& path) {
    CString from = Backslashed(recordedSelf), to = Backslashed(currentSelf);
    // The longest common tail of whole components.
    while (true) {
        const int a = from.ReverseFind('\\'), b = to.ReverseFind('\\');
        if (a <= 0 || b <= 0 || from.Mid(a).CompareNoCase(to.Mid(b)) != 0)
            break;
        from = from.Left(a);
        to = to.Left(b);
    }
    const CString full = Backslashed(path);
    const CString prefix = from + "\\";
    if (full.GetLength() <= prefix.GetLength() || full.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return CString();
    return to + "\\" + full.Mid(prefix.GetLength());
}

// Reads the journal at path as it is, never through a link in its place; nothing of it moves.
// False when it cannot be read or is not a whole journal of this installation.
bool ReadJournalAt(const CString& folder, const CString& path, Journal& journal) {
    std::FILE* file = OpenFileItself(path);
    if (!file)
        return false;
    std::string bytes;
    char buffer[65536];
    for (std::size_t got; bytes.size() <= kMaxJournalBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return ParseJournal(folder, bytes.data(), bytes.size(), journal);
}

// Whether path holds a journal of the commit of nonce.
bool JournalOfCommitAt(const CString& path, const std::string& nonce) {
    Journal journal;
    return ReadJournalAt(FolderOf(path), path, journal) && journal.nonce == nonce;
}

// The journals in folder (not below it) that no running program's commit holds, each with
// whether it is a link (never read through).
std::vector<std::pair<CString, bool>> StaleJournalsIn(const CString& folder) {
    std::vector<std::pair<CString, bool>> journals;
    Finder finder;
    CString name;
    Status status;
    for (bool more = finder.First(folder + "\\*.~jnl*", name, status, Finder::Detail::kKind); more;
         more = finder.Next(name, status)) {
        unsigned long process = 0;
        int base = 0;
        if (!status.folder && ParseSiblingName(name, ".~jnl", process, base) && IsStale(folder + "\\" + name, process))
            journals.emplace_back(folder + "\\" + name, status.link);
    }
    return journals;
}

// (A journal of the commit read from a copy standing where the commit wrote it.) The journals
// of the commit's other folders, where they still are: each of those is left as found too when
// it is visited (it finds this copy where its part was), so the user hears of them with it.
void NameOtherPartsLeft(const Journal& own, const CString& path, std::vector<CString>& left) {
    for (std::size_t k = 0; SamePath(path, own.self) && k < own.parts.size(); ++k) {
        const CString part = Backslashed(own.parts[k]);
        if (!SamePath(part, own.self) && FolderIdentity(FolderOf(part)) == own.partIdentities[k] &&
            JournalOfCommitAt(part, own.nonce))
            left.push_back(part);
    }
}

// Repairs the interrupted commit of one journal, with every other journal of the same commit
// (a save across folders): they are held and read together and put right as one, old or new.
class JournalRepair {
public:
    JournalRepair(const CString& folder, const CString& path) : m_folder(folder), m_path(path) {}

    // others receives the folders of the commit's other journals, once it is repaired.
    JournalOutcome Run(Repair& repair, std::vector<CString>& others) {
        // Plan: the journal, and the commit's others, held and read.
        JournalOutcome failure;
        if (!Hold(m_path, m_folder, failure)) {
            if (failure == JournalOutcome::kBusy)
                return failure;
            // Not opened (a link of a journal's name), or not a journal this installation wrote
            // (written with another key or none, a copy from elsewhere, one made by hand or of an
            // earlier format, or damaged past reading): at most what it set aside comes back to
            // a free name, and the user hears of it.
            if (m_read.empty())
                return Leave(repair, {m_path}, kLeftThroughLink);
            return PutBackUnverified(repair);
        }
        const Journal& own = m_read.front().journal;
        repair.commit = own.nonce;
        // Check: the folder is the one the journal was written in, whatever its path is now (a
        // rename keeps a folder's identity, a copy or a restore does not, and a link leads to the
        // identity of where it leads).
        if (FolderIdentity(m_folder) != own.identity)
            return PutBackOnly(repair);
        m_moved = !SamePath(own.self, m_path);
        m_first = own.parts.empty() ? m_path : CString();
        if (!HoldOtherParts(repair, failure))
            return Keep(failure);
        if (!NamesStayBelowTheirFolders())
            return Leave(repair, {m_path}, kLeftThroughLink);
        // Every folder the repair acts in, held from here on: what it checks and what it moves
        // is below the folder it holds, never through one swapped for a link meanwhile. (Each
        // still the folder its journal recorded once held.)
        FolderHold hold;
        if (!HoldFolders(hold))
            return Leave(repair, {m_path}, kLeftThroughLink);
        const FolderHold::Use use(hold);
        // A record lost in both copies: what the commit did is not all known, so nothing of it
        // moves, and the user hears of it. (A part whose journal does not read at all is left as
        // found, named, its folder untouched; the others go the commit's way.)
        bool incomplete = false;
        for (const ReadJournal& journal : m_read) {
            incomplete |= journal.journal.incomplete;
            if (journal.unread) {
                repair.left.push_back(journal.path);
                repair.why |= kLeftNotOurs;
            }
        }
        if (incomplete) {
            repair.left.clear();
            return Leave(repair, AllRead(), kLeftNotOurs);
        }
        // Forward when the first journal's mark says so (unless a folder of the commit was put
        // back meanwhile), or when an old file is gone already (they go only after the mark);
        // else back.
        const bool finished = FirstMarked() ? !PartPutBack() : PastTheMark();
        std::vector<std::vector<RepairStep>> steps(m_read.size());
        bool anyStep = false;
        for (std::size_t k = 0; k < m_read.size(); ++k) {
            CString blocked;
            const Plan plan = PlanEntries(m_read[k].journal.entries, finished, steps[k], blocked);
            if (plan == Plan::kBusy)
                return Keep(JournalOutcome::kKept);
            if (plan == Plan::kChanged) {
                // A file of the save changed or was taken since (or one stands where an old file
                // must come back): nothing of it moves, and the user hears which file, where the
                // bytes of each are, and what to do.
                return LeaveChanged(repair);
            }
            anyStep |= !steps[k].empty();
        }
        // Nothing to move, and the files do not stand as the commit's way says (a journal
        // restored alone, or its files changed since): what the journal says is not what the
        // folder holds, so nothing is done on its word, nor is it removed.
        if (!anyStep && !FilesAgree(finished))
            return LeaveChanged(repair, kLeftUnsettled);
        // What the commit staged in a folder whose journal was never made (or is gone), as the
        // first journal records it.
        std::vector<std::pair<CString, std::vector<RepairStep>>> staged = PlanStagedInPartsGone();
        // What the folders held before: a file is named as removed only if it was there (or
        // the save removed it), never a new one that had not reached its place.
        std::vector<std::vector<bool>> before(m_read.size());
        for (std::size_t k = 0; k < m_read.size(); ++k)
            for (const JournalEntry& entry : m_read[k].journal.entries)
                before[k].push_back(Exists(entry.target) ||
                                    (finished && !entry.aside.IsEmpty() &&
                                     (entry.temporary.IsEmpty() || Exists(entry.aside))));
        // (The other parts' journals go before any old file of the first folder: one of those
        // gone, no part waits for the first journal any more.)
        const bool partsReleased = FirstFolderPastItsParts();
        // Act.
        bool ok = true;
        int step = 0;
        bool changed = false;
        for (std::size_t k = 0; k < m_read.size(); ++k) {
            changed |= !steps[k].empty();
            ok = TakeSteps(steps[k], FolderOf(m_read[k].path), step) && ok;
        }
        for (const auto& part : staged)
            ok = TakeSteps(part.second, part.first, step) && ok;
        // Tell. Finished: every file of the commit, as it is now. Put back: only what the repair
        // put back, an old file moved into its place again, or a new one removed from where no
        // old one was; a file nothing had touched yet is not named (nor is a temporary cleared).
        repair.finished = finished;
        for (std::size_t k = 0; k < m_read.size(); ++k) {
            const std::vector<JournalEntry>& entries = m_read[k].journal.entries;
            const auto stepped = [&](const CString& target, bool moved) {
                return std::any_of(steps[k].begin(), steps[k].end(), [&](const RepairStep& each) {
                    return SamePath(moved ? each.to : each.path, target) && each.to.IsEmpty() != moved;
                });
            };
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const CString& target = entries[i].target;
                const bool there = Exists(target);
                if (finished ? there : there && stepped(target, true))
                    repair.files.push_back(target);
                else if (finished ? !there && before[k][i] : !there && stepped(target, false))
                    repair.removed.push_back(target);
            }
        }
        // The folders that could not be reached: they are put right on their own when they are
        // visited where they are now, by the first one's mark when they reach it, else by their
        // files; the user hears where they were expected. (Nothing was left as found there.)
        repair.unreached = m_unreached;
        // A part whose place was told of as not found, reached where it is now, carries on what
        // that told; so does a marked journal kept for such a part, seen again with nothing to do.
        // (Seen again, such a journal may be released meanwhile: the visit that kept it removed
        // the first folder's old files.)
        const bool firstForUnreached = finished && !m_unreached.empty() && !m_first.IsEmpty();
        const bool keptFirst = firstForUnreached && !partsReleased;
        m_quiet = (!changed && firstForUnreached) || (m_moved && ToldUnreached(Backslashed(m_read.front().journal.self)));
        if (m_moved)
            repair.foundMoved.emplace_back(Backslashed(m_read.front().journal.self), m_path);
        if (!ok)
            return Keep(JournalOutcome::kKept);
        for (const ReadJournal& journal : m_read)
            if (!SamePath(journal.path, m_path) && !journal.unread)
                others.push_back(FolderOf(journal.path));
        // A finished commit keeps its first journal while a folder of it is out of reach, so
        // that folder, found later, is finished too, not undone.
        for (ReadJournal& journal : m_read) {
            if (keptFirst && SamePath(journal.path, m_first)) {
                ReleaseHeldJournal(journal.held, journal.path, false);
                journal.held = 0;
            }
        }
        Release(true);
        return JournalOutcome::kRepaired;
    }

private:
    // Holds and reads one journal; false with the outcome when it is held elsewhere, cannot be
    // opened (a link of a journal's name among them), or does not read as a journal (then it is
    // held all the same).
    bool Hold(const CString& journalPath, const CString& journalFolder, JournalOutcome& failure) {
        std::string bytes;
        bool live = false;
        ReadJournal journal;
        journal.path = journalPath;
        m_touched.push_back(journalPath);
        journal.held = HoldJournal(journalPath, bytes, live);
        if (!journal.held) {
            failure = live ? JournalOutcome::kBusy : JournalOutcome::kKept;
            return false;
        }
        const bool parsed = ParseJournal(journalFolder, bytes.data(), bytes.size(), journal.journal);
        journal.unread = !parsed;
        if (!parsed)
            ReadJournalUnsigned(journalFolder, bytes.data(), bytes.size(), journal.unverified);
        m_read.push_back(journal);
        failure = parsed ? JournalOutcome::kRepaired : JournalOutcome::kKept;
        return parsed;
    }

    // The other journals of the commit: each looked for where the commit wrote it and, when
    // this journal's folder moved since, where it lies from here as it lay from there; either
    // way only in a folder of the identity it recorded (a user's link on the way is the user's
    // own, a copy is another folder). A journal counts only with the commit's nonce and the same parts. One found nowhere
    // is named (m_unreached); without the first, the folders here go by their own files.
    bool HoldOtherParts(Repair& repair, JournalOutcome& failure) {
        failure = JournalOutcome::kKept;
        const Journal own = m_read.front().journal;
        const CString self = own.self.IsEmpty() ? m_path : own.self;
        for (std::size_t k = 0; k < own.parts.size(); ++k) {
            const CString recorded = Backslashed(own.parts[k]);
            if (SamePath(recorded, self)) {
                if (k == 0)
                    m_first = m_path;
                continue;
            }
            // (Where this journal's folder moved or was copied, the one that lies from here as
            // it lay from there comes first: a copy is put right with its own copies.)
            std::vector<std::pair<CString, bool>> candidates = {{recorded, true}};
            if (m_moved) {
                const CString moved = MovedPath(self, m_path, recorded);
                if (!moved.IsEmpty() && !SamePath(moved, recorded))
                    candidates.insert(candidates.begin(), {moved, false});
            }
            bool reached = false;
            CString folderThere;  // a folder of the commit's where its journal is not
            CString copyThere;    // a copy of its journal, in another folder of its path
            CString otherThere;   // another folder where the recorded one was
            for (const auto& candidate : candidates) {
                const CString& part = candidate.first;
                const std::string identity = FolderIdentity(FolderOf(part));
                if (identity != own.partIdentities[k]) {
                    if (!identity.empty() && candidate.second)
                        otherThere = FolderOf(recorded);
                    // Another folder (or none) has that path now. One that holds this commit's
                    // journal is a copy of the part (a restore, a link whose target was swapped
                    // for a copy): that journal is left as found there, so this folder must not
                    // go its own way alone.
                    if (!identity.empty() && copyThere.IsEmpty() && JournalOfCommitAt(part, own.nonce))
                        copyThere = part;
                    continue;
                }
                Status status;
                if (!GetStatus(part, status)) {
                    if (folderThere.IsEmpty())
                        folderThere = FolderOf(part);
                    continue;
                }
                if (status.folder || status.link || LeadsElsewhere(part)) {
                    repair.left.push_back(part);
                    repair.why |= kLeftThroughLink;
                    failure = JournalOutcome::kLeft;
                    return false;
                }
                if (!Hold(part, FolderOf(part), failure)) {
                    if (failure == JournalOutcome::kBusy)
                        return false;
                    if (!SamePath(m_read.back().path, part) || !m_read.back().held) {
                        repair.left.push_back(part);
                        repair.why |= kLeftNotOurs;
                        failure = JournalOutcome::kLeft;
                        return false;
                    }

                    reached = true;
                    break;
                }
                const Journal& its = m_read.back().journal;
                if (its.nonce != own.nonce || !SamePath(its.self, recorded) || its.identity != own.partIdentities[k] || its.parts.size() != own.parts.size() ||
                    !std::equal(its.parts.begin(), its.parts.end(), own.parts.begin(),
                                [](const CString& a, const CString& b) { return SamePath(a, b); })) {
                    // Another commit's journal of that name: not this one's.
                    ReleaseHeldJournal(m_read.back().held, part, false);
                    m_read.pop_back();
                    continue;
                }
                reached = true;
                if (k == 0)
                    m_first = part;
                break;
            }
            if (reached)
                continue;
            if (!copyThere.IsEmpty() && folderThere.IsEmpty()) {
                // The two would disagree: both are left as found, and the user hears of both.
                repair.left.push_back(m_path);
                repair.left.push_back(copyThere);
                repair.why |= kLeftDisagree;
                failure = JournalOutcome::kLeft;
                return false;
            }
            if (!folderThere.IsEmpty()) {
                // Its folder is there, its journal not: never made, or let go already (the
                // first goes last, so a first one that is not there was never marked). What the
                // commit staged there goes by what the first journal records of it.
                m_partGone.emplace_back(k, folderThere);
                continue;
            }
            m_unreached.push_back(recorded);
            if (!otherThere.IsEmpty())
                repair.otherThere.push_back(otherThere);
        }
        failure = JournalOutcome::kRepaired;
        return true;
    }

    // Every file a journal names lies in its folder, no link on the way, and none is a link
    // the platform shows as a plain file (which no move or removal could take as itself): the
    // primitives would refuse each such step, and a commit half put right is no better. So
    // nothing moves unless every step can be taken.
    bool NamesStayBelowTheirFolders() const {
        for (const ReadJournal& journal : m_read) {
            const CString journalFolder = FolderOf(journal.path);
            for (const JournalEntry& entry : journal.journal.entries)
                for (const CString* name : {&entry.target, &entry.temporary, &entry.aside})
                    if (!name->IsEmpty() && (!NoLinkBelow(journalFolder, *name) || LeadsElsewhere(*name)))
                        return false;
        }
        return true;
    }

    // The first journal is here, and its mark says every new file was in place.
    bool FirstMarked() const {
        for (const ReadJournal& journal : m_read)
            if (SamePath(journal.path, m_first) && journal.journal.committed)
                return true;
        return false;
    }

    // (Without a mark that counts: the first journal out of reach, or its mark damaged.) An old
    // file that the commit set aside is gone while the new one is in its place (or, for a file the
    // commit removed, nothing is): the commit had got past its mark, as the old files go only
    // after it.
    bool PastTheMark() const {
        for (const ReadJournal& journal : m_read)
            for (const JournalEntry& entry : journal.journal.entries) {
                // (An entry whose new bytes are its old ones tells nothing either way.)
                if (entry.aside.IsEmpty() || !entry.old.Known() || entry.fresh == entry.old || Exists(entry.aside) ||
                    IsLink(entry.aside))
                    continue;
                if (entry.temporary.IsEmpty() ? !Exists(entry.target) && !IsLink(entry.target)
                                              : !Exists(entry.temporary) && Answers(entry.target, entry.fresh))
                    return true;
            }
        return false;
    }

    // (A marked first journal.) An old file of the first folder is gone: the commit removes them
    // only once every other part's journal is gone, so no part of it waits to be finished.
    bool FirstFolderPastItsParts() const {
        for (const ReadJournal& journal : m_read)
            if (SamePath(journal.path, m_first))
                for (const JournalEntry& entry : journal.journal.entries)
                    if (!entry.aside.IsEmpty() && !Exists(entry.aside) && !IsLink(entry.aside))
                        return true;
        return false;
    }

    // (A marked first journal.) A folder of the commit whose journal is gone holds its old files
    // again: it was put back while this journal was out of reach (a commit done with a folder
    // leaves its new files there), so this folder goes back too. Each file answers to its new or
    // its old version or to neither (changed since); only old ones, and none new, say so.
    bool PartPutBack() const {
        const Journal& own = m_read.front().journal;
        for (const auto& gone : m_partGone) {
            bool old = false, fresh = false;
            for (const PartFile& file : own.partFiles) {
                if (file.part != gone.first)
                    continue;
                const JournalEntry& entry = file.entry;
                const CString target = InFolder(FolderOf(own.parts[gone.first]), gone.second, entry.target);
                if (target.IsEmpty())
                    return false;
                Status status;
                const bool there = GetStatus(target, status);
                const bool isNew = entry.temporary.IsEmpty() ? !there : there && Answers(target, entry.fresh);
                const bool isOld = entry.aside.IsEmpty() ? !there : there && Answers(target, entry.old);
                old |= isOld && !isNew;
                fresh |= isNew && !isOld;
            }
            if (old && !fresh)
                return true;
        }
        return false;
    }

    // (Folders of the commit whose journal is not there.) The new files the first journal
    // records of each that are still staged there, each answering what was recorded of it.
    std::vector<std::pair<CString, std::vector<RepairStep>>> PlanStagedInPartsGone() const {
        std::vector<std::pair<CString, std::vector<RepairStep>>> staged;
        const Journal& own = m_read.front().journal;
        for (const auto& gone : m_partGone) {
            std::vector<RepairStep> steps;
            for (const PartFile& file : own.partFiles) {
                if (file.part != gone.first || file.entry.temporary.IsEmpty())
                    continue;
                const CString temporary = InFolder(FolderOf(own.parts[gone.first]), gone.second, file.entry.temporary);
                if (!temporary.IsEmpty() && Exists(temporary) && OwnerEnded(temporary) &&
                    Answers(temporary, file.entry.fresh))
                    steps.push_back({temporary, CString()});
            }
            // A journal of the part cut short as it was made: its own temporary, by the name the
            // commit gave the journal, of the commit's process.
            const CString journal = InFolder(FolderOf(own.parts[gone.first]), gone.second, own.parts[gone.first]);
            unsigned long writer = 0, process = 0;
            int base = 0;
            Finder finder;
            CString name;
            Status status;
            if (!journal.IsEmpty() && ParseSiblingName(NameOf(journal), ".~jnl", writer, base))
                for (bool more = finder.First(journal + ".~tmp*", name, status, Finder::Detail::kKind); more;
                     more = finder.Next(name, status))
                    if (!status.folder && !status.link && ParseSiblingName(name, ".~tmp", process, base) &&
                        process == writer && SamePath(gone.second + "\\" + name.Left(base), journal) &&
                        IsStale(gone.second + "\\" + name, process))
                        steps.push_back({gone.second + "\\" + name, CString()});
            if (!steps.empty())
                staged.emplace_back(gone.second, steps);
        }
        return staged;
    }

    // path, below the folder from, as it lies below the folder to.
    static CString InFolder(const CString& from, const CString& to, const CString& path) {
        const CString prefix = Backslashed(from) + "\\";
        const CString full = Backslashed(path);
        if (full.GetLength() <= prefix.GetLength() || full.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
            return CString();
        return Backslashed(to) + "\\" + full.Mid(prefix.GetLength());
    }

    // Holds the folder of each journal read, the folders below it its files lie in, and the
    // folders of the parts whose journal is gone; false when one cannot be held, or a journal's
    // folder held is not the one its journal recorded.
    bool HoldFolders(FolderHold& hold) const {
        for (const ReadJournal& journal : m_read) {
            if (journal.unread)
                continue;
            const CString folder = FolderOf(journal.path);
            if (!hold.Hold(folder) || FolderIdentity(folder) != journal.journal.identity)
                return false;
            std::vector<CString> below;
            for (const JournalEntry& entry : journal.journal.entries) {
                const CString its = FolderOf(entry.target);
                if (!SamePath(its, folder) &&
                    std::none_of(below.begin(), below.end(), [&](const CString& b) { return SamePath(b, its); })) {
                    below.push_back(its);
                    hold.Hold(its, folder);  // (one it cannot reach fails its files' moves)
                }
            }
        }
        for (const auto& gone : m_partGone)
            hold.Hold(gone.second);
        return true;
    }

    // Every journal held, by path.
    std::vector<CString> AllRead() const {
        std::vector<CString> paths;
        for (const ReadJournal& journal : m_read)
            paths.push_back(journal.path);
        return paths;
    }

    // Left as found and told: nothing of it moved.
    JournalOutcome Leave(Repair& repair, const std::vector<CString>& paths, unsigned why) {
        repair.left.insert(repair.left.end(), paths.begin(), paths.end());
        repair.why |= why;
        return Keep(JournalOutcome::kLeft);
    }

    // (A file of the save changed or taken since, or files that do not tell how far it got.)
    // Left as found, told with where each file is now.
    JournalOutcome LeaveChanged(Repair& repair, unsigned why = kLeftChanged) {
        std::vector<std::pair<CString, std::vector<JournalEntry>>> parts;
        for (const ReadJournal& journal : m_read)
            parts.emplace_back(FolderOf(journal.path), journal.journal.entries);
        repair.state = StateOfFiles(parts);
        Leave(repair, AllRead(), why);
        return why == kLeftChanged ? JournalOutcome::kBlocked : JournalOutcome::kLeft;
    }

    // Every file that tells of the commit's way stands as that way leaves it: finished, each
    // new file in its place (none removed by the save there); else each old one.
    bool FilesAgree(bool finished) const {
        for (const ReadJournal& journal : m_read)
            for (const JournalEntry& entry : journal.journal.entries)
                if (WhatTheFilesTell(entry) == (finished ? Told::kOld : Told::kNew))
                    return false;
        return true;
    }

    // (The journal's folder is not the one it was written in.) Only what it set aside comes
    // back, where its name is free and its sum matches; the journal stays, named, with what
    // the user can do.
    JournalOutcome PutBackOnly(Repair& repair) {
        // Told of as left as found already (at the start, from the commit's note, whose folder
        // this is not any more): it stays as that said, nothing of it moved, and is not told
        // again.
        if (!ToldLeft(m_path)) {
            FolderHold hold;
            hold.Hold(m_folder);
            const FolderHold::Use use(hold);
            std::vector<RepairStep> steps;
            PlanPutBackOnly(m_read.front().journal.entries, steps, false);
            int step = 0;
            TakeSteps(steps, m_folder, step);
            for (const RepairStep& each : steps)
                if (Exists(each.to))
                    repair.files.push_back(each.to);
        }
        repair.left.push_back(m_path);
        repair.why |= kLeftElsewhere;
        NameOtherPartsLeft(m_read.front().journal, m_path, repair.left);
        return Keep(JournalOutcome::kLeft);
    }

    // (A journal this installation cannot vouch for.) What it says is trusted for one thing only:
    // a file it set aside whose bytes answer the size and sum it records comes back to its name
    // where that is free; nothing is removed or overwritten. The user hears which files are
    // not whole, and where their bytes are.
    JournalOutcome PutBackUnverified(Repair& repair) {
        const Journal& said = m_read.front().unverified;
        repair.commit = said.nonce.empty() ? std::string() : "unverified " + said.nonce;
        if (!said.entries.empty() && !ToldLeft(m_path)) {
            FolderHold hold;
            hold.Hold(m_folder);
            const FolderHold::Use use(hold);
            std::vector<RepairStep> steps;
            PlanPutBackOnly(said.entries, steps, true);
            int step = 0;
            TakeSteps(steps, m_folder, step);
            // (Told among what is left: the folder need not be whole.)
            CString back;
            for (const RepairStep& each : steps)
                if (Exists(each.to))
                    back += (back.IsEmpty() ? CString() : CString(", ")) + NameOf(each.to);
            if (!back.IsEmpty())
                repair.state.push_back("Put back under its own name in " + m_folder + ": " + back);
            const std::vector<CString> state = StateOfFiles({{m_folder, said.entries}});
            repair.state.insert(repair.state.end(), state.begin(), state.end());
        }
        return Leave(repair, {m_path}, kLeftNotOurs);
    }

    // Left for a later try, or as found: the journals stay.
    JournalOutcome Keep(JournalOutcome outcome) {
        Release(false);
        return outcome;
    }

    // The first journal of a commit goes last: while it is there, the others' fate is its.
    void Release(bool remove) {
        for (int pass = 0; pass < 2; ++pass)
            for (const ReadJournal& journal : m_read)
                if (journal.held && (pass == 1) == SamePath(journal.path, m_first))
                    ReleaseHeldJournal(journal.held, journal.path, remove && !journal.unread);
        m_read.clear();
    }

public:
    // Every journal this repair tried to hold.
    const std::vector<CString>& Touched() const { return m_touched; }
    // The repair only carried on what an earlier one told of (ReportRepair).
    bool Quiet() const { return m_quiet; }

private:
    std::vector<CString> m_touched;
    bool m_quiet = false;
    CString m_folder;
    CString m_path;
    CString m_first;  // where the commit's first journal is now; empty when it was not found
    bool m_moved = false;  // this journal's folder is not where the commit wrote it
    std::vector<ReadJournal> m_read;
    std::vector<CString> m_unreached;  // other journals of the commit found nowhere
    // Folders of the commit whose journal is not there: the part, its folder now.
    std::vector<std::pair<std::size_t, CString>> m_partGone;
};

}  // namespace

namespace {

CString PlainFolder(const CString& folderIn) {
    CString folder = Backslashed(folderIn);
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// Repairs the journals in folder (and, once, the other folders of the commits repaired there);
// settled is set when no journal there is left, kept or busy.
bool RepairJournalsIn(const CString& folder, std::vector<Repair>& repairs, bool* moved, bool& settled) {
    settled = true;
    if (folder.IsEmpty())
        return true;
    // Only plain files are journals: a link of a journal's name is not one this program made,
    // and is named to the user.
    std::vector<CString> names;
    {
        Repair links;
        Finder finder;
        CString name;
        Status status;
        for (bool more = finder.First(folder + "\\*.~jnl*", name, status, Finder::Detail::kKind); more;
             more = finder.Next(name, status)) {
            unsigned long process = 0;
            int base = 0;
            if (status.folder || !ParseSiblingName(name, ".~jnl", process, base))
                continue;
            if (status.link)
                links.left.push_back(folder + "\\" + name);
            else
                names.push_back(name);
        }
        if (!links.left.empty()) {
            links.why = kLeftThroughLink;
            ReportRepair(links, repairs);
            settled = false;
        }
    }
    std::vector<CString> others;   // the folders of the other journals of commits repaired here
    std::vector<CString> touched;  // every journal those repairs held (some gone now)
    bool whole = true;
    for (const CString& name : names) {
        if (moved)
            *moved = true;
        // A commit's journals may lie side by side here: the repair of the first one releases
        // the others, which this listing still names. Gone now, they were put right with it.
        const CString journal = folder + "\\" + name;
        if (!Exists(journal) && !IsLink(journal)) {
            // One the system will not show by its full path (Windows: past its 260 characters)
            // is not gone, and nothing of it can be put right from here: it is named.
            if (journal.GetLength() >= kLongestPath &&
                std::none_of(touched.begin(), touched.end(), [&](const CString& t) { return SamePath(t, journal); })) {
                Repair tooLong;
                tooLong.left.push_back(journal);
                tooLong.why = kLeftTooLong;
                ReportRepair(tooLong, repairs);
                settled = false;
            }
            continue;
        }
        Repair repair;
        JournalRepair run(folder, journal);
        const JournalOutcome outcome = run.Run(repair, others);
        touched.insert(touched.end(), run.Touched().begin(), run.Touched().end());
        switch (outcome) {
        case JournalOutcome::kRepaired:
            ReportRepair(repair, repairs, run.Quiet());
            break;
        case JournalOutcome::kBusy:
        case JournalOutcome::kKept:
            whole = false;
            settled = false;
            break;
        case JournalOutcome::kLeft:
            // (Told now; its note need not stay, the journal itself does.)
            ReportRepair(repair, repairs);
            settled = false;
            break;
        case JournalOutcome::kBlocked:
            ReportRepair(repair, repairs);
            whole = false;
            settled = false;
            break;
        }
    }
    // The other folders of a commit repaired here: their journals are put right now too, not
    // when a save next goes there. (Once: their own commits' other folders wait for their visit.)
    static thread_local int depth = 0;
    if (depth == 0) {
        ++depth;
        for (std::size_t i = 0; i < others.size(); ++i) {
            const bool seen = SamePath(others[i], folder) ||
                              std::any_of(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const CString& o) { return SamePath(o, others[i]); });
            bool alsoSettled = true;
            if (!seen)
                RepairJournalsIn(PlainFolder(others[i]), repairs, moved, alsoSettled);
        }
        --depth;
    }
    return whole;
}

}  // namespace

bool RecoverFolderWhole(const CString& folder, std::vector<Repair>& repairs, bool* moved) {
    bool settled = true;
    return RepairJournalsIn(PlainFolder(folder), repairs, moved, settled);
}

bool RecoverNotedFolder(const CString& folderIn, unsigned long writer, std::vector<Repair>& repairs) {
    const CString folder = PlainFolder(folderIn);
    bool settled = true;
    if (!RepairJournalsIn(folder, repairs, nullptr, settled))
        return false;
    // What the ended writer's crashed writes left there, by their names, once no journal speaks
    // for the folder: its temporaries and empty probes go, a file it set aside comes back where
    // its place is empty (never removed: without a journal nothing says its new file is whole).
    // Names of any other process stay.
    if (!settled)
        return true;
    Finder finder;
    CString name;
    Status status;
    std::vector<CString> names;
    for (bool more = finder.First(folder + "\\*.~*", name, status, Finder::Detail::kKind); more;
         more = finder.Next(name, status))
        if (!status.folder && !status.link)
            names.push_back(name);
    finder.Close();
    for (const CString& each : names) {
        const CString path = folder + "\\" + each;
        unsigned long process = 0;
        int base = 0;
        if (ParseSiblingName(each, ".~tmp", process, base)) {
            if (process == writer && IsStale(path, process))
                RemoveFileItself(path, folder);
        } else if (ParseSiblingName(each, ".~probe", process, base)) {
            // A look at whether the folder takes a new file, cut short: always empty (one with
            // bytes is not the program's).
            if (process == writer && IsStale(path, process) && GetStatus(path, status) && !status.folder &&
                status.size == 0)
                RemoveFileItself(path, folder);
        } else if (ParseSiblingName(each, ".~old", process, base)) {
            const CString target = folder + "\\" + each.Left(base);
            if (process == writer && IsStale(path, process) && !Exists(target) && !IsLink(target))
                MoveEntry(path, target, folder);
        }
    }
    return true;
}

void NameCommitsLeftIn(const CString& folder, const std::string& identity, Repair& left) {
    const std::size_t before = left.left.size();
    for (const auto& found : StaleJournalsIn(folder)) {
        const CString& path = found.first;
        Journal journal;
        if (found.second || !ReadJournalAt(folder, path, journal) || journal.identity != identity)
            continue;
        left.left.push_back(path);
        NameOtherPartsLeft(journal, path, left.left);
        if (left.commit.empty())
            left.commit = journal.nonce;
    }
    if (left.left.size() == before)
        left.left.push_back(folder);
    left.why |= kLeftElsewhere;
}

std::vector<Repair> NameJournalsLeftIn(const CString& folderIn) {
    std::vector<Repair> repairs;
    CString folder = Backslashed(folderIn);
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    if (folder.IsEmpty())
        return repairs;
    Repair left;
    // (Not one a running program's commit holds: that save was not cut short.)
    for (const auto& found : StaleJournalsIn(folder))
        left.left.push_back(found.first);
    left.why = kLeftThroughLink;
    if (!left.left.empty())
        ReportRepair(left, repairs);
    return repairs;
}

std::vector<Repair> RecoverFolder(const CString& folder) {
    std::vector<Repair> repairs;
    RecoverFolderWhole(folder, repairs);
    return repairs;
}

}  // namespace FileSystem
