// Waiting in tests for what another process, another thread or the window system does: always
// until the event itself, never for a fixed time, and within a bound that the run's patience
// stretches. BW_TEST_PATIENCE (a whole number, 1 when unset) is above 1 where everything runs
// far slower than usual, as under an emulator.
//
// A wait on another process counts the bound from its last sign of progress rather than from its
// start (WaitFollowingProgress): on a machine busy with other work a program takes many times as
// long as on an idle one, yet keeps using processor time, and that is told apart from a program
// that waits for nothing any more, whose timers and window keep it ticking over at a small share
// of a core.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
// For a wait on another process, WaitFollowingProgress.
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

// One look at the processes a wait follows.
struct ProgressSample {
    unsigned long long atMs = 0;   // on the wait's own clock
    unsigned long long cpuMs = 0;  // processor time the processes used so far, all together
    std::string state;             // what else they show (windows, files); any change is progress
};

// Tells from the looks at the watched processes whether a wait should go on. It gives up
// (Stalled) once, over a whole bound, their state did not change and they used less than a
// twentieth of the bound in processor time (kIdleShare); one that keeps working without ever
// getting there is given up at the cap (capFactor bounds from the first look: Capped).
//
// The share tells working from waiting, not fast from slow. Waiting under Wine is not free; idle,
// measured over 20 to 30 s on an 8-core machine under a load of 13 to 14 (processor time of the
// program / of its Wine server, in a share of one core):
//   the program on its start page, 64-bit                                  0.5 % / 1.7 %
//   a window with a blinking caret, timers of 100 ms, 250 ms, 1 s, 64-bit   0.7 % / 1.7 %
//   the same, 32-bit under the emulator (the prefix's services 0.3 % more)  1.1 % / 1.3 %
//   the same with a 40 ms timer too (tests/tools/patience_helper), 64-bit   1.4 % / 1.9 %
// (A test's wait sees the program and the processes it started; the shell's, tools/progress.sh,
// every process of the prefix, its server among them.)
// That share does not grow with the machine's other work: it is what the timers cost, not time
// spent waiting for a core. A working process takes whatever share of a core it is given: beside
// four busy loops a core a fifth of one, beside eight a ninth (the helper at work on a core of
// four busy loops of the test's, on that machine: 9 to 10 %). A twentieth lies between the two,
// with room on either side.
class ProgressJudge {
public:
    enum Verdict { Waiting, Stalled, Capped };

    // Processes that used less than one kIdleShare-th of a bound in it did no work.
    static constexpr unsigned kIdleShare = 20;
    // How many bounds a wait follows a process that keeps working.
    static constexpr unsigned kCapFactor = 3;

    explicit ProgressJudge(unsigned long long boundMs, unsigned capFactor = kCapFactor)
        : boundMs_(boundMs ? boundMs : 1), capMs_(boundMs_ * (capFactor ? capFactor : 1))
    {
    }

    Verdict Look(const ProgressSample& sample);

    // What the last verdict rests on, in words for a test's failure message.
    const std::string& Why() const { return why_; }

    unsigned long long BoundMs() const { return boundMs_; }

private:
    unsigned long long boundMs_, capMs_;
    std::deque<ProgressSample> window_;  // the looks of the last bound, and the one just before
    bool started_ = false;
    unsigned long long firstAt_ = 0, changedAt_ = 0;
    std::string lastState_, why_;
};

#ifdef _WIN32
// The processes a wait follows (process handles, with at least PROCESS_QUERY_LIMITED_INFORMATION
// access) together with every process they started, and more of their state where a caller can
// tell it (the size of a file they write, say); their windows always count. The test's own
// process may be one of them (a wait on its other threads): the waiting thread's time is then left
// out.
struct Watched {
    std::vector<void*> processes;
    std::function<std::string()> state;
    bool screenshot = true;  // a wait given up keeps a screenshot of the display
};

// Checks the condition every stepMilliseconds (between() first, as in WaitUntil) until it holds:
// true. False once the watched processes made no progress for the bound (milliseconds times the
// patience; see ProgressJudge) or capFactor bounds passed; why then says which, with the figures, the
// windows the processes showed and where a screenshot of the display was kept (the folder
// BW_TEST_SCREENSHOTS names, else the working folder), and the same goes to the standard error.
bool WaitFollowingProgress(const std::function<bool()>& condition, const Watched& watched,
                           unsigned long milliseconds, const std::function<void()>& between = nullptr,
                           unsigned stepMilliseconds = 10, std::string* why = nullptr,
                           unsigned capFactor = ProgressJudge::kCapFactor);

// The processor time, in milliseconds, the processes and those they started used so far.
unsigned long long ProcessorMilliseconds(const std::vector<void*>& processes);

// The visible top-level windows of the processes, in words (handle, title, size): a change in
// them is progress.
std::string WindowsState(const std::vector<void*>& processes);
#endif

}  // namespace bwtest
