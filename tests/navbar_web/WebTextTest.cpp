// Texts placed into scripts, regular expressions and HTML, and links as a page reaches them.
#include <gtest/gtest.h>

#include "navbar/WebText.h"

namespace {

TEST(WebText, ScriptStringsCannotEndTheirStringOrScript) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text.html", "plain text.html"},
      {"a\\b", "a\\\\b"},
      {"say \"hi\" 'there'", "say \\\"hi\\\" \\'there\\'"},
      {"two\r\nlines", "two\\r\\nlines"},
      {"x</script><script>alert(1)</SCRIPT>", "x<\\/script><script>alert(1)<\\/SCRIPT>"},
      {"a/b", "a/b"},
      // Beyond ASCII, in the program's code page (Windows-1252 here): an escape, so that the
      // text reads the same on a page of any charset.
      {"R\xF6ggenbr\xF6" "d", "R\\u00F6ggenbr\\u00F6d"},
      {"\x80 5 \x96 \x93q\x94", "\\u20AC 5 \\u2013 \\u201Cq\\u201D"},
      {"<\xE9/x", "<\\u00E9/x"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.out, EscapeScriptString(c.in).GetString()) << c.in;
}

TEST(WebText, RegexAndHTMLEscapes) {

  EXPECT_STREQ("a\\.b\\(1\\)\\/\\\"\\'", EscapeScriptRegex("a.b(1)/\"'").GetString());
  EXPECT_STREQ("n\\u00E4v\\.js", EscapeScriptRegex("n\xE4v.js").GetString());
  // A text as typed is shown as typed: what looks like an entity is escaped like the rest.
  const struct {
    const char* typed;
    const char* attribute;
    const char* menuText;
  } cases[] = {
      {"\"a\" <b>", "&#34;a&#34; <b>", "&#34;a&#34; &lt;b&gt;"},
      {"AT&amp;T", "AT&amp;amp;T", "AT&amp;amp;T"},
      {"&lt;i&gt;", "&amp;lt;i&amp;gt;", "&amp;lt;i&amp;gt;"},
      {"R&D \"&#34;\"", "R&amp;D &#34;&amp;#34;&#34;", "R&amp;D &#34;&amp;#34;&#34;"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.attribute, EscapeHTMLAttribute(c.typed).GetString()) << c.typed;
    EXPECT_STREQ(c.menuText, EscapeMenuText(c.typed).GetString()) << c.typed;
  }
}

TEST(WebText, LinksAsThePageReachesThem) {
  const struct {
    const char* link;
    const char* out;
  } cases[] = {
      {"www.example.com", "http://www.example.com"},
      {"https://example.com/a", "https://example.com/a"},
      {"sub\\page.html", "sub/page.html"},
      {"C:\\site\\a\\b.html", "a/b.html"},
      {"D:\\other\\b.html", "file:///D:/other/b.html"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.out, NormalizeNavBarLink(c.link, "C:\\site\\").GetString()) << c.link;
  EXPECT_TRUE(IsScriptOrURLLink("JavaScript:go()"));
  EXPECT_TRUE(IsScriptOrURLLink("http://x.org"));
  EXPECT_FALSE(IsScriptOrURLLink("page.html"));
}

TEST(WebText, PathsAsURLs) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"images\\Home Page.gif", "images/Home%20Page.gif"},
      {"..\\50% #1?\\it's (a+b) & c.js", "../50%25%20%231%3F/it%27s%20(a+b)%20%26%20c.js"},
      // Beyond ASCII: the code page's character as UTF-8 (windows-1252 here, 0x80 is the euro sign).
      {"C:\\My Site\\x\xE9.gif", "file:///C:/My%20Site/x%C3%A9.gif"},
      {"Caf\xE9 M\xFCller.gif", "Caf%C3%A9%20M%C3%BCller.gif"},
      {"Men\xFC.js", "Men%C3%BC.js"},
      {"\x80 \x9F\xFF.gif", "%E2%82%AC%20%C5%B8%C3%BF.gif"},
      {"\\\\server\\share\\a.gif", "file://server/share/a.gif"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.url, PathToURL(c.path).GetString()) << c.path;
}

}  // namespace
