#pragma once
// A memory cache of byte blocks keyed by a 64-bit id, bounded by a byte limit; the least recently
// used items leave first. Items are handed out as shared blocks, so a reader keeps its copy alive
// even when the item is evicted or removed meanwhile. Thread-safe.
#include <cstdint>
#include <memory>
#include <vector>

class zcMemoryCache
{
public:
    using zcItem = std::shared_ptr<const std::vector<unsigned char>>;

    explicit zcMemoryCache(uint64_t maxBytes);
    ~zcMemoryCache();
    zcMemoryCache(const zcMemoryCache&) = delete;
    zcMemoryCache& operator=(const zcMemoryCache&) = delete;

    bool IsCached(uint64_t id) const;
    /// The item (now the most recently used), or null.
    zcItem GetCachedItem(uint64_t id);
    /// Copies `bytes` bytes of `data` under id, evicting least recently used items to make room.
    /// Refused (false) when the item alone exceeds the limit, when data is null with bytes > 0, or
    /// when id is cached and `replace` is false.
    bool AddCachedItem(uint64_t id, const void* data, uint64_t bytes, bool replace = true);
    /// False when id was not cached.
    bool RemoveCachedItem(uint64_t id);
    void Clear();
    unsigned GetNumCacheItems() const;
    uint64_t GetUsedBytes() const;
    uint64_t GetMaxBytes() const;
    /// A lower limit evicts at once.
    void SetMaxBytes(uint64_t maxBytes);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
