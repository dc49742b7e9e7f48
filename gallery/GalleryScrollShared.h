// What the parts of the folder gallery share: its measures and colours, where its stock
// graphics live, and the few text tests that its scans and its location line make. Private to
// the galleries (the texture gallery is one of them).
#pragma once

#include <windows.h>

#include <vector>

#include "framework/core/CString.h"

class Bitmap32;

namespace gallery_shared {

constexpr char kWindowClass[] = "BwGalleryScroll";
constexpr int kLabelBoxWidth = 70;
constexpr int kLabelGap = 7;
constexpr int kWheelStep = 75;
constexpr int kPageMargin = 60;
constexpr DWORD kIdleBudgetMs = 500;
constexpr int kSelectionInset = 5;
constexpr int kFocusInset = 2;
constexpr COLORREF kSelectionColour = RGB(255, 0, 0);
constexpr COLORREF kFocusColour = RGB(10, 36, 106);
// The colour of the stock white brush the galleries are filled with.
constexpr COLORREF kBackgroundColour = RGB(255, 255, 255);
constexpr int kItemCursor = 136;
constexpr int kFolderPreferredWidth = 70;
constexpr UINT kDrawLabelFlags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

// A file of the program's own graphics folder.
CString Graphic(const char* name);
CString TemplatesFolderName();
CString ProjectTag();
// A bitmap of a picture file, or null.
Bitmap32* LoadPicture(const CString& path);
bool EndsWithNoCase(const CString& text, const CString& end);
bool ContainsNoCase(const CString& text, const CString& part);
// The names that a folder pattern ("C:\\x\\*.qtw") finds: its files, or its sub-folders.
std::vector<CString> ListFolder(const CString& pattern, bool folders);

}  // namespace gallery_shared
