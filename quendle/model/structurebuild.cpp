#include "quendle/model/structurebuild.h"

#include <string>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"

zcElement* AddElement(zcDocument* doc, const wchar_t* name, int nodeClass, int id, int flags, bool bStyles,
                      zcDTD* dtd)
{
  if (!dtd) dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd || !name || !zIsXMLName(name) || id <= 0) return nullptr;
  if (nodeClass < NODE_NODE || nodeClass >= NODE_TEXTNODE) return nullptr;
  if (dtd->FindElementByName(name) || dtd->GetElementByID((moID)id)) return nullptr;
  auto* elem = new zcElement(dtd);
  elem->SetName(name);
  elem->SetClass(nodeClass);
  elem->SetID((moID)id);
  elem->SetFlags((unsigned)flags);
  if (!dtd->AddElement(elem)) return nullptr;  // freed by the definition
  if (bStyles && doc) {
    zAddStyleElement(doc, elem, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
      if (zcOrder* order = doc->GetOrderByIndex(i)) order->EnsureOrderElement(elem);
  }
  return elem;
}

zcAttribute* AddElementAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, zeType type,
                                 zeDefaultType defType, const wchar_t* defValue, int id, int flags, bool bOrder,
                                 bool bVisible)
{
  zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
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
  if ((moID)id >= dtd->GetNextTypeID()) dtd->SetNextTypeID((moID)id + 1);
  if (bOrder)
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
      if (zcOrder* order = doc->GetOrderByIndex(i)) order->AddElementOrderAttribute(elem, attr, bVisible);
  return attr;
}
