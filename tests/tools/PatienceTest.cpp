// The judge of the tests' waits on another process, fed looks on a clock of the test's own: what
// it decides does not hang on how busy the machine is.
#include <gtest/gtest.h>

#include "tests/Patience.h"

#include <functional>
#include <string>

namespace {

struct JudgeCase {
    const char* name;
    std::function<unsigned long long(unsigned long long seconds)> cpuMs;  // processor time so far
    std::function<std::string(unsigned long long seconds)> state;
    bwtest::ProgressJudge::Verdict verdict;  // the first one other than Waiting
    unsigned long long atSeconds;            // when it comes
};

// Half-second looks, a ten-second bound: a twentieth of it is 500 ms of processor time.
void Judge(const JudgeCase& c)
{
    bwtest::ProgressJudge judge(10000);
    for (unsigned long long ms = 0; ms <= 1000000; ms += 500) {
        bwtest::ProgressSample sample;
        sample.atMs = ms;
        sample.cpuMs = c.cpuMs(ms / 1000);
        sample.state = c.state(ms / 1000);
        const auto verdict = judge.Look(sample);
        if (verdict != bwtest::ProgressJudge::Waiting) {
            EXPECT_EQ(verdict, c.verdict) << c.name << ": " << judge.Why();
            EXPECT_EQ(ms, c.atSeconds * 1000) << c.name << ": " << judge.Why();
            return;
        }
    }
    ADD_FAILURE() << c.name << ": never ended";
}

TEST(ProgressJudge, GivesUpOnlyWhenTheWatchedStopWorking)
{
    const auto same = [](unsigned long long) { return std::string("same"); };
    const JudgeCase cases[] = {
        {"idle: the bound", [](unsigned long long) { return 0ull; }, same, bwtest::ProgressJudge::Stalled, 10},
        {"a program idling under Wine (its timers: 2.7 % of a core) is no progress",
         [](unsigned long long s) { return s * 27; }, same, bwtest::ProgressJudge::Stalled, 10},
        {"crowded out to a ninth of a core but working: the cap, three bounds",
         [](unsigned long long s) { return s * 111; }, same, bwtest::ProgressJudge::Capped, 30},
        {"the bound counts from the last progress", [](unsigned long long s) { return (s < 20 ? s : 20) * 1000; }, same,
         bwtest::ProgressJudge::Stalled, 30},
        {"windows changing are progress", [](unsigned long long) { return 0ull; },
         [](unsigned long long s) { return std::to_string(s < 15 ? s / 5 : 3); }, bwtest::ProgressJudge::Stalled, 25},
        {"processor time going back (a process gone) is no progress",
         [](unsigned long long s) { return s < 15 ? s * 1000 : 0ull; }, same, bwtest::ProgressJudge::Stalled, 15},
    };
    for (const JudgeCase& c : cases)
        Judge(c);
}

TEST(ProgressJudge, SaysWhatItSaw)
{
    bwtest::ProgressJudge judge(1000);
    bwtest::ProgressSample sample;
    EXPECT_EQ(judge.Look(sample), bwtest::ProgressJudge::Waiting);
    sample.atMs = 1000;
    sample.cpuMs = 30;
    ASSERT_EQ(judge.Look(sample), bwtest::ProgressJudge::Stalled);
    EXPECT_NE(judge.Why().find("no progress over the bound of 1000 ms"), std::string::npos) << judge.Why();
    EXPECT_NE(judge.Why().find("30 ms of processor time in the last 1000 ms"), std::string::npos) << judge.Why();
}

}  // namespace
