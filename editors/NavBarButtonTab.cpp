/*
 * Runs two settings pages, one for buttons and one for menus, inside a tab control owned by a
 * navigation bar dialog. Each page mirrors its controls in plain fields: a user's change goes from
 * the control's handler into the field, then as a setting code through the tab to the owner. The
 * setters work the other way, field first and control second, without a report of their own. The
 * tab creates both pages during its own creation and shows one at a time. Number edits are
 * followed while the user types and corrected when they are confirmed or left.
 */
#include "editors/NavBarButtonTab.h"

#include "editors/NavBarDialog.h"
#include "editors/NavBarEditorResource.h"
#include "framework/win/DataExchange.h"
#include "framework/win/TextInputGuard.h"
#include "panels/PanelServices.h"
#include "panels/NumberText.h"
#include "panels/PanelsResource.h"
#include "util/AppUtilServices.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

const char kNavBarButtonTabSource[] = "NavBarButtonTab.cpp";

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// Enables or greys the control; its visibility is left alone. A null page or a control the page
// does not have is passed over.
void ShowItem(CWnd* page, int id, bool enable)
{
    if (CWnd* item = page ? page->GetDlgItem(id) : nullptr)
        item->EnableWindow(enable);
}

}  // namespace

// ---- The page base ---------------------------------------------------------------------

CNavBarPropertyPage::CNavBarPropertyPage(UINT templateId, CNavBarButtonTab* tab)
    : CDialog(templateId, tab), m_tab(tab), m_buttonSpacing(0), m_fontSize(10), m_animation(0), m_itemSpacing(0),
      m_bold(0), m_italic(0), m_transparency(0), m_borderWidth(0), m_vertical(0), m_stateChecks{1, 0, 0},
      m_currentState(0), m_justification(0), m_direction(0), m_fontFamily(0)
{
}

// The offsets leave room for the row of tabs above and a thin frame around the page. In a 200 by
// 150 client area the page is 196 by 127 at (1, 21), which leaves 3 pixels to its right and 2
// below it.
void CNavBarPropertyPage::PlaceInTab(int cx, int cy)
{
    if (!m_hWnd)
        return;
    SetWindowPos((HWND)nullptr, 1, 21, cx - 4, cy - 23, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only the code is passed on, not the value, so a caller must have stored the new value in its
// field before it reports. A page without a tab reports nothing.
void CNavBarPropertyPage::Notify(int code)
{
    if (m_tab)
        m_tab->NotifyOwner(code);
}

// Reads an edit while it is being typed in, so it only accepts or refuses and never corrects the
// text. Empty text, a sign, any other non-digit or a number outside the spin's range gives false
// and leaves value untouched. With the font size range of 4 to 48, typing "12" is refused at "1"
// and accepted at "12".
bool CNavBarPropertyPage::ReadNumber(int editId, int spinId, int& value)
{
    CWnd* edit = GetDlgItem(editId);
    CWnd* spin = GetDlgItem(spinId);
    if (!edit || !spin)
        return false;
    CString text;
    edit->GetWindowText(text);
    text.Trim();
    // Six digits at most keep atoi far from overflow.
    if (text.IsEmpty() || text.GetLength() > 6)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int number = std::atoi(text);
    int low = 0, high = 0;
    static_cast<CSpinButtonCtrl*>(spin)->GetRange(low, high);
    if (number < low || number > high)
        return false;
    value = number;
    return true;
}

// Callers store the value in the page's field first. Changing the text raises EN_CHANGE, whose
// handler then reads a number equal to the field and returns without a report; with the old value
// still in the field it would report the program's own change as the user's.
void CNavBarPropertyPage::SetNumber(int editId, int spinId, int value)
{
    // The spin is set before the text is read back: one with the UDS_SETBUDDYINT style writes the
    // number into its edit itself, and the text then needs no second write.
    if (CWnd* spin = GetDlgItem(spinId))
        spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(value), 0));
    CString text;
    text.Format("%d", value);
    // An edit that shows the number already is left as it is, with the user's selection in it.
    CString shown;
    if (CWnd* edit = GetDlgItem(editId))
        edit->GetWindowText(shown);
    if (shown != text)
        SetDlgItemText(editId, text);
}

namespace {

// The number edits of both pages: the value each shows and the setting a change reports.
struct NumberField {
    int edit, spin;
    // A pointer to member lets one table serve both pages; CommitNumber reads and writes the field
    // through this->*field.value.
    int CNavBarPropertyPage::*value;
    int code;
    const char* name;  // as a note about the number names it
};
// One page has only some of these edits. GetDlgItem decides which rows apply to it, so a new
// number field needs a row here as well as its own change handler.
const NumberField kNumberFields[] = {
    {IDC_BUTTON_SPACING, IDC_BUTTON_SPACING_SPIN, &CNavBarPropertyPage::m_buttonSpacing, kSettingButtonSpacing,
     "Button spacing"},
    {IDC_MENU_SPACING, IDC_MENU_SPACING_SPIN, &CNavBarPropertyPage::m_itemSpacing, kSettingItemSpacing,
     "Menu spacing"},
    {IDC_MENU_SIZE, IDC_MENU_SIZE_SPIN, &CNavBarPropertyPage::m_fontSize, kSettingFontSize, "Menu font size"},
    {IDC_MENU_TRANSPARENCY, IDC_MENU_TRANSPARENCY_SPIN, &CNavBarPropertyPage::m_transparency, kSettingTransparency,
     "Menu transparency"},
    {IDC_MENU_BORDER, IDC_MENU_BORDER_SPIN, &CNavBarPropertyPage::m_borderWidth, kSettingBorder, "Menu border"},
};

}  // namespace

// Settles an edit for good, where ReadNumber only follows the typing. A number outside the range
// is moved to the nearer limit, stored, reported and written back; text that is empty or not all
// digits is replaced by the value kept. The result is true only when the field changed and was
// reported, so false also covers a valid number that the field holds already. Typing 75 for a menu
// spacing of 0 to 50 stores 7 at the first digit, is refused at the second, and becomes 50 here.
bool CNavBarPropertyPage::CommitNumber(int editId)
{
    for (const NumberField& field : kNumberFields) {
        if (field.edit != editId)
            continue;
        CWnd* edit = GetDlgItem(field.edit);
        CWnd* spin = GetDlgItem(field.spin);
        // The button page shares its spacing edit's id with no other page; a page without the
        // field leaves it alone.
        if (!edit || !spin || (field.code == kSettingButtonSpacing && !GetDlgItem(IDC_BUTTON_STATES)))
            return false;
        CString text;
        edit->GetWindowText(text);
        text.Trim();
        bool changed = false;
        if (!text.IsEmpty() && text.SpanIncluding("0123456789").GetLength() == text.GetLength()) {
            int low = 0, high = 0;
            static_cast<CSpinButtonCtrl*>(spin)->GetRange(low, high);
            // Leading zeros and any number of digits: only whether it passes the range matters.
            const int digits = text.GetLength();
            // Text of more than six digits is not converted, as atoi could overflow; high + 1
            // stands in for it, which the next line brings down to high and the later comparison
            // still sees as out of range.
            const int typed = digits > 6 ? high + 1 : std::atoi(text);
            const int value = std::max(low, std::min(typed, high));
            if (value != this->*field.value) {
                // The field is set before the report and before SetNumber, so the owner is told of
                // a value already in place and the rewritten text is not taken for another change.
                this->*field.value = value;
                Notify(field.code);
                changed = true;
            }
            SetNumber(field.edit, field.spin, this->*field.value);
            // The number kept is said whichever way it was taken: Enter, leaving the edit, or
            // the program applying it before it reads the bar.
            if (typed != value)
                ShowFieldNote(edit->GetSafeHwnd(), RangeNote(field.name, low, high, value));
            return changed;
        }
        SetNumber(field.edit, field.spin, this->*field.value);
        return changed;
    }
    return false;
}

// Leaving one edit settles all the number edits of the page; those that already show their kept
// value change nothing.
void CNavBarPropertyPage::OnNumberKillFocus() { CommitNumbers(); }

// Can be called at any time: it does nothing before the page has a window, and skips the fields
// that belong to the other page.
void CNavBarPropertyPage::CommitNumbers()
{
    if (!m_hWnd)
        return;
    for (const NumberField& field : kNumberFields)
        if (GetDlgItem(field.edit))
            CommitNumber(field.edit);
}

// Enter on a focused button presses it; anywhere else on the page it confirms the number in the
// focused edit. The message goes no further in either case, so the dialog's default handling of
// Enter does not run.
BOOL CNavBarPropertyPage::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && ::IsChild(m_hWnd, msg->hwnd)) {
        if (PressFocusedButton(m_hWnd, msg->hwnd))
            return TRUE;
        const int id = ::GetDlgCtrlID(msg->hwnd);
        if (CommitNumber(id))
            return TRUE;  // the change is reported already
        // A valid number was stored and reported while it was typed, so CommitNumber finds nothing
        // new and returns false. For these edits Enter reports the setting once more, which lets
        // the user apply the same value again: 12 typed as a spacing is reported by the typing and
        // then by Enter.
        if (id == IDC_BUTTON_SPACING && GetDlgItem(IDC_BUTTON_STATES))
            Notify(kSettingButtonSpacing);
        else if (id == IDC_MENU_SPACING)
            Notify(kSettingItemSpacing);
        else if (id == IDC_MENU_SIZE)
            Notify(kSettingFontSize);
        return TRUE;  // nothing on a page closes on Enter
    }
    // Shift+Tab from the page's first control goes back to the tab it came in from, not round
    // to the page's last control.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) < 0 &&
        ::GetKeyState(VK_CONTROL) >= 0 && m_tab && m_tab->GetSafeHwnd() && ::IsChild(m_hWnd, msg->hwnd) &&
        ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE) == msg->hwnd) {
        m_tab->SetFocus();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// ---- Button page -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CButtonPropertiesPage, CNavBarPropertyPage)
    ON_CONTROL(LBN_SELCHANGE, IDC_BUTTON_STATES, OnStateSelChange)
    ON_CONTROL(CLBN_CHKCHANGE, IDC_BUTTON_STATES, OnStateCheckChange)
    ON_CONTROL(CBN_SELCHANGE, IDC_BUTTON_JUSTIFY, OnJustifyChange)
    ON_EN_CHANGE(IDC_BUTTON_SPACING, OnSpacingChange)
    ON_EN_KILLFOCUS(IDC_BUTTON_SPACING, OnNumberKillFocus)
END_MESSAGE_MAP()

CButtonPropertiesPage::CButtonPropertiesPage(CNavBarButtonTab* tab) : CNavBarPropertyPage(IDD_BUTTON_PROPERTIES, tab)
{
}

namespace {

// Rows 0, 1, 2 of the state list stand for states 0, 1 and 3.
int RowOfState(int state)
{
    // A state without a row, such as 2, gives -1, which callers must test before they use it as an
    // index.
    return state == 0 ? 0 : state == 1 ? 1 : state == 3 ? 2 : -1;
}

int StateOfRow(int row)
{
    // No selection (-1) also gives state 0, so a handler that must tell the two apart has to look
    // at the row itself, as OnStateSelChange does.
    return row == 1 ? 1 : row == 2 ? 3 : 0;
}

}  // namespace

BOOL CButtonPropertiesPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_states.SubclassDlgItem(IDC_BUTTON_STATES, this);
    m_justify.SubclassDlgItem(IDC_BUTTON_JUSTIFY, this);
    m_spacingSpin.SubclassDlgItem(IDC_BUTTON_SPACING_SPIN, this);
    if (CWnd* edit = GetDlgItem(IDC_BUTTON_SPACING))
        m_spacingSpin.SetBuddy(edit);
    m_spacingSpin.SetBase(10);
    // The range is set before the first number, because the spin holds a new position to its
    // current range and ReadNumber checks against it. SetSpacing clamps to the same 0 to 50, so
    // the two limits have to change together.
    m_spacingSpin.SetRange(0, 50);
    SetNumber(IDC_BUTTON_SPACING, IDC_BUTTON_SPACING_SPIN, m_buttonSpacing);
    m_justify.AddString(LoadAppString(IDS_JUSTIFY_LEFT, "Left"));
    m_justify.AddString(LoadAppString(IDS_JUSTIFY_CENTRE, "Center"));
    m_justify.AddString(LoadAppString(IDS_JUSTIFY_RIGHT, "Right"));
    m_justify.SetCurSel(m_justification);
    m_states.AddString(LoadAppString(IDS_NAVBAR_STATE_OFF, " Mouse Off (Default State)"));
    m_states.AddString(LoadAppString(IDS_NAVBAR_STATE_OVER, " Mouse Over"));
    m_states.AddString(LoadAppString(IDS_NAVBAR_STATE_SELECTED, " Selected"));
    m_states.SetCheck(0, 1);
    m_states.SetCurSel(0);
    ShowWindow(SW_HIDE);
    return TRUE;
}

// Asks the list box itself, not m_stateChecks, so the answer is 0 until the page's window exists,
// and for a state without a row.
int CButtonPropertiesPage::IsStateChecked(int state)
{
    const int row = RowOfState(state);
    return row < 0 || !m_states.GetSafeHwnd() ? 0 : m_states.GetCheck(row);
}

int CButtonPropertiesPage::GetCurrentState()
{
    return m_states.GetSafeHwnd() ? StateOfRow(m_states.GetCurSel()) : m_currentState;
}

bool CButtonPropertiesPage::SetStateChecked(int state, int flag)
{
    const int row = RowOfState(state);
    if (row < 0)
        return false;
    // The array is indexed by row and not by state: state 3 is kept at index 2. Indexing it by
    // state would run past its three entries.
    m_stateChecks[row] = flag ? 1 : 0;
    if (m_states.GetSafeHwnd())
        m_states.SetCheck(row, flag ? 1 : 0);
    return true;
}

// Works before the window exists too: the state is kept in the field, which GetCurrentState
// returns until there is a list to ask.
bool CButtonPropertiesPage::SelectState(int state)
{
    m_currentState = state;
    if (m_states.GetSafeHwnd())
        m_states.SetCurSel(RowOfState(state));
    return true;
}

bool CButtonPropertiesPage::SetJustification(int value)
{
    m_justification = value;
    if (m_justify.GetSafeHwnd())
        m_justify.SetCurSel(value);
    return true;
}

bool CButtonPropertiesPage::SetSpacing(int pixels)
{
    m_buttonSpacing = Clamp(pixels, 0, 50);
    SetNumber(IDC_BUTTON_SPACING, IDC_BUTTON_SPACING_SPIN, m_buttonSpacing);
    return true;
}

// A selection that is already current is not reported again. OnStateCheckChange relies on this
// when it calls here, since the same click may also arrive as a selection change.
void CButtonPropertiesPage::OnStateSelChange()
{
    const int state = StateOfRow(m_states.GetCurSel());
    if (m_states.GetCurSel() < 0 || state == m_currentState)
        return;
    m_currentState = state;
    Notify(kSettingState);
}

void CButtonPropertiesPage::OnStateCheckChange()
{
    // The click on a row's box also selects the row.
    const int row = m_states.GetCurSel();
    if (row < 0)
        return;
    const int checked = m_states.GetCheck(row);
    // The default state has to stay checked. Its box is ticked again and the user is warned;
    // m_stateChecks[0] was never cleared, so no check change is reported, but the click still
    // counts as a selection of the row.
    if (row == 0 && !checked) {
        m_states.SetCheck(0, 1);
        GetPanelServices().ShowWarning(IDS_ALWAYS_EXPORT_OFF);
        OnStateSelChange();
        return;
    }
    if (m_stateChecks[row] == checked)
        return;
    m_stateChecks[row] = checked;
    // The selection is reported before the check, so the owner knows the new current state when it
    // hears that a box changed. Ticking "Selected" while state 0 is current stores 1 at index 2,
    // then reports kSettingState with state 3 current, then kSettingStateCheck.
    OnStateSelChange();
    Notify(kSettingStateCheck);
}

void CButtonPropertiesPage::OnJustifyChange()
{
    const int value = m_justify.GetCurSel();
    if (value < 0 || value == m_justification)
        return;
    m_justification = value;
    Notify(kSettingJustification);
}

// Runs on each change of the text, those made by SetNumber included. The comparison with the field
// is what keeps the program's own writes silent; the menu page's number handlers work the same
// way.
void CButtonPropertiesPage::OnSpacingChange()
{
    int value = 0;
    if (!ReadNumber(IDC_BUTTON_SPACING, IDC_BUTTON_SPACING_SPIN, value) || value == m_buttonSpacing)
        return;
    m_buttonSpacing = value;
    Notify(kSettingButtonSpacing);
}

// ---- Menu page -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMenuPropertiesPage, CNavBarPropertyPage)
    ON_CONTROL(CBN_SELCHANGE, IDC_MENU_FONT, OnFontChange)
    ON_EN_CHANGE(IDC_MENU_SIZE, OnSizeChange)
    ON_BN_CLICKED(IDC_MENU_BOLD, OnBoldClicked)
    ON_BN_CLICKED(IDC_MENU_ITALIC, OnItalicClicked)
    ON_CONTROL(CBN_SELCHANGE, IDC_MENU_DIRECTION, OnDirectionChange)
    ON_CONTROL(CBN_SELCHANGE, IDC_MENU_ANIMATION, OnAnimationChange)
    ON_EN_CHANGE(IDC_MENU_SPACING, OnSpacingChange)
    ON_EN_CHANGE(IDC_MENU_BORDER, OnBorderChange)
    ON_EN_CHANGE(IDC_MENU_TRANSPARENCY, OnTransparencyChange)
    ON_EN_KILLFOCUS(IDC_MENU_SPACING, OnNumberKillFocus)
    ON_EN_KILLFOCUS(IDC_MENU_SIZE, OnNumberKillFocus)
    ON_EN_KILLFOCUS(IDC_MENU_BORDER, OnNumberKillFocus)
    ON_EN_KILLFOCUS(IDC_MENU_TRANSPARENCY, OnNumberKillFocus)
END_MESSAGE_MAP()

CMenuPropertiesPage::CMenuPropertiesPage(CNavBarButtonTab* tab) : CNavBarPropertyPage(IDD_MENU_PROPERTIES, tab)
{
}

BOOL CMenuPropertiesPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.SubclassDlgItem(IDC_MENU_FONT, this);
    m_directionList.SubclassDlgItem(IDC_MENU_DIRECTION, this);
    m_animationList.SubclassDlgItem(IDC_MENU_ANIMATION, this);
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    if (CWnd* bold = GetDlgItem(IDC_MENU_BOLD))
        bold->SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)::LoadIconA(instance, MAKEINTRESOURCEA(IDI_BOLD_BUTTON)));
    if (CWnd* italic = GetDlgItem(IDC_MENU_ITALIC))
        italic->SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)::LoadIconA(instance, MAKEINTRESOURCEA(IDI_ITALIC_BUTTON)));
    // The size and spacing limits are repeated as clamps in SetFontSize and SetItemSpacing, and
    // the other two as range tests in SetTransparency and SetBorder. Change a limit in both
    // places, or the program and the user will be held to different ranges.
    struct Spin {
        int edit, spin, low, high, value;
    } const spins[] = {
        {IDC_MENU_SPACING, IDC_MENU_SPACING_SPIN, 0, 50, m_itemSpacing},
        {IDC_MENU_SIZE, IDC_MENU_SIZE_SPIN, 4, 48, m_fontSize},
        {IDC_MENU_TRANSPARENCY, IDC_MENU_TRANSPARENCY_SPIN, 0, 100, m_transparency},
        {IDC_MENU_BORDER, IDC_MENU_BORDER_SPIN, 0, 5, m_borderWidth},
    };
    for (const Spin& spin : spins) {
        CWnd* control = GetDlgItem(spin.spin);
        CWnd* edit = GetDlgItem(spin.edit);
        if (!control || !edit)
            continue;
        control->SendMessage(UDM_SETBUDDY, (WPARAM)edit->GetSafeHwnd());
        control->SendMessage(UDM_SETBASE, 10);
        // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, hence
        // high before low.
        control->SendMessage(UDM_SETRANGE, 0, MAKELPARAM(spin.high, spin.low));
        SetNumber(spin.edit, spin.spin, spin.value);
    }
    static const char* const animations[] = {"Instant", "Very Fast", "Fast", "Medium", "Slow"};
    // The string ids must stay consecutive from IDS_ANIMATION_FIRST and in the order of the
    // fallback texts: i = 2 loads the third string, or "Fast" without it. The position in the list
    // is also the value kept in m_animation.
    for (UINT i = 0; i < 5; ++i)
        m_animationList.AddString(LoadAppString(IDS_ANIMATION_FIRST + i, animations[i]));
    m_animationList.SetCurSel(m_animation);
    static const UINT fonts[] = {33169, 33170, 33171, 33172, 33173, 33174, IDS_MENU_FONT_SEVENTH};
    for (UINT id : fonts)
        m_font.AddString(LoadAppString(id, "Arial, Helvetica, sans-serif"));
    m_font.SetCurSel(m_fontFamily);
    ::CheckDlgButton(m_hWnd, IDC_MENU_BOLD, m_bold ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_MENU_ITALIC, m_italic ? BST_CHECKED : BST_UNCHECKED);
    // The page starts as that of a horizontal bar. The orientation comes first, because it fills
    // the list in which SetDirection selects and decides which directions are accepted.
    SetBarOrientation(0);
    SetDirection(0);
    ShowWindow(SW_HIDE);
    return TRUE;
}

// Refilling the list drops its selection and m_direction keeps its old value, which may not suit
// the new orientation. A call to SetDirection has to follow to bring the two back into step.
void CMenuPropertiesPage::SetBarOrientation(int vertical)
{
    m_vertical = vertical ? 1 : 0;
    if (!m_directionList.GetSafeHwnd())
        return;
    m_directionList.ResetContent();
    if (m_vertical) {
        m_directionList.AddString(LoadAppString(IDS_DIRECTION_RIGHT, "Right"));
        m_directionList.AddString(LoadAppString(IDS_DIRECTION_LEFT, "Left"));
    } else {
        m_directionList.AddString(LoadAppString(IDS_DIRECTION_DROP, "Drop"));
    }
}

// Direction 0 (drop) belongs to a horizontal bar, 1 (right) and 2 (left) to a vertical one. A
// direction that conflicts with the orientation is reported as an internal error and changes
// neither field nor list. On a vertical bar, 2 selects entry 1; on a horizontal bar it is refused.
bool CMenuPropertiesPage::SetDirection(int direction)
{
    int entry = -1;
    // Doubles as the flag: it stays 0 while the direction suits the orientation.
    int errorLine = 0;
    if (direction == 0) {
        entry = 0;
        errorLine = m_vertical ? 797 : 0;
    } else if (direction == 1) {
        entry = 0;
        errorLine = m_vertical ? 0 : 801;
    } else if (direction == 2) {
        entry = 1;
        errorLine = m_vertical ? 0 : 805;
    }
    if (errorLine) {
        GetPanelServices().InternalError(errorLine, kNavBarButtonTabSource);
        return false;
    }
    m_direction = direction;
    if (entry >= 0 && m_directionList.GetSafeHwnd())
        m_directionList.SetCurSel(entry);
    return true;
}

bool CMenuPropertiesPage::SetMenuFont(int index)
{
    m_fontFamily = index;
    if (m_font.GetSafeHwnd())
        m_font.SetCurSel(index);
    return true;
}

bool CMenuPropertiesPage::SetAnimation(int choice)
{
    m_animation = choice;
    if (m_animationList.GetSafeHwnd())
        m_animationList.SetCurSel(choice);
    return true;
}

// Clamps to the nearer limit, so 60 becomes 48 and 2 becomes 4.
bool CMenuPropertiesPage::SetFontSize(int points)
{
    m_fontSize = Clamp(points, 4, 48);
    SetNumber(IDC_MENU_SIZE, IDC_MENU_SIZE_SPIN, m_fontSize);
    return true;
}

bool CMenuPropertiesPage::SetItemSpacing(int pixels)
{
    m_itemSpacing = Clamp(pixels, 0, 50);
    SetNumber(IDC_MENU_SPACING, IDC_MENU_SPACING_SPIN, m_itemSpacing);
    return true;
}

// A value outside 0 to 100 falls back to 0 here and not to the nearer limit: 120 gives 0, while
// 120 typed by the user is settled at 100 by CommitNumber.
bool CMenuPropertiesPage::SetTransparency(int percent)
{
    m_transparency = percent < 0 || percent > 100 ? 0 : percent;
    SetNumber(IDC_MENU_TRANSPARENCY, IDC_MENU_TRANSPARENCY_SPIN, m_transparency);
    return true;
}

// Follows the same rule as SetTransparency: 7 gives 0, not 5.
bool CMenuPropertiesPage::SetBorder(int pixels)
{
    m_borderWidth = pixels < 0 || pixels > 5 ? 0 : pixels;
    SetNumber(IDC_MENU_BORDER, IDC_MENU_BORDER_SPIN, m_borderWidth);
    return true;
}

bool CMenuPropertiesPage::SetBold(int flag)
{
    m_bold = flag ? 1 : 0;
    if (m_hWnd)
        ::CheckDlgButton(m_hWnd, IDC_MENU_BOLD, m_bold ? BST_CHECKED : BST_UNCHECKED);
    return true;
}

bool CMenuPropertiesPage::SetItalic(int flag)
{
    m_italic = flag ? 1 : 0;
    if (m_hWnd)
        ::CheckDlgButton(m_hWnd, IDC_MENU_ITALIC, m_italic ? BST_CHECKED : BST_UNCHECKED);
    return true;
}

void CMenuPropertiesPage::OnFontChange()
{
    const int value = m_font.GetCurSel();
    if (value < 0 || value == m_fontFamily)
        return;
    m_fontFamily = value;
    Notify(kSettingMenuFont);
}

void CMenuPropertiesPage::OnSizeChange()
{
    int value = 0;
    if (!ReadNumber(IDC_MENU_SIZE, IDC_MENU_SIZE_SPIN, value) || value == m_fontSize)
        return;
    m_fontSize = value;
    Notify(kSettingFontSize);
}

void CMenuPropertiesPage::OnBoldClicked()
{
    // The comparison yields 0 or 1, the same two values SetBold stores, so the test against m_bold
    // is exact.
    const int value = ::IsDlgButtonChecked(m_hWnd, IDC_MENU_BOLD) == BST_CHECKED;
    if (value == m_bold)
        return;
    m_bold = value;
    Notify(kSettingBold);
}

void CMenuPropertiesPage::OnItalicClicked()
{
    const int value = ::IsDlgButtonChecked(m_hWnd, IDC_MENU_ITALIC) == BST_CHECKED;
    if (value == m_italic)
        return;
    m_italic = value;
    Notify(kSettingItalic);
}

void CMenuPropertiesPage::OnDirectionChange()
{
    const int entry = m_directionList.GetCurSel();
    if (entry < 0)
        return;
    // Reverses the mapping in SetDirection. Entry 1 exists only for a vertical bar and means 2;
    // entry 0 means 1 on a vertical bar and 0 on a horizontal one.
    const int value = entry == 1 ? 2 : m_vertical ? 1 : 0;
    if (value == m_direction)
        return;
    m_direction = value;
    Notify(kSettingDirection);
}

void CMenuPropertiesPage::OnAnimationChange()
{
    const int value = m_animationList.GetCurSel();
    if (value < 0 || value == m_animation)
        return;
    m_animation = value;
    Notify(kSettingAnimation);
}

void CMenuPropertiesPage::OnSpacingChange()
{
    int value = 0;
    if (!ReadNumber(IDC_MENU_SPACING, IDC_MENU_SPACING_SPIN, value) || value == m_itemSpacing)
        return;
    m_itemSpacing = value;
    Notify(kSettingItemSpacing);
}

void CMenuPropertiesPage::OnBorderChange()
{
    int value = 0;
    if (!ReadNumber(IDC_MENU_BORDER, IDC_MENU_BORDER_SPIN, value) || value == m_borderWidth)
        return;
    m_borderWidth = value;
    Notify(kSettingBorder);
}

void CMenuPropertiesPage::OnTransparencyChange()
{
    int value = 0;
    if (!ReadNumber(IDC_MENU_TRANSPARENCY, IDC_MENU_TRANSPARENCY_SPIN, value) || value == m_transparency)
        return;
    m_transparency = value;
    Notify(kSettingTransparency);
}

// ---- The tab control -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNavBarButtonTab, CTabCtrl)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CNavBarButtonTab::CNavBarButtonTab(CNavBarDialog* owner)
    : m_currentTab(0), m_currentPage(nullptr), m_buttonPage(nullptr), m_menuPage(nullptr), m_owner(owner),
      m_font(nullptr)
{
}

// The tab owns both pages and the font. A page's window is destroyed before its object is deleted,
// so no message can reach a freed page. Pages may be null or without a window when creation
// stopped early.
CNavBarButtonTab::~CNavBarButtonTab()
{
    for (CNavBarPropertyPage* page : {static_cast<CNavBarPropertyPage*>(m_buttonPage), static_cast<CNavBarPropertyPage*>(m_menuPage)}) {
        if (page && page->GetSafeHwnd())
            page->DestroyWindow();
        delete page;
    }
    delete m_font;
}

int CNavBarButtonTab::OnCreate(LPCREATESTRUCT cs)
{
    // The tab control's own window procedure has to handle WM_CREATE first, since it sets up the
    // state that the later calls depend on. A return of -1 from here ends the creation of the
    // window; pages allocated by then are left to the destructor.
    if (Default() == -1)
        return -1;
    if (!m_owner) {
        GetPanelServices().InternalError(72, kNavBarButtonTabSource);
        return -1;
    }
    m_buttonPage = new (std::nothrow) CButtonPropertiesPage(this);
    m_menuPage = new (std::nothrow) CMenuPropertiesPage(this);
    if (!m_buttonPage || !m_menuPage)
        return -1;
    HFONT parentFont = cs->hwndParent ? (HFONT)::SendMessageA(cs->hwndParent, WM_GETFONT, 0, 0) : nullptr;
    LOGFONTA logFont = {};
    if (parentFont && ::GetObjectA(parentFont, sizeof logFont, &logFont)) {
        // WM_SETFONT does not pass ownership to the control. The tab therefore makes its own copy
        // of the parent's font and keeps it in m_font, independent of how long the parent's handle
        // lives. Without a parent font the control keeps its default.
        m_font = new (std::nothrow) CFont;
        if (m_font && m_font->CreateFontIndirect(&logFont))
            SendMessage(WM_SETFONT, (WPARAM)(HFONT)*m_font, FALSE);
    }
    m_buttonPage->Create(IDD_BUTTON_PROPERTIES, this);
    m_menuPage->Create(IDD_MENU_PROPERTIES, this);
    m_currentTab = 0;
    m_currentPage = m_buttonPage;
    return 0;
}

void CNavBarButtonTab::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_buttonPage)
        m_buttonPage->PlaceInTab(cx, cy);
    if (m_menuPage)
        m_menuPage->PlaceInTab(cx, cy);
    // Both pages hide themselves in OnInitDialog, so this is what first brings up the current
    // page, once it has its place.
    if (m_currentPage && m_currentPage->GetSafeHwnd())
        m_currentPage->ShowWindow(SW_SHOW);
}

// Shows the page for index 0 or, for any other index, the menu page; false when either page has no
// window yet. The old page is hidden before the new one is shown, as both cover the same area.
// Selecting the tab by message sends no TCN_SELCHANGE, so OnSelChange is not entered again from
// here.
bool CNavBarButtonTab::SelectTab(int index)
{
    if (!m_buttonPage || !m_menuPage || !m_buttonPage->GetSafeHwnd() || !m_menuPage->GetSafeHwnd())
        return false;
    if (index == 0) {
        m_menuPage->ShowWindow(SW_HIDE);
        m_buttonPage->ShowWindow(SW_SHOW);
        m_currentTab = 0;
        m_currentPage = m_buttonPage;
    } else {
        m_buttonPage->ShowWindow(SW_HIDE);
        m_menuPage->ShowWindow(SW_SHOW);
        m_currentTab = 1;
        m_currentPage = m_menuPage;
    }
    SetCurSel(index);
    return true;
}

void CNavBarButtonTab::OnSelChange(NMHDR*, LRESULT* result)
{
    if (m_buttonPage && m_menuPage)
        SelectTab(GetCurSel() != 0 ? 1 : 0);
    *result = 0;
}

BOOL CNavBarButtonTab::PreTranslateMessage(MSG* msg)
{
    // The page is no control parent of the panel's dialog manager: Tab goes on from the tab into
    // the page here. Shift+Tab goes back to the panel's control before the tab, as the dialog
    // manager moves it.
    if (msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) >= 0 &&
        m_currentPage && m_currentPage->GetSafeHwnd()) {
        // With no previous control given, GetNextDlgTabItem finds the page's first tab stop, the
        // same control from which Shift+Tab leads back to the tab in the page's
        // PreTranslateMessage.
        if (HWND first = ::GetNextDlgTabItem(m_currentPage->GetSafeHwnd(), nullptr, FALSE))
            ::SetFocus(first);
        return TRUE;
    }
    return FALSE;
}

// Pages are numbered from 1 here, 1 for buttons and 2 for menus, unlike the tab indexes 0 and 1 of
// SelectTab. Other numbers give null, and so does a page not created yet. The tab keeps ownership.
CNavBarPropertyPage* CNavBarButtonTab::GetPage(int which) const
{
    return which == 1 ? static_cast<CNavBarPropertyPage*>(m_buttonPage)
                      : which == 2 ? static_cast<CNavBarPropertyPage*>(m_menuPage) : nullptr;
}

void CNavBarButtonTab::NotifyOwner(int code)
{
    if (m_owner)
        m_owner->OnSettingChanged(code);
}

// Each bit of the mask enables a control or a group of them, and a clear bit greys it: bits up to
// 5 concern the button page, 6 to 15 the menu page. A mask of 0x28 has bits 3 and 5 set, so on the
// button page the justification list and the spacing controls are enabled while the state list and
// the justification label are grey. If the menu page has no window the result is false, but the
// button page has been updated by then.
bool CNavBarButtonTab::EnableControls(unsigned mask)
{
    if (!m_buttonPage || !m_buttonPage->GetSafeHwnd()) {
        GetPanelServices().InternalError(269, kNavBarButtonTabSource);
        return false;
    }
    const auto bit = [mask](int n) { return (mask >> n & 1) != 0; };
    ShowItem(m_buttonPage, IDC_BUTTON_STATES, bit(0));
    // Bit 2 greys nothing. When it is clear, state 3 is unchecked and state 0 selected, so that
    // the page does not stay on a state that is not available.
    if (!bit(2)) {
        m_buttonPage->SetStateChecked(3, 0);
        m_buttonPage->SelectState(0);
    }
    ShowItem(m_buttonPage, IDC_BUTTON_JUSTIFY, bit(3));
    ShowItem(m_buttonPage, IDC_BUTTON_JUSTIFY_LABEL, bit(4));
    for (int id : {IDC_BUTTON_SPACING, IDC_BUTTON_SPACING_SPIN, IDC_BUTTON_SPACING_LABEL})
        ShowItem(m_buttonPage, id, bit(5));
    if (!m_menuPage || !m_menuPage->GetSafeHwnd()) {
        GetPanelServices().InternalError(299, kNavBarButtonTabSource);
        return false;
    }
    struct Group {
        int bit;
        // Unused places hold 0, which the loop below skips.
        int ids[4];
    } const groups[] = {
        {6, {IDC_MENU_FONT, IDC_MENU_FONT_LABEL, 0, 0}},
        {7, {IDC_MENU_SIZE, IDC_MENU_SIZE_SPIN, IDC_MENU_SIZE_LABEL, 0}},
        {8, {IDC_MENU_BOLD, 0, 0, 0}},
        {9, {IDC_MENU_ITALIC, 0, 0, 0}},
        {10, {IDC_MENU_DIRECTION, 0, 0, 0}},
        {11, {IDC_MENU_DIRECTION_LABEL, 0, 0, 0}},
        {12, {IDC_MENU_ANIMATION, IDC_MENU_ANIMATION_LABEL, 0, 0}},
        {13, {IDC_MENU_TRANSPARENCY, IDC_MENU_TRANSPARENCY_SPIN, IDC_MENU_TRANSPARENCY_LABEL, IDC_MENU_TRANSPARENCY_UNIT}},
        {14, {IDC_MENU_SPACING, IDC_MENU_SPACING_SPIN, IDC_MENU_SPACING_LABEL, IDC_MENU_SPACING_UNIT}},
        {15, {IDC_MENU_BORDER, IDC_MENU_BORDER_SPIN, IDC_MENU_BORDER_LABEL, 0}},
    };
    for (const Group& group : groups)
        for (int id : group.ids)
            if (id)
                ShowItem(m_menuPage, id, bit(group.bit));
    return true;
}
