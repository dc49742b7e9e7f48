/*
 * Runs one page of the main window: a prompt on top, the document's preview below it, a panel at
 * the bottom and a background picture around the panel. Create stores the proportions from which
 * GetRects derives the layout on each call; Activate then places and shows the windows, and
 * Deactivate hides the prompt and panel again. HandleMessage turns numbered panel messages into
 * hit tests, cursors, menus, resizing and undo, using screen points converted to the main dialog's
 * client area. The managers share one background window, one current manager and one current
 * button bar through file-level pointers, so a change to these reaches all pages. The preview
 * belongs to the current document handler and is looked up anew each time.
 */
#include "app/shell/WinManagerBase.h"

#include "app/windows/AppBackground.h"
#include "app/services/AppServices.h"
#include "app/windows/CompactRendererInt.h"
#include "app/services/Errors.h"
#include "app/dialogs/GraphicInfoDlg.h"
#include "panels/PanelMessage.h"
#include "panels/PanelServices.h"
#include "app/Resource.h"
#include "app/services/TempFolder.h"
#include "app/services/UIServices.h"
#include "app/services/UpdateCheck.h"
#include "app/shell/VyButtonWindow.h"
#include "app/shell/WidgetsDlg.h"
#include "document/OperationsHandler.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/TemplateWnd.h"
#include "editors/GraphicMenu.h"
#include "panels/OptionsDlg.h"
#include "editors/PropertiesMenu.h"
#include "util/FileUtils.h"
#include "document/RenderRequest.h"
#include "navbar/NavBar.h"
#include "framework/win/Afxwin.h"
#include "navbar/NavBarServices.h"

#include <algorithm>
#include <memory>

namespace {

// Shared by all managers and null until the first page that needs it calls MakeBackground. The
// destructor of the last live manager deletes it.
CAppBackground* g_background = nullptr;
// Raised in the constructor and lowered in the destructor; reaching 0 is the signal to delete the
// shared background.
int g_liveManagers = 0;
// Registered by the first manager constructed. NotifyActivate sends it to the preview's child
// windows with wParam 1 on show and 0 on hide.
UINT g_notifyActivate = 0;
// When set, it receives the commands of SendAppCommand in place of the main dialog.
void (*g_commandSink)(const CString&) = nullptr;
// The shell's own, so that pages work under a plain test application.
CWinManagerBase* g_currentManager = nullptr;
// Not owned. RefreshCurrent and OverButtonBar call through it, so it must point to a valid object
// or be null.
VyButtonWindow* g_currentButtonBar = nullptr;

// The prompt stops growing and the panel moves down more slowly once the client area is this high.
const int kLayoutHeightLimit = 600;
const int kTileWidth = 44;
const int kTileHeight = 33;

// Null without a main dialog, so each caller tests the result before it touches a cursor.
CUIServices* MainDialogUIServices()
{
    CWidgetsDlg* dialog = GetMainDialog();
    return dialog ? dialog->GetUIServices() : nullptr;
}

// The C++ object can exist while its window does not, before creation or after DestroyWindow; both
// are tested before a window call.
bool Live(CWnd* window)
{
    return window && window->GetSafeHwnd();
}

// Renders a window that draws a picture of its own: a document renderer window or the
// template preview; other windows are left alone.
void RenderRendererWindow(CWnd* window, int redraw)
{
    // A null window is harmless here, because dynamic_cast of a null pointer gives null and
    // neither branch runs.
    if (auto* renderer = dynamic_cast<CompactRendererInt*>(window))
        renderer->Render(redraw, nullptr);
    else if (auto* preview = dynamic_cast<CTemplateWnd*>(window))
        preview->Render(redraw, nullptr);
}

// MapWindowPoints takes the RECT as two POINTs, hence the count of 2. Without a live parent the
// rectangle stays in screen coordinates.
void WindowRectInParent(CWnd* window, CWnd* parent, RECT* rect)
{
    window->GetWindowRect(rect);
    if (parent && parent->GetSafeHwnd())
        ::MapWindowPoints(nullptr, parent->GetSafeHwnd(), (POINT*)rect, 2);
}

// Throws away every edit of the current graphic: the template is opened again and the style
// file the graphic came from is read once more; without that file the graphic stays as it was.
void UndoAllEdits()
{
    // Works in the order copy, reopen, reload: the copy must be taken before OpenDocument changes
    // the record, as it is the only way back if the style file cannot be read.
    COptions* record = GetOptions();
    COperationsManager* operations = GetOperationsManager();
    if (!record || !operations)
        return;
    const COptions kept(*record);
    const bool navBarMode = operations->IsNavBarMode() != 0;
    CNavBar* bar = navBarMode ? GetNavBarServices().GetNavBar() : nullptr;
    if (bar)
        bar->SetCurrentState(0, 0, 0);
    record->SetModified(false);
    operations->OpenDocument(record->GetKiqPath(), 1, 1);
    record->SetDefaultShadow();
    record->SetModified(false);
    // The stored path may no longer exist. The file name after its last backslash is then looked
    // for in the style folder, with a backslash added if the folder lacks one; a path without any
    // backslash is appended whole.
    CString style = record->GetQTWFile();
    if (!CFileUtils::FileExists(style)) {
        const int slash = style.ReverseFind('\\');
        CString folder = record->GetStyleFolder();
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
            folder += "\\";
        style = folder + (slash >= 0 ? style.Mid(slash + 1) : style);
    }
    // Everything but the texture list of the graphic's background is read again.
    const StyleChangeMask allButBackground = (StyleChangeMask)0xffbfffffu;
    // The existence test is repeated because style may now be the path in the style folder, which
    // has not been checked yet.
    if (CFileUtils::FileExists(style) && record->LoadStyleFile(style, allButBackground, -1, kLoadUserWork)) {
        // Stores the path that was really read, so that a later undo finds the file without the
        // detour through the style folder.
        record->SetQTWFile(style);
        operations->NotifyChanged(record, 1, allButBackground);
        if (bar)
            bar->UpdateMenuColours();
    } else {
        *record = kept;
        // The whole record was put back, so all changes are announced, not just the masked ones of
        // the successful path.
        operations->NotifyChanged(record, 1, kChangeAll);
    }
    RenderPreview(1, 1);
}

// Draws a corner tile (the top-left 43 by 31 pixels of its bitmap) and keeps the background off it.
// A tile that holds the keyboard shows it with a focus rectangle inside its edge.
void DrawTile(HDC dc, int bitmapId, const RECT& tile, bool keyFocus)
{
    // The clip exclusion has to stay the last step: done earlier, it would clip away the tile's
    // own picture and focus rectangle.
    const int left = tile.left, top = tile.top;
    const int width = tile.right - tile.left, height = tile.bottom - tile.top;
    // Zero width and height without LR_DEFAULTSIZE load the bitmap at its own size, so the copy
    // below is not scaled.
    HBITMAP bitmap = (HBITMAP)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0,
                                           LR_DEFAULTCOLOR);
    // Without the bitmap the tile is not excluded from clipping either, and the background later
    // fills the corner.
    if (!bitmap)
        return;
    HDC memory = ::CreateCompatibleDC(dc);
    // The old bitmap is kept to be selected back before the clean-up, since GDI does not delete a
    // bitmap that is still selected into a device context.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(dc, left, top, width, height, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
    if (keyFocus) {
        // A copy is shrunk, because the exclusion at the end still needs the tile's full size.
        RECT cue = tile;
        ::InflateRect(&cue, -1, -1);
        ::DrawFocusRect(dc, &cue);
    }
    ::ExcludeClipRect(dc, left, top, left + width, top + height);
}

}  // namespace

CWaitCursorGuard::CWaitCursorGuard(bool enable) : CWaitCursorGuard(enable, 1) {}

// A null m_services marks a guard that does nothing: either it was not enabled or there is no main
// dialog. Id 1 stands for the wait cursor; other ids are passed on as capture cursors.
CWaitCursorGuard::CWaitCursorGuard(bool enable, int cursorId) : m_services(enable ? MainDialogUIServices() : nullptr)
{
    if (!m_services)
        return;
    if (cursorId == 1)
        m_services->BeginWaitCursor();
    else
        m_services->SetCaptureCursor(cursorId);
}

// The same release ends both kinds of cursor, so the destructor need not remember which one was
// set.
CWaitCursorGuard::~CWaitCursorGuard()
{
    if (m_services)
        m_services->ReleaseCaptureCursor(0);
}

// Case-sensitive. An empty word matches any command.
bool CommandStartsWith(const CString& command, const char* word)
{
    const int length = (int)strlen(word);
    return command.GetLength() >= length && strncmp(command, word, length) == 0;
}

// The length test keeps the offset from going negative. For "goto-designs" and "designs" the
// lengths are 12 and 7, so the comparison starts at index 5.
bool CommandEndsWith(const CString& command, const char* word)
{
    const int length = (int)strlen(word);
    const int total = command.GetLength();
    return total >= length && strcmp((const char*)command + (total - length), word) == 0;
}

// A panel size of -1 means not measured yet; PlaceDialog fills it in from the window at the first
// placement. The prompt and panel start as null, which is what DestroyWindows relies on.
CWinManagerBase::CWinManagerBase()
    : m_releaseRendererOnHide(1), m_helpContext(100), m_secondHelpContext(100), m_suppressNextHelp(0),
      m_active(0), m_owner(nullptr), m_parent(nullptr), m_prompt(nullptr), m_panel(nullptr),
      m_leftProportion(0), m_promptProportion(0), m_panelProportion(0), m_panelWidth(-1), m_panelHeight(-1),
      m_backgroundAllowed(1)
{
    // Windows gives the same number for the same string for the whole session, so registering once
    // serves all managers.
    if (!g_notifyActivate)
        g_notifyActivate = ::RegisterWindowMessageA("QuorNotifyActivate");
    ++g_liveManagers;
}

CWinManagerBase::~CWinManagerBase()
{
    DestroyWindows();
    // Clears the shared pointer, or RefreshCurrent would call into a destroyed manager.
    if (g_currentManager == this)
        SetCurrentManager(nullptr);
    // The window is destroyed before its object is deleted, and the pointer is set to null so that
    // a manager constructed later can have a new background made.
    if (--g_liveManagers == 0 && g_background) {
        if (g_background->GetSafeHwnd())
            g_background->DestroyWindow();
        delete g_background;
        g_background = nullptr;
    }
}

// The manager owns its prompt and panel and deletes both here; parent and owner are only referred
// to. Both pointers become null, so a second call does nothing, as when the destructor follows an
// earlier call.
void CWinManagerBase::DestroyWindows()
{
    if (m_prompt) {
        // With m_releaseRendererOnHide set, Deactivate already releases the renderer on hiding;
        // otherwise it has been kept until now.
        if (!m_releaseRendererOnHide)
            m_prompt->ReleaseRenderer();
        if (m_prompt->GetSafeHwnd())
            m_prompt->DestroyWindow();
        delete m_prompt;
        m_prompt = nullptr;
    }
    if (m_panel) {
        if (m_panel->GetSafeHwnd())
            m_panel->DestroyWindow();
        delete m_panel;
        m_panel = nullptr;
    }
}

// A null sink sends commands to the main dialog again.
void CWinManagerBase::SetCommandSink(void (*sink)(const CString& command))
{
    g_commandSink = sink;
}

// The sink wins over the dialog. With no sink, and no dialog or no main window, the command is
// dropped.
void CWinManagerBase::SendAppCommand(const CString& command)
{
    if (g_commandSink)
        g_commandSink(command);
    else if (CWidgetsDlg* dialog = GetMainDialog(); dialog && GetMainWnd())
        dialog->SendCommand(command);
}

CWinManagerBase* CWinManagerBase::CurrentManager()
{
    return g_currentManager;
}

// The pointer is not owned; null is allowed and means that no page is current.
void CWinManagerBase::SetCurrentManager(CWinManagerBase* manager)
{
    g_currentManager = manager;
}

VyButtonWindow* CWinManagerBase::CurrentButtonBar()
{
    return g_currentButtonBar;
}

void CWinManagerBase::SetCurrentButtonBar(VyButtonWindow* bar)
{
    g_currentButtonBar = bar;
}


// The flags after repaintBar are handed unchanged to the current manager's Refresh. Without a bar
// or a current page that part is skipped.
void CWinManagerBase::RefreshCurrent(int repaintBar, int prompt, int view, int background, int panel)
{
    if (repaintBar && g_currentButtonBar)
        g_currentButtonBar->RepaintAll();
    if (g_currentManager)
        g_currentManager->Refresh(prompt, view, background, panel);
}

// Null until a background has been made, and again after the last manager is gone.
CAppBackground* CWinManagerBase::GetBackgroundWindow() { return g_background; }
int CWinManagerBase::GetLiveCount() { return g_liveManagers; }
UINT CWinManagerBase::GetNotifyActivateMessage() { return g_notifyActivate; }

bool CWinManagerBase::IsMainDialogUsable() const
{
    CWidgetsDlg* dialog = GetMainDialog();
    return dialog && dialog->GetSafeHwnd();
}

void CWinManagerBase::MakeCurrent()
{
    SetCurrentManager(this);
}

// May be called again: windows of an earlier call are destroyed first. The answer is 0 only when
// the shared background was needed and could not be made.
int CWinManagerBase::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    m_parent = parent;
    m_owner = owner;
    DestroyWindows();
    // The proportions must be stored before GetRects below, which computes the background's area
    // from them.
    m_leftProportion = left;
    m_promptProportion = prompt;
    m_panelProportion = panel;
    // Without a usable main dialog the background is left out and creation still succeeds;
    // PaintBackground makes it later if it is needed.
    if (!g_background && m_backgroundAllowed && IsMainDialogUsable()) {
        RECT area;
        GetRects(nullptr, &area, nullptr);
        if (!MakeBackground(area))
            return 0;
    }
    return 1;
}

// Callers check that g_background is null first, because the pointer is overwritten without
// deleting an older window.
bool CWinManagerBase::MakeBackground(const RECT& area)
{
    CAppBackground* background = new (std::nothrow) CAppBackground;
    if (!background)
        return false;
    if (!background->Create(GetMainDialog(), area, (UINT)-1)) {
        delete background;
        return false;
    }
    // Published only after the window exists, so a failed creation leaves the shared pointer null
    // and a later call can try again.
    g_background = background;
    background->Render(1, nullptr);
    // The window stays hidden and serves as a source of pixels: PaintBackground copies its picture
    // onto the dialog.
    background->ShowWindow(SW_HIDE);
    return true;
}

// Expects a client rectangle that starts at 0, as GetClientRect gives. A null output both skips
// that rectangle and changes the others. Example with left 0.125, prompt 0.25, panel 0.75 and a
// client of 1000 x 800: the prompt is 125 to 1000 wide and 0 to 150 high, the panel starts at 200
// * 0.75 + 0.75 * 600 = 600, and the view lies between 150 and 600.
void CWinManagerBase::ComputeRects(const RECT& client, double left, double prompt, double panel, bool haveView,
                                   RECT* promptRect, RECT* panelRect, RECT* viewRect)
{
    const int height = client.bottom - client.top;
    RECT p = {(int)((client.right - client.left) * left), client.top, client.right,
              (int)(std::min(height, kLayoutHeightLimit) * prompt)};
    RECT q;
    // Both formulas give the same top at height 600, so the panel does not jump there. Above it,
    // each extra 4 pixels move the panel down by 3 and leave 1 to its height.
    q.top = height < kLayoutHeightLimit ? (int)(height * panel)
                                        : (int)((height - kLayoutHeightLimit) * 0.75 + panel * kLayoutHeightLimit);
    q.bottom = client.bottom;
    // Without a prompt the panel and the view start at the client's left edge instead of the
    // prompt's.
    q.left = promptRect ? p.left : client.left;
    q.right = client.right;
    RECT v = {q.left, promptRect ? p.bottom : client.top, client.right, panelRect ? q.top : client.bottom};
    // With no preview the panel begins right under the prompt. The view rectangle was computed
    // before this, so it still holds the proportional area, which the panel now overlaps.
    if (!haveView && promptRect && panelRect)
        q.top = p.bottom;
    if (promptRect)
        *promptRect = p;
    if (panelRect)
        *panelRect = q;
    if (viewRect)
        *viewRect = v;
}

// Gives the panel its own height plus 20 pixels and the view the rest. With a client bottom of 800
// and a panel height of 150 the top becomes 630; a view that ended at 600 now ends at 630.
void CWinManagerBase::KeepPanelHeight(const RECT& client, int panelHeight, const RECT* promptRect, RECT* panelRect,
                                      RECT* viewRect)
{
    if (!panelRect || panelHeight <= 0)
        return;
    // On a low window the panel's top stops at the prompt's bottom, or at the client's top without
    // a prompt.
    const LONG floor = promptRect ? promptRect->bottom : client.top;
    const LONG top = std::max(floor, (LONG)(client.bottom - panelHeight - 20));
    // Must run before the panel's top is overwritten, since a shared edge is how an adjoining view
    // is recognised. A view that does not adjoin the panel keeps its bottom.
    if (viewRect && viewRect->bottom == panelRect->top)
        viewRect->bottom = top;
    panelRect->top = top;
}

// Passing null for the prompt is not neutral: the panel and view then reach to the left edge.
// Callers that compare or place the same area have to ask in the same way.
void CWinManagerBase::GetRects(RECT* prompt, RECT* panel, RECT* view)
{
    // Stays empty when neither the parent nor the main dialog has a window, and the resulting
    // rectangles are then empty too.
    RECT client = {0, 0, 0, 0};
    if (Live(m_parent))
        m_parent->GetClientRect(&client);
    else if (IsMainDialogUsable())
        GetMainDialog()->GetClientRect(&client);
    ComputeRects(client, m_leftProportion, m_promptProportion, m_panelProportion, GetViewWindow() != nullptr,
                 prompt, panel, view);
    // A photo's output panel is shorter (no Projects group): the preview takes the room.
    if (KeepsOwnPanelHeight() && m_panelHeight > 0 && GetPanelServices().IsPhotoHandlerActive())
        KeepPanelHeight(client, m_panelHeight, prompt, panel, view);
}

// The answer can change whenever the document's handler does, so callers fetch it anew and do not
// keep it. Null covers no document, no handler and a preview without a window.
CWnd* CWinManagerBase::GetViewWindow()
{
    COperationsManager* operations = GetOperationsManager();
    if (!operations || !operations->GetCurrentHandler())
        return nullptr;
    CWnd* view = operations->GetCurrentHandler()->GetPreviewWindow();
    return Live(view) ? view : nullptr;
}

void CWinManagerBase::NotifyActivate(int active)
{
    CWnd* view = GetViewWindow();
    if (!view)
        return;
    // EnumChildWindows needs a plain callback, which a static member of a local struct provides.
    // Returning TRUE keeps the enumeration going; it reaches nested children too, but not the
    // preview window itself.
    struct Notify {
        static BOOL CALLBACK Each(HWND window, LPARAM active)
        {
            ::SendMessageA(window, g_notifyActivate, (WPARAM)active, 0);
            return TRUE;
        }
    };
    ::EnumChildWindows(view->GetSafeHwnd(), &Notify::Each, (LPARAM)active);
}

void CWinManagerBase::Activate(int)
{
    // Runs even for a page that is already active, so a leftover capture cursor is released in
    // either case.
    if (CUIServices* services = MainDialogUIServices())
        services->ReleaseCaptureCursor(0);
    if (m_active)
        return;
    MakeCurrent();
    // Set before the windows are placed, because PlaceDialog shows the panel and PaintBackground
    // is reached from it only for an active page.
    m_active = 1;
    RECT prompt, panel, view;
    GetRects(&prompt, &panel, &view);
    if (Live(m_prompt)) {
        m_prompt->SetWindowPos((HWND)nullptr, prompt.left, prompt.top, prompt.right - prompt.left,
                               prompt.bottom - prompt.top, SWP_NOZORDER | SWP_SHOWWINDOW);
        ::RedrawWindow(m_prompt->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    if (CWnd* viewWindow = GetViewWindow()) {
        viewWindow->SetWindowPos((HWND)nullptr, view.left, view.top, view.right - view.left, view.bottom - view.top,
                                 SWP_NOZORDER | SWP_SHOWWINDOW);
        ::RedrawWindow(viewWindow->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // Sent after the preview has been placed and shown, so its children are told when they are at
    // their final position.
    NotifyActivate(1);
    if (Live(m_panel)) {
        COptionsDlg* dialogPanel = dynamic_cast<COptionsDlg*>(m_panel);
        if (dialogPanel && !dialogPanel->OnActivatePanel()) {
            // The panel refuses: the page stays without it and the pages go back to the one
            // shown before.
            CActivateMessage refused;
            if (CWidgetsDlg* dialog = GetMainDialog())
                if (CWinManagerBase* top = dialog->GetTopLevelManager())
                    top->HandleMessage(&refused);
            // The page stays marked active although its panel is not shown, so a later Deactivate
            // still hides its prompt.
            return;
        }
        // The panel is placed first because PaintBackground leaves out the rectangle where the
        // visible panel stands. Focus follows once the panel is shown, and the full redraw comes
        // last to include the focus display.
        PlaceDialog(&panel, 0, 0);
        PaintBackground();
        m_panel->ShowWindow(SW_SHOWNORMAL);
        if (dialogPanel)
            dialogPanel->SetInitialFocus();
        ::RedrawWindow(m_panel->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    } else {
        PaintBackground();
    }
}

// Does nothing for a panel that is not a COptionsDlg or has no window.
void CWinManagerBase::ApplyPendingEdit()
{
    if (Live(m_panel))
        if (COptionsDlg* dialogPanel = dynamic_cast<COptionsDlg*>(m_panel))
            dialogPanel->ApplyPendingEdit();
}

// The preview is not hidden, since it belongs to the document and other pages show it too; its
// children are only notified.
void CWinManagerBase::Deactivate()
{
    if (!m_active)
        return;
    // Cleared first, so that a Relayout or RefreshBackground arriving while the windows are being
    // hidden returns at once.
    m_active = 0;
    if (Live(m_prompt)) {
        m_prompt->ShowWindow(SW_HIDE);
        if (m_releaseRendererOnHide)
            m_prompt->ReleaseRenderer();
    }
    if (Live(m_panel)) {
        m_panel->ShowWindow(SW_HIDE);
        if (COptionsDlg* dialogPanel = dynamic_cast<COptionsDlg*>(m_panel))
            dialogPanel->OnDeactivatePanel();
    }
    NotifyActivate(0);
}

// Adjusts the preview and panel only; the prompt is left where it is.
void CWinManagerBase::Relayout()
{
    if (!m_active)
        return;
    RECT prompt, panel, view;
    GetRects(&prompt, &panel, &view);
    CWnd* viewWindow = GetViewWindow();
    // Without a preview there is no size to compare, so the panel is placed each time.
    bool changed = viewWindow == nullptr;
    if (viewWindow) {
        RECT client;
        viewWindow->GetClientRect(&client);
        // A client rectangle starts at 0, so its right and bottom are the width and height. Only a
        // change of size counts, not a mere change of position.
        if (client.right != view.right - view.left || client.bottom != view.bottom - view.top) {
            viewWindow->SetWindowPos((HWND)nullptr, view.left, view.top, view.right - view.left, view.bottom - view.top,
                                     SWP_NOZORDER | SWP_SHOWWINDOW);
            ::RedrawWindow(viewWindow->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            changed = true;
        }
    }
    if (changed && Live(m_panel))
        PlaceDialog(&panel, 1, 1);
}

// Centres the panel in the area at its own size and moves the shared background to that area. With
// redraw 0 nothing is painted here although the areas are validated below, so the caller has to
// paint, as Activate does.
void CWinManagerBase::PlaceDialog(RECT* area, int redraw, int moveFirst)
{
    if (!Live(m_panel) || !area)
        return;
    // Measured once; later placements reuse this size, so the panel is not stretched with the
    // window.
    if (m_panelWidth < 0 || m_panelHeight < 0) {
        RECT own;
        m_panel->GetWindowRect(&own);
        m_panelWidth = own.right - own.left;
        m_panelHeight = own.bottom - own.top;
    }
    // An area from 125 to 1000 and a panel 600 wide give 125 + 437 - 300 = 262. A panel larger
    // than the area starts at its left or top edge and runs over the far side, keeping its
    // beginning visible.
    const int left = std::max((int)area->left, (int)(area->left + ((area->right - area->left) >> 1) - (m_panelWidth >> 1)));
    const int top = std::max((int)area->top, (int)(area->top + ((area->bottom - area->top) >> 1) - (m_panelHeight >> 1)));
    m_panel->SetWindowPos((HWND)nullptr, left, top, m_panelWidth, m_panelHeight, SWP_NOZORDER | SWP_NOREDRAW);
    if (g_background && m_backgroundAllowed && g_background->GetSafeHwnd()) {
        RECT previous;
        // Read before the move below, to tell afterwards whether the background's area has
        // changed.
        WindowRectInParent(g_background, GetMainDialog(), &previous);
        g_background->ModifyStyle(0, WS_CHILD);
        g_background->SetWindowPos((HWND)nullptr, area->left, area->top, area->right - area->left,
                                   area->bottom - area->top, SWP_NOZORDER | SWP_HIDEWINDOW);
        if (!EqualRect(&previous, area))
            g_background->SetSize(area->right - area->left, area->bottom - area->top);
        if (IsMainDialogUsable() && m_active && redraw) {
            if (!moveFirst)
                m_panel->SetWindowPos((HWND)nullptr, left, top, m_panelWidth, m_panelHeight, SWP_NOZORDER | SWP_NOREDRAW);
            PaintBackground();
        }
    }
    if (m_active) {
        m_panel->SetWindowPos((HWND)nullptr, left, top, m_panelWidth, m_panelHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
        if (redraw)
            ::RedrawWindow(m_panel->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Drops pending paint messages for the panel and the dialog, which would otherwise paint
        // the same areas a second time.
        m_panel->ValidateRect(nullptr);
        if (IsMainDialogUsable())
            GetMainDialog()->ValidateRect(nullptr);
    } else {
        // An inactive page only gets its position; showing the panel here would put it over the
        // page in use.
        m_panel->SetWindowPos((HWND)nullptr, left, top, m_panelWidth, m_panelHeight, SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

// Renders first, because PlaceDialog then paints the background from that picture.
void CWinManagerBase::RefreshBackground()
{
    if (!m_active || !Live(m_panel) || !g_background)
        return;
    g_background->Render(1, nullptr);
    RECT panel;
    GetRects(nullptr, &panel, nullptr);
    PlaceDialog(&panel, 1, 0);
    if (IsMainDialogUsable())
        GetMainDialog()->ValidateRect(nullptr);
}

// Both tiles measure 43 x 31. For a panel area of 125, 600 to 1000, 800 the left one covers 126 to
// 169 and the right one 955 to 998, both from 767 to 798.
RECT CWinManagerBase::TileRect(const RECT& panelArea, bool style)
{
    const int left = style ? panelArea.right - 45 : panelArea.left + 1;
    return RECT{left, panelArea.bottom - 33, left + 43, panelArea.bottom - 2};
}

void CWinManagerBase::PaintBackground()
{
    CWidgetsDlg* dialog = GetMainDialog();
    // A page without a panel (its panel class is not part of the program) still shows the
    // background over the panel area, instead of what an earlier page left there.
    if (!dialog || !dialog->GetSafeHwnd() || dialog->IsIconic() || !m_backgroundAllowed)
        return;
    RECT area, current;
    // The panel area as the page lays it out (right of the button bar), the same that
    // PlaceDialog gives the background: a different one would move and re-render it each time.
    RECT promptArea;
    GetRects(&promptArea, &area, nullptr);
    RECT panelRect = {0, 0, 0, 0};
    // The panel's own visibility: at the start the page is laid out before the window shows.
    const bool panelShown = Live(m_panel) && (m_panel->GetStyle() & WS_VISIBLE);
    if (panelShown) {
        WindowRectInParent(m_panel, dialog, &panelRect);
        // A panel over the whole area (the start page's cards) leaves nothing of the background
        // or the tiles to see: it is neither made nor rendered for it.
        if (panelRect.left <= area.left && panelRect.top <= area.top && panelRect.right >= area.right &&
            panelRect.bottom >= area.bottom)
            return;
    }
    // The start page makes no background: the first page that shows some of it makes it.
    if (!g_background && !MakeBackground(area))
        return;
    if (!g_background->GetSafeHwnd())
        return;
    WindowRectInParent(g_background, dialog, &current);
    // The picture is rendered again only when the area has moved or changed size; otherwise the
    // existing one is copied.
    if (!EqualRect(&current, &area)) {
        g_background->SetWindowPos((HWND)nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                                   SWP_NOZORDER | SWP_HIDEWINDOW);
        g_background->Render(1, nullptr);
    }
    // Draws from front to back: the panel is clipped out, each tile is drawn and clipped out, and
    // the background fills what remains. In another order the background would flicker through the
    // panel or cover the tiles.
    CClientDC dc(dialog);
    if (panelShown)
        ::ExcludeClipRect(dc.GetSafeHdc(), panelRect.left, panelRect.top, panelRect.right, panelRect.bottom);
    const int keyStop = dialog->GetKeyStop();
    if (HasRevertButton())
        DrawTile(dc.GetSafeHdc(), IDB_REVERT_TILE, TileRect(area, false), keyStop == CWidgetsDlg::kRevertStop);
    if (HasStyleButton())
        DrawTile(dc.GetSafeHdc(), IDB_STYLE_TILE, TileRect(area, true), keyStop == CWidgetsDlg::kStyleStop);
    // The source starts at 0, 0 because the background window has just been made to match this
    // area.
    g_background->Blit(&dc, area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0,
                       area.right - area.left, area.bottom - area.top);
}

// Takes a screen point and tests the right ninth of the prompt: with a prompt 900 wide these are
// its last 100 pixels.
int CWinManagerBase::HitTestUpperRight(POINT* screen)
{
    if (!Live(m_prompt) || !IsMainDialogUsable() || !screen)
        return 0;
    RECT r;
    m_prompt->GetWindowRect(&r);
    r.left = r.right - (r.right - r.left) / 9;
    return ::PtInRect(&r, *screen);
}

int CWinManagerBase::HitTestLowerRight(POINT*) { return 0; }

void CWinManagerBase::ShowHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp((DWORD_PTR)m_helpContext, HELP_CONTEXT);
}

// The cursor stays until a later pointer message finds another target and changes or releases it.
void CWinManagerBase::SetHelpCursor()
{
    if (CUIServices* services = MainDialogUIServices())
        services->SetCaptureCursor(165);
}

void CWinManagerBase::CheckForUpdates()
{
    if (CWidgetsDlg* dialog = GetMainDialog())
        dialog->ShowUpdateCheck(CUpdateCheckDlg::kModeVersion, 1);
}

void CWinManagerBase::SetUpdateCursor()
{
    if (CUIServices* services = MainDialogUIServices())
        services->SetCaptureCursor(136);
}

// Both arguments are in the main dialog's client coordinates. The tested area is one pixel wider
// and higher than the tile TileRect gives.
int CWinManagerBase::HitTestStyleButton(RECT* panelArea, POINT* client)
{
    if (!HasStyleButton() || !panelArea || !client)
        return 0;
    RECT tile = {panelArea->right - 45, panelArea->bottom - 33, panelArea->right - 1, panelArea->bottom - 1};
    return ::PtInRect(&tile, *client);
}

void CWinManagerBase::SetStyleCursor()
{
    if (CUIServices* services = MainDialogUIServices())
        services->SetCaptureCursor(199);
}

void CWinManagerBase::SetButtonCursor()
{
    if (CUIServices* services = MainDialogUIServices())
        services->SetCaptureCursor(136);
}

// Makes the pictures anew, while Refresh brings them to the screen. Note that showView goes
// unchanged to the preview but inverted to the prompt and the background.
void CWinManagerBase::RenderWindows(int showView, int prompt, int view, int background, int panel)
{
    if (panel && Live(m_panel))
        if (COptionsDlg* dialogPanel = dynamic_cast<COptionsDlg*>(m_panel))
            dialogPanel->PositionBackground(false);
    if (prompt && Live(m_prompt))
        m_prompt->Render(!showView, nullptr);
    if (view)
        if (CWnd* viewWindow = GetViewWindow(); viewWindow && viewWindow->GetSafeHwnd())
            RenderRendererWindow(viewWindow, showView);
    if (background && g_background && g_background->GetSafeHwnd())
        g_background->Render(!showView, nullptr);
}

// Repaints at once from what is already rendered; only PaintBackground may render again, when its
// area has changed.
void CWinManagerBase::Refresh(int prompt, int view, int background, int panel)
{
    if (panel && Live(m_panel))
        ::RedrawWindow(m_panel->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (view)
        if (CWnd* viewWindow = GetViewWindow())
            ::RedrawWindow(viewWindow->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (background)
        PaintBackground();
    if (prompt && Live(m_prompt))
        ::RedrawWindow(m_prompt->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CWinManagerBase::RenderWindow(CWnd* window)
{
    RenderRendererWindow(window, 0);
}

namespace {

// The point (screen) lies in the current button bar's client area.
bool OverButtonBar(POINT screen)
{
    // Works in screen coordinates, so it needs no knowledge of the bar's parent. No bar or a bar
    // without a window counts as not hit.
    VyButtonWindow* bar = CWinManagerBase::CurrentButtonBar();
    if (!bar || !bar->GetSafeHwnd())
        return false;
    RECT rect;
    bar->GetClientRect(&rect);
    bar->ClientToScreen(&rect);
    return ::PtInRect(&rect, screen) != 0;
}

}  // namespace

// Answers 1 for a message that was dealt with and 0 otherwise, with the size message as an
// exception: it answers 0 even after laying out the page.
int CWinManagerBase::HandleMessage(CPanelMessage* message)
{
    if (!message)
        return 0;
    RECT prompt, panel, view;
    GetRects(&prompt, &panel, &view);
    const int kind = message->GetKind();
    // Most kinds need an active page with a prompt. The size message does not test this, so hidden
    // pages follow the window's size as well.
    const bool live = m_active && m_prompt;
    int x = 0, y = 0;
    // Read for every kind, but the point has a meaning only for the mouse kinds, which carry
    // screen coordinates.
    message->GetParams(&x, &y);
    POINT screen = {x, y};
    POINT client = screen;
    if (IsMainDialogUsable())
        GetMainDialog()->ScreenToClient(&client);
    const bool inView = client.x >= view.left && client.x <= view.right && client.y >= view.top && client.y <= view.bottom;
    const bool inRevertTile = client.x >= panel.left + 1 && client.x <= panel.left + 45 && client.y >= panel.bottom - 33;
    switch (kind) {
    case 1:
        if (!live)
            return 0;
        // The areas are tested one after the other without else, so each test has to stand on its
        // own.
        if (HitTestUpperRight(&screen))
            ShowHelp();
        if (inView && GetGraphicMenu())
            GetGraphicMenu()->StartDrag(x, y);
        if (inRevertTile)
            SendAppCommand("revive");
        if (client.x >= panel.right - 45 && client.x <= panel.right - 1 && client.y >= panel.bottom - 33 &&
            HasStyleButton()) {
            COptionsDlg* dialogPanel = dynamic_cast<COptionsDlg*>(m_panel);
            if (!dialogPanel)
                return 0;
            // The tile's top-right corner, turned into screen coordinates for the menu: 999, 767
            // in the client for a panel area ending at 1000, 800.
            POINT corner = {panel.right - 1, panel.bottom - 33};
            if (IsMainDialogUsable())
                GetMainDialog()->ClientToScreen(&corner);
            if (CPropertiesMenu* menu = GetPropertiesMenu())
                menu->Show(corner.x, corner.y, dialogPanel);
        }
        return 1;
    case 2:
        if (!live)
            return 0;
        if (inView && GetGraphicMenu()) {
            COptions* record = GetOptions();
            // This menu takes client coordinates, whereas StartDrag above gets the screen point.
            GetGraphicMenu()->Show(client.x, client.y, record && record->GetGraphicType() == kGraphicPicture);
        }
        return 1;
    case 3: {
        if (!live)
            return 0;
        CUIServices* services = MainDialogUIServices();
        // The first match decides the cursor. Each path without a match releases it, or the last
        // special cursor would stick after the pointer has left its target.
        if (HitTestUpperRight(&screen))
            SetHelpCursor();
        else if (HitTestStyleButton(&panel, &client))
            SetStyleCursor();
        else if (OverButtonBar(screen)) {
            // Cannot be null here, since OverButtonBar has just answered true for it.
            VyButtonWindow* bar = CurrentButtonBar();
            if (bar->IsOverButton(x, y))
                SetButtonCursor();
            else if (services)
                services->ReleaseCaptureCursor(0);
        } else if (HasRevertButton() && inRevertTile) {
            if (services)
                services->SetCaptureCursor(177);
        } else if (services)
            services->ReleaseCaptureCursor(0);
        return 1;
    }
    case 5: {
        // The width test skips an empty layout, such as that of a minimised window, which would
        // shrink the prompt to nothing.
        if (Live(m_prompt) && prompt.right > prompt.left) {
            m_prompt->SetWindowPos((HWND)nullptr, prompt.left, prompt.top, prompt.right - prompt.left,
                                   prompt.bottom - prompt.top, SWP_NOZORDER | SWP_NOREDRAW);
            // A prompt renders in a few milliseconds: at its new size at once, rather than showing
            // the old picture stretched until the deferred render after the border rests.
            if (!m_prompt->FitsClientArea() && m_prompt->Render(1, nullptr) && m_prompt->FitsClientArea())
                m_prompt->StopRenderTimer();
            ::RedrawWindow(m_prompt->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        CWnd* viewWindow = GetViewWindow();
        // Only the active page moves the preview, because all pages share the one of the current
        // document.
        if (m_active && viewWindow && view.right > view.left)
            viewWindow->SetWindowPos((HWND)nullptr, view.left, view.top, view.right - view.left, view.bottom - view.top,
                                     SWP_NOZORDER | SWP_NOREDRAW);
        if (Live(m_panel) && panel.right > panel.left)
            PlaceDialog(&panel, 1, 1);
        return 0;
    }
    case 7: {
        if (!live)
            return 0;
        // The cast is unchecked and relies on kind 7 being sent as a CKeyMessage and nothing else.
        const CKeyMessage* key = static_cast<const CKeyMessage*>(message);
        if (key->m_key == VK_F1 && key->m_modifier == 0) {
            // The flag swallows a single F1 and is cleared either way, so the next one opens help
            // again.
            if (!m_suppressNextHelp)
                ShowHelp();
            m_suppressNextHelp = 0;
        } else if (key->m_key == 'C' && key->m_modifier == VK_CONTROL) {
            // Ctrl+C serves two purposes: selected text in a focused edit field is copied as text,
            // and in all other cases the graphic is copied.
            HWND focus = ::GetFocus();
            char name[16] = "";
            if (focus)
                ::GetClassNameA(focus, name, sizeof name);
            // Both stay 0 unless an edit field reports a selection. Different values therefore
            // also prove that focus is not null.
            DWORD start = 0, end = 0;
            if (focus && _stricmp(name, "Edit") == 0)
                ::SendMessageA(focus, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
            if (start != end)
                ::SendMessageA(focus, WM_COPY, 0, 0);
            else if (GetPreviewPixels() && GetGraphicMenu())
                GetGraphicMenu()->CopyBitmapToClipboard();
        }
        return 1;
    }
    case 8:
        if (!live)
            return 0;
        if (GetGraphicMenu())
            GetGraphicMenu()->CopyBitmapToClipboard();
        return 1;
    case 9:
        if (!live)
            return 0;
        if (GetGraphicMenu())
            GetGraphicMenu()->CopyFileNameToClipboard();
        return 1;
    case 10:
        if (!live)
            return 0;
        ShowGraphicInfo(GetOptions(), GetMainDialog());
        return 1;
    case 11: {
        if (!live)
            return 0;
        {
            // The inner block ends the wait cursor before the panel is activated, which may lead
            // to another page.
            CWaitCursorGuard wait;
            UndoAllEdits();
        }
        COptionsDlg* dialogPanel = dynamic_cast<COptionsDlg*>(m_panel);
        // The panel is activated again on the restored graphic. If it refuses on a page of type
        // 11, the user is taken to the designs.
        if (dialogPanel && !dialogPanel->OnActivatePanel() && GetType() == 11)
            SendAppCommand("goto-designs");
        return 1;
    }
    case 18: {
        if (!live)
            return 0;
        COptions* record = GetOptions();
        if (!record) {
            BW_INTERNAL_ERROR("WinManagerBase.cpp");
            return 0;
        }
        // The style-properties menu lists the current graphic as it is now.
        const CString path = GetUserStyleFilePath();
        // The file has to be written before the menu is pointed at it, or the menu would get the
        // previous state.
        record->SaveStyleFile(path, false, false);
        if (CPropertiesMenu* menu = GetPropertiesMenu())
            menu->SetStyleFile(path);
        return 1;
    }
    default:
        return 0;
    }
}

// Matches by prefix, so text after "set focus" is accepted and ignored. The answer is 0 for other
// commands and for a page that is inactive or has no live panel.
int CWinManagerBase::HandleCommand(const CString& command)
{
    if (!CommandStartsWith(command, "set focus") || !m_active || !Live(m_panel))
        return 0;
    if (COptionsDlg* dialogPanel = dynamic_cast<COptionsDlg*>(m_panel))
        dialogPanel->SetInitialFocus();
    else
        m_panel->SetFocus();
    ::RedrawWindow(m_panel->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return 1;
}
