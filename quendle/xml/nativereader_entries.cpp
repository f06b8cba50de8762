// The dictionary, its sections, entries and nodes with their attribute values and text. Node IDs
// of the file are kept when free in the target (never in a merge) and mapped otherwise; character
// data is gathered per parent and becomes one text node.
#include <cstring>

#include "quendle/model/dictionary.h"
#include "quendle/model/references.h"
#include "quendle/runtime/properties.h"
#include "quendle/model/structurebuild.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativereader_internal.h"
#include "quendle/xml/xmlshared.h"

namespace zdxml {

namespace {

// True when a piece of character data needs neither repair nor filtering: no surrogate, and no
// line break or tab when `dropLayout`. Four units at a time go by one test that lets through
// only units from U+0020 to U+7FFF; the others are looked at one by one.
bool PlainPiece(const XMLCh* chars, size_t length, bool dropLayout) {
  // The subtraction wraps in 16 bits, so one comparison covers U+D800 to U+DFFF: U+DC00 gives
  // 0x400 and is special, while U+0041 wraps to 0x2841 and is not.
  auto special = [dropLayout](char16_t c) {
    return (char16_t)(c - 0xD800) < 0x800 || (dropLayout && (c == u'\n' || c == u'\t'));
  };
  size_t i = 0;
  // The copy through memcpy is needed because the piece may start at an address not aligned for a
  // 64-bit read.
  for (; i + 4 <= length; i += 4) {
    uint64_t four;
    std::memcpy(&four, chars + i, sizeof four);
    const uint64_t high = four & 0xFFE0FFE0FFE0FFE0ull;  // a lane of 0: a unit below U+0020
    // Subtracting 1 from a lane of 0 borrows into its top bit, which marks the lane. U+000A is
    // masked to 0 and found; U+0041 is masked to 0x40, becomes 0x3F and is not. A borrow cannot
    // mark the neighbouring lane falsely, since a lane that is not 0 holds at least 0x20.
    const bool belowSpace = ((high - 0x0001000100010001ull) & ~high & 0x8000800080008000ull) != 0;
    if (!(four & 0x8000800080008000ull) && !belowSpace) continue;
    // Failing the quick test does not yet make the piece special: U+AC00 lies above U+7FFF but is
    // no surrogate, and a tab is allowed when layout is kept.
    for (size_t k = i; k < i + 4; ++k)
      if (special(chars[k])) return false;
  }
  // The last one to three units, which do not fill a group of four.
  for (; i < length; ++i)
    if (special(chars[i])) return false;
  return true;
}

// True when the dictionary node or one of its section nodes is of element type e.
bool ElementTypeUsedAbove(zcDocument* doc, const zcElement* e) {
  // EntryElement asks this before it deletes an element type. Without a document or a dictionary
  // no node can be using the type, so the answer is false.
  zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
  if (!d) return false;
  if (d->GetElement() == e) return true;
  for (int s = 0; s < d->GetNumLanguages(); ++s)
    if (zcLanguage* l = d->GetLanguage(s); l && l->GetElement() == e) return true;
  return false;
}

}  // namespace

// Looks the attribute up by name on the node's element type and passes the value on. A name the
// type does not have is passed over silently, so callers create the attribute type first.
void zcNativeXMLReader::SetAttributeFromText(zcNode* node, const std::wstring& name, const std::wstring& value) {
  zcElement* e = node->GetElement();
  if (zcAttribute* a = e ? e->FindAttributeByName(name.c_str()) : nullptr) SetAttributeFromText(node, a, value);
}

// Stores a value according to the attribute's data type. List values go through `resolve`, which
// turns one piece of text into an item ID and may extend the list on the way.
void zcNativeXMLReader::SetAttributeFromText(zcNode* node, zcAttribute* a, const std::wstring& value) {
  // Returns false when there is nothing to add to a multiple-choice attribute. For a single choice
  // (`multi` false) it returns true in every case, with 0 in `out` standing for empty.
  auto resolve = [&](const std::wstring& part, bool multi, unsigned& out) -> bool {
    zcAttrList* l = a->GetList();
    int64_t id;
    // A number is taken as an item ID unless the file gives list values by text; then "12" is
    // looked up as the text of an item, like any other word.
    if (!m_bListValuesByText && zParseInt64(part, id)) {
      if (id != 0 && l->GetIndexFromID((int)id) < 0) {
        Err(L"Attribute (" + std::wstring(a->GetName()) + L")  has list item id (" + std::to_wstring(id) +
            L") that does not exist, it will be set to empty");
        id = 0;
      }
      // An empty choice can be stored in a single-choice attribute but has no place among several,
      // so it is skipped there.
      if (multi && id == 0) return false;
      out = (unsigned)id;
      return true;
    }
    unsigned found = l->FindByText(part.c_str());
    if (!found) {
      if (multi && node->HasAttributeListID(a, 0)) return false;
      // Text the list does not have yet becomes a new item, so the value is kept instead of being
      // refused. The next node with the same text then finds this item.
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
      // Commas are taken as grouping signs and removed before the conversion: "1,234" is stored as
      // 1234.
      std::wstring digits;
      for (wchar_t c : value)
        if (c != L',') digits += c;
      node->SetAttributeI(a, (int)zStringToLong(digits));
      break;
    }
    case ATTR_LIST: {
      // Without a list there is nothing to resolve against, and an empty value must not create an
      // item with empty text. The attribute is left as it is.
      if (!a->GetList() || value.empty()) break;
      unsigned id = 0;
      if (resolve(value, false, id)) node->SetAttributeListID(a, id);
      break;
    }
    case ATTR_LISTN:
    case ATTR_LISTNS: {
      if (!a->GetList() || value.empty()) break;
      std::vector<std::wstring> parts;
      zStrTokW(value, parts, L"&zedralex__list__seperator;");
      for (const std::wstring& part : parts) {
        unsigned id = 0;
        // The second test keeps an item from being added twice when its ID is repeated in the
        // value, since `resolve` does not look for duplicates on its numeric path.
        if (resolve(part, true, id) && !node->HasAttributeListID(a, id)) node->AddAttributeListID(a, id);
      }
      break;
    }
    default: break;
  }
}

// Chooses the ID for a node read from the file. A `fileID` of 0 or below asks for a new one, which
// is how callers pass "no ID". The result is 0 when a new ID is needed and the document has no ID
// assigner. The ID is not recorded here; PlaceNode does that.
moID zcNativeXMLReader::TakeID(long fileID) {
  // A file ID is kept when it is free in the target; a merge always takes new IDs.
  if (m_Mode != zeNativeXMLMode::Merge && fileID > 0 && !m_pDoc->FindNodeByID((moID)fileID) &&
      !m_setTakenIDs.Has((long)fileID)) {
    // The assigner is told of an ID it did not hand out itself, so that later new IDs do not run
    // into it.
    if (zcIDAssigner* as = m_pDoc->GetIDAssigner()) as->EnsureAbove((moID)fileID);
    return (moID)fileID;
  }
  return m_pDoc->GetIDAssigner() ? m_pDoc->GetIDAssigner()->AssignID() : 0;
}

// Settles the structure first (list references, type information, specials), then makes the
// dictionary node in a full load or finds the existing one in a merge, and sets its attributes
// last. Each failure sets `m_bAbandoned` and returns, leaving the remaining steps undone.
void zcNativeXMLReader::DictionaryElement(const std::wstring& name, AttrSpan a) {
  if (m_Mode == zeNativeXMLMode::Merge) ResolveMergeHeadword();
  for (auto& [attr, ln] : m_aPendingListRefs) {
    // An attribute that has its list by now keeps it. For the others the list is looked up by
    // name, and an empty one is made when the name is unknown, so that the attribute does not stay
    // without a list.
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
  if (m_bFullLoad && !m_aTypeInfos.empty()) ApplyTypeInfos();
  ResolveDocSpecials();
  m_nParseLevel = 1;
  zcElement* de = DTD()->GetElementByID(ELEMID_DICTIONARY);
  // The first name seen fixes the dictionary's element name; a later one must match it. Only a
  // full load renames the type, so a merge leaves the document's own name alone.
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
  // Six names are properties of the dictionary with setters of their own, and one carries the ID.
  // The rest are ordinary attributes, which need a type in the structure before they can hold a
  // value.
  for (auto& [k, v] : a) {
    if (k == L"Name" || k == L"Description" || k == L"CreatedBy" || k == L"Copyright" || k == L"URL" || k == L"SoundPath")
      held[k] = v;
    else if (k == m_sIDAttributeName) idText = v, hasID = true;
    else other.push_back({k, v});
  }
  // The types are made before the node is allocated; the values follow at the end, once
  // `m_pDictionary` is known for both the load and the merge.
  for (auto& [k, v] : other) CreateAttribute(de, zdxml::AttrNameFromXML(k), ATTRDEF_IMPLIED, ATTR_CDATA);
  if (m_bFullLoad) {
    if (m_pDoc->GetDictionary()) {
      Err(L"Fatal internal error, the document already has a dictionary, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    auto* d = static_cast<zcDictionary*>(m_pDoc->AllocateElement(de, false, true));
    if (!d || !d->IsKindOfClass(NODE_DICTIONARY)) {
      // The node belongs to nothing yet, so it has to be deleted here when it is of the wrong
      // class.
      zDeleteTree(d);
      Err(L"Fatal internal error, the dictionary element is not of the dictionary class, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    int64_t v = 0;
    if (hasID && !zParseInt64(idText, v)) {
      Err(L"Invalid rootnode ID (" + idText + L")");
      // A bad ID is reported but does not stop the reading; whatever number the looser conversion
      // yields is used, and TakeID replaces it with a new ID if it is not above 0 or is taken.
      v = zStringToLong(idText);
    }
    d->SetID(TakeID(hasID ? v : 0));
    if (m_bGenericStructure) {
      // A document read from an XML file of any vocabulary, as the generic import makes it: no
      // sections to sort.
      m_pDoc->GetProperties()->SetString(L"Document", L"Type", L"XML");
      m_pDoc->SetDocumentType(L"XML");
    } else {
      m_pDoc->SetupDefaultSorting();
    }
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
  // This runs in a merge too, so properties present in the file replace those of the target
  // dictionary, while absent ones stay untouched.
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

// Builds the upper levels that a translation file does not have itself. For TMX these are
// dictionary, section and one entry, and the root's attributes go to the entry; for XLIFF they are
// dictionary and section, and the section takes the attributes. It works only in a full load into
// a document without a dictionary.
void zcNativeXMLReader::TranslationRoot(AttrSpan a) {
  const bool tmx = m_Root == zeXMLRootKind::TMX;
  zcElement* de = DTD()->GetElementByID(ELEMID_DICTIONARY);
  zcElement* se = DTD()->GetElementByID(ELEMID_SECTION);
  zcElement* ee = DTD()->GetElementByID(ELEMID_ENTRY);
  if (!m_bFullLoad || m_pDoc->GetDictionary() || !de || !se || !ee) {
    Err(L"A translation file can only be opened as a document of its own, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  m_bRootSeen = true;
  m_bTranslationRoot = true;
  de->SetName(L"xml");
  // The names are recorded as if they had been read from the file, since the element handlers
  // compare later names with them. For XLIFF the entry name stays open, so the first entry element
  // will set it.
  m_psDictionaryName = std::make_unique<std::wstring>(L"xml");
  const wchar_t* sectionName = tmx ? L"tmxdoc" : L"xliff";
  se->SetName(sectionName);
  m_psSectionName = std::make_unique<std::wstring>(sectionName);
  if (tmx) {
    ee->SetName(L"tmx");
    m_psEntryName = std::make_unique<std::wstring>(L"tmx");
  }
  if (zcProperties* props = m_pDoc->GetProperties()) props->SetString(L"Document", L"Type", tmx ? L"TMX" : L"XLIFF");
  auto* d = static_cast<zcDictionary*>(m_pDoc->AllocateElement(de, false, true));
  if (!d || !d->IsKindOfClass(NODE_DICTIONARY)) {
    zDeleteTree(d);
    Err(L"Fatal internal error, the dictionary element is not of the dictionary class, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  // Passing 0 asks for a new ID, as the file has none for this node.
  d->SetID(TakeID(0));
  m_pDoc->SetupDefaultSorting();
  m_pDoc->SetDictionary(d);
  d->SetDoc(m_pDoc);
  m_pDictionary = d;
  m_pCurrentlanguage = d->AddLanguage(L"", 0);
  if (!m_pCurrentlanguage) {
    Err(L"Fatal internal error, no section could be added, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  if (!m_Settings.AutoSort) m_pCurrentlanguage->SetSortMethod(nullptr);
  zcNode* holder = m_pCurrentlanguage;
  if (tmx) {
    auto* entry = static_cast<zcEntry*>(m_pDoc->AllocateElement(ee, false, true));
    if (!entry) {
      Err(L"Fatal internal error, unable to allocate an entry, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    // With `hasID` false the entry gets a new ID and nothing goes into `m_IDMap`, because no ID in
    // the file refers to it.
    PlaceNode(entry, 0, false);
    m_pCurrentlanguage->AddChildLast(entry);
    m_setTouched.insert(m_pCurrentlanguage);
    m_pCurrentEntry = entry;
    m_nEntryOrderPos = kOrderPosUnknown;
    ++m_nEntries;
    holder = entry;
  }
  zcElement* he = holder->GetElement();
  for (auto& [k, v] : a) {
    if (zcAttribute* at = CreateAttribute(he, k, ATTRDEF_IMPLIED, ATTR_CDATA)) SetAttributeFromText(holder, at, v);
  }
  // Reading goes on inside the entry for TMX (3) and inside the section for XLIFF (2). At level 2
  // `characters` drops text, at level 3 it keeps it.
  m_nParseLevel = tmx ? 3 : 2;
}

// Finds or adds the section, gives it its name and attributes, and then attaches the special
// definitions that name it. Like the dictionary, all section elements must share one element name;
// a second name ends the reading.
void zcNativeXMLReader::SectionElement(const std::wstring& name, AttrSpan a) {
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
    else other.push_back({k, v});
  }
  int64_t fileID = 0;
  if (hasID && !zParseInt64(idText, fileID)) {
    Err(L"Invalid ID for IDAttributeName (" + idText + L")");
    fileID = zStringToLong(idText);
  }
  if (!m_pDictionary || !se) {
    Err(L"Fatal internal error, no dictionary found, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  // Cleared so that the previous section is not taken for this one; null after the search below
  // means that a section has to be added.
  m_pCurrentlanguage = nullptr;
  // A merge fills the document's section of the same name (the first one for a section without a
  // name); in a load every section element is a section of its own, named alike or not at all.
  if (!m_bFullLoad && hasName && !secName.empty()) {
    for (int i = 0; i < m_pDictionary->GetNumLanguages(); ++i) {
      zcLanguage* l = m_pDictionary->GetLanguage(i);
      if (l && l->GetName() && secName == l->GetName()) m_pCurrentlanguage = l;
    }
  } else if (!m_bFullLoad && m_pDictionary->GetNumLanguages() > 0) {
    m_pCurrentlanguage = m_pDictionary->GetLanguage(0);
  }
  for (auto& [k, v] : other) CreateAttribute(se, zdxml::AttrNameFromXML(k), ATTRDEF_IMPLIED, ATTR_CDATA);
  if (!m_pCurrentlanguage) {
    m_pCurrentlanguage = m_pDictionary->AddLanguage(L"", 0);
    if (!m_pCurrentlanguage) {
      Err(L"Fatal internal error, no section could be added, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    // The section just added may already have the file's ID, in which case looking it up gives
    // this very section and nothing changes. Without this test TakeID would find the ID occupied
    // and assign another. A file ID of -1 leaves the section with the ID it was given.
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
    // A definition may name the section by its ID in the document or by its ID in the file. If
    // section 5 of the file was given ID 12, a definition for section 5 still matches through
    // `fileID`.
    if ((moID)d.nSection != m_pCurrentlanguage->GetID() && !(fileID > 0 && d.nSection == fileID)) continue;
    zcElement* e = DTD()->FindElementByName(d.sElement.c_str());
    if (!e) continue;
    moID attrID = 0;
    // A sense is defined by its element alone, and "#PCDATA" means the element's text, so both
    // keep attribute ID 0. Any other definition needs an existing attribute and is skipped without
    // one.
    if (d.nType != SPECIAL_SENSE && d.sAttribute != L"#PCDATA") {
      zcAttribute* at = e->FindAttributeByName(d.sAttribute.c_str());
      if (!at) continue;
      attrID = at->GetID();
    }
    zcAttributeDesc desc(e->GetID(), attrID);
    auto add = [&](std::vector<zcAttributeDesc>& v) {
      // The lists keep each element and attribute pair once, which matters when several section
      // elements of a merge fill the same section and the definitions are applied again.
      if (!zHasDesc(v, desc.elemID, desc.attrID)) v.push_back(desc);
    };
    switch (d.nType) {
      case SPECIAL_TE: add(m_pCurrentlanguage->m_aTEDesc); break;
      // There is one frequency description per section, so a later definition replaces an earlier
      // one, while the other kinds collect in lists.
      case SPECIAL_FREQ: m_pCurrentlanguage->m_FreqDesc = desc; break;
      case SPECIAL_SENSE: add(m_pCurrentlanguage->m_aSenseDesc); break;
      case SPECIAL_OUTPUTLEMMASIGN: add(m_pCurrentlanguage->m_aOutputLemmaSignDesc); break;
      case SPECIAL_NOTES: add(m_pCurrentlanguage->m_aNotesDesc); break;
      default: break;
    }
  }
}

// Gives a node its ID and records it as taken. The ID is recorded here because a node is placed
// before it joins its parent, so a search of the document need not find it yet. The pair of file
// ID and new ID goes into `m_IDMap`, also when both are equal, so that references can be mapped
// the same way in either case.
void zcNativeXMLReader::PlaceNode(zcNode* node, long fileID, bool hasID) {
  moID id = TakeID(hasID ? fileID : 0);
  node->SetID(id);
  m_setTakenIDs.Add((long)id);
  if (hasID) m_IDMap.Set(fileID, id);
}

// The first entry element settles which type entries have, and later ones must carry the same
// name. After that each call makes the attribute types, allocates the entry, places it, sets its
// values and adds it to the current section.
void zcNativeXMLReader::EntryElement(const std::wstring& name, AttrSpan a) {
  m_nParseLevel = 3;
  zcDTD* dtd = DTD();
  if (!m_psEntryName) {
    m_psEntryName = std::make_unique<std::wstring>(name);
    if (zcElement* e4 = dtd->GetElementByID(ELEMID_ENTRY)) {
      zcElement* other = dtd->FindElementByName(name.c_str());
      // The file's entry name may already belong to an ordinary type. If that is a type of the
      // document itself, it must survive: `m_pMergeEntryElement` then directs all entries to the
      // document's entry type, and clearing `other` skips the merging and deletion below.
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
      // The ordinary type came with the file's declarations. Its children and attributes, with
      // their lists and defaults, move to the entry type before it is deleted, so nothing that was
      // declared is lost.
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
        // Style sets refer to element types, so their references have to go before the type is
        // deleted.
        for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i) m_pDoc->GetStyleSet(i)->RemoveElementCompletely(other);
        dtd->DeleteElement(other);
      }
      // Renaming comes last, when no other type holds the name any more. When entries are directed
      // to the document's own type, that type keeps its name.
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
  // The lookup by name works because the entry type was renamed above; in the redirected case the
  // name would lead to the ordinary type instead.
  zcElement* ee = m_pMergeEntryElement ? m_pMergeEntryElement : dtd->FindElementByName(m_psEntryName->c_str());
  if (!ee || !(ee->GetClass() == NODE_ENTRY)) {
    Err(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  zcAttribute* lsAttr = ee->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  // The lemma sign's name in the file, worked out again only when the type's name changes. A
  // merge reads the file's own headword attribute into the document's, whatever their names.
  const bool merge = m_Mode == zeNativeXMLMode::Merge;
  const wchar_t* lsType = merge ? m_sFileHeadword.c_str() : lsAttr ? lsAttr->GetName() : L"LemmaSign";
  // The conversion to an XML name is kept between entries, as it would otherwise be repeated for
  // each one.
  if (!m_bLemmaXMLNameSet || m_sLemmaTypeName != lsType) {
    m_sLemmaTypeName = lsType;
    m_sLemmaXMLName = zdxml::AttrXMLName(m_sLemmaTypeName);
    m_bLemmaXMLNameSet = true;
  }
  const std::wstring& lsName = m_sLemmaXMLName;
  const std::wstring *idText = nullptr, *lemma = nullptr, *incomplete = nullptr;
  // The other attributes' types, made when the file brings a new one, with their values.
  auto& values = m_aValueBuf;
  // The buffer is shared with NodeElement and keeps its room between calls. It holds pointers to
  // the attribute values, not copies, so its contents are valid only during this call.
  values.clear();
  for (auto& [k, v] : a) {
    if (k == m_sIDAttributeName) idText = &v;
    else if (k == lsName) lemma = &v;
    else if (k == L"Incomplete") incomplete = &v;
    else if (merge && k == m_sDocHeadwordXMLName) ReportHeadwordNameClash(zdxml::AttrNameFromXML(k));
    else {
      zcAttribute* at = CreateAttribute(ee, zdxml::AttrNameFromXML(k, m_sAttrNameBuf), ATTRDEF_IMPLIED, ATTR_CDATA);
      // Under either spelling the attribute becomes the built-in homonym number, unless the entry
      // type already has one, so that two attributes never share the fixed ID.
      if (at && (k == L"HomonymNumber" || k == L"homónimo_nro") && !ee->FindAttributeByID(ATTRID_ENTRY_HOMNUM)) {
        at->SetID(ATTRID_ENTRY_HOMNUM);
        at->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
      }
      if (at) values.push_back({at, &v});
    }
  }
  auto* entry = static_cast<zcEntry*>(m_pDoc->AllocateElement(ee, false, true));
  if (!entry) {
    Err(L"Fatal internal error, unable to allocate an entry, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  int64_t fileID = 0;
  if (idText && !zParseInt64(*idText, fileID)) {
    Err(L"Invalid entry ID (" + *idText + L")");
    fileID = zStringToLong(*idText);
  }
  PlaceNode(entry, fileID, idText != nullptr);
  if (lemma) entry->SetLemmaSign(lemma->c_str());
  if (incomplete) entry->SetIncomplete(ParseXMLBool(*incomplete));
  for (auto& [at, v] : values) SetAttributeFromText(entry, at, *v);
  entry->SetChanged(true, false);
  entry->SetNew(true, false);
  m_pCurrentlanguage->AddChildLast(entry);
  // The section is noted as changed by this reading; being a set, it holds the section once
  // however many entries are added.
  m_setTouched.insert(m_pCurrentlanguage);
  if (merge) m_apMerged.push_back(entry);
  m_pCurrentEntry = entry;
  // A new entry starts with no known position in the content order; its direct children then
  // advance it through NodeElement.
  m_nEntryOrderPos = kOrderPosUnknown;
  ++m_nEntries;
}

zcNode* zcNativeXMLReader::NodeHolder() const {
  return m_bInDictionaryNode ? static_cast<zcNode*>(m_pDictionary) : static_cast<zcNode*>(m_pCurrentEntry);
}

// Adds one node below the entry, or below the dictionary when `m_bInDictionaryNode` is set. The
// new node goes on `m_NodeStack` and is the parent of what follows until it is removed.
// NodeElement does not flush pending text itself, so that must happen before the call or the text
// would land after the new child.
void zcNativeXMLReader::NodeElement(const std::wstring& name, AttrSpan a) {
  zcNode* holder = NodeHolder();
  if (!holder) return;
  if (m_NodeStack.size() >= kMaxNodeDepth) {
    Err(L"Error, elements nested deeper than " + std::to_wstring(kMaxNodeDepth) + L" levels, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  // A references element directly inside another one is treated as an ordinary node, so it does
  // not open a second reference list.
  bool isRefs = m_bInReferences && name == m_sReferencesName &&
                (m_NodeStack.empty() || !m_NodeStack.back().bReferences);
  zcNode* parent = m_NodeStack.empty() ? holder : m_NodeStack.back().pNode;
  // Each parent has its own position in the content order. The pointer may lead into
  // `m_NodeStack`, so it must not be used after the push_back below, which can move the stack's
  // elements.
  unsigned* orderPos = !m_NodeStack.empty()  ? &m_NodeStack.back().nOrderPos
                       : m_bInDictionaryNode ? &m_nDictionaryOrderPos
                                             : &m_nEntryOrderPos;
  zcElement* pe = parent->GetElement();
  zcElement* e;
  if (isRefs) {
    m_aKnownElements.clear();  // the references type may be made here
    e = m_pMergeReferencesElement ? m_pMergeReferencesElement : DTD()->FindElementByName(m_sReferencesName.c_str());
    // The type is made only when the structure has no references type at all; one under another
    // name leads to the error below instead of a second type with the same fixed ID.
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
    if (pe && !pe->FindChildByID(e->GetID())) AddElementFromInstance(e->GetName(), pe, parent, CHILD_ZEROORONE, orderPos);
    else *orderPos = kOrderPosUnknown;  // the references node joins without a match
  } else {
    zcElement* known = nullptr;
    // A short list searched in order, which spares a lookup by name for elements met again. It
    // stops growing at `kMaxKnownElements`, and names beyond that are simply looked up each time.
    for (auto& [n, k] : m_aKnownElements)
      if (n == name) {
        known = k;
        break;
      }
    e = AddElementFromInstance(name, pe, parent, CHILD_ZEROORMORE, orderPos, known);
    if (!e) {
      Err(L"Error, unable to locate '" + name + L"' node element, parsing abandoned");
      m_bAbandoned = true;
      return;
    }
    if (!known && m_aKnownElements.size() < kMaxKnownElements) m_aKnownElements.emplace_back(name, e);
  }
  const std::wstring* idText = nullptr;
  // Each attribute's type, made when the file brings a new one, and its value.
  auto& values = m_aValueBuf;
  values.clear();
  for (auto& [k, v] : a) {
    if (k == m_sIDAttributeName) idText = &v;
    else if (zcAttribute* at = CreateAttribute(e, zdxml::AttrNameFromXML(k, m_sAttrNameBuf), ATTRDEF_IMPLIED, ATTR_CDATA))
      values.push_back({at, &v});
  }
  zcNode* node = m_pDoc->AllocateElement(e, false, true);
  if (!node) {
    Err(L"Error, unable to allocate a '" + name + L"' node, parsing abandoned");
    m_bAbandoned = true;
    return;
  }
  int64_t fileID = 0;
  if (idText && !zParseInt64(*idText, fileID)) {
    // An ID that is no number is reported for ordinary nodes only; on a references node it passes
    // silently.
    if (!isRefs)
      Err(L"Invalid node ID (" + *idText + L", element " + std::wstring(e->GetName()) +
          L") (Zedra IDs should be numerical)");
    fileID = zStringToLong(*idText);
  }
  PlaceNode(node, fileID, idText != nullptr);
  for (auto& [at, v] : values) SetAttributeFromText(node, at, *v);
  parent->AddChildLast(node);
  m_NodeStack.push_back({node, name == m_sReferencesName});
  if (isRefs) {
    // Only a node that really is of the references class can be cast and collected. Otherwise the
    // reference mode is switched off and what follows is read as ordinary nodes.
    if (node->IsKindOfClass(NODE_REFERENCES)) m_aReflist.push_back({static_cast<zcReferences*>(node), {}});
    else m_bInReferences = false;
  }
}

// The parser may deliver one run of text in several calls. Plain text is gathered in
// `m_sPendingText` until FlushText writes it; CDATA goes straight to a node of its own.
void zcNativeXMLReader::characters(const XMLCh* const chars, const XMLSize_t length) {
  m_nDelivered += length;
  // The limit is 20 units for each byte of the file plus 65,536, so a file of 1,000 bytes may
  // deliver 85,536 units. The count comes before the test of `m_bAbandoned`, so expansion is
  // limited in an abandoned reading too.
  if (m_nDelivered > (uint64_t)m_nTotalBytes * 20 + (1u << 16)) {
    Err(L"Fatal error: the text expands far beyond the file's size (entity expansion), the file is refused");
    throw Cancelled();
  }
  if (m_bAbandoned) return;
  zcNode* parent;
  // The depths must agree, so text inside an element that was given no node is not credited to the
  // node around it.
  if (m_bGeneric) {
    // Text outside the root element is dropped.
    if (m_NodeStack.empty() || m_NodeStack.back().nDepth != m_nDepth) return;
    parent = m_NodeStack.back().pNode;
  } else if (m_nParseLevel == 1 && m_bDictionaryNodes) {
    parent = m_pDictionary;
  } else {
    if (m_nParseLevel != 3 && m_nParseLevel != 4) return;
    parent = m_NodeStack.empty() ? NodeHolder() : m_NodeStack.back().pNode;
  }
  if (!parent) return;
  if (m_bInCDATA && !m_bGeneric) {
    std::wstring& t = m_sCharBuf;
    zAssignUTF16(t, std::u16string_view(chars, length));
    // Plain text gathered so far comes before the CDATA in the file and must become a node first,
    // or the order of the children would change.
    FlushText();
    zcNode* last = parent->GetNumChildren() ? parent->GetChild(parent->GetNumChildren() - 1) : nullptr;
    // A section delivered in several pieces grows one node. The flag is needed besides the class
    // test, since a CDATA node at the end may also belong to an earlier section.
    if (last && last->GetClassType() == NODE_CDATA && m_bCDATAContinues) {
      auto* c = static_cast<zcText*>(last);
      c->SetText(c->GetText() + t);
    } else {
      parent->AddChildLast(zNewTextNode(t, true));
    }
    m_bCDATAContinues = true;
    if (parent->GetElement()) parent->GetElement()->SetAllowPCDATA(true);
    return;
  }
  // Plain text ends the run even if filtering leaves nothing of it, so a CDATA piece that follows
  // starts a new node.
  m_bCDATAContinues = false;
  // The piece stays in the parser's UTF-16, filtered and repaired (an unpaired surrogate becomes
  // U+FFFD within its piece, as a conversion of each piece would give) before it joins the
  // parent's pending text; the text node gets its UTF-8 straight from it. Most pieces need
  // neither: they join as they are.
  const bool dropLayout = m_abPreserveSpace.empty() || !m_abPreserveSpace.back();
  const bool trimZeroWidth = m_bZeroWidthSpaces && !m_bGeneric;
  std::u16string_view piece(chars, length);
  if (trimZeroWidth || !PlainPiece(chars, length, dropLayout)) {
    std::u16string& t = m_sCharUnits;
    t.assign(chars, length);
    zRepairUTF16(t.data(), t.size());
    // Layout goes before the zero-width spaces, so that a line feed does not hide one: U+000A
    // U+200B "a" becomes U+200B "a" and then "a".
    if (dropLayout)
      std::erase_if(t, [](char16_t c) { return c == u'\n' || c == u'\t'; });
    if (trimZeroWidth) {
      // At most one is taken from each end of a piece. If the piece is a single U+200B, the first
      // step empties it and the second must test for that.
      if (!t.empty() && t.front() == 0x200B) t.erase(0, 1);
      if (!t.empty() && t.back() == 0x200B) t.pop_back();
    }
    piece = t;
  }
  // A piece with nothing left returns before the parent is compared, so it neither flushes nor
  // redirects the pending text.
  if (piece.empty()) return;
  // The buffer serves one parent at a time; text for another parent has to be written out before
  // the new piece is added.
  if (m_pPendingParent != parent) FlushText();
  m_pPendingParent = parent;
  m_sPendingText += piece;
}

// Writes the pending text as a child of its parent, joining it to a text node that is already
// last. A call with nothing pending does no harm, so it can be made before any change to the
// children.
void zcNativeXMLReader::FlushText() {
  zcNode* parent = m_pPendingParent;
  m_pPendingParent = nullptr;
  if (!parent || m_sPendingText.empty()) {
    m_sPendingText.clear();
    return;
  }
  // The buffer is cleared, not given away, so that it keeps its room for the next text.
  const std::u16string& t = m_sPendingText;
  // Layout between the elements of a translation file is no content; in its segments it is.
  if (m_Root != zeXMLRootKind::Native && !m_nSegmentDepth && t.find_first_not_of(u" \r\n\t") == std::u16string::npos) {
    m_sPendingText.clear();
    return;
  }
  // Spaces between the references are no content, so a references node gets no text node for them.
  if (parent->IsKindOfClass(NODE_REFERENCES) && t.find_first_not_of(u' ') == std::u16string::npos) {
    m_sPendingText.clear();
    return;
  }
  zcNode* last = parent->GetNumChildren() ? parent->GetChild(parent->GetNumChildren() - 1) : nullptr;
  // Two flushes can meet without a node in between, for instance when text goes on after an
  // ignored element. Joining keeps the text in one node: "ab" followed by "cd" becomes "abcd",
  // with the older text inserted in front.
  if (last && last->GetClassType() == NODE_TEXTNODE) {
    auto* tn = static_cast<zcText*>(last);
    std::string& joined = m_sJoinBuf;
    zUTF16ToUTF8(t, joined);
    joined.insert(0, tn->GetUTF8());
    tn->SetUTF8(joined);
  } else {
    zcText* tn = zNewTextNodeUTF16(t);
    if (!tn) {
      m_sPendingText.clear();
      return;
    }
    parent->AddChildLast(tn);
  }
  m_sPendingText.clear();
  // The element type is marked as allowing text only now, when a text has really been stored, so
  // dropped layout does not change the structure.
  if (m_bGeneric) zEnsureElementAllowsPCDATA(m_pDoc, parent->GetElement());
  else if (parent->GetElement()) parent->GetElement()->SetAllowPCDATA(true);
}

}  // namespace zdxml
