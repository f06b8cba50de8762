// Word boundaries of the word parser: letters, apostrophes, digits, inline markup and pieces.
#include "quendle/text/wordparser.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Word = std::tuple<std::wstring, size_t, size_t>;

class Collect : public zcWordParser
{
public:
    void GotWord(const std::wstring& word, size_t start, size_t length) override
    {
        words.emplace_back(word, start, length);
    }
    std::vector<Word> words;
};

std::vector<Word> Parse(const std::wstring& text)
{
    Collect c;
    c.ParseWords(text);
    return c.words;
}

struct Case
{
    const wchar_t* text;
    std::vector<Word> expected;
};

TEST(WordParser, CutsTextIntoWordsWithPositions)
{
    const Case cases[] = {
        {L"", {}},
        {L"  ,. ", {}},
        {L"Dog bites man.", {{L"Dog", 0, 3}, {L"bites", 4, 5}, {L"man", 10, 3}}},
        {L"well-known", {{L"well", 0, 4}, {L"known", 5, 5}}},
        {L"don't stop", {{L"don't", 0, 5}, {L"stop", 6, 4}}},
        {L"don\u2019t", {{L"don't", 0, 5}}},
        {L"the dogs' bowl", {{L"the", 0, 3}, {L"dogs", 4, 4}, {L"bowl", 10, 4}}},
        {L"'quoted'", {{L"quoted", 1, 6}}},
        {L"abc123def 42", {{L"abc", 0, 3}, {L"def", 6, 3}}},
        {L"\u00e9t\u00e9 \u03b1\u03b2", {{L"\u00e9t\u00e9", 0, 3}, {L"\u03b1\u03b2", 4, 2}}},
        {L"e\u0301te", {{L"e\u0301te", 0, 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.expected) << testing::PrintToString(std::wstring(c.text));
}

TEST(WordParser, SkipsInlineMarkupKeepingRawPositions)
{
    // "%b" switches bold on and off; the word between keeps its place in the raw text.
    EXPECT_EQ(Parse(L"a %bbold%b word"), (std::vector<Word>{{L"a", 0, 1}, {L"bold", 4, 4}, {L"word", 11, 4}}));
    // "%%" is a literal percent sign, "%n" a paragraph break: both end a word.
    EXPECT_EQ(Parse(L"ten%%off%nnext"), (std::vector<Word>{{L"ten", 0, 3}, {L"off", 5, 3}, {L"next", 10, 4}}));
    // A "%" before anything else is a sign like any other.
    EXPECT_EQ(Parse(L"a%zb"), (std::vector<Word>{{L"a", 0, 1}, {L"zb", 2, 2}}));
}

TEST(WordParser, JoinsWordsCutByPieceBoundaries)
{
    Collect c;
    c.ParseWordsStart();
    c.ParseWordsNext(L"spel");
    c.ParseWordsNext(L"ling %");
    c.ParseWordsNext(L"bis%");
    c.ParseWordsNext(L"b fine");
    c.ParseWordsEnd();
    EXPECT_EQ(c.words, (std::vector<Word>{{L"spelling", 0, 8}, {L"is", 11, 2}, {L"fine", 16, 4}}));
}

}  // namespace

// Corpus text is plain: "%b" there is a sign and a letter, so the "b" is a word of its own and a
// "%" cut between two pieces never swallows the next letter.
TEST(WordParser, PlainTextReadsPercentAsASign)
{
    struct PlainCase
    {
        std::vector<std::wstring> pieces;
        std::vector<std::wstring> words;
    };
    const PlainCase cases[] = {
        {{L"50%bonus"}, {L"bonus"}},
        {{L"x %i y"}, {L"x", L"i", L"y"}},
        {{L"ab%", L"nc"}, {L"ab", L"nc"}},
        {{L"%%"}, {}},
    };
    for (const auto& c : cases) {
        Collect parser;
        parser.ParseWordsStart(true);
        for (const auto& piece : c.pieces)
            parser.ParseWordsNext(piece);
        parser.ParseWordsEnd();
        std::vector<std::wstring> got;
        for (const auto& w : parser.words)
            got.push_back(std::get<0>(w));
        EXPECT_EQ(got, c.words) << c.pieces.front();
    }
}
