// Rules of the file layer that no save or repair of the other tests reaches on its way: each
// case here is the smallest folder that shows the rule broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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

namespace layer_rules {
namespace {

// What a commit records of an entry, and what a repair compares with it: a plain file by its
// size and sum, a link as a link; anything else (a folder, nothing) records nothing, so no step
// of a repair ever takes a folder that came where a file or a link was.
TEST(LayerRules, AnEntryIsRecordedAsAFileOrALinkAndNothingElse) {
    ScratchFolder dir;
    dir.Write("a.gif", "bytes");
    FileSystem::CreateFolder(dir / "folder");
    FileSystem::CreateFolder(dir / "folder\\inside");
#ifndef _WIN32
    ASSERT_EQ(::symlink(Native(dir / "a.gif").c_str(), Native(dir / "link.gif").c_str()), 0);
#endif
    const struct {
        const char* name;
        bool recorded;
        std::int64_t size;
    } rows[] = {
        {"a.gif", true, 5},
        {"folder", false, 0},
        {"folder\\inside", false, 0},
        {"none.gif", false, 0},
#ifndef _WIN32
        {"link.gif", true, FileSystem::FileCheck::kLink},
#endif
    };
    for (const auto& row : rows) {
        FileSystem::FileCheck check;
        EXPECT_EQ(FileSystem::CheckEntry(dir / row.name, check), row.recorded) << row.name;
        if (row.recorded) {
            EXPECT_EQ(check.size, row.size) << row.name;
        }
    }
}

// A target made read-only while its writer ran is kept as it is at the commit (as the system keeps
// one it is asked to replace), and the writer says why.
TEST(LayerRules, ATargetMadeReadOnlyDuringItsWriteIsKept) {
    ScratchFolder dir;
    const CString target = dir.Write("page.htm", "old page");
    bool written;
    FileSystem::WriteFailure failure;
    {
        FileSystem::ReplacingWriter writer(target);
        ASSERT_TRUE(writer.Stream());
        std::fputs("new page", writer.Stream());
        std::filesystem::permissions(Native(target), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        written = writer.Commit();
        failure = writer.Failure();
    }
    std::filesystem::permissions(Native(target), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_FALSE(written);
    EXPECT_EQ(failure, FileSystem::WriteFailure::kReadOnly);
    EXPECT_EQ(dir.Read("page.htm"), "old page");
    EXPECT_TRUE(dir.Leftovers().empty());
}

// A save of two files stopped once its journal is on the disk, nothing moved yet.
void SaveStoppedAtItsJournal(const ScratchFolder& dir) {
    dir.Write("a.gif", "old a");
    dir.Write("b.gif", "old b");
    FileSystem::SetCommitStopForTesting([](int step) { return step == 0; });
    {
        FileSystem::ReplacementBatch batch;
        FileSystem::WriteWholeFile(dir / "a.gif", "new a", 5);
        FileSystem::WriteWholeFile(dir / "b.gif", "new b", 5);
        EXPECT_FALSE(batch.Commit());
    }
    FileSystem::SetCommitStopForTesting(nullptr);
}

bool JournalThere(const ScratchFolder& dir) {
    for (const std::string& name : dir.Leftovers())
        if (name.find(".~jnl") != std::string::npos)
            return true;
    return false;
}

// The disk refuses the removal of every temporary.
struct TemporariesStay : FileSystem::CallFaults {
    bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
        return call == FileSystem::SystemCall::kRemove && S(path).find(".~tmp") != std::string::npos;
    }
};

// A step of a repair that the disk refuses keeps the journal that speaks for it: the next repair
// takes that step, and only then does the journal go.
TEST(LayerRules, ARepairStepTheDiskRefusesKeepsItsJournal) {
    ScratchFolder dir;
    SaveStoppedAtItsJournal(dir);
    ASSERT_TRUE(JournalThere(dir));
    TemporariesStay faults;
    FileSystem::SetCallFaults(&faults);
    FileSystem::RecoverFolder(dir.Path());
    FileSystem::SetCallFaults(nullptr);
    EXPECT_TRUE(JournalThere(dir));
    FileSystem::RecoverFolder(dir.Path());
    EXPECT_EQ(dir.Read("a.gif"), "old a");
    EXPECT_EQ(dir.Read("b.gif"), "old b");
    EXPECT_TRUE(dir.Leftovers().empty());
}

// What nothing recorded of its bytes (a temporary cut short, named by the note of its writer)
// lets the remover take on a note's word alone: a plain file or an empty folder whose name carries
// an identifier of the program's. A user's file, a name of the earlier form (a process id, which
// only a journal's record of the bytes may clear), a link, are never taken so.
TEST(LayerRules, OnANotesWordAloneOnlyANameWithAnIdentifierGoes) {
    const ScratchFolder dir;
    const struct {
        const char* name;
        bool folder;
        bool link;
        bool goes;
    } rows[] = {
        {"a.gif.~tmpfa5b0vq023mteh66", false, false, true},
        {"d.~tmpfa5b0vq023mteh67", true, false, true},
        {"a.gif", false, false, false},
        {"a.gif.~tmp1f-3", false, false, false},
        {"e.~tmp1f-4", true, false, false},
        // Sixteen characters after the marker that no identifier is made of: the user's.
        {"a.gif.~tmpfa5b0vq023mtewxyz", false, false, false},
        {"a.gif.~tmpfa5b0vq023m-eh6_", false, false, false},
        {"d.~tmpfa5b0vq023m eh6!", true, false, false},
#ifndef _WIN32
        {"b.gif.~tmpfa5b0vq023mteh68", false, true, false},
#endif
    };
    dir.Write("kept.gif", "the user's");
    for (const auto& row : rows) {
        if (row.link) {
#ifndef _WIN32
            ASSERT_EQ(::symlink(Native(dir / "kept.gif").c_str(), Native(dir / row.name).c_str()), 0) << row.name;
#endif
        } else if (row.folder) {
            FileSystem::CreateFolder(dir / row.name);
        } else {
            dir.Write(row.name, "bytes");
        }
        EXPECT_EQ(FileSystem::ClearWorkingEntry(dir / row.name, FileSystem::FileCheck()), row.goes) << row.name;
        FileSystem::Status status;
        EXPECT_EQ(FileSystem::GetStatus(dir / row.name, status), !row.goes) << row.name;
    }
    EXPECT_EQ(dir.Read("kept.gif"), "the user's");
}

// A working name is a base, a marker and an identifier of the alphabet identifiers are made of
// (digits and the letters a to v, in either case on a disk that ignores case): sixteen characters
// of any other kind after a marker are a name of the user's.
TEST(LayerRules, AWorkingIdentifierIsOnlyOfItsOwnAlphabet) {
    const std::string made = FileSystem::NewWorkingId();
    const struct {
        std::string id;
        bool working;
    } rows[] = {
        {made, true},
        {"0123456789abcdef", true},
        {"ghijklmnopqrstuv", true},
        {"GHIJKLMNOPQRSTUV", true},
        {"0123456789abcdew", false},
        {"wxyzwxyzwxyzwxyz", false},
        {"0123456789abcde-", false},
        {"012345678_abcdef", false},
        {"01234567 9abcdef", false},
        {"0123456789ABCDEW", false},
        {"0123456789abcd\f", false},
    };
    for (const auto& row : rows) {
        std::string id;
        int base = -1;
        const CString name = CString("page.html.~tmp") + row.id.c_str();
        EXPECT_EQ(FileSystem::ParseWorkingName(name, ".~tmp", id, base), row.working) << row.id;
        if (row.working) {
            EXPECT_EQ(id, row.id);
            EXPECT_EQ(base, 9);
        }
        EXPECT_EQ(FileSystem::CarriesWorkingId(name), row.working) << row.id;
        EXPECT_EQ(FileSystem::CarriesWorkingId(CString("page.~old") + row.id.c_str() + ".html"), row.working) << row.id;
    }
}

// text with every line's body passed through change and signed again under this installation's
// key, with the nonce the changed header carries (whatever its length).
std::string Resigned(const std::string& text, const std::function<std::string(const std::string&)>& change) {
    std::vector<std::string> bodies;
    std::string nonce;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        bodies.push_back(change(line.substr(0, line.rfind('\t'))));
        if (bodies.back().rfind("0\tBarwright batch", 0) == 0) {
            const std::size_t from = bodies.back().find('\t', 2) + 1;
            nonce = bodies.back().substr(from, bodies.back().find('\t', from) - from);
        }
    }
    std::string out;
    for (const std::string& body : bodies)
        out += body + "\t" + FileSystem::SignWithInstallationKey(nonce + "\t" + body) + "\n";
    return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A journal is read only in the forms the program writes: each field changed out of its form and
// the whole signed again (as only this installation could) is no journal, and so moves nothing.
TEST(LayerRules, AJournalSignedHereIsReadOnlyInItsOwnForms) {
    const ScratchFolder scratch;
    const CString folder = scratch.Path();
    std::string text;
    ASSERT_TRUE(FileSystem::FormatJournal(
        folder,
        {{folder + "\\a.qtw", folder + "\\a.qtw.~tmp1f-3", folder + "\\a.qtw.~old1f-4", {5, 0x1234}, {3, 0x99}},
         {folder + "\\b.qtw", folder + "\\b.qtw.~tmp1f-5", folder + "\\b.qtw.~old1f-6", {7, 0x55}, {4, 0x66}}},
        text));
    std::string nonce;
    {
        FileSystem::Journal journal;
        ASSERT_TRUE(FileSystem::ParseJournal(folder, text.data(), text.size(), journal));
        nonce = journal.nonce;
        ASSERT_EQ(nonce.size(), 16u);
    }
    // The body of the record that starts with start, without its signature.
    const auto body = [&text](const std::string& start) {
        const std::size_t at = text.find(start);
        const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
        return at == std::string::npos ? std::string() : text.substr(at, text.rfind('\t', end) - at);
    };
    const std::string self = body("1\tself\t"), file = body("2\tfile\t");
    ASSERT_FALSE(self.empty());
    ASSERT_FALSE(file.empty());
    const struct {
        const char* label;
        std::string from, to;
    } cases[] = {
        {"the same, signed again", "", ""},
        {"a nonce one digit short", nonce, nonce.substr(1)},
        {"a nonce one digit long", nonce, nonce + "0"},
        {"a size with a leading zero", "\t5\t", "\t05\t"},
        {"a writer of nine digits", ".~tmp1f-3", ".~tmp00000001f-3"},
        {"a count followed by more", ".~tmp1f-3", ".~tmp1f-3x"},
        {"a target that climbs out", "file\ta.qtw\ta.qtw.~tmp1f-3\ta.qtw.~old1f-4",
         "file\t..\ta..~tmp1f-3\t..~old1f-4"},
        {"a target in the folder above", "file\ta.qtw\ta.qtw.~tmp1f-3\ta.qtw.~old1f-4",
         "file\t..\\a.qtw\t..\\a.qtw.~tmp1f-3\t..\\a.qtw.~old1f-4"},
        {"a target in a folder named .", "file\ta.qtw\ta.qtw.~tmp1f-3\ta.qtw.~old1f-4",
         "file\t.\\a.qtw\t.\\a.qtw.~tmp1f-3\t.\\a.qtw.~old1f-4"},
        {"a temporary of another target", "\ta.qtw.~tmp1f-3", "\tb.qtw.~tmp1f-3"},
        {"a file set aside as another", "\ta.qtw.~old1f-4", "\tb.qtw.~old1f-4"},
        {"one part, itself, in the file's place", file.substr(2), "part" + self.substr(6)},
    };
    for (const auto& c : cases) {
        const std::string changed =
            Resigned(text, [&](const std::string& body) { return c.from.empty() ? body : Replaced(body, c.from, c.to); });
        FileSystem::Journal journal;
        const bool read = FileSystem::ParseJournal(folder, changed.data(), changed.size(), journal);
        if (c.from.empty()) {
            EXPECT_EQ(changed, text);
            EXPECT_TRUE(read) << c.label;
        } else {
            EXPECT_NE(changed, text) << c.label;
            EXPECT_FALSE(read) << c.label;
        }
    }
}

// What a commit was (a copy of the template library) is read from one record of its own form:
// a word the program writes there, and nothing beside it; any other such record, signed here all
// the same, is no journal.
TEST(LayerRules, WhatACommitWasIsReadOnlyInItsOwnForm) {
    const ScratchFolder scratch;
    const CString folder = scratch.Path();
    FileSystem::JournalFrame frame;
    frame.nonce = "0123456789abcdef";
    frame.self = folder + "\\a.qtw.~jnl1f-2";
    frame.identity = "12ab";
    frame.what = FileSystem::kCommitOfLibraryCopy;
    std::string text;
    ASSERT_TRUE(FileSystem::FormatJournal(
        folder, frame, {{folder + "\\a.qtw", folder + "\\a.qtw.~tmp1f-3", CString(), {5, 0x1234}, {}}}, text));
    const std::string record = "what\tlibrary-copy";
    ASSERT_NE(text.find(record), std::string::npos);
    const struct {
        const char* label;
        std::string to;  // the record's body instead
    } cases[] = {
        {"the same, signed again", record},
        {"a word in capitals", "what\tLibrary-copy"},
        {"no word", "what\t"},
        {"a field more", record + "\tx"},
    };
    for (const auto& c : cases) {
        const std::string changed = Resigned(text, [&](const std::string& body) { return Replaced(body, record, c.to); });
        FileSystem::Journal journal;
        const bool read = FileSystem::ParseJournal(folder, changed.data(), changed.size(), journal);
        EXPECT_EQ(read, c.to == record) << c.label;
        EXPECT_EQ(journal.what, read ? FileSystem::kCommitOfLibraryCopy : "") << c.label;
    }
}

// A journal's record of another part's file names one of the parts it lists, by its place.
TEST(LayerRules, AnotherPartsFileNamesOneOfTheJournalsParts) {
    const ScratchFolder scratch;
    const CString folder = scratch.Path();
    std::vector<FileSystem::JournalEntry> entries;
    for (const char* name : {"a", "b", "c", "d"})
        entries.push_back({folder + "\\" + name + ".qtw", folder + "\\" + name + ".qtw.~tmp1f-3",
                           folder + "\\" + name + ".qtw.~old1f-4", {5, 0x1234}, {3, 0x99}});
    std::string text;
    ASSERT_TRUE(FileSystem::FormatJournal(folder, entries, text));
    const std::size_t at = text.find("1\tself\t");
    ASSERT_NE(at, std::string::npos);
    const std::string self = text.substr(at + 6, text.rfind('\t', text.find('\n', at)) - at - 6);
    const std::string path = self.substr(self.rfind('\t') + 1);
    const std::string other = self.substr(0, self.rfind('\t') + 1) +
                              path.substr(0, path.rfind('\\')) + "\\other" + path.substr(path.rfind('\\'));
    const struct {
        const char* part;
        bool read;
    } rows[] = {{"1", true}, {"2", false}};
    for (const auto& row : rows) {
        const std::string changed = Resigned(text, [&](const std::string& body) {
            if (body.rfind("2\tfile\t", 0) == 0)
                return "2\tpart" + self;
            if (body.rfind("3\tfile\t", 0) == 0)
                return "3\tpart" + other;
            return Replaced(body, "4\tfile\t", std::string("4\tof\t") + row.part + "\t");
        });
        FileSystem::Journal journal;
        EXPECT_EQ(FileSystem::ParseJournal(folder, changed.data(), changed.size(), journal), row.read) << row.part;
    }
}

// Of the journals left in a folder the user is told of only those no running commit holds: a
// journal held (here by this process, as a commit holds its own) is a running commit's, whatever
// its name says of its writer; the same journal let go is named.
TEST(LayerRules, AJournalARunningCommitHoldsIsNotNamedAsLeft) {
    for (const char* name : {"page.htm.~jnlfffffff0-2", "index.html.~jnl104-1"}) {
        const ScratchFolder dir;
        dir.Write(name, "a journal");
        const CString path = dir.Path() + "\\" + name;
        std::string bytes;
        bool live = false;
        const std::intptr_t held = FileSystem::HoldJournal(path, bytes, live);
        ASSERT_TRUE(held) << name;
        EXPECT_TRUE(FileSystem::NameJournalsLeftIn(dir.Path()).empty()) << name;
        FileSystem::ReleaseHeldJournal(held, path, false);
        EXPECT_EQ(FileSystem::NameJournalsLeftIn(dir.Path()).size(), 1u) << name;
    }
}

// A writer's note is read only as the program writes it: its name the identifier alone, its lines
// whole and in order, of its own kind, naming plain names of its folder. Each case below is signed
// under this installation's key (as only this installation could), and none clears the file that
// the note as made clears.
TEST(LayerRules, AWritersNoteIsReadOnlyInItsOwnForm) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* label;
        std::function<void(Lines& lines, std::vector<std::size_t>& index, std::string& ending)> change;
        bool clears;
    } cases[] = {
        {"as made", [](Lines&, std::vector<std::size_t>&, std::string&) {}, true},
        {"a name longer than its identifier",
         [](Lines&, std::vector<std::size_t>&, std::string& ending) { ending = "x.work"; }, false},
        {"a line out of its place", [](Lines&, std::vector<std::size_t>& index, std::string&) { index[2] = 3; },
         false},
        {"a kind of no note", [](Lines& lines, std::vector<std::size_t>&, std::string&) {
             lines[0] = Replaced(lines[0], "\twork", "\tother");
         }, false},
        {"a commit's note under a writer's ending", [](Lines& lines, std::vector<std::size_t>&, std::string&) {
             lines[0] = Replaced(lines[0], "\twork", "\tcommit");
         }, false},
        {"a name in a folder below", [](Lines& lines, std::vector<std::size_t>&, std::string&) {
             lines[2] = Replaced(lines[2], "name\t", "name\tsub\\");
         }, false},
    };
    for (const auto& c : cases) {
        const ScratchFolder notes, site;
        FileSystem::CreateFolder(site / "sub");
        const std::string name = "a.gif.~tmp" + FileSystem::NewWorkingId();
        const CString top = site.Write(name.c_str(), "cut short");
        const CString below = site.Write(("sub\\" + name).c_str(), "cut short");
        std::string id, text;
        ASSERT_TRUE(FileSystem::FormatNote(site.Path(), FileSystem::FolderIdentity(site.Path()), false,
                                           {{CString(name.c_str()), FileSystem::FileCheck()}}, id, text));
        Lines lines;
        std::vector<std::size_t> index;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            std::size_t i = 0;
            std::string fields;
            ASSERT_TRUE(FileSystem::ReadSignedLine(id, text.substr(at, end - at), i, fields));
            lines.push_back(fields);
            index.push_back(i);
        }
        ASSERT_EQ(lines.size(), 3u);
        std::string ending = ".work";
        c.change(lines, index, ending);
        std::string changed;
        for (std::size_t i = 0; i < lines.size(); ++i)
            changed += FileSystem::SignedLine(id, index[i], lines[i]);
        notes.Write((id + ending).c_str(), changed);
        FileSystem::SetCommitNotesFolder(notes.Path());
        FileSystem::RecoverNotedFolders();
        FileSystem::SetCommitNotesFolder(CString());
        EXPECT_EQ(FileSystem::Exists(top), !c.clears) << c.label;
        EXPECT_TRUE(FileSystem::Exists(below)) << c.label;
    }
}

// A writer's note names only the working files of its own folder: a name in another folder given
// to it is neither noted nor recorded, so the next start clears nothing of that name in the
// note's folder.
TEST(LayerRules, AWorkingNameIsNotedOnlyInItsOwnFoldersNote) {
    const ScratchFolder notes, site, other;
    FileSystem::SetCommitNotesFolder(notes.Path());
    CString note;
    ASSERT_TRUE(FileSystem::WriteWorkingNote(site.Path(), note));
    ASSERT_FALSE(note.IsEmpty());
    const std::string noted = "a.gif.~tmp" + FileSystem::NewWorkingId();
    const std::string recorded = "b.gif.~tmp" + FileSystem::NewWorkingId();
    EXPECT_FALSE(FileSystem::NoteWorkingName(note, other / noted.c_str()));
    FileSystem::RecordWorkingName(note, other / recorded.c_str(), {6, 0x5678});
    const CString bySameName[] = {site.Write(noted.c_str(), "cut short"), site.Write(recorded.c_str(), "whole!")};
    FileSystem::LetGoOfWorkingNote(note, false);
    FileSystem::RecoverNotedFolders();
    FileSystem::SetCommitNotesFolder(CString());
    for (const CString& path : bySameName)
        EXPECT_TRUE(FileSystem::Exists(path)) << S(path);
}

// A file that a commit cut short names stays as the repair left it while that commit's journal is
// in its folder or a folder above (a library copy's journal lies in the templates folder and names
// the themes' files): no writer alone, no batch's file and no batch's removal replaces it, and the
// failure says why. A file the journal does not name, one with no journal above it, and one that
// only another installation's journal names (its repair moves nothing that does not answer its
// records) are written.
TEST(LayerRules, AFileAJournalLeftAsFoundNamesIsNotReplaced) {
    enum class Journal { kNone, kInFolder, kAbove, kOtherInstallation, kOtherFile };
    const struct {
        const char* label;
        Journal journal;
        bool written;
    } rows[] = {
        {"no journal", Journal::kNone, true},
        {"a journal in its folder naming it", Journal::kInFolder, false},
        {"a journal in the folder above naming it", Journal::kAbove, false},
        {"another installation's journal naming it", Journal::kOtherInstallation, true},
        {"a journal in its folder naming another file", Journal::kOtherFile, true},
    };
    enum class Way { kAlone, kInBatch, kRemoval };
    for (const auto& row : rows) {
        for (const Way way : {Way::kAlone, Way::kInBatch, Way::kRemoval}) {
            const std::string label = std::string(row.label) +
                                      (way == Way::kAlone ? ", alone" : way == Way::kInBatch ? ", in a batch" : ", removed");
            const ScratchFolder templates;
            FileSystem::CreateFolder(templates / "Buttons");
            const CString list = templates.Write("Buttons\\QTWTypes.twt", "another program's list");
            templates.Write("Buttons\\Other.kiq", "a template");
            // The journal's folder, and the file it names there.
            const CString folder = row.journal == Journal::kAbove ? templates.Path() : templates / "Buttons";
            const CString named = row.journal == Journal::kOtherFile ? templates / "Buttons\\Other.kiq" : list;
            if (row.journal != Journal::kNone) {
                std::string text;
                const ScratchFolder elsewhere;
                if (row.journal == Journal::kOtherInstallation)
                    FileSystem::SetInstallationKeyFolder(elsewhere.Path());
                const bool formatted = FileSystem::FormatJournal(
                    folder, {{named, named + ".~tmp1f-3", named + ".~old1f-4", {5, 0x1234}, {22, 0x99}}}, text);
                FileSystem::SetInstallationKeyFolder(TestKeyFolder());
                ASSERT_TRUE(formatted) << label;
                templates.Write(row.journal == Journal::kAbove ? "QTWTypes.twt.~jnl1-0" : "Buttons\\QTWTypes.twt.~jnl1-0",
                                text);
                // The old file it set aside, changed since by another program: its repair (the one
                // a batch's commit runs first, too) leaves it as found.
                templates.Write("Buttons\\QTWTypes.twt.~old1f-4", "set aside, changed since");
            }
            FileSystem::ClearLastWriteFailure();
            bool done = false;
            FileSystem::WriteFailure kind = FileSystem::WriteFailure::kNone;
            if (way == Way::kAlone) {
                done = FileSystem::WriteWholeFile(list, "the generation's list", 21);
                kind = FileSystem::LastWriteFailure().kind;
            } else {
                FileSystem::ReplacementBatch batch;
                if (way == Way::kInBatch)
                    FileSystem::WriteWholeFile(list, "the generation's list", 21);
                else
                    batch.AddRemoval(list);
                done = batch.Commit();
                kind = batch.Failure().kind;
            }
            EXPECT_EQ(done, row.written) << label;
            const std::string now = templates.Read("Buttons\\QTWTypes.twt");
            if (row.written) {
                EXPECT_EQ(now, way == Way::kRemoval ? "" : "the generation's list") << label;
                EXPECT_EQ(FileSystem::Exists(list), way != Way::kRemoval) << label;
            } else {
                EXPECT_EQ(now, "another program's list") << label;
                EXPECT_EQ(kind, FileSystem::WriteFailure::kHeldBack) << label;
                EXPECT_EQ(FileSystem::FailedWriteMessage(list, 0), FileSystem::kMsgHeldBack) << label;
            }
            EXPECT_EQ(templates.Read("Buttons\\Other.kiq"), "a template") << label;
        }
    }
}

}  // namespace
}  // namespace layer_rules
