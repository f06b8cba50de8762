// The sample dictionary read from its native XML, made the current document, with a storage
// driver whose check-out controller can be told to refuse an entry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quendle/io/io.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

// Gives tests a real dictionary to work on: SetUp reads the sample XML into a new document and
// makes that document and its storage driver the application's current ones. It also registers the
// gate as the document's check-out controller, so a test can put a node into the gate's refused
// set and see how an edit copes with the refusal. The application and the controller registry are
// handed raw pointers to fixture members, so TearDown withdraws them before the members are
// destroyed.
struct zsRefusingGate : zcCheckoutController {
  std::set<zcNode*> refused;
  int requests = 0;
  bool RequestModify(zcNode* node, zeChangedStatus& status, bool, void*, void*) override {
    ++requests;
    if (refused.count(node)) {
      status = CHANGEDSTATUS_CHANGEDELSEWHERE;
      return false;
    }
    return true;
  }
};

struct zsPlainIO : zcIO {
  // Reports success without reading anything, because the XML read has already put the entries in
  // memory.
  bool LoadEntry(zcNode*, bool& invalidated, bool) override {
    invalidated = false;
    return true;
  }
};

class SampleDocTest : public ::testing::Test {
protected:
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zsRefusingGate gate;
  zsPlainIO io;

  void SetUp() override {
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = doc.get();
    r.pErrors = &errors;
    // Zero means success. A fatal failure here leaves SetUp early, and googletest then skips the
    // test body but still calls TearDown.
    ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
    zApp()->AppSetDoc(doc.get());
    io.AttachDoc(doc.get());
    zApp()->AppSetIO(&io);
    g_CheckoutControllers.Set(doc.get(), &gate);
    // Reading marks what it read; the tests start from a saved state.
    for (int l = 0; l < doc->GetDictionary()->GetNumLanguages(); ++l)
      for (int i = 0; i < Section(l)->GetNumEntries(); ++i) Section(l)->GetEntry(i)->SetChanged(false, false);
    doc->ClearDirty();
  }
  void TearDown() override {
    g_CheckoutControllers.Remove(doc.get());
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
  }

  zcLanguage* Section(int i) { return doc->GetDictionary()->GetLanguage(i); }
  // Scans the section in order and returns the first entry with exactly this headword, so of
  // several homonyms a test gets the first; nullptr when there is none.
  zcEntry* Lemma(int section, const wchar_t* lemma) {
    zcLanguage* s = Section(section);
    for (int i = 0; i < s->GetNumEntries(); ++i)
      if (std::wstring(s->GetEntry(i)->GetLemmaSign()) == lemma) return s->GetEntry(i);
    return nullptr;
  }
  zcElement* Elem(const wchar_t* name) { return doc->GetDTD()->FindElementByName(name); }
  // The element must exist, as the lookup result is dereferenced at once.
  zcAttribute* Attr(const wchar_t* elem, const wchar_t* name) { return Elem(elem)->FindAttributeByName(name); }
};
