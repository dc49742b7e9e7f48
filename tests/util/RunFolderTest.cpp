// A run's scratch folder is named by the run's own identifier, and clearing it removes only what
// this run wrote there: the folders of other runs beside it (named by their identifiers, or by a
// process id as older versions named them) and anything else put into it stay as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "util/FileSystem.h"
#include "util/RepairsToTell.h"

#ifndef _WIN32
#include <cerrno>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "util/FilePlatformCalls.h"
#endif

namespace run_folder {
namespace {

bool There(const CString& path) {
    FileSystem::Status status;
    return FileSystem::GetStatus(path, status);
}

// Folders beside a run folder that are not this run's: another run's identifier, this process's
// id in decimal and in hexadecimal (as scratch folders were once named), and the parent's own
// files.
struct Beside {
    std::vector<std::pair<std::string, std::string>> files;  // (path below the parent, bytes)
    explicit Beside(const ScratchFolder& parent) {
        char pid[32], hex[32];
        std::snprintf(pid, sizeof pid, "%d", static_cast<int>(BW_TEST_PID));
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(BW_TEST_PID));
        std::string other = FileSystem::NewWorkingId();
        for (const std::string& folder : {other, std::string(pid), std::string(hex), std::string("-1")}) {
            FileSystem::CreateFolder(parent / folder.c_str());
            for (const char* name : {"preview1.htm", "~ast3.qtw", "User.qtw"})
                files.emplace_back(folder + "\\" + name, "theirs in " + folder);
        }
        files.emplace_back("~ast3.qtw", "the first instance's");
        for (const auto& file : files)
            parent.Write(file.first.c_str(), file.second);
    }
    void ExpectKept(const ScratchFolder& parent, const char* row) const {
        for (const auto& file : files)
            EXPECT_EQ(parent.Read(file.first.c_str()), file.second) << row << ": " << file.first;
    }
};

// The program's application object is made before anything asks for the run's identifier, and
// clears its scratch folder as it is destroyed at the program's end, after the objects made later
// are gone. Made here the same way, it finds the same folder then (else the test program ends
// with status 3).
struct AskedAtTheEnd {
    CString parent, folder;
    ~AskedAtTheEnd() {
        if (!folder.IsEmpty() && FileSystem::RunFolder(parent) != folder) {
            std::fprintf(stderr, "the run's folder at the program's end: %s, not %s\n",
                         FileSystem::RunFolder(parent).GetString(), folder.GetString());
            std::_Exit(3);
        }
    }
} g_askedAtTheEnd;

TEST(RunFolder, IsNamedByTheRunsIdentifierAndKeptForTheRun) {
    g_askedAtTheEnd.parent = "scratch";
    g_askedAtTheEnd.folder = FileSystem::RunFolder(g_askedAtTheEnd.parent);

    const ScratchFolder parent;
    const CString folder = FileSystem::RunFolder(parent.Path());
    EXPECT_EQ(std::string(folder.GetString()), std::string((parent.Path() + "\\").GetString()) + FileSystem::RunId() + "\\");
    // (A parent given with its backslash names the same folder.)
    EXPECT_EQ(std::string(FileSystem::RunFolder(parent.Path() + "\\").GetString()), std::string(folder.GetString()));
    EXPECT_EQ(FileSystem::RunId().size(), static_cast<std::size_t>(FileSystem::kWorkingIdLength));
}

// Each way a run's scratch folder is cleared (its files before each preview, the folder itself
// at the end of a further instance), with other runs' folders beside it and files in it that the
// run did not write: only the run's own files go, and the folder only once it is empty.
TEST(RunFolder, ClearingRemovesOnlyWhatTheRunWroteThere) {
    const struct {
        const char* name;
        bool inBatch;      // the run's files put in place by one commit, else each alone
        bool planted;      // a file of someone else's in the run's folder
        bool replaced;     // one of the run's names written over by another program (a new file)
        bool removeFolder;
        bool writtenAgain = false;  // each of the run's files written a second time, other bytes
    } rows[] = {
        {"files alone, folder kept", false, false, false, false},
        {"files in a commit, folder kept", true, false, false, false},
        {"files alone, folder goes", false, false, false, true},
        {"files in a commit, folder goes", true, false, false, true},
        {"a file planted, folder kept", false, true, false, false},
        {"a file planted, folder would go", true, true, false, true},
        {"a name another program wrote anew", false, false, true, true},
        {"files written again, folder goes", false, false, false, true, true},
        {"files written again in a commit", true, false, false, true, true},
    };
    for (const auto& row : rows) {
        const ScratchFolder parent;
        const Beside beside(parent);
        const CString folder = FileSystem::RunFolder(parent.Path());
        ASSERT_TRUE(FileSystem::CreateFolder(folder.Left(folder.GetLength() - 1)));
        const std::vector<std::string> own = {"preview1.js", "preview1.htm", "~ast3.qtw"};
        for (const char* bytes : {"mine", "mine, written again"}) {
            if (std::strcmp(bytes, "mine") != 0 && !row.writtenAgain)
                break;
            if (row.inBatch) {
                FileSystem::ReplacementBatch batch;
                for (const std::string& name : own)
                    ASSERT_TRUE(FileSystem::WriteWholeFile(folder + name.c_str(), bytes, std::strlen(bytes))) << row.name;
                ASSERT_TRUE(batch.Commit()) << row.name;
            } else {
                for (const std::string& name : own)
                    ASSERT_TRUE(FileSystem::WriteWholeFile(folder + name.c_str(), bytes, std::strlen(bytes))) << row.name;
            }
        }
        const CString planted = folder + "notes.txt";
        if (row.planted) {
            std::FILE* f = FileSystem::OpenStream(planted, "wb");
            ASSERT_TRUE(f) << row.name;
            std::fputs("someone else's", f);
            std::fclose(f);
        }
        const CString anew = folder + "~ast3.qtw";
        if (row.replaced) {
            // (Another file put at the run's name, made while the run's was still there.)
            const CString theirs = folder + "theirs.tmp";
            std::FILE* f = FileSystem::OpenStream(theirs, "wb");
            ASSERT_TRUE(f) << row.name;
            std::fputs("another program's", f);
            std::fclose(f);
            ASSERT_TRUE(FileSystem::ReplaceEntry(theirs, anew)) << row.name;
        }
        const bool cleared = FileSystem::ClearRunFolder(folder, row.removeFolder);
        const bool othersThere = row.planted || row.replaced;
        EXPECT_EQ(cleared, !(row.removeFolder && othersThere)) << row.name;
        for (const std::string& name : own) {
            const bool stays = row.replaced && name == "~ast3.qtw";
            EXPECT_EQ(There(folder + name.c_str()), stays) << row.name << ": " << name;
        }
        if (row.planted) {
            EXPECT_TRUE(There(planted)) << row.name;
        }
        if (row.replaced) {
            std::string bytes;
            EXPECT_TRUE(FileSystem::ReadWholeFile(anew, bytes) && bytes == "another program's") << row.name;
        }
        EXPECT_EQ(There(folder), !row.removeFolder || othersThere) << row.name;
        beside.ExpectKept(parent, row.name);
    }
}

// A folder that is not a run folder of this run (another run's, one named by a process id) is
// never cleared, even of files this run wrote into it.
TEST(RunFolder, AFolderNotOfThisRunIsNeverCleared) {
    const ScratchFolder parent;
    const Beside beside(parent);
    char pid[32];
    std::snprintf(pid, sizeof pid, "%d", static_cast<int>(BW_TEST_PID));
    for (const CString& folder : {parent / pid, parent.Path()}) {
        ASSERT_TRUE(FileSystem::WriteWholeFile(folder + "\\written.htm", "mine", 4));
        EXPECT_FALSE(FileSystem::ClearRunFolder(folder, true));
        EXPECT_TRUE(There(folder + "\\written.htm"));
        EXPECT_TRUE(There(folder));
    }
    beside.ExpectKept(parent, "beside");
}

#ifndef _WIN32
// A link the run finds at one of its names is removed as a link, or left; what it leads to stays.
TEST(RunFolder, ALinkAtARunsNameIsNeverFollowed) {
    const ScratchFolder parent, outside;
    const CString kept = outside.Write("kept.htm", "the user's");
    const CString folder = FileSystem::RunFolder(parent.Path());
    ASSERT_TRUE(FileSystem::CreateFolder(folder.Left(folder.GetLength() - 1)));
    ASSERT_TRUE(FileSystem::WriteWholeFile(folder + "preview1.htm", "mine", 4));
    ASSERT_TRUE(FileSystem::RemoveFile(folder + "preview1.htm"));
    ASSERT_EQ(::symlink(Native(kept).c_str(), Native(folder + "preview1.htm").c_str()), 0);
    FileSystem::ClearRunFolder(folder, true);
    EXPECT_EQ(outside.Read("kept.htm"), "the user's");
}

// Another run of the program, in a process of its own: it writes into its run folder below parent
// (this process's identifier in a child made by fork, which the test then gives another name:
// the folder of another run) and ends at once, or keeps running until Finish.
struct OtherRun {
    pid_t child = -1;
    int ready[2] = {-1, -1}, hold[2] = {-1, -1};
    CString folder;
    OtherRun(const CString& parent, const std::function<void(const CString& folder)>& write, bool keepsRunning) {
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        FileSystem::RunId();  // (made before the fork: the child's folder is named as this process's)
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const CString own = FileSystem::RunFolder(parent);
            FileSystem::CreateFolder(own.Left(own.GetLength() - 1));
            write(own);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1 || (keepsRunning && ::read(hold[0], &byte, 1) < 0))
                std::_Exit(2);
            std::_Exit(0);  // (killed as it stands: nothing cleared)
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char byte = 0;
        if (child < 0 || ::read(ready[0], &byte, 1) != 1)
            return;
        folder = parent + "\\" + FileSystem::NewWorkingId().c_str();
        if (!FileSystem::MoveEntry(FileSystem::RunFolder(parent).Left(FileSystem::RunFolder(parent).GetLength() - 1), folder))
            folder.Empty();
        if (!keepsRunning)
            Finish();
    }
    bool Ready() const { return !folder.IsEmpty(); }
    void Finish() {
        if (child <= 0)
            return;
        ::close(hold[1]);
        int status = 0;
        ::waitpid(child, &status, 0);
        child = 0;
    }
    ~OtherRun() {
        Finish();
        ::close(ready[0]);
    }
};

// The run folders of runs that are gone (killed, or ended before clearing them) are cleared by a
// later run of only what each wrote there, and go once empty; a run still running keeps its own,
// and so does a folder no run has marked.
TEST(RunFolder, AGoneRunsFolderIsClearedByALaterRun) {
    const struct {
        const char* label;
        bool keepsRunning, planted, changed;
    } rows[] = {
        {"a run gone", false, false, false},
        {"a run still running", true, false, false},
        {"a run gone, a file of someone else's in its folder and one of its own written over", false, true, true},
    };
    for (const auto& row : rows) {
        const ScratchFolder parent;
        const Beside beside(parent);
        OtherRun run(parent.Path(), [](const CString& folder) {
            for (const char* name : {"preview1.htm", "preview1.js", "~ast3.qtw"})
                FileSystem::WriteWholeFile(folder + name, "theirs", 6);
            FileSystem::WriteWholeFile(folder + "preview1.htm", "theirs, again", 13);
        }, row.keepsRunning);
        ASSERT_TRUE(run.Ready()) << row.label;
        if (row.planted)
            parent.Write((S(run.folder.Mid(parent.Path().GetLength() + 1)) + "\\notes.txt").c_str(), "someone else's");
        if (row.changed) {
            std::FILE* f = FileSystem::OpenStream(run.folder + "\\preview1.js", "ab");
            ASSERT_TRUE(f) << row.label;
            std::fputs(" and more", f);
            std::fclose(f);
        }
        // (A folder named like a run's that no run marked.)
        const CString unmarked = parent / FileSystem::NewWorkingId().c_str();
        ASSERT_TRUE(FileSystem::CreateFolder(unmarked));
        ASSERT_TRUE(FileSystem::WriteWholeFile(unmarked + "\\preview1.htm", "unmarked", 8));

        FileSystem::ClearGoneRunFolders(parent.Path());
        EXPECT_EQ(There(run.folder + "\\preview1.htm"), row.keepsRunning) << row.label;
        EXPECT_EQ(There(run.folder + "\\~ast3.qtw"), row.keepsRunning) << row.label;
        EXPECT_EQ(There(run.folder + "\\preview1.js"), row.keepsRunning || row.changed) << row.label;
        EXPECT_EQ(There(run.folder + "\\notes.txt"), row.planted) << row.label;
        EXPECT_EQ(There(run.folder), row.keepsRunning || row.planted || row.changed) << row.label;
        EXPECT_TRUE(There(unmarked + "\\preview1.htm")) << row.label;
        beside.ExpectKept(parent, row.label);
        if (row.keepsRunning) {
            // Once it ends, its folder goes at the next look.
            run.Finish();
            FileSystem::ClearGoneRunFolders(parent.Path());
            EXPECT_FALSE(There(run.folder)) << row.label;
        }
    }
}

// Each start keeps the repairs it has still to tell in its own folder: another start, while it
// runs, neither takes them nor drops them; once it is gone, a later start takes them over, once
// (with those of the file every start once shared, first).
TEST(RunFolder, AStartsRepairsToTellAreTakenOverOnlyOnceItIsGone) {
    const struct {
        const char* label;
        bool keepsRunning, shared;
    } rows[] = {
        {"a start gone", false, false},
        {"a start still running", true, false},
        {"a start gone, and the shared file", false, true},
    };
    for (const auto& row : rows) {
        const ScratchFolder profile;
        const CString starts = profile / "Starts";
        ASSERT_TRUE(FileSystem::CreateFolder(starts));
        OtherRun run(starts, [&](const CString& folder) {
            SaveRepairsToTell(OwnRepairsToTellPath(starts), {{33300, "theirs.html"}});
            (void)folder;
        }, row.keepsRunning);
        ASSERT_TRUE(run.Ready()) << row.label;
        const CString shared = profile / "RepairsToTell.txt";
        if (row.shared) {
            ASSERT_TRUE(SaveRepairsToTell(shared, {{33301, "earlier.html"}})) << row.label;
        }
        const CString own = OwnRepairsToTellPath(starts);
        std::vector<std::string> expected;
        if (row.shared)
            expected.push_back("earlier.html");
        if (!row.keepsRunning)
            expected.push_back("theirs.html");
        const auto lists = [](const std::vector<RepairMessage>& messages) {
            std::vector<std::string> names;
            for (const RepairMessage& message : messages)
                names.push_back(S(message.list));
            return names;
        };
        EXPECT_EQ(lists(TakeOverRepairsToTell(starts, shared, own)), expected) << row.label;
        EXPECT_EQ(lists(LoadRepairsToTell(own)), expected) << row.label << ": not kept as this start's";
        EXPECT_TRUE(lists(TakeOverRepairsToTell(starts, shared, own)).empty()) << row.label << ": taken twice";
        EXPECT_EQ(There(run.folder), row.keepsRunning) << row.label;
        EXPECT_FALSE(There(shared)) << row.label;
        if (row.keepsRunning) {
            run.Finish();
            EXPECT_EQ(lists(TakeOverRepairsToTell(starts, shared, own)), std::vector<std::string>{"theirs.html"}) << row.label;
        }
        SaveRepairsToTell(own, {});
        FileSystem::ClearRunFolder(own.Left(own.GetLength() - static_cast<int>(std::strlen("RepairsToTell.txt"))), true);
    }
}

// A file of the run's that cannot be removed (held by a browser, say) stays noted: the next
// clearing removes it, and the folder with it.
struct RefusedRemoval {
    static inline int (*saved)(int, const char*, int) = nullptr;
    static int UnlinkAt(int folder, const char* name, int flags) {
        if (std::string(name) == "preview1.htm") {
            errno = EBUSY;
            return -1;
        }
        return saved(folder, name, flags);
    }
};

TEST(RunFolder, AFileThatCouldNotGoIsClearedTheNextTime) {
    const ScratchFolder parent;
    const CString folder = FileSystem::RunFolder(parent.Path());
    ASSERT_TRUE(FileSystem::CreateFolder(folder.Left(folder.GetLength() - 1)));
    for (const char* name : {"preview1.htm", "preview1.js"})
        ASSERT_TRUE(FileSystem::WriteWholeFile(folder + name, "mine", 4));
    RefusedRemoval::saved = FileSystem::Calls().unlinkAt;
    FileSystem::Calls().unlinkAt = RefusedRemoval::UnlinkAt;
    const bool first = FileSystem::ClearRunFolder(folder, true);
    FileSystem::Calls().unlinkAt = RefusedRemoval::saved;
    EXPECT_FALSE(first);
    EXPECT_TRUE(There(folder + "preview1.htm"));
    EXPECT_FALSE(There(folder + "preview1.js"));
    EXPECT_TRUE(FileSystem::ClearRunFolder(folder, true));
    EXPECT_FALSE(There(folder));
}
#endif

}  // namespace
}  // namespace run_folder
