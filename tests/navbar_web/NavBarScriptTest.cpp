// The rollover script: whole files for small bars, line ends, escaping, and the stub.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "util/FileSystem.h"
#include "tests/FileSeams.h"
#include "document/DocumentFiles.h"
#include "navbar/NavBarScript.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "tests/WriterLeftovers.h"

namespace {

// Checks the script that WriteNavBarScript puts on disk for a navigation bar. The fixture gives
// every test a fake folder holding two stub files and a bar with default buttons. A test then sets
// the bar's states and buttons, in that order, and calls Write, which runs the writer and hands
// back the file's bytes for comparison. One test compares the whole file, the others look for
// telling fragments or for an unchanged file after a failure.
class NavBarScript : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.CreateDefaultButtons();
    services.MakeFolder("SysResources");
    services.MakeFolder("js");
    // The two stubs differ in text so that a test can tell which one the writer appended.
    services.WriteFile("SysResources\\navstub.js", "\r\n// stub 1\r\n");
    services.WriteFile("SysResources\\navstub2.js", "\r\n// stub 2\r\n");
  }
  // Buttons with texts, links, alt texts, targets and image sizes.
  void SetButtons(const std::vector<std::vector<const char*>>& rows, const std::vector<std::pair<int, int>>& sizes) {
    // Each row holds text, link, alt text and target in this order, split here into the four
    // parallel lists that the bar takes.
    std::vector<CString> texts, links, alts, targets;
    for (const auto& r : rows) {
      texts.push_back(r[0]);
      links.push_back(r[1]);
      alts.push_back(r[2]);
      targets.push_back(r[3]);
    }
    ASSERT_EQ(1, bar.SetButtons(texts, links, alts, targets));
    // The loop runs over the sizes, so there must not be more sizes than rows; every test passes
    // one per button.
    for (std::size_t i = 0; i < sizes.size(); ++i)
      ASSERT_EQ(0, bar.GetButton(static_cast<int>(i))->CreateFilled(sizes[i].first, sizes[i].second, 1));
  }
  // State 0 stays enabled and state 2 disabled in every test; only states 1 and 3 vary.
  void SetStates(bool over, bool selected) {
    bar.SetStateEnabled(0, 1);
    bar.SetStateEnabled(1, over ? 1 : 0);
    bar.SetStateEnabled(2, 0);
    bar.SetStateEnabled(3, selected ? 1 : 0);
  }
  // Returns what the file holds after the call even when the write is expected to fail, which lets
  // a test see that an older script survived. Binary mode keeps each \r\n as written.
  std::string Write(bool noLinks, bool expectOk = true) {
    EXPECT_EQ(expectOk, WriteNavBarScript(bar, services.Path("js\\nav.js"), "nav", noLinks, services.folder));
    std::ifstream in(std::string(DocumentFiles::NativePath(services.Path("js\\nav.js"))), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CFakeNavBarServices services;
  // Refers into services, so services must be declared, and thereby constructed, first.
  CNavBar& bar = services.bar;
};

// Finds the running script element, or else searches the script tags from the last backwards for a
// src ending in nav.js, and keeps the folder of its src in loc. For example "../js/nav.js?v=2"
// loses its query and then its file name, leaving "../js/". Without a match loc is empty.
const char kProbe[] =
    "var me=document.currentScript;if(!me&&document.getElementsByTagName){var ss=document.getElementsByTagName(\"script\");"
    "for(var si=ss.length-1;si>=0&&!me;si--)if(/(^|\\/)nav\\.js$/i.test((ss[si].getAttribute(\"src\")||\"\")"
    ".replace(/[?#].*$/,\"\")))me=ss[si];}var loc=me?(me.getAttribute(\"src\")||\"\").replace(/[?#].*$/,\"\")"
    ".replace(/[^\\/]*$/,\"\"):\"\";\r\n";
// The clicked button is skipped here and in turn_off, so moving the mouse across it doesn't
// replace its selected image.
const char kTurnOver[] =
    "function turn_over(name) {if (document.images != null && clicked != name) {document[name].src = "
    "document[name+\"_over\"].src;}}";
const char kTurnOff[] =
    "function turn_off(name) {if (document.images != null && clicked != name) {document[name].src = "
    "document[name+\"_off\"].src;}}";

TEST_F(NavBarScript, HorizontalBarWithOverStateIsOneLineAfterTheComment) {
  bar.SetVertical(false);
  bar.SetButtonSpacing(2);
  SetStates(true, false);
  SetButtons({{"Home", "index.html", "Home \"page\"", ""}, {"Ext", "www.example.com", "(Button Name)", "_blank"}},
             {{80, 20}, {90, 21}});
  // A horizontal bar has its single row inside the table markup, so the function tr is expected
  // with an empty body.
  const std::string expected =
      std::string("// Navigation bar written by Barwright: rollover buttons\r\n") +
      "(function(){var clicked=\"\";var gtype=\".jpg\";var selstate=\"_over\";" + kProbe +
      "navWrite(\"<table role=\\\"presentation\\\" border=\\\"0\\\" cellspacing=\\\"2\\\" cellpadding=\\\"0\\\"><tr>\");tr(false);"
      "writeButton(loc+\"../\",\"index.html\",\"nav_b1\",80,20,\"Home &#34;page&#34;\",\"\",0);"
      "writeButton(\"\",\"http://www.example.com\",\"nav_b2\",90,21,\"Ext\",\"_blank\",0);"
      "tr(true);navWrite(\"</tr></table>\");navFlush();loc=\"\";function tr(b){}" +
      kTurnOver + kTurnOff +
      "function reg(gname,name){if (document.images){document[name+\"_off\"] = new Image();"
      "document[name+\"_off\"].src = loc+gname+gtype;document[name+\"_over\"] = new Image();"
      "document[name+\"_over\"].src = loc+gname+\"_over\"+gtype;}}"
      "function evs(name){ return \" onmouseover=\\\"quorNav['\"+ name + \"'].over()\\\" "
      "onmouseout=\\\"quorNav['\"+ name + \"'].off()\\\"\"}"
      "\r\n// stub 2\r\n\r\n})();\r\n";
  EXPECT_EQ(expected, Write(false));
}

// Passing true to Write blanks the first two arguments of every writeButton call, so the preview's
// buttons lead nowhere.
TEST_F(NavBarScript, PreviewOfVerticalBarWithDistinctSelectedState) {
  bar.SetVertical(true);
  SetStates(true, true);
  SetButtons({{"A", "a.html", "", "_self"}, {"B", "b.html", "", ""}}, {{60, 20}, {40, 20}});
  bar.GetButton(0)->SetStateComparison(2);  // the Selected image differs from the Over image
  const std::string text = Write(true);
  // In pick, clicked must change before turn_off runs. Going from nav_b1 to nav_b2, t is nav_b1
  // and clicked is already nav_b2, so turn_off restores nav_b1; with the old value it would skip
  // it and both would look selected. Picking the same button again leaves it selected.
  const char* fragments[] = {
      "var selstate=\"_on\";",
      // Buttons without an alt text are named by their texts.
      "tr(false);writeButton(\"\",\"\",\"nav_b1\",60,20,\"A\",\"_self\",0);writeButton(\"\",\"\",\"nav_b2\",40,20,"
      "\"B\",\"\",0);tr(true);",
      "navWrite(\"</tr></table>\");navFlush();pick(\"nav_b1\");loc=\"\";",
      "function tr(b){if (b) navWrite(\"<tr>\");else navWrite(\"</tr>\");}",
      "function pick(name) {if (document.images && name!=\"\") document[name].src = document[name + \"_on\"].src;"
      "var t = clicked;clicked = name;if (t != \"\") turn_off(t);}",
      "document[name+\"_on\"] = new Image();document[name+\"_on\"].src = loc+gname+\"_on\"+gtype;}}",
      "function evs(name){ return \" onClick=\\\"quorNav['\"+ name + \"'].pick()\\\" onmouseover=",
      "\r\n// stub 1\r\n",
  };
  for (const char* f : fragments) EXPECT_NE(std::string::npos, text.find(f)) << f;
}

TEST_F(NavBarScript, StatesDecideTheHelpersAndTheSelection) {
  // The last row has no Over state yet still needs turn_off, because pick calls it for the button
  // left behind. The second and third rows differ only in the target, which decides whether the
  // first button is picked at load.
  const struct {
    bool over, selected, same, framed;
    const char* selstate;
    bool turnOver, turnOff, pick;
    const char* pickBody;
    const char* evs;
  } cases[] = {
      {false, false, false, false, "", false, false, false, "", "function evs(name){ return \"\"}"},
      {true, true, true, false, "_over", true, true, false, "", nullptr},
      {true, true, true, true, "_over", true, true, true, "function pick(name) {turn_over(name);var t", nullptr},
      {false, true, false, true, "_on", false, true, true, "function pick(name) {if (document.images", nullptr},
  };
  // All rows share one bar and one output file, so each pass sets states, buttons and comparison
  // anew.
  for (const auto& c : cases) {
    SetStates(c.over, c.selected);
    const char* target = c.framed ? "main" : "_top";
    SetButtons({{"A", "a.html", "", target}, {"B", "b.html", "", target}}, {{60, 20}, {40, 20}});
    // Value 1 makes pick reuse the Over image through turn_over; value 2 gives the selected state
    // its own "_on" image.
    bar.GetButton(0)->SetStateComparison(c.same ? 1 : 2);
    const std::string text = Write(false);
    SCOPED_TRACE(text);
    EXPECT_NE(std::string::npos, text.find(std::string("var selstate=\"") + c.selstate + "\";"));
    EXPECT_EQ(c.turnOver, text.find("function turn_over") != std::string::npos);
    EXPECT_EQ(c.turnOff, text.find("function turn_off") != std::string::npos);
    EXPECT_EQ(c.pick, text.find("pick(\"nav_b1\");") != std::string::npos);
    // An empty pickBody or a null evs means that the row doesn't check that part.
    if (*c.pickBody) { EXPECT_NE(std::string::npos, text.find(c.pickBody)); }
    if (c.evs) { EXPECT_NE(std::string::npos, text.find(c.evs)); }
  }
}

TEST_F(NavBarScript, LinksTakeThePagePrefixOnlyWhenRelative) {
  SetStates(false, false);
  // In the fourth link each quote and angle bracket becomes one underscore while slashes stay. Its
  // alt text keeps its characters, with "</" written as "<\/", which JavaScript reads as the same
  // string.
  SetButtons({{"A", "", "", ""},
              {"B", "JAVASCRIPT:go()", "", ""},
              {"C", "sub\\c.html", "", ""},
              {"D", "x\"</script><script>alert(1)//", "a</script>", "t\"x"},
              {"E", "javascript:go(\"</script>\")", "", ""}},
             {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}});
  const std::string text = Write(false);
  const char* fragments[] = {
      "writeButton(\"\",\"javascript:;\",\"nav_b1\"",
      "writeButton(\"\",\"JAVASCRIPT:go()\",\"nav_b2\"",
      "writeButton(loc+\"../\",\"sub/c.html\",\"nav_b3\"",
      // A link loses the characters no URL of a page holds; a script link is script text, escaped.
      "writeButton(loc+\"../\",\"x__/script__script_alert(1)//\",\"nav_b4\",10,10,\"a<\\/script>\",\"t\\\"x\",0);",
      "writeButton(\"\",\"javascript:go(\\\"<\\/script>\\\")\",\"nav_b5\"",
  };
  for (const char* f : fragments) EXPECT_NE(std::string::npos, text.find(f)) << f << "\n" << text;
  // Only the comment line ends; the generated part is one line.
  EXPECT_EQ(text.find("\r\n"), text.find('\n') - 1);
  // An HTML parser ends an inline script at this sequence even within a string literal.
  EXPECT_EQ(std::string::npos, text.find("</script", 0));
}

// A script without its stub, or one the disk could not take whole, would break the page: the
// previous script stays as it was.
TEST_F(NavBarScript, FailedWritesKeepThePreviousScript) {
  SetStates(true, false);
  SetButtons({{"A", "a.html", "", ""}}, {{10, 10}});
  const std::string previous = Write(false);
  ASSERT_NE(std::string::npos, previous.find("// stub 2"));
  // Makes the next script differ from the previous one, so equal contents prove that the file was
  // not replaced.
  bar.GetButton(0)->SetText("Changed");

  // The loc probe alone is longer than 100 characters, so the script cannot fit.
  FileSystem::SetWriteLimitForTesting(100);
  EXPECT_EQ(previous, Write(false, false));
  // Lifted before the next attempt, so that the missing stub is the only cause of the second
  // failure.
  FileSystem::SetWriteLimitForTesting(-1);

  // This is the stub that the current states use, as the assertion on the previous script shows.
  std::remove(std::string(DocumentFiles::NativePath(services.Path("SysResources\\navstub2.js"))).c_str());
  EXPECT_EQ(previous, Write(false, false));
  // Checked after both failures, so it covers a write cut short as well as a missing stub.
  EXPECT_EQ("", test_support::WriterLeftoversOf(services.Path("js\\nav.js")));
}

TEST_F(NavBarScript, UncreatableScriptFails) {
  // The folder "missing" is never made, and the writer is called directly because Write uses a
  // fixed path under js.
  SetButtons({{"A", "a.html", "", ""}}, {{10, 10}});
  EXPECT_FALSE(WriteNavBarScript(bar, services.Path("missing\\nav.js"), "nav", false, services.folder));
}

}  // namespace
