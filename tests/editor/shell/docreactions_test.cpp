// The document type, termbase repair and document properties settled after a load, and the
// expanded-view memory.
#include <gtest/gtest.h>

#include "editor/shell/docreactions.h"
#include "quendle/runtime/properties.h"
#include "tests/editor/shell/sampledoc_fixture.h"

namespace {

// A document without a type whose definition starts with an element of that name, and one more
// element with a "Term" attribute.
std::unique_ptr<zcDocument> UntypedTermbase(const wchar_t* firstElement, int termElements) {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"");
  zcDTD* dtd = doc->GetDTD();
  auto add = [&](const wchar_t* name, bool term) {
    auto* e = new zcElement(dtd);
    e->SetID(dtd->AssignTypeID());
    e->SetName(name);
    dtd->AddElementLoad(e);
    if (term) {
      auto* a = new zcAttribute(e);
      a->SetID(dtd->AssignTypeID());
      a->SetName(L"Term");
      e->AddAttribute(a);
    }
  };
  add(firstElement, false);
  for (int i = 0; i < termElements; ++i) add((L"TermGrp" + std::to_wstring(i)).c_str(), true);
  return doc;
}

TEST(DocumentType, SettledFromTypePropertyOrStructure) {
  zsSampleDoc dict;
  EXPECT_EQ(zSettledDocumentType(dict.doc.get()), L"Zedra");

  struct Case {
    const wchar_t* first;
    const wchar_t* expected;
  } cases[] = {{L"Termbase", L"Terminology"}, {L"TermBase", L"Terminology"}, {L"termbase", L"Zedra"},
               {L"Dictionary", L"Zedra"}};
  for (const auto& c : cases) EXPECT_EQ(zSettledDocumentType(UntypedTermbase(c.first, 0).get()), c.expected) << zToUTF8(c.first);

  auto tmx = UntypedTermbase(L"Termbase", 0);
  tmx->GetProperties()->SetString(L"Document", L"Type", L"TMX");
  EXPECT_EQ(zSettledDocumentType(tmx.get()), L"TMX");

  auto special = UntypedTermbase(L"Root", 0);
  special->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  EXPECT_EQ(zSettledDocumentType(special.get()), L"Terminology");
}

TEST(DocumentType, ALoadedDocumentWithoutATypeGetsTheSettledOne) {
  // A database written before it recorded the type: the structure tells.
  auto termbase = UntypedTermbase(L"Termbase", 0);
  EXPECT_EQ(zSettleDocumentType(termbase.get()), L"Terminology");
  EXPECT_EQ(termbase->GetDocumentType(), L"Terminology");
  EXPECT_EQ(termbase->GetProperties()->GetString(L"Document", L"Type", L""), L"Terminology");
  // A recorded type stays, whatever the structure or an older property says.
  auto tmx = UntypedTermbase(L"Termbase", 0);
  tmx->SetDocumentType(L"TMX");
  tmx->GetProperties()->SetString(L"Document", L"Type", L"Zedra");
  EXPECT_EQ(zSettleDocumentType(tmx.get()), L"TMX");
  EXPECT_EQ(tmx->GetDocumentType(), L"TMX");
  EXPECT_EQ(tmx->GetProperties()->GetString(L"Document", L"Type", L""), L"TMX");
}

TEST(TermbaseRepair, MissingSpecialTypesAreRecreatedOncePerTermElement) {
  auto doc = UntypedTermbase(L"Termbase", 2);
  std::vector<std::wstring> warnings = zRepairTermbaseSpecials(doc.get());
  EXPECT_EQ(warnings.size(), 4u);
  zcSpecialType* lang = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false);
  zcSpecialType* term = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  ASSERT_TRUE(lang && term);
  ASSERT_EQ(lang->aDesc.size(), 2u);
  ASSERT_EQ(term->aDesc.size(), 2u);
  zcElement* grp = doc->GetDTD()->FindElementByName(L"TermGrp1");
  EXPECT_TRUE(term->IsSelected(grp->GetID(), grp->FindAttributeByName(L"Term")->GetID()));
  // A second run finds both types and changes nothing.
  EXPECT_TRUE(zRepairTermbaseSpecials(doc.get()).empty());
  EXPECT_EQ(doc->FindSpecial(SPECIAL_TERM_TERM, false)->aDesc.size(), 2u);
}

TEST(TermbaseRepair, OnlyTheMissingTypeIsFilled) {
  auto doc = UntypedTermbase(L"Termbase", 1);
  doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  std::vector<std::wstring> warnings = zRepairTermbaseSpecials(doc.get());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], L"WARNING:Re-adding SPECIAL_TERM_TERM special type to the DTD");
  EXPECT_TRUE(doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false)->aDesc.empty());
}

TEST(DocumentProperties, DeclaredWithDefaultsAndStoredValuesKept) {
  zsSampleDoc s;
  zcProperties* p = s.doc->GetProperties();
  p->SetString(L"Lua", L"OnMergeImport", L"function OnMergeImport(d) end");
  zDeclareDocumentProperties(s.doc.get(), true, false);
  EXPECT_EQ(p->GetString(L"Lua", L"OnMergeImport", L"?"), L"function OnMergeImport(d) end");
  EXPECT_EQ(p->GetString(L"Format", L"SenseReferencePrefix", L"?"), L":");
  EXPECT_EQ(p->GetInt(L"WatchFolders", L"CheckIntervalMilliseconds", 0), 5000);
  EXPECT_EQ(p->GetString(L"WatchFolders", L"ImportFileTypes", L""), L"*.xml");
  EXPECT_TRUE(p->GetBool(L"WatchFolders", L"AutoSave", false));
  EXPECT_EQ(p->GetString(L"Exporters/RawXML", L"OneFilePerSection", L"?"), L"false");
  const unsigned n = p->GetNumProperties();
  zDeclareDocumentProperties(s.doc.get(), true, false);
  EXPECT_EQ(p->GetNumProperties(), n);
}

TEST(DocumentProperties, ReaderAndNonDictionaryDocumentsGetFewer) {
  zsSampleDoc all, reader, term;
  zDeclareDocumentProperties(all.doc.get(), true, false);
  zDeclareDocumentProperties(reader.doc.get(), true, true);
  zDeclareDocumentProperties(term.doc.get(), false, false);
  EXPECT_EQ(all.doc->GetProperties()->GetNumProperties(), 24u);
  EXPECT_EQ(reader.doc->GetProperties()->GetNumProperties(), 14u);
  EXPECT_EQ(term.doc->GetProperties()->GetNumProperties(), 19u);
  EXPECT_EQ(reader.doc->GetProperties()->GetString(L"WatchFolders", L"ImportFileTypes", L"absent"), L"absent");
  EXPECT_EQ(term.doc->GetProperties()->GetString(L"Lua", L"OnReverse", L"absent"), L"absent");
}

TEST(ExpandedView, StartAndRemember) {
  struct Start {
    int option;
    bool remembered, expected;
  } starts[] = {{0, true, false}, {1, false, true}, {2, true, true}, {2, false, false}, {3, true, false}};
  for (const auto& c : starts) EXPECT_EQ(zStartInExpandedView(c.option, c.remembered), c.expected);
  EXPECT_TRUE(zExpandedViewToRemember(1, 2));
  EXPECT_FALSE(zExpandedViewToRemember(2, 2));
  EXPECT_FALSE(zExpandedViewToRemember(1, 1));
}

}  // namespace
