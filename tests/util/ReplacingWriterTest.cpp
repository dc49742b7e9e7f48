// The replacing writer and the batch of files replaced together: whatever fails (the disk fills
// after some bytes, the rename, a read-only target), the old file or the new one is whole
// afterwards, never a mix or nothing, no temporary is left behind, and the caller learns which
// file failed and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "tests/FileSeams.h"
#include "util/FileSystem.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using FileSystem::WriteFailure;

void MakeReadOnly(const CString& path, bool on) {
    std::filesystem::permissions(Native(path), std::filesystem::perms::owner_write,
                                 on ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
}

// One way for a write to fail, set up before it and lifted after it.
struct Fault {
    const char* name;
    long long failAfter;  // the seam's full disk after this many bytes of the file; -1 none
    bool failAtRename;
    bool failAtFlush;  // the flush to the disk fails as on a full disk (a batch's at its commit)
    bool readOnly;
    long long writeLimit;  // the seam's full disk after this many bytes of all writes; -1 none
    WriteFailure expected;
};

const Fault kFaults[] = {
    {"disk full at once", 0, false, false, false, -1, WriteFailure::kDiskFull},
    {"disk full after some bytes", 7, false, false, false, -1, WriteFailure::kDiskFull},
    {"disk full one byte short", 19, false, false, false, -1, WriteFailure::kDiskFull},
    {"rename refused", -1, true, false, false, -1, WriteFailure::kCannotReplace},
    {"flush refused", -1, false, true, false, -1, WriteFailure::kDiskFull},
    {"read-only target", -1, false, false, true, -1, WriteFailure::kReadOnly},
    {"write limit", -1, false, false, false, 5, WriteFailure::kDiskFull},
};

class Armed {
public:
    Armed(const Fault& fault, const CString& target) : m_fault(fault), m_target(target) {
        if (fault.failAfter >= 0 || fault.failAtRename || fault.failAtFlush)
            FileSystem::SetFailingTargetForTesting(target, fault.failAfter, fault.failAtRename, fault.failAtFlush);
        if (fault.readOnly)
            MakeReadOnly(target, true);
        FileSystem::SetWriteLimitForTesting(fault.writeLimit);
    }
    ~Armed() {
        FileSystem::SetFailingTargetForTesting("");
        FileSystem::SetWriteLimitForTesting(-1);
        if (m_fault.readOnly)
            MakeReadOnly(m_target, false);
    }

private:
    const Fault& m_fault;
    CString m_target;
};

const std::string kNew = "new bytes, 20 long!!";  // 20 bytes

TEST(ReplacingWriter, EveryFaultKeepsTheOldFileAndSaysWhatHappened) {
    for (const Fault& fault : kFaults) {
        ScratchFolder dir;
        const CString target = dir.Write("page.htm", "old page");
        FileSystem::ClearLastWriteFailure();
        bool written;
        {
            Armed armed(fault, target);
            written = FileSystem::WriteWholeFile(target, kNew.data(), kNew.size());
        }
        EXPECT_FALSE(written) << fault.name;
        EXPECT_EQ(dir.Read("page.htm"), "old page") << fault.name;
        EXPECT_TRUE(dir.Leftovers().empty()) << fault.name;
        EXPECT_EQ(FileSystem::LastWriteFailure().kind, fault.expected) << fault.name;
        EXPECT_EQ(S(FileSystem::LastWriteFailure().path), S(target)) << fault.name;
    }
}

// Image writers write through the writer's stream (libraries that take a FILE*, a GIF writer
// that seeks back): the seams see those bytes at the commit.
TEST(ReplacingWriter, BytesWrittenThroughTheStreamPassTheSeamsToo) {
    for (const Fault& fault : kFaults) {
        ScratchFolder dir;
        const CString target = dir.Write("image.gif", "old image");
        bool written;
        {
            Armed armed(fault, target);
            FileSystem::ReplacingWriter writer(target);
            if (std::FILE* stream = writer.Stream())
                std::fwrite(kNew.data(), 1, kNew.size(), stream);
            written = writer.Commit();
            EXPECT_EQ(writer.Failure(), fault.expected) << fault.name;
        }
        EXPECT_FALSE(written) << fault.name;
        EXPECT_EQ(dir.Read("image.gif"), "old image") << fault.name;
        EXPECT_TRUE(dir.Leftovers().empty()) << fault.name;
    }
    // Without a fault the stream's bytes are the file.
    ScratchFolder dir;
    const CString target = dir / "image.gif";
    FileSystem::ReplacingWriter writer(target);
    ASSERT_TRUE(writer.Stream());
    std::fwrite(kNew.data(), 1, kNew.size(), writer.Stream());
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(dir.Read("image.gif"), kNew);
}

// Two writers of one file (two windows, two program instances) each have a temporary of their
// own: the file is one of the two texts whole, never the two interleaved. (The later one looked
// before the earlier one's file was there: it does not replace what it never saw.)
TEST(ReplacingWriter, TwoWritersOfOneFileNeverShareATemporary) {
    ScratchFolder dir;
    const CString target = dir / "QTWTypes.twt";
    const std::string first(3000, 'a'), second(3000, 'b');
    {
        FileSystem::ReplacingWriter one(target);
        FileSystem::ReplacingWriter two(target);
        ASSERT_TRUE(one.Good());
        ASSERT_TRUE(two.Good());
        EXPECT_EQ(dir.Leftovers().size(), 2u);  // beside the target, one each
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(one.Write(first.data() + i * 1000, 1000));
            EXPECT_TRUE(two.Write(second.data() + i * 1000, 1000));
        }
        EXPECT_TRUE(one.Commit());
        EXPECT_EQ(dir.Read("QTWTypes.twt"), first);
        EXPECT_FALSE(two.Commit());
        EXPECT_EQ(two.Failure(), WriteFailure::kChangedElsewhere);
    }
    EXPECT_EQ(dir.Read("QTWTypes.twt"), first);
    EXPECT_TRUE(dir.Leftovers().empty());

    // A folder where the file should be is not replaced.
    FileSystem::CreateFolder(dir / "folder.htm");
    EXPECT_FALSE(FileSystem::WriteWholeFile(dir / "folder.htm", "x", 1));
    EXPECT_EQ(FileSystem::LastWriteFailure().kind, WriteFailure::kCannotReplace);
    EXPECT_TRUE(CFileUtils::FolderExists(dir / "folder.htm"));
}

TEST(ReplacingWriter, ACopyReplacesItsTargetOnlyWhole) {
    ScratchFolder dir;
    const CString source = dir.Write("source.jpg", kNew);
    const CString target = dir.Write("mine.jpg", "my own picture");
    for (const Fault& fault : kFaults) {
        Armed armed(fault, target);
        EXPECT_FALSE(FileSystem::CopyWholeFile(source, target)) << fault.name;
    }
    EXPECT_EQ(dir.Read("mine.jpg"), "my own picture");
    EXPECT_FALSE(FileSystem::CopyWholeFile(dir / "missing.jpg", target));
    EXPECT_TRUE(FileSystem::CopyWholeFile(source, target));
    EXPECT_EQ(dir.Read("mine.jpg"), kNew);
    EXPECT_TRUE(dir.Leftovers().empty());
}

// The three files of one save and an old file it removes: a failure on any of them, in any
// way, leaves all four old.
TEST(ReplacementBatch, AllFilesOrNone) {
    const char* names[] = {"bar_off.qtw", "bar_on.qtw", "bar_off.qgt"};
    for (const Fault& fault : kFaults) {
        for (int failing = 0; failing < 3; ++failing) {
            ScratchFolder dir;
            for (const char* name : names)
                dir.Write(name, std::string("old ") + name);
            dir.Write("bar_dis.qtw", "old cap");
            const std::string label = std::string(fault.name) + " on " + names[failing];
            FileSystem::ClearLastWriteFailure();
            bool committed = false;
            {
                Armed armed(fault, dir / names[failing]);
                // The write limit counts every file: let the others through.
                if (fault.writeLimit >= 0)
                    FileSystem::SetWriteLimitForTesting(failing * kNew.size() + fault.writeLimit);
                FileSystem::ReplacementBatch batch;
                batch.AddRemoval(dir / "bar_dis.qtw");
                for (const char* name : names)
                    FileSystem::WriteWholeFile(dir / name, kNew.data(), kNew.size());
                committed = batch.Commit();
                EXPECT_EQ(batch.Failure().kind, fault.expected) << label;
                EXPECT_EQ(S(batch.Failure().path), S(dir / names[failing])) << label;
            }
            EXPECT_FALSE(committed) << label;
            for (const char* name : names)
                EXPECT_EQ(dir.Read(name), std::string("old ") + name) << label << ": " << name;
            EXPECT_EQ(dir.Read("bar_dis.qtw"), "old cap") << label;
            EXPECT_TRUE(dir.Leftovers().empty()) << label;
            EXPECT_EQ(FileSystem::LastWriteFailure().kind, fault.expected) << label;
        }
    }
}

// A fault object of a test's own sees every system call and is asked before each one, until
// lifted: here a disk that refuses the rename of the second file after the first is in place,
// so the first one goes back. Lifted, the disk is sound again.
TEST(ReplacementBatch, AFaultObjectSetByATestIsAskedUntilLifted) {
    struct RefusesSecondPlace : FileSystem::CallFaults {
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool&) override {
            return call == FileSystem::SystemCall::kMove && S(path).find(".~tmp") != std::string::npos &&
                   S(to).find("two") != std::string::npos;
        }
        void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
            std::lock_guard<std::mutex> lock(mutex);  // the flushes report from the helper threads
            if (call == FileSystem::SystemCall::kFlush && S(path).find(".~") != std::string::npos)
                done.push_back("flush");
            else if (call == FileSystem::SystemCall::kMove)
                done.push_back("move " + Stem(path) + " " + Stem(to));
        }
        // The first three letters of the file's name.
        static std::string Stem(const CString& path) {
            const std::string p = S(path);
            return p.substr(p.find_last_of("\\/") + 1, 3);
        }
        std::mutex mutex;
        std::vector<std::string> done;
    };
    ScratchFolder dir;
    dir.Write("one.gif", "old one");
    dir.Write("two.gif", "old two");
    const auto save = [&dir]() {
        FileSystem::ReplacementBatch batch;
        FileSystem::WriteWholeFile(dir / "one.gif", "new one", 7);
        FileSystem::WriteWholeFile(dir / "two.gif", "new two", 7);
        return batch.Commit();
    };
    RefusesSecondPlace faults;
    FileSystem::SetCallFaults(&faults);
    EXPECT_FALSE(save());
    FileSystem::SetCallFaults(nullptr);
    // The journal, made whole, given its name; two new files and the journal flushed; both old
    // files aside, the first new one in place, then both old ones back.
    const std::vector<std::string> expected = {"move one one",    "flush",           "flush",           "flush",
                                               "move one one",    "move two two",    "move one one",
                                               "move one one",    "move two two"};
    EXPECT_EQ(faults.done, expected);
    EXPECT_EQ(dir.Read("one.gif"), "old one");
    EXPECT_EQ(dir.Read("two.gif"), "old two");
    EXPECT_TRUE(dir.Leftovers().empty());
    faults.done.clear();
    EXPECT_TRUE(save());
    EXPECT_TRUE(faults.done.empty());
    EXPECT_EQ(dir.Read("two.gif"), "new two");
}

TEST(ReplacementBatch, NewFilesAppearOnlyAtTheCommit) {
    ScratchFolder dir;
    dir.Write("a.qtw", "old a");
    dir.Write("a_cap.qtw", "old cap");
    dir.Write("a_dis.qtw", "old disabled");
    {
        FileSystem::ReplacementBatch batch;
        batch.AddRemoval(dir / "a_cap.qtw");
        batch.AddRemoval(dir / "missing.qtw");
        EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "a.qtw", "new a", 5));
        EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "b.qtw", "new b", 5));
        // Written after all: the later word wins, either way round.
        EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "a_dis.qtw", "new dis", 7));
        batch.AddRemoval(dir / "a_dis.qtw");
        batch.AddRemoval(dir / "b.qtw");
        EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "b.qtw", "new b", 5));
        EXPECT_EQ(dir.Read("a.qtw"), "old a");
        EXPECT_EQ(dir.Read("a_cap.qtw"), "old cap");
        EXPECT_FALSE(CFileUtils::FileExists(dir / "b.qtw"));
        EXPECT_TRUE(batch.Commit());
        ASSERT_EQ(batch.Targets().size(), 2u);  // the files put in place only
        EXPECT_EQ(S(batch.Targets()[0]), S(dir / "a.qtw"));
        EXPECT_EQ(S(batch.Targets()[1]), S(dir / "b.qtw"));
    }
    EXPECT_EQ(dir.Read("a.qtw"), "new a");
    EXPECT_EQ(dir.Read("b.qtw"), "new b");
    EXPECT_FALSE(CFileUtils::FileExists(dir / "a_cap.qtw"));
    EXPECT_FALSE(CFileUtils::FileExists(dir / "a_dis.qtw"));
    EXPECT_FALSE(CFileUtils::FileExists(dir / "missing.qtw"));
    // A batch left without a commit changes nothing.
    {
        FileSystem::ReplacementBatch batch;
        EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "a.qtw", "newer", 5));
    }
    EXPECT_EQ(dir.Read("a.qtw"), "new a");
    EXPECT_TRUE(dir.Leftovers().empty());
    // Outside a batch a write is in place at once again.
    EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "a.qtw", "now", 3));
    EXPECT_EQ(dir.Read("a.qtw"), "now");
}

#ifndef _WIN32
// A write the system itself refuses (here past the process's file size limit, as a full disk
// refuses it), whether it comes at the stream's flush or at the write of a block larger than its
// buffer: the save fails and says so, the old file stays whole, and no temporary is left.
TEST(ReplacingWriter, AWriteTheSystemRefusesReachesTheSave) {
    struct Case {
        const char* name;
        std::size_t bytes;  // written in one call: within the stream's buffer, or beyond it
        bool stream;        // through the writer's stream, else its Write
        bool batch;
    };
    const Case cases[] = {
        {"past the limit at the flush, stream", 12 << 10, true, false},
        {"past the limit at the write, stream", 1 << 20, true, false},
        {"past the limit, Write", 1 << 20, false, false},
        {"past the limit at the flush, in a batch", 12 << 10, true, true},
        {"past the limit at the write, in a batch", 1 << 20, true, true},
    };
    const std::string bytes(1 << 20, 'x');
    for (const Case& c : cases) {
        ScratchFolder dir;
        const CString target = dir.Write("image.gif", "old image");
        const CString other = dir.Write("other.gif", "old other");
        bool written = false;
        WriteFailure failure = WriteFailure::kNone;
        {
            std::unique_ptr<FileSystem::ReplacementBatch> batch(c.batch ? new FileSystem::ReplacementBatch : nullptr);
            if (batch) {
                EXPECT_TRUE(FileSystem::WriteWholeFile(other, "new other", 9)) << c.name;
            }
            FileSystem::ReplacingWriter writer(target);
            ASSERT_TRUE(writer.Good()) << c.name;
            // (Lifted before anything is said: the test's own output is a file too.)
            struct rlimit kept;
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
            struct rlimit limit = kept;
            limit.rlim_cur = 8 << 10;
            void (*const signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
            if (c.stream) {
                if (std::fwrite(bytes.data(), 1, c.bytes, writer.Stream()) != c.bytes)
                    writer.StreamFailed();
            } else {
                writer.Write(bytes.data(), c.bytes);
            }
            written = writer.Commit();
            if (batch)
                written = batch->Commit() && written;
            failure = batch ? batch->Failure().kind : writer.Failure();
            setrlimit(RLIMIT_FSIZE, &kept);
            std::signal(SIGXFSZ, signal);
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(failure, WriteFailure::kWriteError) << c.name;
        EXPECT_EQ(dir.Read("image.gif"), "old image") << c.name;
        EXPECT_EQ(dir.Read("other.gif"), "old other") << c.name;
        EXPECT_TRUE(dir.Leftovers().empty()) << c.name;
    }
}
#endif

}  // namespace
