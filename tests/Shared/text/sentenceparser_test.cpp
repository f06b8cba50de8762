#include "Shared/text/sentenceparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SCursorCase
{
    const wchar_t* sentence;
    int cursor;
    int word;  // expected m_nCurrentWord
};

TEST(SentenceParser, FindsTheWordThatHoldsTheCursor)
{
    const SCursorCase cases[] = {
        {L"The quick brown fox.", 11, 2},   // inside "brown"
        {L"The quick brown fox.", 10, 2},   // on its first letter
        {L"The quick brown fox.", 14, 2},   // on its last letter
        {L"The quick brown fox.", 15, -1},  // the blank after it
        {L"The quick brown fox.", 9, -1},   // the blank between "quick" and "brown"
        {L"The quick brown fox.", 0, 0},    // the sentence's first character
        {L"The quick brown fox.", 19, -1},  // the full stop
        {L"The quick brown fox.", 20, -1},  // past the end
        {L"The quick brown fox.", -1, -1},  // no cursor
        {L"", 0, -1},
        {L"don't stop", 3, 0},              // the apostrophe inside a word
        {L"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u03ba\u03b1\u03b9", 7, 1},  // Greek, the second word
    };
    for (const SCursorCase& c : cases) {
        CSentenceParser p;
        p.m_nCursorPos = c.cursor;
        p.ParseWordsStart();
        p.ParseWordsNext(c.sentence);
        p.ParseWordsEnd();
        EXPECT_EQ(p.m_nCurrentWord, c.word) << testing::PrintToString(std::wstring(c.sentence)) << " at " << c.cursor;
    }
}

TEST(SentenceParser, KeepsEveryWordInTextOrder)
{
    CSentenceParser p;
    p.m_nCursorPos = 5;
    p.ParseWords(L"one, two-three  four.");
    EXPECT_EQ(p.m_asWords, (std::vector<std::wstring>{L"one", L"two", L"three", L"four"}));
    EXPECT_EQ(p.m_nCurrentWord, 1);
}

// The tokeniser never reports two words over one offset, but the rule is the receiver's: when two
// reported spans hold the cursor the later one wins.
TEST(SentenceParser, TheLastWordHoldingTheCursorWins)
{
    CSentenceParser p;
    p.m_nCursorPos = 3;
    p.GotWord(L"abcd", 0, 4);
    p.GotWord(L"cdef", 2, 4);
    p.GotWord(L"xyz", 10, 3);
    EXPECT_EQ(p.m_nCurrentWord, 1);
    ASSERT_EQ(p.m_asWords.size(), 3u);
}

}  // namespace
