// Reader of the native XML vocabulary: a SAX handler that builds the structure definition from
// the declarations and the dtd block, the style sets, and the entries, then resolves the
// cross-references once the whole file is read. This part sets the parser up (no external
// entities, a cap on entity expansion), hands each element to the part that reads its block and
// reports errors and progress.
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cwchar>

#include "quendle/base/memory.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/numbering.h"
#include "quendle/model/nodepool.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativereader_internal.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/parseahead.h"
#include "quendle/xml/saxsetup.h"

using namespace xercesc;

namespace zdxml {

std::wstring Wide(const XMLCh* text) {
  return text ? moUTF16ToWString(std::u16string_view(text)) : std::wstring();
}

std::wstring Wide(const XMLCh* text, XMLSize_t length) {
  return moUTF16ToWString(std::u16string_view(text, length));
}

bool SameName(const XMLCh* x, const wchar_t* w, size_t n) {
  size_t i = 0;
  for (; i < n; ++i) {
    if (!*x) return false;
    char32_t c = *x++;
    if (c >= 0xD800 && c < 0xDC00 && *x >= 0xDC00 && *x < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (char32_t)(*x++ - 0xDC00);
    if ((char32_t)w[i] != c) return false;
  }
  return *x == 0;
}

void AssignWide(std::wstring& out, const XMLCh* text) {
  zAssignUTF16(out, text ? std::u16string_view(text) : std::u16string_view());
}

bool FindAttr(AttrSpan a, const wchar_t* k, std::wstring& v) {
  for (auto& [n, val] : a)
    if (n == k) {
      v = val;
      return true;
    }
  return false;
}

zcNativeXMLReader::zcNativeXMLReader(const zsNativeXMLReadRequest& r)
    : m_pDoc(r.pDoc), m_Mode(r.eMode), m_Root(r.eRoot), m_Settings(r.settings), m_pProgress(r.pProgress), m_pErrors(r.pErrors) {
  m_bFullLoad = m_Mode != zeNativeXMLMode::Merge;
  // Translation files carry "id" as data of their own.
  if (m_Root != zeXMLRootKind::Native) m_sIDAttributeName.clear();
  m_bGeneric = m_Mode == zeNativeXMLMode::Generic;
  m_nParseAheadFrom = r.nParseAheadFrom;
}

void zcNativeXMLReader::Report(const wchar_t* kind, const SAXParseException& e) {
  wchar_t buf[96];
  swprintf(buf, 96, L" at line %lld , column %lld : ", (long long)e.getLineNumber(), (long long)e.getColumnNumber());
  Err(std::wstring(kind) + L" in file " + Wide(e.getSystemId()) + buf + Wide(e.getMessage()));
}

void zcNativeXMLReader::warning(const SAXParseException& e) { Report(L"Warning", e); }

void zcNativeXMLReader::error(const SAXParseException& e) {
  Report(L"Error", e);
  // The scanner only reports a passed expansion limit and would go on expanding.
  if (Wide(e.getMessage()).find(L"entity expansions") != std::wstring::npos) {
    Err(L"Fatal error: too many entity expansions, the file is refused");
    throw Cancelled();
  }
}

void zcNativeXMLReader::fatalError(const SAXParseException& e) {
  Report(L"Fatal error", e);
  if (std::wstring note = zXMLUndeclaredEntityNote(Wide(e.getMessage())); !note.empty()) Err(note);
  m_bAbandoned = true;
  m_bFatal = true;
}

void zcNativeXMLReader::startEntity(const XMLCh* const) {
  if (++m_nExpansions > kEntityExpansionLimit) {
    Err(L"Fatal error: too many entity expansions, the file is refused");
    throw Cancelled();
  }
}

void zcNativeXMLReader::startCDATA() {
  FlushText();
  m_bInCDATA = true;
}

bool zcNativeXMLReader::ParseXMLBool(const std::wstring& t) {
  if (t == L"1" || t == L"yes" || t == L"y" || t == L"true" || t == L"t") return true;
  if (!(t == L"0" || t == L"no" || t == L"n" || t == L"false" || t == L"f"))
    Err(L"Invalid yes/no value '" + t + L"', read as no");
  return false;
}

void zcNativeXMLReader::FinishEntry() {
  // Automatic numbers are made as every load makes them, whatever the file says.
  if (m_pCurrentEntry) CalculateAutoNumbering(m_pCurrentEntry);
  m_pCurrentEntry = nullptr;
}

void zcNativeXMLReader::CheckProgress() {
  if (!m_pProgress || !m_pProgress->ShouldUpdate()) return;
  int pct = 0;
  if ((m_pSource || m_nAheadBytes >= 0) && m_nTotalBytes > 0) {
    const int64_t read = m_pSource ? zXMLSourceBytesRead(*m_pSource) : m_nAheadBytes;
    if (read > 0) pct = (int)std::min<int64_t>(100, read * 100 / m_nTotalBytes);
  }
  if (!m_pProgress->Update(pct, std::to_wstring(m_nEntries) + (m_bGeneric ? L" elements" : L" entries"))) {
    Err(L"Import cancelled by the user");
    throw Cancelled();
  }
}

void zcNativeXMLReader::startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                          const Attributes& attrs) {
  ++m_nDepth;
  FlushText();
  if (m_bAbandoned) return;
  CheckProgress();
  // The name and attributes go to buffers kept from element to element, so that their strings
  // keep their room.
  std::wstring& name = m_sElementBuf;
  AssignWide(name, localname);
  AttrPairs& buf = m_aAttrBuf;
  const XMLSize_t count = attrs.getLength();
  if (buf.size() < count) buf.resize(count);
  for (XMLSize_t i = 0; i < count; ++i) {
    AssignWide(buf[i].first, attrs.getQName(i));
    AssignWide(buf[i].second, attrs.getValue(i));
  }
  const AttrSpan a(buf.data(), count);
  PushSpace(name, a);
  // Element types found by name hold while entries and their node elements follow one another:
  // any other element may add, rename, reorder or delete types.
  if (!DispatchElement(name, a)) m_aKnownElements.clear();
}

void zcNativeXMLReader::PushSpace(const std::wstring& name, AttrSpan a) {
  auto push = [&](bool preserve) {
    m_abPreserveSpace.push_back(preserve);
    m_aPreserveDepth.push_back((size_t)m_nDepth);
  };
  // The text of a translation file's segments is content, whatever xml:space says.
  if (m_bTranslationRoot &&
      (m_Root == zeXMLRootKind::TMX ? name == L"seg" : name == L"source" || name == L"target")) {
    if (!m_nSegmentDepth) m_nSegmentDepth = m_nDepth;
    push(true);
    return;
  }
  for (auto& [k, v] : a)
    if (k == L"xml:space" && (v == L"preserve" || v == L"default")) {
      push(v == L"preserve");
      return;
    }
}

bool zcNativeXMLReader::DispatchElement(const std::wstring& name, AttrSpan a) {
  if (m_bGeneric) {
    GenericStartElement(name, a);
    return false;
  }

  if (m_bInStyleSet) {
    if (m_bFullLoad) StyleElement(name, a);
    return false;
  }
  if (m_bInDTD) {
    if (m_bFullLoad) {
      if (!TypeElement(name, a)) ListElement(name, a);
    } else if (name == L"elementtypes" || name == L"elementtype" || name == L"attributetype") {
      TypeElement(name, a);  // a merge reads the identities only to know the file's headword
    }
    return false;
  }
  if ((m_bRootSeen && !m_pDictionary) || m_Mode == zeNativeXMLMode::Merge) {
    if (name == L"styleset") {
      m_bInStyleSet = true;
      if (!m_bFullLoad) return false;  // a merge takes no style sets
      StyleSetElement(a);
      return false;
    }
    if (name == L"dtd") {
      m_bInDTD = true;
      return false;
    }
    if (name == L"users" || name == L"sortmethods" || name == L"sortmethod") {
      if (m_bFullLoad) BlockElement(name, a);
      return false;
    }
  }
  switch (m_nParseLevel) {
    case 0:
      if ((m_Root == zeXMLRootKind::TMX && name == L"tmx") || (m_Root == zeXMLRootKind::XLIFF && name == L"xliff")) {
        TranslationRoot(a);
      } else if (name == L"zedralexicon") {
        // The writer marks its files xml:space="preserve": tabs and line breaks in their texts are
        // content. Files without it keep the older reading, which drops them.
        m_bRootSeen = true;
      } else if (m_Mode == zeNativeXMLMode::StructureOnly) {
        Err(L"A structure file holds no dictionary; the element '" + name + L"' is ignored");
        m_bAbandoned = true;
      } else DictionaryElement(name, a);
      break;
    case 1:
      if (m_bDictionaryNodes && !IsSectionElementName(name)) {
        // A node of the dictionary beside its sections, read as the nodes of an entry are.
        m_bInDictionaryNode = true;
        m_nParseLevel = 4;
        NodeElement(name, a);
        return true;
      }
      m_nDictionaryOrderPos = kOrderPosUnknown;
      SectionElement(name, a);
      break;
    case 2: {
      // Only the first entry element may rename or merge types.
      const bool first = !m_psEntryName;
      EntryElement(name, a);
      return !first;
    }
    case 3:
    case 4:
      m_nParseLevel = 4;
      if (name == m_sReferencesName && !m_bInReferences) {
        m_bInReferences = true;
        NodeElement(name, a);
      } else if (m_bInReferences && (name == L"reftypegroup" || name == L"reference" || name == L"reflemma" ||
                                     name == L"refsense")) {
        RefElement(name, a);
      } else {
        NodeElement(name, a);
        return true;
      }
      break;
    default: break;
  }
  return false;
}

bool zcNativeXMLReader::IsSectionElementName(const std::wstring& name) const {
  if (m_psSectionName) return name == *m_psSectionName;
  const zcElement* se = DTD()->GetElementByID(ELEMID_SECTION);
  return se && name == se->GetName();
}

void zcNativeXMLReader::endElement(const XMLCh* const, const XMLCh* const localnameX, const XMLCh* const) {
  // The name is compared as the parser gives it: most end tags need no conversion at all.
  const XMLCh* name = localnameX ? localnameX : u"";
  FlushText();
  if (!m_aPreserveDepth.empty() && m_aPreserveDepth.back() == (size_t)m_nDepth) {
    m_aPreserveDepth.pop_back();
    m_abPreserveSpace.pop_back();
  }
  if (m_nSegmentDepth == m_nDepth) m_nSegmentDepth = 0;
  if (m_bGeneric) {
    GenericEndElement();
    --m_nDepth;
    return;
  }
  --m_nDepth;
  if (SameName(name, L"specialtypes")) m_bInSpecialTypes = false;
  if (m_bInDTD && SameName(name, L"elementtypes")) {
    m_bInElementTypes = false;
    return;
  }
  if (m_bInStyleSet && (m_bRootSeen || m_bNative) && SameName(name, L"styleset")) {
    m_bInStyleSet = false;
    return;
  }
  if (m_bInDTD && (m_bRootSeen || m_bNative) && SameName(name, L"dtd")) {
    m_bInDTD = false;
    if (m_bFullLoad && !m_aTypeInfos.empty()) ApplyTypeInfos();
    ResolveDocSpecials();
    return;
  }
  if (m_bInStyleSet || m_bInDTD) return;
  if (m_nParseLevel == 2 && m_psSectionName && SameName(name, *m_psSectionName)) {
    m_nParseLevel = 1;
  } else if (m_nParseLevel == 3 && m_psEntryName && SameName(name, *m_psEntryName)) {
    m_nParseLevel = 2;
    FinishEntry();
  } else if (m_nParseLevel == 1 && m_psDictionaryName && SameName(name, *m_psDictionaryName)) {
    m_nParseLevel = 0;
    m_bAbandoned = true;
  } else if (m_nParseLevel == 4) {
    bool refVocab = m_bInReferences && (SameName(name, L"reference") || SameName(name, L"reflemma") ||
                                        SameName(name, L"refsense") || SameName(name, L"reftypegroup"));
    if (refVocab) return;
    if (!m_NodeStack.empty()) {
      if (m_bInReferences && m_NodeStack.back().bReferences && SameName(name, m_sReferencesName))
        m_bInReferences = false;
      m_NodeStack.pop_back();
    }
    if (m_NodeStack.empty()) {
      // Back in the entry, or in the dictionary after a node of its own.
      m_nParseLevel = m_bInDictionaryNode ? 1 : 3;
      m_bInDictionaryNode = false;
    }
  }
}

int zcNativeXMLReader::Run(InputSource& src, int64_t totalBytes, bool doctype) {
  m_nTotalBytes = totalBytes;
  if (m_Mode == zeNativeXMLMode::Merge)
    for (unsigned i = 0; i < DTD()->GetNumElements(); ++i) m_setDocumentTypes.insert(DTD()->GetElement(i));
  if (m_bGeneric) {
    // The structure grows from the file: the document's definition is kept (empty for a new
    // document); element styles go to a default style set.
    if (m_pDoc->GetDictionary()) {
      Err(L"The document already holds a dictionary; a generic XML file can only become a new document");
      return -1;
    }
    if (totalBytes > 0) m_pDoc->ReserveNodeIDs(zNodeIDsForXMLBytes(totalBytes));
    if (m_pDoc->GetNumStyleSets() == 0) {
      auto* defaults = new zcStyles(L"Default");
      m_pDoc->AddStyleSet(defaults);
      zCreateDefaultStyles(m_pDoc, defaults);
    }
  } else if (m_Mode != zeNativeXMLMode::Merge) {
    if (m_pDoc->GetDictionary()) {
      Err(L"The document already holds a dictionary; load into an empty document or merge");
      return -1;
    }
    m_pDoc->CreateEmptyZedraDTD();
    m_pDoc->GetDTD()->SetNextListID(1);
    for (unsigned i = 0; i < DTD()->GetNumElements(); ++i)
      for (unsigned k = 0; k < DTD()->GetElement(i)->GetNumAttributes(); ++k)
        m_setStartAttributes.insert(DTD()->GetElement(i)->GetAttribute(k));
    if (totalBytes > 0) m_pDoc->ReserveNodeIDs(zNodeIDsForXMLBytes(totalBytes));
    while (m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
    auto* defaults = new zcStyles(L"Default");
    m_pDoc->AddStyleSet(defaults);
    zCreateDefaultStyles(m_pDoc, defaults);
    if (m_Mode == zeNativeXMLMode::StructureOnly) {
      while (m_pDoc->GetNumSortMethods() > 0) m_pDoc->DeleteSortMethod(0);
      m_pDoc->m_aSpecial.clear();
    }
  }
  const bool ahead = m_nParseAheadFrom >= 0 && totalBytes >= m_nParseAheadFrom;
  try {
    m_nAheadBytes = 0;
    if (!ahead || !zRunParseAhead(src, this, m_pErrors, doctype, &m_nAheadBytes)) {
      m_nAheadBytes = -1;
      zcGuardedSAXReader guarded(this, m_pErrors, doctype);
      SAX2XMLReader* reader = guarded.Get();
      m_pReader = reader;
      m_pSource = &src;
      XMLPScanToken token;
      if (reader->parseFirst(src, token)) {
        while (!m_bFatal && reader->parseNext(token)) {
        }
      }
      reader->parseReset(token);
    }
  } catch (const Cancelled&) {
    m_sPendingText.clear();
    m_bFatal = true;
  } catch (const zsXMLExternalEntityRefused&) {
    m_sPendingText.clear();
    m_bFatal = true;
  } catch (const SAXParseException& e) {
    Report(L"Fatal error", e);
    m_bFatal = true;
  } catch (const zsParseAheadFailure& e) {
    Err(e.message);
    m_bFatal = true;
  } catch (const XMLException& e) {
    Err(L"Fatal error while reading: " + Wide(e.getMessage()));
    m_bFatal = true;
  } catch (const SAXException& e) {
    Err(L"Fatal error while reading: " + Wide(e.getMessage()));
    m_bFatal = true;
  } catch (const std::exception& e) {
    Err(L"Fatal error while reading: " + zFromUTF8(e.what()));
    m_bFatal = true;
  } catch (...) {
    Err(L"Fatal error while reading the file");
    m_bFatal = true;
  }
  m_pReader = nullptr;
  m_pSource = nullptr;
  m_nAheadBytes = -1;
  FlushText();
  FinishEntry();  // an entry the file broke off
  // Whatever was read stays; resolve what can be resolved and put the sections in order.
  if (!m_aReflist.empty()) endDocument();
  if (!m_aTypeInfos.empty() && m_bFullLoad) ApplyTypeInfos();
  ResolveDocSpecials();
  if (m_bAutoNumberAdded && m_pDoc->GetDictionary()) CalculateAutoNumbering(m_pDoc->GetDictionary());
  // Translation files keep the file order of their entries.
  if (m_Root == zeXMLRootKind::Native)
    for (zcLanguage* l : m_setTouched) {
      l->ResortEntries(false, false, true);
      if (m_apMerged.empty()) continue;
      // Merged entries join the homonym groups of the section after the entries it had.
      std::vector<zcEntry*> merged, changed;
      for (zcEntry* e : m_apMerged)
        if (e->GetParent() == l) merged.push_back(e);
      l->FixHomonymNumbers(merged, changed);
      for (zcEntry* e : changed) e->SetChanged(true, true);
    }
  // Attribute types made from the file get their default styles and order items.
  if (m_bGeneric)
    for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i) zCreateDefaultStyles(m_pDoc, m_pDoc->GetStyleSet(i));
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

namespace {

int ReadFrom(const zsNativeXMLReadRequest& req, std::string_view bytes, const std::wstring& sysId) {
  if (!req.pDoc || !req.pErrors || !req.pDoc->GetDTD()) return -1;
  if (!zEnsureXMLLibrary(req.pErrors)) return -1;
  try {
    std::unique_ptr<InputSource> src = zOpenXMLTextSource(bytes, sysId);
    zcNativeXMLReader r(req);
    return r.Run(*src, (int64_t)bytes.size(), zXMLHeadHasDoctype(bytes));
  } catch (...) {
    req.pErrors->push_back(L"Fatal error while reading " + sysId);
    return -1;
  }
}

}  // namespace

}  // namespace zdxml

int zReadNativeXMLText(const zsNativeXMLReadRequest& request, std::string_view utf8) {
  return zdxml::ReadFrom(request, utf8, L"text");
}

int zReadNativeXMLFile(const zsNativeXMLReadRequest& request, const std::wstring& path) {
  if (!request.pErrors) return -1;
  if (!request.pDoc || !request.pDoc->GetDTD()) {
    request.pErrors->push_back(L"Could not read the file " + path);
    return -1;
  }
  if (!zEnsureXMLLibrary(request.pErrors)) return -1;
  bool failed = false;
  int rc = -1;
  try {
    int64_t size = 0;
    bool doctype = true;
    std::unique_ptr<InputSource> src = zOpenXMLFileSource(path, size, &failed, request.pErrors, &doctype);
    if (!src) return -1;
    zdxml::zcNativeXMLReader r(request);
    rc = r.Run(*src, size, doctype);
  } catch (...) {
    request.pErrors->push_back(L"Fatal error while reading " + path);
    return -1;
  }
  // The parser's buffers and the reader's tables are gone: their memory goes back, with the node
  // pool's pages not used yet.
  zReleaseFreedMemory();
  zdmodel::PoolReleaseUnused();
  if (failed) {
    request.pErrors->push_back(L"Could not read the file " + path);
    return -1;
  }
  return rc;
}
