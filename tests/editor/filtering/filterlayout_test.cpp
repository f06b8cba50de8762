// The F5 panel's hand layout as arithmetic on sizes.
#include "editor/filtering/filterlayout.h"

#include <gtest/gtest.h>

TEST(FilterLayout, ButtonsRightChoicesAndViewsShareTheRest)
{
    struct Row
    {
        int w, h, bw, bh, rh;
        zsWindowRect apply, advanced, untag, modeI, modeE, viewE;
    };
    const Row rows[] = {
        // A usual panel: the column of 100 wide buttons at the right, two halves of 500.
        {600, 400, 100, 30, 120, {500, 0, 100, 30}, {500, 135, 100, 30}, {500, 370, 100, 30}, {0, 0, 250, 120},
         {250, 0, 250, 120}, {250, 120, 250, 280}},
        // An odd width: the exclude side takes the extra pixel.
        {601, 400, 100, 30, 120, {501, 0, 100, 30}, {501, 135, 100, 30}, {501, 370, 100, 30}, {0, 0, 250, 120},
         {250, 0, 251, 120}, {250, 120, 251, 280}},
        // Narrower than the buttons: negative widths are given, nothing is hidden.
        {60, 100, 100, 30, 120, {-40, 0, 100, 30}, {-40, 22, 100, 30}, {-40, 70, 100, 30}, {0, 0, -20, 120},
         {-20, 0, -20, 120}, {-20, 120, -20, -20}},
    };
    for (const Row& r : rows) {
        const zsFilterPanelLayout l = zLayoutFilterPanel(r.w, r.h, r.bw, r.bh, r.rh);
        EXPECT_EQ(l.apply, r.apply) << r.w;
        EXPECT_EQ(l.unapply.y, r.bh);
        EXPECT_EQ(l.reset.y, 2 * r.bh);
        EXPECT_EQ(l.advanced, r.advanced) << r.w;
        EXPECT_EQ(l.autoCheck.y, r.h - 5 * r.bh);
        EXPECT_EQ(l.goToNext.y, r.h - 3 * r.bh);
        EXPECT_EQ(l.untagMatches, r.untag) << r.w;
        EXPECT_EQ(l.modeI, r.modeI) << r.w;
        EXPECT_EQ(l.modeE, r.modeE) << r.w;
        EXPECT_EQ(l.viewI.height, r.h - r.rh);
        EXPECT_EQ(l.viewE, r.viewE) << r.w;
    }
}

TEST(FilterLayout, ConditionsTooWideForHalfTheRoomStackIncludeAboveExclude)
{
    struct Row
    {
        int w, viewWidth;
        bool stacked;
    };
    const Row rows[] = {
        {511, 314, true},   // the panel of a maximised frame on a 1280 screen: 187 a side
        {511, 187, false},  // the conditions fit half the room
        {800, 314, false},  // a wide panel: side by side
        {400, 314, true},   // even the whole room is narrower: it still shows more of them
        {511, 0, false},
    };
    for (const Row& r : rows) {
        const zsFilterPanelLayout l = zLayoutFilterPanel(r.w, 500, 137, 34, 107, r.viewWidth);
        const int room = r.w - 137;
        if (r.stacked) {
            EXPECT_EQ(l.modeI, (zsWindowRect{0, 0, room, 107})) << r.w;
            EXPECT_EQ(l.viewI, (zsWindowRect{0, 107, room, 250 - 107})) << r.w;
            EXPECT_EQ(l.modeE, (zsWindowRect{0, 250, room, 107})) << r.w;
            EXPECT_EQ(l.viewE, (zsWindowRect{0, 357, room, 143})) << r.w;
        } else {
            EXPECT_EQ(l.modeI.width, room / 2) << r.w;
            EXPECT_EQ(l.viewE.x, room / 2) << r.w;
        }
        EXPECT_EQ(l.apply, (zsWindowRect{room, 0, 137, 34})) << r.w;
    }
}
