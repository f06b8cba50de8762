/*
 * Computes tab widths and finds the tab under a point; where rectangles overlap, the lowest index
 * wins because the map is walked in key order.
 */
#include "Shared/tabs/tabgeometry.h"

unsigned zTabWidth(int controlWidth, unsigned count)
{
    if (count == 0)
        return 0;
    const unsigned width = (static_cast<unsigned>(controlWidth) - 20u) / count;
    return width > 300 ? 300 : width < 40 ? 40 : width;
}

long zTabAt(const std::map<unsigned, zsTabRect>& rects, int x, int y)
{
    for (const auto& [index, r] : rects)
        if (r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height)
            return static_cast<long>(index);
    return -1;
}
