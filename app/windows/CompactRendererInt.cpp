/*
 * Renders a vector document into a 32-bit pixel buffer that the window owns, and copies the buffer
 * to the screen. Loading creates a fresh renderer; Render sizes the buffer, draws the background
 * and then the document in steps, and Blit does the copying, so an ordinary paint renders nothing.
 * A resize starts a timer, whose tick either renders at the new size or, for a layered document,
 * can ask the parent to do so. Layered documents can also keep a snapshot and a cache for each
 * layer, from which CompositeLayer builds a picture without the renderer.
 */
#include "app/windows/CompactRendererInt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/services/UIServices.h"
#include "bitmap/Dib.h"
#include "bitmap/bitmapmanip.h"
#include "components/quordocg/WebDocRenderer.h"

IMPLEMENT_DYNAMIC(CompactRendererInt, CWnd)

namespace {

int g_timersEnabled = 1;
// Cleared by the first CreateRenderer call and never set again.
int g_noRendererYet = 1;
unsigned g_webLoadFailures = 0;
unsigned char g_blitFailureReported = 0;
CUIServices* g_timerServicesOverride = nullptr;

// The top byte of a pixel counts transparency, so 255 there is fully clear. BlendLayerPixel
// depends on this to leave out pixels that a layer did not draw.
const DWORD kClearWhite = 0xFFFFFFFF;
const int kDefaultInterval = 1000;
const int kRenderFlags = 257;

const char* RendererClassName()
{
    static const char kClass[] = "BarwrightRenderer";
    // The class gets no background brush, so Windows erases nothing and the old picture stays in
    // view until Blit covers it.
    WNDCLASSA wc = {};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), kClass, &wc)) {
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        ::RegisterClassA(&wc);
    }
    return kClass;
}

CUIServices* TimerServices()
{
    if (g_timerServicesOverride)
        return g_timerServicesOverride;
    return GetMainUIServices();
}

// How long a picture waits after a resize before it renders again at its new size: the interval
// asked for, but the usual one (the border's rest) as long as BW_SIZE_REST_MS says when set, so
// that a test can look at what shows before that rest ends however slowly the machine runs.
UINT RenderDelay(int interval)
{
    // The variable is read once, at the first call. "5000" gives 5000 ms, while "500", "abc" or a
    // text too long for the array gives 1000. An interval other than 1000, such as a button face's
    // 100, is passed through unchanged.
    static const int rest = [] {
        char value[16] = "";
        const DWORD length = ::GetEnvironmentVariableA("BW_SIZE_REST_MS", value, sizeof value);
        const long ms = length > 0 && length < sizeof value ? std::strtol(value, nullptr, 10) : 0;
        return ms >= kDefaultInterval && ms <= 600000 ? static_cast<int>(ms) : kDefaultInterval;
    }();
    return static_cast<UINT>(interval == kDefaultInterval ? rest : interval);
}

// While a picture waits for the border's rest, its window carries the rest's timer as this
// property: whoever drives the program from outside (the end-to-end tests) sees which pictures
// are due, and when none is.
const char kRestTimerProperty[] = "BwRestTimer";

// Matches anywhere in the name and minds case: "Layer 1" and "TopLayer" are invalid, "layer" is
// not.
bool NameIsInvalid(const CString& name)
{
    // Default names that drawing programs give unnamed layers and animation frames.
    return name.Find("Layer") >= 0 || name.Find("Frame") >= 0;
}

}  // namespace

void EnableRendererTimers()
{
    g_timersEnabled = 1;
}

void DisableRendererTimers()
{
    g_timersEnabled = 0;
}

int AreRendererTimersEnabled()
{
    return g_timersEnabled;
}

int IsNoRendererYet()
{
    return g_noRendererYet;
}

void SetRendererTimerServices(CUIServices* services)
{
    g_timerServicesOverride = services;
}

BEGIN_MESSAGE_MAP(CompactRendererInt, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
END_MESSAGE_MAP()

CompactRendererInt::CompactRendererInt()
    : m_notifyParent(1), m_layerCount(0), m_drawBackground(1), m_snapshotAfterRender(0), m_hasLayers(0),
      m_snapshot(nullptr), m_buffer(nullptr), m_bufferWidth(0), m_bufferHeight(0), m_width(0), m_height(0),
      m_documentLoaded(0), m_visible(1), m_backgroundColour(0x00FFFFFF), m_documentBounds{0, 0, 0, 0},
      m_renderTimer(0), m_renderPending(1), m_renderer(nullptr), m_renderHandle(0), m_detail(0),
      m_timeSlice(kDefaultInterval), m_backgroundImage(nullptr), m_backgroundWidth(0), m_backgroundHeight(0),
      m_backgroundOffsetX(0), m_backgroundOffsetY(0), m_snapshotDue(0)
{
}

// The window goes first, because its WM_DESTROY handler stops the timer and removes the window
// property, and needs the members still in place.
CompactRendererInt::~CompactRendererInt()
{
    if (m_hWnd)
        DestroyWindow();
    ReleaseRenderer();
    delete[] m_buffer;
    delete[] m_snapshot;
    delete[] m_backgroundImage;
    DeleteLayers();
}

BOOL CompactRendererInt::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style)
{
    return CreateEx(0, RendererClassName(), "", style | WS_CHILD | WS_CLIPSIBLINGS, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
                    (HMENU)(UINT_PTR)id);
}

bool CompactRendererInt::IsMainWindowIconic()
{
    CWnd* main = GetMainWnd();
    return main && main->GetSafeHwnd() && main->IsIconic();
}

bool CompactRendererInt::IsMainWindowPlacedMinimised()
{
    CWnd* main = GetMainWnd();
    if (!main || !main->GetSafeHwnd())
        return false;
    WINDOWPLACEMENT placement = {};
    // Windows requires the length to be filled in before the call.
    placement.length = sizeof placement;
    return main->GetWindowPlacement(&placement) && placement.showCmd == SW_MINIMIZE;
}

// ---- Renderer and documents ---------------------------------------------------------------

int CompactRendererInt::CreateRenderer()
{
    // Cleared before anything can fail, so that CAppBackground's warm-up is not repeated.
    g_noRendererYet = 0;
    ReleaseRenderer();
    IWebDocRenderer* renderer = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WebDocRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IWebDocRenderer,
                                  reinterpret_cast<void**>(&renderer))) ||
        !renderer)
        return 0;
    m_renderer = renderer;
    m_renderer->Initialise(0);
    return 1;
}

// Clearing the pointer makes a second call do nothing and tells Render to create a new renderer.
void CompactRendererInt::ReleaseRenderer()
{
    if (m_renderer) {
        m_renderer->Release();
        m_renderer = nullptr;
    }
}

int CompactRendererInt::LoadWebFile(const char* path)
{
    // Kept before the file is read, since Render loads from this path again after the renderer was
    // released, and ReportInvalidLayers names it.
    m_documentPath = path;
    DWORD length = 0;
    char* bytes = ReadWholeFile(path, &length);
    if (!bytes || length == 0) {
        delete[] bytes;
        // Counts files that could not be read or were empty; data that the renderer refuses is not
        // counted.
        ++g_webLoadFailures;
        return 0;
    }
    const int result = LoadFromMemory(bytes, length);
    delete[] bytes;
    return result;
}

unsigned CompactRendererInt::GetWebLoadFailureCount()
{
    return g_webLoadFailures;
}

void CompactRendererInt::SetWebLoadFailureCount(unsigned count)
{
    g_webLoadFailures = count;
}

void CompactRendererInt::DeleteLayers()
{
    for (CWebLayer* layer : m_layers)
        delete layer;
    m_layers.clear();
    m_hasLayers = 0;
}

void CompactRendererInt::ReportInvalidLayers()
{
    CString text;
    text.Format("File %s has invalid named layers!!!", (const char*)m_documentPath);
    ::MessageBoxA(m_hWnd, text, "Web File Failed!", MB_OK);
}

int CompactRendererInt::LoadFromMemory(const char* bytes, unsigned size)
{
    // Each load starts with a new renderer, so nothing of the former document stays in it. Empty
    // input is no failure: it returns 1 with a renderer and no document.
    ReleaseRenderer();
    if (!CreateRenderer())
        return 0;
    if (bytes && size >= 1) {
        if (FAILED(m_renderer->LoadData(size, reinterpret_cast<const BYTE*>(bytes)))) {
            // A renderer left half-loaded would draw nothing and answer nothing: let it go.
            m_renderer->LoadData(0, nullptr);
            ReleaseRenderer();
            m_documentLoaded = 0;
            return 0;
        }
    }
    m_renderer->LoadData(0, nullptr);
    if (!bytes || size == 0) {
        m_documentLoaded = 0;
        return 1;
    }

    RECT bounds;
    int one = 1;
    m_renderer->GetBounds(&bounds, &one);
    DeleteLayers();
    unsigned count = 0;
    BSTR* names = nullptr;
    const HRESULT namesResult = m_renderer->GetLayerNames(&count, &names);
    m_layerCount = count;
    std::vector<CString> taken;
    bool reported = false;
    for (unsigned i = 0; names && i < count; ++i) {
        CString name;
        if (names[i]) {
            // The length includes the closing zero, so 1 means an empty name, which stays an empty
            // string.
            const int bytesNeeded = ::WideCharToMultiByte(CP_ACP, 0, names[i], -1, nullptr, 0, nullptr, nullptr);
            if (bytesNeeded > 1) {
                std::vector<char> ansi(bytesNeeded);
                ::WideCharToMultiByte(CP_ACP, 0, names[i], -1, ansi.data(), bytesNeeded, nullptr, nullptr);
                name = ansi.data();
            }
        }
        // A document with a single layer is not checked, because its name would not be used below
        // in any case.
        if (count >= 2 && NameIsInvalid(name)) {
            // Every invalid name is dropped; the user hears about the file once.
            if (!reported)
                ReportInvalidLayers();
            reported = true;
            continue;
        }
        taken.push_back(name);
    }
    // The caller owns both the strings and the array that holds them. All names are freed here,
    // the dropped ones included, and the array last.
    for (unsigned i = 0; names && i < count; ++i)
        ::SysFreeString(names[i]);
    if (names)
        ::CoTaskMemFree(names);

    // Layers count only if two or more names are left. Of three names with one invalid, two
    // records are made and m_layerCount becomes 2. Of two names with one invalid, none is made,
    // and the document is drawn as a whole.
    if (namesResult == S_OK && taken.size() >= 2) {
        m_layerCount = static_cast<unsigned>(taken.size());
        for (const CString& name : taken) {
            CWebLayer* layer = new (std::nothrow) CWebLayer(name);
            if (!layer) {
                InformError(IDS_RENDER_NO_MEMORY);
                DeleteLayers();
                return 0;
            }
            m_layers.push_back(layer);
        }
        m_hasLayers = 1;
    }
    m_documentLoaded = 1;
    return 1;
}

// With exclusive set, matching layers are shown and the others hidden; otherwise the others keep
// their visibility. Names compare without case. A name that matches nothing still returns true,
// and in exclusive mode hides every layer. The change shows only after the next Render.
bool CompactRendererInt::ShowLayers(const char* name, int exclusive)
{
    if (m_layers.empty()) {
        BW_INTERNAL_ERROR("CompactRendererInt.cpp");
        return false;
    }
    if (!name || !*name || !m_renderer)
        return false;
    for (CWebLayer* layer : m_layers) {
        const bool match = layer->m_name.CompareNoCase(name) == 0;
        if (!exclusive && !match)
            continue;
        const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, layer->m_name, -1, nullptr, 0);
        // At least one element, so that a failed conversion passes an empty, terminated string.
        std::vector<wchar_t> wide(std::max(wideLength, 1));
        ::MultiByteToWideChar(CP_ACP, 0, layer->m_name, -1, wide.data(), wideLength);
        if (m_renderer->SetLayerVisibility(wide.data(), match ? kLayerVisible : kLayerHidden) != S_OK) {
            BW_INTERNAL_ERROR("CompactRendererInt.cpp");
            return false;
        }
    }
    return true;
}

// The first match wins, without regard to case. The record belongs to m_layers, so the pointer is
// good only until DeleteLayers or the next load.
CWebLayer* CompactRendererInt::FindLayer(const char* name) const
{
    for (CWebLayer* layer : m_layers)
        if (layer->m_name.CompareNoCase(name) == 0)
            return layer;
    return nullptr;
}

// ---- Layer caches -------------------------------------------------------------------------

int CompactRendererInt::SnapshotBuffer()
{
    // Clearing the mark first keeps a later TakeDueSnapshot from replacing this copy.
    m_snapshotDue = 0;
    return SnapshotPixels(static_cast<size_t>(m_width) * m_height);
}

void CompactRendererInt::TakeDueSnapshot()
{
    // The buffer still holds the render that asked for the snapshot, at its own size (a resize
    // may have given the window its next size already).
    if (m_snapshotDue) {
        m_snapshotDue = 0;
        SnapshotPixels(static_cast<size_t>(m_bufferWidth) * m_bufferHeight);
    }
}

int CompactRendererInt::SnapshotPixels(size_t count)
{
    if (!m_buffer)
        return 0;
    // The new copy is allocated before the old one goes, so running out of memory leaves the
    // former snapshot in place. The count must not exceed the pixels in the buffer.
    std::uint32_t* copy = new (std::nothrow) std::uint32_t[count];
    if (!copy) {
        InformError(IDS_RENDER_NO_MEMORY);
        return 0;
    }
    std::memcpy(copy, m_buffer, count * sizeof(std::uint32_t));
    delete[] m_snapshot;
    m_snapshot = copy;
    return 1;
}

int CompactRendererInt::CacheLayer(const char* name)
{
    CWebLayer* layer = FindLayer(name);
    if (!m_buffer || !layer)
        return 0;
    // The size is stored with the pixels so that CompositeLayer can tell a cache made before a
    // resize.
    layer->m_width = m_width;
    layer->m_height = m_height;
    layer->FreeRuns();
    const size_t pixels = static_cast<size_t>(m_width) * m_height;
    size_t runs = 0;
    // This first pass only counts the runs of equal pixels, so that the list can be allocated at
    // its exact size; the second pass below writes them.
    for (size_t i = 0; i < pixels; ++runs) {
        size_t j = i + 1;
        while (j < pixels && m_buffer[j] == m_buffer[i])
            ++j;
        i = j;
    }
    // A run takes two words, its value and its length. Of 8 pixels, AAAABBBB has 2 runs and is
    // stored as A, 4, B, 4. Four runs need 8 words and are still stored as runs; five would need
    // 10, so the 8 pixels are kept instead.
    if (runs * 2 > pixels) {
        // Runs would not save anything: keep the pixels themselves, so the state still shows.
        std::uint32_t* raw = new (std::nothrow) std::uint32_t[pixels];
        if (!raw) {
            InformError(IDS_RENDER_NO_MEMORY);
            return 0;
        }
        std::memcpy(raw, m_buffer, pixels * sizeof(std::uint32_t));
        layer->m_runs = raw;
        layer->m_runCount = static_cast<unsigned>(pixels);
        layer->m_raw = true;
        return 1;
    }
    std::uint32_t* list = new (std::nothrow) std::uint32_t[runs * 2];
    if (!list) {
        InformError(IDS_RENDER_NO_MEMORY);
        return 0;
    }
    size_t word = 0;
    for (size_t i = 0; i < pixels;) {
        size_t j = i + 1;
        while (j < pixels && m_buffer[j] == m_buffer[i])
            ++j;
        list[word++] = m_buffer[i];
        list[word++] = static_cast<std::uint32_t>(j - i);
        i = j;
    }
    layer->m_runs = list;
    layer->m_runCount = static_cast<unsigned>(runs * 2);
    return 1;
}

namespace {

// Blends a cached layer pixel over a destination pixel; fully clear pixels of the layer leave
// the destination as it was.
inline std::uint32_t BlendLayerPixel(std::uint32_t d, std::uint32_t v)
{
    // The top byte weighs the destination: 0 gives the layer's colour, 255 the destination's. With
    // t = 128, a destination value of 200 and a layer value of 100 give (128*200 + 128*100) >> 8 =
    // 150. The result takes the smaller transparency of the two, so drawing over a pixel never
    // makes it clearer.
    const std::uint32_t t = v >> 24;
    if (t == 255)
        return d;
    const std::uint32_t td = d >> 24;
    std::uint32_t out = (t < td ? t : td) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t dc = (d >> shift) & 0xFF, vc = (v >> shift) & 0xFF;
        out |= (((t * dc + (256 - t) * vc) >> 8) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

int CompactRendererInt::CompositeLayer(const char* name)
{
    // Has to come before the buffer is overwritten, as a due snapshot still exists only there.
    TakeDueSnapshot();
    if (!m_buffer || !m_snapshot)
        return 0;
    const size_t pixels = static_cast<size_t>(m_width) * m_height;
    // Starting from the snapshot each time keeps the layer shown before from shining through.
    std::memcpy(m_buffer, m_snapshot, pixels * sizeof(std::uint32_t));
    CWebLayer* layer = FindLayer(name);
    // Without a cache of the current size the background alone is shown, and the call still counts
    // as done.
    if (!layer || !layer->m_runs || layer->m_width != m_width || layer->m_height != m_height)
        return 1;
    if (layer->m_raw) {
        for (size_t i = 0; i < pixels; ++i)
            m_buffer[i] = BlendLayerPixel(m_buffer[i], layer->m_runs[i]);
        return 1;
    }
    size_t position = 0;
    // Takes the list in pairs: A, 4, B, 4 covers pixels 0 to 3 and then 4 to 7. The limits on word
    // and position keep an odd list or too long a run from reaching past either array.
    for (unsigned word = 0; word + 1 < layer->m_runCount && position < pixels; word += 2) {
        const std::uint32_t value = layer->m_runs[word];
        const size_t end = std::min(pixels, position + layer->m_runs[word + 1]);
        // A wholly clear run is skipped at once, since blending it would change nothing.
        if ((value >> 24) != 255)
            for (size_t i = position; i < end; ++i)
                m_buffer[i] = BlendLayerPixel(m_buffer[i], value);
        position = end;
    }
    return 1;
}

// ---- Hit testing --------------------------------------------------------------------------

int CompactRendererInt::HitTest(int x, int y, unsigned bufferLength, char* buffer)
{
    if (!m_documentLoaded || !m_renderer || !buffer || bufferLength == 0 || IsMainWindowIconic())
        return 0;
    const int documentWidth = m_documentBounds.right - m_documentBounds.left;
    const int documentHeight = m_documentBounds.bottom - m_documentBounds.top;
    // The bounds are stored by RenderDocument, so nothing is hit before the first render.
    if (documentWidth <= 0 || documentHeight <= 0)
        return 0;
    RECT window;
    GetWindowRect(&window);
    if (x < window.left || x >= window.right || y < window.top || y >= window.bottom)
        return 0;
    const int windowWidth = window.right - window.left, windowHeight = window.bottom - window.top;
    if (windowWidth <= 0 || windowHeight <= 0)
        return 0;
    const int dx = x - (window.left + window.right) / 2;
    const int dy = y - (window.top + window.bottom) / 2;
    double kx = static_cast<double>(documentWidth) / windowWidth;
    double ky = static_cast<double>(documentHeight) / windowHeight;
    const double rd = static_cast<double>(documentWidth) / documentHeight;
    const double rw = static_cast<double>(windowWidth) / windowHeight;
    // The document is taken to be fitted whole and centred, with one scale for both axes. A 4000 x
    // 2000 document in a 400 x 400 window has kx = 10 and ky = 5; rd = 2 and rw = 1, so ky is
    // doubled to 10. A point 50 pixels right of the middle is then 500 units right of the
    // document's middle.
    if (rd < rw)
        kx *= rw / rd;
    else if (rd > rw)
        ky *= rd / rw;
    const int documentX = static_cast<int>(std::trunc(dx * kx)) + (m_documentBounds.left + m_documentBounds.right) / 2;
    // Subtracted because the document's y runs upwards while the screen's runs down.
    const int documentY = (m_documentBounds.top + m_documentBounds.bottom) / 2 - static_cast<int>(std::trunc(dy * ky));
    WebDocMatrix matrix = {};
    // Pixels per document unit times 2 to the power 30: 400 pixels over 4000 units give 107374182.
    matrix.xScale = static_cast<int>(std::trunc(m_width * 1073741824.0 / documentWidth));
    matrix.yScale = static_cast<int>(std::trunc(m_height * 1073741824.0 / documentHeight));
    unsigned length = 0;
    if (m_renderer->GetObjectNameAt(documentX, documentY, matrix, 1, bufferLength, &length, buffer) != S_OK)
        return 0;
    // Ends the text within the caller's buffer: with room for 256 characters and a length of 300,
    // the zero goes to index 255.
    buffer[std::min(length, bufferLength - 1)] = 0;
    return 1;
}

// ---- Render cycle -------------------------------------------------------------------------

int CompactRendererInt::Render(int noBlit, CDC* dc)
{
    // The renderer may have been released since the last render. The new one is empty, so the
    // document is read again from its path before anything is drawn.
    if (!m_renderer) {
        if (!CreateRenderer())
            return 0;
        if (!m_documentPath.IsEmpty() && m_documentLoaded && !LoadWebFile(m_documentPath))
            return 0;
    }
    if (!m_hWnd)
        return 0;
    RECT client;
    GetClientRect(&client);
    // Nothing to draw is not a failure, hence 1; the buffer is left as it was.
    if (IsMainWindowPlacedMinimised() || client.right <= client.left || client.bottom <= client.top)
        return 1;
    if (IsMainWindowIconic()) {
        StartRenderTimer();  // render once the window is restored
        return 1;
    }
    CDrawingDC target(this, dc);
    if (!target.Get())
        return 0;
    dc = target.Get();
    RECT rect;
    GetWindowRect(&rect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    TakeDueSnapshot();  // the buffer is about to be drawn over
    // Compared with the buffer's own size and not with m_width and m_height, which OnCreate and
    // UpdateSize change without touching the buffer.
    if (m_buffer && width == m_bufferWidth && height == m_bufferHeight) {
        FillDwords(reinterpret_cast<DWORD*>(m_buffer), kClearWhite, width * height);
    } else {
        m_width = width;
        m_height = height;
        // Only the buffer goes: a subclass's FreeBuffer also lets go of the renderer, which this
        // render is about to use.
        CompactRendererInt::FreeBuffer();
        m_buffer = new (std::nothrow) std::uint32_t[static_cast<size_t>(width) * height];
        if (!m_buffer) {
            m_bufferWidth = m_bufferHeight = 0;
            target.Release();
            InformError(IDS_RENDER_NO_MEMORY);
            return 0;
        }
        m_bufferWidth = width;
        m_bufferHeight = height;
        // A new buffer starts clear, so that nothing of the heap's old content can show.
        FillDwords(reinterpret_cast<DWORD*>(m_buffer), kClearWhite, width * height);
    }
    // Needed when the buffer was reused, as that branch does not set them.
    m_width = width;
    m_height = height;
    // Goes before the document, which is drawn over it. PreRenderStates switches it off to get a
    // layer over clear pixels.
    if (m_drawBackground)
        DrawBackground();
    // Stays 1 without a document: a picture of the background alone is a success.
    int result = 1;
    if (m_documentLoaded && m_renderer)
        result = RenderDocument(noBlit, dc);
    // The copy is made when it is first needed: before the buffer is drawn over or freed, or by
    // the first composition. A page whose highlights wait for the first idle moment thus makes
    // it then, not before the window shows.
    if (result && m_snapshotAfterRender && m_buffer)
        m_snapshotDue = 1;
    return result;
}

int CompactRendererInt::RenderDocument(int noBlit, CDC* dc)
{
    int handle = 0;
    bool begun = false;
    try {
        HRESULT result = m_renderer->BeginRender(static_cast<unsigned short>(m_width),
                                                 static_cast<unsigned short>(m_height), kRenderFlags,
                                                 reinterpret_cast<DWORD*>(m_buffer), &handle);
        if (FAILED(result))
            return 0;
        // From here on each way out has to call EndRender, the exception handlers included; this
        // flag tells them whether there is a render to end.
        begun = true;
        m_renderHandle = handle;
        RECT bounds = {0, 0, 0, 0};
        int one = 1, zero = 0;
        // A renderer that cannot give its area or options cannot draw the page: end the render.
        if (FAILED(m_renderer->GetBounds(&bounds, &one)) || FAILED(m_renderer->PrepareArea(&bounds, m_detail)) ||
            FAILED(m_renderer->SetRenderArea(handle, &bounds, m_detail))) {
            m_renderer->EndRender(handle);
            return 0;
        }
        // HitTest uses these bounds to turn screen points into document units.
        m_documentBounds = bounds;
        if (FAILED(m_renderer->SetRenderOptions(handle, 1, 1, 0xFFFFFFFF))) {
            m_renderer->EndRender(handle);
            return 0;
        }
        // Each pass continues the same render, and with noBlit clear the unfinished picture is
        // shown between passes, so a slow page builds up in view.
        for (;;) {
            result = m_renderer->RenderStep(handle, m_timeSlice, m_width * m_height, &bounds, &one, &zero,
                                            reinterpret_cast<DWORD*>(m_buffer));
            // A failure ends the render: it would fail again on every further step.
            if (FAILED(result)) {
                m_renderer->EndRender(handle);
                return 0;
            }
            // Looked at only after the failure test, because an error code could have the same bit
            // set.
            if (result & kRenderFinished)
                break;
            if (!noBlit)
                Blit(dc, 0, 0, -1, -1, 0, 0, 0, 0);
        }
        // The loop leaves before its own Blit, so the pixels of the last step are shown here.
        if (!noBlit)
            Blit(dc, 0, 0, -1, -1, 0, 0, 0, 0);
        m_renderer->EndRender(handle);
        return 1;
    } catch (const std::bad_alloc&) {
        if (begun && m_renderer)
            m_renderer->EndRender(handle);
        InformError(IDS_RENDER_NO_MEMORY);
    } catch (...) {
        if (begun && m_renderer)
            m_renderer->EndRender(handle);
        InformError(IDS_RENDER_FAILED);
    }
    return 0;
}

// Reports once for the whole process, whichever window failed, since Blit runs at every paint. The
// flag is set before the report, so that a repaint which fails meanwhile returns at once.
void CompactRendererInt::ReportBlitFailure(bool outOfMemory)
{
    if (g_blitFailureReported)
        return;
    g_blitFailureReported = 1;
    InformError(outOfMemory ? IDS_RENDER_NO_MEMORY : IDS_RENDER_FAILED);
}

// A source size of 0 means the rest of the picture from srcX or srcY, and a negative target size
// means the whole client area. The usual call with 0, 0, -1, -1 and zeros thus stretches the
// picture over the window, which is how an old picture fills a resized window until it is rendered
// again.
void CompactRendererInt::Blit(CDC* dc, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY, int srcW,
                              int srcH)
{
    if (srcW == 0)
        srcW = m_width - srcX;
    if (srcH == 0)
        srcH = m_height - srcY;
    // Render makes the buffer and can itself come back to Blit; by then the buffer exists, so the
    // calls do not go on nesting.
    if (!m_buffer) {
        Render(0, nullptr);
        if (!m_buffer)
            return;
    }
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    if (client.right <= client.left || client.bottom <= client.top || IsMainWindowIconic() || !m_visible)
        return;

    // The colour depth of the main window's display, taken as 32 when there is no main window to
    // ask.
    int reference = 32;
    if (CWnd* main = GetMainWnd()) {
        if (main->GetSafeHwnd()) {
            HDC mainDc = ::GetDC(main->GetSafeHwnd());
            if (mainDc) {
                reference = ::GetDeviceCaps(mainDc, BITSPIXEL) * ::GetDeviceCaps(mainDc, PLANES);
                ::ReleaseDC(main->GetSafeHwnd(), mainDc);
            }
        }
    }
    if (dc && dc->GetDeviceCaps(BITSPIXEL) * dc->GetDeviceCaps(PLANES) != reference)
        return;  // a printer or memory context of another depth is not ours to draw into
    CDrawingDC target(this, dc);
    if (!target.Get())
        return;
    dc = target.Get();
    if (dstW < 0)
        dstW = client.right - client.left;
    if (dstH < 0)
        dstH = client.bottom - client.top;
    dstX = std::max(dstX, 0);
    dstY = std::max(dstY, 0);
    dc->SetMapMode(MM_TEXT);

    const int depth = dc->GetDeviceCaps(BITSPIXEL) * dc->GetDeviceCaps(PLANES);
    bool drawn = true, outOfMemory = false;
    if (depth >= 32) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = m_width;
        // Source rows are therefore converted below: with a height of 100, srcY = 10 and srcH = 30
        // are read from y = 60.
        info.bmiHeader.biHeight = m_height;  // bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // The former mode is put back afterwards, as the device context may be the caller's.
        const int oldMode = ::SetStretchBltMode(*dc, COLORONCOLOR);
        // For a bottom-up image the source's y counts from the bottom row.
        const int lines = ::StretchDIBits(*dc, dstX, dstY, dstW, dstH, srcX, m_height - srcY - srcH, srcW, srcH,
                                          m_buffer, &info, DIB_RGB_COLORS, SRCCOPY);
        ::SetStretchBltMode(*dc, oldMode);
        drawn = lines != 0 && lines != static_cast<int>(GDI_ERROR);
        outOfMemory = !drawn && ::GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    } else {
        // Below true colour the rasterizer dithers the picture into a section of the display's
        // own depth (onto the application palette on 8-bit displays), which GDI then only copies.
        try {
            drawn = DrawDithered(dc, m_buffer, m_width, m_height, dstX, dstY, dstW, dstH, srcX, srcY, srcW, srcH);
        } catch (const std::bad_alloc&) {
            drawn = false;
            outOfMemory = true;
        }
    }
    target.Release();
    if (!drawn)
        ReportBlitFailure(outOfMemory);
}

void CompactRendererInt::FreeBuffer()
{
    // A due snapshot exists only in the buffer, so it is copied out before the pixels are freed.
    TakeDueSnapshot();
    delete[] m_buffer;
    m_buffer = nullptr;
    m_bufferWidth = m_bufferHeight = 0;
}

void CompactRendererInt::DrawBackground()
{
    if (!m_buffer)
        return;
    // An image takes precedence over the colour. Either one covers the clear white that Render put
    // into the buffer.
    if (m_backgroundImage) {
        CopyTiled(m_buffer, m_width, m_height, m_backgroundImage, m_backgroundWidth, m_backgroundHeight,
                  m_backgroundOffsetX, m_backgroundOffsetY);
        return;
    }
    FillDwords(reinterpret_cast<DWORD*>(m_buffer), m_backgroundColour, m_width * m_height);
}

// ---- Timers and messages ------------------------------------------------------------------

void CompactRendererInt::StartRenderTimer()
{
    CUIServices* services = TimerServices();
    if (!g_timersEnabled || !services || !m_hWnd)
        return;
    // Each size change restarts the wait. While a border is dragged the timer keeps being
    // replaced, and with the usual interval the render comes 1000 ms after the last change.
    if (m_renderTimer)
        services->FreeTimer(this, m_renderTimer);
    // The time slice also serves as the waiting time, so a button face with a slice of 100 renders
    // again after 100 ms.
    m_renderTimer = services->AllocTimer(this, RenderDelay(m_timeSlice));
    if (m_renderTimer)
        ::SetPropA(m_hWnd, kRestTimerProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(m_renderTimer)));
    else
        ::RemovePropA(m_hWnd, kRestTimerProperty);
}

void CompactRendererInt::StopRenderTimer()
{
    CUIServices* services = TimerServices();
    if (services && m_renderTimer)
        services->FreeTimer(this, m_renderTimer);
    // Without services the timer cannot be freed, so its id stays, and with it the window
    // property.
    if (services)
        m_renderTimer = 0;
    if (!m_renderTimer && m_hWnd)
        ::RemovePropA(m_hWnd, kRestTimerProperty);
}

int CompactRendererInt::OnCreate(LPCREATESTRUCT cs)
{
    if (Default() == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    m_width = client.right - client.left;
    m_height = client.bottom - client.top;
    return 0;
}

void CompactRendererInt::OnPaint()
{
    CPaintDC dc(this);
    Blit(&dc, 0, 0, -1, -1, 0, 0, 0, 0);
}

void CompactRendererInt::OnSize(UINT type, int cx, int cy)
{
    Default();
    if (!g_timersEnabled)
        return;
    // Nothing is rendered here, which keeps a border drag quick. With m_renderPending clear, a
    // timer that is still waiting is cancelled.
    if (m_renderPending)
        StartRenderTimer();
    else
        StopRenderTimer();
}

void CompactRendererInt::OnTimer(UINT_PTR id)
{
    if (id != m_renderTimer || m_renderTimer == 0) {
        Default();
        return;
    }
    // The timer is left in place, so the render stays due while the main window is minimised.
    if (IsMainWindowIconic())
        return;
    // Stopped before the render, so that one resize leads to one render.
    StopRenderTimer();
    if (!m_renderPending)
        return;
    // A layered document needs a pass for each layer, and the parent knows which; CButtonWindow
    // answers with PreRenderStates. The message is posted, so this handler is finished before that
    // work starts.
    if (m_hasLayers && m_notifyParent) {
        if (CWnd* parent = GetParent())
            parent->PostMessage(kRendererRepaintParent, 0, 0);
        return;
    }
    Render(0, nullptr);
}

void CompactRendererInt::OnDestroy()
{
    StopRenderTimer();
    Default();
}

LRESULT CompactRendererInt::OnNcHitTest(WPARAM, LPARAM)
{
    return HTTRANSPARENT;  // mouse input belongs to the page or button underneath
}

BOOL CompactRendererInt::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        CWnd* main = GetMainWnd();
        // The comparison with this keeps a renderer that is itself the main window from calling
        // itself without end.
        return main && main != this ? main->PreTranslateMessage(msg) : FALSE;
    }
    return CWnd::PreTranslateMessage(msg);
}

// Renders at once and does not wait for the timer. With invalidate 0 the new picture stays in the
// buffer and the caller has to show it; otherwise it is drawn now and a repaint is asked for.
void CompactRendererInt::UpdateSize(int invalidate)
{
    if (IsMainWindowIconic() || !m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    m_width = client.right - client.left;
    m_height = client.bottom - client.top;
    Render(invalidate == 0, nullptr);
    if (invalidate)
        Invalidate(TRUE);
}

// ---- Background and buffer services ---------------------------------------------------------

int CompactRendererInt::SetBackgroundBitmap(const std::uint32_t* pixels, int width, int height)
{
    // The old image goes first, so null pixels or an empty size mean a return to the plain colour,
    // and so does a failed allocation. The pixels are copied; the caller keeps its own.
    delete[] m_backgroundImage;
    m_backgroundImage = nullptr;
    m_backgroundWidth = m_backgroundHeight = 0;
    if (!pixels || width <= 0 || height <= 0)
        return 1;
    const size_t count = static_cast<size_t>(width) * height;
    m_backgroundImage = new (std::nothrow) std::uint32_t[count];
    if (!m_backgroundImage) {
        InformError(IDS_RENDER_NO_MEMORY);
        return 0;
    }
    std::memcpy(m_backgroundImage, pixels, count * sizeof(std::uint32_t));
    m_backgroundWidth = width;
    m_backgroundHeight = height;
    return 1;
}

void CompactRendererInt::SetBackgroundOffset(int x, int y)
{
    // Takes effect at the next render; nothing is drawn again here.
    m_backgroundOffsetX = x;
    m_backgroundOffsetY = y;
}

void CompactRendererInt::CopyBufferTo(std::uint32_t* destination, int destWidth, int destHeight, int srcX,
                                      int srcY, int destX, int destY, bool blend, bool invert, int alphaMode)
{
    // No render is started for the caller: without a buffer the destination stays as it was.
    if (!destination || !m_buffer)
        return;
    BlitARGB(m_buffer, srcX, srcY, m_width, m_height, destination, destX, destY, destWidth, destHeight, blend,
             invert, alphaMode);
}

// The rectangles are handed on by reference and are not const, so a caller should not count on
// finding them unchanged.
void CompactRendererInt::BlendBufferTo(std::uint32_t* destination, int destWidth, int destHeight,
                                       RECT& sourceRect, RECT& destRect, bool blend, bool invert)
{
    if (!destination || !m_buffer)
        return;
    StretchBlitARGB(m_buffer, m_width, m_height, sourceRect, destination, destWidth, destHeight, destRect, blend,
                    invert);
}

void CompactRendererInt::SetSize(int width, int height)
{
    if (!m_hWnd)
        return;
    RECT rect;
    GetWindowRect(&rect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&rect);
    // A child window is placed in its parent's coordinates, hence the conversion above. OnSize
    // runs within this call and may start the timer, so a second render can follow the one below.
    SetWindowPos(static_cast<HWND>(nullptr), rect.left, rect.top, width, height,
                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    Render(1, nullptr);
}

// False from a resize until Render or UpdateSize takes over the new size. Without a window it is
// true, as there is nothing to fit.
bool CompactRendererInt::FitsClientArea()
{
    if (!m_hWnd)
        return true;
    RECT client;
    GetClientRect(&client);
    return client.right - client.left == m_width && client.bottom - client.top == m_height;
}

RECT CompactRendererInt::CentreRect(const RECT& outer, SIZE size)
{
    RECT r;
    // The added half rounds a positive position: for an outer span of 0 to 100 and a size of 31,
    // 50 - 15.5 + 0.5 gives 35, and the right edge is 66. A size larger than the outer rectangle
    // is not cut; it sticks out on both sides.
    r.left = static_cast<LONG>((outer.left + outer.right) / 2 - size.cx / 2.0 + 0.5);
    r.right = r.left + size.cx;
    r.top = static_cast<LONG>((outer.top + outer.bottom) / 2 - size.cy / 2.0 + 0.5);
    r.bottom = r.top + size.cy;
    return r;
}
