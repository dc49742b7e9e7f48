// A run's scratch folder is named by the run's own identifier, and clearing it removes only what
// this run wrote there: the folders of other runs beside it (named by their identifiers, or by a
// process id as older versions named them) and anything else put into it stay as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "util/FileSystem.h"

#ifndef _WIN32
#include <cerrno>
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
    } rows[] = {
        {"files alone, folder kept", false, false, false, false},
        {"files in a commit, folder kept", true, false, false, false},
        {"files alone, folder goes", false, false, false, true},
        {"files in a commit, folder goes", true, false, false, true},
        {"a file planted, folder kept", false, true, false, false},
        {"a file planted, folder would go", true, true, false, true},
        {"a name another program wrote anew", false, false, true, true},
    };
    for (const auto& row : rows) {
        const ScratchFolder parent;
        const Beside beside(parent);
        const CString folder = FileSystem::RunFolder(parent.Path());
        ASSERT_TRUE(FileSystem::CreateFolder(folder.Left(folder.GetLength() - 1)));
        const std::vector<std::string> own = {"preview1.js", "preview1.htm", "~ast3.qtw"};
        if (row.inBatch) {
            FileSystem::ReplacementBatch batch;
            for (const std::string& name : own)
                ASSERT_TRUE(FileSystem::WriteWholeFile(folder + name.c_str(), "mine", 4)) << row.name;
            ASSERT_TRUE(batch.Commit()) << row.name;
        } else {
            for (const std::string& name : own)
                ASSERT_TRUE(FileSystem::WriteWholeFile(folder + name.c_str(), "mine", 4)) << row.name;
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
