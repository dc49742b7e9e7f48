// A folder's identity: what tells the folder a path leads to from every other folder, on any
// volume, and from one deleted and made again under the same name; a rename or move within its
// volume keeps it. The journals record it beside each folder's path; a journal whose folder's
// identity differs now is not that folder's, and its commit is left as found (at most a file it
// set aside goes back where its name is free: util/FolderRepair.h).
//
// Its parts, each in fixed width (so that no identity of one form ever equals one of another):
// - on the host, the device, the inode and the folder's birth time (0 where the file system
//   keeps none): an inode is given again to a folder made after one is deleted, its birth time
//   is not;
// - on Windows, the volume's 64-bit serial number and the 128-bit file id (FileIdInformation,
//   or the volume serial and 64-bit index of the older query), the folder's object id where the
//   file system gives one without making one, and its creation time. Under Wine the serial is
//   the same on every mounted file system (0 on all but the root's) and the file id is the inode;
//   the object id there carries the Unix device and inode, which tell volumes mounted side by side
//   apart, but not one mounted where another was (the same device number comes back), nor a folder
//   made again (the same inode comes back). Wine's creation time of a folder is not the folder's
//   own: it is the change time, which moves whenever an entry in it is made, renamed or removed
//   (every commit does), so there it is left out (0). Nothing else Wine answers (the volume's
//   information by handle, its object id, the file's stat information) tells them apart.
// Where no time is kept (0: under Wine, or a host file system without birth times) a folder made
// again or a second volume's can read alike (IdentityProven).
// An identity of the form before this one (serial:index, device:inode) never equals one of these:
// a journal that records one is taken as another folder's and moves nothing.
#include "util/FilePlatform.h"
#include "util/FileLayerPrimitives.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileSystem {

namespace {

#ifdef _WIN32
const int kIdentityBasicClass = 4;  // (NtQueryInformationFile's classes)
const int kIdentityIdClass = 59;

struct IdentityId {
    ULONGLONG volumeSerial;
    BYTE fileId[16];
};
struct IdentityTimes {
    LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
    ULONG attributes;
};

// Whether the system keeps a folder's creation time as its own (not Wine's, see above).
bool CreationTimeIsTheFolders() {
    static const bool kept = [] {
        const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
    }();
    return kept;
}

void AppendIdentityHex(std::string& text, const BYTE* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = size; i-- > 0;) {  // (the most significant byte first)
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
}
#endif

}  // namespace

std::string FolderIdentity(const CString& folder) {
#ifdef _WIN32
    // (Opened as the folder a user's link or junction leads to: the user's own way to it.)
    HANDLE h = Calls().createFile(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    IdentityId id{};
    IdentityTimes basic{};
    FILE_OBJECTID_BUFFER object{};
    bool known = Calls().queryHandle(h, kIdentityBasicClass, &basic, sizeof basic) != FALSE &&
                 (basic.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (known && !Calls().queryHandle(h, kIdentityIdClass, &id, sizeof id)) {
        // (A system before the 128-bit ids: the serial and index it has.)
        BY_HANDLE_FILE_INFORMATION info;
        known = GetFileInformationByHandle(h, &info) != FALSE;
        id.volumeSerial = info.dwVolumeSerialNumber;
        const ULONGLONG index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        std::memcpy(id.fileId, &index, sizeof index);
    }
    // Read only: a folder without an object id is given none (ERROR_FILE_NOT_FOUND, zeros).
    if (known && !Calls().controlHandle(h, FSCTL_GET_OBJECT_ID, nullptr, 0, &object, sizeof object))
        std::memset(&object, 0, sizeof object);
    Calls().closeHandle(h);
    if (!known)
        return std::string();
    const LONGLONG created = CreationTimeIsTheFolders() ? basic.creationTime.QuadPart : 0;
    std::string text;
    AppendIdentityHex(text, reinterpret_cast<const BYTE*>(&id.volumeSerial), sizeof id.volumeSerial);
    text += ':';
    AppendIdentityHex(text, id.fileId, sizeof id.fileId);
    text += ':';
    AppendIdentityHex(text, object.ObjectId, sizeof object.ObjectId);
    text += ':';
    AppendIdentityHex(text, reinterpret_cast<const BYTE*>(&created), sizeof created);
    return text;
#else
    // A folder the work holds is asked through the descriptor it holds (the folder its files are
    // moved in, not opened again); any other is opened for the question.
    std::intptr_t held = 0;
    const bool holding = FindHeldFolderAt(folder, held);
    const int fd = holding ? HeldDescriptor(held) : Calls().open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return std::string();
    struct stat status;
    const bool known = Calls().fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    unsigned long long born = 0;
    struct timespec birth;
    if (known && Calls().birthTime(fd, &birth) == 0)
        born = static_cast<unsigned long long>(birth.tv_sec) * 1000000000ull + static_cast<unsigned long long>(birth.tv_nsec);
    if (!holding)
        Calls().close(fd);
    if (!known)
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%016llx:%016llx:%016llx", static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino), born);
    return text;
#endif
}

bool IdentityProven(const std::string& identity) {
    // (The time is the last part, in every form: zeros where none was kept.)
    const std::size_t last = identity.rfind(':');
    return last != std::string::npos && identity.find(':') != last &&
           identity.find_first_not_of('0', last + 1) != std::string::npos;
}

}  // namespace FileSystem
