// A journal acts only in the folder it was written in: one copied with the files it set aside into
// another folder that the system shows with the same index (a folder of another volume, one
// deleted and made again where the first was) changes nothing there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "tests/Patience.h"
#include "tests/FileSeams.h"
#include "tests/util/TestSupport.h"
#include "util/FileLayerCommits.h"
#include "util/FileLayerPrimitives.h"
#include "util/FileLayerWatched.h"
#include "util/FilePlatform.h"
#include "util/FilePlatformCalls.h"
#include "util/FileSystem.h"
#include "util/InstallationKey.h"
#include "util/RepairSteps.h"
#include "util/ReplacingWriter.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const char* const kNames[] = {"bar.js", "bar_b1.gif", "bar_b2.gif", "bar_b3.gif"};

// The names below folder that a commit made (its journal, the old files set aside, the new ones
// not yet in place), with their bytes.
std::map<std::string, std::string> WorkingFiles(const CString& folder) {
    std::map<std::string, std::string> files;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    std::vector<CString> names;
    for (bool more = finder.First(folder + "\\*.~*", name, status); more; more = finder.Next(name, status))
        names.push_back(name);
    finder.Close();
    for (const CString& each : names) {
        std::string bytes;
        EXPECT_TRUE(FileSystem::ReadWholeFile(folder + "\\" + each, bytes)) << S(each);
        files[S(each)] = bytes;
    }
    return files;
}

void WriteFiles(const CString& folder, const char* prefix) {
    for (const char* name : kNames) {
        const std::string bytes = std::string(prefix) + name;
        ASSERT_TRUE(FileSystem::WriteWholeFile(folder + "\\" + name, bytes.data(), bytes.size()));
    }
}

int g_stopAt = -1;
bool StopAt(int step) { return step == g_stopAt; }

// A save of new files over old ones in folder stopped just before its mark (the old files set
// aside, the new ones in place), or at stopAt: answers what it left under working names.
std::map<std::string, std::string> SaveStoppedIn(const CString& folder, int stopAt = 8) {
    WriteFiles(folder, "old ");
    g_stopAt = stopAt;  // (8: the journal; four set aside; four in place, the mark not yet written)
    FileSystem::SetCommitStopForTesting(StopAt);
    {
        FileSystem::ReplacementBatch batch;
        for (const char* name : kNames) {
            const std::string bytes = std::string("new ") + name;
            FileSystem::WriteWholeFile(folder + "\\" + name, bytes.data(), bytes.size());
        }
        EXPECT_FALSE(batch.Commit());
    }
    FileSystem::SetCommitStopForTesting(nullptr);
    std::map<std::string, std::string> left = WorkingFiles(folder);
    if (stopAt == 8) {
        EXPECT_EQ(left.size(), 5u);  // (the journal, the old files)
    }
    return left;
}

// The other folder: the new files in place (a copy of the site saved whole), and what the stopped
// save left copied in. Its repair must change nothing (taken for the site's, the commit would be
// put back there: its new files removed, the old ones in their place).
void ExpectCopiedJournalChangesNothing(const CString& copy, const std::map<std::string, std::string>& left,
                                       const char* label) {
    WriteFiles(copy, "new ");
    for (const auto& [name, bytes] : left)
        ASSERT_TRUE(FileSystem::WriteWholeFile(copy + "\\" + name.c_str(), bytes.data(), bytes.size())) << label;
    const std::map<std::string, std::string> before = FolderSnapshot(copy);
    FileSystem::RecoverFolder(copy);
    EXPECT_EQ(FolderSnapshot(copy), before) << label;
}

// ---- The identity's parts as the system gives them, for a test to show two folders alike ----
#ifdef _WIN32
struct IdInformation {
    ULONGLONG volumeSerial;
    BYTE fileId[16];
};
CString FolderOfHandle(HANDLE h) {
    using FinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const FinalPath finalPath =
        reinterpret_cast<FinalPath>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    char path[MAX_PATH * 2];
    const DWORD size = finalPath ? finalPath(h, path, sizeof path, 0) : 0;
    return size > 0 && size < sizeof path ? CString(path) : CString();
}
bool SameFolder(HANDLE h, const CString& folder) {
    const CString path = FolderOfHandle(h);
    // (Past the drive: the system's name may begin "\\?\".)
    const int tail = folder.GetLength() - 2;
    return path.GetLength() >= tail && path.Right(tail).CompareNoCase(folder.Right(tail)) == 0;
}
// What the calls of the table show of the folder "shown": the id (and object id) given here.
struct ShownAlike {
    static inline CString shown;
    static inline IdInformation id{};
    static inline FILE_OBJECTID_BUFFER object{};
    static inline FileSystem::SystemCalls saved;
    static BOOL Query(HANDLE h, int infoClass, void* info, DWORD size) {
        if (infoClass == 59 && size == sizeof id && SameFolder(h, shown)) {
            std::memcpy(info, &id, sizeof id);
            return TRUE;
        }
        return saved.queryHandle(h, infoClass, info, size);
    }
    static BOOL Control(HANDLE h, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
        if (code == FSCTL_GET_OBJECT_ID && outSize == sizeof object && SameFolder(h, shown)) {
            std::memcpy(out, &object, sizeof object);
            return TRUE;
        }
        return saved.controlHandle(h, code, in, inSize, out, outSize);
    }
};
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
struct ShownAlike {
    static inline std::string shown;  // (the host's form of its path)
    static inline dev_t device = 0;
    static inline ino_t inode = 0;
    static inline FileSystem::SystemCalls saved;
    static int Fstat(int fd, struct stat* status) {
        const int result = saved.fstat(fd, status);
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t size = ::readlink(link.c_str(), path, sizeof path - 1);
        if (result == 0 && size > 0 && std::string(path, static_cast<std::size_t>(size)) == shown) {
            status->st_dev = device;
            status->st_ino = inode;
        }
        return result;
    }
};
#endif

// Shows the folder at path as the system showed the folder at like (its index, its volume unless
// otherwise), while it lives.
class ShowAlike {
public:
    ShowAlike(const CString& path, const CString& like, bool otherVolume) {
        ShownAlike::saved = FileSystem::Calls();
#ifdef _WIN32
        HANDLE h = CreateFileA(like, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        ShownAlike::id = IdInformation{};
        ShownAlike::object = FILE_OBJECTID_BUFFER{};
        EXPECT_TRUE(ShownAlike::saved.queryHandle(h, 59, &ShownAlike::id, sizeof ShownAlike::id));
        if (!ShownAlike::saved.controlHandle(h, FSCTL_GET_OBJECT_ID, nullptr, 0, &ShownAlike::object,
                                             sizeof ShownAlike::object))
            ShownAlike::object = FILE_OBJECTID_BUFFER{};
        CloseHandle(h);
        // Under Wine the serial can be the same on every volume (0 on every one tried): the
        // object id, which carries the device there, tells them apart.
        if (otherVolume)
            ShownAlike::object.ObjectId[0] ^= 0x5a;
        ShownAlike::shown = path;
        FileSystem::Calls().queryHandle = ShownAlike::Query;
        FileSystem::Calls().controlHandle = ShownAlike::Control;
#else
        struct stat status;
        EXPECT_EQ(::stat(Native(like).c_str(), &status), 0);
        ShownAlike::device = otherVolume ? status.st_dev + 1 : status.st_dev;
        ShownAlike::inode = status.st_ino;
        char real[4096];
        EXPECT_TRUE(::realpath(Native(path).c_str(), real));
        ShownAlike::shown = real;
        FileSystem::Calls().fstat = ShownAlike::Fstat;
#endif
    }
    ~ShowAlike() { FileSystem::Calls() = ShownAlike::saved; }
    ShowAlike(const ShowAlike&) = delete;
    ShowAlike& operator=(const ShowAlike&) = delete;
};

// While it lives, the system keeps no birth or creation time for a folder (as under Wine, or on a
// host file system without birth times): a folder made again, or one of a second volume, can
// read like the folder that was there.
#ifdef _WIN32
struct NoTimes {
    static inline FileSystem::SystemCalls saved;
    static BOOL Query(HANDLE h, int infoClass, void* info, DWORD size) {
        const BOOL done = saved.queryHandle(h, infoClass, info, size);
        if (done && infoClass == 4 && size >= sizeof(LARGE_INTEGER))
            static_cast<LARGE_INTEGER*>(info)->QuadPart = 0;  // (the creation time comes first)
        return done;
    }
};
#else
struct NoTimes {
    // (Save the folders KeepsItsTime names: each keeps a time of its own.)
    static inline std::vector<std::pair<dev_t, ino_t>> kept;
    static int Birth(int fd, struct timespec* birth) {
        struct stat status;
        if (!kept.empty() && ::fstat(fd, &status) == 0 &&
            std::find(kept.begin(), kept.end(), std::make_pair(status.st_dev, status.st_ino)) != kept.end()) {
            birth->tv_sec = 1;
            birth->tv_nsec = 0;
            return 0;
        }
        return -1;
    }
};
// While it lives, each of folders keeps its time where NoTimesKept takes every other folder's away
// (a commit across a folder that keeps it and one that does not).
class KeepsItsTime {
public:
    explicit KeepsItsTime(std::initializer_list<CString> folders) {
        for (const CString& folder : folders) {
            struct stat status;
            EXPECT_EQ(::stat(Native(folder).c_str(), &status), 0);
            NoTimes::kept.emplace_back(status.st_dev, status.st_ino);
        }
    }
    ~KeepsItsTime() { NoTimes::kept.clear(); }
    KeepsItsTime(const KeepsItsTime&) = delete;
    KeepsItsTime& operator=(const KeepsItsTime&) = delete;
};
#endif
class NoTimesKept {
public:
    NoTimesKept() {
        m_saved = FileSystem::Calls();
#ifdef _WIN32
        if (m_saved.queryHandle != NoTimes::Query)  // (one inside another: the system's call stays the one asked)
            NoTimes::saved = m_saved;
        FileSystem::Calls().queryHandle = NoTimes::Query;
#else
        FileSystem::Calls().birthTime = NoTimes::Birth;
#endif
    }
    ~NoTimesKept() {
#ifdef _WIN32
        FileSystem::Calls().queryHandle = m_saved.queryHandle;
#else
        FileSystem::Calls().birthTime = m_saved.birthTime;
#endif
    }
    NoTimesKept(const NoTimesKept&) = delete;
    NoTimesKept& operator=(const NoTimesKept&) = delete;

private:
    FileSystem::SystemCalls m_saved;
};

}  // namespace

// The identity itself: kept by a rename and by the entries made and removed in the folder; another
// folder shown with the same index on another volume is not the folder.
TEST(FolderIdentity, IsKeptByARenameAndTellsAnotherVolumesFolderApart) {
    const ScratchFolder root;
    ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
    ASSERT_TRUE(FileSystem::CreateFolder(root / "copy"));
    const std::string site = FileSystem::FolderIdentity(root / "site");
    ASSERT_FALSE(site.empty());
    EXPECT_EQ(FileSystem::FolderIdentity(root / "site"), site);  // (asked again: the same)
    // Renamed, it is still itself.
    ASSERT_TRUE(FileSystem::MoveEntry(root / "site", root / "site2"));
    EXPECT_EQ(FileSystem::FolderIdentity(root / "site2"), site);
    ASSERT_TRUE(FileSystem::MoveEntry(root / "site2", root / "site"));
    // With an entry made and removed in it (as a commit does), still itself.
    root.Write("site\\a.gif", "a");
    // (A file in it has none: only a folder is given an identity.)
    EXPECT_EQ(FileSystem::FolderIdentity(root / "site\\a.gif"), "");
    ASSERT_TRUE(FileSystem::RemoveFile(root / "site\\a.gif"));
    EXPECT_EQ(FileSystem::FolderIdentity(root / "site"), site);
    const ShowAlike alike(root / "copy", root / "site", true);
    EXPECT_NE(FileSystem::FolderIdentity(root / "copy"), FileSystem::FolderIdentity(root / "site"))
        << "another volume, the same index";
}

// A real journal, with the files its save set aside, copied into a folder shown with the same
// index as the one it was written in: nothing there changes.
TEST(FolderIdentity, AJournalCopiedIntoAFolderOfTheSameIndexChangesNothing) {
    // On another volume.
    {
        const ScratchFolder root;
        ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
        ASSERT_TRUE(FileSystem::CreateFolder(root / "copy"));
        const std::map<std::string, std::string> left = SaveStoppedIn(root / "site");
        const ShowAlike alike(root / "copy", root / "site", true);
        ExpectCopiedJournalChangesNothing(root / "copy", left, "another volume");
    }
#ifdef _WIN32
    if (UnderWine())
        return;
#endif
    // The folder deleted and made again where it was, shown with the index it had.
    const ScratchFolder root;
    ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
    ASSERT_TRUE(FileSystem::CreateFolder(root / "was"));
    const std::map<std::string, std::string> left = SaveStoppedIn(root / "site");
    ASSERT_TRUE(FileSystem::MoveEntry(root / "site", root / "was\\site"));
    const std::string before = FileSystem::FolderIdentity(root / "was\\site");
    std::string now;
    // (Made until the file system's clock shows it made later than the first: at once, but for
    // a clock that ticks coarsely.)
    ASSERT_TRUE(bwtest::WaitUntil(
        [&] {
            FileSystem::RemoveFolder(root / "site");
            FileSystem::CreateFolder(root / "site");
            const ShowAlike alike(root / "site", root / "was\\site", false);
            now = FileSystem::FolderIdentity(root / "site");
            return now != before;
        },
        bwtest::Bound(2000), nullptr, 1));
    const ShowAlike alike(root / "site", root / "was\\site", false);
    ExpectCopiedJournalChangesNothing(root / "site", left, "deleted and made again");
}

// Where the system keeps no time for a folder, a journal acts there only where every file of its
// save stands exactly as one step of the save leaves them all: a folder that reads alike (made
// again, a second volume's) holding the journal with the files it set aside and some of the new
// files at their names stands as no step leaves it. Nothing there moves, and the user hears of it
// once: a second start says nothing more.
TEST(FolderIdentity, AFolderThatKeepsNoTimeIsToldByTheSavesFilesAtTheirNames) {
    const struct {
        const char* label;
        int removed;       // of the new files in place, from the first
        int stopAt;        // (SaveStoppedIn)
        const char* back;  // a file whose old version is put back at its name by hand, its new one staged
    } kCases[] = {
        {"all but one of the save's files at their names", 1, 8, nullptr},
        {"one file of the save at its name", 3, 8, nullptr},
        {"none of the save's files at their names", 4, 8, nullptr},
        // (Every file as some step leaves it, but no one step leaves them all so: one in place, the
        // next two set aside, the last as before the save with its new version staged.)
        {"one in place, one file's old version back by hand", 0, 5, "bar_b3.gif"},
    };
    for (const auto& c : kCases) {
        const ScratchFolder root, notes;
        const CString site = root / "site";
        ASSERT_TRUE(FileSystem::CreateFolder(site));
        // (The commit's stop puts its table of calls in place when first set: set before, it
        // does not take the place of the one without times.)
        FileSystem::SetCommitStopForTesting(nullptr);
        const NoTimesKept noTimes;
        const std::map<std::string, std::string> working = SaveStoppedIn(site, c.stopAt);
        ASSERT_FALSE(FileSystem::IdentityProven(FileSystem::FolderIdentity(site))) << c.label;
        if (c.back) {
            const auto aside = std::find_if(working.begin(), working.end(), [&](const auto& each) {
                return each.first.rfind(std::string(c.back) + ".~old", 0) == 0;
            });
            ASSERT_NE(aside, working.end()) << c.label;
            ASSERT_TRUE(FileSystem::MoveEntry(site + "\\" + aside->first.c_str(), site + "\\" + c.back)) << c.label;
        }
        for (int i = 0; i < c.removed; ++i)
            ASSERT_TRUE(FileSystem::RemoveFile(site + "\\" + kNames[i])) << c.label;
        const std::map<std::string, std::string> before = FolderSnapshot(site);
        FileSystem::SetCommitNotesFolder(notes.Path());
        const std::vector<FileSystem::Repair> first = FileSystem::RecoverFolder(site);
        const std::vector<FileSystem::Repair> second = FileSystem::RecoverFolder(site);
        FileSystem::SetCommitNotesFolder(CString());
        EXPECT_EQ(FolderSnapshot(site), before) << c.label;
        ASSERT_EQ(first.size(), 1u) << c.label;
        EXPECT_FALSE(first[0].left.empty()) << c.label;
        EXPECT_FALSE(first[0].acted) << c.label;
        EXPECT_TRUE(second.empty()) << c.label << ": told again";
    }
}

// A journal read under another name than the one its commit gave it (a copy beside it, one renamed
// by hand), in its folder or in that folder renamed, is not that commit's: nothing there changes,
// it is named as left as found, and it holds back none of the files it names. (Under its own name in its renamed folder it is the commit's:
// put right where it is now.)
TEST(FolderIdentity, AJournalUnderAnotherNameChangesNothing) {
    const struct {
        const char* label;
        bool folderRenamed, journalRenamed;
    } kCases[] = {
        {"renamed in its folder", false, true},
        {"renamed, its folder renamed too", true, true},
        {"its folder renamed (the commit's own)", true, false},
    };
    for (const auto& c : kCases) {
        const ScratchFolder root;
        ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
        const std::map<std::string, std::string> left = SaveStoppedIn(root / "site");
        CString folder = root / "site";
        if (c.folderRenamed) {
            ASSERT_TRUE(FileSystem::MoveEntry(folder, root / "moved")) << c.label;
            folder = root / "moved";
        }
        std::string name;
        for (const auto& each : left)
            if (each.first.find(".~jnl") != std::string::npos)
                name = each.first;
        ASSERT_FALSE(name.empty()) << c.label;
        CString journal = folder + "\\" + name.c_str();
        if (c.journalRenamed) {
            // (Another identifier in its name.)
            const CString other =
                folder + "\\" + (name.substr(0, name.size() - FileSystem::kWorkingIdLength) + "0000000000000077").c_str();
            ASSERT_TRUE(FileSystem::MoveEntry(journal, other)) << c.label;
            journal = other;
        }
        const std::map<std::string, std::string> before = FolderSnapshot(folder);
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(folder);
        ASSERT_EQ(repairs.size(), 1u) << c.label;
        const bool named =
            std::any_of(repairs[0].left.begin(), repairs[0].left.end(), [&](const CString& each) { return each == journal; });
        EXPECT_EQ(FolderSnapshot(folder) == before, c.journalRenamed) << c.label;
        EXPECT_EQ(named, c.journalRenamed) << c.label;
        EXPECT_EQ(FileSystem::Exists(journal), c.journalRenamed) << c.label;
        // Nor does it hold back the files it names: a save writes them.
        for (const char* each : kNames)
            EXPECT_FALSE(FileSystem::HeldBack(folder + "\\" + each)) << c.label << ": " << each;
    }
}

// A journal copied with the files its save set aside (none of its new files in place yet) into
// another folder puts back there what comes back to a free name, and names as put back only that:
// a file another program puts in the way meanwhile keeps its bytes, and is not named.
namespace {
CString g_inTheWay;
void PutInTheWay(int step) {
    if (step == 0) {
        ASSERT_TRUE(FileSystem::WriteWholeFile(g_inTheWay, "theirs", 6));
    }
}
}  // namespace

TEST(FolderIdentity, ACopysPutBackNamesOnlyWhatCameBack) {
    const ScratchFolder root;
    ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
    ASSERT_TRUE(FileSystem::CreateFolder(root / "copy"));
    const std::map<std::string, std::string> left = SaveStoppedIn(root / "site", 5);
    for (const auto& [name, bytes] : left)
        ASSERT_TRUE(FileSystem::WriteWholeFile(root / ("copy\\" + name).c_str(), bytes.data(), bytes.size()));
    g_inTheWay = root / "copy\\bar.js";
    FileSystem::SetRepairStepForTesting(PutInTheWay);
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(root / "copy");
    FileSystem::SetRepairStepForTesting(nullptr);
    ASSERT_EQ(repairs.size(), 1u);
    std::string bytes;
    EXPECT_TRUE(FileSystem::ReadWholeFile(g_inTheWay, bytes));
    EXPECT_EQ(bytes, "theirs");
    // (Read after the repair: the old files came back; the one in the way is not the save's.)
    EXPECT_TRUE(repairs[0].acted);
    ASSERT_EQ(repairs[0].read.size(), 1u);
    std::vector<std::string> earlier;
    for (const CString& file : repairs[0].read[0].earlier)
        earlier.push_back(S(file));
    EXPECT_EQ(earlier, (std::vector<std::string>{"bar_b1.gif", "bar_b2.gif", "bar_b3.gif"}));
    for (const char* name : {"bar_b1.gif", "bar_b2.gif", "bar_b3.gif"}) {
        EXPECT_TRUE(FileSystem::ReadWholeFile(root / (std::string("copy\\") + name).c_str(), bytes)) << name;
        EXPECT_EQ(bytes, std::string("old ") + name);
    }
}

// A journal copied with the files its save set aside into a folder without the save's new files:
// before the mark, the old files come back there; once the commit has passed its mark (its old
// files not yet removed) it goes no way back, and nothing there moves.
TEST(FolderIdentity, ACopyOfAJournalPastItsMarkPutsNothingBack) {
    const struct {
        const char* label;
        int stopAt;
        bool putBack;
    } kCases[] = {
        {"before the mark", 8, true},
        {"the mark written", 9, false},
    };
    for (const auto& c : kCases) {
        const ScratchFolder root;
        ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
        ASSERT_TRUE(FileSystem::CreateFolder(root / "copy"));
        const std::map<std::string, std::string> left = SaveStoppedIn(root / "site", c.stopAt);
        ASSERT_EQ(left.size(), 5u) << c.label;  // (the journal, the old files)
        for (const auto& [name, bytes] : left)
            ASSERT_TRUE(FileSystem::WriteWholeFile(root / ("copy\\" + name).c_str(), bytes.data(), bytes.size()));
        const std::map<std::string, std::string> before = FolderSnapshot(root / "copy");
        FileSystem::RecoverFolder(root / "copy");
        if (c.putBack) {
            for (const char* name : kNames) {
                std::string bytes;
                EXPECT_TRUE(FileSystem::ReadWholeFile(root / (std::string("copy\\") + name).c_str(), bytes)) << c.label;
                EXPECT_EQ(bytes, std::string("old ") + name) << c.label;
            }
        } else {
            EXPECT_EQ(FolderSnapshot(root / "copy"), before) << c.label;
        }
    }
}

// A bar's save spans its export folder ("site") and its project folder, under one commit with a
// journal in each. Stopped at each step, the site is then taken away (unmounted, or deleted) and
// another folder stands at its place that reads alike (the same volume and index, no time kept),
// holding a copy of what the stop left there: its journal alone, or with every working file. The
// repair there never changes the project, nor the site that was taken away, nor what was carried;
// whatever it moves lies in the folder it repairs, and it never says the save is whole in a folder
// it did not reach. The same holds the other way round: the project carried, the site repaired.
// (Only a copy that stands exactly as the commit left its folder, every file still staged or set
// aside, goes the commit's way, and the other folder by its own journal: both then hold the same
// version.)
namespace {
const char* const kSiteNames[] = {"main.js", "main_b1.gif", "main_b2.gif"};
const char* const kProjectNames[] = {"bar_off.qtw", "bar_on.qtw", "bar_over.qtw"};

// (siteNew: the site holds none of its files before the save, which only adds them; what: what
// the commit records itself as, ReplacementBatch::RecordAs, none for a save.)
bool StoppedBarSave(const CString& site, const CString& project, int stopAt, bool siteNew = false,
                    const char* what = "") {
    for (const char* name : kSiteNames)
        EXPECT_TRUE(siteNew || FileSystem::WriteWholeFile(site + "\\" + name, "old", 3));
    for (const char* name : kProjectNames)
        EXPECT_TRUE(FileSystem::WriteWholeFile(project + "\\" + name, "old", 3));
    g_stopAt = stopAt;
    FileSystem::SetCommitStopForTesting(StopAt);
    bool committed = false;
    {
        const NoTimesKept noTimes;
        FileSystem::JointCommit joint;
        const auto save = [what](const CString& folder, const char* const (&names)[3]) {
            FileSystem::ReplacementBatch batch;
            batch.RecordAs(what);
            for (const char* name : names)
                FileSystem::WriteWholeFile(folder + "\\" + name, "new", 3);
            return batch.Commit();
        };
        committed = save(site, kSiteNames) && save(project, kProjectNames) && joint.Commit();
    }
    FileSystem::SetCommitStopForTesting(nullptr);
    return committed;
}

// The first byte of each of the bar's files, site's then project's ('-' for none): "oooooo" old,
// "nnnnnn" new.
std::string VersionsOf(const CString& site, const CString& project) {
    std::string version;
    for (const auto& [folder, names] : {std::make_pair(site, kSiteNames), std::make_pair(project, kProjectNames)})
        for (int i = 0; i < 3; ++i) {
            std::string bytes;
            FileSystem::ReadWholeFile(folder + "\\" + names[i], bytes);
            version += bytes.empty() ? '-' : bytes[0];
        }
    return version;
}

// The same in root's "site" and "project", made first (with "away" beside them, where a case
// takes one of them away); ranToItsEnd receives what StoppedBarSave answers.
void StopBarSaveIn(const ScratchFolder& root, int stopAt, bool& ranToItsEnd, bool siteNew = false, bool away = false,
                   const char* what = "") {
    ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
    ASSERT_TRUE(FileSystem::CreateFolder(root / "project"));
    if (away) {
        ASSERT_TRUE(FileSystem::CreateFolder(root / "away"));
    }
    ranToItsEnd = StoppedBarSave(root / "site", root / "project", stopAt, siteNew, what);
}
}  // namespace

TEST(FolderIdentity, AFolderThatReadsAlikeDecidesNoOtherFolder) {
    // Which folder stands at the place of another that reads alike, and which one is repaired.
    const struct {
        const char* carried;
        const char* other;
        bool fromCarried;
    } kCases[] = {
        {"site", "project", true},      // the site's journal decides the project
        {"project", "site", false},     // the site's own journal, the project's carried copy
    };
    const std::map<std::string, const char* const*> names = {{"site", kSiteNames}, {"project", kProjectNames}};
    bool sawJournal = false, ranToItsEnd = false;
    for (int step = 0; step < 40 && !ranToItsEnd; ++step) {
        // (One stopped save serves the cases in turn for as long as each leaves it as it was.)
        std::unique_ptr<ScratchFolder> made;
        std::map<std::string, std::string> stopped[2];  // (the site's, the project's)
        for (const auto& c : kCases)
            for (const bool withFiles : {false, true}) {
                if (ranToItsEnd)
                    break;
                if (!made) {
                    made = std::make_unique<ScratchFolder>();
                    ASSERT_NO_FATAL_FAILURE(StopBarSaveIn(*made, step, ranToItsEnd, false, true));
                    stopped[0] = FolderSnapshot(*made / "site");
                    stopped[1] = FolderSnapshot(*made / "project");
                    if (ranToItsEnd)
                        break;
                }
                const ScratchFolder& root = *made;
                const CString carriedFolder = root / c.carried, otherFolder = root / c.other;
                std::map<std::string, std::string> carried = WorkingFiles(carriedFolder);
                for (auto each = carried.begin(); each != carried.end();)
                    each = withFiles || each->first.find(".~jnl") != std::string::npos ? std::next(each)
                                                                                       : carried.erase(each);
                if (carried.empty())
                    continue;
                sawJournal = true;
                const std::string label = "step " + std::to_string(step) + ", the " + c.carried + "'s journal" +
                                          (withFiles ? " with its files" : " alone") + ", repaired from the " +
                                          (c.fromCarried ? c.carried : c.other);
                // (Where the stop left none of the folder's files at their names and its working
                // files are carried whole, the copy stands as the commit left the folder: nothing
                // tells it apart.)
                const char* const* own = names.at(c.carried);
                const bool likeTheFolder = withFiles && std::none_of(own, own + 3, [&](const char* name) {
                    return FileSystem::Exists(carriedFolder + "\\" + name);
                });
                ASSERT_TRUE(FileSystem::MoveEntry(carriedFolder, root / "away\\was")) << label;
                ASSERT_TRUE(FileSystem::CreateFolder(carriedFolder)) << label;
                for (const auto& [name, bytes] : carried)
                    ASSERT_TRUE(FileSystem::WriteWholeFile(carriedFolder + "\\" + name.c_str(), bytes.data(), bytes.size()));
                const CString outside = c.fromCarried ? otherFolder : carriedFolder;
                const std::map<std::string, std::string> before = FolderSnapshot(outside);
                const std::map<std::string, std::string> copy = FolderSnapshot(carriedFolder);
                const std::map<std::string, std::string> away = FolderSnapshot(root / "away");
                std::vector<FileSystem::Repair> repairs;
                std::vector<FileSystem::RepairedName> changed;
                {
                    const NoTimesKept noTimes;
                    const ShowAlike alike(carriedFolder, root / "away\\was", false);
                    ASSERT_EQ(FileSystem::FolderIdentity(carriedFolder), FileSystem::FolderIdentity(root / "away\\was"));
                    FileSystem::RecoverFolderWhole(c.fromCarried ? carriedFolder : otherFolder, repairs, &changed);
                }
                EXPECT_EQ(FolderSnapshot(root / "away"), away) << label;
                if (likeTheFolder) {
                    // Each put right by its own journal, the commit's way: both hold the same version.
                    const auto version = [&](const CString& folder, const char* const* its) {
                        std::string all;
                        for (int i = 0; i < 3; ++i) {
                            std::string bytes;
                            FileSystem::ReadWholeFile(folder + "\\" + its[i], bytes);
                            all += bytes.empty() ? "-" : bytes.substr(0, 1);
                        }
                        return all;
                    };
                    if (FolderSnapshot(outside) != before) {
                        EXPECT_EQ(version(carriedFolder, own), version(otherFolder, names.at(c.other))) << label;
                    }
                } else {
                    EXPECT_TRUE(FolderSnapshot(outside) == before) << label << ": the other folder changed";
                    // (Nor is anything carried acted on: the files it set aside stay.)
                    EXPECT_TRUE(FolderSnapshot(carriedFolder) == copy) << label << ": the carried files changed";
                    const CString repaired = c.fromCarried ? carriedFolder : otherFolder;
                    for (const FileSystem::RepairedName& name : changed)
                        EXPECT_TRUE(FileSystem::SamePath(FileSystem::FolderOf(name.path), repaired)) << label << ": " << S(name.path);
                    for (const FileSystem::Repair& repair : repairs) {
                        // (Put right here alone, it must not read as the whole save put right.)
                        if (repair.acted && repair.left.empty() && repair.unreached.empty()) {
                            EXPECT_EQ(FileSystem::HeadlineOf(repair), FileSystem::Headline::kLeftAsFound)
                                << label << ": said whole\n" << S(FileSystem::RepairFileList(repair, 4000));
                        }
                    }
                }
                // The folder taken away comes back: unless something changed, the next case
                // starts from the same stop.
                for (const auto& [name, bytes] : FolderSnapshot(carriedFolder))
                    FileSystem::RemoveFile(carriedFolder + "\\" + name.c_str());
                FileSystem::RemoveFolder(carriedFolder);
                ASSERT_TRUE(FileSystem::MoveEntry(root / "away\\was", carriedFolder)) << label;
                if (FolderSnapshot(root / "site") != stopped[0] || FolderSnapshot(root / "project") != stopped[1])
                    made.reset();
            }
    }
    EXPECT_TRUE(ranToItsEnd);
    EXPECT_TRUE(sawJournal);
}

// A folder made again where the site (or the project) was, holding a copy of every working file a
// stopped bar save left there, reads exactly like the commit's folder where no folder keeps its
// time. The repair of the journal carried there acts in that folder alone: the other folder, and
// the one taken away, stay byte for byte as they were (the other folder is put right, if at all,
// by its own journal, at its own visit).
TEST(FolderIdentity, ACarriedJournalThatReadsLikeItsFolderActsThereAlone) {
    bool ranToItsEnd = false, sawAlike = false;
    for (int step = 0; step < 40 && !ranToItsEnd; ++step)
        for (const char* carried : {"site", "project"}) {
            const ScratchFolder root;
            const CString site = root / "site", project = root / "project";
            ASSERT_NO_FATAL_FAILURE(StopBarSaveIn(root, step, ranToItsEnd, false, true));
            if (ranToItsEnd)
                break;
            const CString folder = root / carried, other = root / (std::string(carried) == "site" ? "project" : "site");
            const std::map<std::string, std::string> files = WorkingFiles(folder);
            const char* const* names = std::string(carried) == "site" ? kSiteNames : kProjectNames;
            // (Only a folder that holds none of the save's files at their names, its working files
            // all there, stands as the commit left it.)
            if (std::any_of(names, names + 3, [&](const char* name) { return FileSystem::Exists(folder + "\\" + name); }))
                continue;
            CString journal;
            for (const auto& [name, bytes] : files)
                if (name.find(".~jnl") != std::string::npos)
                    journal = folder + "\\" + name.c_str();
            if (journal.IsEmpty())
                continue;
            sawAlike = true;
            const std::string label = "step " + std::to_string(step) + ", the " + carried + " made again";
            ASSERT_TRUE(FileSystem::MoveEntry(folder, root / "away\\was")) << label;
            ASSERT_TRUE(FileSystem::CreateFolder(folder)) << label;
            for (const auto& [name, bytes] : files)
                ASSERT_TRUE(FileSystem::WriteWholeFile(folder + "\\" + name.c_str(), bytes.data(), bytes.size())) << label;
            const std::map<std::string, std::string> otherBefore = FolderSnapshot(other), away = FolderSnapshot(root / "away");
            {
                const NoTimesKept noTimes;
                const ShowAlike alike(folder, root / "away\\was", false);
                ASSERT_EQ(FileSystem::FolderIdentity(folder), FileSystem::FolderIdentity(root / "away\\was")) << label;
                FileSystem::Repair repair;
                std::vector<CString> others;
                std::vector<FileSystem::RepairedName> changed;
                FileSystem::repair::JournalRepair run(folder, journal, &changed);
                run.Run(repair, others);
                for (const FileSystem::RepairedName& name : changed)
                    EXPECT_TRUE(FileSystem::SamePath(FileSystem::FolderOf(name.path), folder)) << label << ": " << S(name.path);
            }
            EXPECT_TRUE(FolderSnapshot(other) == otherBefore) << label << ": the other folder changed";
            EXPECT_TRUE(FolderSnapshot(root / "away") == away) << label << ": the folder taken away changed";
        }
    EXPECT_TRUE(ranToItsEnd);
    EXPECT_TRUE(sawAlike);
}

// Where no folder keeps its time, each folder of a commit across folders goes by its own journal;
// stopped at any step and repaired from either folder, the commit still ends whole: both folders
// on one version, no journal or working file left, told once as one commit. (A site whose files
// the save only adds, put back, holds none of them: its first journal, kept for the project's
// repair, says so.)
TEST(FolderIdentity, EachFolderByItsOwnJournalEndsTheCommitWhole) {
    for (const bool siteNew : {false, true}) {
        bool ranToItsEnd = false;
        for (int step = 0; step < 40 && !ranToItsEnd; ++step)
            for (const char* from : {"site", "project"}) {
                const ScratchFolder root;
                const CString site = root / "site", project = root / "project";
                ASSERT_NO_FATAL_FAILURE(StopBarSaveIn(root, step, ranToItsEnd, siteNew));
                if (ranToItsEnd)
                    break;
                const std::map<std::string, std::string> its = WorkingFiles(root / from);
                if (std::none_of(its.begin(), its.end(), [](const auto& each) { return each.first.find(".~jnl") != std::string::npos; }))
                    continue;  // (no journal there: nothing to start from)
                const std::string label = "step " + std::to_string(step) + ", repaired from the " + from +
                                          (siteNew ? ", the site's files new" : "");
                const auto versions = [&] {
                    std::map<std::string, std::string> all;
                    for (const auto& [folder, names] : {std::make_pair(site, kSiteNames), std::make_pair(project, kProjectNames)})
                        for (int i = 0; i < 3; ++i)
                            FileSystem::ReadWholeFile(folder + "\\" + names[i], all[S(folder + "\\" + names[i])]);
                    return all;
                };
                const std::map<std::string, std::string> before = versions();
                std::vector<FileSystem::Repair> repairs;
                {
                    const NoTimesKept noTimes;
                    repairs = FileSystem::RecoverFolder(root / from);
                }
                EXPECT_TRUE(WorkingFiles(site).empty() && WorkingFiles(project).empty()) << label << ": files left";
                const std::string version = VersionsOf(site, project);
                EXPECT_TRUE(version == (siteNew ? "---ooo" : "oooooo") || version == "nnnnnn") << label << ": " << version;
                // One commit, one box (each repair is told the user as it is made); each folder in it once.
                EXPECT_LE(repairs.size(), 1u) << label;
                std::vector<const FileSystem::FolderRead*> read;
                for (const FileSystem::Repair& repair : repairs)
                    for (const FileSystem::FolderRead& folder : repair.read) {
                        EXPECT_TRUE(std::none_of(read.begin(), read.end(), [&](const FileSystem::FolderRead* each) {
                            return FileSystem::SamePath(each->folder, folder.folder);
                        })) << label << ": read twice: " << S(folder.folder);
                        read.push_back(&folder);
                    }
                // And the folder of each file the repair changed is told of as read after it: the
                // file (there now) among the names of the version it holds.
                for (const auto& [path, bytes] : versions())
                    if (before.at(path) != bytes) {
                        const CString file = path.c_str();
                        const auto its = std::find_if(read.begin(), read.end(), [&](const FileSystem::FolderRead* each) {
                            return FileSystem::SamePath(each->folder, FileSystem::FolderOf(file));
                        });
                        ASSERT_NE(its, read.end()) << label << ": changed, not told: " << path;
                        const std::vector<CString>& names = bytes.empty() ? std::vector<CString>()
                                                            : (*its)->version == FileSystem::FolderRead::kSaves ? (*its)->saves
                                                                                                               : (*its)->earlier;
                        EXPECT_EQ(bytes.empty() ? 0 : 1, std::count_if(names.begin(), names.end(), [&](const CString& name) {
                                      return FileSystem::SamePath(name, FileSystem::NameOf(file));
                                  })) << label << ": " << path << " " << S(FileSystem::ReadLine(**its));
                    }
                const std::vector<FileSystem::Repair> told = FileSystem::OneRepairPerCommit(repairs);
                // (Nothing told where the stop had moved nothing yet.)
                ASSERT_LE(told.size(), 1u) << label;
                for (const FileSystem::Repair& repair : told) {
                    EXPECT_TRUE(repair.left.empty() && repair.unreached.empty()) << label;
                    EXPECT_FALSE(repair.acted && FileSystem::HeadlineOf(repair) == FileSystem::Headline::kLeftAsFound) << label;
                }
            }
        EXPECT_TRUE(ranToItsEnd);
    }
}

// A save across folders stopped before it moved anything (its new files staged, both journals
// made), after which another program rewrote a file the save replaces: whichever folder is
// repaired first, the commit is left as found
// (every working file and both journals as they were) and the user hears that a file of the save
// changed, not that its files do not show how far it got. (Where a folder keeps no time, each
// goes by its own journal: the site's repair must not put its folder back alone, nor the project's
// its own, also where the site, whose file changed, keeps its time.)
TEST(FolderIdentity, ASaveWhoseFileAnotherProgramChangedIsLeftAsFoundWithItsWorkingFiles) {
    const auto has = [](const CString& folder, const char* form) {
        const std::map<std::string, std::string> files = WorkingFiles(folder);
        return std::any_of(files.begin(), files.end(), [&](const auto& each) { return each.first.find(form) != std::string::npos; });
    };
    // Which folder keeps its time (the host alone can give a folder a time of its own here).
    std::vector<const char*> keeping = {""};
#ifndef _WIN32
    keeping.push_back("site");
    keeping.push_back("project");
#endif
    for (const char* keeps : keeping)
        for (const char* from : {"site", "project"}) {
            const std::string label = std::string("repaired from the ") + from +
                                      (*keeps ? std::string(", the ") + keeps + " keeps its time" : "");
            const ScratchFolder root;
            CString site, project;
#ifndef _WIN32
            std::unique_ptr<KeepsItsTime> kept;
#endif
            // (The first step at which both journals are made: nothing is set aside yet.)
            for (int step = 0;; ++step) {
                ASSERT_LT(step, 40) << label;
                const CString tried = root / std::to_string(step).c_str();
                site = tried + "\\site";
                project = tried + "\\project";
                ASSERT_TRUE(FileSystem::CreateFolder(tried) && FileSystem::CreateFolder(site) && FileSystem::CreateFolder(project))
                    << label;
#ifndef _WIN32
                kept.reset(*keeps ? new KeepsItsTime({std::string(keeps) == "site" ? site : project}) : nullptr);
#endif
                ASSERT_FALSE(StoppedBarSave(site, project, step)) << label;
                if (has(site, ".~jnl") && has(project, ".~jnl"))
                    break;
            }
            ASSERT_TRUE(has(site, ".~tmp") && has(project, ".~tmp")) << label;
            ASSERT_FALSE(has(site, ".~old") || has(project, ".~old")) << label;
            // Another program rewrites the site's script (straight to the system: the layer keeps its
            // hands off a file a journal names).
            std::ofstream(std::filesystem::path(Native(site + "\\" + kSiteNames[0])), std::ios::binary) << "theirs";
            std::string theirs;
            ASSERT_TRUE(FileSystem::ReadWholeFile(site + "\\" + kSiteNames[0], theirs) && theirs == "theirs") << label;
            const std::map<std::string, std::string> siteBefore = FolderSnapshot(site), projectBefore = FolderSnapshot(project);
            std::vector<FileSystem::Repair> repairs;
            {
                const NoTimesKept noTimes;
                for (const CString& folder : {std::string(from) == "site" ? site : project, std::string(from) == "site" ? project : site}) {
                    const std::vector<FileSystem::Repair> each = FileSystem::RecoverFolder(folder);
                    repairs.insert(repairs.end(), each.begin(), each.end());
                }
            }
            EXPECT_TRUE(FolderSnapshot(site) == siteBefore) << label << ": the site changed";
            EXPECT_TRUE(FolderSnapshot(project) == projectBefore) << label << ": the project changed";
            ASSERT_FALSE(repairs.empty()) << label;
            for (const FileSystem::Repair& repair : repairs) {
                EXPECT_FALSE(repair.left.empty()) << label;
                EXPECT_EQ(repair.why, FileSystem::kLeftChanged) << label;
            }
        }
}

// The commit's first journal (the site's) carried alone into a folder made again where the site
// was, or into a second volume's, that holds the save's whole new version, beside the project as a
// kill at each step left it. Whichever folder the start visits first, the commit goes one way: the
// project changes only where both folders then hold the new version, and nothing of the save's
// new version in the project (its only copy) is removed.
TEST(FolderIdentity, AFirstJournalCarriedBesideAFinishedFolderTakesTheCommitOneWay) {
    bool ranToItsEnd = false, sawCarried = false;
    for (int step = 0; step < 40 && !ranToItsEnd; ++step)
        for (const bool secondVolume : {false, true})
            for (const char* from : {"site", "project"}) {
                const ScratchFolder root;
                const CString site = root / "site", project = root / "project";
                ASSERT_NO_FATAL_FAILURE(StopBarSaveIn(root, step, ranToItsEnd, false, true));
                if (ranToItsEnd)
                    break;
                CString journal;
                for (const auto& [name, bytes] : WorkingFiles(site))
                    if (name.find(".~jnl") != std::string::npos)
                        journal = name.c_str();
                if (journal.IsEmpty())
                    continue;
                sawCarried = true;
                const std::string label = "step " + std::to_string(step) + (secondVolume ? ", a second volume" : ", made again") +
                                          ", from the " + from;
                std::string bytes;
                ASSERT_TRUE(FileSystem::ReadWholeFile(site + "\\" + journal, bytes)) << label;
                ASSERT_TRUE(FileSystem::MoveEntry(site, root / "away\\was")) << label;
                ASSERT_TRUE(FileSystem::CreateFolder(site)) << label;
                for (const char* name : kSiteNames)
                    ASSERT_TRUE(FileSystem::WriteWholeFile(site + "\\" + name, "new", 3)) << label;
                ASSERT_TRUE(FileSystem::WriteWholeFile(site + "\\" + journal, bytes.data(), bytes.size())) << label;
                const std::map<std::string, std::string> before = FolderSnapshot(project), away = FolderSnapshot(root / "away");
                // (The project's new bytes: at their names, or staged.)
                const auto newCopies = [&] {
                    int copies = 0;
                    for (const auto& [name, entry] : FolderSnapshot(project))
                        copies += entry.rfind("file new ", 0) == 0;
                    return copies;
                };
                const int copies = newCopies();
                {
                    const NoTimesKept noTimes;
                    const ShowAlike alike(site, root / "away\\was", secondVolume);
                    FileSystem::RecoverFolder(root / from);
                    FileSystem::RecoverFolder(root / (std::string(from) == "site" ? "project" : "site"));
                }
                EXPECT_EQ(FolderSnapshot(root / "away"), away) << label;
                const std::string version = VersionsOf(site, project);
                EXPECT_TRUE(FolderSnapshot(project) == before || version == "nnnnnn") << label << ": " << version;
                EXPECT_GE(newCopies(), copies) << label << ": the save's new version removed (" << version << ")";
            }
    EXPECT_TRUE(ranToItsEnd);
    EXPECT_TRUE(sawCarried);
}

// The project renamed after a kill at each step of a bar's save (folders that keep their time, and
// folders that keep none, where each goes by its own journal): the start visits the site, and the
// project where it is now at that start or the next. Afterwards every file of the project is under
// its own name, on the site's version, and no journal or working file of the save's is left. Each
// start's box (if any) says what that start did: each folder's version as the test reads it, a
// first line that follows from those readings, the project as found where it is now by the start
// that found it, and not found only where the start did not reach it (whose promise, that a start
// with it where it is now puts it right, the next start keeps); none blames a copy or a restore
// for what a rename did.
TEST(FolderIdentity, ARenamedProjectGoesTheWayOfItsCommit) {
    // (The host alone can give a folder a time of its own here: the save runs where none is kept.)
    std::vector<bool> timesKeptToo = {false};
#ifndef _WIN32
    timesKeptToo.push_back(true);
#endif
    for (const bool timesKept : timesKeptToo)
        for (const bool nextStart : {false, true}) {
            const NoTimesKept noTimes;
            bool ranToItsEnd = false;
            for (int step = 0; step < 40 && !ranToItsEnd; ++step) {
                const ScratchFolder root;
                ASSERT_TRUE(FileSystem::CreateFolder(root / "site") && FileSystem::CreateFolder(root / "project"));
#ifndef _WIN32
                std::unique_ptr<KeepsItsTime> kept(timesKept ? new KeepsItsTime({root / "site", root / "project"}) : nullptr);
#endif
                ranToItsEnd = StoppedBarSave(root / "site", root / "project", step);
                if (ranToItsEnd)
                    break;
                // (Before the project's journal is made, the files staged are the writers' notes'.)
                const std::map<std::string, std::string> its = WorkingFiles(root / "project");
                if (std::none_of(its.begin(), its.end(), [](const auto& each) { return each.first.find(".~jnl") != std::string::npos; }))
                    continue;
                const std::string label = std::string(timesKept ? "times kept" : "no times kept") + ", step " +
                                          std::to_string(step) + (nextStart ? ", found at the next start" : "");
                const CString site = root / "site", moved = root / "Moved (Project)";
                ASSERT_TRUE(FileSystem::MoveEntry(root / "project", moved)) << label;
                // (The first start did not know the folder's new place; the next one visits both.)
                std::vector<std::vector<CString>> starts = {{site}, {site, moved}};
                if (!nextStart)
                    starts = {{site, moved}};
                for (std::size_t start = 0; start < starts.size(); ++start) {
                    std::vector<FileSystem::Repair> repairs;
                    for (const CString& folder : starts[start]) {
                        const std::vector<FileSystem::Repair> more = FileSystem::RecoverFolder(folder);
                        repairs.insert(repairs.end(), more.begin(), more.end());
                    }
                    const std::string version = VersionsOf(site, moved);
                    const std::string at = label + ", start " + std::to_string(start + 1);
                    const bool reachedBoth = starts[start].size() == 2;
                    for (const FileSystem::Repair& box : FileSystem::OneRepairPerCommit(repairs)) {
                        const std::string list = S(FileSystem::RepairFileList(box, 4000));
                        EXPECT_EQ(list.find("restored or copied"), std::string::npos) << at << ":\n" << list;
                        bool earlier = box.unreached.empty(), saves = box.unreached.empty();
                        for (const FileSystem::FolderRead& read : box.read) {
                            const bool inSite = FileSystem::SamePath(read.folder, site);
                            ASSERT_TRUE(inSite || FileSystem::SamePath(read.folder, moved)) << at << ":\n" << list;
                            const std::string its = version.substr(inSite ? 0 : 3, 3);
                            EXPECT_EQ(read.version, its == "ooo"   ? FileSystem::FolderRead::kEarlier
                                                    : its == "nnn" ? FileSystem::FolderRead::kSaves
                                                                   : FileSystem::FolderRead::kMixed)
                                << at << ": " << its << ":\n" << list;
                            earlier &= its == "ooo";
                            saves &= its == "nnn";
                        }
                        const FileSystem::Headline headline = FileSystem::HeadlineOf(box);
                        EXPECT_EQ(headline, earlier ? FileSystem::Headline::kRolledBack
                                            : saves ? FileSystem::Headline::kFinished
                                                    : FileSystem::Headline::kLeftAsFound)
                            << at << ":\n" << list;
                        EXPECT_EQ(list.find("Not found where it was expected") != std::string::npos, !reachedBoth)
                            << at << ":\n" << list;
                        if (start > 0) {
                            EXPECT_NE(list.find("Found where it is now: " + S(moved)), std::string::npos) << at << ":\n" << list;
                        }
                    }
                }
                EXPECT_TRUE(WorkingFiles(site).empty() && WorkingFiles(moved).empty()) << label;
                const std::string version = VersionsOf(site, moved);
                EXPECT_TRUE(version == "oooooo" || version == "nnnnnn") << label << ": " << version;
            }
            EXPECT_TRUE(ranToItsEnd);
        }
}

// A folder of a commit across folders that holds no journal of its own (never made there, or let
// go), where no folder keeps its time: another folder's journal never takes its files' word for its
// own way. It clears there only what the commit staged, and only while every file there stands as
// the staging left it; else nothing there moves, and the user hears where its files are.
TEST(FolderIdentity, AFolderWithoutItsJournalGoesByItsOwnFiles) {
    const struct {
        const char* label;
        int stopAt;
        bool putBack;  // the project's files old again, its journal gone; else its journal taken away
        // (Its journal taken away.) Then a file of it rewritten by another program; or the stop came
        // once its old files were set aside.
        bool rewritten;
        bool setAside;
        const char* what;  // what the commit was (ReplacementBatch::RecordAs): none for a save
        const char* told;  // how the line of where the project's files are speaks of them
    } kRows[] = {
        {"the project's journal never made, its new files staged", 2, false, false, false, "",
         ": the earlier version of bar_off.qtw"},
        {"the project's journal never made, a file of it rewritten since", 2, false, true, false, "",
         "changed since the save: bar_off.qtw; not in place: bar_off.qtw (the save's version is in"},
        {"the project's journal gone once its old files were set aside", 5, false, false, true, "",
         "not in place: bar_off.qtw (its earlier version is in"},
        {"the project put back after its journal went, the site's marked", 17, true, false, false, "",
         ": the earlier version of bar_off.qtw"},
        {"a library copy's, the project's journal never made, its new files staged", 2, false, false, false,
         FileSystem::kCommitOfLibraryCopy, ": the library's earlier version of bar_off.qtw"},
        {"a library copy's, the project's journal never made, a file of it rewritten since", 2, false, true, false,
         FileSystem::kCommitOfLibraryCopy, "changed since the copy: bar_off.qtw; not in place: bar_off.qtw (the copy's version is in"},
        {"a library copy's, the project put back after its journal went, the site's marked", 17, true, false, false,
         FileSystem::kCommitOfLibraryCopy, ": the library's earlier version of bar_off.qtw"},
    };
    for (const auto& row : kRows) {
        const ScratchFolder root;
        const CString site = root / "site", project = root / "project";
        bool ranToItsEnd = true;
        ASSERT_NO_FATAL_FAILURE(StopBarSaveIn(root, row.stopAt, ranToItsEnd, false, false, row.what)) << row.label;
        ASSERT_FALSE(ranToItsEnd) << row.label;
        bool staged = false, aside = false;
        for (const auto& [name, bytes] : WorkingFiles(project)) {
            if (name.find(".~jnl") != std::string::npos) {
                ASSERT_FALSE(row.putBack) << row.label;
                ASSERT_TRUE(FileSystem::RemoveFile(project + "\\" + name.c_str())) << row.label;
            }
            staged |= name.find(".~tmp") != std::string::npos;
            aside |= name.find(".~old") != std::string::npos;
        }
        EXPECT_EQ(staged, !row.putBack) << row.label;
        ASSERT_EQ(aside, row.setAside) << row.label;
        if (row.putBack) {
            for (const char* name : kProjectNames)
                ASSERT_TRUE(FileSystem::WriteWholeFile(project + "\\" + name, "old", 3)) << row.label;
        }
        if (row.rewritten) {
            ASSERT_TRUE(FileSystem::WriteWholeFile(project + "\\" + kProjectNames[0], "theirs", 6)) << row.label;
        }
        const std::map<std::string, std::string> siteBefore = FolderSnapshot(site), projectBefore = FolderSnapshot(project);
        std::vector<FileSystem::Repair> repairs;
        {
            const NoTimesKept noTimes;
            repairs = FileSystem::RecoverFolder(site);
        }
        if (row.putBack || row.rewritten || row.setAside) {
            EXPECT_TRUE(FolderSnapshot(project) == projectBefore) << row.label << ": the project changed";
        } else {
            // (Only its staged files went.)
            std::map<std::string, std::string> stagedGone = projectBefore;
            for (const auto& [name, bytes] : WorkingFiles(project))
                stagedGone.erase(name);
            for (auto each = stagedGone.begin(); each != stagedGone.end();)
                each = each->first.find(".~tmp") != std::string::npos ? stagedGone.erase(each) : std::next(each);
            EXPECT_TRUE(FolderSnapshot(project) == stagedGone) << row.label << ": the project changed";
            EXPECT_TRUE(WorkingFiles(project).empty()) << row.label;
        }
        bool told = false;
        for (const FileSystem::Repair& repair : repairs)
            for (const FileSystem::FolderRead& read : repair.read)
                if (const CString line = FileSystem::ReadLine(read);
                    line.Left(project.GetLength() + 3).CompareNoCase("In " + project) == 0) {
                    told = true;
                    // (In the words of what the commit was.)
                    EXPECT_NE(S(line).find(row.told), std::string::npos) << row.label << ": " << S(line);
                }
        EXPECT_TRUE(told) << row.label << ": where the project's files are is not told";
        if (row.putBack) {
            // Neither way is taken on the other's word: the site stays as found, and says so.
            EXPECT_TRUE(FolderSnapshot(site) == siteBefore) << row.label << ": the site changed";
        }
        if (row.putBack || row.rewritten || row.setAside) {
            ASSERT_EQ(repairs.size(), 1u) << row.label;
            EXPECT_FALSE(repairs[0].left.empty()) << row.label;
            EXPECT_EQ(repairs[0].why, FileSystem::kLeftUnsettled) << row.label;
        }
        if (!row.putBack) {
            // The site goes back by its own journal.
            for (const char* name : kSiteNames) {
                std::string bytes;
                EXPECT_TRUE(FileSystem::ReadWholeFile(site + "\\" + name, bytes) && bytes == "old") << row.label << ": " << name;
            }
            EXPECT_TRUE(WorkingFiles(site).empty()) << row.label;
        }
    }
}

// Where no folder keeps its time, the site's repair puts the site back alone and keeps its first
// journal for the project's, saying so in it. A site whose files the save only adds then holds none
// of them: read by that line, the project goes back too and nothing is left. A kept journal whose
// folder no longer stands as that line says (a file at a name the save adds, or the stopped save's
// working files beside it again, as in a folder made again with them carried in) decides nothing:
// the project stays as it was, and the user hears of it.
TEST(FolderIdentity, AFirstJournalKeptForAnotherFolderSaysHowItsFolderWent) {
    enum class Since { kNothing, kAFileAtItsName, kTheNewFileAtItsName, kTheWorkingFilesAgain };
    const struct {
        const char* label;
        Since since;
        bool torn;  // the journal's last line torn before the site's repair
    } kRows[] = {
        {"as kept", Since::kNothing, false},
        {"as kept, the journal's last line torn", Since::kNothing, true},
        {"a file made at a name the save adds", Since::kAFileAtItsName, false},
        {"the save's new file at a name it adds", Since::kTheNewFileAtItsName, false},
        {"the stopped save's working files beside it again", Since::kTheWorkingFilesAgain, false},
    };
    bool ranToItsEnd = false, sawKept = false;
    for (int step = 0; step < 40 && !ranToItsEnd; ++step)
        for (const auto& row : kRows) {
            const std::string label = "step " + std::to_string(step) + ", " + row.label;
            const ScratchFolder root;
            const CString site = root / "site", project = root / "project";
            ASSERT_NO_FATAL_FAILURE(StopBarSaveIn(root, step, ranToItsEnd, true));
            if (ranToItsEnd)
                break;
            const auto journalIn = [](const CString& folder) {
                for (const auto& [name, bytes] : WorkingFiles(folder))
                    if (name.find(".~jnl") != std::string::npos)
                        return folder + "\\" + name.c_str();
                return CString();
            };
            const std::map<std::string, std::string> stopped = WorkingFiles(site);
            const CString journal = journalIn(site);
            if (journal.IsEmpty() || journalIn(project).IsEmpty())
                continue;  // (the site's journal keeps for no other)
            if (row.torn) {
                const std::string torn = stopped.at(S(FileSystem::NameOf(journal))) + "0\tcut sh";
                ASSERT_TRUE(FileSystem::WriteWholeFile(journal, torn.data(), torn.size())) << label;
            }
            const NoTimesKept noTimes;
            {
                FileSystem::Repair repair;
                std::vector<CString> others;
                FileSystem::repair::JournalRepair run(site, journal);
                ASSERT_EQ(run.Run(repair, others), FileSystem::repair::Outcome::kRepaired) << label;
            }
            FileSystem::Journal kept;
            ASSERT_TRUE(FileSystem::ReadJournalAt(site, journal, kept)) << label << ": the first journal not kept";
            const bool putBack = std::none_of(kSiteNames, kSiteNames + 3,
                                              [&](const char* name) { return FileSystem::Exists(site + "\\" + name); });
            EXPECT_EQ(kept.kept, putBack ? FileSystem::KeptWay::kPutBack : FileSystem::KeptWay::kCompleted) << label;
            if (!putBack || (row.since == Since::kTheWorkingFilesAgain && stopped.size() == 1))
                continue;  // (nothing but the journal was stopped there: nothing to carry in again)
            sawKept = true;
            // (Made as another program would: this one's writes wait for the journal's commit.)
            const auto place = [](const CString& path, const std::string& bytes) {
                std::ofstream(std::filesystem::path(Native(path)), std::ios::binary) << bytes;
                return FileSystem::Exists(path);
            };
            if (row.since == Since::kAFileAtItsName || row.since == Since::kTheNewFileAtItsName) {
                ASSERT_TRUE(place(site + "\\" + kSiteNames[0], row.since == Since::kAFileAtItsName ? "mine" : "new")) << label;
            }
            for (const auto& [name, bytes] : stopped)
                if (row.since == Since::kTheWorkingFilesAgain && name.find(".~jnl") == std::string::npos) {
                    ASSERT_TRUE(place(site + "\\" + name.c_str(), bytes)) << label;
                }
            const std::map<std::string, std::string> siteBefore = FolderSnapshot(site), projectBefore = FolderSnapshot(project);
            const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(project);
            if (row.since == Since::kNothing) {
                EXPECT_TRUE(WorkingFiles(site).empty() && WorkingFiles(project).empty()) << label << ": files left";
                for (const char* name : kProjectNames) {
                    std::string bytes;
                    EXPECT_TRUE(FileSystem::ReadWholeFile(project + "\\" + name, bytes) && bytes == "old") << label << ": " << name;
                }
                for (const FileSystem::Repair& repair : repairs)
                    EXPECT_TRUE(repair.left.empty() && repair.unreached.empty()) << label;
                continue;
            }
            EXPECT_TRUE(FolderSnapshot(project) == projectBefore) << label << ": the project changed";
            EXPECT_TRUE(FolderSnapshot(site) == siteBefore) << label << ": the site changed";
            EXPECT_TRUE(std::any_of(repairs.begin(), repairs.end(), [](const FileSystem::Repair& repair) {
                return !repair.left.empty();
            })) << label << ": not told";
        }
    EXPECT_TRUE(ranToItsEnd);
    EXPECT_TRUE(sawKept);
}

#ifndef _WIN32
// Two volumes for real: two file systems mounted in a namespace of this test's own, a folder made
// first on each (the same inode on both), a journal of one copied into the other.
TEST(FolderIdentity, AJournalCopiedToAnotherVolumeChangesNothing) {
    const char* volumes = std::getenv("BW_TWO_VOLUMES");
    if (volumes) {
        // (In the namespace: the two mounts are ready.)
        const std::string both = volumes;
        const CString first = CString(both.substr(0, both.find(':')).c_str()) + "\\site";
        const CString second = CString(both.substr(both.find(':') + 1).c_str()) + "\\site";
        ASSERT_TRUE(FileSystem::CreateFolder(first));
        ASSERT_TRUE(FileSystem::CreateFolder(second));
        struct stat a, b;
        ASSERT_EQ(::stat(Native(first).c_str(), &a), 0);
        ASSERT_EQ(::stat(Native(second).c_str(), &b), 0);
        if (a.st_ino != b.st_ino)
            GTEST_SKIP() << "the file systems gave their first folders different inodes";
        EXPECT_NE(FileSystem::FolderIdentity(first), FileSystem::FolderIdentity(second));
        ExpectCopiedJournalChangesNothing(second, SaveStoppedIn(first), "two volumes");
        return;
    }
    const ScratchFolder root;
    ASSERT_TRUE(FileSystem::CreateFolder(root / "v1"));
    ASSERT_TRUE(FileSystem::CreateFolder(root / "v2"));
    const std::string v1 = Native(root / "v1"), v2 = Native(root / "v2");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        const auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return done;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n") ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", v1.c_str(), "tmpfs", 0, nullptr) != 0 || ::mount("none", v2.c_str(), "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        ::setenv("BW_TWO_VOLUMES", (v1 + ":" + v2).c_str(), 1);
        const std::string filter = "--gtest_filter=FolderIdentity.AJournalCopiedToAnotherVolumeChangesNothing";
        char* const arguments[] = {const_cast<char*>("util_tests"), const_cast<char*>(filter.c_str()), nullptr};
        ::execv("/proc/self/exe", arguments);
        ::_exit(78);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no namespace of this test's own with two mounts here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run in the namespace failed (its output above)";
}
#endif

// A journal of the version before, which recorded its folder's identity in the form of then
// (serial:index on Windows, device:inode on the host), is taken as another folder's: its commit is
// left as found, nothing in the folder changes (the user hears of it as of any journal left so).
TEST(FolderIdentity, AJournalOfTheFormerIdentityChangesNothing) {
    const ScratchFolder root;
    ASSERT_TRUE(FileSystem::CreateFolder(root / "site"));
    const std::map<std::string, std::string> left = SaveStoppedIn(root / "site");
    char former[64];
#ifdef _WIN32
    HANDLE h = CreateFileA(root / "site", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    std::snprintf(former, sizeof former, "%lx:%lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
#else
    struct stat status;
    ASSERT_EQ(::stat(Native(root / "site").c_str(), &status), 0);
    std::snprintf(former, sizeof former, "%llx:%llx", static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
#endif
    // The journal as that version wrote it: its folder's identity of then, every line signed.
    std::string name, text, nonce;
    for (const auto& [each, bytes] : left)
        if (each.find(".~jnl") != std::string::npos) {
            name = each;
            text = bytes;
        }
    ASSERT_FALSE(name.empty());
    std::string rewritten;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        std::string body = text.substr(at, text.rfind('\t', end) - at);
        at = end + 1;
        if (body.rfind("0\tBarwright batch", 0) == 0)
            nonce = body.substr(body.find('\t', 2) + 1, 16);
        if (body.rfind("1\tself\t", 0) == 0)
            body = "1\tself\t" + std::string(former) + body.substr(body.find('\t', 7));
        rewritten += body + "\t" + FileSystem::SignWithInstallationKey(nonce + "\t" + body) + "\n";
    }
    ASSERT_NE(rewritten, text);
    ASSERT_TRUE(FileSystem::WriteWholeFile(root / ("site\\" + name).c_str(), rewritten.data(), rewritten.size()));
    const std::map<std::string, std::string> before = FolderSnapshot(root / "site");
    FileSystem::RecoverFolder(root / "site");
    EXPECT_EQ(FolderSnapshot(root / "site"), before);
}

// A first save of a bar whose project folder takes two journals of the commit (the project's and
// its list's), killed as one of them was written: that journal is left under its working name,
// beside the new files staged. Cut short is the list's (the project's journal made beside it) or
// the project's (the list's not begun: no journal of the commit in the project at all). Where no
// folder keeps its time, each folder goes by its own journal; the starts that follow clear the
// cut-short journal and the staged files (recorded with their size and sum), and the notes that
// named them, and leave every file of the user's on the one version the commit's way gives it.
TEST(FolderIdentity, AJournalCutShortInTheProjectIsClearedWhenEachFolderGoesAlone) {
    const char* const kList = "QTWTypes.twt";
    // (ours: the cut-short journal is the commit's; else a file of someone else's stands at its
    // working name, which nothing the commit recorded proves it wrote: it stays as it is, and the
    // start tells of it.)
    for (const bool listsCut : {true, false})
    for (const bool ours : {true, false}) {
    SCOPED_TRACE(std::string(listsCut ? "the list's journal" : "the project's journal") +
                 (ours ? ", the commit's own cut short" : ", another's file at its working name"));
    const ScratchFolder notes, root;
    CString site, project, listJournal, projectJournal;
    bool stopped = false;
    // (The first step at which the site's, the project's and the list's journals are all made.)
    for (int step = 0; step < 64 && !stopped; ++step) {
        const CString tried = root / std::to_string(step).c_str();
        site = tried + "\\site";
        project = tried + "\\project";
        ASSERT_TRUE(FileSystem::CreateFolder(tried) && FileSystem::CreateFolder(site) && FileSystem::CreateFolder(project));
        for (const char* name : kSiteNames)
            ASSERT_TRUE(FileSystem::WriteWholeFile(site + "\\" + name, "old", 3));
        for (const char* name : kProjectNames)
            ASSERT_TRUE(FileSystem::WriteWholeFile(project + "\\" + name, "old", 3));
        FileSystem::SetCommitNotesFolder(notes.Path());
        g_stopAt = step;
        FileSystem::SetCommitStopForTesting(StopAt);
        {
            const NoTimesKept noTimes;
            FileSystem::JointCommit joint;
            const auto save = [](const CString& folder, std::vector<const char*> names) {
                FileSystem::ReplacementBatch batch;
                for (const char* name : names)
                    FileSystem::WriteWholeFile(folder + "\\" + name, "new", 3);
                return batch.Commit();
            };
            ASSERT_FALSE(save(site, {kSiteNames[0], kSiteNames[1], kSiteNames[2]}) &&
                         save(project, {kProjectNames[0], kProjectNames[1], kProjectNames[2]}) &&
                         save(project, {kList}) && joint.Commit())
                << "step " << step << ": ran to its end";
        }
        FileSystem::SetCommitStopForTesting(nullptr);
        FileSystem::SetCommitNotesFolder(CString());
        int projectJournals = 0;
        listJournal.Empty();
        projectJournal.Empty();
        for (const auto& [name, bytes] : WorkingFiles(project))
            if (name.find(".~jnl") != std::string::npos && name.find(".~tmp") == std::string::npos) {
                ++projectJournals;
                (name.rfind(kList, 0) == 0 ? listJournal : projectJournal) = project + "\\" + name.c_str();
            }
        const std::map<std::string, std::string> inSite = WorkingFiles(site);
        stopped = projectJournals == 2 && !listJournal.IsEmpty() &&
                  std::any_of(inSite.begin(), inSite.end(),
                              [](const auto& each) { return each.first.find(".~jnl") != std::string::npos; });
    }
    ASSERT_TRUE(stopped);
    // Killed as that journal was written: it has its working name still (and the list's, made
    // after the project's, was not begun).
    const CString cutShort = FileSystem::NextSiblingName(listsCut ? listJournal : projectJournal, ".~tmp");
    ASSERT_TRUE(FileSystem::MoveEntry(listsCut ? listJournal : projectJournal, cutShort));
    if (!listsCut) {
        ASSERT_TRUE(FileSystem::RemoveFile(listJournal));
    }
    if (!ours) {
        ASSERT_TRUE(FileSystem::WriteWholeFile(cutShort, "mine\n", 5));
    }
    const auto staged = [&] {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : WorkingFiles(project))
            if (name.rfind(kList, 0) == 0)
                names.push_back(name);
        return names;
    };
    // (The list's new file, and the list's cut-short journal.)
    ASSERT_EQ(staged().size(), listsCut ? 2u : 1u);
    for (int start = 0; start < 3; ++start) {
        const NoTimesKept noTimes;
        FileSystem::SetCommitNotesFolder(notes.Path());
        FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
    }
    if (ours) {
        EXPECT_TRUE(staged().empty()) << "left: " << staged().front();
        EXPECT_TRUE(WorkingFiles(site).empty());
        EXPECT_TRUE(WorkingFiles(project).empty());
        EXPECT_TRUE(FolderSnapshot(notes.Path()).empty());
    } else {
        std::string mine;
        EXPECT_TRUE(FileSystem::ReadWholeFile(cutShort, mine) && mine == "mine\n");
        // (Nothing of the commit's own stays beside it.)
        EXPECT_TRUE(WorkingFiles(site).empty());
        std::map<std::string, std::string> left = WorkingFiles(project);
        left.erase(S(FileSystem::NameOf(cutShort)));
        for (const auto& [name, bytes] : left)
            ADD_FAILURE() << "left: " << name;
    }
    // The user's files: each on the commit's one version (a first save's list, new, comes with it).
    std::string version = VersionsOf(site, project);
    std::string list;
    FileSystem::ReadWholeFile(project + "\\" + kList, list);
    version += list.empty() ? '-' : list[0];
    EXPECT_TRUE(version == "oooooo-" || version == "nnnnnnn") << version;
    }
}

// The one box of a start says of each folder of the commit what a reading of that folder after
// the start finds, and its first line follows from those readings alone: a bar's save across the
// site and its project killed at each step, with this installation's key kept, lost with the
// profile, or another installation's in its place, and the project left in place, moved, made
// again where it was (its files copied into a new folder), or copied beside itself. The test reads
// every folder itself, file by file.
namespace {
using Version = FileSystem::FolderRead::Version;

// What the test itself reads in folder: the bar's three files all old, all new, or anything else.
Version ReadByTheTest(const CString& folder) {
    const char* const* names = S(FileSystem::NameOf(folder)).rfind("site", 0) == 0 ? kSiteNames : kProjectNames;
    std::string version;
    for (int i = 0; i < 3; ++i) {
        std::string bytes;
        FileSystem::ReadWholeFile(folder + "\\" + names[i], bytes);
        version += bytes == "old" ? 'o' : bytes == "new" ? 'n' : '-';
    }
    return version == "ooo" ? Version::kEarlier : version == "nnn" ? Version::kSaves : Version::kMixed;
}

// What a reading of folder says of the working files there is what the test reads in them: one
// told as holding a version holds its bytes ("new" or "old"), and a file another program wrote
// over (its bytes "other") is told as changed since, by its own name, and still there.
void ExpectWorkingFilesReadAsTheyAre(const FileSystem::FolderRead& read, const std::string& label) {
    const std::string line = S(FileSystem::ReadLine(read));
    for (const CString& aside : read.aside) {
        // "<name> (the save's version is in <working name>)" or "(its earlier version is in ...)"
        const std::string text = S(aside);
        const std::size_t in = text.rfind(" is in ");
        ASSERT_NE(in, std::string::npos) << label << ": " << text;
        const std::string working = text.substr(in + 7, text.size() - in - 8);
        std::string bytes;
        EXPECT_TRUE(FileSystem::ReadWholeFile(read.folder + "\\" + working.c_str(), bytes))
            << label << ": named but not on the disk: " << working << " (" << line << ")";
        EXPECT_EQ(bytes, text.find("the save's version") != std::string::npos ? "new" : "old")
            << label << ": " << working << " (" << line << ")";
    }
    for (const auto& [name, bytes] : WorkingFiles(read.folder))
        if (bytes == "other") {
            EXPECT_TRUE(FileSystem::Among(read.changed, name.c_str())) << label << ": " << name << " (" << line << ")";
        }
}

// Writes other bytes over the first working file in folder whose name holds kind (".~tmp": one
// the save staged; ".~old": one it set aside); false when there is none.
bool WriteOverAWorkingFile(const CString& folder, const char* kind) {
    for (const auto& [name, bytes] : WorkingFiles(folder))
        if (name.find(kind) != std::string::npos && name.find(".~jnl") == std::string::npos)
            return FileSystem::WriteWholeFile(folder + "\\" + name.c_str(), "other", 5);
    return false;
}

void CopyFolder(const CString& from, const CString& to) {
    ASSERT_TRUE(FileSystem::CreateFolder(to));
    for (const auto& [name, entry] : FolderSnapshot(from)) {
        std::string bytes;
        ASSERT_TRUE(FileSystem::ReadWholeFile(from + "\\" + name.c_str(), bytes));
        ASSERT_TRUE(FileSystem::WriteWholeFile(to + "\\" + name.c_str(), bytes.data(), bytes.size()));
    }
}
}  // namespace

// A folder that holds two journals of a commit (the project's and its list's; or the site's bar and
// a page saved with it) is read after the last repair of the start acted there: stopped at each
// step of a first save of a bar across the site and its project, with folders that keep their time
// and without, with this installation's key kept or lost, the box names no working file that is
// not on the disk after the start, names every file of the commit in each folder (whichever
// journal read it), and says of each folder the version the test reads.
TEST(FolderIdentity, TheBoxReadsAFolderOfTwoJournalsAfterBothActed) {
    const struct {
        bool timesKept;
        bool page;  // the second journal the site's page's, else the project's list's
        bool keyLost;
    } kCases[] = {
        {true, false, false}, {false, false, false}, {true, false, true},
        {true, true, false},  {false, true, false},  {true, true, true},
    };
    for (const auto& c : kCases) {
        const CString second = c.page ? "news.html" : "QTWTypes.twt";
        bool ranToItsEnd = false, toldAFolder = false;
        for (int step = 0; step < 64 && !ranToItsEnd; ++step) {
            const std::string label = std::string(c.timesKept ? "times kept" : "no times kept") + ", " + S(second) +
                                      (c.keyLost ? ", key lost" : "") + ", step " + std::to_string(step);
            SCOPED_TRACE(label);
            const ScratchFolder notes, root, profile;
            const CString site = root / "site", project = root / "project";
            const CString secondFolder = c.page ? site : project;
            ASSERT_TRUE(FileSystem::CreateFolder(site) && FileSystem::CreateFolder(project));
            for (const char* name : kSiteNames)
                ASSERT_TRUE(FileSystem::WriteWholeFile(site + "\\" + name, "old", 3));
            for (const char* name : kProjectNames)
                ASSERT_TRUE(FileSystem::WriteWholeFile(project + "\\" + name, "old", 3));
            ASSERT_TRUE(FileSystem::WriteWholeFile(secondFolder + "\\" + second, "old", 3));
            FileSystem::SetCommitNotesFolder(notes.Path());
            g_stopAt = step;
            FileSystem::SetCommitStopForTesting(StopAt);
            std::unique_ptr<NoTimesKept> noTimes(c.timesKept ? nullptr : new NoTimesKept);
            {
                const auto save = [](const CString& folder, std::vector<const char*> names) {
                    FileSystem::ReplacementBatch batch;
                    for (const char* name : names)
                        FileSystem::WriteWholeFile(folder + "\\" + name, "new", 3);
                    return batch.Commit();
                };
                FileSystem::JointCommit joint;
                const std::vector<const char*> siteNames = {kSiteNames[0], kSiteNames[1], kSiteNames[2]};
                const std::vector<const char*> projectNames = {kProjectNames[0], kProjectNames[1], kProjectNames[2]};
                ranToItsEnd = c.page ? save(site, {second.GetString()}) && save(site, siteNames) &&
                                           save(project, projectNames) && joint.Commit()
                                     : save(site, siteNames) && save(project, projectNames) &&
                                           save(project, {second.GetString()}) && joint.Commit();
            }
            FileSystem::SetCommitStopForTesting(nullptr);
            std::vector<FileSystem::Repair> repairs;
            if (c.keyLost) {
                // (The notes cannot be read as this installation's: the start visits each folder.)
                FileSystem::SetInstallationKeyFolder(profile / "gone");
                for (const CString& folder : {site, project}) {
                    const std::vector<FileSystem::Repair> more = FileSystem::RecoverFolder(folder);
                    repairs.insert(repairs.end(), more.begin(), more.end());
                }
                FileSystem::SetInstallationKeyFolder(TestKeyFolder());
            } else {
                repairs = FileSystem::RecoverNotedFolders();
            }
            repairs = FileSystem::OneRepairPerCommit(repairs);
            noTimes.reset();
            FileSystem::SetCommitNotesFolder(CString());
            for (const FileSystem::Repair& repair : repairs)
                for (const FileSystem::FolderRead& read : repair.read) {
                    toldAFolder = true;
                    const std::string line = S(FileSystem::ReadLine(read));
                    EXPECT_EQ(read.version, ReadByTheTest(read.folder)) << line;
                    // Every file of the commit there is named, whichever repair read it last.
                    const bool inSite = FileSystem::SamePath(read.folder, site);
                    std::vector<CString> names(inSite ? std::begin(kSiteNames) : std::begin(kProjectNames),
                                               inSite ? std::end(kSiteNames) : std::end(kProjectNames));
                    if (FileSystem::SamePath(read.folder, secondFolder))
                        names.push_back(second);
                    for (const CString& name : names)
                        EXPECT_TRUE(FileSystem::Among(read.saves, name) || FileSystem::Among(read.earlier, name) ||
                                    FileSystem::Among(read.changed, name))
                            << S(name) << " not named: " << line;
                    ExpectWorkingFilesReadAsTheyAre(read, label);
                }
        }
        EXPECT_TRUE(ranToItsEnd) << c.timesKept << c.page << c.keyLost;
        EXPECT_TRUE(toldAFolder) << c.timesKept << c.page << c.keyLost;
    }
}

TEST(FolderIdentity, EachBoxSaysWhatAReadingOfTheFoldersFinds) {
    const char* const kKeys[] = {"key kept", "key lost", "another's key"};
    // (Where the project stays: also with a working file the save staged there, or one it set
    // aside, then written over by another program.)
    const char* const kPlaces[] = {"in place", "moved", "made again", "copied", "its staged file written over",
                                   "its set-aside file written over"};
    bool sawBox = false;
    for (const bool timesKept : {true, false}) {
    // (Where no folder keeps its time, the first round would be the second.)
    if (timesKept && !FileSystem::IdentityProven(FileSystem::FolderIdentity(ScratchFolder().Path())))
        continue;
    bool ranToItsEnd = false;
    for (int step = 0; step < 40 && !ranToItsEnd; ++step)
        for (const char* key : kKeys)
            for (const char* place : kPlaces) {
                if (ranToItsEnd)
                    break;
                const ScratchFolder root, profile;
                // (Folders that keep no time of their own: a folder made again reads like the one it replaced.)
                std::optional<NoTimesKept> noTimes;
                if (!timesKept)
                    noTimes.emplace();
                ASSERT_NO_FATAL_FAILURE(StopBarSaveIn(root, step, ranToItsEnd));
                if (ranToItsEnd)
                    break;
                const std::string label = "step " + std::to_string(step) + ", " + key + ", the project " + place +
                                          (timesKept ? "" : ", no times kept");
                const CString site = root / "site";
                std::vector<CString> projects = {root / "project"};
                if (std::strcmp(place, "moved") == 0) {
                    ASSERT_TRUE(FileSystem::MoveEntry(root / "project", root / "Moved (Project)")) << label;
                    projects = {root / "Moved (Project)"};
                } else if (std::strcmp(place, "made again") == 0) {
                    ASSERT_TRUE(FileSystem::MoveEntry(root / "project", root / "away")) << label;
                    ASSERT_NO_FATAL_FAILURE(CopyFolder(root / "away", root / "project")) << label;
                } else if (std::strcmp(place, "copied") == 0) {
                    ASSERT_NO_FATAL_FAILURE(CopyFolder(root / "project", root / "Copy (Project)")) << label;
                    projects.push_back(root / "Copy (Project)");
                }
                const bool writtenOver = std::strstr(place, "written over") != nullptr;
                if (writtenOver && (std::strcmp(key, "another's key") == 0 ||
                                    !WriteOverAWorkingFile(root / "project", std::strstr(place, "staged") ? ".~tmp" : ".~old")))
                    continue;
                bool toldWrittenOver = false;
                if (std::strcmp(key, "another's key") == 0) {
                    const std::string theirs = std::string(64, 'a') + "\n";
                    ASSERT_TRUE(FileSystem::WriteWholeFile(profile / "Installation key.txt", theirs.data(), theirs.size()));
                }
                if (std::strcmp(key, "key kept") != 0)
                    FileSystem::SetInstallationKeyFolder(std::strcmp(key, "key lost") == 0 ? profile / "gone"
                                                                                           : profile.Path());
                // The start: the site, then each project folder.
                std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(site);
                for (const CString& project : projects) {
                    const std::vector<FileSystem::Repair> more = FileSystem::RecoverFolder(project);
                    repairs.insert(repairs.end(), more.begin(), more.end());
                }
                FileSystem::SetInstallationKeyFolder(TestKeyFolder());
                // What the folders hold after the start, as the test reads them.
                bool allEarlier = true, allSaves = true;
                for (const CString& folder : projects) {
                    allEarlier &= ReadByTheTest(folder) == Version::kEarlier;
                    allSaves &= ReadByTheTest(folder) == Version::kSaves;
                }
                allEarlier &= ReadByTheTest(site) == Version::kEarlier;
                allSaves &= ReadByTheTest(site) == Version::kSaves;
                for (const FileSystem::Repair& box : FileSystem::OneRepairPerCommit(repairs)) {
                    const std::string list = S(FileSystem::RepairFileList(box, 4000));
                    const FileSystem::Headline headline = FileSystem::HeadlineOf(box);
                    // A folder of the commit told as not found (and read nowhere at its place): only
                    // one gone from there, where folders cannot show which is which. It may hold
                    // anything, so the box cannot say the save is on one version.
                    const bool notFound = std::any_of(box.unreached.begin(), box.unreached.end(), [&](const CString& journal) {
                        return std::none_of(box.read.begin(), box.read.end(), [&](const FileSystem::FolderRead& read) {
                            return FileSystem::SamePath(read.folder, FileSystem::FolderOf(journal));
                        });
                    });
                    if (notFound) {
                        EXPECT_TRUE(std::strcmp(place, "moved") == 0 && !timesKept) << label << ":\n" << list;
                    }
                    // Every folder on one version: the box says so first; else it says what was left.
                    if (headline != FileSystem::Headline::kRecordsNotOurs) {
                        EXPECT_EQ(headline, notFound ? FileSystem::Headline::kLeftAsFound
                                            : allEarlier ? FileSystem::Headline::kRolledBack
                                            : allSaves ? FileSystem::Headline::kFinished
                                                       : FileSystem::Headline::kLeftAsFound)
                            << label << ":\n" << list;
                    }
                    if (box.read.empty())
                        continue;
                    sawBox = true;
                    bool earlier = !notFound, saves = !notFound;
                    for (const FileSystem::FolderRead& read : box.read) {
                        ExpectWorkingFilesReadAsTheyAre(read, label);
                        toldWrittenOver |= std::any_of(read.changed.begin(), read.changed.end(), [&](const CString& name) {
                            const std::map<std::string, std::string> working = WorkingFiles(read.folder);
                            const auto its = working.find(S(name));
                            return its != working.end() && its->second == "other";
                        });
                        const Version found = ReadByTheTest(read.folder);
                        EXPECT_EQ(read.version, found) << label << ": " << S(read.folder) << ":\n" << list;
                        // Its line is in the box, and says that version of every file of the folder.
                        EXPECT_NE(list.find(S(FileSystem::ReadLine(read))), std::string::npos) << label << ":\n" << list;
                        if (found != Version::kMixed) {
                            EXPECT_NE(list.find("In " + S(read.folder) + ":" +
                                                (found == Version::kEarlier ? " the earlier" : " the save's") +
                                                " version of "),
                                      std::string::npos)
                                << label << ":\n" << list;
                        }
                        earlier &= found == Version::kEarlier;
                        saves &= found == Version::kSaves;
                    }
                    if (headline == FileSystem::Headline::kRolledBack) {
                        EXPECT_TRUE(earlier) << label << ": told as back as before:\n" << list;
                    } else if (headline == FileSystem::Headline::kFinished) {
                        EXPECT_TRUE(saves) << label << ": told as completed:\n" << list;
                    } else {
                        EXPECT_FALSE(earlier || saves) << label << ": told as left as found:\n" << list;
                    }
                }
                // (The file written over is kept, and told by its name.)
                EXPECT_TRUE(!writtenOver || toldWrittenOver) << label;
            }
    EXPECT_TRUE(ranToItsEnd);
    }
    EXPECT_TRUE(sawBox);
}
