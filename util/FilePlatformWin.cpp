// The platform's file calls on Windows: the ANSI functions, with paths as given.
#ifdef _WIN32

#include "util/FilePlatform.h"

#include "util/FileSystemInternal.h"
#include "util/ReplacementJournal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

namespace FileSystem {

namespace {
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
const std::int64_t kFileTimeEpochOffset = 116444736000000000LL;

std::time_t FromFileTime(const FILETIME& ft) {
    std::int64_t t = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::time_t>((t - kFileTimeEpochOffset) / 10000000LL);
}

FILETIME ToFileTime(std::time_t time) {
    std::int64_t t = static_cast<std::int64_t>(time) * 10000000LL + kFileTimeEpochOffset;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

// A reparse point that stands for another entry (junction, symbolic link) rather than one that
// only stores its data elsewhere (a cloud placeholder folder holds the user's files itself).
// Wine shows a Unix link to a folder as a reparse point without a tag.
bool IsLink(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || (tag & 0x20000000) != 0);
}

void FillStatus(DWORD attributes, const FILETIME& modified, DWORD sizeHigh, DWORD sizeLow,
                Status& status, DWORD tag = 0) {
    status.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    status.link = IsLink(attributes, tag);
    status.modified = FromFileTime(modified);
    status.size = (static_cast<std::int64_t>(sizeHigh) << 32) | sizeLow;
}
}  // namespace

bool GetStatus(const char* path, Status& status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !*path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    DWORD tag = 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The kind of reparse point comes with the listing of the entry itself. Wine leaves the
        // tag field as it found it, so it starts as zero: stack garbage there read as a tag of
        // a data-only reparse point, and a delete then walked into the folder a link led to.
        WIN32_FIND_DATAA found{};
        HANDLE h = FindFirstFileA(path, &found);
        if (h != INVALID_HANDLE_VALUE) {
            tag = found.dwReserved0;
            FindClose(h);
        }
    }
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
               data.nFileSizeLow, status, tag);
    return true;
}

bool SetModifiedTime(const char* path, std::time_t time) {
    HANDLE h = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME ft = ToFileTime(time);
    BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return ok != FALSE;
}

bool CreateFolder(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }
bool RemoveFolder(const char* path) { return RemoveDirectoryA(path) != FALSE; }
bool RemoveFile(const char* path) { return DeleteFileA(path) != FALSE; }
bool RemoveLink(const char* path) {
    // A folder link goes as a folder does; the folder it leads to is not touched.
    Status status;
    if (!GetStatus(path, status) || !status.link)
        return false;
    return status.folder ? RemoveDirectoryA(path) != FALSE : DeleteFileA(path) != FALSE;
}
namespace {
// Where an entry really is, links followed ("\\?\Z:\tmp\a.txt"); empty when it cannot be
// opened or the system cannot say.
CString FinalPath(const CString& path) {
    using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const FinalPathFunction finalPath = reinterpret_cast<FinalPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!finalPath)
        return CString();
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return CString();
    std::vector<char> buffer(MAX_PATH + 1);
    DWORD length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    CloseHandle(h);
    if (length == 0 || length >= buffer.size())
        return CString();
    return CString(buffer.data(), static_cast<int>(length));
}
}  // namespace

bool LeadsElsewhere(const char* path) {
    // The file's own place against its folder's: both resolved alike, so a linked folder above
    // (Wine's Documents is one) moves both and only a link of the file itself tells them apart.
    CString entry(path);
    entry.Replace('/', '\\');
    const int slash = entry.ReverseFind('\\');
    if (slash <= 0 || slash + 1 >= entry.GetLength())
        return false;
    const CString file = FinalPath(entry);
    const CString folder = FinalPath(slash == 2 && entry[1] == ':' ? entry.Left(3) : entry.Left(slash));
    if (file.IsEmpty() || folder.IsEmpty())
        return false;
    CString expected = folder;
    if (expected[expected.GetLength() - 1] != '\\')
        expected += '\\';
    expected += entry.Mid(slash + 1);
    return file.CompareNoCase(expected) != 0;
}

bool MoveEntry(const char* from, const char* to) { return MoveFileA(from, to) != FALSE; }
bool ReplaceEntry(const char* source, const char* target) {
    // A read-only file is kept: Windows' MoveFileEx refuses to replace one, Wine's does not.
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool ClearAttributes(const char* path) {
    return SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

namespace {
bool ShellDelete(const char* path) {
    // The shell takes a list of names ended by an empty one.
    std::string from(path);
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Every caller has asked the user already: the shell must not ask a second time.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    int result = SHFileOperationA(&op);
    if (result != 0 || op.fAnyOperationsAborted)
        return false;
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}
}  // namespace

bool RecyclePlainFile(const char* path) { return ShellDelete(path); }

// A batch's journal is held open, its writing unshared, for as long as its commit (or a
// repair of it) runs: another program cannot open it for writing meanwhile, and the hold ends
// with the process however that ends.
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
        const DWORD error = GetLastError();  // the caller reads why (a full disk) from it
        CloseHandle(h);
        DeleteFileA(path);
        SetLastError(error);
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(h);
}

bool SyncHeldJournal(std::intptr_t held) { return FlushFileBuffers(reinterpret_cast<HANDLE>(held)) != FALSE; }

bool AppendToHeldJournal(std::intptr_t held, const char* text) {
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    return SetFilePointer(reinterpret_cast<HANDLE>(held), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           WriteFile(reinterpret_cast<HANDLE>(held), text, length, &written, nullptr) && written == length;
}

void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove) {
    CloseHandle(reinterpret_cast<HANDLE>(held));
    if (remove)
        DeleteFileA(path);
}

std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live) {
    live = false;
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        live = GetLastError() == ERROR_SHARING_VIOLATION;
        return 0;
    }
    LARGE_INTEGER size;
    bytes.clear();
    if (GetFileSizeEx(h, &size) && size.QuadPart >= 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= kMaxJournalBytes) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!bytes.empty() && (!ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                               read != bytes.size()))
            bytes.clear();
    }
    return reinterpret_cast<std::intptr_t>(h);
}

bool ProcessRuns(unsigned long process) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (!h)
        return GetLastError() != ERROR_INVALID_PARAMETER;  // refused: it runs
    const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return runs;
}

bool WriterRuns(const CString& path, unsigned long process) {
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (!h)
        return ProcessRuns(process);  // not to be asked its times: only whether it runs
    bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    FILETIME created, exited, kernel, user;
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (runs && GetProcessTimes(h, &created, &exited, &kernel, &user) &&
        GetFileAttributesExA(path, GetFileExInfoStandard, &file) && CompareFileTime(&created, &file.ftLastWriteTime) > 0)
        runs = false;
    CloseHandle(h);
    return runs;
}

std::FILE* OpenStream(const char* path, const char* mode) { return std::fopen(path, mode); }

std::FILE* CreateNewStream(const char* path) {
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = _fdopen(fd, "wb");
    if (!stream) {
        const int error = errno;
        _close(fd);
        DeleteFileA(path);
        errno = error;
    }
    return stream;
}

bool OpenStreamSize(std::FILE* stream, std::int64_t& size) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER bytes;
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &bytes))
        return false;
    size = static_cast<std::int64_t>(bytes.QuadPart);
    return true;
}

bool CreateEmptyFile(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

unsigned DriveKind(const char* root) { return ::GetDriveTypeA(root); }

CString GetSystemTempPath() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    if (n == 0 || n >= sizeof(buffer))
        return CString();
    return CString(buffer, static_cast<int>(n));
}

CString ProgramFileName() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    if (n == 0 || n >= sizeof(buffer))
        return CString();
    return CString(buffer, static_cast<int>(n));
}

CString GetLocalAppDataFolder() {
    char buffer[MAX_PATH + 1];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0,
                                buffer)))
        return CString();
    return CString(buffer);
}

// (The listing gives every entry's whole status at no cost of its own: the detail changes nothing.)
bool Finder::First(const char* pattern, CString& name, Status& status, Detail) {
    Close();
    WIN32_FIND_DATAA data{};  // zeroed: see GetStatus on the reparse tag
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    m_handle = h;
    name = data.cFileName;
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow,
               status, data.dwReserved0);
    return true;
}

bool Finder::Next(CString& name, Status& status) {
    if (!m_handle)
        return false;
    WIN32_FIND_DATAA data{};  // zeroed: see GetStatus on the reparse tag
    if (!FindNextFileA(static_cast<HANDLE>(m_handle), &data))
        return false;
    name = data.cFileName;
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow,
               status, data.dwReserved0);
    return true;
}

void Finder::Close() {
    if (m_handle) {
        FindClose(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

CString NativePath(const CString& path) { return path; }

bool CopyFollowingLinks(const char* source, const char* target) { return CopyFileA(source, target, FALSE) != FALSE; }

}  // namespace FileSystem

#endif  // _WIN32
