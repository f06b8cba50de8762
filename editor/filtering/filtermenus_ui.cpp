// The F5 panel's two pop-up menus (quick filters with saved selections; node actions, more
// filters and Lua filter installation) and saving and loading filter selections.
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/utils.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/filtering/filtertool.h"
#include "editor/filtering/nodeactions.h"
#include "editor/filtering/quickfilters.h"
#include "editor/filtering/savedfilter.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"

namespace
{
/// Asks for the depth of a depth filter; -1 when cancelled (or without user interaction).
int AskDepth()
{
    // The number dialog also returns -1 on cancel, so both ways out look the same to the caller.
    // Zero is a depth the user may enter, which is why the caller tests for less than 0.
    if (zApp()->GetNoUserInteraction())
        return -1;
    return static_cast<int>(
        wxGetNumberFromUser(wxString(), "Enter the depth for the new filter.", "Select depth for filter.", 1, 0, 100));
}

// Works for any filter class that can be built from a document and a depth. The new filter is
// handed over as a unique_ptr, so nothing here may use it afterwards.
template <class FILTER>
void DepthFilterPlugin(zcDocument* doc, zcFilterPanelHost* section)
{
    const int depth = AskDepth();
    if (depth < 0 || !section)
        return;
    section->AddTemporaryUserFilter(std::make_unique<FILTER>(doc, depth));
}
} // namespace

// An entry's position in this table is also its menu command: BuildAdvancedMenu gives entry j the
// ID ID_MORE_FILTERS + j, and OnMenuCommand subtracts the base to find it again. The table is
// built on the first call and not changed later.
const std::vector<zsSpecialFilter>& zGetSpecialFilters()
{
    static const std::vector<zsSpecialFilter> filters = {
        {L"[Depth Filter] Generate a filter that matches nodes at depth N. (You will be prompted for the value of N)",
         &DepthFilterPlugin<zcFilterNodeDepth>},
        {L"[Nested Depth Filter] Generate a filter that matches nodes at nested depth N e.g. "
         L"Sense->Sense->Sense->Sense is nested 3 levels deep. (You will be prompted for the value of N)",
         &DepthFilterPlugin<zcFilterNodeNestedDepth>},
    };
    return filters;
}

std::wstring CFilter::GetSavedFiltersFolder()
{
    std::wstring folder = GetDefaultAppDocumentsFolder();
    zStrPathAppendW(folder, L"SavedFilters");
    return folder;
}

// Saved-filter commands are indexes into this list, so it must not be refreshed between building a
// menu and handling the choice made in it.
void CFilter::RefreshSavedFiltersList()
{
    m_asSavedFilterPaths = zListSavedFilters(GetSavedFiltersFolder());
}

// Returns a menu the caller owns; the submenus appended to it go with it. The saved list is
// refreshed first, so the entries reflect the folder as it is now and their numbers fit the stored
// paths.
wxMenu* CFilter::BuildQuickFiltersMenu()
{
    RefreshSavedFiltersList();
    auto* menu = new wxMenu;
    zAppendMenuItemWithBitmap(menu, ID_SAVE_FILTER, "Save filter condition selection",
                              "Save current filter conditions", wxString());
    auto* saved = new wxMenu;
    const std::vector<std::wstring> labels = zSavedFilterMenuLabels(m_asSavedFilterPaths);
    // Label i belongs to path i. Menu codes are stripped so that an ampersand in a file name is
    // not taken as a shortcut mark.
    for (size_t i = 0; i < labels.size(); ++i)
        zAppendMenuItemWithBitmap(saved, ID_SAVED_FILTER + static_cast<int>(i), wxStripMenuCodes(labels[i]), wxString(),
                                  wxString());
    // With no saved files the submenu stays visible but greyed.
    menu->Append(ID_LOAD_FILTER_MENU, "Load saved filter", saved)->Enable(!m_asSavedFilterPaths.empty());
    menu->AppendSeparator();
    zAppendMenuItemWithBitmap(menu, ID_QUICK + 4, "Filter visualization (beta)", "Filter visualization (beta)",
                              wxString());
    menu->AppendSeparator();
    // These two entries appear only when the document yields the attribute they test. The offsets
    // added to ID_QUICK are what DoQuickFilter receives, so entries may change places in the menu
    // but must keep their numbers.
    if (FindIncompleteAttributeHelper(m_pSection->GetFilterDocument())) {
        zAppendMenuItemWithBitmap(menu, ID_QUICK + 0, "'Incomplete' entries", "Show entries marked 'incomplete'",
                                  wxString());
        zAppendMenuItemWithBitmap(menu, ID_QUICK + 1, "'Completed' entries'", "Show entries not marked 'incomplete'",
                                  wxString());
    }
    zAppendMenuItemWithBitmap(menu, ID_QUICK + 3, "Current entry",
                              "Create a quick-filter from the currently selected entry, if any", wxString());
    zAppendMenuItemWithBitmap(menu, ID_QUICK + 2, "Hide all entries", "Hide all entries", wxString());
    menu->AppendSeparator();
    auto* quicksets = new wxMenu("Search quick-sets");
    m_pSection->FillInSearchQuicksets(quicksets, ID_SEARCH_QUICKSET);
    menu->Append(ID_SEARCH_QUICKSETS_MENU, "Search quick-sets", quicksets);
    menu->AppendSeparator();
    zAppendMenuItemWithBitmap(menu, ID_MENU_CANCEL, "Cancel", wxString(), wxString());
    return menu;
}

void CFilter::ShowQuickFiltersMenu()
{
    moLog("CFilter::ShowQuickFiltersMenu");
    // A pop-up waits for the user to choose or dismiss it, which would hang an unattended run.
    if (zApp()->GetNoUserInteraction())
        return;
    std::unique_ptr<wxMenu> menu(BuildQuickFiltersMenu());
    PopupMenu(menu.get());
}

// The caller owns the returned menu. Node actions and special filters both take their command IDs
// from their position in a table, which OnMenuCommand reverses.
wxMenu* CFilter::BuildAdvancedMenu()
{
    zcDocument* doc = m_pSection->GetFilterDocument();
    const bool network = zIsNetworkIO(zApp()->GetCurrentIO());
    auto* menu = new wxMenu;
    auto* actions = new wxMenu;
    const auto& registry = zGetFilterNodeActions();
    // The loop stops at the end of the table or of the reserved ID range, whichever comes first.
    // The last ID is usable, hence <=: a range from 100 to 102 would hold the three indexes 0, 1
    // and 2.
    for (size_t i = 0; i < registry.size() && i <= ID_FILTER_ACTION_LAST - ID_FILTER_ACTION; ++i) {
        const zsFilterNodeAction& a = registry[i];
        // A privilege of 0 means that none is required. An action with privilege 0 that is not
        // network ready is enabled on local data and greyed on a network, while one that needs a
        // privilege the user lacks is greyed in both cases.
        wxMenuItem* item = zAppendMenuItemWithBitmap(actions, ID_FILTER_ACTION + static_cast<int>(i), a.sName,
                                                     wxString(), wxString());
        // Actions that are not safe on a database or server are greyed there.
        item->Enable((a.nPrivilege == 0 || zUserHasPrivilege(a.nPrivilege, doc)) &&
                     !(a.bNotNetworkReady && network));
    }
    menu->AppendSubMenu(actions, "Filter element actions [Advanced]",
                        "Apply selected action to ALL elements matching the filter query");
    auto* more = new wxMenu;
    const auto& special = zGetSpecialFilters();
    for (size_t j = 0; j < special.size() && j <= ID_MORE_FILTERS_LAST - ID_MORE_FILTERS; ++j)
        zAppendMenuItemWithBitmap(more, ID_MORE_FILTERS + static_cast<int>(j), special[j].sName, wxString(), wxString());
    menu->Append(ID_MORE_FILTERS_MENU, "More filters", more, "More filters");
    menu->AppendSeparator();
    zAppendMenuItemWithBitmap(menu, ID_LUA_FILTER, "Install custom user Lua filter", wxString(), wxString());
    zAppendMenuItemWithBitmap(menu, ID_LUA_FILTER + 1, "Install custom user Lua element filter", wxString(),
                              wxString());
    menu->AppendSeparator();
    zAppendMenuItemWithBitmap(menu, ID_MENU_CANCEL, "Cancel", wxString(), wxString());
    return menu;
}

void CFilter::ShowAdvancedMenu()
{
    moLog("CFilter::ShowAdvancedMenu");
    std::unique_ptr<wxMenu> menu(BuildAdvancedMenu());
    PopupMenu(menu.get());
}

// The event table sends one wide range of IDs here, and the branches split it into sub-ranges,
// turning an ID into an index by subtracting the range's base. An ID that falls in no branch is
// ignored.
void CFilter::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id >= ID_FILTER_ACTION && id <= ID_FILTER_ACTION_LAST) {
        const unsigned index = static_cast<unsigned>(id - ID_FILTER_ACTION);
        moLogN("FILTER:");
        moLog("OnFilterAction:%u", index);
        // The ID range can be wider than the table, so the index is checked again before use.
        if (index < zGetFilterNodeActions().size())
            m_pSection->Do_Filter_Action(index);
    } else if (id >= ID_MORE_FILTERS && id <= ID_MORE_FILTERS_LAST) {
        moLogN("FILTER:");
        moLog("OnMoreFilters:%d", id - ID_MORE_FILTERS);
        const auto& special = zGetSpecialFilters();
        const size_t index = static_cast<size_t>(id - ID_MORE_FILTERS);
        if (index < special.size()) {
            moLog("CSection::CallSpecialFilterPlugin");
            moLogN("FILTER:");
            moLog(L"SpecialFilter:%ls", special[index].sName);
            special[index].fnRun(m_pSection->GetFilterDocument(), m_pSection);
        }
    } else if (id >= ID_LUA_FILTER && id <= ID_LUA_FILTER_LAST) {
        OnFilterCommand(id);
    } else if (id == ID_SAVE_FILTER) {
        Filter_Save();
    } else if (id >= ID_SAVED_FILTER && id <= ID_SAVED_FILTER_LAST) {
        const size_t index = static_cast<size_t>(id - ID_SAVED_FILTER);
        // The index refers to the list as read when the menu was built. An index past its end or
        // an empty path does nothing.
        if (index < m_asSavedFilterPaths.size() && !m_asSavedFilterPaths[index].empty()) {
            moLogN("FILTER:");
            moLog(L"SelectSavedFilter:%ls", m_asSavedFilterPaths[index].c_str());
            LoadSavedFilter(m_asSavedFilterPaths[index]);
        }
    } else if (id >= ID_QUICK && id <= ID_QUICK_LAST) {
        m_pSection->DoQuickFilter(id - ID_QUICK);
    } else if (id >= ID_SEARCH_QUICKSET && id <= ID_SEARCH_QUICKSET_LAST) {
        m_pSection->DoQuickFilter_SearchQuickset(id - ID_SEARCH_QUICKSET);
    }
}

void CFilter::OnFilterCommand(int id)
{
    moLog("CFilter::OnFilterCommand");
    moLog("OnFilterCommand:%d", id - ID_LUA_FILTER);
    // The caller's Lua range may hold more IDs than the two that have a meaning here.
    if (id != ID_LUA_FILTER && id != ID_LUA_FILTER + 1)
        return;
    const std::wstring script = zDlgFileOpen(L"Lua files (*.lua)|*.lua", {}, {}, {}, true, this);
    if (script.empty())
        return;
    // The two commands differ only in the install folder, which depends on the kind of script.
    const std::wstring folder =
        zLuaFilterInstallFolder(zGetUserDocumentsFolder(), zApp()->GetAppName(),
                                id == ID_LUA_FILTER ? zeLuaFilterKind::Filter : zeLuaFilterKind::ElementQuery);
    if (folder.empty())
        return;
    // An empty result means the copy failed. The catalogue is then left as it was, because
    // rebuilding it would bring no new script.
    if (zInstallLuaFilter(script, folder).empty()) {
        moLogVisibleWarning(L"Sorry, failed to copy file [%ls] into folder [%ls]", script.c_str(), folder.c_str());
        return;
    }
    // The rebuilt catalogue lists the new script under "Lua script filters:".
    m_pSection->RecreateFilter();
}

void CFilter::Filter_Save()
{
    moLog("CFilter::Filter_Save");
    zLogUsage("cmd,Filter_Save");
    if (ZSOFTASSERT(m_pFilterToolModel != nullptr, "m_pFilterToolModel!=NULL"))
        return;
    std::vector<std::wstring> unsaved;
    const std::wstring text =
        zSavedFilterText(*m_pFilterToolModel, m_pSection->GetFilterCatalogue().GetRootItem(), &unsaved);
    // Conditions that cannot be written are reported one by one, but the save goes on with the
    // rest.
    for (const std::wstring& condition : unsaved)
        moLogVisibleWarning(L"Couldn't save filter condition: %ls (sorry, user filters can't yet be saved)",
                            condition.c_str());
    const std::wstring defaultName = zDefaultSavedFilterName(*m_pFilterToolModel);
    moLogN("FILTER:");
    moLog(L"SaveFilter:DefaultFilterFilename=%ls", defaultName.c_str());
    std::wstring name;
    if (!zApp()->GetNoUserInteraction() &&
        !moGetTextFromUser(name, "Enter name for saved set of filter conditions",
                           "Enter name for saved set of filter conditions", defaultName, this))
        return;
    // The name is made valid before the empty test, so a name with nothing usable left is refused
    // as well.
    zMakeValidFilenameW(name);
    moLog(L"SaveFilter:%ls", name.c_str());
    if (name.empty())
        return;
    const std::wstring folder = GetSavedFiltersFolder();
    moLog(L"SaveFilter:Folder=%ls", folder.c_str());
    const std::wstring path = zWriteSavedFilter(folder, name, text);
    if (path.empty()) {
        moLogVisibleWarning(L"Failed to save file %ls", zPathCombineW(folder, name + L".txt").c_str());
        return;
    }
    moLog(L"SaveFilter:CreateFile=%ls", path.c_str());
    moLog("SaveFilter:Saved");
}

// Works in two passes over the same keys: the first only judges the file, the second fills the
// real selection. Between them the applied filter is removed and the old selection reset, so
// loaded conditions replace the earlier ones instead of adding to them.
void CFilter::LoadSavedFilter(const std::wstring& path)
{
    moLogN("FILTER:");
    moLog(L"LoadSavedFilter:%ls", path.c_str());
    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(path, bom);
    if (!file) {
        moLogVisibleWarning(L"Sorry, failed to open file %ls", path.c_str());
        return;
    }
    std::vector<std::wstring> lines;
    {
        // The inner scope ends the reader's life before the handle it reads from is closed.
        zcDebugInfo scope("LoadSavedFilterTextLinesRead");
        zcTextFileLineReader reader(file, bom, zENCODING_NONE);
        std::wstring line;
        while (reader.ReadLineIntoStr(line)) {
            moLog(L"LoadFilterTextLinesRead:%ls", line.c_str());
            lines.push_back(line);
        }
    }
    zCloseTextFile(file);
    moLog("ApplyLoadedFilter");
    const auto keys = zReadSavedFilterKeys(lines);
    // Checked before the selection is touched: a refused file changes nothing.
    zcFilterTool probe;
    // There is no catalogue and nowhere to report unmatched conditions in this pass, and the probe
    // is thrown away; the verdict on format and version is all that is used.
    const zeSavedFilterLoad check = zLoadSavedFilterSelection(keys, nullptr, probe, nullptr);
    if (check == zeSavedFilterLoad::BadFormat) {
        moLogVisibleWarning("Sorry, not a recognized file format for a saved filter");
        return;
    }
    if (check == zeSavedFilterLoad::BadVersion) {
        moLogVisibleWarning(
            "Sorry, unhandled file format version for a saved filter (need newer application version perhaps?)");
        return;
    }
    moLog("UnapplyFilterIfAny");
    if (m_pSection->GetCurrentFilter())
        m_pSection->RemoveCurrentFilter();
    moLog("ResetFilter");
    m_pSection->DoResetFilter();
    std::vector<std::wstring> unmatched;
    // The verdict is not tested again, since the same keys have just been accepted. Conditions
    // absent from the current catalogue come back in unmatched and are warned about, while those
    // found stay selected.
    zLoadSavedFilterSelection(keys, m_pSection->GetFilterCatalogue().GetRootItem(), *m_pFilterToolModel, &unmatched);
    for (const std::wstring& p : unmatched)
        moLogVisibleWarning(
            L"Unmatched filter condition (note that 'user filters' are currently not yet supported by load/save):%ls",
            p.c_str());
    // The selection was changed in the model, not through the controls, so ticks, modes and counts
    // must be copied to the screen.
    UpdateFilterControls();
}
