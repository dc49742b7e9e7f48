/*
 * Turns the lines of a result file into ResultFileContents, and makes and checks the names and
 * text of a request's note. Reading from a stream and from memory share ReadLines, which cuts the
 * input into bounded lines and passes them to TakeLine. On the note side, the checking functions
 * accept only the form that the making functions produce, and answer an empty string otherwise.
 */
#include "integration/ResultFile.h"

#include "integration/ModuleText.h"

namespace integration {

namespace {

// The newline is not listed because ReadLines has already consumed it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void TakeLine(std::string line, ResultFileContents& contents)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::string::size_type start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    const std::string::size_type equals = line.find('=', start);
    // The key runs up to the first equals sign, and later ones belong to the value. Blanks before
    // the sign stay in the key, so "LiveHTML =x" matches none of the names below.
    if (equals == std::string::npos || equals - start > kResultKeyMax)
        return;
    const std::string key = line.substr(start, equals - start);
    std::string::size_type valueStart = equals + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart]))
        ++valueStart;
    std::string value = line.substr(valueStart);
    // The module's buffers end at the first zero byte: keep what they would show.
    value = value.substr(0, value.find('\0'));
    // Measured after the cut at the zero byte, so only the part that is kept counts. A line
    // refused here leaves the value of an earlier line with the same key in force.
    if (value.size() > kResultValueMax)
        return;

    if (EqualsNoCase(key, "SnippetID")) {
        if (value.size() > kResultSnippetIdMax)
            return;
        contents.snippetId = value;
        contents.hasSnippetId = true;
    } else if (EqualsNoCase(key, "PreviewHTML")) {
        contents.previewHtml = value;
        contents.hasPreviewHtml = true;
    } else if (EqualsNoCase(key, "LiveHTML")) {
        contents.liveHtml = value;
        contents.hasLiveHtml = true;
    }
}

// Feeds the lines of a character source to TakeLine, dropping lines longer than the limit
// without holding more than the limit in memory.
template <typename NextChar>
ResultFileContents ReadLines(NextChar next)
{
    ResultFileContents contents;
    std::string line;
    bool overlong = false;
    for (;;) {
        // An int, so that EOF stays apart from the byte 0xFF, which arrives as 255;
        // ParseResultText casts to unsigned char for that reason.
        const int c = next();
        if (c == EOF || c == '\n') {
            // The end of the input closes a line just as a newline does, so a last line without a
            // newline still counts.
            if (!overlong)
                TakeLine(line, contents);
            line.clear();
            overlong = false;
            if (c == EOF)
                break;
            continue;
        }
        // A line of exactly 4096 characters passes, a CR at its end included. The next character
        // sets overlong, and the rest is read and dropped up to the newline.
        if (line.size() >= kResultLineMax)
            overlong = true;
        else
            line += static_cast<char>(c);
    }
    return contents;
}

}  // namespace

ResultFileContents ReadResultFile(std::FILE* file)
{
    return ReadLines([file] { return std::fgetc(file); });
}

ResultFileContents ParseResultText(const std::string& text)
{
    std::string::size_type at = 0;
    return ReadLines([&] {
        return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF;
    });
}

namespace {

constexpr const char kResultPrefix[] = "TW-req";
constexpr const char kResultSuffix[] = ".tmp";
constexpr const char kNoteSuffix[] = ".txt";
constexpr const char kNoteHeading[] = "Barwright editor request\n";
constexpr const char kNoteResultKey[] = "result=";

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // end.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool IsRequestId(const std::string& text)
{
    if (text.size() != kRequestIdLength)
        return false;
    // Neither a dot nor a path separator gets through, so file names built from an accepted
    // identifier stay plain names.
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'v')))
            return false;
    }
    return true;
}

std::string ResultFileName(const std::string& requestId)
{
    return kResultPrefix + requestId + kResultSuffix;
}

std::string RequestNoteName(const std::string& requestId)
{
    return requestId + kNoteSuffix;
}

std::string RequestIdOfNoteName(const std::string& noteName)
{
    if (!EndsWith(noteName, kNoteSuffix))
        return std::string();
    // sizeof counts the literal's terminator, hence the minus one: a name of 20 characters less
    // the 4 of ".txt" leaves the 16 of the identifier.
    const std::string id = noteName.substr(0, noteName.size() - (sizeof kNoteSuffix - 1));
    return IsRequestId(id) ? id : std::string();
}

std::string RequestNoteText(const std::string& resultPath)
{
    return kNoteHeading + std::string(kNoteResultKey) + resultPath + "\n";
}

std::string ResultPathOfNote(const std::string& noteText, const std::string& requestId)
{
    // On a shorter text compare looks only at what is there and answers non-zero, so a note cut
    // off within its heading ends here.
    if (!IsRequestId(requestId) || noteText.compare(0, sizeof kNoteHeading - 1, kNoteHeading) != 0)
        return std::string();
    const std::string::size_type start = sizeof kNoteHeading - 1;
    const std::string::size_type end = noteText.find('\n', start);
    // Whole: its line ends, and nothing follows it.
    if (end == std::string::npos || end + 1 != noteText.size())
        return std::string();
    const std::string line = noteText.substr(start, end - start);
    if (line.compare(0, sizeof kNoteResultKey - 1, kNoteResultKey) != 0)
        return std::string();
    const std::string path = line.substr(sizeof kNoteResultKey - 1);
    // The expected name is rebuilt from the identifier rather than taken from the note, so a note
    // cannot name another request's file.
    const std::string name = ResultFileName(requestId);
    // A full path, ending in a separator and the name of this note's own result file.
    if (path.size() <= name.size() || !EndsWith(path, name))
        return std::string();
    // The size test above guarantees that a character stands before the name. Without this check a
    // file whose longer name merely ends in the expected one would pass.
    const char separator = path[path.size() - name.size() - 1];
    if (separator != '\\' && separator != '/')
        return std::string();
    // C functions would stop at a zero byte and so see a different path from the one checked here.
    if (path.find('\0') != std::string::npos)
        return std::string();
    return path;
}

}  // namespace integration
