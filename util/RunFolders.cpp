// The scratch folders of one run (the program's temporary folder of a further instance, the
// browser preview's folder, a start's messages still to tell): named by the run's own identifier,
// and emptied only of what the run itself wrote there. While the run lasts it holds a mark in each
// folder that lists what it wrote there; a later run that finds the mark no longer held (the run
// ended without clearing, or was killed) clears the folder by that list.
#include "util/FilePlatform.h"
#include "util/FileLayerDisk.h"
#include "util/FileLayerWatched.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace FileSystem {

namespace {

struct RunFile {
    CString name;
    FileStamp stamp;  // as written (nothing known: the name alone is the run's)
};
struct OwnRunFolder {
    CString folder;  // without its closing backslash
    std::vector<RunFile> files;
    std::intptr_t mark = 0;  // the run's mark in the folder, held while the run lasts (0: none yet)
};

const char kMarkName[] = "run.~mark";
const char kMarkHeader[] = "Barwright run files 1\n";

CString MarkOf(const CString& folder) { return folder + "\\" + kMarkName; }

// A name of the run's own in its folder: never a path, a link's way out, or the mark itself.
bool PlainRunName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:*?\"<>|\t\r\n") == std::string::npos &&
           CString(name.c_str()).CompareNoCase(kMarkName) != 0;
}

// Whether a folder's name is a run's identifier (as RunFolder names them).
bool RunIdName(const CString& name) {
    if (name.GetLength() != kWorkingIdLength)
        return false;
    for (int i = 0; i < kWorkingIdLength; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'v') || (c >= 'A' && c <= 'V')))
            return false;
    }
    return true;
}

// One line of the mark: a file the run wrote (again) and its stamp as written.
std::string MarkLine(const RunFile& file) {
    char stamp[128];
    std::snprintf(stamp, sizeof stamp, "file\t%" PRId64 "\t%" PRId64 "\t%" PRIu64 "\t%" PRIu64 "\t", file.stamp.size,
                  file.stamp.written, file.stamp.volume, file.stamp.file);
    return stamp + std::string(file.name.GetString()) + "\n";
}

// The files a mark lists, each with the stamp of its last writing; none for a mark not read whole.
std::vector<RunFile> ReadMark(const std::string& bytes) {
    std::vector<RunFile> files;
    const std::size_t header = sizeof kMarkHeader - 1;
    if (bytes.compare(0, header, kMarkHeader) != 0)
        return {};
    std::size_t at = header;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            break;  // (a line cut short by the end of its run: not read)
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        long long size = 0, written = 0;
        unsigned long long volume = 0, file = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "file\t%lld\t%lld\t%llu\t%llu\t%n", &size, &written, &volume, &file, &used) != 4 ||
            used <= 0)
            return {};
        const std::string name = line.substr(static_cast<std::size_t>(used));
        if (!PlainRunName(name) || size < -1)
            return {};
        FileStamp stamp;
        stamp.size = size;
        stamp.written = written;
        stamp.volume = volume;
        stamp.file = file;
        const CString named(name.c_str());
        const auto noted = std::find_if(files.begin(), files.end(),
                                        [&](const RunFile& each) { return each.name.CompareNoCase(named) == 0; });
        if (noted != files.end())
            noted->stamp = stamp;
        else
            files.push_back({named, stamp});
    }
    return files;
}

struct OwnRunFolders {
    std::mutex lock;
    std::vector<OwnRunFolder> folders;
};
OwnRunFolders& TheRunFolders() {
    static OwnRunFolders& folders = *new OwnRunFolders;  // (never destroyed: a file may be written while statics go)
    return folders;
}

CString WithoutClosingSeparator(CString path) {
    while (path.GetLength() > 1 && (path.Right(1) == "\\" || path.Right(1) == "/"))
        path = path.Left(path.GetLength() - 1);
    return path;
}

OwnRunFolder* RunFolderAt(OwnRunFolders& all, const CString& folder) {
    for (OwnRunFolder& own : all.folders)
        if (SamePath(own.folder, folder))
            return &own;
    return nullptr;
}

// Whether the entry now at a noted name is the file the run wrote there, as the run wrote it: its
// stamp (its size and write time, and where the platform says, its volume and file) as written.
bool StillTheRunsFile(const RunFile& file, const Status& now) {
    if (now.folder || now.link)
        return false;
    if (!file.stamp.Known())
        return true;  // (the writer could not ask: its name in the run's folder is the run's)
    return now.stamp == file.stamp;
}

}  // namespace

CString RunFolder(const CString& parent) {
    const CString folder = WithoutClosingSeparator(parent) + "\\" + RunId().c_str();
    OwnRunFolders& all = TheRunFolders();
    const std::lock_guard<std::mutex> guard(all.lock);
    if (!RunFolderAt(all, folder)) {
        try {
            all.folders.push_back({folder, {}});
        } catch (...) {
            // (Not noted: what is written there is never cleared, and nothing else is either.)
        }
    }
    return folder + "\\";
}

void NoteRunFileWritten(const CString& target, const FileStamp& stamp) {
    OwnRunFolders& all = TheRunFolders();
    const std::lock_guard<std::mutex> guard(all.lock);
    OwnRunFolder* own = RunFolderAt(all, FolderOf(target));
    if (!own)
        return;
    const CString name = NameOf(target);
    RunFile* noted = nullptr;
    for (RunFile& file : own->files)
        if (file.name.CompareNoCase(name) == 0)
            noted = &file;
    try {
        if (noted)
            noted->stamp = stamp;
        else
            own->files.push_back({name, stamp});
        // (On the disk too, for a later run to clear the folder by should this one end without.)
        if (!own->mark)
            own->mark = CreateHeldJournal(MarkOf(own->folder), kMarkHeader);
        if (own->mark)
            AppendToHeldJournal(own->mark, MarkLine({name, stamp}).c_str());
    } catch (...) {
        // (Not noted: the file stays when the folder is cleared.)
    }
}

bool ClearRunFolder(const CString& folder, bool removeFolder) {
    const CString self = WithoutClosingSeparator(folder);
    OwnRunFolders& all = TheRunFolders();
    const std::lock_guard<std::mutex> guard(all.lock);
    OwnRunFolder* own = RunFolderAt(all, self);
    if (!own)
        return false;  // not a folder of this run's: nothing in it is cleared
    // Every removal goes through the folder that holds this one, opened as itself. A file that
    // cannot go stays noted, for the next clearing.
    const CString base = FolderOf(self);
    bool ok = true;
    const auto cleared = [&](const RunFile& file) {
        const CString path = self + "\\" + file.name;
        Status now;
        if (!GetStatus(path, now) || !StillTheRunsFile(file, now))
            return true;  // gone already, or something else at its name now: not the run's to remove
        if (RemoveFileItself(path, base) == Removal::kRemoved)
            return true;
        ok = false;
        return false;
    };
    own->files.erase(std::remove_if(own->files.begin(), own->files.end(), cleared), own->files.end());
    // Nothing of the run's left: its mark goes too (made again by the next file written there).
    if (own->files.empty() && own->mark) {
        ReleaseHeldJournal(own->mark, MarkOf(self), true, base);
        own->mark = 0;
    }
    Status status;
    if (removeFolder && GetStatus(self, status) && !RemoveFolder(self, base))
        ok = false;
    return ok;
}

void ClearGoneRunFolders(const CString& parent, const std::function<bool(const CString& folder)>& before) {
    const CString above = WithoutClosingSeparator(parent);
    std::vector<CString> found;
    {
        Finder finder;
        CString name;
        Status status;
        for (bool more = finder.First(above + "\\*.*", name, status); more; more = finder.Next(name, status)) {
            if (status.folder && !status.link && RunIdName(name) && name.CompareNoCase(RunId().c_str()) != 0)
                found.push_back(above + "\\" + name);
        }
    }
    for (const CString& folder : found) {
        if (LeadsElsewhere(folder))
            continue;
        // Held by its run (still running), or never marked (a run that wrote nothing yet, or a
        // folder no run of this program made): not this run's to judge.
        std::string bytes;
        bool live = false;
        const std::intptr_t held = HoldJournal(MarkOf(folder), bytes, live);
        if (!held)
            continue;
        if (before && !before(folder + "\\")) {
            ReleaseHeldJournal(held, MarkOf(folder), false, above);
            continue;
        }
        bool all = true;
        for (const RunFile& file : ReadMark(bytes)) {
            const CString path = folder + "\\" + file.name;
            Status now;
            if (!GetStatus(path, now))
                continue;
            if (!StillTheRunsFile(file, now) || RemoveFileItself(path, folder) != Removal::kRemoved)
                all = false;
        }
        ReleaseHeldJournal(held, MarkOf(folder), all, folder);
        if (all)
            RemoveFolder(folder, above);  // (once empty: anything else there keeps it)
    }
}

}  // namespace FileSystem
