/*
 * Drives BuildLaunchCommandLine, DocumentFolder and IsLiveDocumentPath with tables of plain
 * strings. The command-line cases start from one filled request, change a few of its fields and
 * compare the complete line, so a moved blank or a reordered switch fails as surely as a wrong
 * value. The two path tables mix quoted, unquoted and half-quoted input, since a request holds its
 * document path with the quotes on.
 */
#include "integration/LaunchCommandLine.h"

#include <gtest/gtest.h>

using namespace integration;

namespace {

// Fields not set here keep the defaults of LaunchRequest. The "plain" case relies on those
// defaults adding no snippet, colour, type or update piece to the line.
LaunchRequest BaseRequest()
{
    LaunchRequest r;
    r.programPath = "C:\\Program Files\\Quor\\Barwright.exe";
    // Written as a signed decimal number: -5 gives /hwnd:-5, while 0 leaves the switch out.
    r.hostWindow = 196754;
    r.resultPath = "C:\\Temp\\TW1A.tmp";
    // This value brings its own quotes, unlike the two paths above. The expected lines hold one
    // pair around it, so the builder must not add a second.
    r.docPath = "\"C:\\Sites\\index.htm\"";
    r.editorName = "Quor Bar Wright FrontPage Add-in";
    return r;
}

}  // namespace

TEST(LaunchCommandLine, PiecesInOrderWithEveryValueQuotedForTheRuntimeSplit)
{
    // The blank after the program is part of this piece and each switch starts with a blank of its
    // own, so a line without a snippet has two blanks before its first switch.
    const std::string program = "\"C:\\Program Files\\Quor\\Barwright.exe\" ";
    // The editor switch closes the line. It stays as /editor:"" when the name is empty, which is
    // why that case spells out its ending instead of using this one.
    const std::string tail = " /editor:\"Quor Bar Wright FrontPage Add-in\"";
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(LaunchRequest&);
        std::string expected;
    };
    const Case cases[] = {
        {"plain", [](LaunchRequest&) {},
         program + " /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\"" + tail},
        {"snippet in single quotes", [](LaunchRequest& r) { r.snippetId = "'Menus (Project)\\Home.qtw'"; },
         program + "\"Menus (Project)\\Home.qtw\" /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\"" + tail},
        {"snippet without quotes", [](LaunchRequest& r) { r.snippetId = "a\\b.qtw"; },
         program + "\"a\\b.qtw\" /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\"" + tail},
        {"snippet missing its closing quote", [](LaunchRequest& r) { r.snippetId = "\"a\\b.qtw"; },
         program + "\"a\\b.qtw\" /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\"" + tail},
        // A lone backslash (the identifier of a graphic without a style file) must not escape
        // the closing quote.
        {"snippet of a lone backslash", [](LaunchRequest& r) { r.snippetId = "'\\'"; },
         program + "\"\\\\\" /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\"" + tail},
        {"no window, no document, update", [](LaunchRequest& r) { r.hostWindow = 0; r.docPath.clear(); r.update = true; },
         program + " /result:C:\\Temp\\TW1A.tmp -update" + tail},
        {"folder ending in a backslash", [](LaunchRequest& r) { r.docPath = "\"C:\\Sites\\\""; },
         program + " /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\\\\"" + tail},
        {"temporary folder with blanks", [](LaunchRequest& r) { r.resultPath = "C:\\Documents and Settings\\Temp\\TW2.tmp"; },
         program + " /hwnd:196754 /result:\"C:\\Documents and Settings\\Temp\\TW2.tmp\" /docpath:\"C:\\Sites\\index.htm\"" + tail},
        {"colour and type 0", [](LaunchRequest& r) { r.backgroundColour = "#FF8000"; r.graphicType = 0; },
         program + " /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\" /bgcolour:#FF8000 /gfxtype:0" + tail},
        {"colour that would break out", [](LaunchRequest& r) { r.backgroundColour = "red\" /x:1"; r.graphicType = -1; },
         program + " /hwnd:196754 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\" /bgcolour:\"red\\\" /x:1\"" + tail},
        {"negative window and empty editor", [](LaunchRequest& r) { r.hostWindow = -5; r.editorName.clear(); },
         program + " /hwnd:-5 /result:C:\\Temp\\TW1A.tmp /docpath:\"C:\\Sites\\index.htm\" /editor:\"\""},
    };
    for (const Case& c : cases) {
        // A fresh request for each case, so that one case's change does not reach the next.
        LaunchRequest request = BaseRequest();
        c.change(request);
        EXPECT_EQ(BuildLaunchCommandLine(request), c.expected) << c.name;
    }
}

// The folder whose existence the module checks before it takes a document path.
TEST(LaunchCommandLine, TheDocumentsFolder)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    // A root keeps its backslash, because C: alone would mean the current folder of that drive:
    // C:\p.htm gives C:\, but C:\Sites\index.htm gives C:\Sites. A path ending in a backslash is
    // itself the folder, a forward slash separates too, and a path without a separator gives an
    // empty folder.
    const Case cases[] = {
        {"\"C:\\Sites\\index.htm\"", "C:\\Sites"}, {"C:\\My Sites\\", "C:\\My Sites"},
        {"C:\\p.htm", "C:\\"},                     {"\"C:\\a b/p.htm\"", "C:\\a b"},
        {"\\\\server\\share\\p.htm", "\\\\server\\share"}, {"\\p.htm", "\\"},
        {"p.htm", ""},                             {"\"\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentFolder(c.path), c.folder) << c.path;
}

TEST(LaunchCommandLine, LivePagesAreRecognisedInAnyCaseWithOrWithoutQuote)
{
    struct Case {
        const char* path;
        bool live;
    };
    // The scheme must stand at the start, after at most an opening quote, and include its colon.
    // So "HtTp: passes without slashes, https without a colon fails, and C:\http:\x fails because
    // the scheme comes later.
    const Case cases[] = {
        {"\"http://site/index.htm\"", true}, {"HTTP://site", true},   {"\"HtTp:", true},
        {"\"C:\\http:\\x\"", false},         {"\"http\"", false},     {"", false},
        {"\"", false},                       {"ftp://site", false},
        {"https://site/index.htm", true},     {"\"HTTPS://site/\"", true}, {"\"hTtPs:", true},
        {"https", false},                     {"\"https\"", false},  {"C:\\https:\\x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLiveDocumentPath(c.path), c.live) << c.path;
}
