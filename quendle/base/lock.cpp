/*
 * Implements the readers-writer lock as counters and owner ids guarded by one mutex, with one
 * condition variable for every kind of waiter. Each locking method first deals with a thread that
 * already has a hold, then waits until the counters allow entry, and records the new owner before
 * the mutex is let go. Unlocking takes the counts down and wakes the waiters, which test their own
 * conditions again. The scoped lockers at the end pair each successful lock with one unlock.
 */
#include "quendle/base/lock.h"

#include "quendle/base/assert.h"

bool zcReadersWriterLock::ReadersMayEnter() const
{
    if (m_nWriteCount != 0)
        return false;
    // While an upgradable hold lasts, queued writers are ignored and only its holder waiting to
    // write keeps readers out. Without such a hold, a single queued writer is enough to stop new
    // readers.
    return m_nUpgradeCount != 0 ? !m_bUpgradeWaiting : m_nWritersWaiting == 0;
}

bool zcReadersWriterLock::OnlyReader(std::thread::id self) const
{
    // A thread's own reads do not count against it, since waiting for them to end would never
    // finish.
    return m_Readers.empty() || (m_Readers.size() == 1 && m_Readers.begin()->first == self);
}

void zcReadersWriterLock::BecomeWriter(std::thread::id self)
{
    m_Writer = self;
    m_nWriteCount = 1;
    m_WriteSince = std::chrono::steady_clock::now();
}

void zcReadersWriterLock::ReadLock()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_Mutex);
    auto it = m_Readers.find(self);
    // Re-entrant reads and reads by the writer or the upgradable holder never wait: waiting would
    // deadlock.
    if (it != m_Readers.end() || m_Writer == self || (m_nUpgradeCount != 0 && m_Upgrader == self)) {
        ++m_Readers[self];
        return;
    }
    m_Cond.wait(guard, [this] { return ReadersMayEnter(); });
    m_Readers[self] = 1;
}

bool zcReadersWriterLock::TryReadLock()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_Mutex);
    auto it = m_Readers.find(self);
    if (it != m_Readers.end() || m_Writer == self || (m_nUpgradeCount != 0 && m_Upgrader == self)) {
        ++m_Readers[self];
        return true;
    }
    // Gives up exactly where ReadLock would wait, so a queued writer is not overtaken here either.
    if (!ReadersMayEnter())
        return false;
    m_Readers[self] = 1;
    return true;
}

void zcReadersWriterLock::ReadUnlock()
{
    const auto self = std::this_thread::get_id();
    // The wake-up is sent after the mutex is released, so that woken threads do not run straight
    // into a mutex still held.
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        auto it = m_Readers.find(self);
        if (it == m_Readers.end()) {
            ZASSERT(!"ReadUnlock without a read lock on this thread");
            return;
        }
        if (--it->second == 0) {
            m_Readers.erase(it);
            // One reader left may be the upgradable holder waiting to write.
            wake = m_Readers.size() <= 1;
        }
    }
    // With two or more readers left, neither a writer nor an upgrade can proceed, so nobody is
    // woken.
    if (wake)
        m_Cond.notify_all();
}

bool zcReadersWriterLock::WriteLock()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_Mutex);
    // A nested write only raises the count; each one needs its own WriteUnlock.
    if (m_Writer == self) {
        ++m_nWriteCount;
        return true;
    }
    const bool upgrading = m_nUpgradeCount != 0 && m_Upgrader == self;
    // Waiting here would be a deadlock: a plain writer needs m_Readers to be empty, and this
    // thread's own entry would stay in it.
    if (!upgrading && m_Readers.count(self) != 0) {
        guard.unlock();
        ZASSERT(!"WriteLock while holding a read lock (no upgrade)");
        return false;
    }
    if (upgrading) {
        // No other thread writes while the upgradable hold lasts: only the readers are waited for.
        m_bUpgradeWaiting = true;
        m_Cond.wait(guard, [this, self] { return m_nWriteCount == 0 && OnlyReader(self); });
        m_bUpgradeWaiting = false;
    } else {
        // Counted before the wait, because this number is what makes ReadersMayEnter and
        // UpgradableLock hold others back in the meantime.
        ++m_nWritersWaiting;
        m_Cond.wait(guard, [this] { return m_nWriteCount == 0 && m_Readers.empty() && m_nUpgradeCount == 0; });
        --m_nWritersWaiting;
    }
    BecomeWriter(self);
    return true;
}

bool zcReadersWriterLock::TryWriteLock()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_Mutex);
    if (m_Writer == self) {
        ++m_nWriteCount;
        return true;
    }
    const bool upgrading = m_nUpgradeCount != 0 && m_Upgrader == self;
    // An upgrading thread may still have reads of its own, while any other needs no readers at all
    // and no upgradable hold. A thread with only a read lock therefore gets false here without an
    // assertion.
    if (m_nWriteCount != 0 || (upgrading ? !OnlyReader(self) : !m_Readers.empty() || m_nUpgradeCount != 0))
        return false;
    BecomeWriter(self);
    return true;
}

void zcReadersWriterLock::WriteUnlock()
{
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (m_Writer != self || m_nWriteCount == 0) {
            ZASSERT(!"WriteUnlock without the write lock on this thread");
            return;
        }
        // Only the outermost unlock ends the hold and adds its time, so nested writes are not
        // counted twice.
        if (--m_nWriteCount != 0)
            return;
        // Reads this thread took while writing stay held as plain reads.
        m_Writer = std::thread::id();
        m_WriteHeld += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_WriteSince);
    }
    m_Cond.notify_all();
}

bool zcReadersWriterLock::UpgradableLock()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_Mutex);
    // The writer can take the hold at once because no other thread can have it: plain writers wait
    // for m_nUpgradeCount to reach 0, and an upgrading writer is the holder itself.
    if (m_Writer == self || (m_nUpgradeCount != 0 && m_Upgrader == self)) {
        m_Upgrader = self;
        ++m_nUpgradeCount;
        return true;
    }
    if (m_Readers.count(self) != 0) {
        guard.unlock();
        ZASSERT(!"UpgradableLock while holding a read lock (no upgrade)");
        return false;
    }
    // Writers already waiting go first, as they do before new readers.
    m_Cond.wait(guard, [this] { return m_nWriteCount == 0 && m_nUpgradeCount == 0 && m_nWritersWaiting == 0; });
    m_Upgrader = self;
    m_nUpgradeCount = 1;
    return true;
}

bool zcReadersWriterLock::TryUpgradableLock()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_Mutex);
    if (m_Writer == self || (m_nUpgradeCount != 0 && m_Upgrader == self)) {
        m_Upgrader = self;
        ++m_nUpgradeCount;
        return true;
    }
    // Other threads' reads are no obstacle; only a read by this thread is, as in UpgradableLock.
    if (m_Readers.count(self) != 0 || m_nWriteCount != 0 || m_nUpgradeCount != 0 || m_nWritersWaiting != 0)
        return false;
    m_Upgrader = self;
    m_nUpgradeCount = 1;
    return true;
}

void zcReadersWriterLock::UpgradableUnlock()
{
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (m_nUpgradeCount == 0 || m_Upgrader != self) {
            ZASSERT(!"UpgradableUnlock without the upgradable hold on this thread");
            return;
        }
        // The write count is separate, so a thread that also writes keeps its write access after
        // giving up this hold.
        if (--m_nUpgradeCount != 0)
            return;
        m_Upgrader = std::thread::id();
    }
    m_Cond.notify_all();
}

bool zcReadersWriterLock::LockedForWriting() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_nWriteCount != 0;
}

bool zcReadersWriterLock::IsWriteLockedByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_nWriteCount != 0 && m_Writer == std::this_thread::get_id();
}

bool zcReadersWriterLock::IsReadLockedByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Readers.count(std::this_thread::get_id()) != 0;
}

bool zcReadersWriterLock::IsUpgradableLockedByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_nUpgradeCount != 0 && m_Upgrader == std::this_thread::get_id();
}

std::chrono::nanoseconds zcReadersWriterLock::GetWriteHeldTime() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_WriteHeld;
}

size_t zcReadersWriterLock::GetNumReaders() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    // Threads are counted, not locks: one that has read access three times over counts once.
    return m_Readers.size();
}

// ReadLock has no refusal to report, so the pointer is set unconditionally. Only the address is
// kept, so the lock must outlive this object.
zcReadersWriterReadLock::zcReadersWriterReadLock(zcReadersWriterLock& lock) : m_pLock(&lock)
{
    lock.ReadLock();
}

zcReadersWriterReadLock::zcReadersWriterReadLock(zcReadersWriterReadLock&& other) noexcept : m_pLock(other.m_pLock)
{
    other.m_pLock = nullptr;
}

zcReadersWriterReadLock& zcReadersWriterReadLock::operator=(zcReadersWriterReadLock&& other) noexcept
{
    if (this != &other) {
        // The lock held so far is given back before the other one is taken over; otherwise its
        // ReadUnlock would never be called.
        Release();
        m_pLock = other.m_pLock;
        other.m_pLock = nullptr;
    }
    return *this;
}

void zcReadersWriterReadLock::Release()
{
    if (m_pLock) {
        // ReadUnlock looks up the calling thread, so a locker that was moved must still be
        // released on the thread that locked. Clearing the pointer makes a later Release, such as
        // the destructor's, do nothing.
        m_pLock->ReadUnlock();
        m_pLock = nullptr;
    }
}

zcReadersWriterUpgradableLock::zcReadersWriterUpgradableLock(zcReadersWriterLock& lock)
{
    // On refusal m_pLock stays null, so Release does not give back a hold that was never taken.
    if (lock.UpgradableLock())
        m_pLock = &lock;
}

void zcReadersWriterUpgradableLock::Release()
{
    if (m_pLock) {
        m_pLock->UpgradableUnlock();
        m_pLock = nullptr;
    }
}

zcReadersWriterWriteLock::zcReadersWriterWriteLock(zcReadersWriterLock& lock)
{
    // Callers must check IsHeld before writing: a refused lock leaves an object that looks normal
    // but protects nothing.
    if (lock.WriteLock())
        m_pLock = &lock;
}

zcReadersWriterWriteLock::zcReadersWriterWriteLock(zcReadersWriterWriteLock&& other) noexcept
    : m_pLock(other.m_pLock)
{
    // Leaves the source without a lock, so that WriteUnlock runs once for the hold and not once
    // per object.
    other.m_pLock = nullptr;
}

zcReadersWriterWriteLock& zcReadersWriterWriteLock::operator=(zcReadersWriterWriteLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pLock = other.m_pLock;
        other.m_pLock = nullptr;
    }
    return *this;
}

void zcReadersWriterWriteLock::Release()
{
    if (m_pLock) {
        m_pLock->WriteUnlock();
        m_pLock = nullptr;
    }
}
