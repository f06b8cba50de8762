#pragma once
// The text-command menus: the catalogue of a term (textcommands.h) as a popup over a window or as
// a titled submenu of a context menu that the caller builds.
#include <string>
#include <vector>

#include <wx/menu.h>

#include "Shared/menus/commandnode.h"

class wxWindow;
class zcMenuHelper;

/// Pops up the catalogue of the term over the window at the mouse position, with "Cancel" last,
/// and runs the chosen command before it returns. An empty term does nothing; a missing window
/// is reported as an assertion. The reader has no such popup: there it does nothing.
void DoGeneralTextCommandMenuHelper(wxWindow* window, const std::wstring& term, const std::wstring& code);
/// A menu titled zTextCommandMenuTitle(term, code) filled from the nodes, appended to `parent` as
/// a submenu when given (then filled when it first opens: zCreateCommandSubmenuWhenOpened). Empty
/// nodes make nothing (null). `helper` receives the commands and must stay pushed on the window
/// showing the menu while it is open; the nodes may be freed at once.
wxMenu* zCreateTextCommandSubmenu(wxMenu* parent, const std::wstring& term, const std::wstring& code,
                                  const std::vector<zsCommandNode>& nodes, zcMenuHelper* helper);
