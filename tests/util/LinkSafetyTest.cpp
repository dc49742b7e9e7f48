// No delete and no replacement reaches through a link out of its folder: a link goes as a link,
// one the platform cannot remove as a link (Wine shows a Unix link to a file as a plain file)
// stays where it is and the caller hears so, and the file or folder it leads to is untouched.
// On the host the links are made here; under Wine the test run makes Unix links beforehand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <functional>
#include <map>

#include "tests/util/HostLinks.h"
#include "tests/util/SwapHook.h"
#include "tests/util/TestSupport.h"
#include "util/FileLayerCommits.h"
#include "util/FileLayerDisk.h"
#include "util/FilePlatformCalls.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"

#ifndef _WIN32
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <climits>
#endif

namespace {

using FileSystem::Removal;

// The ways the program deletes or replaces one file, each answering whether the file (or the
// link) is gone or replaced, and whether it was left as a link that leads elsewhere.
struct Way {
    const char* name;
    Removal (*run)(const CString& path, bool& leftReported);
};

const Way kWays[] = {
    {"delete", [](const CString& path, bool& left) {
         const Removal r = FileSystem::RemoveFileItself(path);
         left = r == Removal::kLeftLink;
         return r;
     }},
    {"recycle", [](const CString& path, bool& left) {
         const Removal r = FileSystem::RecycleFileItself(path);
         left = r == Removal::kLeftLink;
         return r;
     }},
    {"batch removal", [](const CString& path, bool& left) {
         FileSystem::ReplacementBatch batch;
         batch.AddRemoval(path);
         if (!batch.Commit())
             return Removal::kFailed;
         left = batch.LeftInPlace().size() == 1;
         return left ? Removal::kLeftLink : Removal::kRemoved;
     }},
    {"batch write", [](const CString& path, bool& left) {
         FileSystem::ReplacementBatch batch;
         FileSystem::WriteWholeFile(path, "new", 3);
         const bool committed = batch.Commit();
         left = !committed && batch.Failure().kind == FileSystem::WriteFailure::kCannotReplace;
         return committed ? Removal::kRemoved : left ? Removal::kLeftLink : Removal::kFailed;
     }},
    {"single write", [](const CString& path, bool& left) {
         const bool written = FileSystem::WriteWholeFile(path, "new", 3);
         left = !written && FileSystem::LastWriteFailure().kind == FileSystem::WriteFailure::kCannotReplace;
         return written ? Removal::kRemoved : left ? Removal::kLeftLink : Removal::kFailed;
     }},
};

bool IsLinkThere(const CString& path) {
    FileSystem::Status status;
    return FileSystem::GetStatus(path, status) && (status.link || FileSystem::LeadsElsewhere(path));
}

// The primitives that change an entry, each given a link (at the path's last component, or a
// folder link below the base it is confined to): each refuses, or acts on the link itself, and
// the file the link leads to stays as it is. root holds "export\<fileLink>" leading to
// "outside\<kept>", and "export\<folderLink>" leading to "outside".
struct Primitive {
    const char* name;
    bool (*run)(const CString& root, const char* fileLink, const char* folderLink, const char* kept);
    bool expected;  // what the primitive answers
};

bool Closed(std::FILE* file) { return file ? std::fclose(file) == 0 : false; }

const Primitive kPrimitives[] = {
    {"write over a link", [](const CString& root, const char* link, const char*, const char*) {
         return Closed(FileSystem::OpenStream(root + "\\export\\" + link, "wb"));
     }, false},
    {"append to a link", [](const CString& root, const char* link, const char*, const char*) {
         return Closed(FileSystem::OpenStream(root + "\\export\\" + link, "ab"));
     }, false},
    {"make a new file where a link is", [](const CString& root, const char* link, const char*, const char*) {
         return Closed(FileSystem::CreateNewStream(root + "\\export\\" + link));
     }, false},
    {"remove through a linked folder", [](const CString& root, const char*, const char* folder, const char* kept) {
         return FileSystem::RemoveFile(root + "\\export\\" + folder + "\\" + kept, root + "\\export");
     }, false},
    {"move out through a linked folder", [](const CString& root, const char*, const char* folder, const char* kept) {
         return FileSystem::MoveEntry(root + "\\export\\" + folder + "\\" + kept, root + "\\export\\taken.gif",
                                      root + "\\export");
     }, false},
    {"move in through a linked folder", [](const CString& root, const char*, const char* folder, const char*) {
         FileSystem::WriteWholeFile(root + "\\export\\mine.gif", "x", 1);
         const bool moved = FileSystem::MoveEntry(root + "\\export\\mine.gif",
                                                  root + "\\export\\" + folder + "\\mine.gif", root + "\\export");
         FileSystem::RemoveFile(root + "\\export\\mine.gif");
         return moved;
     }, false},
    {"new file through a linked folder", [](const CString& root, const char*, const char* folder, const char*) {
         return Closed(FileSystem::CreateNewStream(root + "\\export\\" + folder + "\\made.gif", root + "\\export"));
     }, false},
    {"write through a linked folder", [](const CString& root, const char*, const char* folder, const char* kept) {
         return Closed(FileSystem::OpenStream(root + "\\export\\" + folder + "\\" + kept, "wb", root + "\\export"));
     }, false},
    {"replacing write through a linked folder", [](const CString& root, const char*, const char* folder, const char*) {
         return FileSystem::WriteWholeFile(root + "\\export\\" + folder + "\\written.gif", "new", 3, root + "\\export");
     }, false},
    {"folder made through a linked folder", [](const CString& root, const char*, const char* folder, const char*) {
         return FileSystem::CreateFolder(root + "\\export\\" + folder + "\\made", root + "\\export");
     }, false},
    // A time or attribute change of a link is the link's own (where the platform has one) or
    // refused, never its target's.
#ifdef _WIN32
    {"time of a link", [](const CString& root, const char* link, const char*, const char*) {
         return FileSystem::SetModifiedTime(root + "\\export\\" + link, 1000000000);
     }, false},
#else
    {"time of a link", [](const CString& root, const char* link, const char*, const char*) {
         return FileSystem::SetModifiedTime(root + "\\export\\" + link, 1000000000);
     }, true},
#endif
    {"attributes of a link", [](const CString& root, const char* link, const char*, const char*) {
         return FileSystem::ClearAttributes(root + "\\export\\" + link);
     }, false},
    {"time through a linked folder", [](const CString& root, const char*, const char* folder, const char* kept) {
         return FileSystem::SetModifiedTime(root + "\\export\\" + folder + "\\" + kept, 1000000000, root + "\\export");
     }, false},
    {"read a link as itself", [](const CString& root, const char* link, const char*, const char*) {
         return Closed(FileSystem::OpenFileItself(root + "\\export\\" + link));
     }, false},
    {"read itself through a linked folder", [](const CString& root, const char*, const char* folder, const char* kept) {
         return Closed(FileSystem::OpenFileItself(root + "\\export\\" + folder + "\\" + kept, root + "\\export"));
     }, false},
};

// The primitives given a base, each acting on an entry in the folder "sub" of folder (which
// is base, or names it): run answers whether the primitive says it acted.
struct Reaching {
    const char* name;
    bool (*run)(const CString& folder, const CString& base);
    bool renames = false;  // whether it renames the entry
    const char* removes = nullptr;  // what it removes from sub, if anything
};

const Reaching kReaching[] = {
    {"RemoveFile", [](const CString& folder, const CString& base) {
         return FileSystem::RemoveFile(folder + "\\sub\\kept.gif", base);
     }, false, "kept.gif"},
    {"RemoveFileItself", [](const CString& folder, const CString& base) {
         return FileSystem::RemoveFileItself(folder + "\\sub\\kept.gif", base) == Removal::kRemoved;
     }, false, "kept.gif"},
    {"MoveEntry out", [](const CString& folder, const CString& base) {
         return FileSystem::MoveEntry(folder + "\\sub\\kept.gif", folder + "\\taken.gif", base);
     }, true},
    {"MoveEntry in", [](const CString& folder, const CString& base) {
         return FileSystem::MoveEntry(folder + "\\mine.gif", folder + "\\sub\\mine.gif", base);
     }, true},
    {"ReplaceEntry", [](const CString& folder, const CString& base) {
         return FileSystem::ReplaceEntry(folder + "\\mine.gif", folder + "\\sub\\kept.gif", base);
     }, true},
    {"CreateFolder", [](const CString& folder, const CString& base) {
         return FileSystem::CreateFolder(folder + "\\sub\\made", base);
     }},
    {"RemoveFolder", [](const CString& folder, const CString& base) {
         return FileSystem::RemoveFolder(folder + "\\sub\\empty", base);
     }, false, "empty"},
    {"OpenStream to write", [](const CString& folder, const CString& base) {
         return Closed(FileSystem::OpenStream(folder + "\\sub\\kept.gif", "wb", base));
     }},
    {"OpenStream to append", [](const CString& folder, const CString& base) {
         return Closed(FileSystem::OpenStream(folder + "\\sub\\kept.gif", "ab", base));
     }},
    {"CreateNewStream", [](const CString& folder, const CString& base) {
         return Closed(FileSystem::CreateNewStream(folder + "\\sub\\made.gif", base));
     }},
    {"SetModifiedTime", [](const CString& folder, const CString& base) {
         return FileSystem::SetModifiedTime(folder + "\\sub\\kept.gif", 1000000000, base);
     }},
    {"ClearAttributes", [](const CString& folder, const CString& base) {
         return FileSystem::ClearAttributes(folder + "\\sub\\locked.gif", base);
     }},
    {"OpenFileItself", [](const CString& folder, const CString& base) {
         return Closed(FileSystem::OpenFileItself(folder + "\\sub\\kept.gif", base));
     }},
    // The replacing writer's temporary made, renamed into place (or removed) in the folder
    // reached from the base.
    {"ReplacingWriter", [](const CString& folder, const CString& base) {
         return FileSystem::WriteWholeFile(folder + "\\sub\\kept.gif", "new", 3, base);
     }, true},
};

// The first bytes of an open stream, which is closed; false without one.
bool ReadStart(std::FILE* file, std::string& read) {
    if (!file)
        return false;
    char buffer[64];
    read.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
    return std::fclose(file) == 0;
}

// The reads whose bytes are taken for the entry's own (a commit's sums, a journal held for a
// repair, a cache held, a start-up note naming a folder to repair), each answering what it read
// of path.
struct OwnRead {
    const char* name;
    bool (*run)(const CString& path, std::string& read);
    // What the file and the outside file hold, anything they name made below root; null:
    // "mine" and "someone else's".
    std::string (*holds)(const CString& root, bool outside) = nullptr;
};

const OwnRead kOwnReads[] = {
    {"CheckFile", [](const CString& path, std::string& read) {
         FileSystem::FileCheck check;
         if (!FileSystem::CheckFile(path, check))
             return false;
         read = std::to_string(check.size) + " bytes, sum " + std::to_string(check.sum);
         return true;
     }},
    {"OpenFileItself", [](const CString& path, std::string& read) {
         return ReadStart(FileSystem::OpenFileItself(path), read);
     }},
    {"HoldJournal", [](const CString& path, std::string& read) {
         bool live = false;
         const std::intptr_t held = FileSystem::HoldJournal(path, read, live);
         if (held)
             FileSystem::ReleaseHeldJournal(held, path, false);
         return held != 0;
     }},
    {"held file", [](const CString& path, std::string& read) {
         return ReadStart(FileSystem::OpenHeldFile(path, false), read);
     }},
    // What the repairs of the notes in path's folder left as found: a note naming a folder of
    // another identity than the one noted is named so.
    {"start-up notes", [](const CString& path, std::string& read) {
         FileSystem::SetCommitNotesFolder(CFileUtils::GetFolder(path));
         for (const FileSystem::Repair& repair : FileSystem::RecoverNotedFolders())
             for (const CString& left : repair.left)
                 read += S(left) + "\n";
         FileSystem::SetCommitNotesFolder(CString());
         return true;
     }, [](const CString& root, bool outside) {
         const CString folder = root + (outside ? "\\victim" : "\\own");
         FileSystem::CreateFolder(folder);
         return S(folder) + "\n" + (outside ? std::string("another") : FileSystem::FolderIdentity(folder)) + "\n";
     }},
};

// folder\sub with the names the primitives act on (mine.gif beside sub); its files are
// "mine", "locked" (read-only).
void MakeSub(const CString& folder) {
    for (const char* name : {"", "\\sub", "\\sub\\empty"})
        FileSystem::CreateFolder(folder + name);
    FileSystem::WriteWholeFile(folder + "\\sub\\kept.gif", "mine", 4);
    FileSystem::WriteWholeFile(folder + "\\sub\\locked.gif", "locked", 6);
#ifndef _WIN32
    ::chmod(Native(folder + "\\sub\\locked.gif").c_str(), 0444);
#endif
    FileSystem::WriteWholeFile(folder + "\\mine.gif", "new", 3);
}

void Unlock(const CString& folder) {
#ifndef _WIN32
    ::chmod(Native(folder + "\\sub\\locked.gif").c_str(), 0644);
#else
    (void)folder;
#endif
}


// How many of the table's calls act makes on the folder "export" (MakeSub) below root when
// nothing is swapped.
int CallsUnswapped(const std::function<void(const CString& root)>& act) {
    ScratchFolder root;
    MakeSub(root / "export");
    HookedCalls hook;
    act(root.Path());
    Unlock(root / "export");
    return SwapHook::calls;
}

// The file itself swapped for a link to a file of other content outside (the file moved aside)
// before one of the read's system calls, each in turn: the read fails or gives what the file it
// checked holds, never the outside file's. (The file is named as a start-up note of this
// process's, which one of the reads takes it for. Under Wine the host process beside the test
// makes the swap: a Windows program cannot make a Unix link.)
TEST(LinkSafety, AFileSwappedForALinkBetweenCheckAndReadIsNeverReadThrough) {
#ifdef _WIN32
    if (!hostlinks::Available())
        GTEST_SKIP() << "no host process to make links for this run";
#endif
    CString name;
    name.Format("%lx-1.txt", FileSystem::CurrentProcessId());
    const auto holds = [](const OwnRead& read, const CString& root, bool outside) {
        return read.holds ? read.holds(root, outside) : std::string(outside ? "someone else's" : "mine");
    };
    for (const OwnRead& read : kOwnReads) {
        int count = 0;
        std::string own;
        {
            ScratchFolder root;
            const CString file = root.Write(name, holds(read, root.Path(), false));
            HookedCalls hook;
            ASSERT_TRUE(read.run(file, own)) << read.name;
            count = SwapHook::calls;
        }
        ASSERT_GT(count, 0) << read.name;
        for (int at = 1; at <= count; ++at) {
            ScratchFolder root;
            FileSystem::CreateFolder(root / "outside");
            const CString file = root.Write(name, holds(read, root.Path(), false));
            const CString outside = root.Write("outside\\other.qtw", holds(read, root.Path(), true));
            const CString aside = root / "aside.qtw";
#ifdef _WIN32
            const std::string swap = hostlinks::MoveTask(file, aside) + hostlinks::LinkTask(outside, file);
#endif
            bool swapped = false, gone = false, answer = false;
            std::string got;
            {
                HookedCalls hook;
                SwapHook::swapAt = at;
                // (Straight to the system: a file the read removed, as a note, is not swapped.)
                SwapHook::swap = [&] {
#ifdef _WIN32
                    gone = GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES;
                    swapped = !gone && hostlinks::Ask(swap);
#else
                    struct stat st;
                    gone = ::lstat(Native(file).c_str(), &st) != 0;
                    swapped = !gone && ::rename(Native(file).c_str(), Native(aside).c_str()) == 0 &&
                              ::symlink(Native(outside).c_str(), Native(file).c_str()) == 0;
#endif
                };
                answer = read.run(file, got);
            }
            ASSERT_TRUE(swapped || gone) << read.name << " before call " << at;
            if (answer) {
                EXPECT_EQ(got, own) << read.name << ", swapped before call " << at;
            }
#ifdef _WIN32
            EXPECT_TRUE(hostlinks::RemoveLinksBelow(root.Path())) << hostlinks::LastAnswer();
#endif
        }
    }
}

// A save's commit over "export\\mine.gif" and "export\\sub\\kept.gif" (MakeSub), with "outside"
// made beside it the same way, once for each of the commit's system calls in turn: the swap that
// makeSwap answers for the fresh root runs before that call (answering whether it swapped), and
// check looks at what came of it. calls, if given, is told how many calls the commit makes.
struct CommitSwap {
    int at = 0;              // the call the swap came before
    bool byName = false;     // SwapHook::byName when the swap came
    bool swapped = false;    // what the swap answered
    bool committed = false;  // what the commit answered
    std::map<std::string, std::string> outsideBefore;
};

void SwapBeforeEachCommitCall(const std::function<std::function<bool()>(const ScratchFolder& root)>& makeSwap,
                              const std::function<void(const ScratchFolder& root, const CommitSwap& run)>& check,
                              int* calls = nullptr) {
    // (Written into the batch open on the thread.)
    const auto write = [](const CString& root) {
        return FileSystem::WriteWholeFile(root + "\\export\\mine.gif", "NEW1", 4) &&
               FileSystem::WriteWholeFile(root + "\\export\\sub\\kept.gif", "NEW2", 4);
    };
    int count = 0;
    {
        ScratchFolder root;
        MakeSub(root / "export");
        FileSystem::ReplacementBatch batch;
        ASSERT_TRUE(write(root.Path()));
        HookedCalls hook;
        ASSERT_TRUE(batch.Commit());
        count = SwapHook::calls;
        Unlock(root / "export");
    }
    if (calls)
        *calls = count;
    ASSERT_GT(count, 0);
    for (int at = 1; at <= count; ++at) {
        ScratchFolder root;
        MakeSub(root / "export");
        MakeSub(root / "outside");
        CommitSwap run;
        run.at = at;
        run.outsideBefore = FolderSnapshot(root / "outside");
        const std::function<bool()> swap = makeSwap(root);
        {
            FileSystem::ReplacementBatch batch;
            ASSERT_TRUE(write(root.Path())) << "swapped before call " << at;
            HookedCalls hook;
            SwapHook::swapAt = at;
            SwapHook::swap = [&] {
                run.byName = SwapHook::byName;
                run.swapped = swap();
            };
            run.committed = batch.Commit();
        }
        check(root, run);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

#ifndef _WIN32

TEST(LinkSafety, ALinkGoesAsALinkAndWhatItLeadsToStays) {
    for (const Way& way : kWays) {
        ScratchFolder root;
        FileSystem::CreateFolder(root / "outside");
        root.Write("outside\\kept.gif", "mine");
        FileSystem::CreateFolder(root / "export");
        const CString link = root / "export\\link.gif";
        ASSERT_EQ(::symlink(Native(root / "outside\\kept.gif").c_str(), Native(link).c_str()), 0);
        bool left = false;
        EXPECT_EQ(way.run(link, left), Removal::kRemoved) << way.name;
        EXPECT_FALSE(left) << way.name;
        EXPECT_FALSE(IsLinkThere(link)) << way.name;
        EXPECT_EQ(root.Read("outside\\kept.gif"), "mine") << way.name;
        EXPECT_TRUE(root.Leftovers().empty()) << way.name;
    }
    // A link to a folder and one that leads nowhere are deleted as links too.
    ScratchFolder root;
    FileSystem::CreateFolder(root / "outside");
    root.Write("outside\\kept.gif", "mine");
    ASSERT_EQ(::symlink(Native(root / "outside").c_str(), Native(root / "folder link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Native(root / "dangling.gif").c_str()), 0);
    EXPECT_EQ(FileSystem::RemoveFileItself(root / "folder link"), Removal::kRemoved);
    EXPECT_EQ(FileSystem::RemoveFileItself(root / "dangling.gif"), Removal::kRemoved);
    EXPECT_EQ(root.Read("outside\\kept.gif"), "mine");
    // A folder and a missing file are no file to delete.
    EXPECT_EQ(FileSystem::RemoveFileItself(root / "outside"), Removal::kFailed);
    EXPECT_EQ(FileSystem::RemoveFileItself(root / "missing.gif"), Removal::kFailed);
    EXPECT_EQ(root.Read("outside\\kept.gif"), "mine");
}

TEST(LinkSafety, NoPrimitiveFollowsALink) {
    for (const Primitive& primitive : kPrimitives) {
        ScratchFolder root;
        FileSystem::CreateFolder(root / "outside");
        root.Write("outside\\kept.gif", "mine");
        ::chmod(Native(root / "outside\\kept.gif").c_str(), 0444);
        FileSystem::CreateFolder(root / "export");
        ASSERT_EQ(::symlink(Native(root / "outside\\kept.gif").c_str(), Native(root / "export\\link.gif").c_str()), 0);
        ASSERT_EQ(::symlink(Native(root / "outside").c_str(), Native(root / "export\\lnk").c_str()), 0);
        const std::map<std::string, std::string> before = FolderSnapshot(root / "outside");
        EXPECT_EQ(primitive.run(root.Path(), "link.gif", "lnk", "kept.gif"), primitive.expected) << primitive.name;
        EXPECT_EQ(FolderSnapshot(root / "outside"), before) << primitive.name;
        EXPECT_TRUE(IsLinkThere(root / "export\\link.gif")) << primitive.name;
    }
    // A move or a replacement takes a link as itself: the file it leads to stays where it is.
    ScratchFolder root;
    FileSystem::CreateFolder(root / "outside");
    root.Write("outside\\kept.gif", "mine");
    ASSERT_EQ(::symlink(Native(root / "outside\\kept.gif").c_str(), Native(root / "link.gif").c_str()), 0);
    ASSERT_EQ(::symlink(Native(root / "outside\\kept.gif").c_str(), Native(root / "other.gif").c_str()), 0);
    EXPECT_TRUE(FileSystem::MoveEntry(root / "link.gif", root / "moved.gif"));
    EXPECT_TRUE(IsLinkThere(root / "moved.gif"));
    root.Write("new.gif", "new");
    EXPECT_TRUE(FileSystem::ReplaceEntry(root / "new.gif", root / "other.gif"));
    EXPECT_FALSE(IsLinkThere(root / "other.gif"));
    EXPECT_EQ(root.Read("other.gif"), "new");
    EXPECT_EQ(root.Read("outside\\kept.gif"), "mine");
}

// A read of an entry itself takes a plain file only: a folder, a pipe (which would hold the open
// or the read up) and a link that leads nowhere give nothing.
TEST(LinkSafety, AReadOfTheEntryItselfTakesAPlainFileOnly) {
    for (const OwnRead& read : kOwnReads) {
        if (read.holds)
            continue;  // (the notes are read from a listing of plain files)
        ScratchFolder root;
        FileSystem::CreateFolder(root / "folder");
        ASSERT_EQ(::mkfifo(Native(root / "pipe").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("nowhere", Native(root / "dangling").c_str()), 0);
        for (const char* name : {"folder", "pipe", "dangling"}) {
            std::string got;
            EXPECT_FALSE(read.run(root / name, got)) << read.name << " of " << name;
        }
    }
}

// Emptying a folder never empties the folder a link leads to: given a link itself, the link
// goes when the folder was to go (else nothing happens), and a file link inside goes as a link.
TEST(LinkSafety, EmptyingAFolderLeavesWhatItsLinksLeadTo) {
    const struct {
        const char* label;
        const char* emptied;  // below the root
        BOOL removeFolder;
        BOOL answer;
        bool emptiedThere;  // afterwards
    } cases[] = {
        {"folder link, emptied", "export", FALSE, FALSE, true},
        {"folder link, removed", "export\\", TRUE, TRUE, false},
        {"folder holding a file link", "holder", TRUE, TRUE, false},
    };
    for (const auto& c : cases) {
        ScratchFolder root;
        FileSystem::CreateFolder(root / "outside");
        root.Write("outside\\kept.gif", "mine");
        FileSystem::CreateFolder(root / "holder");
        ASSERT_EQ(::symlink(Native(root / "outside").c_str(), Native(root / "export").c_str()), 0);
        ASSERT_EQ(::symlink(Native(root / "outside\\kept.gif").c_str(), Native(root / "holder\\link.gif").c_str()), 0);
        EXPECT_EQ(CFileUtils::DeleteFolderFiles(root / c.emptied, c.removeFolder), c.answer) << c.label;
        FileSystem::Status status;
        CString emptied = root / c.emptied;
        CFileUtils::RemoveTrailingBackslash(emptied);
        EXPECT_EQ(FileSystem::GetStatus(emptied, status), c.emptiedThere) << c.label;
        EXPECT_EQ(root.Read("outside\\kept.gif"), "mine") << c.label;
    }
}

// A link put where a writer's temporary goes, in the instant before it is made (a hostile
// program watching the folder: the name, of an identifier of its own, cannot be foreseen), is
// never written through: the temporary is made new or not at all, and the file the link leads
// to is neither made nor touched.
namespace {
std::string g_leadTo;
int (*g_openAt)(int, const char*, int, mode_t) = nullptr;
int OpenAtAfterALinkIsPut(int folder, const char* name, int flags, mode_t mode) {
    if ((flags & O_CREAT) && std::strstr(name, ".~tmp") && !g_leadTo.empty()) {
        ::symlinkat(g_leadTo.c_str(), folder, name);
        g_leadTo.clear();
    }
    return g_openAt(folder, name, flags, mode);
}
}  // namespace

TEST(LinkSafety, AWriterNeverWritesThroughALinkWhereItsTemporaryGoes) {
    ScratchFolder root;
    FileSystem::CreateFolder(root / "outside");
    const CString target = root / "page.htm";
    root.Write("page.htm", "old");
    g_leadTo = Native(root / "outside\\made.htm");
    g_openAt = FileSystem::Calls().openAt;
    FileSystem::Calls().openAt = OpenAtAfterALinkIsPut;
    const bool written = FileSystem::WriteWholeFile(target, "new", 3);
    FileSystem::Calls().openAt = g_openAt;
    ASSERT_TRUE(g_leadTo.empty());  // (the link was put)
    EXPECT_EQ(root.Read("page.htm"), written ? "new" : "old");
    FileSystem::Status status;
    ASSERT_TRUE(FileSystem::GetStatus(target, status));
    EXPECT_FALSE(status.link);
    EXPECT_FALSE(CFileUtils::FileExists(root / "outside\\made.htm"));
}
// The folder "export\sub" (MakeSub) swapped for a link to "outside\sub", which holds the same
// names, the user's, before one of act's system calls, any one of them in turn: act fails or acts
// in the folder it checked (now aside), and nothing outside changes.
void ExpectSwapsLeaveOutside(const char* name, const std::function<void(const CString& root)>& act) {
    const int count = CallsUnswapped(act);
    ASSERT_GT(count, 0) << name;
    for (int at = 1; at <= count; ++at) {
        ScratchFolder root;
        MakeSub(root / "export");
        MakeSub(root / "outside");
        const std::map<std::string, std::string> before = FolderSnapshot(root / "outside");
        const std::string sub = Native(root / "export\\sub"), aside = Native(root / "export\\aside");
        const std::string outside = Native(root / "outside\\sub");
        bool swapped = false;
        {
            HookedCalls hook;
            SwapHook::swapAt = at;
            SwapHook::swap = [&] {
                swapped = ::rename(sub.c_str(), aside.c_str()) == 0 && ::symlink(outside.c_str(), sub.c_str()) == 0;
            };
            act(root.Path());
        }
        ASSERT_TRUE(swapped) << name << " before call " << at;
        EXPECT_EQ(FolderSnapshot(root / "outside"), before) << name << ", swapped before call " << at;
        Unlock(root / "outside");
        ::chmod(Native(root / "export\\aside\\locked.gif").c_str(), 0644);
    }
}

TEST(LinkSafety, AFolderSwappedForALinkBetweenCheckAndActIsNeverFollowed) {
    for (const Reaching& primitive : kReaching)
        ExpectSwapsLeaveOutside(primitive.name, [&primitive](const CString& root) {
            primitive.run(root + "\\export", root + "\\export");
        });
}

// A save's commit over "export\mine.gif" and "export\sub\kept.gif" (MakeSub), with the folder
// sub swapped for a link to "outside\sub" (which holds the same names, the user's) before one of
// the commit's system calls, any one of them in turn: the commit acts in the folder it held when
// it began (now "export\aside") or not at all. Nothing outside changes, and the two files are
// both old or both new where the save put them.
TEST(LinkSafety, AFolderSwappedForALinkMidCommitIsNeverGoneThrough) {
    SwapBeforeEachCommitCall(
        [](const ScratchFolder& root) -> std::function<bool()> {
            const std::string sub = Native(root / "export\\sub"), aside = Native(root / "export\\aside");
            const std::string outside = Native(root / "outside\\sub");
            return [=] { return ::rename(sub.c_str(), aside.c_str()) == 0 && ::symlink(outside.c_str(), sub.c_str()) == 0; };
        },
        [](const ScratchFolder& root, const CommitSwap& run) {
            ASSERT_TRUE(run.swapped) << "before call " << run.at;
            EXPECT_EQ(FolderSnapshot(root / "outside"), run.outsideBefore) << "swapped before call " << run.at;
            const std::string mine = root.Read("export\\mine.gif"), kept = root.Read("export\\aside\\kept.gif");
            const bool allOld = mine == "new" && kept == "mine", allNew = mine == "NEW1" && kept == "NEW2";
            EXPECT_TRUE(run.committed ? allNew : allOld) << "swapped before call " << run.at
                                                         << (run.committed ? ", committed: " : ", failed: ") << mine << ", " << kept;
            Unlock(root / "outside");
            ::chmod(Native(root / "export\\aside\\locked.gif").c_str(), 0644);
        });
}

// Whether this process holds the folder at path open (a commit's held folder).
bool HeldOpen(const std::string& path) {
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real))
        return false;
    DIR* fds = ::opendir("/proc/self/fd");
    bool held = false;
    while (dirent* entry = fds ? ::readdir(fds) : nullptr) {
        char target[PATH_MAX];
        const ssize_t size = ::readlinkat(dirfd(fds), entry->d_name, target, sizeof target - 1);
        held = held || (size > 0 && std::string(target, static_cast<std::size_t>(size)) == real);
    }
    if (fds)
        ::closedir(fds);
    return held;
}

// The same commit with the folder its journal lies in ("export" itself) swapped for a link to
// "outside" before each of its calls in turn once the commit holds it (before that, a link there
// is the user's way to the folder, and followed): the journal is made, named and removed in the
// folder the commit held (now "aside"), never where the link leads, so that nothing lands in
// "outside" and the held folder ends all old or all new with no journal left.
TEST(LinkSafety, TheJournalsFolderSwappedForALinkMidCommitHoldsItsJournal) {
    int swaps = 0;
    SwapBeforeEachCommitCall(
        [&swaps](const ScratchFolder& root) -> std::function<bool()> {
            const std::string folder = Native(root / "export"), aside = Native(root / "aside");
            const std::string outside = Native(root / "outside");
            return [=, &swaps] {
                if (!HeldOpen(folder))
                    return false;
                ++swaps;
                return ::rename(folder.c_str(), aside.c_str()) == 0 && ::symlink(outside.c_str(), folder.c_str()) == 0;
            };
        },
        [](const ScratchFolder& root, const CommitSwap& run) {
            if (!run.swapped)
                return;
            EXPECT_EQ(FolderSnapshot(root / "outside"), run.outsideBefore) << "swapped before call " << run.at;
            const std::string mine = root.Read("aside\\mine.gif"), kept = root.Read("aside\\sub\\kept.gif");
            const bool allOld = mine == "new" && kept == "mine", allNew = mine == "NEW1" && kept == "NEW2";
            EXPECT_TRUE(run.committed ? allNew : allOld) << "swapped before call " << run.at
                                                         << (run.committed ? ", committed: " : ", failed: ") << mine << ", " << kept;
            FileSystem::Finder journals;
            CString name;
            FileSystem::Status status;
            if (run.committed) {
                EXPECT_FALSE(journals.First(root / "aside\\*.~jnl*", name, status)) << "swapped before call " << run.at;
            }
            Unlock(root / "outside");
            ::chmod(Native(root / "aside\\sub\\locked.gif").c_str(), 0644);
        });
    EXPECT_GT(swaps, 10);
}

// Emptying a folder swapped for a link mid-way never empties what the link leads to: every
// removal goes through the folder above, from which the layer opens the folder, as itself.
TEST(LinkSafety, EmptyingAFolderSwappedForALinkMidWayLeavesWhatItLeadsTo) {
    ExpectSwapsLeaveOutside("DeleteFolderFiles", [](const CString& root) {
        CFileUtils::DeleteFolderFiles(root + "\\export\\sub", TRUE);
    });
}

// Where the file system tells case apart, a path that spells the base in another case names
// another entry: beside the project folder "Default (Project)", a link "DEFAULT (PROJECT)" to
// the user's folder leads nowhere, and the project's own files stay as they are too.
TEST(LinkSafety, ABaseSpelledInAnotherCaseIsAnotherEntry) {
    for (const Reaching& primitive : kReaching) {
        ScratchFolder root;
        MakeSub(root / "Default (Project)");
        MakeSub(root / "outside");
        ASSERT_EQ(::symlink(Native(root / "outside").c_str(), Native(root / "DEFAULT (PROJECT)").c_str()), 0);
        const std::map<std::string, std::string> outside = FolderSnapshot(root / "outside");
        const std::map<std::string, std::string> project = FolderSnapshot(root / "Default (Project)");
        EXPECT_FALSE(primitive.run(root / "DEFAULT (PROJECT)", root / "Default (Project)")) << primitive.name;
        EXPECT_FALSE(FileSystem::NoLinkBelow(root / "Default (Project)", root / "DEFAULT (PROJECT)\\sub\\kept.gif"));
        EXPECT_EQ(FolderSnapshot(root / "outside"), outside) << primitive.name;
        EXPECT_EQ(FolderSnapshot(root / "Default (Project)"), project) << primitive.name;
        Unlock(root / "outside");
        Unlock(root / "Default (Project)");
    }
    // Nor while a commit holds the project folder: an entry is reached from a held folder only
    // by a base spelled as that folder was.
    ScratchFolder root;
    MakeSub(root / "Default (Project)");
    MakeSub(root / "outside");
    ASSERT_EQ(::symlink(Native(root / "outside").c_str(), Native(root / "DEFAULT (PROJECT)").c_str()), 0);
    const std::map<std::string, std::string> project = FolderSnapshot(root / "Default (Project)");
    FileSystem::FolderHold hold;
    ASSERT_TRUE(hold.Hold(root / "Default (Project)"));
    {
        const FileSystem::FolderHold::Use use(hold);
        FileSystem::RemoveFile(root / "DEFAULT (PROJECT)\\mine.gif", root / "DEFAULT (PROJECT)");
    }
    EXPECT_EQ(FolderSnapshot(root / "Default (Project)"), project);
    Unlock(root / "outside");
    Unlock(root / "Default (Project)");
}

#else
// As on the host: the test run made "case\DEFAULT (PROJECT)", a link to "case\outside", beside
// the project folder "case\Default (Project)".
TEST(LinkSafety, ABaseSpelledInAnotherCaseIsAnotherEntryUnderWine) {
    const char* prepared = std::getenv("BW_LINK_FIXTURE");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no links made for this run";
    const CString root = CString(prepared) + "\\case";
    MakeSub(root + "\\Default (Project)");
    MakeSub(root + "\\outside");
    ASSERT_TRUE(IsLinkThere(root + "\\DEFAULT (PROJECT)"));
    for (const Reaching& primitive : kReaching) {
        const std::map<std::string, std::string> outside = FolderSnapshot(root + "\\outside");
        const std::map<std::string, std::string> project = FolderSnapshot(root + "\\Default (Project)");
        EXPECT_FALSE(primitive.run(root + "\\DEFAULT (PROJECT)", root + "\\Default (Project)")) << primitive.name;
        EXPECT_EQ(FolderSnapshot(root + "\\outside"), outside) << primitive.name;
        EXPECT_EQ(FolderSnapshot(root + "\\Default (Project)"), project) << primitive.name;
    }
    EXPECT_FALSE(FileSystem::NoLinkBelow(root + "\\Default (Project)", root + "\\DEFAULT (PROJECT)\\sub\\kept.gif"));
}

// The same primitives as on the host, given the links the test run made: "export\link6.gif"
// leads to "outside\kept6.gif", "export\folder link" to "outside" (Wine shows the first as a
// plain file and the second as a folder link).
TEST(LinkSafety, NoPrimitiveFollowsALinkMadeByTheTestRun) {
    const char* prepared = std::getenv("BW_LINK_FIXTURE");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no links made for this run";
    const CString root = prepared;
    ASSERT_TRUE(IsLinkThere(root + "\\export\\link6.gif"));
    for (const Primitive& primitive : kPrimitives) {
        const std::map<std::string, std::string> before = FolderSnapshot(root + "\\outside");
        EXPECT_EQ(primitive.run(root, "link6.gif", "folder link", "kept6.gif"), primitive.expected) << primitive.name;
        EXPECT_EQ(FolderSnapshot(root + "\\outside"), before) << primitive.name;
        EXPECT_TRUE(IsLinkThere(root + "\\export\\link6.gif")) << primitive.name;
    }
}

// The links the test run made: "export\link<n>.gif" each leads to "outside\kept<n>.gif".
TEST(LinkSafety, ALinkMadeByTheTestRunIsLeftOrRemovedAsALink) {
    const char* prepared = std::getenv("BW_LINK_FIXTURE");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no links made for this run";
    const CString root = prepared;
    int n = 0;
    for (const Way& way : kWays) {
        ++n;
        CString link, kept;
        link.Format("%s\\export\\link%d.gif", root.GetString(), n);
        kept.Format("%s\\outside\\kept%d.gif", root.GetString(), n);
        ASSERT_TRUE(IsLinkThere(link)) << way.name;
        bool left = false;
        const Removal removal = way.run(link, left);
        EXPECT_NE(removal, Removal::kFailed) << way.name;
        // Left and said so, or gone as a link; never the file it leads to.
        EXPECT_EQ(left, removal == Removal::kLeftLink) << way.name;
        EXPECT_EQ(IsLinkThere(link), left) << way.name;
        std::string bytes;
        if (std::FILE* f = FileSystem::OpenStream(kept, "rb")) {
            char buffer[16];
            bytes.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
            std::fclose(f);
        }
        EXPECT_EQ(bytes, "mine\n") << way.name;
    }
    // The folder link: gone as a link or left; the folder it leads to keeps its file.
    const CString folderLink = root + "\\export\\folder link";
    FileSystem::RemoveFileItself(folderLink);
    EXPECT_TRUE(CFileUtils::FileExists(root + "\\outside\\kept1.gif"));
}
// The same for a save's commit under Wine, the host process beside the test making the swap: the
// folder sub is moved aside and a link to "outside\sub" put in its place before one of the
// commit's calls, any one of them in turn, and nothing outside changes. (Windows keeps a folder
// the commit holds from being moved at all; Wine lets a Unix program move it, and goes by the
// names it resolved when the commit's handles were opened: a move after the commit has looked
// at those names, before it acts, is followed there, and is not made; the commit refuses a
// name that has come to lead elsewhere, so there the folder may be left with its old files set
// aside, for the repair.)
TEST(LinkSafety, AFolderSwappedForALinkMidCommitIsNeverGoneThroughUnderWine) {
    if (!hostlinks::Available())
        GTEST_SKIP() << "no host process to make links for this run";
    int count = 0, swaps = 0;
    SwapBeforeEachCommitCall(
        [](const ScratchFolder& root) -> std::function<bool()> {
            const std::string swap = hostlinks::MoveTask(root / "export\\sub", root / "export\\aside") +
                                     hostlinks::LinkTask(root / "outside\\sub", root / "export\\sub");
            return [=] { return !SwapHook::byName && hostlinks::Ask(swap); };
        },
        [&swaps](const ScratchFolder& root, const CommitSwap& run) {
            if (!run.byName) {
                ASSERT_TRUE(run.swapped) << "before call " << run.at << ": " << hostlinks::LastAnswer();
                ++swaps;
                EXPECT_EQ(FolderSnapshot(root / "outside"), run.outsideBefore) << "swapped before call " << run.at;
            }
            EXPECT_TRUE(hostlinks::RemoveLinksBelow(root.Path())) << hostlinks::LastAnswer();
        },
        &count);
    EXPECT_GT(swaps, count / 2);
}

// As on the host, with the host process beside the test making the swap (a Windows program
// under Wine cannot make a Unix link): the folder sub of the base "export" is moved aside and a
// link to "outside\sub" put in its place before one of the primitive's calls, any one of them in
// turn; nothing outside changes (a move Wine would do by a name that has come to lead elsewhere
// is refused). Save one stretch: Wine renames by the Unix names it resolved when the entry and
// its folder were opened, and has no rename relative to an open folder, so a swap after the
// layer has begun to look at those names by the whole name, before the rename itself, is
// followed there; that stretch is not swapped in (Windows renames the open entry itself).
TEST(LinkSafety, AFolderSwappedForALinkBetweenCheckAndActIsNeverFollowedUnderWine) {
    if (!hostlinks::Available())
        GTEST_SKIP() << "no host process to make links for this run";
    for (const Reaching& primitive : kReaching) {
        const int count =
            CallsUnswapped([&primitive](const CString& root) { primitive.run(root + "\\export", root + "\\export"); });
        ASSERT_GT(count, 0) << primitive.name;
        for (int at = 1; at <= count; ++at) {
            ScratchFolder root;
            MakeSub(root / "export");
            MakeSub(root / "outside");
            const std::map<std::string, std::string> before = FolderSnapshot(root / "outside");
            const std::string swap = hostlinks::MoveTask(root / "export\\sub", root / "export\\aside") +
                                     hostlinks::LinkTask(root / "outside\\sub", root / "export\\sub");
            bool swapped = false, atRename = false, looked = false, answer = false;
            {
                HookedCalls hook;
                SwapHook::swapAt = at;
                SwapHook::swap = [&] {
                    looked = SwapHook::lookedByName;
                    atRename = primitive.renames && looked;
                    swapped = !atRename && hostlinks::Ask(swap);
                };
                answer = primitive.run(root / "export", root / "export");
            }
            if (atRename)
                continue;
            ASSERT_TRUE(swapped) << primitive.name << " before call " << at << ": " << hostlinks::LastAnswer();
            EXPECT_EQ(FolderSnapshot(root / "outside"), before) << primitive.name << ", swapped before call " << at;
            // A removal said done is done (Wine, deleting by a name that leads elsewhere, does
            // nothing and says it did; after the layer's last look at that name it cannot tell).
            if (primitive.removes && answer && !looked) {
                EXPECT_FALSE(CFileUtils::FileExists(root / "export\\aside\\" + primitive.removes) ||
                             CFileUtils::FolderExists(root / "export\\aside\\" + primitive.removes))
                    << primitive.name << ", swapped before call " << at;
            }
            EXPECT_TRUE(hostlinks::RemoveLinksBelow(root.Path())) << hostlinks::LastAnswer();
        }
    }
}
#endif

}  // namespace
