// The user's own page that a bar's snippet is inserted into, and that the save dialog's page list
// reads: any bytes. The tags are read as a browser's tokenizer reads them, and a script's address
// as the browser loads it (blanks around it stripped, checked against a reader of this file's
// own, so that a bar whose src ends in a blank is one bar); the snippet goes
// just after a body start tag or in place of the bar's earlier snippet, after which the page
// holds exactly one snippet of the bar; a page without one keeps every other byte; a page that
// cannot take it is left as it was; and the page list finds the bar in the page written.
#include "navbar/HtmlTags.h"
#include "navbar/NavBarHTML.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The file name a browser loads for a src: the blanks and control characters around the value
// and the tabs and line breaks within it go, the query and fragment are no part of it, a
// backslash is a slash, and percent-encoding names the file's own letters; lower-case, as the
// file system tells names apart.
std::string LoadedFileName(const std::string& src)
{
    std::string value;
    for (char c : src)
        if (c != '\t' && c != '\n' && c != '\r')
            value += c;
    std::size_t first = 0;
    while (first < value.size() && static_cast<unsigned char>(value[first]) <= 0x20)
        ++first;
    value.erase(0, first);
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= 0x20)
        value.pop_back();
    value = value.substr(0, value.find_first_of("?#"));
    const std::size_t slash = value.find_last_of("/\\");
    if (slash != std::string::npos)
        value.erase(0, slash + 1);
    std::string name;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string hex = value.substr(i + 1, 2);
        if (value[i] == '%' && hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
            std::isxdigit(static_cast<unsigned char>(hex[1]))) {
            name += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
        } else {
            name += value[i];
        }
    }
    return Lower(name);
}

// The tags are in order, each a '<' to a '>' of the page, their text (of a script, say) after
// them. Returns the script elements that load a bar's "nav.js" by their src, closed ones only,
// as the browser reads their addresses.
std::size_t CheckTagsAndCountBars(const std::string& page)
{
    std::size_t last = 0, bars = 0;
    bool open = false;  // a bar's script element whose end tag comes next
    ScanHtmlTags(page.data(), page.size(), [&](const HtmlTag& tag) {
        if (open && tag.endTag && tag.name == "script")
            ++bars;
        open = false;
        if (tag.start < last || tag.end <= tag.start || tag.end > page.size() || page[tag.start] != '<' ||
            page[tag.end - 1] != '>' || tag.name.empty())
            __builtin_trap();
        last = tag.end;
        if (tag.textEnd > 0) {
            if (tag.textStart != tag.end || tag.textEnd < tag.textStart || tag.textEnd > page.size())
                __builtin_trap();
            last = tag.textEnd;
        }
        const HtmlAttribute* src = tag.Find("src");
        if (!tag.endTag && tag.name == "script" && tag.Find("barwright") && src)
            open = LoadedFileName(src->value) == "nav.js";
        return true;
    });
    return bars;
}

// Whether a script's text writes a tag that loads "nav.js": a src="..." in it whose address the
// browser resolves to that file. The address is read as an attribute's is: the tag the text
// writes is parsed, and its percent-escapes undone, when it runs.
bool TextLoadsNavJs(const std::string& text)
{
    const std::string lower = Lower(text);
    for (std::size_t at = lower.find("src=\""); at != std::string::npos; at = lower.find("src=\"", at + 5)) {
        const std::size_t end = text.find('"', at + 5);
        if (end == std::string::npos)
            break;
        if (LoadedFileName(text.substr(at + 5, end - at - 5)) == "nav.js")
            return true;
    }
    return false;
}

// A bar's script element without a src whose text names "nav.js" (as the snippet an HTML
// editor keeps does): literally, or by an address that loads it.
bool HasEditorForm(const std::string& page)
{
    bool found = false;
    ScanHtmlTags(page.data(), page.size(), [&](const HtmlTag& tag) {
        if (tag.endTag || tag.name != "script" || !tag.Find("barwright") || tag.Find("src"))
            return true;
        const std::string text = page.substr(tag.textStart, tag.textEnd - tag.textStart);
        found = Lower(text).find("nav.js") != std::string::npos || TextLoadsNavJs(text);
        return !found;
    });
    return found;
}

}  // namespace

BW_FUZZ_TARGET(htmlpage)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::size_t barsBefore = CheckTagsAndCountBars(page);
    const std::size_t at = FindBodyContentStart(page.data(), page.size());
    if (at != std::string::npos) {
        // Just past a '>', after a "<body" that is the whole of a tag's name.
        if (at == 0 || at > page.size() || page[at - 1] != '>')
            __builtin_trap();
        bool bodyTag = false;
        for (std::size_t i = 0; i + 5 < at && !bodyTag; ++i) {
            const char next = page[i + 5];
            bodyTag = Lower(page.substr(i, 5)) == "<body" &&
                      (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f' || next == '/' ||
                       next == '>');
        }
        if (!bodyTag)
            __builtin_trap();
    }
    // The page list's reader finds the bar where its script's address is just "nav.js".
    if (PageHasBarScript(page, "nav.js") && barsBefore == 0 && !HasEditorForm(page))
        __builtin_trap();

    const std::string path = fuzz::WriteTempFile("page.htm", data, size);
    const char snippet[] = "<script barwright src=\"nav.js\"></script>";
    InsertResult why = InsertResult::kInserted;
    const bool inserted = InsertSnippetIntoPage(fuzz::ProgramPath(path).c_str(), snippet, &why);
    const std::string after = ReadBack(path);
    if (!inserted) {
        if (after != page)
            __builtin_trap();  // a refused page is untouched
        return;
    }
    if (at == std::string::npos)
        __builtin_trap();
    // One snippet of the bar, which the page list finds.
    if (CheckTagsAndCountBars(after) != 1 || !PageHasBarScript(after, "nav.js"))
        __builtin_trap();
    if (after == page)
        return;  // it held just this snippet already
    // Put in after the body tag with the page's bytes around it when the page held no snippet of
    // the bar, in place of the earlier one when it did (an HTML editor's form, which names the
    // script in its text, may be either).
    const std::string head = page.substr(0, at) + snippet, tail = page.substr(at);
    const std::size_t lineEnd = after.size() - std::min(after.size(), head.size() + tail.size());
    const bool atBody = after.size() >= head.size() + tail.size() && (lineEnd == 1 || lineEnd == 2) &&
                        after.compare(0, head.size(), head) == 0 &&
                        after.compare(after.size() - tail.size(), std::string::npos, tail) == 0;
    if (barsBefore > 0 ? atBody : !atBody && !HasEditorForm(page))
        __builtin_trap();
}
