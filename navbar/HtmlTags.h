// The tags of an HTML page as a browser's tokenizer finds them: what lies in a comment, a
// declaration, a quoted attribute value or the text of a script, style, textarea, title (and
// the other elements whose text is not markup) is no tag. The snippet check and the page list
// read the user's pages through it, so that they see what the browser runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct HtmlAttribute {
  std::string name;   // lower-case
  std::string value;  // as written, without its quotes
  // Where the value stands in the page (both just past the name when there is none), and
  // whether it is in quotes: a save changes the value alone and keeps the rest of the tag.
  std::size_t valueStart = 0, valueEnd = 0;
  bool quoted = false;

  // The value as a browser takes it for an address (a src, say): without the blanks and
  // control characters around it, and without the tabs and line breaks within it, so that
  // src=" nav.js " loads nav.js.
  std::string Address() const;
};

struct HtmlTag {
  std::size_t start = 0;  // its '<'
  std::size_t end = 0;    // just past its '>'
  std::string name;       // lower-case
  bool endTag = false;
  std::vector<HtmlAttribute> attributes;  // as written; a repeated name counts the first time only
  // Of an element whose text is not markup (a script, say): where that text begins and ends
  // (its end tag's '<'); both end when the page ends first.
  std::size_t textStart = 0, textEnd = 0;

  // The first attribute of that name (lower-case), or null.
  const HtmlAttribute* Find(const char* attribute) const;
};

// Calls visit for every start and end tag of the page, in order, until it returns false. A tag
// the page ends in the middle of is none.
void ScanHtmlTags(const char* page, std::size_t size, const std::function<bool(const HtmlTag&)>& visit);
