// The scratch folders of one run (the program's temporary folder of a further instance, the
// browser preview's folder): named by the run's own identifier, and emptied only of what the run
// itself wrote there.
#include "util/FilePlatform.h"
#include "util/FileLayerWatched.h"

#include <algorithm>
#include <mutex>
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
};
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
    for (RunFile& file : own->files) {
        if (file.name.CompareNoCase(name) == 0) {
            file.stamp = stamp;
            return;
        }
    }
    try {
        own->files.push_back({name, stamp});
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
    Status status;
    if (removeFolder && GetStatus(self, status) && !RemoveFolder(self, base))
        ok = false;
    return ok;
}

}  // namespace FileSystem
