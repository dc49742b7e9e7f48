// patience_helper idle|work: a program for the tests of the waits on another process.
//   idle: a window with an edit box holding the focus (its caret blinks) and timers of a few
//         rates, answering its messages and doing nothing else, as a program waiting for its user.
//   work: the same window, computing without end between its messages, as a program at work
//         that shows nothing new.
// It runs until it is ended.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

volatile unsigned long long sink = 0;

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        ++sink;
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool work = argc > 1 && std::strcmp(argv[1], "work") == 0;
    if (argc < 2 || (!work && std::strcmp(argv[1], "idle") != 0)) {
        std::fprintf(stderr, "usage: patience_helper idle|work\n");
        return 2;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Answer;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PatienceHelper";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, work ? "patience helper: work" : "patience helper: idle",
                                  WS_OVERLAPPEDWINDOW, 40, 40, 320, 200, nullptr, nullptr, windowClass.hInstance,
                                  nullptr);
    if (!window) {
        std::fprintf(stderr, "patience_helper: no window (error %lu)\n", GetLastError());
        return 1;
    }
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "waiting", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, window,
                                nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetFocus(edit);
    // A fast one as of an animation or a hover, slower ones as of a status or a check.
    const UINT rates[] = {40, 100, 250, 1000};
    for (UINT i = 0; i < sizeof rates / sizeof rates[0]; ++i)
        SetTimer(window, i + 1, rates[i], nullptr);
    MSG message;
    for (;;) {
        if (work) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT)
                    return 0;
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            for (int i = 0; i < 1000000; ++i)
                sink = sink * 6364136223846793005ull + 1442695040888963407ull;
        } else {
            const BOOL got = GetMessageA(&message, nullptr, 0, 0);
            if (got <= 0)
                return 0;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}
