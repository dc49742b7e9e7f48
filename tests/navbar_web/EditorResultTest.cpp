// The result file for an HTML editor: its three lines byte for byte and the rules of each value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "document/DocumentFiles.h"
#include "tests/FileSeams.h"
#include "navbar/EditorResult.h"
#include "util/FileSystem.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace {

TEST(EditorResult, SnippetIdentifiers) {
  const struct {
    const char *style, *id;
  } cases[] = {{"C:\\Sites\\Menus (Project)\\Home.qtw", "Menus (Project)\\Home.qtw"},
               {"C:\\a\\b.qtw", "a\\b.qtw"},
               {"a\\b.qtw", "a\\b.qtw"},
               {"b.qtw", "\\b.qtw"},
               {"", "\\"}};
  for (const auto& c : cases) EXPECT_STREQ(c.id, MakeSnippetID(c.style).GetString()) << c.style;
}

TEST(EditorResult, ImageURLs) {
  struct Case {
    const char *image, *docFolder, *url;
  } cases[] = {
      {"C:\\Sites\\nav.gif", "", "file:///C:/Sites/nav.gif"},
      {"C:\\site\\images\\b.gif", "C:\\site", "images/b.gif"},
      {"C:\\site\\art\\b.gif", "C:\\site\\pages\\", "../art/b.gif"},
      {"D:\\b.gif", "C:\\site", "file:///D:/b.gif"},
      // What a URL cannot carry as it stands is percent-encoded, the rest kept; a character no
      // URL of a page holds (the double quote) is "_" before that.
      {"C:\\My Site\\50% #1?\"x\"\\a&b(c)\xE9.gif", "", "file:///C:/My%20Site/50%25%20%231%3F_x_/a%26b(c)%C3%A9.gif"},
      {"\\\\server\\share\\a b.gif", "", "file://server/share/a%20b.gif"},
      // A relative URL the same: the page's browser reads it back to the same file.
      {"C:\\site\\images\\Home Page.gif", "C:\\site", "images/Home%20Page.gif"},
      {"C:\\site\\50% #1\\b.gif", "C:\\site\\", "50%25%20%231/b.gif"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.url, MakeEditorImageURL(c.image, c.docFolder).GetString()) << c.image;
}

class EditorResultFile : public ::testing::Test {
 protected:
  std::string Read() const {
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path("result.txt"))), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  EditorResultRequest Request() const {
    EditorResultRequest r;
    r.hostedByEditor = true;
    r.resultPath = services.Path("result.txt");
    r.imagePath = "C:\\Sites\\nav.gif";
    r.stylePath = "C:\\a\\b.qtw";
    r.temporaryFolder = services.folder;  // where the editor's module made the file
    return r;
  }
  // A result an earlier write of the same save left (the image-editing save writes twice).
  static std::string EarlierResult() {
    return "SnippetID=\"\\x.qtw\"\nPreviewHTML=\"<img src=\"x.gif\">\"\nLiveHTML=\"<img src=\"x.gif\">\"\n";
  }
  CFakeNavBarServices services;
};

TEST_F(EditorResultFile, ThreeLinesReplaceWhatWasThere) {
  services.WriteFile("result.txt", EarlierResult() + std::string(400, ' ') + "\"\n");
  EditorResultRequest request = Request();
  request.editorKind = 1;
  request.tickCount = 0xBEEF;
  ASSERT_EQ(EditorResultOutcome::kWritten, WriteEditorResult(request));
  const std::string preview = "<img src=\"file:///C:/Sites/nav.gif?0000BEEF\" editor=\"barwright\" border=\"0\">";
  EXPECT_EQ("SnippetID=\"a\\b.qtw\"\nPreviewHTML=\"" + preview + "\"\nLiveHTML=\"" + preview + "\"\n", Read());
}

TEST_F(EditorResultFile, NavBarGetsItsSnippet) {
  services.WriteFile("result.txt", "");
  EditorResultRequest request = Request();
  request.imagePath = "C:\\site\\my img#1\\My Bar.gif";
  request.docFolder = "C:\\site";
  request.navBar = &services.bar;
  ASSERT_EQ(EditorResultOutcome::kWritten, WriteEditorResult(request));
  // The script and the noscript image as URLs: the folder's blank and '#' and the image's blank
  // percent-encoded, as the preview's file URL is.
  EXPECT_NE(std::string::npos,
            Read().find("LiveHTML=\"<script barwright src=\"my%20img%231/my_bar.js\"></script><noscript><img "
                        "src=\"my%20img%231/My%20Bar.gif\" editor=\"barwright\"></noscript>\"\n"))
      << Read();
}

TEST_F(EditorResultFile, NothingWithoutEverythingItNeeds) {
  EditorResultRequest missing = Request();  // the result file does not exist
  EditorResultRequest notHosted = Request();
  notHosted.hostedByEditor = false;
  EditorResultRequest noImage = Request();
  noImage.imagePath = "";
  EXPECT_EQ(EditorResultOutcome::kNotAsked, WriteEditorResult(missing));
  EXPECT_FALSE(services.Exists("result.txt"));
  services.WriteFile("result.txt", "keep");
  for (const EditorResultRequest& r : {notHosted, noImage}) EXPECT_EQ(EditorResultOutcome::kNotAsked, WriteEditorResult(r));
  EXPECT_EQ("keep", Read());
}

// A write that fails half-way (a full disk) says so and leaves the editor's file as it was.
TEST_F(EditorResultFile, FailedWriteIsReportedAndKeepsTheFile) {
  services.WriteFile("result.txt", EarlierResult());
  FileSystem::SetWriteLimitForTesting(16);
  const EditorResultOutcome outcome = WriteEditorResult(Request());
  FileSystem::SetWriteLimitForTesting(-1);
  EXPECT_EQ(EditorResultOutcome::kFailed, outcome);
  EXPECT_EQ(EarlierResult(), Read());
}

// A command line may name any file as the result: only the file the editor's module made for it
// (right in the temporary folder, empty as made or holding an earlier result) is written, and
// every other file stays byte for byte as it was.
TEST_F(EditorResultFile, OnlyTheModulesResultFileIsWritten) {
  services.MakeFolder("deeper");
  services.MakeFolder("folder.txt");
  const struct {
    const char* name;
    const char* file;      // below the fixture's folder, which stands for the temporary folder
    std::string bytes;     // what the file holds before the write
    bool temporaryElsewhere;  // the temporary folder is another one
    EditorResultOutcome expected;
  } cases[] = {
      {"empty, as the module makes it", "result.txt", "", false, EditorResultOutcome::kWritten},
      {"an earlier result of the save", "result.txt", EarlierResult(), false, EditorResultOutcome::kWritten},
      {"a user's page", "index.html", "<html>mine</html>\n", false, EditorResultOutcome::kNotAResultFile},
      {"a page that begins like a result", "page.txt", "SnippetID=\"x\" and more", false,
       EditorResultOutcome::kNotAResultFile},
      {"a file below the temporary folder", "deeper\\result.txt", "", false, EditorResultOutcome::kNotAResultFile},
      {"a file of another folder", "result.txt", "", true, EditorResultOutcome::kNotAResultFile},
      {"a folder", "folder.txt", "", false, EditorResultOutcome::kNotAsked},
  };
  for (const auto& c : cases) {
    if (std::string(c.file) != "folder.txt") services.WriteFile(c.file, c.bytes);
    EditorResultRequest request = Request();
    request.resultPath = services.Path(c.file);
    if (c.temporaryElsewhere) request.temporaryFolder = services.tempFolder;
    EXPECT_EQ(c.expected, WriteEditorResult(request)) << c.name;
    if (std::string(c.file) == "folder.txt") continue;
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path(c.file))), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (c.expected == EditorResultOutcome::kWritten)
      EXPECT_EQ(0u, text.str().find("SnippetID=\"a\\b.qtw\"\n")) << c.name;
    else
      EXPECT_EQ(c.bytes, text.str()) << c.name;
  }
#ifndef _WIN32
  // A link in the temporary folder to a file elsewhere, empty as a new result file is: neither the
  // link nor what it leads to is the module's.
  services.MakeFolder("elsewhere");
  services.WriteFile("elsewhere\\mine.txt", "");
  const std::string link = std::string(DocumentFiles::NativePath(services.Path("linked.txt")));
  ASSERT_EQ(0, ::symlink(std::string(DocumentFiles::NativePath(services.Path("elsewhere\\mine.txt"))).c_str(), link.c_str()));
  EditorResultRequest request = Request();
  request.resultPath = services.Path("linked.txt");
  EXPECT_EQ(EditorResultOutcome::kNotAResultFile, WriteEditorResult(request));
  struct stat status;
  EXPECT_TRUE(::lstat(link.c_str(), &status) == 0 && S_ISLNK(status.st_mode));
  EXPECT_TRUE(services.Exists("elsewhere\\mine.txt"));
#endif
}

}  // namespace
