#include "quendle/base/thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
// The thread that initialises the library's statics (the process's first thread) until start-up
// names the main thread.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};
} // namespace

void zcThreads::SetMainThread()
{
    g_mainThread.store(std::this_thread::get_id());
}

bool zcThreads::IsMainThread()
{
    return g_mainThread.load() == std::this_thread::get_id();
}

unsigned zcThreads::UsableCores()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void zcThreads::LowerPriority()
{
#ifdef __linux__
    // Linux keeps a nice value per thread: PRIO_PROCESS with a thread id sets that thread's alone.
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(now + 10, 19));
#endif
}

void zcSleep::Sleep(unsigned seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

void zcSleep::MilliSleep(unsigned long milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
