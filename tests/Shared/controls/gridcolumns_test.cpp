#include "Shared/controls/gridcolumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// The weights of the corpus texts grid: a wide URL column, a narrow direction column.
const std::vector<double> kTextColumns = {0.3,  0.7,  0.1,  0.2,  0.15, 0.16,   0.16,
                                          0.16, 0.1,  0.16, 0.13, 0.2784, 1.4152, 0.2784};

int Sum(const std::vector<int>& v)
{
    return std::accumulate(v.begin(), v.end(), 0);
}

} // namespace

TEST(GridColumns, SharesAddUpToTheTotalAndNoneIsNarrowerThanTheMinimum)
{
    for (int total : {84, 85, 100, 137, 500, 1000, 1447, 1840, 3999, 10000}) {
        const auto widths = zGridColumnShares(total, kTextColumns);
        ASSERT_EQ(widths.size(), kTextColumns.size());
        EXPECT_EQ(Sum(widths), total) << total;
        for (size_t i = 0; i < widths.size(); ++i)
            EXPECT_GE(widths[i], kMinGridColumnWidth) << total << " column " << i;
    }
}

TEST(GridColumns, WideTotalsFollowTheWeightsWithinOnePixel)
{
    const double weightSum = std::accumulate(kTextColumns.begin(), kTextColumns.end(), 0.0);
    for (int total : {1000, 1840, 3999}) {
        const auto widths = zGridColumnShares(total, kTextColumns);
        for (size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], total * kTextColumns[i] / weightSum, 1.0) << total << " column " << i;
    }
    // 1,840 pixels: the largest-remainder shares worked out by hand (Python's floor and sort).
    EXPECT_EQ(zGridColumnShares(1840, kTextColumns),
              (std::vector<int>{129, 300, 43, 86, 64, 69, 69, 68, 43, 68, 56, 119, 607, 119}));
}

TEST(GridColumns, NarrowTotalsHoldSmallColumnsAtTheMinimumAndShareTheRest)
{
    // 14 columns at 6 pixels need 84: at 100 the small columns are held and the URL column still
    // gets the largest share.
    const auto widths = zGridColumnShares(100, kTextColumns);
    EXPECT_EQ(Sum(widths), 100);
    EXPECT_EQ(widths[2], kMinGridColumnWidth);
    EXPECT_EQ(*std::max_element(widths.begin(), widths.end()), widths[12]);
}

TEST(GridColumns, TotalsBelowTheMinimumsGiveEveryColumnTheMinimum)
{
    struct Case
    {
        int total;
        size_t columns;
    } cases[] = {{84, 14}, {0, 14}, {-50, 3}, {5, 1}};
    for (const auto& c : cases) {
        const auto widths = zGridColumnShares(c.total, std::vector<double>(c.columns, 1.0));
        EXPECT_EQ(widths, std::vector<int>(c.columns, kMinGridColumnWidth)) << c.total;
    }
    EXPECT_TRUE(zGridColumnShares(500, {}).empty());
}

TEST(GridColumns, ZeroAndNegativeWeightsAreHandledWithoutLosingPixels)
{
    // All zero: even shares; the remainder goes to the first columns.
    EXPECT_EQ(zGridColumnShares(100, {0, 0, 0}), (std::vector<int>{34, 33, 33}));
    // A negative weight counts as zero: that column is held at the minimum.
    EXPECT_EQ(zGridColumnShares(100, {1, -1, 1}), (std::vector<int>{47, 6, 47}));
}
