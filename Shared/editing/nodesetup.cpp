/*
 * Changes nodes and structure in place: it replaces a node by one of another element, builds the
 * default database structure, adds user tracking attributes, expands character numbers in text,
 * copies values between attributes and removes empty branches. Replacing has a query and an
 * action, zReplaceNodeLoses and zDoReplaceNode, which share AttributeTargets and so agree on where
 * each value goes. Changes to entries or structure follow a fixed order: check out or build first,
 * then change, then announce. Apart from the document and its nodes there is no shared state.
 */
#include "Shared/editing/nodesetup.h"

#include <vector>

#include "Shared/editing/structure.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/escape.h"

namespace {

zcAttribute* FindByDefaultType(zcElement* elem, zeDefaultType type)
{
    // The first attribute with the default type wins; null means the element has none.
    for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
        if (elem->GetAttribute(i)->GetDefaultType() == type) return elem->GetAttribute(i);
    return nullptr;
}

zcAttribute* AddTrackingAttribute(zcDocument* doc, zcElement* entry, const wchar_t* name, zeDefaultType type,
                                  int nI)
{
    // The ID is drawn from the DTD at the moment of the call, so two tracking attributes added one
    // after the other do not compete for the same number.
    zcAttribute* attr = AddElementAttribute(doc, entry, name, ATTR_NDATA, type, nullptr,
                                            (int)doc->GetDTD()->GetNextTypeID(), 0, true, true);
    if (!attr) return nullptr;
    zAddStyleAttribute(doc, entry, attr, L"", 9, -1, nI, -1, -1, -1, L" [", L"]", L"", L"", L"", L"", L"", L"", L"");
    return attr;
}

/// Attributes whose raw values mean the same thing: the same data type, the same value list for
/// list types, the same default type (dates and user stamps only into their like).
bool SameKind(const zcAttribute* a, const zcAttribute* b)
{
    return a->GetType() == b->GetType() && a->GetDefaultType() == b->GetDefaultType() &&
           (!a->IsListType() || a->GetList() == b->GetList());
}

bool IsNumberedCharacter(unsigned long long v)
{
    // Accepts the Unicode code points from 1 to 0x10FFFF except the surrogate range, whose values
    // are not characters on their own.
    return v != 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
}

}  // namespace

namespace {

/// Where each attribute of `from` goes in a node of `to`: by name, then the rest by position
/// among attributes of the same kind; null where a value finds no place.
std::vector<zcAttribute*> AttributeTargets(const zcElement* from, zcElement* to)
{
    // Works in two passes so that a name match always beats a position match. From {Name, Note,
    // Date} to {Name, Remark}, with Note and Remark plain text, Name goes to Name, Note to Remark,
    // and Date stays null.
    std::vector<zcAttribute*> targets(from->GetNumAttributes(), nullptr);
    std::vector<bool> filled(to->GetNumAttributes(), false);
    std::vector<unsigned> leftOver;
    for (unsigned i = 0; i < from->GetNumAttributes(); ++i) {
        zcAttribute* a = const_cast<zcElement*>(from)->GetAttribute(i);
        // A match by name is taken whatever the kind; SameKind is asked in the second pass alone.
        zcAttribute* target = to->FindAttributeByName(a->GetName());
        if (!target) {
            leftOver.push_back(i);
            continue;
        }
        targets[i] = target;
        // Marks the place as taken, so the second pass cannot send another value to it.
        filled[(unsigned)target->GetAttributeIndex()] = true;
    }
    // The rest by position, each value only into an attribute of its own kind: a list index never
    // becomes a headword, a date never a note.
    for (unsigned k : leftOver) {
        const zcAttribute* a = const_cast<zcElement*>(from)->GetAttribute(k);
        for (unsigned i = 0; i < to->GetNumAttributes(); ++i) {
            if (filled[i] || !SameKind(a, to->GetAttribute(i))) continue;
            filled[i] = true;
            targets[k] = to->GetAttribute(i);
            break;
        }
    }
    return targets;
}

}  // namespace

const zcAttribute* zReplaceNodeLoses(const zcNode* node, zcElement* elem)
{
    const zcElement* old = node ? node->GetElement() : nullptr;
    if (!old) return nullptr;
    // Without a new element no attribute has a target, so the first one that holds a value is
    // reported.
    const std::vector<zcAttribute*> targets =
        elem ? AttributeTargets(old, elem) : std::vector<zcAttribute*>(old->GetNumAttributes(), nullptr);
    for (unsigned i = 0; i < old->GetNumAttributes(); ++i) {
        const zcAttribute* a = const_cast<zcElement*>(old)->GetAttribute(i);
        // Bookkeeping attributes are left out: losing their values is not reported as a loss. The
        // result is the first lost attribute in structure order, or null when nothing is lost.
        if (!targets[i] && !zIsBookkeepingDefault(a->GetDefaultType()) && zAttributeHasValue(node, a, true))
            return a;
    }
    return nullptr;
}

zcNode* zDoReplaceNode(zcDocument* doc, zcNode* node, zcElement* elem)
{
    // A node without a parent cannot be replaced, as the new node takes its place under that
    // parent.
    if (!doc || !node || !elem || !node->GetParent() || !node->GetElement()) return nullptr;
    zcNode* parent = node->GetParent();
    zcNode* fresh = doc->AllocateElement(elem, true, false);
    if (!fresh) return nullptr;
    // Where the parent allows text, position among the text matters, so the new node goes in
    // exactly before the old one. Elsewhere AddChildOrdered picks the place.
    if (parent->GetElement() && parent->GetElement()->AllowsPCDATA())
        parent->InsertChild(parent->FindIndex(node), fresh);
    else
        parent->AddChildOrdered(fresh);

    zcElement* old = node->GetElement();
    const std::vector<zcAttribute*> targets = AttributeTargets(old, elem);
    for (unsigned i = 0; i < old->GetNumAttributes(); ++i) {
        if (!targets[i]) continue;
        // Values travel raw, with the same "," separator for reading and writing, so list values
        // come back as the same items. Empty ones are skipped and leave what the new node was
        // allocated with.
        std::wstring value = node->GetAttributeRawAsString(old->GetAttribute(i), L",");
        if (!value.empty()) fresh->SetAttributeRawByString(targets[i], value.c_str(), false, L",");
    }
    // Moving a child shortens the list, so index 0 is taken until none is left. This must be
    // finished before the old node is deleted, or its remaining children would go with it.
    while (node->GetNumChildren() > 0) {
        zcNode* c = node->GetChild(0);
        node->RemoveChild(c);
        fresh->AddChildOrdered(c);
    }
    doc->SetDirty();
    // Replacing a sense or moving references nodes can outdate the section's reference cache. The
    // section is found through the new node, which is already in the tree, and the old node's
    // class is read while it still exists.
    if (node->IsClass(NODE_SENSE) || fresh->HasDescendantsOfClassKind(NODE_REFERENCES))
        if (zcLanguage* section = zGetNodeSection(fresh)) section->m_bRebuildRefCache = true;
    zDeleteNodeAnnounced(doc, node);
    return fresh;
}

// Builds a three-level structure, Database, Section and Entry, then its attributes, then styles.
// The order matters: relations and styles refer to elements and attributes that must exist first.
// Nothing happens without a document or DTD.
void zCreateDefaultDTDzdDatabase(zcDocument* doc)
{
    if (!doc || !doc->GetDTD()) return;
    auto* set = new zcStyles(L"Default styles");
    doc->AddStyleSet(set);
    zcElement* db = AddElement(doc, L"Database", NODE_DICTIONARY, ELEMID_DICTIONARY, 15, false, nullptr);
    zcElement* sec = AddElement(doc, L"Section", NODE_SECTION, ELEMID_SECTION, 15, false, nullptr);
    zcElement* entry = AddElement(doc, L"Entry", NODE_ENTRY, ELEMID_ENTRY, 3, false, nullptr);
    if (!db || !sec || !entry) return;
    db->AddChildElement(sec, CHILD_ONEORMORE, 1);
    sec->AddChildElement(entry, CHILD_ZEROORMORE, 1);

    zcAttribute* name = AddElementAttribute(doc, entry, L"Name", ATTR_CDATA, ATTRDEF_IMPLIED, L"", 1, 2, true, true);
    // These attributes have fixed IDs that are unique per element only: both the database and the
    // section have a Name with ID 1.
    const struct { zcElement* e; const wchar_t* n; zeType t; moID id; } plain[] = {
        {db, L"Name", ATTR_CDATA, 1},      {db, L"Description", ATTR_CDATA, 2}, {db, L"CreatedBy", ATTR_CDATA, 3},
        {db, L"Copyright", ATTR_CDATA, 4}, {db, L"URL", ATTR_CDATA, 5},         {db, L"SoundPath", ATTR_CDATA, 8},
        {sec, L"Name", ATTR_CDATA, 1},     {sec, L"Options", ATTR_NDATA, 2},
    };
    for (const auto& p : plain)
        AddElementAttribute(doc, p.e, p.n, p.t, ATTRDEF_IMPLIED, nullptr, (int)p.id, 1, true, true);
    // The two dates take the next free ID instead of a fixed one. The DTD is asked again for the
    // second, after the first has been added.
    zcAttribute* modified = AddElementAttribute(doc, entry, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr,
                                                (int)doc->GetDTD()->GetNextTypeID(), 0, true, true);
    zcAttribute* created = AddElementAttribute(doc, entry, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr,
                                               (int)doc->GetDTD()->GetNextTypeID(), 0, true, true);

    zAddStyleElement(doc, entry, L"Arial", 10, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"000000", L"FFFFFF", L"",
                     L"", L"");
    zAddStyleAttribute(doc, entry, name, L"", -1, 1, -1, -1, -1, -1, L"", L"", L"", L"", L"000080", L"", L"", L"",
                       L"");
    zAddStyleAttribute(doc, entry, modified, L"", 9, -1, -1, -1, -1, -1, L" [", L"]", L"", L"", L"808080", L"", L"",
                       L"", L"");
    zAddStyleAttribute(doc, entry, created, L"", 9, -1, 1, -1, -1, -1, L" [", L"]", L"", L"", L"808080", L"", L"",
                       L"", L"");
    // Everything else gets the default styles; the new set's output order follows the structure.
    set->GetOrder()->Init(doc->GetDTD());
    // Style sets the document had before are brought up to date as well. An order is created where
    // it is missing and filled when it has no elements, so an existing order is kept.
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* s = doc->GetStyleSet(i);
        if (!s->GetOrder()) s->SetOrder(new zcOrder);
        if (s->GetOrder()->GetNumElements() == 0) s->GetOrder()->Init(doc->GetDTD());
        zCreateDefaultStyles(doc, s);
        if (zcStyleElement* st = s->FindElementStyleByID(ELEMID_ENTRY)) st->bParagraph = true;
    }
    zDTDStructureHasChanged(doc, false);
}

// Adds whichever of the two user attributes is missing, recognised by default type and not by
// name. Returns true only when at least one was added; having both already, a missing entry
// element and a refused check-out all give false.
bool zCreateUserTrackingAttributesIfNotExist(zcDocument* doc)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* entry = dtd ? dtd->GetElementByID(ELEMID_ENTRY) : nullptr;
    if (!entry) return false;
    bool hasCreated = FindByDefaultType(entry, ATTRDEF_USERCREATED) != nullptr;
    bool hasChanged = FindByDefaultType(entry, ATTRDEF_USERCHANGED) != nullptr;
    if (hasCreated && hasChanged) return false;
    // The entries of a live document get a value slot for each new attribute: all of them are
    // checked out first, and the nodes are looked up after that.
    if (!zCheckOutEntries(zEntriesOfNodes(zElementOccurrences(doc, ELEMID_ENTRY))).empty()) return false;
    std::vector<zcAttribute*> added;
    if (!hasChanged) added.push_back(AddTrackingAttribute(doc, entry, L"ModifiedBy", ATTRDEF_USERCHANGED, -1));
    if (!hasCreated) added.push_back(AddTrackingAttribute(doc, entry, L"CreatedBy", ATTRDEF_USERCREATED, 1));
    // An attribute that could not be added comes back null and is dropped, so the loops below
    // handle real ones alone.
    std::erase(added, nullptr);
    const std::vector<zcNode*> nodes = zElementOccurrences(doc, ELEMID_ENTRY);
    // Each existing entry is told of the new attribute before the events go out, so handlers find
    // nodes that match the structure.
    for (const zcAttribute* attr : added)
        for (zcNode* node : nodes) node->AttributeAdded(attr);
    if (!added.empty()) {
        Evt_ElementAttributesChanged.Trigger(nullptr, entry);
        zDTDStructureHasChanged(doc, true);
    }
    return !added.empty();
}

// Replaces "&", one to eight decimal digits and ";" by the character of that number: "A&66;C"
// becomes "ABC". The input is replaced only when something was expanded, and the result is not
// scanned again, so "&38;66;" becomes "&66;" and stays so.
bool zStrExpandNumericEntities(std::wstring& text)
{
    bool replaced = false;
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == L'&') {
            size_t j = i + 1;
            unsigned long long v = 0;
            while (j < text.size() && text[j] >= L'0' && text[j] <= L'9' && j - i <= 8) v = v * 10 + (text[j++] - L'0');
            // Requires a digit, the closing ";" and a valid number. "&;", "&#66;" and "&55296;", a
            // surrogate, are left as they are, as is a number of nine digits, since reading stops
            // after eight.
            if (j > i + 1 && j < text.size() && text[j] == L';' && IsNumberedCharacter(v)) {
                out.push_back((wchar_t)v);
                i = j + 1;
                replaced = true;
                continue;
            }
        }
        // When no number was recognised just the "&" is copied, and scanning goes on with the
        // character after it.
        out.push_back(text[i++]);
    }
    if (replaced) text.swap(out);
    return replaced;
}

bool zExpandNumericEntities(zcNode* node, zcAttribute* attr)
{
    if (!node) return false;
    std::wstring text;
    bool isText = node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA);
    if (isText)
        text = static_cast<zcText*>(node)->GetText();
    else if (node->IsElementNode() && attr)
        text = node->GetAttributeDisplayAsString(attr, L",");
    if (text.empty()) return false;
    bool changed = zStrExpandNumericEntities(text);
    // The decoder stands left of the "||" so that it runs even when the first step has already
    // changed the text.
    changed = zDecodeHexHTMLEntities(text) || changed;
    if (!changed) return false;
    if (isText)
        static_cast<zcText*>(node)->SetText(text);
    else
        node->SetAttributeDisplayByString(attr, text.c_str(), false, L",");
    return true;
}

// Returns 1 when the value was copied, 0 when there was nothing to do, and -1 when the arguments
// do not fit or the kinds cannot be converted. Each attribute must belong to its own node's
// element.
int zCloneAttribute(const zcNode* src, const zcAttribute* srcAttr, zcNode* dst, const zcAttribute* dstAttr,
                    bool overwrite)
{
    if (!src || !srcAttr || !dst || !dstAttr || !src->GetElement() || srcAttr->GetOwnerElement() != src->GetElement() ||
        !dst->GetElement() || dstAttr->GetOwnerElement() != dst->GetElement())
        return -1;
    // No source value, a target value that may not be overwritten, or copying an attribute onto
    // itself all count as nothing to do. An empty source thus never clears the target, even with
    // `overwrite`.
    if (!src->AttributeHasValue(srcAttr) || (!overwrite && dst->AttributeHasValue(dstAttr)) ||
        (src == dst && srcAttr == dstAttr))
        return 0;
    // Raw list values make sense only within the same list, so list types must also share it.
    const bool sameKind = srcAttr->GetType() == dstAttr->GetType() &&
                          (!srcAttr->IsListType() || srcAttr->GetList() == dstAttr->GetList());
    if (sameKind) {
        dst->SetAttributeRawByString(dstAttr, src->GetAttributeRawAsString(srcAttr, L",").c_str(), false, L",");
        return 1;
    }
    // Between different kinds only plain text can receive the value, as its display form: a list
    // with two items arrives as "a, b", while text into a number field gives -1.
    if (dstAttr->GetType() != ATTR_CDATA) return -1;
    dst->SetAttributeS(dstAttr, src->GetAttributeDisplayAsString(srcAttr, L", ").c_str());
    return 1;
}

void zPruneEmptyNodeBranches(zcDocument* doc, zcNode* node)
{
    if (!doc || !node) return;
    // Children go first, so a parent whose last child is removed can become empty and go too.
    // Counting down keeps the remaining indexes valid when a child disappears.
    for (int i = node->GetNumChildren() - 1; i >= 0; --i) zPruneEmptyNodeBranches(doc, node->GetChild(i));
    // The root and detached nodes stay, even when empty. Otherwise `node` itself may be deleted,
    // so the caller must not use it after the call.
    if (node->IsDocumentRoot() || !node->GetParent()) return;
    if (!NodeIsEmpty(node)) return;
    // Only blank text can be left below an empty node; it goes with it.
    doc->DeleteTreeFromDoc(node);
    doc->DeleteTreeFromMem(node);
}
