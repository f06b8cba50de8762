#pragma once
// Where the F5 filter panel's controls go, as plain arithmetic on sizes: a column of buttons at
// the right (Apply, Unapply and Reset at the top, Advanced at three eighths of the height, the
// rest at the bottom), the two mode choices side by side at the top, and the include and exclude
// condition views below them. Where half of the room left of the buttons cannot show the widest
// condition, the include choice and view go above the exclude choice and view, each as wide as
// that room (a condition wider still is reached with the view's sideways scroll bar). Window-free; a panel narrower than its button column gives the
// choices and views a width of 0 or less (they are placed, not hidden).
#include "platform/windowrect.h"

struct zsFilterPanelLayout
{
    zsWindowRect apply, unapply, reset, advanced, autoCheck, quickFilter, goToNext, tagMatches, untagMatches;
    zsWindowRect modeI, modeE, viewI, viewE;
};

/// The layout for a panel of `width` by `height`, buttons of `buttonWidth` by `buttonHeight`
/// (the largest best size among them), mode choices `radioHeight` high and views whose widest
/// condition needs `viewWidth` (0: side by side whatever the width).
zsFilterPanelLayout zLayoutFilterPanel(int width, int height, int buttonWidth, int buttonHeight, int radioHeight,
                                       int viewWidth = 0);
