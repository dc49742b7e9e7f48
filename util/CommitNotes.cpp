// The start-up notes: while a commit runs, a note in a folder of the program's own names the
// folder of its journal, so that the next start finds an interrupted commit wherever it was
// and repairs it before any save; and while a save writes its new files, a working note names
// each folder it makes temporaries in, so that the next start clears what a save cut short
// before its commit left there.
#include "util/FolderRepair.h"

#include "util/FilePlatform.h"
#include "util/FileLayerCommits.h"
#include "util/RepairSteps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace FileSystem {

namespace {
CString g_notesFolder;
std::atomic<unsigned long> g_noteCount{0};

// The working notes this process still uses (a batch's until it ends, a lone writer's for the
// process's life): a look at the notes within this process passes them by. Those of the lone
// writers, by folder. Never destroyed: a writer may end while the process does.
struct WorkingNotes {
    std::mutex lock;
    std::vector<CString> live;
    std::vector<CString> loneFolders;
};
WorkingNotes& Working() {
    static WorkingNotes& notes = *new WorkingNotes;
    return notes;
}
// The folders lone writers note at most in one run: beyond, a lone writer notes nothing.
constexpr std::size_t kLoneFoldersNoted = 256;

bool Listed(const std::vector<CString>& paths, const CString& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const CString& p) { return SamePath(p, path); });
}

// A note's folder, as the note names it, and (a note of this program's current form) the
// folder's identity then; false when it cannot be read or names no plain path.
bool ReadNote(const CString& note, CString& noted, std::string& identity, bool& identified) {
    // The note itself: a link put in its place since the listing is not read, and the folder a
    // file elsewhere names is not repaired.
    std::string folder;
    if (std::FILE* file = OpenFileItself(note, g_notesFolder)) {
        char buffer[1024];
        folder.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    const std::size_t end = folder.find('\n');
    identity.clear();
    identified = false;
    if (end != std::string::npos) {
        const std::size_t idEnd = folder.find('\n', end + 1);
        identity = folder.substr(end + 1, idEnd == std::string::npos ? std::string::npos : idEnd - end - 1);
        folder.resize(end);
        identified = !identity.empty();
    }
    const bool plain = !folder.empty() && folder.size() < 1024 &&
                       std::none_of(folder.begin(), folder.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    noted = plain ? CString(folder.c_str()) : CString();
    return plain;
}

// The notes of one kind ("*.txt", "*.work") in the notes folder, by name, and the process each
// names: those of a running program left out (the note's own name says whose it is; before
// any save of this one, a note of this process's id is an earlier program's, unless this
// process still uses it).
std::vector<std::pair<CString, unsigned long>> NotesOfEndedWriters(const char* pattern) {
    std::vector<CString> names;
    {
        Finder finder;
        CString name;
        Status status;
        for (bool more = finder.First(g_notesFolder + "\\" + pattern, name, status); more; more = finder.Next(name, status))
            if (!status.folder && !status.link)
                names.push_back(name);
    }
    std::vector<std::pair<CString, unsigned long>> notes;
    for (const CString& name : names) {
        unsigned long process = 0;
        const int dash = name.Find('-');
        if (dash <= 0 || dash > 8 || std::sscanf(name.Left(dash).GetString(), "%lx", &process) != 1)
            continue;
        const CString note = g_notesFolder + "\\" + name;
        if (process != CurrentProcessId() ? WriterRuns(note, process) : WorkingNoteInUse(note))
            continue;
        notes.emplace_back(note, process);
    }
    return notes;
}

// A note of this process in the notes folder, "<process>-<count>.<ending>": the folder's path and
// identity, a line each; flushed (the note and its name in the notes folder) where asked. False,
// with no note left and errno saying why, when it cannot be written whole.
bool WriteNote(const CString& folder, const std::string& identity, const char* ending, bool flushed, CString& path) {
    path.Format("%s\\%lx-%lu.%s", g_notesFolder.GetString(), CurrentProcessId(), ++g_noteCount, ending);
    std::FILE* file = CreateNewStream(path);
    if (!file)
        return false;
    const std::string text = std::string(folder.GetString()) + "\n" + identity + "\n";
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && (!flushed || FlushToDisk(file));
    if (std::fclose(file) != 0 || !written || (flushed && !FlushFolderToDisk(g_notesFolder))) {
        const int error = errno;  // (why, for the caller's message)
        RemoveFileItself(path);
        errno = error;
        path.Empty();
        return false;
    }
    return true;
}

// Whether folder holds a journal (or an entry of a journal's name): an interrupted commit there
// is the commit notes' and the visits' to put right, and its working files wait until then.
bool HoldsJournal(const CString& folder) {
    Finder finder;
    CString name;
    Status status;
    return finder.First(folder + "\\*.~jnl*", name, status);
}
}  // namespace

bool WorkingNoteInUse(const CString& note) {
    WorkingNotes& working = Working();
    std::lock_guard<std::mutex> guard(working.lock);
    return Listed(working.live, note);
}

// The working note of a folder where a writer of this process is about to make a temporary:
// the folder's path and identity, as a commit's note has them, in "<process>-<count>.work". It
// only tidies: before the commit's own note, nothing the user made has moved, and the old files
// are whole whatever happens to the temporaries. So it is not flushed to the disk (a flush of the
// note and of its folder costs some milliseconds a folder, against some tens of microseconds for
// the note alone): a program killed keeps what it wrote, which is what the note is for; a power
// cut may lose the note, and then leaves the temporaries as they would be without one.
bool WriteWorkingNote(const CString& folder, CString& note) {
    note.Empty();
    if (g_notesFolder.IsEmpty())
        return true;
    // (A folder whose identity cannot be read could not be told at the next start from another
    // one a link leads to by then: it is not noted.)
    const std::string identity = FolderIdentity(folder);
    if (identity.empty())
        return false;
    CString path;
    if (!WriteNote(folder, identity, "work", false, path))
        return false;
    {
        WorkingNotes& working = Working();
        std::lock_guard<std::mutex> guard(working.lock);
        working.live.push_back(path);
    }
    note = path;
    return true;
}

void LetGoOfWorkingNote(const CString& note, bool remove) {
    if (note.IsEmpty())
        return;
    if (remove)
        RemoveFileItself(note);
    WorkingNotes& working = Working();
    std::lock_guard<std::mutex> guard(working.lock);
    working.live.erase(std::remove_if(working.live.begin(), working.live.end(),
                                      [&](const CString& p) { return SamePath(p, note); }),
                       working.live.end());
}

// A lone writer (no batch open) writes, flushes and renames its one file at once: a note made
// and removed around each such write would cost more than the write's own steps but its flush.
// Its folder is noted once for the process's life instead, the note left for the next start to
// clear (a look at the folder, nothing more where nothing was left).
void NoteLoneWriterFolder(const CString& folder) {
    if (g_notesFolder.IsEmpty() || folder.IsEmpty())
        return;
    WorkingNotes& working = Working();
    {
        std::lock_guard<std::mutex> guard(working.lock);
        if (working.loneFolders.size() >= kLoneFoldersNoted || Listed(working.loneFolders, folder))
            return;
        // (Once: a folder whose note could not be written is not tried again.)
        working.loneFolders.push_back(folder);
    }
    CString note;
    WriteWorkingNote(folder, note);
}

// Notes the folder of a journal while its commit runs, with the folder's identity: the next
// start repairs that folder only, never another one a link above it leads to by then. The note
// is on the disk (its name in its folder too) before the commit makes its first journal: else a
// power cut could leave the journal without the note that leads the next start to it.
bool WriteCommitNote(const CString& journalFolder, const std::string& identity, CString& note) {
    note.Empty();
    return g_notesFolder.IsEmpty() || WriteNote(journalFolder, identity, "txt", true, note);
}

CString LeftAsFoundNote() {
    return g_notesFolder.IsEmpty() ? CString() : g_notesFolder + "\\Left as found.log";
}

void SetCommitNotesFolder(const CString& folder) {
    {
        // (The lone writers' notes stay where they are, for the next start; their folders are
        // noted afresh in the new notes folder.)
        WorkingNotes& working = Working();
        std::lock_guard<std::mutex> guard(working.lock);
        working.loneFolders.clear();
    }
    g_notesFolder = folder;
    while (g_notesFolder.GetLength() > 1 && g_notesFolder[g_notesFolder.GetLength() - 1] == '\\')
        g_notesFolder = g_notesFolder.Left(g_notesFolder.GetLength() - 1);
}

std::vector<Repair> RecoverNotedFolders() {
    std::vector<Repair> repairs;
    if (g_notesFolder.IsEmpty())
        return repairs;
    for (const auto& found : NotesOfEndedWriters("*.txt")) {
        const CString& note = found.first;
        const unsigned long process = found.second;
        CString noted;
        std::string identity;
        bool identified = false;
        Status status;
        const bool there = ReadNote(note, noted, identity, identified) && GetStatus(noted, status);
        if (there && !identified) {
            // A note of the earlier form: its folder cannot be told from another one a link above
            // it leads to by now. Nothing there is repaired or cleared; an interrupted save's
            // journal found there is named.
            for (const Repair& left : NameJournalsLeftIn(noted))
                repairs.push_back(left);
        } else if (there && FolderIdentity(noted) != identity) {
            // Another folder has the path now (a link on the way leads elsewhere since): a repair
            // there would work in it. Nothing of it moves; the commit's journals there, and in its
            // other folders, are named to the user once, here (a later visit of any of them says
            // nothing more, nor changes anything).
            Repair left;
            NameCommitsLeftIn(Backslashed(noted), identity, left);
            ReportRepair(left, repairs);
        } else if (there && !RecoverNotedFolder(noted, process, repairs)) {
            continue;  // a folder whose repair did not end keeps its note: the next start tries again
        }
        RemoveFileItself(note, g_notesFolder);
    }
    // Then the working notes: in each folder a save cut short made temporaries in, what its
    // writer left is cleared once no journal is left there (an interrupted commit's, which the
    // notes above and the visits put right first). There is nothing to tell: before its commit,
    // a save has moved nothing of the user's. A folder that is gone, or another one that has its
    // path now (moved, made again, a link that leads elsewhere), is not looked into: its note
    // goes, and nothing is said.
    for (const auto& found : NotesOfEndedWriters("*.work")) {
        const CString& note = found.first;
        CString noted;
        std::string identity;
        bool identified = false;
        Status status;
        if (ReadNote(note, noted, identity, identified) && identified && GetStatus(noted, status) &&
            FolderIdentity(noted) == identity &&
            (HoldsJournal(noted) || !RecoverNotedFolder(noted, found.second, repairs)))
            continue;  // (a journal there first: the next start looks again)
        RemoveFileItself(note, g_notesFolder);
    }
    return repairs;
}

}  // namespace FileSystem
