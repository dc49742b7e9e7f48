#include "framework/win/Dialog.h"

#include "framework/win/DataExchange.h"
#include "framework/win/WinApp.h"

namespace {
// The dialog manager calls this for the messages our subclass passes on; everything of
// interest has been handled by the object before.
INT_PTR CALLBACK BwDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A modal dialog's own loop passes its messages through the message filter before the dialog
// manager sees them; the application's pre-translation never does. The shortcuts every edit
// field has under the main window hold in the edit fields of modal dialogs too.
LRESULT CALLBACK ModalMessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == MSGF_DIALOGBOX && lParam &&
        SelectAllInEdit(*reinterpret_cast<const MSG*>(lParam), (::GetKeyState(VK_CONTROL) & 0x8000) != 0))
        return TRUE;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog() : m_nIDHelp(0), m_templateId(0), m_parent(nullptr), m_modal(FALSE) {}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_templateId(templateId), m_parent(parent), m_modal(FALSE)
{
}

CDialog::~CDialog()
{
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    m_modal = TRUE;
    // Without an owner a modal dialog would leave the window behind it live and could open
    // behind it; like the system's own boxes it belongs to the window the user works in.
    HWND ownerWindow = m_parent ? m_parent->GetSafeHwnd() : ::GetActiveWindow();
    HHOOK filter = ::SetWindowsHookExA(WH_MSGFILTER, ModalMessageFilter, nullptr, ::GetCurrentThreadId());
    HookCreation(this);
    const INT_PTR result = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId),
                                             ownerWindow, BwDialogProc, 0);
    UnhookCreation();
    if (filter)
        ::UnhookWindowsHookEx(filter);
    m_modal = FALSE;
    if (m_hWnd)  // the window is gone; make sure the object forgets it
        Detach();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd)
        return FALSE;
    m_templateId = templateId;
    if (!m_nIDHelp)
        m_nIDHelp = templateId;
    m_parent = parent;
    m_modal = FALSE;
    HookCreation(this);
    HWND hWnd = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId),
                                     parent ? parent->GetSafeHwnd() : nullptr, BwDialogProc, 0);
    return EndCreation(hWnd);
}

void CDialog::EndDialog(int result)
{
    if (m_modal)
        ::EndDialog(m_hWnd, result);
    else
        ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchange::Failure&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // A modeless dialog needs the dialog manager for Tab, Enter and Esc; a modal one has it
    // in its own loop.
    if (!m_modal && m_hWnd && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0) {
            CWinApp* app = AfxGetApp();
            if (app && app->OnDialogTab(m_hWnd, ::GetKeyState(VK_SHIFT) < 0))
                return TRUE;
        }
        return ::IsDialogMessageA(m_hWnd, msg);
    }
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // A pop-up dialog's template places it at the top-left corner of its owner, where
        // nobody looks. Unless the dialog placed itself while it initialised, it opens centred
        // over that owner.
        RECT before = {};
        ::GetWindowRect(m_hWnd, &before);
        // Our map may name WM_INITDIALOG; otherwise the virtual does the work.
        LRESULT result = 0;
        if (!OnWndMsg(message, wParam, lParam, &result))
            result = OnInitDialog();
        RECT after = {};
        if (m_hWnd && !(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) && ::GetWindow(m_hWnd, GW_OWNER) &&
            ::GetWindowRect(m_hWnd, &after) &&
            after.left == before.left && after.top == before.top)
            CenterWindow();
        return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    const UINT code = HIWORD(wParam);
    if (code != BN_CLICKED && lParam)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    }
    return FALSE;
}
