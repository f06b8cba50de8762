#pragma once
// Where the tabs of a tab strip lie: equal widths from the strip's width, and which tab a point
// falls on.
#include <map>

/// A tab's rectangle in client pixels.
struct zsTabRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

/// The width of each of `count` tabs in a strip `controlWidth` pixels wide: (width - 20) / count,
/// computed unsigned (so a strip narrower than 20 pixels counts as very wide), kept within 40..300.
unsigned zTabWidth(int controlWidth, unsigned count);

/// The first tab (in index order) whose rectangle holds the point, edges included; -1 for none.
long zTabAt(const std::map<unsigned, zsTabRect>& rects, int x, int y);
