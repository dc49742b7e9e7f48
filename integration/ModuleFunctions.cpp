#include "integration/ModuleFunctions.h"

#include "integration/Tw3InterfaceApp.h"

#include <vector>

namespace integration {

BSTR AnsiToBstr(const char* text)
{
    if (!text)
        return nullptr;
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return SysAllocString(L"");
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (result)
        MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
    return result;
}

bool BstrToAnsiExact(BSTR text, std::string& ansi)
{
    return WideToAnsiExact(text, text ? static_cast<int>(SysStringLen(text)) : 0, ansi);
}

bool WideToAnsiExact(const wchar_t* text, int count, std::string& ansi)
{
    ansi.clear();
    if (count <= 0)
        return true;
    // A code page of more than one byte per character (UTF-8) carries every character; the
    // others are asked not to stand in a look-alike ("\u03A9mega" must not become "Omega",
    // another folder) and to say when a character had to be replaced.
    const UINT codePage = GetACP();
    const bool everyCharacter = codePage == CP_UTF8 || codePage == CP_UTF7;
    const DWORD flags = everyCharacter ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = everyCharacter ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, text, count, nullptr, 0, nullptr, usedDefaultFlag);
    if (length <= 0 || usedDefault)
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(length));
    const int written =
        WideCharToMultiByte(codePage, flags, text, count, buffer.data(), length, nullptr, usedDefaultFlag);
    if (written != length || usedDefault)
        return false;
    ansi.assign(buffer.data(), static_cast<std::size_t>(written));
    return true;
}

namespace {

// The width a window needs for its whole title: the text in the caption font, the close button
// and the frame on both sides.
int WidthForTitle(HWND window)
{
    char title[256] = {};
    const int length = GetWindowTextA(window, title, sizeof title);
    if (length <= 0)
        return 0;
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return 0;
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE extent = {};
    const BOOL measured = GetTextExtentPoint32A(dc, title, length, &extent);
    if (previous)
        SelectObject(dc, previous);
    if (font)
        DeleteObject(font);
    ReleaseDC(window, dc);
    if (!measured)
        return 0;
    // Room around the text as the caption draws it: a margin at each end and between the text
    // and the close button, besides the frame.
    const int margins = 4 * GetSystemMetrics(SM_CXEDGE) + 8;
    return extent.cx + metrics.iCaptionWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME) + margins;
}

BOOL CALLBACK MoveChild(HWND child, LPARAM shift)
{
    if (GetParent(child) != GetAncestor(child, GA_ROOT))
        return TRUE;  // only the box's own controls; theirs move with them
    RECT box;
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&box), 2);
    SetWindowPos(child, nullptr, box.left + static_cast<int>(shift), box.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// A message box is as wide as its text and buttons: a short text under a longer title left the
// title cut off. Once the box has laid itself out it is widened about its centre to show the
// title whole, its controls moved with the middle.
void FitTitle(HWND box)
{
    RECT frame;
    if (!GetWindowRect(box, &frame))
        return;
    const int width = frame.right - frame.left;
    const int needed = WidthForTitle(box);
    if (needed <= width)
        return;
    const int grow = needed - width;
    SetWindowPos(box, nullptr, frame.left - grow / 2, frame.top, needed, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    EnumChildWindows(box, MoveChild, grow / 2);
}

thread_local HHOOK t_titleHook = nullptr;

LRESULT CALLBACK FitTitleHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        char className[16] = {};
        GetClassNameA(call->hwnd, className, sizeof className);
        if (lstrcmpA(className, "#32770") == 0)
            FitTitle(call->hwnd);
    }
    return CallNextHookEx(t_titleHook, code, wParam, lParam);
}

}  // namespace

void ShowModuleMessage(const char* text)
{
    // (The hook sees only this thread's windows, for as long as the box is up.)
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, FitTitleHook, nullptr, GetCurrentThreadId());
    HHOOK outer = t_titleHook;
    t_titleHook = hook;
    MessageBoxA(nullptr, text, kModuleMessageTitle, MB_OK);
    t_titleHook = outer;
    if (hook)
        UnhookWindowsHookEx(hook);
}

std::string SystemErrorText(DWORD code, const std::string& subject)
{
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text),
                   0, nullptr);
    if (!text) {
        char fallback[64];
        wsprintfA(fallback, "Error %lu", static_cast<unsigned long>(code));
        return fallback;
    }
    std::string said = text;
    LocalFree(text);
    for (std::size_t at = 0; (at = said.find("%1", at)) != std::string::npos; at += subject.size())
        said.replace(at, 2, subject);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
        said.pop_back();
    return said;
}

void ShowLastSystemError(const std::string& subject)
{
    ShowModuleMessage(SystemErrorText(GetLastError(), subject).c_str());
}

std::string LoadModuleString(UINT id)
{
    char text[1024];
    const int length = LoadStringA(CTw3InterfaceApp::Instance(), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace integration
