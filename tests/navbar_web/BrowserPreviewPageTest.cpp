// The browser preview page: information rows, download times, the page frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "document/DocumentFiles.h"
#include "tests/FileSeams.h"
#include "navbar/BrowserPreviewPage.h"
#include "util/FileSystem.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace {

// Finds the header cell whose text is exactly the label, then returns the text of the first value
// cell after it, up to the closing tag. A label without a row gives "(none)", which the tests use
// to tell a row that was left out from one with an empty value.
std::string ValueOf(const std::string& body, const std::string& label) {
  const std::size_t at = body.find("<th scope=\"row\" class=\"itemtitle\">" + label + "</th>");
  if (at == std::string::npos) return "(none)";
  const std::string start = "<td class=\"itemvalue\">";
  const std::size_t value = body.find(start, at) + start.size();
  return body.substr(value, body.find("</td>", value) - value);
}

TEST(BrowserPreviewPage, DownloadTimes) {
  // The expected times fit ten bits to the byte and 1024 to the K: 33K/s carries 33 * 1024 / 10 =
  // 3379.2 bytes a second, so 200000 bytes take 59.2 seconds, and 3.8 seconds at 512K/s. Over the
  // modem 2048 bytes take about 0.6 seconds, hence the wording without a number.
  const struct {
    int size;
    const char *modem33, *dsl512;
  } cases[] = {{2048, "Less than a second", "Less than a second"}, {200000, "59.2 seconds", "3.8 seconds"}};
  for (const auto& c : cases) {
    const std::string body = CDownloadTimesSection(c.size).WriteBody(0).GetString();
    EXPECT_EQ(c.modem33, ValueOf(body, "33K/s modem")) << c.size;
    EXPECT_EQ(c.dsl512, ValueOf(body, "512K/s DSL")) << c.size;
    EXPECT_NE("(none)", ValueOf(body, "Dual ISDN (128K/s)"));
  }
}

TEST(BrowserPreviewPage, FileInformationLeavesOutWhatDoesNotApply) {
  PreviewInfo gif;
  // A width of 1 brings out the singular "1 pixel". Quality and palette stay at their defaults,
  // which must keep both rows out.
  gif.width = 1;
  gif.height = 20;
  gif.type = "GIF";
  gif.fileSize = 1000;
  PreviewInfo jpeg = gif;
  jpeg.type = "JPEG";
  jpeg.quality = 75;
  jpeg.palette = "Adaptive";
  const std::string g = CFileInfoSection(gif).WriteBody(4).GetString();
  const std::string j = CFileInfoSection(jpeg).WriteBody(4).GetString();
  EXPECT_EQ("1 pixel", ValueOf(g, "Width"));
  EXPECT_EQ("20 pixels", ValueOf(g, "Height"));
  EXPECT_EQ("(none)", ValueOf(g, "Quality"));
  EXPECT_EQ("(none)", ValueOf(g, "Palette"));
  EXPECT_EQ("75%", ValueOf(j, "Quality"));
  EXPECT_EQ("Adaptive", ValueOf(j, "Palette"));
  // Position 0 pins the start of the body: the row is indented by the 4 spaces passed to
  // WriteBody, its header cell by one more.
  EXPECT_EQ(0u, g.find("    <tr>\r\n     <th scope=\"row\" class=\"itemtitle\">File size</th>\r\n"));
}

TEST(BrowserPreviewPage, NavBarPageFrame) {
  CFakeNavBarServices services;
  PreviewInfo info;
  info.fileSize = 10;
  // The colour is a COLORREF, with blue in the high byte: 0x00FF8000 has blue FF, green 80 and red
  // 00, so the page must say #0080ff.
  CNavBarPreviewPage page(info, services.Path("preview.htm"), "<script barwright src=\"p.js\"></script>", 0x00FF8000,
                          "");
  const std::string html = page.BuildHTML().GetString();
  EXPECT_EQ(0u, html.find("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n <head>\r\n  <meta charset=\"utf-8\">\r\n"
                          "  <title>Quor Bar Wright Browser Preview</title>\r\n"
                          "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
                          "\t<style>\r\n"));
  const char* lines[] = {
      "  <table class=\"toplevelwithborder\" role=\"presentation\" style=\"background-color:#0080ff\">\r\n",
      "\r\n    <br><br><script barwright src=\"p.js\"></script><br><br><br>\r\n",
      "     <h1>Browser Preview</h1>\r\n",
      "     <table class=\"infotablecontainer\" role=\"presentation\">\r\n",
      "        <h2>Best download times</h2>\r\n",
      "\r\n </body>\r\n</html>\r\n",
  };
  for (const char* line : lines) EXPECT_NE(std::string::npos, html.find(line)) << line;
  // The closing tag with its CR LF is 9 characters long, so its last occurrence must end the page.
  EXPECT_EQ(html.size() - 9, html.rfind("</html>\r\n"));
}

// The page replaces an older one only when it is written whole; a failure is reported and nothing
// is opened.
TEST(BrowserPreviewPage, FailedWriteKeepsTheOldPageAndIsReported) {
  // Static, so that a lambda that captures nothing can count in it; the separate reset serves a
  // repeated run in the same process.
  static int opened;
  opened = 0;
  SetPreviewPageOpener([](const char*) { return ++opened > 0; });
  CFakeNavBarServices services;
  services.WriteFile("preview.htm", "the previous page");
  PreviewInfo info;
  CNavBarPreviewPage page(info, services.Path("preview.htm"), "<script barwright src=\"p.js\"></script>", 0, "");
  // The page is longer than 100 bytes, so the write breaks off part-way. The limit holds until -1
  // lifts it, which has to happen before the second write below.
  FileSystem::SetWriteLimitForTesting(100);
  EXPECT_FALSE(page.WriteAndOpen());
  FileSystem::SetWriteLimitForTesting(-1);
  EXPECT_EQ(0, opened);
  ASSERT_EQ(1u, services.warnings.size());
  EXPECT_EQ(services.Path("preview.htm").GetString(), services.warnings[0].second);
  {
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path("preview.htm"))), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ("the previous page", text.str());
  }  // closed: Windows replaces no open file

  // The same page object can be written again once the limit is gone, and only this success
  // reaches the opener.
  EXPECT_TRUE(page.WriteAndOpen());
  EXPECT_EQ(1, opened);
  SetPreviewPageOpener(nullptr);
}

// The page's pictures (the logos of the program root, the exported graphic elsewhere) lie beside
// it and are referred to by name: a browser outside the system follows no drive path.
TEST(BrowserPreviewPage, PicturesLieBesideThePage) {
  CFakeNavBarServices services;
  services.MakeFolder("SysResources");
  services.MakeFolder("SysResources\\Graphics");
  services.WriteFile("SysResources\\Graphics\\BarwrightLogo.png", "logo");
  services.WriteFile("SysResources\\Graphics\\QuorLogo.png", "maker");
  services.MakeFolder("export");
  services.WriteFile("export\\Home button.gif", "GIF89a");
  services.MakeFolder("page");
  PreviewInfo info;
  info.path = services.Path("export\\Home button.gif");
  CGraphicPreviewPage page(info, 0x000000, "", services.Path("page\\Preview.htm"));
  // WriteAndOpen is not called here, so the copies checked below must lie in the page's folder by
  // the time BuildHTML returns.
  const std::string html = page.BuildHTML().GetString();
  EXPECT_EQ(std::string::npos, html.find("file:")) << html;
  EXPECT_NE(std::string::npos, html.find("<img src=\"BarwrightLogo.png\""));
  EXPECT_NE(std::string::npos, html.find("<img src=\"QuorLogo.png\""));
  // The blank is percent-encoded in the address only; the alternative text and the copied file's
  // name keep it.
  EXPECT_NE(std::string::npos, html.find("<img src=\"Home%20button.gif\" alt=\"Home button.gif\">"));
  for (const char* name : {"page\\BarwrightLogo.png", "page\\QuorLogo.png", "page\\Home button.gif"})
    EXPECT_TRUE(services.Exists(name)) << name;
  // Both information boxes start at the top.
  const std::string box = "<td class=\"infotablecontainer\">";
  const std::size_t first = html.find(box);
  ASSERT_NE(std::string::npos, first);
  EXPECT_NE(std::string::npos, html.find(box, first + 1));
  EXPECT_NE(std::string::npos,
            html.find("\t\ttd.infotablecontainer {\r\n\t\t\tpadding: 0px;\r\n\t\t\twidth: 48%;\r\n\t\t\theight: 100%;\r\n"
                      "\t\t\tvertical-align: top;\r\n"));
}

}  // namespace
