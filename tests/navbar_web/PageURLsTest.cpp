// Every writer of a page's src, href or url( names a file of a non-ASCII name the way a browser
// finds it again: percent-encoded UTF-8, whatever the page's charset. A code-page byte written
// raw or percent-encoded ("Caf%E9") leads nowhere.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "navbar/BrowserPreviewPage.h"
#include "navbar/EditorResult.h"
#include "navbar/NavBarHTML.h"
#include "navbar/WebText.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace {

// "Café Müller" in the program's code page (windows-1252), and as a browser reads it back.
const char kName[] = "Caf\xE9 M\xFCller";
const char kEncoded[] = "Caf%C3%A9%20M%C3%BCller";

// The bytes a percent-encoded URL stands for.
bool PercentDecode(const std::string& url, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] != '%') {
      *bytes += url[i];
      continue;
    }
    if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
      return false;
    *bytes += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return true;
}

bool IsUTF8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const std::size_t follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (follow > 3 || i + follow >= bytes.size() + (follow == 0 ? 1 : 0)) return false;
    for (std::size_t k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += 1 + follow;
  }
  return true;
}

// Every URL of a text: the values of src="", href="" and url('') or url("") (also inside
// script strings, where the quotes are escaped).
std::vector<std::string> URLsOf(const std::string& text) {
  std::vector<std::string> urls;
  for (const char* opening : {"src=\"", "src=\\\"", "href=\"", "href=\\\"", "url('", "url(\"", "url(\\\""}) {
    const std::string open = opening;
    const char close = open.back();
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
      const std::size_t start = at + open.size();
      std::size_t end = text.find(close, start);
      if (end == std::string::npos) continue;
      if (end > start && text[end - 1] == '\\') --end;  // an escaped quote of a script string
      urls.push_back(text.substr(start, end - start));
    }
  }
  return urls;
}

// The text refers to the file of the non-ASCII name, and every URL in it is ASCII whose
// percent-encoded bytes are UTF-8.
void ExpectUTF8URLs(const std::string& what, const std::string& text) {
  SCOPED_TRACE(what);
  EXPECT_NE(std::string::npos, text.find(kEncoded)) << text;
  const std::vector<std::string> urls = URLsOf(text);
  EXPECT_FALSE(urls.empty()) << text;
  for (const std::string& url : urls) {
    std::string bytes;
    bool ascii = true;
    for (char c : url) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    EXPECT_TRUE(ascii) << url;
    EXPECT_TRUE(PercentDecode(url, &bytes) && IsUTF8(bytes)) << url;
  }
}

class PageURLs : public ::testing::Test {
 protected:
  CFakeNavBarServices services;
};

TEST_F(PageURLs, EveryWriterEncodesANonASCIINameAsUTF8) {
  const CString name = kName;
  // The script tag and its picture for browsers without scripts; on the drive of the page and
  // on another one.
  // (the picture for browsers without scripts comes as the HTML editor's URL of it)
  ExpectUTF8URLs("script tag", MakeNavBarScriptTag("C:\\site\\" + name + "\\nav.js", "C:\\site\\",
                                                   MakeEditorImageURL("C:\\site\\" + name + "\\nav.gif", "C:\\site\\"))
                                   .GetString());
  ExpectUTF8URLs("script tag, other drive",
                 MakeNavBarScriptTag("D:\\" + name + "\\nav.js", "C:\\site\\",
                                     MakeEditorImageURL("D:\\" + name + ".gif", "C:\\site\\"))
                     .GetString());
  // The menu bar's tags, the plain one and the one a script writes.
  services.MakeFolder("SysResources");
  services.MakeFolder("site");
  services.WriteFile("SysResources\\quormenu.js", "// runtime");
  ExpectUTF8URLs("menu tag", MakeMenuScriptTag(services.Path("site\\" + name + "\\nav.js"), services.Path("site\\"), "")
                                 .GetString());
  services.editorKind = 2;
  ExpectUTF8URLs("written menu tag",
                 MakeMenuScriptTag(services.Path("site\\" + name + "\\nav.js"), services.Path("site\\"), "").GetString());
  services.editorKind = 1;
  // The HTML editor's image, and a button's link to a page on another drive.
  ExpectUTF8URLs("editor image", "<img src=\"" + std::string(MakeEditorImageURL("C:\\" + name + "\\b.gif", "").GetString()) + "\">");
  ExpectUTF8URLs("editor image, relative",
                 "<img src=\"" + std::string(MakeEditorImageURL("C:\\site\\" + name + ".gif", "C:\\site\\").GetString()) + "\">");
  ExpectUTF8URLs("link", "<a href=\"" + std::string(NormalizeNavBarLink("D:\\" + name + "\\p.html", "C:\\site\\").GetString()) +
                             "\">");

  // The browser preview pages: the graphic, its background picture, the bar's background.
  services.MakeFolder("export");
  services.MakeFolder("page");
  services.WriteFile("export\\" + name + ".gif", "GIF89a");
  services.WriteFile("export\\" + name + ".jpg", "JPEG");
  PreviewInfo info;
  info.path = services.Path("export\\" + name + ".gif");
  ExpectUTF8URLs("preview of a graphic",
                 CGraphicPreviewPage(info, 0, services.Path("export\\" + name + ".jpg"), services.Path("page\\p.htm"))
                     .BuildHTML()
                     .GetString());
  ExpectUTF8URLs("preview of a bar", CNavBarPreviewPage(PreviewInfo(), services.Path("page\\bar.htm"), "", 0,
                                                        services.Path("export\\" + name + ".jpg"))
                                         .BuildHTML()
                                         .GetString());
  PreviewInfo background;
  background.path = services.Path("export\\" + name + ".jpg");
  ExpectUTF8URLs("preview of a background",
                 CBackgroundPreviewPage(background, services.Path("page\\bg.htm")).BuildHTML().GetString());
  // A picture that cannot be put beside the page (a page without a folder) is named by its file URL.
  ExpectUTF8URLs("preview, picture by its file URL", CGraphicPreviewPage(info, 0, "", "").BuildHTML().GetString());
}

}  // namespace
