/*
 * Reads and writes the text of a node's date-changed attribute as a zcDateTime. Both directions
 * first check that the attribute belongs to the node's element, so a foreign attribute is neither
 * read nor set.
 */
#include "quendle/model/tracking.h"

#include <string>

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

namespace {

bool OfNode(const zcNode* node, const zcAttribute* attr)
{
  const zcElement* elem = node ? node->GetElement() : nullptr;
  if (!elem || !attr) return false;
  // Compared by address, so a like-named attribute of another element does not match.
  for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
    if (elem->GetAttribute(i) == attr) return true;
  return false;
}

const zcAttribute* FirstDateChanged(const zcNode* node)
{
  const zcElement* elem = node ? node->GetElement() : nullptr;
  // Testing elem in the loop condition also covers a null node.
  for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i)
    if (elem->GetAttribute(i)->GetDefaultType() == ATTRDEF_DATECHANGED) return elem->GetAttribute(i);
  return nullptr;
}

}  // namespace

zcDateTime zGetChangedTimestampAttr(const zcNode* node, const zcAttribute* attr)
{
  if (!OfNode(node, attr)) return zcDateTime();
  const wchar_t* text = node->GetAttributeS(attr);
  return text ? zStrToDateTime(text) : zcDateTime();
}

bool zSetChangedTimestampAttr(zcNode* node, const zcAttribute* attr, const zcDateTime& time)
{
  if (!OfNode(node, attr)) return false;
  const std::wstring text = time.IsValid() ? time.FormatISOCombined(L' ') : std::wstring();
  node->SetAttributeS(attr, text.c_str());
  return true;
}

bool zSetChangedTimestamp(zcNode* node, const zcDateTime& time)
{
  const zcAttribute* attr = FirstDateChanged(node);
  // Without such an attribute the null stops here and nothing is written.
  return attr && zSetChangedTimestampAttr(node, attr, time);
}
