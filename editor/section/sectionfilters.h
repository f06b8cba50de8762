#pragma once
// A section window's filters without its windows: the condition catalogue, the selection of
// ticked conditions (zcFilterTool), applying the combination of the ticked conditions or one
// given filter as the section's current filter (in the document and in the entry list), the
// temporary user filters other parts make on the fly, stepping through matches, and the
// real-time check flag the preview reads.
//
// Lifetimes: the catalogue owns the conditions (the temporary user filters too); the built
// combination filters of the last ApplyFilter are kept until the next one or the end. A catalogue
// rebuild (RecreateFilter) first drops the current filter and empties the selection, so nothing
// keeps a pointer to a deleted condition. Window-free; GUI thread.
#include <functional>
#include <memory>
#include <vector>

#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filtertool.h"

class zcDocument;
struct zcError;
class zcFilter;
class zcNode;
class zcSectionEntries;

class zcSectionFilters
{
public:
    /// `tagged` (not owned, may be null) is the window's tagged-entries filter, the catalogue's
    /// first condition; `treeSelection` how the panel shows conditions.
    zcSectionFilters(zcDocument* doc, zcNode* section, zcSectionEntries* entries, zcFilter* tagged = nullptr,
                     bool treeSelection = true);
    ~zcSectionFilters();
    zcSectionFilters(const zcSectionFilters&) = delete;
    zcSectionFilters& operator=(const zcSectionFilters&) = delete;

    /// Where the catalogue's Lua scripts come from (default: none).
    void SetScriptFinder(std::function<std::vector<zsLuaFilterScript>()> finder) { m_fnScripts = std::move(finder); }
    /// Loads every entry of the section before a filter that needs loaded entries: 1 loaded,
    /// else refused (default: everything is in memory).
    void SetLoadAll(std::function<int()> loadAll) { m_fnLoadAll = std::move(loadAll); }

    zcFilterTool& GetFilterTool() { return m_Tool; }
    const zcFilterCatalogue& GetCatalogue() const { return m_Catalogue; }

    /// Deletes and builds the catalogue again; the selection is left alone (see RecreateFilter).
    void RebuildAllFilters();
    /// Drops the current filter, empties the selection (both modes 0) and rebuilds the catalogue.
    void RecreateFilter();

    /// Makes the combination of the ticked conditions the current filter and rebuilds the list.
    /// `keepGoing` (after every 1000 entries) may stop the work: the previous filter then stays
    /// and the list is rebuilt with it. False when the filter was not applied (stopped, or the
    /// entries it needs could not be loaded: the previous filter stays).
    bool ApplyFilter(const std::function<bool(int done, int total)>& keepGoing = {});
    /// Makes `filter` (a catalogue condition) the whole selection (include mode 1) and applies
    /// it as ApplyFilter does. Null: nothing (false).
    bool ApplySpecialFilter(zcFilter* filter, const std::function<bool(int done, int total)>& keepGoing = {});
    /// Makes `filter` (not owned; null: none) the current filter as it is, without touching the
    /// selection, and rebuilds the list.
    void SetCurrentFilter(zcFilter* filter);
    /// Adopts a filter made on the fly as a condition under "User filters:" and returns it (null
    /// when refused: it is then deleted). Callers apply it next with ApplySpecialFilter. When the
    /// catalogue is full the oldest user filter neither ticked nor applied makes room;
    /// `viewsStale` is set then (the condition views must be refilled).
    zcFilter* AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter, bool* viewsStale = nullptr);
    /// No current filter any more; the list is rebuilt. The ticked sets stay.
    void RemoveCurrentFilter() { SetCurrentFilter(nullptr); }
    /// The document's current filter of the section (null: none).
    zcFilter* GetCurrentFilter() const;
    size_t GetNumTemporaryFilters() const;

    /// Selects the next match of the ticked conditions after the selection (applied or not).
    /// False when nothing was looked for (the entries could not be loaded).
    bool FilterGoto();
    /// Calls `use` with the combination of the ticked conditions, built for the call only.
    void WithSelectionFilter(const std::function<void(zcFilter*)>& use) const;

    bool GetRealtimeFilterCheck() const { return m_bRealtimeFilterCheck; }
    void SetRealtimeFilterCheck(bool on) { m_bRealtimeFilterCheck = on; }
    /// The real-time check's findings for the preview's error box: while the check is on, a
    /// condition is ticked and `entry` passes their combination, one "Filter auto-check condition
    /// match" per place the filter marked (its node and attribute), or one on the entry when it
    /// marked none. Appended to `errors`.
    void AddRealtimeCheckErrors(zcNode* entry, std::vector<zcError>& errors) const;

private:
    bool NeedsLoad(zcFilter* filter) const;
    bool InUse(const zcFilter* filter) const;

    zcDocument* m_pDoc;
    zcNode* m_pSection;
    zcSectionEntries* m_pEntries;
    zcFilter* m_pTagged;
    zcFilterTool m_Tool;
    zcFilterCatalogue m_Catalogue;
    std::vector<zcFilter*> m_apBuiltFilters;
    std::function<std::vector<zsLuaFilterScript>()> m_fnScripts;
    std::function<int()> m_fnLoadAll;
    bool m_bRealtimeFilterCheck = false;
};
