// Stored window settings made usable on the current display.
#include "Shared/app/windowplacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Width and height are raised to at least 640 and 480, and each coordinate is reset on its own.
// With a 1920-pixel display, x = 1919 is the last column and stays, while 1920 becomes 0; {-5, 30,
// 300, 600} keeps its y and height.
TEST(WindowPlacement, RaisesTheSizeAndResetsPositionsOffTheDisplay)
{
    struct Case
    {
        zsWindowPlacement in;
        zsWindowPlacement out;
    };
    const Case cases[] = {
        {{-5, 30, 300, 600}, {0, 30, 640, 600}},
        {{100, -1, 900, 200}, {100, 0, 900, 480}},
        {{1920, 1080, 800, 600}, {0, 0, 800, 600}},  // exactly at the far edge
        {{1919, 1079, 800, 600}, {1919, 1079, 800, 600}},
        {{0, 0, 640, 480}, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const zsWindowPlacement r = zFitWindowPlacement(c.in, 1920, 1080);
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
                  (std::vector<int>{c.out.x, c.out.y, c.out.width, c.out.height}));
    }
}

}  // namespace
