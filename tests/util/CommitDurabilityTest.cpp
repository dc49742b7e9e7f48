// What a commit needs on the disk, seen at the system calls themselves: a flush that fails
// anywhere fails the commit with the old files kept; the journal is locked before its first
// byte; the note, the journals and their folders are flushed before anything moves, the renames
// before the mark; the first journal of a commit across folders goes last. And the repair of a
// commit whose journals are not all there or not all whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "tests/FileSeams.h"
#include "util/FileLayerPrimitives.h"
#include "util/FilePlatformCalls.h"
#include "util/FileSystem.h"
#include "util/ReplacementBatchCommit.h"
#include "util/ReplacementJournal.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace commit_durability {
namespace {

const char* const kOld[] = {"old a", "old b"};
const char* const kNew[] = {"new a", "new b"};
const char* const kNames[] = {"a.gif", "b.gif"};

void WriteOld(const ScratchFolder& dir) {
    for (int i = 0; i < 2; ++i)
        dir.Write(kNames[i], kOld[i]);
}

bool Save(const ScratchFolder& dir) {
    FileSystem::ReplacementBatch batch;
    for (int i = 0; i < 2; ++i)
        FileSystem::WriteWholeFile(dir / kNames[i], kNew[i], std::strlen(kNew[i]));
    return batch.Commit();
}

// A save across two folders: the first journal is the site's.
bool SaveBoth(const ScratchFolder& site, const ScratchFolder& project) {
    FileSystem::JointCommit joint;
    return Save(site) && Save(project) && joint.Commit();
}

std::string State(const ScratchFolder& dir) {
    bool allOld = true, allNew = true;
    for (int i = 0; i < 2; ++i) {
        const std::string bytes = dir.Read(kNames[i]);
        allOld &= bytes == kOld[i];
        allNew &= bytes == kNew[i];
    }
    return allOld ? "old" : allNew ? "new" : "mixed";
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Fails the count-th flush (from 1) whose path holds pattern, as a full disk would.
struct FailingFlush : FileSystem::CallFaults {
    FailingFlush(std::string p, int n) : pattern(std::move(p)), count(n) {}
    bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool& diskFull) override {
        if (call != FileSystem::SystemCall::kFlush || !Matches(S(path)))
            return false;
        std::lock_guard<std::mutex> lock(mutex);
        if (++seen != count)
            return false;
        diskFull = true;
        return failed = true;
    }
    bool Matches(const std::string& path) const {
        if (pattern == "folder")
            return path.find(".~") == std::string::npos && path.find('.') == std::string::npos;
        return Has(path, pattern.c_str());
    }
    std::string pattern;
    int count;
    int seen = 0;
    bool failed = false;
    std::mutex mutex;
};

// A flush the system refuses, wherever the commit needs it, fails the commit, and every old
// file is back: nothing is taken as on the disk that the disk did not take.
TEST(CommitDurability, AFlushRefusedAnywhereFailsTheCommitWithTheOldFilesKept) {
    struct Case {
        const char* name;
        const char* pattern;
        int count;
    };
    std::vector<Case> cases = {
        {"first new file", "a.gif.~tmp", 1},
        {"second new file", "b.gif.~tmp", 1},
        {"journal", ".~jnl", 1},
        {"journal with its mark", ".~jnl", 2},
    };
#ifndef _WIN32
    // The folder: once its journal is made, and again after the renames.
    cases.push_back({"folder with the new journal", "folder", 1});
    cases.push_back({"folder after the renames", "folder", 2});
#endif
    for (const Case& c : cases) {
        ScratchFolder dir;
        WriteOld(dir);
        FailingFlush faults(c.pattern, c.count);
        FileSystem::SetCallFaults(&faults);
        const bool committed = Save(dir);
        FileSystem::SetCallFaults(nullptr);
        EXPECT_TRUE(faults.failed) << c.name;
        EXPECT_FALSE(committed) << c.name;
        EXPECT_EQ(State(dir), "old") << c.name;
        EXPECT_TRUE(dir.Leftovers().empty()) << c.name;
        EXPECT_TRUE(Save(dir)) << c.name;
        EXPECT_EQ(State(dir), "new") << c.name;
    }
}

// The order in which the commit's calls reached the system: what the disk log says.
std::vector<std::string> Logged(const std::vector<CString>& log) {
    std::vector<std::string> lines;
    for (const CString& line : log)
        lines.push_back(S(line));
    return lines;
}

std::size_t First(const std::vector<std::string>& log, const std::function<bool(const std::string&)>& is) {
    for (std::size_t i = 0; i < log.size(); ++i)
        if (is(log[i]))
            return i;
    return log.size();
}

std::size_t Last(const std::vector<std::string>& log, const std::function<bool(const std::string&)>& is) {
    for (std::size_t i = log.size(); i-- > 0;)
        if (is(log[i]))
            return i;
    return log.size();
}

// The start-up note reaches the disk before anything moves, the folder's new names (the
// journal's) before anything moves too, and the renames before the mark (on Windows too, where
// a rename waits in the file system's log until the folder is flushed).
TEST(CommitDurability, TheNoteAndTheFoldersAreOnTheDiskInTime) {
    ScratchFolder notes, dir;
    WriteOld(dir);
    std::vector<CString> log;
    FileSystem::SetCommitNotesFolder(notes.Path());
    FileSystem::SetDiskLogForTesting(&log);
    EXPECT_TRUE(Save(dir));
    FileSystem::SetDiskLogForTesting(nullptr);
    FileSystem::SetCommitNotesFolder(CString());
    const std::vector<std::string> lines = Logged(log);
    const std::size_t firstMove = First(lines, [](const std::string& l) { return l.compare(0, 6, "aside ") == 0; });
    const std::size_t lastPlace = Last(lines, [](const std::string& l) { return l.compare(0, 6, "place ") == 0; });
    ASSERT_LT(firstMove, lines.size());
    ASSERT_LT(lastPlace, lines.size());
    const std::string noteFlush = "flush " + S(notes.Path()) + "\\";
    const std::size_t noteFlushed =
        First(lines, [&](const std::string& l) { return l.compare(0, noteFlush.size(), noteFlush) == 0; });
    EXPECT_LT(noteFlushed, firstMove);
    // (Before the journal gets its name: a program ended in between leaves the note that leads
    // the next start to it.)
    EXPECT_LT(noteFlushed, First(lines, [](const std::string& l) { return l.compare(0, 8, "journal ") == 0; }));
    const std::string notesFolder = "flush " + S(notes.Path());
    EXPECT_LT(First(lines, [&](const std::string& l) { return l == notesFolder; }), firstMove);
    const std::string folder = "flush " + S(dir.Path());
    const std::size_t folderFlush = First(lines, [&](const std::string& l) { return l == folder; });
    EXPECT_LT(folderFlush, firstMove);
    const std::size_t mark = Last(lines, [](const std::string& l) { return Has(l, ".~jnl") && l.compare(0, 6, "flush ") == 0; });
    const std::size_t renamesFlushed = Last(lines, [&](const std::string& l) { return l == folder; });
    EXPECT_GT(renamesFlushed, lastPlace);
    EXPECT_LT(renamesFlushed, mark);
    EXPECT_EQ(State(dir), "new");
}

// Every new file reaches the disk before it moves into its place, and the journal before any
// old file steps aside, in a batch of a few files (each flushed through the handle that wrote
// it, never opened again: its writer summed its bytes for the journal as it wrote them) and in
// one of more files than a batch holds open (the rest closed by their writers and opened again
// for the flush).
TEST(CommitDurability, EveryNewFileIsOnTheDiskBeforeItMoves) {
    struct Opens : FileSystem::CallFaults {
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (call == FileSystem::SystemCall::kOpen && Has(S(path), ".~tmp"))
                reopened.push_back(S(path));
        }
        std::vector<std::string> reopened;
        std::mutex mutex;
    };
    for (const int count : {3, 70}) {
        ScratchFolder dir;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("f" + std::to_string(i) + ".gif");
            dir.Write(names.back().c_str(), "old");
        }
        std::vector<CString> log;
        Opens opens;
        FileSystem::SetCallFaults(&opens);
        FileSystem::SetDiskLogForTesting(&log);
        bool committed = false;
        {
            FileSystem::ReplacementBatch batch;
            for (const std::string& name : names)
                FileSystem::WriteWholeFile(dir / name.c_str(), "new", 3);
            committed = batch.Commit();
        }
        FileSystem::SetDiskLogForTesting(nullptr);
        FileSystem::SetCallFaults(nullptr);
        ASSERT_TRUE(committed) << count;
        const std::vector<std::string> lines = Logged(log);
        std::size_t placed = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].compare(0, 6, "place ") != 0)
                continue;
            ++placed;
            const std::string temporary = lines[i].substr(6, lines[i].find(' ', 6) - 6);
            EXPECT_LT(First(lines, [&](const std::string& l) { return l == "flush " + temporary; }), i) << temporary;
        }
        EXPECT_EQ(placed, names.size()) << count;
        const std::size_t firstAside = First(lines, [](const std::string& l) { return l.compare(0, 6, "aside ") == 0; });
        ASSERT_LT(firstAside, lines.size()) << count;
        EXPECT_LT(First(lines, [](const std::string& l) { return l.compare(0, 6, "flush ") == 0 && Has(l, ".~jnl"); }),
                  firstAside)
            << count;
#ifndef _WIN32
        // No new file is read for the size and sum its journal records; the batch holds up to 64
        // open, and the files beyond are opened again for their flush. (On Windows each move's
        // link check opens the file as well.)
        EXPECT_EQ(opens.reopened.size(), count > 64 ? static_cast<std::size_t>(count - 64) : 0u) << count;
#endif
        for (const std::string& name : names)
            EXPECT_EQ(dir.Read(name.c_str()), "new") << name;
        EXPECT_TRUE(dir.Leftovers().empty()) << count;
    }
}

#ifndef _WIN32
// Another program that finds the journal while its commit writes it waits for it: the lock
// comes before the first byte. (On Windows the journal is made with its lock, its share mode.)
TEST(CommitDurability, TheJournalIsLockedBeforeItsFirstByte) {
    struct Order : FileSystem::CallFaults {
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (!Has(S(path), ".~jnl"))
                return;
            if (call == FileSystem::SystemCall::kCreate)
                calls.push_back("create");
            else if (call == FileSystem::SystemCall::kLock)
                calls.push_back("lock");
            else if (call == FileSystem::SystemCall::kWrite)
                calls.push_back("write");
        }
        std::vector<std::string> calls;
        std::mutex mutex;
    };
    ScratchFolder dir;
    WriteOld(dir);
    Order order;
    FileSystem::SetCallFaults(&order);
    EXPECT_TRUE(Save(dir));
    FileSystem::SetCallFaults(nullptr);
    ASSERT_GE(order.calls.size(), 3u);
    EXPECT_EQ(order.calls[0], "create");
    EXPECT_EQ(order.calls[1], "lock");
    EXPECT_EQ(order.calls[2], "write");
}
#endif

int g_stopAt = -1;
bool StopAt(int step) { return step == g_stopAt; }

// What a journal records of each old file it sets aside is that file's size and sum as it is
// now: taken from what this process's last commit placed there while nobody has written the
// file since (the file is then not read), and read from the file where anybody has (its bytes
// changed in place to as many others, with a time of their own; or another file put there).
TEST(CommitDurability, AJournalRecordsEachOldFileAsItIsNow) {
    struct Reads : FileSystem::CallFaults {
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (call == FileSystem::SystemCall::kOpen && Has(S(path), ".gif") && !Has(S(path), ".~"))
                opened.push_back(S(path));
        }
        std::vector<std::string> opened;
        std::mutex mutex;
    };
    struct Case {
        const char* name;
        const char* since;  // what a.gif holds when the second save begins (null: as placed)
        bool replaced;      // another file put in its place rather than its bytes changed
    };
    const Case cases[] = {
        {"as the last commit placed it", nullptr, false},
        {"its bytes changed in place", "NEW A", false},
        {"another file in its place", "NEW A", true},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        WriteOld(dir);
        ASSERT_TRUE(Save(dir)) << c.name;
        if (c.since) {
            const CString a = c.replaced ? dir.Write("other.gif", c.since) : dir.Write(kNames[0], c.since);
            // (Another time than the placed file's, as any later write has.)
            ASSERT_TRUE(FileSystem::SetModifiedTime(a, 1000000000)) << c.name;
            if (c.replaced) {
                ASSERT_TRUE(FileSystem::RemoveFile(dir / kNames[0])) << c.name;
                ASSERT_TRUE(FileSystem::MoveEntry(a, dir / kNames[0])) << c.name;
            }
        }
        // The second save stopped once its journal is on the disk, and the journal read.
        Reads reads;
        FileSystem::SetCallFaults(&reads);
        g_stopAt = 0;
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(Save(dir)) << c.name;
        FileSystem::SetCommitStopForTesting(nullptr);
        FileSystem::SetCallFaults(nullptr);
        std::string journalName;
        for (const std::string& name : dir.Leftovers())
            if (Has(name, ".~jnl"))
                journalName = name;
        ASSERT_FALSE(journalName.empty()) << c.name;
        const std::string bytes = dir.Read(journalName.c_str());
        FileSystem::Journal journal;
        ASSERT_TRUE(FileSystem::ParseJournal(dir.Path(), bytes.data(), bytes.size(), journal)) << c.name;
        ASSERT_EQ(journal.entries.size(), 2u) << c.name;
        for (const FileSystem::JournalEntry& entry : journal.entries) {
            const std::string now = dir.Read(S(entry.target.Mid(entry.target.ReverseFind('\\') + 1)).c_str());
            EXPECT_EQ(entry.old.size, static_cast<std::int64_t>(now.size())) << c.name << ": " << S(entry.target);
            EXPECT_EQ(entry.old.sum, FileSystem::ContentSum(now.data(), now.size()))
                << c.name << ": " << S(entry.target);
        }
#ifndef _WIN32
        // (On Windows each move's link check opens the file as well.)
        const std::size_t expectedReads = c.since ? 1u : 0u;
        EXPECT_EQ(reads.opened.size(), expectedReads) << c.name;
#endif
        FileSystem::RecoverFolder(dir.Path());
    }
}

// What a commit placed is taken from memory by the next commit over the file only for the files
// placed or taken most recently: one saved again and again stays known however many new names
// are saved beside it, one left alone while more than the bound were saved elsewhere is read
// again (the record of a long session under ever new names stays bounded). (Not on Windows:
// there each move's link check opens the file as well, so the reads say nothing.)
#ifndef _WIN32
TEST(CommitDurability, OnlyTheFilesPlacedMostRecentlyAreKnownWithoutReading) {
    struct OldReads : FileSystem::CallFaults {
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            std::lock_guard<std::mutex> lock(mutex);
            const std::string p = S(path);
            const std::string name = p.substr(p.find_last_of("\\/") + 1);
            if (call == FileSystem::SystemCall::kOpen && (name == kNames[0] || name == kNames[1]))
                ++opened;
        }
        int opened = 0;
        std::mutex mutex;
    };
    const std::size_t kept = FileSystem::kPlacedKept;
    struct Case {
        const char* name;
        std::vector<std::size_t> others;  // new names saved elsewhere, a.gif and b.gif saved again between
        bool known;
    };
    const Case cases[] = {
        {"saved again at once", {0}, true},
        {"as many others as the bound leaves room for", {kept - 2}, true},
        {"saved again halfway through more than the bound", {kept / 2, kept / 2 + 8}, true},
        {"left alone while the bound was saved elsewhere", {kept}, false},
    };
    int named = 0;
    for (const Case& c : cases) {
        ScratchFolder dir, elsewhere;
        WriteOld(dir);
        ASSERT_TRUE(Save(dir)) << c.name;
        for (std::size_t k = 0; k < c.others.size(); ++k) {
            if (k > 0) {
                ASSERT_TRUE(Save(dir)) << c.name;
            }
            for (std::size_t left = c.others[k]; left > 0;) {
                const std::size_t batchSize = std::min<std::size_t>(left, 64);
                FileSystem::ReplacementBatch batch;
                for (std::size_t i = 0; i < batchSize; ++i) {
                    const std::string name = "n" + std::to_string(++named) + ".gif";
                    FileSystem::WriteWholeFile(elsewhere / name.c_str(), name.data(), name.size());
                }
                ASSERT_TRUE(batch.Commit()) << c.name;
                left -= batchSize;
            }
        }
        OldReads reads;
        FileSystem::SetCallFaults(&reads);
        EXPECT_TRUE(Save(dir)) << c.name;
        FileSystem::SetCallFaults(nullptr);
        EXPECT_EQ(State(dir), "new") << c.name;
        if (c.known)
            EXPECT_EQ(reads.opened, 0) << c.name;
        else
            EXPECT_GT(reads.opened, 0) << c.name;
    }
}
#endif

// The first journal of a commit across folders carries its mark and decides for the others: it
// goes last, when the commit ends and when a repair ends one stopped at any step.
TEST(CommitDurability, TheFirstJournalIsRemovedLast) {
    // (Stopped after each step in turn, until a stop comes after the last and the commit ends.)
    for (int step = 0; step < 20; ++step) {
        ScratchFolder site, project;
        WriteOld(site);
        WriteOld(project);
        std::vector<CString> log;
        g_stopAt = step;
        FileSystem::SetCommitStopForTesting(StopAt);
        FileSystem::SetDiskLogForTesting(&log);
        const bool committed = SaveBoth(site, project);
        FileSystem::SetCommitStopForTesting(nullptr);
        // (Repaired from the project while it holds its journal; once it is done with, only the
        // site does.)
        if (!committed && FileSystem::RecoverFolder(project.Path()).empty())
            FileSystem::RecoverFolder(site.Path());
        FileSystem::SetDiskLogForTesting(nullptr);
        const std::vector<std::string> lines = Logged(log);
        const auto removes = [](const ScratchFolder& dir) {
            const std::string prefix = "remove " + S(dir.Path()) + "\\";
            return [prefix](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0 && Has(l, ".~jnl"); };
        };
        const std::size_t first = Last(lines, removes(site)), other = Last(lines, removes(project));
        ASSERT_LT(first, lines.size()) << step;
        ASSERT_LT(other, lines.size()) << step;
        EXPECT_GT(first, other) << step;
        EXPECT_EQ(State(site), State(project)) << step;
        EXPECT_NE(State(site), "mixed") << step;
        if (committed)
            break;
        ASSERT_LT(step, 19);
    }
}

// A repair's renames and removals reach the disk (its folder flushed) before the journal that
// speaks for them goes: a power cut in between leaves either the journal or the folder put
// right, never a folder half put right with nothing to say so. Stopped after each step in turn,
// back and forward alike.
TEST(CommitDurability, ARepairsStepsAreOnTheDiskBeforeItsJournalGoes) {
    int repaired = 0;
    for (int step = 0; step < 20; ++step) {
        ScratchFolder dir;
        WriteOld(dir);
        g_stopAt = step;
        FileSystem::SetCommitStopForTesting(StopAt);
        const bool committed = Save(dir);
        FileSystem::SetCommitStopForTesting(nullptr);
        if (committed)
            break;
        std::vector<CString> log;
        FileSystem::SetDiskLogForTesting(&log);
        FileSystem::RecoverFolder(dir.Path());
        FileSystem::SetDiskLogForTesting(nullptr);
        EXPECT_NE(State(dir), "mixed") << step;
        const std::vector<std::string> lines = Logged(log);
        const std::string in = S(dir.Path()) + "\\";
        const std::size_t journalGone =
            First(lines, [&](const std::string& l) { return l.compare(0, 7 + in.size(), "remove " + in) == 0 && Has(l, ".~jnl"); });
        ASSERT_LT(journalGone, lines.size()) << step;
        const std::size_t lastStep = Last(lines, [&](const std::string& l) {
            return (l.compare(0, 5, "move ") == 0 || l.compare(0, 6, "place ") == 0 || l.compare(0, 7, "remove ") == 0) &&
                   Has(l, in.c_str()) && !Has(l, ".~jnl");
        });
        if (lastStep == lines.size())
            continue;  // (nothing to move: a stop before any file moved)
        ++repaired;
        const std::string folder = "flush " + S(dir.Path());
        const std::size_t flushed = Last(lines, [&](const std::string& l) { return l == folder; });
        ASSERT_LT(flushed, lines.size()) << step;
        EXPECT_GT(flushed, lastStep) << step;
        EXPECT_LT(flushed, journalGone) << step;
    }
    EXPECT_GT(repaired, 3);
}

// A journal of the commit damaged since it was made whole (emptied, or cut short): the commit
// goes back by its first journal at once, from whichever folder the repair starts; a part that
// does not read at all is named and left as found, never cleared by its files' names.
TEST(CommitDurability, AnUnreadablePartIsLeftAndTheRestUndoneAtOnce) {
    for (const bool fromSite : {true, false}) {
        for (const bool cut : {true, false}) {  // emptied, or cut before its end
            ScratchFolder site, project;
            WriteOld(site);
            WriteOld(project);
            g_stopAt = 0;  // the journals made and on the disk
            FileSystem::SetCommitStopForTesting(StopAt);
            EXPECT_FALSE(SaveBoth(site, project));
            FileSystem::SetCommitStopForTesting(nullptr);
            // The project's journal (the second) as the end of the program left it.
            std::vector<std::string> leftovers = project.Leftovers();
            const auto journal = std::find_if(leftovers.begin(), leftovers.end(),
                                              [](const std::string& n) { return Has(n, ".~jnl"); });
            ASSERT_NE(journal, leftovers.end());
            const std::string bytes = project.Read(journal->c_str());
            project.Write(journal->c_str(), cut ? bytes.substr(0, bytes.size() / 2) : std::string());
            const std::vector<FileSystem::Repair> repairs =
                FileSystem::RecoverFolder(fromSite ? site.Path() : project.Path());
            if (!fromSite)
                FileSystem::RecoverFolder(site.Path());  // (a damaged first look-up goes first)
            else
                FileSystem::RecoverFolder(project.Path());
            // The commit goes back by its first journal. A part cut short still reads from its
            // first copy and goes back with it; an emptied one is left as found with its
            // temporaries (nothing had moved there), and named.
            EXPECT_EQ(State(site), "old") << fromSite << cut;
            EXPECT_EQ(State(project), "old") << fromSite << cut;
            EXPECT_TRUE(site.Leftovers().empty()) << fromSite << cut;
            bool named = false;
            for (const FileSystem::Repair& repair : repairs)
                for (const CString& left : repair.left)
                    named |= Has(S(left), journal->c_str());
            if (cut) {
                EXPECT_TRUE(project.Leftovers().empty()) << fromSite << cut;
                EXPECT_FALSE(named) << fromSite << cut;
            } else {
                EXPECT_EQ(project.Leftovers(), leftovers) << fromSite << cut;
                EXPECT_TRUE(named) << fromSite << cut;
            }
        }
    }
}

#ifndef _WIN32
// A program killed right after it made a commit's second journal, before the journal's bytes:
// the note it left leads the next start to the commit, which is undone at once in both
// folders, and nothing of the save is left over anywhere. (A file beside the journal's working
// name that names another writer, in the earlier form of working names, is not the commit's,
// and a new file staged there that was changed since is not what the commit wrote: each stays
// as it is, and the user hears of the changed one.)
TEST(CommitDurability, AKillRightAfterAJournalIsMadeIsRepairedAtTheNextStart) {
    struct KillAtSecondJournal : FileSystem::CallFaults {
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            if (call == FileSystem::SystemCall::kCreate && Has(S(path), ".~jnl") && ++journals == 2)
                ::kill(::getpid(), SIGKILL);
        }
        int journals = 0;
    };
    ScratchFolder notes, site, project;
    WriteOld(site);
    WriteOld(project);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KillAtSecondJournal faults;
        FileSystem::SetCommitNotesFolder(notes.Path());
        FileSystem::SetCallFaults(&faults);
        SaveBoth(site, project);
        ::_exit(3);  // not reached: killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(project.Leftovers().empty());  // its journal, empty, and its temporaries
    std::string making;
    for (const std::string& name : project.Leftovers())
        if (Has(name, ".~jnl"))
            making = name;
    ASSERT_TRUE(Has(making, ".~tmp")) << making;
    const std::string stranger = making.substr(0, making.rfind(".~tmp")) + ".~tmp1a2b-1";
    project.Write(stranger.c_str(), "another writer's");
    // (And a new file staged there, changed since: not the bytes the commit recorded, it stays.)
    std::string changed;
    for (const std::string& name : project.Leftovers())
        if (Has(name, "b.gif.~tmp"))
            changed = name;
    ASSERT_FALSE(changed.empty());
    project.Write(changed.c_str(), "changed since");
    FileSystem::SetCommitNotesFolder(notes.Path());
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
    FileSystem::SetCommitNotesFolder(CString());
    // Nothing of the user's had moved: only the changed working file is told, as left as found.
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].why, FileSystem::kLeftChanged);
    ASSERT_EQ(repairs[0].left.size(), 1u);
    EXPECT_TRUE(Has(S(repairs[0].left[0]), changed.c_str())) << S(repairs[0].left[0]);
    EXPECT_EQ(State(site), "old");
    EXPECT_EQ(State(project), "old");
    EXPECT_TRUE(site.Leftovers().empty());
    std::vector<std::string> left = project.Leftovers();
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept = {stranger, changed};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(project.Read(stranger.c_str()), "another writer's");
    EXPECT_EQ(project.Read(changed.c_str()), "changed since");
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status found;
    EXPECT_FALSE(finder.First(notes / "*.txt", name, found)) << S(name);  // the note gone
}
#endif

// A commit across folders whose other folder is gone since (moved or copied away): the folder
// at hand is put right and the folder whose journal cannot be found is named as not found where
// it was expected (never as left as found: nothing was left there), with what to do. (Where no
// folder keeps its time, the folder at hand cannot tell that the commit did not pass its mark,
// which the gone folder's journal carries, nor could that folder follow it back: it stays as the
// stop left it, named as left as found beside the folder not found.)
TEST(CommitDurability, AJournalWhoseFolderIsGoneIsNamed) {
#ifndef _WIN32
    // (On the host also with no folder keeping its birth time, as under Wine.)
    struct TimesHidden {
        const FileSystem::SystemCalls saved = FileSystem::Calls();
        explicit TimesHidden(bool hide) {
            if (hide)
                FileSystem::Calls().birthTime = [](int, struct timespec*) { return -1; };
        }
        ~TimesHidden() { FileSystem::Calls() = saved; }
    };
    for (const bool hide : {false, true})
#else
    struct TimesHidden {
        explicit TimesHidden(bool) {}
    };
    for (const bool hide : {false})
#endif
    for (const bool remade : {false, true}) {  // another folder made where it was
        SCOPED_TRACE(hide ? "no folder keeps its time" : "as the system keeps folders");
        const TimesHidden hidden(hide);
        ScratchFolder site, project, moved;
        WriteOld(site);
        WriteOld(project);
        g_stopAt = 3;  // two old files aside, one new in place
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(SaveBoth(site, project));
        FileSystem::SetCommitStopForTesting(nullptr);
        std::string siteJournal;
        for (const std::string& name : site.Leftovers())
            if (Has(name, ".~jnl"))
                siteJournal = name;
        ASSERT_FALSE(siteJournal.empty());
        // The site folder moved away.
        const CString away = moved / "site";
        ASSERT_TRUE(FileSystem::MoveEntry(site.Path(), away));
        if (remade) {
            ASSERT_TRUE(FileSystem::CreateFolder(site.Path()));
        }
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(project.Path());
        if (remade) {
            ASSERT_TRUE(FileSystem::RemoveFolder(site.Path()));
        }
        FileSystem::MoveEntry(away, site.Path());
        ASSERT_EQ(repairs.size(), 1u);
        const bool unproven = !FileSystem::IdentityProven(FileSystem::FolderIdentity(project.Path()));
        EXPECT_EQ(State(project), unproven ? "mixed" : "old");
        EXPECT_EQ(repairs[0].left.empty(), !unproven);
        ASSERT_EQ(repairs[0].unreached.size(), 1u);
        EXPECT_EQ(S(repairs[0].unreached[0]), S(site / siteJournal.c_str()));
        const std::string list = S(FileSystem::RepairFileList(repairs[0], 4000));
        EXPECT_EQ(Has(list, ("Not found where it was expected: " + S(site.Path())).c_str()), !remade) << list;
        EXPECT_EQ(Has(list, ("Another folder stands where this save's folder was expected: " + S(site.Path())).c_str()),
                  remade)
            << list;
        EXPECT_EQ(Has(list, "Left as found"), unproven) << list;
        EXPECT_TRUE(Has(list, "What to do: ")) << list;
    }
}


// A commit across folders stopped before its mark, its journals then no more this installation's
// (another key in its place): the project's old files go back where the site's first journal,
// unmarked, says the commit never passed its mark. Another commit's journal in the first one's
// place says nothing of this one (the first, gone, may have gone as the commit finished):
// nothing in the project moves.
TEST(CommitDurability, AnUnverifiedPartGoesBackOnlyOnItsOwnCommitsFirstJournal) {
    for (const bool firstReplaced : {false, true}) {
        const char* const label = firstReplaced ? "another commit's journal as the first" : "its own first journal";
        ScratchFolder site, project, profile;
        WriteOld(site);
        WriteOld(project);
        g_stopAt = 6;  // the site's new files in place, the project's old ones aside
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(SaveBoth(site, project)) << label;
        FileSystem::SetCommitStopForTesting(nullptr);
        std::string first;
        for (const std::string& name : site.Leftovers())
            if (Has(name, ".~jnl"))
                first = name;
        ASSERT_FALSE(first.empty()) << label;
        const std::vector<std::string> aside = project.Leftovers();
        ASSERT_TRUE(std::any_of(aside.begin(), aside.end(), [](const std::string& name) { return Has(name, ".~old"); }))
            << label;
        if (firstReplaced) {
            // Another save, stopped once its journal is made: its journal's bytes in the first
            // one's place.
            ScratchFolder other;
            WriteOld(other);
            g_stopAt = 0;
            FileSystem::SetCommitStopForTesting(StopAt);
            EXPECT_FALSE(Save(other)) << label;
            FileSystem::SetCommitStopForTesting(nullptr);
            std::string journal;
            for (const std::string& name : other.Leftovers())
                if (Has(name, ".~jnl"))
                    journal = other.Read(name.c_str());
            ASSERT_FALSE(journal.empty()) << label;
            site.Write(first.c_str(), journal);
        }
        const std::map<std::string, std::string> before = FolderSnapshot(project.Path());
        profile.Write("Installation key.txt", std::string(64, 'a') + "\n");
        FileSystem::SetInstallationKeyFolder(profile.Path());
        FileSystem::RecoverFolder(project.Path());
        FileSystem::SetInstallationKeyFolder(TestKeyFolder());
        if (firstReplaced) {
            EXPECT_EQ(FolderSnapshot(project.Path()), before) << label;
        } else {
            EXPECT_EQ(State(project), "old") << label;
        }
    }
}

#ifndef _WIN32
// A journal is only ever made as a new file: an entry already there under the name it is made
// at (another writer's file) fails the commit before anything moves, and stays as it was.
TEST(CommitDurability, AJournalIsMadeOnlyAsANewFile) {
    struct PlantsAtTheJournal : FileSystem::CallFaults {
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
            if (call == FileSystem::SystemCall::kCreate && Has(S(path), ".~jnl") && planted.IsEmpty()) {
                planted = path;
                if (std::FILE* file = std::fopen(Native(path).c_str(), "wb")) {
                    std::fputs("theirs", file);
                    std::fclose(file);
                }
            }
            return false;
        }
        CString planted;
    };
    ScratchFolder dir;
    WriteOld(dir);
    PlantsAtTheJournal faults;
    FileSystem::SetCallFaults(&faults);
    EXPECT_FALSE(Save(dir));
    FileSystem::SetCallFaults(nullptr);
    ASSERT_FALSE(faults.planted.IsEmpty());
    EXPECT_EQ(dir.Read(S(faults.planted).substr(S(dir.Path()).size() + 1).c_str()), "theirs");
    EXPECT_EQ(State(dir), "old");
}

// A repair opens a journal as itself: one swapped for a link between the folder's listing and
// its open (to a journal elsewhere whose sums fit this folder's file) is not followed, and the
// file stays.
TEST(CommitDurability, ARepairNeverOpensALinkInAJournalsPlace) {
    ScratchFolder outside, dir;
    dir.Write("a.gif", "mine");
    const std::vector<FileSystem::JournalEntry> entries = {
        {dir / "a.gif", dir / "a.gif.~tmpfffffff0-1", CString(), {4, FileSystem::ContentSum("mine", 4)}, {}}};
    std::string text;
    ASSERT_TRUE(FileSystem::FormatJournal(dir.Path(), entries, text));
    const CString elsewhere = outside.Write("a.gif.~jnlfffffff0-2", text);
    const CString journal = dir.Write("a.gif.~jnlfffffff0-2", "not a journal yet");
    struct SwapsAtTheOpen : FileSystem::CallFaults {
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
            if (call == FileSystem::SystemCall::kOpen && SamePathText(path, journal) && !swapped) {
                swapped = ::unlink(Native(journal).c_str()) == 0 &&
                          ::symlink(Native(elsewhere).c_str(), Native(journal).c_str()) == 0;
            }
            return false;
        }
        static bool SamePathText(const CString& a, const CString& b) { return Native(a) == Native(b); }
        CString journal, elsewhere;
        bool swapped = false;
    } faults;
    faults.journal = journal;
    faults.elsewhere = elsewhere;
    FileSystem::SetCallFaults(&faults);
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
    FileSystem::SetCallFaults(nullptr);
    ASSERT_TRUE(faults.swapped);
    EXPECT_EQ(dir.Read("a.gif"), "mine");
    EXPECT_EQ(outside.Read("a.gif.~jnlfffffff0-2"), text);
}

// A journal is removed while its commit (or repair) still holds it, never after letting go: no
// other program takes it meanwhile for an interrupted commit of its own to repair.
TEST(CommitDurability, AJournalIsRemovedWhileItIsStillHeld) {
    struct TriesTheLock : FileSystem::CallFaults {
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
            if (call != FileSystem::SystemCall::kRemove || !Has(S(path), ".~jnl"))
                return false;
            const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
            ++removals;
            if (fd >= 0) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                    ++unheld;
                ::close(fd);
            }
            return false;
        }
        int removals = 0, unheld = 0;
    };
    for (const bool repaired : {false, true}) {
        ScratchFolder dir;
        WriteOld(dir);
        TriesTheLock faults;
        if (repaired) {
            g_stopAt = 2;
            FileSystem::SetCommitStopForTesting(StopAt);
            EXPECT_FALSE(Save(dir));
            FileSystem::SetCommitStopForTesting(nullptr);
            FileSystem::SetCallFaults(&faults);
            FileSystem::RecoverFolder(dir.Path());
        } else {
            FileSystem::SetCallFaults(&faults);
            EXPECT_TRUE(Save(dir));
        }
        FileSystem::SetCallFaults(nullptr);
        EXPECT_EQ(faults.removals, 1) << repaired;
        EXPECT_EQ(faults.unheld, 0) << repaired;
        EXPECT_NE(State(dir), "mixed") << repaired;
    }
}
#endif

// A commit that fails and cannot bring an old file back keeps its journal: the next repair of
// the folder brings it back then, and the folder is whole old.
TEST(CommitDurability, AnUndoThatCannotBringAnOldFileBackKeepsTheJournal) {
    struct RefusesTwoMoves : FileSystem::CallFaults {
        bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool&) override {
            if (call != FileSystem::SystemCall::kMove || !lifted)
                return false;
            const std::string from = S(path), into = S(to);
            const auto ends = [](const std::string& text, const char* end) {
                return text.size() >= std::strlen(end) && text.compare(text.size() - std::strlen(end), std::string::npos, end) == 0;
            };
            // b.gif's new file does not go in, and a.gif's old one does not come back.
            return (Has(from, "b.gif.~tmp") && ends(into, "b.gif")) || (Has(from, "a.gif.~old") && ends(into, "a.gif"));
        }
        bool lifted = true;
    } faults;
    ScratchFolder dir;
    WriteOld(dir);
    FileSystem::SetCallFaults(&faults);
    EXPECT_FALSE(Save(dir));
    FileSystem::SetCallFaults(nullptr);
    const std::vector<std::string> left = dir.Leftovers();
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& n) { return Has(n, ".~jnl"); }));
    const std::map<std::string, std::string> before = FolderSnapshot(dir.Path());
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_FALSE(repairs[0].finished);
    if (!FileSystem::IdentityProven(FileSystem::FolderIdentity(dir.Path()))) {
        // (A folder that cannot show it is the journal's own: an old file set aside with nothing
        // at its name is no forward step's state, so nothing moves, and the user is told.)
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
        EXPECT_FALSE(repairs[0].left.empty());
        return;
    }
    EXPECT_EQ(State(dir), "old");
    EXPECT_TRUE(dir.Leftovers().empty());
}


// Each commit's journals carry a nonce of their own, however alike the commits (one folder, the
// same files, one process, one after the other): a line of one commit's journal never checks
// out as another's.
TEST(CommitDurability, EveryCommitHasANonceOfItsOwn) {
    ScratchFolder dir;
    WriteOld(dir);
    std::vector<std::string> nonces;
    for (int i = 0; i < 8; ++i) {
        g_stopAt = 0;  // (the journal made and left as a crash would)
        FileSystem::SetCommitStopForTesting(StopAt);
        EXPECT_FALSE(Save(dir)) << i;
        FileSystem::SetCommitStopForTesting(nullptr);
        for (const std::string& name : dir.Leftovers()) {
            if (!Has(name, ".~jnl"))
                continue;
            const std::string bytes = dir.Read(name.c_str());
            FileSystem::Journal journal;
            ASSERT_TRUE(FileSystem::ParseJournal(dir.Path(), bytes.data(), bytes.size(), journal)) << i;
            ASSERT_EQ(journal.nonce.size(), 16u) << i;
            EXPECT_EQ(std::count(nonces.begin(), nonces.end(), journal.nonce), 0) << i << ": " << journal.nonce;
            nonces.push_back(journal.nonce);
        }
        FileSystem::RecoverFolder(dir.Path());
        EXPECT_EQ(State(dir), "old") << i;
    }
    EXPECT_EQ(nonces.size(), 8u);
}

// A commit across folders that fails once its journals are made lets them go the first one last,
// wherever it fails (a new file's flush, a journal's, a new file's placing, the mark's flush):
// until the last moment the first journal is there to lead a repair to the other parts.
TEST(CommitDurability, AFailedCommitAcrossFoldersRemovesItsFirstJournalLast) {
    struct Refused : FileSystem::CallFaults {
        Refused(FileSystem::SystemCall c, std::string p, int n) : call(c), pattern(std::move(p)), count(n) {}
        bool Fails(FileSystem::SystemCall c, const CString& path, const CString& to, bool&) override {
            if (c != call || !(Has(S(path), pattern.c_str()) || (c == FileSystem::SystemCall::kMove && Has(S(to), pattern.c_str()))))
                return false;
            std::lock_guard<std::mutex> lock(mutex);
            return ++seen == count && (failed = true);
        }
        FileSystem::SystemCall call;
        std::string pattern;
        int count, seen = 0;
        bool failed = false;
        std::mutex mutex;
    };
    struct Case {
        const char* name;
        FileSystem::SystemCall call;
        const char* pattern;
        int count;
    };
    const Case cases[] = {
        {"a new file's flush", FileSystem::SystemCall::kFlush, "b.gif.~tmp", 1},
        {"a journal's flush", FileSystem::SystemCall::kFlush, ".~jnl", 1},
        {"the mark's flush", FileSystem::SystemCall::kFlush, ".~jnl", 3},
        {"an old file set aside", FileSystem::SystemCall::kMove, "b.gif.~old", 2},
        {"a new file put in place", FileSystem::SystemCall::kMove, "b.gif.~tmp", 2},
    };
    for (const Case& c : cases) {
        ScratchFolder site, project;
        WriteOld(site);
        WriteOld(project);
        std::vector<CString> log;
        Refused faults(c.call, c.pattern, c.count);
        FileSystem::SetCallFaults(&faults);
        FileSystem::SetDiskLogForTesting(&log);
        const bool committed = SaveBoth(site, project);
        FileSystem::SetDiskLogForTesting(nullptr);
        FileSystem::SetCallFaults(nullptr);
        ASSERT_TRUE(faults.failed) << c.name;
        EXPECT_FALSE(committed) << c.name;
        const std::vector<std::string> lines = Logged(log);
        const auto removes = [](const ScratchFolder& dir) {
            const std::string prefix = "remove " + S(dir.Path()) + "\\";
            return [prefix](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0 && Has(l, ".~jnl"); };
        };
        const std::size_t first = Last(lines, removes(site)), other = Last(lines, removes(project));
        ASSERT_LT(first, lines.size()) << c.name;
        ASSERT_LT(other, lines.size()) << c.name;
        EXPECT_GT(first, other) << c.name;
        EXPECT_EQ(State(site), "old") << c.name;
        EXPECT_EQ(State(project), "old") << c.name;
        EXPECT_TRUE(site.Leftovers().empty()) << c.name;
        EXPECT_TRUE(project.Leftovers().empty()) << c.name;
    }
}

#ifndef _WIN32
// The renames reach the disk through the folder the commit held, not a folder that took its
// name meanwhile: the folder swapped for a new one of its name once the last new file is in
// place, the flush before the mark is of the folder the renames went to (the held one, by its
// inode), never of the new one.
namespace held_flush {
std::vector<std::pair<dev_t, ino_t>> g_flushed;
int (*g_fsync)(int) = nullptr;
int RecordingFsync(int fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        g_flushed.emplace_back(st.st_dev, st.st_ino);
    return g_fsync(fd);
}
}  // namespace held_flush

TEST(CommitDurability, TheRenamesAreFlushedThroughTheFolderTheCommitHeld) {
    struct Swapper : FileSystem::CallFaults {
        std::string folder;
        bool swapped = false;
        struct stat held {}, now {};
        void Done(FileSystem::SystemCall call, const CString&, const CString& to) override {
            if (swapped || call != FileSystem::SystemCall::kMove || !Has(S(to), "b.gif") || Has(S(to), ".~"))
                return;
            swapped = ::stat(folder.c_str(), &held) == 0 && ::rename(folder.c_str(), (folder + ".aside").c_str()) == 0 &&
                      ::mkdir(folder.c_str(), 0755) == 0 && ::stat(folder.c_str(), &now) == 0;
            held_flush::g_flushed.clear();
        }
    };
    ScratchFolder root;
    const CString dir = root / "site";
    ASSERT_TRUE(FileSystem::CreateFolder(dir));
    for (int i = 0; i < 2; ++i)
        root.Write((std::string("site\\") + kNames[i]).c_str(), kOld[i]);
    Swapper swapper;
    swapper.folder = Native(dir);
    FileSystem::SetCallFaults(&swapper);
    held_flush::g_fsync = FileSystem::Calls().fsync;
    FileSystem::Calls().fsync = held_flush::RecordingFsync;
    bool committed = false;
    {
        FileSystem::ReplacementBatch batch;
        for (int i = 0; i < 2; ++i)
            FileSystem::WriteWholeFile(dir + "\\" + kNames[i], kNew[i], std::strlen(kNew[i]));
        committed = batch.Commit();
    }
    FileSystem::Calls().fsync = held_flush::g_fsync;
    FileSystem::SetCallFaults(nullptr);
    ASSERT_TRUE(swapper.swapped);
    EXPECT_TRUE(committed);
    const auto flushed = [](const struct stat& st) {
        return std::count(held_flush::g_flushed.begin(), held_flush::g_flushed.end(), std::make_pair(st.st_dev, st.st_ino));
    };
    EXPECT_GE(flushed(swapper.held), 1);
    EXPECT_EQ(flushed(swapper.now), 0);
    EXPECT_EQ(root.Read("site.aside\\b.gif"), kNew[1]);
}

// Every move and removal of a commit acts below the folder it held, never by the path again: the
// folder "export\sub" swapped for a link to "outside\sub" at a moment of the commit, where the
// outside folder holds a file of the very name the next step would take by path (the new file's
// temporary, the old file's set-aside name, the new file itself), the step acts in the held
// folder (now "export\aside") or fails; nothing outside changes.
TEST(CommitDurability, EveryStepActsInTheHeldFolderNeverByItsPathAgain) {
    enum class Plant { kTemporary, kAside, kTarget };
    struct Case {
        const char* name;
        const char* after;   // the swap follows the move of kept.gif whose new name holds this
        Plant plant;         // the outside file planted, named as the commit's own
        const char* refuse;  // a call refused then (a move to this name, or a folder's flush: "/")
        bool committed;
    };
    const Case cases[] = {
        {"a new file put in place", ".~old", Plant::kTemporary, nullptr, true},
        {"an old file removed", "kept.gif", Plant::kAside, nullptr, true},
        {"an old file put back by the undo", ".~old", Plant::kAside, "kept.gif", false},
        {"a new file removed by the undo", "kept.gif", Plant::kTarget, "/", false},
    };
    for (const Case& c : cases) {
        ScratchFolder root;
        for (const char* folder : {"export", "export\\sub", "outside", "outside\\sub"})
            ASSERT_TRUE(FileSystem::CreateFolder(root / folder));
        root.Write("export\\mine.gif", "mine");
        root.Write("export\\sub\\kept.gif", "kept");
        struct Swap : FileSystem::CallFaults {
            const Case* row = nullptr;
            std::string sub, aside, outside, temporary, asideName;
            bool swapped = false;
            std::map<std::string, std::string> outsideAfterSwap;
            CString root;
            bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool&) override {
                if (!swapped || !row->refuse)
                    return false;
                if (std::string(row->refuse) == "/")
                    return call == FileSystem::SystemCall::kFlush && !Has(S(path), ".");
                return call == FileSystem::SystemCall::kMove && Has(S(path), ".~tmp") && Has(S(to), row->refuse);
            }
            void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
                const std::string p = S(path), t = S(to);
                if (call == FileSystem::SystemCall::kCreate && Has(p, "kept.gif.~tmp"))
                    temporary = p.substr(p.rfind('\\') + 1);
                if (swapped || call != FileSystem::SystemCall::kMove || !Has(p, "kept.gif"))
                    return;
                if (Has(t, ".~old"))
                    asideName = t.substr(t.rfind('\\') + 1);
                const bool moment = std::string(row->after) == ".~old" ? Has(t, ".~old") : !Has(t, ".~");
                if (!moment)
                    return;
                const std::string planted = row->plant == Plant::kTemporary ? temporary
                                            : row->plant == Plant::kAside  ? asideName
                                                                           : std::string("kept.gif");
                std::FILE* f = std::fopen((outside + "/" + planted).c_str(), "wb");
                if (f) {
                    std::fputs("outside's own", f);
                    std::fclose(f);
                }
                swapped = !planted.empty() && ::rename(sub.c_str(), aside.c_str()) == 0 &&
                          ::symlink(outside.c_str(), sub.c_str()) == 0;
                outsideAfterSwap = FolderSnapshot(root + "\\outside");
            }
        } swap;
        swap.row = &c;
        swap.root = root.Path();
        swap.sub = Native(root / "export\\sub");
        swap.aside = Native(root / "export\\aside");
        swap.outside = Native(root / "outside\\sub");
        FileSystem::SetCallFaults(&swap);
        bool committed = false;
        {
            FileSystem::ReplacementBatch batch;
            FileSystem::WriteWholeFile(root / "export\\mine.gif", "NEW1", 4);
            FileSystem::WriteWholeFile(root / "export\\sub\\kept.gif", "NEW2", 4);
            committed = batch.Commit();
        }
        FileSystem::SetCallFaults(nullptr);
        ASSERT_TRUE(swap.swapped) << c.name;
        EXPECT_EQ(committed, c.committed) << c.name;
        EXPECT_EQ(FolderSnapshot(root / "outside"), swap.outsideAfterSwap) << c.name;
        EXPECT_EQ(root.Read("export\\mine.gif"), c.committed ? "NEW1" : "mine") << c.name;
        EXPECT_EQ(root.Read("export\\aside\\kept.gif"), c.committed ? "NEW2" : "kept") << c.name;
    }
}
#endif

}  // namespace
}  // namespace commit_durability
