#pragma once
// Threads: the main-thread record, plain and recursive mutexes with scoped lockers, and sleeping.
#include <mutex>

/// The process's main (GUI) thread.
class zcThreads
{
public:
    /// Records the calling thread as the main thread (start-up does this first). Until then the
    /// thread that initialised the library counts as the main thread.
    static void SetMainThread();
    static bool IsMainThread();
    /// The cores the calling thread may run on (its CPU affinity, as `taskset` or a container
    /// sets it), at least 1; the machine's count where the system does not say.
    static unsigned UsableCores();
    /// Lowers the calling thread's scheduling priority (a nice value 10 above its present one), so
    /// that it yields to every thread of normal priority (the windows' thread above all) wherever
    /// they compete for a core: for long background work. Threads it starts afterwards inherit
    /// the lower priority. Does nothing where the system has no per-thread priority.
    static void LowerPriority();
};

/// A non-recursive mutex.
class zcMutex
{
public:
    void Lock() { m_Mutex.lock(); }
    void Unlock() { m_Mutex.unlock(); }
    bool TryLock() { return m_Mutex.try_lock(); }

private:
    std::mutex m_Mutex;
};

/// Holds a zcMutex for its lifetime.
class zcMutexLocker
{
public:
    explicit zcMutexLocker(zcMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~zcMutexLocker() { m_Mutex.Unlock(); }
    zcMutexLocker(const zcMutexLocker&) = delete;
    zcMutexLocker& operator=(const zcMutexLocker&) = delete;

private:
    zcMutex& m_Mutex;
};

/// A mutex that the owning thread may lock again (each lock needs its unlock).
class zcMutexRecursive
{
public:
    void lock() { m_Mutex.lock(); }
    void unlock() { m_Mutex.unlock(); }
    bool try_lock() { return m_Mutex.try_lock(); }

private:
    std::recursive_mutex m_Mutex;
};

/// Holds a zcMutexRecursive for its lifetime.
class zcMutexRecursiveLocker
{
public:
    explicit zcMutexRecursiveLocker(zcMutexRecursive& mutex) : m_Mutex(mutex) { m_Mutex.lock(); }
    ~zcMutexRecursiveLocker() { m_Mutex.unlock(); }
    zcMutexRecursiveLocker(const zcMutexRecursiveLocker&) = delete;
    zcMutexRecursiveLocker& operator=(const zcMutexRecursiveLocker&) = delete;

private:
    zcMutexRecursive& m_Mutex;
};

/// Blocking pauses of the calling thread.
class zcSleep
{
public:
    static void Sleep(unsigned seconds);
    static void MilliSleep(unsigned long milliseconds);
};
