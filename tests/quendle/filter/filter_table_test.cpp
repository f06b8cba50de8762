// Every library filter and combination over the shipped sample dictionary: the entries each must
// pass. Counts come from the sample's native XML (one entry per line there), exact sets where few.
#include <algorithm>

#include "sample_fixture.h"
#include "quendle/model/references.h"
#include "quendle/filter/combine.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/model/highlight.h"
#include "quendle/filter/patternfilters.h"
#include "quendle/filter/reffilters.h"
#include "quendle/filter/searchfilter.h"

namespace {

using Strings = std::vector<std::string>;

// Short builders for the filters that the table combines. They return new filters, which the table
// test hands to a unique_ptr.
class FilterTable : public SampleDictionary {
public:
  // ApplySearchSettings has to come after the fields are set, as it puts them into effect. Its
  // result is dropped on purpose: cases with an invalid expression need the filter all the same,
  // to show what it passes.
  zcFilter* Search(const wchar_t* text, bool regex, bool whole = false, bool cased = false, bool inverted = false) {
    auto* f = new zcFilterSearchSection;
    f->m_sText = text;
    f->m_bRegEx = regex;
    f->m_bWholeWord = whole;
    f->m_bCaseSensitive = cased;
    f->m_bInverted = inverted;
    f->ApplySearchSettings();
    return f;
  }
  zcFilter* Or(std::initializer_list<zcFilter*> ops) {
    auto* f = new zcFilterOr;
    for (zcFilter* o : ops) f->AddFilter(o);
    return f;
  }
  zcFilter* And(std::initializer_list<zcFilter*> ops) {
    auto* f = new zcFilterAnd;
    for (zcFilter* o : ops) f->AddFilter(o);
    return f;
  }
  // Tests the POS attribute of Sense for one list item; the cases below use item 8 for
  // conjunctions and item 2 for nouns.
  zcFilter* POS(int item) { return new zcFilterAttrListItem(Elem(L"Sense"), Attr(L"Sense", L"POS"), item); }
};

// One row of the table. The filter is made through a function because it needs elements and
// attributes from the DTD of the running fixture.
struct Case {
  const char* name;
  std::function<zcFilter*(FilterTable&)> make;
  size_t count;
  // Left empty, it checks nothing further, and count alone decides.
  Strings exact;  // when not empty: exactly these entries, in section order
};

const Strings kConjunctions = {"and", "but", "enor#2", "tharva"};

// The sample has 328 entries, so a filter and its opposite must add up to that: 104 entries with
// an example and 224 without one.
std::vector<Case> Cases() {
  using F = FilterTable;
  return {
      {"every entry has a sense", [](F& t) { return new zcFilterElement(t.Elem(L"Sense")); }, 328, {}},
      {"entries with an example", [](F& t) { return new zcFilterElement(t.Elem(L"Example")); }, 104, {}},
      {"entries without an example", [](F& t) { return new zcFilterNotElement(t.Elem(L"Example")); }, 224, {}},
      {"entries with cross-references", [](F& t) { return new zcFilterElement(t.Elem(L"References")); }, 39, {}},
      {"no entry has a subentry", [](F& t) { return new zcFilterElement(t.Elem(L"Subentry")); }, 0, {}},
      {"text nodes everywhere", [](F&) { return new zcFilterText; }, 328, {}},
      {"list item: conjunction", [](F& t) { return t.POS(8); }, 4, kConjunctions},
      {"list with item", [](F& t) { return new zcFilterList(t.doc.GetDTD()->FindListByName(L"Part of speech"), 8); }, 4,
       kConjunctions},
      {"list with any item", [](F& t) { return new zcFilterList(t.doc.GetDTD()->FindListByName(L"Part of speech")); },
       328, {}},
      {"unused list", [](F& t) { return new zcFilterList(t.doc.GetDTD()->FindListByName(L"Usage")); }, 0, {}},
      {"one POS item selected", [](F& t) {
         return new zcFilterNItemsCount(t.Elem(L"Sense"), t.Attr(L"Sense", L"POS"), nullptr, 1); }, 328, {}},
      {"three or more senses", [](F& t) {
         // The last two arguments are the number and the way to compare: 3 with 1 means three or
         // more, and 3 with -2 in the next case means fewer than three.
         return new zcFilterElementChild(t.Elem(L"Lemma"), t.Elem(L"Sense"), 3, 1); }, 37, {}},
      {"fewer than three senses", [](F& t) {
         return new zcFilterElementChild(t.Elem(L"Lemma"), t.Elem(L"Sense"), 3, -2); }, 328 - 37, {}},
      {"sense with a text child", [](F& t) {
         // Text has no element, so the child is asked for by node class and the child element
         // stays null.
         return new zcFilterElementChild(t.Elem(L"TE"), nullptr, -1, 0, NODE_TEXTNODE); }, 328, {}},
      {"homographs", [](F&) { return new zcFilterHomographs; }, 34, {}},
      {"lemma sign has a value", [](F& t) { return new zcFilterAttribute(t.Elem(L"Lemma"), t.Attr(L"Lemma", L"LemmaSign")); },
       328, {}},
      {"homonym number set (number attribute 0 is empty)", [](F& t) {
         // The same 34 entries as the homographs case counts, since an entry without a homonym
         // number holds 0, which is taken as empty.
         return new zcFilterAttribute(t.Elem(L"Lemma"), t.Attr(L"Lemma", L"HomNum")); }, 34, {}},
      {"pronunciation is empty", [](F& t) {
         // The last argument turns the test round, to attributes without a value.
         return new zcFilterAttribute(t.Elem(L"Lemma"), t.Attr(L"Lemma", L"Pronunciation"), true); }, 328, {}},
      // Cross-references: 30 entries refer with type 1 ("see"), 9 with type 2, none refers back.
      {"reference type see", [](F&) { return new zcFilterRefType(1, L"see"); }, 30, {}},
      {"reference type compare", [](F&) { return new zcFilterRefType(2, L"compare"); }, 9, {}},
      {"references without a type", [](F&) { return new zcFilterRefType(0, L"x->y : -"); }, 0, {}},
      {"exactly one reference", [](F&) { return new zcFilterNumRefsCount(0, 1); }, 39, {}},
      {"fewer than one reference", [](F&) { return new zcFilterNumRefsCount(-2, 1); }, 289, {}},
      {"more than one reference", [](F&) { return new zcFilterNumRefsCount(2, 1); }, 0, {}},
      {"at most one reference", [](F&) { return new zcFilterNumRefsCount(-1, 1); }, 328, {}},
      {"one-way references", [](F&) { return new zcFilterNonBidirectionalReferences; }, 39, {}},
      // Patterns.
      {"senses of a translation and an example", [](F& t) {
         return new zcFilterChildPatternMulti(t.Elem(L"Sense"), {t.Elem(L"TE"), t.Elem(L"Example")}); }, 104, {}},
      {"translations holding only text", [](F& t) {
         // The null in the pattern stands for text, as text nodes have no element.
         return new zcFilterChildPatternMulti(t.Elem(L"TE"), {nullptr}); }, 328, {}},
      {"senses with only a translation", [](F& t) {
         // The pattern has to account for all the element children of a sense. The 224 entries
         // without examples pass, and so do 66 of the 104 with examples, because they still have a
         // sense without one: 224 + 66 = 290.
         return new zcFilterChildPattern(t.Elem(L"Sense"), {t.Elem(L"TE")}); }, 290, {}},  // 38 have examples in every sense
      {"senses with at least TE and Example", [](F& t) {
         // The last argument relaxes the pattern: the sense may have other children besides the
         // two named.
         return new zcFilterChildPattern(t.Elem(L"Sense"), {t.Elem(L"TE"), t.Elem(L"Example")}, true); }, 104, {}},
      {"examples with sentence and translation only", [](F& t) {
         return new zcFilterAttrPattern(t.Elem(L"Example"),
                                        {t.Attr(L"Example", L"Sentence"), t.Attr(L"Example", L"Translation")}); }, 104, {}},
      {"sense and references side by side", [](F& t) {
         return new zcFilterSiblingPattern({t.Elem(L"Sense"), t.Elem(L"References")}); }, 39, {}},
      {"a sense right before references", [](F& t) {
         // The first kind must stand directly before the second. The next case swaps the two and
         // finds nothing.
         return new zcFilterSiblingPatternAdjacent(zcNodeTypeDescriptor(0, t.Elem(L"Sense")),
                                                   zcNodeTypeDescriptor(0, t.Elem(L"References"))); }, 39, {}},
      {"references right before a sense", [](F& t) {
         return new zcFilterSiblingPatternAdjacent(zcNodeTypeDescriptor(0, t.Elem(L"References")),
                                                   zcNodeTypeDescriptor(0, t.Elem(L"Sense"))); }, 0, {}},
      {"no repeated content", [](F&) { return new zcFilterDoubles; }, 0, {}},
      // Combinations and empty operands.
      {"or of nothing", [](F& t) { return t.Or({}); }, 0, {}},
      {"and of nothing", [](F& t) { return t.And({}); }, 328, {}},
      {"not without operand", [](F&) { return new zcFilterNot(nullptr); }, 328, {}},
      {"not of an empty and", [](F& t) { return new zcFilterNot(t.And({})); }, 0, {}},
      {"not of an empty or", [](F& t) { return new zcFilterNot(t.Or({})); }, 328, {}},
      {"homographs or references", [](F& t) {
         // 34 homographs and 39 entries with references make 73, but 10 entries are both and count
         // once, which leaves 63.
         return t.Or({new zcFilterHomographs, new zcFilterElement(t.Elem(L"References"))}); }, 63, {}},
      {"conjunction and example", [](F& t) { return t.And({t.POS(8), new zcFilterElement(t.Elem(L"Example"))}); }, 2,
       {}},
      {"not (conjunction or noun)", [](F& t) { return new zcFilterNot(t.Or({t.POS(8), t.POS(2)})); }, 328 - 4 - 136,
       {}},
      {"a sense that is the last child: same node", [](F& t) {
         // One and the same node must pass both operands. In the 39 entries with References that
         // node comes after the senses, so no sense is the last child there.
         auto* f = new zcFilterNodeIntersection;
         f->AddFilter(new zcFilterElement(t.Elem(L"Sense")));
         f->AddFilter(new zcFilterLastChild);
         return f; }, 328 - 39, {}},
      {"a sense and some last child: any nodes", [](F& t) {
         // The plain and lets different nodes satisfy its operands, so an entry ending in
         // References passes as well: a sense meets one operand and some last child the other.
         return t.And({new zcFilterElement(t.Elem(L"Sense")), new zcFilterLastChild}); }, 328, {}},
      {"empty intersection", [](F&) { return new zcFilterNodeIntersection; }, 0, {}},
      {"references below the entry", [](F& t) {
         // Has the same 39 entries as the plain References case, which shows that the parent of
         // these nodes is the entry's own element.
         auto* f = new zcFilterNodeIntersection;
         f->AddFilter(new zcFilterElement(t.Elem(L"References")));
         f->AddFilter(new zcFilterHasParent(t.Elem(L"Lemma")));
         return f; }, 39, {}},
      {"nothing four levels down", [](F& t) { return new zcFilterNodeDepth(&t.doc, 4); }, 0, {}},
      {"text three levels down", [](F& t) { return new zcFilterNodeDepth(&t.doc, 3); }, 328, {}},
      {"no element nested in itself", [](F& t) { return new zcFilterNodeNestedDepth(&t.doc, 1); }, 0, {}},
      // Search.
      {"plain text, any case", [](F& t) { return t.Search(L"BANK", false); }, 8, {}},
      {"plain text, case-sensitive", [](F& t) { return t.Search(L"BANK", false, false, true); }, 0, {}},
      {"whole word misses a word part", [](F& t) { return t.Search(L"talk", false, true); }, 0, {}},
      {"part of a word", [](F& t) { return t.Search(L"talk", false); }, 104, {}},
      {"regular expression", [](F& t) { return t.Search(L"^a kind of (bank|bread)$", true); }, 4, {}},
      {"regular expression, whole word", [](F& t) { return t.Search(L"ban|bre", true, true); }, 0, {}},
      {"search inverted", [](F& t) { return t.Search(L"talked", false, false, false, true); }, 224, {}},
      {"invalid regular expression passes nothing", [](F& t) { return t.Search(L"(bank", true); }, 0, {}},
      {"invalid regular expression inverted passes nothing", [](F& t) {
         // Inversion inside the search does not turn an invalid expression into a match. A
         // zcFilterNot around such a search does pass everything, as the last case shows.
         return t.Search(L"[z-a]", true, false, false, true); }, 0, {}},
      {"or with an invalid regular expression", [](F& t) {
         // The invalid operand adds no entries, and the other one still gives its 39.
         return t.Or({t.Search(L"(", true), new zcFilterElement(t.Elem(L"References"))}); }, 39, {}},
      {"not of an invalid regular expression", [](F& t) { return new zcFilterNot(t.Search(L"*", true)); }, 328, {}},
  };
}

// Runs the whole table, each filter once through Passing and once more with a highlight vector.
// The case name is in the failure message, because all cases share one test.
TEST_F(FilterTable, EachFilterPassesItsEntries) {
  for (const Case& c : Cases()) {
    std::unique_ptr<zcFilter> f(c.make(*this));
    Strings got = Passing(*f);
    EXPECT_EQ(got.size(), c.count) << c.name;
    if (!c.exact.empty()) {
      EXPECT_EQ(got, c.exact) << c.name;
    }
    // Asking for highlights must not change the answer.
    size_t withHighlights = 0;
    for (zcEntry* e : entries) {
      // A new vector for each entry, so marks from one entry cannot affect the next.
      std::vector<zsHighlight> h;
      if (f->Pass(e, &h)) ++withHighlights;
    }
    EXPECT_EQ(withHighlights, c.count) << c.name << " (with highlights)";
  }
}

// An invalid expression shows in three ways: ApplySearchSettings returns false, GetError has a
// text, and Pass refuses the entry.
TEST_F(FilterTable, InvalidRegularExpressionIsReportedNotThrown) {
  zcFilterSearchSection f;
  f.m_sText = L"(unclosed";
  f.m_bRegEx = true;
  EXPECT_FALSE(f.ApplySearchSettings());
  EXPECT_FALSE(f.GetError().empty());
  EXPECT_FALSE(f.Pass(entries[0]));
  f.m_sText = L"unclosed)?";
  f.m_bRegEx = false;  // the same characters as plain text are fine
  // Changing the fields is not enough; this second call rebuilds the search from them and also
  // clears the earlier error.
  EXPECT_TRUE(f.ApplySearchSettings());
  EXPECT_TRUE(f.GetError().empty());
}

TEST_F(FilterTable, HighlightsMarkEachPlaceFound) {
  // Just a starting value: if no entry has the key, the assertion after the loop stops the test.
  zcEntry* bank = entries[0];
  for (zcEntry* e : entries)
    if (Key(e) == "daenori") bank = e;
  ASSERT_EQ(Key(bank), "daenori");
  std::unique_ptr<zcFilter> f(Search(L"kind", false));
  std::vector<zsHighlight> h;
  ASSERT_TRUE(f->Pass(bank, &h));
  // One mark for one occurrence. Offsets count from 0 within the text node: in a text that begins
  // "a kind", the a is 0, the blank 1 and the k 2, and the four letters of the word give the
  // length.
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].node->GetClassType(), NODE_TEXTNODE);
  // A null attribute says that the match is in the node's text and not in an attribute value.
  EXPECT_EQ(h[0].attr, nullptr);
  EXPECT_EQ(h[0].start, 2);
  EXPECT_EQ(h[0].len, 4);

  // An and adds its operands' highlights only when every operand passes.
  zcFilterAnd both;
  both.AddFilter(Search(L"kind", false));
  both.AddFilter(new zcFilterElement(Elem(L"Example")));
  // Removes the mark from the search above, so that the vector being empty afterwards says
  // something about the and.
  h.clear();
  // The search operand finds its word but the Example operand fails, so the mark already found
  // must not reach the caller.
  EXPECT_FALSE(both.Pass(bank, &h));
  EXPECT_TRUE(h.empty());
}

TEST_F(FilterTable, OptimiseFoldsNestedCombinationsWithoutChangingResults) {
  zcFilterOr outer;
  auto* inner = new zcFilterOr;
  inner->AddFilter(POS(8));
  inner->AddFilter(new zcFilterHomographs);
  outer.AddFilter(inner);
  outer.AddFilter(new zcFilterElement(Elem(L"References")));
  // Taken before Optimise changes the filter, as the yardstick for the comparison at the end.
  Strings before = Passing(outer);
  outer.Optimise();
  // The two operands of the inner or move up beside the References filter, and the inner or itself
  // is gone: 2 + 1 = 3.
  EXPECT_EQ(outer.m_apFilters.size(), 3u);
  EXPECT_EQ(Passing(outer), before);
}

TEST_F(FilterTable, ReferencesBothWaysAndRepeatedSensesAreFound) {
  zcFilterNonBidirectionalReferences oneWay;
  std::vector<zcNode*> refs;
  dict->FindDescendantsOfClassType(NODE_REFERENCES, refs);
  auto* r = static_cast<zcReferences*>(refs[0]);
  // The cast relies on References standing directly under the entry in the sample.
  zcEntry* from = static_cast<zcEntry*>(r->GetParent());
  zcEntry* to = r->GetRefEntry(0);
  ASSERT_TRUE(from && to);
  EXPECT_TRUE(oneWay.Pass(from));
  // The target refers back: no longer one-way (the target itself still refers elsewhere or not).
  auto* back = static_cast<zcReferences*>(doc.AllocateElement(Elem(L"References")));
  // Stores the ID of the first entry, with type 1, so the reference points back at it.
  back->AddRefEntry(from->GetID(), 1);
  to->AddChildLast(back);
  EXPECT_FALSE(oneWay.Pass(from));
  std::vector<zsHighlight> h;
  // Highlights are asked for here to make sure that an entry that does not pass leaves none
  // behind.
  EXPECT_FALSE(oneWay.Pass(to, &h));
  EXPECT_TRUE(h.empty());

  // A copy of a sense next to it is repeated content; the first of the two is not highlighted.
  zcFilterDoubles doubles;
  zcEntry* e = entries[7];
  zcNode* sense = e->GetChild(0);
  zcNode* copy = doc.AllocateElement(Elem(L"Sense"));
  // The XML covers the children alone, so the attributes are copied one by one below; without them
  // the two senses would differ.
  ASSERT_TRUE(copy->ParseXML(sense->GenerateXMLChildren(false, true), &doc));
  for (unsigned i = 0; i < sense->GetNumAttributes(); ++i)
    copy->SetAttributeS(sense->GetAttributeDescriptor((int)i), sense->GetAttributeS(sense->GetAttributeDescriptor((int)i)));
  // Index 1 puts the copy directly after the original at index 0, so the copy is the later of the
  // two and the one to be marked.
  e->InsertChild(1, copy);
  h.clear();
  ASSERT_TRUE(doubles.Pass(e, &h));
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].node, copy);
}

// The filter is built from node pointers, but the result comes in section order, whatever order
// the pointer set has.
TEST_F(FilterTable, EntrySetsAreKeptByNodeID) {
  std::set<zcNode*> some = {entries[3], entries[200]};
  zcFilterEntrySet f(some);
  EXPECT_EQ(Passing(f), (Strings{Key(entries[3]), Key(entries[200])}));
  // Comparing IDs does not need the content of an entry, so the filter reports that entries need
  // not be loaded.
  EXPECT_FALSE(f.RequiresLoadedEntries());
  zcFilterNodeID one(entries[5]->GetID());
  EXPECT_EQ(Passing(one), Strings{Key(entries[5])});
}

TEST_F(FilterTable, TreeTextsAreEscapedForJavaScript) {
  zcFilterAnd f;
  auto* s = new zcFilterSearchSection;
  // Holds the characters that could end a JavaScript string or the script block early: a quote, a
  // backslash, a closing script tag and a newline.
  s->m_sText = L"a\"b\\c</script>\n";
  f.AddFilter(s);
  f.AddFilter(new zcFilterNot(nullptr));
  std::wstring html;
  int counter = 0;
  f.GenerateHTMLTree(html, 0, counter);
  // One number each for the and, the search and the not; the missing operand of the not gets none.
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(html.find(L"</script>"), std::wstring::npos) << zToUTF8(html);
  // The quote and the backslash each gain a backslash, the opening angle bracket becomes a unicode
  // escape, and the newline turns into backslash and n.
  EXPECT_NE(html.find(L"a\\\"b\\\\c\\u003c/script>\\n"), std::wstring::npos) << zToUTF8(html);
  // The and is the root: number 1, under parent 0.
  EXPECT_NE(html.find(L"t.add(1, 0, \"AND\");"), std::wstring::npos) << zToUTF8(html);
  // Every statement is one line: the newline in the text was escaped.
  EXPECT_EQ(std::count(html.begin(), html.end(), L'\n'), 3);
}

}  // namespace
