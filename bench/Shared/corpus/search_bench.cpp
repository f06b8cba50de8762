// Corpus searches beside grep over the same files in the same run: the GCIDE text of the Debian
// fixture five times (five 40 MB texts, never cached) and the same text cut into 400 texts
// (cached after the first search), each with the Russian and Chinese fortunes. Every query runs
// first and again after the searches were cleared; the ratio to grep (`grep -o -a -i -P` with the
// rewritten pattern, counted by wc) is printed per run, goal at most 1.0. Twice the text is
// searched within 2.2 times the time. A text of one 200 MB line is searched with resident memory
// growing less than 64 MB. A pause, a cancel and the corpus's destruction with a running search
// take effect within 200 ms, 200 ms and a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/corpus/searchpattern.h"
#include "Shared/options/options.h"
#include "bench/Shared/corpus/gcidetexts.h"
#include "bench/common/memory.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// grep's time and count for the pattern over the files.
double GrepSeconds(const std::wstring& pattern, const std::vector<fs::path>& files, long& count)
{
    const fs::path list = fs::temp_directory_path() / "zd_search_bench_grep.sh";
    {
        std::ofstream out(list, std::ios::binary);
        out << "LC_ALL=C.UTF-8 grep -o -a -i -P '" << zToUTF8(pattern) << "'";
        for (const fs::path& p : files)
            out << " '" << p.string() << "'";
        out << " | wc -l\n";
    }
    const auto t0 = Clock::now();
    FILE* p = popen(("sh '" + list.string() + "'").c_str(), "r");
    char buf[64] = {};
    const bool got = p && std::fgets(buf, sizeof buf, p);
    if (p)
        pclose(p);
    count = got ? std::atol(buf) : -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Search(benchmark::State& state)
{
    const zdbench::CorpusBenchTexts& f = zdbench::CorpusBenchFiles();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    static const std::vector<std::pair<std::wstring, bool>> kQueries = {
        {L"house", true}, {L"un.*ly", true}, {L"\u0434\u043e\u043c", true}, {L"\u4eba", false}, {L"the", true}};
    const auto& [query, wholeWord] = kQueries[size_t(state.range(0))];
    const bool cut = state.range(1) != 0;
    const std::vector<fs::path>& files = cut ? f.cut : f.whole;
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", wholeWord);
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 2000000);
    double first = 0, again = 0, grep = 0;
    size_t rows = 0;
    long grepCount = 0, peakKB = 0;
    for (auto _ : state) {
        zdbench::PeakMeter meter;
        meter.Start();
        CCorpus corpus(nullptr, 0, L"bench");
        for (const fs::path& p : files)
            corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
        for (int round = 0; round < 2; ++round) {
            const auto t0 = Clock::now();
            CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(query));
            while (s->IsRunning())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            (round == 0 ? first : again) = std::chrono::duration<double>(Clock::now() - t0).count();
            rows = s->GetNumberRows();
            corpus.ClearSearches();
            corpus.ProcessIdle();
        }
        peakKB = meter.PeakBeyondKB();
        state.PauseTiming();
        grep = GrepSeconds(zRewriteCorpusQuery(query, wholeWord), files, grepCount);
        state.ResumeTiming();
    }
    state.SetLabel(zToUTF8(query) + (cut ? " 400 texts" : " 5 x 40 MB"));
    state.counters["results"] = double(rows);
    state.counters["grep_matches"] = double(grepCount);
    state.counters["first_ms"] = first * 1e3;
    state.counters["again_ms"] = again * 1e3;
    state.counters["grep_ms"] = grep * 1e3;
    state.counters["grep_ratio"] = std::max(first, again) / grep;  // goal <= 1.0
    state.counters["peak_mb"] = double(peakKB) / 1024;             // goal < 1024
}

// A 200 MB text of one line: searched in pieces, resident memory grows by far less than the text.
void BM_OneLineText(benchmark::State& state)
{
    const fs::path path = fs::temp_directory_path() / "zd_search_bench_oneline.txt";
    {
        std::ofstream out(path, std::ios::binary);
        std::string piece;
        for (int i = 0; i < 100000; ++i)
            piece += i % 997 == 0 ? "house " : "words ";
        for (int i = 0; i < 333; ++i)
            out << piece;
    }
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", true);
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 2000000);
    size_t rows = 0;
    long peakKB = 0;
    double seconds = 0;
    for (auto _ : state) {
        CCorpus corpus(nullptr, 0, L"bench");
        corpus.AddText(zFromUTF8(path.string()), L"", L"", false, L"", L"utf-8");
        zdbench::PeakMeter meter;
        meter.Start();
        const auto t0 = Clock::now();
        CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"house"));
        while (s->IsRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        rows = s->GetNumberRows();
        peakKB = meter.PeakBeyondKB();
    }
    fs::remove(path);
    state.counters["text_mb"] = 199.8;
    state.counters["results"] = double(rows);
    state.counters["search_ms"] = seconds * 1e3;
    state.counters["peak_growth_mb"] = double(peakKB) / 1024;  // goal < 64
}

// The seconds from the query until the search ended, over a new corpus of the files; rows found.
double SearchSeconds(const std::vector<fs::path>& files, const std::wstring& query, size_t& rows)
{
    CCorpus corpus(nullptr, 0, L"bench");
    for (const fs::path& p : files)
        corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
    const auto t0 = Clock::now();
    CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(query));
    while (s->IsRunning())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    rows = s->GetNumberRows();
    corpus.ClearSearches();
    corpus.ProcessIdle();
    return seconds;
}

// Twice the text: the five 40 MB texts and the fortunes, and the same again as files of their own,
// each searched in the same run; goal: twice the text within 2.2 times the time. The limit is
// raised above the doubled text's matches, so that both searches find every one.
void BM_SearchDoubled(benchmark::State& state)
{
    const zdbench::CorpusBenchTexts& f = zdbench::CorpusBenchFiles();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    const std::wstring query = state.range(0) == 0 ? L"house" : L"the";
    std::vector<fs::path> twice = f.whole;
    const fs::path again = f.folder / "again";
    fs::create_directories(again);
    for (size_t i = 0; i < f.whole.size(); ++i) {
        twice.push_back(again / (std::to_string(i) + "-" + f.whole[i].filename().string()));
        if (!fs::exists(twice.back()))
            fs::copy_file(f.whole[i], twice.back());
    }
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", true);
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 5000000);
    double once = 0, doubled = 0;
    size_t onceRows = 0, doubledRows = 0;
    for (auto _ : state) {
        once = SearchSeconds(f.whole, query, onceRows);
        doubled = SearchSeconds(twice, query, doubledRows);
    }
    state.SetLabel(zToUTF8(query));
    state.counters["results"] = double(onceRows);
    state.counters["doubled_results"] = double(doubledRows);  // twice results
    state.counters["once_ms"] = once * 1e3;
    state.counters["doubled_ms"] = doubled * 1e3;
    state.counters["time_ratio"] = doubled / once;  // goal <= 2.2
}

// How soon a running search for "the" over the five 40 MB texts obeys the user: the time from a
// pause until its last new row, from a cancel until its thread ended, and the corpus's
// destruction with a search running. Goals: 200 ms, 200 ms, 1 s.
void BM_PauseCancelDestroy(benchmark::State& state)
{
    const zdbench::CorpusBenchTexts& f = zdbench::CorpusBenchFiles();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", true);
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 5000000);
    const auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    const auto started = [](CCorpusSearch* s) {
        while (s->IsRunning() && s->GetNumberRows() < 1000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return s->IsRunning();
    };
    double pause = 0, cancel = 0, destroy = 0;
    bool ranThrough = false;
    for (auto _ : state) {
        auto corpus = std::make_unique<CCorpus>(nullptr, 0, L"bench");
        for (const fs::path& p : f.whole)
            corpus->AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
        CCorpusSearch* s = corpus->GetSearchByID(corpus->Search(L"the"));
        ranThrough |= !started(s);
        // Paused: rows watched for a second; the pause took effect at the last row added.
        const auto t0 = Clock::now();
        corpus->StopCurrentSearch();
        size_t rows = s->GetNumberRows();
        auto last = t0;
        while (seconds(t0, Clock::now()) < 1.0) {
            const size_t now = s->GetNumberRows();
            if (now != rows) {
                rows = now;
                last = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        pause = seconds(t0, last);
        ranThrough |= !s->IsRunning();
        corpus->StartCurrentSearch();
        const auto t1 = Clock::now();
        corpus->ClearSearches();
        while (s->IsRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        cancel = seconds(t1, Clock::now());
        corpus->ProcessIdle();
        ranThrough |= !started(corpus->GetSearchByID(corpus->Search(L"the")));
        const auto t2 = Clock::now();
        corpus.reset();
        destroy = seconds(t2, Clock::now());
    }
    if (ranThrough)
        state.SkipWithError("a search ended before it could be paused or cancelled");
    state.counters["pause_ms"] = pause * 1e3;      // goal <= 200
    state.counters["cancel_ms"] = cancel * 1e3;    // goal <= 200
    state.counters["destroy_ms"] = destroy * 1e3;  // goal <= 1000
}

} // namespace

BENCHMARK(BM_PauseCancelDestroy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchDoubled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneLineText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Search)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
