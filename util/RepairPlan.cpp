// The repair's plan (RepairSteps.h); Run takes the phases in order.
#include "util/RepairSteps.h"

#include "util/FileLayerCommits.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace FileSystem {

namespace {
// path, below the folder from, as it lies below the folder to.
CString InFolder(const CString& from, const CString& to, const CString& path) {
    const CString prefix = Backslashed(from) + "\\";
    const CString full = Backslashed(path);
    if (full.GetLength() <= prefix.GetLength() || full.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return CString();
    return Backslashed(to) + "\\" + full.Mid(prefix.GetLength());
}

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
    return InFolder(from, to, path);
}

// The bytes of the journal at path (past the largest a journal may be, no more), read from the
// file itself, never through a link in its place; false when it cannot be opened.
bool JournalBytesAt(const CString& path, std::string& bytes) {
    std::FILE* file = OpenFileItself(path);
    if (!file)
        return false;
    char buffer[65536];
    for (std::size_t got; bytes.size() <= kMaxJournalBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return true;
}

// A file at an entry's name that had one before the commit holds neither its old bytes nor its
// new ones: another program wrote it since.
bool ChangedSince(const JournalEntry& entry) {
    if (!entry.old.Known() || !Exists(entry.target))
        return false;
    return !Answers(entry.target, entry.old) && !Answers(entry.target, entry.fresh);
}
// Whether the file at path is a journal of the commit of nonce cut short as it was written: every
// whole line in it a line of that commit's signed under this installation's key, in order (at
// least one, or none in an empty file); check receives the size and sum of the bytes so read.
bool CutShortJournalOf(const CString& path, const std::string& nonce, FileCheck& check) {
    std::string bytes;
    if (!JournalBytesAt(path, bytes) || bytes.size() > kMaxJournalBytes)
        return false;
    // (A journal holds its lines twice: the second copy numbers them from 0 again.)
    std::size_t lines = 0, expected = 0;
    bool second = false;
    for (std::size_t at = 0, end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
        std::size_t index = 0;
        std::string fields;
        if (!ReadSignedLine(nonce, bytes.substr(at, end - at), index, fields))
            return false;
        if (index == 0 && expected > 0 && !second)
            second = true;
        else if (index != expected)
            return false;
        expected = index + 1;
    }
    check = FileCheck();
    check.size = static_cast<std::int64_t>(bytes.size());
    check.sum = ContentSum(bytes.data(), bytes.size());
    // (Killed before its first line was whole: an empty one holds nothing of anyone's.)
    return lines > 0 || bytes.empty();
}

// (A journal whose folder's files stand as no step of its commit leaves them.) Why nothing moves:
// a file of the save that another program changed since, where there is one (the user can act on
// that), else files that do not tell how far the save got.
unsigned WhyNotItsFolder(const Journal& journal) {
    // (A working file of the save, its temporary or its old file set aside, changed since counts
    // as much as a file at its name.)
    const auto changed = [](const JournalEntry& entry) {
        const auto differs = [](const CString& path, const FileCheck& check) {
            return !path.IsEmpty() && check.Known() && Exists(path) && !Answers(path, check);
        };
        return ChangedSince(entry) || differs(entry.temporary, entry.fresh) || differs(entry.aside, entry.old);
    };
    return std::any_of(journal.entries.begin(), journal.entries.end(), changed) ? kLeftChanged : kLeftUnsettled;
}
}  // namespace

bool ReadJournalAt(const CString& folder, const CString& path, Journal& journal, bool unsignedToo) {
    std::string bytes;
    if (!JournalBytesAt(path, bytes))
        return false;
    return ParseJournal(folder, bytes.data(), bytes.size(), journal) ||
           (unsignedToo && ReadJournalUnsigned(folder, bytes.data(), bytes.size(), journal));
}

bool JournalOfCommitAt(const CString& path, const std::string& nonce) {
    Journal journal;
    return ReadJournalAt(FolderOf(path), path, journal) && journal.nonce == nonce;
}

void PlanEntries(const std::vector<JournalEntry>& entries, bool finished, std::vector<RepairStep>& steps) {
    for (const JournalEntry& entry : entries) {
        const bool tempThere = !entry.temporary.IsEmpty() && Exists(entry.temporary);
        const bool asideThere = !entry.aside.IsEmpty() && Exists(entry.aside);
        const bool targetThere = Exists(entry.target);
        if (tempThere)
            steps.push_back({entry.temporary, CString(), entry.fresh});
        if (finished) {
            // Every new file was put in place. One gone since leaves its old file in its place,
            // never nothing.
            if (asideThere)
                steps.push_back({entry.aside, entry.temporary.IsEmpty() || targetThere ? CString() : entry.target,
                                 entry.old});
            continue;
        }
        // The new file took the place of the old one (or of none): it goes, when it is the file
        // the commit wrote.
        if (!tempThere && !entry.temporary.IsEmpty() && targetThere && (asideThere || entry.aside.IsEmpty()))
            steps.push_back({entry.target, CString(), entry.fresh});
        if (asideThere)
            steps.push_back({entry.aside, entry.target, entry.old});
    }
}

bool PlanWhollyOld(const Journal& journal, std::vector<RepairStep>& steps) {
    steps.clear();
    if (journal.committed || journal.incomplete)
        return false;
    for (const JournalEntry& entry : journal.entries) {
        const bool there = Exists(entry.target);
        const bool asideThere = !entry.aside.IsEmpty() && Exists(entry.aside);
        const bool tempThere = !entry.temporary.IsEmpty() && Exists(entry.temporary);
        if (!asideThere) {
            // Not set aside yet: its place holds its old file (or none), else the commit passed
            // its mark (the old files go only after it) or the file changed since.
            if (entry.aside.IsEmpty() ? !there : there && Answers(entry.target, entry.old))
                continue;
            if (!entry.aside.IsEmpty() || tempThere || !there)
                return false;
            // A file the commit added, in its place: it goes back to its working name.
            steps.push_back({entry.target, entry.temporary, entry.fresh});
            continue;
        }
        if (there) {
            // The new file in its place: back to its working name, which must be free.
            if (entry.temporary.IsEmpty() || tempThere)
                return false;
            steps.push_back({entry.target, entry.temporary, entry.fresh});
        }
        steps.push_back({entry.aside, entry.target, entry.old});
    }
    return true;
}

bool CommitPassedItsMark(const CString& path, const Journal& journal) {
    if (journal.committed || journal.incomplete)
        return true;
    if (journal.parts.empty() || SamePath(Backslashed(journal.parts.front()), Backslashed(journal.self)))
        return false;
    // (A part of a commit across folders.) Its first journal carries the mark: only one found where
    // the commit wrote it, of this commit and unmarked, says the commit did not pass it.
    const CString first = Backslashed(journal.parts.front());
    if (IsLinkEntry(first) || SamePath(first, path))
        return true;
    std::string bytes;
    if (!JournalBytesAt(first, bytes))
        return true;
    Journal its;
    return !ReadJournalUnsigned(FolderOf(first), bytes.data(), bytes.size(), its) || its.nonce != journal.nonce ||
           its.committed || its.incomplete;
}

namespace repair {

// The steps of RepairSteps.h, in order.
Outcome JournalRepair::Run(Repair& repair, std::vector<CString>& others) {
    // 1. Not opened (a link of a journal's name), or not a journal this installation wrote
    // (another key or none, a copy from elsewhere, made by hand, an earlier format, damaged).
    Outcome outcome;
    if (!Hold(m_path, m_folder, outcome)) {
        if (outcome == Outcome::kBusy)
            return outcome;
        return m_read.empty() ? Leave(repair, {m_path}, kLeftThroughLink) : PutBackUnverified(repair);
    }
    repair.commit = m_read.front().journal.nonce;
    repair.what = m_read.front().journal.what;
    // 2. What it checks and moves is below the folders held, never through one swapped for a
    // link meanwhile.
    if (!ThisCommits(repair, outcome))
        return Refused(repair, outcome);
    FolderHold hold;
    if (!HoldFolders(hold))
        return Leave(repair, {m_path}, kLeftThroughLink);
    const FolderHold::Use use(hold);
    // 3, 4.
    if (!PlanSteps(repair, outcome) || !CheckPlan())
        return Refused(repair, outcome);
    // 5, 6.
    if (!Act())
        return Keep(Outcome::kKept);
    // 8 (what the box will say, from the files as they are now), then 7.
    const bool keepFirst = Tell(repair, others);
    ReadEveryFolder(repair);
    // (The first journal kept, each folder by its own journal: the others read its folder's way.)
    if (m_keptForParts || (keepFirst && SamePath(m_path, m_first)))
        RecordKeptWay();
    Release(true, keepFirst);
    return Outcome::kRepaired;
}

// Holds and reads one journal; false with the outcome when it is held elsewhere, cannot be
// opened (a link of a journal's name among them), or does not read as a journal (then it is
// held all the same).
bool JournalRepair::Hold(const CString& journalPath, const CString& journalFolder, Outcome& failure) {
    std::string bytes;
    bool live = false;
    ReadJournal journal;
    journal.path = journalPath;
    m_touched.push_back(journalPath);
    journal.held = HoldJournal(journalPath, bytes, live);
    if (!journal.held) {
        failure = live ? Outcome::kBusy : Outcome::kKept;
        return false;
    }
    const bool parsed = ParseJournal(journalFolder, bytes.data(), bytes.size(), journal.journal);
    journal.unread = !parsed;
    journal.lineEnded = !bytes.empty() && bytes.back() == '\n';
    if (!parsed)
        ReadJournalUnsigned(journalFolder, bytes.data(), bytes.size(), journal.unverified);
    m_read.push_back(journal);
    failure = parsed ? Outcome::kRepaired : Outcome::kKept;
    return parsed;
}

// The other journals of the commit: each looked for where the commit wrote it and, when this
// journal's folder moved, where it lies from here as it lay from there; only in a folder of the
// identity it recorded, and only with the commit's nonce, its own recorded path and the same
// parts. One found nowhere is named (m_unreached).
bool JournalRepair::HoldOtherParts(Repair& repair, Outcome& failure) {
    failure = Outcome::kKept;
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
                failure = Leave(repair, {part}, kLeftThroughLink);
                return false;
            }
            if (!Hold(part, FolderOf(part), failure)) {
                if (failure == Outcome::kBusy)
                    return false;
                if (!SamePath(m_read.back().path, part) || !m_read.back().held) {
                    failure = Leave(repair, {part}, kLeftNotOurs);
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
            // (As for this journal's own folder: ThisCommits.) A folder that keeps no time of its
            // own, where the journal was carried without the files as the commit left them, is
            // not the commit's: nothing of the commit moves, here or there.
            if (!StandsForItsFolder(its)) {
                m_refused = WhyNotItsFolder(its);
                return false;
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
            failure = Leave(repair, {m_path, copyThere}, kLeftDisagree);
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
    failure = Outcome::kRepaired;
    return true;
}

// The journal read is this commit's: its folder is the one the journal was written in, whatever
// its path is now (a rename keeps a folder's identity, a copy or a restore does not, and a link
// leads to the identity of where it leads), and its name the one the commit gave it (a copy
// beside it, or one renamed, is not the commit's); its other journals are this commit's; and
// every file they name lies below its journal's folder.
bool JournalRepair::ThisCommits(Repair& repair, Outcome& outcome) {
    const Journal& own = m_read.front().journal;
    if (FolderIdentity(m_folder) != own.identity || NameOf(Backslashed(own.self)).CompareNoCase(NameOf(m_path)) != 0) {
        outcome = PutBackOnly(repair);
        return false;
    }
    // Where the system keeps no time for the folder, a folder made again where it was, or a second
    // volume's, reads like it: a journal carried there alone is told apart by the folder's files,
    // which stand as no step of the commit leaves them. Nothing moves on its word.
    if (!StandsForItsFolder(own)) {
        m_refused = WhyNotItsFolder(own);
        return false;
    }
    m_moved = !SamePath(own.self, m_path);
    m_first = own.parts.empty() ? m_path : CString();
    // Nor does one such folder decide another's fate: a made-again folder (or a second volume's)
    // holding a copy of the journal with every working file beside it reads exactly like the
    // commit's. So unless every folder of the commit keeps its time, each goes by its own journal.
    m_alone = !own.parts.empty() &&
              (!IdentityProven(own.identity) || std::any_of(own.partIdentities.begin(), own.partIdentities.end(),
                          [&](const std::string& identity) { return !IdentityProven(identity); }));
    if (!HoldOtherParts(repair, outcome))
        return false;
    if (!NamesStayBelowTheirFolders()) {
        outcome = Leave(repair, {m_path}, kLeftThroughLink);
        return false;
    }
    return true;
}

// Whether the journal's folder holds every file of the commit, by its recorded size and sum, as
// one step of the commit leaves them all. Its steps: the new files staged; the old ones set aside,
// the new ones put in place, and after the mark the old ones removed, each one by one. An entry's
// files stand at a stage (0 staged, 1 set aside, 2 in place, 3 its old file gone); a step leaves
// those before a point at the later stage, the rest at the earlier one. Any other state is no
// step's: the folder may be another that reads alike, and nothing moves on the journal's word.
// stagedOnly: the first step alone (every new file staged, nothing else moved yet).
bool JournalRepair::FilesStandAsItLeftThem(const Journal& journal, bool stagedOnly) {
    const auto absent = [](const CString& path) { return path.IsEmpty() || (!Exists(path) && !IsLinkEntry(path)); };
    const auto holds = [](const CString& path, const FileCheck& check) { return !path.IsEmpty() && Answers(path, check); };
    // Which stages each entry's files match (bit n: stage n).
    std::vector<unsigned> matches;
    for (const JournalEntry& entry : journal.entries) {
        const bool hasTemp = !entry.temporary.IsEmpty(), hasAside = !entry.aside.IsEmpty();
        const bool tempFresh = hasTemp && holds(entry.temporary, entry.fresh), tempGone = absent(entry.temporary);
        const bool asideOld = hasAside && holds(entry.aside, entry.old), asideGone = absent(entry.aside);
        const bool targetGone = absent(entry.target);
        const bool targetOld = hasAside && holds(entry.target, entry.old);
        const bool targetNew = hasTemp ? holds(entry.target, entry.fresh) : targetGone;
        unsigned stages = 0;
        if ((hasTemp ? tempFresh : tempGone) && (hasAside ? targetOld : targetGone) && asideGone)
            stages |= 1u << 0;
        if ((hasTemp ? tempFresh : tempGone) && targetGone && (hasAside ? asideOld : asideGone))
            stages |= 1u << 1;
        if (tempGone && targetNew && (hasAside ? asideOld : asideGone))
            stages |= 1u << 2;
        if (tempGone && targetNew && asideGone)
            stages |= 1u << 3;
        matches.push_back(stages);
    }
    // Each step: the entries before point at the stage after, the rest at the one before (an
    // entry the step does not concern at the stage that stands for it through the whole phase).
    const std::size_t n = journal.entries.size();
    for (int phase = 0; phase < (stagedOnly ? 1 : 3); ++phase)
        for (std::size_t point = 0; point <= (stagedOnly ? 0 : n); ++point) {
            bool all = true;
            for (std::size_t i = 0; i < n && all; ++i) {
                const JournalEntry& entry = journal.entries[i];
                const bool concerned = phase == 1 ? !entry.temporary.IsEmpty() : !entry.aside.IsEmpty();
                const int before = phase == 0 ? 0 : phase == 1 ? (entry.aside.IsEmpty() ? 0 : 1) : 2;
                const int stage = concerned && i < point ? (phase == 0 ? 1 : phase == 1 ? 2 : 3)
                                  : concerned || phase != 1 ? before
                                                            : 2;  // (a file the save removes: set aside, so in place)
                all = (matches[i] >> stage) & 1u;
            }
            if (all)
                return true;
        }
    return false;
}

// (A first journal a repair kept for the commit's other folders, its way recorded.) No working
// file is left, and each place holds what that way leaves there: put back, its old file (or
// nothing); completed, its new file (or its old one, the new one gone before; or nothing).
bool JournalRepair::FilesStandAsKept(const Journal& journal) {
    const auto there = [](const CString& path) { return !path.IsEmpty() && Exists(path); };
    for (const JournalEntry& entry : journal.entries) {
        if (there(entry.temporary) || there(entry.aside))
            return false;
        const bool old = !entry.aside.IsEmpty() && Answers(entry.target, entry.old);
        if (journal.kept == KeptWay::kPutBack ? !(entry.aside.IsEmpty() ? !there(entry.target) : old)
                                              : !(entry.temporary.IsEmpty() ? !there(entry.target)
                                                                             : Answers(entry.target, entry.fresh) || old))
            return false;
    }
    return true;
}

// Whether the journal's folder may be the one it speaks for. Where the folder keeps its time, its
// identity says so; else its files must stand as a step of the commit left them, or, in a first
// journal kept with the way its folder went, as that way left them (and nothing else will do).
bool JournalRepair::StandsForItsFolder(const Journal& journal) {
    if (IdentityProven(journal.identity))
        return true;
    return journal.kept != KeptWay::kNone ? FilesStandAsKept(journal) : FilesStandAsItLeftThem(journal);
}

// Every file a journal names lies in its folder, no link on the way, and none is a link the
// platform shows as a plain file: the primitives would refuse each such step, and a commit half
// put right is no better than none.
bool JournalRepair::NamesStayBelowTheirFolders() const {
    for (const ReadJournal& journal : m_read) {
        const CString journalFolder = FolderOf(journal.path);
        for (const JournalEntry& entry : journal.journal.entries)
            for (const CString* name : {&entry.target, &entry.temporary, &entry.aside})
                if (!name->IsEmpty() && (!NoLinkBelow(journalFolder, *name) || LeadsElsewhere(*name)))
                    return false;
    }
    return true;
}

// Holds the folder of each journal read, the folders below it its files lie in, and the
// folders of the parts whose journal is gone; false when one cannot be held, or a journal's
// folder held is not the one its journal recorded.
bool JournalRepair::HoldFolders(FolderHold& hold) const {
    for (const ReadJournal& journal : m_read) {
        if (journal.unread)
            continue;
        const CString folder = FolderOf(journal.path);
        if (!hold.Hold(folder) || FolderIdentity(folder) != journal.journal.identity)
            return false;
        std::vector<CString> below;
        for (const JournalEntry& entry : journal.journal.entries) {
            const CString its = FolderOf(entry.target);
            if (!SamePath(its, folder) && !Among(below, its)) {
                below.push_back(its);
                hold.Hold(its, folder);  // (one it cannot reach fails its files' moves)
            }
        }
    }
    for (const auto& gone : m_partGone)
        hold.Hold(gone.second);
    return true;
}

// The first journal is here, and its mark says every new file was in place.
bool JournalRepair::FirstMarked() const {
    for (const ReadJournal& journal : m_read)
        if (SamePath(journal.path, m_first) && journal.journal.committed)
            return true;
    return false;
}

// The first journal is here without a mark (nor a line that says its folder was completed).
bool JournalRepair::FirstUnmarked() const {
    for (const ReadJournal& journal : m_read)
        if (SamePath(journal.path, m_first) && !journal.unread)
            return !journal.journal.committed && journal.journal.kept != KeptWay::kCompleted;
    return false;
}

// (Without a mark that counts.) An old file the commit set aside is gone while the new one is in
// its place (or nothing, for a file it removed): the old files go only after the mark.
bool JournalRepair::PastTheMark() const {
    for (const ReadJournal& journal : m_read)
        for (const JournalEntry& entry : journal.journal.entries) {
            // (An entry whose new bytes are its old ones tells nothing either way.)
            if (entry.aside.IsEmpty() || !entry.old.Known() || entry.fresh == entry.old || Exists(entry.aside))
                continue;
            if (entry.temporary.IsEmpty() ? !Exists(entry.target) : !Exists(entry.temporary) && Answers(entry.target, entry.fresh))
                return true;
        }
    return false;
}

// (A marked first journal.) An old file of the first folder is gone: the commit removes them
// only once every other part's journal is gone, so no part of it waits to be finished. (Not where
// a repair kept the journal for a part out of reach, its way recorded: that repair removed them.)
bool JournalRepair::FirstFolderPastItsParts() const {
    for (const ReadJournal& journal : m_read)
        if (SamePath(journal.path, m_first) && journal.journal.kept == KeptWay::kNone)
            for (const JournalEntry& entry : journal.journal.entries)
                if (!entry.aside.IsEmpty() && !Exists(entry.aside))
                    return true;
    return false;
}

// (A marked first journal.) A folder of the commit whose journal is gone holds its old files
// again: it was put back while this journal was out of reach (a commit done with a folder
// leaves its new files there), so this folder goes back too. Each file answers to its new or
// its old version or to neither (changed since); only old ones, and none new, say so.
bool JournalRepair::PartPutBack() const {
    for (const auto& gone : m_partGone) {
        bool old = false, fresh = false;
        for (const JournalEntry& entry : PartEntries(gone)) {
            if (entry.target.IsEmpty())
                return false;
            const Told told = WhatTheFilesTell(entry);
            old |= told == Told::kOld;
            fresh |= told == Told::kNew;
        }
        if (old && !fresh)
            return true;
    }
    return false;
}

// (Every journal of the commit read and its folders held.) A record lost in both copies: what
// the commit did is not all known, so nothing of it moves. (A part whose journal does not read is
// left as found, named; the others go the commit's way.) Else the way: forward when the first
// journal's mark says so (unless a folder of the commit was put back meanwhile), or when an old
// file is gone already (they go only after the mark); else back. Then its steps.
bool JournalRepair::PlanSteps(Repair& repair, Outcome& outcome) {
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
        outcome = Leave(repair, AllRead(), kLeftNotOurs);
        return false;
    }
    if (m_alone && m_first.IsEmpty() && !PastTheMark()) {
        // (A part whose first journal, which carries the mark, is not where the commit wrote it.)
        // What stands there may be another folder, and this folder's own files do not tell how far
        // the commit got: turned back, it could be the half of a commit past its mark. Nothing
        // moves; the user hears where its files are, and where the first journal was expected.
        repair.left.clear();
        repair.unreached = m_unreached;
        m_refused = kLeftUnsettled;
        return false;
    }
    if (m_alone && FirstMarked() && PartPutBack()) {
        // A folder without a journal of its own, which may be another folder standing where the
        // commit's was, says the commit was put back there: its word does not turn this folder's
        // way, nor does the mark decide that folder. Nothing moves.
        m_refused = kLeftUnsettled;
        return false;
    }
    if (!m_read.front().journal.parts.empty() && FirstUnmarked() && PastTheMark()) {
        // (A commit across folders.) Its first journal is here and carries no mark: the commit
        // never passed it, and no step before it removes an old file. A folder whose old files
        // are gone all the same (one made again, or a second volume's, holding the whole new
        // version) cannot be put back, and putting the others back would take the commit two
        // ways: nothing moves. (In one folder, its files alone decide: nothing else can differ.)
        m_refused = kLeftUnsettled;
        return false;
    }
    m_finished = FirstMarked() ? !PartPutBack() : PastTheMark();
    // Where each folder goes by its own journal, a file of the save another program changed since,
    // in any folder of the commit: no step may take it, but neither way leaves its folder as the
    // other folders' repairs will find it, so nothing of the commit moves. (A repair of the whole
    // commit at once puts back around it.)
    if (m_alone && std::any_of(m_read.begin(), m_read.end(), [](const ReadJournal& journal) {
            return std::any_of(journal.journal.entries.begin(), journal.journal.entries.end(), ChangedSince);
        })) {
        m_refused = kLeftChanged;
        return false;
    }
    m_steps.assign(m_read.size(), std::vector<RepairStep>());
    for (std::size_t k = 0; k < m_read.size(); ++k)
        PlanEntries(m_read[k].journal.entries, m_finished, m_steps[k]);
    // What the commit staged in a folder whose journal was never made (or is gone), as the first
    // journal records it.
    const std::size_t told = repair.left.size();
    m_staged = PlanStagedInPartsGone(repair.left);
    if (repair.left.size() > told)
        repair.why |= kLeftUnsettled;
    // (The other parts' journals go before any old file of the first folder: one of those gone,
    // no part waits for the first journal any more.)
    m_partsReleased = FirstFolderPastItsParts();
    return true;
}

// (Folders of the commit whose journal is not there.) The new files the first journal
// records of each that are still staged there, each answering what was recorded of it. Where each
// folder goes by its own journal, another folder's go only while its files of the part stand as
// the commit staged them (the part's journal, made after, never there); else nothing of the part
// moves, and left receives them.
std::vector<std::pair<CString, std::vector<RepairStep>>> JournalRepair::PlanStagedInPartsGone(
    std::vector<CString>& left) const {
    std::vector<std::pair<CString, std::vector<RepairStep>>> staged;
    const Journal& own = m_read.front().journal;
    for (const auto& gone : m_partGone) {
        Journal part;
        part.entries = PartEntries(gone);
        const bool asStaged = !m_alone || SamePath(gone.second, m_folder) || FilesStandAsItLeftThem(part, true);
        std::vector<RepairStep> steps;
        for (const JournalEntry& entry : part.entries)
            if (!entry.temporary.IsEmpty() && Exists(entry.temporary) && Answers(entry.temporary, entry.fresh))
                steps.push_back({entry.temporary, CString(), entry.fresh});
        // A journal of the part cut short as it was made: a temporary of the journal's name whose
        // every whole line is this commit's, signed under this installation's key.
        const CString journal = InFolder(FolderOf(own.parts[gone.first]), gone.second, own.parts[gone.first]);
        unsigned long writer = 0, process = 0;
        int base = 0;
        Finder finder;
        CString name;
        Status status;
        FileCheck check;
        if (!journal.IsEmpty() && ParseSiblingName(NameOf(journal), ".~jnl", writer, base))
            for (bool more = finder.First(journal + ".~tmp*", name, status, Finder::Detail::kKind); more;
                 more = finder.Next(name, status))
                if (!status.folder && !status.link && ParseSiblingName(name, ".~tmp", process, base) &&
                    process == writer && SamePath(gone.second + "\\" + name.Left(base), journal) &&
                    CutShortJournalOf(gone.second + "\\" + name, own.nonce, check))
                    steps.push_back({gone.second + "\\" + name, CString(), check});
        if (!asStaged)
            for (const RepairStep& step : steps)
                left.push_back(step.path);
        else if (!steps.empty())
            staged.emplace_back(gone.second, steps);
    }
    return staged;
}

// (A folder of the commit whose journal is not there: the part, its folder now.) The files the
// first journal records of it, their names as they lie in that folder now (a target that does not
// lie below the part's folder: empty).
std::vector<JournalEntry> JournalRepair::PartEntries(const std::pair<std::size_t, CString>& gone) const {
    std::vector<JournalEntry> entries;
    const Journal& own = m_read.front().journal;
    const CString from = FolderOf(own.parts[gone.first]);
    for (const PartFile& file : own.partFiles)
        if (file.part == gone.first) {
            entries.push_back(file.entry);
            for (CString* name : {&entries.back().target, &entries.back().temporary, &entries.back().aside})
                if (!name->IsEmpty())
                    *name = InFolder(from, gone.second, *name);
        }
    return entries;
}

}  // namespace repair
}  // namespace FileSystem
