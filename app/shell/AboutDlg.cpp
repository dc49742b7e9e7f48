/*
 * Shows who made the program and which version runs, in two forms: a plain dialog filled from
 * strings fetched in its constructor, and a picture pane with two link areas. The pane's mouse
 * moves and clicks go through the same hit test in client coordinates, so the cursor and the click
 * agree on where a link is. Its manager creates the pane, hands it to the base as the page's panel
 * and keeps a second pointer for its own use. That pointer stays null on a page without windows,
 * so each use tests it first.
 */
#include "app/shell/AboutDlg.h"

#include "app/services/AppServices.h"
#include "panels/PanelMessage.h"
#include "app/Resource.h"
#include "app/services/UIServices.h"
#include "app/shell/WidgetsDlg.h"

#include <new>

// The header's extern declarations give these two arrays external linkage; without that include a
// const array would be private to this file.
const char kMakerHomePage[] = "http://www.quor.com/";
const char kMakerProductPage[] = "http://www.quor.com/barwright/";

namespace {

// The picture's two link areas, in the pane's client coordinates.
const RECT kHomeArea = {30, 20, 210, 90};
// The columns 210 to 224 between the two areas belong to neither link.
const RECT kProductArea = {225, 15, 380, 90};
const int kHandCursor = 136;
// The version line lies along the bottom of the picture.
const int kMargin = 10;
// Both distances count up from the client bottom: the line is 31 - 16 = 15 pixels high and leaves
// 16 free below it.
const int kLineTop = 31;     // from the bottom
const int kLineBottom = 16;  // from the bottom

// Left and top count as inside, right and bottom do not, as Windows treats rectangles: x = 209
// hits the home area, x = 210 does not.
bool Inside(const RECT& rect, int x, int y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Null while there is no main dialog, so callers must test the answer.
CUIServices* UIServices()
{
    CWidgetsDlg* dialog = GetMainDialog();
    return dialog ? dialog->GetUIServices() : nullptr;
}

}  // namespace

// ---- The about box ----

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_BN_CLICKED(IDC_ABOUT_HOME_PAGE, OnHomePage)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* parent)
    : CDialog(IDD_ABOUTBOX, parent), m_productName(GetProductName()), m_versionText(GetVersionText()),
      m_buildKindText(GetBuildKindText()), m_osVersionText(GetOSVersionText())
{
}

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ABOUT_PROGRAM, m_productName);
    DDX_Text(dx, IDC_ABOUT_VERSION, m_versionText);
    DDX_Text(dx, IDC_ABOUT_BUILD, m_buildKindText);
}

void CAboutDlg::OnHomePage()
{
    OpenWithShell(kMakerHomePage);
}

// ---- The about pane's picture ----

BEGIN_MESSAGE_MAP(CAboutLinksDlg, COptionsDlg)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CAboutLinksDlg::CAboutLinksDlg(CWnd* parent)
    : COptionsDlg(IDD_ABOUT_LINKS, parent), m_font((HFONT)::GetStockObject(DEFAULT_GUI_FONT)),
      m_nullBrush((HBRUSH)::GetStockObject(NULL_BRUSH)), m_versionControl(nullptr)
{
    // Without a host the line stays empty; the control for it is still made.
    if (CAppServicesHost* app = GetAppServicesHost())
        m_versionLine = app->GetVersionLine();
    m_picture.LoadFromResource(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDB_ABOUT_LINKS));
}

CAboutLinksDlg::~CAboutLinksDlg() = default;

// The order matters: the dialog first takes the picture's size, and only then is the client area
// read, because the version line is placed from its bottom edge.
BOOL CAboutLinksDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    const int width = m_picture.Header().bmWidth;
    const int height = m_picture.Header().bmHeight;
    // A picture without a size leaves the dialog as large as its template made it.
    if (width > 0 && height > 0)
        SetWindowPos((HWND)nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(&client);
    // In a client area of 400 by 100 the line lies at x 10, y 69, 380 wide and 15 high.
    m_versionControl = ::CreateWindowExA(0, "STATIC", m_versionLine, WS_CHILD | WS_VISIBLE | SS_CENTER, kMargin,
                                         client.bottom - kLineTop, client.right - 2 * kMargin, kLineTop - kLineBottom,
                                         m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
    if (m_versionControl)
        ::SendMessageA(m_versionControl, WM_SETFONT, (WPARAM)m_font, FALSE);
    return TRUE;
}

int CAboutLinksDlg::HitTestLink(int x, int y)
{
    if (Inside(kHomeArea, x, y))
        return 1;
    if (Inside(kProductArea, x, y))
        return 2;
    return 0;
}

// Answering TRUE tells Windows the background is done, so the default erase does not paint over
// the picture. If the picture cannot be drawn, the area turns white rather than keeping old
// pixels.
BOOL CAboutLinksDlg::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    if (!m_picture.Draw(dc, &client, nullptr, FALSE, nullptr, TRUE))
        ::FillRect(dc->GetSafeHdc(), &client, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    return TRUE;
}

LRESULT CAboutLinksDlg::OnCtlColorStatic(WPARAM wParam, LPARAM)
{
    // The version line shows the picture through it.
    ::SetBkMode((HDC)wParam, TRANSPARENT);
    // The null brush paints nothing, which leaves the picture under the text; as a stock object it
    // is not to be deleted.
    return (LRESULT)m_nullBrush;
}

// The release is asked for on every move outside the links, not just on the one that leaves them.
void CAboutLinksDlg::OnMouseMove(UINT, CPoint point)
{
    CUIServices* services = UIServices();
    if (!services)
        return;
    if (HitTestLink(point.x, point.y))
        services->SetCaptureCursor(kHandCursor, this);
    else
        services->ReleaseCaptureCursor(0);
}

void CAboutLinksDlg::OnLButtonDown(UINT, CPoint point)
{
    switch (HitTestLink(point.x, point.y)) {
    case 1:
        OpenWithShell(kMakerHomePage);
        break;
    case 2:
        OpenWithShell(kMakerProductPage);
        break;
    default:
        break;
    }
}

// ---- The about pane ----

namespace {
const CPageTraits kAboutPaneTraits = {1, 100, nullptr, false, false, false};
}

CAboutPaneManager::CAboutPaneManager() : CPromptPageManager(kAboutPaneTraits), m_dialog(nullptr) {}

// Answers 1 without a dialog when the parent has no window, but 0 when the base or the dialog
// fails.
int CAboutPaneManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!parent || !parent->GetSafeHwnd())
        return 1;
    m_dialog = CreateSavePanel<CAboutLinksDlg>(IDD_ABOUT_LINKS, parent);
    if (!m_dialog)
        return 0;
    // The base owns the panel from here on.
    SetPanel(m_dialog);
    return 1;
}

int CAboutPaneManager::HandleMessage(CPanelMessage* message)
{
    // A message of kind 3 that falls on the shown dialog is answered here and does not reach the
    // base. GetWindowRect gives screen coordinates, so the message's point is compared as a screen
    // point.
    if (message && message->GetKind() == 3 && m_active && m_dialog && m_dialog->GetSafeHwnd()) {
        int x = 0, y = 0;
        message->GetParams(&x, &y);
        RECT window;
        m_dialog->GetWindowRect(&window);
        if (Inside(window, x, y))
            return 1;
    }
    return CPromptPageManager::HandleMessage(message);
}

void CAboutPaneManager::RefreshBackground()
{
    if (m_dialog && m_dialog->GetSafeHwnd())
        m_dialog->PositionBackground(1);
}
