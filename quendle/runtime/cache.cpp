/*
 * Pairs a list ordered by recent use with a map from id to list position, so lookup, reordering
 * and removal need no scan. Under the mutex the two hold the same ids, and nUsed is the sum of the
 * block sizes in the list. Additions and a lowered limit drop items from the back of the list
 * until the total fits.
 */
#include "quendle/runtime/cache.h"

#include <list>
#include <mutex>
#include <new>
#include <unordered_map>

#include "quendle/base/log.h"

namespace {

struct Slot
{
    uint64_t id;
    zcMemoryCache::zcItem item;
};

}  // namespace

struct zcMemoryCache::Impl
{
    mutable std::mutex mutex;
    uint64_t nMax = 0;
    uint64_t nUsed = 0;
    std::list<Slot> lru;  // most recently used first
    // List iterators survive splices and the insertion or removal of other nodes, so a stored
    // position holds until its own slot is erased.
    std::unordered_map<uint64_t, std::list<Slot>::iterator> byId;

    // The caller holds the mutex. The list node goes last because the size and the id are read
    // through it. Only the cache's reference is dropped: a block still held by a reader no longer
    // counts in nUsed.
    void EraseLocked(std::list<Slot>::iterator it)
    {
        nUsed -= it->item->size();
        byId.erase(it->id);
        lru.erase(it);
    }
    void EvictLocked(uint64_t needed)
    {
        // With a limit of 100, 90 used and 20 needed, dropping a 30-byte last item gives 60 + 20,
        // which fits, and the loop ends.
        while (!lru.empty() && nUsed + needed > nMax)
            EraseLocked(std::prev(lru.end()));
    }
};

zcMemoryCache::zcMemoryCache(uint64_t maxBytes) : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->nMax = maxBytes;
}

zcMemoryCache::~zcMemoryCache() = default;

bool zcMemoryCache::IsCached(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->byId.count(id) != 0;
}

zcMemoryCache::zcItem zcMemoryCache::GetCachedItem(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    auto it = m_pImpl->byId.find(id);
    if (it == m_pImpl->byId.end())
        return nullptr;
    // Moves the node to the front without copying it. IsCached leaves the order alone, so a mere
    // test does not keep an item from eviction.
    m_pImpl->lru.splice(m_pImpl->lru.begin(), m_pImpl->lru, it->second);
    return it->second->item;
}

bool zcMemoryCache::AddCachedItem(uint64_t id, const void* data, uint64_t bytes, bool replace)
{
    if (!data && bytes > 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // These early tests spare a copy that would be refused anyway. The lock is released
        // afterwards, so both are repeated before the insertion.
        if (bytes > m_pImpl->nMax)
            return false;
        if (m_pImpl->byId.count(id) && !replace)
            return false;
    }
    // Copy outside the lock: blocks may be large.
    std::shared_ptr<std::vector<unsigned char>> copy;
    try
    {
        const auto* p = static_cast<const unsigned char*>(data);
        // Null data with zero bytes gets here and yields an empty block, which is cached as an
        // item and is distinct from the null returned for a miss.
        copy = std::make_shared<std::vector<unsigned char>>(p, p + bytes);
    }
    catch (const std::bad_alloc&)
    {
        moLogError("Memory cache: no memory for an item of %llu bytes", static_cast<unsigned long long>(bytes));
        return false;
    }
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    auto existing = m_pImpl->byId.find(id);
    if (existing != m_pImpl->byId.end())
    {
        if (!replace)
            return false;
        // The old block leaves before room is made, so its size does not push others out. With a
        // limit of 100 and 80 used, replacing 50 bytes by 60 gives 30 + 60 and evicts nothing.
        m_pImpl->EraseLocked(existing->second);
    }
    if (bytes > m_pImpl->nMax)  // the limit may have dropped meanwhile
        return false;
    m_pImpl->EvictLocked(bytes);
    m_pImpl->lru.push_front(Slot{id, std::move(copy)});
    m_pImpl->byId[id] = m_pImpl->lru.begin();
    m_pImpl->nUsed += bytes;
    return true;
}

bool zcMemoryCache::RemoveCachedItem(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    auto it = m_pImpl->byId.find(id);
    if (it == m_pImpl->byId.end())
        return false;
    m_pImpl->EraseLocked(it->second);
    return true;
}

void zcMemoryCache::Clear()
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->lru.clear();
    m_pImpl->byId.clear();
    m_pImpl->nUsed = 0;
}

unsigned zcMemoryCache::GetNumCacheItems() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return static_cast<unsigned>(m_pImpl->lru.size());
}

uint64_t zcMemoryCache::GetUsedBytes() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->nUsed;
}

uint64_t zcMemoryCache::GetMaxBytes() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->nMax;
}

void zcMemoryCache::SetMaxBytes(uint64_t maxBytes)
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->nMax = maxBytes;
    // Nothing is being added, so items leave only until the present total fits the new limit.
    m_pImpl->EvictLocked(0);
}
