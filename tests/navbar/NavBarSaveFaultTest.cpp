// Saving a bar is all or nothing: whichever of its files fails, and however (the disk fills
// after some bytes, the rename is refused, the file is read-only, the write limit of all
// writes runs out, the flush to the disk fails), the bar on disk afterwards is the old one in
// every file, no temporary is left, and the save names the file that failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "document/DocumentFiles.h"
#include "tests/FileSeams.h"
#include "tests/navbar/FakeExportServices.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "util/FileSystem.h"

namespace {

namespace fs = std::filesystem;
const CString P(kNavBarSeparator, 1);
constexpr unsigned kOff = 0x40, kSelected = 0x200, kRow = 2 | 8;
const char* const kFiles[] = {"out\\nav_off.qtw", "out\\nav_on.qtw", "out\\nav_left.qtw", "out\\nav_right.qtw",
                              "out\\nav_off.qgt"};

class NavBarSaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.CreateDefaultButtons();
    for (const auto& file : {std::make_pair("S_off.qtw", 0x10), std::make_pair("S_on.qtw", 0x40),
                             std::make_pair("S_left.qtw", 0x60), std::make_pair("S_right.qtw", 0x70)}) {
      COptions record;
      services.MakeTemplateRecord(record, file.second, "Button.kiq");
      record.SetStoryText("Styled", 0);
      ASSERT_TRUE(record.SaveStyleFile(services.Path(file.first)));
    }
    CString html;
    html.Format("S%c%u", kNavBarSeparator, kRow | kOff | kSelected);
    html += P + "Home" + P + "" + P + "(Button Name)" + P + "" + P + "News" + P + "news.htm" + P + "N" + P;
    bar.SetParseButtons(true);
    ASSERT_EQ(1, bar.LoadFromTemplate(html, services.Path("S_off.qtw"), nullptr, CString(), 1, 0));
    ASSERT_TRUE(bar.HasCaps());
    services.writeThumbnails = true;
    services.MakeFolder("out");
  }
  void TearDown() override {
    FileSystem::SetFailingTargetForTesting("");
    FileSystem::SetWriteLimitForTesting(-1);
  }

  std::string Read(const char* name) const {
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path(name))), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const char* name : kFiles) files[name] = Read(name);
    return files;
  }
  int Leftovers() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(std::string(DocumentFiles::NativePath(services.Path("out")))))
      if (entry.path().filename().string().find(".~") != std::string::npos) ++count;
    return count;
  }
  void SetReadOnly(const char* name, bool on) const {
    fs::permissions(std::string(DocumentFiles::NativePath(services.Path(name))), fs::perms::owner_write,
                    on ? fs::perm_options::remove : fs::perm_options::add);
  }

  CFakeNavBarServices services;
  ExportServices bitmaps{services.graphic};
  CNavBar& bar = services.bar;
};

TEST_F(NavBarSaveFaults, AFailedFileLeavesTheWholeOldBar) {
  ASSERT_EQ(1, bar.Save(services.Path("out\\nav.qtw"), nullptr, true, true));
  const std::map<std::string, std::string> old = Snapshot();
  for (const auto& file : old) ASSERT_FALSE(file.second.empty()) << file.first;

  enum Kind { kAfterBytes, kAtRename, kAtFlush, kReadOnly, kWriteLimit };
  const struct {
    const char* name;
    Kind kind;
    long long bytes;
  } faults[] = {{"disk full at once", kAfterBytes, 0},
                {"disk full after 10 bytes", kAfterBytes, 10},
                {"rename refused", kAtRename, 0},
                {"flush to the disk refused", kAtFlush, 0},
                {"read-only file", kReadOnly, 0},
                {"write limit of all writes", kWriteLimit, 0}};

  // Every state's Face differs from the saved bar now: a file written anew would show it.
  for (int state = 0; state < 4; ++state) SetTemplateColours(*bar.GetStateRecord(state), 0xABCDEF);
  SetTemplateColours(bar.GetFirstCap()->GetRecord(), 0xABCDEF);
  SetTemplateColours(bar.GetSecondCap()->GetRecord(), 0xABCDEF);
  bar.SetButtonText(0, "Changed text");
  for (int i = 0; i < bar.GetButtonCount(); ++i) bar.GetButton(i)->DropImages();
  bar.GetFirstCap()->DropImages();
  bar.GetSecondCap()->DropImages();

  for (const auto& fault : faults) {
    for (std::size_t f = 0; f < std::size(kFiles); ++f) {
      const char* file = kFiles[f];
      const std::string label = std::string(fault.name) + " on " + file;
      switch (fault.kind) {
        case kAfterBytes: FileSystem::SetFailingTargetForTesting(services.Path(file), fault.bytes); break;
        case kAtRename: FileSystem::SetFailingTargetForTesting(services.Path(file), 0, true); break;
        case kAtFlush: FileSystem::SetFailingTargetForTesting(services.Path(file), 0, false, true); break;
        case kReadOnly: SetReadOnly(file, true); break;
        case kWriteLimit: {
          // Some fifths of what the save writes: the disk fills up on one of the files.
          long long total = 0;
          for (const auto& each : old) total += static_cast<long long>(each.second.size());
          FileSystem::SetWriteLimitForTesting(total * static_cast<long long>(f) / 5);
          break;
        }
      }
      CString failed;
      const int saved = bar.Save(services.Path("out\\nav.qtw"), nullptr, true, true, &failed);
      FileSystem::SetFailingTargetForTesting("");
      FileSystem::SetWriteLimitForTesting(-1);
      if (fault.kind == kReadOnly) SetReadOnly(file, false);

      EXPECT_EQ(0, saved) << label;
      EXPECT_EQ(old, Snapshot()) << label;
      EXPECT_EQ(0, Leftovers()) << label;
      // The write limit runs out somewhere at or before this file: whichever it was is named.
      if (fault.kind != kWriteLimit) {
        EXPECT_EQ(std::string(services.Path(file)), std::string(failed)) << label;
      }
      EXPECT_FALSE(failed.IsEmpty()) << label;
    }
  }

  // Without a fault the new bar replaces the old one in every file.
  ASSERT_EQ(1, bar.Save(services.Path("out\\nav.qtw"), nullptr, true, true));
  const std::map<std::string, std::string> now = Snapshot();
  for (const char* file : kFiles) EXPECT_NE(old.at(file), now.at(file)) << file;
  EXPECT_EQ(0, Leftovers());
}

// A full disk is reported as one, with the file it hit.
TEST_F(NavBarSaveFaults, AFullDiskIsNamedAsSuch) {
  FileSystem::SetFailingTargetForTesting(services.Path("out\\nav_on.qtw"), 3);
  CString failed;
  EXPECT_EQ(0, bar.Save(services.Path("out\\nav.qtw"), nullptr, true, true, &failed));
  EXPECT_EQ(std::string(services.Path("out\\nav_on.qtw")), std::string(failed));
  EXPECT_EQ(FileSystem::WriteFailure::kDiskFull, FileSystem::LastWriteFailure().kind);
  EXPECT_EQ(FileSystem::kMsgDiskFull, FileSystem::FailedWriteMessage(failed, 0));
  for (const char* file : kFiles) EXPECT_FALSE(services.Exists(file)) << file;
  EXPECT_EQ(0, Leftovers());
}

}  // namespace
