/*
 * Converts the stored values of one attribute when its data type changes, and counts beforehand
 * how many the new type would drop. Both public functions gather the nodes of the element type
 * from the document root and address the value by the attribute's index. The change keeps a fixed
 * order: attach the list, convert node by node, set the new type, then mark the touched entries.
 */
#include "quendle/model/attrtypechange.h"

#include <algorithm>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

namespace {

bool IsListType(zeType t)
{
  return t == ATTR_LIST || t == ATTR_LISTN || t == ATTR_LISTNS;
}

bool IsKnownType(zeType t)
{
  return t == ATTR_CDATA || t == ATTR_NDATA || IsListType(t) || t == ATTR_LUASCRIPT;
}

std::vector<zcNode*> NodesOf(zcDocument* doc, const zcElement* elem)
{
  std::vector<zcNode*> nodes;
  if (zcNode* root = doc->GetDocumentRoot()) root->FindDescendantsOfElementType(elem->GetID(), nodes);
  return nodes;
}

}  // namespace

int zCountValuesLostByTypeChange(zcDocument* doc, zcElement* elem, zcAttribute* attr, zeType newType,
                                 const zcAttrList* list)
{
  if (!doc || !elem || !attr || attr->GetOwnerElement() != elem || attr->GetType() == newType) return 0;
  const int index = attr->GetAttributeIndex();
  int lost = 0;
  for (zcNode* node : NodesOf(doc, elem))
    if (!node->CanHoldAttributeValueAs(index, newType, list)) ++lost;
  return lost;
}

bool zChangeAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, zeType newType,
                          const wchar_t* listName, std::vector<zcEntry*>* changed)
{
  if (!doc || !doc->GetDTD() || !elem || !attr || attr->GetOwnerElement() != elem || !IsKnownType(newType))
    return false;
  if (attr->GetType() == newType) return true;
  zcAttrList* list = attr->GetList();
  // An unknown list name gives null here, so the next check refuses before anything has been
  // altered.
  if (IsListType(newType) && !attr->IsListType() && listName && *listName)
    list = doc->GetDTD()->FindListByName(listName);
  if (IsListType(newType) && !list) return false;
  // The list must be in place while the values are written in the new form; a list-typed value
  // is read with the list it already has.
  attr->SetList(list);
  const int index = attr->GetAttributeIndex();
  std::vector<zcEntry*> entries;
  for (zcNode* node : NodesOf(doc, elem)) {
    // Asked before the conversion, which may drop the value: an entry that loses its value must
    // still be marked.
    const bool hadValue = node->AttributeHasValue(attr);
    node->ChangeAttributeType(index, newType, attr->GetDefaultType(), attr->GetDefault());
    zcEntry* entry = hadValue ? zGetNodeEntry(node) : nullptr;
    // Several nodes can share one entry; it is listed once.
    if (entry && std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
  // Set after the loop, so that the attribute still names the old type during conversion.
  attr->SetType(newType);
  for (zcEntry* entry : entries) entry->SetChanged(true, false);
  if (changed) *changed = std::move(entries);
  return true;
}
