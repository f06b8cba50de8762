/*
 * Supplies the element list's texts, checks entered names and IDs, and carries out the changes to
 * a document's element types. Each changing operation first asks zMayEditStructure, then works
 * under a write lock, and triggers its events only once that lock is released. Removing a type or
 * changing its ID touches entries too, so these first collect the affected entries under a read
 * lock, check them out with no lock held, and only then take the write lock. Dialog and script
 * calls share the same removal path, and both ways of giving a new ID end in ChangeElementID.
 */
#include "editor/structure/dtdelements.h"

#include <algorithm>
#include <cwctype>
#include <unordered_set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "quendle/model/announce.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dtdchecks.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"

namespace {

struct zsNamed
{
    int nValue;
    const wchar_t* sName;
};

// Being in this table is what makes an ID built-in: a new row adds a bracketed name to the ID text
// and also bars other elements from taking that ID.
constexpr zsNamed kBuiltInIDs[] = {
    {ELEMID_NODE, L"Node"},
    {ELEMID_DICTIONARY, L"DocumentRoot/Dictionary/Termbase"},
    {ELEMID_SECTION, L"Section"},
    {ELEMID_ENTRY, L"Entry"},
    {ELEMID_SENSE, L"Sense"},
    {ELEMID_REFERENCES, L"References"},
    {ELEMID_SUBENTRY, L"Subentry"},
    {ELEMID_TE, L"TranslationEquivalent"},
    {ELEMID_EXAMPLE, L"Example"},
    {ELEMID_DEFINITION, L"Definition"},
    {ELEMID_DEPRECATED, L"GaSaSe(Deprecated)"},
};

// Null is a real answer here, meaning the ID is not built in; zIsBuiltInElementID rests on it.
const wchar_t* BuiltInName(moID id)
{
    for (const zsNamed& n : kBuiltInIDs)
        if (static_cast<moID>(n.nValue) == id)
            return n.sName;
    return nullptr;
}

zcDTD* DTD(zcDocument* doc)
{
    return doc ? doc->GetDTD() : nullptr;
}

// Accepts null, so an occurrence that is the first or last sibling simply has nothing to join.
bool IsChildlessText(const zcNode* node)
{
    return node && node->IsKindOfClass(NODE_TEXTNODE) && node->GetNumChildren() == 0;
}

/// Deletes one occurrence; when it stood between two childless texts and held no error node,
/// the following text joins the preceding one.
void RemoveOccurrence(zcDocument* doc, zcNode* node)
{
    // Both neighbours and the join decision are read before the deletion, since the node can no
    // longer be asked for them afterwards.
    zcNode* previous = node->GetPrevious();
    zcNode* next = node->GetNext();
    const bool join =
        IsChildlessText(previous) && IsChildlessText(next) && node->GetNumChildrenOfClassKind(NODE_ERROR) == 0;
    doc->DeleteTreeFromDoc(node);
    doc->DeleteTreeFromMem(node);
    if (!join)
        return;
    // The preceding text is the one that survives. With the siblings "a", X, "b", X, "c" removed
    // from the back, the first pass leaves "a", X, "bc" and the second leaves "abc". The combined
    // string is built before the following text is deleted.
    auto* first = static_cast<zcText*>(previous);
    const std::wstring joined = first->GetText() + static_cast<zcText*>(next)->GetText();
    doc->DeleteTreeFromDoc(next);
    doc->DeleteTreeFromMem(next);
    first->SetText(joined);
}

// Replaces every match, as a list may name the same element in more than one field.
void RenameInDescs(std::vector<zcAttributeDesc>& descs, moID from, moID to)
{
    for (zcAttributeDesc& d : descs)
        if (d.elemID == from)
            d.elemID = to;
}

/// Points the special-type fields and the sections' field lists at the element's new ID.
void RenameElementInSpecials(zcDocument* doc, moID from, moID to)
{
    // These descriptions hold the element by its numeric ID, not by pointer, so they do not follow
    // SetID and would go on naming the old number.
    for (zcSpecialType& special : doc->m_aSpecial)
        RenameInDescs(special.aDesc, from, to);
    zcDictionary* dict = doc->GetDictionary();
    // The dictionary test sits in the loop condition, so a document without a dictionary skips the
    // sections.
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i) {
        zcLanguage* lang = dict->GetLanguage(i);
        if (!lang)
            continue;
        RenameInDescs(lang->m_aTEDesc, from, to);
        RenameInDescs(lang->m_aSenseDesc, from, to);
        RenameInDescs(lang->m_aOutputLemmaSignDesc, from, to);
        RenameInDescs(lang->m_aNotesDesc, from, to);
        if (lang->m_FreqDesc.elemID == from)
            lang->m_FreqDesc.elemID = to;
    }
}

}  // namespace

std::wstring zElementKindName(int kind)
{
    switch (kind) {
    case NODE_NODE:
        return L"User";
    case NODE_DICTIONARY:
        return L"DocumentRoot";
    case 2:
#ifdef ZD_READER
        return L"Section";
#else
        return L"Section/Language";
#endif
    case NODE_ENTRY:
        return L"Entry";
    case 6:
        return L"SmartReferences";
    case NODE_SUBENTRY:
        return L"Subentry";
    default:
        return L"(UNKNOWN)";
    }
}

bool zIsBuiltInElementID(moID id)
{
    return BuiltInName(id) != nullptr;
}

std::wstring zElementIDText(moID id)
{
    std::wstring text = std::to_wstring(id);
    if (const wchar_t* name = BuiltInName(id))
        text += std::wstring(L" [") + name + L"]";
    return text;
}

// With 5 elements, rows 3 and 4 may move up, and rows 2 and 3 may move down. A row of -1, the
// dialog's value for no selection, fails both tests.
bool zCanMoveElementUp(int row, int count)
{
    return row >= 3 && row < count;
}

bool zCanMoveElementDown(int row, int count)
{
    return row >= 2 && row < count - 1;
}

bool zMayEditStructure(zcDocument* doc)
{
    return doc && doc->GetDTD() && zUserCanEditDTD(doc) && !zIsEditGateClosed();
}

zsElementNameCheck zCheckEnteredName(const std::wstring& entered, const wchar_t* selfName,
                                     const std::function<bool(const std::wstring&)>& taken)
{
    zsElementNameCheck check;
    // The position refers to the text as typed, so it has to be taken before the name is made
    // valid.
    check.nInvalidAt = zIsValidXMLName(entered);
    check.sName = entered;
    zMakeValidXMLName(check.sName);
    // Comes before the other checks because the element's own name would otherwise be found in the
    // definition and reported as in use.
    if (selfName && check.sName == selfName)
        check.eResult = zsElementNameCheck::Unchanged;
    else if (zCheckReservedXMLName(check.sName))
        check.eResult = zsElementNameCheck::Reserved;
    else if (taken && taken(check.sName))
        check.eResult = zsElementNameCheck::InUse;
    return check;
}

zsElementNameCheck zCheckElementName(const zcDTD* dtd, const std::wstring& entered, const zcElement* self)
{
    // Without a definition no name counts as taken.
    return zCheckEnteredName(entered, self ? self->GetName() : nullptr, [dtd](const std::wstring& name) {
        return dtd && dtd->FindElementByName(name.c_str());
    });
}

std::wstring zInvalidElementNameWarning(size_t position, const std::wstring& entered)
{
    return zStrFormat(L"Invalid XML name (at character %d of %ls). Zedra may allow it, but XML is stricter, so you "
                      L"might encounter problems when exporting or re-importing your data as XML.",
                      static_cast<int>(position), entered.c_str());
}

zcElement* zDTDAddElement(zcDocument* doc, const std::wstring& name)
{
    zcDTD* dtd = DTD(doc);
    // The name is looked up again here although callers have checked it, so that a duplicate
    // cannot enter the definition.
    if (!dtd || name.empty() || !zMayEditStructure(doc) || dtd->FindElementByName(name.c_str()))
        return nullptr;
    zcDocumentWriteLock lock(doc);
    // zAddElement gives the user kind, the next free ID and the "," between-text in every set.
    zcElement* elem = zAddElement(doc, name.c_str(), true);
    return elem;
}

bool zDTDRenameElement(zcDocument* doc, zcElement* elem, const std::wstring& name, void* sender)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || !elem || name.empty() || !zMayEditStructure(doc))
        return false;
    // Finding the element itself is no clash; only a different element with that name stops the
    // rename.
    zcElement* other = dtd->FindElementByName(name.c_str());
    if (other && other != elem)
        return false;
    {
        zcDocumentWriteLock lock(doc);
        // Copied before SetName, because the friendly names are looked up by the old name
        // afterwards.
        const std::wstring old = elem->GetName();
        elem->SetName(name.c_str());
        // The element's friendly names follow it.
        zRenameDocFriendlyNames(doc, old, name);
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    Evt_ElementRenamed.Trigger(sender, elem);
    return true;
}

int zCountElementOccurrences(zcDocument* doc, const zcElement* elem)
{
    // A document that has no root yet counts as having no occurrences.
    if (!doc || !elem || !doc->GetDocumentRoot())
        return 0;
    zcDocumentReadLock lock(doc);
    return doc->GetDocumentRoot()->GetNumDescendantsOfElementType(elem->GetID());
}

void DeleteElementHelper(zcDocument* doc, moID elemID)
{
    // The removal record is dropped and no sender is given, so a script gets no result back.
    if (zcElement* elem = doc ? CheckElementExists(doc->GetDTD(), elemID) : nullptr)
        zDTDRemoveElement(doc, elem, nullptr);
}

zsElementRemoval zDTDRemoveElement(zcDocument* doc, zcElement* elem, void* sender)
{
    zsElementRemoval result;
    zcDTD* dtd = DTD(doc);
    // The entries' own element type is what every entry is: removing it would take the entries.
    if (!dtd || !elem || !zMayEditStructure(doc) || (elem->GetFlags() & ELEMENTFLAG_NODELETE) ||
        elem->GetID() == ELEMID_ENTRY)
        return result;
    std::vector<zcNode*> nodes;
    {
        // This first walk only finds out which entries must be checked out. The lock ends with the
        // block, because a check-out must not run while it is held.
        zcDocumentReadLock lock(doc);
        nodes = zElementOccurrences(doc, elem->GetID());
        result.aChanged = zEntriesOfNodes(nodes);
    }
    result.nOccurrences = static_cast<int>(nodes.size());
    result.aRefused = zCheckOutEntries(result.aChanged);
    // One refused entry stops the whole removal. The changed list is emptied because nothing was
    // altered, while the occurrence count stays filled in for the caller.
    if (!result.aRefused.empty()) {
        result.aChanged.clear();
        return result;
    }
    {
        zcDocumentWriteLock lock(doc);
        // The walk is read again under the lock: the tree may have changed during the check-out.
        nodes = zElementOccurrences(doc, elem->GetID());
        for (zcEntry* entry : result.aChanged)
            entry->SetChanged(true, false);
        // From the last to the first: an occurrence nested in another is removed (with the texts
        // it joins) before the outer one, which then takes what is left of it along.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            RemoveOccurrence(doc, *it);
        // Order items and styles refer to the element, so they are cleared in every style set
        // before the definition deletes it. The two are tested separately, as a set may lack
        // either one.
        for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
            if (zcOrder* order = doc->GetOrderByIndex(i))
                order->RemoveElementCompletely(elem);
            if (zcStyles* styles = doc->GetStyleSet(i))
                styles->RemoveElementCompletely(elem);
        }
        // From here on the element pointer must not be used.
        dtd->DeleteElement(elem);
        zDTDStructureHasChanged(doc, true, nullptr);
        result.bRemoved = true;
    }
    for (zcEntry* entry : result.aChanged)
        Evt_EntryChanged.Trigger(sender, entry);
    return result;
}

int zDTDMoveElement(zcDocument* doc, int row, bool up, void* sender)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || !zMayEditStructure(doc))
        return -1;
    const int count = static_cast<int>(dtd->GetNumElements());
    // Repeats the button rules, so a stale or out-of-range row is refused here as well.
    if (up ? !zCanMoveElementUp(row, count) : !zCanMoveElementDown(row, count))
        return -1;
    const int to = up ? row - 1 : row + 1;
    {
        zcDocumentWriteLock lock(doc);
        dtd->SwopElements(row, to);
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    Evt_ElementsReordered.Trigger(sender, nullptr);
    return to;
}

bool zDTDSortElements(zcDocument* doc, zcStrCmp* cmp, void* sender)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || !cmp || !zMayEditStructure(doc))
        return false;
    bool swapped = false;
    {
        zcDocumentWriteLock lock(doc);
        // Rows 0 to 2 (the document root, the sections and the entries) keep their places.
        std::vector<zcElement*> order;
        for (unsigned i = 3; i < dtd->GetNumElements(); ++i)
            order.push_back(dtd->GetElement(i));
        // A stable sort keeps elements that compare equal in their present order, so sorting an
        // already sorted list moves nothing and triggers no event.
        std::stable_sort(order.begin(), order.end(), [cmp](const zcElement* a, const zcElement* b) {
            return cmp->Cmp(a->GetName(), b->GetName()) < 0;
        });
        // The sorted order is reached through swaps alone. Rows 3 to 5 holding C, A, B become A,
        // C, B and then A, B, C after two swaps.
        for (unsigned k = 0; k < order.size(); ++k) {
            const unsigned target = k + 3;
            if (dtd->GetElement(target) == order[k])
                continue;
            // Rows before the target are already final, so the wanted element must lie further
            // down and the search always ends.
            unsigned from = target + 1;
            while (dtd->GetElement(from) != order[k])
                ++from;
            dtd->SwopElements(static_cast<int>(target), static_cast<int>(from));
            swapped = true;
        }
        if (swapped)
            zDTDStructureHasChanged(doc, true, nullptr);
    }
    if (swapped)
        Evt_ElementsReordered.Trigger(sender, nullptr);
    return swapped;
}

zeElementIDRefusal zCheckNewElementID(const zcDTD* dtd, const zcElement* elem, const std::wstring& text, moID& id)
{
    size_t start = 0, end = text.size();
    while (start < end && std::iswspace(text[start]))
        ++start;
    while (end > start && std::iswspace(text[end - 1]))
        --end;
    // Nine digits at most keep the value within 32 bits, the largest being 999999999. Leading
    // zeros count towards the length, but surrounding blanks do not.
    if (start == end || end - start > 9)
        return zeElementIDRefusal::NotANumber;
    // Only the digits 0 to 9 pass, so signs, decimal points and inner blanks are refused.
    for (size_t i = start; i < end; ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return zeElementIDRefusal::NotANumber;
    const moID value = zStringToID(std::wstring_view(text).substr(start, end - start));
    if (value == 0)
        return zeElementIDRefusal::Zero;
    // With no element the own ID is 0, which cannot equal the value because zero was refused
    // above. A built-in element may keep its own number, for example 4 for the entries.
    const moID own = elem ? elem->GetID() : 0;
    if (value != own && zIsBuiltInElementID(value))
        return zeElementIDRefusal::BuiltIn;
    if (const zcElement* other = dtd ? dtd->GetElementByID(value) : nullptr; other && other != elem)
        return zeElementIDRefusal::InUse;
    // Written only on acceptance; after a refusal the caller's variable is unchanged.
    id = value;
    return zeElementIDRefusal::None;
}

std::wstring zElementIDRefusalText(zeElementIDRefusal refusal, const std::wstring& text)
{
    switch (refusal) {
    case zeElementIDRefusal::NotANumber:
        return L"\"" + text + L"\" is not an element type ID: enter a whole number.";
    case zeElementIDRefusal::Zero:
        return L"0 cannot be an element type ID.";
    case zeElementIDRefusal::BuiltIn:
        return L"The ID " + text + L" belongs to a built-in element type.";
    case zeElementIDRefusal::InUse:
        return L"Another element type already has the ID " + text + L".";
    case zeElementIDRefusal::None:
        // No refusal means no message, so the result is the empty string.
        break;
    }
    return std::wstring();
}

namespace {

/// Gives the element the ID: every entry holding it is checked out and marked changed, so that it
/// is written again with the new ID.
bool ChangeElementID(zcDocument* doc, zcElement* elem, moID id)
{
    // Collected while the element still has its old ID, since the search goes by that number.
    std::vector<zcEntry*> entries;
    {
        zcDocumentReadLock lock(doc);
        entries = zEntriesOfNodes(zElementOccurrences(doc, elem->GetID()));
    }
    if (!zCheckOutEntries(entries).empty())
        return false;
    {
        zcDocumentWriteLock lock(doc);
        // Kept before SetID, as the field lists are searched for the old number.
        const moID old = elem->GetID();
        elem->SetID(id);
        RenameElementInSpecials(doc, old, id);
        for (zcEntry* entry : entries)
            entry->SetChanged(true, false);
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    for (zcEntry* entry : entries)
        Evt_EntryChanged.Trigger(nullptr, entry);
    return true;
}

}  // namespace

bool zDTDSetElementID(zcDocument* doc, zcElement* elem, moID id)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || !elem || !zMayEditStructure(doc))
        return false;
    moID checked = 0;
    // Passing the number through the text check applies the same rules as typed input, so an ID of
    // more than nine digits is refused too.
    if (zCheckNewElementID(dtd, elem, std::to_wstring(id), checked) != zeElementIDRefusal::None)
        return false;
    // Keeping the present ID counts as success, without checking out or marking any entry.
    if (checked == elem->GetID())
        return true;
    return ChangeElementID(doc, elem, checked);
}

moID zDTDGenerateElementID(zcDocument* doc, zcElement* elem)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || !elem || !zMayEditStructure(doc))
        return 0;
    moID id = 0;
    {
        // Repeats until the number is neither used nor built in. The lock covers only this step,
        // because ChangeElementID checks entries out and takes its own locks.
        zcDocumentWriteLock lock(doc);
        do
            id = dtd->AssignTypeID();
        while (dtd->GetElementByID(id) || zIsBuiltInElementID(id));
    }
    // If a check-out is refused, the element keeps its old ID, but the numbers drawn from the
    // counter are not handed back.
    return ChangeElementID(doc, elem, id) ? id : 0;
}

