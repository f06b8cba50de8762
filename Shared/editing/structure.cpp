/*
 * Decides which children a node may take, fills in the children its definition requires, and adds
 * attribute and element types to a document in use. The permission checks share one relation test,
 * and the required-children functions call each other down the tree with one list of elements
 * already added. Adding an attribute type runs in a fixed order: find the nodes, check out their
 * entries, then under the write lock change the definition, the styles and the nodes, and last
 * announce it.
 */
#include "Shared/editing/structure.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "Shared/editing/editgate.h"
#include "quendle/base/globals.h"
#include "quendle/io/io.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"

namespace {

// Indexed directly by the relation kind, so the order matters and the length must match the 0 to 3
// range checked in zGetDTDChildRelationName.
const char* const kRelationKeys[] = {"DTD_CHILD_ONE", "DTD_CHILD_ZEROORMORE", "DTD_CHILD_ONEORMORE",
                                     "DTD_CHILD_ZEROORONE"};
// Indexed by the default type; a new key needs the upper limit 12 in zGetAttrDefaultTypeString
// raised with it.
const char* const kDefaultTypeKeys[] = {
    "DTD_ATTRIBUTE_TYPE_NORMAL",      "DTD_ATTRIBUTE_TYPE_REQUIRED",   "DTD_ATTRIBUTE_TYPE_OPTIONAL",
    "DTD_ATTRIBUTE_TYPE_FIXED",       "DTD_ATTRIBUTE_TYPE_AUTONUMBER", "DTD_ATTRIBUTE_TYPE_SOUND",
    "DTD_ATTRIBUTE_TYPE_IMAGE",       "DTD_ATTRIBUTE_TYPE_VIDEO",      "DTD_ATTRIBUTE_TYPE_USERCREATED",
    "DTD_ATTRIBUTE_TYPE_USERCHANGED", "DTD_ATTRIBUTE_TYPE_DATECREATED", "DTD_ATTRIBUTE_TYPE_DATECHANGED",
    "DTD_ATTRIBUTE_TYPE_HYPERLINK"};

// The node's document, else the program's current document.
zcDocument* DocOf(zcNode* node)
{
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    return doc ? doc : zApp()->GetCurrentDoc();
}

bool IsTextLike(const zcNode* n) { return n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA); }

// Steps shared by both zMayAddChild forms: privilege, relation and count limit.
bool MayAddElementUnder(zcNode* parent, zcElement* elem)
{
    if (!parent || !elem || !parent->GetElement()) return false;
    if (!zUserCanEditEntries(nullptr)) return false;
    zcChildRelation rel;
    // An element that the parent does not list has no relation to test, so the superuser switch
    // alone decides.
    if (!parent->GetElement()->GetChildByID(elem->GetID(), rel))
        return zsSuperuserSettings::bAllowAddChildWithNoChildRelation;
    if (rel.eConstraint == CHILD_ZEROORMORE || rel.eConstraint == CHILD_ONEORMORE) return true;
    // Only the relations limited to one child get this far. The first child is accepted; with one
    // already present, a second needs the superuser switch.
    if (parent->GetNumChildrenOfElementType(elem->GetID()) == 0) return true;
    return zsSuperuserSettings::bAllowAddChildWithNoChildRelation;
}

void AddRequiredChildrenRun(zcNode* node, std::vector<zcElement*>& added, bool markChanged, zcDocument* doc);

void AddRequiredChildRun(zcNode* node, zcElement* elem, int kind, std::vector<zcElement*>& added,
                         bool markChanged, zcDocument* doc)
{
    if (!node || !elem || !doc) return;
    if (kind != CHILD_ONE && kind != CHILD_ONEORMORE) return;
    // The list covers the whole run, not just this parent: an element required in two branches is
    // added only in the branch reached first. This is also what ends a recursive definition.
    if (std::find(added.begin(), added.end(), elem) != added.end()) return;
    // A child already present satisfies the relation, and its own required children are not looked
    // at.
    if (node->GetNumChildrenOfElementType(elem->GetID()) > 0) return;
    zcNode* child = doc->AllocateElement(elem, true, false);
    if (!child) return;
    node->AddChildOrdered(child);
    // Listed before going deeper, so that the new child's descendants already see this element as
    // added.
    added.push_back(elem);
    AddRequiredChildrenRun(child, added, markChanged, doc);
    // Done after the recursion, so the deepest additions are announced first. The event is
    // triggered once for each child added, and not at all while the node is outside an entry.
    if (markChanged) {
        zNodeModified(doc, node, true, true);
        if (zcEntry* entry = zGetNodeEntry(node)) {
            entry->SetChanged(true, true);
            Evt_EntryChanged.Trigger(nullptr, entry);
        }
    }
}

void AddRequiredChildrenRun(zcNode* node, std::vector<zcElement*>& added, bool markChanged, zcDocument* doc)
{
    zcElement* elem = node ? node->GetElement() : nullptr;
    if (!elem) return;
    for (unsigned i = 0; i < elem->GetNumChildren(); ++i) {
        zcChildRelation rel = elem->GetChild(i);
        AddRequiredChildRun(node, rel.pElement, rel.eConstraint, added, markChanged, doc);
    }
}

}  // namespace

std::wstring zGetDTDChildRelationName(int kind)
{
    if (kind < 0 || kind > 3) return L"?";
    return g_LocEngine.FindTranslation(kRelationKeys[kind]);
}

std::wstring zGetAttrDefaultTypeString(int defaultType)
{
    if (defaultType < 0 || defaultType > 12) return L"?";
    return g_LocEngine.FindTranslation(kDefaultTypeKeys[defaultType]);
}

bool zMayAddChildNode(zcNode* parent, zcNode* child)
{
    if (!parent || !child) return false;
    if (parent->IsClass(NODE_TEXTNODE) || parent->IsClass(NODE_ERROR) || parent->IsClass(NODE_CDATA)) return false;
    // Text and CDATA are decided by the parent element's text permission and skip the relation and
    // count tests, which need a child element.
    if (IsTextLike(child))
        return parent->GetElement() && parent->GetElement()->AllowsPCDATA() && zUserCanEditEntries(nullptr);
    return MayAddElementUnder(parent, child->GetElement());
}

bool zMayAddChildElement(zcNode* parent, zcElement* elem) { return MayAddElementUnder(parent, elem); }

zcNode* AllocateElementHelper(zcElement* elem, zcDocument* doc)
{
    if (!elem || !doc) return nullptr;
    zcNode* node = doc->AllocateElement(elem, true, false);
    // The new node has not been placed under a parent here, so nothing is marked as changed;
    // placing it is the caller's step.
    if (node) AutoAddRequiredChildren(node, false, doc);
    return node;
}

zcNode* AllocateElementByIDHelper(moID elemID, zcDocument* doc)
{
    if (!doc) return nullptr;
    zcNode* node = doc->AllocateElementByID(elemID, true, false);
    if (node) AutoAddRequiredChildren(node, false, doc);
    return node;
}

void AutoAddRequiredChildren(zcNode* node, bool markChanged, zcDocument* doc)
{
    // Most elements require no child: nothing to do, and no list to make (this runs for every
    // node made).
    const zcElement* elem = node ? node->GetElement() : nullptr;
    bool required = false;
    // This must test the same two relations as AddRequiredChildRun, or required children would be
    // skipped by the early return.
    for (unsigned i = 0; elem && i < elem->GetNumChildren() && !required; ++i) {
        const zeChildRelationConstraint kind = elem->GetChild(i).eConstraint;
        required = kind == CHILD_ONE || kind == CHILD_ONEORMORE;
    }
    if (!required) return;
    // The starting element counts as present, so "A requires B requires A" adds one B and stops.
    std::vector<zcElement*> added;
    if (node && node->GetElement()) added.push_back(node->GetElement());
    AddRequiredChildrenRun(node, added, markChanged, doc ? doc : DocOf(node));
}

void AutoAddRequiredChild(zcNode* node, zcElement* elem, bool markChanged, zcDocument* doc)
{
    if (!node || !elem || !node->GetElement()) return;
    zcChildRelation rel;
    if (!node->GetElement()->GetChildByID(elem->GetID(), rel)) return;
    // The list starts empty here, unlike in AutoAddRequiredChildren. If A requires B and B
    // requires A, asking for B under an A adds the B and one A below it, then stops because B is
    // listed.
    std::vector<zcElement*> added;
    AddRequiredChildRun(node, elem, rel.eConstraint, added, markChanged, doc ? doc : DocOf(node));
}

std::vector<zcNode*> zElementOccurrences(zcDocument* doc, moID elemID)
{
    std::vector<zcNode*> nodes;
    if (zcNode* root = doc ? doc->GetDocumentRoot() : nullptr) {
        // A section is a child of the dictionary and nowhere else (no element may hold one): its
        // entries are not walked.
        if (zcDictionary* dict = doc->GetDictionary(); elemID == ELEMID_SECTION && dict && dict == root) {
            for (int i = 0; i < dict->GetNumChildren(); ++i)
                if (zcNode* child = dict->GetChild(i); child && child->GetElement() && child->GetElement()->GetID() == elemID)
                    nodes.push_back(child);
            return nodes;
        }
        // Tested separately because the search below covers descendants; adding the root first
        // keeps document order.
        if (root->GetElement() && root->GetElement()->GetID() == elemID) nodes.push_back(root);
        root->FindDescendantsOfElementType(elemID, nodes);
    }
    return nodes;
}

std::vector<zcEntry*> zEntriesOfNodes(const std::vector<zcNode*>& nodes)
{
    std::vector<zcEntry*> entries;
    std::unordered_set<zcEntry*> seen;
    // The set filters repeats while the vector keeps the order of first appearance: nodes in
    // entries X, Y, X give X, Y. Nodes outside any entry are passed over.
    for (zcNode* node : nodes)
        if (zcEntry* entry = zGetNodeEntry(node); entry && seen.insert(entry).second) entries.push_back(entry);
    return entries;
}

std::vector<zcEntry*> zCheckOutEntries(const std::vector<zcEntry*>& entries)
{
    std::vector<zcEntry*> refused;
    // A refusal does not end the loop, so the result names every refused entry; an empty result
    // means all were accepted.
    for (zcEntry* entry : entries)
        if (!zRequestModify(entry, true)) refused.push_back(entry);
    return refused;
}

zcAttribute* zAddAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, zeType dataType,
                           zeDefaultType defType, const wchar_t* defValue)
{
    if (!doc || !elem || !doc->GetDTD()) return nullptr;
    auto* attr = new zcAttribute(elem);
    attr->SetName(name ? name : L"");
    attr->SetType(dataType);
    attr->SetDefaultType(defType);
    attr->SetDefault(defValue ? defValue : L"");
    // On failure the attribute was never attached to the element, so it is still owned here and
    // has to be deleted.
    if (!zAddAttributeType(doc, elem, attr, -1, true)) {
        delete attr;
        return nullptr;
    }
    return attr;
}

bool zAddAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int index, bool assignID)
{
    // The attribute must have been made for this element; one with another owner is turned down
    // before anything is touched.
    if (!doc || !elem || !attr || !doc->GetDTD() || attr->GetOwnerElement() != elem) return false;
    std::vector<zcNode*> nodes = zElementOccurrences(doc, elem->GetID());
    const std::vector<zcEntry*> entries = zEntriesOfNodes(nodes);
    // Comes before the first change to the definition, so a single refusal leaves the element,
    // styles and nodes as they were.
    if (!zCheckOutEntries(entries).empty()) return false;
    zcDocumentWriteLock lock(doc);
    // Set before the attribute joins the element, so that it is never listed there without its new
    // ID.
    if (assignID) attr->SetID(doc->GetDTD()->AssignTypeID());
    // With 3 attributes, index 1 inserts, while -1 and 3 both append.
    if (index < 0 || index >= (int)elem->GetNumAttributes())
        elem->AddAttribute(attr);
    else
        elem->InsertAttribute(index, attr);
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* set = doc->GetStyleSet(i);
        // Each style set gets a style object of its own, so the sets can later differ for this
        // attribute.
        auto* style = new zcStyleAttribute(elem, attr);
        style->sBeforeO = L" ";
        style->sBetween = L", ";
        set->AddStyle(style);
        if (zcOrder* order = set->GetOrder()) order->AddElementOrderAttribute(elem, attr, true);
    }
    // A check-out may bring an entry back in new nodes; without one the nodes found are current.
    if (!entries.empty()) nodes = zElementOccurrences(doc, elem->GetID());
    // The position is read back from the attribute after insertion, because the index passed in
    // may have been -1 or past the end. The nodes' values have to line up with the element's
    // attribute list.
    for (zcNode* n : nodes) n->AttributeInserted(attr->GetAttributeIndex(), attr);
    Evt_ElementAttributesChanged.Trigger(nullptr, elem);
    // A new attribute type moves no node (a check-out's new nodes marked the caches themselves).
    zDTDStructureHasChanged(doc, true, nullptr, true);
    return true;
}

zcElement* zAddElement(zcDocument* doc, const wchar_t* name, bool notify)
{
    if (!doc || !doc->GetDTD() || !name) return nullptr;
    // An existing element is returned as it is: no new styles and no notification, so repeated
    // calls with one name are harmless to its settings.
    if (zcElement* existing = doc->GetDTD()->FindElementByName(name)) return existing;
    moID id = doc->GetDTD()->AssignTypeID();
    zcElement* elem = AddElement(doc, name, NODE_NODE, (int)id, 0, false, nullptr);
    if (!elem) return nullptr;
    // Styles are added before the structure change is announced, so listeners find the element
    // complete.
    zAddStyleElement(doc, elem, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L",");
    zDTDStructureHasChanged(doc, notify);
    return elem;
}

int GetParentID(zcDocument* doc, moID elemID)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd || elemID == ELEMID_SECTION || !dtd->GetElementByID(elemID)) return -1;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        zcChildRelation rel;
        // An element listed by several parents gives only the first in definition order, so this
        // is not the parent of a particular node.
        if (e && e->GetChildByID(elemID, rel)) return (int)e->GetID();
    }
    return -1;
}

int GetParentID(moID elemID) { return GetParentID(zApp()->GetCurrentDoc(), elemID); }
