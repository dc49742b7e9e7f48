// Saving into a project: the names a save accepts, its paths, the type-file entry, and whole
// saves of a single graphic and of a navigation bar on a fixture folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "util/AppUtilServices.h"
#include "tests/FileSeams.h"
#include "util/FileFaults.h"
#include "util/FileSystem.h"
#include "util/FileUtils.h"
#include "util/InstallationKey.h"
#include "util/Registry.h"
#include "bitmap/AnimationRenderer.h"
#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/TessroContextConversion.h"
#include "document/Options.h"
#include "document/OptionsExportRecord.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarHTML.h"
#include "navbar/NavBarExport.h"
#include "navbar/NavBarItem.h"
#include "output/NavBarSave.h"
#include "output/ProjectSave.h"
#include "output/ProjectTypeFile.h"
#include "output/SaveNames.h"
#include "raster/Tessro.h"
#include "tests/bitmap/ReferenceConversion.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "tests/output/SaveFixtures.h"
#include "tests/WriterLeftovers.h"
#include "tests/util/HostLinks.h"

namespace {

TEST(SaveNames, WhatANameMayHold) {
  const struct {
    const char* name;
    SaveNameProblem problem;
  } cases[] = {
      {"Home", SaveNameProblem::kNone},
      {"My button 2", SaveNameProblem::kNone},
      {"", SaveNameProblem::kEmpty},
      {"   ", SaveNameProblem::kEmpty},
      {"a*b", SaveNameProblem::kForbiddenCharacter},
      {"a/b", SaveNameProblem::kForbiddenCharacter},
      {"what?", SaveNameProblem::kForbiddenCharacter},
      {"say \"hi\"", SaveNameProblem::kForbiddenCharacter},
      {"a<b", SaveNameProblem::kForbiddenCharacter},
      {"a>b", SaveNameProblem::kForbiddenCharacter},
      {"a|b", SaveNameProblem::kForbiddenCharacter},
      {"..\\..\\Windows\\evil", SaveNameProblem::kLeavesFolder},
      {"sub\\name", SaveNameProblem::kLeavesFolder},
      {"C:name", SaveNameProblem::kLeavesFolder},
      {"..", SaveNameProblem::kLeavesFolder},
      {"v1.2", SaveNameProblem::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.problem, CheckSaveName(c.name)) << c.name;
    EXPECT_EQ(c.problem == SaveNameProblem::kNone, SaveNameMessage(CheckSaveName(c.name)) == 0u) << c.name;
  }
}

TEST(SaveNames, ProjectsPagesAndTitles) {
  EXPECT_STREQ("Menus", CutProjectName("Menus (Project)").GetString());
  EXPECT_STREQ("(Project) first", CutProjectName("(Project) first").GetString());
  EXPECT_STREQ("Default", CutProjectName("Default").GetString());
  EXPECT_STREQ("C:\\P\\Menus (Project)\\Main_off",
               MakeProjectStyleBase("C:\\P\\", "Menus (Project)", "Main", true).GetString());
  EXPECT_STREQ("C:\\P\\Default (Project)\\Home", MakeProjectStyleBase("C:\\P", "Default", "Home", false).GetString());

  EXPECT_STREQ("C:\\a\\b.gif", JoinPath("C:\\a", "b.gif").GetString());
  EXPECT_STREQ("C:\\b.gif", JoinPath("C:\\", "b.gif").GetString());
  EXPECT_TRUE(IsPathInsideFolder("C:\\Site\\img\\a.gif", "C:\\site"));
  EXPECT_FALSE(IsPathInsideFolder("C:\\Site\\..\\Windows\\a.gif", "C:\\Site"));
  EXPECT_FALSE(IsPathInsideFolder("C:\\Sitemap\\a.gif", "C:\\Site"));

  EXPECT_STREQ("C:\\s\\page.html", CutPageAnchor("C:\\s\\page.html#top").GetString());
  EXPECT_STREQ("C:\\s\\page.html", CutPageAnchor("C:\\s\\page.html").GetString());
  EXPECT_STREQ("C:\\s#1\\page.html", CutPageAnchor("C:\\s#1\\page.html").GetString());

  EXPECT_STREQ("...onButton1", MakeOverwriteTitle("C:\\x\\NavigationButton1.gif").GetString());
  EXPECT_STREQ("TwelveChars1", MakeOverwriteTitle("C:\\x\\TwelveChars1.gif").GetString());
}

// Pages of one name in several folders are told apart by as much of their folders as differs;
// a name no other file has stays alone.
TEST(SaveNames, FilesOfOneNameShowTheFoldersThatTellThemApart) {
  const struct {
    const char* name;
    std::vector<CString> paths;
    std::vector<const char*> shown;
  } cases[] = {
      {"three sites' index pages", {"C:\\w\\lit\\index.html", "C:\\w\\mk\\index.html", "C:\\w\\jd\\index.html"},
       {"lit\\index.html", "mk\\index.html", "jd\\index.html"}},
      {"one name alone, one shared", {"C:\\w\\a\\about.html", "C:\\w\\a\\index.html", "C:\\w\\b\\index.html"},
       {"about.html", "a\\index.html", "b\\index.html"}},
      {"the same name in any case", {"C:\\w\\a\\Index.HTML", "C:\\w\\b\\index.html"}, {"a\\Index.HTML", "b\\index.html"}},
      {"folders alike up to the one that differs", {"C:\\w\\en\\docs\\index.html", "C:\\w\\de\\docs\\index.html",
       "C:\\w\\docs\\index.html"}, {"en\\docs\\index.html", "de\\docs\\index.html", "w\\docs\\index.html"}},
      {"a folder within the other's", {"C:\\w\\index.html", "C:\\w\\sub\\index.html"}, {"w\\index.html", "sub\\index.html"}},
      {"on different drives", {"C:\\index.html", "D:\\index.html"}, {"C:\\index.html", "D:\\index.html"}},
      {"the same file twice", {"C:\\w\\index.html", "c:\\W\\index.html"}, {"C:\\w\\index.html", "c:\\W\\index.html"}},
      {"forward slashes", {"C:/w/lit/index.html", "C:/w/mk/index.html"}, {"lit/index.html", "mk/index.html"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<CString> names = DistinguishingNames(c.paths);
    ASSERT_EQ(c.shown.size(), names.size()) << c.name;
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_STREQ(c.shown[i], names[i].GetString()) << c.name;
  }
}

// A name is measured against every folder of the save with its longest file and that file's
// temporary name beside it, before anything is written: the longest name that fits gives a
// temporary name within the system's 259 characters, one more character is refused, naming the
// folder that does not take it.
TEST(SaveNames, ANameIsMeasuredWithTheLongestFileAndItsTemporaryName) {
  EXPECT_EQ(kLongestSavedPath + 24, 259);
  EXPECT_EQ(LongestSaveSuffix(false, 0, "gif"), 4);       // ".qtw", ".gif"
  EXPECT_EQ(LongestSaveSuffix(false, 0, "jpeg"), 5);
  EXPECT_EQ(LongestSaveSuffix(true, 4, "gif"), 13);       // "_b4_over.html"
  EXPECT_EQ(LongestSaveSuffix(true, 12, "gif"), 14);      // "_b12_over.html"
  const CString site = "R:\\Site", project = "R:\\Projects\\Menus (Project)";
  const struct {
    int nameLength;
    bool navBar;
    const char* refused;  // the folder named, or null
  } cases[] = {
      {kLongestSavedPath - 8 - 4, false, nullptr},
      {kLongestSavedPath - 8 - 4 + 1, false, "R:\\Site"},
      {kLongestSavedPath - 28 - 14, true, nullptr},
      {kLongestSavedPath - 28 - 14 + 1, true, "R:\\Projects\\Menus (Project)"},  // the site still takes it
      {kLongestSavedPath - 8 - 14 + 1, true, "R:\\Site"},
  };
  for (const auto& c : cases) {
    const CString name(std::string(static_cast<std::size_t>(c.nameLength), 'a').c_str());
    const std::vector<CString> folders = c.navBar ? std::vector<CString>{site, project} : std::vector<CString>{site};
    EXPECT_STREQ(c.refused ? c.refused : "",
                 FolderTooLongForName(folders, name, LongestSaveSuffix(c.navBar, 12, "gif")).GetString())
        << c.nameLength;
  }
}

TEST(SaveNames, FolderChainOfThePathDropDown) {
  const struct {
    const char* folder;
    std::vector<std::string> chain;
  } cases[] = {
      {"C:\\Sites\\Menus\\", {"C:\\", "C:\\Sites", "C:\\Sites\\Menus"}},
      {"C:\\", {"C:\\"}},
      {"C:", {"C:\\"}},
      {"C:\\a\\\\b", {"C:\\", "C:\\a", "C:\\a\\\\b"}},
      {"\\\\server\\share\\site", {"\\\\server\\share", "\\\\server\\share\\site"}},
      {"\\\\server", {"\\\\server"}},
      {"relative", {"relative"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> chain;
    for (const CString& folder : MakeFolderChain(c.folder)) chain.push_back(folder.GetString());
    EXPECT_EQ(c.chain, chain) << c.folder;
  }
}

TEST(TypeFileFlags, ComputedFromTheGraphic) {
  const struct {
    int type;
    bool navBar;
    unsigned textures;
    int lines;
    std::int32_t flags;
  } cases[] = {
      {0, false, 0, 1, 0x1 | 0x4000 | 0x400780 | 0xF3800},
      {5, false, 2, 0, 0x20 | 0x8000 | 0x80 | 0xF3800},
      {2, false, 1, 3, 0x4 | 0x4000 | 0x400 | 0xF3800},
      {0, true, 1, 1, 0x100000 | 0x4000 | 0x400780 | 0xF3800},
      {11, false, 1, 0, 0xB0007F | 0x4000 | 0x80 | 0xF3800},
  };
  for (const auto& c : cases) {
    TypeFlagsSource source;
    source.graphicType = c.type;
    source.navBar = c.navBar;
    source.textureCount = c.textures;
    source.firstStoryLineCount = c.lines;
    EXPECT_EQ(c.flags, ComputeTypeFlags(source)) << c.type;
  }
  EXPECT_EQ(0x2000000 | 0x100000 | 0x4000, MakeSavedEntryFlags(0x4000 | 0x7F, true, 0));
  EXPECT_EQ(0x2000000 | 0x1, MakeSavedEntryFlags(0x100000 | 0x7E, false, 7));
  EXPECT_EQ(0x280014, PackThumbnailSize(40, 20));
}

class ProjectFixture : public ::testing::Test {
 protected:
  UtilServices utilities;
  CFakeNavBarServices services;
  CString Path(const char* name) const { return services.Path(name); }
};

TEST_F(ProjectFixture, TypeFileEntriesAreMatchedByTheirWholeName) {
  services.MakeFolder("Proj");
  const CString folder = Path("Proj");
  const std::int32_t flags = 0x2000021;  // a project graphic
  ASSERT_EQ(TypeFileUpdate::kAppended, UpdateProjectTypeFile(folder, "homepage", flags, 100));
  // "home" is not "homepage": it gets an entry of its own, and homepage keeps its size.
  ASSERT_EQ(TypeFileUpdate::kAppended, UpdateProjectTypeFile(folder, "home", flags, 200));
  EXPECT_EQ(TypeFileUpdate::kUnchanged, UpdateProjectTypeFile(folder, "home", flags, 200));
  EXPECT_EQ(TypeFileUpdate::kSizeReplaced, UpdateProjectTypeFile(folder, "HOME", flags, 300));
  const std::vector<std::string> expected{"#1", "33554465$homepage.qtw", SizeLine(100), "33554465$home.qtw",
                                          SizeLine(300)};
  EXPECT_EQ(expected, Lines(Path("Proj\\QTWTypes.twt")));
  EXPECT_STREQ("insertnewitem#home.qtw;C:\\P;33;300", MakeInsertNewItemCommand("home", "C:\\P", 33, 300).GetString());
}

// A save into a project whose type file is damaged keeps the damaged file aside whole and lists
// the project's graphics again, the new one with them: none of them is lost from the gallery.
TEST_F(ProjectFixture, ASaveIntoADamagedTypeFileListsTheProjectAgain) {
  services.MakeFolder("Proj");
  const CString folder = Path("Proj");
  const std::string damaged("\x01\x02\xff garbage\0 bytes", 18);
  services.WriteFile("Proj\\QTWTypes.twt", damaged);
  services.WriteFile("Proj\\earlier.qtw", "Trimwork\r\nGraphicType : 0\r\n");
  services.WriteFile("Proj\\home.qtw", "Trimwork\r\nGraphicType : 0\r\n");
  EXPECT_NE(TypeFileUpdate::kFailed, UpdateProjectTypeFile(folder, "home", 0x2000001, 200));
  EXPECT_EQ(damaged, ReadFile(Path("Proj\\QTWTypes-damaged.twt")));
  const std::vector<std::string> lines = Lines(Path("Proj\\QTWTypes.twt"));
  for (const char* entry : {"$earlier.qtw", "$home.qtw"}) {
    bool listed = false;
    for (const std::string& line : lines) listed = listed || line.find(entry) != std::string::npos;
    EXPECT_TRUE(listed) << entry;
  }
}

// Adding an entry and giving one a new size both replace the type file with a whole new copy: a
// disk that fills on the way keeps the previous list byte for byte.
TEST_F(ProjectFixture, FailedTypeFileWritesKeepThePreviousList) {
  services.MakeFolder("Proj");
  const CString folder = Path("Proj");
  ASSERT_EQ(TypeFileUpdate::kAppended, UpdateProjectTypeFile(folder, "home", 0x2000021, 100));
  ASSERT_EQ(TypeFileUpdate::kAppended, UpdateProjectTypeFile(folder, "links", 0x2000021, 100));
  const std::string before = ReadFile(Path("Proj\\QTWTypes.twt"));
  for (long long limit : {0LL, 10LL}) {
    FileSystem::SetWriteLimitForTesting(limit);
    EXPECT_EQ(TypeFileUpdate::kFailed, UpdateProjectTypeFile(folder, "news", 0x2000021, 100)) << limit;
    EXPECT_EQ(TypeFileUpdate::kFailed, UpdateProjectTypeFile(folder, "home", 0x2000021, 300)) << limit;
    FileSystem::SetWriteLimitForTesting(-1);
    EXPECT_EQ(before, ReadFile(Path("Proj\\QTWTypes.twt"))) << limit;
  }
  EXPECT_EQ("", test_support::WriterLeftoversIn(Path("Proj")));
  EXPECT_EQ(TypeFileUpdate::kSizeReplaced, UpdateProjectTypeFile(folder, "home", 0x2000021, 300));
}

// A list whose last line has no line end (written by hand or by another program) gets the new
// entry on a line of its own, not glued onto that last line.
TEST_F(ProjectFixture, AnAppendedEntryStartsOnItsOwnLine) {
  services.MakeFolder("Proj");
  const CString folder = Path("Proj");
  const CString path = Path("Proj\\QTWTypes.twt");
  const std::string typeFile = "#1\r\n33554465$home.qtw\r\n\xB6" "100\xB6";
  ASSERT_TRUE(FileSystem::WriteWholeFile(path, typeFile.data(), typeFile.size()));
  ASSERT_EQ(TypeFileUpdate::kAppended, UpdateProjectTypeFile(folder, "news", 0x2000021, 200));
  const std::vector<std::string> expected{"#1", "33554465$home.qtw", SizeLine(100), "33554465$news.qtw", SizeLine(200)};
  EXPECT_EQ(expected, Lines(path));
}

// The program side of a save, recording what it is asked and writing small stand-in files.
class RecordingSteps : public CProjectSaveSteps {
 public:
  bool DestinationExists(const CString& path) override {
    return destinationExists ? destinationExists() : CFileUtils::FileExists(path) != FALSE;
  }
  int AskOverwrite(CString& path, const CString& companion) override {
    asked.push_back(path);
    companions.push_back(companion);
    if (onAsk) onAsk();
    if (answer == 2) path = proposed;
    return answer;
  }
  bool WriteExportFile(const CString& path, bool, const CTime*, SaveFileFailure& failure) override {
    exported.push_back(path);
    if (exportWriter) return exportWriter(path, failure);
    // Through a replacing write, as the program's image writer makes it.
    return FileSystem::WriteWholeFile(path, exportBytes.data(), exportBytes.size());
  }
  std::vector<CString> ExportFiles(const CString& path) override {
    return exportFiles ? exportFiles() : CProjectSaveSteps::ExportFiles(path);
  }
  bool WriteAnimatedExport(const CString& path, SaveFileFailure& failure) override {
    // The program's own animated writer where a test asks for it.
    if (realAnimation) {
      exported.push_back(path);
      return WriteAnimatedGifFile(path, failure);
    }
    return WriteExportFile(path, false, nullptr, failure);
  }
  bool WriteThumbnail(const CString& path, bool) override {
    thumbnails.push_back(path);
    if (!thumbnailWrites) return false;
    // Through a replacing write, as the program's image writer makes it.
    const char header[] = {'G', 'I', 'F', '8', '9', 'a', static_cast<char>(thumbnailWidth), 0, 20, 0};
    return FileSystem::WriteWholeFile(path, header, sizeof header);
  }
  void ShowName(const CString& name) override { shownName = name; }
  void SendCommand(const CString& command) override { commands.push_back(command.GetString()); }
  void ReportError(unsigned id, const CString& argument) override {
    errors.push_back(id);
    errorArguments.push_back(argument.GetString());
  }
  void ReportSaveFailed(unsigned id, const CString& path, const std::vector<CString>& files,
                        const std::vector<std::pair<CString, CString>>& earlier) override {
    for (const CString& file : files) kept.push_back(file.GetString());
    for (const auto& each : earlier) notBack.emplace_back(each.first.GetString(), each.second.GetString());
    ReportError(id, path);
  }
  void MarkSaved() override { ++saved; }

  int answer = 1;
  bool realAnimation = false;
  std::string exportBytes = "GIF89a image";
  bool thumbnailWrites = true;
  int thumbnailWidth = 40;
  CString proposed;
  std::function<bool(const CString&, SaveFileFailure&)> exportWriter;  // a bar's, as its dialog writes them
  std::function<std::vector<CString>()> exportFiles;  // a bar's files, as its dialog lists them
  std::function<bool()> destinationExists;
  std::function<void()> onAsk;  // when the question is put, as the dialog would read its list
  std::vector<CString> asked, companions, exported, thumbnails;
  std::vector<std::string> commands;
  std::vector<unsigned> errors;
  std::vector<std::string> errorArguments;
  std::vector<std::string> kept;  // the files a failed save's message names as they were
  // The files it names as not put back, each with where its earlier version is.
  std::vector<std::pair<std::string, std::string>> notBack;
  CString shownName;
  int saved = 0;
};

class SingleGraphicSave : public ProjectFixture {
 protected:
  void SetUp() override {
    services.MakeFolder("Site");
    services.MakeFolder("Projects");
    services.navBarMode = false;
    context.name = "Home";
    context.currentFolder = Path("Site");
    context.extension = "gif";
    context.projectsFolder = Path("Projects\\");
    context.project = "Default";
    context.templatesFolder = Path("TWTemplates\\");
  }
  bool Save(ProjectSaveOutcome* outcome = nullptr) {
    return SaveToProject(services.graphic, nullptr, context, steps, outcome);
  }
  ProjectSaveContext context;
  RecordingSteps steps;
};

TEST_F(SingleGraphicSave, FirstSaveWritesImageStyleThumbnailAndEntryInOrder) {
  ProjectSaveOutcome outcome;
  ASSERT_TRUE(Save(&outcome));
  ASSERT_TRUE(StoreExportFolder(outcome.imagePath));

  EXPECT_STREQ(Path("Site\\Home.gif").GetString(), outcome.imagePath.GetString());
  EXPECT_EQ("GIF89a image", ReadFile(Path("Site\\Home.gif")));
  EXPECT_STREQ(Path("Projects\\Default (Project)\\Home.qtw").GetString(), outcome.stylePath.GetString());
  EXPECT_EQ(0u, ReadFile(outcome.stylePath).find("Trimwork"));
  EXPECT_TRUE(services.Exists("Projects\\Default (Project)\\Home.qgt"));
  EXPECT_STREQ(outcome.stylePath.GetString(), services.graphic.GetQTWFile().GetString());
  EXPECT_STREQ(outcome.imagePath.GetString(), services.graphic.GetExportPathNameExt().GetString());
  EXPECT_EQ(1, services.graphic.GetTemplateFlag());
  EXPECT_NE(0u, services.graphic.GetExportCheckSum());
  EXPECT_TRUE(steps.asked.empty());
  EXPECT_EQ(1, steps.saved);
  EXPECT_TRUE(outcome.addedToProject);

  TypeFlagsSource source;
  source.firstStoryLineCount = services.graphic.GetTemplateLineCount(0);
  const std::int32_t flags = MakeSavedEntryFlags(ComputeTypeFlags(source), false, 0);
  const std::vector<std::string> entry{"#1", std::to_string(flags) + "$home.qtw", SizeLine(0x280014)};
  EXPECT_EQ(entry, Lines(Path("Projects\\Default (Project)\\QTWTypes.twt")));
  ASSERT_EQ(1u, steps.commands.size());
  EXPECT_EQ("insertnewitem#home.qtw;" + std::string(Path("Projects\\Default (Project)").GetString()) + ";" +
                std::to_string(flags) + ";" + std::to_string(0x280014),
            steps.commands[0]);
  EXPECT_STREQ(Path("Site\\").GetString(), RegistryString("ExportDir").GetString());
#ifdef _WIN32
  EXPECT_STREQ(outcome.imagePath.GetString(), RegistryString("ExportPathNameExt").GetString());
#endif
}

TEST_F(SingleGraphicSave, OverwriteAnswers) {
  ASSERT_TRUE(Save());
  const std::vector<std::string> firstEntry = Lines(Path("Projects\\Default (Project)\\QTWTypes.twt"));

  // Overwrite: the same image and style file, the entry as it was.
  steps.answer = 1;
  context.name = "Home";
  ProjectSaveOutcome overwritten;
  ASSERT_TRUE(Save(&overwritten));
  EXPECT_EQ(1u, steps.asked.size());
  EXPECT_STREQ(Path("Projects\\Default (Project)\\Home.qtw").GetString(), overwritten.stylePath.GetString());
  EXPECT_EQ(firstEntry, Lines(Path("Projects\\Default (Project)\\QTWTypes.twt")));

  // Save As: the proposed image name, a new style file beside the old one under the same name
  // (the proposal was made free of the project's style file too).
  steps.answer = 2;
  steps.proposed = Path("Site\\Home2.gif");
  context.name = "Home";
  ProjectSaveOutcome renamed;
  ASSERT_TRUE(Save(&renamed));
  EXPECT_STREQ(steps.proposed.GetString(), renamed.imagePath.GetString());
  EXPECT_STREQ("Home2", steps.shownName.GetString());
  EXPECT_STREQ(Path("Projects\\Default (Project)\\Home.qtw").GetString(), steps.companions.back().GetString());
  EXPECT_STREQ(Path("Projects\\Default (Project)\\Home2.qtw").GetString(), renamed.stylePath.GetString());
  EXPECT_TRUE(CFileUtils::FileExists(renamed.stylePath));
  EXPECT_TRUE(services.Exists("Projects\\Default (Project)\\Home2.qgt"));
  EXPECT_TRUE(services.Exists("Projects\\Default (Project)\\Home.qtw"));  // the earlier graphic stays

  // Cancel: nothing more is written.
  steps.answer = 0;
  context.name = "Home";
  const std::size_t exports = steps.exported.size();
  EXPECT_FALSE(Save());
  EXPECT_EQ(exports, steps.exported.size());
}

TEST_F(SingleGraphicSave, FailedWritesStopTheSaveAndSaySo) {
  // The image cannot be written: nothing else is.
  steps.exportWriter = [](const CString&, SaveFileFailure&) { return false; };
  EXPECT_FALSE(Save());
  EXPECT_FALSE(services.Exists("Projects\\Default (Project)"));
  EXPECT_EQ(0, steps.saved);

  // The project folder is taken by a file: the style file cannot be written, the user hears
  // of it and the save does not count as done.
  steps.exportWriter = nullptr;
  services.WriteFile("Projects\\Default (Project)", "not a folder");
  context.name = "Home";
  EXPECT_FALSE(Save());
  // The message says what happened to the file: it could not be made there.
  EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgNotWritten}, steps.errors);
  EXPECT_EQ(0, steps.saved);
  EXPECT_TRUE(steps.commands.empty());
}

// A graphic saved over an earlier one whose image cannot be written (the program's writer says
// what happened to it): the save's one message says that and names every file of the earlier
// save, each as it was; nothing else is told.
TEST_F(SingleGraphicSave, AnImageThatCannotBeWrittenOverAnEarlierSaveNamesWhatItKept) {
  ASSERT_TRUE(Save());
  std::vector<std::string> earlier;
  for (const char* file : {"Site\\Home.gif", "Projects\\Default (Project)\\Home.qtw",
                           "Projects\\Default (Project)\\Home.qgt", "Projects\\Default (Project)\\QTWTypes.twt"})
    earlier.push_back(Path(file).GetString());
  std::map<std::string, std::string> bytes;
  for (const std::string& file : earlier) bytes[file] = ReadFile(file.c_str());
  steps.exportWriter = [](const CString& path, SaveFileFailure& failure) {
    failure.message = FileSystem::kMsgDiskFull;
    failure.path = path;
    return false;
  };
  context.name = "Home";
  EXPECT_FALSE(Save());
  EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgDiskFull}, steps.errors);
  EXPECT_EQ(std::vector<std::string>{earlier[0]}, steps.errorArguments);
  std::vector<std::string> kept = steps.kept;
  std::sort(kept.begin(), kept.end());
  std::sort(earlier.begin(), earlier.end());
  EXPECT_EQ(earlier, kept);
  for (const auto& [file, was] : bytes) EXPECT_EQ(was, ReadFile(file.c_str())) << file;
  EXPECT_EQ(1, steps.saved);
}

// Another program writes a new image at the name the earlier one just stepped aside from: the
// save stops and cannot put the earlier image back. Its message names the image as the other
// program's, says where the earlier image is, and lists as they were only the files that are.
TEST_F(SingleGraphicSave, AnImageWrittenAtItsNameWhileTheSaveStepsAsideIsNotNamedAsItWas) {
  ASSERT_TRUE(Save());
  const CString image = Path("Site\\Home.gif");
  const std::string before = ReadFile(image);
  struct AtFreedName : FileSystem::CallFaults {
    CString image;
    bool acted = false;
    void Done(FileSystem::SystemCall call, const CString& path, const CString& to) override {
      if (acted || call != FileSystem::SystemCall::kMove || path.CompareNoCase(image) != 0 || to.Find(".~old") < 0)
        return;
      acted = true;
      std::ofstream(Native(image), std::ios::binary) << "the other program's image";
    }
  } other;
  other.image = image;
  steps.errors.clear();
  steps.errorArguments.clear();
  steps.kept.clear();
  context.name = "Home";
  FileSystem::SetCallFaults(&other);
  const bool saved = Save();
  FileSystem::SetCallFaults(nullptr);
  ASSERT_TRUE(other.acted);
  EXPECT_FALSE(saved);
  EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgChangedElsewhere}, steps.errors);
  EXPECT_EQ(std::vector<std::string>{image.GetString()}, steps.errorArguments);
  EXPECT_EQ("the other program's image", ReadFile(image));
  ASSERT_EQ(1u, steps.notBack.size());
  EXPECT_EQ(image.GetString(), steps.notBack[0].first);
  EXPECT_NE(std::string::npos, steps.notBack[0].second.find("Home.gif.~old"));
  EXPECT_EQ(before, ReadFile(steps.notBack[0].second.c_str()));
  std::vector<std::string> kept = steps.kept;
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> asBefore;
  for (const char* file : {"Projects\\Default (Project)\\Home.qtw", "Projects\\Default (Project)\\Home.qgt",
                           "Projects\\Default (Project)\\QTWTypes.twt"})
    asBefore.push_back(Path(file).GetString());
  std::sort(asBefore.begin(), asBefore.end());
  EXPECT_EQ(asBefore, kept);
}

TEST_F(SingleGraphicSave, FailedThumbnailOrTypeFileEntryFailsTheSave) {
  // The thumbnail cannot be written: the save says so and adds nothing to the project, not even
  // the style file written before it.
  steps.thumbnailWrites = false;
  EXPECT_FALSE(Save());
  EXPECT_EQ(std::vector<unsigned>{kMsgStyleFileNotSaved}, steps.errors);
  EXPECT_EQ(0, steps.saved);
  EXPECT_TRUE(steps.commands.empty());
  EXPECT_FALSE(services.Exists("Projects\\Default (Project)\\QTWTypes.twt"));
  EXPECT_FALSE(services.Exists("Projects\\Default (Project)\\Home.qtw"));

  // The type file is taken by a folder: no entry can be added, so the save is not done, and the
  // message says what happened to the list.
  steps.thumbnailWrites = true;
  steps.errors.clear();
  steps.errorArguments.clear();
  services.MakeFolder("Projects\\Default (Project)\\QTWTypes.twt");
  context.name = "Home";
  EXPECT_FALSE(Save());
  EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgNotReplaced}, steps.errors);
  EXPECT_EQ(std::vector<std::string>{Path("Projects\\Default (Project)\\QTWTypes.twt").GetString()},
            steps.errorArguments);
  EXPECT_FALSE(services.Exists("Projects\\Default (Project)\\Home.qtw"));
  EXPECT_EQ(0, steps.saved);
  EXPECT_TRUE(steps.commands.empty());
#ifdef _WIN32
  // Another program holds the list open to write it: the list cannot be read, and the message
  // says so of the list (not that the edits were not saved).
  ASSERT_TRUE(FileSystem::RemoveFolder(Path("Projects\\Default (Project)\\QTWTypes.twt")));
  services.WriteFile("Projects\\Default (Project)\\QTWTypes.twt", "#1\n");
  const HANDLE held = ::CreateFileA(Path("Projects\\Default (Project)\\QTWTypes.twt"), GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  steps.errors.clear();
  steps.errorArguments.clear();
  context.name = "Home";
  EXPECT_FALSE(Save());
  ::CloseHandle(held);
  EXPECT_EQ(std::vector<unsigned>{kMsgTypeListNotRead}, steps.errors);
  EXPECT_EQ(std::vector<std::string>{Path("Projects\\Default (Project)\\QTWTypes.twt").GetString()},
            steps.errorArguments);
  EXPECT_FALSE(services.Exists("Projects\\Default (Project)\\Home.qtw"));
  EXPECT_EQ(0, steps.saved);
#endif
}

// ... and says so: the page after it must not tell of a project.
TEST_F(SingleGraphicSave, PhotoHandlerWritesOnlyTheImage) {
  context.photoHandler = true;
  ProjectSaveOutcome outcome;
  ASSERT_TRUE(Save(&outcome));
  EXPECT_TRUE(services.Exists("Site\\Home.gif"));
  EXPECT_FALSE(services.Exists("Projects\\Default (Project)"));
  EXPECT_EQ(1, steps.saved);
  EXPECT_FALSE(outcome.addedToProject);
}

class NavBarSave : public ProjectFixture {
 protected:
  ExportServices bitmaps{services.graphic};
  void SetUp() override {
    services.MakeFolder("SysResources");
    services.WriteFile("SysResources\\navstub2.js", "\r\n");
    services.WriteFile("SysResources\\navstub.js", "\r\n");
    services.MakeFolder("Site");
    services.MakeFolder("Projects");
    utilities.navBar = true;
    services.graphic.SetExportType(0);  // GIF
    bar.CreateDefaultButtons();
    std::vector<CString> texts{"About", "News", "More"}, none(3);
    std::vector<CString> links{"about.html#top", "news.html", "about.html"};
    ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
    bar.SetName("Main");
    bar.SetStateEnabled(0, 1);
    bar.SetStateEnabled(1, 1);
    ASSERT_EQ(1, bar.Render(false, 0));
  }
  // A save of the bar named Main from the folder Site into the project Menus.
  ProjectSaveContext Context() const {
    ProjectSaveContext context;
    context.name = "Main";
    context.currentFolder = Path("Site");
    context.extension = "html";
    context.projectsFolder = Path("Projects\\");
    context.project = "Menus (Project)";
    context.navBar = true;
    return context;
  }
  // The save with the bar's own files written as the save dialog writes them.
  bool SaveWithPages(RecordingSteps& steps, ProjectSaveOutcome* outcome = nullptr, const CString& userPage = CString()) {
    CNavBarSaveModel model;
    model.BuildPageList(bar, Path("Site"), false);
    if (!userPage.IsEmpty()) model.AddUserPage(userPage);
    steps.exportWriter = [this, model](const CString& pagePath, SaveFileFailure& failure) {
      return SaveNavBarFiles(bar, pagePath, nullptr, model.CheckedPages(), &failure) > 0;
    };
    steps.exportFiles = [this, model]() { return model.CollectOutputFiles(bar, Path("Site")); };
    ProjectSaveContext context = Context();
    return SaveToProject(services.graphic, &bar, context, steps, outcome);
  }
  // One entry, Team, under the first button: the bar has menus and no link pages. With the
  // runtime, the program has a menu runtime to copy beside the pages.
  void GiveTheFirstButtonAMenu(bool withRuntime = false) {
    if (withRuntime) services.WriteFile("SysResources\\quormenu.js", "// runtime");
    CNavBarMenuItem* item = bar.GetButton(0)->AppendChild(nullptr);
    item->SetText("Team");
    item->SetURL("team.html", false);
  }
  // The bar's two folders: its export folder and its project folder.
  const CString site = Path("Site"), project = Path("Projects\\Menus (Project)");
  // After a save: a new text and a state more, so a wider thumbnail.
  void ChangeTheBar() {
    bar.GetButton(0)->SetText("Changed");
    bar.SetStateEnabled(2, 1);
    ASSERT_EQ(1, bar.Render(false, 0));
  }
  CNavBar& bar = services.bar;
};

TEST_F(NavBarSave, PagesFromTheLinksAndTheFilesASaveWrites) {
  CNavBarSaveModel model;
  model.BuildPageList(bar, Path("Site"), false);
  const std::vector<CString> pages = model.CheckedPages();
  ASSERT_EQ(2u, pages.size());
  EXPECT_STREQ(Path("Site\\about.html").GetString(), pages[0].GetString());
  EXPECT_STREQ(Path("Site\\news.html").GetString(), pages[1].GetString());

  std::vector<CString> files = model.CollectOutputFiles(bar, Path("Site"));
  ASSERT_GE(files.size(), 9u);
  EXPECT_STREQ(Path("Site\\main.js").GetString(), files[2].GetString());
  EXPECT_EQ(0, files[3].Find(Path("Site\\main_b1.")));

  EXPECT_TRUE(model.AddUserPage(Path("Site\\extra.html")));
  EXPECT_FALSE(model.AddUserPage(Path("Site\\extra.html")));
  EXPECT_FALSE(model.RemoveUserPage(0));
  EXPECT_TRUE(model.RemoveUserPage(3));

  // Unchecking every page leaves the script and the images.
  for (NavBarPageEntry& entry : model.Entries()) entry.flags[kPageChecked] = 0;
  files = model.CollectOutputFiles(bar, Path("Site"));
  EXPECT_STREQ(Path("Site\\main.js").GetString(), files[0].GetString());
  EXPECT_EQ(0, files[1].Find(Path("Site\\main_b1.")));

  // Started by an HTML editor: no page at all.
  model.BuildPageList(bar, Path("Site"), true);
  EXPECT_TRUE(model.Entries().empty());
}

TEST_F(NavBarSave, WholeSaveIntoProjectAndPages) {
  services.WriteFile("Site\\news.html", "<html>\r\n<body>\r\n<p>News</p>\r\n</body>\r\n</html>\r\n");
  RecordingSteps steps;
  ProjectSaveOutcome outcome;
  ASSERT_TRUE(SaveWithPages(steps, &outcome));

  EXPECT_STREQ(Path("Site\\Main.html").GetString(), outcome.imagePath.GetString());
  for (const char* name : {"Site\\main.js", "Site\\main_b1.gif", "Site\\main_b3_over.gif",
                           "Projects\\Menus (Project)\\Main_off.qtw"})
    EXPECT_TRUE(services.Exists(name)) << name;
  EXPECT_FALSE(services.Exists("Site\\about.html#top"));
  // The existing page keeps its bytes around the inserted bar; the new one holds the bar.
  const std::string news = ReadFile(Path("Site\\news.html"));
  EXPECT_NE(std::string::npos, news.find("main.js"));
  EXPECT_NE(std::string::npos, news.find("<p>News</p>"));
  EXPECT_NE(std::string::npos, ReadFile(Path("Site\\about.html")).find("main.js"));

  const std::vector<std::string> lines = Lines(Path("Projects\\Menus (Project)\\QTWTypes.twt"));
  ASSERT_EQ(3u, lines.size());
  const int flags = std::stoi(lines[1]);
  EXPECT_EQ(0x100000, flags & 0x100000);
  EXPECT_EQ("$main_off.qtw", lines[1].substr(lines[1].find('$')));
  for (int state = 0; state < 2; ++state)
    EXPECT_STREQ(outcome.imagePath.GetString(), bar.GetStateRecord(state)->GetExportPathNameExt().GetString());
}

// The names a bar's save writes go through the web output's filters: a link that holds a
// character no file name may hold gives a page whose name has "_" in its place, and the script's
// link to it the same, so that the link finds its page. (The save's own name is refused with
// such a character: SaveNames.WhatANameMayHold.)
TEST_F(NavBarSave, CharactersNoFileNameHoldsAreFilteredFromPagesAndLinks) {
  std::vector<CString> texts{"A/b\\c:", "C*d?\"e", "<f>|g"}, none(3);
  std::vector<CString> links{"a*b.html", "c<d>.html#top", "e|f\".html"};
  ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
  ASSERT_EQ(1, bar.Render(false, 0));
  RecordingSteps steps;
  ASSERT_TRUE(SaveWithPages(steps));

  const std::string script = ReadFile(Path("Site\\main.js"));
  ASSERT_FALSE(script.empty()) << "no script main.js";
  struct Page {
    const char* file;  // the page the save wrote
    const char* link;  // the link in the script
    const char* typed; // the file name the link asked for
  } pages[] = {{"a_b.html", "a_b.html", "a*b.html"}, {"c_d_.html", "c_d_.html#top", "c<d>.html"},
               {"e_f_.html", "e_f_.html", "e|f\".html"}};
  for (const Page& page : pages) {
    EXPECT_TRUE(services.Exists(CString("Site\\") + page.file)) << page.file;
    EXPECT_FALSE(services.Exists(CString("Site\\") + page.typed)) << page.typed;
    EXPECT_NE(std::string::npos, script.find(std::string("\"") + page.link + "\"")) << page.link << " in\n" << script;
  }
  for (const char* raw : {"a*b", "c<d>", "e|f"}) EXPECT_EQ(std::string::npos, script.find(raw)) << raw;
}

// A save notes the folders it writes outside the projects until it has written them whole: one
// that fails (the disk full at the bar's script) leaves its site noted, so that the next start
// clears what it left there; a save that then goes through takes its own folders off the note
// and leaves another failed save's.
TEST_F(NavBarSave, AFailedSaveLeavesItsSiteNotedForTheNextStart) {
  TakeNotedSaveFolders();
  RecordingSteps steps;
  FileSystem::SetFailingTargetForTesting(Path("Site\\main.js"), 10);
  EXPECT_FALSE(SaveWithPages(steps));
  FileSystem::SetFailingTargetForTesting("");
  EXPECT_EQ(std::vector<CString>{site}, TakeNotedSaveFolders());
  EXPECT_TRUE(TakeNotedSaveFolders().empty());  // taken once
  // A page of another folder is written there as a temporary too: that folder is noted with it.
  services.MakeFolder("Pages");
  FileSystem::SetFailingTargetForTesting(Path("Site\\main.js"), 10);
  EXPECT_FALSE(SaveWithPages(steps, nullptr, Path("Pages\\extra.html")));
  FileSystem::SetFailingTargetForTesting("");
  EXPECT_EQ((std::vector<CString>{site, Path("Pages")}), TakeNotedSaveFolders());

  const CString elsewhere = Path("Elsewhere");
  NoteSaveFolders({elsewhere});
  EXPECT_TRUE(SaveWithPages(steps));
  EXPECT_EQ(std::vector<CString>{elsewhere}, TakeNotedSaveFolders());
}

// A bar reopened later offers the pages an earlier save put it into: the folder's pages whose
// script tag names the script this save writes; the bar's own page is unchecked when it is not
// among them and does not exist.
TEST_F(NavBarSave, AReopenedBarOffersThePagesItWasSavedInto) {
  GiveTheFirstButtonAMenu();
  ASSERT_TRUE(bar.HasMenus());  // no link pages: the own page comes first
  bar.SetName("Main Nav");
  const CString script = GetNavBarScriptPath(bar, Path("Site"));
  EXPECT_STREQ(Path("Site\\main_nav.js").GetString(), script.GetString());
  const auto page = [this](const char* name, bool withBar, const CString& barScript) {
    services.WriteFile(name, "<html><body>\r\n<p>text</p>\r\n</body></html>\r\n");
    if (withBar) {
      ASSERT_TRUE(WriteNavBarIntoPage(bar, Path(name), barScript)) << name;
    }
  };
  const struct {
    bool ownPageHasBar;
    std::vector<std::string> checked;
  } cases[] = {
      {false, {"Site\\index.html"}},
      {true, {"Site\\Main Nav.html", "Site\\index.html"}},
  };
  for (const auto& c : cases) {
    FileSystem::RemoveFile(Path("Site\\Main Nav.html"));
    page("Site\\index.html", true, script);
    if (c.ownPageHasBar) page("Site\\Main Nav.html", true, script);
    page("Site\\plain.htm", false, script);
    page("Site\\other.html", true, Path("Site\\Other.js"));  // another bar's page
    CNavBarSaveModel model;
    model.BuildPageList(bar, Path("Site"), false);
    std::vector<std::string> checked;
    for (const CString& path : model.CheckedPages()) checked.push_back(CFileUtils::GetFileName(path).GetString());
    std::vector<std::string> expected;
    for (const std::string& name : c.checked) expected.push_back(CFileUtils::GetFileName(name.c_str()).GetString());
    EXPECT_EQ(expected, checked) << c.ownPageHasBar;
    ASSERT_FALSE(model.Entries().empty());
    EXPECT_STREQ(Path("Site\\Main Nav.html").GetString(), model.Entries()[0].path.GetString());
  }
  // Started by an HTML editor no page is written: none is offered.
  CNavBarSaveModel editor;
  editor.BuildPageList(bar, Path("Site"), true);
  EXPECT_TRUE(editor.Entries().empty());
}

// A page the bar was written into is found again by the page list, whatever its name: one
// function says what a page is for both. A name that is only the extension is a page.
TEST_F(NavBarSave, EveryPageTheBarWasWrittenIntoIsFoundAgain) {
  const CString script = GetNavBarScriptPath(bar, Path("Site"));
  const struct {
    const char* name;
    bool page;
  } cases[] = {
      {".htm", true},       {".html", true},       {"Y.HTM", true},      {"x.Html", true},
      {"a.b.htm", true},    {"htm", false},        {".htm.bak", false},  {"page.php", false},
      {"x.htmx", false},    {"..htm", true},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    services.WriteFile((std::string("Site\\") + c.name).c_str(), "<html><body>\r\n</body></html>\r\n");
    // The writer writes into pages only, and the list finds exactly what it wrote into.
    ASSERT_TRUE(WriteNavBarIntoPage(bar, Path((std::string("Site\\") + c.name).c_str()), script)) << c.name;
    const bool written = ReadFile(Path((std::string("Site\\") + c.name).c_str())).find("main.js") != std::string::npos;
    EXPECT_EQ(c.page, written) << c.name;
    EXPECT_EQ(c.page, IsWebPageName(c.name)) << c.name;
    EXPECT_EQ(c.page, IsWebPageName(Path((std::string("Site\\") + c.name).c_str()))) << c.name;
    if (c.page) expected.push_back(c.name);
  }
  std::vector<std::string> found;
  for (const CString& path : FindPagesWithBar(bar, Path("Site"))) found.push_back(CFileUtils::GetFileName(path).GetString());
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, found);
}

// A snippet whose address the site owner gave a query or another spelling (which a save keeps)
// still puts its page in the list; a snippet of a script elsewhere does not.
TEST_F(NavBarSave, APageWhoseSnippetKeepsTheOwnersSpellingIsFoundAgain) {
  const struct {
    const char* name;
    const char* page;
    bool found;
  } cases[] = {
      {"query.html", "<body><script barwright src=\"main.js?v=3\"></script></body>", true},
      {"dot.html", "<body><script barwright src=\" ./MAIN.JS#bar\"></script></body>", true},
      {"other.html", "<body><script barwright src=\"old/main.js?v=3\"></script></body>", false},
  };
  ASSERT_STREQ("main.js", CFileUtils::GetFileName(GetNavBarScriptPath(bar, Path("Site"))).GetString());
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    services.WriteFile((std::string("Site\\") + c.name).c_str(), c.page);
    if (c.found) expected.push_back(c.name);
  }
  std::vector<std::string> found;
  for (const CString& path : FindPagesWithBar(bar, Path("Site"))) found.push_back(CFileUtils::GetFileName(path).GetString());
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, found);
}

// One bar saved from folder A into A's page, then from folder B with A's page still ticked: A's
// page holds one snippet of the bar, the new one, where the first stood; B's page has it too.
// A bar without a name is refused before anything is written.
TEST_F(NavBarSave, ASaveFromAnotherFolderReplacesTheBarsSnippetWhereItStands) {
  GiveTheFirstButtonAMenu(true);
  ASSERT_TRUE(bar.HasMenus());
  services.MakeFolder("A");
  services.MakeFolder("B");
  services.WriteFile("A\\page.html", "<html><body>\r\n<p>first</p>\r\n<script barwright src=\"other.js\"></script>\r\n</body></html>\r\n");
  CNavBarSaveModel first;
  first.BuildPageList(bar, Path("A"), false);
  ASSERT_TRUE(first.AddUserPage(Path("A\\page.html")));
  ASSERT_GT(SaveNavBarFiles(bar, Path("A\\Main.html"), nullptr, first.CheckedPages()), 0u);
  EXPECT_EQ("<html><body><script src=\"quormenu.js\"></script><script barwright src=\"main.js\"></script>\r\n\r\n"
            "<p>first</p>\r\n<script barwright src=\"other.js\"></script>\r\n</body></html>\r\n",
            ReadFile(Path("A\\page.html")));

  CNavBarSaveModel second;
  second.BuildPageList(bar, Path("B"), false);
  ASSERT_TRUE(second.AddUserPage(Path("A\\page.html")));
  ASSERT_EQ(2u, second.CheckedPages().size());
  ASSERT_GT(SaveNavBarFiles(bar, Path("B\\Main.html"), nullptr, second.CheckedPages()), 0u);
  EXPECT_EQ("<html><body><script src=\"quormenu.js\"></script><script barwright src=\"../B/main.js\"></script>"
            "\r\n\r\n<p>first</p>\r\n<script barwright src=\"other.js\"></script>\r\n</body></html>\r\n",
            ReadFile(Path("A\\page.html")));
  EXPECT_NE(std::string::npos, ReadFile(Path("B\\Main.html")).find("<script barwright src=\"main.js\"></script>"));
  EXPECT_TRUE(services.warnings.empty());

  // Saving again from B changes nothing in A's page.
  const std::string page = ReadFile(Path("A\\page.html"));
  ASSERT_GT(SaveNavBarFiles(bar, Path("B\\Main.html"), nullptr, second.CheckedPages()), 0u);
  EXPECT_EQ(page, ReadFile(Path("A\\page.html")));

  // A bar without a name: refused, nothing written.
  EXPECT_EQ(0u, SaveNavBarFiles(bar, Path("B\\.html"), nullptr, second.CheckedPages()));
  const std::vector<std::pair<unsigned, std::string>> warned{{kMsgSaveNameEmpty, Path("B\\.html").GetString()}};
  EXPECT_EQ(warned, services.warnings);
  for (const char* name : {"B\\.js", "B\\.htm", "B\\.html"}) EXPECT_FALSE(services.Exists(name)) << name;
  EXPECT_EQ(page, ReadFile(Path("A\\page.html")));
}

// The files of a folder a bar's save writes (its pages and the type file aside), name to bytes.
using FolderFiles = std::map<std::string, std::string>;
FolderFiles TakeFiles(const CString& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(Native(folder))) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.find(".htm") != std::string::npos) continue;
    files[name] = ReadFile(folder + "\\" + name.c_str());
  }
  return files;
}
void PutFiles(const CString& folder, const FolderFiles& files) {
  for (const auto& [name, bytes] : TakeFiles(folder)) std::filesystem::remove(Native(folder + "\\" + name.c_str()));
  for (const auto& [name, bytes] : files) std::ofstream(Native(folder + "\\" + name.c_str()), std::ios::binary) << bytes;
}
int g_saveStop = -1;

// Runs save with its commit stopped after step 0, 1, 2 ..., as a crash would stop it, until a
// save gets through, and hands each outcome to check; the galleries hear of the graphic only from
// a save that was done. The number of the step the save got through at.
int StopAtEveryStep(RecordingSteps& steps, const std::function<bool()>& save,
                    const std::function<void(int step, bool saved)>& check) {
  for (int step = 0;; ++step) {
    g_saveStop = step;
    FileSystem::SetCommitStopForTesting([](int at) { return at == g_saveStop; });
    const std::size_t commands = steps.commands.size();
    const bool saved = save();
    FileSystem::SetCommitStopForTesting(nullptr);
    EXPECT_EQ(steps.commands.size(), commands + (saved ? 1 : 0)) << step;
    check(step, saved);
    if (saved || step > 200) return step;
  }
}

// A single graphic saved over an earlier one and stopped after any step of its commit, as a
// crash would stop it: once repaired (from either folder), the site and the project hold the
// earlier graphic or the new one whole (image, style file, thumbnail and type-file entry), and
// the galleries hear of the new one only from a save that was done.
TEST_F(SingleGraphicSave, ASaveStoppedAtAnyStepLeavesSiteAndProjectWithOneGraphic) {
  ProjectSaveOutcome first;
  ASSERT_TRUE(Save(&first));
  const CString project = first.projectFolder, site = Path("Site");
  const FolderFiles oldProject = TakeFiles(project), oldSite = TakeFiles(site);
  // The new graphic: another image and text and a wider thumbnail, so its entry in the list
  // differs too.
  services.graphic.SetStoryText("Changed", 0);
  steps.thumbnailWidth = 60;
  steps.exportBytes = "GIF89a changed image";
  const auto saveOverOld = [&]() {
    PutFiles(project, oldProject);
    PutFiles(site, oldSite);
    context.name = "Home";
    return Save();
  };
  ASSERT_TRUE(saveOverOld());
  const FolderFiles newProject = TakeFiles(project), newSite = TakeFiles(site);
  for (const char* name : {"Home.qtw", "Home.qgt", "QTWTypes.twt"})
    ASSERT_NE(oldProject.at(name), newProject.at(name)) << name;
  ASSERT_NE(oldSite, newSite);
  const int last = StopAtEveryStep(steps, saveOverOld, [&](int step, bool saved) {
    if (!saved) {
      // The commit's journals name each other: one repair from either folder puts both right,
      // and none of them is named afterwards as left as found.
      for (const FileSystem::Repair& repair : FileSystem::RecoverFolder(step % 2 ? site : project))
        EXPECT_TRUE(repair.left.empty()) << step;
    }
    const FolderFiles projectNow = TakeFiles(project), siteNow = TakeFiles(site);
    const bool isOld = projectNow == oldProject && siteNow == oldSite;
    const bool isNew = projectNow == newProject && siteNow == newSite;
    EXPECT_TRUE(saved ? isNew : isOld || isNew) << step;
    EXPECT_EQ("", test_support::WriterLeftoversIn(project) + test_support::WriterLeftoversIn(site)) << step;
  });
  EXPECT_GT(last, 10);
}

// A single graphic saved over an earlier one whose style file, thumbnail or list is read only:
// nothing of the save is replaced, in the site or the project, and one message names the
// read-only file and every file of the save as it was.
TEST_F(SingleGraphicSave, AReadOnlyProjectFileKeepsSiteAndProjectAndTheMessageSaysSo) {
  ProjectSaveOutcome first;
  ASSERT_TRUE(Save(&first));
  const CString project = first.projectFolder, site = Path("Site");
  const FolderFiles oldProject = TakeFiles(project), oldSite = TakeFiles(site);
  services.graphic.SetStoryText("Changed", 0);
  steps.thumbnailWidth = 60;
  steps.exportBytes = "GIF89a changed image";
  const std::vector<std::string> files{first.imagePath.GetString(), first.stylePath.GetString(),
                                       (project + "\\Home.qgt").GetString(), (project + "\\QTWTypes.twt").GetString()};
  for (const char* name : {"Home.qtw", "Home.qgt", "QTWTypes.twt"}) {
    SCOPED_TRACE(name);
    const std::string readOnly = (project + "\\" + name).GetString();
    std::filesystem::permissions(Native(readOnly.c_str()), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    steps.errors.clear();
    steps.errorArguments.clear();
    steps.kept.clear();
    context.name = "Home";
    EXPECT_FALSE(Save());
    std::filesystem::permissions(Native(readOnly.c_str()), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgReadOnlyKept}, steps.errors);
    EXPECT_EQ(std::vector<std::string>{readOnly}, steps.errorArguments);
    EXPECT_EQ(files, steps.kept);
    EXPECT_EQ(oldSite, TakeFiles(site));
    EXPECT_EQ(oldProject, TakeFiles(project));
    EXPECT_EQ("", test_support::WriterLeftoversIn(project) + test_support::WriterLeftoversIn(site));
    EXPECT_EQ(1, steps.saved);  // the first save's
  }
}

// The image writers' services for a graphic of several states: each state rendered as a
// picture of its own colour, and an animation preview to hand the frames to. Anything the
// writers would tell the user themselves is counted.
class AnimationServices : public ExportServices {
 public:
  using ExportServices::ExportServices;
  bool HasOperationsManager() override { return true; }
  CAnimationRenderer* GetAnimationRenderer() override { return &animation; }
  TessroConversion* GetTessroContext() override { return &reference; }
  bool RenderWithFlags(int, int) override { return true; }
  void EnablePreviewPaint(bool) override {}
  Bitmap32* GetRenderedBitmap(int, int) override {
    auto* picture = new Bitmap32;
    picture->CreateFilled(12, 10, 0xFF000000u | (0x402010u * std::uint32_t(++renders % 4 + 1)));
    return picture;
  }
  void InformWarning(int, int) override { ++told; }
  void ReportError(int, const char*) override { ++told; }
  void InternalError(const char*, int line) override { internalErrors.push_back(line); }
  CAnimationRenderer animation;
  ReferenceConversion reference;
  std::vector<int> internalErrors;
  int renders = 0;
  int told = 0;
};

// Refuses every new file in one folder, as a read-only folder does (the test may run as the
// system's administrator, whom the folder's permissions do not stop).
class FolderRefusesNewFiles : public FileSystem::CallFaults {
 public:
  explicit FolderRefusesNewFiles(const CString& folder) : m_folder(folder + "\\") {}
  bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
    return call == FileSystem::SystemCall::kCreate && path.GetLength() > m_folder.GetLength() &&
           path.Left(m_folder.GetLength()).CompareNoCase(m_folder) == 0;
  }

 private:
  CString m_folder;
};

// A graphic of three states is saved as one animated GIF by the program's own writer. When its
// file cannot be written (the folder refuses it, the disk fills, an earlier image is read only)
// the save stops with one message, from the save: what happened to the file, why, and every file
// of an earlier save as it was; the writer itself says nothing, and nothing half-made is left.
TEST_F(SingleGraphicSave, AnAnimationThatCannotBeWrittenIsTheSavesOneMessage) {
  AnimationServices bitmaps{services.graphic};
  services.graphic.SetStateCount(3);
  steps.realAnimation = true;
  const CString site = Path("Site"), image = Path("Site\\Home.gif");
  enum class Fault { kNone, kFolderRefuses, kDiskFull, kReadOnlyImage };
  struct Row {
    const char* name;
    bool overEarlier;  // saved over an earlier save of the graphic
    Fault fault;
    unsigned message;  // 0: saved
  };
  const Row rows[] = {
      {"first save", false, Fault::kNone, 0},
      {"first save, the folder refuses new files", false, Fault::kFolderRefuses, FileSystem::kMsgNotWritten},
      {"first save, the disk fills", false, Fault::kDiskFull, FileSystem::kMsgDiskFull},
      {"over an earlier save", true, Fault::kNone, 0},
      {"over an earlier save, the folder refuses new files", true, Fault::kFolderRefuses, FileSystem::kMsgNotWritten},
      {"over an earlier save, the disk fills", true, Fault::kDiskFull, FileSystem::kMsgDiskFull},
      {"over an earlier save, its image read only", true, Fault::kReadOnlyImage, FileSystem::kMsgReadOnlyKept},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(Native(site));
    std::filesystem::remove_all(Native(Path("Projects")));
    services.MakeFolder("Site");
    services.MakeFolder("Projects");
    std::vector<std::string> earlier;
    if (row.overEarlier) {
      ProjectSaveOutcome first;
      ASSERT_TRUE(Save(&first));
      for (const CString& file : {first.imagePath, first.stylePath, first.projectFolder + "\\Home.qgt",
                                  first.projectFolder + "\\QTWTypes.twt"})
        earlier.push_back(file.GetString());
    }
    const CString project = Path("Projects\\Default (Project)");
    const FolderFiles siteBefore = TakeFiles(site);
    const FolderFiles projectBefore = row.overEarlier ? TakeFiles(project) : FolderFiles();
    steps.errors.clear();
    steps.errorArguments.clear();
    steps.kept.clear();
    bitmaps.told = 0;
    context.name = "Home";

    FolderRefusesNewFiles refusing(site);
    bool saved;
    if (row.fault == Fault::kFolderRefuses) {
      FileSystem::SetCallFaults(&refusing);
      saved = Save();
      FileSystem::SetCallFaults(nullptr);
    } else if (row.fault == Fault::kDiskFull) {
      FileSystem::SetFailingTargetForTesting(image, 13);
      saved = Save();
      FileSystem::SetFailingTargetForTesting("");
    } else if (row.fault == Fault::kReadOnlyImage) {
      std::filesystem::permissions(Native(image), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
      saved = Save();
      std::filesystem::permissions(Native(image), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    } else {
      saved = Save();
    }

    EXPECT_EQ(0, bitmaps.told);
    EXPECT_EQ(std::vector<int>{}, bitmaps.internalErrors);
    bitmaps.internalErrors.clear();
    EXPECT_EQ("", test_support::WriterLeftoversIn(site));
    if (!row.message) {
      EXPECT_TRUE(saved);
      EXPECT_TRUE(steps.errors.empty());
      const std::string bytes = ReadFile(image);
      EXPECT_EQ(0u, bytes.find("GIF89a"));
      EXPECT_NE(std::string::npos, bytes.find("NETSCAPE2.0"));  // an animation, not one picture
      continue;
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(std::vector<unsigned>{row.message}, steps.errors);
    const std::string argument = steps.errorArguments.front();
    if (row.fault == Fault::kFolderRefuses) {
      // The file, and the system's reason its folder gave.
      const std::string start = std::string(image.GetString()) + " (its folder refused a new file: ";
      EXPECT_EQ(0u, argument.find(start)) << argument;
      EXPECT_GT(argument.size(), start.size() + 1) << argument;
      EXPECT_EQ(')', argument.back()) << argument;
    } else {
      EXPECT_EQ(image.GetString(), argument);
    }
    std::sort(earlier.begin(), earlier.end());
    std::vector<std::string> kept = steps.kept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(earlier, kept);
    EXPECT_EQ(siteBefore, TakeFiles(site));
    if (row.overEarlier)
      EXPECT_EQ(projectBefore, TakeFiles(project));
    else
      EXPECT_FALSE(services.Exists("Projects\\Default (Project)\\Home.qtw"));
  }
}

// A picture saved alone over its earlier image (a photo, which keeps no project files; an
// editor's own image) by the program's own writer, while another program writes that image: the
// save stops with the one message that says so, naming the image, which keeps the other
// program's bytes, and nothing of the save is left beside it. Left alone, the same save is done.
TEST_F(SingleGraphicSave, APictureSavedOverAnImageAnotherProgramWritesMeanwhileKeepsTheirs) {
  AnimationServices bitmaps{services.graphic};
  services.graphic.SetStateCount(3);
  steps.realAnimation = true;
  const CString site = Path("Site"), image = Path("Site\\Home.gif");
  // The other program writes the image as the save makes its new file beside it.
  struct OtherProgram : FileSystem::CallFaults {
    CString temporaries;
    bool acts = true, acted = false;
    bool Fails(FileSystem::SystemCall call, const CString& path, const CString&, bool&) override {
      if (acts && !acted && call == FileSystem::SystemCall::kCreate &&
          path.Left(temporaries.GetLength()).CompareNoCase(temporaries) == 0) {
        acted = true;
        std::ofstream(Native(temporaries.Left(temporaries.GetLength() - 5)), std::ios::binary) << "their picture";
      }
      return false;
    }
  };
  for (const bool editorsImage : {false, true}) {
    for (const bool acts : {true, false}) {
      SCOPED_TRACE(std::string(editorsImage ? "an editor's image" : "a photo") + (acts ? ", written meanwhile" : ""));
      std::filesystem::remove_all(Native(site));
      services.MakeFolder("Site");
      context = ProjectSaveContext();
      context.name = "Home";
      context.currentFolder = site;
      context.extension = "gif";
      context.projectsFolder = Path("Projects\\");
      context.project = "Default";
      context.photoHandler = true;
      ASSERT_TRUE(Save());
      if (editorsImage) {
        // (As the editor's start names it: the image is its own result.)
        context.imageEditing = true;
        context.editorImagePath = image;
        steps.exportWriter = [](const CString& path, SaveFileFailure& failure) {
          return WriteAnimatedGifFile(path, failure);
        };
      }
      steps.errors.clear();
      steps.errorArguments.clear();
      OtherProgram other;
      other.temporaries = image + ".~tmp";
      other.acts = acts;
      FileSystem::SetCallFaults(&other);
      const bool saved = Save();
      FileSystem::SetCallFaults(nullptr);
      steps.exportWriter = nullptr;
      EXPECT_EQ("", test_support::WriterLeftoversIn(site));
      if (!acts) {
        EXPECT_TRUE(saved);
        EXPECT_TRUE(steps.errors.empty());
        EXPECT_EQ(0u, ReadFile(image).find("GIF89a"));
        continue;
      }
      ASSERT_TRUE(other.acted);
      EXPECT_FALSE(saved);
      EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgChangedElsewhere}, steps.errors);
      EXPECT_EQ(std::vector<std::string>{image.GetString()}, steps.errorArguments);
      EXPECT_EQ("their picture", ReadFile(image));
    }
  }
}

// A bar saved over an earlier one and stopped after any step of its commit, as a crash would
// stop it: once repaired (from either folder), the site and the project hold the same bar, the
// earlier one or the new one, and nothing else; the project's list gives that bar's thumbnail
// size, and the galleries hear of the new bar only from a save that was done.
TEST_F(NavBarSave, ASaveStoppedAtAnyStepLeavesSiteAndProjectWithOneBar) {
  services.writeThumbnails = true;
  RecordingSteps steps;
  ASSERT_TRUE(SaveWithPages(steps));
  const FolderFiles oldSite = TakeFiles(site), oldProject = TakeFiles(project);
  ChangeTheBar();
  // The new bar as a save over the earlier one writes it (the first save after a change draws
  // some states anew, so the second one is the reference).
  const auto saveOverOld = [&]() {
    PutFiles(site, oldSite);
    PutFiles(project, oldProject);
    return SaveWithPages(steps);
  };
  ASSERT_TRUE(saveOverOld());
  ASSERT_TRUE(saveOverOld());
  const FolderFiles newSite = TakeFiles(site), newProject = TakeFiles(project);
  ASSERT_TRUE(saveOverOld());
  ASSERT_EQ(newSite, TakeFiles(site));
  ASSERT_EQ(newProject, TakeFiles(project));
  ASSERT_NE(oldSite, newSite);
  ASSERT_NE(oldProject, newProject);
  // The new bar has a state more: its thumbnail, and so its entry in the list, differ.
  ASSERT_NE(oldProject.at("QTWTypes.twt"), newProject.at("QTWTypes.twt"));
  const int last = StopAtEveryStep(steps, saveOverOld, [&](int step, bool saved) {
    // (Once the project is done with, only the site holds a journal; its note leads there.)
    if (!saved && FileSystem::RecoverFolder(step % 2 ? site : project).empty()) FileSystem::RecoverFolder(site);
    const FolderFiles siteNow = TakeFiles(site), projectNow = TakeFiles(project);
    const bool isOld = siteNow == oldSite && projectNow == oldProject;
    const bool isNew = siteNow == newSite && projectNow == newProject;
    EXPECT_TRUE(saved ? isNew : isOld || isNew) << step;
  });
  EXPECT_GT(last, 10);
}

// The bar's thumbnail is a file of the save like its state files: when it cannot be written the
// save says which file failed and adds no gallery entry.
TEST_F(NavBarSave, FailedThumbnailFailsTheSave) {
  services.writeThumbnails = true;
  services.MakeFolder("Projects\\Menus (Project)\\Main_off.qgt");  // the thumbnail's place is taken
  RecordingSteps steps;
  ProjectSaveContext context = Context();
  EXPECT_FALSE(SaveToProject(services.graphic, &bar, context, steps));
  // The message says what happened to that file: a folder holds its place.
  EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgNotReplaced}, steps.errors);
  EXPECT_EQ(std::vector<std::string>{Path("Projects\\Menus (Project)\\Main_off.qgt").GetString()}, steps.errorArguments);
  EXPECT_EQ(0, steps.saved);
  EXPECT_TRUE(steps.commands.empty());
  EXPECT_FALSE(services.Exists("Projects\\Menus (Project)\\QTWTypes.twt"));

  ASSERT_TRUE(FileSystem::RemoveFolder(Path("Projects\\Menus (Project)\\Main_off.qgt")));
  context = Context();
  EXPECT_TRUE(SaveToProject(services.graphic, &bar, context, steps));
  EXPECT_EQ(0u, ReadFile(Path("Projects\\Menus (Project)\\Main_off.qgt")).find("GIF8"));
  EXPECT_EQ(1, steps.saved);
}

// A bar saved over its earlier files, one of them read only: the save fails with the bar on disk
// as it was, and the user hears one message that names that file.
TEST_F(NavBarSave, AReadOnlyStateFileIsOneMessageNamingIt) {
  services.writeThumbnails = true;
  services.MakeFolder("Projects\\Menus (Project)");
  for (int state = 0; state < 2; ++state) services.MakeTemplateRecord(*bar.GetStateRecord(state), 0x102030);
  RecordingSteps steps;
  ProjectSaveContext context = Context();
  ASSERT_TRUE(SaveToProject(services.graphic, &bar, context, steps))
      << (steps.errorArguments.empty() ? std::string() : steps.errorArguments[0]);
  const CString off = Path("Projects\\Menus (Project)\\Main_off.qtw");
  const CString on = Path("Projects\\Menus (Project)\\Main_over.qtw");
  const std::string offBefore = ReadFile(off), onBefore = ReadFile(on);
  ASSERT_FALSE(onBefore.empty());

  for (const CString& readOnly : {off, on}) {
    std::filesystem::permissions(Native(readOnly), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    bar.GetButton(0)->SetText("Changed");
    steps.errors.clear();
    steps.errorArguments.clear();
    services.informedErrors.clear();
    context = Context();
    EXPECT_FALSE(SaveToProject(services.graphic, &bar, context, steps));
    EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgReadOnlyKept}, steps.errors) << readOnly.GetString();
    EXPECT_EQ(std::vector<std::string>{readOnly.GetString()}, steps.errorArguments);
    EXPECT_TRUE(services.informedErrors.empty()) << readOnly.GetString();
    EXPECT_EQ(offBefore, ReadFile(off)) << readOnly.GetString();
    EXPECT_EQ(onBefore, ReadFile(on)) << readOnly.GetString();
    std::filesystem::permissions(Native(readOnly), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// A bar's list entry that cannot be written fails the bar's whole save: both folders keep the
// earlier bar, and the message names the list.
TEST_F(NavBarSave, ATypeFileThatCannotBeWrittenKeepsBothFoldersAsTheyWere) {
  services.writeThumbnails = true;
  RecordingSteps steps;
  ASSERT_TRUE(SaveWithPages(steps));
  const CString typeFile = Path("Projects\\Menus (Project)\\QTWTypes.twt");
  ASSERT_TRUE(FileSystem::RemoveFile(typeFile));
  services.MakeFolder("Projects\\Menus (Project)\\QTWTypes.twt");  // the list's place is taken
  const FolderFiles siteBefore = TakeFiles(site), projectBefore = TakeFiles(project);
  ChangeTheBar();
  steps.commands.clear();
  EXPECT_FALSE(SaveWithPages(steps));
  ASSERT_EQ(1u, steps.errors.size());
  EXPECT_EQ(std::vector<std::string>{typeFile.GetString()}, steps.errorArguments);
  EXPECT_EQ(1, steps.saved);  // the first save's
  EXPECT_TRUE(steps.commands.empty());
  EXPECT_EQ(siteBefore, TakeFiles(site));
  EXPECT_EQ(projectBefore, TakeFiles(project));
  EXPECT_EQ("", test_support::WriterLeftoversIn(site) + test_support::WriterLeftoversIn(project));
}

// Pages with drop-down menus need the menu runtime beside them: a runtime that cannot be copied
// there fails the save (no page is given the bar, no page is made), and the save's one message
// says which file and what happened to it.
TEST_F(NavBarSave, RuntimeThatCannotBeCopiedFailsTheSave) {
  GiveTheFirstButtonAMenu(true);
  ASSERT_TRUE(bar.HasMenus());
  services.MakeFolder("Site\\quormenu.js");  // the copy's place is taken

  RecordingSteps steps;
  EXPECT_FALSE(SaveWithPages(steps));
  EXPECT_TRUE(services.warnings.empty());
  EXPECT_EQ(std::vector<unsigned>{FileSystem::kMsgNotReplaced}, steps.errors);
  EXPECT_EQ(std::vector<std::string>{Path("Site\\quormenu.js").GetString()}, steps.errorArguments);
  EXPECT_EQ(0, steps.saved);
  EXPECT_FALSE(services.Exists("Projects\\Menus (Project)\\Main_off.qtw"));
  EXPECT_FALSE(services.Exists("Site\\Main.html"));
  EXPECT_FALSE(services.Exists("Site\\main.js"));

  ASSERT_TRUE(FileSystem::RemoveFolder(Path("Site\\quormenu.js")));
  services.warnings.clear();
  EXPECT_TRUE(SaveWithPages(steps));
  EXPECT_TRUE(services.warnings.empty());
  EXPECT_EQ("// runtime", ReadFile(Path("Site\\quormenu.js")));
  EXPECT_NE(std::string::npos, ReadFile(Path("Site\\Main.html")).find("quormenu.js"));
  EXPECT_TRUE(services.Exists("Projects\\Menus (Project)\\Main_off.qtw"));
}

// An export of a bar into pages without a project (no joint commit of the caller's) is one
// commit of its own: a page that cannot be written, a script that cannot take its place at the
// commit, a menu runtime that cannot be copied beside the pages, a page whose batch refuses it
// (a link to a file elsewhere, which Windows shows as a plain file) fails it with the site as it
// was, no new script or image there, and the failure names the file.
TEST_F(NavBarSave, AnExportIntoPagesGoesInPlaceWholeOrNotAtAll) {
  const struct {
    const char* name;
    const char* failing;  // the target whose write fails
    bool atRename;        // at the commit's rename rather than the write
    bool menus;           // a bar with menus, and no runtime to copy beside its page
    bool linked;          // the page a link to a file outside the site
    const char* named;    // the file the failure names
  } rows[] = {
      {"a page cannot be written", "Site\\news.html", false, false, false, "Site\\news.html"},
      {"the script cannot take its place", "Site\\main.js", true, false, false, "Site\\main.js"},
      {"a page's batch refuses it", nullptr, false, false, true, "Site\\news.html"},
      // (Last: the bar keeps its menu.)
      {"the menu runtime cannot be copied", nullptr, false, true, false, "Site\\quormenu.js"},
  };
  const char page[] = "<html>\r\n<body>\r\n<p>News</p>\r\n</body>\r\n</html>\r\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    services.WriteFile("Site\\news.html", page);
    if (row.linked) {
#ifdef _WIN32
      // (Under Wine a host process beside the test makes the link.)
      if (!hostlinks::Available()) continue;
      services.MakeFolder("Outside");
      services.WriteFile("Outside\\news.html", page);
      ASSERT_TRUE(FileSystem::RemoveFile(Path("Site\\news.html")));
      ASSERT_TRUE(hostlinks::Link(Path("Outside\\news.html"), Path("Site\\news.html"))) << hostlinks::LastAnswer();
#else
      // (The host's file layer replaces a link as itself; shown as Windows shows a Unix link, a
      // plain file that leads elsewhere, the page's batch refuses it as it hands its files over.)
      services.MakeFolder("Outside");
      services.WriteFile("Outside\\news.html", page);
      ASSERT_TRUE(FileSystem::RemoveFile(Path("Site\\news.html")));
      std::string outside = Path("Outside\\news.html").GetString(), at = Path("Site\\news.html").GetString();
      std::replace(outside.begin(), outside.end(), '\\', '/');
      std::replace(at.begin(), at.end(), '\\', '/');
      ASSERT_EQ(0, ::symlink(outside.c_str(), at.c_str()));
      FileSystem::SetLinksShownAsFilesForTesting(true);
#endif
    }
    if (row.menus) GiveTheFirstButtonAMenu(false);
    CNavBarSaveModel model;
    model.BuildPageList(bar, site, false);
    const auto before = TakeFiles(site);
    if (row.failing) FileSystem::SetFailingTargetForTesting(Path(row.failing), row.atRename ? 0 : 5, row.atRename);
    SaveFileFailure failure;
    const std::uint64_t total = SaveNavBarFiles(bar, Path("Site\\Main.html"), nullptr, model.CheckedPages(), &failure);
    FileSystem::SetFailingTargetForTesting("");
    EXPECT_EQ(0u, total);
    EXPECT_TRUE(failure.Failed());
    EXPECT_STREQ(Path(row.named).GetString(), failure.path.GetString());
    EXPECT_EQ(before, TakeFiles(site));
    EXPECT_FALSE(services.Exists("Site\\main.js"));
    EXPECT_EQ("", test_support::WriterLeftoversIn(site));
    if (row.linked) {
      EXPECT_EQ(page, ReadFile(Path("Outside\\news.html")));
#ifdef _WIN32
      EXPECT_TRUE(hostlinks::RemoveLinksBelow(site)) << hostlinks::LastAnswer();
#else
      FileSystem::SetLinksShownAsFilesForTesting(false);
      EXPECT_TRUE(FileSystem::RemoveLink(Path("Site\\news.html")));
#endif
    }
  }
}

// The installation's key, with which a save signs its journals, cannot be made: the program's
// own views of the bar (the output page's size estimate, the browser preview), written into its
// own temporary folder, go through all the same and tell the user nothing; a save the user asks
// for replaces nothing, and its one message names the key file and why it could not be made.
TEST_F(NavBarSave, WithoutAKeyTheEstimateIsWrittenAndASaveNamesTheKey) {
  const struct {
    const char* name;
    const char* file;  // a file put in the way, below the fixture folder
    unsigned message;
    const char* why;   // what follows the key's path in the message
  } rows[] = {
      {"a file holds the key's folder's place", "Profile", FileSystem::kMsgNotWritten, " (its folder "},
      {"a file that is no key holds its place", "Profile\\Installation key.txt", FileSystem::kMsgNotReplaced, ""},
  };
  const CString keyFolder = FileSystem::InstallationKeyFolder();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(Native(Path("Profile")));
    std::filesystem::remove_all(Native(Path("Temp")));
    if (std::strchr(row.file, '\\')) services.MakeFolder("Profile");
    services.WriteFile(row.file, "no key");
    FileSystem::SetInstallationKeyFolder(Path("Profile"));
    services.MakeFolder("Temp");
    services.warnings.clear();
    CString script = Path("Temp\\tempbar.js");
    const std::uint64_t estimate = ExportNavBar(bar, script, Path("Temp\\tempbar.htm"), nullptr, true);
    const FolderFiles siteBefore = TakeFiles(site);
    RecordingSteps steps;
    const bool saved = SaveWithPages(steps);
    FileSystem::SetInstallationKeyFolder(keyFolder);

    EXPECT_GT(estimate, 0u);
    EXPECT_FALSE(ReadFile(Path("Temp\\tempbar_b1.gif")).empty());
    EXPECT_TRUE(services.warnings.empty()) << services.warnings.front().second;
    EXPECT_EQ("", test_support::WriterLeftoversIn(Path("Temp")));

    EXPECT_FALSE(saved);
    EXPECT_EQ(0, steps.saved);
    EXPECT_EQ(std::vector<unsigned>{row.message}, steps.errors);
    ASSERT_EQ(1u, steps.errorArguments.size());
    const std::string key = (Path("Profile") + "\\Installation key.txt").GetString();
    EXPECT_EQ(0u, steps.errorArguments[0].find(key + row.why)) << steps.errorArguments[0];
    if (!*row.why) {
      EXPECT_EQ(key, steps.errorArguments[0]);
    }
    EXPECT_EQ("no key", ReadFile(Path(row.file)));
    EXPECT_EQ(siteBefore, TakeFiles(site));
    EXPECT_FALSE(services.Exists("Projects\\Menus (Project)\\Main_off.qtw"));
  }
}

// Every file the save may replace is in the list the overwrite question shows: beside each
// page the menu runtime, and beside a page made anew its background picture.
TEST_F(NavBarSave, TheOverwriteListNamesTheFilesBesideThePages) {
  CNavBarSaveModel model;
  model.BuildPageList(bar, Path("Site"), false);
  const auto listed = [&model, this](const char* name) {
    const CString path = Path(name);
    for (const CString& file : model.CollectOutputFiles(bar, Path("Site")))
      if (file.CompareNoCase(path) == 0) return true;
    return false;
  };
  EXPECT_FALSE(listed("Site\\quormenu.js"));
  GiveTheFirstButtonAMenu(true);
  ASSERT_TRUE(bar.HasMenus());
  // The runtime beside the pages is shared by every bar saved there: it is named while the save
  // makes or changes it, and not where it is the program's own already.
  const struct {
    const char* there;  // null: none
    bool named;
  } runtimes[] = {{nullptr, true}, {"// runtime", false}, {"// an older runtime", true}, {"// runtime\r\n", true}};
  for (const auto& r : runtimes) {
    if (r.there)
      services.WriteFile("Site\\quormenu.js", r.there);
    EXPECT_EQ(r.named, listed("Site\\quormenu.js")) << (r.there ? r.there : "none");
  }

  services.MakeFolder("tex");
  services.WriteFile("tex\\Wood.gif", "GIF89a");
  ASSERT_TRUE(services.graphic.SetTextureCount(1));
  ASSERT_TRUE(services.graphic.SetTextureProperty(0, Path("tex\\Wood.gif"), "Background", "", 0, "Bitmap", ""));
  SetPreviewCounter(-1);
  EXPECT_TRUE(listed("Site\\Background.gif"));
  // A page that is there already keeps its body: no picture is copied beside it.
  services.WriteFile("Site\\about.html", "<html><body></body></html>");
  services.WriteFile("Site\\news.html", "<html><body></body></html>");
  EXPECT_FALSE(listed("Site\\Background.gif"));
}

// The names an export of a bar gives its images, and no other: of the files an earlier save
// recorded, a save removes only those with these names.
TEST(NavBarImageNames, OnlyTheNamesAnExportGives) {
  const struct {
    const char* file;
    bool bars;
  } cases[] = {
      {"main_b1.gif", true},       {"MAIN_B12_OVER.PNG", true}, {"main_b3_clk.jpg", true},
      {"main_b2_on.gif", true},    {"main_left.gif", true},     {"main_bottom.png", true},
      {"main_l.gif", true},        {"main_r2.gif", true},       {"main.js", false},
      {"main.html", false},        {"main_b0.gif", false},      {"main_b.gif", false},
      {"main_b1_off.gif", false},  {"main_b1x.gif", false},     {"main_b1.gif.bak", false},
      {"main_b1.txt", false},      {"main_l.png", false},       {"mainly_b1.gif", false},
      {"main_b1_b1.gif", false},   {"other_b1.gif", false},     {"main_left", false},
      {"main", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bars, IsNavBarImageName(c.file, "main")) << c.file;
  EXPECT_FALSE(IsNavBarImageName("_b1.gif", ""));
}

// The overwrite question lists every file the save replaces: the bar's script with no page
// ticked and in an editor's save too. Files that only look like an earlier bar's images (no
// save recorded them) are neither listed nor removed.
TEST_F(NavBarSave, TheOverwriteListNamesTheScriptAndLeavesLookAlikes) {
  CNavBarSaveModel model;
  const auto listed = [&model, this](const char* name) {
    const CString path = Path(name);
    for (const CString& file : model.CollectOutputFiles(bar, Path("Site")))
      if (file.CompareNoCase(path) == 0) return true;
    return false;
  };
  model.BuildPageList(bar, Path("Site"), false);
  for (NavBarPageEntry& entry : model.Entries()) entry.flags[kPageChecked] = 0;
  EXPECT_TRUE(listed("Site\\main.js"));
  model.BuildPageList(bar, Path("Site"), true);
  EXPECT_TRUE(listed("Site\\main.js"));

  model.BuildPageList(bar, Path("Site"), false);
  const char* const others[] = {"Site\\main_left.gif", "Site\\main_b9_clk.png", "Site\\main_r2.gif",
                                "Site\\mainly_b1.gif", "Site\\main_b1x.gif", "Site\\main_photo.jpg"};
  for (const char* name : others) services.WriteFile(name, "GIF89a other");
  for (const char* name : others) EXPECT_FALSE(listed(name)) << name;
  RecordingSteps steps;
  ASSERT_TRUE(SaveWithPages(steps));
  for (const char* name : others) EXPECT_EQ("GIF89a other", ReadFile(Path(name))) << name;
  EXPECT_TRUE(services.Exists("Site\\main_b1.gif"));
  // Saved again: every file of this bar is replaced, none of them taken for a stale one.
  const std::vector<CString> written = model.CollectOutputFiles(bar, Path("Site"));
  ASSERT_TRUE(SaveWithPages(steps));
  for (const CString& file : written) EXPECT_TRUE(CFileUtils::FileExists(file)) << file.GetString();
}

// A bar saved again with a button and a state fewer: the save removes exactly what
// the earlier save wrote and this bar no longer has (images in the site, state files in the
// project), the question names every file it removes, and files of the bar's names that no save
// wrote stay as they are.
TEST_F(NavBarSave, AReSaveRemovesOnlyWhatTheEarlierSaveWroteAndTheQuestionNamesIt) {
  services.writeThumbnails = true;
  // Without links the bar goes into its own page, which the save finds there again and asks.
  std::vector<CString> texts{"About", "News", "More", "Team"}, links(4), none(4);
  ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
  bar.SetStateEnabled(2, 1);
  // State records of a template, so that each state has a file of its own.
  for (int state = 0; state < 3; ++state) services.MakeTemplateRecord(*bar.GetStateRecord(state), 0x102030);
  ASSERT_EQ(1, bar.Render(false, 0));
  RecordingSteps steps;
  ASSERT_TRUE(SaveWithPages(steps));
  for (const char* name : {"Site\\main_b4.gif", "Site\\main_b4_clk.gif", "Projects\\Menus (Project)\\Main_clicked.qtw"})
    ASSERT_TRUE(services.Exists(name)) << name;
  const char* const notWritten[] = {"Site\\main_b5.gif", "Site\\main_b5_over.gif", "Site\\main_left.gif"};
  for (const char* name : notWritten) services.WriteFile(name, "GIF89a mine");

  texts.pop_back();
  links.pop_back();
  none.pop_back();
  ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
  bar.SetStateEnabled(2, 0);
  ASSERT_EQ(1, bar.Render(false, 0));
  const FolderFiles siteBefore = TakeFiles(site), projectBefore = TakeFiles(project);
  std::vector<CString> question, questionRemoved;
  steps.onAsk = [&] {
    CNavBarSaveModel model;
    model.BuildPageList(bar, site, false);
    question = model.CollectOutputFiles(bar, site, &questionRemoved);
  };
  ASSERT_TRUE(SaveWithPages(steps));
  ASSERT_FALSE(question.empty());

  std::vector<std::string> removed;
  const FolderFiles siteAfter = TakeFiles(site), projectAfter = TakeFiles(project);
  for (const auto& [name, bytes] : siteBefore)
    if (!siteAfter.count(name)) removed.push_back((site + "\\" + name.c_str()).GetString());
  for (const auto& [name, bytes] : projectBefore)
    if (!projectAfter.count(name)) removed.push_back((project + "\\" + name.c_str()).GetString());
  for (const char* name : {"Site\\main_b4.gif", "Site\\main_b4_over.gif", "Site\\main_b1_clk.gif",
                           "Site\\main_b4_clk.gif", "Projects\\Menus (Project)\\Main_clicked.qtw"})
    EXPECT_NE(removed.end(), std::find(removed.begin(), removed.end(), Path(name).GetString())) << name;
  for (const std::string& file : removed) {
    bool named = false;
    for (const CString& listed : question) named = named || listed.CompareNoCase(file.c_str()) == 0;
    EXPECT_TRUE(named) << file << " was removed without being named";
  }
  // Named as removed, not among the files overwritten: exactly the files the save removed.
  std::vector<std::string> namedRemoved;
  for (const CString& file : questionRemoved) namedRemoved.push_back(file.GetString());
  std::sort(namedRemoved.begin(), namedRemoved.end());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, namedRemoved);
  for (const char* name : notWritten) {
    EXPECT_EQ("GIF89a mine", ReadFile(Path(name))) << name;
    for (const CString& listed : question) EXPECT_NE(0, listed.CompareNoCase(Path(name))) << name;
  }
}

// The bar's graphics moved into a folder of their own in the site, and back: each save takes the
// earlier script and images away from where they were, in the same save, and the question names
// every file it removes. An earlier save into another site is that site's, and stays.
TEST_F(NavBarSave, MovedGraphicsTakeTheirOldFilesAlong) {
  // Without links the bar goes into its own page, which the next save finds there again and
  // replaces.
  std::vector<CString> texts{"About", "News", "More"}, links(3), none(3);
  ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
  ASSERT_EQ(1, bar.Render(false, 0));
  RecordingSteps steps;
  ASSERT_TRUE(SaveWithPages(steps));
  services.MakeFolder("Site\\img");
  const CString img = Path("Site\\img");
  const struct {
    const char* imageFolder;  // empty: beside the pages
    CString from, to;
  } moves[] = {{"Site\\img", site, img}, {"", img, site}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.imageFolder);
    const FolderFiles before = TakeFiles(move.from);
    ASSERT_TRUE(before.count("main.js") && before.count("main_b1.gif") && before.count("main_b3_over.gif"));
    bar.SetImageFolder(*move.imageFolder ? Path(move.imageFolder) : CString());
    std::vector<CString> question;
    steps.onAsk = [&] {
      CNavBarSaveModel model;
      model.BuildPageList(bar, site, false);
      question = model.CollectOutputFiles(bar, site);
    };
    ASSERT_TRUE(SaveWithPages(steps));
    const FolderFiles after = TakeFiles(move.from), moved = TakeFiles(move.to);
    for (const auto& [name, bytes] : before) {
      EXPECT_FALSE(after.count(name)) << name << " was left behind";
      EXPECT_TRUE(moved.count(name)) << name;
      const CString file = move.from + "\\" + name.c_str();
      bool named = false;
      for (const CString& listed : question) named = named || listed.CompareNoCase(file) == 0;
      EXPECT_TRUE(named) << name << " was removed without being named";
    }
  }
  const std::vector<CString> earlier = {Path("Site\\main.js"), Path("Site\\main_b1.gif")};
  EXPECT_TRUE(StaleNavBarImages(earlier, Path("Other\\"), "main", {}, Path("Other")).empty());
}

}  // namespace

namespace {

// The site's own pages, each with a body for the bar; other.html has nothing to do with it.
void PutHostPages(CFakeNavBarServices& services) {
  services.WriteFile("Site\\news.html", "<html>\r\n<body>\r\n<p>News</p>\r\n</body>\r\n</html>\r\n");
  services.WriteFile("Site\\about.html", "<html><body><p>About us</p></body></html>\n");
  services.WriteFile("Site\\other.html", "<html><body><p>Other</p></body></html>\n");
}

// Every file below a folder, its pages too, by its path there (with backslashes) to bytes.
FolderFiles FilesWithPages(const CString& folder) {
  FolderFiles files;
  const std::filesystem::path top(Native(folder));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    if (!entry.is_regular_file()) continue;
    std::string name = std::filesystem::relative(entry.path(), top).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    files[name] = ReadFile(folder + "\\" + name.c_str());
  }
  return files;
}

// Both folders of the save emptied, then the site's own pages and a project that lists another
// graphic.
void StartWithHostPages(CFakeNavBarServices& services, const CString& site, const CString& project) {
  for (const CString& folder : {site, project}) {
    std::filesystem::remove_all(Native(folder));
    std::filesystem::create_directories(Native(folder));
  }
  PutHostPages(services);
  ASSERT_NE(TypeFileUpdate::kFailed, UpdateProjectTypeFile(project, "other", 0x2000021, 100));
}

// How a row stops the save.
enum class PageFault { kHeld, kReadOnly, kRenameFails, kDiskFull };

// A fault set on a file for one save, taken back when it ends.
class FaultScope {
 public:
  FaultScope(PageFault fault, const CString& path) : m_fault(fault), m_path(path) {
    namespace fs = std::filesystem;
    switch (fault) {
      case PageFault::kHeld:
#ifdef _WIN32
        // Another program reads the file and lets nobody rename or delete it meanwhile.
        m_held = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, m_held) << path.GetString();
#endif
        break;
      case PageFault::kReadOnly:
        fs::permissions(Native(path), fs::perms::owner_write, fs::perm_options::remove);
        break;
      case PageFault::kRenameFails: FileSystem::SetFailingTargetForTesting(path, 0, true); break;
      case PageFault::kDiskFull: FileSystem::SetFailingTargetForTesting(path, 10); break;
    }
  }
  ~FaultScope() {
#ifdef _WIN32
    if (m_held != INVALID_HANDLE_VALUE) ::CloseHandle(m_held);
#endif
    if (m_fault == PageFault::kReadOnly)
      std::filesystem::permissions(Native(m_path), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    FileSystem::SetFailingTargetForTesting("");
  }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;

 private:
  PageFault m_fault;
  CString m_path;
#ifdef _WIN32
  HANDLE m_held = INVALID_HANDLE_VALUE;
#endif
};

}  // namespace

// A bar saved into the site's own pages, whose question of files already there is answered as
// the bar's save dialog answers it, from every file of the save.
class NavBarPagesSave : public NavBarSave {
 protected:
  // A row's start: the site's own pages, and for a re-save an earlier save of the bar into them;
  // the save then moves the bar's script and images to a folder of their own (each page's tag
  // changes, the earlier files go) and changes its text.
  void StartRow(bool resave, RecordingSteps& steps) {
    bar.SetImageFolder(CString());
    StartWithHostPages(services, site, project);
    steps.destinationExists = [this]() {
      CNavBarSaveModel model;
      model.BuildPageList(bar, site, false);
      for (const CString& file : model.CollectOutputFiles(bar, site))
        if (CFileUtils::FileExists(file)) return true;
      return false;
    };
    if (!resave) return;
    ASSERT_TRUE(SaveWithPages(steps));
    bar.SetImageFolder(Path("Site\\img"));
    ChangeTheBar();
  }
};

// A bar saved into the site's own pages, new or over an earlier save of it, that fails on its
// way: another program holds the project's list or a page, a page is read only, the disk fills
// while a page, the script or an image is written, a page's rename fails. Every page and every
// other file of the site and the project is as it was, byte for byte, with nothing left over;
// the one message says what happened to the file that failed and names every file of the save
// that was there before it (all that a save that goes through changes or removes), and no file
// that was not there or that the save does not touch.
TEST_F(NavBarPagesSave, AFailedSaveIntoPagesLeavesEveryPageAsItWasAndSaysWhatItKept) {
  struct Row {
    const char* name;
    bool resave;
    PageFault fault;
    const char* file;  // below the fixture folder
    unsigned message;
  };
  const Row rows[] = {
      {"new bar, list held", false, PageFault::kHeld, "Projects\\Menus (Project)\\QTWTypes.twt",
       FileSystem::kMsgNotReplaced},
      {"new bar, page held", false, PageFault::kHeld, "Site\\news.html", FileSystem::kMsgNotReplaced},
      {"new bar, page read only", false, PageFault::kReadOnly, "Site\\news.html", FileSystem::kMsgReadOnlyKept},
      {"new bar, disk full in a page", false, PageFault::kDiskFull, "Site\\about.html", FileSystem::kMsgDiskFull},
      {"new bar, disk full in the script", false, PageFault::kDiskFull, "Site\\main.js", FileSystem::kMsgDiskFull},
      {"re-save, list held", true, PageFault::kHeld, "Projects\\Menus (Project)\\QTWTypes.twt",
       FileSystem::kMsgNotReplaced},
      {"re-save, page held", true, PageFault::kHeld, "Site\\news.html", FileSystem::kMsgNotReplaced},
      {"re-save, page read only", true, PageFault::kReadOnly, "Site\\about.html", FileSystem::kMsgReadOnlyKept},
      {"re-save, disk full in a page", true, PageFault::kDiskFull, "Site\\news.html", FileSystem::kMsgDiskFull},
      {"re-save, disk full in an image", true, PageFault::kDiskFull, "Site\\img\\main_b2_over.gif",
       FileSystem::kMsgDiskFull},
      {"re-save, a page's rename fails", true, PageFault::kRenameFails, "Site\\news.html", FileSystem::kMsgNotReplaced},
  };
  services.writeThumbnails = true;
  for (const Row& row : rows) {
#ifndef _WIN32
    if (row.fault == PageFault::kHeld) continue;  // (a file held against renames is Windows' own)
#endif
    SCOPED_TRACE(row.name);
    RecordingSteps steps;
    StartRow(row.resave, steps);
    if (HasFatalFailure()) return;
    const FolderFiles siteBefore = FilesWithPages(site), projectBefore = FilesWithPages(project);
    services.warnings.clear();
    bool saved;
    {
      const FaultScope fault(row.fault, Path(row.file));
      saved = SaveWithPages(steps);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(row.resave ? 1 : 0, steps.saved);
    EXPECT_EQ(siteBefore, FilesWithPages(site));
    EXPECT_EQ(projectBefore, FilesWithPages(project));
    EXPECT_EQ("", test_support::WriterLeftoversIn(site) + test_support::WriterLeftoversIn(project));

    const std::string failed = Path(row.file).GetString();
    EXPECT_TRUE(services.warnings.empty());
    EXPECT_EQ(std::vector<unsigned>{row.message}, steps.errors);
    EXPECT_EQ(std::vector<std::string>{failed}, steps.errorArguments);
    // What the message names are files that were there, none of them a page the save leaves
    // alone ...
    const auto named = [&steps](const CString& path) {
      return std::any_of(steps.kept.begin(), steps.kept.end(),
                         [&](const std::string& kept) { return path.CompareNoCase(kept.c_str()) == 0; });
    };
    for (const std::string& kept : steps.kept) {
      bool there = false;
      for (const auto& [folder, files] : {std::make_pair(site, &siteBefore), std::make_pair(project, &projectBefore)})
        for (const auto& file : *files) there = there || JoinPath(folder, file.first.c_str()).CompareNoCase(kept.c_str()) == 0;
      EXPECT_TRUE(there) << kept << " was not there before the save";
    }
    EXPECT_FALSE(named(Path("Site\\other.html")));
    // ... and every file that the same save, let through, replaces or removes is among them.
    ASSERT_TRUE(SaveWithPages(steps));
    for (const auto& [folder, files] : {std::make_pair(site, &siteBefore), std::make_pair(project, &projectBefore)}) {
      const FolderFiles after = FilesWithPages(folder);
      for (const auto& [name, bytes] : *files) {
        const auto now = after.find(name);
        if (now == after.end() || now->second != bytes) {
          EXPECT_TRUE(named(JoinPath(folder, name.c_str()))) << name << " not named";
        }
      }
    }
  }
}

// A bar saved into the site's own pages, new or over an earlier save of it, stopped after any
// step of its commit as a crash would stop it: once repaired, every page is byte for byte as it
// was and the site and the project hold nothing of the save, or the whole save is there.
TEST_F(NavBarPagesSave, ASaveIntoPagesStoppedAtAnyStepLeavesThePagesOldOrTheWholeSaveNew) {
  services.writeThumbnails = true;
  for (const bool resave : {false, true}) {
    SCOPED_TRACE(resave ? "re-save" : "new bar");
    RecordingSteps steps;
    StartRow(resave, steps);
    if (HasFatalFailure()) return;
    const FolderFiles oldSite = FilesWithPages(site), oldProject = FilesWithPages(project);
    const auto saveOverOld = [&]() {
      for (const auto& [folder, files] : {std::make_pair(site, &oldSite), std::make_pair(project, &oldProject)}) {
        std::filesystem::remove_all(Native(folder));
        std::filesystem::create_directories(Native(folder));
        for (const auto& [name, bytes] : *files) {
          const std::filesystem::path path(Native(folder + "\\" + name.c_str()));
          std::filesystem::create_directories(path.parent_path());
          std::ofstream(path, std::ios::binary) << bytes;
        }
      }
      return SaveWithPages(steps);
    };
    // (The first save after a change draws some states anew, so the second one is the reference.)
    ASSERT_TRUE(saveOverOld());
    ASSERT_TRUE(saveOverOld());
    const FolderFiles newSite = FilesWithPages(site), newProject = FilesWithPages(project);
    for (const char* page : {"news.html", "about.html"}) ASSERT_NE(oldSite.at(page), newSite.at(page)) << page;
    const CString images = Path("Site\\img");
    const int last = StopAtEveryStep(steps, saveOverOld, [&](int step, bool saved) {
      if (!saved && FileSystem::RecoverFolder(step % 2 ? site : project).empty()) FileSystem::RecoverFolder(site);
      const FolderFiles siteNow = FilesWithPages(site), projectNow = FilesWithPages(project);
      const bool isOld = siteNow == oldSite && projectNow == oldProject;
      const bool isNew = siteNow == newSite && projectNow == newProject;
      EXPECT_TRUE(saved ? isNew : isOld || isNew) << step;
      EXPECT_EQ("", test_support::WriterLeftoversIn(site) + test_support::WriterLeftoversIn(project) +
                        (std::filesystem::is_directory(Native(images)) ? test_support::WriterLeftoversIn(images) : std::string()))
          << step;
    });
    EXPECT_GT(last, 10);
  }
}

// A failed bar save's message names the files it kept as they were: every folder once, whole,
// as many names as fit and a count for the rest, so that a bar of many buttons never makes the
// box taller than the screen; a short list stays whole.
TEST(FailedSaveMessage, TheKeptFilesFitTheBoxWithEveryFolderNamed) {
  const std::string site = "C:\\users\\someone\\My Documents\\Barwright\\Web sites\\The village news\\Site";
  const std::string project = "C:\\Program Files\\Quor\\Barwright\\TWTemplates\\Default (Project)";
  std::vector<CString> bar = {(site + "\\news.html").c_str(), (site + "\\mybar.js").c_str()};
  for (int button = 1; button <= 20; ++button)
    for (const char* state : {"", "_over", "_clk"})
      bar.push_back((site + "/mybar_b" + std::to_string(button) + state + ".gif").c_str());
  for (const char* name : {"mybar_off.qtw", "mybar_on.qtw", "mybar_off.qgt", "QTWTypes.twt"})
    bar.push_back((project + "\\" + name).c_str());
  const struct {
    const char* name;
    std::vector<CString> kept;
    std::string whole;  // empty: cut
  } rows[] = {
      {"two files", {(site + "\\news.html").c_str(), (project + "\\mybar_off.qtw").c_str()},
       site + ": news.html\n" + project + ": mybar_off.qtw"},
      {"a bar of twenty buttons", bar, ""},
  };
  for (const auto& row : rows) {
    const std::string list = KeptFilesList(row.kept, 480).GetString();
    if (!row.whole.empty()) {
      EXPECT_EQ(row.whole, list) << row.name;
      continue;
    }
    EXPECT_LE(list.size(), 480u) << row.name << ": " << list;
    EXPECT_LE(std::count(list.begin(), list.end(), '\n'), 2) << row.name << ": " << list;
    EXPECT_EQ(0u, list.find(site + ": news.html, mybar.js, mybar_b1.gif")) << row.name << ": " << list;
    EXPECT_NE(std::string::npos, list.find(" more\n" + project + ": ")) << row.name << ": " << list;
    EXPECT_EQ(std::string::npos, list.find('/')) << row.name << ": " << list;
  }
}
