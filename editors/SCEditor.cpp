/*
 * Lets the user give the selected scheme entry a colour from a palette grid or a bar of greys, by
 * keyboard and with tooltips that show the colour's value. The palette model lives in the combo
 * box: the grid asks the combo whenever it paints or looks up a colour, and the preference only
 * restores the selection at start. A swatch window counts as active while its cursor is not
 * negative, and StepSwatchFocus, the key handling and the selection handlers keep to that rule.
 * OnToolHitTest writes the tip text that OnToolTipText hands out afterwards, so the two share
 * m_tipText.
 */
#include "editors/SCEditor.h"

#include <commctrl.h>

#include "bitmap/Dib.h"
#include "document/Options.h"
#include "document/OptionsServices.h"
#include "editors/ColourEditorsResource.h"
#include "editors/ColourMath.h"
#include "panels/OffscreenPaint.h"
#include "panels/PanelServices.h"
#include "util/AppUtilServices.h"

namespace {

const char kSwatchListClass[] = "BwColourSwatchList";
const char kPaletteModelValue[] = "PalModel";
// The position in this table is the combo row, the model number and the stored preference at once;
// reordering it would change what a saved value selects.
const char* const kPaletteModels[ColourPalette::kModelCount] = {"Color spectrum", "Color cube 1", "Color cube 2",
                                                                "Color cube 3"};
// Directions of the grid cursor.
const int kRight = 1, kLeft = 2, kDown = 4, kUp = 8;
// The colour-panel preference that names the tooltip notation.
const int kColourInputTypePref = 3;
const int kAdvancedColourModel = 2;

int ClientWidth(HWND window)
{
    RECT client = {};
    ::GetClientRect(window, &client);
    return client.right;
}

int ClientHeight(HWND window)
{
    RECT client = {};
    ::GetClientRect(window, &client);
    return client.bottom;
}

}  // namespace

// ---- CColourSwatchList ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColourSwatchList, CSwatchWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CColourSwatchList::CColourSwatchList()
    : m_cellWidth(8), m_cellHeight(8), m_spacing(1), m_left(1), m_top(1), m_owner(nullptr)
{
}

BOOL CColourSwatchList::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CreateSwatches(kSwatchListClass, nullptr, rect, parent, id);
}

// Read from the combo at each call, so painting, tips and chosen colours agree on the model.
// Without an owner set the parent window is searched for the combo, and without a combo the answer
// is model 0.
int CColourSwatchList::GetPaletteModel() const
{
    CWnd* owner = m_owner;
    if (!owner && m_hWnd)
        owner = CWnd::FromHandle(::GetParent(m_hWnd));
    HWND combo = owner && owner->GetSafeHwnd() ? ::GetDlgItem(owner->GetSafeHwnd(), IDC_SC_PALETTE_MODEL) : nullptr;
    if (!combo)
        return 0;
    return ColourPalette::NormaliseModel((long)::SendMessageA(combo, CB_GETCURSEL, 0, 0));
}

// Takes a colour number, the kind HitTest answers. The cursor counts cells instead, and a cell has
// to go through CellToColour first.
COLORREF CColourSwatchList::GetColour(int n) const
{
    return ColourPalette::GetColour(GetPaletteModel(), n);
}

int CColourSwatchList::HitTest(int x, int y) const
{
    if (!m_hWnd)
        return -1;
    const int height = ClientHeight(m_hWnd);
    return ColourPalette::HitTest(ColourPalette::ComputeLayout(ClientWidth(m_hWnd), height), height, x, y);
}

// An empty rectangle stands for a cell without a colour, such as a hidden cursor, or for a window
// not yet created.
RECT CColourSwatchList::GetCellRect(int k) const
{
    const int n = ColourPalette::CellToColour(k);
    if (n < 0 || !m_hWnd)
        return RECT{0, 0, 0, 0};
    const int height = ClientHeight(m_hWnd);
    return ColourPalette::ColourRect(ColourPalette::ComputeLayout(ClientWidth(m_hWnd), height), height, n);
}

// Moves by cell number, so right from the end of a row goes on to the next row. A step past either
// end is ignored: with 60 colours in 12 columns, down works up to cell 47, which leads to 59, and
// cell 48 stays put. Callers check first that the cursor is shown.
void CColourSwatchList::MoveCursor(int directions)
{
    const int last = ColourPalette::kColourCount - 1;
    const int columns = ColourPalette::kColumns;
    if ((directions & kRight) && m_cursor < last)
        ++m_cursor;
    if ((directions & kLeft) && m_cursor > 0)
        --m_cursor;
    if ((directions & kDown) && m_cursor < last - columns + 1)
        m_cursor += columns;
    if ((directions & kUp) && m_cursor > columns - 1)
        m_cursor -= columns;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CColourSwatchList::OnPaint()
{
    COffscreenPaint paint(m_hWnd);
    HDC dc = paint.GetDC();
    const RECT& client = paint.GetClient();
    const ColourPalette::Layout layout = ColourPalette::ComputeLayout(client.right, client.bottom);
    // The layout follows the client size at each paint, so the grid adapts when its window is
    // resized.
    m_cellWidth = m_cellHeight = layout.cell;
    m_left = layout.left;
    m_top = layout.top;

    Fill(dc, client, RGB(255, 255, 255));
    // Asked once per paint; calling GetColour for each cell would send the combo a message every
    // time.
    const int model = GetPaletteModel();
    for (int n = 0; n < ColourPalette::kColourCount; ++n)
        Fill(dc, ColourPalette::ColourRect(layout, client.bottom, n), ColourPalette::GetColour(model, n));
    // Drawn last, or the cells would paint over it.
    PaintCursor(dc, client, GetCellRect(m_cursor));
}

// ---- CSCEditor ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSCEditor, CBaseColourDialog)

BEGIN_MESSAGE_MAP(CSCEditor, CBaseColourDialog)
    ON_WM_QUERYNEWPALETTE()
    ON_COMMAND(IDC_SC_ADVANCED, OnAdvanced)
    ON_CONTROL(LBN_SELCHANGE, IDC_SC_SCHEME_LIST, OnSchemeSelChange)
    ON_CONTROL(LBN_SETFOCUS, IDC_SC_SCHEME_LIST, OnSchemeSelChange)
    ON_CONTROL(CBN_SELCHANGE, IDC_SC_PALETTE_MODEL, OnPalModelChange)
    ON_NOTIFY_RANGE(TTN_NEEDTEXTA, IDC_SC_GRID, IDC_SC_GREYS, OnToolTipText)
END_MESSAGE_MAP()

CSCEditor::CSCEditor(CColourEditorOwner* owner) : CBaseColourDialog(IDD_SCEDITOR, owner)
{
    m_percentFormat = LoadAppString(IDS_COLOUR_TIP_PERCENT, "RGB(%d%%,%d%%,%d%%)");
    m_hexFormat = LoadAppString(IDS_COLOUR_TIP_HEX, "#%02X%02X%02X");
    m_rgbFormat = LoadAppString(IDS_COLOUR_TIP_RGB, "RGB(%d,%d,%d)");
}

BOOL CSCEditor::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    if (HWND combo = ::GetDlgItem(m_hWnd, IDC_SC_PALETTE_MODEL)) {
        for (const char* model : kPaletteModels)
            ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)model);
        DWORD stored = 0;
        COptionsServices& preferences = GetOptionsServices();
        if (!preferences.OpenPreferences() || !preferences.ReadPreference(kPaletteModelValue, stored))
            stored = 0;
        // Whatever the registry holds, the combo shows one of its own models.
        ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)ColourPalette::NormaliseModel((long)stored), 0);
    }
    RECT client;
    GetClientRect(&client);
    m_greys.Create(client.right * 291 / 489, client.bottom * 102 / 192, this, IDC_SC_GREYS);
    // The right and bottom edges scale with the dialog: a client area of 489 by 192 puts them at
    // 482 and 92.
    const RECT grid = {8, 8, client.right * 482 / 489, client.bottom * 92 / 192};
    // Set before the window exists, so that even the first paint finds the combo through this
    // dialog.
    m_grid.SetOwnerWindow(this);
    m_grid.Create(grid, this, IDC_SC_GRID);
    EnableToolTips(TRUE);
    // The placeholder control gives the patch its place and is hidden afterwards.
    m_patch.CreateOver(GetDlgItem(IDC_SC_PATCH_PLACE), IDC_COLOUR_PATCH);
    HideItem(IDC_SC_PATCH_PLACE);
    ShowWholeRows(this, IDC_SC_SCHEME_LIST);
    return TRUE;
}

int CSCEditor::OnActivatePanel()
{
    // Focus on the list raises LBN_SETFOCUS, which runs OnSchemeSelChange and so loads the colour
    // of the selected entry.
    FocusItem(IDC_SC_SCHEME_LIST);
    m_grid.SetCursorShown(0);
    ShowItem(IDC_SC_PATCH_PLACE);
    return CBaseColourDialog::OnActivatePanel();
}

int CSCEditor::OnDeactivatePanel()
{
    CBaseColourDialog::OnDeactivatePanel();
    return 1;
}

void CSCEditor::SetInitialFocus()
{
    if (GetDlgItem(IDC_SC_SCHEME_LIST))
        FocusItem(IDC_SC_SCHEME_LIST);
}

BOOL CSCEditor::OnQueryNewPalette()
{
    CClientDC dc(this);
    SelectAppPalette(&dc);
    return TRUE;
}

// Also runs when the list merely gains the focus, which keeps the list and the swatch cursors from
// being active together.
void CSCEditor::OnSchemeSelChange()
{
    m_grid.SetCursorShown(0);
    m_greys.SetCursorShown(0);
    LoadSelectedColour();
}

void CSCEditor::OnPalModelChange()
{
    m_grid.SetCursorShown(0);
    m_greys.SetCursorShown(0);
    // The combo already holds the new selection here, so a repaint is enough to show the new
    // model.
    if (m_grid.GetSafeHwnd())
        ::RedrawWindow(m_grid.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SC_PALETTE_MODEL);
    const LRESULT selected = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    COptionsServices& preferences = GetOptionsServices();
    if (selected != CB_ERR && preferences.OpenPreferences())
        preferences.WritePreference(kPaletteModelValue, (DWORD)selected);
}

// The command goes out even without a current graphic; only the preference is then left unset.
void CSCEditor::OnAdvanced()
{
    CPanelServices& services = GetPanelServices();
    services.HandleManagerCommand("AColour");
    if (COptions* record = services.GetOptions()) {
        record->SetColourPanelPref(1, kAdvancedColourModel);
        record->SetModified();
    }
}

// Answers true when it has moved the focus itself, so that the caller swallows the Tab; false
// leaves the key to the rest of the handling.
bool CSCEditor::StepSwatchFocus(bool backwards)
{
    HWND focus = ::GetFocus();
    HWND list = ::GetDlgItem(m_hWnd, IDC_SC_SCHEME_LIST);
    // The control the dialog puts after the list: where the greys hand on, and where
    // Shift+Tab comes back into them from.
    HWND afterList = list ? ::GetNextDlgTabItem(m_hWnd, list, FALSE) : nullptr;
    enum { kNone, kList, kGrid, kGreys, kAfter } next = kNone;
    // The cursors are asked before the focus, since they tell which swatch window is active. Tab
    // from the grid leads to the greys, Shift+Tab to the list.
    if (m_grid.GetCursor() >= 0)
        next = backwards ? kList : kGreys;
    else if (m_greys.GetCursor() >= 0)
        next = backwards ? kGrid : kAfter;
    else if (focus && focus == list && !backwards)
        next = kGrid;
    else if (focus && focus == afterList && afterList != list && backwards)
        next = kGreys;
    // Updated before the focus moves, so that at most one of the two cursors shows by the time the
    // new control reacts.
    m_grid.SetCursorShown(next == kGrid);
    m_greys.SetCursorShown(next == kGreys);
    switch (next) {
    case kGrid: m_grid.SetFocus(); return true;
    case kGreys: m_greys.SetFocus(); return true;
    case kList: ::SetFocus(list); return true;
    case kAfter:
        // GetNextDlgTabItem comes round to the list itself when there is no other tab stop; there
        // is then nowhere to hand on to.
        if (!afterList || afterList == list)
            return false;
        ::SetFocus(afterList);
        return true;
    default: return false;
    }
}

BOOL CSCEditor::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN) {
        const WPARAM key = msg->wParam;
        HWND focus = ::GetFocus();
        // Tab walks from the list into the grid, then the greys, then on through the
        // dialog's controls; Shift+Tab walks the same way back. The grid and the greys are no
        // tab stops: the dialog's own Tab handling would move the focus straight past them
        // (back to the list, which hides the cursors again), so every Tab that enters or
        // leaves them is taken here.
        if (key == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0 && StepSwatchFocus(::GetKeyState(VK_SHIFT) < 0))
            return TRUE;
        // While a cursor shows, these keys belong to its swatch window, whichever control has the
        // focus.
        if (m_grid.GetCursor() >= 0) {
            switch (key) {
            case VK_RETURN:
            case VK_SPACE: {
                // The cursor counts cells, so it is converted before the colour is looked up; a
                // cell without a colour applies nothing, but the key is still used up.
                const int n = ColourPalette::CellToColour(m_grid.GetCursor());
                if (n >= 0)
                    ApplySchemeColour(m_grid.GetColour(n), 1);
                return TRUE;
            }
            case VK_LEFT: m_grid.MoveCursor(kLeft); return TRUE;
            case VK_UP: m_grid.MoveCursor(kUp); return TRUE;
            case VK_RIGHT: m_grid.MoveCursor(kRight); return TRUE;
            case VK_DOWN: m_grid.MoveCursor(kDown); return TRUE;
            default: break;
            }
        } else if (m_greys.GetCursor() >= 0) {
            switch (key) {
            case VK_RETURN:
            case VK_SPACE: {
                const int grey = m_greys.GetCursor();
                if (grey >= 0 && grey < CGreySwatchBar::kSwatchCount)
                    ApplySchemeColour(m_greys.GetColour(grey), 1);
                return TRUE;
            }
            case VK_LEFT: m_greys.MoveCursor(kLeft); return TRUE;
            case VK_RIGHT: m_greys.MoveCursor(kRight); return TRUE;
            // Up and down have no meaning in the single row of greys and go on to the dialog.
            default: break;
            }
        }
        // An Enter not used by a swatch ends here; passed on, the dialog would treat it as its
        // default button. On the Advanced button it acts as a click.
        if (key == VK_RETURN) {
            if (focus && focus == ::GetDlgItem(m_hWnd, IDC_SC_ADVANCED))
                OnAdvanced();
            return TRUE;
        }
    }
    return COptionsDlg::PreTranslateMessage(msg);
}

INT_PTR CSCEditor::OnToolHitTest(CPoint point, TOOLINFOA* info) const
{
    const INT_PTR hit = CBaseColourDialog::OnToolHitTest(point, info);
    int colourIndex = -1;
    COLORREF colour = 0;
    if (hit == IDC_SC_GREYS && m_greys.GetSafeHwnd()) {
        // The point comes in dialog coordinates, while the swatch windows test against their own.
        POINT inBar = point;
        ::MapWindowPoints(m_hWnd, m_greys.GetSafeHwnd(), &inBar, 1);
        colourIndex = m_greys.HitTest(inBar.x, inBar.y);
        if (colourIndex >= 0)
            colour = m_greys.GetColour(colourIndex);
    } else if (hit == IDC_SC_GRID && m_grid.GetSafeHwnd()) {
        POINT inGrid = point;
        ::MapWindowPoints(m_hWnd, m_grid.GetSafeHwnd(), &inGrid, 1);
        colourIndex = m_grid.HitTest(inGrid.x, inGrid.y);
        if (colourIndex >= 0)
            colour = m_grid.GetColour(colourIndex);
    }
    // Between the colours the base class's answer stands, and the old text is dropped so that it
    // cannot turn up in another tip.
    if (colourIndex < 0) {
        m_tipText.Empty();
        return hit;
    }
    COptions* record = GetPanelServices().GetOptions();
    const int inputType = record ? record->GetColourPanelPref(kColourInputTypePref) : 0;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Percentages are whole and rounded down: 128 gives 50 and 254 gives 99. The same 128 reads 80
    // in the hexadecimal form; without a current graphic the plain decimal form is used.
    if (inputType == 1)
        m_tipText.Format(m_percentFormat, r * 100 / 255, g * 100 / 255, b * 100 / 255);
    else if (inputType == 2)
        m_tipText.Format(m_hexFormat, r, g, b);
    else
        m_tipText.Format(m_rgbFormat, r, g, b);
    if (info) {
        // A tool of its own per colour, so that the tip follows the pointer from cell to cell.
        info->hwnd = m_hWnd;
        info->uId = (UINT_PTR)hit;
        // Without TTF_IDISHWND the uId is a plain number, so the text request arrives with the
        // control id that the message map's range expects.
        info->uFlags &= ~(TTF_IDISHWND | TTF_CENTERTIP);
        info->uFlags |= TTF_SUBCLASS;
        info->hinst = ::GetModuleHandleA(nullptr);
        info->lpszText = LPSTR_TEXTCALLBACKA;
    }
    // Each colour gets a number of its own: control 1200 with colour 4 answers 1200005. This holds
    // while a control has fewer than 1000 colours.
    return hit * 1000 + colourIndex + 1;
}

void CSCEditor::OnToolTipText(UINT id, NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (id != IDC_SC_GRID && id != IDC_SC_GREYS)
        return;
    auto* need = reinterpret_cast<NMTTDISPINFOA*>(header);
    // The tooltip gets a pointer into the member, not a copy, which is why the text cannot be a
    // local variable.
    need->lpszText = const_cast<char*>((const char*)m_tipText);
    need->hinst = nullptr;
    need->uFlags &= ~TTF_CENTERTIP;
}
