/*
 * Turns the conditions chosen in a section window into a filter and gives the document and the
 * entry list the same one. BuildFilterTree makes it from m_Tool, ApplyFilter installs it, and
 * m_apBuiltFilters keeps the combinations it is made of until a later filter has replaced it. The
 * go-to search and the realtime check build a short-lived filter from the same selection instead.
 * Filters still pointed to must be detached before they are deleted, which sets the order of steps
 * throughout.
 */
#include "editor/section/sectionfilters.h"

#include <algorithm>

#include "editor/section/sectionentries.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/export/exportformatted.h"
#include "quendle/model/document.h"
#include "quendle/model/filter.h"
#include "quendle/model/node.h"

namespace
{
// A negative index becomes section 0; cast directly, -1 would turn into 4294967295.
unsigned SectionNumber(zcNode* section)
{
    return static_cast<unsigned>(std::max(section->FindOurIndex(), 0));
}
} // namespace

zcSectionFilters::zcSectionFilters(zcDocument* doc, zcNode* section, zcSectionEntries* entries, zcFilter* tagged,
                                   bool treeSelection)
    : m_pDoc(doc), m_pSection(section), m_pEntries(entries), m_pTagged(tagged), m_Tool(treeSelection)
{
}

// Document and list let go of the filter before the combinations are deleted, since either could
// point to one of them. m_pEntries must therefore still exist when this runs.
zcSectionFilters::~zcSectionFilters()
{
    // The document must not keep a filter this window owns.
    if (m_pDoc && m_pSection && m_pSection->IsClass(NODE_SECTION) && m_pDoc->GetCurrentFilter(SectionNumber(m_pSection)))
        m_pDoc->SetFilter(SectionNumber(m_pSection), nullptr);
    m_pEntries->SetFilter(nullptr);
    zDeleteBuiltFilters(m_apBuiltFilters);
}

void zcSectionFilters::RebuildAllFilters()
{
    m_Catalogue.Delete();
    m_Catalogue.Recreate(m_pDoc, m_pTagged, m_fnScripts ? m_fnScripts() : std::vector<zsLuaFilterScript>());
}

// The current filter is removed while it still exists, then the selection and the combinations go,
// and only then is the catalogue replaced, so that neither is left pointing to its old filters.
void zcSectionFilters::RecreateFilter()
{
    moLog("RecreateFilter");
    if (GetCurrentFilter())
        RemoveCurrentFilter();
    m_Tool.Clear();
    zDeleteBuiltFilters(m_apBuiltFilters);
    RebuildAllFilters();
}

// Also does the loading: true means that the filter needs loaded entries and they could not be
// loaded. Without m_fnLoadAll the result is false.
bool zcSectionFilters::NeedsLoad(zcFilter* filter) const
{
    return filter->RequiresLoadedEntries() && m_fnLoadAll && m_fnLoadAll() <= 0;
}

// Installs the new filter first and deletes the old combinations last, so that a stop can go back
// to the previous filter. False means that the previous filter is in force, true that the new one
// is.
bool zcSectionFilters::ApplyFilter(const std::function<bool(int done, int total)>& keepGoing)
{
    zcStopWatch watch;
    std::vector<zcFilter*> built;
    zcFilter* filter = BuildFilterTree(m_Tool, built);
    if (NeedsLoad(filter)) {
        moLog("ApplyFilter: the entries could not be loaded; the previous filter stays");
        zDeleteBuiltFilters(built);
        return false;
    }
    zcFilter* previous = GetCurrentFilter();
    if (m_pDoc && m_pSection && m_pSection->IsClass(NODE_SECTION))
        m_pDoc->SetFilter(SectionNumber(m_pSection), filter);
    m_pEntries->SetFilter(filter);
    if (!m_pEntries->RebuildLemmaList(keepGoing)) {
        // Stopped: the previous filter (and the combinations it is made of) stays.
        moLog("ApplyFilter: stopped after %d ms", static_cast<int>(watch.GetTime()));
        // This must come before the deletion, as document and list still point to the new filter.
        // It rebuilds the list without keepGoing, so going back cannot be stopped.
        SetCurrentFilter(previous);
        zDeleteBuiltFilters(built);
        return false;
    }
    // The previous combinations go only now: the previous filter may have been one of them.
    zDeleteBuiltFilters(m_apBuiltFilters);
    m_apBuiltFilters.swap(built);
    moLog("ApplyFilter time %d ms", static_cast<int>(watch.GetTime()));
    return true;
}

bool zcSectionFilters::ApplySpecialFilter(zcFilter* filter, const std::function<bool(int done, int total)>& keepGoing)
{
    moLog("CSection::ApplySpecialFilter");
    if (!filter)
        return false;
    m_Tool.m_apFilterConditionsI.clear();
    m_Tool.m_apFilterConditionsE.clear();
    m_Tool.m_nModeE = 0;
    m_Tool.m_nModeI = 1;
    m_Tool.m_apFilterConditionsI.push_back(filter);
    return ApplyFilter(keepGoing);
}

void zcSectionFilters::SetCurrentFilter(zcFilter* filter)
{
    if (m_pDoc && m_pSection && m_pSection->IsClass(NODE_SECTION))
        m_pDoc->SetFilter(SectionNumber(m_pSection), filter);
    m_pEntries->SetFilter(filter);
    m_pEntries->RebuildLemmaList();
}

// A filter can be in use without being the current one: with A and B combined, the combination is
// current, and A is found through the selection or in the combination's m_apFilters.
bool zcSectionFilters::InUse(const zcFilter* filter) const
{
    if (filter == GetCurrentFilter() || m_Tool.IsSelectedI(filter) || m_Tool.IsSelectedE(filter))
        return true;
    for (const zcFilter* built : m_apBuiltFilters)
        if (std::find(built->m_apFilters.begin(), built->m_apFilters.end(), filter) != built->m_apFilters.end())
            return true;
    return false;
}

zcFilter* zcSectionFilters::AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter, bool* viewsStale)
{
    return m_Catalogue.AddTemporaryUserFilter(std::move(filter), [this](zcFilter* f) { return InUse(f); }, viewsStale);
}

zcFilter* zcSectionFilters::GetCurrentFilter() const
{
    return m_pEntries->GetFilter();
}

size_t zcSectionFilters::GetNumTemporaryFilters() const
{
    return m_Catalogue.GetNumUserFilters();
}

// The filter exists only during the call, so use must not keep the pointer.
void zcSectionFilters::WithSelectionFilter(const std::function<void(zcFilter*)>& use) const
{
    std::vector<zcFilter*> built;
    zcFilter* filter = BuildFilterTree(m_Tool, built);
    use(filter);
    zDeleteBuiltFilters(built);
}

void zcSectionFilters::AddRealtimeCheckErrors(zcNode* entry, std::vector<zcError>& errors) const
{
    if (!m_bRealtimeFilterCheck || !entry || (m_Tool.m_apFilterConditionsI.empty() && m_Tool.m_apFilterConditionsE.empty()))
        return;
    WithSelectionFilter([&](zcFilter* filter) {
        std::vector<zsHighlight> marks;
        if (!filter || !filter->Pass(entry, &marks))
            return;
        // A match without marks gives one error on the entry itself; a match with three marks
        // gives three errors.
        if (marks.empty())
            marks.emplace_back(entry, nullptr);
        for (const zsHighlight& h : marks) {
            zcError error;
            error.SetError(L"Filter auto-check condition match");
            error.SetNode(h.node);
            error.SetAttribute(h.attr);
            errors.push_back(std::move(error));
        }
    });
}

bool zcSectionFilters::FilterGoto()
{
    moLog("CSection::Filter_Goto");
    // Loads the entries without asking the filter whether it needs them, unlike NeedsLoad.
    if (m_fnLoadAll && m_fnLoadAll() <= 0)
        return false;
    WithSelectionFilter([this](zcFilter* filter) { m_pEntries->SelectNextFilterMatch(filter, false); });
    return true;
}
