/*
 * Gives the fuzz targets a scratch folder per process and, under libFuzzer, a processor-time limit
 * per input. The folder is made at first use and removed when static objects are destroyed at
 * exit. The budgets share one timer: the constructor arms it, the destructor disarms it, and a
 * signal handler aborts if it runs out.
 */
#include "tests/fuzz/FuzzTarget.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {

std::string TempFolder()
{
    static const std::string folder = [] {
        const fs::path path = fs::temp_directory_path() / ("bw-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path.string();
    }();
    return folder;
}

std::string ProgramPath(const std::string& nativePath)
{
    std::string text = nativePath;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

std::string WriteTempFile(const char* tag, const std::uint8_t* data, std::size_t size)
{
    const std::string path = TempFolder() + "/" + tag;
    // Truncating keeps the tail of a longer earlier input out of a shorter one with the same tag.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

#ifdef BW_LIBFUZZER
namespace {

timer_t g_cpuTimer;
long g_cpuSeconds = 10;

void OnCpuTimeout(int)
{
    // A signal handler may only make async-signal-safe calls, hence write() on a fixed buffer,
    // less its terminating zero.
    static const char message[] =
        "==bw-fuzz== CPU time-out: one input used more processor time than BW_FUZZ_CPU_TIMEOUT allows\n";
    (void)!::write(2, message, sizeof message - 1);
    // libFuzzer reports the abort as a deadly signal and keeps the input.
    std::abort();
}

// A timer on the processor time of the thread that runs the inputs, made once.
bool CpuTimerReady()
{
    static const bool ready = [] {
        // Text that is not a number parses as 0, which turns the bound off.
        if (const char* value = std::getenv("BW_FUZZ_CPU_TIMEOUT"))
            g_cpuSeconds = std::strtol(value, nullptr, 10);
        if (g_cpuSeconds <= 0)
            return false;
        struct sigaction action = {};
        action.sa_handler = OnCpuTimeout;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGXCPU, &action, nullptr) != 0)
            return false;
        struct sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGXCPU;
        return timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &g_cpuTimer) == 0;
    }();
    return ready;
}

}  // namespace

CpuBudget::CpuBudget()
{
    if (!CpuTimerReady())
        return;
    struct itimerspec limit = {};
    // With it_interval left zero the timer fires once; arming it again gives the next input the
    // full time.
    limit.it_value.tv_sec = g_cpuSeconds;
    timer_settime(g_cpuTimer, 0, &limit, nullptr);
}

CpuBudget::~CpuBudget()
{
    if (!CpuTimerReady())
        return;
    const struct itimerspec off = {};
    timer_settime(g_cpuTimer, 0, &off, nullptr);
}
#endif

namespace {
// The temporary folder goes with the process.
struct Cleanup {
    ~Cleanup()
    {
        std::error_code error;
        // The path is built anew because TempFolder's string, if first made after this object, is
        // already destroyed here. The error code keeps a failed removal from throwing out of the
        // destructor.
        fs::remove_all(fs::temp_directory_path() / ("bw-fuzz-" + std::to_string(::getpid())), error);
    }
} cleanup;
}  // namespace

}  // namespace fuzz
