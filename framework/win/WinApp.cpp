/*
 * Runs the program around one application object and offers what hangs on it: registry profile,
 * string resources, message boxes and command line. The object's constructor registers it in
 * g_app, so it must exist before AfxWinMain looks it up. Run alternates idle passes with
 * PumpMessage, which drops stray key repeats, offers the message to the windows from the target
 * upwards and then dispatches it. Idle time deletes the temporary wrappers, so a wrapper pointer
 * got while handling a message must not be kept for a later one.
 */
#include "framework/win/WinApp.h"

#include "framework/win/CommandLineInfo.h"
#include "framework/win/DC.h"
#include "framework/win/GdiObject.h"
#include "framework/win/Menu.h"
#include "framework/win/TextInputGuard.h"
#include "framework/win/Wnd.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
CWinApp* g_app = nullptr;

// A REG_SZ value read whole and terminated, whatever the writer stored: values written
// without their terminating NUL, and values longer than any fixed buffer, both come out right.
bool ReadRegistryString(HKEY key, const char* name, CString& out)
{
    // The first query fetches just type and size. On false, out is left as it was, which lets
    // GetProfileString keep its default.
    DWORD type = 0, size = 0;
    if (::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // One zero byte more than the value: "abc" stored without a NUL has size 3, gets a buffer of 4
    // and ends at index 3.
    std::vector<char> buffer(size + 1, 0);
    DWORD got = size;
    if (::RegQueryValueExA(key, name, nullptr, &type, (BYTE*)buffer.data(), &got) != ERROR_SUCCESS)
        return false;
    if (got > size)
        got = size;
    buffer[got] = 0;
    out = buffer.data();
    return true;
}
}  // namespace

CWinApp::CWinApp(const char* appName)
    : m_hInstance(nullptr), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL), m_pMainWnd(nullptr),
      m_pszAppName(nullptr), m_pszRegistryKey(nullptr), m_msgCur(), m_exitCode(0)
{
    // The object built last is the one AfxGetApp returns.
    g_app = this;
    CString::SetStringLoader(BwLoadString);
    if (appName)
        m_appName = appName;
    // Points at m_appName's text, so code that changes m_appName must set this pointer again.
    m_pszAppName = m_appName;
}

CWinApp::~CWinApp()
{
    // Destroying an object that is no longer the registered one leaves the newer one in place.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

bool SelectAllInEdit(const MSG& msg, bool controlDown)
{
    if (msg.message != WM_KEYDOWN || msg.wParam != 'A' || !controlDown || !msg.hwnd)
        return false;
    char name[16] = "";
    ::GetClassNameA(msg.hwnd, name, sizeof name);
    if (lstrcmpiA(name, "Edit") != 0)
        return false;
    ::SendMessageA(msg.hwnd, EM_SETSEL, 0, -1);
    return true;
}

bool CKeyRepeatFilter::IsStrayRepeat(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    // The mask keeps the index within the 256 entries of m_pressedIn.
    const UINT key = static_cast<UINT>(msg.wParam) & 0xFF;
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || (key >= VK_LSHIFT && key <= VK_RMENU))
        return false;
    // Tab and the arrow and page keys move the focus by design: held, they go on moving it.
    if (key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN))
        return false;
    // Bit 30: the key was down before this message (a repeat).
    if (!(msg.lParam & (1L << 30))) {
        // Enter goes down in button A and A is noted; if that press moves the focus to B, the
        // repeats arrive with B as target, differ from A and are dropped until a new press is
        // noted.
        m_pressedIn[key] = msg.hwnd;
        return false;
    }
    // A repeat of a press not seen here (made before the program had the keyboard) is taken as
    // it comes.
    return m_pressedIn[key] && m_pressedIn[key] != msg.hwnd;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    if (SelectAllInEdit(*msg, (::GetKeyState(VK_CONTROL) & 0x8000) != 0))
        return TRUE;
    // From the target window up to its top-level window: the innermost object that wants
    // the message gets it first.
    for (HWND hWnd = msg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
        // The tooltip is fed before the window's own PreTranslateMessage, so it sees mouse
        // messages even when the window then takes them.
        if (wnd && wnd->GetToolTipWindow())
            wnd->FilterToolTipMessage(msg);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        // For a popup GetParent returns the owner, so without this stop a dialog's messages would
        // also be offered to the window that owns it.
        if (!(::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

BOOL CWinApp::PumpMessage()
{
    // The quit message stays in m_msgCur, where ExitInstance reads its wParam.
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    // Static, because a press and its repeats arrive in separate calls.
    static CKeyRepeatFilter repeats;
    if (repeats.IsStrayRepeat(m_msgCur))
        return TRUE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

static bool IsIdleMessage(const MSG& msg)
{
    // Messages the system sends all the time (caret blink, repeated identical moves) must not
    // restart idle processing, or idle work would run forever.
    static POINT lastPoint = {-1, -1};
    static UINT lastMessage = 0;
    // A move counts when its kind or screen position differs from the last one: WM_MOUSEMOVE at
    // (40, 12) twice gives true, then false.
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
        if (msg.message == lastMessage && msg.pt.x == lastPoint.x && msg.pt.y == lastPoint.y)
            return false;
        lastPoint = msg.pt;
        lastMessage = msg.message;
        return true;
    }
    return msg.message != WM_PAINT && msg.message != 0x0118 /* WM_SYSTIMER */;
}

int CWinApp::Run()
{
    InstallTextInputGuard();
    BOOL idle = TRUE;
    LONG idleCount = 0;
    MSG peek;
    for (;;) {
        // With the OnIdle below, count 0 returns TRUE and count 1 cleans up and returns FALSE, so
        // the wrappers go on the second pass. A message that arrives in between ends the passes
        // early.
        while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = FALSE;
        }
        // Once idle work is done, GetMessage inside PumpMessage blocks here until input comes. The
        // inner loop then empties the queue before the next idle pass.
        do {
            if (!PumpMessage()) {
                RemoveTextInputGuard();
                return ExitInstance();
            }
            if (IsIdleMessage(m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count <= 0)
        return TRUE;  // one more pass before sleeping, like the first pass after any input
    // Temporary wrappers handed out while handling messages are no longer referenced.
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    return FALSE;
}

int CWinApp::ExitInstance()
{
    // A code from SetExitCode wins over the quit message: 3 set and WM_QUIT with 0 gives 3. When
    // start-up fails before anything was pumped, m_msgCur is still zeroed and the result is 0
    // unless a code was set.
    return m_exitCode != 0 ? m_exitCode : (int)m_msgCur.wParam;
}

LRESULT CWinApp::ProcessWndProcException(void* exception, const MSG*)
{
    char text[512] = "";
    // The cast from void* checks nothing, so the caller must pass a CException pointer or null;
    // null gets the general text.
    auto* e = static_cast<CException*>(exception);
    if (!e || !e->GetErrorMessage(text, sizeof text))
        lstrcpynA(text, "An unexpected error occurred.", sizeof text);
    ::MessageBoxA(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, text, m_pszAppName ? m_pszAppName : "",
                  MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command)
{
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) {
        CString helpFile = m_appName + ".hlp";
        ::WinHelpA(m_pMainWnd->GetSafeHwnd(), helpFile, command, data);
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // Index 0 is the program itself. "/p a.txt" gives "p" as a switch, then "a.txt" as a plain,
    // last argument. One leading mark is removed, so "--p" arrives as the switch "-p".
    for (int i = 1; i < __argc; ++i) {
        const char* param = __argv[i];
        BOOL isSwitch = FALSE;
        if (param[0] == '-' || param[0] == '/') {
            isSwitch = TRUE;
            ++param;
        }
        info.ParseParam(param, isSwitch, i + 1 == __argc);
    }
}

void CWinApp::SetRegistryKey(const char* company)
{
    m_registryKey = company ? company : "";
    // A null or empty name leaves this null, which turns the profile off: reads give their
    // defaults and writes return FALSE.
    m_pszRegistryKey = m_registryKey.IsEmpty() ? nullptr : (const char*)m_registryKey;
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (!m_pszRegistryKey)
        return nullptr;
    CString path = CString("Software\\") + m_registryKey + "\\" + m_appName;
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Creates the missing levels of the path, so even a first read leaves the key behind.
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(const char* section)
{
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExA(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                          &disposition) != ERROR_SUCCESS)
        key = nullptr;
    ::RegCloseKey(app);
    // The section's handle stays valid after its parent is closed; the caller closes just this
    // one.
    return key;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return (UINT)defaultValue;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG status = ::RegQueryValueExA(key, entry, nullptr, &type, (BYTE*)&value, &size);
    ::RegCloseKey(key);
    // A value of another type or size counts as absent and gives the default.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return (UINT)defaultValue;
    return value;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    // Negative numbers keep their bits: -1 is stored as 0xFFFFFFFF, and GetProfileInt returns it
    // as a UINT that the caller casts back to int.
    const DWORD data = (DWORD)value;
    const LONG status = ::RegSetValueExA(key, entry, 0, REG_DWORD, (const BYTE*)&data, sizeof data);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    CString value = defaultValue ? defaultValue : "";
    HKEY key = GetSectionKey(section);
    if (!key)
        return value;
    CString stored;
    if (ReadRegistryString(key, entry, stored))
        value = stored;
    ::RegCloseKey(key);
    return value;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    LONG status;
    // A null entry is tested first and removes the section whatever the value is; a null value
    // removes that one entry. A stored string counts its NUL, so "abc" takes 4 bytes.
    if (!entry)
        status = ::RegDeleteKeyA(key, "");
    else if (!value)
        status = ::RegDeleteValueA(key, entry);
    else
        status = ::RegSetValueExA(key, entry, 0, REG_SZ, (const BYTE*)value, (DWORD)std::strlen(value) + 1);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

namespace {
// Strings load from the program's table even before the application object exists.
struct InstallStringLoader {
    // Runs during static initialisation. With no application object yet, BwLoadString takes the
    // module handle of the executable.
    InstallStringLoader() { CString::SetStringLoader(BwLoadString); }
} g_installStringLoader;
}  // namespace

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}

BOOL BwLoadString(UINT id, CString& text)
{
    // LoadString truncates silently; grow the buffer until the text fits with room to spare.
    for (int size = 256; size <= 65536; size *= 4) {
        std::vector<char> buffer(size, 0);
        const int got = ::LoadStringA(AfxGetInstanceHandle(), id, buffer.data(), size);
        // A string that is missing and one that is empty look the same here: both give FALSE.
        if (got <= 0) {
            text.Empty();
            return FALSE;
        }
        // A result of size - 1 may have been cut, so the next size is tried. A string of 300
        // characters gives 255 in the 256 buffer, then 300 in the 1024 buffer and is accepted.
        if (got < size - 1) {
            text = CString(buffer.data(), got);
            return TRUE;
        }
    }
    text.Empty();
    return FALSE;
}

int AfxMessageBox(const char* text, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    // A missing or hidden main window gives a box without an owner.
    HWND owner = main && ::IsWindowVisible(main->GetSafeHwnd()) ? main->GetSafeHwnd() : nullptr;
    const char* title = g_app && !g_app->m_appName.IsEmpty() ? (const char*)g_app->m_appName : "";
    return ::MessageBoxA(owner, text, title, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    CString text;
    // The result is not checked: a missing string still shows the box, with empty text.
    BwLoadString(textId, text);
    return AfxMessageBox(text, type, helpId);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    // Set before InitInstance, so that start-up code can already use the instance, command line
    // and show mode.
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = showCommand;
    if (!app->InitInstance()) {
        // The loop never runs; ExitInstance still gives back what start-up took. Whoever
        // started the program learns that it did not start, and why where the code says.
        const int code = app->ExitInstance();
        return code != 0 ? code : 1;
    }
    // Run calls ExitInstance itself, so it is not called again here.
    return app->Run();
}
