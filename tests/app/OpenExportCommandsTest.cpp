// Opening files into working copies, export names and folders, and the main dialog's key
// routing and menu commands: the working-copy steps on a fixture folder with a recording host,
// the rest as tables of cases.
#include "app/services/AppCommandLineInfo.h"
#include "tests/FileSeams.h"
#include "app/services/ExportPaths.h"
#include "app/shell/MainDialogCommands.h"
#include "framework/win/WinApp.h"
#include "app/shell/OpenFiles.h"
#include "tests/app/OpenFileFixtures.h"
#include "panels/PanelMessage.h"
#include "util/FileSystem.h"
#include "util/Registry.h"
#include "document/Options.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// gtest builds this fixture anew for each test, so a test starts with an empty folder, an empty
// log and no matching style file, and nothing one test records reaches the next.
class OpenFiles : public ::testing::Test {
protected:
    OpenFiles() : m_dir("bwopenfiles")
    {
        // The temporary folder does not exist before the first working copy.
        m_host.m_tempFolder = m_dir.Path("temp\\").c_str();
        // Starting from type 0, a 7, 3 or 12 read back after an opening must have been set by it,
        // and a 0 after a refusal shows that the record was left alone.
        m_host.m_record.SetGraphicType(0);
    }
    FixtureFolder m_dir;
    CRecordingHost m_host;
};

// The name splits at its state suffix: Home_over belongs to the bar Home, and the bar's other
// files beside it are copied along. The word added after each StyleText tells which source a
// working file came from.
TEST_F(OpenFiles, NavigationBarFileReplacesEveryWorkingFileOfTheBar)
{
    const std::string over = m_dir.Write("bars\\Home_over.qtw", StyleText(7) + "over");
    m_dir.Write("bars\\Home_off.qtw", StyleText(7) + "off");
    m_dir.Write("bars\\Home_top.qtw", StyleText(7) + "top");
    // Home has no _on or _left file, so these two leftovers of another bar have to go; if they
    // stayed, they would pass for parts of Home.
    m_dir.Write("temp\\~ast7_on.qtw", "stale state");
    m_dir.Write("temp\\~ast7_left.qtw", "stale cap");

    // The result 1 means that the file was there and was dealt with. A failed copy and a refusal
    // give 1 as well, so the folder and the log carry the real checks.
    EXPECT_EQ(OpenFileForEditing(m_host, over.c_str()), 1);
    EXPECT_EQ(m_dir.Read("temp\\~ast7_off.qtw"), StyleText(7) + "off");
    EXPECT_EQ(m_dir.Read("temp\\~ast7_over.qtw"), StyleText(7) + "over");
    EXPECT_EQ(m_dir.Read("temp\\~ast7_top.qtw"), StyleText(7) + "top");
    // A state or cap the bar does not have leaves no working file behind.
    EXPECT_FALSE(m_dir.Exists("temp\\~ast7_on.qtw"));
    EXPECT_FALSE(m_dir.Exists("temp\\~ast7_left.qtw"));
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 7);
    // The order counts: the type command goes out first and the key message (kind 7) follows it.
    EXPECT_EQ(m_host.m_log, (Log{"type", "kind 7 key 114,0"}));
}

// The working copy of the bar being edited is replaced only whole: a copy that fails on the
// way (here the disk fills on the second file) leaves every working file as it was.
TEST_F(OpenFiles, AFailedCopyKeepsTheWorkingCopyOfTheBar)
{
    const std::string over = m_dir.Write("bars\\Home_over.qtw", StyleText(7) + "over");
    m_dir.Write("bars\\Home_off.qtw", StyleText(7) + "off");
    m_dir.Write("temp\\~ast7_off.qtw", "working off");
    m_dir.Write("temp\\~ast7_over.qtw", "working over");
    m_dir.Write("temp\\~ast7_on.qtw", "working on");

    // The failure is aimed at one target path, so the other copies could still succeed. The
    // setting is static and would outlast this fixture, reaching later tests if it stayed set.
    FileSystem::SetFailingTargetForTesting(m_dir.Path("temp\\~ast7_over.qtw").c_str(), 4);
    EXPECT_EQ(OpenFileForEditing(m_host, over.c_str()), 1);
    FileSystem::SetFailingTargetForTesting("");
    EXPECT_EQ(m_dir.Read("temp\\~ast7_off.qtw"), "working off");
    EXPECT_EQ(m_dir.Read("temp\\~ast7_over.qtw"), "working over");
    // Home has no _on file, so a completed opening would have deleted this one. That it is still
    // here shows that stale files go only once the copies have succeeded.
    EXPECT_EQ(m_dir.Read("temp\\~ast7_on.qtw"), "working on");
}

// Homebar has no underscore and state at its end, so no bar name can be taken from it and no
// sibling files can be looked for. The working files already there must survive that.
TEST_F(OpenFiles, NavigationBarFileWithoutAStateSuffixDeletesNothing)
{
    const std::string bar = m_dir.Write("bars\\Homebar.qtw", StyleText(7));
    m_dir.Write("temp\\~ast7_off.qtw", "kept");
    m_dir.Write("temp\\~ast7_over.qtw", "kept too");

    EXPECT_EQ(OpenFileForEditing(m_host, bar.c_str()), 1);
    EXPECT_EQ(m_dir.Read("temp\\~ast7_off.qtw"), "kept");
    EXPECT_EQ(m_dir.Read("temp\\~ast7_over.qtw"), "kept too");
    // The log equals that of a bar that was copied: the page commands do not depend on a copy
    // having been made.
    EXPECT_EQ(m_host.m_log, (Log{"type", "kind 7 key 114,0"}));
}

TEST_F(OpenFiles, StyleFileBecomesAWritableWorkingCopy)
{
    // The source is made read-only because a plain Windows file copy carries the attribute over,
    // and a working copy that inherited it could not be saved to.
    const std::string style = m_dir.Write("Logo.qtw", StyleText(3));
    ::SetFileAttributesA(style.c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(OpenFileForEditing(m_host, style.c_str()), 1);
    // A graphic that is not a bar has a single working file named by its type alone, here type 3
    // in ~ast3.qtw, without a state suffix.
    EXPECT_EQ(m_dir.Read("temp\\~ast3.qtw"), StyleText(3));
    // For a missing file the attributes come back with all bits set, read-only among them, so this
    // check fails then too.
    EXPECT_FALSE(::GetFileAttributesA(m_dir.Path("temp\\~ast3.qtw").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 3);
    // The record keeps the path of the file the user opened, not that of the working copy.
    EXPECT_EQ(std::string(m_host.m_record.GetQTWFile()), style);
    EXPECT_EQ(m_host.m_log, (Log{"type", "kind 7 key 114,0"}));
}

// Type 3 is set and both commands go out just as after a good copy; the content of the working
// file is the one thing that tells the two apart.
TEST_F(OpenFiles, FailedCopyShowsThePreviousWorkingCopy)
{
    const std::string style = m_dir.Write("Logo.qtw", StyleText(3) + "new");
    const std::string working = m_dir.Write("temp\\~ast3.qtw", "previous");
    // Held open without sharing, the working copy cannot be replaced.
    HANDLE held = ::CreateFileA(working.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without the lock the copy would succeed and the test would show nothing, so it stops here if
    // the handle was not obtained.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    EXPECT_EQ(OpenFileForEditing(m_host, style.c_str()), 1);
    ::CloseHandle(held);
    // The handle had to be closed first: opened with share mode 0 it would block this read as
    // well, and Read would give an empty text.
    EXPECT_EQ(m_dir.Read("temp\\~ast3.qtw"), "previous");
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 3);
    EXPECT_EQ(m_host.m_log, (Log{"type", "kind 7 key 114,0"}));
}

// A damaged style file (its first line is no style file's) is refused before any working copy
// is made, by its own name and with what is wrong, and nothing else changes: no page command,
// no working copy, the record's graphic as it was. Only the first line is read: past its first
// pages the large file is locked against reading, and that changes nothing.
TEST_F(OpenFiles, ADamagedStyleFileIsRefusedByItsNameBeforeAnyCopy)
{
    const std::string notAStyle = "The file is damaged: its first line is not the first line of a style file.";
    // The text is 60 MB (62,914,560 bytes) of one letter without a line end, so a reader that
    // searched for the end of the first line without a limit would run into the locked part.
    const std::string large = m_dir.Write("Large.qtw", std::string(60u << 20, 'x'));
    // Sharing is allowed here so that the code under test can open the file; what stops it from
    // reading on is the lock on the range, not the open handle.
    HANDLE held = ::CreateFileA(large.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The lock starts at byte 4096 and covers the remaining 62,910,464 bytes. It belongs to this
    // handle, so a read through another handle fails there even in the same process.
    ASSERT_TRUE(::LockFile(held, 4096, 0, (60u << 20) - 4096, 0));
    // The path is both the file under test and the name the refusal must give. The text with a
    // zero byte is built with an explicit length, since a plain C string would end at the zero;
    // its first line starts with the right word and is still refused.
    struct Case {
        std::string path;
        std::string why;
        bool image;  // opened as the style file that made a picture
    } const cases[] = {
        {large, notAStyle, false},
        {m_dir.Write("Text.qtw", "Menu\r\nGraphicType : 3\r\n"), notAStyle, false},
        {m_dir.Write("ZeroByte.qtw", std::string("Barwright\0\r\nGraphicType : 3\r\n", 30)), notAStyle, false},
        {m_dir.Write("Empty.qtw", ""), "The file is damaged: it is empty.", false},
        {large, notAStyle, true},
    };
    const std::string picture = m_dir.Write("Large.gif", "GIF89a");
    for (const Case& c : cases) {
        // One host serves all the cases, so the log and the type are set back before each;
        // otherwise a case could pass or fail on what the one before it left.
        m_host.m_log.clear();
        m_host.m_record.SetGraphicType(0);
        if (c.image) {
            // The host answers the large file as the style file of the picture, so the refusal has
            // to name that file and not the picture that was opened.
            m_host.m_match = c.path.c_str();
            EXPECT_EQ(OpenFileForEditing(m_host, picture.c_str()), 1) << c.path;
        } else {
            EXPECT_EQ(OpenFileForEditing(m_host, c.path.c_str()), 1) << c.path;
        }
        EXPECT_EQ(m_host.m_log, (Log{"refused " + c.path + ": " + c.why})) << c.path;
        // The folder itself is checked, not a file in it: it is first made for a working copy, so
        // its absence shows that the refusal came before that step.
        EXPECT_FALSE(m_dir.Exists("temp")) << c.path;
        EXPECT_EQ(m_host.m_record.GetGraphicType(), 0) << c.path;
    }
    ::UnlockFile(held, 4096, 0, (60u << 20) - 4096, 0);
    ::CloseHandle(held);

    // A style file's first line, however it ends, opens as before.
    for (const std::string& header : {std::string("Barwright\r\n"), std::string("Trimwork\n"), std::string("barwright")}) {
        m_host.m_log.clear();
        // The third header has no line end and is the whole file, nine bytes without a type line,
        // so the end of the file must count as the end of the first line.
        const std::string style = m_dir.Write("Fine.qtw", header + (header.back() == '\n' ? "GraphicType : 3\r\n" : ""));
        EXPECT_EQ(OpenFileForEditing(m_host, style.c_str()), 1) << header;
        // A refusal returns 1 too, so the first log entry decides: it would begin with "refused"
        // instead. The rest is not compared, because one of the files names no type.
        EXPECT_EQ(m_host.m_log.front(), "type") << header;
    }
}

TEST_F(OpenFiles, StyleFileOnAnEditingPageIsApplied)
{
    const std::string style = m_dir.Write("Logo.qtw", StyleText(3));
    // With an editing page active the style goes to the graphic being edited: the host is handed
    // the original path, no working copy is made and no type command is sent.
    m_host.m_mainActive = true;

    EXPECT_EQ(OpenFileForEditing(m_host, style.c_str()), 1);
    EXPECT_FALSE(m_dir.Exists("temp\\~ast3.qtw"));
    EXPECT_EQ(m_host.m_log, (Log{"apply " + style, "kind 7 key 114,0"}));
}

// The host's match decides the way: without one the picture itself is opened as type 12, with one
// its style file is opened in its place.
TEST_F(OpenFiles, ImagesOpenThroughTheirStyleFileOrAsPhotos)
{
    const std::string image = m_dir.Write("Home_over.gif", "GIF89a");
    EXPECT_EQ(OpenFileForEditing(m_host, image.c_str()), 1);
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 12);
    // The 11 is the two number arguments, 1 and 1, written without a space between them.
    EXPECT_EQ(m_host.m_log, (Log{"open " + image + " 11", "type"}));

    // A style file with an "HTML" value makes a navigation bar whatever its type says.
    m_host.m_log.clear();
    // The text says type 0 but carries an HTML line, and the result is type 7. The state comes
    // from the file name, so Home_over becomes ~ast7_over.qtw.
    m_host.m_match = m_dir.Write("Home_over.qtw", StyleText(0, "Home")).c_str();
    EXPECT_EQ(OpenFileForEditing(m_host, image.c_str()), 1);
    EXPECT_TRUE(m_dir.Exists("temp\\~ast7_over.qtw"));
    // There is no Home_off.qtw beside the style file, so no off state is made up for it.
    EXPECT_FALSE(m_dir.Exists("temp\\~ast7_off.qtw"));
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 7);
    // Unlike a style file opened directly, one reached through its picture is not followed by the
    // key message.
    EXPECT_EQ(m_host.m_log, (Log{"type"}));

    m_host.m_log.clear();
    // The match from above is still set, so the 0 comes from the missing picture and not from the
    // lack of a style file.
    EXPECT_EQ(OpenFileForEditing(m_host, m_dir.Path("missing.gif").c_str()), 0);
    EXPECT_TRUE(m_host.m_log.empty());
}

TEST_F(OpenFiles, NewGraphicsAndTheCommandLineAction)
{
    EXPECT_EQ(StartNewGraphic(m_host, 12), 1);
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 12);
    m_host.m_mainActive = true;  // an editing page decides the type itself
    // Type 5 is asked for, but the record stays at 12 because an editing page is active; what goes
    // out is the type command.
    EXPECT_EQ(StartNewGraphic(m_host, 5), 1);
    EXPECT_EQ(m_host.m_record.GetGraphicType(), 12);
    EXPECT_EQ(m_host.m_log, (Log{"goto-import-photos", "type"}));

    // An image given for editing keeps the pages that would replace it disabled.
    m_host.m_log.clear();
    m_host.m_mainActive = false;
    const std::string image = m_dir.Write("photo.jpg", "JFIF");
    // The command line holds both a type and a file; the file is opened the same way as above, as
    // a photo.
    CAppCommandLineInfo line;
    line.m_graphicType = 12;
    line.m_strFileName = image.c_str();
    PerformCommandLineAction(m_host, line);
    // The two page messages come last, after the opening: pages 1 and 16 are each sent with 0 as
    // their enable value.
    EXPECT_EQ(m_host.m_log, (Log{"open " + image + " 11", "type", "kind 22 page 1,0", "kind 22 page 16,0"}));
}

// The save step is passed in as a function, so the test can see which path it is given without a
// bar being written.
TEST_F(OpenFiles, WorkingCopyAtClose)
{
    // Being static, this can be used by the lambda without a capture, and a lambda without
    // captures still converts to a plain function pointer.
    static std::string barPath;
    auto saveBar = [](const CString& path) {
        barPath = std::string(path);
        return true;
    };
    m_host.m_record.SetGraphicType(7);
    // The flag starts at 1 so that the 0 read further down shows that saving cleared it.
    m_host.m_record.SetTemplateFlag(1);
    // The navigation bar keeps its files even after a message box asked not to save.
    EXPECT_EQ(std::string(SaveWorkingCopyOnClose(&m_host.m_record, m_host.m_tempFolder, true, saveBar, true)),
              m_dir.Path("temp\\~ast7_off.qtw"));
    EXPECT_EQ(barPath, m_dir.Path("temp\\~ast7_off.qtw"));
    EXPECT_EQ(m_host.m_record.GetTemplateFlag(), 0);
    // Without a record there is no type to build a file name from, and the answer is an empty
    // path.
    EXPECT_TRUE(SaveWorkingCopyOnClose(nullptr, m_host.m_tempFolder, false, saveBar, false).IsEmpty());
}

TEST(ExportPaths, ExportNamesFromTheRecord)
{
    // The folder and the extension are dropped and spaces become underscores. The underscore at
    // index 9 of Christmas_Menu_Blue cuts the name, while the one at index 4 of Xmas_Menu is too
    // early to.
    const struct {
        const char* kiq;
        const char* story;
        // Goes into capability flag 0: with 1 the story text names the export even though a
        // template name is there, so Plain.kiq gives Home_Page.
        int fromStory;
        const char* expected;
    } cases[] = {
        {"C:\\T\\Christmas_Menu_Blue.kiq", "", 0, "Christmas"},  // cut at the late underscore
        {"Xmas_Menu.kiq", "", 0, "Xmas_Menu"},                   // an early underscore stays
        {"Big Red Button.kiq", "", 0, "Big_Red_Button"},
        {"Plain.kiq", "Home Page", 1, "Home_Page"},              // the text of story 0
        {"", "", 0, "Graphic"},
    };
    for (const auto& c : cases) {
        COptions record;
        record.SetKiqFileName(c.kiq);
        record.SetStoryText(c.story, 0);
        record.SetCapabilityFlag(0, c.fromStory);
        EXPECT_STREQ(MakeExportBaseName(record, false), c.expected) << c.kiq;
    }
    // Type 2 has no extension of its own, and the answer is an empty text rather than one of the
    // three formats as a default.
    for (int type : {0, 1, 4, 2})
        EXPECT_STREQ(ExportExtension(type), type == 0 ? "gif" : type == 1 ? "jpg" : type == 4 ? "png" : "") << type;
}

TEST(ExportPaths, FoldersAndNumberedFolders)
{
    FixtureFolder dir("bwexportdirs");
    // The path ends in a backslash, so folder names can be added to it directly.
    const CString root = dir.Path().c_str();
    EXPECT_STREQ(ChooseExportFolder("", root), root + "Export\\");
    // This test has not made Mine: it is enough that the parent folder exists. The answer gains
    // the closing backslash that the input lacked.
    EXPECT_STREQ(ChooseExportFolder(root + "Mine", root), root + "Mine\\");
    // A remembered folder whose parent is gone falls back to the Export folder.
    EXPECT_STREQ(ChooseExportFolder(root + "Gone\\Deeper\\", root), root + "Export\\");

    // Other3 is a neighbour with a number of its own, which has no bearing on the numbers expected
    // for Sample.
    for (const char* folder : {"Sample (Project)", "Sample7", "Other3"})
        ::CreateDirectoryA(dir.Path(folder).c_str(), nullptr);
    // The number goes before the "(Project)" ending. Digits already at the end are dropped and
    // counting starts at 1, so Sample7 gives Sample1 and not Sample8. A folder that does not exist
    // keeps its name.
    const struct {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"Sample (Project)", "Sample1 (Project)"},
        {"Sample7", "Sample1"},
        {"Missing", "Missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(CreateNumberedFolder(dir.Path(c.folder).c_str())), dir.Path(c.expected)) << c.folder;
    ::CreateDirectoryA(dir.Path("Sample1").c_str(), nullptr);
    // Sample7 is cut to Sample again; Sample1 is now taken, so the count moves on to 2.
    EXPECT_EQ(std::string(CreateNumberedFolder(dir.Path("Sample7").c_str())), dir.Path("Sample2"));
}

TEST(ExportPaths, NothingWrittenNoPathAnswered)
{
    // Without a graphic no exporter can write: the caller must not be handed a file to use.
    EXPECT_TRUE(ExportToNextFreeName().IsEmpty());
}

// ---- Keys and commands ----

struct KeyCase {
    UINT message;
    UINT key;
    // Tells whether there is a manager to pass keys to. Without one, S with Alt and F5 are left
    // unhandled.
    bool manager;
    int shiftBefore, controlBefore;
    // A message can be handled without a key being sent, as when it is swallowed; where it is not
    // handled, it goes on to the normal processing.
    bool handled, sendKey;
    // Compared where a key is sent; in the other rows the zeros are fillers.
    int expectKey, modifier;
    bool close;
    // The routing itself keeps track of Shift and Control, so its effect on both is checked in
    // each row.
    int shiftAfter, controlAfter;
};

TEST(MainDialogKeys, RoutingTable)
{
    // Bits 16 to 23 of a key message's lParam hold the scan code, and the 1 added at the call is
    // the repeat count. The route takes the code back out as 0x2A.
    const LPARAM scan = 0x2A << 16;
    // The modifier is the virtual key held down: 16 for Shift, 17 for Control, 18 for Alt. Where
    // none applies the scan code 0x2A stands in its place, except for F1 without Shift, which gets
    // 0.
    const KeyCase cases[] = {
        {WM_SYSKEYDOWN, VK_F4, true, 0, 0, true, false, 0, 0, true, 0, 0},  // Alt+F4 closes
        {WM_SYSKEYDOWN, 'M', true, 0, 0, true, true, 'M', 18, false, 0, 0},
        {WM_SYSKEYDOWN, 'S', true, 0, 0, true, true, 'S', 18, false, 0, 0},
        {WM_SYSKEYDOWN, 'S', false, 0, 0, false, false, 0, 0, false, 0, 0},  // no manager: the tail
        {WM_SYSKEYDOWN, VK_F10, true, 0, 0, true, true, VK_F10, 0x2A, false, 0, 0},
        {WM_SYSKEYDOWN, 'X', true, 0, 0, false, false, 0, 0, false, 0, 0},
        {WM_KEYDOWN, VK_CONTROL, true, 0, 0, false, false, 0, 0, false, 0, 1},  // Control alone sends nothing
        {WM_KEYDOWN, VK_SHIFT, true, 0, 0, true, true, VK_SHIFT, 0x2A, false, 1, 0},
        {WM_KEYDOWN, VK_TAB, true, 1, 0, true, true, VK_TAB, 16, false, 1, 0},
        {WM_KEYDOWN, VK_TAB, true, 0, 0, true, true, VK_TAB, 0x2A, false, 0, 0},
        {WM_KEYDOWN, 'Z', true, 0, 1, true, true, 'Z', 17, false, 0, 1},
        {WM_KEYDOWN, 'C', true, 0, 1, true, true, 'C', 17, false, 0, 1},
        {WM_KEYDOWN, 'Z', true, 0, 0, true, true, 'Z', 0x2A, false, 0, 0},
        {WM_KEYDOWN, VK_F12, true, 0, 0, true, true, VK_F12, 0x2A, false, 0, 0},
        {WM_KEYDOWN, VK_F1, true, 0, 0, true, true, VK_F1, 0, false, 0, 0},  // the help command
        {WM_KEYDOWN, VK_F1, true, 1, 0, true, true, VK_F1, 0x2A, false, 1, 0},
        {WM_KEYDOWN, 0x7C, true, 0, 0, true, false, 0, 0, false, 0, 0},  // swallowed
        {WM_KEYDOWN, 0x7C, false, 0, 0, true, false, 0, 0, false, 0, 0},
        {WM_KEYDOWN, VK_F5, false, 0, 0, false, false, 0, 0, false, 0, 0},
        {WM_KEYUP, VK_SHIFT, true, 1, 1, false, false, 0, 0, false, 0, 1},
        {WM_KEYUP, VK_CONTROL, true, 1, 1, false, false, 0, 0, false, 1, 0},
        {WM_KEYUP, VK_F5, true, 0, 0, true, false, 0, 0, false, 0, 0},
        {WM_KEYUP, VK_F11, true, 0, 0, false, false, 0, 0, false, 0, 0},
    };
    for (const KeyCase& c : cases) {
        int shift = c.shiftBefore, control = c.controlBefore;
        // The state points at the two locals, so the routing writes its changes there. It is made
        // anew for each row, and no row depends on the one before.
        CKeyRouteState state = {&shift, &control, false};
        const CKeyRoute route = RouteMainDialogKey(c.message, c.key, scan | 1, c.manager, state);
        // Rows are told apart in a failure by decimal numbers: WM_KEYDOWN with VK_TAB reads 256/9.
        // The two Tab rows share that label.
        const std::string what = std::to_string(c.message) + "/" + std::to_string(c.key);
        EXPECT_EQ(route.handled, c.handled) << what;
        EXPECT_EQ(route.sendKey, c.sendKey) << what;
        if (c.sendKey) {
            EXPECT_EQ(route.key, c.expectKey) << what;
            EXPECT_EQ(route.modifier, c.modifier) << what;
        }
        EXPECT_EQ(route.close, c.close) << what;
        EXPECT_EQ(shift, c.shiftAfter) << what;
        EXPECT_EQ(control, c.controlAfter) << what;
    }
}

TEST(MainDialogKeys, ControlASelectsTheWholeNameField)
{
    // The window lacks WS_VISIBLE, so nothing appears on the screen, and its text of eight
    // characters gives the selection end expected below.
    HWND edit = ::CreateWindowA("EDIT", "Main bar", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit);
    ::SendMessageA(edit, EM_SETSEL, 2, 2);
    // The message is built by hand and passed straight to the function, so no message loop is
    // needed.
    MSG key = {edit, WM_KEYDOWN, 'A', 1};
    EXPECT_FALSE(SelectAllInEdit(key, false));  // a plain "a" is typed
    EXPECT_TRUE(SelectAllInEdit(key, true));
    // Both start with values other than the expected ones, so a query that wrote nothing would be
    // noticed.
    DWORD start = 1, end = 0;
    ::SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(0u, start);
    EXPECT_EQ(8u, end);
    // The same key and Control state on a button is refused: the kind of window decides, not the
    // key alone.
    HWND button = ::CreateWindowA("BUTTON", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG other = {button, WM_KEYDOWN, 'A', 1};
    EXPECT_FALSE(SelectAllInEdit(other, true));
    ::DestroyWindow(button);
    ::DestroyWindow(edit);
}

TEST(MainDialogKeys, ABurstOfFontChangesGivesOneCommand)
{
    int shift = 0, control = 0;
    // Here one state serves all the messages, unlike in the routing table, because a burst is
    // recognised by what the previous message left in it.
    CKeyRouteState state = {&shift, &control, false};
    std::vector<bool> commands;
    // The first font change gives the command and the next two are absorbed. The key message ends
    // the burst, so the last font change counts as a new one.
    for (UINT message : {WM_FONTCHANGE, WM_FONTCHANGE, WM_FONTCHANGE, WM_KEYUP, WM_FONTCHANGE})
        commands.push_back(RouteMainDialogKey(message, 0, 0, true, state).fontChanged);
    EXPECT_EQ(commands, (std::vector<bool>{true, false, false, false, true}));
}

TEST(MainDialogCommands, MenuCommandsBecomePanelMessages)
{
    const struct {
        UINT id;
        int kind;
    } cases[] = {{57670, 7}, {32771, 8}, {32772, 9}, {32779, 11}, {32823, 18}, {33268, 10}};
    for (const auto& c : cases) {
        std::unique_ptr<CPanelMessage> message = MakeMenuCommandMessage(c.id);
        // The test has to stop on a null message, since the next line reads its kind.
        ASSERT_TRUE(message) << c.id;
        EXPECT_EQ(message->GetKind(), c.kind) << c.id;
    }
    auto* help = dynamic_cast<CKeyMessage*>(MakeMenuCommandMessage(57670).get());
    ASSERT_TRUE(help);
    EXPECT_EQ(help->m_key, VK_F1);
    EXPECT_EQ(help->m_modifier, 0);
    // An id that is no menu command of the dialog gives no message at all, so callers must check
    // for null.
    EXPECT_FALSE(MakeMenuCommandMessage(32800));
}

TEST(MainDialogCommands, ResetBoxesShowsTheirMessagesAgain)
{
    HKEY options = OpenOptionsKey();
    ASSERT_TRUE(options);
    // The two values have opposite senses: 1 silences the first message, 0 the second. Both start
    // out silenced, so the values read after the reset cannot be left over from before.
    SetRegDWORD(options, "SaveInfoDialog", 1);
    SetRegDWORD(options, "ShowPhotoOptionsLossWarning", 0);
    ResetDontShowAgainBoxes();
    EXPECT_EQ(GetRegDWORD(options, "ShowIEMenuWarning"), 0u);
    EXPECT_EQ(GetRegDWORD(options, "AutoSizePhoto"), 0u);
    EXPECT_EQ(GetRegDWORD(options, "SaveInfoDialog"), 0u);
    EXPECT_EQ(GetRegDWORD(options, "ShowPhotoOptionsLossWarning"), 1u);
    CloseRegKey(options);
}

}  // namespace
