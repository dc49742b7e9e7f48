/*
 * Ties native window handles to C++ objects and carries messages between them. SubclassWindow
 * enters a handle in the permanent map and installs BwWndProc, which finds the object again for
 * each message, records the message and calls WindowProc. That tries the message maps first and
 * the window's previous procedure last. Creation runs between HookCreation and EndCreation, so
 * that a thread-local hook can subclass the new window before it gets its first message.
 * WM_NCDESTROY takes the object out of the map and ends with PostNcDestroy.
 */
#include "framework/win/Wnd.h"

#include "framework/win/DC.h"
#include "framework/win/Menu.h"
#include "framework/win/TemporaryWrappers.h"
#include "framework/win/WinApp.h"
#include "framework/core/CException.h"

#include <commctrl.h>
#include <map>

namespace {

// The handle maps belong to the user-interface thread; windows are made and used there only.
// They are never destroyed: the application object, itself a static, deletes its windows after
// every function-local static has gone.
std::map<HWND, CWnd*>& PermanentMap()
{
    static auto* map = new std::map<HWND, CWnd*>;
    return *map;
}

// The object waiting for its window, set only while a creation is under way on this thread.
thread_local CWnd* t_creating = nullptr;
thread_local HHOOK t_cbtHook = nullptr;

// Searches the most derived map first and then its bases, so a derived entry hides a base entry
// for the same message. A null thunk ends each table. The code and id count only for commands and
// notifications; other messages match on their number alone.
const CMessageMapEntry* FindEntry(const CMessageMap* map, UINT message, UINT code, UINT id)
{
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const CMessageMapEntry* e = map->entries; e && e->thunk; ++e) {
            if (e->message != message)
                continue;
            if (message == WM_COMMAND || message == WM_NOTIFY) {
                // The id range includes both ends: an entry for 100 to 105 takes 105 but not 106.
                if (e->code != code || id < e->idFirst || id > e->idLast)
                    continue;
            } else if (message == BW_WM_REFLECT_BASE + WM_COMMAND || message == BW_WM_REFLECT_BASE + WM_NOTIFY) {
                // A reflected notification is handled by the control that sent it, so there is no
                // id to compare.
                if (e->code != code)
                    continue;
            }
            return e;
        }
    }
    return nullptr;
}

}  // namespace

LRESULT CALLBACK BwCbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_creating) {
        CWnd* wnd = t_creating;
        // Cleared before subclassing, so that only the first window created is taken: children
        // made while the parent handles its creation messages must not be attached to the same
        // object.
        t_creating = nullptr;
        wnd->SubclassWindow((HWND)wParam);
    }
    return CallNextHookEx(t_cbtHook, code, wParam, lParam);
}

LRESULT CALLBACK BwWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    // A window can still have this procedure after Detach, which removes the map entry but does
    // not restore the old procedure.
    if (!wnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);

    // Handlers may be re-entered (a SendMessage to ourselves); keep the outer message.
    const CWnd::CurrentMessage outer = wnd->m_current;
    wnd->m_current = {message, wParam, lParam};
    LRESULT result;
    // The last message a window receives goes straight to the previous procedure, not through
    // WindowProc, so message maps do not see it. The object is detached only afterwards, and
    // nothing may touch it once PostNcDestroy has run.
    if (message == WM_NCDESTROY) {
        WNDPROC super = wnd->m_superProc;
        result = super ? ::CallWindowProcA(super, hWnd, message, wParam, lParam)
                       : ::DefWindowProcA(hWnd, message, wParam, lParam);
        wnd->UnsubclassWindow();
        wnd->m_current = outer;
        wnd->PostNcDestroy();  // may delete the object
        return result;
    }
    // A C++ exception must never unwind through user32's frames (on this target that ends the
    // process): file errors and the like are reported here and the message counts as handled.
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        const MSG msg = {hWnd, message, wParam, lParam, 0, {0, 0}};
        CWinApp* app = AfxGetApp();
        result = app ? app->ProcessWndProcException(e, &msg) : 0;
        e->Delete();
    }
    wnd->m_current = outer;
    return result;
}

IMPLEMENT_DYNAMIC(CWnd, CObject)

CWnd::CWnd()
    : m_hWnd(nullptr), m_superProc(nullptr), m_current{0, 0, 0}, m_temporary(FALSE), m_toolTip(nullptr), m_lastTool(-1)
{
}

// Only the registered owner destroys the window; a temporary wrapper just goes away. Virtual calls
// already resolve to CWnd here, so a derived class whose handlers must see WM_DESTROY has to
// destroy its window earlier.
CWnd::~CWnd()
{
    if (m_hWnd && !m_temporary && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

// The root of every chain that reaches CWnd: it has no base and only the terminating entry, so
// FindEntry ends here with null.
const CMessageMap* CWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const CMessageMap map = {nullptr, entries};
    return &map;
}

const CMessageMap* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    // Uses find because indexing the map would add a null entry for each unknown handle.
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hWnd))
        return wnd;
    // The temporary mark keeps the wrapper's destructor from destroying a window it does not own.
    return TemporaryWrapperOf(hWnd, &CWnd::m_hWnd, [](CWnd& temp) { temp.m_temporary = TRUE; });
}

void CWnd::DeleteTempMap()
{
    DeleteTemporaryWrappers(&CWnd::m_hWnd);
}

// Keeps handles and objects one to one: a null handle, an object that already has a window and a
// handle that already has an object are all refused. The window procedure is left alone;
// SubclassWindow changes it.
BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    PermanentMap()[hWnd] = this;
    // A temporary wrapper handed out earlier now stands for nothing; drop it at the next idle.
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        PermanentMap().erase(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // The map entry must exist before the procedure is switched, or BwWndProc would not find the
    // object.
    m_superProc = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)BwWndProc);
    // If BwWndProc was already installed, calling it as the previous procedure would recurse
    // without end; null makes DefWindowProc use the system default instead.
    if (m_superProc == BwWndProc)
        m_superProc = nullptr;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND control = ::GetDlgItem(parent->GetSafeHwnd(), (int)id);
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure goes back only while ours is still the outermost. If someone subclassed
    // the window later, writing here would cut their procedure out of the chain.
    if (m_hWnd && m_superProc && (WNDPROC)::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == BwWndProc)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_superProc);
    m_superProc = nullptr;
    return Detach();
}

// Each call must be paired with UnhookCreation or EndCreation. The hook covers this thread only,
// and one already installed is reused.
void CWnd::HookCreation(CWnd* wnd)
{
    t_creating = wnd;
    if (!t_cbtHook)
        t_cbtHook = ::SetWindowsHookExA(WH_CBT, BwCbtHook, nullptr, ::GetCurrentThreadId());
}

void CWnd::UnhookCreation()
{
    t_creating = nullptr;
    if (t_cbtHook) {
        ::UnhookWindowsHookEx(t_cbtHook);
        t_cbtHook = nullptr;
    }
}

BOOL CWnd::EndCreation(HWND created)
{
    UnhookCreation();
    if (!created) {
        // The hook may have attached a window whose creation then failed; a handle still held is
        // dropped so the object can be used again.
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    return m_hWnd == created;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    HookCreation(this);
    HWND hWnd = ::CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent,
                                  menuOrId, ::GetModuleHandleA(nullptr), param);
    return EndCreation(hWnd);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    if (m_temporary || FromHandlePermanent(m_hWnd) != this) {
        BOOL done = ::DestroyWindow(m_hWnd);
        return done;
    }
    return ::DestroyWindow(m_hWnd);  // WM_NCDESTROY detaches the object
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The result from OnWndMsg counts only when it returns TRUE; otherwise the default processing
    // supplies it.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// The control an owner-draw or control-colour message is about (menus excepted): owner-drawn
// controls draw, measure, compare and delete their own items, and a control may pick its own
// colours.
static CWnd* OwnerDrawnChild(HWND parent, UINT message, LPARAM lParam)
{
    if (!lParam)
        return nullptr;
    HWND control = nullptr;
    switch (message) {
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
        // For a menu, hwndItem holds a menu handle and not a window.
        control = item->CtlType == ODT_MENU ? nullptr : item->hwndItem;
        break;
    }
    case WM_MEASUREITEM: {
        const MEASUREITEMSTRUCT* item = (const MEASUREITEMSTRUCT*)lParam;
        // This structure carries no window handle, so the control is looked up by its id.
        control = item->CtlType == ODT_MENU ? nullptr : ::GetDlgItem(parent, (int)item->CtlID);
        break;
    }
    case WM_COMPAREITEM:
        control = ((const COMPAREITEMSTRUCT*)lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        control = ((const DELETEITEMSTRUCT*)lParam)->hwndItem;
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_VKEYTOITEM:
        control = (HWND)lParam;
        break;
    default: {
        // A drag list tells its parent of a drag through a registered message.
        static const UINT dragListMessage = ::RegisterWindowMessageA(DRAGLISTMSGSTRING);
        if (message != dragListMessage)
            return nullptr;
        control = ((const DRAGLISTINFO*)lParam)->hWnd;
        break;
    }
    }
    // Only permanent objects qualify, as a temporary wrapper has no handlers of its own. A window
    // is not offered its own message as if it were its child.
    return control && control != parent ? CWnd::FromHandlePermanent(control) : nullptr;
}

// Commands and notifications go to their own virtual functions and end there. Other messages are
// offered to the child control they concern, and only if it declines to this window's map. FALSE
// leads to default processing.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        NMHDR* header = (NMHDR*)lParam;
        return header && OnNotify(wParam, lParam, result);
    }
    if (CWnd* child = OwnerDrawnChild(m_hWnd, message, lParam))
        if (child->OnChildNotify(message, wParam, lParam, result))
            return TRUE;
    UINT code = 0;
    if (message == BW_WM_REFLECT_BASE + WM_COMMAND)
        code = HIWORD(wParam);
    else if (message == BW_WM_REFLECT_BASE + WM_NOTIFY)
        code = ((NMHDR*)lParam)->code;
    // The id can be 0 because FindEntry compares ids only for plain WM_COMMAND and WM_NOTIFY,
    // which have returned above.
    const CMessageMapEntry* entry = FindEntry(GetMessageMap(), message, code, 0);
    return entry && entry->thunk(this, message, wParam, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND control = (HWND)lParam;
    if (control) {
        // Reflection: the control gets the first chance at its own notification.
        CWnd* child = FromHandlePermanent(control);
        LRESULT ignored = 0;
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored))
            return TRUE;
    }
    LRESULT result = 0;
    // Without a control the command comes from a menu (high word 0) or an accelerator (high word
    // 1). Both are looked up with code 0, so one map entry serves both.
    const CMessageMapEntry* entry = FindEntry(GetMessageMap(), WM_COMMAND, control ? code : 0, id);
    return entry && entry->thunk(this, WM_COMMAND, wParam, lParam, &result);
}

// Unlike a command, a notification has a result the sender may use, so it is passed through. The
// header must not be null; OnWndMsg checks that before calling.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* header = (NMHDR*)lParam;
    CWnd* child = FromHandlePermanent(header->hwndFrom);
    if (child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    const CMessageMapEntry* entry = FindEntry(GetMessageMap(), WM_NOTIFY, header->code, (UINT)header->idFrom);
    return entry && entry->thunk(this, WM_NOTIFY, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The shifted number lets a control's map tell its own notifications from those its children
    // send: WM_COMMAND arrives as BW_WM_REFLECT_BASE + WM_COMMAND.
    return OnWndMsg(BW_WM_REFLECT_BASE + message, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The stored value may be a special handle and not a plain function address, so it must go
    // through CallWindowProcA.
    if (m_superProc)
        return ::CallWindowProcA(m_superProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived: changes a handler makes to its own arguments are not seen
// here. It is meaningful only while a message is being handled.
LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::PostNcDestroy() {}

// A RECT is laid out as two POINTs, so its two corners are converted one after the other.
void CWnd::ClientToScreen(LPRECT rect) const
{
    ::ClientToScreen(m_hWnd, (LPPOINT)rect);
    ::ClientToScreen(m_hWnd, ((LPPOINT)rect) + 1);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::ScreenToClient(m_hWnd, (LPPOINT)rect);
    ::ScreenToClient(m_hWnd, ((LPPOINT)rect) + 1);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    HWND after = insertAfter ? insertAfter->m_hWnd : nullptr;
    if (insertAfter == reinterpret_cast<const CWnd*>(HWND_TOPMOST) ||
        insertAfter == reinterpret_cast<const CWnd*>(HWND_TOP) ||
        insertAfter == reinterpret_cast<const CWnd*>(HWND_NOTOPMOST) ||
        insertAfter == reinterpret_cast<const CWnd*>(HWND_BOTTOM))
        after = (HWND)insertAfter;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT mine, area;
    ::GetWindowRect(m_hWnd, &mine);
    HWND centreOn = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    // A hidden or minimized window has no useful place to centre on, so the work area is used.
    if (centreOn && ::IsWindowVisible(centreOn) && !::IsIconic(centreOn))
        ::GetWindowRect(centreOn, &area);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const int width = mine.right - mine.left, height = mine.bottom - mine.top;
    // With an area from 100 to 500 and a width of 200, x is (100 + 500 - 200) / 2 = 200.
    int x = (area.left + area.right - width) / 2;
    int y = (area.top + area.bottom - height) / 2;
    const bool child = (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) != 0;
    MONITORINFO monitor = {sizeof monitor};
    if (!child && ::GetMonitorInfoA(::MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // Over a small owner near the screen's edge, the caption and buttons stay on screen.
        const RECT& work = monitor.rcWork;
        // Right and bottom are corrected before left and top, so a window larger than the work
        // area keeps its top left corner visible: 1200 wide in 0 to 1000 gives -200, then 0.
        x = x + width > work.right ? (int)work.right - width : x;
        y = y + height > work.bottom ? (int)work.bottom - height : y;
        x = x < work.left ? (int)work.left : x;
        y = y < work.top ? (int)work.top : y;
    }
    if (child) {
        // A child is positioned in its parent's client coordinates, while the sums above are in
        // screen coordinates.
        POINT p = {x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& text) const
{
    // The reported length may exceed the real one, so it only sizes the buffer, with one more for
    // the terminator; the count actually copied sets the string's length.
    const int length = ::GetWindowTextLengthA(m_hWnd);
    char* buffer = text.GetBuffer(length + 1);
    const int got = ::GetWindowTextA(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer(got < 0 ? 0 : got);
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

// Returns the window that had the focus before, or null if there was none; the object may be a
// temporary wrapper.
CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::GetDesktopWindow()
{
    return FromHandle(::GetDesktopWindow());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

static BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = (DWORD)::GetWindowLongA(hWnd, index);
    // Removal comes first, so a bit in both masks ends up set: 5 with 1 removed and 2 added gives
    // 6.
    const DWORD changed = (style & ~remove) | add;
    if (style == changed)
        return FALSE;
    ::SetWindowLongA(hWnd, index, (LONG)changed);
    // Windows caches frame data, so a caller passes SWP_FRAMECHANGED here when a style change
    // affects the frame.
    if (flags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    // Copied first, because dc may be the very wrapper the next line deletes.
    HDC hdc = dc->m_hDC;
    CDC::DeleteTempHandle(hdc);  // the wrapper must not outlive the released handle
    return ::ReleaseDC(m_hWnd, hdc);
}

bool RegisterPlainWindowClass(const char* className, UINT style)
{
    WNDCLASSA windowClass = {};
    windowClass.style = style;
    // SubclassWindow later puts BwWndProc over this default and keeps it as the previous
    // procedure.
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = className;
    // An existing class counts as success even if it was registered with another style.
    return ::RegisterClassA(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
