// A folder's identity: what tells the folder a path leads to from any other, wherever it is
// reached from (the device and inode on the host; the volume's serial number and the file index
// on Windows). The journals record it beside each folder's path, and a repair works only in the
// folder it names.
#include "util/FilePlatform.h"
#include "util/FileLayerPrimitives.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace FileSystem {

std::string FolderIdentity(const CString& folder) {
    char text[64];
#ifdef _WIN32
    // (Opened as the folder a user's link or junction leads to: the user's own way to it.)
    HANDLE h = Calls().createFile(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != FALSE &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    Calls().closeHandle(h);
    if (!known)
        return std::string();
    std::snprintf(text, sizeof text, "%lx:%lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
#else
    struct stat status;
    if (Calls().stat(Native(folder).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::string();
    std::snprintf(text, sizeof text, "%llx:%llx", static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
#endif
    return text;
}

}  // namespace FileSystem
