#include "framework/win/TextInputGuard.h"

#include <commctrl.h>

#include <string>

namespace {

HHOOK g_hook = nullptr;
HWND g_note = nullptr;
std::wstring g_refusal;
TOOLINFOW g_tool = {};

const UINT_PTR kNoteTimer = 0x7E57;
const UINT kNoteMilliseconds = 6000;

bool IsCharInCodePage(wchar_t ch)
{
    if (ch < 0x80)
        return true;
    return IsTextInCodePage(&ch, 1);
}

// The characters of the clipboard's text that the code page lacks, or an empty string.
std::wstring ClipboardCharsNotInCodePage(HWND owner)
{
    std::wstring missing;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(owner))
        return missing;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
            const size_t limit = ::GlobalSize(data) / sizeof(wchar_t);
            for (size_t i = 0; i < limit && text[i] && missing.size() < 8; ++i)
                if (!IsCharInCodePage(text[i]) && missing.find(text[i]) == std::wstring::npos)
                    missing += text[i];
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return missing;
}

void CALLBACK HideNote(HWND, UINT, UINT_PTR, DWORD)
{
    ::KillTimer(nullptr, kNoteTimer);
    if (g_note)
        ::SendMessageW(g_note, TTM_TRACKACTIVATE, FALSE, (LPARAM)&g_tool);
}

void ShowNote(HWND field, const std::wstring& characters)
{
    ::MessageBeep(MB_ICONWARNING);
    wchar_t codePage[16];
    wsprintfW(codePage, L"%u", ::GetACP());
    g_refusal = L"\"" + characters + L"\" cannot be used here: this program keeps its texts in the Windows code page " +
                codePage + L", which has no such character. Please use other characters.";
    if (!g_note) {
        g_note = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_BALLOON,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        if (!g_note)
            return;
        g_tool.cbSize = sizeof g_tool;
        g_tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        g_tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(g_note, TTM_ADDTOOLW, 0, (LPARAM)&g_tool);
        ::SendMessageW(g_note, TTM_SETMAXTIPWIDTH, 0, 320);
    }
    g_tool.lpszText = const_cast<wchar_t*>(g_refusal.c_str());
    ::SendMessageW(g_note, TTM_UPDATETIPTEXTW, 0, (LPARAM)&g_tool);
    RECT at = {};
    ::GetWindowRect(field, &at);
    ::SendMessageW(g_note, TTM_TRACKPOSITION, 0, MAKELPARAM(at.left + 8, at.bottom));
    ::SendMessageW(g_note, TTM_TRACKACTIVATE, TRUE, (LPARAM)&g_tool);
    ::SetTimer(nullptr, kNoteTimer, kNoteMilliseconds, HideNote);
}

bool IsPasteKey(const MSG& msg)
{
    if (msg.message == WM_CHAR)
        return msg.wParam == 0x16;  // Ctrl+V
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_INSERT)
        return (::GetKeyState(VK_SHIFT) & 0x8000) != 0 && (::GetKeyState(VK_CONTROL) & 0x8000) == 0;
    return false;
}

// Installed as a wide hook, it sees a typed character before the 8-bit message loops turn it
// into "?".
LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM data)
{
    MSG* msg = reinterpret_cast<MSG*>(data);
    if (code == HC_ACTION && removal == PM_REMOVE && msg) {
        if (IsPasteKey(*msg)) {
            const std::wstring missing = ClipboardCharsNotInCodePage(msg->hwnd);
            if (!missing.empty()) {
                ShowNote(msg->hwnd, missing);
                msg->message = WM_NULL;
            }
        } else if ((msg->message == WM_CHAR || msg->message == WM_SYSCHAR) &&
                   !IsCharInCodePage(static_cast<wchar_t>(msg->wParam))) {
            const wchar_t typed = static_cast<wchar_t>(msg->wParam);
            // Half of a pair is no character to show.
            ShowNote(msg->hwnd, (typed >= 0xD800 && typed < 0xE000) ? std::wstring(L"?") : std::wstring(1, typed));
            msg->message = WM_NULL;
        }
    }
    return ::CallNextHookEx(g_hook, code, removal, data);
}

}  // namespace

bool IsTextInCodePage(const wchar_t* text, int length)
{
    if (!text || length <= 0)
        return true;
    for (int i = 0; i < length; ++i)
        if (text[i] >= 0xD800 && text[i] < 0xE000)
            return false;
    BOOL substituted = FALSE;
    char bytes[64];
    for (int start = 0; start < length; start += 16) {
        const int count = length - start < 16 ? length - start : 16;
        if (!::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text + start, count, bytes, sizeof bytes, nullptr,
                                   &substituted) ||
            substituted)
            return false;
    }
    return true;
}

bool InstallTextInputGuard()
{
    if (!g_hook)
        g_hook = ::SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, ::GetCurrentThreadId());
    return g_hook != nullptr;
}

void RemoveTextInputGuard()
{
    if (g_hook)
        ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    ::KillTimer(nullptr, kNoteTimer);
    if (g_note)
        ::DestroyWindow(g_note);
    g_note = nullptr;
}

const wchar_t* GetTextInputRefusal()
{
    return g_refusal.c_str();
}

HWND GetTextInputNoteWindow()
{
    return g_note;
}
