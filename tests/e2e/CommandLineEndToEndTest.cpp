// The program's own command line, under Wine, as an HTML editor or a user starts it: a damaged
// style file of any size is refused at once by its own name (not by the working copy's), and a
// graphic type that is no kind of graphic is refused in words; either way the program goes on to
// its window.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "tests/e2e/ProgramSession.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace command_line_e2e {
using namespace e2e;
namespace {

// The message box of the process once it holds its text, or null once the program ends or makes
// no progress for the bound.
HWND WaitForTheBox(ProgramProcess& program)
{
    HWND box = nullptr;
    bwtest::WaitFollowingProgress(
        [&] {
            box = FindWindowOf(program.Id(), [](HWND w) {
                return GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr && !ItemText(w, IDC_MSGBOX_TEXT).empty();
            });
            return box || WaitForSingleObject(program.Handle(), 0) == WAIT_OBJECT_0;
        },
        {{program.Handle()}, nullptr}, 60000, nullptr, 20);
    return box;
}

// A box's text without the blank it puts after every backslash (so that a path wraps).
std::string WithoutWrapBlanks(std::string text)
{
    for (std::size_t at = text.find("\\ "); at != std::string::npos; at = text.find("\\ ", at + 1))
        text.erase(at + 1, 1);
    return text;
}

bool WriteDamaged(const std::string& path, const std::string& first, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << first;
    const std::string block(1 << 20, 'x');
    for (std::size_t written = first.size(); out && written < size; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
    return static_cast<bool>(out);
}

// Starts the program with arguments; answers the text of the box it shows (its wrapping blanks
// taken out) and how long after the start the box came, once the program has gone on to its main
// window and been closed. "" when no box came.
std::string BoxOfAStart(const SiteProgramRoot& root, const std::string& arguments, DWORD* milliseconds)
{
    const DWORD start = GetTickCount();
    ProgramProcess program(root.Root(), false, false, arguments);
    EXPECT_TRUE(program.Started()) << arguments;
    HWND box = WaitForTheBox(program);
    *milliseconds = GetTickCount() - start;
    if (!box)
        return "";
    const std::string text = WithoutWrapBlanks(ItemText(box, IDC_MSGBOX_TEXT));
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    HWND window = program.WaitForMainWindow();
    EXPECT_TRUE(window) << arguments << ": no main window after the box";
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << arguments;
    return text;
}

}  // namespace

TEST(CommandLineEndToEnd, ADamagedStyleFileAndAGraphicTypeOfNoKindAreRefusedInWords)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-command-line-root");
    ASSERT_EQ("", own.Ready());
    // A first start registers the outside components (and makes the library).
    ASSERT_EQ("", StartOnceAndClose(own.Root()));

    // Two damaged style files whose first line is no style file's, one of a line and one of
    // 60 MB: the box names each by its own path, never by a working copy's. The time from the
    // start to the box is reported beside the small file's: what the size costs.
    const std::string small = own.Site() + "Broken Small.qtw", large = own.Site() + "Broken Large.qtw";
    ASSERT_TRUE(WriteDamaged(small, "Menu\r\nGraphicType : 3\r\n", 0));
    ASSERT_TRUE(WriteDamaged(large, "Menu\r\n", std::size_t(60) << 20));
    const std::string copies = ProgramProcess::WorkingCopiesFolder();
    DWORD times[2] = {};
    const std::string* files[2] = {&small, &large};
    for (int i = 0; i < 2; ++i) {
        const std::string& file = *files[i];
        const std::string text = BoxOfAStart(own, "\"" + file + "\"", &times[i]);
        ASSERT_FALSE(text.empty()) << file << ": no word of the damaged file";
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_NE(text.find("damaged"), std::string::npos) << text;
        EXPECT_EQ(text.find("~ast"), std::string::npos) << text;
        if (!copies.empty()) {
            EXPECT_EQ(text.find(copies), std::string::npos) << text;
        }
    }
    std::printf("start to the damaged style file's box: %lu ms for one line, %lu ms for 60 MB\n",
                static_cast<unsigned long>(times[0]), static_cast<unsigned long>(times[1]));
    ::testing::Test::RecordProperty("damaged_style_box_ms_small", static_cast<int>(times[0]));
    ::testing::Test::RecordProperty("damaged_style_box_ms_60MB", static_cast<int>(times[1]));

    // A graphic type out of range starts no graphic: the start says so and shows its start page.
    DWORD ignored = 0;
    const std::string text = BoxOfAStart(own, "/gfxtype:32767", &ignored);
    EXPECT_NE(text.find("graphic type 32767, which is no kind of graphic"), std::string::npos) << text;

    DeleteFileA(small.c_str());
    DeleteFileA(large.c_str());
}

}  // namespace command_line_e2e
