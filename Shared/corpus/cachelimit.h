#pragma once
// The size of a corpus's memory cache of text contents, chosen from the machine's memory.
#include <cstdint>

/// The limit in bytes for a machine with `total` bytes of physical memory of which `available` are
/// free. Small machines (total at most 800 MiB) get 30, 64 or 80 MiB by their total; others get 150
/// to 350 MiB by available memory, and with `largeSteps` (the corpus program) up to 4 GiB.
uint64_t zCorpusCacheLimit(uint64_t total, uint64_t available, bool largeSteps);

/// The same for this machine now.
uint64_t zCorpusCacheLimitHere(bool largeSteps);
