/*
 * Finds entries of a terminology document that share a term and shows just those. DoFind picks one
 * term field, builds a normalised match string for each node of that field's element, and collects
 * the strings in two opposite maps, match to entry IDs and entry ID to matches. One shared,
 * read-only result then feeds both a filter per section and the rows of the list view. Results
 * hold entry IDs, not pointers, so rows and selections look the node up again and cope with
 * entries deleted since the search. The filters belong to the controller and must be detached from
 * the document before they are destroyed.
 */
#include "editor/control/dupfinder.h"

#include "Shared/editing/editgate.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/base/debug.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/format.h"
#include "quendle/text/guid.h"
#include "quendle/text/strings.h"

namespace {

const wchar_t* const kGroup = L"/DuplicateFinder";
const wchar_t kPunctuation[] = {L':', L',', L'.'};

zDupFinderViewFactory& Factory()
{
    // Null until zSetDupFinderViewFactory is called; InitDupFinder then searches and filters
    // without a list view.
    static zDupFinderViewFactory factory = nullptr;
    return factory;
}

void StripFront(std::wstring& s)
{
    // The second pass catches marks uncovered by the first, since each pass tries colon, comma,
    // full stop in that order: ".:x" loses the full stop in pass one and the colon in pass two. A
    // string made only of the tried mark becomes empty.
    for (int pass = 0; pass < 2; ++pass)
        for (wchar_t c : kPunctuation)
            s.erase(0, s.find_first_not_of(c) == std::wstring::npos ? s.size() : s.find_first_not_of(c));
}

void StripEnd(std::wstring& s)
{
    for (int pass = 0; pass < 2; ++pass)
        for (wchar_t c : kPunctuation) {
            const size_t last = s.find_last_not_of(c);
            // When nothing but the mark is left, find_last_not_of gives npos and the whole string
            // is erased; otherwise everything after the last other character goes.
            s.erase(last == std::wstring::npos ? 0 : last + 1);
        }
}

std::wstring Trimmed(std::wstring s)
{
    zStrTrim(s);
    return s;
}

}  // namespace

zsDupFinderOptions zsDupFinderOptions::FromStore(const zcProperties* options)
{
    zsDupFinderOptions o;
    // Without an option store the defaults of the struct apply; with one, each default is the
    // fallback for its missing key.
    if (!options)
        return o;
    o.bCaseSensitive = options->GetBool(kGroup, L"CaseSensitive", o.bCaseSensitive);
    o.bIgnorePunctuationFront = options->GetBool(kGroup, L"IgnorePunctuationFront", o.bIgnorePunctuationFront);
    o.bIgnorePunctuationEnd = options->GetBool(kGroup, L"IgnorePunctuationEnd", o.bIgnorePunctuationEnd);
    o.bIncludeDefinitions = options->GetBool(kGroup, L"IncludeDefinitions", o.bIncludeDefinitions);
    o.bIncludePartOfSpeech = options->GetBool(kGroup, L"IncludePartOfSpeech", o.bIncludePartOfSpeech);
    return o;
}

// Builds the key by which two terms count as equal. With every option on except case sensitivity,
// "Bank.", definition "Money house" and part of speech "noun" give "bank|money house(noun)".
// Punctuation is stripped from the term alone, before the other parts are appended.
std::wstring zDupMatchString(const std::wstring& term, const std::wstring* definition,
                             const std::wstring* partOfSpeech, const zsDupFinderOptions& options)
{
    std::wstring s = Trimmed(term);
    // An empty term returns before the definition is added, so entries without a term are not
    // grouped by their definitions.
    if (s.empty())
        return s;
    if (options.bIgnorePunctuationFront)
        StripFront(s);
    if (options.bIgnorePunctuationEnd)
        StripEnd(s);
    if (options.bIncludeDefinitions && definition)
        s += L"|" + Trimmed(*definition);
    if (options.bIncludePartOfSpeech && partOfSpeech)
        s += L"(" + Trimmed(*partOfSpeech) + L")";
    // Lower-casing comes last so that it also covers the definition and part of speech.
    if (!options.bCaseSensitive)
        s = zStrToLower(s);
    return s;
}

// Keeps the order of the special type's descriptions, which matters because DoFind falls back on
// the first field. Element and term are non-null in each returned field; definition and part of
// speech may be null.
std::vector<zsDupTermField> zGetDupTermFields(zcDocument* doc)
{
    std::vector<zsDupTermField> fields;
    const zcSpecialType* terms = doc ? doc->FindSpecial(SPECIAL_TERM_TERM, false) : nullptr;
    if (!terms || !doc->GetDTD())
        return fields;
    for (const zcAttributeDesc& desc : terms->aDesc) {
        zcElement* elem = doc->GetDTD()->GetElementByID(desc.elemID);
        zcAttribute* attr = elem ? elem->FindAttributeByID(desc.attrID) : nullptr;
        // A description may name an element or attribute that the current DTD does not have; it is
        // passed over.
        if (!attr)
            continue;
        zsDupTermField f;
        f.pElement = elem;
        f.pTerm = attr;
        f.pDefinition = elem->FindAttributeByName(L"Definition");
        if (!f.pDefinition)
            f.pDefinition = elem->FindAttributeByName(L"definition");
        f.pPartOfSpeech = elem->FindAttributeByName(L"PartOfSpeech");
        fields.push_back(f);
    }
    return fields;
}

bool zsDupFinderResults::HasDuplicate(moID entryID) const
{
    const auto keys = mKeys.find(entryID);
    if (keys == mKeys.end())
        return false;
    // One shared match is enough: an entry with keys "bank" and "shore" is a duplicate as soon as
    // another entry also has "shore".
    for (const std::wstring& key : keys->second) {
        const auto group = mGroups.find(key);
        if (group != mGroups.end() && group->second.size() > 1)
            return true;
    }
    return false;
}

std::vector<std::pair<std::wstring, std::vector<moID>>> zsDupFinderResults::GetGroups() const
{
    std::vector<std::pair<std::wstring, std::vector<moID>>> groups;
    // Matches found in a single entry stay in mGroups but are left out here, so the group numbers
    // in the list run without gaps.
    for (const auto& [match, ids] : mGroups)
        if (ids.size() > 1)
            groups.emplace_back(match, std::vector<moID>(ids.begin(), ids.end()));
    return groups;
}

// Searches one field across all sections, so entries of different sections can be duplicates of
// each other. Null document, element or term gives empty results.
zsDupFinderResults zFindDuplicateTerms(zcDocument* doc, const zsDupTermField& field, const zsDupFinderOptions& options)
{
    zsDupFinderResults results;
    if (!doc || !field.pElement || !field.pTerm)
        return results;
    for (int s = 0; s < doc->GetNumSections(); ++s) {
        zcLanguage* section = doc->GetSection(static_cast<unsigned>(s));
        for (int i = 0; section && i < section->GetNumEntries(); ++i) {
            zcEntry* entry = section->GetEntry(i);
            if (!entry)
                continue;
            std::vector<zcNode*> nodes;
            entry->FindDescendantsOfElementType(field.pElement->GetID(), nodes);
            for (zcNode* node : nodes) {
                std::wstring definition, partOfSpeech;
                if (field.pDefinition)
                    definition = node->GetAttributeDisplayAsString(field.pDefinition, L",");
                if (field.pPartOfSpeech)
                    partOfSpeech = node->GetAttributeDisplayAsString(field.pPartOfSpeech, L",");
                // Null is passed only when the DTD lacks the attribute. An attribute that exists
                // but is empty still adds its separator, giving "bank|", which differs from
                // "bank|money house".
                const std::wstring match =
                    zDupMatchString(node->GetAttributeDisplayAsString(field.pTerm, L","),
                                    field.pDefinition ? &definition : nullptr,
                                    field.pPartOfSpeech ? &partOfSpeech : nullptr, options);
                if (match.empty())
                    continue;
                // Both maps are filled together, because HasDuplicate goes from entry to keys and
                // then from key to group. IDs form a set, so a term repeated within one entry does
                // not make that entry a duplicate of itself.
                results.mGroups[match].insert(entry->GetID());
                results.mKeys[entry->GetID()].insert(match);
            }
        }
    }
    return results;
}

const zGUID& zcFilterDuplicates::GetGUID() const
{
    static const zGUID g = zStringToGUID(L"{0D5C3E7A-6B1F-4E2A-9C84-2F17A0B9D311}");
    return g;
}

bool zcFilterDuplicates::Pass(zcNode* node, std::vector<zsHighlight>* /*highlights*/)
{
    zcDebugInfo scope("zcFilterDuplicates::Pass");
    // Results are keyed by the IDs of the sections' entries, so sub-entries and other nodes are
    // turned away before the lookup. Without results nothing passes.
    return node && m_pResults && zIsEntryNode(node) && !node->IsKindOfClass(NODE_SUBENTRY) &&
           m_pResults->HasDuplicate(node->GetID());
}

std::vector<zsDupListRow> zBuildDupListRows(zcDocument* doc, const zsDupFinderResults& results,
                                            const std::vector<zsDupTermField>& fields)
{
    std::vector<zsDupListRow> rows;
    int g = 0;
    for (const auto& [match, ids] : results.GetGroups()) {
        ++g;
        for (size_t k = 0; k < ids.size(); ++k) {
            zsDupListRow row;
            row.nEntryID = ids[k];
            // Shading alternates by group, not by row: groups 1, 3, 5 are shaded, and all rows of
            // a group look alike.
            row.bShaded = g % 2 == 1;
            // Only the first row of a group carries its number and match string.
            if (k == 0) {
                row.sGroup = zStrFormat(L"%d", g);
                row.sMatch = match;
            }
            row.sPosition = zStrFormat(L"%d/%d", static_cast<int>(k + 1), static_cast<int>(ids.size()));
            zcNode* node = doc ? doc->FindNodeByID(ids[k]) : nullptr;
            // An entry deleted since the search keeps its row, so positions such as "2/3" still
            // add up. Such a row has no creation date and an empty aTerms.
            if (!node || !zIsEntryNode(node) || !zGetNodeSection(node)) {
                row.sEntryID = L"<deleted>";
                rows.push_back(std::move(row));
                continue;
            }
            row.sEntryID = zStrFormat(L"%d", static_cast<int>(ids[k]));
            if (const zcElement* elem = node->GetElement())
                for (unsigned a = 0; a < elem->GetNumAttributes(); ++a)
                    if (elem->GetAttribute(a)->GetDefaultType() == ATTRDEF_DATECREATED) {
                        row.sCreated = node->GetAttributeDisplayAsString(elem->GetAttribute(a));
                        break;
                    }
            for (const zsDupTermField& f : fields) {
                std::vector<zcNode*> nodes;
                node->FindDescendantsOfElementType(f.pElement->GetID(), nodes);
                std::wstring joined;
                for (zcNode* n : nodes) {
                    const std::wstring v = n->GetAttributeDisplayAsString(f.pTerm, L",");
                    if (v.empty())
                        continue;
                    joined += (joined.empty() ? L"" : L",") + v;
                }
                // Pushed even when empty, so that aTerms[i] always belongs to fields[i].
                row.aTerms.push_back(joined);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void zSetDupFinderViewFactory(zDupFinderViewFactory factory)
{
    Factory() = factory;
}

// The document must still exist here if one was set, because RemoveFilters calls into it.
CDupFinderController::~CDupFinderController()
{
    DoneDupFinder();
    RemoveFilters();
}

void CDupFinderController::InitDupFinder(wxWindow* parent, zcDocument* doc)
{
    moLog("CDupFinderController::InitDupFinder");
    DoneDupFinder();
    // Must run before m_pDoc changes, since RemoveFilters detaches from the document m_pDoc points
    // to.
    if (m_pDoc != doc)
        RemoveFilters();
    m_pDoc = doc;
    // The view is created before the search so that DoFind can hand it the rows.
    if (Factory())
        m_pView = Factory()(parent, this);
    DoFind();
}

void CDupFinderController::DoneDupFinder()
{
    moLog("CDupFinderController::DoneDupFinder");
    if (zcDupFinderView* view = m_pView) {
        // Cleared before the call, so that a DoneDupFinder reached while the view closes finds no
        // view and does not close it twice.
        m_pView = nullptr;
        view->CloseView();
    }
}

void CDupFinderController::RemoveFilters()
{
    if (m_pDoc)
        for (int s = 0; s < m_pDoc->GetNumSections(); ++s)
            for (const auto& filter : m_apFilters)
                if (m_pDoc->GetCurrentFilter(static_cast<unsigned>(s)) == filter.get()) {
                    m_pDoc->SetFilter(static_cast<unsigned>(s), nullptr);
                    Evt_LemmasResorted.Trigger(m_pDoc->GetSection(static_cast<unsigned>(s)), nullptr);
                }
    // Destroyed only after the loop, when no section has one of them as its current filter.
    m_apFilters.clear();
}

// Runs the whole search and refreshes filters and list. The refusals for a missing document, wrong
// document type or missing term field come before any state changes, so earlier results and
// filters then stay in place.
bool CDupFinderController::DoFind()
{
    moLog("CDupFinderController::DoFind");
    if (!m_pDoc)
        return false;
    if (!zIsTermDocument(m_pDoc)) {
        moLogVisibleWarning("This is seemingly not a terminology document. Require Terminology as DocType, and setting "
                            "up of special types via 'Customise DTD'.");
        return false;
    }
    std::vector<zsDupTermField> fields = zGetDupTermFields(m_pDoc);
    if (fields.empty()) {
        moLogVisibleWarning("DTD special type for term not found, is this a native zdTerm document? If not, you can "
                            "set up the special types via 'Customise DTD'");
        return false;
    }
    // The field the dictionary is indexed by is searched if it is among the term fields, otherwise
    // the first one. The list still shows the terms of all fields.
    zsDupTermField field = fields[0];
    const zcAttribute* indexBy = zZedraApp()->GetIndexByAttribute();
    for (const zsDupTermField& f : fields)
        if (f.pTerm == indexBy)
            field = f;
    m_aFields = fields;
    // The old results go first: a run that cannot load the entries leaves no filter behind.
    RemoveFilters();
    // Emptied before loading, so a failed load does not leave the previous run's matches behind.
    m_pResults = std::make_shared<const zsDupFinderResults>();
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0) {
        moLogVisibleWarning("The entries of the document could not be loaded, so no duplicates were searched for.");
        if (m_pView)
            m_pView->ShowRows({});
        return false;
    }
    // Read anew on each run, so changed options take effect with the next search.
    const zsDupFinderOptions options = zsDupFinderOptions::FromStore(zGetOptions());
    m_pResults = std::make_shared<const zsDupFinderResults>(zFindDuplicateTerms(m_pDoc, field, options));
    {
        moLog("Apply as filter");
        zcDebugInfo scope("ApplyAsFilter");
        for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
            // Each section gets its own filter object, all sharing the same results. The document
            // is given a raw pointer, which stays valid as the vector grows because the vector
            // holds unique_ptrs.
            m_apFilters.push_back(std::make_unique<zcFilterDuplicates>(m_pResults));
            m_pDoc->SetFilter(static_cast<unsigned>(s), m_apFilters.back().get());
            // The section windows rebuild their rows through the current filter.
            Evt_LemmasResorted.Trigger(m_pDoc->GetSection(static_cast<unsigned>(s)), nullptr);
        }
    }
    if (m_pView) {
        moLog("Update list");
        zcDebugInfo scope("UpdateList");
        m_pView->ShowRows(zBuildDupListRows(m_pDoc, *m_pResults, m_aFields));
    }
    return true;
}

void CDupFinderController::SelectEntry(moID entryID)
{
    zcNode* node = m_pDoc ? m_pDoc->FindNodeByID(entryID) : nullptr;
    // The same test that marks a row "<deleted>", repeated because the entry may have gone after
    // the list was built.
    if (!node || !zIsEntryNode(node) || !zGetNodeSection(node)) {
        moLogVisibleWarning("Warning: Entry appears to have been deleted");
        return;
    }
    Evt_SelectEntry.Trigger(nullptr, node);
}
