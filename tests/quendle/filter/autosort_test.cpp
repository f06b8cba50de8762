// Auto-sort: configured nodes re-sorted among their siblings, others left in place; dry runs
// only report.
#include "sample_fixture.h"
#include "quendle/filter/autosort.h"
#include "quendle/model/query.h"
#include "quendle/runtime/coreevents.h"

namespace {

// Checks auto-sort on real entries of the sample dictionary by reading the order of their senses
// before and after a run. A manager holds the comparers per language and element, and a context
// collects the changed entries and says whether the run is dry. The first test does a dry run, a
// real run and a repeat with the same manager, so the later results rest on the earlier ones.
class AutoSort : public SampleDictionary {
public:
  // The TE texts of an entry's senses, in order.
  std::vector<std::wstring> Texts(zcEntry* e) {
    std::vector<std::wstring> out;
    for (zcNode* s : e->GetChildren())
      if (s->GetElement() == Elem(L"Sense")) out.push_back(zQuery(s, L"TE"));
    return out;
  }
  zcEntry* Find(const char* key) {
    for (zcEntry* e : entries)
      if (Key(e) == key) return e;
    return nullptr;
  }
};

TEST_F(AutoSort, SensesSortedByQueryAndDryRunChangesNothing) {
  zcLanguage* en = dict->GetLanguage(0);
  zcEntry* apple = Find("apple");  // senses "laven", "vadaenor", then References
  zcEntry* andE = Find("and");     // "tharva", "torsali", "ruven"
  ASSERT_TRUE(apple && andE);
  ASSERT_EQ(Texts(andE), (std::vector<std::wstring>{L"tharva", L"torsali", L"ruven"}));
  zcNode* refs = apple->GetChild(apple->GetNumChildren() - 1);
  ASSERT_EQ(refs->GetElement(), Elem(L"References"));

  zcAutoSortManager manager;
  auto* q = new zcNodeCmpQuery;
  q->Init(L"TE", nullptr);
  // The manager takes over the comparer, so the test does not delete it.
  manager.GetAutoSortConfig(en)->AddElementCmp(Elem(L"Sense"), q);
  EXPECT_EQ(manager.GetAutoSortConfig(en)->GetElemNodeCmps(Elem(L"Sense")).size(), 1u);
  EXPECT_TRUE(manager.GetAutoSortConfig(en)->GetElemNodeCmps(Elem(L"TE")).empty());

  std::set<zcEntry*> changed;
  zcAutoSortContext dry;
  dry.InitSortContext(&changed, true);
  int n = zAutoResortAll(&doc, manager, dry);
  EXPECT_GT(n, 0);
  // The return value counts changed entries, not moved nodes: the entry "and" counts once although
  // all three of its senses move.
  EXPECT_EQ((size_t)n, changed.size());
  EXPECT_TRUE(changed.count(andE));
  EXPECT_FALSE(changed.count(apple));  // already in order
  EXPECT_EQ(Texts(andE), (std::vector<std::wstring>{L"tharva", L"torsali", L"ruven"}));

  std::vector<zcNode*> announced;
  // The handler is registered under this and captures a local vector by reference, so it has to be
  // removed before the test ends.
  Evt_NodeModified.AddHandler(this, [&](zcEvent*, void*, void* b) { announced.push_back(static_cast<zcNode*>(b)); });
  std::set<zcEntry*> applied;
  zcAutoSortContext real;
  real.InitSortContext(&applied, false);
  real.m_bMarkModified = true;
  // The dry run left the order untouched, so the real run must find the same entries and return
  // the same number.
  EXPECT_EQ(zAutoResortAll(&doc, manager, real), n);
  Evt_NodeModified.RemoveHandler(this);
  EXPECT_EQ(applied, changed);
  // ruven comes first by its initial; tharva precedes torsali because h sorts before o.
  EXPECT_EQ(Texts(andE), (std::vector<std::wstring>{L"ruven", L"tharva", L"torsali"}));
  // With m_bMarkModified set, a changed entry is announced once, however many of its senses moved.
  EXPECT_EQ(announced.size(), changed.size());
  EXPECT_EQ(apple->GetChild(apple->GetNumChildren() - 1), refs);  // other siblings stay put

  // Sorted now: a second run finds nothing.
  std::set<zcEntry*> again;
  zcAutoSortContext second;
  second.InitSortContext(&again, false);
  EXPECT_EQ(zAutoResortAll(&doc, manager, second), 0);
  EXPECT_TRUE(again.empty());
}

TEST_F(AutoSort, ComparersInOrderAndStableForEqualValues) {
  zcEntry* andE = Find("and");
  std::vector<zcNode*> senses(andE->GetChildren().begin(), andE->GetChildren().end());
  auto* byPOS = new zcNodeCmpAttr(Attr(L"Sense", L"POS"), nullptr);  // all equal here
  auto* byText = new zcNodeCmpQuery;
  byText->Init(L"TE", nullptr);
  std::vector<zcNodeCmp*> cmps = {byPOS, byText};
  // The first comparer finds both parts of speech equal, so the second one decides. With byPOS
  // alone, as below, the result stays 0.
  EXPECT_LT(zNodeCmpHelper(senses[2], senses[0], cmps), 0);  // "ruven" < "tharva"
  EXPECT_EQ(zNodeCmpHelper(senses[0], senses[0], cmps), 0);
  EXPECT_EQ(zNodeCmpHelper(senses[0], senses[2], {byPOS}), 0);

  zcAutoSortManager manager;
  zcLanguage* en = dict->GetLanguage(0);
  manager.GetAutoSortConfig(en)->AddElementCmp(Elem(L"Sense"), byPOS);
  manager.GetAutoSortConfig(en)->AddElementCmp(nullptr, new zcNodeCmpQuery);  // refused, freed
  std::set<zcEntry*> changed;
  zcAutoSortContext ctx;
  ctx.InitSortContext(&changed, false);
  // Only byPOS is configured here, and it sees three equal senses. A sort that was not stable
  // could swap them and report a change.
  EXPECT_EQ(zAutoResortAll(&doc, manager, ctx), 0);  // equal values keep their order
  // byText was never handed to the manager, so the test still owns it; byPOS was, and must not be
  // deleted here.
  delete byText;
}

}  // namespace
