// The style file that made an image: candidates of the image's folder, of project folders under
// it and of the templates folder, scored on time, export checksum and name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gallery/StyleFileFinder.h"
#include "tests/util/TestSupport.h"
#include "util/FilePlatform.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Every test starts from a scratch tree in which Templates stands for the templates folder and
// Site for the image's folder. Of Site's two subfolders just the one ending in "(Project)" counts
// as a project folder; Other is there to be passed over.
class StyleFileFinderTest : public ::testing::Test {
protected:
    StyleFileFinderTest()
    {
        FileSystem::CreateFolder(work / "Templates");
        FileSystem::CreateFolder(work / "Site");
        FileSystem::CreateFolder(work / "Site\\Shop (Project)");
        FileSystem::CreateFolder(work / "Site\\Other");
        services.templates = work / "Templates\\";
    }
    // The first line, "Barwright", is what lets the file pass as a style file; extra is appended
    // behind the type line, for example to record a checksum.
    CString Style(const char* relative, const char* extra = "")
    {
        return work.Write(relative, std::string("Barwright\nGraphicType : 1\n") + extra);
    }
    // Copies a's modified time onto b, so b is the file that changes. A failed ASSERT ends just
    // this helper, not the test that called it.
    static void SameTime(const CString& a, const CString& b)
    {
        CTime time;
        ASSERT_TRUE(CFileUtils::GetModifiedTime(a, time));
        ASSERT_TRUE(CFileUtils::SetModifiedTime(b, time));
    }
    // Files a test writes get the current time, so an image left as written could match a style
    // file on time by accident. Moving it back leaves SameTime as the way to a time match.
    static void Age(const CString& path, int seconds)
    {
        CTime time;
        ASSERT_TRUE(CFileUtils::GetModifiedTime(path, time));
        ASSERT_TRUE(CFileUtils::SetModifiedTime(path, CTime(time.GetTime() - seconds)));
    }

    FakeServices services;
    ScratchFolder work;
};

TEST_F(StyleFileFinderTest, CandidatesComeFromTheFolderItsProjectsAndTheTemplates)
{
    const CString image = work.Write("Site\\Button2.gif", "GIF89a");
    Age(image, 1000);
    // Button2.gif is expected to find button.qtw here and Button7.qtw in the templates: neither
    // case nor a number at the end of the name counts.
    const CString byName = Style("Site\\button.qtw");
    const CString inProject = Style("Site\\Shop (Project)\\Button.qtw");
    Style("Site\\Other\\Button.qtw");  // not a project folder: not looked into
    const CString byTime = Style("Site\\Unrelated.qtw");
    SameTime(image, byTime);
    const CString fromTemplates = Style("Templates\\Button7.qtw");
    Style("Site\\Button.txt");
    Style("Site\\Else.qtw");

    CStyleFileFinder finder;
    finder.FindCandidates(image);
    std::vector<std::string> found;
    for (int i = 0; i < finder.GetCandidates().GetSize(); ++i)
        found.push_back(S(finder.GetCandidates()[i]));
    // The order of the candidates is left open, so both lists are sorted. Comparing whole lists
    // also catches a file that was found twice.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {S(byName), S(inProject), S(byTime), S(fromTemplates)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

#ifndef _WIN32
// A project folder that links back up the tree is not looked into: the scan ends, and finds
// each style file once.
TEST_F(StyleFileFinderTest, AProjectLinkBackUpTheTreeIsNotFollowed)
{
    const CString image = work.Write("Site\\Button.gif", "GIF89a");
    const CString inProject = Style("Site\\Shop (Project)\\Button.qtw");
    std::string site = (work / "Site").GetString(), link = (work / "Site\\Shop (Project)\\Loop (Project)").GetString();
    // The scratch paths are written with backslashes, while symlink needs the native separator.
    for (std::string* p : {&site, &link})
        std::replace(p->begin(), p->end(), '\\', '/');
    // The link's own name ends in "(Project)", so its name alone would let it in. It leads back to
    // Site, and following it would reach the same Button.qtw again by a longer path.
    ASSERT_EQ(::symlink(site.c_str(), link.c_str()), 0);
    CStyleFileFinder finder;
    finder.FindCandidates(image);
    ASSERT_EQ(finder.GetCandidates().GetSize(), 1);
    EXPECT_EQ(S(finder.GetCandidates()[0]), S(inProject));
}
#endif

// A damaged style file (its first line is no style file's) records no checksum that counts, and
// is not read for one: the checksum line behind its first line gives it nothing.
TEST_F(StyleFileFinderTest, ADamagedStyleFileScoresNoChecksum)
{
    const CString image = work.Write("Site\\Logo.png", "PNG picture bytes of some length");
    Age(image, 1000);
    CString signature;
    signature.Format("ExportCheckSum : %lu\n", (unsigned long)CFileUtils::QuickFileSignature(image));
    const CString timed = Style("Site\\Other.qtw");
    SameTime(image, timed);
    // If its checksum counted, this file would score 7 with its name and beat the 5 of the file
    // matched on time. Without the checksum its name gives it 3 at most, so the timed file must
    // win.
    work.Write("Templates\\Logo3.qtw", std::string("Menu\n") + (const char*)signature);
    EXPECT_EQ(S(FindStyleFileFor(image)), S(timed));
}

TEST_F(StyleFileFinderTest, BestMatchScoresTimeChecksumAndName)
{
    const CString image = work.Write("Site\\Logo.png", "PNG picture bytes of some length");
    Age(image, 1000);
    CString signature;
    signature.Format("ExportCheckSum : %lu\n", (unsigned long)CFileUtils::QuickFileSignature(image));

    // Name only (3) loses to time only (5), which loses to checksum and name (7).
    const CString named = Style("Site\\Logo.qtw");
    const CString timed = Style("Site\\Other.qtw");
    SameTime(image, timed);
    EXPECT_EQ(S(FindStyleFileFor(image)), S(timed));

    // The checksum adds 4 to the 3 for the name, and 7 beats the 5 for time. The number at the end
    // of Logo3 does not spoil the name match.
    const CString checked = Style("Templates\\Logo3.qtw", signature);
    EXPECT_EQ(S(FindStyleFileFor(image)), S(checked));

    // ScoreCandidate is given just a style file's path, so the finder must first have been handed
    // the image through FindCandidates.
    CStyleFileFinder finder;
    finder.FindCandidates(image);
    CString best;
    finder.GetBestMatch(best);
    EXPECT_EQ(finder.ScoreCandidate(named), CStyleFileFinder::kScoreName);
    // A path with no file behind it scores 0 instead of failing.
    EXPECT_EQ(finder.ScoreCandidate(work / "Site\\Missing.qtw"), 0);
}

TEST_F(StyleFileFinderTest, NoCandidateGivesNoMatchAndRelativeNamesLookInTheTemplates)
{
    const CString image = work.Write("Site\\Photo.jpg", "JPEG");
    Age(image, 1000);
    // Shares neither name, time nor checksum with the photo, so being in the same folder is not
    // enough to be chosen.
    Style("Site\\Else.qtw");
    EXPECT_TRUE(FindStyleFileFor(image).IsEmpty());
    EXPECT_TRUE(FindStyleFileFor(work / "Site\\Missing.jpg").IsEmpty());

    // The image is asked for below without a folder, and the answer is still the style file's full
    // path in the templates folder.
    work.Write("Templates\\Buttons.gif", "GIF");
    const CString style = Style("Templates\\Buttons.qtw");
    EXPECT_EQ(S(FindStyleFileFor("Buttons.gif")), S(style));
}

TEST_F(StyleFileFinderTest, NavigationBarImagesFindTheBarsStateFiles)
{
    // The picture's "_b" and button number are dropped before comparing, so Menu_b2_over is held
    // against Menu_over. A number after the bar's name is ignored as well, and "on" also accepts
    // "clicked". Menus is another bar's name, and Logo.gif has no button part, so neither matches.
    const struct {
        const char* picture;
        const char* style;
        bool match;
    } cases[] = {
        {"Menu_b2_over.gif", "Menu_over.qtw", true},
        {"menu_b12_off.gif", "MENU_off.qtw", true},
        {"Menu2_b1_on.gif", "Menu_clicked.qtw", true},
        {"Menu_b2_over.gif", "Menus_over.qtw", false},
        {"Logo.gif", "Logo_off.qtw", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStyleFileFinder::MatchesNavBarName(c.picture, c.style), c.match) << c.picture << " " << c.style;

    // The same rule through the whole search: the image is aged and no checksum is recorded, so
    // the bar's name alone has to find the state file.
    const CString image = work.Write("Site\\Menu_b3_on.gif", "GIF");
    Age(image, 1000);
    const CString state = Style("Site\\Menu_on.qtw");
    EXPECT_EQ(S(FindStyleFileFor(image)), S(state));
}

}  // namespace
