/*
 * Keeps a navigation bar's buttons, the rows of a drag list and the text of a buddy edit in step.
 * A user action enters through a message handler of the edit or the list, is applied to both the
 * bar and the rows, and is reported to the owner through CButtonListOwner. Row i stands for button
 * i, and the row after the last button is the placeholder for a new one, so a row index equal to
 * the button count means that entry. Attach comes first: the flags it sets let typing and
 * selection changes through.
 */
#include "editors/ButtonListBox.h"

#include "editors/SizeTextResource.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarButton.h"
#include "panels/PanelServices.h"
#include "util/AppUtilServices.h"

// A pure virtual destructor still needs a body, because the destructor of a derived owner calls
// it.
CButtonListOwner::~CButtonListOwner() = default;

// ---------------------------------------------------------------------------------------------
// The edit

BEGIN_MESSAGE_MAP(CButtonListEdit, CEdit)
    ON_CONTROL_REFLECT(EN_CHANGE, OnTextChange)
    ON_WM_KEYUP()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CButtonListEdit::CButtonListEdit() : m_list(nullptr), m_report(0), m_attached(0) {}

// A null list ends in Detach, which clears the fields set just before; the result tells the caller
// whether the edit now reports.
bool CButtonListEdit::Attach(CButtonListBox* list)
{
    m_list = list;
    m_report = 1;
    m_attached = list ? 1 : 0;
    if (!list)
        Detach();
    return list != nullptr;
}

void CButtonListEdit::Detach()
{
    if (m_hWnd)
        SetTextQuiet("");
    m_list = nullptr;
    m_attached = 0;
}

void CButtonListEdit::SetTextQuiet(const CString& text)
{
    if (!m_hWnd)
        return;
    // SetWindowText raises EN_CHANGE before it returns, so the flag must be down around it;
    // otherwise OnTextChange would send the text back to the list as if it had been typed.
    m_report = 0;
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    SetWindowText(text);
    SendMessage(EM_SETSEL, start, end);
    SendMessage(EM_SCROLLCARET);
    m_report = 1;
}

void CButtonListEdit::OnTextChange()
{
    if (!Reporting())
        return;
    CString text;
    GetWindowText(text);
    m_list->SetSelectedText(text);
}

void CButtonListEdit::OnKeyUp(UINT key, UINT, UINT)
{
    if (Reporting()) {
        CString text;
        GetWindowText(text);
        // The key does not also move the selection here: a successful DeleteSelected has already
        // chosen a neighbour and put its text in the edit.
        if (text.IsEmpty() && (key == VK_RETURN || key == VK_DOWN || key == VK_UP)) {
            m_list->DeleteSelected();
            Default();
            return;
        }
        const int selected = m_list->GetCurSel();
        // Down may reach the trailing entry but not pass it: with three buttons the rows are 0 to
        // 3, so Down on 2 selects 3 and on 3 does nothing.
        if ((key == VK_RETURN || key == VK_DOWN) && selected >= 0 && selected < m_list->GetCount() - 1) {
            m_list->Select(selected + 1);
            SetSel(0, -1);
        } else if (key == VK_UP && selected > 0) {
            m_list->Select(selected - 1);
            SetSel(0, -1);
        }
    }
    Default();
}

void CButtonListEdit::OnKillFocus(CWnd*)
{
    Default();
    if (!Reporting())
        return;
    CString text;
    GetWindowText(text);
    // The confirmation box takes the focus itself: the busy list starts no second deletion.
    if (text.IsEmpty() && !m_list->IsBusy())
        m_list->DeleteSelected();
}

// ---------------------------------------------------------------------------------------------
// The list

BEGIN_MESSAGE_MAP(CButtonListBox, CDragListBox)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, OnSelChange)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CButtonListBox::CButtonListBox() : m_busy(0), m_bar(nullptr), m_edit(nullptr), m_owner(nullptr), m_valid(0) {}

bool CButtonListBox::Attach(CButtonListOwner* owner, CButtonListEdit* edit)
{
    m_busy = 0;
    m_owner = owner;
    CPanelServices& services = GetPanelServices();
    bool attached = owner && edit && edit->Attach(this) && services.GetOperationsManager();
    if (attached) {
        m_bar = services.GetNavBar();
        m_edit = edit;
        attached = m_bar && m_hWnd && FillList();
    }
    m_valid = attached ? 1 : 0;
    if (!attached)
        Detach();
    return attached;
}

void CButtonListBox::Detach()
{
    if (m_hWnd)
        ResetContent();
    m_owner = nullptr;
    m_bar = nullptr;
    m_edit = nullptr;
    m_valid = 0;
}

bool CButtonListBox::FillList()
{
    if (CNavBar* bar = GetPanelServices().GetNavBar())
        m_bar = bar;
    if (!m_bar || !m_edit || !m_owner || !m_hWnd)
        return false;
    ResetContent();
    const int count = m_bar->GetButtonCount();
    bool filled = true;
    // AddString returns the row it used, so the comparison fails on an error and also in a sorted
    // list, where rows would no longer match button numbers.
    for (int i = 0; i < count && filled; ++i)
        filled = AddString(m_bar->GetButtonText(i)) == i;
    if (filled)
        filled = AddString(LoadAppString(IDS_NEW_BUTTON_ENTRY, "(New Button Text Here)")) == count;
    // Select still sees the flag of before the fill: the fill made by Attach reports nothing.
    Select(0);
    m_valid = filled ? 1 : 0;
    return filled;
}

// SetCurSel sends no LBN_SELCHANGE, so the handler is called directly to update the edit and the
// owner.
int CButtonListBox::Select(int index)
{
    if (!m_valid || SetCurSel(index) == LB_ERR)
        return -1;
    OnSelChange();
    return index;
}

int CButtonListBox::GetSelectedIndex()
{
    if (!m_valid)
        return -1;
    const int selected = GetCurSel();
    CString text;
    if (selected >= 0)
        GetText(selected, text);
    if (m_edit)
        m_edit->SetTextQuiet(text);
    return selected;
}

void CButtonListBox::FocusEdit()
{
    if (!m_edit || !m_edit->GetSafeHwnd())
        return;
    m_edit->SetFocus();
    m_edit->SetSel(0, -1);
}

void CButtonListBox::OnSelChange()
{
    if (!m_valid)
        return;
    const int selected = GetSelectedIndex();
    if (m_owner)
        m_owner->OnButtonSelected(selected);
    // Clicking an entry lets the user type over the button's text at once.
    FocusEdit();
}

bool CButtonListBox::SetSelectedText(const CString& text)
{
    if (!m_valid || !m_bar)
        return false;
    const int selected = GetCurSel();
    const int count = m_bar->GetButtonCount();
    // With three buttons, typing "A" on row 3 makes button 3, inserts "A" at row 3 and pushes the
    // trailing entry to row 4. The selection is put on row 3, so the next keystroke finds 3 below
    // the new count of 4 and renames the button instead of making another.
    if (selected == count && !text.IsEmpty()) {
        if (!m_bar->InsertButton(count, text))
            return false;
        InsertString(selected, text);
        SetCurSel(selected);
        if (m_owner)
            m_owner->OnButtonAdded(selected);
        return true;
    }
    if (selected >= 0 && selected < count) {
        CString entry;
        GetText(selected, entry);
        if (entry == text)
            return false;
        // A list box cannot change a string in place, so the row is removed and inserted again;
        // that drops the selection, which SetCurSel restores.
        DeleteString(static_cast<UINT>(selected));
        InsertString(selected, text);
        SetCurSel(selected);
        m_bar->SetButtonText(selected, text);
        if (m_owner)
            m_owner->OnButtonTextChanged(selected);
        return true;
    }
    return false;
}

bool CButtonListBox::DeleteSelected()
{
    if (!m_bar)
        return false;
    const int selected = GetCurSel();
    const int count = m_bar->GetButtonCount();
    if (selected < 0 || selected >= count || count < 2)
        return false;
    CString entry;
    GetText(selected, entry);
    CNavBarButton* button = m_bar->GetButton(selected);
    if (button && button->GetChildCount() > 0 && entry.IsEmpty()) {
        // The question box takes the focus from the edit while its text is empty; the flag makes
        // OnKillFocus leave the button alone until the answer is in.
        m_busy = 1;
        const UINT answer = GetPanelServices().AskQuestion(IDS_DELETE_EMPTY_BUTTON, IDS_BUTTON_DELETE, IDS_BUTTON_CANCEL);
        m_busy = 0;
        if (answer != IDS_BUTTON_DELETE)
            return false;
    }
    if (!m_bar->DeleteButton(selected))
        return false;
    DeleteString(static_cast<UINT>(selected));
    // The freed row now holds the next button, or the trailing entry if the last button went. Of
    // three buttons, deleting row 0 keeps row 0 selected, while deleting row 2 selects row 1.
    SetCurSel(selected == count - 1 ? selected - 1 : selected);
    // Called for its effect on the edit, which gets the neighbour's text; left empty, it would
    // make the next loss of focus delete that button too.
    GetSelectedIndex();
    if (m_owner)
        m_owner->OnButtonDeleted(selected);
    return true;
}

void CButtonListBox::OnChar(UINT character, UINT repeat, UINT flags)
{
    if (m_valid && m_edit && m_edit->GetSafeHwnd() && GetCurSel() == GetCount() - 1) {
        // Typing on the trailing entry starts a new button.
        FocusEdit();
        // FocusEdit has selected the whole placeholder text, so the forwarded character replaces
        // it and the resulting EN_CHANGE creates the button.
        m_edit->SendMessage(WM_CHAR, character, MAKELPARAM(repeat, flags));
        return;
    }
    Default();
}

void CButtonListBox::OnKeyDown(UINT, UINT, UINT)
{
    if (m_valid)
        Default();
}

BOOL CButtonListBox::PreTranslateMessage(MSG* msg)
{
    if (m_edit && msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_DELETE || msg->wParam == VK_BACK)) {
        // The press is swallowed too, so the list box does not act on these keys; the release
        // moves the user to the edit.
        if (msg->message == WM_KEYUP)
            FocusEdit();
        return TRUE;
    }
    return CDragListBox::PreTranslateMessage(msg);
}

void CButtonListBox::Dropped(int sourceIndex, CPoint point)
{
    DrawInsert(-1);
    m_dragIndex = -1;
    if (!m_valid || !m_bar)
        return;
    int target = ItemFromPt(point, TRUE);
    if (target < 0)
        return;
    // The drop point names the row to insert before, counted while the source row is still there.
    // Dragging row 0 of A, B, C onto row 2 gives target 1 and the order B, A, C; dropping it on
    // the trailing row 3 gives 2, the last button.
    if (sourceIndex < target)
        --target;
    const int count = m_bar->GetButtonCount();
    if (sourceIndex == target || sourceIndex < 0 || sourceIndex >= count || target >= count)
        return;
    if (!m_bar->MoveButton(sourceIndex, target))
        return;
    // The owner hears of the move while the rows still have their old order; the bar already has
    // the new one.
    if (m_owner)
        m_owner->OnButtonMoved(sourceIndex, target);
    CString text;
    GetText(sourceIndex, text);
    DeleteString(static_cast<UINT>(sourceIndex));
    InsertString(target, text);
    SetCurSel(target);
    if (m_owner)
        m_owner->OnButtonSelected(target);
}
