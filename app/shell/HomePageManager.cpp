/*
 * Builds a page from a prompt window over a gallery of cards and routes the mouse between them.
 * Create makes both windows hidden, in the areas the base class computes, and the other methods
 * work with whichever of the two exists. A left click goes to the gallery first, then to two hot
 * zones at the right of the prompt; what nobody claims goes to the base class. m_active decides
 * whether the mouse is handled here and whether a resize may show the panel.
 */
#include "app/shell/HomePageManager.h"

#include "app/services/AppServices.h"
#include "panels/PanelMessage.h"
#include "app/windows/PromptWnd.h"
#include "app/services/UIServices.h"
#include "app/shell/VyButtonWindow.h"
#include "app/shell/WidgetsDlg.h"
#include "gallery/StaticGallery.h"

#include <new>

CHomePageManager::CHomePageManager()
{
    // The cards cover the page's panel area: the background is not made for this page (see
    // PaintBackground), and only allowed once the page is made.
    m_backgroundAllowed = 0;
}

int CHomePageManager::Create(CWnd* parent, CWinManagerBase* owner, int, const CString& prompt,
                             const CString& galleryDocument, double left, double promptProportion, double panel)
{
    if (!parent || !owner)
        return 0;
    if (!CWinManagerBase::Create(parent, owner, left, promptProportion, panel))
        return 0;
    RECT promptArea, panelArea;
    GetRects(&promptArea, &panelArea, nullptr);
    // A parent object without a window passes the first test: the page then has no prompt and no
    // gallery but still counts as created.
    if (parent->GetSafeHwnd()) {
        CPromptWnd* window = new (std::nothrow) CPromptWnd;
        if (!window)
            return 0;
        // m_prompt is set only after the window exists, so a window that fails here has to be
        // deleted on the spot.
        if (!window->Create(parent, promptArea, (UINT)-1, 0)) {
            delete window;
            return 0;
        }
        window->ShowWindow(SW_HIDE);
        window->LoadWebFile(GetRootPath() + prompt);
        m_prompt = window;
    }
    if (!galleryDocument.IsEmpty() && parent->GetSafeHwnd()) {
        CStaticGallery* gallery = new (std::nothrow) CStaticGallery(galleryDocument);
        if (!gallery)
            return 0;
        // Both flags go in before the gallery's window is made. WaitWithHighlights is read here
        // once, so calling it after Create has no effect on this gallery.
        gallery->m_visible = 0;  // shown when the page is
        gallery->m_highlightsLater = m_highlightsWaiting ? 1 : 0;
        // A page that cannot be shown leaves the home page without its gallery; the start
        // buttons and keys still lead everywhere the gallery does.
        if (gallery->Create(parent, panelArea, 0xffff, SS_SIMPLE))
            m_panel = gallery;
        else
            delete gallery;
    }
    m_backgroundAllowed = 1;
    return 1;
}

bool CHomePageManager::HitTestRightNinth(POINT* screen, bool lower)
{
    if (!m_prompt || !m_prompt->GetSafeHwnd() || !screen)
        return false;
    RECT r;
    m_prompt->GetWindowRect(&r);
    // For a prompt at x 0 to 900 and y 100 to 200, the zone starts at x = 900 - 100 = 800 and half
    // is 150 - 100 = 50: the upper zone is rows 100 to 149, the lower one rows 150 to 199. With an
    // odd height, the last row belongs to neither zone.
    r.left = r.right - (r.right - r.left) / 9;
    const int half = (int)(r.top + (r.bottom - r.top) * 0.5) - r.top;
    r.bottom = r.top + half;
    if (lower)
        OffsetRect(&r, 0, half);
    return ::PtInRect(&r, *screen) != 0;
}

int CHomePageManager::HitTestLowerRight(POINT* screen)
{
    // The lower zone reacts only while the button bar shows page 1; otherwise a click there falls
    // through to the base class.
    VyButtonWindow* bar = CurrentButtonBar();
    if (!bar || bar->GetSelectedPage() != 1)
        return 0;
    return HitTestRightNinth(screen, true);
}

int CHomePageManager::HandleMessage(CPanelMessage* message)
{
    if (!message)
        return 0;
    int x = 0, y = 0;
    message->GetParams(&x, &y);
    POINT screen = {x, y};
    CStaticGallery* gallery = GetGallery();
    RECT galleryRect = {0, 0, 0, 0};
    if (gallery)
        gallery->GetWindowRect(&galleryRect);
    // inGallery is true only when a gallery exists, so the two button cases call the gallery
    // without a null test of their own. The point is kept twice: in screen coordinates for the hit
    // tests, in gallery coordinates for the forwarded clicks.
    const bool inGallery = gallery && ::PtInRect(&galleryRect, screen);
    POINT inside = screen;
    if (gallery)
        gallery->ScreenToClient(&inside);
    switch (message->GetKind()) {
    case 1:
        if (!m_active)
            break;
        if (inGallery) {
            gallery->ForwardLButtonDown(MK_LBUTTON, inside);
            return 1;
        }
        if (HitTestUpperRight(&screen)) {
            ShowHelp();
            return 1;
        }
        if (HitTestLowerRight(&screen)) {
            CheckForUpdates();
            return 1;
        }
        break;
    case 2:
        if (m_active && inGallery) {
            gallery->ForwardRButtonDown(MK_RBUTTON, inside);
            return 1;
        }
        break;
    case 3: {
        // Hovering needs the gallery; without one the message goes to the base class, though
        // clicks in the prompt's zones still work.
        if (!m_active || !gallery)
            break;
        CWidgetsDlg* dialog = GetMainDialog();
        CUIServices* services = dialog ? dialog->GetUIServices() : nullptr;
        VyButtonWindow* bar = CurrentButtonBar();
        // The first match wins, so the gallery tracks the hover only when the pointer is on
        // neither a zone nor a bar button. The cursor is released only when the gallery does not
        // claim the point either.
        if (HitTestUpperRight(&screen))
            SetHelpCursor();
        else if (bar && bar->IsOverButton(x, y))
            SetButtonCursor();
        else if (HitTestLowerRight(&screen))
            SetUpdateCursor();
        else if (!gallery->TrackHover(screen) && services)
            services->ReleaseCaptureCursor(0);
        return 1;
    }
    default:
        break;
    }
    return CWinManagerBase::HandleMessage(message);
}

int CHomePageManager::HandleCommand(const CString& command)
{
    // Without a panel the command is reported as not handled and never reaches the base class.
    return m_panel ? CWinManagerBase::HandleCommand(command) : 0;
}

void CHomePageManager::PlaceDialog(RECT* area, int redraw, int)
{
    if (!m_panel || !m_panel->GetSafeHwnd() || !area)
        return;
    // Every page follows a resize, the hidden ones too: only the page on show may show its panel,
    // else the cards would stand over the page that is.
    m_panel->SetWindowPos((HWND)nullptr, area->left, area->top, area->right - area->left, area->bottom - area->top,
                          SWP_NOZORDER | (m_active ? SWP_SHOWWINDOW : SWP_NOACTIVATE));
    if (!m_active)
        return;
    if (redraw)
        ::RedrawWindow(m_panel->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Drops the update regions still pending on the panel and the main dialog, so the move does
    // not bring a second paint of them.
    m_panel->ValidateRect(nullptr);
    if (CWidgetsDlg* dialog = GetMainDialog())
        if (dialog->GetSafeHwnd())
            dialog->ValidateRect(nullptr);
}

void CHomePageManager::Refresh(int prompt, int view, int background, int panel)
{
    if (prompt && m_prompt && m_prompt->GetSafeHwnd())
        ::RedrawWindow(m_prompt->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    (void)view;
    // The cards stand where the background would be, so a request for either redraws the gallery,
    // and once only when both are asked for.
    if ((panel || background) && GetGallery())
        GetGallery()->Redraw();
}

void CHomePageManager::RenderWindows(int showView, int prompt, int, int, int panel)
{
    // The flag is turned round for both windows: showView 0 passes true on, any other value passes
    // false.
    if (prompt && m_prompt && m_prompt->GetSafeHwnd())
        m_prompt->Render(!showView, nullptr);
    if (panel && GetGallery())
        GetGallery()->SetRendererState(!showView);
}

void CHomePageManager::CacheHighlights()
{
    if (CStaticGallery* gallery = GetGallery())
        gallery->CacheHighlights();
}

CStaticGallery* CHomePageManager::GetGallery() const
{
    // The cast also gives null for a null panel, so callers have one test for no panel, another
    // kind of panel and a panel without a window.
    CStaticGallery* gallery = dynamic_cast<CStaticGallery*>(m_panel);
    return gallery && gallery->GetSafeHwnd() ? gallery : nullptr;
}
