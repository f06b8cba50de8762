// Tab widths and hit testing of the tab strip.
#include <gtest/gtest.h>

#include "Shared/tabs/tabgeometry.h"

namespace {

TEST(TabGeometry, WidthIsClampedTo40To300)
{
    const struct
    {
        int width;
        unsigned count, tab;
    } cases[] = {
        {1000, 1, 300},  // one label in a wide strip
        {620, 30, 40},   // 600 / 30 = 20, raised to 40
        {620, 3, 200},
        {10, 2, 300},    // narrower than 20: the unsigned difference is huge
        {100, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zTabWidth(c.width, c.count), c.tab) << c.width << "/" << c.count;
}

TEST(TabGeometry, HitTestIncludesEdgesAndTakesTheFirstTab)
{
    // Tabs of width T = 100 are recorded as (i * T, 0, T - 1, H - 1).
    std::map<unsigned, zsTabRect> rects{{0, {0, 0, 99, 19}}, {1, {100, 0, 99, 19}}, {2, {200, 0, 99, 19}}};
    EXPECT_EQ(zTabAt(rects, 0, 0), 0);
    EXPECT_EQ(zTabAt(rects, 99, 19), 0);    // the last pixel column of tab 0
    EXPECT_EQ(zTabAt(rects, 100, 5), 1);    // the next column is tab 1's
    EXPECT_EQ(zTabAt(rects, 299, 10), 2);
    EXPECT_EQ(zTabAt(rects, 301, 10), -1);  // right of the last tab
    EXPECT_EQ(zTabAt(rects, 50, 19), 0);    // the bottom edge is inclusive
    EXPECT_EQ(zTabAt(rects, 50, 20), -1);
    EXPECT_EQ(zTabAt({}, 5, 5), -1);
}

}  // namespace
