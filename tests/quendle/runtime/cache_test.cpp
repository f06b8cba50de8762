/*
 * Checks the memory cache with a byte limit: which item leaves when space runs out, which
 * additions are refused, and that the byte count agrees with the stored blocks. Blocks go in under
 * a numeric id as pointer and length, and come back as an object that stays readable after the
 * cache drops the item. Both adding and lowering the limit can evict, while a refused addition
 * leaves the old item in place. The last test mixes these calls from several threads and then
 * compares the counter with the sum of what is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "quendle/runtime/cache.h"

namespace {

std::vector<unsigned char> Bytes(size_t n, unsigned char fill) { return std::vector<unsigned char>(n, fill); }

TEST(RuntimeMemoryCache, LeastRecentlyUsedLeavesFirst)
{
    zcMemoryCache cache(100);
    auto block = Bytes(40, 1);
    ASSERT_TRUE(cache.AddCachedItem(1, block.data(), 40));
    ASSERT_TRUE(cache.AddCachedItem(2, block.data(), 40));
    ASSERT_NE(cache.GetCachedItem(1), nullptr);  // 1 is now more recent than 2
    // With 80 bytes in use, another 40 would make 120 and pass the limit of 100. Evicting one
    // block brings the total back to 80.
    ASSERT_TRUE(cache.AddCachedItem(3, block.data(), 40));
    EXPECT_TRUE(cache.IsCached(1));
    EXPECT_FALSE(cache.IsCached(2));
    EXPECT_TRUE(cache.IsCached(3));
    EXPECT_EQ(cache.GetUsedBytes(), 80u);
    EXPECT_EQ(cache.GetNumCacheItems(), 2u);
    EXPECT_EQ(cache.GetMaxBytes(), 100u);
}

// One attempt to add id 7 to a 64-byte cache that already holds 8 bytes under that id. nullData
// sends a null pointer together with the given length.
struct RefuseCase
{
    uint64_t bytes;
    bool nullData;
    bool replace;
    bool accepted;
};

class MemoryCacheAddTest : public ::testing::TestWithParam<RefuseCase>
{
};

TEST_P(MemoryCacheAddTest, AddsOrRefusesWithoutLosingTheOldItem)
{
    const RefuseCase& c = GetParam();
    zcMemoryCache cache(64);
    auto old = Bytes(8, 0xAA);
    ASSERT_TRUE(cache.AddCachedItem(7, old.data(), old.size()));
    auto data = Bytes(static_cast<size_t>(c.bytes), 0x55);
    EXPECT_EQ(cache.AddCachedItem(7, c.nullData ? nullptr : data.data(), c.bytes, c.replace), c.accepted);
    auto item = cache.GetCachedItem(7);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item, c.accepted ? data : old);
    // Replacing must give back the old size: 16 bytes over 8 count as 16, not 24.
    EXPECT_EQ(cache.GetUsedBytes(), item->size());
}

// 64 bytes fit although 8 are in use, since the replaced item makes way. A null pointer is
// accepted only with length 0, and the result is then a stored empty block, not a missing one.
INSTANTIATE_TEST_SUITE_P(Runtime, MemoryCacheAddTest,
                         ::testing::Values(RefuseCase{16, false, true, true},
                                           RefuseCase{64, false, true, true},    // exactly the limit
                                           RefuseCase{65, false, true, false},   // larger than the cache
                                           RefuseCase{16, false, false, false},  // no replace asked
                                           RefuseCase{16, true, true, false},    // no data
                                           RefuseCase{0, true, true, true}));    // empty block

TEST(RuntimeMemoryCache, ReaderKeepsItsCopyAfterEviction)
{
    zcMemoryCache cache(10);
    const char text[] = "0123456789";
    ASSERT_TRUE(cache.AddCachedItem(1, text, 10));
    auto held = cache.GetCachedItem(1);
    ASSERT_TRUE(cache.AddCachedItem(2, text, 5));  // evicts 1
    EXPECT_FALSE(cache.IsCached(1));
    EXPECT_EQ(std::string(held->begin(), held->end()), "0123456789");
    // Item 1 is already gone, so its 10 bytes must not be subtracted a second time; removing 2
    // then leaves exactly 0.
    EXPECT_FALSE(cache.RemoveCachedItem(1));
    EXPECT_TRUE(cache.RemoveCachedItem(2));
    EXPECT_EQ(cache.GetUsedBytes(), 0u);
}

TEST(RuntimeMemoryCache, LoweringTheLimitEvicts)
{
    zcMemoryCache cache(100);
    auto block = Bytes(30, 3);
    for (uint64_t id = 1; id <= 3; ++id)
        cache.AddCachedItem(id, block.data(), block.size());
    // 90 bytes are held. Dropping 1 leaves 60, still above 50, so 2 goes as well and only 3
    // remains.
    cache.SetMaxBytes(50);
    EXPECT_EQ(cache.GetNumCacheItems(), 1u);
    EXPECT_TRUE(cache.IsCached(3));
    cache.Clear();
    EXPECT_EQ(cache.GetNumCacheItems(), 0u);
    EXPECT_EQ(cache.GetUsedBytes(), 0u);
}

TEST(RuntimeMemoryCache, ConcurrentUseKeepsTheAccounting)
{
    // The 64 ids with blocks of up to 103 bytes could need 6592 bytes, so eviction takes place
    // alongside the adds and removals.
    zcMemoryCache cache(4096);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            auto block = Bytes(100 + t, static_cast<unsigned char>(t));
            for (uint64_t i = 0; i < 2000; ++i)
            {
                // 7 and 64 have no common factor, so each thread visits all 64 ids and the threads
                // compete for the same ones.
                uint64_t id = (i * 7 + t) % 64;
                cache.AddCachedItem(id, block.data(), block.size());
                // Another thread may have removed or evicted the id by now, so null is a normal
                // result. An item found may be another thread's block, hence a lower bound and not
                // an exact size.
                if (auto item = cache.GetCachedItem(id))
                {
                    EXPECT_GE(item->size(), 100u);
                }
                if (i % 5 == 0)
                    cache.RemoveCachedItem(id);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_LE(cache.GetUsedBytes(), 4096u);
    uint64_t sum = 0;
    for (uint64_t id = 0; id < 64; ++id)
        if (auto item = cache.GetCachedItem(id))
            sum += item->size();
    // The threads have been joined, so the counter is at rest; a lost or doubled update would show
    // up as a difference here.
    EXPECT_EQ(sum, cache.GetUsedBytes());
}

}  // namespace
