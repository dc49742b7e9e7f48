// The repair's tell (RepairSteps.h): each folder read back after the act, the note, the box.
#include "util/RepairSteps.h"

#include "util/FileLayerCommits.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace FileSystem {

namespace {
void (*g_repairNotifier)(const Repair& repair) = nullptr;
// How many TellTogether live on this thread: while any does, a repair reported waits.
thread_local int g_tellingTogether = 0;
// The journals this process told of as not found: a repair that finds one where it is now is
// told (one box says where it is); one of an earlier start's says nothing more.
std::vector<CString> g_unreachedToldHere;
// The journals this process put right where their folders moved to (as their commits recorded
// them): another folder's repair of the commit does not name them as not found.
std::vector<CString> g_putRightWhereMovedHere;

// The words a repair's lines speak of its commit in. A copy of the template library (its journal
// records it as one) is told as that: the user saved nothing then; any other commit as a save.
struct CommitWords {
    // A folder's reading (ReadLine): "In <folder>:" the new version of, the earlier version
    // of, changed since; "not in place: <name>" where the new, or the earlier, version is.
    const char* newOf;
    const char* oldOf;
    const char* changedSince;
    const char* newIsIn;
    const char* oldIsIn;
    // Why it was left as found, and what to do (WhyLeft), where that names the commit.
    const char* whyChanged;
    const char* todoChanged;
    const char* whyUnsettled;
    const char* whyNotOurs;
    const char* whyElsewhere;
    const char* whyDisagree;
    const char* todoDisagree;
    // A folder of it not reached (RepairFileList).
    const char* otherStands;
    const char* todoUnreached;
};

const CommitWords kSaveWords = {
    " the save's version of ",
    " the earlier version of ",
    " changed since the save: ",
    " (the save's version is in ",
    " (its earlier version is in ",
    "a file of this save was changed, moved or replaced after the save was cut short, and putting the save right "
    "would overwrite it.",
    "keep the version of each file you want under its own name and delete the other versions; or move the file in "
    "the way elsewhere and start Barwright again, which then puts the save right.",
    "its files do not show how far the save got (its record may have been restored or copied on its own).",
    "its record cannot be read as one this installation wrote (it is damaged, of an earlier version, or written "
    "with another key: a copy, or the program's settings folder replaced).",
    "its record was written in another folder or under another name (this one is a copy or a restore of it).",
    "two copies of the same save's folders would be put right two ways.",
    "keep the copy you want; delete the records of the other.",
    "Another folder stands where this save's folder was expected: ",
    "What to do: a folder of this save that was not found where it was expected needs nothing if it was deleted. "
    "If it was moved or renamed, Barwright puts it right the same way when it next saves into it, or starts with "
    "it, where it is now.",
};

const CommitWords kLibraryCopyWords = {
    " the copy's version of ",
    " the library's earlier version of ",
    " changed since the copy: ",
    " (the copy's version is in ",
    " (its earlier version is in ",
    "a file of this copy was changed, moved or replaced after the copy was cut short, and putting the copy right "
    "would overwrite it.",
    "keep the version of each file you want under its own name and delete the other versions; or move the file in "
    "the way elsewhere and start Barwright again, which then puts the copy right.",
    "its files do not show how far the copy got (its record may have been restored or duplicated on its own).",
    "its record cannot be read as one this installation wrote (it is damaged, of an earlier version, or written "
    "with another key: a duplicate of its folder, or the program's settings folder replaced).",
    "its record was written in another folder or under another name (this one is a duplicate or a restore of it).",
    "a folder of this copy and a duplicate of that folder would be put right two ways.",
    "keep the one you want; delete the records of the other.",
    "Another folder stands where this copy's folder was expected: ",
    "What to do: a folder of this copy that was not found where it was expected needs nothing if it was deleted. "
    "If it was moved or renamed, Barwright puts it right the same way when it next writes into it, or starts with "
    "it, where it is now.",
};

const CommitWords& WordsOf(const std::string& what) {
    return what == kCommitOfLibraryCopy ? kLibraryCopyWords : kSaveWords;
}

// Adds each of more to paths unless they hold it already.
void AddEachOnce(std::vector<CString>& paths, const std::vector<CString>& more) {
    for (const CString& path : more)
        AddOnce(paths, path);
}

void Compose(FolderRead& read);

// The readings of a folder made one: each file's reading taken later (after a later repair of the
// start) replaces an earlier one of it, and the files only an earlier reading names stay (a folder
// of two journals of one commit: what each journal's reading found).
void MergeRead(std::vector<FolderRead>& into, const std::vector<FolderRead>& later) {
    for (const FolderRead& read : later) {
        const auto same = std::find_if(into.begin(), into.end(), [&](const FolderRead& each) {
            return SamePath(each.folder, read.folder);
        });
        if (same == into.end()) {
            into.push_back(read);
            continue;
        }
        if (same->files.empty() || read.files.empty()) {
            *same = read;
            continue;
        }
        for (const FolderRead::File& file : read.files) {
            const auto its = std::find_if(same->files.begin(), same->files.end(),
                                          [&](const FolderRead::File& each) { return SamePath(each.name, file.name); });
            if (its == same->files.end())
                same->files.push_back(file);
            else
                *its = file;
        }
        Compose(*same);
    }
}

// The repairs of one commit told as one (OneRepairPerCommit); partsOnly: only those that put it
// right in full, each in its own folders, the same way (the visits of one start's folder).
std::vector<Repair> Merged(const std::vector<Repair>& repairs, bool partsOnly) {
    const auto part = [](const Repair& repair) { return repair.acted && repair.left.empty() && repair.unreached.empty(); };
    std::vector<Repair> told;
    for (const Repair& repair : repairs) {
        const auto same = std::find_if(told.begin(), told.end(), [&](const Repair& earlier) {
            return !repair.commit.empty() && earlier.commit == repair.commit &&
                   (partsOnly ? part(earlier) && part(repair) && earlier.finished == repair.finished
                              : !earlier.acted || !repair.acted || earlier.finished == repair.finished);
        });
        if (same == told.end()) {
            told.push_back(repair);
            continue;
        }
        if (repair.acted)
            same->finished = repair.finished;
        same->acted |= repair.acted;
        AddEachOnce(same->left, repair.left);
        AddEachOnce(same->unreached, repair.unreached);
        AddEachOnce(same->otherThere, repair.otherThere);
        same->why |= repair.why;
        same->foundMoved.insert(same->foundMoved.end(), repair.foundMoved.begin(), repair.foundMoved.end());
        if (same->leftNote.IsEmpty())
            same->leftNote = repair.leftNote;
        if (same->what.empty())
            same->what = repair.what;
        MergeRead(same->read, repair.read);
    }
    // A folder told of as not found, found where it is now by another visit: named where it is.
    for (Repair& repair : told) {
        std::vector<CString> unreached;
        for (const CString& journal : repair.unreached)
            if (std::none_of(repair.foundMoved.begin(), repair.foundMoved.end(),
                             [&](const auto& found) { return SamePath(found.first, journal); }))
                unreached.push_back(journal);
        repair.unreached.swap(unreached);
    }
    return told;
}

// What was left as found and told already: a journal left stays, and is not told again at every
// start. The note keeps one path a line, for the user to read again.
bool ToldBefore(const std::string& told, const CString& path) {
    // A whole line of the note, the path in any spelling of it (Windows names a file in any
    // case, and with either slash).
    const std::size_t length = static_cast<std::size_t>(path.GetLength());
    for (std::size_t at = 0, end; (end = told.find("\r\n", at)) != std::string::npos; at = end + 2)
        if (end - at == length && SamePath(CString(told.substr(at, length).c_str()), path))
            return true;
    return false;
}

std::string ReadNote(const CString& note) {
    std::string text;
    if (std::FILE* file = OpenStream(note, "rb")) {
        char buffer[4096];
        for (std::size_t got; text.size() < kMaxJournalBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// The note with text as its whole content, through a temporary beside it and a rename.
bool WriteNote(const CString& note, const std::string& text) {
    const CString temporary = UniqueSiblingName(note, ".~tmp");
    std::FILE* file = CreateNewStream(temporary);
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && FlushToDisk(file);
    const bool closed = std::fclose(file) == 0;
    const bool placed = written && closed && (Exists(note) ? ReplaceEntry(temporary, note) : MoveEntry(temporary, note));
    if (!placed)
        RemoveFileItself(temporary);
    return placed;
}

// How the note keeps a journal of a commit that was not reached (a path alone is one left as
// found).
const char kUnreachedLine[] = "Not found where it was expected: ";
// And a journal of a commit that stopped and told the user itself (its save's message said where
// each file it could not put back is): a repair of it that puts them back carries that on.
const char kToldBySaveLine[] = "Told by its save: ";

// Drops from paths what was told before (and what it names twice); answers whether any is left.
bool KeepNew(const std::string& told, std::vector<CString>& paths, const CString& lead) {
    std::vector<CString> fresh;
    for (const CString& path : paths)
        if (!ToldBefore(told, lead + path))
            AddOnce(fresh, path);
    paths.swap(fresh);
    return !paths.empty();
}

// Drops from repair what was left as found, or not reached, and told before, and keeps what is
// new in the note.
void KeepLeftInNote(Repair& repair) {
    const CString note = LeftAsFoundNote();
    if (note.IsEmpty() || (repair.left.empty() && repair.unreached.empty()))
        return;
    std::string told = ReadNote(note);
    const bool hadLeft = !repair.left.empty();
    const bool left = KeepNew(told, repair.left, CString());
    const bool unreached = KeepNew(told, repair.unreached, kUnreachedLine);
    if (hadLeft && !left) {
        // All of it told before: so were why, and where its files are.
        repair.why = 0;
        repair.read.clear();
    }
    if (!left && !unreached)
        return;
    for (const CString& path : repair.left)
        told += std::string(path.GetString()) + "\r\n";
    for (const CString& path : repair.unreached) {
        told += kUnreachedLine + std::string(path.GetString()) + "\r\n";
        g_unreachedToldHere.push_back(path);
    }
    // (Where the files of what was left are, whole: the message shows only the first lines.)
    for (const FolderRead& read : repair.read)
        told += "  " + std::string(ReadLine(read, kMaxJournalBytes).GetString()) + "\r\n";
    if (WriteNote(note, told))
        repair.leftNote = note;
}

// Whether the note holds the line lead + path.
bool InNote(const char* lead, const CString& path) {
    const CString note = LeftAsFoundNote();
    return !note.IsEmpty() && !path.IsEmpty() && ToldBefore(ReadNote(note), lead + path);
}

// Names, at most most of them (at least one), then how many more.
CString Names(const std::vector<CString>& list, std::size_t most) {
    CString text;
    const std::size_t shown = std::min(list.size(), std::max<std::size_t>(most, 1));
    for (std::size_t i = 0; i < shown; ++i)
        text += (i == 0 ? CString() : CString(", ")) + list[i];
    if (list.size() > shown) {
        CString more;
        more.Format(" and %u more", static_cast<unsigned>(list.size() - shown));
        text += more;
    }
    return text;
}

// Why what was left as found was left, and what the user can do: only the reasons that hold.
CString WhyLeft(unsigned why, const CommitWords& words) {
    CString text;
    const auto add = [&text](const char* reason, const char* todo) {
        text += (text.IsEmpty() ? "" : "\n") + CString("Why: ") + reason + "\nWhat to do: " + todo;
    };
    const char* const kCheck = "check the files beside it; delete the record once you no longer need it.";
    if (why & kLeftChanged)
        add(words.whyChanged, words.todoChanged);
    if (why & kLeftUnsettled)
        add(words.whyUnsettled, kCheck);
    if (why & kLeftNotOurs)
        add(words.whyNotOurs, kCheck);
    if (why & kLeftElsewhere)
        add(words.whyElsewhere, kCheck);
    if (why & kLeftThroughLink)
        add("it is reached through a link, or a link stands where one of its files was.", kCheck);
    if (why & kLeftDisagree)
        add(words.whyDisagree, words.todoDisagree);
    if (why & kLeftTooLong)
        add("its path is too long for Windows.", "move the folder to a shorter path and start Barwright again.");
    return text;
}

}  // namespace

void NoteToldLeft(const std::vector<CString>& paths) {
    const CString note = LeftAsFoundNote();
    if (note.IsEmpty() || paths.empty())
        return;
    std::string told = ReadNote(note);
    const std::size_t before = told.size();
    for (const CString& path : paths)
        for (const CString& line : {path, kToldBySaveLine + path})
            if (!ToldBefore(told, line))
                told += std::string(line.GetString()) + "\r\n";
    if (told.size() != before)
        WriteNote(note, told);
}

bool ToldLeft(const CString& path) { return InNote("", path); }

void ReportLeft(const std::vector<CString>& paths, unsigned why, std::vector<Repair>& repairs) {
    if (paths.empty())
        return;
    Repair left;
    left.left = paths;
    left.why = why;
    ReportRepair(left, repairs);
}

// (What was left, or not reached, and told before is not told again.)
void ReportRepair(Repair repair, std::vector<Repair>& repairs, bool quiet) {
    // (Found where it is now, of a journal this process told of as not found.)
    for (const auto& found : repair.foundMoved)
        quiet &= !Among(g_unreachedToldHere, found.first);
    KeepLeftInNote(repair);
    // (A folder found where it is now is told there, though nothing of it moved: the box of its
    // commit named it as not found.)
    if ((quiet || (!repair.acted && repair.foundMoved.empty())) && repair.left.empty() && repair.unreached.empty()) {
        // (Nothing of its own to tell: what it read after it acted is still the latest reading of
        // its folders for the commit's box.)
        for (Repair& told : repairs)
            if (!repair.commit.empty() && told.commit == repair.commit)
                MergeRead(told.read, repair.read);
        return;
    }
    // (Told as not found: found later by this process, it is told where it is.)
    for (const CString& path : repair.unreached)
        AddOnce(g_unreachedToldHere, path);
    // (Told where it is now once: a journal kept there, seen again, says nothing more.)
    for (const auto& found : repair.foundMoved)
        g_unreachedToldHere.erase(std::remove_if(g_unreachedToldHere.begin(), g_unreachedToldHere.end(),
                                                 [&](const CString& told) { return SamePath(told, found.first); }),
                                  g_unreachedToldHere.end());
    if (g_tellingTogether == 0 && g_repairNotifier)
        g_repairNotifier(repair);
    repairs.push_back(repair);
}

TellTogether::TellTogether(std::vector<Repair>& repairs) : m_repairs(repairs), m_first(repairs.size()) {
    ++g_tellingTogether;
}

TellTogether::~TellTogether() {
    if (--g_tellingTogether > 0)
        return;
    // (Put right in full, each in its own folders, the same way: one commit's parts, told as one.)
    const std::vector<Repair> told =
        Merged(std::vector<Repair>(m_repairs.begin() + static_cast<std::ptrdiff_t>(m_first), m_repairs.end()), true);
    m_repairs.resize(m_first);
    for (const Repair& repair : told) {
        if (g_repairNotifier)
            g_repairNotifier(repair);
        m_repairs.push_back(repair);
    }
}

namespace {
// The lists and the version of a reading, made from its files.
void Compose(FolderRead& read) {
    read.saves.clear();
    read.earlier.clear();
    read.changed.clear();
    read.aside.clear();
    bool allNew = true, allOld = true;
    std::vector<CString> same;  // (both versions the same bytes: told with the folder's)
    for (const FolderRead::File& file : read.files) {
        allNew &= file.isNew;
        allOld &= file.isOld;
        if (file.there && file.isNew && file.isOld)
            same.push_back(file.name);
        else if (file.there && file.isNew && !file.removed)
            read.saves.push_back(file.name);
        else if (file.there && file.isOld && !file.added)
            read.earlier.push_back(file.name);
        else if (file.there)
            read.changed.push_back(file.name);
        read.aside.insert(read.aside.end(), file.aside.begin(), file.aside.end());
    }
    // (A working file changed since is named after the files at their names.)
    for (const FolderRead::File& file : read.files)
        read.changed.insert(read.changed.end(), file.changed.begin(), file.changed.end());
    read.version = allOld ? FolderRead::kEarlier : allNew ? FolderRead::kSaves : FolderRead::kMixed;
    std::vector<CString>& its = read.version == FolderRead::kEarlier ? read.earlier : read.saves;
    its.insert(its.end(), same.begin(), same.end());
}
}  // namespace

FolderRead ReadBack(const CString& folderIn, const std::vector<JournalEntry>& entries, const std::string& what) {
    const CommitWords& words = WordsOf(what);
    FolderRead read;
    read.folder = Backslashed(folderIn);
    read.what = what;
    const auto below = [folder = read.folder](const CString& path) {
        const CString full = Backslashed(path);
        return full.GetLength() > folder.GetLength() + 1 ? full.Mid(folder.GetLength() + 1) : NameOf(path);
    };
    for (const JournalEntry& entry : entries) {
        FolderRead::File file;
        file.name = below(entry.target);
        file.removed = entry.temporary.IsEmpty();
        file.added = entry.aside.IsEmpty();
        Status status;
        file.there = GetStatus(entry.target, status);
        file.isNew = file.removed ? !file.there : file.there && Answers(entry.target, entry.fresh);
        file.isOld = file.added ? !file.there : file.there && Answers(entry.target, entry.old);
        // A working file holds a version only where its size and sum are the commit's record of
        // that version; one that holds neither was written by another program since (and kept).
        const auto working = [&](const CString& path, const FileCheck& recorded, const char* isIn) {
            if (path.IsEmpty() || !(Exists(path) || IsLinkEntry(path)))
                return;
            if (Answers(path, recorded))
                file.aside.push_back(file.name + isIn + below(path) + ")");
            else
                file.changed.push_back(below(path));
        };
        working(entry.aside, entry.old, words.oldIsIn);
        working(entry.temporary, entry.fresh, words.newIsIn);
        read.files.push_back(file);
    }
    Compose(read);
    return read;
}

CString ReadLine(const FolderRead& read, std::size_t most) {
    const CommitWords& words = WordsOf(read.what);
    CString line = "In " + read.folder + ":";
    const std::pair<const char*, const std::vector<CString>*> lists[] = {
        {words.newOf, &read.saves}, {words.oldOf, &read.earlier}, {words.changedSince, &read.changed},
        {" not in place: ", &read.aside}};
    bool any = false;
    for (const auto& list : lists)
        if (!list.second->empty()) {
            line += (any ? CString(";") : CString()) + list.first + Names(*list.second, most);
            any = true;
        }
    return any ? line : line + " none of its files";
}

namespace repair {

// (The steps taken.) Whether it acted on a file of the save: finished, any there now or removed
// by the save; put back, an old file moved into its place again, or a new one removed from where
// no old one was (a temporary cleared is not told). True when the commit's first journal stays
// for a folder out of reach.
bool JournalRepair::Tell(Repair& repair, std::vector<CString>& others) {
    repair.finished = m_finished;
    bool changed = false;
    // (Each folder by its own journal: this one's files alone; the others' are told by theirs.)
    for (std::size_t k = 0; k < (m_alone ? 1 : m_read.size()); ++k) {
        const std::vector<RepairStep>& steps = m_steps[k];
        changed |= !steps.empty();
        for (const JournalEntry& entry : m_read[k].journal.entries) {
            const auto stepped = [&entry](const RepairStep& each) {
                return SamePath(each.to.IsEmpty() ? each.path : each.to, entry.target);
            };
            repair.acted |= m_finished ? Exists(entry.target) || (entry.temporary.IsEmpty() && !entry.aside.IsEmpty())
                                       : std::any_of(steps.begin(), steps.end(), stepped);
        }
    }
    // The folders that could not be reached: put right on their own when visited where they are
    // now; the user hears where they were expected.
    repair.unreached = m_unreached;
    repair.unreached.erase(std::remove_if(repair.unreached.begin(), repair.unreached.end(),
                                          [](const CString& journal) { return Among(g_putRightWhereMovedHere, journal); }),
                           repair.unreached.end());
    // A part whose place was told of as not found, reached where it is now, carries on what that
    // told; so does a marked journal kept for such a part, seen again with nothing to do.
    m_changedHere = changed;
    m_keptForParts = m_alone && SamePath(m_path, m_first) && OthersRead();
    // (The first journal stays, whichever way the commit went, while a folder of it is out of
    // reach: found where it is now, that folder goes the same way.)
    const bool firstForUnreached = !repair.unreached.empty() && !m_first.IsEmpty();
    const CString self = Backslashed(m_read.front().journal.self);
    // (A folder found where it is now with nothing to do there says nothing more.)
    m_quiet = (!changed && firstForUnreached) || (m_moved && (!changed || InNote(kUnreachedLine, self))) ||
              (!m_finished && InNote(kToldBySaveLine, m_path));
    if (m_moved) {
        repair.foundMoved.emplace_back(self, m_path);
        if (m_alone)
            g_putRightWhereMovedHere.push_back(self);
    }
    for (const ReadJournal& journal : m_read)
        if (!SamePath(journal.path, m_path) && !journal.unread)
            AddOnce(others, FolderOf(journal.path));
    return firstForUnreached && (!m_finished || !m_partsReleased);
}

// Left as found and told: nothing of it moved.
Outcome JournalRepair::Leave(Repair& repair, const std::vector<CString>& paths, unsigned why) {
    repair.left.insert(repair.left.end(), paths.begin(), paths.end());
    repair.why |= why;
    // (What the folders hold is told all the same, unless their files are reached through a link.)
    if (!(why & kLeftThroughLink))
        ReadEveryFolder(repair);
    return Keep(Outcome::kLeft);
}

// (A phase stopped the repair.) Refused by plan or check (a file of the save changed or taken
// since, or files that do not tell how far it got): left as found, told with where each file is
// now. Else the journals are let go as they are (left and told already, or for a later try).
Outcome JournalRepair::Refused(Repair& repair, Outcome outcome) {
    if (!m_refused)
        return Keep(outcome);
    Leave(repair, AllRead(), m_refused);
    return m_refused == kLeftChanged ? Outcome::kBlocked : Outcome::kLeft;
}

// What every folder of the commit holds now: those of the journals read, and those whose journal
// is gone (by what the first journal records of them).
void JournalRepair::ReadEveryFolder(Repair& repair) const {
    std::vector<std::pair<CString, std::vector<JournalEntry>>> folders;
    const auto add = [&folders](const CString& folder, const std::vector<JournalEntry>& entries) {
        auto same = std::find_if(folders.begin(), folders.end(), [&](const auto& each) { return SamePath(each.first, folder); });
        if (same == folders.end())
            same = folders.insert(folders.end(), {folder, {}});
        for (const JournalEntry& entry : entries)
            if (!entry.target.IsEmpty())
                same->second.push_back(entry);
    };
    for (const ReadJournal& journal : m_read)
        if (!journal.unread)
            add(FolderOf(journal.path), journal.journal.entries);
    for (const auto& gone : m_partGone)
        add(gone.second, PartEntries(gone));
    // A folder at the place of one not reached (another, or the same that cannot show it is): what
    // it holds of the files the first journal records there.
    const Journal none;
    const Journal& own = m_read.empty() ? none : m_read.front().journal;
    for (std::size_t k = 0; k < own.parts.size() && !own.partFiles.empty(); ++k) {
        Status status;
        const CString folder = FolderOf(Backslashed(own.parts[k]));
        if (Among(m_unreached, Backslashed(own.parts[k])) && GetStatus(folder, status) && status.folder && !status.link)
            add(folder, PartEntries({k, folder}));
    }
    std::vector<FolderRead> read;
    for (const auto& folder : folders)
        if (!folder.second.empty())  // (of a folder whose files no journal names, nothing is known)
            read.push_back(ReadBack(folder.first, folder.second, own.what));
    MergeRead(repair.read, read);
}

// Every journal held, by path.
std::vector<CString> JournalRepair::AllRead() const {
    std::vector<CString> paths;
    for (const ReadJournal& journal : m_read)
        paths.push_back(journal.path);
    return paths;
}

}  // namespace repair

Headline HeadlineOf(const Repair& repair) {
    if (repair.recordsOnly)
        return Headline::kRecordsNotOurs;
    if (!repair.read.empty()) {
        // (A folder not reached holds anything, unless one at its place was read.)
        const bool unknown = std::any_of(repair.unreached.begin(), repair.unreached.end(), [&](const CString& path) {
            return std::none_of(repair.read.begin(), repair.read.end(),
                                [&](const FolderRead& read) { return SamePath(read.folder, FolderOf(path)); });
        });
        bool earlier = !unknown, saves = !unknown;
        for (const FolderRead& read : repair.read) {
            earlier &= read.version == FolderRead::kEarlier;
            saves &= read.version == FolderRead::kSaves;
        }
        return earlier && !(saves && repair.finished) ? Headline::kRolledBack
               : saves                                ? Headline::kFinished
                                                      : Headline::kLeftAsFound;
    }
    // (Nothing read: only what was left as found, or not reached.)
    return repair.left.empty() && repair.unreached.empty() ? Headline::kNone : Headline::kLeftAsFound;
}

CString RepairFileList(const Repair& repair, std::size_t room) {
    // What each folder holds now, as read after the repair; what was left as found there, by
    // folder; the folders not reached or found elsewhere; why, what to do, and where it is kept.
    const CommitWords& words = WordsOf(repair.what);
    std::vector<CString> folders, unreached;
    for (const CString& path : repair.left)
        AddOnce(folders, FolderOf(path));
    const auto namesIn = [&repair](const CString& folder, std::size_t most) {
        std::vector<CString> names;
        for (const CString& path : repair.left)
            if (SamePath(FolderOf(path), folder))
                names.push_back(NameOf(path));
        return Names(names, most);
    };
    if (repair.recordsOnly) {
        // One line: every such file, by folder.
        CString line = "Left as they are:";
        for (const CString& folder : folders)
            line += (line.Right(1) == ":" ? " in " : "; in ") + folder + ": " + namesIn(folder, repair.left.size());
        return line + "\nWhy: nothing in them reads as a record this installation wrote (they may be your own files, "
                      "or records of another installation or an earlier version).\nWhat to do: nothing; delete them "
                      "once you no longer need them." +
               (repair.leftNote.IsEmpty() ? CString() : "\nThis list is kept in " + repair.leftNote);
    }
    for (const CString& journal : repair.unreached)
        AddOnce(unreached, FolderOf(journal));
    // A folder found where it is now is told once, however many of its journals were found there.
    std::vector<CString> moved;
    for (const auto& found : repair.foundMoved)
        AddOnce(moved, "Found where it is now: " + FolderOf(found.second) + " (it was " + FolderOf(found.first) + ")");
    const auto text = [&](std::size_t most, std::size_t reads) {
        CString all;
        const auto add = [&all](const CString& line) { all += (all.IsEmpty() ? CString() : CString("\n")) + line; };
        for (std::size_t i = 0; i < reads; ++i)
            add(ReadLine(repair.read[i], most));
        if (reads < repair.read.size()) {
            CString more;
            more.Format("... and %u more folders%s", static_cast<unsigned>(repair.read.size() - reads),
                        repair.leftNote.IsEmpty() ? "." : ", in the list named below.");
            add(more);
        }
        for (const CString& folder : folders)
            add("Left as found in " + folder + ": " + namesIn(folder, most));
        for (const CString& folder : unreached)
            add(Among(repair.otherThere, folder) ? words.otherStands + folder
                                                 : "Not found where it was expected: " + folder);
        for (const CString& line : moved)
            add(line);
        if (!repair.left.empty())
            add(WhyLeft(repair.why, words));
        if (!unreached.empty())
            add(words.todoUnreached);
        if (!repair.leftNote.IsEmpty())
            add("This list is kept in " + repair.leftNote);
        return all;
    };
    // Every folder's line, with as many names as the room takes, never fewer than one in a list
    // (names before counts); then, where even so the box would not fit a screen, fewer folders'
    // lines (the note keeps them all). A count never stands for one folder alone: its line says
    // more in little more room.
    const std::size_t all = repair.read.size();
    std::size_t most = 8, reads = all;
    CString list = text(most, reads);
    while (most > 1 && static_cast<std::size_t>(list.GetLength()) > room)
        list = text(--most, reads);
    while (reads > 1 && static_cast<std::size_t>(list.GetLength()) > room) {
        reads -= reads == all && all > 2 ? 2 : 1;
        if (reads + 1 == all)
            break;
        list = text(most, reads);
    }
    return list;
}

std::vector<Repair> OneRepairPerCommit(const std::vector<Repair>& repairs) { return Merged(repairs, false); }

void SetRepairNotifier(void (*notify)(const Repair& repair)) { g_repairNotifier = notify; }

}  // namespace FileSystem
