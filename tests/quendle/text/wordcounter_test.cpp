#include "quendle/text/wordcounter.h"

#include <gtest/gtest.h>

#include "quendle/text/strings.h"

namespace {

TEST(WordCounter, CountsDistinctWordsAndTheTotal) {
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
    unsigned total = 0;
    for (const auto& [w, n] : c.counts) total += n;
    EXPECT_EQ(counter.GetTotalNumWords(), total);
    if (c.joined) {
      EXPECT_EQ(zCountWords(c.text), total);  // the same words as zCountWords
    }
  }
}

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

}  // namespace
