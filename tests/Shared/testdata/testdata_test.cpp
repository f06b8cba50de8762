/*
 * Checks the random generators for words, sentences, surrogate strings and text files, and the
 * fuzz run for sort plug-ins. The output is random, so the tests check properties that must hold
 * for every draw, such as alphabet, length and word count, and use wide bounds for frequencies.
 * Tests that draw text seed the generator first; the file tests work in a folder that exists for
 * one test at a time.
 */
#include "Shared/testdata/testdata.h"

#include "quendle/sort/sortplugin.h"
#include "quendle/text/textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Used purely as a set of permitted letters, so the second y changes nothing.
const std::wstring kLatinLetters = L"bcdfghjklmnpqrstvwxyzaeiouy";
const std::wstring kGreekConsonants = L"βγδζθκλμνξπρσςτφχψ";
const std::wstring kGreekVowels = L"αεηιουω";
const std::wstring kHebrew = L"אבגדהוזחטיךכלםמןנסעףפץצקרשת";

// An empty text passes too, because there is no character outside the set; tests that need a word
// must check for emptiness themselves.
bool AllIn(const std::wstring& text, const std::wstring& set)
{
    return text.find_first_not_of(set) == std::wstring::npos;
}

TEST(TestDataWords, LettersFollowTheLanguage)
{
    zSeedTestData(7);
    struct {
        const wchar_t* language;
        std::wstring letters;
        size_t maxLength;
    } cases[] = {
        {L"", kLatinLetters, 10},
        {L"en", kLatinLetters, 10},
        {L"el", kGreekConsonants + kGreekVowels, 10},
        {L"el-GR", kGreekConsonants + kGreekVowels, 10},
        {L"he", kHebrew, 5},
        {L"heb", kHebrew, 5},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 300; ++i) {
            const std::wstring w = zGenFakeWord(c.language);
            // ASSERT stops at the first bad word, so one broken alphabet does not print 300
            // failures.
            ASSERT_TRUE(AllIn(w, c.letters));
            ASSERT_LE(w.size(), c.maxLength);
        }
}

TEST(TestDataWords, GreekAlternatesConsonantAndVowel)
{
    zSeedTestData(11);
    for (int i = 0; i < 300; ++i) {
        const std::wstring w = zGenFakeWord(L"el");
        ASSERT_FALSE(w.empty());
        // Words are built of consonant and vowel pairs: even indexes must hold a consonant, odd
        // ones a vowel, and the length is therefore even.
        ASSERT_EQ(w.size() % 2, 0u);
        for (size_t k = 0; k < w.size(); ++k)
            ASSERT_NE((k % 2 ? kGreekVowels : kGreekConsonants).find(w[k]), std::wstring::npos);
    }
}

TEST(TestDataWords, LatinWordsSometimesStartWithAVowel)
{
    zSeedTestData(3);
    int vowelStarts = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::wstring w = zGenFakeWord(L"");
        if (!w.empty() && std::wstring(L"aeiou").find(w[0]) != std::wstring::npos)
            ++vowelStarts;
    }
    // Of 1000 words, more than a tenth and fewer than three tenths must start with a vowel.
    EXPECT_GT(vowelStarts, 100);
    EXPECT_LT(vowelStarts, 300);
}

TEST(TestDataSentences, WordCountAndCapital)
{
    zSeedTestData(5);
    for (int i = 0; i < 100; ++i) {
        // Exactly four words, so three blanks; the range of two to six words below gives one to
        // five.
        const std::wstring s = zGenFakeSentence(4, 4, true, L"");
        EXPECT_EQ(std::count(s.begin(), s.end(), L' '), 3);
        ASSERT_FALSE(s.empty());
        EXPECT_TRUE(std::iswupper(static_cast<wint_t>(s[0])));
        EXPECT_NE(s.back(), L'.');
        const std::wstring r = zGenFakeSentence(2, 6, false, L"he");
        const auto spaces = std::count(r.begin(), r.end(), L' ');
        EXPECT_GE(spaces, 1);
        EXPECT_LE(spaces, 5);
        EXPECT_TRUE(AllIn(r, kHebrew + L" "));
    }
    EXPECT_EQ(zGenFakeSentence(0, 0, true, L""), L"");
    const std::wstring reversed = zGenFakeSentence(3, 1, false, L"");  // maximum below minimum
    EXPECT_EQ(std::count(reversed.begin(), reversed.end(), L' '), 2);
}

TEST(TestDataStrings, SurrogateTestString)
{
    zSeedTestData(9);
    // Each \U escape must be one wchar_t here, as the range checks below read one character at a
    // time; this needs a 32-bit wchar_t.
    const std::wstring head = L"\U0001F334 surrogate pairs (\U0001F34C\U0001F34C\U0001F34C)\U0001F4A9";
    bool sawTail = false;
    for (int i = 0; i < 200; ++i) {
        const std::wstring s = zGenSurrogatePairTestString();
        ASSERT_EQ(s.compare(0, head.size(), head), 0);
        if (s.size() > head.size()) {
            sawTail = true;
            ASSERT_EQ(s[head.size()], L' ');
            // One blank and at most five characters may follow the head.
            ASSERT_LE(s.size(), head.size() + 6);
            for (size_t k = head.size() + 1; k < s.size(); ++k) {
                ASSERT_GE(static_cast<uint32_t>(s[k]), 0x1F300u);
                ASSERT_LT(static_cast<uint32_t>(s[k]), 0x1F600u);
            }
        }
    }
    // The tail is optional, so without this the loop would also pass if no string ever had one.
    EXPECT_TRUE(sawTail);
}

class TestDataFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_Dir = std::filesystem::temp_directory_path() / ("testdata-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }
    std::filesystem::path m_Dir;
};

TEST_F(TestDataFiles, RandomFilesAreValidUtf8WithinTheLineLimit)
{
    zSeedTestData(21);
    for (int i = 0; i < 20; ++i) {
        const auto path = m_Dir / ("f" + std::to_string(i) + ".txt");
        ASSERT_TRUE(zCreateFakeRandomFile(path.wstring(), true, 30));
        std::wstring text;
        ASSERT_TRUE(zLoadFileIntoString(path.wstring(), text));
        EXPECT_EQ(text.find(L'\uFFFD'), std::wstring::npos);
        // Up to 29 sentence lines, each possibly followed by a test-string line.
        EXPECT_LE(std::count(text.begin(), text.end(), L'\n'), 58);
    }
    // With a limit of one the file may hold up to zero lines, so it must exist and be empty. Ten
    // rounds, since the line count is random.
    const auto one = m_Dir / "one.txt";
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(zCreateFakeRandomFile(one.wstring(), true, 1));
        EXPECT_EQ(std::filesystem::file_size(one), 0u);
    }
    EXPECT_FALSE(zCreateFakeRandomFile((m_Dir / "missing" / "x.txt").wstring(), false, 5));
}

class CountingSort : public zcSort {
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        // Counts the call and leaves the answer to the base class, so the fuzz run still sees a
        // real ordering. 250 calls for 250 pairs means one comparison a pair.
        ++m_nCalls;
        return zcSort::Cmp(a, b);
    }
    int m_nCalls = 0;
};

TEST(TestDataFuzz, ComparesTheRequestedNumberOfPairs)
{
    CountingSort sort;
    zSortFuzzTest(&sort, 250, false);
    EXPECT_EQ(sort.m_nCalls, 250);
    zSortFuzzTest(nullptr, 10, true);  // nothing to do, no crash
}

}  // namespace
