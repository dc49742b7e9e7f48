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

}  // namespace

ReplacementBatch::ReplacementBatch(BatchFiles files)
    : m_outer(OpenBatch()), m_joint(g_openJoint)
{
    m_part.scratch = files == BatchFiles::kScratch;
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
    std::vector<CommitPart> parts(1);
    std::swap(parts[0], m_part);
    DiscardParts(parts);
    OpenBatch() = m_outer;
    m_open = false;
}

void ReplacementBatch::Add(const CString& temporary, const CString& target, std::FILE* stream, int seen,
                           const FileCheck& written, const FileStamp& targetStamp, const FileStamp& writtenStamp,
                           std::string&& held)
{
    m_heldByteCount += held.size();
    if (stream)
        ++m_heldStreams;
    // A file written twice in one batch: the later bytes win.
    for (std::size_t i = 0; i < m_part.targets.size(); ++i) {
        if (SamePath(m_part.targets[i], target)) {
            if (m_part.streams[i]) {
                CloseStream(m_part.streams[i]);
                --m_heldStreams;
            }
            if (!m_part.temporaries[i].IsEmpty()) {
                RemoveFileItself(m_part.temporaries[i]);
            }
            m_part.temporaries[i] = temporary;
            m_part.streams[i] = stream;
            m_part.written[i] = written;
            m_heldByteCount -= m_part.heldBytes[i].size();
            m_part.heldBytes[i] = std::move(held);
            m_part.writtenStamps[i] = writtenStamp;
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
    m_part.temporaries.push_back(temporary);
    m_part.streams.push_back(stream);
    m_part.there.push_back(static_cast<signed char>(seen));
    m_part.read.push_back(read);
    m_part.undecided.push_back(undecided);
    m_part.written.push_back(written);
    m_part.heldBytes.push_back(std::move(held));
    m_part.targetStamps.push_back(before);
    m_part.writtenStamps.push_back(writtenStamp);
    m_part.targets.push_back(target);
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
            return NoteWorkingName(batch->m_part.notes[k], temporary);
    // (Once: a folder whose note could not be written is not tried again. The note is made
    // naming the first temporary.)
    CString note;
    const bool noted = WriteWorkingNote(folder, note, temporary) && !note.IsEmpty();
    batch->m_workingFolders.push_back(folder);
    batch->m_part.notes.push_back(note);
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
            RecordWorkingName(batch->m_part.notes[k], temporary, written);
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
    if (m_failure.kind != WriteFailure::kNone)
        return FailCommit(m_failure.path, m_failure.kind);
    if (!CheckTargets())
        return false;
    std::vector<CommitPart> parts(1);
    std::swap(parts[0], m_part);
    CommitPart& part = parts[0];
    part.leftInPlace = m_leftInPlace;
    // (Every temporary recorded in its note before it waits for the commit.)
    RecordTemporaries(parts);
    if (m_joint && m_joint == g_openJoint) {
        // Part of a save across folders: its files go in place with the others' at the joint
        // commit, which looks at the targets itself. Until then its new bytes are in its
        // temporaries, closed (their flush opens them again), so that the save may set their
        // times meanwhile.
        CloseStreams(part);
        for (std::size_t i = 0; i < part.targets.size(); ++i) {
            if (!part.temporaries[i].IsEmpty()) {
                m_pending.emplace_back(part.targets[i], part.temporaries[i]);
                m_part.targets.push_back(part.targets[i]);
            }
        }
        m_joint->m_parts.push_back(std::move(part));
        return true;
    }
    // Every target was looked at when it joined the batch (by its writer, or AddLooked), which
    // found nothing that refuses it (else it failed): one look a file. Should the target have
    // changed, come or gone since, the commit finds it so and fails, with every file as it is
    // then.
    for (const signed char seen : part.there)
        part.present.push_back(seen > 0);
    if (!CommitParts(parts, m_failure))
        return false;
    m_part.targets.swap(part.targets);
    return true;
}

bool ReplacementBatch::FailCommit(const CString& target, WriteFailure kind)
{
    Failed(target, kind);
    Remember(m_failure.path, m_failure.kind);
    Discard();
    return false;
}

// A link that the platform shows as a plain file cannot step aside or go without taking the file
// it leads to along: a new file is not put there, and a file to remove stays.
bool ReplacementBatch::CheckTargets()
{
    for (std::size_t i = 0; i < m_part.targets.size(); ++i) {
        const CString& target = m_part.targets[i];
        if (LeadsElsewhere(target) && Exists(target)) {
            if (!m_part.temporaries[i].IsEmpty())
                return FailCommit(target, WriteFailure::kCannotReplace);
            m_leftInPlace.push_back(target);
        }
    }
    return true;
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
    m_parts.clear();
    return committed;
}

bool JointCommitOpen()
{
    return g_openJoint != nullptr;
}

}  // namespace FileSystem
