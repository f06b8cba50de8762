#pragma once
// Turning the menu layout into toolkit menus for the main frame.
#include <map>
#include <vector>

#include "editor/shell/menulayout.h"

class CFrameWindow;
class wxMenu;
class zcMenuHelper;

/// Appends the items to `menu`: check marks, enable states and images as the specs say. Items
/// bound to a named interface and command-node items are linked in `handler`; a named interface
/// that is not registered leaves its item without effect (logged). Every submenu made is entered
/// in `submenus` under its kind.
void zFillMenu(wxMenu* menu, const std::vector<zsMenuItemSpec>& items, zcMenuHelper* handler,
               std::map<zeSubmenu, wxMenu*>& submenus);

/// The inputs of the menu layout: options, configuration store, interface registry, catalogues
/// and the frame's own state (status bar shown, tabbed mode).
zsMenuLayoutInputs zReadMenuLayoutInputs(const CFrameWindow* frame);

/// The build the program was compiled as.
constexpr zeMenuBuild zThisMenuBuild()
{
#ifdef ZD_READER
    return BUILD_READER;
#else
    return BUILD_EDITOR;
#endif
}
