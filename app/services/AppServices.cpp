/*
 * Gives the program free functions for its shared records, folders, shell calls, and small file,
 * memory and drawing tasks. Accessors that depend on the application object look it up at each
 * call and answer null, false or an empty string when it is absent, so callers must expect those
 * answers. InstallAppUtilServices registers an adapter through which the utilities reach these
 * same functions. OpenWithShell rests on ShellOpen, which makes one attempt without message boxes,
 * and shows at most one message itself after its last attempt. The bound on waiting for a started
 * program is shared state, changed through SetShellHandlerGiveUp.
 */
#include "app/services/AppServices.h"

#include "app/services/Errors.h"
#include "app/Resource.h"
#include "util/AppUtilServices.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/OperationsServices.h"

#include <shlobj.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <wininet.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// The cast yields null both when there is no application object and when the one there does not
// implement CAppServicesHost, so one null test in each accessor covers both cases.
CAppServicesHost* App()
{
    return dynamic_cast<CAppServicesHost*>(AfxGetApp());
}

// The utilities reach the application through this.
class CWidgetsUtilServices : public CAppUtilServices {
public:
    // The leading :: is needed: inside the class the plain name would find this override, which
    // would call itself without end.
    CString GetRootPath() override { return ::GetRootPath(); }
    CString GetTemplatesFolder() override { return ::GetTemplatesFolder(true, true, false); }
    void SetInternalError(unsigned line, const char* file) override
    {
        // Static, so the text outlives the call when g_ErrorFile refers to it; the next error
        // overwrites it. The line and file are set before ::SetInternalError runs, and a null file
        // leaves just the source path prefix.
        static char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s%s", BW_SOURCE_PATH(""), file ? file : "");
        g_ErrorLine = line;
        g_ErrorFile = path;
        ::SetInternalError();
    }
    int InformWarningWithPath(UINT messageId, const char* path, UINT label1, UINT label2, UINT label3, UINT label4,
                              int defaultIndex, int cancelIndex) override
    {
        return ::InformWarningWithPath(messageId, path, label1, label2, label3, label4, defaultIndex, cancelIndex);
    }
    CString GetSpecialFolderDisplayName(int csidl) override { return ::GetSpecialFolderDisplayName(csidl); }
    bool HasOperationsManager() override { return ::GetOperationsServices().GetOperationsManager() != nullptr; }
    bool IsNavBarMode() override
    {
        COperationsManager* manager = ::GetOperationsServices().GetOperationsManager();
        return manager && manager->IsNavBarMode();
    }
};
}  // namespace

CAppServicesHost* GetAppServicesHost()
{
    return App();
}

void InstallAppUtilServices()
{
    // SetAppUtilServices receives the address, so the object must outlive this call; being static,
    // it is also the same object on a repeated call.
    static CWidgetsUtilServices services;
    SetAppUtilServices(&services);
}

COptions* GetOptions()
{
    return App() ? App()->GetOptions() : nullptr;
}

COptions* GetBackupOptions()
{
    return App() ? App()->GetBackupOptions() : nullptr;
}

COperationsManager* GetOperationsManager()
{
    return App() ? App()->GetOperationsManager() : nullptr;
}

// Either source is enough: with the bar mode off, a graphic type of 7 still answers true. A
// missing manager or missing options counts as no.
bool EditsNavBar()
{
    const COperationsManager* operations = GetOperationsManager();
    const COptions* options = GetOptions();
    return (operations && operations->IsNavBarMode()) || (options && options->GetGraphicType() == 7);
}

CWidgetsDlg* GetMainDialog()
{
    return App() ? App()->GetMainDialog() : nullptr;
}

CWnd* GetMainDialogWindow()
{
    return App() ? App()->GetMainDialogWindow() : nullptr;
}

CUIServices* GetMainUIServices()
{
    return App() ? App()->GetMainUIServices() : nullptr;
}

CWnd* GetMainWnd()
{
    return AfxGetMainWnd();
}

CGraphicMenu* GetGraphicMenu()
{
    return App() ? App()->GetGraphicMenu() : nullptr;
}

CPropertiesMenu* GetPropertiesMenu()
{
    return App() ? App()->GetPropertiesMenu() : nullptr;
}

CTessro* GetTessroContext()
{
    return App() ? App()->GetTessro() : nullptr;
}

CString GetRootPath()
{
    return App() ? App()->GetRootPath() : CString();
}

CString GetTemplatesFolder(bool withBackslash, bool withRoot, bool lowerCase)
{
    return App() ? App()->GetTemplatesFolder(withBackslash, withRoot, lowerCase) : CString();
}

bool IsWindowsNT()
{
    return App() && App()->IsWindowsNT();
}

CString GetOSVersionText()
{
    return App() ? App()->GetOSVersionText() : CString();
}

CString GetProductName()
{
    return "Quor Bar Wright";
}

CString GetVersionText()
{
    return "1.1 (1.2246) Jan 19 2004";
}

CString GetBuildKindText()
{
    CString text;
    text.LoadString(IDS_BUILD_KIND);
    return text;
}

// Does nothing, so painting continues between the two calls; the counterpart's work is to bring
// the main dialog up to date at once rather than at the next paint message.
void FreezeMainWindow() {}

void UnfreezeMainWindow()
{
    if (CAppServicesHost* app = App())
        app->PaintMainDialogNow();
}

// The dialog must exist. An unknown control id or an icon that cannot be loaded leaves the button
// as it was.
void SetButtonIcon(CWnd* dialog, int id, int iconId)
{
    CWnd* button = dialog->GetDlgItem(id);
    HICON icon = static_cast<HICON>(
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    if (button && icon)
        button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

RECT ChildRectIn(CWnd* window, CWnd* parent)
{
    // A null source window means screen coordinates, and the count of 2 converts both corners of
    // the rectangle. With the parent's client area starting at screen (100, 50), a child at (110,
    // 70) comes out at (10, 20).
    RECT rect = {};
    window->GetWindowRect(&rect);
    ::MapWindowPoints(nullptr, parent->GetSafeHwnd(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

CString GetSpecialFolder(int kind)
{
    // CSIDL_FLAG_CREATE makes the shell create a missing folder, so asking for kinds 3, 6 or 8 can
    // change the disk; the other kinds are only looked up.
    int csidl;
    switch (kind) {
    case 1: csidl = CSIDL_NETWORK; break;
    case 2: csidl = CSIDL_NETHOOD; break;
    case 3: csidl = CSIDL_PERSONAL | CSIDL_FLAG_CREATE; break;
    case 6: csidl = CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE; break;
    case 8: csidl = CSIDL_MYPICTURES | CSIDL_FLAG_CREATE; break;
    default: csidl = CSIDL_APPDATA; break;
    }
    char path[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)))
        return CString();
    path[MAX_PATH] = 0;
    return CString(path);
}

CString GetSpecialFolderDisplayName(int csidl)
{
    // Stays empty unless each shell call succeeds. The allocator is obtained first because it must
    // free both the item list and a name returned as wide text.
    CString name;
    IMalloc* allocator = nullptr;
    if (FAILED(::SHGetMalloc(&allocator)) || !allocator)
        return name;
    LPITEMIDLIST items = nullptr;
    IShellFolder* desktop = nullptr;
    if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, csidl, &items)) && items &&
        SUCCEEDED(::SHGetDesktopFolder(&desktop)) && desktop) {
        STRRET result = {};
        if (SUCCEEDED(desktop->GetDisplayNameOf(items, SHGDN_NORMAL, &result))) {
            switch (result.uType) {
            // The shell allocated this string and leaves freeing it to the caller. The conversion
            // is told one byte less than the zeroed buffer holds, which keeps a terminator at the
            // end.
            case STRRET_WSTR:
                if (result.pOleStr) {
                    char text[MAX_PATH * 2] = {};
                    ::WideCharToMultiByte(CP_ACP, 0, result.pOleStr, -1, text, sizeof text - 1, nullptr, nullptr);
                    name = text;
                    allocator->Free(result.pOleStr);
                }
                break;
            // Here the name lies inside the item list itself, at a byte offset, so it has to be
            // copied before items is freed below.
            case STRRET_OFFSET:
                name = (const char*)items + result.uOffset;
                break;
            case STRRET_CSTR:
                // The fixed array need not be terminated, so the length is bounded by its size.
                name = CString(result.cStr, (int)strnlen(result.cStr, sizeof result.cStr));
                break;
            }
        }
        desktop->Release();
    }
    if (items)
        allocator->Free(items);
    allocator->Release();
    return name;
}

CString GetPersonalFolderName()
{
    const CString path = GetSpecialFolder(3);
    // "D:\Data\Documents" gives "Documents". A path ending in a backslash, such as "D:\", has no
    // last part and is returned whole; an empty path stays empty.
    const int slash = path.ReverseFind('\\');
    if (slash < 0 || slash == path.GetLength() - 1)
        return path;
    return path.Mid(slash + 1);
}

namespace {
DWORD g_handlerGiveUpMs = kShellHandlerGiveUpMs;

struct ShellOpenResult {
    bool opened;
    bool noAssociation;  // the shell knows no program for the file's type
    bool noProgram;      // no program to show it (or one that gave up at once)
};

// One "open" through the shell, with the shell's own failure boxes held back: the caller says
// what went wrong, once. className names the file type whose program opens the text.
ShellOpenResult ShellOpen(const char* text, const char* className)
{
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS asks for the process handle, which the wait below needs and this
    // function must close. SEE_MASK_FLAG_NO_UI suppresses the shell's error boxes, and the class
    // name is read only when its flag is set.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | (className ? SEE_MASK_CLASSNAME : 0);
    info.lpVerb = "open";
    info.lpFile = text;
    info.lpClass = className;
    info.nShow = SW_SHOW;
    const BOOL started = ::ShellExecuteExA(&info);
    const DWORD error = started ? 0 : ::GetLastError();
    const INT_PTR result = (INT_PTR)info.hInstApp;
    bool handlerFailed = false;
    // No handle comes back when the shell started no new process, for instance when a running
    // program took the document; the other results then decide alone.
    if (info.hProcess) {
        // The shell answers once it has started the program the file type names, which may be a
        // launcher that finds no browser to run and ends at once with a failure (a browser that
        // opens keeps running, or hands the page to a running one and ends with success).
        DWORD exitCode = 0;
        // Blocks the caller up to the bound. A program that exits with code 1 after 200 ms counts
        // as failed; one still running when the bound expires counts as opened.
        handlerFailed = ::WaitForSingleObject(info.hProcess, g_handlerGiveUpMs) == WAIT_OBJECT_0 &&
                        ::GetExitCodeProcess(info.hProcess, &exitCode) && exitCode != 0;
        ::CloseHandle(info.hProcess);
    }
    ShellOpenResult answer = {};
    // The shell reports success through hInstApp values above 32, so all three signs must agree.
    answer.opened = started && result > 32 && !handlerFailed;
    answer.noAssociation =
        !answer.opened && (result == SE_ERR_NOASSOC || error == ERROR_NO_ASSOCIATION);
    answer.noProgram = handlerFailed || result == 2 || result == 3 || result == 5 || result == 27;
    return answer;
}

bool IsWebAddress(const char* text)
{
    return std::strstr(text, "://") != nullptr || _strnicmp(text, "mailto:", 7) == 0;
}
}  // namespace

void SetShellHandlerGiveUp(DWORD milliseconds)
{
    g_handlerGiveUpMs = milliseconds ? milliseconds : kShellHandlerGiveUpMs;
}

bool OpenWithShell(const char* text)
{
    if (!text)
        return false;
    ShellOpenResult open = ShellOpen(text, nullptr);
    if (open.opened)
        return true;
    if (open.noAssociation) {
        // Systems without a program for local pages still have a browser for web addresses:
        // the page goes to it as a file address.
        bool noProgram = true;
        // A web address has no second form to try, so noProgram stays true and the message says
        // that no browser was found.
        if (!IsWebAddress(text)) {
            char address[INTERNET_MAX_URL_LENGTH] = {};
            DWORD length = sizeof address;
            if (SUCCEEDED(::UrlCreateFromPathA(text, address, &length, 0))) {
                // Naming the "http" class makes the shell use the program registered for web
                // addresses, whatever the file's own type. This second outcome replaces the first
                // and decides the message.
                open = ShellOpen(address, "http");
                if (open.opened)
                    return true;
                noProgram = open.noAssociation || open.noProgram;
            }
        }
        InformError(noProgram ? IDS_NO_BROWSER : IDS_PAGE_NOT_FOUND);
        return false;
    }
    InformError(open.noProgram ? IDS_NO_BROWSER : IDS_PAGE_NOT_FOUND);
    return false;
}

// The return value tells whether the question could be answered, *administrator what the answer
// is. The flag is only ever raised to 1 here, so the caller sets it to 0 beforehand.
int IsAdministrator(int* administrator)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        *administrator = 1;
        return 1;
    }
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | READ_CONTROL, &token))
        return 0;
    int answer = 0;
    DWORD size = 0;
    void* buffer = nullptr;
    // The first call passes no buffer and is expected to fail; it serves to learn the size of the
    // variable-length privilege list.
    if (!::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size) &&
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && size) {
        buffer = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size);
        if (buffer && ::GetTokenInformation(token, TokenPrivileges, buffer, size, &size)) {
            answer = 1;
            const TOKEN_PRIVILEGES* privileges = (const TOKEN_PRIVILEGES*)buffer;
            for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
                // Only the privilege's own name matters; its display name is for people.
                char name[256] = {};
                DWORD nameLength = 255;
                LUID luid = privileges->Privileges[i].Luid;
                // One unreadable name makes the whole answer 0, since the list was then not fully
                // examined.
                if (!::LookupPrivilegeNameA(nullptr, &luid, name, &nameLength)) {
                    answer = 0;
                    break;
                }
                // Being listed in the token is enough: the privilege's attributes, which tell
                // whether it is enabled, are not looked at.
                if (lstrcmpiA(name, "SeTakeOwnershipPrivilege") == 0)
                    *administrator = 1;
            }
        }
    }
    if (buffer)
        ::HeapFree(::GetProcessHeap(), 0, buffer);
    ::CloseHandle(token);
    return answer;
}

char* ReadWholeFile(const char* path, DWORD* length)
{
    if (length)
        *length = 0;
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD high = 0;
    const DWORD size = ::GetFileSize(file, &high);
    // Prompt documents are small; a file that does not fit in memory is not one of them.
    if (size == INVALID_FILE_SIZE || high || size >= 0x7FFFFFFF) {
        ::CloseHandle(file);
        return nullptr;
    }
    // The extra byte holds the NUL. An empty file therefore gives a valid buffer with length 0,
    // which callers can tell from the null of a failure.
    char* buffer = new (std::nothrow) char[(size_t)size + 1];
    if (!buffer) {
        ::CloseHandle(file);
        return nullptr;
    }
    DWORD got = 0;
    const BOOL read = ::ReadFile(file, buffer, size, &got, nullptr);
    ::CloseHandle(file);
    // A short read counts as a failure, so a partial file is never returned; *length then keeps
    // the 0 set at the start.
    if (!read || got != size) {
        delete[] buffer;
        return nullptr;
    }
    buffer[size] = 0;
    if (length)
        *length = size;
    return buffer;
}

// count is in DWORDs, not bytes, and zero or less copies nothing. Copying runs upwards, so
// overlapping ranges work only when target lies below source.
void MoveDwords(DWORD* target, const DWORD* source, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = source[i];
}

void FillDwords(DWORD* target, DWORD value, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = value;
}

void DrawBevelFrame(CWnd* window, CDC* dc, const RECT* offsets, bool sunken)
{
    if (!window || !window->GetSafeHwnd())
        return;
    RECT r;
    window->GetClientRect(&r);
    // The client rectangle's right and bottom lie just outside the window: for 100 by 20 pixels
    // the last column is 99 and the last row 19.
    r.right -= 1;
    r.bottom -= 1;
    // Offsets are added to each edge, so moving the frame inwards takes positive left and top but
    // negative right and bottom values.
    if (offsets) {
        r.left += offsets->left;
        r.top += offsets->top;
        r.right += offsets->right;
        r.bottom += offsets->bottom;
    }
    // Without a dc the window's own is borrowed, and only that one is released at the end; a dc
    // passed in stays the caller's.
    HDC hdc = dc ? dc->GetSafeHdc() : ::GetDC(window->GetSafeHwnd());
    if (!hdc)
        return;
    ::SetMapMode(hdc, MM_TEXT);
    HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN light = ::CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    HPEN dark = ::CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HPEN black = ::CreatePen(PS_SOLID, 1, 0xFF000000);
    // Each entry is an L of two strokes through a corner: outer top-left, inner top-left, outer
    // bottom-right, inner bottom-right. The order matters at the bottom-left, where the later
    // entries paint over the starting pixel of the earlier ones.
    const struct {
        POINT from, corner, to;
        HPEN raised, sunkenPen;
    } lines[] = {
        {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, light, dark},
        {{r.left + 1, r.bottom - 1}, {r.left + 1, r.top + 1}, {r.right - 1, r.top + 1}, white, black},
        {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, black, white},
        {{r.left + 1, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top + 1}, dark, black},
    };
    for (const auto& line : lines) {
        // The previous pen is put back after each line, because a pen still selected into a dc
        // must not be deleted.
        HGDIOBJ old = ::SelectObject(hdc, sunken ? line.sunkenPen : line.raised);
        ::MoveToEx(hdc, line.from.x, line.from.y, nullptr);
        ::LineTo(hdc, line.corner.x, line.corner.y);
        ::LineTo(hdc, line.to.x, line.to.y);
        ::SelectObject(hdc, old);
    }
    ::DeleteObject(white);
    ::DeleteObject(light);
    ::DeleteObject(dark);
    ::DeleteObject(black);
    if (!dc)
        ::ReleaseDC(window->GetSafeHwnd(), hdc);
}
