// Which section window a move goes to, and the first-idle countdown.
#include "editor/section/sectionwindowctrl.h"

#include <gtest/gtest.h>

namespace
{
TEST(SectionWindowController, Targets)
{
    using M = zeSectionWindowMove;
    // One row of the table: the move, the number of windows and the focused index (-1 for none),
    // then the three members of the target that are expected.
    struct Case
    {
        M move;
        unsigned count;
        int focused;
        bool move_;
        bool fromNoFocus;
        int index;
    };
    // Indexes run from 0 to count - 1. First and Last do not depend on the focus, so Last with
    // focus -1 leaves fromNoFocus false; Next and Previous without focus set it and go to window
    // 0.
    const Case cases[] = {
        {M::Next, 3, 2, true, false, 0},      // after the last comes the first
        {M::Previous, 3, 0, true, false, 2},  // before the first comes the last
        {M::Next, 3, 0, true, false, 1},
        {M::Previous, 3, 2, true, false, 1},
        {M::First, 3, 2, true, false, 0},
        {M::Last, 3, -1, true, false, 2},
        {M::Next, 2, -1, true, true, 0},      // no focused window: the first
        {M::Previous, 2, -1, true, true, 0},
        {M::Next, 1, 0, false, false, -1},    // fewer than two windows: nothing
        {M::First, 0, -1, false, false, -1},
    };
    for (const Case& c : cases) {
        const zsSectionWindowTarget t = zChooseSectionWindow(c.move, c.count, c.focused);
        // Each check prints the move, the count and the focus, since a failure in a loop does not
        // show its case otherwise.
        EXPECT_EQ(t.bMove, c.move_) << int(c.move) << " " << c.count << " " << c.focused;
        EXPECT_EQ(t.bFromNoFocus, c.fromNoFocus) << int(c.move) << " " << c.count << " " << c.focused;
        EXPECT_EQ(t.nIndex, c.index) << int(c.move) << " " << c.count << " " << c.focused;
    }
}

TEST(SectionWindowController, FirstIdleCountdown)
{
    // The countdown is shared by the whole program, so the test sets it first and does not rely on
    // its value.
    zSetSectionFirstIdleCountdown(3);
    const zsFirstIdleStep first = zTakeSectionFirstIdleStep(3);
    EXPECT_TRUE(first.bActive);
    EXPECT_TRUE(first.bTakeFocus);
    // With the first step these two make three active ones; the focus is taken in the first alone,
    // so later idle steps do not pull it back.
    for (int i = 0; i < 2; ++i) {
        const zsFirstIdleStep later = zTakeSectionFirstIdleStep(3);
        EXPECT_TRUE(later.bActive);
        EXPECT_FALSE(later.bTakeFocus);
    }
    // The fourth step finds the countdown at 0. It must stay there and not run below, as the next
    // check shows.
    EXPECT_FALSE(zTakeSectionFirstIdleStep(3).bActive);
    EXPECT_EQ(zGetSectionFirstIdleCountdown(), 0);
}
} // namespace
