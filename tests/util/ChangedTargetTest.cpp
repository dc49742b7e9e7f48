// What another program writes during a save is never overwritten: a file the save read (a page
// it puts a snippet into) or looked at (an image, a style file, a file it removes) that another
// program changes in place, replaces by a rename, or removes before the commit puts the new one
// in place stops the save, with every file as the other program left it and the failure naming
// the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/FileSeams.h"
#include "tests/util/TestSupport.h"
#include "tests/WatchedCalls.h"
#include "util/FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#endif

namespace changed_target {
namespace {

// In these tests a file stamped a moment ago is told from a write since by its bytes, as on a
// disk that stamps more coarsely than the process's own writes show: whether a tick of the disk's
// clock passed between two of a test's writes is the test's speed, not its case. The test of what
// the process's own writes tell says so itself.
class StampsByClockAlone : public ::testing::Environment {
    void SetUp() override { FileSystem::SetStampsByClockAloneForTesting(true); }
};
[[maybe_unused]] const ::testing::Environment* const kStampsByClockAlone =
    ::testing::AddGlobalTestEnvironment(new StampsByClockAlone);

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
std::string Bytes(const CString& path) {
    std::string bytes;
    return FileSystem::ReadWholeFile(path, bytes) ? bytes : "(not read)";
}

const char* const kPage = "<html><body>\n<p>News</p>\n</body></html>\n";
const char* const kBar = "<script src=\"main.js\"></script>\n";

// The site before the save: a page the bar goes into, an image and a style file it replaces, and
// an image of an earlier save that it removes.
struct Site {
    ScratchFolder dir, project;
    std::vector<std::pair<std::string, std::string>> old = {
        {"news.html", kPage}, {"b.gif", "old image"}, {"site.css", "old style"}, {"gone.gif", "old gone"}};
    explicit Site(bool longAgo) {
        for (const auto& file : old) {
            const CString path = dir.Write(file.first.c_str(), file.second);
            // (Written long ago, the stamp alone decides; written just now, the bytes do.)
            if (longAgo) {
                EXPECT_TRUE(FileSystem::SetModifiedTime(path, 1000000000));
            }
        }
        project.Write("Main.qtw", "old state");
    }
};

// What another program does to a file, as itself: straight to the system, not through the layer.
// (kInPlaceSameStamp: same size, and the write time put back as it was, as a write within the
// same tick of a coarse clock leaves it: the stamp does not change, the bytes do.)
enum class Way { kInPlaceSameSize, kInPlaceOtherSize, kRenameOver, kRemoved, kInPlaceSameStamp };
// When: after the save read the page and before its writers; once every new file is written and
// before the commit; at the moment the commit reaches the file to set it aside (its first act on
// it once the journals are made); and (the host, which cannot hold a file against a writer)
// through a handle opened earlier, right after the file stepped aside.
enum class Moment { kAfterRead, kBeforeCommit, kAtSetAside, kAfterSetAside };

std::string Act(const std::string& path, Way way) {
    std::string theirs;
    switch (way) {
    case Way::kInPlaceSameSize:
    case Way::kInPlaceOtherSize: {
        std::FILE* f = std::fopen(path.c_str(), way == Way::kInPlaceSameSize ? "r+b" : "wb");
        if (!f)
            return "(not written)";
        if (way == Way::kInPlaceSameSize) {
            std::fseek(f, 0, SEEK_END);
            theirs.assign(static_cast<std::size_t>(std::ftell(f)), 'T');
            std::fseek(f, 0, SEEK_SET);
        } else {
            theirs = "the other program's own, longer than before";
        }
        std::fwrite(theirs.data(), 1, theirs.size(), f);
        std::fclose(f);
        return theirs;
    }
    case Way::kRenameOver: {
        theirs = "an editor's new copy";
        const std::string copy = path + ".new";
        std::FILE* f = std::fopen(copy.c_str(), "wb");
        if (!f)
            return "(not written)";
        std::fwrite(theirs.data(), 1, theirs.size(), f);
        std::fclose(f);
#ifdef _WIN32
        if (!MoveFileExA(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
#else
        if (std::rename(copy.c_str(), path.c_str()) != 0)
#endif
            return "(not renamed)";
        return theirs;
    }
    case Way::kRemoved:
        std::remove(path.c_str());
        return std::string();
    case Way::kInPlaceSameStamp: {
#ifdef _WIN32
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        FILETIME written;
        LARGE_INTEGER size;
        if (h == INVALID_HANDLE_VALUE)
            return "(not written)";
        if (GetFileTime(h, nullptr, nullptr, &written) && GetFileSizeEx(h, &size)) {
            theirs.assign(static_cast<std::size_t>(size.QuadPart), 'S');
            DWORD done = 0;
            WriteFile(h, theirs.data(), static_cast<DWORD>(theirs.size()), &done, nullptr);
            SetFileTime(h, nullptr, nullptr, &written);
        }
        CloseHandle(h);
#else
        struct stat before;
        if (::stat(path.c_str(), &before) != 0)
            return "(not written)";
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        if (!f)
            return "(not written)";
        theirs.assign(static_cast<std::size_t>(before.st_size), 'S');
        std::fwrite(theirs.data(), 1, theirs.size(), f);
        std::fclose(f);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
#endif
        return theirs;
    }
    }
    return theirs;
}

// The other program, acting at the commit's own calls.
struct OtherProgram : FileSystem::CallFaults {
    CString target;
    Way way = Way::kInPlaceSameSize;
    Moment moment = Moment::kAfterRead;
    bool journalMade = false, acted = false;
    std::string theirs;

    void ActNow(const CString& path) {
        acted = true;
        theirs = Act(Native(path), way);
    }
    bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool&) override {
        if ((call == FileSystem::SystemCall::kCreate || call == FileSystem::SystemCall::kMove) &&
            (Has(S(path), ".~jnl") || Has(S(to), ".~jnl")))
            journalMade = true;
        if (moment == Moment::kAtSetAside && !acted && journalMade && S(path) == S(target) &&
            (call == FileSystem::SystemCall::kMove || call == FileSystem::SystemCall::kOpen))
            ActNow(target);
        return false;
    }
    void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
        if (moment == Moment::kAfterSetAside && !acted && call == FileSystem::SystemCall::kMove &&
            S(path) == S(target) && Has(S(to), ".~old"))
            ActNow(to);
    }
};

// The save: the page read and the bar put into it, the image and the style file written anew,
// the earlier save's image removed, in one batch; joint: with the bar's state file in the
// project, in one commit across the two folders.
bool Save(Site& site, OtherProgram& other, bool joint, FileSystem::WriteFailureReport& failure) {
    std::unique_ptr<FileSystem::JointCommit> commit(joint ? new FileSystem::JointCommit : nullptr);
    bool saved = false;
    {
        FileSystem::ReplacementBatch batch;
        std::string page;
        EXPECT_TRUE(FileSystem::ReadWholeFile(site.dir / "news.html", page));
        if (other.moment == Moment::kAfterRead)
            other.ActNow(other.target);
        const std::string changed = page + kBar;
        EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "news.html", changed.data(), changed.size()));
        EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "b.gif", "new image", 9));
        EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "site.css", "new style", 9));
        batch.AddRemoval(site.dir / "gone.gif");
        if (other.moment == Moment::kBeforeCommit)
            other.ActNow(other.target);
        FileSystem::SetCallFaults(&other);
        saved = batch.Commit();
        failure = batch.Failure();
    }
    if (commit) {
        {
            FileSystem::ReplacementBatch batch;
            EXPECT_TRUE(FileSystem::WriteWholeFile(site.project / "Main.qtw", "new state", 9));
            saved = batch.Commit() && saved;
        }
        saved = commit->Commit() && saved;
        failure = commit->Failure();
    }
    FileSystem::SetCallFaults(nullptr);
    return saved;
}

TEST(ChangedTarget, AFileAnotherProgramChangedDuringTheSaveStopsItWithEveryFileAsThatProgramLeftIt) {
    const char* const targets[] = {"news.html", "b.gif", "site.css", "gone.gif"};
    const Way ways[] = {Way::kInPlaceSameSize, Way::kInPlaceOtherSize, Way::kRenameOver, Way::kRemoved,
                        Way::kInPlaceSameStamp};
    const char* const wayNames[] = {"in place, same size", "in place", "renamed over", "removed",
                                    "in place, its stamp kept"};
    std::vector<Moment> moments = {Moment::kAfterRead, Moment::kBeforeCommit, Moment::kAtSetAside};
#ifndef _WIN32
    moments.push_back(Moment::kAfterSetAside);
#endif
    const char* const momentNames[] = {"after the read", "before the commit", "as it steps aside",
                                       "through a handle, once aside"};
    int rows = 0;
    for (const char* name : targets) {
        for (int w = 0; w < 5; ++w) {
            for (const Moment moment : moments) {
                // (Only the page is read before its writer; only a handle opened earlier writes
                // a file that stepped aside.)
                if (moment == Moment::kAfterRead && std::string(name) != "news.html")
                    continue;
                if (moment == Moment::kAfterSetAside && (ways[w] == Way::kRenameOver || ways[w] == Way::kRemoved))
                    continue;
                for (const bool longAgo : {false, true}) {
                    // (A stamp of long ago decides alone: a change that keeps it is not seen.)
                    if (longAgo && ways[w] == Way::kInPlaceSameStamp)
                        continue;
                    for (const bool joint : {false, true}) {
                        const std::string row = std::string(name) + ", " + wayNames[w] + ", " +
                                                momentNames[static_cast<int>(moment)] +
                                                (longAgo ? ", written long ago" : ", written just now") +
                                                (joint ? ", across folders" : "");
                        ++rows;
                        Site site(longAgo);
                        OtherProgram other;
                        other.target = site.dir / name;
                        other.way = ways[w];
                        other.moment = moment;
                        FileSystem::ClearLastWriteFailure();
                        FileSystem::WriteFailureReport failure;
                        const bool saved = Save(site, other, joint, failure);
                        ASSERT_TRUE(other.acted) << row;
                        EXPECT_FALSE(saved) << row;
                        EXPECT_EQ(failure.kind, FileSystem::WriteFailure::kChangedElsewhere) << row;
                        EXPECT_EQ(S(failure.path), S(other.target)) << row;
                        EXPECT_EQ(FileSystem::FailedWriteMessage(other.target, 0), FileSystem::kMsgChangedElsewhere)
                            << row;
                        // Every file as the other program left it.
                        for (const auto& file : site.old) {
                            const bool theirs = file.first == name;
                            FileSystem::Status status;
                            const bool there = FileSystem::GetStatus(site.dir / file.first.c_str(), status);
                            if (theirs && ways[w] == Way::kRemoved) {
                                EXPECT_FALSE(there) << row;
                                continue;
                            }
                            EXPECT_EQ(site.dir.Read(file.first.c_str()), theirs ? other.theirs : file.second)
                                << row << ": " << file.first;
                        }
                        EXPECT_EQ(site.project.Read("Main.qtw"), "old state") << row;
                        EXPECT_TRUE(site.dir.Leftovers().empty()) << row;
                        EXPECT_TRUE(site.project.Leftovers().empty()) << row;
                    }
                }
            }
        }
    }
    EXPECT_GT(rows, 100);
}

// Unchanged, a site is saved, and saved again at once over what the first save placed; a page
// another program touched without a change of its bytes loses nothing and is saved too.
TEST(ChangedTarget, AFileNoOtherProgramChangedIsReplaced) {
    for (const bool longAgo : {false, true}) {
        for (const bool joint : {false, true}) {
            Site site(longAgo);
            OtherProgram other;  // (never acts)
            other.moment = Moment::kAtSetAside;
            FileSystem::WriteFailureReport failure;
            EXPECT_TRUE(Save(site, other, joint, failure)) << longAgo << joint;
            EXPECT_EQ(site.dir.Read("b.gif"), "new image");
            EXPECT_EQ(site.dir.Read("news.html"), std::string(kPage) + kBar);
            FileSystem::Status status;
            EXPECT_FALSE(FileSystem::GetStatus(site.dir / "gone.gif", status));
            EXPECT_TRUE(site.dir.Leftovers().empty());
            // Saved again at once (each file as the last commit placed it): saved again.
            FileSystem::WriteFailureReport again;
            site.dir.Write("gone.gif", "old gone");
            EXPECT_TRUE(Save(site, other, joint, again)) << longAgo << joint;
        }
    }
    // A page whose stamp changed but whose bytes did not (touched) loses nothing: it is replaced.
    Site site(true);
    struct Toucher : OtherProgram {
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool&) override {
            if (!acted && call == FileSystem::SystemCall::kMove && Has(S(to), ".~old") && Has(S(path), "news.html")) {
                acted = true;
                EXPECT_TRUE(FileSystem::SetModifiedTime(path, 1100000000));
            }
            return false;
        }
    };
    Toucher toucher;
    toucher.moment = Moment::kAtSetAside;
    FileSystem::WriteFailureReport failure;
    EXPECT_TRUE(Save(site, toucher, false, failure));
    EXPECT_EQ(site.dir.Read("news.html"), std::string(kPage) + kBar);
}

// How often a save opens each old file it replaces or removes: a file written just now (its
// stamp too recent to tell a write since from none) is read by the save's look (or by the save
// itself, the page) and once more as it steps aside, to compare; its record in the journal is
// that first read, not a read of its own. A file the last commit placed a moment ago is read once,
// as it steps aside (on Windows through the handle it steps aside by), against the bytes that
// commit recorded: its stamp alone cannot tell another program's write in the same tick.
TEST(ChangedTarget, AnOldFileIsReadOnceBeforeTheCommitAndOnceAsItStepsAside) {
    struct Opens : FileSystem::CallFaults {
        std::mutex lock;
        std::map<std::string, int> count;  // by the old file's name, under its own or its aside's
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            if (call != FileSystem::SystemCall::kOpen)
                return;
            std::string name = S(path).substr(S(path).find_last_of("\\/") + 1);
            const std::size_t aside = name.find(".~old");
            if (aside != std::string::npos)
                name.resize(aside);
            const std::lock_guard<std::mutex> guard(lock);
            ++count[name];
        }
    };
    // (Windows also opens each old file to look at it and to remove it, by handle, without
    // reading it; and once to step it aside, through which it reads it when it must.)
#ifdef _WIN32
    const int byHandle = 2;
#else
    const int byHandle = 0;
#endif
    Site site(false);
    for (const bool again : {false, true}) {
        if (again)
            site.dir.Write("gone.gif", "old gone");
        Opens opens;
        FileSystem::SetCallFaults(&opens);
        bool saved = false;
        {
            FileSystem::ReplacementBatch batch;
            std::string page;
            EXPECT_TRUE(FileSystem::ReadWholeFile(site.dir / "news.html", page));
            EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "news.html", page.data(), page.size()));
            EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "b.gif", "new image", 9));
            EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "site.css", "new style", 9));
            batch.AddRemoval(site.dir / "gone.gif");
            saved = batch.Commit();
        }
        FileSystem::SetCallFaults(nullptr);
        EXPECT_TRUE(saved) << again;
        const struct {
            const char* name;
            int written, placed;  // opens over a file written just now, and over one the last commit placed
        } rows[] = {{"news.html", 2, 2}, {"b.gif", 2, 1}, {"site.css", 2, 1}};
        for (const auto& row : rows)
            EXPECT_EQ(opens.count[row.name], byHandle + (again ? row.placed : row.written))
                << row.name << (again ? ", placed" : "");
        // (The removed file was written just now both times.)
        EXPECT_EQ(opens.count["gone.gif"], byHandle + 2) << again;
    }
}

// A file written just now, written again by another program between the save's look at it and
// the read of its bytes that the look takes (its size changed): the bytes read are not those of
// the file the look found, so they are not recorded as such; the file as it is read is what the
// save begins from, and as it stays so until the commit, the save replaces (or removes) it.
TEST(ChangedTarget, AFileWrittenBetweenItsLookAndTheReadOfItsBytesIsReadAsItIsThen) {
    struct AtTheRead : OtherProgram {
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool& fail) override {
            if (!acted && call == FileSystem::SystemCall::kOpen && S(path) == S(target))
                ActNow(target);  // (the look's read is the first open of it)
            return OtherProgram::Fails(call, path, to, fail);
        }
    };
    for (const char* name : {"b.gif", "gone.gif"}) {
        Site site(false);
        AtTheRead other;
        other.target = site.dir / name;
        other.way = Way::kInPlaceOtherSize;
        FileSystem::SetCallFaults(&other);
        bool saved = false;
        FileSystem::WriteFailureReport failure;
        {
            FileSystem::ReplacementBatch batch;
            EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "b.gif", "new image", 9));
            batch.AddRemoval(site.dir / "gone.gif");
            saved = batch.Commit();
            failure = batch.Failure();
        }
        FileSystem::SetCallFaults(nullptr);
        EXPECT_TRUE(other.acted) << name;
        EXPECT_TRUE(saved) << name << ": " << S(failure.path) << " " << static_cast<int>(failure.kind);
        EXPECT_EQ(Bytes(site.dir / "b.gif"), "new image") << name;
        FileSystem::Status status;
        EXPECT_FALSE(FileSystem::GetStatus(site.dir / "gone.gif", status)) << name;
        EXPECT_TRUE(site.dir.Leftovers().empty()) << name;
    }
}

#ifndef _WIN32
// The host's check of an old file as it steps aside: where its bytes decide (written just now),
// it is opened once under its aside name, its stamp taken from that descriptor and its bytes read
// through it, with no look by name besides; where its stamp decides (written long ago), it is
// looked at once by name and not opened. One more look by name comes before the aside is removed
// after the mark, to leave it where another program wrote it since. (Windows holds each old file
// open from its look to its rename, and reads through that handle.)
TEST(ChangedTarget, AnOldFileStepsAsideWithOneLookAtIt) {
    struct Looks : FileSystem::CallFaults {
        std::mutex lock;
        std::map<std::string, int> opens, statuses;  // by the old file's name, under its aside's
        void Count(std::map<std::string, int>& counts, const CString& path) {
            std::string name = S(path).substr(S(path).find_last_of("\\/") + 1);
            const std::size_t aside = name.find(".~old");
            if (aside == std::string::npos)
                return;
            name.resize(aside);
            const std::lock_guard<std::mutex> guard(lock);
            ++counts[name];
        }
        // (A look, by name or through a descriptor, is asked here and never reported done.)
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
            if (call == FileSystem::SystemCall::kStatus)
                Count(statuses, path);
            return false;
        }
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            if (call == FileSystem::SystemCall::kOpen)
                Count(opens, path);
        }
    };
    for (const bool longAgo : {false, true}) {
        Site site(longAgo);
        Looks looks;
        FileSystem::SetCallFaults(&looks);
        bool saved = false;
        {
            FileSystem::ReplacementBatch batch;
            EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "b.gif", "new image", 9));
            EXPECT_TRUE(FileSystem::WriteWholeFile(site.dir / "site.css", "new style", 9));
            batch.AddRemoval(site.dir / "gone.gif");
            saved = batch.Commit();
        }
        FileSystem::SetCallFaults(nullptr);
        EXPECT_TRUE(saved) << longAgo;
        for (const char* name : {"b.gif", "site.css", "gone.gif"}) {
            EXPECT_EQ(looks.opens[name], longAgo ? 0 : 1) << name << (longAgo ? ", long ago" : ", just now");
            EXPECT_EQ(looks.statuses[name], 2) << name << (longAgo ? ", long ago" : ", just now");
        }
    }
}
#endif

#ifndef _WIN32
// A file stamped a moment ago, before a file the process wrote since on the same disk (one the
// system stamps by its own clock): any write now is stamped later than the process's, so the
// file's stamp tells a write since, and the save does not read it as it steps aside. Stamped
// after that write (ahead of the clock), or stamped the very same as it (another program's write
// in the same tick of the clock), its bytes decide: it is read once more as it steps aside, and
// another program's write that keeps its stamp stops the save.
TEST(ChangedTarget, AFileStampedBeforeTheProcesssLatestWriteIsToldByItsStamp) {
    struct Opens : FileSystem::CallFaults {
        std::mutex lock;
        int count = 0;  // of the old file under its aside's name
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            if (call == FileSystem::SystemCall::kOpen && Has(S(path), "b.gif.~old")) {
                const std::lock_guard<std::mutex> guard(lock);
                ++count;
            }
        }
    };
    const struct {
        const char* name;
        int seconds;  // the old file's stamp from now
        bool asOwn;   // stamped instead as the process's own write is
        bool theirs;  // another program writes it before the commit, its size and stamp kept
        int opens;
    } rows[] = {{"stamped before", -1, false, false, 0},
                {"stamped after", 60, false, false, 1},
                {"stamped after, written since", 60, false, true, 1},
                {"stamped in the same tick", 0, true, false, 1},
                {"stamped in the same tick, written since", 0, true, true, 1}};
    for (const auto& row : rows) {
        ScratchFolder dir;
        const CString old = dir.Write("b.gif", "old image");
        struct statfs fs;
        ASSERT_EQ(::statfs(Native(dir.Path()).c_str(), &fs), 0);
        const unsigned long type = static_cast<unsigned long>(fs.f_type);
        if (row.opens == 0 && type != 0xEF53UL && type != 0x58465342UL && type != 0x9123683EUL && type != 0x01021994UL &&
            type != 0xF2F52010UL) {
            std::printf("(%s: the scratch folder's disk is stamped by a clock of its own, not the system's)\n", row.name);
            continue;
        }
        struct timespec now;
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
        struct timespec stamped[2] = {{0, UTIME_OMIT}, {now.tv_sec + row.seconds, now.tv_nsec}};
        if (!row.asOwn) {
            ASSERT_EQ(::utimensat(AT_FDCWD, Native(old).c_str(), stamped, 0), 0) << row.name;
        }
        FileSystem::SetStampsByClockAloneForTesting(false);
        // (A file of the process's own, on the same disk, written after the old file's stamp or before it.)
        EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "site.css", "new style", 9)) << row.name;
        if (row.asOwn) {
            // (The old file stamped as that write was, to the nanosecond: the same tick.)
            struct stat own;
            ASSERT_EQ(::stat(Native(dir / "site.css").c_str(), &own), 0) << row.name;
            stamped[1] = own.st_mtim;
            ASSERT_EQ(::utimensat(AT_FDCWD, Native(old).c_str(), stamped, 0), 0) << row.name;
        }
        Opens opens;
        FileSystem::SetCallFaults(&opens);
        bool saved = false;
        {
            FileSystem::ReplacementBatch batch;
            EXPECT_TRUE(FileSystem::WriteWholeFile(dir / "b.gif", "new image", 9)) << row.name;
            if (row.theirs) {
                const int fd = ::open(Native(old).c_str(), O_WRONLY);  // (straight to the system)
                EXPECT_TRUE(fd >= 0 && ::write(fd, "SSSSSSSSS", 9) == 9 && ::close(fd) == 0) << row.name;
                EXPECT_EQ(::utimensat(AT_FDCWD, Native(old).c_str(), stamped, 0), 0) << row.name;
            }
            saved = batch.Commit();
        }
        FileSystem::SetCallFaults(nullptr);
        FileSystem::SetStampsByClockAloneForTesting(true);
        EXPECT_EQ(saved, !row.theirs) << row.name;
        EXPECT_EQ(dir.Read("b.gif"), row.theirs ? "SSSSSSSSS" : "new image") << row.name;
        EXPECT_EQ(opens.count, row.opens) << row.name;
        EXPECT_TRUE(dir.Leftovers().empty()) << row.name;
    }
}
#endif

// A file this process's last commit placed a moment ago (its stamp too recent to tell a write in
// the same tick from none), written in place by another program before the next save's commit
// with its size and stamp kept, stops that save: what the last commit recorded of its bytes
// decides, the stamp alone does not. An image looked at, never read, as a page the save read.
TEST(ChangedTarget, AFileJustPlacedAndWrittenInPlaceKeepingItsStampStopsTheNextSave) {
    for (const char* name : {"b.gif", "news.html", "gone.gif"}) {
        for (const bool joint : {false, true}) {
            const std::string row = std::string(name) + (joint ? ", across folders" : "");
            Site site(false);
            OtherProgram idle;  // (never acts)
            idle.moment = Moment::kAtSetAside;
            FileSystem::WriteFailureReport failure;
            ASSERT_TRUE(Save(site, idle, joint, failure)) << row;
            // (The file the next save removes, made again by a save of the program's own.)
            {
                FileSystem::ReplacementBatch batch;
                ASSERT_TRUE(FileSystem::WriteWholeFile(site.dir / "gone.gif", "old gone", 8));
                ASSERT_TRUE(batch.Commit());
            }
            OtherProgram other;
            other.target = site.dir / name;
            other.way = Way::kInPlaceSameStamp;
            other.moment = Moment::kBeforeCommit;
            FileSystem::ClearLastWriteFailure();
            EXPECT_FALSE(Save(site, other, joint, failure)) << row;
            ASSERT_TRUE(other.acted) << row;
            EXPECT_EQ(failure.kind, FileSystem::WriteFailure::kChangedElsewhere) << row;
            EXPECT_EQ(S(failure.path), S(other.target)) << row;
            EXPECT_EQ(site.dir.Read(name), other.theirs) << row;
            EXPECT_TRUE(site.dir.Leftovers().empty()) << row;
        }
    }
}

// A commit that fails after some new files are in place takes them out again, and brings their
// old files back, only while each holds the bytes the commit recorded: a new file another program
// wrote over in place once it was there, or an old one written while it stood aside (through a
// handle opened before), stays as that program left it, and the failure names where the old
// bytes are.
TEST(ChangedTarget, AFailedCommitsUndoLeavesWhatAnotherProgramWroteSince) {
    struct WriteThenFail : OtherProgram {
        bool intoAside = false;
        void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
            if (acted || call != FileSystem::SystemCall::kMove)
                return;
            if (!intoAside && S(to) == S(target) && Has(S(path), ".~tmp"))
                written = true;  // (the new file in place: written at the next call)
            else if (intoAside && S(path) == S(target) && Has(S(to), ".~old")) {
                aside = to;
                written = true;
            }
        }
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool&) override {
            // (The new file once in place, or the old one set aside once the commit judged it: as
            // the next new one goes in, once the commit's own handles on it are closed.)
            if (written && !acted && call == FileSystem::SystemCall::kMove && Has(S(path), ".~tmp"))
                ActNow(intoAside ? aside : target);
            // The last new file does not go in place: the commit fails and is undone.
            return call == FileSystem::SystemCall::kMove && Has(S(path), "site.css.~tmp") && Has(S(to), "site.css");
        }
        CString aside;
        bool written = false;
    };
    for (const bool intoAside : {false, true}) {
#ifdef _WIN32
        if (intoAside)
            continue;  // (Windows holds the old file against such a handle as it steps aside)
#endif
        for (const bool joint : {false, true}) {
            const std::string row = std::string(intoAside ? "old file written aside" : "new file written in place") +
                                    (joint ? ", across folders" : "");
            Site site(true);
            WriteThenFail other;
            other.target = site.dir / "b.gif";
            other.way = Way::kInPlaceOtherSize;
            other.moment = Moment::kAtSetAside;
            other.intoAside = intoAside;
            FileSystem::WriteFailureReport failure;
            EXPECT_FALSE(Save(site, other, joint, failure)) << row;
            ASSERT_TRUE(other.acted) << row;
            // The other files are as they were; the one written is as the other program left it.
            EXPECT_EQ(site.dir.Read("news.html"), kPage) << row;
            EXPECT_EQ(site.dir.Read("site.css"), "old style") << row;
            EXPECT_EQ(site.dir.Read("gone.gif"), "old gone") << row;
            if (failure.notBack.size() != 1u) {
                ADD_FAILURE() << row << ": " << failure.notBack.size() << " files named not back";
                continue;
            }
            EXPECT_EQ(S(failure.notBack[0].first), S(other.target)) << row;
            if (intoAside) {
                FileSystem::Status status;
                EXPECT_FALSE(FileSystem::GetStatus(other.target, status)) << row;
                EXPECT_EQ(Bytes(failure.notBack[0].second), other.theirs) << row;
            } else {
                EXPECT_EQ(site.dir.Read("b.gif"), other.theirs) << row;
                EXPECT_EQ(Bytes(failure.notBack[0].second), "old image") << row;
            }
        }
    }
}

// Another program writes a new file at the name the page just stepped aside from: the commit
// stops (their file stays at the name) and its undo cannot put the page back. The failure names
// where the page's earlier bytes are, so the save's message tells it; that is all the save
// leaves (no journal waits for a repair), and no later start says more of it or moves it: not
// even once the user has deleted the page on purpose.
TEST(ChangedTarget, AFileWrittenAtTheNameTheOldFileLeftKeepsItAndTheFailureSaysWhereTheOldOneIs) {
    struct AtFreedName : OtherProgram {
        void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
            if (!acted && call == FileSystem::SystemCall::kMove && S(path) == S(target) && Has(S(to), ".~old"))
                ActNow(target);
        }
    };
    for (const Way way : {Way::kInPlaceOtherSize, Way::kRenameOver}) {
        for (const bool joint : {false, true}) {
            const std::string row = std::string(way == Way::kRenameOver ? "renamed over" : "written anew") +
                                    (joint ? ", across folders" : "");
            ScratchFolder notes;
            FileSystem::SetCommitNotesFolder(notes.Path());
            Site site(false);
            AtFreedName other;
            other.target = site.dir / "news.html";
            other.way = way;
            other.moment = Moment::kAfterSetAside;  // (at the name, by Done above)
            FileSystem::ClearLastWriteFailure();
            FileSystem::WriteFailureReport failure;
            EXPECT_FALSE(Save(site, other, joint, failure)) << row;
            ASSERT_TRUE(other.acted) << row;
            EXPECT_EQ(failure.kind, FileSystem::WriteFailure::kChangedElsewhere) << row;
            EXPECT_EQ(S(failure.path), S(other.target)) << row;
            EXPECT_EQ(site.dir.Read("news.html"), other.theirs) << row;
            // Where the page as it was before the save is: named with the failure, for the message.
            ASSERT_EQ(failure.notBack.size(), 1u) << row;
            EXPECT_EQ(S(failure.notBack[0].first), S(other.target)) << row;
            EXPECT_TRUE(Has(S(failure.notBack[0].second), "news.html.~old")) << row;
            std::string earlier;
            EXPECT_TRUE(FileSystem::ReadWholeFile(failure.notBack[0].second, earlier)) << row;
            EXPECT_EQ(earlier, kPage) << row;
            ASSERT_EQ(FileSystem::LastWriteFailure().notBack.size(), 1u) << row;
            // The other files are as they were.
            EXPECT_EQ(site.dir.Read("b.gif"), "old image") << row;
            EXPECT_EQ(site.project.Read("Main.qtw"), "old state") << row;
            // The next start: nothing told (the save's message told it all), nothing moved.
            std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
            EXPECT_TRUE(repairs.empty()) << row;
            for (const FileSystem::Repair& repair : repairs)
                ADD_FAILURE() << row << ": told " << S(FileSystem::RepairFileList(repair, 4000));
            EXPECT_EQ(site.dir.Read("news.html"), other.theirs) << row;
            std::string still;
            EXPECT_TRUE(FileSystem::ReadWholeFile(failure.notBack[0].second, still)) << row;
            EXPECT_EQ(still, kPage) << row;
            // Only what the message names is left: the page's earlier version.
            const std::vector<std::string> left = site.dir.Leftovers();
            EXPECT_EQ(left.size(), 1u) << row;
            for (const std::string& name : left)
                EXPECT_TRUE(Has(name, "news.html.~old")) << row << ": " << name;
            EXPECT_TRUE(site.project.Leftovers().empty()) << row;
            // The user deletes the page on purpose: no later start brings it back, nor says a word.
            std::remove(Native(other.target).c_str());
            for (int start = 0; start < 2; ++start) {
                repairs = FileSystem::RecoverNotedFolders();
                for (const CString& folder : {site.dir.Path(), site.project.Path()})
                    for (const FileSystem::Repair& repair : FileSystem::RecoverFolder(folder))
                        repairs.push_back(repair);
                EXPECT_TRUE(repairs.empty()) << row;
                FileSystem::Status status;
                EXPECT_FALSE(FileSystem::GetStatus(other.target, status)) << row;
                EXPECT_TRUE(FileSystem::ReadWholeFile(failure.notBack[0].second, still) && still == kPage) << row;
            }
            FileSystem::SetCommitNotesFolder(CString());
        }
    }
}

#ifndef _WIN32
// An old file that another program writes (through a handle opened before) as it steps aside,
// while yet another file takes its name, cannot go back: the commit stops all the same, a file to
// remove as much as one to replace, with their file at the name and every other file as it was.
TEST(ChangedTarget, AFileChangedAsItStepsAsideThatCannotGoBackStopsTheSave) {
    struct ChangedAndTaken : OtherProgram {
        std::string atName;
        void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
            if (acted || call != FileSystem::SystemCall::kMove || S(path) != S(target) || !Has(S(to), ".~old"))
                return;
            ActNow(to);
            atName = Act(Native(target), Way::kInPlaceOtherSize);
        }
    };
    for (const char* name : {"b.gif", "gone.gif"}) {
        for (const bool joint : {false, true}) {
            const std::string row = std::string(name) + (joint ? ", across folders" : "");
            Site site(false);
            ChangedAndTaken other;
            other.target = site.dir / name;
            other.way = Way::kInPlaceSameSize;
            other.moment = Moment::kAfterSetAside;  // (by Done above)
            FileSystem::WriteFailureReport failure;
            EXPECT_FALSE(Save(site, other, joint, failure)) << row;
            ASSERT_TRUE(other.acted) << row;
            EXPECT_EQ(failure.kind, FileSystem::WriteFailure::kChangedElsewhere) << row;
            EXPECT_EQ(S(failure.path), S(other.target)) << row;
            EXPECT_EQ(site.dir.Read(name), other.atName) << row;
            for (const auto& file : site.old) {
                if (file.first != name) {
                    EXPECT_EQ(site.dir.Read(file.first.c_str()), file.second) << row << ": " << file.first;
                }
            }
            EXPECT_EQ(site.project.Read("Main.qtw"), "old state") << row;
        }
    }
}
#endif

// Once every new file is in place, the old ones set aside go; an old file another program wrote,
// or put another file in the place of, after it stepped aside is not the save's: it stays under
// its working name, the save still succeeds, and the user hears where it is. Its stamp decides,
// without a read (a write just now that keeps the size may share the clock's tick with the look:
// only one that changes the size is sure to show then).
std::vector<FileSystem::Repair> g_told;
void KeepTold(const FileSystem::Repair& repair) { g_told.push_back(repair); }

TEST(ChangedTarget, AnOldFileChangedAfterItSteppedAsideStaysAndIsTold) {
    struct AfterTheMoves : OtherProgram {
        std::size_t placed = 0, toPlace = 0;
        CString aside;
        void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
            if (call != FileSystem::SystemCall::kMove || acted)
                return;
            if (S(path) == S(target) && Has(S(to), ".~old"))
                aside = to;
            // (Every new file in place: what follows is the mark, then the old files' removal.)
            if (Has(S(path), ".~tmp") && ++placed == toPlace && !aside.IsEmpty())
                ActNow(aside);
        }
    };
    const struct {
        Way way;
        const char* how;
        bool longAgo;  // the old file written long before the save, or just now
    } changes[] = {
        {Way::kInPlaceSameSize, "in place, same size", true},
        {Way::kInPlaceOtherSize, "in place", true},
        {Way::kInPlaceOtherSize, "in place", false},
        {Way::kRenameOver, "renamed over", true},
        {Way::kRenameOver, "renamed over", false},
    };
    FileSystem::SetRepairNotifier(KeepTold);
    for (const char* name : {"b.gif", "gone.gif"}) {
        for (const auto& change : changes) {
            for (const bool joint : {false, true}) {
                const std::string row = std::string(name) + ", " + change.how +
                                        (change.longAgo ? ", written long ago" : ", written just now") +
                                        (joint ? ", across folders" : "");
                g_told.clear();
                Site site(change.longAgo);
                AfterTheMoves other;
                other.target = site.dir / name;
                other.way = change.way;
                other.moment = Moment::kAfterSetAside;  // (by Done above)
                other.toPlace = joint ? 4 : 3;
                FileSystem::WriteFailureReport failure;
                EXPECT_TRUE(Save(site, other, joint, failure)) << row;
                ASSERT_TRUE(other.acted) << row;
                // The save is whole; the other program's file stays where it wrote it.
                EXPECT_EQ(site.dir.Read("b.gif"), "new image") << row;
                EXPECT_EQ(site.dir.Read("news.html"), std::string(kPage) + kBar) << row;
                EXPECT_EQ(Bytes(other.aside), other.theirs) << row;
                const std::vector<std::string> left = site.dir.Leftovers();
                ASSERT_EQ(left.size(), 1u) << row;
                EXPECT_EQ(S(site.dir / left[0].c_str()), S(other.aside)) << row;
                EXPECT_TRUE(site.project.Leftovers().empty()) << row;
                // Told once, as left as found.
                ASSERT_EQ(g_told.size(), 1u) << row;
                EXPECT_EQ(g_told[0].left.size(), 1u) << row;
                if (!g_told[0].left.empty()) {
                    EXPECT_EQ(S(g_told[0].left[0]), S(other.aside)) << row;
                }
                EXPECT_NE(g_told[0].why & FileSystem::kLeftChanged, 0u) << row;
            }
        }
    }
    // Left alone, every old file goes, and nothing is told.
    for (const bool longAgo : {false, true}) {
        g_told.clear();
        Site site(longAgo);
        OtherProgram other;  // (never acts)
        other.moment = Moment::kAtSetAside;
        FileSystem::WriteFailureReport failure;
        EXPECT_TRUE(Save(site, other, false, failure)) << longAgo;
        EXPECT_TRUE(site.dir.Leftovers().empty()) << longAgo;
        EXPECT_TRUE(g_told.empty()) << longAgo;
    }
    FileSystem::SetRepairNotifier(nullptr);
}

// A journal's name in the folder that no repair acts on (a link of that name, a journal this
// installation did not write) stays there, left as found at every save: the save's check of what
// came or went since it looked holds beside it as anywhere else. A file another program removed
// before the commit stops the save, with nothing written at its name.
TEST(ChangedTarget, AFileRemovedBesideAJournalLeftAsFoundStopsTheSave) {
    const struct {
        const char* name;
        bool link;
    } planted[] = {
#ifndef _WIN32
        {"e.qtw.~jnl7ab1c-30", true},
#endif
        {"x.gif.~jnlfffffff0-3", false},
    };
    for (const auto& plant : planted) {
        for (const char* name : {"b.gif", "gone.gif"}) {
            for (const bool joint : {false, true}) {
                const std::string row = std::string(plant.link ? "a link of a journal's name" : "a journal not ours") +
                                        ", " + name + " removed" + (joint ? ", across folders" : "");
                Site site(false);
#ifndef _WIN32
                if (plant.link) {
                    ASSERT_EQ(::symlink(Native(site.project / "Main.qtw").c_str(), Native(site.dir / plant.name).c_str()), 0)
                        << row;
                }
#endif
                if (!plant.link)
                    site.dir.Write(plant.name, "not a journal of this installation's");
                OtherProgram other;
                other.target = site.dir / name;
                other.way = Way::kRemoved;
                other.moment = Moment::kBeforeCommit;
                FileSystem::WriteFailureReport failure;
                EXPECT_FALSE(Save(site, other, joint, failure)) << row;
                ASSERT_TRUE(other.acted) << row;
                EXPECT_EQ(failure.kind, FileSystem::WriteFailure::kChangedElsewhere) << row;
                EXPECT_EQ(S(failure.path), S(other.target)) << row;
                FileSystem::Status status;
                EXPECT_FALSE(FileSystem::GetStatus(other.target, status)) << row;
                for (const auto& file : site.old) {
                    if (file.first != name) {
                        EXPECT_EQ(site.dir.Read(file.first.c_str()), file.second) << row << ": " << file.first;
                    }
                }
                EXPECT_EQ(site.project.Read("Main.qtw"), "old state") << row;
                EXPECT_EQ(site.dir.Leftovers(), std::vector<std::string>{plant.name}) << row;
            }
        }
    }
}

// A file written on its own, with no batch open (a picture saved over itself, a list rewritten),
// is checked as a batch of one checks it: another program's change since the writer looked at it
// (or since its caller looked, before it read the file, also where the caller then writes it in
// a batch) stops the write with their change kept, the temporary gone and the failure said; a
// file as it was looked at is replaced.
TEST(ChangedTarget, AFileWrittenAloneIsReplacedOnlyWhileItIsAsItWasLookedAt) {
    enum class Other { kNothing, kInPlaceSameSize, kInPlaceOtherSize, kRenameOver, kRemoved, kInPlaceSameStamp, kMade };
    const struct {
        const char* name;
        Other other;
        Way way;  // (how, where another program acts on a file there)
    } rows[] = {
        {"left alone", Other::kNothing, Way::kInPlaceSameSize},
        {"written in place, same size", Other::kInPlaceSameSize, Way::kInPlaceSameSize},
        {"written in place", Other::kInPlaceOtherSize, Way::kInPlaceOtherSize},
        {"renamed over", Other::kRenameOver, Way::kRenameOver},
        {"removed", Other::kRemoved, Way::kRemoved},
        {"written in place, its stamp kept", Other::kInPlaceSameStamp, Way::kInPlaceSameStamp},
        {"made where there was none", Other::kMade, Way::kInPlaceSameSize},
    };
    // (Kept: the file held open to be edited, looked at before it was read, its writer given no
    // look.)
    enum class Look { kWriters, kCallers, kCallersInBatch, kKept };
    const char* const lookNames[] = {"the writer's look", "the caller's look", "the caller's look, in a batch",
                                     "the look kept while it is edited"};
    for (const auto& row : rows) {
        for (const Look by : {Look::kWriters, Look::kCallers, Look::kCallersInBatch, Look::kKept}) {
            for (const bool longAgo : {false, true}) {
                // (A stamp of long ago decides alone: a change that keeps it is not seen.)
                if (longAgo && (row.other == Other::kInPlaceSameStamp || row.other == Other::kMade))
                    continue;
                const std::string name = std::string(row.name) + ", " + lookNames[static_cast<int>(by)] +
                                         (longAgo ? ", written long ago" : ", written just now");
                ScratchFolder dir;
                const CString path = dir / "photo.jpg";
                if (row.other != Other::kMade) {
                    dir.Write("photo.jpg", "the user's photo");
                    if (longAgo) {
                        EXPECT_TRUE(FileSystem::SetModifiedTime(path, 1000000000)) << name;
                    }
                }
                std::string theirs;
                const auto act = [&] {
                    if (row.other == Other::kMade) {
                        theirs = "their new photo";
                        dir.Write("photo.jpg", theirs);
                    } else if (row.other != Other::kNothing) {
                        theirs = Act(Native(path), row.way);
                    }
                };
                FileSystem::FileLook look;
                std::unique_ptr<FileSystem::KeptLook> kept(by == Look::kKept ? new FileSystem::KeptLook(path) : nullptr);
                if (by != Look::kWriters) {
                    if (by != Look::kKept)
                        look = FileSystem::LookAtFile(path);
                    std::string read;
                    FileSystem::ReadWholeFile(path, read);
                    act();
                }
                FileSystem::ClearLastWriteFailure();
                bool saved;
                FileSystem::WriteFailure kind;
                {
                    std::unique_ptr<FileSystem::ReplacementBatch> batch(
                        by == Look::kCallersInBatch ? new FileSystem::ReplacementBatch : nullptr);
                    std::unique_ptr<FileSystem::ReplacingWriter> writer(
                        by == Look::kWriters || by == Look::kKept ? new FileSystem::ReplacingWriter(path)
                                                                  : new FileSystem::ReplacingWriter(path, look));
                    writer->Write("the edited photo", 16);
                    if (by == Look::kWriters)
                        act();
                    saved = writer->Commit();
                    kind = writer->Failure();
                    if (batch) {
                        saved = batch->Commit() && saved;
                        kind = batch->Failure().kind;
                    }
                }
                if (row.other == Other::kNothing) {
                    EXPECT_TRUE(saved) << name;
                    EXPECT_EQ(dir.Read("photo.jpg"), "the edited photo") << name;
                    // Saved again: the file its own last save placed is what was read now.
                    if (by == Look::kKept) {
                        EXPECT_TRUE(FileSystem::WriteWholeFile(path, "edited again", 12)) << name;
                        EXPECT_EQ(dir.Read("photo.jpg"), "edited again") << name;
                    }
                } else {
                    EXPECT_FALSE(saved) << name;
                    EXPECT_EQ(kind, FileSystem::WriteFailure::kChangedElsewhere) << name;
                    EXPECT_EQ(S(FileSystem::LastWriteFailure().path), S(path)) << name;
                    EXPECT_EQ(FileSystem::FailedWriteMessage(path, 0), FileSystem::kMsgChangedElsewhere) << name;
                    FileSystem::Status status;
                    EXPECT_EQ(FileSystem::GetStatus(path, status), row.other != Other::kRemoved) << name;
                    if (row.other != Other::kRemoved) {
                        EXPECT_EQ(dir.Read("photo.jpg"), theirs) << name;
                    }
                }
                EXPECT_TRUE(dir.Leftovers().empty()) << name;
            }
        }
    }
}

}  // namespace
}  // namespace changed_target
