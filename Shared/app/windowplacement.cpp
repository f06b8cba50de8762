/*
 * Raises a window's size to a minimum and resets an out-of-range position to 0, each axis on its
 * own.
 */
#include "Shared/app/windowplacement.h"

zsWindowPlacement zFitWindowPlacement(zsWindowPlacement p, int workAreaWidth, int workAreaHeight)
{
    if (p.width < 640)
        p.width = 640;
    if (p.height < 480)
        p.height = 480;
    if (p.x < 0 || p.x >= workAreaWidth)
        p.x = 0;
    if (p.y < 0 || p.y >= workAreaHeight)
        p.y = 0;
    return p;
}
