// The files a replacing write makes only while it runs, looked for where a test wants none left:
// a writer's temporary ("<target>.~tmp<process>-<count>"), a file a batch set aside
// ("<target>.~old<process>-<count>") and a staged copy ("<target>.~new..."), whatever follows the
// marker. Each answers the names it found separated by blanks, "" when there is none, so that a
// failed expectation shows them.
#pragma once

#include <string>

#include "framework/core/CString.h"
#include "util/FileSystem.h"

namespace test_support {

inline bool IsWriterTemporaryName(const std::string& name, const std::string& owner = std::string())
{
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* marker : {".~tmp", ".~old", ".~new"}) {
        const std::size_t at = lower.find(marker);
        if (at == std::string::npos)
            continue;
        if (owner.empty())
            return true;
        std::string head = owner;
        for (char& c : head)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (lower.compare(0, at, head) == 0)
            return true;
    }
    return false;
}

namespace detail {
inline std::string Leftovers(const std::string& folder, const std::string& owner)
{
    std::string found;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First((folder + "\\*").c_str(), name, status); more; more = finder.Next(name, status)) {
        if (IsWriterTemporaryName(name.GetString(), owner))
            found += (found.empty() ? "" : " ") + std::string(name.GetString());
    }
    return found;
}
}  // namespace detail

// The temporaries of writes of one file (a program path; the file need not exist), beside it.
inline std::string WriterLeftoversOf(const char* target)
{
    std::string path = target;
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return detail::Leftovers(".", path);
    return detail::Leftovers(path.substr(0, slash), path.substr(slash + 1));
}

// Every writer's temporary in a folder (a program path).
inline std::string WriterLeftoversIn(const char* folder)
{
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return detail::Leftovers(path, std::string());
}

}  // namespace test_support
