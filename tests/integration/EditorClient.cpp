// A second editor process for the integration tests: it creates the module's class through COM
// on its own thread and window, as an editor does, and makes one InsertNew request.
//   EditorClient DOCPATH OUTPUT [FAKE_LOG [STARTED_EVENT HOLD_EVENT [-]]]
// FAKE_LOG, STARTED_EVENT and HOLD_EVENT become the stand-in program's BW_FAKE_LOG,
// BW_FAKE_STARTED and BW_FAKE_HOLD; a last "-" has it write no result, as when the user has not
// saved yet. OUTPUT receives what the request answered:
//   hr=<HRESULT in hex>
//   retval=<pbRetVal>
//   error=<the error information's description>
//   box=<title> | <texts>     one line per box that came up (each answered with OK)
#include "integration/Tw3Interface.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace integration;

namespace {

std::vector<std::string> g_boxes;

std::string Narrow(const wchar_t* text)
{
    char buffer[4096] = {};
    if (text)
        WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    if (text[0])
        *reinterpret_cast<std::string*>(texts) += std::string(" | ") + text;
    return TRUE;
}

// Boxes on this thread are recorded and answered, so that a refusal cannot keep the process.
LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        char text[1024] = {};
        GetWindowTextA(call->hwnd, text, sizeof text);
        std::string line = text;
        EnumChildWindows(call->hwnd, CollectText, reinterpret_cast<LPARAM>(&line));
        g_boxes.push_back(line);
        PostMessageA(call->hwnd, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BSTR Wide(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    return SysAllocString(wide.c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (__argc < 3)
        return 2;
    const char* environment[] = {"BW_FAKE_LOG", "BW_FAKE_STARTED", "BW_FAKE_HOLD"};
    for (int i = 0; i < 3; ++i)
        SetEnvironmentVariableA(environment[i], __argc > 3 + i ? __argv[3 + i] : nullptr);
    const bool noResult = __argc > 6 && std::string(__argv[6]) == "-";
    SetEnvironmentVariableA("BW_FAKE_RESULT", noResult ? nullptr : "LiveHTML=\"<b>client</b>\"\\n");
    SetEnvironmentVariableA("BW_FAKE_POST", nullptr);

    CoInitialize(nullptr);
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AnswerBoxes, nullptr, GetCurrentThreadId());
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "FrontPageExplorerWindow40";
    RegisterClassA(&windowClass);
    HWND editor = CreateWindowA(windowClass.lpszClassName, "second editor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, instance, nullptr);

    HRESULT hr = E_UNEXPECTED;
    long result = 99;
    std::string error;
    IHotDogQuorBarwright* object = nullptr;
    if (editor && SUCCEEDED(CoCreateInstance(CLSID_QuorBarwrightHDInterface, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IHotDogQuorBarwright, reinterpret_cast<void**>(&object)))) {
        BSTR name = Wide("Quor Bar Wright FrontPage Add-in");
        object->put_appName(name);
        SysFreeString(name);
        BSTR document = Wide(__argv[1]);
        object->put_DocPath(document);
        SysFreeString(document);
        hr = object->InsertNew(&result);
        IErrorInfo* info = nullptr;
        if (FAILED(hr) && GetErrorInfo(0, &info) == S_OK && info) {
            BSTR description = nullptr;
            info->GetDescription(&description);
            error = Narrow(description);
            SysFreeString(description);
            info->Release();
        }
        object->Release();
    }

    if (std::FILE* output = std::fopen(__argv[2], "wb")) {
        std::fprintf(output, "hr=%08lx\nretval=%ld\nerror=%s\n", static_cast<unsigned long>(hr), result, error.c_str());
        for (const std::string& box : g_boxes)
            std::fprintf(output, "box=%s\n", box.c_str());
        std::fclose(output);
    }
    if (editor)
        DestroyWindow(editor);
    UnhookWindowsHookEx(hook);
    CoUninitialize();
    return 0;
}
