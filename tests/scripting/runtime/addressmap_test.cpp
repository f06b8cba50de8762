// The run time's map from addresses to values against a plain multimap: entries found after
// others were removed (chains closed up across the end of the slot array), after the map grew and
// after it gave room back.
#include "scripting/runtime/addressmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

const void* Address(uint64_t n)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(n));
}

// The values under each key, in any order.
std::vector<int> ValuesOf(const zcAddressMap<int>& map, const void* key)
{
    std::vector<int> values;
    map.FindOf(key, [&](int v) {
        values.push_back(v);
        return false;
    });
    std::sort(values.begin(), values.end());
    return values;
}

std::vector<int> ValuesOf(const std::multimap<const void*, int>& model, const void* key)
{
    std::vector<int> values;
    for (auto [it, end] = model.equal_range(key); it != end; ++it)
        values.push_back(it->second);
    std::sort(values.begin(), values.end());
    return values;
}

void ExpectSame(const zcAddressMap<int>& map, const std::multimap<const void*, int>& model,
                const std::vector<const void*>& keys, int step)
{
    ASSERT_EQ(map.Count(), model.size()) << "step " << step;
    for (const void* key : keys)
        ASSERT_EQ(ValuesOf(map, key), ValuesOf(model, key)) << "step " << step << " key " << key;
    size_t seen = 0;
    map.ForEach([&](int) { ++seen; });
    EXPECT_EQ(seen, model.size());
}

TEST(AddressMap, EntriesAreFoundAsAMultimapFindsThemThroughGrowthRemovalAndShrinking)
{
    // Few keys (null among them), several entries each: long probe chains that wrap around the
    // end of the array, broken by removals of entries in their middle.
    std::mt19937_64 random(11);
    std::vector<const void*> keys{nullptr};
    for (int i = 0; i < 300; ++i)
        keys.push_back(Address((random() & 0xFFFFF) * 8));
    zcAddressMap<int> map;
    std::multimap<const void*, int> model;
    int next = 1;
    for (int step = 0; step < 6; ++step) {
        // Grow well past the first size, then take most of it away.
        for (int i = 0; i < 2000; ++i) {
            const void* key = keys[random() % keys.size()];
            map.Add(key, next);
            model.emplace(key, next++);
        }
        ExpectSame(map, model, keys, step);
        for (int i = 0; i < 1900 && !model.empty(); ++i) {
            auto it = std::next(model.begin(), static_cast<long>(random() % model.size()));
            ASSERT_TRUE(map.Remove(it->first, it->second));
            EXPECT_FALSE(map.Remove(it->first, -it->second));  // no such entry: nothing removed
            model.erase(it);
            if (i % 100 == 0)
                map.Shrink(128, 8);
        }
        ExpectSame(map, model, keys, step);
    }
}

TEST(AddressMap, SetKeepsOneEntryPerKeyAndRemoveTakesTheKeysEntry)
{
    zcAddressMap<int> map;
    std::map<const void*, int> model;
    std::mt19937_64 random(5);
    for (int i = 0; i < 5000; ++i) {
        const void* key = Address((random() % 700) * 16);
        if (random() % 3) {
            map.Set(key, i + 1);
            model[key] = i + 1;
        } else {
            EXPECT_EQ(map.Remove(key), model.erase(key) == 1);
        }
        if (i % 500 == 0)
            map.Shrink(64, 4);
    }
    EXPECT_EQ(map.Count(), model.size());
    for (int k = 0; k < 700; ++k) {
        const void* key = Address(k * 16);
        const auto it = model.find(key);
        EXPECT_EQ(map.Find(key), it == model.end() ? 0 : it->second);
    }
    EXPECT_EQ(zcAddressMap<int>().Find(nullptr), 0);
    EXPECT_FALSE(zcAddressMap<int>().Remove(nullptr));
}

}  // namespace
