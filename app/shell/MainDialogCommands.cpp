/*
 * Turns the main dialog's input into messages and commands for the top-level manager.
 * PreTranslateMessage offers each message first to HandleKeyStopKey, then to RouteMainDialogKey,
 * which decides without acting, and then carries out the returned route. Menu commands take a
 * shorter path through MakeMenuCommandMessage to the same manager. System commands, context help
 * and template regeneration are handled on the dialog itself. Shift, Control and font-burst state
 * must survive from one message to the next, because routing reads these flags, not the live
 * keyboard.
 */
#include "app/shell/MainDialogCommands.h"

#include "app/shell/AboutDlg.h"
#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/windows/HelpTipWnd.h"
#include "app/shell/MainWinManager.h"
#include "panels/PanelMessage.h"
#include "app/Resource.h"
#include "app/shell/SheetsManager.h"
#include "app/shell/TopLevelManager.h"
#include "app/services/UIServices.h"
#include "app/shell/WidgetsDlg.h"
#include "util/Registry.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "gallery/AutoGenerateTemplates.h"

#include <windows.h>

namespace {

// These equal VK_SHIFT, VK_CONTROL and VK_MENU, which CMainWinManager::HandleMessage compares with
// m_modifier. So 'Z' with 17 becomes "revive" and 'M' with 18 becomes "browse le".
const int kModifierShift = 16;
const int kModifierControl = 17;
const int kModifierAlt = 18;
// Virtual-key codes from here on are not the pages' business.
const UINT kFirstSwallowedKey = 0x7C;

const UINT kRegenerateQuestion = 32845;  // "It may take some time to generate templates..."
const UINT kLabelGenerate = 32917;       // "&Generate templates"
const UINT kLabelCancel = 32916;         // "&Cancel"
const UINT kTypeUpdateQuestion = 33271;  // "Do you want to run the TWT Update code after auto generating?"
const UINT kWhatsThis = 33033;           // "&What's This?"
const int kDefaultWidth = 800;
const int kDefaultHeight = 600;
const int kNavBarsPageType = 11;

int ScanCode(LPARAM lParam)
{
    // Bits 16 to 23 of a key message's lParam hold the scan code: 0x002C0001 gives 0x2C, or 44.
    return (int)((lParam >> 16) & 0xFF);
}

CKeyRoute Key(int key, int modifier)
{
    CKeyRoute route = {};
    route.handled = route.sendKey = true;
    route.key = key;
    route.modifier = modifier;
    return route;
}

// What a key message does before the tail: a route, or nothing (the tail decides).
bool RouteKeyDown(UINT message, UINT key, LPARAM lParam, bool haveManager, CKeyRouteState& state, CKeyRoute& route)
{
    const int scan = ScanCode(lParam);
    if (message == WM_SYSKEYDOWN) {
        // Alt+F4 is routed even without a manager, since closing concerns only the dialog.
        if (key == VK_F4) {
            route = CKeyRoute();
            route.handled = route.close = true;
            return true;
        }
        if (key == 'M' || key == 'S')
            route = Key((int)key, kModifierAlt);
        else if (key == VK_F10)
            route = Key(VK_F10, scan);
        else
            return false;
        // Without a manager nobody can take the key, so false discards the route and lets the tail
        // decide.
        return haveManager;
    }
    if (message != WM_KEYDOWN)
        return false;
    if (key == VK_CONTROL) {
        *state.controlDown = 1;
        // Control alone only sets its flag; the message then stays unhandled and reaches the
        // framework. Shift, below, does not return here and is also sent on as a plain key.
        return false;
    }
    if (key == VK_SHIFT)
        *state.shiftDown = 1;
    if (key == VK_TAB && *state.shiftDown)
        route = Key(VK_TAB, kModifierShift);
    else if ((key == 'Z' || key == 'C') && *state.controlDown)
        route = Key((int)key, kModifierControl);
    else if (key == VK_F1 && !*state.shiftDown && !*state.controlDown)
        // F1 is the help command: the pages answer help only to a key message without a
        // modifier, and a key this dialog takes never becomes the window's help request.
        route = Key(VK_F1, 0);
    else if (key >= kFirstSwallowedKey) {
        // The limit is F13: F12 (0x7B) still goes to the manager, while 0x7C and above are handled
        // but sent nowhere, with or without a manager.
        route = CKeyRoute();
        route.handled = true;
        return true;
    } else
        route = Key((int)key, scan);
    return haveManager;
}

}  // namespace

CKeyRoute RouteMainDialogKey(UINT message, WPARAM wParam, LPARAM lParam, bool haveManager, CKeyRouteState& state)
{
    CKeyRoute route = {};
    if (RouteKeyDown(message, (UINT)wParam, lParam, haveManager, state, route))
        return route;
    // RouteKeyDown may have filled the route before answering false, so it is cleared; otherwise a
    // key with no manager would still count as handled.
    route = CKeyRoute();
    // The tail.
    if (message == WM_KEYUP) {
        if (wParam == VK_SHIFT)
            *state.shiftDown = 0;
        else if (wParam == VK_CONTROL)
            *state.controlDown = 0;
        else if (wParam >= VK_F2 && wParam <= VK_F10)
            route.handled = true;
    }
    // A burst of font changes (one per font installed) gives one command.
    if (message == WM_FONTCHANGE) {
        // Three font changes in a row give true, false, false. Another message reaching this tail
        // ends the burst, but a key routed above returns earlier and leaves the flag as it was.
        route.fontChanged = !state.lastWasFontChange;
        state.lastWasFontChange = true;
    } else {
        state.lastWasFontChange = false;
    }
    return route;
}

std::unique_ptr<CPanelMessage> MakeMenuCommandMessage(UINT id)
{
    switch (id) {
    case ID_MAIN_HELP:
        // The same message as the F1 key gives; modifier 0 matters, because the main manager
        // treats F1 as help only then.
        return std::unique_ptr<CPanelMessage>(new CKeyMessage(VK_F1, 0));
    case ID_GRAPHIC_COPY_BITMAP:
        return std::unique_ptr<CPanelMessage>(new CCopyBitmapMessage);
    case ID_GRAPHIC_COPY_FILE_NAME:
        return std::unique_ptr<CPanelMessage>(new CCopyFileNameMessage);
    case ID_GRAPHIC_UNDO_ALL_EDITS:
        return std::unique_ptr<CPanelMessage>(new CUndoAllEditsMessage);
    case ID_GRAPHIC_CREATE_STYLE:
        return std::unique_ptr<CPanelMessage>(new CCommandMessage);
    case ID_GRAPHIC_INFORMATION:
        return std::unique_ptr<CPanelMessage>(new CGraphicInfoMessage);
    default:
        return nullptr;
    }
}

void ResetDontShowAgainBoxes()
{
    HKEY options = OpenOptionsKey();
    if (!options)
        return;
    // The first three values are reset to 0, but the last has the opposite sense and needs 1 to
    // bring its warning back.
    SetRegDWORD(options, "ShowIEMenuWarning", 0);
    SetRegDWORD(options, "AutoSizePhoto", 0);
    SetRegDWORD(options, "SaveInfoDialog", 0);
    SetRegDWORD(options, "ShowPhotoOptionsLossWarning", 1);
    CloseRegKey(options);
}

namespace {

// The main dialog's help tip, made on first use and kept for the program's life.
CHelpTipWnd& HelpTip()
{
    static CHelpTipWnd tip;
    // The object outlives its window, so a destroyed window is created again on the next use.
    if (!tip.GetSafeHwnd())
        tip.Create();
    return tip;
}

}  // namespace

// ---- The main dialog ----

BOOL CWidgetsDlg::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return 0;
    // This must come first: routing would otherwise take Tab, Enter, Space, Esc and the arrows as
    // ordinary keys, and the tiles, cards and side bar could not be reached by keyboard.
    if (HandleKeyStopKey(*msg))
        return 1;
    static bool lastWasFontChange = false;
    CKeyRouteState state = {&m_shiftDown, &m_controlDown, lastWasFontChange};
    const CKeyRoute route = RouteMainDialogKey(msg->message, msg->wParam, msg->lParam, m_topLevelManager != nullptr, state);
    // The route state points at the Shift and Control members but holds a copy of this flag, so it
    // has to be written back.
    lastWasFontChange = state.lastWasFontChange;
    if (route.close)
        SendMessage(WM_CLOSE);
    if (route.sendKey && m_topLevelManager) {
        CKeyMessage key(route.key, route.modifier);
        m_topLevelManager->HandleMessage(&key);
    }
    if (route.fontChanged)
        SendCommand("fontchanged");
    if (route.handled)
        return 1;
    return CDialog::PreTranslateMessage(msg);
}

void CWidgetsDlg::OnMenuCommand(UINT id)
{
    std::unique_ptr<CPanelMessage> message = MakeMenuCommandMessage(id);
    // The message is freed when this method returns, so a receiver must not keep the pointer.
    if (message && m_topLevelManager)
        m_topLevelManager->HandleMessage(message.get());
}

void CWidgetsDlg::OnFontChange()
{
    // A WM_FONTCHANGE that is sent instead of posted bypasses PreTranslateMessage, and with it the
    // burst filter.
    SendCommand("fontchanged");
}

BOOL CWidgetsDlg::OnHelpInfo(HELPINFO* info)
{
    if (info && info->iContextType == HELPINFO_WINDOW && info->iCtrlId == 0) {
        AfxGetApp()->WinHelp(info->dwContextId, HELP_CONTEXT);
        return TRUE;
    }
    return CDialog::OnHelpInfo(info);
}

void CWidgetsDlg::OnContextMenu(CWnd*, CPoint point)
{
    POINT screen = {point.x, point.y};
    HWND control = ::WindowFromPoint(screen);
    // WindowFromPoint passes over disabled windows and may return their container. The search
    // below skips only invisible children, so a disabled control can still offer its help; getting
    // the container itself back means no child lies there.
    if (control && ::GetDlgCtrlID(control) == 0) {
        POINT client = screen;
        ::ScreenToClient(control, &client);
        HWND child = ::ChildWindowFromPointEx(control, client, CWP_SKIPINVISIBLE);
        control = child != control ? child : nullptr;
    }
    if (!control || ::GetDlgCtrlID(control) == 0)
        return;
    const UINT helpString = GetHelpContext(::GetDlgCtrlID(control));
    CString help;
    // A control whose text the string table lacks offers no empty tip.
    if (!helpString || !help.LoadString(helpString) || help.IsEmpty())
        return;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    CString label;
    label.LoadString(kWhatsThis);
    ::AppendMenuA(menu, MF_STRING, 1, label);
    const UINT chosen = (UINT)::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x,
                                               screen.y, 0, control, nullptr);
    ::DestroyMenu(menu);
    if (chosen == 1) {
        // The pointer may have moved while the menu was open, so the tip uses its present
        // position, not the click's.
        POINT cursor = {0, 0};
        ::GetCursorPos(&cursor);
        HelpTip().ShowTip(help, cursor.x, cursor.y);
    }
}

void CWidgetsDlg::RegenerateTemplates()
{
    if (InformWarning(kRegenerateQuestion, kLabelGenerate, kLabelCancel, 0, 0, 1, 2) != 1)
        return;
    if (m_uiServices)
        m_uiServices->BeginWaitCursor();
    // Asked before the long run, although the answer is used only after generation.
    const bool updateTypes = InformPlain(kTypeUpdateQuestion, IDS_LABEL_YES, IDS_LABEL_NO, 0, 0, 1, 2) == 1;
    CString title;
    title.LoadString(IDS_GENERATING);
    SetWindowText(title);
    CAppServicesHost* app = GetAppServicesHost();
    const CString templates = app ? app->GetTemplatesFolder(true, true, false) : CString();
    {
        // The flag covers just the generator's work and is cleared before UpdateTitle replaces the
        // "generating" title.
        m_titleHeld = true;
        CAutoGenerateTemplates generator;
        generator.GenerateFolder(templates, m_operationsManager, m_options, this, 0);
        if (updateTypes)
            generator.CheckTypeFiles();
        m_titleHeld = false;
    }
    ReloadDesignLibrary(m_topLevelManager);
    auto* topLevel = dynamic_cast<CTopLevelManager*>(m_topLevelManager);
    if (topLevel && topLevel->GetMainManager())
        topLevel->GetMainManager()->HandleCommand("recachesearchgallerylists");
    UpdateTitle();
    if (m_options) {
        // Clears only the lowest bit, so flags of 5 become 4.
        m_options->SetFlags(m_options->GetFlags() & ~1);
        if (app)
            m_options->LoadStyleFile(app->GetRootPath() + "SysResources\\Graphics\\donegen.qtw", kChangeAll, -1,
                                     kLoadTemplateStyle);
        if (m_operationsManager)
            m_operationsManager->NotifyChanged(m_options, 1, (DWORD)-1);
    }
    if (m_uiServices)
        m_uiServices->ReleaseCaptureCursor(0);
}

void CWidgetsDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Keys typed on the navigation bars page belong to the dialog after the menu closes.
    auto* topLevel = dynamic_cast<CTopLevelManager*>(m_topLevelManager);
    // Page type 11 is not the side bar's id for that page: button 9 leads to type 11.
    CMainWinManager* mainManager = topLevel ? topLevel->GetBuiltMainManager() : nullptr;
    if (mainManager && mainManager->GetCurrentPage() && mainManager->GetCurrentPage()->GetType() == kNavBarsPageType)
        SetFocus();

    // Windows uses the low four bits of a system command itself: 0xF012 becomes 0xF010, SC_MOVE.
    // The dialog's own ids need those bits zero to match a case, as 48 (0x30) has.
    const UINT command = id & 0xFFF0;
    CMenu* systemMenu = GetSystemMenu(FALSE);
    switch (command) {
    case IDM_ABOUTBOX:
        {
            CAboutDlg about(this);
            about.DoModal();
        }
        PaintNow();
        break;
    case IDM_DEFAULT_SIZE:
        if (!IsZoomed() && !IsIconic()) {
            RECT window;
            GetWindowRect(&window);
            SetWindowPos((HWND)nullptr, window.left, window.top, kDefaultWidth, kDefaultHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case IDM_RESET_DONT_SHOW:
        ResetDontShowAgainBoxes();
        break;
    case kSysCommandRegenerate:
        RegenerateTemplates();
        break;
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
        if (systemMenu)
            systemMenu->EnableMenuItem(IDM_DEFAULT_SIZE, MF_BYCOMMAND | MF_GRAYED);
        break;
    case SC_RESTORE:
        if (systemMenu)
            systemMenu->EnableMenuItem(IDM_DEFAULT_SIZE, MF_BYCOMMAND | MF_ENABLED);
        break;
    default:
        break;
    }
    // The base class gets the unmasked id, since the low bits can carry details such as which edge
    // is being dragged.
    CDialog::OnSysCommand(id, lParam);
}
