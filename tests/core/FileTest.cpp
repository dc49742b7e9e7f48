/*
 * Checks CFile and CStdioFile on real files: the conversion of line ends in text mode, what the
 * open modes allow, the position after mixed reads and writes, and file status. Tests get their
 * file names from the fixture's Path, which also books each file for removal. WriteBytes and
 * ReadBytes prepare and inspect content through plain CFile objects, so the line ends that
 * CStdioFile really wrote stay visible.
 */
#include "framework/core/CFile.h"
#include "framework/core/CStdioFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each test works on files of its own in the working directory and removes them.
class FileTest : public ::testing::Test {
protected:
    // The running test's name is part of the file name, as in core_OpenModes_modes.bin, so tests
    // don't touch each other's files. Removing the file at once clears what an interrupted run may
    // have left, and OpenModes relies on that absence.
    CString Path(const char* name)
    {
        CString path;
        path.Format("core_%s_%s", ::testing::UnitTest::GetInstance()->current_test_info()->name(), name);
        m_paths.push_back(path);
        std::remove(path);
        return path;
    }
    // Runs after the test body has returned, when its local file objects are destroyed and their
    // files closed; Windows may refuse to remove a file that is still open.
    void TearDown() override
    {
        for (const CString& path : m_paths)
            std::remove(path);
    }
    // gtest's ASSERT macros need a function returning void. A failure here leaves only this
    // helper, and the calling test goes on.
    static void WriteBytes(LPCTSTR path, const std::string& bytes)
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    // A missing file gives "<missing>", so it can't be mistaken for an empty one, which gives "".
    static std::string ReadBytes(LPCTSTR path)
    {
        CFile file;
        if (!file.Open(path, CFile::modeRead))
            return "<missing>";
        std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
        // Cuts the text to the count Read returned, so a short read shows as a difference and not
        // as trailing NULs.
        bytes.resize(file.Read(&bytes[0], static_cast<UINT>(bytes.size())));
        return bytes;
    }

    std::vector<CString> m_paths;
};

TEST_F(FileTest, TextModeWritesAndReadsCrLf)
{
    const CString path = Path("lines.txt");
    {
        // The inner scope closes the file, so that everything written is on disk before ReadBytes
        // opens it again.
        CStdioFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText));
        file.WriteString("first\nsecond\n\n");
        file.WriteString("last");
    }
    EXPECT_EQ(ReadBytes(path), "first\r\nsecond\r\n\r\nlast");

    CStdioFile file(path, CFile::modeRead | CFile::typeText);
    std::vector<std::string> lines;
    // An empty line is still a success with empty text, so the loop ends only at the end of the
    // file. The last line counts though no line feed follows it.
    for (CString line; file.ReadString(line);)
        lines.push_back(static_cast<LPCTSTR>(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last"}));
    // Starts with text to show that a failed ReadString empties its argument.
    CString after("x");
    EXPECT_FALSE(file.ReadString(after));
    EXPECT_TRUE(after.IsEmpty());
}

TEST_F(FileTest, TextModeReadTable)
{
    // Only a CR directly before an LF is dropped in text mode: "c\rd" keeps its CR, and "\r\r\n"
    // leaves one. Binary mode still splits at the LF but leaves the CR on the line. An empty file
    // gives no lines, not one empty line.
    struct Case {
        std::string bytes;
        UINT textMode;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc\rd\r\n", CFile::typeText, {"a", "b", "c\rd"}},
        {"a\r\nb", CFile::typeBinary, {"a\r", "b"}},
        {"\r\r\n\n", 0 /* text by default */, {"\r", ""}},
        {std::string("n\0l\r\n", 5), CFile::typeText, {std::string("n\0l", 3)}},
        {"", CFile::typeText, {}},
    };
    const CString path = Path("table.txt");
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        CStdioFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead | c.textMode));
        std::vector<std::string> lines;
        // Built with the counted length, as one of the cases has a NUL inside the line.
        for (CString line; file.ReadString(line);)
            lines.push_back(std::string(static_cast<LPCTSTR>(line), static_cast<std::size_t>(line.GetLength())));
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }

    // The buffer form keeps the line feed and splits lines longer than the buffer.
    WriteBytes(path, "abcdef\r\nxy");
    CStdioFile file(path, CFile::modeRead);
    // Five bytes hold four characters and the terminator, so "abcdef" arrives as "abcd" and then
    // "ef" with its line feed.
    char buffer[5];
    std::vector<std::string> pieces;
    while (file.ReadString(buffer, sizeof buffer) != nullptr)
        pieces.push_back(buffer);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "ef\n", "xy"}));

    // Read in text mode folds CR LF even where it straddles two reads.
    file.SeekToBegin();
    std::string text;
    char two[2];
    // The converted text has nine characters, so at least one read returns fewer than two;
    // appending n keeps stale bytes out.
    for (UINT n; (n = file.Read(two, 2)) > 0;)
        text.append(two, n);
    EXPECT_EQ(text, "abcdef\nxy");
}

TEST_F(FileTest, OpenModes)
{
    const CString path = Path("modes.bin");
    CFileException error;
    CFile file;
    // Open reports failure by its return value and fills in the exception object it is given; the
    // constructor further down throws instead.
    EXPECT_FALSE(file.Open(path, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_strFileName, path);
    EXPECT_FALSE(file.Open(path, CFile::modeWrite));  // no modeCreate: must exist
    EXPECT_FALSE(file.Open("", CFile::modeRead));
    EXPECT_FALSE(file.IsOpen());

    WriteBytes(path, "0123456789");
    // modeNoTruncate keeps the old content although modeCreate is set. Writing starts at 0, so
    // "ab" replaces "01" and the length stays 10.
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(file.GetPosition(), 0u);
    file.Write("ab", 2);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.SeekToEnd(), 10u);
    file.Write("!", 1);
    CFileStatus open;
    ASSERT_TRUE(file.GetStatus(open));  // counts what is still buffered
    EXPECT_EQ(open.m_size, 11u);
    file.Close();
    EXPECT_EQ(ReadBytes(path), "ab23456789!");

    ASSERT_TRUE(file.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    // The write must land at offset 3, where the caller's reading stopped, even if more was
    // buffered: "ab23456789!" becomes "ab2XY56789!".
    file.Write("XY", 2);  // straight after a read
    // Two before the end of 11 bytes is 9, so the next read asks for four bytes and gets the two
    // that are left. At the end Read returns 0 and does not throw.
    EXPECT_EQ(file.Seek(-2, CFile::end), 9u);
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "9!");
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    file.Close();
    EXPECT_EQ(ReadBytes(path), "ab2XY56789!");

    // Without modeNoTruncate, modeCreate empties an existing file even if nothing is written.
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    file.Close();
    EXPECT_EQ(ReadBytes(path), "");

    // The exception is thrown as a pointer and outlives the catch block, so it can be examined
    // here; whoever catches it must call Delete when done.
    CFileException* thrown = nullptr;
    try {
        CFile missing(Path("missing.bin"), CFile::modeRead);
    } catch (CFileException* e) {
        thrown = e;
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->m_cause, CFileException::fileNotFound);
    char message[128];
    EXPECT_TRUE(thrown->GetErrorMessage(message, sizeof message));
    thrown->Delete();
}

TEST_F(FileTest, Status)
{
    const CString path = Path("status.bin");
    WriteBytes(path, "0123456789");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_EQ(status.m_size, 10u);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    const CString fullName(status.m_szFullName);
    // The status holds a full path: longer than the relative name it was asked for, and ending
    // with it.
    EXPECT_GT(fullName.GetLength(), path.GetLength());
    EXPECT_EQ(fullName.Right(path.GetLength()), path);
    EXPECT_NE(status.m_mtime.GetTime(), 0);

    // Only the modification time changes; the other values are written back as read.
    const CTime stamp(2001, 6, 15, 12, 30, 10);
    status.m_mtime = stamp;
    CFile::SetStatus(path, status);
    CFileStatus after;
    ASSERT_TRUE(CFile::GetStatus(path, after));
    // The time must come back exact to the second, while size and attributes stay as they were.
    EXPECT_EQ(after.m_mtime, stamp);
    EXPECT_EQ(after.m_size, 10u);
    EXPECT_EQ(after.m_attribute, status.m_attribute);

    CFileStatus folder;
    ASSERT_TRUE(CFile::GetStatus(".", folder));
    EXPECT_NE(folder.m_attribute & CFile::directory, 0);
    // An absent file and an empty name both return FALSE; GetStatus does not throw for them.
    EXPECT_FALSE(CFile::GetStatus(Path("absent.bin"), folder));
    EXPECT_FALSE(CFile::GetStatus("", folder));
}

}  // namespace
