// The main window painted whole at start-up, as a user meets it under Wine without a network: the
// automatic online check that cannot connect keeps that to itself.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "tests/e2e/ProgramSession.h"

#include <string>
#include <vector>

using e2e::Dist;
using e2e::Settle;

namespace {

std::vector<DWORD> ClientPixels(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return e2e::CopyPixels(window, 0, 0, client.right, client.bottom);
}

// The share of black pixels in the rows of the client area from top to bottom (fractions).
double BlackShare(const std::vector<DWORD>& pixels, int width, int top, int bottom)
{
    int black = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x, ++all)
            black += (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == 0;
    return all ? static_cast<double>(black) / all : 1.0;
}

// The mark the start's online check leaves on the main window once nothing more comes of it.
const char kCheckEnded[] = "BwUpdateCheckEnded";

// The program's message box, when one shows: a top-level window with the box's text.
HWND FindMessageBox(DWORD processId)
{
    return e2e::FindWindowOf(processId, [](HWND w) { return GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr; });
}

// A user's click on the middle of a control.
void ClickItem(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    RECT rect;
    GetClientRect(item, &rect);
    const int x = rect.right / 2, y = rect.bottom / 2;
    e2e::MoveTo(item, x, y);
    e2e::MoveTo(item, x, y, MOUSEEVENTF_LEFTDOWN);
    e2e::MoveTo(item, x, y, MOUSEEVENTF_LEFTUP);
}

}  // namespace

// A start whose automatic online check cannot connect: no box stands over the program, and the
// start page is painted whole (its cards in the lower half are not left black).
TEST(Repaint, AnOfflineStartShowsTheStartPageWholeAndNoBox)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", e2e::CopyProgramRoot("root-repaint-box"));
    e2e::ProgramProcess program("root-repaint-box", true);
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        // The check gives up within seconds where no server can be reached, and in any case at
        // its timeout (two minutes); a box would come up then. Once nothing more comes of the
        // check, the main window carries its end (a result it was told dealt with, a box closed,
        // before that): waited for, or a box.
        HWND box = nullptr;
        const bool ended = e2e::WaitUntil(program.Handle(), window, [&] {
            return (box = FindMessageBox(program.Id())) != nullptr || GetPropA(window, kCheckEnded) != nullptr;
        }, 150);
        EXPECT_TRUE(ended) << "the start's online check did not end";
        EXPECT_EQ(nullptr, box) << e2e::ItemText(box, IDC_MSGBOX_TEXT);
        if (box)
            ClickItem(box, IDC_MSGBOX_BUTTON1);
        Settle(program.Handle(), window);
        // The page paints its lower half once its pictures are made: waited for, within the bound.
        RECT client;
        GetClientRect(window, &client);
        std::vector<DWORD> pixels;
        const auto lowerHalfBlack = [&] {
            pixels = ClientPixels(window);
            return pixels.size() != static_cast<size_t>(client.right) * client.bottom ||
                   BlackShare(pixels, client.right, client.bottom / 2, client.bottom) >= 0.2;
        };
        e2e::WaitUntil(program.Handle(), window, [&] { return !lowerHalfBlack(); }, 20);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(client.right) * client.bottom);
        EXPECT_LT(BlackShare(pixels, client.right, client.bottom / 2, client.bottom), 0.2)
            << "the start page's lower half is black";
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}
