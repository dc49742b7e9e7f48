/*
 * Checks how the difference between a base graphic and an edited one is carried over to other
 * graphics. The first tests merge records in memory with MergeMatching and MergePlain; the later
 * ones run ApplyChangesToProjectGraphics over style files on disk. There Project lays out three
 * saved graphics with their images, and FakeApplyHost supplies the edited record, plays back
 * scripted answers and notes questions and failures. Exported images are short texts that hold the
 * face colour, so a test reads from a file which record was exported. Each test sets up its fake
 * services before its first record, so they outlive the records.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "util/FileSystem.h"
#include "tests/FileSeams.h"
#include "document/DocumentFiles.h"
#include "document/Options.h"
#include "gallery/ProjectMerge.h"
#include "tests/document/FakeOptionsServices.h"
#include "tests/util/TestSupport.h"

namespace {

// A small graphic: three colours, a background and two picture textures, one story, a shadow.
COptions MakeGraphic(const char* text)
{
    COptions record;
    record.SetKiqFileName("Button.kiq");
    record.SetGraphicType(kGraphicButton);
    record.SetBaseSize(100, 40, 1.0);
    record.SetPixelSize(100, 40);
    record.SetStoryCount(1);
    record.SetStoryText(text, 0);
    record.SetFont("Arial", 0);
    record.SetColourCount(3, true);
    record.SetColourProperty(0, 0xFFFFFF, "Background", "Background", 0, 1, "Background");
    record.SetColourProperty(1, 0x0000FF, "Face", "Face", 1, 1, "Face");
    record.SetColourProperty(2, 0x00FF00, "Edge", "Edge", 2, 1, "Edge");
    record.SetTextureCount(3);
    record.SetTextureProperty(0, "", "Background", "Background", 0, "Flat", "M0");
    // The two pictures differ in both file name and matrix, so a test can tell from which slot a
    // merged value came.
    record.SetTextureProperty(1, "a.jpg", "Face", "Face texture", 1, "Bitmap", "M1");
    record.SetTextureProperty(2, "b.jpg", "Edge", "Edge texture", 2, "Bitmap", "M2");
    record.SetShadowOn(1);
    record.SetShadowDarkness(0.2f);
    record.SetShadowColour(0x404040);
    record.SetShadowOffset(3, 4);
    record.SetExportType(0);
    return record;
}

// Slot 0 pairs with slot 0 alone, and the other slots pair by the value they hold in the base. In
// the third case slot 0 is 0x000000, not the base's 0xFFFFFF, so it stays. Slot 1 holds 0xFFFFFF
// but is no background, so it stays too. Slot 2 holds the base's face value 0x0000FF and becomes
// 0xFF0000.
TEST(ProjectMergeTest, ColoursPairByValueAndTheBackgroundOnlyWithTheBackground)
{
    CFakeOptionsServices services;
    const COptions base = MakeGraphic("Home");
    COptions edited = MakeGraphic("Home");
    edited.SetColourPropertyValue(0, 0x00FFFF);  // new background
    edited.SetColourPropertyValue(1, 0xFF0000);  // face: blue to red

    struct Case {
        COLORREF member[3];
        COLORREF expected[3];
    } cases[] = {
        // Same colours: both changes go over.
        {{0xFFFFFF, 0x0000FF, 0x00FF00}, {0x00FFFF, 0xFF0000, 0x00FF00}},
        // The member swapped face and edge: its edge holds the base's face colour and follows it.
        {{0xFFFFFF, 0x00FF00, 0x0000FF}, {0x00FFFF, 0x00FF00, 0xFF0000}},
        // A member colour with the base's background value is not the background.
        {{0x000000, 0xFFFFFF, 0x0000FF}, {0x000000, 0xFFFFFF, 0xFF0000}},
    };
    for (const Case& c : cases) {
        for (bool matching : {true, false}) {
            // The merge writes into the member, so each mode starts from a new one.
            COptions member = MakeGraphic("Home");
            for (int i = 0; i < 3; ++i)
                member.SetColourPropertyValue(i, c.member[i]);
            // The result says whether the member was changed; in every case here at least the face
            // colour is carried over.
            EXPECT_TRUE(matching ? MergeMatching(member, base, edited) : MergePlain(member, base, edited));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(member.GetColourValue(i), c.expected[i]) << "colour " << i << (matching ? " matching" : " plain");
        }
    }
}

// The edit touches one property the member has also changed, the shadow colour, and two it has
// not, the font and bold. The modes may differ just on the first: matching compares the member
// with the base and keeps 0x998877, plain takes 0x102030.
TEST(ProjectMergeTest, MatchingKeepsTheMembersOwnChangesPlainTakesEveryEdit)
{
    CFakeOptionsServices services;
    const COptions base = MakeGraphic("Home");
    COptions edited = MakeGraphic("Home");
    edited.SetShadowColour(0x102030);
    edited.SetFont("Verdana", 0);
    edited.SetBold(1, 0);

    COptions mine = MakeGraphic("About");  // its own text
    mine.SetShadowColour(0x998877);       // and its own shadow colour
    COptions matched = mine, plain = mine;
    ASSERT_TRUE(MergeMatching(matched, base, edited));
    ASSERT_TRUE(MergePlain(plain, base, edited));

    EXPECT_EQ(matched.GetShadowColour(), 0x998877u);
    EXPECT_EQ(plain.GetShadowColour(), 0x102030u);
    for (const COptions* record : {&matched, &plain}) {
        EXPECT_EQ(S(record->GetStoryText(0)), "About");  // the edit did not change the text
        EXPECT_EQ(S(record->GetFont(0)), "Verdana");
        EXPECT_EQ(record->GetBold(0), 1);
        EXPECT_NE(record->GetFlags() & 0x2, 0);  // a style change is marked
    }

    // An edit of nothing changes nothing.
    COptions untouched = MakeGraphic("About");
    // The member's text differs from the base here, yet nothing is reported as changed: what
    // counts as an edit is base against edited, not member against base.
    EXPECT_FALSE(MergeMatching(untouched, base, base));
    EXPECT_FALSE(MergePlain(untouched, base, base));
}

// From 0.6 to 0.9 is a step of 0.3, so the member stays at 0.6. From 0.2 to 0.8 is a step of 0.6,
// so 0.8 arrives.
TEST(ProjectMergeTest, NumbersCloserThanHalfCountAsEqual)
{
    CFakeOptionsServices services;
    struct Case {
        float from, to;
        bool carried;
    } cases[] = {{0.6f, 0.9f, false}, {0.2f, 0.8f, true}};
    for (const Case& c : cases) {
        COptions base = MakeGraphic("Home");
        base.SetShadowDarkness(c.from);
        // Copying the base after its darkness is set leaves the darkness as the sole edit. The
        // member is a copy as well, so no change of its own can hold the edit back.
        COptions edited = base;
        edited.SetShadowDarkness(c.to);
        COptions member = base;
        MergeMatching(member, base, edited);
        EXPECT_EQ(member.GetShadowDarkness(), c.carried ? c.to : c.from) << c.from << " to " << c.to;
    }
}

// The edit is made in slot 1, where the base has a.jpg, but the member has a.jpg in slot 2. The
// new file name must therefore land in slot 2, and slot 1 must keep b.jpg with matrix M1.
TEST(ProjectMergeTest, TexturesPairByFileNameInBothModes)
{
    CFakeOptionsServices services;
    const COptions base = MakeGraphic("Home");
    COptions edited = MakeGraphic("Home");
    edited.SetTextureFileName(1, "a2.jpg");
    edited.SetTextureMatrix(1, "M1b");
    for (bool matching : {true, false}) {
        // The member shows the two pictures the other way round.
        COptions member = MakeGraphic("Home");
        member.SetTextureFileName(1, "b.jpg");
        member.SetTextureFileName(2, "a.jpg");
        ASSERT_TRUE(matching ? MergeMatching(member, base, edited) : MergePlain(member, base, edited));
        EXPECT_EQ(S(member.GetTextureFileName(1)), "b.jpg") << matching;
        EXPECT_EQ(S(member.GetTextureFileName(2)), "a2.jpg") << matching;
        // The member placed that picture its own way: the matching merge keeps it.
        EXPECT_EQ(S(member.GetTextureMatrix(2)), matching ? "M2" : "M1b") << matching;
        EXPECT_EQ(S(member.GetTextureMatrix(1)), "M1") << matching;
    }
}

// The program around a run: answers from a script, images written as small files, failures kept.
class FakeApplyHost : public CProjectApplyHost {
public:
    // The host keeps a reference, so the record must outlive it, and whatever the run does to the
    // current record is visible to the test afterwards.
    explicit FakeApplyHost(COptions& record) : m_record(record) {}
    COptions* GetCurrentRecord() override { return &m_record; }
    // Counts depth instead of setting a flag, so a missing or doubled EndWait leaves a value other
    // than 0 at the end of the run.
    void BeginWait() override { ++waits; }
    void EndWait() override { --waits; }
    // Every question is noted before the script is looked at, and an exhausted script answers
    // kMemberSave. A run that asks too often thus goes on and shows up in the size of asked. The
    // file name works both ways: a non-empty newName replaces the proposed one, an empty one
    // leaves it alone.
    int AskSaveMember(CString& fileName, CString& folder) override
    {
        EXPECT_EQ(waits, 0) << "the wait cursor is off while the user is asked";
        asked.push_back(S(fileName));
        if (answers.empty())
            return kMemberSave;
        // Copied out because pop_front destroys the entry before the return.
        const int answer = answers.front().answer;
        if (!answers.front().newName.empty())
            fileName = answers.front().newName.c_str();
        answers.pop_front();
        return answer;
    }
    // The text comes from the record passed in, not from the current one: a face of 0xFF0000 gives
    // "image ff0000", or "thumb ff0000" for a preview. The zero padding keeps the colour at six
    // digits, which the expected strings rely on.
    bool ExportImage(COptions& record, const CString& path, bool preview) override
    {
        CString text;
        text.Format("%s %06lx", preview ? "thumb" : "image", static_cast<unsigned long>(record.GetColourValue(1)));
        return FileSystem::WriteWholeFile(path, text.GetString(), static_cast<std::size_t>(text.GetLength()));
    }
    void ReportFailure(const CString& path) override { failures.push_back(S(path)); }

    struct Answer {
        int answer;
        std::string newName;
    };
    std::deque<Answer> answers;
    std::vector<std::string> asked;
    std::vector<std::string> failures;
    int waits = 0;

private:
    COptions& m_record;
};

// Three graphics of a project saved on disk, each with its image.
struct Project {
    // Declared before the other members, so it exists before them and is destroyed after them.
    CFakeOptionsServices services;
    FakeServices appServices;
    std::vector<CString> members;

    Project()
    {
        appServices.hasOperationsManager = true;
        services.WriteRootFile("Button.kiq", "template");
        for (const char* name : {"home", "about", "links"}) {
            COptions record = MakeGraphic(name);
            record.SetExportPathNameExt(services.RootFile((std::string("out\\") + name + ".gif").c_str()));
            // ExportImage can't produce this text, so a file that still holds it was not exported
            // again.
            services.WriteRootFile((std::string("out\\") + name + ".gif").c_str(), "old image");
            const CString path = services.RootFile((std::string("Site (Project)\\") + name + ".qtw").c_str());
            services.WriteRootFile((std::string("Site (Project)\\") + name + ".qtw").c_str(), "");
            EXPECT_TRUE(record.SaveStyleFile(path, false, false));
            members.push_back(path);
        }
    }
    // Loads the style file into a new record each time, so the colour comes from what was saved
    // and not from a record the run still holds in memory.
    COLORREF FaceOnDisk(int i)
    {
        COptions read;
        EXPECT_TRUE(read.LoadStyleFile(members[static_cast<std::size_t>(i)], kChangeAll, -1, kLoadPlain));
        return read.GetColourValue(1);
    }
};

// Don't Save skips one member and the run goes on, while Cancel ends it and keeps what was saved
// before. With Save then Cancel, the first graphic is rewritten, the third is never asked about,
// and the result is one saved and cancelled set.
TEST(ProjectMergeTest, ApplyingAColourChangeHonoursEachAnswer)
{
    struct Case {
        std::vector<int> answers;
        std::vector<bool> rewritten;
        int saved;
        bool cancelled;
        int exportType = 0;
    } cases[] = {
        {{kMemberSave, kMemberDontSave, kMemberSave}, {true, false, true}, 2, false},
        {{kMemberSave, kMemberCancel}, {true, false, false}, 1, true},
        {{kMemberSaveAll}, {true, true, true}, 3, false},
        // The edit changes the export type too: the images get the new extension, the graphics
        // keep their style files.
        {{kMemberSaveAll}, {true, true, true}, 3, false, 1},
    };
    for (const Case& c : cases) {
        // The run rewrites the files, so each case needs a project of its own.
        Project project;
        COptions current = MakeGraphic("home");
        current.SetColourPropertyValue(1, 0xFF0000);  // the user's edit of the first graphic
        current.SetExportType(c.exportType);
        FakeApplyHost host(current);
        for (int answer : c.answers)
            host.answers.push_back({answer, ""});
        const ProjectApplyResult result = ApplyChangesToProjectGraphics(host, project.members, kMergeMatching);
        EXPECT_EQ(result.saved, c.saved);
        EXPECT_EQ(result.cancelled, c.cancelled);
        EXPECT_TRUE(result.failed.empty());
        // Holds for the cancelled run as well: each BeginWait must be matched on that path too.
        EXPECT_EQ(host.waits, 0);
        // "Save All" asks once.
        EXPECT_EQ(host.asked.size(), c.answers.size());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(project.FaceOnDisk(i), c.rewritten[static_cast<std::size_t>(i)] ? 0xFF0000u : 0x0000FFu) << i;
            const char* names[] = {"home", "about", "links"};
            const char* extension = c.exportType == 1 ? ".jpg" : ".gif";
            const std::string image =
                ReadWholeFile(project.services.RootFile((std::string("out\\") + names[i] + extension).c_str()));
            EXPECT_EQ(image, c.rewritten[static_cast<std::size_t>(i)] ? "image ff0000" : "old image") << i;
        }
        // The editor shows the first graphic that was saved.
        EXPECT_EQ(current.GetColourValue(1), 0xFF0000u);
    }
}

TEST(ProjectMergeTest, AMemberThatCannotBeWrittenIsReportedAndTheOthersAreSaved)
{
    Project project;
    // The replacing write of the second style file fails.
    FileSystem::SetFailingTargetForTesting(project.members[1]);
    const std::string before = ReadWholeFile(project.members[1]);
    COptions current = MakeGraphic("home");
    current.SetColourPropertyValue(1, 0xFF0000);
    FakeApplyHost host(current);
    host.answers.push_back({kMemberSaveAll, ""});
    const ProjectApplyResult result = ApplyChangesToProjectGraphics(host, project.members, kMergePlain);
    // The failing target is not tied to any object here, so it is reset by hand, and before the
    // checks, since a failed ASSERT leaves the test at once.
    FileSystem::SetFailingTargetForTesting("");
    EXPECT_EQ(result.saved, 2);
    // An ASSERT, because the next check reads the first entry.
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], S(project.members[1]));
    // A failed member stays as it was as a whole: its style file is unchanged byte for byte and
    // its image is not replaced either.
    EXPECT_EQ(ReadWholeFile(project.members[1]), before);
    EXPECT_EQ(ReadWholeFile(project.services.RootFile("out\\about.gif")), "old image");
    // The third member comes after the failing one, so this shows that the run went on.
    EXPECT_EQ(project.FaceOnDisk(2), 0xFF0000u);
}

// The new name is given for the image, and the style file takes its stem: start.gif goes with
// start.qtw in the project's folder. The files of home keep their old face colour and old image.
TEST(ProjectMergeTest, ANewNameSavesTheMemberBesideTheOldOne)
{
    Project project;
    COptions current = MakeGraphic("home");
    current.SetColourPropertyValue(1, 0xFF0000);
    FakeApplyHost host(current);
    host.answers.push_back({kMemberSave, "start.gif"});
    // Ends the run at the second member, so just the renamed one is saved.
    host.answers.push_back({kMemberCancel, ""});
    ApplyChangesToProjectGraphics(host, project.members, kMergeMatching);
    EXPECT_EQ(ReadWholeFile(project.services.RootFile("out\\start.gif")), "image ff0000");
    EXPECT_EQ(ReadWholeFile(project.services.RootFile("out\\home.gif")), "old image");
    COptions renamed;
    EXPECT_TRUE(renamed.LoadStyleFile(project.services.RootFile("Site (Project)\\start.qtw"), kChangeAll, -1, kLoadPlain));
    EXPECT_EQ(project.FaceOnDisk(0), 0x0000FFu);
    EXPECT_FALSE(ReadWholeFile(project.services.RootFile("Site (Project)\\start.qgt")).empty());
}

}  // namespace
