// CBaseColourDialog: what the two colour editors of the colour page share. It owns the colour
// scheme, the list of every colour the user may change in the current graphic (the page
// background, the template's colours and texture colours, the shadow and, for a navigation
// bar, the colours of each button state and of the drop-down menus), shows it in a list box
// and the selected colour in a patch, writes an edited colour back to where it lives and
// announces the change, and copies a colour chosen from the style-properties menu.
//
// The colour page keeps, for whichever editor it shows next, the key of the entry selected
// last and the style file of the graphic it belonged to: the selection survives switching
// editors and leaving the page, and is dropped when the graphic changed.
#pragma once

#include "framework/win/Afxwin.h"
#include "framework/win/ListBox.h"
#include "framework/win/Static.h"
#include "panels/GreySwatchBar.h"
#include "panels/OptionsDlg.h"

#include <vector>

class CNavBar;
class COptions;
class COperationsManager;

// One editable colour of the scheme.
class CColourSchemeEntry {
public:
    enum Kind { kOrdinary = 0, kBackground = 1, kTexture = 2, kShadow = 3, kMenu = 5 };

    virtual ~CColourSchemeEntry() = default;

    CString displayName;  // before any state suffix
    CString key;          // style name, "themecolour%d", or the menu entry's text
    int shown = 0;
    int primary = 0;      // stands for every state: no state suffix
    int source = 0;       // navigation-bar state 0..3 (4 and 5 the end caps)
    int index = -1;       // colour property, or menu colour 0..4
    int kind = 0;
};

// What the colour page keeps for its editors.
class CColourEditorOwner {
public:
    virtual ~CColourEditorOwner() = default;
    CString m_lastKey;
    CString m_lastDocument;
};

// A static child window made to fill a placeholder control of a dialog.
BOOL CreateChildOver(CWnd& child, CWnd* placeholder, UINT id);
// Invalidated, erased and repainted at once.
void RedrawWindowNow(CWnd& window);

// A static that shows one colour over its whole client area.
class CColourPatch : public CStatic {
public:
    void SetColour(COLORREF colour) { m_colour = colour; }
    COLORREF GetColour() const { return m_colour; }
    BOOL CreateOver(CWnd* placeholder, UINT id) { return CreateChildOver(*this, placeholder, id); }
    void RedrawNow() { RedrawWindowNow(*this); }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_colour = 0;
};

class CBaseColourDialog : public COptionsDlg, public CSwatchColourOwner {
    DECLARE_DYNAMIC(CBaseColourDialog)
public:
    CBaseColourDialog(UINT templateId, CColourEditorOwner* owner);
    ~CBaseColourDialog() override;

    // Shows a colour in the editor's own controls.
    virtual void ShowColour(COLORREF colour) {}

    int OnActivatePanel() override;
    int OnDeactivatePanel() override;
    void ApplyToStyle() override;

    int RefreshScheme();
    // The list position of the entry with the remembered key, -1 when none.
    int BuildSchemeList();
    int LoadSelectedColour();
    // Writes the colour into the selected entry and announces it; final 0 while a value is
    // still dragged. 1, or 0 after an internal error.
    int ApplySchemeColour(COLORREF colour, int final);
    void ApplyColour(COLORREF colour, int final) override { ApplySchemeColour(colour, final); }
    bool IsKindListed(int kind);

    int GetSchemeSize() const { return (int)m_scheme.size(); }
    const CColourSchemeEntry* GetSchemeEntry(int i) const { return i >= 0 && i < (int)m_scheme.size() ? m_scheme[i] : nullptr; }
    // The entry selected in the list; null for none.
    CColourSchemeEntry* GetSelectedEntry();
    CColourPatch& GetPatch() { return m_patch; }
    CListBox& GetSchemeList() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnColourPropertyCommand(UINT id);
    DECLARE_MESSAGE_MAP()

    std::vector<CColourSchemeEntry*> m_scheme;
    CColourPatch m_patch;
    CListBox m_list;
    int m_selectedIndex;
    CString m_selectedKey;
    CColourEditorOwner* m_owner;
    UINT m_listId;

private:
    void ClearScheme();
    void InternalError(int line);
    // The navigation bar while one is edited; null otherwise. missing is set when the bar
    // should be there and is not.
    CNavBar* EditedNavBar(bool* missing);
    // The current graphic and, while a bar is edited, its bar; false (with an internal error)
    // when one that is needed is missing.
    bool GetEditedGraphic(bool needManager, COptions** record, CNavBar** bar);
};
