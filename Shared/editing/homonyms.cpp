/*
 * Numbers the entries that share a lemma sign, combines them, and renews automatic numbers across
 * a dictionary. Work on a whole section starts from groups of neighbouring entries with equal
 * lemma signs and settles what has to change before values or numbers are touched. The check-outs
 * come next, and the changes then run under the document's write lock, so a refusal leaves values
 * and numbers as they were.
 */
#include "Shared/editing/homonyms.h"

#include <string>

#include "Shared/editing/editgate.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"

namespace {

/// The entries of the section grouped by lemma sign, each group in section order.
std::vector<std::vector<zcEntry*>> LemmaGroups(zcLanguage* section)
{
    // Only neighbours are compared, so a lemma sign is sure to form a single group only while the
    // section is sorted.
    std::vector<std::vector<zcEntry*>> groups;
    std::wstring last;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        if (!e)
            continue;
        std::wstring lemma = e->GetLemmaSignL();
        // The test for no groups is needed when the first entry has an empty lemma sign, which
        // equals the initial `last`.
        if (groups.empty() || lemma != last)
            groups.emplace_back();
        groups.back().push_back(e);
        last = std::move(lemma);
    }
    return groups;
}

/// Checks out every entry (the driver's check-out and the document's controller); the first
/// refusal is named in a visible warning by `what`.
bool CheckOutAll(zcDocument* doc, const std::vector<zcEntry*>& entries, const wchar_t* what)
{
    for (zcEntry* e : entries) {
        if (zRequestModify(e, true) && doc->RequestModify3(e, true, nullptr))
            continue;
        moLogVisibleWarningStr(std::wstring(what) + L": the entry \"" + e->GetLemmaSignL() +
                               L"\" could not be checked out; nothing was changed.");
        return false;
    }
    return true;
}

void Renumber(zcLanguage* section, const std::vector<zcEntry*>& entries, bool stamp)
{
    std::vector<zcEntry*> changed;
    section->FixHomonymNumbers(entries, changed);
    for (zcEntry* e : changed) {
        e->SetChanged(true, stamp);
        Evt_LemmaHomNumChanged.Trigger(nullptr, e);
    }
}

/// The entries whose number a renumbering of their groups changes.
std::vector<zcEntry*> WouldRenumber(const std::vector<std::vector<zcEntry*>>& groups)
{
    // A lone entry should have 0, the members of a larger group 1, 2, 3 in order. A group numbered
    // 0, 2, 2 therefore returns its first and third entries.
    std::vector<zcEntry*> out;
    for (const auto& g : groups)
        for (size_t k = 0; k < g.size(); ++k)
            if (g[k]->GetHomNum() != (g.size() == 1 ? 0 : static_cast<int>(k) + 1))
                out.push_back(g[k]);
    return out;
}

/// The entry's own values besides its lemma sign, homonym number and the stamps the program
/// writes: what combining must not lose.
bool IsContentAttribute(const zcAttribute* a)
{
    return a && a->GetID() != ATTRID_ENTRY_LEMMASIGN && a->GetID() != ATTRID_ENTRY_HOMNUM &&
           !zIsBookkeepingDefault(a->GetDefaultType());
}

/// The values of `from` that `into` lacks (to copy); false when both hold different values of
/// one attribute (combining would lose one of them).
bool ValuesToTake(zcEntry* into, zcEntry* from, std::vector<const zcAttribute*>& take)
{
    // Equal raw values are neither copied nor a conflict. On false `take` may already hold some
    // attributes, so the caller must not use it.
    for (unsigned i = 0; i < from->GetNumAttributes(); ++i) {
        const zcAttribute* a = from->GetAttributeDescriptor(static_cast<int>(i));
        if (!IsContentAttribute(a) || !zAttributeHasValue(from, a, false))
            continue;
        if (!zAttributeHasValue(into, a, false))
            take.push_back(a);
        else if (into->GetAttributeRawAsString(a) != from->GetAttributeRawAsString(a))
            return false;
    }
    return true;
}

}  // namespace

// Derives the number from the entry's place among the section's entries with its lemma sign and
// stores nothing. The result is 0 for a lone entry and for one that is not directly under the
// section. The attribute and the styles have no influence.
int zGetRecalculatedHomNum(zcLanguage* section, zcEntry* entry, const zcAttribute*, const zcStyles*)
{
    if (!entry)
        return 0;
    if (!section)
        section = entry->GetLanguage();
    if (!section || entry->GetParent() != section)
        return 0;
    std::vector<zcEntry*> group;
    section->FindEntries(entry->GetLemmaSign() ? entry->GetLemmaSign() : L"", group);
    if (group.size() <= 1)
        return 0;
    for (size_t k = 0; k < group.size(); ++k)
        if (group[k] == entry)
            return static_cast<int>(k) + 1;
    return 0;
}

bool zFixLangHomonymNumbers(zcLanguage* section, bool stamp)
{
    zcDocument* doc = section ? zGetNodeDoc(section) : nullptr;
    if (!doc)
        return false;
    // Sorting brings equal lemma signs together, as LemmaGroups needs. The lock ends with this
    // block, before the check-outs, and the new order stays even when one of them is refused.
    if (!section->IsSorted()) {
        zcDocumentWriteLock lock(doc);
        section->ResortEntries(false, true, false);
    }
    const auto groups = LemmaGroups(section);
    const std::vector<zcEntry*> changing = WouldRenumber(groups);
    if (changing.empty())
        return true;
    if (!CheckOutAll(doc, changing, L"zFixLangHomonymNumbers"))
        return false;
    zcDocumentWriteLock lock(doc);
    Renumber(section, changing, stamp);
    doc->SetDirty();
    return true;
}

// False is also the answer when there is simply nothing to combine, so it does not by itself mean
// a failure.
bool zCombineHomonyms(zcLanguage* section, zcDocument* doc)
{
    if (!doc && section)
        doc = zGetNodeDoc(section);
    if (!section || !doc || zGetNodeDoc(section) != doc)
        return false;
    // Each later entry joins the first of its group with an equal number or where one has none.
    struct Join
    {
        zcEntry* pInto;
        std::vector<zcEntry*> aFrom;
    };
    std::vector<Join> joins;
    std::vector<zcEntry*> touched;
    for (const auto& group : LemmaGroups(section)) {
        std::vector<Join> mine;
        for (zcEntry* e : group) {
            // The first join that fits wins. For a group numbered 1, 2, 0, 2 the first two entries
            // each start a join, the third goes to the first because it has no number, and the
            // fourth goes to the second by its equal number.
            Join* into = nullptr;
            for (Join& j : mine)
                if (j.pInto->GetHomNum() == e->GetHomNum() || j.pInto->GetHomNum() == 0 || e->GetHomNum() == 0) {
                    into = &j;
                    break;
                }
            if (into)
                into->aFrom.push_back(e);
            else
                mine.push_back({e, {}});
        }
        bool any = false;
        for (Join& j : mine)
            if (!j.aFrom.empty()) {
                any = true;
                joins.push_back(std::move(j));
            }
        // The whole group is checked out as soon as one of its entries joins another, including
        // members that neither give nor take anything.
        if (any)
            touched.insert(touched.end(), group.begin(), group.end());
    }
    if (joins.empty())
        return false;
    // One item per joining entry, in the order of `joins` and their `aFrom`. The loop that applies
    // them counts through with `v`, so both loops must keep the same order.
    std::vector<std::pair<zcEntry*, std::vector<const zcAttribute*>>> values;
    for (const Join& j : joins)
        for (zcEntry* from : j.aFrom) {
            std::vector<const zcAttribute*> take;
            if (!ValuesToTake(j.pInto, from, take)) {
                moLogVisibleWarningStr(L"zCombineHomonyms: the entries \"" + from->GetLemmaSignL() +
                                       L"\" hold different values of one field; nothing was combined.");
                return false;
            }
            values.emplace_back(from, std::move(take));
            std::vector<zcReferences*> referrers;
            LemmaFindReferrers(from, referrers);
            if (!referrers.empty()) {
                moLogVisibleWarningStr(L"zCombineHomonyms: other entries refer to the entry \"" + from->GetLemmaSignL() +
                                       L"\"; nothing was combined.");
                return false;
            }
        }
    // Conflicting values and referrers have been looked for in every join by now, so a combination
    // refused on those grounds requests no check-out.
    if (!CheckOutAll(doc, touched, L"zCombineHomonyms"))
        return false;

    zcDocumentWriteLock lock(doc);
    std::vector<zcEntry*> kept;
    size_t v = 0;
    for (const Join& j : joins) {
        for (zcEntry* from : j.aFrom) {
            for (const zcAttribute* a : values[v++].second)
                j.pInto->SetAttributeRawByString(a, from->GetAttributeRawAsString(a).c_str(), false);
            // The children are appended behind those the kept entry already has. They must move
            // before the deletion below, which takes the entry's remaining tree with it.
            while (from->GetNumChildren() > 0) {
                zcNode* child = from->GetChild(0);
                from->RemoveChild(child);
                j.pInto->AddChildLast(child);
            }
            Evt_EntryPreDelete.Trigger(nullptr, from);
            doc->DeleteTreeFromDoc(from);
        }
        kept.push_back(j.pInto);
    }
    Renumber(section, kept, true);
    for (zcEntry* e : kept)
        zEntryHasChanged(e);
    // Done after the deletions and the renumbering, so that the rebuilt cache reflects the final
    // entries.
    section->m_bRebuildRefCache = true;
    doc->MarkReferencesStale();
    section->RebuildRefCache(false);
    return true;
}

bool zFixDictionaryAutoNumbering(zcDictionary* dict)
{
    zcDocument* doc = dict ? zGetNodeDoc(dict) : nullptr;
    if (!doc)
        return false;
    std::vector<zcEntry*> entries;
    for (int s = 0; s < dict->GetNumChildren(); ++s)
        if (zcNode* section = dict->GetChild(s); section && section->IsClass(NODE_SECTION))
            for (int i = 0; i < section->GetNumChildren(); ++i)
                if (zcNode* e = section->GetChild(i); e && zIsEntryNode(e))
                    entries.push_back(static_cast<zcEntry*>(e));
    // Which entries change is known only once zFixAutoNumbering has run on them, so where
    // check-outs apply every entry is requested beforehand. Other documents skip this step.
    if ((zIsNetworkDocument(doc) || g_CheckoutControllers.Find(doc)) && !CheckOutAll(doc, entries, L"zFixAutoNumbering"))
        return false;
    zcDocumentWriteLock lock(doc);
    // Only entries for which the call returns true are reported as changed; the function itself
    // returns true even when there were none.
    for (zcEntry* e : entries)
        if (zFixAutoNumbering(e))
            zEntryHasChanged(e);
    return true;
}
