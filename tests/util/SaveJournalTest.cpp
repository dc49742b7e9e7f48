// A batch commit interrupted at any point (the commit stopped there as a crash would, or on the
// host a child process killed there) is put right by the next repair of its folder: every file
// of the save is whole old or whole new, and nothing the commit made is left over. The repair
// clears only this program's own names, never a running program's, and a journal read back
// can name nothing outside its folder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"

#ifndef _WIN32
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

bool RunSave(const ScratchFolder& dir) {
    FileSystem::ReplacementBatch batch;
    for (const Save& file : kSave) {
        if (file.after)
            FileSystem::WriteWholeFile(dir / file.name, file.after, std::strlen(file.after));
        else
            batch.AddRemoval(dir / file.name);
    }
    return batch.Commit();
}

// "old", "new", or what mix of them the folder holds.
std::string State(const ScratchFolder& dir) {
    bool allOld = true, allNew = true;
    for (const Save& file : kSave) {
        const bool there = CFileUtils::FileExists(dir / file.name);
        const std::string bytes = dir.Read(file.name);
        if (file.before ? (!there || bytes != file.before) : there)
            allOld = false;
        if (file.after ? (!there || bytes != file.after) : there)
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
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        ASSERT_EQ(repairs.size(), 1u) << step;
        EXPECT_EQ(repairs[0].files.size(), 4u) << step;
        const std::string state = State(dir);
        EXPECT_EQ(state, repairs[0].finished ? "new" : "old") << step;
        sawOld |= state == "old";
        sawNew |= state == "new";
        EXPECT_TRUE(dir.Leftovers().empty()) << step;
        // Repaired once: a second look finds nothing.
        EXPECT_TRUE(FileSystem::RecoverFolder(dir.Path()).empty()) << step;
        // And the next save into the folder works as ever.
        EXPECT_TRUE(RunSave(dir)) << step;
        EXPECT_EQ(State(dir), "new") << step;
    }
    // journal, three set aside, three put in place, three old ones removed
    EXPECT_EQ(step, 10);
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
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
            EXPECT_EQ(step, 5);  // journal, one set aside, two in place, one removed
            break;
        }
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        ASSERT_EQ(repairs.size(), 1u) << step;
        const bool isNew = repairs[0].finished;
        EXPECT_EQ(dir.Read("lib\\sub\\a.qtw"), isNew ? "new a" : "old a") << step;
        EXPECT_EQ(CFileUtils::FileExists(dir / "lib\\b.qtw"), isNew) << step;
        EXPECT_EQ(CountFiles(dir / "lib\\sub\\*.~*") + CountFiles(dir / "*.~jnl*"), 0) << step;
        ASSERT_LT(step, 10);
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

#ifndef _WIN32
// The same with a real crash: a child process killed at each step of its commit.
int g_killAt = -1;
bool KillAt(int step) {
    if (step == g_killAt)
        ::kill(::getpid(), SIGKILL);
    return false;
}

// The next start finds the folder from the note the commit left in the program's own folder.
TEST(SaveJournal, AChildKilledDuringItsCommitLeavesABarTheNextStartRepairs) {
    ScratchFolder notes;
    for (int step = 0; step < 10; ++step) {
        ScratchFolder dir;
        WriteOld(dir);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_killAt = step;
            FileSystem::SetCommitNotesFolder(notes.Path());
            FileSystem::SetCommitStopForTesting(KillAt);
            RunSave(dir);
            ::_exit(3);  // not reached: killed
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << step;
        ASSERT_FALSE(dir.Leftovers().empty()) << step;
        FileSystem::SetCommitNotesFolder(notes.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        ASSERT_EQ(repairs.size(), 1u) << step;
        EXPECT_EQ(State(dir), repairs[0].finished ? "new" : "old") << step;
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

// What crashed writes left: only names this program makes, of processes that ended, go (a
// set-aside old file comes back where its place is empty); this process's own live temporary
// and anything not named so stay.
TEST(SaveJournal, TheRepairClearsOnlyStaleFilesOfThisProgram) {
    ScratchFolder dir;
    const char* dead = "fffffff0";  // no process has this id
    struct Entry {
        std::string name;
        bool folder;
        bool stays;
    };
    dir.Write("kept.qtw", "new kept");
    const std::vector<Entry> entries = {
        {std::string("a.qtw.~tmp") + dead + "-3", false, false},
        {std::string("kept.qtw.~old") + dead + "-4", false, false},  // its new file is in place
        {std::string("lost.qtw.~old") + dead + "-5", false, false},  // comes back as lost.qtw
        {"notes.~tmp", false, true},
        {"a.qtw.~tmpzz-1", false, true},
        {std::string("a.qtw.~tmp") + dead + "-1x", false, true},
        {std::string("folder.~tmp") + dead + "-1", true, true},
        {std::string("b.qtw.~jnl") + dead + "-2", false, false},  // cut short: nothing had moved
    };
    for (const Entry& entry : entries) {
        if (entry.folder)
            FileSystem::CreateFolder(dir / entry.name.c_str());
        else
            dir.Write(entry.name.c_str(), entry.name);
    }
    FileSystem::ReplacingWriter live(dir / "c.qtw");
    ASSERT_TRUE(live.Good());
    EXPECT_TRUE(FileSystem::RecoverFolder(dir.Path()).empty());
    for (const Entry& entry : entries) {
        FileSystem::Status status;
        EXPECT_EQ(FileSystem::GetStatus(dir / entry.name.c_str(), status), entry.stays) << entry.name;
    }
    EXPECT_EQ(dir.Read("kept.qtw"), "new kept");
    EXPECT_EQ(dir.Read("lost.qtw"), std::string("lost.qtw.~old") + dead + "-5");
    // The live writer's temporary is still there and still works.
    EXPECT_TRUE(live.Write("c", 1));
    EXPECT_TRUE(live.Commit());
    EXPECT_EQ(dir.Read("c.qtw"), "c");
}

// A journal read back names only files below its folder that the program itself named.
TEST(SaveJournal, AJournalNamesNothingOutsideItsFolder) {
    const CString folder = "C:\\site\\bars";
    std::vector<FileSystem::JournalEntry> entries = {
        {folder + "\\a.qtw", folder + "\\a.qtw.~tmp1f-2", folder + "\\a.qtw.~old1f-3"},
        {folder + "\\img\\b.gif", CString(), folder + "\\img\\b.gif.~old1f-4"},
        {folder + "\\c.gif", folder + "\\stage.~copy1f-1\\c.gif", CString()},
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
        {{"C:\\site\\a.qtw", "C:\\site\\a.qtw.~tmp1-1", CString()}},
        {{folder + "\\a.qtw", folder + "\\b.qtw", CString()}},
        {{folder + "\\a.qtw", CString(), folder + "\\a.qtw.bak"}},
        {{folder + "\\a.qtw", CString(), CString()}},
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
    const std::string wrongHeader = "Barwright batch 2\na.qtw\ta.qtw.~tmp1-1\t\nend\n";
    EXPECT_FALSE(FileSystem::ParseJournal(folder, wrongHeader.data(), wrongHeader.size(), read));
    const std::string huge(FileSystem::kMaxJournalBytes + 1, 'a');
    EXPECT_FALSE(FileSystem::ParseJournal(folder, huge.data(), huge.size(), read));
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
    EXPECT_TRUE(FileSystem::RecoverFolder(outer / "bars").empty());
    EXPECT_EQ(outer.Read("mine.qtw"), "mine");
    EXPECT_EQ(outer.Read("mine.qtw.~old7-1"), "aside of mine");
    EXPECT_EQ(outer.Read("bars\\a.qtw"), "a");
}

// Every new file reaches the disk before it takes its place, and a save starts only the
// threads its files need.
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
        // (the journal's flush is one piece of work more)
        {"one new file", 1, 0, 0, 1},
        {"three over old ones", 3, 3, 0, 3 + 2},
        {"six new files", 6, 0, 0, 3},
        {"two new, one removed", 2, 0, 1, 2},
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

}  // namespace
