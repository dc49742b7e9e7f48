/*
 * Asks the system for a level-2 cache size, through the processor-information list on Windows and
 * sysconf where it knows the name, and answers 0 on every path that obtains none.
 */
#include "raster/ProcessorCaches.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <unistd.h>
#endif

std::size_t ProcessorSecondLevelCacheBytes() {
#if defined(_WIN32)
    DWORD bytes = 0;
    // Called with no buffer, the function should fail and leave the byte count it needs; any other
    // outcome gives nothing to size the list by.
    if (GetLogicalProcessorInformation(nullptr, &bytes) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0)
        return 0;
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> facts(bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
    bytes = static_cast<DWORD>(facts.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(facts.data(), &bytes)) return 0;
    // Counts what the second call wrote, so the spare element from the + 1 is not read.
    const std::size_t count = bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION);
    for (std::size_t i = 0; i < count; ++i) {
        const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& fact = facts[i];
        if (fact.Relationship == RelationCache && fact.Cache.Level == 2 &&
            (fact.Cache.Type == CacheUnified || fact.Cache.Type == CacheData))
            return fact.Cache.Size;
    }
    return 0;
#elif defined(_SC_LEVEL2_CACHE_SIZE)
    const long bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
#else
    return 0;
#endif
}
