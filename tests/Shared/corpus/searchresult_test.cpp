// The sorted list of corpus results: runs of results joined at once land where single inserts
// would put them, equal results in the order found.
#include "Shared/corpus/searchresult.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A result of one of 18 keys, most of them alike in their first 16 bytes: nearly every result
// equals many others.
zsCorpusResult MakeTied(std::mt19937& rng, int sequence)
{
    static const char* words[] = {"a", "housekeeping-long-word", "housekeeping-long-wore"};
    zsCorpusSortValues v;
    v.bFolded = true;
    v.asValues[0] = words[rng() % 3];
    v.asValues[5] = words[rng() % 3];
    v.asValues[1] = rng() % 2 ? "tree" : "";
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

TEST(CorpusSortedResults, FoundRunsJoinInTheOrderOfAStableSortOfEveryResult)
{
    // Runs made as the search's workers make them (chunks sorted one by one and appended, some
    // results left out as the sampling leaves them), joined in batches: the list is every joined
    // result stably sorted by its key, whatever the sizes.
    struct Case
    {
        size_t held;                                // inserted one by one first
        std::vector<std::vector<size_t>> batches;  // per batch, the chunk sizes of each of its runs
        int leaveOut;                               // every leaveOut-th result does not join (0: none)
    };
    const Case cases[] = {
        {0, {{1000}}, 0},
        {0, {{300, 0, 700, 1}, {2}}, 0},
        {2000, {{40, 40, 40, 40}}, 0},
        {600, {{5000}, {1}, {600, 600}}, 3},
        {1, {{1, 1, 1}, {900, 2000}}, 2},
        // Joins large enough to be made in parts side by side.
        {100000, {{30000, 25000, 20000}}, 0},
        {70000, {{70000}, {66000, 1}}, 4},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(unsigned(c.held * 13 + c.batches.size() + c.leaveOut));
        zcSortedResults list(kOrder, nullptr);
        std::vector<std::pair<std::string, int32_t>> joined;  // key and number, in the order found
        int sequence = 0;
        for (size_t i = 0; i < c.held; ++i, ++sequence) {
            zsCorpusResult r = MakeTied(rng, sequence);
            joined.emplace_back(r.sSortKey, r.nSequence);
            list.Insert(std::move(r));
        }
        for (const std::vector<size_t>& batch : c.batches) {
            std::vector<zsCorpusRun> runs;
            for (size_t runSize : batch) {
                zsCorpusRun run;
                // A run of up to three chunks: sorted one by one, then appended.
                const size_t parts = 1 + size_t(rng() % 3);
                for (size_t part = 0; part < parts; ++part) {
                    zsCorpusRun chunk;
                    chunk.aChunks.emplace_back();
                    for (size_t i = part * runSize / parts; i < (part + 1) * runSize / parts; ++i)
                        chunk.aChunks[0].push_back(MakeTied(rng, sequence++));
                    list.SortRun(chunk);
                    if (run.aChunks.empty())
                        run = std::move(chunk);
                    else
                        list.AppendRun(run, std::move(chunk));
                }
                if (c.leaveOut > 0)
                    run.aSorted.erase(std::remove_if(run.aSorted.begin(), run.aSorted.end(),
                                                     [&](const zsCorpusSortEntry& e) {
                                                         return e.pResult->nSequence % c.leaveOut == 0;
                                                     }),
                                      run.aSorted.end());
                for (const auto& chunk : run.aChunks)
                    for (const zsCorpusResult& r : chunk)
                        if (c.leaveOut == 0 || r.nSequence % c.leaveOut != 0)
                            joined.emplace_back(r.sSortKey, r.nSequence);
                runs.push_back(std::move(run));
            }
            zcSortedResults::zcJoin join = list.PrepareRuns(std::move(runs));
            list.Publish(join);
        }
        std::stable_sort(joined.begin(), joined.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int32_t> expected;
        for (const auto& j : joined)
            expected.push_back(j.second);
        EXPECT_EQ(Sequences(list), expected) << "held " << c.held << ", " << c.batches.size() << " batches";
    }
}
