#pragma once
// The F5 page of a section window: the include and exclude mode choices, the two condition views
// (trees with tick-box images, or flat check lists with the option "/Filter" "TreeSelectionList"
// off), and the buttons Apply, Unapply, Reset, Advanced, Auto-check, Quick-filter, Go to next, Tag
// matches and Untag matches. It edits the section's zcFilterTool and calls the section's filter
// operations through zcFilterPanelHost. zdReader creates no panel. GUI thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/treectrl.h>

#include "Shared/controls/controlmap_ui.h"

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxCommandEvent;
class wxMenu;
class wxRadioBox;
class zcDocument;
class zcFilter;
class zcFilterCatalogue;
class zcFilterTool;
class zcTreeItem;
class zcTreeItem_FilterCondition;

/// What the panel asks of its section window.
class zcFilterPanelHost
{
public:
    virtual ~zcFilterPanelHost() = default;
    virtual const zcFilterCatalogue& GetFilterCatalogue() const = 0;
    /// Applies the ticked conditions as the section's filter (progress and Cancel on long work).
    virtual void ApplyFilter() = 0;
    virtual void RemoveCurrentFilter() = 0;
    virtual zcFilter* GetCurrentFilter() const = 0;
    /// Selects the next match of the ticked conditions.
    virtual void Filter_Goto() = 0;
    /// Empties the selection, both modes 0, real-time check off; the panel is updated.
    virtual void DoResetFilter() = 0;
    virtual bool GetRealtimeFilterCheck() const = 0;
    /// The real-time check from the panel's check box (the preview is refreshed).
    virtual void SetRealtimeFilterCheck(bool on, bool fromControl) = 0;
    /// Logs "<method>: not available yet" and tells the user it is not available in this version.
    virtual void ReportNotAvailable(const char* method) = 0;
    /// The section's document: the menus ask for its structure and the user's privileges.
    virtual zcDocument* GetFilterDocument() const = 0;
    /// Quick filter 0..4 (4: the visualization page).
    virtual void DoQuickFilter(int number) = 0;
    /// Search quick-set `index` (as FillInSearchQuicksets numbers them) applied as a filter.
    virtual void DoQuickFilter_SearchQuickset(int index) = 0;
    /// Appends the search quick-set items with ids from `firstID`.
    virtual void FillInSearchQuicksets(wxMenu* menu, int firstID) = 0;
    /// Tags (or untags) every entry the ticked conditions pass.
    virtual void Filter_Tag(bool untag) = 0;
    /// Runs node action `index` of zGetFilterNodeActions on the ticked conditions' matches.
    virtual void Do_Filter_Action(unsigned index) = 0;
    /// The catalogue adopts the filter under "User filters:" and it is applied.
    virtual void AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter) = 0;
    /// Drops the current filter and the ticks and rebuilds the catalogue and the F5 views.
    virtual void RecreateFilter() = 0;
};

/// One entry of "More filters": its label and what it does for the panel's section.
struct zsSpecialFilter
{
    const wchar_t* sName;
    void (*fnRun)(zcDocument* doc, zcFilterPanelHost* section);
};
/// The special filters in menu order: the depth filter and the nested-depth filter, each asking
/// for its depth (0 to 100) and applying the new filter as a user filter.
const std::vector<zsSpecialFilter>& zGetSpecialFilters();


/// The catalogue item a tree row shows (not owned).
class zcTreeItemData : public wxTreeItemData
{
public:
    explicit zcTreeItemData(zcTreeItem* item);
    zcTreeItem* m_pItem;
};

class CFilter : public wxPanel
{
public:
    CFilter(zcFilterPanelHost* section, zcFilterTool* tool, wxWindow* parent, wxWindowID id = wxID_ANY,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    /// Creates the controls; once, before the views are filled.
    void Init();
    /// Whether Init made the controls: until then nothing shows the filters and nothing is filled.
    bool HasControls() const { return m_pApply != nullptr; }
    /// Refills both views from the catalogue (frozen meanwhile); every condition unticked.
    void RebuildFilterConditionsListUI();
    /// Adds the item and its subtree to both trees under the insertion parents.
    void BuildFilterSelectionTreeView(zcTreeItem* item);
    /// Shows a new temporary user filter (the "User filters:" category's last condition) in both
    /// views.
    void AddUserFilterToSelectionTree(zcTreeItem_FilterCondition* item);
    /// Appends the text to both check lists.
    void AppendFilterListItem(int number, const wxString& text);
    /// Makes every control show the selection: ticks, modes, counts, button states.
    void UpdateFilterControls();
    /// The counts of ticked conditions in the mode labels and the status bar.
    void UpdateSelectedFilterInfo();
    /// Ticks or unticks a tree row (condition rows change the selection).
    void DoItemStateToggle(wxTreeCtrl* tree, const wxTreeItemId& row);
    /// For the row and every row below it: ticked exactly when its filter is in `set`.
    void UpdateTreeItemStates(wxTreeCtrl* tree, const wxTreeItemId& row, const std::vector<zcFilter*>& set);

    // ---- the quick-filters and advanced menus, saved selections (filtermenus_ui.cpp)
    /// Pops up the quick-filters menu at the mouse (nothing without user interaction).
    void ShowQuickFiltersMenu();
    /// Pops up the advanced menu: node actions, more filters, Lua filter installation.
    void ShowAdvancedMenu();
    /// The two menus built for a pop-up (the caller deletes them); exposed for checks.
    wxMenu* BuildQuickFiltersMenu();
    wxMenu* BuildAdvancedMenu();
    /// Asks for a name and saves the ticked conditions in the saved-filters folder.
    void Filter_Save();
    /// Replaces the ticks with those of a saved file (not applied); tells the user what failed.
    void LoadSavedFilter(const std::wstring& path);
    /// Reads the saved-filters folder's file list again.
    void RefreshSavedFiltersList();
    const std::vector<std::wstring>& GetSavedFilterPaths() const { return m_asSavedFilterPaths; }
    /// The folder saved selections go to: "SavedFilters" below the application's documents folder.
    static std::wstring GetSavedFiltersFolder();

    wxTreeCtrl* GetTreeI() const { return m_pFilterTreeI; }
    wxTreeCtrl* GetTreeE() const { return m_pFilterTreeE; }
    wxCheckListBox* GetListI() const { return m_pFilterFieldsI; }
    wxCheckListBox* GetListE() const { return m_pFilterFieldsE; }
    wxRadioBox* GetModeI() const { return m_pModeRadioI; }
    wxRadioBox* GetModeE() const { return m_pModeRadioE; }
    wxButton* GetButton(int id) const;
    wxCheckBox* GetAutoCheck() const { return m_pAutoCheck; }

    /// Control ids (the filter menus of the quick-filter work use the same numbers).
    enum
    {
        ID_MODE_I = 11942,
        ID_MODE_E = 11943,
        ID_APPLY = 11944,
        ID_UNAPPLY = 11945,
        ID_RESET = 11946,
        ID_ADVANCED = 11947,
        ID_QUICKFILTER = 12150,
        ID_AUTOCHECK = 12388,
        ID_GOTO = 12389,
        ID_TAG = 12390,
        ID_UNTAG = 12391,
        ID_LIST_I = 12392,
        ID_LIST_E = 12393,
        ID_TREE_I = 12394,
        ID_TREE_E = 12395,
        // Menu ids: node actions, more filters, Lua filter installation, saving, saved filters,
        // quick filters, search quick-sets, Cancel.
        ID_FILTER_ACTION = 11948,
        ID_FILTER_ACTION_LAST = 12098,
        ID_MORE_FILTERS = 12099,
        ID_MORE_FILTERS_LAST = 12149,
        ID_LUA_FILTER = 12151,
        ID_LUA_FILTER_LAST = 12161,
        ID_SAVE_FILTER = 12162,
        ID_LOAD_FILTER_MENU = 12163,
        ID_SAVED_FILTER = 12164,
        ID_SAVED_FILTER_LAST = 12264,
        ID_QUICK = 12265,
        ID_QUICK_LAST = 12285,
        ID_SEARCH_QUICKSETS_MENU = 12286,
        ID_SEARCH_QUICKSET = 12287,
        ID_SEARCH_QUICKSET_LAST = 12387,
        ID_MENU_CANCEL = 5101,
        ID_MORE_FILTERS_MENU = 12400,
    };

private:
    void OnSize(wxSizeEvent& event);
    void OnModeI(wxCommandEvent& event);
    void OnModeE(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnUnapply(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnFieldsI(wxCommandEvent& event);
    void OnFieldsE(wxCommandEvent& event);
    void OnItemStateClick(wxTreeEvent& event);
    void TreeOnChar(wxKeyEvent& event);
    void TreeOnMouseDoubleClick(wxMouseEvent& event);
    void OnFields(wxCommandEvent& event, bool include);
    void OnMenuCommand(wxCommandEvent& event);
    /// Installs a Lua filter (id ID_LUA_FILTER) or element filter (the next id) chosen in the
    /// file dialog, then rebuilds the catalogue.
    void OnFilterCommand(int id);
    /// The mode switches from 0 to 1 once a set is not empty.
    void FollowMode(bool include);
    void ExpandFilterTreeItems(wxTreeCtrl* tree, const wxTreeItemId& row);

    zcFilterTool* m_pFilterToolModel;
    zcUIControlMap m_ControlMap;
    std::map<std::wstring, std::wstring> m_mapHelpTexts;
    zcFilterPanelHost* m_pSection;
    int m_nSuppressFieldEvents = 0;
    wxRadioBox* m_pModeRadioI = nullptr;
    wxRadioBox* m_pModeRadioE = nullptr;
    wxButton* m_pApply = nullptr;
    wxButton* m_pUnapply = nullptr;
    wxButton* m_pReset = nullptr;
    std::map<int, wxControl*> m_mapControls;
    wxButton* m_pAdvanced = nullptr;
    wxButton* m_pQuickFilter = nullptr;
    wxCheckBox* m_pAutoCheck = nullptr;
    wxButton* m_pGoToNext = nullptr;
    wxButton* m_pTagMatches = nullptr;
    wxButton* m_pUntagMatches = nullptr;
    wxCheckListBox* m_pFilterFieldsI = nullptr;
    wxCheckListBox* m_pFilterFieldsE = nullptr;
    wxTreeCtrl* m_pFilterTreeI = nullptr;
    wxTreeCtrl* m_pFilterTreeE = nullptr;
    wxTreeItemId m_idParentI;
    wxTreeItemId m_idParentE;
    std::vector<std::wstring> m_asSavedFilterPaths;

    wxDECLARE_EVENT_TABLE();
};

/// The row below `start` (itself included) whose data shows `item`; invalid when none.
wxTreeItemId FindTreeNodeByItemData(wxTreeCtrl* tree, const wxTreeItemId& start, const zcTreeItem* item);
