#pragma once
// Moves the keyboard focus between the main frame's section windows: to the first, the last, the
// next or the previous one. With section tabs the target becomes the only visible window and its
// tab is selected without telling the tab strip's listeners. Holds no state. GUI thread only.
class CSectionWindowController
{
public:
    static void SectionWindowFirst();
    static void SectionWindowLast();
    static void SectionWindowNext();
    static void SectionWindowPrevious();
};
