/*
 * Picks the target of a move between section windows by index arithmetic alone, and keeps the one
 * countdown that the idle passes of all section windows share.
 */
#include "editor/section/sectionwindowctrl.h"

zsSectionWindowTarget zChooseSectionWindow(zeSectionWindowMove move, unsigned count, int focused)
{
    zsSectionWindowTarget target;
    // Leaving here with 0 or 1 windows also keeps the modulo below from dividing by zero.
    if (count < 2)
        return target;
    target.bMove = true;
    const int n = static_cast<int>(count);
    switch (move) {
    case zeSectionWindowMove::First: target.nIndex = 0; break;
    case zeSectionWindowMove::Last: target.nIndex = n - 1; break;
    case zeSectionWindowMove::Next:
    case zeSectionWindowMove::Previous:
        if (focused < 0) {
            target.bFromNoFocus = true;
            target.nIndex = 0;
        } else if (move == zeSectionWindowMove::Next) {
            // With 3 windows and index 2 focused, (2 + 1) % 3 gives 0; going back from 0 gives 2.
            target.nIndex = (focused + 1) % n;
        } else {
            target.nIndex = focused == 0 ? n - 1 : focused - 1;
        }
        break;
    }
    return target;
}

namespace
{
int g_nFirstIdleCountdown = 0;
}

void zSetSectionFirstIdleCountdown(int sections)
{
    g_nFirstIdleCountdown = sections;
}

int zGetSectionFirstIdleCountdown()
{
    return g_nFirstIdleCountdown;
}

zsFirstIdleStep zTakeSectionFirstIdleStep(int numSections)
{
    zsFirstIdleStep step;
    if (g_nFirstIdleCountdown <= 0)
        return step;
    step.bActive = true;
    // Must be compared before the countdown is lowered. Set to 3 with 3 sections, the first pass
    // sees 3 and takes the focus, the next two see 2 and 1 and do not, and the fourth is inactive.
    step.bTakeFocus = g_nFirstIdleCountdown == numSections;
    --g_nFirstIdleCountdown;
    return step;
}
