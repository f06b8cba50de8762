/*
 * Runs queued work items on a pool of threads and keeps the finished ones until they are popped.
 * An item moves from queued to running to finished, and each move happens under the one mutex in
 * Shared, while DoWork itself runs unlocked. Workers sleep on cvWork, and Stop sleeps on cvDone
 * until nAlive reaches zero. Stopping is final: bStopping is never cleared, so a stopped queue
 * refuses both Start and new items.
 */
#include "quendle/runtime/work.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

zcWork::~zcWork() = default;

// State shared by the queue and its workers. Workers hold it too, so a worker detached at
// shutdown still finds it (and the items it owns are deleted with it).
struct zcWorkQueue::Shared
{
    std::mutex mutex;
    std::condition_variable cvWork;  // items queued, resumed, stopping
    std::condition_variable cvDone;  // a worker left its loop
    std::deque<zcWork*> queued;
    std::vector<zcWork*> running;
    std::deque<zcWork*> finished;
    std::vector<std::thread> threads;
    bool bStarted = false;
    bool bStopping = false;
    bool bPaused = false;
    bool bForeground = false;  // a background-processing locker does not hold the workers back
    // Workers that have not yet left their loop. Stop waits on this count because a std::thread
    // cannot be joined with a time limit.
    unsigned nAlive = 0;

    ~Shared()
    {
        for (zcWork* w : queued)
            delete w;
        for (zcWork* w : finished)
            delete w;
    }

    static void WorkerLoop(std::shared_ptr<Shared> self);
};

// Takes the shared_ptr by value so that a detached worker keeps the state alive. If it holds the
// last reference, its return runs ~Shared, which deletes the item it just finished.
void zcWorkQueue::Shared::WorkerLoop(std::shared_ptr<Shared> self)
{
    using namespace std::chrono_literals;
    Shared& s = *self;
    for (;;)
    {
        zcWork* work = nullptr;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            for (;;)
            {
                // Tested before the pause flag, so a paused queue can still be stopped.
                if (s.bStopping)
                {
                    --s.nAlive;
                    s.cvDone.notify_all();
                    return;
                }
                if (!s.bPaused && !s.queued.empty())
                {
                    // Called with the mutex held, so CanBackgroundProcess must not call back into
                    // this queue.
                    if (s.bForeground || zApp()->CanBackgroundProcess())
                        break;
                    // Held back by a background-processing locker; it has no wake-up of its own.
                    s.cvWork.wait_for(lock, 20ms);
                    continue;
                }
                s.cvWork.wait(lock);
            }
            work = s.queued.front();
            s.queued.pop_front();
            // Popping and registering under one lock keeps IsFinished from seeing the item in
            // neither list, and lets Stop find it to request cancel.
            s.running.push_back(work);
        }

        bool result = false;
        try
        {
            result = work->DoWork();
        }
        catch (const std::exception& e)
        {
            moLogError("Work item threw: %s", e.what());
        }
        catch (...)
        {
            moLogError("Work item threw an unknown exception");
        }
        // Stored before the item enters finished, so whoever pops it reads the final result.
        work->m_bResult.store(result);

        std::lock_guard<std::mutex> lock(s.mutex);
        s.running.erase(std::find(s.running.begin(), s.running.end(), work));
        s.finished.push_back(work);
    }
}

zcWorkQueue::zcWorkQueue() : m_pShared(std::make_shared<Shared>()) {}

zcWorkQueue::~zcWorkQueue()
{
    Stop(kDefaultStopWaitMs);
    std::deque<zcWork*> finished;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        finished.swap(m_pShared->finished);
    }
    for (zcWork* w : finished)
        delete w;
}

bool zcWorkQueue::Start(int nThreads, int flags)
{
    // For example, 0 becomes 1 and 1000 becomes 256.
    nThreads = std::clamp(nThreads, 1, 256);
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    if (m_pShared->bStarted || m_pShared->bStopping)
        return false;
    m_pShared->bStarted = true;
    m_pShared->bForeground = (flags & kForeground) != 0;
    for (int i = 0; i < nThreads; ++i)
    {
        try
        {
            // The new thread blocks on the mutex held here, so it cannot decrement nAlive before
            // the increment below.
            m_pShared->threads.emplace_back(&Shared::WorkerLoop, m_pShared);
            ++m_pShared->nAlive;
        }
        catch (const std::exception& e)
        {
            moLogError("Work queue: could not start worker %d: %s", i, e.what());
            // A partial pool is kept: if the third of eight threads fails to start, the queue runs
            // with two and Start returns true.
            break;
        }
    }
    return !m_pShared->threads.empty();
}

bool zcWorkQueue::EnqueueWork(zcWork* work)
{
    if (!work)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        if (!m_pShared->bStopping)
        {
            m_pShared->queued.push_back(work);
            m_pShared->cvWork.notify_one();
            return true;
        }
    }
    // Deleted after the lock is released, so the item's destructor does not run under the queue's
    // mutex.
    delete work;
    return false;
}

bool zcWorkQueue::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    return m_pShared->queued.empty() && m_pShared->running.empty();
}

zcWork* zcWorkQueue::PopResult()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    if (m_pShared->finished.empty())
        return nullptr;
    zcWork* w = m_pShared->finished.front();
    m_pShared->finished.pop_front();
    return w;
}

unsigned zcWorkQueue::GetTotalNumJobs() const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    return static_cast<unsigned>(m_pShared->queued.size() + m_pShared->running.size() +
                                 m_pShared->finished.size());
}

unsigned zcWorkQueue::GetNumThreads() const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    // Drops to 0 after Stop, which moves the thread handles out.
    return static_cast<unsigned>(m_pShared->threads.size());
}

void zcWorkQueue::Pause()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->bPaused = true;
}

void zcWorkQueue::Resume()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->bPaused = false;
    m_pShared->cvWork.notify_all();
}

bool zcWorkQueue::IsPaused() const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    return m_pShared->bPaused;
}

void zcWorkQueue::Stop(unsigned waitMs)
{
    Shared& s = *m_pShared;
    std::deque<zcWork*> dropped;
    std::vector<std::thread> threads;
    bool allEnded;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        // A second call returns without waiting, so the destructor adds no further delay after an
        // explicit Stop.
        if (s.bStopping)
            return;
        s.bStopping = true;
        dropped.swap(s.queued);
        for (zcWork* w : s.running)
            w->RequestCancel();
        s.cvWork.notify_all();
        // The wait releases the mutex, which workers need to file their items and leave. It
        // returns the predicate's value, so false means the time ran out with a worker still
        // alive. With no workers started it returns true at once.
        allEnded = s.cvDone.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return s.nAlive == 0; });
        threads.swap(s.threads);
        if (!allEnded)
            moLog("Work queue: %u item(s) still running after %u ms; their workers are left to finish alone",
                  static_cast<unsigned>(s.running.size()), waitMs);
    }
    for (zcWork* w : dropped)
        delete w;
    for (std::thread& t : threads)
    {
        // Each handle must be joined or detached, since destroying a joinable std::thread
        // terminates the program.
        if (allEnded)
            t.join();
        else
            t.detach();
    }
}
