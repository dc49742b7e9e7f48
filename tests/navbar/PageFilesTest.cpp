// The files a save puts beside the user's pages besides the page itself: a picture of the site's
// own under the background's name is never replaced behind the user's back, and never one that
// is read-only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "document/DocumentFiles.h"
#include "navbar/NavBarHTML.h"
#include "util/FileUtils.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace {

namespace fs = std::filesystem;

class PageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    services.MakeFolder("tex");
    services.MakeFolder("site");
    services.WriteFile("tex\\Wood.gif", "GIF89a picture bytes");
    ASSERT_TRUE(services.graphic.SetTextureCount(1));
    ASSERT_TRUE(services.graphic.SetTextureProperty(0, services.Path("tex\\Wood.gif"), "Background", "", 0, "Bitmap", ""));
    SetPreviewCounter(7);
  }
  void TearDown() override { SetPreviewCounter(-1); }
  std::string Read(const char* name) const {
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path(name))), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void SetReadOnly(const char* name, bool on) const {
    fs::permissions(std::string(DocumentFiles::NativePath(services.Path(name))), fs::perms::owner_write,
                    on ? fs::perm_options::remove : fs::perm_options::add);
  }
  bool IsReadOnly(const char* name) const { return DocumentFiles::IsReadOnly(services.Path(name)); }

  CFakeNavBarServices services;
  const char* snippet = "<script barwright src=\"nav.js\"></script>";
};

TEST_F(PageFiles, TheSiteOwnBackgroundPictureStays) {
  // The save lists this path among the files it may replace before it writes anything. A page
  // of the site has one background picture whatever number the browser previews have reached;
  // only a preview's own is numbered, as its page is.
  for (int counter : {-1, 0, 7, 100}) {
    SetPreviewCounter(counter);
    EXPECT_EQ(services.Path("site\\Background.gif"), NavBarBackgroundCopyPath(services.Path("site\\"))) << counter;
  }
  CString script = "Main.js", preview;
  SetPreviewCounter(7);
  ASSERT_TRUE(MakeNavBarPreviewPaths(script, preview));
  EXPECT_EQ(CFileUtils::GetFolder(preview) + "Background8.gif", NavBarBackgroundCopyPath(CFileUtils::GetFolder(preview)));
  SetPreviewCounter(7);

  // A read-only picture of that name is the site's: the page is not made, the picture kept
  // with its flag, and the caller hears which file it was.
  services.WriteFile("site\\Background.gif", "the site's own picture");
  SetReadOnly("site\\Background.gif", true);
  CString failed;
  MakeNavBarBodyTag(services.Path("site\\"), &failed);
  EXPECT_EQ(services.Path("site\\Background.gif"), failed);
  EXPECT_FALSE(WriteNewNavBarPage(services.Path("site\\page.html"), snippet));
  EXPECT_FALSE(services.Exists("site\\page.html"));
  EXPECT_EQ("the site's own picture", Read("site\\Background.gif"));
  EXPECT_TRUE(IsReadOnly("site\\Background.gif"));

  // The same bytes already there: nothing to write, the flag stays.
  SetReadOnly("site\\Background.gif", false);
  services.WriteFile("site\\Background.gif", "GIF89a picture bytes");
  SetReadOnly("site\\Background.gif", true);
  EXPECT_TRUE(WriteNewNavBarPage(services.Path("site\\page.html"), snippet));
  EXPECT_TRUE(IsReadOnly("site\\Background.gif"));
  SetReadOnly("site\\Background.gif", false);

  // A copy made anew is an ordinary file of the site.
  EXPECT_TRUE(WriteNewNavBarPage(services.Path("site\\other\\page.html"), snippet));
  EXPECT_EQ("GIF89a picture bytes", Read("site\\other\\Background.gif"));
  EXPECT_FALSE(IsReadOnly("site\\other\\Background.gif"));
}

}  // namespace
