// The start-up notes: while a commit runs, a note in a folder of the program's own names the
// folder of its journal, so that the next start finds an interrupted commit wherever it was
// and repairs it before any save.
#include "util/FolderRepair.h"

#include "util/FilePlatform.h"
#include "util/FileLayerCommits.h"
#include "util/RepairSteps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace FileSystem {

namespace {
CString g_notesFolder;
std::atomic<unsigned long> g_noteCount{0};
}  // namespace

// Notes the folder of a journal while its commit runs, with the folder's identity: the next
// start repairs that folder only, never another one a link above it leads to by then. The note
// is on the disk (its name in its folder too) before the commit makes its first journal: else a
// power cut could leave the journal without the note that leads the next start to it.
bool WriteCommitNote(const CString& journalFolder, const std::string& identity, CString& note) {
    note.Empty();
    if (g_notesFolder.IsEmpty())
        return true;
    CString path;
    path.Format("%s\\%lx-%lu.txt", g_notesFolder.GetString(), CurrentProcessId(), ++g_noteCount);
    std::FILE* file = CreateNewStream(path);
    if (!file)
        return false;
    const std::string text = std::string(journalFolder.GetString()) + "\n" + identity + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && FlushToDisk(file);
    if (std::fclose(file) != 0 || !written || !FlushFolderToDisk(g_notesFolder)) {
        const int error = errno;  // (why, for the caller's message)
        RemoveFileItself(path);
        errno = error;
        return false;
    }
    note = path;
    return true;
}

CString LeftAsFoundNote() {
    return g_notesFolder.IsEmpty() ? CString() : g_notesFolder + "\\Left as found.log";
}

void SetCommitNotesFolder(const CString& folder) {
    g_notesFolder = folder;
    while (g_notesFolder.GetLength() > 1 && g_notesFolder[g_notesFolder.GetLength() - 1] == '\\')
        g_notesFolder = g_notesFolder.Left(g_notesFolder.GetLength() - 1);
}

std::vector<Repair> RecoverNotedFolders() {
    std::vector<Repair> repairs;
    if (g_notesFolder.IsEmpty())
        return repairs;
    std::vector<CString> notes;
    {
        Finder finder;
        CString name;
        Status status;
        for (bool more = finder.First(g_notesFolder + "\\*.txt", name, status); more; more = finder.Next(name, status))
            if (!status.folder && !status.link)
                notes.push_back(name);
    }
    for (const CString& name : notes) {
        unsigned long process = 0;
        const int dash = name.Find('-');
        if (dash <= 0 || dash > 8 || std::sscanf(name.Left(dash).GetString(), "%lx", &process) != 1)
            continue;
        // (Before any save of this one, a note of this process's id is an earlier program's.)
        const CString note = g_notesFolder + "\\" + name;
        if (process != CurrentProcessId() && WriterRuns(note, process))
            continue;
        // The note itself: a link put in its place since the listing is not read, and the folder
        // a file elsewhere names is not repaired.
        std::string folder;
        if (std::FILE* file = OpenFileItself(note, g_notesFolder)) {
            char buffer[1024];
            folder.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        // The folder's path, and (a note of this program's current form) its identity then.
        const std::size_t end = folder.find('\n');
        std::string identity;
        bool identified = false;
        if (end != std::string::npos) {
            const std::size_t idEnd = folder.find('\n', end + 1);
            identity = folder.substr(end + 1, idEnd == std::string::npos ? std::string::npos : idEnd - end - 1);
            folder.resize(end);
            identified = !identity.empty();
        }
        const bool plain = !folder.empty() && folder.size() < 1024 &&
                           std::none_of(folder.begin(), folder.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        const CString noted(folder.c_str());
        Status status;
        const bool there = plain && GetStatus(noted, status);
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
    return repairs;
}

}  // namespace FileSystem
