// Reader of the result file that Barwright writes for the HTML editor: lines of a key, an equals
// sign and a value. The module takes the keys "SnippetID", "PreviewHTML" and "LiveHTML" (in any
// letter case) and ignores every other line. A value is the rest of its line after leading
// blanks, its surrounding double quotes included; a line ending in CR LF reads as one ending
// in LF. Portable, so that it runs on the host build with the sanitizers as well.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace integration {

// Limits, in characters without the terminator: the longest key and value the module keeps,
// the snippet identifier's own buffer, and the longest line it looks at. A line that breaks a
// limit is ignored as a whole: a cut-off identifier or HTML fragment would be inserted into the
// editor's page as if it were whole.
constexpr std::size_t kResultKeyMax = 127;
constexpr std::size_t kResultValueMax = 1023;
constexpr std::size_t kResultSnippetIdMax = 259;
constexpr std::size_t kResultLineMax = 4096;

struct ResultFileContents {
    bool hasSnippetId = false;
    bool hasPreviewHtml = false;
    bool hasLiveHtml = false;
    std::string snippetId;
    std::string previewHtml;
    std::string liveHtml;
};

// Reads the whole stream; a key given twice keeps its last value.
ResultFileContents ReadResultFile(std::FILE* file);

// The same over text held in memory.
ResultFileContents ParseResultText(const std::string& text);

// ---- The request's own files ----
// Every request names its result file by an identifier of its own, drawn at random (never a
// process id, which the system gives again), and keeps a note of it in the user's data folder
// while it runs, held open so that no other request takes it meanwhile. A note that no running
// request holds is one of an editor that was killed: the next request removes the result file
// it names when that file is still empty, and the note. Nothing else is ever removed: a note
// names only a file of its own identifier's name.

// Whether text is a request's identifier: kRequestIdLength characters of [0-9a-v].
constexpr std::size_t kRequestIdLength = 16;
bool IsRequestId(const std::string& text);

// The file name of a request's result file ("TW-req" + identifier + ".tmp").
std::string ResultFileName(const std::string& requestId);

// The file name of a request's note (identifier + ".txt").
std::string RequestNoteName(const std::string& requestId);

// The identifier a note's file name carries; "" for any other name.
std::string RequestIdOfNoteName(const std::string& noteName);

// The text of a request's note, naming its result file's full path.
std::string RequestNoteText(const std::string& resultPath);

// The result file a note's text names, taken only when its file name is that of the note's own
// identifier (ResultFileName); "" for anything else: a note cut short, damaged, or not one.
std::string ResultPathOfNote(const std::string& noteText, const std::string& requestId);

}  // namespace integration
