// The platform's file calls on Windows: the ANSI functions, with paths as given.
#ifdef _WIN32

#include "util/FilePlatform.h"

#include "util/FilePlatformCalls.h"
#include "util/FileLayerDisk.h"
#include "util/ReplacementJournal.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include <winternl.h>
#include <shellapi.h>
#include <shlobj.h>

namespace FileSystem {

namespace {
// The system's own calls under the Win32 ones (present since the earliest Windows the program
// runs on, and under Wine): they open an entry by its name in an open folder, and ask and
// change an open entry by its handle.
using CreateFileFunction = decltype(&NtCreateFile);
using FileInformationFunction = decltype(&NtQueryInformationFile);
using StatusToErrorFunction = decltype(&RtlNtStatusToDosError);

template <class Function>
Function FromSystem(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

bool Failed(LONG status) {
    if (status >= 0)
        return false;
    static const StatusToErrorFunction toError = FromSystem<StatusToErrorFunction>("RtlNtStatusToDosError");
    SetLastError(toError(status));
    return true;
}

std::wstring Wide(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1u, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}

// The system's own name of a whole path ("\??\C:\a", "\??\UNC\server\share\a").
std::wstring SystemName(const char* path) {
    std::wstring wide = Wide(path);
    if (wide.compare(0, 4, L"\\\\?\\") == 0)
        return L"\\??\\" + wide.substr(4);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return std::wstring();
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    full.resize(written < length ? written : 0);
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

HANDLE OpenAtCall(HANDLE folder, LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD options) {
    static const CreateFileFunction create = FromSystem<CreateFileFunction>("NtCreateFile");
    std::wstring text = folder ? Wide(name) : SystemName(name);
    if (text.empty() || text.size() * sizeof(wchar_t) > 0xfffe) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING objectName = {static_cast<USHORT>(text.size() * sizeof(wchar_t)),
                                 static_cast<USHORT>(text.size() * sizeof(wchar_t)), &text[0]};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    if (Failed(create(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                      disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0)))
        return INVALID_HANDLE_VALUE;
    return handle;
}
// An open entry's information asked or set through call, the system's own.
BOOL HandleInformation(FileInformationFunction call, HANDLE handle, int infoClass, void* info, DWORD size) {
    IO_STATUS_BLOCK io{};
    return !Failed(call(handle, &io, info, size, static_cast<FILE_INFORMATION_CLASS>(infoClass)));
}
BOOL QueryHandleCall(HANDLE handle, int infoClass, void* info, DWORD size) {
    static const auto query = FromSystem<FileInformationFunction>("NtQueryInformationFile");
    return HandleInformation(query, handle, infoClass, info, size);
}
BOOL SetHandleCall(HANDLE handle, int infoClass, void* info, DWORD size) {
    static const auto set = FromSystem<FileInformationFunction>("NtSetInformationFile");
    return HandleInformation(set, handle, infoClass, info, size);
}
BOOL ShellDeleteCall(LPCSTR path) {
    // The shell takes a list of names ended by an empty one.
    std::string from(path);
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Every caller has asked the user already: the shell must not ask a second time.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    return SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

BOOL ControlHandleCall(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
    DWORD returned = 0;
    return DeviceIoControl(handle, code, in, inSize, out, outSize, &returned, nullptr);
}

const SystemCalls kPlatformCalls = {::CreateFileA,    ::CloseHandle,   ::WriteFile,       ::FlushFileBuffers,
                                    ::GetFileAttributesExA, ::FindFirstFileA, OpenAtCall,   QueryHandleCall,
                                    SetHandleCall,    ShellDeleteCall, ControlHandleCall};
SystemCalls g_calls = kPlatformCalls;

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
const std::int64_t kFileTimeEpochOffset = 116444736000000000LL;

std::time_t FromFileTime(const FILETIME& ft) {
    std::int64_t t = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::time_t>((t - kFileTimeEpochOffset) / 10000000LL);
}

// A reparse point that stands for another entry (junction, symbolic link) rather than one that
// only stores its data elsewhere (a cloud placeholder folder holds the user's files itself).
// Wine shows a Unix link to a folder as a reparse point without a tag.
bool IsLink(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || (tag & 0x20000000) != 0);
}

// A file's stamp as its open handle gives it. (A look by name gives no entry id: the stamps here
// go by size and write time alone.)
FileStamp StampOf(const FILE_NETWORK_OPEN_INFORMATION& info) {
    FileStamp stamp;
    stamp.size = info.EndOfFile.QuadPart;
    stamp.written = info.LastWriteTime.QuadPart;
    return stamp;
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

// An entry as the listing gives it.
void FillListed(const WIN32_FIND_DATAA& data, CString& name, Status& status) {
    name = data.cFileName;
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow, status,
               data.dwReserved0);
}
}  // namespace

SystemCalls& Calls() { return g_calls; }
const SystemCalls& PlatformCalls() { return kPlatformCalls; }

bool GetStatus(const char* path, Status& status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !*path || !Calls().getFileAttributesEx(path, GetFileExInfoStandard, &data))
        return false;
    DWORD tag = 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The kind of reparse point comes with the listing of the entry itself. Wine leaves the
        // tag field as it found it, so it starts as zero: stack garbage there read as a tag of
        // a data-only reparse point, and a delete then walked into the folder a link led to.
        WIN32_FIND_DATAA found{};
        HANDLE h = Calls().findFirstFile(path, &found);
        if (h != INVALID_HANDLE_VALUE) {
            tag = found.dwReserved0;
            FindClose(h);
        }
    }
    FillStatus(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
               data.nFileSizeLow, status, tag);
    status.stamp = FileStamp();
    if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        status.stamp.size = status.size;
        status.stamp.written = (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime;
    }
    return true;
}

int ErrnoOf(DWORD error, int otherwise) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS                  ? EEXIST
           : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL                 ? ENOSPC
           : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND              ? ENOENT
           : error == ERROR_CANT_RESOLVE_FILENAME || error == ERROR_CANT_ACCESS_FILE     ? ELOOP
           : error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                   error == ERROR_ACCESS_DENIED                                           ? EACCES
                                                                                          : otherwise;
}

namespace {
using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

// Where an open entry really is, links followed ("\\?\Z:\tmp\a.txt"); empty when the system
// cannot say.
CString FinalPathOf(HANDLE h) {
    static const FinalPathFunction finalPath = reinterpret_cast<FinalPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!finalPath)
        return CString();
    std::vector<char> buffer(MAX_PATH + 1);
    DWORD length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = finalPath(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    if (length == 0 || length >= buffer.size())
        return CString();
    return CString(buffer.data(), static_cast<int>(length));
}

// The same by name; empty when it cannot be opened.
CString FinalPath(const CString& path) {
    HANDLE h = Calls().createFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return CString();
    const CString final = FinalPathOf(h);
    Calls().closeHandle(h);
    return final;
}

// Whether an entry resolved to file is somewhere else than name in the folder resolved to folder
// (false where either could not be resolved).
bool ResolvedElsewhere(const CString& file, CString folder, const CString& name) {
    if (file.IsEmpty() || folder.IsEmpty())
        return false;
    if (folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return file.CompareNoCase(folder + name) != 0;
}

// Whether two open handles are of one entry (its volume and file index).
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

void SetError(DWORD error, int code) {
    SetLastError(error);
    errno = code;
}

// Refuses an entry that is, or is reached through, a link: false, with ELOOP.
bool RefusedAsLink() {
    SetError(ERROR_CANT_RESOLVE_FILENAME, ELOOP);
    return false;
}

// errno for the last error of a failed open (the callers of the streams read errno); false.
bool ErrnoFromLastError() {
    errno = ErrnoOf(GetLastError(), EACCES);
    return false;
}

// A folder's path as it is opened: without a trailing backslash, but a drive's root keeps its
// own ("C:\\", not the drive's current folder).
CString FolderPath(const char* folder) {
    CString path = Backslashed(folder);
    while (path.GetLength() > 3 && path[path.GetLength() - 1] == '\\')
        path = path.Left(path.GetLength() - 1);
    if (path.GetLength() == 2 && path[1] == ':')
        path += '\\';
    return path;
}

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A folder on the way down from a base is held so that no program renames or removes it while
// the call runs (no share of deleting), and opened as itself where it is a link.
const DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// What an entry opened as itself is.
enum class Kind { kFile, kFolder, kLink, kElsewhere, kUnknown };

// An entry reached for a primitive: the folder it is in, opened from the base down (or, without
// a base, by its path as given), and the entry opened in it once, as itself; every check and
// every act goes through those handles.
class Reached {
public:
    Reached() = default;
    ~Reached() {
        const DWORD error = GetLastError();
        const int code = errno;
        Close();
        if (m_folder != INVALID_HANDLE_VALUE && m_folder != m_borrowed)
            Calls().closeHandle(m_folder);
        for (HANDLE h : m_held)
            if (h != m_borrowed)
                Calls().closeHandle(h);
        SetLastError(error);
        errno = code;
    }
    Reached(const Reached&) = delete;
    Reached& operator=(const Reached&) = delete;

    // Opens base (a link there, or above it, is the caller's choice and followed), then each
    // folder below it from the one above, as itself, refusing a link on the way (a reparse
    // point, or a folder that is really elsewhere) with ELOOP (ERROR_CANT_RESOLVE_FILENAME).
    bool Reach(const char* path, const char* base) {
        if (!base) {
            CString full = Backslashed(path);
            const int slash = full.ReverseFind('\\');
            m_name = slash >= 0 ? full.Mid(slash + 1) : full;
            CString folder = slash >= 0 ? full.Left(slash) : CString(".");
            if (folder.IsEmpty() || folder == "\\\\?\\" || folder[folder.GetLength() - 1] == ':')
                folder += "\\";
            if (m_name.IsEmpty()) {
                SetError(ERROR_INVALID_NAME, ENOENT);
                return false;
            }
            m_folder = Calls().openAt(nullptr, folder, kFolderAccess, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE);
            return m_folder != INVALID_HANDLE_VALUE || ErrnoFromLastError();
        }
        // (The commit's moves and removals, an entry right in a folder it holds: no walk.)
        std::intptr_t in = 0;
        const char* own = nullptr;
        if (HeldBaseOf(base, path, in, own)) {
            m_folder = m_borrowed = reinterpret_cast<HANDLE>(in);
            m_name = own;
            return true;
        }
        CString spelled;
        std::vector<CString> parts;
        if (!PartsBelow(base, path, spelled, parts))
            return RefusedAsLink();
        // A folder held since the work began is where the walk starts: not looked up again.
        std::intptr_t held = 0;
        std::size_t depth = 0;
        if (spelled.IsEmpty() && FindHeldFolder(base, parts, held, depth)) {
            m_folder = m_borrowed = reinterpret_cast<HANDLE>(held);
        } else {
            m_folder = Calls().openAt(nullptr, FolderPath(base), kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      FILE_OPEN, FILE_DIRECTORY_FILE);
            if (m_folder == INVALID_HANDLE_VALUE)
                return ErrnoFromLastError();
            if (!spelled.IsEmpty() && !SameEntry(spelled))
                return RefusedAsLink();  // another entry of that name in another case
        }
        for (std::size_t i = depth; i + 1 < parts.size(); ++i) {
            const HANDLE next = Calls().openAt(m_folder, parts[i], kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               FILE_OPEN, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
            if (next == INVALID_HANDLE_VALUE)  // (ERROR_DIRECTORY: a file on the way)
                return GetLastError() == ERROR_DIRECTORY ? RefusedAsLink() : ErrnoFromLastError();
            const Kind kind = KindOf(next, m_folder, parts[i]);
            m_held.push_back(m_folder);
            m_folder = next;
            if (kind != Kind::kFolder)
                return RefusedAsLink();
        }
        m_name = parts.back();
        return true;
    }

    HANDLE Folder() const { return m_folder; }
    const CString& Name() const { return m_name; }

    // Opens the entry itself in the folder reached (a reparse point as itself, never what it
    // leads to) and says what it is; false, with the last error, when it cannot be opened.
    bool Open(DWORD access, DWORD share, DWORD disposition, DWORD options) {
        Close();
        m_entry = Calls().openAt(m_folder, m_name, access | FILE_READ_ATTRIBUTES, share, disposition,
                                 options | FILE_OPEN_REPARSE_POINT);
        if (m_entry == INVALID_HANDLE_VALUE)
            return ErrnoFromLastError();
        // An entry made new by this very call is a plain file in this folder, nothing else: the
        // making fails wherever any entry of the name is, a link among them (and under Wine a
        // Unix link, dangling or not). Only an entry that was there is looked at.
        m_kind = disposition == FILE_CREATE && !(options & FILE_DIRECTORY_FILE) ? Kind::kFile
                                                                         : KindOf(m_entry, m_folder, m_name);
        return true;
    }
    HANDLE Entry() const { return m_entry; }
    // The entry's handle, the caller's to close from now on.
    HANDLE Release() { return std::exchange(m_entry, INVALID_HANDLE_VALUE); }
    Kind EntryKind() const { return m_kind; }
    void Close() {
        if (m_entry != INVALID_HANDLE_VALUE)
            Calls().closeHandle(m_entry);
        m_entry = INVALID_HANDLE_VALUE;
    }

private:
    static Kind KindOf(HANDLE entry, HANDLE folder, const CString& name) {
        FILE_ATTRIBUTE_TAG_INFORMATION tag{};
        if (!Calls().queryHandle(entry, FileAttributeTagInformation, &tag, sizeof tag))
            return Kind::kUnknown;
        if (IsLink(tag.FileAttributes, tag.ReparseTag))
            return Kind::kLink;
        // Wine opens a Unix link as what it leads to and shows it as a plain entry: the entry and
        // its folder resolved alike (a linked folder above moves both) tell it.
        if (ResolvedElsewhere(FinalPathOf(entry), FinalPathOf(folder), name))
            return Kind::kElsewhere;
        return (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kFolder : Kind::kFile;
    }

    // Whether path names the folder opened as the base (the file system decides whether a
    // name in another case is the same).
    bool SameEntry(const CString& path) const {
        const HANDLE h = Calls().openAt(nullptr, path, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool same = SameFile(h, m_folder);
        Calls().closeHandle(h);
        return same;
    }

    HANDLE m_folder = INVALID_HANDLE_VALUE;
    std::vector<HANDLE> m_held;  // the folders above it, from the base down
    HANDLE m_borrowed = INVALID_HANDLE_VALUE;  // a held folder it started from (not its to close)
    CString m_name;
    HANDLE m_entry = INVALID_HANDLE_VALUE;
    Kind m_kind = Kind::kUnknown;
};

// The bytes of the open file h, from its start to its end; false (bytes empty) when a read fails.
bool ReadWhole(HANDLE h, std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER start{};
    char block[16384];
    DWORD count = 0;
    bool read = SetFilePointerEx(h, start, nullptr, FILE_BEGIN) != FALSE;
    while (read && (read = ReadFile(h, block, sizeof block, &count, nullptr) != FALSE) && count > 0)
        bytes.append(block, count);
    if (!read)
        bytes.clear();
    return read;
}

bool SetDeleted(HANDLE h) {
    BOOLEAN remove = TRUE;
    return Calls().setHandle(h, FileDispositionInformation, &remove, sizeof remove) != FALSE;
}

// Whether the name the system keeps for an open entry still leads to that entry. Windows
// renames the open entry itself; Wine renames by the Unix name it resolved when the entry (or
// the folder it was opened in) was opened, so that a folder on the way swapped since for a link
// by another program would have it move, or replace, whatever the link leads to. The entry is
// looked at by that name and held so (look, the caller's to close) until the rename is done.
bool NameLeadsHere(HANDLE entry, HANDLE& look) {
    look = INVALID_HANDLE_VALUE;
    const CString name = FinalPathOf(entry);
    if (name.IsEmpty())
        return true;  // (the system cannot say where it is: it acts on the entry itself)
    // (As itself: the name of a link moved as a link is the link's own.)
    look = Calls().openAt(nullptr, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT);
    if (look == INVALID_HANDLE_VALUE)
        return false;
    return SameFile(look, entry);
}

// Deletes the open file or folder, as SetDeleted, where the name Wine deletes by at its close
// still leads to it (Wine deletes nothing when it does not, and would say it had).
bool SetDeletedWhereNamed(HANDLE h) {
    HANDLE look;
    const bool named = NameLeadsHere(h, look);
    if (look != INVALID_HANDLE_VALUE)
        Calls().closeHandle(look);
    if (!named)
        return RefusedAsLink();
    return SetDeleted(h);
}

// Renames the open entry to name in folder (replacing an entry there only when told).
bool SetName(HANDLE entry, HANDLE folder, const CString& name, bool replace) {
    const std::wstring wide = Wide(name);
    std::vector<char> bytes(sizeof(FILE_RENAME_INFORMATION) + wide.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(bytes.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<ULONG>(wide.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, wide.data(), wide.size() * sizeof(wchar_t));
    return Calls().setHandle(entry, FileRenameInformation, rename, static_cast<DWORD>(bytes.size())) != FALSE;
}

// A link or an entry that is really elsewhere: never acted on through.
bool Linked(Kind kind) { return kind == Kind::kLink || kind == Kind::kElsewhere; }

// Sets the open entry's write time (100-nanosecond intervals since 1601) or attributes (0:
// unchanged).
bool SetBasic(HANDLE h, std::int64_t modified, ULONG attributes) {
    FILE_BASIC_INFORMATION basic{};
    basic.LastWriteTime.QuadPart = modified;
    basic.FileAttributes = attributes;
    return Calls().setHandle(h, FileBasicInformation, &basic, sizeof basic) != FALSE;
}

// A folder opened so that its flush may write it: its entries' new names, renames and removals.
const DWORD kFolderFlushAccess = kFolderAccess | FILE_ADD_FILE;

// Whether a folder's flush failed because the system does not flush folders there (a file
// system without it, or no right to open the folder for writing), not because the disk did.
bool FolderFlushNotAllowed(DWORD error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE;
}
}  // namespace

bool LeadsElsewhere(const char* path) {
    // The file's own place against its folder's: both resolved alike, so a linked folder above
    // (Wine's Documents is one) moves both and only a link of the file itself tells them apart.
    const CString entry = Backslashed(path);
    const int slash = entry.ReverseFind('\\');
    if (slash <= 0 || slash + 1 >= entry.GetLength())
        return false;
    const CString folder = slash == 2 && entry[1] == ':' ? entry.Left(3) : entry.Left(slash);
    return ResolvedElsewhere(FinalPath(entry), FinalPath(folder), entry.Mid(slash + 1));
}

bool NoLinkBelow(const char* base, const char* path) {
    Reached reached;
    // (A folder that is not there holds nothing to reach.)
    return reached.Reach(path, base) || errno == ENOENT;
}

bool SetModifiedTime(const char* path, std::time_t time, const char* base) {
    Reached at;
    if (!at.Reach(path, base) || !at.Open(FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, 0))
        return false;
    if (Linked(at.EntryKind()))
        return RefusedAsLink();
    return SetBasic(at.Entry(), static_cast<std::int64_t>(time) * 10000000LL + kFileTimeEpochOffset, 0);
}

bool CreateFolder(const char* path, const char* base) {
    Reached at;
    if (!at.Reach(path, base))
        return false;
    const HANDLE h = Calls().openAt(at.Folder(), at.Name(), FILE_LIST_DIRECTORY, kShareAll, FILE_CREATE, FILE_DIRECTORY_FILE);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    Calls().closeHandle(h);
    return true;
}

// (A folder link goes itself, never the folder it leads to.)
bool RemoveFolder(const char* path, const char* base) {
    Reached at;
    if (!at.Reach(path, base) || !at.Open(DELETE, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE))
        return false;
    if (at.EntryKind() == Kind::kElsewhere || at.EntryKind() == Kind::kUnknown)
        return RefusedAsLink();
    return at.EntryKind() == Kind::kLink ? SetDeleted(at.Entry()) : SetDeletedWhereNamed(at.Entry());
}

// (Through the handle it was checked on: a folder link goes too, never the folder it leads to.)
bool RemoveLink(const char* path) {
    Reached at;
    if (!at.Reach(path, nullptr) || !at.Open(DELETE, kShareAll, FILE_OPEN, 0))
        return false;
    return at.EntryKind() == Kind::kLink ? SetDeleted(at.Entry()) : RefusedAsLink();
}

Removal RemoveFileItselfHere(const char* path, const char* base, bool recycle) {
    Reached at;
    if (!at.Reach(path, base) || !at.Open(DELETE, kShareAll, FILE_OPEN, 0))
        return Removal::kFailed;
    switch (at.EntryKind()) {
    case Kind::kLink:  // goes as a link, at once
        return SetDeleted(at.Entry()) ? Removal::kRemoved : Removal::kFailed;
    case Kind::kElsewhere:  // Wine would remove what it leads to: it stays
        return Removal::kLeftLink;
    case Kind::kFile:
        break;
    default:
        return Removal::kFailed;
    }
    if (!recycle)
        return SetDeletedWhereNamed(at.Entry()) ? Removal::kRemoved : Removal::kFailed;
    at.Close();  // (the shell opens it itself)
    WIN32_FILE_ATTRIBUTE_DATA data;
    return Calls().shellDelete(path) && !Calls().getFileAttributesEx(path, GetFileExInfoStandard, &data)
               ? Removal::kRemoved
               : Removal::kFailed;
}

namespace {
// The rename itself, of the entry opened in source to target's name in its folder.
bool RenameOpened(Reached& source, Reached& target, bool replace) {
    // The names Wine renames by must still lead to the entry and the folder checked. (A folder
    // swapped for a link in the instant between this look and the rename itself is beyond what
    // a program under Wine can see: Wine has no rename relative to an open folder.)
    HANDLE sourceLook, folderLook = INVALID_HANDLE_VALUE;
    bool renamed = false;
    if (NameLeadsHere(source.Entry(), sourceLook) && NameLeadsHere(target.Folder(), folderLook))
        renamed = SetName(source.Entry(), target.Folder(), target.Name(), replace);
    else
        RefusedAsLink();
    const DWORD error = GetLastError();
    for (HANDLE look : {sourceLook, folderLook})
        if (look != INVALID_HANDLE_VALUE)
            Calls().closeHandle(look);
    SetLastError(error);
    return renamed;
}

// Renames the entry from to the name to, through the one handle the entry was checked on: a
// link moves as itself, and one that is really elsewhere (Wine would move what it leads to)
// stays. A rename within a volume is in the file system's own log when it returns.
bool RenameEntry(const char* from, const char* to, const char* base, bool replace) {
    Reached source, target;
    if (!source.Reach(from, base) || !target.Reach(to, base) || !source.Open(DELETE, kShareAll, FILE_OPEN, 0))
        return false;
    if (source.EntryKind() == Kind::kElsewhere || source.EntryKind() == Kind::kUnknown)
        return RefusedAsLink();
    if (replace && target.Open(FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0)) {
        // A read-only file is kept, as Windows' MoveFileEx keeps one (Wine's does not); a link
        // that is really elsewhere is not this folder's to replace.
        FILE_ATTRIBUTE_TAG_INFORMATION tag{};
        const bool readOnly = Calls().queryHandle(target.Entry(), FileAttributeTagInformation, &tag, sizeof tag) &&
                              (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) && target.EntryKind() != Kind::kLink;
        if (readOnly || target.EntryKind() == Kind::kElsewhere || target.EntryKind() == Kind::kFolder) {
            SetError(ERROR_ACCESS_DENIED, EACCES);
            return false;
        }
        target.Close();
    }
    return RenameOpened(source, target, replace);
}
}  // namespace

bool MoveEntry(const char* from, const char* to, const char* base) { return RenameEntry(from, to, base, false); }

// (Windows judges a stamp by the clock alone.)
void NoteOwnWrite(std::FILE*, const FileStamp&) {}

bool StampTooRecent(const FileStamp& stamp) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::int64_t intervals = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return stamp.written > intervals - 30000000LL;  // (100-nanosecond intervals)
}

// The entry is opened to be renamed without a share of writing or deleting: from its look to its
// rename no other program writes it, renames it or puts another file in its place (one that
// holds it open to write already fails the open: the entry stays, and the call fails).
bool MoveEntryIfSameHere(const char* from, const char* to, const char* base, const EntryJudge& same, bool& changed,
                         bool) {
    changed = false;  // (the entry is held open from its look on: its bytes are read through that handle)
    Reached source, target;
    if (!source.Reach(from, base) || !target.Reach(to, base) ||
        !source.Open(DELETE | FILE_READ_DATA, FILE_SHARE_READ, FILE_OPEN, 0))
        return false;
    if (source.EntryKind() == Kind::kElsewhere || source.EntryKind() == Kind::kUnknown)
        return RefusedAsLink();
    FileStamp stamp;
    FILE_NETWORK_OPEN_INFORMATION info{};
    if (source.EntryKind() == Kind::kFile &&
        Calls().queryHandle(source.Entry(), FileNetworkOpenInformation, &info, sizeof info))
        stamp = StampOf(info);
    const auto read = [&](std::string& bytes) {
        bytes.clear();
        return source.EntryKind() == Kind::kFile && ReadWhole(source.Entry(), bytes);
    };
    if (!same(stamp, read)) {
        changed = true;
        SetError(ERROR_FILE_INVALID, EAGAIN);
        return false;
    }
    return RenameOpened(source, target, false);
}

bool ReplaceEntry(const char* source, const char* target, const char* base) {
    return RenameEntry(source, target, base, true);
}

std::intptr_t OpenHeldFolderHere(const char* folder, const char* base) {
    // Held without the share of deleting: no program renames or removes it while it is held.
    // Opened for writing too where the system allows, so that its flush goes through it.
    HANDLE h = INVALID_HANDLE_VALUE;
    for (const DWORD access : {kFolderFlushAccess, kFolderAccess}) {
        if (!base) {
            h = Calls().openAt(nullptr, FolderPath(folder), access, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                               FILE_DIRECTORY_FILE);
        } else {
            Reached at;
            if (!at.Reach(folder, base))
                return 0;
            if (at.Open(access, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_DIRECTORY_FILE)) {
                if (at.EntryKind() != Kind::kFolder)
                    return RefusedAsLink();
                h = at.Release();
            }
        }
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        ErrnoFromLastError();
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(h);
}

void CloseHeldFolderHere(std::intptr_t handle) { Calls().closeHandle(reinterpret_cast<HANDLE>(handle)); }

// A rename is not written through by itself: the system keeps it in the file system's log, which
// the folder's flush writes out.
bool FlushFolderToDisk(const CString& folder) {
    std::intptr_t held = 0;
    const bool own = !FindHeldFolderAt(folder, held);
    const HANDLE h = own ? Calls().openAt(nullptr, FolderPath(folder), kFolderFlushAccess, kShareAll, FILE_OPEN,
                                          FILE_DIRECTORY_FILE)
                         : reinterpret_cast<HANDLE>(held);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool flushed = Calls().flushFileBuffers(h) != FALSE || FolderFlushNotAllowed(GetLastError());
    const DWORD error = GetLastError();
    if (own)
        Calls().closeHandle(h);
    SetLastError(error);
    return flushed;
}

bool FlushOpenFile(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && Calls().flushFileBuffers(handle) != FALSE;
}

void StartFlush(std::FILE*) {}

bool ClearAttributes(const char* path, const char* base) {
    Reached at;
    if (!at.Reach(path, base) || !at.Open(FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, 0))
        return false;
    if (Linked(at.EntryKind()))
        return RefusedAsLink();  // (a link's own attributes are not its target's)
    return SetBasic(at.Entry(), 0, FILE_ATTRIBUTE_NORMAL);
}

// A journal is held open, its writing unshared, from its first moment (its share mode lets it be
// renamed and removed while held); the hold ends with the process however that ends.
std::intptr_t NewHeldFile(const CString& path, const char* base) {
    const HANDLE h = OpenPlainFileHere(path, base, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_CREATE);
    return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<std::intptr_t>(h);
}

bool LockHeldFile(std::intptr_t) { return true; }

bool AppendToHeldFile(std::intptr_t held, const char* bytes, std::size_t length) {
    DWORD written = 0;
    return length <= 0xFFFFFFFFu &&
           SetFilePointer(reinterpret_cast<HANDLE>(held), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           Calls().writeFile(reinterpret_cast<HANDLE>(held), bytes, static_cast<DWORD>(length), &written, nullptr) &&
           written == length;
}

bool FlushHeldJournal(std::intptr_t held) { return Calls().flushFileBuffers(reinterpret_cast<HANDLE>(held)) != FALSE; }

void CloseHeldFile(std::intptr_t held) { Calls().closeHandle(reinterpret_cast<HANDLE>(held)); }

std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live) {
    live = false;
    // A link of a journal's name is not a journal: neither a reparse point nor a Unix link Wine
    // shows as a plain file is held, as the handle itself says.
    HANDLE h = OpenPlainFileHere(path, nullptr, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 FILE_OPEN);
    if (h == INVALID_HANDLE_VALUE) {
        live = GetLastError() == ERROR_SHARING_VIOLATION;
        return 0;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > kMaxJournalBytes || !ReadWhole(h, bytes) ||
        bytes.size() > kMaxJournalBytes)
        bytes.clear();
    return reinterpret_cast<std::intptr_t>(h);
}

namespace {
// The C library's flags for a stream of that mode.
int StreamFlags(const std::string& mode) {
    int flags = mode.find('+') != std::string::npos ? _O_RDWR : mode[0] == 'r' ? _O_RDONLY : _O_WRONLY;
    if (mode[0] == 'a')
        flags |= _O_APPEND;
    return flags | (mode.find('b') != std::string::npos ? _O_BINARY : _O_TEXT);
}

// Opens the entry in the folder reached as itself, and keeps it only when its handle says it
// is a plain file here: a link, one the platform opened as what it leads to, or a kind the
// system cannot say is refused (ELOOP).
bool OpenPlainFile(Reached& at, DWORD access, DWORD share, DWORD disposition) {
    if (!at.Open(access, share, disposition, FILE_NON_DIRECTORY_FILE))
        return false;
    if (at.EntryKind() == Kind::kFile)
        return true;
    at.Close();
    return RefusedAsLink();
}

// Opens a file to write in the folder reached, never through a link: the entry is opened (or
// made) without a change, looked at on its handle, and only then emptied when asked.
HANDLE OpenToWrite(Reached& at, DWORD access, DWORD share, DWORD disposition, bool empty) {
    if (!OpenPlainFile(at, access, share, disposition))
        return INVALID_HANDLE_VALUE;
    LARGE_INTEGER zero{};
    if (empty && !Calls().setHandle(at.Entry(), FileEndOfFileInformation, &zero, sizeof zero)) {
        ErrnoFromLastError();
        return INVALID_HANDLE_VALUE;
    }
    return at.Release();
}
}  // namespace

std::FILE* StreamOn(HANDLE h, const std::string& mode) {
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), StreamFlags(mode));
    std::FILE* stream = fd < 0 ? nullptr : _fdopen(fd, mode.c_str());
    if (!stream) {
        const int error = errno;
        if (fd < 0)
            Calls().closeHandle(h);
        else
            _close(fd);
        errno = error;
    }
    return stream;
}

std::FILE* OpenStream(const char* path, const char* mode, const char* base) {
    const std::string m = mode && *mode ? mode : "r";
    if (m.find_first_of("wa+") == std::string::npos) {
        // (Reading follows a link, and goes anywhere.)
        const HANDLE h = Calls().openAt(nullptr, path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE);
        if (h == INVALID_HANDLE_VALUE) {
            ErrnoFromLastError();
            return nullptr;
        }
        return StreamOn(h, m);
    }
    Reached at;
    if (!at.Reach(path, base))
        return nullptr;
    const DWORD access = GENERIC_WRITE | (m.find('+') != std::string::npos || m[0] == 'r' ? GENERIC_READ : 0);
    const HANDLE h = OpenToWrite(at, access, FILE_SHARE_READ | FILE_SHARE_WRITE, m[0] == 'r' ? FILE_OPEN : FILE_OPEN_IF,
                                 m[0] == 'w');
    return h == INVALID_HANDLE_VALUE ? nullptr : StreamOn(h, m);
}

std::FILE* OpenFileItself(const char* path, const char* base) {
    Reached at;
    if (!at.Reach(path, base) || !OpenPlainFile(at, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN))
        return nullptr;
    return StreamOn(at.Release(), "rb");
}

HANDLE OpenPlainFileHere(const char* path, const char* base, DWORD access, DWORD share, DWORD disposition) {
    Reached at;
    return at.Reach(path, base) && OpenPlainFile(at, access, share, disposition) ? at.Release() : INVALID_HANDLE_VALUE;
}

std::FILE* CreateNewStream(const char* path, const char* base) {
    // Made new: never an entry that is there, a link among them. Without a base the folder is
    // reached by its path anyway (a link on the way is the caller's choice), so the file is made
    // by its whole path in one call, not from the folder opened first.
    HANDLE h = INVALID_HANDLE_VALUE;
    if (!base) {
        h = Calls().openAt(nullptr, path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, FILE_CREATE,
                           FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
        if (h == INVALID_HANDLE_VALUE)
            ErrnoFromLastError();
    } else {
        Reached at;
        if (at.Reach(path, base))
            h = OpenToWrite(at, GENERIC_WRITE, FILE_SHARE_READ, FILE_CREATE, false);
    }
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    std::FILE* stream = StreamOn(h, "wb");
    if (!stream) {
        const int error = errno;
        RemoveFileItselfHere(path, base, false);
        errno = error;
    }
    return stream;
}

bool OpenStreamStamp(std::FILE* stream, FileStamp& stamp) {
    // (One question of the handle: the write time and the size come together, without the
    // volume's serial number and the file's index that the whole file information asks for too.)
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    FILE_NETWORK_OPEN_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !kPlatformCalls.queryHandle(handle, FileNetworkOpenInformation, &info, sizeof info))
        return false;
    stamp = StampOf(info);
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
    HANDLE h = Calls().findFirstFile(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    m_handle = h;
    FillListed(data, name, status);
    return true;
}

bool Finder::Next(CString& name, Status& status) {
    if (!m_handle)
        return false;
    WIN32_FIND_DATAA data{};  // zeroed: see GetStatus on the reparse tag
    if (!FindNextFileA(static_cast<HANDLE>(m_handle), &data))
        return false;
    FillListed(data, name, status);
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
