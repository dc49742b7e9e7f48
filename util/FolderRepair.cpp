// Putting a folder right after a crash: each journal found there is an interrupted commit,
// finished when every new file was in place and undone otherwise (with the journals of the
// same commit in other folders, as one); then what crashed writes left is cleared. A repair
// never goes through a link, and leaves a running program's journal and files alone.
#include "util/FolderRepair.h"

#include "util/FilePlatform.h"
#include "util/FileSystemInternal.h"
#include "util/ReplacementJournal.h"

#include <algorithm>
#include <string>

namespace FileSystem {

namespace {
void (*g_repairNotifier)(const Repair& repair) = nullptr;

// Whether path is a link itself, or one the platform shows as a plain entry.
bool IsLink(const CString& path) {
    Status status;
    return GetStatus(path, status) ? status.link || LeadsElsewhere(path) : false;
}

// The deepest folder holding both paths ("C:" when they share only the drive); empty when none.
CString CommonFolder(const CString& a, const CString& b) {
    CString common = FolderOf(a);
    const CString other = Backslashed(b);
    while (!common.IsEmpty()) {
        const CString prefix = common + "\\";
        if (other.GetLength() > prefix.GetLength() && other.Left(prefix.GetLength()).CompareNoCase(prefix) == 0)
            return common;
        common = FolderOf(common);
    }
    return common;
}

bool EntryDone(const JournalEntry& entry) {
    return entry.temporary.IsEmpty() ? !Exists(entry.target) : !Exists(entry.temporary) && Exists(entry.target);
}

// Puts the files of an interrupted commit right: finished keeps every new file (the old ones
// set aside go), else every old one comes back and the new ones go. Removals never follow a
// link. False when a file could not be moved: the journal stays for a later try.
bool RepairEntries(const std::vector<JournalEntry>& entries, const CString& folder, bool finished, int& step) {
    bool ok = true;
    for (const JournalEntry& entry : entries) {
        Faults().BeforeRepairStep(step++);
        const bool asideThere = !entry.aside.IsEmpty() && Exists(entry.aside);
        if (finished) {
            // Every new file was put in place. One gone since leaves its old file in its place,
            // never nothing.
            if (!entry.temporary.IsEmpty() && Exists(entry.temporary) &&
                RemoveFileItself(entry.temporary, folder) != Removal::kRemoved)
                ok = false;
            if (asideThere) {
                if (entry.temporary.IsEmpty() || Exists(entry.target)) {
                    if (RemoveFileItself(entry.aside, folder) != Removal::kRemoved)
                        ok = false;
                } else if (!MoveEntry(entry.aside, entry.target, folder)) {
                    ok = false;
                }
            }
            continue;
        }
        if (!entry.temporary.IsEmpty() && Exists(entry.temporary)) {
            // Never put in place: the new file goes, and the old one comes back below if it
            // had stepped aside.
            if (RemoveFileItself(entry.temporary, folder) != Removal::kRemoved)
                ok = false;
        } else if (!entry.temporary.IsEmpty() && Exists(entry.target) && (asideThere || entry.aside.IsEmpty())) {
            // The new file took the place of the old one (or of none): it goes.
            if (RemoveFileItself(entry.target, folder) != Removal::kRemoved)
                ok = false;
        }
        if (asideThere && !Exists(entry.target) && !MoveEntry(entry.aside, entry.target, folder))
            ok = false;
        if (asideThere && Exists(entry.aside))
            ok = false;
    }
    return ok;
}

enum class JournalOutcome {
    kRepaired,  // the files are whole again, the journals gone
    kNothing,   // cut short or damaged: nothing had moved yet; it is gone
    kBusy,      // a running program holds it (or another journal of its commit)
    kKept,      // not repaired (a link on its way, journals that do not agree, a file that
                // would not move): left for a later try, its files untouched by the clear-up
    kLeft,      // as kKept, nothing of it moved, and the user must hear of it (Repair::left)
};

struct ReadJournal {
    CString path;
    std::intptr_t held = 0;
    Journal journal;
};

// Repairs the interrupted commit of one journal, with every other journal of the same commit
// (a save across folders): they are held and read together and put right as one, old or new.
class JournalRepair {
public:
    JournalRepair(const CString& folder, const CString& path) : m_folder(folder), m_path(path) {}

    // kept receives the entries of journals left for later, whose files the clear-up leaves;
    // others the folders of the commit's other journals, once it is repaired.
    JournalOutcome Run(Repair& repair, std::vector<JournalEntry>& kept, std::vector<CString>& others) {
        JournalOutcome failure;
        if (!Hold(m_path, m_folder, failure)) {
            if (failure == JournalOutcome::kBusy)
                return failure;
            if (m_read.empty()) {
                // Not opened (a link of a journal's name, or one the system would not open):
                // left as it is, and the user hears of it.
                repair.left.push_back(m_path);
                return JournalOutcome::kLeft;
            }
            // Cut short or damaged: its commit had not moved anything yet.
            Release(true);
            return JournalOutcome::kNothing;
        }
        const std::vector<CString> parts = m_read.front().journal.parts;
        m_first = parts.empty() ? m_path : Backslashed(parts.front());
        if (!HoldOtherParts(parts, repair, failure))
            return Keep(failure, kept);
        if (!NamesStayBelowTheirFolders()) {
            repair.left.push_back(m_path);
            return Keep(JournalOutcome::kLeft, kept);
        }
        // A part of the commit that does not read as a journal never reached the disk whole:
        // the commit had not got as far as its flush, and nothing had moved.
        const bool finished = !m_unreadPart && CommitFinished();
        bool ok = true;
        int step = 0;
        for (const ReadJournal& journal : m_read)
            ok = RepairEntries(journal.journal.entries, FolderOf(journal.path), finished, step) && ok;
        repair.finished = finished;
        // What the folders hold now: a file the finished commit removed, or a new one that had
        // no earlier file and went with the undo, is named as removed, not as whole.
        for (const ReadJournal& journal : m_read)
            for (const JournalEntry& entry : journal.journal.entries)
                (Exists(entry.target) ? repair.files : repair.removed).push_back(entry.target);
        if (!ok)
            return Keep(JournalOutcome::kKept, kept);
        for (const ReadJournal& journal : m_read)
            if (!SamePath(journal.path, m_path))
                others.push_back(FolderOf(journal.path));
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
        journal.held = HoldJournal(journalPath, bytes, live);
        if (!journal.held) {
            failure = live ? JournalOutcome::kBusy : JournalOutcome::kKept;
            return false;
        }
        const bool parsed = ParseJournal(journalFolder, bytes.data(), bytes.size(), journal.journal);
        m_read.push_back(journal);
        failure = parsed ? JournalOutcome::kRepaired : JournalOutcome::kKept;
        return parsed;
    }

    // The other journals of a commit across folders, each held and read; false (with the
    // outcome) when one cannot be, or names another commit. A part is only reached on a path
    // without a link below the folder it shares with this journal, and is never a link itself.
    // One whose folder is gone (moved away since) is named in repair.left; one that is not
    // there in its folder was let go already (the first goes last).
    bool HoldOtherParts(const std::vector<CString>& parts, Repair& repair, JournalOutcome& failure) {
        failure = JournalOutcome::kKept;
        if (parts.empty())
            return true;
        if (std::none_of(parts.begin(), parts.end(), [&](const CString& part) { return SamePath(part, m_path); }))
            return false;
        for (const CString& partName : parts) {
            const CString part = Backslashed(partName);
            if (SamePath(part, m_path))
                continue;
            const CString shared = CommonFolder(m_path, part);
            if (shared.IsEmpty() || !NoLinkBelow(shared, part) || IsLink(part)) {
                repair.left.push_back(part);
                failure = JournalOutcome::kLeft;
                return false;
            }
            Status status;
            if (!GetStatus(part, status)) {
                if (!Exists(FolderOf(part)))
                    repair.left.push_back(part);
                continue;
            }
            if (status.folder) {
                repair.left.push_back(part);
                failure = JournalOutcome::kLeft;
                return false;
            }
            if (!Hold(part, FolderOf(part), failure)) {
                if (failure == JournalOutcome::kBusy)
                    return false;
                if (!SamePath(m_read.back().path, part) || !m_read.back().held) {
                    // Not opened at all: left as it is.
                    repair.left.push_back(part);
                    failure = JournalOutcome::kLeft;
                    return false;
                }
                m_unreadPart = true;
                continue;
            }
            // A journal counts only when it names the same commit's journals, in one order.
            const std::vector<CString>& its = m_read.back().journal.parts;
            failure = JournalOutcome::kKept;
            if (its.size() != parts.size() ||
                !std::equal(its.begin(), its.end(), parts.begin(), [](const CString& a, const CString& b) {
                    return SamePath(a, b);
                }))
                return false;
        }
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

    // The commit's mark decides; without it, a commit whose every new file was in place is
    // finished, any other is undone.
    bool CommitFinished() const {
        for (const ReadJournal& journal : m_read)
            if (SamePath(journal.path, m_first) && journal.journal.committed)
                return true;
        for (const ReadJournal& journal : m_read)
            for (const JournalEntry& entry : journal.journal.entries)
                if (!EntryDone(entry))
                    return false;
        return true;
    }

    // Left for a later try: its files stay out of the clear-up.
    JournalOutcome Keep(JournalOutcome outcome, std::vector<JournalEntry>& kept) {
        for (const ReadJournal& journal : m_read)
            kept.insert(kept.end(), journal.journal.entries.begin(), journal.journal.entries.end());
        Release(false);
        return outcome;
    }

    // The first journal of a commit goes last: while it is there, the others' fate is its.
    void Release(bool remove) {
        for (int pass = 0; pass < 2; ++pass)
            for (const ReadJournal& journal : m_read)
                if ((pass == 1) == SamePath(journal.path, m_first))
                    ReleaseHeldJournal(journal.held, journal.path, remove);
        m_read.clear();
    }

    CString m_folder;
    CString m_path;
    CString m_first;
    std::vector<ReadJournal> m_read;
    bool m_unreadPart = false;  // a part held that does not read as a journal
};

bool Referenced(const std::vector<JournalEntry>& kept, const CString& path) {
    for (const JournalEntry& entry : kept)
        if (entry.temporary.CompareNoCase(path) == 0 || entry.aside.CompareNoCase(path) == 0)
            return true;
    return false;
}

}  // namespace

namespace {
// Tells of a repair (or of what was left as found) and keeps it.
void Report(const Repair& repair, std::vector<Repair>& repairs) {
    TellOfRepair(repair);
    repairs.push_back(repair);
}
}  // namespace

void TellOfRepair(const Repair& repair) {
    if (g_repairNotifier)
        g_repairNotifier(repair);
}

bool RecoverFolderWhole(const CString& folderIn, std::vector<Repair>& repairs, bool* moved) {
    CString folder = Backslashed(folderIn);
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    if (folder.IsEmpty())
        return true;
    // Only plain files: a link or a folder of such a name is not one this program made (a link
    // named like a journal is named to the user, links found lists them).
    const auto list = [&folder](const char* pattern, std::vector<CString>* links) {
        std::vector<CString> names;
        Finder finder;
        CString name;
        Status status;
        for (bool more = finder.First(folder + "\\" + pattern, name, status, Finder::Detail::kKind); more;
             more = finder.Next(name, status)) {
            if (!status.folder && !status.link)
                names.push_back(name);
            else if (status.link && links)
                links->push_back(name);
        }
        return names;
    };
    // A folder that is itself a link leads elsewhere: its journals would move files there.
    // They are left as they are, and named.
    // The journals among found, left as they are and named.
    const auto leaveJournals = [&folder, &repairs](const std::vector<CString>& found) {
        Repair left;
        for (const CString& name : found) {
            unsigned long process = 0;
            int base = 0;
            if (ParseSiblingName(name, ".~jnl", process, base))
                left.left.push_back(folder + "\\" + name);
        }
        if (!left.left.empty())
            Report(left, repairs);
    };
    if (IsLink(folder)) {
        std::vector<CString> links;
        leaveJournals(list("*.~jnl*", &links));
        return true;
    }
    // One listing serves both steps unless a journal was there: its repair moves files.
    std::vector<CString> links;
    std::vector<CString> names = list("*.~*", &links);
    std::vector<JournalEntry> kept;
    std::vector<CString> others;  // the folders of the other journals of commits repaired here
    bool whole = true, busy = false, journals = false;
    leaveJournals(links);
    for (const CString& name : names) {
        unsigned long process = 0;
        int base = 0;
        if (!ParseSiblingName(name, ".~jnl", process, base))
            continue;
        journals = true;
        if (moved)
            *moved = true;
        // A commit's journals may lie side by side here: the repair of the first one releases
        // the others, which this listing still names. Gone now, they were put right with it.
        const CString journal = folder + "\\" + name;
        if (!Exists(journal) && !IsLink(journal))
            continue;
        Repair repair;
        switch (JournalRepair(folder, journal).Run(repair, kept, others)) {
        case JournalOutcome::kRepaired:
            Report(repair, repairs);
            break;
        case JournalOutcome::kBusy:
            busy = true;
            whole = false;
            break;
        case JournalOutcome::kKept:
            whole = false;
            break;
        case JournalOutcome::kLeft:
            // (Told now; its note need not stay, the journal itself does.)
            Report(repair, repairs);
            break;
        case JournalOutcome::kNothing:
            break;
        }
    }
    // A repair or commit another program runs here works with files whose own program may
    // have ended: their clear-up waits for a later look.
    if (busy)
        return whole;
    // What crashed writes left: a temporary never put in place goes; a file set aside goes when
    // its new file is in place and comes back when its place is empty. (All in this folder:
    // never through a link.)
    if (journals)
        names = list("*.~*", nullptr);
    for (const CString& name : names) {
        const CString path = folder + "\\" + name;
        unsigned long process = 0;
        int base = 0;
        if (Referenced(kept, path))
            continue;
        if (ParseSiblingName(name, ".~tmp", process, base)) {
            if (IsStaleWrite(path, process))
                RemoveFileItself(path, folder);
        } else if (ParseSiblingName(name, ".~old", process, base)) {
            if (!IsStale(path, process))
                continue;
            const CString target = folder + "\\" + name.Left(base);
            if (Exists(target) || IsLink(target)) {
                RemoveFileItself(path, folder);
            } else if (MoveEntry(path, target, folder)) {
                if (moved)
                    *moved = true;
            }
        }
    }
    // The other folders of a commit repaired here hold what its writes there left (all of it
    // when a journal there never got its bytes): they are cleared now too, not when a save
    // next goes there. (Once: their own commits' other folders wait for their visit.)
    static thread_local int depth = 0;
    if (depth == 0) {
        ++depth;
        for (std::size_t i = 0; i < others.size(); ++i) {
            const bool seen = SamePath(others[i], folder) ||
                              std::any_of(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const CString& o) { return SamePath(o, others[i]); });
            if (!seen)
                RecoverFolderWhole(others[i], repairs, moved);
        }
        --depth;
    }
    return whole;
}

std::vector<Repair> RecoverFolder(const CString& folder) {
    std::vector<Repair> repairs;
    RecoverFolderWhole(folder, repairs);
    return repairs;
}

CString RepairFileList(const Repair& repair, std::size_t room) {
    // Every folder is named, whole, in the order its files come; the names of its files follow
    // as many as fit, a count for the rest. The names go in by turns, one of each folder per
    // round, so that one folder's long list never crowds another out of the message.
    // The files that are there come first, then those that are not, then what was left as
    // found, on lines of their own.
    // (kind: 0 the files there, 1 those removed, 2 what was left as found)
    struct Group {
        CString folder;
        int kind;
        std::vector<CString> names;
        std::size_t shown = 0;
    };
    std::vector<Group> groups;
    for (const int kind : {0, 1, 2}) {
        for (const CString& file : kind == 0 ? repair.files : kind == 1 ? repair.removed : repair.left) {
            const CString folder = FolderOf(file);
            auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
                return g.kind == kind && g.folder.CompareNoCase(folder) == 0;
            });
            if (group == groups.end()) {
                groups.push_back(Group{folder, kind, {}, 0});
                group = groups.end() - 1;
            }
            group->names.push_back(NameOf(file));
        }
    }
    const auto line = [](const Group& group) {
        static const char* const kLead[] = {"", "Removed from ", "Left as found in "};
        CString text = CString(kLead[group.kind]) + group.folder + ":";
        for (std::size_t i = 0; i < group.shown; ++i)
            text += (i == 0 ? CString(" ") : CString(", ")) + group.names[i];
        const std::size_t rest = group.names.size() - group.shown;
        CString tail;
        if (rest > 0 && group.shown > 0)
            tail.Format(" and %u more", static_cast<unsigned>(rest));
        else if (rest > 0)
            tail.Format(rest == 1 ? " 1 file" : " %u files", static_cast<unsigned>(rest));
        return text + tail;
    };
    const auto whole = [&](std::size_t count) {
        CString text;
        for (std::size_t i = 0; i < count; ++i)
            text += (i == 0 ? CString() : CString("\n")) + line(groups[i]);
        return text;
    };
    // Folders that do not all fit even without their files' names: those that do, and how many
    // files the others hold.
    std::size_t named = groups.size();
    const auto others = [&](std::size_t count) {
        std::size_t files = 0;
        for (std::size_t i = count; i < groups.size(); ++i)
            files += groups[i].names.size();
        CString tail;
        const std::size_t folders = groups.size() - count;
        if (folders > 0)
            tail.Format("%s%u more file%s in %u other folder%s", count > 0 ? "\n" : "", static_cast<unsigned>(files),
                        files == 1 ? "" : "s", static_cast<unsigned>(folders), folders == 1 ? "" : "s");
        return tail;
    };
    while (named > 0 && static_cast<std::size_t>((whole(named) + others(named)).GetLength()) > room)
        --named;
    if (named < groups.size())
        return whole(named) + others(named);
    std::vector<bool> stopped(groups.size(), false);
    for (bool added = true; added;) {
        added = false;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            Group& group = groups[i];
            if (stopped[i] || group.shown == group.names.size())
                continue;
            ++group.shown;
            if (static_cast<std::size_t>(whole(groups.size()).GetLength()) > room) {
                --group.shown;
                stopped[i] = true;  // its later names stay counted, never shown past a gap
            } else {
                added = true;
            }
        }
    }
    return whole(groups.size());
}

void SetRepairNotifier(void (*notify)(const Repair& repair)) { g_repairNotifier = notify; }

}  // namespace FileSystem
