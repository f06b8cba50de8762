#pragma once
// The readers-writer lock that guards a document, with movable scoped lockers.
//
// Rules: many readers or one writer; a waiting writer holds back new readers (writer preference)
// except a thread that already reads, which may read again; the writing thread may read or write
// again; a reader cannot upgrade to writing (the attempt is asserted and refused, never a
// deadlock). Locks are released by the thread that took them.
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

    /// True while any thread holds write access.
    bool LockedForWriting() const;
    bool IsWriteLockedByCurrentThread() const;
    bool IsReadLockedByCurrentThread() const;
    /// Number of threads holding read access.
    size_t GetNumReaders() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Cond;
    std::unordered_map<std::thread::id, unsigned> m_Readers;
    std::thread::id m_Writer;
    unsigned m_nWriteCount = 0;
    unsigned m_nWritersWaiting = 0;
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
