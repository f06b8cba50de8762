#pragma once
// The readers-writer lock that guards a document, with movable scoped lockers.
//
// Rules: many readers or one writer; a waiting writer holds back new readers (writer preference)
// except a thread that already reads, which may read again; the writing thread may read or write
// again; a reader cannot upgrade to writing (the attempt is asserted and refused, never a
// deadlock). Locks are released by the thread that took them.
//
// An upgradable hold (a saver's) sits between: one thread at a time holds it, other threads go on
// reading beside it, but no other thread writes until it is given back. Its holder may read, and
// may write: that write waits for the other readers to leave (holding back new ones meanwhile).
// A thread that only reads cannot take it (asserted and refused, as an upgrade). Writers waiting
// behind an upgradable hold do not hold back readers: they could not write before it ends anyway.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

/// Many readers or one writer, re-entrant per thread.
class zcReadersWriterLock
{
public:
    zcReadersWriterLock() = default;
    zcReadersWriterLock(const zcReadersWriterLock&) = delete;
    zcReadersWriterLock& operator=(const zcReadersWriterLock&) = delete;

    /// Waits for read access. Always succeeds.
    void ReadLock();
    /// Read access without waiting; false when a writer holds or waits.
    bool TryReadLock();
    void ReadUnlock();
    /// Waits for write access; false (after an assertion) when the thread holds only a read lock.
    bool WriteLock();
    /// Write access without waiting; false when anyone else holds the lock or on an upgrade.
    bool TryWriteLock();
    void WriteUnlock();
    /// Waits for the upgradable hold (re-entrant; granted at once to the writing thread); false
    /// (after an assertion) when the thread holds only a read lock.
    bool UpgradableLock();
    /// The upgradable hold without waiting; false when another thread writes, holds it or waits
    /// to write, or on a read lock of this thread.
    bool TryUpgradableLock();
    void UpgradableUnlock();

    /// True while any thread holds write access.
    bool LockedForWriting() const;
    bool IsWriteLockedByCurrentThread() const;
    bool IsReadLockedByCurrentThread() const;
    bool IsUpgradableLockedByCurrentThread() const;
    /// Number of threads holding read access.
    size_t GetNumReaders() const;
    /// How long write access was held in all, by any thread, since the lock was made (a hold
    /// still running is not counted yet): what the readers waited for at most.
    std::chrono::nanoseconds GetWriteHeldTime() const;

private:
    /// Whether another thread may start reading now (m_Mutex held).
    bool ReadersMayEnter() const;
    /// Whether every read lock is held by `self` (m_Mutex held).
    bool OnlyReader(std::thread::id self) const;
    /// Makes `self` the writer (m_Mutex held).
    void BecomeWriter(std::thread::id self);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Cond;
    std::unordered_map<std::thread::id, unsigned> m_Readers;
    std::thread::id m_Writer;
    unsigned m_nWriteCount = 0;
    unsigned m_nWritersWaiting = 0;
    std::thread::id m_Upgrader;
    unsigned m_nUpgradeCount = 0;
    bool m_bUpgradeWaiting = false;  // the upgradable holder waits to write
    std::chrono::steady_clock::time_point m_WriteSince;
    std::chrono::nanoseconds m_WriteHeld{0};
};

/// Holds read access while it lives; movable so that a held lock can be handed to a caller.
class zcReadersWriterReadLock
{
public:
    zcReadersWriterReadLock() = default;
    explicit zcReadersWriterReadLock(zcReadersWriterLock& lock);
    ~zcReadersWriterReadLock() { Release(); }
    zcReadersWriterReadLock(zcReadersWriterReadLock&& other) noexcept;
    zcReadersWriterReadLock& operator=(zcReadersWriterReadLock&& other) noexcept;
    zcReadersWriterReadLock(const zcReadersWriterReadLock&) = delete;
    zcReadersWriterReadLock& operator=(const zcReadersWriterReadLock&) = delete;

    bool IsHeld() const { return m_pLock != nullptr; }
    /// Gives read access back early.
    void Release();

private:
    zcReadersWriterLock* m_pLock = nullptr;
};

/// Holds the upgradable hold while it lives; IsHeld is false when it was refused (a reading thread).
class zcReadersWriterUpgradableLock
{
public:
    explicit zcReadersWriterUpgradableLock(zcReadersWriterLock& lock);
    ~zcReadersWriterUpgradableLock() { Release(); }
    zcReadersWriterUpgradableLock(const zcReadersWriterUpgradableLock&) = delete;
    zcReadersWriterUpgradableLock& operator=(const zcReadersWriterUpgradableLock&) = delete;

    bool IsHeld() const { return m_pLock != nullptr; }
    void Release();

private:
    zcReadersWriterLock* m_pLock = nullptr;
};

/// Holds write access while it lives; IsHeld is false when the lock was refused (an upgrade).
class zcReadersWriterWriteLock
{
public:
    zcReadersWriterWriteLock() = default;
    explicit zcReadersWriterWriteLock(zcReadersWriterLock& lock);
    ~zcReadersWriterWriteLock() { Release(); }
    zcReadersWriterWriteLock(zcReadersWriterWriteLock&& other) noexcept;
    zcReadersWriterWriteLock& operator=(zcReadersWriterWriteLock&& other) noexcept;
    zcReadersWriterWriteLock(const zcReadersWriterWriteLock&) = delete;
    zcReadersWriterWriteLock& operator=(const zcReadersWriterWriteLock&) = delete;

    bool IsHeld() const { return m_pLock != nullptr; }
    /// Gives write access back early.
    void Release();

private:
    zcReadersWriterLock* m_pLock = nullptr;
};
