// A file of the test process's own to write and read back, in the working folder, removed when
// it goes. Not std::tmpfile: that takes a name that is free when it looks and opens it after, so
// two test processes started together (Wine runs them side by side in one prefix, whose temporary
// folder they share) can be handed one file and read each other's bytes.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace test_support {

class ScratchFile {
public:
    ScratchFile()
    {
        static std::atomic<unsigned> made{0};
#ifdef _WIN32
        const long process = static_cast<long>(_getpid());
#else
        const long process = static_cast<long>(getpid());
#endif
        m_name = "bw_scratch_" + std::to_string(process) + "_" + std::to_string(made++) + ".tmp";
        m_file = std::fopen(m_name.c_str(), "w+b");
    }
    ~ScratchFile()
    {
        if (m_file)
            std::fclose(m_file);
        std::remove(m_name.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Open for writing and reading, at its start; null when it could not be made.
    std::FILE* get() const { return m_file; }

private:
    std::string m_name;
    std::FILE* m_file = nullptr;
};

}  // namespace test_support
