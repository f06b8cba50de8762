/*
 * Computes the panel's rectangles from sizes alone, choosing between conditions views side by side
 * and views stacked.
 */
#include "editor/filtering/filterlayout.h"

#include <algorithm>

zsFilterPanelLayout zLayoutFilterPanel(int width, int height, int bw, int bh, int rh, int viewWidth)
{
    zsFilterPanelLayout l;
    const int x = width - bw;
    auto button = [&](int y) { return zsWindowRect{x, y, bw, bh}; };
    l.apply = button(0);
    l.unapply = button(bh);
    l.reset = button(2 * bh);
    // Centred on three eighths: height 400 and bh 30 give y = 150 - 15 = 135.
    l.advanced = button(3 * height / 8 - bh / 2);
    l.autoCheck = button(height - 5 * bh);
    l.quickFilter = button(height - 4 * bh);
    l.goToNext = button(height - 3 * bh);
    l.tagMatches = button(height - 2 * bh);
    l.untagMatches = button(height - bh);
    const int half = std::min(x, width) / 2;
    // Width 400 and bw 100 leave x = 300 and half = 150, so a viewWidth of 200 stacks the views
    // while 150 keeps them side by side.
    if (half > 0 && viewWidth > half) {
        const int top = height / 2;
        l.modeI = {0, 0, x, rh};
        l.viewI = {0, rh, x, top - rh};
        l.modeE = {0, top, x, rh};
        l.viewE = {0, top + rh, x, height - top - rh};
        return l;
    }
    l.modeI = {0, 0, half, rh};
    l.modeE = {half, 0, x - half, rh};
    l.viewI = {0, rh, half, height - rh};
    l.viewE = {half, rh, x - half, height - rh};
    return l;
}
