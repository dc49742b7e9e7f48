/*
 * Implements the document renderer as a reference-counted COM object. LoadData gathers bytes and
 * parses them into m_document, which the bounds, hit-test, layer and render methods then use. A
 * picture goes through BeginRender, optionally SetRenderArea and SetRenderOptions, then RenderStep
 * and EndRender, tied together by a handle into m_renders. Callers speak in document units with y
 * upwards while the parsed document has y down, and UserRect and UserPoint convert between them.
 * Render steps share one vector renderer across objects where they can.
 */
#include "components/quordocg/DocRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

#include "components/vector/VectorRenderer.h"

LONG CDocRenderer::s_objects = 0;

namespace {

// A document larger than this is refused rather than held in memory.
const unsigned kMaxDocumentBytes = 64u << 20;
// Hits within this many pixels of a thin line still find it.
const double kHitTolerancePixels = 2.0;
const double kFixedOne = 1073741824.0;  // 1.0 in 2.30 fixed point

// Rounds to the nearest unit, so 0.126 user units become 13. The clamp comes before the cast
// because converting an out-of-range double to int is undefined.
int ToDocUnits(double user)
{
    const double v = std::round(user * kDocUnitsPerUser);
    return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// The renderer of this library's render steps, kept while any document object lives. Made for
// each step, its rasterizer context (over a megabyte) and its coverage masks were allocated,
// zero-filled and given back every time: most of what a page's render touched. A step that
// finds it in use (on another thread, or inside a step) draws with a renderer of its own.
std::mutex g_sharedLock;
vector::VectorRenderer* g_sharedRenderer = nullptr;
// Claimed by exchange rather than by holding the mutex, so a second step does not wait for the
// first and a nested one on the same thread cannot deadlock.
std::atomic<bool> g_sharedBusy{false};

class RendererForStep {
public:
    RendererForStep()
    {
        if (!g_sharedBusy.exchange(true)) {
            m_shared = true;
            std::lock_guard<std::mutex> hold(g_sharedLock);
            try {
                if (!g_sharedRenderer)
                    g_sharedRenderer = new vector::VectorRenderer;
            } catch (...) {
                // The destructor does not run for a constructor that throws, so the claim must be
                // undone here; otherwise later steps would find the renderer busy for good.
                g_sharedBusy = false;
                throw;
            }
            m_renderer = g_sharedRenderer;
        } else {
            m_own.reset(new vector::VectorRenderer);
            m_renderer = m_own.get();
        }
    }
    ~RendererForStep()
    {
        if (m_shared)
            g_sharedBusy = false;
    }
    RendererForStep(const RendererForStep&) = delete;
    RendererForStep& operator=(const RendererForStep&) = delete;
    vector::VectorRenderer& Get() { return *m_renderer; }

private:
    bool m_shared = false;
    vector::VectorRenderer* m_renderer = nullptr;
    std::unique_ptr<vector::VectorRenderer> m_own;
};

}  // namespace

CDocRenderer::CDocRenderer() : m_references(1), m_loaded(false), m_nextHandle(1)
{
    InterlockedIncrement(&s_objects);
}

CDocRenderer::~CDocRenderer()
{
    // The last document gives the shared renderer back: the library may be unloaded next.
    if (InterlockedDecrement(&s_objects) == 0) {
        std::lock_guard<std::mutex> hold(g_sharedLock);
        // A renderer still in use by a step is left alone, since deleting it would take it away in
        // the middle of drawing.
        if (!g_sharedBusy) {
            delete g_sharedRenderer;
            g_sharedRenderer = nullptr;
        }
    }
}

HRESULT CDocRenderer::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IWebDocRenderer) ||
        IsEqualIID(iid, IID_IWebDocRendererOld)) {
        *object = static_cast<IWebDocRenderer*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDocRenderer::AddRef()
{
    return InterlockedIncrement(&m_references);
}

ULONG CDocRenderer::Release()
{
    const ULONG count = InterlockedDecrement(&m_references);
    if (count == 0)
        delete this;
    return count;
}

// Pieces are appended and everything received so far is parsed again after each one, so E_FAIL
// from an early piece may only mean that more is to come. Size 0 or null bytes ends the load: the
// bytes are freed, while m_document stays usable.
HRESULT CDocRenderer::LoadData(unsigned size, const BYTE* bytes)
{
    try {
        if (size == 0 || !bytes) {
            // End of the load: the document stands or falls with what was sent.
            const bool ok = m_loaded;
            m_data.clear();
            m_data.shrink_to_fit();
            return ok ? S_OK : E_FAIL;
        }
        // Subtracting from the limit avoids an overflow in the sum, and the first test keeps the
        // subtraction from going below zero. With 60 MiB held, a piece of 5 MiB is refused because
        // 60 exceeds 64 - 5.
        if (size > kMaxDocumentBytes || m_data.size() > kMaxDocumentBytes - size)
            return E_OUTOFMEMORY;
        m_data.insert(m_data.end(), bytes, bytes + size);
        // Read what has arrived; a document sent in pieces reads once its last piece is in.
        m_loaded = m_document.Read(m_data.data(), m_data.size());
        return m_loaded ? S_OK : E_FAIL;
    } catch (const std::bad_alloc&) {
        m_loaded = false;
        return E_OUTOFMEMORY;
    } catch (...) {
        m_loaded = false;
        return E_FAIL;
    }
}

HRESULT CDocRenderer::GetBounds(RECT* bounds, int* inOut)
{
    if (!bounds)
        return E_POINTER;
    const vector::RectF b = m_document.Bounds();
    // Flipping about the document's middle keeps the extent's numbers; only y's sense changes.
    bounds->left = ToDocUnits(b.left);
    bounds->top = ToDocUnits(b.top);
    bounds->right = ToDocUnits(b.right);
    bounds->bottom = ToDocUnits(b.bottom);
    return m_loaded ? S_OK : S_FALSE;
}

// Does no preparation: RenderStep works everything out from the stored settings.
HRESULT CDocRenderer::PrepareArea(const RECT* area, int detail)
{
    return area ? S_OK : E_POINTER;
}

// Mirrors y about the document's middle: user y is top + bottom - y. With bounds from 10 to 50 the
// sum is 60, so document y 1000..5000 maps to user 10..50, the highest document y becoming the top
// edge. min and max accept the corners in either order.
vector::RectF CDocRenderer::UserRect(const RECT& area) const
{
    const vector::RectF b = m_document.Bounds();
    const double flip = b.top + b.bottom;
    const double x0 = std::min(area.left, area.right) / double(kDocUnitsPerUser);
    const double x1 = std::max(area.left, area.right) / double(kDocUnitsPerUser);
    const double y0 = std::min(area.top, area.bottom) / double(kDocUnitsPerUser);
    const double y1 = std::max(area.top, area.bottom) / double(kDocUnitsPerUser);
    return {x0, flip - y1, x1, flip - y0};
}

vector::PointF CDocRenderer::UserPoint(int x, int y) const
{
    const vector::RectF b = m_document.Bounds();
    return {x / double(kDocUnitsPerUser), b.top + b.bottom - y / double(kDocUnitsPerUser)};
}

HRESULT CDocRenderer::GetObjectNameAt(int x, int y, WebDocMatrix matrix, int one,
                                      unsigned bufferLength, unsigned* length, char* buffer)
{
    if (!buffer || bufferLength == 0)
        return E_POINTER;
    buffer[0] = 0;
    if (length)
        *length = 0;
    if (!m_loaded)
        return E_FAIL;
    try {
        // Pixels per user unit, for a tolerance of a few pixels whatever the scale.
        const double pixelsPerUser = std::fabs(matrix.xScale / kFixedOne) * kDocUnitsPerUser;
        // An xScale of 536870912 is 0.5 pixels per document unit, thus 50 per user unit and a
        // tolerance of 0.04. A zero scale gives no tolerance instead of a division by zero.
        const double tolerance = pixelsPerUser > 0 ? kHitTolerancePixels / pixelsPerUser : 0;
        const std::string name = m_document.ObjectNameAt(UserPoint(x, y), tolerance);
        if (name.empty())
            return S_FALSE;
        // One byte is kept for the terminator. *length gets the full length, so a 10-byte name in
        // an 8-byte buffer stores 7 bytes and reports 10, which shows the caller that it was cut.
        const unsigned copied = std::min<unsigned>(static_cast<unsigned>(name.size()), bufferLength - 1);
        std::copy(name.begin(), name.begin() + copied, buffer);
        buffer[copied] = 0;
        if (length)
            *length = static_cast<unsigned>(name.size());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CDocRenderer::Initialise(int reserved)
{
    return S_OK;
}

// The pointer stays good while other renders are added or removed, since a map's elements do not
// move; it ends with EndRender for this handle.
CDocRenderer::Render* CDocRenderer::FindRender(int handle)
{
    auto it = m_renders.find(handle);
    return it == m_renders.end() ? nullptr : &it->second;
}

// Only records the target: the pixels are neither copied nor owned, so the caller must keep the
// buffer alive until its last RenderStep.
HRESULT CDocRenderer::BeginRender(unsigned short width, unsigned short height, int flags,
                                  DWORD* pixels, int* handle)
{
    if (!handle || !pixels)
        return E_POINTER;
    *handle = 0;
    if (width == 0 || height == 0)
        return E_INVALIDARG;
    try {
        Render render;
        render.width = width;
        render.height = height;
        render.pixels = pixels;
        const int id = m_nextHandle++;
        if (m_nextHandle <= 0)
            m_nextHandle = 1;
        m_renders[id] = render;
        *handle = id;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CDocRenderer::SetRenderArea(int handle, const RECT* area, int detail)
{
    Render* render = FindRender(handle);
    if (!render)
        return E_INVALIDARG;
    if (!area)
        return E_POINTER;
    if (area->left == area->right || area->top == area->bottom)
        return E_INVALIDARG;
    render->area = *area;
    render->hasArea = true;
    return S_OK;
}

HRESULT CDocRenderer::SetRenderOptions(int handle, int keepAspect, int reserved, unsigned paper)
{
    Render* render = FindRender(handle);
    if (!render)
        return E_INVALIDARG;
    render->keepAspect = keepAspect != 0;
    render->paper = paper;
    return S_OK;
}

// Draws the whole picture in one call and ignores the time slice, pixel count and area arguments.
// Later calls for a finished render return at once without drawing, and a failed step leaves
// finished unset, so it can be tried again.
HRESULT CDocRenderer::RenderStep(int handle, int sliceMs, int pixelCount, RECT* area, int* a,
                                 int* b, DWORD* pixels)
{
    Render* render = FindRender(handle);
    if (!render)
        return E_INVALIDARG;
    if (render->finished)
        return kRenderFinished;
    DWORD* target = pixels ? pixels : render->pixels;
    if (pixels && pixels != render->pixels)
        return E_INVALIDARG;  // a step draws only into the buffer its render began with
    try {
        // The cast comes first because 65535 x 65535 does not fit an int.
        const size_t count = static_cast<size_t>(render->width) * render->height;
        // Paper 0x00FFFFFF replaces the target with opaque white; the default 0xFFFFFFFF has
        // transparency 255, so the picture is composited over what the caller left there.
        if ((render->paper >> 24) < 255) {
            // Paper under the drawing.
            std::fill(target, target + count, static_cast<DWORD>(render->paper));
        }
        if (m_loaded) {
            RECT docArea;
            if (render->hasArea) {
                docArea = render->area;
            } else {
                int one = 1;
                GetBounds(&docArea, &one);
            }
            const vector::RectF user = UserRect(docArea);
            RendererForStep renderer;
            vector::RenderTarget out{reinterpret_cast<std::uint32_t*>(target), render->width,
                                     render->height, true};
            renderer.Get().Render(m_document, out,
                            vector::FitArea(user, render->width, render->height, render->keepAspect));
        }
        render->finished = true;
        return kRenderFinished;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CDocRenderer::EndRender(int handle)
{
    return m_renders.erase(handle) ? S_OK : E_INVALIDARG;
}

// Having no layers is a success with count 0 and a null array. The outputs are set only after
// every string is made, so on failure the caller has nothing to free.
HRESULT CDocRenderer::GetLayerNames(unsigned* count, BSTR** names)
{
    if (!count || !names)
        return E_POINTER;
    *count = 0;
    *names = nullptr;
    try {
        const std::vector<std::string> layers = m_document.LayerNames();
        if (layers.empty())
            return S_OK;
        BSTR* array = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR) * layers.size()));
        if (!array)
            return E_OUTOFMEMORY;
        for (size_t i = 0; i < layers.size(); ++i) {
            const std::string& name = layers[i];
            const int wide = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0);
            array[i] = SysAllocStringLen(nullptr, wide);
            if (!array[i]) {
                for (size_t j = 0; j < i; ++j)
                    SysFreeString(array[j]);
                CoTaskMemFree(array);
                return E_OUTOFMEMORY;
            }
            MultiByteToWideChar(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), array[i], wide);
        }
        *count = static_cast<unsigned>(layers.size());
        *names = array;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CDocRenderer::SetLayerVisibility(const wchar_t* name, int flags)
{
    if (!name)
        return E_POINTER;
    try {
        // With length -1 the count includes the terminator, which the resize below removes so that
        // the name holds only its own characters.
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            return E_INVALIDARG;
        std::string utf8(bytes, '\0');
        WideCharToMultiByte(CP_UTF8, 0, name, -1, &utf8[0], bytes, nullptr, nullptr);
        utf8.resize(bytes - 1);
        if (!(flags & (kLayerVisible | kLayerHidden)))
            return E_INVALIDARG;
        // Hidden wins when both flags are set. A false result from the document comes back as
        // E_INVALIDARG.
        return m_document.SetLayerVisible(utf8, (flags & kLayerHidden) == 0) ? S_OK : E_INVALIDARG;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
