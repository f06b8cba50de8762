#include "quendle/base/lock.h"

#include "quendle/base/assert.h"

void zcReadersWriterLock::ReadLock()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_Mutex);
    auto it = m_Readers.find(self);
    // Re-entrant reads and reads by the writer never wait: waiting would deadlock.
    if (it != m_Readers.end() || m_Writer == self) {
        ++m_Readers[self];
        return;
    }
    m_Cond.wait(guard, [this] { return m_nWriteCount == 0 && m_nWritersWaiting == 0; });
    m_Readers[self] = 1;
}

bool zcReadersWriterLock::TryReadLock()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_Mutex);
    auto it = m_Readers.find(self);
    if (it != m_Readers.end() || m_Writer == self) {
        ++m_Readers[self];
        return true;
    }
    if (m_nWriteCount != 0 || m_nWritersWaiting != 0)
        return false;
    m_Readers[self] = 1;
    return true;
}

void zcReadersWriterLock::ReadUnlock()
{
    const auto self = std::this_thread::get_id();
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
            wake = m_Readers.empty();
        }
    }
    if (wake)
        m_Cond.notify_all();
}

bool zcReadersWriterLock::WriteLock()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_Mutex);
    if (m_Writer == self) {
        ++m_nWriteCount;
        return true;
    }
    if (m_Readers.count(self) != 0) {
        guard.unlock();
        ZASSERT(!"WriteLock while holding a read lock (no upgrade)");
        return false;
    }
    ++m_nWritersWaiting;
    m_Cond.wait(guard, [this] { return m_nWriteCount == 0 && m_Readers.empty(); });
    --m_nWritersWaiting;
    m_Writer = self;
    m_nWriteCount = 1;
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
    if (m_nWriteCount != 0 || !m_Readers.empty())
        return false;
    m_Writer = self;
    m_nWriteCount = 1;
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
        if (--m_nWriteCount != 0)
            return;
        // Reads this thread took while writing stay held as plain reads.
        m_Writer = std::thread::id();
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

size_t zcReadersWriterLock::GetNumReaders() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Readers.size();
}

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
        Release();
        m_pLock = other.m_pLock;
        other.m_pLock = nullptr;
    }
    return *this;
}

void zcReadersWriterReadLock::Release()
{
    if (m_pLock) {
        m_pLock->ReadUnlock();
        m_pLock = nullptr;
    }
}

zcReadersWriterWriteLock::zcReadersWriterWriteLock(zcReadersWriterLock& lock)
{
    if (lock.WriteLock())
        m_pLock = &lock;
}

zcReadersWriterWriteLock::zcReadersWriterWriteLock(zcReadersWriterWriteLock&& other) noexcept
    : m_pLock(other.m_pLock)
{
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
