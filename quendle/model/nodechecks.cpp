/*
 * Answers yes/no questions about a single node from its class, children, attributes and element
 * definition, changing nothing. The emptiness test is the deepest path: it goes through blank
 * text, then children, then attributes, where a value equal to its definition's default or kept as
 * bookkeeping is passed over. The other checks stand alone and keep no state between calls.
 */
#include "quendle/model/nodechecks.h"

#include <string>

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/nodeutil.h"
#include "quendle/model/references.h"
#include "quendle/text/strings.h"

namespace {

bool IsBlank(const std::wstring& text)
{
  // An empty text never enters the loop and so counts as blank.
  for (wchar_t c : text)
    if (!zIsWhitespace(c)) return false;
  return true;
}


bool EqualsDefault(const zcNode* node, const zcAttribute* attr)
{
  const wchar_t* def = attr->GetDefault();
  // Without a default there is nothing to equal, so any value held counts as the node's own.
  if (!def || !*def) return false;
  if (attr->GetType() == ATTR_NDATA) {
    int64_t n = 0;
    // A default that does not parse as a number equals no value.
    return zParseInt64(def, n) && n == node->GetAttributeI(attr);
  }
  return node->GetAttributeDeprecatedAsString(attr, L",") == def;
}

}  // namespace

bool zAttributeHasValue(const zcNode* node, const zcAttribute* attr, bool bIgnoreDefault)
{
  if (!node || !attr || !node->AttributeHasValue(attr)) return false;
  return !(bIgnoreDefault && EqualsDefault(node, attr));
}

bool NodeIsEmpty(const zcNode* node)
{
  if (!node) return false;
  if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA))
    return IsBlank(static_cast<const zcText*>(node)->GetText());
  if (node->IsClass(NODE_ERROR)) return IsBlank(static_cast<const zcErrorNode*>(node)->GetErrorText());
  // A reference node without entries is not yet empty: its children and attributes are still
  // checked below.
  if (node->IsKindOfClass(NODE_REFERENCES) && static_cast<const zcReferences*>(node)->GetNumRefEntries() > 0)
    return false;
  for (const zcNode* c : node->GetChildren()) {
    // An element child ends the test even when it is empty itself, so the recursion only enters
    // text, CDATA, error and other non-element children.
    if (c->IsElementNode() || !NodeIsEmpty(c)) return false;
  }
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    const zcAttribute* a = node->GetAttributeDescriptor((int)i);
    if (a && !zIsBookkeepingDefault(a->GetDefaultType()) && zAttributeHasValue(node, a, true)) return false;
  }
  return true;
}

bool zElementIsEmpty(const zcNode* node)
{
  return node && node->IsElementNode() && node->GetNumChildren() == 0;
}

bool zMayNotDelete(const zcNode* node)
{
  // Null answers true here, so a caller may not go on to delete it.
  return !node || !node->GetParent() || node->IsDocumentRoot() || node->IsKindOfClass(NODE_DICTIONARY) ||
         node->IsKindOfClass(NODE_SECTION);
}

bool zMayAddMoreChildren(const zcNode* node, moID childElemID)
{
  if (!node || !node->GetElement()) return false;
  zcChildRelation rel;
  if (!node->GetElement()->GetChildByID(childElemID, rel)) return false;
  // Only children of the asked type use up the limit; other constraints set none here.
  if (rel.eConstraint == CHILD_ONE || rel.eConstraint == CHILD_ZEROORONE)
    return !node->HaveChildrenOfElementType(childElemID);
  return true;
}

const wchar_t* GetDefDefinition(const zcNode* node)
{
  zcElement* elem = node ? node->GetElement() : nullptr;
  zcAttribute* attr = elem ? elem->FindAttributeByID(1) : nullptr;
  return attr ? node->GetAttributeS(attr) : nullptr;
}

bool zIsInlineNode(const zcNode* node)
{
  if (!node) return false;
  if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) return true;
  if (node->IsKindOfClass(NODE_ENTRY) || node->IsClass(NODE_SECTION) || node->IsClass(NODE_DICTIONARY)) return false;
  const zcNode* parent = node->GetParent();
  if (!parent) return false;
  // The node itself is no text or CDATA here, so a hit is a sibling; even a blank one counts.
  for (const zcNode* c : parent->GetChildren())
    if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) return true;
  return false;
}

bool zHasListItem(const zcNode* node, const zcAttrList* list, unsigned itemID, bool bByText)
{
  if (!node || !list) return false;
  const wchar_t* wanted = nullptr;
  if (bByText) {
    wanted = list->GetTextFromID(static_cast<int>(itemID));
    if (!wanted) return false;
  }
  const auto matches = [&](int held) {
    if (!bByText) return static_cast<unsigned>(held) == itemID;
    const wchar_t* text = list->GetTextFromID(held);
    // Compares characters, not pointers: if IDs 3 and 7 both read "red", asking for 7 finds a held
    // 3.
    return text && std::wstring(text) == wanted;
  };
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    const zcAttribute* a = node->GetAttributeDescriptor((int)i);
    if (!a || a->GetList() != list) continue;
    if (a->GetType() == ATTR_LIST) {
      // The value check keeps an unset attribute from matching through whatever ID is read for it.
      if (node->AttributeHasValue(a) && matches(static_cast<int>(node->GetAttributeListID(a)))) return true;
    } else if (a->GetType() == ATTR_LISTN || a->GetType() == ATTR_LISTNS) {
      for (int held : node->GetAttributeListN(a))
        if (matches(held)) return true;
    }
  }
  return false;
}

bool zIsBookkeepingDefault(zeDefaultType t)
{
  switch (t) {
    case ATTRDEF_FIXED:
    case ATTRDEF_AUTONUMBER:
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED: return true;
    // A kind not listed counts as content, so NodeIsEmpty keeps a node holding such a value.
    default: return false;
  }
}
