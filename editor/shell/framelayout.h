#pragma once
// Arithmetic of the main frame's client area: which view a document gets (side by side, tabbed),
// where each section window goes, the tab strip's height and titles, the section selected first,
// and the placement of dialogs from stored coordinates. Window-free, so it can be checked with
// plain numbers; the frame applies the results to its windows.
#include <optional>
#include <string>
#include <vector>

#include "platform/windowrect.h"

class wxConfigBase;

/// Tabbed when the document has three or more sections, or exactly two and the tabbed-view
/// preference is on.
bool zUseTabbedView(int numSections, bool tabbedPreference);

/// Height of the tab strip for a tab font of that pixel height: 1.8 times it, truncated, at
/// least 23.
unsigned zTabHeight(int fontPixelHeight);

/// The top of the windows below a tab strip of that current height (23 when it is 22 or less).
int zWindowTopBelowStrip(int stripHeight);

/// Rectangles of `count` section windows in a client area of `width` by `height`. Without a strip
/// (`stripHeight` < 0): one window fills the area; two or more stand side by side with a margin
/// of 2 pixels, the last taking the remainder. With a strip every window lies below it.
std::vector<zsWindowRect> zLayoutSectionWindows(int width, int height, unsigned count, int stripHeight);

/// The section selected when the windows are created: the stored index when the document has two
/// or more sections and it names an existing window (negative values count as too large), else 0.
int zInitialSelectedSection(long stored, unsigned numWindows, int numSections);

/// "<index+1>. <name>" followed by " [<code>]" when the language code is not empty.
std::wstring zFormatTabTitle(int index, const std::wstring& name, const std::wstring& languageCode);

/// What the frame does to its two section windows when the view must change.
enum class zeViewSwitch
{
    None,
    ToTabbed,
    ToSideBySide,
    Rebuild,  ///< delete and re-create every section window
};

/// After the tabbed-view preference was inverted to `newPreference`: the switch for a document
/// with `numSections` sections shown in `numWindows` windows, with or without a tab strip. None
/// unless the document has exactly two sections.
zeViewSwitch zSwitchForTabbedPreference(bool newPreference, int numSections, unsigned numWindows, bool hasStrip);

/// The expanded-view command with the preference on and exactly two sections toggles between
/// tabbed and side by side; with another number of windows it rebuilds them. None when the
/// preference is off or the document does not have exactly two sections (the caller then
/// expands or collapses).
zeViewSwitch zSwitchForExpandedToggle(bool tabbedPreference, int numSections, unsigned numWindows, bool hasStrip);

/// Stored dialog coordinates; a missing key keeps the default.
struct zsStoredRect
{
    std::optional<long> x, y, w, h;
};

/// Where a dialog of default size `defaultW` by `defaultH` goes: centred on `reference` unless
/// the store gives other values; the size is kept between half the default and the display's
/// client area (`displayW` by `displayH`), and a position off the display (negative, or within
/// 10 pixels of its right or bottom edge) is centred again. Defaults must be above zero (a
/// smaller one is taken as 1).
zsWindowRect zPlaceDialog(const zsWindowRect& reference, int displayW, int displayH, int defaultW, int defaultH,
                          const zsStoredRect& stored);

/// Reads "x", "y", "w", "h" at the store's current path (missing keys stay empty).
zsStoredRect zReadStoredRect(wxConfigBase* config);

/// Writes the rectangle as "x", "y", "w", "h" at the store's current path, each only when it is
/// 0 or more, so a window left of or above the screen keeps its earlier coordinate. Nothing
/// without a store.
void zWriteWindowRect(wxConfigBase* config, const zsWindowRect& rect);

/// Moves a top-left corner onto the screen: x and y of 0 or less become 1. True when one changed.
bool zMakePositionPositive(int& x, int& y);
