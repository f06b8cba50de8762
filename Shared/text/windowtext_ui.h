#pragma once
// Window helpers for right-to-left text, list scrolling and default dialog sizes.
class wxWindow;
class wxListCtrl;

/// Lays the window out right to left when rtl is true, left to right otherwise.
void zSetLayoutRTL(wxWindow* window, bool rtl);

/// Makes the window's own text read right to left (or left to right) without touching its
/// children, and repaints it when the direction changed. A null window is ignored.
void zSetWindowRTLReading(wxWindow* window, bool rtl);

/// Scrolls the list so that the item shows near the top with up to two items of context above it.
/// Does nothing for an index outside the list or an item already on screen.
void zEnsureListItemVisible(wxListCtrl* list, long index);

/// The screen height times the fraction, truncated, or the minimum when that is larger.
int zDefaultWindowHeight(double fraction, int minimum);
/// zDefaultWindowHeight times the aspect factor, truncated, but at most 95% of the screen width.
int zDefaultWindowWidth(double fraction, int minimum, double aspect);

/// Sizes a top-level window to what its sizer needs, but never smaller than `minimum`; the
/// minimum also becomes its minimum size.
class wxSize;
void zFitToMinSize(wxWindow* window, const wxSize& minimum);
