/*
 * Makes the changes a user types or picks in the attribute panels: attribute texts, list choices,
 * CDATA texts and children born from a "new" box. The edit functions share one path: type and
 * rights checks first, then MayChange, which ends by asking for the entry to be modified, then the
 * document's write lock, the change itself, and Announce while the lock is still held. A failed
 * check returns early with nothing changed. A file-wide sender pointer, set for a while by
 * zcEditSenderScope, travels with the entry-changed event.
 */
#include "editor/entry/attributeedits.h"

#include <cwctype>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/editqueue/parseback.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"

namespace
{
// The sender the edits announce their entry change with (zcEditSenderScope).
void* g_pEditSender = nullptr;

// Null when the node is null, has no element, or its element has no attribute of this ID, so
// callers test only the result.
zcAttribute* AttributeOf(zcNode* node, moID attrID)
{
    zcElement* elem = node ? node->GetElement() : nullptr;
    return elem ? elem->FindAttributeByID(attrID) : nullptr;
}

// The questions before a change; none of them is asked under the write lock.
bool MayChange(zcNode* node, moID elemID, moID attrID)
{
#ifdef ZD_READER
    return false;
#endif
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    if (!doc || !zUserCanEditEntries(doc))
        return false;
    // An attrID of 0 means text content and skips the attribute right; zCreateFromNewBox relies on
    // this, having checked the child's attribute itself.
    if (attrID && !zUserHasAttrPrivileges(elemID, attrID, 1))
        return false;
    zcEntry* entry = zGetNodeEntry(node);
    if (!entry)
        return false;
    // Asked last, so an edit already barred by rights does not trigger the request to modify the
    // entry.
    return zRequestModify(entry, true);
}

// After the change, still under the write lock: entry changed and stamped, document dirty,
// the node announced.
void Announce(zcDocument* doc, zcNode* node)
{
    if (zcEntry* entry = zGetNodeEntry(node)) {
        // Save writes top-level entries: a change inside a sub-entry marks its entry too.
        entry->SetChanged(true, true);
        if (zcEntry* top = zGetNodeEntry(node, true); top != entry)
            top->SetChanged(true, true);
        doc->SetDirty();
        zNodeModified(doc, node, true, true);
        Evt_EntryChanged.Trigger(g_pEditSender, entry);
    }
}

// Reads optional white space, one sign and digits, then stops: " -12abc" gives -12, and "abc" or
// "-" gives 0.
int LeadingInteger(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamped at each digit, so the next step stays near 21 billion and long text cannot
        // overflow; the result ranges from -2147483647 to 2147483647.
        if (value > 2147483647LL)
            value = 2147483647LL;
    }
    return static_cast<int>(negative ? -value : value);
}
} // namespace

// Keeps the sender it replaces, so nested scopes must end in reverse order for the outer sender to
// come back.
zcEditSenderScope::zcEditSenderScope(void* sender) : m_pPrevious(g_pEditSender)
{
    g_pEditSender = sender;
}

zcEditSenderScope::~zcEditSenderScope()
{
    g_pEditSender = m_pPrevious;
}

void zAnnounceNodeEdit(zcDocument* doc, zcNode* node)
{
    if (doc && node)
        Announce(doc, node);
}

// Checks rights only and does not ask for the entry to be modified, so it can be called before the
// user has changed anything.
bool zMayEditNodeField(zcNode* node, moID attrID)
{
#ifdef ZD_READER
    // The reader changes no document.
    (void)node;
    (void)attrID;
    return false;
#endif
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    if (!doc || !zUserCanEditEntries(doc))
        return false;
    if (!attrID)
        return true;
    zcAttribute* attr = AttributeOf(node, attrID);
    if (!attr || attr->GetDefaultType() == ATTRDEF_FIXED)
        return false;
    return zUserHasAttrPrivileges(node->GetElementTypeID(), attrID, 1);
}

bool zEditAttributeText(zcNode* node, moID attrID, const std::wstring& text)
{
    zcAttribute* attr = AttributeOf(node, attrID);
    if (!attr || !zMayEditNodeField(node, attrID))
        return false;
    const zeType type = attr->GetType();
    if (type != ATTR_CDATA && type != ATTR_NDATA && type != ATTR_LUASCRIPT)
        return false;
    if (!MayChange(node, node->GetElementTypeID(), attrID))
        return false;
    zcDocument* doc = zGetNodeDoc(node);
    zcDocumentWriteLock lock(doc);
    if (type == ATTR_NDATA)
        node->SetAttributeI(attr, LeadingInteger(text));
    else
        node->SetAttributeS(attr, text.c_str());
    Announce(doc, node);
    return true;
}

bool zEditSingleListItem(zcNode* node, moID attrID, int itemID)
{
    zcAttribute* attr = AttributeOf(node, attrID);
    if (!attr || attr->GetType() != ATTR_LIST || !attr->GetList() || !zMayEditNodeField(node, attrID))
        return false;
    // Item 0 means no choice, so only other IDs have to be found in the list.
    if (itemID != 0 && attr->GetList()->GetIndexFromID(itemID) < 0)
        return false;
    // Picking the item already held succeeds before MayChange, so it neither requests the entry
    // nor marks it changed.
    if (static_cast<int>(node->GetAttributeListID(attr)) == itemID)
        return true;
    if (!MayChange(node, node->GetElementTypeID(), attrID))
        return false;
    zcDocument* doc = zGetNodeDoc(node);
    zcDocumentWriteLock lock(doc);
    node->SetAttributeListID(attr, static_cast<unsigned>(itemID));
    Announce(doc, node);
    return true;
}

bool zEditMultiListItem(zcNode* node, moID attrID, int itemID, bool checked)
{
    zcAttribute* attr = AttributeOf(node, attrID);
    if (!attr || !attr->IsMultiList() || !attr->GetList() || itemID <= 0 || !zMayEditNodeField(node, attrID))
        return false;
    if (attr->GetList()->GetIndexFromID(itemID) < 0)
        return false;
    // Only a real switch goes on: checking an item already checked, or unchecking one not held,
    // counts as done.
    if (node->HasAttributeListID(attr, static_cast<unsigned>(itemID)) == checked)
        return true;
    if (!MayChange(node, node->GetElementTypeID(), attrID))
        return false;
    zcDocument* doc = zGetNodeDoc(node);
    zcDocumentWriteLock lock(doc);
    if (checked)
        node->AddAttributeListID(attr, static_cast<unsigned>(itemID));
    else
        node->RemoveAttributeListID(attr, static_cast<unsigned>(itemID));
    Announce(doc, node);
    return true;
}

bool zEditCData(zcNode* cdata, const std::wstring& text)
{
    if (!cdata || cdata->GetClassType() != NODE_CDATA || !zMayEditNodeField(cdata, 0))
        return false;
    if (!MayChange(cdata, 0, 0))
        return false;
    zcDocument* doc = zGetNodeDoc(cdata);
    zcDocumentWriteLock lock(doc);
    static_cast<zcCDATA*>(cdata)->SetText(text);
    Announce(doc, cdata);
    return true;
}

zcNode* zCreateListElemFromNewBox(zcNode* parent, moID elemID, moID attrID, int itemID)
{
    zcDocument* doc = parent ? zGetNodeDoc(parent) : nullptr;
    // The child does not exist yet, so its attribute comes from the DTD by element ID instead of
    // from a node.
    zcElement* elem = doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(elemID) : nullptr;
    zcAttribute* attr = elem ? elem->FindAttributeByID(attrID) : nullptr;
    if (!zGetNodeEntry(parent) || !attr || attr->GetType() != ATTR_LIST || !attr->GetList() ||
        !zMayAddChildElement(parent, elem))
        return nullptr;
    if (itemID != 0 && attr->GetList()->GetIndexFromID(itemID) < 0)
        return nullptr;
    if (!zMayEditNodeField(parent, 0) || !zUserHasAttrPrivileges(elemID, attrID, 1) || !MayChange(parent, 0, 0))
        return nullptr;
    zcDocumentWriteLock lock(doc);
    zcNode* node = AllocateElementHelper(elem, doc);
    if (!node)
        return nullptr;
    parent->AddChildOrdered(node);
    node->SetAttributeListID(attr, static_cast<unsigned>(itemID));
    Announce(doc, parent);
    return node;
}

zcNode* zCreateFromNewBox(zcNode* parent, moID elemID, moID attrID, const std::wstring& text)
{
    zcDocument* doc = parent ? zGetNodeDoc(parent) : nullptr;
    zcEntry* entry = parent ? zGetNodeEntry(parent) : nullptr;
    if (!doc || !entry || !doc->GetDTD())
        return nullptr;
    zcElement* elem = elemID ? doc->GetDTD()->GetElementByID(elemID) : nullptr;
    // Three targets for the text: with both IDs a CDATA attribute of the new child, with elemID
    // alone the child's parsed content, with elemID 0 the parent's own content. The last two need
    // an element that allows PCDATA.
    if (elemID) {
        if (!elem || !zMayAddChildElement(parent, elem))
            return nullptr;
        if (attrID) {
            zcAttribute* attr = elem->FindAttributeByID(attrID);
            if (!attr || attr->GetType() != ATTR_CDATA)
                return nullptr;
        } else if (!elem->AllowsPCDATA()) {
            return nullptr;
        }
    } else if (!parent->GetElement() || !parent->GetElement()->AllowsPCDATA()) {
        return nullptr;
    }
    if (!zMayEditNodeField(parent, 0) || (elemID && attrID && !zUserHasAttrPrivileges(elemID, attrID, 1)))
        return nullptr;
    if (!MayChange(parent, 0, 0))
        return nullptr;
    zcDocumentWriteLock lock(doc);
    zcNode* target = parent;
    if (elem) {
        target = AllocateElementHelper(elem, doc);
        if (!target)
            return nullptr;
        parent->AddChildOrdered(target);
        if (attrID)
            target->SetAttributeS(elem->FindAttributeByID(attrID), text.c_str());
    }
    // The position is the target's present child count, so the parsed nodes follow what is already
    // there: a parent with 3 children gets them from index 3.
    if (!elem || !attrID)
        zParseNodeTextLenient(target, text, doc, target->GetNumChildren());
    Announce(doc, target);
    return target;
}
