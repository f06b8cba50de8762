// The corpus word list: counting every text, the order of the list, its file, and the corpora that
// give none.
#include "corpus_env.h"

#include "Shared/corpus/wordlist.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/path.h"

namespace {

// A progress display that answers "go on" a number of times, then "cancel"; it asks for an
// update `asks` times (a real one asks at most every 100 ms), then no more.
class CountingProgress : public zcProgress
{
public:
    explicit CountingProgress(int allowed = 1 << 30, int asks = 1 << 30) : m_nAllowed(allowed), m_nAsks(asks) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override { ++m_nInits; }
    bool Update(int, const std::wstring&) override { return m_nUpdates++ < m_nAllowed; }
    bool ShouldUpdate() override { return m_bDue && m_nAsks-- > 0; }
    int m_nAllowed, m_nAsks, m_nInits = 0, m_nUpdates = 0;
    bool m_bDue = true;  ///< what ShouldUpdate answers while asks are left
};

zcWordCounter::Counts Counts(std::initializer_list<std::pair<const std::wstring, uint64_t>> l)
{
    return zcWordCounter::Counts(l);
}

} // namespace

TEST(CorpusWordlist, HigherCountsComeFirstAndTiesGoInUTF16Order)
{
    zWordlist list;
    ASSERT_TRUE(zConvertToSortedWordlist(Counts({{L"a", 1}, {L"b", 2}, {L"c", 2}, {L"d", 5}}), list, nullptr, 2));
    EXPECT_EQ(list, (zWordlist{{L"d", 5}, {L"b", 2}, {L"c", 2}}));

    // U+10000 is D800 DC00 in UTF-16, before U+FF21; by code point it would come after.
    ASSERT_TRUE(zConvertToSortedWordlist(Counts({{L"\uFF21x", 3}, {L"\U00010000x", 3}, {L"Zebra", 3}, {L"apple", 3}}),
                                         list, nullptr, 1));
    EXPECT_EQ(list, (zWordlist{{L"Zebra", 3}, {L"apple", 3}, {L"\U00010000x", 3}, {L"\uFF21x", 3}}));

    // Counts beyond 32 bits stay whole.
    ASSERT_TRUE(zConvertToSortedWordlist(Counts({{L"many", 5000000000ull}, {L"few", 3}}), list, nullptr, 4));
    EXPECT_EQ(list, (zWordlist{{L"many", 5000000000ull}}));
}

TEST(CorpusWordlist, AnEmptyCountGivesAnEmptyListAndACancelGivesNone)
{
    zWordlist list{{L"old", 1}};
    EXPECT_TRUE(zConvertToSortedWordlist({}, list, nullptr, 1));
    EXPECT_TRUE(list.empty());

    CountingProgress progress(1);
    list = {{L"old", 1}};
    EXPECT_FALSE(zConvertToSortedWordlist(Counts({{L"a", 1}, {L"b", 1}, {L"c", 1}}), list, &progress, 1));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(progress.m_nInits, 1);
}

// Each update redraws the program's dialog: a sort of many words updates it only when the display
// asks (it did 10,000 times whatever the display's pace, which held the corpus program's word
// list for many seconds).
TEST(CorpusWordlist, SortingUpdatesTheDisplayOnlyWhenItAsks)
{
    zcWordCounter::Counts counts;
    for (int i = 0; i < 50000; ++i)
        counts.emplace(L"w" + std::to_wstring(i), uint64_t(i % 7 + 1));
    CountingProgress progress(1 << 30, 1);
    zWordlist list;
    ASSERT_TRUE(zConvertToSortedWordlist(counts, list, &progress, 1));
    EXPECT_EQ(progress.m_nUpdates, 1);
    ASSERT_EQ(list.size(), counts.size());
    EXPECT_EQ(list.front(), (zsWordlistEntry{L"w1000", 7}));
    EXPECT_EQ(list.back(), (zsWordlistEntry{L"w9996", 1}));
}

TEST_F(CorpusEnvTest, AWordlistCountsEveryTextOfTheCorpus)
{
    CCorpus corpus(nullptr, 0, L"c");
    corpus.AddText(W(Write(m_data / "a.txt", "The house, the HOUSE.\nwell-known don't 42\n")), L"a", L"", false);
    // Another encoding and a word of the last line without a line end.
    corpus.AddText(W(Write(m_data / "b.txt", "\xEF\xBB\xBFthe house \xC3\xA9t\xC3\xA9")), L"b", L"", false);
    zWordlist list{{L"stale", 9}};
    CountingProgress progress;
    ASSERT_TRUE(zGenerateWordlist(&corpus, list, 1, &progress));
    EXPECT_EQ(list, (zWordlist{{L"house", 2}, {L"the", 2}, {L"42", 1}, {L"HOUSE", 1}, {L"The", 1}, {L"don't", 1},
                               {L"well-known", 1}, {L"\u00E9t\u00E9", 1}}));
    ASSERT_TRUE(zGenerateWordlist(&corpus, list, 2, nullptr));
    EXPECT_EQ(list, (zWordlist{{L"house", 2}, {L"the", 2}}));
}

TEST_F(CorpusEnvTest, NoCorpusNoTextsOrOnlyMissingFilesGiveNoWordlist)
{
    zWordlist list{{L"stale", 1}};
    CountingProgress progress;
    EXPECT_FALSE(zGenerateWordlist(nullptr, list, 1, &progress));
    EXPECT_TRUE(list.empty());
    CCorpus empty(nullptr, 0, L"c");
    list = {{L"stale", 1}};
    EXPECT_FALSE(zGenerateWordlist(&empty, list, 1, &progress));
    EXPECT_TRUE(list.empty());
    // No dialog at all for these.
    EXPECT_EQ(progress.m_nInits, 0);

    CCorpus missing(nullptr, 0, L"c");
    const auto path = Write(m_data / "gone.txt", "words here\n");
    ASSERT_NE(missing.AddText(W(path), L"gone", L"", false), nullptr);
    std::filesystem::remove(path);
    list = {{L"stale", 1}};
    EXPECT_FALSE(zGenerateWordlist(&missing, list, 1, nullptr));
    EXPECT_TRUE(list.empty());
}

TEST_F(CorpusEnvTest, ACancelWhileCountingGivesNoWordlist)
{
    CCorpus corpus(nullptr, 0, L"c");
    std::string body;
    for (int i = 0; i < 5000; ++i)
        body += "line " + std::to_string(i) + "\n";
    corpus.AddText(W(Write(m_data / "a.txt", body)), L"a", L"", false);
    zWordlist list;
    CountingProgress progress(2);
    EXPECT_FALSE(zGenerateWordlist(&corpus, list, 1, &progress));
    EXPECT_TRUE(list.empty());
    // The text was let go of: nothing holds it open.
    EXPECT_FALSE(corpus.IsTextInUse(corpus.GetText(0)->GetHandle()));
}

TEST_F(CorpusEnvTest, ALongListIsSortedWithRedrawsOnlyWhenTheDisplayIsDue)
{
    // Ten thousand distinct words: a redraw per word or per ten-thousandth of the list would be as
    // many redraws as words.
    CCorpus corpus(nullptr, 0, L"c");
    std::string body;
    zcWordCounter::Counts expected;
    for (int i = 0; i < 10000; ++i) {
        body += "w" + std::to_string(i) + " common\n";
        expected[L"w" + std::to_wstring(i)] = 1;
    }
    expected[L"common"] = 10000;
    corpus.AddText(W(Write(m_data / "a.txt", body)), L"a", L"", false);
    zWordlist reference;
    ASSERT_TRUE(zConvertToSortedWordlist(expected, reference, nullptr, 1));

    CountingProgress notDue;
    notDue.m_bDue = false;
    zWordlist list;
    ASSERT_TRUE(zGenerateWordlist(&corpus, list, 1, &notDue));
    EXPECT_EQ(notDue.m_nUpdates, 0) << "updates while the display was not due";
    EXPECT_EQ(list, reference) << "the same list, in the same order, as from the sorted counts";
    zWordlist sorted;
    ASSERT_TRUE(zConvertToSortedWordlist(expected, sorted, &notDue, 1));
    EXPECT_EQ(notDue.m_nUpdates, 0);
    EXPECT_EQ(sorted, reference);

    // A display that is due still learns of the sorting and may cancel it.
    CountingProgress cancels(0);
    EXPECT_FALSE(zConvertToSortedWordlist(expected, sorted, &cancels, 1));
    EXPECT_TRUE(sorted.empty());
    EXPECT_EQ(cancels.m_nUpdates, 1);
}

TEST_F(CorpusEnvTest, TheWordlistFileIsOneWordCommaCountLinePerWordAndReplacedWhole)
{
    const std::wstring path = W(m_data / "list.txt");
    const zWordlist list{{L"a,b", 5000000000ull}, {L"\u00E9t\u00E9", 2}, {L"\U00010330", 1}};
    ASSERT_TRUE(zSaveWordlist(list, path));
    std::string bytes;
    ASSERT_TRUE(zReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, "a,b,5000000000\n\xC3\xA9t\xC3\xA9,2\n\xF0\x90\x8C\xB0,1\n");

    ASSERT_TRUE(zSaveWordlist({}, path));
    ASSERT_TRUE(zReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, "");

    // A folder that does not exist: false, and nothing written.
    EXPECT_FALSE(zSaveWordlist(list, W(m_data / "no" / "such" / "list.txt")));
    EXPECT_FALSE(std::filesystem::exists(m_data / "no"));
}
