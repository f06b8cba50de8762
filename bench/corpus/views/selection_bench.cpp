// The texts list's selection commands over 50,000 texts beside Python on the same stored names in
// the same run (goal: ratio at most 1.0 and under 100 ms): selection by file-name pattern beside
// fnmatch, selection by folder tree beside str.startswith.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/corpus/corpus.h"
#include "corpus/views/configuremenu.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTexts = 50000;

// The stored names, in nested folders; every third one a page.
CCorpus& Corpus()
{
    // Built on the first call and shared by both benchmarks. It is never deleted, so no destructor
    // runs at exit.
    static CCorpus* corpus = [] {
        auto* c = new CCorpus(nullptr, 0, L"bench");
        for (int i = 0; i < kTexts; ++i) {
            // For i = 7 this gives /corpus/d7/s2/text7.txt. As 97 and 5 share no factor, the
            // folder pair repeats only every 485 texts, so each folder holds 103 or 104 of them.
            const std::wstring name = L"/corpus/d" + std::to_wstring(i % 97) + L"/s" + std::to_wstring(i % 5) +
                                      L"/text" + std::to_wstring(i) + (i % 3 == 0 ? L".html" : L".txt");
            c->AddText(name, L"", L"", false);
        }
        return c;
    }();
    return *corpus;
}

// Python's time in ms for the same work, measured inside Python (start-up left out).
double PythonMs(const std::string& code)
{
    const fs::path folder = fs::temp_directory_path() / "zd_selection_bench";
    fs::create_directories(folder);
    const fs::path names = folder / "names.txt", script = folder / "run.py", out = folder / "out.txt";
    {
        // The inner block closes the stream, so the names are all on disk before Python opens
        // them.
        std::ofstream n(names);
        for (size_t i = 0; i < Corpus().GetNumTexts(); ++i)
            n << zToUTF8(Corpus().GetText(i)->GetFilename()) << '\n';
    }
    // The code passed in must set n, which the last line writes after the time. The temporary
    // stream closes at the end of this statement, before the script is run.
    std::ofstream(script) << "import fnmatch, os, sys, time\n"
                             "names = open(sys.argv[1]).read().split('\\n')[:-1]\n"
                             "t0 = time.perf_counter()\n"
                          << code
                          << "\nms = (time.perf_counter() - t0) * 1000\n"
                             "open(sys.argv[2], 'w').write('%f %d' % (ms, n))\n";
    if (std::system(("python3 '" + script.string() + "' '" + names.string() + "' '" + out.string() + "'").c_str()) != 0)
        return -1;
    // Stays -1 if the output can't be read; Report then shows a ratio of -1 and an unmet goal.
    // Only the time is read, not the count after it.
    double ms = -1;
    std::ifstream(out) >> ms;
    return ms;
}

void Report(benchmark::State& state, double ours, double python, size_t rows)
{
    state.counters["rows"] = double(rows);
    state.counters["ms"] = ours;
    state.counters["python_ms"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : -1;
    // Both limits must hold: 120 ms against Python's 200 has a ratio of 0.6 but still misses the
    // goal.
    state.counters["goal_met"] = python > 0 && ours <= python && ours < 100 ? 1 : 0;
}

void BM_SelectByPattern(benchmark::State& state)
{
    // Builds the corpus before the loop, so that its cost is not timed.
    Corpus();
    size_t rows = 0;
    double ours = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rows = zRowsMatchingPattern(Corpus(), L"*.html").size();
        ours = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    // Python runs after the loop, outside the benchmark's own timing. 16,667 of the names end in
    // .html.
    Report(state, ours, PythonMs("n = sum(1 for f in names if fnmatch.fnmatch(f, '*.html'))"), rows);
}
BENCHMARK(BM_SelectByPattern)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SelectByFolderTree(benchmark::State& state)
{
    Corpus();
    size_t rows = 0;
    double ours = 0;
    const std::set<int> selected{0, 1};  // two folders: /corpus/d0/s0 and /corpus/d1/s1
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rows = zRowsInSameFolder(Corpus(), selected, true).size();
        ours = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    // The roots come from the first two names, so they must stay in step with the rows in
    // selected. Each folder holds 104 texts, so Python counts 208.
    Report(state, ours,
           PythonMs("roots = [os.path.dirname(names[0]), os.path.dirname(names[1])]\n"
                    "n = sum(1 for f in names if any((lambda d: d == r or d.startswith(r + '/'))(os.path.dirname(f))"
                    " for r in roots))"),
           rows);
}
BENCHMARK(BM_SelectByFolderTree)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
