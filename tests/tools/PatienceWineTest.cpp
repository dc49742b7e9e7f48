// The tests' wait on another process (tests/Patience.h) following real processes under Wine: a
// program idling with a window and its timers (tests/tools/patience_helper) is given up within
// two bounds, alone or on a crowded core; one computing on a core it shares with four busy loops
// is followed to the end.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/Patience.h"
#include "tests/StartProcess.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Four loops busy on one core of the test's own, as a machine with four times its cores of other
// work gives each process; they end with the object.
class BusyCore {
public:
    explicit BusyCore(DWORD_PTR core)
    {
        for (int i = 0; i < 4; ++i)
            loops_.emplace_back([this, core] {
                SetThreadAffinityMask(GetCurrentThread(), core);
                volatile unsigned long long spin = 0;
                while (!stop_)
                    ++spin;
            });
    }
    ~BusyCore()
    {
        stop_ = true;
        for (std::thread& loop : loops_)
            loop.join();
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

// The last core the test may run on.
DWORD_PTR OneCore()
{
    DWORD_PTR own = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &own, &system);
    DWORD_PTR core = 1;
    for (DWORD_PTR bit = 1; bit && bit <= own; bit <<= 1)
        if (own & bit)
            core = bit;
    return core;
}

// The helper program started in a mode, and ended with the object.
class Helper {
public:
    explicit Helper(const char* mode)
    {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, sizeof path);
        std::string command = path;
        command = "\"" + command.substr(0, command.find_last_of('\\') + 1) + "patience_helper.exe\" " + mode;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = bwtest::StartProcess(nullptr, &command[0], 0, nullptr, &startup, &process_) != FALSE;
    }
    ~Helper()
    {
        if (!started_)
            return;
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool Started() const { return started_; }
    HANDLE Handle() const { return process_.hProcess; }

    // Whether its window shows (it is up, at its timers or its work).
    bool Shown() const
    {
        Search search = {process_.dwProcessId, false};
        EnumWindows(Visible, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    struct Search {
        DWORD id;
        bool found;
    };
    static BOOL CALLBACK Visible(HWND window, LPARAM param)
    {
        auto* search = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == search->id && IsWindowVisible(window))
            search->found = true;
        return !search->found;
    }

    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
};

TEST(WaitFollowingProgress, GivesUpOnAProgramIdlingUnderWineAndFollowsOneAtWork)
{
    const struct {
        const char* mode;
        bool crowded;  // the helper on a core of four busy loops
        const char* verdict;
    } cases[] = {
        {"idle", false, "no progress over the bound"},
        {"idle", true, "no progress over the bound"},
        {"work", true, "still working, but past the cap"},
    };
    // The bound on no progress: longer than a few of the helper's slowest timer.
    const unsigned long bound = 5000;
    for (const auto& c : cases) {
        const std::string name = std::string(c.mode) + (c.crowded ? " on a crowded core" : "");
        Helper helper(c.mode);
        ASSERT_TRUE(helper.Started()) << name << ": the helper did not start (error " << GetLastError() << ")";
        std::string why;
        ASSERT_TRUE(bwtest::WaitFollowingProgress([&] { return helper.Shown(); }, {{helper.Handle()}, nullptr}, 60000,
                                                  nullptr, 50, &why))
            << name << ": no window of the helper: " << why;
        WaitForInputIdle(helper.Handle(), bwtest::Bound(60000));
        const DWORD_PTR core = OneCore();
        std::unique_ptr<BusyCore> busy;
        if (c.crowded) {
            ASSERT_TRUE(SetProcessAffinityMask(helper.Handle(), core)) << name << ": error " << GetLastError();
            busy = std::make_unique<BusyCore>(core);
        }
        // A wait for what never comes, capped at two bounds: an idle program is given up on before
        // the cap, a working one is followed up to it.
        const bool first = &c == cases;
        const bool came = bwtest::WaitFollowingProgress([] { return false; }, {{helper.Handle()}, nullptr, first},
                                                        bound, nullptr, 50, &why, 2);
        EXPECT_FALSE(came) << name;
        EXPECT_EQ(why.rfind(c.verdict, 0), 0u) << name << ": " << why;
        EXPECT_NE(why.find("patience helper: " + std::string(c.mode)), std::string::npos)
            << name << ": the helper's window is not told: " << why;
        // The first keeps a screenshot of the display (a BMP file), named in what it says.
        const std::string::size_type at = why.find("the screen then: ");
        EXPECT_EQ(at != std::string::npos, first) << name << ": " << why;
        if (at != std::string::npos) {
            const std::string path = why.substr(at + 17, why.find('\n', at) - at - 17);
            std::ifstream file(path, std::ios::binary);
            char magic[2] = {};
            file.read(magic, 2);
            EXPECT_TRUE(file && magic[0] == 'B' && magic[1] == 'M') << name << ": " << path;
            file.close();
            DeleteFileA(path.c_str());
        }
    }
}

}  // namespace
