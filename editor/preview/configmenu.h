#pragma once
// The preview's configuration menu as a list of items: which items a section window's menu shows
// for its document and settings, in order, with their ids, labels, images and check marks, and
// what each one calls. The window turns the list into a pop-up menu (the section window's
// configuration menu); nothing here draws.
//
// Administration and superuser items (benchmark and debug information, duplicate-ID repair on
// save, children without a child relation, no timestamp updates, suspended edit events) are listed
// only when the user holds the structure privilege and the advanced-administration switch is on.
#include <string>
#include <vector>

/// What the menu reads.
struct zsConfigMenuState
{
    bool bReader = false;              ///< the reader's menu is empty
    bool bSpellcheckOn = false;
    bool bTermbase = false;
    bool bSynonymsAsXRefs = true;
    bool bColumnsMode = false;         ///< the formatted exporter id is 1
    bool bHasFormatPanel = false;
    bool bShowTimestamps = false;
    bool bShowUsernames = true;
    bool bPreviewSelectedOnly = false;
    bool bShowAll = false;
    bool bPreviewAllStyleSets = true;
    bool bSmartAndEditPreview = false;  ///< smart preview and edit preview both on
    bool bNoPreviewHighlights = false;
    bool bPreviewXML = false;
    bool bPreviewXMLTree = false;
    bool bShowMaskedEntries = true;
    bool bShowSenseNumbers = true;
    int nNumSections = 1;
    bool bWebView = true;               ///< the preview is the web view (printing works)
    bool bAdministration = false;       ///< privilege and advanced-administration switch
    bool bShowBenchmarkInfo = false, bShowDebugInfo = false, bRepairDupIDsOnSave = false;
    bool bAllowAddChildWithNoChildRelation = false, bNoUpdateTimestamps = false, bEditEventsSuspended = false;
};

/// Where a command item goes.
enum zeConfigMenuTarget
{
    CMT_NONE,        ///< separators, submenus, Cancel
    CMT_ID,          ///< the menu id: the section window's handler or the frame's
    CMT_CONTROLLER,  ///< a method of the controller's named interface
    CMT_SECTION,     ///< a method of the section window
};

struct zsConfigMenuItem
{
    enum zeKind { ITEM, CHECK, SEPARATOR, SUBMENU, COMMAND } eKind = ITEM;
    int nID = 0;                 ///< 0 for command-node items and separators
    std::wstring sLabel, sHelp;
    std::wstring sImage;         ///< a file under the data folder's "Images/" when bDataImage, else a name
    std::wstring sCheckedImage;
    bool bDataImage = false;
    bool bChecked = false;       ///< check items and command nodes that carry a state
    bool bHasState = false;      ///< command nodes: the label gets "[ON]"/"[OFF]" in front
    zeConfigMenuTarget eTarget = CMT_NONE;
    std::string sMethod;
    bool bVariantCall = false;
    std::vector<zsConfigMenuItem> aSubmenu;
};

/// The menu for that state; empty for the reader.
std::vector<zsConfigMenuItem> zBuildPreviewConfigMenu(const zsConfigMenuState& state);

/// The columns-mode toggle: in a termbase 2 becomes 1 and any other id 2; in a dictionary 0
/// becomes 1 and any other 0; an id `isValid` refuses becomes 0.
int zToggleColumnsExporterID(int current, bool termbase, bool (*isValid)(int));
