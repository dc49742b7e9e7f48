/*
 * Shows a message with up to four labelled buttons and ends with the 1-based index of the chosen
 * one. The constructor takes over the title and text set for the next box. OnInitDialog then
 * measures the template if no box has yet, lays out the buttons, wraps the text to the resulting
 * width, picks title, icon and sound, and places the window. If a layout step fails, the dialog
 * ends at once with the answer RunFallback gets from system message boxes. While the box is up,
 * OnDrawItem paints the lines that LayoutText stored and OnPaint draws the icon.
 */
#include "app/services/MessageBoxDlg.h"

#include "app/services/Errors.h"
#include "app/services/TextWrap.h"
#include "app/Resource.h"

#include <algorithm>

CMessageBoxDlg::Metrics CMessageBoxDlg::s_metrics = {};
int CMessageBoxDlg::s_nextTitleId = 0;
CString CMessageBoxDlg::s_nextText;

namespace {
// The label texts of the box on screen.
CString g_labelTexts[5];

// Null when there is no main window, or it is destroyed or still hidden. The box is then centred
// on the screen and the fallback boxes have no owner.
HWND MainOwner()
{
    CWnd* main = AfxGetMainWnd();
    HWND hWnd = main ? main->GetSafeHwnd() : nullptr;
    return hWnd && ::IsWindow(hWnd) && ::IsWindowVisible(hWnd) ? hWnd : nullptr;
}

// The control's rectangle in the dialog's client coordinates. MapWindowPoints treats the RECT as
// two points, so both corners are converted from screen coordinates in one call.
RECT ControlRect(HWND dialog, int id)
{
    RECT rect = {0, 0, 0, 0};
    HWND control = ::GetDlgItem(dialog, id);
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, dialog, (LPPOINT)&rect, 2);
    return rect;
}
}  // namespace

BEGIN_MESSAGE_MAP(CMessageBoxDlg, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
    ON_COMMAND_RANGE(IDC_MSGBOX_BUTTON1, IDC_MSGBOX_BUTTON5, OnButton)
END_MESSAGE_MAP()

CMessageBoxDlg::CMessageBoxDlg(int severity, UINT messageId, UINT label1, UINT label2, UINT label3, UINT label4,
                               int defaultIndex, int cancelIndex)
    : CDialog(IDD_MESSAGEBOX, nullptr), m_messageId(messageId), m_text(s_nextText),
      m_labels{label1, label2, label3, label4, 0},
      m_severity(severity), m_titleId(s_nextTitleId), m_defaultIndex(defaultIndex), m_cancelIndex(cancelIndex),
      m_iconX(0), m_iconY(0), m_owner(MainOwner()), m_icon(nullptr), m_buttonCount(0), m_lineHeight(0)
{
    // The initialisers above have already copied both values. Clearing them here limits them to
    // this one box, so a later box does not inherit a stale title or text.
    s_nextTitleId = 0;
    s_nextText = CString();
    // The base class was constructed with a null parent because m_owner is initialised after it,
    // so the parent is filled in here, before the dialog window is created.
    m_parent = m_owner ? CWnd::FromHandle(m_owner) : nullptr;
}

void CMessageBoxDlg::SetNextTitleId(int titleId)
{
    s_nextTitleId = titleId;
}

void CMessageBoxDlg::SetNextText(const CString& text)
{
    s_nextText = text;
}

// Counts up to the last non-zero label, not the number of non-zero ones: labels 7, 0, 9, 0, 0 give
// 3. The fifth slot is set to 0 by the constructor, so the result is at most 4.
int CMessageBoxDlg::ButtonCount() const
{
    int n = 5;
    while (n > 0 && m_labels[n - 1] == 0)
        --n;
    return n;
}

void CMessageBoxDlg::Measure()
{
    // Set before anything can fail: a template lacking one of the controls is not measured again,
    // and usable stays false.
    s_metrics.measured = true;
    HWND icon = ::GetDlgItem(m_hWnd, IDC_MSGBOX_ICON);
    HWND text = ::GetDlgItem(m_hWnd, IDC_MSGBOX_TEXT);
    HWND first = ::GetDlgItem(m_hWnd, IDC_MSGBOX_BUTTON1);
    HWND second = ::GetDlgItem(m_hWnd, IDC_MSGBOX_BUTTON2);
    if (!icon || !text || !first || !second)
        return;  // every box uses the fallback
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const RECT b1 = ControlRect(m_hWnd, IDC_MSGBOX_BUTTON1);
    const RECT b2 = ControlRect(m_hWnd, IDC_MSGBOX_BUTTON2);
    const RECT ic = ControlRect(m_hWnd, IDC_MSGBOX_ICON);
    const RECT tx = ControlRect(m_hWnd, IDC_MSGBOX_TEXT);
    s_metrics.clientWidth = client.right;
    s_metrics.clientHeight = client.bottom;
    s_metrics.buttonLeft = b1.left;
    s_metrics.buttonTop = b1.top;
    s_metrics.buttonWidth = b1.right - b1.left;
    s_metrics.buttonHeight = b1.bottom - b1.top;
    // The free space between two neighbouring buttons: lefts of 10 and 95 with a width of 75 give
    // a gap of 10.
    s_metrics.gap = b2.left - b1.left - s_metrics.buttonWidth;
    s_metrics.iconLeft = ic.left;
    s_metrics.iconTop = ic.top;
    s_metrics.textWidth = tx.right - tx.left;
    s_metrics.textHeight = tx.bottom - tx.top;
    s_metrics.usable = true;
}

BOOL CMessageBoxDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString fallbackTitle, fallbackText;
    fallbackTitle.LoadString(IDS_SERIOUS_ERROR);
    fallbackText.LoadString(IDS_SERIOUS_ERROR_TEXT);

    m_buttonCount = ButtonCount();
    // The default index is corrected first because the cancel index may fall back to it. With two
    // buttons, default 3 and cancel 4 both become 1.
    if (m_defaultIndex > m_buttonCount)
        m_defaultIndex = 1;
    if (m_cancelIndex > m_buttonCount)
        m_cancelIndex = m_defaultIndex;

    // Must come before the layout, which resizes and moves the very controls being measured.
    if (!s_metrics.measured)
        Measure();

    // 0 to 5 are the rows of the severity table in ChooseTitleAndIcon. Any other value goes to the
    // fallback before it could index that table.
    bool laidOut = s_metrics.usable && m_severity >= 0 && m_severity <= 5;
    if (laidOut) {
        m_iconX = s_metrics.iconLeft;
        m_iconY = s_metrics.iconTop;
        CClientDC dc(this);
        // A fresh DC carries the system font. Text extents match what is drawn only with the
        // dialog's own font selected.
        HGDIOBJ oldFont = dc.SelectObject((HGDIOBJ)SendMessage(WM_GETFONT));
        // The order matters: LayoutButtons settles the width of the text control, which LayoutText
        // wraps to, and LayoutText may then push the placed buttons down.
        laidOut = LayoutButtons(dc) && LayoutText(dc);
        dc.SelectObject(oldFont);
    }
    if (!laidOut) {
        // Ending the dialog during its initialisation keeps it from being shown, and the caller
        // receives the fallback's answer as if a button had been pressed.
        EndDialog(RunFallback());
        return FALSE;
    }
    ChooseTitleAndIcon();
    PlaceOnScreen();
    return FALSE;  // the default button already has the focus
}

BOOL CMessageBoxDlg::LayoutButtons(CDC& dc)
{
    const Metrics& m = s_metrics;
    const int n = m_buttonCount;
    if (n < 1)
        return FALSE;
    HWND defaultButton = ::GetDlgItem(m_hWnd, IDC_MSGBOX_BUTTON1 + m_defaultIndex - 1);
    if (m_defaultIndex < 1 || !defaultButton)
        return FALSE;
    ::SetFocus(defaultButton);
    // Makes Enter press this button. The focus set above survives because OnInitDialog returns
    // FALSE.
    SendMessage(DM_SETDEFID, IDC_MSGBOX_BUTTON1 + m_defaultIndex - 1);

    // Finds one width for all buttons, never below the template's. With a template width of 75 and
    // labels 70, 90 and 95 wide, 90 raises it to 98, 95 no longer exceeds that, and the final
    // width is 106.
    int running = m.buttonWidth;
    for (int i = 0; i < n; ++i) {
        g_labelTexts[i].Empty();
        if (!g_labelTexts[i].LoadString(m_labels[i]))
            return FALSE;
        const CSize extent = dc.GetTextExtent(g_labelTexts[i], g_labelTexts[i].GetLength());
        if (extent.cx > running)
            running = extent.cx + 8;
    }
    int width = running + 8;

    int total = m.clientWidth;
    // Widens the client area when an equal share is too narrow. With client width 300, margin 10,
    // gap 10 and three buttons of 106, the share is 260 / 3 = 86, so the total becomes 20 + 318 +
    // 20 = 358.
    if ((m.clientWidth - 2 * m.buttonLeft - (n - 1) * m.gap) / n < width) {
        total = (n - 1) * m.gap + n * width + 2 * m.buttonLeft;
        const int screen = ::GetSystemMetrics(SM_CXSCREEN);
        if (screen < total) {
            // On a screen too narrow for that, the buttons shrink to an equal share of it, which
            // may be less than a label needs.
            total = screen;
            width = (screen - 2 * m.buttonLeft - (n - 1) * m.gap) / n;
        }
    }
    // The window is the client area plus its frame on both sides and both ends, and the caption.
    SetWindowPos((HWND)nullptr, 0, 0, total + 2 * ::GetSystemMetrics(SM_CXDLGFRAME),
                 m.clientHeight + 2 * ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYCAPTION),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    ::SetWindowPos(::GetDlgItem(m_hWnd, IDC_MSGBOX_TEXT), nullptr, 0, 0, m.textWidth + total - m.clientWidth,
                   m.textHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Centres the row. After widening this equals the left margin: (358 - 20 - 318) / 2 = 10.
    int x = (total - (n - 1) * m.gap - n * width) / 2;
    for (int i = 0; i < n; ++i) {
        HWND button = ::GetDlgItem(m_hWnd, IDC_MSGBOX_BUTTON1 + i);
        if (!button)
            return FALSE;
        ::SetWindowTextA(button, g_labelTexts[i]);
        ::SetWindowPos(button, nullptr, x, m.buttonTop, width, m.buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(button, SW_SHOW);
        x += width + m.gap;
    }
    return TRUE;
}

BOOL CMessageBoxDlg::LayoutText(CDC& dc)
{
    CString text;
    // A message id takes precedence, then the text handed over for this box, then the pending
    // error's record. A text that cannot be loaded or is empty sends the box to the fallback.
    if (m_messageId) {
        if (!text.LoadString(m_messageId))
            return FALSE;
    } else {
        text = m_text.IsEmpty() ? CString(g_ErrorText) : m_text;
    }
    if (text.IsEmpty())
        return FALSE;
    // The control keeps the whole text (what reads the box reads it all); the box draws it in
    // the lines worked out here.
    HWND control = ::GetDlgItem(m_hWnd, IDC_MSGBOX_TEXT);
    ::SetWindowTextA(control, text);
    TEXTMETRICA metrics = {};
    if (!dc.GetTextMetrics(&metrics) || metrics.tmHeight <= 0)
        return FALSE;
    const int lh = metrics.tmHeight;
    const HDC hdc = dc.GetSafeHdc();
    // Uses the same drawing flags as OnDrawItem, so a line measured as fitting also fits when
    // painted. Ampersands count as ordinary characters and tabs are expanded.
    const TextMeasure measure = [hdc](const char* run, int length) {
        RECT extent = {0, 0, 0, 0};
        ::DrawTextA(hdc, run, length, &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        return (int)extent.right;
    };

    RECT rect = ControlRect(m_hWnd, IDC_MSGBOX_TEXT);
    const int cw = rect.right - rect.left, ch = rect.bottom - rect.top;
    const int usable = cw - 40;
    if (usable <= 0)
        return FALSE;
    const std::string whole(text.GetString(), (std::size_t)text.GetLength());
    m_lineHeight = lh;
    m_lines = WrapText(whole, cw, measure);
    if ((int)m_lines.size() * lh <= ch)
        return TRUE;
    // More lines than the box holds: the text takes a narrower column and the box grows
    // downwards to hold every line of it.
    m_lines = WrapText(whole, usable, measure);
    // The height missing, plus a third of a line as spare room. Five lines of 16 in a control 60
    // high give 80 - 60 + 5 = 25.
    const int extra = (int)m_lines.size() * lh - ch + lh / 3;
    ::SetWindowPos(control, nullptr, 0, 0, usable, ch + extra, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Half the growth keeps the icon at the same position relative to the middle of the taller
    // text.
    m_iconY += extra / 2;
    // Moves all five template buttons, hidden ones included, by the same amount so that the row
    // stays below the text.
    for (int i = 0; i < 5; ++i) {
        HWND button = ::GetDlgItem(m_hWnd, IDC_MSGBOX_BUTTON1 + i);
        RECT b = ControlRect(m_hWnd, IDC_MSGBOX_BUTTON1 + i);
        ::SetWindowPos(button, nullptr, b.left, b.top + extra, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT window;
    GetWindowRect(&window);
    SetWindowPos((HWND)nullptr, 0, 0, window.right - window.left, window.bottom - window.top + extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Paints the text control from m_lines, using the font and line height they were wrapped with.
// Other controls are answered with FALSE.
LRESULT CMessageBoxDlg::OnDrawItem(WPARAM, LPARAM lParam)
{
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
    if (!item || item->CtlID != IDC_MSGBOX_TEXT)
        return FALSE;
    const HDC dc = item->hDC;
    // The colours a static control of this box would take.
    HBRUSH background = (HBRUSH)::SendMessageA(m_hWnd, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)item->hwndItem);
    if (!background) {
        background = ::GetSysColorBrush(COLOR_BTNFACE);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    }
    ::FillRect(dc, &item->rcItem, background);
    const HGDIOBJ oldFont = ::SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
    // Without transparent mode each line would paint its own background colour over the brush
    // fill.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    int top = item->rcItem.top;
    for (const std::string& line : m_lines) {
        RECT lineRect = {item->rcItem.left, top, item->rcItem.right, top + m_lineHeight};
        ::DrawTextA(dc, line.c_str(), (int)line.size(), &lineRect, DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        top += m_lineHeight;
    }
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
    return TRUE;
}

void CMessageBoxDlg::ChooseTitleAndIcon()
{
    // Indexed by m_severity, so the order of the rows is the meaning of the severity numbers.
    static const struct {
        UINT title;
        LPCSTR icon;  // null: the program's icon
        int sound;    // -1: none
    } kSeverities[] = {
        {IDS_TITLE_PLAIN, nullptr, -1},
        {IDS_TITLE_PLAIN, IDI_EXCLAMATION, MB_ICONQUESTION},
        // A warning wears the warning sign and sound, not the information ones.
        {IDS_TITLE_WARNING, IDI_EXCLAMATION, MB_ICONEXCLAMATION},
        {IDS_TITLE_ERROR, IDI_EXCLAMATION, MB_ICONEXCLAMATION},
        {IDS_TITLE_SERIOUS, IDI_HAND, MB_ICONHAND},
        {IDS_TITLE_INTERNAL, IDI_HAND, MB_ICONHAND},
    };
    const auto& entry = kSeverities[m_severity];
    if (entry.sound >= 0)
        ::MessageBeep((UINT)entry.sound);
    // LoadIcon returns shared icons, which must not be destroyed, so the dialog has no clean-up
    // for m_icon.
    m_icon = entry.icon ? ::LoadIconA(nullptr, entry.icon)
                        : ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_PROGRAM));
    CString title;
    // A title id set for this box replaces only the caption; icon and sound still follow the
    // severity.
    title.LoadString(m_titleId ? (UINT)m_titleId : entry.title);
    SetWindowText(title);
}

void CMessageBoxDlg::PlaceOnScreen()
{
    RECT window;
    GetWindowRect(&window);
    // Over the window the user is looking at: centred on the owner when there is one, kept
    // inside its monitor's work area; else centred on the screen.
    RECT area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    RECT centreOn = area;
    // A minimised owner has no useful position on screen, so the box is centred on the screen
    // instead.
    if (m_owner && !::IsIconic(m_owner)) {
        ::GetWindowRect(m_owner, &centreOn);
        MONITORINFO monitor = {sizeof monitor};
        if (::GetMonitorInfoA(::MonitorFromWindow(m_owner, MONITOR_DEFAULTTONEAREST), &monitor))
            area = monitor.rcWork;
    }
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    if (width <= 0)
        width = areaWidth / 2;
    else if (width > areaWidth)
        width = areaWidth;
    if (height <= 0)
        height = areaHeight / 2;
    else if (height > areaHeight)
        height = areaHeight;
    // Centre first, then push back into the area. A box 400 wide over an owner spanning 1700 to
    // 2100 gets x = 1700, and in an area ending at 1920 it moves to 1520. The size was limited to
    // the area above, so correcting one edge cannot cross the other.
    int x = (centreOn.left + centreOn.right - width) / 2;
    int y = (centreOn.top + centreOn.bottom - height) / 2;
    x = x < area.left ? (int)area.left : (x + width > area.right ? (int)area.right - width : x);
    y = y < area.top ? (int)area.top : (y + height > area.bottom ? (int)area.bottom - height : y);
    SetWindowPos(HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
}

// Shows the message through system message boxes and returns a button index like the dialog does.
// MessageBoxA answers 0 when it cannot show a box; each such failure, or a missing string, leads
// to lastResort, which has built-in English text and returns the default index.
int CMessageBoxDlg::RunFallback()
{
    const UINT style = MB_SYSTEMMODAL | MB_ICONHAND;
    CString seriousTitle, seriousText;
    const bool haveSerious = seriousTitle.LoadString(IDS_SERIOUS_ERROR) && seriousText.LoadString(IDS_SERIOUS_ERROR_TEXT);
    auto lastResort = [&]() {
        ::MessageBoxA(m_owner, haveSerious ? (const char*)seriousText : "A very serious error has occured.",
                      haveSerious ? (const char*)seriousTitle : "Serious error", style);
        return m_defaultIndex;
    };

    if (!m_messageId && g_ErrorText[0] == 0) {
        CString text, title;
        if (!text.LoadString(IDS_SPURIOUS_ERROR) || !title.LoadString(IDS_TITLE_WARNING))
            return lastResort();
        if (!::MessageBoxA(m_owner, text, title, style))
            return lastResort();
        return m_defaultIndex;
    }
    CString product, message;
    if (!haveSerious || !product.LoadString(IDS_PRODUCT_NAME))
        return lastResort();
    if (m_messageId) {
        if (!message.LoadString(m_messageId))
            return lastResort();
    } else {
        message = m_text.IsEmpty() ? CString(g_ErrorText) : m_text;
    }
    if (!::MessageBoxA(m_owner, product, seriousTitle, style))
        return lastResort();
    // The custom labels are lost here, so only two answers remain. With default 1 and cancel 3, OK
    // gives 1, Cancel gives 3, and button 2 cannot be chosen. When both indexes are equal a lone
    // OK is enough.
    const int answer = ::MessageBoxA(m_owner, message, seriousTitle,
                                     style | (m_cancelIndex != m_defaultIndex ? MB_OKCANCEL : 0));
    if (!answer)
        return lastResort();
    return answer == IDCANCEL ? m_cancelIndex : m_defaultIndex;
}

void CMessageBoxDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_icon)
        dc.DrawIcon(m_iconX, m_iconY, m_icon);
}

void CMessageBoxDlg::OnButton(UINT id)
{
    // Relies on the button ids being consecutive: the first button answers 1, the third 3,
    // matching the default and cancel indexes.
    EndDialog((int)(id - IDC_MSGBOX_BUTTON1) + 1);
}

void CMessageBoxDlg::OnOK()
{
    // Enter without a default push button: the default index.
    EndDialog(m_defaultIndex);
}

void CMessageBoxDlg::OnCancel()
{
    // Escape and closing the window arrive here and count as the cancel button, even though no
    // button was pressed.
    EndDialog(m_cancelIndex);
}
