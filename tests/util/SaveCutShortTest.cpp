// A save cut short before its commit (the program killed while its new files are still being
// written): nothing of the user's has moved, and the next start clears the working files the save
// left in its folders, by the working notes its writers wrote before making them, and says
// nothing. Nothing else is touched: a running writer's temporaries, and a user's file named like
// a working file in a folder no note names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "tests/StartProcess.h"
#include "tests/Patience.h"
#include "tests/FileSeams.h"
#include "tests/util/TestSupport.h"
#include "util/FilePlatformCalls.h"
#include "util/FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace save_cut_short {
namespace {

struct File {
    const char* name;
    const char* before;  // nullptr: absent
    const char* after;   // nullptr: removed by the save
};
// A bar saved over an older one: its script and images in the site, its files in the project.
const File kSite[] = {
    {"main.js", "old js", "new js"},
    {"main_b1.gif", "old b1", "new b1"},
    {"main_b2.gif", nullptr, "new b2"},
    {"main_b3.gif", "old b3", nullptr},
};
const File kProject[] = {
    {"bar_off.qtw", "old off", "new off"},
    {"bar_on.qtw", "old on", "new on"},
    {"bar_cap.qtw", "old cap", nullptr},
};

template <std::size_t N>
void WriteOld(const ScratchFolder& dir, const File (&files)[N]) {
    for (const File& file : files)
        if (file.before)
            dir.Write(file.name, file.before);
}

// One folder's part of the save: its new files written, handed to the joint commit open.
template <std::size_t N>
void WriteNew(const CString& folder, const File (&files)[N]) {
    FileSystem::ReplacementBatch batch;
    for (const File& file : files) {
        const CString target = folder + "\\" + file.name;
        if (file.after)
            FileSystem::WriteWholeFile(target, file.after, std::strlen(file.after));
        else
            batch.AddRemoval(target);
    }
    batch.Commit();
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

// Where the save is cut short.
enum class Cut {
    kBeforeTheCommit,      // every new file written in both folders, the joint commit not begun
    kWhileWriting,         // the site's files written; the project's batch open, a writer writing
    kWhileALoneWriterWrites,  // a write without a batch, in the site
    kWhileProbing,            // its per-run file in the site, its look at whether the site takes a new
                              // file ended before the empty probe was removed (host: the removal kills)
    // A save of files whose writers kept their bytes for the commit's sums (kHeld, in the site),
    // its commit killed where the calls of the file layer show it:
    kAsItsCommitNoteIsMade,   // as it makes its start-up note
    kAsItsJournalIsMade,      // as it makes its journal
    kScratchAsTheFirstMoves,  // the program's scratch files (no journal): as the first of them moves
    kWhileItsPartWaits,       // handed to a joint commit: while the project's files are written
};

// The program ends here, as a kill would end it: nothing of its own runs after.
[[noreturn]] void Die() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9);
#else
    ::kill(::getpid(), SIGKILL);
#endif
    std::abort();
}

// Files written through their writers' streams and told to them (as the image coders write),
// their bytes kept whole for the commit to sum: over old files and beside them.
const File kHeld[] = {
    {"main.js", "old js", "new js, told through the stream"},
    {"main_b1.gif", "old b1", "GIF89a new b1"},
    {"main_b2.gif", nullptr, "GIF89a new b2"},
    {"main_b4.gif", "old b4", "GIF89a new b4, longer than the old"},
    {"main_b5.gif", nullptr, "GIF89a new b5"},
};

template <std::size_t N>
void WriteTold(const CString& folder, const File (&files)[N]) {
    for (const File& file : files) {
        FileSystem::ReplacingWriter writer(folder + "\\" + file.name);
        std::fputs(file.after, writer.Stream());
        writer.StreamWrote(file.after, std::strlen(file.after));
        writer.Commit();
    }
}

// Kills the program at the first call of the file layer that kill names.
class KillAtCall : public FileSystem::CallFaults {
public:
    KillAtCall(Cut cut, const CString& notes) : m_cut(cut), m_notes(notes + "\\") {}
    bool Fails(FileSystem::SystemCall call, const CString& path, const CString& to, bool&) override {
        const bool inNotes = path.Left(m_notes.GetLength()).CompareNoCase(m_notes) == 0;
        if ((m_cut == Cut::kAsItsCommitNoteIsMade && call == FileSystem::SystemCall::kCreate && inNotes &&
             path.Find(".txt") >= 0) ||
            (m_cut == Cut::kAsItsJournalIsMade && call == FileSystem::SystemCall::kCreate && path.Find(".~jnl") >= 0) ||
            (m_cut == Cut::kScratchAsTheFirstMoves && call == FileSystem::SystemCall::kMove && !inNotes &&
             to.Find(".~jnl") < 0))
            Die();
        return false;
    }

private:
    Cut m_cut;
    CString m_notes;
};

// The save, up to where it is cut short (in the child process, which dies there).
#ifndef _WIN32
// (The child's removal of a probe, which kills it instead.)
int UnlinkAtKills(int folder, const char* name, int flags) {
    if (std::strstr(name, ".~probe"))
        Die();
    return FileSystem::PlatformCalls().unlinkAt(folder, name, flags);
}
#endif

[[noreturn]] void SaveCutShort(Cut cut, const CString& notes, const CString& site, const CString& project) {
    FileSystem::SetCommitNotesFolder(notes);
#ifndef _WIN32
    if (cut == Cut::kWhileProbing) {
        const CString swatch = FileSystem::InstanceFileName(site + "\\__sysblank.jpg");
        FileSystem::WriteWholeFile(swatch, "swatch", 6);
        FileSystem::Calls().unlinkAt = UnlinkAtKills;
        FileSystem::FolderTakesNewFile(site);
        Die();
    }
#endif
    if (cut == Cut::kAsItsCommitNoteIsMade || cut == Cut::kAsItsJournalIsMade || cut == Cut::kScratchAsTheFirstMoves) {
        KillAtCall kill(cut, notes);
        FileSystem::SetCallFaults(&kill);
        FileSystem::ReplacementBatch batch(cut == Cut::kScratchAsTheFirstMoves ? FileSystem::BatchFiles::kScratch
                                                                              : FileSystem::BatchFiles::kUsers);
        WriteTold(site, kHeld);
        batch.Commit();
        Die();  // (not killed where asked: the test finds the files in place)
    }
    if (cut == Cut::kWhileItsPartWaits) {
        FileSystem::JointCommit joint;
        {
            FileSystem::ReplacementBatch batch;
            WriteTold(site, kHeld);
            batch.Commit();
        }
        FileSystem::ReplacementBatch batch;
        FileSystem::ReplacingWriter writer(project + "\\bar_on.qtw");
        writer.Write("new o", 5);
        Die();
    }
    if (cut == Cut::kWhileALoneWriterWrites) {
        FileSystem::ReplacingWriter writer(site + "\\main.js");
        writer.Write("new j", 5);
        Die();
    }
    FileSystem::JointCommit joint;
    WriteNew(site, kSite);
    if (cut == Cut::kBeforeTheCommit) {
        WriteNew(project, kProject);
        Die();
    }
    FileSystem::ReplacementBatch batch;
    FileSystem::WriteWholeFile(project + "\\bar_off.qtw", "new off", 7);
    FileSystem::ReplacingWriter writer(project + "\\bar_on.qtw");
    writer.Write("new o", 5);
    Die();
}

#ifdef _WIN32
const char kChildVariable[] = "BW_SAVE_CUT_SHORT";

// In the child this test starts: the save it was given, cut short. (The fields: the cut, the
// notes folder, the site, the project, each ended by a bar.)
bool RunAsChild() {
    const char* given = std::getenv(kChildVariable);
    if (!given)
        return false;
    std::vector<std::string> fields;
    for (const char *at = given, *bar; (bar = std::strchr(at, '|')) != nullptr; at = bar + 1)
        fields.emplace_back(at, bar);
    if (fields.size() != 4)
        std::abort();
    SaveCutShort(static_cast<Cut>(std::atoi(fields[0].c_str())), fields[1].c_str(), fields[2].c_str(),
                 fields[3].c_str());
}
#endif

// Runs the save in a child process killed where cut says; answers the child's process id once it
// ended so (0: it did not).
unsigned long SaveKilled(Cut cut, const CString& notes, const CString& site, const CString& project) {
#ifdef _WIN32
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = std::string("\"") + self + "\" --gtest_filter=SaveCutShort.*";
    const std::string given = std::to_string(static_cast<int>(cut)) + "|" + S(notes) + "|" + S(site) + "|" +
                              S(project) + "|";
    SetEnvironmentVariableA(kChildVariable, given.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const bool started =
        bwtest::StartProcess(nullptr, &command[0], 0, nullptr, &startup, &process) != FALSE;
    SetEnvironmentVariableA(kChildVariable, nullptr);
    if (!started)
        return 0;
    DWORD code = 0;
    const bool ended = WaitForSingleObject(process.hProcess, bwtest::Bound(60000)) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &code) && code == 9;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? process.dwProcessId : 0;
#else
    const pid_t child = ::fork();
    if (child < 0)
        return 0;
    if (child == 0)
        SaveCutShort(cut, notes, site, project);
    int status = 0;
    const bool killed = ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return killed ? static_cast<unsigned long>(child) : 0;
#endif
}

TEST(SaveCutShort, TheNextStartClearsWhatASaveKilledBeforeItsCommitLeftAndSaysNothing) {
#ifdef _WIN32
    if (RunAsChild())
        return;
#endif
    const struct {
        const char* name;
        Cut cut;
        bool inProject;  // the save had made temporaries in the project too
    } rows[] = {
        {"before the commit", Cut::kBeforeTheCommit, true},
        {"while writing", Cut::kWhileWriting, true},
        {"while a lone writer writes", Cut::kWhileALoneWriterWrites, false},
#ifndef _WIN32
        {"while it looks whether the site takes a new file", Cut::kWhileProbing, false},
#endif
    };
    for (const auto& row : rows) {
        ScratchFolder notes, site, project, elsewhere;
        WriteOld(site, kSite);
        WriteOld(project, kProject);
        // A file of the user's named like a save's record: it holds back none of the killed save's
        // working files, and is named once, as what it is.
        const char* const recordLike = "mybar.js.~jnlabcdefghijklmnop";
        site.Write(recordLike, "the user's own, named like a record");
        // Another save of a program that runs (this one), in the site: its temporary stays.
        FileSystem::ReplacingWriter running(site / "live.gif");
        ASSERT_TRUE(running.Good()) << row.name;
        const std::map<std::string, std::string> siteBefore = FolderSnapshot(site.Path());
        const std::map<std::string, std::string> projectBefore = FolderSnapshot(project.Path());

        const unsigned long child = SaveKilled(row.cut, notes.Path(), site.Path(), project.Path());
        ASSERT_NE(child, 0u) << row.name;
        // Its working files (beside the running writer's temporary in the site).
        ASSERT_GT(CountFiles(site / "*.~*"), 1) << row.name;
        ASSERT_EQ(CountFiles(project / "*.~tmp*") > 0, row.inProject) << row.name;
        // A user's file named as one of the killed writer's working files is, in a folder no note
        // names (a copy of the site, say).
        CString usersName;
        {
            FileSystem::Finder finder;
            CString name;
            FileSystem::Status status;
            for (bool more = finder.First(site / "*.~*", name, status); more; more = finder.Next(name, status))
                if (name.Find("live.gif") != 0)
                    usersName = name;
        }
        elsewhere.Write(usersName, "the user's own");
        FileSystem::SetCommitNotesFolder(notes.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        // Nothing of the user's had moved: nothing to tell of the save.
        ASSERT_EQ(repairs.size(), 1u) << row.name;
        EXPECT_EQ(FileSystem::HeadlineOf(repairs[0]), FileSystem::Headline::kRecordsNotOurs) << row.name;
        ASSERT_EQ(repairs[0].left.size(), 1u) << row.name;
        EXPECT_EQ(S(repairs[0].left[0]), S(site / recordLike)) << row.name;
        EXPECT_EQ(FolderSnapshot(site.Path()), siteBefore) << row.name;
        EXPECT_EQ(FolderSnapshot(project.Path()), projectBefore) << row.name;
        EXPECT_EQ(elsewhere.Read(usersName), "the user's own") << row.name;
        EXPECT_EQ(CountFiles(notes / "*.work") + CountFiles(notes / "*.txt"), 0) << row.name;
        // The running writer's save goes on.
        EXPECT_TRUE(running.Write("live", 4)) << row.name;
        EXPECT_TRUE(running.Commit()) << row.name;
        EXPECT_EQ(site.Read("live.gif"), "live") << row.name;
    }
}

int g_stopAt = -1;
bool StopAt(int step) { return step == g_stopAt; }

// A working note lasts as long as its save's temporaries may: written before the first one, it
// goes once the save ends with each in place or removed (committed, discarded, refused), after
// the commit's own note. A commit that leaves its files for the repair (here stopped as a crash
// would stop it) leaves the notes too, and the next start clears the folders and removes them.
TEST(SaveCutShort, AWorkingNoteLastsAsLongAsItsSavesTemporaries) {
    const struct {
        const char* name;
        int how;        // 0 committed, 1 its joint commit dropped, 2 a batch dropped, 3 stopped
        int duringSave;  // working notes while its temporaries wait for the commit
        int after;       // working notes once it ended
    } rows[] = {
        {"committed", 0, 2, 0},
        {"its joint commit dropped", 1, 2, 0},
        {"a batch dropped", 2, 1, 0},
        {"stopped in its commit", 3, 2, 2},
    };
    for (const auto& row : rows) {
        ScratchFolder notes, site, project;
        WriteOld(site, kSite);
        WriteOld(project, kProject);
        const std::map<std::string, std::string> siteBefore = FolderSnapshot(site.Path());
        const auto workingNotes = [&notes]() { return CountFiles(notes / "*.work"); };
        FileSystem::SetCommitNotesFolder(notes.Path());
        if (row.how == 2) {
            FileSystem::ReplacementBatch batch;
            FileSystem::WriteWholeFile(site / "main.js", "new js", 6);
            EXPECT_EQ(workingNotes(), row.duringSave) << row.name;
        } else {
            FileSystem::JointCommit joint;
            WriteNew(site.Path(), kSite);
            WriteNew(project.Path(), kProject);
            EXPECT_EQ(workingNotes(), row.duringSave) << row.name;
            g_stopAt = 2;
            if (row.how == 3)
                FileSystem::SetCommitStopForTesting(StopAt);
            if (row.how != 1) {
                EXPECT_EQ(joint.Commit(), row.how == 0) << row.name;
            }
            FileSystem::SetCommitStopForTesting(nullptr);
        }
        EXPECT_EQ(workingNotes(), row.after) << row.name;
        if (row.how == 3) {
            FileSystem::RecoverNotedFolders();
            EXPECT_EQ(workingNotes(), 0) << row.name;
        }
        FileSystem::SetCommitNotesFolder(CString());
        EXPECT_TRUE(site.Leftovers().empty() && project.Leftovers().empty()) << row.name;
        if (row.how != 0) {
            EXPECT_EQ(FolderSnapshot(site.Path()), siteBefore) << row.name;
        }
    }
}

// The next start removes a working file of a save cut short only on the word of its note: one
// written whole, as its writer recorded it (its size and sum) there; one whose writer was cut
// short as it wrote it (no record), only while it was last written no later than its writer
// could have written it. One another program wrote into since stays where it is, and the user
// hears of it; the rest go.
std::string FoundAs(const CString& folder, const char* pattern) {
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    return finder.First(folder + "\\" + pattern, name, status) ? S(folder + "\\" + name) : std::string();
}

std::string BytesOf(const std::string& path) {
    std::string bytes;
    return FileSystem::ReadWholeFile(path.c_str(), bytes) ? bytes : "(not read)";
}

// Another program writes into the file at path: as many bytes as it had (some, where it had
// none), its own.
void WriteInto(const std::string& path) {
    std::FILE* f = std::fopen(Native(path.c_str()).c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    std::fseek(f, 0, SEEK_END);
    const std::string theirs(std::max<std::size_t>(static_cast<std::size_t>(std::ftell(f)), 5), 'T');
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(theirs.data(), 1, theirs.size(), f);
    std::fclose(f);
}

TEST(SaveCutShort, AWorkingFileGoesOnlyAsItsNoteRecordsIt) {
    enum class Then { kNothing, kWrittenInto, kTouched };
    const struct {
        const char* name;
        Cut cut;
        bool inProject;       // the file is the project's (else the site's)
        const char* pattern;  // the working file the other program finds
        bool hourAgo;         // the save was cut short an hour ago (its files and notes as old)
        Then then;            // what the other program does to it, now
        bool stays;
    } rows[] = {
        {"written whole, then written into", Cut::kWhileWriting, true, "bar_off.qtw.~tmp*", false, Then::kWrittenInto, true},
        {"written whole last before the commit, then written into", Cut::kBeforeTheCommit, false, "main_b2.gif.~tmp*", false,
         Then::kWrittenInto, true},
        {"written whole, an hour ago, touched since", Cut::kWhileWriting, true, "bar_off.qtw.~tmp*", true, Then::kTouched,
         false},
        {"cut short as it was written, an hour ago", Cut::kWhileWriting, true, "bar_on.qtw.~tmp*", true, Then::kNothing,
         false},
        {"cut short as it was written, an hour ago, written into since", Cut::kWhileWriting, true, "bar_on.qtw.~tmp*",
         true, Then::kWrittenInto, true},
    };
    for (const auto& row : rows) {
        ScratchFolder notes, site, project;
        WriteOld(site, kSite);
        WriteOld(project, kProject);
        const std::map<std::string, std::string> siteBefore = FolderSnapshot(site.Path());
        const std::map<std::string, std::string> projectBefore = FolderSnapshot(project.Path());
        ASSERT_NE(SaveKilled(row.cut, notes.Path(), site.Path(), project.Path()), 0u) << row.name;
        if (row.hourAgo) {
            const std::time_t then = std::time(nullptr) - 3600;
            for (const auto& where : {std::make_pair(notes.Path(), "*.work"), std::make_pair(site.Path(), "*.~*"),
                                      std::make_pair(project.Path(), "*.~*")}) {
                FileSystem::Finder finder;
                CString name;
                FileSystem::Status status;
                for (bool more = finder.First(where.first + "\\" + where.second, name, status); more;
                     more = finder.Next(name, status))
                    EXPECT_TRUE(FileSystem::SetModifiedTime(where.first + "\\" + name, then)) << row.name;
            }
        }
        const std::string file = FoundAs(row.inProject ? project.Path() : site.Path(), row.pattern);
        ASSERT_FALSE(file.empty()) << row.name;
        std::string theirs;
        if (row.then == Then::kWrittenInto) {
            WriteInto(file);
            theirs = BytesOf(file);
        } else if (row.then == Then::kTouched) {
            EXPECT_TRUE(FileSystem::SetModifiedTime(file.c_str(), std::time(nullptr))) << row.name;
        }
        FileSystem::SetCommitNotesFolder(notes.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        // Every other working file gone, the user's files as they were.
        std::map<std::string, std::string> siteAfter = FolderSnapshot(site.Path());
        std::map<std::string, std::string> projectAfter = FolderSnapshot(project.Path());
        std::map<std::string, std::string>& holding = row.inProject ? projectAfter : siteAfter;
        const std::string name = file.substr(file.find_last_of("\\/") + 1);
        EXPECT_EQ(holding.count(name), row.stays ? 1u : 0u) << row.name;
        if (row.stays) {
            EXPECT_EQ(BytesOf(file), theirs) << row.name;
        }
        holding.erase(name);
        EXPECT_EQ(siteAfter, siteBefore) << row.name;
        EXPECT_EQ(projectAfter, projectBefore) << row.name;
        // The one left is told, as left as found; nothing else is.
        if (row.stays) {
            ASSERT_EQ(repairs.size(), 1u) << row.name;
            ASSERT_EQ(repairs[0].left.size(), 1u) << row.name;
            EXPECT_EQ(S(repairs[0].left[0]), file) << row.name;
            EXPECT_NE(repairs[0].why & FileSystem::kLeftChanged, 0u) << row.name;
        } else {
            EXPECT_TRUE(repairs.empty()) << row.name;
        }
    }
}

// A save whose writers kept their files' bytes for the commit to sum, killed once its commit has
// the sums and before anything moves: each of those temporaries is recorded in its working note
// with its size and sum, so the next start removes each while it is what the save wrote, and
// leaves one another program wrote into since (told), however recent its write.
std::string WorkingNotesText(const CString& notes) {
    std::string text;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(notes + "\\*.work", name, status); more; more = finder.Next(name, status))
        text += BytesOf(S(notes + "\\" + name));
    return text;
}

TEST(SaveCutShort, TemporariesKeptForTheCommitsSumsAreRecordedBeforeAnythingMoves) {
    const struct {
        const char* name;
        Cut cut;
    } rows[] = {
        {"killed as its commit makes its note", Cut::kAsItsCommitNoteIsMade},
        {"killed as its commit makes its journal", Cut::kAsItsJournalIsMade},
        {"scratch files, killed as the first moves", Cut::kScratchAsTheFirstMoves},
        {"its part waiting for the joint commit", Cut::kWhileItsPartWaits},
    };
    for (const auto& row : rows) {
        ScratchFolder notes, site, project;
        WriteOld(site, kHeld);
        WriteOld(project, kProject);
        const std::map<std::string, std::string> siteBefore = FolderSnapshot(site.Path());
        const std::map<std::string, std::string> projectBefore = FolderSnapshot(project.Path());
        ASSERT_NE(SaveKilled(row.cut, notes.Path(), site.Path(), project.Path()), 0u) << row.name;
        EXPECT_EQ(FolderSnapshot(site.Path()).count("main.js"), 1u) << row.name << ": something moved";
        EXPECT_EQ(site.Read("main.js"), "old js") << row.name << ": something moved";
        // Each temporary is named in a note with the size and sum of the bytes it holds.
        const std::string noted = WorkingNotesText(notes.Path());
        for (const File& file : kHeld) {
            const std::string path = FoundAs(site.Path(), (std::string(file.name) + ".~tmp*").c_str());
            ASSERT_FALSE(path.empty()) << row.name << ": " << file.name;
            const std::string bytes = BytesOf(path);
            EXPECT_EQ(bytes, file.after) << row.name;
            FileSystem::FileCheck check;
            check.size = static_cast<std::int64_t>(bytes.size());
            check.sum = FileSystem::ContentSum(bytes.data(), bytes.size());
            const std::string record =
                "\tname\t" + path.substr(path.find_last_of("\\/") + 1) + "\t" + FileSystem::RecordedCheck(check) + "\t";
            EXPECT_NE(noted.find(record), std::string::npos) << row.name << ": " << file.name << " not recorded";
        }
        // Another program writes into one of them, now, as many bytes as it had.
        const std::string theirs = FoundAs(site.Path(), "main_b1.gif.~tmp*");
        WriteInto(theirs);
        const std::string theirBytes = BytesOf(theirs);
        FileSystem::SetCommitNotesFolder(notes.Path());
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        std::map<std::string, std::string> siteAfter = FolderSnapshot(site.Path());
        const std::string theirName = theirs.substr(theirs.find_last_of("\\/") + 1);
        EXPECT_EQ(siteAfter.count(theirName), 1u) << row.name << ": another program's file removed";
        EXPECT_EQ(BytesOf(theirs), theirBytes) << row.name;
        siteAfter.erase(theirName);
        EXPECT_EQ(siteAfter, siteBefore) << row.name;
        EXPECT_EQ(FolderSnapshot(project.Path()), projectBefore) << row.name;
        // The one left is told, as left as found; nothing else is.
        EXPECT_EQ(repairs.size(), 1u) << row.name;
        if (repairs.size() == 1) {
            EXPECT_EQ(repairs[0].left.size(), 1u) << row.name;
            EXPECT_EQ(repairs[0].left.empty() ? std::string() : S(repairs[0].left[0]), theirs) << row.name;
            EXPECT_NE(repairs[0].why & FileSystem::kLeftChanged, 0u) << row.name;
        }
    }
}

// A commit whose files lie in folders below its journal's (a library copy's: its journal in the
// templates folder, its files in the themes), stopped in its commit, whose repair another
// program's file then holds back: the user is told where each version's bytes are, the working
// files of the themes among them. The start's clear-up of the writers' working notes leaves those
// files to the journal that names them, as it does in the journal's own folder.
TEST(SaveCutShort, WorkingFilesOfAJournalAboveTheirFolderStayWhileItsCommitIsLeftAsFound) {
    int held = 0;  // stops with the journal written
    for (int stop = 1; stop <= 4; ++stop) {
        ScratchFolder notes, top;
        ASSERT_TRUE(FileSystem::CreateFolder(top / "a"));
        ASSERT_TRUE(FileSystem::CreateFolder(top / "b"));
        top.Write("a\\x.kiq", "old x");
        top.Write("b\\y.kiq", "old y");
        FileSystem::SetCommitNotesFolder(notes.Path());
        {
            FileSystem::ReplacementBatch batch;
            FileSystem::WriteWholeFile(top / "a\\x.kiq", "new x", 5);
            FileSystem::WriteWholeFile(top / "b\\y.kiq", "new y", 5);
            g_stopAt = stop;
            FileSystem::SetCommitStopForTesting(StopAt);
            batch.Commit();
            FileSystem::SetCommitStopForTesting(nullptr);
        }
        if (CountFiles(top / "*.~jnl*") != 1) {
            FileSystem::SetCommitNotesFolder(CString());
            continue;  // stopped before its journal, or past it
        }
        ++held;
        // Another program's file where each of the commit's files is (or was).
        top.Write("a\\x.kiq", "another program's x");
        top.Write("b\\y.kiq", "another program's y");
        const int working = CountFiles(top / "a\\*.~*") + CountFiles(top / "b\\*.~*");
        ASSERT_GT(working, 0) << "stop " << stop;
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        ASSERT_FALSE(repairs.empty()) << "stop " << stop;
        EXPECT_FALSE(repairs.front().left.empty()) << "stop " << stop;
        EXPECT_EQ(CountFiles(top / "*.~jnl*"), 1) << "stop " << stop;
        EXPECT_EQ(CountFiles(top / "a\\*.~*") + CountFiles(top / "b\\*.~*"), working)
            << "stop " << stop << ": working files the journal names were cleared";
        EXPECT_EQ(top.Read("a\\x.kiq"), "another program's x") << "stop " << stop;
    }
    EXPECT_GT(held, 0) << "no stop left the commit with its journal";
}

}  // namespace
}  // namespace save_cut_short
