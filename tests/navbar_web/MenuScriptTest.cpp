// The drop-down menu script: a whole file for a small bar with two levels of menus, the
// variants of its style sheet, and its images.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "components/imgrex/ImageDecoder.h"
#include "tests/FileSeams.h"
#include "util/FileSystem.h"
#include "document/DocumentFiles.h"
#include "document/StyleChangeMask.h"
#include "navbar/MenuScript.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace {

// Gives each test a fresh bar of two buttons without menus. A test hangs its entries below the
// buttons with Add, writes nav.js with Write and checks the text that comes back; images written
// along with the script are fetched with Read.
class MenuScript : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.CreateDefaultButtons();
    std::vector<CString> texts{"Home", "More"}, links{"index.html", "www.example.com"}, alts{"", "go \"more\""},
        targets{"", "_blank"};
    ASSERT_EQ(1, bar.SetButtons(texts, links, alts, targets));
    // The two widths differ so that the script shows which button a number came from: the calls
    // carry height before width, "20,80" for Home and "20,90" for More.
    bar.GetButton(0)->CreateFilled(80, 20, 1);
    bar.GetButton(1)->CreateFilled(90, 20, 1);
    bar.SetVertical(false);
    bar.SetStateEnabled(1, 1);
    // By index: menu background, text, highlight, text on the highlight, border. These are
    // COLORREFs with red in the low byte, so 0x804020 appears in the style sheet as #204080.
    const COLORREF colours[] = {0xFFFFFF, 0x000000, 0x804020, 0xFFFFFF, 0x808080};
    for (int k = 0; k < 5; ++k) bar.SetMenuColour(k, colours[k]);
  }
  // Returns the new entry so that a caller can hang a further level below it. An empty text
  // together with an empty link makes a separator.
  CNavBarMenuItem* Add(CNavBarItem* parent, const char* text, const char* link) {
    CNavBarMenuItem* item = parent->AppendChild(nullptr);
    item->SetText(text);
    item->SetURL(link, false);
    return item;
  }
  // Reads in binary, so CR LF stays visible to the comparisons. A file that does not exist gives
  // an empty string, just as an empty one does; tests that depend on the file check its size or
  // emptiness first.
  std::string Read(const char* name) const {
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path(name))), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A failed write is recorded but does not stop the test: the text returned is then whatever
  // nav.js holds. Tests that expect a failure call WriteMenuScript themselves.
  std::string Write() {
    EXPECT_TRUE(WriteMenuScript(bar, services.Path("nav.js"), "nav", services.folder));
    return Read("nav.js");
  }
  CFakeNavBarServices services;
  CNavBar& bar = services.bar;
};

// Lines of the expected file, joined with CR LF.
std::string Lines(const char* text) {
  // Only real line ends are converted. A backslash followed by "n" inside the raw string is two
  // ordinary characters and stays as it is, as the script needs it.
  std::string result;
  for (const char* p = text; *p; ++p) result += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
  return result;
}

TEST_F(MenuScript, BarWithTwoLevelsOfMenus) {
  // The entries cover the kinds of link: a relative one gets loc in front, a "javascript:" one
  // stays as it is, a drive path becomes a file URL, and the empty entry turns into "---" with a
  // link that does nothing. Having a child of its own gives "One <1>" the arrow class nav_l; the
  // others use nav_plain.
  CNavBarMenuItem* one = Add(bar.GetButton(0), "One <1>", "one.html");
  Add(one, "Deep", "javascript:alert(1)");
  Add(bar.GetButton(0), "", "");
  Add(bar.GetButton(1), "Two", "Q:\\x\\two.html");
  EXPECT_EQ(Lines(R"js(// Navigation bar written by Barwright: drop-down menus
(function(){var me=document.currentScript;if(!me&&document.getElementsByTagName){var ss=document.getElementsByTagName("script");for(var si=ss.length-1;si>=0&&!me;si--)if(/(^|\/)nav\.js$/i.test((ss[si].getAttribute("src")||"").replace(/[?#].*$/,"")))me=ss[si];}var loc=me?(me.getAttribute("src")||"").replace(/[?#].*$/,"").replace(/[^\/]*$/,""):"";
var run=function(){
var bd=0
quorMenu.write("<style type=\"text/css\">");
quorMenu.write("\n<!--\n");
quorMenu.write(".nav_menu {z-index:2147483647;border-color:#808080;border-style:solid;border-width:"+bd+"px 0px "+bd+"px 0px;background-color:#ffffff;position:absolute;left:0px;top:0px;visibility:hidden;}");
quorMenu.write(".nav_plain, a.nav_plain:link, a.nav_plain:visited{text-align:left;background-color:#ffffff;color:#000000;text-decoration:none;border-color:#808080;border-style:solid;border-width:0px "+bd+"px 0px "+bd+"px;padding:2px 10px 2px 10px;cursor:pointer;display:block;font-size:10pt;font-family:Arial, Helvetica, sans-serif;line-height:max(20px,1.2em);}");
quorMenu.write("a.nav_plain:hover, a.nav_plain:active{background-color:#204080;color:#ffffff;text-decoration:none;border-color:#808080;border-style:solid;border-width:0px "+bd+"px 0px "+bd+"px;padding:2px 10px 2px 10px;cursor:pointer;display:block;font-size:10pt;font-family:Arial, Helvetica, sans-serif;line-height:max(20px,1.2em);}");
quorMenu.write("a.nav_l:link, a.nav_l:visited{text-align:left;background:#ffffff url("+loc+"nav_l.gif) no-repeat right;color:#000000;text-decoration:none;border-color:#808080;border-style:solid;border-width:0px "+bd+"px 0px "+bd+"px;padding:2px 10px 2px 10px;cursor:pointer;display:block;font-size:10pt;font-family:Arial, Helvetica, sans-serif;line-height:max(20px,1.2em);}");
quorMenu.write("a.nav_l:hover, a.nav_l:active{background:#204080 url("+loc+"nav_l2.gif) no-repeat right;color: #ffffff;text-decoration:none;border-color:#808080;border-style:solid;border-width:0px "+bd+"px 0px "+bd+"px;padding:2px 10px 2px 10px;cursor:pointer;display:block;font-size:10pt;font-family:Arial, Helvetica, sans-serif;line-height:max(20px,1.2em);}");
quorMenu.write("\n-->\n");
quorMenu.write("</style>");

var fc=0xffffff;
var bc=0x204080;
if(typeof(frames)=="undefined"){var frames=0;}

quorMenu.begin(loc,"",frames);
startMainMenu("",0,0,2,0,2)
mainMenuItem("nav_b1",".jpg",20,80,loc+"index.html","","Home",2,2,"nav_plain");
mainMenuItem("nav_b2",".jpg",20,90,"http://www.example.com","_blank","go &#34;more&#34;",2,2,"nav_plain");
endMainMenu("",0,0);

startSubmenu("nav_b2","nav_menu",90);
submenuItem("Two","file:///Q:/x/two.html","","nav_plain");
endSubmenu("nav_b2");

startSubmenu("nav_b1_1","nav_menu",68);
submenuItem("Deep","javascript:alert(1)","","nav_plain");
endSubmenu("nav_b1_1");

startSubmenu("nav_b1","nav_menu",109);
mainMenuItem("nav_b1_1","One &lt;1&gt;",0,0,loc+"one.html","","",1,1,"nav_l");
submenuItem("---","javascript:;","","nav_plain");
endSubmenu("nav_b1");

quorMenu.end();
};
if(window.quorMenu){run();}else{document.addEventListener("quormenuready",function(){quorMenu.runAt(me,run);});
var none=function(){if(!window.quorMenu&&window.console)console.error("Barwright: the menu bar of "+(me&&me.src||"nav.js")+" is not shown: its menu runtime quormenu.js has not run on this page. Load it before the bar's script with <script src=\"quormenu.js\"></script>; a save of the bar into the page puts quormenu.js beside it.");};
var rt=document.readyState=="complete"&&document.querySelector&&document.querySelector("script[src$=\"quormenu.js\"]");
if(rt){rt.addEventListener("load",none);rt.addEventListener("error",none);}else if(document.readyState=="complete"){setTimeout(none,0);}else{window.addEventListener("load",none);}}
})();
)js"), Write());
  // Left arrows in the text colour and, as the hover text differs, in the hover text colour;
  // the separator in the text colour as there is no border.
  const std::string arrow = Read("nav_l.gif");
  // A GIF's colour table starts at byte 13, after a 6-byte signature and a 7-byte screen
  // description, so bytes 16 to 18 are its second entry, which holds the arrow's colour.
  ASSERT_EQ(54u, arrow.size());
  // The length is given because a literal of zero bytes would otherwise end at its first
  // character.
  EXPECT_EQ(std::string("\0\0\0", 3), arrow.substr(16, 3));
  EXPECT_EQ("\xFF\xFF\xFF", Read("nav_l2.gif").substr(16, 3));
  EXPECT_EQ(std::string("\x0C\x8E\x17", 3), arrow.substr(39, 3));
  const std::string separator = Read("---.gif");
  ASSERT_EQ(51u, separator.size());
  // The lighter shade comes first, then the darker. Black is dark enough to be the darker shade
  // itself, and the lighter one is 75 more in each channel: 0 + 75 = 0x4B.
  EXPECT_EQ(std::string("\x4B\x4B\x4B\0\0\0", 6), separator.substr(34, 6));
  // This bar's menus use left arrows alone, so no right arrow may be written.
  EXPECT_FALSE(services.Exists("nav_r.gif"));
}

// The script and its arrow images are written whole or not at all, and a failure of any of
// them is the write's failure.
TEST_F(MenuScript, FailedWritesKeepThePreviousFilesAndFail) {
  // The nested entry is needed for an arrow image to be written beside the script.
  CNavBarMenuItem* one = Add(bar.GetButton(0), "One", "one.html");
  Add(one, "Deep", "deep.html");
  const std::string script = Write();
  const std::string arrow = Read("nav_l.gif");
  ASSERT_FALSE(arrow.empty());
  // Without a changed text the new script would equal the old one, and the comparison below could
  // not tell a kept file from a replaced one.
  one->SetText("Changed");
  // The limits stop the write at its very start, part-way, and near the end: "Changed" is longer
  // than "One", so the new script no longer fits into the size of the old one.
  for (long long limit : {0LL, 100LL, static_cast<long long>(script.size())}) {
    FileSystem::SetWriteLimitForTesting(limit);
    EXPECT_FALSE(WriteMenuScript(bar, services.Path("nav.js"), "nav", services.folder)) << limit;
    FileSystem::SetWriteLimitForTesting(-1);
    EXPECT_EQ(script, Read("nav.js")) << limit;
    EXPECT_EQ(arrow, Read("nav_l.gif")) << limit;
  }
}

TEST_F(MenuScript, SettingsShapeTheStyleSheet) {
  // Each case names fragments that must and must not occur. Transparency 20 gives an opacity of 80
  // and 0.8, while 0 leaves out the variable tr and passes an empty string to begin. Animation 75
  // gives 2 frames, 300 gives 6. The arrow classes appear only with a nested entry, and nav_l2
  // drops out when the hover text has the normal text's colour.
  const struct {
    int transparency, animation, direction;
    bool vertical, sameHoverText, nested;
    std::vector<const char*> present, absent;
  } cases[] = {
      {20, 75, 1, false, false, false,
       {"var tr=\"filter:alpha(opacity=80);-moz-opacity:0.8;\";if(IE5) tr=\"\";\r\n", ".nav_menu {\"+tr+\"z-index",
        "{var frames=2;}\r\n\r\nquorMenu.begin(loc,tr,frames);\r\n"},
       {"nav_l", "nav_r"}},
      {5, 0, 2, true, false, false,
       {"-moz-opacity:0.95;", "{var frames=0;}", "visited{text-align:left;", "\",20,80,loc+\"index.html\",\"\",\"Home\",3,2,"},
       {"nav_r"}},
      {0, 300, 2, true, false, true,
       {"var frames=6;", "quorMenu.begin(loc,\"\",frames);", "a.nav_r:link, a.nav_r:visited{text-align: right;", "no-repeat left;color:#ffffff;",
        "nav_r2.gif", "visited{text-align:right;", ",3,1,\"nav_r\");"},
       {"var tr", "+tr+"}},
      {0, 0, 1, false, true, true, {"url(\"+loc+\"nav_l.gif) no-repeat right;color: #000000;"}, {"nav_l2"}},
  };
  for (const auto& c : cases) {
    // The bar is shared by the cases, so every setting in the table is set anew in each round and
    // none carries over.
    bar.SetMenuTransparency(c.transparency);
    bar.SetMenuAnimation(c.animation);
    bar.SetMenuDirection(c.direction);
    bar.SetVertical(c.vertical);
    // Index 3 is the text on the highlight; 0x000000 equals the normal text colour from SetUp, so
    // one arrow image serves both.
    bar.SetMenuColour(3, c.sameHoverText ? 0x000000 : 0xFFFFFF);
    // Takes away the entry of the round before, with its inner item, so that an arrow class cannot
    // come from an earlier case. The first round has no entry yet.
    bar.GetButton(0)->RemoveChild(bar.GetButton(0)->GetChild(0), true);
    CNavBarMenuItem* entry = Add(bar.GetButton(0), "Entry", "e.html");
    if (c.nested) Add(entry, "Inner", "i.html");
    const std::string text = Write();
    for (const char* f : c.present) EXPECT_NE(std::string::npos, text.find(f)) << f << "\n" << text;
    for (const char* f : c.absent) EXPECT_EQ(std::string::npos, text.find(f)) << f << "\n" << text;
  }
}

// The browser preview's page lies in a temporary folder: its bar leads nowhere, at any depth.
TEST_F(MenuScript, PreviewLinksLeadNowhere) {
  CNavBarMenuItem* one = Add(bar.GetButton(0), "One", "one.html");
  Add(one, "Deep", "deep.html");
  // The last argument asks for the preview's links; the other tests leave it at its default.
  ASSERT_TRUE(WriteMenuScript(bar, services.Path("nav.js"), "nav", services.folder, true));
  const std::string text = Read("nav.js");
  // These are both buttons, an entry that opens a submenu and a plain entry at the second level.
  for (const char* call : {"mainMenuItem(\"nav_b1\",", "mainMenuItem(\"nav_b2\",", "mainMenuItem(\"nav_b1_1\",",
                           "submenuItem(\"Deep\","}) {
    const std::size_t at = text.find(call);
    ASSERT_NE(std::string::npos, at) << call;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    // The comma directly before the quote also rules out a leading loc+. This check is the one
    // that covers the second button, whose usual link holds no ".html".
    EXPECT_NE(std::string::npos, line.find(",\"javascript:;\",")) << line;
    EXPECT_EQ(std::string::npos, line.find(".html")) << line;
  }
}

TEST_F(MenuScript, SubmenusComeBeforeTheMenusThatHoldThem) {
  CNavBarMenuItem* first = Add(bar.GetButton(0), "A", "");
  Add(first, "A1", "");
  Add(bar.GetButton(0), "B", "");
  Add(bar.GetButton(1), "C", "");
  std::vector<SubmenuRecord> list;
  // The result is as if each record were put in front of those already there: nav_b1, then its
  // nested nav_b1_1 before it, then nav_b2 before both. "B" opens nothing and gets no record, and
  // a nested name is its parent's with the entry's position added.
  CollectSubmenus(list, bar.GetButton(0), "nav_b1");
  CollectSubmenus(list, bar.GetButton(1), "nav_b2");
  ASSERT_EQ(3u, list.size());
  EXPECT_STREQ("nav_b2", list[0].name.GetString());
  EXPECT_STREQ("nav_b1_1", list[1].name.GetString());
  EXPECT_STREQ("nav_b1", list[2].name.GetString());
  EXPECT_TRUE(HasSubmenus(bar));
  // The entries here have empty links but do have texts, so an empty link alone does not make a
  // separator.
  EXPECT_FALSE(HasMenuSeparators(bar));
}

TEST_F(MenuScript, MenuTextsCannotBreakTheScript) {
  // Each value is made harmless in its own way: in the text the quote and the angle brackets
  // become character references and the backslash is doubled, in the link the quote becomes "_",
  // and in the target the apostrophe gets a backslash.
  Add(bar.GetButton(0), "x\"</script>\\", "a\"b.html")->SetTarget("t'x");
  const std::string text = Write();
  EXPECT_NE(std::string::npos,
            text.find("submenuItem(\"x&#34;&lt;/script&gt;\\\\\",loc+\"a_b.html\",\"t\\'x\",\"nav_plain\");"))
      << text;
}

// A picture as a browser draws it: one text row per picture row, top first, "." for a clear
// pixel, the letter of its colour in shades ("a" for the first...) for the others and "?" for
// any other colour; "refused" when the reader does not take the file.
std::string Picture(const std::string& path, const std::vector<std::uint32_t>& shades, imgrex::ImageInfo& info) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> pixels;
  if (!imgrex::ReadFileBytes(path, bytes)) return "unreadable";
  if (imgrex::Decode(bytes.data(), bytes.size(), info, pixels) != imgrex::Result::kOk || info.format != imgrex::Format::kGif)
    return "refused";
  std::string rows;
  for (int y = info.height - 1; y >= 0; --y) {  // bottom-up words
    for (int x = 0; x < info.width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * info.width + x];
      // A high byte of 0xFF marks a clear pixel here, and its colour is then not looked at. Any
      // other pixel starts as "?" and keeps it unless a shade matches; the search ends at the
      // first match.
      char c = (p >> 24) == 0xFF ? '.' : '?';
      for (std::size_t k = 0; c == '?' && k < shades.size(); ++k)
        if ((p & 0xFFFFFF) == shades[k]) c = static_cast<char>('a' + k);
      rows += c;
    }
    // The bar closes each row, so a picture of the wrong width cannot pass for the right one.
    rows += '|';
  }
  return rows;
}

TEST(MenuImages, ArrowsAndSeparatorDecodeToTheirPictures) {
  CFakeNavBarServices services;
  const auto native = [&](const char* name) { return std::string(DocumentFiles::NativePath(services.Path(name))); };
  // Variant 1 points right and variant 2 left; both pictures are 9 pixels wide and 7 high, with
  // the arrow filling at most 4 columns.
  const struct {
    const char* name;
    int variant;
    const char* rows;
  } arrows[] = {
      {"right.gif", 1, "a........|aa.......|aaa......|aaaa.....|aaa......|aa.......|a........|"},
      {"left.gif", 2, "........a|.......aa|......aaa|.....aaaa|......aaa|.......aa|........a|"},
  };
  for (const auto& a : arrows) {
    ASSERT_TRUE(WriteArrowGif(services.Path(a.name), 0x12, 0x34, 0x56, a.variant));
    imgrex::ImageInfo info;
    EXPECT_EQ(a.rows, Picture(native(a.name), {0x123456}, info)) << a.name;
  }
  // The darker shade above the lighter one, clear above and below.
  ASSERT_TRUE(WriteSeparatorGif(services.Path("sep.gif"), 0x40, 0x50, 0x60));
  imgrex::ImageInfo info;
  EXPECT_EQ(".|.|.|a|b|.|.|.|", Picture(native("sep.gif"), {0x405060, 0x8B9BAB}, info));
}

TEST(MenuImages, SeparatorShades) {
  unsigned char light[3], dark[3];
  // The lighter shade adds 75 to each channel and stops at 255: 10 gives 85 (0x55), 200 gives 0xFF
  // instead of 275, and 100 gives 175 (0xAF).
  MakeSeparatorShades(10, 200, 100, light, dark);  // sum 310: the colour is the dark shade
  EXPECT_EQ(std::string("\x55\xFF\xAF"), std::string(reinterpret_cast<char*>(light), 3));
  EXPECT_EQ(std::string("\x0A\xC8\x64"), std::string(reinterpret_cast<char*>(dark), 3));
  // Now the darker shade is derived by taking 75 away, stopping at 0: 250 gives 175 (0xAF), 60
  // gives 0 and 100 gives 25 (0x19).
  MakeSeparatorShades(250, 60, 100, light, dark);  // sum 410: the colour is the light shade
  EXPECT_EQ(std::string("\xFA\x3C\x64"), std::string(reinterpret_cast<char*>(light), 3));
  EXPECT_EQ(std::string("\xAF\x00\x19", 3), std::string(reinterpret_cast<char*>(dark), 3));
}

}  // namespace

TEST_F(MenuScript, SubmenuWidthsAreMeasuredInTheMenuFont) {
  Add(bar.GetButton(0), "Entry", "e.html");
  bar.SetMenuFontSize(14);
  bar.SetMenuBold(true);
  bar.SetMenuItalic(false);
  Write();
  const std::string family = std::string(bar.GetMenuFontFamily());
  ASSERT_FALSE(family.empty());
  // The font is asked for by the first name of the family list alone, the part before the comma,
  // followed by the size and style. A list without a comma is taken whole.
  EXPECT_EQ(family.substr(0, family.find(',')) + " 14 bold", services.measuredFont);
}

// Derived menu colours read on a see-through menu over any page: in the written style sheet,
// the text on the menu and on its highlight against those backgrounds seen through at the
// menu's transparency over the lightest and the darkest page (any page lies between), for
// button colours about the middle and saturated ones. A solid menu keeps the colours derived
// for it, and so does one too clear for any colour (the page's runtime fades it less); the
// user's colours stay as set.
TEST(MenuScriptColours, DerivedColoursReadOverAnyPageThroughASeeThroughMenu) {
  // Reads the six hex digits after the marker and swaps red and blue to get a COLORREF: "204080"
  // gives 0x804020. A missing marker gives 0x1000000, which lies beyond 24 bits and so equals no
  // real colour.
  const auto colourIn = [](const std::string& text, const std::string& after) -> COLORREF {
    const std::size_t at = text.find(after);
    if (at == std::string::npos) return 0x1000000;
    const unsigned long rgb = std::stoul(text.substr(at + after.size(), 6), nullptr, 16);
    return static_cast<COLORREF>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  };
  const COLORREF buttons[] = {RGB(0xFF, 0xD5, 0x00), RGB(0xEE, 0x00, 0x00), RGB(0x76, 0x76, 0x76), RGB(0xFF, 0x33, 0x66),
                              RGB(0x80, 0x80, 0x80), RGB(0x00, 0x80, 0xC0), RGB(0x00, 0xFF, 0x00), RGB(0x40, 0x40, 0x40),
                              RGB(0x00, 0x00, 0xFF), RGB(0x3C, 0xB3, 0x71)};
  for (const COLORREF button : buttons) {
    for (const int transparency : {0, 10, 30, 80}) {
      // Fresh for each pair of button colour and transparency: the round ends by setting the
      // user's colours, and those would stop the next round from testing derived ones.
      CFakeNavBarServices services;
      CNavBar& bar = services.bar;
      bar.CreateDefaultButtons();
      bar.GetButton(0)->AppendChild(nullptr)->SetText("Entry");
      // The four states are coloured alike, so the outcome does not hang on which of them the menu
      // colours are derived from.
      for (int s = 0; s < 4; ++s) {
        SetTemplateColours(*bar.GetStateRecord(s), button);
        bar.GetStateRecord(s)->SetColourValue(0, 2);
        bar.GetStateRecord(s)->SetColourValue(0xFFFFFF, 3);
      }
      bar.GetStateRecord(bar.GetCurrentState())->CopyTo(services.graphic, 0, kChangeAll);
      ASSERT_EQ(1, bar.ChooseMenuColours(0));
      // A precondition of the checks below: colours marked as the user's are written unchanged,
      // whatever their contrast.
      ASSERT_FALSE(bar.AreMenuColoursUserSet());
      bar.SetMenuTransparency(transparency);
      ASSERT_TRUE(WriteMenuScript(bar, services.Path("nav.js"), "nav", services.folder));
      std::ifstream in(std::string(DocumentFiles::NativePath(services.Path("nav.js"))), std::ios::binary);
      std::ostringstream read;
      read << in.rdbuf();
      in.close();  // (a file held open on Windows cannot be replaced)
      const std::string text = read.str();
      const std::size_t plain = text.find("a.nav_plain:visited{");
      const std::size_t hover = text.find("a.nav_plain:active{");
      ASSERT_NE(std::string::npos, plain);
      ASSERT_NE(std::string::npos, hover);
      // The leading semicolon in ";color:#" keeps the search from stopping inside
      // "background-color:#" or "border-color:#". Each pair is background first, then text.
      const COLORREF pairs[2][2] = {{colourIn(text.substr(plain), "background-color:#"), colourIn(text.substr(plain), ";color:#")},
                                    {colourIn(text.substr(hover), "background-color:#"), colourIn(text.substr(hover), ";color:#")}};
      // The menu's own background (around its separators) is its entries'.
      EXPECT_EQ(colourIn(text.substr(text.find(".nav_menu {")), "background-color:#"), pairs[0][0]);
      // The number printed is the COLORREF itself, blue first: the button RGB(0xFF, 0xD5, 0x00)
      // shows up as #00d5ff in a failure message.
      char name[32];
      std::snprintf(name, sizeof name, "#%06lx at %d %%", static_cast<unsigned long>(button), transparency);
      if (transparency <= 30) {
        for (const auto& pair : pairs)
          EXPECT_GE(ContrastOverAnyPage(pair[1], pair[0], transparency), 4.5) << name << std::hex << ": text " << pair[1]
                                                                            << " on " << pair[0];
      }
      // Here the script must carry the bar's own colours. At 10 and 30 percent they may be
      // adjusted for what shines through, so only their contrast is checked.
      if (transparency == 0 || transparency == 80) {
        EXPECT_EQ(bar.GetMenuColour(0), pairs[0][0]) << name;
        EXPECT_EQ(bar.GetMenuColour(1), pairs[0][1]) << name;
        EXPECT_EQ(bar.GetMenuColour(2), pairs[1][0]) << name;
        EXPECT_EQ(bar.GetMenuColour(3), pairs[1][1]) << name;
      }
      // The user's colours, however they read, are written as set.
      const COLORREF user[] = {0x767676, 0x000000, 0x0000EE, 0xFFFFFF, 0x404040};
      // The transparency of the round is still in force, so the user's colours are tried at all
      // four values. 0x0000EE is red in a COLORREF and must appear as #ee0000.
      for (int k = 0; k < 5; ++k) bar.SetMenuColour(k, user[k]);
      ASSERT_TRUE(WriteMenuScript(bar, services.Path("nav.js"), "nav", services.folder));
      std::ifstream again(std::string(DocumentFiles::NativePath(services.Path("nav.js"))), std::ios::binary);
      std::ostringstream reread;
      reread << again.rdbuf();
      EXPECT_NE(std::string::npos, reread.str().find("background-color:#767676;color:#000000;")) << name;
      EXPECT_NE(std::string::npos, reread.str().find("background-color:#ee0000;color:#ffffff;")) << name;
    }
  }
}
