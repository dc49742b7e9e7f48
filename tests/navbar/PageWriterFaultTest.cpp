// The writers of a user's pages, scripts, style file and editor result under every fault: the
// disk fills after some bytes, the rename is refused, the file is read-only, the write limit of
// all writes runs out. Afterwards the old file is whole (or, for a new file, there is none),
// no temporary is left beside it, and the writer said it failed and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "document/DocumentFiles.h"
#include "navbar/EditorResult.h"
#include "navbar/NavBarHTML.h"
#include "navbar/NavBarScript.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "util/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using FileSystem::WriteFailure;

class PageWriterFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    services.MakeFolder("SysResources");
    services.MakeFolder("site");
    services.WriteFile("SysResources\\navstub.js", "\r\n// stub 1\r\n");
    services.WriteFile("SysResources\\navstub2.js", "\r\n// stub 2\r\n");
    bar.CreateDefaultButtons();
    bar.SetStateEnabled(0, 1);
    services.MakeButtonRow();
  }
  void TearDown() override {
    FileSystem::SetFailingTargetForTesting("");
    FileSystem::SetWriteLimitForTesting(-1);
  }
  std::string Native(const char* name) const { return std::string(DocumentFiles::NativePath(services.Path(name))); }
  std::string Read(const char* name) const {
    std::ifstream in(Native(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  int Leftovers() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(Native("site")))
      if (entry.path().filename().string().find(".~") != std::string::npos) ++count;
    return count;
  }

  CFakeNavBarServices services;
  CNavBar& bar = services.bar;
};

TEST_F(PageWriterFaults, TheOldFileStaysWhole) {
  const char snippet[] = "<script barwright src=\"nav.js\"></script>";
  const struct {
    const char* name;
    const char* file;
    const char* old;  // null: the writer makes a new file
    std::function<bool()> write;
  } writers[] = {
      {"page with the bar inserted", "site\\page.html", "<html><body><p>mine</p></body></html>",
       [&] { return InsertSnippetIntoPage(services.Path("site\\page.html"), snippet); }},
      {"new page", "site\\new.html", nullptr,
       [&] { return WriteNewNavBarPage(services.Path("site\\new.html"), snippet); }},
      {"bar script", "site\\nav.js", "// my old script",
       [&] { return WriteNavBarScript(bar, services.Path("site\\nav.js"), "nav", false, services.Path("site\\")); }},
      {"style file", "site\\mine.qtw", "Trimwork\r\nold\r\n",
       [&] { return services.graphic.SaveStyleFile(services.Path("site\\mine.qtw"), true); }},
      {"editor result", "site\\result.txt", "old result",
       [&] {
         EditorResultRequest request;
         request.hostedByEditor = true;
         request.resultPath = services.Path("site\\result.txt");
         request.imagePath = services.Path("site\\nav.gif");
         return WriteEditorResult(request) != EditorResultOutcome::kFailed;
       }},
  };
  enum Kind { kAfterBytes, kAtRename, kReadOnly, kWriteLimit };
  const struct {
    const char* name;
    Kind kind;
    long long bytes;
    WriteFailure expected;
  } faults[] = {
      {"disk full at once", kAfterBytes, 0, WriteFailure::kDiskFull},
      {"disk full after 9 bytes", kAfterBytes, 9, WriteFailure::kDiskFull},
      {"rename refused", kAtRename, 0, WriteFailure::kCannotReplace},
      {"read-only file", kReadOnly, 0, WriteFailure::kReadOnly},
      {"write limit", kWriteLimit, 5, WriteFailure::kDiskFull},
  };
  for (const auto& writer : writers) {
    for (const auto& fault : faults) {
      const std::string label = std::string(writer.name) + ", " + fault.name;
      if (fault.kind == kReadOnly && !writer.old) continue;  // nothing there to protect
      if (writer.old) services.WriteFile(writer.file, writer.old);
      FileSystem::ClearLastWriteFailure();
      switch (fault.kind) {
        case kAfterBytes: FileSystem::SetFailingTargetForTesting(services.Path(writer.file), fault.bytes); break;
        case kAtRename: FileSystem::SetFailingTargetForTesting(services.Path(writer.file), 0, true); break;
        case kReadOnly: fs::permissions(Native(writer.file), fs::perms::owner_write, fs::perm_options::remove); break;
        case kWriteLimit: FileSystem::SetWriteLimitForTesting(fault.bytes); break;
      }
      const bool written = writer.write();
      FileSystem::SetFailingTargetForTesting("");
      FileSystem::SetWriteLimitForTesting(-1);
      if (fault.kind == kReadOnly) fs::permissions(Native(writer.file), fs::perms::owner_write, fs::perm_options::add);

      EXPECT_FALSE(written) << label;
      if (writer.old)
        EXPECT_EQ(writer.old, Read(writer.file)) << label;
      else
        EXPECT_FALSE(services.Exists(writer.file)) << label;
      EXPECT_EQ(0, Leftovers()) << label;
      // The style file refuses a read-only file itself, with its own message.
      if (!(fault.kind == kReadOnly && std::string(writer.file).find(".qtw") != std::string::npos)) {
        EXPECT_EQ(fault.expected, FileSystem::LastWriteFailure().kind) << label;
      }
    }
    // Without a fault the file is written.
    EXPECT_TRUE(writer.write()) << writer.name;
    if (writer.old) {
      EXPECT_NE(writer.old, Read(writer.file)) << writer.name;
    }
    EXPECT_EQ(0, Leftovers()) << writer.name;
  }
}

}  // namespace
