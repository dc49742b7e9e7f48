// The navigation bar's button list, used by the text panels while a bar is edited: a drag list
// with one entry per button and a trailing "(New Button Text Here)" entry, and a buddy edit in
// which the selected button's text is typed. Selecting an entry puts its text in the edit;
// typing renames the button at once, and typing on the trailing entry makes a new button;
// dragging reorders; emptying a button's text and leaving the edit deletes the button. Every
// change is made on the operations manager's bar first and then reported to the owner.
#pragma once

#include "framework/win/DragListBox.h"
#include "framework/win/Edit.h"

class CNavBar;
class CButtonListBox;

// What the owner of a button list hears, after the bar was changed.
class CButtonListOwner {
public:
    virtual ~CButtonListOwner() = 0;
    virtual int OnButtonMoved(int from, int to) { return 1; }
    virtual void OnButtonSelected(int index) {}
    virtual void OnButtonTextChanged(int index) {}
    virtual void OnButtonAdded(int index) {}
    virtual void OnButtonDeleted(int index) {}
};

class CButtonListEdit : public CEdit {
public:
    CButtonListEdit();

    // Reports text changes to the list from now on; a null list detaches.
    bool Attach(CButtonListBox* list);
    // Empties the text without reporting it and forgets the list.
    void Detach();
    // Replaces the text without reporting it, keeping the selection range.
    void SetTextQuiet(const CString& text);
    bool IsAttached() const { return m_attached != 0; }

protected:
    afx_msg void OnTextChange();
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* newWindow);
    DECLARE_MESSAGE_MAP()

private:
    bool Reporting() const { return m_attached && m_report && m_list; }

    CButtonListBox* m_list;
    int m_report;
    int m_attached;
};

class CButtonListBox : public CDragListBox {
public:
    CButtonListBox();

    // Binds owner and edit to the operations manager's bar and fills the list; the list is
    // left detached and empty when any of them is missing.
    bool Attach(CButtonListOwner* owner, CButtonListEdit* edit);
    void Detach();
    // The bar's button texts and the trailing entry; then the first entry is selected (with
    // the owner told only when the list was already valid).
    bool FillList();
    // Selects an entry with the selection handling; -1 when the list is not valid or the
    // entry does not exist.
    int Select(int index);
    // The selected entry (its text shown in the edit without a report); -1 for none.
    int GetSelectedIndex();
    // The edit's text for the selected entry: renames its button, or makes a new one on the
    // trailing entry. False when nothing changed.
    bool SetSelectedText(const CString& text);
    // Deletes the selected button (asking first when it has menus and no text); never the
    // last button nor the trailing entry.
    bool DeleteSelected();

    bool IsValid() const { return m_valid != 0; }
    bool IsBusy() const { return m_busy != 0; }
    CNavBar* GetBar() const { return m_bar; }

    BOOL PreTranslateMessage(MSG* msg) override;
    void Dropped(int sourceIndex, CPoint point) override;

protected:
    afx_msg void OnSelChange();
    afx_msg void OnChar(UINT character, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    void FocusEdit();

    int m_busy;
    CNavBar* m_bar;
    CButtonListEdit* m_edit;
    CButtonListOwner* m_owner;
    int m_valid;
};
