#pragma once
// Moving between the section windows of the main frame: to the first, the last, the next or the
// previous one. The choice of the target is window-free (here); CSectionWindowController
// (sectionwindowctrl_ui.h) activates it in the frame.
enum class zeSectionWindowMove
{
    First,
    Last,
    Next,
    Previous,
};

/// What a move does with `count` windows in the frame's window list and the focused one at
/// `focused` (-1 when none holds the focus).
struct zsSectionWindowTarget
{
    bool bMove = false;       ///< false: fewer than two windows, nothing happens
    bool bFromNoFocus = false;  ///< next or previous without a focused window: go to window 0 only
    int nIndex = -1;          ///< the target window's index
};

/// First is 0 and last count - 1; next is the focused index plus 1 (after the last comes the
/// first); previous is the focused index minus 1 (from 0 to the last). Next and previous without
/// a focused window go to window 0 without the tab handling.
zsSectionWindowTarget zChooseSectionWindow(zeSectionWindowMove move, unsigned count, int focused);

/// The first-idle countdown: the frame sets it to the document's number of sections each time it
/// creates the section windows; the idle passes of the section windows count it down.
void zSetSectionFirstIdleCountdown(int sections);
int zGetSectionFirstIdleCountdown();

/// One idle pass of a section window while the countdown runs.
struct zsFirstIdleStep
{
    bool bActive = false;      ///< the countdown was above 0 (it has been lowered by one)
    bool bTakeFocus = false;   ///< this is the first window to run its idle pass
};

/// Lowers the countdown when it is above 0; the window takes the focus when the countdown still
/// equalled the document's number of sections.
zsFirstIdleStep zTakeSectionFirstIdleStep(int numSections);
