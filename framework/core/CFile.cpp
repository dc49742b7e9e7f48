/*
 * Opens files by descriptor first, where link, sharing and inheritance rules can be applied, then
 * wraps the descriptor in a buffered stream that carries the reads, writes and seeks. The stream
 * owns the descriptor: fclose ends both, so m_pStream and m_hFile are set and cleared together.
 * m_lastOperation records the direction of the last transfer, which decides when a seek must come
 * between and when output must be flushed before a size is taken. The static status functions work
 * on a path and need no open file.
 */
#include "framework/core/CFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

#ifdef _WIN32
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
const ULONGLONG kFileTimeEpochOffset = 116444736000000000ULL;
const ULONGLONG kFileTimeTicksPerSecond = 10000000ULL;

// Joins the two halves into one tick count and drops fractions of a second: the epoch offset plus
// 25000000 ticks gives 2. Times before 1970 become the default CTime, since the unsigned
// subtraction would wrap.
CTime FromFileTime(const FILETIME& ft)
{
    const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    if (ticks < kFileTimeEpochOffset)
        return CTime();
    return CTime(static_cast<std::time_t>((ticks - kFileTimeEpochOffset) / kFileTimeTicksPerSecond));
}

// The inverse of FromFileTime: time 1 becomes 116444736010000000 ticks, split into two 32-bit
// halves.
FILETIME ToFileTime(const CTime& time)
{
    const ULONGLONG ticks =
        static_cast<ULONGLONG>(time.GetTime()) * kFileTimeTicksPerSecond + kFileTimeEpochOffset;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

// The errno value closest to the last Win32 error, for CFileException.
int ErrnoFromWin32(DWORD error)
{
    // The result goes on through CFileException::OsErrorToException, so the choice of errno fixes
    // the cause reported: ENOTDIR ends as badPath, and EBUSY as sharingViolation for locks too.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EINVAL;
    }
}
#endif

void CopyFullName(const CString& name, CFileStatus& rStatus)
{
    // Longer names are cut to leave room for the NUL in the fixed buffer.
    const int n = name.GetLength() < MAX_PATH - 1 ? name.GetLength() : MAX_PATH - 1;
    std::memcpy(rStatus.m_szFullName, static_cast<LPCTSTR>(name), static_cast<std::size_t>(n));
    rStatus.m_szFullName[n] = '\0';
}

// The absolute form of a path, or the path itself when it cannot be made absolute.
CString FullPathName(LPCTSTR lpszFileName)
{
#ifdef _WIN32
    char buffer[MAX_PATH];
    const DWORD n = GetFullPathNameA(lpszFileName, MAX_PATH, buffer, nullptr);
    // A result of MAX_PATH or more is the size needed, not a length, and the buffer then holds no
    // usable path.
    if (n > 0 && n < MAX_PATH)
        return CString(buffer, static_cast<int>(n));
    return CString(lpszFileName);
#else
    if (lpszFileName[0] == '/')
        return CString(lpszFileName);
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return CString(lpszFileName);
    // The parts are only joined, so "../a.txt" in /home/u gives "/home/u/../a.txt".
    return CString(cwd) + "/" + lpszFileName;
#endif
}

// Uses the wide seek calls because fseek takes a long, which has only 32 bits on Windows.
bool SeekStream(std::FILE* stream, LONGLONG offset, int origin)
{
#ifdef _WIN32
    return _fseeki64(stream, offset, origin) == 0;
#else
    return fseeko(stream, static_cast<off_t>(offset), origin) == 0;
#endif
}

// Negative on failure; GetPosition turns that into 0.
LONGLONG TellStream(std::FILE* stream)
{
#ifdef _WIN32
    return _ftelli64(stream);
#else
    return static_cast<LONGLONG>(ftello(stream));
#endif
}

// With no separator cut stays -1 and Mid(0) keeps the whole path. In "C:\a\b.txt" the last
// separator is at 4, so the name starts at 5.
CString NameAfterFolder(const CString& path)
{
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i) {
        const char ch = path.GetAt(i);
        if (ch == '\\' || ch == '/' || ch == ':')
            cut = i;
    }
    return path.Mid(cut + 1);
}

}  // namespace

CFile::CFile() = default;

// While a constructor runs, the virtual call reaches CFile::Open, not an override in a derived
// class. A failed Open leaves no stream behind, which matters because the destructor does not run
// after a throw here.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        CFileException::Throw(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Errors from the last buffered write are lost here; call Close first to learn of them.
CFile::~CFile()
{
    Abort();
}

// Any file already open is dropped through Abort before the arguments are looked at, so even a
// failed Open leaves the object closed. The members are set only once both descriptor and stream
// exist.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    const auto fail = [&](int error) {
        if (pError != nullptr) {
            pError->m_cause = CFileException::OsErrorToException(error);
            pError->m_lOsError = error;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    };
    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return fail(ENOENT);

    int oflag = 0;
    const char* mode = "rb";
    // The low two bits hold the access mode; the value 3 names none and is refused.
    switch (nOpenFlags & 3) {
    case modeRead:
        oflag = O_RDONLY;
        mode = "rb";
        break;
    case modeWrite:
        oflag = O_WRONLY;
        mode = "wb";  // on a descriptor "w" neither creates nor truncates
        break;
    case modeReadWrite:
        oflag = O_RDWR;
        mode = "r+b";
        break;
    default:
        return fail(EINVAL);
    }
    // modeWrite with modeCreate gives O_WRONLY, O_CREAT and O_TRUNC; adding modeNoTruncate leaves
    // out the last. Truncation must be settled here, as the later fdopen does not do it.
    if (nOpenFlags & modeCreate) {
        oflag |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            oflag |= O_TRUNC;
    }

    // A file opened for writing is never reached through a link at its name: the write would
    // land in whatever the link leads to. (The program's own saves go through the file layer;
    // this class holds to the same rule for what opens it directly.)
    const bool writes = (oflag & (O_WRONLY | O_RDWR)) != 0;
#ifdef _WIN32
    // _sopen has no counterpart to O_NOFOLLOW, so the name's attributes are looked up beforehand.
    // When they cannot be read, as for a new file, _sopen decides.
    if (writes) {
        const DWORD attributes = ::GetFileAttributesA(lpszFileName);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return fail(EACCES);
    }
    oflag |= O_BINARY;
    if (nOpenFlags & modeNoInherit)
        oflag |= O_NOINHERIT;
    int share = _SH_DENYNO;
    // The share flags are values within the mask 0x70, not separate bits: shareDenyRead (0x30)
    // equals shareExclusive and shareDenyWrite combined, so they must be compared whole.
    switch (nOpenFlags & 0x70) {
    case shareExclusive:
        share = _SH_DENYRW;
        break;
    case shareDenyWrite:
        share = _SH_DENYWR;
        break;
    case shareDenyRead:
        share = _SH_DENYRD;
        break;
    default:
        break;
    }
    const int fd = _sopen(lpszFileName, oflag, share, _S_IREAD | _S_IWRITE);
#else
    // Makes the open fail when the last part of the path is a symbolic link; links among the
    // folders before it are still followed.
    if (writes)
        oflag |= O_NOFOLLOW;
    if (nOpenFlags & modeNoInherit)
        oflag |= O_CLOEXEC;
    // The mode 0666 matters only when the file is created, and the process umask reduces it.
    const int fd = ::open(lpszFileName, oflag, 0666);
    // A folder opens for reading on POSIX; it is never a file here.
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(EACCES);
    }
#endif
    if (fd < 0)
        return fail(errno);
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        // errno is saved because close may overwrite it.
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    m_pStream = stream;
    m_hFile = fd;
    m_strFileName = lpszFileName;
    // With opNone the first transfer in either direction needs no seek.
    m_lastOperation = opNone;
    return TRUE;
}

void CFile::Close()
{
    if (m_pStream == nullptr)
        return;
    // fclose writes out the buffer and releases the stream even when it fails. The members are
    // therefore cleared before the throw, so that nothing closes the stream twice, and errno is
    // saved first.
    const int result = std::fclose(m_pStream);
    const int error = errno;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    if (result != 0)
        ThrowErrno(error);
}

void CFile::Abort()
{
    if (m_pStream != nullptr)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = hFileNull;
}

void CFile::Flush()
{
    if (m_pStream != nullptr && std::fflush(m_pStream) != 0)
        ThrowErrno(errno);
}

// Moves by 0 from the current position when the direction changes, as the C standard asks of
// update streams. A Read followed by a Write seeks; two Reads in a row do not.
void CFile::PrepareFor(LastOperation op)
{
    if (m_lastOperation != opNone && m_lastOperation != op)
        SeekStream(m_pStream, 0, SEEK_CUR);
    m_lastOperation = op;
}

void CFile::ThrowIfClosed() const
{
    if (m_pStream == nullptr)
        CFileException::Throw(CFileException::invalidFile, EBADF, m_strFileName);
}

void CFile::ThrowErrno(int error) const
{
    CFileException::ThrowOsError(error, m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    // A zero count returns before the check for a closed file, so it does not throw.
    if (nCount == 0)
        return 0;
    ThrowIfClosed();
    PrepareFor(opRead);
    const std::size_t n = std::fread(lpBuf, 1, nCount, m_pStream);
    // A short count alone may just be the end of the file; ferror tells a real failure apart.
    if (n < nCount && std::ferror(m_pStream)) {
        // EIO stands in when errno is 0, which would otherwise be reported as the cause none.
        const int error = errno != 0 ? errno : EIO;
        // The error flag stays set until cleared and would make a later short read at the end of
        // the file look like a failure.
        std::clearerr(m_pStream);
        ThrowErrno(error);
    }
    return static_cast<UINT>(n);
}

// Success means the stream took the bytes, perhaps only into its buffer; a full disk may not show
// until Flush or Close.
void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    ThrowIfClosed();
    PrepareFor(opWrite);
    if (std::fwrite(lpBuf, 1, nCount, m_pStream) != nCount) {
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(m_pStream);
        ThrowErrno(error);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    ThrowIfClosed();
    // Values other than current and end count from the start. Seek(-10, end) in a 100-byte file
    // answers 90.
    const int origin = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    if (!SeekStream(m_pStream, lOff, origin))
        CFileException::Throw(CFileException::badSeek, errno, m_strFileName);
    // The seek already separates reading from writing, so the next transfer needs no other.
    m_lastOperation = opNone;
    return GetPosition();
}

ULONGLONG CFile::GetPosition() const
{
    if (m_pStream == nullptr)
        return 0;
    const LONGLONG position = TellStream(m_pStream);
    return position < 0 ? 0 : static_cast<ULONGLONG>(position);
}

// Answers 0 for a closed file or a failed query as well as for an empty one.
ULONGLONG CFile::GetLength() const
{
    if (m_pStream == nullptr)
        return 0;
    // The size on disk must include what is still buffered. Only output is flushed: the
    // runtimes disagree on what flushing an input stream does to its position.
    if (m_lastOperation == opWrite)
        std::fflush(m_pStream);
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(m_hFile, &st) != 0)
        return 0;
#else
    struct stat st;
    if (fstat(m_hFile, &st) != 0)
        return 0;
#endif
    return static_cast<ULONGLONG>(st.st_size);
}

CString CFile::GetFileName() const
{
    return NameAfterFolder(m_strFileName);
}

// Looks for the dot in the name alone, so dots in folder names do not count. "a.tar.gz" gives
// "a.tar".
CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

// Asks by the stored name rather than the descriptor, so a relative name depends on the current
// folder at the time of the call. Pending output is flushed first so that the size includes it.
BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    if (m_pStream == nullptr || m_strFileName.IsEmpty())
        return FALSE;
    if (m_lastOperation == opWrite)
        std::fflush(m_pStream);
    return GetStatus(m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    // Reset first, so a failed call leaves default values rather than those of an earlier file.
    rStatus = CFileStatus();
    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return FALSE;
#ifdef _WIN32
    // Wildcards would make the status that of some other file.
    if (std::strpbrk(lpszFileName, "*?") != nullptr)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &data))
        return FALSE;
    rStatus.m_ctime = FromFileTime(data.ftCreationTime);
    rStatus.m_atime = FromFileTime(data.ftLastAccessTime);
    rStatus.m_mtime = FromFileTime(data.ftLastWriteTime);
    // A high half of 1 and a low half of 5 make 4294967301 bytes.
    rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Masking out FILE_ATTRIBUTE_NORMAL makes a plain file report 0, which is CFile::normal.
    rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes & 0xFF & ~FILE_ATTRIBUTE_NORMAL);
#else
    struct stat st;
    if (stat(lpszFileName, &st) != 0)
        return FALSE;
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_atime = CTime(st.st_atime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    BYTE attribute = 0;
    if (S_ISDIR(st.st_mode))
        attribute |= directory;
    // Tests whether this process may write, not the mode bits alone. A folder it cannot write to
    // reports 0x11.
    if (access(lpszFileName, W_OK) != 0)
        attribute |= readOnly;
    rStatus.m_attribute = attribute;
#endif
    CopyFullName(FullPathName(lpszFileName), rStatus);
    return TRUE;
}

// Compares with the current status so that only a changed attribute is written. The steps are
// separate: when a later one throws, the earlier ones stay in effect.
void CFile::SetStatus(LPCTSTR lpszFileName, const CFileStatus& status)
{
    CFileStatus current;
    if (!GetStatus(lpszFileName, current))
        CFileException::ThrowOsError(ENOENT, lpszFileName);
#ifdef _WIN32
    // A read-only file refuses new times: drop the flag first when the new attributes do.
    const bool attributesChange = status.m_attribute != current.m_attribute;
    if (attributesChange && (current.m_attribute & readOnly) && !(status.m_attribute & readOnly)) {
        if (!SetFileAttributesA(lpszFileName, status.m_attribute != 0 ? status.m_attribute : FILE_ATTRIBUTE_NORMAL))
            CFileException::ThrowOsError(ErrnoFromWin32(GetLastError()), lpszFileName);
    }
    if (status.m_mtime.GetTime() != 0 || status.m_atime.GetTime() != 0 || status.m_ctime.GetTime() != 0) {
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder. Asking only for
        // attribute access, with full sharing, lets the call work beside other users of the file.
        HANDLE file = CreateFileA(lpszFileName, FILE_WRITE_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            CFileException::ThrowOsError(ErrnoFromWin32(GetLastError()), lpszFileName);
        FILETIME created = ToFileTime(status.m_ctime), accessed = ToFileTime(status.m_atime),
                 modified = ToFileTime(status.m_mtime);
        // A null pointer leaves that time as it is.
        const BOOL ok = SetFileTime(file, status.m_ctime.GetTime() != 0 ? &created : nullptr,
                                    status.m_atime.GetTime() != 0 ? &accessed : nullptr,
                                    status.m_mtime.GetTime() != 0 ? &modified : nullptr);
        // Read before CloseHandle, which may change the last error.
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (!ok)
            CFileException::ThrowOsError(ErrnoFromWin32(error), lpszFileName);
    }
    // Attributes come after the times, so a file that is to become read-only still accepts them.
    if (attributesChange) {
        if (!SetFileAttributesA(lpszFileName, status.m_attribute != 0 ? status.m_attribute : FILE_ATTRIBUTE_NORMAL))
            CFileException::ThrowOsError(ErrnoFromWin32(GetLastError()), lpszFileName);
    }
#else
    // POSIX keeps no settable creation time; the access and modification times are set.
    if (status.m_mtime.GetTime() != 0 || status.m_atime.GetTime() != 0) {
        // utimensat takes the access time first and the modification time second; UTIME_OMIT
        // leaves one unchanged.
        struct timespec times[2];
        times[0].tv_sec = status.m_atime.GetTime();
        times[0].tv_nsec = status.m_atime.GetTime() != 0 ? 0 : UTIME_OMIT;
        times[1].tv_sec = status.m_mtime.GetTime();
        times[1].tv_nsec = status.m_mtime.GetTime() != 0 ? 0 : UTIME_OMIT;
        if (utimensat(AT_FDCWD, lpszFileName, times, 0) != 0)
            CFileException::ThrowOsError(errno, lpszFileName);
    }
    // Only the readOnly bit has an effect here; differences in the others are ignored.
    if ((status.m_attribute & readOnly) != (current.m_attribute & readOnly)) {
        struct stat st;
        if (stat(lpszFileName, &st) != 0)
            CFileException::ThrowOsError(errno, lpszFileName);
        mode_t mode = st.st_mode & 07777;
        // Setting readOnly removes write permission for everyone, clearing it gives it back to the
        // owner alone: 0666 becomes 0444, then 0644.
        mode = (status.m_attribute & readOnly) ? (mode & ~0222) : (mode | S_IWUSR);
        if (chmod(lpszFileName, mode) != 0)
            CFileException::ThrowOsError(errno, lpszFileName);
    }
#endif
}
