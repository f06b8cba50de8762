// The node sort tool's run: checks, sections taken, dry run, the real run through the gate, and
// the entry list.
#include "editor/tools/nodesort.h"

#include "quendle/model/dtd.h"
#include "quendle/model/query.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace {

// Builds small dictionaries and runs zcNodeSortRun over them in the order a caller would: Check
// judges the settings, DryRun lists the entries a sort would change, and Apply takes that list and
// sorts the entries once the gate has granted them. Results are read back as the translations of
// an entry's senses, in child order. The document's dirty flag and the entries' changed flags show
// whether a step touched anything. The last test covers only the text made from a list of entries.
class NodeSortTest : public EditingTest {
protected:
  // An entry whose senses hold one translation each, in the order given.
  zcEntry* WithSenses(zcLanguage* lang, const wchar_t* lemma, std::vector<const wchar_t*> tes) {
    zcEntry* e = Entry(lang, lemma);
    // Each translation gets a sense of its own, so child i of a new entry is the sense of the i-th
    // translation. The rank test relies on this when it calls GetChild(i).
    for (const wchar_t* te : tes) Text(Child(Child(e, ELEMID_SENSE), ELEMID_TE), te);
    return e;
  }
  static std::vector<std::wstring> Senses(zcEntry* e) {
    std::vector<std::wstring> out;
    for (zcNode* s : e->GetChildren())
      if (s->GetElementTypeID() == ELEMID_SENSE) out.push_back(zQuery(s, L"TE"));
    return out;
  }
  // With an empty attribute the sort goes by the query alone. Tests take this as a base and change
  // single fields.
  static zsNodeSortSettings ByTE() {
    zsNodeSortSettings s;
    s.sElement = L"Sense";
    s.sAttribute = L"";
    s.sQuery = L"TE";
    return s;
  }
};

TEST_F(NodeSortTest, ChecksInTheirOrder) {
  const struct {
    const wchar_t *element, *attribute, *query;
    zeNodeSortCheck expected;
  } cases[] = {
      {L"Nothing", L"", L"TE", zeNodeSortCheck::ElementNotFound},
      {L"Section", L"", L"TE", zeNodeSortCheck::SpecialElement},
      {L"Lemma", L"LemmaSign", L"", zeNodeSortCheck::EntryElement},
      {L"Sense", L"Nothing", L"", zeNodeSortCheck::NoAttributeOrQuery},
      {L"Sense", L"", L"", zeNodeSortCheck::NoAttributeOrQuery},
      // A missing attribute with a query sorts on the query alone.
      {L"Sense", L"Nothing", L"TE", zeNodeSortCheck::Ok},
  };
  for (const auto& c : cases) {
    zsNodeSortSettings s;
    s.sElement = c.element;
    s.sAttribute = c.attribute;
    s.sQuery = c.query;
    // A null current section stands for no frame, so no section is preferred.
    zcNodeSortRun run(doc.get(), s, nullptr);
    EXPECT_EQ(run.Check(), c.expected) << std::wstring(c.element) << "/" << c.attribute << "/" << c.query;
    // A failed check must come with a text to show, and its dry run must be empty, so a caller has
    // no entries to hand to Apply.
    if (c.expected != zeNodeSortCheck::Ok) {
      EXPECT_FALSE(zNodeSortCheckText(c.expected).empty());
      EXPECT_TRUE(run.DryRun().empty());
    }
  }
}

TEST_F(NodeSortTest, DryRunListsInDocumentOrderAndTheRealRunSortsThroughTheGate) {
  zcEntry* sorted = WithSenses(en, L"apple", {L"a", L"b"});
  zcEntry* house = WithSenses(en, L"house", {L"woning", L"huis"});
  zcEntry* tree = WithSenses(en, L"tree", {L"\u6a39", L"boom", L"\u03b4\u03ad\u03bd\u03c4\u03c1\u03bf"});
  // Building the entries may itself mark the document, so the flag is cleared for the later checks
  // to speak of the run alone.
  doc->ClearDirty();
  zcNodeSortRun run(doc.get(), ByTE(), nullptr);
  ASSERT_EQ(run.Check(), zeNodeSortCheck::Ok);
  const std::vector<zcEntry*> listed = run.DryRun();
  // The senses of apple are already in order (a, b), so it is left out.
  EXPECT_EQ(listed, (std::vector<zcEntry*>{house, tree}));
  EXPECT_EQ(Senses(house), (std::vector<std::wstring>{L"woning", L"huis"})) << "a dry run changes nothing";
  EXPECT_FALSE(doc->IsDirty());

  UseDriver(true);
  const zsNodeSortApplied applied = run.Apply(listed);
  EXPECT_EQ(applied.nRefused, 0);
  EXPECT_EQ(applied.nChanged, 2);
  // The gate keeps a set, so this pins which entries were asked for, not the order or number of
  // requests.
  EXPECT_EQ(gate.asked, (std::set<zcNode*>{house, tree})) << "every listed entry is checked out first";
  EXPECT_EQ(Senses(house), (std::vector<std::wstring>{L"huis", L"woning"}));
  // Only the first place is pinned: the Latin word comes before the Greek and the Han one, whose
  // mutual order is left open.
  EXPECT_EQ(Senses(tree).front(), L"boom");
  EXPECT_TRUE(house->HasChanged());
  EXPECT_FALSE(sorted->HasChanged());
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_TRUE(run.DryRun().empty()) << "sorted once, nothing left to do";
}

TEST_F(NodeSortTest, OneRefusedEntryLeavesEveryEntryAsItWas) {
  zcEntry* house = WithSenses(en, L"house", {L"woning", L"huis"});
  zcEntry* tree = WithSenses(en, L"tree", {L"boom", L"akasia"});
  doc->ClearDirty();
  UseDriver(true);
  // The refused entry is the second in the list. A run that sorted each entry as soon as it was
  // granted would already have changed house.
  gate.refused.insert(tree);
  zcNodeSortRun run(doc.get(), ByTE(), nullptr);
  const zsNodeSortApplied applied = run.Apply(run.DryRun());
  EXPECT_EQ(applied.nRefused, 1);
  EXPECT_EQ(applied.nChanged, 0);
  EXPECT_EQ(Senses(house), (std::vector<std::wstring>{L"woning", L"huis"}));
  EXPECT_EQ(Senses(tree), (std::vector<std::wstring>{L"boom", L"akasia"}));
  EXPECT_FALSE(house->HasChanged());
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(NodeSortTest, EqualAttributeValuesAreOrderedByTheQuery) {
  zcAttribute* rank = NewAttr(Elem(L"Sense"), L"rank");
  zcEntry* e = WithSenses(en, L"bank", {L"oewer", L"bank", L"aanleg"});
  // The ranks give oewer 2, bank 1 and aanleg 2. Bank comes first by rank, and the tie at 2 is
  // settled by the query, aanleg before oewer. The query alone would give aanleg, bank, oewer.
  const wchar_t* ranks[] = {L"2", L"1", L"2"};
  for (int i = 0; i < 3; ++i) e->GetChild(i)->SetAttributeDisplayByString(rank, ranks[i], true, L",");
  zsNodeSortSettings s = ByTE();
  s.sAttribute = L"rank";
  zcNodeSortRun run(doc.get(), s, nullptr);
  ASSERT_EQ(run.Check(), zeNodeSortCheck::Ok);
  EXPECT_EQ(run.Apply(run.DryRun()).nChanged, 1);
  EXPECT_EQ(Senses(e), (std::vector<std::wstring>{L"bank", L"aanleg", L"oewer"}));
}

TEST_F(NodeSortTest, TheCurrentSectionOnlyOrEverySection) {
  zcEntry* english = WithSenses(en, L"house", {L"woning", L"huis"});
  zcEntry* afrikaans = WithSenses(af, L"huis", {L"house", L"home"});
  const struct {
    bool currentOnly;
    zcLanguage* current;
    std::vector<zcEntry*> expected;
  } cases[] = {
      {true, af, {afrikaans}},
      {false, af, {english, afrikaans}},
      {true, nullptr, {english, afrikaans}},  // no frame: every section
  };
  for (const auto& c : cases) {
    // The cases share the same two unsorted entries, which works because a dry run leaves them
    // unsorted for the next case.
    zsNodeSortSettings s = ByTE();
    s.bCurrentSectionOnly = c.currentOnly;
    zcNodeSortRun run(doc.get(), s, c.current);
    EXPECT_EQ(run.DryRun(), c.expected) << c.currentOnly << " " << (c.current != nullptr);
  }
}

TEST_F(NodeSortTest, TheListBreaksItsLineAfterEveryTenthEntry) {
  std::vector<zcEntry*> entries;
  for (int i = 1; i <= 12; ++i) entries.push_back(Entry(en, (L"w" + std::to_wstring(i)).c_str()));
  // Only an entry with a homonym number gets the brackets, here w2.
  entries[1]->SetHomNum(2);
  // Twelve entries make a line of ten and a line of two. The line break takes the place of the
  // comma after w10.
  EXPECT_EQ(zNodeSortEntryList(entries),
            L"w1, w2 [2], w3, w4, w5, w6, w7, w8, w9, w10\r\nw11, w12");
  EXPECT_EQ(zNodeSortEntryList({}), L"");
  const std::wstring report = zNodeSortDryRunReport({entries[0]});
  EXPECT_EQ(report, L"Dry run: This tool would have made changes to the following entries:\r\n\r\nEntries: 1\r\n\r\nw1");
}

}  // namespace
