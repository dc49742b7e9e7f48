// Waiting in tests for what another process, another thread or the window system does: always
// until the event itself, never for a fixed time, and within a bound that the run's patience
// stretches. BW_TEST_PATIENCE (a whole number, 1 when unset) is above 1 where everything runs
// far slower than usual, as under an emulator.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace bwtest {

// How many times the usual bounds on waiting this run allows.
inline unsigned Patience()
{
    const char* value = std::getenv("BW_TEST_PATIENCE");
    const long factor = value ? std::strtol(value, nullptr, 10) : 1;
    return factor >= 1 && factor <= 100 ? static_cast<unsigned>(factor) : 1;
}

// A bound on waiting, given in milliseconds for a machine at its usual speed, for this run.
inline unsigned long Bound(unsigned long milliseconds) { return milliseconds * Patience(); }

// Checks the condition until it holds or the bound (times the patience) passes, resting
// stepMilliseconds between checks; before each check, between() lets the waiting side take
// what came meanwhile (a window's messages, say). Answers whether the condition held.
inline bool WaitUntil(const std::function<bool()>& condition, unsigned long milliseconds,
                      const std::function<void()>& between = nullptr, unsigned stepMilliseconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Bound(milliseconds));
    for (;;) {
        if (between)
            between();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMilliseconds));
    }
}

}  // namespace bwtest
