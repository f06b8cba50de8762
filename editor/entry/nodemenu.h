#pragma once
// The context menu of a node in the entry tree, described without windows: numbered items (the
// node commands of nodeedit.h, run by the tree's menu handler) with their labels, images and
// enabling, submenus of them, and lists of named-interface calls (command nodes) that the window
// side binds on the popup's dispatcher. The reader's menu has no item that changes a document.
#include <string>
#include <vector>

#include "Shared/menus/commandnode.h"

class zcDocument;
class zcNode;

/// One entry of the node menu.
struct zsNodeMenuItem
{
    enum eKind
    {
        ITEM,       ///< a numbered item
        SEPARATOR,
        SUBMENU,    ///< `aChildren` under `sLabel` (an item with id `nID` when not 0)
        COMMANDS,   ///< `aCommands` appended in place, or as a submenu titled `sLabel` when not empty
    };
    eKind eKind = ITEM;
    int nID = 0;
    std::wstring sLabel;
    std::wstring sHelp;
    std::wstring sBitmap;  ///< image name below "Images/Menu/" ("Add.png"), "" for none
    bool bEnabled = true;
    std::vector<zsNodeMenuItem> aChildren;
    std::vector<zsCommandNode> aCommands;
    /// A COMMANDS submenu whose items are made when it first opens (large catalogues).
    bool bFillWhenOpened = false;
};

/// What the menu needs of its surroundings.
struct zsNodeMenuSettings
{
    bool bFull = true;              ///< the tree's full menu (the preview's is smaller)
    bool bWithDelete = true;        ///< append the delete item (never for entry nodes in the tree)
    int nFirstOverflow = 14;        ///< index of the first add item in an overflow submenu
    int nPageSize = 40;             ///< add items per overflow submenu (at least 1)
    zcInterface* pTree = nullptr;   ///< the tree's command interface (tree and tagging items)
    std::vector<zsCommandNode> aTreeItems;  ///< the tree's own items
};

/// The overflow of the add items for a screen and a menu item height in pixels: the first index
/// that overflows (at least 14) and the page size (at least 1).
void zNodeMenuOverflow(double screenHeight, double menuItemHeight, int& firstOverflow, int& pageSize);

/// The complete context menu of `node` (null or error node: empty). The administration items
/// appear while the administration switches may be used (zUserMayUseAdministrationSwitches).
std::vector<zsNodeMenuItem> zBuildNodeContextMenu(zcDocument* doc, zcNode* node, const zsNodeMenuSettings& settings);


/// Finds the numbered item `id` in the menu (depth first); null when absent.
const zsNodeMenuItem* zFindNodeMenuItem(const std::vector<zsNodeMenuItem>& menu, int id);

/// The text a command says when chosen while its work is not part of this version.
std::wstring zNotInThisVersionText(const std::wstring& what);
