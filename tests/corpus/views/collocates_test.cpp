// Collocates: the words beside the matches counted per position and ranked.
#include "corpus/views/collocates.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns pairs of left and right context into the nearest words on each side, counts them per
// position and checks the ranking. Positions -1 to -3 lie before the match and 1 to 3 after it,
// with 1 and -1 next to it. Results does the splitting that Count expects to be done already;
// AddTo and RankFrom do the counting and ranking as separate steps, so one set of counts can be
// ranked with several limits. The remaining tests cover calls without a search and a count that is
// cancelled.
std::vector<zsCollocateWords> Results(const std::vector<std::pair<std::wstring, std::wstring>>& contexts)
{
    std::vector<zsCollocateWords> out;
    for (const auto& [left, right] : contexts)
        out.push_back(zCollocateWordsOf(left, right));
    return out;
}

using Ranked = std::vector<zsCollocate>;

TEST(Collocates, WordsAreTheTokensNearestTheMatchLowerCased)
{
    // Index 0 is the word next to the match and higher indexes lead away from it, so the left side
    // is read backwards. Only white space separates words: the comma stays on "time," and the
    // hyphen does not split. Lower case applies beyond ASCII too.
    const zsCollocateWords w = zCollocateWordsOf(L"Once upon a TIME, the", L" Über-Straße ran\tfar away");
    EXPECT_EQ(w.before[0], L"the");
    EXPECT_EQ(w.before[1], L"time,");
    EXPECT_EQ(w.before[2], L"a");
    EXPECT_EQ(w.after[0], L"über-straße");
    EXPECT_EQ(w.after[1], L"ran");
    EXPECT_EQ(w.after[2], L"far");
    const zsCollocateWords hebrew = zCollocateWordsOf(L"", L"שלום עולם");
    // A side with too few words gives empty strings, and these are counted like words.
    EXPECT_EQ(hebrew.before[0], L"");
    EXPECT_EQ(hebrew.after[1], L"עולם");
}

TEST(Collocates, PositionsCountAndRankTheirWords)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::wstring, std::wstring>> contexts;
        bool multiWord;
        int position;
        Ranked ranked;
    };
    // Code order here goes by UTF-16 units: U+1D11E is the pair D834 DD1E, and D834 is below FB01,
    // so it ranks first although its code point is larger. With multi-word on, positions 1 and -1
    // also count the runs of two and three words that start at the match, written in reading
    // order; the other positions keep single words.
    const Case cases[] = {
        {"one word before: the empty word at B2", {{L"house", L""}, {L"a house", L""}}, false, -2,
         {{L"", 1}, {L"a", 1}}},
        {"and at B3", {{L"house", L""}, {L"a house", L""}}, false, -3, {{L"", 2}}},
        {"case folded into one", {{L"House", L""}, {L"HOUSE", L""}, {L"house", L""}}, false, -1, {{L"house", 3}}},
        {"ties in code order, higher counts first",
         {{L"banana", L""}, {L"apple", L""}, {L"cherry", L""}, {L"cherry", L""}}, false, -1,
         {{L"cherry", 2}, {L"apple", 1}, {L"banana", 1}}},
        {"non-BMP sorts before U+E000 in code order", {{L"\uFB01", L""}, {L"\U0001D11E", L""}}, false, -1,
         {{L"\U0001D11E", 1}, {L"\uFB01", 1}}},
        {"multi-word on, three words before", {{L"the old house", L""}}, true, -1,
         {{L"house", 1}, {L"old house", 1}, {L"the old house", 1}}},
        {"multi-word on, one word before", {{L"house", L""}}, true, -1, {{L"house", 1}}},
        {"multi-word off", {{L"the old house", L""}}, false, -1, {{L"house", 1}}},
        {"multi-word after, in reading order", {{L"", L"stood there alone"}}, true, 1,
         {{L"stood", 1}, {L"stood there", 1}, {L"stood there alone", 1}}},
        {"multi-word only at position 1", {{L"the old house", L""}}, true, -2, {{L"old", 1}}},
        {"after the match", {{L"", L"x Y z"}, {L"", L"x y"}}, false, 2, {{L"y", 2}}},
    };
    for (const Case& c : cases) {
        zcCollocates coll;
        coll.Count(Results(c.contexts), 120, c.multiWord);
        EXPECT_EQ(coll.GetRanked(c.position), c.ranked) << c.what;
    }
}

TEST(Collocates, RowsAreTheLargestPositionUpToTheLimit)
{
    std::vector<std::pair<std::wstring, std::wstring>> contexts;
    // The left words all differ and the right word is always the same, so position -1 has 500
    // entries and position 1 has one.
    for (int i = 0; i < 500; ++i)
        contexts.push_back({L"w" + std::to_wstring(i), L"same"});
    zcCollocates coll;
    EXPECT_EQ(coll.GetRowLimit(), 100u);
    coll.Count(Results(contexts), 120, true);
    EXPECT_EQ(coll.GetNumRows(), 120u);
    EXPECT_EQ(coll.GetRanked(-1).size(), 500u);  // the limit cuts rows, not the list
    EXPECT_EQ(coll.GetCollocate(0, 1), L"same");
    // Position 1 has no second entry, so its cells below the first row are empty, not an error.
    EXPECT_EQ(coll.GetCollocate(1, 1), L"");
    EXPECT_EQ(coll.GetCollocate(0, -1), L"w0");
    EXPECT_EQ(coll.GetCollocate(2, -1), L"w10");  // w0, w1, w10, ... in code order
    // 0 is the match itself and the others lie beyond three words; all of them read as empty.
    for (int position : {0, 4, -4, 100})
        EXPECT_EQ(coll.GetCollocate(0, position), L"") << position;

    // Thirty contexts give 30 different left words, fewer than the limit of 120, so the list
    // decides the number of rows.
    contexts.resize(30);
    coll.Count(Results(contexts), 120, true);
    EXPECT_EQ(coll.GetNumRows(), 30u);
    coll.ClearCollocates();
    EXPECT_EQ(coll.GetNumRows(), 0u);
    // Clearing also puts the limit back to its default of 100.
    EXPECT_EQ(coll.GetRowLimit(), 100u);
}

// The results tab ranks only the rows it shows: for every limit those are the first rows of the
// whole ranking, where equal counts straddle the limit and two- and three-word collocates share
// counts with single words.
TEST(Collocates, RankingOnlyTheShownRowsGivesTheFirstRowsOfTheWholeRanking)
{
    const std::vector<std::pair<std::wstring, std::wstring>> contexts = {
        {L"the old house", L"stood there alone"}, {L"an old house", L"stood there"}, {L"old house", L"Stood"},
        {L"the old barn", L"fell there alone"},   {L"zebra", L"\U0001D11E x"},     {L"\uFB01 house", L"\uFB01"},
        {L"", L""},                                {L"a b c", L"c b a"},             {L"c b a", L"a b c"},
    };
    zCollocateCounts counts;
    for (const auto& [left, right] : contexts)
        zcCollocates::AddTo(counts, zCollocateWordsOf(left, right), true);
    zcCollocates whole;
    // The same counts are ranked again for each limit below, so ranking must leave them unchanged.
    whole.RankFrom(counts, 120);
    // At position -1 "house" counts 4, "old house" 3 and the rest 1 each, so a limit of 3 already
    // cuts through a tie. A partial ranking has to break ties exactly as the full one does.
    for (unsigned limit = 1; limit <= 20; ++limit) {
        zcCollocates shown;
        shown.RankFrom(counts, limit, true);
        for (int position : {-3, -2, -1, 1, 2, 3}) {
            const Ranked& all = whole.GetRanked(position);
            // A limit can exceed the length of a list; the minimum keeps the end iterator inside
            // it.
            const Ranked first(all.begin(), all.begin() + std::min<size_t>(limit, all.size()));
            EXPECT_EQ(shown.GetRanked(position), first) << "limit " << limit << ", position " << position;
        }
    }
    EXPECT_EQ(whole.GetRanked(-1).front(), (zsCollocate{L"house", 4}));
    EXPECT_EQ(whole.GetRanked(1).front(), (zsCollocate{L"stood", 3}));
}

TEST(Collocates, NothingHappensWithoutCollocatesOrSearch)
{
    zcCollocates coll;
    // The limit of 7 differs from the 120 passed below, so an update that went ahead would show.
    coll.Count(Results({{L"a", L"b"}}), 7, false);
    zUpdateCollocatesFromSearch(&coll, nullptr, 120, true);
    zUpdateCollocatesFromSearch(nullptr, nullptr, 120, true);
    EXPECT_EQ(coll.GetRowLimit(), 7u);
    EXPECT_EQ(coll.GetCollocate(0, -1), L"a");
}

}  // namespace

TEST(Collocates, ARecountStartsOnlyWithASearch)
{
    zcCollocatesRecount recount;
    zcCollocates collocates;
    EXPECT_FALSE(recount.Start(nullptr, 120, true));
    EXPECT_FALSE(recount.IsBusy());
    EXPECT_FALSE(recount.TakeResult(collocates));
    // Cancelling while nothing runs is allowed and leaves the recount idle.
    recount.Cancel();
    EXPECT_FALSE(recount.IsBusy());
}

// A count stopped early leaves nothing counted.
TEST(Collocates, ACancelledCountLeavesThePositionsEmpty)
{
    std::vector<std::pair<std::wstring, std::wstring>> contexts(10000, {L"the old house", L"stood there"});
    const std::vector<zsCollocateWords> words = Results(contexts);
    // The flag is set before the count starts, so the outcome does not depend on timing.
    std::atomic<bool> cancel{true};
    zcCollocates collocates;
    collocates.Count(words, 50, true, &cancel);
    EXPECT_EQ(collocates.GetNumRows(), 0u);
    // The new row limit is taken over even when the count is cancelled.
    EXPECT_EQ(collocates.GetRowLimit(), 50u);
    cancel = false;
    collocates.Count(words, 50, true, &cancel);
    // Each context adds one to all three runs, so they tie at 10,000 and stand in code order.
    EXPECT_EQ(collocates.GetRanked(-1), (Ranked{{L"house", 10000}, {L"old house", 10000}, {L"the old house", 10000}}));
}
