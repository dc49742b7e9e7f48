// The path combo draws its rows whole: under Wine a row's text was clipped to a measured width
// one pixel short of what is drawn for words with an 'f' or a 'w', so the folder "full" showed
// as "ful".
#include "gallery/PathCombo.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 180, kHeight = 20;

// The columns that hold ink in a white picture: first and last, or -1 when none.
std::pair<int, int> InkColumns(const std::vector<std::uint32_t>& pixels)
{
    int first = -1, last = -1;
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y)
            if ((pixels[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF) != 0xFFFFFF) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A white picture drawn by draw into a memory device context with the font selected.
template <class Draw>
std::vector<std::uint32_t> Picture(HFONT font, Draw draw)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB};
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    HGDIOBJ oldFont = ::SelectObject(memory, font);
    RECT all = {0, 0, kWidth, kHeight};
    ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetTextColor(memory, RGB(0, 0, 0));
    ::SetBkMode(memory, TRANSPARENT);
    draw(memory);
    ::GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * sizeof(std::uint32_t));
    ::SelectObject(memory, oldFont);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return pixels;
}

TEST(PathComboRows, ShowTheirWholeText)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 250, nullptr, nullptr));
    CPathCombo combo;
    ASSERT_TRUE(combo.Create(&parent, 1, kWidth, 200));
    // The dialogs' size of text: where the measure falls short.
    HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
    combo.GetCombo().SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const char* const names[] = {"full", "wall", "fill", "Export"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(combo.GetCombo().InsertItem(i, names[i], -1, 0), i);

    for (int i = 0; i < 4; ++i) {
        // The word as the font draws it, with nothing to clip it.
        const auto whole = InkColumns(Picture(font, [&](HDC dc) { ::TextOutA(dc, 0, 2, names[i], (int)std::strlen(names[i])); }));
        ASSERT_GE(whole.first, 0) << names[i];
        for (UINT state : {static_cast<UINT>(ODS_COMBOBOXEDIT), 0u}) {
            const auto row = InkColumns(Picture(font, [&](HDC dc) {
                DRAWITEMSTRUCT item = {};
                item.CtlType = ODT_COMBOBOX;
                item.CtlID = 1;
                item.itemID = static_cast<UINT>(i);
                item.itemAction = ODA_DRAWENTIRE;
                item.itemState = state;
                item.hwndItem = combo.GetCombo().GetComboBoxCtrl();
                item.hDC = dc;
                item.rcItem = {0, 0, kWidth, kHeight};
                combo.GetCombo().SendMessage(WM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&item));
            }));
            ASSERT_GE(row.first, 0) << names[i] << " drew nothing";
            EXPECT_EQ(row.second - row.first, whole.second - whole.first) << names[i] << " is cut";
        }
    }
    combo.GetCombo().DestroyWindow();
    ::DeleteObject(font);
    parent.DestroyWindow();
}

// The pixels of one 16 x 16 image of an image list drawn on white.
std::vector<std::uint32_t> ImagePixels(HIMAGELIST images, int index)
{
    return Picture(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)), [&](HDC dc) {
        ::ImageList_Draw(images, index, dc, 0, 0, ILD_NORMAL);
    });
}

// An icon as the combo's image list would draw it: added to a list of the same kind.
std::vector<std::uint32_t> IconPixels(HICON icon)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
    ImageList_SetBkColor(list, RGB(255, 255, 255));
    ImageList_AddIcon(list, icon);
    std::vector<std::uint32_t> pixels = ImagePixels(list, 0);
    ImageList_Destroy(list);
    ::DestroyIcon(icon);
    return pixels;
}

HICON SystemIcon(const char* path, DWORD attributes, UINT flags)
{
    SHFILEINFOA info = {};
    ::SHGetFileInfoA(path, attributes, &info, sizeof info, flags | SHGFI_ICON | SHGFI_SMALLICON);
    return info.hIcon;
}

HICON DesktopIcon()
{
    LPITEMIDLIST desktop = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop)))
        return nullptr;
    HICON icon = SystemIcon(reinterpret_cast<LPCSTR>(desktop), 0, SHGFI_PIDL);
    ::CoTaskMemFree(desktop);
    return icon;
}

// Folders, the fixed drive and the desktop show the system's own icons for them: never a page,
// the window's icon or another place's icon taken by its number in the system's library.
TEST(PathComboRows, FoldersDrivesAndTheDesktopShowTheSystemsIcons)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 250, nullptr, nullptr));
    CPathCombo combo;
    ASSERT_TRUE(combo.Create(&parent, 1, kWidth, 200));
    combo.SetPath("C:\\windows");
    const HIMAGELIST images = reinterpret_cast<HIMAGELIST>(combo.GetCombo().SendMessage(CBEM_GETIMAGELIST));
    ASSERT_NE(images, nullptr);
    const struct {
        const char* kind;
        int image;
        HICON expected;
    } cases[] = {
        {"folder", PATHCOMBO_IMAGE_FOLDER, SystemIcon("folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES)},
        {"open folder", PATHCOMBO_IMAGE_FOLDER_OPEN,
         SystemIcon("folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON)},
        {"fixed drive", PATHCOMBO_IMAGE_FIXED, SystemIcon("C:\\", 0, 0)},
        {"desktop", PATHCOMBO_IMAGE_DESKTOP, DesktopIcon()},
    };
    const std::vector<std::uint32_t> page = IconPixels(SystemIcon("page.txt", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES));
    const std::vector<std::uint32_t> window = IconPixels(::CopyIcon(::LoadIconA(nullptr, IDI_APPLICATION)));
    for (const auto& c : cases) {
        ASSERT_NE(c.expected, nullptr) << c.kind;
        const std::vector<std::uint32_t> shown = ImagePixels(images, c.image);
        EXPECT_TRUE(shown == IconPixels(c.expected)) << c.kind;
        EXPECT_FALSE(shown == page) << c.kind << " shows a page";
        EXPECT_FALSE(shown == window) << c.kind << " shows the window's icon";
    }
    for (int other : {PATHCOMBO_IMAGE_DESKTOP, PATHCOMBO_IMAGE_FIXED})
        EXPECT_FALSE(ImagePixels(images, PATHCOMBO_IMAGE_FOLDER) == ImagePixels(images, other)) << other;
    combo.GetCombo().DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace
