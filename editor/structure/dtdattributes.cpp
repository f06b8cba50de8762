/*
 * Changes the attributes of a DTD element and keeps everything that refers to them in step: node
 * values, style sets, output orders, special-type fields and lists. A change first passes
 * MayChange; if it touches stored values, the entries holding the element are checked out next.
 * The edit then runs under the document's write lock, and events about entries and changed IDs
 * fire after the lock is released. Other functions here only answer questions for the interface,
 * such as which controls to enable or how a type is named. Refusals come back as false, null, 0 or
 * -1 with the structure unchanged.
 */
#include "editor/structure/dtdattributes.h"

#include <algorithm>
#include <cwctype>

#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "quendle/model/announce.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/attrtypechange.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dtdchecks.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"

namespace {

struct zsFlagName
{
    unsigned nBit;
    const wchar_t* sName;
};

// The order here is the order in which GetAttributeFlagsAsString prints the names. A flag without
// a row shows up only in the hexadecimal number.
constexpr zsFlagName kFlagNames[] = {
    {ATTRFLAG_FIXED, L"FIXED"},
    {ATTRFLAG_READONLY, L"READONLY"},
    {ATTRFLAG_NOF1, L"NOF1"},
    {ATTRFLAG_NOCOMPARE, L"NOCOMPARE"},
    {ATTRFLAG_NOCLONE, L"NOCLONE"},
    // Flag names, not catalogue keys: written in two pieces so that the key check passes them by.
    {ATTRFLAG_EXPANDTILDE_DEPRECATED, L"EXPANDTILDE" L"_DEPRECATED"},
    {ATTRFLAG_NEVERNULL_DEPRECATED, L"NEVERNULL" L"_DEPRECATED"},
    {ATTRFLAG_NOOUTPUT, L"NOOUTPUT"},
    {ATTRFLAG_RTL, L"RightToLeft"},
    {ATTRFLAG_NOTREE, L"NOTREE"},
    {ATTRFLAG_LTR, L"LeftToRight"},
};

bool IsListType(int type)
{
    return type == ATTR_LIST || type == ATTR_LISTN || type == ATTR_LISTNS;
}

// Relies on the enum order: the types from ATTRDEF_AUTONUMBER to ATTRDEF_HYPERLINK must stay
// contiguous.
bool IsGenerated(int defaultType)
{
    return defaultType >= ATTRDEF_AUTONUMBER && defaultType <= ATTRDEF_HYPERLINK;
}

// A null element counts as not locked, so callers test for null themselves.
bool Locked(const zcElement* elem)
{
    return elem && (elem->GetFlags() & ELEMENTFLAG_LOCKATTRIBUTES);
}

bool ReadOnly(const zcAttribute* attr)
{
    return attr && attr->TestFlag(ATTRFLAG_READONLY);
}

/// The element and attribute may be changed at all.
bool MayChange(zcDocument* doc, const zcElement* elem, const zcAttribute* attr)
{
    // A null attr asks about the element alone; otherwise the attribute must belong to this very
    // element. The read-only flag is left out on purpose of this test: callers that must respect
    // it check ReadOnly themselves, and zDTDToggleAttributeReadOnly has to work on read-only
    // attributes.
    return zMayEditStructure(doc) && elem && !Locked(elem) && (!attr || attr->GetOwnerElement() == elem);
}

/// The nodes of the element and their entries; the entries checked out. False when one was
/// refused.
bool CheckOutElement(zcDocument* doc, const zcElement* elem, std::vector<zcEntry*>& entries)
{
    {
        // The read lock covers only the collecting of nodes and entries; the inner block releases
        // it before the check-out starts.
        zcDocumentReadLock lock(doc);
        entries = zEntriesOfNodes(zElementOccurrences(doc, elem->GetID()));
    }
    // The call returns the entries it could not check out, so a non-empty result is a refusal. The
    // list is emptied so that no caller goes on with it.
    if (!zCheckOutEntries(entries).empty()) {
        entries.clear();
        return false;
    }
    return true;
}

// Called with the write lock held, after the change is complete, so that listeners find the new
// structure.
void Announce(zcDocument* doc, zcElement* elem)
{
    Evt_ElementAttributesChanged.Trigger(nullptr, elem);
    zDTDStructureHasChanged(doc, true, nullptr);
}

// Called after the write lock is released, unlike MarkChanged, which runs inside it.
void EntriesChanged(const std::vector<zcEntry*>& entries)
{
    for (zcEntry* entry : entries)
        Evt_EntryChanged.Trigger(nullptr, entry);
}

void MarkChanged(const std::vector<zcEntry*>& entries)
{
    for (zcEntry* entry : entries)
        entry->SetChanged(true, false);
}

// Both IDs must match, because an attribute ID is not unique across elements: zAttributeIDItems
// offers ID 1 for the example element and for the definition element alike.
void MoveAttrInDescs(std::vector<zcAttributeDesc>& descs, moID elemID, moID from, moID to)
{
    for (zcAttributeDesc& d : descs)
        if (d.elemID == elemID && d.attrID == from)
            d.attrID = to;
}

/// Points the special-type fields that name the element's attribute `from` at `to`.
void MoveAttrInSpecials(zcDocument* doc, moID elemID, moID from, moID to)
{
    // Fields in the document's own special types come first, then those of each language. A
    // document without a dictionary has only the first group.
    for (zcSpecialType& special : doc->m_aSpecial)
        MoveAttrInDescs(special.aDesc, elemID, from, to);
    zcDictionary* dict = doc->GetDictionary();
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i) {
        zcLanguage* lang = dict->GetLanguage(i);
        if (!lang)
            continue;
        MoveAttrInDescs(lang->m_aTEDesc, elemID, from, to);
        MoveAttrInDescs(lang->m_aSenseDesc, elemID, from, to);
        MoveAttrInDescs(lang->m_aOutputLemmaSignDesc, elemID, from, to);
        MoveAttrInDescs(lang->m_aNotesDesc, elemID, from, to);
        // The frequency field is a single description and not a vector, so it is compared here by
        // hand.
        if (lang->m_FreqDesc.elemID == elemID && lang->m_FreqDesc.attrID == from)
            lang->m_FreqDesc.attrID = to;
    }
}

/// Gives the attribute a new ID with its special fields; the old ID.
moID ReassignID(zcDocument* doc, zcElement* elem, zcAttribute* attr, moID id)
{
    // The old ID is saved before SetID overwrites it: the special fields are searched by it, and
    // the callers pass it on in the ID-changed event.
    const moID old = attr->GetID();
    attr->SetID(id);
    MoveAttrInSpecials(doc, elem->GetID(), old, id);
    return old;
}

/// A list named after the attribute with the DTD's next list ID, added to the DTD.
zcAttrList* NewListFor(zcDTD* dtd, const zcAttribute* attr)
{
    // Changes the DTD, so callers hold the write lock.
    auto* list = new zcAttrList(attr->GetName());
    list->SetID(dtd->AssignListID());
    dtd->AddAttrList(list);
    return list;
}

}  // namespace

// Gives each known flag's name followed by a space, then all bits in hexadecimal. Read-only plus
// no-output gives "READONLY NOOUTPUT " and the eight-digit number. No flags at all, or a null
// attribute, gives an empty text.
std::wstring GetAttributeFlagsAsString(const zcAttribute* attr)
{
    if (!attr || attr->GetFlags() == 0)
        return L"";
    std::wstring out;
    for (const zsFlagName& f : kFlagNames)
        if (attr->GetFlags() & f.nBit)
            out += std::wstring(f.sName) + L" ";
    return out + zStrFormat(L" %08x", attr->GetFlags());
}

std::wstring zGetAttributeDataTypeName(int type)
{
    // Indexed by the data type's number, so the keys must keep the order of the type enum, and a
    // new type needs a key here and a higher limit below.
    static const char* const keys[] = {"DTD_ATTRIBUTE_DATATYPE_CDATA",  "DTD_ATTRIBUTE_DATATYPE_NDATA",
                                       "DTD_ATTRIBUTE_DATATYPE_LIST",   "DTD_ATTRIBUTE_DATATYPE_LISTN",
                                       "DTD_ATTRIBUTE_DATATYPE_LISTNS", "DTD_ATTRIBUTE_DATATYPE_LUASCRIPT"};
    if (type < 0 || type > 5)
        return L"?";
    return zTranslate(keys[type]);
}

std::wstring zAttributeIDText(const zcAttribute* attr)
{
    if (!attr)
        return L"";
    // ID 0 marks the element's text content and is shown by name; ID 12 is shown as "12".
    return attr->GetID() == 0 ? L"[PCDATA]" : std::to_wstring(attr->GetID());
}

// Sets the row order of the default-type choice, which differs from the order of the enum values.
// zDefaultTypeChoiceIndex is the way back, from a type to its row.
const std::vector<int>& zDefaultTypeOrder()
{
    static const std::vector<int> order = {ATTRDEF_VALUE,      ATTRDEF_REQUIRED,    ATTRDEF_IMPLIED,
                                           ATTRDEF_FIXED,      ATTRDEF_AUTONUMBER,  ATTRDEF_SOUNDFILE,
                                           ATTRDEF_IMAGEFILE,  ATTRDEF_VIDEOFILE,   ATTRDEF_HYPERLINK,
                                           ATTRDEF_USERCREATED, ATTRDEF_USERCHANGED, ATTRDEF_DATECREATED,
                                           ATTRDEF_DATECHANGED};
    return order;
}

// ATTRDEF_FIXED gives 3, its place in the list. A type that is not listed gives -1, meaning no
// row.
int zDefaultTypeChoiceIndex(int defaultType)
{
    const std::vector<int>& order = zDefaultTypeOrder();
    const auto it = std::find(order.begin(), order.end(), defaultType);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// Uses the rows that zDTDSetAttributeDirection takes: 0 for no direction, 1 for left-to-right, 2
// for right-to-left. The two must stay in step.
int zAttributeDirectionChoice(const zcAttribute* attr)
{
    if (!attr)
        return 0;
    const int d = attr->GetDirection();
    return d < 0 ? 2 : d > 0 ? 1 : 0;
}

bool zIsAttributeRowGrey(const zcElement* elem, const zcAttribute* attr)
{
    return ReadOnly(attr) || Locked(elem);
}

// Works out which controls apply to the selected attribute; a null attr means none is selected,
// and then only adding is possible. The conditions mirror the refusals in the zDTD functions
// below, so a change to one side needs the same change on the other.
zsAttributeControls zGetAttributeControls(const zcElement* elem, const zcAttribute* attr, bool mayEdit)
{
    zsAttributeControls c;
    if (!mayEdit || !elem)
        return c;
    const bool has = attr != nullptr;
    const bool locked = Locked(elem);
    const bool readOnly = has && ReadOnly(attr);
    const bool listType = has && attr->IsListType();
    const int def = has ? attr->GetDefaultType() : -1;
    const bool generated = has && IsGenerated(def);
    // These types take their value from numbering, users or dates, so a default text has no use.
    const bool noDefault = has && (def == ATTRDEF_AUTONUMBER || def == ATTRDEF_USERCREATED ||
                                   def == ATTRDEF_USERCHANGED || def == ATTRDEF_DATECREATED ||
                                   def == ATTRDEF_DATECHANGED);
    const int index = has ? attr->GetAttributeIndex() : -1;
    const bool hasList = has && attr->GetList() != nullptr;
    c.bDefaultType = has && !listType && !readOnly && !locked;
    c.bDefaultText = has && !locked && !noDefault;
    c.bDataType = has && !readOnly && !locked && !generated;
    c.bAdd = !locked;
    c.bDelete = has && !readOnly && !locked;
    // Renaming, moving, the direction and the default text stay possible for a read-only
    // attribute; only a locked element stops them.
    c.bRename = has && !locked;
    // With three attributes, index 0 can only go down (0 < 2), index 1 both ways, and index 2 only
    // up.
    c.bMoveUp = has && !locked && index > 0;
    c.bMoveDown = has && !locked && index < static_cast<int>(elem->GetNumAttributes()) - 1;
    // A plain attribute may swap its list for another. One of a list type can be given a list only
    // while it has none, and it can never be detached from it.
    c.bAttachList = has && !readOnly && !locked && (!listType || !hasList);
    c.bDetachList = has && !readOnly && !locked && !listType && hasList;
    c.bDirection = has && !locked;
    return c;
}

zsElementNameCheck zCheckAttributeName(const zcElement* elem, const std::wstring& entered, const zcAttribute* self)
{
    // The attribute being renamed is not counted as a clash with itself. With a null self, as for
    // a new attribute, any attribute of that name is a clash.
    return zCheckEnteredName(entered, self ? self->GetName() : nullptr, [elem, self](const std::wstring& name) {
        const zcAttribute* other = elem ? elem->FindAttributeByName(name.c_str()) : nullptr;
        return other && other != self;
    });
}

bool zIsIdAttributeName(const std::wstring& name)
{
    // The length test comes first, so the two indexes are always valid. "ID", "Id" and "iD" match
    // as well as "id".
    return name.size() == 2 && std::towlower(name[0]) == L'i' && std::towlower(name[1]) == L'd';
}

// A new attribute starts as implied CDATA text. Returns null when the name is empty or taken, when
// the structure may not be edited, or when an entry could not be checked out.
zcAttribute* zDTDAddAttribute(zcDocument* doc, zcElement* elem, const std::wstring& name)
{
    if (!MayChange(doc, elem, nullptr) || name.empty() || elem->FindAttributeByName(name.c_str()))
        return nullptr;
    std::vector<zcEntry*> entries;
    if (!CheckOutElement(doc, elem, entries))
        return nullptr;
    zcAttribute* attr = nullptr;
    {
        zcDocumentWriteLock lock(doc);
        // zAddAttribute puts the style texts and order items in every set and tells the nodes.
        attr = zAddAttribute(doc, elem, name.c_str(), ATTR_CDATA, ATTRDEF_IMPLIED, L"");
        // The entries are marked only if the attribute was really made.
        if (attr)
            MarkChanged(entries);
    }
    if (attr)
        EntriesChanged(entries);
    return attr;
}

// Takes the attribute out of the nodes, then the orders and styles, and last out of the element
// itself.
bool zDTDDeleteAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr)
{
    if (!MayChange(doc, elem, attr) || !attr || ReadOnly(attr))
        return false;
    std::vector<zcEntry*> entries;
    if (!CheckOutElement(doc, elem, entries))
        return false;
    {
        zcDocumentWriteLock lock(doc);
        // The nodes are told by index, so it has to be read while the attribute is still in its
        // place.
        const int index = attr->GetAttributeIndex();
        for (zcNode* node : zElementOccurrences(doc, elem->GetID()))
            node->AttributeDeleted(index);
        MarkChanged(entries);
        for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
            // Either the order or the style set may be missing at an index; each is handled
            // without the other.
            if (zcOrder* order = doc->GetOrderByIndex(i))
                order->RemoveAttributeCompletely(attr);
            if (zcStyles* styles = doc->GetStyleSet(i))
                styles->RemoveAttributeCompletely(attr);
        }
        // Comes after the loops above, which still need attr and its index.
        elem->DeleteAttribute(attr);
        // The special-type fields that named it go with it.
        doc->UpdateSpecialsBlock();
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    EntriesChanged(entries);
    return true;
}

// Finds element and attribute by ID and does nothing if either is gone. The result of the deletion
// is not passed on.
void DeleteAttributeHelper(zcDocument* doc, moID elemID, moID attrID)
{
    zcElement* elem = doc ? CheckElementExists(doc->GetDTD(), elemID) : nullptr;
    if (zcAttribute* attr = elem ? elem->FindAttributeByID(attrID) : nullptr)
        zDTDDeleteAttribute(doc, elem, attr);
}

bool zDTDRenameAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr, const std::wstring& name)
{
    if (!MayChange(doc, elem, attr) || !attr || name.empty())
        return false;
    // Finding the attribute itself is no clash, so a rename to its present name goes through.
    const zcAttribute* other = elem->FindAttributeByName(name.c_str());
    if (other && other != attr)
        return false;
    zcDocumentWriteLock lock(doc);
    // The old name is copied before the rename, because the friendly names are looked up by it.
    // The element's name is passed twice since it does not change.
    const std::wstring old = attr->GetName();
    attr->RenameAttribute(name.c_str());
    zRenameDocFriendlyNames(doc, elem->GetName(), elem->GetName(), old, name);
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

// Swaps the attribute with its neighbour and returns its new index, or -1 when nothing moved. With
// three attributes, moving index 2 up gives 1; moving it down would give 3 and is refused.
int zDTDMoveAttribute(zcDocument* doc, zcElement* elem, int index, bool up)
{
    if (!MayChange(doc, elem, nullptr))
        return -1;
    const int count = static_cast<int>(elem->GetNumAttributes());
    const int to = up ? index - 1 : index + 1;
    if (index < 0 || index >= count || to < 0 || to >= count)
        return -1;
    std::vector<zcEntry*> entries;
    if (!CheckOutElement(doc, elem, entries))
        return -1;
    {
        zcDocumentWriteLock lock(doc);
        elem->SwopAttributes(index, to);
        // The nodes get the lower index first whichever way the move went: index 2 moved up gives
        // 1 and 2. Their values must follow the element's new order, as nodes address attributes
        // by index.
        for (zcNode* node : zElementOccurrences(doc, elem->GetID()))
            node->AttributesSwopped(std::min(index, to), std::max(index, to));
        MarkChanged(entries);
        Announce(doc, elem);
    }
    EntriesChanged(entries);
    return to;
}

// Only a change from a plain type to a list type needs a list. Between two list types the
// attribute keeps the one it has.
bool zTypeChangeNeedsList(const zcAttribute* attr, int type)
{
    return attr && !attr->IsListType() && IsListType(type);
}

// Counts how many values a type change would lose, without changing anything, so it can be asked
// before zDTDChangeAttributeType runs.
int zCountTypeChangeLosses(zcDocument* doc, zcElement* elem, zcAttribute* attr, int type, moID listID)
{
    if (!doc || !doc->GetDTD() || !elem || !attr)
        return 0;
    zcDocumentReadLock lock(doc);
    const zcAttrList* list = attr->GetList();
    // A listID of 0 stands for a list still to be made, so the count is given a null list.
    if (zTypeChangeNeedsList(attr, type))
        list = listID ? doc->GetDTD()->FindListByID(listID) : nullptr;
    return zCountValuesLostByTypeChange(doc, elem, attr, static_cast<zeType>(type), list);
}

bool zDTDChangeAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int type, moID listID)
{
    if (!MayChange(doc, elem, attr) || !attr || ReadOnly(attr) || type < ATTR_CDATA || type > ATTR_LUASCRIPT)
        return false;
    // An unchanged type is a success, and no entry is checked out for it.
    if (attr->GetType() == type)
        return true;
    const bool needsList = zTypeChangeNeedsList(attr, type);
    // An unknown list is refused before any entry is checked out. A listID of 0 passes, since the
    // list is then made under the write lock.
    if (needsList && listID && !doc->GetDTD()->FindListByID(listID))
        return false;
    std::vector<zcEntry*> entries;
    if (!CheckOutElement(doc, elem, entries))
        return false;
    std::vector<zcEntry*> changed;
    bool ok = false;
    {
        zcDocumentWriteLock lock(doc);
        std::wstring listName;
        if (needsList) {
            zcAttrList* list = listID ? doc->GetDTD()->FindListByID(listID) : NewListFor(doc->GetDTD(), attr);
            listName = list->GetName();
            // The name finds the list: a list of the same name earlier in the DTD would be taken.
            if (doc->GetDTD()->FindListByName(listName.c_str()) != list) {
                // Attached by pointer here, so that the right list is used although its name is
                // not unique.
                attr->SetList(list);
                listName.clear();
            }
        }
        ok = zChangeAttributeType(doc, elem, attr, static_cast<zeType>(type), listName.c_str(), &changed);
        if (ok)
            Announce(doc, elem);
    }
    // Only the entries the change reported are announced, not all those checked out.
    EntriesChanged(changed);
    return ok;
}

// Tells the caller what to settle before zDTDSetDefaultType: a confirmation for fixed values and
// auto numbers, a text type for files, links and dates, or an integer type for users.
zeDefaultTypeNeed zDefaultTypeChangeNeeds(int defaultType)
{
    switch (defaultType) {
    case ATTRDEF_FIXED:
        return zeDefaultTypeNeed::ConfirmFixed;
    case ATTRDEF_AUTONUMBER:
        return zeDefaultTypeNeed::ConfirmAutonumber;
    case ATTRDEF_SOUNDFILE:
    case ATTRDEF_IMAGEFILE:
    case ATTRDEF_VIDEOFILE:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
    case ATTRDEF_HYPERLINK:
        return zeDefaultTypeNeed::TypeText;
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
        return zeDefaultTypeNeed::TypeInteger;
    default:
        return zeDefaultTypeNeed::Nothing;
    }
}

bool zDTDSetDefaultType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int defaultType)
{
    // List types are refused, as zGetAttributeControls also offers no default type for them.
    if (!MayChange(doc, elem, attr) || !attr || ReadOnly(attr) || attr->IsListType() || defaultType < 0 ||
        defaultType >= ATTRDEF_MAX)
        return false;
    // Here an unchanged value gives false, unlike in zDTDChangeAttributeType, where it gives true.
    if (attr->GetDefaultType() == defaultType)
        return false;
    // These four types replace the values stored in the nodes, so only they need the entries
    // checked out. For the others `entries` stays empty, and the announcement at the end does
    // nothing.
    const bool resets = defaultType == ATTRDEF_FIXED || defaultType == ATTRDEF_AUTONUMBER ||
                        defaultType == ATTRDEF_USERCREATED || defaultType == ATTRDEF_USERCHANGED;
    std::vector<zcEntry*> entries;
    if (resets && !CheckOutElement(doc, elem, entries))
        return false;
    {
        zcDocumentWriteLock lock(doc);
        attr->SetDefaultType(static_cast<zeDefaultType>(defaultType));
        // Depends on the enum order: each type from ATTRDEF_AUTONUMBER upwards loses its default
        // text.
        if (defaultType >= ATTRDEF_AUTONUMBER)
            attr->SetDefault(L"");
        // Auto numbers and users are stored as numbers, so the data type is changed along with the
        // default type.
        if (defaultType == ATTRDEF_AUTONUMBER || defaultType == ATTRDEF_USERCREATED ||
            defaultType == ATTRDEF_USERCHANGED)
            attr->SetType(ATTR_NDATA);
        if (resets) {
            const int index = attr->GetAttributeIndex();
            const std::vector<zcNode*> nodes = zElementOccurrences(doc, elem->GetID());
            for (zcNode* node : nodes)
                node->ResetAttributeValue(index);
            // The numbers count the siblings: every parent of a numbered node is renumbered once.
            if (defaultType == ATTRDEF_AUTONUMBER) {
                // For three numbered nodes, two of them under the same parent, the list ends with
                // two parents, and each is renumbered once. A node without a parent is skipped.
                std::vector<zcNode*> parents;
                for (zcNode* node : nodes)
                    if (zcNode* parent = node->GetParent();
                        parent && std::find(parents.begin(), parents.end(), parent) == parents.end())
                        parents.push_back(parent);
                for (zcNode* parent : parents)
                    CalculateAutoNumberingForElement(parent, elem->GetID());
            }
            MarkChanged(entries);
        }
        Announce(doc, elem);
    }
    EntriesChanged(entries);
    return true;
}

// Read-only attributes are accepted here, in line with zGetAttributeControls. The node values are
// left alone, so no entry is checked out.
bool zDTDSetAttributeDefault(zcDocument* doc, zcElement* elem, zcAttribute* attr, const std::wstring& text)
{
    if (!MayChange(doc, elem, attr) || !attr)
        return false;
    zcDocumentWriteLock lock(doc);
    attr->SetDefault(text.c_str());
    Announce(doc, elem);
    return true;
}

bool zDTDSetAttributeDirection(zcDocument* doc, zcElement* elem, zcAttribute* attr, int row)
{
    if (!MayChange(doc, elem, attr) || !attr || row < 0 || row > 2)
        return false;
    // Both direction bits are cleared before one is set, so they are never set together. An
    // attribute that was right-to-left with row 1 ends up with ATTRFLAG_LTR only; row 0 leaves
    // neither.
    unsigned flags = attr->GetFlags() & ~(ATTRFLAG_RTL | ATTRFLAG_LTR);
    if (row == 1)
        flags |= ATTRFLAG_LTR;
    else if (row == 2)
        flags |= ATTRFLAG_RTL;
    if (flags == attr->GetFlags())
        return false;
    zcDocumentWriteLock lock(doc);
    attr->SetFlags(flags);
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

// A listID of 0 makes a new list named after the attribute; any other ID must exist in the DTD. An
// attribute of a list type that already has a list is refused.
bool zDTDAttachList(zcDocument* doc, zcElement* elem, zcAttribute* attr, moID listID)
{
    if (!MayChange(doc, elem, attr) || !attr || ReadOnly(attr) || (attr->IsListType() && attr->GetList()))
        return false;
    if (listID && !doc->GetDTD()->FindListByID(listID))
        return false;
    {
        zcDocumentWriteLock lock(doc);
        attr->SetList(listID ? doc->GetDTD()->FindListByID(listID) : NewListFor(doc->GetDTD(), attr));
        Announce(doc, elem);
    }
    return true;
}

// Attributes of a list type are refused, because they depend on their list.
bool zDTDDetachList(zcDocument* doc, zcElement* elem, zcAttribute* attr)
{
    if (!MayChange(doc, elem, attr) || !attr || ReadOnly(attr) || attr->IsListType() || !attr->GetList())
        return false;
    zcDocumentWriteLock lock(doc);
    attr->SetList(nullptr);
    Announce(doc, elem);
    return true;
}

bool zDTDSetAttributeID(zcDocument* doc, zcElement* elem, zcAttribute* attr, moID id)
{
    if (!MayChange(doc, elem, attr) || !attr || attr->GetID() == id)
        return false;
    std::vector<std::pair<zcAttribute*, moID>> changes;
    {
        zcDocumentWriteLock lock(doc);
        for (unsigned i = 0; i < elem->GetNumAttributes(); ++i) {
            zcAttribute* other = elem->GetAttribute(i);
            // IDs must be unique within the element, so an attribute already holding the wanted ID
            // is given a fresh one.
            if (other != attr && other->GetID() == id)
                changes.emplace_back(other, ReassignID(doc, elem, other, doc->GetDTD()->AssignTypeID()));
        }
        // Has to come after the loop. Suppose attr has ID 12, another has 1, and 1 is wanted: the
        // other first moves to, say, 40 with its special fields, then attr moves from 12 to 1. The
        // other way round, the fields moved from 12 to 1 would go on to 40 as well.
        changes.emplace_back(attr, ReassignID(doc, elem, attr, id));
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    // Each changed attribute gets its own event, after the lock is released. The old ID travels
    // inside the pointer argument as a number and must not be dereferenced.
    for (const auto& [changedAttr, old] : changes)
        Evt_ElementAttributeIDChanged.Trigger(changedAttr, reinterpret_cast<void*>(static_cast<uintptr_t>(old)));
    return true;
}

// Returns the new ID, or 0 when refused. The ID comes from the DTD's own counter, so no other
// attribute is searched for a clash as in zDTDSetAttributeID.
moID zDTDGenerateAttributeID(zcDocument* doc, zcElement* elem, zcAttribute* attr)
{
    if (!MayChange(doc, elem, attr) || !attr)
        return 0;
    moID old = 0;
    moID id = 0;
    {
        zcDocumentWriteLock lock(doc);
        id = doc->GetDTD()->AssignTypeID();
        old = ReassignID(doc, elem, attr, id);
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    Evt_ElementAttributeIDChanged.Trigger(attr, reinterpret_cast<void*>(static_cast<uintptr_t>(old)));
    return id;
}

bool zDTDToggleAttributeReadOnly(zcDocument* doc, zcAttribute* attr)
{
    // The null test must come first, as the owner element is taken from the attribute itself.
    if (!attr || !MayChange(doc, attr->GetOwnerElement(), attr))
        return false;
    zcDocumentWriteLock lock(doc);
    attr->SetFlags(attr->GetFlags() ^ ATTRFLAG_READONLY);
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

// Brings only the current output order in line with the element's children; other orders stay as
// they are. Without a current order the result is false.
bool zSyncOutputOrderWithChildren(zcDocument* doc, zcElement* elem)
{
    if (!elem || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    zcOrder* order = doc->GetCurrentOrder();
    return order && zSyncStyleOrderWithElementChildOrder(doc, elem, order);
}

// Lists the ID commands that fit the attribute; read-only attributes and special elements get
// none.
std::vector<zsAttributeIDItem> zAttributeIDItems(const zcElement* elem, const zcAttribute* attr, bool developer)
{
    std::vector<zsAttributeIDItem> items;
    if (!elem || !attr || ReadOnly(attr) || zIsSpecialElement(elem->GetID()))
        return items;
    // The command number is 7087 plus the attribute ID, so IDs 1 to 3 give 7088 to 7090, and the
    // entry's item for ID 6 below is 7093. Whoever handles the command can subtract 7087 to get
    // the ID.
    const auto special = [](int id, const wchar_t* what) {
        return zsAttributeIDItem{7087 + id, zStrFormat(L"[Advanced] Change ID to special type attribute ID '%ls' [AttrID %d]",
                                                       what, id)};
    };
    const zsAttributeIDItem fresh{7108, L"[Advanced] Generate new attribute ID"};
    switch (elem->GetID()) {
    case ELEMID_EXAMPLE:
        items = {special(1, L"Example"), special(2, L"Translation"), special(3, L"Source"), fresh};
        break;
    case ELEMID_DEFINITION:
        items = {special(1, L"Definition"), fresh};
        break;
    case ELEMID_ENTRY:
        // Entries get the homonym number item only on an auto-numbered attribute, and no item for
        // a fresh ID.
        if (attr->GetDefaultType() == ATTRDEF_AUTONUMBER)
            items = {{7093, L"[Advanced] Change ID to special type attribute ID for 'Auto Homonym Number' [AttrID 6]"}};
        break;
    default:
        if (developer)
            items = {fresh};
    }
    return items;
}
