// Rules of the file layer that no save or repair of the other tests reaches on its way: each
// case here is the smallest folder that shows the rule broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "util/FileFaults.h"
#include "util/FileLayerCommits.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"
#include "util/ReplacingWriter.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace layer_rules {
namespace {

// What a commit records of an entry, and what a repair compares with it: a plain file by its
// size and sum, a link as a link; anything else (a folder, nothing) records nothing, so no step
// of a repair ever takes a folder that came where a file or a link was.
TEST(LayerRules, AnEntryIsRecordedAsAFileOrALinkAndNothingElse) {
    ScratchFolder dir;
    dir.Write("a.gif", "bytes");
    FileSystem::CreateFolder(dir / "folder");
    FileSystem::CreateFolder(dir / "folder\\inside");
#ifndef _WIN32
    ASSERT_EQ(::symlink(Native(dir / "a.gif").c_str(), Native(dir / "link.gif").c_str()), 0);
#endif
    const struct {
        const char* name;
        bool recorded;
        std::int64_t size;
    } rows[] = {
        {"a.gif", true, 5},
        {"folder", false, 0},
        {"folder\\inside", false, 0},
        {"none.gif", false, 0},
#ifndef _WIN32
        {"link.gif", true, FileSystem::FileCheck::kLink},
#endif
    };
    for (const auto& row : rows) {
        FileSystem::FileCheck check;
        EXPECT_EQ(FileSystem::CheckEntry(dir / row.name, check), row.recorded) << row.name;
        if (row.recorded)
            EXPECT_EQ(check.size, row.size) << row.name;
    }
}

// A target made read-only while its writer ran is kept as it is at the commit (as the system keeps
// one it is asked to replace), and the writer says why.
TEST(LayerRules, ATargetMadeReadOnlyDuringItsWriteIsKept) {
    ScratchFolder dir;
    const CString target = dir.Write("page.htm", "old page");
    bool written;
    FileSystem::WriteFailure failure;
    {
        FileSystem::ReplacingWriter writer(target);
        ASSERT_TRUE(writer.Stream());
        std::fputs("new page", writer.Stream());
        std::filesystem::permissions(Native(target), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        written = writer.Commit();
        failure = writer.Failure();
    }
    std::filesystem::permissions(Native(target), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_FALSE(written);
    EXPECT_EQ(failure, FileSystem::WriteFailure::kReadOnly);
    EXPECT_EQ(dir.Read("page.htm"), "old page");
    EXPECT_TRUE(dir.Leftovers().empty());
}

// A save of two files stopped once its journal is on the disk, nothing moved yet.
void SaveStoppedAtItsJournal(const ScratchFolder& dir) {
    dir.Write("a.gif", "old a");
    dir.Write("b.gif", "old b");
    FileSystem::SetCommitStopForTesting([](int step) { return step == 0; });
    {
        FileSystem::ReplacementBatch batch;
        FileSystem::WriteWholeFile(dir / "a.gif", "new a", 5);
        FileSystem::WriteWholeFile(dir / "b.gif", "new b", 5);
        EXPECT_FALSE(batch.Commit());
    }
    FileSystem::SetCommitStopForTesting(nullptr);
}

bool JournalThere(const ScratchFolder& dir) {
    for (const std::string& name : dir.Leftovers())
        if (name.find(".~jnl") != std::string::npos)
            return true;
    return false;
}

// The disk refuses the removal of every temporary.
struct TemporariesStay : FileSystem::CallFaults {
    bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
        return call == FileSystem::SystemCall::kRemove && S(path).find(".~tmp") != std::string::npos;
    }
};

// A step of a repair that the disk refuses keeps the journal that speaks for it: the next repair
// takes that step, and only then does the journal go.
TEST(LayerRules, ARepairStepTheDiskRefusesKeepsItsJournal) {
    ScratchFolder dir;
    SaveStoppedAtItsJournal(dir);
    ASSERT_TRUE(JournalThere(dir));
    TemporariesStay faults;
    FileSystem::SetCallFaults(&faults);
    FileSystem::RecoverFolder(dir.Path());
    FileSystem::SetCallFaults(nullptr);
    EXPECT_TRUE(JournalThere(dir));
    FileSystem::RecoverFolder(dir.Path());
    EXPECT_EQ(dir.Read("a.gif"), "old a");
    EXPECT_EQ(dir.Read("b.gif"), "old b");
    EXPECT_TRUE(dir.Leftovers().empty());
}

}  // namespace
}  // namespace layer_rules
