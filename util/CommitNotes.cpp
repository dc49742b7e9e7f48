// The start-up notes: while a commit runs, a note in a folder of the program's own names the
// folder of its journal, so that the next start finds an interrupted commit wherever it was
// and repairs it before any save.
#include "util/FolderRepair.h"

#include "util/FilePlatform.h"
#include "util/FileSystemInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace FileSystem {

namespace {
CString g_notesFolder;
std::atomic<unsigned long> g_noteCount{0};
}  // namespace

// Notes the folder of a journal while its commit runs; answers the note's path (empty: none).
// The note is on the disk (its name in its folder too) before the commit moves anything: else a
// power cut could leave the journal without the note that leads the next start to it.
CString WriteCommitNote(const CString& journalFolder) {
    if (g_notesFolder.IsEmpty())
        return CString();
    CString note;
    note.Format("%s\\%lx-%lu.txt", g_notesFolder.GetString(), CurrentProcessId(), ++g_noteCount);
    std::FILE* file = CreateNewStream(note);
    if (!file)
        return CString();
    const bool written = std::fwrite(journalFolder.GetString(), 1, static_cast<std::size_t>(journalFolder.GetLength()),
                                     file) == static_cast<std::size_t>(journalFolder.GetLength()) &&
                         FlushToDisk(file);
    if (std::fclose(file) != 0 || !written || !FlushFolderToDisk(g_notesFolder)) {
        RemoveFileItself(note);
        return CString();
    }
    return note;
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
        std::string folder;
        if (std::FILE* file = OpenStream(note, "rb")) {
            char buffer[1024];
            folder.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        const bool plain = !folder.empty() && folder.size() < 1024 &&
                           std::none_of(folder.begin(), folder.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        const CString noted(folder.c_str());
        Status status;
        if (plain && GetStatus(noted, status) && (status.link || LeadsElsewhere(noted))) {
            // The noted folder is (or became since) a link: a repair there would work in the
            // folder it leads to. It is named to the user, and nothing of it moves.
            Repair left;
            left.left.push_back(Backslashed(noted));
            TellOfRepair(left);
            repairs.push_back(left);
        } else if (plain && !RecoverFolderWhole(noted, repairs)) {
            continue;  // a folder whose repair did not end keeps its note: the next start tries again
        }
        RemoveFileItself(note, g_notesFolder);
    }
    return repairs;
}

}  // namespace FileSystem
