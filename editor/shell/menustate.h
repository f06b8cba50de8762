#pragma once
// Which menu items and toolbar tools of the main frame are enabled or checked, decided from the
// state of the editor without touching a window. The frame gathers the inputs
// (zReadMenuStateInputs), asks one of the functions below and applies the result to its menus.
#include <optional>
#include <string>
#include <vector>

class zcDocument;
class zcIO;

/// Where an enable or check state goes. A state whose menu does not exist is skipped.
enum zeMenuPlace
{
    PLACE_FILE,
    PLACE_SAVECOPY,  ///< File > Save a copy
    PLACE_EXPORT,    ///< File > Export
    PLACE_EDIT,
    PLACE_VIEW,
    PLACE_ENTRY,
    PLACE_DATABASE,
    PLACE_FORMAT,
    PLACE_HIGHLIGHT, ///< Format > highlight
    PLACE_TOOLS,
    PLACE_WINDOW,
    PLACE_TOOLBAR,   ///< the main toolbar
};

/// The build whose menus are meant: the reader's menus are smaller.
enum zeMenuBuild
{
    BUILD_EDITOR,
    BUILD_READER,
};

/// What the enable states depend on. Privilege and document fields are only read when bOpen.
struct zsMenuStateInputs
{
    bool bOpen = false;            ///< a document is open
    bool bP100 = false;            ///< user may change the structure (privilege 100)
    bool bP200 = false;            ///< user may manage users and the lock (privilege 200)
    bool bExport = false;          ///< user may export
    bool bAdd = false;             ///< user may add entries
    bool bEdit = false;            ///< user may edit entries
    bool bDelete = false;          ///< user may delete entries
    bool bEditDTD = false;         ///< user may edit the structure definition
    int nSections = 0;
    int nStyleSets = 0;
    bool bHasIO = false;           ///< a current data source exists
    bool bLockable = false;        ///< its type supports the document lock
    bool bDocLocked = false;       ///< the data source reports the document lock as set
    bool bCanRestore = false;      ///< the data source can restore the selected entry
    bool bSupportsIOUpdate = false;///< the data source can refresh the document from its store
    int nWindows = 0;              ///< windows in the frame's window list
    bool bSectionWindow = false;   ///< a section window is selected
    bool bEntry = false;           ///< ... and it has a selected entry
    bool bShowWhitespace = false;  ///< option "/Preview" "ShowWhitespace"
    bool bWordIntegration = false; ///< option "/MSWordIntegration" "EnableWordIntegration"
};

/// One enable or check state.
struct zsMenuState
{
    zeMenuPlace ePlace;
    int nID;
    bool bOn;
};

/// The states to apply, in order (a later state of the same item wins).
class zcMenuStates
{
public:
    void Enable(zeMenuPlace place, int id, bool on) { m_aEnable.push_back({place, id, on}); }
    void Check(zeMenuPlace place, int id, bool on) { m_aCheck.push_back({place, id, on}); }

    /// The last enable state given to the item at that place; none when it is not touched.
    std::optional<bool> IsEnabled(zeMenuPlace place, int id) const;
    std::optional<bool> IsChecked(zeMenuPlace place, int id) const;
    /// The same, looked up without regard to the place.
    std::optional<bool> IsEnabled(int id) const;

    std::vector<zsMenuState> m_aEnable;
    std::vector<zsMenuState> m_aCheck;
};

/// One export-block item of the File menu: its identifier and whether it sits in the Save a copy
/// submenu (else it is in the Export submenu).
struct zsExportItem
{
    int nID;
    bool bInSaveCopyMenu;
};

/// The states after the open document changed: File, Edit, View, Database, Format, Tools and
/// Window items, then the entry states. `saveAsIDs` and `exportItems` are the File menu's
/// generated Save As and export items.
zcMenuStates zDocumentMenuStates(const zsMenuStateInputs& in, const std::vector<int>& saveAsIDs,
                                 const std::vector<zsExportItem>& exportItems,
                                 zeMenuBuild build = BUILD_EDITOR);
/// The states that depend on the selected section window and its entry.
zcMenuStates zEntryMenuStates(const zsMenuStateInputs& in, zeMenuBuild build = BUILD_EDITOR);
/// The states that depend on the logged-on user (after log-on, log-off and privilege changes).
/// The reader has none.
zcMenuStates zPrivilegeMenuStates(const zsMenuStateInputs& in,
                                  const std::vector<zsExportItem>& exportItems,
                                  zeMenuBuild build = BUILD_EDITOR);
/// The states that depend on the number of windows.
zcMenuStates zWindowMenuStates(const zsMenuStateInputs& in);
/// The enable and check states of the main toolbar's tools.
zcMenuStates zMainToolbarStates(const zsMenuStateInputs& in, zeMenuBuild build = BUILD_EDITOR);

/// Reads the inputs from a document (null: none open), its data source (null: none), the frame's
/// window count and selection, and the options store.
zsMenuStateInputs zReadMenuStateInputs(zcDocument* doc, zcIO* io, int windows,
                                       bool sectionWindow, bool entrySelected);
