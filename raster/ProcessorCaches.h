// What the processor's caches hold, as the system reports it: for choices of block sizes that
// depend on the machine rather than on a constant tuned on one.
#pragma once

#include <cstddef>

// The second-level cache of one core, in bytes; 0 when the system does not say.
std::size_t ProcessorSecondLevelCacheBytes();
