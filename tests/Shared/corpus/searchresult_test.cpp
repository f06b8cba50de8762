// The sorted list of corpus results: runs of results joined at once land where single inserts
// would put them, equal results in the order found.
#include "Shared/corpus/searchresult.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

const std::vector<int32_t> kOrder = {0, 5, 1, 9, 2, 3, 4, 6, 7, 8};

// A result whose key is made of few words, so that many keys are equal and many share their
// first 16 bytes (the prefix the list compares first) and differ only after them.
zsCorpusResult Make(std::mt19937& rng, int sequence)
{
    static const char* words[] = {"house", "housekeeping-long-word", "tree", "a", ""};
    zsCorpusSortValues v;
    v.bFolded = true;
    for (std::string& s : v.asValues)
        s = words[rng() % 5];
    zsCorpusResult r;
    r.nSequence = sequence;
    r.sSortKey = zMakeCorpusSortKey(v, kOrder);
    return r;
}

std::vector<int32_t> Sequences(const zcSortedResults& list)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < list.Size(); ++i)
        out.push_back(list.At(i)->nSequence);
    return out;
}

} // namespace

TEST(CorpusSortedResults, RunsJoinWhereSingleInsertsWouldPutThem)
{
    struct Case
    {
        size_t held;              // results inserted one by one first
        std::vector<size_t> runs;  // then these runs, each sorted, joined at once
    };
    const Case cases[] = {
        {0, {1}},                  // a run into an empty list
        {0, {3000}},               // one long run: blocks made from it alone
        {5000, {10}},              // a few among many: inserted one by one
        {5000, {2000}},            // merged into every block
        {700, {1, 0, 400, 3, 2500}},  // several runs of a batch, an empty one among them
        {1, {600, 600, 600}},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(unsigned(c.held * 31 + c.runs.size()));
        zcSortedResults single(kOrder, nullptr), joined(kOrder, nullptr);
        int sequence = 0;
        for (size_t i = 0; i < c.held; ++i, ++sequence) {
            zsCorpusResult r = Make(rng, sequence);
            single.Insert(r);
            joined.Insert(std::move(r));
        }
        std::vector<std::vector<zsCorpusResult>> runs;
        for (size_t n : c.runs) {
            std::vector<zsCorpusResult> run;
            for (size_t i = 0; i < n; ++i, ++sequence) {
                run.push_back(Make(rng, sequence));
                single.Insert(run.back());
            }
            std::vector<zsCorpusResult> sorted = run;
            std::stable_sort(sorted.begin(), sorted.end(), [](const zsCorpusResult& a, const zsCorpusResult& b) {
                return a.sSortKey < b.sSortKey;
            });
            // The order the search's workers sort their matches by is the same stable order.
            std::vector<int32_t> bySort, byKey;
            for (const zsCorpusResult& r : sorted)
                bySort.push_back(r.nSequence);
            for (uint32_t k : zCorpusSortedOrderByKey(run))
                byKey.push_back(run[k].nSequence);
            EXPECT_EQ(byKey, bySort);
            runs.push_back(std::move(sorted));
        }
        joined.InsertRuns(std::move(runs));
        ASSERT_EQ(joined.Size(), single.Size());
        EXPECT_EQ(Sequences(joined), Sequences(single)) << "held " << c.held << ", " << c.runs.size() << " runs";
        // Still one list after the join: a later single insert goes where it belongs.
        zsCorpusResult last = Make(rng, sequence);
        single.Insert(last);
        joined.Insert(std::move(last));
        EXPECT_EQ(Sequences(joined), Sequences(single));
    }
}

TEST(CorpusSortedResults, APreparedJoinChangesNothingReadersSeeUntilItIsPublished)
{
    // The list is read while a join is made for it: it shows what it held, at the same records,
    // until the join is published; then it is the list single inserts make.
    struct Case
    {
        size_t held;
        std::vector<size_t> runs;
    };
    const Case cases[] = {{0, {700}}, {3000, {5}}, {3000, {4000, 1}}, {513, {1, 1, 1}}};
    for (const Case& c : cases) {
        std::mt19937 rng(unsigned(c.held + 7 * c.runs.size()));
        zcSortedResults single(kOrder, nullptr), joined(kOrder, nullptr);
        int sequence = 0;
        for (size_t i = 0; i < c.held; ++i, ++sequence) {
            zsCorpusResult r = Make(rng, sequence);
            single.Insert(r);
            joined.Insert(std::move(r));
        }
        std::vector<std::vector<zsCorpusResult>> runs;
        for (size_t n : c.runs) {
            std::vector<zsCorpusResult>& run = runs.emplace_back();
            for (size_t i = 0; i < n; ++i, ++sequence) {
                run.push_back(Make(rng, sequence));
                single.Insert(run.back());
            }
            joined.SortRun(run);
        }
        const std::vector<int32_t> before = Sequences(joined);
        std::vector<const zsCorpusResult*> records;
        for (size_t i = 0; i < joined.Size(); ++i)
            records.push_back(joined.At(i));
        zcSortedResults::zcJoin join = joined.PrepareRuns(std::move(runs));
        EXPECT_EQ(joined.Size(), c.held);
        EXPECT_EQ(Sequences(joined), before);
        for (size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(joined.At(i), records[i]) << "row " << i;
        joined.Publish(join);
        EXPECT_EQ(Sequences(joined), Sequences(single)) << "held " << c.held;
        // The records held before are still where they were, now among the new ones.
        std::set<const zsCorpusResult*> now;
        for (size_t i = 0; i < joined.Size(); ++i)
            now.insert(joined.At(i));
        for (const zsCorpusResult* r : records)
            EXPECT_TRUE(now.count(r));
    }
}
