/*
 * Covers process-wide state: the zoom level, the table of external tools, the suspension of edit
 * events, the identity of the main thread, and thread priority. Because this state outlives a
 * test, each one that changes it puts it back. Thread tests collect results in local variables
 * inside a worker and check them after joining it. The priority tests are built on Linux only, as
 * they use its per-thread nice values.
 */
#include "quendle/base/globals.h"

#include "quendle/base/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

TEST(BaseZoom, LevelsMapToPercentagesAndClampOutsideTheTable)
{
    const int saved = g_nZoom;
    const struct
    {
        int level;
        int percent;
    } cases[] = {{-3, 50}, {0, 50}, {4, 90}, {5, 100}, {6, 110}, {12, 300}, {40, 300}};
    // Levels index a table of percentages. Levels -3 and 0 both give 50, and 12 and 40 both give
    // 300, because a level outside the table takes the nearest end.
    for (const auto& c : cases) {
        g_nZoom = c.level;
        EXPECT_EQ(zGetZoomLevelPercentage(), c.percent) << c.level;
        EXPECT_DOUBLE_EQ(zGetZoomFactor(), c.percent / 100.0);
    }
    g_nZoom = saved;
    EXPECT_EQ(g_nZoomDefault, 5);
    EXPECT_LE(g_nZoomMin, g_nZoomDefault);
    EXPECT_GE(g_nZoomMax, g_nZoomDefault);
}

TEST(BaseExternalTools, IndexInsertsButLookupsDoNot)
{
    zcExternalTools tools;
    tools[L"xsltproc"] = L"/usr/bin/xsltproc";
    tools.SetDescription(L"xsltproc", L"XSLT processor");
    EXPECT_EQ(tools.GetPath(L"xmllint"), L"");
    EXPECT_FALSE(tools.Has(L"xmllint"));
    EXPECT_EQ(tools[L"xmllint"], L"");  // inserted empty
    EXPECT_TRUE(tools.Has(L"xmllint"));
    // Names come back sorted, not in order of insertion: xsltproc was added first.
    EXPECT_EQ(tools.GetNames(), (std::vector<std::wstring>{L"xmllint", L"xsltproc"}));
    EXPECT_EQ(tools.GetDescription(L"xsltproc"), L"XSLT processor");
    EXPECT_EQ(tools.GetDescription(L"xmllint"), L"");
}

TEST(BaseSuperuserSettings, SuspensionNestsAndIgnoresUnbalancedPops)
{
    EXPECT_FALSE(zsSuperuserSettings::EditEventsSuspended());
    // A pop with nothing suspended must leave the depth at 0. If it went to -1, the two pushes and
    // one pop that follow would end at 0 and the suspension would be lost.
    zsSuperuserSettings::PopSuspendEditEvents();
    zsSuperuserSettings::PushSuspendEditEvents();
    zsSuperuserSettings::PushSuspendEditEvents();
    zsSuperuserSettings::PopSuspendEditEvents();
    EXPECT_TRUE(zsSuperuserSettings::EditEventsSuspended());
    zsSuperuserSettings::PopSuspendEditEvents();
    EXPECT_FALSE(zsSuperuserSettings::EditEventsSuspended());
}

TEST(BaseThreads, MainThreadIsRecognised)
{
    EXPECT_TRUE(zcThreads::IsMainThread());
    // Starts as the wrong answer, so the check can't pass unless the worker really stored its
    // result.
    bool workerIsMain = true;
    std::thread([&] { workerIsMain = zcThreads::IsMainThread(); }).join();
    EXPECT_FALSE(workerIsMain);

    // Whichever thread calls this becomes the main one, so the test's own thread loses the role
    // until it claims it back below.
    std::thread([] { zcThreads::SetMainThread(); }).join();
    EXPECT_FALSE(zcThreads::IsMainThread());
    zcThreads::SetMainThread();
    EXPECT_TRUE(zcThreads::IsMainThread());
}

TEST(BaseThreads, RecursiveMutexLetsTheOwnerLockAgain)
{
    zcMutexRecursive mutex;
    zcMutexRecursiveLocker outer(mutex);
    zcMutexRecursiveLocker inner(mutex);
    bool otherGot = true;
    std::thread([&] {
        // Has to be tried from another thread, since the owner would simply be let in again.
        otherGot = mutex.try_lock();
        if (otherGot)
            mutex.unlock();
    }).join();
    EXPECT_FALSE(otherGot);

    zcMutex plain;
    {
        zcMutexLocker hold(plain);
        EXPECT_FALSE(plain.TryLock());
    }
    EXPECT_TRUE(plain.TryLock());
    plain.Unlock();
}

#ifdef __linux__

int ThreadNice(pid_t tid)
{
    // -1 is a valid nice value as well as the error result, so only errno, cleared beforehand,
    // tells them apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    EXPECT_EQ(errno, 0);
    return nice;
}

pid_t ThisThread()
{
    // The kernel's id of this one thread; getpid would give the id shared by the whole process.
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Each case on a thread of its own: a thread's priority cannot be raised again without privilege.
TEST(BaseThreads, LowerPriorityLowersTheCallingThreadAloneAndItsNewThreadsInherit)
{
    const pid_t caller = ThisThread();
    const int callerNice = ThreadNice(caller);
    // The thread's nice value before and after; only raised from the caller's (lowering it back
    // needs privilege), and never beyond the lowest priority, 19.
    struct Case
    {
        int from, expected;
    };
    const int base = callerNice;
    // From a base of 0 the rows are 0 to 10, 5 to 15, 15 to 19 and 19 to 19: ten steps lower,
    // stopping at 19.
    const Case cases[] = {{base, std::min(base + 10, 19)},
                          {std::min(base + 5, 19), std::min(base + 15, 19)},
                          {std::max(base, 15), 19},
                          {19, 19}};
    for (const Case c : cases) {
        // -100 lies outside the nice range of -20 to 19, so a value never filled in can't pass for
        // a real one.
        int after = -100, sibling = -100, child = -100;
        std::thread([&] {
            const pid_t self = ThisThread();
            // A failed ASSERT returns from this lambda only. It comes before the second thread is
            // started, so no running thread is left unjoined.
            ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(self), c.from), 0);
            std::thread other;
            pid_t otherId = 0;
            std::mutex m;
            std::condition_variable cv;
            bool ready = false, done = false;
            // A thread started before the call keeps its priority.
            other = std::thread([&] {
                std::unique_lock<std::mutex> lock(m);
                otherId = ThisThread();
                ready = true;
                cv.notify_all();
                cv.wait(lock, [&] { return done; });
            });
            {
                std::unique_lock<std::mutex> lock(m);
                // Waits until the sibling has published its id. The sibling then stays blocked
                // until done is set, so its priority can still be read after the call.
                cv.wait(lock, [&] { return ready; });
            }
            zcThreads::LowerPriority();
            after = ThreadNice(self);
            sibling = ThreadNice(otherId);
            std::thread([&] { child = ThreadNice(ThisThread()); }).join();
            {
                // Set under the mutex, so the change can't slip in between the sibling's check of
                // done and its going to sleep.
                std::lock_guard<std::mutex> lock(m);
                done = true;
            }
            cv.notify_all();
            other.join();
        }).join();
        EXPECT_EQ(after, c.expected) << "from " << c.from;
        EXPECT_EQ(sibling, c.from) << "a thread started before, from " << c.from;
        EXPECT_EQ(child, c.expected) << "a thread started after, from " << c.from;
    }
    EXPECT_EQ(ThreadNice(caller), callerNice);
}
#endif

} // namespace
