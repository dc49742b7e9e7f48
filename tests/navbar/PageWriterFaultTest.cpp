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
#include "tests/WriteFaults.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "util/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using FileSystem::WriteFailure;
using test_support::WriteFault;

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
  void TearDown() override { test_support::ClearWriteFaults(); }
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
      {"editor result", "site\\result.txt", "SnippetID=\"\\old.qtw\"\nPreviewHTML=\"old\"\nLiveHTML=\"old\"\n",
       [&] {
         EditorResultRequest request;
         request.hostedByEditor = true;
         request.temporaryFolder = services.Path("site\\");
         request.resultPath = services.Path("site\\result.txt");
         request.imagePath = services.Path("site\\nav.gif");
         return WriteEditorResult(request) != EditorResultOutcome::kFailed;
       }},
  };
  const test_support::WriteFaultCase faults[] = {
      {"disk full at once", WriteFault::kAfterBytes, 0, WriteFailure::kDiskFull},
      {"disk full after 9 bytes", WriteFault::kAfterBytes, 9, WriteFailure::kDiskFull},
      {"rename refused", WriteFault::kAtRename, 0, WriteFailure::kCannotReplace},
      {"read-only file", WriteFault::kReadOnly, 0, WriteFailure::kReadOnly},
      {"write limit", WriteFault::kWriteLimit, 5, WriteFailure::kDiskFull},
  };
  for (const auto& writer : writers) {
    for (const auto& fault : faults) {
      const std::string label = std::string(writer.name) + ", " + fault.name;
      if (fault.kind == WriteFault::kReadOnly && !writer.old) continue;  // nothing there to protect
      if (writer.old) services.WriteFile(writer.file, writer.old);
      FileSystem::ClearLastWriteFailure();
      const bool written =
          test_support::WithWriteFault(fault, services.Path(writer.file), Native(writer.file), writer.write);

      EXPECT_FALSE(written) << label;
      if (writer.old)
        EXPECT_EQ(writer.old, Read(writer.file)) << label;
      else
        EXPECT_FALSE(services.Exists(writer.file)) << label;
      EXPECT_EQ(0, Leftovers()) << label;
      // The style file refuses a read-only file itself, with its own message.
      if (!(fault.kind == WriteFault::kReadOnly && std::string(writer.file).find(".qtw") != std::string::npos)) {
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
