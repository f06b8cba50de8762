// Reader of the native XML vocabulary: a SAX handler that builds the structure definition from
// the declarations and the dtd block, the style sets, and the entries, then resolves the
// cross-references once the whole file is read.
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/xmlshared.h"

using namespace xercesc;

namespace {

// Caps that keep hostile files from exhausting memory or the stack.
constexpr XMLSize_t kEntityExpansionLimit = 10000;
constexpr size_t kMaxNodeDepth = 256;

std::once_flag g_XercesInit;
bool g_bXercesOk = false;
std::wstring g_sXercesError;

std::wstring W(const XMLCh* s) {
  std::wstring out;
  if (!s) return out;
  for (; *s; ++s) {
    char16_t c = *s;
    if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
      out += (wchar_t)(0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00));
      ++s;
    } else out += (wchar_t)c;
  }
  return out;
}

std::wstring W(const XMLCh* s, XMLSize_t n) {
  std::u16string tmp(s, s + n);
  return W(tmp.c_str());
}

std::u16string U16(const std::wstring& s) {
  std::u16string out;
  for (wchar_t c : s) {
    unsigned u = (unsigned)c;
    if (u >= 0x10000) {
      u -= 0x10000;
      out += (char16_t)(0xD800 + (u >> 10));
      out += (char16_t)(0xDC00 + (u & 0x3FF));
    } else out += (char16_t)u;
  }
  return out;
}

// Decimal number of the whole text (leading blanks and a sign allowed).
bool ParseIntStrict(const std::wstring& t, long& v) {
  if (t.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  v = std::wcstol(t.c_str(), &end, 10);
  return end && *end == 0 && end != t.c_str() && errno == 0;
}
// The number the leading part reads as, 0 without leading digits.
long ParseIntLoose(const std::wstring& t) {
  long v = std::wcstol(t.c_str(), nullptr, 10);
  return v;
}

bool Contains(const std::wstring& s, const wchar_t* w) { return s.find(w) != std::wstring::npos; }

std::vector<std::wstring> Split(const std::wstring& s, const std::wstring& sep) {
  std::vector<std::wstring> out;
  size_t pos = 0;
  for (;;) {
    size_t hit = s.find(sep, pos);
    out.push_back(s.substr(pos, hit == std::wstring::npos ? std::wstring::npos : hit - pos));
    if (hit == std::wstring::npos) break;
    pos = hit + sep.size();
  }
  return out;
}

// Splits at commas, keeping commas inside &quot;...&quot; pairs (the quote marker is dropped).
std::vector<std::wstring> SplitQuoted(const std::wstring& s) {
  std::vector<std::wstring> out;
  std::wstring cur;
  bool quoted = false;
  const std::wstring q = L"&quot;";
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, q.size(), q) == 0) {
      quoted = !quoted;
      i += q.size();
      continue;
    }
    if (s[i] == L',' && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else cur += s[i];
    ++i;
  }
  out.push_back(cur);
  return out;
}

std::wstring Trim(const std::wstring& s) {
  size_t a = s.find_first_not_of(L" \t\r\n"), b = s.find_last_not_of(L" \t\r\n");
  return a == std::wstring::npos ? L"" : s.substr(a, b - a + 1);
}

moID FixedElementID(const std::wstring& n) {
  if (n == L"Sense" || n == L"Acepción") return ELEMID_SENSE;
  if (n == L"Subentry" || n == L"Combination" || n == L"Sublema") return ELEMID_SUBENTRY;
  if (n == L"TE") return ELEMID_TE;
  if (n == L"Example" || n == L"Ejemplo") return ELEMID_EXAMPLE;
  if (n == L"Definition" || n == L"Definición") return ELEMID_DEFINITION;
  return 0;
}

struct OpenNode {
  zcNode* pNode;
  std::wstring sElementName;
};
struct RefTarget {
  long nSenseID = -1;
  std::wstring sTarget, sSenses;
  long nHomonym = -1;
  zcLanguage* pLanguage = nullptr;
};
struct RefLemma {
  long nLemmaID = -1;
  std::wstring sType;
  std::vector<RefTarget> aTargets;
};
struct RefList {
  zcReferences* pNode;
  std::vector<RefLemma> lemmalist;
};
struct SpecialDef {
  long nSection = -1, nType = -1;
  std::wstring sElement, sAttribute;
};
struct TypeInfo {
  std::wstring name;
  long id = 0, cls = 0, flags = 0;
  struct A {
    std::wstring name;
    long id, flags;
  };
  std::vector<A> attrs;
  struct C {
    std::wstring name;
    long occ, flags;
  };
  std::vector<C> children;
};

class Cancelled {};

// An entity resolver that opens nothing: every external entity or DTD becomes empty text and a
// load error.
class RefusingResolver : public EntityResolver {
public:
  explicit RefusingResolver(std::vector<std::wstring>* errors) : m_pErrors(errors) {}
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
    m_pErrors->push_back(L"External entity or DTD refused (not read): " + W(systemId));
    static const XMLByte empty[1] = {0};
    return new MemBufInputSource(empty, 0, "refused", false);
  }

private:
  std::vector<std::wstring>* m_pErrors;
};

class Reader : public DefaultHandler {
public:
  Reader(const zsNativeXMLReadRequest& r)
      : m_pDoc(r.pDoc), m_Mode(r.eMode), m_Settings(r.settings), m_pProgress(r.pProgress), m_pErrors(r.pErrors) {
    m_bFullLoad = m_Mode != zeNativeXMLMode::Merge;
  }

  int Run(InputSource& src, int64_t totalBytes);

  // ---- SAX callbacks
  void startDTD(const XMLCh* const name, const XMLCh* const, const XMLCh* const systemId) override {
    if (W(name) == L"zedralexicon") m_bNative = true;
    if (systemId && *systemId) Err(L"External DTD refused (not read): " + W(systemId));
  }
  void skippedEntity(const XMLCh* const name) override {
    Err(L"Entity not expanded (its declaration was not read): &" + W(name) + L";");
  }
  void comment(const XMLCh* const chars, const XMLSize_t length) override;
  void elementDecl(const XMLCh* const name, const XMLCh* const model) override;
  void attributeDecl(const XMLCh* const eName, const XMLCh* const aName, const XMLCh* const type,
                     const XMLCh* const mode, const XMLCh* const value) override;
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override;
  void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                    const Attributes& attrs) override;
  void endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void startCDATA() override {
    FlushText();
    m_bInCDATA = true;
  }
  void FlushText();
  zcNode* m_pPendingParent = nullptr;
  std::wstring m_sPendingText;
  uint64_t m_nDelivered = 0;
  void endCDATA() override { m_bInCDATA = false; }
  void endDocument() override;
  void warning(const SAXParseException& e) override { Report(L"Warning", e); }
  void error(const SAXParseException& e) override {
    Report(L"Error", e);
    // The scanner only reports a passed expansion limit and would go on expanding.
    if (W(e.getMessage()).find(L"entity expansions") != std::wstring::npos) {
      Err(L"Fatal error: too many entity expansions, the file is refused");
      throw Cancelled();
    }
  }
  void startEntity(const XMLCh* const) override {
    if (++m_nExpansions > kEntityExpansionLimit) {
      Err(L"Fatal error: too many entity expansions, the file is refused");
      throw Cancelled();
    }
  }
  XMLSize_t m_nExpansions = 0;
  void fatalError(const SAXParseException& e) override {
    Report(L"Fatal error", e);
    m_bAbandoned = true;
    m_bFatal = true;
  }

  bool m_bFatal = false;
  bool m_bAbandoned = false;
  SAX2XMLReader* m_pReader = nullptr;
  int64_t m_nTotalBytes = 0;

private:
  using AttrPairs = std::vector<std::pair<std::wstring, std::wstring>>;

  void Err(const std::wstring& s) { m_pErrors->push_back(s); }
  void Report(const wchar_t* kind, const SAXParseException& e) {
    wchar_t buf[96];
    swprintf(buf, 96, L" at line %lld , column %lld : ", (long long)e.getLineNumber(), (long long)e.getColumnNumber());
    Err(std::wstring(kind) + L" in file " + W(e.getSystemId()) + buf + W(e.getMessage()));
  }
  zcDTD* DTD() const { return m_pDoc->GetDTD(); }

  // structure helpers
  zcElement* AddElementFromInstance(const std::wstring& child, zcElement* parent, zcNode* instance,
                                    zeChildRelationConstraint c);
  zcAttribute* CreateAttribute(zcElement* e, const std::wstring& name, zeDefaultType def, zeType type);
  void AppendToOrders(zcElement* parent, zcElement* child);
  void SetAttributeFromText(zcNode* node, const std::wstring& name, const std::wstring& value);
  bool ParseXMLBool(const std::wstring& t);
  void ApplyTypeInfos();
  void CheckProgress();

  // element handlers
  void DTDElement(const std::wstring& name, const AttrPairs& a);
  void StyleElement(const std::wstring& name, const AttrPairs& a);
  void BlockElement(const std::wstring& name, const AttrPairs& a);
  void DictionaryElement(const std::wstring& name, const AttrPairs& a);
  void SectionElement(const std::wstring& name, const AttrPairs& a);
  void EntryElement(const std::wstring& name, const AttrPairs& a);
  void NodeElement(const std::wstring& name, const AttrPairs& a);
  void RefElement(const std::wstring& name, const AttrPairs& a);
  moID TakeID(long fileID);
  void PlaceNode(zcNode* node, long fileID, bool hasID);

  // cross-references
  void ResolveByID(zcReferences* refs, RefLemma& r);
  void ResolveByText(zcReferences* refs, RefLemma& r);

  zcDocument* m_pDoc;
  zeNativeXMLMode m_Mode;
  zsXMLImportSettings m_Settings;
  zcProgress* m_pProgress;
  std::vector<std::wstring>* m_pErrors;

  bool m_bFullLoad;
  bool m_bNative = false;
  int m_nParseLevel = 0;
  bool m_bRootSeen = false, m_bInDTD = false, m_bInStyleSet = false, m_bInSpecialTypes = false;
  bool m_bInReferences = false, m_bInCDATA = false, m_bListValuesByText = false, m_bZeroWidthSpaces = false;
  bool m_bAwaitDictionaryAttributes = true, m_bDefaultStyleSetDropped = false;
  std::wstring m_sIDAttributeName = L"id", m_sReferencesName = L"References";
  std::unique_ptr<std::wstring> m_psDictionaryName, m_psSectionName, m_psEntryName;
  // A merge keeps every element type the document had before it (its nodes, loaded or not, use
  // them): such a type is never deleted. When the file's entry or references element has the
  // name of another of these types, the file's elements are read as the document's own entry or
  // references type instead.
  std::set<const zcElement*> m_setDocumentTypes;
  zcElement* m_pMergeEntryElement = nullptr;
  zcElement* m_pMergeReferencesElement = nullptr;
  bool IsDocumentType(const zcElement* e) const { return m_setDocumentTypes.count(e) > 0; }
  zcDictionary* m_pDictionary = nullptr;
  zcLanguage* m_pCurrentlanguage = nullptr;
  zcEntry* m_pCurrentEntry = nullptr;
  std::vector<OpenNode> m_NodeStack;
  std::vector<bool> m_abPreserveSpace;
  std::vector<size_t> m_aPreserveDepth;  // node-stack depth at which each xml:space was pushed
  std::map<long, moID> m_IDMap;
  std::vector<std::pair<zcAttribute*, std::wstring>> m_aPendingListRefs;
  std::vector<SpecialDef> m_aSpecialTypes;
  std::vector<RefList> m_aReflist;
  zcAttrList* m_pCurrentList = nullptr;
  zcLabelSet* m_pCurrentLabelSet = nullptr;
  zcRefLabelSet* m_pCurrentRefLabelSet = nullptr;
  zcStyles* m_pCurrentStyles = nullptr;
  zcOrder* m_pCurrentOrder = nullptr;
  zcElement* m_pCurrentOrderElement = nullptr;
  zcStyleAttribute* m_pCurrentAttrStyle = nullptr;
  // pending ATTDATA metadata
  bool m_bPending = false;
  zeType m_ePendingType = ATTR_CDATA;
  zeDefaultType m_ePendingDefault = ATTRDEF_IMPLIED;
  std::wstring m_sPendingList;
  bool m_bPendingRTL = false;
  // element identities from the dtd block
  std::vector<TypeInfo> m_aTypeInfos;
  bool m_bInElementTypes = false;
  std::set<zcLanguage*> m_setTouched;
  std::set<moID> m_setTakenIDs;
  bool m_bCDATAContinues = false;
  int m_nDepth = 0;
  int64_t m_nEntries = 0;
};

// ---------------------------------------------------------------- structure helpers

zcElement* Reader::AddElementFromInstance(const std::wstring& child, zcElement* parent, zcNode* instance,
                                          zeChildRelationConstraint c) {
  if (child.empty()) return nullptr;
  zcDTD* dtd = DTD();
  zcElement* e = dtd->FindElementByName(child.c_str());
  if (!e) {
    if (!zIsXMLName(child)) return nullptr;
    moID id = FixedElementID(child);
    int cls = id == ELEMID_SUBENTRY ? NODE_SUBENTRY : NODE_NODE;
    if (id && dtd->GetElementByID(id)) id = 0;
    if (dtd->GetNumElements() == 0) {
      if (!id) dtd->AssignTypeID();
      id = ELEMID_DICTIONARY;
      cls = NODE_DICTIONARY;
    } else if (!id) {
      id = dtd->AssignTypeID();
      while (dtd->GetElementByID(id)) id = dtd->AssignTypeID();
    }
    if (m_Settings.VisibleLogging)
      Err((instance ? L"Adding new element to the DTD (from encountering an instance): " : L"Adding new element to the DTD: ") +
          child);
    e = new zcElement(dtd);
    e->SetID(id);
    e->SetName(child.c_str());
    e->SetClass(cls);
    if (!dtd->AddElementLoad(e)) return nullptr;
    zAddStyleElement(m_pDoc, e, L"", -1.0f, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"",
                     m_Settings.StyleBetween.c_str());
  }
  if (!parent) return e;
  if (!instance) {
    if (parent->FindChildByID(e->GetID())) return e;
    parent->AddChildElement(e, c, 0);
    if (m_Settings.VisibleLogging) Err(std::wstring(L"Adding a child relation: ") + parent->GetName() + L"->" + child + L" [-]");
    AppendToOrders(parent, e);
    return e;
  }
  bool accepted = false;
  if (parent->AllowsPCDATA()) {
    accepted = parent->FindChildByID(e->GetID()) != nullptr;
  } else {
    unsigned pos = 0, n = parent->GetNumChildren();
    bool ok = true;
    for (zcNode* ch : instance->GetChildren()) {
      if (!ch->GetElement()) continue;
      while (pos < n && parent->GetChild(pos).pElement != ch->GetElement()) ++pos;
      if (pos >= n) {
        ok = false;
        break;
      }
    }
    if (ok) {
      while (pos < n && parent->GetChild(pos).pElement != e) ++pos;
      accepted = pos < n;
    }
  }
  if (!accepted && m_Settings.PreferPCDATAToSecondChild && parent->FindChildByID(e->GetID()) && !parent->AllowsPCDATA()) {
    parent->SetAllowPCDATA(true);
    for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
      if (zcOrder* o = m_pDoc->GetStyleSet(i)->GetOrder()) o->AddElementOrderPCDATA(parent, true);
    accepted = true;
  }
  if (accepted) return e;
  parent->AddChildElement(e, c, 0);
  AppendToOrders(parent, e);
  return e;
}

// True when the dictionary node or one of its section nodes is of element type e.
static bool ElementTypeUsedAbove(zcDocument* doc, const zcElement* e) {
  zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
  if (!d) return false;
  if (d->GetElement() == e) return true;
  for (int s = 0; s < d->GetNumLanguages(); ++s)
    if (zcLanguage* l = d->GetLanguage(s); l && l->GetElement() == e) return true;
  return false;
}

// The value of attribute k among an element's attributes; false when it is absent.
static bool FindAttr(const std::vector<std::pair<std::wstring, std::wstring>>& a, const wchar_t* k,
                     std::wstring& v) {
  for (auto& [n, val] : a)
    if (n == k) {
      v = val;
      return true;
    }
  return false;
}

void Reader::AppendToOrders(zcElement* parent, zcElement* child) {
  for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    if (zcOrder* o = m_pDoc->GetStyleSet(i)->GetOrder()) o->AddElementOrderChild(parent, child, true);
}

zcAttribute* Reader::CreateAttribute(zcElement* e, const std::wstring& name, zeDefaultType def, zeType type) {
  if (!e || name.empty()) return nullptr;
  if (zcAttribute* a = e->FindAttributeByName(name.c_str())) return a;
  // Names are not limited to XML names (those travel under an alias), but control characters
  // never belong in one.
  for (wchar_t c : name)
    if ((unsigned)c < 0x20) {
      Err(L"An attribute name with control characters cannot be used; the attribute of element (" +
          std::wstring(e->GetName()) + L") was not added");
      return nullptr;
    }
  zcAttribute* a = new zcAttribute(e);
  moID id = DTD()->AssignTypeID();
  while (e->FindAttributeByID(id)) id = DTD()->AssignTypeID();
  a->SetID(id);
  a->SetName(name.c_str());
  a->SetType(type);
  a->SetDefaultType(def);
  e->AddAttribute(a);
  // Nodes of this type already in the document get a value slot for it.
  if (zcDictionary* d = m_pDoc->GetDictionary()) {
    std::vector<zcNode*> nodes;
    if (d->GetElement() == e) nodes.push_back(d);
    d->FindDescendantsOfElementType(e->GetID(), nodes);
    for (zcNode* n : nodes) n->AttributeAdded(a);
  }
  return a;
}

bool Reader::ParseXMLBool(const std::wstring& t) {
  if (t == L"1" || t == L"yes" || t == L"y" || t == L"true" || t == L"t") return true;
  if (!(t == L"0" || t == L"no" || t == L"n" || t == L"false" || t == L"f"))
    Err(L"Invalid yes/no value '" + t + L"', read as no");
  return false;
}

void Reader::SetAttributeFromText(zcNode* node, const std::wstring& name, const std::wstring& value) {
  zcElement* e = node->GetElement();
  zcAttribute* a = e ? e->FindAttributeByName(name.c_str()) : nullptr;
  if (!a) return;
  auto resolve = [&](const std::wstring& part, bool multi, unsigned& out) -> bool {
    zcAttrList* l = a->GetList();
    long id;
    if (!m_bListValuesByText && ParseIntStrict(part, id)) {
      if (id != 0 && l->GetIndexFromID((int)id) < 0) {
        Err(L"Attribute (" + name + L")  has list item id (" + std::to_wstring(id) +
            L") that does not exist, it will be set to empty");
        id = 0;
      }
      if (multi && id == 0) return false;
      out = (unsigned)id;
      return true;
    }
    unsigned found = l->FindByText(part.c_str());
    if (!found) {
      if (multi && node->HasAttributeListID(a, 0)) return false;
      moID nid = DTD()->AssignListID();
      l->AddListItem((int)nid, part.c_str(), true);
      found = nid;
    } else if (multi && node->HasAttributeListID(a, found)) return false;
    out = found;
    return true;
  };
  switch (a->GetType()) {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT: node->SetAttributeS(a, value.c_str()); break;
    case ATTR_NDATA: {
      std::wstring digits;
      for (wchar_t c : value)
        if (c != L',') digits += c;
      node->SetAttributeI(a, (int)ParseIntLoose(digits));
      break;
    }
    case ATTR_LIST: {
      if (!a->GetList() || value.empty()) break;
      unsigned id = 0;
      if (resolve(value, false, id)) node->SetAttributeListID(a, id);
      break;
    }
    case ATTR_LISTN:
    case ATTR_LISTNS: {
      if (!a->GetList() || value.empty()) break;
      for (const std::wstring& part : Split(value, L"&zedralex__list__seperator;")) {
        if (part.empty()) continue;
        unsigned id = 0;
        if (resolve(part, true, id) && !node->HasAttributeListID(a, id)) node->AddAttributeListID(a, id);
      }
      break;
    }
    default: break;
  }
}

void Reader::CheckProgress() {
  if (!m_pProgress || !m_pProgress->ShouldUpdate()) return;
  int pct = 0;
  if (m_pReader && m_nTotalBytes > 0) {
    XMLFilePos pos = m_pReader->getSrcOffset();
    pct = (int)std::min<int64_t>(100, (int64_t)pos * 100 / m_nTotalBytes);
  }
  if (!m_pProgress->Update(pct, std::to_wstring(m_nEntries) + L" entries")) {
    Err(L"Import cancelled by the user");
    throw Cancelled();
  }
}

// ---------------------------------------------------------------- declarations

void Reader::comment(const XMLCh* const chars, const XMLSize_t length) {
  std::wstring t = W(chars, length);
  if (Contains(t, L"ExportListValuesByText: ON")) {
    m_bListValuesByText = true;
    return;
  }
  if (Contains(t, L"UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON")) {
    m_bZeroWidthSpaces = true;
    return;
  }
  if (!Contains(t, L"ATTDATA")) return;
  m_bPending = false;
  std::vector<std::wstring> f = SplitQuoted(Trim(t));
  if (f.size() != 4) {
    Err(L"ATTLIST Metadata with too many or too few values '" + t + L"' - ignored.");
    return;
  }
  static const std::pair<const wchar_t*, zeType> types[] = {{L"CDATA", ATTR_CDATA},   {L"LDATA", ATTR_LIST},
                                                             {L"LNDATA", ATTR_LISTN},  {L"LNSDATA", ATTR_LISTNS},
                                                             {L"NDATA", ATTR_NDATA},   {L"LUASCRIPTDATA", ATTR_LUASCRIPT}};
  bool ok = false;
  for (auto& p : types)
    if (Contains(f[0], p.first)) {
      m_ePendingType = p.second;
      ok = true;
      break;
    }
  if (!ok) {
    Err(L"ATTLIST Metadata with Invalid Data type '" + f[0] + L"'- ignored.");
    return;
  }
  m_sPendingList = f[1] == L"NONE" ? L"" : f[1];
  ok = false;
  for (int i = 0; i < 13; ++i)
    if (Contains(f[2], zdxml::kDefaultTypeWords[i])) {
      m_ePendingDefault = (zeDefaultType)i;
      ok = true;
      break;
    }
  if (!ok) {
    Err(L"ATTLIST Metadata with Invalid type '" + f[2] + L"' - ignored.");
    return;
  }
  if (Contains(f[3], L"ltr")) m_bPendingRTL = false;
  else if (Contains(f[3], L"rtl")) m_bPendingRTL = true;
  else {
    Err(L"ATTLIST Metadata with Invalid text orientation value '" + f[3] + L"'- ignored.");
    return;
  }
  m_bPending = true;
}

void Reader::elementDecl(const XMLCh* const nameX, const XMLCh* const modelX) {
  std::wstring name = W(nameX), model = W(modelX);
  zcDTD* dtd = DTD();
  if (!m_bNative) return;  // only the native vocabulary is read here
  if (name == L"zedralexicon") {
    std::vector<std::wstring> f = Split(model, L",");
    std::wstring dn = f.back();
    if (!dn.empty()) dn.pop_back();
    if (!zIsXMLName(dn)) return;
    m_psDictionaryName = std::make_unique<std::wstring>(dn);
    if (zcElement* e = dtd->GetElementByID(ELEMID_DICTIONARY)) e->SetName(dn.c_str());
    return;
  }
  auto inner = [](const std::wstring& m) {
    return m.size() >= 3 ? m.substr(1, m.size() - 3) : std::wstring();
  };
  if (m_psDictionaryName && name == *m_psDictionaryName) {
    std::wstring sn = inner(model);
    if (!zIsXMLName(sn)) return;
    m_psSectionName = std::make_unique<std::wstring>(sn);
    if (zcElement* e = dtd->GetElementByID(ELEMID_SECTION)) e->SetName(sn.c_str());
    return;
  }
  if (m_psSectionName && name == *m_psSectionName) {
    std::wstring en = inner(model);
    if (!zIsXMLName(en)) return;
    m_psEntryName = std::make_unique<std::wstring>(en);
    if (zcElement* e = dtd->GetElementByID(ELEMID_ENTRY)) {
      zcElement* other = dtd->FindElementByName(en.c_str());
      if (!other || other == e) {
        e->SetName(en.c_str());
      } else if (IsDocumentType(other)) {
        Err(L"Warning: the entry element '" + en + L"' is another element type of the document; its entries are merged as '" +
            e->GetName() + L"' entries");
        m_pMergeEntryElement = e;
      }
    }
    return;
  }
  if (name == L"reftypegroup" || name == L"reference" || name == L"reflemma" || name == L"refsense" || !m_psEntryName)
    return;
  zcElement* decl = AddElementFromInstance(name, nullptr, nullptr, CHILD_ZEROORMORE);
  if (!decl || model == L"EMPTY") return;
  std::vector<std::pair<std::wstring, zeChildRelationConstraint>> children;
  if (Contains(model, L"#PCDATA")) {
    decl->SetAllowPCDATA(true);
    std::wstring rest = model.size() >= 10 ? model.substr(8, model.size() - 10) : L"";
    for (auto& p : Split(rest, L"|"))
      if (!p.empty()) children.push_back({p, CHILD_ZEROORMORE});
  } else {
    std::wstring rest;
    for (size_t i = 1; i < model.size(); ++i)
      if (model[i] != L')') rest += model[i];
    for (auto p : Split(rest, L",")) {
      if (p.empty()) continue;
      zeChildRelationConstraint c = CHILD_ONE;
      wchar_t last = p.back();
      if (last == L'*') c = CHILD_ZEROORMORE;
      else if (last == L'+') c = CHILD_ONEORMORE;
      else if (last == L'?') c = CHILD_ZEROORONE;
      if (c != CHILD_ONE) p.pop_back();
      if (!p.empty()) children.push_back({p, c});
    }
  }
  for (auto& [child, occ] : children) {
    if (child == L"reftypegroup" || child == L"reflemma") {
      m_sReferencesName = name;
      zcElement* kept = dtd->GetElementByID(ELEMID_REFERENCES);
      if (kept && kept != decl && IsDocumentType(kept)) {
        if (!m_pMergeReferencesElement)
          Err(L"Warning: the references element '" + name + L"' is merged as the document's references element '" +
              kept->GetName() + L"'");
        m_pMergeReferencesElement = kept;
        continue;
      }
      if (name != L"References" && decl->GetID() != ELEMID_REFERENCES) {
        if (zcElement* old = dtd->GetElementByID(ELEMID_REFERENCES)) dtd->DeleteElement(old);
        decl->SetID(ELEMID_REFERENCES);
        decl->SetClass(NODE_REFERENCES);
        decl->EnableFlags(ELEMENTFLAG_NODELETE);
      } else {
        decl->SetClass(NODE_REFERENCES);
      }
      continue;
    }
    if (!AddElementFromInstance(child, decl, nullptr, occ)) {
      Err(L"Error in DTD - element (" + child + L") is meant to have parent element(" + name +
          L") but no such parent element exists, so it will not be added");
      break;
    }
  }
}

void Reader::attributeDecl(const XMLCh* const eNameX, const XMLCh* const aNameX, const XMLCh* const typeX,
                           const XMLCh* const modeX, const XMLCh* const valueX) {
  std::wstring eName = W(eNameX), aName = zdxml::AttrNameFromXML(W(aNameX)), mode = W(modeX), value = W(valueX);
  (void)typeX;
  zcDTD* dtd = DTD();
  bool isEntry = (m_psEntryName && eName == *m_psEntryName) || (!m_psEntryName && eName == L"Lemma");
  auto fixedIDs = [&](zcAttribute* a) {
    if (!isEntry || !a) return;
    zcElement* e = a->GetOwnerElement();
    auto setID = [&](moID id) {
      zcAttribute* holder = e->FindAttributeByID(id);
      if (holder && holder != a) return;
      a->SetID(id);
    };
    if (aName == L"HomonymNumber" || aName == L"homónimo_nro") {
      setID(ATTRID_ENTRY_HOMNUM);
      a->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
    } else if (aName == L"pronunciation" || aName == L"pronunciación") setID(ATTRID_ENTRY_PRONUNCIATION);
    else if (aName == L"etimology" || aName == L"etimología") setID(ATTRID_ENTRY_ETYMOLOGY);
  };
  zeDefaultType modeType = Contains(mode, L"REQUIRED") ? ATTRDEF_REQUIRED
                           : Contains(mode, L"IMPLIED") ? ATTRDEF_IMPLIED
                           : Contains(mode, L"FIXED")   ? ATTRDEF_FIXED
                                                        : ATTRDEF_VALUE;
  if (m_bPending) {
    m_bPending = false;
    zcElement* e = dtd->FindElementByName(eName.c_str());
    if (!e) {
      Err(L"Warning dtd attribute (" + aName + L") specified for element (" + eName +
          L") but no such element specified in dtd - attribute will not be added");
      return;
    }
    zcAttribute* a = e->FindAttributeByName(aName.c_str());
    if (!a) a = CreateAttribute(e, aName, m_ePendingDefault, m_ePendingType);
    if (!a) return;
    a->SetType(m_ePendingType);
    a->SetDefaultType(m_ePendingDefault);
    fixedIDs(a);
    if (!m_sPendingList.empty()) {
      if (zcAttrList* l = dtd->FindListByName(m_sPendingList.c_str())) a->SetList(l);
      else m_aPendingListRefs.push_back({a, m_sPendingList});
    }
    if (!value.empty()) a->SetDefault(value.c_str());
    if (m_bPendingRTL) a->EnableFlags(ATTRFLAG_RTL);
    return;
  }
  if (!m_bNative || aName == m_sIDAttributeName) return;
  if (m_bAwaitDictionaryAttributes) {
    if (!m_psDictionaryName || eName != *m_psDictionaryName) return;
    m_bAwaitDictionaryAttributes = false;
  }
  zcElement* e = dtd->FindElementByName(eName.c_str());
  if (!e) return;
  zcAttribute* a = CreateAttribute(e, aName, modeType, ATTR_CDATA);
  fixedIDs(a);
}

void Reader::internalEntityDecl(const XMLCh* const nameX, const XMLCh* const valueX) {
  std::wstring name = W(nameX), value = W(valueX);
  if (name == L"zedralex__list__seperator") return;
  zcDTD* dtd = DTD();
  for (unsigned i = 0; i < dtd->GetNumEntities(); ++i)
    if (name == dtd->GetEntity(i)->GetEntity()) {
      if (m_Mode != zeNativeXMLMode::Merge) dtd->GetEntity(i)->SetValue(value.c_str());
      return;
    }
  dtd->AddEntity(name.c_str(), value.c_str());
}

// ---------------------------------------------------------------- elements

void Reader::startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                          const Attributes& attrs) {
  ++m_nDepth;
  FlushText();
  if (m_bAbandoned) return;
  CheckProgress();
  std::wstring name = W(localname);
  AttrPairs a;
  a.reserve(attrs.getLength());
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i) a.push_back({W(attrs.getQName(i)), W(attrs.getValue(i))});

  if (m_bInStyleSet) {
    if (m_bFullLoad) StyleElement(name, a);
    return;
  }
  if (m_bInDTD) {
    if (m_bFullLoad) DTDElement(name, a);
    return;
  }
  if ((m_bRootSeen && !m_pDictionary) || m_Mode == zeNativeXMLMode::Merge) {
    if (name == L"styleset") {
      m_bInStyleSet = true;
      if (!m_bFullLoad) return;  // a merge takes no style sets
      std::wstring sn;
      bool has = false;
      for (auto& [k, v] : a)
        if (k == L"name") sn = v, has = true;
      if (!has) {
        Err(L"styleset with invalid name attribute : not added");
        m_pCurrentStyles = nullptr;
        return;
      }
      if (!m_bDefaultStyleSetDropped && m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
      m_bDefaultStyleSetDropped = true;
      m_pCurrentStyles = new zcStyles(sn.c_str());
      m_pDoc->AddStyleSet(m_pCurrentStyles);
      m_pCurrentOrder = nullptr;
      m_pCurrentOrderElement = nullptr;
      m_pCurrentAttrStyle = nullptr;
      return;
    }
    if (name == L"dtd") {
      m_bInDTD = true;
      return;
    }
    if (name == L"users" || name == L"sortmethods" || name == L"sortmethod") {
      if (m_bFullLoad) BlockElement(name, a);
      return;
    }
  }
  switch (m_nParseLevel) {
    case 0:
      if (name == L"zedralexicon") m_bRootSeen = true;
      else if (m_Mode == zeNativeXMLMode::StructureOnly) {
        Err(L"A structure file holds no dictionary; the element '" + name + L"' is ignored");
        m_bAbandoned = true;
      } else DictionaryElement(name, a);
      break;
    case 1: SectionElement(name, a); break;
    case 2: EntryElement(name, a); break;
    case 3:
    case 4:
      m_nParseLevel = 4;
      if (name == m_sReferencesName && !m_bInReferences) {
        m_bInReferences = true;
        NodeElement(name, a);
      } else if (m_bInReferences && (name == L"reftypegroup" || name == L"reference" || name == L"reflemma" ||
                                     name == L"refsense")) {
        RefElement(name, a);
      } else NodeElement(name, a);
      break;
    default: break;
  }
}

void Reader::DTDElement(const std::wstring& name, const AttrPairs& a) {
  zcDTD* dtd = DTD();
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  std::wstring id, nm;
  if (name == L"elementtypes") {
    m_bInElementTypes = true;
  } else if (name == L"elementtype") {
    TypeInfo t;
    std::wstring s;
    if (!get(L"name", t.name)) return;
    if (get(L"id", s)) t.id = ParseIntLoose(s);
    if (get(L"class", s)) t.cls = ParseIntLoose(s);
    if (get(L"flags", s)) t.flags = ParseIntLoose(s);
    m_aTypeInfos.push_back(t);
  } else if (name == L"attributetype" || name == L"childtype") {
    if (m_aTypeInfos.empty()) return;
    std::wstring n, s;
    if (!get(L"name", n)) return;
    long flags = get(L"flags", s) ? ParseIntLoose(s) : 0;
    if (name == L"attributetype") m_aTypeInfos.back().attrs.push_back({n, get(L"id", s) ? ParseIntLoose(s) : 0, flags});
    else m_aTypeInfos.back().children.push_back({n, get(L"occurrence", s) ? ParseIntLoose(s) : 1, flags});
  } else if (name == L"specialtypes") {
    m_bInSpecialTypes = true;
  } else if (name == L"special" && m_bInSpecialTypes) {
    SpecialDef d;
    for (auto& [k, v] : a) {
      if (k == L"type") d.nType = ParseIntLoose(v);
      else if (k == L"section") d.nSection = ParseIntLoose(v);
      else if (k == L"attr") d.sAttribute = v;
      else if (k == L"elem") d.sElement = v;
      else {
        Err(L"Invalid attribute type \"" + k + L"\" on special type element.");
        return;
      }
    }
    if (d.nType == -1 || d.nSection == -1 || d.sElement.empty() || (d.sAttribute.empty() && d.nType != SPECIAL_SENSE)) {
      Err(L"Warning: Special type element with missing attributes");
      return;
    }
    m_aSpecialTypes.push_back(d);
  } else if (name == L"docspecial" && m_bInSpecialTypes) {
    std::wstring t, en, an;
    get(L"type", t);
    get(L"elem", en);
    get(L"attr", an);
    zcElement* e = dtd->FindElementByName(en.c_str());
    zcAttribute* at = e && !an.empty() ? e->FindAttributeByName(an.c_str()) : nullptr;
    if (!e || (!an.empty() && !at)) {
      Err(L"Warning: Special type element with missing attributes");
      return;
    }
    if (zcSpecialType* st = m_pDoc->FindSpecial((zeSpecialType)ParseIntLoose(t), true)) {
      zcAttributeDesc d(e->GetID(), at ? at->GetID() : 0);
      if (!zHasDesc(st->aDesc, d.elemID, d.attrID)) st->aDesc.push_back(d);
    }
  } else if (name == L"dtdlist") {
    if (!get(m_sIDAttributeName.c_str(), id)) return Err(L"dtdlist with no id, not added.");
    if (!get(L"name", nm)) return Err(L"dtdlist with no name, not added.");
    m_pCurrentList = dtd->FindListByName(nm.c_str());
    if (!m_pCurrentList) {
      long v;
      if (!ParseIntStrict(id, v) || v < 0 || dtd->FindListByID((moID)v)) return Err(L"dtdlist with invalid id #, not added.");
      m_pCurrentList = new zcAttrList(nm.c_str());
      m_pCurrentList->SetID((moID)v);
      dtd->AddAttrListLoad(m_pCurrentList);
      if ((moID)v >= dtd->GetNextListID()) dtd->SetNextListID((moID)v + 1);
    }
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
    long v;
    if (!ParseIntStrict(id, v) || v <= 0) return Err(L"dtdlistitem: Invalid list item ID (" + id + L"," + nm + L")");
    if (m_pCurrentList->GetIndexFromID((int)v) >= 0) return;
    m_pCurrentList->AddListItem((int)v, nm.c_str(), true);
    if ((moID)v >= dtd->GetNextListID()) dtd->SetNextListID((moID)v + 1);
  } else if (name == L"listlabelset") {
    if (!m_pCurrentList) return Err(L"listlabelset with no dtdlist specified, not added.");
    if (!get(L"name", nm)) return Err(L"listlabelset with no name, not added.");
    m_pCurrentLabelSet = new zcLabelSet;
    m_pCurrentLabelSet->SetName(nm.c_str());
    m_pCurrentList->AddLabelSetLoad(m_pCurrentLabelSet);
  } else if (name == L"listlabel") {
    if (!m_pCurrentLabelSet) return Err(L"listlabel with no listlabelset specified, not added.");
    if (!get(L"listitemid", id)) return Err(L"listlabel with no listitemid, not added.");
    if (!get(L"name", nm)) return Err(L"listlabel with no name, not added.");
    long v;
    if (!ParseIntStrict(id, v)) return Err(L"listlabel: Invalid list item ID (" + id + L"," + nm + L")");
    if (m_pCurrentLabelSet->GetIndexFromID((unsigned)v) >= 0) m_pCurrentLabelSet->RemoveLabel((unsigned)v);
    m_pCurrentLabelSet->AddLabel((unsigned)v, nm.c_str());
  } else if (name == L"xreftype") {
    if (!get(m_sIDAttributeName.c_str(), id)) return Err(L"cross reference type with no id specified, not added.");
    if (!get(L"name", nm)) return Err(L"cross reference type with no name specified, not added.");
    long v;
    if (!ParseIntStrict(id, v)) return Err(L"xreftype: Invalid type ID (" + id + L"," + nm + L")");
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
    long v;
    if (!ParseIntStrict(id, v)) return Err(L"xreflabel: Invalid type ID (" + id + L"," + s + L"," + p + L")");
    m_pCurrentRefLabelSet->AddLabel((int)v, s.c_str(), p.c_str());
  }
}

void Reader::ApplyTypeInfos() {
  zcDTD* dtd = DTD();
  struct Plan {
    zcElement* e;
    TypeInfo* t;
  };
  std::vector<Plan> plans;
  for (TypeInfo& t : m_aTypeInfos)
    if (zcElement* e = dtd->FindElementByName(t.name.c_str())) plans.push_back({e, &t});
  // Two passes so that IDs can change places without colliding.
  moID temp = 0x7F000000;
  for (Plan& p : plans)
    if (p.t->id > 0 && p.e->GetID() != (moID)p.t->id) p.e->SetID(temp++);
  for (Plan& p : plans) {
    if (p.t->id > 0 && p.e->GetID() >= 0x7F000000) {
      moID want = (moID)p.t->id;
      if (dtd->GetElementByID(want)) want = dtd->AssignTypeID();
      while (dtd->GetElementByID(want)) want = dtd->AssignTypeID();
      p.e->SetID(want);
    }
    p.e->SetClass((int)p.t->cls);
    p.e->SetFlags((unsigned)p.t->flags);
    moID atemp = 0x7F000000;
    std::vector<std::pair<zcAttribute*, TypeInfo::A*>> attrs;
    for (TypeInfo::A& ai : p.t->attrs)
      if (zcAttribute* at = p.e->FindAttributeByName(ai.name.c_str())) attrs.push_back({at, &ai});
    for (auto& [at, ai] : attrs)
      if (ai->id > 0 && at->GetID() != (moID)ai->id) at->SetID(atemp++);
    for (auto& [at, ai] : attrs) {
      if (ai->id > 0 && at->GetID() >= 0x7F000000) {
        moID want = (moID)ai->id;
        while (p.e->FindAttributeByID(want)) want = dtd->AssignTypeID();
        at->SetID(want);
      }
      at->SetFlags((unsigned)ai->flags);
    }
    for (TypeInfo::C& ci : p.t->children) {
      int idx = p.e->GetChildIndexByName(ci.name.c_str());
      if (idx < 0) continue;
      if (ci.occ >= 0 && ci.occ < CHILD_MAXIMUM) p.e->SetChildRelationship((unsigned)idx, (zeChildRelationConstraint)ci.occ);
      p.e->SetChildFlags((unsigned)idx, (int)ci.flags);
    }
  }
  // Element types in the order the file lists them.
  for (size_t i = 0; i < plans.size() && i < dtd->GetNumElements(); ++i) {
    for (unsigned k = (unsigned)i; k < dtd->GetNumElements(); ++k)
      if (dtd->GetElement(k) == plans[i].e) {
        if (k != i) dtd->SwopElements((int)i, (int)k);
        break;
      }
  }
  dtd->CalculateNextTypeID();
  m_aTypeInfos.clear();
}

void Reader::StyleElement(const std::wstring& name, const AttrPairs& a) {
  zcDTD* dtd = DTD();
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  if (name == L"order") {
    if (!m_pCurrentStyles) return Err(L"order with no valid styleset to be added too: ignored");
    m_pCurrentOrder = m_pCurrentStyles->GetOrder();
  } else if (name == L"order_element") {
    if (!m_pCurrentOrder) return Err(L"order_element with no valid order: ignored");
    std::wstring en;
    if (!get(L"elementname", en)) return Err(L"Order element with no name - ignored");
    m_pCurrentOrderElement = dtd->FindElementByName(en.c_str());
    if (!m_pCurrentOrderElement) {
      Err(L"could not find order element for :  '" + en + L"' - no further parsing will be done");
      m_bAbandoned = true;
      return;
    }
    m_pCurrentOrder->EnsureOrderElement(m_pCurrentOrderElement);
  } else if (name == L"order_item") {
    if (!m_pCurrentOrderElement || !m_pCurrentStyles) return Err(L"order_item with no valid order element: ignored");
    std::wstring t, n, v;
    if (!get(L"type", t)) return Err(L"order_item with no valid type attribute: not added");
    if (!get(L"name", n)) return Err(L"order_item with no valid name attribute: not added");
    if (!get(L"visible", v)) return Err(L"order_item with no valid visible attribute: not added");
    bool vis = ParseXMLBool(v);
    zcOrder* order = m_pCurrentStyles->GetOrder();
    if (t == L"element") {
      zcElement* c = AddElementFromInstance(n, m_pCurrentOrderElement, nullptr, CHILD_ZEROORMORE);
      if (c) order->AddElementOrderChild(m_pCurrentOrderElement, c, vis);
    } else if (t == L"attribute") {
      zcAttribute* at = CreateAttribute(m_pCurrentOrderElement, n, ATTRDEF_IMPLIED, ATTR_CDATA);
      if (!at) return;
      order->RemoveAttributeCompletely(at);
      order->AddElementOrderAttribute(m_pCurrentOrderElement, at, vis);
    } else if (t == L"pcdata") {
      m_pCurrentOrderElement->SetAllowPCDATA(true);
      order->AddElementOrderPCDATA(m_pCurrentOrderElement, vis);
    } else Err(L"orderitem with invalid type '" + t + L"', not added.");
  } else if (name == L"style") {
    if (!m_pCurrentStyles) return Err(L"style with no valid styleset to be added to: not added");
    if (a.size() < 1 || a[0].first != L"type") return Err(L"the 'type' attribute must appear first: not added");
    const std::wstring& type = a[0].second;
    if (type != L"element" && type != L"attribute") return Err(L"Style with invalid type '" + type + L"', not added.");
    if (a.size() < 2 || a[1].first != L"elementname") return Err(L"the 'elementname' attribute must appear second: not added");
    zcElement* e = dtd->FindElementByName(a[1].second.c_str());
    if (!e) return Err(L"style with invalid 'elementname': not added");
    if (a.size() < 3 || a[2].first != L"attributename") return Err(L"the 'attributename' attribute must appear third: not added");
    zcStyle* st = nullptr;
    if (type == L"element") {
      st = m_pCurrentStyles->FindElementStyle(e);
      if (!st) st = m_pCurrentStyles->AddStyle(new zcStyleElement(e));
    } else {
      zcAttribute* at = e->FindAttributeByName(a[2].second.c_str());
      if (!at) return Err(L"style with invalid 'attributename': not added");
      zcStyleAttribute* sa = m_pCurrentStyles->FindAttributeStyle(e, at);
      if (!sa) {
        sa = static_cast<zcStyleAttribute*>(m_pCurrentStyles->AddStyle(new zcStyleAttribute(e, at)));
        m_pCurrentAttrStyle = sa;
      }
      st = sa;
    }
    for (size_t i = 3; i < a.size(); ++i) {
      const std::wstring& k = a[i].first;
      const std::wstring& v = a[i].second;
      float f = (float)std::wcstod(v.c_str(), nullptr);
      int n = (int)ParseIntLoose(v);
      if (k == L"style") {
        if (!st->SetStyleFromCSVString(zdxml::UnescapeStyleText(v))) Err(L"Style with an unreadable 'style' value: " + v);
      } else if (k == L"luaModifier") st->m_sLuaModifier = zdxml::UnescapeStyleText(v);
      else if (k == L"font") st->sFont = v;
      else if (k == L"fontsize") st->fSize = f;
      else if (k == L"bold") st->nB = n;
      else if (k == L"italic") st->nI = n;
      else if (k == L"underline") st->nU = n;
      else if (k == L"superscript") st->nSup = n;
      else if (k == L"subscript") st->nSub = n;
      else if (k == L"smallcaps") st->nSC = n;
      else if (k == L"caps") st->nC = n;
      else if (k == L"colourf") st->SetColourF(v.c_str());
      else if (k == L"colourb") st->SetColourB(v.c_str());
      else if (k == L"beforei") st->sBeforeI = v;
      else if (k == L"afteri") st->sAfterI = v;
      else if (k == L"beforeo") st->sBeforeO = v;
      else if (k == L"aftero") st->sAfterO = v;
      else if (k == L"beforeg") st->sBeforeG = v;
      else if (k == L"afterg") st->sAfterG = v;
      else if (k == L"between") st->sBetween = v;
      else if (k == L"paragraph") st->bParagraph = n != 0;
      else if (k == L"indent") st->fIndentNested = f;
      else if (k == L"firstline") st->fIndent = f;
      else if (k == L"beforet") st->fIndentL = f;
      else if (k == L"aftert") st->fIndentR = f;
      else if (k == L"abovep") st->fSpaceA = f;
      else if (k == L"belowp") st->fSpaceB = f;
    }
  } else if (name == L"style_autonumber") {
    std::wstring t, al, br, de;
    if (!get(L"type", t)) return Err(L"style_autonumber with invalid type attribute: not added");
    if (!get(L"always", al)) return Err(L"style_autonumber with invalid always attribute : not added");
    if (!get(L"breadth", br)) return Err(L"style_autonumber with invalid breadth attribute : not added");
    if (!get(L"depth", de)) return Err(L"style_autonumber with invalid depth attribute: not added");
    if (!m_pCurrentAttrStyle) return Err(L"style_autonumber with no attribute style before it: not added");
    zcAutoNumber n;
    n.eStyle = (int)ParseIntLoose(t);
    n.bAlways = ParseXMLBool(al);
    n.bBreadth = ParseXMLBool(br);
    n.bDepth = ParseXMLBool(de);
    m_pCurrentAttrStyle->aAutoNumber.push_back(n);
  }
}

void Reader::BlockElement(const std::wstring& name, const AttrPairs& a) {
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  if (name == L"users") {
    std::wstring hex;
    std::vector<uint8_t> bytes;
    if (!get(L"data", hex) || !zHexToBin(hex, bytes, 64u << 20)) return Err(L"users block unreadable: not added");
    std::string data(bytes.begin(), bytes.end());
    zcMemoryInStream in(std::move(data));
    if (!m_pDoc->GetUserManager() || !m_pDoc->GetUserManager()->ReadBlock_Users(in, (unsigned)bytes.size()))
      Err(L"users block unreadable: not added");
  } else if (name == L"sortmethod") {
    std::wstring g, n, cfg;
    get(L"guid", g);
    get(L"name", n);
    get(L"cfg", cfg);
    zGUID guid;
    std::vector<uint8_t> bytes;
    if (!zStringToGUID(guid, g) || !zHexToBin(cfg, bytes, 64u << 20)) return Err(L"sortmethod unreadable: not added");
    auto* m = new zcSortMethod;
    m->Init(guid);
    m->SetName(n.c_str());
    if (!bytes.empty()) m->InitUsingCfgData(bytes.data(), (unsigned)bytes.size());
    m_pDoc->AddSortMethod(m);
  }
}

moID Reader::TakeID(long fileID) {
  // A file ID is kept when it is free in the target; a merge always takes new IDs.
  if (m_Mode != zeNativeXMLMode::Merge && fileID > 0 && !m_pDoc->FindNodeByID((moID)fileID) &&
      !m_setTakenIDs.count((moID)fileID)) {
    if (zcIDAssigner* as = m_pDoc->GetIDAssigner()) as->EnsureAbove((moID)fileID);
    return (moID)fileID;
  }
  return m_pDoc->GetIDAssigner() ? m_pDoc->GetIDAssigner()->AssignID() : 0;
}

void Reader::DictionaryElement(const std::wstring& name, const AttrPairs& a) {
  for (auto& [attr, ln] : m_aPendingListRefs) {
    if (attr->GetList()) continue;
    zcAttrList* l = DTD()->FindListByName(ln.c_str());
    if (!l) {
      l = new zcAttrList(ln.c_str());
      l->SetID(DTD()->AssignListID());
      DTD()->AddAttrListLoad(l);
    }
    attr->SetList(l);
  }
  m_aPendingListRefs.clear();
  if (!m_aTypeInfos.empty()) ApplyTypeInfos();
  m_nParseLevel = 1;
  zcElement* de = DTD()->GetElementByID(ELEMID_DICTIONARY);
  if (!m_psDictionaryName) {
    m_psDictionaryName = std::make_unique<std::wstring>(name);
    if (de && m_bFullLoad) de->SetName(name.c_str());
  } else if (*m_psDictionaryName != name) {
    Err(L"ERROR: Dictionary has a different name in XML body than that of the DTD, the rest of the document will not be parsed.");
    m_bAbandoned = true;
    return;
  }
  if (!de) {
    Err(L"Fatal internal error, no dictionary element in the structure, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  std::map<std::wstring, std::wstring> held;
  AttrPairs other;
  std::wstring idText;
  bool hasID = false;
  for (auto& [k, v] : a) {
    if (k == L"Name" || k == L"Description" || k == L"CreatedBy" || k == L"Copyright" || k == L"URL" || k == L"SoundPath")
      held[k] = v;
    else if (k == m_sIDAttributeName) idText = v, hasID = true;
    else {
      if (k == L"xml:space") {
        if (v == L"preserve" || v == L"default") {
          m_abPreserveSpace.push_back(v == L"preserve");
          m_aPreserveDepth.push_back((size_t)m_nDepth);
        }
      }
      other.push_back({k, v});
    }
  }
  for (auto& [k, v] : other) CreateAttribute(de, zdxml::AttrNameFromXML(k), ATTRDEF_IMPLIED, ATTR_CDATA);
  if (m_bFullLoad) {
    if (m_pDoc->GetDictionary()) {
      Err(L"Fatal internal error, the document already has a dictionary, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    auto* d = static_cast<zcDictionary*>(m_pDoc->AllocateElement(de, false, true));
    if (!d || !d->IsKindOfClass(NODE_DICTIONARY)) {
      zDeleteTree(d);
      Err(L"Fatal internal error, the dictionary element is not of the dictionary class, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    long v = 0;
    if (hasID && !ParseIntStrict(idText, v)) {
      Err(L"Invalid rootnode ID (" + idText + L")");
      v = ParseIntLoose(idText);
    }
    d->SetID(TakeID(hasID ? v : 0));
    m_pDoc->SetupDefaultSorting();
    m_pDoc->SetDictionary(d);
    d->SetDoc(m_pDoc);
    m_pDoc->CreateXMLPredefinedEntities();
    if (!m_bRootSeen) m_pDoc->CreateDefaultRefLabels();
    m_pDictionary = d;
  } else {
    m_pDictionary = m_pDoc->GetDictionary();
    if (!m_pDictionary) {
      Err(L"Fatal internal error, no dictionary found, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
  }
  for (auto& [k, v] : held) {
    const wchar_t* t = v.c_str();
    if (k == L"Name") m_pDictionary->SetDatabaseName(t);
    else if (k == L"Description") m_pDictionary->SetDescription(t);
    else if (k == L"CreatedBy") m_pDictionary->SetCreatedBy(t);
    else if (k == L"Copyright") m_pDictionary->SetCopyright(t);
    else if (k == L"URL") m_pDictionary->SetURL(t);
    else if (k == L"SoundPath") m_pDictionary->SetSoundPath(t);
  }
  for (auto& [k, v] : other) SetAttributeFromText(m_pDictionary, zdxml::AttrNameFromXML(k), v);
}

void Reader::SectionElement(const std::wstring& name, const AttrPairs& a) {
  m_nParseLevel = 2;
  zcElement* se = DTD()->GetElementByID(ELEMID_SECTION);
  if (!m_psSectionName) {
    m_psSectionName = std::make_unique<std::wstring>(name);
    if (se && m_bFullLoad) se->SetName(name.c_str());
  } else if (*m_psSectionName != name) {
    Err(L"Two language (section) elements with different type names [" + name + L" - " + *m_psSectionName +
        L"] encountered, the rest of the document will not be parsed.");
    m_bAbandoned = true;
    return;
  }
  std::wstring secName, quick, idText;
  bool hasName = false, hasQuick = false, hasID = false;
  AttrPairs other;
  for (auto& [k, v] : a) {
    if (k == L"Name") secName = v, hasName = true;
    else if (k == L"AlphabetQuicklinks") quick = v, hasQuick = true;
    else if (k == m_sIDAttributeName) idText = v, hasID = true;
    else {
      if (k == L"xml:space" && (v == L"preserve" || v == L"default")) {
        m_abPreserveSpace.push_back(v == L"preserve");
        m_aPreserveDepth.push_back((size_t)m_nDepth);
      }
      other.push_back({k, v});
    }
  }
  long fileID = 0;
  if (hasID && !ParseIntStrict(idText, fileID)) {
    Err(L"Invalid ID for IDAttributeName (" + idText + L")");
    fileID = ParseIntLoose(idText);
  }
  if (!m_pDictionary || !se) {
    Err(L"Fatal internal error, no dictionary found, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  m_pCurrentlanguage = nullptr;
  if (hasName && !secName.empty()) {
    for (int i = 0; i < m_pDictionary->GetNumLanguages(); ++i) {
      zcLanguage* l = m_pDictionary->GetLanguage(i);
      if (l && l->GetName() && secName == l->GetName()) m_pCurrentlanguage = l;
    }
  } else if (m_pDictionary->GetNumLanguages() > 0) m_pCurrentlanguage = m_pDictionary->GetLanguage(0);
  for (auto& [k, v] : other) CreateAttribute(se, zdxml::AttrNameFromXML(k), ATTRDEF_IMPLIED, ATTR_CDATA);
  if (!m_pCurrentlanguage) {
    m_pCurrentlanguage = m_pDictionary->AddLanguage(L"", 0);
    if (!m_pCurrentlanguage) {
      Err(L"Fatal internal error, no section could be added, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    if (fileID != -1 && m_pDoc->FindNodeByID((moID)fileID) != m_pCurrentlanguage) {
      moID id = TakeID(fileID);
      if (id && id != m_pCurrentlanguage->GetID()) m_pCurrentlanguage->SetID(id);
    }
    if (!m_Settings.AutoSort) m_pCurrentlanguage->SetSortMethod(nullptr);
  }
  if (hasName) m_pCurrentlanguage->SetName(secName.c_str());
  if (hasQuick) m_pCurrentlanguage->SetAlphabetQuicklinks(quick.c_str());
  for (auto& [k, v] : other) SetAttributeFromText(m_pCurrentlanguage, zdxml::AttrNameFromXML(k), v);
  for (const SpecialDef& d : m_aSpecialTypes) {
    if ((moID)d.nSection != m_pCurrentlanguage->GetID() && !(fileID > 0 && d.nSection == fileID)) continue;
    zcElement* e = DTD()->FindElementByName(d.sElement.c_str());
    if (!e) continue;
    moID attrID = 0;
    if (d.nType != SPECIAL_SENSE && d.sAttribute != L"#PCDATA") {
      zcAttribute* at = e->FindAttributeByName(d.sAttribute.c_str());
      if (!at) continue;
      attrID = at->GetID();
    }
    zcAttributeDesc desc(e->GetID(), attrID);
    auto add = [&](std::vector<zcAttributeDesc>& v) {
      if (!zHasDesc(v, desc.elemID, desc.attrID)) v.push_back(desc);
    };
    switch (d.nType) {
      case SPECIAL_TE: add(m_pCurrentlanguage->m_aTEDesc); break;
      case SPECIAL_FREQ: m_pCurrentlanguage->m_FreqDesc = desc; break;
      case SPECIAL_SENSE: add(m_pCurrentlanguage->m_aSenseDesc); break;
      case SPECIAL_OUTPUTLEMMASIGN: add(m_pCurrentlanguage->m_aOutputLemmaSignDesc); break;
      case SPECIAL_NOTES: add(m_pCurrentlanguage->m_aNotesDesc); break;
      default: break;
    }
  }
}

void Reader::PlaceNode(zcNode* node, long fileID, bool hasID) {
  moID id = TakeID(hasID ? fileID : 0);
  node->SetID(id);
  m_setTakenIDs.insert(id);
  if (hasID) m_IDMap[fileID] = id;
}

void Reader::EntryElement(const std::wstring& name, const AttrPairs& a) {
  m_nParseLevel = 3;
  zcDTD* dtd = DTD();
  if (!m_psEntryName) {
    m_psEntryName = std::make_unique<std::wstring>(name);
    if (zcElement* e4 = dtd->GetElementByID(ELEMID_ENTRY)) {
      zcElement* other = dtd->FindElementByName(name.c_str());
      if (other && other != e4 && IsDocumentType(other)) {
        Err(L"Warning: the entry element '" + name + L"' is another element type of the document; its entries are merged as '" +
            e4->GetName() + L"' entries");
        m_pMergeEntryElement = e4;
        other = nullptr;
      } else if (other && other != e4 && ElementTypeUsedAbove(m_pDoc, other)) {
        // Merging would delete a type the dictionary or a section node still uses.
        Err(L"The entry element '" + name + L"' has the name of the dictionary or a section element; the rest of the document will not be parsed.");
        m_bAbandoned = true;
        return;
      }
      if (other && other != e4) {
        Err(L"Warning: the entry element '" + name + L"' is declared as an ordinary element; its declaration is merged");
        for (unsigned i = 0; i < other->GetNumChildren(); ++i)
          if (zcElement* c = other->GetChildElement(i)) AddElementFromInstance(c->GetName(), e4, nullptr, other->GetChild(i).eConstraint);
        for (unsigned i = 0; i < other->GetNumAttributes(); ++i) {
          zcAttribute* oa = other->GetAttribute(i);
          if (zcAttribute* na = CreateAttribute(e4, oa->GetName(), oa->GetDefaultType(), oa->GetType())) {
            na->SetList(oa->GetList());
            na->SetDefault(oa->GetDefault());
          }
        }
        for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i) m_pDoc->GetStyleSet(i)->RemoveElementCompletely(other);
        dtd->DeleteElement(other);
      }
      if (!m_pMergeEntryElement) e4->SetName(name.c_str());
    }
  } else if (*m_psEntryName != name) {
    Err(L"Two lemma elements with different type names (" + name + L", " + *m_psEntryName +
        L") encountered, the rest of the document will not be parsed.");
    m_bAbandoned = true;
    return;
  }
  if (!m_pCurrentlanguage) {
    Err(L"Fatal internal error, no Language found, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  zcElement* ee = m_pMergeEntryElement ? m_pMergeEntryElement : dtd->FindElementByName(m_psEntryName->c_str());
  if (!ee || !(ee->GetClass() == NODE_ENTRY)) {
    Err(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  zcAttribute* lsAttr = ee->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  std::wstring lsName = zdxml::AttrXMLName(lsAttr ? lsAttr->GetName() : L"LemmaSign");
  std::wstring idText, lemma, incomplete;
  bool hasID = false, hasLemma = false, hasIncomplete = false;
  AttrPairs other;
  for (auto& [k, v] : a) {
    if (k == m_sIDAttributeName) idText = v, hasID = true;
    else if (k == lsName) lemma = v, hasLemma = true;
    else if (k == L"Incomplete") incomplete = v, hasIncomplete = true;
    else {
      if (k == L"xml:space" && (v == L"preserve" || v == L"default")) {
        m_abPreserveSpace.push_back(v == L"preserve");
        m_aPreserveDepth.push_back((size_t)m_nDepth);
      }
      other.push_back({k, v});
    }
  }
  for (auto& [k, v] : other) {
    zcAttribute* at = CreateAttribute(ee, zdxml::AttrNameFromXML(k), ATTRDEF_IMPLIED, ATTR_CDATA);
    if (at && (k == L"HomonymNumber" || k == L"homónimo_nro") && !ee->FindAttributeByID(ATTRID_ENTRY_HOMNUM)) {
      at->SetID(ATTRID_ENTRY_HOMNUM);
      at->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
    }
  }
  auto* entry = static_cast<zcEntry*>(m_pDoc->AllocateElement(ee, false, true));
  if (!entry) {
    Err(L"Fatal internal error, unable to allocate an entry, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  long fileID = 0;
  if (hasID && !ParseIntStrict(idText, fileID)) {
    Err(L"Invalid entry ID (" + idText + L")");
    fileID = ParseIntLoose(idText);
  }
  PlaceNode(entry, fileID, hasID);
  if (hasLemma) entry->SetLemmaSign(lemma.c_str());
  if (hasIncomplete) entry->SetIncomplete(ParseXMLBool(incomplete));
  for (auto& [k, v] : other) SetAttributeFromText(entry, zdxml::AttrNameFromXML(k), v);
  entry->SetChanged(true, false);
  entry->SetNew(true, false);
  m_pCurrentlanguage->AddChildLast(entry);
  m_setTouched.insert(m_pCurrentlanguage);
  m_pCurrentEntry = entry;
  ++m_nEntries;
}

void Reader::NodeElement(const std::wstring& name, const AttrPairs& a) {
  if (!m_pCurrentEntry) return;
  if (m_NodeStack.size() >= kMaxNodeDepth) {
    Err(L"Error, elements nested deeper than " + std::to_wstring(kMaxNodeDepth) + L" levels, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  bool isRefs = m_bInReferences && name == m_sReferencesName &&
                (m_NodeStack.empty() || m_NodeStack.back().sElementName != m_sReferencesName);
  zcNode* parent = m_NodeStack.empty() ? (zcNode*)m_pCurrentEntry : m_NodeStack.back().pNode;
  zcElement* pe = parent->GetElement();
  zcElement* e;
  if (isRefs) {
    e = m_pMergeReferencesElement ? m_pMergeReferencesElement : DTD()->FindElementByName(m_sReferencesName.c_str());
    if (!e && !DTD()->GetElementByID(ELEMID_REFERENCES)) {
      // A file without declarations: the references element is made on first use.
      e = AddElementFromInstance(m_sReferencesName, nullptr, nullptr, CHILD_ZEROORONE);
      if (e) {
        e->SetID(ELEMID_REFERENCES);
        e->SetClass(NODE_REFERENCES);
      }
    }
    if (!e || e->GetClass() != NODE_REFERENCES) {
      Err(L"Fatal internal error, unable to locate reference node element, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    if (pe && !pe->FindChildByID(e->GetID())) AddElementFromInstance(e->GetName(), pe, parent, CHILD_ZEROORONE);
  } else {
    e = AddElementFromInstance(name, pe, parent, CHILD_ZEROORMORE);
    if (!e) {
      Err(L"Error, unable to locate '" + name + L"' node element, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
  }
  std::wstring idText;
  bool hasID = false;
  AttrPairs other;
  for (auto& [k, v] : a) {
    if (k == m_sIDAttributeName) idText = v, hasID = true;
    else other.push_back({k, v});
  }
  for (auto& [k, v] : other) CreateAttribute(e, zdxml::AttrNameFromXML(k), ATTRDEF_IMPLIED, ATTR_CDATA);
  zcNode* node = m_pDoc->AllocateElement(e, false, true);
  if (!node) {
    Err(L"Error, unable to allocate a '" + name + L"' node, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  long fileID = 0;
  if (hasID && !ParseIntStrict(idText, fileID)) {
    if (!isRefs)
      Err(L"Invalid node ID (" + idText + L", element " + std::wstring(e->GetName()) +
          L") (Zedra IDs should be numerical)");
    fileID = ParseIntLoose(idText);
  }
  PlaceNode(node, fileID, hasID);
  for (auto& [k, v] : other) SetAttributeFromText(node, zdxml::AttrNameFromXML(k), v);
  parent->AddChildLast(node);
  m_NodeStack.push_back({node, name});
  if (isRefs) {
    if (node->IsKindOfClass(NODE_REFERENCES)) m_aReflist.push_back({static_cast<zcReferences*>(node), {}});
    else m_bInReferences = false;
  }
}

void Reader::RefElement(const std::wstring& name, const AttrPairs& a) {
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  if (m_aReflist.empty()) return Err(L"Reference element '" + name + L"' outside a references node: skipped");
  RefList& rl = m_aReflist.back();
  std::wstring s1, s2;
  if (name == L"reftypegroup") {
    if (!get(L"reftype", s1)) return Err(L"reftypegroup without a 'reftype' attribute: skipped");
    RefLemma r;
    r.sType = s1;
    rl.lemmalist.push_back(r);
  } else if (name == L"reference") {
    if (!get(L"target", s1)) return Err(L"reference without a 'target' attribute: skipped");
    if (rl.lemmalist.empty()) return Err(L"reference with no reftypegroup before it: skipped");
    RefTarget t;
    t.sTarget = s1;
    if (get(L"homonym", s2)) t.nHomonym = ParseIntLoose(s2);
    get(L"senses", t.sSenses);
    t.pLanguage = m_pCurrentlanguage;
    rl.lemmalist.back().aTargets.push_back(t);
  } else if (name == L"reflemma") {
    if (!get(L"lemmaid", s1) || !get(L"type", s2)) return Err(L"reflemma without 'lemmaid' or 'type': skipped");
    RefLemma r;
    r.nLemmaID = ParseIntLoose(s1);
    r.sType = s2;
    rl.lemmalist.push_back(r);
  } else if (name == L"refsense") {
    if (!get(L"senseid", s1)) return Err(L"refsense without a 'senseid' attribute: skipped");
    if (rl.lemmalist.empty()) return Err(L"refsense with no reflemma before it: skipped");
    RefTarget t;
    t.nSenseID = ParseIntLoose(s1);
    rl.lemmalist.back().aTargets.push_back(t);
  }
}

void Reader::endElement(const XMLCh* const, const XMLCh* const localnameX, const XMLCh* const) {
  std::wstring name = W(localnameX);
  FlushText();
  if (!m_aPreserveDepth.empty() && m_aPreserveDepth.back() == (size_t)m_nDepth) {
    m_aPreserveDepth.pop_back();
    m_abPreserveSpace.pop_back();
  }
  --m_nDepth;
  if (name == L"specialtypes") m_bInSpecialTypes = false;
  if (name == L"elementtypes" && m_bInDTD) {
    m_bInElementTypes = false;
    return;
  }
  if (name == L"styleset" && m_bInStyleSet && (m_bRootSeen || m_bNative)) {
    m_bInStyleSet = false;
    return;
  }
  if (name == L"dtd" && m_bInDTD && (m_bRootSeen || m_bNative)) {
    m_bInDTD = false;
    if (m_bFullLoad && !m_aTypeInfos.empty()) ApplyTypeInfos();
    return;
  }
  if (m_bInStyleSet || m_bInDTD) return;
  if (m_psSectionName && name == *m_psSectionName && m_nParseLevel == 2) {
    m_nParseLevel = 1;
  } else if (m_psEntryName && name == *m_psEntryName && m_nParseLevel == 3) {
    m_nParseLevel = 2;
    m_pCurrentEntry = nullptr;
  } else if (m_psDictionaryName && name == *m_psDictionaryName && m_nParseLevel == 1) {
    m_nParseLevel = 0;
    m_bAbandoned = true;
  } else if (m_nParseLevel == 4) {
    bool refVocab = m_bInReferences && (name == L"reference" || name == L"reflemma" || name == L"refsense" ||
                                        name == L"reftypegroup");
    if (refVocab) return;
    if (m_NodeStack.empty()) {
      m_nParseLevel = 3;
      return;
    }
    if (m_bInReferences && name == m_sReferencesName && m_NodeStack.back().sElementName == m_sReferencesName)
      m_bInReferences = false;
    m_NodeStack.pop_back();
    if (m_NodeStack.empty()) m_nParseLevel = 3;
  }
}

void Reader::characters(const XMLCh* const chars, const XMLSize_t length) {
  m_nDelivered += length;
  if (m_nDelivered > (uint64_t)m_nTotalBytes * 20 + (1u << 16)) {
    Err(L"Fatal error: the text expands far beyond the file's size (entity expansion), the file is refused");
    throw Cancelled();
  }
  if (m_nParseLevel != 3 && m_nParseLevel != 4) return;
  if (m_bAbandoned) return;
  zcNode* parent = m_NodeStack.empty() ? (zcNode*)m_pCurrentEntry : m_NodeStack.back().pNode;
  if (!parent) return;
  std::wstring t = W(chars, length);
  if (m_bInCDATA) {
    FlushText();
    zcNode* last = parent->GetNumChildren() ? parent->GetChild(parent->GetNumChildren() - 1) : nullptr;
    if (last && last->GetClassType() == NODE_CDATA && m_bCDATAContinues) {
      auto* c = static_cast<zcText*>(last);
      c->SetText(c->GetText() + t);
    } else {
      zcCDATA* c = m_pDoc->AllocateCDataNode();
      if (!c) return;
      c->SetText(t);
      parent->AddChildLast(c);
    }
    m_bCDATAContinues = true;
    if (parent->GetElement()) parent->GetElement()->SetAllowPCDATA(true);
    return;
  }
  m_bCDATAContinues = false;
  if (m_abPreserveSpace.empty() || !m_abPreserveSpace.back()) {
    std::wstring s;
    s.reserve(t.size());
    for (wchar_t c : t)
      if (c != L'\n' && c != L'\t') s += c;
    t.swap(s);
  }
  if (m_bZeroWidthSpaces) {
    if (!t.empty() && t.front() == 0x200B) t.erase(0, 1);
    if (!t.empty() && t.back() == 0x200B) t.pop_back();
  }
  if (t.empty()) return;
  if (m_pPendingParent != parent) FlushText();
  m_pPendingParent = parent;
  m_sPendingText += t;
}

void Reader::FlushText() {
  zcNode* parent = m_pPendingParent;
  m_pPendingParent = nullptr;
  if (!parent || m_sPendingText.empty()) {
    m_sPendingText.clear();
    return;
  }
  std::wstring t;
  t.swap(m_sPendingText);
  if (parent->IsKindOfClass(NODE_REFERENCES) && t.find_first_not_of(L' ') == std::wstring::npos) return;
  zcNode* last = parent->GetNumChildren() ? parent->GetChild(parent->GetNumChildren() - 1) : nullptr;
  if (last && last->GetClassType() == NODE_TEXTNODE) {
    auto* tn = static_cast<zcText*>(last);
    tn->SetText(tn->GetText() + t);
  } else {
    zcText* tn = m_pDoc->AllocateTextNodeWithValue(t);
    if (!tn) return;
    parent->AddChildLast(tn);
  }
  if (parent->GetElement()) parent->GetElement()->SetAllowPCDATA(true);
}

// ---------------------------------------------------------------- cross-references

void Reader::ResolveByID(zcReferences* refs, RefLemma& r) {
  moID type = (moID)ParseIntLoose(r.sType);
  auto map = [&](long id) -> moID {
    auto it = m_IDMap.find(id);
    return it == m_IDMap.end() ? 0 : it->second;
  };
  moID eid = map(r.nLemmaID);
  zcNode* target = eid ? m_pDoc->FindNodeByID(eid) : nullptr;
  if (!target || !target->IsKindOfClass(NODE_ENTRY)) {
    Err(L"Unable to create cross reference to lemma #" + std::to_wstring(eid) + L" , as no such lemma exists.");
    return;
  }
  refs->AddRefEntry(eid, type);
  for (RefTarget& t : r.aTargets) {
    moID sid = map(t.nSenseID);
    zcNode* s = sid ? m_pDoc->FindNodeByID(sid) : nullptr;
    if (s && !s->IsDescendantOf(target)) s = nullptr;
    if (!s) {
      Err(L"Unable to create cross-reference to sense Id #" + std::to_wstring(sid) + L" of entry #" +
          std::to_wstring(eid) + L", as no such sense exists under this entry.");
    } else if (!(s->GetClassType() == NODE_SENSE || s->GetElementTypeID() == ELEMID_SENSE)) {
      Err(L"Unable to create cross-reference to sense #" + std::to_wstring(sid) + L" of entry #" + std::to_wstring(eid) +
          L", The entry has a child of this ID, but it is not of type 'sense'.");
    } else refs->AddRefSense(eid, sid, type);
  }
}

void Reader::ResolveByText(zcReferences* refs, RefLemma& r) {
  zcDTD* dtd = DTD();
  int type = -1;
  for (int s = 0; s < dtd->GetNumRefLabelSets() && type < 0; ++s) {
    zcRefLabelSet* ls = dtd->GetRefLabelSet(s);
    for (int k = 0; k < ls->GetNumLabels(); ++k)
      if (r.sType == ls->GetLabelByIndexS(k)) {
        type = ls->GetID(k);
        break;
      }
  }
  if (type < 0) {
    Err(L"Unable to create cross reference invalid type provided [" + r.sType + L"]");
    return;
  }
  for (RefTarget& t : r.aTargets) {
    if (!t.pLanguage) continue;
    std::vector<zcEntry*> found;
    t.pLanguage->FindEntries(t.sTarget.c_str(), found);
    zcEntry* target = nullptr;
    for (zcEntry* e : found)
      if (t.nHomonym < 0 || e->GetAttributeIByID(ATTRID_ENTRY_HOMNUM) == t.nHomonym) {
        target = e;
        break;
      }
    if (!target) {
      if (t.nHomonym >= 0)
        Err(L"Unable to create cross reference to lemma #" + t.sTarget + L" with homonym number #" +
            std::to_wstring(t.nHomonym) + L" , as no such lemma exists.");
      else Err(L"Unable to create cross reference to lemma #" + t.sTarget + L" , as no such lemma exists.");
      continue;
    }
    refs->AddRefEntry(target->GetID(), (moID)type);
    if (t.sSenses.empty()) continue;
    for (std::wstring item : Split(t.sSenses, L",")) {
      if (item.find_first_not_of(L" :0123456789-") != std::wstring::npos)
        Err(L"Possibly unhandled sensereference string (" + item +
            L"). You should ideally try use node IDs to resolve sensereferences more reliably on import.");
      size_t colon = item.find(L':', 1);
      if (colon != std::wstring::npos) item = item.substr(colon + 1);
      long a, b;
      size_t dash = item.find(L'-');
      if (dash != std::wstring::npos) {
        a = ParseIntLoose(item.substr(0, dash));
        b = ParseIntLoose(item.substr(dash + 1));
      } else a = b = ParseIntLoose(item);
      if (a < 1) a = 1;
      if (b < a) b = a;
      if (b - a > 10000) b = a + 10000;
      zcNode* first = target->GetNthDescendantOfElementType(ELEMID_SENSE, 0);
      if (!first) {
        Err(L"Unable to create cross reference to sense range " + std::to_wstring(a) + L"-" + std::to_wstring(b) +
            L" of entry id " + std::to_wstring(target->GetID()) + L". No such sense exists...");
        continue;
      }
      zcNode* sp = first->GetParent();
      for (long k = a; k <= b; ++k) {
        zcNode* s = sp->GetNthChildOfElementType(ELEMID_SENSE, (int)k - 1);
        if (!s) {
          Err(L"Unable to create cross reference to sense number #" + std::to_wstring(k) + L" of entry id " +
              std::to_wstring(target->GetID()) + L". No such sense exists...");
          continue;
        }
        refs->AddRefSense(target->GetID(), s->GetID(), (moID)type);
      }
    }
  }
}

void Reader::endDocument() {
  FlushText();
  for (RefList& rl : m_aReflist)
    for (RefLemma& r : rl.lemmalist) {
      if (r.nLemmaID == -1) ResolveByText(rl.pNode, r);
      else ResolveByID(rl.pNode, r);
    }
  m_aReflist.clear();
}

// ---------------------------------------------------------------- driver

int Reader::Run(InputSource& src, int64_t totalBytes) {
  m_nTotalBytes = totalBytes;
  if (m_Mode == zeNativeXMLMode::Merge)
    for (unsigned i = 0; i < DTD()->GetNumElements(); ++i) m_setDocumentTypes.insert(DTD()->GetElement(i));
  if (m_Mode != zeNativeXMLMode::Merge) {
    if (m_pDoc->GetDictionary()) {
      Err(L"The document already holds a dictionary; load into an empty document or merge");
      return -1;
    }
    m_pDoc->CreateEmptyZedraDTD();
    m_pDoc->GetDTD()->SetNextListID(1);
    while (m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
    auto* defaults = new zcStyles(L"Default");
    m_pDoc->AddStyleSet(defaults);
    zCreateDefaultStyles(m_pDoc, defaults);
    if (m_Mode == zeNativeXMLMode::StructureOnly) {
      while (m_pDoc->GetNumSortMethods() > 0) m_pDoc->DeleteSortMethod(0);
      m_pDoc->m_aSpecial.clear();
    }
  }
  std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
  RefusingResolver resolver(m_pErrors);
  SecurityManager security;
  security.setEntityExpansionLimit(kEntityExpansionLimit);
  reader->setEntityResolver(&resolver);
  reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(XMLUni::fgXercesSchema, false);
  reader->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
  reader->setFeature(XMLUni::fgXercesIdentityConstraintChecking, false);
  reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  reader->setFeature(XMLUni::fgXercesCalculateSrcOfs, true);
  reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
  reader->setContentHandler(this);
  reader->setErrorHandler(this);
  reader->setDTDHandler(this);
  reader->setLexicalHandler(this);
  reader->setDeclarationHandler(this);
  m_pReader = reader.get();
  try {
    XMLPScanToken token;
    if (reader->parseFirst(src, token)) {
      while (!m_bFatal && reader->parseNext(token)) {
      }
    }
    reader->parseReset(token);
  } catch (const Cancelled&) {
    m_sPendingText.clear();
    m_bFatal = true;
  } catch (const SAXParseException& e) {
    Report(L"Fatal error", e);
    m_bFatal = true;
  } catch (const XMLException& e) {
    Err(L"Fatal error while reading: " + W(e.getMessage()));
    m_bFatal = true;
  } catch (const SAXException& e) {
    Err(L"Fatal error while reading: " + W(e.getMessage()));
    m_bFatal = true;
  } catch (const std::exception& e) {
    Err(L"Fatal error while reading: " + zFromUTF8(e.what()));
    m_bFatal = true;
  } catch (...) {
    Err(L"Fatal error while reading the file");
    m_bFatal = true;
  }
  m_pReader = nullptr;
  FlushText();
  // Whatever was read stays; resolve what can be resolved and put the sections in order.
  if (!m_aReflist.empty()) endDocument();
  if (!m_aTypeInfos.empty() && m_bFullLoad) ApplyTypeInfos();
  for (zcLanguage* l : m_setTouched) l->ResortEntries(false, false, true);
  m_pDoc->GetDTD()->CalculateNextListID();
  m_pDoc->GetDTD()->CalculateNextTypeID();
  m_pDoc->MarkReferencesStale();
  if (m_bFatal) return -1;
  if (m_Mode == zeNativeXMLMode::StructureOnly) return 0;
  if (!m_pDictionary) {
    Err(L"The file holds no dictionary element");
    return -1;
  }
  return 0;
}

bool EnsureXerces(std::vector<std::wstring>* errors) {
  std::call_once(g_XercesInit, [] {
    try {
      XMLPlatformUtils::Initialize();
      g_bXercesOk = true;
    } catch (const XMLException& e) {
      g_sXercesError = W(e.getMessage());
    } catch (...) {
      g_sXercesError = L"unknown failure";
    }
  });
  if (!g_bXercesOk && errors)
    errors->push_back(L"Error during initialization! : Exception message is: " + g_sXercesError);
  return g_bXercesOk;
}

int ReadFrom(const zsNativeXMLReadRequest& req, const std::string& bytes, const std::wstring& sysId) {
  if (!req.pDoc || !req.pErrors || !req.pDoc->GetDTD()) return -1;
  if (!EnsureXerces(req.pErrors)) return -1;
  try {
    std::u16string id = U16(sysId);
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                          reinterpret_cast<const XMLCh*>(id.c_str()), false);
    Reader r(req);
    return r.Run(src, (int64_t)bytes.size());
  } catch (...) {
    req.pErrors->push_back(L"Fatal error while reading " + sysId);
    return -1;
  }
}

}  // namespace

int zReadNativeXMLText(const zsNativeXMLReadRequest& request, std::string_view utf8) {
  return ReadFrom(request, std::string(utf8), L"text");
}

int zReadNativeXMLFile(const zsNativeXMLReadRequest& request, const std::wstring& path) {
  if (!request.pErrors) return -1;
  std::string bytes;
  if (!zReadFileBytes(path, bytes)) {
    request.pErrors->push_back(L"Could not read the file " + path);
    return -1;
  }
  return ReadFrom(request, bytes, path);
}
