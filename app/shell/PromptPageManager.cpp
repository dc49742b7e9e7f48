/*
 * Builds and places the editing pages: a table gives each window type its prompt document and
 * buttons, and the page sets a prompt window above a panel that is handed to it. Create makes the
 * prompt hidden, SetPanel takes over the panel, and a derived page then calls PlaceInset to lay
 * the panel inside the shared background window. The background belongs to the program, not to the
 * page, so each placement fits it again to the area given.
 */
#include "app/shell/PromptPageManager.h"

#include "app/windows/AppBackground.h"
#include "app/services/AppServices.h"
#include "app/windows/PromptWnd.h"
#include "app/shell/WidgetsDlg.h"

#include <new>

namespace {

// Types 12 to 15 share one prompt document and help context and differ only in the style button;
// they alone ask for the leave notice. TraitsFor returns a pointer into this table, which lives as
// long as the program.
const CPageTraits kPages[] = {
    {4, 114, "SysResources\\prompts\\loadwork.web", true, false, false},
    {5, 112, "SysResources\\prompts\\themes.web", true, false, false},
    {6, 100, "SysResources\\prompts\\export.web", false, false, false},
    {7, 105, "SysResources\\prompts\\font.web", true, true, false},
    {8, 109, "SysResources\\prompts\\background.web", true, true, false},
    {9, 101, "SysResources\\prompts\\colour.web", true, true, false},
    {10, 111, "SysResources\\prompts\\size.web", true, true, false},
    {11, 102, "SysResources\\prompts\\navbars.web", true, false, false},
    {12, 113, "SysResources\\prompts\\save.web", true, false, true},
    {13, 113, "SysResources\\prompts\\save.web", true, true, true},
    {14, 113, "SysResources\\prompts\\save.web", true, true, true},
    {15, 113, "SysResources\\prompts\\save.web", true, false, true},
};

}  // namespace

const CPageTraits* CPromptPageManager::TraitsFor(int type)
{
    for (const CPageTraits& traits : kPages)
        if (traits.type == type)
            return &traits;
    return nullptr;
}

CPromptPageManager::CPromptPageManager(const CPageTraits& traits) : m_traits(traits)
{
    m_helpContext = traits.helpContext;
    if (traits.type == 9)
        m_secondHelpContext = 120;
}

// A page without a usable parent still succeeds with m_prompt null, so the other methods must test
// for it. The prompt is stored only once its window exists; a failed creation deletes it here.
int CPromptPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CWinManagerBase::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!parent || !parent->GetSafeHwnd() || !m_traits.promptDocument)
        return 1;  // no window to show the page in: a page without windows
    CPromptWnd* window = new (std::nothrow) CPromptWnd;
    if (!window)
        return 0;
    RECT area;
    GetRects(&area, nullptr, nullptr);
    if (!window->Create(parent, area, (UINT)-1, 0)) {
        delete window;
        return 0;
    }
    window->ShowWindow(SW_HIDE);
    window->LoadWebFile(GetRootPath() + m_traits.promptDocument);
    m_prompt = window;
    return 1;
}

// Giving the same panel again only measures it anew. A different one, or null, destroys and
// deletes the panel held before, so the caller must not keep using that pointer.
void CPromptPageManager::SetPanel(CWnd* panel)
{
    if (m_panel && m_panel != panel) {
        if (m_panel->GetSafeHwnd())
            m_panel->DestroyWindow();
        delete m_panel;
    }
    m_panel = panel;
    RecordPanelSize();
}

void CPromptPageManager::RecordPanelSize()
{
    m_panelWidth = m_panelHeight = -1;
    if (m_panel && m_panel->GetSafeHwnd()) {
        RECT own;
        m_panel->GetWindowRect(&own);
        m_panelWidth = own.right - own.left;
        m_panelHeight = own.bottom - own.top;
    }
}

bool CPromptPageManager::HasThreeLayers() const
{
    return !m_prompt || m_prompt->m_layers.size() == 3;
}

// Both layers are looked up before anything is drawn, so a false result leaves the prompt as it
// was. The background must be rendered first, as the template goes over it.
bool CPromptPageManager::ShowPromptLayers()
{
    if (!m_prompt || !m_prompt->GetSafeHwnd() || !m_prompt->FindLayer("background") || !m_prompt->FindLayer("template"))
        return false;
    m_prompt->ShowLayers("background", 1);
    m_prompt->Render(1, nullptr);
    m_prompt->ShowLayers("template", 0);
    m_prompt->Render(0, nullptr);
    return true;
}

void CPromptPageManager::PlaceInset(RECT* area, int redraw, int top, int bottom)
{
    if (!area || !m_panel || !m_panel->GetSafeHwnd())
        return;
    CWidgetsDlg* dialog = GetMainDialog();
    const bool dialogLive = dialog && dialog->GetSafeHwnd();
    bool repaint = false;
    CAppBackground* background = GetBackgroundWindow();
    if (background && background->GetSafeHwnd()) {
        // The old rectangle is taken before the move, since its size decides below whether the
        // background needs a new size and a repaint.
        RECT previous;
        background->GetWindowRect(&previous);
        if (dialogLive)
            ::MapWindowPoints(nullptr, dialog->GetSafeHwnd(), (POINT*)&previous, 2);
        background->ModifyStyle(0, WS_CHILD);
        background->SetWindowPos((HWND)nullptr, area->left, area->top, area->right - area->left,
                                 area->bottom - area->top, SWP_NOZORDER | SWP_HIDEWINDOW);
        if (previous.right - previous.left != area->right - area->left ||
            previous.bottom - previous.top != area->bottom - area->top) {
            background->SetSize(area->right - area->left, area->bottom - area->top);
            repaint = dialogLive && m_active && redraw;
        }
    }
    // An area 600 wide and 300 high with top and bottom of 12 gives a panel from (48, 12) to (552,
    // 288), 504 by 276.
    RECT inner = {area->left + 48, area->top + top, area->right - 48, area->bottom - bottom};
    m_panelWidth = inner.right - inner.left;
    m_panelHeight = inner.bottom - inner.top;
    // A page that is not active only has its panel positioned: it is neither shown nor painted, so
    // it cannot cover the page in front.
    if (!m_active) {
        m_panel->SetWindowPos((HWND)nullptr, inner.left, inner.top, m_panelWidth, m_panelHeight,
                              SWP_NOZORDER | SWP_FRAMECHANGED);
        return;
    }
    m_panel->SetWindowPos((HWND)nullptr, inner.left, inner.top, m_panelWidth, m_panelHeight,
                          SWP_NOZORDER | SWP_SHOWWINDOW);
    if (redraw)
        ::RedrawWindow(m_panel->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    m_panel->ValidateRect(nullptr);
    if (repaint)
        PaintBackground();
    if (dialogLive)
        dialog->ValidateRect(nullptr);
}
