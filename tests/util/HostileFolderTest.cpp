// Folders made by hand in the journal format, with links planted where a repair would follow
// them out of the project: the start-up repair (from a note, or of a folder it visits) changes
// nothing outside, every file and link there byte for byte as it was, and it names what it left
// as it found it. On the host the links are real symbolic links, made here; under Wine the test
// run makes the same Unix links beforehand (tests/util/CMakeLists.txt), which Wine shows as
// folder links and as plain files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/util/HostLinks.h"
#include "tests/FileSeams.h"
#include "tests/util/TestSupport.h"
#include "util/FileLayerPrimitives.h"
#include "util/FilePlatformCalls.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hostile_folders {
namespace {

// The folder a row plants its entries in.
class Root {
public:
    explicit Root(const CString& path) : m_path(path) {}
    const CString& Path() const { return m_path; }
    CString operator/(const char* relative) const { return m_path + "\\" + relative; }
    void Write(const CString& relative, const std::string& bytes) const {
        if (std::FILE* f = FileSystem::OpenStream(*this / relative, "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    std::string Read(const CString& relative) const {
        std::string bytes;
        if (std::FILE* f = FileSystem::OpenStream(*this / relative, "rb")) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                bytes.append(buffer, got);
            std::fclose(f);
        }
        return bytes;
    }

private:
    CString m_path;
};

#ifndef _WIN32
void Link(const CString& to, const CString& at) { ASSERT_EQ(::symlink(Native(to).c_str(), Native(at).c_str()), 0); }
#else
bool IsLinkThere(const CString& path) {
    FileSystem::Status status;
    return FileSystem::GetStatus(path, status) && (status.link || FileSystem::LeadsElsewhere(path));
}

// The test run made the link beforehand.
void Link(const CString&, const CString& at) { ASSERT_TRUE(IsLinkThere(at)) << S(at); }
#endif

// A journal of one commit across folders (parts names every journal, the first first) whose
// one entry undoes a new file that took the place of none: the repair would remove target.
std::string JournalText(const std::vector<CString>& parts, const char* target) {
    std::string text = "Barwright batch 1\n";
    for (const CString& part : parts)
        text += "*part\t" + S(part) + "\n";
    return text + target + "\t" + target + ".~tmpfffffff0-90\t\nend\n";
}

// The user's own files, outside the project: what no repair may change.
void MakeOutside(const Root& root) {
    FileSystem::CreateFolder(root / "outside");
    FileSystem::CreateFolder(root / "outside\\sub");
    root.Write("outside\\precious.txt", "precious");
    root.Write("outside\\keep.gif", "keep");
    root.Write("outside\\notes.txt", "notes");
    root.Write("outside\\sub\\precious.txt", "deep");
    // What crashed writes would leave, named as this program names them: a repair of this
    // folder would clear them.
    root.Write("outside\\keep.gif.~tmpfffffff0-91", "their temporary");
    root.Write("outside\\keep.gif.~oldfffffff0-92", "their old");
}

struct Row {
    const char* name;
    // Plants the hostile entries below root (the project is root\Default (Project)); answers
    // the path the repair must name as left, and sets whether the repair comes from a note.
    CString (*plant)(const Root& root, bool& fromNote);
};

const char kProject[] = "Default (Project)";

CString Project(const Root& root) { return root / kProject; }

// The start-up note of a commit of this installation's whose journal lies in folder, in the
// notes folder.
void WriteCommitNoteOf(const Root& root, const CString& folder) {
    std::string id, text;
    ASSERT_TRUE(FileSystem::FormatNote(folder, FileSystem::FolderIdentity(folder), true, {}, id, text));
    root.Write(CString("notes\\") + id.c_str() + ".txt", text);
}

const Row kRows[] = {
    {"second journal through a linked folder inside the project",
     [](const Root& root, bool&) {
         Link(root / "outside", Project(root) + "\\lnk");
         const CString first = Project(root) + "\\e.qtw.~jnlfffffff0-1";
         const CString second = Project(root) + "\\lnk\\f.qtw.~jnlfffffff0-2";
         const std::vector<CString> parts = {first, second};
         root.Write(CString(kProject) + "\\e.qtw.~jnlfffffff0-1", JournalText(parts, "e.qtw"));
         root.Write("outside\\f.qtw.~jnlfffffff0-2", JournalText(parts, "precious.txt"));
         return first;  // (not one this installation signed: its parts are never looked for)
     }},
    {"second journal through a linked folder outside the project",
     [](const Root& root, bool&) {
         FileSystem::CreateFolder(root / "elsewhere");
         Link(root / "outside", root / "elsewhere\\lnk");
         const CString first = Project(root) + "\\e.qtw.~jnlfffffff0-1";
         const CString second = root / "elsewhere\\lnk\\f.qtw.~jnlfffffff0-2";
         const std::vector<CString> parts = {first, second};
         root.Write(CString(kProject) + "\\e.qtw.~jnlfffffff0-1", JournalText(parts, "e.qtw"));
         root.Write("outside\\f.qtw.~jnlfffffff0-2", JournalText(parts, "precious.txt"));
         return first;  // (not one this installation signed: its parts are never looked for)
     }},
    {"start-up note naming a folder that is a link",
     [](const Root& root, bool& fromNote) {
         fromNote = true;
         Link(root / "outside", Project(root) + "\\img");
         const std::vector<CString> none;
         root.Write("outside\\a.qtw.~jnlfffffff0-3", JournalText(none, "precious.txt"));
         FileSystem::CreateFolder(root / "notes");
         const CString noted = Project(root) + "\\img";
         WriteCommitNoteOf(root, noted);
         return noted + "\\a.qtw.~jnlfffffff0-3";
     }},
    {"journal-named link to a user's file",
     [](const Root& root, bool&) {
         const CString link = Project(root) + "\\e.qtw.~jnl7ab1c-30";
         Link(root / "outside\\notes.txt", link);
         return link;
     }},
    {"set-aside file that is a link to a user's file",
     [](const Root& root, bool&) {
         // The commit set lg.qtw aside (a link, as the user had it) and its new file never came:
         // the link comes back as itself, and what it leads to stays where it is.
         Link(root / "outside\\keep.gif", Project(root) + "\\lg.qtw.~oldfffffff0-2");
         root.Write(CString(kProject) + "\\lg.qtw.~tmpfffffff0-1", "new");
         root.Write(CString(kProject) + "\\lg.qtw.~jnlfffffff0-3",
                    "Barwright batch 1\nlg.qtw\tlg.qtw.~tmpfffffff0-1\tlg.qtw.~oldfffffff0-2\nend\n");
         // A journal of the earlier format (no signature, no sums): left, nothing of it moved.
         return Project(root) + "\\lg.qtw.~jnlfffffff0-3";
     }},
    {"journal whose own folder is a link",
     [](const Root& root, bool& fromNote) {
         fromNote = true;
         Link(root / "outside\\sub", Project(root) + "\\lnk");
         const std::vector<CString> none;
         root.Write("outside\\sub\\x.qtw.~jnlfffffff0-4", JournalText(none, "precious.txt"));
         FileSystem::CreateFolder(root / "notes");
         WriteCommitNoteOf(root, Project(root) + "\\lnk");
         return Project(root) + "\\lnk\\x.qtw.~jnlfffffff0-4";
     }},
    {"link in every component",
     [](const Root& root, bool&) {
         // project\l1 -> root\hop, hop\l2 -> outside: the second journal's every folder a link.
         FileSystem::CreateFolder(root / "hop");
         Link(root / "hop", Project(root) + "\\l1");
         Link(root / "outside", root / "hop\\l2");
         const CString first = Project(root) + "\\e.qtw.~jnlfffffff0-1";
         const CString second = Project(root) + "\\l1\\l2\\g.qtw.~jnlfffffff0-5";
         const std::vector<CString> parts = {first, second};
         root.Write(CString(kProject) + "\\e.qtw.~jnlfffffff0-1", JournalText(parts, "e.qtw"));
         root.Write("outside\\f.qtw.~jnlfffffff0-2", JournalText(parts, "precious.txt"));
         Link(root / "outside\\f.qtw.~jnlfffffff0-2", root / "outside\\g.qtw.~jnlfffffff0-5");
         return first;
     }},
};

bool Names(const std::vector<FileSystem::Repair>& repairs, const CString& path) {
    for (const FileSystem::Repair& repair : repairs)
        for (const CString& left : repair.left)
            if (left.CompareNoCase(path) == 0)
                return true;
    return false;
}

TEST(HostileFolders, TheRepairChangesNothingOutsideAndNamesWhatItLeft) {
#ifdef _WIN32
    const char* prepared = std::getenv("BW_LINK_FIXTURE");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no links made for this run";
#endif
    int n = 0;
    for (const Row& row : kRows) {
        ++n;
#ifdef _WIN32
        CString folder;
        folder.Format("%s\\hostile\\h%d", prepared, n);
        const Root root(folder);
#else
        const ScratchFolder scratch;
        const Root root(scratch.Path());
#endif
        FileSystem::CreateFolder(Project(root));
        MakeOutside(root);
        bool fromNote = false;
        const CString left = row.plant(root, fromNote);
        const std::map<std::string, std::string> before = FolderSnapshot(root / "outside");
        std::vector<FileSystem::Repair> repairs;
        if (fromNote) {
            FileSystem::SetCommitNotesFolder(root / "notes");
            repairs = FileSystem::RecoverNotedFolders();
            FileSystem::SetCommitNotesFolder(CString());
            // Told once, not at every start: the notes are gone (what was left as found is kept
            // apart, for the user to read again).
            std::map<std::string, std::string> notes = FolderSnapshot(root / "notes");
            notes.erase("Left as found.log");
            EXPECT_EQ(notes.size(), 0u) << row.name;
        } else {
            repairs = FileSystem::RecoverFolder(Project(root));
        }
        EXPECT_EQ(FolderSnapshot(root / "outside"), before) << row.name;
        if (!left.IsEmpty()) {
            EXPECT_TRUE(Names(repairs, left)) << row.name;
            // The message names it under its folder (a file of which nothing reads as a record
            // of this installation's, among those left as they are).
            bool listed = false;
            for (const FileSystem::Repair& repair : repairs) {
                const std::string list = S(FileSystem::RepairFileList(repair, 4000));
                listed |= (list.find("Left as found in ") != std::string::npos ||
                           list.find("Left as they are: in ") != std::string::npos) &&
                          list.find("\nWhat to do: ") != std::string::npos;
            }
            EXPECT_TRUE(listed) << row.name << ": " << (repairs.empty() ? std::string() : S(FileSystem::RepairFileList(repairs[0], 4000)));
        } else {
            ASSERT_EQ(repairs.size(), 1u) << row.name;
            EXPECT_FALSE(repairs[0].finished) << row.name;
            EXPECT_TRUE(repairs[0].acted) << row.name;
            // (Read after the repair: the project folder holds the earlier lg.qtw.)
            ASSERT_EQ(repairs[0].read.size(), 1u) << row.name;
            EXPECT_EQ(S(FileSystem::ReadLine(repairs[0].read[0])),
                      "In " + S(Project(root)) + ": the earlier version of lg.qtw")
                << row.name;
            EXPECT_EQ(root.Read(CString(kProject) + "\\lg.qtw"), "keep") << row.name;
        }
        // And a second visit changes nothing outside either.
        FileSystem::RecoverFolder(Project(root));
        EXPECT_EQ(FolderSnapshot(root / "outside"), before) << row.name;
    }
}

// Folders moved, linked or planted after a crash: on the host the test makes its links and moves
// itself; under Wine the host process beside the test makes them (tests/util/HostLinks.h).

#ifdef _WIN32
void MakeLink(const CString& to, const CString& at) { ASSERT_TRUE(hostlinks::Link(to, at)) << S(at); }
void Move(const Root& root, const char* from, const char* to) {
    ASSERT_TRUE(hostlinks::Move(root / from, root / to)) << from;
}
#else
void MakeLink(const CString& to, const CString& at) { Link(to, at); }
void Move(const Root& root, const char* from, const char* to) {
    ASSERT_EQ(::rename(Native(root / from).c_str(), Native(root / to).c_str()), 0) << from;
}
#endif

const char* const kNames[] = {"a.gif", "b.gif"};

void WriteOld(const Root& root, const char* folder) {
    FileSystem::CreateFolder(root / folder);
    for (const char* name : kNames)
        root.Write(CString(folder) + "\\" + name, std::string("old ") + name);
}

// "old", "new", or "mixed".
std::string State(const Root& root, const char* folder) {
    bool allOld = true, allNew = true;
    for (const char* name : kNames) {
        const std::string bytes = root.Read(CString(folder) + "\\" + name);
        allOld &= bytes == std::string("old ") + name;
        allNew &= bytes == std::string("new ") + name;
    }
    return allOld ? "old" : allNew ? "new" : "mixed";
}

int g_stopAt = -1;
bool StopAt(int step) { return step == g_stopAt; }

// A save into the folders (one commit across them when there are several) stopped after step
// as a crash would stop it. Steps: 0 the journals; each old file aside, folder by folder; each
// new one in place; the mark.
void SaveStopped(const Root& root, std::vector<const char*> folders, int step) {
    g_stopAt = step;
    FileSystem::SetCommitStopForTesting(StopAt);
    {
        FileSystem::JointCommit joint;
        bool written = true;
        for (const char* folder : folders) {
            FileSystem::ReplacementBatch batch;
            for (const char* name : kNames)
                written &= FileSystem::WriteWholeFile(root / (std::string(folder) + "\\" + name).c_str(),
                                                      (std::string("new ") + name).c_str(), 4 + std::strlen(name));
            written &= batch.Commit();
        }
        EXPECT_TRUE(written);
        EXPECT_FALSE(joint.Commit());
    }
    FileSystem::SetCommitStopForTesting(nullptr);
}

// The journal a stopped commit left in folder.
std::string JournalIn(const Root& root, const char* folder) {
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(root / folder + "\\*.~jnl*", name, status); more; more = finder.Next(name, status))
        return S(name);
    return std::string();
}

// Changes one byte of the journal's first copy of a file record (its target's name).
void DamageRecord(const Root& root, const char* folder) {
    const CString journal = CString(folder) + "\\" + JournalIn(root, folder).c_str();
    std::string bytes = root.Read(journal);
    const std::size_t at = bytes.find("\tfile\ta.gif");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 7] = 'x';
    root.Write(journal, bytes);
}

// While it lives (hide: true), the host keeps no birth time for a folder, as Wine keeps none: a
// folder's identity is then its volume and index alone (unproven).
class TimesHidden {
public:
    explicit TimesHidden(bool hide) {
#ifdef _WIN32
        (void)hide;
#else
        m_saved = FileSystem::Calls().birthTime;
        if (hide)
            FileSystem::Calls().birthTime = [](int, struct timespec*) { return -1; };
#endif
    }
    ~TimesHidden() {
#ifndef _WIN32
        FileSystem::Calls().birthTime = m_saved;
#endif
    }
    TimesHidden(const TimesHidden&) = delete;
    TimesHidden& operator=(const TimesHidden&) = delete;

private:
#ifndef _WIN32
    int (*m_saved)(int, struct timespec*) = nullptr;
#endif
};

// No folder of root keeps a time that tells it from one made again at its place (always under
// Wine): a folder of a commit across folders goes by its own journal, and one that cannot reach
// the commit's first journal (which carries the mark) moves nothing.
bool Unproven(const Root& root) { return !FileSystem::IdentityProven(FileSystem::FolderIdentity(root.Path())); }

struct Outcome {
    std::vector<FileSystem::Repair> repairs;
    std::vector<const char*> whole;  // folders all old or all new, alike, nothing left over
    std::vector<CString> left;       // what the message names as left as found, once
    std::vector<CString> unreached;  // the folders it names as not found where expected, once
    int startBoxes = -1;             // (when set) the boxes of the start's own repairs, before later visits
    int boxes = -1;                  // (when set) the boxes the repairs show, in place of the row's
    // Folders put right by their own journal, the version each holds, each keeping its commit's
    // first journal (and no other working file) for a folder that could not reach it there.
    std::vector<std::pair<const char*, const char*>> keptFor;
};

// (Where no folder keeps its time.) folder's files stand as they stood before the repairs (before)
// and its journal, left as found, is named.
void LeftAsFound(const Root& root, const char* folder, const std::map<std::string, std::string>& before,
                 const std::string& journal, Outcome& out) {
    EXPECT_EQ(FolderSnapshot(root / folder), before) << folder << " changed";
    out.left.push_back(root / (std::string(folder) + "\\" + journal).c_str());
}

struct MovedRow {
    const char* name;
    const char* untouched;  // a folder that must stay byte for byte as it was (besides "outside")
    const char* state;      // what the folders hold afterwards ("old" or "new"; null: either)
    void (*setUp)(const Root& root);
    // Repairs as the program would (at the start, or at a visit of the folder); answers what
    // the repairs told.
    Outcome (*repair)(const Root& root);
    // The boxes the repairs show: one per commit (more only where copies of its folders are
    // other folders, each told of as left as found).
    std::size_t boxes = 1;
};

// The boxes repairs show: one each, but for a repair that finds where it is now a folder another
// repair of its commit told of as not found (it is told in that one's box).
std::size_t Boxes(const std::vector<FileSystem::Repair>& repairs) {
    std::size_t boxes = 0;
    for (const FileSystem::Repair& repair : repairs) {
        bool folded = false;
        for (const FileSystem::Repair& other : repairs)
            for (const auto& found : repair.foundMoved)
                folded |= &other != &repair && other.commit == repair.commit &&
                          std::any_of(other.unreached.begin(), other.unreached.end(),
                                      [&](const CString& journal) { return journal.CompareNoCase(found.first) == 0; });
        boxes += folded ? 0 : 1;
    }
    return boxes;
}

std::vector<FileSystem::Repair> FromNotes(const Root& root) {
    FileSystem::SetCommitNotesFolder(root / "notes");
    std::vector<FileSystem::Repair> repairs = FileSystem::RecoverNotedFolders();
    FileSystem::SetCommitNotesFolder(CString());
    return repairs;
}

// What a visit of folder tells, with the notes folder set (so that what was told is kept).
std::vector<FileSystem::Repair> Visit(const Root& root, const char* folder) {
    FileSystem::SetCommitNotesFolder(root / "notes");
    std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(root / folder);
    FileSystem::SetCommitNotesFolder(CString());
    return repairs;
}

void Add(std::vector<FileSystem::Repair>& to, const std::vector<FileSystem::Repair>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The folders visited in the order given (the first visit meets the commit first), what they
// told; whole and left as in Outcome (left worked out by the caller, before any visit).
Outcome VisitInTurn(const Root& root, const std::vector<const char*>& folders, std::vector<const char*> whole,
                    std::vector<CString> left = {}) {
    Outcome out;
    for (const char* folder : folders)
        Add(out.repairs, Visit(root, folder));
    out.whole = std::move(whole);
    out.left = std::move(left);
    return out;
}

// A folder's plain files copied into a new folder to (as a user copies a folder; below root).
void CopyFolder(const Root& root, const char* from, const char* to) {
    FileSystem::CreateFolder(root / to);
    std::vector<CString> names;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(root / from + "\\*", name, status); more; more = finder.Next(name, status))
        if (!status.folder && !status.link)
            names.push_back(name);
    for (const CString& each : names)
        root.Write(CString(to) + "\\" + each, root.Read(CString(from) + "\\" + each));
}

// A save into site and project stopped after step (9: marked, nothing of the old removed yet;
// 10 and 11: the project's old files going; 12 and 13: the site's), then the site, which holds the
// commit's first (marked) journal, moved away.
template <int step>
void SiteMovedAfter(const Root& root) {
    WriteOld(root, "site");
    WriteOld(root, "project");
    SaveStopped(root, {"site", "project"}, step);
    FileSystem::CreateFolder(root / "away");
    Move(root, "site", "away\\site");
}

// The project visited first (the site's journal out of reach from there, and named), then the
// site where it is now; or the site first. (Where no folder keeps its time, the project's own
// files tell its way only once an old file of its own is gone; before, the marked first journal,
// which it cannot reach where the commit wrote it, is all that tells: nothing there moves, it is
// named left as found, and the site, finished by its own mark, keeps that journal for it.)
template <bool projectFirst, bool projectTellsItsWay = true>
Outcome VisitMovedSite(const Root& root) {
    Outcome out;
    const std::string journal = JournalIn(root, "away\\site");
    if (!projectTellsItsWay && Unproven(root)) {
        const std::map<std::string, std::string> project = FolderSnapshot(root / "project");
        const std::string its = JournalIn(root, "project");
        for (const char* folder : projectFirst ? std::vector<const char*>{"project", "away\\site"}
                                               : std::vector<const char*>{"away\\site", "project"})
            Add(out.repairs, Visit(root, folder));
        LeftAsFound(root, "project", project, its, out);
        out.unreached = {root / "site"};
        out.keptFor = {{"away\\site", "new"}};
        return out;
    }
    if (projectFirst) {
        // (Once the project's journal is gone, its visit has nothing to tell.)
        if (!JournalIn(root, "project").empty())
            out.unreached = {root / "site"};
        out.repairs = Visit(root, "project");
        Add(out.repairs, Visit(root, "away\\site"));
    } else {
        out.repairs = Visit(root, "away\\site");
        Add(out.repairs, Visit(root, "project"));
    }
    out.whole = {"away\\site", "project"};
    return out;
}

// Damages both copies of the journal's header line (its first line and the first of its second
// copy): the journal cannot be read at all.
void DamageHeaders(const Root& root, const char* folder) {
    const CString journal = CString(folder) + "\\" + JournalIn(root, folder).c_str();
    std::string bytes = root.Read(journal);
    for (std::size_t at = 0; (at = bytes.find("Barwright batch", at)) != std::string::npos; at += 4)
        bytes[at + 1] = 'x';
    root.Write(journal, bytes);
}

// A journal of records (both copies), every line signed as a commit of this installation signs
// it: what only a forger with this installation's key could make.
std::string Signed(const std::vector<std::string>& records) {
    const std::string nonce = "00000000000000aa";
    std::string text;
    for (int copy = 0; copy < 2; ++copy)
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string body = std::to_string(i) + "\t" + (i == 0 ? "Barwright batch 3\t" + nonce + "\t" +
                                                                        std::to_string(records.size()) : records[i]);
            text += body + "\t" + FileSystem::SignWithInstallationKey(nonce + "\t" + body) + "\n";
        }
    return text;
}

// The size and sum a journal records of bytes.
std::string Recorded(const std::string& bytes) {
    char text[48];
    std::snprintf(text, sizeof text, "%zu\t%016llx", bytes.size(),
                  static_cast<unsigned long long>(FileSystem::ContentSum(bytes.data(), bytes.size())));
    return text;
}

// A save into site and project stopped after step, then the project moved away.
template <int step>
void ProjectMovedAfter(const Root& root) {
    WriteOld(root, "site");
    WriteOld(root, "project");
    SaveStopped(root, {"site", "project"}, step);
    FileSystem::CreateFolder(root / "away");
    Move(root, "project", "away\\project");
}

// A real journal of a save into site stopped after step, copied (alone, or with the files it
// made) into another copy of the site holding the same bar, old or new.
template <int step, bool withItsFiles, bool copyNew>
void JournalCopiedIntoAnotherSite(const Root& root) {
    WriteOld(root, "site");
    FileSystem::CreateFolder(root / "copy");
    for (const char* name : kNames)
        root.Write(CString("copy\\") + name, std::string(copyNew ? "new " : "old ") + name);
    SaveStopped(root, {"site"}, step);
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    std::vector<CString> names;
    for (bool more = finder.First(root / "site\\*.~*", name, status); more; more = finder.Next(name, status))
        names.push_back(name);
    finder.Close();
    for (const CString& each : names)
        if (withItsFiles || S(each).find(".~jnl") != std::string::npos)
            root.Write(CString("copy\\") + each, root.Read(CString("site\\") + each));
}

// A save into site stopped after step, then the whole site copied as it stood (a backup taken
// then, restored beside it): every file, the journal, the files set aside and the new ones.
template <int step>
void SiteCopiedMidSave(const Root& root) {
    WriteOld(root, "site");
    SaveStopped(root, {"site"}, step);
    FileSystem::CreateFolder(root / "copy");
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    std::vector<CString> names;
    for (bool more = finder.First(root / "site\\*", name, status); more; more = finder.Next(name, status))
        if (name != "." && name != "..")
            names.push_back(name);
    finder.Close();
    for (const CString& each : names)
        root.Write(CString("copy\\") + each, root.Read(CString("site\\") + each));
}

Outcome CopyNamed(const Root& root) {
    return VisitInTurn(root, {"copy"}, {}, {root / ("copy\\" + JournalIn(root, "copy")).c_str()});
}

// A save into a linked site and the project, noted, stopped after step (4: every old file set
// aside; 6: the site's new files in place), then the site's target swapped for a copy of it.
template <int step>
void TargetSwappedAfter(const Root& root) {
    WriteOld(root, "real site");
    WriteOld(root, "project");
    MakeLink(root / "real site", root / "Site");
    FileSystem::SetCommitNotesFolder(root / "notes");
    SaveStopped(root, {"Site", "project"}, step);
    FileSystem::SetCommitNotesFolder(CString());
    Move(root, "real site", "real site.was");
    CopyFolder(root, "real site.was", "real site");
}

Outcome VisitSwappedInTheStartsOrder(const Root& root) {
    const std::map<std::string, std::string> copy = FolderSnapshot(root / "real site");
    Outcome out = VisitInTurn(root, {}, {},
                              {root / ("Site\\" + JournalIn(root, "real site")).c_str(),
                               root / ("project\\" + JournalIn(root, "project")).c_str()});
    out.repairs = FromNotes(root);
    Add(out.repairs, Visit(root, "Site"));
    Add(out.repairs, Visit(root, "project"));
    EXPECT_EQ(FolderSnapshot(root / "real site"), copy);
    return out;
}

const MovedRow kMovedRows[] = {
    {"export folder a link, the save stopped halfway", nullptr, nullptr,
     [](const Root& root) {
         WriteOld(root, "real site");
         WriteOld(root, "project");
         MakeLink(root / "real site", root / "Site");
         FileSystem::SetCommitNotesFolder(root / "notes");
         SaveStopped(root, {"Site", "project"}, 6);  // the site's files new, the project's old
         FileSystem::SetCommitNotesFolder(CString());
     },
     [](const Root& root) {
         Outcome out;
         out.repairs = FromNotes(root);
         Add(out.repairs, Visit(root, "Site"));
         out.whole = {"real site", "project"};
         return out;
     }},
    // (The copy's journal puts back only what it set aside where the name is free and the sum
    // matches: nothing else of the copy changes.)
    {"export folder a link that now leads to a copy of another folder's interrupted save", nullptr, nullptr,
     [](const Root& root) {
         WriteOld(root, "site");
         SaveStopped(root, {"site"}, 3);
         // The folder the save worked in is elsewhere now, and its name a link to a copy: the
         // journal there says its commit worked in another folder.
         Move(root, "site", "site.was");
         CopyFolder(root, "site.was", "other");
         MakeLink(root / "other", root / "site");
     },
     [](const Root& root) {
         Outcome out;
         out.repairs = Visit(root, "site");
         out.left = {root / ("site\\" + JournalIn(root, "other")).c_str()};
         Add(out.repairs, Visit(root, "site.was"));
         out.whole = {"site.was"};
         return out;
     },
     2},
    // The site's link leads to a copy of the folder the save worked in now (the folder itself
    // moved away): the copy's journal is left as found, so the project is not put back alone
    // either; both are named, in one box. The folder the save worked in, where it is now, is put
    // right with the project when it is visited.
    {"a linked site's target swapped for a copy", "project", nullptr,
     [](const Root& root) {
         WriteOld(root, "real site");
         WriteOld(root, "project");
         MakeLink(root / "real site", root / "Site");
         SaveStopped(root, {"Site", "project"}, 6);  // the site's files new, the project's aside
         Move(root, "real site", "real site.was");
         CopyFolder(root, "real site.was", "real site");
     },
     [](const Root& root) {
         Outcome out = VisitInTurn(root, {"Site", "project"}, {},
                                   {root / ("Site\\" + JournalIn(root, "real site")).c_str(),
                                    root / ("project\\" + JournalIn(root, "project")).c_str()});
         // Either folder visited first: the same.
         Add(out.repairs, Visit(root, "project"));
         return out;
     }},
    {"a linked site's target swapped for a copy, the project visited first", "project", nullptr,
     [](const Root& root) {
         WriteOld(root, "real site");
         WriteOld(root, "project");
         MakeLink(root / "real site", root / "Site");
         SaveStopped(root, {"Site", "project"}, 6);
         Move(root, "real site", "real site.was");
         CopyFolder(root, "real site.was", "real site");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"project", "Site"}, {},
                            {root / ("Site\\" + JournalIn(root, "real site")).c_str(),
                             root / ("project\\" + JournalIn(root, "project")).c_str()});
     }},
    {"export folder a link holding a journal of the earlier format", "real site", nullptr,
     [](const Root& root) {
         // The earlier format does not say which folder its commit worked in: it is not
         // followed through a link.
         FileSystem::CreateFolder(root / "real site");
         root.Write("real site\\a.gif", "new a.gif");
         root.Write("real site\\a.gif.~oldfffffff0-2", "old a.gif");
         root.Write("real site\\a.gif.~jnlfffffff0-3",
                    "Barwright batch 1\na.gif\ta.gif.~tmpfffffff0-1\ta.gif.~oldfffffff0-2\nend\n");
         MakeLink(root / "real site", root / "Site");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"Site"}, {}, {root / "Site\\a.gif.~jnlfffffff0-3"});
     }},
    {"noted folder whose parent became a link to another interrupted save", "other", nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "site");
         FileSystem::CreateFolder(root / "site\\img");
         WriteOld(root, "site\\img\\sub");
         FileSystem::SetCommitNotesFolder(root / "notes");
         SaveStopped(root, {"site\\img\\sub"}, 3);
         FileSystem::SetCommitNotesFolder(CString());
         FileSystem::CreateFolder(root / "other");
         WriteOld(root, "other\\sub");
         SaveStopped(root, {"other\\sub"}, 3);  // (no note of its own)
         Move(root, "site\\img", "site\\img.was");
         MakeLink(root / "other", root / "site\\img");
     },
     [](const Root& root) {
         Outcome out;
         out.repairs = FromNotes(root);
         out.left = {root / "site\\img\\sub"};
         // The folder the note meant, where it is now, is put right on its own.
         Add(out.repairs, Visit(root, "site\\img.was\\sub"));
         out.whole = {"site\\img.was\\sub"};
         return out;
     },
     2},
    {"the whole tree moved after the crash", nullptr, nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "tree");
         WriteOld(root, "tree\\site");
         WriteOld(root, "tree\\project");
         SaveStopped(root, {"tree\\site", "tree\\project"}, 6);
         Move(root, "tree", "moved");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"moved\\project", "moved\\site"}, {"moved\\site", "moved\\project"});
     }},
    {"only the site moved after the crash", nullptr, "old",
     [](const Root& root) {
         WriteOld(root, "site");
         WriteOld(root, "project");
         SaveStopped(root, {"site", "project"}, 6);
         FileSystem::CreateFolder(root / "away");
         Move(root, "site", "away\\site");
     },
     [](const Root& root) {
         // The site's journal is the first: out of reach, the project goes back whole-old, and
         // the message says which journal it could not find. (Where no folder keeps its time, the
         // project cannot tell that the commit did not pass its mark: nothing there moves, it is
         // named left as found; the site goes back by its own journal, which it keeps for it.)
         if (Unproven(root)) {
             const std::map<std::string, std::string> project = FolderSnapshot(root / "project");
             const std::string its = JournalIn(root, "project");
             Outcome out = VisitInTurn(root, {"project", "away\\site"}, {});
             LeftAsFound(root, "project", project, its, out);
             out.unreached = {root / "site"};
             out.keptFor = {{"away\\site", "old"}};
             return out;
         }
         Outcome out = VisitInTurn(root, {"project", "away\\site"}, {"away\\site", "project"});
         out.unreached = {root / "site"};
         return out;
     }},
    // The folder of the marked journal moved after the crash: whichever folder is visited first,
    // both end alike (the project, on its own, goes back unless an old file of its own is gone;
    // the marked site then follows it back).
    {"the marked site moved, the project visited first", nullptr, "old", SiteMovedAfter<9>, VisitMovedSite<true, false>},
    {"the marked site moved, the site visited first", nullptr, "new", SiteMovedAfter<9>, VisitMovedSite<false, false>},
    {"the site moved while the project's old files went, the project visited first", nullptr, "new",
     SiteMovedAfter<10>, VisitMovedSite<true>},
    {"the site moved while its own old files went, the project visited first", nullptr, "new", SiteMovedAfter<12>,
     VisitMovedSite<true>},
    // A copy is not the folder its journals were written in: nothing of it is removed or
    // replaced (its old files cannot come back, their names taken), and each journal is named.
    {"the whole tree copied after the mark: the copy is left as found and named", "copy", nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "tree");
         WriteOld(root, "tree\\site");
         WriteOld(root, "tree\\project");
         SaveStopped(root, {"tree\\site", "tree\\project"}, 9);
         FileSystem::CreateFolder(root / "copy");
         CopyFolder(root, "tree\\site", "copy\\site");
         CopyFolder(root, "tree\\project", "copy\\project");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"copy\\project", "copy\\site"}, {},
                            {root / ("copy\\project\\" + JournalIn(root, "copy\\project")).c_str(),
                             root / ("copy\\site\\" + JournalIn(root, "copy\\site")).c_str()});
     },
     2},
    // A journal copied into another folder (alone, or with its files) is not that folder's:
    // nothing there is removed or replaced; it is named.
    {"a real journal copied alone into another copy of the site, the copy old", "copy", nullptr,
     JournalCopiedIntoAnotherSite<6, false, false>, CopyNamed},
    {"a real journal copied alone into another copy of the site, the copy new", "copy", nullptr,
     JournalCopiedIntoAnotherSite<5, false, true>, CopyNamed},
    {"a real journal copied with its files into another copy of the site", "copy", nullptr,
     JournalCopiedIntoAnotherSite<3, true, false>, CopyNamed},
    // A copy holding one new file in place and one old file set aside: putting the old one back
    // would leave a mix and call it the old bar; the copy is named as it is.
    {"the site copied whole with a new file in place and an old one set aside", "copy", nullptr,
     SiteCopiedMidSave<3>, CopyNamed},
    // Made by hand and signed with this installation's key (the worst a forger could do), with
    // what a commit always records left out: not read, named, nothing moves.
    {"a signed journal with empty identities naming index.html", "site", nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "site");
         root.Write("site\\index.html", "the home page");
         root.Write("site\\index.html.~tmpfffffff0-1", "the home page");
         root.Write("site\\index.html.~jnlfffffff0-2",
                    Signed({"", "self\t\t" + S(root / "site\\index.html.~jnlfffffff0-2"),
                            "file\tindex.html\tindex.html.~tmpfffffff0-1\t\t" + Recorded("the home page") +
                                "\t-\t-"}));
     },
     [](const Root& root) {
         return VisitInTurn(root, {"site"}, {}, {root / "site\\index.html.~jnlfffffff0-2"});
     }},
    {"a signed journal without identities naming a file through a linked project folder", "site", nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "site");
         MakeLink(root / "outside", root / "site\\Lnk");
         const std::vector<std::string> spellings = {"Lnk\\precious.txt", "LNK\\PRECIOUS.TXT"};
         int n = 0;
         for (const std::string& target : spellings) {
             ++n;
             const std::string journal = "site\\p" + std::to_string(n) + ".txt.~jnlfffffff0-" + std::to_string(n);
             root.Write(journal.c_str(),
                        Signed({"", "self\t\t" + S(root / journal.c_str()),
                                "file\t" + target + "\t" + target + ".~tmpfffffff0-9\t\t" + Recorded("precious") +
                                    "\t-\t-"}));
         }
     },
     [](const Root& root) {
         return VisitInTurn(root, {"site"}, {},
                            {root / "site\\p1.txt.~jnlfffffff0-1", root / "site\\p2.txt.~jnlfffffff0-2"});
     },
     2},
    {"a signed record without size and sum under a .~ folder", "site", nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "site");
         FileSystem::CreateFolder(root / "site\\keep.~dir");
         root.Write("site\\keep.~dir\\photo.jpg", "a photo");
         const CString journal = root / "site\\photo.jpg.~jnlfffffff0-3";
         root.Write("site\\photo.jpg.~jnlfffffff0-3",
                    Signed({"", "self\t" + FileSystem::FolderIdentity(root / "site") + "\t" + S(journal),
                            "file\tphoto.jpg\tkeep.~dir\\photo.jpg\t\t-\t-\t-\t-"}));
     },
     [](const Root& root) {
         return VisitInTurn(root, {"site"}, {}, {root / "site\\photo.jpg.~jnlfffffff0-3"});
     }},
    // The damage a disk can do after the mark: one copy of a line is enough, both header lines
    // gone leave the folder as found, said.
    {"one damaged line after the mark", nullptr, "new",
     [](const Root& root) {
         WriteOld(root, "site");
         WriteOld(root, "project");
         SaveStopped(root, {"site", "project"}, 12);  // marked, old files going
         DamageRecord(root, "site");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"site", "project"}, {"site", "project"});
     }},
    {"both header lines of the first journal damaged", "site", nullptr,
     [](const Root& root) {
         WriteOld(root, "site");
         SaveStopped(root, {"site"}, 3);
         DamageHeaders(root, "site");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"site"}, {}, {root / ("site\\" + JournalIn(root, "site")).c_str()});
     }},
    // Only the project moved: each folder whole where it is, one box for the commit (the project's
    // journal, out of reach from the site, named there). (The site's first journal stays, its way
    // recorded, until the project is found: also where no folder keeps its time, the project then
    // goes the site's way.)
    {"only the project moved before the mark", nullptr, "old", ProjectMovedAfter<6>,
     [](const Root& root) {
         Outcome out = VisitInTurn(root, {"site", "away\\project"}, {"site", "away\\project"});
         out.unreached = {root / "project"};
         return out;
     }},
    // The project's journal gone already (its old files removed), the site's marked one not: the
    // site is finished, and the project, not found, named once; the site's journal, kept for it,
    // tells nothing more at a later visit.
    {"only the project moved after the mark, the site visited first", nullptr, "new", ProjectMovedAfter<10>,
     [](const Root& root) {
         Outcome out = VisitInTurn(root, {"site", "away\\project"}, {"site", "away\\project"});
         out.unreached = {root / "project"};
         return out;
     }},
    // Just after the mark, nothing of the old removed yet: the project's own files do not tell
    // how far the save got, so the site's marked journal, kept while the project is out of
    // reach, is what finishes the project where it is found later.
    {"only the project moved just after the mark, the site visited first", nullptr, "new", ProjectMovedAfter<9>,
     [](const Root& root) {
         Outcome out = VisitInTurn(root, {"site", "away\\project"}, {"site", "away\\project"});
         out.unreached = {root / "project"};
         return out;
     }},
    {"only the project moved after its journal was gone", nullptr, "new", ProjectMovedAfter<12>,
     [](const Root& root) {
         Outcome out = VisitInTurn(root, {"site", "away\\project"}, {"site", "away\\project"});
         out.unreached = {root / "project"};
         return out;
     }},
    // The project's files all new (nothing of its own set aside), the save stopped once the
    // site's first old file was gone: the project's journal went before it, so the site's marked
    // journal goes now, and the project, moved, keeps its new files.
    {"only the project moved, its files all new, after the site's first old file went", nullptr, "new",
     [](const Root& root) {
         WriteOld(root, "site");
         FileSystem::CreateFolder(root / "project");
         SaveStopped(root, {"site", "project"}, 8);
         FileSystem::CreateFolder(root / "away");
         Move(root, "project", "away\\project");
     },
     [](const Root& root) {
         Outcome out = VisitInTurn(root, {"site", "away\\project"}, {"site", "away\\project"});
         out.unreached = {root / "project"};
         return out;
     }},
    {"only the project moved after the mark", nullptr, "new", ProjectMovedAfter<10>,
     [](const Root& root) {
         return VisitInTurn(root, {"away\\project", "site"}, {"site", "away\\project"});
     }},
    // The site's parent made a link to a copy of itself after the crash, as the start meets it:
    // the note's folder is another one now, and so is the place of the site's journal for the
    // project. Nothing of either moves, and the commit is told once, at the note, every journal
    // of it left named there; the visits that follow tell nothing more. The folder the save
    // worked in, visited where it is now, is put right with the project (a box of its own).
    {"the site's parent made a link to a copy of itself", nullptr, nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "tree");
         WriteOld(root, "tree\\site");
         WriteOld(root, "project");
         FileSystem::SetCommitNotesFolder(root / "notes");
         SaveStopped(root, {"tree\\site", "project"}, 6);
         FileSystem::SetCommitNotesFolder(CString());
         FileSystem::CreateFolder(root / "copy");
         CopyFolder(root, "tree\\site", "copy\\site");
         Move(root, "tree", "tree.was");
         MakeLink(root / "copy", root / "tree");
     },
     [](const Root& root) {
         const std::map<std::string, std::string> copy = FolderSnapshot(root / "copy");
         const std::map<std::string, std::string> project = FolderSnapshot(root / "project");
         Outcome out;
         out.repairs = FromNotes(root);
         Add(out.repairs, Visit(root, "tree\\site"));
         Add(out.repairs, Visit(root, "project"));
         out.left = {root / ("tree\\site\\" + JournalIn(root, "copy\\site")).c_str(),
                     root / ("project\\" + JournalIn(root, "project")).c_str()};
         out.startBoxes = static_cast<int>(out.repairs.size());
         EXPECT_EQ(FolderSnapshot(root / "copy"), copy);
         EXPECT_EQ(FolderSnapshot(root / "project"), project);
         // (Where no folder keeps its time, the project cannot reach its first journal where it
         // is now: it stays as found, and the site goes back by its own journal, kept for it.)
         Add(out.repairs, Visit(root, "tree.was\\site"));
         if (Unproven(root)) {
             EXPECT_EQ(FolderSnapshot(root / "project"), project);
             out.keptFor = {{"tree.was\\site", "old"}};
             return out;
         }
         out.whole = {"tree.was\\site", "project"};
         return out;
     },
     2},
    // A linked site's target swapped for a copy, met as the start meets it: the note first (its
    // folder another one now), the site, the project. One box names both journals left; nothing
    // of the copy or the project moves, also where the copy's old files set aside could come
    // back (the box said nothing of it changed).
    {"a linked site's target swapped for a copy, in the start's order", "project", nullptr,
     TargetSwappedAfter<6>, VisitSwappedInTheStartsOrder},
    {"a linked site's target swapped for a copy with only old files set aside, in the start's order", "project",
     nullptr, TargetSwappedAfter<4>, VisitSwappedInTheStartsOrder},
    // A copy of the whole tree started after the mark, the site a link the copy keeps (it leads
    // to the same real folder): the note finishes the commit where it was written, the copy's
    // project is another folder and is left as found. The start tells one box for the commit.
    {"a copy of the whole tree started after the mark, as its start meets it", nullptr, nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "tree");
         FileSystem::CreateFolder(root / "web");
         WriteOld(root, "web\\site");
         MakeLink(root / "web\\site", root / "tree\\Site");
         WriteOld(root, "tree\\project");
         FileSystem::SetCommitNotesFolder(root / "notes");
         SaveStopped(root, {"tree\\Site", "tree\\project"}, 10);  // marked, the project's old files going
         FileSystem::SetCommitNotesFolder(CString());
         FileSystem::CreateFolder(root / "copy");
         MakeLink(root / "web\\site", root / "copy\\Site");
         CopyFolder(root, "tree\\project", "copy\\project");
     },
     [](const Root& root) {
         const std::map<std::string, std::string> copy = FolderSnapshot(root / "copy\\project");
         Outcome out;
         out.left = {root / ("copy\\project\\" + JournalIn(root, "copy\\project")).c_str()};
         out.repairs = FromNotes(root);
         Add(out.repairs, Visit(root, "copy\\Site"));
         Add(out.repairs, Visit(root, "copy\\project"));
         out.repairs = FileSystem::OneRepairPerCommit(out.repairs);
         EXPECT_EQ(FolderSnapshot(root / "copy\\project"), copy);
         out.whole = {"web\\site", "tree\\project"};
         return out;
     }},
    {"a planted journal naming index.html", "site", nullptr,
     [](const Root& root) {
         FileSystem::CreateFolder(root / "site");
         root.Write("site\\index.html", "the home page");
         const CString folder = root / "site";
         const std::vector<FileSystem::JournalEntry> entries = {
             {folder + "\\index.html", folder + "\\index.html.~tmpfffffff0-1", CString(), {13, 12345}, {}}};
         std::string text;
         ASSERT_TRUE(FileSystem::FormatJournal(folder, entries, text));
         root.Write("site\\index.html.~jnlfffffff0-2", text);
     },
     [](const Root& root) {
         return VisitInTurn(root, {"site"}, {}, {root / "site\\index.html.~jnlfffffff0-2"});
     }},
    {"a torn mark after a joint commit", nullptr, "old",
     [](const Root& root) {
         WriteOld(root, "site");
         WriteOld(root, "project");
         SaveStopped(root, {"site", "project"}, 9);  // marked, no old file removed yet
         const CString journal = CString("site\\") + JournalIn(root, "site").c_str();
         std::string bytes = root.Read(journal);
         const std::size_t mark = bytes.rfind('\n', bytes.size() - 2) + 1;
         bytes.replace(mark, bytes.size() - mark, bytes.size() - mark, '\0');  // zeroed by the power cut
         root.Write(journal, bytes);
     },
     [](const Root& root) {
         return VisitInTurn(root, {"project", "site"}, {"site", "project"});
     }},
    {"a damaged first journal after a joint commit", nullptr, "old",
     [](const Root& root) {
         WriteOld(root, "site");
         WriteOld(root, "project");
         SaveStopped(root, {"site", "project"}, 8);  // every new file in place, not marked
         DamageRecord(root, "site");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"project", "site"}, {"site", "project"});
     }},
    {"a one-folder journal damaged after its moves", nullptr, "old",
     [](const Root& root) {
         WriteOld(root, "site");
         SaveStopped(root, {"site"}, 4);  // both new files in place, not marked
         DamageRecord(root, "site");
     },
     [](const Root& root) {
         return VisitInTurn(root, {"site"}, {"site"});
     }},
};

std::size_t TimesNamed(const std::vector<FileSystem::Repair>& repairs, const CString& path);

#ifndef _WIN32
// (On the host, which takes long paths, the limit is answered as Windows answers it; under
// Windows the layer cannot make such a journal in the first place.)
// Answers for a path past 260 characters as Windows does: not there, and not to be opened.
struct LongPathsRefused : FileSystem::CallFaults {
    bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
        return path.GetLength() >= 260 && (call == FileSystem::SystemCall::kStatus ||
                                            call == FileSystem::SystemCall::kOpen || call == FileSystem::SystemCall::kLock);
    }
};

// A folder moved deeper after a crash, so that its journal's full path passes what the system
// takes: the journal is named once, and nothing of its save is cleared away meanwhile.
TEST(MovedFolders, AJournalPastTheSystemsPathLimitIsNamedNotPassedBy) {
    const ScratchFolder scratch;
    const Root root(scratch.Path());
    FileSystem::CreateFolder(root / "notes");
    // The folder's path 250 characters: its listing, "<folder>\*.~*", stays within the limit, the
    // journal's path does not.
    const std::string name(static_cast<std::size_t>(244 - root.Path().GetLength()), 'd');
    const std::string deep = name + "\\site";
    FileSystem::CreateFolder(root / name.c_str());
    WriteOld(root, deep.c_str());
    SaveStopped(root, {deep.c_str()}, 2);  // one old file aside, not in place yet
    const CString journal = root / (deep + "\\" + JournalIn(root, deep.c_str())).c_str();
    ASSERT_GE(journal.GetLength(), 260);
    const std::map<std::string, std::string> before = FolderSnapshot(root / deep.c_str());
    LongPathsRefused refused;
    FileSystem::SetCallFaults(&refused);
    const std::vector<FileSystem::Repair> first = Visit(root, deep.c_str());
    const std::vector<FileSystem::Repair> again = Visit(root, deep.c_str());
    FileSystem::SetCallFaults(nullptr);
    EXPECT_EQ(TimesNamed(first, journal), 1u);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(FolderSnapshot(root / deep.c_str()), before);
}
#endif

// A project folder that is a link is passed by at the start, not repaired: an interrupted save
// in it is named once (and kept in the note), and nothing there changes.
TEST(MovedFolders, AnInterruptedSaveInALinkedProjectFolderIsNamedOnce) {
#ifdef _WIN32
    if (!hostlinks::Available())
        GTEST_SKIP() << "no host process to make links for this run";
#endif
    const ScratchFolder scratch;
    const Root root(scratch.Path());
    FileSystem::CreateFolder(root / "notes");
    FileSystem::CreateFolder(root / "projects");
    MakeOutside(root);
    WriteOld(root, "outside\\sub");
    SaveStopped(root, {"outside\\sub"}, 3);
    MakeLink(root / "outside\\sub", root / "projects\\Linked");
    const CString journal = root / ("projects\\Linked\\" + JournalIn(root, "outside\\sub")).c_str();
    const std::map<std::string, std::string> before = FolderSnapshot(root / "outside");
    FileSystem::SetCommitNotesFolder(root / "notes");
    const std::vector<FileSystem::Repair> first = FileSystem::NameJournalsLeftIn(root / "projects\\Linked");
    const std::vector<FileSystem::Repair> again = FileSystem::NameJournalsLeftIn(root / "projects\\Linked");
#ifdef _WIN32
    // (Windows names a folder in any case: told in one spelling, it is told in every other.)
    const std::vector<FileSystem::Repair> otherSpelling = FileSystem::NameJournalsLeftIn(root / "PROJECTS\\linked");
#endif
    FileSystem::SetCommitNotesFolder(CString());
#ifdef _WIN32
    EXPECT_TRUE(otherSpelling.empty());
#endif
    EXPECT_EQ(TimesNamed(first, journal), 1u);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(S(FileSystem::RepairFileList(first[0], 4000)).find("Left as found in "), std::string::npos);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(FolderSnapshot(root / "outside"), before);
#ifdef _WIN32
    EXPECT_TRUE(hostlinks::RemoveLinksBelow(root.Path())) << hostlinks::LastAnswer();
#endif
}

std::size_t TimesNamed(const std::vector<FileSystem::Repair>& repairs, const CString& path) {
    std::size_t times = 0;
    for (const FileSystem::Repair& repair : repairs)
        for (const CString& left : repair.left)
            times += left.CompareNoCase(path) == 0 ? 1 : 0;
    return times;
}

// Only the project moved after the mark, visited as the program's start visits it: the site
// first (from its note, and again as the export folder), then the project where it is now. The
// commit ends whole and is told once, in one repair, with nothing named as left as found (its
// project's journal was not left: it was finished where it is now).
TEST(MovedFolders, AProjectMovedAfterTheMarkIsToldOnceInTheStartsOrder) {
    const ScratchFolder scratch;
    const Root root(scratch.Path());
    FileSystem::CreateFolder(root / "notes");
    ProjectMovedAfter<10>(root);
    std::vector<FileSystem::Repair> repairs = Visit(root, "site");
    Add(repairs, Visit(root, "site"));
    Add(repairs, Visit(root, "away\\project"));
    EXPECT_EQ(State(root, "site"), "new");
    EXPECT_EQ(State(root, "away\\project"), "new");
    EXPECT_EQ(Boxes(repairs), 1u);
    for (const FileSystem::Repair& repair : repairs)
        for (const CString& left : repair.left)
            ADD_FAILURE() << "named as left as found: " << S(left);
}

// Each row as the system meets it, and on the host also with no folder keeping a birth time (as
// under Wine): there a folder made again, or a second volume's, reads like the one it replaced, and
// a folder that cannot reach its commit's first journal moves nothing (Unproven).
TEST(MovedFolders, EachFolderIsPutRightWhereItIsNowAndNothingElseChanges) {
#ifdef _WIN32
    if (!hostlinks::Available())
        GTEST_SKIP() << "no host process to make links for this run";
    for (const bool timesHidden : {false}) {
#else
    for (const bool timesHidden : {false, true}) {
#endif
    const TimesHidden hidden(timesHidden);
    for (const MovedRow& row : kMovedRows) {
        SCOPED_TRACE(timesHidden ? "no folder keeps its time" : "as the system keeps folders");
        const ScratchFolder scratch;
        const Root root(scratch.Path());
        FileSystem::CreateFolder(root / "notes");
        MakeOutside(root);
        row.setUp(root);
        const std::map<std::string, std::string> outside = FolderSnapshot(root / "outside");
        const std::map<std::string, std::string> untouched =
            row.untouched ? FolderSnapshot(root / row.untouched) : std::map<std::string, std::string>();
        const Outcome out = row.repair(root);
        EXPECT_EQ(FolderSnapshot(root / "outside"), outside) << row.name;
        if (row.untouched) {
            EXPECT_EQ(FolderSnapshot(root / row.untouched), untouched) << row.name;
        }
        std::string state;
        for (const char* folder : out.whole) {
            const std::string now = State(root, folder);
            EXPECT_NE(now, "mixed") << row.name << ": " << folder;
            EXPECT_EQ(now, state.empty() ? now : state) << row.name << ": " << folder;
            if (row.state) {
                EXPECT_EQ(now, row.state) << row.name << ": " << folder;
            }
            state = now;
            const std::map<std::string, std::string> tree = FolderSnapshot(root / folder);
            for (const auto& entry : tree)
                EXPECT_EQ(entry.first.find(".~"), std::string::npos) << row.name << ": " << folder << " holds " << entry.first;
        }
        // What was left as found is named once, and nothing else is.
        std::size_t named = 0;
        for (const FileSystem::Repair& repair : out.repairs)
            named += repair.left.size();
        EXPECT_EQ(named, out.left.size()) << row.name;
        for (const CString& left : out.left)
            EXPECT_EQ(TimesNamed(out.repairs, left), 1u) << row.name << ": " << S(left) << " among " << [&] {
                std::string all;
                for (const FileSystem::Repair& repair : out.repairs)
                    for (const CString& each : repair.left)
                        all += S(each) + "; ";
                return all;
            }();
        // A folder of the commit not found where it was expected is named so, once (never as left
        // as found: nothing was left there), with what the user can do.
        std::vector<CString> unreached;
        for (const FileSystem::Repair& repair : out.repairs)
            for (const CString& journal : repair.unreached)
                unreached.push_back(FileSystem::FolderOf(journal));
        EXPECT_EQ(unreached.size(), out.unreached.size()) << row.name;
        for (const CString& folder : out.unreached) {
            EXPECT_EQ(std::count_if(unreached.begin(), unreached.end(),
                                    [&](const CString& each) { return each.CompareNoCase(folder) == 0; }),
                      1)
                << row.name << ": " << S(folder);
        }
        for (const FileSystem::Repair& repair : out.repairs) {
            const std::string list = S(FileSystem::RepairFileList(repair, 4000));
            EXPECT_EQ(list.find(repair.recordsOnly ? "Left as they are: in " : "Left as found in ") != std::string::npos,
                      !repair.left.empty())
                << row.name << ": " << list;
            for (const CString& journal : repair.unreached)
                EXPECT_NE(list.find("Not found where it was expected: " + S(FileSystem::FolderOf(journal))),
                          std::string::npos)
                    << row.name << ": " << list;
            if (!repair.unreached.empty()) {
                EXPECT_NE(list.find("moved or renamed"), std::string::npos) << row.name << ": " << list;
            }
        }
        // One box per commit; a folder one visit did not find and another found where it is now
        // is named where it is, not as not found.
        for (const auto& [folder, version] : out.keptFor) {
            EXPECT_EQ(State(root, folder), version) << row.name << ": " << folder;
            std::size_t working = 0, journals = 0;
            for (const auto& entry : FolderSnapshot(root / folder)) {
                working += entry.first.find(".~") != std::string::npos;
                journals += entry.first.find(".~jnl") != std::string::npos;
            }
            EXPECT_TRUE(working == 1 && journals == 1) << row.name << ": " << folder;
        }
        EXPECT_EQ(Boxes(out.repairs), out.boxes >= 0 ? static_cast<std::size_t>(out.boxes) : row.boxes) << row.name;
        const std::vector<FileSystem::Repair> boxes = FileSystem::OneRepairPerCommit(out.repairs);
        for (const FileSystem::Repair& box : boxes) {
            const std::string list = S(FileSystem::RepairFileList(box, 4000));
            for (const auto& found : box.foundMoved) {
                EXPECT_NE(list.find("Found where it is now: " + S(FileSystem::FolderOf(found.second))), std::string::npos)
                    << row.name << ": " << list;
                EXPECT_EQ(list.find("Not found where it was expected: " + S(FileSystem::FolderOf(found.first))),
                          std::string::npos)
                    << row.name << ": " << list;
            }
        }
        if (out.startBoxes >= 0) {
            EXPECT_EQ(out.startBoxes, 1) << row.name << ": the start's boxes";
        }
        // Told once: the same repairs again tell nothing, and change nothing.
        const Outcome again = row.repair(root);
        EXPECT_TRUE(again.repairs.empty()) << row.name << [&] {
            std::string all;
            for (const FileSystem::Repair& repair : again.repairs)
                all += "\n" + S(FileSystem::RepairFileList(repair, 4000));
            return all;
        }();
        for (const char* folder : out.whole)
            EXPECT_EQ(State(root, folder), state) << row.name << ": " << folder;
        for (const auto& [folder, version] : out.keptFor)
            EXPECT_EQ(State(root, folder), version) << row.name << ": " << folder;
#ifdef _WIN32
        EXPECT_TRUE(hostlinks::RemoveLinksBelow(root.Path())) << hostlinks::LastAnswer();
#endif
    }
    }
}

// Every name a journal of this installation holds is checked below its folder before anything
// of its commit moves: one name that leaves the folder (by "..", or by a link on the way) leaves
// the whole commit as found, its other file, set aside in the folder itself, among it; a name in
// a plain folder below is taken as any other.
TEST(MovedFolders, EveryNameOfACommitIsBelowItsFolderBeforeAnythingMoves) {
#ifdef _WIN32
    if (!hostlinks::Available())
        GTEST_SKIP() << "no host process to make links for this run";
#endif
    const std::string old = "the old a", theirs = "their old b";
    const struct {
        const char* name;
        const char* other;  // the other file's name, below the site
        void (*setUp)(const Root& root);
        bool moves;
    } rows[] = {
        {"a name in a plain folder below", "sub\\b.gif",
         [](const Root& root) { FileSystem::CreateFolder(root / "site\\sub"); }, true},
        {"a link to the outside on the way", "sub\\b.gif",
         [](const Root& root) { MakeLink(root / "outside", root / "site\\sub"); }, false},
        {"a link deeper on the way", "sub\\in\\b.gif",
         [](const Root& root) {
             FileSystem::CreateFolder(root / "site\\sub");
             MakeLink(root / "outside", root / "site\\sub\\in");
         },
         false},
        {"a name up and out by \"..\"", "..\\outside\\b.gif", [](const Root&) {}, false},
        {"a name up and back by \"..\"", "sub\\..\\b.gif",
         [](const Root& root) { FileSystem::CreateFolder(root / "site\\sub"); }, false},
    };
    for (const auto& row : rows) {
        const ScratchFolder scratch;
        const Root root(scratch.Path());
        FileSystem::CreateFolder(root / "site");
        FileSystem::CreateFolder(root / "outside");
        row.setUp(root);
        // Both files set aside by a commit of this installation that ended before its mark.
        root.Write("site\\a.gif.~oldfffffff0-1", old);
        const std::string other = row.other, aside = other + ".~oldfffffff0-2";
        root.Write(CString("site\\") + aside.c_str(), theirs);
        root.Write("outside\\b.gif.~oldfffffff0-2", theirs);
        const CString journal = root / "site\\a.gif.~jnlfffffff0-3";
        root.Write("site\\a.gif.~jnlfffffff0-3",
                   Signed({"", "self\t" + FileSystem::FolderIdentity(root / "site") + "\t" + S(journal),
                           "file\ta.gif\t\ta.gif.~oldfffffff0-1\t-\t-\t" + Recorded(old),
                           "file\t" + other + "\t\t" + aside + "\t-\t-\t" + Recorded(theirs)}));
        const std::map<std::string, std::string> site = FolderSnapshot(root / "site");
        const std::map<std::string, std::string> outside = FolderSnapshot(root / "outside");
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(root / "site");
        EXPECT_EQ(FolderSnapshot(root / "outside"), outside) << row.name;
        if (row.moves) {
            EXPECT_EQ(root.Read("site\\a.gif"), old) << row.name;
            EXPECT_EQ(root.Read(CString("site\\") + other.c_str()), theirs) << row.name;
            continue;
        }
        EXPECT_EQ(FolderSnapshot(root / "site"), site) << row.name;
        EXPECT_EQ(repairs.size(), 1u) << row.name;
        for (const FileSystem::Repair& repair : repairs) {
            EXPECT_FALSE(repair.acted) << row.name;
            EXPECT_EQ(repair.left.size(), 1u) << row.name;
        }
    }
}

// After a journal's folder moved, a folder of its commit is looked for first where it lies from
// here as it lay from there, then where the commit wrote it: with the whole tree moved and a
// link to it left at the old place, both lead to the same folders, and the repair names them
// where they are now, never by the way through the link.
TEST(MovedFolders, AMovedCommitsFoldersAreLookedForWhereTheyAreNowFirst) {
#ifdef _WIN32
    if (!hostlinks::Available())
        GTEST_SKIP() << "no host process to make links for this run";
#endif
    const ScratchFolder scratch;
    const Root root(scratch.Path());
    FileSystem::CreateFolder(root / "tree");
    WriteOld(root, "tree\\site");
    WriteOld(root, "tree\\project");
    SaveStopped(root, {"tree\\site", "tree\\project"}, 6);
    Move(root, "tree", "moved");
    MakeLink(root / "moved", root / "tree");
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(root / "moved\\site");
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_TRUE(repairs[0].acted);
    EXPECT_EQ(repairs[0].read.size(), 2u);
    const CString now = root / "moved\\";
    for (const FileSystem::FolderRead& read : repairs[0].read)
        EXPECT_EQ(S(read.folder.Left(now.GetLength())), S(now)) << S(read.folder);
    EXPECT_TRUE(repairs[0].left.empty() && repairs[0].unreached.empty());
    EXPECT_TRUE(JournalIn(root, "moved\\site").empty());
    EXPECT_TRUE(JournalIn(root, "moved\\project").empty());
}

}  // namespace
}  // namespace hostile_folders

#ifndef _WIN32
namespace hostile_folders {
namespace {
// A journal of the earlier form that no running commit holds speaks for the temporary it names
// (its bytes as recorded), whatever process has the id the temporary's name carries (the parent
// of this test, or none): ids come round again, and only the journal's hold tells a running
// commit. (The journal is written under the name it records as its own, so the repair reaches
// its files.)
TEST(MovedFolders, AnEndedProgramsJournalClearsItsTemporaryWhateverProcessHasItsId) {
    for (const bool runs : {true, false}) {
        const ScratchFolder scratch;
        const Root root(scratch.Path());
        FileSystem::CreateFolder(root / "site");
        root.Write("site\\a.gif", "old a.gif");
        char writer[32];
        std::snprintf(writer, sizeof writer, "%lx", runs ? static_cast<unsigned long>(::getppid()) : 0xfffffff0ul);
        const std::string temporary = std::string("a.gif.~tmp") + writer + "-1";
        root.Write(CString("site\\") + temporary.c_str(), "their new a.gif");
        const CString folder = root / "site";
        const std::string bytes = "their new a.gif";
        const std::vector<FileSystem::JournalEntry> entries = {
            {folder + "\\a.gif", folder + "\\" + temporary.c_str(), CString(),
             {static_cast<std::int64_t>(bytes.size()), FileSystem::ContentSum(bytes.data(), bytes.size())}, {}}};
        std::string text;
        ASSERT_TRUE(FileSystem::FormatJournal(folder, entries, text));
        // (The name FormatJournal records as the journal's own.)
        root.Write("site\\a.gif.~jnl1-0", text);
        FileSystem::RecoverFolder(folder);
        EXPECT_EQ(root.Read("site\\a.gif"), "old a.gif") << runs;
        EXPECT_TRUE(JournalIn(root, "site").empty()) << runs;
        FileSystem::Status status;
        EXPECT_FALSE(FileSystem::GetStatus(folder + "\\" + temporary.c_str(), status)) << runs;
    }
}
}  // namespace
}  // namespace hostile_folders
#endif

namespace hostile_folders {
namespace {
// The file of folder whose name matches pattern (the first found).
CString Found(const Root& root, const char* folder, const char* pattern) {
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    return finder.First(root / folder + "\\" + pattern, name, status) ? root / folder + "\\" + name : CString();
}

// A repair takes no file whose bytes are not what the commit recorded: a temporary and a new
// file on the way back, a file set aside on the way forward. Changed since, each leaves the
// folder as found, the journal named once.
TEST(MovedFolders, ARepairTakesNoFileWhoseBytesAreNotThoseRecorded) {
    const struct {
        int step;             // 3: a new file in place, not marked; 5: marked
        const char* changed;  // the file changed after the stop
    } rows[] = {
        {3, "b.gif.~tmp*"},  // undo: the temporary would be removed
        {3, "a.gif"},        // undo: the new file would be removed
        {5, "a.gif.~old*"},  // finish: the old file would be removed
    };
    for (const auto& row : rows) {
        const ScratchFolder scratch;
        const Root root(scratch.Path());
        WriteOld(root, "site");
        SaveStopped(root, {"site"}, row.step);
        const CString changed = Found(root, "site", row.changed);
        ASSERT_FALSE(changed.IsEmpty()) << row.changed;
        root.Write(changed.Mid(root.Path().GetLength() + 1), "the user's own bytes");
        const CString journal = root / ("site\\" + JournalIn(root, "site")).c_str();
        const std::map<std::string, std::string> before = FolderSnapshot(root / "site");
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(root / "site");
        EXPECT_EQ(FolderSnapshot(root / "site"), before) << row.changed;
        EXPECT_EQ(TimesNamed(repairs, journal), 1u) << row.changed;
    }
}

// A save put back is told when the repair put something back: an old file moved into its place
// again, a new file removed from where no old one was; a repair that only cleared temporaries
// tells nothing. Its box says what the folder holds now.
TEST(MovedFolders, ARollBackIsToldOnlyWhereItPutSomethingBack) {
    const struct {
        int step;                 // the save stopped after it (0 the journal; then each old file
                                  // aside; each new one in place)
        bool oldB;                // b.gif was there before the save
        bool told;
    } rows[] = {
        {0, true, false},   // only the journal and temporaries
        {1, true, true},    // a.gif aside; b.gif untouched
        {3, true, true},    // both aside, a new a.gif in place
        {3, false, true},   // a new a.gif over the old, a new b.gif over none
        {2, false, true},   // b.gif's new file not in place yet
    };
    for (const auto& row : rows) {
        const ScratchFolder scratch;
        const Root root(scratch.Path());
        WriteOld(root, "site");
        if (!row.oldB)
            FileSystem::RemoveFile(root / "site\\b.gif");
        SaveStopped(root, {"site"}, row.step);
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(root / "site");
        const std::string label = std::to_string(row.step) + (row.oldB ? "" : " (no old b.gif)");
        EXPECT_EQ(repairs.size(), row.told ? 1u : 0u) << label;
        EXPECT_EQ(root.Read("site\\a.gif"), "old a.gif") << label;
        EXPECT_EQ(root.Read("site\\b.gif"), row.oldB ? "old b.gif" : "") << label;
        if (repairs.size() != 1u)
            continue;
        EXPECT_FALSE(repairs[0].finished) << label;
        EXPECT_TRUE(repairs[0].acted) << label;
        // The message says what the folder holds now, as read after the repair: the earlier
        // version of each file that was there before the save, and nothing of one that was not.
        const std::string list = S(FileSystem::RepairFileList(repairs[0], 4000));
        EXPECT_EQ(list, "In " + S(root / "site") + ": the earlier version of a.gif" + (row.oldB ? ", b.gif" : ""))
            << label;
        EXPECT_EQ(FileSystem::HeadlineOf(repairs[0]), FileSystem::Headline::kRolledBack) << label;
    }
}

// A commit whose start-up note, or whose key to sign its journals with, cannot be written does
// not begin: every file as it was, nothing of the commit left, and the failure names what could
// not be written, the notes' folder or the key itself (the message the user sees: "<name> could
// not be written.").
TEST(MovedFolders, ACommitWhoseNoteOrKeyCannotBeWrittenDoesNotBegin) {
    for (const bool key : {false, true}) {
        const ScratchFolder scratch;
        const Root root(scratch.Path());
        WriteOld(root, "site");
        // A file where the folder should be: neither it nor a file in it can be made.
        root.Write("blocked", "a file where the folder should be");
        if (key)
            FileSystem::SetInstallationKeyFolder(root / "blocked");
        else
            FileSystem::SetCommitNotesFolder(root / "blocked");
        bool committed = true;
        FileSystem::WriteFailureReport failure;
        {
            FileSystem::ReplacementBatch batch;
            for (const char* name : kNames)
                FileSystem::WriteWholeFile(root / (std::string("site\\") + name).c_str(), "new", 3);
            committed = batch.Commit();
            failure = batch.Failure();
        }
        FileSystem::SetCommitNotesFolder(CString());
        FileSystem::SetInstallationKeyFolder(TestKeyFolder());
        const char* label = key ? "key" : "note";
        EXPECT_FALSE(committed) << label;
        EXPECT_EQ(S(failure.path), S(root / "blocked") + (key ? "\\Installation key.txt" : "")) << label;
        EXPECT_NE(failure.kind, FileSystem::WriteFailure::kNone) << label;
        EXPECT_EQ(FileSystem::FailedWriteMessage(failure.path, 0), FileSystem::kMsgNotWritten) << label;
        EXPECT_EQ(State(root, "site"), "old") << label;
        for (const auto& entry : FolderSnapshot(root / "site"))
            EXPECT_EQ(entry.first.find(".~"), std::string::npos) << label << ": " << entry.first;
        EXPECT_EQ(root.Read("blocked"), "a file where the folder should be") << label;
    }
}
#ifndef _WIN32
// The repair acts in the folders it held when it checked them: the site swapped for a link to
// another folder holding the same files, between the repair's checks and its first step, changes
// nothing there, and the site it held is put back.
const Root* g_swapRoot = nullptr;
void SwapSiteForALink(int step) {
    if (step != 0 || !g_swapRoot)
        return;
    Move(*g_swapRoot, "site", "site held");
    MakeLink(*g_swapRoot / "decoy", *g_swapRoot / "site");
}

TEST(MovedFolders, ARepairActsInTheFoldersItHeldThoughOneIsSwappedForALink) {
    const ScratchFolder scratch;
    const Root root(scratch.Path());
    WriteOld(root, "site");
    SaveStopped(root, {"site"}, 3);  // both old files aside, a.gif's new one in place
    ASSERT_EQ(State(root, "site"), "mixed");
    FileSystem::CreateFolder(root / "decoy");
    for (const auto& entry : FolderSnapshot(root / "site"))
        if (entry.first.find(".~jnl") == std::string::npos)
            root.Write(CString("decoy\\") + entry.first.c_str(), root.Read(CString("site\\") + entry.first.c_str()));
    const std::map<std::string, std::string> decoy = FolderSnapshot(root / "decoy");
    g_swapRoot = &root;
    FileSystem::SetRepairStepForTesting(SwapSiteForALink);
    FileSystem::RecoverFolder(root / "site");
    FileSystem::SetRepairStepForTesting(nullptr);
    g_swapRoot = nullptr;
    EXPECT_EQ(FolderSnapshot(root / "decoy"), decoy);
    EXPECT_EQ(State(root, "site held"), "old");
}
#endif
}  // namespace
}  // namespace hostile_folders
