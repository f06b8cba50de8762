// The DOCTYPE's declarations: the element declarations name the dictionary, section and entry
// elements and give every other element type its children; the ATTDATA comment before an
// attribute declaration gives the attribute's data type, list, default kind and direction; the
// internal entities become the document's entities.
#include "quendle/model/structurebuild.h"
#include "quendle/text/hex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/text/escape.h"
#include "quendle/xml/nativereader_internal.h"
#include "quendle/xml/xmlshared.h"

namespace zdxml {

namespace {

// The fields of an ATTDATA comment: split at commas, except inside a pair of &quot; markers
// (older files quote list names that way; the markers are dropped).
std::vector<std::wstring> ATTDATAFields(const std::wstring& s) {
  // The last field is pushed after the loop, so an empty string gives one empty field, and empty
  // fields between commas are kept. "LDATA,&quot;a,b&quot;,NONE,ltr" gives the four fields LDATA,
  // "a,b", NONE and ltr.
  std::vector<std::wstring> out;
  std::wstring cur;
  bool quoted = false;
  const std::wstring q = L"&quot;";
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, q.size(), q) == 0) {
      // One flag serves both opening and closing markers. With an unclosed marker, later commas
      // stay in the field, and comment() then rejects the line by its field count.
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

}  // namespace

// Decides how the rest of the DOCTYPE is read: the handlers below branch on m_bNative, m_bGeneric
// and m_bGenericStructure. The structure mark has to be seen before this call, because it is
// tested here.
void zcNativeXMLReader::startDTD(const XMLCh* const name, const XMLCh* const, const XMLCh* const systemId) {
  m_bDTDStarted = true;
  if (Wide(name) == L"zedralexicon" && !m_bGeneric) m_bNative = true;
  if (m_bNative && m_bGenericStructure) {
    // Such a file is a document of its own: its nodes are not entries of sections.
    if (m_Mode == zeNativeXMLMode::Merge) {
      Err(L"The file holds a document read from an XML file of another vocabulary, which has no sections; it "
          L"cannot be merged into a dictionary");
      throw Cancelled();
    }
    // None of the core types a native structure starts from: the file declares every type. The
    // dictionary element holds the document's nodes, and no element is a references container.
    zcDTD* dtd = DTD();
    // The counters are set after the old types are gone, so the types and lists the file declares
    // are numbered from the start again.
    dtd->Destroy();
    dtd->SetNextTypeID(FIRST_USER_TYPE_ID);
    dtd->SetNextListID(1);
    m_bDictionaryNodes = true;
    m_sReferencesName.clear();
  }
  // Translation files name their format's published DTD: it is not read, and that is no news.
  if (systemId && *systemId && m_Root == zeXMLRootKind::Native) Err(L"External DTD refused (not read): " + Wide(systemId));
}

// The reference is only reported; no text is put in its place here.
void zcNativeXMLReader::skippedEntity(const XMLCh* const name) {
  Err(L"Entity not expanded (its declaration was not read): &" + Wide(name) + L";");
}

// Recognises the marks by their text and passes ATTDATA on through the m_*Pending* members to the
// next attributeDecl() call. A comment without a known mark is ignored.
void zcNativeXMLReader::comment(const XMLCh* const chars, const XMLSize_t length) {
  std::wstring t = Wide(chars, length);
  // Counts only ahead of the DOCTYPE: startDTD() acts on the flag, so a later mark would come too
  // late to clear the core types.
  if (!m_bDTDStarted && !m_bGeneric && zStrContainsW(t, kGenericStructureMark)) {
    m_bGenericStructure = true;
    return;
  }
  if (m_bNative && !m_bGeneric) {
    if (zStrContainsW(t, kDictionaryNodesMark)) {
      m_bDictionaryNodes = true;
      return;
    }
    const std::wstring mark = zStrTrimmed(t);
    if (mark.rfind(kPredefinedEntityMark, 0) == 0) {
      // "PredefinedEntity: name hex": the entity in its place in the list.
      std::vector<std::wstring> f = zcStrTok::StrTokFastWX(mark.substr(wcslen(kPredefinedEntityMark)), L" ");
      std::vector<uint8_t> bytes;
      // The size test comes first because it guards f[0] and f[1]. A name alone declares an entity
      // with an empty value; "amp 26" gives the single byte 0x26, so amp becomes "&".
      if ((f.size() == 1 || f.size() == 2) && IsPredefinedEntityName(f[0]) && (f.size() == 1 || zHexToBin(f[1], bytes)))
        DeclareEntity(f[0], zFromUTF8(std::string(bytes.begin(), bytes.end())));
      else
        Err(L"A predefined entity of the file is damaged and was not read: " + mark);
      return;
    }
  }
  // This switch and the next stand outside the native block, so they are honoured in files of
  // other vocabularies too.
  if (zStrContainsW(t, L"ExportListValuesByText: ON")) {
    m_bListValuesByText = true;
    return;
  }
  if (zStrContainsW(t, L"UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON")) {
    m_bZeroWidthSpaces = true;
    return;
  }
  if (!zStrContainsW(t, L"ATTDATA")) return;
  // Cleared before parsing, so a rejected comment cannot leave the metadata of an earlier one to
  // be applied to the next attribute.
  m_bPending = false;
  std::vector<std::wstring> f = ATTDATAFields(zStrTrimmed(t));
  if (f.size() != 4) {
    Err(L"ATTLIST Metadata with too many or too few values '" + t + L"' - ignored.");
    return;
  }
  // The first word contained in the field wins, so LNDATA has to stand before NDATA, which is part
  // of it. The match is by substring because the field may hold other text; the word ATTDATA
  // itself contains none of these.
  static const std::pair<const wchar_t*, zeType> types[] = {{L"CDATA", ATTR_CDATA},   {L"LDATA", ATTR_LIST},
                                                             {L"LNDATA", ATTR_LISTN},  {L"LNSDATA", ATTR_LISTNS},
                                                             {L"NDATA", ATTR_NDATA},   {L"LUASCRIPTDATA", ATTR_LUASCRIPT}};
  bool ok = false;
  for (auto& p : types)
    if (zStrContainsW(f[0], p.first)) {
      m_ePendingType = p.second;
      ok = true;
      break;
    }
  if (!ok) {
    Err(L"ATTLIST Metadata with Invalid Data type '" + f[0] + L"'- ignored.");
    return;
  }
  // An empty list name means "no list" to ApplyAttributeDecl().
  m_sPendingList = f[1] == L"NONE" ? L"" : f[1];
  ok = false;
  // The index of the matching word is cast to the enum, so kDefaultTypeWords must keep the order
  // of zeDefaultType. Where one word is part of another, the earlier one wins.
  for (int i = 0; i < 13; ++i)
    if (zStrContainsW(f[2], zdxml::kDefaultTypeWords[i])) {
      m_ePendingDefault = (zeDefaultType)i;
      ok = true;
      break;
    }
  if (!ok) {
    Err(L"ATTLIST Metadata with Invalid type '" + f[2] + L"' - ignored.");
    return;
  }
  if (zStrContainsW(f[3], L"ltr")) m_bPendingRTL = false;
  else if (zStrContainsW(f[3], L"rtl")) m_bPendingRTL = true;
  else {
    Err(L"ATTLIST Metadata with Invalid text orientation value '" + f[3] + L"'- ignored.");
    return;
  }
  // Set only once all four fields are accepted. The returns above may leave some pending members
  // changed, which does no harm while this flag is false.
  m_bPending = true;
}

// For a native file the order of declarations matters: zedralexicon gives the dictionary's name,
// the dictionary's model the section's, and the section's model the entry's. Other elements are
// added only after that.
void zcNativeXMLReader::elementDecl(const XMLCh* const nameX, const XMLCh* const modelX) {
  std::wstring name = Wide(nameX), model = Wide(modelX);
  zcDTD* dtd = DTD();
  if (m_bGeneric) {
    NonNativeElementDecl(name, model);
    return;
  }
  if (m_bNative && m_bGenericStructure) {
    // The outer zedralexicon element is a wrapper and does not become an element type.
    if (name != L"zedralexicon") NonNativeElementDecl(name, model);
    return;
  }
  if (!m_bNative) {
    // Another vocabulary: its first two declarations name the dictionary and section elements
    // (a merge keeps the document's names and reads the file's under them).
    if (m_nNonNativeDecls < 2) {
      // The count rises before the name is checked, so a rejected name still uses up its turn: the
      // first declaration is for the dictionary, the second for the section.
      bool dictionary = m_nNonNativeDecls++ == 0;
      if (!zIsXMLName(name)) return;
      (dictionary ? m_psDictionaryName : m_psSectionName) = std::make_unique<std::wstring>(name);
      zcElement* e = dtd->GetElementByID(dictionary ? ELEMID_DICTIONARY : ELEMID_SECTION);
      zcElement* other = dtd->FindElementByName(name.c_str());
      // The file's name has been stored by now, so its elements can be recognised even when the
      // document's element type keeps its own name.
      if (!e || !m_bFullLoad || other == e) return;
      if (other)
        Err(L"The element '" + name + L"' of the file has the name of another element type; it is read as the " +
            (dictionary ? L"dictionary" : L"section") + L" element '" + e->GetName() + L"'");
      else
        e->SetName(name.c_str());
      return;
    }
    NonNativeElementDecl(name, model);
    return;
  }
  if (name == L"zedralexicon") {
    // The dictionary is the last item of the model: "(a,b,Dict)" splits to "Dict)" at the end, and
    // dropping the bracket leaves "Dict".
    std::vector<std::wstring> f = zcStrTok::StrTokFast(model, L",");
    std::wstring dn = f.back();
    if (!dn.empty()) dn.pop_back();
    if (!zIsXMLName(dn)) return;
    m_psDictionaryName = std::make_unique<std::wstring>(dn);
    if (zcElement* e = dtd->GetElementByID(ELEMID_DICTIONARY)) e->SetName(dn.c_str());
    return;
  }
  // Strips the opening bracket, the occurrence sign and the closing bracket: "(Section*)" has 10
  // characters, and the 7 from index 1 are "Section". Shorter models give an empty string, which
  // is no XML name.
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
      // The entry type takes the file's name only if that name is free or already its own;
      // otherwise two types would answer to one name in FindElementByName().
      zcElement* other = dtd->FindElementByName(en.c_str());
      if (!other || other == e) {
        e->SetName(en.c_str());
      } else if (IsDocumentType(other)) {
        Err(L"Warning: the entry element '" + en + L"' is another element type of the document; its entries are merged as '" +
            e->GetName() + L"' entries");
        // ResolveMergeHeadword() looks for the document's headword on this element.
        m_pMergeEntryElement = e;
      }
    }
    return;
  }
  // The parts of a references element are not types of their own; they serve below to recognise
  // their parent. Declarations that come before the entry's name is known are skipped as well.
  if (name == L"reftypegroup" || name == L"reference" || name == L"reflemma" || name == L"refsense" || !m_psEntryName)
    return;
  zcElement* decl = AddElementFromInstance(name, nullptr, nullptr, CHILD_ZEROORMORE);
  if (!decl || model == L"EMPTY") return;
  std::vector<std::pair<std::wstring, zeChildRelationConstraint>> children;
  if (zStrContainsW(model, L"#PCDATA")) {
    decl->SetAllowPCDATA(true);
    // Cuts "(#PCDATA" from the front and ")*" from the end: "(#PCDATA|b|i)*" has 14 characters,
    // and the 4 from index 8 are "|b|i". The leading bar can yield an empty name, which is
    // skipped. Mixed content sets no order or count, hence zero or more for each child.
    std::wstring rest = model.size() >= 10 ? model.substr(8, model.size() - 10) : L"";
    for (auto& p : zcStrTok::StrTokFast(rest, L"|"))
      if (!p.empty()) children.push_back({p, CHILD_ZEROORMORE});
  } else {
    std::wstring rest;
    // Brackets are dropped, so nested groups become one flat list. "(a*,b+,c)" turns into
    // "a*,b+,c": zero or more a, one or more b, exactly one c.
    for (size_t i = 1; i < model.size(); ++i)
      if (model[i] != L')') rest += model[i];
    for (auto p : zcStrTok::StrTokFast(rest, L",")) {
      if (p.empty()) continue;
      zeChildRelationConstraint c = CHILD_ONE;
      wchar_t last = p.back();
      if (last == L'*') c = CHILD_ZEROORMORE;
      else if (last == L'+') c = CHILD_ONEORMORE;
      else if (last == L'?') c = CHILD_ZEROORONE;
      // The sign has to go before the name is used to find or create the child type.
      if (c != CHILD_ONE) p.pop_back();
      if (!p.empty()) children.push_back({p, c});
    }
  }
  // A child reftypegroup or reflemma marks the declared element as the references container and is
  // not added as a child.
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
        // The previous holder is removed before its ID is given away, so two types never share it.
        // The test above ensures that it is not decl itself.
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
      // The remaining children of this element are skipped too.
      break;
    }
  }
}

// Gathers the declaration and any pending metadata into one AttrDecl, then applies it, drops it or
// holds it back.
void zcNativeXMLReader::attributeDecl(const XMLCh* const eNameX, const XMLCh* const aNameX, const XMLCh* const typeX,
                           const XMLCh* const modeX, const XMLCh* const valueX) {
  AttrDecl d;
  d.eName = Wide(eNameX);
  d.aName = zdxml::AttrNameFromXML(Wide(aNameX));
  d.typeText = Wide(typeX);
  d.value = Wide(valueX);
  const std::wstring mode = Wide(modeX);
  // A mode without one of these words, such as an empty one, means a plain default value.
  d.mode = zStrContainsW(mode, L"REQUIRED") ? ATTRDEF_REQUIRED
           : zStrContainsW(mode, L"IMPLIED") ? ATTRDEF_IMPLIED
           : zStrContainsW(mode, L"FIXED")   ? ATTRDEF_FIXED
                                             : ATTRDEF_VALUE;
  if (m_bPending) {
    // Used up here, so one ATTDATA comment describes just the next attribute.
    m_bPending = false;
    d.bMeta = true;
    d.type = m_ePendingType;
    d.defaultType = m_ePendingDefault;
    d.sList = m_sPendingList;
    d.bRTL = m_bPendingRTL;
  } else if (!m_bNative) {
    ApplyAttributeDecl(d);
    return;
  } else {
    if (d.aName == m_sIDAttributeName) return;
    // While this flag is set, attributes without metadata are ignored until the first one of the
    // dictionary element, which clears the flag and is itself processed.
    if (m_bAwaitDictionaryAttributes) {
      if (!m_psDictionaryName || d.eName != *m_psDictionaryName) return;
      m_bAwaitDictionaryAttributes = false;
    }
  }
  // In a merge the entry element's attributes wait until the file's headword is known.
  const bool isEntry = (m_psEntryName && d.eName == *m_psEntryName) || (!m_psEntryName && d.eName == L"Lemma");
  if (m_Mode == zeNativeXMLMode::Merge && m_bNative && isEntry && !m_bMergeHeadwordResolved) {
    // ResolveMergeHeadword() takes these up again in the order of the file.
    m_aHeldEntryDecls.push_back(std::move(d));
    return;
  }
  ApplyAttributeDecl(d);
}

// Works from d and not from the pending members, since a held declaration arrives here long after
// those have been overwritten.
void zcNativeXMLReader::ApplyAttributeDecl(const AttrDecl& d) {
  const std::wstring& eName = d.eName;
  const std::wstring& aName = d.aName;
  zcDTD* dtd = DTD();
  // Until the file has named its entry element, "Lemma" is taken as that name.
  bool isEntry = (m_psEntryName && eName == *m_psEntryName) || (!m_psEntryName && eName == L"Lemma");
  // Gives well-known entry attributes their fixed IDs by name, in English or Spanish spelling.
  auto fixedIDs = [&](zcAttribute* a) {
    if (!isEntry || !a) return;
    zcElement* e = a->GetOwnerElement();
    auto setID = [&](moID id) {
      zcAttribute* holder = e->FindAttributeByID(id);
      // An ID already held by another attribute stays there; this one keeps the ID it has.
      if (holder && holder != a) return;
      a->SetID(id);
    };
    if (aName == L"HomonymNumber" || aName == L"homónimo_nro") {
      setID(ATTRID_ENTRY_HOMNUM);
      a->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
    } else if (aName == L"pronunciation" || aName == L"pronunciación") setID(ATTRID_ENTRY_PRONUNCIATION);
    else if (aName == L"etimology" || aName == L"etimología") setID(ATTRID_ENTRY_ETYMOLOGY);
  };
  if (d.bMeta) {
    zcElement* e = dtd->FindElementByName(eName.c_str());
    if (!e) {
      Err(L"Warning dtd attribute (" + aName + L") specified for element (" + eName +
          L") but no such element specified in dtd - attribute will not be added");
      return;
    }
    zcAttribute* a = e->FindAttributeByName(aName.c_str());
    // Has to be tested before the attribute is created or changed: afterwards its default type
    // would already be autonumber and the addition would go unnoticed.
    if (!m_bFullLoad && d.defaultType == ATTRDEF_AUTONUMBER && (!a || a->GetDefaultType() != ATTRDEF_AUTONUMBER))
      m_bAutoNumberAdded = true;
    // A new type's default reaches the nodes the document holds already (a merge) with it.
    if (!a) a = CreateAttribute(e, aName, d.defaultType, d.type, d.value);
    if (!a) return;
    // Set again because an attribute that was found, not created, may have another type; the
    // file's declaration prevails.
    a->SetType(d.type);
    a->SetDefaultType(d.defaultType);
    fixedIDs(a);
    if (!d.sList.empty()) {
      if (zcAttrList* l = dtd->FindListByName(d.sList.c_str())) a->SetList(l);
      else m_aPendingListRefs.push_back({a, d.sList});
    }
    // An empty value leaves the present default alone, and ltr does not clear a right-to-left flag
    // set earlier.
    if (!d.value.empty()) a->SetDefault(d.value.c_str());
    if (d.bRTL) a->EnableFlags(ATTRFLAG_RTL);
    return;
  }
  if (!m_bNative) {
    fixedIDs(NonNativeAttributeDecl(eName, aName, d.typeText, d.mode, d.value));
    return;
  }
  zcElement* e = dtd->FindElementByName(eName.c_str());
  if (!e) return;
  zcAttribute* a = CreateAttribute(e, aName, d.mode, ATTR_CDATA);
  fixedIDs(a);
}

// Finds which attribute of the file is its headword, then applies the held entry declarations. It
// runs once; from then on attributeDecl() applies entry attributes directly.
void zcNativeXMLReader::ResolveMergeHeadword() {
  if (m_bMergeHeadwordResolved) return;
  m_bMergeHeadwordResolved = true;
  zcDTD* dtd = DTD();
  zcElement* ee = m_pMergeEntryElement ? m_pMergeEntryElement : dtd->GetElementByID(ELEMID_ENTRY);
  zcAttribute* docHeadword = ee ? ee->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr;
  const std::wstring docName = docHeadword ? docHeadword->GetName() : L"LemmaSign";
  m_sDocHeadwordXMLName = zdxml::AttrXMLName(docName);
  // The file's entry type: the one of the entry ID, else the one of the entry element's name.
  const TypeInfo* entryInfo = nullptr;
  for (const TypeInfo& t : m_aTypeInfos)
    if (t.id == (long)ELEMID_ENTRY) entryInfo = &t;
  if (!entryInfo && m_psEntryName)
    for (const TypeInfo& t : m_aTypeInfos)
      if (t.name == *m_psEntryName) entryInfo = &t;
  m_sFileHeadword.clear();
  if (entryInfo)
    for (const TypeInfo::A& at : entryInfo->attrs)
      if (at.id == (long)ATTRID_ENTRY_LEMMASIGN) m_sFileHeadword = at.name;
  // Without an identity the declared names decide. If the document's headword is "Word" and the
  // file declares LemmaSign but not "Word", LemmaSign is the headword; if it declares both, "Word"
  // is.
  if (m_sFileHeadword.empty()) {
    auto declared = [&](const std::wstring& n) {
      return std::any_of(m_aHeldEntryDecls.begin(), m_aHeldEntryDecls.end(),
                         [&](const AttrDecl& d) { return d.aName == n; });
    };
    m_sFileHeadword = !declared(docName) && declared(L"LemmaSign") ? L"LemmaSign" : docName;
  }
  // The identities only named the headword: a merge keeps the document's types as they are.
  m_aTypeInfos.clear();
  // entryInfo pointed into the container just cleared and must not be used from here on.
  std::vector<AttrDecl> held;
  held.swap(m_aHeldEntryDecls);
  for (const AttrDecl& d : held) {
    // The file's headword under another name becomes no attribute of its own: the document's
    // headword takes its values.
    if (d.aName == m_sFileHeadword && d.aName != docName) continue;
    // Here the file's attribute only shares the name. Applying it would change the document's
    // headword attribute, so it is reported and left out.
    if (d.aName == docName && d.aName != m_sFileHeadword) {
      ReportHeadwordNameClash(d.aName);
      continue;
    }
    ApplyAttributeDecl(d);
  }
}

// Warns once per reader, however often the clash is met.
void zcNativeXMLReader::ReportHeadwordNameClash(const std::wstring& name) {
  if (m_bHeadwordNameClashReported) return;
  m_bHeadwordNameClashReported = true;
  Err(L"Warning: the attribute '" + name + L"' of the file's entries has the name of the document's headword attribute "
      L"but is not the file's headword; its values are not merged");
}

void zcNativeXMLReader::internalEntityDecl(const XMLCh* const nameX, const XMLCh* const valueX) {
  // The replacement text holds "&lt;" where the value holds "<" (files of older versions hold the
  // character itself, which reads back the same).
  std::wstring name = Wide(nameX), value = zUnescapeXMLCharacters(Wide(valueX));
  if (name == L"zedralex__list__seperator") return;
  DeclareEntity(name, value);
}

// Keeps entity names unique. For a name already present, a merge keeps the document's value, while
// other modes take the file's.
void zcNativeXMLReader::DeclareEntity(const std::wstring& name, const std::wstring& value) {
  zcDTD* dtd = DTD();
  for (unsigned i = 0; i < dtd->GetNumEntities(); ++i)
    if (name == dtd->GetEntity(i)->GetEntity()) {
      if (m_Mode != zeNativeXMLMode::Merge) dtd->GetEntity(i)->SetValue(value.c_str());
      return;
    }
  dtd->AddEntity(name.c_str(), value.c_str());
}

}  // namespace zdxml
