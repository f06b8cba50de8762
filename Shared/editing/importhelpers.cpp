/*
 * Sits between bulk importers and the model: each function checks its arguments, looks at what the
 * document already holds, and changes or adds just what differs. Structure additions go through
 * the helpers of structure.h, cross-reference types straight into the DTD, and notes and homonym
 * numbers into the entries. The reference search changes nothing; it fills a zsReferencesInto,
 * whose holders HoldersText then turns into a short text. No state is kept here between calls.
 */
#include "Shared/editing/importhelpers.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <utility>
#include <vector>

#include "Shared/editing/structure.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/announce.h"
#include "quendle/model/references.h"
#include "quendle/text/format.h"

zcAttribute* zEnsureAttributeExists(zcDocument* doc, zcElement* elem, const std::wstring& name, zeDefaultType defaultType,
                              zeType type)
{
    if (!doc || !elem || name.empty())
        return nullptr;
    // An existing attribute is returned as it is, even when its data type or default type differs
    // from the ones asked for.
    if (zcAttribute* existing = elem->FindAttributeByName(name.c_str()))
        return existing;
    return zAddAttribute(doc, elem, name.c_str(), type, defaultType, L"");
}

zcElement* zEnsureElementExists(zcDocument* doc, const std::wstring& name, zcElement* parent, bool notify)
{
    if (!doc || name.empty())
        return nullptr;
    // No lookup is made here: a name that already exists is left to zAddElement to deal with.
    zcElement* elem = zAddElement(doc, name.c_str(), notify);
    // The check by ID keeps a second call from adding the same relation twice, and the structure
    // change is announced just when a relation is really new.
    if (elem && parent && !parent->FindChildByID(elem->GetID())) {
        parent->AddChildElement(elem, CHILD_ZEROORMORE, 0);
        zDTDStructureHasChanged(doc, notify);
    }
    return elem;
}

unsigned zCreateCrossRefType(zcDocument* doc, const std::wstring& name)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return 0;
    // Looking the name up first gives repeated calls the same ID; the document's change flag is
    // set only when a type is added.
    if (zcRefType* type = dtd->GetCrossRefTypeByName(name.c_str()))
        return type->GetID();
    const unsigned id = dtd->AddNewRefType(name.c_str());
    doc->m_bReferencesChanged = true;
    return id;
}

bool zSetNotes(zcEntry* entry, zcLanguage* section, const std::wstring& text)
{
    if (!entry || !section || section->m_aNotesDesc.empty())
        return false;
    zcDocument* doc = zGetNodeDoc(section);
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return false;
    const zcAttributeDesc desc = section->m_aNotesDesc.front();
    zcElement* elem = dtd->GetElementByID(desc.elemID);
    zcAttribute* attr = elem ? elem->FindAttributeByID(desc.attrID) : nullptr;
    if (!attr)
        return false;
    // The field and its attribute are resolved by now, so a missing definition returns false
    // before the entry is touched. The holder is the entry itself, else its first descendant of
    // the element, else a new node.
    zcNode* holder = nullptr;
    if (entry->GetElementTypeID() == desc.elemID) {
        holder = entry;
    } else {
        std::vector<zcNode*> found;
        entry->FindDescendantsOfElementType(desc.elemID, found);
        holder = found.empty() ? nullptr : found.front();
    }
    if (!holder) {
        // A new holder goes directly under the entry, so the entry's own element must permit that
        // child.
        if (!entry->GetElement() || !entry->GetElement()->FindChildByID(desc.elemID))
            return false;
        holder = AllocateElementHelper(elem, doc);
        if (!holder)
            return false;
        entry->AddChildOrdered(holder);
    }
    holder->SetAttributeS(attr, text.c_str());
    return true;
}

void zFixLangHomonymNumbers(zcLanguage* section, const std::vector<zcEntry*>& entries)
{
    if (!section)
        return;
    std::vector<zcEntry*> changed;
    section->FixHomonymNumbers(entries, changed);
    for (zcEntry* e : changed)
        e->SetChanged(true, true);
}

zsReferencesInto zReferencesIntoEntries(zcLanguage* section, int first, int last, bool entriesGo)
{
    zsReferencesInto found;
    if (!section)
        return found;
    // The range is half open and clamped: -1 to 10 in a section of 7 entries becomes 0 to 7. An
    // empty range skips the loop and returns zero references.
    first = std::max(first, 0);
    last = std::min(last, section->GetNumEntries());
    // A references node naming one entry through several of its senses is one reference.
    std::set<std::pair<zcReferences*, moID>> counted;
    auto take = [&](zcReferences* r, moID entryID) {
        zcEntry* holder = zGetNodeEntry(r, true);
        // A holder in another section gets -1 and so counts as outside. For the range 2 to 5, a
        // holder at index 4 is skipped and one at index 5 is counted.
        const int at = holder && holder->GetParent() == section ? holder->FindOurIndex() : -1;
        if (at >= first && at < last)
            return;
        if (!counted.insert({r, entryID}).second)
            return;
        ++found.nReferences;
        // The linear search keeps the holders unique and in the order found, which a set of
        // pointers would not.
        if (holder && std::find(found.aHolders.begin(), found.aHolders.end(), holder) == found.aHolders.end())
            found.aHolders.push_back(holder);
    };
    for (int q = first; q < last; ++q) {
        zcEntry* entry = section->GetEntry(q);
        if (!entry)
            continue;
        std::vector<zcReferences*> referrers;
        if (entriesGo) {
            LemmaFindReferrers(entry, referrers);
            for (zcReferences* r : referrers)
                if (r->HasRefEntry(entry->GetID()))
                    take(r, entry->GetID());
        }
        std::vector<zcNode*> nodes;
        entry->GetAllDescendants(nodes);
        for (zcNode* n : nodes) {
            // The entry itself is covered by the branch above, and a node with ID 0 cannot be
            // looked up as a sense.
            if (n == entry || !n->GetElement() || !n->GetID())
                continue;
            referrers.clear();
            SenseFindReferrers(n, referrers);
            // The sense ID is translated to its entry's ID, so one references node naming three
            // senses of an entry adds 1, not 3.
            for (zcReferences* r : referrers)
                take(r, r->GetRefEntryIDFromSenseID(n->GetID()));
        }
    }
    return found;
}

std::wstring zsReferencesInto::HoldersText() const
{
    constexpr size_t kShown = 5;
    std::wstring text;
    for (size_t i = 0; i < aHolders.size() && i < kShown; ++i) {
        const wchar_t* headword = aHolders[i]->GetLemmaSign();
        if (i)
            text += L", ";
        text += headword && *headword ? L"\"" + std::wstring(headword) + L"\""
                                      : zStrFormat(L"the entry without headword of ID %u", (unsigned)aHolders[i]->GetID());
    }
    // With 7 holders the text lists five and ends in " and 2 more"; with exactly 5 nothing is
    // appended.
    if (aHolders.size() > kShown)
        text += zStrFormat(L" and %d more", (int)(aHolders.size() - kShown));
    return text;
}
