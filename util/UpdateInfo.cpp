#include "util/UpdateInfo.h"

namespace {
// One line from position at, as a text-mode read gives it: up to the line feed, without the
// carriage returns before it. False at the end of the bytes.
bool NextLine(const char* data, std::size_t size, std::size_t& at, CString& line)
{
    if (at >= size)
        return false;
    std::size_t end = at;
    while (end < size && data[end] != '\n')
        ++end;
    std::size_t stop = end;
    while (stop > at && data[stop - 1] == '\r')
        --stop;
    line = CString(data + at, static_cast<int>(stop - at));
    at = end < size ? end + 1 : end;
    return true;
}
}  // namespace

bool ParseUpdateInfo(const char* data, std::size_t size, const CString& header, const CString& latestWord,
                     CString& address, CStringArray& lines, bool& latest)
{
    address.Empty();
    lines.RemoveAll();
    latest = false;
    // CString counts in ints: a file beyond that is no update information.
    if (!data || size > 0x7FFFFFFF)
        return false;
    std::size_t at = 0;
    CString first;
    if (header.IsEmpty() || !NextLine(data, size, at, first) || first != header)
        return false;
    if (!NextLine(data, size, at, address))
        return false;
    if (!latestWord.IsEmpty() && address == latestWord) {
        latest = true;
        return true;
    }
    for (CString line; NextLine(data, size, at, line);)
        lines.Add(line);
    return true;
}
