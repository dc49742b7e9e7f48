// The pointer as the hardware would move it, for the tests that drive windows through the
// system's input queue: the input for a client point of a window, and sending it.
#pragma once

#include <windows.h>

namespace test_support {

// The pointer's input for a client point of window (with buttons, the button goes down or up
// there).
inline INPUT PointerInput(HWND window, int x, int y, DWORD buttons)
{
    POINT point = {x, y};
    ::ClientToScreen(window, &point);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = ::MulDiv(point.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = ::MulDiv(point.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    return input;
}

inline void SendPointer(HWND window, int x, int y, DWORD buttons = 0)
{
    INPUT input = PointerInput(window, x, y, buttons);
    ::SendInput(1, &input, sizeof input);
}

}  // namespace test_support
