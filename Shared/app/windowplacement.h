#pragma once
// zsWindowPlacement: where a top-level window goes and how large it is, in pixels. The defaults
// are a main frame's size on a first start.

struct zsWindowPlacement
{
    int x = 0;
    int y = 0;
    int width = 780;
    int height = 585;
};

/// Makes stored window settings usable: at least 640 × 480; a negative position, or one at or
/// beyond the work area's width or height, becomes 0.
zsWindowPlacement zFitWindowPlacement(zsWindowPlacement placement, int workAreaWidth, int workAreaHeight);
