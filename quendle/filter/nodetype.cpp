/*
 * Reduces a node to its class and element, so that kinds of node can be compared, ordered and
 * named. Both constructors prefer the element's own class, so a differing class passed with an
 * element has no effect.
 */
#include "quendle/filter/nodetype.h"

#include <functional>

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/strings.h"

zcNodeTypeDescriptor::zcNodeTypeDescriptor(const zcNode* node) {
  if (!node) return;
  m_pElement = node->GetElement();
  m_nClass = m_pElement ? m_pElement->GetClass() : node->GetClassType();
}

zcNodeTypeDescriptor::zcNodeTypeDescriptor(int nodeClass, zcElement* elem)
    : m_nClass(elem ? elem->GetClass() : nodeClass), m_pElement(elem) {}

bool zcNodeTypeDescriptor::Matches(const zcNode* node) const {
  return IsAny() || (node && zcNodeTypeDescriptor(node) == *this);
}

bool zcNodeTypeDescriptor::operator<(const zcNodeTypeDescriptor& o) const {
  if (m_nClass != o.m_nClass) return m_nClass < o.m_nClass;
  // std::less orders unrelated pointers reliably, which a plain < does not promise. The order
  // follows addresses and can differ between runs.
  return std::less<zcElement*>()(m_pElement, o.m_pElement);
}

std::wstring zNodeTypeDescriptorAsString(int nodeClass, const zcElement* elem) {
  if (elem) return elem->GetName();
  switch (nodeClass) {
    case -1: return L"*";
    case NODE_TEXTNODE: return L"#text";
    case NODE_CDATA: return L"#cdata-section";
    case NODE_ERROR: return L"#error";
    default: return L"class " + zIntToString(nodeClass);
  }
}
