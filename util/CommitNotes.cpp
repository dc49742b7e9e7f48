// The start-up notes, and the one remover of working files.
//
// While a commit runs, a note in a folder of the program's own names its journal's folder, so the
// next start finds an interrupted commit wherever it was and repairs it before any save; while a
// save writes its new files, a working note names each working file it makes in a folder (before
// making it), so the next start clears what a save cut short left there. A note is named by an
// identifier of its own ("<identifier>.txt" a commit's, ".work" a writer's); every line is signed
// with this installation's key (SignedLine), the identifier its nonce; its writer holds it open and
// locked while it runs, so a later start tells a running writer's note from an ended one's by the
// lock alone, never by a process id. A note not whole and signed so (another installation's, made
// by hand, of the earlier form "<process>-<count>") clears nothing and is left where it is.
//
// Note lines (each "<index>\t<fields>\t<signature>"):
//   0  Barwright note 1 <TAB> <kind: work | commit>
//   1  folder <TAB> <the folder's identity> <TAB> <the folder's path>
//   n  name <TAB> <a working file's name in that folder> <TAB> <size> <TAB> <sum>  ("-" "-": not
//      known, a temporary whose write was cut short)
// A writer names its temporary before making it ("-" "-"), and once it is whole names it again
// with the size and sum of its bytes: the later line is the note's record. (Records wait in this
// process, with no write of their own, for the note's next line or for the batch to hand its files
// to the commit, which sums then the bytes writers kept: every temporary of a batch is recorded
// before its commit makes a journal or moves a file.)
//
// The clear-up after a crash removes a working file on what its note records: one recorded whole
// only while it answers its size and sum; one named without a record (its writer was cut short)
// only while it is a plain file whose name carries an identifier, last written no later than
// kWriterSpan after the note's last line: a later write is another program's, into a file it found
// after this one ended, and the file stays (told as left as found).
#include "util/FolderRepair.h"

#include "util/FilePlatform.h"
#include "util/FileLayerCommits.h"
#include "util/RepairSteps.h"
#include "util/TextFilters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace FileSystem {

namespace {
const char kNoteHeader[] = "Barwright note 1";
// The longest note read: its folder and a few thousand working names.
constexpr std::size_t kMaxNoteBytes = 1u << 20;

CString g_notesFolder;

// A note this process holds: its path, identifier and hold, and how many lines it has.
struct HeldNote {
    CString path;
    std::string id;
    CString folder;
    std::intptr_t held = 0;
    std::size_t lines = 0;
    // Working files written whole, with their sizes and sums, whose records wait for the note's
    // next line (AppendLines).
    std::vector<std::pair<CString, FileCheck>> waiting;
};

// Appends to held the records waiting and then name (empty: none), each a signed line, in one
// write; false (nothing counted) when it could not.
bool AppendLines(HeldNote& held, const CString& name, const FileCheck& check) {
    std::string text;
    std::size_t lines = held.lines;
    const auto add = [&](const CString& each, const FileCheck& record) {
        const std::string line =
            SignedLine(held.id, lines, "name\t" + std::string(each.GetString()) + '\t' + RecordedCheck(record));
        if (line.empty())
            return false;
        text += line;
        ++lines;
        return true;
    };
    for (const auto& waiting : held.waiting)
        if (!add(waiting.first, waiting.second))
            return false;
    if (!name.IsEmpty() && !add(name, check))
        return false;
    if (text.empty())
        return true;
    if (!AppendToHeldJournal(held.held, text.c_str()))
        return false;
    held.lines = lines;
    held.waiting.clear();
    return true;
}

// The notes this process holds (a commit's and a batch's until they end, a lone writer's for the
// process's life), and the folders the lone writers noted, with their notes. Never destroyed: a
// writer may end while the process does. A child made by fork holds its parent's locks through
// the same open files, and starts notes of its own.
struct Notes {
    std::mutex lock;
    unsigned long process = 0;
    std::vector<HeldNote> held;
    std::vector<std::pair<CString, CString>> lone;  // (folder, its note)
};
Notes& TheNotes() {
    static Notes& notes = *new Notes;
    if (notes.process != CurrentProcessId()) {
        notes.process = CurrentProcessId();
        notes.held.clear();
        notes.lone.clear();
    }
    return notes;
}
// The folders lone writers note at most in one run: beyond, a lone writer notes nothing.
constexpr std::size_t kLoneFoldersNoted = 256;
// How long after its name is noted a writer may still write its temporary, at most, by the
// clocks of the note's and the temporary's disks (seconds): a file of some hundred megabytes to a
// slow disk. A temporary written later without a record is not taken for its writer's.
constexpr std::time_t kWriterSpan = 10 * 60;

// What a note says, read whole and checked.
struct NoteRead {
    bool commit = false;
    CString folder;
    std::string identity;
    std::vector<std::pair<CString, FileCheck>> names;  // names in folder
};

bool PlainText(const std::string& text) {
    return !text.empty() && text.size() < 1024 &&
           std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A working file's own name, as a note may name it: one component, no character no name holds.
bool PlainName(const std::string& name) {
    return PlainText(name) && name != "." && name != ".." && !HasInvalidNameChars(name.c_str());
}

// The note's lines, each signed with id under this installation's key, in order and whole (a
// torn last line, written when its writer was cut short, is not read); false when its first two
// lines are not so (not this installation's note, of another name, or of the earlier form).
bool ReadNoteText(const std::string& id, const std::string& bytes, NoteRead& note) {
    std::size_t expected = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            break;  // (torn: its writer was cut short as it wrote it)
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        std::size_t index = 0;
        std::string fields;
        if (!ReadSignedLine(id, line, index, fields) || index != expected)
            return expected >= 2;
        const std::vector<std::string> f = TabFields(fields);
        if (index == 0) {
            if (f.size() != 2 || f[0] != kNoteHeader || (f[1] != "work" && f[1] != "commit"))
                return false;
            note.commit = f[1] == "commit";
        } else if (index == 1) {
            if (f.size() != 3 || f[0] != "folder" || f[1].empty() || !PlainText(f[2]))
                return false;
            note.identity = f[1];
            note.folder = CString(f[2].c_str());
        } else {
            FileCheck check;
            if (f.size() != 4 || f[0] != "name" || !PlainName(f[1]) || !ReadRecordedCheck(f[2], f[3], check))
                return expected >= 2;
            // (A name noted again: its writer's record of the file written whole, mostly a few
            // lines after the name, so looked for from the last.)
            const CString name(f[1].c_str());
            const auto named = std::find_if(note.names.rbegin(), note.names.rend(),
                                            [&](const std::pair<CString, FileCheck>& n) { return n.first == name; });
            if (named == note.names.rend())
                note.names.emplace_back(name, check);
            else if (check.Known())
                named->second = check;
        }
        ++expected;
    }
    return expected >= 2;
}

// The identifier a note's name carries ("<identifier>.<ending>"); false for any other name.
bool NoteId(const CString& name, const char* ending, std::string& id) {
    int base = 0;
    const CString dotted = CString(".") + ending;
    if (name.GetLength() != kWorkingIdLength + dotted.GetLength() || name.Right(dotted.GetLength()) != dotted)
        return false;
    return ParseWorkingName(CString("n.~") + name.Left(kWorkingIdLength), ".~", id, base) && base == 1;
}

// A new note in the notes folder, held, with the names already known; flushed (the note and its
// name in the notes folder) where asked. False, with errno saying why, when it cannot be made
// whole.
bool MakeNote(const CString& folder, const std::string& identity, bool commit, const std::vector<CString>& names,
              bool flushed, CString& path) {
    std::vector<std::pair<CString, FileCheck>> named;
    for (const CString& name : names)
        named.emplace_back(NameOf(name), FileCheck());
    std::string id, text;
    if (!FormatNote(folder, identity, commit, named, id, text)) {
        errno = EACCES;  // (no key to sign with)
        return false;
    }
    path = g_notesFolder + "\\" + id.c_str() + (commit ? ".txt" : ".work");
    const std::intptr_t held = CreateHeldJournal(path, text);
    if (!held || (flushed && (!FlushHeldJournal(held) || !FlushFolderToDisk(g_notesFolder)))) {
        const int error = errno;
        if (held)
            ReleaseHeldJournal(held, path, true);
        errno = error;
        path.Empty();
        return false;
    }
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> guard(notes.lock);
    notes.held.push_back({path, id, Backslashed(folder), held, 2 + names.size()});
    return true;
}

// The names the journals in folder hold back, each a file its commit replaces or removes or one
// of its working names: of a journal this installation wrote at that very path, its folder the
// one it was written in (a commit of its own that its repair left as found for the user to
// settle, or one still running). A journal it cannot vouch for (another key, damaged) or one
// written elsewhere (a copy, a restore, a folder made again) holds nothing back: its repair moves
// only files that answer its records, and never over another. A file of a journal's name that
// does not read as one, or a link of that name, names nothing. asItSays: every journal's names, as
// it says them, signed or not, wherever it was written.
std::vector<CString> JournalNamesIn(const CString& folder, bool asItSays = false) {
    std::vector<CString> names;
    for (const auto& found : JournalsIn(folder, false)) {
        Journal journal;
        if (found.second || !ReadJournalAt(folder, found.first, journal, asItSays) ||
            (!asItSays && (!SamePath(journal.self, found.first) || FolderIdentity(folder) != journal.identity)))
            continue;
        for (const JournalEntry& entry : journal.entries)
            for (const CString* named : {&entry.target, &entry.temporary, &entry.aside})
                if (!named->IsEmpty())
                    names.push_back(*named);
    }
    return names;
}
}  // namespace

// (A working note's names, in folder.) An interrupted commit there or above is the commit notes'
// and the visits' to put right, or was left as found with where its files are told: the files it
// names wait until then. A commit's journal may name files in the folders below its own (a
// library copy's, in the templates folder, names the themes'). A file of a journal's name that
// does not read as one names nothing, and holds no working file back.
bool NamedAboveOrIn(const CString& folder, const std::vector<std::pair<CString, FileCheck>>& names) {
    for (CString at = folder; !at.IsEmpty(); at = FolderOf(at)) {
        const std::vector<CString> named = JournalNamesIn(at, true);
        for (const auto& name : names)
            if (Among(named, folder + "\\" + name.first))
                return true;
    }
    return false;
}

bool NamedByJournal(const char* target, HeldNames* seen) {
    const CString path = Backslashed(target);
    for (CString at = FolderOf(path); !at.IsEmpty(); at = FolderOf(at)) {
        // (Each folder read once while seen lasts: a batch's files share their folders.)
        std::vector<CString> read;
        const std::vector<CString>* names = nullptr;
        if (seen)
            for (const auto& folder : *seen)
                if (SamePath(folder.first, at))
                    names = &folder.second;
        if (!names) {
            read = JournalNamesIn(at);
            names = &read;
            if (seen) {
                seen->emplace_back(at, std::move(read));
                names = &seen->back().second;
            }
        }
        if (Among(*names, path))
            return true;
    }
    return false;
}

bool FormatNote(const CString& folder, const std::string& identity, bool commit,
                const std::vector<std::pair<CString, FileCheck>>& names, std::string& id, std::string& text) {
    id = NewWorkingId();
    text = SignedLine(id, 0, std::string(kNoteHeader) + '\t' + (commit ? "commit" : "work"));
    text += SignedLine(id, 1, "folder\t" + identity + '\t' + folder.GetString());
    std::size_t lines = 2;
    for (const auto& name : names)
        text += SignedLine(id, lines++, "name\t" + std::string(name.first.GetString()) + '\t' + RecordedCheck(name.second));
    // (No key to sign with: no line.)
    return !identity.empty() && static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == lines;
}

std::vector<CString> ClearNotedNames(const CString& folder, const std::vector<std::pair<CString, FileCheck>>& names,
                                     std::time_t notedUntil) {
    std::vector<CString> left;
    for (const auto& name : names) {
        const CString path = folder + "\\" + name.first;
        // A temporary without a record, written since its writer could have: another program's.
        Status status;
        const bool writtenSince = notedUntil != 0 && !name.second.Known() && GetStatus(path, status) &&
                                  !status.folder && !status.link && status.modified > notedUntil + kWriterSpan;
        // (Told only of a name of the program's own: one of another form the note cannot speak for.)
        if ((Exists(path) || IsLinkEntry(path)) &&
            (writtenSince || !ClearWorkingEntry(path, name.second, CString(), folder)) &&
            (Exists(path) || IsLinkEntry(path)) && CarriesWorkingId(name.first))
            left.push_back(path);
    }
    return left;
}

// ---- The layer's own working files: probes and per-run files ----

bool FolderTakesNewFile(const CString& folderIn) {
    CString folder = Backslashed(folderIn);
    folder.TrimRight('\\');  // (a root's own backslash comes back below)
    const CString probe = NextSiblingName(folder + "\\__probe", ".~probe");
    // (Empty: its note records so, and the clear-up after a crash takes nothing else.)
    FileCheck empty;
    empty.size = 0;
    empty.sum = kContentSumStart;
    NoteLoneWorkingFile(probe, empty);
    errno = 0;
    SetSystemError(0);
    std::FILE* file = CreateNewStream(probe);
    if (!file)
        return false;  // (the system's error as the create left it)
    std::fclose(file);
    ClearWorkingEntry(probe, empty);
    return true;
}

namespace {
std::mutex g_instanceLock;
std::vector<CString> g_instanceFiles;  // noted already
}  // namespace

CString InstanceFileName(const CString& path) {
    const int dot = path.ReverseFind('.');
    const int slash = path.ReverseFind('\\');
    const int at = dot > slash ? dot : path.GetLength();
    const CString name = path.Left(at) + ".~run" + RunId().c_str() + path.Mid(at);
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        if (Among(g_instanceFiles, name))
            return name;
        g_instanceFiles.push_back(name);
    }
    NoteLoneWorkingFile(name);
    return name;
}

bool RemoveInstanceFile(const CString& path) {
    const CString name = InstanceFileName(path);
    return !Exists(name) || ClearWorkingEntry(name, FileCheck());
}

// ---- The notes ----

bool WriteWorkingNote(const CString& folder, CString& note, const CString& first) {
    note.Empty();
    if (g_notesFolder.IsEmpty())
        return true;
    // (A folder whose identity cannot be read could not be told at the next start from another
    // one a link leads to by then: it is not noted.)
    const std::string identity = FolderIdentity(folder);
    if (identity.empty())
        return false;
    // It only tidies: before the commit's own note, nothing the user made has moved, and the old
    // files are whole whatever happens to the temporaries. So it is not flushed to the disk (a
    // flush of the note and of its folder costs some milliseconds a folder): a program killed
    // keeps what it wrote, which is what the note is for; a power cut may lose the note, and then
    // leaves the temporaries as they would be without one.
    std::vector<CString> names;
    if (!first.IsEmpty())
        names.push_back(first);
    return MakeNote(folder, identity, false, names, false, note);
}

// The note held at path note, else null (notes.lock held).
static HeldNote* HeldAt(Notes& notes, const CString& note) {
    for (HeldNote& held : notes.held)
        if (SamePath(held.path, note))
            return &held;
    return nullptr;
}

// Keeps the records of the files written whole that lie in held's folder for its next line. (No
// room: the rest stay named without a record.)
static void KeepRecords(HeldNote& held, const std::vector<std::pair<CString, FileCheck>>& written) {
    for (const auto& file : written) {
        if (!file.second.Known() || !SamePath(FolderOf(file.first), held.folder))
            continue;
        try {
            held.waiting.emplace_back(NameOf(file.first), file.second);
        } catch (...) {
            return;
        }
    }
}

bool NoteWorkingName(const CString& note, const CString& path, const FileCheck& check) {
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> guard(notes.lock);
    HeldNote* held = HeldAt(notes, note);
    return held && SamePath(FolderOf(path), held->folder) && AppendLines(*held, NameOf(path), check);
}

void RecordWorkingName(const CString& note, const CString& path, const FileCheck& check) {
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> guard(notes.lock);
    if (HeldNote* held = HeldAt(notes, note))
        KeepRecords(*held, {{path, check}});
}

bool WriteWorkingRecords(const CString& note, const std::vector<std::pair<CString, FileCheck>>& written) {
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> guard(notes.lock);
    HeldNote* held = HeldAt(notes, note);
    if (!held)
        return true;
    KeepRecords(*held, written);
    return held->waiting.empty() || AppendLines(*held, CString(), FileCheck());
}

void LetGoOfWorkingNote(const CString& note, bool remove) {
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> guard(notes.lock);
    HeldNote* held = HeldAt(notes, note);
    if (!held)
        return;
    // (Kept for the next start: with the records of the files written whole.)
    if (!remove && !held->waiting.empty())
        AppendLines(*held, CString(), FileCheck());
    ReleaseHeldJournal(held->held, held->path, remove, FolderOf(held->path));
    notes.held.erase(notes.held.begin() + (held - notes.held.data()));
}

// The note of folder for the writers without a batch, made once for the process's life (held
// until it ends; the next start clears what a writer cut short left there, and the note); empty
// when none is kept.
static CString LoneWriterNote(const CString& folder) {
    if (g_notesFolder.IsEmpty() || folder.IsEmpty())
        return CString();
    Notes& notes = TheNotes();
    {
        std::lock_guard<std::mutex> guard(notes.lock);
        for (const auto& lone : notes.lone)
            if (SamePath(lone.first, folder))
                return lone.second;
        if (notes.lone.size() >= kLoneFoldersNoted)
            return CString();
    }
    // (Once: a folder whose note could not be written is not tried again.)
    CString note;
    WriteWorkingNote(folder, note);
    std::lock_guard<std::mutex> guard(notes.lock);
    notes.lone.emplace_back(folder, note);
    return note;
}

bool NoteLoneWorkingFile(const CString& path, const FileCheck& check) {
    return NoteWorkingName(LoneWriterNote(FolderOf(path)), path, check);
}

// The note is on the disk (its name in its folder too) before the commit makes its first journal:
// else a power cut could leave the journal without the note that leads the next start to it.
bool WriteCommitNote(const CString& journalFolder, const std::string& identity, const std::vector<CString>& names,
                     CString& note) {
    note.Empty();
    return g_notesFolder.IsEmpty() || MakeNote(journalFolder, identity, true, names, true, note);
}

bool HeldByRunningWriter(const CString& path) {
    std::string bytes;
    bool live = false;
    const std::intptr_t held = HoldJournal(path, bytes, live);
    if (held)
        ReleaseHeldJournal(held, path, false);
    return live;
}

CString LeftAsFoundNote() {
    return g_notesFolder.IsEmpty() ? CString() : g_notesFolder + "\\Left as found.log";
}

void SetCommitNotesFolder(const CString& folder) {
    {
        // (The lone writers' notes stay where they are, held; their folders are noted afresh in
        // the new notes folder.)
        Notes& notes = TheNotes();
        std::lock_guard<std::mutex> guard(notes.lock);
        notes.lone.clear();
    }
    g_notesFolder = folder;
    while (g_notesFolder.GetLength() > 1 && g_notesFolder[g_notesFolder.GetLength() - 1] == '\\')
        g_notesFolder = g_notesFolder.Left(g_notesFolder.GetLength() - 1);
}

namespace {
// The notes of one ending ("txt", "work") in the notes folder whose writers ended, each held (so
// that no other start takes it meanwhile) and read: those a running writer holds are passed by,
// and so is every entry that is not a note of this installation (of another name, the earlier
// form, unsigned, copied from another installation), which is left where it is.
struct EndedNote {
    CString path;
    std::intptr_t held = 0;
    NoteRead read;
    std::time_t lastLine = 0;  // when its writer wrote its last line (0: not known)
};
std::vector<EndedNote> NotesOfEndedWriters(const char* ending) {
    std::vector<std::pair<CString, std::string>> names;  // (name, its identifier)
    {
        Finder finder;
        CString name;
        Status status;
        std::string id;
        for (bool more = finder.First(g_notesFolder + "\\*." + ending, name, status); more;
             more = finder.Next(name, status))
            if (!status.folder && !status.link && NoteId(name, ending, id))
                names.emplace_back(name, id);
    }
    std::vector<EndedNote> notes;
    for (const auto& [name, id] : names) {
        EndedNote note;
        note.path = g_notesFolder + "\\" + name;
        std::string bytes;
        bool live = false;
        note.held = HoldJournal(note.path, bytes, live);
        if (!note.held)
            continue;  // (a running writer's, or not a plain file)
        if (bytes.size() > kMaxNoteBytes || !ReadNoteText(id, bytes, note.read) ||
            note.read.commit != (std::string(ending) == "txt")) {
            ReleaseHeldJournal(note.held, note.path, false);
            continue;
        }
        Status status;
        if (GetStatus(note.path, status))
            note.lastLine = status.modified;
        notes.push_back(note);
    }
    return notes;
}
}  // namespace

std::vector<Repair> RecoverNotedFolders() {
    std::vector<Repair> repairs;
    if (g_notesFolder.IsEmpty())
        return repairs;
    for (EndedNote& found : NotesOfEndedWriters("txt")) {
        const CString& noted = found.read.folder;
        Status status;
        const bool there = GetStatus(noted, status);
        bool keep = false;
        if (there && FolderIdentity(noted) != found.read.identity) {
            // Another folder has the path now (a link on the way leads elsewhere since): a repair
            // there would work in it. Nothing of it moves; the commit's journals there, and in its
            // other folders, are named to the user once, here (a later visit of any of them says
            // nothing more, nor changes anything).
            Repair left;
            NameCommitsLeftIn(Backslashed(noted), found.read.identity, left);
            ReportRepair(left, repairs);
        } else if (there) {
            // (A folder whose repair did not end keeps its note: the next start tries again.)
            keep = !RecoverNotedFolder(noted, found.read.names, repairs, found.lastLine);
        }
        ReleaseHeldJournal(found.held, found.path, !keep, g_notesFolder);
    }
    // Then the working notes: in each folder a save cut short made working files in, the files
    // its note names go once no journal there or in a folder above it names one of them (an
    // interrupted commit's, which the notes above and the visits put right first). There is
    // nothing to tell: before its commit, a save has moved nothing of the user's. A folder that is
    // gone, or another one that has its path now (moved, made again, a link that leads
    // elsewhere), is not looked into: its note goes, and nothing is said.
    for (EndedNote& found : NotesOfEndedWriters("work")) {
        const CString& noted = found.read.folder;
        Status status;
        const bool keep = GetStatus(noted, status) && FolderIdentity(noted) == found.read.identity &&
                          !RecoverNotedFolder(noted, found.read.names, repairs, found.lastLine);
        ReleaseHeldJournal(found.held, found.path, !keep, g_notesFolder);
    }
    return repairs;
}

}  // namespace FileSystem
