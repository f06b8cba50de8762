// The list generators: characters, character n-grams and word n-grams of corpus texts.
#include "corpus/views/ngrams.h"

#include <map>

#include "quendle/runtime/progress.h"
#include "Shared/corpus/text.h"
#include "tests/Shared/corpus/corpus_env.h"

namespace {

using Counts = std::map<std::wstring, uint64_t>;

// Copying into a std::map makes the comparison depend on keys and counts alone, whatever order the
// generator's own map iterates in.
Counts Ordered(const zWordCountMap& map)
{
    return Counts(map.begin(), map.end());
}

// A display whose user cancels at the first update.
class CancelAtOnce : public zcProgress
{
public:
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    // The comma expression counts the call and then returns false, which the generators take as
    // the user's cancel.
    bool Update(int, const std::wstring&) override { return ++updates, false; }
    // True each time, so a generator that asks before updating still reaches Update.
    bool ShouldUpdate() override { return true; }
    int updates = 0;
};

class NGrams : public CorpusEnvTest
{
protected:
    // Each test passes a different name per call, since a repeated one would write over an earlier
    // text's file. The tests borrow the returned pointer and never delete it.
    CText* Add(const std::string& name, const std::string& bytes, const std::wstring& encoding = L"utf-8")
    {
        return m_corpus.AddText(W(Write(m_data / name, bytes)), zFromUTF8(name), L"", false, L"", encoding);
    }
    // The word n-gram generator takes text handles, where the two character generators take text
    // pointers.
    std::vector<zHANDLE> Handles(const std::vector<CText*>& texts)
    {
        std::vector<zHANDLE> out;
        for (CText* t : texts)
            out.push_back(t->GetHandle());
        return out;
    }
    // GoogleTest builds a new fixture for each test, so the corpus starts without texts and a
    // count over the whole corpus sees only what the test itself added.
    CCorpus m_corpus{nullptr, 0, L"ngrams"};
};

TEST_F(NGrams, CharacterBigramsStayInsideWords)
{
    struct Case
    {
        std::string text;
        Counts expected;
    };
    // A word shorter than n is kept whole: "the a" gives "th", "he" and "a". Digits and "%" end a
    // word, while the apostrophe belongs to it, so "don't" gives "do", "on", "n'" and "'t".
    const Case cases[] = {
        {"a", {{L"a", 1}}},
        {"abab", {{L"ab", 2}, {L"ba", 1}}},
        {"the a", {{L"th", 1}, {L"he", 1}, {L"a", 1}}},
        {"x1y don't", {{L"x", 1}, {L"y", 1}, {L"do", 1}, {L"on", 1}, {L"n'", 1}, {L"'t", 1}}},
        {"50%bonus", {{L"bo", 1}, {L"on", 1}, {L"nu", 1}, {L"us", 1}}},
        {"\xF0\x90\x90\x80\xF0\x90\x90\x81", {{L"\U00010400\U00010401", 1}}},  // two Deseret letters
        {"", {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        CText* text = Add("t" + std::to_string(i++) + ".txt", c.text);
        // The stale entry must be gone afterwards: the generator replaces what the map holds and
        // does not add to it.
        zWordCountMap map{{L"stale", 9}};
        ASSERT_TRUE(zGenerateCharNGrams({text}, map, 2));
        EXPECT_EQ(Ordered(map), c.expected) << c.text;
    }
}

TEST_F(NGrams, ACharacterListCountsEveryCodePointAndLineEnds)
{
    CText* lines = Add("lines.txt", "ab\na");
    zWordCountMap map;
    const std::vector<CText*> one{lines};
    ASSERT_TRUE(zGenerateCharlist(&m_corpus, map, &one));
    EXPECT_EQ(Ordered(map), (Counts{{L"\n", 1}, {L"a", 2}, {L"b", 1}}));

    // A character above U+FFFF right at the end of a 32768-character chunk stays one key.
    std::string edge(32767, 'x');
    // The 32767 x's make the clef character 32768, the last of the first chunk; "é" and the tab
    // then show that the next chunk is read as well.
    edge += "\xF0\x9D\x84\x9E\xC3\xA9\t";
    CText* big = Add("edge.txt", edge);
    const std::vector<CText*> two{big};
    ASSERT_TRUE(zGenerateCharlist(&m_corpus, map, &two));
    EXPECT_EQ(Ordered(map), (Counts{{L"\t", 1}, {L"x", 32767}, {L"\u00E9", 1}, {L"\U0001D11E", 1}}));

    // Without a list: every text of the corpus; a missing file is skipped.
    m_corpus.AddText(W(m_data / "gone.txt"), L"gone", L"", false);
    // The "a" count comes from lines.txt and the "x" count from edge.txt, so both texts were read
    // although gone.txt was never written.
    ASSERT_TRUE(zGenerateCharlist(&m_corpus, map));
    EXPECT_EQ(map[L"x"], 32767u);
    EXPECT_EQ(map[L"a"], 2u);
    EXPECT_EQ(zJoinKeysInOrder(map).substr(0, 3), L"\t\na");

    // Without a corpus the call fails, and it still empties the map of the previous counts.
    EXPECT_FALSE(zGenerateCharlist(nullptr, map));
    EXPECT_TRUE(map.empty());
}

TEST_F(NGrams, WordNGramsRunWithinOneTextAcrossItsLines)
{
    CText* abcd = Add("abcd.txt", "a b c d");
    CText* two = Add("two.txt", "one two");
    CText* ab = Add("ab.txt", "a b");
    CText* ba = Add("ba.txt", "b a");
    CText* lines = Add("lines.txt", "a b\nc\n");
    CText* upper = Add("upper.txt", "A a");
    struct Case
    {
        std::vector<CText*> texts;
        int n;
        Counts expected;
    };
    // Texts are not joined: "a b" followed by "b a" gives no "b b". Too few words for n, an n of 0
    // or no texts at all give an empty map and still count as success.
    const Case cases[] = {
        {{abcd}, 3, {{L"a b c", 1}, {L"b c d", 1}}},
        {{two}, 3, {}},
        {{ab, ba}, 2, {{L"a b", 1}, {L"b a", 1}}},
        {{lines}, 2, {{L"a b", 1}, {L"b c", 1}}},
        {{upper}, 2, {{L"A a", 1}}},
        {{abcd}, 0, {}},
        {{}, 2, {}},
    };
    for (const Case& c : cases) {
        zWordCountMap map{{L"stale", 1}};
        ASSERT_TRUE(zGenerateWordNGrams(&m_corpus, Handles(c.texts), map, c.n));
        EXPECT_EQ(Ordered(map), c.expected) << c.n;
    }
}

// The one display serves all three calls, so a total of 3 means that each generator stopped at its
// first refused update.
TEST_F(NGrams, ACancelEndsEachGeneratorWithFalse)
{
    CText* text = Add("t.txt", "some words here");
    zWordCountMap map;
    CancelAtOnce cancel;
    EXPECT_FALSE(zGenerateCharNGrams({text}, map, 2, &cancel));
    EXPECT_FALSE(zGenerateCharlist(&m_corpus, map, nullptr, &cancel));
    EXPECT_FALSE(zGenerateWordNGrams(&m_corpus, {text->GetHandle()}, map, 2, &cancel));
    EXPECT_EQ(cancel.updates, 3);
}

TEST(NGramList, OrderedByCountThenCodeUnitsKeepingSixtyFourBits)
{
    zWordlist list;
    zWordMapToCountSortedWordSet({{L"b", 2}, {L"a", 2}, {L"c", 5}}, list);
    EXPECT_EQ(list, (zWordlist{{L"c", 5}, {L"a", 2}, {L"b", 2}}));
    // In UTF-16 U+1D11E starts with the unit D834, which sorts before FB01 although its code point
    // is higher. The count 2^32 + 1 would come back as 1 if it were cut to 32 bits.
    zWordMapToCountSortedWordSet({{L"\uFB01", 1}, {L"\U0001D11E", 1}, {L"big", (1ull << 32) + 1}}, list);
    EXPECT_EQ(list, (zWordlist{{L"big", (1ull << 32) + 1}, {L"\U0001D11E", 1}, {L"\uFB01", 1}}));
    zWordMapToCountSortedWordSet({}, list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
