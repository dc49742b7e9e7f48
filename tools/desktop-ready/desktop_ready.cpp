// desktop_ready: makes a small window, shows it and returns once the window system has shown and
// painted it: exit code 0. The prefix is then up (its server, its services and the desktop that
// shows windows), and a program started next finds it so. Exit code 1, with the reason, when no
// window can be made or shown (no display, say). It has no time bound of its own: whoever starts
// it watches its progress (tools/prefix-up).
#include <windows.h>

#include <cstdio>

namespace {

bool painted = false;

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        painted = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Answer;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DesktopReady";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassA(&windowClass)) {
        std::fprintf(stderr, "desktop_ready: the window class could not be registered (error %lu)\n", GetLastError());
        return 1;
    }
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "desktop ready", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        std::fprintf(stderr, "desktop_ready: no window could be made (error %lu)\n", GetLastError());
        return 1;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    // Painted once and shown: a WM_NULL sent to itself goes through the window system too.
    MSG message;
    while (!(painted && IsWindowVisible(window))) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            std::fprintf(stderr, "desktop_ready: the window's messages ended before it showed\n");
            return 1;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DestroyWindow(window);
    std::printf("desktop_ready: a window was made and shown\n");
    return 0;
}
