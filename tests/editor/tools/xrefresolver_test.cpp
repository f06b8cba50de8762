#include "editor/tools/xrefresolver.h"

#include "quendle/base/datetime.h"
#include "quendle/model/dtd.h"
#include "quendle/model/privilege.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include "tests/Shared/editing/editing_fixture.h"

namespace {

class XrefResolverTest : public EditingTest {
protected:
  zcElement* xr = nullptr;
  zcAttribute* target = nullptr;
  zcEntry *huis1 = nullptr, *huis2 = nullptr, *boom = nullptr;

  void SetUp() override {
    EditingTest::SetUp();
    xr = NewElem(L"xr");
    target = NewAttr(xr, L"targetid");
    Elem(L"Lemma")->AddChildElement(xr, CHILD_ZEROORMORE, 0);
    xr->AddChildElement(Elem(L"References"), CHILD_ZEROORMORE, 0);
    huis1 = Entry(en, L"huis");
    huis1->SetHomNum(1);
    huis2 = Entry(en, L"huis");
    huis2->SetHomNum(2);
    boom = Entry(en, L"boom");
  }

  // A source node with text under a new entry "bron".
  zcNode* Source(const wchar_t* text) {
    zcNode* n = Child(Entry(en, L"bron"), xr->GetID());
    if (*text) Text(n, text);
    return n;
  }

  static std::vector<zcEntry*> Targets(zcNode* child) {
    std::vector<zcEntry*> out;
    auto* refs = dynamic_cast<zcReferences*>(child);
    for (int i = 0; refs && i < refs->GetNumRefEntries(); ++i) out.push_back(refs->GetRefEntry(i));
    return out;
  }

  zcUser* LogOnUserWith(std::initializer_list<int> privileges) {
    zcUserManager* um = doc->GetUserManager();
    um->SetHashIterations(1000);
    zcUser* u = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    for (int p : {100, 200, 300, 301, 302, 400}) u->RemovePrivilege(p);
    for (int p : privileges) u->SetPrivilege(p);
    um->SetEnabled(true);
    um->ForceLogon(u);
    return u;
  }

  zsXrefResolverSettings Settings() {
    zsXrefResolverSettings s;
    s.sElement = L"xr";
    s.sRef = L"^([^\\s0-9:]+)";
    s.sHomonym = L"(\\d+)$";
    return s;
  }
};

// The type found in the first piece is carried to the second; both lists stay in piece order and
// the node's old text goes.
TEST_F(XrefResolverTest, TypeOfTheFirstPieceCarriesToTheSecond) {
  zcNode* n = Source(L"syn:huis, boom");
  auto s = Settings();
  s.sSplit = L",";
  s.sType = L"^(\\w+):";
  s.sRef = L"([^\\s0-9:]+)\\s*\\d*$";
  s.sHomonym = L"";
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), s, report);
  ASSERT_TRUE(r.bRan) << r.sError;
  EXPECT_EQ(r.nAdded, 2);
  ASSERT_EQ(n->GetNumChildren(), 2);
  EXPECT_EQ(Targets(n->GetChild(0)), (std::vector<zcEntry*>{huis1, huis2}));
  EXPECT_EQ(Targets(n->GetChild(1)), std::vector<zcEntry*>{boom});
  zcRefType* syn = doc->GetDTD()->GetCrossRefTypeByName(L"syn");
  ASSERT_NE(syn, nullptr);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(static_cast<zcReferences*>(n->GetChild(i))->GetNumRefEntriesOfType(syn->GetID()), 2 - i) << i;
  EXPECT_NE(report.find(L"split=boom,type=syn,ref=boom,hom= => ADDED"), std::wstring::npos) << report;
  EXPECT_TRUE(zGetNodeEntry(n)->HasChanged());
  EXPECT_TRUE(doc->IsDirty());
}

// The source's old text leaves announced, so a window that had it selected lets go of it.
TEST_F(XrefResolverTest, TheReplacedTextIsAnnouncedAsRemoved) {
  zcNode* n = Source(L"boom");
  zcNode* old = n->GetChild(0);
  struct Removals {
    std::vector<zcNode*> nodes;
    Removals() { Evt_NodeRemoved.AddHandler(this, &Removals::On); }
    ~Removals() { Evt_NodeRemoved.RemoveHandler(this, &Removals::On); }
    static void On(zcEvent*, void* owner, void*, void* node) {
      static_cast<Removals*>(owner)->nodes.push_back(static_cast<zcNode*>(node));
    }
  } removed;
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), Settings(), report);
  ASSERT_TRUE(r.bRan) << r.sError;
  ASSERT_EQ(r.nAdded, 1);
  EXPECT_EQ(std::count(removed.nodes.begin(), removed.nodes.end(), old), 1);
}

// Homonym numbers filter the candidates; a filter that leaves none counts as unmatched and keeps
// the text; unresolved pieces stay as text beside the results, in piece order.
TEST_F(XrefResolverTest, HomonymsAndUnresolvedPieces) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> children;  // "->lemma/hom" for a list, text otherwise
    int added, unmatched;
  } cases[] = {
      {L"huis 2", {L"->huis/2"}, 1, 0},
      {L"huis", {L"->huis/1 huis/2"}, 1, 0},
      {L"huis 3", {L"huis 3"}, 0, 1},
      {L"nergens, huis 1", {L"nergens", L"->huis/1"}, 1, 1},
      // A homonym number found carries to the later pieces, so "boom" goes first.
      {L"boom, nergens, huis 1", {L"->boom/0", L",nergens", L"->huis/1"}, 2, 1},
      {L"huis 1, boom", {L"->huis/1", L",boom"}, 1, 1},
      // Greek and Han headwords are matched exactly, as typed.
      {L"\u03bf\u1f30\u03ba\u03af\u03b1, \u623f\u5b50", {L"->\u03bf\u1f30\u03ba\u03af\u03b1/0", L"->\u623f\u5b50/0"}, 2, 0},
      {L"\u03bf\u03b9\u03ba\u03b9\u03b1", {L"\u03bf\u03b9\u03ba\u03b9\u03b1"}, 0, 1},
  };
  Entry(en, L"\u03bf\u1f30\u03ba\u03af\u03b1");
  Entry(en, L"\u623f\u5b50");
  for (const auto& c : cases) {
    zcNode* n = Source(c.text);
    auto s = Settings();
    s.sSplit = L",";
    std::wstring report;
    const auto r = zResolveCrossReferences(doc.get(), s, report);
    EXPECT_EQ(r.nAdded, c.added) << c.text;
    EXPECT_EQ(r.nUnmatched, c.unmatched) << c.text;
    std::vector<std::wstring> got;
    for (int i = 0; i < n->GetNumChildren(); ++i) {
      zcNode* ch = n->GetChild(i);
      if (dynamic_cast<zcReferences*>(ch)) {
        std::wstring t = L"->";
        for (zcEntry* e : Targets(ch))
          t += (t.size() > 2 ? L" " : L"") + e->GetLemmaSignL() + L"/" + std::to_wstring(e->GetHomNum());
        got.push_back(t);
      } else {
        got.push_back(ch->GenerateXML(true, false, false));
      }
    }
    EXPECT_EQ(got, c.children) << c.text;
    EXPECT_EQ(zGetNodeEntry(n)->HasChanged(), c.added > 0) << c.text;
    doc->DeleteTreeFromMem(n);
  }
}

// Link mode: the first destination whose ID equals the reference wins, fields in their order.
TEST_F(XrefResolverTest, LinkModeFirstDestinationWins) {
  zcAttribute* lemmaId = NewAttr(Elem(L"Lemma"), L"xrid");
  zcAttribute* senseId = NewAttr(Elem(L"Sense"), L"xrid");
  // Made after the ID fields exist, so that they carry them.
  zcEntry* kat = Entry(en, L"kat");
  zcEntry* muis = Entry(en, L"muis");
  kat->SetAttributeDisplayByString(lemmaId, L"A7", true, L",");
  muis->SetAttributeDisplayByString(lemmaId, L"A7", true, L",");
  zcNode* sense = Child(boom, ELEMID_SENSE);
  sense->SetAttributeDisplayByString(senseId, L"A7", true, L",");
  zcNode* n = Source(L"old text");
  n->SetAttributeDisplayByString(target, L"A7", true, L",");
  zsXrefResolverSettings s;
  s.sElement = L"";
  s.sFieldsLink = L"xr/targetid";
  s.sFieldsDest = L"Sense/xrid; Lemma/xrid";
  std::wstring report;
  auto r = zResolveCrossReferences(doc.get(), s, report);
  ASSERT_TRUE(r.bRan) << r.sError;
  // The attribute source's node keeps its text; the list comes after it.
  ASSERT_EQ(n->GetNumChildren(), 2);
  EXPECT_EQ(n->GetChild(0)->GenerateXML(true, false, false), L"old text");
  EXPECT_EQ(Targets(n->GetChild(1)), std::vector<zcEntry*>{boom});
  EXPECT_NE(report.find(L"MATCH(SRC:DEST A7=A7)"), std::wstring::npos) << report;
  // Lemma first: the first entry in document order holding the ID wins; the source attribute
  // keeps its value.
  s.sFieldsDest = L"Lemma/xrid;Sense/xrid";
  r = zResolveCrossReferences(doc.get(), s, report);
  // A second run replaces the first run's list.
  ASSERT_EQ(n->GetNumChildren(), 2);
  EXPECT_EQ(Targets(n->GetChild(1)), std::vector<zcEntry*>{kat}) << report;
  EXPECT_EQ(n->GetAttributeDisplayAsString(target, L","), L"A7");
  // An ID nobody holds, or one only a prefix of another: no match, the node keeps its list.
  n->SetAttributeDisplayByString(target, L"A", true, L",");
  r = zResolveCrossReferences(doc.get(), s, report);
  EXPECT_EQ(r.nUnmatched, 1);
  EXPECT_EQ(Targets(n->GetChild(1)), std::vector<zcEntry*>{kat});
  (void)muis;
  EXPECT_TRUE(box.messages.empty());  // per-reference matches are not shown one by one
}

// Link mode with a homonym pattern: the entry an ID finds is kept only when its homonym number is
// the one the piece gives; a piece without a number takes it whatever its number.
TEST_F(XrefResolverTest, LinkModeFiltersTheFoundEntryByHomonym) {
  zcAttribute* lemmaId = NewAttr(Elem(L"Lemma"), L"xrid");
  huis1->SetAttributeDisplayByString(lemmaId, L"H1", true, L",");
  huis2->SetAttributeDisplayByString(lemmaId, L"H2", true, L",");
  const struct {
    const wchar_t* value;
    zcEntry* expected;  // nullptr: unmatched
  } cases[] = {
      {L"H2 2", huis2}, {L"H2 1", nullptr}, {L"H1 1", huis1}, {L"H1", huis1}, {L"H2", huis2}, {L"H3 1", nullptr},
  };
  std::vector<zcNode*> sources;
  for (const auto& c : cases) {
    sources.push_back(Source(L""));
    sources.back()->SetAttributeDisplayByString(target, c.value, true, L",");
  }
  zsXrefResolverSettings s;
  s.sElement = L"";
  s.sFieldsLink = L"xr/targetid";
  s.sFieldsDest = L"Lemma/xrid";
  s.sRef = L"^(\\S+)";
  s.sHomonym = L" (\\d+)$";
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), s, report);
  ASSERT_TRUE(r.bRan) << r.sError;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].value);
    if (!cases[i].expected) {
      EXPECT_EQ(sources[i]->GetNumChildren(), 0);
      continue;
    }
    ASSERT_EQ(sources[i]->GetNumChildren(), 1);
    EXPECT_EQ(Targets(sources[i]->GetChild(0)), std::vector<zcEntry*>{cases[i].expected});
  }
  EXPECT_EQ(r.nAdded, 4);
  EXPECT_EQ(r.nUnmatched, 2);
}

// Two source fields whose nodes alternate in the document: each node gets what its own value
// names, and the report gives the first field's nodes, then the second's, each in document order.
TEST_F(XrefResolverTest, LinkModeGivesEachNodeOfTwoSourceFieldsItsOwnValue) {
  zcAttribute* lemmaId = NewAttr(Elem(L"Lemma"), L"xrid");
  zcElement* xs = NewElem(L"xs");
  zcAttribute* to = NewAttr(xs, L"to");
  Elem(L"Lemma")->AddChildElement(xs, CHILD_ZEROORMORE, 0);
  xs->AddChildElement(Elem(L"References"), CHILD_ZEROORMORE, 0);
  const int count = 40;
  std::map<std::wstring, zcEntry*> holders;
  for (int i = 0; i < count; ++i) {
    zcEntry* e = Entry(af, (L"d" + std::to_wstring(i)).c_str());
    e->SetAttributeDisplayByString(lemmaId, (L"D" + std::to_wstring(i)).c_str(), true, L",");
    holders[L"D" + std::to_wstring(i)] = e;
  }
  struct Source {
    zcNode* node;
    zcAttribute* attr;
    std::wstring value;
  };
  std::vector<Source> first, second;  // per field, in document order
  for (int k = 0; k < count; ++k) {
    wchar_t lemma[16];
    std::swprintf(lemma, 16, L"s%02d", k);  // document order: the order made
    zcEntry* e = Entry(en, lemma);
    // Either field first in its entry, values of different lengths, some held by nobody.
    const std::wstring a = k % 5 == 4 ? L"Z" + std::to_wstring(k) : L"D" + std::to_wstring(k);
    const std::wstring b = L"D" + std::to_wstring((k * 7 + 3) % (count + 10));
    for (int half = 0; half < 2; ++half) {
      const bool isFirst = (half == 0) == (k % 2 == 0);
      if (!isFirst && k % 3 == 2) continue;  // an entry without the second field's node
      zcNode* n = Child(e, isFirst ? xr->GetID() : xs->GetID());
      n->SetAttributeDisplayByString(isFirst ? target : to, (isFirst ? a : b).c_str(), true, L",");
      (isFirst ? first : second).push_back({n, isFirst ? target : to, isFirst ? a : b});
    }
  }
  zsXrefResolverSettings s;
  s.sElement = L"";
  s.sFieldsLink = L"xr/targetid;xs/to";
  s.sFieldsDest = L"Lemma/xrid";
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), s, report);
  ASSERT_TRUE(r.bRan) << r.sError;
  std::vector<Source> all = first;
  all.insert(all.end(), second.begin(), second.end());
  std::wstring expectedOrder, order;
  for (const Source& src : all) {
    SCOPED_TRACE(zToUTF8(src.value));
    const auto it = holders.find(src.value);
    ASSERT_EQ(src.node->GetNumChildren(), it == holders.end() ? 0 : 1);
    if (it != holders.end()) {
      EXPECT_EQ(Targets(src.node->GetChild(0)), std::vector<zcEntry*>{it->second});
    }
    EXPECT_EQ(src.node->GetAttributeDisplayAsString(src.attr, L","), src.value);
    expectedOrder += src.value + L" ";
  }
  for (size_t at = report.find(L",src="); at != std::wstring::npos; at = report.find(L",src=", at + 1))
    order += report.substr(at + 5, report.find(L',', at + 5) - at - 5) + L" ";
  EXPECT_EQ(order, expectedOrder);
}

// Link mode over thousands of destination IDs in two fields, the table growing when the second
// field's values join the first's: every ID held finds its entry, an ID in both fields the first
// field's entry, and an ID with a letter more or less finds nothing.
TEST_F(XrefResolverTest, LinkModeFindsEachIdAmongThousandsInTwoFields) {
  zcAttribute* lemmaId = NewAttr(Elem(L"Lemma"), L"xrid");
  zcAttribute* senseId = NewAttr(Elem(L"Sense"), L"xrid");
  const int count = 3000;
  std::vector<zcEntry*> entries;
  std::vector<std::wstring> lemmaIds;
  const wchar_t* scripts[] = {L"ID", L"\u03a9", L"\u6f22", L""};
  for (int i = 0; i < count; ++i) {
    zcEntry* e = Entry(en, (L"w" + std::to_wstring(i)).c_str());
    lemmaIds.push_back(scripts[i % 4] + std::to_wstring(i));
    e->SetAttributeDisplayByString(lemmaId, lemmaIds.back().c_str(), true, L",");
    // Every seventh sense holds the next entry's lemma ID: the Lemma field, named first, wins.
    const std::wstring sense = i % 7 == 0 && i + 1 < count ? scripts[(i + 1) % 4] + std::to_wstring(i + 1)
                                                           : L"S" + std::to_wstring(i);
    Child(e, ELEMID_SENSE)->SetAttributeDisplayByString(senseId, sense.c_str(), true, L",");
    entries.push_back(e);
  }
  struct Case {
    std::wstring id;
    zcEntry* expected;  // nullptr: no match
  };
  std::vector<Case> cases;
  for (int i = 0; i < count; i += 13) {
    cases.push_back({lemmaIds[i], entries[i]});
    cases.push_back({L"S" + std::to_wstring(i), i % 7 == 0 && i + 1 < count ? nullptr : entries[i]});
    cases.push_back({lemmaIds[i] + L"x", nullptr});
    cases.push_back({lemmaIds[i].substr(0, lemmaIds[i].size() - 1) + L"\u00e9", nullptr});
  }
  for (int i = 0; i + 1 < count; i += 7 * 11)
    cases.push_back({lemmaIds[i + 1], entries[i + 1]});
  std::vector<zcNode*> sources;
  for (const Case& c : cases) {
    sources.push_back(Source(L""));
    sources.back()->SetAttributeDisplayByString(target, c.id.c_str(), true, L",");
  }
  zsXrefResolverSettings s;
  s.sElement = L"";
  s.sFieldsLink = L"xr/targetid";
  s.sFieldsDest = L"Lemma/xrid;Sense/xrid";
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), s, report);
  ASSERT_TRUE(r.bRan) << r.sError;
  int matched = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    if (!cases[i].expected) {
      EXPECT_EQ(sources[i]->GetNumChildren(), 0);
      continue;
    }
    ++matched;
    ASSERT_EQ(sources[i]->GetNumChildren(), 1);
    EXPECT_EQ(Targets(sources[i]->GetChild(0)), std::vector<zcEntry*>{cases[i].expected});
  }
  EXPECT_EQ(r.nAdded, matched);
  EXPECT_EQ(r.nUnmatched, static_cast<int>(cases.size()) - matched);
  // Every piece has its line in the report, the report grown over hundreds of nodes as one line
  // after another: the lines are the ones made here from the cases, and nothing else stands there.
  std::vector<std::wstring> expected, lines;
  for (const Case& c : cases)
    expected.push_back(L"lemmasign=bron,src=" + c.id + L",split=" + c.id + L",type=,ref=" + c.id + L",hom= => " +
                       (c.expected ? L"MATCH(SRC:DEST " + c.id + L"=" + c.id + L") ADDED" : std::wstring(L"NO" L"_MATCHES")));
  const size_t body = report.find(L"\n" + std::wstring(62, L'-') + L"\n");
  ASSERT_NE(body, std::wstring::npos) << report.substr(0, 400);
  for (size_t at = body + 64, end; (end = report.find(L'\n', at)) != std::wstring::npos && end > at; at = end + 1)
    lines.push_back(report.substr(at, end - at));
  std::sort(expected.begin(), expected.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(report.substr(report.rfind(L'\n', report.size() - 2) + 1), zXrefResolverSummary(r) + L"\n");
}

// Tens of thousands of IDs (the tables then lie in memory of their own), sources read before
// the first edit: each source gets what a map of the destination values (the first node of a
// value wins, fields in order) gives, first for whole values, then for pieces with homonyms.
TEST_F(XrefResolverTest, LinkModeOverTensOfThousandsGivesWhatAMapOfTheValuesGives) {
  zcAttribute* lemmaId = NewAttr(Elem(L"Lemma"), L"xrid");
  zcAttribute* senseId = NewAttr(Elem(L"Sense"), L"xrid");
  const int count = 36000, sourceCount = 9000;
  const wchar_t* scripts[] = {L"ID", L"\u03a9", L"\u6f22", L""};
  auto lemmaValue = [&](int i) { return scripts[i % 4] + std::to_wstring(i); };
  std::map<std::wstring, zcEntry*> first;  // the value's first destination
  std::vector<zcEntry*> entries;
  std::vector<std::wstring> senseValues;
  for (int i = 0; i < count; ++i) {
    wchar_t lemma[16];
    std::swprintf(lemma, 16, L"w%05d", i);
    zcEntry* e = Entry(af, lemma);
    e->SetHomNum(1 + i % 3);
    e->SetAttributeDisplayByString(lemmaId, lemmaValue(i).c_str(), true, L",");
    first.emplace(lemmaValue(i), e);
    // Every fifth sense holds the next entry's lemma ID: the Lemma field, named first, wins.
    senseValues.push_back(i % 5 == 0 && i + 1 < count ? lemmaValue(i + 1) : L"S" + std::to_wstring(i));
    Child(e, ELEMID_SENSE)->SetAttributeDisplayByString(senseId, senseValues.back().c_str(), true, L",");
    entries.push_back(e);
  }
  for (int i = 0; i < count; ++i)
    first.emplace(senseValues[i], entries[i]);
  // Whole IDs of either field, IDs with a homonym ("#n"), lists of two, and values nobody holds.
  std::vector<std::wstring> values;
  std::vector<zcNode*> sources;
  for (int k = 0; k < sourceCount; ++k) {
    const int i = static_cast<int>((static_cast<long>(k) * 7919) % count);
    std::wstring v;
    switch (k % 6) {
      case 0: v = lemmaValue(i); break;
      case 1: v = senseValues[i]; break;
      case 2: v = lemmaValue(i) + L"#" + std::to_wstring(1 + k % 3); break;
      case 3: v = lemmaValue(i) + L";" + senseValues[(i + 1) % count]; break;
      case 4: v = lemmaValue(i) + L"x"; break;
      default: v = L"S" + lemmaValue(i); break;
    }
    wchar_t lemma[16];
    std::swprintf(lemma, 16, L"z%05d", k);
    zcNode* n = Child(Entry(en, lemma), xr->GetID());
    n->SetAttributeDisplayByString(target, v.c_str(), true, L",");
    values.push_back(v);
    sources.push_back(n);
  }
  // What a piece resolves to: the value's first destination, when its homonym number fits.
  auto resolve = [&](const std::wstring& ref, const std::wstring& hom) -> zcEntry* {
    const auto it = first.find(ref);
    if (it == first.end() || (!hom.empty() && it->second->GetHomNum() != std::stoi(hom))) return nullptr;
    return it->second;
  };
  auto check = [&](const zsXrefResolverSettings& s, auto&& expected) {
    std::wstring report;
    const auto r = zResolveCrossReferences(doc.get(), s, report);
    ASSERT_TRUE(r.bRan) << r.sError;
    int added = 0;
    for (size_t k = 0; k < sources.size(); ++k) {
      const std::vector<zcEntry*> want = expected(values[k]);
      added += static_cast<int>(want.size());
      std::vector<zcEntry*> got;
      for (int c = 0; c < sources[k]->GetNumChildren(); ++c) {
        const std::vector<zcEntry*> t = Targets(sources[k]->GetChild(c));
        EXPECT_EQ(t.size(), 1u) << zToUTF8(values[k]);
        got.insert(got.end(), t.begin(), t.end());
      }
      ASSERT_EQ(got, want) << k << " " << zToUTF8(values[k]);
      EXPECT_EQ(sources[k]->GetAttributeDisplayAsString(target, L","), values[k]);
    }
    EXPECT_EQ(r.nAdded, added);
  };
  zsXrefResolverSettings whole;
  whole.sElement = L"";
  whole.sFieldsLink = L"xr/targetid";
  whole.sFieldsDest = L"Lemma/xrid;Sense/xrid";
  check(whole, [&](const std::wstring& v) {
    zcEntry* e = resolve(v, L"");
    return e ? std::vector<zcEntry*>{e} : std::vector<zcEntry*>{};
  });
  // Again over the lists the first run made: pieces split at ";", the ID before "#", its number.
  zsXrefResolverSettings pieces = whole;
  pieces.sSplit = L";";
  pieces.sRef = L"^([^#]+)";
  pieces.sHomonym = L"#(\\d+)$";
  check(pieces, [&](const std::wstring& v) {
    std::vector<zcEntry*> out;
    for (size_t from = 0, to; from <= v.size(); from = to + 1) {
      to = std::min(v.find(L';', from), v.size());
      const std::wstring piece = v.substr(from, to - from);
      const size_t hash = piece.find(L'#');
      if (zcEntry* e = resolve(piece.substr(0, hash), hash == std::wstring::npos ? L"" : piece.substr(hash + 1)))
        out.push_back(e);
    }
    return out;
  });
}

// A destination element gets the pieces as attributes; without any of its attributes smart
// references are made instead.
TEST_F(XrefResolverTest, DestinationElementOrSmartReferences) {
  zcElement* dest = NewElem(L"see");
  zcAttribute* dType = NewAttr(dest, L"kind");
  zcAttribute* dRef = NewAttr(dest, L"word");
  zcAttribute* dHom = NewAttr(dest, L"hom");
  xr->AddChildElement(dest, CHILD_ZEROORMORE, 0);
  zcNode* n = Source(L"huis 2");
  auto s = Settings();
  s.sCreateElement = L"see";
  s.sCreateAttributeRef = L"word";
  s.sCreateAttributeHomonym = L"hom";
  std::wstring report;
  zResolveCrossReferences(doc.get(), s, report);
  ASSERT_EQ(n->GetNumChildren(), 1);
  zcNode* made = n->GetChild(0);
  EXPECT_EQ(made->GetElement(), dest);
  EXPECT_EQ(made->GetAttributeDisplayAsString(dRef, L","), L"huis");
  EXPECT_EQ(made->GetAttributeDisplayAsString(dHom, L","), L"2");
  EXPECT_EQ(made->GetAttributeDisplayAsString(dType, L","), L"");
  EXPECT_TRUE(zGetNodeEntry(n)->HasChanged());

  zcNode* m = Source(L"boom");
  s.sCreateAttributeRef = L"nothing";
  s.sCreateAttributeHomonym = L"";
  s.sElement = L"xr";
  doc->DeleteTreeFromMem(n);
  zResolveCrossReferences(doc.get(), s, report);
  ASSERT_EQ(m->GetNumChildren(), 1);
  EXPECT_EQ(Targets(m->GetChild(0)), std::vector<zcEntry*>{boom});
}

// Empty wins over Skip; Skip keeps the piece; the summary always says no sense references.
TEST_F(XrefResolverTest, EmptySkippedAndSummary) {
  zcNode* n = Source(L"12, cf. boom, huis");
  Source(L"");
  auto s = Settings();
  s.sSplit = L",";
  s.sSkip = L"cf\\.|12";
  s.sHomonym = L"";
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), s, report);
  EXPECT_EQ(r.nEmpty, 2);  // "12" has no reference, and the empty node
  EXPECT_EQ(r.nSkipped, 1);
  EXPECT_EQ(r.nAdded, 1);
  EXPECT_EQ(zXrefResolverSummary(r), L"Added: 1; Unmatched: 0; Empty: 2; Skipped: 1; RefSenses: 0");
  ASSERT_EQ(n->GetNumChildren(), 3);
  EXPECT_EQ(n->GetChild(0)->GenerateXML(true, false, false), L"12");
  EXPECT_EQ(n->GetChild(1)->GenerateXML(true, false, false), L",cf. boom");
  const std::wstring tail = L"\nAdded: 1; Unmatched: 0; Empty: 2; Skipped: 1; RefSenses: 0\n";
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(report.rfind(L"SETTINGS USED\n[0]xr\n", 0), 0u);
}

// A new type needs privilege 100; a refused check-out leaves the node as it was.
TEST_F(XrefResolverTest, TypeWithoutPrivilegeAndRefusedCheckout) {
  LogOnUserWith({300, 301, 302});
  zcNode* n = Source(L"ant:boom");
  auto s = Settings();
  s.sType = L"^(\\w+):";
  s.sRef = L":(\\w+)";
  std::wstring report;
  auto r = zResolveCrossReferences(doc.get(), s, report);
  EXPECT_EQ(r.nAdded, 1);
  EXPECT_EQ(doc->GetDTD()->GetCrossRefTypeByName(L"ant"), nullptr);
  ASSERT_EQ(n->GetNumChildren(), 1);
  EXPECT_EQ(static_cast<zcReferences*>(n->GetChild(0))->GetNumRefEntriesOfType(0), 1);
  EXPECT_NE(report.find(L"needs privilege 100"), std::wstring::npos) << report;

  zcNode* m = Source(L"boom");
  UseDriver(true);
  gate.refused.insert(zGetNodeEntry(m));
  report.clear();
  r = zResolveCrossReferences(doc.get(), Settings(), report);
  EXPECT_EQ(r.nRefused, 1);
  EXPECT_EQ(m->GetNumChildren(), 1);
  EXPECT_EQ(m->GetChild(0)->GenerateXML(true, false, false), L"boom");
  EXPECT_FALSE(zGetNodeEntry(m)->HasChanged());
  EXPECT_NE(report.find(L"NOT CHANGED (entry could not be checked out)"), std::wstring::npos) << report;
}

// The changed source entry carries the acting user and the time of the change, as any edit
// leaves them; an entry nothing was resolved in keeps its empty stamps.
TEST_F(XrefResolverTest, TheChangedEntryIsStampedWithTheUserAndTheTime) {
  zcElement* lemma = Elem(L"Lemma");
  zcAttribute* when = NewAttr(lemma, L"Changed");
  when->SetDefaultType(ATTRDEF_DATECHANGED);
  zcAttribute* by = NewAttr(lemma, L"ChangedBy");
  by->SetType(ATTR_NDATA);
  by->SetDefaultType(ATTRDEF_USERCHANGED);
  zcUser* ann = LogOnUserWith({100, 200, 300, 301, 302});
  zcNode* resolved = Source(L"boom");
  zcNode* unmatched = Source(L"nowhere");
  for (zcNode* n : {resolved, unmatched}) {
    ASSERT_STREQ(zGetNodeEntry(n)->GetAttributeS(when), L"");
    ASSERT_EQ(zGetNodeEntry(n)->GetAttributeI(by), 0);
  }
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), Settings(), report);
  ASSERT_TRUE(r.bRan) << r.sError;
  ASSERT_EQ(r.nAdded, 1);
  zcEntry* changed = zGetNodeEntry(resolved);
  EXPECT_TRUE(changed->HasChanged());
  EXPECT_TRUE(zStrToDateTime(changed->GetAttributeS(when)).IsValid()) << changed->GetAttributeS(when);
  EXPECT_EQ(changed->GetAttributeI(by), (int)ann->GetID());
  EXPECT_STREQ(zGetNodeEntry(unmatched)->GetAttributeS(when), L"");
  EXPECT_EQ(zGetNodeEntry(unmatched)->GetAttributeI(by), 0);
}

// With an attribute source the node's children are not the reference and stay: only the result
// is added after them.
TEST_F(XrefResolverTest, AnAttributeSourceKeepsTheNodesChildren) {
  zcAttribute* ety = Elem(L"Lemma")->FindAttributeByName(L"Etymology");
  ASSERT_NE(ety, nullptr);
  zcEntry* e = EntryWithTEs(en, L"kasteel", {L"castle"});
  e->SetAttributeDisplayByString(ety, L"huis 2", true, L",");
  zsXrefResolverSettings s = Settings();
  s.sElement = L"Lemma";
  s.sAttribute = L"Etymology";
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), s, report);
  EXPECT_EQ(r.nAdded, 1);
  ASSERT_EQ(e->GetNumChildren(), 2);
  EXPECT_EQ(e->GetChild(0)->GetElementTypeID(), static_cast<moID>(ELEMID_SENSE));
  EXPECT_EQ(e->GetChild(0)->GenerateXMLChildren(false, false), L"<TE>castle</TE>");
  EXPECT_EQ(Targets(e->GetChild(1)), std::vector<zcEntry*>{huis2});
  EXPECT_EQ(e->GetAttributeDisplayAsString(ety, L","), L"huis 2");
}

// A source node inside another that is resolved first goes with the outer one's old content and
// is not looked at again.
TEST_F(XrefResolverTest, ASourceInsideAResolvedSourceIsPassedOver) {
  zcNode* outer = Source(L"boom ");
  zcNode* inner = Child(outer, xr->GetID());
  Text(inner, L"huis 1");
  auto s = Settings();
  s.sRef = L"^(\\w+)";
  std::wstring report;
  const auto r = zResolveCrossReferences(doc.get(), s, report);
  EXPECT_EQ(r.nAdded, 1);
  ASSERT_EQ(outer->GetNumChildren(), 1);
  EXPECT_EQ(Targets(outer->GetChild(0)), std::vector<zcEntry*>{boom});
  EXPECT_EQ(r.nRefused, 0);
  EXPECT_EQ(r.nUnmatched + r.nEmpty + r.nSkipped, 0);
  EXPECT_EQ(report.find(L"=> "), report.rfind(L"=> ")) << report;  // one decision only
}

// After every kind of run each section's reference cache holds what a full rebuild of it gives:
// lists outside the sources, lists a run replaced or took out with a source's old content, lists
// inside nested sources, in both sections, after a cancel and over a node two source fields read.
TEST_F(XrefResolverTest, TheReferenceCachesAreWhatAFullRebuildGives) {
  zcAttribute* other = NewAttr(xr, L"otherid");
  zcAttribute* lemmaId = NewAttr(Elem(L"Lemma"), L"xrid");
  huis1->SetAttributeDisplayByString(lemmaId, L"H1", true, L",");
  boom->SetAttributeDisplayByString(lemmaId, L"B", true, L",");
  // A list of its own under `parent`, naming boom.
  auto list = [&](zcNode* parent) {
    auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
    refs->AddRefEntry(boom->GetID(), 0);
    parent->AddChildLast(refs);
    return refs;
  };
  auto source = [&](zcLanguage* section, const wchar_t* lemma, const wchar_t* text, const wchar_t* id) {
    zcNode* n = Child(Entry(section, lemma), xr->GetID());
    Text(n, text);
    n->SetAttributeDisplayByString(target, id, true, L",");
    return n;
  };
  list(Entry(en, L"aa"));
  zcNode* outer = source(en, L"bron1", L"boom ", L"B");
  list(outer);
  list(source(en, L"bron1", L"huis 1", L"H1"));  // a source after the outer one's list
  zcNode* inner = Child(outer, xr->GetID());
  Text(inner, L"huis 1");
  inner->SetAttributeDisplayByString(target, L"H1", true, L",");  // changed after the outer one
  list(Entry(en, L"mm"));
  source(en, L"bron2", L"zzz", L"none");  // matches nothing and stays
  list(list(Entry(en, L"zz")));
  list(Entry(af, L"aa"));
  zcNode* both = source(af, L"bron3", L"boom", L"B");
  both->SetAttributeDisplayByString(other, L"H1", true, L",");
  list(Entry(af, L"zz"));

  zsXrefResolverSettings link;
  link.sElement = L"";
  link.sFieldsLink = L"xr/targetid;xr/otherid";
  link.sFieldsDest = L"Lemma/xrid";
  struct Run {
    const char* name;
    zsXrefResolverSettings settings;
    size_t nodes;  // the run is cancelled before this node (0: not cancelled)
  } runs[] = {{"link cancelled", link, 1}, {"link mode", link, 0}, {"link again", link, 0},
              {"cancelled", Settings(), 2},  {"headwords", Settings(), 0}};
  for (const Run& run : runs) {
    std::wstring report;
    const auto r = zResolveCrossReferences(doc.get(), run.settings, report,
                                           [&](size_t done, size_t) { return !run.nodes || done < run.nodes; });
    ASSERT_TRUE(r.bRan) << run.name;
    EXPECT_GT(r.nAdded, 0) << run.name;
    for (zcLanguage* section : {en, af}) {
      EXPECT_FALSE(section->m_bRebuildRefCache) << run.name;
      const std::vector<zcReferences*> after = section->m_apRefCache;
      section->RebuildRefCache(true);
      EXPECT_GE(after.size(), 2u) << run.name;
      EXPECT_EQ(after, section->m_apRefCache) << run.name << (section == en ? " en" : " af");
    }
  }
}

// Refusals before anything is looked at, and a cancel between nodes.
TEST_F(XrefResolverTest, RefusalsAndCancel) {
  std::wstring report;
  auto s = Settings();
  s.sElement = L"nosuch";
  auto r = zResolveCrossReferences(doc.get(), s, report);
  EXPECT_FALSE(r.bRan);
  EXPECT_EQ(r.sError, L"No source element or source 'link [ID] field(s)' specified");
  EXPECT_TRUE(report.empty());

  zcNode* a = Source(L"boom");
  zcNode* b = Source(L"huis 1");
  r = zResolveCrossReferences(doc.get(), Settings(), report,
                              [](size_t done, size_t) { return done < 1; });
  EXPECT_TRUE(r.bCancelled);
  EXPECT_EQ(r.nAdded, 1);
  EXPECT_EQ(Targets(a->GetChild(0)), std::vector<zcEntry*>{boom});
  EXPECT_EQ(b->GetChild(0)->GenerateXML(true, false, false), L"huis 1");

  LogOnUserWith({});
  r = zResolveCrossReferences(doc.get(), Settings(), report);
  EXPECT_FALSE(r.bRan);
  EXPECT_FALSE(r.sError.empty());
}

}  // namespace
