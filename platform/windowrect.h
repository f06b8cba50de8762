#pragma once
// A window's place on screen as plain numbers, for window-free layout arithmetic.

/// A window rectangle in pixels.
struct zsWindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const zsWindowRect&) const = default;
};
