#pragma once
// Where the F5 filter panel's controls go, as plain arithmetic on sizes: a column of buttons at
// the right (Apply, Unapply and Reset at the top, Advanced at three eighths of the height, the
// rest at the bottom), the two mode choices side by side at the top, and the include and exclude
// condition views below them. Window-free; a panel narrower than its button column gives the
// choices and views a width of 0 or less (they are placed, not hidden).
#include "editor/shell/framelayout.h"

struct zsFilterPanelLayout
{
    zsWindowRect apply, unapply, reset, advanced, autoCheck, quickFilter, goToNext, tagMatches, untagMatches;
    zsWindowRect modeI, modeE, viewI, viewE;
};

/// The layout for a panel of `width` by `height`, buttons of `buttonWidth` by `buttonHeight`
/// (the largest best size among them) and mode choices `radioHeight` high.
zsFilterPanelLayout zLayoutFilterPanel(int width, int height, int buttonWidth, int buttonHeight, int radioHeight);
