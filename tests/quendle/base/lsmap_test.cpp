// The histogram map: absent keys, increments, zero entries, key order after sorting, and the same
// answers once the map outgrows its search in place.
#include "quendle/base/lsmap.h"

#include <gtest/gtest.h>

TEST(LSMap, GetSetIncrementAndAddZero)
{
    zcLSMap m;
    EXPECT_LT(m.Get(3), 0);
    m.Increment(3);
    m.Increment(3);
    m.AddZero(3);
    m.AddZero(-2);
    m.Set(9, 5);
    EXPECT_EQ(m.Get(3), 2);
    EXPECT_EQ(m.Get(-2), 0);
    EXPECT_EQ(m.Get(9), 5);
    EXPECT_EQ(m.GetNumMapEntries(), 3);
    EXPECT_EQ(m.GetListAt(0), 3);  // order of adding until sorted
    m.SortKeys();
    EXPECT_EQ(m.Entries(), (std::vector<std::pair<int, int>>{{-2, 0}, {3, 2}, {9, 5}}));
    EXPECT_EQ(m.GetListAt(5), 0);
}

TEST(LSMap, ALargeMapAnswersAsASmallOneAndSurvivesCopiesAndSorting)
{
    zcLSMap m;
    for (int round = 0; round < 3; ++round)
        for (int k = 200; k > 0; k -= 3)
            m.Increment(k);
    zcLSMap copy = m;
    copy.SortKeys();
    copy.Increment(2);
    EXPECT_EQ(copy.Get(2), 4);
    EXPECT_EQ(m.Get(2), 3);
    EXPECT_LT(m.Get(3), 0);
    EXPECT_EQ(copy.GetListAt(0), 2);
    EXPECT_EQ(copy.GetListAt(copy.GetNumMapEntries() - 1), 200);
    zcLSMap moved = std::move(copy);
    EXPECT_EQ(moved.Get(200), 3);
    moved.Set(1000, 1);
    EXPECT_EQ(moved.Get(1000), 1);
    m.Clear();
    EXPECT_LT(m.Get(2), 0);
}
