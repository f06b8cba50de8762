#pragma once
// The entry tree in the section window: its configuration menus (tree-view items, attribute
// window and tools items) as command-node lists, and the child index of a tree item. The section
// window's own tree operations (create, destroy, toggle, rebuild, menus) are members of CSection.
// GUI thread only.
#include <wx/treectrl.h>

class CSection;
class wxMenu;
class zcInterface;
class zcMenuHelper;
struct zsCommandNode;

/// Appends the tree-view configuration items to `menu`: settings, drag and drop, always-expand,
/// snapshot and rebuild (with a section), expand and collapse all (with a tree) and the tree
/// font size.
void PopulateMenuMiniConfigTreeView(zsCommandNode& menu, zcInterface* tree, CSection* section);
/// Appends the attribute-window and tools items to `menu` (not in the reader).
void AddAttributesMenuItems(zsCommandNode& menu, CSection* section);
/// Builds the attribute-window and tools items into a toolkit menu bound to `helper`.
void PopulateAttributesMenu(wxMenu* menu, zcMenuHelper* helper, CSection* section);
/// The index of `item` among the children of `parent`; -1 when it is not one (or no tree).
int GetTreeItemChildIndex(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxTreeItemId& item);
