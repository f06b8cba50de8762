/*
 * Holds the stress test's table of random actions and fixed facts about the action IDs.
 * zcStressActionTable::Init fills the rows with their default weights; SetWeight, Enable,
 * EnableGroup and KeepOnly then change the choice, and Pick draws one ID from what is left. A row
 * takes part in the draw only when it is not disabled and its weight is above 0. The free
 * functions map groups to option keys and IDs to families without looking at the table.
 */
#include "Shared/stresstest/actions.h"

#include <algorithm>

#include "Shared/stresstest/stressrandom.h"

// Gives the option path and key that belong to a group. Maximize and Minimize share one path and
// differ in the key; None yields two empty strings.
zsStressGroupOption zStressGroupOption(zeStressGroup group)
{
    switch (group) {
    case zeStressGroup::Filters:
        return {L"/StressTest/Tests/Filters", L"Enable"};
    case zeStressGroup::SortBy:
        return {L"/StressTest/Tests/SortBy", L"Enable"};
    case zeStressGroup::Replace:
        return {L"/StressTest/Tests/Replace", L"Enable"};
    case zeStressGroup::Corpus:
        return {L"/StressTest/Tests/Corpus", L"CorpusTests"};
    case zeStressGroup::Maximize:
        return {L"/StressTest/Tests/Frame", L"Maximize"};
    case zeStressGroup::Minimize:
        return {L"/StressTest/Tests/Frame", L"Minimize"};
    case zeStressGroup::Exporters:
        return {L"/StressTest/Tests/Exporters", L"Enable"};
    case zeStressGroup::FakeIdle:
        return {L"/StressTest/Tests/Miscellaneous", L"FakeIdle"};
    case zeStressGroup::None:
        break;
    }
    return {L"", L""};
}

const char* zStressFamilyName(zeStressFamily family)
{
    // The family's numeric value is the index, so the names must stand in the order of the
    // enumeration.
    static const char* const kNames[kStressFamilies] = {"run",     "entries", "filters", "replace",
                                                        "exports", "links",   "users",   "corpus"};
    const int i = static_cast<int>(family);
    return i >= 0 && i < kStressFamilies ? kNames[i] : "?";
}

// Families are not the groups of the table: SA_SORTBY has the group SortBy but counts as Filters
// here, and SA_NEWENTRY has a family but no group. An ID without a case, such as SA_SAVE or
// SA_MENUCOMMAND, falls to Run, so a new action that belongs elsewhere needs a case.
zeStressFamily zStressActionFamily(int id)
{
    using F = zeStressFamily;
    switch (id) {
    case SA_LOADALL:
    case SA_SELECTENTRY:
    case SA_SECTION_SELECTENTRY:
    case SA_SECTION_QUICKSEARCH:
    case SA_SECTION_MRU:
    case SA_SECTION_BILINGUALREFS:
    case SA_SECTION_DELETE_MULTI:
    case SA_SELECT_FIRST_ENTRY:
    case SA_SELECT_LAST_ENTRY:
    case SA_NEWENTRY:
    case SA_NEWENTRY_COMPLEX:
    case SA_DELETEENTRY:
    case SA_TOGGLEINCOMPLETE:
    case SA_CREATEXREF:
    case SA_ADDREFSENSE:
    case SA_DELETE_REFERENCED_ENTRY:
    case SA_DELETE_REFERENCED_NODE:
    case SA_NEWTE:
    case SA_NEWDEF:
    case SA_SETATTR:
    case SA_F1ATTR:
    case SA_F2ATTR:
    case SA_TRIM_LONG_LEMMASIGNS:
    case SA_SELECTSUBELEMENT:
    case SA_DELETESUBELEMENT:
    case SA_TREEVIEW_RIGHTCLICK:
    case SA_TREEVIEW_DRAGANDDROP:
    case SA_NODE_EDITMENU:
    case SA_STYLES:
    case SA_SET_ZERO_ID:
    case SA_F1_XML:
    case SA_ADD_TEXT_NODE:
        return F::Entries;
    case SA_FILTER_CLEAR_CONDITIONS:
    case SA_FILTER_TICK_CONDITIONS_I:
    case SA_FILTER_TICK_CONDITIONS_E:
    case SA_FILTER_INCLUDE:
    case SA_FILTER_EXCLUDE:
    case SA_FILTER_UNAPPLY:
    case SA_FILTER_GOTO:
    case SA_FILTER_TAG:
    case SA_FILTER_UNTAG:
    case SA_FILTER_TOGGLE_AUTOCHECK:
    case SA_F3_SEARCH:
    case SA_SORTBY:
    case SA_SORTBY_CLEAR:
    case SA_INDEXBY:
        return F::Filters;
    case SA_DLGFIND:
    case SA_DLGREPLACE:
    case SA_DLGREPLACE_ATTACHONLY:
        return F::Replace;
    case SA_EXPORTXML:
    case SA_EXPORTHTML:
    case SA_EXPORTRTF:
    case SA_EXPORT_TEXT:
    case SA_EXPORT_INDEX:
    case SA_EXPORT_LEMMASIGNS:
        return F::Exports;
    case SA_SECTIONCMD:
    case SA_PREVIEWCLICK:
    case SA_CHANGEOPTION:
        return F::Links;
    case SA_USERS:
    case SA_USERS_CHECKOUT:
        return F::Users;
    case SA_F6_SEARCH:
    case SA_F6_CREATE_FILE:
    case SA_CORPUS_REMOVE_FILE:
    case SA_F6_TOGGLE_AUTOSEARCH:
        return F::Corpus;
    default:
        return F::Run;
    }
}

// Returns a static text, never null, so a caller can test for the empty string.
// SA_F6_TOGGLE_AUTOSEARCH, though in the Corpus family, has no text.
const wchar_t* zStressActionLeftFor(int id)
{
    switch (id) {
    case SA_F6_SEARCH:
    case SA_F6_CREATE_FILE:
    case SA_CORPUS_REMOVE_FILE:
        return L"the corpus texts and the F6 corpus panel (issues W4-20 and W4-22)";
    default:
        return L"";
    }
}

// Only the two user actions depend on the document; other IDs, unknown ones included, count as
// having a target.
bool zStressActionHasTarget(int id, const zsStressDocumentTargets& targets)
{
    switch (id) {
    case SA_USERS:
        return targets.bUserAccounts;
    case SA_USERS_CHECKOUT:
        return targets.bCheckouts;
    default:
        return true;
    }
}

// The order of the rows matters as well as the weights: Pick walks them in this order, so moving,
// adding or reweighting a row makes the same random numbers choose other actions.
void zcStressActionTable::Init(bool maximize, bool minimize)
{
    using G = zeStressGroup;
    // Starting from empty drops all earlier changes of weights and switches, so Init must run
    // before SetWeight, Enable, EnableGroup or KeepOnly.
    m_aRows.clear();
    auto add = [this](int id, const wchar_t* name, int weight, G group = G::None) {
        m_aRows.push_back({id, name, weight, false, group});
    };
    add(SA_LOADALL, L"LOADALL", 5);
    add(SA_NEXTWINDOW, L"NEXTWINDOW", 8);
    add(SA_TOGGLE_TABBEDVIEW, L"TOGGLE_TABBEDVIEW", 3);
    add(SA_SELECTENTRY, L"SELECTENTRY", 8);
    add(SA_SECTION_SELECTENTRY, L"MONKEY_SECTION_SELECTENTRY", 8);
    add(SA_SECTION_QUICKSEARCH, L"MONKEY_SECTION_QUICKSEARCH", 3);
    add(SA_SECTION_MRU, L"MONKEY_SECTION_MRU", 5);
    add(SA_SECTION_BILINGUALREFS, L"MONKEY_SECTION_BILINGUALREFS", 5);
    add(SA_SELECT_FIRST_ENTRY, L"SELECT_FIRST_ENTRY", 6);
    add(SA_SELECT_LAST_ENTRY, L"SELECT_LAST_ENTRY", 7);
    add(SA_NEWENTRY, L"NEWENTRY", 32);
    add(SA_NEWENTRY_COMPLEX, L"NEWENTRY_COMPLEX", 32);
    add(SA_SECTION_DELETE_MULTI, L"MONKEY_SECTION_DELETE_MULTI", 5);
    add(SA_DELETEENTRY, L"DELETEENTRY", 10);
    add(SA_TOGGLEINCOMPLETE, L"TOGGLEINCOMPLETE", 3);
    add(SA_CREATEXREF, L"CREATEXREF", 15);
    add(SA_ADDREFSENSE, L"MONKEY_ADDREFSENSE", 9);
    add(SA_DELETE_REFERENCED_ENTRY, L"DELETE_REFERENCED_ENTRY", 15);
    add(SA_DELETE_REFERENCED_NODE, L"DELETE_REFERENCED_NODE", 5);
    add(SA_NEWTE, L"NEWTE", 38);
    add(SA_NEWDEF, L"NEWDEF", 32);
    add(SA_SETATTR, L"SETATTR", 35);
    add(SA_F1ATTR, L"F1ATTR", 35);
    add(SA_F2ATTR, L"F2ATTR", 12);
    add(SA_TRIM_LONG_LEMMASIGNS, L"MONKEY_TRIM_LONG_LEMMASIGNS", 10);
    add(SA_SELECTSUBELEMENT, L"SELECTSUBELEMENT", 40);
    add(SA_DELETESUBELEMENT, L"DELETESUBELEMENT", 15);
    add(SA_SAVE, L"SAVE", 5);
    add(SA_CLOSE, L"CLOSE", 1);
    // With weight 0 the row can be found by ID or name but is never picked until SetWeight raises
    // it.
    add(SA_CLOSE_APPLICATION, L"CLOSE_APPLICATION", 0);
    add(SA_SAVEAS_REOPEN, L"MONKEY_SAVEAS_REOPEN", 2);
    add(SA_FILTER_CLEAR_CONDITIONS, L"MONKEY_FILTER_CLEAR_CONDITIONS", 8, G::Filters);
    add(SA_FILTER_TICK_CONDITIONS_I, L"MONKEY_FILTER_TICK_CONDITIONS_I", 12, G::Filters);
    add(SA_FILTER_TICK_CONDITIONS_E, L"MONKEY_FILTER_TICK_CONDITIONS_E", 8, G::Filters);
    add(SA_FILTER_INCLUDE, L"FILTER_INCLUDE", 10, G::Filters);
    add(SA_FILTER_EXCLUDE, L"FILTER_EXCLUDE", 8, G::Filters);
    add(SA_FILTER_UNAPPLY, L"FILTER_UNAPPLY", 15, G::Filters);
    add(SA_FILTER_GOTO, L"FILTER_GOTO", 5, G::Filters);
    add(SA_FILTER_TAG, L"FILTER_TAG", 5, G::Filters);
    add(SA_FILTER_UNTAG, L"FILTER_UNTAG", 5, G::Filters);
    add(SA_FILTER_TOGGLE_AUTOCHECK, L"FILTER_TOGGLE_AUTOCHECK", 3, G::Filters);
    add(SA_F3_SEARCH, L"MONKEY_F3_SEARCH", 6);
    add(SA_SORTBY, L"MONKEY_SORTBY", 10, G::SortBy);
    add(SA_SORTBY_CLEAR, L"MONKEY_SORTBY_CLEAR", 15, G::SortBy);
    add(SA_DLGFIND, L"MONKEY_DLGFIND", 7, G::Replace);
    add(SA_DLGREPLACE, L"MONKEY_DLGREPLACE", 8, G::Replace);
    add(SA_DLGREPLACE_ATTACHONLY, L"MONKEY_DLGREPLACE_ATTACHONLY", 8, G::Replace);
    add(SA_F6_SEARCH, L"MONKEY_F6_SEARCH", 15, G::Corpus);
    add(SA_F6_CREATE_FILE, L"MONKEY_F6_CREATE_FILE", 19, G::Corpus);
    add(SA_CORPUS_REMOVE_FILE, L"CORPUS_REMOVE_FILE", 5, G::Corpus);
    add(SA_F6_TOGGLE_AUTOSEARCH, L"MONKEY_F6_TOGGLE_AUTOSEARCH", 10, G::Corpus);
    add(SA_MENUCOMMAND, L"MONKEY_MENUCOMMAND", 45);
    add(SA_SECTIONCMD, L"MONKEY_SECTIONCMD", 3);
    add(SA_PREVIEWCLICK, L"MONKEY_PREVIEWCLICK", 30);
    add(SA_INDEXBY, L"MONKEY_INDEXBY", 10);
    add(SA_CHANGEOPTION, L"MONKEY_CHANGEOPTION", 3);
    add(SA_CLOSEOPENDIALOGS, L"MONKEY_CLOSEOPENDIALOGS", 15);
    // Without the flag these rows do not exist at all: Find returns null for their IDs and
    // SetWeight returns false, so they cannot be turned on later without a new Init.
    if (maximize) {
        add(SA_FRAME_MAXIMIZE, L"FRAME_MAXIMIZE", 2, G::Maximize);
        add(SA_FRAME_UNMAXIMIZE, L"FRAME_UNMAXIMIZE", 2, G::Maximize);
    }
    if (minimize) {
        add(SA_FRAME_MINIMIZE, L"FRAME_MINIMIZE", 1, G::Minimize);
        add(SA_FRAME_UNMINIMIZE, L"FRAME_UNMINIMIZE", 2, G::Minimize);
    }
    add(SA_EXPORTXML, L"MONKEY_EXPORTXML", 4, G::Exporters);
    add(SA_EXPORTHTML, L"MONKEY_EXPORTHTML", 4, G::Exporters);
    add(SA_EXPORTRTF, L"MONKEY_EXPORTRTF", 4, G::Exporters);
    add(SA_EXPORT_TEXT, L"EXPORT_TEXT", 4, G::Exporters);
    add(SA_EXPORT_INDEX, L"EXPORT_INDEX", 4, G::Exporters);
    add(SA_EXPORT_LEMMASIGNS, L"EXPORT_LEMMASIGNS", 4, G::Exporters);
    add(SA_TREEVIEW_TOGGLE, L"TREEVIEW_TOGGLE", 5);
    add(SA_TREEVIEW_RIGHTCLICK, L"TREEVIEW_RIGHTCLICK", 75);
    add(SA_TREEVIEW_DRAGANDDROP, L"MONKEY_TREEVIEW_DRAGANDDROP", 10);
    add(SA_NODE_EDITMENU, L"NODE_EDITMENU", 30);
    add(SA_FAKE_IDLE, L"MONKEY_FAKE_IDLE", 1, G::FakeIdle);
    add(SA_STYLES, L"MONKEY_STYLES", 2);
    add(SA_SORT_FUZZTEST, L"MONKEY_SORT_FUZZTEST", 2);
    add(SA_SET_ZERO_ID, L"MONKEY_SET_ZERO_ID", 0);
    add(SA_USERS, L"MONKEY_USERS", 2);
    add(SA_USERS_CHECKOUT, L"MONKEY_USERS", 2);
    add(SA_QUEUE_SCRIPTED, L"QUEUE_SCRIPTED", 51);
    add(SA_F1_XML, L"F1_XML", 50);
    add(SA_ADD_TEXT_NODE, L"ADD_TEXT_NODE", 100);
}

const zsStressTestAction* zcStressActionTable::Find(int id) const
{
    for (const zsStressTestAction& row : m_aRows)
        if (row.nID == id)
            return &row;
    return nullptr;
}

zsStressTestAction* zcStressActionTable::Find(int id)
{
    return const_cast<zsStressTestAction*>(static_cast<const zcStressActionTable*>(this)->Find(id));
}

// A name with the prefix also matches a row without it: "MONKEY_SAVE" finds "SAVE". The reverse
// does not hold, so "SORTBY" does not find "MONKEY_SORTBY" and gives -1. Case counts, and of rows
// with the same name the first is returned.
int zcStressActionTable::FindByName(const std::wstring& name) const
{
    static const std::wstring kPrefix = L"MONKEY_";
    const bool prefixed = name.compare(0, kPrefix.size(), kPrefix) == 0;
    for (const zsStressTestAction& row : m_aRows)
        if (row.sName == name || (prefixed && name.compare(kPrefix.size(), std::wstring::npos, row.sName) == 0))
            return row.nID;
    return -1;
}

// An ID without a row still gives a printable text; for -1 that is "? ERROR[-1]".
std::wstring zcStressActionTable::NameOf(int id) const
{
    if (const zsStressTestAction* row = Find(id))
        return row->sName;
    return L"? ERROR[" + std::to_wstring(id) + L"]";
}

bool zcStressActionTable::SetWeight(int id, int weight)
{
    zsStressTestAction* row = Find(id);
    if (!row)
        return false;
    // Negative weights become 0. TotalWeight adds weights without checking their sign while Pick
    // skips those below 1, so a negative one would make the total too small and put the end of the
    // table out of reach.
    row->nWeight = std::max(0, weight);
    return true;
}

// Disabling leaves the weight alone, so enabling the row later restores its old share. An ID
// without a row is ignored.
void zcStressActionTable::Enable(int id, bool enable)
{
    if (zsStressTestAction* row = Find(id))
        row->bDisabled = !enable;
}

// Overwrites what Enable set on single rows of the group, so the later call wins. Passing None
// acts on all rows that have no group.
void zcStressActionTable::EnableGroup(zeStressGroup group, bool enable)
{
    for (zsStressTestAction& row : m_aRows)
        if (row.eGroup == group)
            row.bDisabled = !enable;
}

// Works on weights, not on bDisabled, so Enable cannot bring a dropped row back; SetWeight or a
// new Init can. Listed rows are left as they are, so one with weight 0 stays out. An empty list
// zeroes the whole table.
void zcStressActionTable::KeepOnly(const std::vector<int>& ids)
{
    for (zsStressTestAction& row : m_aRows)
        if (std::find(ids.begin(), ids.end(), row.nID) == ids.end())
            row.nWeight = 0;
}

// A family appears once, in enumeration order, when at least one of its rows could be picked and
// has a target in the document. Pick does not look at targets, so it can still return SA_USERS
// where bUserAccounts is false.
std::vector<zeStressFamily> zcStressActionTable::EnabledFamilies(const zsStressDocumentTargets& targets) const
{
    bool enabled[kStressFamilies] = {};
    for (const zsStressTestAction& row : m_aRows)
        if (!row.bDisabled && row.nWeight > 0 && zStressActionHasTarget(row.nID, targets))
            enabled[static_cast<int>(zStressActionFamily(row.nID))] = true;
    std::vector<zeStressFamily> out;
    for (int f = 0; f < kStressFamilies; ++f)
        if (enabled[f])
            out.push_back(static_cast<zeStressFamily>(f));
    return out;
}

int zcStressActionTable::TotalWeight() const
{
    int sum = 0;
    for (const zsStressTestAction& row : m_aRows)
        if (!row.bDisabled)
            sum += row.nWeight;
    return sum;
}

// Takes one number and walks the rows, subtracting each weight that is passed over. With the
// default table, 12 is past LOADALL (5), leaving 7, which is below the 8 of NEXTWINDOW; 13 leaves
// 8, then 0, and picks TOGGLE_TABBEDVIEW.
int zcStressActionTable::Pick(zcStressRandom& random) const
{
    const int total = TotalWeight();
    // With nothing to choose, -1 comes back before the generator is used, so no number of its
    // sequence is spent.
    if (total <= 0)
        return -1;
    int r = random.Below(total);
    for (const zsStressTestAction& row : m_aRows) {
        if (row.bDisabled || row.nWeight <= 0)
            continue;
        if (r < row.nWeight)
            return row.nID;
        r -= row.nWeight;
    }
    return -1;
}
