/*
 * Exercises a queue that takes ownership of work items, runs them on worker threads and hands
 * finished ones back through PopResult, after which the caller deletes them. The items count their
 * starts and destructions in a shared Counters, which shows whether each one was run, returned or
 * freed. Further tests cover what holds new work back, such as a pause or a background locker, and
 * how stopping treats an item that is still running. Counters is declared before the queue
 * wherever both are used, because the items keep a reference to it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/work.h"

namespace {

using namespace std::chrono_literals;

// Waits (without a time assertion) until pred holds; gives up after a generous bound so a broken
// implementation fails instead of hanging the suite.
template <typename Pred>
bool WaitFor(Pred pred)
{
    // 24000 rounds of 5 ms bound the wait at about two minutes; the loop ends as soon as pred
    // holds.
    for (int i = 0; i < 24000 && !pred(); ++i)
        std::this_thread::sleep_for(5ms);
    // Asked once more, so a condition that came true during the last sleep still counts.
    return pred();
}

// Atomic because worker threads update the counts while the test thread reads them.
struct Counters
{
    std::atomic<int> started{0};
    std::atomic<int> destroyed{0};
};

class NumberedWork : public zcWork
{
public:
    NumberedWork(int id, Counters& c) : m_nID(id), m_C(c) {}
    // Counting in the destructor records a deletion by the queue as well as one by the test.
    ~NumberedWork() override { m_C.destroyed.fetch_add(1); }
    bool DoWork() override
    {
        m_C.started.fetch_add(1);
        m_nDoubled = m_nID * 2;
        return true;
    }
    int m_nID;
    int m_nDoubled = 0;

private:
    Counters& m_C;
};

// Runs until cancel is requested (or, if told to ignore cancel, until released).
class BlockingWork : public zcWork
{
public:
    BlockingWork(Counters& c, std::atomic<bool>* release = nullptr) : m_C(c), m_pRelease(release) {}
    ~BlockingWork() override { m_C.destroyed.fetch_add(1); }
    bool DoWork() override
    {
        m_C.started.fetch_add(1);
        while (m_pRelease ? !m_pRelease->load() : !IsCancelRequested())
            std::this_thread::sleep_for(1ms);
        // An item let go through the release flag with no cancel requested reports success; a
        // cancelled one reports failure.
        return !IsCancelRequested();
    }

private:
    Counters& m_C;
    // Not owned. The flag has to stay valid until DoWork returns, which may be after the queue is
    // gone.
    std::atomic<bool>* m_pRelease;
};

TEST(RuntimeWorkQueue, FourWorkersReturnEveryResultExactlyOnce)
{
    Counters c;
    const int n = 2000;
    {
        zcWorkQueue queue;
        ASSERT_TRUE(queue.Start(4, 0));
        EXPECT_EQ(queue.GetNumThreads(), 4u);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(queue.EnqueueWork(new NumberedWork(i, c)));
        std::map<int, int> seen;
        int popped = 0;
        while (popped < n)
        {
            // PopResult does not wait: null means that nothing is ready at the moment, so the loop
            // yields and tries again.
            zcWork* w = queue.PopResult();
            if (!w)
            {
                std::this_thread::yield();
                continue;
            }
            // The cast holds because only NumberedWork items were put on this queue.
            auto* nw = static_cast<NumberedWork*>(w);
            EXPECT_TRUE(nw->GetWorkResult());
            EXPECT_EQ(nw->m_nDoubled, nw->m_nID * 2);
            ++seen[nw->m_nID];
            delete w;
            ++popped;
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(n));
        for (const auto& [id, count] : seen)
            EXPECT_EQ(count, 1) << id;
        EXPECT_EQ(queue.PopResult(), nullptr);
        EXPECT_TRUE(queue.IsFinished());
        // Popped items are no longer counted as jobs, whereas finished ones still waiting to be
        // popped are.
        EXPECT_EQ(queue.GetTotalNumJobs(), 0u);
    }
    EXPECT_EQ(c.started.load(), n);
    EXPECT_EQ(c.destroyed.load(), n);
}

TEST(RuntimeWorkQueue, DeletionWhileBusyCancelsJoinsAndFreesEverything)
{
    Counters c;
    {
        zcWorkQueue queue;
        queue.Start(4, 0);
        for (int i = 0; i < 4; ++i)
            queue.EnqueueWork(new BlockingWork(c));  // run until cancelled
        for (int i = 0; i < 10; ++i)
            queue.EnqueueWork(new NumberedWork(i, c));  // most never start
        // Without this wait the queue could be destroyed before a worker had picked anything up,
        // and cancelling running items would go untested.
        ASSERT_TRUE(WaitFor([&] { return c.started.load() >= 4; }));
    }  // the destructor cancels the four and joins them
    // 4 blocking and 10 numbered items make 14, all freed by the queue since nothing was popped.
    EXPECT_EQ(c.destroyed.load(), 14);
}

TEST(RuntimeWorkQueue, StopDetachesAnItemThatIgnoresCancelAndItIsFreedLater)
{
    Counters c;
    std::atomic<bool> release{false};
    {
        zcWorkQueue queue;
        queue.Start(1, 0);
        queue.EnqueueWork(new BlockingWork(c, &release));
        ASSERT_TRUE(WaitFor([&] { return c.started.load() == 1; }));
        queue.Stop(20);  // returns although the item is still running
        EXPECT_FALSE(queue.EnqueueWork(new NumberedWork(1, c)));  // refused and deleted
        // The one destruction is that of the refused item; the other is still inside DoWork.
        EXPECT_EQ(c.destroyed.load(), 1);
    }
    // The queue is gone by now, so the detached item has to be freed without it. The wait below
    // also keeps c and release alive until that has happened.
    release.store(true);
    EXPECT_TRUE(WaitFor([&] { return c.destroyed.load() == 2; }));
}

TEST(RuntimeWorkQueue, BackgroundLockerNestingHoldsNewWorkBack)
{
    Counters c;
    zcWorkQueue queue;
    queue.Start(4, 0);
    {
        // The lockers are not given the queue, so the hold is state shared beyond this object. The
        // end of the inner one must not lift the hold of the outer one.
        zcBackgroundProcessingLocker outer;
        {
            zcBackgroundProcessingLocker inner;
            for (int i = 0; i < 8; ++i)
                queue.EnqueueWork(new NumberedWork(i, c));
            // Gives idle workers time to start something wrongly. A slow machine cannot make this
            // check fail, as the expected count is zero.
            std::this_thread::sleep_for(100ms);
            EXPECT_EQ(c.started.load(), 0);
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(c.started.load(), 0);  // the outer locker still holds
        EXPECT_FALSE(queue.IsFinished());
        EXPECT_EQ(queue.GetTotalNumJobs(), 8u);
    }
    ASSERT_TRUE(WaitFor([&] { return queue.IsFinished(); }));
    EXPECT_EQ(c.started.load(), 8);
    int popped = 0;
    while (zcWork* w = queue.PopResult())
    {
        delete w;
        ++popped;
    }
    EXPECT_EQ(popped, 8);
}

// A foreground queue does its caller's own work: a locker (which an open holds while it decodes
// on such a queue) does not hold it back; a pause still does.
TEST(RuntimeWorkQueue, AForegroundQueueRunsUnderALockerButNotWhilePaused)
{
    Counters c;
    zcWorkQueue queue;
    queue.Start(2, zcWorkQueue::kForeground);
    zcBackgroundProcessingLocker locker;
    for (int i = 0; i < 4; ++i)
        queue.EnqueueWork(new NumberedWork(i, c));
    ASSERT_TRUE(WaitFor([&] { return queue.IsFinished(); }));
    EXPECT_EQ(c.started.load(), 4);
    // The first four items are done by now, so the count can move only through the fifth.
    queue.Pause();
    queue.EnqueueWork(new NumberedWork(4, c));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(c.started.load(), 4);
    queue.Resume();
    ASSERT_TRUE(WaitFor([&] { return queue.IsFinished(); }));
    EXPECT_EQ(c.started.load(), 5);
    while (zcWork* w = queue.PopResult())
        delete w;
}

TEST(RuntimeWorkQueue, RunningItemContinuesWhileALockerIsTaken)
{
    Counters c;
    std::atomic<bool> release{false};
    zcWorkQueue queue;
    queue.Start(1, 0);
    queue.EnqueueWork(new BlockingWork(c, &release));
    ASSERT_TRUE(WaitFor([&] { return c.started.load() == 1; }));
    {
        zcBackgroundProcessingLocker locker;
        // Set while the locker is held, so the item has to finish under it; if lockers froze
        // running work, the wait would time out.
        release.store(true);
        ASSERT_TRUE(WaitFor([&] { return queue.IsFinished(); }));
    }
    zcWork* w = queue.PopResult();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->GetWorkResult());
    delete w;
}

TEST(RuntimeWorkQueue, PauseResumeAndItemsQueuedBeforeStart)
{
    Counters c;
    zcWorkQueue queue;
    // There are no workers yet, so the item just waits, and it already makes the queue unfinished.
    queue.EnqueueWork(new NumberedWork(1, c));
    EXPECT_FALSE(queue.IsFinished());
    // Pausing before the workers exist means that not even the item queued earlier may run until
    // Resume.
    queue.Pause();
    queue.Start(2, 0);
    EXPECT_FALSE(queue.Start(2, 0));  // once only
    queue.EnqueueWork(new NumberedWork(2, c));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(c.started.load(), 0);
    EXPECT_TRUE(queue.IsPaused());
    queue.Resume();
    ASSERT_TRUE(WaitFor([&] { return queue.IsFinished(); }));
    EXPECT_EQ(c.started.load(), 2);
    EXPECT_EQ(queue.GetTotalNumJobs(), 2u);  // finished, waiting for PopResult
}

class ThrowingWork : public zcWork
{
public:
    bool DoWork() override { throw std::runtime_error("failed"); }
};

// An exception that left a worker thread would end the whole program, so it has to be caught there
// and turned into a false result.
TEST(RuntimeWorkQueue, ThrowingItemComesBackAsFailed)
{
    zcWorkQueue queue;
    queue.Start(1, 0);
    queue.EnqueueWork(new ThrowingWork);
    ASSERT_TRUE(WaitFor([&] { return queue.IsFinished(); }));
    zcWork* w = queue.PopResult();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->GetWorkResult());
    delete w;
}

TEST(RuntimeWorkQueue, ThreadCountIsClampedAndNullIgnored)
{
    zcWorkQueue queue;
    // A request for 0 threads is raised to 1, as a queue without workers would never finish its
    // items.
    EXPECT_TRUE(queue.Start(0, 0));
    EXPECT_EQ(queue.GetNumThreads(), 1u);
    // The null item is refused and adds no job, so the queue still counts as finished.
    EXPECT_FALSE(queue.EnqueueWork(nullptr));
    EXPECT_TRUE(queue.IsFinished());
}

// An item also works without a queue: it can live on the stack, and its cancel flag can be set and
// read directly.
TEST(RuntimeWork, DirectCallOnTheCallersThread)
{
    Counters c;
    NumberedWork w(21, c);
    EXPECT_TRUE(w.DoWork());
    EXPECT_EQ(w.m_nDoubled, 42);
    EXPECT_FALSE(w.IsCancelRequested());
    w.RequestCancel();
    EXPECT_TRUE(w.IsCancelRequested());
}

}  // namespace
