// Merging native XML into the shipped sample dictionary: files without declarations, files whose
// element names collide with the document's own types, and what a merge may never do to the
// document's structure (drop or replace a type its nodes use).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

std::wstring Src(const char* rel) { return zFromUTF8(std::string(ZD_SOURCE_DIR) + "/" + rel); }

std::string Join(const std::vector<std::wstring>& v) {
  std::string s;
  for (const std::wstring& e : v) s += zToUTF8(e) + "\n";
  return s;
}

std::unique_ptr<zcDocument> LoadSample() {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = doc.get();
  r.pErrors = &errors;
  if (zReadNativeXMLFile(r, Src("data/samples/sample.xml")) != 0) return nullptr;
  return doc;
}

// Merges the native XML text into the document; the reader's result, its messages in `errors`.
int MergeText(zcDocument* doc, std::string_view xml, std::vector<std::wstring>& errors) {
  zsNativeXMLReadRequest r;
  r.pDoc = doc;
  r.eMode = zeNativeXMLMode::Merge;
  r.pErrors = &errors;
  return zReadNativeXMLText(r, xml);
}

// Every node below the dictionary, depth first.
std::vector<zcNode*> AllNodes(zcDocument* doc) {
  std::vector<zcNode*> out;
  std::function<void(zcNode*)> walk = [&](zcNode* n) {
    out.push_back(n);
    for (zcNode* c : n->GetChildren()) walk(c);
  };
  walk(doc->GetDictionary());
  return out;
}

// Node counts per element type (by name), read through the node's own element pointer.
std::map<std::wstring, int> TypesInUse(zcDocument* doc) {
  std::map<std::wstring, int> used;
  for (zcNode* n : AllNodes(doc))
    if (zcElement* e = n->GetElement()) ++used[e->GetName()];
  return used;
}

struct MergeCase {
  const char* name;
  const char* xml;
  int addedEnglish;
  int addedLorvan;
  bool warned;  // the merge reports a message (it still succeeds)
};

const MergeCase kCases[] = {
    {"plain entries under the native root",
     "<?xml version=\"1.0\"?><zedralexicon><Database><Section Name=\"English\">"
     "<Lemma LemmaSign=\"zzfirst\"><Sense POS=\"noun\"><TE>one</TE></Sense></Lemma>"
     "<Lemma LemmaSign=\"zzsecond\"/></Section></Database></zedralexicon>",
     2, 0, false},
    {"no native root, second section by name",
     "<?xml version=\"1.0\"?><Database><Section Name=\"Lorvan\">"
     "<Lemma LemmaSign=\"zzlorvan\"><Sense><Definition>two</Definition></Sense></Lemma>"
     "</Section></Database>",
     0, 1, false},
    {"entries named like an ordinary type of the document",
     "<?xml version=\"1.0\"?><zedralexicon><Database><Section Name=\"English\">"
     "<Sense LemmaSign=\"zzsense\"><TE>three</TE></Sense><Sense LemmaSign=\"zzsense2\"/>"
     "</Section></Database></zedralexicon>",
     2, 0, true},
    {"entries named like the document's subentry type",
     "<?xml version=\"1.0\"?><Database><Section Name=\"English\">"
     "<Subentry LemmaSign=\"zzsub\"><Sense><TE>four</TE></Sense></Subentry></Section></Database>",
     1, 0, true},
    {"declared entries named like an ordinary type of the document",
     "<?xml version=\"1.0\"?><!DOCTYPE zedralexicon [\n"
     "<!ELEMENT zedralexicon (dtd?,styleset*,users?,sortmethods?,Database)>\n"
     "<!ELEMENT Database (Section)+>\n<!ELEMENT Section (Sense)*>\n<!ELEMENT Sense (TE*)>\n]>"
     "<zedralexicon><Database><Section Name=\"Lorvan\"><Sense LemmaSign=\"zzdeclared\"><TE>five</TE></Sense>"
     "</Section></Database></zedralexicon>",
     0, 1, true},
    {"a declared references element of another name",
     "<?xml version=\"1.0\"?><!DOCTYPE zedralexicon [\n"
     "<!ELEMENT zedralexicon (dtd?,styleset*,users?,sortmethods?,Database)>\n"
     "<!ELEMENT Database (Section)+>\n<!ELEMENT Section (Lemma)*>\n"
     "<!ELEMENT Lemma (Sense*,Links?)>\n<!ELEMENT Links (reftypegroup*,reflemma*)>\n]>"
     "<zedralexicon><Database><Section Name=\"English\">"
     "<Lemma LemmaSign=\"zzlinked\"><Links><reftypegroup reftype=\"see\"><reference target=\"zzplain\"/>"
     "</reftypegroup></Links></Lemma><Lemma LemmaSign=\"zzplain\"/></Section></Database></zedralexicon>",
     2, 0, true},
};

class SampleMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(SampleMerge, AddsEntriesAndKeepsEveryTypeTheDocumentUses) {
  const MergeCase& c = GetParam();
  auto doc = LoadSample();
  ASSERT_TRUE(doc);
  zcDictionary* dict = doc->GetDictionary();
  const int english = dict->GetLanguage(0)->GetNumEntries();
  const int lorvan = dict->GetLanguage(1)->GetNumEntries();
  const std::map<std::wstring, int> usedBefore = TypesInUse(doc.get());
  std::set<zcElement*> typesBefore;
  for (unsigned i = 0; i < doc->GetDTD()->GetNumElements(); ++i) typesBefore.insert(doc->GetDTD()->GetElement(i));

  std::vector<std::wstring> errors;
  ASSERT_EQ(MergeText(doc.get(), c.xml, errors), 0) << Join(errors);
  EXPECT_EQ(!errors.empty(), c.warned) << Join(errors);

  EXPECT_EQ(dict->GetNumLanguages(), 2);
  EXPECT_EQ(dict->GetLanguage(0)->GetNumEntries(), english + c.addedEnglish);
  EXPECT_EQ(dict->GetLanguage(1)->GetNumEntries(), lorvan + c.addedLorvan);

  // Every type the document had is still in its structure, and every node's type is one the
  // structure holds (a dropped type would leave nodes pointing at freed memory).
  std::set<zcElement*> typesAfter;
  for (unsigned i = 0; i < doc->GetDTD()->GetNumElements(); ++i) typesAfter.insert(doc->GetDTD()->GetElement(i));
  for (zcElement* e : typesBefore) EXPECT_TRUE(typesAfter.count(e)) << "a type of the document was removed";
  for (zcNode* n : AllNodes(doc.get())) {  // text nodes have no type
    if (n->GetElement()) {
      ASSERT_TRUE(typesAfter.count(n->GetElement())) << "a node lost its type";
    }
  }
  // The document's own nodes keep their type names: merged nodes only add to the counts.
  const std::map<std::wstring, int> usedAfter = TypesInUse(doc.get());
  for (const auto& [name, count] : usedBefore) EXPECT_GE(usedAfter.count(name) ? usedAfter.at(name) : 0, count) << zToUTF8(name);

  // The merged entries are entries of the document's entry type.
  for (zcLanguage* l : {dict->GetLanguage(0), dict->GetLanguage(1)})
    for (int i = 0; i < l->GetNumEntries(); ++i)
      ASSERT_EQ(l->GetEntry(i)->GetElement(), doc->GetDTD()->GetElementByID(ELEMID_ENTRY));

  // The whole document still writes (this reads every node's type).
  std::string back;
  EXPECT_TRUE(zWriteNativeXML(doc.get(), back));
}

INSTANTIATE_TEST_SUITE_P(Files, SampleMerge, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p) n += isalnum((unsigned char)*p) ? *p : '_';
  return n;
});

TEST(SampleMerge, MergedReferencesUseTheDocumentsReferencesType) {
  auto doc = LoadSample();
  ASSERT_TRUE(doc);
  std::vector<std::wstring> errors;
  const MergeCase* c = nullptr;
  for (const MergeCase& k : kCases)
    if (std::string(k.name) == "a declared references element of another name") c = &k;
  ASSERT_TRUE(c);
  ASSERT_EQ(MergeText(doc.get(), c->xml, errors), 0) << Join(errors);
  zcLanguage* en = doc->GetDictionary()->GetLanguage(0);
  std::vector<zcEntry*> linked = en->FindEntries(L"zzlinked");
  ASSERT_EQ(linked.size(), 1u);
  auto* refs = static_cast<zcReferences*>(linked[0]->GetNthChildOfClassType(NODE_REFERENCES, 0));
  ASSERT_TRUE(refs) << Join(errors);
  EXPECT_EQ(refs->GetElement(), doc->GetDTD()->GetElementByID(ELEMID_REFERENCES));
  ASSERT_EQ(refs->GetNumRefEntries(), 1);
  ASSERT_TRUE(refs->GetRefEntry(0));
  EXPECT_STREQ(refs->GetRefEntry(0)->GetLemmaSign(), L"zzplain");
}

}  // namespace

namespace {

// A merge whose declarations give the sense element an automatic number numbers the senses the
// document held already, as reopening the saved document numbers them (they stayed without one).
TEST(SampleMerge, AnAutomaticNumberTheMergeDeclaresNumbersTheSensesAlreadyThere) {
  auto doc = LoadSample();
  ASSERT_TRUE(doc);
  const char* xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE zedralexicon [\n<!ELEMENT zedralexicon (Database)>\n"
      "<!ELEMENT Database (Section)+>\n<!ELEMENT Section (Lemma)*>\n<!ELEMENT Lemma (Sense*)>\n<!ELEMENT Sense EMPTY>\n"
      "<!-- ATTDATA NDATA,NONE,#AUTONUMBER,ltr -->\n<!ATTLIST Sense Order CDATA #IMPLIED>\n]>\n"
      "<zedralexicon><Database><Section Name=\"English\"><Lemma LemmaSign=\"zz-merged\"><Sense/><Sense/></Lemma>"
      "</Section></Database></zedralexicon>";
  std::vector<std::wstring> errors;
  ASSERT_EQ(MergeText(doc.get(), xml, errors), 0) << Join(errors);
  zcAttribute* order = doc->GetDTD()->GetElementByID(ELEMID_SENSE)->FindAttributeByName(L"Order");
  ASSERT_TRUE(order);
  int senses = 0;
  for (zcNode* n : AllNodes(doc.get())) {
    if (n->GetElementTypeID() != ELEMID_SENSE) continue;
    ++senses;
    int place = 0;
    for (zcNode* s : n->GetParent()->GetChildren()) {
      if (s->GetElementTypeID() == ELEMID_SENSE) ++place;
      if (s == n) break;
    }
    EXPECT_EQ(n->GetAttributeI(order), place) << zToUTF8(zGetNodeEntry(n, true)->GetLemmaSignL());
  }
  EXPECT_GT(senses, 100);
}

// A number with a default that the merge declares gives the entries the document held already
// that default, as the structure editor gives nodes a new attribute type: the same value the
// saved and reopened document shows (they showed no value in memory and 0 after a reopen).
TEST(SampleMerge, ANumberWithADefaultTheMergeDeclaresHasItsDefaultOnTheEntriesAlreadyThere) {
  auto doc = LoadSample();
  ASSERT_TRUE(doc);
  const char* xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE zedralexicon [\n<!ELEMENT zedralexicon (Database)>\n"
      "<!ELEMENT Database (Section)+>\n<!ELEMENT Section (Lemma)*>\n<!ELEMENT Lemma EMPTY>\n"
      "<!-- ATTDATA NDATA,NONE,#NORMAL,ltr -->\n<!ATTLIST Lemma Rank CDATA \"5\">\n]>\n"
      "<zedralexicon><Database><Section Name=\"English\"><Lemma LemmaSign=\"zz-merged\" Rank=\"2\"/>"
      "</Section></Database></zedralexicon>";
  std::vector<std::wstring> errors;
  ASSERT_EQ(MergeText(doc.get(), xml, errors), 0) << Join(errors);
  zcAttribute* rank = doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Rank");
  ASSERT_TRUE(rank);

  std::string saved;
  ASSERT_TRUE(zWriteNativeXML(doc.get(), saved));
  zcDocument back;
  back.CreateDoc(L"Zedra");
  std::vector<std::wstring> backErrors;
  zsNativeXMLReadRequest rb;
  rb.pDoc = &back;
  rb.pErrors = &backErrors;
  ASSERT_EQ(zReadNativeXMLText(rb, saved), 0) << Join(backErrors);
  zcAttribute* backRank = back.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Rank");
  ASSERT_TRUE(backRank);
  int entries = 0;
  for (zcNode* n : AllNodes(doc.get())) {
    if (!n->IsKindOfClass(NODE_ENTRY)) continue;
    ++entries;
    const std::wstring lemma = static_cast<zcEntry*>(n)->GetLemmaSignL();
    const std::wstring want = lemma == L"zz-merged" ? L"2" : L"5";
    EXPECT_EQ(n->GetAttributeDisplayAsString(rank), want) << zToUTF8(lemma);
    zcNode* reopened = back.FindNodeByID(n->GetID());
    ASSERT_TRUE(reopened) << zToUTF8(lemma);
    EXPECT_EQ(reopened->GetAttributeDisplayAsString(backRank), want) << zToUTF8(lemma);
  }
  EXPECT_GT(entries, 10);
}

}  // namespace
