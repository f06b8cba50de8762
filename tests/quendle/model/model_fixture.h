// A small bilingual dictionary built in code: English and Afrikaans sections, entries with senses,
// translation equivalents, examples and cross-references.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"

struct zsBilingual {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcDictionary* dict = nullptr;
  zcLanguage* en = nullptr;
  zcLanguage* af = nullptr;

  zsBilingual() {
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->CreateDefaultEntities();
    doc->SetupDefaultSorting();
    dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Test", L"English", 0, L"Afrikaans", LANG_NOUNCLASSES, L"A test dictionary", L"");
    en = dict->GetLanguage(0);
    af = dict->GetLanguage(1);
  }

  zcEntry* NewEntry(const wchar_t* lemma) {
    zcEntry* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma);
    return e;
  }

  // Inserts an entry with one sense holding a translation equivalent; fixes homonym numbers.
  zcEntry* Add(zcLanguage* lang, const wchar_t* lemma, const wchar_t* te = L"") {
    zcEntry* e = NewEntry(lemma);
    zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
    zcNode* teNode = doc->AllocateElementByID(ELEMID_TE);
    teNode->AddChildLast(doc->AllocateTextNodeWithValue(te));
    sense->AddChildLast(teNode);
    e->AddChildLast(sense);
    lang->InsertEntry(e);
    std::vector<zcEntry*> changed;
    lang->FixHomonymNumbers(e, changed);
    return e;
  }

  // A references node under the entry pointing at the target (and optionally its first sense).
  zcReferences* Refer(zcEntry* from, zcEntry* to, moID type = 1, bool sense = false) {
    zcReferences* r = static_cast<zcReferences*>(from->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    if (!r) {
      r = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
      from->AddChildOrdered(r);
    }
    r->AddRefEntry(to, type);
    if (sense) r->AddRefSense(to->GetID(), to->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetID(), type);
    return r;
  }

  std::vector<std::wstring> Lemmas(zcLanguage* l) const {
    std::vector<std::wstring> v;
    for (int i = 0; i < l->GetNumEntries(); ++i) {
      zcEntry* e = l->GetEntry(i);
      std::wstring s = e->GetLemmaSignL();
      if (e->GetHomNum()) s += L"#" + std::to_wstring(e->GetHomNum());
      v.push_back(s);
    }
    return v;
  }
};

// Every node with an ID in the tree below (and including) root.
inline std::vector<zcNode*> zAllNodesWithIDs(zcNode* root) {
  std::vector<zcNode*> all, out;
  root->GetAllDescendants(all);
  for (zcNode* n : all)
    if (n->GetID()) out.push_back(n);
  return out;
}
