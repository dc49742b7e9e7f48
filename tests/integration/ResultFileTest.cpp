/*
 * Covers two small text formats: the result file with its key=value lines, and the request note
 * that names one result file. Parsing is tested mainly on strings, and one test sends the same
 * format through an open file. For notes, names and texts are built from an identifier and then
 * read back, so the writing and reading sides are held to each other. Damaged or mismatched input
 * must give an empty answer.
 */
#include "integration/ResultFile.h"
#include "tests/ScratchFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace integration;

TEST(ResultFile, ReadsTheThreeKeysAndIgnoresTheRest)
{
    struct Case {
        const char* name;
        std::string text;
        // A null pointer and "" differ here: null means the key was not taken, "" that it was
        // taken with an empty value.
        const char* snippet;  // nullptr: key not taken
        const char* preview;
        const char* live;
    };
    // Values come back exactly as written, with the outer quotes and the \/ pairs still in them.
    const std::string img = "\"<img src=\"file:\\/\\/\\/C:/Sites/nav.gif\" editor=\"barwright\" border=\"0\">\"";
    // The longest value kept; one character more and the value is dropped, not cut.
    const std::string longest(1023, 'v');
    // Blanks are skipped before the key and after the equals sign, but one between key and equals
    // sign makes the key unknown. An over-long line must be passed over up to its end, or its
    // remainder would be read as a line of its own. The zero-byte text is built with its length,
    // 15, because a string made from the pointer alone would stop at the zero.
    const Case cases[] = {
        {"as Barwright writes it",
         "SnippetID=\"Menus (Project)\\Home.qtw\"\nPreviewHTML=" + img + "\nLiveHTML=" + img + "\n",
         "\"Menus (Project)\\Home.qtw\"", img.c_str(), img.c_str()},
        {"CR LF lines", "SnippetID=\"a\"\r\nPreviewHTML=\"p\"\r\nLiveHTML=\"l\"\r\n", "\"a\"", "\"p\"", "\"l\""},
        {"keys in any case, blanks before key and value", "  snippetid= \"a\"\n\tLIVEhtml=\t\"l\"", "\"a\"", nullptr, "\"l\""},
        {"unknown keys and blank lines", "\n\nOther=\"x\"\nLiveHTML=\"l\"\n\n", nullptr, nullptr, "\"l\""},
        {"a line without equals sign does not swallow the next", "garbage\nLiveHTML=\"l\"\n", nullptr, nullptr, "\"l\""},
        {"blank after the key is part of the key", "LiveHTML =\"l\"\n", nullptr, nullptr, nullptr},
        {"last of a repeated key wins", "LiveHTML=\"1\"\nLiveHTML=\"2\"\n", nullptr, nullptr, "\"2\""},
        {"empty value is taken", "LiveHTML=\n", nullptr, nullptr, ""},
        {"empty file", "", nullptr, nullptr, nullptr},
        {"value keeps trailing blanks and equals signs", "LiveHTML=\"a=b\"  \n", nullptr, nullptr, "\"a=b\"  "},
        {"value longest kept", "LiveHTML=" + longest, nullptr, nullptr, longest.c_str()},
        {"over-long value is dropped, the next line still read",
         "LiveHTML=" + std::string(1024, 'v') + "\nPreviewHTML=\"p\"\n", nullptr, "\"p\"", nullptr},
        {"over-long snippet identifier is dropped", "SnippetID=" + std::string(260, 's') + "\nLiveHTML=\"l\"", nullptr, nullptr, "\"l\""},
        {"over-long line is dropped whole", "LiveHTML=" + std::string(70000, 'v') + "\nLiveHTML=\"l\"\n", nullptr, nullptr, "\"l\""},
        {"over-long key", std::string(128, 'k') + "=x\nLiveHTML=\"l\"", nullptr, nullptr, "\"l\""},
        {"zero byte ends the value", std::string("LiveHTML=\"a\0b\"\n", 15), nullptr, nullptr, "\"a"},
    };
    for (const Case& c : cases) {
        const ResultFileContents read = ParseResultText(c.text);
        // The flags are checked apart from the texts, since a missing key and an empty value both
        // leave an empty string.
        EXPECT_EQ(read.hasSnippetId, c.snippet != nullptr) << c.name;
        EXPECT_EQ(read.hasPreviewHtml, c.preview != nullptr) << c.name;
        EXPECT_EQ(read.hasLiveHtml, c.live != nullptr) << c.name;
        EXPECT_EQ(read.snippetId, c.snippet ? c.snippet : "") << c.name;
        EXPECT_EQ(read.previewHtml, c.preview ? c.preview : "") << c.name;
        EXPECT_EQ(read.liveHtml, c.live ? c.live : "") << c.name;
    }
}

TEST(ResultFile, ReadsFromAFileAsFromText)
{
    test_support::ScratchFile scratch;
    std::FILE* const file = scratch.get();
    ASSERT_NE(file, nullptr);
    // The last line has no line end and must be read all the same.
    const std::string text = "SnippetID=\"s\"\r\nPreviewHTML=\"p\"\r\nLiveHTML=\"l\"";
    std::fwrite(text.data(), 1, text.size(), file);
    // Takes the position back to the start. C also requires a repositioning or flush between
    // writing to a stream and reading from it.
    std::rewind(file);
    const ResultFileContents read = ReadResultFile(file);
    EXPECT_EQ(read.snippetId, "\"s\"");
    EXPECT_EQ(read.previewHtml, "\"p\"");
    EXPECT_EQ(read.liveHtml, "\"l\"");
}

// A request's note names only the result file of its own identifier: a note cut short, damaged,
// of another request's file or of a file elsewhere that merely ends in the name names nothing,
// so the clearing of a killed editor's files never removes a file it did not make.
TEST(RequestNote, NamesOnlyTheResultFileOfItsOwnIdentifier)
{
    // Sixteen characters, digits and lower-case letters. The identifier below shows that letters
    // past f are allowed, so this is not a hexadecimal number.
    const std::string id = "0123456789abcdef";
    const std::string other = "vvvvvvvvvvvvvvvv";
    const std::string path = "C:\\Temp\\" + ResultFileName(id);
    EXPECT_EQ(ResultFileName(id), "TW-req0123456789abcdef.tmp");
    // The note's name must lead back to the identifier it was made from.
    EXPECT_EQ(RequestIdOfNoteName(RequestNoteName(id)), id);
    struct Case {
        const char* name;
        std::string text;
        // The identifier the note is read for; the path in the text must end in this identifier's
        // result file name.
        std::string noteId;
        std::string named;  // "" names nothing
    };
    const std::string whole = RequestNoteText(path);
    // The file name must follow a separator of either kind, so neither the bare name nor one with
    // an x before it is accepted. The text must match as a whole: one character missing or a
    // second result line is enough to refuse it. In the last case text and identifier agree, but
    // "1234" is no valid identifier.
    const Case cases[] = {
        {"as written", whole, id, path},
        {"forward slashes", RequestNoteText("C:/Temp/" + ResultFileName(id)), id, "C:/Temp/" + ResultFileName(id)},
        {"another request's file", RequestNoteText("C:\\Temp\\" + ResultFileName(other)), id, ""},
        {"the note of another identifier", whole, other, ""},
        {"a name ending in the file's name", RequestNoteText("C:\\Temp\\x" + ResultFileName(id)), id, ""},
        {"the bare name", RequestNoteText(ResultFileName(id)), id, ""},
        {"cut short", whole.substr(0, whole.size() - 1), id, ""},
        {"cut shorter", whole.substr(0, 20), id, ""},
        {"empty", "", id, ""},
        {"more after it", whole + "result=" + path + "\n", id, ""},
        {"another heading", "Some note\nresult=" + path + "\n", id, ""},
        {"a zero byte", RequestNoteText(std::string("C:\\Temp\\\0\\", 10) + ResultFileName(id)), id, ""},
        {"not an identifier", RequestNoteText("C:\\Temp\\" + ResultFileName("1234")), "1234", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultPathOfNote(c.text, c.noteId), c.named) << c.name;

    // Each name breaks one rule: an upper-case extension, an upper-case letter, 15 characters, 17
    // characters, no identifier, and a further extension.
    for (const std::string& name : {std::string("0123456789abcdef.TXT"), std::string("0123456789abcdeW.txt"),
                                    std::string("0123456789abcde.txt"), std::string("x0123456789abcdef.txt"),
                                    std::string(".txt"), std::string("0123456789abcdef.txt.bak")})
        EXPECT_EQ(RequestIdOfNoteName(name), "") << name;
    EXPECT_TRUE(IsRequestId(other));
    // Upper case is refused even though the digits and letters are otherwise those of the
    // identifier above.
    EXPECT_FALSE(IsRequestId("0123456789ABCDEF"));
}
