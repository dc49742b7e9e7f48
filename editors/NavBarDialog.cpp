/*
 * Edits a navigation bar through property pages and a tree grid of its buttons and menu items.
 * Activation loads both from the bar; after that a page change arrives as a setting code in
 * OnSettingChanged and a grid change as a notification in OnGridNotify, and each is carried over
 * to the bar. Grid rows hold pointers to the bar items they show, so adding or removing one side
 * must be matched on the other. Button edits start a timer, so that a quick run of them ends in
 * one render. Leaving the panel commits unfinished edits and renders at once if that timer is
 * still running.
 */
#include "editors/NavBarDialog.h"

#include "document/Options.h"
#include "editors/NavBarEditorResource.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarButton.h"
#include "navbar/NavBarItem.h"
#include "navbar/NavBarServices.h"
#include "panels/DontShowAgainDlg.h"
#include "panels/PanelServices.h"
#include "util/AppUtilServices.h"
#include "util/Registry.h"
#include "util/Tokenizer.h"

#include <commctrl.h>

#include <new>

#ifdef _WIN32
#include "document/OperationsManager.h"
#endif

namespace {

const char kNavBarDialogSource[] = "NavBarDialog.cpp";
const UINT_PTR kRenderTimer = 1;
// Upper limit, in milliseconds, on the pause before a delayed render.
const int kMaxRenderPause = 2000;
// Positions in the bar's menu settings of the values whose user-set flags the page sets.
const int kFontSizeSetting = 3;
const int kBoldSetting = 9;
const int kItalicSetting = 10;

// A grid row's text: the cells escaped as the grid keeps them.
CString JoinCells(const CString& a, const CString& b, const CString& c, const CString& d)
{
    CString text = EscapeField(a);
    text += kNavBarSeparator;
    text += EscapeField(b);
    text += kNavBarSeparator;
    text += EscapeField(c);
    text += kNavBarSeparator;
    text += EscapeField(d);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CNavBarDialog, COptionsDlg)
    ON_WM_CREATE()
    ON_WM_SHOWWINDOW()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_NAVBAR_ADD, OnAddItem)
    ON_BN_CLICKED(IDC_NAVBAR_ADD_SEPARATOR, OnAddSeparator)
    ON_BN_CLICKED(IDC_NAVBAR_DELETE, OnDeleteItem)
END_MESSAGE_MAP()

CNavBarDialog::CNavBarDialog(CWnd* parent)
    : COptionsDlg(IDD_NAVBAR_EDITOR, parent), m_renderTimer(0), m_lastRenderDuration(0), m_rememberedTab(0),
      m_bar(nullptr), m_tab(nullptr), m_loading(0), m_separatorRequest(0)
{
}

CNavBarDialog::~CNavBarDialog()
{
    // The tab is owned here. Its window may never have been made, and when it was, it has to go
    // before the object that handles its messages.
    if (m_tab) {
        if (m_tab->GetSafeHwnd())
            m_tab->DestroyWindow();
        delete m_tab;
    }
}

CNavBar* CNavBarDialog::Bar()
{
    // The operations manager may make its bar after the panel: ask again when none was there.
    if (!m_bar)
        m_bar = GetNavBarServices().GetNavBar();
    return m_bar;
}

int CNavBarDialog::OnCreate(LPCREATESTRUCT)
{
    // Default processing goes first, so a failed creation (-1) leaves nothing allocated. Only the
    // tab object is made here: WM_CREATE comes before the dialog's controls exist, so its window
    // waits for OnInitDialog, which needs the placeholder. The allocation may give null, hence the
    // tests of m_tab elsewhere.
    const int result = (int)Default();
    if (result == -1)
        return -1;
    m_bar = GetNavBarServices().GetNavBar();
    m_tab = new (std::nothrow) CNavBarButtonTab(this);
    return result;
}

void CNavBarDialog::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
}

BOOL CNavBarDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetClientRect(&m_clientRect);
    if (m_tab) {
        // Used only when the template has no placeholder. The placeholder's rectangle comes in
        // screen coordinates and must be turned into client ones, which a child window's position
        // needs.
        RECT place = {4, 4, 200, 60};
        if (CWnd* placeholder = GetDlgItem(IDC_NAVBAR_TAB_PLACE)) {
            placeholder->GetWindowRect(&place);
            ScreenToClient(&place);
        }
        if (m_tab->CreateEx(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, place.left,
                            place.top, place.right - place.left, place.bottom - place.top, m_hWnd,
                            (HMENU)(UINT_PTR)IDC_NAVBAR_TAB)) {
            m_tab->InsertItem(0, LoadAppString(IDS_TAB_BUTTONS, "Button Properties"));
            m_tab->InsertItem(1, LoadAppString(IDS_TAB_MENUS, "Menu Properties"));
            // The pages take their places once the tabs are in.
            m_tab->SetWindowPos((HWND)nullptr, place.left, place.top, place.right - place.left + 1,
                                place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
            // Back to the true width. The tab was created at this size already, and Windows sends
            // WM_SIZE only when the size really changes, so the extra pixel above is what makes
            // the tab lay out its pages.
            m_tab->SetWindowPos((HWND)nullptr, place.left, place.top, place.right - place.left,
                                place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            m_rememberedTab = 0;
            m_tab->SelectTab(0);
        }
    }
    if (!m_grid.Create(IDC_NAVBAR_GRID, this)) {
        GetPanelServices().InternalError(136, kNavBarDialogSource);
        return FALSE;
    }
    RECT grid;
    m_grid.GetWindowRect(&grid);
    // The scroll bar's width is set aside, so the columns still fit once the grid scrolls. The
    // four shares add up to 1 and are rounded down: a width of 510 gives 178, 137, 96 and 96,
    // which is 507.
    const int width = grid.right - grid.left - ::GetSystemMetrics(SM_CXVSCROLL);
    m_grid.InsertColumn(0, LoadAppString(IDS_COLUMN_ITEMS, "Buttons and Menus"), 0, static_cast<int>(width * 0.35));
    m_grid.InsertColumn(1, LoadAppString(IDS_COLUMN_URL, "URL"), 0, static_cast<int>(width * 0.27));
    m_grid.InsertColumn(2, LoadAppString(IDS_COLUMN_TARGET, "Target Frame"), 0, static_cast<int>(width * 0.19));
    m_grid.InsertColumn(3, LoadAppString(IDS_COLUMN_ALT, "Alt Text"), 0, static_cast<int>(width * 0.19));
    return TRUE;
}

// Returns 1 only when the pages and the grid were loaded; 0 means there is no bar, no
// navigation-bar mode or no tab window. The enables are settled before the pages are loaded,
// because RefreshEnables can change the bar's current state, which LoadPages then reads.
int CNavBarDialog::OnActivatePanel()
{
    COptionsDlg::OnActivatePanel();
    CNavBarServices& services = GetNavBarServices();
    COptions* options = GetPanelServices().GetOptions();
    CNavBar* bar = Bar();
    if (!bar)
        return 0;
    if (options && CanBeNavBarButton(options->GetGraphicType()) && !services.IsNavBarMode())
        bar->ToggleNavBarMode();
    // Out of navigation-bar mode the bar is not the graphic being edited (a photo, a heading):
    // the panel would list it and take edits that reach nothing.
    if (!services.IsNavBarMode())
        return 0;
    if (!m_tab || !m_tab->GetSafeHwnd())
        return 0;
    if (CMenuPropertiesPage* menu = m_tab->GetMenuPage())
        menu->SetBarOrientation(bar->IsVertical());
    RefreshEnables();
    // The menu tab (index 1) may have been remembered when the bar still had menus; without them
    // the button tab is shown.
    if (!bar->HasMenus() && m_rememberedTab == 1)
        m_rememberedTab = 0;
    m_tab->SelectTab(m_rememberedTab);
    LoadPages();
    // Hidden while it is emptied and refilled, so the rows are not seen changing one by one.
    m_grid.ShowWindow(SW_HIDE);
    m_grid.Reset();
    FillTree();
    m_grid.ShowWindow(SW_SHOW);
    return 1;
}

void CNavBarDialog::SetInitialFocus()
{
    if (m_grid.GetSafeHwnd() && m_grid.IsWindowVisible())
        m_grid.SetFocus();
    else
        COptionsDlg::SetInitialFocus();
}

int CNavBarDialog::OnDeactivatePanel()
{
    if (m_tab)
        m_rememberedTab = m_tab->GetCurrentTab();
    // The base applies what is pending (ApplyPendingEdit).
    return COptionsDlg::OnDeactivatePanel();
}

// Takes over what the user typed but has not yet left: the open grid cell, then the number edits
// of both pages. It runs when the panel is deactivated or hidden.
void CNavBarDialog::ApplyPendingEdit()
{
    if (!m_hWnd)
        return;
    // Lets OnSettingChanged accept codes although the panel may no longer be visible, and keeps it
    // from opening the transparency notice meanwhile.
    m_applyingPending = 1;
    if (m_grid.GetSafeHwnd())
        m_grid.CommitEdit();
    if (m_tab)
        for (int which : {1, 2})
            if (CNavBarPropertyPage* page = m_tab->GetPage(which))
                page->CommitNumbers();
    m_applyingPending = 0;
    // Tested after the commits, because an edited button cell starts the timer in OnGridNotify.
    // The waiting render is done now and not left to a timer that would fire after the panel was
    // left.
    if (m_renderTimer) {
        StopRenderTimer();
        RenderNow(true);
    }
}

void CNavBarDialog::OnShowWindow(BOOL show, UINT status)
{
    if (show)
        SetFocus();
    else
        ApplyPendingEdit();  // while the panel still shows: hiding it takes the focus from the edit
    Default();
}

void CNavBarDialog::LoadPages()
{
    CNavBar* bar = Bar();
    if (!bar || !m_tab)
        return;
    // While this is set OnSettingChanged returns at once, so values on their way from the bar to
    // the pages are not written back as if the user had changed them.
    m_loading = 1;
    if (CButtonPropertiesPage* page = m_tab->GetButtonPage()) {
        page->SelectState(bar->GetCurrentState());
        for (int state : {0, 1, 3})
            page->SetStateChecked(state, bar->IsStateEnabled(state));
        page->SetJustification(bar->GetJustification());
        page->SetSpacing(bar->GetButtonSpacing());
    }
    if (CMenuPropertiesPage* page = m_tab->GetMenuPage()) {
        page->SetBold(bar->IsMenuBold());
        page->SetItalic(bar->IsMenuItalic());
        page->SetDirection(bar->GetMenuDirection());
        page->SetMenuFont(bar->GetMenuFontIndex());
        page->SetFontSize(bar->GetMenuFontSize());
        page->SetItemSpacing(bar->GetMenuItemSpacing());
        page->SetTransparency(bar->GetMenuTransparency());
        page->SetBorder(bar->GetMenuBorderWidth());
        // The bar keeps a time, the page a position in its list: 150 becomes 2, and a time not
        // listed here becomes 0. This is the reverse of the times table in OnSettingChanged, and
        // the two must be changed together.
        const int time = bar->GetMenuAnimation();
        page->SetAnimation(time == 75 ? 1 : time == 150 ? 2 : time == 200 ? 3 : time == 300 ? 4 : 0);
    }
    m_loading = 0;
    SetFocus();
}

// Brings the page controls in line with the bar, and also changes the bar: state 3 and menus
// exclude each other, so a bar with menus loses state 3 and, if that was the current one, goes to
// state 0. To be called after anything that may add the first menu item or remove the last.
void CNavBarDialog::RefreshEnables()
{
    CNavBar* bar = Bar();
    if (!bar || !m_tab)
        return;
    // Each bit stands for a control the tab may enable. Without menus bits 0 to 5 are set; with
    // menus bit 2 is cleared and the higher ones are set.
    unsigned mask = 0x3F;
    if (bar->HasMenus()) {
        bar->SetStateEnabled(3, 0);
        mask = 0xFFFB;
        if (bar->GetCurrentState() == 3)
            bar->SetCurrentState(0, 1, 1);
    }
    // A horizontal bar loses bits 3 and 10, so 0xFFFB becomes 0xFBF3. A vertical one loses only
    // bit 3, and only when its sizing mode is not 1, giving 0xFFF3.
    if (!bar->IsVertical())
        mask &= ~((1u << 3) | (1u << 10));
    else if (bar->GetSizingMode() != 1)
        mask &= ~(1u << 3);
    // The former value is put back instead of 0, so a caller that is itself loading stays
    // protected.
    const int loading = m_loading;
    m_loading = 1;
    m_tab->EnableControls(mask);
    m_loading = loading;
}

// Only the code is passed; the value is read from the page that keeps it. Codes are ignored, with
// 1 returned, while pages are being loaded or while the panel is hidden, unless ApplyPendingEdit
// is at work. The result is 0 only when there is no tab.
int CNavBarDialog::OnSettingChanged(int code)
{
    if (m_loading || (!IsWindowVisible() && !m_applyingPending) || code == 0)
        return 1;
    if (!m_tab) {
        GetPanelServices().InternalError(335, kNavBarDialogSource);
        return 0;
    }
    CNavBar* bar = Bar();
    CButtonPropertiesPage* buttons = m_tab->GetButtonPage();
    CMenuPropertiesPage* menus = m_tab->GetMenuPage();
    if (!bar || !buttons || !menus)
        return 1;
    switch (code) {
    case kSettingState:
        bar->SetCurrentState(buttons->GetCurrentState(), 1, 1);
        break;
    case kSettingStateCheck: {
        const int state = buttons->GetCurrentState();
        const int value = buttons->IsStateChecked(state);
        // The check is refused while menus exist: the user is told, the box is cleared again and
        // the bar's state is not switched on.
        if (bar->HasMenus() && state == 3 && value) {
            GetPanelServices().ShowWarning(IDS_REMOVE_MENUS_FIRST);
            buttons->SetStateChecked(3, 0);
            RefreshEnables();
            break;
        }
        bar->SetStateEnabled(state, value);
        if (state == 3 && value) {
            // The records as the user last saw them: the state shown lives in the graphic.
            bar->TakeEditedState();
            COptions* selected = bar->GetStateRecord(3);
            // States 0, 1 and 2 are passed into state 3's record in this order, so a newly enabled
            // state starts from the colours of the others. A missing record is skipped.
            for (int source = 0; source < 3; ++source) {
                int unchanged = 0;
                if (selected && bar->GetStateRecord(source))
                    CNavBar::PropagateColours(bar->GetStateRecord(source), selected, &unchanged);
            }
            // Checking the state shows it: the graphic holds it and takes the colours too, or
            // the next switch of states would write the old ones back over the record.
            COptions* graphic = GetNavBarServices().GetCurrentOptions();
            if (selected && graphic && bar->GetCurrentState() == 3) {
                int unchanged = 1;
                CNavBar::PropagateColours(selected, graphic, &unchanged);
            }
            // The images for state 3 may have been made with other colours, so each button's is
            // marked as no longer valid.
            for (int i = 0; i < bar->GetButtonCount(); ++i)
                bar->GetButton(i)->SetImageValid(3, false);
        }
        break;
    }
    // Justification and button spacing are rendered at once. The menu settings below only store
    // their values and start no render here.
    case kSettingJustification:
        bar->SetJustification(buttons->m_justification);
        RenderNow(true);
        break;
    case kSettingButtonSpacing:
        bar->SetButtonSpacing(buttons->m_buttonSpacing);
        RenderNow(true);
        break;
    case kSettingMenuFont:
        bar->SetMenuFont(menus->m_fontFamily);
        break;
    case kSettingFontSize:
        // Held to 4 to 48: 2 is stored as 4 and 60 as 48. The flag then records that the size was
        // set by the user.
        bar->SetMenuFontSize(menus->m_fontSize < 4 ? 4 : menus->m_fontSize > 48 ? 48 : menus->m_fontSize);
        bar->SetSettingUserSet(kFontSizeSetting, true);
        break;
    case kSettingBold:
        bar->SetMenuBold(menus->m_bold != 0);
        bar->SetSettingUserSet(kBoldSetting, true);
        break;
    case kSettingItalic:
        bar->SetMenuItalic(menus->m_italic != 0);
        bar->SetSettingUserSet(kItalicSetting, true);
        break;
    case kSettingDirection:
        bar->SetMenuDirection(menus->m_direction);
        break;
    case kSettingAnimation: {
        static const int times[] = {0, 75, 150, 200, 300};
        const int choice = menus->m_animation;
        // Checked before the table is used, since a list without a selection can give a negative
        // choice. Choice 3 gives 200; 0 and anything out of range give 0.
        const bool known = choice >= 1 && choice <= 4;
        // The preview's menus unfold as the page's do, in every browser: nothing to tell.
        bar->SetMenuAnimation(known ? times[choice] : 0);
        break;
    }
    case kSettingTransparency: {
        const int value = menus->m_transparency;
        // Compares with the value the bar still holds, so it must come before the new one is
        // stored. The notice appears only on the step from 0 to more than 0, and not during
        // ApplyPendingEdit, where a modal dialog would interrupt leaving the panel.
        if (bar->GetMenuTransparency() == 0 && value > 0 && IsWindowVisible() && !m_applyingPending)
            ShowMenuFeatureNotice(0);
        if (value >= 0 && value <= 100)
            bar->SetMenuTransparency(value);
        break;
    }
    case kSettingItemSpacing:
        bar->SetMenuItemSpacing(menus->m_itemSpacing);
        break;
    case kSettingBorder: {
        int value = menus->m_borderWidth;
        value = value < 0 ? 0 : value > 5 ? 5 : value;
        // The held value, 5 for an entry of 8, goes back to the page so that it shows what the bar
        // uses; m_loading keeps that from being reported as a new change. Clearing it afterwards
        // is right because this function returns early when it is already set.
        m_loading = 1;
        menus->SetBorder(value);
        m_loading = 0;
        bar->SetMenuBorderWidth(value);
        break;
    }
    default:
        break;
    }
    return 1;
}

BOOL CNavBarDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    // The grid's notifications carry the id of its inner tree, not of the grid. Only these two
    // codes are read as NMTREELIST; everything else goes to the base class.
    if (wParam == IDC_TREELIST_TREE && header &&
        (header->code == kTreeListNotifyCode || header->code == kTreeListMovedCode)) {
        OnGridNotify(*reinterpret_cast<const NMTREELIST*>(lParam));
        *result = 0;
        return TRUE;
    }
    return COptionsDlg::OnNotify(wParam, lParam, result);
}

// Removes a menu item through whatever holds it: the parent item for a nested one, the owning
// button for one at the top level. The test for kind 3 comes first because the cast is only valid
// for menu items.
void CNavBarDialog::RemoveMenuItem(CNavBarItem* item)
{
    if (!item || item->GetKind() != 3)
        return;
    CNavBarMenuItem* menuItem = static_cast<CNavBarMenuItem*>(item);
    CNavBarItem* parent = menuItem->GetParentItem();
    if (!parent)
        parent = menuItem->GetOwningButton();
    if (parent)
        parent->RemoveChild(item, true);
}

void CNavBarDialog::OnGridNotify(const NMTREELIST& notice)
{
    CTreeListItemData* record = m_grid.GetRowData(notice.row);
    CNavBar* bar = Bar();
    if (!record || !bar)
        return;
    // Null for a row at the top level, so the menu cases below test it before use.
    CTreeListItemData* parentRecord = m_grid.GetRowData(notice.parentRow);
    CNavBarItem* item = record->m_item;
    switch (notice.action) {
    case kTreeListRowMoved:
        if (notice.position < 0)
            break;
        if (record->m_kind == kTreeListButtonRow) {
            bar->MoveButton(bar->IndexOfButton(item), notice.position);
            StartRenderTimer();
            RefreshButtonLinks();
        } else if (record->m_kind == kTreeListMenuRow && item && item->GetKind() == 3 && parentRecord &&
                   parentRecord->m_item) {
            parentRecord->m_item->MoveChild(static_cast<CNavBarMenuItem*>(item), notice.position);
        }
        break;
    case kTreeListCellEdited: {
        if (!item)
            break;
        CString cell = record->GetColumnText(notice.column);
        switch (notice.column) {
        case 0:
            item->SetText(cell);
            break;
        case 1:
            // The default-URL text, in any letter case, is not stored as a button's address. The
            // bar's own URL for that button replaces it in both the cell and the item.
            if (record->m_kind == kTreeListButtonRow &&
                cell.CompareNoCase(LoadAppString(IDS_DEFAULT_URL, kDefaultURL)) == 0) {
                cell = bar->GetButtonURL(bar->IndexOfButton(item), true);
                m_grid.GetTree().SetCellText(notice.row, 1, cell);
            }
            item->SetURL(cell, true);
            break;
        case 2:
            item->SetTarget(cell);
            break;
        case 3:
            item->SetAltText(cell);
            break;
        default:
            break;
        }
        if (record->m_kind == kTreeListButtonRow)
            StartRenderTimer();
        break;
    }
    case kTreeListRowDeleting:
        if (record->m_kind == kTreeListButtonRow) {
            bar->DeleteButton(bar->IndexOfButton(item));
            StartRenderTimer();
        } else if (record->m_kind == kTreeListMenuRow) {
            RemoveMenuItem(item);
        }
        // Losing an item can change the links shown for the buttons and whether the bar has menus
        // at all, on which the enabled controls depend.
        RefreshButtonLinks();
        RefreshEnables();
        break;
    case kTreeListAddRowFilled:
        if (record->m_kind == kTreeListAddButtonRow) {
            // A filled-in row becomes the last button: with 4 buttons the position is 4, and after
            // the insertion GetButton(4) is the new one. Its pointer goes into the row, so later
            // edits, moves and deletions reach it.
            const int position = bar->GetButtonCount();
            if (bar->InsertButton(position, record->GetColumnText(0)))
                record->m_item = bar->GetButton(position);
            StartRenderTimer();
        } else if (record->m_kind == kTreeListAddMenuRow && parentRecord && parentRecord->m_item) {
            CNavBarMenuItem* added = parentRecord->m_item->AppendChild(nullptr);
            if (added) {
                added->SetText(record->GetColumnText(0));
                record->m_item = added;
            }
        }
        RefreshButtonLinks();
        RefreshEnables();
        break;
    default:
        break;
    }
}

void CNavBarDialog::OnAddItem()
{
    CNavBar* bar = Bar();
    if (!bar)
        return;
    // AddNewRow sets this to the row the new one follows, and it is null when the new row went
    // first. The grid decides the place and kind of the row, and the code below gives the bar a
    // matching item.
    HTREEITEM reference = nullptr;
    HTREEITEM row = m_grid.AddNewRow(reference, m_separatorRequest != 0);
    CTreeListItemData* record = m_grid.GetRowData(row);
    if (!record)
        return;
    const CTreeListItemData* referenceRecord = m_grid.GetRowData(reference);
    if (record->m_kind == kTreeListButtonRow) {
        // The end is the fallback. After a button at index 2 the new one gets position 3, and with
        // no reference row it gets 0.
        int position = bar->GetButtonCount();
        if (referenceRecord && referenceRecord->m_kind == kTreeListButtonRow) {
            const int index = bar->IndexOfButton(referenceRecord->m_item);
            if (index >= 0)
                position = index + 1;
        } else if (!reference) {
            position = 0;
        }
        if (bar->InsertButton(position, record->GetColumnText(0)))
            record->m_item = bar->GetButton(position);
        RefreshButtonLinks();
        StartRenderTimer();
    } else if (record->m_kind == kTreeListMenuRow) {
        CTreeListItemData* parentRecord = m_grid.GetRowData(m_grid.GetTree().GetParentItem(row));
        CNavBarItem* parent = parentRecord ? parentRecord->m_item : nullptr;
        // A reference that is itself a child of this parent puts the item right after it, so index
        // 1 gives 2. Any other reference leaves it at the end.
        if (parent) {
            // The row went first when it has no row before it: so does the item.
            int position = reference ? parent->GetChildCount() : 0;
            if (referenceRecord && referenceRecord->m_item)
                for (int i = 0; i < parent->GetChildCount(); ++i)
                    if (parent->GetChild(i) == referenceRecord->m_item)
                        position = i + 1;
            if (CNavBarMenuItem* added = parent->InsertChild(nullptr, position)) {
                added->SetText(record->GetColumnText(0));
                record->m_item = added;
            }
            RefreshButtonLinks();
        }
    }
    RefreshEnables();
}

void CNavBarDialog::OnAddSeparator()
{
    // OnAddItem reads this flag, which has to be cleared afterwards or the next plain addition
    // would make a separator too. The bar item simply takes the text the grid gave the row.
    m_separatorRequest = 1;
    OnAddItem();
    m_separatorRequest = 0;
}

void CNavBarDialog::OnDeleteItem()
{
    CNavBar* bar = Bar();
    if (!bar)
        return;
    // Receives a copy of the row's data, because the row is gone once the grid has deleted it. The
    // bar item it points to is removed only after that, and nothing is touched when the grid
    // deletes no row.
    CTreeListItemData deleted;
    if (!m_grid.DeleteSelectedRow(deleted))
        return;
    if (deleted.m_kind == kTreeListButtonRow) {
        bar->DeleteButton(bar->IndexOfButton(deleted.m_item));
        StartRenderTimer();
    } else if (deleted.m_kind == kTreeListMenuRow) {
        RemoveMenuItem(deleted.m_item);
    }
    RefreshButtonLinks();
    RefreshEnables();
}

void CNavBarDialog::FillTree()
{
    CNavBar* bar = Bar();
    if (!bar)
        return;
    for (int i = 0; i < bar->GetButtonCount(); ++i) {
        CNavBarButton* button = bar->GetButton(i);
        const CString text = JoinCells(button->GetText(), bar->GetButtonURL(i, false), button->GetTarget(),
                                       button->GetAltText(false));
        HTREEITEM row = m_grid.InsertRow(kTreeListButtonRow, nullptr, TVI_LAST, text, 0);
        CTreeListItemData* record = m_grid.GetRowData(row);
        if (!record)
            continue;
        // The row only refers to the button, which belongs to the bar.
        record->m_item = button;
        if (button->GetChildCount() > 0) {
            FillMenuRows(button, row);
            // Expanded after its children are in, as a tree view does not expand an item that has
            // none.
            m_grid.GetTree().Expand(row, TVE_EXPAND);
        }
    }
    m_grid.SelectFirstVisible();
}

// Adds the children of one item under its row and calls itself for each child with children of its
// own, so menus of any depth are listed in the bar's order.
void CNavBarDialog::FillMenuRows(CNavBarItem* item, HTREEITEM row)
{
    for (int i = 0; i < item->GetChildCount(); ++i) {
        CNavBarMenuItem* child = item->GetChild(i);
        const CString text = JoinCells(child->GetText(), child->GetURL(), child->GetTarget(), child->GetAltText(false));
        HTREEITEM childRow = m_grid.InsertRow(kTreeListMenuRow, row, TVI_LAST, text, 0);
        CTreeListItemData* record = m_grid.GetRowData(childRow);
        if (!record)
            continue;
        record->m_item = child;
        if (child->GetChildCount() > 0) {
            FillMenuRows(child, childRow);
            m_grid.GetTree().Expand(childRow, TVE_EXPAND);
        }
    }
}

void CNavBarDialog::RefreshButtonLinks()
{
    CNavBar* bar = Bar();
    if (!bar)
        return;
    for (int i = 0; i < bar->GetButtonCount(); ++i) {
        // Rows are found by button, not by position, since menu rows lie between the button rows.
        // A button without a row yet is passed over.
        HTREEITEM row = m_grid.FindButtonRowHandle(bar->GetButton(i));
        if (row)
            m_grid.GetTree().SetCellText(row, 1, bar->GetButtonURL(i, false));
    }
    m_grid.GetTree().Invalidate(FALSE);
}

// Starting again cancels the running timer, so each further edit puts the render off. The pause
// equals the time the last render took: 40 ms after a quick one, at most 2000 ms after a slow one.
// It is 0 before the first render, which Windows raises to its own minimum.
void CNavBarDialog::StartRenderTimer()
{
    StopRenderTimer();
    if (!m_hWnd)
        return;
    m_renderTimer = SetTimer(kRenderTimer, static_cast<UINT>(m_lastRenderDuration));
}

void CNavBarDialog::StopRenderTimer()
{
    if (m_renderTimer && m_hWnd)
        KillTimer(m_renderTimer);
    // Zero also tells ApplyPendingEdit that no render is waiting.
    m_renderTimer = 0;
}

void CNavBarDialog::OnTimer(UINT_PTR)
{
    // Windows timers repeat until killed, so without this the bar would be rendered over and over.
    StopRenderTimer();
    RenderNow(true);
}

void CNavBarDialog::RenderNow(bool waitCursor)
{
    CPanelServices& panel = GetPanelServices();
    if (waitCursor)
        panel.BeginWaitCursor();
    const DWORD start = ::GetTickCount();
#ifdef _WIN32
    if (COperationsManager* operations = panel.GetOperationsManager()) {
        operations->SetKeptRenderRequest(1);
        operations->Refresh(1, 0);
    } else {
        GetNavBarServices().Refresh(true, 0);
    }
#endif
    // Unsigned subtraction stays right when the tick count wraps around: from 0xFFFFFFF0 to 0x10
    // gives 32 ms.
    const DWORD took = ::GetTickCount() - start;
    m_lastRenderDuration = took > static_cast<DWORD>(kMaxRenderPause) ? kMaxRenderPause : static_cast<int>(took);
    if (waitCursor)
        panel.EndWaitCursor();
}

void CNavBarDialog::ShowMenuFeatureNotice(int which)
{
    if (which != 0 && which != 1)
        return;
    HKEY key = OpenOptionsKey();
    if (!key)
        return;
    // Both notices share one registry value, a bit each. With 1 stored, notice 1 tests bit 2, is
    // still shown, and if declined for the future stores 3, which keeps the other's bit. A notice
    // closed without that choice comes up again.
    const DWORD bit = which == 0 ? 1 : 2;
    const DWORD shown = GetRegDWORD(key, "ShowIEMenuWarning");
    if (!(shown & bit)) {
        CDontShowAgainDlg notice(which == 0 ? 3 : 2, this);
        if (notice.DoModal() == IDOK && notice.GetDontShowAgain()) {
            const DWORD value = shown | bit;
            SetRegValue(key, "ShowIEMenuWarning", REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        }
    }
    CloseRegKey(key);
}

void CNavBarDialog::OnSize(UINT, int cx, int cy)
{
    Default();
    // WM_SIZE can arrive before OnInitDialog has made the grid, and then there is nothing to lay
    // out.
    if (!m_grid.GetSafeHwnd())
        return;
    RECT grid;
    m_grid.GetWindowRect(&grid);
    ScreenToClient(&grid);
    // The grid's top edge and the tab's height stay as they are; the width and the grid's height
    // follow the panel. With cy 300 and top 100 the grid ends at 264 at the most, and the buttons
    // start at 268.
    const int top = grid.top;
    if (m_tab && m_tab->GetSafeHwnd()) {
        RECT tab;
        m_tab->GetWindowRect(&tab);
        m_tab->SetWindowPos((HWND)nullptr, 4, 4, cx - 16, tab.bottom - tab.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (CWnd* group = GetDlgItem(IDC_NAVBAR_GROUP))
        group->SetWindowPos((HWND)nullptr, 4, top - 16, cx - 15, cy - top + 7, SWP_NOZORDER | SWP_NOACTIVATE);
    m_grid.SetWindowPos((HWND)nullptr, 10, top, cx - 28, cy - top - 36, SWP_NOZORDER | SWP_NOACTIVATE);
    // The grid's frame is trimmed so that its rows below the header show whole.
    CTreeListCtrl& tree = m_grid.GetTree();
    if (tree.GetSafeHwnd())
        TrimToWholeRows(m_grid.GetSafeHwnd(), tree.GetSafeHwnd(), static_cast<int>(tree.SendMessage(TVM_GETITEMHEIGHT)));
    // Runs from left to right, 8 pixels between buttons: three of width 75 stand at 10, 93 and
    // 176, and the hint starts at 259. A missing button leaves no gap.
    int x = 10;
    for (int id : {IDC_NAVBAR_ADD, IDC_NAVBAR_ADD_SEPARATOR, IDC_NAVBAR_DELETE}) {
        CWnd* button = GetDlgItem(id);
        if (!button)
            continue;
        RECT size;
        button->GetWindowRect(&size);
        button->SetWindowPos((HWND)nullptr, x, cy - 32, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        x += size.right - size.left + 8;
    }
    if (CWnd* hint = GetDlgItem(IDC_NAVBAR_HINT)) {
        RECT size;
        hint->GetWindowRect(&size);
        // The hint takes what is left of the row, which in a narrow panel can be less than nothing
        // and is then held at 0.
        const int width = cx - 12 - x;
        hint->SetWindowPos((HWND)nullptr, x, cy - 31, width > 0 ? width : 0, size.bottom - size.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
