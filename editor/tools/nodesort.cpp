/*
 * Sorts through one set of comparisons, used twice. The constructor checks the settings and fills
 * m_Manager with comparisons for each section taken; DryRun and Apply then hand that same manager
 * to zAutoResortAll, differing in the flag given to the sort context. Apply needs the list DryRun
 * returned, because those are the entries it asks permission for. After a failed check both return
 * an empty result, so Check has to be read to tell that from nothing to do.
 */
#include "editor/tools/nodesort.h"

#include "Shared/editing/editgate.h"
#include "editor/entry/attributeedits.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/sort/sortplugin.h"

std::wstring zNodeSortCheckText(zeNodeSortCheck check)
{
    switch (check) {
    case zeNodeSortCheck::Ok: return L"";
    case zeNodeSortCheck::ElementNotFound: return L"Element not found";
    case zeNodeSortCheck::SpecialElement: return L"Can't node-sort 'special' elements, sorry";
    case zeNodeSortCheck::EntryElement: return L"Can't node-sort 'entry' element yet, sorry";
    case zeNodeSortCheck::NoAttributeOrQuery: return L"Warning: Need either a valid attribute, or a zQuery (or both)";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return L"";
}

// Stops at the first failed check, leaving its code in m_eCheck and no section configured. When
// all pass, m_eCheck keeps its initial Ok.
zcNodeSortRun::zcNodeSortRun(zcDocument* doc, const zsNodeSortSettings& settings, zcLanguage* currentSection)
    : m_pDoc(doc), m_S(settings)
{
    // A null document ends as ElementNotFound, which is why doc is used without a test further
    // down.
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    m_pElement = dtd ? dtd->FindElementByName(m_S.sElement.c_str()) : nullptr;
    if (!m_pElement) {
        m_eCheck = zeNodeSortCheck::ElementNotFound;
        return;
    }
    if (zIsSpecialElement(m_pElement->GetID())) {
        m_eCheck = zeNodeSortCheck::SpecialElement;
        return;
    }
    if (m_pElement->GetID() == ELEMID_ENTRY) {
        m_eCheck = zeNodeSortCheck::EntryElement;
        return;
    }
    // An unknown attribute name gives null just as an empty one does. With a query set the run
    // then goes on and sorts by the query alone.
    m_pAttribute = m_S.sAttribute.empty() ? nullptr : m_pElement->FindAttributeByName(m_S.sAttribute.c_str());
    if (!m_pAttribute && m_S.sQuery.empty()) {
        m_eCheck = zeNodeSortCheck::NoAttributeOrQuery;
        return;
    }
    zcDictionary* dict = doc->GetDictionary();
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i) {
        zcLanguage* section = dict->GetLanguage(i);
        if (section && (!m_S.bCurrentSectionOnly || !currentSection || section == currentSection))
            m_aSections.push_back(section);
    }
    for (zcLanguage* section : m_aSections) {
        // Each section gets its own comparisons because the sort method they use belongs to the
        // section.
        zcNodeAutoSortConfig* config = m_Manager.GetAutoSortConfig(section);
        // A section without a sort method compares by code points rather than not at all.
        zcSort* sort = section->GetSectionSort();
        // The attribute goes in before the query, matching the dialog's promise of attribute as
        // primary and query as secondary order.
        if (m_pAttribute)
            config->AddElementCmp(m_pElement, new zcNodeCmpAttr(m_pAttribute, sort));
        if (!m_S.sQuery.empty()) {
            auto* query = new zcNodeCmpQuery;
            query->Init(m_S.sQuery, sort);
            config->AddElementCmp(m_pElement, query);
        }
    }
}

// The set is ordered by pointer, which says nothing about the document, so the sections are walked
// instead. The size test stops the walk once all are found: with three entries, right after the
// third.
std::vector<zcEntry*> zcNodeSortRun::InDocumentOrder(const std::set<zcEntry*>& entries) const
{
    std::vector<zcEntry*> out;
    for (zcLanguage* section : m_aSections)
        for (int i = 0; i < section->GetNumEntries() && out.size() < entries.size(); ++i)
            if (zcEntry* e = section->GetEntry(i); e && entries.count(e))
                out.push_back(e);
    return out;
}

std::vector<zcEntry*> zcNodeSortRun::DryRun()
{
    if (m_eCheck != zeNodeSortCheck::Ok)
        return {};
    std::set<zcEntry*> entries;
    zcAutoSortContext context;
    // The flag true makes this pass collect entries without changing them; Apply passes false.
    context.InitSortContext(&entries, true);
    zAutoResortAll(m_pDoc, m_Manager, context);
    return InDocumentOrder(entries);
}

zsNodeSortApplied zcNodeSortRun::Apply(const std::vector<zcEntry*>& entries)
{
    zsNodeSortApplied applied;
    if (m_eCheck != zeNodeSortCheck::Ok || entries.empty())
        return applied;
    // The loop does not stop at the first refusal, so nRefused is the full number. With 2 of 10
    // refused the result is nRefused 2 and nChanged 0.
    for (zcEntry* entry : entries)
        if (!zRequestModify(entry, true))
            ++applied.nRefused;
    if (applied.nRefused)
        return applied;
    std::set<zcEntry*> changed;
    // Taken after the gate has answered for every entry, and held until the return, so the
    // announcements are made under it too.
    zcDocumentWriteLock lock(m_pDoc);
    zcAutoSortContext context;
    context.InitSortContext(&changed, false);
    zAutoResortAll(m_pDoc, m_Manager, context);
    // Goes by what this pass reported as changed, not by the list passed in.
    for (zcEntry* entry : InDocumentOrder(changed))
        zAnnounceNodeEdit(m_pDoc, entry);
    applied.nChanged = static_cast<int>(changed.size());
    return applied;
}

std::wstring zNodeSortEntryList(const std::vector<zcEntry*>& entries)
{
    // onLine counts the entries on the current line, so no comma opens a line. Twelve entries give
    // ten, a break, then two; exactly ten give a text that ends in a break.
    std::wstring text;
    int onLine = 0;
    for (zcEntry* entry : entries) {
        if (onLine > 0)
            text += L", ";
        text += zGetEntryFriendlyString(entry);
        if (++onLine == 10) {
            text += L"\r\n";
            onLine = 0;
        }
    }
    return text;
}

std::wstring zNodeSortDryRunReport(const std::vector<zcEntry*>& entries)
{
    return L"Dry run: This tool would have made changes to the following entries:\r\n\r\nEntries: " +
           std::to_wstring(entries.size()) + L"\r\n\r\n" + zNodeSortEntryList(entries);
}
