// The program's own command line as an editor or the user gives it: the values of its
// "/bgcolour:" and "/thumbnail:" switches. The input's arguments are separated by zero bytes;
// each switch's value, and each argument whole, goes through both readers.
#include "app/services/CommandLineValues.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Read(const CString& value)
{
    COLORREF colour = 0;
    if (CommandLineValues::ParseBackground(value, colour)) {
        if (colour > 0xFFFFFF)
            __builtin_trap();
        // "#rrggbb" is that colour, red first.
        if (value.GetLength() == 7 && value[0] == '#') {
            char text[8];
            std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                          unsigned((colour >> 16) & 0xFF));
            bool hex = true;
            for (int i = 1; i < 7; ++i)
                hex = hex && std::isxdigit(static_cast<unsigned char>(value[i]));
            if (hex && value.CompareNoCase(text) != 0)
                __builtin_trap();
        }
    }
    const CommandLineValues::Thumbnail thumbnail = CommandLineValues::ParseThumbnail(value);
    if (!thumbnail.hasTitle && !thumbnail.title.IsEmpty())
        __builtin_trap();
    if (thumbnail.title.GetLength() > value.GetLength())
        __builtin_trap();  // references only ever shorten the text
}

}  // namespace

BW_FUZZ_TARGET(appcommandline)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    for (const std::string& arg : args) {
        const CString text(arg.c_str());
        Read(text);
        const int colon = text.Find(':');
        if ((arg.size() > 1 && (arg[0] == '/' || arg[0] == '-')) && colon >= 0)
            Read(text.Mid(colon + 1));
    }
}
