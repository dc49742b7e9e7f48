#include "navbar/HtmlTags.h"

#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// page holds word (lower-case ASCII) at i, in any letter case.
bool At(const char* page, std::size_t size, std::size_t i, const char* word) {
  const std::size_t length = std::strlen(word);
  if (i + length > size) return false;
  for (std::size_t k = 0; k < length; ++k)
    if (Lower(page[i + k]) != word[k]) return false;
  return true;
}

// What may follow a tag's name: a blank, '/' or '>' (or the end of the page).
bool EndsName(const char* page, std::size_t size, std::size_t i) {
  return i >= size || IsSpace(page[i]) || page[i] == '/' || page[i] == '>';
}

// page holds "</" + name at i, as a whole tag name.
bool AtEndTag(const char* page, std::size_t size, std::size_t i, const std::string& name) {
  return i + 1 < size && page[i] == '<' && page[i + 1] == '/' && At(page, size, i + 2, name.c_str()) &&
         i + 2 + name.size() < size && EndsName(page, size, i + 2 + name.size());
}

// The end of the text of a script element that starts at i: the '<' of its end tag. A script's
// text may hold "<!--", and a "<script" after that hides the next "</script>", as it does for
// the browser.
std::size_t ScriptTextEnd(const char* page, std::size_t size, std::size_t i) {
  static const std::string kScript = "script";
  enum { kData, kEscaped, kDoubleEscaped } state = kData;
  while (i < size) {
    if (state == kData) {
      if (At(page, size, i, "<!--")) {
        state = kEscaped;
        i += 2;  // its dashes may be those of a "-->" at once
        continue;
      }
      if (AtEndTag(page, size, i, kScript)) return i;
    } else {
      if (At(page, size, i, "-->")) {
        state = kData;
        i += 3;
        continue;
      }
      if (state == kEscaped && AtEndTag(page, size, i, kScript)) return i;
      if (state == kEscaped && page[i] == '<' && At(page, size, i + 1, "script") && i + 7 < size &&
          EndsName(page, size, i + 7)) {
        state = kDoubleEscaped;
        i += 7;
        continue;
      }
      if (state == kDoubleEscaped && AtEndTag(page, size, i, kScript)) {
        state = kEscaped;
        i += 8;
        continue;
      }
    }
    ++i;
  }
  return size;
}

// The end of the text of an element of that name whose text is not markup, from i.
std::size_t RawTextEnd(const char* page, std::size_t size, std::size_t i, const std::string& name) {
  if (name == "script") return ScriptTextEnd(page, size, i);
  for (; i < size; ++i)
    if (AtEndTag(page, size, i, name)) return i;
  return size;
}

bool IsRawText(const std::string& name) {
  static const char* const kNames[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                                       "noframes", "noscript"};
  for (const char* raw : kNames)
    if (name == raw) return true;
  return false;
}

// Reads the tag whose name starts at i (past "<" or "</") into tag; false when the page ends
// before its '>'.
bool ReadTag(const char* page, std::size_t size, std::size_t i, HtmlTag& tag) {
  while (i < size && !EndsName(page, size, i)) tag.name += Lower(page[i++]);
  for (;;) {
    while (i < size && (IsSpace(page[i]) || page[i] == '/')) ++i;
    if (i >= size) return false;
    if (page[i] == '>') {
      tag.end = i + 1;
      return true;
    }
    HtmlAttribute attribute;
    // A first '=' belongs to the name.
    attribute.name += Lower(page[i++]);
    while (i < size && !EndsName(page, size, i) && page[i] != '=') attribute.name += Lower(page[i++]);
    attribute.valueStart = attribute.valueEnd = i;
    while (i < size && IsSpace(page[i])) ++i;
    if (i < size && page[i] == '=') {
      ++i;
      while (i < size && IsSpace(page[i])) ++i;
      if (i >= size) return false;
      if (page[i] == '"' || page[i] == '\'') {
        const char quote = page[i++];
        const std::size_t from = i;
        while (i < size && page[i] != quote) ++i;
        if (i >= size) return false;
        attribute.value.assign(page + from, i - from);
        attribute.valueStart = from;
        attribute.valueEnd = i;
        attribute.quoted = true;
        ++i;
      } else {
        const std::size_t from = i;
        while (i < size && !IsSpace(page[i]) && page[i] != '>') ++i;
        attribute.value.assign(page + from, i - from);
        attribute.valueStart = from;
        attribute.valueEnd = i;
      }
    }
    if (!tag.Find(attribute.name.c_str())) tag.attributes.push_back(attribute);
  }
}

// The end of a comment that starts at i ("<!--"): past its "-->" (or "--!>"; "<!-->" and
// "<!--->" end at once); size when the page ends first.
std::size_t CommentEnd(const char* page, std::size_t size, std::size_t i) {
  std::size_t j = i + 4;
  if (At(page, size, j, ">")) return j + 1;
  if (At(page, size, j, "->")) return j + 2;
  for (; j < size; ++j) {
    if (At(page, size, j, "-->")) return j + 3;
    if (At(page, size, j, "--!>")) return j + 4;
  }
  return size;
}

// Past the next '>' from i; size when there is none.
std::size_t PastNext(const char* page, std::size_t size, std::size_t i) {
  const void* found = i < size ? std::memchr(page + i, '>', size - i) : nullptr;
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - page) + 1 : size;
}

}  // namespace

std::string HtmlAttribute::Address() const {
  std::size_t from = 0, to = value.size();
  while (from < to && static_cast<unsigned char>(value[from]) <= 0x20) ++from;
  while (to > from && static_cast<unsigned char>(value[to - 1]) <= 0x20) --to;
  std::string address;
  for (std::size_t i = from; i < to; ++i)
    if (value[i] != '\t' && value[i] != '\n' && value[i] != '\r') address += value[i];
  return address;
}

const HtmlAttribute* HtmlTag::Find(const char* attribute) const {
  for (const HtmlAttribute& a : attributes)
    if (a.name == attribute) return &a;
  return nullptr;
}

void ScanHtmlTags(const char* page, std::size_t size, const std::function<bool(const HtmlTag&)>& visit) {
  std::size_t i = 0;
  while (i < size) {
    const void* next = std::memchr(page + i, '<', size - i);
    if (!next) return;
    i = static_cast<std::size_t>(static_cast<const char*>(next) - page);
    if (At(page, size, i, "<!--")) {
      i = CommentEnd(page, size, i);
      continue;
    }
    const char after = i + 1 < size ? page[i + 1] : '\0';
    if (after == '!' || after == '?') {  // a declaration or a bogus comment
      i = PastNext(page, size, i + 2);
      continue;
    }
    const bool endTag = after == '/';
    const std::size_t nameStart = i + (endTag ? 2 : 1);
    if (nameStart >= size || !IsAlpha(page[nameStart])) {
      if (endTag) {
        i = PastNext(page, size, i + 2);  // "</>" goes, "</ x>" is a bogus comment
      } else {
        ++i;  // a '<' of the text
      }
      continue;
    }
    HtmlTag tag;
    tag.start = i;
    tag.endTag = endTag;
    if (!ReadTag(page, size, nameStart, tag)) return;
    i = tag.end;
    if (!endTag && tag.name == "plaintext") return;  // the rest of the page is its text
    if (!endTag && IsRawText(tag.name)) {
      tag.textStart = tag.end;
      tag.textEnd = RawTextEnd(page, size, tag.end, tag.name);
      i = tag.textEnd;
    }
    if (!visit(tag)) return;
  }
}
