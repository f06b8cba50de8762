#pragma once
// The main menu bar described as data: the top menus in order, their items with identifiers,
// labels and help texts in the current interface language, icons, kinds and initial check marks,
// and the per-data-source items generated from the I/O registry. The window side turns it into
// toolkit menus; nothing here draws.
#include <map>
#include <string>
#include <vector>

#include "editor/shell/menustate.h"
#include "quendle/text/escape.h"

class zcIORegistry;

/// Kinds of entries of a menu.
enum zeMenuItemKind
{
    MITEM_NORMAL,
    MITEM_CHECK,
    MITEM_RADIO,
    MITEM_SEPARATOR,
    MITEM_SUBMENU,       ///< aChildren holds the items; eSubmenu names it
    MITEM_NAMED_CALL,    ///< toolkit-assigned id; calls sMethod of the interface sInterface
    MITEM_COMMAND_NODE,  ///< toolkit-assigned id made by the command-node builder (sInterface, sMethod)
};

/// Submenus the frame keeps a pointer to.
enum zeSubmenu
{
    SUBMENU_NONE,
    SUBMENU_RECENT,
    SUBMENU_SAVECOPY,
    SUBMENU_IMPORT,
    SUBMENU_EXPORT,
    SUBMENU_EXPORTENTRY,
    SUBMENU_HTMLPROVIDER,
    SUBMENU_HIGHLIGHT,
};

/// The top menus.
enum zeTopMenu
{
    TOP_FILE,
    TOP_EDIT,
    TOP_VIEW,
    TOP_ENTRY,
    TOP_DATABASE,
    TOP_FORMAT,
    TOP_TOOLS,
    TOP_WINDOW,
    TOP_LANGUAGE,
    TOP_HELP,
};

struct zsMenuItemSpec
{
    zeMenuItemKind eKind = MITEM_NORMAL;
    int nID = 0;                 ///< 0 for separators and toolkit-assigned identifiers
    std::wstring sLabel;         ///< may carry TAB + accelerator
    std::wstring sHelp;
    std::wstring sIcon;          ///< image name looked up among the menu images; "" none
    std::wstring sIconPath;      ///< image given by full path; "" none
    std::wstring sCheckedIcon;   ///< image of a checked check item; "" none
    bool bChecked = false;       ///< initial check mark of a check or radio item
    bool bEnabled = true;        ///< initial enable state
    zeSubmenu eSubmenu = SUBMENU_NONE;
    std::string sInterface;      ///< named call or command node
    std::string sMethod;
    std::vector<zsMenuItemSpec> aChildren;
};

struct zsMenuSpec
{
    zeTopMenu eMenu;
    std::string sTitleKey;  ///< catalogue key of the title
    std::wstring sTitle;    ///< its text
    std::vector<zsMenuItemSpec> aItems;
};

/// What the menus depend on besides the catalogue.
struct zsMenuLayoutInputs
{
    const zcIORegistry* pRegistry = nullptr;  ///< null: no per-source items
    std::wstring sAppName;                    ///< formats the About label
    // Initial check marks.
    bool bShowTagged = false;
    bool bShowFanouts = false;
    bool bUseColoursInAttributesWindow = false;
    bool bWideToolsWindow = false;
    bool bTreeViewDragAndDrop = false;
    bool bHighlightSelected = false;
    bool bClickToSelect = false;
    bool bPreviewSelectedOnly = false;
    bool bPreviewSelectedSubtree = false;
    bool bUnderlineLinks = false;
    bool bPreviewAllStyleSets = false;
    bool bShowAll = false;
    bool bHighlightUndefinedTES = false;
    bool bHighlightUndefinedEX = false;
    bool bHighlightDuplicates = false;
    bool bEnableRAYT = false;
    bool bWordIntegration = false;
    bool bStatusBarShown = true;
    bool bTabbedView = false;
    int nHtmlProviderKind = 2;  ///< 0 toolkit HTML window, 1 the system browser control, 2 web view
    bool bAutoUpdate = false;   ///< "/Settings" "AutoUpdate": the automatic-update item exists
    bool bWindowCommands = false;  ///< the "WindowCommands" interface exists
    // Reader: the interface-language menu.
    std::vector<std::wstring> aCatalogs;  ///< catalogue names, in list order
    std::wstring sCurrentCatalog;         ///< "" = English
};

/// The menu bar with the identifier lists of its generated items.
struct zsMenuLayout
{
    std::vector<zsMenuSpec> aMenus;
    std::vector<int> aOpenIDs;
    std::vector<int> aSaveAsIDs;
    std::vector<int> aImportIDs;
    std::vector<zsExportItem> aExportItems;  ///< Save a copy items first, then Export items
    std::vector<int> aExportEntryIDs;
    /// Tag of every import source -> whether it only merges (flag 0x80); a later source with the
    /// same tag wins.
    std::map<std::wstring, bool> mapMergeOnlyImport;
};

/// Builds the layout with the texts of the program's catalogue (g_LocEngine).
zsMenuLayout zBuildMenuLayout(const zsMenuLayoutInputs& in, zeMenuBuild build = BUILD_EDITOR);

/// The identifiers of every item of the layout that carries a fixed identifier (submenu
/// identifiers included), in menu order.
std::vector<int> zLayoutCommandIDs(const zsMenuLayout& layout);
