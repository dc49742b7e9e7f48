// The text position from the Text panel to the picture, through the program's own path: the
// record holds the nudge in engine units as the panel writes it, the template handler hands it
// to the real engine, and the preview window renders the design. A navigation bar's button and
// a single button, moved by whole and half pixels across and down: the letters move that far
// and stay drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "components/stylekit/StyleKitInterfaces.h"
#include "document/OperationsManager.h"
#include "document/RenderRequest.h"
#include "document/TemplateCOM.h"
#include "document/TemplateHandler.h"
#include "document/TemplateWnd.h"
#include "tests/opsmanager/FakeOperationsServices.h"

namespace {

HRESULT CreateFromDll(IStyleKitEngine** engine)
{
    static HMODULE module = nullptr;
    if (!module) {
        const char* dist = std::getenv("BW_DIST");
        module = LoadLibraryA((std::string(dist ? dist : ".") + "\\dlls\\stylekit.dll").c_str());
    }
    if (!module)
        return E_FAIL;
    auto get = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(CLSID_StyleKitEngine, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return E_FAIL;
    const HRESULT result = factory->CreateInstance(nullptr, IID_IStyleKitEngine, reinterpret_cast<void**>(engine));
    factory->Release();
    return result;
}

CString Library(const char* relative)
{
    const char* source = std::getenv("BW_SOURCE");
    return CString((std::string(source ? source : ".") + "\\resources\\root\\TWTemplates\\" + relative).c_str());
}

// A rendered design, top-down, 0xTTRRGGBB as the preview holds it.
struct Frame {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
};

// Where the letters are: the pixels that differ from the same design with its text moved out of
// sight, and how many they are.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1;
    int count = 0;
};

int Distance(DWORD a, DWORD b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

Ink InkOf(const Frame& drawn, const Frame& bare)
{
    Ink ink;
    ink.left = drawn.width;
    ink.top = drawn.height;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const size_t i = static_cast<size_t>(y) * drawn.width + x;
            if (Distance(drawn.pixels[i], bare.pixels[i]) < 96)
                continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

class TextPosition : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        CTemplateCOM::SetEngineFactory(&CreateFromDll);
        parentWindow = ::CreateWindowExA(0, "STATIC", "preview host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                                         nullptr, ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, parentWindow);
        services.record.SetVersion(2.0);
        manager = new COperationsManager(CWnd::FromHandle(parentWindow));
        ASSERT_TRUE(manager->Init());
    }
    void TearDown() override
    {
        delete manager;
        if (parentWindow)
            ::DestroyWindow(parentWindow);
        CTemplateCOM::SetEngineFactory(nullptr);
        CoUninitialize();
    }

    // The Text panel's way: the pixels the user typed, in engine units on the record, then the
    // font change that carries the position to the engine.
    Frame RenderAt(double pixelsX, double pixelsY)
    {
        COptions& record = services.record;
        record.SetTextNudgeX(static_cast<int>(record.PixelsToUnits(pixelsX)), 0);
        record.SetTextNudgeY(static_cast<int>(record.PixelsToUnits(pixelsY)), 0);
        manager->NotifyFontChanged(&record, 0, 0x40, 0);
        Frame frame;
        if (RenderPreview(0, kRenderPageRefresh | kRenderNoShadow) != 1)
            return frame;
        int width = 0, height = 0;
        GetPreviewSize(&width, &height);
        const std::uint32_t* pixels = GetPreviewPixels();
        if (!pixels || width <= 0 || height <= 0)
            return frame;
        frame.width = width;
        frame.height = height;
        frame.pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)  // the buffer runs bottom-up
            std::copy_n(pixels + static_cast<size_t>(height - 1 - y) * width, width,
                        frame.pixels.begin() + static_cast<size_t>(y) * width);
        return frame;
    }

    void ExpectTextFollowsThePosition(const char* templateFile)
    {
        SCOPED_TRACE(templateFile);
        ASSERT_TRUE(manager->OpenDocument(Library(templateFile), 1, 1));
        COptions& record = services.record;
        record.SetShadowOn(0);
        record.SetStoryText("HOME", 0);
        manager->NotifyTextChanged(&record, 0, 0);

        const Frame bare = RenderAt(0, 3000);  // the letters far below the page
        const Frame home = RenderAt(0, 0);
        ASSERT_GT(home.width, 0);
        ASSERT_EQ(bare.width, home.width);
        ASSERT_EQ(bare.height, home.height);
        const Ink at0 = InkOf(home, bare);
        ASSERT_GT(at0.count, 20) << "no letters at position 0";

        const double moves[] = {0.5, -0.5, 1, -1, 10, -10};
        for (int axis = 0; axis < 2; ++axis)
            for (double move : moves) {
                SCOPED_TRACE(std::string(axis == 0 ? "across " : "down ") + std::to_string(move));
                const Frame frame = axis == 0 ? RenderAt(move, 0) : RenderAt(0, move);
                ASSERT_EQ(frame.width, home.width) << "the position changes the size";
                ASSERT_EQ(frame.height, home.height) << "the position changes the size";
                const Ink ink = InkOf(frame, bare);
                // Over a glossy face part of the letters meets a lighter band: half of them at least.
                EXPECT_GE(ink.count * 2, at0.count) << "the letters are gone";
                const int moved[2][2] = {{ink.left - at0.left, ink.right - at0.right},
                                         {ink.top - at0.top, ink.bottom - at0.bottom}};
                for (int edge = 0; edge < 2; ++edge)
                    EXPECT_LE(std::abs(moved[axis][edge] - move), 1.0)
                        << (edge ? "far" : "near") << " edge moved " << moved[axis][edge];
                for (int edge = 0; edge < 2; ++edge)
                    EXPECT_LE(std::abs(moved[1 - axis][edge]), 1) << "moved the other way";
            }
        EXPECT_TRUE(services.internalErrors.empty());
    }

    FakeOperationsServices services;
    HWND parentWindow = nullptr;
    COperationsManager* manager = nullptr;
};

TEST_F(TextPosition, MovesTheTextOfABarButtonAndASingleButtonAsFarAsAsked)
{
    ExpectTextFollowsThePosition("NavBars\\Clean Tabs_hnavbar_off.kiq");
    ExpectTextFollowsThePosition("Buttons\\Glossy Blue_button.kiq");
}

}  // namespace
