// The shipped sample dictionary, loaded once per test, with lookups of its element types.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

// SetUp gives each test a fresh document, reads the sample into it and flattens the entries of its
// languages, in order, into one vector. Tests index or loop over that vector and may edit nodes
// freely, since the next test reads the file again. Passing runs a filter over the same vector and
// names what got through by Key.
class SampleDictionary : public ::testing::Test {
public:
  void SetUp() override {
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    // A failed ASSERT_ ends SetUp early, and gtest then skips the test body, so no test runs on a
    // half-loaded document.
    ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
    dict = doc.GetDictionary();
    ASSERT_TRUE(dict);
    for (int l = 0; l < dict->GetNumLanguages(); ++l)
      for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i) entries.push_back(dict->GetLanguage(l)->GetEntry(i));
    ASSERT_EQ(entries.size(), 328u);
  }
  zcElement* Elem(const wchar_t* name) {
    zcElement* e = doc.GetDTD()->FindElementByName(name);
    // EXPECT_ because ASSERT_ needs a void function; null still reaches the caller after the
    // failure is recorded.
    EXPECT_TRUE(e) << zToUTF8(name);
    return e;
  }
  zcAttribute* Attr(const wchar_t* elem, const wchar_t* attr) {
    zcElement* e = Elem(elem);
    return e ? e->FindAttributeByName(attr) : nullptr;
  }
  using Strings = std::vector<std::string>;
  // The entries that pass, as lemma signs with homonym numbers ("bank#1").
  std::vector<std::string> Passing(zcFilter& f) {
    std::vector<std::string> out;
    for (zcEntry* e : entries)
      if (f.Pass(e)) out.push_back(Key(e));
    return out;
  }
  static std::string Key(zcEntry* e) {
    std::string k = zToUTF8(e->GetLemmaSign());
    // Homonym number 0 adds no suffix.
    if (e->GetHomNum()) k += "#" + std::to_string(e->GetHomNum());
    return k;
  }

  zcDocument doc;
  zcDictionary* dict = nullptr;
  std::vector<zcEntry*> entries;
};
