#pragma once
// CPU time of the calling thread for tests that bound the work a step does: unlike the wall
// clock it does not grow while a loaded machine runs other processes.
#include <time.h>

#include <cstdint>

/// Milliseconds of CPU the calling thread has used so far.
inline int64_t zTestThreadCPUms()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
