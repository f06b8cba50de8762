// Shared state of the native XML reader (internal to quendle_xml). The reader is one SAX handler;
// its callbacks dispatch each block of the file to the part that reads it:
//   nativereader.cpp               parser set-up, element dispatch, progress, errors
//   nativereader_declarations.cpp  the DOCTYPE's declarations and their ATTDATA comments
//   nativereader_types.cpp         element and attribute types, the element-types block, special types
//   nativereader_lists.cpp         attribute lists, label sets, cross-reference types and labels
//   nativereader_styles.cpp        style sets: orders, styles, automatic numbering
//   nativereader_users.cpp         the accounts block and the sort methods
//   nativereader_entries.cpp       the dictionary, sections, entries, nodes and their text
//   nativereader_references.cpp    cross-references, resolved once the whole file is read
#pragma once

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/saxsetup.h"

class zcReferences;
class zcLanguage;
class zcEntry;
class zcDictionary;

namespace zdxml {

// Caps that keep hostile files from exhausting memory or the stack.
constexpr XMLSize_t kEntityExpansionLimit = ZD_XML_ENTITY_EXPANSION_LIMIT;
constexpr size_t kMaxNodeDepth = 256;
// Element types the reader keeps by name between node elements (a file's first ones).
constexpr size_t kMaxKnownElements = 32;

// Text of the parser (UTF-16, XMLCh) as wide text, converted once without an intermediate copy.
std::wstring Wide(const XMLCh* text);
std::wstring Wide(const XMLCh* text, XMLSize_t length);
// The same into out, reusing its room.
void AssignWide(std::wstring& out, const XMLCh* text);
// True when the parser's text (UTF-16, NUL-ended) is the wide text w of n characters.
bool SameName(const XMLCh* x, const wchar_t* w, size_t n);
inline bool SameName(const XMLCh* x, const std::wstring& w) { return SameName(x, w.data(), w.size()); }
template <size_t N>
bool SameName(const XMLCh* x, const wchar_t (&w)[N]) { return SameName(x, w, N - 1); }


using AttrPairs = std::vector<std::pair<std::wstring, std::wstring>>;
// An element's attributes (name, value) as the handlers read them.
using AttrSpan = std::span<const std::pair<std::wstring, std::wstring>>;
// The value of attribute k among an element's attributes; false when it is absent.
bool FindAttr(AttrSpan a, const wchar_t* k, std::wstring& v);

// Thrown from a callback to stop the parse (cancelled by the user, or a refused file).
class Cancelled {};

// An order position not known (yet): AddElementFromInstance walks the instance's children.
constexpr unsigned kOrderPosUnknown = ~0u;

struct OpenNode {
  zcNode* pNode;
  bool bReferences = false;  // the element has the references element's name
  int nDepth = 0;  // the element depth of its start tag (generic mode)
  // The child relation its last element child matched, so that adding a child does not walk its
  // children again.
  unsigned nOrderPos = kOrderPosUnknown;
};

// The texts of a DTD content model's innermost groups, left to right: "(a,(b|c)*,d)" gives
// "a,", "b|c" and "*,d". An occurrence sign standing alone after a group is dropped; nesting
// deeper than a fixed limit is kept as text.
std::vector<std::wstring> ParseContentModel(const std::wstring& model);
// The children a declaration of a file outside the native vocabulary gives its element, with
// their occurrence; `pcdata` is set when the model lets the element hold text (#PCDATA, or a
// choice group).
std::vector<std::pair<std::wstring, zeChildRelationConstraint>> DeclaredChildren(const std::wstring& model, bool& pcdata);
// A cross-reference as read, resolved at the end of the file.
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
// A per-section special type of the dtd block, applied when its section is read.
struct SpecialDef {
  long nSection = -1, nType = -1;
  std::wstring sElement, sAttribute;
};
// A special type of the document itself, by type names; resolved to IDs once the element-types
// block has given the types their IDs.
struct DocSpecialDef {
  long nType = 0;
  std::wstring sElement, sAttribute;
};
// The identity of an element type from the element-types block, applied when the block ends.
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

// A set of node IDs: a bit per ID below kDense (the IDs of a file are mostly dense and small), a
// hash set for the others.
class IDSet {
public:
  static constexpr long kDense = long(1) << 24;
  bool Has(long id) const {
    if (id >= 0 && id < kDense) {
      size_t w = (size_t)id >> 6;
      return w < m_aBits.size() && (m_aBits[w] >> (id & 63) & 1);
    }
    return m_setOther.count(id) > 0;
  }
  void Add(long id) {
    if (id >= 0 && id < kDense) {
      size_t w = (size_t)id >> 6;
      if (w >= m_aBits.size()) {
        if (w >= m_aBits.capacity()) m_aBits.reserve(std::max(w + 1, m_aBits.capacity() * 2));
        m_aBits.resize(w + 1, 0);
      }
      m_aBits[w] |= uint64_t(1) << (id & 63);
    } else {
      m_setOther.insert(id);
    }
  }
  void Remove(long id) {
    if (id >= 0 && id < kDense) {
      size_t w = (size_t)id >> 6;
      if (w < m_aBits.size()) m_aBits[w] &= ~(uint64_t(1) << (id & 63));
    } else {
      m_setOther.erase(id);
    }
  }

private:
  std::vector<uint64_t> m_aBits;
  std::unordered_set<long> m_setOther;
};

// File IDs and the document IDs they were given: most keep their number.
class IDMap {
public:
  void Set(long fileID, moID id) {
    if ((long)id == fileID && fileID >= 0 && fileID < IDSet::kDense) {
      m_Same.Add(fileID);
      if (!m_Other.empty()) m_Other.erase(fileID);
    } else {
      m_Same.Remove(fileID);
      m_Other[fileID] = id;
    }
  }
  // 0 when the file ID was not read.
  moID Get(long fileID) const {
    if (m_Same.Has(fileID)) return (moID)fileID;
    auto it = m_Other.find(fileID);
    return it == m_Other.end() ? 0 : it->second;
  }

private:
  IDSet m_Same;
  std::unordered_map<long, moID> m_Other;
};

// The reader of one native XML text into a document.
class zcNativeXMLReader : public xercesc::DefaultHandler {
public:
  explicit zcNativeXMLReader(const zsNativeXMLReadRequest& r);

  // `doctype`: as zcGuardedSAXReader's.
  int Run(xercesc::InputSource& src, int64_t totalBytes, bool doctype = true);

  // ---- SAX callbacks
  void startDTD(const XMLCh* const name, const XMLCh* const, const XMLCh* const systemId) override;
  void skippedEntity(const XMLCh* const name) override;
  void comment(const XMLCh* const chars, const XMLSize_t length) override;
  void elementDecl(const XMLCh* const name, const XMLCh* const model) override;
  void attributeDecl(const XMLCh* const eName, const XMLCh* const aName, const XMLCh* const type,
                     const XMLCh* const mode, const XMLCh* const value) override;
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override;
  void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                    const xercesc::Attributes& attrs) override;
  void endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void startCDATA() override;
  void endCDATA() override { m_bInCDATA = false; }
  void endDocument() override;
  void warning(const xercesc::SAXParseException& e) override;
  void error(const xercesc::SAXParseException& e) override;
  void fatalError(const xercesc::SAXParseException& e) override;
  void startEntity(const XMLCh* const) override;

private:
  void Err(const std::wstring& s) { m_pErrors->push_back(s); }
  void Report(const wchar_t* kind, const xercesc::SAXParseException& e);
  zcDTD* DTD() const { return m_pDoc->GetDTD(); }
  void CheckProgress();
  // The entry being read is complete (or broken off): its derived values are made.
  void FinishEntry();
  bool ParseXMLBool(const std::wstring& t);

  // element and attribute types (nativereader_types.cpp)
  // `known`: the type FindElementByName gives for `child`, when the caller knows it.
  zcElement* AddElementFromInstance(const std::wstring& child, zcElement* parent, zcNode* instance,
                                    zeChildRelationConstraint c, unsigned* orderPos = nullptr,
                                    zcElement* known = nullptr);
  zcAttribute* CreateAttribute(zcElement* e, const std::wstring& name, zeDefaultType def, zeType type,
                               const std::wstring& defaultValue = std::wstring());
  void AppendToOrders(zcElement* parent, zcElement* child);
  // An element of the dtd block's element types or special types; false when it is not one.
  bool TypeElement(const std::wstring& name, AttrSpan a);
  void ApplyTypeInfos();
  // The attribute part of one element type's identity.
  void ApplyAttributeTypes(zcElement* e, const TypeInfo& t);
  // Turns the document special types read so far into type IDs; waits while type IDs are pending.
  void ResolveDocSpecials();

  // lists and label sets (nativereader_lists.cpp): an element of the dtd block's lists.
  void ListElement(const std::wstring& name, AttrSpan a);

  // styles (nativereader_styles.cpp)
  void StyleSetElement(AttrSpan a);
  void StyleElement(const std::wstring& name, AttrSpan a);

  // users and sort methods (nativereader_users.cpp)
  void BlockElement(const std::wstring& name, AttrSpan a);

  // entries (nativereader_entries.cpp)
  void DictionaryElement(const std::wstring& name, AttrSpan a);
  // The root of a translation file (TMX or XLIFF): dictionary, section and, for TMX, the entry.
  void TranslationRoot(AttrSpan a);
  void SectionElement(const std::wstring& name, AttrSpan a);
  void EntryElement(const std::wstring& name, AttrSpan a);
  void NodeElement(const std::wstring& name, AttrSpan a);
  // True when an element of that name in the dictionary element is a section.
  bool IsSectionElementName(const std::wstring& name) const;
  // The node that holds the open node elements: the current entry, or the dictionary.
  zcNode* NodeHolder() const;
  // Declares an entity of the file (a merge keeps the value of one the document has).
  void DeclareEntity(const std::wstring& name, const std::wstring& value);
  // generic mode (nativereader_generic.cpp): every element a node, the root the dictionary
  void GenericStartElement(const std::wstring& name, AttrSpan a);
  // Hands an element to the part that reads it: true when it was read as an entry (not the first)
  // or a node element of one (not the references element), which change no element type's name
  // or place.
  bool DispatchElement(const std::wstring& name, AttrSpan a);
  // Pushes the element's xml:space state, when it sets one, for its content; a segment of a
  // translation file (TMX seg, XLIFF source and target) always keeps line breaks and tabs.
  void PushSpace(const std::wstring& name, AttrSpan a);
  void GenericEndElement();
  // declarations of files outside the native vocabulary (both modes)
  void NonNativeElementDecl(const std::wstring& name, const std::wstring& model);
  // An attribute declaration of the native vocabulary, with the ATTDATA comment before it.
  struct AttrDecl {
    std::wstring eName, aName, typeText, value;
    zeDefaultType mode = ATTRDEF_IMPLIED;
    bool bMeta = false;  // an ATTDATA comment came with it: the fields below hold
    zeType type = ATTR_CDATA;
    zeDefaultType defaultType = ATTRDEF_IMPLIED;
    std::wstring sList;
    bool bRTL = false;
  };
  void ApplyAttributeDecl(const AttrDecl& d);
  // A merge: works out which attribute of the file is its headword (the dtd block names it by
  // ID; without one the document's headword name, or "LemmaSign" when the file declares that
  // and not the other), then applies the entry element's held declarations, the file's headword
  // onto the document's headword whatever their names.
  void ResolveMergeHeadword();
  // A merge: an attribute of the file's entries under the document's headword name that is not
  // the file's headword; said once.
  void ReportHeadwordNameClash(const std::wstring& name);
  zcAttribute* NonNativeAttributeDecl(const std::wstring& eName, const std::wstring& aName, const std::wstring& type,
                              zeDefaultType mode, const std::wstring& value);
  void SetAttributeFromText(zcNode* node, const std::wstring& name, const std::wstring& value);
  void SetAttributeFromText(zcNode* node, zcAttribute* attr, const std::wstring& value);
  moID TakeID(long fileID);
  void PlaceNode(zcNode* node, long fileID, bool hasID);
  void FlushText();

  // cross-references (nativereader_references.cpp)
  void RefElement(const std::wstring& name, AttrSpan a);
  void ResolveByID(zcReferences* refs, RefLemma& r);
  void ResolveByText(zcReferences* refs, RefLemma& r);

  zcDocument* m_pDoc;
  zeNativeXMLMode m_Mode;
  zeXMLRootKind m_Root;
  zsXMLImportSettings m_Settings;
  zcProgress* m_pProgress;
  std::vector<std::wstring>* m_pErrors;

  bool m_bFatal = false;
  bool m_bAbandoned = false;
  xercesc::SAX2XMLReader* m_pReader = nullptr;
  const xercesc::InputSource* m_pSource = nullptr;  // the text being read, for the progress
  int64_t m_nParseAheadFrom = -1;                   // as the request's
  int64_t m_nAheadBytes = -1;                       // a parse ahead's progress: bytes the parser had taken
  int64_t m_nTotalBytes = 0;
  XMLSize_t m_nExpansions = 0;

  bool m_bFullLoad;
  bool m_bGeneric = false;
  int m_nNonNativeDecls = 0;  // element declarations of a file outside the native vocabulary
  bool m_bNative = false;
  // The file's structure has no section type (GenericXMLStructure comment before the DOCTYPE);
  // the DOCTYPE has begun.
  bool m_bGenericStructure = false, m_bDTDStarted = false;
  // A merge's declarations gave an element type an automatic number: the nodes the document held
  // already are numbered at the end.
  bool m_bAutoNumberAdded = false;
  // Text and elements other than sections in the dictionary element are nodes of the dictionary
  // (the DictionaryNodes comment, or a structure without sections); a node element directly in
  // the dictionary element is open.
  bool m_bDictionaryNodes = false, m_bInDictionaryNode = false;
  unsigned m_nDictionaryOrderPos = kOrderPosUnknown;  // OpenNode::nOrderPos of the dictionary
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
  unsigned m_nEntryOrderPos = kOrderPosUnknown;  // OpenNode::nOrderPos of the current entry
  std::vector<OpenNode> m_NodeStack;
  // The xml:space state of the open elements that set one (true: "preserve"), with the element
  // depth of each, popped at its end.
  std::vector<bool> m_abPreserveSpace;
  std::vector<size_t> m_aPreserveDepth;
  bool m_bTranslationRoot = false;  // the root element was a translation file's (TMX, XLIFF)
  int m_nSegmentDepth = 0;  // element depth of the open segment of a translation file; 0: none
  IDMap m_IDMap;  // file ID -> ID in the document
  std::vector<std::pair<zcAttribute*, std::wstring>> m_aPendingListRefs;
  std::vector<SpecialDef> m_aSpecialTypes;
  std::vector<DocSpecialDef> m_aDocSpecials;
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
  // The attribute types of the empty structure a load starts from.
  std::unordered_set<const zcAttribute*> m_setStartAttributes;
  std::set<zcLanguage*> m_setTouched;
  // A merge: the entries it added, whose homonyms are numbered after the section's own.
  std::vector<zcEntry*> m_apMerged;
  IDSet m_setTakenIDs;
  // Character data gathered for one parent until the next element or the end of the parent.
  zcNode* m_pPendingParent = nullptr;
  std::u16string m_sPendingText;  // as the parser gives it (UTF-16), unpaired surrogates repaired
  std::u16string m_sCharUnits;    // the piece of character data being read
  std::wstring m_sCharBuf;        // the same as wide text (CDATA)
  std::string m_sJoinBuf;         // UTF-8 of a text joining the text node before it
  uint64_t m_nDelivered = 0;
  bool m_bCDATAContinues = false;
  int m_nDepth = 0;
  int64_t m_nEntries = 0;
  // The element being started or ended, and its attributes (buffers reused from element to element:
  // the attribute buffer never shrinks, so that its strings keep their room).
  std::wstring m_sElementBuf;
  AttrPairs m_aAttrBuf;
  // Element types of node elements by name, as FindElementByName gave them; emptied by any
  // element DispatchElement does not vouch for.
  std::vector<std::pair<std::wstring, zcElement*>> m_aKnownElements;
  // A node's attribute types with their values, and a decoded attribute name (reused likewise).
  std::vector<std::pair<zcAttribute*, const std::wstring*>> m_aValueBuf;
  std::wstring m_sAttrNameBuf;
  // A merge: the entry element's attribute declarations, held until the file's headword is known;
  // the file's headword attribute once known, and the document's headword name (XML form).
  std::vector<AttrDecl> m_aHeldEntryDecls;
  bool m_bMergeHeadwordResolved = false;
  std::wstring m_sFileHeadword, m_sDocHeadwordXMLName;
  bool m_bHeadwordNameClashReported = false;
  // The entry type's lemma-sign name and its name in the file.
  bool m_bLemmaXMLNameSet = false;
  std::wstring m_sLemmaTypeName, m_sLemmaXMLName;
  // Generic mode: attribute names with their values, put in name order.
  std::vector<std::pair<std::wstring, const std::wstring*>> m_aNamedValueBuf;
};

}  // namespace zdxml
