// The vector-document renderer as a COM server: registration, layers, bounds, hit testing and
// rendering into a caller's buffer, with the same document drawn by the vector library directly
// as the reference.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "components/quordocg/WebDocRenderer.h"
#include "components/vector/VectorRenderer.h"
#include "tests/ModuleEntry.h"

namespace {

// Gives LoadLibraryA a path in Windows form: /a/b.dll becomes Z:\a\b.dll.
std::string ServerPath()
{
    // The build passes the Linux path; Wine sees it on drive Z:.
    std::string path = std::string("Z:") + BW_SERVER_PATH;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// The pixel and name checks below rest on this drawing. Its three top groups are the layers, in
// this order. The knob is opaque white and spans x 20 to 80, and the second circle has no id.
// Moving a shape or changing a fill means working out the expected values again.
const char kFace[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
  <defs><linearGradient id="shine" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#4a90d9"/><stop offset="1" stop-color="#1c4f8a"/></linearGradient></defs>
  <g id="background"><rect id="plate" width="200" height="100" rx="12" fill="url(#shine)"/></g>
  <g id="off"><circle id="knob" cx="50" cy="50" r="30" fill="#ffffff"/></g>
  <g id="over"><circle cx="150" cy="50" r="30" fill="#ffcc00"/></g>
</svg>)svg";

// The server is registered once for the suite, and each test then creates a renderer of its own
// through COM. Nothing loaded or hidden in one test's renderer is carried to the next by the
// fixture.
class DocRendererTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // COM must be up on this thread before SetUp calls CoCreateInstance. TearDownTestSuite
        // closes it after the last test has released its renderer.
        CoInitialize(nullptr);
        HMODULE module = LoadLibraryA(ServerPath().c_str());
        ASSERT_NE(module, nullptr) << ServerPath();
        auto registerServer = ModuleEntry<HRESULT(WINAPI*)()>(module, "DllRegisterServer");
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
        // The module was needed only to register itself. CoCreateInstance loads it again from the
        // path in the registry, so the tests go through the registration just made.
        FreeLibrary(module);
    }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override
    {
        ASSERT_EQ(CoCreateInstance(CLSID_WebDocRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IWebDocRenderer,
                                   reinterpret_cast<void**>(&m_renderer)),
                  S_OK);
        ASSERT_EQ(m_renderer->Initialise(0), S_OK);
    }
    void TearDown() override
    {
        // gtest calls TearDown even when an ASSERT in SetUp failed, so the pointer can still be
        // null here.
        if (m_renderer)
            m_renderer->Release();
    }
    // Loading takes two steps: the bytes, then a call with length 0 that ends the document. The
    // end call is made even after a failed first call, and the first failure is the one returned.
    HRESULT Load(const char* text)
    {
        const HRESULT result = m_renderer->LoadData(static_cast<unsigned>(std::strlen(text)),
                                                    reinterpret_cast<const BYTE*>(text));
        const HRESULT end = m_renderer->LoadData(0, nullptr);
        return FAILED(result) ? result : end;
    }
    std::vector<std::wstring> LayerNames()
    {
        // The odd start value shows that the call writes the count: an empty result is only
        // possible if it stored 0.
        unsigned count = 99;
        BSTR* names = nullptr;
        EXPECT_EQ(m_renderer->GetLayerNames(&count, &names), S_OK);
        std::vector<std::wstring> out;
        for (unsigned i = 0; i < count; ++i) {
            out.push_back(names[i]);
            // The caller owns both levels: each name is a BSTR for SysFreeString, and the array
            // holding them goes to CoTaskMemFree. The name is copied into out before it is freed.
            SysFreeString(names[i]);
        }
        CoTaskMemFree(names);
        return out;
    }
    // One whole render cycle as the renderer window runs it.
    HRESULT Render(std::vector<DWORD>& pixels, int width, int height, const RECT& area, int keepAspect)
    {
        int handle = 0;
        HRESULT result = m_renderer->BeginRender(static_cast<unsigned short>(width),
                                                 static_cast<unsigned short>(height), 257, pixels.data(), &handle);
        if (FAILED(result))
            return result;
        // RenderStep takes a pointer to a RECT it may write to, so it gets a copy and the caller's
        // const area stays as it was.
        RECT bounds = area;
        int one = 1, zero = 0;
        m_renderer->SetRenderArea(handle, &bounds, 0);
        m_renderer->SetRenderOptions(handle, keepAspect, keepAspect, keepAspect ? 0xFFFFFFFF : 0xFF000000);
        // The limit turns a renderer that never finishes into a failed test instead of a hang: the
        // last result then lacks kRenderFinished, which the callers compare with.
        for (int steps = 0; steps < 1000; ++steps) {
            result = m_renderer->RenderStep(handle, 100, width * height, &bounds, &one, &zero, pixels.data());
            // FAILED is tested first because an error code is also a set of bits and may happen to
            // contain kRenderFinished. Either way the loop ends and EndRender below still gives
            // the handle back.
            if (FAILED(result) || (result & kRenderFinished))
                break;
        }
        m_renderer->EndRender(handle);
        return result;
    }
    // One owned reference, taken in SetUp and released in TearDown. Tests that create further
    // renderers release those themselves.
    IWebDocRenderer* m_renderer = nullptr;
};

TEST_F(DocRendererTest, OlderClassAndInterfaceGiveTheSameObject)
{
    // The object asked for by the older interface id is used through the current interface type.
    // This works only while both ids share one vtable layout.
    IWebDocRenderer* old = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_WebDocRendererOld, nullptr, CLSCTX_INPROC_SERVER, IID_IWebDocRendererOld,
                               reinterpret_cast<void**>(&old)),
              S_OK);
    EXPECT_EQ(old->Initialise(0), S_OK);
    old->Release();
}

TEST_F(DocRendererTest, CallersReachTheOperationsByTheirSlotNumbers)
{
    // Callers index the vtable directly: the slots must hold what the interface says.
    void** slots = *reinterpret_cast<void***>(m_renderer);
    // A COM method called through a bare pointer takes the object as its first argument, here
    // void*. The calling convention must match too, or the stack is upset on 32-bit x86.
    typedef HRESULT(STDMETHODCALLTYPE * LoadDataSlot)(void*, unsigned, const BYTE*);
    typedef HRESULT(STDMETHODCALLTYPE * InitialiseSlot)(void*, int);
    typedef HRESULT(STDMETHODCALLTYPE * NamesSlot)(void*, unsigned*, BSTR**);
    typedef HRESULT(STDMETHODCALLTYPE * VisibilitySlot)(void*, const wchar_t*, int);
    typedef HRESULT(STDMETHODCALLTYPE * UnusedSlot)(void*);
    // Slots 0 to 2 belong to IUnknown, so the interface's own methods start at 3. SetUp has
    // already initialised this renderer, so a second call must also return S_OK.
    EXPECT_EQ(reinterpret_cast<InitialiseSlot>(slots[7])(m_renderer, 0), S_OK);
    // The array's size counts the closing zero, which is not part of the document, hence the - 1.
    ASSERT_EQ(reinterpret_cast<LoadDataSlot>(slots[3])(m_renderer, sizeof kFace - 1,
                                                      reinterpret_cast<const BYTE*>(kFace)), S_OK);
    ASSERT_EQ(reinterpret_cast<LoadDataSlot>(slots[3])(m_renderer, 0, nullptr), S_OK);
    unsigned count = 0;
    BSTR* names = nullptr;
    ASSERT_EQ(reinterpret_cast<NamesSlot>(slots[21])(m_renderer, &count, &names), S_OK);
    ASSERT_EQ(count, 3u);
    for (unsigned i = 0; i < count; ++i)
        SysFreeString(names[i]);
    CoTaskMemFree(names);
    EXPECT_EQ(reinterpret_cast<VisibilitySlot>(slots[22])(m_renderer, L"over", kLayerHidden), S_OK);
    // These slots are called with the object alone. On 32-bit x86 the callee removes its own
    // arguments, so a function put here that takes more would upset the stack as well as the
    // expected E_NOTIMPL.
    for (int unused : {10, 11, 13, 15, 17, 18, 19, 20})
        EXPECT_EQ(reinterpret_cast<UnusedSlot>(slots[unused])(m_renderer), E_NOTIMPL) << unused;
}

TEST_F(DocRendererTest, LayersBoundsAndVisibility)
{
    ASSERT_EQ(Load(kFace), S_OK);
    // The names are the ids of the top groups, first drawn first. The ids inside them, such as
    // "plate" and "knob", are not layers.
    EXPECT_EQ(LayerNames(), (std::vector<std::wstring>{L"background", L"off", L"over"}));
    RECT bounds;
    int one = 1;
    ASSERT_EQ(m_renderer->GetBounds(&bounds, &one), S_OK);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    // Bounds are in document units, kDocUnitsPerUser to one unit of the viewBox, which is 200 by
    // 100 here.
    EXPECT_EQ(bounds.right, 200 * kDocUnitsPerUser);
    EXPECT_EQ(bounds.bottom, 100 * kDocUnitsPerUser);
    // Layer names match without regard to case: "OFF" finds the group "off". A name that is not
    // there must not return S_OK.
    EXPECT_EQ(m_renderer->SetLayerVisibility(L"OFF", kLayerHidden), S_OK);
    EXPECT_EQ(m_renderer->SetLayerVisibility(L"off", kLayerVisible), S_OK);
    EXPECT_NE(m_renderer->SetLayerVisibility(L"Layer 9", kLayerVisible), S_OK);
}

TEST_F(DocRendererTest, BadDocumentsFailTheLoad)
{
    EXPECT_TRUE(FAILED(Load("<svg><g></svg>")));
    EXPECT_TRUE(FAILED(Load("plain text")));
    // Each Load above has already sent its end call, so this one ends a document with no data and
    // must fail as well. After the failures the renderer reports no layers.
    EXPECT_TRUE(FAILED(m_renderer->LoadData(0, nullptr)));
    EXPECT_TRUE(LayerNames().empty());
}

TEST_F(DocRendererTest, HitTestNamesObjectsAtDocumentPoints)
{
    ASSERT_EQ(Load(kFace), S_OK);
    // Document y grows upwards: y = 50 units is the middle, 90 near the top edge.
    const WebDocMatrix matrix = {1 << 28, 0, 0, 1 << 28, 0, 0, 0, 0};
    struct Case {
        int x, y;
        HRESULT result;
        const char* name;
    };
    // With y upwards, (100, 90) is 10 below the top edge in the SVG, on the plate and clear of
    // both circles. x = 300 is outside the 200 wide document: S_FALSE with an empty name.
    const Case cases[] = {
        {50, 50, S_OK, "knob"},
        {100, 90, S_OK, "plate"},
        {150, 50, S_OK, "plate"},  // an unnamed circle above the plate leaves the plate's name
        {300, 50, S_FALSE, ""},
    };
    for (const Case& c : cases) {
        // The buffer is not cleared, so the string check also requires the call to write a closing
        // zero when nothing is hit.
        char buffer[64];
        unsigned length = 0;
        EXPECT_EQ(m_renderer->GetObjectNameAt(c.x * kDocUnitsPerUser, c.y * kDocUnitsPerUser, matrix, 1,
                                              sizeof buffer, &length, buffer),
                  c.result)
            << c.x << "," << c.y;
        EXPECT_STREQ(buffer, c.name);
        EXPECT_EQ(length, std::strlen(c.name));
    }
    char small[3];
    unsigned length = 0;
    // Three bytes hold two characters and the closing zero. The call still returns S_OK, so a
    // caller learns of the cut only by comparing the length, 4, with what fits.
    EXPECT_EQ(m_renderer->GetObjectNameAt(5000, 5000, matrix, 1, sizeof small, &length, small), S_OK);
    EXPECT_STREQ(small, "kn");  // cut to the buffer, the full length reported
    EXPECT_EQ(length, 4u);
}

TEST_F(DocRendererTest, RenderMatchesTheLibraryAndKeepsUncoveredPixels)
{
    ASSERT_EQ(Load(kFace), S_OK);
    RECT bounds;
    int one = 1;
    m_renderer->GetBounds(&bounds, &one);
    // A window twice as wide as the document's shape: the picture is centred with untouched
    // margins, which keep their exact value (clear black, the transparent colour most likely
    // to be mistaken for "no pixel").
    const int width = 400, height = 100;
    // The top byte runs opposite to the usual alpha: 0xFF is clear and 0 is opaque. The scale is
    // the smaller of 400 / 200 and 100 / 100, so the picture is 200 wide with margins of (400 -
    // 200) / 2 = 100.
    std::vector<DWORD> pixels(width * height, 0xFF000000);
    ASSERT_EQ(Render(pixels, width, height, bounds, 1), kRenderFinished);

    vector::VectorDocument reference;
    ASSERT_TRUE(reference.Read(kFace, std::strlen(kFace)));
    // Filled with the same value as pixels, or the margins neither renderer touches would count as
    // differences.
    std::vector<std::uint32_t> expected(width * height, 0xFF000000);
    vector::VectorRenderer renderer;
    renderer.Render(reference, {expected.data(), width, height, true},
                    vector::FitArea(reference.Bounds(), width, height, true));

    int different = 0;
    for (int i = 0; i < width * height; ++i) {
        // Each of the four bytes is compared by itself, so different counts channels, not pixels.
        // A gap of 2 levels is allowed for rounding.
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = (pixels[i] >> shift) & 0xFF, b = (expected[i] >> shift) & 0xFF;
            if (std::abs(a - b) > 2)
                ++different;
        }
    }
    EXPECT_EQ(different, 0);
    EXPECT_EQ(pixels[50 * width + 50], 0xFF000000u);   // left margin untouched
    // The knob's centre is at x = 50 in the document, plus the margin of 100.
    EXPECT_EQ(pixels[50 * width + 150] >> 24, 0u);     // the knob is opaque white
    EXPECT_EQ(pixels[50 * width + 150] & 0xFFFFFF, 0xFFFFFFu);
}

// The documents' renders share the library's renderer and its masks: each still draws what a
// renderer of its own draws, whichever rendered before it and at whatever size.
TEST_F(DocRendererTest, DocumentsRenderedInTurnDrawWhatEachDrawsAlone)
{
    // A square document with a see-through ellipse across the star, so its shape, coverage and
    // blending all differ from kFace.
    const char kStar[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 300">
  <g id="star"><path d="M150 10 L185 115 L295 115 L205 180 L240 290 L150 220 L60 290 L95 180 L5 115 L115 115 Z"
    fill="#c03020" fill-rule="evenodd"/><ellipse cx="150" cy="160" rx="140" ry="40" fill="#2040c0" opacity="0.5"/></g>
</svg>)svg";
    IWebDocRenderer* other = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_WebDocRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IWebDocRenderer,
                               reinterpret_cast<void**>(&other)),
              S_OK);
    ASSERT_EQ(other->Initialise(0), S_OK);
    ASSERT_EQ(other->LoadData(static_cast<unsigned>(std::strlen(kStar)), reinterpret_cast<const BYTE*>(kStar)), S_OK);
    ASSERT_EQ(other->LoadData(0, nullptr), S_OK);
    // Both documents are loaded before the first render, so both renderers are alive while they
    // take turns.
    ASSERT_EQ(Load(kFace), S_OK);

    // What a renderer of its own draws, for each document at each size.
    const auto alone = [](const char* text, int width, int height) {
        vector::VectorDocument document;
        EXPECT_TRUE(document.Read(text, std::strlen(text)));
        std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height, 0xFF000000);
        // A new renderer for each call, so nothing kept from an earlier render can reach the
        // reference picture.
        vector::VectorRenderer renderer;
        renderer.Render(document, {reinterpret_cast<std::uint32_t*>(pixels.data()), width, height, true},
                        vector::FitArea(document.Bounds(), width, height, true));
        return pixels;
    };
    // Unlike the fixture's Render, this sets no render area and takes one step, which must finish
    // the picture. The bounds given to RenderStep are those of the whole document.
    const auto render = [](IWebDocRenderer* renderer, int width, int height) {
        RECT bounds;
        int one = 1, zero = 0;
        renderer->GetBounds(&bounds, &one);
        std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height, 0xFF000000);
        int handle = 0;
        EXPECT_EQ(renderer->BeginRender(static_cast<unsigned short>(width), static_cast<unsigned short>(height), 257,
                                        pixels.data(), &handle),
                  S_OK);
        renderer->SetRenderOptions(handle, 1, 1, 0xFFFFFFFF);
        EXPECT_EQ(renderer->RenderStep(handle, 100, width * height, &bounds, &one, &zero, pixels.data()), kRenderFinished);
        renderer->EndRender(handle);
        return pixels;
    };
    // The sizes go down and up again between repeats, so a mask kept from a larger or smaller
    // render would show. Of the seven turns three repeat an earlier one: face at 400 x 100 twice,
    // star at 300 x 300 once.
    const struct {
        bool face;
        int width, height;
    } turns[] = {{true, 400, 100}, {false, 300, 300}, {true, 400, 100}, {false, 60, 60}, {true, 40, 10},
                 {false, 300, 300}, {true, 400, 100}};
    std::map<std::tuple<bool, int, int>, std::vector<DWORD>> first;
    for (const auto& turn : turns) {
        const std::vector<DWORD> drawn = render(turn.face ? m_renderer : other, turn.width, turn.height);
        // As the library draws it (the document's bounds pass through its units: within 2 levels)...
        const std::vector<DWORD> expected = alone(turn.face ? kFace : kStar, turn.width, turn.height);
        int different = 0;
        // The channels are cast to int before subtracting: as DWORD, 3 - 5 would wrap to a huge
        // number instead of giving -2.
        for (std::size_t i = 0; i < drawn.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                different += std::abs(int((drawn[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)) > 2;
        EXPECT_EQ(different, 0) << (turn.face ? "face " : "star ") << turn.width << " x " << turn.height;
        // ...and byte for byte as it drew the first time.
        const auto key = std::make_tuple(turn.face, turn.width, turn.height);
        // This check has no tolerance, unlike the one above: the same renderer, document and size
        // must repeat exactly, whatever was drawn in between.
        if (first.count(key))
            EXPECT_TRUE(first[key] == drawn) << (turn.face ? "face " : "star ") << turn.width << " x " << turn.height;
        else
            first[key] = drawn;
    }
    other->Release();
}

TEST_F(DocRendererTest, HiddenLayersAndStretchedAreas)
{
    ASSERT_EQ(Load(kFace), S_OK);
    // Only "off" stays visible, so any pixel changed below comes from the knob.
    m_renderer->SetLayerVisibility(L"background", kLayerHidden);
    m_renderer->SetLayerVisibility(L"over", kLayerHidden);
    // The left half of the document stretched over a square: only the knob, as an ellipse
    // twice as tall as wide... in a 100 x 100 target the knob's 60 units span 60 px across and
    // 60 px down.
    const RECT leftHalf = {0, 0, 100 * kDocUnitsPerUser, 100 * kDocUnitsPerUser};
    // The buffer starts as clear white and the knob is white too, so only the top byte shows what
    // was drawn: 0 where the knob covers, 0xFF elsewhere. At one pixel to a unit the knob covers x
    // 20 to 80, hence the checks at 22 and 85.
    std::vector<DWORD> pixels(100 * 100, 0xFFFFFFFF);
    ASSERT_EQ(Render(pixels, 100, 100, leftHalf, 0), kRenderFinished);
    EXPECT_EQ(pixels[50 * 100 + 50], 0x00FFFFFFu);  // the knob's centre
    EXPECT_EQ(pixels[50 * 100 + 85], 0xFFFFFFFFu);  // outside the knob, background hidden
    EXPECT_EQ(pixels[50 * 100 + 22] >> 24, 0u);     // just inside its left edge
}

TEST_F(DocRendererTest, BadRenderCallsFailInsteadOfSpinning)
{
    ASSERT_EQ(Load(kFace), S_OK);
    std::vector<DWORD> pixels(16, 0);
    int handle = 0, one = 1, zero = 0;
    RECT area = {0, 0, 100, 100};
    // Refused in turn: a width of 0, no pixel buffer, and a handle that BeginRender never gave
    // out, both for a step and for the end.
    EXPECT_TRUE(FAILED(m_renderer->BeginRender(0, 4, 257, pixels.data(), &handle)));
    EXPECT_TRUE(FAILED(m_renderer->BeginRender(4, 4, 257, nullptr, &handle)));
    EXPECT_TRUE(FAILED(m_renderer->RenderStep(12345, 100, 16, &area, &one, &zero, pixels.data())));
    EXPECT_TRUE(FAILED(m_renderer->EndRender(12345)));
    // The failed calls must leave the renderer usable, so a proper BeginRender still succeeds.
    ASSERT_EQ(m_renderer->BeginRender(4, 4, 257, pixels.data(), &handle), S_OK);
    const RECT empty = {5, 5, 5, 5};
    // A refused area does not end the render: the handle stays valid and still has to be given
    // back with EndRender.
    EXPECT_TRUE(FAILED(m_renderer->SetRenderArea(handle, &empty, 0)));
    EXPECT_EQ(m_renderer->EndRender(handle), S_OK);
}

}  // namespace
