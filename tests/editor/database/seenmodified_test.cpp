// The remembered modified times of entry rows: what an open adds in bulk, a save or a takeover
// sets one by one, and a takeover check forgets, all answer by ID.
#include "editor/database/seenmodified.h"

#include <gtest/gtest.h>

#include <map>

namespace {

zcDateTime At(int64_t ms)
{
    return zcDateTime::FromUnixMs(ms);
}

// Checks `seen` against a plain map of what it should hold, IDs 0 to 40.
void ExpectHolds(const zcSeenModified& seen, const std::map<uint32_t, int64_t>& expected)
{
    EXPECT_EQ(seen.Size(), expected.size());
    for (uint32_t id = 0; id <= 40; ++id) {
        const zcDateTime* found = seen.Find(id);
        const auto it = expected.find(id);
        if (it == expected.end()) {
            EXPECT_EQ(found, nullptr) << id;
        } else {
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(found->GetUnixMs(), it->second) << id;
        }
    }
}

TEST(SeenModified, BulkRowsMergeWithRowsSetBeforeAndLaterTimesReplaceEarlier)
{
    zcSeenModified seen;
    seen.Set(20, At(5));
    seen.Set(10, At(5));
    seen.Set(20, At(6));
    // Below, between, equal to and above what is held; the last two IDs repeat.
    seen.SetSorted({{3, At(7)}, {10, At(8)}, {15, At(7)}, {20, At(9)}, {25, At(7)}, {30, At(7)}, {30, At(10)}});
    ExpectHolds(seen, {{3, 7}, {10, 8}, {15, 7}, {20, 9}, {25, 7}, {30, 10}});
    seen.Set(12, At(11));
    seen.EraseBefore(At(8));
    ExpectHolds(seen, {{10, 8}, {12, 11}, {20, 9}, {30, 10}});
    seen.Clear();
    ExpectHolds(seen, {});
    seen.SetSorted({{1, At(1)}, {40, At(2)}});
    ExpectHolds(seen, {{1, 1}, {40, 2}});
}

// An open hands its rows over whole: repeated IDs keep their last time, as row by row; rows handed
// over while others are held merge as the copying form does.
TEST(SeenModified, RowsHandedOverWholeMatchTheCopiedForm)
{
    const std::vector<std::pair<uint32_t, zcDateTime>> rows = {
        {2, At(1)}, {2, At(3)}, {5, At(4)}, {7, At(2)}, {7, At(5)}, {7, At(6)}, {40, At(1)}};
    zcSeenModified moved, copied;
    moved.SetSorted(std::vector<std::pair<uint32_t, zcDateTime>>(rows));
    copied.SetSorted(rows);
    ExpectHolds(moved, {{2, 3}, {5, 4}, {7, 6}, {40, 1}});
    ExpectHolds(copied, {{2, 3}, {5, 4}, {7, 6}, {40, 1}});
    moved.SetSorted(std::vector<std::pair<uint32_t, zcDateTime>>{{5, At(9)}, {39, At(9)}});
    ExpectHolds(moved, {{2, 3}, {5, 9}, {7, 6}, {39, 9}, {40, 1}});
    zcSeenModified empty;
    empty.SetSorted(std::vector<std::pair<uint32_t, zcDateTime>>{});
    EXPECT_EQ(empty.Size(), 0u);
}

}  // namespace
