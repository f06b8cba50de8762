// The corpus counts beside Python's recount.py on the same files in the same run (goal: each at
// most 1.0 of Python's time): the statistics of 1 GB of fixture text as 100 MB files and as
// 10,000 small files (also beside `wc -m`, reported only); the character list, character bigrams
// and word 5-grams of 200 MB; the collocates of 1,000,000 search results, with the time the
// results lock was held (goal: under a tenth of the recount), and the results tab's count of them
// on its own thread (tab_ms, tab_ratio: only the rows shown ranked). ZD_COUNTS_BENCH_MB sets the size of
// the statistics run (default 1000; the n-gram run is a fifth of it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/corpus/text.h"
#include "Shared/options/options.h"
#include "bench/corpus/views/debianfixture.h"
#include "corpus/views/collocates.h"
#include "corpus/views/filestatistics.h"
#include "corpus/views/ngrams.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using zdbench::Clock;
using zdbench::Seconds;
using zdbench::Since;

size_t Megabytes()
{
    return zdbench::MegabytesFrom("ZD_COUNTS_BENCH_MB", 1000);
}

struct Fixture
{
    bool ok = false;
    fs::path folder;
    std::vector<fs::path> large, small, ngrams;
    // Gigabytes of files: gone when the bench ends.
    ~Fixture()
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
};

// The fixture text laid out as the runs need it.
const Fixture& Files()
{
    static Fixture f = [] {
        Fixture out;
        const fs::path folder = fs::temp_directory_path() / "zd_counts_bench";
        out.folder = folder;
        zdbench::DebianText text;
        if (!text.Build(folder))
            return out;
        const size_t total = Megabytes() << 20;
        fs::create_directories(folder / "large");
        fs::create_directories(folder / "small");
        for (size_t i = 0; i < total / (100u << 20) + (total % (100u << 20) != 0); ++i)
            out.large.push_back(
                text.Write(folder / "large" / ("part" + std::to_string(i) + ".txt"), std::min(total, size_t(100) << 20)));
        for (size_t i = 0; i < 10000; ++i)
            out.small.push_back(text.Write(folder / "small" / ("t" + std::to_string(i) + ".txt"), total / 10000));
        fs::create_directories(folder / "ngrams");
        for (size_t i = 0; i < 2; ++i)
            out.ngrams.push_back(text.Write(folder / "ngrams" / ("n" + std::to_string(i) + ".txt"), total / 10));
        out.ok = true;
        return out;
    }();
    return f;
}

// The files as recount.py's arguments (all UTF-8), with a kind after each when given.
std::string Args(const std::vector<fs::path>& files, const char* kind = nullptr)
{
    std::string args;
    for (const fs::path& p : files)
        args += " '" + p.string() + "' utf-8" + (kind ? std::string(" ") + kind : "");
    return args;
}

void BM_Statistics(benchmark::State& state)
{
    const Fixture& f = Files();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    const std::vector<fs::path>& files = state.range(0) == 0 ? f.large : f.small;
    double ours = 0;
    uint64_t units = 0;
    for (auto _ : state) {
        // One worker after the other, as the configuration panel's queue runs them.
        const auto t0 = Clock::now();
        units = 0;
        for (const fs::path& p : files) {
            zcWorkFileStatistics work;
            work.m_sFilename = zFromUTF8(p.string());
            work.m_sEncoding = L"utf-8";
            work.DoWork();
            units += work.m_Stats.counts[3];
        }
        ours = Since(t0);
    }
    // Through list files: 10,000 paths do not fit on one command line. The reference runs as one
    // process over its whole list (xargs would split it into several runs, cutting a file from
    // its encoding and kind).
    const fs::path list = fs::temp_directory_path() / "zd_counts_bench" / "files.lst";
    const fs::path triples = fs::temp_directory_path() / "zd_counts_bench" / "stats.lst";
    {
        std::ofstream out(list), statsOut(triples);
        for (const fs::path& p : files) {
            out << p.string() << "\n";
            statsOut << p.string() << "\nutf-8\ntext\n";
        }
    }
    const double python = Seconds(zdbench::RecountCommandOverList("--stats", triples) + " > /dev/null");
    const double wc = Seconds("xargs -d '\\n' -a '" + list.string() + "' cat | LC_ALL=C.UTF-8 wc -m > /dev/null");
    state.counters["files"] = double(files.size());
    state.counters["MB"] = double(Megabytes());
    state.counters["units"] = double(units);
    state.counters["ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["ratio"] = python > 0 ? ours / python : -1;
    state.counters["wc_ms"] = wc * 1e3;
    state.counters["ratio_wc"] = wc > 0 ? ours / wc : -1;
}
BENCHMARK(BM_Statistics)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CharlistAndNGrams(benchmark::State& state)
{
    const Fixture& f = Files();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    const int kind = int(state.range(0));  // 0 character list, 1 character bigrams, 2 word 5-grams
    double ours = 0;
    size_t entries = 0;
    for (auto _ : state) {
        CCorpus corpus(nullptr, 0, L"bench");
        corpus.GetMemCache().SetMaxBytes(0);
        std::vector<CText*> texts;
        std::vector<zHANDLE> handles;
        for (const fs::path& p : f.ngrams) {
            texts.push_back(corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8"));
            handles.push_back(texts.back()->GetHandle());
        }
        zWordCountMap map;
        zWordlist list;
        const auto t0 = Clock::now();
        if (kind == 0)
            zGenerateCharlist(&corpus, map);
        else if (kind == 1)
            zGenerateCharNGrams(texts, map, 2);
        else
            zGenerateWordNGrams(&corpus, handles, map, 5);
        zWordMapToCountSortedWordSet(map, list);
        zSaveWordlist(list, (fs::temp_directory_path() / "zd_counts_bench" / "ours.txt").wstring());
        ours = Since(t0);
        entries = list.size();
    }
    const std::string prefix = (fs::temp_directory_path() / "zd_counts_bench" / "python").string();
    const double python =
        kind == 0 ? Seconds(zdbench::RecountCommand("--charlist" + Args(f.ngrams)) + " > /dev/null")
                  : Seconds(zdbench::RecountCommand("--ngrams '" + prefix + "'" + (kind == 2 ? " --only 5" : " --only char2") +
                                    Args(f.ngrams)));
    state.counters["entries"] = double(entries);
    state.counters["ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["ratio"] = python > 0 ? ours / python : -1;
}
BENCHMARK(BM_CharlistAndNGrams)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Collocates(benchmark::State& state)
{
    const Fixture& f = Files();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", true);
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
    CCorpus corpus(nullptr, 0, L"bench");
    for (const fs::path& p : f.large)
        corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
    CCorpusSearch* search = corpus.GetSearchByID(corpus.Search(L"the"));
    while (search->IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double ours = 0;
    int64_t lockedUs = 0;
    for (auto _ : state) {
        zcCollocates collocates;
        const auto t0 = Clock::now();
        zUpdateCollocatesFromSearch(&collocates, search, 120, true, &lockedUs);
        ours = Since(t0);
    }
    // The results tab's own count: the recount on its thread, ranking only the rows it shows.
    double tab = 0;
    {
        zcCollocatesRecount recount;
        zcCollocates shown;
        const auto t0 = Clock::now();
        recount.Start(search, 120, true);
        while (!recount.TakeResult(shown))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        tab = Since(t0);
    }
    const fs::path tsv = fs::temp_directory_path() / "zd_counts_bench" / "contexts.tsv";
    {
        std::ofstream out(tsv, std::ios::binary);
        search->VisitResults(nullptr, [&](const zsCorpusResult& r) {
            std::wstring left = r.GetLeft(), right = r.GetRight();
            for (std::wstring* s : {&left, &right})
                for (wchar_t& c : *s)
                    if (c == L'\t' || c == L'\n' || c == L'\r')
                        c = L' ';
            out << zToUTF8(left) << '\t' << zToUTF8(right) << '\n';
        });
    }
    const double python = Seconds(zdbench::RecountCommand("--collocates --multi '" + tsv.string() + "'") + " > /dev/null");
    state.counters["results"] = double(search->GetNumberRows());
    state.counters["ms"] = ours * 1e3;
    state.counters["locked_ms"] = double(lockedUs) / 1e3;
    state.counters["locked_share"] = ours > 0 ? double(lockedUs) / 1e6 / ours : -1;
    state.counters["python_ms"] = python * 1e3;
    state.counters["ratio"] = python > 0 ? ours / python : -1;
    state.counters["tab_ms"] = tab * 1e3;
    state.counters["tab_ratio"] = python > 0 ? tab / python : -1;
}
BENCHMARK(BM_Collocates)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
