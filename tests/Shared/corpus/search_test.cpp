// Corpus searches: the cache of searches, pause, cancel, limits, sampling, warnings and teardown.
#include "corpus_env.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "Shared/corpus/configure.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/options/options.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/strings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Waits up to limit for cond; true when it came.
template <typename Cond>
bool WaitFor(Cond cond, std::chrono::milliseconds limit = std::chrono::milliseconds(60000))
{
    // The deadline is fixed once, so time spent inside cond counts against limit. A steady clock
    // is used because a change of the system time must not shorten or stretch the wait.
    const auto until = Clock::now() + limit;
    while (!cond()) {
        // The time is looked at after cond has failed, so a condition that is already true passes
        // even with a limit of zero, and cond gets one more try after the last sleep.
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The option store behind zGetOptions() outlives a single test, so the fixture writes known values
// before each one. A test that needs another limit, step or flag sets it after SetUp and before it
// starts its search.
class CorpusSearchTest : public CorpusEnvTest
{
protected:
    void SetUp() override
    {
        CorpusEnvTest::SetUp();
        zRegisterCorpusSearchProperties();
        // The limit lies above the match counts of the small corpora, and step 1 keeps each match,
        // so row counts can be worked out from texts * lines.
        SetOption(L"MaxResults", 10000);
        SetOption(L"SampleEveryNthResult", 1);
        // A test that turns the cache off stores that setting: the others start from the default.
        zGetOptions()->SetInt(L"/Settings", L"MaxCorpusCachedResults", 20);
        zGetOptions()->SetBool(L"/Corpus/Search", L"CaseSensitive", false);
        zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", true);
    }
    static void SetOption(const wchar_t* key, int value) { zGetOptions()->SetInt(L"/Corpus/Search", key, value); }
    // texts files of lines "w<n> house <n>" (the nth house of the text), lines lines each.
    void AddTexts(CCorpus& corpus, int texts, int lines)
    {
        for (int t = 0; t < texts; ++t) {
            std::string body;
            // For t = 1 and i = 2 the line is "w1 house 2": the word before the match names the
            // text, the word after it the line, both from 0. A search for "house" thus has texts *
            // lines matches, one for "w1" has lines.
            for (int i = 0; i < lines; ++i)
                body += "w" + std::to_string(t) + " house " + std::to_string(i) + "\n";
            corpus.AddText(W(Write(m_data / ("t" + std::to_string(t) + ".txt"), body)), L"T" + std::to_wstring(t), L"",
                           false);
        }
    }
    // A null search counts as not finished, so waiting on a failed lookup runs into the time limit
    // instead of dereferencing null. A paused search still counts as running and is not finished
    // either.
    static bool Finished(CCorpusSearch* s) { return s && !s->IsRunning(); }
};

} // namespace

TEST_F(CorpusSearchTest, AnEmptyQueryStartsNothing)
{
    CCorpus corpus(nullptr, 0, L"c");
    // The corpus has a text, so it is the empty query and not an empty corpus that keeps the
    // search from starting.
    AddTexts(corpus, 1, 10);
    // The id 0 stands for "no search"; started searches get other ids.
    EXPECT_EQ(corpus.Search(L""), 0);
    EXPECT_EQ(corpus.GetNumSearches(), 0u);
    EXPECT_EQ(corpus.GetCurrentSearch(), nullptr);
}

TEST_F(CorpusSearchTest, ResultsAreEveryMatchSortedWithTheirContexts)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 3, 50);
    const int id = corpus.Search(L"house");
    CCorpusSearch* s = corpus.GetSearchByID(id);
    // Rows join while the search runs, so the exact count is checked only once it is over.
    ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
    ASSERT_EQ(s->GetNumberRows(), 150u);
    zsCorpusResult prev, r;
    for (size_t row = 0; row < 150; ++row) {
        ASSERT_TRUE(s->GetResult(row, r));
        EXPECT_EQ(r.GetMatch(), L"house");
        if (row > 0) {
            // Neighbours may compare equal, so the test asks for "after or equal" and not for a
            // strict order.
            EXPECT_TRUE(zCorpusResultAfterOrEqual(r, prev, corpus.GetSortOrder(), nullptr));
            // Without a section language the order rests on this key string. With one the string
            // stays empty and pSortValues is used, as the section language test below checks.
            EXPECT_FALSE(r.sSortKey.empty());
        }
        prev = r;
    }
    // Sort key 5 (the next word) first after the match: "0" of every text, then "1", ...
    ASSERT_TRUE(s->GetResult(0, r));
    EXPECT_EQ(r.GetRight().substr(0, 3), L" 0 ");
    EXPECT_EQ(r.GetLeft(), L" w0 ") << "the first line: its blank and the word before";
    // Valid rows are 0 to 149; the row one past the end is refused.
    EXPECT_FALSE(s->GetResult(150, r));
    EXPECT_TRUE(corpus.ProcessSearchMessages());
    EXPECT_FALSE(corpus.ProcessSearchMessages()) << "the flag is cleared";
    // A finished search leaves the progress at its maximum, which is how a view can tell that
    // nothing remains.
    EXPECT_EQ(corpus.GetSearchProgressPos(), corpus.GetSearchProgressMax());
}

TEST_F(CorpusSearchTest, EqualSearchesShareOneWorkerUnderTwoIds)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 2, 20);
    const int first = corpus.Search(L"house");
    // Same query, same options: the cached search is found again, yet the caller gets an id of its
    // own. Both ids lead to the same object.
    const int second = corpus.Search(L"house");
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(corpus.GetSearchByID(first), corpus.GetSearchByID(second));
    EXPECT_EQ(corpus.GetNumSearches(), 1u);
    // Listing by index goes over searches, not ids: the shared search appears once, under its
    // first id, and an index past the end gives 0.
    EXPECT_EQ(corpus.GetSearchIDByIndex(0), first);
    EXPECT_EQ(corpus.GetSearchIDByIndex(1), 0);
    // The options belong to what makes two searches equal, so changing one between two calls with
    // the same query must give a second search.
    zGetOptions()->SetBool(L"/Corpus/Search", L"CaseSensitive", true);
    const int third = corpus.Search(L"house");
    EXPECT_NE(corpus.GetSearchByID(third), corpus.GetSearchByID(first)) << "other options, another search";
}

TEST_F(CorpusSearchTest, AFullCacheEvictsTheOldestSearchAndIdleCollectionDeletesIt)
{
    // Declared before the corpus and so destroyed after it: the slot below holds a reference to
    // this vector and could still be called while the corpus is torn down.
    std::vector<int> removed;
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 2, 20);
    // Room for two searches: "house" and "w0" fit, and "w1" pushes out the oldest, "house".
    corpus.SetMaxCachedResults(2);
    corpus.m_SigSearchRemoved.Connect([&](int id) { removed.push_back(id); });
    const int a = corpus.Search(L"house");
    corpus.Search(L"w0");
    EXPECT_TRUE(removed.empty());
    corpus.Search(L"w1");
    // No idle call has been made yet, so the removal is told from within Search itself.
    EXPECT_EQ(removed, (std::vector<int>{a}));
    EXPECT_EQ(corpus.GetNumSearches(), 2u);
    EXPECT_EQ(corpus.GetSearchByID(a), nullptr);
    // Eviction takes the search out of the list and its id out of use, but the object waits among
    // the cancelled ones until ProcessIdle deletes it. That may take several calls, hence the
    // loop.
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 1u);
    EXPECT_TRUE(WaitFor([&] {
        corpus.ProcessIdle();
        return corpus.GetNumCancelledSearches() == 0;
    }));
    // SetMaxCachedResults also stores the number in the options, which is why SetUp has to put 20
    // back.
    EXPECT_EQ(zGetOptions()->GetInt(L"/Settings", L"MaxCorpusCachedResults", 20), 2);
}

TEST_F(CorpusSearchTest, WithoutACacheEverySearchRunsOnAndNoneIsEvicted)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 2, 20);
    // A cache size of 0 turns off both sharing and eviction: the four queries give four searches,
    // although the first two are equal.
    corpus.SetMaxCachedResults(0);
    std::vector<int> ids;
    for (const wchar_t* q : {L"house", L"house", L"w0", L"w1"})
        ids.push_back(corpus.Search(q));
    EXPECT_EQ(corpus.GetNumSearches(), 4u);
    EXPECT_NE(corpus.GetSearchByID(ids[0]), corpus.GetSearchByID(ids[1]));
    for (int id : ids)
        ASSERT_TRUE(WaitFor([&] { return Finished(corpus.GetSearchByID(id)); }));
    // "house" is on all 2 * 20 lines, "w1" on the 20 lines of the second text.
    EXPECT_EQ(corpus.GetSearchByID(ids[0])->GetNumberRows(), 40u);
    EXPECT_EQ(corpus.GetSearchByID(ids[3])->GetNumberRows(), 20u);
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 0u);
}

TEST_F(CorpusSearchTest, ALimitWithASampleStepKeepsTheThirdToTheThirtiethMatch)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 1, 100);
    // The limit counts the results kept, not the matches seen: with step 3 the matches 3, 6, ...
    // 30 are kept, which makes 10. A limit applied before the step would leave just 3.
    SetOption(L"MaxResults", 10);
    SetOption(L"SampleEveryNthResult", 3);
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"house"));
    ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
    ASSERT_EQ(s->GetNumberRows(), 10u);
    // A set, since the rows come in sort order and not in the order of the lines. Ten rows and ten
    // different wanted values also rule out a doubled line.
    std::set<std::wstring> lines;
    zsCorpusResult r;
    for (size_t row = 0; row < 10; ++row) {
        ASSERT_TRUE(s->GetResult(row, r));
        lines.insert(zGetNthWord(r.GetRight(), 1));
    }
    std::set<std::wstring> want;
    // n = 3 gives line "2" and n = 30 gives line "29", as the lines are numbered from 0.
    for (int n = 3; n <= 30; n += 3)
        want.insert(std::to_wstring(n - 1));  // the nth match is on line n - 1
    EXPECT_EQ(lines, want);
}

TEST_F(CorpusSearchTest, ACachedSearchIsNotReusedWhenTheSampleStepOrLimitChanged)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 1, 100);
    CCorpusSearch* all = corpus.GetSearchByID(corpus.Search(L"house"));
    ASSERT_TRUE(WaitFor([&] { return Finished(all); }));
    ASSERT_EQ(all->GetNumberRows(), 100u);
    // Of 100 matches every 4th is kept, which makes 25. Reusing the first search would show 100
    // rows instead.
    SetOption(L"SampleEveryNthResult", 4);
    CCorpusSearch* sampled = corpus.GetSearchByID(corpus.Search(L"house"));
    ASSERT_NE(sampled, all) << "the cached search kept every match";
    ASSERT_TRUE(WaitFor([&] { return Finished(sampled); }));
    EXPECT_EQ(sampled->GetNumberRows(), 25u);
    // Step 4 stays in force, so the limit of 10 is reached at the 40th match.
    SetOption(L"MaxResults", 10);
    CCorpusSearch* limited = corpus.GetSearchByID(corpus.Search(L"house"));
    ASSERT_NE(limited, sampled) << "the cached search kept its old limit";
    ASSERT_TRUE(WaitFor([&] { return Finished(limited); }));
    EXPECT_EQ(limited->GetNumberRows(), 10u);
    // Step 4 and limit 10000 are again the options of the second search. It is still cached, since
    // three searches are well below the 20 allowed, so the same object comes back.
    SetOption(L"MaxResults", 10000);
    EXPECT_EQ(corpus.GetSearchByID(corpus.Search(L"house")), sampled) << "the same options find the same search";
}

TEST_F(CorpusSearchTest, TextsSearchedSideBySideGiveTheResultsOfOneTextAfterTheOther)
{
    // Texts of very different lengths (so that workers finish out of order) and an unreadable one
    // in the middle: the numbers, the order of equal results, the sampling, the limit and the
    // warnings are those of reading text after text.
    CCorpus corpus(nullptr, 0, L"c");
    std::vector<int> lines;
    for (int t = 0; t < 24; ++t) {
        // Texts 0, 5, 10, 15 and 20 get 3000 lines, the others 1 to 7. In all there are 15070
        // matches.
        lines.push_back(t % 5 == 0 ? 3000 : 1 + t % 7);
        std::string body;
        for (int i = 0; i < lines.back(); ++i)
            body += "house " + std::to_string(i % 4) + "\n";  // many equal results across texts
        corpus.AddText(W(Write(m_data / ("t" + std::to_string(t) + ".txt"), body)), L"T" + std::to_wstring(t), L"",
                       false);
        // The missing file follows text 12 and so has index 13; the texts made from t = 13 on sit
        // one index higher than their t.
        if (t == 12)
            corpus.AddText(W(m_data / "gone.txt"), L"gone", L"", false);
    }
    // A result names its text by handle. The map turns that into the position in the corpus, which
    // the expected list uses.
    std::map<zHANDLE, size_t> textOf;
    for (size_t i = 0; i < corpus.GetNumTexts(); ++i)
        textOf[corpus.GetText(i)->GetHandle()] = i;
    struct Run
    {
        int limit, step;
    };
    // The first two runs stay below their limit (15070 and 2152 results). The third fills its 500
    // results at match 1500, inside the first text. The fourth ends with the first match of the
    // second text, just past a text boundary.
    for (const Run run : {Run{100000, 1}, Run{100000, 7}, Run{500, 3}, Run{3001, 1}}) {
        SetOption(L"MaxResults", run.limit);
        SetOption(L"SampleEveryNthResult", run.step);
        corpus.ClearSearches();
        CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"house"));
        ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
        // The matches in text order, as one text after the other gives them; every step-th joins.
        std::vector<std::pair<size_t, int>> found;  // text, line
        // k runs on across texts, so sampling does not start afresh in each. With step 7, text 0
        // ends at match 3000 and text 1 at 3002; the next one kept is 3003 = 7 * 429, the first
        // line of text 2.
        for (size_t t = 0, k = 0; t < corpus.GetNumTexts(); ++t) {
            // The unreadable text adds no matches, and past index 13 the lookup goes back by one
            // because lines has no entry for it.
            const int n = t == 13 ? 0 : lines[t > 13 ? t - 1 : t];
            for (int i = 0; i < n; ++i)
                if (++k % size_t(run.step) == 0 && found.size() < size_t(run.limit))
                    found.emplace_back(t, i);
        }
        ASSERT_EQ(s->GetNumberRows(), found.size()) << run.limit << "/" << run.step;
        std::vector<zsCorpusResult> rows(found.size());
        std::vector<bool> seen(found.size(), false);
        for (size_t row = 0; row < rows.size(); ++row) {
            ASSERT_TRUE(s->GetResult(row, rows[row]));
            const zsCorpusResult& r = rows[row];
            // The sequence numbers must be exactly 0 to size - 1, each used once. The range checks
            // also guard the index into seen.
            ASSERT_GE(r.nSequence, 0);
            ASSERT_LT(size_t(r.nSequence), found.size());
            EXPECT_FALSE(seen[size_t(r.nSequence)]);
            seen[size_t(r.nSequence)] = true;
            // The nth result joined is the nth match kept in text order.
            EXPECT_EQ(textOf[r.hText], found[size_t(r.nSequence)].first) << "row " << row;
            if (row > 0) {
                ASSERT_TRUE(zCorpusResultAfterOrEqual(r, rows[row - 1], corpus.GetSortOrder(), nullptr));
                // The row is known not to sort before the previous one. If the reverse holds too,
                // the two are equal, and then the one found first must come first.
                if (zCorpusResultAfterOrEqual(rows[row - 1], r, corpus.GetSortOrder(), nullptr)) {
                    EXPECT_LT(rows[row - 1].nSequence, r.nSequence) << "equal results in the order found, row " << row;
                }
            }
        }
        // The search's own warnings (the corpus tells a missing file only once).
        const std::vector<std::wstring> shown = s->TakeWarnings();
        // A warning is due only if the search got as far as index 13: its last match lies beyond
        // it, or the limit was not filled. The runs with limits 500 and 3001 end in texts 0 and 1
        // and must stay silent about the missing file.
        const bool reachedGone = found.empty() || found.back().first > 13 || size_t(run.limit) > found.size();
        EXPECT_EQ(shown.size(), reachedGone ? 1u : 0u) << run.limit << "/" << run.step;
    }
}

TEST_F(CorpusSearchTest, AReadWhileResultsJoinSeesTheSortedResultsOfTheFirstMatches)
{
    // A view reads while the workers join their results: each read (under one hold of the lock)
    // sees every result it counts, sorted, and they are the first matches found (numbers 0 to
    // count - 1), neither some of a join nor a list mid-way through one.
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 120, 1500);
    // Above the 120 * 1500 = 180000 matches, so the limit does not end the search while it is
    // being read.
    SetOption(L"MaxResults", 1000000);
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"house"));
    ASSERT_NE(s, nullptr);
    size_t reads = 0, growing = 0, last = 0;
    std::string failure;
    auto check = [&] {
        size_t counted = 0, visited = 0;
        std::vector<char> seen;
        const zsCorpusResult* previous = nullptr;
        zsCorpusResult held;
        // The count comes before the first result, so seen has its size before it is indexed.
        s->VisitResults([&](size_t count) { counted = count, seen.assign(count, 0); },
                        [&](const zsCorpusResult& r) {
                            ++visited;
                            // After a failure the remaining results are still counted but no
                            // longer checked.
                            if (!failure.empty())
                                return;
                            // The sign is tested first, because a negative number turned into
                            // size_t would become a huge one.
                            if (r.nSequence < 0 || size_t(r.nSequence) >= counted || seen[size_t(r.nSequence)])
                                failure = "result number " + std::to_string(r.nSequence) + " of " + std::to_string(counted);
                            else
                                seen[size_t(r.nSequence)] = 1;
                            // Comparing the key strings is enough here, since this corpus has no
                            // section language and its keys are filled.
                            if (previous && r.sSortKey < previous->sSortKey)
                                failure = "unsorted at row " + std::to_string(visited - 1);
                            // The result is copied, so the comparison with the next one does not
                            // depend on how long the visited reference stays valid.
                            held = r;
                            previous = &held;
                        });
        if (failure.empty() && visited != counted)
            failure = std::to_string(visited) + " visited of " + std::to_string(counted);
        // Counts the reads that saw more results than the read before. A single read after the end
        // would give 1, so the check for more than 1 below shows that some reads fell into the
        // running search.
        growing += counted > last;
        last = counted;
        ++reads;
    };
    while (!Finished(s) && failure.empty())
        check();
    // The last read in the loop may have come before the last join. One more after the end must
    // see the full count.
    check();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(last, 120u * 1500u);
    EXPECT_GT(growing, 1u) << reads << " reads";
}

TEST_F(CorpusSearchTest, AnInvalidExpressionLeavesOneWarningAndNoResults)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 3, 10);
    // The expression does not compile, which would be so for each of the three texts. The search
    // is to tell it once, not once per text.
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"hou(se"));
    ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
    std::vector<std::wstring> shown;
    corpus.ProcessSearchMessages(&shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"missing closing parenthesis"), std::wstring::npos) << zToUTF8(shown[0]);
    EXPECT_EQ(s->GetNumberRows(), 0u);
    // A text that cannot be read is told and the others searched.
    corpus.AddText(W(m_data / "gone.txt"), L"gone", L"", false);
    // A text added later is part of the next search. "w1" is on the 10 lines of one readable text,
    // so the missing file must not stop the others from being read.
    s = corpus.GetSearchByID(corpus.Search(L"w1"));
    ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
    shown.clear();
    corpus.ProcessSearchMessages(&shown);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"File does not exist: " + W(m_data / "gone.txt")}));
    EXPECT_EQ(s->GetNumberRows(), 10u);
}

// A missing text file is told once, not again by every later search, the many tabs of searches
// each reading the corpus; once it is back and then gone again it is told again.
TEST_F(CorpusSearchTest, AMissingFileIsToldOnceUntilItIsBackAndGoneAgain)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 2, 10);
    const fs::path gone = m_data / "gone.txt", other = m_data / "other.txt";
    corpus.AddText(W(gone), L"gone", L"", false);
    corpus.AddText(W(other), L"other", L"", false);
    // Runs one query to its end and returns its warnings. They are sorted because the two files
    // may be told in either order. EXPECT_TRUE is used since ASSERT_TRUE cannot stand in a
    // function that returns a value.
    auto warnings = [&](const wchar_t* query) {
        CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(query));
        EXPECT_TRUE(WaitFor([&] { return Finished(s); })) << zToUTF8(query);
        std::vector<std::wstring> shown;
        corpus.ProcessSearchMessages(&shown);
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    const std::wstring toldGone = L"File does not exist: " + W(gone), toldOther = L"File does not exist: " + W(other);
    EXPECT_EQ(warnings(L"w1"), (std::vector<std::wstring>{toldGone, toldOther}));
    EXPECT_EQ(warnings(L"w2"), std::vector<std::wstring>{}) << "told already";
    EXPECT_EQ(warnings(L"w1"), std::vector<std::wstring>{});
    // The search for "back" reads the file successfully, which ends its "told already" state. It
    // has to be a new query, as a cached one would not read the texts again.
    Write(gone, "w1 back\n");
    EXPECT_EQ(warnings(L"back"), std::vector<std::wstring>{});
    fs::remove(gone);
    // The other file has been missing all along and is not told again; the state is kept per file.
    EXPECT_EQ(warnings(L"w3"), (std::vector<std::wstring>{toldGone})) << "gone again after it was back";
    EXPECT_EQ(warnings(L"w4"), std::vector<std::wstring>{});
}

// How soon a pause or a cancel takes effect is the machine's: the check is that they do.
TEST_F(CorpusSearchTest, APausedSearchAddsNothingAndACancelEndsIt)
{
    CCorpus corpus(nullptr, 0, L"c");
    // 60 * 20000 gives 1200000 matches, meant to keep the search busy long enough to be paused in
    // the middle. The limit below lies far above that.
    AddTexts(corpus, 60, 20000);
    SetOption(L"MaxResults", 100000000);
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"house"));
    ASSERT_TRUE(WaitFor([&] { return s->GetNumberRows() > 1000; }));
    corpus.StopCurrentSearch();
    EXPECT_TRUE(s->IsPaused());
    // Workers may still join what they had at hand when the pause came. The count is taken after
    // this time to settle, and from then on it must stand still.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t rows = s->GetNumberRows();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s->GetNumberRows(), rows) << "paused";
    // A paused search still counts as running. Had it ended before the pause, the unchanged row
    // count would prove nothing.
    ASSERT_TRUE(s->IsRunning()) << "the search must still be running for this check";
    corpus.StartCurrentSearch();
    ASSERT_TRUE(WaitFor([&] { return s->GetNumberRows() > rows; }));
    corpus.StopCurrentSearch();
    corpus.ClearSearches();
    // The cancel has to reach workers that are held by the pause. Using s here is allowed because
    // ClearSearches does not delete the search; ProcessIdle does, once it is over.
    EXPECT_TRUE(WaitFor([&] { return !s->IsRunning(); })) << "a paused search cancelled";
    corpus.ProcessIdle();
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 0u);
}

#ifdef __linux__
namespace {

// Linux keeps one directory per thread of the process in /proc/self/task, and directory_iterator
// skips "." and "..", so the entries counted are the threads.
size_t ProcessThreads()
{
    return size_t(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

} // namespace

// A search started where the process may use one core (taskset, a container's CPU set) runs one
// worker beside its own thread, not one per core of the machine.
TEST_F(CorpusSearchTest, ASearchStartedOnOneCoreRunsOneWorker)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 60, 20000);
    SetOption(L"MaxResults", 100000000);
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    CPU_ZERO(&one);
    // The core is taken from those the process may use now. Core 0 need not be among them, and
    // asking for a core outside the set would fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    // With pid 0 the mask applies to the calling thread, and threads it creates inherit it. Thus
    // the search starts under the one-core mask.
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const size_t before = ProcessThreads();
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"house"));
    // The test's own thread gets its cores back at once, before any check can leave the test, so
    // later tests are not held to one core.
    sched_setaffinity(0, sizeof(all), &all);
    ASSERT_TRUE(WaitFor([&] { return s->GetNumberRows() > 1000; }));
    // Pausing keeps the search and its worker alive while the threads are counted.
    corpus.StopCurrentSearch();
    ASSERT_TRUE(s->IsRunning()) << "the search must still be running for this check";
    // The search's own thread and one worker (a text reader of the corpus may come and go).
    EXPECT_LE(ProcessThreads() - before, 3u);
    corpus.ClearSearches();
    EXPECT_TRUE(WaitFor([&] { return !s->IsRunning(); }));
    corpus.ProcessIdle();
}
#endif

// How soon it returns is measured by the search bench (BM_PauseCancelDestroy).
TEST_F(CorpusSearchTest, DestroyWithARunningSearchReturns)
{
    // Held by pointer, so the destructor runs at reset() inside the test. Coming back from it is
    // the check itself: a destructor stuck on its workers would hang here.
    auto corpus = std::make_unique<CCorpus>(nullptr, 0, L"c");
    AddTexts(*corpus, 60, 20000);
    SetOption(L"MaxResults", 100000000);
    CCorpusSearch* s = corpus->GetSearchByID(corpus->Search(L"house"));
    ASSERT_TRUE(WaitFor([&] { return s->GetNumberRows() > 1000; }));
    ASSERT_TRUE(s->IsRunning());
    corpus.reset();
}

TEST_F(CorpusSearchTest, ARunawayExpressionEndsTheSearchWithAWarning)
{
    CCorpus corpus(nullptr, 0, L"c");
    // The "!" keeps "$" from matching after the 40 letters, so a backtracking matcher would have
    // 2^39 ways to divide them among the groups before it could give up.
    corpus.AddText(W(Write(m_data / "a.txt", "house\n" + std::string(40, 'a') + "!\n")), L"runaway", L"", false);
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", false);
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"(a+)+$"));
    ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
    std::vector<std::wstring> shown;
    corpus.ProcessSearchMessages(&shown);
    // The warning starts with the title given to AddText, not with the path, and the search ends
    // as finished instead of hanging.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"runaway: The search expression is too complex"}));
}

TEST_F(CorpusSearchTest, ATaggedTextIsSearchedWithTheTagPatternAndItsResultsLoseTheTags)
{
    CCorpus corpus(nullptr, 0, L"c");
    corpus.AddText(W(Write(m_data / "tagged.pos", "ntate_N o_SC tsamaya_V+eng\nntatenyana_N ntate_N_PROP\n")),
                   L"tagged", L"", false);
    corpus.AddText(W(Write(m_data / "plain.txt", "ntate o tsamaya\n")), L"plain", L"", false);
    // The entry handed over with the query stands for its term tree, and the move gives up the
    // test's ownership of it. Its presence also sets this search apart from the plain one at the
    // end of the test.
    auto term = std::make_unique<zcEntry>();
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"ntate", std::move(term)));
    ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
    // A multiset, so that the order of the rows does not matter but a doubled result would show.
    std::multiset<std::wstring> found;
    zsCorpusResult r;
    for (size_t row = 0; row < s->GetNumberRows(); ++row) {
        ASSERT_TRUE(s->GetResult(row, r));
        found.insert(r.GetMatch() + L"|" + r.GetLeft() + L"|" + r.GetRight() + L"|" + r.GetSource());
    }
    const std::wstring tagged = W(m_data / "tagged.pos"), plain = W(m_data / "plain.txt");
    // "ntate_N" and "ntate_N_PROP" are found, while "ntatenyana_N" is not, as the word has to
    // match whole. The contexts show no tags, and the line feed between the two tagged lines reads
    // as a blank.
    EXPECT_EQ(found, (std::multiset<std::wstring>{L"ntate| | o tsamaya ntatenyana ntate|" + tagged,
                                                  L"ntate| ntate o tsamaya ntatenyana ||" + tagged,
                                                  L"ntate| | o tsamaya|" + plain}));
    // The same query without a term tree is another search.
    EXPECT_NE(corpus.GetSearchByID(corpus.Search(L"ntate")), s);
}

TEST_F(CorpusSearchTest, WithASectionLanguageResultsAreOrderedByItsComparison)
{
    // Declared before the corpus, which is given a pointer to it, so the language outlives its use
    // there.
    zcLanguage language;  // no sort method of its own: code points, so "B" before "a"
    CCorpus corpus(nullptr, 0, L"c");
    corpus.SetLanguage(&language);
    corpus.AddText(W(Write(m_data / "t.txt", "house a\nhouse B\nhouse b\nhouse A\n")), L"t", L"", false);
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"house"));
    ASSERT_TRUE(WaitFor([&] { return Finished(s); }));
    std::vector<std::wstring> next;
    zsCorpusResult r;
    for (size_t row = 0; row < s->GetNumberRows(); ++row) {
        ASSERT_TRUE(s->GetResult(row, r));
        // With a language set, the results carry comparison values instead of the key string.
        EXPECT_TRUE(r.sSortKey.empty());
        ASSERT_NE(r.pSortValues, nullptr);
        next.push_back(zGetNthWord(r.GetRight(), 1));
    }
    // The code points are A = 65, B = 66, a = 97 and b = 98.
    EXPECT_EQ(next, (std::vector<std::wstring>{L"A", L"B", L"a", L"b"}));
}

TEST_F(CorpusSearchTest, ACachedSearchCanBeMadeCurrentAgainAndItsDeletionIsTold)
{
    // The list and its slot stand outside the inner block, so they still record what the corpus
    // deletes when it ends.
    std::vector<CCorpusSearch*> deleted;
    const zcSignalHandle watch = g_SigCorpusSearchDestroyed.Connect([&](CCorpusSearch* s) { deleted.push_back(s); });
    {
        CCorpus corpus(nullptr, 0, L"c");
        AddTexts(corpus, 2, 20);
        const int first = corpus.Search(L"house");
        const int second = corpus.Search(L"w0");
        CCorpusSearch* a = corpus.GetSearchByID(first);
        // Starting a search makes it the current one.
        EXPECT_EQ(corpus.GetCurrentSearch(), corpus.GetSearchByID(second));
        EXPECT_TRUE(corpus.SetCurrentSearch(first));
        EXPECT_EQ(corpus.GetCurrentSearch(), a);
        // Made current, the search must not be left paused, or the wait below would run to its
        // limit.
        EXPECT_FALSE(a->IsPaused());
        // An unknown id is refused and leaves the current search as it was.
        EXPECT_FALSE(corpus.SetCurrentSearch(12345));
        EXPECT_EQ(corpus.GetCurrentSearch(), a);
        ASSERT_TRUE(WaitFor([&] { return Finished(a); }));
        EXPECT_EQ(a->GetNumberRows(), 40u);
        corpus.ClearSearch(first);
        // Clearing the current search leaves none; the other cached one does not take its place.
        EXPECT_EQ(corpus.GetCurrentSearch(), nullptr);
        corpus.ProcessIdle();
        EXPECT_EQ(deleted, (std::vector<CCorpusSearch*>{a}));
    }
    EXPECT_EQ(deleted.size(), 2u) << "the corpus's end deletes the other";
    // The signal is global and the slot refers to a local vector, so the slot must go before the
    // test returns.
    g_SigCorpusSearchDestroyed.Disconnect(watch);
}

TEST_F(CorpusSearchTest, AfterAKeyMoveEverySearchIsResortedAndARunningOneRunsOn)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 3, 50);
    CCorpusSearch* done = corpus.GetSearchByID(corpus.Search(L"house"));
    // This search has to be over before the second corpus is made, since AddTexts then writes
    // t0.txt to t2.txt anew in the same directory.
    ASSERT_TRUE(WaitFor([&] { return Finished(done); }));
    // A long search kept running (paused) while the order changes.
    CCorpus big(nullptr, 0, L"big");
    AddTexts(big, 60, 20000);
    SetOption(L"MaxResults", 100000000);
    const int runningId = big.Search(L"house");
    ASSERT_TRUE(WaitFor([&] { return big.GetSearchByID(runningId)->GetNumberRows() > 100; }));
    big.StopCurrentSearch();
    ASSERT_TRUE(big.GetSearchByID(runningId)->IsRunning());

    // The source key (9, at index 3 of the default order) moved up to index 1, before the next word.
    for (CCorpus* c : {&corpus, &big}) {
        // Each call moves the key by one place and returns its new index: 3 to 2, then 2 to 1. The
        // order is changed in place; the results follow when the searches are re-sorted.
        ASSERT_EQ(zMoveCorpusSortKey(c->GetSortOrder(), 3, true), 2);
        ASSERT_EQ(zMoveCorpusSortKey(c->GetSortOrder(), 2, true), 1);
    }
    EXPECT_EQ(zResortCorpusSearches(corpus), 0u);
    zsCorpusResult prev, r;
    for (size_t row = 0; row < 150; ++row) {
        ASSERT_TRUE(done->GetResult(row, r));
        // The match is the same in all rows, so the source now decides: rows 0 to 49 are from
        // t0.txt, 50 to 99 from t1.txt and 100 to 149 from t2.txt.
        EXPECT_EQ(r.GetSource(), W(m_data / ("t" + std::to_string(row / 50) + ".txt"))) << row;
        if (row > 0)
            EXPECT_TRUE(zCorpusResultAfterOrEqual(r, prev, corpus.GetSortOrder(), nullptr)) << row;
        prev = r;
    }
    CCorpusSearch* running = big.GetSearchByID(runningId);
    EXPECT_EQ(zResortCorpusSearches(big), 0u) << "a running search takes the new order and is kept";
    // The same object under the same id: the re-sort must not restart the search or lose what it
    // has found.
    ASSERT_EQ(big.GetSearchByID(runningId), running);
    EXPECT_TRUE(running->IsRunning() && running->IsPaused()) << "a paused search stays paused";

    // Moved back while it runs unpaused: it is re-sorted and runs on.
    const size_t before = running->GetNumberRows();
    running->Start();
    // As long as the whole search may take: under a loaded sanitizer run twenty thousand results took over ten seconds.
    ASSERT_TRUE(WaitFor([&] { return running->GetNumberRows() > before + 20000; }, std::chrono::milliseconds(120000)));
    // If the search had ended by now, the second re-sort would not meet a running one. The upper
    // bound is the full count of 1200000.
    ASSERT_TRUE(running->IsRunning() && running->GetNumberRows() < 60u * 20000u) << "still running";
    // One place down, from 1 to 2, puts the next word ahead of the source again, so results sorted
    // by the earlier order must really move.
    ASSERT_EQ(zMoveCorpusSortKey(big.GetSortOrder(), 1, false), 2);
    EXPECT_EQ(zResortCorpusSearches(big), 0u);
    EXPECT_FALSE(running->IsPaused()) << "a search running before the re-sort runs after it";
    ASSERT_TRUE(WaitFor([&] { return Finished(running); }, std::chrono::milliseconds(120000)));
    size_t count = 0, unsorted = 0;
    std::optional<zsCorpusResult> last;
    running->VisitResults([&](size_t n) { count = n; },
                          [&](const zsCorpusResult& held) {
                              // Compared by keys made now: a stale key would agree with its place.
                              zsCorpusResult r = held;
                              zRekeyCorpusResult(r, big.GetSortOrder());
                              // last is empty for the first row, which has nothing to be compared
                              // with.
                              if (last && !zCorpusResultAfterOrEqual(r, *last, big.GetSortOrder(), nullptr))
                                  ++unsorted;
                              last = std::move(r);
                          });
    EXPECT_EQ(count, 60u * 20000u) << "no result lost or doubled by the re-sorts";
    EXPECT_EQ(unsorted, 0u) << "the results found before and after the re-sorts are in the new order";
}
