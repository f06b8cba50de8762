// The corpus document's flags, its cached statistics and their texts in the corpus file.
#include <gtest/gtest.h>

#include <vector>

#include "corpus/base/corpusdocument.h"
#include "Shared/corpus/corpus.h"

namespace {

// Checks the corpus document's state without any window: when the dirty signal is sent, how the
// statistics cache behaves while loading and closing, and how counters turn into texts and back.
// The signal's values are gathered in a list that grows from step to step, so each expected list
// holds everything told so far.
TEST(CorpusDocumentFlags, SetDirtyTellsOnlyChangesAndSetCorpusNothing)
{
    CCorpusDocument doc;
    std::vector<bool> told;
    doc.sigDirtyChanged.Connect([&](bool d) { told.push_back(d); });
    struct Step
    {
        bool value;
        std::vector<bool> told;
    };
    const Step steps[] = {{false, {}}, {true, {true}}, {true, {true}}, {false, {true, false}}, {false, {true, false}}};
    for (const Step& s : steps) {
        doc.SetDirty(s.value);
        EXPECT_EQ(told, s.told);
    }
    // The document is made dirty and both phases are begun, so the flags below are false only
    // because SetCorpus reset them. The list is emptied to show that this happens silently.
    doc.SetDirty(true);
    told.clear();
    CCorpus corpus(nullptr, 0, L"Corpus");
    doc.BeginLoading();
    doc.BeginClosing();
    doc.SetCorpus(&corpus);
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.IsLoading());
    EXPECT_FALSE(doc.IsClosing());
    EXPECT_TRUE(told.empty());
    // The corpus was declared after the document and is destroyed before it, so it is detached
    // first.
    doc.SetCorpus(nullptr);
}

TEST(CorpusDocumentStats, AskingStoresZerosAndNamesCompareExactly)
{
    CCorpusDocument doc;
    zsCachedStats s;
    s.counts = {10, 2, 3, 4, 5};
    doc.SetCachedStats(L"/t/Text.txt", s);
    EXPECT_FALSE(doc.GetCachedStats(L"/t/text.txt").HasStats());
    // The unknown name now has an all-zero record: removing it finds one.
    EXPECT_EQ(doc.RemoveCachedStats(L"/t/text.txt"), 1u);
    EXPECT_EQ(doc.RemoveCachedStats(L"/t/text.txt"), 0u);
    EXPECT_TRUE(doc.GetCachedStats(L"/t/Text.txt") == s);

    doc.BeginLoading();
    // While loading, a removal finds nothing to remove and the record stays.
    EXPECT_EQ(doc.RemoveCachedStats(L"/t/Text.txt"), 0u);
    doc.SetCachedStats(L"/t/Text.txt", s);
    doc.EndLoading();
    EXPECT_TRUE(doc.GetCachedStats(L"/t/Text.txt") == s);
    doc.BeginClosing();
    EXPECT_TRUE(doc.GetCachedStats(L"/t/Text.txt") == s);
    doc.EndClosing();
    // The record could still be read between BeginClosing and EndClosing; afterwards it is gone.
    EXPECT_EQ(doc.RemoveCachedStats(L"/t/Text.txt"), 0u);
}

TEST(CorpusDocumentStats, CounterTextsReadForgivinglyAndWriteUnsigned)
{
    struct Case
    {
        const wchar_t* text;
        uint64_t value;
    };
    const Case cases[] = {
        {L"", 0},
        {L"x", 0},
        {L"-1", 0},
        {L"+5", 0},
        {L" 7", 0},
        {L"12a", 0},
        {L"123456789012345678901", 0},   // 21 digits: beyond 64 bits
        {L"18446744073709551616", 0},    // 2^64
        {L"18446744073709551615", UINT64_MAX},
        {L"0", 0},
        {L"0042", 42},
    };
    for (const Case& c : cases) {
        // The text under test stands at positions 1 and 4 between valid numbers, so a bad one must
        // not disturb its neighbours. The null pointer reads as 0.
        const zsCachedStats s = zCachedStatsFromTexts({L"1", c.text, nullptr, L"3", c.text});
        EXPECT_EQ(s.counts[0], 1u) << c.text;
        EXPECT_EQ(s.counts[1], c.value) << c.text;
        EXPECT_EQ(s.counts[2], 0u) << c.text;
        EXPECT_EQ(s.counts[3], 3u) << c.text;
        EXPECT_EQ(s.counts[4], c.value) << c.text;
    }
    zsCachedStats big;
    big.counts = {UINT64_MAX, 0, 1ull << 40, 7, 65536};
    const auto texts = zCachedStatsToTexts(big);
    EXPECT_EQ(texts[0], L"18446744073709551615");
    EXPECT_EQ(texts[2], L"1099511627776");
    EXPECT_TRUE(zCachedStatsFromTexts({texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(),
                                       texts[4].c_str()}) == big);
}

}  // namespace
