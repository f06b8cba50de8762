// The corpus panel's logic: results shown while the search runs, pause and resume, sampling and the
// searches it clears, the automatic search of a lemma, copied rows and usage examples of rows.
#include "corpus_env.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "Shared/corpus/lemmaquery.h"
#include "Shared/corpus/resultcells.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/corpus/searchpanel.h"
#include "Shared/options/options.h"
#include "quendle/model/node.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Cond>
bool WaitFor(Cond cond, std::chrono::milliseconds limit = std::chrono::milliseconds(120000))
{
    const auto until = Clock::now() + limit;
    while (!cond()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records the examples it is given; each gets a node of its own.
class RecordingTarget : public zcCorpusExampleTarget
{
public:
    zcNode* AddCorpusExample(const std::wstring& sentence, const std::wstring& source) override
    {
        m_aAdded.push_back({sentence, source});
        if (sentence.find(L"refused") != std::wstring::npos)
            return nullptr;
        m_aNodes.push_back(std::make_unique<zcText>());
        return m_aNodes.back().get();
    }
    void SelectCorpusExample(zcNode* node) override { m_aSelected.push_back(node); }
    std::vector<std::pair<std::wstring, std::wstring>> m_aAdded;
    std::vector<std::unique_ptr<zcText>> m_aNodes;
    std::vector<zcNode*> m_aSelected;
};

class CorpusPanelTest : public CorpusEnvTest
{
protected:
    void SetUp() override
    {
        CorpusEnvTest::SetUp();
        zRegisterCorpusSearchProperties();
        zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
        zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
    }
    // texts files of lines lines each; every every-th line is "Line <i> of the house <t>. More text".
    void AddTexts(CCorpus& corpus, int texts, int lines, int every = 1)
    {
        for (int t = 0; t < texts; ++t) {
            std::string body;
            for (int i = 0; i < lines; ++i)
                body += "Line " + std::to_string(i) + (i % every == 0 ? " of the house " : " of the barn ") +
                        std::to_string(t) + ". More text\n";
            corpus.AddText(W(Write(m_data / ("text" + std::to_string(t) + ".txt"), body)), L"", L"", false);
        }
    }
    static bool Finished(CCorpusPanelLogic& p) { return p.GetCurrentSearch() && !p.GetCurrentSearch()->IsRunning(); }
};

} // namespace

TEST_F(CorpusPanelTest, RowsArriveWhileTheSearchRunsAndPauseHoldsThem)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 40, 50000, 50);
    CCorpusPanelLogic panel(&corpus, nullptr);
    EXPECT_FALSE(panel.StartSearch(L"", 1));
    EXPECT_EQ(corpus.GetNumSearches(), 0u);
    ASSERT_TRUE(panel.StartSearch(L"house", 1));
    CCorpusSearch* search = panel.GetCurrentSearch();
    ASSERT_NE(search, nullptr);
    // The timer sees rows and a progress below its end before the search is over.
    ASSERT_TRUE(WaitFor([&] { return panel.TakeResultsChanged() && search->GetNumberRows() > 0; }));
    EXPECT_TRUE(panel.TogglePause());
    EXPECT_TRUE(panel.IsPaused());
    EXPECT_TRUE(search->IsPaused());
    const CCorpusPanelLogic::zsProgress during = panel.GetProgress();
    EXPECT_TRUE(during.bKnown);
    EXPECT_TRUE(during.bShow) << during.nPos << "/" << during.nMax;
    EXPECT_LT(search->GetNumberRows(), 40000u);
    EXPECT_FALSE(panel.TogglePause());
    EXPECT_FALSE(search->IsPaused());
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    EXPECT_EQ(search->GetNumberRows(), 40000u);
    const CCorpusPanelLogic::zsProgress after = panel.GetProgress();
    EXPECT_TRUE(after.bKnown);
    EXPECT_FALSE(after.bShow);
}

// A search that finds nothing still replaces the lines of the one before it in the view.
TEST_F(CorpusPanelTest, ASearchWithoutHitsTellsTheViewToShowIt)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 4, 20);
    CCorpusPanelLogic panel(&corpus, nullptr);
    ASSERT_TRUE(panel.StartSearch(L"house", 1));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    EXPECT_TRUE(panel.TakeResultsChanged());
    ASSERT_TRUE(panel.StartSearch(L"zebra", 1));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    EXPECT_EQ(panel.GetCurrentSearch()->GetNumberRows(), 0u);
    EXPECT_TRUE(panel.TakeResultsChanged());
}

// A search that ends early (an expression that does not compile stops it in the first text) is
// over: the panel hides its progress and Pause like any finished search.
TEST_F(CorpusPanelTest, ASearchStoppedByAnExpressionErrorShowsNoProgress)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 12, 20);
    CCorpusPanelLogic panel(&corpus, nullptr);
    ASSERT_TRUE(panel.StartSearch(L"(unclosed", 1));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    EXPECT_EQ(panel.GetCurrentSearch()->GetNumberRows(), 0u);
    std::vector<std::wstring> warnings;
    panel.TakeResultsChanged(&warnings);
    EXPECT_FALSE(warnings.empty());
    const CCorpusPanelLogic::zsProgress after = panel.GetProgress();
    EXPECT_TRUE(after.bKnown);
    EXPECT_FALSE(after.bShow) << after.nPos << "/" << after.nMax;
}

// What the end hook saw of the search it was called for: a view it wakes must find the search
// over (a view that finds it still running waits for its next tick).
std::atomic<CCorpusSearch*> g_pEnding{nullptr};
std::atomic<int> g_nEndCalls{0}, g_nEndedOver{0};
std::atomic<uint64_t> g_nCountAtHook{0};
void RecordSearchEnd()
{
    ++g_nEndCalls;
    g_nCountAtHook = zCorpusSearchesEnded();
    CCorpusSearch* s = g_pEnding.load();
    if (s && !s->IsRunning() && s->GetProgressPos() == s->GetProgressMax())
        ++g_nEndedOver;
}

TEST_F(CorpusPanelTest, EverySearchThatEndsCallsTheEndHookOnceWithTheSearchOver)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 12, 20);
    zSetCorpusSearchEndedHook(&RecordSearchEnd);
    // Hits, none, and an expression error that stops the search in its first text.
    for (const wchar_t* query : {L"house", L"zzzqqq", L"(unclosed"}) {
        SCOPED_TRACE(zToUTF8(query));
        g_nEndCalls = 0;
        g_nEndedOver = 0;
        const uint64_t before = zCorpusSearchesEnded();
        CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(query));
        ASSERT_NE(s, nullptr);
        g_pEnding = s;
        ASSERT_TRUE(WaitFor([&] { return !s->IsRunning() && g_nEndCalls.load() > 0; }));
        EXPECT_EQ(g_nEndCalls.load(), 1);
        EXPECT_EQ(g_nEndedOver.load(), 1);
        EXPECT_EQ(zCorpusSearchesEnded(), before + 1);
        EXPECT_EQ(g_nCountAtHook.load(), before + 1);
        g_pEnding = nullptr;
        corpus.ClearSearches();
        corpus.ProcessIdle();
    }
    zSetCorpusSearchEndedHook(nullptr);
}

TEST_F(CorpusPanelTest, ANewSampleStepClearsTheSearchesAndTheNextSearchKeepsEveryNth)
{
    CCorpus corpus(nullptr, 0, L"c");
    AddTexts(corpus, 2, 30);
    CCorpusPanelLogic panel(&corpus, nullptr);
    ASSERT_TRUE(panel.StartSearch(L"house", 1));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    ASSERT_EQ(panel.GetCurrentSearch()->GetNumberRows(), 60u);
    // The grid learns of the search's end through the signal: it lets go before the search goes.
    CCorpusSearch* shown = panel.GetCurrentSearch();
    bool told = false;
    const auto slot = g_SigCorpusSearchDestroyed.Connect([&](CCorpusSearch* s) { told = told || s == shown; });
    panel.ChangeSample(3);
    EXPECT_EQ(panel.GetCurrentSearch(), nullptr);
    EXPECT_EQ(corpus.GetNumSearches(), 0u);
    EXPECT_EQ(zGetCorpusSampleStep(), 3);
    ASSERT_TRUE(WaitFor([&] {
        panel.ProcessIdle();
        return corpus.GetNumCancelledSearches() == 0;
    }));
    EXPECT_TRUE(told);
    g_SigCorpusSearchDestroyed.Disconnect(slot);

    ASSERT_TRUE(panel.StartSearch(L"house", 3));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    EXPECT_EQ(panel.GetCurrentSearch()->GetNumberRows(), 20u);
    // A stored step below 1 reads as 1.
    zSetCorpusSampleStep(0);
    EXPECT_EQ(zGetCorpusSampleStep(), 1);
}

TEST_F(CorpusPanelTest, TheAutomaticSearchNeedsItsSwitchAndSearchesTheLemmaLiterally)
{
    CCorpus corpus(nullptr, 0, L"c");
    corpus.AddText(W(Write(m_data / "a.txt", "happiness and sadness, C++ and CCC, unhappy, uncle\n")), L"", L"", false);
    CCorpusPanelLogic panel(&corpus, nullptr);
    EXPECT_FALSE(panel.SetSearchQuery(L"-ness", nullptr, 1));
    EXPECT_EQ(corpus.GetNumSearches(), 0u);
    panel.SetAutoSearch(true);
    EXPECT_FALSE(panel.SetSearchQuery(L"", nullptr, 1));
    const struct {
        const wchar_t* lemma;
        std::vector<std::wstring> matches;
    } cases[] = {
        {L"-ness", {L"happiness", L"sadness"}},
        {L"un-", {L"uncle", L"unhappy"}},
        {L"-", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(panel.SetSearchQuery(c.lemma, nullptr, 1));
        EXPECT_EQ(panel.GetCurrentSearch()->GetQuery(), zMakeCorpusLemmaQuery(c.lemma));
        ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
        if (c.matches.empty())
            continue;
        std::vector<std::wstring> found;
        for (size_t row = 0; row < panel.GetCurrentSearch()->GetNumberRows(); ++row)
            found.push_back(zGetCorpusSearchCellText(*panel.GetCurrentSearch(), row, 1));
        EXPECT_EQ(found, c.matches) << zToUTF8(c.lemma);
    }
    // The lemma's own characters are literal: "C++" is no expression error and finds "C++" only
    // (a whole-word search cannot end a match after "+", so this one is not whole-word).
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", false);
    ASSERT_TRUE(panel.SetSearchQuery(L"C++", nullptr, 1));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    ASSERT_EQ(panel.GetCurrentSearch()->GetNumberRows(), 1u);
    EXPECT_EQ(zGetCorpusSearchCellText(*panel.GetCurrentSearch(), 0, 1), L"C++");
    EXPECT_TRUE(panel.GetCurrentSearch()->TakeWarnings().empty());
    // Typed, the same text is searched as it stands: "-ness" is no morpheme there.
    ASSERT_TRUE(panel.StartSearch(L"-ness", 1));
    EXPECT_EQ(panel.GetCurrentSearch()->GetQuery(), L"-ness");
}

TEST_F(CorpusPanelTest, CopiedRowsAreALineFeedThenTabSeparatedCellsPerRow)
{
    CCorpus corpus(nullptr, 0, L"c");
    const auto path = Write(m_data / "a.txt", "a big house here\nthe red house there\n");
    corpus.AddText(W(path), L"", L"", false);
    CCorpusPanelLogic panel(&corpus, nullptr);
    EXPECT_EQ(panel.GetCopyText({0}), L"");  // no search yet
    ASSERT_TRUE(panel.StartSearch(L"house", 1));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    ASSERT_EQ(panel.GetCurrentSearch()->GetNumberRows(), 2u);
    zsCorpusResult r0, r1;
    ASSERT_TRUE(panel.GetCurrentSearch()->GetResult(0, r0));
    ASSERT_TRUE(panel.GetCurrentSearch()->GetResult(1, r1));
    const std::wstring file = r0.GetSource();
    EXPECT_FALSE(file.empty());
    // Sorted by the word after the match: "here" before "there".
    EXPECT_EQ(panel.GetCopyText({0, 1}), L"\n" + r0.GetLeft() + L"\thouse\t" + r0.GetRight() + L"\t" + file + L"\n" +
                                             r1.GetLeft() + L"\thouse\t" + r1.GetRight() + L"\t" + file + L"\n");
    EXPECT_NE(r0.GetRight().find(L"here"), std::wstring::npos);
    EXPECT_NE(r1.GetLeft().find(L"the red"), std::wstring::npos);
    EXPECT_EQ(panel.GetCopyText({}), L"");
    EXPECT_EQ(panel.GetCopyText({7}), L"\n");
}

TEST_F(CorpusPanelTest, RowsBecomeExamplesWithTheirSentenceAndTheFileNameAsSource)
{
    CCorpus corpus(nullptr, 0, L"c");
    corpus.AddText(W(Write(m_data / "novel.txt", "It rained. The house was old. refused house. Then\n")), L"", L"",
                   false);
    CCorpusPanelLogic panel(&corpus, nullptr);
    RecordingTarget target;
    EXPECT_EQ(panel.ConvertToExamples({0}, target), 0u);  // no search
    ASSERT_TRUE(panel.StartSearch(L"house", 1));
    ASSERT_TRUE(WaitFor([&] { return Finished(panel); }));
    ASSERT_EQ(panel.GetCurrentSearch()->GetNumberRows(), 2u);
    // Row 0: "house was" ; row 1: "house. Then" (sorted by the next word).
    EXPECT_EQ(panel.ConvertToExamples({0, 1, 5}, target), 1u);
    ASSERT_EQ(target.m_aAdded.size(), 2u);
    std::vector<std::wstring> sentences{target.m_aAdded[0].first, target.m_aAdded[1].first};
    std::sort(sentences.begin(), sentences.end());
    EXPECT_EQ(sentences, (std::vector<std::wstring>{L"The house was old.", L"refused house."}));
    EXPECT_EQ(target.m_aAdded[0].second, L"novel");
    EXPECT_EQ(target.m_aAdded[1].second, L"novel");
    // The node of the row that added one is selected, once.
    ASSERT_EQ(target.m_aSelected.size(), 1u);
    EXPECT_EQ(target.m_aSelected[0], target.m_aNodes.back().get());
}

TEST_F(CorpusEnvTest, AResortKeepsEqualResultsInTheirOrder)
{
    // Results that differ only in the word before the match: sorted by the match (all equal) they
    // keep the order they were found in; sorted by the word before they change places.
    zcSortedResults results({0}, nullptr);
    const char* befores[] = {"delta", "alpha", "charlie", "bravo", "alpha"};
    int n = 0;
    for (const char* b : befores) {
        zsCorpusResult r;
        r.sWindow = std::string(b) + " house x";
        r.nMatchOffset = uint32_t(std::strlen(b) + 1);
        r.nMatchLength = 5;
        r.nSequence = n++;
        r.pSourceKey = std::make_shared<const std::string>("src");
        ASSERT_TRUE(zMakeFoldedCorpusSortKey(r.sWindow, r.nMatchOffset, r.nMatchLength, *r.pSourceKey, {0}, r.sSortKey));
        results.Insert(std::move(r));
    }
    auto sequences = [&] {
        std::vector<int> out;
        for (size_t i = 0; i < results.Size(); ++i)
            out.push_back(results.At(i)->nSequence);
        return out;
    };
    EXPECT_EQ(sequences(), (std::vector<int>{0, 1, 2, 3, 4}));
    results.Resort({1, 0});
    EXPECT_EQ(sequences(), (std::vector<int>{1, 4, 3, 2, 0}));
    // Back to the match alone: all equal, so the order of the last sort stays.
    results.Resort({0});
    EXPECT_EQ(sequences(), (std::vector<int>{1, 4, 3, 2, 0}));
    EXPECT_EQ(results.GetOrder(), (std::vector<int32_t>{0}));
}
