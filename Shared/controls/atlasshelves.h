#pragma once
// Places small rectangles side by side in one fixed area, shelf by shelf, for pictures kept
// together in one image (the text images' atlas, textimages_ui.h).
#include <vector>

/// Rectangles placed left to right on shelves stacked downwards. A shelf takes a rectangle no
/// taller than itself and more than half as tall; a new shelf is as tall as the rectangle that
/// opens it. Placed rectangles never overlap and stay inside the area.
class zcAtlasShelves
{
public:
    zcAtlasShelves(int width, int height) : m_nWidth(width), m_nHeight(height) {}

    /// A place (x, y) for a rectangle of width by height; false, with nothing placed, when the
    /// area has no room left for it (or the size is not positive).
    bool Place(int width, int height, int& x, int& y);
    /// Forgets every placed rectangle: the whole area is free again.
    void Clear() { m_aShelves.clear(); }
    /// How far down the shelves reach (0 when nothing is placed).
    int UsedHeight() const { return m_aShelves.empty() ? 0 : m_aShelves.back().nTop + m_aShelves.back().nHeight; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    struct Shelf
    {
        int nTop = 0, nHeight = 0, nUsed = 0;
    };
    int m_nWidth, m_nHeight;
    std::vector<Shelf> m_aShelves;
};
