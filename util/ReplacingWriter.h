// Whole files written so that a failure never costs the previous file: the replacing writer,
// what went wrong with a write for a message to say, and the whole-file helpers over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"
#include "util/FilePlatform.h"
#include "util/ReplacementJournal.h"

namespace FileSystem {

// What went wrong with a write of a file, so that a message can say it.
enum class WriteFailure {
    kNone,
    kCannotCreate,   // the folder refused the new file (missing, no access)
    kDiskFull,       // the disk (or the user's quota) has no room left
    kWriteError,     // any other failed write
    kReadOnly,       // the file to be replaced is read-only
    kCannotReplace,  // the new file is complete but could not take the old one's place
    // Another program changed, made or removed the file after the save read or looked at it.
    kChangedElsewhere,
    // A commit cut short, left as found by its repair, names the file: it stays until the user settles it.
    kHeldBack,
};

struct WriteFailureReport {
    CString path;  // the file that was to be written
    WriteFailure kind = WriteFailure::kNone;
    // Each file a commit's undo could not put back (its name was taken meanwhile), and where its
    // earlier bytes are now; the save's other files are as they were.
    std::vector<std::pair<CString, CString>> notBack;
};

// The message (a string id with one "%s" for the path) for a failed write of path: the last
// failure's own when it was of that file, else fallback.
unsigned FailedWriteMessage(const CString& path, unsigned fallback);
constexpr unsigned kMsgDiskFull = 33310;       // "There is no room left on the disk for %s ..."
constexpr unsigned kMsgReadOnlyKept = 33311;   // "%s is read only and was not replaced."
constexpr unsigned kMsgNotWritten = 33312;     // "%s could not be written."
constexpr unsigned kMsgNotReplaced = 33313;    // "%s could not take the place of the file ..."
constexpr unsigned kMsgChangedElsewhere = 33314;  // "%s was changed by another program ..."
constexpr unsigned kMsgHeldBack = 33317;         // "%s was not written: a save or copy cut short ..."

// The last failed write of this thread through the writers below; a success leaves it as it
// was, so a caller clears it before a save whose failure it wants to report.
const WriteFailureReport& LastWriteFailure();
void ClearLastWriteFailure();

// What a look at a file found, for a save that replaces it later: whether a file was there, its
// stamp (nothing known for a link), and, where that stamp was too recent to tell a later write
// from none, the size and sum of its bytes then (undecided). A save replaces the file only
// while it is as the look found it: one another program wrote, renamed over, made or removed
// since stops the save (WriteFailure::kChangedElsewhere), and the file keeps their change.
struct FileLook {
    bool taken = false;  // (a default FileLook: none was taken)
    bool there = false;
    FileStamp stamp;
    FileCheck bytes;
    bool undecided = false;
};

// The look at path now. A save that reads a file and later writes it over itself (a document
// or picture opened, edited and saved) takes it before it reads the file and gives it to its
// writer: what it read is then what it replaces.
FileLook LookAtFile(const char* path);

// A file the program holds open to edit and save over itself (a picture opened to be edited):
// while it is kept, a write of it with no batch open replaces it only while it is as it was when
// the program began to read it (the look taken when this is made, before the read), not merely
// as its writer found it; a write of its own that replaced it is what the next one compares.
class KeptLook {
public:
    explicit KeptLook(const char* path);
    ~KeptLook();
    KeptLook(const KeptLook&) = delete;
    KeptLook& operator=(const KeptLook&) = delete;

private:
    CString m_path;
};

// A whole file written through a temporary beside its target that replaces the target only once
// every byte is written, flushed to the disk and closed: a full disk or any failed write keeps the
// previous file whole and leaves no temporary. The temporary's name is the writer's own
// ("<target>.~tmp<identifier>", named in a working note before it is made), so no two writers (in
// one program or two) write into one file. A read-only target is never replaced.
//
// With a ReplacementBatch open on the thread, Commit leaves the complete temporary (closed, not
// flushed) to the batch, which flushes its files together and puts them in place together (or none).
//
// Given a base folder (one the caller walked, such as the template library), the temporary is
// made, removed and renamed in the target's folder reached from base through open folders, as the
// primitives given a base do: a folder on the way swapped for a link fails the write, never gone
// through (the target stays; a temporary made before the swap stays under its working name). A
// batch takes the complete temporary as without a base: its commit acts by the paths given.
//
// Alone (no batch), the writer looks at its target when made, or takes its caller's look
// (LookAtFile, taken when the caller read the file), and Commit replaces the target only while it
// is as that look found it; else it removes the temporary and fails with kChangedElsewhere. (With
// a batch, the batch's commit checks the target against that look.)
class ReplacingWriter {
public:
    explicit ReplacingWriter(const char* target, const char* base = nullptr);
    ReplacingWriter(const char* target, const FileLook& look, const char* base = nullptr);
    ~ReplacingWriter();  // discards what Commit did not put in place
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    // False once any write failed (or the temporary could not be made); later writes do nothing.
    bool Write(const void* bytes, std::size_t length);
    bool Write(const CString& text) { return Write(text.GetString(), static_cast<std::size_t>(text.GetLength())); }
    bool Good() const { return m_file != nullptr && Ok(); }
    // The open temporary, for writers that write (and seek) through a stream of their own;
    // null when it could not be made. They report a failed stream call with StreamFailed.
    std::FILE* Stream() const
    {
        m_streamTaken = true;
        return m_file;
    }
    void StreamFailed();
    // A writer through Stream() that writes every byte of the file in order, from its start,
    // none of them over another, tells each block here once it is written: a batch's journal
    // then records the file's sum from them instead of reading the file again. Bytes that reach
    // the stream otherwise (a library given the stream, a seek back) must be said with
    // StreamWrittenElsewhere; the file is then read for its sum.
    void StreamWrote(const void* bytes, std::size_t length);
    void StreamWrittenElsewhere() { m_streamElsewhere = true; }
    // Closes the temporary and puts it in place; false, the target as it was, when anything failed.
    bool Commit();
    WriteFailure Failure() const { return m_failure; }
    const CString& Target() const { return m_target; }

private:
    bool Finish();
    bool Ok() const { return m_failure == WriteFailure::kNone; }  // no write failed
    // Whether the target is as the look found it, right before a commit alone replaces it.
    bool TargetAsLooked() const;
    void Fail(WriteFailure kind);
    void Discard();
    // The base the temporary and the target are reached from: null without one.
    const char* Base() const { return m_base.IsEmpty() ? nullptr : m_base.GetString(); }
    CString m_target;
    CString m_base;
    CString m_temporary;
    // The stream's buffer, given to it when it opens: a buffer of its own making would first
    // ask the system for the file's status.
    std::unique_ptr<char[]> m_buffer;
    std::FILE* m_file = nullptr;
    long long m_written = 0;  // bytes that went through Write (the rest through Stream)
    // The sum of the bytes through Write, and of those told by StreamWrote: the file's sum when
    // they are all of its bytes (Finish checks them against its size).
    std::uint64_t m_writtenSum = 0;
    std::uint64_t m_streamSum = 0;
    long long m_streamBytes = 0;
    // The bytes told by StreamWrote, kept for the batch's commit to sum with the other files'
    // (several sums taken side by side cost about one), while a file's bytes fit kHeldBytes;
    // m_holding false once they did not (m_streamSum then sums them as they come).
    std::string m_held;
    bool m_holding = false;
    bool m_sumHeld = false;  // Finish found the file's bytes all in m_held, their sum not taken
    bool m_summing = false;  // a batch was open when the writer began: its journal takes the sum
    mutable bool m_streamTaken = false;
    bool m_streamElsewhere = false;
    FileCheck m_known;  // what Finish knew of the complete file for a batch's journal
    WriteFailure m_failure = WriteFailure::kNone;
    bool m_targetThere = false;  // what the look at the target found
    // For a batch's journal: the stamps of the target as that look found it and of the
    // temporary once written whole (nothing known when they could not be had).
    FileStamp m_targetStamp;
    FileStamp m_writtenStamp;
    // Without a batch: what the target was when the writer (or its caller) looked at it, which
    // a commit alone checks it against.
    FileLook m_look;
};

// Takes a writer's stream buffer whose stream is closed, for a next writer (or frees it).
void GiveBackStreamBuffer(std::unique_ptr<char[]> buffer);

// Whether a commit cut short, whose repair left it as found, names the file at path: the writers
// refuse it (WriteFailure::kHeldBack), and a caller that would move it aside leaves it too.
bool HeldBack(const char* path);
// A whole file written from bytes in memory through the writer (given a base, reached below it).
bool WriteWholeFile(const char* target, const void* bytes, std::size_t length, const char* base = nullptr);
// The same over a file the caller read after look (LookAtFile).
bool WriteWholeFile(const char* target, const void* bytes, std::size_t length, const FileLook& look,
                    const char* base = nullptr);
// Reads a whole file's bytes into bytes (replacing what it held); false when the file cannot be
// opened or read. While a ReplacementBatch is open on the thread it notes what it read there: a
// file the batch then replaces is replaced only while it still holds those bytes.
bool ReadWholeFile(const char* path, std::string& bytes);
// A copy of source written over target through the replacing writer; false, with target as it
// was, when source cannot be read or anything fails.
bool CopyWholeFile(const char* source, const char* target);

}  // namespace FileSystem
