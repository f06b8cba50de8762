#pragma once
// The least of a section window's filter state that tagging and the subtree filters need: make a
// filter the section's current filter (in the document and in the window's entry list), keep the
// temporary filters the window was given, and remove the current filter again. The filter panel
// with its condition trees builds on this. Window-free; GUI thread.
#include <memory>
#include <vector>

class zcDocument;
class zcFilter;
class zcNode;
class zcSectionEntries;

class zcSectionFilters
{
public:
    zcSectionFilters(zcDocument* doc, zcNode* section, zcSectionEntries* entries);
    ~zcSectionFilters();
    zcSectionFilters(const zcSectionFilters&) = delete;
    zcSectionFilters& operator=(const zcSectionFilters&) = delete;

    /// Makes `filter` (not owned; null: none) the section's current filter in the document and
    /// the list, and rebuilds the entry list.
    void ApplySpecialFilter(zcFilter* filter);
    /// Takes ownership of `filter` as a temporary user filter and applies it. The window keeps
    /// its temporary filters until it goes, so a current filter never dangles.
    void AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter) { ApplySpecialFilter(KeepTemporaryFilter(std::move(filter))); }
    /// Takes ownership of `filter` without applying it; returns it (null for null).
    zcFilter* KeepTemporaryFilter(std::unique_ptr<zcFilter> filter);
    /// No current filter any more; the list is rebuilt.
    void RemoveCurrentFilter() { ApplySpecialFilter(nullptr); }
    /// The document's current filter of the section (null: none).
    zcFilter* GetCurrentFilter() const;
    size_t GetNumTemporaryFilters() const { return m_apTemporary.size(); }

private:
    zcDocument* m_pDoc;
    zcNode* m_pSection;
    zcSectionEntries* m_pEntries;
    std::vector<std::unique_ptr<zcFilter>> m_apTemporary;
};
