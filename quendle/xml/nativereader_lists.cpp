// Attribute lists with their items and label sets, and the cross-reference types and their
// label sets, from the dtd block.
#include "quendle/text/strings.h"
#include "quendle/xml/nativereader_internal.h"

namespace zdxml {

// Builds the attribute lists, their label sets and the cross-reference types from a flat run of
// elements. An element names no parent, so dtdlist, listlabelset and xreflabelset each leave a
// current pointer, and the items and labels that follow are added through it; a container
// therefore has to come before its contents. A refusal is pushed to the error list by Err and ends
// the call, and the parse goes on with the next element.
void zcNativeXMLReader::ListElement(const std::wstring& name, AttrSpan a) {
  zcDTD* dtd = DTD();
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  std::wstring id, nm;
  if (name == L"dtdlist") {
    if (!get(m_sIDAttributeName.c_str(), id)) return Err(L"dtdlist with no id, not added.");
    if (!get(L"name", nm)) return Err(L"dtdlist with no name, not added.");
    // A list the document already has under this name is reused and the file's ID is not looked
    // at, so the items that follow extend that list. When a new list is refused for its ID, the
    // pointer stays null and its items are refused too.
    m_pCurrentList = dtd->FindListByName(nm.c_str());
    if (!m_pCurrentList) {
      int64_t v;
      if (!zParseInt64(id, v) || v < 0 || dtd->FindListByID((moID)v)) return Err(L"dtdlist with invalid id #, not added.");
      m_pCurrentList = new zcAttrList(nm.c_str());
      m_pCurrentList->SetID((moID)v);
      dtd->AddAttrListLoad(m_pCurrentList);
      // Keeps the next free ID above those read: a list with ID 7 while the counter is at 5 moves
      // it to 8. Item IDs below raise the same counter.
      if ((moID)v >= dtd->GetNextListID()) dtd->SetNextListID((moID)v + 1);
    }
    // Attributes that named this list before it was read get it now. Erasing moves the next pair
    // into slot i, so i advances only when nothing was erased.
    for (size_t i = 0; i < m_aPendingListRefs.size();) {
      if (m_aPendingListRefs[i].second == nm) {
        m_aPendingListRefs[i].first->SetList(m_pCurrentList);
        m_aPendingListRefs.erase(m_aPendingListRefs.begin() + (long)i);
      } else ++i;
    }
  } else if (name == L"dtdlistitem") {
    if (!m_pCurrentList) return Err(L"dtdlistitem with no dtdlist specified, not added.");
    if (!get(m_sIDAttributeName.c_str(), id)) return Err(L"dtdlistitem with no id, not added.");
    if (!get(L"name", nm)) return Err(L"dtdlistitem with no name, not added.");
    int64_t v;
    if (!zParseInt64(id, v) || v <= 0) return Err(L"dtdlistitem: Invalid list item ID (" + id + L"," + nm + L")");
    // An ID the list already holds keeps its first name, without a message.
    if (m_pCurrentList->GetIndexFromID((int)v) >= 0) return;
    m_pCurrentList->AddListItem((int)v, nm.c_str(), true);
    if ((moID)v >= dtd->GetNextListID()) dtd->SetNextListID((moID)v + 1);
  } else if (name == L"listlabelset") {
    if (!m_pCurrentList) return Err(L"listlabelset with no dtdlist specified, not added.");
    if (!get(L"name", nm)) return Err(L"listlabelset with no name, not added.");
    m_pCurrentLabelSet = new zcLabelSet;
    // The set joins the list while still empty; listlabel elements fill it afterwards.
    m_pCurrentLabelSet->SetName(nm.c_str());
    m_pCurrentList->AddLabelSetLoad(m_pCurrentLabelSet);
  } else if (name == L"listlabel") {
    if (!m_pCurrentLabelSet) return Err(L"listlabel with no listlabelset specified, not added.");
    if (!get(L"listitemid", id)) return Err(L"listlabel with no listitemid, not added.");
    if (!get(L"name", nm)) return Err(L"listlabel with no name, not added.");
    int64_t v;
    if (!zParseInt64(id, v)) return Err(L"listlabel: Invalid list item ID (" + id + L"," + nm + L")");
    // Unlike list items, a repeated label replaces the earlier one, so the last name read stands.
    if (m_pCurrentLabelSet->GetIndexFromID((unsigned)v) >= 0) m_pCurrentLabelSet->RemoveLabel((unsigned)v);
    m_pCurrentLabelSet->AddLabel((unsigned)v, nm.c_str());
  } else if (name == L"xreftype") {
    if (!get(m_sIDAttributeName.c_str(), id)) return Err(L"cross reference type with no id specified, not added.");
    if (!get(L"name", nm)) return Err(L"cross reference type with no name specified, not added.");
    int64_t v;
    if (!zParseInt64(id, v)) return Err(L"xreftype: Invalid type ID (" + id + L"," + nm + L")");
    // A type ID the document already has is renamed rather than added twice.
    if (zcRefType* t = dtd->GetCrossRefTypeByID((unsigned)v)) t->SetName(nm.c_str());
    else dtd->AddCrossRefType(new zcRefType((int)v, nm.c_str()));
  } else if (name == L"xreflabelset") {
    m_pCurrentRefLabelSet = new zcRefLabelSet;
    if (!get(L"name", nm)) {
      Err(L"Warning: cross reference labelset with no name specified, not added.");
      nm = L"unnamed";
    }
    m_pCurrentRefLabelSet->SetName(nm.c_str());
    dtd->AddRefLabelSet(m_pCurrentRefLabelSet);
  } else if (name == L"xreflabel") {
    std::wstring s, p;
    if (!m_pCurrentRefLabelSet) return Err(L"cross reference label with no label set specified, not added.");
    if (!get(L"xreftypeid", id)) return Err(L"cross reference label with no type id specified, not added.");
    if (!get(L"labels", s)) return Err(L"cross reference label with no labels specified, not added.");
    if (!get(L"labelp", p)) return Err(L"cross reference label with no labelp specified, not added.");
    int64_t v;
    if (!zParseInt64(id, v)) return Err(L"xreflabel: Invalid type ID (" + id + L"," + s + L"," + p + L")");
    m_pCurrentRefLabelSet->AddLabel((int)v, s.c_str(), p.c_str());
  }
}

}  // namespace zdxml
