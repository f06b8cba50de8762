#pragma once
// The stress tester's action catalogue: every action with its ID, name, default weight and the
// enable group that switches it on and off, and the weighted random choice among the rows that
// are enabled. Rows keep the catalogue's order (not ID order); lookups compare IDs or names,
// never positions. A row of weight 0 is never picked at random, only as a programmed action.
// GUI thread only.
#include <string>
#include <vector>

class zcStressRandom;

/// The options that switch families of actions on and off ("/StressTest/Tests/...").
enum class zeStressGroup
{
    None,
    Filters,
    SortBy,
    Replace,
    Corpus,
    Maximize,
    Minimize,
    Exporters,
    FakeIdle,
};

/// Group path and key of the option that switches a group ("" for None).
struct zsStressGroupOption
{
    const wchar_t* sPath;
    const wchar_t* sKey;
};
zsStressGroupOption zStressGroupOption(zeStressGroup group);

struct zsStressTestAction
{
    int nID = 0;
    std::wstring sName;
    int nWeight = 0;  ///< never negative; 0: only as a programmed action
    bool bDisabled = false;
    zeStressGroup eGroup = zeStressGroup::None;
};

/// Action IDs the tester dispatches by.
enum zeStressActionID
{
    SA_LOADALL = 0,
    SA_NEXTWINDOW = 1,
    SA_TOGGLE_TABBEDVIEW = 2,
    SA_SELECTENTRY = 3,
    SA_SECTION_SELECTENTRY = 4,
    SA_SECTION_QUICKSEARCH = 5,
    SA_SECTION_MRU = 6,
    SA_SECTION_BILINGUALREFS = 7,
    SA_SECTION_DELETE_MULTI = 8,
    SA_SELECT_FIRST_ENTRY = 9,
    SA_SELECT_LAST_ENTRY = 10,
    SA_NEWENTRY = 11,
    SA_NEWENTRY_COMPLEX = 12,
    SA_DELETEENTRY = 13,
    SA_TOGGLEINCOMPLETE = 14,
    SA_CREATEXREF = 15,
    SA_ADDREFSENSE = 16,
    SA_DELETE_REFERENCED_ENTRY = 17,
    SA_DELETE_REFERENCED_NODE = 18,
    SA_NEWTE = 19,
    SA_NEWDEF = 20,
    SA_SETATTR = 21,
    SA_F1ATTR = 22,
    SA_F2ATTR = 23,
    SA_TRIM_LONG_LEMMASIGNS = 24,
    SA_SELECTSUBELEMENT = 25,
    SA_DELETESUBELEMENT = 26,
    SA_SAVE = 27,
    SA_CLOSE = 28,
    SA_QUEUE_SCRIPTED = 29,
    SA_CLOSE_APPLICATION = 30,
    SA_FILTER_CLEAR_CONDITIONS = 31,
    SA_FILTER_TICK_CONDITIONS_I = 32,
    SA_FILTER_TICK_CONDITIONS_E = 33,
    SA_FILTER_INCLUDE = 34,
    SA_FILTER_EXCLUDE = 35,
    SA_FILTER_UNAPPLY = 36,
    SA_FILTER_GOTO = 37,
    SA_FILTER_TAG = 38,
    SA_FILTER_UNTAG = 39,
    SA_FILTER_TOGGLE_AUTOCHECK = 40,
    SA_F3_SEARCH = 41,
    SA_SORTBY = 42,
    SA_SORTBY_CLEAR = 43,
    SA_DLGFIND = 44,
    SA_DLGREPLACE = 45,
    SA_DLGREPLACE_ATTACHONLY = 46,
    SA_F6_SEARCH = 47,
    SA_F6_CREATE_FILE = 48,
    SA_CORPUS_REMOVE_FILE = 49,
    SA_F6_TOGGLE_AUTOSEARCH = 50,
    SA_MENUCOMMAND = 51,
    SA_SECTIONCMD = 52,
    SA_PREVIEWCLICK = 53,
    SA_INDEXBY = 54,
    SA_CHANGEOPTION = 55,
    SA_CLOSEOPENDIALOGS = 56,
    SA_FRAME_MAXIMIZE = 57,
    SA_FRAME_UNMAXIMIZE = 58,
    SA_FRAME_MINIMIZE = 59,
    SA_FRAME_UNMINIMIZE = 60,
    SA_EXPORTXML = 61,
    SA_EXPORTHTML = 62,
    SA_EXPORTRTF = 63,
    SA_EXPORT_TEXT = 64,
    SA_EXPORT_INDEX = 65,
    SA_EXPORT_LEMMASIGNS = 66,
    SA_TREEVIEW_TOGGLE = 67,
    SA_TREEVIEW_RIGHTCLICK = 68,
    SA_TREEVIEW_DRAGANDDROP = 69,
    SA_NODE_EDITMENU = 70,
    SA_FAKE_IDLE = 71,
    SA_STYLES = 72,
    SA_SORT_FUZZTEST = 73,
    SA_SET_ZERO_ID = 74,
    SA_USERS = 75,
    SA_USERS_CHECKOUT = 76,
    SA_F1_XML = 77,
    SA_ADD_TEXT_NODE = 78,
    /// Save As into another format (a native file, native XML), reopened and compared.
    SA_SAVEAS_REOPEN = 79,
};

/// The families of actions, as the run's report counts them and the family checks select them.
enum class zeStressFamily
{
    Run,      ///< the run's own: windows, frame, menus, save, close, programmed sequences
    Entries,  ///< entries, nodes, fields, references, styles
    Filters,  ///< the filter panel, the search, sort-by and index-by
    Replace,  ///< the Find dialog
    Exports,
    Links,  ///< preview links, section link commands, layout settings
    Users,  ///< user accounts and the check-out of database entries
    Corpus,
};
constexpr int kStressFamilies = 8;
/// "run", "entries", "filters", "replace", "exports", "links", "users", "corpus".
const char* zStressFamilyName(zeStressFamily family);
/// The family of action `id` (Run for an ID without a row).
zeStressFamily zStressActionFamily(int id);
/// For the rows whose body comes with a later version, what brings it ("" for every other row):
/// such a row keeps weight 0 and runs nothing.
const wchar_t* zStressActionLeftFor(int id);

/// What the run's document offers the actions that act on something only some documents have.
struct zsStressDocumentTargets
{
    /// Active user accounts that the run's user may manage (MONKEY_USERS toggles their rights).
    bool bUserAccounts = true;
    /// A multi-user data source whose entries are checked out and can be restored (the check-out
    /// check compares them with their stored versions).
    bool bCheckouts = true;
};
/// Whether action `id` has something to act on in a document offering `targets`; true for every
/// action that needs nothing particular of its document.
bool zStressActionHasTarget(int id, const zsStressDocumentTargets& targets);

class zcStressActionTable
{
public:
    /// Builds the catalogue with its default weights, every row enabled; rows 57-58 only with
    /// `maximize`, rows 59-60 only with `minimize`.
    void Init(bool maximize = true, bool minimize = true);

    const std::vector<zsStressTestAction>& Rows() const { return m_aRows; }
    /// The row with the ID, or null.
    const zsStressTestAction* Find(int id) const;
    zsStressTestAction* Find(int id);
    /// The first row whose name is `name`, or "MONKEY_" followed by its name, is `name`
    /// (case-sensitive); -1 when none.
    int FindByName(const std::wstring& name) const;
    /// The name of the action, or "? ERROR[id]" for an ID without a row.
    std::wstring NameOf(int id) const;

    /// Sets the row's weight (negative counts as 0); false when no row has the ID.
    bool SetWeight(int id, int weight);
    /// Clears (enable) or sets (disable) the row's disabled flag; nothing without a row.
    void Enable(int id, bool enable);
    /// Every row of the group.
    void EnableGroup(zeStressGroup group, bool enable);
    /// Only the listed IDs keep their weight; every other row gets weight 0.
    void KeepOnly(const std::vector<int>& ids);

    /// The families with at least one enabled row of weight above 0 that has a target in a document
    /// offering `targets` (zStressActionHasTarget), in family order: the families a run on that
    /// document can exercise.
    std::vector<zeStressFamily> EnabledFamilies(const zsStressDocumentTargets& targets = {}) const;
    /// Sum of the weights of the enabled rows.
    int TotalWeight() const;
    /// A row chosen among the enabled rows by weight, walking the rows in catalogue order; -1 when
    /// no enabled row has a weight.
    int Pick(zcStressRandom& random) const;

private:
    std::vector<zsStressTestAction> m_aRows;
};
