// The integration module's text helpers over the editor's strings (a path, a name, the quoted
// command line it builds): each works in place on a fixed buffer. The input is cut at its first
// newline into two texts; the buffers are heap blocks of exactly their size.
#include <cstring>
#include <string>
#include <vector>

#include "integration/ModuleText.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {
bool Exists(const std::string& path) { return path.size() % 3 == 0; }
}  // namespace

BW_FUZZ_TARGET(moduletext)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    const std::string first = input.substr(0, cut);
    const std::string second = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    for (std::size_t capacity : {std::size_t(1), std::size_t(2), first.size(), first.size() + 1, first.size() + 2,
                                 first.size() + 3, std::size_t(260)}) {
        if (capacity == 0)
            continue;
        std::vector<char> buffer(capacity);
        if (!integration::CopyToBuffer(buffer.data(), capacity, first))
            continue;
        integration::ReplaceChar(buffer.data(), '/', '\\');
        integration::EnsureQuoted(buffer.data(), capacity);
        if (std::memchr(buffer.data(), '\0', capacity) == nullptr)
            __builtin_trap();  // the text must stay terminated inside its buffer
    }
    integration::EqualsNoCase(first, second);
    integration::FindProgramBeside(first, Exists);
}
