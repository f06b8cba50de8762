/*
 * Grows a document's structure definition one type or relation at a time and keeps the style sets
 * in step with it. The Add functions take IDs chosen by the caller and refuse a clash, while
 * zFindOrAddElement and zCreateAttribute return an existing type of the same name and otherwise
 * draw a free ID. Both kinds test their arguments before they allocate, then fill in the new type
 * and hand it to the definition or element. Element types have to exist before attributes or child
 * relations can be added to them. Output orders are reached through the document's style sets, so
 * a new type needs an item in each of them.
 */
#include "quendle/model/structurebuild.h"

#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"

// An explicit dtd wins over the document's own, so a definition can be built with no document at
// all; the style step is then skipped even when bStyles is set.
zcElement* AddElement(zcDocument* doc, const wchar_t* name, int nodeClass, int id, int flags, bool bStyles,
                      zcDTD* dtd)
{
  if (!dtd) dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd || !name || !zIsXMLName(name) || id <= 0) return nullptr;
  // The upper bound is exclusive: NODE_TEXTNODE itself and the classes numbered above it are
  // refused.
  if (nodeClass < NODE_NODE || nodeClass >= NODE_TEXTNODE) return nullptr;
  if (dtd->FindElementByName(name) || dtd->GetElementByID((moID)id)) return nullptr;
  // The ID, name and class are set before the element is handed over, so the definition receives a
  // complete type.
  auto* elem = new zcElement(dtd);
  elem->SetName(name);
  elem->SetClass(nodeClass);
  elem->SetID((moID)id);
  elem->SetFlags((unsigned)flags);
  if (!dtd->AddElement(elem)) return nullptr;  // freed by the definition
  if (bStyles && doc) {
    zAddStyleElement(doc, elem, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    // Each output order is asked to ensure an item, and a style set without an order is passed
    // over.
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
      if (zcOrder* order = doc->GetOrderByIndex(i)) order->EnsureOrderElement(elem);
  }
  return elem;
}

// Unlike AddElement, this works only on the document's own definition, because the output orders
// it extends belong to that same document.
zcAttribute* AddElementAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, zeType type,
                                 zeDefaultType defType, const wchar_t* defValue, int id, int flags, bool bOrder,
                                 bool bVisible)
{
  zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  // Having the right definition as owner is not enough: the element must also be found there by
  // its ID, which keeps out a type that was created but not added.
  if (!dtd || !elem || elem->GetDTD() != dtd || !dtd->GetElementByID(elem->GetID())) return nullptr;
  if (!name || !zIsXMLName(name) || id <= 0) return nullptr;
  if (type < ATTR_CDATA || type >= ATTR_MAX || defType < ATTRDEF_VALUE || defType >= ATTRDEF_MAX) return nullptr;
  if (elem->FindAttributeByName(name) || elem->FindAttributeByID((moID)id)) return nullptr;
  auto* attr = new zcAttribute(elem);
  attr->SetName(name);
  attr->SetType(type);
  attr->SetDefaultType(defType);
  attr->SetDefault(defValue ? defValue : L"");
  attr->SetID((moID)id);
  attr->SetFlags((unsigned)flags);
  elem->AddAttribute(attr);
  // Keeps later automatic IDs clear of this one. With a next ID of 12, adding ID 40 raises it to
  // 41, while adding ID 5 leaves it at 12.
  if ((moID)id >= dtd->GetNextTypeID()) dtd->SetNextTypeID((moID)id + 1);
  if (bOrder)
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
      if (zcOrder* order = doc->GetOrderByIndex(i)) order->AddElementOrderAttribute(elem, attr, bVisible);
  return attr;
}

// Links two existing types and creates neither, so both must have been added to the definition
// first.
bool AddElementChild(zcDocument* doc, zcElement* parent, zcElement* child, zeChildRelationConstraint c, int flags)
{
  zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd || !parent || !child || flags < 0) return false;
  if (c < CHILD_ONE || c > CHILD_ZEROORONE) return false;
  // Comparing the pointers, not just the IDs, rejects a type of another definition that happens to
  // carry the same ID.
  if (dtd->GetElementByID(parent->GetID()) != parent || dtd->GetElementByID(child->GetID()) != child) return false;
  if (parent->GetChildIndexByID(child->GetID()) >= 0) return false;
  parent->AddChildElement(child, c, flags);
  return true;
}

// Looks up the list before it creates the attribute, so an unknown list name leaves no half-made
// attribute on the element. The remaining checks are those of AddElementAttribute, and the list is
// attached once that has succeeded.
zcAttribute* AddElementListAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, const wchar_t* listName,
                                     zeType type, zeDefaultType defType, const wchar_t* defValue, int id, int flags,
                                     bool bOrder, bool bVisible)
{
  zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd || !listName || !*listName) return nullptr;
  if (type != ATTR_LIST && type != ATTR_LISTN && type != ATTR_LISTNS) return nullptr;
  zcAttrList* list = dtd->FindListByName(listName);
  if (!list) return nullptr;
  zcAttribute* attr = AddElementAttribute(doc, elem, name, type, defType, defValue, id, flags, bOrder, bVisible);
  if (attr) attr->SetList(list);
  return attr;
}

zcElement* zFindOrAddElement(zcDocument* doc, const std::wstring& name, const std::wstring& between, moID id,
                             int nodeClass, bool* created)
{
  if (created) *created = false;
  zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd || name.empty()) return nullptr;
  // An existing type is returned as it stands: id, nodeClass and between are ignored, and the XML
  // name test below applies to new types alone.
  if (zcElement* e = dtd->FindElementByName(name.c_str())) return e;
  if (!zIsXMLName(name)) return nullptr;
  // A taken ID is no error here; zero sends the code on to the automatic choice.
  if (id && dtd->GetElementByID(id)) id = 0;
  // The first type overrides what the caller asked for: even with id 7 and NODE_NODE it gets
  // ELEMID_DICTIONARY and NODE_DICTIONARY. An ID drawn here is not given to the type.
  if (dtd->GetNumElements() == 0) {
    if (!id) dtd->AssignTypeID();
    id = ELEMID_DICTIONARY;
    nodeClass = NODE_DICTIONARY;
  } else if (!id) {
    id = dtd->AssignTypeID();
    while (dtd->GetElementByID(id)) id = dtd->AssignTypeID();
  }
  auto* e = new zcElement(dtd);
  e->SetID(id);
  e->SetName(name.c_str());
  e->SetClass(nodeClass);
  if (!dtd->AddElementLoad(e)) return nullptr;
  zAddStyleElement(doc, e, L"", -1.0f, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", between.c_str());
  if (created) *created = true;
  return e;
}

zcAttribute* zCreateAttribute(zcDocument* doc, zcElement* elem, const std::wstring& name, zeDefaultType defType,
                              zeType type, const std::wstring& defaultValue)
{
  zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd || !elem || name.empty()) return nullptr;
  if (zcAttribute* a = elem->FindAttributeByName(name.c_str())) return a;
  // Other characters that XML forbids in names pass, so this test is looser than the zIsXMLName
  // test used for elements.
  for (wchar_t c : name)
    if ((unsigned)c < 0x20) return nullptr;
  auto* a = new zcAttribute(elem);
  // Attribute IDs have to be unique within their element, so drawing goes on until this element
  // has no attribute with that ID.
  moID id = dtd->AssignTypeID();
  while (elem->FindAttributeByID(id)) id = dtd->AssignTypeID();
  a->SetID(id);
  a->SetName(name.c_str());
  a->SetType(type);
  a->SetDefaultType(defType);
  if (!defaultValue.empty()) a->SetDefault(defaultValue.c_str());
  elem->AddAttribute(a);
  // A document that has no dictionary yet has no nodes to update, and the new type alone is
  // enough.
  if (zcDictionary* d = doc->GetDictionary()) {
    // The nodes are gathered first and told afterwards, so the search is over before any node
    // changes. The dictionary node is tested separately, ahead of the search for its descendants.
    std::vector<zcNode*> nodes;
    if (d->GetElement() == elem) nodes.push_back(d);
    d->FindDescendantsOfElementType(elem->GetID(), nodes);
    for (zcNode* n : nodes) n->AttributeAdded(a);
  }
  return a;
}

void zEnsureElementAllowsPCDATA(zcDocument* doc, zcElement* elem)
{
  if (!elem || elem->AllowsPCDATA()) return;
  // The flag is set even without a document; only the output order items need one.
  elem->SetAllowPCDATA(true);
  if (!doc) return;
  for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
    if (zcOrder* o = doc->GetStyleSet(i)->GetOrder()) o->AddElementOrderPCDATA(elem, true);
}
