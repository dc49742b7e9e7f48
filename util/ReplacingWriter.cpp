// The replacing writer: a whole file written through a temporary beside its target, flushed
// to the disk and renamed into the target's place only once every byte is there; what went
// wrong with a failed write, for a message to say; and the whole-file helpers over it.
#include "util/ReplacingWriter.h"

#include "util/FilePlatform.h"
#include "util/FileLayerWrites.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacementJournal.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/statvfs.h>
#endif

namespace FileSystem {

namespace {
thread_local WriteFailureReport g_lastFailure;
thread_local ReplacementBatch* g_openBatch = nullptr;

// Below this much free room a failed write is taken for a full disk: the platform does not
// always say so itself (a short write reports no error code on some file systems).
constexpr std::int64_t kNearlyFullBytes = 64 * 1024;

constexpr std::size_t kStreamBufferBytes = 16 * 1024;
// A file's bytes kept for its batch's commit to sum at most: more are summed as they come.
constexpr std::size_t kHeldBytes = 64 * 1024;
// As many as a batch holds open streams: a save of many files takes them all again next time.
constexpr std::size_t kSpareStreamBuffers = 64;

// Stream buffers whose streams are closed, for the next writers: a save of many small files
// would otherwise allocate and return one for each file. Never destroyed: a writer may end
// while the process does. (Not one list a thread: a thread's objects may be gone before the
// last of its writers.)
struct SpareStreamBuffers {
    std::mutex lock;
    std::vector<std::unique_ptr<char[]>> buffers;
};
SpareStreamBuffers& Spares()
{
    static SpareStreamBuffers& spares = *new SpareStreamBuffers;
    return spares;
}

bool ErrorSaysDiskFull() {
    if (errno == ENOSPC)
        return true;
#ifdef _WIN32
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
#else
    return errno == EDQUOT;
#endif
}

// Free bytes on the volume holding path; -1 when unknown.
std::int64_t FreeBytesBeside(const CString& path) {
    CString folder = Backslashed(path);
    const int slash = folder.ReverseFind('\\');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(".\\");
#ifdef _WIN32
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr))
        return -1;
    return static_cast<std::int64_t>(available.QuadPart);
#else
    struct statvfs st;
    if (statvfs(Native(folder).c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
#endif
}

bool TargetIsReadOnly(const char* target) {
    Status status;
    return GetStatus(target, status) && !status.folder && status.readOnly;
}
}  // namespace

// The data reach the disk, not only the system's cache: a rename that follows must never put
// an empty or partial file in the old one's place after a power cut.
bool FlushToDisk(std::FILE* file) { return std::fflush(file) == 0 && FlushOpenFile(file); }

WriteFailure ClassifyWriteError(const CString& path) {
    if (ErrorSaysDiskFull())
        return WriteFailure::kDiskFull;
    const std::int64_t free = FreeBytesBeside(path);
    return free >= 0 && free < kNearlyFullBytes ? WriteFailure::kDiskFull : WriteFailure::kWriteError;
}

WriteFailure TargetRefusal(const char* target, bool* present, FileStamp* stamp) {
    Status status;
    const bool there = GetStatus(target, status);
    *present = there;
    *stamp = there && !status.link ? status.stamp : FileStamp();
    // (There or not: a file the commit would have made may be due back at its name.) A batch's
    // commit asks this itself, once the repair before it has put right what it can.
    if (!g_openBatch && NamedByJournal(target))
        return WriteFailure::kHeldBack;
    if (!there)
        return WriteFailure::kNone;
    if (status.folder)
        return WriteFailure::kCannotReplace;
    return status.readOnly ? WriteFailure::kReadOnly : WriteFailure::kNone;
}

void Remember(const CString& path, WriteFailure kind, const std::vector<std::pair<CString, CString>>& notBack) {
    g_lastFailure.path = path;
    g_lastFailure.kind = kind;
    g_lastFailure.notBack = notBack;
}

ReplacementBatch*& OpenBatch() { return g_openBatch; }

// A stream buffer for a writer (of the size the writer gives its stream), from those earlier
// writers gave back; null when none can be had.
static std::unique_ptr<char[]> TakeStreamBuffer()
{
    SpareStreamBuffers& spares = Spares();
    {
        std::lock_guard<std::mutex> guard(spares.lock);
        if (!spares.buffers.empty()) {
            std::unique_ptr<char[]> buffer = std::move(spares.buffers.back());
            spares.buffers.pop_back();
            return buffer;
        }
    }
    return std::unique_ptr<char[]>(new (std::nothrow) char[kStreamBufferBytes]);
}

void GiveBackStreamBuffer(std::unique_ptr<char[]> buffer)
{
    if (!buffer)
        return;
    SpareStreamBuffers& spares = Spares();
    std::lock_guard<std::mutex> guard(spares.lock);
    if (spares.buffers.size() >= kSpareStreamBuffers)
        return;  // (freed as it leaves)
    try {
        spares.buffers.push_back(std::move(buffer));
    } catch (...) {
        // (No room to keep it: it goes as it would have.)
    }
}

const WriteFailureReport& LastWriteFailure() { return g_lastFailure; }
void ClearLastWriteFailure() { g_lastFailure = WriteFailureReport(); }

unsigned FailedWriteMessage(const CString& path, unsigned fallback) {
    if (g_lastFailure.path.IsEmpty() || !SamePath(g_lastFailure.path, path))
        return fallback;
    switch (g_lastFailure.kind) {
    case WriteFailure::kDiskFull: return kMsgDiskFull;
    case WriteFailure::kReadOnly: return kMsgReadOnlyKept;
    case WriteFailure::kCannotReplace: return kMsgNotReplaced;
    case WriteFailure::kChangedElsewhere: return kMsgChangedElsewhere;
    case WriteFailure::kHeldBack: return kMsgHeldBack;
    case WriteFailure::kCannotCreate:
    case WriteFailure::kWriteError: return kMsgNotWritten;
    default: return fallback;
    }
}

bool HeldBack(const char* path) { return NamedByJournal(path); }

bool CopyWholeFile(const char* source, const char* target) {
    std::FILE* in = OpenStream(source, "rb");
    if (!in)
        return false;
    ReplacingWriter out(target);
    char block[16384];
    std::size_t count;
    while (out.Good() && (count = std::fread(block, 1, sizeof block, in)) > 0)
        out.Write(block, count);
    const bool read = !std::ferror(in);
    std::fclose(in);
    return read && out.Commit();
}

ReplacingWriter::ReplacingWriter(const char* target, const char* base) : ReplacingWriter(target, FileLook(), base) {}

ReplacingWriter::ReplacingWriter(const char* target, const FileLook& look, const char* base)
    : m_target(target), m_base(base ? base : ""), m_writtenSum(kContentSumStart), m_streamSum(kContentSumStart), m_holding(g_openBatch != nullptr), m_summing(g_openBatch != nullptr)
{
    // A read-only file is the user's statement that it stays as it is.
    const WriteFailure refusal = TargetRefusal(m_target, &m_targetThere, &m_targetStamp);
    if (refusal != WriteFailure::kNone) {
        Fail(refusal);
        return;
    }
    if (g_openBatch) {
        // A file made since the caller found none there is another program's: not replaced.
        if (look.taken && !look.there && m_targetThere) {
            Fail(WriteFailure::kChangedElsewhere);
            return;
        }
        // The caller's look is what the batch's commit checks the target against, as a read of
        // the save's own.
        if (look.taken && look.there)
            g_openBatch->NoteRead(m_target, look.stamp, look.bytes);
        // A file written so lately that its stamp cannot tell a write since from none: its
        // bytes are what the batch's commit compares (as a file the save itself read).
        if (m_targetThere)
            g_openBatch->NoteLook(m_target, m_targetStamp);
    } else {
        // Alone, the writer's commit checks the target itself, against the caller's look, the
        // one kept for a file the program has open to edit, or this one.
        if (look.taken)
            m_look = look;
        else if (!KeptLookOf(m_target, m_look))
            m_look = LookFrom(m_target, m_targetThere, m_targetStamp);
        if (!m_look.there && m_targetThere) {
            Fail(WriteFailure::kChangedElsewhere);
            return;
        }
    }
    // Its name noted first, so that the next start clears the temporary should this program end
    // before it is in place or gone. (A name of an identifier of its own: no entry has it.)
    m_temporary = NextSiblingName(m_target, ".~tmp");
    NoteWorkingFile(m_temporary);
    m_file = CreateNewStream(m_temporary, Base());
    if (!m_file) {
        const WriteFailure kind = ErrorSaysDiskFull() ? WriteFailure::kDiskFull : WriteFailure::kCannotCreate;
        Fail(kind);
        return;
    }
    m_buffer = TakeStreamBuffer();
    if (m_buffer)
        std::setvbuf(m_file, m_buffer.get(), _IOFBF, kStreamBufferBytes);
}

ReplacingWriter::~ReplacingWriter()
{
    Discard();
    // Its stream is closed (or the batch's now, with the buffer): the buffer serves another.
    GiveBackStreamBuffer(std::move(m_buffer));
}

void ReplacingWriter::Fail(WriteFailure kind)
{
    if (m_failure != WriteFailure::kNone)
        return;
    m_failure = kind;
    Remember(m_target, kind);
    if (g_openBatch)
        g_openBatch->Failed(m_target, kind);
}

void ReplacingWriter::Discard()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    RemoveFile(m_temporary, Base());
}

void ReplacingWriter::StreamFailed()
{
    if (Good())
        Fail(ClassifyWriteError(m_target));
}

bool ReplacingWriter::Write(const void* bytes, std::size_t length)
{
    if (!Good())
        return false;
    if (length == 0)
        return true;
    const long long allowed = Faults().WriteRoom(m_target, m_written, static_cast<long long>(length));
    errno = 0;
    const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(allowed), m_file);
    m_written += static_cast<long long>(written);
    if (m_summing)
        m_writtenSum = ContentSum(bytes, written, m_writtenSum);
    if (written != static_cast<std::size_t>(allowed))
        Fail(ClassifyWriteError(m_target));
    else if (allowed != static_cast<long long>(length))
        Fail(WriteFailure::kDiskFull);  // the faults' full disk
    return Ok();
}

void ReplacingWriter::StreamWrote(const void* bytes, std::size_t length)
{
    if (!m_summing)
        return;
    m_streamBytes += static_cast<long long>(length);
    if (m_holding) {
        if (length <= kHeldBytes - m_held.size()) {
            try {
                m_held.append(static_cast<const char*>(bytes), length);
                return;
            } catch (...) {
                // (No room to keep them: they are summed as they come from now on.)
            }
        }
        m_holding = false;
        m_streamSum = ContentSum(m_held.data(), m_held.size(), m_streamSum);
        std::string().swap(m_held);
    }
    m_streamSum = ContentSum(bytes, length, m_streamSum);
}

// Closes the complete temporary, its bytes on the disk; false (the temporary removed) when
// any write failed. A batch that can hold it takes the temporary still open instead (m_file
// left set): its commit flushes it through the handle that wrote it and closes it then.
bool ReplacingWriter::Finish()
{
    if (!m_file)
        return false;
    if (Ok()) {
        // A failed flush must be caught here: the C library drops the bytes it could not write,
        // so a second flush (or the close) would report success for a short or empty file. The
        // stream's error flag keeps a failure that a writer through Stream() did not see.
        errno = 0;
        if (std::fflush(m_file) != 0 || std::ferror(m_file)) {
            Fail(ClassifyWriteError(m_target));
        } else if (OpenStreamStamp(m_file, m_writtenStamp)) {
            NoteOwnWrite(m_file, m_writtenStamp);
            // Every byte is out of the stream's buffer: the open file's size is what it wrote
            // (a writer that sought back to patch a header included), and its stamp is that of
            // the complete file. Bytes written through the stream meet the faults' full disk here.
            const long long written = static_cast<long long>(m_writtenStamp.size);
            const long long direct = written > m_written ? written - m_written : 0;
            if (Faults().WriteRoom(m_target, m_written, direct) < direct) {
                Fail(WriteFailure::kDiskFull);
            } else if (!m_summing) {
                // (No batch to record it for.)
            } else if (!m_streamTaken && written == m_written) {
                m_known = {written, m_writtenSum};  // every byte came through Write
            } else if (m_written == 0 && !m_streamElsewhere && written == m_streamBytes) {
                m_known = {written, m_streamSum};  // every byte was told by StreamWrote
                m_sumHeld = m_holding;  // (then their sum is still to be taken, of m_held)
            }
        }
    }
    if (!m_sumHeld)
        std::string().swap(m_held);  // (not all of the file's bytes)
    if (Ok() && g_openBatch && g_openBatch->HoldsStreams())
        return true;  // written out, flushed and closed by the batch's commit, all together
    if (Ok()) {
        errno = 0;
        if (!g_openBatch) {
            // (The rename follows at once: the flush waits for the data anyway, and a head start
            // would only be a second pass over them.)
            if (!FlushToDisk(m_file))
                Fail(ClassifyWriteError(m_target));  // a full disk may show only here
        } else {
            // A batch too full to hold it open flushes it at its commit, opened again: its data
            // start on their way now, so that the commit's flush finds less to wait for.
            StartFlush(m_file);
        }
    }
    errno = 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!closed && Ok())
        Fail(ClassifyWriteError(m_target));
    if (!Ok()) {
        RemoveFile(m_temporary, Base());
        return false;
    }
    return true;
}

bool ReplacingWriter::Commit()
{
    if (!Finish())
        return false;
    if (g_openBatch) {
        FileCheck known = m_known;
        // Bytes kept whole for the sum go with the file: its commit sums them beside the others'.
        std::string held;
        if (m_sumHeld && known.Known() && !m_held.empty()) {
            if (g_openBatch->MayHold(m_held.size()))
                held.swap(m_held);
            else
                known.sum = ContentSum(m_held.data(), m_held.size());
        }
        // (Its sum taken already: its working note records it. Bytes kept for the commit's sum go
        // without.)
        if (held.empty())
            RecordWorkingFile(m_temporary, known);
        g_openBatch->Add(m_temporary, m_target, m_file, m_targetThere ? 1 : 0, known, m_targetStamp, m_writtenStamp,
                         std::move(held));
        if (m_file)
            g_openBatch->KeepStreamBuffer(std::move(m_buffer));  // the stream still points into it
        m_file = nullptr;  // the batch's now
        return true;
    }
    // A target another program wrote, replaced, made or removed since the look keeps their
    // change. (Looked at as late as can be: the rename follows at once.)
    if (!TargetAsLooked()) {
        RemoveFile(m_temporary, Base());
        Fail(WriteFailure::kChangedElsewhere);
        return false;
    }
    // (A link the platform shows as a plain file is left as it is: the file it leads to is not
    // this folder's to replace.)
    if (!ReplaceEntry(m_temporary, m_target, Base())) {
        RemoveFile(m_temporary, Base());
        Fail(TargetIsReadOnly(m_target) ? WriteFailure::kReadOnly : WriteFailure::kCannotReplace);
        return false;
    }
    RenewKeptLook(m_target);
    NoteRunFileWritten(m_target, m_writtenStamp);
    return true;
}

bool ReplacingWriter::TargetAsLooked() const
{
    if (!m_look.taken)
        return true;
    Status status;
    const bool there = GetStatus(m_target, status) && !status.folder;
    if (there != m_look.there)
        return false;
    if (!there)
        return true;
    const FileStamp now = status.link ? FileStamp() : status.stamp;
    return AsLooked(m_look.stamp.Known() ? &m_look.stamp : nullptr, m_look.bytes.size >= 0 ? &m_look.bytes : nullptr,
                    m_look.undecided, now, [&](std::string& bytes) { return ReadStamped(m_target, bytes, nullptr, nullptr); });
}

bool ReadWholeFile(const char* path, std::string& bytes)
{
    if (!g_openBatch)
        return ReadStamped(path, bytes, nullptr, nullptr);
    FileStamp stamp;
    FileCheck check;
    if (!ReadStamped(path, bytes, &stamp, &check))
        return false;
    g_openBatch->NoteRead(path, stamp, check);
    return true;
}

bool ReadStamped(const char* path, std::string& bytes, FileStamp* stamp, FileCheck* check)
{
    bytes.clear();
    std::FILE* in = OpenStream(path, "rb");
    if (!in)
        return false;
    // Unbuffered: the bytes come from the system straight into bytes, without a buffer of the
    // stream's own (nor the look at the file that sizes one), in blocks of the size the file
    // has; a block that comes short is its end.
    std::setvbuf(in, nullptr, _IONBF, 0);
    // (The stamps of the open file before and after the read: a write meanwhile shows.)
    FileStamp before, after;
    if (stamp && !OpenStreamStamp(in, before))
        before = FileStamp();
    const std::size_t block =
        before.Known() && before.size < (std::int64_t(1) << 30) ? static_cast<std::size_t>(before.size) + 1 : 16384;
    std::size_t done = 0;
    for (;;) {
        bytes.resize(done + block);
        const std::size_t count = std::fread(&bytes[done], 1, block, in);
        done += count;
        if (count < block)
            break;
    }
    bytes.resize(done);
    const bool ok = !std::ferror(in);
    if (ok && stamp) {
        *stamp = before;
        *check = FileCheck();
        if (before.Known() && OpenStreamStamp(in, after) && after == before &&
            before.size == static_cast<std::int64_t>(bytes.size())) {
            check->size = before.size;
            check->sum = ContentSum(bytes.data(), bytes.size());
        }
    }
    std::fclose(in);
    return ok;
}

bool WriteWholeFile(const char* target, const void* bytes, std::size_t length, const char* base)
{
    return WriteWholeFile(target, bytes, length, FileLook(), base);
}

bool WriteWholeFile(const char* target, const void* bytes, std::size_t length, const FileLook& look, const char* base)
{
    ReplacingWriter writer(target, look, base);
    return writer.Write(bytes, length) && writer.Commit();
}

}  // namespace FileSystem
