// zSearch over one entry: places in document order, options, restrictions and the start point.
#include "sample_fixture.h"
#include "quendle/filter/search.h"
#include "quendle/filter/nodefilter.h"

namespace {

// Runs the search on one small entry, by default "apple", whose few texts let the expected hits be
// counted by hand, and then tests the whole-word check and the search in a bare string without a
// dictionary. The fixture tests go through Run, which looks the entry up by key and hands the
// caller's context on by reference. The context carries the switches in and the error texts out,
// so a test that uses one twice also checks that nothing stale survives between searches.
class Search : public SampleDictionary {
public:
  zcEntry* Find(const char* key) {
    for (zcEntry* e : entries)
      if (Key(e) == key) return e;
    // A wrong key fails the test without ending it; the first entry is returned so that callers
    // can go on dereferencing the result.
    ADD_FAILURE() << key;
    return entries[0];
  }
  // "apple": TE laven, Example Sentence "We talked about the apple for a long time.", TE vadaenor.
  std::vector<zsSearchResult> Run(const std::wstring& text, zsSearchContext& ctx, const char* entry = "apple") {
    std::vector<zsSearchResult> r;
    zSearch(text, Find(entry), r, ctx);
    return r;
  }
};

TEST_F(Search, FindsEveryPlaceInDocumentOrder) {
  zsSearchContext ctx;
  ctx.bAllMatches = true;
  ctx.bCollectMatchedTexts = true;
  auto r = Run(L"a", ctx);
  ASSERT_GE(r.size(), 5u);
  // The lemma sign first (an attribute of the entry), then the first sense's text.
  EXPECT_EQ(r[0].node, Find("apple"));
  ASSERT_TRUE(r[0].attr);
  EXPECT_EQ(std::wstring(r[0].attr->GetName()), L"LemmaSign");
  EXPECT_EQ(r[0].pos, 0);
  EXPECT_EQ(r[1].node->GetClassType(), NODE_TEXTNODE);
  EXPECT_EQ(r[1].matched, L"a");
  EXPECT_EQ(r[1].pos, 1);  // "laven"

  // With bAllMatches left off the search stops at its first hit, although the same text was just
  // found at least five times.
  zsSearchContext first;
  EXPECT_EQ(Run(L"a", first).size(), 1u);
}

TEST_F(Search, OptionsTable) {
  // The count covers hits in the Sentence attribute alone, so matches in the lemma sign or the TE
  // texts do not disturb it. Case is ignored unless cased is set: "TALKED" finds "talked" once,
  // and not at all with the switch on. The last row is an invalid expression, which must yield no
  // hits.
  struct Row {
    const wchar_t* text;
    bool regex, whole, cased, diacritics;
    size_t count;
  } rows[] = {
      {L"TALKED", false, false, false, false, 1},
      {L"TALKED", false, false, true, false, 0},
      {L"talk", false, true, false, false, 0},
      {L"talked", false, true, false, false, 1},
      {L"t[a-z]+ed", true, false, false, false, 1},
      {L"t[a-z]+", true, true, false, false, 3},  // "talked", "the", "time"; not "ut" of "about"
      {L"tálked", false, false, false, false, 0},
      {L"tálked", false, false, false, true, 1},
      {L"t.lk", true, false, false, true, 1},
      {L"E\\Wt", true, false, false, true, 1},  // "e t" of "We talked": "\W" keeps its meaning
      {L"D\\W\\w", true, false, false, true, 1},  // "d a" of "talked about"
      {L"(", true, false, false, false, 0},
  };
  for (const Row& row : rows) {
    zsSearchContext ctx;
    ctx.bAllMatches = true;
    ctx.bRegEx = row.regex;
    ctx.bWholeWord = row.whole;
    ctx.bCaseSensitive = row.cased;
    ctx.bIgnoreDiacritics = row.diacritics;
    size_t n = 0;
    for (const auto& r : Run(row.text, ctx))
      if (r.attr && std::wstring(r.attr->GetName()) == L"Sentence") ++n;
    EXPECT_EQ(n, row.count) << zToUTF8(row.text);
  }
}

TEST_F(Search, AContextSearchesAnewWhenItsSwitchesChange) {
  // One context kept by a search window while the user flips its switches.
  auto count = [&](zsSearchContext& ctx, const wchar_t* text) {
    size_t n = 0;
    for (const auto& r : Run(text, ctx))
      if (r.attr && std::wstring(r.attr->GetName()) == L"Sentence") ++n;
    return n;
  };
  // The switches change between calls on this one context, so anything kept from an earlier search
  // under other switches would show up as a wrong count.
  zsSearchContext ctx;
  ctx.bAllMatches = true;
  // Without bRegEx the dot is a plain character, and the sentence has no "t.lk".
  EXPECT_EQ(count(ctx, L"t.lk"), 0u);
  ctx.bRegEx = true;
  EXPECT_EQ(count(ctx, L"t.lk"), 1u);
  EXPECT_EQ(count(ctx, L"[a-z]lk"), 1u);  // inside "talked"
  ctx.bWholeWord = true;
  // The expression can only match "alk", which has letters on both sides in "talked".
  EXPECT_EQ(count(ctx, L"[a-z]lk"), 0u);
  EXPECT_EQ(count(ctx, L"t[a-z]+"), 3u);
  ctx.bCaseSensitive = true;
  // The only capital in the sentence is the W of "We", so a case-sensitive T finds nothing.
  EXPECT_EQ(count(ctx, L"T[a-z]+"), 0u);
  ctx.bCaseSensitive = false;
  EXPECT_EQ(count(ctx, L"T[a-z]+"), 3u);
  ctx.bRegEx = false;
  ctx.bWholeWord = false;
  EXPECT_EQ(count(ctx, L"t\u00E1lked"), 0u);
  ctx.bIgnoreDiacritics = true;
  EXPECT_EQ(count(ctx, L"t\u00E1lked"), 1u);
}

TEST_F(Search, DiacriticsFoldBothWays) {
  zcNode* te = Find("apple")->GetChild(0)->GetChild(0);
  // Replaces "laven" in memory, putting accents on the text's side while the search text stays
  // plain; OptionsTable has them the other way round.
  static_cast<zcText*>(te->GetChild(0))->SetText(std::wstring(L"Café crème"));
  zsSearchContext ctx;
  ctx.bIgnoreDiacritics = true;
  ctx.bCollectMatchedTexts = true;
  auto r = Run(L"creme", ctx);
  ASSERT_EQ(r.size(), 1u);
  // Position and matched text refer to the original, unfolded text: "Café " takes places 0 to 4,
  // so the word starts at 5 and keeps its accent.
  EXPECT_EQ(r[0].pos, 5);
  EXPECT_EQ(r[0].matched, L"crème");
  zsSearchContext strict;
  EXPECT_TRUE(Run(L"creme", strict).empty());
}

TEST_F(Search, InvalidExpressionIsAnErrorNotAMatch) {
  zsSearchContext ctx;
  ctx.bRegEx = true;
  EXPECT_FALSE(zPrepareSearch(L"a[", ctx));
  EXPECT_FALSE(ctx.sError.empty());
  EXPECT_TRUE(Run(L"a[", ctx).empty());
  // Preparing a valid text on the same context must clear the earlier error, or the search after
  // it would still look broken.
  EXPECT_TRUE(zPrepareSearch(L"a", ctx));
  EXPECT_TRUE(ctx.sError.empty());
  EXPECT_FALSE(Run(L"a", ctx).empty());
  zsSearchContext empty;
  EXPECT_FALSE(zPrepareSearch(L"", empty));
}

TEST_F(Search, RestrictionsAndExclusions) {
  zsSearchContext ctx;
  ctx.bAllMatches = true;
  // "apple" stands in the lemma sign and in the sentence; with both attributes excluded only
  // "laven" and "vadaenor" remain, and neither contains it.
  ctx.excludedAttributes.insert(Attr(L"Example", L"Sentence"));
  ctx.excludedAttributes.insert(Attr(L"Lemma", L"LemmaSign"));
  EXPECT_TRUE(Run(L"apple", ctx).empty());

  zsSearchContext onlyTE;
  onlyTE.bAllMatches = true;
  onlyTE.bAllElements = false;
  onlyTE.elements.insert(Elem(L"TE"));
  auto r = Run(L"a", onlyTE);
  ASSERT_EQ(r.size(), 3u);  // laven, vadaenor (twice)
  // The hits lie on text nodes, so the restricted element is the parent of the reported node.
  for (const auto& x : r) EXPECT_EQ(x.node->GetParent()->GetElement(), Elem(L"TE"));

  zsSearchContext noText;
  noText.bAllMatches = true;
  noText.bTextNodes = false;
  for (const auto& x : Run(L"a", noText)) EXPECT_TRUE(x.attr);

  // List values only when asked: "noun" is the sense's part of speech.
  zsSearchContext lists;
  EXPECT_TRUE(Run(L"noun", lists).empty());
  lists.bSearchLists = true;
  zPrepareSearch(L"noun", lists);
  // Without bAllMatches one hit is the most there can be, so this shows that list values are
  // reached, not how many there are.
  EXPECT_EQ(Run(L"noun", lists).size(), 1u);
}

TEST_F(Search, StartPointSkipsWhatCameBefore) {
  zcEntry* apple = Find("apple");
  zsSearchContext all;
  all.bAllMatches = true;
  auto every = Run(L"a", all);
  ASSERT_GE(every.size(), 3u);
  zsSearchContext from;
  from.bAllMatches = true;
  from.pStartNode = every[1].node;
  // One past the second hit: that is the "a" at place 1 of "laven", so the search resumes at 2.
  // The lemma sign's hit comes before the start node and drops out too, hence two fewer results.
  from.nStartPos = every[1].pos + 1;
  auto rest = Run(L"a", from);
  ASSERT_EQ(rest.size(), every.size() - 2);
  EXPECT_EQ(rest[0].node, every[2].node);
  EXPECT_EQ(rest[0].pos, every[2].pos);
  (void)apple;
}

TEST_F(Search, ConditionsLimitTheNodesSearched) {
  struct OnlyTE : zcNodeCondition {
    std::wstring name() const override { return L"in TE"; }
    // The parent is tested before its name is read, as a node may have none. The entry and its
    // senses fail this condition, yet the texts below them must still be reached, so a failing
    // node may not cut off its children.
    bool match(zcNode* n) override { return n->GetParent() && n->GetParent()->GetElementName() == L"TE"; }
  };
  zsSearchContext ctx;
  ctx.bAllMatches = true;
  ctx.conditions.push_back(new OnlyTE);
  EXPECT_EQ(Run(L"a", ctx).size(), 3u);
}

TEST(WholeWord, Boundaries) {
  // The offsets below count from the start of this string: "cat" at 2, "concat_x" at 7 with its
  // "cat" at 10, "3cat" at 16 and "cát" at 21. The text ends at 24, so "cáts" from 21 would need
  // the terminator as its fourth letter.
  const wchar_t* t = L"a cat, concat_x 3cat cát";
  EXPECT_TRUE(CheckWholeWordOnlyU(t, L"cat", t + 2));
  EXPECT_FALSE(CheckWholeWordOnlyU(t, L"cat", t + 10));  // "concat" ends in a letter run
  EXPECT_FALSE(CheckWholeWordOnlyU(t, L"cat", t + 17));  // digit before
  EXPECT_FALSE(CheckWholeWordOnlyU(t, L"c", t + 21));    // accented letter after
  EXPECT_TRUE(CheckWholeWordOnlyU(t, L"a", t));
  EXPECT_FALSE(CheckWholeWordOnlyU(t, L"cáts", t + 21));  // runs past the end
  EXPECT_FALSE(CheckWholeWordOnlyU(nullptr, L"a", nullptr));
}

}  // namespace

namespace {
// Positions count from the start of the text, not from the given place: "a" in "a a" from 1 is
// reported at 2. An empty match counts as found, so "x*" from 1 gives place 1 with length 0, while
// a start past the end, 3 in "ab", finds nothing.
TEST(SearchInText, FindsTheFirstPlaceFromAPositionUnderTheSwitches) {
  struct Row {
    const wchar_t *find, *text;
    int from;
    bool regex, whole, cased, diacritics;
    bool found;
    int pos, len;
  } rows[] = {
      {L"a", L"a a", 1, false, false, false, false, true, 2, 1},
      {L"A", L"a a", 0, false, false, true, false, false, 0, 0},
      {L"e", L"café", 0, false, false, false, true, true, 3, 1},
      {L"ab", L"xab ab", 0, false, true, false, false, true, 4, 2},
      {L"\\bab", L"xab ab", 1, true, false, false, false, true, 4, 2},  // the text before `from` is seen
      {L"x*", L"ab", 1, true, false, false, false, true, 1, 0},
      {L"ДОМ", L"мой дом", 0, false, false, false, false, true, 4, 3},
      {L"a", L"ab", 3, false, false, false, false, false, 0, 0},
  };
  for (const Row& row : rows) {
    zsSearchContext ctx;
    ctx.bRegEx = row.regex;
    ctx.bWholeWord = row.whole;
    ctx.bCaseSensitive = row.cased;
    ctx.bIgnoreDiacritics = row.diacritics;
    // No row expects -1, so a search that reports success without setting both values fails the
    // test.
    int pos = -1, len = -1;
    ASSERT_EQ(zSearchInText(row.find, row.text, row.from, ctx, pos, len), row.found) << zToUTF8(row.find);
    if (row.found) {
      EXPECT_EQ(pos, row.pos) << zToUTF8(row.find);
      EXPECT_EQ(len, row.len) << zToUTF8(row.find);
    }
    // Checked for the rows without a match as well: finding nothing is an ordinary result and must
    // leave no run error.
    EXPECT_TRUE(ctx.sRunError.empty());
  }
}

TEST(SearchInText, AnExpressionTheEngineGivesUpOnIsAFailureNotANoMatch) {
  zsSearchContext ctx;
  ctx.bRegEx = true;
  // Forty letters can be shared out among the repeats of (a+)+ in 2^39 ways, and as no "c"
  // follows, a backtracking engine would have to try them all before it could report no match.
  std::wstring text(40, L'a');
  text += L'b';
  int pos = 0, len = 0;
  EXPECT_FALSE(zSearchInText(L"(a+)+c", text, 0, ctx, pos, len));
  EXPECT_FALSE(ctx.sRunError.empty());
  EXPECT_TRUE(ctx.sError.empty()) << "the expression itself is valid";
  // The same expression is fine on a short text that does end in "c", so the failure came from the
  // work needed and not from the expression.
  EXPECT_TRUE(zSearchInText(L"(a+)+c", L"aac", 0, ctx, pos, len));
  EXPECT_TRUE(ctx.sRunError.empty()) << "the next search starts clean";
}
}  // namespace
