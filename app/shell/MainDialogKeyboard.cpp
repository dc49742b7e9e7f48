// The main window's one Tab order: the panel's controls (on the home page its cards), then the
// page's REVERT and STYLE tiles, then the side bar's page buttons, and round again. The arrows
// move between the home page's cards. The tiles and the buttons are no windows
// the dialog manager knows, so while one of them is the stop the main dialog itself holds the
// focus and shows which one (the tile's focus rectangle, the button's hover look); Enter and
// Space press it as a click would.
#include "app/shell/WidgetsDlg.h"

#include "app/windows/ButtonWindow.h"
#include "app/shell/HomePageManager.h"
#include "app/shell/VyButtonWindow.h"
#include "app/shell/WinManagerBase.h"
#include "gallery/StaticGallery.h"
#include "panels/OptionsDlg.h"
#include "panels/PanelMessage.h"

#include <algorithm>
#include <vector>

namespace {

CWinManagerBase* CurrentPage()
{
    CWinManagerBase* page = CWinManagerBase::CurrentManager();
    return page && page->IsActive() ? page : nullptr;
}

VyButtonWindow* SideBar()
{
    VyButtonWindow* bar = CWinManagerBase::CurrentButtonBar();
    return bar && bar->GetSafeHwnd() && bar->IsWindowVisible() ? bar : nullptr;
}

// The home page's cards while the home page is on show.
CStaticGallery* HomeCards()
{
    CHomePageManager* home = dynamic_cast<CHomePageManager*>(CurrentPage());
    CStaticGallery* gallery = home ? home->GetGallery() : nullptr;
    return gallery && gallery->IsCreated() && gallery->IsWindowVisible() ? gallery : nullptr;
}

bool IsCardStop(int stop)
{
    return stop >= CWidgetsDlg::kFirstCardStop && stop < CWidgetsDlg::kFirstCardStop + 64;
}

// The card of a stop; false when the home page shows no such card.
bool CardOfStop(int stop, CStaticGallery::Card* card)
{
    CStaticGallery* gallery = IsCardStop(stop) ? HomeCards() : nullptr;
    if (!gallery)
        return false;
    const std::vector<CStaticGallery::Card> cards = gallery->FindCards();
    const size_t index = static_cast<size_t>(stop - CWidgetsDlg::kFirstCardStop);
    if (index >= cards.size())
        return false;
    *card = cards[index];
    return true;
}

CButtonWindow* PaneOfPage(int pageId)
{
    VyButtonWindow* bar = SideBar();
    for (int i = 0; bar && i < VyButtonWindow::kPaneCount; ++i) {
        CButtonWindow* pane = bar->GetPane(i);
        if (pane && pane->GetSafeHwnd() && pane->m_definition.m_pageId == pageId)
            return pane;
    }
    return nullptr;
}

// The docked window holding the focus: the focus itself or its ancestor right below the main
// dialog; null when the focus is elsewhere.
HWND DockedWindowOf(HWND dialog, HWND focus)
{
    if (!focus || !::IsChild(dialog, focus))
        return nullptr;
    while (::GetParent(focus) != dialog)
        focus = ::GetParent(focus);
    return focus;
}

// The tab stops of a window in the dialog manager's order (nested control parents included),
// the first one first. A stop that hosts dialogs of its own (the pages of a tab control) is
// followed by their stops: Tab walks on from the tab into its page.
void AddTabStops(HWND parent, std::vector<HWND>& stops)
{
    const HWND first = ::GetNextDlgTabItem(parent, nullptr, FALSE);
    for (HWND at = first; at && stops.size() < 512;) {
        if (::IsWindowVisible(at) && ::IsWindowEnabled(at) && (::GetWindowLongA(at, GWL_STYLE) & WS_TABSTOP)) {
            stops.push_back(at);
            for (HWND page = ::GetWindow(at, GW_CHILD); page; page = ::GetWindow(page, GW_HWNDNEXT))
                if ((::GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && ::IsWindowVisible(page))
                    AddTabStops(page, stops);
        }
        at = ::GetNextDlgTabItem(parent, at, FALSE);
        if (at == first)
            break;
    }
}

std::vector<HWND> PanelTabStops(HWND panel)
{
    std::vector<HWND> stops;
    if (panel && ::IsWindowVisible(panel))
        AddTabStops(panel, stops);
    return stops;
}

HWND PagePanel(CWinManagerBase* page)
{
    CWnd* panel = page ? page->GetPanel() : nullptr;
    return panel && panel->GetSafeHwnd() && panel->IsWindowVisible() ? panel->GetSafeHwnd() : nullptr;
}

// The focus put on a panel's control as the dialog manager puts it there on Tab: an edit field
// shows its whole text selected.
void FocusControl(HWND control)
{
    ::SetFocus(control);
    if (::SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        ::SendMessageA(control, EM_SETSEL, 0, -1);
}

}  // namespace

std::vector<int> CWidgetsDlg::KeyStops() const
{
    std::vector<int> stops;
    CWinManagerBase* page = CurrentPage();
    if (page && page->GetPrompt() && PagePanel(page)) {
        if (page->HasRevertButton())
            stops.push_back(kRevertStop);
        if (page->HasStyleButton() && dynamic_cast<COptionsDlg*>(page->GetPanel()))
            stops.push_back(kStyleStop);
    }
    if (CStaticGallery* cards = HomeCards()) {
        const size_t count = std::min<size_t>(cards->FindCards().size(), 64);
        for (size_t i = 0; i < count; ++i)
            stops.push_back(kFirstCardStop + static_cast<int>(i));
    }
    VyButtonWindow* bar = SideBar();
    for (int i = 0; bar && i < VyButtonWindow::kPaneCount; ++i) {
        CButtonWindow* pane = bar->GetPane(i);
        if (pane && pane->GetSafeHwnd() && pane->IsWindowVisible() && pane->m_definition.m_pageId > 0 &&
            pane->GetState() != CButtonWindow::kStateDisabled)
            stops.push_back(pane->m_definition.m_pageId);
    }
    return stops;
}

bool CWidgetsDlg::KeyStopRect(int stop, RECT* rect) const
{
    if (stop == kRevertStop || stop == kStyleStop) {
        CWinManagerBase* page = CurrentPage();
        if (!page)
            return false;
        RECT prompt, area;
        page->GetRects(&prompt, &area, nullptr);
        *rect = CWinManagerBase::TileRect(area, stop == kStyleStop);
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
        return true;
    }
    if (IsCardStop(stop)) {
        CStaticGallery::Card card;
        if (!CardOfStop(stop, &card))
            return false;
        *rect = card.screen;
        return true;
    }
    CButtonWindow* pane = PaneOfPage(stop);
    if (!pane)
        return false;
    pane->GetWindowRect(rect);
    return true;
}

void CWidgetsDlg::ShowKeyStop(int stop, bool shown)
{
    if (stop == kRevertStop || stop == kStyleStop) {
        if (CWinManagerBase* page = CurrentPage())
            page->PaintBackground();
        return;
    }
    if (IsCardStop(stop)) {
        // The card lights up as it does under the pointer.
        CStaticGallery::Card card;
        if (CStaticGallery* gallery = HomeCards())
            gallery->ShowKeyFocus(shown && CardOfStop(stop, &card) ? card.name : CString());
        return;
    }
    // The pane is remembered: the page that Enter selects may bring another side bar.
    if (m_keyCuePane)
        m_keyCuePane->SetKeyFocus(false);
    m_keyCuePane = shown ? PaneOfPage(stop) : nullptr;
    if (m_keyCuePane)
        m_keyCuePane->SetKeyFocus(true);
}

void CWidgetsDlg::SetKeyStop(int stop)
{
    const int old = m_keyStop;
    m_keyStop = stop;
    if (old && old != stop)
        ShowKeyStop(old, false);
    if (!stop)
        return;
    // The stop is set first: the focus arriving here would otherwise be handed on to the panel.
    if (::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    ShowKeyStop(stop, true);
}

bool CWidgetsDlg::EnterPanel(bool backwards)
{
    const std::vector<HWND> controls = PanelTabStops(PagePanel(CurrentPage()));
    if (controls.empty())
        return false;
    SetKeyStop(0);
    FocusControl(backwards ? controls.back() : controls.front());
    return true;
}

BOOL CWidgetsDlg::TabOutOfPanel(bool backwards)
{
    const HWND focus = ::GetFocus();
    const HWND panel = PagePanel(CurrentPage());
    if (!panel || DockedWindowOf(m_hWnd, focus) != panel)
        return FALSE;
    const std::vector<HWND> controls = PanelTabStops(panel);
    const std::vector<int> stops = KeyStops();
    if (controls.empty() || stops.empty())
        return FALSE;
    // Only the Tab that would wrap round inside the panel leaves it.
    const HWND edge = backwards ? controls.front() : controls.back();
    if (focus != edge && !::IsChild(edge, focus))
        return FALSE;
    SetKeyStop(backwards ? stops.back() : stops.front());
    return TRUE;
}

bool CWidgetsDlg::StepKeyStop(bool backwards)
{
    const std::vector<int> stops = KeyStops();
    if (stops.empty())
        return false;
    size_t at = stops.size();
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == m_keyStop)
            at = i;
    if (at == stops.size()) {
        // From none of the stops (the page changed under it, or the focus came to the main
        // dialog itself): the first stop of the direction.
        SetKeyStop(backwards ? stops.back() : stops.front());
        return true;
    }
    const bool pastEdge = backwards ? at == 0 : at + 1 == stops.size();
    if (pastEdge) {
        if (EnterPanel(backwards))
            return true;
        SetKeyStop(backwards ? stops.back() : stops.front());
        return true;
    }
    SetKeyStop(stops[backwards ? at - 1 : at + 1]);
    return true;
}

void CWidgetsDlg::PressKeyStop()
{
    RECT rect;
    if (!m_topLevelManager || !KeyStopRect(m_keyStop, &rect))
        return;
    // A card leads to another page: the keyboard leaves it (unlit) as the page goes.
    if (IsCardStop(m_keyStop))
        SetKeyStop(0);
    // Exactly what a click on the middle of the tile or button does.
    CLButtonDownMessage message((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    m_topLevelManager->HandleMessage(&message);
}

bool CWidgetsDlg::HandleKeyStopKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN)
        return false;
    if (msg.hwnd != m_hWnd) {
        // A Tab in a window of the page that is no dialog (the home page's gallery) has no
        // dialog manager to move it on: it goes to the stops here. A dialog panel's own Tab
        // reaches them through TabOutOfPanel.
        const HWND docked = DockedWindowOf(m_hWnd, msg.hwnd);
        if (msg.wParam != VK_TAB || !docked || dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(docked)))
            return false;
    }
    switch (msg.wParam) {
    case VK_TAB:
        if (::GetKeyState(VK_CONTROL) < 0)
            return false;
        return StepKeyStop(::GetKeyState(VK_SHIFT) < 0);
    case VK_RETURN:
    case VK_SPACE:
        if (!m_keyStop)
            return false;
        PressKeyStop();
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        return StepCard(msg.wParam == VK_LEFT || msg.wParam == VK_UP);
    case VK_ESCAPE:
        // Back to where the page puts the focus, as Esc leaves a menu bar for the window.
        if (!m_keyStop)
            return false;
        SetKeyStop(0);
        if (m_topLevelManager)
            m_topLevelManager->HandleCommand("set focus");
        return true;
    default:
        return false;
    }
}

bool CWidgetsDlg::StepCard(bool backwards)
{
    CStaticGallery* gallery = HomeCards();
    const int count = gallery ? static_cast<int>(std::min<size_t>(gallery->FindCards().size(), 64)) : 0;
    if (!count)
        return false;
    // From no card (the side bar, or nothing yet): the first card of the direction; the arrows
    // stop at the row's ends.
    int at = backwards ? count - 1 : 0;
    if (IsCardStop(m_keyStop) && m_keyStop - kFirstCardStop < count) {
        at = m_keyStop - kFirstCardStop + (backwards ? -1 : 1);
        at = std::max(0, std::min(count - 1, at));
    }
    SetKeyStop(kFirstCardStop + at);
    return true;
}

void CWidgetsDlg::OnKillFocus(CWnd* newWnd)
{
    CDialog::OnKillFocus(newWnd);
    if (const int stop = m_keyStop) {
        m_keyStop = 0;
        ShowKeyStop(stop, false);
    }
}
