#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gallery/GalleryResource.h"
#include "gallery/GalleryTypeFile.h"
#include "gallery/SearchList.h"
#include "tests/gallery/PictureFiles.h"
#include "tests/WriteFaults.h"
#include "tests/util/TestSupport.h"
#include "util/AppUtilServices.h"
#include "util/FileSystem.h"
#include "util/FileUtils.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr std::uint32_t kAllOfAGroup = 0xF3800 | 0x400780 | 0x4000;  // what every written entry carries
constexpr std::uint32_t kButton = kSearchThemeSetLocation | kAllOfAGroup | 0x1;
constexpr std::uint32_t kBullet = kSearchThemeSetLocation | kAllOfAGroup | 0x2;
constexpr std::uint32_t kProjectButton = kSearchProjectLocation | kAllOfAGroup | 0x1;

TEST(SearchListTest, TypeMaskNeedsABitInEveryGroupAndLocationFollowsTheProjectMark)
{
    struct Case {
        std::uint32_t flags, mask;
        bool matches;
    } cases[] = {
        {kButton, kSearchAllTypes, true},
        {kButton, kSearchAllTypes & ~0x3800u, false},  // no bit of the 0x3800 group: nothing matches
        {kButton, (kSearchAllTypes & ~0x7Fu & ~0xB00000u) | 0x2, false},  // bullets only
        {kBullet, (kSearchAllTypes & ~0x7Fu & ~0xB00000u) | 0x2, true},
        {(kButton & ~0x4000u) | 0x8000, kSearchAllTypes & ~0x8000u, false},  // many textures, mask one
        {kButton, kSearchAllTypes & ~kSearchThemeSetLocation, false},
        {0, kSearchAllTypes, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesTypeMask(c.flags, c.mask), c.matches) << std::hex << c.flags << " " << c.mask;

    struct LocationCase {
        std::uint32_t mask;
        const char* folder;
        bool matches;
    } locations[] = {
        {kSearchProjectLocation, "C:\\T\\Site (Project)", true},
        {kSearchProjectLocation, "C:\\T\\Buttons", false},
        {kSearchProjectLocation, "(Project)\\x", false},  // the mark must come after the first character
        {kSearchThemeSetLocation, "C:\\T\\Buttons", true},
        {kSearchThemeSetLocation, "C:\\T\\SITE (PROJECT)", false},
        {kSearchThemeSetLocation, "(project)x", true},
        {kSearchLocationGroup, "C:\\T\\Site (Project)", true},
    };
    for (const LocationCase& c : locations)
        EXPECT_EQ(MatchesLocation(c.mask, c.folder), c.matches) << c.folder;
}

TEST(SearchListTest, InsertTextTakesTheNameFromTheLeftAndNumbersFromTheRight)
{
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        const char* folder;
        std::uint32_t flags, size;
    } cases[] = {
        {"Home.qtw;C:\\T\\Site (Project)\\;33605504;5242960", true, "Home.qtw", "C:\\T\\Site (Project)", 33605504,
         5242960},
        {"Home.qtw;C:\\T\\A;B (Project);33605504;0", true, "Home.qtw", "C:\\T\\A;B (Project)", 33605504, 0},
        {"Me;You.QTW;C:\\T\\x;1;2", true, "Me;You.QTW", "C:\\T\\x", 1, 2},
        {"Home;C:\\x;-5;7", true, "Home", "C:\\x", static_cast<std::uint32_t>(-5), 7},
        {"", false},
        {"Home.qtw", false},
        {"Home.qtw;C:\\x;12", false},
        {"Home.qtw;;12;3", false},
        {"Home.qtw;\\\\;12;3", false},
        {";C:\\x;12;3", false},
        {"Home.qtw;C:\\x;12a;3", false},
        {"Home.qtw;C:\\x;12;", false},
        {"Home.qtw;C:\\x;12;4294967296", false},
        {"Home.qtw;C:\\x;2147483648;1", false},
    };
    for (const Case& c : cases) {
        SearchInsertText parsed;
        ASSERT_EQ(ParseSearchInsertText(c.text, parsed), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(S(parsed.name), c.name);
        EXPECT_EQ(S(parsed.folder), c.folder);
        EXPECT_EQ(parsed.flags, c.flags);
        EXPECT_EQ(parsed.packedSize, c.size);
    }
}

TEST(SearchListTest, PagesSplitByWhatFitsAndOversizeItemsStandAlone)
{
    // Items of 100 x 100 in 400 x 400: 3 per row (15 + 3 x 111 <= 389), 3 rows (15 + 3 x 111 <= 389).
    std::vector<CSize> thirty(30, CSize(100, 100));
    EXPECT_EQ(SplitIntoPages(thirty, 400, 400), (std::vector<std::uint32_t>{9, 9, 9, 3}));
    // 12 per page: 4 per row, 3 rows.
    EXPECT_EQ(SplitIntoPages(thirty, 511, 400), (std::vector<std::uint32_t>{12, 12, 6}));

    std::vector<CSize> tall{CSize(50, 50), CSize(50, 5000), CSize(50, 50)};
    EXPECT_EQ(SplitIntoPages(tall, 400, 400), (std::vector<std::uint32_t>{1, 1, 1}));
    std::vector<CSize> wide{CSize(5000, 50), CSize(50, 50)};
    EXPECT_EQ(SplitIntoPages(wide, 400, 400), (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(SplitIntoPages({}, 400, 400).empty());
    // A window with no room at all still pages: one item a page, never a loop.
    EXPECT_EQ(SplitIntoPages({CSize(10, 10), CSize(10, 10)}, 0, 0), (std::vector<std::uint32_t>{1, 1}));
}

// A library of three folders on disk: two template folders (one with a preview entry and one
// entry without a size) and a project folder.
struct Library {
    ScratchFolder scratch;
    CString templates;

    Library()
    {
        templates = scratch / "TWTemplates";
        for (const char* folder : {"TWTemplates", "TWTemplates\\Buttons", "TWTemplates\\Bullets",
                                   "TWTemplates\\Site (Project)"})
            FileSystem::CreateFolder(scratch / folder);
        const std::string size = "\xB6" "5242960" "\xB6" "\r\n";
        scratch.Write("TWTemplates\\Buttons\\QTWTypes.twt",
                      "#1\r\n" + std::to_string(kButton) + "$Blue.qtw\r\n" + size + std::to_string(kButton) +
                          "$Aqua.qtw$preview\r\n" + size + "*" + std::to_string(kButton) + "$Gone.qtw\r\n" + size);
        scratch.Write("TWTemplates\\Bullets\\QTWTypes.twt",
                      "#1\r\n" + std::to_string(kBullet) + "$Dot.qtw\r\n\xB6" "0\xB6\r\n");
        scratch.Write("TWTemplates\\Site (Project)\\QTWTypes.twt",
                      "#1\r\n" + std::to_string(kProjectButton) + "$Home.qtw\r\n" + size);
        for (const char* file : {"Buttons\\Blue.qtw", "Buttons\\Aqua.qtw", "Bullets\\Dot.qtw",
                                 "Site (Project)\\Home.qtw"})
            scratch.Write((CString("TWTemplates\\") + file).GetString(), "x");
    }
};

bool Exists(const CString& path) { return CFileUtils::FileExists(path) != FALSE; }

std::vector<std::string> MatchNames(const CSearchList& list)
{
    std::vector<std::string> names;
    for (const CSearchEntry* entry : list.GetMatches())
        names.push_back(S(entry->name));
    return names;
}

TEST(SearchListTest, LoadsTheLibraryFiltersByMaskAndDropsEntriesWhoseFilesWent)
{
    Library library;
    CSearchList list;
    list.LoadTypeFileTree(CString(), library.templates);
    list.Sort("TWTemplates");
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_TRUE(list.NeedsTypeFileCheck());  // Dot.qtw has no size
    EXPECT_EQ(list.GetLocalFolderNames().size(), 3u);

    // Kinds: a project entry, a preview entry, plain templates.
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const CSearchEntry& entry = list.GetEntry(i);
        if (entry.name == "Home.qtw") {
            EXPECT_EQ(entry.kind, kSearchKindProjectEntry);
        }
        if (entry.name == "Aqua.qtw") {
            EXPECT_TRUE(entry.preview);
        }
    }

    list.Filter(kSearchAllTypes, false, Exists);
    EXPECT_EQ(list.GetMatches().size(), 4u);
    list.Filter(kSearchAllTypes & ~kSearchThemeSetLocation, false, Exists);
    EXPECT_EQ(MatchNames(list), (std::vector<std::string>{"Home.qtw"}));
    list.Filter((kSearchAllTypes & ~kSearchProjectLocation & ~0xB0007Fu) | 0x2, false, Exists);
    EXPECT_EQ(MatchNames(list), (std::vector<std::string>{"Dot.qtw"}));

    // A file that went away is dropped at the next filtering, and the pages follow.
    list.Filter(kSearchAllTypes, false, Exists);
    list.ComputePages(nullptr, 400, 400);
    ASSERT_TRUE(FileSystem::RemoveFile(library.scratch / "TWTemplates\\Buttons\\Blue.qtw") ||
                !Exists(library.scratch / "TWTemplates\\Buttons\\Blue.qtw"));
    CSearchList fresh;
    fresh.LoadTypeFileTree(CString(), library.templates);
    fresh.ClearTypeFileCheck();
    fresh.Filter(kSearchAllTypes, false, Exists);
    EXPECT_EQ(fresh.GetCount(), 3u);
    EXPECT_TRUE(fresh.NeedsTypeFileCheck());
    EXPECT_FALSE(fresh.HasPages());

    EXPECT_EQ(S(fresh.GetFirstPath(0x2)), S(library.templates + "\\Bullets\\Dot.qtw"));
    EXPECT_TRUE(fresh.GetFirstPath(0x40).IsEmpty());
}

// The messages the utilities give, recorded.
struct RecordedWarnings : CAppUtilServices {
    RecordedWarnings() { SetAppUtilServices(this); }
    ~RecordedWarnings() override { SetAppUtilServices(nullptr); }
    int InformWarningWithPath(UINT id, const char* path, UINT, UINT, UINT, UINT, int, int) override
    {
        warnings.emplace_back(id, path);
        return 1;
    }
    std::vector<std::pair<UINT, std::string>> warnings;
};

// A folder whose type file is random bytes: the library read keeps the file aside whole, lists
// the folder's templates again from their style files and says so once; a second read finds the
// new list and says nothing.
TEST(SearchListTest, ADamagedTypeFileIsKeptAsideAndItsTemplatesStayFound)
{
    ScratchFolder scratch;
    const CString templates = scratch / "TWTemplates";
    FileSystem::CreateFolder(templates);
    FileSystem::CreateFolder(scratch / "TWTemplates\\Logos");
    for (const char* file : {"TWTemplates\\Logos\\Ace.qtw", "TWTemplates\\Logos\\Bold.qtw", "TWTemplates\\Logos\\Cut.qtw"})
        scratch.Write(file, "Trimwork\r\nGraphicType : 0\r\n");
    const std::string damaged = std::string("\x8f\0\x13" "random\xfe\x01" "bytes\r\n\x02", 19);
    scratch.Write("TWTemplates\\Logos\\QTWTypes.twt", damaged);
    RecordedWarnings told;

    CSearchList list;
    list.LoadTypeFileTree(CString(), templates);
    EXPECT_EQ(list.GetCount(), 3u);
    const CString aside = scratch / "TWTemplates\\Logos\\QTWTypes-damaged.twt";
    EXPECT_EQ(scratch.Read("TWTemplates\\Logos\\QTWTypes-damaged.twt"), damaged);
    ASSERT_EQ(told.warnings.size(), 1u);
    EXPECT_EQ(told.warnings[0].second, S(aside));

    CSearchList again;
    again.LoadTypeFileTree(CString(), templates);
    EXPECT_EQ(again.GetCount(), 3u);
    EXPECT_EQ(told.warnings.size(), 1u);
}

// The same folder when the new list cannot be written: the damaged file is still kept aside
// whole, and the one message says so, that no list was written, naming it, and why.
TEST(SearchListTest, ADamagedTypeFileWhoseNewListFailsSaysSoNamingTheListAndTheReason)
{
    using test_support::WriteFault;
    using FileSystem::WriteFailure;
    const test_support::WriteFaultCase faults[] = {
        {"disk full", WriteFault::kAfterBytes, 0, WriteFailure::kDiskFull},
        {"refused at the rename", WriteFault::kAtRename, 0, WriteFailure::kCannotReplace},
    };
    for (const auto& fault : faults) {
        ScratchFolder scratch;
        const CString templates = scratch / "TWTemplates";
        FileSystem::CreateFolder(templates);
        FileSystem::CreateFolder(scratch / "TWTemplates\\Logos");
        scratch.Write("TWTemplates\\Logos\\Ace.qtw", "Trimwork\r\nGraphicType : 0\r\n");
        const std::string damaged = std::string("\x8f\0\x13" "random", 9);
        scratch.Write("TWTemplates\\Logos\\QTWTypes.twt", damaged);
        const CString list = scratch / "TWTemplates\\Logos\\QTWTypes.twt";
        RecordedWarnings told;

        CSearchList read;
        test_support::WithWriteFault(fault, list, std::string(), [&] {
            read.LoadTypeFileTree(CString(), templates);
            return 0;
        });
        EXPECT_EQ(scratch.Read("TWTemplates\\Logos\\QTWTypes-damaged.twt"), damaged) << fault.name;
        ASSERT_EQ(told.warnings.size(), 1u) << fault.name;
        EXPECT_EQ(told.warnings[0].first, static_cast<UINT>(IDS_GALLERY_TYPE_FILE_NOT_REBUILT)) << fault.name;
        const std::string text = told.warnings[0].second;
        EXPECT_NE(text.find(S(scratch / "TWTemplates\\Logos\\QTWTypes-damaged.twt")), std::string::npos) << text;
        EXPECT_NE(text.find(S(list) + " could not be written"), std::string::npos) << text;
        const char* reason = fault.expected == WriteFailure::kDiskFull ? "no room left on the disk" : "could not be put in its place";
        EXPECT_NE(text.find(reason), std::string::npos) << text;
    }
}

// A damaged list that a commit cut short names (a library copy's journal, left as found in the
// templates folder) stays at its name as that repair left it: neither set aside nor written over;
// the read says once that it cannot be read.
TEST(SearchListTest, ADamagedTypeFileACutShortCommitNamesStaysWhereItIs)
{
    ScratchFolder scratch;
    const CString templates = scratch / "TWTemplates";
    FileSystem::CreateFolder(templates);
    FileSystem::CreateFolder(scratch / "TWTemplates\\Logos");
    scratch.Write("TWTemplates\\Logos\\Ace.qtw", "Trimwork\r\nGraphicType : 0\r\n");
    const std::string damaged = std::string("\x8f\0\x13" "random", 9);
    const CString list = scratch.Write("TWTemplates\\Logos\\QTWTypes.twt", damaged);
    std::string journal;
    ASSERT_TRUE(FileSystem::FormatJournal(
        templates, {{list, list + ".~tmp1f-3", list + ".~old1f-4", {5, 0x1234}, {9, 0x99}}}, journal));
    scratch.Write("TWTemplates\\QTWTypes.twt.~jnl1-0", journal);
    RecordedWarnings told;

    CSearchList read;
    read.LoadTypeFileTree(CString(), templates);
    EXPECT_EQ(scratch.Read("TWTemplates\\Logos\\QTWTypes.twt"), damaged);
    EXPECT_FALSE(Exists(scratch / "TWTemplates\\Logos\\QTWTypes-damaged.twt"));
    ASSERT_EQ(told.warnings.size(), 1u);
    EXPECT_EQ(told.warnings[0].first, static_cast<UINT>(IDS_GALLERY_TYPE_FILE_UNREADABLE));
    EXPECT_EQ(told.warnings[0].second, S(list));
}

// A logo folder as the generator and the first check leave it: three templates, each a style
// file (one story of one line) with its 60 x 40 thumbnail, the list the library ships for them
// and the check's backup of it. The list counts one texture for each, though the last style file
// records two (its second is no texture a search tells apart): the list's word is the one kept.
struct LogoFolder {
    static constexpr std::uint32_t kLogoFlags = 0x1CF7F80;  // as shipped: logo, one line, one texture
    static constexpr std::uint32_t kThumbnail = (60u << 16) | 40u;
    // The logo page of the design gallery: theme sets, logos, every other group whole.
    static constexpr std::uint32_t kLogoPage = kSearchThemeSetLocation | 0x800000 | 0x400780 | 0x3800 | 0xC000 | 0x30000 | 0xC0000;

    LogoFolder()
    {
        templates = scratch / "TWTemplates";
        FileSystem::CreateFolder(templates);
        FileSystem::CreateFolder(scratch / "TWTemplates\\Logos");
        for (const std::string title : {"Emblem_logo", "Leaf Badge_logo", "Monogram_logo"}) {
            const std::string base = "TWTemplates\\Logos\\" + title;
            scratch.Write((base + ".qtw").c_str(), "Trimwork\r\nVersion : 1.2\r\nKiqFileName : " + base +
                                                       ".kiq\r\nTemplate : 1\r\nGraphicType : 10\r\nNumberOfStories : 1\r\n"
                                                       "Text : Acme\r\nFont : Liberation Sans\r\nNumberOfTextures : " +
                                                       (title == "Monogram_logo" ? "2" : "1") + "\r\nCurrentTextureIndex : 0\r\n");
            scratch.Write((base + ".qgt").c_str(), picture_files::PlainGif(60, 40, 0x33, 0x66, 0x99));
            // Generated an hour before the list was last written.
            for (const char* extension : {".qtw", ".qgt"})
                FileSystem::SetModifiedTime(scratch / (base + extension).c_str(), std::time(nullptr) - 3600);
            shipped += std::to_string(kLogoFlags) + "$" + title + ".qtw\r\n";
        }
        scratch.Write("TWTemplates\\Logos\\qtwtypesOLD.twt", shipped);
    }
    CString Folder() const { return scratch / "TWTemplates\\Logos"; }

    ScratchFolder scratch;
    CString templates;
    std::string shipped;
};

std::string RandomBytes(std::size_t count)
{
    std::mt19937 random(73);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(random() & 0xFF));
    return bytes;
}

// Every form of damage of a folder's list gives back every template of the folder with the
// flags it had (read from the template itself), its thumbnail's size and one true message; the
// damaged file is kept aside whole, once. A sound list is read as it stands, and nothing is said.
TEST(SearchListTest, EveryDamagedListGivesBackEveryTemplateWithItsFlagsAndOneMessage)
{
    const std::string shipped = LogoFolder().shipped;
    const std::size_t firstLine = shipped.find('\n') + 1;
    const std::size_t secondLine = shipped.find('\n', firstLine) + 1;
    std::string checked = "#1\r\n";
    for (std::size_t at = 0; at < shipped.size();) {
        const std::size_t end = shipped.find('\n', at) + 1;
        checked += shipped.substr(at, end - at) + "\xB6" "3932200\xB6\r\n";
        at = end;
    }
    struct Case {
        const char* name;
        std::string list;
        TypeFileDamage damage;
        std::time_t age = 0;  // how much older than now the list's time is (0: written now)
    } const cases[] = {
        {"200 random bytes", RandomBytes(200), TypeFileDamage::kUnreadable},
        {"cut after its first 60 bytes", shipped.substr(0, 60), TypeFileDamage::kCutShort},
        {"emptied", std::string(), TypeFileDamage::kEmpty},
        {"only line ends", "\r\n\r\n", TypeFileDamage::kEmpty},
        {"cut after its second line", shipped.substr(0, secondLine), TypeFileDamage::kTemplatesMissing},
        {"a blank line before the last entry", shipped.substr(0, secondLine) + "\r\n" + shipped.substr(secondLine),
         TypeFileDamage::kTemplatesMissing},
        {"sound", shipped, TypeFileDamage::kNone},
        {"sound, in the checked form", checked, TypeFileDamage::kNone},
        // Restored from a copy, the list keeps the time it had: older than its graphics, it is
        // no list whose entries are still to come, and the one it lost is found all the same.
        {"cut after its second line, older than its graphics", shipped.substr(0, secondLine),
         TypeFileDamage::kTemplatesMissing, 2 * 3600},
        {"sound, older than its graphics", shipped, TypeFileDamage::kNone, 2 * 3600},
    };
    for (const Case& c : cases) {
        LogoFolder logos;
        const bool sound = c.damage == TypeFileDamage::kNone;
        logos.scratch.Write("TWTemplates\\Logos\\QTWTypes.twt", c.list);
        if (c.age)
            FileSystem::SetModifiedTime(logos.scratch / "TWTemplates\\Logos\\QTWTypes.twt", std::time(nullptr) - c.age);
        EXPECT_EQ(FindTypeFileDamage(logos.Folder()), c.damage) << c.name;
        RecordedWarnings told;

        for (int start = 1; start <= 2; ++start) {
            CSearchList list;
            list.LoadTypeFileTree(CString(), logos.templates);
            list.Filter(LogoFolder::kLogoPage, false, [](const CString& path) { return CFileUtils::FileExists(path) != FALSE; });
            EXPECT_EQ(list.GetMatches().size(), 3u) << c.name << ", start " << start;
            for (const CSearchEntry* entry : list.GetMatches()) {
                EXPECT_EQ(entry->flags, LogoFolder::kLogoFlags) << c.name << ": " << S(entry->name);
                if (!sound) {
                    EXPECT_EQ((static_cast<std::uint32_t>(entry->thumbnailWidth) << 16) | static_cast<std::uint32_t>(entry->thumbnailHeight),
                              LogoFolder::kThumbnail)
                        << c.name << ": " << S(entry->name);
                }
            }
        }
        if (sound) {
            EXPECT_TRUE(told.warnings.empty()) << c.name;
            EXPECT_FALSE(CFileUtils::FileExists(logos.scratch / "TWTemplates\\Logos\\QTWTypes-damaged.twt")) << c.name;
            continue;
        }
        // Said once, naming where the damaged list went; the list itself is whole there.
        EXPECT_EQ(told.warnings.size(), 1u) << c.name;
        if (told.warnings.size() != 1u)
            continue;
        EXPECT_EQ(told.warnings[0].first, static_cast<UINT>(IDS_GALLERY_TYPE_FILE_KEPT_ASIDE)) << c.name;
        EXPECT_EQ(told.warnings[0].second, S(logos.scratch / "TWTemplates\\Logos\\QTWTypes-damaged.twt")) << c.name;
        EXPECT_EQ(logos.scratch.Read("TWTemplates\\Logos\\QTWTypes-damaged.twt"), c.list) << c.name;
        EXPECT_FALSE(CFileUtils::FileExists(logos.scratch / "TWTemplates\\Logos\\QTWTypes-damaged2.twt")) << c.name;
        EXPECT_EQ(FindTypeFileDamage(logos.Folder()), TypeFileDamage::kNone) << c.name;
    }
}

// A graphic written just now, since its list, may be a save whose entry is still to come: its
// list is not set aside for it, however old the list. Once the moment is long past, the list
// lost it.
TEST(SearchListTest, OnlyAGraphicJustWrittenSinceItsListWaitsForItsEntry)
{
    const std::string shipped = LogoFolder().shipped;
    const std::size_t firstLine = shipped.find('\n') + 1;
    const std::string lacksTheLast = shipped.substr(0, shipped.find('\n', firstLine) + 1);
    const std::time_t now = std::time(nullptr);
    const struct {
        const char* name;
        std::time_t graphicWritten;  // the graphic the list lacks
        TypeFileDamage damage;
    } cases[] = {
        {"written now", now, TypeFileDamage::kNone},
        {"written half an hour ago", now - 1800, TypeFileDamage::kTemplatesMissing},
        {"written a day ahead of the clock", now + 24 * 3600, TypeFileDamage::kTemplatesMissing},
    };
    for (const auto& c : cases) {
        LogoFolder logos;
        logos.scratch.Write("TWTemplates\\Logos\\QTWTypes.twt", lacksTheLast);
        FileSystem::SetModifiedTime(logos.scratch / "TWTemplates\\Logos\\QTWTypes.twt", now - 2 * 3600);
        for (const char* file : {"Monogram_logo.qtw", "Monogram_logo.qgt"})
            FileSystem::SetModifiedTime(logos.Folder() + "\\" + file, c.graphicWritten);
        EXPECT_EQ(FindTypeFileDamage(logos.Folder()), c.damage) << c.name;
    }
}

// Every file of a folder tree with its bytes, by path below it: what a look must leave as it was.
std::vector<std::pair<std::string, std::string>> FolderBytes(ScratchFolder& scratch, const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(scratch / (folder + "*").c_str(), name, status); more; more = finder.Next(name, status))
        if (!status.folder)
            files.emplace_back(S(name), scratch.Read((folder + S(name)).c_str()));
    finder.Close();
    std::sort(files.begin(), files.end());
    return files;
}

// A look at a project whose list is damaged writes nothing there and says nothing: the list is
// read as it stands, and every graphic it lost is listed from the folder, in memory; a bar whose
// style file is itself damaged is found under its name with the project's and the bar's flags,
// and the bar's states (no thumbnail of their own) are parts of the bar, not graphics of their own.
TEST(SearchListTest, ALookAtAProjectWithADamagedListFindsEveryGraphicAndChangesNothing)
{
    const char* const project = "TWTemplates\\Default (Project)\\";
    const std::string bar = "GraphicType : 7\r\nNumberOfStories : 1\r\nText : Home\r\nNumberOfTextures : 1\r\nHTML : mybar | 0 | Home\r\n";
    const std::string button = "Trimwork\r\nGraphicType : 0\r\nNumberOfStories : 1\r\nText : Go\r\nNumberOfTextures : 1\r\n";
    const std::string buttonEntry = std::to_string(kProjectButton) + "$Go.qtw\r\n\xB6" "3932200\xB6\r\n";
    const struct {
        const char* name;
        std::string list;
    } cases[] = {
        {"emptied", ""},
        {"lacking the bar", "#1\r\n" + buttonEntry},
        {"the bar after a blank line", "#1\r\n" + buttonEntry + "\r\n" + std::to_string(kSearchProjectLocation | kAllOfAGroup | 0x100000) + "$mybar_off.qtw\r\n"},
        {"cut short", "#1\r\n" + buttonEntry + "10485"},
        {"random bytes", std::string("\x8f\0\x13" "random", 9)},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        const CString templates = scratch / "TWTemplates";
        FileSystem::CreateFolder(templates);
        FileSystem::CreateFolder(scratch / "TWTemplates\\Default (Project)");
        scratch.Write((std::string(project) + "mybar_off.qtw").c_str(), "Trimvork\r\n" + bar);  // one byte changed
        scratch.Write((std::string(project) + "mybar_off.qgt").c_str(), picture_files::PlainGif(120, 30, 1, 2, 3));
        scratch.Write((std::string(project) + "mybar_over.qtw").c_str(), "Trimwork\r\n" + bar);
        scratch.Write((std::string(project) + "Go.qtw").c_str(), button);
        scratch.Write((std::string(project) + "Go.qgt").c_str(), picture_files::PlainGif(60, 40, 1, 2, 3));
        scratch.Write((std::string(project) + "QTWTypes.twt").c_str(), c.list);
        // Saved an hour ago, long before the look: no entry is on its way.
        for (const char* file : {"mybar_off.qtw", "mybar_off.qgt", "mybar_over.qtw", "Go.qtw", "Go.qgt"})
            FileSystem::SetModifiedTime(scratch / (std::string(project) + file).c_str(), std::time(nullptr) - 3600);
        ASSERT_NE(FindTypeFileDamage(scratch / "TWTemplates\\Default (Project)"), TypeFileDamage::kNone) << c.name;
        const auto before = FolderBytes(scratch, project);
        RecordedWarnings told;

        CSearchList list;
        list.LoadTypeFileTree(CString(), templates);
        list.Filter(kSearchAllTypes, false, [](const CString& path) { return CFileUtils::FileExists(path) != FALSE; });
        EXPECT_EQ(FolderBytes(scratch, project), before) << c.name;
        EXPECT_TRUE(told.warnings.empty()) << c.name;
        ASSERT_EQ(list.GetMatches().size(), 2u) << c.name;
        const CSearchEntry* barEntry = nullptr;
        for (const CSearchEntry* entry : list.GetMatches()) {
            EXPECT_EQ(entry->flags & kSearchLocationGroup, kSearchProjectLocation) << c.name << ": " << S(entry->name);
            EXPECT_EQ(entry->kind, kSearchKindProjectEntry) << c.name << ": " << S(entry->name);
            if (S(entry->name) == "mybar_off.qtw")
                barEntry = entry;
            else
                EXPECT_EQ(S(entry->name), "Go.qtw") << c.name;
        }
        ASSERT_NE(barEntry, nullptr) << c.name;
        EXPECT_EQ(barEntry->flags & 0xB0007Fu, 0x100000u) << c.name;
        EXPECT_EQ(barEntry->thumbnailWidth, 120) << c.name;
        EXPECT_EQ(barEntry->thumbnailHeight, 30) << c.name;
    }
}

// The flags of a graphic from what it is, as a save composes them.
TEST(SearchListTest, FlagsComposedFromAGraphic)
{
    struct Case {
        int type;
        bool navBar;
        unsigned textures;
        int lines;
        std::uint32_t flags;
    } const cases[] = {
        {10, false, 1, 1, 0xCF7F80},  // a logo
        {1, false, 1, 0, 0xF7882},    // a bullet
        {5, false, 0, 0, 0xF78A0},    // a photo
        {7, true, 1, 1, 0x5F7F80},    // a bar's state
        {7, true, 1, 0, 0x1F7880},    // a bar's end cap
        {7, false, 1, 1, 0x4F7F81},   // a bar's type saved as one graphic: a button
        {11, false, 2, 3, 0xBFBC7F},  // no particular type, textures, lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeTypeFileFlags(c.type, c.navBar, c.textures, c.lines), c.flags) << std::hex << c.flags;
}

TEST(SearchListTest, RemovingAnEntryNeverLeavesAMatchOrPagePointingAtIt)
{
    CSearchList list;
    for (int i = 0; i < 20; ++i) {
        CString name;
        name.Format("N%02d.qtw", i);
        ASSERT_TRUE(list.AddEntry(name, "C:\\T\\Buttons", kButton, (60u << 16) | 40u, false));
    }
    EXPECT_FALSE(list.AddEntry("", "C:\\T", kButton, 1, false));
    EXPECT_FALSE(list.AddEntry("x.qtw", "", kButton, 1, false));
    EXPECT_FALSE(list.AddEntry("x.qtw", "C:\\T", 0, 1, false));

    list.Filter(kSearchAllTypes, false, nullptr);
    list.SetRememberedSelection("c:\\t\\buttons\\", "n13.QTW");
    list.ComputePages(nullptr, 300, 200);
    ASSERT_GT(list.GetPageCount(), 1);
    const int page = list.GetSelectedPage();
    std::size_t first = 0, count = 0;
    ASSERT_TRUE(list.GetPageRange(page, first, count));
    EXPECT_LE(first, 13u);
    EXPECT_GT(first + count, 13u);
    EXPECT_FALSE(list.GetPageRange(list.GetPageCount(), first, count));

    // The remembered entry goes: no match points at it, the pages are computed again, and the
    // selection (a path) simply finds nothing.
    EXPECT_TRUE(list.RemoveByName("C:\\T\\Buttons", "N13.qtw"));
    EXPECT_FALSE(list.RemoveByName("C:\\T\\Buttons", "N13.qtw"));
    EXPECT_EQ(list.GetMatches().size(), 19u);
    EXPECT_FALSE(list.HasPages());
    EXPECT_EQ(list.FindSelectedMatch(), -1);
    EXPECT_EQ(list.GetSelectedPage(), 0);
    for (const CSearchEntry* entry : list.GetMatches())
        EXPECT_NE(S(entry->name), "N13.qtw");
}

TEST(SearchListTest, CdGroupsAlreadyInstalledLocallyAreSkippedOnce)
{
    Library library;
    FileSystem::CreateFolder(library.scratch / "CD");
    FileSystem::CreateFolder(library.scratch / "CD\\TWTemplates");
    const std::string size = "\xB6" "5242960" "\xB6" "\r\n";
    library.scratch.Write("CD\\TWTemplates\\QTWTypes.twt",
                          "#1\r\n&Buttons\r\n" + std::to_string(kButton) + "$CdBlue.qtw\r\n" + size +
                              "&Headings\r\n" + std::to_string(kButton) + "$Big.qtw\r\n" + size);
    CSearchList list;
    list.LoadTypeFileTree(CString(), library.templates);
    std::vector<CString> added;
    EXPECT_TRUE(list.LoadCdTypeFile(library.scratch / "CD\\TWTemplates", &added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(S(added[0]), "Headings");
    // The local Buttons folder won; its name left the local list.
    EXPECT_EQ(list.GetLocalFolderNames().size(), 2u);
    EXPECT_EQ(list.GetCount(), 5u);

    list.Filter(kSearchAllTypes, true, Exists);
    EXPECT_EQ(list.GetMatches().size(), 4u);  // CD entries excluded
    list.Filter(kSearchAllTypes, false, Exists);
    EXPECT_EQ(list.GetMatches().size(), 5u);  // CD entries are taken as present

    std::vector<CString> paths;
    EXPECT_TRUE(list.GetCdFolderPaths("E:\\", "TWTemplates", paths));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(S(paths[0]), "E:\\TWTemplates\\Headings");
}

}  // namespace

#ifndef _WIN32
// A link to a folder above it (made here; under Wine a Windows program cannot make one) is not
// followed by the walks down the library: each type file is read once and a search for a file
// that is nowhere ends at once.
TEST(SearchListTest, FolderWalksDoNotFollowALinkBackUpTheTree)
{
    Library library;
    const auto native = [](const CString& path) {
        std::string p = path.GetString();
        for (char& c : p)
            if (c == '\\')
                c = '/';
        return p;
    };
    ASSERT_EQ(::symlink(native(library.templates).c_str(), native(library.templates + "\\Buttons\\Up").c_str()), 0);
    ASSERT_EQ(::symlink(native(library.templates + "\\Bullets").c_str(),
                        native(library.templates + "\\Bullets\\Again").c_str()),
              0);
    CSearchList list;
    list.LoadTypeFileTree(CString(), library.templates);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetLocalFolderNames().size(), 3u);
    EXPECT_TRUE(CFileUtils::FindFileRecursive(library.templates, "Nowhere", "qtw", CString()).IsEmpty());
    EXPECT_EQ(S(CFileUtils::FindFileRecursive(library.templates, "Dot", "qtw", CString())),
              S(library.templates + "\\Bullets\\Dot.qtw"));
}
#else
// Under Wine, with a Unix link back up its tree that the test run made beforehand.
TEST(SearchListTest, FolderWalksDoNotFollowALinkBackUpTheTree)
{
    const char* prepared = std::getenv("BW_FOLDER_LINK");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no link made for this run";
    const CString walk = CString(prepared) + "\\walk";
    CSearchList list;
    list.LoadTypeFileTree(walk, walk);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(CFileUtils::FindFileRecursive(walk, "Nowhere", "qtw", CString()).IsEmpty());
}
#endif
