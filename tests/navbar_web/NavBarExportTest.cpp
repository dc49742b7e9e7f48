// Export of a bar: the script and one image per exported state of every button and the caps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "components/imgrex/ImageDecoder.h"
#include "tests/FileSeams.h"
#include "navbar/NavBarExport.h"
#include "navbar/NavBarHTML.h"
#include "util/FileUtils.h"
#include "util/FileSystem.h"
#include "tests/navbar/FakeExportServices.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace {

class NavBarExport : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.CreateDefaultButtons();
    services.MakeFolder("SysResources");
    services.WriteFile("SysResources\\navstub2.js", "\r\n");
    services.WriteFile("SysResources\\navstub.js", "\r\n");
    services.graphic.SetExportType(4);  // PNG
    std::vector<CString> texts{"One", "Two", "Three"}, none(3);
    ASSERT_EQ(1, bar.SetButtons(texts, none, none, none));
    ASSERT_EQ(1, bar.Render(false, 0));
  }
  CFakeNavBarServices services;
  ExportServices bitmaps{services.graphic};
  CNavBar& bar = services.bar;
};

TEST_F(NavBarExport, ImagesOfTheExportedStates) {
#ifndef _WIN32
  // The image writers take program paths as they are: only Windows reads the backslashes.
  GTEST_SKIP();
#endif
  const struct {
    bool selected;
    int comparison;  // 1: Selected looks like Over
    bool onImages;
  } cases[] = {{false, 0, false}, {true, 1, false}, {true, 2, true}};
  for (const auto& c : cases) {
    bar.SetStateEnabled(0, 1);
    bar.SetStateEnabled(1, 1);
    bar.SetStateEnabled(3, c.selected);
    for (int i = 0; i < 3; ++i) bar.GetButton(i)->SetStateComparison(c.comparison);
    CString script = services.Path("out\\My Bar.js");
    EXPECT_GT(ExportNavBar(bar, script, services.Path("page.html"), nullptr, false), 0u);
    EXPECT_STREQ(services.Path("out\\my_bar.js").GetString(), script.GetString());
    for (const char* name : {"out\\my_bar_b1.png", "out\\my_bar_b3.png", "out\\my_bar_b2_over.png"})
      EXPECT_TRUE(services.Exists(name)) << name;
    EXPECT_EQ(c.onImages, services.Exists("out\\my_bar_b1_on.png"));
    EXPECT_FALSE(services.Exists("out\\my_bar_b1_clk.png"));
    EXPECT_FALSE(services.Exists("out\\my_bar_left.png"));
  }
}

TEST_F(NavBarExport, ScriptFailureWritesNoImages) {
  services.MakeFolder("busy.js");  // a folder where the script should go
  CString script = services.Path("busy.js");
  EXPECT_EQ(0u, ExportNavBar(bar, script, services.Path("page.html"), nullptr, false));
  EXPECT_FALSE(services.Exists("busy_b1.gif"));
  EXPECT_FALSE(services.Exists("busy_b1.png"));
}

// What a folder holds: each file's name and bytes.
std::map<std::string, std::string> Contents(const CString& folder) {
  std::map<std::string, std::string> files;
  FileSystem::Finder finder;
  CString name;
  FileSystem::Status status;
  for (bool more = finder.First(folder + "*", name, status); more; more = finder.Next(name, status)) {
    if (status.folder || name == "filler.bin") continue;
    std::string bytes;
    if (std::FILE* f = FileSystem::OpenStream(folder + name, "rb")) {
      char block[4096];
      std::size_t n;
      while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
      std::fclose(f);
    }
    files[std::string(name)] = bytes;
  }
  return files;
}

// Every image an export of a bar with menus writes (buttons in each state, submenu arrows, the
// separator line) is one the program's own reader takes, as GIF and as PNG; the size the export
// gives (the preview page's and the save's figure) is all of them, the menus' pictures included.
TEST_F(NavBarExport, EveryImageWrittenDecodes) {
#ifndef _WIN32
  GTEST_SKIP();  // the image writers take program paths as they are: only Windows reads them
#endif
  bar.SetStateEnabled(0, 1);
  bar.SetStateEnabled(1, 1);
  bar.SetMenuColour(1, 0x000000);
  bar.SetMenuColour(3, 0xFFFFFF);  // a hover arrow of its own
  CNavBarMenuItem* tools = bar.GetButton(0)->AppendChild(nullptr);
  tools->SetText("Tools");
  tools->AppendChild(nullptr)->SetText("Hammer");
  bar.GetButton(0)->AppendChild(nullptr)->SetText("");  // a separator
  bar.GetButton(1)->AppendChild(nullptr)->SetText("Team");
  for (int type : {0, 4}) {  // GIF, PNG
    services.graphic.SetExportType(type);
    const CString folder = type == 0 ? "gif\\" : "png\\";
    services.MakeFolder(folder.Left(3));
    CString script = services.Path(folder + "bar.js");
    const std::uint64_t total = ExportNavBar(bar, script, services.Path(folder + "page.html"), nullptr, false);
    ASSERT_GT(total, 0u);
    std::vector<std::string> decoded;
    std::uint64_t pictures = 0;
    for (const auto& file : Contents(services.Path(folder))) {
      if (file.first.size() > 3 && file.first.substr(file.first.size() - 3) == ".js") continue;
      pictures += file.second.size();
      imgrex::ImageInfo info;
      std::vector<std::uint32_t> pixels;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.second.data());
      EXPECT_EQ(imgrex::Result::kOk, imgrex::Decode(bytes, file.second.size(), info, pixels)) << file.first;
      decoded.push_back(file.first);
    }
    for (const char* name : {"bar_b1.", "bar_b2_over.", "bar_l.gif", "bar_l2.gif", "---.gif"}) {
      bool found = false;
      for (const std::string& file : decoded) found = found || file.find(name) == 0;
      EXPECT_TRUE(found) << name << " in " << std::string(folder);
    }
    EXPECT_EQ(pictures, total) << std::string(folder);
  }
}

// A bar that gives no image at all (no state of it is exported) is a failed export, and a failed
// export replaces nothing: its script alone used to go in place while the user heard that the
// graphics failed.
TEST_F(NavBarExport, NoImageToWriteFailsWithoutPlacingTheScript) {
  for (int state = 0; state < 4; ++state) bar.SetStateEnabled(state, 0);
  services.MakeFolder("out");
  services.WriteFile("out\\kept.js", "earlier");
  for (const char* name : {"out\\fresh.js", "out\\kept.js"}) {
    CString script = services.Path(name);
    EXPECT_EQ(0u, ExportNavBar(bar, script, services.Path("page.html"), nullptr, false)) << name;
  }
  EXPECT_FALSE(services.Exists("out\\fresh.js"));
  const std::map<std::string, std::string> left = Contents(services.Path("out\\"));
  EXPECT_EQ((std::map<std::string, std::string>{{"kept.js", "earlier"}}), left);
}

// A full disk, as a user met it on a 1 MB file system: the export used to leave 0-byte button
// images and an empty cap and named no image. The disk is the small file system of its own that
// BW_FULL_DISK_FOLDER names where the test run could make one (see tests/bitmap/FullDiskTest.cpp),
// else the write-limit seam's.
TEST_F(NavBarExport, AFullDiskKeepsTheOldImagesAndSaysSo) {
#ifndef _WIN32
  GTEST_SKIP();  // the image writers take program paths as they are: only Windows reads them
#endif
  const char* named = std::getenv("BW_FULL_DISK_FOLDER");
  const bool realDisk = named && *named;
  CString folder = realDisk ? CString(named) : services.Path("full");
  if (!realDisk) services.MakeFolder("full");
  if (folder.Right(1) != "\\") folder += "\\";
  FileSystem::RemoveFile(folder + "filler.bin");  // left by a run that stopped half-way
  bar.SetStateEnabled(0, 1);
  bar.SetStateEnabled(1, 1);
  CString script = folder + "bar.js";
  ASSERT_GT(ExportNavBar(bar, script, folder + "page.html", nullptr, false), 0u);
  const std::map<std::string, std::string> before = Contents(folder);
  ASSERT_GE(before.size(), 7u);  // the script and two images of each of the three buttons

  // The disk fills up to its last byte (or the seam lets no byte through).
  const CString filler = folder + "filler.bin";
  if (!realDisk) {
    FileSystem::SetWriteLimitForTesting(0);
  } else if (std::FILE* f = FileSystem::OpenStream(filler, "wb")) {
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(65536, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2)
      while (std::fwrite(block.data(), 1, size, f) == size) {
      }
    std::fclose(f);
  }
  bar.SetButtonText(0, "Changed");
  services.warnings.clear();
  script = folder + "bar.js";
  EXPECT_EQ(0u, ExportNavBar(bar, script, folder + "page.html", nullptr, false));
  FileSystem::SetWriteLimitForTesting(-1);
  EXPECT_EQ(before, Contents(folder));
  ASSERT_EQ(1u, services.warnings.size());
  EXPECT_EQ(FileSystem::kMsgDiskFull, services.warnings[0].first);
  EXPECT_EQ(0u, services.warnings[0].second.find(std::string(folder))) << services.warnings[0].second;

  FileSystem::RemoveFile(filler);
  for (const auto& file : before) FileSystem::RemoveFile(folder + file.first.c_str());
}


// Each browser preview clears its folder below "QBW" of the earlier previews' files: the folder
// is this run's own, named by its identifier, and only what the run wrote there goes. Other runs'
// folders beside it (named by an identifier, or by a process id as they once were, this
// process's own among them) and a file put into the run's folder by someone else stay.
TEST_F(NavBarExport, ABrowserPreviewClearsOnlyWhatItsRunWrote) {
  const CString qbw = CFileUtils::WithBackslash(CFileUtils::GetSystemTempPath()) + "QBW\\";
  char pid[32], hex[32];
  std::snprintf(pid, sizeof pid, "%d", static_cast<int>(FileSystem::CurrentProcessId()));
  std::snprintf(hex, sizeof hex, "%lx", FileSystem::CurrentProcessId());
  const std::string others[] = {FileSystem::NewWorkingId(), pid, hex};
  for (const std::string& other : others) {
    ASSERT_TRUE(CFileUtils::CreateFolder(qbw + other.c_str() + "\\x", TRUE)) << other;
    for (const char* name : {"preview1.htm", "preview1.js", "notes.txt"})
      ASSERT_TRUE(FileSystem::WriteWholeFile(qbw + other.c_str() + "\\" + name, other.data(), other.size()));
  }
  std::map<std::string, std::map<std::string, std::string>> before;
  for (const std::string& other : others) before[other] = Contents(qbw + other.c_str() + "\\");

  SetPreviewCounter(0);
  CString script = "Preview.htm", page;
  ASSERT_TRUE(MakeNavBarPreviewPaths(script, page));
  const CString folder = CFileUtils::GetFolder(page);
  EXPECT_EQ(std::string((qbw + FileSystem::RunId().c_str() + "\\").GetString()), std::string(folder.GetString()));
  // The preview's files, as the output page writes them: the bar's script and images (Windows
  // reads the image writers' paths), and the page.
  ASSERT_TRUE(CFileUtils::CreateFolder(page, TRUE));
#ifdef _WIN32
  bar.SetStateEnabled(0, 1);
  bar.SetStateEnabled(1, 1);
  ASSERT_GT(ExportNavBar(bar, script, page, nullptr, true), 0u)
      << (services.warnings.empty() ? std::string() : std::to_string(services.warnings[0].first) + " " + services.warnings[0].second);
#else
  ASSERT_TRUE(FileSystem::WriteWholeFile(script, "script", 6));
#endif
  ASSERT_TRUE(WriteNewNavBarPage(page, MakeNavBarScriptTag(script, folder, CString())));
  const std::map<std::string, std::string> first = Contents(folder);
  ASSERT_GE(first.size(), 2u);
  // Someone else's file in the run's folder.
  if (std::FILE* f = FileSystem::OpenStream(folder + "mine.txt", "wb")) {
    std::fputs("not the preview's", f);
    std::fclose(f);
  }

  CString nextScript = "Preview.htm", nextPage;
  ASSERT_TRUE(MakeNavBarPreviewPaths(nextScript, nextPage));
  const std::map<std::string, std::string> left = Contents(folder);
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ("not the preview's", left.begin()->second);
  for (const std::string& other : others) EXPECT_EQ(before[other], Contents(qbw + other.c_str() + "\\")) << other;

  FileSystem::RemoveFile(folder + "mine.txt");
  FileSystem::RemoveFolder(folder);
  for (const std::string& other : others) {
    for (const auto& file : before[other]) FileSystem::RemoveFile(qbw + other.c_str() + "\\" + file.first.c_str());
    FileSystem::RemoveFolder(qbw + other.c_str());
  }
  SetPreviewCounter(-1);
}

}  // namespace
