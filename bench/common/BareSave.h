// The system calls of a durable save alone, with none of the program's own work: bytes already
// made go into a temporary beside the file, are flushed to the disk and renamed over the old
// file, in the order the program's file layer makes these calls. What a save costs above these
// is the program's; these are what the file system asks of any save that keeps the old file
// whole until the new one is on the disk.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

// The save's thread pattern: count pieces of work shared by the calling thread and up to seven
// helper threads, started once and kept (as the program keeps its disk helpers), each taking
// the next piece until none is left; returns when all are done.
inline void RunTogether(std::size_t count, const std::function<void(std::size_t)>& each) {
    struct Pool {
        std::mutex lock;
        std::condition_variable wake, done;
        const std::function<void()>* work = nullptr;
        std::size_t started = 0, wanted = 0, busy = 0;
        unsigned long round = 0;
    };
    // Never destroyed: the helpers wait on it until the process ends (a pool destroyed at the
    // exit would wait for them for ever).
    static Pool& pool = *new Pool;
    constexpr std::size_t kThreads = 8;
    std::atomic<std::size_t> next{0};
    const std::function<void()> work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) each(i);
    };
    const std::size_t helpers = count > 1 ? std::min(count, kThreads) - 1 : 0;
    if (helpers > 0) {
        std::lock_guard<std::mutex> guard(pool.lock);
        for (; pool.started < helpers; ++pool.started) {
            // A helper started now joins from the coming round on: the one it was started for.
            std::thread([seen = pool.round]() mutable {
                std::unique_lock<std::mutex> guard(pool.lock);
                for (;;) {
                    pool.wake.wait(guard, [&] { return pool.round != seen && pool.wanted > 0; });
                    seen = pool.round;
                    --pool.wanted;
                    const std::function<void()>& job = *pool.work;
                    guard.unlock();
                    job();
                    guard.lock();
                    if (--pool.busy == 0) pool.done.notify_all();
                }
            }).detach();
        }
        pool.work = &work;
        pool.wanted = pool.busy = helpers;
        ++pool.round;
    }
    if (helpers > 0) pool.wake.notify_all();
    work();
    if (helpers > 0) {
        std::unique_lock<std::mutex> guard(pool.lock);
        pool.done.wait(guard, [&] { return pool.busy == 0; });
        pool.work = nullptr;
    }
}

// A file's bytes as a save made them (empty when it cannot be read).
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One file: a new temporary, written, flushed, closed and renamed over the old file.
inline bool BareReplace(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".~bare";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

// A batch of files in one folder, as a batch commit makes them: every temporary written and
// held open, every one's data started on its way, each flushed and closed (and a journal written
// and flushed beside them) on the save's threads, each old file moved aside and each new one
// moved in (neither replacing an entry), the folder flushed, then the old files and the journal
// removed on the save's threads (by the calling thread alone for a few files).
inline bool BareBatch(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<int> fds;
    std::atomic<bool> ok{true};
    for (const auto& file : files) {
        const int fd = ::open((file.first + ".~bare").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || !WriteAll(fd, file.second)) ok = false;
        fds.push_back(fd);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    for (const int fd : fds)
        if (fd >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    const std::string journal = folder + "/.~bare-journal";
    RunTogether(fds.size() + 1, [&](std::size_t k) {
        if (k == fds.size()) {
            const int j = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (j < 0 || !WriteAll(j, std::string(64 * files.size(), 'j')) || ::fsync(j) != 0) ok = false;
            if (j >= 0) ::close(j);
            return;
        }
        if (fds[k] < 0) return;
        if (::fsync(fds[k]) != 0) ok = false;
        if (::close(fds[k]) != 0) ok = false;
    });
    for (const auto& file : files) {
        const std::string aside = file.first + ".~bare-old";
        if (::renameat2(AT_FDCWD, file.first.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0 ||
            ::renameat2(AT_FDCWD, (file.first + ".~bare").c_str(), AT_FDCWD, file.first.c_str(), RENAME_NOREPLACE) != 0)
            ok = false;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) ok = false;
    if (dir >= 0) ::close(dir);
    // (A few old files the calling thread removes alone, as the save does.)
    const auto remove = [&](std::size_t k) {
        const std::string gone = k == files.size() ? journal : files[k].first + ".~bare-old";
        if (::unlink(gone.c_str()) != 0) ok = false;
    };
    if (files.size() <= 16) {
        for (std::size_t k = 0; k <= files.size(); ++k) remove(k);
    } else {
        RunTogether(files.size() + 1, remove);
    }
    return ok;
}

}  // namespace bench
