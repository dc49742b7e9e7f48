// The system calls of a durable save alone, with none of the program's own work: bytes already
// made go into a temporary beside the file, are flushed to the disk and renamed over the old
// file, in the order the program's file layer makes these calls. What a save costs above these
// is the program's; these are what the file system asks of any save that keeps the old file
// whole until the new one is on the disk.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace bench {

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
// held open, every one's data started on its way, each flushed and closed, a journal written
// and flushed, each old file moved aside and each new one moved in (neither replacing an
// entry), the folder flushed, then the old files and the journal removed. One thread.
inline bool BareBatch(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<int> fds;
    bool ok = true;
    for (const auto& file : files) {
        const int fd = ::open((file.first + ".~bare").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ok = fd >= 0 && WriteAll(fd, file.second) && ok;
        fds.push_back(fd);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    for (const int fd : fds)
        if (fd >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    for (const int fd : fds) {
        if (fd < 0) continue;
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
    }
    const std::string journal = folder + "/.~bare-journal";
    const int j = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ok = j >= 0 && WriteAll(j, std::string(64 * files.size(), 'j')) && ::fsync(j) == 0 && ok;
    if (j >= 0) ::close(j);
    for (const auto& file : files) {
        const std::string aside = file.first + ".~bare-old";
        ok = ::renameat2(AT_FDCWD, file.first.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0 && ok;
        ok = ::renameat2(AT_FDCWD, (file.first + ".~bare").c_str(), AT_FDCWD, file.first.c_str(), RENAME_NOREPLACE) ==
                 0 &&
             ok;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && ::fsync(dir) == 0 && ok;
    if (dir >= 0) ::close(dir);
    for (const auto& file : files) ok = ::unlink((file.first + ".~bare-old").c_str()) == 0 && ok;
    ok = ::unlink(journal.c_str()) == 0 && ok;
    return ok;
}

}  // namespace bench
