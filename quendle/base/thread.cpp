#include "quendle/base/thread.h"

#include <atomic>
#include <chrono>
#include <thread>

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

void zcSleep::Sleep(unsigned seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

void zcSleep::MilliSleep(unsigned long milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
