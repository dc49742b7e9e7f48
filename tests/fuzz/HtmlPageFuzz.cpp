// The user's own page that a bar's snippet is inserted into: any bytes. The snippet goes just
// after a body start tag, the rest of the page stays byte for byte, and a page that cannot take
// it is left as it was.
#include "navbar/NavBarHTML.h"
#include "tests/fuzz/FuzzTarget.h"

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

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
           c == '_';
}

}  // namespace

BW_FUZZ_TARGET(htmlpage)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::size_t at = FindBodyContentStart(page.data(), page.size());
    if (at != std::string::npos) {
        // Just past a '>', after a "<body" that is the whole of a tag's name.
        if (at == 0 || at > page.size() || page[at - 1] != '>')
            __builtin_trap();
        bool bodyTag = false;
        for (std::size_t i = 0; i + 5 < at && !bodyTag; ++i) {
            std::string word = page.substr(i, 5);
            for (char& c : word)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            bodyTag = word == "<body" && !IsNameChar(page[i + 5]);
        }
        if (!bodyTag)
            __builtin_trap();
    }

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
    if (after == page)
        return;  // it held the snippet already
    if (at == std::string::npos || after.compare(0, at, page, 0, at) != 0 ||
        after.compare(after.size() - (page.size() - at), std::string::npos, page, at, std::string::npos) != 0)
        __builtin_trap();
}
