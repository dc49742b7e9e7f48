// A batch commit interrupted at any point (the commit stopped there as a crash would, or on the
// host a child process killed there) is put right by the next repair of its folder: every file
// of the save is whole old or whole new, and nothing the commit made is left over. The repair
// clears only this program's own names, never a running program's, and a journal read back
// can name nothing outside its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/StartProcess.h"
#include "tests/util/SwapHook.h"
#include "tests/FileSeams.h"
#include "tests/util/TestSupport.h"
#include "util/FileLayerCommits.h"
#include "util/FileLayerDisk.h"
#include "util/FileLayerPrimitives.h"
#include "util/RepairSteps.h"
#include "util/FilePlatformCalls.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A bar saved over an older one: two files replaced, one new, one of the old bar removed.
struct Save {
    const char* name;
    const char* before;  // nullptr: absent
    const char* after;   // nullptr: removed by the save
};
const Save kSave[] = {
    {"bar_off.qtw", "old off", "new off"},
    {"bar_on.qtw", "old on", "new on"},
    {"bar_over.qtw", nullptr, "new over"},
    {"bar_cap.qtw", "old cap", nullptr},
};

void WriteOld(const ScratchFolder& dir) {
    for (const Save& file : kSave)
        if (file.before)
            dir.Write(file.name, file.before);
}

// The same bar's script and images in its export folder.
const Save kSiteSave[] = {
    {"main.js", "old js", "new js"},
    {"main_b1.gif", "old b1", "new b1"},
    {"main_b2.gif", nullptr, "new b2"},
    {"main_b3.gif", "old b3", nullptr},
};

template <std::size_t N>
void WriteOld(const ScratchFolder& dir, const Save (&files)[N]) {
    for (const Save& file : files)
        if (file.before)
            dir.Write(file.name, file.before);
}

template <std::size_t N>
bool RunSave(const ScratchFolder& dir, const Save (&files)[N]) {
    FileSystem::ReplacementBatch batch;
    for (const Save& file : files) {
        if (file.after)
            FileSystem::WriteWholeFile(dir / file.name, file.after, std::strlen(file.after));
        else
            batch.AddRemoval(dir / file.name);
    }
    return batch.Commit();
}

bool RunSave(const ScratchFolder& dir) { return RunSave(dir, kSave); }

// A bar's save: its export folder's batch and its project folder's, in one joint commit.
bool RunBarSave(const ScratchFolder& site, const ScratchFolder& project) {
    FileSystem::JointCommit joint;
    return RunSave(site, kSiteSave) && RunSave(project, kSave) && joint.Commit();
}

// "old", "new", or what mix of them the folder holds.
template <std::size_t N>
std::string State(const ScratchFolder& dir, const Save (&files)[N]) {
    bool allOld = true, allNew = true;
    for (const Save& file : files) {
        const bool there = CFileUtils::FileExists(dir / file.name);
        const std::string bytes = dir.Read(file.name);
        if (file.before ? (!there || bytes != file.before) : there)
            allOld = false;
        if (file.after ? (!there || bytes != file.after) : there)
            allNew = false;
    }
    return allOld ? "old" : allNew ? "new" : "mixed";
}

std::string State(const ScratchFolder& dir) { return State(dir, kSave); }

// The same for a list of files of any length.
std::string StateOf(const ScratchFolder& dir, const Save* files, std::size_t count) {
    bool allOld = true, allNew = true;
    for (std::size_t i = 0; i < count; ++i) {
        const bool there = CFileUtils::FileExists(dir / files[i].name);
        const std::string bytes = dir.Read(files[i].name);
        if (files[i].before ? (!there || bytes != files[i].before) : there)
            allOld = false;
        if (files[i].after ? (!there || bytes != files[i].after) : there)
            allNew = false;
    }
    return allOld ? "old" : allNew ? "new" : "mixed";
}

int CountFiles(const CString& pattern) {
    int count = 0;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(pattern, name, status); more; more = finder.Next(name, status))
        ++count;
    return count;
}

// Each file of the save as the folder holds it now (looked at before a repair): whether it is
// there, and whether its old one is set aside.
struct Before {
    bool there;
    bool aside;
};
template <std::size_t N>
std::vector<Before> ThereNow(const ScratchFolder& dir, const Save (&files)[N]) {
    std::vector<Before> before;
    for (const Save& file : files)
        before.push_back({CFileUtils::FileExists(dir / file.name) != FALSE,
                          CountFiles(dir / (std::string(file.name) + ".~old*").c_str()) > 0});
    return before;
}

// What a repair's reading of dir says: the folder on the repair's one version, every file there
// named once, in that version's list. Answers how many files of the save the repair acted on
// (the box is told only when there are some). Finished: every file of the save there now, or gone
// where it was there before the repair (or the save removes it). Put back: only an old file that
// was set aside and is back, or a new one removed from where no old one was; a file nothing had
// touched does not count, nor a new file that never reached its place.
template <std::size_t N>
std::size_t ExpectReadAsTheyAre(const FileSystem::Repair& repair, const ScratchFolder& dir, const Save (&files)[N],
                                int step, const std::vector<Before>& before) {
    const auto read = std::find_if(repair.read.begin(), repair.read.end(), [&](const FileSystem::FolderRead& each) {
        return FileSystem::SamePath(each.folder, dir.Path());
    });
    const bool back = !repair.finished;
    if (repair.acted) {
        EXPECT_NE(read, repair.read.end()) << "at step " << step;
        if (read != repair.read.end()) {
            EXPECT_EQ(read->version, back ? FileSystem::FolderRead::kEarlier : FileSystem::FolderRead::kSaves)
                << S(FileSystem::ReadLine(*read)) << " at step " << step;
        }
    }
    std::size_t acted = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const Save& file = files[i];
        const bool exists = CFileUtils::FileExists(dir / file.name) != FALSE;
        if (read != repair.read.end()) {
            const std::vector<CString>& list = back ? read->earlier : read->saves;
            EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const CString& name) { return S(name) == file.name; }),
                      exists ? 1 : 0)
                << file.name << " at step " << step << ": " << S(FileSystem::ReadLine(*read));
        }
        const bool there = exists && (!back || before[i].aside);
        const bool removed = !exists && (back ? before[i].there && !file.before : before[i].there || !file.after);
        acted += there || removed ? 1 : 0;
    }
    return acted;
}

int g_stopAt = -1;
bool StopAt(int step) { return step == g_stopAt; }

TEST(SaveJournal, ACommitStoppedAfterAnyStepIsRepairedWholeOldOrWholeNew) {
    bool sawOld = false, sawNew = false;
    int step = 0;
    for (;; ++step) {
        ScratchFolder dir;
        WriteOld(dir);
        g_stopAt = step;
        FileSystem::SetCommitStopForTesting(StopAt);
        const bool committed = RunSave(dir);
        FileSystem::SetCommitStopForTesting(nullptr);
        if (committed) {
            EXPECT_EQ(State(dir), "new");
            EXPECT_TRUE(dir.Leftovers().empty());
            break;
        }
        ASSERT_FALSE(dir.Leftovers().empty()) << step;  // the journal at least
        const std::vector<Before> before = ThereNow(dir, kSave);
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        // (Nothing to tell when nothing had moved yet: the folder is as it was.)
        ASSERT_LE(repairs.size(), 1u) << step;
        const FileSystem::Repair told = repairs.empty() ? FileSystem::Repair() : repairs[0];
        EXPECT_EQ(told.acted, ExpectReadAsTheyAre(told, dir, kSave, step, before) > 0) << step;
        const std::string state = State(dir);
        EXPECT_EQ(state, told.finished ? "new" : "old") << step;
        sawOld |= state == "old";
        sawNew |= state == "new";
        EXPECT_TRUE(dir.Leftovers().empty()) << step;
        // Repaired once: a second look finds nothing.
        EXPECT_TRUE(FileSystem::RecoverFolder(dir.Path()).empty()) << step;
        // And the next save into the folder works as ever.
        EXPECT_TRUE(RunSave(dir)) << step;
        EXPECT_EQ(State(dir), "new") << step;
    }
    // journal, three set aside, three put in place, the mark, three old ones removed
    EXPECT_EQ(step, 11);
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

// The journal records each new file's own size and sum, whether its writer summed the bytes
// as it wrote them (through Write, or told through StreamWrote) or the commit read the file:
// bytes that reached the stream untold, or were written over after a seek back, are never
// taken for the file's.
TEST(SaveJournal, EachFilesRecordIsItsOwnBytesHoweverItWasWritten) {
    using Writer = FileSystem::ReplacingWriter;
    const struct {
        const char* name;
        void (*write)(Writer& writer);
    } cases[] = {
        {"through Write", [](Writer& w) {
             const std::string bytes = std::string(70000, 'a') + "end";
             w.Write(bytes.data(), bytes.size());
         }},
        {"empty", [](Writer&) {}},
        {"told", [](Writer& w) {
             const std::string bytes(50000, 'b');
             std::fwrite(bytes.data(), 1, bytes.size(), w.Stream());
             w.StreamWrote(bytes.data(), bytes.size());
         }},
        {"told in blocks of many sizes", [](Writer& w) {
             for (int size = 1; size < 300; size += 7) {
                 const std::string bytes(static_cast<std::size_t>(size), char('A' + size % 26));
                 std::fwrite(bytes.data(), 1, bytes.size(), w.Stream());
                 w.StreamWrote(bytes.data(), bytes.size());
             }
         }},
        {"told, of all values", [](Writer& w) {
             std::string bytes;
             for (int i = 0; i < 3000; ++i)
                 bytes += static_cast<char>(i * 37);
             std::fwrite(bytes.data(), 1, bytes.size(), w.Stream());
             w.StreamWrote(bytes.data(), bytes.size());
         }},
        {"told, a few bytes", [](Writer& w) {
             std::fputs("GIF89a", w.Stream());
             w.StreamWrote("GIF89a", 6);
         }},
        {"told, more than a writer keeps for the commit", [](Writer& w) {
             for (const char c : {'x', 'y', 'z'}) {
                 const std::string bytes(40000, c);
                 std::fwrite(bytes.data(), 1, bytes.size(), w.Stream());
                 w.StreamWrote(bytes.data(), bytes.size());
             }
         }},
        {"untold", [](Writer& w) { std::fputs("untold bytes", w.Stream()); }},
        {"untold, over several blocks of a read", [](Writer& w) {
             const std::string bytes = std::string(2 * 65536, 'u') + "end";
             std::fwrite(bytes.data(), 1, bytes.size(), w.Stream());
         }},
        {"told, then more untold", [](Writer& w) {
             std::fputs("told", w.Stream());
             w.StreamWrote("told", 4);
             std::fputs(" and more", w.Stream());
         }},
        {"told, then written over", [](Writer& w) {
             std::fputs("header body", w.Stream());
             w.StreamWrote("header body", 11);
             w.StreamWrittenElsewhere();
             std::fseek(w.Stream(), 0, SEEK_SET);
             std::fputs("HEADER", w.Stream());
         }},
        {"through Write and the stream", [](Writer& w) {
             w.Write(CString("written "));
             std::fflush(w.Stream());
             std::fseek(w.Stream(), 0, SEEK_SET);
             std::fputs("WRITTEN", w.Stream());
         }},
    };
    ScratchFolder dir;
    // The old files, read by the commit for their records: short ones, and ones of a read's
    // block, just over it and of several.
    std::vector<std::string> olds;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::size_t sizes[] = {65536, 65537, 3 * 65536 + 11};
        olds.push_back(i < std::size(sizes) ? std::string(sizes[i], char('a' + i)) : "old");
        dir.Write(cases[i].name, olds.back());
    }
    FileSystem::SetCommitStopForTesting([](int step) { return step == 0; });  // once the journal is there
    {
        FileSystem::ReplacementBatch batch;
        for (const auto& c : cases) {
            Writer writer(dir / c.name);
            c.write(writer);
            ASSERT_TRUE(writer.Commit()) << c.name;
        }
        EXPECT_FALSE(batch.Commit());
    }
    FileSystem::SetCommitStopForTesting(nullptr);
    std::string journalName;
    for (const std::string& name : dir.Leftovers())
        if (name.find(".~jnl") != std::string::npos)
            journalName = name;
    ASSERT_FALSE(journalName.empty());
    const std::string text = dir.Read(journalName.c_str());
    FileSystem::Journal journal;
    ASSERT_TRUE(FileSystem::ParseJournal(dir.Path(), text.data(), text.size(), journal));
    ASSERT_EQ(journal.entries.size(), std::size(cases));
    for (const FileSystem::JournalEntry& entry : journal.entries) {
        std::string bytes;
        ASSERT_TRUE(FileSystem::ReadWholeFile(entry.temporary, bytes)) << entry.target.GetString();
        EXPECT_EQ(entry.fresh.size, static_cast<std::int64_t>(bytes.size())) << entry.target.GetString();
        EXPECT_EQ(entry.fresh.sum, FileSystem::ContentSum(bytes.data(), bytes.size())) << entry.target.GetString();
        const CString target = entry.target;
        const std::string old = dir.Read(target.Mid(target.ReverseFind('\\') + 1).GetString());
        EXPECT_EQ(entry.old.size, static_cast<std::int64_t>(old.size())) << entry.target.GetString();
        EXPECT_EQ(entry.old.sum, FileSystem::ContentSum(old.data(), old.size())) << entry.target.GetString();
    }
    // The stopped commit is undone as ever (nothing had moved: nothing to tell).
    EXPECT_TRUE(FileSystem::RecoverFolder(dir.Path()).empty());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(dir.Read(cases[i].name), olds[i]) << cases[i].name;
    EXPECT_TRUE(dir.Leftovers().empty());
}

// A commit notes its folder only while it runs; a stopped one's note leads the next start
// there, and goes.
TEST(SaveJournal, TheNoteOfAnInterruptedCommitLeadsTheNextStartToItsFolder) {
    ScratchFolder notes, dir;
    const auto noteCount = [&notes]() { return CountFiles(notes / "*.txt"); };
    FileSystem::SetCommitNotesFolder(notes.Path());
    WriteOld(dir);
    EXPECT_TRUE(RunSave(dir));
    EXPECT_EQ(noteCount(), 0);
    WriteOld(dir);
    dir.Write("bar_cap.qtw", "old cap");
    FileSystem::RemoveFile(dir / "bar_over.qtw");
    g_stopAt = 5;
    FileSystem::SetCommitStopForTesting(StopAt);
    EXPECT_FALSE(RunSave(dir));
    FileSystem::SetCommitStopForTesting(nullptr);
    EXPECT_EQ(noteCount(), 1);
    EXPECT_EQ(State(dir), "mixed");
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
    FileSystem::SetCommitNotesFolder(CString());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(State(dir), repairs[0].finished ? "new" : "old");
    EXPECT_EQ(noteCount(), 0);
    EXPECT_TRUE(dir.Leftovers().empty());
}

// Files staged in a folder of their own (a library copied in) keep their journal in the
// folder above both, and are repaired from there.
TEST(SaveJournal, StagedFilesAreRepairedFromTheFolderAboveThem) {
    for (int step = 0;; ++step) {
        ScratchFolder dir;
        for (const char* folder : {"lib", "lib\\sub", "lib.~copy1-1", "lib.~copy1-1\\sub"})
            FileSystem::CreateFolder(dir / folder);
        dir.Write("lib\\sub\\a.qtw", "old a");
        dir.Write("lib.~copy1-1\\sub\\a.qtw", "new a");
        dir.Write("lib.~copy1-1\\b.qtw", "new b");
        g_stopAt = step;
        FileSystem::SetCommitStopForTesting(StopAt);
        bool committed;
        {
            FileSystem::ReplacementBatch batch;
            batch.AddComplete(dir / "lib.~copy1-1\\sub\\a.qtw", dir / "lib\\sub\\a.qtw");
            batch.AddComplete(dir / "lib.~copy1-1\\b.qtw", dir / "lib\\b.qtw");
            committed = batch.Commit();
        }
        FileSystem::SetCommitStopForTesting(nullptr);
        if (committed) {
            EXPECT_EQ(step, 6);  // journal, one set aside, two in place, the mark, one removed
            break;
        }
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        ASSERT_LE(repairs.size(), 1u) << step;
        const bool isNew = !repairs.empty() && repairs[0].finished;
        EXPECT_EQ(dir.Read("lib\\sub\\a.qtw"), isNew ? "new a" : "old a") << step;
        EXPECT_EQ(CFileUtils::FileExists(dir / "lib\\b.qtw"), isNew) << step;
        EXPECT_EQ(CountFiles(dir / "lib\\sub\\*.~*") + CountFiles(dir / "*.~jnl*"), 0) << step;
        ASSERT_LT(step, 10);
    }
}

// The same staged save again (its files staged anew), stopped after any step of its commit: the
// journal in the folder above is put right before its files are found named by it, and the save
// goes on.
TEST(SaveJournal, TheSameStagedSaveAgainGoesOn) {
    for (int step = 0;; ++step) {
        ScratchFolder dir;
        const auto save = [&dir](const std::string& copy) {
            for (const std::string& folder : {copy, copy + "\\sub"})
                FileSystem::CreateFolder(dir / folder.c_str());
            dir.Write((copy + "\\sub\\a.qtw").c_str(), "new a");
            dir.Write((copy + "\\b.qtw").c_str(), "new b");
            FileSystem::ReplacementBatch batch;
            batch.AddComplete(dir / (copy + "\\sub\\a.qtw").c_str(), dir / "lib\\sub\\a.qtw");
            batch.AddComplete(dir / (copy + "\\b.qtw").c_str(), dir / "lib\\b.qtw");
            return batch.Commit();
        };
        FileSystem::CreateFolder(dir / "lib");
        FileSystem::CreateFolder(dir / "lib\\sub");
        dir.Write("lib\\sub\\a.qtw", "old a");
        g_stopAt = step;
        FileSystem::SetCommitStopForTesting(StopAt);
        const bool committed = save("lib.~copy1-1");
        FileSystem::SetCommitStopForTesting(nullptr);
        if (committed) {
            EXPECT_EQ(step, 6);
            break;
        }
        EXPECT_TRUE(save("lib.~copy2-2")) << step;
        EXPECT_EQ(dir.Read("lib\\sub\\a.qtw"), "new a") << step;
        EXPECT_EQ(dir.Read("lib\\b.qtw"), "new b") << step;
        EXPECT_EQ(CountFiles(dir / "lib\\sub\\*.~*") + CountFiles(dir / "*.~jnl*"), 0) << step;
    }
}

// A save into a folder repairs an interrupted one there first, and tells of it.
std::vector<FileSystem::Repair> g_told;
void Tell(const FileSystem::Repair& repair) { g_told.push_back(repair); }

TEST(SaveJournal, TheNextSaveIntoTheFolderRepairsItFirstAndSaysSo) {
    ScratchFolder dir;
    WriteOld(dir);
    g_stopAt = 4;  // two old files aside, one new in place
    FileSystem::SetCommitStopForTesting(StopAt);
    EXPECT_FALSE(RunSave(dir));
    FileSystem::SetCommitStopForTesting(nullptr);
    EXPECT_EQ(State(dir), "mixed");
    g_told.clear();
    FileSystem::SetRepairNotifier(Tell);
    EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "page.htm", "page", 4));  // not a batch: no repair
    EXPECT_TRUE(g_told.empty());
    {
        FileSystem::ReplacementBatch batch;
        EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "other.js", "x", 1));
        EXPECT_TRUE(batch.Commit());
    }
    FileSystem::SetRepairNotifier(nullptr);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_FALSE(g_told[0].finished);
    EXPECT_EQ(State(dir), "old");
    EXPECT_TRUE(dir.Leftovers().empty());
}

// The same save again, stopped after any step of its commit: each file it looks at as the
// interrupted one left it (an old one aside, so none at its name; a new one in place), and the
// repair at its commit puts the old ones back first, or finishes the marked commit. The save
// goes on over what the repair left, not taking what the repair put back or took away for
// another program's doing.
TEST(SaveJournal, TheSameSaveAgainGoesOnOverWhatItsRepairPutBack) {
    for (int stopAt = 0;; ++stopAt) {
        ScratchFolder dir;
        WriteOld(dir);
        g_stopAt = stopAt;
        FileSystem::SetCommitStopForTesting(StopAt);
        const bool committed = RunSave(dir);
        FileSystem::SetCommitStopForTesting(nullptr);
        if (committed) {
            EXPECT_EQ(stopAt, 11);  // (each step of the commit was stopped after once)
            break;
        }
        EXPECT_TRUE(RunSave(dir)) << stopAt;
        EXPECT_EQ(State(dir), "new") << stopAt;
        EXPECT_TRUE(dir.Leftovers().empty()) << stopAt;
    }
}

// The same save again where another program changed a file since the stop (before the save, or
// between its look and its commit): it is refused, naming the file and why, and what the other
// program left there stays.
TEST(SaveJournal, TheSameSaveAgainStillStopsAtAnotherProgramsChange) {
    using Do = void (*)(const ScratchFolder& dir);
    const Do nothing = [](const ScratchFolder&) {};
    const struct {
        const char* what;
        int stopAt;
        Do before;  // between the stop and the save again
        Do after;   // between the save's look and its commit
        const char* file;
        FileSystem::WriteFailure kind;
        unsigned message;
        const char* holds;  // its bytes afterwards (nullptr: none there)
        // The change leaves the folder as no step of the stopped save does: where the folder
        // cannot show it is the journal's own, its repair moves nothing, and the save stops at
        // its first file, held back.
        bool stepless = false;
    } rows[] = {
        {"the stopped save's new file written over before the save", 4,
         [](const ScratchFolder& dir) { dir.Write("bar_off.qtw", "theirs"); }, nothing, "bar_off.qtw",
         FileSystem::WriteFailure::kHeldBack, FileSystem::kMsgHeldBack, "theirs"},
        // (The stopped save's bytes, so that its repair takes this file all the same.)
        {"the stopped save's new file copied over after the look", 4, nothing,
         [](const ScratchFolder& dir) {
             dir.Write("copy", "new off");
             FileSystem::RemoveFile(dir / "bar_off.qtw");
             FileSystem::MoveEntry(dir / "copy", dir / "bar_off.qtw");
         },
         "bar_off.qtw", FileSystem::WriteFailure::kChangedElsewhere, FileSystem::kMsgChangedElsewhere, "old off"},
        {"a file the look found at a name the stopped save had emptied, gone before the repair", 1,
         [](const ScratchFolder& dir) { dir.Write("bar_off.qtw", "theirs"); },
         [](const ScratchFolder& dir) { FileSystem::RemoveFile(dir / "bar_off.qtw"); }, "bar_off.qtw",
         FileSystem::WriteFailure::kChangedElsewhere, FileSystem::kMsgChangedElsewhere, "old off"},
        {"a file come after the look at a name the repair leaves alone", 1, nothing,
         [](const ScratchFolder& dir) { dir.Write("bar_over.qtw", "theirs"); }, "bar_over.qtw",
         FileSystem::WriteFailure::kChangedElsewhere, FileSystem::kMsgChangedElsewhere, "theirs", true},
        {"a file gone after the look from a name the repair leaves alone", 0, nothing,
         [](const ScratchFolder& dir) { FileSystem::RemoveFile(dir / "bar_on.qtw"); }, "bar_on.qtw",
         FileSystem::WriteFailure::kChangedElsewhere, FileSystem::kMsgChangedElsewhere, nullptr, true},
    };
    for (const auto& row : rows) {
        ScratchFolder dir;
        WriteOld(dir);
        g_stopAt = row.stopAt;
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(RunSave(dir)) << row.what;
        FileSystem::SetCommitStopForTesting(nullptr);
        row.before(dir);
        FileSystem::ReplacementBatch batch;
        for (const Save& file : kSave) {
            if (file.after)
                FileSystem::WriteWholeFile(dir / file.name, file.after, std::strlen(file.after));
            else
                batch.AddRemoval(dir / file.name);
        }
        row.after(dir);
        EXPECT_FALSE(batch.Commit()) << row.what;
        const bool heldBack = row.stepless && !FileSystem::IdentityProven(FileSystem::FolderIdentity(dir.Path()));
        const char* const failed = heldBack ? kSave[0].name : row.file;
        EXPECT_EQ(batch.Failure().path.CompareNoCase(dir / failed), 0) << row.what << ": " << batch.Failure().path.GetString();
        EXPECT_EQ(batch.Failure().kind, heldBack ? FileSystem::WriteFailure::kHeldBack : row.kind) << row.what;
        EXPECT_EQ(FileSystem::FailedWriteMessage(dir / failed, 0), heldBack ? FileSystem::kMsgHeldBack : row.message)
            << row.what;
        EXPECT_EQ(FileSystem::Exists(dir / row.file), row.holds != nullptr) << row.what;
        EXPECT_EQ(dir.Read(row.file), row.holds ? row.holds : "") << row.what;
    }
}

#ifndef _WIN32
// The same with a real crash: a child process killed at each step of its commit.
int g_killAt = -1;
bool KillAt(int step) {
    if (step == g_killAt)
        ::kill(::getpid(), SIGKILL);
    return false;
}

// Runs save in a child process killed after the given step of its commit, its commits noted
// in notes (when given); true once the child was killed.
template <typename SaveFunction>
bool SaveKilledAt(int step, const SaveFunction& save, const CString& notes = CString()) {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        g_killAt = step;
        FileSystem::SetCommitNotesFolder(notes);
        FileSystem::SetCommitStopForTesting(KillAt);
        save();
        ::_exit(3);  // not reached: killed
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

// The next start finds the folder from the note the commit left in the program's own folder.
TEST(SaveJournal, AChildKilledDuringItsCommitLeavesABarTheNextStartRepairs) {
    ScratchFolder notes;
    for (int step = 0; step < 11; ++step) {
        ScratchFolder dir;
        WriteOld(dir);
        ASSERT_TRUE(SaveKilledAt(step, [&dir]() { RunSave(dir); }, notes.Path())) << step;
        ASSERT_FALSE(dir.Leftovers().empty()) << step;
        FileSystem::SetCommitNotesFolder(notes.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        ASSERT_LE(repairs.size(), 1u) << step;
        EXPECT_EQ(State(dir), !repairs.empty() && repairs[0].finished ? "new" : "old") << step;
        EXPECT_TRUE(dir.Leftovers().empty()) << step;
        EXPECT_EQ(CountFiles(notes / "*.txt"), 0) << step;
    }
}

// A running program's commit is left alone: its journal is held, its files are its own.
TEST(SaveJournal, ARunningProgramsCommitIsLeftAlone) {
    ScratchFolder dir;
    WriteOld(dir);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static int readyFd, goFd;
        readyFd = ready[1];
        goFd = go[0];
        FileSystem::SetCommitStopForTesting([](int step) {
            if (step == 4) {  // half-way: waits for the parent's look
                char c = 'r';
                (void)!::write(readyFd, &c, 1);
                (void)!::read(goFd, &c, 1);
            }
            return false;
        });
        ::close(ready[0]);
        ::close(go[1]);
        ::_exit(RunSave(dir) ? 0 : 1);
    }
    // (The child's ends only: a child that never gets half-way ends the wait.)
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::vector<std::string> during = dir.Leftovers();
    EXPECT_TRUE(FileSystem::RecoverFolder(dir.Path()).empty());
    EXPECT_EQ(dir.Leftovers(), during);
    EXPECT_EQ(State(dir), "mixed");
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(State(dir), "new");
    EXPECT_TRUE(dir.Leftovers().empty());
    ::close(ready[0]);
    ::close(go[1]);
}
#endif

// The start-up note a commit of process leaves while it runs, naming folder, as the next start
// finds it after a crash.
void WriteNoteOf(const ScratchFolder& notes, const std::string& process, const CString& folder) {
    notes.Write((process + "-1.txt").c_str(), S(folder) + "\n" + FileSystem::FolderIdentity(folder) + "\n");
}

// A working note as a writer of this installation leaves it (signed with its key), naming names
// in folder, of the folder's identity as given, in the notes folder; its path.
CString WriteSignedNote(const ScratchFolder& notes, const CString& folder, const std::string& identity,
                        const std::vector<std::pair<CString, FileSystem::FileCheck>>& names, bool commit = false) {
    std::string id, text;
    EXPECT_TRUE(FileSystem::FormatNote(folder, identity, commit, names, id, text));
    return notes.Write((id + (commit ? ".txt" : ".work")).c_str(), text);
}

// Nothing of the user's changes at a start, whatever its files are named and whatever notes lie
// in the notes folder: files and folders named like every working form, with this run's and
// other runs' ids (process ids of the earlier form, identifiers of the present one), are removed
// or renamed only where a note this installation signed names that exact name, as the note
// records it. Notes of the earlier form (unsigned, named by a process id and a count), one
// copied from another installation and one whose lines are not signed clear nothing and stay where
// they are; a signed one of another folder that had the path, one naming the user's files with
// other bytes (the repair names those of the program's naming as left as found) and one naming
// other names (which takes its own working file) clear nothing of the user's, and go.
TEST(SaveJournal, WorkingFilesAreClearedOnlyOnTheWordOfTheirWriter) {
    const std::string dead = "fffffff0", other = "fffffff2";  // no process has these ids
    char ownId[16];
    std::snprintf(ownId, sizeof ownId, "%lx", FileSystem::CurrentProcessId());
    const std::string own = ownId;
    const std::string run = FileSystem::RunId(), someId = "0123456789abcdef";
    enum class Note { kNone, kEarlierForm, kEarlierFormOwnProcess, kUnsigned, kOtherInstallation,
                      kOtherIdentity, kSignedOtherNames, kSignedWrongBytes, kJunkJournal };
    const struct {
        const char* name;
        Note note;
    } rows[] = {
        {"a visit of the folder", Note::kNone},
        {"a note of the earlier form of an ended process", Note::kEarlierForm},
        {"a note of the earlier form of this process's id", Note::kEarlierFormOwnProcess},
        {"a note whose lines are not signed", Note::kUnsigned},
        {"a note copied from another installation", Note::kOtherInstallation},
        {"a signed note of another folder that had the path", Note::kOtherIdentity},
        {"a signed note naming other names", Note::kSignedOtherNames},
        {"a signed note naming the user's files with other bytes", Note::kSignedWrongBytes},
        {"a journal there that is not this installation's", Note::kJunkJournal},
    };
    for (const auto& row : rows) {
        ScratchFolder notes, dir, otherKey;
        // The user's own files and folders, named like every working form.
        std::vector<std::string> files = {
            "a.qtw.~tmp" + dead + "-3", "kept.qtw.~old" + dead + "-4", "__dummy_.~probe" + dead + "-6",
            "keep.txt.~old" + other + "-1", "draft.html.~tmp" + other + "-7", "foo.html.~tmp" + own + "-4",
            "keep.txt.~old" + own + "-1", "e.~probe" + own + "-1", "notes.~tmp", "a.qtw.~tmpzz-1",
            "a.qtw.~tmp" + dead + "-1x", "page.html.~tmp" + someId, "page.html.~old" + someId,
            "__probe.~probe" + someId, "__sysblank.~run" + run + ".jpg", "__sysblank-" + own + ".jpg",
            "page.html.~tmp" + run, "x.~copy" + someId,
        };
        const std::vector<std::string> folders = {"folder.~tmp" + dead + "-1", "TWTemplates.~copy" + own + "-1",
                                                  "theme.~old" + someId, "site.~copy" + run};
        for (const std::string& file : files)
            dir.Write(file.c_str(), file.find("probe") != std::string::npos ? std::string() : file);
        for (const std::string& folder : folders)
            ASSERT_TRUE(FileSystem::CreateFolder(dir / folder.c_str()));
        const std::string journalName = "b.qtw.~jnl" + dead + "-2";
        if (row.note == Note::kJunkJournal)
            dir.Write(journalName.c_str(), "not a journal of this installation's");
        // The note names each of them (the earlier form: the folder only, as it did).
        std::vector<std::pair<CString, FileSystem::FileCheck>> named;
        for (const std::string& file : files)
            named.emplace_back(file.c_str(), FileSystem::FileCheck());
        for (const std::string& folder : folders)
            named.emplace_back(folder.c_str(), FileSystem::FileCheck());
        const std::string identity = FileSystem::FolderIdentity(dir.Path());
        // (A working file of a writer that ended, which a signed note of other names names.)
        const std::string itsOwn = "w.qtw.~tmp" + FileSystem::NewWorkingId();
        CString note;
        switch (row.note) {
        case Note::kNone:
        case Note::kJunkJournal:
            break;
        case Note::kEarlierForm:
        case Note::kEarlierFormOwnProcess: {
            const std::string process = row.note == Note::kEarlierForm ? dead : own;
            note = notes.Write((process + "-1.work").c_str(), S(dir.Path()) + "\n" + identity + "\n");
            notes.Write((process + "-2.txt").c_str(), S(dir.Path()) + "\n" + identity + "\n");
            break;
        }
        case Note::kUnsigned: {
            std::string text = "0\tBarwright note 1\twork\t00000000000000000000000000000000\n1\tfolder\t" + identity + "\t" +
                               S(dir.Path()) + "\t00000000000000000000000000000000\n";
            for (std::size_t k = 0; k < named.size(); ++k)
                text += std::to_string(k + 2) + "\tname\t" + S(named[k].first) + "\t-\t-\t00000000000000000000000000000000\n";
            note = notes.Write((FileSystem::NewWorkingId() + ".work").c_str(), text);
            break;
        }
        case Note::kOtherInstallation: {
            const CString keys = FileSystem::InstallationKeyFolder();
            FileSystem::SetInstallationKeyFolder(otherKey.Path());
            note = WriteSignedNote(notes, dir.Path(), identity, named);
            FileSystem::SetInstallationKeyFolder(keys);
            break;
        }
        case Note::kOtherIdentity:
            note = WriteSignedNote(notes, dir.Path(), identity + "0", named);
            break;
        case Note::kSignedOtherNames:
            dir.Write(itsOwn.c_str(), "a write cut short");
            note = WriteSignedNote(notes, dir.Path(), identity,
                                   {{CString(itsOwn.c_str()), FileSystem::FileCheck()},
                                    {CString(("gone.qtw.~tmp" + FileSystem::NewWorkingId()).c_str()), {}}});
            break;
        case Note::kSignedWrongBytes: {
            std::vector<std::pair<CString, FileSystem::FileCheck>> wrong = named;
            for (auto& each : wrong)
                each.second = {3, 12345};
            note = WriteSignedNote(notes, dir.Path(), identity, wrong);
            break;
        }
        }
        FileSystem::ReplacingWriter live(dir / "c.qtw");
        ASSERT_TRUE(live.Good()) << row.name;
        std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
        std::vector<FileSystem::Repair> repairs;
        if (row.note == Note::kNone || row.note == Note::kJunkJournal) {
            repairs = FileSystem::RecoverFolder(dir.Path());
        } else {
            FileSystem::SetCommitNotesFolder(notes.Path());
            repairs = FileSystem::RecoverNotedFolders();
            FileSystem::SetCommitNotesFolder(CString());
        }
        if (row.note == Note::kJunkJournal) {
            ASSERT_EQ(repairs.size(), 1u) << row.name;
            ASSERT_EQ(repairs[0].left.size(), 1u) << row.name;
            EXPECT_EQ(S(repairs[0].left[0]), S(dir / journalName.c_str())) << row.name;
            EXPECT_EQ(repairs[0].why, FileSystem::kLeftNotOurs) << row.name;
        } else if (row.note == Note::kSignedWrongBytes) {
            // What it names of the program's own naming is not as it records: left, and told.
            ASSERT_EQ(repairs.size(), 1u) << row.name;
            EXPECT_EQ(repairs[0].why, FileSystem::kLeftChanged) << row.name;
            EXPECT_FALSE(repairs[0].left.empty()) << row.name;
            for (const CString& left : repairs[0].left)
                EXPECT_TRUE(FileSystem::CarriesWorkingId(FileSystem::NameOf(left)) && before.count(S(FileSystem::NameOf(left))))
                    << row.name << ": " << S(left);
        } else {
            EXPECT_TRUE(repairs.empty()) << row.name;
        }
        // Its own working file went with the signed note that named it; nothing else changed.
        if (row.note == Note::kSignedOtherNames) {
            EXPECT_TRUE(before.erase(itsOwn) == 1) << row.name;
        }
        // A note of this installation's goes once read; any other stays (not proven its own).
        const bool signedHere = row.note == Note::kSignedOtherNames || row.note == Note::kOtherIdentity ||
                                row.note == Note::kSignedWrongBytes;
        if (!note.IsEmpty()) {
            EXPECT_NE(FileSystem::Exists(note), signedHere) << row.name;
        }
        EXPECT_EQ(FolderSnapshot(dir.Path()), before) << row.name;
        // The live writer's temporary is still there and still works.
        EXPECT_TRUE(live.Write("c", 1)) << row.name;
        EXPECT_TRUE(live.Commit()) << row.name;
        EXPECT_EQ(dir.Read("c.qtw"), "c") << row.name;
    }
}

// A working file that a journal or note names, changed by another program since (renamed away,
// replaced by a rename, grown, shrunk, or its bytes changed at the same size), is neither removed
// nor renamed: the repair takes a file only while it answers the size and sum recorded of it,
// and says what it left as found (one renamed away is not followed to its new name). Each kind a repair acts on: a save's temporary and a file it
// set aside before its mark (the save goes back: the one goes, the other comes back by a rename),
// a file set aside after its mark (it goes), and a temporary a writer's note names with its bytes.
TEST(SaveJournal, AWorkingFileChangedSinceItsRecordIsNeitherRemovedNorRenamed) {
    enum class Kind { kTemporaryBeforeMark, kAsideBeforeMark, kAsideAfterMark, kNotedTemporary };
    const struct {
        Kind kind;
        const char* name;
        const char* pattern;  // the entry, in the folder
        int stopAt;           // the commit stopped after this step
    } kinds[] = {
        {Kind::kTemporaryBeforeMark, "a temporary before the mark", "bar_off.qtw.~tmp*", 3},
        {Kind::kAsideBeforeMark, "a file set aside before the mark", "bar_off.qtw.~old*", 3},
        {Kind::kAsideAfterMark, "a file set aside after the mark", "bar_off.qtw.~old*", 7},
        {Kind::kNotedTemporary, "a noted temporary", "x.gif.~tmp*", -1},
    };
    enum class Change { kRenamedAway, kReplaced, kGrown, kShrunk, kSameSizeOtherBytes };
    const struct {
        Change change;
        const char* name;
    } changes[] = {
        {Change::kRenamedAway, "renamed away"},
        {Change::kReplaced, "replaced by a rename"},
        {Change::kGrown, "grown"},
        {Change::kShrunk, "shrunk"},
        {Change::kSameSizeOtherBytes, "other bytes, the same size"},
    };
    for (const auto& kind : kinds) {
        for (const auto& change : changes) {
            const std::string row = std::string(kind.name) + ", " + change.name;
            ScratchFolder dir, notes;
            FileSystem::SetCommitNotesFolder(notes.Path());
            if (kind.kind == Kind::kNotedTemporary) {
                const std::string bytes = "written whole";
                const CString name = ("x.gif.~tmp" + FileSystem::NewWorkingId()).c_str();
                dir.Write(name, bytes);
                WriteSignedNote(notes, dir.Path(), FileSystem::FolderIdentity(dir.Path()),
                                {{name, {static_cast<std::int64_t>(bytes.size()), FileSystem::ContentSum(bytes.data(), bytes.size())}}});
            } else {
                WriteOld(dir);
                g_stopAt = kind.stopAt;
                FileSystem::SetCommitStopForTesting(StopAt);
                EXPECT_FALSE(RunSave(dir)) << row;
                FileSystem::SetCommitStopForTesting(nullptr);
            }
            FileSystem::Finder finder;
            CString found;
            FileSystem::Status status;
            ASSERT_TRUE(finder.First(dir / kind.pattern, found, status)) << row;
            finder.Close();
            const std::string entry = Native(dir / found);
            // The other program's change, straight to the system.
            const std::string was = dir.Read(found);
            ASSERT_FALSE(was.empty()) << row;
            switch (change.change) {
            case Change::kRenamedAway:
                ASSERT_EQ(std::rename(entry.c_str(), (entry + ".moved").c_str()), 0) << row;
                break;
            case Change::kReplaced: {
                const std::string theirs = entry + ".theirs";
                std::FILE* f = std::fopen(theirs.c_str(), "wb");
                ASSERT_TRUE(f) << row;
                std::fputs("their own file", f);
                std::fclose(f);
#ifdef _WIN32
                ASSERT_TRUE(MoveFileExA(theirs.c_str(), entry.c_str(), MOVEFILE_REPLACE_EXISTING)) << row;
#else
                ASSERT_EQ(std::rename(theirs.c_str(), entry.c_str()), 0) << row;
#endif
                break;
            }
            case Change::kGrown:
            case Change::kShrunk:
            case Change::kSameSizeOtherBytes: {
                std::string theirs = was + "+";
                if (change.change == Change::kShrunk)
                    theirs = was.substr(0, was.size() - 1);
                if (change.change == Change::kSameSizeOtherBytes)
                    theirs = std::string(was.size(), 'S');
                std::FILE* f = std::fopen(entry.c_str(), "r+b");
                ASSERT_TRUE(f) << row;
                std::fwrite(theirs.data(), 1, theirs.size(), f);
                std::fclose(f);
                if (change.change == Change::kShrunk) {
#ifdef _WIN32
                    HANDLE h = CreateFileA(entry.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                    LARGE_INTEGER at;
                    at.QuadPart = static_cast<LONGLONG>(theirs.size());
                    ASSERT_TRUE(h != INVALID_HANDLE_VALUE && SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h)) << row;
                    CloseHandle(h);
#else
                    ASSERT_EQ(::truncate(entry.c_str(), static_cast<off_t>(theirs.size())), 0) << row;
#endif
                }
                ASSERT_EQ(dir.Read(found), theirs) << row;
                break;
            }
            }
            const std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
            std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
            for (const FileSystem::Repair& repair : FileSystem::RecoverFolder(dir.Path()))
                repairs.push_back(repair);
            FileSystem::SetCommitNotesFolder(CString());
            if (change.change == Change::kRenamedAway) {
                // (Nothing is left at its name to take: the rest of the repair goes on.) The
                // entry under its new name is as the other program left it.
                EXPECT_EQ(dir.Read(found + ".moved"), was) << row;
                EXPECT_FALSE(FileSystem::GetStatus(dir / found, status)) << row;
                continue;
            }
            // Nothing of the folder moved, and the repair says what it left as found.
            EXPECT_EQ(FolderSnapshot(dir.Path()), before) << row;
            bool told = false;
            for (const FileSystem::Repair& repair : repairs)
                told |= !repair.left.empty() && (repair.why & FileSystem::kLeftChanged) != 0;
            EXPECT_TRUE(told) << row;
        }
    }
}

// Process ids and counts come round again (under Wine within seconds): the notes and working
// files an earlier run left under the names this run would have given its own (the same process
// id, the same counts) are neither taken for this run's nor in its way: every save goes on (a
// batch into the folder, a lone write, a look whether the folder takes a new file), and nothing
// of the earlier run's changes.
TEST(SaveJournal, AnEarlierRunsNamesUnderTheSameIdsStopNoSave) {
    char ownId[16];
    std::snprintf(ownId, sizeof ownId, "%lx", FileSystem::CurrentProcessId());
    const std::string own = ownId;
    const struct {
        const char* name;
        bool notes;  // the earlier run's notes, by every count
        bool files;  // its working files beside the saved ones, by every count
    } rows[] = {
        {"its notes", true, false},
        {"its working files", false, true},
        {"both", true, true},
    };
    for (const auto& row : rows) {
        ScratchFolder notes, dir;
        WriteOld(dir);
        for (int count = 1; count <= 64 && row.notes; ++count)
            for (const char* ending : {".txt", ".work"})
                notes.Write((own + "-" + std::to_string(count) + ending).c_str(),
                            S(dir.Path()) + "\n" + FileSystem::FolderIdentity(dir.Path()) + "\n");
        for (int count = 1; count <= 16 && row.files; ++count)
            for (const char* marker : {".~tmp", ".~old", ".~jnl", ".~probe"})
                dir.Write(("bar_off.qtw" + std::string(marker) + own + "-" + std::to_string(count)).c_str(), "earlier");
        const std::map<std::string, std::string> notesBefore = FolderSnapshot(notes.Path());
        FileSystem::SetCommitNotesFolder(notes.Path());
        FileSystem::RecoverNotedFolders();
        for (int save = 0; save < 3; ++save) {
            EXPECT_TRUE(RunSave(dir)) << row.name << ", save " << save;
            EXPECT_EQ(State(dir), "new") << row.name;
            WriteOld(dir);
            EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "lone.gif", "lone", 4)) << row.name;
            EXPECT_TRUE(CFileUtils::IsFolderWritable(dir.Path())) << row.name;
        }
        FileSystem::SetCommitNotesFolder(CString());
        // The earlier run's names are all still there.
        const std::map<std::string, std::string> after = FolderSnapshot(notes.Path());
        for (const auto& each : notesBefore)
            EXPECT_EQ(after.count(each.first), 1u) << each.first << ", " << row.name;
        for (int count = 1; count <= 16 && row.files; ++count)
            for (const char* marker : {".~tmp", ".~old", ".~jnl", ".~probe"})
                EXPECT_EQ(dir.Read(("bar_off.qtw" + std::string(marker) + own + "-" + std::to_string(count)).c_str()),
                          "earlier");
    }
}

// Another process that runs until the end of the test, doing nothing.
class OtherProcess {
public:
#ifdef _WIN32
    OtherProcess() {
        char self[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string command = std::string("\"") + self + "\" --gtest_list_tests";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (bwtest::StartProcess(nullptr, &command[0], CREATE_SUSPENDED, nullptr, &startup, &m_process))
            m_id = m_process.dwProcessId;
    }
    ~OtherProcess() {
        if (!m_id)
            return;
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, INFINITE);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
#else
    OtherProcess() {
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;)
                ::pause();
        }
        m_id = child > 0 ? static_cast<unsigned long>(child) : 0;
    }
    ~OtherProcess() {
        if (!m_id)
            return;
        ::kill(static_cast<pid_t>(m_id), SIGKILL);
        ::waitpid(static_cast<pid_t>(m_id), nullptr, 0);
    }
#endif
    unsigned long Id() const { return m_id; }

private:
    unsigned long m_id = 0;
#ifdef _WIN32
    PROCESS_INFORMATION m_process = {};
#endif
};

// A name of the earlier form (a process id and a count) is taken only on the word of a journal this
// installation signed, which no running commit holds: whether a process of that id runs has no say
// (ids come round again, under Wine within seconds). Without a journal (led there by a note of the
// earlier form), nothing of the kind moves.
TEST(SaveJournal, AnEarlierFormsNameIsTakenOnlyOnTheWordOfASignedJournal) {
    const struct {
        const char* name;
        const char* marker;  // the entry's kind
        bool runs;           // a process of its id runs
        bool journal;        // a journal of the commit names it
    } rows[] = {
        {"a temporary, its id's process ended", ".~tmp", false, false},
        {"a temporary, its id's process running", ".~tmp", true, false},
        {"a file set aside, its id's process ended", ".~old", false, false},
        {"a file set aside, its id's process running", ".~old", true, false},
        {"a file set aside, its id's process ended, in its journal", ".~old", false, true},
        {"a file set aside, its id's process running, in its journal", ".~old", true, true},
        // (Made empty to see whether the folder takes a new file.)
        {"a probe, its id's process ended", ".~probe", false, false},
        {"a probe, its id's process running", ".~probe", true, false},
    };
    for (const auto& row : rows) {
        ScratchFolder dir;
        OtherProcess other;
        ASSERT_NE(other.Id(), 0u);
        CString id;
        id.Format("%lx", row.runs ? other.Id() : 0xfffffff0ul);  // (no process has this id)
        const std::string entry = std::string("news.html") + row.marker + S(id) + "-1";
        const std::string old = "<p>the user's page</p>";
        if (std::strcmp(row.marker, ".~old") == 0) {
            // Set aside as a commit does: the old bytes renamed.
            dir.Write("news.html", old);
            ASSERT_TRUE(FileSystem::MoveEntry(dir / "news.html", dir / entry.c_str()));
        } else {
            dir.Write(entry.c_str(), std::strcmp(row.marker, ".~probe") == 0 ? "" : "a write cut short");
        }
        if (row.journal) {
            const std::vector<FileSystem::JournalEntry> entries = {
                {dir / "news.html", CString(), dir / entry.c_str(), {},
                 {static_cast<std::int64_t>(old.size()), FileSystem::ContentSum(old.data(), old.size())}}};
            std::string text;
            ASSERT_TRUE(FileSystem::FormatJournal(dir.Path(), entries, text));
            dir.Write(("news.html.~jnl" + S(id) + "-2").c_str(), text);
        }
        {
            // (Led there by the note of the process of that id, as the next start is.)
            ScratchFolder notes;
            FileSystem::SetCommitNotesFolder(notes.Path());
            WriteNoteOf(notes, S(id), dir.Path());
            FileSystem::RecoverNotedFolders();
            FileSystem::SetCommitNotesFolder(CString());
            // (And the visit of the folder, as a save into it makes.)
            FileSystem::RecoverFolder(dir.Path());
        }
        const bool taken = row.journal;
        FileSystem::Status status;
        EXPECT_NE(FileSystem::GetStatus(dir / entry.c_str(), status), taken) << row.name;
        if (taken) {
            EXPECT_EQ(dir.Read("news.html"), old) << row.name;
        } else {
            EXPECT_FALSE(FileSystem::GetStatus(dir / "news.html", status)) << row.name;
        }
    }
}

// A writer's note larger than any note this program writes is not read: the working file it names
// stays, and so does the note. (The same note within that size clears the file.)
TEST(SaveJournal, AWritersNoteTooLargeIsNotRead) {
    for (const bool tooLarge : {false, true}) {
        ScratchFolder notes, dir;
        const std::string own = "a.qtw.~tmp" + FileSystem::NewWorkingId();
        dir.Write(own.c_str(), "a write cut short");
        std::vector<std::pair<CString, FileSystem::FileCheck>> named = {{CString(own.c_str()), FileSystem::FileCheck()}};
        // (Names of files that are not there, past a mebibyte of lines.)
        for (int i = 0; tooLarge && i < 14000; ++i)
            named.push_back({CString(("gone" + std::to_string(i) + ".qtw.~tmp" + FileSystem::NewWorkingId()).c_str()), {}});
        WriteSignedNote(notes, dir.Path(), FileSystem::FolderIdentity(dir.Path()), named);
        FileSystem::SetCommitNotesFolder(notes.Path());
        FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        EXPECT_EQ(CFileUtils::FileExists(dir / own.c_str()), tooLarge);
        EXPECT_EQ(CountFiles(notes / "*.work"), tooLarge ? 1 : 0);
    }
}

// A writer's note waits while a journal in its folder names one of its files, also one the start
// leaves as found (a journal carried there from another folder, its working files with it): the
// note and the file stay for a later start. A file the journal does not name goes, and so does its
// note; so it does beside a file named like a journal that does not read as one (the user's).
TEST(SaveJournal, AWritersNoteWaitsWhileAJournalInItsFolderNamesItsFiles) {
    const struct {
        const char* label;
        bool named;      // the note's file is one the journal names
        bool usersFile;  // the journal's name holds a file of the user's instead
    } kRows[] = {
        {"named by the journal", true, false},
        {"not named by it", false, false},
        {"beside a user's file of a journal's name", false, true},
    };
    for (const auto& [row, named, usersFile] : kRows) {
        ScratchFolder notes, dir, other;
        WriteOld(other);
        g_stopAt = 0;  // the journal made
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(RunSave(other)) << row;
        FileSystem::SetCommitStopForTesting(nullptr);
        std::string journal, staged;
        for (const std::string& name : other.Leftovers())
            (name.find(".~jnl") != std::string::npos ? journal : staged) = name;
        ASSERT_FALSE(journal.empty() || staged.empty()) << row;
        if (usersFile)
            dir.Write(journal.c_str(), "the user's own");
        else
            dir.Write(journal.c_str(), other.Read(journal.c_str()));
        // The working file the note names: the journal's staged file, or one of another name.
        const std::string noted = named ? staged : "mine.qtw.~tmp" + FileSystem::NewWorkingId();
        dir.Write(noted.c_str(), "staged");
        WriteSignedNote(notes, dir.Path(), FileSystem::FolderIdentity(dir.Path()), {{CString(noted.c_str()), {}}});
        FileSystem::SetCommitNotesFolder(notes.Path());
        FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        EXPECT_TRUE(CFileUtils::FileExists(dir / journal.c_str())) << row;
        EXPECT_EQ(CFileUtils::FileExists(dir / noted.c_str()), named) << row;
        EXPECT_EQ(CountFiles(notes / "*.work"), named ? 1 : 0) << row;
    }
}

// A file of a set-aside name that no journal names stays as it is when a batch commits into its
// folder: the batch puts its new file in the empty place beside it.
TEST(SaveJournal, AFileSetAsideWithoutAJournalStaysBesideTheNextSave) {
    ScratchFolder dir;
    const std::string aside = "lost.gif.~oldfffffff0-5";  // no process has this id
    dir.Write(aside.c_str(), "their old");
    FileSystem::ReplacementBatch batch;
    ASSERT_TRUE(FileSystem::WriteWholeFile(dir / "lost.gif", "new", 3));
    ASSERT_TRUE(FileSystem::WriteWholeFile(dir / "other.gif", "other", 5));
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(dir.Read("lost.gif"), "new");
    EXPECT_EQ(dir.Read("other.gif"), "other");
    EXPECT_EQ(dir.Read(aside.c_str()), "their old");
    EXPECT_EQ(dir.Leftovers(), std::vector<std::string>{aside});
}

// A journal read back names only files below its folder that the program itself named.
TEST(SaveJournal, AJournalNamesNothingOutsideItsFolder) {
    const ScratchFolder scratch;
    const CString folder = scratch.Path();
    std::vector<FileSystem::JournalEntry> entries = {
        {folder + "\\a.qtw", folder + "\\a.qtw.~tmp1f-2", folder + "\\a.qtw.~old1f-3", {1, 2}, {3, 4}},
        {folder + "\\img\\b.gif", CString(), folder + "\\img\\b.gif.~old1f-4", {}, {5, 6}},
        {folder + "\\c.gif", folder + "\\stage.~copy1f-1\\c.gif", CString(), {7, 8}, {}},
    };
    std::string text;
    ASSERT_TRUE(FileSystem::FormatJournal(folder, entries, text));
    std::vector<FileSystem::JournalEntry> read;
    ASSERT_TRUE(FileSystem::ParseJournal(folder, text.data(), text.size(), read));
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(S(read[i].target), S(entries[i].target));
        EXPECT_EQ(S(read[i].temporary), S(entries[i].temporary));
        EXPECT_EQ(S(read[i].aside), S(entries[i].aside));
    }
    // Nothing outside the folder or not of the program's naming can even be written.
    const std::vector<std::vector<FileSystem::JournalEntry>> unwritable = {
        {{"C:\\site\\a.qtw", "C:\\site\\a.qtw.~tmp1-1", CString(), {1, 2}, {}}},
        {{folder + "\\a.qtw", folder + "\\b.qtw", CString(), {1, 2}, {}}},
        {{folder + "\\a.qtw", CString(), folder + "\\a.qtw.bak", {}, {1, 2}}},
        {{folder + "\\a.qtw", CString(), CString()}},
        // A file that moves or goes without its size and sum.
        {{folder + "\\a.qtw", folder + "\\a.qtw.~tmp1-1", CString()}},
        {{folder + "\\a.qtw", CString(), folder + "\\a.qtw.~old1-1", {}, {}}},
        {{folder + "\\a.qtw", folder + "\\stage.~copy1-1\\a.qtw", CString()}},
    };
    for (const auto& bad : unwritable)
        EXPECT_FALSE(FileSystem::FormatJournal(folder, bad, text)) << S(bad[0].target);

    const std::string header = "Barwright batch 1\n";
    const char* refused[] = {
        "..\\a.qtw\t..\\a.qtw.~tmp1-1\t\nend\n",
        "C:\\a.qtw\tC:\\a.qtw.~tmp1-1\t\nend\n",
        "\\a.qtw\t\\a.qtw.~tmp1-1\t\nend\n",
        "x\\..\\..\\a.qtw\tx\\..\\..\\a.qtw.~tmp1-1\t\nend\n",
        "a/../../b\ta/../../b.~tmp1-1\t\nend\n",
        "a.qtw\ta.qtw.~tmp1-1\tb.qtw.~old1-2\nend\n",   // another file's aside
        "a.qtw\t\t\nend\n",                             // nothing to do
        "a.qtw\ta.qtw.~tmp1-1\t\n",                     // cut short
        "a.qtw\ta.qtw.~tmp1-1\t\nend\nmore\n",          // something after the end
        "a.qtw\ta.qtw.~tmp1-1\t\t\nend\n",              // a fourth field
        "end",                                          // no line end
        "end\n",                                        // no entry
    };
    for (const char* body : refused) {
        const std::string bytes = header + body;
        EXPECT_FALSE(FileSystem::ParseJournal(folder, bytes.data(), bytes.size(), read)) << body;
    }
    // Nor is a journal of the earlier formats, however whole (they carry no signature of this
    // installation's).
    for (const char* earlier : {"Barwright batch 1\na.qtw\ta.qtw.~tmp1-1\t\nend\ncommitted\n",
                                "Barwright batch 2\na.qtw\ta.qtw.~tmp1-1\t\nend\n"})
        EXPECT_FALSE(FileSystem::ParseJournal(folder, earlier, std::strlen(earlier), read)) << earlier;
    const std::string huge(FileSystem::kMaxJournalBytes + 1, 'a');
    EXPECT_FALSE(FileSystem::ParseJournal(folder, huge.data(), huge.size(), read));
}

// A journal reads only the lines signed with its nonce under this installation's key: a record
// damaged in one copy still reads from the other (a marked commit stays marked), one lost in both
// leaves the journal incomplete, and a whole line after the mark cancels the mark; two whole copies
// that differ, two marks or a header never whole are no journal of this program's.
TEST(SaveJournal, AJournalReadsOnlyTheRecordsThatCheckOut) {
    const ScratchFolder scratch;
    const CString folder = scratch.Path();
    FileSystem::CreateFolder(folder + "\\x");
    const std::vector<FileSystem::JournalEntry> entries = {
        {folder + "\\a.qtw", folder + "\\a.qtw.~tmp1f-2", folder + "\\a.qtw.~old1f-3", {5, 0x1234}, {3, 0x99}},
        {folder + "\\b.gif", CString(), folder + "\\b.gif.~old1f-4", {}, {7, 0xabcdef}},
    };
    std::string whole;
    ASSERT_TRUE(FileSystem::FormatJournal(folder, entries, whole));
    FileSystem::Journal read;
    ASSERT_TRUE(FileSystem::ParseJournal(folder, whole.data(), whole.size(), read));
    const std::string mark = FileSystem::JournalMark(read.nonce, 2 + entries.size());
    // Another journal's lines: the same records under another nonce.
    std::string other;
    ASSERT_TRUE(FileSystem::FormatJournal(folder + "\\x", {{folder + "\\x\\a.qtw", folder + "\\x\\a.qtw.~tmp1f-2",
                                                            CString(), {1, 2}, {}}}, other));
    FileSystem::Journal otherRead;
    ASSERT_TRUE(FileSystem::ParseJournal(folder + "\\x", other.data(), other.size(), otherRead));
    const std::string otherMark = FileSystem::JournalMark(otherRead.nonce, 3);
    const std::size_t firstCopy = whole.find("\tfile\ta.qtw");
    const std::size_t secondCopy = whole.find("\tfile\ta.qtw", firstCopy + 1);
    const auto changed = [&](std::vector<std::size_t> at) {
        std::string bytes = whole;
        for (const std::size_t i : at)
            bytes[i + 8] ^= 1;
        return bytes;
    };
    // The second copy's first file record as another record of the same number, signed as ours;
    // every record but the header, then the header without its line end.
    std::string differing = whole;
    {
        const std::size_t end = differing.find('\n', secondCopy);
        std::string body = differing.substr(secondCopy - 1, differing.rfind('\t', end) - secondCopy + 1);
        body.replace(body.find("a.qtw.~old1f-3"), 14, "a.qtw.~old1f-9");
        differing.replace(secondCopy - 1, end - secondCopy + 1,
                          body + "\t" + FileSystem::SignWithInstallationKey(read.nonce + "\t" + body));
    }
    const std::string header = whole.substr(0, whole.find('\n') + 1);
    std::string tornHeader = whole;
    for (std::size_t at; (at = tornHeader.find(header)) != std::string::npos;)
        tornHeader.erase(at, header.size());
    tornHeader += header.substr(0, header.size() - 1);
    const struct {
        const char* label;
        std::string bytes;
        bool parsed, committed, damaged, incomplete;
    } cases[] = {
        {"whole", whole, true, false, false, false},
        {"marked", whole + mark, true, true, false, false},
        {"mark torn", whole + mark.substr(0, mark.size() - 3), true, false, true, false},
        {"mark cut before its line end", whole + mark.substr(0, mark.size() - 1), true, false, true, false},
        {"mark zeroed", whole + std::string(mark.size(), '\0'), true, false, true, false},
        {"a record after the mark", whole + mark + whole.substr(0, whole.find('\n') + 1), true, false, true, false},
        // (Unsigned text after a whole mark: damage since, which the mark outlives.)
        {"text after the mark", whole + mark + "more\n", true, true, true, false},
        // (A journal grown past the largest one a commit writes is not read, whatever it holds.)
        {"text after the mark, to the largest journal",
         whole + mark + std::string(FileSystem::kMaxJournalBytes - whole.size() - mark.size() - 1, 'x') + "\n", true,
         true, true, false},
        {"text after the mark, past the largest journal",
         whole + mark + std::string(FileSystem::kMaxJournalBytes - whole.size() - mark.size(), 'x') + "\n", false,
         false, false, false},
        {"another journal's mark", whole + otherMark, true, false, true, false},
        {"a record damaged in one copy", changed({firstCopy}), true, false, true, false},
        {"a record damaged in both copies", changed({firstCopy, secondCopy}), true, false, true, true},
        {"marked, a record damaged in one copy", changed({secondCopy}) + mark, true, true, true, false},
        {"marked, a record damaged in both copies", changed({firstCopy, secondCopy}) + mark, true, false, true, true},
        {"only the first copy", whole.substr(0, secondCopy - 20), true, false, true, false},
        {"no header that checks out", whole.substr(whole.find('\n') + 1, whole.find("\n0\t") - whole.find('\n')), false,
         false, false, false},
        {"another journal's records", whole + other.substr(other.find('\n') + 1), true, false, true, false},
        // (Two whole copies of one record that differ, a second mark: no journal of this program's.)
        {"a second copy that differs", differing, false, false, false, false},
        {"two marks", whole + mark + mark, false, false, false, false},
        // (A header counts only whole, its line end written.)
        {"the header torn", tornHeader, false, false, false, false},
        {"the header whole at the end", tornHeader + "\n", true, false, true, false},
    };
    for (const auto& c : cases) {
        FileSystem::Journal journal;
        EXPECT_EQ(FileSystem::ParseJournal(folder, c.bytes.data(), c.bytes.size(), journal), c.parsed) << c.label;
        if (!c.parsed)
            continue;
        EXPECT_EQ(journal.committed, c.committed) << c.label;
        EXPECT_EQ(journal.damaged, c.damaged) << c.label;
        EXPECT_EQ(journal.incomplete, c.incomplete) << c.label;
        if (c.incomplete)
            continue;
        // Every record read back as it was written, its sizes and sums too.
        ASSERT_EQ(journal.entries.size(), entries.size()) << c.label;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(S(journal.entries[i].target), S(entries[i].target)) << c.label;
            EXPECT_EQ(S(journal.entries[i].aside), S(entries[i].aside)) << c.label;
            EXPECT_TRUE(journal.entries[i].fresh == entries[i].fresh) << c.label;
            EXPECT_TRUE(journal.entries[i].old == entries[i].old) << c.label;
        }
    }
}

// The line a repair appends to a first journal it keeps for the commit's other folders says which
// way its folder went; the mark before it still counts, and a torn line, two that disagree or one
// of another journal say nothing. A line of that number saying anything else is no journal's.
TEST(SaveJournal, AKeptJournalsWayReadsBackOnlyWhole) {
    const ScratchFolder scratch;
    const CString folder = scratch.Path();
    const std::vector<FileSystem::JournalEntry> entries = {
        {folder + "\\a.qtw", folder + "\\a.qtw.~tmp1f-2", folder + "\\a.qtw.~old1f-3", {5, 0x1234}, {3, 0x99}},
    };
    std::string whole, other;
    ASSERT_TRUE(FileSystem::FormatJournal(folder, entries, whole));
    ASSERT_TRUE(FileSystem::FormatJournal(folder, {{folder + "\\b.qtw", folder + "\\b.qtw.~tmp1f-4", CString(), {1, 2}, {}}}, other));
    FileSystem::Journal read, otherRead;
    ASSERT_TRUE(FileSystem::ParseJournal(folder, whole.data(), whole.size(), read));
    ASSERT_TRUE(FileSystem::ParseJournal(folder, other.data(), other.size(), otherRead));
    ASSERT_EQ(read.kept, FileSystem::KeptWay::kNone);
    const std::string mark = FileSystem::JournalMark(read.nonce, 2 + entries.size());
    const std::string back = FileSystem::JournalKeptWay(read, false), forward = FileSystem::JournalKeptWay(read, true);
    const std::string otherBack = FileSystem::JournalKeptWay(otherRead, false);
    std::string anything = back;
    anything.replace(anything.find("back"), 4, "gone");
    anything = anything.substr(0, anything.rfind('\t'));
    anything += "\t" + FileSystem::SignWithInstallationKey(read.nonce + "\t" + anything) + "\n";
    using W = FileSystem::KeptWay;
    const struct {
        const char* label;
        std::string bytes;
        bool parsed, committed;
        W kept;
    } cases[] = {
        {"put back", whole + back, true, false, W::kPutBack},
        {"marked, completed", whole + mark + forward, true, true, W::kCompleted},
        {"the same line twice", whole + back + back, true, false, W::kPutBack},
        {"torn", whole + mark + forward.substr(0, forward.size() - 3), true, true, W::kNone},
        {"two that disagree", whole + mark + forward + back, true, true, W::kNone},
        {"another journal's", whole + otherBack, true, false, W::kNone},
        {"another word of that number", whole + anything, false, false, W::kNone},
    };
    for (const auto& c : cases) {
        FileSystem::Journal journal;
        EXPECT_EQ(FileSystem::ParseJournal(folder, c.bytes.data(), c.bytes.size(), journal), c.parsed) << c.label;
        EXPECT_EQ(journal.committed, c.committed) << c.label;
        EXPECT_EQ(journal.kept, c.kept) << c.label;
        if (c.parsed) {
            EXPECT_EQ(journal.entries.size(), entries.size()) << c.label;
        }
    }
}

// A journal made of records (both copies), each line signed as a commit signs it under the key
// this process has now.
std::string SignedJournal(const std::string& nonce, const std::vector<std::string>& records) {
    std::string text;
    for (int copy = 0; copy < 2; ++copy)
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string body = std::to_string(i) + "\t" + records[i];
            text += body + "\t" + FileSystem::SignWithInstallationKey(nonce + "\t" + body) + "\n";
        }
    return text;
}

// Only a journal this installation signed, whose folders have identities and whose moving files
// have sizes and sums, is read: one signed under another key (a copy from another machine), or
// signed here but missing what a commit always records, is not.
TEST(SaveJournal, OnlyAWholeJournalOfThisInstallationIsRead) {
    const ScratchFolder scratch;
    const CString folder = scratch.Path();
    const std::string self = S(folder) + "\\a.qtw.~jnl1f-1";
    const std::string other = S(folder) + "\\x\\b.qtw.~jnl1f-2";
    const std::string nonce = "0123456789abcdef";
    const std::string header = "Barwright batch 3\t" + nonce + "\t";
    const std::string file = "file\ta.qtw\ta.qtw.~tmp1f-3\ta.qtw.~old1f-4\t5\t0000000000001234\t3\t0000000000000099";
    const struct {
        const char* label;
        std::vector<std::string> records;
        bool read;
    } cases[] = {
        {"whole", {header + "3", "self\t1:2\t" + self, file}, true},
        {"whole, across folders",
         {header + "5", "self\t1:2\t" + self, "part\t1:2\t" + self, "part\t1:3\t" + other, file}, true},
        {"no identity of its folder", {header + "3", "self\t\t" + self, file}, false},
        {"no path of its own", {header + "3", "self\t1:2\t", file}, false},
        {"no identity of a part",
         {header + "5", "self\t1:2\t" + self, "part\t1:2\t" + self, "part\t\t" + other, file}, false},
        {"its own path not among its parts",
         {header + "5", "self\t1:2\t" + self, "part\t1:3\t" + other, "part\t1:3\t" + S(folder) + "\\x\\c.qtw.~jnl1f-5",
          file},
         false},
        {"a new file without its size and sum",
         {header + "3", "self\t1:2\t" + self, "file\ta.qtw\ta.qtw.~tmp1f-3\t\t-\t-\t-\t-"}, false},
        {"an old file without its size and sum",
         {header + "3", "self\t1:2\t" + self, "file\ta.qtw\t\ta.qtw.~old1f-4\t-\t-\t-\t-"}, false},
        {"a staged file without its size and sum",
         {header + "3", "self\t1:2\t" + self, "file\tkeep.~dir\\photo.jpg\tstage.~copy1-1\\photo.jpg\t\t-\t-\t-\t-"},
         false},
    };
    for (const auto& c : cases) {
        const std::string text = SignedJournal(nonce, c.records);
        FileSystem::Journal journal;
        EXPECT_EQ(FileSystem::ParseJournal(folder, text.data(), text.size(), journal), c.read) << c.label;
    }
    // The whole one again, signed under another installation's key.
    const ScratchFolder elsewhere;
    FileSystem::SetInstallationKeyFolder(elsewhere.Path());
    const std::string foreign = SignedJournal(nonce, cases[0].records);
    FileSystem::SetInstallationKeyFolder(TestKeyFolder());
    FileSystem::Journal journal;
    EXPECT_NE(foreign, SignedJournal(nonce, cases[0].records));
    EXPECT_FALSE(FileSystem::ParseJournal(folder, foreign.data(), foreign.size(), journal));
}

namespace {
std::string HexOf(const unsigned char* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}
}  // namespace

// The hashes a journal's signatures rest on give the published values, at every length around a
// block's end, and a signature is the HMAC of its text under the key kept in the key's folder,
// whatever the length of the text and however many were made before it.
TEST(SaveJournal, SignaturesAreTheHmacOfTheirTextUnderTheKeptKey) {
    unsigned char digest[32];
    const struct {
        std::string bytes;
        const char* sha;
    } hashes[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& h : hashes) {
        FileSystem::Sha256(h.bytes.data(), h.bytes.size(), digest);
        EXPECT_EQ(HexOf(digest, 32), h.sha) << h.bytes.size() << " bytes";
    }
    // RFC 4231, cases 2 and 6 (a key longer than a block).
    const struct {
        std::string key, text;
        const char* mac;
    } macs[] = {
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& m : macs) {
        FileSystem::HmacSha256(m.key, m.text, digest);
        EXPECT_EQ(HexOf(digest, 32), m.mac) << m.text;
    }
    // A key of this installation's form, kept in a folder of its own.
    const ScratchFolder folder;
    std::string key, keyText;
    for (int i = 0; i < 32; ++i) {
        key += static_cast<char>(i * 37 + 11);
        keyText += HexOf(reinterpret_cast<const unsigned char*>(&key.back()), 1);
    }
    folder.Write("Installation key.txt", keyText + "\n");
    FileSystem::SetInstallationKeyFolder(folder.Path());
    for (const std::size_t size : {0, 1, 55, 56, 63, 64, 119, 120, 200, 4000}) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char>('a' + (i * 7 + size) % 26);
        FileSystem::HmacSha256(key, text, digest);
        EXPECT_EQ(FileSystem::SignWithInstallationKey(text), HexOf(digest, 16)) << size << " bytes";
        EXPECT_TRUE(FileSystem::SignedWithInstallationKey(text, HexOf(digest, 16))) << size << " bytes";
    }
    FileSystem::SetInstallationKeyFolder(TestKeyFolder());
    FileSystem::HmacSha256(key, "a line", digest);
    EXPECT_NE(FileSystem::SignWithInstallationKey("a line"), HexOf(digest, 16));
}

// A damaged journal planted in a folder moves nothing, inside the folder or out.
TEST(SaveJournal, ADamagedJournalMovesNothing) {
    ScratchFolder outer;
    FileSystem::CreateFolder(outer / "bars");
    outer.Write("mine.qtw", "mine");
    outer.Write("mine.qtw.~old7-1", "aside of mine");
    outer.Write("bars\\a.qtw", "a");
    const std::string journal =
        "Barwright batch 1\n..\\mine.qtw\t\t..\\mine.qtw.~old7-1\na.qtw\t\tb.qtw.~oldfffffff0-2\nend\n";
    outer.Write("bars\\a.qtw.~jnlfffffff0-3", journal);
    // Named, left as it is.
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(outer / "bars");
    ASSERT_EQ(repairs.size(), 1u);
    ASSERT_EQ(repairs[0].left.size(), 1u);
    EXPECT_EQ(S(repairs[0].left[0]), S(outer / "bars\\a.qtw.~jnlfffffff0-3"));
    EXPECT_FALSE(repairs[0].acted);
    EXPECT_EQ(outer.Read("bars\\a.qtw.~jnlfffffff0-3"), journal);
    EXPECT_EQ(outer.Read("mine.qtw"), "mine");
    EXPECT_EQ(outer.Read("mine.qtw.~old7-1"), "aside of mine");
    EXPECT_EQ(outer.Read("bars\\a.qtw"), "a");
}

// A bar's save writes its export folder and its project folder in one commit: stopped after any
// step and repaired from either folder, both hold the same bar, old or new, and the repair
// names the files of both.
TEST(BarSaveJournal, BothFoldersHoldTheSameBarAfterAStopAtAnyStep) {
    bool sawOld = false, sawNew = false, done = false;
    int step = 0;
    for (;; ++step) {
        for (const bool fromSite : {false, true}) {
            ScratchFolder site, project;
            WriteOld(site, kSiteSave);
            WriteOld(project, kSave);
            g_stopAt = step;
            FileSystem::SetCommitStopForTesting(StopAt);
            const bool committed = RunBarSave(site, project);
            FileSystem::SetCommitStopForTesting(nullptr);
            if (committed) {
                EXPECT_EQ(State(site, kSiteSave), "new");
                EXPECT_EQ(State(project), "new");
                EXPECT_TRUE(site.Leftovers().empty() && project.Leftovers().empty());
                done = true;
                continue;
            }
            const std::vector<Before> siteBefore = ThereNow(site, kSiteSave), projectBefore = ThereNow(project, kSave);
            // (Once the project is done with, only the site holds a journal, and its note leads
            // the next start there.)
            const std::vector<std::string> projectLeft = project.Leftovers();
            const bool projectDone = std::none_of(projectLeft.begin(), projectLeft.end(), [](const std::string& n) {
                return n.find(".~jnl") != std::string::npos;
            });
            const std::vector<FileSystem::Repair> repairs =
                FileSystem::RecoverFolder(fromSite || projectDone ? site.Path() : project.Path());
            ASSERT_LE(repairs.size(), 1u) << step;
            const FileSystem::Repair told = repairs.empty() ? FileSystem::Repair() : repairs[0];
            const std::size_t acted =
                ExpectReadAsTheyAre(told, site, kSiteSave, step, siteBefore) +
                (projectDone ? 0 : ExpectReadAsTheyAre(told, project, kSave, step, projectBefore));
            EXPECT_EQ(told.acted, acted > 0) << step;
            const std::string state = State(project);
            EXPECT_EQ(State(site, kSiteSave), state) << step << (fromSite ? " from the site" : " from the project");
            EXPECT_EQ(state, told.finished ? "new" : "old") << step;
            sawOld |= state == "old";
            sawNew |= state == "new";
            EXPECT_TRUE(site.Leftovers().empty()) << step;
            EXPECT_TRUE(project.Leftovers().empty()) << step;
            EXPECT_TRUE(FileSystem::RecoverFolder(site.Path()).empty()) << step;
            EXPECT_TRUE(FileSystem::RecoverFolder(project.Path()).empty()) << step;
        }
        if (done || step > 40)
            break;
    }
    // journals, six set aside, six in place, the mark, six old ones removed
    EXPECT_EQ(step, 20);
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

// A batch of the save that fails leaves both folders as they were.
TEST(BarSaveJournal, AFailedPartLeavesBothFoldersAsTheyWere) {
    ScratchFolder site, project;
    WriteOld(site, kSiteSave);
    WriteOld(project, kSave);
    FileSystem::SetFailingTargetForTesting(project / "bar_on.qtw", 2);
    EXPECT_FALSE(RunBarSave(site, project));
    FileSystem::SetFailingTargetForTesting(nullptr);
    EXPECT_EQ(State(site, kSiteSave), "old");
    EXPECT_EQ(State(project), "old");
    EXPECT_TRUE(site.Leftovers().empty() && project.Leftovers().empty());
    // ... and one that fails as its files go in place too.
    FileSystem::SetFailingTargetForTesting(project / "bar_on.qtw", 0, true);
    EXPECT_FALSE(RunBarSave(site, project));
    FileSystem::SetFailingTargetForTesting(nullptr);
    EXPECT_EQ(State(site, kSiteSave), "old");
    EXPECT_EQ(State(project), "old");
    EXPECT_TRUE(site.Leftovers().empty() && project.Leftovers().empty());
}

// The message says what every folder of the repair holds, each once, with whole file names only,
// within its room where it can: a list too long shows fewer names (never none) before "and N more",
// and a bar's long list of images never pushes its project folder out.
TEST(BarSaveJournal, TheRepairsFileListNamesEveryFolderWithWholeNames) {
    FileSystem::Repair repair;
    repair.read.resize(2);
    repair.read[0].folder = "C:\\site";
    repair.read[0].saves = {"main.js", "main_b1.gif", "main_b2.gif"};
    repair.read[1].folder = "C:\\p";
    repair.read[1].saves = {"bar_off.qtw", "bar_on.qtw"};
    repair.read[1].earlier = {"bar_clk.qtw"};
    const struct {
        std::size_t room;
        const char* text;
    } kCases[] = {
        {200, "In C:\\site: the save's version of main.js, main_b1.gif, main_b2.gif\n"
              "In C:\\p: the save's version of bar_off.qtw, bar_on.qtw; the earlier version of bar_clk.qtw"},
        {145, "In C:\\site: the save's version of main.js and 2 more\n"
             "In C:\\p: the save's version of bar_off.qtw and 1 more; the earlier version of bar_clk.qtw"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(S(FileSystem::RepairFileList(repair, c.room)), c.text) << "room " << c.room;

    // A bar of many buttons in folders of realistic length, in the room a message leaves.
    const std::string site = "C:\\users\\someone\\My Documents\\Barwright\\Site";
    const std::string project = "C:\\Program Files\\Quor\\Barwright\\TWTemplates\\Default (Project)";
    FileSystem::Repair bar;
    bar.read.resize(2);
    bar.read[0].folder = site.c_str();
    bar.read[1].folder = project.c_str();
    std::vector<std::string> names = {"mybar.js"};
    for (int button = 1; button <= 6; ++button)
        for (const char* state : {"", "_over", "_clk"})
            names.push_back("mybar_b" + std::to_string(button) + state + ".gif");
    for (const std::string& name : names)
        bar.read[0].saves.push_back(name.c_str());
    for (const char* name : {"mybar_off.qtw", "mybar_on.qtw", "mybar_over.qtw", "mybar.bmp"}) {
        bar.read[1].saves.push_back(name);
        names.push_back(name);
    }
    const std::string text = S(FileSystem::RepairFileList(bar, 240));
    EXPECT_LE(text.size(), 240u) << text;
    EXPECT_EQ(text.rfind("In " + site + ": ", 0), 0u) << text;
    EXPECT_NE(text.find("\nIn " + project + ": "), std::string::npos) << text;
    // Every name shown is one of the repair's, whole.
    for (const std::string& row : {text.substr(0, text.find('\n')), text.substr(text.find('\n') + 1)}) {
        std::string list = row.substr(row.find(" version of ") + 12);
        list = list.substr(0, list.find(" and "));
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t comma = std::min(list.find(", ", at), list.size());
            const std::string name = list.substr(at, comma - at);
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "\"" << name << "\" in " << text;
            at = comma + 2;
        }
    }
}

// A repair that puts a commit right in one of its folders but not in another (out of reach, or
// left as found) says which folder now holds which version, not only why: a bar's save finished
// on the site while its project folder was out of reach.
TEST(BarSaveJournal, APartlyPutRightSaveSaysWhichFolderHoldsWhich) {
    ScratchFolder site, project;
    WriteOld(site, kSiteSave);
    WriteOld(project, kSave);
    g_stopAt = 14;  // journals, six set aside, six in place, the mark
    FileSystem::SetCommitStopForTesting(StopAt);
    EXPECT_FALSE(RunBarSave(site, project));
    FileSystem::SetCommitStopForTesting(nullptr);
    const CString away = project.Path() + " away";
    ASSERT_TRUE(FileSystem::MoveEntry(project.Path(), away));
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(site.Path());
    ASSERT_TRUE(FileSystem::MoveEntry(away, project.Path()));
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(State(site, kSiteSave), "new");
    // (Read after the repair: the site holds the save's version; the project was not found.)
    const std::string told = S(FileSystem::RepairFileList(repairs[0], 4000));
    EXPECT_EQ(told.rfind("In " + S(site.Path()) + ": the save's version of main.js", 0), 0u) << told;
    EXPECT_NE(told.find("\nNot found where it was expected: " + S(project.Path())), std::string::npos) << told;
    EXPECT_EQ(FileSystem::HeadlineOf(repairs[0]), FileSystem::Headline::kLeftAsFound);
    EXPECT_TRUE(repairs[0].acted);
    FileSystem::RecoverFolder(project.Path());

    // Each way, as the folders were read after the repair: the box says what each holds, and its
    // headline is whole only where every folder read is on one version and none was missed.
    using V = FileSystem::FolderRead::Version;
    using H = FileSystem::Headline;
    const struct {
        const char* name;
        std::vector<std::pair<const char*, V>> read;
        std::vector<CString> left, unreached;
        H headline;
    } rows[] = {
        {"finished, the project not reached", {{"C:\\site", V::kSaves}}, {}, {"C:\\p\\bar.qtw.~jnl1-2"}, H::kLeftAsFound},
        {"put back, the project left as found", {{"C:\\site", V::kEarlier}, {"C:\\p", V::kMixed}},
         {"C:\\p\\bar.qtw.~jnl1-2"}, {}, H::kLeftAsFound},
        {"in two folders, not a third", {{"C:\\site", V::kSaves}, {"C:\\p", V::kSaves}, {"C:\\q", V::kEarlier}},
         {"C:\\q\\bar.qtw.~jnl1-2"}, {}, H::kLeftAsFound},
        {"finished in both", {{"C:\\site", V::kSaves}, {"C:\\p", V::kSaves}}, {}, {}, H::kFinished},
        {"its own journal left above its files", {{"C:\\site", V::kEarlier}}, {"C:\\site\\main.js.~jnl1-2"}, {},
         H::kRolledBack},
        // (Nothing read: a journal reached through a link, or one whose folder was not found. The
        // box is shown all the same.)
        {"left as found, nothing read", {}, {"C:\\p\\bar.qtw.~jnl1-2"}, {}, H::kLeftAsFound},
        {"not reached, nothing read", {}, {}, {"C:\\p\\bar.qtw.~jnl1-2"}, H::kLeftAsFound},
    };
    for (const auto& row : rows) {
        FileSystem::Repair repair;
        repair.acted = true;
        repair.left = row.left;
        repair.unreached = row.unreached;
        for (const auto& [folder, version] : row.read) {
            repair.read.emplace_back();
            repair.read.back().folder = folder;
            repair.read.back().version = version;
            (version == V::kSaves ? repair.read.back().saves : version == V::kEarlier ? repair.read.back().earlier
                                                                                     : repair.read.back().changed)
                .push_back("main.js");
        }
        const std::string list = S(FileSystem::RepairFileList(repair, 4000));
        EXPECT_EQ(FileSystem::HeadlineOf(repair), row.headline) << row.name << ": " << list;
        const auto said = [](V version) {
            return version == V::kSaves     ? ": the save's version of main.js"
                   : version == V::kEarlier ? ": the earlier version of main.js"
                                            : ": changed since the save: main.js";
        };
        for (const FileSystem::FolderRead& read : repair.read)
            EXPECT_NE(list.find("In " + S(read.folder) + said(read.version)), std::string::npos)
                << row.name << ": " << list;
    }
}

// The words of each box a start's repairs make, as the box shows them (one box per commit, its
// list in the room a box has): each line true, the true one kept where a false one went.
TEST(BarSaveJournal, EachRepairsBoxSaysOnlyWhatIsTrue) {
    const std::string site = "C:\\users\\someone\\My Documents\\Barwright\\Web sites\\The village news\\Site";
    const std::string project = "C:\\Program Files\\Quor\\Barwright\\TWTemplates\\Default (Project)";
    const std::string moved = "C:\\Program Files\\Quor\\Barwright\\TWTemplates\\Moved (Project)";
    const auto paths = [](const std::string& folder, std::initializer_list<const char*> names) {
        std::vector<CString> list;
        for (const char* name : names)
            list.push_back((folder + "\\" + name).c_str());
        return list;
    };
    // A folder as the repair read it: names, all of one version.
    const auto reading = [](const std::string& folder, std::initializer_list<const char*> names,
                            FileSystem::FolderRead::Version version = FileSystem::FolderRead::kEarlier) {
        FileSystem::FolderRead read;
        read.folder = folder.c_str();
        read.version = version;
        for (const char* name : names)
            (version == FileSystem::FolderRead::kSaves ? read.saves : read.earlier).push_back(name);
        return read;
    };
    // Where the files of a commit left as found are: more lines than a box shows.
    std::vector<FileSystem::FolderRead> state;
    for (int line = 1; line <= 20; ++line) {
        state.emplace_back();
        state.back().folder = (site + "\\part " + std::to_string(line)).c_str();
        state.back().earlier = {("mybar_b" + std::to_string(line) + ".gif").c_str()};
    }
    const struct {
        const char* name;
        std::vector<FileSystem::Repair> repairs;  // as the start's visits made them
        std::size_t room;
        bool inPart;                      // told as put right in some of its folders only
        std::vector<std::string> said;    // lines (or their beginnings) the box holds
        std::vector<std::string> unsaid;  // and what it must not hold
    } rows[] = {
        {"only the project moved: the site put right, the project where it is now",
         {[&] {
              FileSystem::Repair r;
              r.commit = "c1";
              r.acted = true;
              r.read = {reading(site, {"news.html", "mybar.js"})};
              r.unreached = paths(project, {"mybar_off.qtw.~jnl1-2"});
              return r;
          }(),
          [&] {
              FileSystem::Repair r;
              r.commit = "c1";
              r.acted = true;
              r.read = {reading(moved, {"mybar_off.qtw"})};
              // Both of the project's journals were found there: the folder is told once.
              r.foundMoved = {{(project + "\\mybar_off.qtw.~jnl1-2").c_str(), (moved + "\\mybar_off.qtw.~jnl1-2").c_str()},
                              {(project + "\\QTWTypes.twt.~jnl1-3").c_str(), (moved + "\\QTWTypes.twt.~jnl1-3").c_str()}};
              return r;
          }()},
         720,
         false,
         {"In " + site + ": the earlier version of news.html, mybar.js", "In " + moved + ": the earlier version of mybar_off.qtw",
          "Found where it is now: " + moved + " (it was " + project + ")"},
         {"Not found where it was expected", "but not in", "needs nothing if it was deleted"}},
        {"the project moved and not found: the site put right only",
         {[&] {
              FileSystem::Repair r;
              r.commit = "c1";
              r.acted = true;
              r.read = {reading(site, {"news.html", "mybar.js"})};
              r.unreached = paths(project, {"mybar_off.qtw.~jnl1-2"});
              return r;
          }()},
         720,
         true,
         {"Not found where it was expected: " + project, "In " + site + ": the earlier version of news.html, mybar.js"},
         {"Found where it is now"}},
        {"records left as found in two folders, with more lines of where the files are than fit",
         {[&] {
              FileSystem::Repair r;
              r.commit = "c2";
              r.left = paths(site, {"news.html.~jnl1-2", "mybar.js.~jnl1-3"});
              for (const CString& each : paths(project, {"mybar_off.qtw.~jnl1-4", "mybar_on.qtw.~jnl1-5"}))
                  r.left.push_back(each);
              r.why = FileSystem::kLeftChanged;
              r.read = state;
              r.leftNote = "C:\\users\\someone\\Local Settings\\Application Data\\Barwright\\Saves\\Left as found.log";
              return r;
          }()},
         720,
         false,
         {"Left as found in " + site + ": ", "Left as found in " + project + ": ", "... and "},
         {"4 files in 2 folders"}},
        {"two folders left as found: each folder's line, though names are cut",
         {[&] {
              FileSystem::Repair r;
              r.commit = "c4";
              r.left = paths(site, {"mybar.js.~jnlsbl4j6t197fstp9t"});
              for (const CString& each : paths(project, {"mybar_off.qtw.~jnlr51lku1jsvs9ujcq"}))
                  r.left.push_back(each);
              r.why = FileSystem::kLeftElsewhere | FileSystem::kLeftDisagree;
              r.read = {reading(site, {"news.html", "mybar.js", "mybar_b1.gif"}, FileSystem::FolderRead::kSaves),
                        reading(project, {"mybar_off.qtw", "mybar_on.qtw", "mybar_over.qtw"})};
              for (const char* name : {"mybar_off.qtw", "mybar_on.qtw", "mybar_over.qtw"})
                  r.read[1].aside.push_back(CString(name) + " (the save's version is in " + name + ".~tmpqr1l4dv14u5vkuoj)");
              r.leftNote = "C:\\users\\someone\\Local Settings\\Application Data\\Barwright\\Saves\\Left as found.log";
              return r;
          }()},
         720,
         false,
         {"In " + site + ": the save's version of news.html", "In " + project + ": the earlier version of mybar_off.qtw"},
         {"more folders"}},
        {"records left as found in a small room: names before counts",
         {[&] {
              FileSystem::Repair r;
              r.commit = "c2";
              r.left = paths(site, {"news.html.~jnl1-2", "mybar.js.~jnl1-3"});
              for (const CString& each : paths(project, {"mybar_off.qtw.~jnl1-4", "mybar_on.qtw.~jnl1-5"}))
                  r.left.push_back(each);
              r.why = FileSystem::kLeftChanged;
              return r;
          }()},
         60,
         false,
         {"Left as found in " + site + ": news.html.~jnl1-2 and 1 more",
          "Left as found in " + project + ": mybar_off.qtw.~jnl1-4 and 1 more"},
         {" files"}},
        {"files put right, in a small room: names before counts",
         {[&] {
              FileSystem::Repair r;
              r.commit = "c3";
              r.finished = true;
              r.acted = true;
              r.read = {reading(site, {"news.html", "mybar.js"}, FileSystem::FolderRead::kSaves)};
              return r;
          }()},
         40,
         false,
         {"In " + site + ": the save's version of news.html and 1 more"},
         {" files", "Removed from"}},
    };
    for (const auto& row : rows) {
        const std::vector<FileSystem::Repair> boxes = FileSystem::OneRepairPerCommit(row.repairs);
        ASSERT_EQ(boxes.size(), 1u) << row.name;
        EXPECT_EQ(boxes[0].acted && FileSystem::HeadlineOf(boxes[0]) == FileSystem::Headline::kLeftAsFound, row.inPart)
            << row.name;
        const std::string list = S(FileSystem::RepairFileList(boxes[0], row.room));
        for (const std::string& line : row.said) {
            EXPECT_NE(list.find(line), std::string::npos) << row.name << ": no \"" << line << "\" in\n" << list;
        }
        for (const std::string& line : row.unsaid) {
            EXPECT_EQ(list.find(line), std::string::npos) << row.name << ": \"" << line << "\" in\n" << list;
        }
        // Every path as the user can copy it.
        EXPECT_EQ(list.find("\\ "), std::string::npos) << row.name << ": " << list;
        // No line twice.
        std::vector<std::string> lines;
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t end = std::min(list.find('\n', at), list.size());
            const std::string line = list.substr(at, end - at);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 0) << row.name << ": twice \"" << line << "\" in\n" << list;
            lines.push_back(line);
            at = end + 1;
        }
    }
}

// A commit whose every new file was in place is finished by the repair whatever the folder
// holds by then: a new file that had no older one is never taken away.
TEST(SaveJournal, AMarkedCommitIsFinishedNeverUndone) {
    ScratchFolder dir;
    WriteOld(dir);
    g_stopAt = 7;  // journal, three aside, three in place, the mark
    FileSystem::SetCommitStopForTesting(StopAt);
    EXPECT_FALSE(RunSave(dir));
    FileSystem::SetCommitStopForTesting(nullptr);
    ASSERT_TRUE(FileSystem::RemoveFile(dir / "bar_on.qtw"));  // gone since, whatever took it
    const std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
    ASSERT_EQ(repairs.size(), 1u);
    if (!FileSystem::IdentityProven(FileSystem::FolderIdentity(dir.Path()))) {
        // A folder that cannot show it is the one the journal was written in, its files as no
        // step of the save leaves them: nothing moves, and the user is told.
        EXPECT_FALSE(repairs[0].finished);
        EXPECT_FALSE(repairs[0].left.empty());
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
        return;
    }
    EXPECT_TRUE(repairs[0].finished);
    EXPECT_EQ(dir.Read("bar_over.qtw"), "new over");
    EXPECT_EQ(dir.Read("bar_off.qtw"), "new off");
    EXPECT_EQ(dir.Read("bar_on.qtw"), "old on");  // its old file rather than nothing
    EXPECT_TRUE(dir.Leftovers().empty());
}

// A commit's journal records what the commit was where it is not a save (a copy of the template
// library), and the repair of it after a crash says so, put back or finished; a journal that
// records nothing of it (as every save's does) is a save's. A name no commit records is refused.
TEST(SaveJournal, TheRepairOfACommitSaysWhatTheCommitWas) {
    const struct {
        const char* what;  // as the batch records it; empty: a save
        int stop;          // journal, three aside, three in place, the mark
        bool finished;
    } cases[] = {
        {"", 2, false},
        {"", 7, true},
        {FileSystem::kCommitOfLibraryCopy, 2, false},
        {FileSystem::kCommitOfLibraryCopy, 7, true},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        WriteOld(dir);
        g_stopAt = c.stop;
        FileSystem::SetCommitStopForTesting(StopAt);
        {
            FileSystem::ReplacementBatch batch;
            if (*c.what)
                batch.RecordAs(c.what);
            for (const Save& file : kSave) {
                if (file.after)
                    FileSystem::WriteWholeFile(dir / file.name, file.after, std::strlen(file.after));
                else
                    batch.AddRemoval(dir / file.name);
            }
            EXPECT_FALSE(batch.Commit());
        }
        FileSystem::SetCommitStopForTesting(nullptr);
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        ASSERT_EQ(repairs.size(), 1u) << c.what << " " << c.stop;
        EXPECT_EQ(repairs[0].what, c.what) << c.stop;
        EXPECT_EQ(repairs[0].finished, c.finished) << c.what << " " << c.stop;
        EXPECT_EQ(State(dir), c.finished ? "new" : "old") << c.what << " " << c.stop;
    }
    // Only a word of the form a commit records goes into a journal.
    std::vector<FileSystem::JournalEntry> entries(1);
    ScratchFolder dir;
    entries[0].target = dir / "a.qtw";
    entries[0].temporary = dir / "a.qtw.~tmp1-1";
    entries[0].fresh.size = 1;
    FileSystem::JournalFrame frame;
    frame.nonce = "0123456789abcdef";
    frame.self = dir / "a.qtw.~jnl1-1";
    frame.identity = "12ab";
    std::string text;
    frame.what = FileSystem::kCommitOfLibraryCopy;
    ASSERT_TRUE(FileSystem::FormatJournal(dir.Path(), frame, entries, text));
    for (const char* what : {"Library copy", "library-copy\tfile", "library-copy-with-a-name-far-too-long"}) {
        frame.what = what;
        EXPECT_FALSE(FileSystem::FormatJournal(dir.Path(), frame, entries, text)) << what;
    }
    // The line a repair appends to a first journal it keeps for the commit's other folders counts
    // the record of what the commit is too: the journal still reads, and reads its way.
    for (const std::string& what : {std::string(), std::string(FileSystem::kCommitOfLibraryCopy)}) {
        frame.what = what;
        ASSERT_TRUE(FileSystem::FormatJournal(dir.Path(), frame, entries, text)) << what;
        FileSystem::Journal read;
        ASSERT_TRUE(FileSystem::ParseJournal(dir.Path(), text.data(), text.size(), read)) << what;
        for (const bool completed : {false, true}) {
            const std::string kept = text + FileSystem::JournalKeptWay(read, completed);
            FileSystem::Journal again;
            ASSERT_TRUE(FileSystem::ParseJournal(dir.Path(), kept.data(), kept.size(), again)) << what << completed;
            EXPECT_EQ(again.kept, completed ? FileSystem::KeptWay::kCompleted : FileSystem::KeptWay::kPutBack)
                << what << completed;
            EXPECT_EQ(again.what, what);
        }
    }
}

// A journal restored on its own (from a backup taken while its save ran, or copied alone) onto a
// folder whose files are whole: nothing of the folder moves and nothing untrue is said. A file
// whose new bytes are its old ones tells nothing of how far the save got; where the files say the
// other way from the journal's mark, the journal is left and told.
TEST(SaveJournal, AJournalRestoredAloneMovesNothingAndSaysNothingUntrue) {
    static const Save kWithSame[] = {
        {"bar_off.qtw", "old off", "new off"},  {"bar_on.qtw", "old on", "new on"},
        {"bar_over.qtw", nullptr, "new over"},  {"bar_cap.qtw", "old cap", nullptr},
        {"bar_same.qtw", "same", "same"},  // written again as it was
    };
    const struct {
        const char* name;
        int stopAt;    // where the journal was taken: before the mark, or with it
        bool newSite;  // the folder holds the save's files whole (else the earlier ones)
        const char* told;  // "": nothing; "left": left as found, unsettled; "new": completed
    } rows[] = {
        {"an unmarked journal onto the earlier files", 0, false, ""},
        {"an unmarked journal onto the earlier files, all of them in place", 8, false, ""},
        {"a marked journal onto the earlier files", 9, false, "left"},
        {"an unmarked journal onto the save's files", 0, true, "new"},
        {"a marked journal onto the save's files", 9, true, "new"},
    };
    for (const auto& row : rows) {
        ScratchFolder dir;
        WriteOld(dir, kWithSame);
        g_stopAt = row.stopAt;
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(RunSave(dir, kWithSame)) << row.name;
        FileSystem::SetCommitStopForTesting(nullptr);
        FileSystem::Finder finder;
        CString journal;
        FileSystem::Status status;
        ASSERT_TRUE(finder.First(dir / "*.~jnl*", journal, status)) << row.name;
        finder.Close();
        const std::string bytes = dir.Read(journal.GetString());
        // The folder whole again, and the journal back alone.
        FileSystem::RecoverFolder(dir.Path());
        if (row.newSite)
            EXPECT_TRUE(RunSave(dir, kWithSame)) << row.name;
        else
            for (const Save& file : kWithSame)
                if (file.before)
                    dir.Write(file.name, file.before);
                else
                    FileSystem::RemoveFile(dir / file.name);
        ASSERT_EQ(State(dir, kWithSame), row.newSite ? "new" : "old") << row.name;
        dir.Write(journal.GetString(), bytes);
        std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        std::map<std::string, std::string> after = FolderSnapshot(dir.Path());
        before.erase(journal.GetString());
        const bool journalStays = after.erase(journal.GetString()) > 0;
        EXPECT_EQ(after, before) << row.name;
        std::string told = std::string(row.told);
        // A folder that cannot show it is the journal's own, whose files stand as no step of the
        // save leaves them (the save's staged files are gone): left as found, told.
        if (told.empty() && !FileSystem::IdentityProven(FileSystem::FolderIdentity(dir.Path())))
            told = "left";
        if (told.empty()) {
            EXPECT_TRUE(repairs.empty()) << row.name;
        } else {
            ASSERT_EQ(repairs.size(), 1u) << row.name;
            EXPECT_EQ(repairs[0].finished, told == "new") << row.name;
            EXPECT_EQ(!repairs[0].left.empty(), told == "left") << row.name;
            EXPECT_EQ(journalStays, told == "left") << row.name;
            if (told == "left") {
                EXPECT_EQ(repairs[0].why, FileSystem::kLeftUnsettled) << row.name;
                EXPECT_FALSE(repairs[0].acted) << row.name;
            }
        }
    }
}

// The installation's key lost after a kill (the profile folder deleted, only the key removed, or
// another installation's put in its place): the journal is not one this installation can vouch
// for, yet before its mark the folder goes wholly back to how it was where every file answers what
// the journal records (each new file kept under its working name), and past it nothing moves;
// nothing is removed or overwritten, and one box says which version each file holds.
TEST(SaveJournal, AJournalWhoseKeyIsLostPutsBackEveryFileUnderItsName) {
    const struct {
        const char* name;
        int stopAt;  // journal, three aside, three in place, the mark, three old ones removed
    } kills[] = {{"two set aside", 2}, {"all aside, one in place", 4}, {"after the mark", 7}, {"one old removed", 8}};
    for (const auto& kill : kills) {
        for (const char* key : {"profile folder gone", "key removed", "another installation's key"}) {
            ScratchFolder dir, profile;
            WriteOld(dir);
            g_stopAt = kill.stopAt;
            FileSystem::SetCommitStopForTesting(StopAt);
            EXPECT_FALSE(RunSave(dir));
            FileSystem::SetCommitStopForTesting(nullptr);
            const std::string what = std::string(kill.name) + ", " + key;
            if (std::strcmp(key, "another installation's key") == 0)
                profile.Write("Installation key.txt", std::string(64, 'a') + "\n");
            FileSystem::SetInstallationKeyFolder(std::strcmp(key, "profile folder gone") == 0 ? profile / "gone"
                                                                                               : profile.Path());
            const std::vector<FileSystem::Repair> repairs = FileSystem::OneRepairPerCommit(FileSystem::RecoverFolder(dir.Path()));
            FileSystem::SetInstallationKeyFolder(TestKeyFolder());
            // Wholly as before the save while it had not reached its mark; past it, wholly as the
            // save left it (no file it removed comes back).
            EXPECT_EQ(State(dir), kill.stopAt < 7 ? "old" : "new") << what;
            ASSERT_EQ(repairs.size(), 1u) << what;
            EXPECT_EQ(repairs[0].why, FileSystem::kLeftNotOurs) << what;
            EXPECT_FALSE(repairs[0].acted) << what;
            const std::string list = S(FileSystem::RepairFileList(repairs[0], 4000));
            EXPECT_NE(list.find("Why: its record cannot be read as one this installation wrote"), std::string::npos)
                << list;
            // The box says what the folder holds now: back as before the save, or the save's.
            EXPECT_EQ(FileSystem::HeadlineOf(repairs[0]), kill.stopAt < 7 ? FileSystem::Headline::kRolledBack
                                                                          : FileSystem::Headline::kFinished)
                << what << "\n" << list;
            if (kill.stopAt == 2) {
                EXPECT_EQ(State(dir), "old") << what;
                EXPECT_NE(list.find("In " + S(dir.Path()) + ": the earlier version of bar_off.qtw, bar_on.qtw"),
                          std::string::npos)
                    << list;
            }
            EXPECT_EQ(CountFiles(dir / "*.~jnl*"), 1) << what;  // the journal stays, named
        }
    }
}

// A folder's reading names each file once, under the version it holds; a file the save did not
// change (its two versions the same bytes) goes with the folder's version, never told as the
// save's in a folder put back.
TEST(SaveJournal, AReadingTellsAnUnchangedFileWithItsFolder) {
    const ScratchFolder dir;
    const auto check = [&](const char* bytes) {
        const CString path = dir.Write("probe", bytes);
        FileSystem::FileCheck found;
        EXPECT_TRUE(FileSystem::CheckFile(path, found));
        EXPECT_TRUE(FileSystem::RemoveFile(path));
        return found;
    };
    std::vector<FileSystem::JournalEntry> entries(2);
    for (const auto& [i, name] : {std::make_pair(0, "mybar.js"), std::make_pair(1, "mybar_cap.gif")}) {
        entries[i].target = dir / name;
        entries[i].temporary = dir / (std::string(name) + ".~tmp0123456789abcdef").c_str();
        entries[i].aside = dir / (std::string(name) + ".~old0123456789abcdef").c_str();
    }
    entries[0].fresh = check("new script");
    entries[0].old = check("old script");
    entries[1].fresh = entries[1].old = check("the cap");
    dir.Write("mybar_cap.gif", "the cap");
    for (const bool putBack : {true, false}) {
        dir.Write("mybar.js", putBack ? "old script" : "new script");
        const FileSystem::FolderRead read = FileSystem::ReadBack(dir.Path(), entries);
        EXPECT_EQ(read.version, putBack ? FileSystem::FolderRead::kEarlier : FileSystem::FolderRead::kSaves);
        EXPECT_EQ(S(FileSystem::ReadLine(read)), "In " + S(dir.Path()) + (putBack ? ": the earlier" : ": the save's") +
                                                     " version of mybar.js, mybar_cap.gif");
    }
}

// Files of the user's named like a save's record (of either form), whatever they hold, twenty of
// them in five folders: nothing is removed or changed, the start tells of them in one box at most,
// naming each once, never as a save cut short; a second start says nothing more.
TEST(SaveJournal, FilesNamedLikeRecordsAreLeftAndToldTogetherOnce) {
    const std::string kHolds[] = {"", "journal\n", "1\tnot\tsigned\n", std::string("\0\x01\xff", 3), "x"};
    const char* const kNames[] = {"mybar.js.~jnlkqbpnvumtsrabcd1", "mybar_b1.gif.~jnl7ab1c-30",
                                  "page.html.~jnlaaaaaaaaaaaaaaaa", "notes.txt.~jnl0123456789abcdef"};
    const ScratchFolder root, notes;
    std::vector<CString> folders;
    for (int f = 0; f < 5; ++f) {
        folders.push_back(root / ("folder " + std::to_string(f)).c_str());
        ASSERT_TRUE(FileSystem::CreateFolder(folders.back()));
        for (int n = 0; n < 4; ++n)
            root.Write(("folder " + std::to_string(f) + "\\" + kNames[n]).c_str(), kHolds[(f + n) % 5]);
    }
    std::vector<std::map<std::string, std::string>> before;
    for (const CString& folder : folders)
        before.push_back(FolderSnapshot(folder));
    FileSystem::SetCommitNotesFolder(notes.Path());
    for (int start = 0; start < 2; ++start) {
        std::vector<FileSystem::Repair> repairs;
        for (const CString& folder : folders) {
            const std::vector<FileSystem::Repair> more = FileSystem::RecoverFolder(folder);
            repairs.insert(repairs.end(), more.begin(), more.end());
        }
        const std::vector<FileSystem::Repair> boxes = FileSystem::OneRepairPerCommit(repairs);
        if (start == 1) {
            EXPECT_TRUE(boxes.empty()) << "told again";
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(FileSystem::HeadlineOf(boxes[0]), FileSystem::Headline::kRecordsNotOurs);
        const std::string list = S(FileSystem::RepairFileList(boxes[0], 100000));
        // One line names them all, each once, by folder.
        EXPECT_EQ(list.substr(0, list.find('\n')).find("Left as they are: in "), 0u) << list;
        for (const CString& folder : folders)
            for (const char* name : kNames) {
                const std::string line = list.substr(0, list.find('\n'));
                const std::size_t at = line.find(S(folder) + ":");
                ASSERT_NE(at, std::string::npos) << list;
                const std::string its = line.substr(at, line.find(";", at) - at);
                EXPECT_NE(its.find(name), std::string::npos) << name << ": " << list;
                EXPECT_EQ(its.find(name), its.rfind(name)) << name << ": " << list;
            }
        EXPECT_EQ(list.find("save was"), std::string::npos) << list;
    }
    FileSystem::SetCommitNotesFolder(CString());
    for (std::size_t f = 0; f < folders.size(); ++f)
        EXPECT_EQ(FolderSnapshot(folders[f]), before[f]) << S(folders[f]);
}

// The same, a file of the save changed since by the user (the new file in place, or an old one
// not yet set aside): the folder cannot go wholly back (that file does not answer what the
// journal records), so nothing in it moves, not even the old files whose places are free.
TEST(SaveJournal, AJournalWhoseKeyIsLostMovesNothingWhereOneFileChanged) {
    const struct {
        const char* label;
        int stopAt;
        const char* changed;  // nullptr: the new file in place
    } kCases[] = {
        {"all aside, one in place, that one changed", 4, nullptr},
        {"two set aside, the old one still in place changed", 2, "bar_cap.qtw"},
    };
    for (const auto& c : kCases) {
        ScratchFolder dir, profile;
        WriteOld(dir);
        g_stopAt = c.stopAt;
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(RunSave(dir)) << c.label;
        FileSystem::SetCommitStopForTesting(nullptr);
        std::string changed = c.changed ? c.changed : "";
        if (!c.changed)
            for (const char* name : {"bar_off.qtw", "bar_on.qtw", "bar_over.qtw"})
                if (CFileUtils::FileExists(dir / name))
                    changed = name;
        ASSERT_TRUE(CFileUtils::FileExists(dir / changed.c_str())) << c.label;
        dir.Write(changed.c_str(), "the user's edit");
        const std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
        profile.Write("Installation key.txt", std::string(64, 'a') + "\n");
        FileSystem::SetInstallationKeyFolder(profile.Path());
        FileSystem::RecoverFolder(dir.Path());
        FileSystem::SetInstallationKeyFolder(TestKeyFolder());
        EXPECT_EQ(FolderSnapshot(dir.Path()), before) << c.label;
    }
}

// A commit left as found with many files in many folders: its message still fits a screen (at
// most the room given, and a bounded number of lines) and names the journals' folders, not a bare
// count; where each file's versions are is kept whole in the left-as-found note, which the
// message names.
TEST(BarSaveJournal, ALongRepairMessageFitsTheScreenAndNamesItsNote) {
    ScratchFolder notes;
    FileSystem::SetCommitNotesFolder(notes.Path());
    FileSystem::Repair repair;
    repair.left = {"C:\\Users\\someone\\Sites\\my site\\mybar.js.~jnl1a2b-3",
                   "C:\\Users\\someone\\Barwright\\Projects\\Default (Project)\\mybar_off.qtw.~jnl1a2b-4"};
    repair.why = FileSystem::kLeftChanged;
    for (int folder = 0; folder < 20; ++folder) {
        FileSystem::FolderRead read;
        read.folder.Format("C:\\Users\\someone\\Sites\\my site\\part %d", folder);
        read.saves = {("mybar_b" + std::to_string(folder) + ".gif").c_str(),
                      ("mybar_b" + std::to_string(folder) + "-over.gif").c_str()};
        read.earlier = {"mybar.js"};
        repair.read.push_back(read);
    }
    std::vector<FileSystem::Repair> told;
    FileSystem::ReportRepair(repair, told);
    FileSystem::SetCommitNotesFolder(CString());
    ASSERT_EQ(told.size(), 1u);
    const std::string list = S(FileSystem::RepairFileList(told[0], 720));
    EXPECT_LE(list.size(), 900u) << list;
    EXPECT_LE(std::count(list.begin(), list.end(), '\n'), 22) << list;
    EXPECT_NE(list.find("Left as found in C:\\Users\\someone\\Sites\\my site: mybar.js.~jnl1a2b-3"), std::string::npos)
        << list;
    EXPECT_EQ(list.find(" files in "), std::string::npos) << list;
    EXPECT_NE(list.find("This list is kept in " + S(notes / "Left as found.log")), std::string::npos) << list;
    const std::string note = notes.Read("Left as found.log");
    for (const FileSystem::FolderRead& read : repair.read)
        EXPECT_NE(note.find(S(FileSystem::ReadLine(read))), std::string::npos) << S(FileSystem::ReadLine(read));
}

// The same for a bar's save across its site and project folders, stopped after every step (before
// any new file is in place, while they go in, after the mark), its key then lost or replaced: a
// new bar's first save into the site's existing page, and a bar saved again over itself. Each
// folder is wholly as before the save or wholly as it left it, never a mix, and the two agree:
// before the mark both go back, the save's own version of each file kept under its working name;
// once the commit may have passed its mark nothing moves (no file the save removed comes back).
// Nothing is lost, and the start tells it once; the next start says nothing and moves nothing.
TEST(BarSaveJournal, AKeyLostAfterAStopAtAnyStepLeavesEachFolderWhollyOldOrWhollyNew) {
    static const Save kPageSite[] = {
        {"news.html", "<body>the page", "<body>the page and its bar"},
        {"mybar.js", nullptr, "new js"},
        {"mybar_b1.gif", nullptr, "new b1"},
        {"mybar_b1-over.gif", nullptr, "new b1 over"},
    };
    static const Save kPageProject[] = {
        {"mybar_off.qtw", nullptr, "new off"},
        {"mybar_on.qtw", nullptr, "new on"},
    };
    const auto contains = [](const ScratchFolder& dir, const char* bytes) {
        const std::map<std::string, std::string> files = FolderSnapshot(dir.Path());
        return std::any_of(files.begin(), files.end(),
                           [&](const auto& file) { return dir.Read(file.first.c_str()) == bytes; });
    };
    bool sawOld = false, sawNew = false;
    for (const bool firstSave : {true, false}) {
        const Save* siteFiles = firstSave ? kPageSite : kSiteSave;
        const Save* projectFiles = firstSave ? kPageProject : kSave;
        const std::size_t siteCount = firstSave ? std::size(kPageSite) : std::size(kSiteSave);
        const std::size_t projectCount = firstSave ? std::size(kPageProject) : std::size(kSave);
        // (Under Wine, where a step costs some tens of times more, every third: still before any new
        // file is in place, while they go in, and after the mark.)
#ifdef _WIN32
        const int stride = 3;
#else
        const int stride = 1;
#endif
        for (int step = 0;; step += stride) {
            bool committed = false;
            // (The key's loss and the folders' order take turns step by step: every step of each
            // save is tried, each way of losing the key at every other one.)
            const char* const keys[] = {"profile folder gone", "another installation's key"};
            {
                const char* key = keys[step % 2];
                {
                    const bool siteFirst = (step / 2) % 2 == 0;
                    const std::string what = std::string(firstSave ? "first save" : "saved again") + ", step " +
                                             std::to_string(step) + ", " + key + (siteFirst ? "" : ", project first");
                    ScratchFolder notes, site, project, profile;
                    for (std::size_t i = 0; i < siteCount; ++i)
                        if (siteFiles[i].before)
                            site.Write(siteFiles[i].name, siteFiles[i].before);
                    for (std::size_t i = 0; i < projectCount; ++i)
                        if (projectFiles[i].before)
                            project.Write(projectFiles[i].name, projectFiles[i].before);
                    g_stopAt = step;
                    FileSystem::SetCommitStopForTesting(StopAt);
                    {
                        FileSystem::JointCommit joint;
                        const auto write = [](const ScratchFolder& dir, const Save* files, std::size_t count) {
                            FileSystem::ReplacementBatch batch;
                            for (std::size_t i = 0; i < count; ++i) {
                                if (files[i].after)
                                    FileSystem::WriteWholeFile(dir / files[i].name, files[i].after,
                                                               std::strlen(files[i].after));
                                else
                                    batch.AddRemoval(dir / files[i].name);
                            }
                            return batch.Commit();
                        };
                        committed = write(site, siteFiles, siteCount) && write(project, projectFiles, projectCount) &&
                                    joint.Commit();
                    }
                    FileSystem::SetCommitStopForTesting(nullptr);
                    if (committed)
                        break;
                    if (std::strcmp(key, "another installation's key") == 0)
                        profile.Write("Installation key.txt", std::string(64, 'a') + "\n");
                    FileSystem::SetInstallationKeyFolder(std::strcmp(key, "profile folder gone") == 0 ? profile / "gone"
                                                                                                       : profile.Path());
                    FileSystem::SetCommitNotesFolder(notes.Path());
                    const auto start = [&]() {
                        std::vector<FileSystem::Repair> repairs;
                        for (const ScratchFolder* dir : siteFirst ? std::vector<const ScratchFolder*>{&site, &project}
                                                                  : std::vector<const ScratchFolder*>{&project, &site})
                            for (const FileSystem::Repair& repair : FileSystem::RecoverFolder(dir->Path()))
                                repairs.push_back(repair);
                        return FileSystem::OneRepairPerCommit(repairs);
                    };
                    const std::vector<FileSystem::Repair> told = start();
                    const std::string siteState = StateOf(site, siteFiles, siteCount);
                    const std::string projectState = StateOf(project, projectFiles, projectCount);
                    EXPECT_NE(siteState, "mixed") << what;
                    EXPECT_EQ(siteState, projectState) << what;
                    sawOld |= siteState == "old";
                    sawNew |= siteState == "new";
                    // Nothing lost: the earlier version of each file while the folder is old, and
                    // the save's version (in place, or under its working name) wherever the save had
                    // written it.
                    for (const auto& folder : {std::make_tuple(&site, siteFiles, siteCount),
                                               std::make_tuple(&project, projectFiles, projectCount)})
                        for (std::size_t i = 0; i < std::get<2>(folder); ++i) {
                            const Save& file = std::get<1>(folder)[i];
                            if (file.before && siteState == "old") {
                                EXPECT_TRUE(contains(*std::get<0>(folder), file.before)) << file.name << ", " << what;
                            }
                            if (file.after) {
                                EXPECT_TRUE(contains(*std::get<0>(folder), file.after)) << file.name << ", " << what;
                            }
                        }
                    ASSERT_EQ(told.size(), 1u) << what;
                    EXPECT_FALSE(told[0].acted) << what;
                    const std::string list = S(FileSystem::RepairFileList(told[0], 100000));
                    EXPECT_NE(list.find("Why: its record cannot be read as one this installation wrote"),
                              std::string::npos)
                        << what << "\n" << list;
                    // Told once; nothing moves at the next start.
                    const std::map<std::string, std::string> siteAfter = FolderSnapshot(site.Path()),
                                                             projectAfter = FolderSnapshot(project.Path());
                    EXPECT_TRUE(start().empty()) << what;
                    EXPECT_EQ(FolderSnapshot(site.Path()), siteAfter) << what;
                    EXPECT_EQ(FolderSnapshot(project.Path()), projectAfter) << what;
                    FileSystem::SetCommitNotesFolder(CString());
                    FileSystem::SetInstallationKeyFolder(TestKeyFolder());
                }
                if (committed)
                    break;
            }
            if (committed || step > 60)
                break;
        }
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

#ifndef _WIN32
// The folder a repair holds is the one its journal was written in, compared once it is held: a
// folder swapped in at the journal's path at any moment of the repair (the original moved away,
// a copy of it, journal and all, made where it was) is never acted on, wherever the swap falls.
TEST(SaveJournal, AFolderSwappedInAtAnyMomentOfTheRepairIsNeverActedOn) {
    int swapped = 0;
    for (int at = 1;; ++at) {
        ScratchFolder root;
        ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
        ScratchFolder& dir = root;
        const CString site = dir / "site";
        for (const Save& file : kSave)
            if (file.before)
                dir.Write((std::string("site\\") + file.name).c_str(), file.before);
        g_stopAt = 4;  // all aside, one in place: back, the new file removed
        FileSystem::SetCommitStopForTesting(StopAt);
        {
            FileSystem::ReplacementBatch batch;
            for (const Save& file : kSave) {
                const CString target = site + "\\" + file.name;
                if (file.after)
                    FileSystem::WriteWholeFile(target, file.after, std::strlen(file.after));
                else
                    batch.AddRemoval(target);
            }
            EXPECT_FALSE(batch.Commit());
        }
        FileSystem::SetCommitStopForTesting(nullptr);
        std::map<std::string, std::string> made;  // the copy's names and bytes as it was made
        bool done = false;
        {
            HookedCalls hooked;
            SwapHook::swapAt = at;
            SwapHook::swap = [&]() {
                // (Straight to the system: the original moved away, a copy where it was.)
                const std::string from = Native(site), away = Native(dir / "away");
                std::map<std::string, std::string> bytes;
                for (const auto& file : FolderSnapshot(site))
                    bytes[file.first] = dir.Read((std::string("site\\") + file.first).c_str());
                if (std::rename(from.c_str(), away.c_str()) != 0 || ::mkdir(from.c_str(), 0755) != 0)
                    return;
                for (const auto& file : bytes) {
                    std::FILE* f = std::fopen((from + "/" + file.first).c_str(), "wb");
                    if (f) {
                        std::fwrite(file.second.data(), 1, file.second.size(), f);
                        std::fclose(f);
                    }
                }
                made = bytes;
                done = true;
            };
            FileSystem::RecoverFolder(site);
            SwapHook::swap = nullptr;
        }
        if (!done)
            break;  // (past the repair's last call)
        ++swapped;
        std::map<std::string, std::string> now;
        for (const auto& file : FolderSnapshot(site))
            now[file.first] = dir.Read((std::string("site\\") + file.first).c_str());
        EXPECT_EQ(now, made) << "swapped at call " << at;
        ASSERT_LT(at, 5000);
    }
    EXPECT_GT(swapped, 5);
}
#endif

// The repair's rules, each row one that a one-line slip would break: a file moves back only when
// both its size and its sum answer what the journal recorded (through a journal of this
// installation, and one it cannot vouch for, which may only put back); a journal that lost a
// record in both its copies moves nothing; the note of a running program leads nowhere.
TEST(SaveJournal, TheRepairsRulesEachHoldInATable) {
    const std::string old = "<p>the user's page</p>";
    const struct {
        const char* name;
        std::int64_t sizeOff;   // added to the old file's recorded size
        std::uint64_t sumOff;   // added to its recorded sum
        bool vouched;           // a journal of this installation (else another key's)
        bool back;
    } rows[] = {
        {"size and sum answer", 0, 0, true, true},
        {"the size one more", 1, 0, true, false},
        {"the sum one more", 0, 1, true, false},
        {"size and sum answer, another key's journal", 0, 0, false, true},
        {"the size one more, another key's journal", 1, 0, false, false},
        {"the sum one more, another key's journal", 0, 1, false, false},
    };
    for (const auto& row : rows) {
        ScratchFolder dir, otherKey;
        const std::string aside = "news.html.~oldfffffff0-1";
        dir.Write(aside.c_str(), old);
        const std::vector<FileSystem::JournalEntry> entries = {
            {dir / "news.html", CString(), dir / aside.c_str(), {},
             {static_cast<std::int64_t>(old.size()) + row.sizeOff,
              FileSystem::ContentSum(old.data(), old.size()) + row.sumOff}}};
        if (!row.vouched) {
            otherKey.Write("Installation key.txt", std::string(64, 'b') + "\n");
            FileSystem::SetInstallationKeyFolder(otherKey.Path());
        }
        std::string text;
        const bool formatted = FileSystem::FormatJournal(dir.Path(), entries, text);
        FileSystem::SetInstallationKeyFolder(TestKeyFolder());
        ASSERT_TRUE(formatted) << row.name;
        dir.Write("news.html.~jnl1-0", text);  // (the name the journal records as its own)
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        EXPECT_EQ(dir.Read("news.html"), row.back ? old : std::string()) << row.name;
        EXPECT_EQ(dir.Read(aside.c_str()), row.back ? std::string() : old) << row.name;
        ASSERT_EQ(repairs.size(), 1u) << row.name;
        EXPECT_EQ(repairs[0].left.empty(), row.vouched && row.back) << row.name;
    }

    // A record lost in both copies: the journal does not tell all its commit did; nothing moves.
    {
        ScratchFolder dir;
        WriteOld(dir);
        g_stopAt = 2;  // two old files aside
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(RunSave(dir));
        FileSystem::SetCommitStopForTesting(nullptr);
        FileSystem::Finder finder;
        CString journal;
        FileSystem::Status status;
        ASSERT_TRUE(finder.First(dir / "*.~jnl*", journal, status));
        finder.Close();
        std::string text = dir.Read(journal.GetString()), kept;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            if (text.compare(at, 7, "3\tfile\t") != 0)
                kept += text.substr(at, end + 1 - at);
        ASSERT_LT(kept.size(), text.size());
        dir.Write(journal.GetString(), kept);
        const std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].left.size(), 1u);
        EXPECT_FALSE(repairs[0].acted);
    }

    // The note of a program still running: its commit is not cut short; nothing there moves,
    // and the note stays.
    {
        ScratchFolder notes, dir;
        WriteOld(dir);
        g_stopAt = 2;
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(RunSave(dir));
        FileSystem::SetCommitStopForTesting(nullptr);
        OtherProcess other;
        ASSERT_NE(other.Id(), 0u);
        CString id;
        id.Format("%lx", other.Id());
        FileSystem::SetCommitNotesFolder(notes.Path());
        WriteNoteOf(notes, S(id), dir.Path());
        const std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
        EXPECT_TRUE(FileSystem::RecoverNotedFolders().empty());
        FileSystem::SetCommitNotesFolder(CString());
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
        EXPECT_EQ(CountFiles(notes / "*.txt"), 1);
    }
}

// A commit whose undo is blocked (an old file's place taken since) is told at once, with why and
// where each file's bytes are, and once only; it keeps its start-up note, and the start after
// the place is free again puts it right.
TEST(SaveJournal, ABlockedRepairIsToldOnceAndKeepsItsNote) {
    ScratchFolder notes, dir;
    WriteOld(dir);
    FileSystem::SetCommitNotesFolder(notes.Path());
    g_stopAt = 1;  // the first old file set aside
    FileSystem::SetCommitStopForTesting(StopAt);
    EXPECT_FALSE(RunSave(dir));
    FileSystem::SetCommitStopForTesting(nullptr);
    for (const bool folder : {true, false}) {
        // Its place taken: by a folder, or by the user's new file of that name.
        if (folder)
            ASSERT_TRUE(FileSystem::CreateFolder(dir / "bar_off.qtw"));
        else
            dir.Write("bar_off.qtw", "the user's new off");
        const std::vector<FileSystem::Repair> told = FileSystem::RecoverNotedFolders();
        ASSERT_EQ(told.size(), folder ? 1u : 0u);  // (the same journal: told once)
        if (folder) {
            EXPECT_EQ(told[0].why, FileSystem::kLeftChanged);
            EXPECT_FALSE(told[0].acted);
            const std::string list = S(FileSystem::RepairFileList(told[0], 4000));
            EXPECT_NE(list.find("Left as found in " + S(dir.Path())), std::string::npos) << list;
            EXPECT_NE(list.find("bar_off.qtw (its earlier version is in bar_off.qtw.~old"), std::string::npos) << list;
            EXPECT_NE(list.find("Why: a file of this save was changed"), std::string::npos) << list;
            EXPECT_EQ(list.find("another computer"), std::string::npos) << list;
        }
        EXPECT_EQ(CountFiles(notes / "*.txt"), 1);
        EXPECT_EQ(CountFiles(dir / "*.~jnl*"), 1);
        if (folder)
            ASSERT_TRUE(FileSystem::RemoveFolder(dir / "bar_off.qtw"));
        else
            ASSERT_TRUE(FileSystem::RemoveFile(dir / "bar_off.qtw"));
    }
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
    FileSystem::SetCommitNotesFolder(CString());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(State(dir), "old");
    EXPECT_EQ(CountFiles(notes / "*.txt"), 0);
    EXPECT_TRUE(dir.Leftovers().empty());
}

#ifndef _WIN32
// The same for a commit whose journal cannot be written (no folder holds all its files, or the
// journal's name is too long for the folder that would hold it): it is refused before anything
// moves, and the failure names the file it could not write.
TEST(SaveJournal, ACommitWithoutAJournalIsRefused) {
    ScratchFolder dir;
    FileSystem::CreateFolder(dir / "stage.~copy1-1");
    // A name the folder takes, but not with the journal's marker, process and count after it.
    const std::string longName = std::string(246, 'b') + ".qtw";
    const struct {
        const char* label;
        CString staged, target;
        const char* old;      // nullptr: a new file
        bool namesTheTarget;  // else the journal
    } cases[] = {
        {"no common folder", "\\dev\\shm\\bw_staged_a.qtw", dir / "a.qtw", "old a", true},
        {"journal name too long", dir / "stage.~copy1-1\\a.qtw", dir / longName.c_str(), nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string targetName = S(c.target).substr(S(dir.Path()).size() + 1);
        if (c.old)
            dir.Write(targetName.c_str(), c.old);
        std::FILE* file = FileSystem::OpenStream(c.staged, "wb");
        ASSERT_TRUE(file) << c.label;
        std::fputs("new a", file);
        std::fclose(file);
        int steps = 0;
        static int* counted;
        counted = &steps;
        FileSystem::SetCommitStopForTesting([](int) {
            ++*counted;
            return false;
        });
        FileSystem::ReplacementBatch batch;
        batch.AddComplete(c.staged, c.target);
        EXPECT_FALSE(batch.Commit()) << c.label;
        FileSystem::SetCommitStopForTesting(nullptr);
        EXPECT_EQ(steps, 0) << c.label;
        EXPECT_NE(batch.Failure().kind, FileSystem::WriteFailure::kNone) << c.label;
        const std::string failed = S(batch.Failure().path);
        if (c.namesTheTarget)
            EXPECT_EQ(failed, S(c.target)) << c.label;
        else
            EXPECT_EQ(failed.compare(0, S(c.target).size() + 5, S(c.target) + ".~jnl"), 0) << c.label << ": " << failed;
        EXPECT_EQ(CFileUtils::FileExists(c.target), c.old != nullptr) << c.label;
        EXPECT_EQ(dir.Read(targetName.c_str()), c.old ? c.old : "") << c.label;
        FileSystem::RemoveFile(c.staged);
        FileSystem::RemoveFile(c.target);
    }
    FileSystem::RemoveFolder(dir / "stage.~copy1-1");
    EXPECT_EQ(dir.Leftovers(), std::vector<std::string>());
}

// The same bar's save killed at each step in a child process: the next start repairs both
// folders from the note, and they hold one bar.
TEST(BarSaveJournal, AChildKilledDuringTheSaveLeavesOneBarInBothFolders) {
    ScratchFolder notes;
    for (int step = 0; step < 20; ++step) {
        ScratchFolder site, project;
        WriteOld(site, kSiteSave);
        WriteOld(project, kSave);
        ASSERT_TRUE(SaveKilledAt(step, [&]() { RunBarSave(site, project); }, notes.Path())) << step;
        FileSystem::SetCommitNotesFolder(notes.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        ASSERT_LE(repairs.size(), 1u) << step;
        EXPECT_EQ(State(site, kSiteSave), State(project)) << step;
        EXPECT_EQ(State(project), !repairs.empty() && repairs[0].finished ? "new" : "old") << step;
        EXPECT_TRUE(site.Leftovers().empty() && project.Leftovers().empty()) << step;
        EXPECT_EQ(CountFiles(notes / "*.txt"), 0) << step;
    }
}

// Two programs repair one folder at once: the second leaves the first one's repair, and the
// files it works with, alone.
TEST(SaveJournal, ASecondRepairLeavesTheFirstOnesFilesAlone) {
    for (int pause = 0; pause < 4; ++pause) {
        ScratchFolder dir;
        WriteOld(dir);
        // A commit of a program that has ended, stopped half-way (its names carry a dead id).
        ASSERT_TRUE(SaveKilledAt(4, [&dir]() { RunSave(dir); }));
        int status = 0;
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t first = ::fork();
        ASSERT_GE(first, 0);
        if (first == 0) {
            static int readyFd, goFd, pauseAt;
            readyFd = ready[1];
            goFd = go[0];
            pauseAt = pause;
            FileSystem::SetRepairStepForTesting([](int step) {
                if (step == pauseAt) {
                    char c = 'r';
                    (void)!::write(readyFd, &c, 1);
                    (void)!::read(goFd, &c, 1);
                }
            });
            ::_exit(FileSystem::RecoverFolder(dir.Path()).size() == 1 ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        const std::vector<std::string> during = dir.Leftovers();
        EXPECT_TRUE(FileSystem::RecoverFolder(dir.Path()).empty()) << pause;
        EXPECT_EQ(dir.Leftovers(), during) << pause;
        ASSERT_EQ(::write(go[1], &c, 1), 1);
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << pause;
        EXPECT_EQ(State(dir), "old") << pause;
        EXPECT_TRUE(dir.Leftovers().empty()) << pause;
        ::close(ready[0]);
        ::close(go[1]);
    }
}

// A journal whose names lead through a link, at any component of their path below its folder
// (the folder holding the file or one above it), moves and removes nothing: what the link leads
// to stays as it was, and so does the journal, which the repair names.
TEST(SaveJournal, ARepairNeverGoesThroughALinkBelowItsFolder) {
    const struct {
        const char* link;  // below the journal's folder, leading to the outside folder
        const char* file;  // named by the journal, below the link
    } cases[] = {
        {"sub", "x.qtw"},
        {"a\\sub", "x.qtw"},
        {"a\\b\\sub", "x.qtw"},
        {"sub", "b\\x.qtw"},
        {"a\\sub", "b\\c\\x.qtw"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.link) + "\\" + c.file;
        ScratchFolder outside, dir;
        // The outside folder holds the file where the link's path leads.
        std::string inner = c.file;
        for (std::size_t slash = 0; (slash = inner.find('\\', slash)) != std::string::npos; ++slash)
            ASSERT_TRUE(FileSystem::CreateFolder(outside / inner.substr(0, slash).c_str())) << label;
        const std::vector<std::pair<std::string, std::string>> theirs = {
            {inner, "theirs"},
            {inner + ".~tmpfffffff0-1", "their temporary"},
            {inner + ".~oldfffffff0-2", "their old"},
        };
        for (const auto& file : theirs)
            outside.Write(file.first.c_str(), file.second);
        const std::string linked = c.link;
        for (std::size_t slash = 0; (slash = linked.find('\\', slash)) != std::string::npos; ++slash)
            ASSERT_TRUE(FileSystem::CreateFolder(dir / linked.substr(0, slash).c_str())) << label;
        ASSERT_EQ(::symlink(Native(outside.Path()).c_str(), Native(dir / c.link).c_str()), 0) << label;
        const std::string journal = "Barwright batch 1\n" + label + "\t" + label + ".~tmpfffffff0-1\t" + label +
                                    ".~oldfffffff0-2\nend\n";
        dir.Write("x.qtw.~jnlfffffff0-3", journal);
        // Left as found, and named.
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        ASSERT_EQ(repairs.size(), 1u) << label;
        EXPECT_FALSE(repairs[0].acted) << label;
        ASSERT_EQ(repairs[0].left.size(), 1u) << label;
        EXPECT_EQ(S(repairs[0].left[0]), S(dir / "x.qtw.~jnlfffffff0-3")) << label;
        for (const auto& file : theirs)
            EXPECT_EQ(outside.Read(file.first.c_str()), file.second) << label << ": " << file.first;
        EXPECT_EQ(dir.Read("x.qtw.~jnlfffffff0-3"), journal) << label;
    }
}
#endif

// Every new file reaches the disk before it takes its place, a batch's journal before anything
// moves and again with its mark, and a save starts only the threads its files need. (The log
// has a flush only once the system said it was done.)
TEST(SaveJournal, EveryNewFileIsFlushedBeforeItTakesItsPlace) {
    struct Case {
        const char* name;
        int files;       // written
        int old;         // of them over an existing file
        int removals;    // existing files removed
        int threads;     // helper threads started
    };
    const Case cases[] = {
        {"one file, no batch", 1, 1, 0, 0},
        // (the journal's flush and its folder's are two pieces of work more)
        {"one new file", 1, 0, 0, 2},
        // (a few old files are removed by the commit's own thread)
        {"three over old ones", 3, 3, 0, 4},
        {"six new files", 6, 0, 0, 7},
        {"nine new files", 9, 0, 0, 7},
        {"two new, one removed", 2, 0, 1, 3},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        std::vector<CString> log;
        for (int i = 0; i < c.old + c.removals; ++i) {
            CString name;
            name.Format("f%d.gif", i);
            dir.Write(name, "old");
        }
        FileSystem::SetDiskLogForTesting(&log);
        const bool batched = std::string(c.name) != "one file, no batch";
        {
            std::unique_ptr<FileSystem::ReplacementBatch> batch(batched ? new FileSystem::ReplacementBatch : nullptr);
            for (int i = 0; i < c.files; ++i) {
                CString name;
                name.Format("f%d.gif", i);
                EXPECT_TRUE(FileSystem::WriteWholeFile(dir / name, "new", 3)) << c.name;
            }
            for (int i = c.files; i < c.files + c.removals; ++i) {
                CString name;
                name.Format("f%d.gif", i);
                batch->AddRemoval(dir / name);
            }
            if (batch) {
                EXPECT_TRUE(batch->Commit()) << c.name;
            }
        }
        FileSystem::SetDiskLogForTesting(nullptr);
        int places = 0, threads = 0;
        // A batch's journal is on the disk before anything moves, and again once its mark is
        // written, after the last new file is in place.
        std::size_t firstMove = log.size(), lastPlace = 0;
        std::vector<std::size_t> journalFlushes;
        for (std::size_t i = 0; i < log.size(); ++i) {
            const std::string entry = S(log[i]);
            if (entry.compare(0, 6, "place ") == 0 || entry.compare(0, 6, "aside ") == 0)
                firstMove = std::min(firstMove, i);
            if (entry.compare(0, 6, "place ") == 0)
                lastPlace = i;
            if (entry.compare(0, 6, "flush ") == 0 && entry.find(".~jnl") != std::string::npos)
                journalFlushes.push_back(i);
        }
        if (batched) {
            ASSERT_EQ(journalFlushes.size(), 2u) << c.name;
            EXPECT_LT(journalFlushes[0], firstMove) << c.name;
            EXPECT_GT(journalFlushes[1], lastPlace) << c.name;
        } else {
            EXPECT_TRUE(journalFlushes.empty()) << c.name;
        }
        for (std::size_t i = 0; i < log.size(); ++i) {
            const std::string entry = S(log[i]);
            if (entry == "thread")
                ++threads;
            if (entry.compare(0, 6, "place ") != 0)
                continue;
            ++places;
            const std::string from = entry.substr(6, entry.find(' ', 6) - 6);
            bool flushed = false;
            for (std::size_t j = 0; j < i; ++j)
                flushed |= S(log[j]) == "flush " + from;
            EXPECT_TRUE(flushed) << c.name << ": " << entry;
        }
        EXPECT_EQ(places, c.files) << c.name;
        EXPECT_EQ(threads, c.threads) << c.name;
        EXPECT_TRUE(dir.Leftovers().empty()) << c.name;
    }
}

// The commits' helper threads are kept from one commit to the next and serve one commit at a
// time: saves on several threads at once each flush every new file of their own before it
// takes its place, and each folder ends with its own last save.
TEST(SaveJournal, SavesOnSeveralThreadsAtOnceEachFlushTheirFilesFirst) {
    constexpr int kThreads = 4, kRounds = 6, kFiles = 5;
    std::vector<std::unique_ptr<ScratchFolder>> dirs;
    for (int t = 0; t < kThreads; ++t)
        dirs.emplace_back(new ScratchFolder);
    std::vector<CString> log;
    FileSystem::SetDiskLogForTesting(&log);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> savers;
    for (int t = 0; t < kThreads; ++t) {
        savers.emplace_back([&, t]() {
            for (int round = 0; round < kRounds; ++round) {
                FileSystem::ReplacementBatch batch;
                for (int i = 0; i < kFiles; ++i) {
                    CString name, bytes;
                    name.Format("f%d.gif", i);
                    bytes.Format("saver %d round %d", t, round);
                    failures[t] += !FileSystem::WriteWholeFile(*dirs[t] / name, bytes.GetString(), bytes.GetLength());
                }
                failures[t] += !batch.Commit();
            }
        });
    }
    for (std::thread& saver : savers)
        saver.join();
    FileSystem::SetDiskLogForTesting(nullptr);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "saver " << t;
        for (int i = 0; i < kFiles; ++i) {
            CString name;
            name.Format("f%d.gif", i);
            EXPECT_EQ(dirs[t]->Read(name), "saver " + std::to_string(t) + " round " + std::to_string(kRounds - 1));
        }
        EXPECT_TRUE(dirs[t]->Leftovers().empty()) << "saver " << t;
    }
    int places = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const std::string entry = S(log[i]);
        if (entry.compare(0, 6, "place ") != 0)
            continue;
        ++places;
        const std::string from = entry.substr(6, entry.find(' ', 6) - 6);
        bool flushed = false;
        for (std::size_t j = 0; j < i && !flushed; ++j)
            flushed = S(log[j]) == "flush " + from;
        EXPECT_TRUE(flushed) << entry;
    }
    EXPECT_EQ(places, kThreads * kRounds * kFiles);
}

}  // namespace
