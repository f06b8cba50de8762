// A document built in code that uses every part of the native XML vocabulary: element classes,
// every attribute data type and default type, lists with label sets, entities, reference types
// with labels, special types, two style sets with orders and numbering, text and CDATA nodes and
// cross-references to entries and senses.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"

struct zsXMLDoc {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcDictionary* dict = nullptr;
  zcLanguage* en = nullptr;
  zcLanguage* fr = nullptr;
  zcElement* note = nullptr;

  zsXMLDoc() {
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->CreateDefaultEntities();
    doc->CreatePOSAndLabelLists();
    doc->CreateDefaultRefLabels();
    doc->SetupDefaultSorting();
    zcDTD* dtd = doc->GetDTD();
    dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Round trip", L"English", 0, L"French", 0, L"Every feature once", L"tests");
    dict->SetCopyright(L"(c) us & them \"quoted\"");
    en = dict->GetLanguage(0);
    fr = dict->GetLanguage(1);
    fr->SetAlphabetQuicklinks(L"a,b,c");

    // An element with one attribute of every data type and several default types.
    note = new zcElement(dtd);
    note->SetID(dtd->AssignTypeID());
    note->SetName(L"Note");
    note->SetFlags(ELEMENTFLAG_PCDATA);
    dtd->AddElementLoad(note);
    zcAttrList* pos = dtd->FindListByName(L"Part of speech");
    zcAttrList* usage = dtd->FindListByName(L"Usage");
    Attr(note, L"Text", ATTR_CDATA, ATTRDEF_IMPLIED, L"", 0);
    Attr(note, L"Count", ATTR_NDATA, ATTRDEF_VALUE, L"0", 0);
    Attr(note, L"Kind", ATTR_LIST, ATTRDEF_IMPLIED, L"", 0)->SetList(pos);
    Attr(note, L"Labels", ATTR_LISTN, ATTRDEF_IMPLIED, L"", 0)->SetList(usage);
    Attr(note, L"Sorted", ATTR_LISTNS, ATTRDEF_IMPLIED, L"", 0)->SetList(usage);
    Attr(note, L"Script", ATTR_LUASCRIPT, ATTRDEF_IMPLIED, L"", 0);
    Attr(note, L"Number", ATTR_NDATA, ATTRDEF_AUTONUMBER, L"", 0);
    Attr(note, L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE, L"", 0);
    Attr(note, L"Arabic", ATTR_CDATA, ATTRDEF_IMPLIED, L"", ATTRFLAG_RTL);
    Attr(note, L"Fixed", ATTR_CDATA, ATTRDEF_REQUIRED, L"yes", 0);
    zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
    sense->AddChildElement(note, CHILD_ZEROORMORE, 0);

    // A label set on the usage list.
    auto* ls = new zcLabelSet;
    ls->SetName(L"Short");
    for (unsigned i = 0; i < usage->GetNumItems(); ++i)
      ls->AddLabel((unsigned)usage->GetItemID(i), (std::wstring(usage->GetItemText(i)).substr(0, 3) + L".").c_str());
    usage->AddLabelSetLoad(ls);
    dtd->AddEntity(L"copy", L"\u00A9 & <sic> \"x\" 100%");

    // A second reference label set.
    auto* fl = new zcRefLabelSet;
    fl->SetName(L"Français");
    for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i)
      fl->AddLabel(dtd->GetCrossRefTypeByIndex((unsigned)i)->GetID(), L"voir", L"voir <pl>");
    dtd->AddRefLabelSet(fl);

    // Special types of both sections.
    zcElement* te = dtd->GetElementByID(ELEMID_TE);
    en->m_aTEDesc.push_back(zcAttributeDesc(te->GetID(), 0));
    en->m_aSenseDesc.push_back(zcAttributeDesc(ELEMID_SENSE, 0));
    fr->m_FreqDesc = zcAttributeDesc(note->GetID(), note->FindAttributeByName(L"Count")->GetID());
    fr->m_aNotesDesc.push_back(zcAttributeDesc(note->GetID(), note->FindAttributeByName(L"Text")->GetID()));

    // Two style sets.
    auto* s1 = new zcStyles(L"Print");
    doc->AddStyleSet(s1);
    zCreateDefaultStyles(doc.get(), s1);
    auto* s2 = new zcStyles(L"Screen, dark");
    doc->AddStyleSet(s2);
    zCreateDefaultStyles(doc.get(), s2);
    zcStyleElement* es = s2->FindElementStyle(note);
    es->sBeforeI = L"[\n\t";
    es->sColourF = L"FFEEDD";
    es->nB = STYLE_ON;
    es->fSize = 11.5f;
    es->m_sLuaModifier = L"return x\nend";
    zcStyleAttribute* as = s2->FindAttributeStyle(note, note->FindAttributeByName(L"Number"));
    if (!as) as = static_cast<zcStyleAttribute*>(s2->AddStyle(new zcStyleAttribute(note, note->FindAttributeByName(L"Number"))));
    zcAutoNumber n1, n2;
    n1.eStyle = AUTONUMBER_ROMANL;
    n2.eStyle = AUTONUMBER_ALPHABETU;
    n2.bAlways = false;
    n2.bBreadth = true;
    n2.bDepth = true;
    as->aAutoNumber = {n1, n2};
    zcOrder* o = s2->GetOrder();
    if (zcElementOrderItems* items = o->GetOrderElement(sense))
      if (items->GetNumOrderItems()) items->GetOrderItem(0)->SetVisible(false);
  }

  static zcAttribute* Attr(zcElement* e, const wchar_t* name, zeType t, zeDefaultType d, const wchar_t* def,
                           unsigned flags) {
    auto* a = new zcAttribute(e);
    a->SetID(e->GetDTD()->AssignTypeID());
    a->SetName(name);
    a->SetType(t);
    a->SetDefaultType(d);
    a->SetDefault(def);
    a->SetFlags(flags);
    e->AddAttribute(a);
    return a;
  }

  zcNode* New(moID elem) { return doc->AllocateElementByID(elem); }
  zcNode* NewNote() { return doc->AllocateElement(note); }

  zcEntry* Entry(zcLanguage* l, const wchar_t* lemma, const wchar_t* te) {
    auto* e = static_cast<zcEntry*>(New(ELEMID_ENTRY));
    e->SetLemmaSign(lemma);
    zcNode* sense = New(ELEMID_SENSE);
    zcNode* t = New(ELEMID_TE);
    t->AddChildLast(doc->AllocateTextNodeWithValue(te));
    sense->AddChildLast(t);
    e->AddChildLast(sense);
    l->InsertEntry(e);
    return e;
  }
};

// The structure changes a user (or an importer) makes to the types every document starts with,
// before any entry exists: the entry's headword attribute renamed and its old name given to a new
// attribute, "HomNum" moved first, "Incomplete" deleted, and the dictionary's "SoundPath" renamed.
// Entries with a value in each then follow.
inline void zRenameMoveAndDeleteStartAttributes(zsXMLDoc& d) {
  zcElement* entry = d.doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
  entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)->SetName(L"Headword");
  zcAttribute* old = zsXMLDoc::Attr(entry, L"LemmaSign", ATTR_CDATA, ATTRDEF_IMPLIED, L"", 0);
  entry->SwopAttributes(entry->FindAttributeIndexByID(ATTRID_ENTRY_HOMNUM), 0);
  zcAttribute* incomplete = entry->FindAttributeByID(ATTRID_ENTRY_INCOMPLETE);
  for (unsigned i = 0; i < d.doc->GetNumStyleSets(); ++i) {
    d.doc->GetOrderByIndex(i)->RemoveAttributeCompletely(incomplete);
    d.doc->GetStyleSet(i)->RemoveAttributeCompletely(incomplete);
  }
  entry->DeleteAttribute(incomplete);
  d.doc->GetDTD()->GetElementByID(ELEMID_DICTIONARY)->FindAttributeByID(ATTRID_DICT_SOUNDPATH)->SetName(L"Media");
  d.dict->SetSoundPath(L"sounds/");
  zcEntry* a = d.Entry(d.en, L"\u4E2D\u6587", L"Chinese");
  a->SetAttributeS(old, L"zhong1 wen2");
  a->SetHomNum(1);
  zcEntry* b = d.Entry(d.en, L"\u4E2D\u6587", L"Chinese language");
  b->SetHomNum(2);
  d.Entry(d.fr, L"fran\u00E7ais", L"French");
}

// Texts whose spaces, tabs and line breaks are data: the native formats must give them back as
// they were.
struct zsSpacedText {
  const char* name;
  std::wstring value;
};
inline void PrintTo(const zsSpacedText& t, std::ostream* os) { *os << t.name; }
inline const zsSpacedText kSpacedTexts[] = {
    {"Tab", L"a\tb"},
    {"LineFeed", L"a\nb"},
    {"CarriageReturn", L"a\rb"},
    {"CarriageReturnLineFeed", L"a\r\nb"},
    {"LeadingAndTrailingSpaces", L"  a b  "},
    {"LeadingAndTrailingBreaks", L"\n\t a\r\n"},
    {"OnlyALineFeed", L"\n"},
    {"OnlyASpace", L" "},
    {"Mixed", L"one\ttwo\n\nthree \r four\t"},
};

// Puts `v` into each place of a document where a native file carries text: the description of
// the dictionary, the default of an attribute type, the lemma sign of an entry, a text node of
// its TE, an attribute value of a note and the note's text.
inline void zPutSpacedText(zsXMLDoc& d, const std::wstring& v) {
  d.dict->SetDescription(v.c_str());
  zsXMLDoc::Attr(d.note, L"Spaced", ATTR_CDATA, ATTRDEF_IMPLIED, v.c_str(), 0);
  zcEntry* e = d.Entry(d.en, v.c_str(), v.c_str());
  zcNode* n = d.NewNote();
  n->SetAttributeS(d.note->FindAttributeByName(L"Text"), v.c_str());
  n->AddChildLast(d.doc->AllocateTextNodeWithValue(v));
  e->GetChild(0)->AddChildLast(n);
}

// What zPutSpacedText put, read from a document, as (place, text) pairs; "<missing>" where the
// place is not there.
inline std::vector<std::pair<std::string, std::wstring>> zGetSpacedText(zcDocument* doc) {
  const std::wstring missing = L"<missing>";
  std::vector<std::pair<std::string, std::wstring>> out;
  zcDictionary* dict = doc->GetDictionary();
  zcElement* note = doc->GetDTD()->FindElementByName(L"Note");
  zcAttribute* spaced = note ? note->FindAttributeByName(L"Spaced") : nullptr;
  zcAttribute* text = note ? note->FindAttributeByName(L"Text") : nullptr;
  zcEntry* e = dict && dict->GetLanguage(0)->GetNumEntries() ? dict->GetLanguage(0)->GetEntry(0) : nullptr;
  zcNode* te = e ? e->GetNthDescendantOfElementType(ELEMID_TE, 0) : nullptr;
  zcNode* n = e && note ? e->GetNthDescendantOfElementType(note->GetID(), 0) : nullptr;
  auto textOf = [&](zcNode* p) {
    if (!p || p->GetNumChildren() != 1 || p->GetChild(0)->GetClassType() != NODE_TEXTNODE) return missing;
    return static_cast<zcText*>(p->GetChild(0))->GetText();
  };
  out.push_back({"description", dict && dict->GetDescription() ? dict->GetDescription() : missing});
  out.push_back({"attribute default", spaced ? spaced->GetDefault() : missing});
  out.push_back({"lemma sign", e ? e->GetLemmaSign() : missing});
  out.push_back({"TE text", textOf(te)});
  out.push_back({"attribute value", n && text ? n->GetAttributeS(text) : missing});
  out.push_back({"note text", textOf(n)});
  return out;
}
