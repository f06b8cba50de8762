#include "Shared/stresstest/stressrandom.h"

#include <chrono>

uint32_t zStressSeedFromClock()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const uint32_t seed = static_cast<uint32_t>(ms.count());
    return seed ? seed : 1;
}
