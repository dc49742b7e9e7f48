/*
 * Moves a button between its states and paints the face that belongs to each. The face is made in
 * OnCreate, or in the first OnPaint when that was asked for. PreRenderStates fills the snapshot
 * and the layer caches, ComposeState joins them in the face's buffer, and ShowState copies that
 * buffer to the screen. After a resize the face posts kRendererRepaintParent, and OnFaceRenderDue
 * renders every state again at the new size. Until a deferred face exists, state changes only
 * alter m_state, which the first paint then shows.
 */
#include "app/windows/ButtonWindow.h"

#include "app/services/AppServices.h"
#include "app/services/Errors.h"

IMPLEMENT_DYNAMIC(CButtonWindow, CWnd)  // the static control has no run-time record of its own

namespace {

const char* const kFaceLayers[] = {"background", "off", "over", "on", "disabled"};
const int kFaceTimeSlice = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CButtonWindow, CStatic)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(kRendererRepaintParent, OnFaceRenderDue)
END_MESSAGE_MAP()

CButtonWindow::CButtonWindow(const CButtonDef& definition)
    : m_face(nullptr), m_definition(definition), m_state(kStateOff), m_lastPoint{0, 0}, m_faceWidth(0),
      m_faceHeight(0), m_rect{0, 0, 0, 0}
{
}

// The face is a child window of the button, so it is taken down before the button's own window.
CButtonWindow::~CButtonWindow()
{
    if (m_face) {
        m_face->ReleaseRenderer();
        if (m_face->GetSafeHwnd())
            m_face->DestroyWindow();
        delete m_face;
        m_face = nullptr;
    }
    if (m_hWnd)
        DestroyWindow();
}

BOOL CButtonWindow::Create(CWnd* parent, const RECT& rect, UINT id)
{
    // Transparent to the pointer, as the bar that holds it (see VyButtonWindow::Create).
    return CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
                    (HMENU)(UINT_PTR)id);
}

// A value outside the enumeration gives "off", so the result is never null. The names must match
// kFaceLayers, which MakeFace checks for.
const char* CButtonWindow::LayerForState(int state)
{
    switch (state) {
    case kStateOn:
        return "on";
    case kStateOver:
        return "over";
    case kStateDisabled:
        return "disabled";
    default:
        return "off";
    }
}

int CButtonWindow::OnCreate(LPCREATESTRUCT cs)
{
    if (Default() == -1)
        return -1;
    // Checked even when the face is to be made later, so that a missing document makes the
    // creation fail now and not at the first paint.
    if (::GetFileAttributesA(FacePath()) == INVALID_FILE_ATTRIBUTES) {
        BW_INTERNAL_ERROR("ButtonWindow.cpp");
        return -1;
    }
    if (m_face) {
        m_face->DestroyWindow();
        delete m_face;
        m_face = nullptr;
    }
    if (m_faceAtFirstPaint)
        return 0;
    return MakeFace() ? 0 : -1;
}

CString CButtonWindow::FacePath() const
{
    return GetRootPath() + "SysResources\\buttons\\" + m_definition.m_faceFile;
}

bool CButtonWindow::MakeFace()
{
    RECT client;
    GetClientRect(&client);
    m_face = new CPromptWnd;
    if (!m_face->Create(this, client, 1, 0)) {
        delete m_face;
        m_face = nullptr;
        BW_INTERNAL_ERROR("ButtonWindow.cpp");
        return false;
    }
    // With this set, a size change of the face starts the timer that leads to OnFaceRenderDue;
    // with it clear, the renderer's OnSize stops that timer.
    m_face->m_renderPending = 1;
    m_face->m_releaseAfterRender = 0;  // the renderer stays loaded for the state renders
    m_face->m_timeSlice = kFaceTimeSlice;
    m_face->LoadWebFile(FacePath());
    // A document that did not load has no layers, so this test covers it as well as one that lacks
    // a state.
    bool complete = m_face->m_layers.size() >= 5;
    for (const char* name : kFaceLayers)
        complete = complete && m_face->FindLayer(name) != nullptr;
    if (!complete) {
        m_face->ReleaseRenderer();
        m_face->DestroyWindow();
        delete m_face;
        m_face = nullptr;
        BW_INTERNAL_ERROR("ButtonWindow.cpp");
        return false;
    }
    m_faceWidth = client.right - client.left;
    m_faceHeight = client.bottom - client.top;
    return true;
}

// Each state layer is rendered without the background and then cached. With -1 all four are done;
// with kStateOver only "over" is, after the background.
void CButtonWindow::PreRenderStates(int state)
{
    if (!m_face) {
        // (Every state is rendered with the face, as asked, when it is made.)
        m_renderAllWhenMade = m_renderAllWhenMade || (state == -1 && m_faceAtFirstPaint);
        return;
    }
    // Render only marks the snapshot as due. The copy is made at the start of the next Render,
    // before the buffer is drawn over, so the flag can be cleared again in between.
    m_face->m_snapshotAfterRender = 1;
    m_face->ShowLayers("background", 1);
    m_face->Render(1, nullptr);
    // The state layers are rendered alone over clear pixels.
    m_face->m_drawBackground = 0;
    m_face->m_snapshotAfterRender = 0;
    const int order[] = {kStateOn, kStateOver, kStateOff, kStateDisabled};
    for (int each : order) {
        if (state != -1 && state != each)
            continue;
        const char* layer = LayerForState(each);
        m_face->ShowLayers(layer, 1);
        m_face->Render(1, nullptr);
        m_face->CacheLayer(layer);
    }
    // Puts the face back to drawing its background, which the layer passes had switched off. No
    // snapshot is marked here; the one from above stays.
    m_face->m_drawBackground = 1;
    m_face->ShowLayers("background", 1);
    m_face->Render(1, nullptr);
}

// Changes only the face's buffer; the caller must Blit to show it. A state without a cache is
// rendered on its first use, and later uses take the cached pixels.
int CButtonWindow::ComposeState(int state)
{
    if (!m_face)
        return 0;
    const char* layer = LayerForState(state);
    CWebLayer* record = m_face->FindLayer(layer);
    if (record && !record->m_runs)
        PreRenderStates(state);
    m_face->CompositeLayer(layer);
    return 1;
}

void CButtonWindow::ShowState(int state)
{
    if (!m_face)
        return;  // (a face made at the first paint shows the state of that moment)
    m_face->ShowWindow(SW_SHOW);
    ComposeState(state);
    m_face->Blit(nullptr, 0, 0, -1, -1, 0, 0, 0, 0);
    // The cue is drawn on the window and not into the buffer, so the next Blit wipes it and it has
    // to be drawn again after each one.
    if (m_keyFocus && m_face->GetSafeHwnd()) {
        RECT cue;
        m_face->GetClientRect(&cue);
        ::InflateRect(&cue, -3, -3);
        HDC dc = ::GetDC(m_face->GetSafeHwnd());
        ::DrawFocusRect(dc, &cue);
        ::ReleaseDC(m_face->GetSafeHwnd(), dc);
    }
}

// Before the face exists only the flag changes; the first paint draws the cue through ShowState.
void CButtonWindow::SetKeyFocus(bool focused)
{
    if (m_keyFocus == focused)
        return;
    m_keyFocus = focused;
    if (m_face && m_face->GetSafeHwnd())
        ShowState(m_state);
}

void CButtonWindow::OnPaint()
{
    // Constructed even if nothing gets drawn: it validates the window, without which Windows would
    // go on sending WM_PAINT.
    CPaintDC dc(this);
    if (!m_face && m_faceAtFirstPaint) {
        m_faceAtFirstPaint = false;  // one try: a face that cannot be made leaves the pane empty
        if (MakeFace() && m_renderAllWhenMade)
            PreRenderStates(-1);
    }
    if (!m_face)
        return;
    RECT client;
    GetClientRect(&client);
    // Sized without a redraw, as ShowState copies the picture straight afterwards.
    m_face->SetWindowPos(HWND_TOP, 0, 0, client.right, client.bottom, SWP_NOREDRAW | SWP_NOACTIVATE);
    ShowState(m_state);
}

void CButtonWindow::OnSize(UINT type, int cx, int cy)
{
    RECT rect;
    GetWindowRect(&rect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&rect);
    if (rect.left == m_rect.left && rect.top == m_rect.top && rect.right == m_rect.right &&
        rect.bottom == m_rect.bottom)
        return;
    Default();
    m_rect = rect;
    if (m_face && m_face->GetSafeHwnd()) {
        RECT client;
        GetClientRect(&client);
        m_face->SetWindowPos(static_cast<HWND>(nullptr), 0, 0, client.right, client.bottom,
                             SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
}

// CompositeLayer passes over a cache of another size, so the states are rendered anew before the
// repaint asks for one.
LRESULT CButtonWindow::OnFaceRenderDue(WPARAM, LPARAM)
{
    PreRenderStates(-1);
    Invalidate(TRUE);
    return 0;
}

void CButtonWindow::Select()
{
    if (m_state == kStateDisabled || !HasFace())
        return;
    m_state = kStateOn;
    ShowState(m_state);
}

void CButtonWindow::Deselect()
{
    if (m_state == kStateDisabled || !HasFace())
        return;
    m_state = kStateOff;
    ShowState(m_state);
}

// Right and bottom edges are outside: for a button from 10 to 50, x = 49 hits and 50 does not. Two
// buttons sharing an edge thus never both claim a point.
bool CButtonWindow::ContainsScreenPoint(int x, int y) const
{
    RECT rect;
    GetWindowRect(&rect);
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

void CButtonWindow::Press(int x, int y)
{
    if (m_state == kStateDisabled || !HasFace())
        return;
    if (!ContainsScreenPoint(x, y))
        return;
    m_state = kStateOn;
    ShowState(kStateOn);
}

// Only off and over follow the pointer; a selected or disabled button keeps its state.
void CButtonWindow::TrackHover(int x, int y)
{
    m_lastPoint = {x, y};
    if (!HasFace())
        return;
    if (ContainsScreenPoint(x, y)) {
        if (m_state == kStateOff) {
            m_state = kStateOver;
            ShowState(kStateOver);
        }
    } else if (m_state == kStateOver) {
        m_state = kStateOff;
        ShowState(kStateOff);
    }
}

// Enabling leads back to off, whatever the state was before disabling.
void CButtonWindow::SetDisabled(int disabled)
{
    if (!HasFace())
        return;
    if (disabled) {
        if (m_state != kStateDisabled) {
            m_state = kStateDisabled;
            ComposeState(m_state);
        }
    } else if (m_state == kStateDisabled) {
        m_state = kStateOff;
        ComposeState(m_state);
    }
    if (m_face)
        m_face->Blit(nullptr, 0, 0, -1, -1, 0, 0, 0, 0);
}

BOOL CButtonWindow::PreTranslateMessage(MSG* msg)
{
    CWnd* dialog = GetMainDialogWindow();
    return dialog ? dialog->PreTranslateMessage(msg) : FALSE;
}
