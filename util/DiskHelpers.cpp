// The helper threads of the batch commits: a commit's flushes and removals each mostly wait for
// the disk, and waits that overlap cost about one (several flushes in flight share the device's
// cache flush or the journal's commit, where one after the other pays for one each).
#include "util/FileLayerDisk.h"

#include "util/FilePlatform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace FileSystem {

namespace {
// Eight: the more flushes are in flight together, the more of them share one cache flush of
// the device, which saves processor time as well as waiting (a bar of 40 files took about 9 %
// less of it to save with eight than with four, and more with one alone).
constexpr std::size_t kDiskThreads = 8;

// The helper threads of the commits, started once and kept: starting a thread costs more
// than many of the flushes it waits for (under Wine most of all), and a commit used to start
// up to six. One commit uses them at a time; another one meanwhile works on its own thread.
// Never destroyed: the helpers wait on it until the process ends.
struct DiskHelpers {
    std::mutex inUse;  // held by the commit whose work the helpers do
    std::mutex lock;   // guards what follows
    std::condition_variable wake, done;
    const std::function<void()>* work = nullptr;
    unsigned long round = 0;  // counts the works handed out
    std::size_t wanted = 0;   // helpers the current work still waits for to join
    std::size_t busy = 0;     // helpers of the current work not yet through
    std::size_t started = 0;
    unsigned long process = 0;  // whose threads they are
};

DiskHelpers& Helpers() {
    static std::atomic<DiskHelpers*> current{nullptr};
    const unsigned long process = CurrentProcessId();
    DiskHelpers* helpers = current.load();
    // A child process made by fork has none of its parent's threads: it starts its own.
    while (!helpers || helpers->process != process) {
        DiskHelpers* made = new DiskHelpers;
        made->process = process;
        if (current.compare_exchange_strong(helpers, made))
            return *made;
        delete made;  // another thread's came first: helpers holds it now
    }
    return *helpers;
}

void HelperLoop(DiskHelpers& helpers) {
    unsigned long seen = 0;
    std::unique_lock<std::mutex> guard(helpers.lock);
    for (;;) {
        helpers.wake.wait(guard, [&] { return helpers.round != seen && helpers.wanted > 0; });
        seen = helpers.round;
        --helpers.wanted;
        const std::function<void()>& work = *helpers.work;
        guard.unlock();
        work();
        guard.lock();
        if (--helpers.busy == 0)
            helpers.done.notify_all();
    }
}
}  // namespace

void RunTogether(std::size_t count, const std::function<void(std::size_t)>& each) {
    std::atomic<std::size_t> next{0};
    const std::function<void()> work = [&]() {
        for (std::size_t i; (i = next.fetch_add(1)) < count;)
            each(i);
    };
    DiskHelpers& helpers = Helpers();
    std::unique_lock<std::mutex> use(helpers.inUse, std::defer_lock);
    std::size_t wanted = std::min(count, kDiskThreads);
    wanted = wanted > 1 && use.try_lock() ? wanted - 1 : 0;
    if (wanted > 0) {
        std::lock_guard<std::mutex> guard(helpers.lock);
        for (; helpers.started < wanted; ++helpers.started) {
            try {
                std::thread(HelperLoop, std::ref(helpers)).detach();
            } catch (const std::system_error&) {
                break;  // fewer helpers: the work is the same, only less of it overlaps
            }
        }
        wanted = std::min(wanted, helpers.started);
        for (std::size_t t = 0; t < wanted; ++t)
            Faults().Done("thread", CString(), CString());
        helpers.work = &work;
        helpers.wanted = helpers.busy = wanted;
        ++helpers.round;
    }
    if (wanted > 0)
        helpers.wake.notify_all();
    work();
    if (wanted > 0) {
        std::unique_lock<std::mutex> guard(helpers.lock);
        helpers.done.wait(guard, [&] { return helpers.busy == 0; });
        helpers.work = nullptr;
    }
}

}  // namespace FileSystem
