// What makes a journal's lines read: a signature compared whole and never empty, under a key made
// only when a save signs; and what makes another folder's journal a part of the commit its first
// journal names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "tests/FileSeams.h"
#include "util/FileFaults.h"
#include "util/FileLayerCommits.h"
#include "util/FileSystem.h"
#include "util/InstallationKey.h"
#include "util/ReplacementJournal.h"
#include "util/ReplacingWriter.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The lines of text (a torn last line among them).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A line's body signed again with nonce under this installation's key.
std::string Resigned(const std::string& nonce, const std::string& body) {
    return body + "\t" + FileSystem::SignWithInstallationKey(nonce + "\t" + body);
}

std::string BodyOf(const std::string& line) { return line.substr(0, line.rfind('\t')); }

// text with every line's body passed through change, and signed again (with the nonce change
// gives the header, or nonce), as only this installation could.
std::string Rewritten(const std::string& text, std::string nonce,
                      const std::function<std::string(const std::string& body)>& change) {
    std::string out;
    std::vector<std::string> bodies;
    for (const std::string& line : Lines(text)) {
        bodies.push_back(change(BodyOf(line)));
        if (bodies.back().rfind("0\tBarwright batch", 0) == 0) {
            const std::size_t from = bodies.back().find('\t', 2) + 1;
            nonce = bodies.back().substr(from, 16);
        }
    }
    for (const std::string& body : bodies)
        out += Resigned(nonce, body) + "\n";
    return out;
}

}  // namespace

// A signature answers only when every one of its digits does, and an empty one never does: not
// even where no key can be read, when every text's expected signature is empty too.
TEST(JournalRules, ASignatureIsComparedWholeAndNeverEmpty) {
    const std::string text = "3\tfile\ta.qtw\ta.qtw.~tmp1f-3\t\t5\t0000000000001234\t-\t-";
    const std::string signature = FileSystem::SignWithInstallationKey(text);
    ASSERT_EQ(signature.size(), 32u);
    EXPECT_TRUE(FileSystem::SignedWithInstallationKey(text, signature));
    for (std::size_t i = 0; i < signature.size(); ++i) {
        std::string changed = signature;
        changed[i] = changed[i] == '0' ? '1' : '0';
        EXPECT_FALSE(FileSystem::SignedWithInstallationKey(text, changed)) << "digit " << i;
    }
    for (const std::string& other : {signature.substr(0, 31), signature + "0", std::string(), std::string(32, '0')})
        EXPECT_FALSE(FileSystem::SignedWithInstallationKey(text, other)) << "'" << other << "'";
    // No key to be had: its folder's name taken by a file.
    const ScratchFolder scratch;
    scratch.Write("not a folder", "x");
    FileSystem::SetInstallationKeyFolder(scratch / "not a folder");
    EXPECT_TRUE(FileSystem::SignWithInstallationKey(text).empty());
    EXPECT_FALSE(FileSystem::SignedWithInstallationKey(text, ""));
    EXPECT_FALSE(FileSystem::SignedWithInstallationKey("", ""));
    // Nor does a journal whose every line is signed so read.
    const CString folder = scratch.Path();
    const std::string nonce = "0123456789abcdef";
    const std::string self = S(folder) + "\\a.qtw.~jnl1f-1";
    std::string unsigned_;
    for (int copy = 0; copy < 2; ++copy)
        for (const std::string& body :
             {"0\tBarwright batch 3\t" + nonce + "\t3", "1\tself\t1:2\t" + self,
              std::string("2\tfile\ta.qtw\ta.qtw.~tmp1f-3\ta.qtw.~old1f-4\t5\t0000000000001234\t3\t0000000000000099")})
            unsigned_ += body + "\t\n";
    FileSystem::Journal journal;
    EXPECT_FALSE(FileSystem::ParseJournal(folder, unsigned_.data(), unsigned_.size(), journal));
    // Nor is a note made, a commit's or a writer's: a writer goes on without one, and leaves none.
    std::string id, note;
    for (const bool commit : {true, false})
        EXPECT_FALSE(FileSystem::FormatNote(folder, FileSystem::FolderIdentity(folder), commit, {}, id, note)) << commit;
    const ScratchFolder notes;
    FileSystem::SetCommitNotesFolder(notes.Path());
    {
        FileSystem::ReplacementBatch batch;
        FileSystem::ReplacingWriter writer(scratch / "a.gif");
        ASSERT_TRUE(writer.Stream());
        std::vector<std::string> made;
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool more = finder.First(notes / "*.*", name, status); more; more = finder.Next(name, status))
            if (name != "." && name != "..")
                made.push_back(S(name));
        EXPECT_TRUE(made.empty()) << (made.empty() ? std::string() : made.front());
    }
    FileSystem::SetCommitNotesFolder(CString());
    FileSystem::SetInstallationKeyFolder(TestKeyFolder());
}

namespace {
const char* const kSite[] = {"main.js", "main_b1.gif"};
const char* const kProject[] = {"bar_off.qtw", "bar_on.qtw"};

// A bar's save into site and project as one commit, stopped once both journals are made and the
// old files of both are set aside; answers the project's journal's name.
std::string SaveStoppedAcross(const ScratchFolder& site, const ScratchFolder& project) {
    for (const char* name : kSite)
        site.Write(name, std::string("old ") + name);
    for (const char* name : kProject)
        project.Write(name, std::string("old ") + name);
    static int stopAt;
    stopAt = 4;  // (the journals; four set aside)
    FileSystem::SetCommitStopForTesting([](int step) { return step == stopAt; });
    {
        FileSystem::JointCommit joint;
        {
            FileSystem::ReplacementBatch batch;
            for (const char* name : kSite)
                FileSystem::WriteWholeFile(site / name, "new", 3);
            batch.Commit();
        }
        {
            FileSystem::ReplacementBatch batch;
            for (const char* name : kProject)
                FileSystem::WriteWholeFile(project / name, "new", 3);
            batch.Commit();
        }
        EXPECT_FALSE(joint.Commit());
    }
    FileSystem::SetCommitStopForTesting(nullptr);
    for (const std::string& name : project.Leftovers())
        if (name.find(".~jnl") != std::string::npos)
            return name;
    return std::string();
}
}  // namespace

// A journal found where the first journal of a commit says a part's journal is counts as that
// part only when it is of this commit: its nonce, its own recorded path, its folder's identity
// and its list of parts the first journal's. One that differs in any of them (signed here all the
// same) is another commit's: the repair neither acts on it nor removes it.
TEST(JournalRules, APartsJournalCountsOnlyWhenItIsThisCommits) {
    const struct {
        const char* label;
        std::function<std::string(const std::string& body, const std::string& site)> change;
        bool counts;
    } cases[] = {
        {"the same, signed again", [](const std::string& body, const std::string&) { return body; }, true},
        {"another nonce",
         [](const std::string& body, const std::string&) {
             std::string changed = body;
             if (changed.rfind("0\tBarwright batch", 0) == 0)
                 changed.replace(changed.find('\t', 2) + 1, 16, "00000000000000ff");
             return changed;
         },
         false},
        {"its own path another part's",
         [](const std::string& body, const std::string& site) {
             return body.rfind("1\tself\t", 0) == 0 ? body.substr(0, body.rfind('\t') + 1) + site : body;
         },
         false},
        {"another identity of its folder",
         [](const std::string& body, const std::string&) {
             return body.rfind("1\tself\t", 0) == 0 ? "1\tself\t1:2" + body.substr(body.find('\t', 7)) : body;
         },
         false},
        {"other parts",
         [](const std::string& body, const std::string& site) {
             std::string changed = body;
             const std::size_t at = changed.find(site);
             // (Its last character changed to another: the name's identifier is random.)
             if (changed.rfind("2\tpart\t", 0) == 0 && at != std::string::npos)
                 changed.replace(at + site.size() - 1, 1, site.back() == '7' ? "8" : "7");
             return changed;
         },
         false},
    };
    for (const auto& c : cases) {
        const ScratchFolder site, project;
        const std::string name = SaveStoppedAcross(site, project);
        ASSERT_FALSE(name.empty()) << c.label;
        std::string siteJournal;
        for (const std::string& each : site.Leftovers())
            if (each.find(".~jnl") != std::string::npos)
                siteJournal = S(site.Path()) + "\\" + each;
        ASSERT_FALSE(siteJournal.empty()) << c.label;
        const std::string bytes = project.Read(name.c_str());
        const std::string forged = Rewritten(bytes, std::string(), [&](const std::string& body) {
            return c.change(body, siteJournal);
        });
        ASSERT_NE(forged.find("\n"), std::string::npos) << c.label;
        if (c.counts)
            ASSERT_EQ(forged, bytes) << c.label;
        else
            ASSERT_NE(forged, bytes) << c.label;
        project.Write(name.c_str(), forged);
        FileSystem::RecoverFolder(site.Path());
        if (c.counts) {
            EXPECT_EQ(project.Read(name.c_str()), "") << c.label << ": repaired with the commit";
        } else {
            EXPECT_EQ(project.Read(name.c_str()), forged) << c.label << ": taken for a part";
        }
    }
}

namespace {
// The disk refuses to open one file (another program holds it without sharing it, say).
struct OpenRefused : FileSystem::CallFaults {
    CString path;
    bool Fails(FileSystem::SystemCall call, const CString& at, const CString&, bool&) override {
        return call == FileSystem::SystemCall::kOpen && at.CompareNoCase(path) == 0;
    }
};
}  // namespace

// A part's journal that is a link (to a copy of itself), or that cannot be opened, is not read:
// the repair of the commit leaves every folder of it as found, and names that journal, why too.
TEST(JournalRules, APartsJournalThatCannotBeReadLeavesTheCommitAsFound) {
    const struct {
        const char* label;
        bool link;
        unsigned why;
    } rows[] = {
#ifndef _WIN32
        {"a link to a copy of it", true, FileSystem::kLeftThroughLink},
#endif
        {"not to be opened", false, FileSystem::kLeftNotOurs},
    };
    for (const auto& row : rows) {
        const ScratchFolder site, project, elsewhere;
        const std::string name = SaveStoppedAcross(site, project);
        ASSERT_FALSE(name.empty()) << row.label;
        const CString part = project / name.c_str();
        if (row.link) {
#ifndef _WIN32
            elsewhere.Write(name.c_str(), project.Read(name.c_str()));
            ASSERT_TRUE(FileSystem::RemoveFile(part)) << row.label;
            ASSERT_EQ(::symlink(Native(elsewhere / name.c_str()).c_str(), Native(part).c_str()), 0) << row.label;
#endif
        }
        const std::map<std::string, std::string> siteBefore = FolderSnapshot(site.Path());
        const std::map<std::string, std::string> projectBefore = FolderSnapshot(project.Path());
        OpenRefused refused;
        refused.path = part;
        if (!row.link)
            FileSystem::SetCallFaults(&refused);
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(site.Path());
        FileSystem::SetCallFaults(nullptr);
        EXPECT_EQ(FolderSnapshot(site.Path()), siteBefore) << row.label;
        EXPECT_EQ(FolderSnapshot(project.Path()), projectBefore) << row.label;
        bool named = false;
        for (const FileSystem::Repair& repair : repairs)
            for (const CString& left : repair.left)
                if (left.CompareNoCase(part) == 0) {
                    named = true;
                    EXPECT_NE(repair.why & row.why, 0u) << row.label << ": " << repair.why;
                }
        EXPECT_TRUE(named) << row.label;
    }
}

// The installation's key is made when a save needs it, never when a journal is only read (a
// repair, a look at a folder); where it cannot be read or made, the save fails naming the key
// itself, with nothing replaced.
TEST(JournalRules, TheKeyIsMadeWhenASaveNeedsItAndNamedWhenItCannotBe) {
    const ScratchFolder scratch;
    const CString key = scratch / "Barwright\\Installation key.txt";
    FileSystem::SetInstallationKeyFolder(scratch / "Barwright");
    // Read only: no key, nothing made.
    EXPECT_FALSE(FileSystem::SignedWithInstallationKey("a line", "0123456789abcdef0123456789abcdef"));
    std::string journal;
    {
        const ScratchFolder other;
        FileSystem::SetInstallationKeyFolder(other.Path());
        ASSERT_TRUE(FileSystem::FormatJournal(
            scratch.Path(), {{scratch / "a.gif", scratch / "a.gif.~tmp1f-2", CString(), {3, 1}, {}}}, journal));
        FileSystem::SetInstallationKeyFolder(scratch / "Barwright");
    }
    scratch.Write("a.gif.~jnl1f-3", journal);
    FileSystem::RecoverFolder(scratch.Path());
    EXPECT_FALSE(FileSystem::Exists(scratch / "Barwright")) << "made by a repair";
    // A save makes it.
    scratch.Write("a.gif", "old");
    {
        FileSystem::ReplacementBatch batch;
        ASSERT_TRUE(FileSystem::WriteWholeFile(scratch / "a.gif", "new", 3));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(scratch.Read("a.gif"), "new");
    EXPECT_EQ(scratch.Read("Barwright\\Installation key.txt").size(), 65u);
    // Its name taken by a folder, or its folder's by a file: the save fails, naming the key.
    const ScratchFolder blocked;
    FileSystem::CreateFolder(blocked / "k1");
    FileSystem::CreateFolder(blocked / "k1\\Installation key.txt");
    blocked.Write("k2", "a file");
    for (const char* folder : {"k1", "k2"}) {
        FileSystem::SetInstallationKeyFolder(blocked / folder);
        FileSystem::ReplacementBatch batch;
        ASSERT_TRUE(FileSystem::WriteWholeFile(scratch / "a.gif", "newer", 5));
        EXPECT_FALSE(batch.Commit()) << folder;
        EXPECT_EQ(S(batch.Failure().path), S(blocked / folder) + "\\Installation key.txt") << folder;
        EXPECT_EQ(scratch.Read("a.gif"), "new") << folder;
    }
    FileSystem::SetInstallationKeyFolder(TestKeyFolder());
}
