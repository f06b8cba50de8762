// The word list builder beside Python's Counter (recount.py) and `tr -cs '[:alnum:]' '\n' | sort |
// uniq -c` over the same files in the same run (goal: ratio at most 1.0 to both): fixture text
// as 100 large and as 100,000 small files, at 1, 2, 4 and 8 workers, with peak memory; and the
// time from "finished" to the sorted list for 5,000,000 distinct words beside Python's sorted of
// the same map (goal: at most 1.0 and under 5 s); queuing 200,000 texts beside adding them, and
// a stop while a large text is counted beside counting it whole. ZD_WORDLIST_BENCH_MB sets the
// text size (default 1000).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "bench/common/cputime.h"
#include "bench/corpus/views/debianfixture.h"
#include "corpus/views/wordlist.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using zdbench::Clock;
using zdbench::Seconds;
using zdbench::Since;

double PeakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

size_t Megabytes()
{
    return zdbench::MegabytesFrom("ZD_WORDLIST_BENCH_MB", 1000);
}

struct Layout
{
    bool ok = false;
    fs::path folder;
    std::vector<fs::path> large, small;
    // Gigabytes of files: gone when the bench ends.
    ~Layout()
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
};

// The fixture text as 100 large and 100,000 small files.
const Layout& Files()
{
    static Layout f = [] {
        Layout out;
        out.folder = fs::temp_directory_path() / "zd_wordlist_bench";
        zdbench::DebianText text;
        if (!text.Build(out.folder))
            return out;
        const size_t total = Megabytes() << 20;
        for (const char* sub : {"large", "small"})
            fs::create_directories(out.folder / sub);
        for (size_t i = 0; i < 100; ++i)
            out.large.push_back(text.Write(out.folder / "large" / ("part" + std::to_string(i) + ".txt"), total / 100));
        for (size_t i = 0; i < 100000; ++i)
            out.small.push_back(text.Write(out.folder / "small" / ("t" + std::to_string(i) + ".txt"), total / 100000));
        out.ok = true;
        return out;
    }();
    return f;
}

zsWordlistResults Build(CCorpus& corpus, unsigned threads)
{
    zcWordlistBuilder builder;
    builder.Start(&corpus, nullptr, threads);
    while (!builder.IsFinished())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return builder.TakeResults();
}

// range(0): 0 the large files, 1 the small ones; range(1): workers.
void BM_Wordlist(benchmark::State& state)
{
    const Layout& f = Files();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    const std::vector<fs::path>& files = state.range(0) == 0 ? f.large : f.small;
    CCorpus corpus(nullptr, 0, L"bench");
    corpus.GetMemCache().SetMaxBytes(0);
    for (const fs::path& p : files)
        corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
    double ours = 0;
    size_t words = 0;
    double cpu = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double cpu0 = zdbench::ProcessCPU();
        words = Build(corpus, unsigned(state.range(1))).m_Rows.size();
        ours = Since(t0);
        cpu = zdbench::ProcessCPU() - cpu0;
    }
    state.counters["files"] = double(files.size());
    state.counters["MB"] = double(Megabytes());
    state.counters["workers"] = double(state.range(1));
    state.counters["words"] = double(words);
    state.counters["ms"] = ours * 1e3;
    state.counters["cpu_ms"] = cpu * 1e3;  // all workers: near ms times workers when nothing waits
    state.counters["peak_MB"] = PeakMB();
    // The references once per layout, beside the single-worker run; every run of the layout is
    // compared with them.
    struct References
    {
        double python = -1, tr = -1;
    };
    static References references[2];
    References& ref = references[state.range(0) == 0 ? 0 : 1];
    if (state.range(1) == 1) {
        const fs::path list = f.folder / (state.range(0) == 0 ? "large.lst" : "small.lst");
        {
            std::ofstream out(list);
            for (const fs::path& p : files)
                out << p.string() << "\n" << "utf-8\n";
        }
        // One Python process over all files: xargs would split 100,000 files into several runs,
        // cutting a file from its encoding.
        ref.python = Seconds(zdbench::RecountCommandOverList("", list) + " > /dev/null");
        ref.tr = Seconds("awk 'NR % 2' '" + list.string() +
                         "' | tr '\\n' '\\0' | xargs -0 cat | tr -cs '[:alnum:]' '\\n' | sort | uniq -c > /dev/null");
        state.counters["python_ms"] = ref.python * 1e3;
        state.counters["tr_ms"] = ref.tr * 1e3;
    }
    state.counters["ratio_python"] = ref.python > 0 ? ours / ref.python : -1;
    state.counters["ratio_tr"] = ref.tr > 0 ? ours / ref.tr : -1;
}
BENCHMARK(BM_Wordlist)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// From "finished" to the sorted list for 5,000,000 distinct words, beside Python's sorted with the
// same key over the same counts.
void BM_FinishedToList(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "zd_wordlist_bench_types";
    fs::create_directories(folder);
    const fs::path file = folder / "types.txt";
    constexpr size_t kTypes = 5000000;
    {
        std::ofstream out(file, std::ios::binary);
        uint64_t x = 88172645463325252ull;
        for (size_t i = 0; i < kTypes; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            // Distinct words, some twice (so that counts tie and differ).
            const std::string w = "w" + std::to_string(i) + "q" + std::to_string(x % 1000);
            out << w << (x % 3 == 0 ? " " + w : std::string()) << '\n';
        }
    }
    CCorpus corpus(nullptr, 0, L"types");
    corpus.GetMemCache().SetMaxBytes(0);
    corpus.AddText(zFromUTF8(file.string()), L"", L"", false, L"", L"utf-8");
    double ours = 0, oursCPU = 0;
    size_t rows = 0;
    for (auto _ : state) {
        // As the word list tab starts it (the one text is counted by one worker).
        zcWordlistBuilder builder;
        builder.Start(&corpus, nullptr, 0);
        while (!builder.IsFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto t0 = Clock::now();
        const double cpu0 = zdbench::ProcessCPU();
        const zsWordlistResults results = builder.TakeResults();
        ours = Since(t0);  // the list is shown from here on; freeing it is not timed
        oursCPU = zdbench::ProcessCPU() - cpu0;  // all threads: the worker may still be freeing its text
        rows = results.m_Rows.size();
    }
    // Python: the map is built before the clocks start, as ours is. Wall and CPU seconds: on the
    // loaded machine the CPU times compare where the wall times wait.
    const std::string script =
        "import collections, sys, time\n"
        "c = collections.Counter(open(sys.argv[1], encoding='utf-8').read().split())\n"
        "t, p = time.monotonic(), time.process_time()\n"
        "s = sorted(c, key=lambda w: (-c[w], w.encode('utf-16-be')))\n"
        "print(time.monotonic() - t, time.process_time() - p)\n";
    const fs::path py = folder / "sorted.py";
    std::ofstream(py) << script;
    double python = -1, pythonCPU = -1;
    if (FILE* p = popen(("python3 '" + py.string() + "' '" + file.string() + "'").c_str(), "r")) {
        char buf[128] = {};
        if (fgets(buf, sizeof buf, p) && std::sscanf(buf, "%lf %lf", &python, &pythonCPU) != 2)
            python = pythonCPU = -1;
        pclose(p);
    }
    state.counters["types"] = double(rows);
    state.counters["ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["ratio_python"] = python > 0 ? ours / python : -1;
    state.counters["cpu_ms"] = oursCPU * 1e3;
    state.counters["python_cpu_ms"] = pythonCPU * 1e3;
    state.counters["ratio_python_cpu"] = pythonCPU > 0 ? oursCPU / pythonCPU : -1;
    state.counters["peak_MB"] = PeakMB();
    fs::remove_all(folder);
}
BENCHMARK(BM_FinishedToList)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Queuing 200,000 texts (range(0): 0 all of the corpus, 1 all chosen) beside adding the same texts
// to the corpus, in CPU seconds of this thread (goal: ratio at most 1.0; looking every chosen text
// up in the whole corpus took seconds, all under the corpus lock the window thread waits for).
void BM_QueueManyTexts(benchmark::State& state)
{
    constexpr size_t kTexts = 200000;
    CCorpus corpus(nullptr, 0, L"many");
    std::vector<CText*> all;
    const double add0 = zdbench::ThreadCPU();
    for (size_t i = 0; i < kTexts; ++i)
        all.push_back(corpus.AddText(L"/no/such/folder/t" + std::to_wstring(i) + L".txt", L"", L"", false));
    const double adding = zdbench::ThreadCPU() - add0;
    double queuing = 0;
    size_t queued = 0;
    for (auto _ : state) {
        zcWordlistBuilder builder;
        const double cpu0 = zdbench::ThreadCPU();
        builder.Start(&corpus, state.range(0) == 0 ? nullptr : &all, 1);
        queuing = zdbench::ThreadCPU() - cpu0;
        queued = builder.GetProgress().m_nAdded;
    }
    state.counters["texts"] = double(queued);
    state.counters["cpu_ms"] = queuing * 1e3;
    state.counters["add_cpu_ms"] = adding * 1e3;
    state.counters["ratio_add"] = adding > 0 ? queuing / adding : -1;
}
BENCHMARK(BM_QueueManyTexts)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Stopping a builder while its one worker counts a 48 MB text read line by line, beside counting
// the whole text (goal: ratio at most 0.05; the stop lands after the line being counted).
void BM_StopWhileCounting(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "zd_wordlist_bench_stop";
    fs::create_directories(folder);
    const fs::path file = folder / "big.txt";
    {
        std::ofstream out(file, std::ios::binary);
        const std::string line = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda\n";
        for (size_t n = 0; n < 48u * 1024 * 1024; n += line.size())
            out << line;
    }
    CCorpus corpus(nullptr, 0, L"stop");
    corpus.GetMemCache().SetMaxBytes(0);
    corpus.AddText(zFromUTF8(file.string()), L"", L"", false, L"", L"utf-8");
    auto t0 = Clock::now();
    Build(corpus, 1);
    const double whole = Since(t0);
    double stopping = 0;
    for (auto _ : state) {
        zcWordlistBuilder builder;
        builder.Start(&corpus, nullptr, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker well into the text
        t0 = Clock::now();
        builder.Stop();
        stopping = Since(t0);
    }
    state.counters["whole_ms"] = whole * 1e3;
    state.counters["stop_ms"] = stopping * 1e3;
    state.counters["ratio_whole"] = whole > 0 ? stopping / whole : -1;
    fs::remove_all(folder);
}
BENCHMARK(BM_StopWhileCounting)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
