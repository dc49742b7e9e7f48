// Keys as a user presses them (SendInput), for the tests that drive the program under Wine.
#pragma once

#include <windows.h>

#include <vector>

#include "tests/e2e/ProgramProcess.h"

namespace e2e {

// Each key pressed and let go in turn, in one batch, with the modifier (Shift, Ctrl, Alt) held
// around them all when one is given; then the program settled.
inline void PressKeys(HANDLE process, HWND window, const std::vector<WORD>& keys, WORD modifier = 0)
{
    std::vector<INPUT> inputs;
    const auto add = [&](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (modifier)
        add(modifier, false);
    for (WORD key : keys) {
        add(key, false);
        add(key, true);
    }
    if (modifier)
        add(modifier, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Settle(process, window);
}

}  // namespace e2e
