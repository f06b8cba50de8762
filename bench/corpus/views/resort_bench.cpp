// The re-sort a move in the sorting dialog sets off, on a finished search of 1,000,000 results,
// beside Python's sorted() of the same records by the same keys (case-insensitive, the key tuple
// built inside the timing as the re-sort makes its keys anew) in the same run. Goal: ratio at
// most 1.0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "Shared/corpus/configure.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/options/options.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTexts = 50;
constexpr int kLinesPerText = 20000;  // one match a line: 1,000,000 results

fs::path Folder()
{
    return fs::temp_directory_path() / ("zd_resort_bench_" + std::to_string(::getpid()));
}

// Lines "<Word> house <word> <word>." with words drawn from a few thousand, mixed case.
void WriteTexts(CCorpus& corpus)
{
    std::mt19937 random(7);
    auto word = [&random] {
        std::string w;
        const int n = 3 + int(random() % 6);
        for (int i = 0; i < n; ++i)
            w += char((random() % 3 == 0 ? 'A' : 'a') + random() % 26);
        return w;
    };
    std::vector<std::string> words;
    for (int i = 0; i < 5000; ++i)
        words.push_back(word());
    fs::create_directories(Folder());
    for (int t = 0; t < kTexts; ++t) {
        const fs::path path = Folder() / ("text" + std::to_string(t) + ".txt");
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kLinesPerText; ++i)
            out << words[random() % words.size()] << " house " << words[random() % words.size()] << ' '
                << words[random() % words.size()] << ".\n";
        out.close();
        corpus.AddText(zFromUTF8(path.string()), L"T" + std::to_wstring(t), L"", false);
    }
}

// Python's time in ms for building the keys and sorting the records dumped to `records`.
double PythonMs(const fs::path& records, const std::vector<int32_t>& order)
{
    const fs::path script = Folder() / "sort.py", out = Folder() / "out.txt";
    std::string keys = "[";
    for (int32_t k : order)
        keys += std::to_string(k) + ",";
    keys += "]";
    std::ofstream(script)
        << "import sys, time\n"
           "rows = [l.split('\\t') for l in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]]\n"
           "order = " << keys << "\n"
           "def values(r):\n"
           "    left, match, right, source = (x.lower() for x in r)\n"
           "    before, after = left.split(), right.split()\n"
           "    v = [match] + [before[-i] if len(before) >= i else '' for i in range(1, 5)]\n"
           "    v += [after[i] if len(after) > i else '' for i in range(4)] + [source]\n"
           "    return tuple(v[k] for k in order)\n"
           "t0 = time.perf_counter()\n"
           "ordered = sorted(rows, key=values)\n"
           "ms = (time.perf_counter() - t0) * 1000\n"
           "open(sys.argv[2], 'w').write('%f %d' % (ms, len(ordered)))\n";
    if (std::system(("python3 '" + script.string() + "' '" + records.string() + "' '" + out.string() + "'").c_str()) != 0)
        return -1;
    double ms = -1;
    std::ifstream(out) >> ms;
    return ms;
}

void BM_ResortAfterADialogMove(benchmark::State& state)
{
    const std::wstring savedApp = g_sAppPath;
    g_sAppPath = zFromUTF8(Folder().string());
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 2 * kTexts * kLinesPerText);
    zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
    zGetOptions()->SetBool(L"/Corpus/Search", L"CaseSensitive", false);
    double ours = 0, python = -1;
    size_t results = 0;
    {
        CCorpus corpus(nullptr, 0, L"bench");
        WriteTexts(corpus);
        // "(B1) Word Before Search Term", third in the default order, starts second: the timed
        // move takes it to the top.
        zMoveCorpusSortKey(corpus.GetSortOrder(), 2, true);
        CCorpusSearch* search = corpus.GetSearchByID(corpus.Search(L"house"));
        while (search && search->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        results = search ? search->GetNumberRows() : 0;
        const fs::path records = Folder() / "records.tsv";
        {
            std::ofstream out(records, std::ios::binary);
            search->VisitResults([](size_t) {}, [&](const zsCorpusResult& r) {
                out << zToUTF8(r.GetLeft()) << '\t' << zToUTF8(r.GetMatch()) << '\t' << zToUTF8(r.GetRight()) << '\t'
                    << zToUTF8(r.GetSource()) << '\n';
            });
        }
        for (auto _ : state) {
            // One move as the dialog makes it: the key swapped, every search re-sorted.
            const auto t0 = Clock::now();
            {
                zcCorpusLocker lock(corpus);
                zMoveCorpusSortKey(corpus.GetSortOrder(), 1, true);
            }
            zResortCorpusSearches(corpus);
            ours = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
        python = PythonMs(records, corpus.GetSortOrder());
    }
    g_sAppPath = savedApp;
    fs::remove_all(Folder());
    state.counters["results"] = double(results);
    state.counters["ms"] = ours;
    state.counters["python_ms"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : -1;
    state.counters["goal_met"] = python > 0 && ours <= python ? 1 : 0;
}
BENCHMARK(BM_ResortAfterADialogMove)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
