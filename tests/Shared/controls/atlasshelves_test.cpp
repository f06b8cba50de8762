#include "Shared/controls/atlasshelves.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Placed
{
    int x, y, w, h;
};

bool Overlap(const Placed& a, const Placed& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

} // namespace

TEST(AtlasShelves, PlacesSideBySideOnShelvesOfTheirHeight)
{
    struct Step
    {
        int w, h;
        bool placed;
        int x, y;
    };
    // One after the other in an area of 100 by 40.
    const std::vector<Step> steps = {
        {60, 10, true, 0, 0},    // opens the first shelf
        {40, 8, true, 60, 0},    // fills it exactly
        {1, 10, true, 0, 10},    // no room left on it: a second shelf
        {30, 4, true, 0, 20},    // not more than half as tall as the second: a shelf of its own
        {30, 20, false, 0, 0},   // taller than the room below: nothing placed
        {99, 10, true, 1, 10},   // the rest of the second shelf
        {50, 16, true, 0, 24},   // the last 16 rows
        {50, 16, true, 50, 24},  // beside it
        {1, 1, false, 0, 0},     // too short for every shelf, and no room below them
        {0, 5, false, 0, 0},     // no size: nothing placed
        {101, 1, false, 0, 0},   // wider than the area
    };
    zcAtlasShelves shelves(100, 40);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        int x = -1, y = -1;
        ASSERT_EQ(shelves.Place(s.w, s.h, x, y), s.placed) << "step " << i;
        if (s.placed) {
            EXPECT_EQ(x, s.x) << "step " << i;
            EXPECT_EQ(y, s.y) << "step " << i;
        }
    }
    EXPECT_EQ(shelves.UsedHeight(), 40);
    // Cleared, the whole area is free again.
    shelves.Clear();
    EXPECT_EQ(shelves.UsedHeight(), 0);
    int x = -1, y = -1;
    ASSERT_TRUE(shelves.Place(100, 40, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(AtlasShelves, RectanglesOfManySizesNeverOverlapAndStayInside)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> width(1, 90), height(6, 18);
    zcAtlasShelves shelves(256, 128);
    std::vector<Placed> placed;
    int refused = 0;
    for (int i = 0; i < 2000; ++i) {
        const int w = width(random), h = height(random);
        int x = -1, y = -1;
        if (!shelves.Place(w, h, x, y)) {
            ++refused;
            continue;
        }
        const Placed p{x, y, w, h};
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        ASSERT_LE(x + w, 256);
        ASSERT_LE(y + h, 128);
        for (const Placed& q : placed)
            ASSERT_FALSE(Overlap(p, q)) << x << "," << y << " " << w << "x" << h;
        placed.push_back(p);
    }
    // The area fills up: most of it is used before sizes are refused.
    long area = 0;
    for (const Placed& p : placed)
        area += long(p.w) * p.h;
    EXPECT_GT(refused, 0);
    EXPECT_GT(area, 256L * 128 * 6 / 10);
}
