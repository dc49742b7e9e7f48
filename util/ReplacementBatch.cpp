// Files replaced together: a batch gathers what the replacing writes of its thread leave, checks
// the targets, and commits them, alone or handed to the joint commit of a save across folders.
// The commit itself runs in four phases (util/ReplacementBatchCommit.h).
#include "util/ReplacementBatch.h"

#include "util/ReplacementBatchCommit.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace FileSystem {

namespace {
thread_local JointCommit* g_openJoint = nullptr;

// The open temporaries a batch holds at most: each is a handle (and on the host a descriptor of
// a limited table) until the commit; the files beyond are closed by their writers and opened
// again for the flush.
constexpr std::size_t kMaxHeldStreams = 64;
// The bytes a batch keeps for its commit's sums at most (beyond, each writer sums its own).
constexpr std::size_t kMaxHeldBytes = 4 << 20;

// Two paths spelled alike but for the case of their letters. (Read from the end: a batch's files
// mostly share their folder and differ in their names.)
bool SameNameNoCase(const CString& a, const CString& b)
{
    const int length = a.GetLength();
    if (b.GetLength() != length)
        return false;
    const char* x = a.GetString();
    const char* y = b.GetString();
    for (int i = length - 1; i >= 0; --i) {
        char p = x[i], q = y[i];
        if (p == q)
            continue;
        if (p >= 'A' && p <= 'Z')
            p = static_cast<char>(p + 32);
        if (q >= 'A' && q <= 'Z')
            q = static_cast<char>(q + 32);
        if (p != q)
            return false;
    }
    return true;
}

}  // namespace

ReplacementBatch::ReplacementBatch(BatchFiles files)
    : m_outer(OpenBatch()), m_scratch(files == BatchFiles::kScratch), m_joint(g_openJoint)
{
    OpenBatch() = this;
}

ReplacementBatch::~ReplacementBatch()
{
    if (m_open)
        Discard();
    // Every stream the batch held is closed: their buffers serve the next writers.
    for (std::unique_ptr<char[]>& buffer : m_streamBuffers)
        GiveBackStreamBuffer(std::move(buffer));
}

void ReplacementBatch::Discard()
{
    for (std::FILE*& stream : m_streams)
        CloseStream(stream);
    m_streams.clear();
    m_seen.clear();
    m_written.clear();
    m_heldBytes.clear();
    m_heldByteCount = 0;
    m_targetStamps.clear();
    m_writtenStamps.clear();
    m_read.clear();
    m_undecided.clear();
    m_reads.clear();
    m_heldStreams = 0;
    bool settled = true;
    for (const CString& temporary : m_temporaries) {
        if (!temporary.IsEmpty()) {
            if (RemoveFileItself(temporary) != Removal::kRemoved)
                settled = false;
        }
    }
    m_temporaries.clear();
    m_targets.clear();
    // (After the temporaries: a note goes only once none is left that it speaks for.)
    for (const CString& note : m_workingNotes)
        LetGoOfWorkingNote(note, settled);
    m_workingNotes.clear();
    m_workingFolders.clear();
    if (m_open) {
        OpenBatch() = m_outer;
        m_open = false;
    }
}

void ReplacementBatch::Add(const CString& temporary, const CString& target, std::FILE* stream, int seen,
                           const FileCheck& written, const FileStamp& targetStamp, const FileStamp& writtenStamp,
                           std::string&& held)
{
    m_heldByteCount += held.size();
    if (stream)
        ++m_heldStreams;
    // A file written twice in one batch: the later bytes win.
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (SameNameNoCase(m_targets[i], target)) {
            if (m_streams[i]) {
                CloseStream(m_streams[i]);
                --m_heldStreams;
            }
            if (!m_temporaries[i].IsEmpty()) {
                RemoveFileItself(m_temporaries[i]);
            }
            m_temporaries[i] = temporary;
            m_streams[i] = stream;
            m_written[i] = written;
            m_heldByteCount -= m_heldBytes[i].size();
            m_heldBytes[i] = std::move(held);
            m_writtenStamps[i] = writtenStamp;
            // (What the first look found stays: it was there before this batch.)
            return;
        }
    }
    // A file the save read before it wrote it: what it read is what it replaces. (Not a link
    // the look found there: the read went through it, and the commit moves the link itself.)
    FileStamp before = targetStamp;
    FileCheck read;
    bool undecided = false;
    const bool link = seen > 0 && !targetStamp.Known();
    for (const Read& r : m_reads) {
        if (!link && SamePath(r.path, target)) {
            before = r.stamp;
            read = r.bytes;
            undecided = r.undecided;
            seen = 1;
        }
    }
    m_temporaries.push_back(temporary);
    m_streams.push_back(stream);
    m_seen.push_back(static_cast<signed char>(seen));
    m_read.push_back(read);
    m_undecided.push_back(undecided);
    m_written.push_back(written);
    m_heldBytes.push_back(std::move(held));
    m_targetStamps.push_back(before);
    m_writtenStamps.push_back(writtenStamp);
    m_targets.push_back(target);
}

bool NoteWorkingFile(const CString& temporary)
{
    const CString folder = FolderOf(temporary);
    if (folder.IsEmpty())
        return false;
    ReplacementBatch* const batch = OpenBatch();
    if (!batch)
        return NoteLoneWorkingFile(temporary);
    for (std::size_t k = 0; k < batch->m_workingFolders.size(); ++k)
        if (SamePath(batch->m_workingFolders[k], folder))
            return NoteWorkingName(batch->m_workingNotes[k], temporary);
    // (Once: a folder whose note could not be written is not tried again. The note is made
    // naming the first temporary.)
    CString note;
    const bool noted = WriteWorkingNote(folder, note, temporary) && !note.IsEmpty();
    batch->m_workingFolders.push_back(folder);
    batch->m_workingNotes.push_back(note);
    return noted;
}

void RecordWorkingFile(const CString& temporary, const FileCheck& written)
{
    ReplacementBatch* const batch = OpenBatch();
    if (!batch || !written.Known())
        return;
    const CString folder = FolderOf(temporary);
    for (std::size_t k = 0; k < batch->m_workingFolders.size(); ++k)
        if (SamePath(batch->m_workingFolders[k], folder))
            RecordWorkingName(batch->m_workingNotes[k], temporary, written);
}

void ReplacementBatch::NoteRead(const CString& path, const FileStamp& stamp, const FileCheck& bytes)
{
    if (!m_open)
        return;
    // (The first read is what the save began from.)
    for (const Read& r : m_reads)
        if (SamePath(r.path, path))
            return;
    m_reads.push_back({path, stamp, bytes, stamp.Known() && StampTooRecent(stamp)});
}

bool ReplacementBatch::MayHold(std::size_t bytes) const
{
    return m_open && bytes <= kMaxHeldBytes - std::min(m_heldByteCount, kMaxHeldBytes);
}

bool ReplacementBatch::HoldsStreams() const
{
    return m_open && m_heldStreams < kMaxHeldStreams && !(m_joint && m_joint == g_openJoint);
}

void ReplacementBatch::AddRemoval(const CString& target)
{
    AddLooked(CString(), target);
}

void ReplacementBatch::AddLooked(const CString& file, const CString& target)
{
    if (!m_open)
        return;
    bool present = false;
    FileStamp stamp;
    const WriteFailure refusal = TargetRefusal(target, &present, &stamp);
    if (present && refusal == WriteFailure::kNone)
        NoteLook(target, stamp);
    Add(file, target, nullptr, present ? 1 : 0, FileCheck(), stamp);
    if (refusal != WriteFailure::kNone)
        Failed(target, refusal);
}

void ReplacementBatch::NoteLook(const CString& target, const FileStamp& stamp)
{
    if (!stamp.Known() || !StampTooRecent(stamp))
        return;
    for (const Read& r : m_reads)
        if (SamePath(r.path, target))
            return;  // (the save read it itself)
    FileStamp read;
    FileCheck check;
    if (RecentBytes(target, stamp, read, check))
        NoteRead(target, read, check);
}

void ReplacementBatch::Failed(const CString& target, WriteFailure kind)
{
    if (m_failure.kind != WriteFailure::kNone)
        return;
    m_failure.path = target;
    m_failure.kind = kind;
}

CString ReplacementBatch::NewFile(const CString& target) const
{
    for (const auto& pending : m_pending)
        if (SamePath(pending.first, target))
            return pending.second;
    return target;
}

bool ReplacementBatch::Commit()
{
    if (!m_open)
        return false;
    OpenBatch() = m_outer;
    m_open = false;
    m_leftInPlace.clear();
    if (m_failure.kind != WriteFailure::kNone)
        return FailCommit(m_failure.path, m_failure.kind);
    if (!CheckTargets())
        return false;
    std::vector<CommitPart> parts(1);
    parts[0].streams.swap(m_streams);
    m_heldStreams = 0;
    parts[0].temporaries.swap(m_temporaries);
    parts[0].written.swap(m_written);
    parts[0].heldBytes.swap(m_heldBytes);
    m_heldByteCount = 0;
    parts[0].targetStamps.swap(m_targetStamps);
    parts[0].writtenStamps.swap(m_writtenStamps);
    parts[0].there.assign(m_seen.begin(), m_seen.end());
    parts[0].read.swap(m_read);
    parts[0].undecided.swap(m_undecided);
    parts[0].targets = m_targets;
    parts[0].leftInPlace = m_leftInPlace;
    parts[0].scratch = m_scratch;
    parts[0].what = m_what;
    // (Every temporary recorded in its note before it waits for the commit.)
    parts[0].notes.swap(m_workingNotes);
    RecordTemporaries(parts);
    m_workingFolders.clear();
    if (m_joint && m_joint == g_openJoint) {
        // (The joint commit comes later: it looks at the targets itself.)
        HandToJoint(std::move(parts[0]));
        return true;
    }
    parts[0].present.swap(m_present);
    if (!CommitParts(parts, m_failure)) {
        m_targets.clear();
        return false;
    }
    m_targets.swap(parts[0].targets);
    return true;
}

bool ReplacementBatch::FailCommit(const CString& target, WriteFailure kind)
{
    Failed(target, kind);
    Remember(m_failure.path, m_failure.kind);
    m_open = true;  // so that Discard removes the temporaries
    Discard();
    return false;
}

bool ReplacementBatch::CheckTargets()
{
    m_present.assign(m_targets.size(), false);
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const CString& target = m_targets[i];
        // Every target was looked at when it joined the batch (by its writer, or AddLooked),
        // which found nothing that refuses it (else it failed): one look a file. Should the
        // target have changed, come or gone since, the commit finds it so and fails, with every
        // file as it is then.
        const bool present = m_seen[i] > 0;
        m_present[i] = present;
        // A link that the platform shows as a plain file cannot step aside or go without taking
        // the file it leads to along: a new file is not put there, and a file to remove stays.
        if (LeadsElsewhere(target) && Exists(target)) {
            if (!m_temporaries[i].IsEmpty())
                return FailCommit(target, WriteFailure::kCannotReplace);
            m_leftInPlace.push_back(target);
        }
    }
    return true;
}

void ReplacementBatch::HandToJoint(CommitPart&& part)
{
    // Part of a save across folders: its files go in place with the others' at the joint
    // commit. Until then its new bytes are in its temporaries, closed (their flush opens them
    // again), so that the save may set their times meanwhile.
    for (std::FILE*& stream : part.streams)
        CloseStream(stream);
    part.streams.clear();
    m_targets.clear();
    for (std::size_t i = 0; i < part.targets.size(); ++i) {
        if (!part.temporaries[i].IsEmpty()) {
            m_pending.emplace_back(part.targets[i], part.temporaries[i]);
            m_targets.push_back(part.targets[i]);
        }
    }
    m_joint->m_parts.push_back(std::move(part));
}

JointCommit::JointCommit() : m_outer(g_openJoint) { g_openJoint = this; }

JointCommit::~JointCommit()
{
    if (m_open)
        g_openJoint = m_outer;
    DiscardParts(m_parts);
}

CString JointCommit::NewFile(const CString& target) const
{
    for (const CommitPart& part : m_parts)
        for (std::size_t i = 0; i < part.targets.size(); ++i)
            if (!part.temporaries[i].IsEmpty() && SamePath(part.targets[i], target))
                return part.temporaries[i];
    return target;
}

bool JointCommit::Commit()
{
    if (!m_open)
        return false;
    g_openJoint = m_outer;
    m_open = false;
    const bool committed = CommitParts(m_parts, m_failure);
    m_targets.clear();
    for (const CommitPart& part : m_parts)
        m_targets.insert(m_targets.end(), part.targets.begin(), part.targets.end());
    m_parts.clear();
    return committed;
}

bool JointCommitOpen()
{
    return g_openJoint != nullptr;
}

}  // namespace FileSystem
