/*
 * Changes a document's value lists with their items and label sets, and exchanges them with text
 * files. Nodes store the IDs of items, not texts or positions, so renaming and adding need only a
 * permission check, the write lock and an announcement. Removing a list or an item and reordering
 * can alter node values, so they go through CheckedChange, which has the affected entries checked
 * out first. Labels are matched to items by position as well as by ID, so both are inserted in
 * step. File loading reads all lines before it locks the document.
 */
#include "editor/structure/lists.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "Shared/editing/structure.h"
#include "editor/structure/dtdelements.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

namespace {

zcDTD* DTD(zcDocument* doc)
{
    return doc ? doc->GetDTD() : nullptr;
}

// Rejects null and a list that this definition does not hold, such as one of another document.
bool Owns(zcDTD* dtd, const zcAttrList* list)
{
    return dtd && list && dtd->GetListIndex(list) >= 0;
}

/// The attribute types whose values come from the list, in definition order.
std::vector<zcAttribute*> Users(zcDTD* dtd, const zcAttrList* list)
{
    // Attributes are matched by list pointer, so a list's name plays no part and two lists may
    // share one.
    std::vector<zcAttribute*> users;
    for (unsigned e = 0; dtd && e < dtd->GetNumElements(); ++e) {
        zcElement* elem = dtd->GetElement(e);
        for (unsigned a = 0; elem && a < elem->GetNumAttributes(); ++a)
            if (zcAttribute* attr = elem->GetAttribute(a); attr && attr->GetList() == list)
                users.push_back(attr);
    }
    return users;
}

/// A node with the attribute that the operation changes.
struct zsHolder
{
    zcNode* pNode;
    zcAttribute* pAttr;
};

/// The nodes of every user of the list for which `holds` is true.
template <class Pred>
std::vector<zsHolder> Holders(zcDocument* doc, const std::vector<zcAttribute*>& users, Pred holds)
{
    // A node whose element has two attributes on the same list can appear twice, once for each
    // attribute, since each value has to be changed by itself.
    std::vector<zsHolder> out;
    for (zcAttribute* attr : users)
        for (zcNode* node : zElementOccurrences(doc, attr->GetOwnerElement()->GetID()))
            if (holds(node, attr))
                out.push_back({node, attr});
    return out;
}

std::vector<zcEntry*> EntriesOf(const std::vector<zsHolder>& holders)
{
    std::vector<zcNode*> nodes;
    nodes.reserve(holders.size());
    for (const zsHolder& h : holders)
        nodes.push_back(h.pNode);
    return zEntriesOfNodes(nodes);
}

/// Reads the holders, checks their entries out and, when all were granted, runs `change` under
/// the write lock with the holders read again there (the tree may have changed meanwhile).
template <class Pred, class Change>
zsListChange CheckedChange(zcDocument* doc, const std::vector<zcAttribute*>& users, Pred holds, Change change)
{
    // Works in three phases: find the entries under a read lock, check them out with no lock held,
    // then change them under the write lock. `holds` runs twice and must give its answer from the
    // node's present state. `change` also runs when no node is affected, as the list itself still
    // has to change.
    zsListChange result;
    {
        zcDocumentReadLock lock(doc);
        result.aChanged = EntriesOf(Holders(doc, users, holds));
    }
    result.aRefused = zCheckOutEntries(result.aChanged);
    // One refused entry stops everything before the first change. aChanged is emptied so that the
    // caller does not take the entries found for changed ones.
    if (!result.aRefused.empty()) {
        result.eRefusal = zeListRefusal::CheckedOut;
        result.aChanged.clear();
        return result;
    }
    zcDocumentWriteLock lock(doc);
    const std::vector<zsHolder> holders = Holders(doc, users, holds);
    result.aChanged = EntriesOf(holders);
    change(holders, result);
    // `change` can still refuse by setting eRefusal, as zListReorderItems does when the list has
    // changed meanwhile. It must do so before altering anything, because nothing is rolled back
    // here; the entries are then not marked and no announcement follows.
    if (!result.Done()) {
        result.aChanged.clear();
        return result;
    }
    for (zcEntry* entry : result.aChanged)
        entry->SetChanged(true, false);
    zDTDStructureHasChanged(doc, true, nullptr);
    return result;
}

zsListChange Refused(zeListRefusal why)
{
    zsListChange r;
    r.eRefusal = why;
    return r;
}

/// Lines of a text file (its encoding mark or detection, else the program's encoding); false when
/// it does not open.
bool ReadLines(const std::wstring& path, std::vector<std::wstring>& lines)
{
    // Lines are appended to what the caller passes, and a file that does not open leaves them
    // untouched.
    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(path, bom);
    if (!file)
        return false;
    zcTextFileLineReader reader(file, bom, zENCODING_NONE);
    std::wstring line;
    while (reader.ReadLineIntoStr(line))
        lines.push_back(line);
    zCloseTextFile(file);
    return true;
}

}  // namespace

// ---- lists -------------------------------------------------------------------------------------

zcAttrList* zDTDAddList(zcDocument* doc, const std::wstring& name)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || !zMayEditStructure(doc))
        return nullptr;
    zcDocumentWriteLock lock(doc);
    auto* list = new zcAttrList(name.c_str());
    // Lists draw their IDs from AssignListID, the same source as the items, so it must be asked
    // for each new one instead of numbering them by position.
    list->SetID(dtd->AssignListID());
    dtd->AddAttrList(list);
    zDTDStructureHasChanged(doc, true, nullptr);
    return list;
}

bool zDTDRenameList(zcDocument* doc, zcAttrList* list, const std::wstring& name)
{
    if (!Owns(DTD(doc), list) || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    // Attributes refer to the list by pointer, so they keep it under the new name and no entry
    // needs checking out.
    list->RenameList(name.c_str());
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

std::vector<std::wstring> zListUsers(zcDocument* doc, const zcAttrList* list)
{
    std::vector<std::wstring> names;
    for (zcAttribute* attr : Users(DTD(doc), list))
        names.push_back(attr->GetDescriptorName());
    return names;
}

zsListChange zDTDRemoveList(zcDocument* doc, zcAttrList* list)
{
    zcDTD* dtd = DTD(doc);
    // Ownership is tested before the right to edit, so an unknown list is reported as such even
    // where editing is barred.
    if (!Owns(dtd, list))
        return Refused(zeListRefusal::NoSuchThing);
    if (!zMayEditStructure(doc))
        return Refused(zeListRefusal::NotAllowed);
    const std::vector<zcAttribute*> users = Users(dtd, list);
    // Each occurrence counts, with or without a chosen value, because all of them receive a fresh
    // default of the new type.
    auto holds = [](zcNode*, zcAttribute*) { return true; };
    return CheckedChange(doc, users, holds, [&](const std::vector<zsHolder>& holders, zsListChange&) {
        // The values go back to the default while the attribute is still list-typed, then the
        // attribute becomes a text attribute: no list-typed attribute is left without a list.
        for (const zsHolder& h : holders) {
            // The old value is reset before the text default is created in its place under the
            // same attribute index.
            const int index = h.pAttr->GetAttributeIndex();
            h.pNode->ResetAttributeValue(index);
            h.pNode->CreateDefaultAttrValue(index, ATTR_CDATA, 0, nullptr, false);
        }
        for (zcAttribute* attr : users) {
            attr->SetList(nullptr);
            attr->SetType(ATTR_CDATA);
        }
        // Masks refer to the list as well. They must let go of it before it is deleted, and each
        // style set concerned announces its own change.
        for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
            zcStyles* styles = doc->GetStyleSet(i);
            zcMasks* masks = styles ? styles->GetMasks() : nullptr;
            if (masks && masks->FindMask(list)) {
                masks->RemoveList(list);
                zMasksChanged(doc, styles, true);
            }
        }
        // Comes last, when no attribute and no mask points to the list any more.
        dtd->DeleteList(list);
    });
}

int zDTDMoveList(zcDocument* doc, int index, bool up, void* sender)
{
    zcDTD* dtd = DTD(doc);
    // The first list moved up gives -1 and the last one moved down gives the count, and both are
    // refused below. The index needs its own test as well: -1 moved down would give the valid
    // target 0.
    const int to = up ? index - 1 : index + 1;
    if (!dtd || index < 0 || to < 0 || index >= static_cast<int>(dtd->GetNumLists()) ||
        to >= static_cast<int>(dtd->GetNumLists()) || !zMayEditStructure(doc))
        return -1;
    zcDocumentWriteLock lock(doc);
    dtd->SwopLists(index, to);
    Evt_ListOrderChanged.Trigger(sender, dtd);
    zDTDStructureHasChanged(doc, true, nullptr);
    return to;
}

// ---- items -------------------------------------------------------------------------------------

int zListAddItems(zcDocument* doc, zcAttrList* list, int index, const std::wstring& text)
{
    zcDTD* dtd = DTD(doc);
    if (!Owns(dtd, list) || !zMayEditStructure(doc))
        return -1;
    // The overlay stores its line breaks as "%n"; a field may also hold real ones.
    std::vector<std::wstring> lines;
    for (const std::wstring& piece : zStrSplit(text, L"%n")) {
        std::vector<std::wstring> parts;
        zStrTokW(piece, parts, L"%n");
        lines.insert(lines.end(), parts.begin(), parts.end());
    }
    if (lines.empty())
        return -1;
    zcDocumentWriteLock lock(doc);
    const unsigned count = list->GetNumItems();
    // A negative index or one past the end means appending: with 5 items both -1 and 9 become 5.
    unsigned at = index < 0 || static_cast<unsigned>(index) > count ? count : static_cast<unsigned>(index);
    const int first = static_cast<int>(at);
    for (const std::wstring& line : lines) {
        // Every label set receives the text as the new item's first label, under the same ID and
        // at the same position, so that labels and items stay aligned.
        const int id = static_cast<int>(dtd->AssignListID());
        for (unsigned s = 0; s < list->GetNumLabelSets(); ++s)
            list->GetLabelSet(s)->InsertLabel(at, static_cast<unsigned>(id), line.c_str());
        list->InsertListItem(at, id, line.c_str());
        // Moving on keeps the lines in their order: three lines inserted at 2 land at 2, 3 and 4,
        // and the function returns 2.
        ++at;
    }
    zDTDStructureHasChanged(doc, true, nullptr);
    return first;
}

bool zListRenameItem(zcDocument* doc, zcAttrList* list, int index, const std::wstring& text)
{
    if (!Owns(DTD(doc), list) || index < 0 || static_cast<unsigned>(index) >= list->GetNumItems() ||
        !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    // Nodes hold the item's ID, which stays the same, so their values need no change and no entry
    // is checked out.
    list->RenameListItem(static_cast<unsigned>(index), text.c_str());
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

namespace {

auto HoldsItem(unsigned id)
{
    // The ID is captured by value, so the predicate stays usable after this function has returned.
    // A single-choice attribute holds one ID to compare, other list types a sequence to search.
    return [id](zcNode* node, zcAttribute* attr) {
        if (attr->GetType() == ATTR_LIST)
            return node->GetAttributeListID(attr) == id;
        const std::vector<int>& items = node->GetAttributeListN(attr);
        return std::find(items.begin(), items.end(), static_cast<int>(id)) != items.end();
    };
}

}  // namespace

std::vector<zcEntry*> zEntriesUsingListItem(zcDocument* doc, const zcAttrList* list, int itemID)
{
    zcDocumentReadLock lock(doc);
    // Uses the same predicate as zListRemoveItem, so both name the same entries as long as the
    // tree stays unchanged. Nothing is checked out here.
    return EntriesOf(Holders(doc, Users(DTD(doc), list), HoldsItem(static_cast<unsigned>(itemID))));
}

zsListChange zListRemoveItem(zcDocument* doc, zcAttrList* list, int index)
{
    zcDTD* dtd = DTD(doc);
    if (!Owns(dtd, list) || index < 0 || static_cast<unsigned>(index) >= list->GetNumItems())
        return Refused(zeListRefusal::NoSuchThing);
    if (!zMayEditStructure(doc))
        return Refused(zeListRefusal::NotAllowed);
    // From here on the item is known by its ID, because its index can change before the write lock
    // is held.
    const unsigned id = static_cast<unsigned>(list->GetItemID(static_cast<unsigned>(index)));
    return CheckedChange(doc, Users(dtd, list), HoldsItem(id), [&](const std::vector<zsHolder>& holders, zsListChange&) {
        for (const zsHolder& h : holders) {
            // ID 0 leaves a single-choice attribute without an item. A multiple-choice value loses
            // this ID alone and keeps the others. Both happen before the item goes, so no node is
            // left with its ID.
            if (h.pAttr->GetType() == ATTR_LIST)
                h.pNode->SetAttributeListID(h.pAttr, 0);
            else
                h.pNode->RemoveAttributeListID(h.pAttr, id);
        }
        // The item may have moved while the entries were checked out.
        const int now = list->GetIndexFromID(static_cast<int>(id));
        // If the item has disappeared meanwhile there is nothing left to remove, and the call
        // still succeeds.
        if (now >= 0)
            list->RemoveListItem(static_cast<unsigned>(now));
    });
}

zsListChange zListReorderItems(zcDocument* doc, zcAttrList* list, const std::vector<unsigned>& order, void* sender)
{
    zcDTD* dtd = DTD(doc);
    // order[k] is the present index of the item that shall stand at position k, so the caller must
    // pass each index exactly once.
    if (!Owns(dtd, list) || order.size() != list->GetNumItems())
        return Refused(zeListRefusal::NoSuchThing);
    if (!zMayEditStructure(doc))
        return Refused(zeListRefusal::NotAllowed);
    bool moves = false;
    for (size_t k = 0; k < order.size(); ++k)
        moves = moves || order[k] != k;
    // An unchanged order succeeds at once, with no entry checked out and no announcement.
    if (!moves)
        return {};
    // New position of every item ID: the sorted multiple-choice values out of that order change.
    std::unordered_map<int, unsigned> position;
    // With the item IDs 11, 12, 13 and the order {2, 0, 1} the positions become 13 at 0, 11 at 1
    // and 12 at 2. A value {11, 12} is still sorted, while {12, 13} now runs from 2 to 0 and has
    // to change.
    for (size_t k = 0; k < order.size(); ++k)
        position[list->GetItemID(order[k])] = static_cast<unsigned>(k);
    std::vector<zcAttribute*> users;
    // Only this type keeps its items sorted by list position. Other attributes on the list are
    // unaffected, so their entries need not be checked out.
    for (zcAttribute* attr : Users(dtd, list))
        if (attr->GetType() == ATTR_LISTNS)
            users.push_back(attr);
    auto outOfOrder = [&position](zcNode* node, zcAttribute* attr) {
        const std::vector<int>& items = node->GetAttributeListN(attr);
        // Comparing neighbours is enough to find whether the value is unsorted. A pair with an ID
        // that the list lacks is passed over.
        for (size_t i = 1; i < items.size(); ++i) {
            auto a = position.find(items[i - 1]), b = position.find(items[i]);
            if (a != position.end() && b != position.end() && a->second > b->second)
                return true;
        }
        return false;
    };
    // The order is checked against the list as it stands under the lock.
    const unsigned count = list->GetNumItems();
    zsListChange result = CheckedChange(doc, users, outOfOrder, [&](const std::vector<zsHolder>& holders, zsListChange& r) {
        // The count is compared first, so an order made for another length never reaches
        // ReorderItems. A refusal here leaves the nodes as they were.
        if (list->GetNumItems() != count || !list->ReorderItems(order)) {
            r.eRefusal = zeListRefusal::NoSuchThing;
            return;
        }
        Evt_ListChanged.Trigger(sender, list);
        // The list already has its new order at this point, and the nodes have to follow it.
        for (const zsHolder& h : holders)
            h.pNode->ReorderAttributeListItems(h.pAttr->GetID());
    });
    // CheckedChange has released the write lock by now, so the handlers of this event run without
    // it.
    if (result.Done())
        for (zcEntry* entry : result.aChanged)
            Evt_EntryChanged.Trigger(nullptr, entry);
    return result;
}

zsListChange zListMoveItem(zcDocument* doc, zcAttrList* list, int index, bool up, void* sender)
{
    const int to = up ? index - 1 : index + 1;
    if (!list || index < 0 || to < 0 || static_cast<unsigned>(index) >= list->GetNumItems() ||
        static_cast<unsigned>(to) >= list->GetNumItems())
        return Refused(zeListRefusal::NoSuchThing);
    std::vector<unsigned> order(list->GetNumItems());
    for (unsigned k = 0; k < order.size(); ++k)
        order[k] = k;
    // Moving item 2 of 4 up gives {0, 2, 1, 3}. Ownership and the right to edit are checked by
    // zListReorderItems, which receives the complete order.
    std::swap(order[static_cast<unsigned>(index)], order[static_cast<unsigned>(to)]);
    return zListReorderItems(doc, list, order, sender);
}

std::vector<unsigned> zListSortOrder(const zcAttrList* list, zcStrCmp* cmp)
{
    std::vector<zsSortItem> items(list ? list->GetNumItems() : 0);
    for (unsigned i = 0; i < items.size(); ++i) {
        // The sort items point to the list's own texts, so the list must not change before sorting
        // has finished.
        items[i].pText = list->GetItemText(i);
        items[i].nIndex = i;
    }
    std::vector<unsigned> order(items.size());
    // If sorting fails the present order is returned, which zListReorderItems takes as nothing to
    // do.
    if (!zSortItems(cmp, items)) {
        for (unsigned k = 0; k < order.size(); ++k)
            order[k] = k;
        return order;
    }
    // After sorting, nIndex still tells where each text came from, and that is the form
    // zListReorderItems expects: if the second of two items sorts first, the result is {1, 0}.
    for (size_t k = 0; k < items.size(); ++k)
        order[k] = items[k].nIndex;
    return order;
}

zsListChange zListSortItems(zcDocument* doc, zcAttrList* list, zcStrCmp* cmp, void* sender)
{
    if (!Owns(DTD(doc), list))
        return Refused(zeListRefusal::NoSuchThing);
    if (!zMayEditStructure(doc))
        return Refused(zeListRefusal::NotAllowed);
    // The order is worked out before any write lock is held. If the number of items changes until
    // then, the reordering is refused.
    return zListReorderItems(doc, list, zListSortOrder(list, cmp), sender);
}

// ---- label sets --------------------------------------------------------------------------------

zcLabelSet* zListAddLabelSet(zcDocument* doc, zcAttrList* list, const std::wstring& name)
{
    if (!Owns(DTD(doc), list) || !zMayEditStructure(doc))
        return nullptr;
    zcDocumentWriteLock lock(doc);
    auto* set = new zcLabelSet;
    set->SetName(name.c_str());
    // The new set starts as a copy of the item texts in list order, so label k belongs to item k
    // from the start. It is attached only when complete.
    for (unsigned i = 0; i < list->GetNumItems(); ++i)
        set->AddLabel(static_cast<unsigned>(list->GetItemID(i)), list->GetItemText(i));
    list->AddLabelSet(set);
    zDTDStructureHasChanged(doc, true, nullptr);
    return set;
}

bool zListRenameLabelSet(zcDocument* doc, zcAttrList* list, int index, const std::wstring& name)
{
    // A negative index is caught before the cast to unsigned.
    zcLabelSet* set = Owns(DTD(doc), list) && index >= 0 ? list->GetLabelSet(static_cast<unsigned>(index)) : nullptr;
    if (!set || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    set->RenameLabelSet(name.c_str());
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

bool zListRemoveLabelSet(zcDocument* doc, zcAttrList* list, int index)
{
    if (!Owns(DTD(doc), list) || index < 0 || static_cast<unsigned>(index) >= list->GetNumLabelSets() ||
        !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    list->DeleteLabelSet(index);
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

bool zListRenameLabel(zcDocument* doc, zcLabelSet* set, int index, const std::wstring& text)
{
    // The caller gives a position, but labels are renamed by ID. A negative ID means that no label
    // stands at that position.
    if (!set || !DTD(doc) || set->GetLabelIDFromIndex(index) < 0 || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    set->RenameLabel(static_cast<unsigned>(set->GetLabelIDFromIndex(index)), text.c_str());
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

std::wstring zListItemsText(const zcAttrList* list, bool withIDs)
{
    std::wstring out;
    for (unsigned i = 0; list && i < list->GetNumItems(); ++i) {
        const wchar_t* text = list->GetItemText(i);
        // An item without text still gets its line, so line k always stands for item k. With IDs a
        // line is the text, a tab and the number, and the last line ends with a line break too.
        out += text ? text : L"";
        if (withIDs)
            out += L"\t" + std::to_wstring(list->GetItemID(i));
        out += L"\r\n";
    }
    return out;
}

std::wstring zLabelSetText(const zcLabelSet* set)
{
    std::wstring out;
    for (unsigned i = 0; set && i < set->GetNumLabels(); ++i)
        out += std::wstring(set->GetLabelByIndex(static_cast<int>(i))) + L"\r\n";
    return out;
}

// ---- files -------------------------------------------------------------------------------------

std::vector<std::wstring> zSplitItemsLine(const std::wstring& line)
{
    // The split with a quote character takes a quoted field whole and undoubles its quotes: it is
    // the reverse of zEscapeCSVString.
    std::vector<std::wstring> fields;
    zStrTok(line, fields, L",", L'"');
    return fields;
}

std::wstring zItemsLine(const zcAttrList* list, unsigned index)
{
    if (!list)
        return std::wstring();
    const wchar_t* text = list->GetItemText(index);
    std::wstring line = zEscapeCSVString(text ? text : L"");
    // GetLabelSet is not const; reading a label changes nothing.
    auto* sets = const_cast<zcAttrList*>(list);
    // The fields follow the order of the label sets, which is how zListApplyItemRows assigns them
    // again. The label is fetched by the item's index, so it depends on labels and items being
    // aligned.
    for (unsigned s = 0; s < list->GetNumLabelSets(); ++s)
        line += L"," + zEscapeCSVString(sets->GetLabelSet(s)->GetLabelByIndex(static_cast<int>(index)));
    return line;
}

bool zIsCSVLabelsFile(const std::wstring& path)
{
    // Loading and saving both decide by this test, so a label file is read by the same rule it was
    // written with.
    return zFilenameGetExt(path) == L"csv";
}

std::wstring zLabelsLine(const std::wstring& label, bool csv)
{
    return csv ? zEscapeCSVString(label) : label;
}

std::wstring zLabelFromLine(const std::wstring& line, bool csv)
{
    // In files of other types quotes and commas are part of the label and stay as they are.
    return csv ? zUnEscapeCSVString(line) : line;
}

zsListFileResult zListApplyItemRows(zcDocument* doc, zcAttrList* list, const std::vector<std::vector<std::wstring>>& rows)
{
    zsListFileResult result;
    zcDTD* dtd = DTD(doc);
    if (!Owns(dtd, list)) {
        result.eRefusal = zeListRefusal::NoSuchThing;
        return result;
    }
    if (!zMayEditStructure(doc)) {
        result.eRefusal = zeListRefusal::NotAllowed;
        return result;
    }
    zcDocumentWriteLock lock(doc);
    bool setsAdded = false;
    for (const std::vector<std::wstring>& row : rows) {
        // An empty row adds nothing and is not counted.
        if (row.empty())
            continue;
        const std::wstring& text = row[0];
        // Rows are matched to items by text, and 0 means no match. If a file holds the same new
        // text twice, the second row finds the item added by the first and only updates its
        // labels.
        const unsigned found = list->FindByText(text.c_str());
        const bool isNew = found == 0;
        const int id = isNew ? static_cast<int>(dtd->AssignListID()) : static_cast<int>(found);
        const unsigned at = isNew ? list->GetNumItems() : static_cast<unsigned>(list->GetIndexFromID(id));
        for (size_t j = 1; j < row.size(); ++j) {
            // Field j belongs to label set j - 1. As j grows by one, a single new set is always
            // enough: with one set present, field 1 uses it and field 2 creates the second.
            if (j > list->GetNumLabelSets()) {
                auto* set = new zcLabelSet;
                set->SetName(L"-");
                list->AddLabelSet(set);
                setsAdded = true;
            }
            zcLabelSet* set = list->GetLabelSet(static_cast<unsigned>(j - 1));
            if (isNew) {
                // Labels from the row go in before the item itself, so that AddListItem supplies
                // the text only where the row had no field.
                set->InsertLabel(at, static_cast<unsigned>(id), row[j].c_str());
            } else if (row[j] != set->GetLabelByID(static_cast<unsigned>(id))) {
                // Equal labels are left alone, so nChanged counts labels that really changed, and
                // one row can add several.
                set->RenameLabel(static_cast<unsigned>(id), row[j].c_str());
                ++result.nChanged;
            }
        }
        if (isNew) {
            // Appended without an event (one follows for the whole file); label sets without a
            // field give the new item its text as label.
            list->AddListItem(id, text.c_str(), true);
            ++result.nNewItems;
        }
        ++result.nRows;
        // Ends up as the position of the last row's item, whether that item is new or was found.
        result.nLastIndex = static_cast<int>(at);
    }
    if (result.nNewItems)
        Evt_ListChanged.Trigger(list, nullptr);
    // Loading a file that brings nothing new leaves the document without a change announcement.
    if (result.nNewItems || result.nChanged || setsAdded)
        zDTDStructureHasChanged(doc, true, nullptr);
    return result;
}

zsListFileResult zLoadItemsFile(zcDocument* doc, zcAttrList* list, const std::wstring& path)
{
    zsListFileResult result;
    // Checked here so that a refused call does not read the file, although zListApplyItemRows
    // checks again before it changes anything.
    if (!Owns(DTD(doc), list)) {
        result.eRefusal = zeListRefusal::NoSuchThing;
        return result;
    }
    if (!zMayEditStructure(doc)) {
        result.eRefusal = zeListRefusal::NotAllowed;
        return result;
    }
    std::vector<std::wstring> lines;
    if (!ReadLines(path, lines))
        return result;
    std::vector<std::vector<std::wstring>> rows;
    rows.reserve(lines.size());
    for (const std::wstring& line : lines)
        rows.push_back(zSplitItemsLine(line));
    result = zListApplyItemRows(doc, list, rows);
    // Set after the assignment above, which replaces the whole result and would lose it.
    result.bOpened = true;
    return result;
}

zsListFileResult zSaveItemsFile(const zcAttrList* list, const std::wstring& path)
{
    zsListFileResult result;
    if (!list) {
        result.eRefusal = zeListRefusal::NoSuchThing;
        return result;
    }
    std::string bytes;
    for (unsigned i = 0; i < list->GetNumItems(); ++i)
        bytes += zToUTF8(zItemsLine(list, i)) + "\n";
    // The text is complete before anything is written. If writing fails, nRows reports 0 instead
    // of the number of items prepared.
    result.bOpened = zWriteFileAtomic(path, bytes);
    result.nRows = result.bOpened ? static_cast<int>(list->GetNumItems()) : 0;
    return result;
}

zsListFileResult zLoadLabelsFile(zcDocument* doc, zcLabelSet* set, const std::wstring& path)
{
    zsListFileResult result;
    if (!set || !DTD(doc)) {
        result.eRefusal = zeListRefusal::NoSuchThing;
        return result;
    }
    if (!zMayEditStructure(doc)) {
        result.eRefusal = zeListRefusal::NotAllowed;
        return result;
    }
    std::vector<std::wstring> lines;
    if (!ReadLines(path, lines))
        return result;
    result.bOpened = true;
    const bool csv = zIsCSVLabelsFile(path);
    zcDocumentWriteLock lock(doc);
    // Lines and labels are paired by position, and the shorter side ends the loop: five lines for
    // three labels use the first three, and two lines leave the third label as it is.
    for (size_t k = 0; k < lines.size() && k < set->GetNumLabels(); ++k) {
        const std::wstring text = zLabelFromLine(lines[k], csv);
        ++result.nRows;
        // nRows has already counted this line, so the result tells lines read from labels changed.
        if (text == set->GetLabelByIndex(static_cast<int>(k)))
            continue;
        set->RenameLabel(static_cast<unsigned>(set->GetLabelIDFromIndex(static_cast<int>(k))), text.c_str());
        ++result.nChanged;
    }
    if (result.nChanged)
        zDTDStructureHasChanged(doc, true, nullptr);
    return result;
}

zsListFileResult zSaveLabelsFile(const zcLabelSet* set, const std::wstring& path)
{
    zsListFileResult result;
    if (!set) {
        result.eRefusal = zeListRefusal::NoSuchThing;
        return result;
    }
    const bool csv = zIsCSVLabelsFile(path);
    std::string bytes;
    // Labels are written in index order, one to a line, because zLoadLabelsFile assigns them by
    // line number alone.
    for (unsigned k = 0; k < set->GetNumLabels(); ++k)
        bytes += zToUTF8(zLabelsLine(set->GetLabelByIndex(static_cast<int>(k)), csv)) + "\n";
    result.bOpened = zWriteFileAtomic(path, bytes);
    result.nRows = result.bOpened ? static_cast<int>(set->GetNumLabels()) : 0;
    return result;
}
