// A small dictionary built through the model with exactly one entry per error-check category,
// each entry holding one fault of its category and nothing another category reports.
#pragma once

#include <memory>
#include <string>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"

struct zsFaultDoc {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcDictionary* dict = nullptr;
  zcLanguage* section = nullptr;
  zcElement* note = nullptr;   // an element no other element permits
  zcElement* xref = nullptr;   // inline reference, its "Target" a reference target
  zcAttribute* target = nullptr;

  zsFaultDoc() {
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->CreateXMLPredefinedEntities();
    doc->SetupDefaultSorting();
    zcDTD* dtd = doc->GetDTD();
    // The empty-entry fault needs an entry without lemma sign that is no missing-required fault.
    dtd->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)->SetDefaultType(ATTRDEF_IMPLIED);
    dtd->GetElementByID(ELEMID_EXAMPLE)->FindAttributeByID(1)->SetDefaultType(ATTRDEF_REQUIRED);
    zcElement* sub = dtd->GetElementByID(ELEMID_SUBENTRY);
    sub->AddChildElement(sub, CHILD_ZEROORMORE, 0);
    note = NewElement(L"Note", true);
    xref = NewElement(L"XRef", false);
    target = new zcAttribute(xref);
    target->SetID(dtd->AssignTypeID());
    target->SetName(L"Target");
    xref->AddAttribute(target);
    dtd->GetElementByID(ELEMID_SENSE)->AddChildElement(xref, CHILD_ZEROORMORE, 0);
    doc->FindSpecial(SPECIAL_REFTARGET, true)->Select(target);

    dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Faults", L"English", 0, L"French", 0, L"", L"tests");
    section = dict->GetLanguage(0);
    section->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
  }

  zcElement* NewElement(const wchar_t* name, bool pcdata) {
    zcDTD* dtd = doc->GetDTD();
    auto* e = new zcElement(dtd);
    e->SetID(dtd->AssignTypeID());
    e->SetName(name);
    e->SetAllowPCDATA(pcdata);
    dtd->AddElement(e);
    return e;
  }

  zcNode* Node(moID elemID, zcNode* parent) {
    zcNode* n = doc->AllocateElementByID(elemID);
    parent->AddChildLast(n);
    return n;
  }
  zcNode* Node(zcElement* elem, zcNode* parent) { return Node(elem->GetID(), parent); }
  zcNode* Text(zcNode* parent, const std::wstring& text) {
    zcNode* t = zNewTextNode(text);
    parent->AddChildLast(t);
    return t;
  }
  zcNode* TE(zcNode* sense, const std::wstring& text) { return Text(Node(ELEMID_TE, sense), text); }

  zcEntry* Entry(const std::wstring& lemma) {
    auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma.c_str());
    section->InsertEntry(e);
    return e;
  }
  // An entry without fault: one sense with one translation.
  zcEntry* Clean(const std::wstring& lemma, zcNode** sense = nullptr) {
    zcEntry* e = Entry(lemma);
    zcNode* s = Node(ELEMID_SENSE, e);
    TE(s, L"te " + lemma);
    if (sense) *sense = s;
    return e;
  }
  zcNode* Subentry(zcNode* parent, const std::wstring& lemma) {
    auto* s = static_cast<zcEntry*>(Node(ELEMID_SUBENTRY, parent));
    s->SetLemmaSign(lemma.c_str());
    return s;
  }

  // One entry per category, in category order, and two clean entries.
  void AddOneFaultEach() {
    zcNode* s = nullptr;
    Clean(L"clean1");
    Clean(L"f01childrelation", &s);
    Text(Node(note, s), L"note");
    Clean(L"f02order", &s);
    Node(ELEMID_DEFINITION, s)->SetAttributeSByID(1, L"a definition");
    Clean(L"f03required", &s);
    Node(ELEMID_EXAMPLE, s)->SetAttributeSByID(2, L"a translation");
    Clean(L"f04parse", &s);
    // Under a translation, whose text content may hold it.
    s->GetChild(0)->AddChildLast(new zcErrorNode(PARSEERROR_UNMATCHEDTAG, L"<b>broken", L""));
    zcEntry* e = Entry(L"f05entity");
    TE(Node(ELEMID_SENSE, e), L"caf&eacute;");
    Clean(L"f06inlineref", &s);
    Node(xref, s)->SetAttributeS(target, L"nosuchentry");
    e = Clean(L"f07emptyrefs");
    Node(ELEMID_REFERENCES, e);
    e = Clean(L"f08selfref");
    static_cast<zcReferences*>(Node(ELEMID_REFERENCES, e))->AddRefEntry(e, 1);
    e = Clean(L"f09emptysense");
    Node(ELEMID_SENSE, e);
    e = Entry(L"f10emptydefinition");
    s = Node(ELEMID_SENSE, e);
    Node(ELEMID_DEFINITION, s);
    TE(s, L"te f10");
    Entry(L"");  // f11: an entry with nothing in it
    e = Entry(L"f12nesting");
    TE(Node(ELEMID_SENSE, e), L"%bbold never closed");
    e = Entry(L"f13whitespace");
    TE(Node(ELEMID_SENSE, e), L"two  spaces");
    e = Entry(L"f14duptranslation");
    s = Node(ELEMID_SENSE, e);
    TE(s, L"same");
    TE(s, L"same");
    e = Clean(L"f15dupcombination");
    Subentry(e, L"combo");
    Subentry(e, L"combo");
    e = Clean(L"f16combination");
    zcNode* outer = Subentry(e, L"outer");
    Subentry(outer, L"inner1");
    Subentry(outer, L"inner2");
    Clean(L"clean2");
  }
};
