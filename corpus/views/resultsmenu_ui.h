#pragma once
// The context menus of a concordance panel: the line menu of its results grid and the menu of its
// collocates grid. They are built and shown here; the choices reach the window they are shown
// over as menu events with the ids below (the text-command items through the helper). GUI thread.
#include <string>
#include <vector>

class wxWindow;
class zcMenuHelper;

enum : int
{
    zID_RESULTS_LINE_FIRST = 6450,  ///< plus the controller's line command number (0 to 13)
    zID_RESULTS_LINE_LAST = 6471,
    zID_RESULTS_SELECT_ALL = 6472,
    zID_RESULTS_SORTING = 6473,
    zID_COLLOCATES_MULTIWORD = 6475,
    zID_COLLOCATE_SEARCH = 6476,
    zID_COLLOCATE_PAIR_SEARCH = 6477,
};

/// Shows the line menu over `window` at the mouse and returns when it has closed: the copy and
/// select-all items, the web searches, one text-command submenu per term in `language`, Sorting
/// and the file items. `helper` must be pushed on a window the menu's events reach.
void zPopupResultsLineMenu(wxWindow* window, const std::vector<std::wstring>& terms, const std::wstring& language,
                           zcMenuHelper* helper);

/// Shows the collocates menu over `window` at the mouse: with a collocate its two searches
/// (labelled with the collocate and the pair's preview), then the multi-word switch, checked when
/// `multiWord`, and Cancel, which does nothing.
void zPopupCollocatesMenu(wxWindow* window, const std::wstring& collocate, const std::wstring& pairPreview,
                          bool multiWord);
