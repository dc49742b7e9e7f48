/*
 * Runs a column of child button windows that is told about presses and hovers by screen point.
 * CreatePageDescriptors makes the page buttons, OnCreate gives them their windows, and ShowPages
 * then only picks which of them, or which blanks, stand in the panes before Layout sizes and shows
 * them. CreatePageDescriptors therefore has to run before Create. The selection is an index into
 * the panes; Press, ActivatePage and ClearSelection move it and record the page left behind for
 * ReselectPrevious. A blank is known only by its absence from m_pageButtons, so clean-up depends
 * on that list still being filled.
 */
#include "app/shell/VyButtonWindow.h"

#include "app/shell/BlankButtonWindow.h"
#include "app/windows/CompactRendererInt.h"
#include "app/services/Errors.h"
#include "app/shell/PageButtonDefs.h"

#include <new>

BEGIN_MESSAGE_MAP(VyButtonWindow, CStatic)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Shared by all the child windows, so a pane is found by its pointer or page id, not by its
// control id.
const UINT kButtonId = 0xffff;

}  // namespace

VyButtonWindow::VyButtonWindow() : m_panes{}, m_lastRect{0, 0, 0, 0}, m_selectedIndex(0), m_previousPageId(0) {}

VyButtonWindow::~VyButtonWindow()
{
    // Must come before the list is cleared: with an empty list IsBlank would take page buttons for
    // blanks and they would be deleted twice. It also leaves the panes null, so the OnDestroy set
    // off by DestroyWindow below finds nothing to free.
    ReleasePanes();
    for (CButtonWindow* button : m_pageButtons)
        delete button;
    m_pageButtons.clear();
    if (m_hWnd)
        DestroyWindow();
}

void VyButtonWindow::ReleasePanes()
{
    for (int i = 0; i < kPaneCount; ++i) {
        if (IsBlank(i))
            delete m_panes[i];
        // Page buttons are only dropped from the pane here; the destructor deletes them.
        m_panes[i] = nullptr;
    }
}

BOOL VyButtonWindow::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style)
{
    // Without SS_NOTIFY a static control lets the pointer through: the main dialog takes the
    // bar's mouse input and tells the bar where the pointer is.
    return CreateEx(0, "STATIC", "", style | WS_CHILD | WS_CLIPCHILDREN, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
                    (HMENU)(UINT_PTR)id);
}

bool VyButtonWindow::IsBlank(int index) const
{
    CButtonWindow* pane = m_panes[index];
    if (!pane)
        return false;
    for (CButtonWindow* button : m_pageButtons)
        if (button == pane)
            return false;
    return true;
}

CButtonWindow* VyButtonWindow::GetPane(int index) const
{
    return index >= 0 && index < kPaneCount ? m_panes[index] : nullptr;
}

void VyButtonWindow::CreatePageDescriptors(const int* ids, int count)
{
    for (int i = 0; i < count; ++i) {
        CButtonDef definition;
        // An id without a definition gets no button, so ShowPages later leaves its pane null.
        if (!MakePageButtonDef(ids[i], &definition))
            continue;
        CButtonWindow* button = new (std::nothrow) CButtonWindow(definition);
        if (!button)
            continue;  // out of memory for one button skips only that button
        button->MakeFaceAtFirstPaint();
        m_pageButtons.push_back(button);
    }
}

CButtonWindow* VyButtonWindow::MakeBlank()
{
    CBlankButtonWindow* blank = new (std::nothrow) CBlankButtonWindow;
    if (!blank)
        return nullptr;
    // Before the bar has a window the blank is returned without one, and Layout passes over it.
    // The 10 by 10 size only serves until Layout places the pane.
    if (m_hWnd) {
        RECT small = {0, 0, 10, 10};
        if (!blank->Create(this, small, kButtonId)) {
            delete blank;
            return nullptr;
        }
    }
    return blank;
}

int VyButtonWindow::OnCreate(LPCREATESTRUCT cs)
{
    if (Default() == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    for (CButtonWindow* button : m_pageButtons) {
        // Each page button gets its window now, hidden and as large as the whole bar; Layout gives
        // it its real place once it stands in a pane.
        if (!button->Create(this, client, kButtonId)) {
            BW_INTERNAL_ERROR("VyButtonWindow.cpp");
            return -1;
        }
        button->ShowWindow(SW_HIDE);
    }
    // The panes are filled when the bar is first shown (ShowPages): blanks made here would
    // only be thrown away then.
    m_selectedIndex = 0;
    Layout(0);
    GetWindowRect(&m_lastRect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&m_lastRect);
    return 0;
}

void VyButtonWindow::PaneHeights(int height, const bool blank[kPaneCount], int heights[kPaneCount])
{
    // For example, a height of 500 gives 45 to each of the 11 panes and leaves 5. If pane 3 is the
    // first blank it gets 50, and the heights again add up to 500.
    const int each = height / kPaneCount;
    int extraPane = kPaneCount - 1;
    for (int i = 0; i < kPaneCount; ++i)
        if (blank[i]) {
            extraPane = i;
            break;
        }
    for (int i = 0; i < kPaneCount; ++i)
        heights[i] = each + (i == extraPane ? height % kPaneCount : 0);
}

void VyButtonWindow::Layout(int rerender)
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    bool blank[kPaneCount];
    for (int i = 0; i < kPaneCount; ++i)
        blank[i] = IsBlank(i);
    int heights[kPaneCount];
    PaneHeights(client.bottom - client.top, blank, heights);
    int top = client.top;
    for (int i = 0; i < kPaneCount; ++i) {
        CButtonWindow* pane = m_panes[i];
        // A pane that is null or has no window is skipped but still takes up its height, so the
        // panes below it keep their places.
        if (pane && pane->GetSafeHwnd()) {
            pane->SetWindowPos((HWND)nullptr, client.left, top, client.right - client.left, heights[i],
                               SWP_NOZORDER | SWP_SHOWWINDOW);
            if (rerender)
                pane->PreRenderStates(-1);
            ::RedrawWindow(pane->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        top += heights[i];
    }
}

void VyButtonWindow::OnSize(UINT type, int cx, int cy)
{
    Default();
    // A size that comes while the timers are off is not recorded either, so the next one with
    // timers on is still compared with the older m_lastRect.
    if (!AreRendererTimersEnabled())
        return;
    RECT rect;
    GetWindowRect(&rect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&rect);
    if (rect.right - rect.left != m_lastRect.right - m_lastRect.left ||
        rect.bottom - rect.top != m_lastRect.bottom - m_lastRect.top) {
        Layout(0);
        m_lastRect = rect;
    }
}

void VyButtonWindow::OnPaint()
{
    // No BeginPaint is called here, so the update region has to be cleared by hand or WM_PAINT
    // would keep coming.
    ValidateRect(nullptr);
    ShowAllPanes();
}

void VyButtonWindow::OnDestroy()
{
    ReleasePanes();
    Default();
}

void VyButtonWindow::ShowPages(const int ids[kPaneCount], int relayout)
{
    if (m_pageButtons.empty() || !ids)
        return;
    // Blanks are all alike: those of the pages shown before fill the new blank panes.
    std::vector<CButtonWindow*> spareBlanks;
    // All panes are emptied before any is filled, so a button can move to another pane. With five
    // old blanks and three zero ids, three blanks are reused and two deleted below.
    // m_selectedIndex is untouched and afterwards means whatever page stands at that index.
    for (int i = 0; i < kPaneCount; ++i) {
        if (m_panes[i]) {
            if (IsBlank(i))
                spareBlanks.push_back(m_panes[i]);
            else if (m_panes[i]->GetSafeHwnd())
                m_panes[i]->ShowWindow(SW_HIDE);
            m_panes[i] = nullptr;
        }
    }
    for (int i = 0; i < kPaneCount; ++i) {
        if (ids[i] == 0) {
            if (spareBlanks.empty()) {
                m_panes[i] = MakeBlank();
            } else {
                m_panes[i] = spareBlanks.back();
                spareBlanks.pop_back();
            }
            continue;
        }
        for (CButtonWindow* button : m_pageButtons)
            if (button->m_definition.m_pageId == ids[i]) {
                m_panes[i] = button;
                break;
            }
    }
    for (CButtonWindow* blank : spareBlanks)
        delete blank;
    if (m_hWnd)
        Layout(relayout);
}

int VyButtonWindow::GetSelectedPage() const
{
    CButtonWindow* pane = GetPane(m_selectedIndex);
    return pane ? pane->m_definition.m_pageId : 0;
}

void VyButtonWindow::ActivatePage(int pageId)
{
    CButtonWindow* selected = GetPane(m_selectedIndex);
    if (!selected || selected->m_definition.m_pageId != pageId) {
        if (selected) {
            m_previousPageId = selected->m_definition.m_pageId;
            selected->Deselect();
        }
        // A page on no pane gives index 0, so the first pane becomes selected.
        m_selectedIndex = IndexOfPage(pageId);
    }
    if (CButtonWindow* pane = GetPane(m_selectedIndex))
        pane->Select();
}

void VyButtonWindow::ClearSelection()
{
    if (CButtonWindow* selected = GetPane(m_selectedIndex)) {
        m_previousPageId = selected->m_definition.m_pageId;
        selected->Deselect();
    }
    // GetPane returns null for -1, so GetSelectedPage then reports 0.
    m_selectedIndex = -1;
}

void VyButtonWindow::ReselectPrevious()
{
    // Zero means no page has been recorded. Otherwise the two pages swap: with 5 selected and 3
    // previous, 3 becomes selected and 5 previous.
    if (m_previousPageId)
        ActivatePage(m_previousPageId);
}

int VyButtonWindow::Press(int x, int y)
{
    RECT rect = {0, 0, 0, 0};
    if (m_hWnd)
        GetWindowRect(&rect);
    POINT point = {x, y};
    // The point is in screen coordinates. Outside the bar, or before it has a window, the
    // selection stays as it is.
    if (!::PtInRect(&rect, point))
        return GetSelectedPage();
    for (int i = 0; i < kPaneCount; ++i) {
        if (!m_panes[i])
            continue;
        m_panes[i]->Press(x, y);
        // The pane itself decides whether the press selects it; the bar notices the change,
        // deselects the old pane and stops, so later panes do not get this press.
        if (i != m_selectedIndex && m_panes[i]->IsSelected()) {
            if (CButtonWindow* old = GetPane(m_selectedIndex)) {
                m_previousPageId = old->m_definition.m_pageId;
                old->Deselect();
            }
            m_selectedIndex = i;
            break;
        }
    }
    return GetSelectedPage();
}

int VyButtonWindow::PageAt(int x, int y) const
{
    POINT point = {x, y};
    for (CButtonWindow* pane : m_panes) {
        if (!pane || !pane->GetSafeHwnd())
            continue;
        RECT rect;
        pane->GetWindowRect(&rect);
        if (::PtInRect(&rect, point))
            return pane->m_definition.m_pageId;
    }
    return 0;
}

int VyButtonWindow::PageForKey(int vk) const
{
    // The test for zero keeps a key of 0 from matching a pane whose shortcut is 0.
    for (CButtonWindow* pane : m_panes)
        if (pane && pane->m_definition.m_shortcut == vk && vk != 0)
            return pane->m_definition.m_pageId;
    return 0;
}

int VyButtonWindow::IndexOfPage(int pageId) const
{
    for (int i = 0; i < kPaneCount; ++i)
        if (m_panes[i] && m_panes[i]->m_definition.m_pageId == pageId)
            return i;
    return 0;
}

bool VyButtonWindow::IsPageDisabled(int pageId) const
{
    for (CButtonWindow* pane : m_panes)
        if (pane && pane->m_definition.m_pageId == pageId)
            return pane->GetState() == CButtonWindow::kStateDisabled;
    // A page that stands in no pane counts as disabled.
    return true;
}

void VyButtonWindow::TrackHover(int x, int y)
{
    for (CButtonWindow* pane : m_panes)
        if (pane)
            pane->TrackHover(x, y);
}

void VyButtonWindow::ResetHover()
{
    TrackHover(-100, -100);
}

bool VyButtonWindow::IsOverButton(int x, int y) const
{
    POINT point = {x, y};
    for (CButtonWindow* pane : m_panes) {
        // The pane's state counts as well as the point: a disabled pane under the pointer gives
        // false.
        if (!pane || !pane->GetSafeHwnd() || pane->GetState() != CButtonWindow::kStateOver)
            continue;
        RECT rect;
        pane->GetClientRect(&rect);
        pane->ClientToScreen(&rect);
        if (::PtInRect(&rect, point))
            return true;
    }
    return false;
}

void VyButtonWindow::EnablePage(int pageId)
{
    // Only pages now in a pane are reached; for others the call does nothing.
    for (CButtonWindow* pane : m_panes)
        if (pane && pane->m_definition.m_pageId == pageId)
            pane->SetDisabled(0);
}

void VyButtonWindow::DisablePage(int pageId)
{
    for (CButtonWindow* pane : m_panes)
        if (pane && pane->m_definition.m_pageId == pageId)
            pane->SetDisabled(1);
}

void VyButtonWindow::ShowAllPanes()
{
    for (CButtonWindow* pane : m_panes)
        if (pane && pane->GetSafeHwnd()) {
            pane->ShowWindow(SW_SHOW);
            ::RedrawWindow(pane->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
}

void VyButtonWindow::RepaintAll()
{
    for (CButtonWindow* pane : m_panes)
        if (pane && pane->GetSafeHwnd()) {
            pane->Invalidate();
            // Paints at once instead of waiting for the message loop. Unlike ShowAllPanes, this
            // does not make hidden panes visible.
            pane->UpdateWindow();
        }
}
