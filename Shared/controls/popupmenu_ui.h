#pragma once
// A context menu of plain labels that answers with the index of the item picked.
#include <string>
#include <vector>

class wxWindow;

/// Opens a menu of `labels` (in order, used unchanged: "&" and tab accelerators keep their menu
/// meaning) at the mouse position over `window`, waits until it closes and returns the index of
/// the item chosen, or -1 when it was dismissed or `labels` is empty. With `checks` (at least one
/// flag per label) the items are check items marked from the flags; the function never changes
/// the flags. The window's own menu-command handlers do not see the choice and work as before
/// afterwards.
int zPopupMenu(wxWindow* window, const std::vector<std::wstring>& labels, const std::vector<bool>* checks = nullptr);

/// The first menu-command id of the items (item i has id kPopupMenuFirstId + i).
constexpr int kPopupMenuFirstId = 20000;
