// The document type, termbase repair and document properties settled after a load, and the
// expanded-view memory.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <tuple>

#include "editor/shell/docreactions.h"
#include "Shared/controls/markupkeys.h"
#include "quendle/filter/autosort.h"
#include "quendle/model/dtd.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"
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

// The properties row of a native file as (path, key, value) records; the text as stored in `raw`.
using zsPropertySet = std::set<std::tuple<std::wstring, std::wstring, std::wstring>>;
zsPropertySet StoredProperties(const std::wstring& path, std::string* raw = nullptr) {
  zsPropertySet set;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(zToUTF8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT xml FROM structure WHERE part = 'properties'", -1, &q, nullptr);
  std::string xml = q && sqlite3_step(q) == SQLITE_ROW ? (const char*)sqlite3_column_text(q, 0) : "";
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (raw) *raw = xml;
  auto doc = std::make_unique<zcDocument>();
  // Read back through a fresh document so that only what the row holds is seen.
  zcZedraFile io;
  io.AttachDoc(doc.get());
  if (io.OpenDatasource(path) >= 1) {
    int progress = 0;
    std::wstring status;
    io.LoadDictionary(progress, status);
  }
  zcProperties* props = doc->GetProperties();
  for (unsigned i = 0; i < props->GetNumProperties(); ++i) {
    const zcProperty p = props->GetProperty(i);
    set.emplace(p.GetPath(), p.GetName(), p.GetValue());
  }
  return set;
}

void ReplacePropertiesRow(const std::wstring& path, const std::string& xml) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(zToUTF8(path).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE structure SET xml = ? WHERE part = 'properties'", -1, &q, nullptr), SQLITE_OK);
  sqlite3_bind_text(q, 1, xml.c_str(), (int)xml.size(), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(q), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(q);
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_close(db);
}

// Opens the file as the editor does (load, settle the type, declare the properties it relies on)
// and saves it through the same driver; `change` runs between the two.
template <class F>
void OpenDeclareAndSave(const std::wstring& path, F change) {
  auto doc = std::make_unique<zcDocument>();
  zcZedraFile io;
  io.AttachDoc(doc.get());
  ASSERT_GE(io.OpenDatasource(path), 1);
  int progress = 0;
  std::wstring status;
  ASSERT_GE(io.LoadDictionary(progress, status), 0);
  zSettleDocumentType(doc.get());
  zDeclareDocumentProperties(doc.get(), true, false);
  change(doc->GetProperties());
  std::vector<zcEntry*> none;
  ASSERT_GE(io.Save(none), 0);
  io.Close();
}

TEST(DocumentProperties, SaveWritesOnlyTheFilesOwnPropertiesAndChangedOnesNeverDeclaredDefaults) {
  zsTempFolder tmp("docprops");
  const std::wstring path = tmp / L"foreign.zddict";
  {
    zsSampleDoc s;
    zcZedraFile io;
    io.SetDoc(s.doc.get());
    ASSERT_GE(io.SaveAs(path), 0);
  }
  // Written by another program: two properties, one of them at its declared default, in a shape
  // of its own (no default, help or metatype given).
  ReplacePropertiesRow(path,
                       "<properties>\n"
                       "<property type=\"2\" path=\"Format\" key=\"SenseReferencePrefix\" value=\"::\"/>\n"
                       "<property type=\"0\" path=\"TreeView\" key=\"AlwaysAddLast\" value=\"false\"/>\n"
                       "<property type=\"2\" path=\"Custom/Tool\" key=\"Note\" value=\"kept &amp; as is\"/>\n"
                       "</properties>\n");
  const zsPropertySet own = {{L"Format", L"SenseReferencePrefix", L"::"},
                             {L"TreeView", L"AlwaysAddLast", L"false"},
                             {L"Custom/Tool", L"Note", L"kept & as is"}};
  ASSERT_EQ(StoredProperties(path), own);

  OpenDeclareAndSave(path, [](zcProperties*) {});
  EXPECT_EQ(StoredProperties(path), own) << "an unchanged open and save keeps the file's own properties";
  std::string first;
  StoredProperties(path, &first);
  OpenDeclareAndSave(path, [](zcProperties*) {});
  std::string second;
  StoredProperties(path, &second);
  EXPECT_EQ(second, first) << "a second unchanged round trip leaves the row byte-equal";

  // A declared property set to its own default stays out; one set to another value goes in, and
  // a held one set to its default stays in.
  OpenDeclareAndSave(path, [](zcProperties* p) {
    p->SetBool(L"WatchFolders", L"AutoSave", true);
    p->SetInt(L"WatchFolders", L"CheckIntervalMilliseconds", 750);
    p->SetString(L"Format", L"SenseReferencePrefix", L":");
  });
  zsPropertySet changed = {{L"Format", L"SenseReferencePrefix", L":"},
                           {L"TreeView", L"AlwaysAddLast", L"false"},
                           {L"Custom/Tool", L"Note", L"kept & as is"},
                           {L"WatchFolders", L"CheckIntervalMilliseconds", L"750"}};
  EXPECT_EQ(StoredProperties(path), changed);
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

// The customisation of one named dictionary: its element sorting and its markup keys.
class OneDictionaryCustomisation : public EditingTest {
protected:
  void SetUp() override {
    m_pSavedSorts = g_pSortRegistry;
    zRegisterLocaleSort(&m_Sorts);
    g_pSortRegistry = &m_Sorts;
    EditingTest::SetUp();
    auto* method = new zcSortMethod;
    method->Init(zGetLocaleSortGUID());
    doc->AddSortMethod(method);
    en->SetSortMethod(method);
  }
  void TearDown() override {
    g_pSortRegistry = m_pSavedSorts;
    zForgetDocumentAutoSort(doc.get());
    zRemoveMarkupKeyTable(doc.get());
    zRemoveMarkupKeyTable(nullptr);
    EditingTest::TearDown();
    doc.reset();  // its sort method came from this fixture's registry
  }
  std::wstring Markup(bool shift, int key) {
    std::wstring open, close;
    zFindMarkupForKey(zsMarkupKey{false, true, shift, key}, doc.get(), open, close);
    return open + close;
  }
  zcSortRegistry m_Sorts;
  zcSortRegistry* m_pSavedSorts = nullptr;
};

TEST_F(OneDictionaryCustomisation, OnlyTheExactTitleSortsDefinitionGroupsAndAddsTheMarkupKeys) {
  zcElement* group = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
  group->SetName(L"DefGrp");
  zcAttribute* ro = NewAttr(group, L"Ro");
  zcAttribute* grk = NewAttr(group, L"grk");
  NewAttr(group, L"RO");  // names are matched exactly
  ASSERT_NE(en->GetSectionSort(), nullptr);
  zSetMarkupKeyTable(nullptr, zDefaultMarkupKeyTable());

  zcEntry* entry = Entry(en, L"apple");
  auto add = [&](const wchar_t* roValue, const wchar_t* grkValue) {
    zcNode* n = Child(entry, ELEMID_SENSE);
    n->SetAttributeDisplayByString(ro, roValue);
    n->SetAttributeDisplayByString(grk, grkValue);
    return n;
  };
  zcNode* b2 = add(L"b", L"2");
  zcNode* a = add(L"a", L"9");
  zcNode* b1 = add(L"b", L"1");

  for (const wchar_t* other : {L"", L"test", L"Test ", L"Other"}) {
    EXPECT_FALSE(zApplyOneDictionaryCustomisation(doc.get(), other)) << zToUTF8(other);
    EXPECT_EQ(zDocumentAutoSortManager(doc.get(), false), nullptr);
    EXPECT_FALSE(zHasMarkupKeyTable(doc.get()));
  }

  ASSERT_TRUE(zApplyOneDictionaryCustomisation(doc.get(), L"Test"));
  zcAutoSortManager* manager = zDocumentAutoSortManager(doc.get(), false);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetAutoSortConfig(en)->GetElemNodeCmps(group).size(), 2u);
  std::set<zcEntry*> changed;
  zcAutoSortContext ctx;
  ctx.InitSortContext(&changed, false);
  EXPECT_EQ(zAutoResortAll(doc.get(), *manager, ctx), 1);
  EXPECT_EQ(entry->GetChild(0), a);
  EXPECT_EQ(entry->GetChild(1), b1);  // "Ro" ties, "grk" decides
  EXPECT_EQ(entry->GetChild(2), b2);

  EXPECT_EQ(Markup(false, 'B'), L"<b></b>");
  EXPECT_EQ(Markup(false, 2), L"<b></b>");  // the control character Ctrl+B types
  EXPECT_EQ(Markup(false, 'K'), L"<scap></scap>");
  EXPECT_EQ(Markup(true, 'O'), L"<sub></sub>");
  EXPECT_EQ(Markup(true, 'R'), L"<sup></sup>");
  EXPECT_EQ(Markup(true, 'N'), L"<n></n>");
  EXPECT_EQ(Markup(true, 'H'), L"<hid></hid>");
  EXPECT_EQ(Markup(false, 'U'), L"%u%u");  // the default table answers what the own one lacks
}

TEST_F(OneDictionaryCustomisation, ADocumentsOwnMarkupKeysStayAndASectionWithoutASortGetsNoSorting) {
  doc->GetDTD()->GetElementByID(ELEMID_SENSE)->SetName(L"DefGrp");
  zcMarkupKeyTable own;
  own[zsMarkupKey{false, true, false, 'B'}] = {L"[b]", L"[/b]"};
  zSetMarkupKeyTable(doc.get(), own);
  en->SetSortMethod(nullptr);

  ASSERT_TRUE(zApplyOneDictionaryCustomisation(doc.get(), L"Test"));
  EXPECT_EQ(Markup(false, 'B'), L"[b][/b]");
  EXPECT_EQ(Markup(false, 'K'), L"");
  EXPECT_EQ(zDocumentAutoSortManager(doc.get(), false), nullptr);
}

}  // namespace
