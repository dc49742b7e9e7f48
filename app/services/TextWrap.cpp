#include "app/services/TextWrap.h"

#include <windows.h>

namespace {
bool BreaksAfter(char c)
{
    return c == '\\' || c == ' ';
}

// The width of text[from, to) without the spaces that end it: a space a line is broken after
// may run past the box's edge unseen.
int MeasureTrimmed(const std::string& text, std::size_t from, std::size_t to, const TextMeasure& measure)
{
    while (to > from && text[to - 1] == ' ')
        --to;
    return to > from ? measure(text.data() + from, (int)(to - from)) : 0;
}

// The end of the character at `at` (a double-byte character's two bytes are one).
std::size_t CharacterEnd(const std::string& text, std::size_t at, std::size_t end)
{
    if (at + 1 < end && ::IsDBCSLeadByte((BYTE)text[at]))
        return at + 2;
    return at + 1;
}

// The lines of text[from, end), a stretch without line feeds.
void WrapParagraph(const std::string& text, std::size_t from, std::size_t end, int width, const TextMeasure& measure,
                   std::vector<std::string>& lines)
{
    if (from == end) {
        lines.emplace_back();
        return;
    }
    while (from < end) {
        if (MeasureTrimmed(text, from, end, measure) <= width) {
            lines.push_back(text.substr(from, end - from));
            return;
        }
        // The last separator or space the line can be broken after with what comes before it
        // fitting the box (widths grow with the length, so the first that does not fit ends the
        // search).
        std::size_t cut = 0;
        for (std::size_t at = from; at < end; at = CharacterEnd(text, at, end)) {
            if (!BreaksAfter(text[at]))
                continue;
            if (MeasureTrimmed(text, from, at + 1, measure) > width)
                break;
            cut = at + 1;
        }
        if (cut == 0) {
            // No such place: as many characters as fit, and at least one, so that every line
            // takes something from the text.
            cut = CharacterEnd(text, from, end);
            for (std::size_t next = CharacterEnd(text, cut, end); cut < end; next = CharacterEnd(text, cut, end)) {
                if (measure(text.data() + from, (int)(next - from)) > width)
                    break;
                cut = next;
            }
        }
        lines.push_back(text.substr(from, cut - from));
        from = cut;
    }
}
}  // namespace

std::vector<std::string> WrapText(const std::string& text, int width, const TextMeasure& measure)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', from);
        std::size_t end = feed == std::string::npos ? text.size() : feed;
        if (feed != std::string::npos && end > from && text[end - 1] == '\r')
            --end;
        WrapParagraph(text, from, end, width, measure, lines);
        if (feed == std::string::npos)
            break;
        from = feed + 1;
    }
    return lines;
}
