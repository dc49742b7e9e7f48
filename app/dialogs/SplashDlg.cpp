#include "app/dialogs/SplashDlg.h"

#include "app/Resource.h"
#include "app/services/StartLog.h"
#include "app/services/WindowSystem.h"

#include <commctrl.h>

#include <new>

namespace {

const char kClassName[] = "SplashDlgWndClass";

// The progress bar lies along the bottom of the picture; the version line above it.
const int kMargin = 10;
const int kProgressTop = 30;     // from the bottom
const int kProgressBottom = 15;  // from the bottom
const int kTextTop = 65;         // from the bottom
const int kTextBottom = 50;      // from the bottom

const char* RegisterSplashClass()
{
    WNDCLASSA wc = {};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), kClassName, &wc)) {
        wc.style = 0;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursor(nullptr, IDC_WAIT);
        wc.hbrBackground = ::GetSysColorBrush(COLOR_BACKGROUND);
        wc.lpszClassName = kClassName;
        ::RegisterClassA(&wc);
    }
    return kClassName;
}

// The progress bar is drawn here rather than by the common controls, so that the splash window
// needs nothing of their library (loaded once the first window is drawn). It looks as theirs does: with
// the system's visual style where one is active (drawn through it, its progress bar part and
// chunk), else a smooth bar with a thin edge, filled in the highlight colour on the face colour.
// It answers the progress messages the splash sends and PBM_GETPOS.
const char kProgressClassName[] = "SplashProgressWndClass";

// The visual style's functions, looked up where the library is present (it is not everywhere).
struct Themes {
    typedef HANDLE(WINAPI* Open)(HWND, LPCWSTR);
    typedef HRESULT(WINAPI* Close)(HANDLE);
    typedef HRESULT(WINAPI* Draw)(HANDLE, HDC, int, int, const RECT*, const RECT*);
    typedef HRESULT(WINAPI* Content)(HANDLE, HDC, int, int, const RECT*, RECT*);
    Open open = nullptr;
    Close close = nullptr;
    Draw draw = nullptr;
    Content content = nullptr;
};

const Themes& GetThemes()
{
    static const Themes themes = [] {
        Themes found;
        if (HMODULE library = ::LoadLibraryA("uxtheme.dll")) {
            found.open = (Themes::Open)(void*)::GetProcAddress(library, "OpenThemeData");
            found.close = (Themes::Close)(void*)::GetProcAddress(library, "CloseThemeData");
            found.draw = (Themes::Draw)(void*)::GetProcAddress(library, "DrawThemeBackground");
            found.content = (Themes::Content)(void*)::GetProcAddress(library, "GetThemeBackgroundContentRect");
            if (!found.open || !found.close || !found.draw || !found.content)
                found = Themes();
        }
        return found;
    }();
    return themes;
}

const int kThemeBar = 1;    // the progress bar's part: its frame and empty track
const int kThemeChunk = 3;  // the part drawn over what is done

struct ProgressState {
    int low = 0, high = 100, step = 10, position = 0;
    HANDLE theme = nullptr;
};

ProgressState* StateOf(HWND window) { return reinterpret_cast<ProgressState*>(::GetWindowLongPtrA(window, GWLP_USERDATA)); }

void DrawProgress(HWND window, HDC dc, const ProgressState& state)
{
    RECT rect;
    ::GetClientRect(window, &rect);
    const int span = state.high - state.low;
    auto filledOf = [&](const RECT& track) {
        return span > 0 ? ::MulDiv(state.position - state.low, track.right - track.left, span) : 0;
    };
    if (state.theme) {
        const Themes& themes = GetThemes();
        themes.draw(state.theme, dc, kThemeBar, 0, &rect, nullptr);
        RECT track = rect;
        themes.content(state.theme, dc, kThemeBar, 0, &rect, &track);
        RECT done = track;
        done.right = track.left + filledOf(track);
        if (done.right > done.left)
            themes.draw(state.theme, dc, kThemeChunk, 0, &done, nullptr);
        return;
    }
    const HBRUSH face = ::GetSysColorBrush(COLOR_3DFACE);
    ::FrameRect(dc, &rect, face);
    ::InflateRect(&rect, -1, -1);
    const int filled = filledOf(rect);
    RECT bar = rect, rest = rect;
    bar.right = rest.left = rect.left + filled;
    if (bar.right > bar.left)
        ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    if (rest.right > rest.left)
        ::FillRect(dc, &rest, face);
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ProgressState* state = StateOf(window);
    switch (message) {
    case WM_NCCREATE:
        state = new (std::nothrow) ProgressState;
        if (!state)
            return FALSE;
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        break;
    case WM_CREATE:
        if (state && GetThemes().open)
            state->theme = GetThemes().open(window, L"PROGRESS");
        // Without a visual style the bar has the thin sunken edge of the system's own.
        if (state && !state->theme) {
            ::SetWindowLongPtrA(window, GWL_EXSTYLE, ::GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_STATICEDGE);
            ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                           SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case WM_NCDESTROY:
        ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (state && state->theme)
            GetThemes().close(state->theme);
        delete state;
        break;
    case WM_ERASEBKGND:
        return 1;  // the paint covers the whole client area
    case WM_PAINT:
        if (state) {
            PAINTSTRUCT paint;
            DrawProgress(window, ::BeginPaint(window, &paint), *state);
            ::EndPaint(window, &paint);
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (state) {
            DrawProgress(window, (HDC)wParam, *state);
            return 0;
        }
        break;
    case PBM_SETRANGE:
        if (state) {
            const LRESULT old = MAKELRESULT(state->low, state->high);
            state->low = (short)LOWORD(lParam);
            state->high = (short)HIWORD(lParam);
            state->position = state->position < state->low ? state->low : state->position > state->high ? state->high : state->position;
            ::InvalidateRect(window, nullptr, FALSE);
            return old;
        }
        return 0;
    case PBM_SETSTEP:
        if (state) {
            const int old = state->step;
            state->step = (int)wParam;
            return old;
        }
        return 0;
    case PBM_STEPIT:
        if (state) {
            const int old = state->position;
            int next = old + state->step;
            // Past either end the bar starts again from its low end, as the system's does.
            if ((next < state->low || next > state->high) && state->high > state->low)
                next = state->low + (next - state->low) % (state->high - state->low);
            state->position = next;
            // Drawn at once, as the system's bar is: the start-up runs no message loop.
            ::InvalidateRect(window, nullptr, FALSE);
            ::UpdateWindow(window);
            return old;
        }
        return 0;
    case PBM_GETPOS:
        return state ? state->position : 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

const char* RegisterProgressClass()
{
    WNDCLASSA wc = {};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), kProgressClassName, &wc)) {
        wc.lpfnWndProc = ProgressProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kProgressClassName;
        ::RegisterClassA(&wc);
    }
    return kProgressClassName;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSplashDlg, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
END_MESSAGE_MAP()

CSplashDlg::CSplashDlg()
    : m_font((HFONT)::GetStockObject(DEFAULT_GUI_FONT)), m_nullBrush((HBRUSH)::GetStockObject(NULL_BRUSH)),
      m_width(0), m_height(0), m_progress(nullptr)
{
}

CSplashDlg::~CSplashDlg()
{
    if (m_progress && ::IsWindow(m_progress))
        ::DestroyWindow(m_progress);
    m_progress = nullptr;
    if (m_hWnd)
        DestroyWindow();
    // The font and the brush are stock objects: nothing to delete. The picture frees itself.
}

BOOL CSplashDlg::Show()
{
    if (!m_picture.LoadFromResource(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDB_SPLASH))) {
        WriteStartLogLine("the splash window was not made: its picture could not be loaded; the start goes on");
        return FALSE;
    }
    m_width = m_picture.Header().bmWidth;
    m_height = m_picture.Header().bmHeight;
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - m_width) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - m_height) / 2;
    // Without its window the main window may not come either (no display to show them on): said
    // now, whatever comes of it; the start goes on.
    const HWND made = MakeStartWindow("the splash window", [&]() -> HWND {
        return CreateEx(WS_EX_TOOLWINDOW, RegisterSplashClass(), "", WS_POPUP, x, y, m_width, m_height, nullptr,
                        nullptr)
                   ? m_hWnd
                   : nullptr;
    });
    if (!made)
        return FALSE;

    m_progress = ::CreateWindowExA(0, RegisterProgressClass(), "", WS_CHILD | WS_VISIBLE, kMargin,
                                   m_height - kProgressTop, m_width - 2 * kMargin, kProgressTop - kProgressBottom,
                                   m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
    if (m_progress) {
        ::SendMessageA(m_progress, PBM_SETRANGE, 0, MAKELPARAM(0, kSteps));
        ::SendMessageA(m_progress, PBM_SETSTEP, 1, 0);
    }
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}

void CSplashDlg::Step()
{
    if (!m_hWnd)
        return;
    ::SetActiveWindow(m_hWnd);
    UpdateWindow();
    // A progress bar stepped past its end starts again from empty: a full one stays full.
    if (m_progress && ::SendMessageA(m_progress, PBM_GETPOS, 0, 0) < kSteps)
        ::SendMessageA(m_progress, PBM_STEPIT, 0, 0);
}

BOOL CSplashDlg::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    const RECT whole = {0, 0, m_width, m_height};
    m_picture.Draw(dc, &client, &whole, FALSE, nullptr, TRUE);
    return TRUE;
}

void CSplashDlg::OnPaint()
{
    CPaintDC dc(this);
    const HDC hdc = dc.GetSafeHdc();
    const HGDIOBJ oldFont = ::SelectObject(hdc, m_font);
    const COLORREF oldColour = ::SetTextColor(hdc, RGB(255, 255, 255));
    const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    RECT line = {kMargin, m_height - kTextTop, m_width - kMargin, m_height - kTextBottom};
    ::DrawTextA(hdc, m_statusText, m_statusText.GetLength(), &line, DT_CENTER);
    ::SetBkMode(hdc, oldMode);
    ::SetTextColor(hdc, oldColour);
    ::SelectObject(hdc, oldFont);
}

LRESULT CSplashDlg::OnCtlColorStatic(WPARAM wParam, LPARAM)
{
    // Static children show the picture through them.
    ::SetBkMode((HDC)wParam, TRANSPARENT);
    return (LRESULT)m_nullBrush;
}
