/*
 * Picks a cache size from fixed steps, testing thresholds from one end so that the first match
 * wins. Total memory decides alone up to 800 MiB; above that, available memory does.
 */
#include "Shared/corpus/cachelimit.h"

#include "platform/machinememory.h"

namespace {
constexpr uint64_t MiB = 1048576;
}

uint64_t zCorpusCacheLimit(uint64_t total, uint64_t available, bool largeSteps)
{
    if (total <= 256 * MiB)
        return 30 * MiB;
    if (total <= 512 * MiB)
        return 64 * MiB;
    if (total <= 800 * MiB)
        return 80 * MiB;
    // With largeSteps, less than 5000000000 bytes available falls through to the shared steps
    // below. With 9000000000 available, largeSteps gives 1024 MiB and the ordinary steps 350 MiB;
    // with 4500000000 both give 340 MiB.
    if (largeSteps) {
        if (available >= 32000000000ull) return 4096 * MiB;
        if (available >= 16000000000ull) return 3072 * MiB;
        if (available >= 12000000000ull) return 2048 * MiB;
        if (available >= 8000000000ull) return 1024 * MiB;
        if (available >= 5000000000ull) return 512 * MiB;
    } else if (available >= 5000000000ull) {
        return 350 * MiB;
    }
    if (available >= 4000000000ull) return 340 * MiB;
    if (available >= 3000000000ull) return 320 * MiB;
    if (available >= 2000000000ull) return 300 * MiB;
    if (available >= 1200000000ull) return 240 * MiB;
    if (available >= 1000000000ull) return 220 * MiB;
    if (available >= 800000000ull) return 200 * MiB;
    if (available >= 700000000ull) return 180 * MiB;
    return 150 * MiB;
}

uint64_t zCorpusCacheLimitHere(bool largeSteps)
{
    const zsMachineMemory m = zGetMachineMemory();
    // Unknown memory: the lowest of the general steps.
    if (!m.IsKnown())
        return 150 * MiB;
    return zCorpusCacheLimit(m.total, m.available, largeSteps);
}
