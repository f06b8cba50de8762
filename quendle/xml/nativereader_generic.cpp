// Files outside the native vocabulary. In generic mode every element of the file becomes a node
// and every element name an element type, the root element the dictionary node; the structure
// grows as the file is read. The declarations of such files (element content models and
// attribute lists, enumerations becoming lists) are read here for both modes.
#include <algorithm>

#include "quendle/model/dictionary.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"
#include "quendle/xml/nativereader_internal.h"
#include "quendle/xml/xmlshared.h"

namespace zdxml {

namespace {

constexpr int kMaxModelNesting = 64;

void ContentGroups(const std::wstring& text, std::vector<std::wstring>& leaves, int depth) {
  std::vector<std::wstring> groups;
  if (depth < kMaxModelNesting) {
    int level = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'(') {
        if (level == 0) {
          if (i > start) groups.push_back(text.substr(start, i - start));
          start = i + 1;
        }
        ++level;
      } else if (text[i] == L')' && level > 0) {
        if (--level == 0) {
          groups.push_back(text.substr(start, i - start));
          start = i + 1;
        }
      }
    }
    if (!groups.empty() && start < text.size()) {
      std::wstring tail = text.substr(start);
      if (tail != L"+" && tail != L"?" && tail != L"*") groups.push_back(tail);
    }
  }
  if (groups.empty()) {
    leaves.push_back(text);
    return;
  }
  for (const std::wstring& g : groups) ContentGroups(g, leaves, depth + 1);
}

// A name with its occurrence sign: "b*" is b, zero or more.
std::pair<std::wstring, zeChildRelationConstraint> WithOccurrence(std::wstring part) {
  part = zStrTrimmed(part);
  zeChildRelationConstraint c = CHILD_ONE;
  if (!part.empty()) {
    wchar_t last = part.back();
    if (last == L'*') c = CHILD_ZEROORMORE;
    else if (last == L'+') c = CHILD_ONEORMORE;
    else if (last == L'?') c = CHILD_ZEROORONE;
    if (c != CHILD_ONE) part.pop_back();
  }
  return {zStrTrimmed(part), c};
}

}  // namespace

std::vector<std::wstring> ParseContentModel(const std::wstring& model) {
  std::vector<std::wstring> leaves;
  ContentGroups(model, leaves, 0);
  return leaves;
}

std::vector<std::pair<std::wstring, zeChildRelationConstraint>> DeclaredChildren(const std::wstring& model, bool& pcdata) {
  std::vector<std::pair<std::wstring, zeChildRelationConstraint>> out;
  pcdata = false;
  if (model == L"EMPTY" || model == L"ANY") return out;
  auto choice = [&](const std::wstring& text) {
    pcdata = true;
    for (const std::wstring& p : zcStrTok::StrTokFast(text, L"|")) {
      std::wstring name = WithOccurrence(p).first;
      if (!name.empty()) out.push_back({name, CHILD_ZEROORMORE});
    }
  };
  if (zStrContainsW(model, L"#PCDATA")) {
    std::wstring rest;
    for (wchar_t c : zStrReplace(model, L"#PCDATA", L""))
      if (c != L'(' && c != L')') rest += c;
    choice(rest);
    return out;
  }
  for (const std::wstring& group : ParseContentModel(model)) {
    if (zStrContainsW(group, L"|")) {
      choice(group);
      continue;
    }
    for (const std::wstring& p : zcStrTok::StrTokFast(group, L",")) {
      auto child = WithOccurrence(p);
      if (!child.first.empty()) out.push_back(child);
    }
  }
  return out;
}

void zcNativeXMLReader::NonNativeElementDecl(const std::wstring& name, const std::wstring& model) {
  if (name.empty()) return;
  zcElement* decl = AddElementFromInstance(name, nullptr, nullptr, CHILD_ZEROORMORE);
  bool pcdata = false;
  auto children = DeclaredChildren(model, pcdata);
  if (decl && pcdata) zEnsureElementAllowsPCDATA(m_pDoc, decl);
  for (auto& [child, occ] : children) {
    if (!decl || !AddElementFromInstance(child, decl, nullptr, occ)) {
      Err(L"Error in DTD - element (" + child + L") is meant to have parent element(" + name +
          L") but no such parent element exists, so it will not be added");
      break;
    }
  }
}

zcAttribute* zcNativeXMLReader::NonNativeAttributeDecl(const std::wstring& eName, const std::wstring& aName,
                                               const std::wstring& type, zeDefaultType mode, const std::wstring& value) {
  zcDTD* dtd = DTD();
  zcElement* e = dtd->FindElementByName(eName.c_str());
  if (!e) {
    Err(L"Could not add attribute [" + aName + L"] as element [" + eName + L"] does not exist");
    return nullptr;
  }
  // An attribute type the document has already keeps its data type (its values are stored so).
  const bool existed = e->FindAttributeByName(aName.c_str()) != nullptr;
  zcAttribute* a = CreateAttribute(e, aName, mode, ATTR_CDATA);
  if (!a) return nullptr;
  // An enumeration, "(a|b)": the attribute picks one item of the list named element_attribute.
  if (!existed && type.size() >= 2 && type.front() == L'(' && type.back() == L')') {
    std::wstring listName = eName + L"_" + aName;
    zcAttrList* l = dtd->FindListByName(listName.c_str());
    if (!l) {
      l = new zcAttrList(listName.c_str());
      l->SetID(dtd->AssignListID());
      dtd->AddAttrListLoad(l);
    }
    for (const std::wstring& p : zcStrTok::StrTokFast(type.substr(1, type.size() - 2), L"|")) {
      std::wstring item = zStrTrimmed(p);
      if (!item.empty() && !l->FindByText(item.c_str())) l->AddListItem((int)dtd->AssignListID(), item.c_str(), true);
    }
    a->SetType(ATTR_LIST);
    a->SetList(l);
  }
  if (!value.empty() && !(a->GetDefault() && *a->GetDefault())) a->SetDefault(value.c_str());
  return a;
}

void zcNativeXMLReader::GenericStartElement(const std::wstring& name, AttrSpan a) {
  if (m_NodeStack.size() >= kMaxNodeDepth) {
    Err(L"Error, elements nested deeper than " + std::to_wstring(kMaxNodeDepth) + L" levels, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  OpenNode* parent = m_NodeStack.empty() ? nullptr : &m_NodeStack.back();
  if (!parent && m_pDictionary) return;  // nothing outside the root element
  zcNode* parentNode = parent ? parent->pNode : nullptr;
  zcElement* pe = parentNode ? parentNode->GetElement() : nullptr;
  zcElement* e = AddElementFromInstance(name, pe, parentNode, CHILD_ZEROORMORE, parent ? &parent->nOrderPos : nullptr);
  if (!e) {
    Err(L"Error, unable to locate '" + name + L"' node element, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  // Attributes in name order; "id" is an ordinary attribute here. Of two attributes with one
  // name (an alias and the name itself) the later in the file wins. Sorted by name, then by place
  // in the file (the values lie in one array, in file order).
  const size_t n = a.size();
  auto& named = m_aNamedValueBuf;
  if (named.size() < n) named.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& [k, v] = a[i];
    named[i].first.assign(AttrNameFromXML(k, m_sAttrNameBuf));
    named[i].second = &v;
  }
  std::sort(named.begin(), named.begin() + (std::ptrdiff_t)n);
  auto& values = m_aValueBuf;
  values.clear();
  for (size_t i = 0; i < n; ++i) {
    if (i + 1 < n && named[i + 1].first == named[i].first) continue;
    if (zcAttribute* at = CreateAttribute(e, named[i].first, ATTRDEF_IMPLIED, ATTR_CDATA)) values.push_back({at, named[i].second});
  }
  zcNode* node = nullptr;
  if (parentNode) {
    node = m_pDoc->AllocateElement(e, true, false);
  } else {
    if (e->GetClass() != NODE_DICTIONARY) {
      // The root was declared after another element: it takes the dictionary type's identity.
      zcDTD* dtd = DTD();
      if (zcElement* first = dtd->GetElementByID(ELEMID_DICTIONARY); first && first != e) {
        moID id = dtd->AssignTypeID();
        while (dtd->GetElementByID(id)) id = dtd->AssignTypeID();
        first->SetID(id);
        first->SetClass(NODE_NODE);
      }
      e->SetID(ELEMID_DICTIONARY);
      e->SetClass(NODE_DICTIONARY);
    }
    auto* d = static_cast<zcDictionary*>(m_pDoc->AllocateElement(e, true, true));
    if (!d || !d->IsKindOfClass(NODE_DICTIONARY)) {
      zDeleteTree(d);
      Err(L"Error, unable to make the root element '" + name + L"' the dictionary, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    m_pDoc->GetProperties()->SetString(L"Document", L"Type", L"XML");
    m_pDoc->SetDictionary(d);
    d->SetDoc(m_pDoc);
    m_pDoc->CreateXMLPredefinedEntities();
    m_pDictionary = d;
    node = d;
  }
  if (!node) {
    Err(L"Error, unable to allocate a '" + name + L"' node, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  for (auto& [at, v] : values) SetAttributeFromText(node, at, *v);
  if (parentNode) parentNode->AddChildLast(node);
  m_NodeStack.push_back({node, false, m_nDepth});
  ++m_nEntries;
}

void zcNativeXMLReader::GenericEndElement() {
  if (!m_NodeStack.empty() && m_NodeStack.back().nDepth == m_nDepth) m_NodeStack.pop_back();
}

}  // namespace zdxml
