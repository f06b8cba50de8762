#pragma once
// Background work: items with a DoWork operation run on the worker threads of a queue; finished
// items are collected with PopResult on the owning thread.
//
// - EnqueueWork takes ownership; PopResult hands a finished item back (the caller deletes it).
//   Every enqueued item comes back exactly once, in finishing order.
// - Workers start no new item while the queue is paused or while a zcBackgroundProcessingLocker is
//   held (zApp()->CanBackgroundProcess() is false); running items continue. A queue started with
//   kForeground does the caller's own work (the caller waits for its items): a locker does not
//   hold it back, a pause does.
// - Destruction (and Stop) drops the items not started, requests cancel on running ones and joins
//   the workers, waiting at most the given time; a worker still busy after that is detached with a
//   log line and deletes its own item when DoWork returns. Finished items not popped are deleted.
// - DoWork runs on a worker: no window, no Lua, no event; an exception it throws is logged and the
//   item counts as finished with a false result.
#include <atomic>
#include <memory>

class zcWork
{
public:
    zcWork() = default;
    virtual ~zcWork();
    zcWork(const zcWork&) = delete;
    zcWork& operator=(const zcWork&) = delete;

    /// The job; runs once, on a worker or directly on the caller's thread. Returns success.
    virtual bool DoWork() = 0;

    /// Cooperative cancel: long jobs poll IsCancelRequested and return early.
    void RequestCancel() { m_bCancel.store(true); }
    bool IsCancelRequested() const { return m_bCancel.load(); }
    /// DoWork's result when the item ran on a queue (false before it ran or when it threw).
    bool GetWorkResult() const { return m_bResult.load(); }

private:
    friend class zcWorkQueue;
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bResult{false};
};

class zcWorkQueue
{
public:
    /// How long destruction waits for running items before it detaches them.
    static constexpr unsigned kDefaultStopWaitMs = 5000;

    zcWorkQueue();
    ~zcWorkQueue();
    zcWorkQueue(const zcWorkQueue&) = delete;
    zcWorkQueue& operator=(const zcWorkQueue&) = delete;

    /// Start flag: the items are part of the caller's own work, not background work.
    static constexpr int kForeground = 1;

    /// Starts nThreads workers (below 1 becomes 1, above 256 becomes 256). `flags`: 0 or
    /// kForeground. False when already started or stopped.
    bool Start(int nThreads, int flags = 0);
    /// Queues an item (taking it); items queued before Start wait for it. Null is ignored. After
    /// Stop the item is deleted at once and false returned.
    bool EnqueueWork(zcWork* work);
    /// True when nothing is queued or running (finished items may wait for PopResult).
    bool IsFinished() const;
    /// The next finished item or null; never blocks.
    zcWork* PopResult();
    /// Items the queue still holds: queued, running and finished but not popped.
    unsigned GetTotalNumJobs() const;
    /// Number of worker threads started.
    unsigned GetNumThreads() const;
    void Pause();
    void Resume();
    bool IsPaused() const;
    /// As destruction, leaving finished items for PopResult. Later calls do nothing.
    void Stop(unsigned waitMs = kDefaultStopWaitMs);

private:
    struct Shared;
    std::shared_ptr<Shared> m_pShared;
};
