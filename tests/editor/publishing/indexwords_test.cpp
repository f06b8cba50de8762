/*
 * Checks how a text is broken into scored index words, how the collection of those words is
 * ordered and freed of repeats, and how lines are split for option lists. A table of cases runs
 * through zGenerateIndexWords against a small document with one entry and one sense, and the
 * sorted result is compared with a std::set of the expected words. That set is the reference
 * throughout: zcIndexWords has to read exactly as a set of the same words would. Further tests pin
 * down the order in which replacements apply, the sort order of zsIndexWord and reuse of a
 * collection after Clear.
 */
#include "editor/publishing/indexwords.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "editor/publishing/onlineoptions.h"
#include "editor/publishing/onlinesettings.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"

namespace {

// A dictionary with one entry "bank" holding one sense.
struct zsIndexDoc {
  // The one owner here. entry, sense and lemma are plain pointers that this struct does not free,
  // to be used while the document exists.
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcEntry* entry = nullptr;
  zcNode* sense = nullptr;
  const zcAttribute* lemma = nullptr;
  // The order matters: the DTD must exist before the lemma attribute can be looked up in it, and
  // the dictionary must be created before its first language can take the entry.
  zsIndexDoc() {
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"T", L"English", 0, L"French", 0, L"", L"tests");
    entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"bank");
    dict->GetLanguage(0)->InsertEntry(entry);
    sense = doc->AllocateElementByID(ELEMID_SENSE);
    entry->AddChildLast(sense);
    lemma = doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  }
};

// (word, score, subelement); 'S' in the subelement column stands for the sense's node ID.
struct W {
  const wchar_t* word;
  unsigned score;
  char sub;  // '0' or 'S'
};

// Which node is passed along with the text: the sense, the entry together with its lemma
// attribute, or a null node for running entry text.
enum Field { kSense, kHeadword, kNone };

// fieldMode tells the text of a single field from running entry text. The order of the expected
// rows is free, because the test puts them in a set first.
struct IndexCase {
  const char* name;
  const wchar_t* text;
  bool fieldMode;
  Field field;
  std::vector<const wchar_t*> stopWords;
  std::vector<const wchar_t*> prefixes;
  std::vector<const wchar_t*> splitters;
  unsigned minScore;
  bool defaultReplacements;
  std::vector<W> expected;
};

class IndexWords : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexWords, GiveExactlyTheseWords) {
  const IndexCase& c = GetParam();
  zsIndexDoc d;
  // A word without a subelement carries 0 there. The sense's ID must differ from that and from the
  // entry's, or a row marked 'S' could not be told from the others.
  ASSERT_NE(d.sense->GetID(), 0u);
  ASSERT_NE(d.sense->GetID(), d.entry->GetID());
  SOnlineExportOptions options;
  for (const wchar_t* p : c.prefixes) options.Prefixes.push_back(p);
  for (const wchar_t* p : c.splitters) options.HeadwordRegexSplitters.push_back(p);
  options.MinScorePercent = c.minScore;
  if (c.defaultReplacements) zcOnlineExportController::GetDefaultReplacements(options.Replacements);
  zcStopWords stop(c.stopWords.begin(), c.stopWords.end());
  // The cast gives both branches the common type zcNode*; the attribute goes along for the
  // headword alone.
  zcNode* field = c.field == kSense ? d.sense : c.field == kHeadword ? static_cast<zcNode*>(d.entry) : nullptr;
  const zcAttribute* attr = c.field == kHeadword ? d.lemma : nullptr;

  zcIndexWords collected;
  // The 7 is the title number, and it must come back in each word, as the expected rows below say.
  zGenerateIndexWords(d.doc.get(), d.entry, 7, field, attr, c.text, collected, options, stop, c.fieldMode);
  const std::span<const zsIndexWord> sorted = collected.Sorted();
  const std::vector<zsIndexWord> words(sorted.begin(), sorted.end());

  // Sorts the expected rows the way the collection must, so the two sequences can be compared
  // place by place.
  std::set<zsIndexWord> expected;
  for (const W& w : c.expected)
    expected.insert(zsIndexWord{w.word, (unsigned)d.entry->GetID(), w.score, 7,
                                w.sub == 'S' ? (unsigned)d.sense->GetID() : 0u});
  // Generic, because it prints the vector of results as well as the set of expected words.
  auto show = [](const auto& s) {
    std::string out;
    for (const zsIndexWord& w : s)
      out += "(" + zToUTF8(w.sWord) + "," + std::to_string(w.nScore) + "," + std::to_string(w.nSubelement) + ") ";
    return out;
  };
  // In the set's order, each word once.
  EXPECT_EQ(words.size(), expected.size()) << show(words);
  // Comparing in sequence checks content, order and absence of repeats in one step.
  EXPECT_TRUE(words == std::vector<zsIndexWord>(expected.begin(), expected.end()))
      << "got " << show(words) << "\nwant " << show(expected);
}

// Stop words act differently by source. In "the bank" as a sense, "the" keeps its row of 92 and
// loses the one of 58; as a headword it keeps both; in running entry text it gives no row.
const std::vector<const wchar_t*> kStop = {L"a", L"the", L"to", L"of"};

// The whole text of a field scores 100, its words 91 or 92 if it has several, and the counted
// words about 58. With a minimum of 59, "Bank" keeps its 100 and loses its 58; with 101 nothing is
// left. Parentheses add a second full value without the bracketed part: "to call (someone)" also
// gives "to call". A hyphenated word is counted whole at 58 and in parts at 57.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexWords,
    ::testing::Values(
        IndexCase{"ParenthesisedObject", L"to call (someone)", true, kSense, {}, {}, {}, 0, false,
                  {{L"to call (someone)", 100, 'S'}, {L"to call", 100, 'S'}, {L"to", 92, '0'}, {L"call", 92, '0'},
                   {L"to", 58, '0'}, {L"call", 58, '0'}}},
        IndexCase{"StopWordDroppedOnlyFromTheCountedWords", L"to call (someone)", true, kSense, kStop, {}, {}, 0, false,
                  {{L"to call (someone)", 100, 'S'}, {L"to call", 100, 'S'}, {L"to", 92, '0'}, {L"call", 92, '0'},
                   {L"call", 58, '0'}}},
        IndexCase{"PrefixStripped", L"to call (someone)", true, kSense, {}, {L"to "}, {}, 0, false,
                  {{L"to call (someone)", 100, 'S'}, {L"to call", 100, 'S'}, {L"call", 100, 'S'}, {L"to", 92, '0'},
                   {L"call", 92, '0'}, {L"call", 58, '0'}}},
        IndexCase{"SingleWord", L"Bank", true, kSense, {}, {}, {}, 0, false, {{L"bank", 100, 'S'}, {L"bank", 58, '0'}}},
        IndexCase{"MinScoreAboveHundredKeepsNothing", L"Bank", true, kSense, {}, {}, {}, 101, false, {}},
        IndexCase{"MinScoreFiftyNineKeepsTheFullValue", L"Bank", true, kSense, {}, {}, {}, 59, false,
                  {{L"bank", 100, 'S'}}},
        IndexCase{"UnbalancedClosingParenthesis", L"ab) cd (ef) gh", true, kSense, {}, {}, {}, 0, false,
                  {{L"ab) cd (ef) gh", 100, 'S'}, {L"abef", 100, 'S'}, {L"abef", 58, '0'}}},
        IndexCase{"PlusInEntryTextIsASpace", L"Sun+flower the", false, kNone, kStop, {}, {}, 0, false,
                  {{L"sun", 58, '0'}, {L"flower", 58, '0'}}},
        IndexCase{"PlusInAFieldIsRemoved", L"Sun+flower", true, kSense, {}, {}, {}, 0, false,
                  {{L"sunflower", 100, 'S'}, {L"sunflower", 58, '0'}}},
        IndexCase{"EntryTextAlwaysSkipsStopWords", L"the bank of the river", false, kNone, kStop, {}, {}, 0, false,
                  {{L"bank", 57, '0'}, {L"river", 57, '0'}}},
        IndexCase{"HeadwordFieldKeepsStopWords", L"the bank", true, kHeadword, kStop, {}, {}, 0, false,
                  {{L"the bank", 100, '0'}, {L"the", 92, '0'}, {L"bank", 92, '0'}, {L"the", 58, '0'},
                   {L"bank", 58, '0'}}},
        IndexCase{"OtherFieldsDropThem", L"the bank", true, kSense, kStop, {}, {}, 0, false,
                  {{L"the bank", 100, 'S'}, {L"the", 92, '0'}, {L"bank", 92, '0'}, {L"bank", 58, '0'}}},
        IndexCase{"SplitterSubmatchEqualToTheTextAndAnEmptySplitterAddNothing", L"dog", true, kSense, {}, {},
                  {L"", L"^(.*)$"}, 0, false, {{L"dog", 100, 'S'}, {L"dog", 58, '0'}}},
        IndexCase{"SplitterGroups", L"dog/hound", true, kSense, {}, {}, {L"(\\w+)/(\\w+)"}, 0, false,
                  {{L"dog", 100, 'S'}, {L"hound", 100, 'S'}, {L"dog/hound", 100, 'S'}, {L"dog", 92, '0'},
                   {L"hound", 92, '0'}, {L"dog", 58, '0'}, {L"hound", 58, '0'}}},
        IndexCase{"HyphenParts", L"well-known", true, kSense, {}, {}, {}, 0, false,
                  {{L"well-known", 100, 'S'}, {L"well-known", 58, '0'}, {L"well", 57, '0'}, {L"known", 57, '0'}}},
        IndexCase{"RepeatedWordsCountAndCapAtTen", L"go go go go go go go go go go go go", false, kNone, {}, {}, {},
                  0, false, {{L"go", 90, '0'}}},
        IndexCase{"ReplacementsAfterTheFullValue", L"Caf\u00e9 au lait", true, kSense, {}, {}, {}, 0, true,
                  {{L"caf\u00e9 au lait", 100, 'S'}, {L"caf\u00e9", 91, '0'}, {L"au", 91, '0'}, {L"lait", 91, '0'},
                   {L"cafe", 58, '0'}, {L"au", 58, '0'}, {L"lait", 58, '0'}}},
        IndexCase{"TildeAndFormatCodes", L"%b~%b%naccount", true, kSense, {}, {}, {}, 0, false,
                  {{L"bank account", 100, 'S'}, {L"bank", 92, '0'}, {L"account", 92, '0'}, {L"bank", 58, '0'},
                   {L"account", 58, '0'}}},
        IndexCase{"EmptyText", L"", true, kSense, {}, {}, {}, 0, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Replacements apply in key order, each on the result of the ones before: a later key matches
// what an earlier one brought in, an earlier key is not tried again.
TEST(IndexWordReplacements, ApplyInKeyOrderOnTheResultOfTheOnesBefore) {
  zsIndexDoc d;
  // The map walks its keys in ascending order. With a to ö and ö to o, "xa" becomes "xö" and then
  // "xo". With b to z and c to b, "c" ends as "b", because the key b has had its turn by then.
  // Likewise the double s made from ß is not shortened, since "ss" comes before it.
  const struct { std::map<std::wstring, std::wstring> pairs; const wchar_t* text; const wchar_t* word; } cases[] = {
      {{{L"a", L"\u00f6"}, {L"\u00f6", L"o"}}, L"xa", L"xo"},
      {{{L"b", L"z"}, {L"c", L"b"}}, L"c", L"b"},
      {{{L"ss", L"s"}, {L"\u00df", L"ss"}}, L"stra\u00dfe", L"strasse"},
      {{{L"\u00e9", L"\u00fc"}, {L"\u00fc", L"u"}}, L"caf\u00e9", L"cafu"},
      {{{L"\u03ac", L"\u03b1"}, {L"x", L"y"}}, L"\u03bb\u03ac\u03b8\u03bf\u03c2", L"\u03bb\u03b1\u03b8\u03bf\u03c2"},
      {{{L"q", L""}}, L"aqq", L"a"},
      // A value holding capitals is lowered with the text; the text itself is lowered already.
      {{{L"q", L"K\u0394"}, {L"z", L"y"}}, L"Aqz", L"ak\u03b4y"},
  };
  for (const auto& c : cases) {
    SOnlineExportOptions options;
    options.Replacements = c.pairs;
    zcIndexWords collected;
    // Null field, no stop words and entry-text mode: each text then gives a single word, with no
    // full value beside it.
    zGenerateIndexWords(d.doc.get(), d.entry, 7, nullptr, nullptr, c.text, collected, options, {}, false);
    const std::span<const zsIndexWord> words = collected.Sorted();
    // Ends the test before front() would be called on an empty span.
    ASSERT_EQ(words.size(), 1u) << zToUTF8(c.text);
    EXPECT_EQ(zToUTF8(words.front().sWord), zToUTF8(c.word)) << zToUTF8(c.text);
  }
}

TEST(IndexWordOrder, EntryThenScoreDescendingThenTitleSubelementAndWord) {
  std::set<zsIndexWord> s;
  s.insert({L"b", 1, 50, 1, 0});
  s.insert({L"a", 1, 50, 1, 0});
  s.insert({L"a", 1, 100, 1, 0});
  s.insert({L"a", 1, 50, 1, 9});
  s.insert({L"a", 0, 10, 1, 0});
  s.insert({L"a", 1, 50, -1, 0});  // unsigned: after title 1
  s.insert({L"a", 1, 50, 1, 0});   // a repeat
  std::vector<std::pair<std::wstring, unsigned>> order;
  for (const zsIndexWord& w : s) order.push_back({w.sWord, w.nEntry * 1000 + w.nScore});
  ASSERT_EQ(s.size(), 6u);
  // The expected walk is entry 0, then in entry 1 the score of 100, then those of 50. There the
  // subelement decides before the word: "b" with subelement 0 comes before "a" with 9. The word of
  // title -1 is last. Seven words were inserted and one was a repeat, so six remain.
  auto it = s.begin();
  EXPECT_EQ(it->nEntry, 0u);
  EXPECT_EQ((++it)->nScore, 100u);
  EXPECT_EQ((++it)->sWord, L"a");
  EXPECT_EQ(it->nSubelement, 0u);
  EXPECT_EQ((++it)->sWord, L"b");
  EXPECT_EQ((++it)->nSubelement, 9u);
  EXPECT_EQ((++it)->nTitle, -1);
}

// The collection reads like a set of the words added: the set's order, each word once, and after
// Clear only what was added since (the first round leaves more words behind than the second adds).
TEST(IndexWordCollection, ReadsAsTheSetOfTheWordsAddedSinceItWasCleared) {
  // The first round adds nine words of which two are repeats, leaving seven; the second adds three
  // and leaves two; the third is empty.
  std::vector<std::vector<zsIndexWord>> rounds = {
      {{L"bank", 1, 50, 1, 0}, {L"a", 1, 100, 1, 0}, {L"bank", 1, 50, 1, 0}, {L"river-bank", 1, 90, 1, 3},
       {L"bank", 1, 50, 1, 3}, {L"\u03bb\u03cc\u03b3\u03bf\u03c2", 1, 50, 1, 0}, {L"a", 1, 100, 1, 0},
       {L"b", 0, 10, 1, 0}, {L"a", 1, 100, -1, 0}},
      {{L"z", 2, 60, 1, 0}, {L"y", 2, 60, 1, 0}, {L"z", 2, 60, 1, 0}},
      {},
  };
  // Words alike in their first characters, shorter ones, and code units beyond any character
  // (negative as wchar_t, or above U+10FFFF) in each place: in the order of the words.
  std::vector<zsIndexWord> alike;
  // The last one is a null character inside a word, which a comparison that stops at the first
  // null would get wrong.
  const wchar_t odd[] = {(wchar_t)-5, (wchar_t)-1, (wchar_t)0x7fffffff, (wchar_t)0x1FFFFD, (wchar_t)0x10FFFF, L'\0'};
  for (const std::wstring& base : {std::wstring(L"abcdef"), std::wstring(L"abc"), std::wstring(L"ab")})
    for (size_t at = 0; at <= base.size(); ++at)
      for (wchar_t c : odd)
        for (const wchar_t* tail : {L"", L"a", L"b"}) {
          // Built from a count and a character, since a null character passed as a literal string
          // would give an empty one. The odd character goes into each position from before the
          // first letter to after the last.
          std::wstring w = base.substr(0, at) + std::wstring(1, c) + base.substr(at) + tail;
          alike.push_back({w, 3, 70, 1, 0});
          // The same plain word is added again for each position and odd character, so this round
          // holds many repeats. Entry, score, title and subelement are equal throughout, which
          // leaves the order to the word alone.
          alike.push_back({base + tail, 3, 70, 1, 0});
        }
  rounds.push_back(alike);
  // One collection serves all rounds, so words that outlive Clear would show up in the next round.
  zcIndexWords collected;
  for (const auto& round : rounds) {
    collected.Clear();
    // Added in the order of the round, unsorted and with the repeats; sorting and removing them is
    // left to Sorted.
    for (const zsIndexWord& w : round) collected.Add(w.sWord, w.nEntry, w.nScore, w.nTitle, w.nSubelement);
    const std::set<zsIndexWord> expected(round.begin(), round.end());
    // The span owns no words, so it is read before the next Clear or Add.
    const std::span<const zsIndexWord> sorted = collected.Sorted();
    EXPECT_EQ(std::vector<zsIndexWord>(sorted.begin(), sorted.end()),
              std::vector<zsIndexWord>(expected.begin(), expected.end()));
    EXPECT_EQ(collected.Empty(), round.empty());
    // Read again without adding: the same.
    EXPECT_EQ(collected.Sorted().size(), expected.size());
  }
}

TEST(GetLines, MixedBreaksEmptyLinesAndRepeats) {
  // Breaks may be \r, \n or both in either order, and empty lines are dropped. What the vector
  // already holds stays in front, and a line is appended if it is not there yet: {b} with
  // "a\rb\rc" gives b, a, c. Upper and lower case count as different, so "A" and "a" both stay.
  const struct { const wchar_t* text; std::vector<std::wstring> before; std::vector<std::wstring> after; } cases[] = {
      {L"a\r\nb\n\ra\n\rc", {}, {L"a", L"b", L"c"}},
      {L"a\n\nb\r\rc\r\n\r\na", {}, {L"a", L"b", L"c"}},
      {L"a\r\n\r\nb\n\n\n\na\rc\n", {}, {L"a", L"b", L"c"}},
      {L"a\rb\rc", {L"b"}, {L"b", L"a", L"c"}},
      {L"A\na\nA", {}, {L"A", L"a"}},
      {L"", {L"x"}, {L"x"}},
      {L"\r\n\n\r", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> lines = c.before;
    zGetLines(c.text, lines);
    EXPECT_EQ(lines, c.after) << zToUTF8(c.text);
  }
}

}  // namespace
