#pragma once
// zsWindowPlacement: where a top-level window goes and how large it is, in pixels. The defaults
// are the main frame's size on a first start.

struct zsWindowPlacement
{
    int x = 0;
    int y = 0;
    int width = 780;
    int height = 585;
};
