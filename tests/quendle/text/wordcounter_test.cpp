/*
 * Checks the two word counters against written-out counts and against each other. zcWordCounter
 * adds up counts over several texts, taken whole by CountWords or in pieces between
 * CountWordsStart and CountWordsEnd, until Clear. zcTextWordCounts starts afresh with each Count
 * and hands out its words through a callback, so its tests use a zcWordCounter as the reference.
 */
#include "quendle/text/wordcounter.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

TEST(WordCounter, CountsDistinctWordsAndTheTotal) {
  // With joined set, a single hyphen or apostrophe between letters stays in the word: "well-known
  // dog's" is two words, and four without it. A double hyphen separates even then, and "Dog" and
  // "dog" are counted apart.
  const struct {
    const wchar_t* text;
    bool joined;
    zcWordCounter::Counts counts;
  } cases[] = {
      {L"the dog and the cat", true, {{L"the", 2}, {L"dog", 1}, {L"and", 1}, {L"cat", 1}}},
      {L"well-known dog's", true, {{L"well-known", 1}, {L"dog's", 1}}},
      {L"well-known dog's", false, {{L"well", 1}, {L"known", 1}, {L"dog", 1}, {L"s", 1}}},
      {L"a--b, (c) d.", true, {{L"a", 1}, {L"b", 1}, {L"c", 1}, {L"d", 1}}},
      {L"\u6F22\u5B57 \u03BB\u03CC\u03B3\u03BF\u03C2 Dog dog", true,
       {{L"\u6F22\u5B57", 1}, {L"\u03BB\u03CC\u03B3\u03BF\u03C2", 1}, {L"Dog", 1}, {L"dog", 1}}},
      {L"  ... ", true, {}},
  };
  for (const auto& c : cases) {
    zcWordCounter counter;
    counter.CountWords(c.text, c.joined);
    EXPECT_EQ(counter.GetMapWordCount(), c.counts);
    // The total counts repeats: "the dog and the cat" has four entries but 2 + 1 + 1 + 1 = 5
    // words.
    uint64_t total = 0;
    for (const auto& [w, n] : c.counts) total += n;
    EXPECT_EQ(counter.GetTotalNumWords(), total);
    // zCountWords takes no such flag and agrees with the joined reading, so the unjoined case is
    // left out.
    if (c.joined) {
      EXPECT_EQ(zCountWords(c.text), total);  // the same words as zCountWords
    }
  }
}

// "b" occurs in both texts, so three entries make a total of 4. Clear has to reset the total as
// well as the entries.
TEST(WordCounter, CountsAddUpOverTextsUntilCleared) {
  zcWordCounter counter;
  counter.CountWords(L"a b", true);
  counter.CountWords(L"b c", true);
  EXPECT_EQ(counter.GetMapWordCount(), (zcWordCounter::Counts{{L"a", 1}, {L"b", 2}, {L"c", 1}}));
  EXPECT_EQ(counter.GetTotalNumWords(), 4u);
  counter.Clear();
  EXPECT_EQ(counter.GetTotalNumWords(), 0u);
  EXPECT_TRUE(counter.GetMapWordCount().empty());
}

// The corpus word list reads its texts in pieces: whatever the cut, the counts are those of the
// whole text.
TEST(WordCounter, PiecesCountAsTheWholeTextWhereverTheyAreCut) {
  const struct {
    const wchar_t* text;
    zcWordCounter::Counts counts;
  } cases[] = {
      {L"don't rock'n'roll 'quoted' dogs'", {{L"don't", 1}, {L"rock'n'roll", 1}, {L"quoted", 1}, {L"dogs", 1}}},
      {L"well-known -dash- a--b x-", {{L"well-known", 1}, {L"dash", 1}, {L"a", 1}, {L"b", 1}, {L"x", 1}}},
      {L"route 66, 3.14 and A4-sized 2nd", {{L"route", 1}, {L"66", 1}, {L"3", 1}, {L"14", 1}, {L"and", 1},
                                            {L"A4-sized", 1}, {L"2nd", 1}}},
      // Letters outside the Basic Multilingual Plane (Gothic, a mathematical letter) are word
      // characters like any other.
      {L"\U00010330\U00010331 x\U0001D400y \U00010330\U00010331", {{L"\U00010330\U00010331", 2}, {L"x\U0001D400y", 1}}},
      {L"Case case CASE", {{L"CASE", 1}, {L"Case", 1}, {L"case", 1}}},
      {L"", {}},
  };
  for (const auto& c : cases) {
    const std::wstring text = c.text;
    zcWordCounter whole;
    whole.CountWords(text, true);
    EXPECT_EQ(whole.GetMapWordCount(), c.counts) << zToUTF8(text);
    // Every cut into two pieces, and pieces of one character each.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      // A hyphen or apostrophe at the end of a piece can't be settled until the next character is
      // seen: "well-" and "known" must join, while "x-" must end as "x". The cuts at 0 and at the
      // full length also pass an empty piece.
      zcWordCounter pieces;
      pieces.CountWordsStart(true);
      pieces.CountWordsNext(text.data(), cut);
      pieces.CountWordsNext(text.data() + cut, text.size() - cut);
      // Ends the word still open at the end of the last piece; without this call it might be
      // missing from the counts.
      pieces.CountWordsEnd();
      EXPECT_EQ(pieces.GetMapWordCount(), c.counts) << zToUTF8(text) << " cut at " << cut;
      EXPECT_EQ(pieces.GetTotalNumWords(), whole.GetTotalNumWords());
    }
    zcWordCounter single;
    single.CountWordsStart(true);
    // Here nothing can be decided within one piece, so the open word and a pending hyphen must
    // both carry over from call to call.
    for (wchar_t ch : text) single.CountWordsNext(&ch, 1);
    single.CountWordsEnd();
    EXPECT_EQ(single.GetMapWordCount(), c.counts) << zToUTF8(text);
  }
}

TEST(WordCounter, TextsReadInPiecesDoNotRunIntoEachOther) {
  zcWordCounter counter;
  for (const wchar_t* t : {L"ends with abc", L"def starts"}) {
    // Start and end bound one text, so "abc" and "def" must not merge into "abcdef". Starting
    // again keeps the counts, which is why the words of both texts are expected together.
    counter.CountWordsStart(true);
    counter.CountWordsNext(t, std::wcslen(t));
    counter.CountWordsEnd();
  }
  EXPECT_EQ(counter.GetMapWordCount(), (zcWordCounter::Counts{{L"abc", 1}, {L"def", 1}, {L"ends", 1},
                                                              {L"starts", 1}, {L"with", 1}}));
  EXPECT_EQ(counter.GetNumUniqueWords(), 5u);
}

// The counts of one text as views: the words and counts of zcWordCounter, in first-occurrence
// order, whatever the instance counted before (one instance goes through the texts in turn, a
// long one between short ones, so a table left from an earlier text would show).
TEST(TextWordCounts, GiveTheWordCountersWordsForEachTextInFirstOccurrenceOrder) {
  std::wstring many;
  // 300 words over 120 different ones: w0 to w59 occur three times and w60 to w119 twice, 180 +
  // 120 = 300.
  for (int i = 0; i < 300; ++i) many += L"w" + std::to_wstring(i % 120) + L" ";
  const struct {
    std::wstring text;
    bool joined;
    std::vector<std::wstring> order;  // first occurrences; empty: not checked
  } cases[] = {
      {L"the dog and the cat", true, {L"the", L"dog", L"and", L"cat"}},
      {L"well-known dog's well", false, {L"well", L"known", L"dog", L"s"}},
      {many, true, {}},
      {L"b a b", true, {L"b", L"a"}},
      {L"\u6F22\u5B57 \u03BB\u03CC\u03B3\u03BF\u03C2 Dog dog \U00010330", true,
       {L"\u6F22\u5B57", L"\u03BB\u03CC\u03B3\u03BF\u03C2", L"Dog", L"dog", L"\U00010330"}},
      {L"  ... ", true, {}},
      {L"", true, {}},
      {many + L"x-y", true, {}},
  };
  zcTextWordCounts counts;
  for (const auto& c : cases) {
    zcWordCounter reference;
    reference.CountWords(c.text, c.joined);
    counts.Count(c.text, c.joined);
    // Counts compares words and numbers whatever their sequence, so the order of the callbacks is
    // recorded separately. Both hold copies of the words and don't depend on how long the views
    // stay valid.
    zcWordCounter::Counts got;
    std::vector<std::wstring> order;
    counts.ForEachCount([&](std::wstring_view word, uint64_t n) {
      // emplace reports false for a word already present, so a word delivered twice fails here
      // instead of being silently dropped.
      EXPECT_TRUE(got.emplace(std::wstring(word), n).second) << "twice: " << zToUTF8(std::wstring(word));
      order.emplace_back(word);
    });
    EXPECT_EQ(got, reference.GetMapWordCount()) << zToUTF8(c.text);
    EXPECT_EQ(counts.GetTotalNumWords(), reference.GetTotalNumWords()) << zToUTF8(c.text);
    EXPECT_EQ(counts.GetNumUniqueWords(), reference.GetNumUniqueWords()) << zToUTF8(c.text);
    if (!c.order.empty()) EXPECT_EQ(order, c.order) << zToUTF8(c.text);
  }
}

}  // namespace
