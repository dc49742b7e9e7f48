// Snippets, new pages and insertion into existing pages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "util/FileFaults.h"
#include "tests/FileSeams.h"
#include "util/FileSystem.h"
#include "util/FileUtils.h"
#include "document/DocumentFiles.h"
#include "navbar/NavBarHTML.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "tests/WriterLeftovers.h"

namespace {

class NavBarHTML : public ::testing::Test {
 protected:
  std::string Read(const char* name) const {
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path(name))), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  CFakeNavBarServices services;
};

TEST_F(NavBarHTML, ScriptTagsRelativeOrFileURL) {
  EXPECT_STREQ("<script barwright src=\"js/nav.js\"></script>",
               MakeNavBarScriptTag("C:\\site\\js\\nav.js", "C:\\site\\", "").GetString());
  EXPECT_STREQ("<script barwright src=\"file:///D:/js/nav.js\"></script>"
               "<noscript><img src=\"img/nav.gif\" editor=\"barwright\"></noscript>",
               MakeNavBarScriptTag("D:\\js\\nav.js", "C:\\site\\", "img\\nav.gif").GetString());
  // No page folder (an editor without a document folder): the script's file URL.
  EXPECT_STREQ("<script barwright src=\"file:///C:/js/nav.js\"></script>",
               MakeNavBarScriptTag("C:\\js\\nav.js", "", "").GetString());
  // A folder's blank, '#' or '%' would end or change the address: percent-encoded.
  EXPECT_STREQ("<script barwright src=\"my%20js%231%25/nav.js\"></script>",
               MakeNavBarScriptTag("C:\\site\\my js#1%\\nav.js", "C:\\site\\", "").GetString());
  EXPECT_STREQ("<script barwright src=\"file:///D:/My%20js/nav.js\"></script>",
               MakeNavBarScriptTag("D:\\My js\\nav.js", "C:\\site\\", "").GetString());
}

TEST_F(NavBarHTML, BarIntoPages) {
  CNavBar& bar = services.bar;
  bar.CreateDefaultButtons();
  services.WriteFile("page.php", "<body></body>");
  services.WriteFile("none.htm", "<p>no place</p>");
  services.WriteFile("old.HTML", "<body>\n</body>");
  const struct {
    const char* page;
    bool ok;
    const char* after;  // null: a new page
  } cases[] = {
      {"page.php", true, "<body></body>"},
      {"none.htm", false, "<p>no place</p>"},
      {"old.HTML", true, "<body><script barwright src=\"js/nav.js\"></script>\n\n</body>"},
      {"sub\\new.html", true, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ok, WriteNavBarIntoPage(bar, services.Path(c.page), services.Path("js\\nav.js"))) << c.page;
    if (c.after) { EXPECT_EQ(c.after, Read(c.page)) << c.page; }
  }
  EXPECT_NE(std::string::npos, Read("sub\\new.html").find("<script barwright src=\"../js/nav.js\"></script>\r\n</body>"));
}

// What a page that does not take the bar says: the true reason, of the page. A page that cannot
// be read (held by another program) had nothing inserted, or tried; one that could not be
// written had its new copy refused; one without a body has no place; an empty one neither.
TEST_F(NavBarHTML, APageThatDoesNotTakeTheBarSaysWhy) {
  struct HeldPage : FileSystem::CallFaults {
    std::string name;
    FileSystem::SystemCall call = FileSystem::SystemCall::kOpen;
    bool Fails(FileSystem::SystemCall c, const CString& path, const CString&, bool&) override {
      const std::string p(path.GetString());
      // (The page itself, or a temporary of its name.)
      const std::size_t at = p.rfind(name);
      return c == call && at != std::string::npos && (at + name.size() == p.size() || name.find(".~") != std::string::npos);
    }
  };
  CNavBar& bar = services.bar;
  bar.CreateDefaultButtons();
  const std::string page = "<html><body>\n<p>News</p>\n</body></html>\n";
  const struct {
    const char* name;
    const char* bytes;
    bool held;                       // its read refused, as a page another program holds
    bool unwritable;                 // its new copy refused
    unsigned message;
  } cases[] = {
      {"held.html", nullptr, true, false, 33315},
      {"kept.html", nullptr, false, true, 33312},
      {"nobody.html", "<p>no place</p>", false, false, 32959},
      {"empty.html", "", false, false, 32959},
  };
  for (const auto& c : cases) {
    services.WriteFile(c.name, c.bytes ? c.bytes : page.c_str());
    const std::string before = Read(c.name);
    HeldPage faults;
    faults.name = c.unwritable ? std::string(c.name) + ".~tmp" : std::string(c.name);
    faults.call = c.unwritable ? FileSystem::SystemCall::kCreate : FileSystem::SystemCall::kOpen;
    if (c.held || c.unwritable) FileSystem::SetCallFaults(&faults);
    SaveFileFailure failure;
    EXPECT_FALSE(WriteNavBarIntoPage(bar, services.Path(c.name), services.Path("nav.js"), nullptr, &failure)) << c.name;
    FileSystem::SetCallFaults(nullptr);
    EXPECT_EQ(failure.message, c.message) << c.name;
    EXPECT_STREQ(failure.path.GetString(), services.Path(c.name).GetString()) << c.name;
    EXPECT_EQ(Read(c.name), before) << c.name;
  }
}

TEST_F(NavBarHTML, MenuTagLoadsTheRuntimeCopiedBesideThePage) {
  services.MakeFolder("SysResources");
  services.MakeFolder("site");
  services.WriteFile("SysResources\\quormenu.js", "// runtime");
  EXPECT_STREQ("<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script>",
               MakeMenuScriptTag(services.Path("site\\nav.js"), services.Path("site\\"), "").GetString());
  EXPECT_EQ("// runtime", Read("site\\quormenu.js"));

  // A copy that cannot be written (a full disk) keeps the earlier one whole and is told to the
  // caller; a page without a folder needs no copy.
  services.WriteFile("SysResources\\quormenu.js", "// runtime, a newer one");
  CString failedCopy;
  FileSystem::SetWriteLimitForTesting(4);
  MakeMenuScriptTag(services.Path("site\\nav.js"), services.Path("site\\"), "", &failedCopy);
  FileSystem::SetWriteLimitForTesting(-1);
  EXPECT_STREQ(services.Path("site\\quormenu.js").GetString(), failedCopy.GetString());
  EXPECT_EQ("// runtime", Read("site\\quormenu.js"));
  MakeMenuScriptTag(services.Path("site\\nav.js"), services.Path("site\\"), "", &failedCopy);
  EXPECT_TRUE(failedCopy.IsEmpty());
  EXPECT_EQ("// runtime, a newer one", Read("site\\quormenu.js"));
  MakeMenuScriptTag(services.Path("site\\nav.js"), "", "", &failedCopy);
  EXPECT_TRUE(failedCopy.IsEmpty());

  // An editor of kind 2 keeps inserted code only when a script writes the script tags.
  services.editorKind = 2;
  EXPECT_STREQ("<script barwright>document.write('<scr'+'ipt src=\"quormenu.js\">'+'</scr'+'ipt>');"
               "document.write('<scr'+'ipt src=\"it%27s/nav.js\">'+'</scr'+'ipt>');</script>",
               MakeMenuScriptTag(services.Path("site\\it's\\nav.js"), services.Path("site\\"), "").GetString());
  services.editorKind = 1;
  EXPECT_STREQ("<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script>",
               MakeMenuScriptTag(services.Path("site\\nav.js"), services.Path("site\\"), "").GetString());
}

TEST_F(NavBarHTML, NewPageAroundTheSnippet) {
  services.graphic.SetBackgroundColour(0x00332211);
  ASSERT_TRUE(WriteNewNavBarPage(services.Path("new\\page.html"), "<script barwright src=\"nav.js\"></script>"));
  EXPECT_EQ(
      "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
      "<title>Barwright produced NavBar</title>\r\n</head>\r\n<body style=\"background-color:#112233;color:black\">\r\n"
      "<script barwright src=\"nav.js\"></script>\r\n</body></html>\r\n",
      Read("new\\page.html"));
}

// The background picture goes beside a new page; when it cannot be written (a full disk) no page
// names it, and the caller is told.
TEST_F(NavBarHTML, NewPageCopiesItsBackgroundPictureOrFails) {
  services.MakeFolder("tex");
  services.WriteFile("tex\\Wood.gif", "GIF89a picture bytes");
  ASSERT_TRUE(services.graphic.SetTextureCount(1));
  ASSERT_TRUE(services.graphic.SetTextureProperty(0, services.Path("tex\\Wood.gif"), "Background", "", 0, "Bitmap", ""));
  SetPreviewCounter(7);
  const char snippet[] = "<script barwright src=\"nav.js\"></script>";
  FileSystem::SetWriteLimitForTesting(4);
  const bool failed = WriteNewNavBarPage(services.Path("full\\page.html"), snippet);
  FileSystem::SetWriteLimitForTesting(-1);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(services.Exists("full\\page.html"));

  ASSERT_TRUE(WriteNewNavBarPage(services.Path("site\\page.html"), snippet));
  CString copy;
  ASSERT_TRUE(services.Exists("site\\Background.gif")) << Read("site\\page.html");
  EXPECT_EQ("GIF89a picture bytes", Read("site\\Background.gif"));
  EXPECT_NE(std::string::npos, Read("site\\page.html").find(";background-image:url('Background.gif')\">"));
}

TEST_F(NavBarHTML, InsertionChangesNothingButTheInsertion) {
  const char snippet[] = "<script barwright src=\"nav.js\"></script>";
  const struct {
    const char* page;
    bool ok;
    const char* after;
  } cases[] = {
      {"<html>\r\n\r\n<BODY BGCOLOR=white>\r\n<p>x</p>\r\n\r\n</body></html>\r\n", true,
       "<html>\r\n\r\n<BODY BGCOLOR=white><script barwright src=\"nav.js\"></script>\r\n\r\n<p>x</p>\r\n\r\n"
       "</body></html>\r\n"},
      // No body start tag: nowhere the bar would show.
      {"<html><p>a</p>\n\n</html>\n", false, "<html><p>a</p>\n\n</html>\n"},
      {"<p>no place</p>", false, "<p>no place</p>"},
      {"<html><body", false, "<html><body"},
      {"</html>", false, "</html>"},
      {"<body><SCRIPT BARWRIGHT SRC=\"NAV.JS\"></SCRIPT></body>", true,
       "<body><SCRIPT BARWRIGHT SRC=\"NAV.JS\"></SCRIPT></body>"},
      // A copy in a comment or before the body loads nothing: the bar goes in after the body tag.
      {"<!-- <script barwright src=\"nav.js\"></script> --><body>\n</body>", true,
       "<!-- <script barwright src=\"nav.js\"></script> --><body><script barwright src=\"nav.js\"></script>\n\n"
       "</body>"},
      {"<body><!--<script barwright src=\"nav.js\"></script>--></body>", true,
       "<body><script barwright src=\"nav.js\"></script>\r\n<!--<script barwright src=\"nav.js\"></script>--></body>"},
  };
  for (const auto& c : cases) {
    services.WriteFile("page.htm", c.page);
    EXPECT_EQ(c.ok, InsertSnippetIntoPage(services.Path("page.htm"), snippet)) << c.page;
    EXPECT_EQ(c.after, Read("page.htm")) << c.page;
  }
  // A second insertion finds the first.
  services.WriteFile("page.htm", "<body>\n</body>");
  ASSERT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), snippet));
  const std::string once = Read("page.htm");
  ASSERT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), snippet));
  EXPECT_EQ(once, Read("page.htm"));
}

// The page is read as a browser reads it: a snippet of the bar counts only where the browser
// runs it, and a snippet of the same bar (its script of the same file name, from another folder
// or with the runtime missing) takes the new one where it stands; further copies go.
TEST_F(NavBarHTML, TheBarsSnippetIsFoundAsTheBrowserRunsItAndReplacedWhereItStands) {
  const char rollover[] = "<script barwright src=\"nav.js\"></script>";
  const char menus[] = "<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script>";
  const struct {
    const char* snippet;
    const char* page;
    const char* after;  // null: as it was
  } cases[] = {
      // Not a tag the browser runs: in an attribute value, a textarea, a malformed tag, a script's
      // text, a comment; and another script of the page that is no bar's.
      {rollover, "<body><a title='<script barwright src=\"nav.js\"></script>'>x</a></body>",
       "<body><script barwright src=\"nav.js\"></script>\r\n<a title='<script barwright src=\"nav.js\"></script>'>x</a></body>"},
      {rollover, "<body><textarea><script barwright src=\"nav.js\"></script></textarea></body>",
       "<body><script barwright src=\"nav.js\"></script>\r\n<textarea><script barwright src=\"nav.js\"></script></textarea></body>"},
      {rollover, "<body><a href=\"x\" <script barwright src=\"nav.js\"></script></body>",
       "<body><script barwright src=\"nav.js\"></script>\r\n<a href=\"x\" <script barwright src=\"nav.js\"></script></body>"},
      {rollover, "<body><script>var s = '<script barwright src=\"nav.js\"></scr' + 'ipt>';</script></body>",
       "<body><script barwright src=\"nav.js\"></script>\r\n<script>var s = '<script barwright src=\"nav.js\"></scr' + 'ipt>';</script></body>"},
      {rollover, "<body><script src=\"js/nav.js\"></script></body>",
       "<body><script barwright src=\"nav.js\"></script>\r\n<script src=\"js/nav.js\"></script></body>"},
      // A "<!--" in a script's string hides nothing after the script.
      {rollover, "<body><script>var s = \"<!--\";</script>\n<script barwright src=\"nav.js\"></script></body>", nullptr},
      // ... but inside a script a "<!--" and a "<script" hide the next "</script>", as in the browser.
      {rollover, "<body><script><!--<script></script><script barwright src=\"nav.js\"></script>--></script></body>",
       "<body><script barwright src=\"nav.js\"></script>\r\n<script><!--<script></script><script barwright src=\"nav.js\"></script>--></script></body>"},
      // The same bar from another folder, and from an HTML editor's snippet: replaced in place.
      {rollover, "<body>\n<p>a</p><SCRIPT BARWRIGHT SRC=\"../A/NAV.JS?1\"></SCRIPT>\n<p>b</p></body>",
       "<body>\n<p>a</p><SCRIPT BARWRIGHT SRC=\"nav.js\"></SCRIPT>\n<p>b</p></body>"},
      {rollover, "<body><script barwright>document.write('<scr'+'ipt src=\"quormenu.js\">'+'</scr'+'ipt>');"
                 "document.write('<scr'+'ipt src=\"old/nav.js\">'+'</scr'+'ipt>');</script><noscript><img src=\"n.gif\" "
                 "editor=\"barwright\"></noscript><p>b</p></body>",
       "<body><script barwright src=\"nav.js\"></script><p>b</p></body>"},
      // The runtime just before the old tag stays as it is; a bar without menus needs none.
      {menus, "<body><p>a</p>\n<script src=\"quormenu.js\"></script> <script barwright src=\"../A/nav.js\"></script></body>",
       "<body><p>a</p>\n<script src=\"quormenu.js\"></script> <script barwright src=\"nav.js\"></script></body>"},
      {rollover, "<body><script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script></body>",
       "<body><script barwright src=\"nav.js\"></script></body>"},
      // Two copies (from before): the first takes the snippet, the second goes with its line.
      {rollover, "<body>\r\n<script barwright src=\"../B/nav.js\"></script>\r\n<p>a</p>\r\n"
                 "<script barwright src=\"nav.js\"></script>\r\n<p>b</p></body>",
       "<body>\r\n<script barwright src=\"nav.js\"></script>\r\n<p>a</p>\r\n<p>b</p></body>"},
      // Another bar stays.
      {rollover, "<body><script barwright src=\"other.js\"></script></body>",
       "<body><script barwright src=\"nav.js\"></script>\r\n<script barwright src=\"other.js\"></script></body>"},
  };
  for (const auto& c : cases) {
    services.WriteFile("page.htm", c.page);
    EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), c.snippet)) << c.page;
    EXPECT_EQ(c.after ? c.after : c.page, Read("page.htm")) << c.page;
  }
}

// A re-save keeps the snippet as the site owner left it: the attributes added to its tags (defer,
// async, data- ones), their case, quotes and order, the text between the tags and an HTML
// editor's noscript picture. Only the script's address changes when the bar's script has moved,
// and a runtime tag comes in when the bar has gained menus.
TEST_F(NavBarHTML, AResaveKeepsWhatTheSiteOwnerAddedToTheSnippet) {
  const char rollover[] = "<script barwright src=\"nav.js\"></script>";
  const char menus[] = "<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script>";
  const char written[] = "<script barwright>document.write('<scr'+'ipt src=\"quormenu.js\">'+'</scr'+'ipt>');"
                         "document.write('<scr'+'ipt src=\"nav.js\">'+'</scr'+'ipt>');</script>";
  const struct {
    const char* snippet;
    const char* page;
    const char* after;  // null: as it was
  } cases[] = {
      {rollover, "<body>\n<script barwright src=\"../A/nav.js\" defer data-bar=\"top\"  async></script>\n</body>",
       "<body>\n<script barwright src=\"nav.js\" defer data-bar=\"top\"  async></script>\n</body>"},
      {rollover, "<body>\n<script defer barwright data-bar SRC='nav.js'></script>\n</body>", nullptr},
      {menus, "<body><script src=\"quormenu.js\" defer data-x=\"1\"></script>\n  <script barwright src=\"old/nav.js\" "
              "defer data-x=\"2\"></script><p>x</p></body>",
       "<body><script src=\"quormenu.js\" defer data-x=\"1\"></script>\n  <script barwright src=\"nav.js\" "
       "defer data-x=\"2\"></script><p>x</p></body>"},
      {menus, "<body><script src=\"quormenu.js\" async></script>\n<script barwright src=\"nav.js\" async></script></body>",
       nullptr},
      // The bar has gained menus: its runtime goes in front, loaded as the bar is; the tag stays
      // as it was.
      {menus, "<body><div><script barwright async data-x src=\"nav.js\"></script></div></body>",
       "<body><div><script src=\"quormenu.js\" async></script><script barwright async data-x src=\"nav.js\"></script></div></body>"},
      // A value without quotes stays without them while it reads back the same.
      {rollover, "<body><script barwright src=old/nav.js defer></script></body>",
       "<body><script barwright src=nav.js defer></script></body>"},
      {"<script barwright src=\"a=b/nav.js\"></script>", "<body><script barwright src=old/nav.js defer></script></body>",
       "<body><script barwright src=\"a=b/nav.js\" defer></script></body>"},
      {rollover, "<body><script barwright src=\"old/nav.js\" data-x></script> <noscript><img src=\"n.gif\" "
                 "editor=\"barwright\"></noscript></body>",
       "<body><script barwright src=\"nav.js\" data-x></script> <noscript><img src=\"n.gif\" "
       "editor=\"barwright\"></noscript></body>"},
      // The form an HTML editor keeps: the address in its text changes, nothing else.
      {written, "<body><script barwright data-x=\"1\">document.write('<scr'+'ipt src=\"quormenu.js\">'+'</scr'+'ipt>');"
                "document.write('<scr'+'ipt src=\"old/nav.js\">'+'</scr'+'ipt>');</script></body>",
       "<body><script barwright data-x=\"1\">document.write('<scr'+'ipt src=\"quormenu.js\">'+'</scr'+'ipt>');"
       "document.write('<scr'+'ipt src=\"nav.js\">'+'</scr'+'ipt>');</script></body>"},
  };
  for (const auto& c : cases) {
    services.WriteFile("page.htm", c.page);
    EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), c.snippet)) << c.page;
    EXPECT_EQ(c.after ? c.after : c.page, Read("page.htm")) << c.page;
  }
}

// A re-save changes the address of the bar's script only when the script has moved: an address
// that still leads to it stays as the site owner wrote it, with its query (a version that
// defeats caches), fragment, letter case and spelling of the path.
TEST_F(NavBarHTML, AResaveKeepsAnAddressThatStillLeadsToTheScript) {
  const char snippet[] = "<script barwright src=\"js/nav.js\"></script>";
  // The folder the page lies in, by its name, from its parent.
  std::string folder = services.Path("").GetString();
  folder.pop_back();
  const std::string self = "../" + folder.substr(folder.find_last_of('\\') + 1) + "/js/nav.js";
  const struct {
    std::string address;
    const char* after;  // null: as it was
  } cases[] = {
      {"js/nav.js?v=3", nullptr},
      {"./js/nav.js", nullptr},
      {"./js/./nav.js?v=3#top", nullptr},
      {"JS/NAV.JS#bar", nullptr},
      {"js\\nav.js", nullptr},
      {"js/%6Eav.js", nullptr},
      {"old/../js/nav.js", nullptr},
      {"js/nav.js ", nullptr},
      {self, nullptr},
      // Moved: the new address, whole.
      {"old/nav.js?v=3", "js/nav.js"},
      {"./nav.js", "js/nav.js"},
      {"../js/nav.js", "js/nav.js"},
      // An address from the server's root or on another host: the page cannot tell where it leads.
      {"/js/nav.js", "js/nav.js"},
      {"https://example.org/js/nav.js", "js/nav.js"},
  };
  for (const auto& c : cases) {
    const std::string page = "<body>\n<script barwright src=\"" + c.address + "\" defer></script>\n</body>";
    services.WriteFile("page.htm", page.c_str());
    EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), snippet)) << c.address;
    EXPECT_EQ(c.after ? "<body>\n<script barwright src=\"" + std::string(c.after) + "\" defer></script>\n</body>" : page,
              Read("page.htm"))
        << c.address;
  }
}

// The bar's tags are read as the browser reads them: blanks around an address (which the
// browser strips), any letter case, any quotes. A page holds one snippet of the bar after any
// save, and its runtime once.
TEST_F(NavBarHTML, TheSnippetsTagsAreReadAsTheBrowserReadsThem) {
  const char rollover[] = "<script barwright src=\"nav.js\"></script>";
  const char menus[] = "<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script>";
  const struct {
    const char* snippet;
    const char* page;
  } cases[] = {
      {rollover, "<body><script barwright src=\"nav.js \"></script></body>"},
      {rollover, "<body><script barwright src=\"\tNAV.JS\r\n\"></script></body>"},
      {rollover, "<body><script BarWright SRC=' nav.js'></script></body>"},
      {rollover, "<body><script barwright src=\"n\tav.js\"></script></body>"},
      {menus, "<body><script src=\" quormenu.js \"></script><script barwright src=\"nav.js\f\"></script></body>"},
      {menus, "<body><script src=QUORMENU.JS></script><script barwright src=\"nav.js \"></script></body>"},
  };
  for (const auto& c : cases) {
    services.WriteFile("page.htm", c.page);
    EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), c.snippet)) << c.page;
    EXPECT_EQ(c.page, Read("page.htm"));
  }
  // A second copy whose address ends in a blank goes.
  services.WriteFile("page.htm", "<body><script barwright src=\"nav.js\"></script>\n<script barwright src=\"nav.js \"></script>\n</body>");
  EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), rollover));
  EXPECT_EQ("<body><script barwright src=\"nav.js\"></script>\n</body>", Read("page.htm"));
}

// The runtime's tag a save puts in front of the bar's tag (the bar has gained menus) must run,
// and run first: it takes the bar tag's nonce (a page whose policy runs only scripts of its nonce
// blocks any other) and its way of loading (a deferred runtime runs before the deferred bar; of
// two async scripts either may come first, and the bar's script waits for its runtime).
TEST_F(NavBarHTML, AnAddedRuntimeTagRunsAsTheBarsTagDoes) {
  const char menus[] = "<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script>";
  const struct {
    const char* tag;
    const char* runtime;
  } cases[] = {
      {"<script barwright nonce=\"r4nd0m+/=\" src=\"nav.js\"></script>", "<script src=\"quormenu.js\" nonce=\"r4nd0m+/=\"></script>"},
      {"<script barwright src=\"nav.js\" defer NONCE=r4nd0m></script>", "<script src=\"quormenu.js\" nonce=\"r4nd0m\" defer></script>"},
      {"<script barwright nonce='a\"b' src=\"nav.js\" async></script>", "<script src=\"quormenu.js\" nonce='a\"b' async></script>"},
      {"<script barwright defer async src=\"nav.js\"></script>", "<script src=\"quormenu.js\" async></script>"},
      {"<script barwright Defer src=\"nav.js\"></script>", "<script src=\"quormenu.js\" defer></script>"},
      {"<script barwright src=\"nav.js\"></script>", "<script src=\"quormenu.js\"></script>"},
  };
  for (const auto& c : cases) {
    services.WriteFile("page.htm", (std::string("<body>\n") + c.tag + "\n</body>").c_str());
    EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), menus)) << c.tag;
    EXPECT_EQ(std::string("<body>\n") + c.runtime + c.tag + "\n</body>", Read("page.htm"));
  }
}

// The same through the save's own entry: a bar of menus whose script moved into js\ is saved
// again into a page whose snippet the site owner gave defer and a data- attribute.
TEST_F(NavBarHTML, ABarSavedAgainKeepsItsDeferredTags) {
  services.MakeFolder("SysResources");
  services.WriteFile("SysResources\\quormenu.js", "// runtime");
  CNavBar& bar = services.bar;
  bar.CreateDefaultButtons();
  bar.GetButton(0)->AppendChild(nullptr)->SetText("Entry");
  ASSERT_TRUE(bar.HasMenus());
  const char page[] = "<body>\r\n<script src=\"quormenu.js\" defer></script>\r\n"
                      "<script barwright src=\"nav.js\" defer data-place=\"content\"></script>\r\n</body>";
  services.WriteFile("page.htm", page);
  ASSERT_TRUE(WriteNavBarIntoPage(bar, services.Path("page.htm"), services.Path("js\\nav.js")));
  EXPECT_EQ("<body>\r\n<script src=\"quormenu.js\" defer></script>\r\n"
            "<script barwright src=\"js/nav.js\" defer data-place=\"content\"></script>\r\n</body>",
            Read("page.htm"));
  EXPECT_EQ("// runtime", Read("quormenu.js"));
}

// The page list finds the pages that load the bar's script as the browser loads it.
TEST(PageHasBarScript, OnlyWhereTheBrowserLoadsIt) {
  const struct {
    const char* page;
    bool found;
  } cases[] = {
      {"<body><script barwright src=\"js/nav.js\"></script>", true},
      {"<BODY><SCRIPT src='JS/NAV.JS' barwright></SCRIPT>", true},
      {"<body><script barwright>document.write('<scr'+'ipt src=\"js/nav.js\">'+'</scr'+'ipt>');</script>", true},
      {"<body><script barwright src=\"nav.js\"></script>", false},
      {"<body><script barwright src=\"js/nav.jsx\"></script>", false},
      {"<body><!-- <script barwright src=\"js/nav.js\"></script> -->", false},
      {"<body><p title=\"<script barwright src='js/nav.js'></script>\">", false},
      {"<body><p title=\"a > <script barwright src='js/nav.js'></script>\">", false},
      {"<body><textarea><script barwright src=\"js/nav.js\"></script></textarea>", false},
      {"<body><script>x = '<script barwright src=\"js/nav.js\">';</script>", false},
      {"<body><script barwright src=\"js/nav.js\"", false},
      // The address spelt otherwise, or with a query, as a re-save keeps it.
      {"<body><script barwright src=\" ./js/nav.js?v=3\"></script>", true},
      {"<body><script barwright src=\"js\\NAV.js#top\"></script>", true},
      {"<body><script barwright src=\"../site/js/nav.js\"></script>", true},
      {"<body><script barwright src=\"../other/js/nav.js\"></script>", false},
      {"<body><script barwright src=\"/js/nav.js\"></script>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, PageHasBarScript(c.page, "js/nav.js", "C:\\site\\")) << c.page;
  // Without the page's folder, ".." leads out of any.
  EXPECT_FALSE(PageHasBarScript("<body><script barwright src=\"../site/js/nav.js\"></script>", "js/nav.js"));
  EXPECT_TRUE(PageHasBarScript("<body><script barwright src=\"./js/nav.js?v=3\"></script>", "js/nav.js"));
}

// Only the page's real body start tag counts: "<body" in a comment, a script or style, a title,
// an attribute value or as part of a longer name is passed over; a page with none is refused.
TEST(BodyContentStart, OnlyTheRealBodyTag) {
  const struct {
    const char* page;
    const char* before;  // the text the snippet goes after; null: no place
  } cases[] = {
      {"<html><body>x", "<html><body>"},
      {"<HTML><BODY onload=\"a()\" class=x>x", "<HTML><BODY onload=\"a()\" class=x>"},
      {"<body\nclass='a'\n>x", "<body\nclass='a'\n>"},
      {"<body title=\"a > b\" data-x='<p>'>x", "<body title=\"a > b\" data-x='<p>'>"},
      {"<!-- <body> --><body>x", "<!-- <body> --><body>"},
      {"<!DOCTYPE html><head><script>var s = \"<body>\";</script></head><body>x",
       "<!DOCTYPE html><head><script>var s = \"<body>\";</script></head><body>"},
      {"<script>if (a</scripts) b = '</sc' + '<body>';</script><body>x",
       "<script>if (a</scripts) b = '</sc' + '<body>';</script><body>"},
      {"<style>/* <body> */ p { }</STYLE><body>x", "<style>/* <body> */ p { }</STYLE><body>"},
      {"<title>My <body> page</title><body>x", "<title>My <body> page</title><body>"},
      {"<meta content=\"<body>\"><body>x", "<meta content=\"<body>\"><body>"},
      {"<bodyguard><body>x", "<bodyguard><body>"},
      {"<p>1 < 2 <body>x", "<p>1 < 2 <body>"},
      {"</body><body>x", "</body><body>"},
      {"<body/>x", "<body/>"},
      {"", nullptr},
      {"<p>no body</p></html>", nullptr},
      {"<!-- <body> ", nullptr},
      {"<script>document.write('<body>')", nullptr},
      {"<body class=\"never closed>", nullptr},
      {"<bodyx>x", nullptr},
      {"<!-- <body> -- >", nullptr},
  };
  for (const auto& c : cases) {
    const std::string page = c.page;
    const std::size_t at = FindBodyContentStart(page.data(), page.size());
    if (!c.before) {
      EXPECT_EQ(std::string::npos, at) << c.page;
    } else {
      ASSERT_NE(std::string::npos, at) << c.page;
      EXPECT_EQ(c.before, page.substr(0, at)) << c.page;
    }
  }
}

// A page without a body is refused with its own message, naming the page, and stays as it was.
TEST_F(NavBarHTML, APageWithoutABodyIsRefusedClearly) {
  CNavBar& bar = services.bar;
  bar.CreateDefaultButtons();
  const char page[] = "<html><!-- <body> --><script>var b = '<body>';</script></html>";
  services.WriteFile("frames.htm", page);
  EXPECT_FALSE(WriteNavBarIntoPage(bar, services.Path("frames.htm"), services.Path("nav.js")));
  EXPECT_EQ(page, Read("frames.htm"));
  ASSERT_EQ(1u, services.warnings.size());
  EXPECT_EQ(32959u, services.warnings[0].first);
  EXPECT_EQ(std::string(services.Path("frames.htm").GetString()), services.warnings[0].second);
}

TEST_F(NavBarHTML, MenuSnippetAddsOnlyAMissingRuntime) {
  const char snippet[] = "<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script>";
  const struct {
    const char* page;
    const char* after;
  } cases[] = {
      {"<body>\n<script barwright src=\"nav.js\"></script></body>",
       "<body>\n<script src=\"quormenu.js\"></script><script barwright src=\"nav.js\"></script></body>"},
      {"<head><script src=\"js/quormenu.js\"></script></head><body>\n<script barwright src=\"nav.js\"></script></body>",
       "<head><script src=\"js/quormenu.js\"></script></head><body>\n<script barwright src=\"nav.js\"></script></body>"},
      {"<body><script src=\"quormenu.js\"></script>\n<script barwright src=\"nav.js\"></script></body>",
       "<body><script src=\"quormenu.js\"></script>\n<script barwright src=\"nav.js\"></script></body>"},
  };
  for (const auto& c : cases) {
    services.WriteFile("page.htm", c.page);
    EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), snippet));
    EXPECT_EQ(c.after, Read("page.htm"));
  }
}

// The user's page is replaced only by a whole new copy: a disk that fills after 16 KB leaves
// every byte of the page as it was, and no temporary file beside it.
TEST_F(NavBarHTML, FailedInsertKeepsThePageWhole) {
  std::string page = "<html><body>\r\n";
  while (page.size() < 40000) page += "<p>Some text of the user's own page.</p>\r\n";
  page += "</body></html>\r\n";
  services.WriteFile("page.htm", page);
  InsertResult why = InsertResult::kInserted;
  FileSystem::SetWriteLimitForTesting(16384);
  EXPECT_FALSE(InsertSnippetIntoPage(services.Path("page.htm"), "<script barwright src=\"nav.js\"></script>", &why));
  FileSystem::SetWriteLimitForTesting(-1);
  EXPECT_EQ(InsertResult::kUnwritable, why);
  EXPECT_EQ(page, Read("page.htm"));
  EXPECT_EQ("", test_support::WriterLeftoversOf(services.Path("page.htm")));
  // With room again the insert succeeds.
  EXPECT_TRUE(InsertSnippetIntoPage(services.Path("page.htm"), "<script barwright src=\"nav.js\"></script>", &why));
  EXPECT_NE(std::string::npos, Read("page.htm").find("nav.js"));
}

TEST_F(NavBarHTML, UnicodePagesAreRefusedUntouched) {
  const std::string page("\xFF\xFE<\0b\0o\0d\0y\0>\0", 14);
  services.WriteFile("page.htm", page);
  InsertResult why = InsertResult::kInserted;
  EXPECT_FALSE(InsertSnippetIntoPage(services.Path("page.htm"), "<script></script>", &why));
  EXPECT_EQ(InsertResult::kUnicode, why);
  EXPECT_EQ(page, Read("page.htm"));
}

TEST_F(NavBarHTML, FileNames) {
  EXPECT_STREQ("C:\\x\\nav.gif", MakeOutputPath("C:\\x\\", "nav", 1, "gif").GetString());
  EXPECT_STREQ("nav2.js", MakeOutputPath("", "nav", 2, "js").GetString());
  EXPECT_STREQ("_bottom", GetCapSuffix(1, true).GetString());
  EXPECT_STREQ("_left", GetCapSuffix(0, false).GetString());
  EXPECT_STREQ("_clk", GetStateSuffix(2).GetString());
}

TEST_F(NavBarHTML, PreviewNamesCountFromTheStartAndWrapAround) {
  SetPreviewCounter(0);
  const char* expected[] = {"preview.js", "preview.js", "preview2.js"};
  for (const char* e : expected) {
    CString name = "C:\\x\\Preview.htm", page;
    ASSERT_TRUE(MakeNavBarPreviewPaths(name, page));
    EXPECT_STREQ(e, CFileUtils::GetFileName(name).GetString());
    EXPECT_STREQ((CFileUtils::RemoveExtension(CFileUtils::GetFileName(name)) + ".htm").GetString(),
                 CFileUtils::GetFileName(page).GetString());
    EXPECT_NE(-1, name.Find("\\QBW\\"));
  }
  SetPreviewCounter(100);
  CString name = "Preview.htm", page;
  MakeNavBarPreviewPaths(name, page);
  EXPECT_STREQ("preview100.js", CFileUtils::GetFileName(name).GetString());
  MakeNavBarPreviewPaths(name = "Preview.htm", page);
  EXPECT_STREQ("preview.js", CFileUtils::GetFileName(name).GetString());  // back to 1
  SetPreviewCounter(-1);
}

TEST_F(NavBarHTML, PageList) {
  const std::vector<NavBarPageEntry> list{{"a.html", 1, 0, 1}, {"b.html", 1, 1, 1}};
  EXPECT_TRUE(ContainsPagePath(list, "b.html", -1));
  EXPECT_FALSE(ContainsPagePath(list, "b.html", 1));
  EXPECT_TRUE(ContainsPagePath(list, "B.html", -1));  // one file, however cased
  EXPECT_FALSE(NavBarPageEntry().IsUserAdded());
  EXPECT_TRUE(list[1].IsUserAdded());
}

}  // namespace
