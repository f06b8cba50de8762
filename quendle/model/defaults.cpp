// The structure a new document starts with.
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/numbering.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"

namespace {
// Looks the ID up first and returns an element already there untouched, so name, class and flags
// count only when the element is new. This lets one ID be asked for repeatedly without making a
// second element.
zcElement* Elem(zcDTD* dtd, moID id, const wchar_t* name, int cls, unsigned flags = 0) {
  if (zcElement* e = dtd->GetElementByID(id)) return e;
  zcElement* e = new zcElement(dtd);
  e->SetID(id);
  e->SetName(name);
  e->SetClass(cls);
  e->SetFlags(flags);
  dtd->AddElementLoad(e);
  return e;
}

// Works like Elem, but the ID is searched only within this element, so attribute IDs need to be
// unique per element, not per DTD. With the defaults left out it makes a plain text attribute that
// is implied and has no default text.
zcAttribute* Attr(zcElement* e, moID id, const wchar_t* name, zeType type = ATTR_CDATA,
                  zeDefaultType def = ATTRDEF_IMPLIED, const wchar_t* defText = L"", unsigned flags = 0) {
  if (zcAttribute* a = e->FindAttributeByID(id)) return a;
  zcAttribute* a = new zcAttribute(e);
  a->SetID(id);
  a->SetName(name);
  a->SetType(type);
  a->SetDefaultType(def);
  a->SetDefault(defText);
  a->SetFlags(flags);
  e->AddAttribute(a);
  return a;
}

// A child that is already listed keeps the constraint it has; the one passed here is then ignored.
void Child(zcElement* parent, zcElement* child, zeChildRelationConstraint c) {
  if (parent->GetChildIndexByID(child->GetID()) < 0) parent->AddChildElement(child, c, 0);
}

// A list found by name is returned as it stands, even when its items differ from the ones given.
// List and items draw their IDs from the same counter, the list first, and the list enters the DTD
// only once it is filled.
zcAttrList* List(zcDTD* dtd, const wchar_t* name, std::initializer_list<const wchar_t*> items) {
  if (zcAttrList* l = dtd->FindListByName(name)) return l;
  zcAttrList* l = new zcAttrList(name);
  l->SetID(dtd->AssignListID());
  for (const wchar_t* t : items) l->AddListItem((int)dtd->AssignListID(), t, true);
  dtd->AddAttrListLoad(l);
  return l;
}

// Dictionary, section and entry elements with their fixed attributes.
zcElement* CoreElements(zcDTD* dtd, const wchar_t* entryName) {
  // The ELEMID and ATTRID constants matter more than the names: zcDictionary and zcLanguage read
  // their values by these IDs.
  zcElement* db = Elem(dtd, ELEMID_DICTIONARY, L"Database", NODE_DICTIONARY, ELEMENTFLAG_NODELETE);
  Attr(db, ATTRID_DICT_NAME, L"Name");
  Attr(db, ATTRID_DICT_DESCRIPTION, L"Description");
  Attr(db, ATTRID_DICT_CREATEDBY, L"CreatedBy");
  Attr(db, ATTRID_DICT_COPYRIGHT, L"Copyright");
  Attr(db, ATTRID_DICT_URL, L"URL");
  Attr(db, ATTRID_DICT_SOUNDPATH, L"SoundPath");
  // zcDictionary::InsertLanguage allocates sections by this ID and returns null unless the result
  // is of class NODE_SECTION.
  zcElement* sec = Elem(dtd, ELEMID_SECTION, L"Section", NODE_SECTION, ELEMENTFLAG_NODELETE);
  Attr(sec, ATTRID_SECTION_NAME, L"Name");
  Attr(sec, ATTRID_SECTION_OPTIONS, L"Options", ATTR_NDATA, ATTRDEF_VALUE, L"0");
  Attr(sec, ATTRID_SECTION_LANGCODE, L"LanguageCode");
  Attr(sec, ATTRID_SECTION_QUICKLINKS, L"AlphabetQuicklinks");
  // zcLanguage::ScriptAttributeID compares these two script names exactly. The fixed ID is taken
  // at once if its attribute bears the name; otherwise an attribute found by name wins, and the
  // fixed ID is the last resort.
  Attr(sec, ATTRID_SECTION_SEARCHSCRIPT, L"SearchScript", ATTR_LUASCRIPT);
  Attr(sec, ATTRID_SECTION_CLICKSCRIPT, L"ClickScript", ATTR_LUASCRIPT);
  zcElement* entry = Elem(dtd, ELEMID_ENTRY, entryName, NODE_ENTRY);
  // zcEntry::SetAttributeS watches for this ID to tell the section that a headword was written,
  // which may cost the section its sorted state.
  Attr(entry, ATTRID_ENTRY_LEMMASIGN, L"LemmaSign", ATTR_CDATA, ATTRDEF_REQUIRED);
  // 0 means unnumbered: a headword that stands alone keeps 0, while three homonyms get 1, 2 and 3.
  // The section sorts a 0 after the numbered homonyms.
  Attr(entry, ATTRID_ENTRY_HOMNUM, L"HomNum", ATTR_NDATA, ATTRDEF_VALUE, L"0",
       ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
  Attr(entry, ATTRID_ENTRY_INCOMPLETE, L"Incomplete", ATTR_NDATA, ATTRDEF_VALUE, L"0");
  Child(db, sec, CHILD_ONEORMORE);
  Child(sec, entry, CHILD_ZEROORMORE);
  return entry;
}
}  // namespace

void zcDocument::CreateEmptyZedraDTD() {
  // The old structure has to go first, because Elem and Attr would hand back whatever they still
  // found under the fixed IDs.
  m_pDTD->Destroy();
  m_pDTD->SetNextTypeID(FIRST_USER_TYPE_ID);
  CoreElements(m_pDTD.get(), L"Entry");
}

void zcDocument::CreateEmptyTermDTD() {
  m_pDTD->Destroy();
  m_pDTD->SetNextTypeID(FIRST_USER_TYPE_ID);
  zcElement* entry = CoreElements(m_pDTD.get(), L"TermEntry");
  // Term and its Language attribute have no fixed IDs; both draw from the type counter reset
  // above, so other code cannot rely on a constant to find them.
  zcElement* term = Elem(m_pDTD.get(), m_pDTD->AssignTypeID(), L"Term", NODE_NODE, ELEMENTFLAG_PCDATA);
  Attr(term, m_pDTD->AssignTypeID(), L"Language");
  Child(entry, term, CHILD_ZEROORMORE);
}

void zcDocument::CreateDefaultZedraDTD() {
  m_pDTD->Destroy();
  m_pDTD->SetNextTypeID(FIRST_USER_TYPE_ID);
  zcDTD* dtd = m_pDTD.get();
  zcElement* entry = CoreElements(dtd, L"Lemma");
  Attr(entry, ATTRID_ENTRY_PRONUNCIATION, L"Pronunciation");
  Attr(entry, ATTRID_ENTRY_ETYMOLOGY, L"Etymology");
  zcElement* sense = Elem(dtd, ELEMID_SENSE, L"Sense", NODE_SENSE);
  zcElement* refs = Elem(dtd, ELEMID_REFERENCES, L"References", NODE_REFERENCES);
  zcElement* sub = Elem(dtd, ELEMID_SUBENTRY, L"Subentry", NODE_SUBENTRY);
  Attr(sub, ATTRID_ENTRY_LEMMASIGN, L"LemmaSign", ATTR_CDATA, ATTRDEF_REQUIRED);
  zcElement* te = Elem(dtd, ELEMID_TE, L"TE", NODE_TE, ELEMENTFLAG_PCDATA);
  zcElement* ex = Elem(dtd, ELEMID_EXAMPLE, L"Example", NODE_EXAMPLE);
  // These small numbers are local to their element: Definition below uses 1 again for another
  // attribute.
  Attr(ex, 1, L"Sentence");
  Attr(ex, 2, L"Translation");
  Attr(ex, 3, L"Source");
  zcElement* def = Elem(dtd, ELEMID_DEFINITION, L"Definition", NODE_DEFINITION, ELEMENTFLAG_PCDATA);
  Attr(def, 1, L"Text");
  Child(entry, sense, CHILD_ZEROORMORE);
  Child(entry, refs, CHILD_ZEROORONE);
  Child(entry, sub, CHILD_ZEROORMORE);
  Child(sense, def, CHILD_ZEROORONE);
  Child(sense, te, CHILD_ZEROORMORE);
  Child(sense, ex, CHILD_ZEROORMORE);
  // The same References element hangs under both the entry and the sense, just as Sense is shared
  // by entry and subentry. A change to either element therefore shows in both places.
  Child(sense, refs, CHILD_ZEROORONE);
  Child(sub, sense, CHILD_ZEROORMORE);
}

void zcDocument::CreateXMLPredefinedEntities() {
  m_pDTD->AddEntity(L"lt", L"<");
  m_pDTD->AddEntity(L"gt", L">");
  m_pDTD->AddEntity(L"amp", L"&");
  m_pDTD->AddEntity(L"quot", L"\"");
  m_pDTD->AddEntity(L"apos", L"'");
}

void zcDocument::CreateDefaultEntities() {
  // Unlike the five above, these names are not predefined by XML, so a document using them needs
  // the declarations.
  m_pDTD->AddEntity(L"nbsp", L"\u00A0");
  m_pDTD->AddEntity(L"ndash", L"\u2013");
  m_pDTD->AddEntity(L"mdash", L"\u2014");
  m_pDTD->AddEntity(L"hellip", L"\u2026");
}

void zcDocument::CreateDefaultRefLabels() {
  if (!m_pDTD->GetCrossRefTypeByName(L"see")) m_pDTD->AddCrossRefType(new zcRefType((int)m_pDTD->GetUnusedCrossRefTypeID(), L"see"));
  if (!m_pDTD->GetCrossRefTypeByName(L"compare"))
    m_pDTD->AddCrossRefType(new zcRefType((int)m_pDTD->GetUnusedCrossRefTypeID(), L"compare"));
  // Any existing label set, whatever its name, prevents the English one. The two types must be in
  // place by now, since their IDs are read below without a null check.
  if (m_pDTD->GetNumRefLabelSets() == 0) {
    zcRefLabelSet* s = new zcRefLabelSet;
    s->SetName(L"English");
    s->AddLabel(m_pDTD->GetCrossRefTypeByName(L"see")->GetID(), L"see", L"see");
    s->AddLabel(m_pDTD->GetCrossRefTypeByName(L"compare")->GetID(), L"compare", L"compare");
    m_pDTD->AddRefLabelSet(s);
  }
}

void zcDocument::CreatePOSAndLabelLists() {
  CreateDefaultPOSs();
  CreateDefaultLabelSets();
}

void zcDocument::CreateDefaultPOSs() {
  zcAttrList* pos = List(m_pDTD.get(), L"Part of speech",
                         {L"noun", L"verb", L"adjective", L"adverb", L"pronoun", L"preposition", L"conjunction", L"interjection"});
  // Without a Sense element the list is still made but nothing uses it yet. An attribute already
  // called POS keeps its own type and list.
  if (zcElement* sense = m_pDTD->GetElementByID(ELEMID_SENSE))
    if (!sense->FindAttributeByName(L"POS")) Attr(sense, m_pDTD->AssignTypeID(), L"POS", ATTR_LIST)->SetList(pos);
}

void zcDocument::CreateDefaultLabelSets() {
  // Usage is attached as ATTR_LISTN, whereas the part of speech is ATTR_LIST.
  zcAttrList* usage = List(m_pDTD.get(), L"Usage", {L"formal", L"informal", L"slang", L"archaic", L"rare"});
  if (zcElement* sense = m_pDTD->GetElementByID(ELEMID_SENSE))
    if (!sense->FindAttributeByName(L"Usage")) Attr(sense, m_pDTD->AssignTypeID(), L"Usage", ATTR_LISTN)->SetList(usage);
}

void zcDocument::SetupDefaultAutonumbering() {
  zcElement* sense = m_pDTD->GetElementByID(ELEMID_SENSE);
  // The name check makes a second call do nothing, so neither the attribute nor its style is added
  // twice.
  if (!sense || sense->FindAttributeByName(L"Number")) return;
  moID id = m_pDTD->AssignTypeID();
  while (sense->FindAttributeByID(id)) id = m_pDTD->AssignTypeID();
  zcAttribute* number = AddElementAttribute(this, sense, L"Number", ATTR_NDATA, ATTRDEF_AUTONUMBER, nullptr, (int)id, 0);
  if (!number) return;
  // The number stands before the rest of the sense.
  for (unsigned i = 0; i < GetNumStyleSets(); ++i)
    if (zcOrder* order = GetOrderByIndex(i))
      if (zcElementOrderItems* items = order->GetOrderElement(sense)) {
        // Neighbour swaps keep the order of the other items: from place 3 the number passes 2, 1
        // and 0, and the rest move back by one. A negative index skips the loop.
        int at = items->FindIndexAttributePtr(number);
        for (; at > 0; --at) items->SwopItems((unsigned)at, (unsigned)at - 1);
      }
  zcStyleAttribute style(sense, number);
  style.SetBold(1);
  style.SetAfterI(L".");
  style.SetAfterO(L" ");
  zcAutoNumber rule;
  rule.eStyle = AUTONUMBER_NUMBERS;
  rule.bAlways = false;
  rule.bBreadth = true;
  style.aAutoNumber.push_back(rule);
  zAddStyleAttribute(this, sense, number, style);
  // Senses that exist already are told of the new attribute before the numbering runs over the
  // dictionary, which writes to it.
  if (zcDictionary* dict = GetDictionary()) {
    std::vector<zcNode*> senses;
    dict->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    for (zcNode* n : senses) n->AttributeAdded(number);
    zFixAutoNumbering(dict);
  }
}

void zcDocument::CreateNounClassList(zcLanguage* lang) {
  // The section name keeps the lists apart: a section called "X" gets "Noun classes X", while no
  // section or an empty name gives plain "Noun classes". Sections of the same name share one list.
  std::wstring name = L"Noun classes";
  if (lang && lang->GetName() && *lang->GetName()) name += L" " + std::wstring(lang->GetName());
  if (m_pDTD->FindListByName(name.c_str())) return;
  zcAttrList* l = new zcAttrList(name.c_str());
  l->SetID(m_pDTD->AssignListID());
  // The item texts are "1" to "18", but the item IDs come from the list counter, so an ID must not
  // be read as a class number. The list is not attached to any attribute here.
  for (int i = 1; i <= 18; ++i) l->AddListItem((int)m_pDTD->AssignListID(), std::to_wstring(i).c_str(), true);
  m_pDTD->AddAttrListLoad(l);
}
