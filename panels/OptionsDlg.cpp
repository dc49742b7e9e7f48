/*
 * Gives the panels their shared behaviour: keyboard routing, access to child items by id, painting
 * over a background renderer, mouse capture for a hot spot, and folder labels. Keys pass through
 * PreTranslateMessage first, which consumes them, hands them to the main window or the managers,
 * or leaves them to CDialog. Nearly everything outside the panel is reached through the panel
 * services object. The client rectangle taken in OnInitDialog is used later for centring and
 * painting, and the capture flag ties the begin and end of a hot-spot capture together.
 */
#include "panels/OptionsDlg.h"

#include "panels/PanelMessage.h"
#include "util/AppUtilServices.h"
#include "document/Options.h"
#include "framework/win/ComboBox.h"
#include "panels/PanelsResource.h"
#include "panels/PageButtons.h"
#include "panels/PanelServices.h"
#include "navbar/NavBar.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdio>
#include <vector>

IMPLEMENT_DYNAMIC(COptionsDlg, CDialog)

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_COMMAND_RANGE(2800, 3000, OnPropertyCommand)
END_MESSAGE_MAP()

namespace {
const int kFolderLabelId = 1542;
const int kUpFolderId = 1727;
// Tried when the panel has no item with the first id.
const int kUpFolderAlternateId = 1719;
const int kHotSpotCursorId = IDC_HOTSPOT_CURSOR;
const int kCreateStyleCommand = 2800;
// The two desktop numbers belong to different calls, GetSpecialFolder and
// GetSpecialFolderDisplayName, and cannot be exchanged.
const int kDesktopKind = 6;
const int kDesktopCsidl = 0;  // CSIDL_DESKTOP
// Longest text ElidePath keeps, not counting the terminator.
const int kMaxLabelText = 259;

// The run-time class of a window's object, when the window has one of ours.
bool IsFocusKindForBackspace(CWnd* focus)
{
    if (!focus || !focus->GetSafeHwnd())
        return false;
    // Only the permanent map is searched, so a window without a lasting object of its own falls
    // through to the window class test below.
    if (CWnd* permanent = CWnd::FromHandlePermanent(focus->GetSafeHwnd())) {
        if (permanent->IsKindOf(RUNTIME_CLASS(COptionsDlg)))
            return true;
        if (std::strcmp(permanent->GetRuntimeClass()->m_lpszClassName, "CGalleryScroll") == 0)
            return true;
    }
    char className[16] = {};
    ::GetClassNameA(focus->GetSafeHwnd(), className, sizeof className);
    // An edit fails every test here, so Backspace typed in it still deletes a character instead of
    // changing the folder.
    return lstrcmpiA(className, "Button") == 0;
}
}  // namespace

int LeadingInteger(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    // The postfix step moves past either sign, while only "-" sets the flag.
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        // The cap is applied after each digit, so the 64-bit value cannot overflow however long
        // the text is. "99999999999" gives 2147483647, and with a minus sign -2147483647.
        value = value * 10 + (*text++ - '0');
        if (value > 0x7FFFFFFFLL)  // a number past the int range reads as the largest int
            value = 0x7FFFFFFFLL;
    }
    return static_cast<int>(negative ? -value : value);
}

COptionsDlg::COptionsDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent),
      m_spare(nullptr),
      m_clientRect{0, 0, 0, 0},
      m_backgroundEnabled(1),
      m_backgroundAllowed(1),
      m_brush(::CreateSolidBrush(RGB(15, 15, 15))),
      m_backgroundRenderer(nullptr),
      m_spareValue1(0),
      m_spareValue2(0),
      m_hotSpotCaptured(0)
{
}

COptionsDlg::~COptionsDlg()
{
    // The renderer window is a child of ours: it goes before the panel's own window.
    delete m_backgroundRenderer;
    m_backgroundRenderer = nullptr;
    if (m_brush)
        ::DeleteObject(m_brush);
}

// Takes ownership of the renderer and deletes the one held before; null just drops it. The check
// for the same pointer keeps a repeated call from deleting the window that stays in use.
void COptionsDlg::SetBackgroundRenderer(CWnd* renderer)
{
    if (renderer == m_backgroundRenderer)
        return;
    delete m_backgroundRenderer;
    m_backgroundRenderer = renderer;
}

void COptionsDlg::DoDataExchange(CDataExchange*) {}

BOOL COptionsDlg::OnInitDialog()
{
    // The base goes first, before the client size is read and the folders are looked up. A derived
    // handler can rely on all of these once this function has returned.
    CDialog::OnInitDialog();
    GetClientRect(&m_clientRect);
    CPanelServices& services = GetPanelServices();
    m_homeFolder = services.GetTemplatesFolderPath();
    m_currentFolder = m_homeFolder;
    m_desktopFolder = services.GetSpecialFolder(kDesktopKind);
    return TRUE;
}

bool PressFocusedButton(HWND dialog, HWND focus)
{
    // The dialog manager gives Enter to the default button only, and a panel's button that got
    // the focus from the program (a page key, the Tab walk through the panels) never became it:
    // the focused push button is pressed here, as Space presses it.
    if (!dialog || !focus || !::IsChild(dialog, focus) || !::IsWindowEnabled(focus))
        return false;
    // Push buttons answer with one of these two flags. Check boxes and radio buttons do not, so
    // Enter on them keeps its usual meaning.
    if (!(::SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return false;
    ::SendMessageA(focus, BM_CLICK, 0, 0);
    // The click was sent, not posted, so the button's command handler has normally finished by
    // now; the caller should only report the key as used.
    return true;
}

// TRUE means the message is used up and is not dispatched. Branches that do not return, such as
// Backspace in an edit or C without Ctrl, end at the base class, which does the normal dialog
// handling.
BOOL COptionsDlg::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    CPanelServices& services = GetPanelServices();
    const WPARAM key = msg->wParam;
    // Windows reports F10 as a system key, so the range test for function keys under WM_KEYDOWN
    // does not see it.
    if (msg->message == WM_SYSKEYDOWN && key == VK_F10)
        return services.MainPreTranslateMessage(msg);
    if (msg->message == WM_KEYDOWN) {
        if (key == VK_BACK) {
            if (IsFocusKindForBackspace(CWnd::GetFocus())) {
                CWnd* up = GetDlgItem(kUpFolderId);
                if (!up)
                    up = GetDlgItem(kUpFolderAlternateId);
                // With the button missing or disabled, Backspace is not used up and continues to
                // the base class.
                if (up && ::IsWindowEnabled(up->GetSafeHwnd())) {
                    GoUpFolder();
                    return TRUE;
                }
            }
        } else if (key == VK_SHIFT) {
            // Held keys are recorded in the services because the letter arrives as a separate
            // message; the Ctrl shortcuts below test that record.
            services.SetShiftHeld(true);
            return TRUE;
        } else if (key == VK_CONTROL) {
            services.SetControlHeld(true);
            return TRUE;
        } else if (key == 'C' || key == 'S' || key == 'Z') {
            if (services.IsControlHeld()) {
                CKeyMessage message(static_cast<int>(key), 17);
                services.SendMessageToManagers(&message, 1);
                return TRUE;
            }
        } else if (key >= VK_F1 && key <= VK_F12) {
            // F1 asks the page on show for its help, as the function keys go to the main dialog.
            return services.MainPreTranslateMessage(msg);
        } else if (key == VK_RETURN && PressFocusedButton(m_hWnd, msg->hwnd)) {
            return TRUE;
        }
    }
    if (msg->message == WM_KEYUP) {
        // Unlike the key-down, the release is only recorded and then travels on to the base class.
        if (key == VK_SHIFT)
            services.SetShiftHeld(false);
        else if (key == VK_CONTROL)
            services.SetControlHeld(false);
    }
    // This is Alt+F4: it goes to the main window when there is one, and otherwise gets the base
    // handling.
    if (msg->message == WM_SYSKEYDOWN && key == VK_F4 && services.GetMainWindow())
        return services.MainPreTranslateMessage(msg);
    return CDialog::PreTranslateMessage(msg);
}

// Centres the panel at its stored client size and cuts it to the rectangle when it is larger. In a
// rectangle from 0 to 800, a width of 200 gives 300 to 500; a width of 1000 gives cx = -100 and is
// cut to 0 to 800.
void COptionsDlg::CentreInRect(const RECT& r)
{
    const int w = m_clientRect.right - m_clientRect.left;
    const int h = m_clientRect.bottom - m_clientRect.top;
    const int cx = (r.right - r.left) / 2 + r.left - w / 2;
    const int cy = (r.bottom - r.top) / 2 + r.top - h / 2;
    RECT placed;
    placed.left = std::max<int>(r.left, cx);
    placed.right = std::min<int>(r.right, cx + w);
    placed.top = std::max<int>(r.top, cy);
    placed.bottom = std::min<int>(r.bottom, cy + h);
    if (!m_hWnd)
        return;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // The current placement is read first so that only the normal position changes and the show
    // state is kept.
    GetWindowPlacement(&placement);
    placement.rcNormalPosition = placed;
    SetWindowPlacement(&placement);
    Invalidate(FALSE);
    UpdateWindow();
}

int COptionsDlg::OnActivatePanel()
{
    // BeginHotSpotCapture does nothing while the flag is set, so a stale flag would block the
    // first capture after the panel returns.
    m_hotSpotCaptured = 0;
    return 1;
}

int COptionsDlg::OnDeactivatePanel()
{
    // The waiting edit goes first, while the renderer still has its buffer and the capture state
    // is untouched.
    ApplyPendingEdit();
    if (m_backgroundRenderer)
        GetPanelServices().FreeRendererBuffer(m_backgroundRenderer);
    EndHotSpotCapture();
    return 1;
}

int COptionsDlg::GetNumberItem(int id)
{
    if (!GetDlgItem(id))
        return 0;
    // Reads back what SetUnitItem wrote: "45 pixels" gives 45, because conversion stops at the
    // blank. This depends on the loaded format starting with the number.
    return LeadingInteger(GetItemText(id));
}

int COptionsDlg::SetUnitItem(int id, UINT formatId, const char* fallback, int value)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return 0;
    const CString format = LoadAppString(formatId, fallback);
    char text[64];
    // The format comes from LoadAppString with a fallback, and whichever is used must take exactly
    // one int. Text beyond 63 characters is cut.
    std::snprintf(text, sizeof text, format, value);
    item->SetWindowText(text);
    return 1;
}

int COptionsDlg::GetPixelsItem(int id) { return GetNumberItem(id); }
int COptionsDlg::GetPercentItem(int id) { return GetNumberItem(id); }
int COptionsDlg::GetDegreesItem(int id) { return GetNumberItem(id); }

int COptionsDlg::SetPixelsItem(int id, int value)
{
    if (!SetUnitItem(id, IDS_PIXELS_FORMAT, "%d pixels", value))
        return 0;
    // The new text is painted at once; percent and degrees wait for the next paint message.
    GetDlgItem(id)->UpdateWindow();
    return 1;
}

int COptionsDlg::SetPercentItem(int id, int value)
{
    return SetUnitItem(id, IDS_PERCENT_FORMAT, "%d %%", value);
}

int COptionsDlg::SetDegreesItem(int id, int value)
{
    return SetUnitItem(id, IDS_DEGREES_FORMAT, "%d \xB0", value);
}

void COptionsDlg::SetInitialFocus()
{
    // An id of 0 means the panel names no item; focus then goes to the first child in z-order, or
    // to the panel itself when it has no children.
    if (const int id = GetInitialFocusId()) {
        FocusAndSelect(id);
        return;
    }
    if (HWND child = ::GetWindow(m_hWnd, GW_CHILD))
        ::SetFocus(child);
    else
        ::SetFocus(m_hWnd);
}

int COptionsDlg::HideItem(int id)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return 0;
    item->ShowWindow(SW_HIDE);
    return 1;
}

int COptionsDlg::ShowItem(int id)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return 0;
    item->ShowWindow(SW_SHOWNORMAL);
    return 1;
}

int COptionsDlg::EnableItem(int id, BOOL enable)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return 0;
    item->EnableWindow(enable);
    return 1;
}

bool COptionsDlg::IsItemChecked(int id)
{
    CWnd* item = GetDlgItem(id);
    // A three-state box in its indeterminate state counts as not checked.
    return item && item->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

CString COptionsDlg::GetItemText(int id)
{
    CString text;
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text;
}

int COptionsDlg::SetItemText(int id, const char* text)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return 0;
    item->SetWindowText(text ? text : "");
    return 1;
}

int COptionsDlg::FocusItem(int id)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return 0;
    // SetFocus on a disabled control would leave the keyboard without a useful target, so the
    // panel takes the focus instead.
    if (::IsWindowEnabled(item->GetSafeHwnd())) {
        item->SetFocus();
        return 1;
    }
    SetFocus();
    return -1;
}

int COptionsDlg::FocusAndSelect(int id)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return 0;
    item->SetFocus();
    char className[16] = {};
    ::GetClassNameA(item->GetSafeHwnd(), className, sizeof className);
    // Only plain edits understand the EM_ messages below; a combo box, for example, is focused
    // without a selection.
    if (lstrcmpiA(className, "Edit") == 0) {
        // The range 0 to -1 selects the whole text, so typing replaces it.
        item->SendMessage(EM_SETSEL, 0, -1);
        item->SendMessage(EM_SCROLLCARET);
    }
    return 1;
}

void COptionsDlg::RedrawNow()
{
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Lays the renderer over the panel's window rectangle, expressed in the main window's client
// coordinates, and at the bottom of the z-order so that it does not cover its siblings. It does
// nothing until the renderer, the panel and the main window all exist.
void COptionsDlg::PositionBackground(int redraw)
{
    if (!m_backgroundRenderer || !m_hWnd)
        return;
    CPanelServices& services = GetPanelServices();
    CWnd* main = services.GetMainWindow();
    if (!main || !main->GetSafeHwnd())
        return;
    RECT rect;
    GetWindowRect(&rect);
    main->ScreenToClient(&rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (m_backgroundRenderer->GetSafeHwnd())
        ::SetWindowPos(m_backgroundRenderer->GetSafeHwnd(), HWND_BOTTOM, rect.left, rect.top, width, height,
                       SWP_FRAMECHANGED | SWP_NOACTIVATE);
    // The size is passed on even when the renderer has no window of its own yet.
    services.SetRendererSize(m_backgroundRenderer, width, height);
    if (redraw)
        RedrawNow();
}

void COptionsDlg::OnPaint()
{
    RECT painted;
    {
        CPaintDC dc(this);
        // Copied out because the device context ends with this block, while the loop over the
        // children needs the area afterwards.
        painted = dc.m_ps.rcPaint;
        CPanelServices& services = GetPanelServices();
        services.DrawBevelFrame(this, &dc);
        if (m_backgroundRenderer && m_backgroundEnabled && m_backgroundAllowed)
            services.BlitRenderer(m_backgroundRenderer, &dc, m_clientRect);
    }
    // A transparent child (a group box) is not clipped out of the panel, and it paints no inside
    // of its own: whatever the panel just painted over it, it draws its frame again on top. A
    // repaint of the panel alone (the main window invalidating it after a resize) would
    // otherwise leave the frames erased.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!(::GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) || !::IsWindowVisible(child))
            continue;
        RECT rect, overlap;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        // The child's rectangle was mapped to client coordinates to match the painted area. Only
        // children touching that area are marked, and they paint later through their own WM_PAINT.
        if (::IntersectRect(&overlap, &rect, &painted))
            ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE);
    }
}

// A plain move drops the capture cursor, then Default hands the original message on to the
// standard processing.
void COptionsDlg::OnMouseMove(UINT, CPoint)
{
    GetPanelServices().ReleaseCaptureCursor(1);
    Default();
}

void COptionsDlg::TrackHotSpot(int x, int y)
{
    // The base hit test answers FALSE, so a panel that does not override it only ever ends a
    // capture here.
    if (HitTestHotSpot(x, y))
        BeginHotSpotCapture();
    else
        EndHotSpotCapture();
}

bool COptionsDlg::IsNearItem(int x, int y, int id)
{
    CWnd* item = GetDlgItem(id);
    if (!item)
        return false;
    RECT rect;
    item->GetClientRect(&rect);
    ::MapWindowPoints(item->GetSafeHwnd(), m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    // Widens the target by 5 pixels on each side and 1 on top. An item spanning x from 10 to 50
    // accepts 5 to 54, since PtInRect leaves out the right and bottom edges.
    rect.left -= 5;
    rect.right += 5;
    rect.top -= 1;
    const POINT point = {x, y};
    return ::PtInRect(&rect, point) != FALSE;
}

void COptionsDlg::BeginHotSpotCapture()
{
    CPanelServices& services = GetPanelServices();
    // Repeated calls during one capture do nothing, so mouse moves may call this freely. Without a
    // cursor service no capture starts at all.
    if (!services.HasCursorService() || m_hotSpotCaptured)
        return;
    m_hotSpotCaptured = 1;
    services.SetCaptureCursor(kHotSpotCursorId, this);
    SetCapture();
}

void COptionsDlg::EndHotSpotCapture()
{
    CPanelServices& services = GetPanelServices();
    if (!services.HasCursorService() || !m_hotSpotCaptured)
        return;
    // Cleared before the release, because ReleaseCapture notifies the window while it runs; a
    // nested call then returns at the check above.
    m_hotSpotCaptured = 0;
    services.ReleaseCaptureCursor(0);
    ::ReleaseCapture();
}

void COptionsDlg::SelectComboItemByData(CComboBox* combo, DWORD_PTR data)
{
    if (!combo || !combo->GetSafeHwnd())
        return;
    const int current = combo->GetCurSel();
    // Leaves a matching selection alone, even when an earlier item carries the same data.
    // Otherwise the first match is selected, and with no match the selection stays as it was.
    if (current != CB_ERR && combo->GetItemData(current) == data)
        return;
    const int count = combo->GetCount();
    for (int index = 0; index < count; ++index) {
        if (combo->GetItemData(index) == data) {
            combo->SetCurSel(index);
            return;
        }
    }
}

CString COptionsDlg::ElidePath(HWND label, const CString& text)
{
    // DT_MODIFYSTRING writes the shortened text back with up to four more characters (the
    // ellipsis and its terminator), so the buffer has room beyond the longest text.
    char buffer[kMaxLabelText + 1 + 4] = {};
    // The size includes the terminator, so at most 259 characters are copied.
    lstrcpynA(buffer, text, kMaxLabelText + 1);
    RECT area;
    ::GetClientRect(label, &area);
    HDC labelDC = ::GetDC(label);
    // The text is measured on a memory context, so nothing is drawn on the label itself. If no
    // context can be created, the text comes back without an ellipsis.
    HDC memoryDC = labelDC ? ::CreateCompatibleDC(labelDC) : nullptr;
    if (memoryDC) {
        // The label's own font has to be selected, or the widths would be measured for a different
        // one; null means the label uses the system font.
        HFONT font = reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? ::SelectObject(memoryDC, font) : nullptr;
        ::DrawTextA(memoryDC, buffer, -1, &area,
                    DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX | DT_MODIFYSTRING);
        if (old)
            ::SelectObject(memoryDC, old);
        ::DeleteDC(memoryDC);
    }
    if (labelDC)
        ::ReleaseDC(label, labelDC);
    return CString(buffer);
}

void COptionsDlg::SetFolderLabel(const CString& path)
{
    CString text = CString(" ") + path;
    // The blank put in front places a match at the start of the path at index 1, so "> 0" includes
    // it.
    if (!m_desktopFolder.IsEmpty() && text.Find(m_desktopFolder) > 0)
        text = GetPanelServices().GetSpecialFolderDisplayName(kDesktopCsidl);
    CWnd* parent = GetParent();
    if (!parent || !parent->GetSafeHwnd())
        return;
    // The label is an item of the parent window, not of this panel.
    HWND label = ::GetDlgItem(parent->GetSafeHwnd(), kFolderLabelId);
    if (!label)
        return;
    ::SetWindowTextA(label, ElidePath(label, text));
}

int COptionsDlg::PromptForTemplateCD(int* leaveOutCdTemplates)
{
    if (!leaveOutCdTemplates)
        return 0;
    CPanelServices& services = GetPanelServices();
    // Asks only when the templates come from a CD and its path cannot be found; otherwise the
    // function reports success straight away.
    if (services.AreTemplatesFromCD() && ::GetFileAttributesA(services.GetCdPath()) == INVALID_FILE_ATTRIBUTES) {
        CString relative = services.GetTemplatesFolderPath();
        const CString root = services.GetRootPath();
        // Cuts the root off to get the part expected on the CD: root "C:\App" and templates
        // "C:\App\Templates" leave "\Templates".
        if (!root.IsEmpty() && relative.Left(root.GetLength()).CompareNoCase(root) == 0)
            relative = relative.Mid(root.GetLength());
        // A root ending in a backslash leaves "Templates" without a separator, so one is put back
        // before the CD path is joined on.
        if (relative.IsEmpty() || relative[0] != '\\')
            relative = CString("\\") + relative;
        // OK looks again and repeats the question until the folder is found; any other answer is
        // the only other way out.
        for (;;) {
            const int answer = services.ShowMessageBox(this, IDS_CD_REMOVED, IDS_CD_REQUIRED, MB_OKCANCEL);
            if (answer != IDOK) {
                *leaveOutCdTemplates = 1;
                services.ClearTemplatesFromCD();
                return 0;
            }
            // Read afresh each round, since the path may differ after the user has changed the
            // disc.
            const CString cd = services.GetCdPath();
            if (!cd.IsEmpty() && ::GetFileAttributesA(cd + relative) != INVALID_FILE_ATTRIBUTES)
                break;
        }
    }
    *leaveOutCdTemplates = 0;
    return 1;
}

void COptionsDlg::UpdatePageButtons()
{
    CPanelServices& services = GetPanelServices();
    COptions* record = services.GetOptions();
    if (!services.HasTopLevelManager() || !record)
        return;
    PageButtonInputs in;
    in.graphicType = record->GetGraphicType();
    in.templateReady = record->GetCapabilityFlag(kCapabilityTemplateLoaded) != 0;
    in.textSlot = record->GetCapabilityFlag(kCapabilityText) != 0;
    in.bevelSlot = record->GetCapabilityFlag(kCapabilityBevel) != 0;
    in.textureCount = record->GetNumberOfTextures();
    in.stateCount = record->GetStateCount();
    in.photoHandlerActive = services.IsPhotoHandlerActive();
    // The manager is tested first, so the mode is not asked for without one.
    in.navBarMode = services.GetOperationsManager() && services.IsNavBarMode();
    in.canBeNavBarButton = CanBeNavBarButton(in.graphicType);
    // Each computed state goes to the managers as its own message, holding the button's id and 1
    // or 0 for enabled.
    for (const PageButtonState& state : ComputePageButtonStates(in)) {
        CPageStateMessage message(state.enable ? 1 : 0, state.id);
        services.HandleManagerMessage(&message);
    }
}

void COptionsDlg::OnPropertyCommand(UINT id)
{
    // The message map sends the whole range 2800 to 3000 here; the other ids are ignored and left
    // to derived panels.
    if (id != kCreateStyleCommand)
        return;
    CPanelServices& services = GetPanelServices();
    if (!services.GetMainWindow() || !services.HasTopLevelManager())
        return;
    CCommandMessage message;
    services.HandleManagerMessage(&message);
}

// With a client height of 105 and rows of 20, the remainder 5 comes off the outer height, leaving
// five whole rows. A list shorter than one row is left alone, as trimming would reduce it to
// nothing. The row height is tested before the division, so 0 is refused.
bool TrimToWholeRows(HWND window, HWND list, int rowHeight)
{
    RECT client, outer;
    if (!window || !list || rowHeight <= 0 || !::GetClientRect(list, &client) || client.bottom < rowHeight ||
        client.bottom % rowHeight == 0 || !::GetWindowRect(window, &outer))
        return false;
    return ::SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left,
                          outer.bottom - outer.top - client.bottom % rowHeight,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

void ShowWholeRows(CWnd* parent, int id)
{
    CWnd* list = parent ? parent->GetDlgItem(id) : nullptr;
    // The list is both the window resized and the area measured. A failed height query returns
    // LB_ERR, which is negative and therefore refused by TrimToWholeRows.
    if (list)
        TrimToWholeRows(list->GetSafeHwnd(), list->GetSafeHwnd(), static_cast<int>(list->SendMessage(LB_GETITEMHEIGHT, 0, 0)));
}
