/*
 * Saves document records to style files and loads them back, checking the bytes on disk, the
 * record's getters and what the services fake has gathered, such as messages and opened templates.
 * A test sets up its own fake first, since the files it writes and the paths it passes come from
 * that fake's root folder. The template a file names has to be on disk before the load, or the
 * load fails. Navigation-bar mode lives in the fake rather than in the record, while the failing
 * write target and the last write failure are global, so tests that use them reset them. The later
 * tests turn to path handling and the folder search.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/DocumentFiles.h"
#include "tests/FileSeams.h"
#include "util/FileSystem.h"
#include "document/Options.h"
#include "document/OptionsStrings.h"
#include "tests/document/FakeOptionsServices.h"
#ifndef _WIN32
#include <unistd.h>

#include <cstdio>
#include <map>

#include "tests/util/SwapHook.h"
#include "tests/util/TestSupport.h"
#endif

namespace {

// The full mask also contains kChangeKeepBackground, so a load with kAll keeps the record's own
// background colour. Cases that want the file's background mask that bit out.
constexpr StyleChangeMask kAll = kChangeAll;

// A graphic that exercises every kind of line: two stories (one of two lines), a colour that
// drives no engine slot, a background texture and a picture texture, a shadow and odd reals.
COptions MakeFixture(CFakeOptionsServices& services) {
  // Both files have to be on disk for a read back: a template that cannot be found fails the load,
  // and a texture file that cannot be found is reported and its name cleared.
  services.WriteRootFile("Fixture.kiq", "template");
  services.WriteRootFile("Textures\\wood.jpg", "jpeg");
  COptions record;
  record.SetKiqFileName("Fixture.kiq");
  record.SetGraphicType(kGraphicButton);
  record.SetTemplateFlag(0);
  record.SetQTWFile("C:\\Graphics\\fixture.qtw");
  record.SetStoryCount(2);
  record.SetStoryText("Home", 0);
  // The break inside this text has to survive a format that keeps one value per line. On reading,
  // byte 2 inside a Text value turns into a line break, as the reader cases show.
  record.SetStoryText("Line A\r\nLine B", 1);
  record.SetFont("Arial", 0);
  record.SetFont("Verdana Bold", 1);
  record.SetBold(1, 1);
  record.SetTextAspectRatio(90, 1);
  record.SetFontSizeValue(120, 0);
  record.SetFontSizeOriginal(14500, 0);
  // Reals of very different size pin how numbers are spelled in the file: a plain %g would write
  // this one as 1.5e+06 and the constrained width below as 1.2345e-05.
  record.SetFontSizeOriginal(1500000.0, 1);
  record.SetLetterSpace(-3, 0);
  record.SetTextPosition(2, 1);
  record.SetBaseSize(100, 40, 1.5);
  record.SetPixelSize(150, 60);
  record.SetHaveLoadedContoneBitmap(1);
  record.SetExportType(0);
  record.SetExportBpp(8);
  record.SetGIFPaletteSize(64);
  record.SetTransThreshold(200);
  // Above 2147483647, the largest signed 32-bit value, so the number comes back whole only if it
  // is written and parsed as unsigned.
  record.SetExportCheckSum(4000000000u);
  // The count comes first, making room for the indexes 0 to 4 that are filled in below.
  record.SetColourCount(5, true);
  record.SetColourProperty(0, 0xFFFFFF, "Background", "Background", 0, 1, "Background");
  record.SetColourProperty(1, 0x123456, "Face", "Face Colour", 3, 1, "Face");
  // The names of this colour and the next end in the texture they belong to. After a read, texture
  // 1 is linked through them to colour 2 as its A colour and colour 3 as its B colour.
  record.SetColourProperty(2, 0x00FF00, "BMPColourA Texture 1", "Texture 1", -1, 0, "");
  record.SetColourProperty(3, 0x0000FF, "BMPColourB Texture 1", "Texture 1", 5, 0, "");
  record.SetColourProperty(4, 0x000000, "Duotone dark", "Duotone dark", -1, 1, "Duotone dark");
  record.SetColourKind(4, kColourKindDuotoneDark);
  record.SetTextureCount(2);
  record.SetTextureProperty(0, "", "Background", "Background", 0, "Flat",
                            "Matrix A 1.0 B 0.0 C 0.0 D 1.0 E 0 F 0");
  record.SetTextureProperty(1, "Textures\\wood.jpg", "Panel", "Panel texture", 4, "Bitmap",
                            "Matrix A 2.0 B 0.0 C 0.0 D 2.0 E 10 F 20");
  record.SetShadowOn(1);
  record.SetShadowDarkness(0.65f);
  record.SetShadowBlurriness(7.5);
  record.SetShadowOffset(3, -6);
  record.SetShadowTilt(-15);
  record.SetShadowColour(0x404040);
  record.SetBevelType(3);
  record.SetQ3DCornerStyle(2);
  record.SetConstrainedWidth(0.000012345, -1);
  // Reaches the file only when SaveStyleFile gets true as its second argument. With the default
  // the line is left out, though the record keeps the folder.
  record.SetBrowseDirectory(0, "C:\\Pictures");
  return record;
}

CString SavePath(const CFakeOptionsServices& services) { return services.RootFile("fixture.qtw"); }

// Takes the source tree from BW_SOURCE, or the current folder when that is unset. The slashes
// become backslashes because the file helpers here are given paths in that form: /src becomes
// \src\tests\document\golden\fixture.qtw.
std::string GoldenFile() {
  const char* source = std::getenv("BW_SOURCE");
  std::string path = std::string(source ? source : ".") + "/tests/document/golden/fixture.qtw";
  for (char& c : path)
    if (c == '/') c = '\\';
  return ReadWholeFile(CString(path.c_str()));
}

TEST(StyleFile, WritesTheFixtureLineForLine) {
  CFakeOptionsServices services;
  COptions record = MakeFixture(services);
  ASSERT_TRUE(record.SaveStyleFile(SavePath(services), true));
  const std::string golden = GoldenFile();
  // Checked before the comparison, so that an unreadable golden file is reported as such and not
  // as a difference in every line.
  ASSERT_FALSE(golden.empty()) << "golden file missing";
  EXPECT_EQ(ReadWholeFile(SavePath(services)), golden);
  // A save that succeeds stores its target as the record's style path.
  // AFailedWriteKeepsTheGoodFile checks the other side, where the path stays empty.
  EXPECT_EQ(std::string(record.GetStylePath()), std::string(SavePath(services)));
}

TEST(StyleFile, ReadsBackWhatItWrote) {
  CFakeOptionsServices services;
  COptions written = MakeFixture(services);
  ASSERT_TRUE(written.SaveStyleFile(SavePath(services), true));

  COptions read;
  // The -1 selects no single texture, so the whole file is read. SelectedTextureStopsTheRead
  // passes an index instead and gets a shorter read.
  ASSERT_TRUE(read.LoadStyleFile(SavePath(services), kAll, -1, kLoadUserWork));
  EXPECT_EQ(std::string(read.GetKiqPath()), std::string(services.RootFile("Fixture.kiq")));
  // The template is opened once per load, however many lines follow the one that names it.
  ASSERT_EQ(services.opened.size(), 1u);
  // Everything but the template's own path (found on reading) and the file names survives.
  for (StyleChangeMask group :
       {kChangeStories, kChangeFonts, kChangeColours, kChangeTextures, kChangeShadow,
        kChangePanels, kChangeSize, kChangeBevelAnd3D, kChangePicture}) {
    // Comparing group by group lets a failure print the bit of the group that differs, which one
    // comparison with the full mask could not tell.
    EXPECT_TRUE(read.IsEqual(written, group)) << std::hex << group;
  }
  EXPECT_EQ(std::string(read.GetStoryText(1)), "Line A\r\nLine B");
  EXPECT_EQ(read.GetExportCheckSum(), 4000000000u);
  EXPECT_EQ(read.GetTransThreshold(), 200);
  EXPECT_EQ(read.GetGIFPaletteSize(), 64u);
  EXPECT_EQ(std::string(read.GetTextureFileName(1)), "Textures\\wood.jpg");
  // Values lose their leading blanks.
  EXPECT_EQ(std::string(read.GetTextureMatrix(1)), "Matrix A 2.0 B 0.0 C 0.0 D 2.0 E 10 F 20");
  EXPECT_EQ(std::string(read.GetBrowseDirectory(0)), "C:\\Pictures");
  // The name comes from the line inside the file, not from the path the file was saved to and
  // loaded from.
  EXPECT_EQ(std::string(read.GetQTWFile()), "C:\\Graphics\\fixture.qtw");
  EXPECT_GT(read.GetVersion(), 1.2);
  // Linked by name after the read.
  EXPECT_EQ(read.GetTextureColourAIndex(1), 2);
  EXPECT_EQ(read.GetTextureColourBIndex(1), 3);
}

TEST(StyleFile, NothingIsWrittenForAnEmptyDocumentUnlessForced) {
  CFakeOptionsServices services;
  COptions record;
  record.SetKiqFileName("Fixture.kiq");
  // A record that has a template name but no graphic type still counts as empty. The save answers
  // true without creating a file, so callers cannot take success as proof that one exists.
  EXPECT_TRUE(record.SaveStyleFile(SavePath(services)));
  EXPECT_FALSE(DocumentFiles::FileExists(SavePath(services)));
  // The third argument is the one that forces the write. The second stays false, so it plays no
  // part in the file appearing.
  EXPECT_TRUE(record.SaveStyleFile(SavePath(services), false, true));
  EXPECT_TRUE(DocumentFiles::FileExists(SavePath(services)));
}

TEST(StyleFile, BrowseFoldersStayOutOfTheFileButInTheRecord) {
  CFakeOptionsServices services;
  COptions record = MakeFixture(services);
  ASSERT_TRUE(record.SaveStyleFile(SavePath(services)));
  EXPECT_EQ(ReadWholeFile(SavePath(services)).find("BrowseDirectory"), std::string::npos);
  EXPECT_EQ(std::string(record.GetBrowseDirectory(0)), "C:\\Pictures");
}

TEST(StyleFile, NavigationBarLinesFollowTheBar) {
  CFakeOptionsServices services;
  COptions record = MakeFixture(services);
  // Bar lines depend on this mode in the services as well as on the record's own type and HTML.
  // The steps below switch off first the mode and then the HTML.
  services.navBarMode = true;
  services.hasNavBar = true;
  services.barMenuRecords = {"first", "second"};
  services.barSettings = "settings";
  record.SetGraphicType(kGraphicNavBar);
  record.SetHTML("<a>bar</a>");
  ASSERT_TRUE(record.SaveStyleFile(SavePath(services), true));
  const std::string text = ReadWholeFile(SavePath(services));
  EXPECT_NE(text.find("GraphicType : 7\r\n"), std::string::npos);
  // The search string spans all the bar lines, so it fixes their order as well: HTML, one Menu
  // line per record, the properties, then the image folder. No folder is set here, and X is the
  // marker that ImageFolderMarkerReadsAsEmpty reads back as empty.
  EXPECT_NE(text.find("HTML : <a>bar</a>\r\nMenu : first\r\nMenu : second\r\n"
                      "Menu Properties : settings\r\nImageFolder : X\r\n"),
            std::string::npos);

  // Outside navigation-bar mode a bar is written as a button, without its bar lines.
  services.navBarMode = false;
  // The record still has its bar type and HTML, so the mode alone turns the written type from 7
  // into 0. The same file is overwritten, which is why it has to be read again.
  ASSERT_TRUE(record.SaveStyleFile(SavePath(services), true));
  const std::string plain = ReadWholeFile(SavePath(services));
  EXPECT_NE(plain.find("GraphicType : 0\r\n"), std::string::npos);
  EXPECT_EQ(plain.find("HTML"), std::string::npos);

  // An empty HTML string writes no bar lines, and reading leaves navigation-bar mode off.
  services.navBarMode = true;
  record.SetHTML("");
  ASSERT_TRUE(record.SaveStyleFile(SavePath(services), true, true));
  const std::string empty = ReadWholeFile(SavePath(services));
  EXPECT_EQ(empty.find("HTML"), std::string::npos);
  EXPECT_EQ(empty.find("Menu"), std::string::npos);
  COptions read;
  ASSERT_TRUE(read.LoadStyleFile(SavePath(services), kAll, -1, kLoadUserWork));
  EXPECT_FALSE(services.navBarMode);
}

// ---------------------------------------------------------------------------------------------
// Writing over files

TEST(StyleFile, ReadOnlyTargetIsOverriddenOnlyInsideTheReadOnlyFolder) {
  namespace fs = std::filesystem;
  // The three refused paths show that the match is on a whole folder name: RO has to stand alone
  // between separators, not be part of a longer folder or file name.
  struct Case {
    const char* file;
    bool overridden;
  } cases[] = {
      {"RO\\style.qtw", true},
      {"PROJECTS\\style.qtw", false},    // "RO" inside a folder name
      {"Work\\ROstyle.qtw", false},      // "RO" inside the file name
      {"plain\\style.qtw", false},
  };
  for (const Case& c : cases) {
    CFakeOptionsServices services;
    COptions record = MakeFixture(services);
    services.WriteRootFile(c.file, "old");
    const CString path = services.RootFile(c.file);
    // The write permission goes after the old content has been written. The path is turned into
    // its native form first, since std::filesystem does not treat backslashes as separators on
    // every platform.
    fs::permissions(std::string(DocumentFiles::NativePath(path)), fs::perms::owner_write,
                    fs::perm_options::remove);
    // Without a target that really is read-only, the refused cases would fail for a reason that
    // has nothing to do with the folder rule.
    ASSERT_TRUE(DocumentFiles::IsReadOnly(path)) << c.file;
    // The failure report is global and outlives a save. Without the reset, a kReadOnly left by an
    // earlier save could stand in for the result of this one.
    FileSystem::ClearLastWriteFailure();
    EXPECT_EQ(record.SaveStyleFile(path, true), c.overridden) << c.file;
    // Works in both directions: an overridden file must have new content, and a refused one must
    // still hold exactly the old text.
    EXPECT_EQ(ReadWholeFile(path) != "old", c.overridden) << c.file;
    // A refused file is left for the caller's message, which names it: nothing is said here.
    EXPECT_TRUE(services.messages.empty()) << c.file;
    const FileSystem::WriteFailureReport& failure = FileSystem::LastWriteFailure();
    EXPECT_EQ(failure.kind, c.overridden ? FileSystem::WriteFailure::kNone : FileSystem::WriteFailure::kReadOnly)
        << c.file;
    if (!c.overridden) {
      EXPECT_STREQ(failure.path.GetString(), path.GetString()) << c.file;
    }
  }
}

TEST(StyleFile, AFailedWriteKeepsTheGoodFile) {
  CFakeOptionsServices services;
  COptions record = MakeFixture(services);
  const CString path = SavePath(services);
  // The existing file has recognisable content, so a truncated or half-replaced target would show
  // up in the comparison below.
  services.WriteRootFile("fixture.qtw", "Trimwork\r\ngood\r\n");
  // The disk fills up on the way.
  FileSystem::SetFailingTargetForTesting(path, 10);
  // EXPECT and not ASSERT, because an ASSERT would leave the test here with the failing target
  // still set for the tests that run after it.
  EXPECT_FALSE(record.SaveStyleFile(path, true));
  FileSystem::SetFailingTargetForTesting("");
  EXPECT_EQ(ReadWholeFile(path), "Trimwork\r\ngood\r\n");
  // The record must not claim a path it failed to write. MakeFixture sets no style path, so it is
  // still empty here.
  EXPECT_TRUE(record.GetStylePath().IsEmpty());
}

#ifndef _WIN32
// Given a base, the save reaches its file below it: the folder "RO" of the base (the read-only
// override folder, so that the attributes are changed too) swapped for a link to a folder of
// the user's outside before one of the save's system calls, each in turn, is never gone
// through: nothing outside changes, and a save that answers success wrote the folder it
// reached (now aside). (Under Wine the generator's test swaps the same way.)
TEST(StyleFile, AFolderSwappedForALinkMidSaveIsNeverGoneThrough) {
  namespace fs = std::filesystem;
  // Builds two matching trees with a read-only file in each, one below the base and one outside
  // it. A save that followed the link would find a file of the same name there, and its changes
  // would show in the snapshot.
  const auto make = [](CFakeOptionsServices& services) {
    for (const char* folder : {"lib\\RO\\style.qtw", "outside\\RO\\style.qtw"}) {
      services.WriteRootFile(folder, "old");
      fs::permissions(std::string(DocumentFiles::NativePath(services.RootFile(folder))), fs::perms::owner_write,
                      fs::perm_options::remove);
    }
  };
  int count = 0;
  {
    CFakeOptionsServices services;
    make(services);
    COptions record = MakeFixture(services);
    HookedCalls hook;
    ASSERT_TRUE(record.SaveStyleFile(services.RootFile("lib\\RO\\style.qtw"), true, false, services.RootFile("lib")));
    // The first save runs without a swap, just to count its system calls. The count is read while
    // the hook is still in place.
    count = SwapHook::calls;
  }
  // With a count of zero the loop below would not run at all, and the test would pass without
  // having checked anything.
  ASSERT_GT(count, 0);
  // Calls are numbered from 1, so with a count of 12 the save is repeated twelve times, with the
  // swap before call 1, then 2, up to 12. Each round starts from fresh folders because the one
  // before has moved them.
  for (int at = 1; at <= count; ++at) {
    CFakeOptionsServices services;
    make(services);
    COptions record = MakeFixture(services);
    // Taken after the folders are built and before the hook is set, so that it shows the untouched
    // state and its own system calls do not count towards the swap position.
    const std::map<std::string, std::string> before = FolderSnapshot(services.RootFile("outside"));
    const std::string folder = Native(services.RootFile("lib\\RO")), aside = Native(services.RootFile("lib\\aside"));
    bool swapped = false, answer = false;
    {
      HookedCalls hook;
      SwapHook::swapAt = at;
      // Renaming keeps the real folder alive under a new name, so a handle the save already holds
      // still leads to it, while a fresh lookup of the old name meets the link. The locals are
      // captured by reference and outlive the hooked save.
      SwapHook::swap = [&] {
        swapped = ::rename(folder.c_str(), aside.c_str()) == 0 &&
                  ::symlink(Native(services.RootFile("outside\\RO")).c_str(), folder.c_str()) == 0;
      };
      answer = record.SaveStyleFile(services.RootFile("lib\\RO\\style.qtw"), true, false, services.RootFile("lib"));
    }
    // A round that made fewer calls than the counting run would never reach its swap and would
    // prove nothing, so it counts as a failure.
    ASSERT_TRUE(swapped) << "before call " << at;
    EXPECT_EQ(FolderSnapshot(services.RootFile("outside")), before) << "swapped before call " << at;
    // The save may refuse once the folder has changed, and that is accepted. If it answers true,
    // the new content has to be in the moved folder, since that is the one it had reached.
    if (answer) {
      EXPECT_NE(ReadWholeFile(services.RootFile("lib\\aside\\style.qtw")), "old") << "swapped before call " << at;
    }
  }
}
#endif

// ---------------------------------------------------------------------------------------------
// Reading

// The start of a valid file that opens the fixture template.
std::string Header() { return "Trimwork\r\nKiqFileName : Fixture.kiq\r\n"; }

// One row of the reader table: a file body, the mask to load it with and the outcome expected. The
// rows share no state, so they can be added or reordered freely.
struct ReadCase {
  const char* name;
  std::string body;  // the whole file
  StyleChangeMask mask;
  bool succeeds;
  // Compared as a whole list, so an empty one demands that the load reports nothing.
  std::vector<unsigned> messages;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It may be null
  // when the result and the messages say enough.
  void (*check)(const COptions& record);
};

TEST(StyleFile, ReaderCases) {
  const ReadCase cases[] = {
      {"upper-case header", "TRIMWORK\r\nGraphicType : 4\r\n", kAll, true, {},
       [](const COptions& r) { EXPECT_EQ(r.GetGraphicType(), 4); }},
      {"other header", "barwright\nGraphicType : 4\n", kAll, true, {},
       [](const COptions& r) { EXPECT_EQ(r.GetGraphicType(), 4); }},
      {"header with more", "Trimwork 2\r\nGraphicType : 4\r\n", kAll, false, {10074},
       [](const COptions& r) { EXPECT_EQ(r.GetGraphicType(), kGraphicEmpty); }},
      {"empty file", "", kAll, false, {10074}, nullptr},
      {"colon at the start", Header() + ":\r\n: 5\r\nX: 4\r\n :\r\nGraphicType : 1\r\n", kAll,
       true, {}, [](const COptions& r) { EXPECT_EQ(r.GetGraphicType(), 1); }},
      {"line without colon", Header() + "GraphicType 3\r\nNumberOfStories\r\n", kAll, true, {},
       [](const COptions& r) { EXPECT_EQ(r.GetGraphicType(), kGraphicEmpty); }},
      {"no blank before the colon", Header() + "Bold:1\r\n", kAll, true, {},
       [](const COptions& r) { EXPECT_EQ(r.GetBold(0), 0); }},
      {"byte 0xFF is data", Header() + "Text : caf\xFF\x02" "end\r\nGraphicType : 1\r\n", kAll,
       true, {},
       [](const COptions& r) {
         // In a signed char, 0xFF has the value -1, the usual EOF, so a reader that mixed the two
         // up would stop here and miss the next line. The literal in the body is split after the
         // byte 2 because the e of "end" would otherwise be read as part of the hex escape.
         EXPECT_EQ(std::string(r.GetStoryText(0)), "caf\xFF\nend");
         EXPECT_EQ(r.GetGraphicType(), 1);
       }},
      {"huge colour count", Header() + "NumberOfColours : 4000000000\r\n", kAll, true, {},
       [](const COptions& r) { EXPECT_LE(r.GetColourCount(), 1024u); }},
      {"negative colour count", Header() + "NumberOfColours : -1\r\n", kAll, true, {},
       [](const COptions& r) { EXPECT_LE(r.GetColourCount(), 1024u); }},
      {"huge texture count", Header() + "NumberOfTextures : 99999999\r\n", kAll, true, {},
       [](const COptions& r) { EXPECT_LE(r.GetNumberOfTextures(), 256u); }},
      {"huge story count",
       Header() + "NumberOfStories : 3000000000\r\nText : a\r\nText : b\r\n", kAll, true, {},
       [](const COptions& r) {
         // The count in the file does not fit a signed 32-bit integer and is held to 1024 at most.
         // The texts are still taken in order, a for story 0 and b for story 1.
         EXPECT_LE(r.GetStoryCount(), 1024u);
         EXPECT_EQ(std::string(r.GetStoryText(1)), "b");
       }},
      {"current texture past the end",
       Header() + "NumberOfTextures : 2\r\nCurrentTextureIndex : 2\r\n", kAll, true, {},
       [](const COptions& r) { EXPECT_FALSE(r.HasTextures()); }},
      {"font group only",
       Header() + "TextAllignment : 2\r\nShadowOn : 1\r\nShadowColour : 255\r\n", kChangeFonts,
       true, {},
       [](const COptions& r) {
         // The mask decides line by line: with the font group alone the alignment is taken over,
         // while the shadow lines of the same file have no effect.
         EXPECT_EQ(r.GetTextAllignment(0), 2);
         EXPECT_EQ(r.GetShadowOn(), 0);
       }},
      {"shadow group only",
       Header() + "TextAllignment : 2\r\nShadowOn : 1\r\nShadowColour : 255\r\n", kChangeShadow,
       true, {},
       [](const COptions& r) {
         EXPECT_EQ(r.GetTextAllignment(0), 0);
         EXPECT_EQ(r.GetShadowOn(), 1);
         EXPECT_EQ(r.GetShadowColour(), 0u);  // the colour is in the colour group as well
       }},
      {"all bits of a colour",
       Header() + "NumberOfColours : 1\r\nColProp-Value : 4294967295\r\nColProp-ShowName : 3\r\n"
                  "ColProp-KiqIndex : 4294967295\r\n",
       kAll & ~static_cast<StyleChangeMask>(kChangeKeepBackground), true, {},
       [](const COptions& r) { EXPECT_EQ(r.GetColourValue(0), 0xFFFFFFFFu); }},
      {"question cleaned",
       Header() + "NumberOfColours : 2\r\nColProp-Question : Light source Colour \r\n"
                  "ColProp-KiqIndex : 1\r\nColProp-Question : Text color\r\n",
       kAll, true, {},
       [](const COptions& r) {
         // The trailing word for colour is dropped in either spelling, and a light source gets a
         // number in its place. The KiqIndex line ends the first colour's block, which is why the
         // second question lands on colour 1.
         EXPECT_EQ(std::string(r.GetColourQuestion(0)), "Light source 1");
         EXPECT_EQ(std::string(r.GetColourQuestion(1)), "Text");
       }},
      {"missing template", "Trimwork\r\nGraphicType : 4\r\nKiqFileName : Gone.kiq\r\n", kAll,
       false, {32895},
       [](const COptions& r) {
         // The type line stands before the template line that fails, so 4 had already been read.
         // It must not remain in the record once the load fails.
         EXPECT_EQ(r.GetGraphicType(), kGraphicEmpty);
         EXPECT_TRUE(r.GetKiqFileName().IsEmpty());
       }},
      {"missing texture file",
       Header() + "NumberOfTextures : 1\r\nTextureProp-FileName : lost.jpg\r\n", kAll, true,
       {32826}, [](const COptions& r) { EXPECT_TRUE(r.GetTextureFileName(0).IsEmpty()); }},
      {"unknown keys and odd values",
       Header() + "Nonsense : 1\r\nCurrentConstrainedHeight : 7\r\nScale : 0\r\n"
                  "PixelWidth : 0\r\nScale : abc\r\n",
       kAll, true, {},
       [](const COptions& r) {
         // Neither the zero nor the text abc gets through as a scale, and a width of zero is not
         // taken either: the record still answers 1.0 and 100.
         EXPECT_EQ(r.GetScale(), 1.0);
         EXPECT_EQ(r.GetPixelWidth(false), 100);
       }},
      {"overlong line", Header() + "Text : " + std::string(2 * 1024 * 1024, 'x') +
                            "\r\nGraphicType : 1\r\n",
       kAll, true, {},
       [](const COptions& r) {
         // The value has 2097152 characters. The line is dropped as a whole, not cut short, so the
         // story keeps its default text, and reading carries on with the line after it.
         EXPECT_EQ(std::string(r.GetStoryText(0)), "Barwright");
         EXPECT_EQ(r.GetGraphicType(), 1);
       }},
  };
  for (const ReadCase& c : cases) {
    // A new fake for every row, so that messages and files from one case cannot reach the next.
    CFakeOptionsServices services;
    services.WriteRootFile("Fixture.kiq", "template");
    services.WriteRootFile("case.qtw", c.body);
    COptions record;
    EXPECT_EQ(record.LoadStyleFile(services.RootFile("case.qtw"), c.mask, -1, kLoadUserWork),
              c.succeeds)
        << c.name;
    EXPECT_EQ(services.messages, c.messages) << c.name;
    // A file that is not a style file is named (a project holds many), and what is wrong with it
    // is said.
    if (c.messages == std::vector<unsigned>{kMsgNotAStyleFileNamed}) {
      // ASSERT, because the next line indexes the first entry.
      ASSERT_EQ(services.messagePaths.size(), 1u) << c.name;
      const std::string said = services.messagePaths[0];
      const std::string path = services.RootFile("case.qtw").GetString();
      // The text starts with the full path and a line break; the reason follows on the next line.
      EXPECT_EQ(said.substr(0, path.size() + 1), path + "\n") << c.name;
      const char* why = c.body.empty() ? "it is empty" : "its first line is not the first line of a style file";
      EXPECT_NE(said.find(why), std::string::npos) << c.name << ": " << said;
    }
    if (c.check) {
      // The checks run inside lambdas that do not know their row, so the trace adds the case name
      // to their failures.
      SCOPED_TRACE(c.name);
      c.check(record);
    }
  }
}

TEST(StyleFile, AFailedReadLeavesTheDocumentAndModeAsTheyWere) {
  CFakeOptionsServices services;
  COptions before = MakeFixture(services);
  ASSERT_TRUE(before.SaveStyleFile(SavePath(services), true));
  // Set after the save, so the HTML is in the record but not in the file. If the failed read lost
  // it, nothing could bring it back.
  before.SetHTML("<a>bar</a>");
  COptions record = before;
  services.navBarMode = true;
  // The good lines come first and the template that cannot be found last, so the reader has
  // already met a new text, a scale of 3 and two colours when it fails.
  services.WriteRootFile("bad.qtw",
                         "Trimwork\r\nNumberOfStories : 1\r\nText : other\r\nScale : 3\r\n"
                         "NumberOfColours : 2\r\nKiqFileName : Gone.kiq\r\n");
  EXPECT_FALSE(record.LoadStyleFile(services.RootFile("bad.qtw"), kAll, -1, kLoadUserWork));
  EXPECT_TRUE(services.navBarMode);
  EXPECT_TRUE(record.IsEqual(before, kAll));
  EXPECT_EQ(std::string(record.GetStoryText(1)), "Line A\r\nLine B");
  // The 1.5 is the scale given to SetBaseSize in the fixture; a partial read would have left 3
  // here.
  EXPECT_EQ(record.GetScale(), 1.5);
  EXPECT_EQ(std::string(record.GetHTML()), "<a>bar</a>");

  // The template manager refusing the template is a failed read as well.
  services.openSucceeds = false;
  // This file loads when the manager accepts the template, so the refusal is the one reason for
  // the failure.
  EXPECT_FALSE(record.LoadStyleFile(services.RootFile("fixture.qtw"), kAll, -1, kLoadUserWork));
  EXPECT_TRUE(record.IsEqual(before, kAll));
}

TEST(StyleFile, SelectedTextureStopsTheRead) {
  CFakeOptionsServices services;
  services.WriteRootFile("Fixture.kiq", "template");
  services.WriteRootFile("sel.qtw", Header() +
                                        "NumberOfTextures : 2\r\nCurrentTextureIndex : 1\r\n"
                                        "TextureProp-Matrix : first\r\nTextureProp-KiqIndex : 0\r\n"
                                        "TextureProp-Matrix : second\r\nTextureProp-KiqIndex : 1\r\n"
                                        "GraphicType : 4\r\n");
  COptions record;
  // The index 1 asks for the second texture. The KiqIndex line ends each texture block, so the
  // matrix "first" belongs to texture 0 and "second" to texture 1, and the read stops after that
  // second block.
  ASSERT_TRUE(record.LoadStyleFile(services.RootFile("sel.qtw"), kAll, 1, kLoadPlain));
  EXPECT_EQ(std::string(record.GetTextureMatrix(1)), "second");
  EXPECT_EQ(record.GetGraphicType(), kGraphicEmpty);  // the line after the texture is not read
  EXPECT_NE(std::string(record.GetQTWFile()), std::string(services.RootFile("sel.qtw")));
}

TEST(StyleFile, ApplyingAStyleKeepsTheUsersTexts) {
  CFakeOptionsServices services;
  services.WriteRootFile("Fixture.kiq", "template");
  services.WriteRootFile("style.qtw", Header() +
                                          "GraphicType : 0\r\nNumberOfStories : 1\r\n"
                                          "Text : Template text\r\nFont : Arial\r\n");
  COptions record;
  record.SetGraphicType(kGraphicButton);
  record.SetStoryText("Mine", 0);
  // Marks the text as the user's own. The fresh record below goes without both the flag and a
  // text, and takes the one from the style.
  record.SetUserText(true);
  ASSERT_TRUE(record.LoadStyleFile(services.RootFile("style.qtw"), kAll, -1, kLoadTemplateStyle));
  EXPECT_EQ(std::string(record.GetStoryText(0)), "Mine");
  EXPECT_EQ(std::string(record.GetFont(0)), "Arial");
  // The flag has to survive the load, or the next style applied would replace the text.
  EXPECT_TRUE(record.HasUserText());

  COptions fresh;
  fresh.SetGraphicType(kGraphicButton);
  ASSERT_TRUE(fresh.LoadStyleFile(services.RootFile("style.qtw"), kAll, -1, kLoadTemplateStyle));
  EXPECT_EQ(std::string(fresh.GetStoryText(0)), "Template text");
  // A template style gets its background texture.
  EXPECT_TRUE(fresh.HasTextures());
  EXPECT_EQ(std::string(fresh.GetTextureName(0)), "Background");
}

TEST(StyleFile, ANewStyleKeepsTheBackgroundColourWhenAsked) {
  CFakeOptionsServices services;
  services.WriteRootFile("Fixture.kiq", "template");
  services.WriteRootFile("style.qtw", Header() +
                                          "NumberOfColours : 1\r\nColProp-Value : 255\r\n"
                                          "ColProp-Name : Background\r\nColProp-ShowName : 3\r\n"
                                          "ColProp-KiqIndex : 0\r\n");
  const StyleChangeMask keep = kChangeAll;
  // Dropping the keep bit is what lets the file's background through. Asking for every change,
  // with the bit still in, preserves the record's colour.
  const StyleChangeMask replace = kChangeAll & ~static_cast<StyleChangeMask>(kChangeKeepBackground);
  struct {
    StyleChangeMask mask;
    int mode;
    COLORREF background;
  } cases[] = {
      {keep, kLoadTemplateStyle, 0x123456},
      {keep, kLoadUserWork, 0x123456},
      {replace, kLoadTemplateStyle, 255},
      {replace, kLoadUserWork, 255},
  };
  // The record starts with 0x123456 and the file brings 255. The four rows show that the mask
  // decides between them and the load mode makes no difference.
  for (const auto& c : cases) {
    COptions record;
    record.SetBackgroundColour(0x123456);
    ASSERT_TRUE(record.LoadStyleFile(services.RootFile("style.qtw"), c.mask, -1, c.mode));
    EXPECT_EQ(record.GetBackgroundColour(), c.background) << std::hex << c.mask << " " << c.mode;
  }
}

TEST(StyleFile, ImageFolderMarkerReadsAsEmpty) {
  CFakeOptionsServices services;
  services.WriteRootFile("Fixture.kiq", "template");
  services.WriteRootFile("bar.qtw", Header() + "ImageFolder : X\r\n");
  services.navBarMode = true;
  // A leftover value, so that a reader that skipped the marker line, or stored the X itself, would
  // be caught below.
  services.barImageFolder = "old";
  COptions record;
  ASSERT_TRUE(record.LoadStyleFile(services.RootFile("bar.qtw"), kAll, -1, kLoadUserWork));
  EXPECT_TRUE(services.barImageFolder.IsEmpty());
}

TEST(StyleFile, ReadingWithoutAnOperationsManagerFails) {
  CFakeOptionsServices services;
  services.hasManager = false;
  services.WriteRootFile("any.qtw", "Trimwork\r\nGraphicType : 1\r\n");
  COptions record;
  EXPECT_FALSE(record.LoadStyleFile(services.RootFile("any.qtw"), kAll));
  // Counted before the second load, so that the one internal error belongs to the load without a
  // manager.
  EXPECT_EQ(services.internalErrors, 1);
  EXPECT_FALSE(record.LoadStyleFile(services.RootFile("missing.qtw"), kAll));
}

}  // namespace

// A style-file value may hold a NUL byte: a path ends there, as the system reads it, and nothing
// reads past the path's own text.
TEST(StyleFile, PathsHoldingANulEndThere) {
  CFakeOptionsServices services;
  services.WriteRootFile("real.jpg", "x");
  // The NUL is built by count because a string literal would end at it. The tail is 305 characters
  // long: the NUL, 300 times x and the extension.
  const std::string tail = std::string(1, '\0') + std::string(300, 'x') + ".jpg";
  // The length is passed along, as a conversion from a plain C string would stop at the NUL and
  // leave an ordinary path.
  const CString path = services.RootFile("real.jpg") + CString(tail.data(), static_cast<int>(tail.size()));
  // Makes sure the string really carries all 305 extra characters; otherwise the checks below
  // would pass on a path without a NUL.
  ASSERT_EQ(static_cast<int>(tail.size()), path.GetLength() - services.RootFile("real.jpg").GetLength());
  EXPECT_TRUE(DocumentFiles::FileExists(path));
  EXPECT_FALSE(DocumentFiles::FolderExists(path));
}

#ifndef _WIN32
// The search for a file below a folder walks no folder link: one leading elsewhere holds what
// is not the folder's, one leading back up the tree would make the walk go round.
TEST(DocumentFiles, TheSearchBelowAFolderWalksNoFolderLink) {
  CFakeOptionsServices services;
  for (const char* folder : {"tree", "tree\\sub", "outside"})
    ASSERT_TRUE(FileSystem::CreateFolder(services.RootFile(folder)));
  services.WriteRootFile("tree\\sub\\found.kiq", "x");
  services.WriteRootFile("outside\\only.kiq", "x");
  // Takes the target first and the link's place second. The error code overload reports failure as
  // false instead of throwing, so the ASSERT at the call can show it.
  const auto link = [&services](const char* to, const char* at) {
    std::error_code error;
    std::filesystem::create_directory_symlink(std::string(DocumentFiles::NativePath(services.RootFile(to))),
                                              std::string(DocumentFiles::NativePath(services.RootFile(at))), error);
    return !error;
  };
  ASSERT_TRUE(link("outside", "tree\\elsewhere"));
  // Points back to the top of the tree, so a walk that followed it would meet
  // tree\sub\loop\sub\loop and so on.
  ASSERT_TRUE(link("tree", "tree\\sub\\loop"));
  const CString tree = services.RootFile("tree");
  // The file exists, but the one way to it from the tree is through the link, so the search has to
  // come back with nothing.
  EXPECT_EQ(std::string(DocumentFiles::FindFileRecursive(tree, "only.kiq", "", "")), "");
  // The file in the real subfolder is still found, and under its direct path, not under a longer
  // one that runs through the loop.
  EXPECT_EQ(std::string(DocumentFiles::FindFileRecursive(tree, "*", "kiq", "")),
            std::string(services.RootFile("tree\\sub\\found.kiq")));
}
#endif
