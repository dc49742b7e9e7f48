// What a repair tells: the lines of its box, in the words of what was cut short (a save, or a
// copy of the template library); and the repairs a start could not tell, kept for the next one:
// what is written reads back whole, a file damaged anywhere gives the messages before the damage
// and never more than its bounds, and an empty list leaves no file behind.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/FileSeams.h"
#include "tests/util/TestSupport.h"
#include "util/FolderRepair.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacementJournal.h"
#include "util/RepairsToTell.h"

namespace {

// Anything but this exact first line makes ParseRepairsToTell give no messages, even when sound
// entries follow.
const char kHeader[] = "Barwright repairs to tell 1\n";

// Builds one entry as the file holds it: id, a space, the list's length in bytes, a line end, the
// list, a line end. The length leaves out the closing line end, so Entry(0, "abc") is "0 3", a
// line end, "abc" and a line end.
std::string Entry(unsigned id, const std::string& list)
{
    return std::to_string(id) + " " + std::to_string(list.size()) + "\n" + list + "\n";
}

}  // namespace

TEST(RepairsToTell, AFileGivesTheMessagesBeforeAnyDamage)
{
    // This list has a line end inside it, so a reader must go by the length (57 here) and not stop
    // at the first line end.
    const std::string first = Entry(33331, "C:\\Site\\ news.html, main.js\nRemoved from C:\\Site\\ old.gif");
    const std::string second = Entry(33333, "Left as found in C:\\Links\\");
    // Each row damages the file in one place and gives the number of messages that survive. The
    // second entry is 36 bytes: 9 for its "33333 26" line, 26 of list and the closing line end.
    // Cutting 5 bytes leaves 22 of the 26; cutting 1 leaves the list whole but not closed, and
    // that is refused too. In the last row three bytes are taken as the list, "d" stands where the
    // line end belongs, and reading stops there: the sound entry after it is not looked for.
    const struct {
        const char* what;
        std::string bytes;
        std::size_t messages;
    } cases[] = {
        {"whole", kHeader + first + second, 2},
        {"another header", "Barwright repairs to tell 2\n" + first, 0},
        {"cut inside the second list", kHeader + first + second.substr(0, second.size() - 5), 1},
        {"cut before the second list's line end", kHeader + first + second.substr(0, second.size() - 1), 1},
        {"a length past the end", kHeader + std::string("33331 9999\nshort\n"), 0},
        {"a length over the bound", kHeader + std::string("33331 99999999\n"), 0},
        {"no id", kHeader + std::string(" 5\nabcde\n"), 0},
        {"id 0", kHeader + Entry(0, "abc"), 0},
        {"an id past the string ids", kHeader + Entry(70000, "abc"), 0},
        {"a NUL in the list", kHeader + first + Entry(33332, std::string("a\0b", 3)), 1},
        {"a list longer than it says", kHeader + std::string("33331 3\nabcdef\n") + second, 0},
    };
    for (const auto& each : cases) {
        const std::vector<RepairMessage> messages = ParseRepairsToTell(each.bytes);
        EXPECT_EQ(each.messages, messages.size()) << each.what;
        // The rows that yield any message all begin with the same sound entry, so it must come
        // back unchanged whatever follows it.
        if (!messages.empty()) {
            EXPECT_EQ(33331u, messages[0].messageId) << each.what;
            EXPECT_STREQ("C:\\Site\\ news.html, main.js\nRemoved from C:\\Site\\ old.gif", messages[0].list.GetString())
                << each.what;
        }
    }
    // However many a file names, no more than the bound are believed.
    std::string many = kHeader;
    // These entries are all sound, so only the bound can reduce the count; the file is cut down to
    // it, not refused as a whole.
    for (std::size_t i = 0; i < kMaxRepairsToTell + 5; ++i)
        many += Entry(33331, "x");
    EXPECT_EQ(kMaxRepairsToTell, ParseRepairsToTell(many).size());
}

TEST(RepairsToTell, WhatIsKeptReadsBackAndNothingLeftRemovesTheFile)
{
    ScratchFolder dir;
    const CString path = dir / "RepairsToTell.txt";
    std::vector<RepairMessage> kept(2);
    kept[0].messageId = 33332;
    kept[0].list = "C:\\Projects\\Default\\ bar_off.qtw, bar_on.qtw";
    kept[1].messageId = 33333;
    // A backslash right before a line end must come back as it is: the list is stored as plain
    // bytes with no escaping to trip over.
    kept[1].list = "Left as found in C:\\Links\\\nThis list is kept in C:\\notes.txt";
    ASSERT_TRUE(SaveRepairsToTell(path, kept));
    const std::vector<RepairMessage> read = LoadRepairsToTell(path);
    // Fatal, because the loop below indexes both messages.
    ASSERT_EQ(2u, read.size());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(kept[i].messageId, read[i].messageId);
        EXPECT_STREQ(kept[i].list.GetString(), read[i].list.GetString());
    }
    // Saving an empty list succeeds by removing the file, and loading from the path afterwards
    // gives an empty list, not a failure. A start with nothing to tell therefore needs no special
    // case.
    EXPECT_TRUE(SaveRepairsToTell(path, {}));
    EXPECT_FALSE(CFileUtils::FileExists(path));
    EXPECT_TRUE(LoadRepairsToTell(path).empty());
    EXPECT_TRUE(dir.Leftovers().empty());
}

// Every line of a repair's list speaks of what was cut short: a save as it always has, a copy
// of the template library (its journal says so) as the copy, in each form that names it: put
// right in one folder and not in another, back or completed, and left as found for each reason.
TEST(RepairTell, EachLineSpeaksOfTheSaveOrOfTheLibrarysCopy)
{
    // The shapes a repair's list can take here: put back to the earlier version in one folder
    // while another was not reached, completed with the new version in the same situation, or not
    // touched at all.
    enum Form { kBackInPart, kCompletedInPart, kLeft };
    const struct {
        Form form;
        bool copy;
        // The whole expected text, so any change of wording in RepairFileList has to be made here
        // too. In the rows for the library, "copy" means the interrupted operation itself; a
        // copied folder or record is therefore called a "duplicate", and "saves into it" becomes
        // "writes into it".
        const char* text;
    } rows[] = {
        {kBackInPart, false,
         "In C:\\site: the earlier version of bar.js\n"
         "Not found where it was expected: C:\\project\n"
         "What to do: a folder of this save that was not found where it was expected needs nothing if it was "
         "deleted. If it was moved or renamed, Barwright puts it right the same way when it next saves into it, "
         "or starts with it, where it is now."},
        {kBackInPart, true,
         "In C:\\site: the library's earlier version of bar.js\n"
         "Not found where it was expected: C:\\project\n"
         "What to do: a folder of this copy that was not found where it was expected needs nothing if it was "
         "deleted. If it was moved or renamed, Barwright puts it right the same way when it next writes into it, "
         "or starts with it, where it is now."},
        {kCompletedInPart, false,
         "In C:\\site: the save's version of bar.js\n"
         "Another folder stands where this save's folder was expected: C:\\project\n"
         "What to do: a folder of this save that was not found where it was expected needs nothing if it was "
         "deleted. If it was moved or renamed, Barwright puts it right the same way when it next saves into it, "
         "or starts with it, where it is now."},
        {kCompletedInPart, true,
         "In C:\\site: the copy's version of bar.js\n"
         "Another folder stands where this copy's folder was expected: C:\\project\n"
         "What to do: a folder of this copy that was not found where it was expected needs nothing if it was "
         "deleted. If it was moved or renamed, Barwright puts it right the same way when it next writes into it, "
         "or starts with it, where it is now."},
        {kLeft, false,
         "Left as found in C:\\site: bar.js.~jnl0123456789abcdef\n"
         "Why: a file of this save was changed, moved or replaced after the save was cut short, and putting the "
         "save right would overwrite it.\n"
         "What to do: keep the version of each file you want under its own name and delete the other versions; or "
         "move the file in the way elsewhere and start Barwright again, which then puts the save right.\n"
         "Why: its files do not show how far the save got (its record may have been restored or copied on its "
         "own).\n"
         "What to do: check the files beside it; delete the record once you no longer need it.\n"
         "Why: its record cannot be read as one this installation wrote (it is damaged, of an earlier version, or "
         "written with another key: a copy, or the program's settings folder replaced).\n"
         "What to do: check the files beside it; delete the record once you no longer need it.\n"
         "Why: its record was written in another folder or under another name (this one is a copy or a restore of "
         "it).\n"
         "What to do: check the files beside it; delete the record once you no longer need it.\n"
         "Why: two copies of the same save's folders would be put right two ways.\n"
         "What to do: keep the copy you want; delete the records of the other."},
        {kLeft, true,
         "Left as found in C:\\site: bar.js.~jnl0123456789abcdef\n"
         "Why: a file of this copy was changed, moved or replaced after the copy was cut short, and putting the "
         "copy right would overwrite it.\n"
         "What to do: keep the version of each file you want under its own name and delete the other versions; or "
         "move the file in the way elsewhere and start Barwright again, which then puts the copy right.\n"
         "Why: its files do not show how far the copy got (its record may have been restored or duplicated on its "
         "own).\n"
         "What to do: check the files beside it; delete the record once you no longer need it.\n"
         "Why: its record cannot be read as one this installation wrote (it is damaged, of an earlier version, or "
         "written with another key: a duplicate of its folder, or the program's settings folder replaced).\n"
         "What to do: check the files beside it; delete the record once you no longer need it.\n"
         "Why: its record was written in another folder or under another name (this one is a duplicate or a "
         "restore of it).\n"
         "What to do: check the files beside it; delete the record once you no longer need it.\n"
         "Why: a folder of this copy and a duplicate of that folder would be put right two ways.\n"
         "What to do: keep the one you want; delete the records of the other."},
    };
    for (const auto& row : rows) {
        FileSystem::Repair repair;
        // The same identifier ends the journal names below, after ".~jnl".
        repair.commit = "0123456789abcdef";
        if (row.copy)
            repair.what = FileSystem::kCommitOfLibraryCopy;
        // A repair left as found fills only the journal's path and the reasons. The reasons are
        // bits of one mask, and with all five set the text must give five pairs of "Why" and "What
        // to do", in the order the bits are named here.
        if (row.form == kLeft) {
            repair.left.push_back("C:\\site\\bar.js.~jnl0123456789abcdef");
            repair.why = FileSystem::kLeftChanged | FileSystem::kLeftUnsettled | FileSystem::kLeftNotOurs |
                         FileSystem::kLeftElsewhere | FileSystem::kLeftDisagree;
        } else {
            repair.acted = true;
            // Finished means the new version was put in place in the folders that were reached;
            // otherwise they went back to the earlier one. The version and the file list of the
            // folder below have to agree with this flag.
            repair.finished = row.form == kCompletedInPart;
            repair.read.resize(1);
            repair.read[0].folder = "C:\\site";
            // The folder carries the kind of operation as well as the repair does, because
            // ReadLine words its line from a FolderRead alone.
            repair.read[0].what = repair.what;
            repair.read[0].version = repair.finished ? FileSystem::FolderRead::kSaves : FileSystem::FolderRead::kEarlier;
            (repair.finished ? repair.read[0].saves : repair.read[0].earlier).push_back("bar.js");
            // A journal's path goes in, but the text names only its folder, C:\project. If that
            // folder is also in otherThere, as in the completed rows, the line says that another
            // folder stands there, and the "Not found" line is left out.
            repair.unreached.push_back("C:\\project\\bar_off.qtw.~jnl0123456789abcdef");
            if (row.form == kCompletedInPart)
                repair.otherThere.push_back("C:\\project");
        }
        EXPECT_EQ(S(FileSystem::RepairFileList(repair, 4000)), row.text) << row.form << (row.copy ? " copy" : " save");
    }
}

// Where the files of a commit left as found are (a file of it changed since it was cut short), as
// its repair reads them from the folder: in the copy's words where the journal is the library's
// copy's, and a save's as ever. Stopped setting its old files aside, and putting its new ones in
// place.
namespace {
// The step at which the running row wants its commit cut short. StopAt receives nothing but the
// step number, so the row's choice has to reach it through this variable; -1 matches no step.
int g_stopAt = -1;
bool StopAt(int step) { return step == g_stopAt; }
}  // namespace

// Each row makes a real interrupted commit on disk, lets another program write one of its files,
// and runs the real recovery. What is checked is thus read back from the folder and its journal,
// not from a Repair filled in by hand as in the test above.
TEST(RepairTell, WhereTheFilesOfACopyLeftAsFoundAreIsToldAsTheCopys)
{
    // The commit takes the files in this order, so step 1 sets a.kiq aside and step 4 puts the new
    // a.kiq in place.
    const char* const kNames[] = {"a.kiq", "b.kiq", "c.kiq"};
    const struct {
        // The stop comes once the step is done. After 1, a.kiq has gone to its "~old~" name, b.kiq
        // and c.kiq are still the old files, and all three new ones wait under "~tmp~" names.
        // After 4, all three old files are aside, the new a.kiq is in place, and only b.kiq and
        // c.kiq still have a "~tmp~".
        int stop;        // (0 the journal, 1-3 the old files aside, 4-6 the new ones in place)
        const char* what;
        // A file whose name is vacant at that stop: a.kiq after step 1, c.kiq after step 4. Going
        // back would have to overwrite what the other program wrote there, so the repair must
        // leave the folder alone.
        const char* changed;  // written by another program after the stop
        const char* state;    // the line of where the files are ("<>": the folder, "~old~": a working name)
    } rows[] = {
        {1, "", "a.kiq",
         "In <>: the earlier version of b.kiq, c.kiq; changed since the save: a.kiq; not in place: a.kiq (its "
         "earlier version is in a.kiq.~old~), a.kiq (the save's version is in a.kiq.~tmp~), b.kiq (the save's "
         "version is in b.kiq.~tmp~), c.kiq (the save's version is in c.kiq.~tmp~)"},
        {1, FileSystem::kCommitOfLibraryCopy, "a.kiq",
         "In <>: the library's earlier version of b.kiq, c.kiq; changed since the copy: a.kiq; not in place: a.kiq "
         "(its earlier version is in a.kiq.~old~), a.kiq (the copy's version is in a.kiq.~tmp~), b.kiq "
         "(the copy's version is in b.kiq.~tmp~), c.kiq (the copy's version is in c.kiq.~tmp~)"},
        {4, "", "c.kiq",
         "In <>: the save's version of a.kiq; changed since the save: c.kiq; not in place: a.kiq (its earlier "
         "version is in a.kiq.~old~), b.kiq (its earlier version is in b.kiq.~old~), b.kiq (the save's version is "
         "in b.kiq.~tmp~), c.kiq (its earlier version is in c.kiq.~old~), c.kiq (the save's version is in "
         "c.kiq.~tmp~)"},
        {4, FileSystem::kCommitOfLibraryCopy, "c.kiq",
         "In <>: the copy's version of a.kiq; changed since the copy: c.kiq; not in place: a.kiq (its earlier "
         "version is in a.kiq.~old~), b.kiq (its earlier version is in b.kiq.~old~), b.kiq (the "
         "copy's version is in b.kiq.~tmp~), c.kiq (its earlier version is in c.kiq.~old~), c.kiq (the "
         "copy's version is in c.kiq.~tmp~)"},
    };
    for (const auto& row : rows) {
        const std::string label = "stopped at " + std::to_string(row.stop) + (*row.what ? ", the library's copy" : ", a save");
        ScratchFolder dir;
        for (const char* name : kNames)
            dir.Write(name, std::string("old ") + name);
        g_stopAt = row.stop;
        FileSystem::SetCommitStopForTesting(StopAt);
        {
            // While the batch is open, WriteWholeFile only prepares the new files; the old ones
            // stay until Commit. The block ends the batch before the recovery, which then has only
            // the folder to go by.
            FileSystem::ReplacementBatch batch;
            // Has to come before Commit, as the recovery learns from the journal whose words to
            // use.
            batch.RecordAs(row.what);
            for (const char* name : kNames) {
                const std::string bytes = std::string("new ") + name;
                FileSystem::WriteWholeFile(dir / name, bytes.data(), bytes.size());
            }
            EXPECT_FALSE(batch.Commit()) << label;
        }
        // Lifted before the recovery, so that this is not stopped as well, and before the first
        // fatal check, so that a failing row cannot leave the stop set for later tests.
        FileSystem::SetCommitStopForTesting(nullptr);
        dir.Write(row.changed, "theirs");
        const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(dir.Path());
        ASSERT_EQ(repairs.size(), 1u) << label;
        // Equality, not a bit test: the changed file must be the only reason given.
        EXPECT_EQ(repairs[0].why, FileSystem::kLeftChanged) << label;
        ASSERT_EQ(repairs[0].read.size(), 1u) << label;
        const CString line = FileSystem::ReadLine(repairs[0].read[0]);
        // (Each working name's identifier, and the folder, as the row spells them.)
        std::string state = std::regex_replace(S(line), std::regex("\\.~(old|tmp)[0-9a-z]+"), ".~$1~");
        const std::string folder = S(dir.Path());
        // The line starts with "In ", three characters, so the folder's path must begin at offset
        // 3; only then is it replaced by "<>".
        ASSERT_EQ(state.compare(3, folder.size(), folder), 0) << label << ": " << state;
        state.replace(3, folder.size(), "<>");
        EXPECT_EQ(state, row.state) << label;
        // The list the box shows carries the line, and the copy's speaks of no save anywhere.
        const std::string list = S(FileSystem::RepairFileList(repairs[0], 4000));
        // Looks for the line as ReadLine gave it, with the real folder and identifiers, since the
        // list has not been through the replacements above.
        EXPECT_NE(list.find(S(line)), std::string::npos) << label << ": " << list;
        if (*row.what) {
            // Finds the word in any case and inside longer words such as "saved". The list
            // includes the scratch folder's path, so that path must not contain "save" either.
            EXPECT_EQ(std::regex_search(list, std::regex("save", std::regex::icase)), false) << label << ": " << list;
        }
    }
}
