// Keys as a user presses them (SendInput), for the tests that drive the program under Wine.
#pragma once

#include <windows.h>

#include <vector>

#include "tests/e2e/ProgramProcess.h"

namespace e2e {

// Each key pressed and let go in turn, with the modifier (Shift, Ctrl, Alt) held around them all
// when one is given; the last held long enough to repeat once when lastRepeats (as a key does
// whose release comes late on a busy machine).
inline std::vector<INPUT> KeyStrokes(const std::vector<WORD>& keys, WORD modifier = 0, bool lastRepeats = false)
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
    for (size_t at = 0; at < keys.size(); ++at) {
        add(keys[at], false);
        if (lastRepeats && at + 1 == keys.size())
            add(keys[at], false);
        add(keys[at], true);
    }
    if (modifier)
        add(modifier, true);
    return inputs;
}

// The keys sent in one batch, as a quick user types them (each comes in before the program has
// taken the one before); then the program settled.
inline void PressKeys(HANDLE process, HWND window, const std::vector<WORD>& keys, WORD modifier = 0, bool lastRepeats = false)
{
    std::vector<INPUT> inputs = KeyStrokes(keys, modifier, lastRepeats);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Settle(process, window);
}

}  // namespace e2e
