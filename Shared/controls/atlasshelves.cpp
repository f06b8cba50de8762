/*
 * Packs rectangles by first fit: the earliest suitable shelf takes the rectangle, otherwise a new
 * shelf opens below the last one.
 */
#include "Shared/controls/atlasshelves.h"

bool zcAtlasShelves::Place(int width, int height, int& x, int& y)
{
    if (width <= 0 || height <= 0 || width > m_nWidth || height > m_nHeight)
        return false;
    // A shelf 20 high takes heights 11 to 20; lower ones would waste half of it or more.
    for (Shelf& shelf : m_aShelves)
        if (height <= shelf.nHeight && 2 * height > shelf.nHeight && m_nWidth - shelf.nUsed >= width) {
            x = shelf.nUsed;
            y = shelf.nTop;
            shelf.nUsed += width;
            return true;
        }
    const int top = UsedHeight();
    if (m_nHeight - top < height)
        return false;
    m_aShelves.push_back({top, height, width});
    x = 0;
    y = top;
    return true;
}
