// A Background texture with the program under Wine, as a user picks it: a new bar, the texture
// page's Background entry and a picture of its gallery clicked with the pointer, and the bar saved
// into a site. Each button's Over image then shows the Over state as the preview's hover does: the
// texture page's render (which keeps the buttons as they are) does not leave every later state
// drawn as the Off one. Such an Over image is not byte for byte the Off one (the palette's
// dithering moves a few pixels), so the images are compared as a visitor sees them.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/TextureResource.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/e2e/SavedImages.h"

#include <string>
#include <vector>

using namespace e2e;

TEST(TextureEndToEnd, BackgroundTextureKeepsTheOverImages)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite session("e2e-texture-root");
    ASSERT_EQ("", session.Open());
    const std::string& site = session.Site();
    ProgramProcess& program = session.Program();
    HWND window = session.Window();
    HANDLE process = program.Handle();

    // F6: the texture page; its first entry is the bar's Background.
    PressKey(window, VK_F6);
    HWND panel = WaitForPanel(program, window, IDC_TEXTURE_LIST, IDC_TEXTURE_GALLERY);
    ASSERT_TRUE(panel) << "F6 showed no texture page";
    HWND list = GetDlgItem(panel, IDC_TEXTURE_LIST);
    wchar_t wide[128] = L"";
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(list, LB_GETTEXTLEN, 0, 0, SMTO_NORMAL, 5000, &length) && length < 128)
        SendMessageTimeoutW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(wide), SMTO_NORMAL, 5000, &length);
    char first[128] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, first, sizeof first, nullptr, nullptr);
    ASSERT_EQ(0u, std::string(first).find("Background")) << first;
    // The entry clicked at its middle: the list shows its first entry at the top.
    Ask(list, LB_SETTOPINDEX, 0);
    RECT listArea = {};
    GetClientRect(list, &listArea);
    const int rowHeight = static_cast<int>(Ask(list, LB_GETITEMHEIGHT, 0));
    ASSERT_GT(rowHeight, 0);
    MoveTo(list, listArea.right / 2, rowHeight / 2);
    MoveTo(list, listArea.right / 2, rowHeight / 2, MOUSEEVENTF_LEFTDOWN);
    MoveTo(list, listArea.right / 2, rowHeight / 2, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(WaitUntil(process, window, [&] { return Ask(list, LB_GETCURSEL) == 0; }, 20))
        << "the click did not choose the Background entry";

    // A picture of the gallery clicked, as the mouse does it: the fill becomes a picture (Bitmap).
    // On a loaded machine the gallery may still be laying out when the click lands, and a user
    // whose click went astray clicks again: so does the test, at the item's new place.
    HWND gallery = GetDlgItem(panel, IDC_TEXTURE_GALLERY);
    ASSERT_TRUE(gallery);
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
        POINT wood = {};
        ASSERT_TRUE(WaitUntil(process, window, [&] { return FindGalleryItem(process, window, panel, gallery, "Wood", &wood); }, 300))
            << "the texture gallery shows no Wood; location line: \"" << ItemText(panel, kGalleryLocationLine) << "\"";
        MoveTo(gallery, wood.x, wood.y);
        MoveTo(gallery, wood.x, wood.y, MOUSEEVENTF_LEFTDOWN);
        MoveTo(gallery, wood.x, wood.y, MOUSEEVENTF_LEFTUP);
        taken = WaitUntil(process, window, [&] { return Ask(GetDlgItem(panel, IDC_TEXTURE_BITMAP), BM_GETCHECK) == BST_CHECKED; }, 20);
    }
    ASSERT_TRUE(taken) << "the picture was not taken as the background";

    bool asked = false;
    SaveBarIntoSite(program, window, "Textured", &asked);
    if (HasFatalFailure())
        return;

    // The bar was saved with the picture as its background.
    const std::string style = ReadText(session.Root() + "TWTemplates\\Default (Project)\\Textured_off.qtw");
    EXPECT_NE(std::string::npos, style.find("Wood.png")) << "the texture was not taken: " << style;
    // Every button's Over image shows the Over state: the library's bar lights its buttons up,
    // so most of an Over image differs visibly from the Off one; an Over image written from the
    // Off state's pixels differs in none.
    int buttons = 0;
    for (int b = 1; Exists(site + "textured_b" + std::to_string(b) + ".gif"); ++b) {
        const std::string off = site + "textured_b" + std::to_string(b) + ".gif";
        const std::string over = site + "textured_b" + std::to_string(b) + "_over.gif";
        const std::vector<std::uint32_t> offPixels = GifPixels(off), overPixels = GifPixels(over);
        ASSERT_FALSE(offPixels.empty()) << off;
        ASSERT_EQ(offPixels.size(), overPixels.size()) << over;
        EXPECT_GT(VisiblyDifferentPixels(offPixels, overPixels), static_cast<int>(overPixels.size() / 4))
            << over << " shows the Off image";
        ++buttons;
    }
    EXPECT_GT(buttons, 1);

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
