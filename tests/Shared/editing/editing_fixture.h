// A small dictionary built in code, made the current document, with a storage driver that loads
// lazily and a check-out controller that can be told to refuse, and a message box that records.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/defs.h>

#include "Shared/messages/messagebox.h"
#include "quendle/base/globals.h"
#include "quendle/io/io.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"

// Records every message; answers questions with `answer`.
struct zsRecordingBox : zcMessageBoxPresenter {
  std::vector<std::wstring> messages;
  std::vector<long> styles;
  int answer = wxYES;
  int Show(const wxString& m, const wxString&, long style, wxWindow*) override {
    messages.push_back(m.ToStdWstring());
    styles.push_back(style);
    return answer;
  }
  bool PostToGUIThread(std::function<void()>) override { return false; }
};

// A driver that loads entries on demand: entries it has not "loaded" yet are loaded on the first
// LoadEntry; it can report invalidation or failure, and it can call back into a load function.
struct zsLazyIO : zcIO {
  std::set<zcNode*> loaded;
  int loadCalls = 0, loadAllCalls = 0;
  bool failLoad = false, invalidate = false, abandon = false, loadAllResult = true;
  std::function<void()> duringLoad;
  bool lastAllowReplace = true;
  std::set<zcNode*> failFor;
  bool LoadEntry(zcNode* entry, bool& invalidated, bool allowReplace) override {
    ++loadCalls;
    lastAllowReplace = allowReplace;
    if (duringLoad) duringLoad();
    invalidated = invalidate;
    if (failLoad || failFor.count(entry)) return false;
    loaded.insert(entry);
    return true;
  }
  bool LoadAll(zcLanguage*, bool, zcNode*, bool& cancelled, bool& invalidated) override {
    ++loadAllCalls;
    if (duringLoad) duringLoad();
    cancelled = abandon;
    invalidated = invalidate;
    return loadAllResult;
  }
};

// A controller that refuses entries in `refused` (status "changed elsewhere") and counts requests.
struct zsGateController : zcCheckoutController {
  std::set<zcNode*> refused;
  std::set<zcNode*> asked;
  int requests = 0;
  bool lastAuto = false;
  bool RequestModify(zcNode* node, zeChangedStatus& status, bool autoCheckout, void*, void*) override {
    ++requests;
    lastAuto = autoCheckout;
    asked.insert(node);
    if (refused.count(node)) {
      status = CHANGEDSTATUS_CHANGEDELSEWHERE;
      return false;
    }
    return true;
  }
};

class EditingTest : public ::testing::Test {
protected:
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcDictionary* dict = nullptr;
  zcLanguage* en = nullptr;
  zcLanguage* af = nullptr;
  zsRecordingBox box;
  zsLazyIO io;
  zsGateController gate;

  /// The type the document is made with (a dictionary unless a test says otherwise).
  virtual const wchar_t* DocumentType() const { return L"Zedra"; }

  void SetUp() override {
    doc->CreateDoc(DocumentType());
    doc->CreateDefaultZedraDTD();
    doc->SetupDefaultSorting();
    auto* styles = new zcStyles(L"Default");
    doc->AddStyleSet(styles);
    zCreateDefaultStyles(doc.get(), styles);
    dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Test", L"English", 0, L"Afrikaans", 0, L"", L"");
    en = dict->GetLanguage(0);
    af = dict->GetLanguage(1);
    zApp()->AppSetDoc(doc.get());
    zSetMessageBoxPresenter(&box);
    zsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
  }
  void TearDown() override {
    UseDriver(false);
    zSetMessageBoxPresenter(nullptr);
    zApp()->AppSetDoc(nullptr);
    zApp()->SetNoUserInteraction(false);
    zsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
  }

  // Makes `io` the current driver of the document and `gate` its check-out controller.
  void UseDriver(bool on) {
    if (on) {
      io.AttachDoc(doc.get());
      zApp()->AppSetIO(&io);
      g_CheckoutControllers.Set(doc.get(), &gate);
    } else {
      zApp()->AppSetIO(nullptr);
      g_CheckoutControllers.Remove(doc.get());
    }
  }

  zcElement* Elem(const wchar_t* name) { return doc->GetDTD()->FindElementByName(name); }

  // A new element type with the given flags.
  zcElement* NewElem(const wchar_t* name, unsigned flags = 0) {
    auto* e = new zcElement(doc->GetDTD());
    e->SetName(name);
    e->SetID(doc->GetDTD()->AssignTypeID());
    e->SetFlags(flags);
    doc->GetDTD()->AddElement(e);
    return e;
  }
  zcAttribute* NewAttr(zcElement* e, const wchar_t* name) {
    auto* a = new zcAttribute(e);
    a->SetName(name);
    a->SetID(doc->GetDTD()->AssignTypeID());
    e->AddAttribute(a);
    return a;
  }

  zcEntry* Entry(zcLanguage* lang, const wchar_t* lemma) {
    auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma);
    lang->InsertEntry(e);
    return e;
  }
  zcNode* Child(zcNode* parent, moID elemID) {
    zcNode* n = doc->AllocateElementByID(elemID);
    parent->AddChildLast(n);
    return n;
  }
  zcNode* Text(zcNode* parent, const wchar_t* text) {
    zcNode* t = doc->AllocateTextNodeWithValue(text);
    parent->AddChildLast(t);
    return t;
  }
  // An entry with one sense holding translation equivalents.
  zcEntry* EntryWithTEs(zcLanguage* lang, const wchar_t* lemma, std::vector<const wchar_t*> tes) {
    zcEntry* e = Entry(lang, lemma);
    zcNode* sense = Child(e, ELEMID_SENSE);
    for (const wchar_t* te : tes) Text(Child(sense, ELEMID_TE), te);
    return e;
  }
};
