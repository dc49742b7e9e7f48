/*
 * Keeps characters that the ANSI code page lacks out of one thread's fields, through three thread
 * hooks that share the globals below. The hook on fetched messages checks typed characters and
 * keyboard pastes before they are dispatched, and blanks a refused message. The two hooks around
 * sent messages work as a pair on WM_PASTE: the first stores the field's text and selection, the
 * second checks the result and puts them back if it must. A refusal ends in one shared balloon
 * tooltip that a thread timer hides, and ShowFieldNote shows other words in the same balloon.
 */
#include "framework/win/TextInputGuard.h"

#include <commctrl.h>

#include <string>

namespace {

// A null handle means not installed: InstallTextInputGuard fills the null ones and
// RemoveTextInputGuard sets the three back to null.
HHOOK g_hook = nullptr;
HHOOK g_pasteHook = nullptr;
HHOOK g_beforePasteHook = nullptr;
// The field a paste is going into, as it was just before.
struct FieldBeforePaste {
    // Set before a WM_PASTE reaches the field and cleared after it, so AfterMessageHook acts on a
    // paste only when the earlier text of that same field was stored.
    HWND field = nullptr;
    std::wstring text;
    DWORD start = 0, end = 0;
} g_beforePaste;
HWND g_note = nullptr;
std::wstring g_refusal;
// Outlives PutNote because g_tool keeps a pointer into its buffer.
std::wstring g_noteText;
TOOLINFOW g_tool = {};

// A thread timer gets its id from the system: the one running is kept, so that a later note
// starts its time afresh.
UINT_PTR g_noteTimer = 0;
const UINT kNoteMilliseconds = 6000;

bool IsCharInCodePage(wchar_t ch)
{
    // ASCII is in the Windows ANSI code pages, so common typing skips the conversion.
    if (ch < 0x80)
        return true;
    return IsTextInCodePage(&ch, 1);
}

// The characters of the clipboard's text that the code page lacks, or an empty string.
std::wstring ClipboardCharsNotInCodePage(HWND owner)
{
    // An empty result also stands for a clipboard without Unicode text or one that would not open;
    // GetMessageHook then lets the key through.
    std::wstring missing;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(owner))
        return missing;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // The block's size bounds the scan in case the text has no terminating NUL. Up to
            // eight different characters are gathered, once each: on code page 1252, "xΩyΩ" gives
            // "Ω".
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
    // SetTimer's timers repeat, so the first tick has to end its own. HideFieldNote calls this
    // directly too, hence the test and the unused parameters.
    if (g_noteTimer)
        ::KillTimer(nullptr, g_noteTimer);
    g_noteTimer = 0;
    if (g_note)
        ::SendMessageW(g_note, TTM_TRACKACTIVATE, FALSE, (LPARAM)&g_tool);
}

// The note at a field: one for the whole program, moved to the field it speaks of; it goes by
// itself after a while and takes neither the focus nor the keyboard.
void PutNote(HWND field, const std::wstring& words)
{
    g_noteText = words;
    if (!g_note) {
        g_note = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_BALLOON,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        if (!g_note)
            return;
        g_tool.cbSize = sizeof g_tool;
        // A tracking tool appears when TTM_TRACKACTIVATE says so, not when the mouse rests on it,
        // and TTF_ABSOLUTE puts it exactly at the screen point given.
        g_tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        g_tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(g_note, TTM_ADDTOOLW, 0, (LPARAM)&g_tool);
        ::SendMessageW(g_note, TTM_SETMAXTIPWIDTH, 0, 320);
    }
    g_tool.lpszText = const_cast<wchar_t*>(g_noteText.c_str());
    ::SendMessageW(g_note, TTM_UPDATETIPTEXTW, 0, (LPARAM)&g_tool);
    // Screen coordinates: a field with left edge 100 and bottom 220 gets its note at (108, 220).
    RECT at = {};
    ::GetWindowRect(field, &at);
    ::SendMessageW(g_note, TTM_TRACKPOSITION, 0, MAKELPARAM(at.left + 8, at.bottom));
    ::SendMessageW(g_note, TTM_TRACKACTIVATE, TRUE, (LPARAM)&g_tool);
    // Without a window, SetTimer makes a new timer at each call, so the old one would still fire.
    // With a note at 0 s and another at 4 s, the second stays until 10 s and is not hidden at 6 s.
    if (g_noteTimer)
        ::KillTimer(nullptr, g_noteTimer);
    g_noteTimer = ::SetTimer(nullptr, 0, kNoteMilliseconds, HideNote);
}

void ShowNote(HWND field, const std::wstring& characters)
{
    ::MessageBeep(MB_ICONWARNING);
    wchar_t codePage[16];
    wsprintfW(codePage, L"%u", ::GetACP());
    g_refusal = L"\"" + characters + L"\" cannot be used here: this program keeps its texts in the Windows code page " +
                codePage + L", which has no such character. Please use other characters.";
    PutNote(field, g_refusal);
}

bool IsPasteKey(const MSG& msg)
{
    if (msg.message == WM_CHAR)
        return msg.wParam == 0x16;  // Ctrl+V
    // Shift+Insert yields no WM_CHAR, so it is recognised by the key press; the high bit of
    // GetKeyState means the key is down.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_INSERT)
        return (::GetKeyState(VK_SHIFT) & 0x8000) != 0 && (::GetKeyState(VK_CONTROL) & 0x8000) == 0;
    return false;
}

// Installed as a wide hook, it sees a typed character before the 8-bit message loops turn it
// into "?".
LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM data)
{
    MSG* msg = reinterpret_cast<MSG*>(data);
    // Run peeks with PM_NOREMOVE before it fetches, so the same message can pass here twice;
    // acting on removal alone gives one beep and one note.
    if (code == HC_ACTION && removal == PM_REMOVE && msg) {
        if (IsPasteKey(*msg)) {
            const std::wstring missing = ClipboardCharsNotInCodePage(msg->hwnd);
            if (!missing.empty()) {
                ShowNote(msg->hwnd, missing);
                // This hook cannot withhold a message but may change it: as WM_NULL it still goes
                // through the loop and has no effect on the window.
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

bool IsEditField(HWND window)
{
    // If the call fails the name stays empty and does not match. A longer class name is cut to 15
    // characters, which cannot equal "Edit" either.
    wchar_t name[16] = L"";
    ::GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"Edit") == 0;
}

std::wstring WideTextOf(HWND field)
{
    // The reported length can be larger than the real one, so the string is cut to the count
    // actually copied; the extra place is for the NUL.
    const int length = ::GetWindowTextLengthW(field);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(field, &text[0], length + 1)));
    return text;
}

// A paste that did not come from the keyboard (the field's own menu, a program's WM_PASTE) is
// seen around the message: the field's text is kept before it, read wide after it, and put
// back when the paste brought characters the code page cannot hold.
LRESULT CALLBACK BeforeMessageHook(int code, WPARAM sent, LPARAM data)
{
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(data);
    // WH_CALLWNDPROC runs before the window procedure, the last moment at which the old text and
    // selection can still be read.
    if (code == HC_ACTION && call && call->message == WM_PASTE && IsEditField(call->hwnd)) {
        g_beforePaste.field = call->hwnd;
        g_beforePaste.text = WideTextOf(call->hwnd);
        ::SendMessageW(call->hwnd, EM_GETSEL, (WPARAM)&g_beforePaste.start, (LPARAM)&g_beforePaste.end);
    }
    return ::CallNextHookEx(g_beforePasteHook, code, sent, data);
}

LRESULT CALLBACK AfterMessageHook(int code, WPARAM sent, LPARAM data)
{
    const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(data);
    if (code == HC_ACTION && call && call->message == WM_PASTE && call->hwnd == g_beforePaste.field) {
        const std::wstring text = WideTextOf(call->hwnd);
        // The whole text is tested, not just the pasted part. With "abc", "b" selected and "Ω"
        // pasted on code page 1252, the field holds "aΩc"; "abc" goes back with "b" selected
        // again.
        if (!IsTextInCodePage(text.c_str(), static_cast<int>(text.size()))) {
            std::wstring missing;
            for (wchar_t ch : text)
                if (!IsCharInCodePage(ch) && missing.find(ch) == std::wstring::npos && missing.size() < 8)
                    missing += ch;
            ::SetWindowTextW(call->hwnd, g_beforePaste.text.c_str());
            ::SendMessageW(call->hwnd, EM_SETSEL, g_beforePaste.start, g_beforePaste.end);
            ShowNote(call->hwnd, missing);
        }
        g_beforePaste.field = nullptr;
    }
    return ::CallNextHookEx(g_pasteHook, code, sent, data);
}

}  // namespace

bool IsTextInCodePage(const wchar_t* text, int length)
{
    // Null or empty text has nothing to lose and counts as held.
    if (!text || length <= 0)
        return true;
    // Surrogate halves are refused first, so a pair split between two of the pieces below cannot
    // reach the conversion.
    for (int i = 0; i < length; ++i)
        if (text[i] >= 0xD800 && text[i] < 0xE000)
            return false;
    BOOL substituted = FALSE;
    // Text is converted in pieces of 16 characters, so the buffer is fixed whatever the length: 40
    // characters go as 16, 16 and 8. A double-byte code page needs at most 32 of the 64 bytes.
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
    // The hooks cover the calling thread, so this must run on the thread whose loop is to be
    // watched.
    if (!g_hook)
        g_hook = ::SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, ::GetCurrentThreadId());
    if (!g_beforePasteHook)
        g_beforePasteHook = ::SetWindowsHookExW(WH_CALLWNDPROC, BeforeMessageHook, nullptr, ::GetCurrentThreadId());
    if (!g_pasteHook)
        g_pasteHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessageHook, nullptr, ::GetCurrentThreadId());
    // After a partial failure the hooks that did install stay active, and a later call tries just
    // the null ones again.
    return g_hook != nullptr && g_beforePasteHook != nullptr && g_pasteHook != nullptr;
}

void RemoveTextInputGuard()
{
    if (g_hook)
        ::UnhookWindowsHookEx(g_hook);
    if (g_pasteHook)
        ::UnhookWindowsHookEx(g_pasteHook);
    if (g_beforePasteHook)
        ::UnhookWindowsHookEx(g_beforePasteHook);
    g_hook = g_pasteHook = g_beforePasteHook = nullptr;
    g_beforePaste = FieldBeforePaste();
    if (g_noteTimer)
        ::KillTimer(nullptr, g_noteTimer);
    g_noteTimer = 0;
    if (g_note)
        ::DestroyWindow(g_note);
    // A later PutNote builds the window anew. The last refusal and note texts are kept and can
    // still be read.
    g_note = nullptr;
}

const wchar_t* GetTextInputRefusal()
{
    // The pointer holds until the next refusal rewrites the string; copy the text to keep it
    // longer.
    return g_refusal.c_str();
}

HWND GetTextInputNoteWindow()
{
    return g_note;
}

void ShowFieldNote(HWND field, const char* words)
{
    ::MessageBeep(MB_ICONWARNING);
    std::wstring wide;
    if (words && *words) {
        // The length -1 makes the count include the NUL: "abc" gives 4, four characters are
        // written, and the resize to 3 drops the NUL.
        const int length = ::MultiByteToWideChar(CP_ACP, 0, words, -1, nullptr, 0);
        if (length > 1) {
            wide.resize(static_cast<size_t>(length));
            ::MultiByteToWideChar(CP_ACP, 0, words, -1, &wide[0], length);
            wide.resize(static_cast<size_t>(length - 1));
        }
    }
    PutNote(field, wide);
}

const wchar_t* GetFieldNote()
{
    return g_noteText.c_str();
}

void HideFieldNote()
{
    // Clearing the words makes GetFieldNote return an empty string; HideNote leaves them alone
    // when the timer runs out.
    g_noteText.clear();
    HideNote(nullptr, 0, 0, 0);
}
